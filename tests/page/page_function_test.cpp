// A plot's regression lines: one through each curve or one through all the
// plot's points, and where a selected line's marks go (the ends of what it
// draws, cut at the graph's frame).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/page/draw_fixture.h"

namespace {

using drawfixture::TestPage;

// x 1 to 9 on a 4 x 3 in graph whose axes run 0 to 10: page x = -2000 +
// 400 x, page y = -1500 + 300 y. Curve 1, (1,2) (3,2) (5,6) (7,6) (9,10),
// fits y = x + 0.2; curve 2 is 0 throughout; all ten points fit y = 0.5 x
// + 0.1.
struct TwoCurves : TestPage {
  PAGEHANDLE plot = 0;
  TwoCurves() {
    Column(0, {1, 3, 5, 7, 9});
    Column(1, {2, 2, 6, 6, 10});
    Column(2, {0, 0, 0, 0, 0});
    NewGraph(1, 1, RECT{-2000, 1500, 2000, -1500});
    plot = Plot();
    Bind(plot, 1, 0), Bind(plot, 2, 1);
    NewTuple(plot);
    Bind(plot, 1, 0), Bind(plot, 2, 2);
    PageSetPlotAttribute(plot, 1538, 0);  // symbols only
    Range(Axis(0), 0, 10), Range(Axis(1), 0, 10);
  }
  // The plot's function object, found through its line at x.
  PAGEHANDLE Function(double x, double y) {
    LONG part = 0;
    PAGEHANDLE f = PageHitPart(page, Px(x), Py(y), &part);
    return PageGetObjectKind(f) == PAGE_KIND_FUNCTION ? f : 0;
  }
  static LONG Px(double x) { return static_cast<LONG>(-2000 + 400 * x); }
  static LONG Py(double y) { return static_cast<LONG>(-1500 + 300 * y); }
};

std::string Show(const std::vector<POINT>& points) {
  std::string s;
  for (POINT p : points) s += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ") ";
  return s;
}

void ExpectNear(POINT p, LONG x, LONG y, const std::vector<POINT>& all) {
  EXPECT_LE(std::abs(p.x - x), 2) << Show(all);
  EXPECT_LE(std::abs(p.y - y), 2) << Show(all);
}

// Without 0x8 each curve gets its line; with it one line fits all the
// points. The marks of a line are its ends at the frame: the line of curve
// 1 leaves the top at y = 10 (x = 9.8).
TEST(PageFunction, OneLineThroughEachCurveOrThroughAllPoints) {
  TwoCurves t;
  PageSetPlotAttribute(t.plot, 794, 77844);  // a regression style's word: the line, per curve
  const PAGEHANDLE f = t.Function(4, 4.2);
  ASSERT_NE(f, 0u);
  std::vector<POINT> ends = PageGetFunctionEnds(f, 2561);
  ASSERT_EQ(ends.size(), 4u) << Show(ends);
  ExpectNear(ends[0], t.Px(0), t.Py(0.2), ends);
  ExpectNear(ends[1], t.Px(9.8), t.Py(10), ends);
  ExpectNear(ends[2], t.Px(0), t.Py(0), ends);
  ExpectNear(ends[3], t.Px(10), t.Py(0), ends);
  EXPECT_TRUE(PageGetFunctionEnds(f, 2562).empty()) << "no band is drawn";

  PageSetPlotAttribute(t.plot, 794, 77848);  // through all the points
  EXPECT_EQ(t.Function(4, 4.2), 0u) << "curve 1's own line is gone";
  ASSERT_EQ(t.Function(4, 2.1), f);
  ends = PageGetFunctionEnds(f, 2561);
  ASSERT_EQ(ends.size(), 2u) << Show(ends);
  ExpectNear(ends[0], t.Px(0), t.Py(0.1), ends);
  ExpectNear(ends[1], t.Px(10), t.Py(5.1), ends);

  // A band's marks are the ends of both its edges, whichever part was taken.
  PageSetPlotAttribute(t.plot, 794, 0x8 | 0x20);
  for (LONG part : {2562, 2563}) EXPECT_EQ(PageGetFunctionEnds(f, part).size(), 4u) << part;
  EXPECT_TRUE(PageGetFunctionEnds(f, 2561).empty());
  EXPECT_TRUE(PageGetFunctionEnds(t.plot, 2561).empty()) << "not a function object";
}

}  // namespace
