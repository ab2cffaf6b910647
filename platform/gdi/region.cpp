// Regions and the clipping of device contexts.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/metafile_record.h"

using namespace gdi;

namespace {

// Sorts a region by its rectangle count into the result codes the region calls return: none is
// NULLREGION, one is SIMPLEREGION, more is COMPLEXREGION.
int Complexity(const cairo_region_t* r) {
  int n = cairo_region_num_rectangles(r);
  return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Coordinates are kept within a range where sizes cannot overflow.
int Bound(long v) { return static_cast<int>(std::clamp<long>(v, -(1L << 28), 1L << 28)); }

// Takes corners in any order and swaps them where needed, so the width and height handed to cairo
// are never negative. With each edge within 2^28 of zero, a side is at most 2^29 and still fits an
// int. Equal edges give an empty region. The caller owns the result.
cairo_region_t* RectRegion(long left, long top, long right, long bottom) {
  int l = Bound(left), t = Bound(top), r = Bound(right), b = Bound(bottom);
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  cairo_rectangle_int_t rect{l, t, r - l, b - t};
  return cairo_region_create_rectangle(&rect);
}

// A filled shape as a region, row by row: spans(y, xs) gives the pairs of
// x where the row of pixel centres at y enters and leaves the shape. Rows
// are kept to a range any surface can have.
template <typename Spans>
cairo_region_t* ShapeRegion(int top, int bottom, Spans spans) {
  cairo_region_t* out = cairo_region_create();
  // Limits the loop itself, so a shape with huge coordinates costs at most 65536 rows.
  top = std::max(top, -(1 << 15));
  bottom = std::min(bottom, 1 << 15);
  std::vector<double> xs;
  for (int y = top; y < bottom; ++y) {
    xs.clear();
    spans(y + 0.5, xs);
    // Takes the crossings two at a time, so spans must push them in ascending order; a last one
    // without a partner is ignored. Rounding both ends keeps the pixels whose centres lie inside:
    // 2.3 to 5.7 becomes 2 to 6, which is pixels 2, 3, 4 and 5.
    for (size_t i = 0; i + 1 < xs.size(); i += 2) {
      long x0 = std::lround(std::clamp(xs[i], -32768.0, 32768.0));
      long x1 = std::lround(std::clamp(xs[i + 1], -32768.0, 32768.0));
      if (x1 <= x0) continue;
      cairo_rectangle_int_t r{static_cast<int>(x0), y, static_cast<int>(x1 - x0), 1};
      cairo_region_union_rectangle(out, &r);
    }
  }
  return out;
}

// The region of the device clip: the clip region, or the whole surface.
cairo_region_t* CurrentClip(const Dc& dc) {
  // The result is a new region in both cases, so callers may change it freely and must destroy it
  // or pass it on to ReplaceClip.
  if (dc.st.clip) return cairo_region_copy(dc.st.clip);
  return RectRegion(0, 0, dc.width, dc.height);
}

// Takes ownership of r; null removes the clip. Since the old clip is destroyed first, r must be a
// separate region and not the one the context already holds.
void ReplaceClip(Dc& dc, cairo_region_t* r) {
  if (dc.st.clip) cairo_region_destroy(dc.st.clip);
  dc.st.clip = r;
  ApplyClip(dc);
}

// Maps a logical rectangle to device pixels by two opposite corners. A mapping that flips an axis
// swaps their order, which RectRegion puts right. The clamp comes before the rounding because
// lround has no defined result for values outside the range of long.
cairo_region_t* DeviceRect(const Dc& dc, int l, int t, int r, int b) {
  auto round = [](double v) { return std::lround(std::clamp(v, -1e9, 1e9)); };
  return RectRegion(round(XtoD(dc, l)), round(YtoD(dc, t)), round(XtoD(dc, r)), round(YtoD(dc, b)));
}

}  // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom) { return NewRegion(RectRegion(left, top, right, bottom)); }

HRGN CreateRectRgnIndirect(const RECT* r) {
  return r ? CreateRectRgn(r->left, r->top, r->right, r->bottom) : nullptr;
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  // Widened to double before adding, so that large int coordinates cannot overflow.
  double cx = (static_cast<double>(left) + right) / 2, cy = (static_cast<double>(top) + bottom) / 2;
  double rx = (static_cast<double>(right) - left) / 2, ry = (static_cast<double>(bottom) - top) / 2;
  if (rx <= 0 || ry <= 0) return NewRegion(cairo_region_create());
  return NewRegion(ShapeRegion(top, bottom, [&](double y, std::vector<double>& xs) {
    // Solves the ellipse equation for the row's half width. For the box 0,0 to 4,4 the first row
    // has y = 0.5, dy = -0.75 and dx of about 1.32, so it runs from 0.68 to 3.32 and covers pixels
    // 1 and 2; the next row covers all four.
    double dy = (y - cy) / ry;
    if (dy * dy > 1) return;
    double dx = rx * std::sqrt(1 - dy * dy);
    xs.push_back(cx - dx);
    xs.push_back(cx + dx);
  }));
}

HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode) {
  if (!points || count < 3) return nullptr;
  long t = points[0].y, b = t;
  for (int i = 1; i < count; ++i) t = std::min<long>(t, points[i].y), b = std::max<long>(b, points[i].y);
  bool winding = fillMode == WINDING;
  return NewRegion(ShapeRegion(static_cast<int>(std::max(t, -(1L << 20))), static_cast<int>(std::min(b, 1L << 20)),
                               [&](double y, std::vector<double>& xs) {
                                 std::vector<std::pair<double, int>> cross;
                                 for (int i = 0; i < count; ++i) {
                                   const POINT& a = points[i];
                                   const POINT& c = points[(i + 1) % count];
                                   // Skips edges with both ends on the same side of the row. That
                                   // includes horizontal edges, so the division below never has a
                                   // zero divisor.
                                   if ((a.y <= y) == (c.y <= y)) continue;
                                   double x = a.x + (y - a.y) * (static_cast<double>(c.x) - a.x) / (static_cast<double>(c.y) - a.y);
                                   // The sign is the edge's direction, +1 where y grows. For the
                                   // triangle (0,0), (4,0), (0,4) the row at 0.5 gets 3.5 with +1
                                   // and 0 with -1.
                                   cross.push_back({x, c.y > a.y ? 1 : -1});
                                 }
                                 std::sort(cross.begin(), cross.end());
                                 int wind = 0;
                                 for (size_t i = 0; i < cross.size(); ++i) {
                                   // Only crossings where inside and outside change places are
                                   // kept. Under WINDING, inside means a nonzero sum: two nested
                                   // squares drawn the same way count 1, 2, 1, 0, so just the
                                   // outer pair remains. In the other mode each crossing toggles,
                                   // and the inner square becomes a hole.
                                   bool was = winding ? wind != 0 : (i % 2) == 1;
                                   wind += cross[i].second;
                                   bool now = winding ? wind != 0 : (i % 2) == 0;
                                   if (!was && now) xs.push_back(cross[i].first);
                                   if (was && !now) xs.push_back(cross[i].first);
                                 }
                               }));
}

BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom) {
  Region* r = RegionOf(region);
  if (!r) return FALSE;
  cairo_region_destroy(r->rgn);
  r->rgn = RectRegion(left, top, right, bottom);
  return TRUE;
}

// The result is built in a copy of a before dest is touched, so dest may be the same region as a
// or b. RGN_COPY does not use b, which may then be null.
int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode) {
  Region* d = RegionOf(dest);
  Region* ra = RegionOf(a);
  Region* rb = RegionOf(b);
  if (!d || !ra || (mode != RGN_COPY && !rb) || mode < RGN_AND || mode > RGN_COPY) return ERROR;
  cairo_region_t* out = cairo_region_copy(ra->rgn);
  switch (mode) {
    case RGN_AND: cairo_region_intersect(out, rb->rgn); break;
    case RGN_OR: cairo_region_union(out, rb->rgn); break;
    case RGN_XOR: cairo_region_xor(out, rb->rgn); break;
    case RGN_DIFF: cairo_region_subtract(out, rb->rgn); break;
    default: break;
  }
  cairo_region_destroy(d->rgn);
  d->rgn = out;
  return Complexity(out);
}

BOOL EqualRgn(HRGN a, HRGN b) {
  Region* ra = RegionOf(a);
  Region* rb = RegionOf(b);
  return ra && rb && cairo_region_equal(ra->rgn, rb->rgn);
}

int OffsetRgn(HRGN region, int dx, int dy) {
  Region* r = RegionOf(region);
  if (!r) return ERROR;
  cairo_region_translate(r->rgn, dx, dy);
  return Complexity(r->rgn);
}

int GetRgnBox(HRGN region, LPRECT rect) {
  Region* r = RegionOf(region);
  if (!r || !rect) return ERROR;
  cairo_rectangle_int_t b;
  cairo_region_get_extents(r->rgn, &b);
  *rect = RECT{b.x, b.y, b.x + b.width, b.y + b.height};
  return Complexity(r->rgn);
}

BOOL PtInRegion(HRGN region, int x, int y) {
  Region* r = RegionOf(region);
  return r && cairo_region_contains_point(r->rgn, x, y);
}

BOOL RectInRegion(HRGN region, const RECT* rect) {
  Region* r = RegionOf(region);
  if (!r || !rect) return FALSE;
  cairo_rectangle_int_t b{rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top};
  // A partial overlap counts as well as full containment.
  return cairo_region_contains_rectangle(r->rgn, &b) != CAIRO_REGION_OVERLAP_OUT;
}

namespace {

// An empty region draws nothing and still succeeds. The rectangles of a cairo region do not
// overlap, which inverting relies on: a pixel inverted twice would be back at its old colour.
BOOL FillRegionWith(HDC hdc, HRGN region, HBRUSH brush, bool invert) {
  Dc* dc = DcOf(hdc);
  Region* r = RegionOf(region);
  if (!dc || !r) return FALSE;
  int n = cairo_region_num_rectangles(r->rgn);
  // Region rectangles are device units; they are drawn through the logical
  // calls so that recordings keep them.
  for (int i = 0; i < n; ++i) {
    cairo_rectangle_int_t b;
    cairo_region_get_rectangle(r->rgn, i, &b);
    POINT p[2] = {{b.x, b.y}, {b.x + b.width, b.y + b.height}};
    DPtoLP(hdc, p, 2);
    RECT lr{p[0].x, p[0].y, p[1].x, p[1].y};
    if (invert)
      InvertRect(hdc, &lr);
    else
      FillRect(hdc, &lr, brush);
  }
  return TRUE;
}

}  // namespace

BOOL FillRgn(HDC hdc, HRGN region, HBRUSH brush) { return FillRegionWith(hdc, region, brush, false); }
BOOL PaintRgn(HDC hdc, HRGN region) {
  Dc* dc = DcOf(hdc);
  return dc && FillRegionWith(hdc, region, dc->st.brush, false);
}
BOOL InvertRgn(HDC hdc, HRGN region) { return FillRegionWith(hdc, region, nullptr, true); }

int ExtSelectClipRgn(HDC hdc, HRGN region, int mode) {
  Dc* dc = DcOf(hdc);
  if (!dc) return ERROR;
  Region* r = RegionOf(region);
  // Without a region only RGN_COPY makes sense: it removes the clip, and the whole surface, a
  // single rectangle, is what remains.
  if (!r) {
    if (mode != RGN_COPY) return ERROR;
    if (dc->recorder) RecordSimple(*dc, RecordType::ClipNone, {});
    ReplaceClip(*dc, nullptr);
    return SIMPLEREGION;
  }
  cairo_region_t* out;
  if (mode == RGN_COPY) {
    // The context gets its own copy, so later changes to the caller's region do not move the clip.
    out = cairo_region_copy(r->rgn);
  } else {
    out = CurrentClip(*dc);
    switch (mode) {
      case RGN_AND: cairo_region_intersect(out, r->rgn); break;
      case RGN_OR: cairo_region_union(out, r->rgn); break;
      case RGN_XOR: cairo_region_xor(out, r->rgn); break;
      case RGN_DIFF: cairo_region_subtract(out, r->rgn); break;
      default: cairo_region_destroy(out); return ERROR;
    }
  }
  // Records the finished clip and not the mode and operand, so playback does not depend on the
  // clip before it.
  if (dc->recorder) RecordClipRegion(*dc, out);
  ReplaceClip(*dc, out);
  return Complexity(out);
}

int SelectClipRgn(HDC hdc, HRGN region) { return ExtSelectClipRgn(hdc, region, RGN_COPY); }

// The rectangle is in logical units and is recorded that way, before mapping. On a 100 by 80
// surface with no clip and a one-to-one mapping, 10,10 to 200,50 leaves 10,10 to 100,50.
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
  Dc* dc = DcOf(hdc);
  if (!dc) return ERROR;
  if (dc->recorder) RecordSimple(*dc, RecordType::ClipRect, {left, top, right, bottom});
  cairo_region_t* out = CurrentClip(*dc);
  cairo_region_t* r = DeviceRect(*dc, left, top, right, bottom);
  cairo_region_intersect(out, r);
  cairo_region_destroy(r);
  ReplaceClip(*dc, out);
  return Complexity(out);
}

// Cutting a hole out of the middle of a rectangular clip leaves several rectangles, hence
// COMPLEXREGION.
int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
  Dc* dc = DcOf(hdc);
  if (!dc) return ERROR;
  if (dc->recorder) RecordSimple(*dc, RecordType::ExcludeRect, {left, top, right, bottom});
  cairo_region_t* out = CurrentClip(*dc);
  cairo_region_t* r = DeviceRect(*dc, left, top, right, bottom);
  cairo_region_subtract(out, r);
  cairo_region_destroy(r);
  ReplaceClip(*dc, out);
  return Complexity(out);
}

int OffsetClipRgn(HDC hdc, int dx, int dy) {
  Dc* dc = DcOf(hdc);
  if (!dc) return ERROR;
  if (!dc->st.clip) return SIMPLEREGION;
  // dx and dy are distances, so they are only scaled, without the origin: at a scale of 2, dx = 3
  // moves the clip 6 pixels. The region is moved in place, so ApplyClip has to be called here
  // directly.
  cairo_region_translate(dc->st.clip, static_cast<int>(std::lround(dx * ScaleX(*dc))),
                         static_cast<int>(std::lround(dy * ScaleY(*dc))));
  if (dc->recorder) RecordClipRegion(*dc, dc->st.clip);
  ApplyClip(*dc);
  return Complexity(dc->st.clip);
}

int GetClipBox(HDC hdc, LPRECT rect) {
  Dc* dc = DcOf(hdc);
  if (!dc || !rect) return ERROR;
  cairo_region_t* r = CurrentClip(*dc);
  // Narrows the private copy only; the context's own clip stays as it was.
  if (dc->system) cairo_region_intersect(r, dc->system);
  cairo_rectangle_int_t b;
  cairo_region_get_extents(r, &b);
  int kind = Complexity(r);
  cairo_region_destroy(r);
  // Back to logical units, where a flipped axis can reverse the corners; the minimum and maximum
  // below restore their order.
  POINT p[2] = {{b.x, b.y}, {b.x + b.width, b.y + b.height}};
  DPtoLP(hdc, p, 2);
  *rect = RECT{std::min(p[0].x, p[1].x), std::min(p[0].y, p[1].y), std::max(p[0].x, p[1].x),
               std::max(p[0].y, p[1].y)};
  return kind;
}

// Returns -1 for a bad handle, 0 when no clip is set, leaving region untouched, and 1 when region
// now holds a copy of the clip. The system region is not included, unlike in GetClipBox.
int GetClipRgn(HDC hdc, HRGN region) {
  Dc* dc = DcOf(hdc);
  Region* r = RegionOf(region);
  if (!dc || !r) return -1;
  if (!dc->st.clip) return 0;
  cairo_region_destroy(r->rgn);
  r->rgn = cairo_region_copy(dc->st.clip);
  return 1;
}

BOOL PtVisible(HDC hdc, int x, int y) {
  Dc* dc = DcOf(hdc);
  if (!dc) return FALSE;
  cairo_region_t* r = CurrentClip(*dc);
  if (dc->system) cairo_region_intersect(r, dc->system);
  // Rounds down, since a point belongs to the pixel that contains it: 3.7 lies in pixel 3, where
  // rounding to nearest would test pixel 4.
  auto pixel = [](double v) { return static_cast<int>(std::floor(std::clamp(v, -1e9, 1e9))); };
  BOOL in = cairo_region_contains_point(r, pixel(XtoD(*dc, x)), pixel(YtoD(*dc, y)));
  cairo_region_destroy(r);
  return in;
}

// True as soon as one pixel of the mapped rectangle is left after both clips; an empty rectangle
// is never visible.
BOOL RectVisible(HDC hdc, const RECT* rect) {
  Dc* dc = DcOf(hdc);
  if (!dc || !rect) return FALSE;
  cairo_region_t* r = CurrentClip(*dc);
  if (dc->system) cairo_region_intersect(r, dc->system);
  cairo_region_t* d = DeviceRect(*dc, rect->left, rect->top, rect->right, rect->bottom);
  cairo_region_intersect(r, d);
  BOOL any = !cairo_region_is_empty(r);
  cairo_region_destroy(r);
  cairo_region_destroy(d);
  return any;
}
