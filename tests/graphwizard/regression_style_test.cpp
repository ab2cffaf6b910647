// The regression graph styles: the builder marks the plot for a regression
// line and the page draws it through the plotted points.
#include <cairo.h>

#include <map>

#include "engines/page/page_draw.h"
#include "tests/graphwizard/builder_fixture.h"

namespace {

using namespace graphwizard_test;

// The page drawn at 50 pixels an inch on white paper.
std::vector<uint32_t> Draw(PAGEHANDLE page, int* width) {
  LONG w = 0, h = 0;
  PageGetPaperSize(page, &w, &h);
  const int pw = static_cast<int>(w * 50 / 1000), ph = static_cast<int>(h * 50 / 1000);
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, pw, ph);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  PageDrawToCairo(page, cr, 50);
  cairo_destroy(cr);
  cairo_surface_flush(s);
  std::vector<uint32_t> pixels(static_cast<size_t>(pw) * ph);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < ph; ++y)
    for (int x = 0; x < pw; ++x)
      pixels[static_cast<size_t>(y) * pw + x] =
          reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) + y * stride)[x] & 0xFFFFFF;
  cairo_surface_destroy(s);
  *width = pw;
  return pixels;
}

// Simple Regression (x 1..7, y rising from 3 to 14): the builder's plot has
// the regression-line bit of its function word, and the page draws a rising
// line across the graph that goes when the bit is cleared (as deleting the
// line on the page does).
TEST_F(BuilderTest, SimpleRegressionStyleDrawsItsRegressionLine) {
  Put(0, {1, 2, 3, 4, 5, 6, 7});
  Put(1, {3, 5, 6, 8, 9, 12, 14});
  KRWzdGraphFinish finish(&source_, FALSE);
  finish.SetDataFormat(3);
  finish.SetGraphStyle(3);
  Pick(finish, 0, {0, 1});
  ASSERT_TRUE(finish.Finish());
  const PAGEHANDLE page = PageOf(0);
  const PAGEHANDLE plot = Child(Child(page, 283, 0), 583, 0);
  ASSERT_NE(plot, 0u);
  const LONG word = Attr(plot, 794);
  EXPECT_EQ(word & 0x10, 0x10) << "regression line asked for";

  int width = 0;
  const std::vector<uint32_t> with = Draw(page, &width);
  PageSetObjectAttribute(plot, 794, word & ~0x10);
  const std::vector<uint32_t> without = Draw(page, &width);
  ASSERT_EQ(with.size(), without.size());

  // Per pixel column, the mean row of the pixels the line changed.
  std::map<int, std::pair<double, int>> rows;
  for (size_t i = 0; i < with.size(); ++i)
    if (with[i] != without[i]) {
      auto& r = rows[static_cast<int>(i % width)];
      r.first += static_cast<double>(i / width), ++r.second;
    }
  ASSERT_FALSE(rows.empty()) << "no regression line drawn";
  const int first = rows.begin()->first, last = rows.rbegin()->first;
  EXPECT_GT(last - first, width / 3) << "the line crosses the graph";
  EXPECT_GE(rows.size(), static_cast<size_t>((last - first) * 9 / 10)) << "one unbroken line";
  const double leftRow = rows.begin()->second.first / rows.begin()->second.second;
  const double rightRow = rows.rbegin()->second.first / rows.rbegin()->second.second;
  EXPECT_LT(rightRow, leftRow - 20) << "the line rises to the right";
}

}  // namespace
