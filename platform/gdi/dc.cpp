// Device contexts: their state, coordinates, clipping, lines and shapes.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/winbase.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/metafile_record.h"

namespace gdi {

// Implements GDI-style device contexts on top of cairo. A handle resolves to a Dc, whose DcState
// holds the selected objects, colours, mapping and clip; setters change that state, and those that
// alter the mapping also call ApplyWorld, because cairo keeps its own matrix. A drawing call
// either writes a metafile record when the context has a recorder, or converts its logical
// coordinates to device units and draws between BeginDraw and EndDraw, setting cairo up from the
// pen and brush each time. Raster operations cairo cannot mix go through a mask and ApplyRop2Mask.
// Window contexts gather the touched area in `drawn` and report it on destruction.
bool Dc::mono() const {
  if (kind != DcKind::Memory) return false;
  Bitmap* bm = BitmapOf(bitmap);
  return bm && bm->mono;
}

namespace {

// Tells the display what a window context drew, in the window's client
// coordinates: nothing for a context that only measured.
void ReportDrawn(const Dc& dc) {
  // Without a window or display hooks there is nobody to tell, so the gathered region is simply
  // dropped.
  if (dc.kind != DcKind::Window || !dc.hwnd || !platform::g_displayHooks) return;
  auto tell = [&](const cairo_rectangle_int_t& e) {
    if (e.width <= 0 || e.height <= 0) return;
    RECT r{e.x + dc.clientOrigin.x, e.y + dc.clientOrigin.y, e.x + e.width + dc.clientOrigin.x,
           e.y + e.height + dc.clientOrigin.y};
    platform::g_displayHooks->drawn(dc.hwnd, &r);
  };
  // A paint context gathers no `drawn` region, since Tracks excludes it; the bounds of its system
  // clip are reported in its place.
  if (dc.paintDc && dc.system) {
    cairo_rectangle_int_t e;
    cairo_region_get_extents(dc.system, &e);
    tell(e);
  }
  if (!dc.drawn) return;
  for (int i = 0, n = cairo_region_num_rectangles(dc.drawn); i < n; ++i) {
    cairo_rectangle_int_t e;
    cairo_region_get_rectangle(dc.drawn, i, &e);
    tell(e);
  }
}

// Whether a context notes what it draws: a window context outside
// BeginPaint (whose update rectangle covers all it can draw).
bool Tracks(const Dc& dc) { return dc.kind == DcKind::Window && !dc.paintDc; }

// The most rectangles `drawn` may hold. The 33rd makes TouchDevice fold the region into its
// bounding box, which keeps later unions cheap but reports more area than was drawn.
constexpr int kMostDrawnRectangles = 32;

}  // namespace

// Adds a box in device units to the region the context has drawn. It must run while the clip that
// governed the drawing is still set, because the box is cut to that clip here.
void TouchDevice(Dc& dc, double left, double top, double right, double bottom) {
  // Written as negated comparisons so that a NaN edge is rejected together with empty and inverted
  // boxes; the casts to int below depend on that.
  if (!Tracks(dc) || !(left < right) || !(top < bottom)) return;
  // A pixel more on each side for smoothed edges, within the surface and the
  // clip.
  auto lo = [](double v) { return static_cast<int>(std::floor(std::clamp(v, -1e7, 1e7))) - 1; };
  // Clamping to ten million either way keeps the cast to int in range. A box from 2.3 to 5.2
  // becomes 1 to 7: rounded outwards to 2 and 6, then widened by one pixel on each side.
  auto hi = [](double v) { return static_cast<int>(std::ceil(std::clamp(v, -1e7, 1e7))) + 1; };
  int l = std::max(0, lo(left)), t = std::max(0, lo(top)), r = std::min(dc.width, hi(right)),
      b = std::min(dc.height, hi(bottom));
  if (r <= l || b <= t) return;
  cairo_rectangle_int_t box{l, t, r - l, b - t};
  cairo_region_t* part = cairo_region_create_rectangle(&box);
  for (const cairo_region_t* clip : {dc.system, dc.st.clip})
    if (clip) cairo_region_intersect(part, clip);
  if (!dc.drawn) dc.drawn = cairo_region_create();
  cairo_region_union(dc.drawn, part);
  cairo_region_destroy(part);
  // Scattered drawing is kept as its bounds.
  if (cairo_region_num_rectangles(dc.drawn) > kMostDrawnRectangles) {
    cairo_region_get_extents(dc.drawn, &box);
    cairo_region_destroy(dc.drawn);
    dc.drawn = cairo_region_create_rectangle(&box);
  }
}

// Takes two opposite corners in cairo's user space and notes the upright box around them in device
// units. All four corners are mapped, since under a rotating world transform the extreme values
// may come from the other two.
void Touch(Dc& dc, double x0, double y0, double x1, double y1) {
  if (!Tracks(dc)) return;
  double xs[] = {x0, x1, x0, x1}, ys[] = {y0, y0, y1, y1};
  // Starting from inverted infinities lets the first corner set all four bounds.
  double l = HUGE_VAL, t = HUGE_VAL, r = -HUGE_VAL, b = -HUGE_VAL;
  for (int i = 0; i < 4; ++i) {
    cairo_user_to_device(dc.cr, &xs[i], &ys[i]);
    l = std::min(l, xs[i]), r = std::max(r, xs[i]);
    t = std::min(t, ys[i]), b = std::max(b, ys[i]);
  }
  TouchDevice(dc, l, t, r, b);
}

namespace {

// Notes the box one of cairo's extents functions gives for the context.
void TouchExtents(Dc& dc, void (*extents)(cairo_t*, double*, double*, double*, double*)) {
  // Skips the extents query for contexts that do not track, as computing a stroke's extents can
  // cost much on a long path.
  if (!Tracks(dc)) return;
  double x0, y0, x1, y1;
  extents(dc.cr, &x0, &y0, &x1, &y1);
  Touch(dc, x0, y0, x1, y1);
}

}  // namespace

// Call before cairo_fill, which clears the path: afterwards the extents would be empty and nothing
// would be noted. The extents ignore the clip, which TouchDevice applies later.
void TouchFill(Dc& dc) { TouchExtents(dc, cairo_fill_extents); }
// Call after UsePen and before cairo_stroke, since the extents depend on the line width, caps,
// joins and dashes as well as on the path.
void TouchStroke(Dc& dc) { TouchExtents(dc, cairo_stroke_extents); }
// Notes the whole current clip as drawn, for an operation that may reach anywhere within it.
void TouchClip(Dc& dc) { TouchExtents(dc, cairo_clip_extents); }

Dc::~Dc() {
  // What a window context drew goes to the display, when there is one.
  ReportDrawn(*this);
  if (cr) cairo_destroy(cr);
  if (surface) cairo_surface_destroy(surface);
  if (st.clip) cairo_region_destroy(st.clip);
  // Each saved state owns its own copy of the clip, made by SaveDC, so each one is released
  // separately from the current one.
  for (auto& s : saved)
    if (s.clip) cairo_region_destroy(s.clip);
  if (system) cairo_region_destroy(system);
  if (drawn) cairo_region_destroy(drawn);
}

// Takes over the caller's reference to the surface, which the destructor releases. A caller that
// shares a surface must add a reference first, as CreateCompatibleDC does. The cairo context holds
// a further reference of its own.
HDC NewSurfaceDc(DcKind kind, cairo_surface_t* surface, int width, int height, int dpi) {
  auto dc = std::make_unique<Dc>();
  dc->kind = kind;
  dc->surface = surface;
  dc->cr = cairo_create(surface);
  dc->width = width;
  dc->height = height;
  dc->dpi = dpi;
  dc->st.pen = static_cast<HPEN>(GetStockObject(BLACK_PEN));
  dc->st.brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  dc->st.font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
  dc->st.palette = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
  cairo_set_line_join(dc->cr, CAIRO_LINE_JOIN_MITER);
  return NewDc(std::move(dc));
}

// Device units per logical unit, with its sign. In MM_TWIPS at 96 dpi the extents are 96 and 1440,
// so 1440 units span 96 device units before `fit`. SetExtent refuses a zero window extent, which
// would divide by zero here.
double ScaleX(const Dc& dc) { return dc.fit.a * dc.st.vExt.cx / static_cast<double>(dc.st.wExt.cx); }
double ScaleY(const Dc& dc) { return dc.fit.b * dc.st.vExt.cy / static_cast<double>(dc.st.wExt.cy); }

// Maps a logical x to device units through the window and viewport, then through `fit`. With
// window origin 10, viewport origin 5 and extents 2 to 1, x = 30 gives (30 - 10) * 2 + 5 = 45. The
// world transform is not included: drawing gets it from cairo's matrix and LPtoDP applies it
// itself.
double XtoD(const Dc& dc, double x) {
  const DcState& s = dc.st;
  double v = (x - s.wOrg.x) * s.vExt.cx / s.wExt.cx + s.vOrg.x;
  return v * dc.fit.a + dc.fit.c;
}

double YtoD(const Dc& dc, double y) {
  const DcState& s = dc.st;
  // In the metric and English modes the viewport extent is negative, which makes y grow upwards:
  // in MM_LOENGLISH at 96 dpi, y = -100 gives -100 * -96 / 100 = 96, one inch down.
  double v = (y - s.wOrg.y) * s.vExt.cy / s.wExt.cy + s.vOrg.y;
  return v * dc.fit.b + dc.fit.d;
}

// The world transform acts in logical space, before the mapping mode: drawn
// through cairo's matrix as M W M^-1 over the mapped device coordinates
// (M the mapping mode's map), so every figure, pen and text follows it.
bool WorldIsIdentity(const DcState& s) {
  // Outside GM_ADVANCED a stored transform has no effect, so it counts as the identity whatever
  // its values are.
  const XFORM& w = s.world;
  return s.graphicsMode != GM_ADVANCED ||
         (w.eM11 == 1 && w.eM12 == 0 && w.eM21 == 0 && w.eM22 == 1 && w.eDx == 0 && w.eDy == 0);
}

// Sets cairo's matrix from the mapping and the world transform. Call it after a change to an
// origin, an extent, the graphics mode or the transform, because all of them enter the product and
// cairo keeps the old matrix until then.
void ApplyWorld(Dc& dc) {
  if (WorldIsIdentity(dc.st)) {
    cairo_set_matrix(dc.cr, &dc.device);
    return;
  }
  const XFORM& w = dc.st.world;
  cairo_matrix_t m, inverse, world, step, all, onDevice;
  cairo_matrix_init(&m, ScaleX(dc), 0, 0, ScaleY(dc), XtoD(dc, 0), YtoD(dc, 0));
  inverse = m;
  // A mapping with a zero scale has no inverse. The world transform is then left out, since
  // setting an unusable matrix would put the cairo context into a lasting error state.
  if (cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS) {
    cairo_set_matrix(dc.cr, &dc.device);
    return;
  }
  cairo_matrix_init(&world, w.eM11, w.eM12, w.eM21, w.eM22, w.eDx, w.eDy);
  // cairo_matrix_multiply applies its first argument first, so a device point goes back to logical
  // units, through the world, and forward again. With a mapping scale of 2 and a world shift of
  // 10, x becomes (x / 2 + 10) * 2 = x + 20.
  cairo_matrix_multiply(&step, &inverse, &world);
  cairo_matrix_multiply(&all, &step, &m);
  cairo_matrix_multiply(&onDevice, &all, &dc.device);
  cairo_set_matrix(dc.cr, &onDevice);
}

int PixelsX(const Dc& dc, int logical) { return static_cast<int>(std::lround(std::fabs(logical * ScaleX(dc)))); }

namespace {

// Returns the surface's device scale when it is not a whole number, else 0, which callers read as
// no need to snap: 1.5 gives 1.5, while 1 and 2 give 0. The horizontal scale serves both axes.
double SurfaceFraction(const Dc& dc) {
  if (dc.kind == DcKind::Printer || !dc.cr) return 0;
  double sx = 1, sy = 1;
  cairo_surface_get_device_scale(cairo_get_target(dc.cr), &sx, &sy);
  return std::fabs(sx - std::round(sx)) > 1e-9 ? sx : 0;
}

}  // namespace

// Gives 0 under a world transform as well: coordinates are snapped before cairo's matrix acts, so
// a rotated or scaled result would leave the pixel grid anyway.
double FractionalScale(const Dc& dc) { return WorldIsIdentity(dc.st) ? SurfaceFraction(dc) : 0; }

namespace {

// Moves a coordinate to the nearest pixel edge, counted from `origin`, and returns it in device
// units. At scale 1.5 with origin 1, v = 1 gives (round(3) - round(1.5)) / 1.5 = (3 - 2) / 1.5,
// exactly one pixel. Equal inputs give equal edges, so adjoining rectangles meet without a gap or
// overlap. A scale of 0 returns v unchanged.
double OnPixel(double v, double origin, double scale) {
  return scale ? (std::round((v + origin) * scale) - std::round(origin * scale)) / scale : v;
}

}  // namespace

double OnPixelX(const Dc& dc, double x, double scale) { return OnPixel(x, dc.pixelOrigin.x, scale); }
double OnPixelY(const Dc& dc, double y, double scale) { return OnPixel(y, dc.pixelOrigin.y, scale); }

// Rebuilds cairo's clip as the intersection of the system clip and the program's clip; with
// neither, drawing is left unclipped. Any change to either region, or a new cairo context, calls
// for it. It discards the current path whenever there is a clip to set.
void ApplyClip(Dc& dc) {
  // cairo_clip can only shrink a clip, so the old one must go first or a widened region would have
  // no effect.
  cairo_reset_clip(dc.cr);
  cairo_region_t* r = nullptr;
  if (dc.system && dc.st.clip) {
    r = cairo_region_copy(dc.system);
    cairo_region_intersect(r, dc.st.clip);
  } else if (dc.system) {
    // A reference is enough where nothing is modified, and lets the single cairo_region_destroy at
    // the end serve every branch.
    r = cairo_region_reference(dc.system);
  } else if (dc.st.clip) {
    r = cairo_region_reference(dc.st.clip);
  }
  if (!r) return;
  // The region is in device units, whatever the world transform.
  cairo_matrix_t world;
  cairo_get_matrix(dc.cr, &world);
  cairo_set_matrix(dc.cr, &dc.device);
  cairo_new_path(dc.cr);
  // Uses the surface's fraction even under a world transform, unlike FractionalScale, because this
  // path is laid out with the plain device matrix.
  double s = SurfaceFraction(dc);
  int n = cairo_region_num_rectangles(r);
  for (int i = 0; i < n; ++i) {
    cairo_rectangle_int_t b;
    cairo_region_get_rectangle(r, i, &b);
    double l = OnPixelX(dc, b.x, s), t = OnPixelY(dc, b.y, s);
    cairo_rectangle(dc.cr, l, t, OnPixelX(dc, b.x + b.width, s) - l, OnPixelY(dc, b.y + b.height, s) - t);
  }
  // An empty region adds no rectangles, and clipping to the empty path shuts out all drawing, as
  // an empty region should.
  cairo_clip(dc.cr);
  // Puts back the matrix with the world transform, which the figures drawn next rely on.
  cairo_set_matrix(dc.cr, &world);
  cairo_region_destroy(r);
}

// Stores a copy, so the caller keeps ownership of its region. A null region removes the system
// clip, leaving the program's own clip in force.
void SetSystemClip(Dc& dc, const cairo_region_t* region) {
  if (dc.system) cairo_region_destroy(dc.system);
  dc.system = region ? cairo_region_copy(region) : nullptr;
  ApplyClip(dc);
}

// Turns a COLORREF into plain colour bits. A top byte of 1 marks a palette index and yields black;
// with other values the top byte is dropped, so 0x02332211 becomes 0x332211.
COLORREF ResolveColor(COLORREF c) {
  if ((c >> 24) == 0x01) return 0;  // a palette index on a true-colour surface
  return c & 0xFFFFFF;
}

void SetSource(cairo_t* cr, COLORREF c) {
  c = ResolveColor(c);
  cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

// Opens a drawing operation and pairs with EndDraw. It matters for memory contexts whose bitmap is
// a DIB; for other kinds it does nothing, so drawing code can call it without checking.
void BeginDraw(Dc& dc) {
  if (dc.kind != DcKind::Memory) return;
  if (Bitmap* bm = BitmapOf(dc.bitmap); bm && bm->dib) PullDib(*bm);
}

void EndDraw(Dc& dc) {
  if (dc.kind != DcKind::Memory) return;
  Bitmap* bm = BitmapOf(dc.bitmap);
  if (!bm) return;
  // The order matters: pending cairo drawing must reach the pixels before Threshold works on them,
  // and Threshold must come before PushDib so that the pushed pixels are the final ones.
  cairo_surface_flush(bm->surface);
  if (bm->mono) Threshold(bm->surface);
  if (bm->dib) PushDib(*bm);
}

// The single colour used where a raster operation goes through a mask. A hatched or patterned
// brush contributes its colour field there, not its tile. An unresolved handle gives black.
COLORREF BrushColor(const Dc& dc, HBRUSH brush) {
  Brush* b = BrushOf(brush);
  if (!b) return 0;
  return b->dcBrush ? dc.st.dcBrush : b->color;
}

bool IsNullBrush(const Dc& dc) {
  Brush* b = BrushOf(dc.st.brush);
  return !b || b->style == BS_NULL;
}

namespace {

// Builds the repeating tile for a hatched brush. The caller owns the returned pattern, which keeps
// the tile surface alive after the local reference is dropped.
cairo_pattern_t* HatchPattern(const Dc& dc, const Brush& b) {
  // An 8 x 8 tile: the hatch lines in the brush colour over the background
  // colour (or nothing in transparent mode).
  cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
  cairo_surface_flush(tile);
  auto* px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(tile));
  // cairo gives the stride in bytes; dividing by 4 lets the pixel array be indexed as y * stride +
  // x.
  int stride = cairo_image_surface_get_stride(tile) / 4;
  COLORREF fg = ResolveColor(b.color), bg = ResolveColor(dc.st.bk);
  uint32_t f = 0xFF000000u | (GetRValue(fg) << 16) | (GetGValue(fg) << 8) | GetBValue(fg);
  // In transparent mode the gaps are pixels with zero alpha, so what lies beneath shows through
  // between the lines.
  uint32_t g = dc.st.bkMode == OPAQUE ? 0xFF000000u | (GetRValue(bg) << 16) | (GetGValue(bg) << 8) | GetBValue(bg) : 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      // A hatch value outside the cases leaves this false, so the whole tile takes the background.
      // HS_CROSS sets row 7 and column 7, 15 of the 64 pixels, which join into a grid when the
      // tile repeats.
      bool on = false;
      switch (b.hatch) {
        case HS_HORIZONTAL: on = y == 7; break;
        case HS_VERTICAL: on = x == 7; break;
        case HS_FDIAGONAL: on = x == y; break;
        case HS_BDIAGONAL: on = x + y == 7; break;
        case HS_CROSS: on = x == 7 || y == 7; break;
        case HS_DIAGCROSS: on = x == y || x + y == 7; break;
      }
      px[y * stride + x] = on ? f : g;
    }
  cairo_surface_mark_dirty(tile);
  cairo_pattern_t* p = cairo_pattern_create_for_surface(tile);
  cairo_surface_destroy(tile);
  return p;
}

// Builds the tile for a patterned brush: a checkerboard for halftone, the bitmap's own surface for
// colour, or a recoloured copy for monochrome. Returns null when the brush's bitmap no longer
// resolves, and SetBrushSource then reports that there is nothing to paint with.
cairo_pattern_t* BitmapPattern(const Dc& dc, const Brush& b) {
  cairo_surface_t* tile;
  if (b.halftone) {
    tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2, 2);
    cairo_surface_flush(tile);
    auto* px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(tile));
    int stride = cairo_image_surface_get_stride(tile) / 4;
    COLORREF fg = ResolveColor(dc.st.text), bg = ResolveColor(dc.st.bk);
    uint32_t f = 0xFF000000u | (GetRValue(fg) << 16) | (GetGValue(fg) << 8) | GetBValue(fg);
    uint32_t g = 0xFF000000u | (GetRValue(bg) << 16) | (GetGValue(bg) << 8) | GetBValue(bg);
    // Text and background colours alternate along both axes, so repeating the 2 x 2 tile gives an
    // even checkerboard.
    px[0] = f, px[1] = g, px[stride] = g, px[stride + 1] = f;
    cairo_surface_mark_dirty(tile);
  } else {
    Bitmap* bm = BitmapOf(b.pattern);
    if (!bm) return nullptr;
    // Shares the bitmap's surface instead of copying it. The added reference balances the destroy
    // at the end, which must not release the bitmap's own.
    tile = cairo_surface_reference(bm->surface);
    if (bm->mono) {
      // A monochrome pattern draws its black in the text colour and its white
      // in the background colour.
      cairo_surface_t* c = cairo_image_surface_create(CAIRO_FORMAT_RGB24, bm->width, bm->height);
      cairo_surface_flush(bm->surface);
      cairo_surface_flush(c);
      const BYTE* sp = cairo_image_surface_get_data(bm->surface);
      BYTE* dp = cairo_image_surface_get_data(c);
      int ss = cairo_image_surface_get_stride(bm->surface), ds = cairo_image_surface_get_stride(c);
      COLORREF fg = ResolveColor(dc.st.text), bg = ResolveColor(dc.st.bk);
      uint32_t f = (GetRValue(fg) << 16) | (GetGValue(fg) << 8) | GetBValue(fg);
      uint32_t g = (GetRValue(bg) << 16) | (GetGValue(bg) << 8) | GetBValue(bg);
      for (int y = 0; y < bm->height; ++y)
        for (int x = 0; x < bm->width; ++x) {
          // The top byte is masked off because it carries no colour. Any pixel that is not pure
          // black counts as white.
          uint32_t v = reinterpret_cast<const uint32_t*>(sp + y * ss)[x] & 0xFFFFFF;
          reinterpret_cast<uint32_t*>(dp + y * ds)[x] = v ? g : f;
        }
      cairo_surface_mark_dirty(c);
      cairo_surface_destroy(tile);
      tile = c;
    }
  }
  cairo_pattern_t* p = cairo_pattern_create_for_surface(tile);
  cairo_surface_destroy(tile);
  return p;
}

}  // namespace

// Makes the selected brush cairo's source. False means there is no brush to paint with and the
// source is unchanged, so a caller that filled anyway would use whatever colour was set before.
bool SetBrushSource(Dc& dc) {
  Brush* b = BrushOf(dc.st.brush);
  if (!b || b->style == BS_NULL) return false;
  if (b->style == BS_SOLID) {
    SetSource(dc.cr, b->dcBrush ? dc.st.dcBrush : b->color);
    return true;
  }
  cairo_pattern_t* p = b->style == BS_HATCHED ? HatchPattern(dc, *b) : BitmapPattern(dc, *b);
  if (!p) return false;
  // Repeating covers any area with the small tile, and nearest filtering keeps its pixels from
  // blurring into each other on a scaled surface.
  cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
  cairo_pattern_set_filter(p, CAIRO_FILTER_NEAREST);
  cairo_matrix_t m;
  // A pattern matrix maps user space to the tile, hence the minus signs: with a brush origin of 3,
  // user x = 3 samples tile column 0, so the tile starts at the origin.
  cairo_matrix_init_translate(&m, -dc.st.brushOrg.x, -dc.st.brushOrg.y);
  cairo_pattern_set_matrix(p, &m);
  cairo_set_source(dc.cr, p);
  cairo_pattern_destroy(p);
  return true;
}

// Pixels whose colour cairo cannot mix: each pixel of the mask's area becomes
// rop2(pen colour, pixel), in proportion to the mask's coverage.
void ApplyRop2Mask(Dc& dc, cairo_surface_t* mask, int rop2, COLORREF color, bool inPixels) {
  cairo_surface_t* target = cairo_get_target(dc.cr);
  // The work below reads and writes pixels in memory, which only an image surface offers; on
  // another target the operation is skipped.
  if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return;
  cairo_surface_flush(target);
  cairo_surface_flush(mask);
  // The mask has one byte per device unit, or one per surface pixel when inPixels is set. On a
  // surface scaled by 1.5, pixel row 4 therefore reads mask row 4 / 1.5 = 2 in the first case and
  // row 4 in the second.
  double sx = 1, sy = 1;
  cairo_surface_get_device_scale(target, &sx, &sy);
  int tw = cairo_image_surface_get_width(target), th = cairo_image_surface_get_height(target);
  int ts = cairo_image_surface_get_stride(target), ms = cairo_image_surface_get_stride(mask);
  BYTE* tp = cairo_image_surface_get_data(target);
  const BYTE* mp = cairo_image_surface_get_data(mask);
  int mw = cairo_image_surface_get_width(mask), mh = cairo_image_surface_get_height(mask);
  // The clip of the context, in device units.
  cairo_rectangle_list_t* clips = cairo_copy_clip_rectangle_list(dc.cr);
  bool clipped = clips->status == CAIRO_STATUS_SUCCESS;
  COLORREF c = ResolveColor(color);
  uint32_t pen = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
  // The mask's pixels that were worked, for the display.
  int left = mw, top = mh, right = -1, bottom = -1;
  for (int y = 0; y < th; ++y) {
    int my = static_cast<int>(y / sy);
    if ((inPixels ? y : my) >= mh) break;
    auto* row = reinterpret_cast<uint32_t*>(tp + y * ts);
    for (int x = 0; x < tw; ++x) {
      int mx = static_cast<int>(x / sx);
      if ((inPixels ? x : mx) >= mw) break;
      BYTE a = inPixels ? mp[y * ms + x] : mp[my * ms + mx];
      if (!a) continue;
      // A list of no rectangles means everything is clipped away, so no pixel passes the test.
      if (clipped && clips->num_rectangles >= 0) {
        bool in = false;
        for (int i = 0; i < clips->num_rectangles && !in; ++i) {
          auto& r = clips->rectangles[i];
          in = mx >= r.x && mx < r.x + r.width && my >= r.y && my < r.y + r.height;
        }
        if (!in) continue;
      }
      left = std::min(left, mx), right = std::max(right, mx);
      top = std::min(top, my), bottom = std::max(bottom, my);
      uint32_t d = row[x];
      uint32_t dst = d & 0xFFFFFF, out;
      // Each operation works on the bits of the three colour bytes at once. R2_NOT turns 0x112233
      // into 0xEEDDCC, and R2_XORPEN with the same pen applied twice gives the first pixel back.
      switch (rop2) {
        case R2_BLACK: out = 0; break;
        case R2_NOTMERGEPEN: out = ~(pen | dst); break;
        case R2_MASKNOTPEN: out = ~pen & dst; break;
        case R2_NOTCOPYPEN: out = ~pen; break;
        case R2_MASKPENNOT: out = pen & ~dst; break;
        case R2_NOT: out = ~dst; break;
        case R2_XORPEN: out = pen ^ dst; break;
        case R2_NOTMASKPEN: out = ~(pen & dst); break;
        case R2_MASKPEN: out = pen & dst; break;
        case R2_NOTXORPEN: out = ~(pen ^ dst); break;
        case R2_NOP: out = dst; break;
        case R2_MERGENOTPEN: out = ~pen | dst; break;
        case R2_MERGEPEN: out = pen | dst; break;
        case R2_MERGEPENNOT: out = pen | ~dst; break;
        case R2_WHITE: out = 0xFFFFFF; break;
        default: out = pen; break;
      }
      // The complementing operations also set the top byte, which must be cleared before blending
      // and before the destination's own top byte is put back.
      out &= 0xFFFFFF;
      if (a < 255) {
        // Partial coverage: blend towards the result.
        uint32_t mixed = 0;
        // Each channel moves from the old value towards the result by a / 255: from 0 to 255 with
        // coverage 128 gives 128. The values are signed because the result may be darker than the
        // old pixel.
        for (int sh = 0; sh < 24; sh += 8) {
          int from = (dst >> sh) & 0xFF, to = (out >> sh) & 0xFF;
          mixed |= static_cast<uint32_t>(from + (to - from) * a / 255) << sh;
        }
        out = mixed;
      }
      row[x] = (d & 0xFF000000u) | out;
    }
  }
  cairo_rectangle_list_destroy(clips);
  cairo_surface_mark_dirty(target);
  // The worked bounds include their last pixel, while TouchDevice expects edges, hence the added
  // 1.
  TouchDevice(dc, left, top, right + 1, bottom + 1);
}

// Fills a rectangle already in device units and ignores the ROP2 mode. SetBrushSource reads the
// selected brush, so the given one is swapped in for the call and the old one put back even when
// nothing is painted.
void FillDeviceRect(Dc& dc, double x, double y, double w, double h, HBRUSH brush) {
  HBRUSH old = dc.st.brush;
  dc.st.brush = brush;
  if (SetBrushSource(dc)) {
    cairo_new_path(dc.cr);
    cairo_rectangle(dc.cr, x, y, w, h);
    TouchFill(dc);
    cairo_fill(dc.cr);
  }
  dc.st.brush = old;
}

}  // namespace gdi

using namespace gdi;

namespace {

struct Points {
  std::vector<double> xy;
};

// The pen's colour, width in device units and whether it draws at all.
struct PenUse {
  // Stays false for a null pen or an unresolved handle. UsePen then returns before touching
  // cairo's line settings, so callers must not stroke.
  bool draws = false;
  double width = 1;
  COLORREF color = 0;
  double scale = 0;  // FractionalScale: the line goes on whole pixels
};

// A vertex of a line in device units, on the pixel grid where lines are
// put on whole pixels.
double VertexX(const Dc& dc, const PenUse& u, double x) { return OnPixelX(dc, x, u.scale); }
double VertexY(const Dc& dc, const PenUse& u, double y) { return OnPixelY(dc, y, u.scale); }

// Reads the selected pen, sets cairo's width, caps, joins and dashes from it, and returns what
// Snap, the vertex helpers and Stroke need. cairo keeps line settings between calls, so a drawing
// pen sets all of them here rather than inherit those of the last one.
PenUse UsePen(Dc& dc) {
  PenUse u;
  Pen* p = PenOf(dc.st.pen);
  if (!p || p->style == PS_NULL) return u;
  u.draws = true;
  u.color = p->dcPen ? dc.st.dcPen : p->color;
  // Width 0 means one device unit whatever the mapping. Other widths follow the horizontal scale
  // but stay at least one unit: 2 at a scale of 3 is 6, and 1 at a scale of 0.1 is still 1.
  double w = p->width == 0 ? 1.0 : std::max(1.0, p->width * std::fabs(ScaleX(dc)));
  // One dot of a fine printer would be hard to see, so the thinnest line is a 300th of an inch
  // there: 2 dots at 600 dpi, and never under 1.
  if (p->width == 0 && dc.kind == DcKind::Printer) w = std::max(1.0, dc.dpi / 300.0);
  // Whole pixels, none more than the width covers: a one-unit line at a
  // scale of 1.5 is one pixel wide, on the first pixel of its unit.
  u.scale = FractionalScale(dc);
  // At scale 1.5 a width of 3 covers 4.5 pixels, becomes 4, and is stored as 2.667 units. The
  // small addend keeps a product that falls just short of a whole number from losing a pixel.
  if (u.scale) w = std::max(1.0, std::floor(w * u.scale + 1e-6)) / u.scale;
  u.width = w;
  cairo_t* cr = dc.cr;
  cairo_set_line_width(cr, w);
  if (p->geometric) {
    // Geometric pens carry their own caps and joins; a value other than the two tested falls back
    // to round.
    cairo_set_line_cap(cr, p->cap == PS_ENDCAP_FLAT     ? CAIRO_LINE_CAP_BUTT
                           : p->cap == PS_ENDCAP_SQUARE ? CAIRO_LINE_CAP_SQUARE
                                                        : CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, p->join == PS_JOIN_BEVEL   ? CAIRO_LINE_JOIN_BEVEL
                            : p->join == PS_JOIN_MITER ? CAIRO_LINE_JOIN_MITER
                                                       : CAIRO_LINE_JOIN_ROUND);
  } else if (w > 1.5) {
    // Wide pens that are not geometric get round ends and joins. Thin ones below get flat ends, so
    // that a one-pixel line does not reach past its vertices.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  } else {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  }
  static const double kDash[] = {18, 6}, kDot[] = {3, 3}, kDashDot[] = {9, 6, 3, 6},
                      kDashDotDot[] = {9, 3, 3, 3, 3, 3};
  const double* d = nullptr;
  int n = 0;
  switch (p->style) {
    case PS_DASH: d = kDash, n = 2; break;
    case PS_DOT: d = kDot, n = 2; break;
    case PS_DASHDOT: d = kDashDot, n = 4; break;
    case PS_DASHDOTDOT: d = kDashDotDot, n = 6; break;
    default: break;
  }
  if (n) {
    double scaled[6];
    // A thin pen at 96 dpi keeps the table's lengths, so PS_DASH is 18 on and 6 off. For a
    // geometric pen they are thirds of its width: at width 4 the same entry gives 18 * 4 / 3 = 24
    // on and 8 off.
    double unit = p->geometric ? w : std::max(1.0, w * (dc.dpi / 96.0));
    for (int i = 0; i < n; ++i) scaled[i] = d[i] * unit / (p->geometric ? 3.0 : 1.0);
    cairo_set_dash(cr, scaled, n, 0);
  } else if (p->style == PS_USERSTYLE || p->style == PS_ALTERNATE) {
    // Geometric lengths are logical units; cosmetic ones pixels (printer
    // pixels counted as screen ones).
    double unit = p->geometric ? std::fabs(ScaleX(dc)) : std::max(1.0, dc.dpi / 96.0);
    // PS_ALTERNATE is treated as one unit on and one off; PS_USERSTYLE takes the pen's own list,
    // copied here because it is scaled in place.
    std::vector<double> scaled = p->style == PS_ALTERNATE ? std::vector<double>{1, 1} : p->dashes;
    for (double& v : scaled) v *= unit;
    // Thin lines run on pixel centres: the dashes start on pixel edges.
    long whole = std::lround(w);
    double offset = (whole % 2 == 1 && std::fabs(w - whole) < 1e-9) ? 0.5 : 0.0;
    cairo_set_dash(cr, scaled.data(), static_cast<int>(scaled.size()), offset);
  } else {
    // Clears dashes an earlier pen may have left in the cairo context.
    cairo_set_dash(cr, nullptr, 0, 0);
  }
  return u;
}

// Thin lines sit on pixel centres, so that a one-pixel line covers one row of
// pixels and not two half-covered ones.
double Snap(const PenUse& u) {
  // Returns the shift that any odd whole width needs, not just a width of one. Width 1 gives 0.5
  // and width 2 gives 0. At scale 1.5 a width of 0.667 is one pixel, so the shift is 0.5 / 1.5 =
  // 0.333 units.
  double perUnit = u.scale ? u.scale : 1, pixels = u.width * perUnit;
  long w = std::lround(pixels);
  return (w % 2 == 1 && std::fabs(pixels - w) < 1e-6) ? 0.5 / perUnit : 0.0;
}

// Draws the current path with the pen and uses the path up. Plain copying goes straight through
// cairo, R2_NOP just drops the path, and other modes stroke a mask that is then combined with the
// pixels already there.
void Stroke(Dc& dc, const PenUse& u) {
  if (dc.st.rop2 == R2_COPYPEN) {
    SetSource(dc.cr, u.color);
    TouchStroke(dc);
    cairo_stroke(dc.cr);
    return;
  }
  if (dc.st.rop2 == R2_NOP) {
    cairo_new_path(dc.cr);
    return;
  }
  cairo_path_t* path = cairo_copy_path(dc.cr);
  cairo_new_path(dc.cr);
  // The mask is drawn through a different cairo context, which has none of these settings, so they
  // are read here and set again inside the callback.
  double width = cairo_get_line_width(dc.cr);
  cairo_line_cap_t cap = cairo_get_line_cap(dc.cr);
  int dashes = cairo_get_dash_count(dc.cr);
  std::vector<double> dash(static_cast<size_t>(dashes));
  double offset = 0;
  if (dashes) cairo_get_dash(dc.cr, dash.data(), &offset);
  WithMask(dc, dc.st.rop2, u.color, [&](cairo_t* m) {
    // Without smoothing, a pixel is wholly in the line or out of it. Partly covered pixels would
    // be blended instead of taking the exact result of the raster operation.
    cairo_set_antialias(m, CAIRO_ANTIALIAS_NONE);
    cairo_append_path(m, path);
    cairo_set_line_width(m, width);
    cairo_set_line_cap(m, cap);
    if (dashes) cairo_set_dash(m, dash.data(), dashes, offset);
    cairo_stroke(m);
  });
  cairo_path_destroy(path);
}

// Fills the current path with the brush and keeps the path.
void FillPath(Dc& dc) {
  if (IsNullBrush(dc)) return;
  // The fill rule comes from SetPolyFillMode and decides whether overlapping parts of one path are
  // filled or left as holes.
  cairo_set_fill_rule(dc.cr, dc.st.fillMode == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  if (dc.st.rop2 == R2_COPYPEN) {
    SetBrushSource(dc);
    TouchFill(dc);
    cairo_fill_preserve(dc.cr);
    return;
  }
  if (dc.st.rop2 == R2_NOP) return;
  cairo_path_t* path = cairo_copy_path(dc.cr);
  // In the mixing modes the brush acts as one flat colour, because the mask carries coverage
  // alone.
  WithMask(dc, dc.st.rop2, BrushColor(dc, dc.st.brush), [&](cairo_t* m) {
    cairo_set_antialias(m, CAIRO_ANTIALIAS_NONE);
    cairo_append_path(m, path);
    cairo_fill(m);
  });
  cairo_path_destroy(path);
}

// Resolves the handle for a drawing call and sets the last error when it is bad. The attribute
// functions call DcOf directly and report failure through their return value alone.
Dc* Draw(HDC hdc) {
  Dc* dc = DcOf(hdc);
  if (!dc) SetLastError(ERROR_INVALID_HANDLE);
  return dc;
}

// A closed figure: fill with the brush, outline with the pen. make(cr, inset)
// builds the path; inset moves an outline inside the figure by half the pen.
template <typename Make>
BOOL Figure(Dc& dc, Make make) {
  // UsePen must come before the outline because Snap needs the pen's width. The path is built
  // twice: at inset 0 for the fill, then moved in by Snap for the outline, since the filled shape
  // lies on pixel edges and an odd pen must run along pixel centres.
  BeginDraw(dc);
  cairo_new_path(dc.cr);
  PenUse u = UsePen(dc);
  make(dc.cr, 0.0);
  FillPath(dc);
  if (u.draws) {
    cairo_new_path(dc.cr);
    make(dc.cr, Snap(u));
    Stroke(dc, u);
  }
  cairo_new_path(dc.cr);
  EndDraw(dc);
  return TRUE;
}

// GDI's rectangles exclude their right and bottom edges: an outline runs on
// the last pixels inside.
struct DevRect {
  double l, t, r, b;
};

// Converts a logical rectangle to device units with l <= r and t <= b. The swap matters when y
// grows upwards or an extent is negative: in MM_LOENGLISH at 96 dpi, top 100 and bottom 0 map to
// -96 and 0, while top 0 and bottom 100 map to 0 and -96 and are exchanged.
DevRect ToDevice(const Dc& dc, int left, int top, int right, int bottom) {
  double s = FractionalScale(dc);
  double l = OnPixelX(dc, XtoD(dc, left), s), t = OnPixelY(dc, YtoD(dc, top), s),
         r = OnPixelX(dc, XtoD(dc, right), s), b = OnPixelY(dc, YtoD(dc, bottom), s);
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  return DevRect{l, t, r, b};
}

void EllipsePath(cairo_t* cr, double cx, double cy, double rx, double ry) {
  // Radii can reach zero once the pen's inset is taken off a tiny figure. Scaling by zero would
  // put the cairo context into an error state.
  if (rx <= 0 || ry <= 0) return;
  if (rx == ry) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, rx, 0, 2 * M_PI);
    return;
  }
  // Draws a unit circle under a scale. Restoring the matrix before the caller strokes keeps the
  // pen equally wide all round.
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, rx, ry);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cr);
}

}  // namespace

// Device contexts.

HDC CreateCompatibleDC(HDC other) {
  Dc* o = DcOf(other);
  int dpi = o ? o->dpi : 96;
  HBITMAP one = NewBitmap(1, 1, true);
  Bitmap* bm = BitmapOf(one);
  // The context releases a surface reference when destroyed, so it gets one of its own beside the
  // bitmap's.
  HDC h = NewSurfaceDc(DcKind::Memory, cairo_surface_reference(bm->surface), 1, 1, dpi);
  Dc* dc = DcOf(h);
  dc->bitmap = one;
  dc->ownBitmap = one;
  bm->selectedIn++;
  return h;
}

BOOL DeleteDC(HDC hdc) {
  Dc* dc = DcOf(hdc);
  if (!dc) return FALSE;
  // Window and screen contexts end through ReleaseDC whichever function the program calls.
  if (dc->kind == DcKind::Window || dc->kind == DcKind::Screen) return ReleaseDC(dc->hwnd, hdc) ? TRUE : FALSE;
  if (dc->kind == DcKind::Memory) {
    // A bitmap the program selected is released, not freed: it still belongs to the program, and
    // with the count lowered it can be selected elsewhere.
    if (Bitmap* bm = BitmapOf(dc->bitmap)) bm->selectedIn--;
    dc->bitmap = nullptr;
    FreeObject(dc->ownBitmap);  // the 1 x 1 bitmap it was made with
  }
  if (dc->recorder) {
    // Deleting a context that is still recording closes the metafile and throws the result away.
    DeleteEnhMetaFile(CloseEnhMetaFile(hdc));
    return TRUE;
  }
  if (dc->kind == DcKind::Printer) FreePrintJob(hdc);
  FreeObject(hdc);
  return TRUE;
}

// Selects an object by its kind and returns the one it replaces, so the program can put it back. A
// region is the exception: the result is the code from SelectClipRgn, cast to a handle.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
  Dc* dc = DcOf(hdc);
  if (!dc || !object) return nullptr;
  if (dc->recorder) RecordSelect(*dc, object);
  // Fonts are recognised by the platform's own test and so are handled before KindOf sorts the
  // rest.
  if (platform::IsFontHandle(object)) {
    HGDIOBJ old = dc->st.font;
    dc->st.font = static_cast<HFONT>(object);
    return old;
  }
  switch (KindOf(object)) {
    case Kind::Pen: {
      HGDIOBJ old = dc->st.pen;
      dc->st.pen = static_cast<HPEN>(object);
      return old;
    }
    case Kind::Brush: {
      HGDIOBJ old = dc->st.brush;
      dc->st.brush = static_cast<HBRUSH>(object);
      return old;
    }
    case Kind::Region: {
      int r = SelectClipRgn(hdc, static_cast<HRGN>(object));
      return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(r));
    }
    case Kind::Bitmap: {
      if (dc->kind != DcKind::Memory) return nullptr;
      Bitmap* bm = BitmapOf(object);
      // Selecting the bitmap already in this context is allowed: its count goes down and up again
      // and ends unchanged.
      if (bm->selectedIn && dc->bitmap != object) return nullptr;  // one context at a time
      HBITMAP old = dc->bitmap;
      if (Bitmap* o = BitmapOf(old)) o->selectedIn--;
      bm->selectedIn++;
      dc->bitmap = static_cast<HBITMAP>(object);
      // The old cairo context draws on the old bitmap's surface, so both are replaced. The new
      // context starts without a clip, which is why ApplyClip follows.
      cairo_destroy(dc->cr);
      cairo_surface_destroy(dc->surface);
      dc->surface = cairo_surface_reference(bm->surface);
      dc->cr = cairo_create(dc->surface);
      dc->width = bm->width;
      dc->height = bm->height;
      ApplyClip(*dc);
      return old;
    }
    case Kind::Palette:
      return SelectPalette(hdc, static_cast<HPALETTE>(object), FALSE);
    default:
      return nullptr;
  }
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
  Dc* dc = DcOf(hdc);
  if (!dc) return nullptr;
  switch (type) {
    case OBJ_PEN: return dc->st.pen;
    case OBJ_BRUSH: return dc->st.brush;
    case OBJ_FONT: return dc->st.font;
    case OBJ_BITMAP: return dc->bitmap;
    case OBJ_PAL: return dc->st.palette;
    default: return nullptr;
  }
}

HWND WindowFromDC(HDC hdc) {
  Dc* dc = DcOf(hdc);
  return dc ? dc->hwnd : nullptr;
}

// Pushes a copy of the state and returns its level, counted from 1. The clip is copied as a
// region, not a pointer, because the current state and each saved one release their own.
int SaveDC(HDC hdc) {
  Dc* dc = DcOf(hdc);
  if (!dc) return 0;
  if (dc->recorder) RecordSimple(*dc, RecordType::SaveDc, {});
  DcState copy = dc->st;
  if (copy.clip) copy.clip = cairo_region_copy(copy.clip);
  dc->saved.push_back(copy);
  return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int saved) {
  Dc* dc = DcOf(hdc);
  if (!dc) return FALSE;
  int n = static_cast<int>(dc->saved.size());
  // A negative level counts back from the top and a positive one from the bottom: with three
  // saved, -1 gives index 2 and 1 gives index 0. Level 0 gives -1 and fails.
  int index = saved < 0 ? n + saved : saved - 1;
  if (index < 0 || index >= n) return FALSE;
  if (dc->recorder) RecordSimple(*dc, RecordType::RestoreDc, {saved});
  if (dc->st.clip) cairo_region_destroy(dc->st.clip);
  // The entry's clip now belongs to the current state, so the resize below drops that entry
  // without releasing it. Entries above it are released first: restoring level 2 of 3 frees the
  // third and leaves one saved.
  dc->st = dc->saved[static_cast<size_t>(index)];
  for (int i = index + 1; i < n; ++i)
    if (dc->saved[static_cast<size_t>(i)].clip) cairo_region_destroy(dc->saved[static_cast<size_t>(i)].clip);
  dc->saved.resize(static_cast<size_t>(index));
  // cairo's matrix and clip are not part of DcState, so both are rebuilt from the restored values.
  ApplyWorld(*dc);
  ApplyClip(*dc);
  return TRUE;
}

// Attributes.

#define VENNORA_DC_ATTRIBUTE(Setter, Getter, Type, field, record, fail)       \
  Type Setter(HDC hdc, Type value) {                                          \
    Dc* dc = DcOf(hdc);                                                       \
    if (!dc) return fail;                                                     \
    if (dc->recorder) RecordSimple(*dc, record, {static_cast<int32_t>(value)}); \
    Type old = dc->st.field;                                                  \
    dc->st.field = value;                                                     \
    return old;                                                               \
  }                                                                           \
  Type Getter(HDC hdc) {                                                      \
    Dc* dc = DcOf(hdc);                                                       \
    return dc ? dc->st.field : fail;                                          \
  }

// Each pair stores and returns one field. The setter records the change when there is a recorder,
// keeps the value without a range check, and returns the previous one; a bad handle gives the last
// argument instead.
VENNORA_DC_ATTRIBUTE(SetTextColor, GetTextColor, COLORREF, text, RecordType::TextColor, CLR_INVALID)
VENNORA_DC_ATTRIBUTE(SetBkColor, GetBkColor, COLORREF, bk, RecordType::BkColor, CLR_INVALID)
VENNORA_DC_ATTRIBUTE(SetBkMode, GetBkMode, int, bkMode, RecordType::BkMode, 0)
VENNORA_DC_ATTRIBUTE(SetTextAlign, GetTextAlign, UINT, align, RecordType::TextAlign, GDI_ERROR)
VENNORA_DC_ATTRIBUTE(SetROP2, GetROP2, int, rop2, RecordType::Rop2, 0)
#undef VENNORA_DC_ATTRIBUTE

int SetPolyFillMode(HDC hdc, int mode) {
  Dc* dc = DcOf(hdc);
  // An unknown mode is refused before it is recorded or stored, so the field holds one of the two
  // that FillPath tells apart.
  if (!dc || (mode != ALTERNATE && mode != WINDING)) return 0;
  if (dc->recorder) RecordSimple(*dc, RecordType::FillMode, {mode});
  int old = dc->st.fillMode;
  dc->st.fillMode = mode;
  return old;
}

int SetStretchBltMode(HDC hdc, int mode) {
  Dc* dc = DcOf(hdc);
  // A mode outside the range returns 0 and changes nothing. Unlike the fill mode, this setting is
  // not written to a recorder.
  if (!dc || mode < BLACKONWHITE || mode > HALFTONE) return 0;
  int old = dc->st.stretchMode;
  dc->st.stretchMode = mode;
  return old;
}

int SetTextCharacterExtra(HDC hdc, int extra) {
  Dc* dc = DcOf(hdc);
  if (!dc) return static_cast<int>(0x80000000);
  if (dc->recorder) RecordSimple(*dc, RecordType::CharExtra, {extra});
  int old = dc->st.charExtra;
  dc->st.charExtra = extra;
  return old;
}

// Affects brushes marked `dcBrush`. They look the colour up when they draw, so a change applies to
// the next figure without selecting the brush again.
COLORREF SetDCBrushColor(HDC hdc, COLORREF color) {
  Dc* dc = DcOf(hdc);
  if (!dc) return CLR_INVALID;
  COLORREF old = dc->st.dcBrush;
  dc->st.dcBrush = color;
  return old;
}

COLORREF SetDCPenColor(HDC hdc, COLORREF color) {
  Dc* dc = DcOf(hdc);
  if (!dc) return CLR_INVALID;
  COLORREF old = dc->st.dcPen;
  dc->st.dcPen = color;
  return old;
}

BOOL SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT old) {
  Dc* dc = DcOf(hdc);
  if (!dc) return FALSE;
  if (old) *old = dc->st.brushOrg;
  dc->st.brushOrg = POINT{x, y};
  return TRUE;
}

// Swaps the palette handle after checking that it resolves. The third parameter is ignored, and
// drawing does not consult the palette: ResolveColor turns palette indexes into black.
HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL) {
  Dc* dc = DcOf(hdc);
  if (!dc || !PaletteOf(palette)) return nullptr;
  HPALETTE old = dc->st.palette;
  dc->st.palette = palette;
  return old;
}

UINT RealizePalette(HDC hdc) { return DcOf(hdc) ? 0 : GDI_ERROR; }

// Coordinates.

int SetMapMode(HDC hdc, int mode) {
  Dc* dc = DcOf(hdc);
  if (!dc || mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
  if (dc->recorder) RecordSimple(*dc, RecordType::MapMode, {mode});
  int old = dc->st.mapMode;
  dc->st.mapMode = mode;
  // Logical units per inch for the fixed modes; it stays 0 for MM_TEXT and the two modes where the
  // program sets its own extents.
  int perInch = 0;
  switch (mode) {
    case MM_TEXT: dc->st.wExt = SIZE{1, 1}, dc->st.vExt = SIZE{1, 1}; break;
    case MM_LOMETRIC: perInch = 254; break;
    case MM_HIMETRIC: perInch = 2540; break;
    case MM_LOENGLISH: perInch = 100; break;
    case MM_HIENGLISH: perInch = 1000; break;
    case MM_TWIPS: perInch = 1440; break;
    case MM_ISOTROPIC:
      // Keeps the extents of the mode before it: the program sets its own.
      if (old != MM_ANISOTROPIC && old != MM_ISOTROPIC && old == MM_TEXT)
        dc->st.wExt = SIZE{1, 1}, dc->st.vExt = SIZE{1, 1};
      break;
    default: break;
  }
  if (perInch) {
    dc->st.wExt = SIZE{perInch, perInch};
    // An inch of logical units spans dpi device units: at 96 dpi, 254 units of MM_LOMETRIC give
    // 96. The negative height makes y grow upwards. The origins are left as they were.
    dc->st.vExt = SIZE{dc->dpi, -dc->dpi};
  }
  ApplyWorld(*dc);
  return old;
}

int GetMapMode(HDC hdc) {
  Dc* dc = DcOf(hdc);
  return dc ? dc->st.mapMode : 0;
}

namespace {

// Isotropic mode shrinks one viewport extent so that a logical unit is as
// wide as it is high.
void Isotropic(DcState& s) {
  if (s.mapMode != MM_ISOTROPIC || !s.wExt.cx || !s.wExt.cy) return;
  // The scales are compared by size alone. With a window of 100 x 100 and a viewport of 300 x 200
  // they are 3 and 2, so the viewport width drops to 2 * 100 = 200.
  double sx = std::fabs(static_cast<double>(s.vExt.cx) / s.wExt.cx);
  double sy = std::fabs(static_cast<double>(s.vExt.cy) / s.wExt.cy);
  if (sx > sy) {
    long v = std::lround(sy * std::fabs(static_cast<double>(s.wExt.cx)));
    s.vExt.cx = static_cast<LONG>((s.vExt.cx < 0) != (s.wExt.cx < 0) ? -v : v);
  } else if (sy > sx) {
    long v = std::lround(sx * std::fabs(static_cast<double>(s.wExt.cy)));
    s.vExt.cy = static_cast<LONG>((s.vExt.cy < 0) != (s.wExt.cy < 0) ? -v : v);
  }
}

// Shared by the four origin functions, with `field` choosing the window or viewport origin and
// `offset` making x and y relative to the present value.
BOOL SetPoint(HDC hdc, POINT DcState::*field, int x, int y, LPPOINT old, bool offset, RecordType type) {
  Dc* dc = DcOf(hdc);
  if (!dc) return FALSE;
  POINT& p = dc->st.*field;
  if (old) *old = p;
  if (offset) x += p.x, y += p.y;
  // The sum is recorded, not the offset, so an Offset call plays back as a plain set of the same
  // origin.
  if (dc->recorder) RecordSimple(*dc, type, {x, y});
  p = POINT{x, y};
  ApplyWorld(*dc);
  return TRUE;
}

BOOL SetExtent(HDC hdc, SIZE DcState::*field, int x, int y, LPSIZE old, RecordType type) {
  Dc* dc = DcOf(hdc);
  if (!dc) return FALSE;
  SIZE& s = dc->st.*field;
  if (old) *old = s;
  // In the fixed modes the extents belong to the mode: the call succeeds, reports the old value
  // and changes nothing. Elsewhere a zero extent fails, because the mapping divides by it in one
  // direction or the other.
  if (dc->st.mapMode != MM_ISOTROPIC && dc->st.mapMode != MM_ANISOTROPIC) return TRUE;
  if (x == 0 || y == 0) return FALSE;
  if (dc->recorder) RecordSimple(*dc, type, {x, y});
  s = SIZE{x, y};
  // Runs after a change to either extent, since both enter the ratio, and may shrink the viewport
  // extent that was just set.
  Isotropic(dc->st);
  ApplyWorld(*dc);
  return TRUE;
}

}  // namespace

BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT old) {
  return SetPoint(hdc, &DcState::wOrg, x, y, old, false, RecordType::WindowOrg);
}
BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old) {
  return SetPoint(hdc, &DcState::vOrg, x, y, old, false, RecordType::ViewportOrg);
}
BOOL OffsetWindowOrgEx(HDC hdc, int dx, int dy, LPPOINT old) {
  return SetPoint(hdc, &DcState::wOrg, dx, dy, old, true, RecordType::WindowOrg);
}
BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, LPPOINT old) {
  return SetPoint(hdc, &DcState::vOrg, dx, dy, old, true, RecordType::ViewportOrg);
}
BOOL SetWindowExtEx(HDC hdc, int x, int y, LPSIZE old) {
  return SetExtent(hdc, &DcState::wExt, x, y, old, RecordType::WindowExt);
}
BOOL SetViewportExtEx(HDC hdc, int x, int y, LPSIZE old) {
  return SetExtent(hdc, &DcState::vExt, x, y, old, RecordType::ViewportExt);
}

// Whole-number arithmetic, multiplied before dividing: an extent of 5 scaled by 1 / 2 becomes 2.
// One that falls to 0 is refused by SetExtent in the modes that take extents. Zero denominators
// fail here.
BOOL ScaleViewportExtEx(HDC hdc, int xNum, int xDenom, int yNum, int yDenom, LPSIZE old) {
  Dc* dc = DcOf(hdc);
  if (!dc || !xDenom || !yDenom) return FALSE;
  SIZE v = dc->st.vExt;
  return SetViewportExtEx(hdc, v.cx * xNum / xDenom, v.cy * yNum / yDenom, old);
}

namespace {

// Copies one field of a context's state.
template <typename T>
BOOL GetField(HDC hdc, T DcState::*field, T* out) {
  Dc* dc = DcOf(hdc);
  if (!dc || !out) return FALSE;
  *out = dc->st.*field;
  return TRUE;
}

}  // namespace

BOOL GetWindowOrgEx(HDC hdc, LPPOINT org) { return GetField(hdc, &DcState::wOrg, org); }
BOOL GetViewportOrgEx(HDC hdc, LPPOINT org) { return GetField(hdc, &DcState::vOrg, org); }
BOOL GetWindowExtEx(HDC hdc, LPSIZE ext) { return GetField(hdc, &DcState::wExt, ext); }
BOOL GetViewportExtEx(HDC hdc, LPSIZE ext) { return GetField(hdc, &DcState::vExt, ext); }

// Applies the world transform first and the mapping second, then rounds to the nearest whole unit.
// The points are changed in place.
BOOL LPtoDP(HDC hdc, LPPOINT points, int count) {
  Dc* dc = DcOf(hdc);
  if (!dc || (!points && count)) return FALSE;
  bool world = !WorldIsIdentity(dc->st);
  const XFORM& w = dc->st.world;
  for (int i = 0; i < count; ++i) {
    double x = points[i].x, y = points[i].y;
    if (world) {
      // Held in a temporary because the next line still needs the old x.
      double wx = x * w.eM11 + y * w.eM21 + w.eDx;
      y = x * w.eM12 + y * w.eM22 + w.eDy;
      x = wx;
    }
    points[i] = POINT{static_cast<LONG>(std::lround(XtoD(*dc, x))), static_cast<LONG>(std::lround(YtoD(*dc, y)))};
  }
  return TRUE;
}

// Undoes LPtoDP in reverse order: `fit`, then the viewport and window, then the world transform.
// With the figures used for XtoD, device 45 gives (45 - 5) * 1 / 2 + 10 = 30.
BOOL DPtoLP(HDC hdc, LPPOINT points, int count) {
  Dc* dc = DcOf(hdc);
  if (!dc || (!points && count)) return FALSE;
  const DcState& s = dc->st;
  for (int i = 0; i < count; ++i) {
    double x = (points[i].x - dc->fit.c) / dc->fit.a, y = (points[i].y - dc->fit.d) / dc->fit.b;
    x = (x - s.vOrg.x) * s.wExt.cx / s.vExt.cx + s.wOrg.x;
    y = (y - s.vOrg.y) * s.wExt.cy / s.vExt.cy + s.wOrg.y;
    if (!WorldIsIdentity(s)) {
      const XFORM& w = s.world;
      // SetWorldTransform and ModifyWorldTransform refuse transforms that Invertible rejects, so
      // this divisor is not zero.
      double det = static_cast<double>(w.eM11) * w.eM22 - static_cast<double>(w.eM12) * w.eM21;
      double px = x - w.eDx, py = y - w.eDy;
      x = (px * w.eM22 - py * w.eM21) / det;
      y = (py * w.eM11 - px * w.eM12) / det;
    }
    points[i] = POINT{static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))};
  }
  return TRUE;
}

int SetGraphicsMode(HDC hdc, int mode) {
  Dc* dc = DcOf(hdc);
  if (!dc || (mode != GM_COMPATIBLE && mode != GM_ADVANCED)) return 0;
  int old = dc->st.graphicsMode;
  // Back to the compatible mode only once the world is the identity again.
  if (mode == GM_COMPATIBLE && old == GM_ADVANCED) {
    // This test must run while the mode is still GM_ADVANCED, because in compatible mode
    // WorldIsIdentity is true for any transform.
    if (!WorldIsIdentity(dc->st)) return 0;
  }
  dc->st.graphicsMode = mode;
  ApplyWorld(*dc);
  return old;
}

int GetGraphicsMode(HDC hdc) {
  Dc* dc = DcOf(hdc);
  return dc ? dc->st.graphicsMode : 0;
}

namespace {

bool Invertible(const XFORM& x) {
  double det = static_cast<double>(x.eM11) * x.eM22 - static_cast<double>(x.eM12) * x.eM21;
  // Rejects infinities and NaN as well as a determinant near zero, since either would make cairo's
  // matrix or the division in DPtoLP unusable.
  return std::isfinite(det) && std::fabs(det) > 1e-12 && std::isfinite(x.eDx) && std::isfinite(x.eDy);
}

// a then b.
XFORM Combine(const XFORM& a, const XFORM& b) {
  // Points are row vectors, so the order matters. Scaling by 2 and then shifting by 10 gives eDx =
  // 10 and maps x to 2x + 10; the other way round eDx is 20.
  return XFORM{a.eM11 * b.eM11 + a.eM12 * b.eM21,        a.eM11 * b.eM12 + a.eM12 * b.eM22,
               a.eM21 * b.eM11 + a.eM22 * b.eM21,        a.eM21 * b.eM12 + a.eM22 * b.eM22,
               a.eDx * b.eM11 + a.eDy * b.eM21 + b.eDx, a.eDx * b.eM12 + a.eDy * b.eM22 + b.eDy};
}

}  // namespace

BOOL SetWorldTransform(HDC hdc, const XFORM* xform) {
  Dc* dc = DcOf(hdc);
  if (!dc || !xform || dc->st.graphicsMode != GM_ADVANCED || !Invertible(*xform)) return FALSE;
  dc->st.world = *xform;
  ApplyWorld(*dc);
  return TRUE;
}

BOOL GetWorldTransform(HDC hdc, XFORM* xform) {
  Dc* dc = DcOf(hdc);
  if (!dc || !xform) return FALSE;
  *xform = dc->st.world;
  return TRUE;
}

BOOL ModifyWorldTransform(HDC hdc, const XFORM* xform, DWORD mode) {
  Dc* dc = DcOf(hdc);
  if (!dc || dc->st.graphicsMode != GM_ADVANCED) return FALSE;
  XFORM next;
  switch (mode) {
    case MWT_IDENTITY: next = XFORM{1, 0, 0, 1, 0, 0}; break;
    case MWT_LEFTMULTIPLY:
      if (!xform) return FALSE;
      // The given transform acts on a point before the present one; MWT_RIGHTMULTIPLY makes it act
      // after.
      next = Combine(*xform, dc->st.world);
      break;
    case MWT_RIGHTMULTIPLY:
      if (!xform) return FALSE;
      next = Combine(dc->st.world, *xform);
      break;
    default: return FALSE;
  }
  // Tested before storing, so a failed call leaves the present transform in force.
  if (!Invertible(next)) return FALSE;
  dc->st.world = next;
  ApplyWorld(*dc);
  return TRUE;
}

// Lines.

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT old) {
  Dc* dc = Draw(hdc);
  if (!dc) return FALSE;
  if (dc->recorder) RecordSimple(*dc, RecordType::MoveTo, {x, y});
  if (old) *old = dc->st.pos;
  // The position is kept in logical units and mapped when a line is drawn, so a later change of
  // mapping moves it on the surface.
  dc->st.pos = POINT{x, y};
  return TRUE;
}

BOOL GetCurrentPositionEx(HDC hdc, LPPOINT pos) { return GetField(hdc, &DcState::pos, pos); }

BOOL LineTo(HDC hdc, int x, int y) {
  Dc* dc = Draw(hdc);
  if (!dc) return FALSE;
  if (dc->recorder) {
    RecordSimple(*dc, RecordType::LineTo, {x, y});
    // The position follows the line while recording too, so queries and later relative calls see
    // the same state as when drawing.
    dc->st.pos = POINT{x, y};
    return TRUE;
  }
  BeginDraw(*dc);
  PenUse u = UsePen(*dc);
  if (u.draws) {
    double o = Snap(u);
    cairo_move_to(dc->cr, VertexX(*dc, u, XtoD(*dc, dc->st.pos.x)) + o, VertexY(*dc, u, YtoD(*dc, dc->st.pos.y)) + o);
    cairo_line_to(dc->cr, VertexX(*dc, u, XtoD(*dc, x)) + o, VertexY(*dc, u, YtoD(*dc, y)) + o);
    Stroke(*dc, u);
  }
  // Moves even when a null pen drew nothing.
  dc->st.pos = POINT{x, y};
  EndDraw(*dc);
  return TRUE;
}

namespace {

// Shared by the polyline, polygon and Bézier calls. It needs two points, or one when the line
// starts at the current position. Closed figures are filled before they are outlined, so the pen
// lies on top of the brush.
BOOL Lines(HDC hdc, const POINT* points, int count, bool close, bool fromCurrent, bool bezier) {
  Dc* dc = Draw(hdc);
  if (!dc || !points || count < (fromCurrent ? 1 : 2)) return FALSE;
  if (dc->recorder) {
    RecordType t = bezier ? RecordType::PolyBezier : close ? RecordType::Polygon
                   : fromCurrent                     ? RecordType::PolylineTo
                                                     : RecordType::Polyline;
    RecordPoints(*dc, t, points, count);
    if (fromCurrent) dc->st.pos = points[count - 1];
    return TRUE;
  }
  BeginDraw(*dc);
  PenUse u = UsePen(*dc);
  cairo_t* cr = dc->cr;
  auto X = [&](LONG x) { return VertexX(*dc, u, XtoD(*dc, x)); };
  auto Y = [&](LONG y) { return VertexY(*dc, u, YtoD(*dc, y)); };
  auto path = [&](double o) {
    cairo_new_path(cr);
    int i = 0;
    // Starting from the current position leaves i at 0, so each given point is a target; otherwise
    // the first point is the start and the loop begins at 1.
    if (fromCurrent)
      cairo_move_to(cr, X(dc->st.pos.x) + o, Y(dc->st.pos.y) + o);
    else
      cairo_move_to(cr, X(points[0].x) + o, Y(points[0].y) + o), i = 1;
    if (bezier) {
      // Each curve takes two control points and an end point: seven points make a start and two
      // curves.
      for (; i + 2 < count; i += 3)
        cairo_curve_to(cr, X(points[i].x) + o, Y(points[i].y) + o, X(points[i + 1].x) + o, Y(points[i + 1].y) + o,
                       X(points[i + 2].x) + o, Y(points[i + 2].y) + o);
    } else {
      for (; i < count; ++i) cairo_line_to(cr, X(points[i].x) + o, Y(points[i].y) + o);
    }
    if (close) cairo_close_path(cr);
  };
  if (close) {
    path(0);
    FillPath(*dc);
  }
  if (u.draws) {
    path(Snap(u));
    Stroke(*dc, u);
  }
  cairo_new_path(cr);
  if (fromCurrent) dc->st.pos = points[count - 1];
  EndDraw(*dc);
  return TRUE;
}

}  // namespace

BOOL Polyline(HDC hdc, const POINT* points, int count) { return Lines(hdc, points, count, false, false, false); }
BOOL PolylineTo(HDC hdc, const POINT* points, DWORD count) {
  return Lines(hdc, points, static_cast<int>(count), false, true, false);
}
BOOL PolyBezier(HDC hdc, const POINT* points, DWORD count) {
  // One start point plus three for each curve. A count of 1 passes this test but is refused by
  // Lines, which needs two points.
  if (count % 3 != 1) return FALSE;
  return Lines(hdc, points, static_cast<int>(count), false, false, true);
}
BOOL Polygon(HDC hdc, const POINT* points, int count) { return Lines(hdc, points, count, true, false, false); }

BOOL PolyPolygon(HDC hdc, const POINT* points, const INT* counts, int polygons) {
  Dc* dc = Draw(hdc);
  if (!dc || !points || !counts || polygons <= 0) return FALSE;
  size_t total = 0;
  // All counts are checked before anything is drawn or recorded, so a bad polygon at the end does
  // not leave a partial figure.
  for (int i = 0; i < polygons; ++i) {
    if (counts[i] < 2) return FALSE;
    total += static_cast<size_t>(counts[i]);
  }
  if (dc->recorder) {
    RecordPolyPoly(*dc, RecordType::PolyPolygon, points, counts, polygons);
    return TRUE;
  }
  BeginDraw(*dc);
  PenUse u = UsePen(*dc);
  // All polygons go into one path, so the fill rule works across them: with ALTERNATE, a square
  // inside another leaves a hole.
  auto path = [&](double o) {
    cairo_new_path(dc->cr);
    // Runs on through the whole array, as the polygons' points follow each other without gaps.
    size_t k = 0;
    for (int p = 0; p < polygons; ++p) {
      for (int i = 0; i < counts[p]; ++i, ++k) {
        double x = VertexX(*dc, u, XtoD(*dc, points[k].x)) + o, y = VertexY(*dc, u, YtoD(*dc, points[k].y)) + o;
        if (i == 0)
          cairo_move_to(dc->cr, x, y);
        else
          cairo_line_to(dc->cr, x, y);
      }
      cairo_close_path(dc->cr);
    }
  };
  path(0);
  FillPath(*dc);
  if (u.draws) {
    path(Snap(u));
    Stroke(*dc, u);
  }
  cairo_new_path(dc->cr);
  EndDraw(*dc);
  (void)total;
  return TRUE;
}

BOOL PolyPolyline(HDC hdc, const POINT* points, const DWORD* counts, DWORD polylines) {
  if (!points || !counts) return FALSE;
  size_t k = 0;
  for (DWORD i = 0; i < polylines; ++i) {
    // Each line is drawn on its own. One with fewer than two points ends the call with FALSE, and
    // the lines before it stay drawn.
    if (!Polyline(hdc, points + k, static_cast<int>(counts[i]))) return FALSE;
    k += counts[i];
  }
  return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  Dc* dc = Draw(hdc);
  if (!dc) return FALSE;
  if (dc->recorder) {
    RecordSimple(*dc, RecordType::Rectangle, {left, top, right, bottom});
    return TRUE;
  }
  DevRect r = ToDevice(*dc, left, top, right, bottom);
  return Figure(*dc, [&](cairo_t* cr, double o) {
    // With a one-pixel pen o is 0.5: a rectangle from 0 to 10 is outlined from 0.5 to 9.5,
    // covering pixels 0 and 9 and leaving 10 outside.
    if (o == 0)
      cairo_rectangle(cr, r.l, r.t, r.r - r.l, r.b - r.t);
    else
      cairo_rectangle(cr, r.l + o, r.t + o, r.r - r.l - 2 * o, r.b - r.t - 2 * o);
  });
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
  Dc* dc = Draw(hdc);
  if (!dc) return FALSE;
  if (dc->recorder) {
    RecordSimple(*dc, RecordType::RoundRect, {left, top, right, bottom, width, height});
    return TRUE;
  }
  DevRect r = ToDevice(*dc, left, top, right, bottom);
  // Width and height are the full size of the corner ellipse, so they are halved and capped at
  // half the side: on a side of 30, a width of 20 gives radius 10 and a width of 100 gives 15.
  double rx = std::min(std::fabs(width * ScaleX(*dc)) / 2, (r.r - r.l) / 2);
  double ry = std::min(std::fabs(height * ScaleY(*dc)) / 2, (r.b - r.t) / 2);
  return Figure(*dc, [&](cairo_t* cr, double o) {
    double l = r.l + o, t = r.t + o, rr = r.r - o, b = r.b - o;
    if (rx <= 0 || ry <= 0) {
      cairo_rectangle(cr, l, t, rr - l, b - t);
      return;
    }
    auto corner = [&](double cx, double cy, double a0) {
      cairo_save(cr);
      cairo_translate(cr, cx, cy);
      cairo_scale(cr, rx, ry);
      cairo_arc(cr, 0, 0, 1, a0, a0 + M_PI / 2);
      cairo_restore(cr);
    };
    // Starts a fresh subpath so that no line runs in from an earlier point. cairo joins each
    // corner arc to the next with a straight side, and closing the path adds the last one.
    cairo_new_sub_path(cr);
    corner(rr - rx, t + ry, -M_PI / 2);
    corner(rr - rx, b - ry, 0);
    corner(l + rx, b - ry, M_PI / 2);
    corner(l + rx, t + ry, M_PI);
    cairo_close_path(cr);
  });
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  Dc* dc = Draw(hdc);
  if (!dc) return FALSE;
  if (dc->recorder) {
    RecordSimple(*dc, RecordType::Ellipse, {left, top, right, bottom});
    return TRUE;
  }
  DevRect r = ToDevice(*dc, left, top, right, bottom);
  return Figure(*dc, [&](cairo_t* cr, double o) {
    // The centre stays put and each radius shrinks by the inset, which keeps the outline within
    // the right and bottom edges.
    EllipsePath(cr, (r.l + r.r) / 2, (r.t + r.b) / 2, (r.r - r.l) / 2 - o, (r.b - r.t) / 2 - o);
  });
}

namespace {

// Arcs run counter-clockwise (on the screen) from the start radial to the end
// radial.
BOOL ArcFigure(HDC hdc, RecordType type, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) {
  Dc* dc = Draw(hdc);
  if (!dc) return FALSE;
  if (dc->recorder) {
    RecordSimple(*dc, type, {left, top, right, bottom, xs, ys, xe, ye});
    return TRUE;
  }
  DevRect r = ToDevice(*dc, left, top, right, bottom);
  double cx = (r.l + r.r) / 2, cy = (r.t + r.b) / 2, rx = (r.r - r.l) / 2, ry = (r.b - r.t) / 2;
  if (rx <= 0 || ry <= 0) return TRUE;
  // Dividing by the radii turns the ellipse into the unit circle that is drawn below, so the angle
  // matches the point where the radial meets the curve.
  double a0 = std::atan2((YtoD(*dc, ys) - cy) / ry, (XtoD(*dc, xs) - cx) / rx);
  // When both radials give the same angle, the end is taken a full turn back and the whole ellipse
  // is drawn.
  double a1 = std::atan2((YtoD(*dc, ye) - cy) / ry, (XtoD(*dc, xe) - cx) / rx);
  auto make = [&](cairo_t* cr, double o) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx - o, ry - o);
    // Starting at the centre makes the closing line of a pie run back there; a chord has no such
    // point and closes straight across between the arc's ends.
    if (type == RecordType::Pie) cairo_move_to(cr, 0, 0);
    // Counter-clockwise on the screen is decreasing angle with y down.
    cairo_arc_negative(cr, 0, 0, 1, a0, a1 >= a0 ? a1 - 2 * M_PI : a1);
    if (type != RecordType::Arc) cairo_close_path(cr);
    cairo_restore(cr);
  };
  // An open arc has no inside to fill, so it does not go through Figure, which would use the
  // brush.
  if (type == RecordType::Arc) {
    BeginDraw(*dc);
    PenUse u = UsePen(*dc);
    if (u.draws) {
      cairo_new_path(dc->cr);
      make(dc->cr, 0);
      Stroke(*dc, u);
    }
    EndDraw(*dc);
    return TRUE;
  }
  return Figure(*dc, make);
}

}  // namespace

BOOL Arc(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  return ArcFigure(hdc, RecordType::Arc, l, t, r, b, xs, ys, xe, ye);
}
BOOL Pie(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  return ArcFigure(hdc, RecordType::Pie, l, t, r, b, xs, ys, xe, ye);
}
BOOL Chord(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  return ArcFigure(hdc, RecordType::Chord, l, t, r, b, xs, ys, xe, ye);
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
  Dc* dc = Draw(hdc);
  if (!dc) return CLR_INVALID;
  if (dc->recorder) {
    RecordSimple(*dc, RecordType::SetPixel, {x, y, static_cast<int32_t>(color)});
    return color;
  }
  BeginDraw(*dc);
  // Rounds down to the unit that contains the point, so the square painted is one whole unit and
  // not spread over neighbours.
  double dx = std::floor(XtoD(*dc, x)), dy = std::floor(YtoD(*dc, y));
  SetSource(dc->cr, color);
  cairo_rectangle(dc->cr, dx, dy, 1, 1);
  TouchFill(*dc);
  cairo_fill(dc->cr);
  EndDraw(*dc);
  return ResolveColor(color);
}

COLORREF GetPixel(HDC hdc, int x, int y) {
  Dc* dc = DcOf(hdc);
  if (!dc) return CLR_INVALID;
  // Runs so that a DIB's pixels are current before they are read. Nothing is drawn, so no EndDraw
  // follows.
  BeginDraw(*dc);
  cairo_surface_t* s = cairo_get_target(dc->cr);
  if (cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE) return CLR_INVALID;
  double sx = 1, sy = 1;
  cairo_surface_get_device_scale(s, &sx, &sy);
  // Goes from device units to surface pixels: with no offsets, x = 3 at a scale of 1.5 reads pixel
  // floor(4.5) = 4. The range test is made on doubles, before the cast to int could overflow.
  double fx = std::floor(XtoD(*dc, x) * sx), fy = std::floor(YtoD(*dc, y) * sy);
  if (fx < 0 || fy < 0 || fx >= cairo_image_surface_get_width(s) || fy >= cairo_image_surface_get_height(s))
    return CLR_INVALID;
  int px = static_cast<int>(fx), py = static_cast<int>(fy);
  cairo_surface_flush(s);
  uint32_t v = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) +
                                                 py * cairo_image_surface_get_stride(s))[px];
  return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

// Rectangles.

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  Dc* dc = Draw(hdc);
  if (!dc || !rect) return 0;
  // Small values are not handles but a system colour index plus one, as in COLOR_WINDOW + 1. They
  // are turned into brushes before recording, so a record refers to a real brush.
  if (reinterpret_cast<uintptr_t>(brush) > 0 && reinterpret_cast<uintptr_t>(brush) <= COLOR_INFOBK + 1)
    brush = GetSysColorBrush(static_cast<int>(reinterpret_cast<uintptr_t>(brush)) - 1);
  if (!BrushOf(brush)) return 0;
  if (dc->recorder) {
    RecordFill(*dc, RecordType::FillRect, *rect, brush);
    return 1;
  }
  BeginDraw(*dc);
  DevRect r = ToDevice(*dc, rect->left, rect->top, rect->right, rect->bottom);
  FillDeviceRect(*dc, r.l, r.t, r.r - r.l, r.b - r.t, brush);
  EndDraw(*dc);
  return 1;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  Dc* dc = Draw(hdc);
  if (!dc || !rect || !BrushOf(brush)) return 0;
  // An empty rectangle counts as framed, with nothing drawn or recorded.
  if (rect->right <= rect->left || rect->bottom <= rect->top) return 1;
  if (dc->recorder) {
    RecordFill(*dc, RecordType::FrameRect, *rect, brush);
    return 1;
  }
  BeginDraw(*dc);
  DevRect r = ToDevice(*dc, rect->left, rect->top, rect->right, rect->bottom);
  HBRUSH old = dc->st.brush;
  dc->st.brush = brush;
  if (SetBrushSource(*dc)) {
    cairo_new_path(dc->cr);
    // One unit thick, or the whole pixels within it on a fractional scale.
    double s = FractionalScale(*dc), side = s ? std::max(1.0, std::floor(s + 1e-6)) / s : 1;
    // Two nested rectangles under the even-odd rule leave a ring: a 10 x 10 frame has an 8 x 8
    // hole. When the sides are thinner than two borders the hole is held at zero size, and the
    // frame is filled solid.
    cairo_rectangle(dc->cr, r.l, r.t, r.r - r.l, r.b - r.t);
    cairo_rectangle(dc->cr, r.l + side, r.t + side, std::max(0.0, r.r - r.l - 2 * side),
                    std::max(0.0, r.b - r.t - 2 * side));
    cairo_set_fill_rule(dc->cr, CAIRO_FILL_RULE_EVEN_ODD);
    TouchFill(*dc);
    cairo_fill(dc->cr);
  }
  dc->st.brush = old;
  EndDraw(*dc);
  return 1;
}

BOOL InvertRect(HDC hdc, const RECT* rect) {
  Dc* dc = Draw(hdc);
  if (!dc || !rect) return FALSE;
  if (dc->recorder) {
    RecordSimple(*dc, RecordType::InvertRect, {rect->left, rect->top, rect->right, rect->bottom});
    return TRUE;
  }
  BeginDraw(*dc);
  DevRect r = ToDevice(*dc, rect->left, rect->top, rect->right, rect->bottom);
  // R2_NOT ignores the pen colour, hence the 0. Inverting the same rectangle twice gives the old
  // pixels back.
  WithMask(*dc, R2_NOT, 0, [&](cairo_t* m) {
    cairo_rectangle(m, r.l, r.t, r.r - r.l, r.b - r.t);
    cairo_fill(m);
  });
  EndDraw(*dc);
  return TRUE;
}

BOOL DrawFocusRect(HDC hdc, const RECT* rect) {
  Dc* dc = Draw(hdc);
  if (!dc || !rect) return FALSE;
  if (dc->recorder) {
    RecordSimple(*dc, RecordType::FocusRect, {rect->left, rect->top, rect->right, rect->bottom});
    return TRUE;
  }
  BeginDraw(*dc);
  DevRect r = ToDevice(*dc, rect->left, rect->top, rect->right, rect->bottom);
  // Every other pixel of the outline, inverted; only the pixels on the
  // surface are visited.
  auto pixel = [](double v) { return static_cast<long>(std::floor(std::clamp(v, -1e9, 1e9))); };
  // The first of a and the pixels `step` apart from it at or after lo.
  auto first = [](long a, long lo, long step = 2) { return a >= lo ? a : a + (lo - a + step - 1) / step * step; };
  cairo_surface_t* target = cairo_get_target(dc->cr);
  if (const double s = FractionalScale(*dc); s && cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE) {
    // A unit is a pixel and a half: units alternating would give dots of
    // one and two pixels and sides one or two pixels thick. The outline
    // goes to the window's pixel edges and its dots are whole pixels (as
    // many as whole ones fit in a unit), as far apart as they are long.
    const long d = std::max(1L, static_cast<long>(std::floor(s + 1e-6)));
    // Adding a half before rounding down picks the nearest surface pixel; from here on the
    // coordinates are pixels, not device units.
    auto across = [&](double v) { return pixel(OnPixelX(*dc, v, s) * s + 0.5); };
    auto down = [&](double v) { return pixel(OnPixelY(*dc, v, s) * s + 0.5); };
    const long pl = across(r.l), pt = down(r.t), pr = across(r.r), pb = down(r.b);
    const long tw = cairo_image_surface_get_width(target), th = cairo_image_surface_get_height(target);
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, static_cast<int>(tw), static_cast<int>(th));
    cairo_t* m = cairo_create(mask);
    // Stepping in whole periods of 2 * d keeps the dots in phase with the rectangle's left edge,
    // even when it lies far off the surface and the loop starts near 0.
    for (long x = first(pl, -d, 2 * d); x + d <= std::min(pr, tw + d); x += 2 * d) {
      cairo_rectangle(m, x, pt, d, d);
      // When the outline is one dot high the bottom row would fall on the top one, so it is left
      // out; the right side is treated the same way below.
      if (pb - d > pt) cairo_rectangle(m, x, pb - d, d, d);
    }
    // The first dot down the sides is one period below the top, because the top row already has
    // the corner.
    for (long y = first(pt + 2 * d, -d, 2 * d); y + d <= std::min(pb - d, th + d); y += 2 * d) {
      cairo_rectangle(m, pl, y, d, d);
      if (pr - d > pl) cairo_rectangle(m, pr - d, y, d, d);
    }
    cairo_fill(m);
    cairo_destroy(m);
    // XOR with white inverts, so drawing the same rectangle again removes it. The mask was made in
    // surface pixels, which the last argument states.
    ApplyRop2Mask(*dc, mask, R2_XORPEN, RGB(255, 255, 255), true);
    cairo_surface_destroy(mask);
    EndDraw(*dc);
    return TRUE;
  }
  // The right and bottom edges are excluded, so the outline runs on the last pixels inside: from 0
  // to 10 the last column is 9 and the dots fall on 0, 2, 4, 6 and 8.
  long l = pixel(r.l), t = pixel(r.t), rr = pixel(r.r) - 1, b = pixel(r.b) - 1;
  WithMask(*dc, R2_XORPEN, RGB(255, 255, 255), [&](cairo_t* m) {
    // Limits the loops to the surface, so a huge rectangle does not add millions of dots that
    // could not be seen.
    long xEnd = std::min<long>(rr, dc->width), yEnd = std::min<long>(b - 1, dc->height);
    for (long x = first(l, -1); x <= xEnd; x += 2) {
      cairo_rectangle(m, x, t, 1, 1);
      if (b != t) cairo_rectangle(m, x, b, 1, 1);
    }
    for (long y = first(t + 2, -1); y <= yEnd; y += 2) {
      cairo_rectangle(m, l, y, 1, 1);
      if (rr != l) cairo_rectangle(m, rr, y, 1, 1);
    }
    cairo_fill(m);
  });
  EndDraw(*dc);
  return TRUE;
}

BOOL DrawEdge(HDC hdc, LPRECT rect, UINT edge, UINT flags) {
  Dc* dc = Draw(hdc);
  if (!dc || !rect) return FALSE;
  RECT r = *rect;
  // Flat: one line of the border colour; raised edges lighter than sunken
  // ones, etched and bumped frames a single line.
  COLORREF line = (edge & (BDR_SUNKENOUTER | BDR_SUNKENINNER)) ? GetSysColor(COLOR_3DSHADOW)
                                                                 : GetSysColor(COLOR_WINDOWFRAME);
  if (flags & BF_MONO) line = GetSysColor(COLOR_WINDOWTEXT);
  // Made for this call and deleted after the sides are drawn. The fills go through FillRect, which
  // also takes care of recording, so an edge is recorded as plain fills.
  HBRUSH b = CreateSolidBrush(line);
  auto side = [&](UINT f, int l, int t, int rr, int bb) {
    if (!(flags & f)) return;
    RECT s{l, t, rr, bb};
    FillRect(hdc, &s, b);
  };
  if (edge & (BDR_OUTER | BDR_INNER)) {
    side(BF_TOP, r.left, r.top, r.right, r.top + 1);
    side(BF_BOTTOM, r.left, r.bottom - 1, r.right, r.bottom);
    side(BF_LEFT, r.left, r.top, r.left + 1, r.bottom);
    side(BF_RIGHT, r.right - 1, r.top, r.right, r.bottom);
  }
  DeleteObject(b);
  // One unit for the outer and one for the inner part, so an edge with both insets by 2 although a
  // single line is drawn.
  int inset = ((edge & BDR_OUTER) ? 1 : 0) + ((edge & BDR_INNER) ? 1 : 0);
  RECT inner = r;
  // Only sides named in the flags give up room, so the middle fill and the adjusted rectangle
  // reach the edge on the others.
  if (flags & BF_LEFT) inner.left += inset;
  if (flags & BF_TOP) inner.top += inset;
  if (flags & BF_RIGHT) inner.right -= inset;
  if (flags & BF_BOTTOM) inner.bottom -= inset;
  if (flags & BF_MIDDLE) FillRect(hdc, &inner, GetSysColorBrush(COLOR_3DFACE));
  if (flags & BF_ADJUST) *rect = inner;
  return TRUE;
}

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
  Dc* dc = Draw(hdc);
  if (!dc) return FALSE;
  if (dc->recorder) {
    RecordSimple(*dc, RecordType::PatBlt, {x, y, width, height, static_cast<int32_t>(rop)});
    return TRUE;
  }
  BeginDraw(*dc);
  // A negative width or height is fine, as ToDevice puts the edges in order.
  DevRect r = ToDevice(*dc, x, y, x + width, y + height);
  switch (rop) {
    case PATCOPY:
      FillDeviceRect(*dc, r.l, r.t, r.r - r.l, r.b - r.t, dc->st.brush);
      break;
    case BLACKNESS:
    case WHITENESS:
      SetSource(dc->cr, rop == BLACKNESS ? 0 : 0xFFFFFF);
      cairo_rectangle(dc->cr, r.l, r.t, r.r - r.l, r.b - r.t);
      TouchFill(*dc);
      cairo_fill(dc->cr);
      break;
    case DSTINVERT:
    case PATINVERT:
      // DSTINVERT ignores the colour passed; PATINVERT XORs with the brush's single colour.
      WithMask(*dc, rop == DSTINVERT ? R2_NOT : R2_XORPEN, BrushColor(*dc, dc->st.brush), [&](cairo_t* m) {
        cairo_rectangle(m, r.l, r.t, r.r - r.l, r.b - r.t);
        cairo_fill(m);
      });
      break;
    default:
      // Other raster operations draw nothing, and the call still returns TRUE.
      break;
  }
  EndDraw(*dc);
  return TRUE;
}

// Rectangle arithmetic.

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom) {
  if (!rect) return FALSE;
  *rect = RECT{left, top, right, bottom};
  return TRUE;
}
BOOL SetRectEmpty(LPRECT rect) { return SetRect(rect, 0, 0, 0, 0); }
// A null pointer counts as empty, as does a rectangle whose edges meet or cross.
BOOL IsRectEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }
// Negative amounts shrink the rectangle, and nothing stops its edges from crossing: one 4 wide
// shrunk by 3 a side ends with left beyond right, which IsRectEmpty reports as empty.
BOOL InflateRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left -= dx, r->top -= dy, r->right += dx, r->bottom += dy;
  return TRUE;
}
BOOL OffsetRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left += dx, r->top += dy, r->right += dx, r->bottom += dy;
  return TRUE;
}
BOOL IntersectRect(LPRECT out, const RECT* a, const RECT* b) {
  if (!out || !a || !b) return FALSE;
  // Built in a local so that `out` may be one of the inputs. Rectangles that merely touch, such as
  // 0 to 10 and 10 to 20, share no pixel and give FALSE with an empty result.
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(&r)) {
    SetRectEmpty(out);
    return FALSE;
  }
  *out = r;
  return TRUE;
}
BOOL UnionRect(LPRECT out, const RECT* a, const RECT* b) {
  if (!out || !a || !b) return FALSE;
  // An empty rectangle adds nothing, wherever it lies: without this test, one at 0,0 would stretch
  // the union to the origin.
  if (IsRectEmpty(a)) {
    *out = *b;
  } else if (IsRectEmpty(b)) {
    *out = *a;
  } else {
    *out = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
  }
  if (IsRectEmpty(out)) {
    SetRectEmpty(out);
    return FALSE;
  }
  return TRUE;
}
BOOL PtInRect(const RECT* r, POINT p) {
  // The left and top edges are inside, the right and bottom ones outside: from 0 to 10, 9 is in
  // and 10 is not. Adjoining rectangles therefore never claim the same point.
  return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}
BOOL EqualRect(const RECT* a, const RECT* b) {
  // A null pointer makes the result false, even when both are null.
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
BOOL CopyRect(LPRECT out, const RECT* in) {
  if (!out || !in) return FALSE;
  *out = *in;
  return TRUE;
}
