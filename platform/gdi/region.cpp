// Regions and the clipping of device contexts.
#include <algorithm>
#include <cmath>

#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/metafile_record.h"

using namespace gdi;

namespace {

int Complexity(const cairo_region_t* r) {
  int n = cairo_region_num_rectangles(r);
  return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

cairo_region_t* RectRegion(int l, int t, int r, int b) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  cairo_rectangle_int_t rect{l, t, r - l, b - t};
  return cairo_region_create_rectangle(&rect);
}

// A filled shape as a region: one rectangle per row of pixels whose centres
// lie inside.
cairo_region_t* ShapeRegion(int left, int top, int right, int bottom, bool (*inside)(double, double, const void*),
                            const void* data) {
  cairo_region_t* out = cairo_region_create();
  for (int y = top; y < bottom; ++y) {
    int start = -1;
    for (int x = left; x <= right; ++x) {
      bool in = x < right && inside(x + 0.5, y + 0.5, data);
      if (in && start < 0) start = x;
      if (!in && start >= 0) {
        cairo_rectangle_int_t r{start, y, x - start, 1};
        cairo_region_union_rectangle(out, &r);
        start = -1;
      }
    }
  }
  return out;
}

// The region of the device clip: the clip region, or the whole surface.
cairo_region_t* CurrentClip(const Dc& dc) {
  if (dc.st.clip) return cairo_region_copy(dc.st.clip);
  return RectRegion(0, 0, dc.width, dc.height);
}

void ReplaceClip(Dc& dc, cairo_region_t* r) {
  if (dc.st.clip) cairo_region_destroy(dc.st.clip);
  dc.st.clip = r;
  ApplyClip(dc);
}

cairo_region_t* DeviceRect(const Dc& dc, int l, int t, int r, int b) {
  double x0 = XtoD(dc, l), y0 = YtoD(dc, t), x1 = XtoD(dc, r), y1 = YtoD(dc, b);
  return RectRegion(static_cast<int>(std::lround(x0)), static_cast<int>(std::lround(y0)),
                    static_cast<int>(std::lround(x1)), static_cast<int>(std::lround(y1)));
}

}  // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom) { return NewRegion(RectRegion(left, top, right, bottom)); }

HRGN CreateRectRgnIndirect(const RECT* r) {
  return r ? CreateRectRgn(r->left, r->top, r->right, r->bottom) : nullptr;
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  double e[4] = {(left + right) / 2.0, (top + bottom) / 2.0, (right - left) / 2.0, (bottom - top) / 2.0};
  if (e[2] <= 0 || e[3] <= 0) return NewRegion(cairo_region_create());
  return NewRegion(ShapeRegion(
      left, top, right, bottom,
      [](double x, double y, const void* d) {
        auto* p = static_cast<const double*>(d);
        double dx = (x - p[0]) / p[2], dy = (y - p[1]) / p[3];
        return dx * dx + dy * dy <= 1.0;
      },
      e));
}

HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode) {
  if (!points || count < 3) return nullptr;
  struct Poly {
    const POINT* p;
    int n;
    bool winding;
  } poly{points, count, fillMode == WINDING};
  int l = points[0].x, t = points[0].y, r = l, b = t;
  for (int i = 1; i < count; ++i) {
    l = std::min<int>(l, points[i].x), r = std::max<int>(r, points[i].x);
    t = std::min<int>(t, points[i].y), b = std::max<int>(b, points[i].y);
  }
  return NewRegion(ShapeRegion(
      l, t, r, b,
      [](double x, double y, const void* d) {
        auto* q = static_cast<const Poly*>(d);
        int wind = 0, crossings = 0;
        for (int i = 0; i < q->n; ++i) {
          const POINT& a = q->p[i];
          const POINT& c = q->p[(i + 1) % q->n];
          if ((a.y <= y) != (c.y <= y)) {
            double xi = a.x + (y - a.y) * (c.x - a.x) / static_cast<double>(c.y - a.y);
            if (xi > x) {
              ++crossings;
              wind += c.y > a.y ? 1 : -1;
            }
          }
        }
        return q->winding ? wind != 0 : (crossings % 2) == 1;
      },
      &poly));
}

BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom) {
  Region* r = RegionOf(region);
  if (!r) return FALSE;
  cairo_region_destroy(r->rgn);
  r->rgn = RectRegion(left, top, right, bottom);
  return TRUE;
}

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
  return cairo_region_contains_rectangle(r->rgn, &b) != CAIRO_REGION_OVERLAP_OUT;
}

namespace {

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
  if (!r) {
    if (mode != RGN_COPY) return ERROR;
    if (dc->recorder) RecordSimple(*dc, RecordType::ClipNone, {});
    ReplaceClip(*dc, nullptr);
    return SIMPLEREGION;
  }
  cairo_region_t* out;
  if (mode == RGN_COPY) {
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
  if (dc->recorder) RecordClipRegion(*dc, out);
  ReplaceClip(*dc, out);
  return Complexity(out);
}

int SelectClipRgn(HDC hdc, HRGN region) { return ExtSelectClipRgn(hdc, region, RGN_COPY); }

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
  if (dc->system) cairo_region_intersect(r, dc->system);
  cairo_rectangle_int_t b;
  cairo_region_get_extents(r, &b);
  int kind = Complexity(r);
  cairo_region_destroy(r);
  POINT p[2] = {{b.x, b.y}, {b.x + b.width, b.y + b.height}};
  DPtoLP(hdc, p, 2);
  *rect = RECT{std::min(p[0].x, p[1].x), std::min(p[0].y, p[1].y), std::max(p[0].x, p[1].x),
               std::max(p[0].y, p[1].y)};
  return kind;
}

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
  BOOL in = cairo_region_contains_point(r, static_cast<int>(std::floor(XtoD(*dc, x))),
                                        static_cast<int>(std::floor(YtoD(*dc, y))));
  cairo_region_destroy(r);
  return in;
}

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
