// The drawing library's own records: objects, device contexts and the helpers
// the drawing files share. Not for use outside platform/gdi.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/wingdi.h"
#include "platform/core/winuser.h"

namespace gdi {

enum class Kind : uint8_t { None, Pen, Brush, Bitmap, Region, Palette, Dc, Metafile };

struct Pen {
  int style = PS_SOLID;  // PS_SOLID ... PS_INSIDEFRAME
  int width = 0;         // logical units; 0 is one device pixel
  COLORREF color = 0;
  bool geometric = false;
  int cap = PS_ENDCAP_ROUND;
  int join = PS_JOIN_ROUND;
  bool dcPen = false;  // the stock DC_PEN: the context's pen colour
  // PS_USERSTYLE: dash and gap lengths, logical units for a geometric pen,
  // pixels for a cosmetic one.
  std::vector<double> dashes;
};

struct Brush {
  UINT style = BS_SOLID;
  COLORREF color = 0;
  int hatch = 0;
  HBITMAP pattern = nullptr;  // BS_PATTERN: a copy owned by the brush
  bool halftone = false;
  bool dcBrush = false;  // the stock DC_BRUSH: the context's brush colour
};

// A bitmap's pixels live in a cairo image surface (RGB24). A DIB section also
// keeps the bits the program sees in their stored layout; they are converted
// to the surface before the bitmap is drawn into or read, and back after it
// is drawn into.
struct Bitmap {
  int width = 0;
  int height = 0;
  int bpp = 32;
  bool mono = false;  // 1 bit per pixel: black and white only
  cairo_surface_t* surface = nullptr;
  // DIB sections only.
  bool dib = false;
  BITMAPINFOHEADER header{};
  DWORD masks[3]{};
  std::vector<RGBQUAD> colors;
  BYTE* bits = nullptr;
  size_t bitsSize = 0;
  int selectedIn = 0;  // device contexts holding it
  // The same picture drawn `fineScale` times larger (a resource's rendition
  // for high-resolution displays), while the bitmap still holds the pixels
  // it was loaded with (`fineStamp`, a digest of them).
  cairo_surface_t* fine = nullptr;
  int fineScale = 0;
  uint64_t fineStamp = 0;
  ~Bitmap();
};

struct Region {
  cairo_region_t* rgn = nullptr;
  ~Region();
};

struct Palette {
  std::vector<PALETTEENTRY> entries;
};

class Recorder;  // metafile.cpp
struct Metafile {
  std::vector<BYTE> bytes;  // checked
};
struct PrintJob;  // print.cpp

enum class DcKind : uint8_t { Screen, Window, Memory, Metafile, Printer, Info };

struct DcState {
  HPEN pen = nullptr;
  HBRUSH brush = nullptr;
  HFONT font = nullptr;
  HPALETTE palette = nullptr;
  COLORREF text = 0;
  COLORREF bk = 0xFFFFFF;
  COLORREF dcBrush = 0xFFFFFF;
  COLORREF dcPen = 0;
  int bkMode = OPAQUE;
  UINT align = TA_LEFT | TA_TOP;
  int rop2 = R2_COPYPEN;
  int fillMode = ALTERNATE;
  int stretchMode = BLACKONWHITE;
  int charExtra = 0;
  POINT pos{0, 0};
  POINT brushOrg{0, 0};
  int mapMode = MM_TEXT;
  POINT wOrg{0, 0};
  POINT vOrg{0, 0};
  SIZE wExt{1, 1};
  SIZE vExt{1, 1};
  cairo_region_t* clip = nullptr;  // device units; null: nothing clips
  int graphicsMode = GM_COMPATIBLE;
  XFORM world{1, 0, 0, 1, 0, 0};  // GM_ADVANCED only
};

// x' = a x + c, y' = b y + d: the scale-and-offset a recording is played with.
struct Fit {
  double a = 1, b = 1, c = 0, d = 0;
};

struct Dc {
  DcKind kind = DcKind::Memory;
  HWND hwnd = nullptr;
  HBITMAP bitmap = nullptr;  // memory contexts
  HBITMAP ownBitmap = nullptr;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  int width = 1, height = 1;  // device units
  int dpi = 96;
  DcState st;
  std::vector<DcState> saved;
  cairo_region_t* system = nullptr;  // BeginPaint's update region; null: the whole surface
  // Device units to the surface's units: the identity, but for a printer
  // (its dots to PDF points, from the printable area's corner). Every
  // matrix the context sets starts from it.
  cairo_matrix_t device{1, 0, 0, 1, 0, 0};
  Fit fit;
  int playDepth = 0;
  Recorder* recorder = nullptr;
  PrintJob* job = nullptr;
  bool paintDc = false;
  // A window context outside BeginPaint: where it drew, in device units
  // (null: nowhere), which goes to the display as it is released. A paint
  // context gives its update rectangle instead.
  cairo_region_t* drawn = nullptr;
  // Where the context's device units start in the window's client
  // coordinates (a frame context starts at the window's corner).
  POINT clientOrigin{0, 0};
  // Where the surface's origin lies in its top-level window, in device
  // units: on a fractional display scale edges go to that window's pixels.
  POINT pixelOrigin{0, 0};
  bool mono() const;
  ~Dc();
};

// Handles: one table for every object kind.
HGDIOBJ NewObject(Kind kind, void* object);
Kind KindOf(HGDIOBJ handle);
void* ObjectOf(HGDIOBJ handle, Kind kind);
inline Pen* PenOf(HGDIOBJ h) { return static_cast<Pen*>(ObjectOf(h, Kind::Pen)); }
inline Brush* BrushOf(HGDIOBJ h) { return static_cast<Brush*>(ObjectOf(h, Kind::Brush)); }
inline Bitmap* BitmapOf(HGDIOBJ h) { return static_cast<Bitmap*>(ObjectOf(h, Kind::Bitmap)); }
inline Region* RegionOf(HGDIOBJ h) { return static_cast<Region*>(ObjectOf(h, Kind::Region)); }
inline Palette* PaletteOf(HGDIOBJ h) { return static_cast<Palette*>(ObjectOf(h, Kind::Palette)); }
Dc* DcOf(HDC dc);
HDC NewDc(std::unique_ptr<Dc> dc);
void FreeDc(HDC dc);
void FreeObject(HGDIOBJ handle);
// How many objects the table holds (the living ones, stock objects included).
size_t HeldObjectCount();
void InstallHooks();
// Ends an open document (dropping it) and frees a printer context's job.
void FreePrintJob(HDC dc);

// Device contexts.
HDC NewSurfaceDc(DcKind kind, cairo_surface_t* surface, int width, int height, int dpi);
void ApplyClip(Dc& dc);
// Sets the cairo matrix from the device matrix and the world transform.
void ApplyWorld(Dc& dc);
void SetSystemClip(Dc& dc, const cairo_region_t* region);
// Logical to device.
double XtoD(const Dc& dc, double x);
double YtoD(const Dc& dc, double y);
double ScaleX(const Dc& dc);  // device units per logical unit
double ScaleY(const Dc& dc);
int PixelsX(const Dc& dc, int logical);
// Pixels per device unit of the context's surface where that is a fraction
// (a display scale of 1.5), else 0: edges there go to whole pixels, so that
// a line or border covers whole pixels and is not smeared over two. Not
// with a world transform or on a printer.
double FractionalScale(const Dc& dc);
// A device coordinate across (x) or down (y) on the nearest pixel edge of
// the context's top-level window at that scale (as it is, for 0).
double OnPixelX(const Dc& dc, double x, double scale);
double OnPixelY(const Dc& dc, double y, double scale);
// Pixels of the selected bitmap of a DIB section (no-op otherwise).
void PullDib(Bitmap& bm);
void PushDib(Bitmap& bm);
void BeginDraw(Dc& dc);
void EndDraw(Dc& dc);
// What a window context draws is noted for the display (nothing for other
// contexts): a box in the current user space of its cairo context, a box in
// device units, the current path as filled or as stroked, or all that the
// clip lets through (a paint).
void Touch(Dc& dc, double x0, double y0, double x1, double y1);
void TouchDevice(Dc& dc, double left, double top, double right, double bottom);
void TouchFill(Dc& dc);
void TouchStroke(Dc& dc);
void TouchClip(Dc& dc);

// Colours.
void SetSource(cairo_t* cr, COLORREF c);
COLORREF ResolveColor(COLORREF c);
bool IsNullBrush(const Dc& dc);
bool SetBrushSource(Dc& dc);
COLORREF BrushColor(const Dc& dc, HBRUSH brush);
void FillDeviceRect(Dc& dc, double x, double y, double w, double h, HBRUSH brush);

// Pixels with a raster operation that cairo does not have: the area given by
// paint (drawn in white on a mask) is combined with colour through rop2. The
// mask is in device units, or in the surface's own pixels.
template <typename F>
void WithMask(Dc& dc, int rop2, COLORREF color, F paint);
void ApplyRop2Mask(Dc& dc, cairo_surface_t* mask, int rop2, COLORREF color, bool inPixels = false);

// Bitmaps.
cairo_surface_t* NewRgbSurface(int width, int height);
HBITMAP NewBitmap(int width, int height, bool mono);
uint32_t Rop3(DWORD rop, uint32_t d, uint32_t s, uint32_t p);
bool RopUsesSource(DWORD rop);
bool RopUsesPattern(DWORD rop);
// Keeps a monochrome bitmap's pixels black and white.
void Threshold(cairo_surface_t* surface);

// Regions.
HRGN NewRegion(cairo_region_t* rgn);

// Metafile recording: every drawing call on a recording context is written
// down by the functions below (metafile.cpp).
bool Recording(HDC dc);

}  // namespace gdi

template <typename F>
void gdi::WithMask(Dc& dc, int rop2, COLORREF color, F paint) {
  // Only pixels can be mixed; vector output (a printer) has none.
  if (cairo_surface_get_type(cairo_get_target(dc.cr)) != CAIRO_SURFACE_TYPE_IMAGE) return;
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, dc.width, dc.height);
  cairo_t* m = cairo_create(mask);
  paint(m);
  cairo_destroy(m);
  ApplyRop2Mask(dc, mask, rop2, color);
  cairo_surface_destroy(mask);
}
