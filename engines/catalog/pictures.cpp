// The catalogue's pictures: small flat drawings of graph types and styles,
// data formats, symbol-value calculations and wizard pages, drawn with
// cairo from the marks that pictures.txt lists for each picture, at the
// display's scale.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engines/catalog/catalog.h"
#include "platform/core/winuser.h"
#include "platform/gdi/gdi.h"

// After the platform's headers: GLib defines TRUE and FALSE as macros.
#include <pango/pangocairo.h>

namespace {

// The included file must consist of string literals, since it stands as this array's initializer;
// the compiler joins them into one text, which BuildPictures splits at its newlines.
const char kPicturesText[] =
#include "engines/catalog/pictures.txt"
    ;

// One drawing instruction of a picture. The token "dots:2" becomes name "dots" with arg "2"; a
// token without a colon has an empty arg.
struct Mark {
  std::string name;
  std::string arg;
};

// The parsed form of the text. Label keys are column role names with underscores for spaces,
// because the keys are read as single words.
struct PictureTables {
  std::map<UINT, std::vector<Mark>> marks;  // by picture id
  std::map<std::string, std::string> labels;
};

// Picture ids of the kinds (catalog.h: 40000 + type, 50000 + format,
// 51000 + calculation, 52000 + page).
const std::map<std::string, UINT> kKindBase = {
    {"type", 40000u}, {"format", 50000u}, {"calculation", 51000u}, {"page", 52000u}};

// Parses the text line by line into words parted by white space. A line such as "type 1200 axes
// dots:2" is stored under 40000 + 1200 = 41200 with two marks. Blank lines, lines starting with
// '#' and lines of an unknown kind are passed over without an error.
PictureTables BuildPictures() {
  PictureTables t;
  std::istringstream in(kPicturesText);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string kind;
    fields >> kind;
    if (kind == "label") {
      std::string key, label;
      fields >> key >> label;
      t.labels[key] = label;
      continue;
    }
    auto base = kKindBase.find(kind);
    long id = -1;
    // The id is read only after the kind is known. A missing, non-numeric or negative id drops the
    // whole line, so such a picture has no entry of its own.
    if (base == kKindBase.end() || !(fields >> id) || id < 0) continue;
    std::vector<Mark> marks;
    std::string token;
    while (fields >> token) {
      // Only the first colon parts name and argument; any later colon stays in the argument.
      const size_t colon = token.find(':');
      marks.push_back(colon == std::string::npos ? Mark{token, ""}
                                                 : Mark{token.substr(0, colon), token.substr(colon + 1)});
    }
    // All kinds share this one map, so the ids of a kind must stay below the distance to the next
    // base (a format below 1000) or they land among another kind's pictures. A second line for the
    // same id replaces the first.
    t.marks[base->second + static_cast<UINT>(id)] = std::move(marks);
  }
  return t;
}

// The tables are built on the first call and kept until the program ends, so references and
// iterators into them stay valid for the callers.
const PictureTables& Pictures() {
  static const PictureTables tables = BuildPictures();
  return tables;
}

// ---------------------------------------------------------------------------
// Drawing, in picture units (CATALOG_PICTURE_CX by CATALOG_PICTURE_CY).

struct Rgb {
  double r, g, b;
};
// Fills of series, slices, boxes and ribbons, picked by index. There are four, so a drawing that
// indexes by item, as Pie and CategoryBars3D do, can have at most four items.
constexpr Rgb kSeries[] = {{0.18, 0.44, 0.71}, {0.88, 0.48, 0.14}, {0.23, 0.60, 0.36}, {0.55, 0.35, 0.68}};
constexpr Rgb kInk{0.30, 0.33, 0.37};
constexpr Rgb kGridInk{0.88, 0.90, 0.92};
constexpr Rgb kBorder{0.78, 0.80, 0.83};
constexpr Rgb kAlarm{0.80, 0.22, 0.20};

// The plot area of the two-dimensional pictures.
constexpr double kLeft = 14, kTop = 9, kRight = 88, kBottom = 62;

// Two series of six points, x and y from 0 to 1.
constexpr std::array<double, 6> kSeriesX = {0.06, 0.24, 0.42, 0.60, 0.78, 0.95};
// The first index is what SeriesOf returns, 0 or 1. The first series rises and the second falls,
// so the two cross when a picture shows both.
constexpr std::array<std::array<double, 6>, 2> kSeriesY = {{{0.16, 0.34, 0.38, 0.58, 0.64, 0.84},
                                                            {0.62, 0.52, 0.60, 0.40, 0.34, 0.22}}};

// Turns a fraction of the plot area into a picture x: 0 gives 14, 0.5 gives 51 and 1 gives 88.
double PX(double u) { return kLeft + u * (kRight - kLeft); }
// Turns a fraction into a picture y, reversed because cairo's y grows downwards: 0 gives 62 (the
// bottom) and 1 gives 9 (the top).
double PY(double v) { return kBottom - v * (kBottom - kTop); }

// Sets the source for the next fill or stroke. It stays in force afterwards, which Text relies on,
// as it sets no colour itself.
void Color(cairo_t* cr, const Rgb& c, double alpha = 1) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

// Draws the whole pending path and clears it, since cairo_stroke consumes the path. Drawers
// therefore gather all segments of one colour and width first and call this once.
void Stroke(cairo_t* cr, const Rgb& c, double width) {
  Color(cr, c);
  cairo_set_line_width(cr, width);
  cairo_stroke(cr);
}

// The fill has to keep the path, or there would be nothing left for Stroke to outline. The alpha
// applies to the fill only; the line is opaque.
void FillStroke(cairo_t* cr, const Rgb& fill, double alpha, const Rgb& line, double width) {
  Color(cr, fill, alpha);
  cairo_fill_preserve(cr);
  Stroke(cr, line, width);
}

// Adds a separate piece to the path without drawing it; nothing shows until the caller strokes.
void Segment(cairo_t* cr, double x0, double y0, double x1, double y1) {
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
}

// The series a mark names ("1" or "2", maybe followed by a letter), 0-based.
int SeriesOf(const std::string& arg) { return !arg.empty() && arg[0] == '2' ? 1 : 0; }
// The letter may stand anywhere in the argument, so "1a" and "2a" both give unequal error bars
// while SeriesOf still reads the leading digit.
bool Asymmetric(const std::string& arg) { return arg.find('a') != std::string::npos; }

// Draws a filled dot with a thin white rim that sets it off from a line beneath. The fill takes in
// whatever path is pending, so callers must stroke their own lines first.
void Dot(cairo_t* cr, double x, double y, const Rgb& c, double radius = 2.4) {
  // Without a new sub-path cairo_arc would join the current point to the start of the circle with
  // a line.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x, y, radius, 0, 2 * M_PI);
  Color(cr, c);
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_set_line_width(cr, 0.7);
  cairo_stroke(cr);
}

void Axes(cairo_t* cr, const std::string&) {
  cairo_move_to(cr, kLeft, kTop - 3);
  cairo_line_to(cr, kLeft, kBottom);
  cairo_line_to(cr, kRight + 3, kBottom);
  // Ticks at the quarters, outside the plot area. The first one on the value axis is at PY(0.25) =
  // 48.75; zero has none, as the axes meet there.
  for (int i = 1; i <= 4; ++i) {
    Segment(cr, kLeft - 2, PY(i / 4.0), kLeft, PY(i / 4.0));
    Segment(cr, PX(i / 4.0), kBottom, PX(i / 4.0), kBottom + 2);
  }
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
  Stroke(cr, kInk, 1.1);
  // The cap is part of the context that all marks of a picture share, so it is put back for the
  // marks that follow.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
}

// Lines at the same quarters as the ticks of Axes. They cover what is already there, so the grid
// should come before the data in a picture's list of marks.
void Grid(cairo_t* cr, const std::string&) {
  for (int i = 1; i <= 4; ++i) {
    Segment(cr, kLeft, PY(i / 4.0), kRight, PY(i / 4.0));
    Segment(cr, PX(i / 4.0), kTop, PX(i / 4.0), kBottom);
  }
  Stroke(cr, kGridInk, 0.8);
}

// Draws the six points of the series the argument names. The same points serve Line, Spline,
// Steps, Fit and ErrorBars, so those marks line up when combined in one picture.
void Dots(cairo_t* cr, const std::string& arg) {
  const int s = SeriesOf(arg);
  for (size_t i = 0; i < kSeriesX.size(); ++i) Dot(cr, PX(kSeriesX[i]), PY(kSeriesY[s][i]), kSeries[s]);
}

void Line(cairo_t* cr, const std::string& arg) {
  const int s = SeriesOf(arg);
  // The first cairo_line_to acts as a move because the path is empty: DrawPicture clears it before
  // each mark.
  for (size_t i = 0; i < kSeriesX.size(); ++i) cairo_line_to(cr, PX(kSeriesX[i]), PY(kSeriesY[s][i]));
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  Stroke(cr, kSeries[s], 1.6);
}

// A smooth curve through the points (Catmull-Rom as Bezier pieces).
void Spline(cairo_t* cr, const std::string& arg) {
  const int s = SeriesOf(arg);
  const size_t n = kSeriesX.size();
  // Gives point i in picture units, so that the Bezier control points below are worked out after
  // scaling.
  auto at = [&](size_t i) { return std::array<double, 2>{PX(kSeriesX[i]), PY(kSeriesY[s][i])}; };
  cairo_move_to(cr, at(0)[0], at(0)[1]);
  for (size_t i = 0; i + 1 < n; ++i) {
    // The end points have no outer neighbour and stand in for it themselves: for i = 0, p0 equals
    // p1, and for i = 4, p3 is point 5, the same as p2.
    const auto p0 = at(i ? i - 1 : 0), p1 = at(i), p2 = at(i + 1), p3 = at(std::min(n - 1, i + 2));
    // Each control point lies a sixth of the chord between a point's two neighbours away from it.
    // Adjoining pieces thus share a tangent, and the curve passes through every point without a
    // kink.
    cairo_curve_to(cr, p1[0] + (p2[0] - p0[0]) / 6, p1[1] + (p2[1] - p0[1]) / 6, p2[0] - (p3[0] - p1[0]) / 6,
                   p2[1] - (p3[1] - p1[1]) / 6, p2[0], p2[1]);
  }
  Stroke(cr, kSeries[s], 1.6);
}

// Steps: the rise at the next point (vertical), at the point itself
// (horizontal), or half-way between them (the midpoint forms).
void Steps(cairo_t* cr, const std::string& arg, bool vertical, bool midpoint) {
  const int s = SeriesOf(arg);
  cairo_move_to(cr, PX(kSeriesX[0]), PY(kSeriesY[s][0]));
  for (size_t i = 1; i < kSeriesX.size(); ++i) {
    const double x0 = PX(kSeriesX[i - 1]), y0 = PY(kSeriesY[s][i - 1]), x1 = PX(kSeriesX[i]), y1 = PY(kSeriesY[s][i]);
    if (vertical) {
      // Runs level at the old height, then jumps at xm. Between the first two points, x 18.44 and
      // 31.76, the jump is at 31.76, or at 25.1 for the midpoint form.
      const double xm = midpoint ? (x0 + x1) / 2 : x1;
      cairo_line_to(cr, xm, y0);
      cairo_line_to(cr, xm, y1);
    } else {
      // Jumps at the old x first, then runs level at ym, which is the new height or, for the
      // midpoint form, the mean of the two heights.
      const double ym = midpoint ? (y0 + y1) / 2 : y1;
      cairo_line_to(cr, x0, ym);
      cairo_line_to(cr, x1, ym);
    }
    // In the midpoint forms this finishes the step at the data point. In the others the path is
    // already there and the piece has no length.
    cairo_line_to(cr, x1, y1);
  }
  Stroke(cr, kSeries[s], 1.5);
}

// Draws the least-squares line through the chosen series across the full width of the plot area.
void Fit(cairo_t* cr, const std::string& arg) {
  const int s = SeriesOf(arg);
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  const double n = static_cast<double>(kSeriesX.size());
  for (size_t i = 0; i < kSeriesX.size(); ++i) {
    sx += kSeriesX[i], sy += kSeriesY[s][i], sxx += kSeriesX[i] * kSeriesX[i], sxy += kSeriesX[i] * kSeriesY[s][i];
  }
  // The usual normal equations. For the first series the sums are 3.05, 2.94, 2.1085 and 1.896,
  // which gives a slope of about 0.72 and an offset of about 0.12. The x values differ, so the
  // divisor is not zero.
  const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx), offset = (sy - slope * sx) / n;
  Segment(cr, PX(0), PY(offset), PX(1), PY(offset + slope));
  const double dash[] = {3, 2};
  cairo_set_dash(cr, dash, 2, 0);
  Stroke(cr, kInk, 1.2);
  // A dash count of zero makes lines solid again; otherwise the marks drawn after this one would
  // be dashed too.
  cairo_set_dash(cr, nullptr, 0, 0);
}

// Puts an error bar on each point of the series: equal arms of 0.09, or 0.13 towards higher values
// and 0.05 towards lower ones when the argument asks for unequal bars.
void ErrorBars(cairo_t* cr, const std::string& arg, bool vertical) {
  const int s = SeriesOf(arg);
  const double up = Asymmetric(arg) ? 0.13 : 0.09, down = Asymmetric(arg) ? 0.05 : 0.09;
  for (size_t i = 0; i < kSeriesX.size(); ++i) {
    const double x = PX(kSeriesX[i]), y = PY(kSeriesY[s][i]);
    if (vertical) {
      // The upper end subtracts because y grows downwards. An arm of 0.09 is 0.09 * 53 = 4.77
      // units.
      const double a = y - up * (kBottom - kTop), b = y + down * (kBottom - kTop);
      Segment(cr, x, a, x, b);
      Segment(cr, x - 2, a, x + 2, a);
      Segment(cr, x - 2, b, x + 2, b);
    } else {
      // The plot area is wider than high, so the factor 0.7 brings the arms close to the vertical
      // ones: 0.09 * 74 * 0.7 = 4.66 units.
      const double a = x - down * (kRight - kLeft) * 0.7, b = x + up * (kRight - kLeft) * 0.7;
      Segment(cr, a, y, b, y);
      Segment(cr, a, y - 2, a, y + 2);
      Segment(cr, b, y - 2, b, y + 2);
    }
  }
  Stroke(cr, kInk, 0.9);
}

// Bars of four categories: simple, grouped or stacked, with error bars when
// the argument ends in "e".
constexpr std::array<double, 4> kBarA = {0.45, 0.78, 0.56, 0.92};
// The second series, used by the grouped and stacked forms only. It needs as many values as kBarA,
// whose size sets the number of categories.
constexpr std::array<double, 4> kBarB = {0.62, 0.40, 0.72, 0.50};

// Works in fractions, u along the categories and v along the values; the two helpers below turn
// them into either orientation, so the layout loop is written once.
void Bars(cairo_t* cr, const std::string& arg, bool vertical) {
  // Only the start of the argument is compared, so that a closing "e" can follow the word. An
  // argument with neither word gives simple bars.
  const bool grouped = arg.rfind("grouped", 0) == 0, stacked = arg.rfind("stacked", 0) == 0;
  const bool errors = !arg.empty() && arg.back() == 'e';
  const double slot = 1.0 / kBarA.size();
  // Fills a bar from u0 to u1 and v0 to v1 at once. The vertical rectangle starts at PY(v1)
  // because cairo measures its height downwards from the top edge.
  auto bar = [&](double u0, double u1, double v0, double v1, const Rgb& c) {
    if (vertical)
      cairo_rectangle(cr, PX(u0), PY(v1), PX(u1) - PX(u0), PY(v0) - PY(v1));
    else
      cairo_rectangle(cr, kLeft + v0 * (kRight - kLeft), kBottom - u1 * (kBottom - kTop), (v1 - v0) * (kRight - kLeft),
                      (u1 - u0) * (kBottom - kTop));
    Color(cr, c);
    cairo_fill(cr);
  };
  // Draws an arm of 0.07 to both sides of the bar's end, with a cap on the outer side only.
  auto error = [&](double u, double v) {
    const double e = 0.07;
    if (vertical) {
      Segment(cr, PX(u), PY(v + e), PX(u), PY(v - e));
      Segment(cr, PX(u) - 2, PY(v + e), PX(u) + 2, PY(v + e));
    } else {
      const double y = kBottom - u * (kBottom - kTop), x0 = kLeft + (v - e) * (kRight - kLeft),
                   x1 = kLeft + (v + e) * (kRight - kLeft);
      Segment(cr, x0, y, x1, y);
      Segment(cr, x1, y - 2, x1, y + 2);
    }
    Stroke(cr, kInk, 0.9);
  };
  for (size_t i = 0; i < kBarA.size(); ++i) {
    // Each of the four categories has a slot of 0.25, with 0.045 left free on both sides, so a
    // simple bar is 0.16 wide.
    const double u = i * slot, pad = slot * 0.18;
    // The factors keep the tops inside the plot area: the tallest simple bar ends at 0.92 * 0.9 =
    // 0.828, and the tallest stack at 0.92 * 0.55 + 0.50 * 0.45 = 0.731.
    const double a = stacked ? kBarA[i] * 0.55 : kBarA[i] * 0.9, b = stacked ? kBarB[i] * 0.45 : kBarB[i] * 0.9;
    if (grouped) {
      const double mid = u + slot / 2;
      bar(u + pad, mid, 0, a, kSeries[0]);
      bar(mid, u + slot - pad, 0, b, kSeries[1]);
      // Each error bar sits at the middle of its own half: in the first slot at 0.085 and 0.165.
      if (errors) error((u + pad + mid) / 2, a), error((mid + u + slot - pad) / 2, b);
    } else {
      bar(u + pad, u + slot - pad, 0, a, kSeries[0]);
      if (stacked) bar(u + pad, u + slot - pad, a, a + b, kSeries[1]);
      if (errors) error(u + slot / 2, a);
    }
  }
}

// Areas down to the value axis: one or two series, or two stacked.
void Areas(cairo_t* cr, const std::string& arg, bool vertical) {
  // These are exact comparisons, unlike the prefixes in Bars; any other argument, the empty one
  // included, draws the first series alone.
  const bool stacked = arg == "stacked", multiple = arg == "multiple";
  // Builds one closed outline from two edge functions of the point index and draws it at once. The
  // part-transparent fill lets an area behind show through.
  auto area = [&](const std::function<double(size_t)>& low, const std::function<double(size_t)>& high, const Rgb& c) {
    auto at = [&](double u, double v) {
      if (vertical)
        cairo_line_to(cr, PX(u), PY(v));
      else
        cairo_line_to(cr, kLeft + v * (kRight - kLeft), kBottom - u * (kBottom - kTop));
    };
    for (size_t i = 0; i < kSeriesX.size(); ++i) at(kSeriesX[i], high(i));
    // Goes back along the lower edge from the last point to the first, so the outline does not
    // cross itself. Testing before the decrement lets the unsigned index reach 0 without wrapping
    // round.
    for (size_t i = kSeriesX.size(); i-- > 0;) at(kSeriesX[i], low(i));
    cairo_close_path(cr);
    FillStroke(cr, c, 0.55, c, 1.2);
  };
  auto zero = [](size_t) { return 0.0; };
  // The upper edge of the first area is also the lower edge of the second, so they meet without a
  // gap. At the last point the top is 0.84 * 0.5 + 0.22 * 0.45 = 0.519.
  if (stacked) {
    auto first = [](size_t i) { return kSeriesY[0][i] * 0.5; };
    area(zero, first, kSeries[0]);
    area(first, [&](size_t i) { return first(i) + kSeriesY[1][i] * 0.45; }, kSeries[1]);
    return;
  }
  area(zero, [](size_t i) { return kSeriesY[0][i] * 0.9; }, kSeries[0]);
  if (multiple) area(zero, [](size_t i) { return kSeriesY[1][i] * 0.8; }, kSeries[1]);
}

void Pie(cairo_t* cr, const std::string&) {
  // The shares must add up to 1, or the slices would leave a gap or overlap.
  const double shares[] = {0.38, 0.26, 0.21, 0.15};
  // Starts at twelve o'clock. Cairo's angles grow clockwise here because y points down, so the
  // first slice covers the 136.8 degrees to the right of the top.
  double start = -M_PI / 2;
  for (size_t i = 0; i < 4; ++i) {
    const double end = start + shares[i] * 2 * M_PI;
    // With the centre as current point, cairo_arc adds the first radius itself, and closing the
    // path adds the second.
    cairo_move_to(cr, 48, 36);
    cairo_arc(cr, 48, 36, 27, start, end);
    cairo_close_path(cr);
    Color(cr, kSeries[i]);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    start = end;
  }
}

// Polar pictures: rings and spokes round the centre.
constexpr double kPolarX = 48, kPolarY = 37, kPolarR = 29;

// Draws three rings and eight spokes in the pale grid colour, then the outer ring again in ink on
// top, as the axis of the picture.
void Polar(cairo_t* cr, const std::string&) {
  for (int ring = 1; ring <= 3; ++ring) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, kPolarX, kPolarY, kPolarR * ring / 3, 0, 2 * M_PI);
  }
  for (int k = 0; k < 8; ++k) {
    const double a = k * M_PI / 4;
    // Subtracting the sine makes angles grow anticlockwise on the picture.
    Segment(cr, kPolarX, kPolarY, kPolarX + kPolarR * std::cos(a), kPolarY - kPolarR * std::sin(a));
  }
  Stroke(cr, kGridInk, 0.9);
  cairo_new_sub_path(cr);
  cairo_arc(cr, kPolarX, kPolarY, kPolarR, 0, 2 * M_PI);
  Stroke(cr, kInk, 1.0);
}

// The radius at an angle, a shape with four lobes. It runs from 0.25 to 0.97 of kPolarR, so the
// curve stays inside the outer ring. PolarLine and PolarDots share it, which keeps the dots on the
// line.
double Rose(double a) { return kPolarR * (0.25 + 0.72 * std::fabs(std::sin(2 * a))); }

void PolarLine(cairo_t* cr, const std::string&) {
  // Steps of 3.75 degrees, short enough to look like a curve.
  for (int k = 0; k <= 96; ++k) {
    const double a = k * 2 * M_PI / 96;
    cairo_line_to(cr, kPolarX + Rose(a) * std::cos(a), kPolarY - Rose(a) * std::sin(a));
  }
  cairo_close_path(cr);
  Stroke(cr, kSeries[0], 1.5);
}

void PolarDots(cairo_t* cr, const std::string&) {
  for (int k = 0; k < 8; ++k) {
    // The dots lie half-way between the spokes of Polar. There the sine term is about 0.707 at
    // each of them, so all eight are about 22 units from the centre.
    const double a = M_PI / 8 + k * M_PI / 4;
    Dot(cr, kPolarX + Rose(a) * std::cos(a), kPolarY - Rose(a) * std::sin(a), kSeries[1]);
  }
}

// Ternary pictures: the triangle with its thirds.
constexpr double kTriTop[2] = {48, 7}, kTriLeft[2] = {15, 64}, kTriRight[2] = {81, 64};

// Mixes the corners by weight: a for the top, b for the left and c for the right. The weights must
// add up to 1 for a point to fall where it should; 0.5, 0.5, 0 gives the middle of the left side,
// (31.5, 35.5).
std::array<double, 2> Barycentric(double a, double b, double c) {
  return {a * kTriTop[0] + b * kTriLeft[0] + c * kTriRight[0], a * kTriTop[1] + b * kTriLeft[1] + c * kTriRight[1]};
}

void Ternary(cairo_t* cr, const std::string&) {
  for (int k = 1; k <= 2; ++k) {
    const double f = k / 3.0;
    // A line along which the first weight keeps the value f. The two pairs below do the same for
    // the second and the third weight, so k = 1 and 2 give six lines.
    auto p = Barycentric(f, 1 - f, 0), q = Barycentric(f, 0, 1 - f);
    Segment(cr, p[0], p[1], q[0], q[1]);
    p = Barycentric(1 - f, f, 0), q = Barycentric(0, f, 1 - f);
    Segment(cr, p[0], p[1], q[0], q[1]);
    p = Barycentric(1 - f, 0, f), q = Barycentric(0, 1 - f, f);
    Segment(cr, p[0], p[1], q[0], q[1]);
  }
  Stroke(cr, kGridInk, 0.9);
  cairo_move_to(cr, kTriTop[0], kTriTop[1]);
  cairo_line_to(cr, kTriLeft[0], kTriLeft[1]);
  cairo_line_to(cr, kTriRight[0], kTriRight[1]);
  cairo_close_path(cr);
  Stroke(cr, kInk, 1.1);
}

// Weights in the order Barycentric takes them. Each row adds up to 1 and has no negative weight,
// which keeps the points inside the triangle.
constexpr std::array<std::array<double, 3>, 5> kTernaryPoints = {
    {{0.15, 0.65, 0.20}, {0.28, 0.45, 0.27}, {0.45, 0.35, 0.20}, {0.55, 0.15, 0.30}, {0.30, 0.15, 0.55}}};

// Joins the points in the order of the table and leaves the line open; the path is empty at the
// start, so the first cairo_line_to acts as a move.
void TernaryLine(cairo_t* cr, const std::string&) {
  for (const auto& p : kTernaryPoints) {
    const auto at = Barycentric(p[0], p[1], p[2]);
    cairo_line_to(cr, at[0], at[1]);
  }
  Stroke(cr, kSeries[0], 1.5);
}

void TernaryDots(cairo_t* cr, const std::string&) {
  for (const auto& p : kTernaryPoints) {
    const auto at = Barycentric(p[0], p[1], p[2]);
    Dot(cr, at[0], at[1], kSeries[1]);
  }
}

// Three-dimensional pictures: x to the right, y into the picture, z up.
std::array<double, 2> P3(double x, double y, double z) { return {16 + x * 44 + y * 24, 64 - z * 38 - y * 16}; }

// Moves to a projected point. P3 sends (0, 0, 0) to (16, 64) and (1, 1, 1) to (84, 10), so
// coordinates from 0 to 1 stay on the card.
void Move3(cairo_t* cr, double x, double y, double z) {
  const auto p = P3(x, y, z);
  cairo_move_to(cr, p[0], p[1]);
}
void Line3(cairo_t* cr, double x, double y, double z) {
  const auto p = P3(x, y, z);
  cairo_line_to(cr, p[0], p[1]);
}

void Cube(cairo_t* cr, const std::string&) {
  // The floor and the two back walls.
  const double faces[3][4][3] = {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
                                 {{0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}},
                                 {{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}}};
  // The faces are opaque and painted in table order, so the walls cover the floor's edges where
  // they meet.
  for (const auto& f : faces) {
    Move3(cr, f[0][0], f[0][1], f[0][2]);
    for (int k = 1; k < 4; ++k) Line3(cr, f[k][0], f[k][1], f[k][2]);
    cairo_close_path(cr);
    FillStroke(cr, {0.95, 0.96, 0.97}, 1, kInk, 0.8);
  }
}

// The height over a point of the floor. It cannot leave 0.15 to 0.75, so Mesh and Ribbon stay
// inside the cube.
double Surface(double x, double y) { return 0.45 + 0.3 * std::sin(M_PI * x * 1.2) * std::cos(M_PI * (y - 0.4)); }

// Draws the surface as seven lines along y and seven along x. Both sets take their heights from
// Surface, so they meet at the grid points.
void Mesh(cairo_t* cr, const std::string&) {
  constexpr int n = 6;
  for (int i = 0; i <= n; ++i) {
    for (int j = 0; j <= n; ++j) Line3(cr, i / double(n), j / double(n), Surface(i / double(n), j / double(n)));
    // Drops the current point, so the next Line3 starts a new line instead of joining the end of
    // the last one.
    cairo_new_sub_path(cr);
    for (int j = 0; j <= n; ++j) Line3(cr, j / double(n), i / double(n), Surface(j / double(n), i / double(n)));
    cairo_new_sub_path(cr);
  }
  Stroke(cr, kSeries[0], 1.0);
}

void Dots3D(cairo_t* cr, const std::string&) {
  const double points[][3] = {{0.15, 0.2, 0.3}, {0.35, 0.7, 0.6}, {0.55, 0.3, 0.8}, {0.75, 0.6, 0.45},
                              {0.85, 0.15, 0.65}, {0.3, 0.45, 0.15}};
  for (const auto& p : points) {
    // A thin line from the floor up to the point shows where it stands in depth.
    Move3(cr, p[0], p[1], 0);
    Line3(cr, p[0], p[1], p[2]);
  }
  // Must come before the dots: it clears the path that Dot would otherwise fill, and the dots then
  // cover the upper ends of the lines.
  Stroke(cr, kGridInk, 0.8);
  for (const auto& p : points) {
    const auto at = P3(p[0], p[1], p[2]);
    Dot(cr, at[0], at[1], kSeries[0]);
  }
}

void Ribbon(cairo_t* cr, const std::string&) {
  // From back to front, y = 0.8, 0.5, 0.2, so that a nearer ribbon covers the one behind it.
  for (int r = 2; r >= 0; --r) {
    const double y = 0.2 + r * 0.3;
    for (int i = 0; i <= 8; ++i) Line3(cr, i / 8.0, y, Surface(i / 8.0, y));
    // The far edge reuses the height of the near one, y rather than y + 0.12, so the strip does
    // not tilt across its width. Going back from 8 to 0 closes the outline without crossing.
    for (int i = 8; i >= 0; --i) Line3(cr, i / 8.0, y + 0.12, Surface(i / 8.0, y));
    cairo_close_path(cr);
    FillStroke(cr, kSeries[r], 0.85, kSeries[r], 0.8);
  }
}

// A box from (x, y, 0) to (x + w, y + d, h): top, front and side faces.
void Box3(cairo_t* cr, double x, double y, double w, double d, double h, const Rgb& c) {
  // Factors on the colour for the top, front and side. The differing brightness makes the flat
  // shapes read as a solid box.
  const double shade[3] = {1.0, 0.82, 0.68};
  const double faces[3][4][3] = {{{x, y, h}, {x + w, y, h}, {x + w, y + d, h}, {x, y + d, h}},
                                 {{x, y, 0}, {x + w, y, 0}, {x + w, y, h}, {x, y, h}},
                                 {{x + w, y, 0}, {x + w, y + d, 0}, {x + w, y + d, h}, {x + w, y, h}}};
  // Only the three faces turned to the viewer are drawn. Each is opaque, so a box hides what was
  // painted behind it, and callers must draw the far boxes first.
  for (int f = 0; f < 3; ++f) {
    Move3(cr, faces[f][0][0], faces[f][0][1], faces[f][0][2]);
    for (int k = 1; k < 4; ++k) Line3(cr, faces[f][k][0], faces[f][k][1], faces[f][k][2]);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, c.r * shade[f], c.g * shade[f], c.b * shade[f]);
    cairo_fill_preserve(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.6);
    cairo_set_line_width(cr, 0.5);
    cairo_stroke(cr);
  }
}

void Bars3D(cairo_t* cr, const std::string&) {
  const double heights[2][3] = {{0.55, 0.85, 0.65}, {0.35, 0.6, 0.45}};
  // The back row, at y = 0.60, goes first so that the front row, at y = 0.15, covers it.
  for (int row = 1; row >= 0; --row)
    for (int i = 0; i < 3; ++i) Box3(cr, 0.1 + i * 0.3, 0.15 + row * 0.45, 0.18, 0.25, heights[row][i], kSeries[row]);
}

void CategoryBars3D(cairo_t* cr, const std::string&) {
  const double heights[4] = {0.5, 0.8, 0.35, 0.65};
  // A single row, one colour for each box. The last box spans x from 0.78 to 0.93, still inside
  // the cube.
  for (int i = 0; i < 4; ++i) Box3(cr, 0.06 + i * 0.24, 0.35, 0.15, 0.3, heights[i], kSeries[i]);
}

void Line3D(cairo_t* cr, const std::string&) {
  // A spiral of two full turns in sixty pieces, climbing from z = 0.1 to 0.9.
  for (int k = 0; k <= 60; ++k) {
    const double t = k / 60.0;
    Line3(cr, 0.5 + 0.4 * std::cos(t * 4 * M_PI), 0.5 + 0.4 * std::sin(t * 4 * M_PI), 0.1 + 0.8 * t);
  }
  Stroke(cr, kSeries[0], 1.4);
}

// Contours: rings round a peak, as lines or filled bands.
void Contours(cairo_t* cr, bool filled) {
  const Rgb bands[4] = {{0.80, 0.88, 0.96}, {0.55, 0.72, 0.90}, {0.32, 0.55, 0.82}, {0.18, 0.40, 0.70}};
  for (int k = 0; k < 4; ++k) {
    // The rings shrink to 1, 0.76, 0.52 and 0.28 of the outer size. Going from large to small,
    // each filled band covers the middle of the one before.
    const double r = 1 - k * 0.24;
    cairo_save(cr);
    cairo_translate(cr, 50 - k * 2, 36 + k);
    cairo_rotate(cr, -0.35);
    // Turns the unit circle below into an ellipse with half-axes 34 * r and 22 * r.
    cairo_scale(cr, 34 * r, 22 * r);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    // The path keeps its shape when the transformation is undone. Stroking after this point gives
    // a line of even width, where the scaled context would make it thick and uneven.
    cairo_restore(cr);
    if (filled) {
      Color(cr, bands[k]);
      cairo_fill_preserve(cr);
    }
    Stroke(cr, filled ? Rgb{1, 1, 1} : kSeries[k % 2 ? 1 : 0], filled ? 0.6 : 1.3);
  }
}

// Draws three boxes from five rising numbers each: the lower whisker's end, the lower edge, the
// middle line, the upper edge and the upper whisker's end.
void BoxPlots(cairo_t* cr, bool vertical) {
  const double boxes[3][5] = {{0.10, 0.30, 0.42, 0.58, 0.80},
                              {0.25, 0.45, 0.60, 0.72, 0.95},
                              {0.05, 0.20, 0.30, 0.45, 0.62}};
  for (int i = 0; i < 3; ++i) {
    const double* b = boxes[i];
    const double c = (i + 0.5) / 3, half = 0.09;
    // The one place where orientation matters: u runs along the boxes and v along the values, and
    // the horizontal form swaps them.
    auto at = [&](double u, double v) {
      return vertical ? std::array<double, 2>{PX(u), PY(v)} : std::array<double, 2>{PX(v), PY(u)};
    };
    auto seg = [&](double u0, double v0, double u1, double v1) {
      const auto p = at(u0, v0), q = at(u1, v1);
      Segment(cr, p[0], p[1], q[0], q[1]);
    };
    const auto p = at(c - half, b[1]), q = at(c + half, b[3]);
    // The corners may come in either order, since PY reverses the direction, so the rectangle is
    // made from the smaller coordinates and absolute sizes.
    cairo_rectangle(cr, std::min(p[0], q[0]), std::min(p[1], q[1]), std::fabs(q[0] - p[0]), std::fabs(q[1] - p[1]));
    FillStroke(cr, kSeries[i], 0.35, kSeries[i], 1.1);
    seg(c, b[0], c, b[1]);
    seg(c, b[3], c, b[4]);
    // The whisker caps are half as wide as the box; the middle line further down takes its full
    // width.
    seg(c - half / 2, b[0], c + half / 2, b[0]);
    seg(c - half / 2, b[4], c + half / 2, b[4]);
    seg(c - half, b[2], c + half, b[2]);
    Stroke(cr, kInk, 1.0);
  }
}

void Histogram(cairo_t* cr, const std::string&) {
  const double counts[] = {0.12, 0.30, 0.58, 0.88, 0.70, 0.42, 0.20, 0.08};
  constexpr int n = 8;
  for (int i = 0; i < n; ++i) {
    // The width and height are differences of mapped values, which cancels the offset of the plot
    // area: each bar is 74 / 8 = 9.25 wide. Bars touch, and their white outline parts them.
    cairo_rectangle(cr, PX(i / double(n)), PY(counts[i]), PX(1.0 / n) - PX(0), PY(0) - PY(counts[i]));
    FillStroke(cr, kSeries[0], 1, {1, 1, 1}, 0.8);
  }
}

void Function(cairo_t* cr, const std::string&) {
  for (int k = 0; k <= 60; ++k) {
    const double u = k / 60.0;
    // A sine wave of 1.1 periods whose swing shrinks to 0.6 of its size at the right. It stays
    // within 0.5 ± 0.38 and so inside the plot area.
    cairo_line_to(cr, PX(u), PY(0.5 + 0.38 * std::sin(u * 2.2 * M_PI) * (1 - 0.4 * u)));
  }
  Stroke(cr, kSeries[2], 1.6);
}

void Vectors(cairo_t* cr, const std::string&) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) {
      // The tail of each arrow lies on a grid of four by three; the angle changes from column to
      // column and row to row, so the field seems to turn.
      const double x = PX(0.12 + i * 0.25), y = PY(0.2 + j * 0.3), a = 0.5 + i * 0.35 - j * 0.25, len = 9;
      const double ex = x + len * std::cos(a), ey = y - len * std::sin(a);
      Segment(cr, x, y, ex, ey);
      // The two strokes of the head run back from the tip, 3 units long and half a radian to
      // either side of the shaft.
      Segment(cr, ex, ey, ex - 3 * std::cos(a - 0.5), ey + 3 * std::sin(a - 0.5));
      Segment(cr, ex, ey, ex - 3 * std::cos(a + 0.5), ey + 3 * std::sin(a + 0.5));
    }
  Stroke(cr, kSeries[3], 1.2);
}

// A control chart: the values, the centre line and the control limits.
void QualityControl(cairo_t* cr, const std::string&) {
  const double dash[] = {3, 2};
  cairo_set_dash(cr, dash, 2, 0);
  Segment(cr, kLeft, PY(0.85), kRight, PY(0.85));
  Segment(cr, kLeft, PY(0.15), kRight, PY(0.15));
  Stroke(cr, kAlarm, 1.0);
  // The limits are stroked already, so the centre line and the values that follow come out solid.
  cairo_set_dash(cr, nullptr, 0, 0);
  Segment(cr, kLeft, PY(0.5), kRight, PY(0.5));
  Stroke(cr, kSeries[2], 1.0);
  const double values[] = {0.48, 0.62, 0.40, 0.55, 0.70, 0.45, 0.35, 0.58};
  for (int i = 0; i < 8; ++i) cairo_line_to(cr, PX((i + 0.5) / 8), PY(values[i]));
  Stroke(cr, kSeries[0], 1.2);
  // The dots come after the line has been stroked, both to lie on top of it and because Dot fills
  // the pending path.
  for (int i = 0; i < 8; ++i) Dot(cr, PX((i + 0.5) / 8), PY(values[i]), kSeries[0], 1.8);
}

// A forest plot: estimates with their intervals, the line of no effect and
// the pooled diamond.
void Forest(cairo_t* cr, const std::string&) {
  // This drawing is laid out directly in picture units, without PX and PY, as it has no axes to
  // fit.
  Segment(cr, 48, 6, 48, 66);
  Stroke(cr, kInk, 1.0);
  // Low end, estimate and high end of each interval, as x positions.
  const double rows[4][3] = {{30, 42, 60}, {38, 52, 70}, {22, 36, 50}, {35, 46, 62}};
  for (int i = 0; i < 4; ++i) {
    const double y = 12 + i * 11;
    Segment(cr, rows[i][0], y, rows[i][2], y);
    // The interval has to be stroked before the square is begun, or the two would share one path
    // and be drawn alike.
    Stroke(cr, kInk, 1.0);
    cairo_rectangle(cr, rows[i][1] - 2.5, y - 2.5, 5, 5);
    Color(cr, kSeries[0]);
    cairo_fill(cr);
  }
  cairo_move_to(cr, 36, 60);
  cairo_line_to(cr, 45, 56);
  cairo_line_to(cr, 56, 60);
  cairo_line_to(cr, 45, 64);
  cairo_close_path(cr);
  Color(cr, kSeries[1]);
  cairo_fill(cr);
}

void Radar(cairo_t* cr, const std::string&) {
  constexpr int n = 5;
  // Corner k at distance r from the centre. Corner 0 is at the top, and the others follow
  // anticlockwise, 72 degrees apart.
  auto vertex = [](int k, double r) {
    const double a = M_PI / 2 + k * 2 * M_PI / n;
    return std::array<double, 2>{48 + r * std::cos(a), 38 - r * std::sin(a)};
  };
  for (int ring = 1; ring <= 3; ++ring) {
    // Runs one step past the last corner; k % n leads it back to corner 0, which closes the ring.
    for (int k = 0; k <= n; ++k) {
      const auto p = vertex(k % n, 29.0 * ring / 3);
      cairo_line_to(cr, p[0], p[1]);
    }
    cairo_new_sub_path(cr);
  }
  for (int k = 0; k < n; ++k) {
    const auto p = vertex(k, 29);
    Segment(cr, 48, 38, p[0], p[1]);
  }
  Stroke(cr, kGridInk, 0.9);
  // Fractions of the outer ring's radius, one for each corner.
  const double values[n] = {0.9, 0.55, 0.75, 0.4, 0.65};
  for (int k = 0; k < n; ++k) {
    const auto p = vertex(k, 29 * values[k]);
    cairo_line_to(cr, p[0], p[1]);
  }
  cairo_close_path(cr);
  FillStroke(cr, kSeries[0], 0.35, kSeries[0], 1.4);
}

// The raw values behind computed symbols: a few values spread round each
// point of series 1, up and down ("v") or sideways ("h").
constexpr std::array<double, 5> kSpread = {-0.11, -0.05, 0.0, 0.06, 0.10};

void Cloud(cairo_t* cr, const std::string& arg) {
  const bool across = arg == "h";
  for (size_t i = 0; i < kSeriesX.size(); ++i)
    for (size_t k = 0; k < kSpread.size(); ++k) {
      // Neighbouring values shift by 1.2 units to either side, across the direction of the spread,
      // so close values remain distinct.
      const double jitter = (k % 2 ? 1.2 : -1.2);
      // Sideways spreads are scaled by 0.6 because the same fraction covers more units across than
      // up.
      const double x = across ? PX(kSeriesX[i] + kSpread[k] * 0.6) : PX(kSeriesX[i]) + jitter;
      const double y = across ? PY(kSeriesY[0][i]) + jitter : PY(kSeriesY[0][i] + kSpread[k]);
      cairo_new_sub_path(cr);
      cairo_arc(cr, x, y, 1.2, 0, 2 * M_PI);
    }
  // All thirty circles are filled as one path, so where they overlap the pale tint does not grow
  // darker.
  Color(cr, kSeries[0], 0.35);
  cairo_fill(cr);
}

// "min" and "max" put the computed values at the lowest or highest value.
void Centers(cairo_t* cr, const std::string& arg) {
  // Takes the first and last value of kSpread, so that table must stay in rising order. Any other
  // argument puts the square on the point itself.
  const double shift = arg == "min" ? kSpread.front() : arg == "max" ? kSpread.back() : 0.0;
  for (size_t i = 0; i < kSeriesX.size(); ++i) {
    const double x = PX(kSeriesX[i]), y = PY(kSeriesY[0][i] + shift);
    cairo_rectangle(cr, x - 2.2, y - 2.2, 4.4, 4.4);
  }
  Color(cr, kSeries[1]);
  cairo_fill(cr);
}

// ---------------------------------------------------------------------------
// Worksheet columns

void Text(cairo_t* cr, const std::string& text, double cx, double cy, double size, bool bold) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string("Sans");
  // An absolute size counts in the context's own units, here picture units, so the text scales
  // with the picture and does not depend on a font resolution.
  pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
  pango_font_description_set_weight(font, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_layout_set_font_description(layout, font);
  pango_layout_set_text(layout, text.c_str(), -1);
  int w = 0, h = 0;
  // The measured size is needed to centre the text, as cairo places a layout by its top left
  // corner.
  pango_layout_get_pixel_size(layout, &w, &h);
  cairo_move_to(cr, cx - w / 2.0, cy - h / 2.0);
  pango_cairo_show_layout(cr, layout);
  // The layout keeps its own copy of the font description, so this one is freed here; the layout
  // itself is released by dropping its reference.
  pango_font_description_free(font);
  g_object_unref(layout);
}

// Picks the colour from the start of the label, so "X2" is coloured like "X" and "±Y2" counts as
// an error column, not as Y. The signs take several bytes in UTF-8 and are compared as strings,
// not by their first character.
Rgb RoleColor(const std::string& label) {
  if (label.empty()) return kInk;
  if (label.rfind("±", 0) == 0 || label[0] == '+' || label.rfind("−", 0) == 0) return kAlarm;
  switch (label[0]) {
    case 'X': return kSeries[0];
    case 'Y': return kSeries[1];
    case 'Z': return kSeries[2];
    case 'A':
    case 'B':
    case 'C':
    case 'R': return kSeries[3];
    default: return label.rfind("θ", 0) == 0 ? kSeries[3] : kInk;
  }
}

// A small worksheet: a header cell per column with its label, cells with
// values below; "pick" outlines the last column as picked. Without labels
// it tells that there are no columns.
void Columns(cairo_t* cr, const std::vector<std::string>& labels, bool picked) {
  // At least one column, which avoids a division by zero and still draws the sheet's frame when
  // there are no labels.
  const size_t n = std::max<size_t>(1, labels.size());
  const double left = 8, right = 88, top = 8, header = 12, rowHeight = 9;
  const int rows = 5;
  // The sheet is always 80 units wide: four labels give columns of 20, and four with "…" give
  // columns of 16.
  const double width = (right - left) / n;
  const double bottom = top + header + rows * rowHeight;
  for (size_t c = 0; c < labels.size(); ++c) {
    const double x = left + c * width;
    const bool more = labels[c] == "…";
    const Rgb tint = RoleColor(labels[c]);
    cairo_rectangle(cr, x, top, width, header);
    Color(cr, tint, more ? 0.08 : 0.18);
    cairo_fill(cr);
    Color(cr, more ? kInk : tint);
    Text(cr, labels[c], x + width / 2, top + header / 2, 7.5, true);
    if (more) continue;
    for (int r = 0; r < rows; ++r) {
      const double y = top + header + r * rowHeight + rowHeight / 2;
      // A short stroke stands for a value. Its length varies between 0.3 and 0.5 of the column's
      // width so that the cells look like differing numbers.
      Segment(cr, x + width * 0.3, y, x + width * (0.6 + 0.1 * ((r + c) % 3)), y);
    }
    Stroke(cr, {0.55, 0.58, 0.62}, 1.4);
  }
  // The sheet's lines.
  for (size_t c = 0; c <= n; ++c) Segment(cr, left + c * width, top, left + c * width, bottom);
  // Seven lines: the top edge at 8, the line below the header at 20, then every 9 units down to
  // the bottom edge at 65.
  for (int r = 0; r <= rows + 1; ++r) {
    const double y = r == 0 ? top : top + header + (r - 1) * rowHeight;
    Segment(cr, left, y, right, y);
  }
  Stroke(cr, kBorder, 0.8);
  // A format that takes no columns (no style plots from it) says so, rather
  // than showing a sheet that looks as if its labels were lost.
  if (labels.empty()) {
    // A white panel over the middle three rows clears their lines, so the words below can be read.
    cairo_rectangle(cr, left + 4, top + header + rowHeight, right - left - 8, 3 * rowHeight);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill(cr);
    Color(cr, kInk);
    Text(cr, "No columns", (left + right) / 2, top + header + 2.5 * rowHeight, 8, false);
  }
  if (picked && !labels.empty()) {
    // The mark for further columns is not a column itself, so the outline steps back to the last
    // named one: with "X", "Y", "…" it goes round "Y".
    size_t c = labels.size() - 1;
    if (labels[c] == "…" && c > 0) --c;
    cairo_rectangle(cr, left + c * width + 0.5, top + 0.5, width - 1, bottom - top - 1);
    FillStroke(cr, kSeries[0], 0.15, kSeries[0], 1.6);
  }
}

// Undoes the joining in MarksOf. An empty argument gives no labels at all, not one empty label,
// and Columns depends on that for its notice. A label cannot contain a comma.
std::vector<std::string> SplitLabels(const std::string& arg) {
  std::vector<std::string> out;
  std::istringstream in(arg);
  std::string label;
  while (std::getline(in, label, ',')) out.push_back(label);
  return out;
}

// A column role's short label: "Y Error 2" is "±Y2" by the label table.
std::string ShortLabel(std::string role) {
  std::string number;
  if (const size_t space = role.rfind(' ');
      space != std::string::npos && role.find_first_not_of("0123456789", space + 1) == std::string::npos) {
    // Only a last word made of digits is cut off: "Y Error 2" leaves "Y Error" and "2", whereas "Y
    // Error" stays whole.
    number = role.substr(space + 1);
    role.erase(space);
  }
  // The table's keys are single words, so the spaces have to become underscores before the lookup.
  std::replace(role.begin(), role.end(), ' ', '_');
  auto it = Pictures().labels.find(role);
  // A role without an entry shows its own name, underscores included; the number is added back in
  // either case.
  return (it != Pictures().labels.end() ? it->second : role) + number;
}

// The columns of a data format, from its roles: at most four, then "…"
// when it takes more.
std::vector<std::string> FormatLabels(LONG format) {
  std::vector<std::string> labels;
  // When the format takes no columns this is zero or less, the loop does not run, and the empty
  // list leads to the notice in Columns.
  const LONG most = CatalogGetFormatMaxColumns(format);
  const LONG shown = std::min<LONG>(most, 4);
  // Positions count from 1. One for which no role name is returned is left out and does not leave
  // an empty column.
  for (LONG p = 1; p <= shown; ++p) {
    char role[CATALOG_TEXT_CHARS] = {};
    if (CatalogGetColumnRoleName(p, 0, format, role, sizeof role) > 0) labels.push_back(ShortLabel(role));
  }
  // A format of up to six columns gives four labels and "…"; one of exactly four gives just its
  // four.
  if (most > shown) labels.push_back("…");
  return labels;
}

using Drawer = void (*)(cairo_t*, const std::string&);

// Maps the mark names used in pictures.txt to their drawers; the lambdas fix the orientation or
// form where several names share a function. The names "cols" and "pick" are missing on purpose,
// as DrawPicture handles them itself. A new mark has to be added here, or CatalogLoadPicture
// refuses each picture that uses it.
const std::map<std::string, Drawer>& Drawers() {
  static const std::map<std::string, Drawer> drawers = {
      {"axes", Axes},
      {"grid", Grid},
      {"dots", Dots},
      {"line", Line},
      {"spline", Spline},
      {"vstep", [](cairo_t* cr, const std::string& a) { Steps(cr, a, true, false); }},
      {"hstep", [](cairo_t* cr, const std::string& a) { Steps(cr, a, false, false); }},
      {"vmid", [](cairo_t* cr, const std::string& a) { Steps(cr, a, true, true); }},
      {"hmid", [](cairo_t* cr, const std::string& a) { Steps(cr, a, false, true); }},
      {"fit", Fit},
      {"yerr", [](cairo_t* cr, const std::string& a) { ErrorBars(cr, a, true); }},
      {"xerr", [](cairo_t* cr, const std::string& a) { ErrorBars(cr, a, false); }},
      {"vbars", [](cairo_t* cr, const std::string& a) { Bars(cr, a, true); }},
      {"hbars", [](cairo_t* cr, const std::string& a) { Bars(cr, a, false); }},
      {"area", [](cairo_t* cr, const std::string& a) { Areas(cr, a, true); }},
      {"harea", [](cairo_t* cr, const std::string& a) { Areas(cr, a, false); }},
      {"pie", Pie},
      {"polar", Polar},
      {"polarline", PolarLine},
      {"polardots", PolarDots},
      {"ternary", Ternary},
      {"ternline", TernaryLine},
      {"terndots", TernaryDots},
      {"cube", Cube},
      {"dots3d", Dots3D},
      {"mesh", Mesh},
      {"ribbon", Ribbon},
      {"bars3d", Bars3D},
      {"catbars3d", CategoryBars3D},
      {"line3d", Line3D},
      {"contour", [](cairo_t* cr, const std::string&) { Contours(cr, false); }},
      {"fcontour", [](cairo_t* cr, const std::string&) { Contours(cr, true); }},
      {"vbox", [](cairo_t* cr, const std::string&) { BoxPlots(cr, true); }},
      {"hbox", [](cairo_t* cr, const std::string&) { BoxPlots(cr, false); }},
      {"histogram", Histogram},
      {"function", Function},
      {"vectors", Vectors},
      {"qc", QualityControl},
      {"forest", Forest},
      {"radar", Radar},
      {"cloud", Cloud},
      {"centers", Centers},
  };
  return drawers;
}

// The marks of a picture id: its own line, or for a data format its
// columns; false for an id that names no picture.
bool MarksOf(UINT id, std::vector<Mark>& marks) {
  // An id has to be named by the catalogue first, so a stray line in pictures.txt does not make a
  // picture by itself.
  if (!CatalogGetPictureName(id)) return false;
  auto it = Pictures().marks.find(id);
  // A line in the text goes before the generated columns, so a data format can be given a drawing
  // of its own.
  if (it != Pictures().marks.end()) {
    marks = it->second;
    return true;
  }
  // Ids from 50000 to 50999 are data formats; the calculations begin right after them.
  if (id >= 50000u && id < 51000u) {
    std::string labels;
    for (const std::string& label : FormatLabels(static_cast<LONG>(id - 50000u)))
      labels += (labels.empty() ? "" : ",") + label;
    // The labels travel as one argument, such as "X,Y", which DrawPicture splits again. A format
    // without labels still gets its mark, with an empty argument, so that the sheet and its notice
    // are drawn.
    marks = {{"cols", labels}};
    return true;
  }
  return false;
}

// Paints the marks in the order of the list, each over those before it, all in picture units on a
// context the caller has scaled.
void DrawPicture(cairo_t* cr, const std::vector<Mark>& marks) {
  // A white card with a thin border.
  cairo_rectangle(cr, 0.5, 0.5, CATALOG_PICTURE_CX - 1, CATALOG_PICTURE_CY - 1);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_fill_preserve(cr);
  Stroke(cr, kBorder, 1);
  bool picked = false;
  // Looks through the whole list before drawing, so "pick" works whether it stands before or after
  // "cols".
  for (const Mark& m : marks) picked = picked || m.name == "pick";
  for (const Mark& m : marks) {
    // Gives each mark an empty path. Line, PolarLine, Function and others begin with cairo_line_to
    // and would otherwise be joined to whatever the previous mark left.
    cairo_new_path(cr);
    if (m.name == "cols") {
      Columns(cr, SplitLabels(m.arg), picked);
    } else if (auto d = Drawers().find(m.name); d != Drawers().end()) {
      d->second(cr, m.arg);
    }
  }
}

}  // namespace

// Finds the marks, draws them with cairo into memory, then copies the pixels into a bitmap that
// suits the screen. A failure at any of these steps gives null, with what was made up to then
// released.
HBITMAP CatalogLoadPicture(UINT pictureId) {
  std::vector<Mark> marks;
  if (!MarksOf(pictureId, marks)) return nullptr;
  // A mark the drawing does not know makes no picture rather than half one.
  for (const Mark& m : marks)
    if (m.name != "cols" && m.name != "pick" && !Drawers().count(m.name)) return nullptr;
  // A scale of 1.5 gives a bitmap of 144 by 108 pixels. CatalogIsPictureBitmap repeats this
  // clamping and rounding to recognise the result, so both have to change together.
  const double scale = std::clamp(platform::DisplayScale(), 1.0, 4.0);
  const int width = static_cast<int>(std::lround(CATALOG_PICTURE_CX * scale));
  const int height = static_cast<int>(std::lround(CATALOG_PICTURE_CY * scale));
  // This format keeps each pixel in 32 bits with the top byte unused, which is what the 32-bit
  // BITMAPINFO below describes.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    // On failure cairo returns an error surface and not null, so destroying it is still correct.
    cairo_surface_destroy(surface);
    return nullptr;
  }
  cairo_t* cr = cairo_create(surface);
  // From here on the drawers work in 96 by 72 units whatever the bitmap's real size.
  cairo_scale(cr, scale, scale);
  DrawPicture(cr, marks);
  cairo_destroy(cr);
  // Pending drawing must reach the memory before the pixels are read directly.
  cairo_surface_flush(surface);

  // A bitmap of the screen's colours (a fresh memory context holds a
  // monochrome one).
  HDC dc = ::GetDC(nullptr);
  HBITMAP bitmap = dc ? ::CreateCompatibleBitmap(dc, width, height) : nullptr;
  if (bitmap) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down, as cairo keeps its rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // Cairo's rows of 32-bit pixels need no padding to be DIB rows.
    if (cairo_image_surface_get_stride(surface) != width * 4 ||
        ::SetDIBits(dc, bitmap, 0, static_cast<UINT>(height), cairo_image_surface_get_data(surface), &info,
                    DIB_RGB_COLORS) != height) {
      ::DeleteObject(bitmap);
      // Rows of another length, or a copy of fewer rows than asked for, count as failure. The
      // function then goes on to the shared clean-up and returns null instead of a partly filled
      // bitmap.
      bitmap = nullptr;
    }
  }
  if (dc) ::ReleaseDC(nullptr, dc);
  // Only now may the surface go, as SetDIBits read straight from its memory.
  cairo_surface_destroy(surface);
  return bitmap;
}

// Judges by size alone, against the scale in force at the time of the call: at 1.25 it expects 120
// by 90 pixels. A null or unreadable handle gives FALSE.
BOOL CatalogIsPictureBitmap(HBITMAP bitmap) {
  BITMAP info{};
  if (!bitmap || !::GetObjectA(bitmap, sizeof info, &info)) return FALSE;
  const double scale = std::clamp(platform::DisplayScale(), 1.0, 4.0);
  return info.bmWidth == std::lround(CATALOG_PICTURE_CX * scale) &&
                 info.bmHeight == std::lround(CATALOG_PICTURE_CY * scale)
             ? TRUE
             : FALSE;
}

void CatalogDrawPicture(HDC dc, const RECT* area, HBITMAP picture) {
  BITMAP info{};
  // GetObjectA returns 0 for a handle it cannot read, so in that case, as with a null argument,
  // nothing is drawn.
  if (!dc || !area || !picture || !::GetObjectA(picture, sizeof info, &info)) return;
  // A picture made at the display's scale covers its size in window units.
  int width = info.bmWidth, height = info.bmHeight;
  // At a scale of 2 the bitmap has 192 by 144 pixels but is drawn into 96 by 72 window units. A
  // bitmap of any other size is drawn with one unit for each of its pixels.
  if (CatalogIsPictureBitmap(picture)) width = CATALOG_PICTURE_CX, height = CATALOG_PICTURE_CY;
  HDC source = ::CreateCompatibleDC(dc);
  if (!source) return;
  // The previous object is kept so that it can be selected back before the context is deleted; a
  // bitmap still selected into a context could not be deleted by its owner.
  HGDIOBJ old = ::SelectObject(source, picture);
  // In an area from 0 to 100 the picture starts at (0 + 100 - 96) / 2 = 2. A picture larger than
  // the area overlaps it on both sides, as nothing here clips it.
  const int x = (area->left + area->right - width) / 2, y = (area->top + area->bottom - height) / 2;
  ::StretchBlt(dc, x, y, width, height, source, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
  ::SelectObject(source, old);
  ::DeleteDC(source);
}
