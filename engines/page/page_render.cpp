// The ways into the page drawing: device contexts, cairo, recordings, and
// hit testing.
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

#include "engines/page/page_draw.h"
#include "engines/page/page_draw_internal.h"

namespace pageengine {
namespace {

std::map<PAGEHANDLE, std::vector<std::string>>& Notes() {
  static auto* notes = new std::map<PAGEHANDLE, std::vector<std::string>>;
  return *notes;
}

}  // namespace

namespace {

// Draws onto another canvas and keeps the boxes its texts take up (their
// lines' full height and advance, not only their ink), so that a picture
// holds its texts whole: a tick label at the picture's edge keeps the room
// its line has, which a raster's pixels round into.
class TextBoxCanvas : public Canvas {
 public:
  explicit TextBoxCanvas(Canvas& inner) : c_(inner) {}
  void SetPen(const PenStyle& pen) override { c_.SetPen(pen); }
  void SetFill(const FillStyle& fill) override { c_.SetFill(fill); }
  void Polyline(const Pt* p, size_t n) override { c_.Polyline(p, n); }
  void Segments(const Pt* p, size_t n) override { c_.Segments(p, n); }
  void Polygon(const Pt* p, size_t n) override { c_.Polygon(p, n); }
  void Rect(double x0, double y0, double x1, double y1) override { c_.Rect(x0, y0, x1, y1); }
  void Ellipse(double cx, double cy, double rx, double ry) override { c_.Ellipse(cx, cy, rx, ry); }
  void Text(double x, double y, const std::string& text, const FontStyle& font, double degrees, int halign,
            int valign) override {
    c_.Text(x, y, text, font, degrees, halign, valign);
    if (text.empty() || (font.color & 0xFF000000) || !clips_.empty()) return;
    double w = 0, h = 0;
    c_.Measure(text, font, &w, &h);
    // The box's corners, turned counter-clockwise about (x, y) (y down).
    const double a = degrees * M_PI / 180, left = -w * halign / 2, top = -h * valign / 2;
    for (double u : {left, left + w})
      for (double v : {top, top + h}) Take(x + u * std::cos(a) + v * std::sin(a), y - u * std::sin(a) + v * std::cos(a));
  }
  void Measure(const std::string& text, const FontStyle& font, double* width, double* height) override {
    c_.Measure(text, font, width, height);
  }
  // A text inside a clip is cut by it anyway: only its ink counts.
  void PushClip(double x0, double y0, double x1, double y1) override {
    Box b{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
    if (!clips_.empty()) {
      const Box& o = clips_.back();
      b = Box{std::max(b.x0, o.x0), std::max(b.y0, o.y0), std::min(b.x1, o.x1), std::min(b.y1, o.y1)};
    }
    clips_.push_back(b);
    c_.PushClip(x0, y0, x1, y1);
  }
  void PopClip() override {
    if (!clips_.empty()) clips_.pop_back();
    c_.PopClip();
  }
  // What the recording inks is all this canvas is for.
  bool InkBoxOnly(double* x0, double* y0, double* x1, double* y1) override {
    constexpr double kAll = std::numeric_limits<double>::infinity();
    const Box b = clips_.empty() ? Box{-kAll, -kAll, kAll, kAll} : clips_.back();
    *x0 = b.x0, *y0 = b.y0, *x1 = b.x1, *y1 = b.y1;
    return true;
  }

  bool any = false;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;

 private:
  void Take(double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    if (!any) x0 = x1 = x, y0 = y1 = y, any = true;
    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
  }

  struct Box {
    double x0, y0, x1, y1;
  };
  Canvas& c_;
  std::vector<Box> clips_;
};

}  // namespace

// What a picture of the page shows, in page coordinates (top above bottom).
// The selected objects are measured by drawing them onto an unbounded
// recording a thousandth of an inch to the unit: what they ink, and the
// boxes of their texts.
RECT PictureRect(Object& page, bool selectedOnly) {
  RECT paper = PaperRect(page);
  if (!selectedOnly) return paper;
  cairo_surface_t* recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
  cairo_t* cr = cairo_create(recording);
  double tx0 = 0, ty0 = 0, tx1 = 0, ty1 = 0;
  bool texts = false;
  {
    std::unique_ptr<Canvas> canvas = NewCairoCanvas(cr, 1.0, 0, 0);
    TextBoxCanvas boxes(*canvas);
    PageDrawRequest req;
    req.paper = false;
    req.selectedOnly = true;
    DrawPage(page.handle(), boxes, req, nullptr);
    texts = boxes.any, tx0 = boxes.x0, ty0 = boxes.y0, tx1 = boxes.x1, ty1 = boxes.y1;
  }
  cairo_destroy(cr);
  double x = 0, y = 0, w = 0, h = 0;
  cairo_recording_surface_ink_extents(recording, &x, &y, &w, &h);
  cairo_surface_destroy(recording);
  // Far beyond any paper is a drawing gone wrong: the paper then.
  const double kFar = 1e7;
  if (!(w > 0) || !(h > 0) || !(std::abs(x) + w < kFar) || !(std::abs(y) + h < kFar)) return paper;
  double right = x + w, bottom = y + h;
  if (texts && std::abs(tx0) < kFar && std::abs(ty0) < kFar && std::abs(tx1) < kFar && std::abs(ty1) < kFar) {
    x = std::min(x, tx0), y = std::min(y, ty0), right = std::max(right, tx1), bottom = std::max(bottom, ty1);
  }
  return RECT{paper.left + static_cast<LONG>(std::floor(x)), paper.top - static_cast<LONG>(std::floor(y)),
              paper.left + static_cast<LONG>(std::ceil(right)), paper.top - static_cast<LONG>(std::ceil(bottom))};
}

void ForgetDrawNotes(PAGEHANDLE page) { Notes().erase(page); }

namespace {

LONG DrawInto(PAGEHANDLE page, Canvas& canvas, const PageDrawRequest& req) {
  std::vector<std::string> notes;
  LONG st = DrawPage(page, canvas, req, &notes);
  if (Get(page)) Notes()[page] = std::move(notes);
  return st;
}

double DistanceToSegment(double px, double py, double x0, double y0, double x1, double y1) {
  double dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? std::clamp(((px - x0) * dx + (py - y0) * dy) / len2, 0.0, 1.0) : 0;
  return std::hypot(px - (x0 + t * dx), py - (y0 + t * dy));
}

bool InRect(const RECT& r, LONG x, LONG y) {
  return r.left != r.right && x >= std::min(r.left, r.right) && x <= std::max(r.left, r.right) &&
         y >= std::min(r.top, r.bottom) && y <= std::max(r.top, r.bottom);
}

// Draws nothing; texts are measured as every canvas measures them.
class NoCanvas : public Canvas {
 public:
  void SetPen(const PenStyle&) override {}
  void SetFill(const FillStyle&) override {}
  void Polyline(const Pt*, size_t) override {}
  void Polygon(const Pt*, size_t) override {}
  void Ellipse(double, double, double, double) override {}
  void Text(double, double, const std::string&, const FontStyle&, double, int, int) override {}
  void Measure(const std::string& text, const FontStyle& font, double* width, double* height) override {
    MeasurePageText(text, font, width, height);
  }
  void PushClip(double, double, double, double) override {}
  void PopClip() override {}
};

// The scales a graph's axes are drawn at. A range that follows the data is
// worked out from the data as a drawing works it out; a 2-D graph draws
// nothing for it, another graph draws onto nothing.
std::map<const Object*, Scale> DrawnScales(Object& graph) {
  std::map<const Object*, Scale> scales;
  Object* page = Get(graph.parent());
  while (page && page->kind() != PAGE_KIND_PAGE) page = Get(page->parent());
  if (!page) return scales;
  NoCanvas canvas;
  DrawOneGraph(*page, graph, canvas, &scales, true);
  return scales;
}

// A plot of a 2-D graph whose drawn point lies near (x, y), found without
// drawing. Its lines, bars and fills, and the plots of graphs of the other
// kinds, which place their points each its own way, the hit test finds by
// drawing the graph (PageHitTest).
PAGEHANDLE PlotAt(Object& graph, LONG x, LONG y) {
  RECT r = RectOf(graph);
  if (r.left == r.right || !DrawsIn2D(graph)) return 0;
  Object* axes[2] = {nullptr, nullptr};
  for (PAGEHANDLE h : graph.children())
    if (Object* a = Get(h); a && a->kind() == PAGE_KIND_AXIS) {
      int d = IntOf(*a, 1026);
      if ((d == 1 || d == 2) && !axes[d - 1]) axes[d - 1] = a;
    }
  if (!axes[0] || !axes[1]) return 0;
  Scale sx = MakeScale(axes[0], DoubleOf(*axes[0], 1030), DoubleOf(*axes[0], 1031));
  Scale sy = MakeScale(axes[1], DoubleOf(*axes[1], 1030), DoubleOf(*axes[1], 1031));
  if (AxisFollowsData(axes[0]) || AxisFollowsData(axes[1])) {
    const std::map<const Object*, Scale> drawn = DrawnScales(graph);
    auto ix = drawn.find(axes[0]), iy = drawn.find(axes[1]);
    if (ix == drawn.end() || iy == drawn.end()) return 0;
    sx = ix->second, sy = iy->second;
  }
  double x0 = std::min(r.left, r.right), x1 = std::max(r.left, r.right);
  double y0 = std::min(r.top, r.bottom), y1 = std::max(r.top, r.bottom);
  for (PAGEHANDLE ph : graph.children()) {
    Object* plot = Get(ph);
    if (!plot || plot->kind() != PAGE_KIND_PLOT) continue;
    double reach = std::max(30.0, IntOf(*plot, 1793) / 2.0);
    int index = 0;
    for (PAGEHANDLE th : plot->children()) {
      Object* t = Get(th);
      if (!t || t->kind() != PAGE_KIND_TUPLE) continue;
      std::vector<double> xs, ys;
      const bool places[2] = {sx.type == kCategoryScale, sy.type == kCategoryScale};
      const LONG type = IntOf(*plot, 769);
      if (PlottedValues computed; (type == 1 || type == 2) && ComputedValues(*plot, *t, index, places, &computed)) {
        xs = std::move(computed.x), ys = std::move(computed.y);
      } else {
        xs = places[0] ? TuplePlaces(*plot, *t, 1) : TupleColumn(*plot, *t, 1);
        ys = places[1] ? TuplePlaces(*plot, *t, 2) : TupleColumn(*plot, *t, 2);
      }
      ++index;
      for (size_t i = 0; i < std::min(xs.size(), ys.size()); ++i) {
        double px = x0 + sx.Frac(xs[i]) * (x1 - x0), py = y0 + sy.Frac(ys[i]) * (y1 - y0);
        if (std::hypot(px - x, py - y) <= reach) return ph;
      }
    }
  }
  return 0;
}

PAGEHANDLE HitObject(Object& o, LONG x, LONG y) {
  switch (o.kind()) {
    case PAGE_KIND_GRAPH:
      if (!IntOf(o, 589)) return 0;
      if (PAGEHANDLE plot = PlotAt(o, x, y)) return plot;
      return InRect(RectOf(o), x, y) ? o.handle() : 0;
    case PAGE_KIND_LINE: {
      const Value* s = FindValue(o, 1547);
      const Value* e = FindValue(o, 1548);
      if (!s || !e) return 0;
      double reach = std::max(40.0, IntOf(o, 1537) / 2.0 + 20);
      return DistanceToSegment(x, y, s->pair.left, s->pair.top, e->pair.left, e->pair.top) <= reach ? o.handle() : 0;
    }
    case PAGE_KIND_GROUP:
      for (auto it = o.children().rbegin(); it != o.children().rend(); ++it)
        if (Object* k = Get(*it); k && HitObject(*k, x, y)) return o.handle();
      return 0;
    default:
      return FrameCovers(o, x, y) ? o.handle() : 0;
  }
}

// Draws nothing: finds the last shape drawn under a point and the tag it
// was drawn with (the topmost part there). Texts are measured as every
// canvas measures them.
class HitCanvas : public Canvas {
 public:
  // With `wholeSymbols` a plot's symbol is found anywhere over it, a hollow
  // one too: a press on a point's place is on the point.
  HitCanvas(double x, double y, double reach, bool wholeSymbols = false)
      : at_{x, y}, reach_(reach), wholeSymbols_(wholeSymbols) {}
  void SetPen(const PenStyle& pen) override { pen_ = pen; }
  void SetFill(const FillStyle& fill) override { fill_ = fill; }
  void Polyline(const Pt* p, size_t n) override {
    if (pen_.type == 0) return;
    for (size_t i = 1; i < n; ++i) Near(p[i - 1], p[i]);
  }
  void Segments(const Pt* p, size_t n) override {
    if (pen_.type == 0) return;
    for (size_t i = 1; i < n; i += 2) Near(p[i - 1], p[i]);
  }
  void Polygon(const Pt* p, size_t n) override {
    if (n == 0 || Beyond(p, n)) return;
    if (Filled() && Inside(p, n)) Hit();
    if (pen_.type == 0) return;
    for (size_t i = 0; i < n; ++i) Near(p[i], p[(i + 1) % n]);
  }
  void Ellipse(double cx, double cy, double rx, double ry) override {
    double d = std::hypot((at_.x - cx) / std::max(rx, 1.0), (at_.y - cy) / std::max(ry, 1.0));
    double slack = reach_ / std::max(1.0, std::min(rx, ry));
    if (d <= 1 + slack && (Filled() || (pen_.type != 0 && d >= 1 - slack))) Hit();
  }
  void Text(double x, double y, const std::string& text, const FontStyle& font, double degrees, int halign,
            int valign) override {
    double w = 0, h = 0;
    MeasurePageText(text, font, &w, &h);
    // The point in the text's own frame: along its baseline and down from it.
    double a = degrees * M_PI / 180, dx = at_.x - x, dy = at_.y - y;
    double u = dx * std::cos(a) - dy * std::sin(a), v = dx * std::sin(a) + dy * std::cos(a);
    double left = -w * halign / 2, top = -h * valign / 2;
    if (u >= left - reach_ && u <= left + w + reach_ && v >= top - reach_ && v <= top + h + reach_) Hit();
  }
  void Measure(const std::string& text, const FontStyle& font, double* width, double* height) override {
    MeasurePageText(text, font, width, height);
  }
  void PushClip(double x0, double y0, double x1, double y1) override {
    bool in = at_.x >= std::min(x0, x1) - reach_ && at_.x <= std::max(x0, x1) + reach_ &&
              at_.y >= std::min(y0, y1) - reach_ && at_.y <= std::max(y0, y1) + reach_;
    clips_.push_back(in && (clips_.empty() || clips_.back()));
  }
  void PopClip() override {
    if (!clips_.empty()) clips_.pop_back();
  }
  // Only what comes within reach of the point can be found (an ellipse
  // under a unit across is taken as a unit across).
  bool ShownArea(double* x0, double* y0, double* x1, double* y1) override {
    if (!std::isfinite(at_.x) || !std::isfinite(at_.y)) return false;
    const double r = reach_ + 1;
    *x0 = at_.x - r, *y0 = at_.y - r, *x1 = at_.x + r, *y1 = at_.y + r;
    return true;
  }
  void Tag(DWORD object, LONG part) override { object_ = object, part_ = part; }
  void CurrentTag(DWORD* object, LONG* part) const override { *object = object_, *part = part_; }
  // Half the reach: what was drawn across a marked line keeps its ends.
  void Mark(const Pt* p, size_t n) override {
    for (size_t i = 1; i < n; ++i)
      if (DistanceToSegment(at_.x, at_.y, p[i - 1].x, p[i - 1].y, p[i].x, p[i].y) <= reach_ / 2) Hit();
  }

  DWORD object() const { return hitObject_; }
  LONG part() const { return hitPart_; }

 private:
  bool Filled() const {
    return (wholeSymbols_ && part_ == kPartSymbols) || (fill_.pattern != 0 && !(fill_.color & 0xFF000000));
  }
  // Whether the point lies out of reach of every point of a shape (a mesh
  // of many cells asks this of each).
  bool Beyond(const Pt* p, size_t n) const {
    const double r = reach_ + pen_.width / 2;
    bool left = true, right = true, above = true, below = true;
    for (size_t i = 0; i < n; ++i) {
      left = left && p[i].x < at_.x - r, right = right && p[i].x > at_.x + r;
      above = above && p[i].y < at_.y - r, below = below && p[i].y > at_.y + r;
    }
    return left || right || above || below;
  }
  void Near(const Pt& a, const Pt& b) {
    if (DistanceToSegment(at_.x, at_.y, a.x, a.y, b.x, b.y) <= reach_ + pen_.width / 2) Hit();
  }
  bool Inside(const Pt* p, size_t n) const {
    bool in = false;
    for (size_t i = 0, j = n - 1; i < n; j = i++)
      if ((p[i].y > at_.y) != (p[j].y > at_.y) &&
          at_.x < (p[j].x - p[i].x) * (at_.y - p[i].y) / (p[j].y - p[i].y) + p[i].x)
        in = !in;
    return in;
  }
  // The shape just drawn lies under the point: its tag is the topmost so far.
  void Hit() {
    if (!object_ || (!clips_.empty() && !clips_.back())) return;
    hitObject_ = object_, hitPart_ = part_;
  }

  Pt at_;
  double reach_;
  bool wholeSymbols_;
  PenStyle pen_;
  FillStyle fill_;
  std::vector<bool> clips_;
  DWORD object_ = 0, hitObject_ = 0;
  LONG part_ = 0, hitPart_ = 0;
};

}  // namespace

// A plot's function object (kind 10): the regression and reference lines
// the plot draws, as the hit test and the selection see them. Made when
// first pointed at.
Object* FunctionObjectOf(Object& plot) {
  for (PAGEHANDLE h : plot.children())
    if (Object* k = Get(h); k && k->kind() == PAGE_KIND_FUNCTION) return k;
  Object* f = NewObject(plot.page(), PAGE_KIND_FUNCTION);
  if (f) Link(&plot, f);
  return f;
}

namespace {

// The object a hit test answers for a shape found: a plot's regression
// lines are its function object's parts.
DWORD PartOwner(DWORD object, LONG part) {
  Object* o = Get(object);
  if (!o || o->kind() != PAGE_KIND_PLOT || part < kPartFunctionLine || part > kPartFunctionLast) return object;
  Object* f = FunctionObjectOf(*o);
  return f ? f->handle() : object;
}

// How near a shape the pointer must be to be over it: three pixels at 100%.
constexpr double kHitReach = 30;

// The part of a graph under a point of the page, found by drawing the graph;
// with `wholeSymbols` a plot's symbol anywhere over it.
DWORD GraphPartAt(Object& page, Object& graph, LONG x, LONG y, LONG* part, bool wholeSymbols = false) {
  RECT paper = PaperRect(page);
  HitCanvas canvas(x - paper.left, paper.top - y, kHitReach, wholeSymbols);
  DrawOneGraph(page, graph, canvas);
  *part = canvas.part();
  return PartOwner(canvas.object(), *part);
}

// Draws nothing: keeps the ends of the lines drawn as some parts of one
// object, each cut where the clips in force end it.
class EndsCanvas : public HitCanvas {
 public:
  EndsCanvas(DWORD object, LONG firstPart, LONG lastPart)
      : HitCanvas(kNaN, kNaN, 0), target_(object), first_(firstPart), last_(lastPart) {}
  void Polyline(const Pt* p, size_t n) override { Take(p, n); }
  void Mark(const Pt* p, size_t n) override { Take(p, n); }
  void PushClip(double x0, double y0, double x1, double y1) override {
    Box b{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
    if (!clips_.empty()) {
      const Box& o = clips_.back();
      b = Box{std::max(b.x0, o.x0), std::max(b.y0, o.y0), std::min(b.x1, o.x1), std::min(b.y1, o.y1)};
    }
    clips_.push_back(b);
  }
  void PopClip() override {
    if (!clips_.empty()) clips_.pop_back();
  }
  void Tag(DWORD object, LONG part) override { tagObject_ = object, tagPart_ = part; }
  void CurrentTag(DWORD* object, LONG* part) const override { *object = tagObject_, *part = tagPart_; }

  const std::vector<Pt>& ends() const { return ends_; }

 private:
  struct Box {
    double x0, y0, x1, y1;
  };
  static constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

  // The part of the segment a-b inside the clip, as fractions t0..t1 along
  // it; false when none of it is.
  bool Cut(const Pt& a, const Pt& b, double* t0, double* t1) const {
    *t0 = 0, *t1 = 1;
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) return false;
    if (clips_.empty()) return true;
    const Box& c = clips_.back();
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double p[4] = {-dx, dx, -dy, dy}, q[4] = {a.x - c.x0, c.x1 - a.x, a.y - c.y0, c.y1 - a.y};
    for (int i = 0; i < 4; ++i) {
      if (p[i] == 0) {
        if (q[i] < 0) return false;
        continue;
      }
      const double r = q[i] / p[i];
      if (p[i] < 0) *t0 = std::max(*t0, r);
      else *t1 = std::min(*t1, r);
    }
    return *t0 <= *t1;
  }
  void Take(const Pt* p, size_t n) {
    if (tagObject_ != target_ || tagPart_ < first_ || tagPart_ > last_) return;
    bool any = false;
    Pt start{}, end{};
    for (size_t i = 1; i < n; ++i) {
      double t0 = 0, t1 = 0;
      if (!Cut(p[i - 1], p[i], &t0, &t1)) continue;
      auto at = [&](double t) { return Pt{p[i - 1].x + t * (p[i].x - p[i - 1].x), p[i - 1].y + t * (p[i].y - p[i - 1].y)}; };
      if (!any) start = at(t0);
      end = at(t1);
      any = true;
    }
    if (any) ends_.push_back(start), ends_.push_back(end);
  }

  DWORD target_;
  LONG first_, last_;
  DWORD tagObject_ = 0;
  LONG tagPart_ = 0;
  std::vector<Box> clips_;
  std::vector<Pt> ends_;
};

std::map<PAGEHANDLE, POINT>& Pointers() {
  static auto* pointers = new std::map<PAGEHANDLE, POINT>;
  return *pointers;
}

}  // namespace
}  // namespace pageengine

using namespace pageengine;

LONG PageGetPaperSize(PAGEHANDLE page, LONG* width, LONG* height) {
  Object* p = Get(page);
  if (!p || p->kind() != PAGE_KIND_PAGE || !width || !height) return PAGE_E_BADARG;
  RECT r = PaperRect(*p);
  *width = r.right - r.left;
  *height = r.top - r.bottom;
  return PAGE_OK;
}

LONG PageGetPaperRect(PAGEHANDLE page, RECT* paper) {
  Object* p = Get(page);
  if (!p || p->kind() != PAGE_KIND_PAGE || !paper) return PAGE_E_BADARG;
  *paper = PaperRect(*p);
  return PAGE_OK;
}

LONG PageGetAxisDrawnRange(PAGEHANDLE axis, double* lo, double* hi) {
  Object* a = Get(axis);
  if (!a || a->kind() != PAGE_KIND_AXIS || !lo || !hi) return PAGE_E_BADARG;
  *lo = DoubleOf(*a, 1030), *hi = DoubleOf(*a, 1031);
  Object* graph = Get(a->parent());
  Object* page = graph ? Get(graph->parent()) : nullptr;
  while (page && page->kind() != PAGE_KIND_PAGE) page = Get(page->parent());
  if (!graph || graph->kind() != PAGE_KIND_GRAPH || !page) return PAGE_OK;
  const std::map<const Object*, Scale> scales = DrawnScales(*graph);
  if (auto it = scales.find(a); it != scales.end()) *lo = it->second.lo, *hi = it->second.hi;
  return PAGE_OK;
}

LONG PageGetTextDrawnFont(PAGEHANDLE text, LPSTR face, LONG* size) {
  Object* t = Get(text);
  if (!t || t->kind() != PAGE_KIND_TEXT || !face || !size) return PAGE_E_BADARG;
  const FontStyle f = TitleFontOf(t, FontStyle{}.size);
  CopyWholeChars(f.face, face, PAGE_TEXT_CHARS);
  *size = static_cast<LONG>(f.size);
  return PAGE_OK;
}

LONG PageGetPictureRect(PAGEHANDLE page, bool selectedOnly, RECT* rect) {
  Object* p = Get(page);
  if (!p || p->kind() != PAGE_KIND_PAGE || !rect) return PAGE_E_BADARG;
  *rect = PictureRect(*p, selectedOnly);
  return PAGE_OK;
}

LONG PageDrawToCairo(PAGEHANDLE page, cairo_t* cr, double pixelsPerInch, bool selectedOnly, const RECT* picture) {
  Object* p = Get(page);
  if (!p || p->kind() != PAGE_KIND_PAGE || !cr || !(pixelsPerInch > 0) || !std::isfinite(pixelsPerInch))
    return PAGE_E_BADARG;
  // The picture's corner at the origin.
  RECT paper = PaperRect(*p), shown = picture ? *picture : PictureRect(*p, selectedOnly);
  double scale = pixelsPerInch / 1000.0;
  std::unique_ptr<Canvas> canvas =
      NewCairoCanvas(cr, scale, (paper.left - shown.left) * scale, (shown.top - paper.top) * scale);
  PageDrawRequest req;
  req.paper = !selectedOnly;
  req.selectedOnly = selectedOnly;
  return DrawInto(page, *canvas, req);
}

LONG PageDrawToDC(PAGEHANDLE document, PAGEHANDLE page, HWND, HDC dc, HDC, LONG, LONG, LONG, LONG) {
  if (!page && document) page = PageGetDocumentPage(document);
  return DrawPageToDC(page, dc, nullptr);
}

LONG pageengine::DrawPageToDC(PAGEHANDLE page, HDC dc, std::vector<POINT>* marks) {
  Object* p = Get(page);
  if (!p || p->kind() != PAGE_KIND_PAGE || !dc) return PAGE_E_BADARG;
  RECT paper = PaperRect(*p);
  double unitsPerInch;
  POINT org{};
  GetViewportOrgEx(dc, &org);
  int mode = GetMapMode(dc);
  if (mode == MM_ANISOTROPIC || mode == MM_ISOTROPIC) {
    SIZE ext{};
    GetViewportExtEx(dc, &ext);
    unitsPerInch = std::abs(ext.cx) * 1000.0 / std::max<LONG>(1, paper.right - paper.left);
  } else {
    unitsPerInch = GetDeviceCaps(dc, LOGPIXELSX);
  }
  if (!(unitsPerInch > 0)) return PAGE_E_BADARG;
  std::unique_ptr<Canvas> canvas = NewDcCanvas(dc, unitsPerInch, org.x, org.y);
  PageDrawRequest req;
  req.notify = true;
  req.marks = marks;
  return DrawInto(page, *canvas, req);
}

HENHMETAFILE PageRecordDrawing(PAGEHANDLE page, BOOL selectedOnly, RECT* frameOut, const RECT* picture) {
  Object* p = Get(page);
  if (!p || p->kind() != PAGE_KIND_PAGE) return nullptr;
  RECT paper = PaperRect(*p), shown = picture ? *picture : PictureRect(*p, selectedOnly != FALSE);
  // The recording's device units are the screen's. The picture's corner
  // goes to the device unit at or before it, so that nothing of it is cut.
  HDC screen = GetDC(nullptr);
  int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
  if (dpi <= 0) dpi = 96;
  double dx = std::floor((shown.left - paper.left) * dpi / 1000.0);
  double dy = std::floor((paper.top - shown.top) * dpi / 1000.0);
  // The frame in hundredths of a millimetre.
  RECT frame{0, 0, static_cast<LONG>(std::lround((shown.right - paper.left - dx * 1000.0 / dpi) * 2.54)),
             static_cast<LONG>(std::lround((paper.top - shown.bottom - dy * 1000.0 / dpi) * 2.54))};
  HDC dc = CreateEnhMetaFileA(screen, nullptr, &frame, "Vennora page");
  if (screen) ReleaseDC(nullptr, screen);
  if (!dc) return nullptr;
  // Should drawing throw, the recording is closed and thrown away.
  struct Recording {
    HDC dc;
    ~Recording() {
      if (dc) DeleteEnhMetaFile(CloseEnhMetaFile(dc));
    }
    HENHMETAFILE Close() { return CloseEnhMetaFile(std::exchange(dc, nullptr)); }
  } recording{dc};
  {
    std::unique_ptr<Canvas> canvas =
        NewDcCanvas(dc, GetDeviceCaps(dc, LOGPIXELSX), -static_cast<int>(dx), -static_cast<int>(dy));
    PageDrawRequest req;
    req.selectedOnly = selectedOnly != FALSE;
    req.paper = !req.selectedOnly;
    DrawInto(page, *canvas, req);
  }
  HENHMETAFILE mf = recording.Close();
  if (mf && frameOut) *frameOut = frame;
  return mf;
}

namespace {

// Whether a box or an ellipse shows under a point: near its outline, or
// anywhere inside when it is filled.
bool SolidShowsAt(const Object& s, LONG x, LONG y) {
  const RECT r = RectOf(s);
  const double x0 = std::min(r.left, r.right), x1 = std::max(r.left, r.right);
  const double y0 = std::min(r.top, r.bottom), y1 = std::max(r.top, r.bottom);
  const bool filled = IntOf(s, 2049) != 0 && (static_cast<DWORD>(IntOf(s, 2051)) & 0xFF000000) == 0;
  if (IntOf(s, 3) != 1) {
    const double rx = std::max((x1 - x0) / 2, 1.0), ry = std::max((y1 - y0) / 2, 1.0);
    const double d = std::hypot((x - (x0 + x1) / 2) / rx, (y - (y0 + y1) / 2) / ry);
    const double slack = kHitReach / std::min(rx, ry);
    return d <= 1 + slack && (filled || d >= 1 - slack);
  }
  const auto within = [&](double reach) { return x >= x0 - reach && x <= x1 + reach && y >= y0 - reach && y <= y1 + reach; };
  return within(kHitReach) && (filled || !within(-kHitReach));
}

// Whether a point lies within an inch and a half of a graph's frame, where
// its tick labels and axis titles stand.
bool NearFrame(const Object& graph, LONG x, LONG y) {
  constexpr LONG kLabelReach = 1500;
  const RECT r = RectOf(graph);
  return x >= std::min(r.left, r.right) - kLabelReach && x <= std::max(r.left, r.right) + kLabelReach &&
         y >= std::min(r.top, r.bottom) - kLabelReach && y <= std::max(r.top, r.bottom) + kLabelReach;
}

// What a press finds of an object lying under a graph's bare ground: what
// of it shows through.
PAGEHANDLE HitThrough(Object& o, LONG x, LONG y) {
  switch (o.kind()) {
    case PAGE_KIND_SOLID: return SolidShowsAt(o, x, y) ? o.handle() : 0;
    case PAGE_KIND_GROUP:
      for (auto it = o.children().rbegin(); it != o.children().rend(); ++it)
        if (Object* k = Get(*it); k && HitThrough(*k, x, y)) return o.handle();
      return 0;
    default: return HitObject(o, x, y);
  }
}

}  // namespace

PAGEHANDLE PageHitTest(PAGEHANDLE page, LONG x, LONG y) {
  Object* p = Get(page);
  if (!p || p->kind() != PAGE_KIND_PAGE) return 0;
  // A graph without a background colour, where it draws nothing, shows
  // what lies below it: that is found first, the graph when nothing is.
  PAGEHANDLE bareGraph = 0;
  for (auto it = p->children().rbegin(); it != p->children().rend(); ++it) {
    Object* o = Get(*it);
    if (!o) continue;
    if (o->kind() != PAGE_KIND_GRAPH) {
      if (PAGEHANDLE h = bareGraph ? HitThrough(*o, x, y) : HitObject(*o, x, y)) return h;
      continue;
    }
    if (!IntOf(*o, 589)) continue;
    const PAGEHANDLE h = HitObject(*o, x, y);
    if (h && h != o->handle()) return h;  // a plot's point
    // Tick labels and titles stand near the frame: a graph is drawn to look
    // for them only when the press is within reach of it, so a press on a
    // page of many graphs does not draw them all.
    if (!h && !NearFrame(*o, x, y)) continue;
    // Within a graph a regression line and the graph's title are objects
    // of their own, so a click selects them; what a plot draws, its
    // lines, bars, fills, error bars and drop lines (a 2-D plot's points
    // were looked for above), its points, slices and surfaces in a pie,
    // polar, ternary or 3-D graph, is the plot; what else the graph draws
    // there, its tick labels and axis titles outside its frame too, is the
    // graph.
    LONG part = 0;
    if (DWORD f = GraphPartAt(*p, *o, x, y, &part, !DrawsIn2D(*o)); Object* found = f ? Get(f) : nullptr) {
      if (found->kind() == PAGE_KIND_TUPLE) return found->parent();
      return (part >= kPartFunctionLine && part <= kPartFunctionLast) || found->kind() == PAGE_KIND_TEXT ? f : o->handle();
    }
    if (!h) continue;
    if (!(static_cast<DWORD>(IntOf(*o, 528)) & 0xFF000000)) return h;
    if (!bareGraph) bareGraph = h;
  }
  return bareGraph;
}

PAGEHANDLE PageHitPart(PAGEHANDLE page, LONG x, LONG y, LONG* part) {
  *part = 0;
  Object* p = Get(page);
  if (!p || p->kind() != PAGE_KIND_PAGE) return 0;
  for (auto it = p->children().rbegin(); it != p->children().rend(); ++it) {
    Object* o = Get(*it);
    if (!o) continue;
    if (o->kind() == PAGE_KIND_GRAPH && IntOf(*o, 589)) {
      LONG found = 0;
      // Symbols whole where the plots are found so (PageHitTest).
      if (DWORD h = GraphPartAt(*p, *o, x, y, &found, !DrawsIn2D(*o)); h && Get(h)) {
        *part = found;
        return h;
      }
    }
    if (PAGEHANDLE h = HitObject(*o, x, y)) return h;
  }
  return 0;
}

std::vector<POINT> PageGetFunctionEnds(PAGEHANDLE function, LONG part) {
  std::vector<POINT> out;
  Object* f = Get(function);
  Object* plot = f && f->kind() == PAGE_KIND_FUNCTION ? Get(f->parent()) : nullptr;
  Object* graph = plot && plot->kind() == PAGE_KIND_PLOT ? Get(plot->parent()) : nullptr;
  Object* page = graph && graph->kind() == PAGE_KIND_GRAPH ? Get(graph->parent()) : nullptr;
  if (!page || page->kind() != PAGE_KIND_PAGE || !IntOf(*graph, 589)) return out;
  // A band's area and its two edges are one band.
  LONG first = kPartFunctionLine, last = kPartFunctionLine;
  if (part == kPartConfidenceUpper || part == kPartConfidenceLower) first = kPartConfidenceUpper, last = kPartConfidenceLower;
  if (part == kPartPredictionUpper || part == kPartPredictionLower) first = kPartPredictionUpper, last = kPartPredictionLower;
  EndsCanvas canvas(plot->handle(), first, last);
  DrawOneGraph(*page, *graph, canvas);
  const RECT paper = PaperRect(*page);
  for (const Pt& p : canvas.ends())
    out.push_back(POINT{paper.left + static_cast<LONG>(std::lround(p.x)), paper.top - static_cast<LONG>(std::lround(p.y))});
  return out;
}

LONG PageGetRegressionWord(PAGEHANDLE plot) {
  Object* o = Get(plot);
  if (!o || o->kind() != PAGE_KIND_PLOT) return 0;
  LONG word = IntOf(*o, 794);
  const LONG kind = IntOf(*o, 2561);
  // One line through all the points (0x8, not 0x4 for each curve), the
  // line, and for kind 2 its confidence and prediction bands.
  if (kind == 1 || kind == 2) word = (word & ~0x4) | 0x8 | 0x10 | (kind == 2 ? 0x20 | 0x40 : 0);
  return word;
}

void PageSetPointer(PAGEHANDLE page, LONG x, LONG y) {
  if (Get(page)) Pointers()[page] = POINT{x, y};
}

LONG PageGetPartUnderPointer(PAGEHANDLE object, LONG block[4]) {
  block[0] = block[1] = block[2] = block[3] = 0;
  Object* o = Get(object);
  if (!o) return PAGE_E_BADARG;
  auto at = Pointers().find(o->page());
  if (at == Pointers().end() || !Get(o->page())) return PAGE_OK;
  block[0] = at->second.x, block[1] = at->second.y;
  LONG part = 0;
  PAGEHANDLE hit = PageHitPart(o->page(), block[0], block[1], &part);
  // A plot answers for the parts of its data.
  Object* h = Get(hit);
  if (h && (hit == object || (h->kind() == PAGE_KIND_TUPLE && h->parent() == object))) block[2] = part;
  return PAGE_OK;
}

std::vector<std::string> PageGetDrawNotes(PAGEHANDLE page) {
  auto it = Notes().find(page);
  return it == Notes().end() ? std::vector<std::string>() : it->second;
}
