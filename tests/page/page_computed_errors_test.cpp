// Plots of the error-bar styles whose tuples compute their symbol values and
// error bars from several columns (the calculation kinds 2331, 2329, 2330).
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "draw_fixture.h"
#include "engines/grid/GridCell.h"
#include "engines/page/page_canvas.h"
#include "forwarding_canvas.h"

namespace {

using drawfixture::DrawWatched;
using drawfixture::TestPage;

// Draws through a cairo canvas and keeps the error bars drawn: each bar's
// line runs from its point to its end (caps lie across it).
class ErrorBarWatcher : public drawfixture::ForwardingCanvas {
 public:
  explicit ErrorBarWatcher(cairo_t* cr) : ForwardingCanvas(pageengine::NewCairoCanvas(cr, 0.1, 0, 0)) {}
  void Tag(DWORD object, LONG part) override { part_ = object ? part : 0; }
  void Polyline(const pageengine::Pt* p, size_t n) override {
    if (part_ == 2306) lines.emplace_back(p, p + n);
    ForwardingCanvas::Polyline(p, n);
  }
  void Segments(const pageengine::Pt* p, size_t n) override {
    if (part_ == 2311)
      for (size_t i = 0; i + 1 < n; i += 2) segments.push_back({p[i], p[i + 1]});
    ForwardingCanvas::Segments(p, n);
  }
  struct Segment {
    pageengine::Pt from, to;
  };
  std::vector<Segment> segments;
  std::vector<std::vector<pageengine::Pt>> lines;  // the plots' lines

 private:
  LONG part_ = 0;
};

// A point drawn, in values: where it stands, its value, and its bars' ends.
struct Drawn {
  double at, value, top, bottom;
};

// Three columns: A 2 4 6 and a text, B 1 5 9 10, C 3 4 8 12.
void ThreeColumns(TestPage& t) {
  t.Column(0, {2, 4, 6});
  GridCell text{};
  ASSERT_TRUE(GridCellOfText("n/a", &text));
  ASSERT_EQ(GridWriteCells(t.grid, &text, 0, 3, 1, 0), GRID_OK);
  GridCellFreeText(text);
  t.Column(1, {1, 5, 9, 10});
  t.Column(2, {3, 4, 8, 12});
}

struct Case {
  const char* name;
  LONG style;         // engine plot style: 5 / 12 compute y, 4 / 11 x
  bool eachColumn;    // a tuple per column (a point each), else one tuple of three
  LONG symbol, up, down;
  std::vector<Drawn> expected;
};

// The statistics worked by hand. Columns: A {2, 4, 6} mean 4, SD 2, SE
// 1.1547, t(0.975, 2) = 4.3027; B {1, 5, 9, 10} mean 6.25, SD 4.1130, median
// 7, quartiles (at (n - 1) p) 4 and 9.25; C {3, 4, 8, 12} mean 6.75, SD
// 4.1130, median 6, quartiles 3.75 and 9. Rows: {2, 1, 3} mean 2, SD 1;
// {4, 5, 4} mean 4.3333, SD 0.5774; {6, 9, 8} mean 7.6667, SD 1.5275; {10,
// 12} (the text left out) mean 11, SD 1.4142, t(0.975, 1) = 12.7062.
const Case kCases[] = {
    {"column means and standard deviations", 5, true, 101, 102, 102,
     {{1, 4, 6, 2}, {2, 6.25, 10.3630, 2.1370}, {3, 6.75, 10.8630, 2.6370}}},
    {"column means, 95% confidence above, the range below", 5, true, 101, 95, 0,
     {{1, 4, 8.9683, 2}, {2, 6.25, 12.7947, 1}, {3, 6.75, 13.2947, 3}}},
    {"column medians and quartiles", 5, true, 300, 307, 306,
     {{1, 4, 5, 3}, {2, 7, 9.25, 4}, {3, 6, 9, 3.75}}},
    {"row means and standard deviations", 12, false, 101, 102, 102,
     {{1, 2, 3, 1}, {2, 4.3333, 4.9107, 3.7560}, {3, 7.6667, 9.1942, 6.1391}, {4, 11, 12.4142, 9.5858}}},
    {"row means and 95% confidence, none below", 12, false, 101, 95, 101,
     {{1, 2, 4.4841, NAN}, {2, 4.3333, 5.7676, NAN}, {3, 7.6667, 11.4613, NAN}, {4, 11, 23.7062, NAN}}},
    {"row medians and quartiles along x", 11, false, 300, 307, 306,
     {{1, 2, 2.5, 1.5}, {2, 4, 4.5, 4}, {3, 8, 8.5, 7}, {4, 11, 11.5, 10.5}}},
    {"column means along x", 4, true, 101, 102, 102,
     {{1, 4, 6, 2}, {2, 6.25, 10.3630, 2.1370}, {3, 6.75, 10.8630, 2.6370}}},
};

// The frame runs 1000 to 5000 across and 1000 to 4000 down the paper; the
// places axis 0 to 5, the values axis -10 to 30.
constexpr double kLeft = 1000, kTop = 1000, kRight = 5000, kBottom = 4000;

// A graph of one plot of an engine style whose `tuples` tuples compute
// along a dimension from column 0 on, each of `count` columns; the places
// axis runs 0 to 5, the values axis -10 to 30.
PAGEHANDLE ComputedPlot(TestPage& t, LONG style, int dim, LONG tuples, LONG count, LONG symbol, LONG up = 0,
                        LONG down = 0) {
  t.NewGraph(1, 1, RECT{-2000, 1500, 2000, -1500});
  const PAGEHANDLE plot = t.Plot();
  PageSetPlotAttribute(plot, 832, style);
  for (LONG k = 0; k < tuples; ++k) {
    if (k > 0) t.NewTuple(plot);
    t.Bind(plot, dim, k * count, count);
    PageSetPlotAttribute(plot, 2307, dim);
    PageSetPlotAttribute(plot, 2331, symbol);
    PageSetPlotAttribute(plot, 2329, up);
    PageSetPlotAttribute(plot, 2330, down);
  }
  t.Range(t.Axis(dim == 1 ? 1 : 0), 0, 5);
  t.Range(t.Axis(dim == 1 ? 0 : 1), -10, 30);
  return plot;
}

// The lines of a plot of means along y, drawn solid.
std::vector<std::vector<pageengine::Pt>> MeansLines(TestPage& t, LONG style, LONG tuples, LONG count) {
  PageSetPlotAttribute(ComputedPlot(t, style, 2, tuples, count, 101), 1538, 2);
  return DrawWatched(t.page, &ErrorBarWatcher::lines);
}

TEST(PageComputedErrorBars, PointsAndBarsAreTheStatisticsOfTheColumns) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TestPage t;
    ThreeColumns(t);
    const bool alongX = c.style == 4 || c.style == 11;
    ComputedPlot(t, c.style, alongX ? 1 : 2, c.eachColumn ? 3 : 1, c.eachColumn ? 1 : 3, c.symbol, c.up, c.down);
    // Paper to values: places and values.
    auto place = [&](const pageengine::Pt& p) {
      return alongX ? (kBottom - p.y) / (kBottom - kTop) * 5 : (p.x - kLeft) / (kRight - kLeft) * 5;
    };
    auto value = [&](double paper) {
      return alongX ? (paper - kLeft) / (kRight - kLeft) * 40 - 10 : (kBottom - paper) / (kBottom - kTop) * 40 - 10;
    };
    std::vector<Drawn> drawn;
    for (const auto& s : DrawWatched(t.page, &ErrorBarWatcher::segments)) {
      // A bar's line keeps its place; a cap's runs across.
      if (alongX ? std::abs(s.from.y - s.to.y) > 0.5 : std::abs(s.from.x - s.to.x) > 0.5) continue;
      const double at = place(s.from), from = value(alongX ? s.from.x : s.from.y);
      const double to = value(alongX ? s.to.x : s.to.y);
      Drawn* d = nullptr;
      for (Drawn& e : drawn)
        if (std::abs(e.at - at) < 1e-6) d = &e;
      if (!d) d = &drawn.emplace_back(Drawn{at, from, NAN, NAN});
      (to > from ? d->top : d->bottom) = to;
    }
    ASSERT_EQ(drawn.size(), c.expected.size());
    for (size_t i = 0; i < drawn.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_NEAR(drawn[i].at, c.expected[i].at, 1e-3);
      EXPECT_NEAR(drawn[i].value, c.expected[i].value, 2e-3);
      EXPECT_NEAR(drawn[i].top, c.expected[i].top, 2e-3);
      if (std::isnan(c.expected[i].bottom))
        EXPECT_TRUE(std::isnan(drawn[i].bottom)) << drawn[i].bottom;
      else
        EXPECT_NEAR(drawn[i].bottom, c.expected[i].bottom, 2e-3);
    }
  }
}

// The means of a tuple per column make one curve: its line runs through
// them, from the first column's to the last's.
TEST(PageComputedErrorBars, ColumnMeansMakeOneCurve) {
  TestPage t;
  ThreeColumns(t);
  const auto lines = MeansLines(t, 5, 3, 1);
  ASSERT_EQ(lines.size(), 1u);
  const double means[] = {4, 6.25, 6.75};
  ASSERT_EQ(lines[0].size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(lines[0][i].x, kLeft + (i + 1) * 800, 0.5);
    EXPECT_NEAR(lines[0][i].y, kBottom - (means[i] + 10) * 75, 0.5);
  }
}

// A point of each row stands at its row's number while the places read no
// column, as many as the longest column holds: the rows {1, 2, 3} and {4, 6}
// of the columns {1}, {2, 4}, {3, 6} give means 2 and 5 at 1 and 2.
TEST(PageComputedErrorBars, RowMeansReachTheLongestColumn) {
  TestPage t;
  t.Column(0, {1});
  t.Column(1, {2, 4});
  t.Column(2, {3, 6});
  const auto lines = MeansLines(t, 12, 1, 3);
  ASSERT_EQ(lines.size(), 1u);
  ASSERT_EQ(lines[0].size(), 2u);
  EXPECT_NEAR(lines[0][1].x, kLeft + 2 * 800, 0.5);
  EXPECT_NEAR(lines[0][1].y, kBottom - (5 + 10) * 75, 0.5);
}

// A press finds the plot at its computed points, not at the cells' own:
// column B's last row (4, 10) has no point of its own.
TEST(PageComputedErrorBars, PressesFindTheComputedPoints) {
  TestPage t;
  ThreeColumns(t);
  const PAGEHANDLE plot = ComputedPlot(t, 5, 2, 3, 1, 101);
  auto pageAt = [&](double x, double y) {
    return PageHitTest(t.page, static_cast<LONG>(std::lround(-2000 + 800 * x)),
                       static_cast<LONG>(std::lround(-1500 + 75 * (y + 10))));
  };
  EXPECT_EQ(pageAt(1, 4), plot);
  EXPECT_EQ(pageAt(2, 6.25), plot);
  EXPECT_NE(pageAt(4, 10), plot);
}

// Styles 15 and 16 make a point of each value of the other dimension, from
// the rows holding it, in the order the values first come: x 2 1 2 3 1 with
// y 5 2 7 9 4 give the means 6, 3 and 9 at 2, 1 and 3.
TEST(PageComputedErrorBars, EachPlaceMeansItsRows) {
  TestPage t;
  t.Column(0, {2, 1, 2, 3, 1});
  t.Column(1, {5, 2, 7, 9, 4});
  const PAGEHANDLE plot = ComputedPlot(t, 16, 2, 1, 2, 101);
  t.Bind(plot, 2, 1);
  t.Bind(plot, 1, 0);
  PageSetPlotAttribute(plot, 1538, 2);
  const auto lines = DrawWatched(t.page, &ErrorBarWatcher::lines);
  ASSERT_EQ(lines.size(), 1u);
  const double at[] = {2, 1, 3}, means[] = {6, 3, 9};
  ASSERT_EQ(lines[0].size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(lines[0][i].x, kLeft + at[i] * 800, 0.5);
    EXPECT_NEAR(lines[0][i].y, kBottom - (means[i] + 10) * 75, 0.5);
  }
}

}  // namespace
