// Drawing a page: its graphs with frames, axes, grids, every plot family,
// legends, texts, lines, boxes and groups, onto a canvas.
#include "engines/page/page_draw.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <limits>
#include <map>
#include <numeric>

#include "engines/page/page_draw_internal.h"

namespace pageengine {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr COLORREF kNone = PAGE_COLOR_NONE;
constexpr double kLabelSize = 139;  // 10 points
constexpr double kTitleSize = 167;  // 12 points

bool NoColor(COLORREF c) { return (c & 0xFF000000) != 0; }

COLORREF Lighter(COLORREF c, double t) {
  auto mix = [t](int v) { return static_cast<int>(v + (255 - v) * t + 0.5); };
  return RGB(mix(GetRValue(c)), mix(GetGValue(c)), mix(GetBValue(c)));
}

std::vector<PAGEHANDLE> ChildrenOfKind(const Object& o, int kind) {
  std::vector<PAGEHANDLE> out;
  for (PAGEHANDLE c : o.children())
    if (Object* k = Get(c); k && k->kind() == kind) out.push_back(c);
  return out;
}

}  // namespace

bool DrawsIn3D(const Object& graph) {
  LONG type = IntOf(graph, 513);
  if (type == 2 || type == 4) return true;
  if (type == 3 || type == 5 || type == 6) return false;
  // Plots of the 3-D families on a graph of another type still draw in 3-D.
  for (PAGEHANDLE h : ChildrenOfKind(graph, PAGE_KIND_PLOT)) {
    LONG t = IntOf(*Get(h), 769);
    if (t == 5 || t == 6 || t == 8 || t == 11) return true;
  }
  return false;
}

bool DrawsIn2D(const Object& graph) {
  const LONG type = IntOf(graph, 513);
  return type != 3 && type != 5 && type != 6 && !DrawsIn3D(graph);
}

namespace {

struct Frame {
  double x0, y0, x1, y1;  // canvas units: left, top, right, bottom
  double W() const { return x1 - x0; }
  double H() const { return y1 - y0; }
};

struct Ctx {
  Canvas& c;
  RECT paper{};
  std::vector<std::string>* notes = nullptr;
  PAGEHANDLE page = 0;
  bool notify = false;
  bool abandoned = false;
  int steps = 0;
  bool selectedOnly = false;
  // The scales the axes of the graph being drawn were drawn at, for the
  // texts the graph places in its own units.
  std::map<const Object*, Scale> drawnScales{};
  // Only the scales are wanted: a 2-D graph stops once it has them.
  bool scalesOnly = false;
  // Where the selected plots and curves show their marks (page
  // coordinates); null when no one shows them.
  std::vector<POINT>* marks = nullptr;
  double X(double px) const { return px - paper.left; }
  double Y(double py) const { return paper.top - py; }
  void Note(const std::string& s) {
    if (notes && std::find(notes->begin(), notes->end(), s) == notes->end()) notes->push_back(s);
  }
  // Tells the target of a redraw step; true when it asks to stop.
  bool Step() {
    if (abandoned) return true;
    if (!notify) return false;
    LRESULT answer = 0;
    Notify(page, PAGE_NOTIFY_REDRAW_PROGRESS, 0, ++steps, &answer);
    if (answer == 1) abandoned = true;
    return abandoned;
  }
};

Frame FrameOf(const Ctx& ctx, const RECT& r) {
  return Frame{ctx.X(std::min(r.left, r.right)), ctx.Y(std::max(r.top, r.bottom)), ctx.X(std::max(r.left, r.right)),
               ctx.Y(std::min(r.top, r.bottom))};
}

// --- plot looks ---------------------------------------------------------------

// A colour under its repeat (line 1555, symbol 1805, fill 2056): 0 gives
// every curve the colour itself; otherwise the first curve keeps it and the
// next ones step through the stock colours, on from the colour itself when
// it is one of them, so that no later curve takes it again.
COLORREF Repeated(COLORREF base, LONG repeat, int index) {
  if (repeat == 0 || index == 0) return base;
  int from = 0;
  for (int k = 1; k < 16; ++k)
    if (PageGetSchemeColor(0x80001, k) == base) from = k;
  COLORREF c = PageGetSchemeColor(0x80001, (from + index) % 16);
  return NoColor(c) ? base : c;
}

// Repeat schemes of the line and symbol types (1554, 1796): 1 draws none,
// 0xF000 and up step through the types from curve to curve, anything else
// gives every curve the same type.
constexpr LONG kRepeatNone = 1;
bool IsIncrementScheme(LONG repeat) { return repeat >= 0xF000 && repeat <= 0xFFFF; }

// Whether a fill colour repeat gives the colours itself, whatever the fill
// colour: a stepping scheme or a colour scheme's id.
bool SchemeColors(LONG repeat) {
  return IsIncrementScheme(repeat) || (repeat >= 0x80000 && PageGetStockScheme(static_cast<DWORD>(repeat)) != 0);
}

PenStyle LineOf(const Object& plot, int curve) {
  PenStyle p;
  p.color = Repeated(static_cast<COLORREF>(IntOf(plot, 1542)), IntOf(plot, 1555), curve);
  p.width = std::clamp<LONG>(IntOf(plot, 1537), 0, 1000);
  p.type = PenTypeOf(IntOf(plot, 1538));
  // The "none" repeat draws no line; an increment scheme steps through the
  // drawn types, and no line stays none.
  LONG repeat = IntOf(plot, 1554);
  if (repeat == kRepeatNone) p.type = 0;
  else if (IsIncrementScheme(repeat) && p.type > 0) p.type = 1 + (p.type - 1 + curve) % 8;
  return p;
}

struct SymbolLook {
  int type = 1;
  int fill = 0;  // 0 filled with the colour, 1 hollow, 2 white inside
  double radius = 50;
  double outline = 7;
  COLORREF color = 0;
};

SymbolLook SymbolOf(const Object& plot, int curve) {
  SymbolLook s;
  s.type = IntOf(plot, 1794);
  LONG repeat = IntOf(plot, 1796);
  if (repeat == kRepeatNone) s.type = 0;
  else if (IsIncrementScheme(repeat) && s.type > 0) s.type = 1 + (s.type - 1 + curve) % 9;
  LONG adornment = IntOf(plot, 1799);
  s.fill = adornment & 0x10 ? 1 : adornment & 0x20 ? 2 : 0;
  double size = std::clamp<LONG>(IntOf(plot, 1793), 0, 2000);
  s.radius = std::max(0.0, size / 2);
  s.outline = std::clamp<LONG>(IntOf(plot, 1801), 0, 200);
  s.color = Repeated(static_cast<COLORREF>(IntOf(plot, 1802)), IntOf(plot, 1805), curve);
  return s;
}

// Width of a plot's bars or boxes in percent of their spacing: with 828 on,
// 824 in thousandths (0 automatic); else 793 in percent (0 automatic).
double BarWidthPercent(const Object& plot, double automatic) {
  if (IntOf(plot, 828)) {
    const LONG thousandths = IntOf(plot, 824);
    return thousandths > 0 ? std::clamp<LONG>(thousandths, 10, 1000) / 10.0 : automatic;
  }
  return IntOf(plot, 793) > 0 ? std::clamp<LONG>(IntOf(plot, 793), 1, 100) : automatic;
}

// The fill colour of a plot's curve (or of an object, index 0) under its
// repeat (2056). It steps as a line's or a symbol's colour does; a colour
// scheme's id gives each curve its colour of that scheme. A fill colour of
// none has nothing to step from: it stays none, unless a stepping or colour
// scheme gives the colours, the stock colours from the first after black.
COLORREF FillColorOf(COLORREF base, LONG repeat, int index) {
  if (repeat >= 0x80000 && PageGetStockScheme(static_cast<DWORD>(repeat)) != 0) {
    const COLORREF c = PageGetSchemeColor(static_cast<DWORD>(repeat), index % 16);
    return NoColor(c) ? base : c;
  }
  if (NoColor(base)) return IsIncrementScheme(repeat) ? PageGetSchemeColor(0x80001, 1 + index % 15) : base;
  return Repeated(base, repeat, index);
}

FillStyle SolidOf(const Object& o, int index, LONG colorId = 2051) {
  FillStyle f;
  f.pattern = IntOf(o, 2049);
  f.color = FillColorOf(static_cast<COLORREF>(IntOf(o, colorId)), IntOf(o, 2056), index);
  f.patternColor = static_cast<COLORREF>(IntOf(o, 2053));
  if (IntOf(o, 2055) == 1 && f.pattern >= 2) f.pattern = 2 + (f.pattern - 2 + index) % 6;
  return f;
}

// A pie's slices differ whatever the fill colour: each row takes a colour
// of the scheme its fill colour's repeat names, else of the stock colours
// from the first after black.
COLORREF SliceColorOf(const Object& plot, int row) {
  const LONG repeat = IntOf(plot, 2056);
  if (repeat >= 0x80000) {
    const COLORREF c = PageGetSchemeColor(static_cast<DWORD>(repeat), row % 16);
    return NoColor(c) ? static_cast<COLORREF>(IntOf(plot, 2051)) : c;
  }
  return PageGetSchemeColor(0x80001, repeat == 0 ? 1 + row % 15 : (row + 1) % 16);
}

// One symbol; the canvas keeps its pen and fill.
void Symbol(Canvas& c, int type, double x, double y, double r) {
  if (r <= 0 || type <= 0) return;
  switch ((type - 1) % 9 + 1) {
    case 1: c.Ellipse(x, y, r, r); break;
    case 2: c.Rect(x - r * 0.89, y - r * 0.89, x + r * 0.89, y + r * 0.89); break;
    case 3: {
      Pt p[3] = {{x, y - r}, {x + r * 0.87, y + r * 0.5}, {x - r * 0.87, y + r * 0.5}};
      c.Polygon(p, 3);
      break;
    }
    case 4: {
      Pt p[3] = {{x, y + r}, {x + r * 0.87, y - r * 0.5}, {x - r * 0.87, y - r * 0.5}};
      c.Polygon(p, 3);
      break;
    }
    case 5: {
      Pt p[4] = {{x, y - r}, {x + r, y}, {x, y + r}, {x - r, y}};
      c.Polygon(p, 4);
      break;
    }
    case 6: {
      Pt p[4] = {{x - r, y}, {x + r, y}, {x, y - r}, {x, y + r}};
      c.Segments(p, 4);
      break;
    }
    case 7: {
      double d = r * 0.71;
      Pt p[4] = {{x - d, y - d}, {x + d, y + d}, {x - d, y + d}, {x + d, y - d}};
      c.Segments(p, 4);
      break;
    }
    case 8: {
      Pt p[6];
      for (int k = 0; k < 6; ++k) p[k] = {x + r * std::cos(k * M_PI / 3), y + r * std::sin(k * M_PI / 3)};
      c.Polygon(p, 6);
      break;
    }
    default: {
      Pt p[10];
      for (int k = 0; k < 10; ++k) {
        double rr = k % 2 ? r * 0.45 : r;
        double a = -M_PI / 2 + k * M_PI / 5;
        p[k] = {x + rr * std::cos(a), y + rr * std::sin(a)};
      }
      c.Polygon(p, 10);
      break;
    }
  }
}

void UseSymbol(Canvas& c, const SymbolLook& s) {
  c.SetPen(PenStyle{s.color, s.outline, 1});
  FillStyle f;
  f.color = s.fill == 1 ? kNone : s.fill == 2 ? 0xFFFFFF : s.color;
  f.pattern = s.fill == 1 ? 0 : 1;
  c.SetFill(f);
}

// What of the canvas can show (Canvas::ShownArea): shapes lying wholly
// outside it are left out.
class ShownArea {
 public:
  explicit ShownArea(Canvas& c) : limited_(c.ShownArea(&x0_, &y0_, &x1_, &y1_)) {}
  bool limited() const { return limited_; }
  // Whether a shape within the box from (ax0, ay0) to (ax1, ay1), widened
  // by `reach` (half its pen, say), may show.
  bool Meets(double ax0, double ay0, double ax1, double ay1, double reach) const {
    if (!limited_) return true;
    return !(std::max(ax0, ax1) + reach < x0_ || std::min(ax0, ax1) - reach > x1_ ||
             std::max(ay0, ay1) + reach < y0_ || std::min(ay0, ay1) - reach > y1_);
  }
  bool Meets(const Pt& p, double reach) const { return Meets(p.x, p.y, p.x, p.y, reach); }

 private:
  double x0_ = 0, y0_ = 0, x1_ = 0, y1_ = 0;
  bool limited_;
};

// Of like shapes reaching `reach` from their points, those that may widen
// the box a measuring canvas learns (Canvas::InkBoxOnly): within the clip
// (x0, y0)-(x1, y1) the shapes of the outermost points, with those within a
// unit of them (the measure rounds each shape's box out to whole units);
// every shape near the clip's edge; none wholly outside it.
std::vector<Pt> InkEdgeShapes(const std::vector<Pt>& pts, double reach, double x0, double y0, double x1, double y1) {
  // Past the shape's own reach: the measure's rounding, of the shape and of
  // the clip, with room to spare.
  const double r = reach + 3;
  std::vector<Pt> kept, inside;
  double lx = std::numeric_limits<double>::infinity(), ly = lx, hx = -lx, hy = -lx;
  for (const Pt& p : pts) {
    if (!(p.x + r >= x0 && p.x - r <= x1 && p.y + r >= y0 && p.y - r <= y1)) continue;
    if (!(p.x - r >= x0 && p.x + r <= x1 && p.y - r >= y0 && p.y + r <= y1)) {
      kept.push_back(p);
      continue;
    }
    inside.push_back(p);
    lx = std::min(lx, p.x), hx = std::max(hx, p.x), ly = std::min(ly, p.y), hy = std::max(hy, p.y);
  }
  for (const Pt& p : inside)
    if (p.x <= lx + 1 || p.x >= hx - 1 || p.y <= ly + 1 || p.y >= hy - 1) kept.push_back(p);
  return kept;
}

void Symbols(Canvas& c, const SymbolLook& s, const std::vector<Pt>& all) {
  if (s.type <= 0 || s.radius <= 0) return;
  // Every symbol lies within its radius of its point, its outline half the
  // pen beyond.
  const double reach = s.radius + std::max(0.0, s.outline) / 2;
  const ShownArea area(c);
  std::vector<Pt> kept;
  bool some = false;
  if (double x0, y0, x1, y1; c.InkBoxOnly(&x0, &y0, &x1, &y1)) {
    kept = InkEdgeShapes(all, std::max(reach, s.radius + 0.5), x0, y0, x1, y1);
    some = true;
  } else if (area.limited()) {
    kept.reserve(all.size());
    for (const Pt& p : all)
      if (area.Meets(p, reach)) kept.push_back(p);
    some = true;
  }
  const std::vector<Pt>& pts = some ? kept : all;
  UseSymbol(c, s);
  for (const Pt& p : pts) Symbol(c, s.type, p.x, p.y, s.radius);
  if (s.fill == 2) {
    c.SetFill(FillStyle{s.color, 1, 0});
    for (const Pt& p : pts) c.Ellipse(p.x, p.y, s.radius * 0.25, s.radius * 0.25);
  }
}

// A line through the points, broken where a point is missing; curve kind 1
// smooths it, 3 to 6 draw steps (CurveKind, 822): 3 along x then y, 4
// along y then x, 5 turning at the midpoints in x, 6 at those in y.
void Curve(Canvas& c, const std::vector<Pt>& pts, int kind) {
  std::vector<Pt> run;
  auto flush = [&] {
    if (run.size() >= 2) {
      if (kind >= 3 && kind <= 6) {
        std::vector<Pt> steps{run[0]};
        for (size_t i = 1; i < run.size(); ++i) {
          const Pt a = run[i - 1], b = run[i];
          const double xm = (a.x + b.x) / 2, ym = (a.y + b.y) / 2;
          switch (kind) {
            case 3: steps.push_back({b.x, a.y}); break;
            case 4: steps.push_back({a.x, b.y}); break;
            case 5: steps.push_back({xm, a.y}), steps.push_back({xm, b.y}); break;
            default: steps.push_back({a.x, ym}), steps.push_back({b.x, ym}); break;
          }
          steps.push_back(b);
        }
        c.Polyline(steps.data(), steps.size());
      } else if (kind == 1 && run.size() >= 3 && run.size() < 200000) {
        std::vector<Pt> smooth;
        for (size_t i = 0; i + 1 < run.size(); ++i) {
          Pt p0 = run[i ? i - 1 : 0], p1 = run[i], p2 = run[i + 1], p3 = run[std::min(i + 2, run.size() - 1)];
          for (int k = 0; k < 8; ++k) {
            double t = k / 8.0, t2 = t * t, t3 = t2 * t;
            auto cr = [&](double a, double b, double cc, double d) {
              return 0.5 * (2 * b + (-a + cc) * t + (2 * a - 5 * b + 4 * cc - d) * t2 + (-a + 3 * b - 3 * cc + d) * t3);
            };
            smooth.push_back({cr(p0.x, p1.x, p2.x, p3.x), cr(p0.y, p1.y, p2.y, p3.y)});
          }
        }
        smooth.push_back(run.back());
        c.Polyline(smooth.data(), smooth.size());
      } else {
        c.Polyline(run.data(), run.size());
      }
    }
    run.clear();
  };
  for (const Pt& p : pts) {
    if (std::isfinite(p.x) && std::isfinite(p.y)) run.push_back(p);
    else flush();
  }
  flush();
}

// How a plot's points are joined: its curve kind (822), else the line
// shape the graph styles give (792): 6 spline, 4 vertical steps, 5
// horizontal steps, 3 and 2 vertical and horizontal midpoint steps.
int CurveKindOf(const Object& plot) {
  if (const LONG kind = IntOf(plot, 822)) return static_cast<int>(kind);
  switch (IntOf(plot, 792)) {
    case 6: return 1;
    case 4: return 3;
    case 5: return 4;
    case 3: return 5;
    case 2: return 6;
    default: return 0;
  }
}

// A line of text whose "^{...}" parts are raised and "_{...}" parts lowered,
// both at two thirds of the size; other characters (symbols included) are
// drawn as they are.
struct Run {
  std::string text;
  int shift;  // 1 raised, -1 lowered
};

std::vector<Run> RunsOf(const std::string& line) {
  std::vector<Run> runs{{"", 0}};
  for (size_t i = 0; i < line.size(); ++i) {
    if ((line[i] == '^' || line[i] == '_') && i + 1 < line.size() && line[i + 1] == '{') {
      size_t end = line.find('}', i + 2);
      if (end != std::string::npos) {
        runs.push_back({line.substr(i + 2, end - i - 2), line[i] == '^' ? 1 : -1});
        runs.push_back({"", 0});
        i = end;
        continue;
      }
    }
    runs.back().text += line[i];
  }
  runs.erase(std::remove_if(runs.begin(), runs.end(), [](const Run& r) { return r.text.empty(); }), runs.end());
  return runs;
}

void TextLine(Canvas& c, double x, double y, const std::string& line, const FontStyle& font, double degrees, int align,
              int valign = 0) {
  std::vector<Run> runs = RunsOf(line);
  if (runs.size() == 1 && runs[0].shift == 0) {
    c.Text(x, y, line, font, degrees, align, valign);
    return;
  }
  if (valign) {
    double w, h;
    c.Measure("X", font, &w, &h);
    double a = degrees * M_PI / 180;
    x -= h * valign / 2.0 * std::sin(a);
    y -= h * valign / 2.0 * std::cos(a);
  }
  FontStyle small = font;
  small.size = font.size * 2 / 3;
  double total = 0;
  std::vector<double> widths;
  for (const Run& r : runs) {
    double w, h;
    c.Measure(r.text, r.shift ? small : font, &w, &h);
    widths.push_back(w);
    total += w;
  }
  double a = degrees * M_PI / 180, ca = std::cos(a), sa = std::sin(a);
  double along = -total * align / 2.0;
  for (size_t k = 0; k < runs.size(); ++k) {
    // Raised parts sit a third of the size higher, lowered ones lower.
    double up = runs[k].shift > 0 ? -font.size * 0.05 : runs[k].shift < 0 ? font.size * 0.45 : 0;
    c.Text(x + along * ca + up * sa, y - along * sa + up * ca, runs[k].text, runs[k].shift ? small : font, degrees, 0, 0);
    along += widths[k];
  }
}

// The curve through a plot's points (missing ones break it) and their
// symbols, tagged as the line and the symbols of `data` (the tuple).
void LineAndSymbols(Canvas& c, Object& plot, DWORD data, int index, const std::vector<Pt>& pts, int curveKind) {
  PenStyle line = LineOf(plot, index);
  if (line.type) {
    PartTag tag(c, data, kPartLine);
    c.SetPen(line);
    Curve(c, pts, curveKind);
  }
  std::vector<Pt> shown;
  shown.reserve(pts.size());
  for (const Pt& p : pts)
    if (std::isfinite(p.x) && std::isfinite(p.y)) shown.push_back(p);
  PartTag tag(c, data, kPartSymbols);
  Symbols(c, SymbolOf(plot, index), shown);
}

// --- selection marks ----------------------------------------------------------

// A selected plot, or a selected curve (tuple) of one, shows small marks on
// what it draws, which the page window draws over the page with the other
// handles: on at most so many of a curve's points, spread by index from its
// first to its last, whatever the number of points; a curve drawn as a line
// without symbols has its ends and a few points between marked.
constexpr size_t kMarksOnPoints = 24;
constexpr size_t kMarksOnLine = 7;
// Where a point picked is not drawn (missing, or outside the frame), the
// nearest one drawn within so many places of it takes its mark.
constexpr size_t kMarkReach = 8;

// Notes the marks of a curve of `n` points when its plot or its tuple is
// selected: `at(i)` is where point i stands on the canvas (NaN coordinates
// where it is not drawn), and only points within `shown` are marked. Only
// the points picked are asked for.
template <class PointAt>
void NoteMarks(Ctx& ctx, const Object& plot, const Object* tuple, bool lineOnly, size_t n, const Frame& shown,
               const PointAt& at) {
  if (!ctx.marks || n == 0 || !(plot.selected() || (tuple && tuple->selected()))) return;
  const size_t most = std::min(n, lineOnly ? kMarksOnLine : kMarksOnPoints);
  auto drawn = [&](size_t i, Pt* p) {
    *p = at(i);
    return std::isfinite(p->x) && std::isfinite(p->y) && p->x >= shown.x0 && p->x <= shown.x1 && p->y >= shown.y0 &&
           p->y <= shown.y1;
  };
  for (size_t k = 0; k < most; ++k) {
    const size_t pick = most == 1 ? 0 : static_cast<size_t>(std::llround(static_cast<double>(k) * (n - 1) / (most - 1)));
    Pt p{};
    for (size_t d = 0; d <= kMarkReach; ++d) {
      if (pick + d < n && drawn(pick + d, &p)) break;
      if (d > 0 && d <= pick && drawn(pick - d, &p)) break;
      p = Pt{kNaN, kNaN};
    }
    if (!std::isfinite(p.x)) continue;
    const POINT mark{ctx.paper.left + static_cast<LONG>(std::lround(p.x)), ctx.paper.top - static_cast<LONG>(std::lround(p.y))};
    if (ctx.marks->empty() || ctx.marks->back().x != mark.x || ctx.marks->back().y != mark.y) ctx.marks->push_back(mark);
  }
}

// Whether a curve is drawn as a line alone: no symbols on it.
bool LineAlone(const Object& plot, int curve) {
  const SymbolLook s = SymbolOf(plot, curve);
  return LineOf(plot, curve).type != 0 && !(s.type > 0 && s.radius > 0);
}

// Everywhere: no bounds.
constexpr Frame kAnywhere{-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};

// --- 2-D graphs ---------------------------------------------------------------

struct AxisInfo {
  Object* axis = nullptr;
  int dim = 1;
  int side = 1;  // 1 bottom or left, 2 top or right
  double lo = std::numeric_limits<double>::infinity();
  double hi = -std::numeric_limits<double>::infinity();
  Scale scale;
  // On a category axis: the labels of its places, from the first tuple
  // plotted on it.
  std::vector<std::string> categories;
  bool categorized = false;
  // The spacing of bars standing along the axis (0 none) and how far they
  // reach.
  double barSpacing = 0, barLo = kNaN, barHi = kNaN;
  void Take(double v) {
    if (!std::isfinite(v)) return;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  int seen = 0;  // finite values offered
  void TakeForScale(double v, int type) {
    if (!std::isfinite(v)) return;
    ++seen;
    if (IsLog(type) && v <= 0) return;
    if ((type == 4 && (v <= 0 || v >= 100)) || ((type == 5 || type == 6) && (v <= 0 || v >= 1))) return;
    Take(v);
  }
};

struct Curve2D {
  Object* plot;
  Object* tuple;
  int index;
  std::vector<double> x, y;
  std::vector<double> ex, ey, exLow, eyLow;  // error sizes
  // Where each stacked bar starts (missing: at the value axis's base).
  std::vector<double> stackFrom;
  // Where the points stand on the canvas.
  std::vector<Pt> pts;
  // Along x and y: a missing low error draws no bar (computed errors, or
  // one of two error columns deleted from the worksheet); otherwise the bar
  // below is as long as the one above.
  bool lowAlone[2] = {false, false};
};

bool IsBar(LONG plotType) { return plotType == 2 || plotType == 3; }
// A box plot, or any plot of a box-plot graph, draws boxes.
bool DrawsBoxes(const Object& plot, const Object& graph) { return IntOf(plot, 769) == 4 || IntOf(graph, 513) == 7; }
// Bars lie along x in styles 3 and 13, and in those with x error bars.
bool Horizontal(const Object& plot) {
  LONG style = IntOf(plot, 832);
  return style == 3 || style == 13 || style == 4 || style == 11 || style == 15;
}


AxisInfo* InfoOf(std::vector<AxisInfo>& infos, Object* axis, int dim) {
  for (AxisInfo& a : infos)
    if (a.axis == axis && a.dim == dim) return &a;
  return nullptr;
}

struct Box {
  double q1, med, q3, lo, hi;
  std::vector<double> outliers;
};

double Percentile(const std::vector<double>& v, double p, int method) {
  if (v.empty()) return kNaN;
  if (method == 1) {
    size_t k = static_cast<size_t>(std::ceil(p * v.size()));
    return v[std::clamp<size_t>(k, 1, v.size()) - 1];
  }
  double pos = p * (v.size() - 1);
  size_t i = static_cast<size_t>(pos);
  double f = pos - i;
  return i + 1 < v.size() ? v[i] * (1 - f) + v[i + 1] * f : v[i];
}

// A box of the values; the whiskers end at the percentile given (0.10: the
// 10th and 90th).
Box BoxOf(std::vector<double> v, int method, double whisker) {
  v.erase(std::remove_if(v.begin(), v.end(), [](double d) { return !std::isfinite(d); }), v.end());
  std::sort(v.begin(), v.end());
  Box b{kNaN, kNaN, kNaN, kNaN, kNaN, {}};
  if (v.empty()) return b;
  b.q1 = Percentile(v, 0.25, method);
  b.med = Percentile(v, 0.5, method);
  b.q3 = Percentile(v, 0.75, method);
  if (v.size() >= 3) {
    b.lo = Percentile(v, whisker, method);
    b.hi = Percentile(v, 1 - whisker, method);
    for (double d : v)
      if (d < b.lo || d > b.hi) b.outliers.push_back(d);
  } else {
    b.lo = v.front();
    b.hi = v.back();
  }
  return b;
}

// Student's t quantile for a two-sided 95% band (Cornish-Fisher series).
double T95(double nu) {
  const double z = 1.959963984540054;
  if (nu < 1) return kNaN;
  if (nu == 1) return 12.706;
  if (nu == 2) return 4.303;
  double z3 = z * z * z, z5 = z3 * z * z, z7 = z5 * z * z;
  return z + (z3 + z) / (4 * nu) + (5 * z5 + 16 * z3 + 3 * z) / (96 * nu * nu) +
         (3 * z7 + 19 * z5 + 17 * z3 - 15 * z) / (384 * nu * nu * nu);
}

// The pen of a line object.
PenStyle PenOf(const Object& line) {
  return PenStyle{static_cast<COLORREF>(IntOf(line, 1542)), static_cast<double>(std::clamp<LONG>(IntOf(line, 1537), 0, 1000)),
                  PenTypeOf(IntOf(line, 1538))};
}

// The pen of an axis side's line; false when the side draws nothing (no
// line, no line type, the "none" repeat or no colour).
bool SidePen(const Object& ax, LONG side, PenStyle* pen) {
  Object* line = AxisSideLine(ax, side);
  if (!line) return false;
  *pen = PenOf(*line);
  return pen->type != 0 && !NoColor(pen->color) && IntOf(*line, 1554) != kRepeatNone;
}

// The smallest distance between bar positions (1 for a single position).
double BarSpacing(const std::vector<double>& pos) {
  std::vector<double> p;
  for (double v : pos)
    if (std::isfinite(v)) p.push_back(v);
  std::sort(p.begin(), p.end());
  double best = 0;
  for (size_t i = 1; i < p.size(); ++i) {
    double d = p[i] - p[i - 1];
    if (d > 0 && (best == 0 || d < best)) best = d;
  }
  return best > 0 ? best : 1;
}

// How far bars at the positions `pos` reach along their axis: 0.6 of their
// spacing past the outer positions, missing ones left out. False when no
// position is there.
bool BarReach(const std::vector<double>& pos, double* lo, double* hi) {
  double step = BarSpacing(pos) * 0.6;
  *lo = std::numeric_limits<double>::infinity(), *hi = -*lo;
  for (double v : pos)
    if (std::isfinite(v - step) && std::isfinite(v + step))
      *lo = std::min(*lo, v - step), *hi = std::max(*hi, v + step);
  return *lo <= *hi;
}

// Every how many places a category axis labels so that its labels do not
// run into each other: (dx, dy) is the step from one place to the next on
// the canvas; a turned label is as wide as it is high.
int CategoryLabelEvery(Canvas& c, const std::vector<Tick>& ticks, const FontStyle& font, double dx, double dy,
                       bool turned = false) {
  double w = 0, h = 0;
  for (const Tick& t : ticks) {
    if (t.label.empty()) continue;
    double tw, th;
    c.Measure(t.label, font, &tw, &th);
    w = std::max(w, turned ? th : tw), h = std::max(h, turned ? tw : th);
  }
  const double gap = 40;
  auto need = [gap](double size, double step) {
    step = std::fabs(step);
    return step > 0 ? std::ceil((size + gap) / step - 1e-9) : std::numeric_limits<double>::infinity();
  };
  double every = std::min(need(w, dx), need(h, dy));
  return every > 1 && std::isfinite(every) ? static_cast<int>(std::min(every, 1e6)) : 1;
}

// The ticks of a category scale: each place, every k-th one where the
// labels would meet.
std::vector<Tick> ThinnedCategoryTicks(Canvas& c, const Scale& s, const std::vector<std::string>& labels,
                                       const FontStyle& font, double dx, double dy, bool turned = false) {
  std::vector<Tick> ticks = CategoryTicks(s, labels, 1);
  if (ticks.size() < 2) return ticks;
  int every = CategoryLabelEvery(c, ticks, font, dx, dy, turned);
  return every <= 1 ? ticks : CategoryTicks(s, labels, every);
}

class Graph2D {
 public:
  Graph2D(Ctx& ctx, Object& graph, const Frame& f) : ctx_(ctx), c_(ctx.c), g_(graph), f_(f) {}

  void Draw() {
    Gather();
    for (AxisInfo& a : axes_) {
      if (!(a.lo <= a.hi) && a.seen > 0) ctx_.Note("values outside what the axis's scale can show are left out");
      if (!(a.lo <= a.hi)) {
        a.lo = 0, a.hi = 10;
        if (a.scale.type != 1) a.lo = 1;
      }
      a.scale = MakeScale(a.axis, a.lo, a.hi, a.barLo == a.lo ? a.barSpacing : 0, a.barHi == a.hi ? a.barSpacing : 0);
      if (!a.scale.note.empty()) ctx_.Note(a.scale.note);
      if (a.axis && IntOf(*a.axis, 1083)) {
        double length = a.dim == 1 ? f_.W() : f_.H();
        double gap = IntOf(*a.axis, 1084) > 0 ? IntOf(*a.axis, 1084) : 100;
        if (length > 0) a.scale.SetBreak(DoubleOf(*a.axis, 1085), DoubleOf(*a.axis, 1086), gap / length);
      }
      if (a.axis) ctx_.drawnScales[a.axis] = a.scale;
    }
    if (ctx_.scalesOnly) return;
    Grids();
    for (Curve2D& cv : curves_) {
      AxisInfo* ax = Info(*cv.plot, 1);
      AxisInfo* ay = Info(*cv.plot, 2);
      cv.pts.resize(std::min(cv.x.size(), cv.y.size()));
      for (size_t i = 0; i < cv.pts.size(); ++i) cv.pts[i] = {Tame(PX(ax, cv.x[i])), Tame(PY(ay, cv.y[i]))};
      const bool lineAlone = !Boxed(*cv.plot) && !IsBar(IntOf(*cv.plot, 769)) && LineAlone(*cv.plot, cv.index);
      NoteMarks(ctx_, *cv.plot, cv.tuple, lineAlone, cv.pts.size(),
                Frame{f_.x0 - 1, f_.y0 - 1, f_.x1 + 1, f_.y1 + 1}, [&cv](size_t i) { return cv.pts[i]; });
    }
    c_.PushClip(f_.x0 - clipPad_, f_.y0 - clipPad_, f_.x1 + clipPad_, f_.y1 + clipPad_);
    // Regression bands and the areas under curves lie under every plot's
    // lines, bars, boxes and symbols, so that a later curve's fill hides
    // none of an earlier one's.
    for (Object* plot : plots_) {
      if (ctx_.Step()) break;
      DrawFills(*plot);
    }
    for (Object* plot : plots_) {
      if (ctx_.abandoned) break;
      DrawPlot(*plot);
    }
    // Regression and reference lines, and the reference lines' labels, lie
    // over every plot's bars, areas and symbols, so that none hides them.
    c_.PushClip(f_.x0, f_.y0, f_.x1, f_.y1);
    for (Object* plot : plots_) {
      if (ctx_.abandoned) break;
      DrawPlotLines(*plot);
    }
    c_.PopClip();
    c_.PopClip();
    FrameAndAxes();
  }

 private:
  void Gather() {
    for (PAGEHANDLE h : ChildrenOfKind(g_, PAGE_KIND_PLOT)) plots_.push_back(Get(h));
    for (PAGEHANDLE h : ChildrenOfKind(g_, PAGE_KIND_AXIS)) {
      Object* a = Get(h);
      int dim = std::clamp<LONG>(IntOf(*a, 1026), 1, 2);
      int n = 0;
      for (const AxisInfo& i : axes_) n += i.dim == dim;
      AxisInfo info;
      info.axis = a;
      info.dim = dim;
      info.side = n == 0 ? 1 : 2;
      info.scale.type = IntOf(*a, 1025);
      axes_.push_back(info);
    }
    for (int d = 1; d <= 2; ++d)
      if (!std::any_of(axes_.begin(), axes_.end(), [d](const AxisInfo& a) { return a.dim == d; })) {
        AxisInfo info;
        info.dim = d;
        axes_.push_back(info);
      }
    int index = 0;
    for (Object* plot : plots_) {
      LONG type = IntOf(*plot, 769);
      AxisInfo* ax = Info(*plot, 1);
      AxisInfo* ay = Info(*plot, 2);
      double symbolPad = SymbolOf(*plot, 0).radius + 20;
      clipPad_ = std::max(clipPad_, std::min(symbolPad, 300.0));
      if (Boxed(*plot)) {
        GatherBoxes(*plot, ax, ay);
        continue;
      }
      std::vector<double> stackUp, stackDown;
      // The curve the points of the plot's tuples join where each tuple
      // makes one point of computed values (styles 4, 5 and 6).
      size_t joined = curves_.size() + 1;
      int curve = 0;
      for (PAGEHANDLE th : ChildrenOfKind(*plot, PAGE_KIND_TUPLE)) {
        Object* t = Get(th);
        Curve2D cv{plot, t, curve++, TupleColumn(*plot, *t, 1), TupleColumn(*plot, *t, 2), {}, {}, {}, {}, {}, {}};
        // On a category axis a row stands at its place, whatever its cell
        // holds.
        for (AxisInfo* a : {ax, ay}) {
          if (!a || a->scale.type != kCategoryScale) continue;
          std::vector<std::string> labels;
          (a == ax ? cv.x : cv.y) = TuplePlaces(*plot, *t, a->dim, a->categorized ? nullptr : &labels);
          if (!a->categorized) a->categories = std::move(labels), a->categorized = true;
        }
        LONG style = IntOf(*plot, 832);
        const bool errors = type == 1 || type == 2;
        PlottedValues computed;
        const bool places[2] = {ax && ax->scale.type == kCategoryScale, ay && ay->scale.type == kCategoryScale};
        const bool computes = errors && ComputedValues(*plot, *t, cv.index, places, &computed);
        if (computes) {
          cv.x = std::move(computed.x), cv.y = std::move(computed.y);
          cv.ex = std::move(computed.ex), cv.exLow = std::move(computed.exLow);
          cv.ey = std::move(computed.ey), cv.eyLow = std::move(computed.eyLow);
          cv.lowAlone[0] = cv.lowAlone[1] = true;
        }
        size_t n = std::min(cv.x.size(), cv.y.size());
        cv.x.resize(n), cv.y.resize(n);
        // Every place of the plotted rows is on the axis, an empty one too.
        for (AxisInfo* a : {ax, ay})
          if (a && a->scale.type == kCategoryScale && n > 0) a->Take(1), a->Take(static_cast<double>(n));
        if (!computes && errors && (style == 4 || style == 6 || style == 11 || style == 15)) {
          cv.ex = TupleColumn(*plot, *t, 1, 1);
          cv.exLow = TupleColumn(*plot, *t, 1, 2);
        }
        if (!computes && errors && (style == 5 || style == 6 || style == 12 || style == 16)) {
          cv.ey = TupleColumn(*plot, *t, 2, 1);
          cv.eyLow = TupleColumn(*plot, *t, 2, 2);
        }
        // Errors named by worksheet column (the plain error-bar styles).
        if (!computes && errors) {
          if (cv.ex.empty()) TupleErrorColumns(*plot, *t, 1, &cv.ex, &cv.exLow, &cv.lowAlone[0]);
          if (cv.ey.empty()) TupleErrorColumns(*plot, *t, 2, &cv.ey, &cv.eyLow, &cv.lowAlone[1]);
        }
        bool horizontal = IsBar(type) && Horizontal(*plot);
        std::vector<double>& value = horizontal ? cv.x : cv.y;
        AxisInfo* va = horizontal ? ax : ay;
        AxisInfo* pa = horizontal ? ay : ax;
        if (type == 3) {
          // Stacked bars: a positive value starts where the positive ones
          // before it ended, a negative one where the negative ones did;
          // the first of each sign on the base.
          stackUp.resize(std::max(stackUp.size(), n), kNaN);
          stackDown.resize(std::max(stackDown.size(), n), kNaN);
          cv.stackFrom.assign(n, kNaN);
          for (size_t i = 0; i < n; ++i) {
            if (!std::isfinite(value[i])) continue;
            double& top = value[i] < 0 ? stackDown[i] : stackUp[i];
            cv.stackFrom[i] = top;
            top = (std::isfinite(top) ? top : 0) + value[i];
            value[i] = top;
          }
        }
        for (size_t i = 0; i < n; ++i) {
          double ex = At(cv.ex, i), ey = At(cv.ey, i);
          double exl = LowError(cv.exLow, i, ex, cv.lowAlone[0]), eyl = LowError(cv.eyLow, i, ey, cv.lowAlone[1]);
          if (ax) ax->TakeForScale(cv.x[i], ax->scale.type);
          if (ay) ay->TakeForScale(cv.y[i], ay->scale.type);
          if (ax && std::isfinite(ex)) ax->TakeForScale(cv.x[i] + ex, ax->scale.type);
          if (ax && std::isfinite(exl)) ax->TakeForScale(cv.x[i] - exl, ax->scale.type);
          if (ay && std::isfinite(ey)) ay->TakeForScale(cv.y[i] + ey, ay->scale.type);
          if (ay && std::isfinite(eyl)) ay->TakeForScale(cv.y[i] - eyl, ay->scale.type);
        }
        if (IsBar(type)) {
          if (va && va->scale.type == 1) va->Take(0);
          double lo, hi;
          // A category axis keeps a half place either side of its places.
          const std::vector<double>& places = horizontal ? cv.y : cv.x;
          if (pa && pa->scale.type != kCategoryScale && BarReach(places, &lo, &hi)) {
            pa->Take(lo), pa->Take(hi);
            pa->barSpacing = std::max(pa->barSpacing, BarSpacing(places));
            pa->barLo = std::isnan(pa->barLo) ? lo : std::min(pa->barLo, lo);
            pa->barHi = std::isnan(pa->barHi) ? hi : std::max(pa->barHi, hi);
          }
        }
        size_t shown = 0;
        for (size_t i = 0; i < n; ++i) shown += std::isfinite(cv.x[i]) && std::isfinite(cv.y[i]);
        if (shown == 0) ctx_.Note(n == 0 ? "a plot has no values to draw" : "a plot's values are all missing");
        if (computes && style >= 4 && style <= 6) {
          if (joined < curves_.size()) {
            Curve2D& to = curves_[joined];
            for (auto member : {&Curve2D::x, &Curve2D::y, &Curve2D::ex, &Curve2D::exLow, &Curve2D::ey, &Curve2D::eyLow})
              (to.*member).insert((to.*member).end(), (cv.*member).begin(), (cv.*member).end());
            continue;
          }
          joined = curves_.size();
        }
        curves_.push_back(std::move(cv));
      }
      (void)index;
      ++index;
    }
  }

  static double At(const std::vector<double>& v, size_t i) { return i < v.size() ? v[i] : kNaN; }
  // A point's error below, of the sizes `low`; `up` its error above.
  static double LowError(const std::vector<double>& low, size_t i, double up, bool alone) {
    const double l = At(low, i);
    return std::isfinite(l) || alone ? l : up;
  }

  AxisInfo* Info(Object& plot, int dim) {
    Object* a = PlotAxisOf(plot, dim);
    if (AxisInfo* i = InfoOf(axes_, a, dim)) return i;
    for (AxisInfo& i : axes_)
      if (i.dim == dim) return &i;
    return nullptr;
  }

  struct BoxSet {
    Object* plot;
    std::vector<Box> boxes;
    // Where each box stands along the other axis, and the room a box has
    // there (the nearest two places' distance).
    std::vector<double> at;
    // The tuple each box shows a column of.
    std::vector<DWORD> tuples;
    double room = 1;
    // Boxes lying along x: their values are in x columns, their places on y.
    bool across = false;
  };
  std::vector<BoxSet> boxSets_;

  void GatherBoxes(Object& plot, AxisInfo* ax, AxisInfo* ay) {
    BoxSet set{&plot, {}, {}, {}};
    int method = IntOf(plot, 864);
    int curve = 0;
    for (PAGEHANDLE th : ChildrenOfKind(plot, PAGE_KIND_TUPLE)) {
      Object* t = Get(th);
      // The tuple's values at their boxes' places, for the plot's
      // regression and reference lines.
      Curve2D points{&plot, t, curve++, {}, {}, {}, {}, {}, {}, {}, {}};
      // A box for every column of the values' dimension.
      int dim = IntOf(*t, 2312, 2) >= 0 ? 2 : 1;
      LONG whisker = IntOf(plot, 805, dim);
      double share = (whisker > 0 ? std::min<LONG>(whisker, 49) : 10) / 100.0;
      if (set.boxes.empty()) set.across = dim == 1;
      // The boxes stand at places 1, 2 ... along the other axis; on a
      // category axis the cells of the first column plotted there name them,
      // row by row. On a date or time axis each stands at the day its row
      // of that column holds.
      const int placeDim = 3 - dim;
      AxisInfo* places = dim == 2 ? ax : ay;
      const bool bound = IntOf(*t, 2312, placeDim) >= 0;
      if (places && places->scale.type == kCategoryScale && !places->categorized && bound) {
        TuplePlaces(plot, *t, placeDim, &places->categories);
        places->categorized = true;
      }
      const bool days = places && bound && (places->scale.type == 7 || places->scale.type == 8);
      const std::vector<double> dates = days ? TupleColumn(plot, *t, placeDim) : std::vector<double>();
      for (int k = 0; k < TupleColumnCount(*t, dim); ++k) {
        std::vector<double> values = TupleColumn(plot, *t, dim, k);
        set.at.push_back(days ? At(dates, static_cast<size_t>(k)) : static_cast<double>(set.boxes.size() + 1));
        set.tuples.push_back(t->handle());
        std::vector<double>& along = dim == 2 ? points.y : points.x;
        std::vector<double>& across = dim == 2 ? points.x : points.y;
        along.insert(along.end(), values.begin(), values.end());
        across.resize(along.size(), set.at.back());
        set.boxes.push_back(BoxOf(std::move(values), method, share));
      }
      curves_.push_back(std::move(points));
    }
    std::vector<double> sorted;
    for (double a : set.at)
      if (std::isfinite(a)) sorted.push_back(a);
    std::sort(sorted.begin(), sorted.end());
    double room = 0;
    for (size_t i = 1; i < sorted.size(); ++i)
      if (double gap = sorted[i] - sorted[i - 1]; gap > 0 && (room == 0 || gap < room)) room = gap;
    if (room > 0) set.room = room;
    AxisInfo* values = set.across ? ax : ay;
    AxisInfo* places = set.across ? ay : ax;
    for (size_t i = 0; i < set.boxes.size(); ++i) {
      const Box& b = set.boxes[i];
      if (values) {
        values->Take(b.lo), values->Take(b.hi);
        for (double o : b.outliers) values->Take(o);
      }
      if (places && std::isfinite(set.at[i])) places->Take(set.at[i] - set.room / 2), places->Take(set.at[i] + set.room / 2);
    }
    if (set.boxes.empty()) ctx_.Note("a box plot has no values to draw");
    boxSets_.push_back(std::move(set));
  }

  double PX(const AxisInfo* a, double v) const {
    double f = a ? a->scale.Frac(v) : kNaN;
    return f_.x0 + f * f_.W();
  }
  double PY(const AxisInfo* a, double v) const {
    double f = a ? a->scale.Frac(v) : kNaN;
    return f_.y1 - f * f_.H();
  }
  // Keeps far-off values within reach of the canvas's numbers.
  static double Tame(double v) { return std::isfinite(v) ? std::clamp(v, -1e6, 1e6) : v; }

  bool Boxed(const Object& plot) const { return DrawsBoxes(plot, g_); }

  std::vector<Curve2D*> CurvesOf(const Object& plot) {
    std::vector<Curve2D*> mine;
    for (Curve2D& cv : curves_)
      if (cv.plot == &plot) mine.push_back(&cv);
    return mine;
  }

  // A plot's regression bands, then the areas under its curves.
  void DrawFills(Object& plot) {
    AxisInfo* ax = Info(plot, 1);
    AxisInfo* ay = Info(plot, 2);
    const std::vector<Curve2D*> mine = CurvesOf(plot);
    c_.PushClip(f_.x0, f_.y0, f_.x1, f_.y1);
    c_.Tag(0, 0);
    DrawFunction(plot, ax, ay, mine, kFunctionConfidence | kFunctionPrediction);
    if (!Boxed(plot) && !IsBar(IntOf(plot, 769))) {
      // A complex area (866) fills each curve's band down to the curve
      // before it, so that no band covers another.
      const bool between = IntOf(plot, 866) != 0;
      const Curve2D* below = nullptr;
      for (Curve2D* cv : mine) {
        c_.Tag(cv->tuple ? cv->tuple->handle() : 0, kPartFill);
        DrawArea(plot, *cv, cv->pts, ax, ay, between ? below : nullptr);
        below = cv;
      }
    }
    c_.Tag(0, 0);
    c_.PopClip();
  }

  void DrawPlot(Object& plot) {
    LONG type = IntOf(plot, 769);
    if (Boxed(plot)) {
      for (BoxSet& s : boxSets_)
        if (s.plot == &plot) DrawBoxes(s);
      return;
    }
    AxisInfo* ax = Info(plot, 1);
    AxisInfo* ay = Info(plot, 2);
    const std::vector<Curve2D*> mine = CurvesOf(plot);
    int group = 0;
    for (Curve2D* cv : mine) {
      const DWORD data = cv->tuple ? cv->tuple->handle() : 0;
      // Bars, areas and lines stop at the frame; only symbols (and their
      // labels) may stand over its edge.
      c_.PushClip(f_.x0, f_.y0, f_.x1, f_.y1);
      if (IsBar(type)) {
        std::vector<Pt> ends;
        {
          PartTag bars(c_, data, kPartFill);
          DrawBars(*cv, ax, ay, type == 3 ? 0 : group, type == 3 ? 1 : static_cast<int>(mine.size()), &ends);
        }
        c_.Tag(data, kPartErrorBars);
        DrawErrorBars(plot, *cv, ends, ax, ay);
        c_.Tag(0, 0);
        c_.PopClip();
        ++group;
        continue;
      }
      const std::vector<Pt>& pts = cv->pts;
      PenStyle line = LineOf(plot, cv->index);
      c_.Tag(data, kPartDropLines);
      DrawDropLines(plot, pts, line);
      if (line.type != 0) {
        c_.Tag(data, kPartLine);
        c_.SetPen(line);
        Curve(c_, pts, CurveKindOf(plot));
      }
      c_.Tag(data, kPartErrorBars);
      DrawErrorBars(plot, *cv, pts, ax, ay);
      c_.PopClip();
      SymbolLook s = SymbolOf(plot, cv->index);
      std::vector<Pt> shown;
      shown.reserve(pts.size());
      for (const Pt& p : pts)
        if (std::isfinite(p.x) && std::isfinite(p.y)) shown.push_back(p);
      // The values written beside the symbols are the symbols' too.
      c_.Tag(data, kPartSymbols);
      Symbols(c_, s, shown);
      if (IntOf(plot, 819)) ValueLabels(*cv, pts, s);
      c_.Tag(0, 0);
    }
  }

  // The area under a curve: 824 names the side (in 825's colour) unless it
  // holds a bar width (828); an area plot (option 0x400) is filled towards
  // the value axis's zero, leftwards when its areas are horizontal (865 3
  // or 4), in the plot's fill colour. With a curve below (a complex area),
  // an area filled down or leftwards stops at that curve's point of the
  // same row, and reaches the base only where that curve has none.
  void DrawArea(Object& plot, const Curve2D& cv, const std::vector<Pt>& pts, AxisInfo* ax, AxisInfo* ay,
                const Curve2D* below = nullptr) {
    if (pts.size() < 2) return;
    LONG fill = IntOf(plot, 828) ? 0 : IntOf(plot, 824);
    FillStyle look;
    if (fill >= 1 && fill <= 4) {
      COLORREF color = static_cast<COLORREF>(IntOf(plot, 825));
      if (color == 0) color = Lighter(LineOf(plot, cv.index).color, 0.6);
      look = FillStyle{color, 1, 0};
    } else if (IntOf(plot, 771) & 0x400) {
      const LONG stacking = IntOf(plot, 865);
      fill = stacking == 3 || stacking == 4 ? 3 : 1;
      look = SolidOf(plot, cv.index);
      if (look.pattern == 0) return;
      if (NoColor(look.color)) look.color = Lighter(LineOf(plot, cv.index).color, 0.6);
    } else {
      return;
    }
    double base;
    if (fill <= 2) {
      double zero = PY(ay, 0);
      base = fill == 1 ? (std::isfinite(zero) ? std::clamp(zero, f_.y0, f_.y1) : f_.y1) : f_.y0;
    } else {
      double zero = PX(ax, 0);
      base = fill == 3 ? (std::isfinite(zero) ? std::clamp(zero, f_.x0, f_.x1) : f_.x0) : f_.x1;
    }
    if (fill == 2 || fill == 4) below = nullptr;  // towards the far edge: no curve lies under
    auto onBase = [&](const Pt& p) { return fill <= 2 ? Pt{p.x, base} : Pt{base, p.y}; };
    auto under = [&](size_t i, const Pt& p) {
      if (below && i < below->pts.size()) {
        const Pt& q = below->pts[i];
        if (std::isfinite(q.x) && std::isfinite(q.y)) return q;
      }
      return onBase(p);
    };
    c_.SetPen(PenStyle{0, 0, 0});
    c_.SetFill(look);
    // One area for each run of values: a missing one breaks it, as it
    // breaks the line over it.
    std::vector<Pt> poly, floor;
    auto flush = [&] {
      if (poly.size() >= 2) {
        if (below) {
          poly.insert(poly.end(), floor.rbegin(), floor.rend());
        } else {
          poly.push_back(onBase(poly.back()));
          poly.push_back(onBase(poly.front()));
        }
        c_.Polygon(poly.data(), poly.size());
      }
      poly.clear();
      floor.clear();
    };
    for (size_t i = 0; i < pts.size(); ++i) {
      const Pt& p = pts[i];
      if (std::isfinite(p.x) && std::isfinite(p.y)) {
        poly.push_back(p);
        if (below) floor.push_back(under(i, p));
      } else {
        flush();
      }
    }
    flush();
  }

  void DrawDropLines(Object& plot, const std::vector<Pt>& pts, PenStyle line) {
    LONG drop = IntOf(plot, 814);
    if (!(drop & 3)) return;
    line.type = line.type == 0 ? 1 : line.type;
    line.width = 5;
    c_.SetPen(line);
    const ShownArea area(c_);
    std::vector<Pt> seg;
    for (const Pt& p : pts) {
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
      if ((drop & 1) && area.Meets(p.x, p.y, p.x, f_.y1, line.width / 2)) seg.push_back(p), seg.push_back({p.x, f_.y1});
      if ((drop & 2) && area.Meets(p.x, p.y, f_.x0, p.y, line.width / 2)) seg.push_back(p), seg.push_back({f_.x0, p.y});
    }
    c_.Segments(seg.data(), seg.size());
  }

  void DrawErrorBars(Object& plot, const Curve2D& cv, const std::vector<Pt>& pts, AxisInfo* ax, AxisInfo* ay) {
    if (cv.ex.empty() && cv.ey.empty()) return;
    LONG direction = IntOf(plot, 806);
    SymbolLook s = SymbolOf(plot, cv.index);
    COLORREF color = static_cast<COLORREF>(IntOf(plot, 810));
    if (color == 0) color = s.color;
    LONG capWidth = IntOf(plot, 804) > 0 ? IntOf(plot, 804) : IntOf(plot, 808);
    double cap = capWidth > 0 ? capWidth / 2.0 : std::max(30.0, s.radius);
    const PenStyle pen{color, 7, 1};
    c_.SetPen(pen);
    const ShownArea area(c_);
    std::vector<Pt> seg;
    // An end a log axis cannot show (at or below zero) lies beyond the
    // axis's low end: the bar runs to that end, without a cap.
    auto lowEnd = [&](const AxisInfo* a, double value, bool vertical, double* at) {
      if (std::isfinite(*at) || !a || !IsLog(a->scale.type) || !(value <= 0)) return false;
      double low = std::min(a->scale.lo, a->scale.hi);
      *at = vertical ? PY(a, low) : PX(a, low);
      return std::isfinite(*at);
    };
    auto bar = [&](bool vertical, double from, double to, const Pt& p, bool capped = true) {
      if (!std::isfinite(from) || !std::isfinite(to)) return;
      from = Tame(from), to = Tame(to);
      const double across = capped ? cap : 0;
      if (vertical ? !area.Meets(p.x - across, from, p.x + across, to, pen.width / 2)
                   : !area.Meets(from, p.y - across, to, p.y + across, pen.width / 2))
        return;
      if (vertical) {
        seg.push_back({p.x, from}), seg.push_back({p.x, to});
        if (capped) seg.push_back({p.x - cap, to}), seg.push_back({p.x + cap, to});
      } else {
        seg.push_back({from, p.y}), seg.push_back({to, p.y});
        if (capped) seg.push_back({to, p.y - cap}), seg.push_back({to, p.y + cap});
      }
    };
    for (size_t i = 0; i < pts.size(); ++i) {
      const Pt& p = pts[i];
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
      double ey = At(cv.ey, i), ex = At(cv.ex, i);
      double eyl = LowError(cv.eyLow, i, ey, cv.lowAlone[1]), exl = LowError(cv.exLow, i, ex, cv.lowAlone[0]);
      if (std::isfinite(ey) || (cv.lowAlone[1] && std::isfinite(eyl))) {
        if (direction != 2) bar(true, p.y, PY(ay, cv.y[i] + ey), p);
        if (direction != 1) {
          double to = PY(ay, cv.y[i] - eyl);
          bool cut = lowEnd(ay, cv.y[i] - eyl, true, &to);
          bar(true, p.y, to, p, !cut);
        }
      }
      if (std::isfinite(ex) || (cv.lowAlone[0] && std::isfinite(exl))) {
        if (direction != 2) bar(false, p.x, PX(ax, cv.x[i] + ex), p);
        if (direction != 1) {
          double to = PX(ax, cv.x[i] - exl);
          bool cut = lowEnd(ax, cv.x[i] - exl, false, &to);
          bar(false, p.x, to, p, !cut);
        }
      }
    }
    c_.Segments(seg.data(), seg.size());
  }

  void ValueLabels(const Curve2D& cv, const std::vector<Pt>& pts, const SymbolLook& s) {
    FontStyle f;
    f.size = 111;
    f.color = s.color;
    size_t limit = std::min<size_t>(pts.size(), 2000);
    for (size_t i = 0; i < limit; ++i)
      if (std::isfinite(pts[i].x) && std::isfinite(pts[i].y))
        c_.Text(pts[i].x, pts[i].y - s.radius - 10, FormatTick(cv.y[i], 0.01, 0), f, 0, 1, 2);
  }

  // Draws a curve's bars; `ends` gets the middle of each bar's value end
  // (missing where none is drawn), where its error bar starts.
  void DrawBars(const Curve2D& cv, AxisInfo* ax, AxisInfo* ay, int group, int groups, std::vector<Pt>* ends) {
    Object& plot = *cv.plot;
    bool horizontal = Horizontal(plot);
    const std::vector<double>& pos = horizontal ? cv.y : cv.x;
    const std::vector<double>& val = horizontal ? cv.x : cv.y;
    AxisInfo* pa = horizontal ? ay : ax;
    AxisInfo* va = horizontal ? ax : ay;
    double spacing = BarSpacing(pos);
    double widthPercent = BarWidthPercent(plot, 80);
    double groupWidth = spacing * widthPercent / 100;
    double each = groupWidth / std::max(1, groups);
    FillStyle fill = SolidOf(plot, cv.index);
    if (groups > 1 && IntOf(plot, 2056) == 0 && fill.color == 0xFFFFFF) fill.color = PageGetSchemeColor(0x80002, (cv.index * 2 + 2) % 8);
    c_.SetFill(fill);
    PenStyle line = LineOf(plot, 0);
    if (line.type == 0) line.type = 1;
    c_.SetPen(line);
    const ShownArea area(c_);
    double baseValue = va && va->scale.type != 1 ? va->scale.lo : 0;
    ends->assign(std::min(pos.size(), val.size()), Pt{kNaN, kNaN});
    for (size_t i = 0; i < pos.size() && i < val.size(); ++i) {
      if (!std::isfinite(pos[i]) || !std::isfinite(val[i])) continue;
      double from = std::isfinite(At(cv.stackFrom, i)) ? cv.stackFrom[i] : baseValue;
      double p0 = pos[i] - groupWidth / 2 + each * group, p1 = p0 + each;
      double a0, a1, b0, b1;
      if (horizontal) {
        a0 = PX(va, from), a1 = PX(va, val[i]), b0 = PY(pa, p0), b1 = PY(pa, p1);
        if (!std::isfinite(a0)) a0 = f_.x0;
      } else {
        a0 = PX(pa, p0), a1 = PX(pa, p1), b0 = PY(va, from), b1 = PY(va, val[i]);
        if (!std::isfinite(b0)) b0 = f_.y1;
      }
      if (!std::isfinite(a0) || !std::isfinite(a1) || !std::isfinite(b0) || !std::isfinite(b1)) continue;
      if (area.Meets(Tame(a0), Tame(b0), Tame(a1), Tame(b1), line.width / 2)) c_.Rect(Tame(a0), Tame(b0), Tame(a1), Tame(b1));
      (*ends)[i] = horizontal ? Pt{Tame(a1), Tame((b0 + b1) / 2)} : Pt{Tame((a0 + a1) / 2), Tame(b1)};
    }
  }

  void DrawBoxes(BoxSet& set) {
    Object& plot = *set.plot;
    AxisInfo* ax = Info(plot, 1);
    AxisInfo* ay = Info(plot, 2);
    double width = BarWidthPercent(plot, 50) / 100.0 * set.room;
    FillStyle fill = SolidOf(plot, 0);
    PenStyle line = LineOf(plot, 0);
    if (line.type == 0) line.type = 1;
    SymbolLook s = SymbolOf(plot, 0);
    // The point of a place (1, 2 ...) and a value, boxes standing or lying.
    auto at = [&](double place, double value) {
      return set.across ? Pt{Tame(PX(ax, value)), PY(ay, place)} : Pt{PX(ax, place), Tame(PY(ay, value))};
    };
    for (size_t i = 0; i < set.boxes.size(); ++i) {
      const Box& b = set.boxes[i];
      if (!std::isfinite(b.med) || !std::isfinite(set.at[i])) continue;
      const double x = set.at[i], x0 = x - width / 2, x1 = x + width / 2;
      // The box and whiskers stop at the frame, as bars do; outliers are
      // symbols. The whiskers and the median are the tuple's line, the box
      // its fill.
      const DWORD data = set.tuples[i];
      c_.PushClip(f_.x0, f_.y0, f_.x1, f_.y1);
      c_.SetPen(line);
      Pt whisk[8] = {at(x, b.q3),             at(x, b.hi),             at(x, b.q1),             at(x, b.lo),
                     at(x - width / 4, b.hi), at(x + width / 4, b.hi), at(x - width / 4, b.lo), at(x + width / 4, b.lo)};
      c_.Tag(data, kPartLine);
      c_.Segments(whisk, 8);
      c_.SetFill(fill);
      const Pt c0 = at(x0, b.q3), c1 = at(x1, b.q1);
      c_.Tag(data, kPartFill);
      c_.Rect(std::min(c0.x, c1.x), std::min(c0.y, c1.y), std::max(c0.x, c1.x), std::max(c0.y, c1.y));
      Pt med[2] = {at(x0, b.med), at(x1, b.med)};
      c_.Tag(data, kPartLine);
      c_.Polyline(med, 2);
      c_.PopClip();
      std::vector<Pt> out;
      for (double o : b.outliers) out.push_back(at(x, o));
      SymbolLook os = s;
      os.type = os.type ? os.type : 1;
      os.radius = std::min(os.radius, 30.0);
      c_.Tag(data, kPartSymbols);
      Symbols(c_, os, out);
      c_.Tag(0, 0);
    }
  }

  // Regression lines of a plot, from its function word 794: bit 0x10 the
  // line, 0x20 its 95% confidence band, 0x40 its 95% prediction band; one
  // line through each curve, or with 0x8 one through all the plot's points.
  // Function kind 2561, as pages of earlier versions may hold it, fits one
  // line through all the points (1 the line, 2 with both bands) and comes
  // first.
  static constexpr LONG kFunctionLine = 0x10, kFunctionConfidence = 0x20, kFunctionPrediction = 0x40;
  static constexpr LONG kFunctionThroughAll = 0x8;

  // A plot's regression and reference lines, drawn once all the plots are.
  void DrawPlotLines(Object& plot) {
    AxisInfo* ax = Info(plot, 1);
    AxisInfo* ay = Info(plot, 2);
    const std::vector<Curve2D*> mine = CurvesOf(plot);
    c_.Tag(0, 0);
    DrawFunction(plot, ax, ay, mine, kFunctionLine);
    DrawReferenceLines(plot, ax, ay, mine);
  }

  // Draws those of the regression parts that |show| names. Lying boxes
  // (values along x) have none: the lines fit y on x.
  void DrawFunction(Object& plot, AxisInfo* ax, AxisInfo* ay, const std::vector<Curve2D*>& curves, LONG show) {
    if (Boxed(plot))
      for (const BoxSet& set : boxSets_)
        if (set.plot == &plot && set.across) return;
    const LONG kind = IntOf(plot, 2561);
    if (kind == 1 || kind == 2) {
      const LONG parts = (kFunctionLine | (kind == 2 ? kFunctionConfidence | kFunctionPrediction : 0)) & show;
      if (parts) DrawRegression(FitOf(plot, -1, ax, ay, curves), plot, parts, LineOf(plot, 0));
      return;
    }
    const LONG word = IntOf(plot, 794);
    const LONG parts = word & (kFunctionLine | kFunctionConfidence | kFunctionPrediction) & show;
    if (!parts) return;
    if (word & kFunctionThroughAll) {
      DrawRegression(FitOf(plot, -1, ax, ay, curves), plot, parts, LineOf(plot, 0));
      return;
    }
    for (Curve2D* cv : curves)
      DrawRegression(FitOf(plot, cv->index, ax, ay, {cv}), plot, parts, LineOf(plot, cv->index));
  }

  // A least-squares line and its 95% bands where they stand on the canvas:
  // fitted once a drawing, for the bands under the plots and the line over
  // them.
  struct Fit {
    std::vector<Pt> mid, cu, cl, pu, pl;
  };
  std::map<std::pair<const Object*, int>, Fit> fits_;

  // The fit of a plot's curve (its index), or of all its points (-1).
  const Fit& FitOf(const Object& plot, int curve, AxisInfo* ax, AxisInfo* ay, const std::vector<Curve2D*>& curves) {
    const auto key = std::make_pair(&plot, curve);
    if (auto it = fits_.find(key); it != fits_.end()) return it->second;
    Fit& fit = fits_[key];
    double n = 0, sx = 0, sy = 0;
    for (Curve2D* cv : curves)
      for (size_t i = 0; i < cv->x.size(); ++i)
        if (std::isfinite(cv->x[i]) && std::isfinite(cv->y[i])) ++n, sx += cv->x[i], sy += cv->y[i];
    if (n < 2) {
      ctx_.Note("a regression line needs at least two points");
      return fit;
    }
    double mx = sx / n, my = sy / n, sxx = 0, sxy = 0;
    for (Curve2D* cv : curves)
      for (size_t i = 0; i < cv->x.size(); ++i)
        if (std::isfinite(cv->x[i]) && std::isfinite(cv->y[i])) {
          double dx = cv->x[i] - mx;
          sxx += dx * dx, sxy += dx * (cv->y[i] - my);
        }
    if (!(sxx > 0)) {
      ctx_.Note("a regression line needs points at more than one x");
      return fit;
    }
    double slope = sxy / sxx, icpt = my - slope * mx, sse = 0;
    for (Curve2D* cv : curves)
      for (size_t i = 0; i < cv->x.size(); ++i)
        if (std::isfinite(cv->x[i]) && std::isfinite(cv->y[i])) {
          double r = cv->y[i] - (icpt + slope * cv->x[i]);
          sse += r * r;
        }
    double from = DoubleOf(plot, 2565), to = DoubleOf(plot, 2566);
    if (from == 0 && to == 0) from = ax ? ax->scale.lo : 0, to = ax ? ax->scale.hi : 1;
    if (!std::isfinite(from) || !std::isfinite(to)) return fit;
    const int kSteps = 100;
    double s = n > 2 ? std::sqrt(sse / (n - 2)) : 0, t = T95(n - 2);
    for (int k = 0; k <= kSteps; ++k) {
      double x = from + (to - from) * k / kSteps;
      double y = icpt + slope * x;
      double px = Tame(PX(ax, x));
      fit.mid.push_back({px, Tame(PY(ay, y))});
      if (n > 2 && std::isfinite(t)) {
        double h = 1 / n + (x - mx) * (x - mx) / sxx;
        double ci = t * s * std::sqrt(h), pi = t * s * std::sqrt(1 + h);
        fit.cu.push_back({px, Tame(PY(ay, y + ci))}), fit.cl.push_back({px, Tame(PY(ay, y - ci))});
        fit.pu.push_back({px, Tame(PY(ay, y + pi))}), fit.pl.push_back({px, Tame(PY(ay, y - pi))});
      }
    }
    return fit;
  }

  void DrawRegression(const Fit& fit, const Object& plot, LONG parts, PenStyle line) {
    if (fit.mid.empty()) return;
    line.type = line.type ? line.type : 1;
    // The hit test finds the lines as the parts of the plot's function: a
    // band's area and upper edge as its upper part, its lower edge as its
    // lower part.
    const DWORD owner = plot.handle();
    auto band = [&](std::vector<Pt> up, const std::vector<Pt>& down, COLORREF color, LONG upperPart) {
      auto gone = [](const Pt& p) { return !std::isfinite(p.x) || !std::isfinite(p.y); };
      std::vector<Pt> lower(down.begin(), down.end());
      lower.erase(std::remove_if(lower.begin(), lower.end(), gone), lower.end());
      up.insert(up.end(), down.rbegin(), down.rend());
      up.erase(std::remove_if(up.begin(), up.end(), gone), up.end());
      c_.Tag(owner, upperPart);
      c_.SetPen(PenStyle{0, 0, 0});
      c_.SetFill(FillStyle{color, 1, 0});
      c_.Mark(up.data(), up.size() - lower.size());
      c_.Polygon(up.data(), up.size());
      c_.Tag(owner, upperPart + 1);
      c_.Mark(lower.data(), lower.size());
    };
    const COLORREF bandColor = line.color == 0 ? RGB(0, 0, 160) : line.color;
    if (!fit.pu.empty() && (parts & kFunctionPrediction))
      band(fit.pu, fit.pl, Lighter(bandColor, 0.88), kPartPredictionUpper);
    if (!fit.cu.empty() && (parts & kFunctionConfidence))
      band(fit.cu, fit.cl, Lighter(bandColor, 0.7), kPartConfidenceUpper);
    if (parts & kFunctionLine) {
      c_.Tag(owner, kPartFunctionLine);
      c_.SetPen(line);
      Curve(c_, fit.mid, 0);
    }
    c_.Tag(0, 0);
  }

  // The reference lines a plot's word 809 turns on (0x100 for function 6 to
  // 0x1000 for 10), each across the frame at the value its kind (807) gives
  // from the plotted values of one dimension: x with bit 0x8, else y.
  static constexpr LONG kReferenceOnX = 0x8, kFirstReferenceBit = 0x100;
  static constexpr LONG kReferenceMean = 101, kReferenceMeanPlusSD = 102, kReferenceValue = 104;

  void DrawReferenceLines(Object& plot, AxisInfo* ax, AxisInfo* ay, const std::vector<Curve2D*>& curves) {
    const LONG word = IntOf(plot, 809);
    if (!(word & (kFirstReferenceBit * 0x1F))) return;
    const bool onX = (word & kReferenceOnX) != 0;
    AxisInfo* axis = onX ? ax : ay;
    if (!axis) return;
    // The plotted values: a stacked bar's own height, not where its top
    // stands on the stack.
    std::vector<double> values;
    for (Curve2D* cv : curves) {
      const std::vector<double>& v = onX ? cv->x : cv->y;
      const bool stacked = !cv->stackFrom.empty() && onX == Horizontal(plot);
      for (size_t i = 0; i < v.size(); ++i)
        values.push_back(stacked && std::isfinite(At(cv->stackFrom, i)) ? v[i] - cv->stackFrom[i] : v[i]);
    }
    double n = 0, sum = 0, squares = 0;
    for (double v : values)
      if (std::isfinite(v)) ++n, sum += v;
    const double mean = n > 0 ? sum / n : NAN;
    for (double v : values)
      if (std::isfinite(v)) squares += (v - mean) * (v - mean);
    const double sd = n > 1 ? std::sqrt(squares / (n - 1)) : NAN;
    for (LONG f = kFirstReferenceLine; f <= kPlotFunctions; ++f) {
      if (!(word & (kFirstReferenceBit << (f - kFirstReferenceLine)))) continue;
      const LONG kind = IntOf(plot, 807, f);
      const double value = DoubleOf(plot, 2566, f);
      double at = NAN;
      if (kind == kReferenceMean) at = mean;
      else if (kind == kReferenceMeanPlusSD) at = mean + value * sd;
      else if (kind == kReferenceValue) at = value;
      if (!std::isfinite(at)) continue;
      // Off a log axis's range (at or below zero) the line is not drawn.
      const double pos = Tame(onX ? PX(axis, at) : PY(axis, at));
      if (!std::isfinite(pos)) continue;
      PenStyle pen;
      pen.color = static_cast<COLORREF>(IntOf(plot, 1542, f));
      pen.width = std::clamp<LONG>(IntOf(plot, 1537, f), 0, 1000);
      pen.type = PenTypeOf(IntOf(plot, 1538, f));
      if (!pen.type) continue;
      const Pt ends[2] = {onX ? Pt{pos, f_.y0} : Pt{f_.x0, pos}, onX ? Pt{pos, f_.y1} : Pt{f_.x1, pos}};
      c_.Tag(plot.handle(), kPartReferenceLine + (f - kFirstReferenceLine));
      c_.SetPen(pen);
      c_.Segments(ends, 2);
      ReferenceLabels(plot, f, *axis, onX, pos);
    }
    c_.Tag(0, 0);
  }

  // A reference line's labels, each unless its bit of the function's flag
  // word hides it: the first (2578, bit 0x1000) at the line's end (the
  // frame's right for a line across y, its top for one across x), the second
  // (2579, bit 0x2000) at its start; beside the line and inside the frame,
  // in the font the axis writes its values in. A line outside the frame has
  // none.
  static constexpr LONG kHideFirstLabel = 0x1000, kHideSecondLabel = 0x2000;
  void ReferenceLabels(const Object& plot, LONG function, const AxisInfo& axis, bool onX, double pos) {
    if (onX ? !(pos >= f_.x0 && pos <= f_.x1) : !(pos >= f_.y0 && pos <= f_.y1)) return;
    const LONG flags = IntOf(plot, 2561, function);
    const FontStyle font = FontOf(axis.axis ? HandleOf(*axis.axis, 1107) : nullptr, kLabelSize);
    constexpr double kFromLine = 30, kFromFrame = 50;
    for (bool first : {true, false}) {
      if (flags & (first ? kHideFirstLabel : kHideSecondLabel)) continue;
      const std::string label = TextOf(plot, first ? 2578 : 2579, function);
      if (label.empty()) continue;
      double w = 0, h = 0;
      c_.Measure(label, font, &w, &h);
      if (onX) {
        // Read upwards, left of the line, or right of it where the frame's
        // left edge is too near.
        const bool left = pos - kFromLine - h >= f_.x0;
        c_.Text(left ? pos - kFromLine : pos + kFromLine, first ? f_.y0 + kFromFrame : f_.y1 - kFromFrame, label, font,
                90, first ? 2 : 0, left ? 2 : 0);
      } else {
        // Above the line, or under it where the frame's top is too near.
        const bool above = pos - kFromLine - h >= f_.y0;
        c_.Text(first ? f_.x1 - kFromFrame : f_.x0 + kFromFrame, above ? pos - kFromLine : pos + kFromLine, label, font, 0,
                first ? 2 : 0, above ? 2 : 0);
      }
    }
  }

  // Grid lines at the ticks, drawn by the axis's grid sides (4 major, 5
  // minor) when their line is drawn.
  void Grids() {
    for (AxisInfo& a : axes_) {
      if (!a.axis) continue;
      PenStyle major, minor;
      bool drawMajor = SidePen(*a.axis, kSideMajorGrid, &major), drawMinor = SidePen(*a.axis, kSideMinorGrid, &minor);
      if (!drawMajor && !drawMinor) continue;
      std::vector<Pt> majorAt, minorAt;
      for (const Tick& t : TicksOf(a)) {
        if (t.major ? !drawMajor : !drawMinor) continue;
        std::vector<Pt>& v = t.major ? majorAt : minorAt;
        if (a.dim == 1) {
          double x = PX(&a, t.value);
          v.push_back({x, f_.y0}), v.push_back({x, f_.y1});
        } else {
          double y = PY(&a, t.value);
          v.push_back({f_.x0, y}), v.push_back({f_.x1, y});
        }
      }
      c_.Tag(a.axis->handle(), kPartMajorGrid);
      if (drawMajor) c_.SetPen(major), c_.Segments(majorAt.data(), majorAt.size());
      c_.Tag(a.axis->handle(), kPartMinorGrid);
      if (drawMinor) c_.SetPen(minor), c_.Segments(minorAt.data(), minorAt.size());
      c_.Tag(0, 0);
    }
  }

  void FrameAndAxes() {
    Object* frameLine = HandleOf(g_, 523);
    PenStyle frame{0, 10, 1};
    if (frameLine && frameLine->kind() == PAGE_KIND_LINE) {
      frame.color = static_cast<COLORREF>(IntOf(*frameLine, 1542));
      frame.width = IntOf(*frameLine, 1537);
      frame.type = PenTypeOf(IntOf(*frameLine, 1538));
    }
    c_.Tag(0, 0);
    c_.SetPen(frame);
    c_.SetFill(FillStyle{kNone, 0, 0});
    c_.Rect(f_.x0, f_.y0, f_.x1, f_.y1);
    for (AxisInfo& a : axes_) DrawAxis(a);
  }

  // An axis shows at its own edge what 1040 holds and at the opposite edge
  // what 1041 holds.
  void DrawAxis(AxisInfo& a) {
    LONG own = kShowAnything & ~kShowMinorLabels, opposite = 0;
    if (a.axis) AxisEdgeWords(*a.axis, a.side == 2, &own, &opposite);
    if (own & kShowAnything) DrawAxisAt(a, false, own);
    if (opposite & kShowAnything) DrawAxisAt(a, true, opposite);
  }

  void DrawAxisAt(AxisInfo& a, bool far, LONG shows) {
    Object* ax = a.axis;
    PenStyle pen{0, 10, 1};
    if (Object* line = ax ? AxisSideLine(*ax, kSideLine) : nullptr) pen = PenOf(*line);
    bool x = a.dim == 1;
    double offset = ax ? IntOf(*ax, 1059, far ? 2 : 1) + AxisOffset(*ax, far) : 0;
    // The axis line: along the frame's edge, moved out by the side's offset.
    double edge = x ? (far ? f_.y0 - offset : f_.y1 + offset) : (far ? f_.x1 + offset : f_.x0 - offset);
    double out = far ? -1 : 1;  // the outward sense: down for the bottom axis, left for the left one
    c_.SetPen(pen);
    Pt axisLine[2] = {x ? Pt{f_.x0, edge} : Pt{edge, f_.y0}, x ? Pt{f_.x1, edge} : Pt{edge, f_.y1}};
    // The parts at this edge, for the hit test.
    const DWORD tagged = ax ? ax->handle() : 0;
    const LONG parts = far ? kPartAxisOppositeEdge : kPartAxisOwnEdge;
    PartTag whole(c_, tagged, parts + kPartLineOffset);
    if (offset != 0 && (shows & kShowLine)) c_.Polyline(axisLine, 2);
    c_.Tag(0, 0);
    if (ax && IntOf(*ax, 1083)) BreakMark(*ax, x, edge, a.scale);
    LONG dir = ax ? IntOf(*ax, 1063) : 0;
    double majorLen = TickLength(ax, kSideMajorTicks, 80);
    double minorLen = TickLength(ax, kSideMinorTicks, 40);
    std::vector<Tick> ticks = TicksOf(a);
    std::vector<Pt> seg, minorSeg;
    FontStyle font = FontOf(ax ? HandleOf(*ax, 1107) : nullptr, kLabelSize);
    double rotation = ax ? IntOf(*ax, 1071) / 10.0 : 0;
    double labelSpace = 0;
    for (const Tick& t : ticks) {
      double at = x ? PX(&a, t.value) : PY(&a, t.value);
      if (!std::isfinite(at)) continue;
      double len = t.major ? majorLen : minorLen;
      double s0 = dir == 1 ? 0 : out * len, s1 = dir == 0 ? 0 : -out * len;
      if (shows & (t.major ? kShowMajorTicks : kShowMinorTicks)) {
        std::vector<Pt>& v = t.major ? seg : minorSeg;
        if (x) v.push_back({at, edge + s0}), v.push_back({at, edge + s1});
        else v.push_back({edge - s0, at}), v.push_back({edge - s1, at});
      }
      if (!t.label.empty() && (shows & (t.major ? kShowMajorLabels : kShowMinorLabels))) {
        c_.Tag(tagged, parts + (t.major ? kPartMajorLabelsOffset : kPartMinorLabelsOffset));
        double gap = (dir == 1 ? 0 : len) + 40;
        double w, h;
        c_.Measure(t.label, font, &w, &h);
        if (x) {
          c_.Text(at, edge + out * gap, t.label, font, rotation, rotation != 0 ? (far ? 0 : 2) : 1, rotation != 0 ? 1 : (far ? 2 : 0));
          labelSpace = std::max(labelSpace, gap + (rotation != 0 ? w : h));
        } else {
          c_.Text(edge - out * gap, at, t.label, font, rotation, far ? 0 : 2, 1);
          labelSpace = std::max(labelSpace, gap + w);
        }
      }
    }
    // Ticks take their side's line, else a thinner pen of the axis's line.
    PenStyle tickPen{pen.color, std::max(5.0, pen.width * 0.8), 1};
    PenStyle majorPen = tickPen, minorPen = tickPen;
    if (ax && AxisSideLine(*ax, kSideMajorTicks)) SidePen(*ax, kSideMajorTicks, &majorPen);
    if (ax && AxisSideLine(*ax, kSideMinorTicks)) SidePen(*ax, kSideMinorTicks, &minorPen);
    c_.Tag(tagged, parts + kPartMajorTicksOffset);
    c_.SetPen(majorPen);
    c_.Segments(seg.data(), seg.size());
    c_.Tag(tagged, parts + kPartMinorTicksOffset);
    c_.SetPen(minorPen);
    c_.Segments(minorSeg.data(), minorSeg.size());
    // Along the line the line is what the pointer is over, the ticks only
    // off it (the line lies under them, or is the frame's edge).
    c_.Tag(tagged, parts + kPartLineOffset);
    if (shows & kShowLine) c_.Mark(axisLine, 2);
    c_.Tag(tagged, kPartAxisTitle);
    if (ax && (shows & kShowTitle)) {
      std::string title = TextOf(*ax, 1024);
      Object* tt = HandleOf(*ax, 1057);
      if (title.empty() && tt) title = TextOf(*tt, 1280);
      if (!title.empty()) {
        FontStyle tf = TitleFontOf(tt, kTitleSize);
        if (x) TextLine(c_, (f_.x0 + f_.x1) / 2, edge + out * (labelSpace + 60), title, tf, 0, 1, far ? 2 : 0);
        else TextLine(c_, edge - out * (labelSpace + 60), (f_.y0 + f_.y1) / 2, title, tf, 90, 1, far ? 0 : 2);
      }
    }
  }

  // The ticks of an axis. A category axis ticks its places, every k-th one
  // where their labels would run into each other.
  std::vector<Tick> TicksOf(const AxisInfo& a) {
    if (a.scale.type != kCategoryScale) return MakeTicks(a.axis, a.scale);
    double length = a.dim == 1 ? f_.W() : f_.H();
    double span = std::fabs(a.scale.hi - a.scale.lo);
    if (!(length > 0) || !(span > 0)) return CategoryTicks(a.scale, a.categories, 1);
    FontStyle font = FontOf(a.axis ? HandleOf(*a.axis, 1107) : nullptr, kLabelSize);
    bool turned = a.dim == 1 && (a.axis ? IntOf(*a.axis, 1071) : 0) != 0;
    double step = length / span;
    return ThinnedCategoryTicks(c_, a.scale, a.categories, font, a.dim == 1 ? step : 0, a.dim == 1 ? 0 : step, turned);
  }

  // A tick length: 1070 of the tick side (2 major, 3 minor), else the default.
  static double TickLength(Object* ax, LONG tickSide, double fallback) {
    if (!ax) return fallback;
    if (LONG l = IntOf(*ax, 1070, tickSide); l > 0) return std::min<LONG>(l, 2000);
    return fallback;
  }

  // How far an axis lies outside its edge of the plot area: 1048 (negative
  // outward) at its own edge when the option word has 0x100, 1049 (positive
  // outward) at the opposite edge with 0x200.
  static double AxisOffset(const Object& ax, bool far) {
    LONG options = IntOf(ax, 1027);
    if (far) return options & kAxisOffsetFar ? std::clamp<LONG>(IntOf(ax, 1049), -10000, 10000) : 0;
    return options & kAxisOffsetOwn ? -std::clamp<LONG>(IntOf(ax, 1048), -10000, 10000) : 0;
  }

  void BreakMark(const Object& ax, bool x, double edge, const Scale& scale) {
    double m = x ? f_.x0 + scale.BreakAt() * f_.W() : f_.y1 - scale.BreakAt() * f_.H();
    double gap = std::max(30.0, scale.gap * (x ? f_.W() : f_.H()) / 2);
    c_.SetPen(PenStyle{0xFFFFFF, 30, 1});
    Pt blank[2] = {x ? Pt{m - gap, edge} : Pt{edge, m - gap}, x ? Pt{m + gap, edge} : Pt{edge, m + gap}};
    c_.Polyline(blank, 2);
    // The marks take the break side's line when it has one of its own.
    PenStyle marks{0, 7, 1};
    if (AxisSideLine(ax, kSideBreak) && !SidePen(ax, kSideBreak, &marks)) return;
    c_.SetPen(marks);
    Pt s[4];
    for (int k = 0; k < 2; ++k) {
      double at = m + (k ? gap : -gap);
      s[k * 2] = x ? Pt{at - 20, edge + 50} : Pt{edge - 50, at + 20};
      s[k * 2 + 1] = x ? Pt{at + 20, edge - 50} : Pt{edge + 50, at - 20};
    }
    c_.Segments(s, 4);
  }

  Ctx& ctx_;
  Canvas& c_;
  Object& g_;
  Frame f_;
  std::vector<Object*> plots_;
  std::vector<AxisInfo> axes_;
  std::vector<Curve2D> curves_;
  double clipPad_ = 0;
};

// --- pie ------------------------------------------------------------------------

void DrawPie(Ctx& ctx, Object& g, const Frame& f) {
  Canvas& c = ctx.c;
  std::vector<PAGEHANDLE> plots = ChildrenOfKind(g, PAGE_KIND_PLOT);
  if (plots.empty()) return;
  Object& plot = *Get(plots.front());
  std::vector<PAGEHANDLE> tuples = ChildrenOfKind(plot, PAGE_KIND_TUPLE);
  if (tuples.empty()) return;
  Object& t = *Get(tuples.front());
  int dim = IntOf(t, 2312, 1) >= 0 ? 1 : 2;
  std::vector<double> v = TupleColumn(plot, t, dim);
  double sum = 0;
  for (double d : v)
    if (std::isfinite(d) && d > 0) sum += d;
  double total = DoubleOf(g, 615);
  if (!(total > 0) || !std::isfinite(total) || total < sum) total = sum;
  if (!(total > 0) || !std::isfinite(total)) {
    ctx.Note("a pie chart has no positive values to draw");
    return;
  }
  double r = std::min(f.W(), f.H()) / 2 * 0.9;
  double cx = (f.x0 + f.x1) / 2, cy = (f.y0 + f.y1) / 2;
  PenStyle line = LineOf(plot, 0);
  if (line.type == 0) line.type = 1;
  c.SetPen(line);
  PartTag tag(c, t.handle(), kPartFill);
  double a = M_PI / 2;  // slices go clockwise from twelve o'clock
  // A selected pie is marked at the middles of its slices' rims.
  std::vector<Pt> rims;
  const bool marked = ctx.marks && (plot.selected() || t.selected());
  if (marked) rims.assign(v.size(), Pt{kNaN, kNaN});
  // A slice's colour is its row's: a missing or zero row keeps its place in
  // the colours.
  for (size_t row = 0; row < v.size(); ++row) {
    const double d = v[row];
    const int index = static_cast<int>(row);
    if (!std::isfinite(d) || d <= 0) continue;
    if (marked) rims[row] = Pt{cx + r * std::cos(a - M_PI * d / total), cy - r * std::sin(a - M_PI * d / total)};
    FillStyle fill = SolidOf(plot, index);
    fill.color = SliceColorOf(plot, index);
    c.SetFill(fill);
    double sweep = 2 * M_PI * d / total;
    // A slice of the whole pie is the disc: its outline is the circle alone,
    // without edges to the centre.
    if (d >= total) {
      c.Ellipse(cx, cy, r, r);
    } else {
      std::vector<Pt> p{{cx, cy}};
      int steps = std::max(2, static_cast<int>(sweep / (2 * M_PI) * 180));
      for (int k = 0; k <= steps; ++k) {
        double an = a - sweep * k / steps;
        p.push_back({cx + r * std::cos(an), cy - r * std::sin(an)});
      }
      c.Polygon(p.data(), p.size());
    }
    a -= sweep;
  }
  NoteMarks(ctx, plot, &t, false, rims.size(), kAnywhere, [&rims](size_t i) { return rims[i]; });
}

// --- polar --------------------------------------------------------------------

double AngleFactor(const Object* axis) {
  switch (axis ? IntOf(*axis, 1135) : 1) {
    case 2: return 1;
    case 3: return M_PI / 200;
    default: return M_PI / 180;
  }
}

void DrawPolar(Ctx& ctx, Object& g, const Frame& f) {
  Canvas& c = ctx.c;
  Object* angular = nullptr;
  Object* radial = nullptr;
  for (PAGEHANDLE h : ChildrenOfKind(g, PAGE_KIND_AXIS)) {
    Object* a = Get(h);
    // The radius is the plot's dimension 1, the angle its dimension 2.
    if (IntOf(*a, 1026) == 2 && !angular) angular = a;
    else if (IntOf(*a, 1026) == 1 && !radial) radial = a;
  }
  struct Set {
    Object* plot;
    Object* tuple;
    int index;
    std::vector<double> th, r;
  };
  std::vector<Set> sets;
  double rmax = 0;
  // On a category axis each row stands at its place, whatever its cell
  // holds: places out from the centre on the radius, evenly round the
  // circle on the angle; the first column plotted labels them.
  const bool radialPlaces = IsCategoryAxis(radial), angularPlaces = IsCategoryAxis(angular);
  std::vector<std::string> radialLabels, angularLabels;
  size_t radialCount = 0, angularCount = 0;
  auto values = [&](Object& plot, Object& t, int dim, bool places, std::vector<std::string>* labels, size_t* count) {
    if (!places) return TupleColumn(plot, t, dim);
    std::vector<double> v = TuplePlaces(plot, t, dim, *count ? nullptr : labels);
    *count = std::max(*count, v.size());
    return v;
  };
  for (PAGEHANDLE ph : ChildrenOfKind(g, PAGE_KIND_PLOT)) {
    Object* plot = Get(ph);
    int i = 0;
    for (PAGEHANDLE th : ChildrenOfKind(*plot, PAGE_KIND_TUPLE)) {
      Object& t = *Get(th);
      Set s{plot, &t, i++, values(*plot, t, 2, angularPlaces, &angularLabels, &angularCount),
            values(*plot, t, 1, radialPlaces, &radialLabels, &radialCount)};
      size_t n = std::min(s.th.size(), s.r.size());
      s.th.resize(n), s.r.resize(n);
      for (double r : s.r)
        if (std::isfinite(r)) rmax = std::max(rmax, std::fabs(r));
      sets.push_back(std::move(s));
    }
  }
  Scale rs = MakeScale(radial, radialPlaces ? 1 : 0, rmax > 0 ? rmax : 1);
  if ((rs.type != 1 && rs.type != kCategoryScale) || rs.lo < 0) {
    rs = Scale{};
    rs.lo = rs.llo = 0, rs.hi = rs.lhi = rmax > 0 && std::isfinite(rmax) ? rmax : 1;
  }
  double R = std::min(f.W(), f.H()) / 2 * 0.85;
  double cx = (f.x0 + f.x1) / 2, cy = (f.y0 + f.y1) / 2;
  double factor = AngleFactor(angular);
  // Places round the circle: the first at the start of the angle, the
  // others a whole turn over their number apart.
  if (angularPlaces) factor = 2 * M_PI / static_cast<double>(std::max<size_t>(angularCount, 1));
  const double start = angularPlaces ? -factor : 0;  // place 1 at angle 0
  // Grid: circles at the radial ticks, spokes every 30 degrees or at the
  // places.
  FontStyle font = FontOf(radial ? HandleOf(*radial, 1107) : nullptr, kLabelSize);
  c.SetFill(FillStyle{kNone, 0, 0});
  const double la = 75 * M_PI / 180;  // the angle the radial labels stand at
  std::vector<Tick> rings;
  if (rs.type == kCategoryScale) {
    double step = R / std::fabs(rs.hi - rs.lo);
    rings = ThinnedCategoryTicks(c, rs, radialLabels, font, step * std::cos(la), step * std::sin(la));
  } else {
    rings = MakeTicks(radial, rs);
  }
  for (const Tick& t : rings) {
    if (!t.major) continue;
    double rr = rs.Frac(t.value) * R;
    if (!(rr > 0)) continue;
    c.SetPen(PenStyle{RGB(192, 192, 192), 5, 1});
    c.Ellipse(cx, cy, rr, rr);
    c.Text(cx + rr * std::cos(la) + 15, cy - rr * std::sin(la), t.label, font, 0, 0, 2);
  }
  std::vector<std::pair<double, std::string>> spokes;
  if (angularPlaces) {
    Scale places;
    places.type = kCategoryScale, places.lo = 1, places.hi = static_cast<double>(angularCount);
    double chord = 2 * (R + 60) * std::sin(factor / 2);
    for (const Tick& t : ThinnedCategoryTicks(c, places, angularLabels, font, chord, 0))
      spokes.push_back({start + t.value * factor, t.label});
  } else {
    LONG units = angular ? IntOf(*angular, 1135) : 1;
    for (int k = 0; k < 12; ++k) {
      double an = k * M_PI / 6;
      char buf[32];
      if (units == 2) std::snprintf(buf, sizeof buf, "%.3g", an);
      else if (units == 3) std::snprintf(buf, sizeof buf, "%d", k * 400 / 12);
      else std::snprintf(buf, sizeof buf, "%d", k * 30);
      spokes.push_back({an, buf});
    }
  }
  for (const auto& [an, label] : spokes) {
    Pt p[2] = {{cx, cy}, {cx + R * std::cos(an), cy - R * std::sin(an)}};
    c.SetPen(PenStyle{RGB(192, 192, 192), 5, 1});
    c.Polyline(p, 2);
    if (!angularPlaces) {
      c.Text(cx + (R + 60) * std::cos(an), cy - (R + 60) * std::sin(an), label, font, 0, 1, 1);
      continue;
    }
    // A name stands outside the circle, away from it on its spoke's side.
    const double cs = std::cos(an), sn = std::sin(an);
    c.Text(cx + (R + 40) * cs, cy - (R + 40) * sn, label, font, 0, cs > 0.3 ? 0 : cs < -0.3 ? 2 : 1,
           sn > 0.3 ? 2 : sn < -0.3 ? 0 : 1);
  }
  c.SetPen(PenStyle{0, 10, 1});
  c.Ellipse(cx, cy, R, R);
  c.PushClip(f.x0 - 300, f.y0 - 300, f.x1 + 300, f.y1 + 300);
  for (Set& s : sets) {
    std::vector<Pt> pts(s.th.size());
    for (size_t i = 0; i < pts.size(); ++i) {
      double rr = rs.Frac(s.r[i]) * R, an = start + s.th[i] * factor;
      pts[i] = {cx + rr * std::cos(an), cy - rr * std::sin(an)};
      if (!std::isfinite(pts[i].x) || !std::isfinite(pts[i].y) || std::fabs(rr) > 1e6) pts[i] = {kNaN, kNaN};
    }
    NoteMarks(ctx, *s.plot, s.tuple, LineAlone(*s.plot, s.index), pts.size(),
              Frame{f.x0 - 300, f.y0 - 300, f.x1 + 300, f.y1 + 300}, [&pts](size_t i) { return pts[i]; });
    LineAndSymbols(c, *s.plot, s.tuple->handle(), s.index, pts, IntOf(*s.plot, 822));
  }
  c.PopClip();
}

// --- labels where axes meet ---------------------------------------------------

// Tick labels of edges that meet at a corner: a label that would touch one
// already drawn, or stand on its line so close that the two read as one
// number ("3-3", "0 100"), is left out. The first drawn keeps its place.
class CornerLabels {
 public:
  explicit CornerLabels(Canvas& c) : c_(c) {}

  struct Box {
    double x0, y0, x1, y1;
  };

  // Draws the label unless it would meet one drawn before; `placed` takes
  // the box of a label drawn.
  bool Text(double x, double y, const std::string& text, const FontStyle& font, int halign, int valign,
            std::vector<Box>* placed = nullptr) {
    double w = 0, h = 0;
    c_.Measure(text, font, &w, &h);
    double x0 = x - w * halign / 2.0, y0 = y - h * valign / 2.0;
    Box b{x0, y0, x0 + w, y0 + h};
    for (const Box& o : drawn_) {
      double apartX = std::max(o.x0 - b.x1, b.x0 - o.x1), apartY = std::max(o.y0 - b.y1, b.y0 - o.y1);
      bool touching = apartX < kTouch && apartY < kTouch;
      // On one line: about the same middle, and less than an em between.
      bool oneLine = std::abs((o.y0 + o.y1) - (b.y0 + b.y1)) / 2 < h / 4 && apartX < font.size;
      if (touching || oneLine) return false;
    }
    drawn_.push_back(b);
    c_.Text(x, y, text, font, 0, halign, valign);
    if (placed) placed->push_back(b);
    return true;
  }

 private:
  static constexpr double kTouch = 20;  // thousandths of an inch
  Canvas& c_;
  std::vector<Box> drawn_;
};

// --- ternary ------------------------------------------------------------------

void DrawTernary(Ctx& ctx, Object& g, const Frame& f) {
  Canvas& c = ctx.c;
  double side = std::min(f.W(), f.H() / 0.8660254) * 0.85;
  double h = side * 0.8660254;
  double cx = (f.x0 + f.x1) / 2, by = (f.y0 + f.y1) / 2 + h / 2;
  // Corners: the first component at the bottom right, the second at the
  // top, the third at the bottom left.
  Pt A{cx + side / 2, by}, B{cx, by - h}, C{cx - side / 2, by};
  auto at = [&](double a, double b, double cc) {
    return Pt{a * A.x + b * B.x + cc * C.x, a * A.y + b * B.y + cc * C.y};
  };
  struct Set {
    Object* plot;
    Object* tuple;
    int index;
    std::vector<double> a, b, c;
  };
  std::vector<Set> sets;
  bool percent = false;
  for (PAGEHANDLE ph : ChildrenOfKind(g, PAGE_KIND_PLOT)) {
    Object* plot = Get(ph);
    int i = 0;
    for (PAGEHANDLE th : ChildrenOfKind(*plot, PAGE_KIND_TUPLE)) {
      Object* t = Get(th);
      Set s{plot, t, i++, TupleColumn(*plot, *t, 1), TupleColumn(*plot, *t, 2), TupleColumn(*plot, *t, 3)};
      for (auto* v : {&s.a, &s.b, &s.c})
        for (double d : *v)
          if (std::isfinite(d) && d > 1) percent = true;
      sets.push_back(std::move(s));
    }
  }
  double total = percent ? 100 : 1;
  // Grid lines every tenth of each component, with labels on the edges.
  FontStyle font;
  font.size = kLabelSize;
  c.SetPen(PenStyle{RGB(192, 192, 192), 5, 1});
  for (int k = 1; k < 10; ++k) {
    double q = k / 10.0;
    Pt s[6] = {at(q, 1 - q, 0), at(q, 0, 1 - q), at(1 - q, q, 0), at(0, q, 1 - q), at(1 - q, 0, q), at(0, 1 - q, q)};
    c.Segments(s, 6);
  }
  // From 100 down: each corner keeps the 100 of the component it stands
  // for, and the 0 of the next edge there gives way.
  CornerLabels labels(c);
  for (int k = 10; k >= 0; --k) {
    double q = k / 10.0;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%g", q * total);
    Pt pa = at(q, 0, 1 - q), pb = at(1 - q, q, 0), pc = at(0, 1 - q, q);
    labels.Text(pa.x, pa.y + 40, buf, font, 1, 0);
    labels.Text(pb.x + 40, pb.y, buf, font, 0, 1);
    labels.Text(pc.x - 40, pc.y, buf, font, 2, 1);
  }
  c.SetPen(PenStyle{0, 10, 1});
  c.SetFill(FillStyle{kNone, 0, 0});
  Pt tri[3] = {A, B, C};
  c.Polygon(tri, 3);
  for (Set& s : sets) {
    size_t n = std::min({s.a.size(), s.b.size(), s.c.size()});
    std::vector<Pt> pts(n);
    for (size_t i = 0; i < n; ++i) {
      double a = s.a[i], b = s.b[i], cc = s.c[i], sum = a + b + cc;
      if (!std::isfinite(sum) || !(sum > 0) || a < 0 || b < 0 || cc < 0) {
        pts[i] = {kNaN, kNaN};
        continue;
      }
      pts[i] = at(a / sum, b / sum, cc / sum);
    }
    NoteMarks(ctx, *s.plot, s.tuple, LineAlone(*s.plot, s.index), pts.size(), kAnywhere,
              [&pts](size_t i) { return pts[i]; });
    LineAndSymbols(c, *s.plot, s.tuple->handle(), s.index, pts, 0);
  }
}

// --- 3-D ------------------------------------------------------------------------

struct View3D {
  double ca, sa, ce, se;  // azimuth and elevation
  double scale = 1, ox = 0, oy = 0;
  // Unit-cube point (0..1 each) to canvas; depth grows away from the viewer.
  Pt P(double u, double v, double w, double* depth = nullptr) const {
    double x = u - 0.5, y = v - 0.5, z = w - 0.5;
    double X = x * ca - y * sa, Y = x * sa + y * ca;
    double d = Y * ce - z * se;
    double up = z * ce + Y * se;
    double persp = 3.0 / (3.0 + d);
    if (depth) *depth = d;
    return Pt{ox + X * persp * scale, oy - up * persp * scale};
  }
};

View3D MakeView(const Frame& f, const Object& graph) {
  View3D v;
  double az = (IntOf(graph, 616) % 3600) / 10.0 * M_PI / 180;
  double el = std::clamp<LONG>(IntOf(graph, 617), -900, 900) / 10.0 * M_PI / 180;
  v.ca = std::cos(az), v.sa = std::sin(az), v.ce = std::cos(el), v.se = std::sin(el);
  double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
  for (int k = 0; k < 8; ++k) {
    Pt p = v.P(k & 1, (k >> 1) & 1, (k >> 2) & 1);
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  }
  v.scale = std::min(f.W() / (x1 - x0), f.H() / (y1 - y0)) * 0.8;
  v.ox = (f.x0 + f.x1) / 2 - (x0 + x1) / 2 * v.scale;
  v.oy = (f.y0 + f.y1) / 2 - (y0 + y1) / 2 * v.scale;
  return v;
}

COLORREF ColorMap(double t) {
  if (!std::isfinite(t)) return RGB(128, 128, 128);
  t = std::clamp(t, 0.0, 1.0);
  static const COLORREF stops[] = {RGB(0, 0, 180), RGB(0, 160, 255), RGB(0, 200, 80), RGB(255, 220, 0), RGB(220, 0, 0)};
  double pos = t * 4;
  int i = std::min(3, static_cast<int>(pos));
  double fr = pos - i;
  auto mix = [fr](int a, int b) { return static_cast<int>(a + (b - a) * fr + 0.5); };
  COLORREF a = stops[i], b = stops[i + 1];
  return RGB(mix(GetRValue(a), GetRValue(b)), mix(GetGValue(a), GetGValue(b)), mix(GetBValue(a), GetBValue(b)));
}

class Graph3D {
 public:
  Graph3D(Ctx& ctx, Object& g, const Frame& f) : ctx_(ctx), c_(ctx.c), g_(g), f_(f), v_(MakeView(f, g)) {}

  void Draw() {
    struct Data {
      Object* plot;
      Object* tuple;
      int index;
      std::vector<double> x, y, z;
      int zColumns;
    };
    std::vector<Data> data;
    Object** axes = axes_;
    for (PAGEHANDLE h : ChildrenOfKind(g_, PAGE_KIND_AXIS)) {
      int dim = IntOf(*Get(h), 1026);
      if (dim >= 1 && dim <= 3 && !axes[dim - 1]) axes[dim - 1] = Get(h);
    }
    // Bars widen only linear axes.
    bool linear[3];
    for (int k = 0; k < 3; ++k) linear[k] = (axes[k] ? IntOf(*axes[k], 1025) : 1) == 1;
    double lo[3] = {1e308, 1e308, 1e308}, hi[3] = {-1e308, -1e308, -1e308};
    // On a category axis each row stands at its place, whatever its cell
    // holds; the axis labels its places with the cells of the first column
    // plotted on it.
    bool labelled[3] = {false, false, false};
    auto values = [&](Object& plot, Object& t, int k) {
      if (!IsCategoryAxis(axes[k])) return TupleColumn(plot, t, k + 1);
      std::vector<double> places = TuplePlaces(plot, t, k + 1, labelled[k] ? nullptr : &categories_[k]);
      labelled[k] = true;
      // Every place of the plotted rows is on the axis, an empty one too.
      if (!places.empty()) lo[k] = std::min(lo[k], 1.0), hi[k] = std::max(hi[k], static_cast<double>(places.size()));
      return places;
    };
    for (PAGEHANDLE ph : ChildrenOfKind(g_, PAGE_KIND_PLOT)) {
      Object* plot = Get(ph);
      int i = 0;
      for (PAGEHANDLE th : ChildrenOfKind(*plot, PAGE_KIND_TUPLE)) {
        Object* t = Get(th);
        Data d{plot, t, i++, {}, {}, {}, TupleColumnCount(*t, 3)};
        if (d.zColumns <= 1) d.x = values(*plot, *t, 0), d.y = values(*plot, *t, 1);
        if (d.zColumns > 1) {
          // A matrix: one column of z per x, rows along y.
          for (int k = 0; k < d.zColumns; ++k) {
            std::vector<double> col = TupleColumn(*plot, *t, 3, k);
            d.z.insert(d.z.end(), col.begin(), col.end());
            if (k == 0) d.y.assign(col.size(), 0), std::iota(d.y.begin(), d.y.end(), 1.0);
          }
          d.x.resize(static_cast<size_t>(d.zColumns));
          std::iota(d.x.begin(), d.x.end(), 1.0);
        } else {
          d.z = values(*plot, *t, 2);
        }
        for (int k = 0; k < 3; ++k)
          for (double val : k == 0 ? d.x : k == 1 ? d.y : d.z)
            if (std::isfinite(val)) lo[k] = std::min(lo[k], val), hi[k] = std::max(hi[k], val);
        // Bars reach past their outer positions and stand on zero, as 2-D
        // bars do.
        if (IntOf(*plot, 769) == 11 && d.zColumns <= 1) {
          if (linear[2]) lo[2] = std::min(lo[2], 0.0), hi[2] = std::max(hi[2], 0.0);
          for (int k = 0; k < 2; ++k) {
            double from, to;
            if (linear[k] && BarReach(k == 0 ? d.x : d.y, &from, &to))
              lo[k] = std::min(lo[k], from), hi[k] = std::max(hi[k], to);
          }
        }
        data.push_back(std::move(d));
      }
    }
    for (int k = 0; k < 3; ++k) {
      if (!(lo[k] <= hi[k])) lo[k] = 0, hi[k] = 1;
      s_[k] = MakeScale(axes[k], lo[k], hi[k]);
      if (!s_[k].note.empty()) ctx_.Note(s_[k].note);
      if (axes[k]) ctx_.drawnScales[axes[k]] = s_[k];
    }
    Box(axes);
    for (Data& d : data) {
      if (ctx_.Step()) break;
      LONG type = IntOf(*d.plot, 769);
      Marks(d.plot, d.tuple, d.index, type, d.x, d.y, d.z, d.zColumns > 1);
      // Type 6 is the mesh of x, y, z triplets (the "3D Mesh Plot" style
      // and a fitted surface), type 8 a mesh of its own graph type.
      const DWORD tuple = d.tuple->handle();
      if (type == 6 || type == 8 || d.zColumns > 1) Mesh(*d.plot, tuple, d.x, d.y, d.z, d.zColumns > 1);
      else if (type == 11) Bars(*d.plot, tuple, d.index, d.x, d.y, d.z);
      else Scatter(*d.plot, tuple, d.index, d.x, d.y, d.z);
    }
  }

 private:
  double U(int k, double v) const {
    double f = s_[k].Frac(v);
    return std::isfinite(f) ? std::clamp(f, -10.0, 10.0) : f;
  }

  // The marks of a selected plot or curve, on its points within the box. A
  // matrix holds a column of z for each x, its rows along y.
  void Marks(const Object* plot, const Object* tuple, int index, LONG type, const std::vector<double>& x,
             const std::vector<double>& y, const std::vector<double>& z, bool matrix) {
    const size_t rows = y.size();
    const size_t n = matrix ? std::min(z.size(), x.size() * rows) : std::min({x.size(), y.size(), z.size()});
    const bool lineAlone = type != 6 && type != 8 && type != 11 && !matrix && LineAlone(*plot, index);
    NoteMarks(ctx_, *plot, tuple, lineAlone, n, kAnywhere, [&](size_t i) {
      const double u = U(0, matrix ? x[i / rows] : x[i]), v = U(1, matrix ? y[i % rows] : y[i]), w = U(2, z[i]);
      const auto inBox = [](double q) { return q >= -1e-9 && q <= 1 + 1e-9; };
      return inBox(u) && inBox(v) && inBox(w) ? v_.P(u, v, w) : Pt{kNaN, kNaN};
    });
  }

  void Box(Object* axes[3]) {
    // The three back planes: the floor, and of each pair of side walls the
    // one further away.
    double dx0, dx1, dy0, dy1;
    v_.P(0, 0.5, 0.5, &dx0), v_.P(1, 0.5, 0.5, &dx1), v_.P(0.5, 0, 0.5, &dy0), v_.P(0.5, 1, 0.5, &dy1);
    double wx = dx0 > dx1 ? 0 : 1, wy = dy0 > dy1 ? 0 : 1;
    COLORREF xy = static_cast<COLORREF>(IntOf(g_, 530)), yz = static_cast<COLORREF>(IntOf(g_, 532));
    c_.SetPen(PenStyle{RGB(128, 128, 128), 5, 1});
    auto plane = [&](int fixed, double at, COLORREF color) {
      c_.SetFill(FillStyle{NoColor(color) ? kNone : color, NoColor(color) ? 0 : 1, 0});
      Pt p[4];
      for (int k = 0; k < 4; ++k) {
        double a = (k == 1 || k == 2) ? 1 : 0, b = k >= 2 ? 1 : 0;
        double u = fixed == 0 ? at : a, v = fixed == 1 ? at : (fixed == 0 ? a : b), w = fixed == 2 ? at : b;
        p[k] = v_.P(u, v, w);
      }
      c_.Polygon(p, 4);
    };
    plane(2, 0, xy);
    plane(0, wx, yz);
    plane(1, wy, kNone);
    // Grid lines on the back planes, labels on the front edges of the floor
    // and on the z edge. An axis's grid lines lie on two planes: sides 4 and
    // 5 (major, minor) on the first, 7 and 8 on the second. A side with a
    // line of its own draws with it (or not at all); without one, major grid
    // lines take the light default and minor ones none.
    FontStyle font;
    font.size = kLabelSize;
    std::deque<std::pair<PenStyle, std::vector<Pt>>> grids;  // adding keeps the groups in place
    auto gridOf = [&](Object* axis, LONG side, bool major) -> std::vector<Pt>* {
      PenStyle pen{RGB(200, 200, 200), 4, 1};
      if (axis && AxisSideLine(*axis, side) ? !SidePen(*axis, side, &pen) : !major) return nullptr;
      for (auto& g : grids)
        if (g.first.color == pen.color && g.first.width == pen.width && g.first.type == pen.type) return &g.second;
      grids.push_back({pen, {}});
      return &grids.back().second;
    };
    CornerLabels labels(c_);
    std::vector<CornerLabels::Box> labelled[3];  // where each axis's labels went
    // The z labels stand beside their edge on the side away from the box,
    // not over the wall the edge bounds.
    const Pt centre = v_.P(0.5, 0.5, 0.5);
    const bool zRight = LabelEdge(2, 0.5, wx, wy).x >= centre.x;
    for (int k = 0; k < 3; ++k) {
      std::vector<Pt>* planes[2][2] = {{gridOf(axes[k], kSideMajorGrid, true), gridOf(axes[k], kSideMinorGrid, false)},
                                       {gridOf(axes[k], kSideBackMajorGrid, true), gridOf(axes[k], kSideBackMinorGrid, false)}};
      LONG shows = axes[k] ? IntOf(*axes[k], 1040) : kShowAnything;  // labels and title at the drawn edge
      for (const Tick& t : TicksOf(k, wx, wy, font)) {
        double q = U(k, t.value);
        if (!std::isfinite(q) || q < -1e-9 || q > 1 + 1e-9) continue;
        std::vector<Pt>* first = planes[0][t.major ? 0 : 1];
        std::vector<Pt>* second = planes[1][t.major ? 0 : 1];
        Pt a0, a1, b0, b1;
        if (k == 0) a0 = v_.P(q, 0, 0), a1 = v_.P(q, 1, 0), b0 = v_.P(q, wy, 0), b1 = v_.P(q, wy, 1);
        else if (k == 1) a0 = v_.P(0, q, 0), a1 = v_.P(1, q, 0), b0 = v_.P(wx, q, 0), b1 = v_.P(wx, q, 1);
        else a0 = v_.P(wx, 0, q), a1 = v_.P(wx, 1, q), b0 = v_.P(0, wy, q), b1 = v_.P(1, wy, q);
        if (first) first->push_back(a0), first->push_back(a1);
        if (second) second->push_back(b0), second->push_back(b1);
        if (!t.major || !(shows & kShowMajorLabels)) continue;
        PartTag tag(c_, axes[k] ? axes[k]->handle() : 0, kPartAxisOwnEdge + kPartMajorLabelsOffset);
        Pt label = LabelEdge(k, q, wx, wy);
        if (k == 0) labels.Text(label.x, label.y + 40, t.label, font, 1, 0, &labelled[k]);
        else if (k == 1) labels.Text(label.x + 40, label.y + 40, t.label, font, 0, 0, &labelled[k]);
        else labels.Text(label.x + (zRight ? 60 : -60), label.y, t.label, font, zRight ? 0 : 2, 1, &labelled[k]);
      }
    }
    for (auto& [pen, segments] : grids) {
      c_.SetPen(pen);
      c_.Segments(segments.data(), segments.size());
    }
    // A title stands off the middle of its labelled edge, away from the
    // box, just beyond the farthest of its labels in that direction (60
    // thousandths apart, as on 2-D axes); the z title stands upright.
    for (int k = 0; k < 3; ++k) {
      if (!axes[k] || !(IntOf(*axes[k], 1040) & kShowTitle)) continue;
      std::string title = TextOf(*axes[k], 1024);
      Object* tt = HandleOf(*axes[k], 1057);
      if (title.empty() && tt) title = TextOf(*tt, 1280);
      if (title.empty()) continue;
      FontStyle tf = TitleFontOf(tt, kTitleSize);
      double tw = 0, th = 0;
      c_.Measure(title, tf, &tw, &th);
      if (k == 2) std::swap(tw, th);
      Pt a = LabelEdge(k, 0, wx, wy), b = LabelEdge(k, 1, wx, wy);
      Pt mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
      double ex = b.x - a.x, ey = b.y - a.y, length = std::hypot(ex, ey);
      double nx = length > 1e-9 ? -ey / length : 0, ny = length > 1e-9 ? ex / length : 1;
      if ((mid.x - centre.x) * nx + (mid.y - centre.y) * ny < 0) nx = -nx, ny = -ny;
      double reach = 0;
      for (const CornerLabels::Box& box : labelled[k])
        for (double x : {box.x0, box.x1})
          for (double y : {box.y0, box.y1}) reach = std::max(reach, (x - mid.x) * nx + (y - mid.y) * ny);
      double away = reach + 60 + (std::fabs(nx) * tw + std::fabs(ny) * th) / 2;
      PartTag tag(c_, axes[k]->handle(), kPartAxisTitle);
      c_.Text(mid.x + nx * away, mid.y + ny * away, title, tf, k == 2 ? 90 : 0, 1, 1);
    }
  }

  // The point at q along the edge an axis's labels and title go by: the
  // front edges of the floor, and the z edge at the side.
  Pt LabelEdge(int k, double q, double wx, double wy) const {
    return k == 0 ? v_.P(q, 1 - wy, 0) : k == 1 ? v_.P(1 - wx, q, 0) : v_.P(1 - wx, wy, q);
  }

  // The ticks of an axis; a category axis's at every k-th place where the
  // labels along its drawn edge would meet.
  std::vector<Tick> TicksOf(int k, double wx, double wy, const FontStyle& font) {
    if (s_[k].type != kCategoryScale) return MakeTicks(axes_[k], s_[k]);
    Pt a = LabelEdge(k, 0, wx, wy), b = LabelEdge(k, 1, wx, wy);
    double span = std::fabs(s_[k].hi - s_[k].lo);
    if (!(span > 0)) return CategoryTicks(s_[k], categories_[k], 1);
    return ThinnedCategoryTicks(c_, s_[k], categories_[k], font, (b.x - a.x) / span, (b.y - a.y) / span);
  }

  void Scatter(Object& plot, DWORD tuple, int index, const std::vector<double>& x, const std::vector<double>& y,
               const std::vector<double>& z) {
    size_t n = std::min({x.size(), y.size(), z.size()});
    std::vector<Pt> pts(n);
    for (size_t i = 0; i < n; ++i) {
      double u = U(0, x[i]), v = U(1, y[i]), w = U(2, z[i]);
      pts[i] = std::isfinite(u + v + w) ? v_.P(u, v, w) : Pt{kNaN, kNaN};
    }
    LineAndSymbols(c_, plot, tuple, index, pts, 0);
  }

  // A surface over a grid of x and y, drawn from the back to the front so
  // nearer cells hide what lies behind them.
  void Mesh(Object& plot, DWORD tuple, const std::vector<double>& xs, const std::vector<double>& ys,
            const std::vector<double>& zs, bool matrix) {
    std::vector<double> gx, gy;
    std::vector<double> grid;  // z by (i, j): i along x
    if (matrix) {
      gx = xs, gy = ys;
      grid.assign(gx.size() * gy.size(), kNaN);
      for (size_t i = 0; i < gx.size(); ++i)
        for (size_t j = 0; j < gy.size(); ++j) grid[i * gy.size() + j] = zs[i * gy.size() + j];
    } else {
      size_t n = std::min({xs.size(), ys.size(), zs.size()});
      for (size_t i = 0; i < n; ++i)
        if (std::isfinite(xs[i]) && std::isfinite(ys[i])) gx.push_back(xs[i]), gy.push_back(ys[i]);
      auto uniq = [](std::vector<double>& v) {
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
      };
      uniq(gx), uniq(gy);
      if (gx.size() < 2 || gy.size() < 2 || gx.size() * gy.size() > 4 * n + 16) {
        ctx_.Note("mesh values do not lie on a grid; drawn as points");
        Scatter(plot, tuple, 0, xs, ys, zs);
        return;
      }
      grid.assign(gx.size() * gy.size(), kNaN);
      for (size_t i = 0; i < n; ++i) {
        if (!std::isfinite(xs[i]) || !std::isfinite(ys[i])) continue;
        size_t a = static_cast<size_t>(std::lower_bound(gx.begin(), gx.end(), xs[i]) - gx.begin());
        size_t b = static_cast<size_t>(std::lower_bound(gy.begin(), gy.end(), ys[i]) - gy.begin());
        grid[a * gy.size() + b] = zs[i];
      }
    }
    size_t nx = gx.size(), ny = gy.size();
    if (nx < 2 || ny < 2) {
      ctx_.Note("a mesh needs at least two rows and two columns");
      return;
    }
    std::vector<Pt> proj(nx * ny);
    std::vector<double> wz(nx * ny);
    for (size_t i = 0; i < nx; ++i)
      for (size_t j = 0; j < ny; ++j) {
        double w = U(2, grid[i * ny + j]);
        wz[i * ny + j] = w;
        proj[i * ny + j] = std::isfinite(w) ? v_.P(U(0, gx[i]), U(1, gy[j]), w) : Pt{kNaN, kNaN};
      }
    double d0, d1;
    v_.P(U(0, gx.front()), 0.5, 0.5, &d0), v_.P(U(0, gx.back()), 0.5, 0.5, &d1);
    bool iBack = d0 < d1;  // start at the far end
    v_.P(0.5, U(1, gy.front()), 0.5, &d0), v_.P(0.5, U(1, gy.back()), 0.5, &d1);
    bool jBack = d0 < d1;
    PenStyle line = LineOf(plot, 0);
    // A fill colour that increments (its repeat, 2056, is 1 or a stepping
    // one) or follows a colour scheme colours the surface by its height;
    // one colour for all (2) or none (0) leaves the surface its fill colour,
    // and a surface without one (or without a pattern) is not filled: what
    // lies behind it shows through its mesh.
    // A fill colour of none has nothing to increment: with repeat 1 (the
    // "none" scheme) the surface is not filled either.
    const LONG repeat = IntOf(plot, 2056);
    const bool noColor = NoColor(static_cast<COLORREF>(IntOf(plot, 2051)));
    bool colorMap = (repeat == 1 && !noColor) || SchemeColors(repeat);
    FillStyle fill = SolidOf(plot, 0);
    fill.color = static_cast<COLORREF>(IntOf(plot, 2051));
    if (!colorMap || IntOf(plot, 856)) c_.SetPen(line.type ? line : PenStyle{0, 5, 1});
    else c_.SetPen(PenStyle{0, 0, 0});
    c_.SetFill(fill);
    PartTag tag(c_, tuple, kPartFill);
    for (size_t a = 0; a + 1 < nx; ++a) {
      size_t i = iBack ? nx - 2 - a : a;
      for (size_t b = 0; b + 1 < ny; ++b) {
        size_t j = jBack ? ny - 2 - b : b;
        Pt p[4] = {proj[i * ny + j], proj[(i + 1) * ny + j], proj[(i + 1) * ny + j + 1], proj[i * ny + j + 1]};
        if (!std::isfinite(p[0].x + p[1].x + p[2].x + p[3].x)) continue;
        if (colorMap) {
          double t = (wz[i * ny + j] + wz[(i + 1) * ny + j] + wz[(i + 1) * ny + j + 1] + wz[i * ny + j + 1]) / 4;
          c_.SetFill(FillStyle{ColorMap(t), 1, 0});
        }
        c_.Polygon(p, 4);
      }
      if ((a & 63) == 63 && ctx_.Step()) return;
    }
  }

  void Bars(Object& plot, DWORD tuple, int index, const std::vector<double>& x, const std::vector<double>& y,
            const std::vector<double>& z) {
    size_t n = std::min({x.size(), y.size(), z.size()});
    struct Bar {
      double depth, u, v, w;
    };
    std::vector<Bar> bars;
    double half = 0.35 / std::max(1.0, std::sqrt(static_cast<double>(n)));
    double base = std::clamp(U(2, s_[2].type == 1 ? std::max(s_[2].lo, std::min(0.0, s_[2].hi)) : s_[2].lo), 0.0, 1.0);
    for (size_t i = 0; i < n; ++i) {
      double u = U(0, x[i]), v = U(1, y[i]), w = U(2, z[i]);
      // Bars off a fixed range are left out, and the others kept in the box.
      if (!std::isfinite(u + v + w) || u < 0 || u > 1 || v < 0 || v > 1) continue;
      w = std::clamp(w, 0.0, 1.0);
      double d;
      v_.P(u, v, 0.5, &d);
      bars.push_back({d, u, v, w});
    }
    std::sort(bars.begin(), bars.end(), [](const Bar& a, const Bar& b) { return a.depth > b.depth; });
    // Bars whose fill colour is none stand unfilled, as outlines in their
    // line, unless a stepping scheme or a colour scheme gives them colours.
    FillStyle fill = SolidOf(plot, index);
    const bool unfilled = fill.pattern == 0 || NoColor(fill.color);
    if (unfilled) fill = FillStyle{kNone, 0, 0};
    else if (fill.color == 0xFFFFFF) fill.color = RGB(80, 140, 220);
    PenStyle line = LineOf(plot, 0);
    if (!line.type) line = PenStyle{0, 5, 1};
    c_.SetPen(line);
    PartTag tag(c_, tuple, kPartFill);
    for (const Bar& b : bars) {
      double u0 = std::max(0.0, b.u - half), u1 = std::min(1.0, b.u + half);
      double v0 = std::max(0.0, b.v - half), v1 = std::min(1.0, b.v + half);
      double w0 = std::min(base, b.w), w1 = std::max(base, b.w);
      // Faces: the two sides facing the viewer and the top.
      double dU0, dU1, dV0, dV1;
      v_.P(u0, b.v, 0.5, &dU0), v_.P(u1, b.v, 0.5, &dU1), v_.P(b.u, v0, 0.5, &dV0), v_.P(b.u, v1, 0.5, &dV1);
      double uf = dU0 < dU1 ? u0 : u1, vf = dV0 < dV1 ? v0 : v1;
      Pt side1[4] = {v_.P(uf, v0, w0), v_.P(uf, v1, w0), v_.P(uf, v1, w1), v_.P(uf, v0, w1)};
      Pt side2[4] = {v_.P(u0, vf, w0), v_.P(u1, vf, w0), v_.P(u1, vf, w1), v_.P(u0, vf, w1)};
      Pt top[4] = {v_.P(u0, v0, w1), v_.P(u1, v0, w1), v_.P(u1, v1, w1), v_.P(u0, v1, w1)};
      if (unfilled) {
        // Seen through: the far sides and the floor's outline as well.
        const double ub = uf == u0 ? u1 : u0, vb = vf == v0 ? v1 : v0;
        Pt back1[4] = {v_.P(ub, v0, w0), v_.P(ub, v1, w0), v_.P(ub, v1, w1), v_.P(ub, v0, w1)};
        Pt back2[4] = {v_.P(u0, vb, w0), v_.P(u1, vb, w0), v_.P(u1, vb, w1), v_.P(u0, vb, w1)};
        Pt floor[4] = {v_.P(u0, v0, w0), v_.P(u1, v0, w0), v_.P(u1, v1, w0), v_.P(u0, v1, w0)};
        c_.SetFill(fill);
        for (Pt* face : {back1, back2, floor, side1, side2, top}) c_.Polygon(face, 4);
        continue;
      }
      FillStyle shade = fill;
      shade.color = Lighter(fill.color, 0.0);
      c_.SetFill(shade);
      c_.Polygon(side1, 4);
      shade.color = Lighter(fill.color, 0.25);
      c_.SetFill(shade);
      c_.Polygon(side2, 4);
      shade.color = Lighter(fill.color, 0.5);
      c_.SetFill(shade);
      c_.Polygon(top, 4);
    }
  }

  Ctx& ctx_;
  Canvas& c_;
  Object& g_;
  Frame f_;
  View3D v_;
  Scale s_[3];
  Object* axes_[3] = {nullptr, nullptr, nullptr};
  std::vector<std::string> categories_[3];  // the labels of a category axis's places
};

// --- texts, legends, lines, solids ----------------------------------------------

// Where a graph draws: its rectangle, or a five-inch square in the middle of
// the paper when it has none.
Frame GraphFrame(const Ctx& ctx, const Object& g) {
  RECT r = RectOf(g);
  if (r.left == r.right || r.top == r.bottom) r = RECT{-2500, 2500, 2500, -2500};
  return FrameOf(ctx, r);
}

void DrawLegend(Ctx& ctx, Object& text, Object& graph) {
  Canvas& c = ctx.c;
  std::vector<PAGEHANDLE> plots = ChildrenOfKind(graph, PAGE_KIND_PLOT);
  LONG first = IntOf(text, 1313), last = IntOf(text, 1314);
  if (last < first || (first == 0 && last == 0)) first = 0, last = static_cast<LONG>(plots.size()) - 1;
  FontStyle font = FontOf(&text, kLabelSize);
  bool row = IntOf(text, 1336) == 1;
  struct Entry {
    Object* plot;
    int curve;
    std::string label;
  };
  // An entry for each curve the plots draw (each of their tuples), in the
  // curve's own line, symbols or fill; the curves of a plot that draws
  // several are numbered after its name.
  std::vector<Entry> entries;
  for (LONG i = std::max<LONG>(0, first); i <= last && i < static_cast<LONG>(plots.size()); ++i) {
    Object* p = Get(plots[static_cast<size_t>(i)]);
    std::string label = TextOf(*p, 768);
    if (label.empty()) label = "Plot " + std::to_string(i + 1);
    // Box plots draw all their boxes alike: one entry.
    const bool boxes = DrawsBoxes(*p, graph);
    const int curves = boxes ? 1 : static_cast<int>(ChildrenOfKind(*p, PAGE_KIND_TUPLE).size());
    if (curves <= 1) entries.push_back({p, 0, label});
    for (int k = 0; curves > 1 && k < curves; ++k)
      entries.push_back({p, k, label + " Curve " + std::to_string(k + 1)});
  }
  if (entries.empty()) return;
  double sample = 300, gap = 60, lineH = font.size * 1.4;
  double w = 0;
  for (const Entry& e : entries) {
    double tw, th;
    c.Measure(e.label, font, &tw, &th);
    w = row ? w + sample + gap + tw + gap * 2 : std::max(w, sample + gap + tw);
  }
  double h = row ? lineH : lineH * entries.size();
  RECT r = RectOf(text);
  Frame gf = GraphFrame(ctx, graph);
  double x0, y0;
  if (r.left != r.right || r.top != r.bottom) x0 = ctx.X(r.left), y0 = ctx.Y(r.top);
  else x0 = gf.x1 - w - 150, y0 = gf.y0 + 100;
  if (IntOf(text, 1315)) {
    c.SetPen(PenStyle{0, 7, 1});
    c.SetFill(FillStyle{0xFFFFFF, 1, 0});
    c.Rect(x0 - 60, y0 - 40, x0 + w + 60, y0 + h + 40);
  }
  double x = x0, y = y0;
  for (const Entry& e : entries) {
    Object& p = *e.plot;
    double my = y + lineH / 2;
    LONG type = IntOf(p, 769);
    LONG gtype = IntOf(graph, 513);
    if (IsBar(type) || gtype == 3 || type == 4) {
      c.SetPen(PenStyle{0, 7, 1});
      FillStyle fill = SolidOf(p, e.curve);
      if (gtype == 3) fill.color = SliceColorOf(p, e.curve);  // a pie's: its first slice's
      c.SetFill(fill);
      c.Rect(x + sample * 0.25, my - lineH * 0.3, x + sample * 0.75, my + lineH * 0.3);
    } else {
      PenStyle line = LineOf(p, e.curve);
      if (line.type) {
        c.SetPen(line);
        Pt seg[2] = {{x, my}, {x + sample, my}};
        c.Polyline(seg, 2);
      }
      SymbolLook s = SymbolOf(p, e.curve);
      s.radius = std::min(s.radius, lineH * 0.4);
      Symbols(c, s, {Pt{x + sample / 2, my}});
    }
    c.Text(x + sample + gap, my, e.label, font, 0, 0, 1);
    if (row) {
      double tw, th;
      c.Measure(e.label, font, &tw, &th);
      x += sample + gap + tw + gap * 2;
    } else {
      y += lineH;
    }
  }
}

// The graph a text's position in graph units refers to.
bool GraphPoint(const Ctx& ctx, Object& graph, double gx, double gy, Pt* out) {
  Frame f = GraphFrame(ctx, graph);
  Object* ax = nullptr;
  Object* ay = nullptr;
  for (PAGEHANDLE h : ChildrenOfKind(graph, PAGE_KIND_AXIS)) {
    Object* a = Get(h);
    if (IntOf(*a, 1026) == 1 && !ax) ax = a;
    if (IntOf(*a, 1026) == 2 && !ay) ay = a;
  }
  if (!ax || !ay) return false;
  // The ranges the axes were drawn at (a range that follows the data is
  // known only then); an axis not drawn yet by its own ends.
  auto scaleOf = [&ctx](const Object* a) {
    auto it = ctx.drawnScales.find(a);
    return it != ctx.drawnScales.end() ? it->second : MakeScale(a, DoubleOf(*a, 1030), DoubleOf(*a, 1031));
  };
  Scale sx = scaleOf(ax), sy = scaleOf(ay);
  *out = Pt{f.x0 + sx.Frac(gx) * f.W(), f.y1 - sy.Frac(gy) * f.H()};
  return std::isfinite(out->x) && std::isfinite(out->y);
}

void DrawText(Ctx& ctx, Object& t) {
  if (Object* graph = HandleOf(t, 1312); graph && graph->kind() == PAGE_KIND_GRAPH) {
    DrawLegend(ctx, t, *graph);
    return;
  }
  std::string text = TextOf(t, 1280);
  if (text.empty()) return;
  FontStyle font = FontOf(&t, kTitleSize);
  double degrees = TextDegrees(t);
  LONG align = TextAlignOf(t);
  Pt at{0, 0};
  bool placed = false;
  if (IntOf(t, 1285) & 0x2000) {
    Object* parent = Get(t.parent());
    if (parent && parent->kind() == PAGE_KIND_GRAPH)
      placed = GraphPoint(ctx, *parent, DoubleOf(t, 1300), DoubleOf(t, 1301), &at);
  }
  if (!placed) {
    const Pt pivot = TextPivot(t, RectOf(t));
    at = Pt{ctx.X(pivot.x), ctx.Y(pivot.y)};
  }
  if (const Value* off = FindValue(t, 1299)) at.x += off->pair.left, at.y -= off->pair.top;
  // Lines of the text one under the other, at the line spacing.
  double lineH = TextLineStep(t, font.size);
  double a = degrees * M_PI / 180;
  std::vector<std::string> lines = TextLines(text);
  for (size_t line = 0; line < lines.size(); ++line)
    TextLine(ctx.c, at.x + line * lineH * std::sin(a), at.y + line * lineH * std::cos(a), lines[line], font, degrees,
             static_cast<int>(align));
}

void DrawLine(Ctx& ctx, Object& l) {
  const Value* s = FindValue(l, 1547);
  const Value* e = FindValue(l, 1548);
  if (!s || !e) return;
  PenStyle pen{static_cast<COLORREF>(IntOf(l, 1542)), static_cast<double>(std::clamp<LONG>(IntOf(l, 1537), 0, 1000)),
               PenTypeOf(IntOf(l, 1538))};
  Pt p[2] = {{ctx.X(s->pair.left), ctx.Y(s->pair.top)}, {ctx.X(e->pair.left), ctx.Y(e->pair.top)}};
  ctx.c.SetPen(pen);
  ctx.c.Polyline(p, 2);
  if (IntOf(l, 1544) == 2) {
    double dx = p[1].x - p[0].x, dy = p[1].y - p[0].y, len = std::hypot(dx, dy);
    if (len > 0) {
      double ux = dx / len, uy = dy / len, size = std::max(80.0, pen.width * 6);
      Pt head[3] = {p[1], {p[1].x - ux * size - uy * size * 0.4, p[1].y - uy * size + ux * size * 0.4},
                    {p[1].x - ux * size + uy * size * 0.4, p[1].y - uy * size - ux * size * 0.4}};
      ctx.c.SetFill(FillStyle{pen.color, 1, 0});
      ctx.c.SetPen(PenStyle{pen.color, 5, 1});
      ctx.c.Polygon(head, 3);
    }
  }
}

void DrawSolid(Ctx& ctx, Object& s, bool ellipse) {
  ellipse = ellipse || IntOf(s, 3) != 1;
  RECT r = RectOf(s);
  if (r.left == r.right || r.top == r.bottom) return;
  Frame f = FrameOf(ctx, r);
  ctx.c.SetFill(SolidOf(s, 0));
  ctx.c.SetPen(PenStyle{static_cast<COLORREF>(IntOf(s, 4)), 10, 1});
  if (ellipse) ctx.c.Ellipse((f.x0 + f.x1) / 2, (f.y0 + f.y1) / 2, f.W() / 2, f.H() / 2);
  else ctx.c.Rect(f.x0, f.y0, f.x1, f.y1);
}

void DrawObject(Ctx& ctx, Object& o, bool inShape);

void DrawGraph(Ctx& ctx, Object& g) {
  if (!IntOf(g, 589)) return;
  ctx.drawnScales.clear();
  Frame f = GraphFrame(ctx, g);
  COLORREF bg = static_cast<COLORREF>(IntOf(g, 528));
  if (!NoColor(bg)) {
    ctx.c.SetPen(PenStyle{0, 0, 0});
    ctx.c.SetFill(FillStyle{bg, 1, 0});
    ctx.c.Rect(f.x0, f.y0, f.x1, f.y1);
  }
  switch (IntOf(g, 513)) {
    case 3: DrawPie(ctx, g, f); break;
    case 5: DrawPolar(ctx, g, f); break;
    case 6: DrawTernary(ctx, g, f); break;
    default:
      if (DrawsIn3D(g)) Graph3D(ctx, g, f).Draw();
      else Graph2D(ctx, g, f).Draw();
  }
  if (ctx.scalesOnly) return;
  if (Object* title = HandleOf(g, 594); title && title->kind() == PAGE_KIND_TEXT) {
    std::string text = TextOf(*title, 1280);
    // Tagged as the title, so that a press on it finds the title.
    PartTag tag(ctx.c, title->handle(), 0);
    if (!text.empty()) TextLine(ctx.c, (f.x0 + f.x1) / 2, f.y0 - 120, text, TitleFontOf(title, kTitleSize), 0, 1, 2);
  }
  // Texts and legends that belong to the graph.
  for (PAGEHANDLE h : g.children())
    if (Object* k = Get(h); k && k->kind() == PAGE_KIND_TEXT && h != static_cast<PAGEHANDLE>(IntOf(g, 594)))
      DrawText(ctx, *k);
}

void DrawObject(Ctx& ctx, Object& o, bool inShape) {
  if (ctx.abandoned) return;
  switch (o.kind()) {
    case PAGE_KIND_GRAPH: DrawGraph(ctx, o); break;
    case PAGE_KIND_TEXT: DrawText(ctx, o); break;
    case PAGE_KIND_LINE: DrawLine(ctx, o); break;
    case PAGE_KIND_SOLID: DrawSolid(ctx, o, inShape); break;
    case PAGE_KIND_GROUP:
      if (IntOf(o, 3073) & 4) break;
      for (PAGEHANDLE h : std::vector<PAGEHANDLE>(o.children().begin(), o.children().end()))
        if (Object* k = Get(h)) DrawObject(ctx, *k, false);
      break;
    default: break;
  }
}

}  // namespace

double TextDegrees(const Object& text) {
  return (IntOf(text, FindValue(text, 1321) ? 1321 : 1293) + IntOf(text, 1322)) / 10.0;
}

LONG TextAlignOf(const Object& text) {
  return std::clamp<LONG>(IntOf(text, FindValue(text, 1320) ? 1320 : 1284), 0, 2);
}

double TextLineStep(const Object& text, double fontSize) {
  return fontSize * 1.2 * std::max<LONG>(IntOf(text, 1319), 50) / 100.0;
}

Pt TextPivot(const Object& text, const RECT& r) {
  const LONG align = TextAlignOf(text);
  return Pt{align == 0 ? r.left : align == 1 ? (r.left + r.right) / 2.0 : static_cast<double>(r.right),
            static_cast<double>(r.top)};
}

RECT PaperRect(const Object& page) {
  RECT r = RectOf(page);
  if (r.left == r.right || r.top == r.bottom) {
    LONG w = std::max<LONG>(1, IntOf(page, 257)), h = std::max<LONG>(1, IntOf(page, 258));
    r = RECT{-w / 2, h / 2, w - w / 2, -(h - h / 2)};
  }
  return RECT{std::min(r.left, r.right), std::max(r.top, r.bottom), std::max(r.left, r.right), std::min(r.top, r.bottom)};
}

LONG DrawPage(PAGEHANDLE page, Canvas& canvas, const PageDrawRequest& req, std::vector<std::string>* notes) {
  Object* p = Get(page);
  if (!p || p->kind() != PAGE_KIND_PAGE) return PAGE_E_BADARG;
  Ctx ctx{canvas};
  ctx.paper = PaperRect(*p);
  ctx.notes = notes;
  ctx.page = page;
  ctx.notify = req.notify;
  ctx.selectedOnly = req.selectedOnly;
  ctx.marks = req.marks;
  if (req.paper) {
    // White paper unless a colour is set: black (0) is the value of an
    // unset colour, so only a set one is black.
    const Value* set = FindValue(*p, 4);
    COLORREF color = set ? static_cast<COLORREF>(set->i) : 0xFFFFFF;
    canvas.SetPen(PenStyle{0, 0, 0});
    canvas.SetFill(FillStyle{NoColor(color) ? 0xFFFFFF : color, 1, 0});
    canvas.Rect(0, 0, ctx.paper.right - ctx.paper.left, ctx.paper.top - ctx.paper.bottom);
  }
  if (req.notify) Notify(page, PAGE_NOTIFY_REDRAW_BEGIN, 0, 0, nullptr);
  // A snapshot: a notification may change the page while it draws.
  for (PAGEHANDLE h : std::vector<PAGEHANDLE>(p->children().begin(), p->children().end())) {
    Object* o = Get(h);
    if (!o || (req.selectedOnly && !o->selected())) continue;
    DrawObject(ctx, *o, false);
    if (ctx.Step()) break;
  }
  if (ctx.abandoned && Get(page)) {
    // The state word tells that the page is not all drawn (the target's
    // status line asks for a redraw); that is no change of the page.
    const bool changed = PageGetPageAttribute(page, 304, 0) != 0;
    PageSetPageAttribute(page, 273, kPageRedrawAbandoned | 1);
    if (!changed) PageSetPageAttribute(page, 304, 0);
  }
  if (req.notify) Notify(page, PAGE_NOTIFY_REDRAW_END, 0, ctx.abandoned ? 1 : 0, nullptr);
  return ctx.abandoned ? PAGE_E_BADARG : PAGE_OK;
}

void DrawOneGraph(Object& page, Object& graph, Canvas& canvas, std::map<const Object*, Scale>* scales,
                  bool scalesOnly) {
  Ctx ctx{canvas};
  ctx.scalesOnly = scalesOnly;
  ctx.paper = PaperRect(page);
  ctx.page = page.handle();
  DrawGraph(ctx, graph);
  if (scales) *scales = ctx.drawnScales;
}

}  // namespace pageengine
