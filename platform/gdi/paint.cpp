// Window surfaces, update regions and painting: WM_PAINT and WM_ERASEBKGND,
// BeginPaint and EndPaint, GetDC and ReleaseDC, and pictures of windows.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include "platform/core/nonclient.h"
#include "platform/core/mapwindow.h"
#include "platform/core/winbase.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/outline.h"

namespace gdi {

void DrawWindowFrame(HWND hwnd, HDC dc);  // frame.cpp
int MeasureMenuText(const char* text);
int MeasureCaptionText(const char* text);

BOOL HookDeleteObject(HGDIOBJ o);
int HookGetObject(HGDIOBJ o, int size, LPVOID buffer);
HGDIOBJ HookGetStockObject(int index);

namespace {

struct WindowPaint {
  cairo_surface_t* surface = nullptr;
  int width = 0, height = 0;
  cairo_region_t* update = nullptr;  // client coordinates
  bool erase = false;
  bool delivered = false;  // WM_PAINT handed out and not answered yet
  // The whole window's surface, for the frame (made for windows that have one).
  cairo_surface_t* frame = nullptr;
  int frameWidth = 0, frameHeight = 0;
  bool frameDirty = true;
  ~WindowPaint() {
    if (surface) cairo_surface_destroy(surface);
    if (frame) cairo_surface_destroy(frame);
    if (update) cairo_region_destroy(update);
  }
};

struct DragOutline {
  RECT rect;  // screen
  int thickness;
};

struct PaintState {
  // Ordered by handle, so that windows made earlier (parents) paint first.
  std::map<uintptr_t, std::unique_ptr<WindowPaint>> windows;
  std::map<HWND, DragOutline> outlines;  // by top-level window
  double scale = 1.0;
  HDC screen = nullptr;
};

PaintState& P() {
  static PaintState p = [] {
    PaintState s;
    if (const char* v = std::getenv("VENNORA_DISPLAY_SCALE")) {
      double d = std::atof(v);
      if (d >= 0.5 && d <= 8) s.scale = d;
    }
    return s;
  }();
  return p;
}

RECT ClientRect(HWND hwnd) {
  RECT r{};
  GetClientRect(hwnd, &r);
  return r;
}

WindowPaint* Record(HWND hwnd, bool make) {
  auto& w = P().windows;
  auto key = reinterpret_cast<uintptr_t>(hwnd);
  auto it = w.find(key);
  if (it != w.end()) return it->second.get();
  if (!make || !IsWindow(hwnd)) return nullptr;
  auto rec = std::make_unique<WindowPaint>();
  rec->update = cairo_region_create();
  return (w[key] = std::move(rec)).get();
}

cairo_surface_t* NewSurface(int w, int h) {
  double scale = P().scale;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(std::ceil(w * scale)),
                                                  static_cast<int>(std::ceil(h * scale)));
  cairo_surface_set_device_scale(s, scale, scale);
  return s;
}

// The window's surface at its current size; what was drawn is kept where the
// sizes overlap.
cairo_surface_t* Surface(HWND hwnd) {
  WindowPaint* rec = Record(hwnd, true);
  if (!rec) return nullptr;
  RECT c = ClientRect(hwnd);
  int w = std::max<LONG>(1, c.right), h = std::max<LONG>(1, c.bottom);
  if (rec->surface && rec->width == w && rec->height == h) return rec->surface;
  cairo_surface_t* s = NewSurface(w, h);
  if (rec->surface) {
    cairo_t* cr = cairo_create(s);
    cairo_set_source_surface(cr, rec->surface, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(rec->surface);
  }
  rec->surface = s;
  rec->width = w;
  rec->height = h;
  return s;
}

RECT WholeRect(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return RECT{0, 0, std::max<LONG>(0, r.right - r.left), std::max<LONG>(0, r.bottom - r.top)};
}

// Whether the window has a frame around its client area.
bool HasFrame(HWND hwnd) {
  RECT w = WholeRect(hwnd), c = ClientRect(hwnd);
  return c.right != w.right || c.bottom != w.bottom;
}

// The surface of the whole window, for its frame.
cairo_surface_t* FrameSurface(HWND hwnd) {
  WindowPaint* rec = Record(hwnd, true);
  if (!rec) return nullptr;
  RECT r = WholeRect(hwnd);
  int w = std::max<LONG>(1, r.right), h = std::max<LONG>(1, r.bottom);
  if (rec->frame && rec->frameWidth == w && rec->frameHeight == h) return rec->frame;
  if (rec->frame) cairo_surface_destroy(rec->frame);
  rec->frame = NewSurface(w, h);
  rec->frameWidth = w;
  rec->frameHeight = h;
  rec->frameDirty = true;
  return rec->frame;
}

// Where a window's client area (or the whole window) starts in its
// top-level window, in units.
POINT OriginInTop(HWND hwnd, bool client) {
  RECT top{};
  GetWindowRect(GetAncestor(hwnd, GA_ROOT), &top);
  POINT p{0, 0};
  if (client) {
    ClientToScreen(hwnd, &p);
  } else {
    RECT r{};
    GetWindowRect(hwnd, &r);
    p = POINT{r.left, r.top};
  }
  return POINT{p.x - top.left, p.y - top.top};
}

// A window context on one of the window's surfaces.
HDC SurfaceDc(HWND hwnd, cairo_surface_t* s, int width, int height, bool client) {
  if (!s) return nullptr;
  HDC h = NewSurfaceDc(DcKind::Window, cairo_surface_reference(s), width, height, 96);
  DcOf(h)->hwnd = hwnd;
  DcOf(h)->pixelOrigin = OriginInTop(hwnd, client);
  return h;
}

HDC FrameDc(HWND hwnd) {
  cairo_surface_t* s = FrameSurface(hwnd);
  WindowPaint* rec = Record(hwnd, false);
  HDC dc = s ? SurfaceDc(hwnd, s, rec->frameWidth, rec->frameHeight, false) : nullptr;
  if (dc) {
    // Its units start at the window's corner, left of and above the client area.
    platform::NonClientLayout l;
    platform::GetNonClientLayout(hwnd, &l);
    DcOf(dc)->clientOrigin = POINT{-l.client.left, -l.client.top};
  }
  return dc;
}

// WM_NCPAINT when the frame needs it.
void PaintFrame(HWND hwnd) {
  WindowPaint* rec = Record(hwnd, false);
  if (!rec || !rec->frameDirty || !IsWindowVisible(hwnd)) return;
  rec->frameDirty = false;
  if (HasFrame(hwnd)) SendMessageA(hwnd, WM_NCPAINT, 1, 0);
}

HDC WindowDc(HWND hwnd) {
  cairo_surface_t* s = Surface(hwnd);
  WindowPaint* rec = Record(hwnd, false);
  return s ? SurfaceDc(hwnd, s, rec->width, rec->height, true) : nullptr;
}

BOOL Invalidate(HWND hwnd, const cairo_region_t* region, BOOL erase) {
  if (!hwnd) {
    // Every top-level window.
    EnumWindows([](HWND w, LPARAM e) -> BOOL { return Invalidate(w, nullptr, static_cast<BOOL>(e)); }, erase);
    return TRUE;
  }
  WindowPaint* rec = Record(hwnd, true);
  if (!rec) return FALSE;
  RECT c = ClientRect(hwnd);
  cairo_rectangle_int_t all{0, 0, c.right, c.bottom};
  cairo_region_t* add = region ? cairo_region_copy(region) : cairo_region_create_rectangle(&all);
  cairo_region_intersect_rectangle(add, &all);
  if (!cairo_region_is_empty(add)) {
    cairo_region_union(rec->update, add);
    rec->delivered = false;
    if (erase) rec->erase = true;
  }
  cairo_region_destroy(add);
  return TRUE;
}

BOOL InvalidateRectHook(HWND hwnd, const RECT* rect, BOOL erase) {
  if (!rect) return Invalidate(hwnd, nullptr, erase);
  if (hwnd && !IsWindow(hwnd)) return FALSE;
  if (rect->right <= rect->left || rect->bottom <= rect->top) return TRUE;
  cairo_rectangle_int_t r{rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top};
  cairo_region_t* rgn = cairo_region_create_rectangle(&r);
  BOOL ok = Invalidate(hwnd, rgn, erase);
  cairo_region_destroy(rgn);
  return ok;
}

void Validate(HWND hwnd, const cairo_region_t* region) {
  WindowPaint* rec = Record(hwnd, false);
  if (!rec) return;
  if (region) {
    cairo_region_subtract(rec->update, region);
  } else {
    cairo_region_destroy(rec->update);
    rec->update = cairo_region_create();
  }
  if (cairo_region_is_empty(rec->update)) {
    rec->erase = false;
    rec->delivered = false;
  }
}

bool NeedsPaint(const WindowPaint& rec) { return !cairo_region_is_empty(rec.update); }

bool IsChildWindow(HWND hwnd) { return (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD) != 0; }

// Whether no part of a window's update region can be seen: each part lies
// outside the client area of one of its parents, or under a visible sibling
// above a window (it or a parent) that its siblings clip: one made with
// WS_CLIPSIBLINGS, and MDI children, which overlap as windows on a desktop.
// Other windows may be seen through the siblings above them (a group box
// over its buttons), and what lies over a top-level window is the
// display's business: those count as seen.
bool UpdateCovered(HWND hwnd, const cairo_region_t* update) {
  if (!IsChildWindow(hwnd)) return false;
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  cairo_region_t* seen = cairo_region_copy(update);
  cairo_region_translate(seen, origin.x, origin.y);
  for (HWND w = hwnd; IsChildWindow(w) && !cairo_region_is_empty(seen);) {
    HWND parent = GetParent(w);
    if (!parent) break;
    POINT at{0, 0};
    ClientToScreen(parent, &at);
    const RECT c = ClientRect(parent);
    const cairo_rectangle_int_t inside{at.x, at.y, c.right, c.bottom};
    cairo_region_intersect_rectangle(seen, &inside);
    if ((GetWindowLongA(w, GWL_STYLE) & WS_CLIPSIBLINGS) || (GetWindowLongA(w, GWL_EXSTYLE) & WS_EX_MDICHILD))
      for (HWND above : platform::ChildWindows(parent)) {  // from the top down to w
        if (above == w) break;
        if (!IsWindowVisible(above)) continue;
        const RECT r = ScreenRectOf(above);
        const cairo_rectangle_int_t box{r.left, r.top, r.right - r.left, r.bottom - r.top};
        if (box.width > 0 && box.height > 0) cairo_region_subtract_rectangle(seen, &box);
      }
    w = parent;
  }
  const bool covered = cairo_region_is_empty(seen);
  cairo_region_destroy(seen);
  return covered;
}

HWND NextPaintHook(HWND filter, bool remove) {
  if (remove) {
    // Frames are drawn first, as they are found (WM_NCPAINT is sent).
    std::vector<HWND> frames;
    for (auto& [key, rec] : P().windows)
      if (rec->frameDirty) frames.push_back(reinterpret_cast<HWND>(key));
    for (HWND hwnd : frames)
      if (!filter || hwnd == filter || IsChild(filter, hwnd)) PaintFrame(hwnd);
  }
  for (auto& [key, rec] : P().windows) {
    if (!NeedsPaint(*rec)) continue;
    auto hwnd = reinterpret_cast<HWND>(key);
    if (!IsWindowVisible(hwnd)) continue;
    if (filter && hwnd != filter && !IsChild(filter, hwnd)) continue;
    // A WM_PAINT handed out and not answered yet (the procedure may still
    // be on its way to BeginPaint, working the queue meanwhile, or have put
    // the paint off) is neither handed out again nor seen in the queue until
    // more of the window is invalidated; the region waits for that paint. A
    // procedure that neither paints nor validates so gets WM_PAINT once, and
    // a loop that runs until the queue is empty still ends.
    if (rec->delivered) continue;
    // A window nobody can see keeps its update region and paints once
    // uncovered (UpdateWindow and pictures of windows still paint it).
    if (UpdateCovered(hwnd, rec->update)) continue;
    if (remove) rec->delivered = true;
    return hwnd;
  }
  return nullptr;
}

BOOL UpdateWindowHook(HWND hwnd) {
  if (!IsWindow(hwnd)) return FALSE;
  PaintFrame(hwnd);
  if (!IsWindow(hwnd)) return FALSE;
  WindowPaint* rec = Record(hwnd, false);
  if (rec && NeedsPaint(*rec) && IsWindowVisible(hwnd)) {
    // Not painted: the region is kept, and not handed out by the loop again
    // until more of the window is invalidated.
    rec->delivered = true;
    SendMessageA(hwnd, WM_PAINT, 0, 0);
  }
  return TRUE;
}

HBRUSH ClassBrush(HBRUSH b) {
  auto v = reinterpret_cast<uintptr_t>(b);
  if (v > 0 && v <= static_cast<uintptr_t>(COLOR_INFOBK) + 1) return GetSysColorBrush(static_cast<int>(v) - 1);
  return b;
}

bool DefWindowProcHook(HWND hwnd, UINT msg, WPARAM wParam, LPARAM, HBRUSH background, LRESULT* result) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      *result = 0;
      return true;
    }
    case WM_ERASEBKGND: {
      HBRUSH b = ClassBrush(background);
      auto hdc = reinterpret_cast<HDC>(wParam);
      if (!b || !DcOf(hdc)) {
        *result = 0;
        return true;
      }
      RECT c = ClientRect(hwnd);
      FillRect(hdc, &c, b);
      *result = 1;
      return true;
    }
    case WM_PRINTCLIENT:
      *result = 0;
      return true;
    case WM_NCPAINT: {
      if (HasFrame(hwnd)) {
        HDC dc = FrameDc(hwnd);
        DrawWindowFrame(hwnd, dc);
        FreeObject(dc);
      }
      *result = 0;
      return true;
    }
    default:
      return false;
  }
}

void WindowChangedHook(HWND hwnd, UINT what) {
  switch (what) {
    case platform::kWindowShown:
      Invalidate(hwnd, nullptr, TRUE);
      if (WindowPaint* rec = Record(hwnd, false)) rec->frameDirty = true;
      break;
    case platform::kWindowSized:
      if (Record(hwnd, false)) Surface(hwnd);
      Invalidate(hwnd, nullptr, TRUE);
      if (WindowPaint* rec = Record(hwnd, false)) rec->frameDirty = true;
      break;
    case platform::kWindowDestroyed:
      P().windows.erase(reinterpret_cast<uintptr_t>(hwnd));
      P().outlines.erase(hwnd);
      break;
    default:
      break;
  }
}

HDC GetDCHook(HWND hwnd) {
  if (!hwnd || hwnd == GetDesktopWindow()) {
    auto& p = P();
    if (!DcOf(p.screen)) {
      p.screen = NewSurfaceDc(DcKind::Screen, cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1), 1920, 1080, 96);
    }
    return p.screen;
  }
  return WindowDc(hwnd);
}

int ReleaseDCHook(HWND, HDC hdc) {
  Dc* dc = DcOf(hdc);
  if (!dc) return 0;
  if (hdc == P().screen) {
    // The screen's context is shared: it goes back to its defaults.
    while (!dc->saved.empty()) RestoreDC(hdc, -1);
    SetMapMode(hdc, MM_TEXT);
    SetWindowOrgEx(hdc, 0, 0, nullptr);
    SetViewportOrgEx(hdc, 0, 0, nullptr);
    return 1;
  }
  if (dc->kind != DcKind::Window) return 0;
  FreeObject(hdc);
  return 1;
}

int GetDeviceCapsHook(HDC hdc, int index);

void InvalidateFrameHook(HWND hwnd) {
  if (WindowPaint* rec = Record(hwnd, true)) rec->frameDirty = true;
}

const platform::PaintHooks kPaintHooks{InvalidateRectHook, UpdateWindowHook,    NextPaintHook,  DefWindowProcHook,
                                       WindowChangedHook,  InvalidateFrameHook, MeasureMenuText,
                                       MeasureCaptionText};
const platform::GdiHooks kGdiHooks{HookDeleteObject, HookGetObject,  HookGetStockObject,
                                   GetDCHook,        ReleaseDCHook, GetDeviceCapsHook};

}  // namespace

int PrinterCaps(const Dc& dc, int index);  // print.cpp

namespace {

int GetDeviceCapsHook(HDC hdc, int index) {
  Dc* dc = DcOf(hdc);
  if (dc && dc->kind == DcKind::Printer) return PrinterCaps(*dc, index);
  if (dc && dc->kind == DcKind::Metafile && dc->job == nullptr) {
    // A recording answers for its reference device, the screen.
    dc = nullptr;
  }
  int dpi = dc ? dc->dpi : 96;
  int width = dc && dc->kind != DcKind::Screen && dc->kind != DcKind::Metafile ? dc->width : 1920;
  int height = dc && dc->kind != DcKind::Screen && dc->kind != DcKind::Metafile ? dc->height : 1080;
  switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY: return dpi;
    case HORZRES: return width;
    case VERTRES: return height;
    case HORZSIZE: return static_cast<int>(std::lround(width * 25.4 / dpi));
    case VERTSIZE: return static_cast<int>(std::lround(height * 25.4 / dpi));
    case BITSPIXEL: return dc && dc->mono() ? 1 : 32;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case SIZEPALETTE: return 0;
    case TECHNOLOGY: return dc && dc->kind == DcKind::Metafile ? DT_METAFILE : DT_RASDISPLAY;
    case RASTERCAPS: return RC_BITBLT | RC_STRETCHBLT | RC_STRETCHDIB;
    case DRIVERVERSION: return 0x400;
    default: return 0;
  }
}

}  // namespace

void InstallHooks() {
  platform::g_paintHooks = &kPaintHooks;
  platform::g_gdiHooks = &kGdiHooks;
}

namespace {
// Installed as the program starts whenever this library is linked in, so that
// windows shown before any drawing object exists are painted too.
const bool kInstalled = (InstallHooks(), true);
}  // namespace

}  // namespace gdi

using namespace gdi;

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
  if (!ps || !IsWindow(hwnd)) return nullptr;
  *ps = PAINTSTRUCT{};
  PaintFrame(hwnd);
  if (!IsWindow(hwnd)) return nullptr;
  WindowPaint* rec = Record(hwnd, true);
  HDC hdc = WindowDc(hwnd);
  Dc* dc = DcOf(hdc);
  dc->paintDc = true;
  cairo_region_t* update = cairo_region_copy(rec->update);
  bool erase = rec->erase;
  Validate(hwnd, nullptr);
  if (cairo_region_is_empty(update)) {
    // Painting outside WM_PAINT (or a second time): nothing is invalid, so
    // nothing may be drawn.
    cairo_rectangle_int_t none{0, 0, 0, 0};
    cairo_region_destroy(update);
    update = cairo_region_create_rectangle(&none);
  }
  SetSystemClip(*dc, update);
  cairo_rectangle_int_t box;
  cairo_region_get_extents(update, &box);
  ps->rcPaint = RECT{box.x, box.y, box.x + box.width, box.y + box.height};
  cairo_region_destroy(update);
  ps->hdc = hdc;
  ps->fErase = TRUE;
  if (erase) ps->fErase = SendMessageA(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) ? FALSE : TRUE;
  return hdc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* ps) {
  if (!ps) return FALSE;
  Dc* dc = DcOf(ps->hdc);
  if (dc && dc->paintDc) FreeObject(ps->hdc);
  return TRUE;
}

// The whole window, frame and all (window coordinates), for a window with a
// frame; the client area's context otherwise.
HDC GetWindowDC(HWND hwnd) {
  if (!hwnd || !IsWindow(hwnd) || !HasFrame(hwnd)) return GetDC(hwnd);
  return FrameDc(hwnd);
}

BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase) {
  if (!region) return InvalidateRect(hwnd, nullptr, erase);
  Region* r = RegionOf(region);
  if (!r) return FALSE;
  return Invalidate(hwnd, r->rgn, erase);
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  if (!IsWindow(hwnd)) return FALSE;
  if (!rect) {
    Validate(hwnd, nullptr);
    return TRUE;
  }
  cairo_rectangle_int_t r{rect->left, rect->top, std::max<LONG>(0, rect->right - rect->left),
                          std::max<LONG>(0, rect->bottom - rect->top)};
  cairo_region_t* rgn = cairo_region_create_rectangle(&r);
  Validate(hwnd, rgn);
  cairo_region_destroy(rgn);
  return TRUE;
}

BOOL ValidateRgn(HWND hwnd, HRGN region) {
  if (!IsWindow(hwnd)) return FALSE;
  Region* r = RegionOf(region);
  Validate(hwnd, r ? r->rgn : nullptr);
  return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL) {
  WindowPaint* rec = Record(hwnd, false);
  bool any = rec && NeedsPaint(*rec);
  if (rect) {
    *rect = RECT{};
    if (any) {
      cairo_rectangle_int_t b;
      cairo_region_get_extents(rec->update, &b);
      *rect = RECT{b.x, b.y, b.x + b.width, b.y + b.height};
    }
  }
  return any ? TRUE : FALSE;
}

int GetUpdateRgn(HWND hwnd, HRGN region, BOOL) {
  Region* r = RegionOf(region);
  if (!r || !IsWindow(hwnd)) return ERROR;
  WindowPaint* rec = Record(hwnd, false);
  cairo_region_destroy(r->rgn);
  r->rgn = rec ? cairo_region_copy(rec->update) : cairo_region_create();
  int n = cairo_region_num_rectangles(r->rgn);
  return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags) {
  if (hwnd && !IsWindow(hwnd)) return FALSE;
  auto apply = [&](HWND w) {
    if (flags & RDW_INVALIDATE) {
      if (region)
        InvalidateRgn(w, region, (flags & RDW_ERASE) != 0);
      else
        InvalidateRect(w, rect, (flags & RDW_ERASE) != 0);
    }
    if (flags & RDW_VALIDATE) {
      if (region)
        ValidateRgn(w, region);
      else
        ValidateRect(w, rect);
    }
  };
  apply(hwnd);
  if ((flags & RDW_ALLCHILDREN) && hwnd)
    EnumChildWindows(
        hwnd,
        [](HWND child, LPARAM f) -> BOOL {
          UINT fl = static_cast<UINT>(f);
          if (fl & RDW_INVALIDATE) InvalidateRect(child, nullptr, (fl & RDW_ERASE) != 0);
          if (fl & RDW_VALIDATE) ValidateRect(child, nullptr);
          return TRUE;
        },
        static_cast<LPARAM>(flags));
  if ((flags & RDW_FRAME) && (flags & RDW_INVALIDATE) && hwnd) platform::InvalidateFrame(hwnd);
  if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) UpdateWindow(hwnd);
  return TRUE;
}

namespace platform {

void SetDisplayScale(double scale) {
  if (scale >= 0.5 && scale <= 8) P().scale = scale;
}

double DisplayScale() { return P().scale; }

cairo_surface_t* WindowSurface(HWND hwnd) { return Surface(hwnd); }

namespace {

// Children from the bottom of the z-order to the top.
std::vector<HWND> ChildrenBottomUp(HWND hwnd) {
  std::vector<HWND> out = platform::ChildWindows(hwnd);
  std::reverse(out.begin(), out.end());
  return out;
}

void PaintTree(HWND hwnd) {
  if (!IsWindowVisible(hwnd)) return;
  UpdateWindow(hwnd);
  for (HWND c : ChildrenBottomUp(hwnd)) PaintTree(c);
}

// Units of the top-level window on its pixel grid: a whole number of pixels
// at a display scale of 1.5 as at 1 or 2. A window is composited from the
// pixel its position in the top-level window falls on, where its drawing
// puts its edges (Dc::pixelOrigin) and where the display looks for what
// changed; at an odd unit it would otherwise be drawn between pixels, all of
// it smeared.
double Pixels(double units) {
  double s = P().scale;
  return std::round(units * s) / s;
}

// The caret inverts what its owner painted under it (client area at x, y).
void CompositeCaret(cairo_t* cr, HWND hwnd, double x, double y) {
  RECT c;
  if (!platform::CaretDrawnIn(hwnd, &c)) return;
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
  cairo_set_source_rgb(cr, 1, 1, 1);
  double l = Pixels(x + c.left), t = Pixels(y + c.top);
  cairo_rectangle(cr, l, t, Pixels(x + c.right) - l, Pixels(y + c.bottom) - t);
  cairo_fill(cr);
  cairo_restore(cr);
}

// Draws the window with its top-left corner at (x, y), its place in its
// top-level window (units): its frame, its client area, and its visible
// children within the client area.
void Composite(cairo_t* cr, HWND hwnd, double x, double y) {
  cairo_surface_t* s = Surface(hwnd);
  if (!s) return;
  cairo_save(cr);
  RECT w = WholeRect(hwnd);
  double px = Pixels(x), py = Pixels(y);
  cairo_rectangle(cr, px, py, Pixels(x + w.right) - px, Pixels(y + w.bottom) - py);
  cairo_clip(cr);
  POINT client{0, 0};
  if (HasFrame(hwnd)) {
    cairo_set_source_surface(cr, FrameSurface(hwnd), px, py);
    cairo_paint(cr);
    platform::NonClientLayout l;
    platform::GetNonClientLayout(hwnd, &l);
    client = POINT{l.client.left, l.client.top};
  }
  RECT c = ClientRect(hwnd);
  double cx = x + client.x, cy = y + client.y, pcx = Pixels(cx), pcy = Pixels(cy);
  cairo_rectangle(cr, pcx, pcy, Pixels(cx + c.right) - pcx, Pixels(cy + c.bottom) - pcy);
  cairo_clip(cr);
  cairo_set_source_surface(cr, s, pcx, pcy);
  cairo_paint(cr);
  CompositeCaret(cr, hwnd, cx, cy);
  for (HWND child : ChildrenBottomUp(hwnd)) {
    if (!IsWindowVisible(child)) continue;
    const RECT at = RectInParent(child);
    Composite(cr, child, cx + at.left, cy + at.top);
  }
  cairo_restore(cr);
}

// Composites a window, which may be a child, with its corner at the origin.
void CompositeAt0(cairo_t* cr, HWND hwnd) {
  POINT o = OriginInTop(hwnd, false);
  cairo_save(cr);
  cairo_translate(cr, -Pixels(o.x), -Pixels(o.y));
  Composite(cr, hwnd, o.x, o.y);
  cairo_restore(cr);
}

bool WritePng(cairo_surface_t* s, const std::string& path, std::string* error) {
  cairo_status_t st = cairo_surface_write_to_png(s, path.c_str());
  if (st != CAIRO_STATUS_SUCCESS) {
    if (error) *error = std::string("cannot write ") + path + ": " + cairo_status_to_string(st);
    return false;
  }
  return true;
}

}  // namespace

// A drag outline inverts what is under it.
void CompositeOutline(cairo_t* cr, HWND hwnd) {
  auto it = P().outlines.find(hwnd);
  if (it == P().outlines.end()) return;
  RECT w{};
  GetWindowRect(hwnd, &w);
  const DragOutline& o = it->second;
  double t = std::max(1, o.thickness);
  double x = o.rect.left - w.left, y = o.rect.top - w.top;
  double cx = o.rect.right - o.rect.left, cy = o.rect.bottom - o.rect.top;
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_rectangle(cr, x, y, cx, cy);
  if (cx > 2 * t && cy > 2 * t) cairo_rectangle(cr, x + t, y + t, cx - 2 * t, cy - 2 * t);
  cairo_fill(cr);
  cairo_restore(cr);
}

void CompositeWindow(cairo_t* cr, HWND hwnd) {
  if (!IsWindow(hwnd)) return;
  CompositeAt0(cr, hwnd);
  CompositeOutline(cr, hwnd);
}

void SetDragOutline(HWND top, const RECT* rect, int thickness) {
  RECT before{};
  if (auto it = P().outlines.find(top); it != P().outlines.end()) before = it->second.rect;
  if (!rect) {
    if (!P().outlines.erase(top)) return;
  } else {
    if (!IsWindow(top)) return;
    P().outlines[top] = DragOutline{*rect, thickness};
  }
  if (g_displayHooks && IsWindow(top)) {
    // Where the outline was and is now, in the window's client coordinates.
    POINT origin{0, 0};
    ClientToScreen(top, &origin);
    for (const RECT& r : {before, rect ? *rect : RECT{}}) {
      if (IsRectEmpty(&r)) continue;
      RECT at = r;
      OffsetRect(&at, -origin.x, -origin.y);
      g_displayHooks->drawn(top, &at);
    }
  }
}

bool GetDragOutline(HWND top, RECT* rect, int* thickness) {
  auto it = P().outlines.find(top);
  if (it == P().outlines.end()) return false;
  if (rect) *rect = it->second.rect;
  if (thickness) *thickness = it->second.thickness;
  return true;
}

bool CaptureWindowPng(HWND hwnd, const std::string& path, std::string* error) {
  if (!IsWindow(hwnd)) {
    if (error) *error = "no such window";
    return false;
  }
  PaintTree(hwnd);
  RECT c = WholeRect(hwnd);
  double scale = P().scale;
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, static_cast<int>(std::ceil(c.right * scale))),
                                                    std::max(1, static_cast<int>(std::ceil(c.bottom * scale))));
  cairo_surface_set_device_scale(out, scale, scale);
  cairo_t* cr = cairo_create(out);
  CompositeAt0(cr, hwnd);
  CompositeOutline(cr, hwnd);
  cairo_destroy(cr);
  bool ok = WritePng(out, path, error);
  cairo_surface_destroy(out);
  return ok;
}

bool WriteDcPng(HDC hdc, const std::string& path, std::string* error) {
  Dc* dc = DcOf(hdc);
  if (!dc || cairo_surface_get_type(cairo_get_target(dc->cr)) != CAIRO_SURFACE_TYPE_IMAGE) {
    if (error) *error = "not a context on pixels";
    return false;
  }
  cairo_surface_flush(cairo_get_target(dc->cr));
  return WritePng(cairo_get_target(dc->cr), path, error);
}

}  // namespace platform

namespace {

cairo_region_t* RectRegion(const RECT& r) {
  cairo_rectangle_int_t box{r.left, r.top, std::max<LONG>(0, r.right - r.left), std::max<LONG>(0, r.bottom - r.top)};
  return cairo_region_create_rectangle(&box);
}

}  // namespace

int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, LPRECT updateRect,
                   UINT flags) {
  if (!IsWindow(hwnd)) return ERROR;
  RECT client = ClientRect(hwnd);
  RECT area = scroll ? *scroll : client;
  IntersectRect(&area, &area, &client);
  RECT limit = area;
  if (clip) IntersectRect(&limit, &limit, clip);
  cairo_region_t* exposed = RectRegion(limit);
  // Pixels move only by whole pixels: on a fractional display scale a move
  // between pixels would smear them, and what is drawn anew at the new place
  // would not match them; the whole area is painted again instead.
  double scale = P().scale;
  bool whole = std::fabs(dx * scale - std::round(dx * scale)) < 1e-9 &&
               std::fabs(dy * scale - std::round(dy * scale)) < 1e-9;
  if ((dx || dy) && !IsRectEmpty(&limit) && !whole) {
    // Everything within the limit stays exposed.
  } else if ((dx || dy) && !IsRectEmpty(&limit)) {
    // The pixels move within the limit; what they leave is exposed.
    cairo_surface_t* s = Surface(hwnd);
    cairo_surface_flush(s);
    cairo_surface_t* copy = cairo_surface_create_similar_image(s, CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(s),
                                                              cairo_image_surface_get_height(s));
    cairo_surface_set_device_scale(copy, scale, scale);
    cairo_t* c = cairo_create(copy);
    cairo_set_source_surface(c, s, 0, 0);
    cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
    cairo_paint(c);
    cairo_destroy(c);
    RECT moved = area;
    OffsetRect(&moved, dx, dy);
    IntersectRect(&moved, &moved, &limit);
    cairo_t* cr = cairo_create(s);
    cairo_rectangle(cr, moved.left, moved.top, moved.right - moved.left, moved.bottom - moved.top);
    cairo_clip(cr);
    cairo_set_source_surface(cr, copy, dx, dy);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(copy);
    cairo_surface_mark_dirty(s);
    cairo_region_t* kept = RectRegion(moved);
    cairo_region_subtract(exposed, kept);
    cairo_region_destroy(kept);
    // A part still waiting to be painted moves with the pixels.
    if (WindowPaint* rec = Record(hwnd, false); rec && NeedsPaint(*rec)) {
      cairo_region_t* pending = cairo_region_copy(rec->update);
      cairo_region_t* inside = RectRegion(limit);
      cairo_region_intersect(pending, inside);
      cairo_region_subtract(rec->update, pending);
      cairo_region_translate(pending, dx, dy);
      cairo_region_intersect(pending, inside);
      cairo_region_union(rec->update, pending);
      cairo_region_union(exposed, pending);
      cairo_region_destroy(pending);
      cairo_region_destroy(inside);
    }
  } else {
    cairo_region_destroy(exposed);
    exposed = cairo_region_create();
  }
  if ((flags & SW_SCROLLCHILDREN) && (dx || dy)) {
    for (HWND child : platform::ChildWindows(hwnd)) {
      if (!IsWindow(child)) continue;  // gone while an earlier one moved
      const RECT r = RectInParent(child);
      RECT overlap;
      if (scroll && !IntersectRect(&overlap, &r, &area)) continue;
      MoveWindow(child, r.left + dx, r.top + dy, r.right - r.left, r.bottom - r.top, FALSE);
    }
  }
  if (Region* r = RegionOf(update)) {
    cairo_region_destroy(r->rgn);
    r->rgn = cairo_region_copy(exposed);
  }
  cairo_rectangle_int_t box{};
  cairo_region_get_extents(exposed, &box);
  if (updateRect) *updateRect = RECT{box.x, box.y, box.x + box.width, box.y + box.height};
  if (flags & SW_INVALIDATE) Invalidate(hwnd, exposed, (flags & SW_ERASE) ? TRUE : FALSE);
  if ((dx || dy) && platform::g_displayHooks && !IsRectEmpty(&limit)) platform::g_displayHooks->drawn(hwnd, &limit);
  int n = cairo_region_num_rectangles(exposed);
  cairo_region_destroy(exposed);
  return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip) {
  UINT flags = SW_INVALIDATE | SW_ERASE | (scroll ? 0 : SW_SCROLLCHILDREN);
  return ScrollWindowEx(hwnd, dx, dy, scroll, clip, nullptr, nullptr, flags) != ERROR;
}
