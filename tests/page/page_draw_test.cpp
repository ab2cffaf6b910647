// Drawing pages: where values land, the golden pictures of every graph
// family, recordings against direct drawing, bad values, and the page
// window's painting, printing, picture and mouse messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "draw_fixture.h"
#include "forwarding_canvas.h"
#include "engines/grid/GridCell.h"
#include "engines/grid/gridwnd.h"
#include "engines/page/page_canvas.h"
#include "engines/page/page_draw_internal.h"
#include "run_tool.h"
#include "platform/core/winuser.h"
#include "platform/gdi/gdi.h"

namespace {

using drawfixture::P;
using drawfixture::TestPage;

std::string TmpDir() {
  const char* d = std::getenv("VENNORA_TEST_TMP");
  std::string dir = d ? d : "/tmp";
  std::filesystem::create_directories(dir);
  return dir;
}

uint32_t PixelAt(cairo_surface_t* s, int x, int y) {
  const unsigned char* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  uint32_t v;
  std::memcpy(&v, data + y * stride + x * 4, 4);
  return v & 0xFFFFFF;
}

// Pixels whose channels differ by more than a step.
double DifferentFraction(cairo_surface_t* a, cairo_surface_t* b, int step) {
  int w = cairo_image_surface_get_width(a), h = cairo_image_surface_get_height(a);
  if (w != cairo_image_surface_get_width(b) || h != cairo_image_surface_get_height(b)) return 1;
  long diff = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t p = PixelAt(a, x, y), q = PixelAt(b, x, y);
      for (int k = 0; k < 3; ++k)
        if (std::abs(static_cast<int>((p >> (8 * k)) & 0xFF) - static_cast<int>((q >> (8 * k)) & 0xFF)) > step) {
          ++diff;
          break;
        }
    }
  return static_cast<double>(diff) / (static_cast<double>(w) * h);
}

// A new graph framed from (-2000, 1500) to (2000, -1500) with a plot of red
// squares, no line, of columns 0 (x) and 1 (y).
PAGEHANDLE RedSquarePlot(TestPage& t) {
  t.NewGraph(1, 1, RECT{-2000, 1500, 2000, -1500});
  PAGEHANDLE plot = t.Plot();
  t.Bind(plot, 1, 0), t.Bind(plot, 2, 1);
  PageSetPlotAttribute(plot, 1538, 0);  // no line
  PageSetPlotAttribute(plot, 1794, 2);  // squares
  PageSetPlotAttribute(plot, 1802, RGB(255, 0, 0));
  PageSetPlotAttribute(plot, 1793, 60);
  return plot;
}

class PageDrawTest : public ::testing::Test {
 protected:
  void SetUp() override { before_ = PageObjectCount(); }
  void TearDown() override { EXPECT_EQ(PageObjectCount(), before_); }
  size_t before_ = 0;
};

// Tick labels by the axis's format (0 automatic, 1 fixed, 2 scientific, 3
// engineering): a zero among ticks written with exponents is a plain 0.
TEST(TickLabels, ZeroAmongExponentTicksIsPlain) {
  struct Case {
    double v, step;
    int format;
    const char* text;
  } const cases[] = {
      {0, 2e-6, 0, "0"},       {2e-6, 2e-6, 0, "2E-06"}, {0, 2e-6, 2, "0"},  {0, 2e-6, 3, "0"},
      {0, 2e-6, 1, "0.000000"}, {0, 0.25, 0, "0.00"},     {0.5, 0.25, 0, "0.50"}, {0, 5e6, 0, "0"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pageengine::FormatTick(c.v, c.step, c.format), c.text) << c.v << " step " << c.step << " format " << c.format;
}

TEST_F(PageDrawTest, SymbolsLandWhereTheAxisRangesPutThem) {
  TestPage t;
  t.Column(0, {2, 5, 8, 9.5});
  t.Column(1, {3, 5, 7, 0.5});
  RedSquarePlot(t);
  t.Range(t.Axis(0), 0, 10);
  t.Range(t.Axis(1), 0, 10);
  const double dpi = 200;
  cairo_surface_t* s = drawfixture::Render(t.page, dpi);
  // Paper corner at (-3000, 2500): x pixel = (left + 3000 + f * 4000) * dpi / 1000.
  struct Case {
    double x, y;
  } cases[] = {{2, 3}, {5, 5}, {8, 7}, {9.5, 0.5}};
  for (const Case& c : cases) {
    int px = static_cast<int>(std::lround((1000 + c.x / 10 * 4000) * dpi / 1000));
    int py = static_cast<int>(std::lround((2500 - (-1500 + c.y / 10 * 3000)) * dpi / 1000));
    EXPECT_EQ(PixelAt(s, px, py), 0xFF0000u) << c.x << "," << c.y;
    EXPECT_EQ(PixelAt(s, px + 12, py), 0xFFFFFFu) << "symbol wider than asked at " << c.x;
  }
  EXPECT_TRUE(PageGetDrawNotes(t.page).empty());
  cairo_surface_destroy(s);
}

// A press finds a plot at its points on axes that follow the data, where
// the axes' ends are known only once the graph is drawn.
TEST_F(PageDrawTest, PressesFindPointsOnAxesThatFollowTheData) {
  TestPage t;
  t.Column(0, {12, 15, 18, 19.5});
  t.Column(1, {-3, 5, 70, 0.5});
  const PAGEHANDLE plot = RedSquarePlot(t);
  double xlo = 0, xhi = 0, ylo = 0, yhi = 0;
  ASSERT_EQ(PageGetAxisDrawnRange(t.Axis(0), &xlo, &xhi), PAGE_OK);
  ASSERT_EQ(PageGetAxisDrawnRange(t.Axis(1), &ylo, &yhi), PAGE_OK);
  ASSERT_LT(xlo, xhi);
  ASSERT_LT(ylo, yhi);
  auto at = [&](double x, double y) {
    return PageHitTest(t.page, static_cast<LONG>(std::lround(-2000 + (x - xlo) / (xhi - xlo) * 4000)),
                       static_cast<LONG>(std::lround(-1500 + (y - ylo) / (yhi - ylo) * 3000)));
  };
  EXPECT_EQ(at(12, -3), plot);
  EXPECT_EQ(at(18, 70), plot);
  EXPECT_EQ(at(19.5, 0.5), plot);
  EXPECT_EQ(at(12, 60), t.graph) << "no point there";
}

// Renders a page at 100 dpi onto a raster or a device context's bitmap
// that holds only its pixels (x0, y0)-(x1, y1), as the page draws itself
// there and through a canvas that keeps every shape, and tells whether the
// two are the same.
bool PartDrawsAsTheWhole(PAGEHANDLE page, bool dc, int x0, int y0, int x1, int y1) {
  LONG pw = 0, ph = 0;
  PageGetPaperSize(page, &pw, &ph);
  const int w = x1 - x0, h = y1 - y0;
  std::vector<uint32_t> pixels[2];
  for (bool everything : {false, true}) {
    std::vector<uint32_t>& out = pixels[everything];
    pageengine::PageDrawRequest req;
    if (dc) {
      HDC screen = GetDC(nullptr);
      HDC mem = CreateCompatibleDC(screen);
      HBITMAP bm = CreateCompatibleBitmap(screen, w, h);
      HGDIOBJ old = SelectObject(mem, bm);
      RECT all{0, 0, w, h};
      FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      if (everything) {
        drawfixture::ForwardingCanvas canvas(pageengine::NewDcCanvas(mem, 100, -x0, -y0));
        pageengine::DrawPage(page, canvas, req, nullptr);
      } else {
        SetMapMode(mem, MM_ANISOTROPIC);
        SetWindowExtEx(mem, pw, ph, nullptr);
        SetViewportExtEx(mem, static_cast<int>(pw / 10), static_cast<int>(ph / 10), nullptr);
        SetViewportOrgEx(mem, -x0, -y0, nullptr);
        PageDrawToDC(0, page, nullptr, mem, mem, 0, 0, 0, 0);
        SetMapMode(mem, MM_TEXT);
        SetViewportOrgEx(mem, 0, 0, nullptr);
      }
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out.push_back(static_cast<uint32_t>(GetPixel(mem, x, y) & 0xFFFFFF));
      SelectObject(mem, old);
      DeleteObject(bm);
      DeleteDC(mem);
      ReleaseDC(nullptr, screen);
    } else {
      cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
      cairo_t* cr = cairo_create(s);
      cairo_translate(cr, -x0, -y0);
      if (everything) {
        drawfixture::ForwardingCanvas canvas(pageengine::NewCairoCanvas(cr, 0.1, 0, 0));
        pageengine::DrawPage(page, canvas, req, nullptr);
      } else {
        PageDrawToCairo(page, cr, 100);
      }
      cairo_destroy(cr);
      cairo_surface_flush(s);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out.push_back(PixelAt(s, x, y));
      cairo_surface_destroy(s);
    }
  }
  return pixels[0] == pixels[1];
}

// Shapes wholly outside what a drawing can show are left out; one reaching
// into it by a pixel is drawn. Symbols with outlines, error bars and drop
// lines straddle the edges of a box of the picture, and the families' pages
// draw there as they draw whole.
TEST_F(PageDrawTest, WhatShowsOfAPartDrawsAsOfTheWhole) {
  TestPage dense;
  std::vector<double> xs, ys, es;
  for (int i = 0; i < 900; ++i) {
    xs.push_back((i % 30) / 2.9 + (i / 30) * 0.013);
    ys.push_back((i / 30) / 2.9 + (i % 7) * 0.011);
    es.push_back(0.05 + (i % 5) * 0.04);
  }
  // And a crowd, where symbols cover each other.
  for (int i = 0; i < 300; ++i) xs.push_back(5 + std::sin(i) * 0.4), ys.push_back(5 + std::cos(1.3 * i) * 0.4), es.push_back(0.1);
  dense.Column(0, xs), dense.Column(1, ys), dense.Column(2, es);
  dense.NewGraph(1, 1, RECT{-2000, 1500, 2000, -1500});
  PAGEHANDLE plot = dense.Plot();
  dense.Bind(plot, 1, 0), dense.Bind(plot, 2, 1);
  PageSetPlotAttribute(plot, 1538, 0);
  PageSetPlotAttribute(plot, 1793, 90);
  PageSetPlotAttribute(plot, 1802, RGB(0, 0, 200));
  PageSetPlotAttribute(plot, 1799, 0x20);  // white inside
  PageSetPlotAttribute(plot, 814, 3);  // drop lines both ways
  PageSetPlotAttribute(plot, 832, 2);  // y error bars of column 2
  PageSetPlotAttribute(plot, 2307, 2);
  PageSetPlotAttribute(plot, 2313, 2);
  PageSetPlotAttribute(plot, 776, 2);
  PageSetPlotAttribute(plot, 782, 130);
  dense.Range(dense.Axis(0), 0.7, 9.3), dense.Range(dense.Axis(1), 0.7, 9.3);
  for (bool dc : {false, true}) {
    SCOPED_TRACE(dc ? "device context" : "cairo");
    EXPECT_TRUE(PartDrawsAsTheWhole(dense.page, dc, 187, 141, 331, 302));
    EXPECT_TRUE(PartDrawsAsTheWhole(dense.page, dc, 0, 0, 301, 251));
    for (const std::string& name : drawfixture::Families()) {
      SCOPED_TRACE(name);
      TestPage t;
      drawfixture::BuildFamily(t, name);
      EXPECT_TRUE(PartDrawsAsTheWhole(t.page, dc, 150, 120, 390, 330));
    }
  }
}

// The picture of a selected graph holds all that its symbols ink, those
// cut by the edge of what the graph shows them in too, however many lie
// within.
TEST_F(PageDrawTest, APicturesBoxHoldsItsSymbolsInk) {
  struct Case {
    const char* what;
    bool fixed;  // a range the symbols run past
  } const cases[] = {{"range of the data", false}, {"symbols past the frame", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestPage t;
    std::vector<double> xs, ys;
    for (int i = 0; i < 5000; ++i) xs.push_back(std::sin(i * 0.37) * 10.3), ys.push_back(std::cos(i * 0.71) * 7.9);
    t.Column(0, xs), t.Column(1, ys);
    t.NewGraph(1, 1, RECT{-2000, 1500, 2000, -1500});
    PAGEHANDLE plot = t.Plot();
    t.Bind(plot, 1, 0), t.Bind(plot, 2, 1);
    PageSetPlotAttribute(plot, 1538, 0);
    PageSetPlotAttribute(plot, 1793, 133);
    // No axis shows a label or title: the picture is the ink alone.
    for (int k = 0; k < 2; ++k) {
      PageSetAxisAttribute(t.Axis(k), 1040, 0x4), PageSetAxisAttribute(t.Axis(k), 1041, 0x4);
      if (c.fixed) t.Range(t.Axis(k), -6.1, 6.3);
    }
    PageSetPageAttribute(t.page, 282, static_cast<PAGEVALUE>(t.graph));
    RECT r{};
    ASSERT_EQ(PageGetPictureRect(t.page, true, &r), PAGE_OK);
    // The whole drawing's ink, measured as the picture is, every symbol drawn.
    cairo_surface_t* rec = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
    cairo_t* cr = cairo_create(rec);
    {
      std::unique_ptr<pageengine::Canvas> canvas = pageengine::NewCairoCanvas(cr, 1.0, 0, 0);
      pageengine::PageDrawRequest req;
      req.paper = false;
      req.selectedOnly = true;
      pageengine::DrawPage(t.page, *canvas, req, nullptr);
    }
    cairo_destroy(cr);
    double x = 0, y = 0, w = 0, h = 0;
    cairo_recording_surface_ink_extents(rec, &x, &y, &w, &h);
    cairo_surface_destroy(rec);
    const RECT paper{-3000, 2500, 3000, -2500};
    EXPECT_EQ(r.left, paper.left + std::floor(x));
    EXPECT_EQ(r.right, paper.left + std::ceil(x + w));
    EXPECT_EQ(r.top, paper.top - std::floor(y));
    EXPECT_EQ(r.bottom, paper.top - std::ceil(y + h));
  }
}

// Red squares at the x values given, all at y 5 of a 0 to 10 y axis, in a
// graph framed from (-2000, 1500) to (2000, -1500); the x axis is the caller's.
void RedSquaresAtMidHeight(TestPage& t, const std::vector<double>& xs) {
  t.Column(0, xs);
  t.Column(1, std::vector<double>(xs.size(), 5));
  RedSquarePlot(t);
  t.Range(t.Axis(1), 0, 10);
}

// Base-2 log and reciprocal x axes put each symbol at its share of the
// scale's linear measure (log2 v, or -1/v).
TEST_F(PageDrawTest, SymbolsLandOnBase2AndReciprocalScales) {
  struct Case {
    LONG scale;
    double lo, hi;
    std::vector<double> xs, fractions;
  } cases[] = {
      {10, 1, 16, {2, 4, 8}, {0.25, 0.5, 0.75}},
      {11, 1, 4, {4.0 / 3, 2}, {1.0 / 3, 2.0 / 3}},
      {11, -4, -1, {-2, -4.0 / 3}, {1.0 / 3, 2.0 / 3}},
  };
  const double dpi = 200;
  for (const Case& c : cases) {
    TestPage t;
    RedSquaresAtMidHeight(t, c.xs);
    PageSetAxisAttribute(t.Axis(0), 1025, c.scale);
    t.Range(t.Axis(0), c.lo, c.hi);
    cairo_surface_t* s = drawfixture::Render(t.page, dpi);
    int py = static_cast<int>(std::lround((2500 - 0) * dpi / 1000));
    for (size_t k = 0; k < c.xs.size(); ++k) {
      int px = static_cast<int>(std::lround((1000 + c.fractions[k] * 4000) * dpi / 1000));
      EXPECT_EQ(PixelAt(s, px, py), 0xFF0000u) << "scale " << c.scale << " x " << c.xs[k];
      EXPECT_EQ(PixelAt(s, px + 12, py), 0xFFFFFFu) << "scale " << c.scale << " x " << c.xs[k];
    }
    EXPECT_TRUE(PageGetDrawNotes(t.page).empty()) << c.scale;
    cairo_surface_destroy(s);
  }
}

// A log axis that follows the data leaves out values at or below zero, in
// base 2 as in base 10, and spans whole decades or doublings of the rest.
TEST_F(PageDrawTest, LogAxesFollowOnlyTheirPositiveValues) {
  struct Case {
    LONG scale;
    std::vector<double> xs;
  } cases[] = {{2, {0, 10, 100, 10000}}, {10, {0, -1, 2, 4, 16}}};
  const double dpi = 200;
  for (const Case& c : cases) {
    TestPage t;
    RedSquaresAtMidHeight(t, c.xs);
    PageSetAxisAttribute(t.Axis(0), 1025, c.scale);
    cairo_surface_t* s = drawfixture::Render(t.page, dpi);
    // The third value lies a third of the way along.
    int py = static_cast<int>(std::lround(2500 * dpi / 1000));
    int px = static_cast<int>(std::lround((1000 + 4000.0 / 3) * dpi / 1000));
    EXPECT_EQ(PixelAt(s, px, py), 0xFF0000u) << c.scale;
    for (const std::string& note : PageGetDrawNotes(t.page))
      EXPECT_EQ(note.find("not valid"), std::string::npos) << c.scale << ": " << note;
    cairo_surface_destroy(s);
  }
}

// Each end of an axis follows the data by its own option bit (0x400000 the
// minimum, 0x800000 the maximum); the words callers write switch them.
TEST_F(PageDrawTest, EachAxisEndFollowsTheDataByItsOwnBit) {
  struct Case {
    const char* what;
    std::vector<LONG> words;
    double lo, hi;  // the axis's own ends
    std::vector<double> xs;
    std::vector<std::pair<double, double>> expect;  // value, share of the axis
  } cases[] = {
      {"a new axis follows the data", {}, 100, 200, {2, 5, 9}, {{5, 3.0 / 7}}},
      {"automatic range off", {0xE0000A, 0x100001}, 0, 10, {2, 5, 8}, {{2, 0.2}, {5, 0.5}, {8, 0.8}}},
      {"a fitted range over a date axis", {0x200001, 0xC0000A, 0x100001}, 0, 10, {2, 5, 8}, {{2, 0.2}, {8, 0.8}}},
      {"automatic range on again", {0xE0000A, 0x100001, 10, 0xF00001}, 100, 200, {2, 5, 9}, {{5, 3.0 / 7}}},
      {"the minimum fixed", {0x400002}, 0, 999, {2, 5, 9}, {{2, 0.2}, {5, 0.5}, {9, 0.9}}},
      {"the maximum fixed", {0x800002}, -999, 10, {1, 5, 8}, {{1, 0.1}, {5, 0.5}, {8, 0.8}}},
  };
  const double dpi = 200;
  for (const Case& c : cases) {
    TestPage t;
    RedSquaresAtMidHeight(t, c.xs);
    PAGEHANDLE axis = t.Axis(0);
    PageSetAxisAttribute(axis, 1030, P(&c.lo));
    PageSetAxisAttribute(axis, 1031, P(&c.hi));
    for (LONG w : c.words) PageSetAxisAttribute(axis, 1027, w);
    cairo_surface_t* s = drawfixture::Render(t.page, dpi);
    int py = static_cast<int>(std::lround(2500 * dpi / 1000));
    for (const auto& [x, share] : c.expect) {
      int px = static_cast<int>(std::lround((1000 + share * 4000) * dpi / 1000));
      EXPECT_EQ(PixelAt(s, px, py), 0xFF0000u) << c.what << ": x " << x;
      EXPECT_EQ(PixelAt(s, px + 12, py), 0xFFFFFFu) << c.what << ": x " << x;
    }
    EXPECT_TRUE(PageGetDrawNotes(t.page).empty()) << c.what;
    cairo_surface_destroy(s);
  }
}

// Red pixels of a picture (with the red-tinted edges of thin lines) and the
// width of the box around them.
struct RedInk {
  long count = 0;
  int width = 0;
};
RedInk RedInkOf(cairo_surface_t* s) {
  RedInk r;
  int x0 = 1 << 30, x1 = -1;
  for (int y = 0; y < cairo_image_surface_get_height(s); ++y)
    for (int x = 0; x < cairo_image_surface_get_width(s); ++x)
      if (uint32_t p = PixelAt(s, x, y); (p >> 16) >= 200 && ((p >> 8) & 0xFF) + 40 < (p >> 16) && (p & 0xFF) + 40 < (p >> 16))
        ++r.count, x0 = std::min(x0, x), x1 = std::max(x1, x);
  r.width = x1 < 0 ? 0 : x1 - x0 + 1;
  return r;
}

// An error bar reaching zero or below on a log axis runs to the axis's low
// end, where the values it stands for lie.
TEST_F(PageDrawTest, ErrorBarsPastZeroOnALogAxisRunToItsEnd) {
  for (bool vertical : {true, false}) {
    SCOPED_TRACE(vertical);
    TestPage t;
    t.Column(0, {5});
    t.Column(1, {5});
    t.Column(2, {10});
    t.NewGraph(1, 1, RECT{-2000, 1500, 2000, -1500});
    PAGEHANDLE plot = t.Plot();
    PageSetPlotAttribute(plot, 832, vertical ? 5 : 4);  // y or x error bars
    // The values 5 in columns 0 and 1, the error 10 in column 2.
    if (vertical) t.Bind(plot, 1, 0), t.Bind(plot, 2, 1, 2);
    else t.Bind(plot, 1, 1, 2), t.Bind(plot, 2, 0);
    PageSetAxisAttribute(t.Axis(vertical ? 1 : 0), 1025, 2);
    t.Range(t.Axis(0), vertical ? 0 : 1, vertical ? 10 : 100);
    t.Range(t.Axis(1), vertical ? 1 : 0, vertical ? 100 : 10);
    PageSetPlotAttribute(plot, 1794, 0);
    PageSetPlotAttribute(plot, 1538, 0);
    PageSetPlotAttribute(plot, 810, RGB(255, 0, 0));
    cairo_surface_t* s = drawfixture::Render(t.page, 200);
    // The frame's bottom and left edges at 200 dpi, and the ink nearest them.
    const int bottom = 800, left = 200;
    int lowest = -1, leftmost = 1 << 30;
    for (int y = 0; y < cairo_image_surface_get_height(s); ++y)
      for (int x = 0; x < cairo_image_surface_get_width(s); ++x)
        if (uint32_t p = PixelAt(s, x, y); (p >> 16) >= 200 && ((p >> 8) & 0xFF) + 40 < (p >> 16))
          lowest = std::max(lowest, y), leftmost = std::min(leftmost, x);
    cairo_surface_destroy(s);
    if (vertical) {
      EXPECT_NEAR(lowest, bottom, 3);
    } else {
      EXPECT_NEAR(leftmost, left, 3);
    }
  }
}

// Bars, boxes, filled areas and lines of values beyond an axis's own range
// stop at the graph's frame (only symbols may stand over its edge): bars
// from zero below a range of 10 to 20, a box of 1 to 25 over it, an area and
// its curve above it.
TEST_F(PageDrawTest, BarsBoxesAreasAndLinesStopAtTheFrame) {
  for (LONG plotType : {2, 4, 1}) {
    SCOPED_TRACE(plotType);
    TestPage t;
    t.Column(0, {1, 2, 3});
    t.Column(1, {15, 25, 12});
    t.NewGraph(1, plotType, RECT{-2000, 1500, 2000, -1500});
    PAGEHANDLE plot = t.Plot();
    if (plotType == 4) t.Column(1, {1, 5, 9, 13, 17, 21, 25, 15, 14, 16});
    t.Bind(plot, 1, 0), t.Bind(plot, 2, 1);
    t.Range(t.Axis(0), 0, 4);
    t.Range(t.Axis(1), 10, 20);
    PageSetPlotAttribute(plot, 1794, 0);
    PageSetPlotAttribute(plot, 1542, RGB(255, 0, 0));
    PageSetPlotAttribute(plot, 2051, RGB(255, 0, 0));
    PageSetPlotAttribute(plot, 824, 1);
    PageSetPlotAttribute(plot, 825, RGB(255, 0, 0));
    cairo_surface_t* s = drawfixture::Render(t.page, 100);
    // The frame runs from (100, 100) to (500, 400) at 100 dpi.
    int outside = 0;
    for (int y = 0; y < cairo_image_surface_get_height(s); ++y)
      for (int x = 0; x < cairo_image_surface_get_width(s); ++x)
        if (uint32_t p = PixelAt(s, x, y); (p >> 16) >= 200 && ((p >> 8) & 0xFF) + 40 < (p >> 16))
          outside += y < 99 || y > 401 || x < 99 || x > 501;
    cairo_surface_destroy(s);
    EXPECT_EQ(outside, 0);
  }
}

// Keeps the polylines drawn in one colour.
class LineCanvas : public pageengine::Canvas {
 public:
  LineCanvas(cairo_t* cr, COLORREF color) : inner_(pageengine::NewCairoCanvas(cr, 0.1, 0, 0)), color_(color) {}
  void SetPen(const pageengine::PenStyle& pen) override { pen_ = pen, inner_->SetPen(pen); }
  void SetFill(const pageengine::FillStyle& fill) override { inner_->SetFill(fill); }
  void Polyline(const pageengine::Pt* p, size_t n) override {
    if (pen_.color == color_) lines.emplace_back(p, p + n);
    inner_->Polyline(p, n);
  }
  void Polygon(const pageengine::Pt* p, size_t n) override { inner_->Polygon(p, n); }
  void Ellipse(double cx, double cy, double rx, double ry) override { inner_->Ellipse(cx, cy, rx, ry); }
  void Text(double x, double y, const std::string& text, const pageengine::FontStyle& font, double degrees,
            int halign, int valign) override {
    inner_->Text(x, y, text, font, degrees, halign, valign);
  }
  void Measure(const std::string& text, const pageengine::FontStyle& font, double* w, double* h) override {
    inner_->Measure(text, font, w, h);
  }
  void PushClip(double x0, double y0, double x1, double y1) override { inner_->PushClip(x0, y0, x1, y1); }
  void PopClip() override { inner_->PopClip(); }

  std::vector<std::vector<pageengine::Pt>> lines;

 private:
  std::unique_ptr<pageengine::Canvas> inner_;
  COLORREF color_;
  pageengine::PenStyle pen_;
};

// The line shape the graph styles give a plot (792) joins its points:
// straight, in steps along x or y first, or turning midway in x or y; a
// curve kind (822) decides over it.
TEST_F(PageDrawTest, TheLineShapeJoinsThePointsInSteps) {
  struct Case {
    LONG shape, kind;
    size_t points;
    // The first corner after (0, 0), as shares of the way to the next point.
    double alongX, alongY;
  } cases[] = {{1, 0, 2, 1, 1}, {4, 0, 3, 1, 0}, {5, 0, 3, 0, 1}, {3, 0, 4, 0.5, 0}, {2, 0, 4, 0, 0.5},
               {5, 3, 3, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "shape " << c.shape << ", kind " << c.kind);
    TestPage t;
    t.Column(0, {0, 2});
    t.Column(1, {0, 2});
    t.NewGraph(1, 1);
    PAGEHANDLE plot = t.Plot();
    t.Bind(plot, 1, 0), t.Bind(plot, 2, 1);
    t.Range(t.Axis(0), 0, 2);
    t.Range(t.Axis(1), 0, 2);
    PageSetPlotAttribute(plot, 1794, 0);
    PageSetPlotAttribute(plot, 1538, 2);
    PageSetPlotAttribute(plot, 1554, 0);
    PageSetPlotAttribute(plot, 1542, RGB(255, 0, 0));
    PageSetPlotAttribute(plot, 792, c.shape);
    PageSetPlotAttribute(plot, 822, c.kind);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 600, 500);
    cairo_t* cr = cairo_create(s);
    LineCanvas canvas(cr, RGB(255, 0, 0));
    pageengine::DrawPage(t.page, canvas, pageengine::PageDrawRequest{}, nullptr);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    ASSERT_EQ(canvas.lines.size(), 1u);
    const std::vector<pageengine::Pt>& line = canvas.lines[0];
    ASSERT_EQ(line.size(), c.points);
    const pageengine::Pt a = line.front(), b = line.back(), corner = line[1];
    EXPECT_NEAR((corner.x - a.x) / (b.x - a.x), c.alongX, 1e-9);
    EXPECT_NEAR((corner.y - a.y) / (b.y - a.y), c.alongY, 1e-9);
  }
}

// A missing value breaks an area as it breaks the line over it: nothing is
// filled between the values either side of it.
TEST_F(PageDrawTest, AMissingValueBreaksTheArea) {
  TestPage t;
  t.Column(0, {1, 2, 3, 4, 5});
  t.Column(1, {15, 18, std::numeric_limits<double>::quiet_NaN(), 18, 15});
  t.NewGraph(1, 1, RECT{-2000, 1500, 2000, -1500});
  PAGEHANDLE plot = t.Plot();
  t.Bind(plot, 1, 0), t.Bind(plot, 2, 1);
  t.Range(t.Axis(0), 1, 5);
  t.Range(t.Axis(1), 10, 20);
  PageSetPlotAttribute(plot, 1794, 0);
  PageSetPlotAttribute(plot, 824, 1);
  PageSetPlotAttribute(plot, 825, RGB(255, 0, 0));
  cairo_surface_t* s = drawfixture::Render(t.page, 100);
  // The frame runs from (100, 100) to (500, 400) at 100 dpi: x 3 is at 300,
  // y 12 at 340; the runs either side are filled.
  EXPECT_EQ(PixelAt(s, 300, 340), 0xFFFFFFu);
  EXPECT_EQ(PixelAt(s, 160, 340), 0xFF0000u);
  EXPECT_EQ(PixelAt(s, 440, 340), 0xFF0000u);
  cairo_surface_destroy(s);
}

// An area plot (option 0x400) is filled in its fill colour towards the
// value axis, leftwards when its areas are horizontal, though 824 holds a
// bar width then (828); without the option that width fills nothing.
TEST_F(PageDrawTest, AreaPlotsAreFilledInTheirFillColour) {
  struct Case {
    const char* what;
    LONG options, stacking;
    std::vector<double> xs, ys;
    int filledX, filledY, emptyX, emptyY;
  } cases[] = {
      {"area, down", 1025, 1, {1, 2, 3, 4, 5}, {15, 18, 18, 18, 15}, 300, 340, 300, 130},
      {"area, overlapping", 1025, 0, {1, 2, 3, 4, 5}, {15, 18, 18, 18, 15}, 300, 340, 300, 130},
      {"area, horizontal", 1025, 3, {15, 18, 18, 18, 15}, {1, 2, 3, 4, 5}, 200, 250, 470, 250},
      {"no area: 824 is a bar width", 0, 1, {1, 2, 3, 4, 5}, {15, 18, 18, 18, 15}, -1, -1, 300, 340},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestPage t;
    t.Column(0, c.xs);
    t.Column(1, c.ys);
    t.NewGraph(1, 1, RECT{-2000, 1500, 2000, -1500});
    PAGEHANDLE plot = t.Plot();
    t.Bind(plot, 1, 0), t.Bind(plot, 2, 1);
    const bool horizontal = c.stacking == 3;
    t.Range(t.Axis(0), horizontal ? 10 : 1, horizontal ? 20 : 5);
    t.Range(t.Axis(1), horizontal ? 1 : 10, horizontal ? 5 : 20);
    PageSetPlotAttribute(plot, 1794, 0);
    PageSetPlotAttribute(plot, 1542, RGB(0, 0, 255));
    PageSetPlotAttribute(plot, 2051, RGB(255, 0, 0));
    if (c.options) PageSetPlotAttribute(plot, 771, c.options);
    PageSetPlotAttribute(plot, 824, 600);
    PageSetPlotAttribute(plot, 828, 1);
    PageSetPlotAttribute(plot, 865, c.stacking);
    cairo_surface_t* s = drawfixture::Render(t.page, 100);
    // The frame runs from (100, 100) to (500, 400) at 100 dpi.
    if (c.filledX >= 0) {
      EXPECT_EQ(PixelAt(s, c.filledX, c.filledY), 0xFF0000u);
    }
    EXPECT_EQ(PixelAt(s, c.emptyX, c.emptyY), 0xFFFFFFu);
    cairo_surface_destroy(s);
  }
}

// A complex area (866) fills each curve's band down to the curve before it:
// the later band covers no earlier one, and where the curves cross, the
// band between them is filled either side of the crossing. Without it each
// area reaches the axis and the later covers the earlier.
TEST_F(PageDrawTest, ComplexAreasFillBetweenTheirCurves) {
  struct Case {
    const char* what;
    bool horizontal;
    std::vector<double> lower, upper;
    // Points at 100 dpi in the lower band, in the upper band and beyond
    // both (frame (100, 100) to (500, 400); values 0 to 10 upwards, or
    // rightwards for horizontal areas).
    POINT inLower, inUpper, beyond;
  } cases[] = {
      {"stacked", false, {2, 2, 2, 2, 2}, {6, 6, 6, 6, 6}, {300, 370}, {300, 280}, {300, 160}},
      {"crossing, upper curve below", false, {2, 3, 4, 5, 6}, {6, 5, 4, 3, 2}, {400, 370}, {400, 280}, {400, 235}},
      {"crossing, upper curve above", false, {2, 3, 4, 5, 6}, {6, 5, 4, 3, 2}, {200, 370}, {200, 280}, {200, 235}},
      {"horizontal", true, {2, 2, 2, 2, 2}, {6, 6, 6, 6, 6}, {140, 250}, {260, 250}, {420, 250}},
  };
  auto render = [](LONG complex, bool horizontal, const std::vector<double>& lower, const std::vector<double>& upper) {
    TestPage t;
    t.Column(0, {1, 2, 3, 4, 5});
    t.Column(1, lower);
    t.Column(2, upper);
    t.NewGraph(1, 1, RECT{-2000, 1500, 2000, -1500});
    PAGEHANDLE plot = t.Plot();
    const int along = horizontal ? 2 : 1, value = horizontal ? 1 : 2;
    t.Bind(plot, along, 0), t.Bind(plot, value, 1);
    t.NewTuple(plot);
    t.Bind(plot, along, 0), t.Bind(plot, value, 2);
    t.Range(t.Axis(along - 1), 1, 5);
    t.Range(t.Axis(value - 1), 0, 10);
    PageSetPlotAttribute(plot, 1794, 0);
    PageSetPlotAttribute(plot, 1542, RGB(0, 0, 255));
    PageSetPlotAttribute(plot, 2051, RGB(255, 0, 0));
    PageSetPlotAttribute(plot, 2056, 0xF101);  // the next colour for each curve
    PageSetPlotAttribute(plot, 771, 1025);
    PageSetPlotAttribute(plot, 865, horizontal ? 3 : 1);
    PageSetPlotAttribute(plot, 866, complex);
    return drawfixture::Render(t.page, 100);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cairo_surface_t* s = render(1, c.horizontal, c.lower, c.upper);
    const uint32_t lower = PixelAt(s, c.inLower.x, c.inLower.y), upper = PixelAt(s, c.inUpper.x, c.inUpper.y);
    EXPECT_NE(lower, 0xFFFFFFu);
    EXPECT_NE(upper, 0xFFFFFFu);
    EXPECT_NE(lower, upper);
    EXPECT_EQ(PixelAt(s, c.beyond.x, c.beyond.y), 0xFFFFFFu);
    cairo_surface_destroy(s);
  }
  // Overlapping areas: the later one covers the band of the earlier.
  cairo_surface_t* s = render(0, false, {2, 2, 2, 2, 2}, {6, 6, 6, 6, 6});
  EXPECT_EQ(PixelAt(s, 300, 370), PixelAt(s, 300, 280));
  EXPECT_NE(PixelAt(s, 300, 370), 0xFFFFFFu);
  cairo_surface_destroy(s);
}

// The paper takes the page's colour: black when black is set, white when
// none is set (or "none").
// The text attributes a macro sets (italic, bold, underline, line spacing,
// alignment, rotation and colour, 1316 to 1323) draw as the text's own style
// bits, alignment, rotation and colour do, and decide over them once set.
TEST_F(PageDrawTest, TextAttributesOfMacrosDrawLikeTheTextsOwn) {
  using Settings = std::vector<std::pair<LONG, LONG>>;
  auto render = [](const Settings& settings, const char* words = "Wavy text\nline two") {
    PAGEHANDLE page = PageCreatePage();
    PAGEHANDLE text = PageCreateChildObject(page, PAGE_KIND_TEXT);
    PageSetObjectAttribute(text, 1280, P(words));
    RECT r{-3000, 3000, 3000, 2000};  // the page's centre is 0, 0
    PageSetObjectAttribute(text, 11, P(&r));
    PageSetObjectAttribute(text, 1283, 250);
    for (const auto& [id, value] : settings) PageSetObjectAttribute(text, id, value);
    cairo_surface_t* s = drawfixture::Render(page, 100);
    PageDestroyPage(page);
    return s;
  };
  struct Case {
    const char* what;
    Settings a, b;
    bool same;
  } cases[] = {
      {"bold", {{1298, 1}}, {{1317, 1}}, true},
      {"italic", {{1298, 2}}, {{1316, 1}}, true},
      {"underline", {{1298, 4}}, {{1318, 1}}, true},
      {"bold switched off", {}, {{1298, 5}, {1317, 0}, {1318, 0}}, true},
      {"bold drawn", {}, {{1317, 1}}, false},
      {"alignment", {{1284, 2}}, {{1284, 1}, {1320, 2}}, true},
      {"rotation", {{1293, 900}}, {{1293, 450}, {1321, 900}}, true},
      {"relative rotation", {{1293, 900}}, {{1293, 450}, {1322, 450}}, true},
      {"colour", {{1286, 0x0000FF}}, {{1286, 0xFF0000}, {1323, 0x0000FF}}, true},
      {"line spacing", {}, {{1319, 200}}, false},
      {"single spacing", {}, {{1319, 100}}, true},
  };
  cairo_surface_t* blank = render({}, "");
  cairo_surface_t* drawn = render({});
  ASSERT_GT(DifferentFraction(blank, drawn, 8), 0) << "the text is drawn";
  cairo_surface_destroy(blank);
  cairo_surface_destroy(drawn);
  for (const Case& c : cases) {
    cairo_surface_t* a = render(c.a);
    cairo_surface_t* b = render(c.b);
    if (c.same)
      EXPECT_EQ(DifferentFraction(a, b, 8), 0) << c.what;
    else
      EXPECT_GT(DifferentFraction(a, b, 8), 0) << c.what;
    cairo_surface_destroy(a);
    cairo_surface_destroy(b);
  }
}

TEST_F(PageDrawTest, ThePaperTakesThePagesColour) {
  struct Case {
    const char* what;
    bool set;
    LONG colour;
    uint32_t drawn;
  } cases[] = {{"unset", false, 0, 0xFFFFFF},
               {"black", true, 0, 0x000000},
               {"blue", true, RGB(0, 0, 255), 0x0000FF},
               {"none", true, static_cast<LONG>(0xFF000000), 0xFFFFFF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestPage t;
    if (c.set) PageSetPageAttribute(t.page, 4, c.colour);
    // Drawn, and drawn again after a save and load.
    std::string bytes;
    ASSERT_EQ(PageSaveToBytes(t.page, &bytes, 0), PAGE_OK);
    TestPage loaded;
    ASSERT_EQ(PageLoadFromBytes(loaded.page, bytes.data(), bytes.size()), PAGE_OK);
    for (PAGEHANDLE page : {t.page, loaded.page}) {
      cairo_surface_t* s = drawfixture::Render(page, 50);
      EXPECT_EQ(PixelAt(s, 5, 5), c.drawn);
      cairo_surface_destroy(s);
    }
  }
}

// Stacked bars stack their positive values up from zero and their negative
// ones down from it, each sign on its own: a negative value does not draw
// back over the bar below it.
TEST_F(PageDrawTest, StackedBarsStackEachSignFromZero) {
  TestPage t;
  t.Column(0, {1});
  t.Column(1, {6});
  t.Column(2, {-4});
  t.Column(3, {2});
  t.NewGraph(1, 3, RECT{-2000, 1500, 2000, -1500});
  PAGEHANDLE plot = t.Plot();
  for (LONG column : {1, 2, 3}) {
    if (column > 1) t.NewTuple(plot);
    t.Bind(plot, 1, 0), t.Bind(plot, 2, column);
  }
  t.Range(t.Axis(0), 0, 2);
  t.Range(t.Axis(1), -10, 10);
  PageSetPlotAttribute(plot, 2056, 0);
  PageSetPlotAttribute(plot, 2051, RGB(255, 0, 0));
  cairo_surface_t* s = drawfixture::Render(t.page, 100);
  // The frame runs from (100, 100) to (500, 400) at 100 dpi: x 1 is at 300;
  // y 3 (in the first bar, 0 to 6) at 205, y -2 (in the second, 0 to -4) at
  // 280, y 7 (in the third, 6 to 8) at 145.
  for (int y : {205, 280, 145}) EXPECT_EQ(PixelAt(s, 300, y), 0xFF0000u) << y;
  cairo_surface_destroy(s);
}

// The lengths callers set in thousandths of an inch: symbol size (1793) and
// outline (1801), the tick length of an axis's major and minor ticks (1070 on
// sides 2 and 3) and the error-bar caps (804). Unset, each draws as a new
// plot always did.
TEST_F(PageDrawTest, LengthsInThousandthsOfAnInchDrawToScale) {
  enum What { kSymbol, kOutline, kMajorTick, kMinorTick, kCap };
  struct Case {
    const char* what;
    What kind;
    LONG value;         // 0: left unset
    double width;  // of a symbol's ink in pixels at 200 dpi (0.89 of its size, plus the outline)
    // A symbol's red pixel count lies in [low, high]; a tick or cap row with
    // a value has at least `low` more than the unset row of its kind.
    long low, high;
  } cases[] = {
      {"a new plot's square", kSymbol, 0, 19, 300, 500},
      {"square of 100", kSymbol, 100, 19, 300, 500},
      {"square of 300", kSymbol, 300, 55, 2700, 3400},
      {"hollow square, outline unset", kOutline, 0, 55, 300, 600},
      {"hollow square, outline of 40", kOutline, 40, 61, 1500, 2300},
      {"major ticks unset", kMajorTick, 0, 0, 0, 0},
      {"major ticks of 200", kMajorTick, 200, 0, 300, 0},
      {"minor ticks of 150", kMinorTick, 150, 0, 1000, 0},
      {"caps unset", kCap, 0, 0, 0, 0},
      {"caps of 400", kCap, 400, 0, 150, 0},
  };
  const double dpi = 200;
  std::map<What, long> unset;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestPage t;
    t.Column(0, {5});
    t.Column(1, {0.5});
    t.Column(2, {5});
    t.NewGraph(1, 1, RECT{-2000, 1500, 2000, -1500});
    PAGEHANDLE plot = t.Plot(), xAxis = t.Axis(0);
    t.Bind(plot, 1, 0, c.kind == kCap ? 2 : 1), t.Bind(plot, 2, 2);
    t.Range(xAxis, 0, 10);
    t.Range(t.Axis(1), 0, 10);
    PageSetPlotAttribute(plot, 1538, 0);
    PageSetPlotAttribute(plot, 1794, c.kind == kSymbol || c.kind == kOutline ? 2 : 0);
    PageSetPlotAttribute(plot, 1802, RGB(255, 0, 0));
    switch (c.kind) {
      case kSymbol:
        if (c.value) PageSetPlotAttribute(plot, 1793, c.value);
        break;
      case kOutline:
        PageSetPlotAttribute(plot, 1793, 300);
        PageSetPlotAttribute(plot, 1799, 0x10 | 1);
        if (c.value) PageSetPlotAttribute(plot, 1801, c.value);
        break;
      case kMajorTick:
      case kMinorTick:
        PageSetAxisAttribute(xAxis, 1040, 0x440 | 2);  // no labels, no title
        PageSetAxisAttribute(xAxis, 1034, c.kind == kMajorTick ? 2 : 3);
        PageSetAxisAttribute(xAxis, 1542, RGB(255, 0, 0));  // the tick side's line
        if (c.value) PageSetAxisAttribute(xAxis, 1070, c.value);
        break;
      case kCap:
        PageSetPlotAttribute(plot, 832, 4);  // x error bars
        if (c.value) PageSetPlotAttribute(plot, 804, c.value);
        break;
    }
    cairo_surface_t* s = drawfixture::Render(t.page, dpi);
    RedInk ink = RedInkOf(s);
    cairo_surface_destroy(s);
    if (c.kind == kSymbol || c.kind == kOutline) {
      EXPECT_NEAR(ink.width, c.width, 3);
      EXPECT_GE(ink.count, c.low);
      EXPECT_LE(ink.count, c.high);
      continue;
    }
    if (!c.value) {
      unset[c.kind] = ink.count;
      EXPECT_GT(ink.count, 0);
      continue;
    }
    // Longer ticks and wider caps than the unset row of the same kind.
    EXPECT_GE(ink.count, unset[c.kind == kMinorTick ? kMajorTick : c.kind] + c.low);
  }
}

// A plot of two curves at the x values given, one at y 3 and one at y 7, on
// 0 to 10 axes of a graph framed from (-2000, 1500) to (2000, -1500).
PAGEHANDLE TwoCurvePlot(TestPage& t, const std::vector<double>& xs) {
  t.Column(0, xs);
  t.Column(1, std::vector<double>(xs.size(), 3));
  t.Column(2, std::vector<double>(xs.size(), 7));
  t.NewGraph(1, 1, RECT{-2000, 1500, 2000, -1500});
  PAGEHANDLE plot = t.Plot();
  t.Bind(plot, 1, 0), t.Bind(plot, 2, 1);
  t.NewTuple(plot);
  t.Bind(plot, 1, 0), t.Bind(plot, 2, 2);
  t.Range(t.Axis(0), 0, 10);
  t.Range(t.Axis(1), 0, 10);
  return plot;
}

// Line types: 1 (and 0) draw no line, 2 a solid one, higher types dashes;
// the "none" repeat scheme (1) draws no line and an increment scheme never
// turns no line into a drawn one.
TEST_F(PageDrawTest, LineTypesDrawNoneSolidOrDashedCurves) {
  struct Case {
    LONG type, repeat;
    double lo, hi;  // share of the curve's pixels that are drawn, each curve
  } cases[] = {
      {1, 0, 0, 0},      {0, 0, 0, 0},     {1, 1, 0, 0},     {2, 0, 0.97, 1},      {3, 0, 0.2, 0.9},
      {6, 0, 0.2, 0.9}, {2, 1, 0, 0},     {2, 2, 0.97, 1},  {1, 0xF400, 0, 0}, {2, 0xF400, 0.2, 1},
  };
  const double dpi = 200;
  for (const Case& c : cases) {
    TestPage t;
    PAGEHANDLE plot = TwoCurvePlot(t, {0, 10});
    PageSetPlotAttribute(plot, 1794, 0);
    PageSetPlotAttribute(plot, 1542, RGB(255, 0, 0));
    PageSetPlotAttribute(plot, 1537, 20);
    PageSetPlotAttribute(plot, 1538, c.type);
    PageSetPlotAttribute(plot, 1554, c.repeat);
    cairo_surface_t* s = drawfixture::Render(t.page, dpi);
    for (double y : {3.0, 7.0}) {
      int py = static_cast<int>(std::lround((2500 - (-1500 + y / 10 * 3000)) * dpi / 1000));
      int red = 0, all = 0;
      for (int px = 300; px < 900; ++px, ++all) red += PixelAt(s, px, py) == 0xFF0000u;
      double share = static_cast<double>(red) / all;
      EXPECT_GE(share, c.lo) << "type " << c.type << " repeat " << c.repeat << " curve at " << y;
      EXPECT_LE(share, c.hi) << "type " << c.type << " repeat " << c.repeat << " curve at " << y;
    }
    cairo_surface_destroy(s);
  }
}

// The symbol-type repeat schemes: 1 draws no symbols, 2 one shape for every
// curve, an increment scheme the next shape for each curve.
TEST_F(PageDrawTest, SymbolRepeatSchemes) {
  struct Case {
    LONG repeat;
    long lowerCurveInk, upperCurveInk;  // 0: none; else the least red ink (a square about 250)
    bool sameShape;
  } cases[] = {{1, 0, 0, true}, {2, 200, 200, true}, {0xF200, 200, 80, false}};
  for (const Case& c : cases) {
    TestPage t;
    PAGEHANDLE plot = TwoCurvePlot(t, {5});
    PageSetPlotAttribute(plot, 1538, 0);
    PageSetPlotAttribute(plot, 1794, 2);
    PageSetPlotAttribute(plot, 1796, c.repeat);
    PageSetPlotAttribute(plot, 1802, RGB(255, 0, 0));
    cairo_surface_t* s = drawfixture::Render(t.page, 200);
    long ink[2] = {0, 0};  // the curve at y 3 (lower rows of the picture) and at y 7
    for (int y = 0; y < cairo_image_surface_get_height(s); ++y)
      for (int x = 0; x < cairo_image_surface_get_width(s); ++x)
        if (PixelAt(s, x, y) == 0xFF0000u) ++ink[y < 500 ? 1 : 0];
    cairo_surface_destroy(s);
    SCOPED_TRACE(c.repeat);
    if (c.lowerCurveInk == 0) {
      EXPECT_EQ(ink[0] + ink[1], 0);
      continue;
    }
    EXPECT_GE(ink[0], c.lowerCurveInk);
    EXPECT_GE(ink[1], c.upperCurveInk);
    EXPECT_EQ(ink[0] == ink[1], c.sameShape) << ink[0] << " " << ink[1];
  }
}

// Pixels of a picture within a rectangle of pixels whose colour (0xRRGGBB)
// passes a test.
template <typename Test>
long PixelsIn(cairo_surface_t* s, int x0, int y0, int x1, int y1, Test test) {
  long n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      uint32_t p = PixelAt(s, x, y);
      n += test(p >> 16, (p >> 8) & 0xFF, p & 0xFF);
    }
  return n;
}

// The smallest box of pixels (edges included) holding every pixel of a
// picture whose colour passes a test; x1 is -1 when none does.
struct PixelBox {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
};
template <typename Test>
PixelBox InkBox(cairo_surface_t* s, Test test) {
  PixelBox b;
  for (int y = 0; y < cairo_image_surface_get_height(s); ++y)
    for (int x = 0; x < cairo_image_surface_get_width(s); ++x) {
      uint32_t p = PixelAt(s, x, y);
      if (test(p >> 16, (p >> 8) & 0xFF, p & 0xFF))
        b.x0 = std::min(b.x0, x), b.x1 = std::max(b.x1, x), b.y0 = std::min(b.y0, y), b.y1 = std::max(b.y1, y);
    }
  return b;
}
bool IsPureRed(uint32_t r, uint32_t g, uint32_t b) { return r == 255 && g == 0 && b == 0; }

// Reddish, dark (black text) and bluish pixels within a rectangle.
long RedIn(cairo_surface_t* s, int x0, int y0, int x1, int y1) {
  return PixelsIn(s, x0, y0, x1, y1, [](uint32_t r, uint32_t g, uint32_t b) { return r >= 200 && g + 40 < r && b + 40 < r; });
}
long DarkIn(cairo_surface_t* s, int x0, int y0, int x1, int y1) {
  return PixelsIn(s, x0, y0, x1, y1, [](uint32_t r, uint32_t g, uint32_t b) { return r < 100 && g < 100 && b < 100; });
}
long BlueIn(cairo_surface_t* s, int x0, int y0, int x1, int y1) {
  return PixelsIn(s, x0, y0, x1, y1, [](uint32_t r, uint32_t g, uint32_t b) { return b >= 200 && r + 40 < b && g + 40 < b; });
}

// Each axis side (1 to 8) has a line of its own: a look given to the grid
// sides (as the wizards give 4, 5, 7 and 8 a grey line) leaves the axis line
// alone, and the grid sides 4 and 5 draw grid lines across the plot once
// their line has a drawn type; 7 and 8 belong to a 3-D graph's second plane.
TEST_F(PageDrawTest, AxisSidesHaveLinesOfTheirOwnAndGridSidesDrawGrids) {
  struct Case {
    LONG side, type;  // type 0: the side's line left as it comes
    bool gridInk;
  } cases[] = {{4, 2, true}, {5, 2, true}, {4, 0, false}, {5, 1, false}, {7, 2, false}, {8, 2, false}, {6, 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "side " << c.side << " type " << c.type);
    TestPage t;
    TwoCurvePlot(t, {});
    PAGEHANDLE y = t.Axis(1);
    EXPECT_EQ(PageSetAxisAttribute(y, 1034, c.side), 1);
    PAGEHANDLE line = static_cast<PAGEHANDLE>(PageGetAxisAttribute(y, 1035, 0));
    PageSetAxisAttribute(y, 1542, RGB(255, 0, 0));
    if (c.type) PageSetAxisAttribute(y, 1538, c.type);
    EXPECT_EQ(PageSetAxisAttribute(y, 1034, 9), PAGE_E_BADARG);
    EXPECT_EQ(PageSetAxisAttribute(y, 1034, 1), c.side);
    EXPECT_NE(PageGetAxisAttribute(y, 1035, 0), line);
    EXPECT_EQ(PageGetAxisAttribute(y, 1542, 0), 0);  // the axis line keeps its black
    PageSetAxisAttribute(y, 1034, c.side);
    EXPECT_EQ(PageGetAxisAttribute(y, 1035, 0), line);
    cairo_surface_t* s = drawfixture::Render(t.page, 200);
    // Inside the frame (pixels 200 to 1000 across, 200 to 800 down), clear of its edges.
    EXPECT_EQ(RedIn(s, 220, 220, 980, 780) > 1000, c.gridInk);
    cairo_surface_destroy(s);
  }
}

// A 3-D graph of two points at x 0 and 1 on 0 to 1 axes, drawn without
// lines; its plot.
PAGEHANDLE TwoPoint3DPlot(TestPage& t, const std::vector<double>& ys, const std::vector<double>& zs) {
  t.Column(0, {0, 1});
  t.Column(1, ys);
  t.Column(2, zs);
  t.NewGraph(2, 5);
  PAGEHANDLE plot = t.Plot();
  for (int d = 1; d <= 3; ++d) t.Bind(plot, d, d - 1);
  for (int a = 0; a < 3; ++a) t.Range(t.Axis(a), 0, 1);
  PageSetPlotAttribute(plot, 1538, 0);
  return plot;
}

// A 3-D graph draws an axis's grid lines on two back planes, by sides 4
// and 5 on the first and 7 and 8 on the second.
TEST_F(PageDrawTest, ThreeDimensionalGridsFollowTheirSides) {
  struct Case {
    LONG side, type;
    bool red;
  } cases[] = {{4, 2, true}, {5, 2, true}, {7, 2, true}, {8, 2, true}, {7, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "side " << c.side << " type " << c.type);
    TestPage t;
    PAGEHANDLE plot = TwoPoint3DPlot(t, {0, 1}, {0, 1});
    PageSetPlotAttribute(plot, 1794, 0);
    PAGEHANDLE x = t.Axis(0);
    PageSetAxisAttribute(x, 1034, c.side);
    PageSetAxisAttribute(x, 1542, RGB(255, 0, 0));
    PageSetAxisAttribute(x, 1537, 10);
    PageSetAxisAttribute(x, 1538, c.type);
    cairo_surface_t* s = drawfixture::Render(t.page, 100);
    EXPECT_EQ(RedIn(s, 0, 0, cairo_image_surface_get_width(s), cairo_image_surface_get_height(s)) > 50, c.red);
    cairo_surface_destroy(s);
  }
}

// The offsets 1048 (negative outward) and 1049 place an axis outside its
// edge of the plot while the option word has 0x100 (own edge) or 0x200
// (opposite edge); the ticks (80 long by default) go with it.
TEST_F(PageDrawTest, AxisOffsetsMoveTheAxisOutFromItsEdge) {
  struct Case {
    const char* what;
    LONG clearBits, own, opposite;
    int shiftPx;  // at 200 dpi: 0.001 inch is 0.2 pixel
  } cases[] = {
      {"no offset", 0, 0, 0, 0},
      {"0.3 inch out", 0, -300, 300, 60},
      {"0.15 inch out", 0, -150, 0, 30},
      {"offset of the opposite edge only", 0, 0, 300, 0},
      {"own-edge offset switched off", 0x100, -300, 300, 0},
  };
  int base = -1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestPage t;
    TwoCurvePlot(t, {});
    PAGEHANDLE y = t.Axis(1);
    PageSetAxisAttribute(y, 1040, 0x440 | 2);  // no labels, no title
    PageSetAxisAttribute(y, 1542, RGB(255, 0, 0));
    if (c.clearBits) PageSetAxisAttribute(y, 1027, c.clearBits | 2);
    PageSetAxisAttribute(y, 1048, c.own);
    PageSetAxisAttribute(y, 1049, c.opposite);
    cairo_surface_t* s = drawfixture::Render(t.page, 200);
    int left = -1;
    for (int x = 0; x < 200 && left < 0; ++x)
      if (RedIn(s, x, 200, x + 1, 800) > 0) left = x;
    cairo_surface_destroy(s);
    ASSERT_GE(left, 0);
    if (base < 0) base = left;
    EXPECT_NEAR(base - left, c.shiftPx, 2);
  }
}

// The four display words are option words (a value with 1 sets the bits
// given, with 2 clears them, else it is the word), and each bit shows its
// part of the axis at its edge: 1040 at the own (left) edge, 1041 at the
// opposite one. At 200 dpi the frame spans pixels 200 to 1000 across; major
// ticks reach 16 pixels out, minor ones 8.
TEST_F(PageDrawTest, EachDisplayBitShowsItsPartAtItsEdge) {
  struct Write {
    LONG id, value;
  };
  struct Case {
    const char* what;
    std::vector<Write> writes;
    LONG own, opposite;  // the words read back
    bool majorTicks[2], minorTicks[2], labels[2], title[2];  // own edge, opposite edge
  } cases[] = {
      {"a new axis", {}, 0x474, 0, {true, false}, {true, false}, {true, false}, {true, false}},
      {"no major ticks", {{1040, 0x10 | 2}}, 0x464, 0, {false, false}, {true, false}, {true, false}, {true, false}},
      {"no minor ticks", {{1040, 0x20 | 2}}, 0x454, 0, {true, false}, {false, false}, {true, false}, {true, false}},
      {"no labels", {{1040, 0x40 | 2}}, 0x434, 0, {true, false}, {true, false}, {false, false}, {true, false}},
      {"no title", {{1040, 0x400 | 2}}, 0x74, 0, {true, false}, {true, false}, {true, false}, {false, false}},
      {"a plain word", {{1040, 0x10}}, 0x10, 0, {true, false}, {false, false}, {false, false}, {false, false}},
      {"added at the opposite edge", {{1041, 0x10450 | 1}, {1040, 0x10454 | 2}}, 0x20, 0x10450,
       {false, true}, {true, false}, {false, true}, {false, true}},
      {"added at the own edge", {{1040, 0x10450 | 1}, {1041, 0x10454 | 2}}, 0x10474, 0,
       {true, false}, {true, false}, {true, false}, {true, false}},
      {"the mesh styles' writes", {{1040, 49}, {1040, 194}}, 0x434, 0,
       {true, false}, {true, false}, {false, false}, {true, false}},
      // Hiding a part reads the words, clears its bit and writes them back.
      {"opposite major ticks hidden", {{1041, 0x10450 | 1}, {1040, 0x10454 | 2}, {1040, 0x20}, {1041, 0x10440}},
       0x20, 0x10440, {false, false}, {true, false}, {false, true}, {false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestPage t;
    TwoCurvePlot(t, {});
    PAGEHANDLE y = t.Axis(1);
    PageSetAxisAttribute(y, 1542, RGB(255, 0, 0));
    PageSetAxisAttribute(y, 1024, reinterpret_cast<PAGEVALUE>("Height"));
    PageSetObjectAttribute(static_cast<PAGEHANDLE>(PageGetObjectAttribute(y, 1057, 0)), 1286, RGB(0, 0, 255));
    for (const Write& w : c.writes) EXPECT_EQ(PageSetAxisAttribute(y, w.id, w.value), PAGE_OK);
    EXPECT_EQ(PageGetAxisAttribute(y, 1040, 0), c.own);
    EXPECT_EQ(PageGetAxisAttribute(y, 1041, 0), c.opposite);
    cairo_surface_t* s = drawfixture::Render(t.page, 200);
    for (int e = 0; e < 2; ++e) {
      SCOPED_TRACE(e ? "opposite edge" : "own edge");
      auto band = [&](int from, int to) { return e ? std::pair{1000 + from, 1000 + to} : std::pair{200 - to, 200 - from}; };
      auto [m0, m1] = band(10, 15);  // beyond the minor ticks
      auto [n0, n1] = band(2, 7);
      auto [l0, l1] = band(20, 70);
      auto [h0, h1] = band(2, 190);
      EXPECT_EQ(RedIn(s, m0, 220, m1, 780) > 20, c.majorTicks[e]);
      EXPECT_EQ(RedIn(s, n0, 220, n1, 780) - RedIn(s, m0, 220, m1, 780) > 20, c.minorTicks[e]);
      EXPECT_EQ(DarkIn(s, l0, 220, l1, 780) > 50, c.labels[e]);
      EXPECT_EQ(BlueIn(s, h0, 220, h1, 780) > 50, c.title[e]);
    }
    cairo_surface_destroy(s);
  }
  // A 3-D axis shows its labels and title by 1040 (the mesh styles hide the
  // z axis's labels) and keeps its other two words.
  TestPage t;
  TwoPoint3DPlot(t, {0, 1}, {0, 1});
  PAGEHANDLE z = t.Axis(2);
  PageSetAxisAttribute(z, 1024, reinterpret_cast<PAGEVALUE>("Depth"));
  long dark[3];
  for (int k = 0; k < 3; ++k) {
    if (k) PageSetAxisAttribute(z, 1040, (k == 1 ? 0xC0 : 0x400) | 2);
    cairo_surface_t* s = drawfixture::Render(t.page, 200);
    dark[k] = DarkIn(s, 0, 0, cairo_image_surface_get_width(s), cairo_image_surface_get_height(s));
    cairo_surface_destroy(s);
  }
  EXPECT_LT(dark[1] + 40, dark[0]);  // no labels
  EXPECT_LT(dark[2] + 40, dark[1]);  // no title either
  for (LONG id : {1130, 1131}) {
    EXPECT_EQ(PageGetAxisAttribute(z, id, 0), 0);
    EXPECT_EQ(PageSetAxisAttribute(z, id, 0xF4 | 1), PAGE_OK);
    EXPECT_EQ(PageSetAxisAttribute(z, id, 0x10 | 2), PAGE_OK);
    EXPECT_EQ(PageGetAxisAttribute(z, id, 0), 0xE4);
  }
}

// An axis added after another of its dimension is drawn at the opposite
// edge, and its display words say so: hiding a part, which reads the words
// and writes them back, leaves it there.
TEST_F(PageDrawTest, AnAddedAxisReadsTheWordsItIsDrawnBy) {
  TestPage t;
  PAGEHANDLE plot = TwoCurvePlot(t, {});
  PAGEHANDLE first = t.Axis(1);
  PageSetPlotAttribute(plot, 776, 2);
  ASSERT_EQ(PageSetPlotAttribute(plot, 839, 1), PAGE_OK);
  PAGEHANDLE added = static_cast<PAGEHANDLE>(PageGetPlotAttribute(plot, 777, 0));
  ASSERT_NE(added, first);
  PageSetAxisAttribute(added, 1542, RGB(255, 0, 0));
  PageSetAxisAttribute(added, 1024, reinterpret_cast<PAGEVALUE>("Height"));
  PageSetObjectAttribute(static_cast<PAGEHANDLE>(PageGetObjectAttribute(added, 1057, 0)), 1286, RGB(0, 0, 255));
  EXPECT_EQ(PageGetAxisAttribute(added, 1040, 0), 0);
  EXPECT_EQ(PageGetAxisAttribute(added, 1041, 0), 0x474);
  EXPECT_EQ(PageGetAxisAttribute(first, 1040, 0), 0x474);
  EXPECT_EQ(PageGetAxisAttribute(first, 1041, 0), 0);
  LONG own = static_cast<LONG>(PageGetAxisAttribute(added, 1040, 0));
  LONG opposite = static_cast<LONG>(PageGetAxisAttribute(added, 1041, 0));
  PageSetAxisAttribute(added, 1040, own);
  PageSetAxisAttribute(added, 1041, opposite & ~0x40);  // no major labels
  cairo_surface_t* s = drawfixture::Render(t.page, 200);
  EXPECT_LT(RedIn(s, 200 - 15, 220, 200 - 2, 780), 20);      // nothing of it at the own edge
  EXPECT_GT(RedIn(s, 1000 + 10, 220, 1000 + 15, 780), 20);   // major ticks at the opposite edge
  EXPECT_LT(DarkIn(s, 1000 + 20, 220, 1000 + 70, 780), 50);  // no labels there
  EXPECT_GT(BlueIn(s, 1000 + 2, 220, 1000 + 190, 780), 50);  // the title
  cairo_surface_destroy(s);
}

// The wizards set 805 := 10 on each plot dimension: the curves' symbols
// stay one size (805 is a box plot's whisker percentile, 10 the usual).
TEST_F(PageDrawTest, TheWizardsValueOf805LeavesSymbolsOneSize) {
  TestPage t;
  PAGEHANDLE plot = TwoCurvePlot(t, {5});
  PageSetPlotAttribute(plot, 1538, 0);
  PageSetPlotAttribute(plot, 1794, 2);
  PageSetPlotAttribute(plot, 1802, RGB(255, 0, 0));
  for (LONG d = 1; d <= 3; ++d) {
    PageSetPlotAttribute(plot, 776, d);
    PageSetPlotAttribute(plot, 805, 10);
  }
  cairo_surface_t* s = drawfixture::Render(t.page, 200);
  long lower = RedIn(s, 0, 500, 1200, 1000), upper = RedIn(s, 0, 0, 1200, 500);
  cairo_surface_destroy(s);
  EXPECT_GT(lower, 200);
  EXPECT_EQ(lower, upper);
}

// A break over a range of values leaves them out and closes the axis up
// around its gap; a break without a range only marks the axis.
TEST_F(PageDrawTest, AnAxisBreakLeavesItsRangeOut) {
  struct Case {
    double from, to;
    LONG gap;
    std::vector<double> xs, fractions;  // fraction NaN: not drawn
  } cases[] = {
      {40, 60, 0, {30, 50, 70}, {0.3 / 0.8 * 0.975, std::nan(""), 0.5 / 0.8 * 0.975 + 0.025}},
      {60, 40, 400, {20, 80}, {0.2 / 0.8 * 0.9, 0.6 / 0.8 * 0.9 + 0.1}},
      {0, 0, 0, {30, 50}, {0.3, 0.5}},
  };
  const double dpi = 200;
  for (const Case& c : cases) {
    TestPage t;
    RedSquaresAtMidHeight(t, c.xs);
    t.Range(t.Axis(0), 0, 100);
    PageSetAxisAttribute(t.Axis(0), 1083, 1);
    PageSetAxisAttribute(t.Axis(0), 1084, c.gap);
    PageSetAxisAttribute(t.Axis(0), 1085, P(&c.from));
    PageSetAxisAttribute(t.Axis(0), 1086, P(&c.to));
    cairo_surface_t* s = drawfixture::Render(t.page, dpi);
    int py = static_cast<int>(std::lround(2500 * dpi / 1000));
    for (size_t k = 0; k < c.xs.size(); ++k) {
      double f = std::isnan(c.fractions[k]) ? c.xs[k] / 100 : c.fractions[k];
      int px = static_cast<int>(std::lround((1000 + f * 4000) * dpi / 1000));
      EXPECT_EQ(PixelAt(s, px, py), std::isnan(c.fractions[k]) ? 0xFFFFFFu : 0xFF0000u) << c.from << " x " << c.xs[k];
    }
    cairo_surface_destroy(s);
  }
}

TEST_F(PageDrawTest, EveryFamilyMatchesItsGoldenPicture) {
  std::string golden = std::string(VENNORA_SOURCE_DIR) + "/tests/page/golden/";
  bool update = std::getenv("VENNORA_UPDATE_GOLDEN") != nullptr;
  for (const std::string& name : drawfixture::Families()) {
    SCOPED_TRACE(name);
    TestPage t;
    drawfixture::BuildFamily(t, name);
    cairo_surface_t* s = drawfixture::Render(t.page, 100);
    std::string out = TmpDir() + "/" + name + ".png";
    ASSERT_EQ(cairo_surface_write_to_png(s, out.c_str()), CAIRO_STATUS_SUCCESS);
    EXPECT_TRUE(PageGetDrawNotes(t.page).empty()) << PageGetDrawNotes(t.page).front();
    cairo_surface_destroy(s);
    if (const char* seeds = std::getenv("VENNORA_WRITE_DRAW_SEEDS")) {
      // The page with its cells kept by its own data object: a seed of the
      // drawing fuzz target.
      PageSetDataAttribute(static_cast<PAGEHANDLE>(PageGetPageAttribute(t.page, 313, 0)), 3592, 2);
      std::string bytes;
      ASSERT_EQ(PageSaveToBytes(t.page, &bytes, 0), PAGE_OK);
      FILE* f = std::fopen((std::string(seeds) + "/" + name).c_str(), "wb");
      ASSERT_NE(f, nullptr);
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
    if (update) {
      std::filesystem::copy_file(out, golden + name + ".png", std::filesystem::copy_options::overwrite_existing);
      continue;
    }
    std::string count;
    int rc = RunTool({"compare", "-metric", "AE", "-fuzz", "12%", golden + name + ".png", out, TmpDir() + "/" + name + "_diff.png"},
                 &count);
    ASSERT_GE(rc, 0) << "compare did not run";
    ASSERT_TRUE(rc == 0 || rc == 1) << "compare failed: " << count;
    // At most 0.5% of the 600 x 500 pixels may differ.
    EXPECT_LT(std::atof(count.c_str()), 1500) << "pixels differing from the reference: " << count;
  }
}

// Draws through a cairo canvas and keeps the box of each level number.
class NumberLabelCanvas : public pageengine::Canvas {
 public:
  struct Label {
    std::string text;
    double x0, y0, x1, y1;
    int halign;
    double size;
    std::string face;
  };
  // With numbersOnly false it keeps every level text (dates, times).
  explicit NumberLabelCanvas(cairo_t* cr, bool numbersOnly = true)
      : inner_(pageengine::NewCairoCanvas(cr, 0.1, 0, 0)), numbersOnly_(numbersOnly) {}
  void SetPen(const pageengine::PenStyle& pen) override { inner_->SetPen(pen); }
  void SetFill(const pageengine::FillStyle& fill) override { inner_->SetFill(fill); }
  void Polyline(const pageengine::Pt* p, size_t n) override { inner_->Polyline(p, n); }
  void Polygon(const pageengine::Pt* p, size_t n) override { inner_->Polygon(p, n); }
  void Ellipse(double cx, double cy, double rx, double ry) override { inner_->Ellipse(cx, cy, rx, ry); }
  void Text(double x, double y, const std::string& text, const pageengine::FontStyle& font, double degrees,
            int halign, int valign) override {
    char* end = nullptr;
    std::strtod(text.c_str(), &end);
    if (degrees == 0 && !text.empty() && (*end == '\0' || !numbersOnly_)) {
      double w = 0, h = 0;
      inner_->Measure(text, font, &w, &h);
      double x0 = x - w * halign / 2, y0 = y - h * valign / 2;
      labels.push_back({text, x0, y0, x0 + w, y0 + h, halign, font.size, font.face});
    }
    inner_->Text(x, y, text, font, degrees, halign, valign);
  }
  void Measure(const std::string& text, const pageengine::FontStyle& font, double* w, double* h) override {
    inner_->Measure(text, font, w, h);
  }
  void PushClip(double x0, double y0, double x1, double y1) override { inner_->PushClip(x0, y0, x1, y1); }
  void PopClip() override { inner_->PopClip(); }

  std::vector<Label> labels;

 private:
  std::unique_ptr<pageengine::Canvas> inner_;
  bool numbersOnly_;
};

// A graph of one plot of x against ones, its x axis of a scale and label
// format.
void PlotOfX(TestPage& t, const std::vector<double>& x, LONG xScale, LONG labelFormat = 0) {
  t.Column(0, x);
  t.Column(1, std::vector<double>(x.size(), 1.0));
  t.NewGraph(1, 1);
  t.Bind(t.Plot(), 1, 0);
  t.Bind(t.Plot(), 2, 1);
  PageSetAxisAttribute(t.Axis(0), 1025, xScale);
  PageSetAxisAttribute(t.Axis(0), 1149, labelFormat);
}

// The level texts (or only the numbers) the page draws.
std::vector<NumberLabelCanvas::Label> DrawnTexts(TestPage& t, bool numbersOnly) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 600, 500);
  cairo_t* cr = cairo_create(s);
  NumberLabelCanvas canvas(cr, numbersOnly);
  pageengine::DrawPage(t.page, canvas, pageengine::PageDrawRequest{}, nullptr);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  return canvas.labels;
}

// The level texts the page's graph centres: the x axis's tick labels and
// title, and the graph's title.
std::vector<NumberLabelCanvas::Label> XAxisTexts(TestPage& t) {
  std::vector<NumberLabelCanvas::Label> out;
  for (const auto& l : DrawnTexts(t, false))
    if (l.halign == 1) out.push_back(l);
  return out;
}

// A text placed in graph units stands at those values of the axes as they
// are drawn: over a range that follows the data as over a fixed one.
TEST_F(PageDrawTest, ATextInGraphUnitsStandsAtItsValues) {
  struct Case {
    const char* what;
    bool fixed;
    double share;  // of the frame's width and height from its left and bottom
  } cases[] = {{"a range that follows the data", false, 0.5}, {"a fixed range", true, 0.25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestPage t;
    t.Column(0, {100, 200});
    t.Column(1, {100, 200});
    t.NewGraph(1, 1);
    PAGEHANDLE plot = t.Plot();
    t.Bind(plot, 1, 0), t.Bind(plot, 2, 1);
    if (c.fixed) t.Range(t.Axis(0), 100, 300), t.Range(t.Axis(1), 100, 300);
    PAGEHANDLE text = t.Text(t.graph, "Mark", RECT{0, 0, 0, 0});
    double at = 150;
    PageSetObjectAttribute(text, 1285, 0x2001);
    PageSetObjectAttribute(text, 1300, P(&at));
    PageSetObjectAttribute(text, 1301, P(&at));
    // The graph's frame on the 6 x 5 inch paper: 1000 to 5600 across, 700
    // to 4200 down.
    auto labels = DrawnTexts(t, false);
    auto mark = std::find_if(labels.begin(), labels.end(), [](const auto& l) { return l.text == "Mark"; });
    ASSERT_NE(mark, labels.end());
    EXPECT_NEAR(mark->x0, 1000 + c.share * 4600, 5);
    double y = 4200 - c.share * 3500;
    EXPECT_TRUE(mark->y0 - 5 <= y && y <= mark->y1 + 5) << mark->y0 << " " << mark->y1;
  }
}

// 3-D bars stand inside the axes' box and on zero: the ranges that follow
// the data reach past the outer bars and down to zero, as those of 2-D bars
// do, so that the box's ticks go beyond the last bar's position (3 here) and
// the lowest bar (10) does not sit flat on the floor.
TEST_F(PageDrawTest, ThreeDimensionalBarsStandInsideTheBox) {
  TestPage t;
  t.Column(0, {1, 2, 3});
  t.Column(1, {1, 2, 3});
  t.Column(2, {10, 20, 30});
  t.NewGraph(2, 11);
  PAGEHANDLE plot = t.Plot();
  t.Bind(plot, 1, 0), t.Bind(plot, 2, 1), t.Bind(plot, 3, 2);
  // The z axis ticks at multiples of 5 (x and y at whole numbers or halves),
  // x and y past 3 only when widened.
  std::string all;
  int beyond = 0, five = 0;
  for (const auto& l : DrawnTexts(t, true)) {
    double v = std::strtod(l.text.c_str(), nullptr);
    all += " " + l.text;
    beyond += v > 3 && v < 5;
    five += l.text == "5";
  }
  EXPECT_GE(beyond, 2) << all;
  EXPECT_EQ(five, 1) << all;  // z from 0, not from the lowest bar
}

// 2-D bars reach past their outer positions whichever row's position is
// missing: the x axis is that of the bars without the row.
TEST_F(PageDrawTest, BarsReachPastTheirOuterPositionsWithAPositionMissing) {
  auto xLabels = [](const std::vector<double>& x) {
    TestPage t;
    t.Column(0, x);
    t.Column(1, std::vector<double>(x.size(), 1.0));
    t.NewGraph(1, 2);
    t.Bind(t.Plot(), 1, 0), t.Bind(t.Plot(), 2, 1);
    std::vector<std::string> texts;
    for (const auto& l : XAxisTexts(t)) texts.push_back(l.text);
    return texts;
  };
  const std::vector<std::string> whole = xLabels({1, 2, 3});
  ASSERT_FALSE(whole.empty());
  EXPECT_LT(std::strtod(whole.front().c_str(), nullptr), 1);  // widened below the first bar
  for (size_t at : {0, 1, 3}) {
    SCOPED_TRACE(at);
    std::vector<double> x{1, 2, 3};
    x.insert(x.begin() + static_cast<std::ptrdiff_t>(at), std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(xLabels(x), whole);
  }
}

// An automatic range along bars ends just past the outer bars (a step of
// the bars' spacing where that is finer than the ticks'), however many
// there are; a scatter plot sharing the axis keeps its nice ends.
TEST_F(PageDrawTest, BarPositionsEndTheirAxisJustPastTheOuterBars) {
  const struct {
    int bars;
    double first, spacing;
    bool scatter;
    double lo, hi;
  } cases[] = {{20, 1, 1, false, 0, 21}, {5, 1, 1, false, 0, 6}, {3, 1, 1, false, 0, 4},
               {20, 10, 10, false, 0, 210}, {12, 0.5, 0.25, false, 0.25, 3.5}, {20, 1, 1, true, 0, 40}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.bars << " bars from " << c.first);
    TestPage t;
    std::vector<double> x;
    for (int i = 0; i < c.bars; ++i) x.push_back(c.first + i * c.spacing);
    t.Column(0, x);
    t.Column(1, std::vector<double>(x.size(), 1.0));
    t.Column(2, {37, 2});
    t.NewGraph(1, 2);
    t.Bind(t.Plot(), 1, 0), t.Bind(t.Plot(), 2, 1);
    if (c.scatter) {
      const PAGEHANDLE points = PageCreateChildObject(t.graph, PAGE_KIND_PLOT);
      PageSetPlotAttribute(points, 769, 1);
      t.Bind(points, 1, 2), t.Bind(points, 2, 2);
    }
    double lo = 0, hi = 0;
    ASSERT_EQ(PageGetAxisDrawnRange(t.Axis(0), &lo, &hi), PAGE_OK);
    EXPECT_DOUBLE_EQ(lo, c.lo);
    EXPECT_DOUBLE_EQ(hi, c.hi);
  }
}

// Bar charts of the error-bar styles draw each bar's error from the middle
// of its value end: up and down from standing bars (style 5, y errors),
// right and left from lying ones (style 4, x errors). Values 4 6 5 3 7 with
// errors 1 2 1 2 1 at places 1 to 5, the axes running 0 to 10.
TEST_F(PageDrawTest, ErrorBarStylesOfBarChartsDrawErrorBars) {
  for (const bool lying : {false, true}) {
    SCOPED_TRACE(lying ? "lying" : "standing");
    TestPage t;
    t.Column(0, {4, 6, 5, 3, 7});
    t.Column(1, {1, 2, 1, 2, 1});
    t.Column(2, {1, 2, 3, 4, 5});
    t.NewGraph(1, 2, RECT{-2000, 1500, 2000, -1500});
    const PAGEHANDLE plot = t.Plot();
    PageSetPlotAttribute(plot, 832, lying ? 4 : 5);
    t.Bind(plot, lying ? 1 : 2, 0, 2);
    if (lying) t.Bind(plot, 2, 2);
    t.Range(t.Axis(0), 0, 10), t.Range(t.Axis(1), 0, 10);
    // A value v at place p, on the paper.
    auto partAt = [&](double place, double value) {
      const double x = lying ? value : place, y = lying ? place : value;
      LONG part = 0;
      const PAGEHANDLE hit = PageHitPart(t.page, static_cast<LONG>(std::lround(-2000 + 400 * x)),
                                         static_cast<LONG>(std::lround(-1500 + 300 * y)), &part);
      return hit ? part : 0;
    };
    EXPECT_EQ(partAt(1, 4.8), 2311) << "above the first bar's end";
    EXPECT_EQ(partAt(2, 7.7), 2311) << "the second's reaches 2 further";
    EXPECT_NE(partAt(1, 5.6), 2311) << "past the first's error";
    EXPECT_NE(partAt(1.3, 4.8), 2311) << "beside it";
  }
}

// Scatter plots whose errors come from worksheet columns (plain style 2 or
// 3, the error column named on the tuple dimension) draw them: one column
// both ways (782 = 130), or two, the row end naming the column below (129),
// which then cuts none of the plotted rows. Values 4 at places 1 to 3 with
// errors 1 2 1 (and 3 3 3 below), the axes running 0 to 10.
TEST_F(PageDrawTest, ErrorBarsFromWorksheetColumnsAreDrawn) {
  struct Case {
    const char* name;
    bool onX;
    LONG option;
    double at;  // an error bar's end along the value axis, place 2
    double beyond;
  };
  const Case cases[] = {
      {"y, one column", false, 130, 4 - 1.8, 4 - 2.4},
      {"y, two columns", false, 129, 4 - 2.8, 4 - 3.4},
      {"x, one column", true, 130, 4 + 1.8, 4 + 2.4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestPage t;
    t.Column(0, {1, 2, 3});
    t.Column(1, {4, 4, 4});
    t.Column(2, {1, 2, 1});
    t.Column(3, {3, 3, 3});
    t.NewGraph(1, 1, RECT{-2000, 1500, 2000, -1500});
    const PAGEHANDLE plot = t.Plot();
    PageSetPlotAttribute(plot, 832, c.onX ? 3 : 2);
    t.Bind(plot, c.onX ? 2 : 1, 0), t.Bind(plot, c.onX ? 1 : 2, 1);
    const int d = c.onX ? 1 : 2;
    PageSetPlotAttribute(plot, 2307, d);
    PageSetPlotAttribute(plot, 2313, 2);
    PageSetPlotAttribute(plot, 776, d);
    PageSetPlotAttribute(plot, 782, c.option);
    if (c.option == 129) PageSetPlotAttribute(plot, 2328, 3);
    t.Range(t.Axis(0), 0, 10), t.Range(t.Axis(1), 0, 10);
    auto partAt = [&](double place, double value) {
      const double x = c.onX ? value : place, y = c.onX ? place : value;
      LONG part = 0;
      const PAGEHANDLE hit = PageHitPart(t.page, static_cast<LONG>(std::lround(-2000 + 400 * x)),
                                         static_cast<LONG>(std::lround(-1500 + 300 * y)), &part);
      return hit ? part : 0;
    };
    EXPECT_EQ(partAt(2, c.at), 2311) << "on the second point's error bar";
    EXPECT_NE(partAt(2, c.beyond), 2311) << "past its end";
    EXPECT_EQ(partAt(3, c.onX ? 4.8 : 3.2), 2311) << "the third point is plotted with its error";
  }
}

// A plot of x, y, z triplets lying on a grid (plot type 6, the mesh style
// the Graph Wizard makes) draws the same mesh as plot type 8, not points.
TEST_F(PageDrawTest, TripletPlotOnAGridDrawsAMesh) {
  cairo_surface_t* pictures[2] = {};
  const LONG types[2] = {6, 8};
  for (int i = 0; i < 2; ++i) {
    TestPage t;
    t.Column(0, {1, 1, 1, 2, 2, 2, 3, 3, 3});
    t.Column(1, {1, 2, 3, 1, 2, 3, 1, 2, 3});
    t.Column(2, {1, 3, 2, 2, 5, 3, 1, 4, 2});
    t.NewGraph(2, types[i]);
    PAGEHANDLE plot = t.Plot();
    t.Bind(plot, 1, 0), t.Bind(plot, 2, 1), t.Bind(plot, 3, 2);
    PageSetPlotAttribute(plot, 1794, 0);  // no symbols
    pictures[i] = drawfixture::Render(t.page, 100);
  }
  const int stride = cairo_image_surface_get_stride(pictures[0]), h = cairo_image_surface_get_height(pictures[0]);
  EXPECT_EQ(std::memcmp(cairo_image_surface_get_data(pictures[0]), cairo_image_surface_get_data(pictures[1]),
                        static_cast<size_t>(stride) * h),
            0);
  for (cairo_surface_t* s : pictures) cairo_surface_destroy(s);
}

// Where the edges of a 3-D box or a ternary triangle meet, their tick labels
// stay apart: none touch, and none stand on one line so close to another
// that the two read as one number ("3-3", "0 100"). Each ternary corner keeps
// the 100 of its component.
TEST_F(PageDrawTest, TickLabelsWhereEdgesMeetStayReadable) {
  for (const char* name : {"mesh3d", "ternary"}) {
    SCOPED_TRACE(name);
    TestPage t;
    drawfixture::BuildFamily(t, name);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 600, 500);
    cairo_t* cr = cairo_create(s);
    NumberLabelCanvas canvas(cr);
    std::vector<std::string> notes;
    pageengine::DrawPage(t.page, canvas, pageengine::PageDrawRequest{}, &notes);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    const auto& labels = canvas.labels;
    ASSERT_GT(labels.size(), 10u);
    for (size_t i = 0; i < labels.size(); ++i)
      for (size_t j = i + 1; j < labels.size(); ++j) {
        const auto &a = labels[i], &b = labels[j];
        double apartX = std::max(a.x0 - b.x1, b.x0 - a.x1), apartY = std::max(a.y0 - b.y1, b.y0 - a.y1);
        bool touching = apartX < 10 && apartY < 10;
        bool oneLine = std::abs((a.y0 + a.y1) - (b.y0 + b.y1)) / 2 < 20 && apartX < 100;
        EXPECT_FALSE(touching || oneLine) << a.text << " and " << b.text << " at " << a.x0 << ", " << a.y0;
      }
    if (std::string(name) == "ternary") {
      EXPECT_EQ(std::count_if(labels.begin(), labels.end(), [](const auto& l) { return l.text == "100"; }), 3);
    }
  }
}

// A cairo context over a scratch picture, for a canvas that watches a
// drawing.
struct Scratch {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 600, 500);
  cairo_t* cr = cairo_create(surface);
  Scratch() = default;
  ~Scratch() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
};

// A 3-D graph's axis titles stand beyond their tick labels, however the
// view turns and however wide the labels are: no title meets a label.
TEST_F(PageDrawTest, ThreeDimensionalAxisTitlesStandBeyondTheirLabels) {
  // Keeps the box of each title as well (the z title stands upright).
  struct TitleCanvas : NumberLabelCanvas {
    using NumberLabelCanvas::NumberLabelCanvas;
    void Text(double x, double y, const std::string& text, const pageengine::FontStyle& font, double degrees,
              int halign, int valign) override {
      if (text.find(" Data") != std::string::npos) {
        double w = 0, h = 0;
        Measure(text, font, &w, &h);
        if (degrees != 0) std::swap(w, h);
        titles.push_back({text, x - w * halign / 2, y - h * valign / 2, x + w * (2 - halign) / 2,
                          y + h * (2 - valign) / 2, halign, font.size, font.face});
      }
      NumberLabelCanvas::Text(x, y, text, font, degrees, halign, valign);
    }
    std::vector<Label> titles;
  };
  const struct {
    LONG azimuth, elevation;
  } views[] = {{-450, 300}, {450, 300}, {1350, 200}, {-1350, 600}, {200, 100}};
  for (const auto& view : views) {
    SCOPED_TRACE(testing::Message() << "view " << view.azimuth << ", " << view.elevation);
    TestPage t;
    t.Column(0, {0, 2.5, 5, 7.5, 10});
    t.Column(1, {-0.0015, 2.1, 6.2, 8.5, 10.1});
    t.Column(2, {0, 3, 5, 8, 10});
    t.NewGraph(2, 5);
    PAGEHANDLE plot = t.Plot();
    for (int d = 1; d <= 3; ++d) t.Bind(plot, d, d - 1);
    const char* names[] = {"X Data", "Y Data", "Z Data"};
    for (int a = 0; a < 3; ++a) PageSetAxisAttribute(t.Axis(a), 1024, reinterpret_cast<PAGEVALUE>(names[a]));
    PageSetGraphAttribute(t.graph, 616, view.azimuth);
    PageSetGraphAttribute(t.graph, 617, view.elevation);
    Scratch scratch;
    TitleCanvas canvas(scratch.cr);
    pageengine::DrawPage(t.page, canvas, pageengine::PageDrawRequest{}, nullptr);
    ASSERT_EQ(canvas.titles.size(), 3u);
    ASSERT_GT(canvas.labels.size(), 10u);
    for (const auto& title : canvas.titles)
      for (const auto& label : canvas.labels) {
        double apartX = std::max(title.x0 - label.x1, label.x0 - title.x1);
        double apartY = std::max(title.y0 - label.y1, label.y0 - title.y1);
        EXPECT_TRUE(apartX >= 20 || apartY >= 20) << title.text << " meets " << label.text;
      }
  }
}

// A legend lists each curve a plot draws, a plot of one curve by its name.
TEST_F(PageDrawTest, ALegendHasAnEntryForEachCurve) {
  TestPage t;
  PAGEHANDLE plot = TwoCurvePlot(t, {1, 2, 3, 4});
  PageSetPlotAttribute(plot, 1555, 0x80001);  // colours step from curve to curve
  PAGEHANDLE second = PageCreateChildObject(t.graph, PAGE_KIND_PLOT);
  t.Bind(second, 1, 0), t.Bind(second, 2, 2);
  t.Legend(RECT{-1900, 1400, -600, 800});
  std::vector<std::string> texts;
  for (const auto& l : DrawnTexts(t, false))
    if (l.text.rfind("Plot", 0) == 0) texts.push_back(l.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"Plot 1 Curve 1", "Plot 1 Curve 2", "Plot 2"}));
}

// A 3-D graph's z labels stand beside the z edge outside the box, clear of
// the grid lines on its walls, however the view turns.
TEST_F(PageDrawTest, ThreeDimensionalZLabelsStandOutsideTheBox) {
  struct GridCanvas : NumberLabelCanvas {
    using NumberLabelCanvas::NumberLabelCanvas;
    void Segments(const pageengine::Pt* p, size_t n) override {
      for (size_t i = 1; i < n; i += 2) segments.push_back({p[i - 1], p[i]});
      NumberLabelCanvas::Segments(p, n);
    }
    std::vector<std::pair<pageengine::Pt, pageengine::Pt>> segments;
  };
  for (auto [azimuth, elevation] : {std::pair<LONG, LONG>{-450, 300}, {450, 300}, {1350, 200}, {-1350, 600}}) {
    SCOPED_TRACE(testing::Message() << "view " << azimuth << ", " << elevation);
    TestPage t;
    t.Column(0, {0, 2.5, 5, 7.5, 10});
    t.Column(1, {0, 0.3, 0.5, 0.8, 1});
    t.Column(2, {100, 200, 300, 400, 500});  // z labels are the numbers from 100 on
    t.NewGraph(2, 5);
    for (int d = 1; d <= 3; ++d) t.Bind(t.Plot(), d, d - 1);
    PageSetGraphAttribute(t.graph, 616, azimuth);
    PageSetGraphAttribute(t.graph, 617, elevation);
    Scratch scratch;
    GridCanvas canvas(scratch.cr);
    pageengine::DrawPage(t.page, canvas, pageengine::PageDrawRequest{}, nullptr);
    ASSERT_FALSE(canvas.segments.empty());
    int zLabels = 0;
    for (const auto& label : canvas.labels) {
      if (std::strtod(label.text.c_str(), nullptr) < 100) continue;
      ++zLabels;
      for (const auto& [a, b] : canvas.segments)
        for (int k = 0; k <= 100; ++k) {
          const double x = a.x + (b.x - a.x) * k / 100, y = a.y + (b.y - a.y) * k / 100;
          if (x > label.x0 && x < label.x1 && y > label.y0 && y < label.y1) {
            ADD_FAILURE() << "a grid line crosses " << label.text;
            break;
          }
        }
    }
    EXPECT_GE(zLabels, 3);
  }
}

// Values far from zero over a short span (serial numbers, day numbers) get
// as many digits as tell one tick from the next, in every label format.
TEST_F(PageDrawTest, TickLabelsOfLargeValuesTellTheTicksApart) {
  struct Case {
    const char* what;
    double lo, hi;
    LONG format;
  } cases[] = {
      {"a billion and two", 1e9, 1e9 + 2, 0},
      {"day numbers", 2460300, 2460400, 0},
      {"a million and ten", 1e6, 1e6 + 10, 0},
      {"below minus ten million", -1e7 - 5, -1e7, 0},
      {"scientific", 123450, 123460, 2},
      {"engineering", 1e6, 1e6 + 10, 3},
      {"tiny values", 1.0e-5, 1.0e-5 + 1e-9, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestPage t;
    PlotOfX(t, {c.lo, c.hi}, 1, c.format);
    auto labels = XAxisTexts(t);
    std::set<std::string> texts;
    for (const auto& l : labels) texts.insert(l.text);
    EXPECT_GE(texts.size(), 3u);
    std::string all;
    for (const auto& l : labels) all += " " + l.text;
    EXPECT_EQ(texts.size(), labels.size()) << all;
  }
}

// An axis of a range of its own ticks at the step it is given, or, given
// none, at a step that leaves its labels room.
TEST_F(PageDrawTest, AFixedRangeTicksAtItsOwnStepOrOneThatFits) {
  for (double step : {0.0, 25.0}) {
    SCOPED_TRACE(step);
    TestPage t;
    PlotOfX(t, {1, 2, 3}, 1);
    t.Range(t.Axis(0), 100, 200);
    if (step > 0) PageSetAxisAttribute(t.Axis(0), 1033, P(&step));
    auto labels = XAxisTexts(t);
    if (step > 0) {
      ASSERT_EQ(labels.size(), 5u);
      EXPECT_EQ(labels[1].text, "125");
    } else {
      EXPECT_GE(labels.size(), 3u);
      EXPECT_LE(labels.size(), 12u);
    }
    for (size_t i = 1; i < labels.size(); ++i) EXPECT_LT(labels[i - 1].x1, labels[i].x0) << labels[i].text;
  }
}

// Ticks at a step of the axis's own label with as many digits as the step
// has (a step of 0.25 gives 0.25, not 0.2).
TEST_F(PageDrawTest, TicksAtAStepOfItsOwnCarryItsDigits) {
  const struct {
    double lo, hi, step;
    LONG format;
    std::vector<std::string> labels;
  } cases[] = {
      {0, 1, 0.25, 0, {"0.00", "0.25", "0.50", "0.75", "1.00"}},
      {123400, 123450, 25, 2, {"1.23400E+05", "1.23425E+05", "1.23450E+05"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    TestPage t;
    PlotOfX(t, {c.lo, c.hi}, 1, c.format);
    t.Range(t.Axis(0), c.lo, c.hi);
    PageSetAxisAttribute(t.Axis(0), 1033, P(&c.step));
    std::vector<std::string> texts;
    for (const auto& l : XAxisTexts(t)) texts.push_back(l.text);
    EXPECT_EQ(texts, c.labels);
  }
}

// Writes cells down a column from the first row: "=" and a number writes
// the number, "" leaves the cell empty, anything else is a text.
void CellsOf(TestPage& t, LONG column, const std::vector<std::string>& cells) {
  for (size_t r = 0; r < cells.size(); ++r) {
    const std::string& c = cells[r];
    if (c.empty()) continue;
    if (c[0] == '=') {
      double v = std::strtod(c.c_str() + 1, nullptr);
      GridWriteNumbers(t.grid, column, static_cast<LONG>(r), 1, &v);
      continue;
    }
    GridCell cell{};
    ASSERT_TRUE(GridCellOfText(c, &cell));
    ASSERT_EQ(GridWriteCells(t.grid, &cell, column, static_cast<LONG>(r), 1, 0), GRID_OK);
    GridCellFreeText(cell);
  }
}

// On a category x axis each row stands at its place, 1 for the first row,
// whatever its cell holds; the axis runs from a half place before the first
// to a half place past the last, and its ticks carry the cells as shown.
TEST_F(PageDrawTest, ACategoryAxisPutsEachRowAtItsPlace) {
  const struct {
    const char* what;
    std::vector<std::string> x;
    std::vector<double> y;
    std::vector<int> drawn;  // the places holding a symbol
    std::vector<std::string> labels;
  } cases[] = {
      {"texts", {"Mon", "Tue", "Wed"}, {2, 5, 8}, {1, 2, 3}, {"Mon", "Tue", "Wed"}},
      {"texts and numbers", {"Mon", "=12", "=2.5", "Thu"}, {2, 5, 8, 3}, {1, 2, 3, 4}, {"Mon", "12", "2.5", "Thu"}},
      {"a missing cell", {"A", "", "C", "D"}, {2, 5, 8, 3}, {1, 3, 4}, {"A", "C", "D"}},
      {"a missing value", {"A", "B", "C"}, {2, std::numeric_limits<double>::quiet_NaN(), 8}, {1, 3}, {"A", "B", "C"}},
  };
  const double dpi = 200;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestPage t;
    CellsOf(t, 0, c.x);
    t.Column(1, c.y);
    RedSquarePlot(t);
    PageSetAxisAttribute(t.Axis(0), 1025, 9);
    t.Range(t.Axis(1), 0, 10);
    cairo_surface_t* s = drawfixture::Render(t.page, dpi);
    const double n = static_cast<double>(c.x.size());
    for (int place = 1; place <= static_cast<int>(c.x.size()); ++place) {
      double y = c.y[place - 1];
      if (!std::isfinite(y)) y = 5;
      int px = static_cast<int>(std::lround((1000 + (place - 0.5) / n * 4000) * dpi / 1000));
      int py = static_cast<int>(std::lround((2500 - (-1500 + y / 10 * 3000)) * dpi / 1000));
      bool drawn = std::count(c.drawn.begin(), c.drawn.end(), place) > 0;
      EXPECT_EQ(PixelAt(s, px, py) == 0xFF0000u, drawn) << "place " << place;
    }
    cairo_surface_destroy(s);
    std::vector<std::string> texts;
    for (const auto& l : XAxisTexts(t)) {
      texts.push_back(l.text);
      // Each label stands under its place.
      double place = static_cast<double>(std::find(c.x.begin(), c.x.end(), l.text) - c.x.begin()) + 1;
      if (l.text[0] >= '0' && l.text[0] <= '9') place = static_cast<double>(std::find(c.x.begin(), c.x.end(), "=" + l.text) - c.x.begin()) + 1;
      EXPECT_NEAR((l.x0 + l.x1) / 2, 1000 + (place - 0.5) / n * 4000, 5) << l.text;
    }
    EXPECT_EQ(texts, c.labels);
    EXPECT_TRUE(PageGetDrawNotes(t.page).empty());
  }
}

// Labels of many places that would run into each other are kept at every
// k-th place, from the first.
TEST_F(PageDrawTest, ACategoryAxisThinsItsLabelsWhereTheyWouldOverlap) {
  TestPage t;
  std::vector<std::string> x;
  for (int i = 1; i <= 60; ++i) x.push_back("Sample " + std::to_string(i));
  CellsOf(t, 0, x);
  t.Column(1, std::vector<double>(x.size(), 1.0));
  t.NewGraph(1, 1);
  t.Bind(t.Plot(), 1, 0), t.Bind(t.Plot(), 2, 1);
  PageSetAxisAttribute(t.Axis(0), 1025, 9);
  std::vector<NumberLabelCanvas::Label> labels = XAxisTexts(t);
  ASSERT_GE(labels.size(), 3u);
  EXPECT_LT(labels.size(), x.size());
  EXPECT_EQ(labels[0].text, "Sample 1");
  int every = std::atoi(labels[1].text.c_str() + 7) - 1;
  for (size_t i = 0; i < labels.size(); ++i) {
    EXPECT_EQ(labels[i].text, "Sample " + std::to_string(1 + every * static_cast<int>(i)));
    if (i > 0) {
      EXPECT_LT(labels[i - 1].x1, labels[i].x0) << labels[i].text << " runs into the label before it";
    }
  }
}

// The axis of a graph's dimension.
PAGEHANDLE AxisOfDimension(const TestPage& t, LONG dimension) {
  for (int i = 0;; ++i) {
    PAGEHANDLE a = t.Axis(i);
    if (!a || PageGetAxisAttribute(a, 1026, 0) == dimension) return a;
  }
}

// The pixels of a picture in pure red (the red-square symbols).
std::vector<std::pair<int, int>> RedPixels(cairo_surface_t* s) {
  std::vector<std::pair<int, int>> out;
  for (int y = 0; y < cairo_image_surface_get_height(s); ++y)
    for (int x = 0; x < cairo_image_surface_get_width(s); ++x)
      if (PixelAt(s, x, y) == 0xFF0000u) out.push_back({x, y});
  return out;
}

// Texts on a category axis of a 3-D, polar or box graph stand at their
// places, as 2-D graphs put them: each row where the number of its place
// would stand, and the places labelled with the cells.
TEST_F(PageDrawTest, CategoryAxesOfEveryGraphKindPutTextRowsAtTheirPlaces) {
  const std::vector<std::string> texts = {"N", "E", "S", "W"};
  const std::vector<std::string> places = {"=1", "=2", "=3", "=4"};
  const struct {
    const char* what;
    LONG graphType, plotType;
    LONG dimension;  // of the text column, on the category axis
  } cases[] = {
      {"3-D scatter, x", 2, 5, 1},
      {"3-D scatter, z", 2, 5, 3},
      {"polar, angle", 5, 9, 2},
      {"polar, radius", 5, 9, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::pair<int, int>> drawn[2];
    for (int k = 0; k < 2; ++k) {
      TestPage t;
      t.NewGraph(c.graphType, c.plotType);
      PAGEHANDLE plot = t.Plot();
      for (LONG d = 1; d <= (c.graphType == 2 ? 3 : 2); ++d) {
        if (d == c.dimension) CellsOf(t, d - 1, k == 0 ? texts : places);
        else t.Column(d - 1, {1, 3, 2, 4});
        t.Bind(plot, static_cast<int>(d), d - 1);
      }
      PageSetPlotAttribute(plot, 1538, 0);
      PageSetPlotAttribute(plot, 1794, 2);
      PageSetPlotAttribute(plot, 1802, RGB(255, 0, 0));
      PageSetPlotAttribute(plot, 1793, 60);
      PageSetAxisAttribute(AxisOfDimension(t, c.dimension), 1025, 9);
      cairo_surface_t* s = drawfixture::Render(t.page, 100);
      drawn[k] = RedPixels(s);
      cairo_surface_destroy(s);
      if (k == 1) continue;
      std::vector<std::string> shown;
      for (const auto& l : DrawnTexts(t, false)) shown.push_back(l.text);
      for (const std::string& cell : texts) EXPECT_EQ(std::count(shown.begin(), shown.end(), cell), 1) << cell;
    }
    EXPECT_FALSE(drawn[0].empty());
    EXPECT_EQ(drawn[0], drawn[1]);
  }
}

// The boxes of a box plot stand at places 1, 2 ...; on a category axis the
// cells of its x column name them.
TEST_F(PageDrawTest, BoxesOnACategoryAxisAreNamedByTheirXColumn) {
  TestPage t;
  CellsOf(t, 0, {"Control", "Dose A", "Dose B"});
  for (LONG c = 1; c <= 3; ++c) t.Column(c, {1.0 * c, 2.0 * c, 3.0 * c, 4.0 * c});
  t.NewGraph(1, 4);
  PAGEHANDLE plot = t.Plot();
  t.Bind(plot, 1, 0);
  t.Bind(plot, 2, 1, 3);
  PageSetAxisAttribute(AxisOfDimension(t, 1), 1025, 9);
  std::vector<std::string> labels;
  for (const auto& l : XAxisTexts(t)) labels.push_back(l.text);
  EXPECT_EQ(labels, (std::vector<std::string>{"Control", "Dose A", "Dose B"}));
}

// A box plot of x columns lies along x: a narrow box over values spread
// wide is long along x and short along y (standing, it would be the other
// way round).
TEST_F(PageDrawTest, BoxesOfXColumnsLieAlongX) {
  for (LONG dimension : {1, 2}) {
    SCOPED_TRACE(dimension);
    TestPage t;
    std::vector<double> values;
    for (int v = 1; v <= 100; ++v) values.push_back(v);
    t.Column(0, values);
    t.NewGraph(1, 4);
    PAGEHANDLE plot = t.Plot();
    t.Bind(plot, dimension, 0);
    PageSetPlotAttribute(plot, 793, 10);
    PageSetPlotAttribute(plot, 2051, RGB(255, 0, 0));
    cairo_surface_t* s = drawfixture::Render(t.page, 100);
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (PixelAt(s, x, y) == 0xFF0000u)
          x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    cairo_surface_destroy(s);
    ASSERT_GE(x1, 0);
    if (dimension == 1)
      EXPECT_GT(x1 - x0, 4 * (y1 - y0));
    else
      EXPECT_GT(y1 - y0, 4 * (x1 - x0));
  }
}

double WorksheetDate(int year, int month, int day, int minute);

// Category labels show the cells as the worksheet shows them: in the
// cell's own number or date format, else the worksheet's defaults.
TEST_F(PageDrawTest, CategoryLabelsTakeTheCellsFormat) {
  const double date = WorksheetDate(2024, 3, 5, 0);
  const struct {
    const char* what;
    LONG notation, decimals;  // of the cells' style (0: none)
    const char* datePicture;  // of the cells' style (null: none)
    LONG windowFormat;        // of a window showing the worksheet (0: no window)
    std::vector<std::string> labels;
  } cases[] = {
      {"the defaults", 0, 0, nullptr, 0, {"2.5", "3/5/24", "Mon"}},
      {"fixed decimals", GRIDNOTE_FIXED, 2, nullptr, 0, {"2.50", "3/5/24", "Mon"}},
      {"a date picture", 0, 0, "yyyy-MM-dd", 0, {"2.5", "2024-03-05", "Mon"}},
      {"the worksheet's default format", 0, 0, nullptr, (GRIDNOTE_FIXED << 16) | 3, {"2.500", "3/5/24", "Mon"}},
      {"the cell's format over the worksheet's", GRIDNOTE_FIXED, 1, nullptr, (GRIDNOTE_FIXED << 16) | 3,
       {"2.5", "3/5/24", "Mon"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestPage t;
    const GRIDDATA own = t.grid;
    HWND window = nullptr;
    if (c.windowFormat) {
      // The page reads the worksheet a window shows.
      window = GridCreateWindow(nullptr, "Data 1", 0, 0, 300, 200, nullptr, 0);
      ASSERT_NE(window, nullptr);
      SendMessageA(window, GRID_MESSAGE, GRIDC_SETDEFFORMAT, c.windowFormat);
      t.grid = static_cast<GRIDDATA>(SendMessageA(window, GRID_MESSAGE, GRIDC_GETDATA, 0));
      PAGEHANDLE data = static_cast<PAGEHANDLE>(PageGetPageAttribute(t.page, 313, 0));
      PageSetDataAttribute(data, 3584, static_cast<PAGEVALUE>(t.grid));
    }
    t.Column(0, {2.5, date});
    GridCell cell{};
    ASSERT_TRUE(GridSerialToDate(&cell, &date) == GRID_OK);
    ASSERT_EQ(GridWriteCells(t.grid, &cell, 0, 1, 1, 0), GRID_OK);
    CellsOf(t, 0, {"", "", "Mon"});
    GridStyle style;
    GridCreateStyle(&style, -1, -1);
    if (c.notation) {
      GridSetStyleField(&style, GRIDSTYLE_NOTATION, 0, &c.notation);
      GridSetStyleField(&style, GRIDSTYLE_DECIMALS, 0, &c.decimals);
    }
    if (c.datePicture) GridSetStyleField(&style, GRIDSTYLE_DATEPICTURE, 0, c.datePicture);
    RECT column{0, 0, 0, 2};
    if (c.notation || c.datePicture) {
      ASSERT_EQ(GridApplyStyle(t.grid, &style, &column), GRID_OK);
    }
    GridFreeStyle(&style);
    t.Column(1, {1, 2, 3});
    RedSquarePlot(t);
    PageSetAxisAttribute(t.Axis(0), 1025, 9);
    std::vector<std::string> labels;
    for (const auto& l : XAxisTexts(t)) labels.push_back(l.text);
    EXPECT_EQ(labels, c.labels);
    if (window) {
      // The window's worksheet goes with it.
      PageSetDataAttribute(static_cast<PAGEHANDLE>(PageGetPageAttribute(t.page, 313, 0)), 3584,
                           static_cast<PAGEVALUE>(own));
      DestroyWindow(window);
      t.grid = own;
    }
  }
}

// What a plot draws of a dimension (850, 851 for x, 852, 853 for y; 2316,
// 2317 of its tuple's current dimension): on a category axis the places of its rows,
// text rows too; on another axis its numbers, texts left out.
TEST_F(PageDrawTest, DataExtentsCountTextRowsByTheirPlaces) {
  const struct {
    const char* what;
    LONG dimension, scale;
    std::vector<std::string> cells;
    double lo, hi;
  } cases[] = {
      {"texts on a category x axis", 1, 9, {"A", "B", "C"}, 1, 3},
      {"numbers on a category x axis", 1, 9, {"=40", "=10", "=25", "=5"}, 1, 4},
      {"empty first and last rows", 1, 9, {"", "B", "=7", "", "E", ""}, 2, 5},
      {"texts and numbers on a linear x axis", 1, 1, {"A", "=40", "C", "=10"}, 10, 40},
      {"texts on a category y axis", 2, 9, {"A", "B", "C", "D", "E"}, 1, 5},
      {"texts on a linear y axis", 2, 1, {"A", "B"}, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestPage t;
    t.NewGraph(1, 1);
    PAGEHANDLE plot = t.Plot();
    CellsOf(t, c.dimension - 1, c.cells);
    t.Column(2 - c.dimension, std::vector<double>(c.cells.size(), 1.0));
    t.Bind(plot, 1, 0), t.Bind(plot, 2, 1);
    PageSetAxisAttribute(AxisOfDimension(t, c.dimension), 1025, c.scale);
    double lo = -1, hi = -1;
    PAGEHANDLE tuple = static_cast<PAGEHANDLE>(PageGetPlotAttribute(plot, 833, 0));
    PageSetObjectAttribute(tuple, 2307, c.dimension);
    EXPECT_EQ(PageGetObjectAttribute(tuple, 2316, P(&lo)), PAGE_OK);
    EXPECT_EQ(PageGetObjectAttribute(tuple, 2317, P(&hi)), PAGE_OK);
    EXPECT_EQ(lo, c.lo);
    EXPECT_EQ(hi, c.hi);
    // The plot's own: 850 and 851 of x, 852 and 853 of y.
    const LONG plotLow = c.dimension == 1 ? 850 : 852;
    EXPECT_EQ(PageGetObjectAttribute(plot, plotLow, P(&lo)), PAGE_OK);
    EXPECT_EQ(PageGetObjectAttribute(plot, plotLow + 1, P(&hi)), PAGE_OK);
    EXPECT_EQ(lo, c.lo);
    EXPECT_EQ(hi, c.hi);
  }
}

// The title of a graph and of an axis take their title font (1296, 1297)
// where they have no font of their own (1282, 1283); one given afterwards,
// as the text options give it, is the one drawn.
TEST_F(PageDrawTest, TitlesTakeTheirTitleFont) {
  const struct {
    bool titleFont, ownFont;
    double axisSize, graphSize;
    const char* face;
  } cases[] = {{false, false, 167, 167, ""}, {true, false, 250, 300, "Serif"}, {true, true, 400, 400, "Sans"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.titleFont << c.ownFont);
    TestPage t;
    PlotOfX(t, {1, 2}, 1);
    t.Title(t.Axis(0), "Time");
    PAGEHANDLE title = t.Text(t.graph, "Growth", RECT{-2000, 2200, 2600, 1900});
    PageSetGraphAttribute(t.graph, 594, static_cast<PAGEVALUE>(title));
    if (c.titleFont) {
      // As the Graph Wizard sets them: the axis's through its handle.
      PageSetAxisAttribute(t.Axis(0), 1296, P("Serif"));
      PageSetAxisAttribute(t.Axis(0), 1297, 250);
      PageSetObjectAttribute(title, 1296, P("Serif"));
      PageSetObjectAttribute(title, 1297, 300);
    }
    if (c.ownFont) {
      for (PAGEHANDLE text : {title, static_cast<PAGEHANDLE>(PageGetAxisAttribute(t.Axis(0), 1057, 0))}) {
        ASSERT_NE(text, 0u);
        PageSetObjectAttribute(text, 1282, P("Sans"));
        PageSetObjectAttribute(text, 1283, 400);
      }
    }
    std::map<std::string, NumberLabelCanvas::Label> drawn;
    for (const auto& l : XAxisTexts(t)) drawn[l.text] = l;
    ASSERT_EQ(drawn.count("Time"), 1u);
    ASSERT_EQ(drawn.count("Growth"), 1u);
    EXPECT_EQ(drawn["Time"].size, c.axisSize);
    EXPECT_EQ(drawn["Growth"].size, c.graphSize);
    EXPECT_EQ(drawn["Growth"].face, c.face);
    EXPECT_EQ(drawn["Time"].face, c.face);
  }
}

// A text with bytes that are not UTF-8 (a page of an older build, a title
// typed in another code page) draws them as the replacement character, as
// the screen does, at the text's own size.
TEST_F(PageDrawTest, BytesThatAreNotUtf8DrawAsReplacementCharacters) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 100);
  cairo_t* cr = cairo_create(s);
  {
    std::unique_ptr<pageengine::Canvas> canvas = pageengine::NewCairoCanvas(cr, 0.1, 0, 0);
    pageengine::FontStyle font;
    font.size = 167;
    double w = 0, h = 0, rw = 0, rh = 0;
    canvas->Measure("Temperature \xB0" "C", font, &w, &h);
    canvas->Measure("Temperature \xEF\xBF\xBD" "C", font, &rw, &rh);
    EXPECT_EQ(w, rw);
    EXPECT_EQ(h, rh);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(s);
}

// A line through many points is stroked in runs; solid or dashed, it comes
// out as the same line drawn through its two ends.
TEST(PageCanvas, LongLineDrawsAsOneLine) {
  auto draw = [](int type, size_t points) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 600, 40);
    cairo_t* cr = cairo_create(s);
    {
      std::unique_ptr<pageengine::Canvas> canvas = pageengine::NewCairoCanvas(cr, 0.1, 0, 0);
      pageengine::PenStyle pen;
      pen.width = 20;
      pen.type = type;
      canvas->SetPen(pen);
      std::vector<pageengine::Pt> line(points);
      for (size_t i = 0; i < points; ++i) line[i] = {100 + 5800.0 * static_cast<double>(i) / (points - 1), 200};
      canvas->Polyline(line.data(), line.size());
    }
    cairo_destroy(cr);
    cairo_surface_flush(s);
    const unsigned char* d = cairo_image_surface_get_data(s);
    std::vector<unsigned char> alpha;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 600; ++x) alpha.push_back(d[y * cairo_image_surface_get_stride(s) + x * 4 + 3]);
    cairo_surface_destroy(s);
    return alpha;
  };
  for (int type : {1, 2, 8}) {
    SCOPED_TRACE(type);
    const std::vector<unsigned char> whole = draw(type, 2), runs = draw(type, 2001);
    int inked = 0, apart = 0;
    for (size_t i = 0; i < whole.size(); ++i) {
      inked += whole[i] > 128;
      apart += std::abs(whole[i] - runs[i]) > 64;
    }
    EXPECT_GT(inked, 500);
    EXPECT_EQ(apart, 0);
  }
}

// A memory device context over a white bitmap of the screen's kind.
struct WhiteBitmapDc {
  WhiteBitmapDc(int w, int h) {
    bitmap = CreateCompatibleBitmap(screen, w, h);
    old = SelectObject(dc, bitmap);
    PatBlt(dc, 0, 0, w, h, WHITENESS);
  }
  ~WhiteBitmapDc() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
  }
  WhiteBitmapDc(const WhiteBitmapDc&) = delete;
  WhiteBitmapDc& operator=(const WhiteBitmapDc&) = delete;
  // Whether the pixel is dark.
  bool Inked(int x, int y) const { return (GetPixel(dc, x, y) & 0xFF) < 128; }
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
};

// Through a device context (the page window's drawing) a long dashed line
// keeps its pattern from end to end, however many points it runs through,
// and shows the dashes the cairo canvas draws.
TEST(PageCanvas, LongDashedLineThroughADeviceContextKeepsItsPattern) {
  auto draw = [](bool dc, int type, size_t points) {
    std::vector<pageengine::Pt> line(points);
    for (size_t i = 0; i < points; ++i) line[i] = {100 + 5800.0 * static_cast<double>(i) / (points - 1), 200};
    pageengine::PenStyle pen;
    pen.width = 20;
    pen.type = type;
    std::vector<bool> inked;
    if (dc) {
      WhiteBitmapDc mem(600, 40);
      {
        std::unique_ptr<pageengine::Canvas> canvas = pageengine::NewDcCanvas(mem.dc, 100, 0, 0);
        canvas->SetPen(pen);
        canvas->Polyline(line.data(), line.size());
      }
      for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 600; ++x) inked.push_back(mem.Inked(x, y));
      return inked;
    }
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 600, 40);
    cairo_t* cr = cairo_create(s);
    {
      std::unique_ptr<pageengine::Canvas> canvas = pageengine::NewCairoCanvas(cr, 0.1, 0, 0);
      canvas->SetPen(pen);
      canvas->Polyline(line.data(), line.size());
    }
    cairo_destroy(cr);
    cairo_surface_flush(s);
    const unsigned char* d = cairo_image_surface_get_data(s);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 600; ++x) inked.push_back(d[y * cairo_image_surface_get_stride(s) + x * 4 + 3] > 128);
    cairo_surface_destroy(s);
    return inked;
  };
  for (int type : {2, 3, 8}) {
    SCOPED_TRACE(type);
    const std::vector<bool> cairo = draw(false, type, 2), whole = draw(true, type, 2), many = draw(true, type, 20001);
    int inked = 0, apart = 0, unlike = 0;
    for (size_t i = 0; i < whole.size(); ++i) {
      inked += whole[i];
      apart += whole[i] != many[i];
      unlike += whole[i] != cairo[i];
    }
    EXPECT_GT(inked, 300);
    EXPECT_EQ(apart, 0) << "the pattern of the line through many points";
    EXPECT_LE(unlike, inked / 20) << "the pattern the cairo canvas draws";
  }
}

// A recording keeps a dotted line's standard pen style: played back, it
// shows dots, not the dashes other pens are recorded as.
TEST(PageCanvas, RecordedDottedLineKeepsItsStyle) {
  const RECT frame{0, 0, 15240, 1016};  // 6 by 0.4 inches
  HDC rec = CreateEnhMetaFileA(nullptr, nullptr, &frame, "dots");
  ASSERT_NE(rec, nullptr);
  {
    std::unique_ptr<pageengine::Canvas> canvas = pageengine::NewDcCanvas(rec, GetDeviceCaps(rec, LOGPIXELSX), 0, 0);
    pageengine::PenStyle pen;
    pen.width = 20;
    pen.type = 3;
    canvas->SetPen(pen);
    const pageengine::Pt line[2] = {{100, 200}, {5900, 200}};
    canvas->Polyline(line, 2);
  }
  HENHMETAFILE mf = CloseEnhMetaFile(rec);
  ASSERT_NE(mf, nullptr);
  WhiteBitmapDc played(600, 40);
  RECT whole{0, 0, 600, 40};
  EXPECT_TRUE(PlayEnhMetaFile(played.dc, mf, &whole));
  DeleteEnhMetaFile(mf);
  int dots = 0, longest = 0;
  for (int x = 0, run = 0; x < 600; ++x) {
    run = played.Inked(x, 19) || played.Inked(x, 20) ? run + 1 : 0;
    dots += run == 1;
    longest = std::max(longest, run);
  }
  EXPECT_GT(dots, 50);
  EXPECT_LE(longest, 4);
}

// A date as the worksheet stores it.
double WorksheetDate(int year, int month, int day, int minute = 0) {
  GridCell cell{};
  const WORD words[5] = {static_cast<WORD>(year), static_cast<WORD>(month), static_cast<WORD>(day),
                         static_cast<WORD>(minute), 0};
  std::memcpy(cell.bytes, words, sizeof words);
  cell.bytes[GRIDCELL_OFS_TYPE] = GRIDCELL_DATETIME;
  double serial = 0;
  EXPECT_EQ(GridDateToSerial(&cell, &serial), GRID_OK);
  return serial;
}

// Date and time axes label the worksheet's dates and times as the worksheet
// shows them: a day starts at midnight, and before 14 September 1752 the
// dates are those of the Julian calendar.
TEST_F(PageDrawTest, DateAndTimeLabelsReadTheWorksheetsDates) {
  struct Case {
    const char* what;
    std::vector<double> x;
    LONG scale;
    std::vector<std::string> labels;
  } cases[] = {
      {"hours of a day", {WorksheetDate(2024, 1, 1), WorksheetDate(2024, 1, 1, 360), WorksheetDate(2024, 1, 1, 720)},
       8, {"00:00", "06:00", "12:00"}},
      {"months", {WorksheetDate(2024, 1, 1), WorksheetDate(2024, 5, 1)}, 7,
       {"Jan 2024", "Feb 2024", "Mar 2024", "Apr 2024", "May 2024"}},
      {"months before 1752", {WorksheetDate(1700, 1, 1), WorksheetDate(1700, 5, 1)}, 7,
       {"Jan 1700", "Feb 1700", "Mar 1700", "Apr 1700", "May 1700"}},
      {"weeks before 1752", {WorksheetDate(1700, 1, 1), WorksheetDate(1700, 1, 15)}, 7,
       {"01/01/1700", "01/08/1700", "01/15/1700"}},
      // One date alone spans the days either side of it (not centuries),
      // one time the hour either side, both ends ticked.
      {"a single date", {WorksheetDate(2024, 3, 5)}, 7,
       {"03/03/2024", "03/04/2024", "03/05/2024", "03/06/2024", "03/07/2024"}},
      {"a single time", {WorksheetDate(2024, 3, 5, 360)}, 8,
       {"05:00", "05:15", "05:30", "05:45", "06:00", "06:15", "06:30", "06:45", "07:00"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestPage t;
    std::vector<std::string> texts;
    PlotOfX(t, c.x, c.scale);
    for (const auto& l : XAxisTexts(t)) texts.push_back(l.text);
    EXPECT_EQ(texts, c.labels);
  }
}

// Dates typed in the worksheet plot at their days on a date axis: over a
// fixed range each symbol stands at its day; a range that follows the data
// spans the dates (the days are far from zero: no empty 0 to 10 axis).
TEST_F(PageDrawTest, TypedDatesPlotAtTheirDays) {
  const int days[] = {5, 6, 8, 12};
  std::vector<GridCell> cells;
  std::vector<double> serials;
  for (int d : days) {
    GridCell cell{};
    const WORD words[5] = {2026, 1, static_cast<WORD>(d), 0, 0};
    std::memcpy(cell.bytes, words, sizeof words);
    cell.bytes[GRIDCELL_OFS_TYPE] = GRIDCELL_DATETIME;
    cells.push_back(cell);
    serials.push_back(WorksheetDate(2026, 1, d));
  }
  for (bool fixed : {true, false}) {
    SCOPED_TRACE(fixed ? "fixed range" : "range from the data");
    TestPage t;
    RedSquaresAtMidHeight(t, std::vector<double>(cells.size(), 0));
    ASSERT_EQ(GridWriteCells(t.grid, cells.data(), 0, 0, static_cast<LONG>(cells.size()), 0), GRID_OK);
    PageSetAxisAttribute(t.Axis(0), 1025, 8);
    PageSetAxisAttribute(t.Axis(0), 1139, P("MM/dd/yy"));
    if (!fixed) {
      std::vector<std::string> labels;
      for (const auto& l : XAxisTexts(t)) labels.push_back(l.text);
      EXPECT_EQ(labels, (std::vector<std::string>{"01/05/26", "01/06/26", "01/07/26", "01/08/26", "01/09/26",
                                                   "01/10/26", "01/11/26", "01/12/26"}));
      continue;
    }
    const double lo = WorksheetDate(2026, 1, 2), hi = WorksheetDate(2026, 1, 14);
    t.Range(t.Axis(0), lo, hi);
    const double dpi = 200;
    cairo_surface_t* s = drawfixture::Render(t.page, dpi);
    for (double x : serials) {
      int px = static_cast<int>(std::lround((1000 + (x - lo) / (hi - lo) * 4000) * dpi / 1000));
      int py = static_cast<int>(std::lround((2500 - (-1500 + 0.5 * 3000)) * dpi / 1000));
      EXPECT_EQ(PixelAt(s, px, py), 0xFF0000u) << "day " << x - lo + 2;
    }
    cairo_surface_destroy(s);
  }
}

// Points at the days 5 and 8 January 2026 on a date axis (8, as the graph
// builders make it); the axis.
PAGEHANDLE TwoDaysOnADateAxis(TestPage& t) {
  RedSquaresAtMidHeight(t, std::vector<double>(2, 0));
  std::vector<GridCell> cells(2);
  for (int i = 0; i < 2; ++i) {
    const WORD words[5] = {2026, 1, static_cast<WORD>(5 + 3 * i), 0, 0};
    std::memcpy(cells[i].bytes, words, sizeof words);
    cells[i].bytes[GRIDCELL_OFS_TYPE] = GRIDCELL_DATETIME;
  }
  EXPECT_EQ(GridWriteCells(t.grid, cells.data(), 0, 0, 2, 0), GRID_OK);
  PageSetAxisAttribute(t.Axis(0), 1025, 8);
  return t.Axis(0);
}

// A date axis whose tick labels have no picture of their own labels the
// days its ticks stand at, by their step.
TEST_F(PageDrawTest, DateAxisWithoutAPictureLabelsItsDays) {
  TestPage t;
  TwoDaysOnADateAxis(t);
  std::vector<std::string> labels;
  for (const auto& l : XAxisTexts(t)) labels.push_back(l.text);
  EXPECT_EQ(labels, (std::vector<std::string>{"01/05/2026", "01/06/2026", "01/07/2026", "01/08/2026"}));
}

// A date axis labels its major ticks with the date and time pictures of its
// major tick side (2), the two joined by a blank; a picture of blanks leaves
// its part out, and a side with neither keeps the step's picture.
TEST_F(PageDrawTest, DateAxisLabelsByItsMajorTickPictures) {
  struct Case {
    const char* date;
    const char* time;
    std::vector<std::string> labels;
  } cases[] = {
      {"ddd dd", " ", {"Mon 05", "Tue 06", "Wed 07", "Thu 08"}},
      {"dddd d MMMM yyyy", " ", {"Monday 5 January 2026", "Tuesday 6 January 2026", "Wednesday 7 January 2026",
                                 "Thursday 8 January 2026"}},
      {"MMM d", "HH:mm", {"Jan 5 00:00", "Jan 6 00:00", "Jan 7 00:00", "Jan 8 00:00"}},
      {" ", "h:mm:ss.uu tt", {"12:00:00.000 AM", "12:00:00.000 AM", "12:00:00.000 AM", "12:00:00.000 AM"}},
      {" ", " ", {"01/05/2026", "01/06/2026", "01/07/2026", "01/08/2026"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.date) + "|" + c.time);
    TestPage t;
    const PAGEHANDLE x = TwoDaysOnADateAxis(t);
    PageSetAxisAttribute(x, 1034, 2);
    PageSetAxisAttribute(x, 1139, P(c.date));
    PageSetAxisAttribute(x, 1140, P(c.time));
    PageSetAxisAttribute(x, 1034, 1);
    std::vector<std::string> labels;
    for (const auto& l : XAxisTexts(t)) labels.push_back(l.text);
    EXPECT_EQ(labels, c.labels);
  }
}

// A box plot whose x column holds dates, on the date axis the graph
// builder gives it: each box stands at the day of its row of the x column,
// as wide as the days between boxes allow, and the axis labels those days.
TEST_F(PageDrawTest, BoxesStandAtTheirDatesOnADateAxis) {
  const int days[] = {5, 12, 19};
  for (bool fixed : {false, true}) {
    SCOPED_TRACE(fixed ? "fixed range" : "range from the data");
    TestPage t;
    for (LONG c = 0; c < 3; ++c) {
      GridCell cell{};
      const WORD words[5] = {2026, 1, static_cast<WORD>(days[c]), 0, 0};
      std::memcpy(cell.bytes, words, sizeof words);
      cell.bytes[GRIDCELL_OFS_TYPE] = GRIDCELL_DATETIME;
      ASSERT_EQ(GridWriteCells(t.grid, &cell, 0, c, 1, 0), GRID_OK);
      t.Column(c + 1, {4, 5, 6, 7});
    }
    t.NewGraph(1, 4, RECT{-2000, 1500, 2000, -1500});
    PAGEHANDLE plot = t.Plot();
    t.Bind(plot, 1, 0);
    t.Bind(plot, 2, 1, 3);
    PageSetPlotAttribute(plot, 2051, RGB(255, 0, 0));
    PageSetAxisAttribute(t.Axis(0), 1025, 8);
    PageSetAxisAttribute(t.Axis(0), 1139, P("MM/dd/yy"));
    if (!fixed) {
      std::vector<std::string> labels;
      for (const auto& l : XAxisTexts(t)) labels.push_back(l.text);
      ASSERT_GE(labels.size(), 2u);
      EXPECT_LE(labels.front(), "01/05/26");
      EXPECT_GE(labels.back(), "01/19/26");
      for (const std::string& l : labels) EXPECT_EQ(l.substr(l.size() - 3), "/26") << l;
      continue;
    }
    const double lo = WorksheetDate(2026, 1, 1), hi = WorksheetDate(2026, 1, 23);
    t.Range(t.Axis(0), lo, hi);
    t.Range(t.Axis(1), 0, 10);
    const double dpi = 200;
    cairo_surface_t* s = drawfixture::Render(t.page, dpi);
    auto px = [&](double day) {
      return static_cast<int>(std::lround((1000 + (WorksheetDate(2026, 1, 1) + day - 1 - lo) / (hi - lo) * 4000) * dpi / 1000));
    };
    const int py = static_cast<int>(std::lround(2500 * dpi / 1000));  // y 5
    for (int d : days) {
      EXPECT_EQ(PixelAt(s, px(d), py), 0xFF0000u) << "day " << d;
      EXPECT_EQ(PixelAt(s, px(d + 3.5), py), 0xFFFFFFu) << "between the boxes after day " << d;
    }
    cairo_surface_destroy(s);
  }
}

TEST_F(PageDrawTest, RecordedDrawingPlaysBackLikeTheDirectDrawing) {
  for (const char* name : {"scatter_errorbars", "bars", "pie"}) {
    SCOPED_TRACE(name);
    TestPage t;
    drawfixture::BuildFamily(t, name);
    RECT frame{};
    HENHMETAFILE mf = PageRecordDrawing(t.page, FALSE, &frame);
    ASSERT_NE(mf, nullptr);
    EXPECT_EQ(frame.right, 15240);  // 6 inches in hundredths of a millimetre
    EXPECT_EQ(frame.bottom, 12700);
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bm = CreateCompatibleBitmap(screen, 600, 500);
    HGDIOBJ old = SelectObject(mem, bm);
    RECT all{0, 0, 600, 500};
    // Straight into the context (ordinal 154), then played from the recording.
    SetMapMode(mem, MM_ANISOTROPIC);
    SetWindowExtEx(mem, 6000, 5000, nullptr);
    SetViewportExtEx(mem, 600, 500, nullptr);
    EXPECT_EQ(PageDrawToDC(0, t.page, nullptr, mem, mem, 0, 0, 0, 0), PAGE_OK);
    SetMapMode(mem, MM_TEXT);
    std::string direct = TmpDir() + "/dc_" + name + ".png";
    ASSERT_TRUE(platform::WriteDcPng(mem, direct));
    FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ASSERT_TRUE(PlayEnhMetaFile(mem, mf, &all));
    std::string played = TmpDir() + "/played_" + name + ".png";
    ASSERT_TRUE(platform::WriteDcPng(mem, played));
    SelectObject(mem, old);
    DeleteObject(bm);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    DeleteEnhMetaFile(mf);
    cairo_surface_t* a = cairo_image_surface_create_from_png(played.c_str());
    cairo_surface_t* d = cairo_image_surface_create_from_png(direct.c_str());
    cairo_surface_t* b = drawfixture::Render(t.page, 100);
    // The recording draws what the context drew; cairo's own drawing differs
    // only in how edges fall on pixels.
    EXPECT_LT(DifferentFraction(a, d, 32), 0.006);
    EXPECT_LT(DifferentFraction(a, b, 64), 0.04);
    cairo_surface_destroy(a);
    cairo_surface_destroy(d);
    cairo_surface_destroy(b);
  }
}

// The first and last rows holding dark pixels in the columns from x0 on.
std::pair<int, int> InkRows(cairo_surface_t* s, int x0) {
  int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  int top = h, bottom = -1;
  for (int y = 0; y < h; ++y)
    for (int x = x0; x < w; ++x)
      if ((PixelAt(s, x, y) & 0xFF) < 128) top = std::min(top, y), bottom = std::max(bottom, y);
  return {top, bottom};
}

// A text's lines end at a line feed, a carriage return or both (as edit
// boxes give them): no line keeps a carriage return, which recorded
// drawings (WMF) would show as a box.
TEST_F(PageDrawTest, TextLinesEndAtEitherLineEnd) {
  for (const char* text : {"First\nSecond", "First\r\nSecond", "First\rSecond"}) {
    TestPage t;
    t.Text(t.page, text, RECT{-2500, 2000, 0, 1000});
    auto labels = DrawnTexts(t, false);
    ASSERT_EQ(labels.size(), 2u) << text;
    EXPECT_EQ(labels[0].text, "First");
    EXPECT_EQ(labels[1].text, "Second");
    EXPECT_GT(labels[1].y0, labels[0].y0);
  }
}

TEST_F(PageDrawTest, TextsRaiseAndLowerTheirMarkedParts) {
  std::pair<int, int> rows[3];
  const char* texts[] = {"MM", "M^{M}", "M_{M}"};
  for (int k = 0; k < 3; ++k) {
    TestPage t;
    t.Text(t.page, texts[k], RECT{-2900, 2400, 0, 0});
    cairo_surface_t* s = drawfixture::Render(t.page, 100);
    // The second letter starts about 0.17 inch into the text, 0.27 inch from the edge.
    rows[k] = InkRows(s, 27);
    cairo_surface_destroy(s);
  }
  EXPECT_LT(rows[1].first, rows[0].first + 1);   // raised: its top no lower
  EXPECT_LT(rows[1].second, rows[0].second);      // and smaller
  EXPECT_GT(rows[2].second, rows[0].second);      // lowered: below the line
}

// Pixels inside the graph's frame that are not white.
long InkInFrame(cairo_surface_t* s) {
  long n = 0;
  // The fixture's frame: x -2000..2600, y 1800..-1700 on a 6 x 5 inch page at 50 dpi.
  for (int y = 36; y < 210; ++y)
    for (int x = 52; x < 278; ++x) n += PixelAt(s, x, y) != 0xFFFFFFu;
  return n;
}

// The 3-D view turns with the graph's azimuth and elevation: two points
// either side of the cube's middle along x stand side by side seen from the
// front and one behind the other seen along x.
TEST_F(PageDrawTest, TheThreeDimensionalViewTurns) {
  struct Case {
    LONG azimuth, elevation;
    bool sideBySide;
  } cases[] = {{0, 0, true}, {900, 0, false}, {-900, 0, false}, {1800, 0, true}};
  for (const Case& c : cases) {
    TestPage t;
    PAGEHANDLE plot = TwoPoint3DPlot(t, {0.5, 0.5}, {0.5, 0.5});
    PageSetPlotAttribute(plot, 1794, 2);
    PageSetPlotAttribute(plot, 1802, RGB(255, 0, 0));
    PageSetPlotAttribute(plot, 1793, 100);
    PageSetGraphAttribute(t.graph, 616, c.azimuth);
    PageSetGraphAttribute(t.graph, 617, c.elevation);
    cairo_surface_t* s = drawfixture::Render(t.page, 100);
    PixelBox red = InkBox(s, IsPureRed);
    cairo_surface_destroy(s);
    ASSERT_GE(red.x1, 0) << c.azimuth;
    EXPECT_LT(red.y1 - red.y0, 15) << c.azimuth;
    if (c.sideBySide) {
      EXPECT_GT(red.x1 - red.x0, 100) << c.azimuth;
    } else {
      EXPECT_LT(red.x1 - red.x0, 15) << c.azimuth;
    }
    EXPECT_TRUE(PageGetDrawNotes(t.page).empty()) << c.azimuth;
  }
}

// A pie of one positive value is a whole disc: its outline is the circle
// alone, with no line from the centre to the slice's start at twelve o'clock
// (a slice of less than the whole still has its edges).
TEST_F(PageDrawTest, APieOfOneValueIsAWholeDisc) {
  for (bool alone : {true, false}) {
    SCOPED_TRACE(alone ? "one value" : "two values");
    TestPage t;
    t.Column(0, alone ? std::vector<double>{42, 0} : std::vector<double>{42, 3});
    t.NewGraph(3, 7);
    t.Bind(t.Plot(), 1, 0);
    cairo_surface_t* s = drawfixture::Render(t.page, 100);
    // The disc's box from its red pixels; dark pixels on the upper radius.
    PixelBox disc = InkBox(s, IsPureRed);
    ASSERT_GT(disc.x1 - disc.x0, 100);
    int cx = (disc.x0 + disc.x1) / 2, cy = (disc.y0 + disc.y1) / 2, r = (disc.y1 - disc.y0) / 2;
    long dark = PixelsIn(s, cx - 2, cy - r * 4 / 5, cx + 3, cy - r / 5,
                         [](uint32_t red, uint32_t, uint32_t) { return red < 128; });
    EXPECT_EQ(dark > 0, !alone);
    cairo_surface_destroy(s);
  }
}

// A pie's slices take their colours by row: a slice keeps its colour when
// a row before it is missing or zero.
TEST_F(PageDrawTest, PieSlicesKeepTheirRowsColours) {
  auto sliceColours = [](const std::vector<double>& values) {
    TestPage t;
    t.Column(0, values);
    t.NewGraph(3, 7);
    t.Bind(t.Plot(), 1, 0);
    cairo_surface_t* s = drawfixture::Render(t.page, 100);
    // The pie's middle is the graph's; equal first and last slices: the
    // first runs from twelve o'clock clockwise, the last ends there.
    PixelBox pie = InkBox(s, [](uint32_t r, uint32_t g, uint32_t b) {
      uint32_t p = r << 16 | g << 8 | b;
      return p != 0xFFFFFFu && p != 0;
    });
    int cx = (pie.x0 + pie.x1) / 2, cy = (pie.y0 + pie.y1) / 2, r = (pie.y1 - pie.y0) / 2;
    std::pair<uint32_t, uint32_t> out{PixelAt(s, cx + r / 5, cy - r / 2), PixelAt(s, cx - r / 5, cy - r / 2)};
    cairo_surface_destroy(s);
    return out;
  };
  const double missing = std::numeric_limits<double>::quiet_NaN();
  auto all = sliceColours({3, 5, 3});
  EXPECT_NE(all.first, all.second);
  for (const auto& values : {std::vector<double>{3, missing, 3}, std::vector<double>{3, 0, 3}}) {
    auto some = sliceColours(values);
    EXPECT_EQ(some.first, all.first);
    EXPECT_EQ(some.second, all.second);
  }
}

TEST_F(PageDrawTest, TheOtherPlotKindsDrawSomethingAndNoteNothing) {
  struct Case {
    const char* what;
    LONG graphType, plotType;
    std::vector<std::pair<LONG, LONG>> attrs;  // plot attributes set
  } cases[] = {
      {"3-D scatter with lines", 2, 5, {}},
      {"3-D bars", 2, 11, {}},
      {"horizontal bars", 1, 2, {{832, 3}, {2049, 4}, {2053, 0xFF}}},
      {"stacked bars", 1, 3, {}},
      {"area under a spline", 1, 1, {{824, 1}, {822, 1}}},
      {"steps with drop lines and value labels", 1, 1, {{822, 3}, {814, 3}, {819, 1}}},
      {"x error bars up only", 1, 1, {{832, 4}, {806, 1}, {808, 60}}},
      {"box graph", 7, 4, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestPage t;
    t.Column(0, {1, 2, 3, 4});
    t.Column(1, {2, 5, 3, 6});
    t.Column(2, {1, 4, 2, 3});
    t.Column(3, {0.2, 0.3, 0.2, 0.4});
    t.NewGraph(c.graphType, c.plotType);
    PAGEHANDLE plot = t.Plot();
    // x from column 2 (with its errors in column 3 where a style asks), y
    // from column 1, z from column 0.
    t.Bind(plot, 1, 2, 2);
    t.Bind(plot, 2, 1);
    t.Bind(plot, 3, 0);
    if (c.plotType == 3) {
      t.NewTuple(plot);
      t.Bind(plot, 2, 2);
    }
    for (auto [id, value] : c.attrs) PageSetPlotAttribute(plot, id, value);
    cairo_surface_t* s = drawfixture::Render(t.page, 50);
    EXPECT_GT(InkInFrame(s), 300);
    EXPECT_TRUE(PageGetDrawNotes(t.page).empty()) << PageGetDrawNotes(t.page).front();
    cairo_surface_destroy(s);
  }
}

// A 3-D bar or mesh whose fill colour is none stands unfilled whatever its
// repeat's 0, 1 ("none") or 2 (one colour) says: bars with repeat 1 took the
// scheme's colours, and with 0 black and grey faces. A stepping or colour
// scheme still gives the colours, and the Graph Wizard's bars (grey with
// repeat 2, or black stepping) keep theirs, as a mesh with its colour map.
TEST_F(PageDrawTest, ThreeDimensionalBarsAndMeshesWithoutFillColourStandUnfilled) {
  constexpr LONG kNoFill = static_cast<LONG>(0xFF000000);
  struct Case {
    const char* what;
    LONG plotType, color, repeat;
    bool filled;
  } cases[] = {
      {"bars, none, repeat 1", 11, kNoFill, 1, false},
      {"bars, none, repeat 0", 11, kNoFill, 0, false},
      {"bars, none, one colour", 11, kNoFill, 2, false},
      {"bars, none, stepping", 11, kNoFill, 0xF101, true},
      {"bars, none, colour scheme", 11, kNoFill, 0x80001, true},
      {"bars as the wizard's one curve", 11, 0xC0C0C0, 2, true},
      {"bars as the wizard's curves", 11, 0, 0xF101, true},
      {"mesh, none, repeat 1", 6, kNoFill, 1, false},
      {"mesh, white, repeat 1", 6, 0xFFFFFF, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestPage t;
    std::vector<double> x, y, z;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) x.push_back(i + 1), y.push_back(j + 1), z.push_back(2 + i + j);
    t.Column(0, x), t.Column(1, y), t.Column(2, z);
    t.NewGraph(2, c.plotType);
    PAGEHANDLE plot = t.Plot();
    t.Bind(plot, 1, 0), t.Bind(plot, 2, 1), t.Bind(plot, 3, 2);
    PageSetPlotAttribute(plot, 2051, c.color);
    PageSetPlotAttribute(plot, 2056, c.repeat);
    cairo_surface_t* s = drawfixture::Render(t.page, 50);
    // Coloured pixels, and grey or dark ones in a block of four by four
    // alike, wider than an outline (a face filled in black or grey).
    long coloured = 0, shaded = 0;
    for (int py = 36; py < 210; ++py)
      for (int px = 52; px < 278; ++px) {
        const uint32_t p = PixelAt(s, px, py);
        const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        coloured += std::max({r, g, b}) - std::min({r, g, b}) > 48;
        bool block = r + g + b < 3 * 224;
        for (int k = 0; block && k < 16; ++k) block = PixelAt(s, px + k % 4, py + k / 4) == p;
        shaded += block;
      }
    cairo_surface_destroy(s);
    if (c.filled) EXPECT_GT(coloured + shaded, 200);
    else EXPECT_EQ(coloured + shaded, 0) << coloured << " coloured, " << shaded << " in filled faces";
  }
}

// The fill colour each curve of a plot is drawn in: the first one set for
// each tuple's fill.
class CurveFills : public drawfixture::ForwardingCanvas {
 public:
  explicit CurveFills(cairo_t* cr) : ForwardingCanvas(pageengine::NewCairoCanvas(cr, 0.1, 0, 0)) {}
  void Tag(DWORD object, LONG part) override { object_ = part == pageengine::kPartFill ? object : 0; }
  void SetFill(const pageengine::FillStyle& fill) override {
    if (object_ && std::find(seen_.begin(), seen_.end(), object_) == seen_.end())
      seen_.push_back(object_), colors.push_back(fill.color);
    ForwardingCanvas::SetFill(fill);
  }
  std::vector<COLORREF> colors;

 private:
  DWORD object_ = 0;
  std::vector<DWORD> seen_;
};

// A fill colour's repeat (2056) reads as a line's or a symbol's colour
// repeat: the first curve keeps its own colour, the next ones step on from
// it; 0 keeps it on every curve. The graph builder's single-curve bars are
// grey with repeat 2, its several curves black with repeat 0xF101.
TEST_F(PageDrawTest, BarsAndAreasTakeTheirFillColourAndStepFromIt) {
  constexpr COLORREF kGrey = 0xC0C0C0, kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0);
  struct Case {
    const char* what;
    LONG plotType;
    int curves;
    LONG color, repeat;
    std::vector<COLORREF> drawn;  // empty: three colours, all different
  } cases[] = {
      {"bars, one curve, as the builder's", 2, 1, kGrey, 2, {kGrey}},
      {"3-D bars, one curve, as the builder's", 11, 1, kGrey, 2, {kGrey}},
      {"area, one curve, as the builder's", 1, 1, kGrey, 2, {kGrey}},
      {"bars, three curves, as the builder's", 2, 3, 0, 0xF101, {}},
      {"3-D bars, three curves, as the builder's", 11, 3, 0, 0xF101, {}},
      {"areas, three curves, as the builder's", 1, 3, 0, 0xF101, {}},
      {"bars, three curves, stepping on from red", 2, 3, kRed, 0xF101, {kRed, kGreen, 0xFFFF00}},
      {"bars, three curves, one colour", 2, 3, kGrey, 0, {kGrey, kGrey, kGrey}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestPage t;
    const bool bars3d = c.plotType == 11;
    t.Column(0, {1, 1, 2, 2}), t.Column(1, {1, 2, 1, 2});
    for (int k = 0; k < c.curves; ++k) t.Column(2 + k, {2.0 + k, 3.0 + k, 4.0 + k, 5.0 + k});
    t.NewGraph(bars3d ? 2 : 1, c.plotType);
    PAGEHANDLE plot = t.Plot();
    for (int k = 0; k < c.curves; ++k) {
      if (k) t.NewTuple(plot);
      if (bars3d) t.Bind(plot, 1, 0), t.Bind(plot, 2, 1), t.Bind(plot, 3, 2 + k);
      else t.Bind(plot, 1, 1), t.Bind(plot, 2, 2 + k);
    }
    if (c.plotType == 1) PageSetPlotAttribute(plot, 771, 1025);  // filled to zero
    PageSetPlotAttribute(plot, 2051, static_cast<LONG>(c.color));
    PageSetPlotAttribute(plot, 2056, c.repeat);
    const std::vector<COLORREF> drawn = drawfixture::DrawWatched(t.page, &CurveFills::colors);
    if (!c.drawn.empty()) {
      EXPECT_EQ(drawn, c.drawn);
      continue;
    }
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0], c.color) << "the first curve keeps its own colour";
    EXPECT_EQ(std::set<COLORREF>(drawn.begin(), drawn.end()).size(), 3u) << std::hex << drawn[1] << " " << drawn[2];
  }
}

// Bars as the graph builder sets them: 793 := 1 on every plot, and with 828
// on the width from 824 in thousandths of the spacing.
TEST_F(PageDrawTest, BarWidthInThousandthsWhenSwitchedOn) {
  auto ink = [](const std::vector<std::pair<LONG, LONG>>& attrs) {
    TestPage t;
    t.Column(0, {1, 2, 3, 4});
    t.Column(1, {6, 6, 6, 6});
    t.NewGraph(1, 2);
    PAGEHANDLE plot = t.Plot();
    t.Bind(plot, 1, 0);
    t.Bind(plot, 2, 1);
    PageSetPlotAttribute(plot, 2051, 0);
    for (auto [id, value] : attrs) PageSetPlotAttribute(plot, id, value);
    cairo_surface_t* s = drawfixture::Render(t.page, 50);
    const long n = InkInFrame(s);
    cairo_surface_destroy(s);
    return n;
  };
  const long wide = ink({{793, 1}, {828, 1}, {824, 800}});
  const long narrow = ink({{793, 1}, {828, 1}, {824, 400}});
  EXPECT_NEAR(static_cast<double>(narrow) / wide, 0.5, 0.15);
  EXPECT_NEAR(static_cast<double>(ink({{793, 1}, {828, 1}, {824, 0}})) / wide, 1.0, 0.1) << "0: automatic, 80 %";
  EXPECT_LT(ink({{793, 1}}), narrow / 4) << "without 828, 793 in percent";
}

TEST_F(PageDrawTest, BadValuesDrawWithANoteAndNeverHang) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    std::vector<double> x, y;
    int yScale;  // 0 linear
    bool fixedZero;
    bool expectNote;
  } cases[] = {
      {"empty plot", {}, {}, 0, false, true},
      {"all missing", {nan, nan, nan}, {nan, nan, nan}, 0, false, true},
      {"log over values at or below zero", {1, 2, 3}, {-1, 0, -5}, 2, false, true},
      {"range of zero width", {1, 2, 3}, {4, 4, 4}, 0, true, false},
      {"huge values", {1, 2, 3}, {1e308, -1e308, 1e307}, 0, false, false},
      {"denormal values", {1, 2, 3}, {4.9e-324, 1e-310, 0}, 0, false, false},
      {"NaN and infinity", {1, nan, 3, inf, 5}, {inf, 2, -inf, nan, 4}, 0, false, false},
      {"date axis over a million years", {2460310.5, 2460310.5 + 365.25e6}, {1, 2}, 7, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestPage t;
    t.Column(0, c.x);
    t.Column(1, c.y);
    t.NewGraph(1, 1);
    PAGEHANDLE plot = t.Plot();
    if (!c.x.empty()) t.Bind(plot, 1, 0), t.Bind(plot, 2, 1);
    if (c.yScale) PageSetAxisAttribute(t.Axis(c.yScale == 7 ? 0 : 1), 1025, c.yScale);
    if (c.fixedZero) t.Range(t.Axis(1), 4, 4);
    auto start = std::chrono::steady_clock::now();
    cairo_surface_t* s = drawfixture::Render(t.page, 50);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(s);
    EXPECT_EQ(!PageGetDrawNotes(t.page).empty(), c.expectNote);
  }
}

// --- the page window ---------------------------------------------------------------

std::vector<int> g_codes;
PAGEHANDLE g_drawn = 0;
LRESULT g_progressAnswer = 0;
LRESULT Notified(HWND, HWND, int code, PAGEHANDLE object, PAGEVALUE) {
  g_codes.push_back(code);
  if (code == PAGE_NOTIFY_OBJECT_DRAWN) g_drawn = object;
  return code == PAGE_NOTIFY_REDRAW_PROGRESS ? g_progressAnswer : 0;
}

class PageWindowDrawTest : public PageDrawTest {
 protected:
  void SetUp() override {
    PageDrawTest::SetUp();
    grid_ = GridCreateData();
    window_ = PageCreateWindow(nullptr, "Graph Page 1", 0, 0, 300, 280, nullptr, 0x10000000);
    ASSERT_NE(window_, nullptr);
    page_ = static_cast<PAGEHANDLE>(SendMessageA(window_, PM_GETPAGE, 0, 0));
    RECT paper{-3000, 2500, 3000, -2500};
    PageSetPageAttribute(page_, 11, P(&paper));
    PageSetDataAttribute(static_cast<PAGEHANDLE>(PageGetPageAttribute(page_, 313, 0)), 3584, static_cast<PAGEVALUE>(grid_));
    std::vector<double> x{1, 2, 3}, y{2, 4, 3};
    GridWriteNumbers(grid_, 0, 0, 3, x.data());
    GridWriteNumbers(grid_, 1, 0, 3, y.data());
    PageSetPageAttribute(page_, 277, (1 << 16) | 1);
    graph_ = static_cast<PAGEHANDLE>(PageGetPageAttribute(page_, 274, PAGE_KIND_GRAPH));
    RECT r{-2000, 1500, 2000, -1500};
    PageSetGraphAttribute(graph_, 11, P(&r));
    PAGEHANDLE plot = static_cast<PAGEHANDLE>(PageGetGraphAttribute(graph_, 587, 0));
    for (int d = 1; d <= 2; ++d) PageSetPlotAttribute(plot, 2307, d), PageSetPlotAttribute(plot, 2312, d - 1);
    PageNotifyTarget target{window_, 17, &Notified, 0};
    SendMessageA(window_, PM_SETNOTIFY, 0, reinterpret_cast<LPARAM>(&target));
    g_codes.clear();
    g_drawn = 0;
    g_progressAnswer = 0;
  }
  void TearDown() override {
    PageDestroyWindow(window_);
    GridReleaseData(grid_, nullptr);
    PageDrawTest::TearDown();
  }
  bool Saw(int code) const { return std::find(g_codes.begin(), g_codes.end(), code) != g_codes.end(); }
  HWND window_ = nullptr;
  PAGEHANDLE page_ = 0, graph_ = 0;
  GRIDDATA grid_ = 0;
};

TEST_F(PageWindowDrawTest, PaintingDrawsThePageAndTellsTheTarget) {
  SendMessageA(window_, PM_SETZOOM, static_cast<WPARAM>(-10), 0);
  std::string png = TmpDir() + "/window.png";
  ASSERT_TRUE(platform::CaptureWindowPng(window_, png));
  EXPECT_TRUE(Saw(PAGE_NOTIFY_REDRAW_BEGIN));
  EXPECT_TRUE(Saw(PAGE_NOTIFY_REDRAW_END));
  cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
  ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
  // Fitted: 300 / 6 = 50 pixels to the inch; the frame's left edge is black,
  // the paper beside it white, the workspace beyond the paper grey.
  EXPECT_EQ(PixelAt(s, 50, 125) & 0xFFFFFF, 0x000000u);
  EXPECT_EQ(PixelAt(s, 20, 125) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(PixelAt(s, 150, 270) & 0xFFFFFF, 0xA0A0A0u);
  cairo_surface_destroy(s);
}

TEST_F(PageWindowDrawTest, AProgressAnswerOfOneAbandonsTheRedraw) {
  const PAGEVALUE modified = PageGetPageAttribute(page_, 304, 0);
  g_progressAnswer = 1;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bm = CreateCompatibleBitmap(screen, 300, 250);
  HGDIOBJ old = SelectObject(mem, bm);
  EXPECT_NE(SendMessageA(window_, PM_PRINT, 0, reinterpret_cast<LPARAM>(mem)), PAGE_OK);
  EXPECT_TRUE(Saw(PAGE_NOTIFY_REDRAW_PROGRESS));
  EXPECT_TRUE(Saw(PAGE_NOTIFY_REDRAW_END));
  // The state word tells the page is not all drawn, which is no change of it.
  EXPECT_EQ(PageGetPageAttribute(page_, 273, 0) & 0x200, 0x200);
  EXPECT_EQ(PageGetPageAttribute(page_, 304, 0), modified);
  g_progressAnswer = 0;
  EXPECT_EQ(SendMessageA(window_, PM_DRAWFULL, 0, reinterpret_cast<LPARAM>(mem)), PAGE_OK);
  SelectObject(mem, old);
  DeleteObject(bm);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
}

// A black box of the page at a rectangle (page coordinates).
PAGEHANDLE BlackBox(PAGEHANDLE page, RECT r) {
  PAGEHANDLE box = PageCreateChildObject(page, PAGE_KIND_SOLID);
  PageSetObjectAttribute(box, 11, P(&r));
  PageSetObjectAttribute(box, 2051, 0);
  return box;
}

// The picture of a PDF's first page at 100 pixels to the inch; null when
// poppler could not make it.
cairo_surface_t* PdfAt100(const std::string& pdf, const std::string& stem) {
  std::string out;
  if (RunTool({"pdftoppm", "-r", "100", "-png", "-singlefile", pdf, stem}, &out) != 0) return nullptr;
  cairo_surface_t* s = cairo_image_surface_create_from_png((stem + ".png").c_str());
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) return s;
  cairo_surface_destroy(s);
  return nullptr;
}

// A printed page lies on the paper where it lies on the page: the
// printer's context starts at its printable corner, not at the paper's.
TEST_F(PageWindowDrawTest, PrintingPutsThePageOnThePaperWhereItIs) {
  RECT letter{-4250, 5500, 4250, -5500};
  PageSetPageAttribute(page_, 11, P(&letter));
  BlackBox(page_, RECT{-3750, 5000, -3250, 4500});  // half an inch in from the top-left corner
  BlackBox(page_, RECT{3850, -5100, 4250, -5500});  // in the bottom-right corner
  DEVMODEA mode{};
  mode.dmSize = sizeof mode;
  mode.dmFields = DM_PAPERSIZE | DM_ORIENTATION;
  mode.dmPaperSize = DMPAPER_LETTER;
  mode.dmOrientation = DMORIENT_PORTRAIT;
  HDC dc = CreateDCA(nullptr, "Vennora Test Printer", nullptr, &mode);
  ASSERT_NE(dc, nullptr);
  ASSERT_GT(GetDeviceCaps(dc, PHYSICALOFFSETX), 0);
  std::string pdf = TmpDir() + "/printed_page.pdf";
  DOCINFOA di{sizeof di, "Page", pdf.c_str(), nullptr, 0};
  ASSERT_GT(StartDocA(dc, &di), 0);
  ASSERT_GT(StartPage(dc), 0);
  EXPECT_EQ(SendMessageA(window_, PM_PRINT, 0, reinterpret_cast<LPARAM>(dc)), PAGE_OK);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  cairo_surface_t* s = PdfAt100(pdf, TmpDir() + "/printed_page");
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(cairo_image_surface_get_width(s), 850);
  ASSERT_EQ(cairo_image_surface_get_height(s), 1100);
  auto dark = [&](int x, int y) { return (PixelAt(s, x, y) & 0xFF) < 128; };
  struct Spot {
    int x, y;
    bool dark;
  } spots[] = {{53, 53, true},   {97, 97, true},     {47, 47, false},   {103, 103, false},
               {813, 1063, true}, {847, 1097, true}, {807, 1057, false}};
  for (const Spot& p : spots) EXPECT_EQ(dark(p.x, p.y), p.dark) << p.x << "," << p.y;
  cairo_surface_destroy(s);
}

TEST_F(PageWindowDrawTest, PictureMessageHandsOutARecordingOfThePaper) {
  HGLOBAL mem = reinterpret_cast<HGLOBAL>(SendMessageA(window_, PM_GETPICTURE, 0, 0));
  ASSERT_NE(mem, nullptr);
  auto* pict = static_cast<PageMetafilePict*>(GlobalLock(mem));
  ASSERT_NE(pict, nullptr);
  EXPECT_EQ(pict->mm, MM_ANISOTROPIC);
  EXPECT_EQ(pict->xExt, 15240);
  EXPECT_EQ(pict->yExt, 12700);
  ENHMETAHEADER_INFO info{};
  EXPECT_GT(GetEnhMetaFileHeaderInfo(pict->hMF, &info), 0u);
  EXPECT_GT(info.nRecords, 10u);
  DeleteEnhMetaFile(pict->hMF);
  GlobalUnlock(mem);
  GlobalFree(mem);
}

// A picture of the selected objects is cut to what they draw (a line's
// width, a graph's tick labels), not the size of the paper.
TEST_F(PageWindowDrawTest, APictureOfTheSelectionIsCutToIt) {
  PAGEHANDLE box = BlackBox(page_, RECT{-2500, 2000, -1500, 1000});  // an inch square
  PAGEHANDLE line = PageCreateChildObject(page_, PAGE_KIND_LINE);
  LONG from[2] = {1000, -2000}, to[2] = {2000, -2000};
  PageSetObjectAttribute(line, 1547, P(from));
  PageSetObjectAttribute(line, 1548, P(to));
  PageSetObjectAttribute(line, 1537, 100);
  struct Case {
    const char* what;
    PAGEHANDLE selected;
    RECT inner, outer;  // the picture lies between them
  } cases[] = {
      {"box and its outline", box, {-2504, 2004, -1496, 996}, {-2506, 2006, -1494, 994}},
      {"thick line", line, {950, -1950, 2050, -2050}, {940, -1940, 2060, -2060}},
      {"graph with its labels", graph_, {-2100, 1500, 2000, -1600}, {-2800, 1800, 2300, -2200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(PageSetPageAttribute(page_, 282, c.selected), PAGE_OK);
    RECT r{};
    ASSERT_EQ(PageGetPictureRect(page_, true, &r), PAGE_OK);
    EXPECT_TRUE(r.left <= c.inner.left && r.left >= c.outer.left) << r.left;
    EXPECT_TRUE(r.right >= c.inner.right && r.right <= c.outer.right) << r.right;
    EXPECT_TRUE(r.top >= c.inner.top && r.top <= c.outer.top) << r.top;
    EXPECT_TRUE(r.bottom <= c.inner.bottom && r.bottom >= c.outer.bottom) << r.bottom;
    // Message 0x1528 hands out a recording of that size.
    HGLOBAL mem = reinterpret_cast<HGLOBAL>(SendMessageA(window_, PM_GETPICTURE, 1, 0));
    ASSERT_NE(mem, nullptr);
    auto* pict = static_cast<PageMetafilePict*>(GlobalLock(mem));
    ASSERT_NE(pict, nullptr);
    EXPECT_NEAR(pict->xExt, (r.right - r.left) * 2.54, 30);
    EXPECT_NEAR(pict->yExt, (r.top - r.bottom) * 2.54, 30);
    DeleteEnhMetaFile(pict->hMF);
    GlobalUnlock(mem);
    GlobalFree(mem);
  }
  // The box drawn and played back from the selection's corner fills its
  // picture to the edges.
  ASSERT_EQ(PageSetPageAttribute(page_, 282, box), PAGE_OK);
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 101, 101);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  EXPECT_EQ(PageDrawToCairo(page_, cr, 100, true), PAGE_OK);
  cairo_destroy(cr);
  cairo_surface_flush(s);
  HGLOBAL mem = reinterpret_cast<HGLOBAL>(SendMessageA(window_, PM_GETPICTURE, 1, 0));
  ASSERT_NE(mem, nullptr);
  auto* pict = static_cast<PageMetafilePict*>(GlobalLock(mem));
  HDC screen = GetDC(nullptr);
  HDC played = CreateCompatibleDC(screen);
  HBITMAP bm = CreateCompatibleBitmap(screen, 101, 101);
  HGDIOBJ old = SelectObject(played, bm);
  PatBlt(played, 0, 0, 101, 101, WHITENESS);
  RECT whole{0, 0, 101, 101};
  EXPECT_TRUE(PlayEnhMetaFile(played, pict->hMF, &whole));
  for (POINT p : {POINT{2, 2}, POINT{98, 2}, POINT{2, 98}, POINT{98, 98}, POINT{50, 50}}) {
    EXPECT_EQ(PixelAt(s, p.x, p.y), 0u) << "drawn " << p.x << "," << p.y;
    EXPECT_EQ(GetPixel(played, p.x, p.y) & 0xFFFFFF, 0u) << "played " << p.x << "," << p.y;
  }
  SelectObject(played, old);
  DeleteObject(bm);
  DeleteDC(played);
  ReleaseDC(nullptr, screen);
  DeleteEnhMetaFile(pict->hMF);
  GlobalUnlock(mem);
  GlobalFree(mem);
  cairo_surface_destroy(s);
  // Without a selection, and for the whole page, the picture is the paper.
  PageSetPageAttribute(page_, 407, 0);
  for (bool selectedOnly : {true, false}) {
    RECT r{};
    ASSERT_EQ(PageGetPictureRect(page_, selectedOnly, &r), PAGE_OK);
    EXPECT_EQ(r.left, -3000);
    EXPECT_EQ(r.top, 2500);
    EXPECT_EQ(r.right, 3000);
    EXPECT_EQ(r.bottom, -2500);
  }
  EXPECT_NE(PageGetPictureRect(0, true, nullptr), PAGE_OK);
}

TEST_F(PageWindowDrawTest, AClickSelectsWhatLiesUnderThePointer) {
  SendMessageA(window_, PM_SETZOOM, 10, 0);  // 96 pixels to the inch, paper corner at 0,0
  // The graph's middle: page (0, 0) is (3, 2.5) inches from the corner.
  SendMessageA(window_, WM_LBUTTONDOWN, 0, MAKELPARAM(288, 240));
  EXPECT_TRUE(Saw(PAGE_NOTIFY_BUTTON_DOWN));
  EXPECT_TRUE(Saw(PAGE_NOTIFY_CLICK_SELECT));
  EXPECT_EQ(static_cast<PAGEHANDLE>(PageGetPageAttribute(page_, 282, 0)), graph_);
  EXPECT_EQ(PageHitTest(page_, 2900, 2400), 0u);
  SendMessageA(window_, WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5));  // the bare paper
  EXPECT_EQ(PageGetPageAttribute(page_, 303, 0), 0);
}

// A Ctrl+drag on a 3-D graph turns its view, half a degree a pixel, as one
// drag the target hears of once the view changes; the height stops at
// straight above. A 2-D graph
// or a drag without Ctrl turns nothing.
TEST_F(PageWindowDrawTest, ACtrlDragTurnsAThreeDimensionalGraph) {
  SendMessageA(window_, PM_SETZOOM, 10, 0);
  PageSetGraphAttribute(graph_, 616, 0);
  PageSetGraphAttribute(graph_, 617, 0);
  SendMessageA(window_, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, MAKELPARAM(288, 240));
  SendMessageA(window_, WM_LBUTTONUP, MK_CONTROL, MAKELPARAM(318, 240));
  EXPECT_EQ(PageGetGraphAttribute(graph_, 616, 0), 0) << "a 2-D graph stays";
  EXPECT_FALSE(Saw(PAGE_NOTIFY_DRAG_BEGIN));
  // A 3-D graph over the same place.
  PageSetPageAttribute(page_, 277, (5 << 16) | 2);
  PAGEHANDLE g3 = static_cast<PAGEHANDLE>(PageGetPageAttribute(page_, 274, PAGE_KIND_GRAPH));
  ASSERT_NE(g3, graph_);
  RECT r{-2000, 1500, 2000, -1500};
  PageSetGraphAttribute(g3, 11, P(&r));
  PageSetGraphAttribute(g3, 616, 0);
  PageSetGraphAttribute(g3, 617, 0);
  PageSetPageAttribute(page_, 304, 0);
  SendMessageA(window_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(288, 240));
  SendMessageA(window_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(318, 240));
  SendMessageA(window_, WM_LBUTTONUP, 0, MAKELPARAM(318, 240));
  EXPECT_EQ(PageGetGraphAttribute(g3, 616, 0), 0) << "no Ctrl, no turn";
  g_codes.clear();
  SendMessageA(window_, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, MAKELPARAM(288, 240));
  SendMessageA(window_, WM_LBUTTONUP, MK_CONTROL, MAKELPARAM(288, 240));
  EXPECT_FALSE(Saw(PAGE_NOTIFY_DRAG_BEGIN)) << "a Ctrl+click that turns nothing is no drag (no undo step)";
  EXPECT_FALSE(Saw(PAGE_NOTIFY_DRAG_END));
  SendMessageA(window_, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, MAKELPARAM(288, 240));
  EXPECT_EQ(GetCapture(), window_);
  SendMessageA(window_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(318, 230));
  EXPECT_EQ(PageGetGraphAttribute(g3, 616, 0), 150);
  EXPECT_EQ(PageGetGraphAttribute(g3, 617, 0), -50);
  SendMessageA(window_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(288 + 390, 600));
  SendMessageA(window_, WM_LBUTTONUP, 0, MAKELPARAM(288 + 390, 600));
  EXPECT_EQ(PageGetGraphAttribute(g3, 616, 0), 1950 - 3600) << "past half a turn comes round";
  EXPECT_EQ(PageGetGraphAttribute(g3, 617, 0), 900);
  EXPECT_EQ(GetCapture(), nullptr);
  std::vector<int> drags;
  for (int code : g_codes)
    if (code == PAGE_NOTIFY_DRAG_BEGIN || code == PAGE_NOTIFY_DRAG_END) drags.push_back(code);
  EXPECT_EQ(drags, (std::vector<int>{PAGE_NOTIFY_DRAG_BEGIN, PAGE_NOTIFY_DRAG_END}));
  EXPECT_FALSE(Saw(PAGE_NOTIFY_CLICK_SELECT));
  EXPECT_NE(PageGetPageAttribute(page_, 304, 0), 0) << "the page counts as changed";
}

// The line, box and ellipse tools make their object over the drag and
// announce it; a drag that covers nothing makes none.
TEST_F(PageWindowDrawTest, ToolsDrawLinesBoxesAndEllipses) {
  SendMessageA(window_, PM_SETZOOM, 10, 0);  // 96 pixels to the inch, paper corner at 0,0
  auto pageX = [](int px) { return -3000 + px * 1000 / 96; };
  auto pageY = [](int py) { return 2500 - py * 1000 / 96; };
  struct Case {
    LONG tool;
    int x0, y0, x1, y1;  // window pixels, above the graph
    int kind;            // 0: nothing drawn
    LONG shape;
  } cases[] = {
      {3, 24, 24, 72, 72, PAGE_KIND_SOLID, 1},
      {4, 144, 72, 96, 24, PAGE_KIND_SOLID, 2},
      {2, 168, 24, 216, 72, PAGE_KIND_LINE, 0},
      {3, 24, 24, 72, 24, 0, 0},
      {2, 24, 24, 24, 24, 0, 0},
  };
  for (const Case& c : cases) {
    SendMessageA(window_, PM_SETTOOL, c.tool, 0);
    g_drawn = 0;
    size_t before = PageObjectCount();
    SendMessageA(window_, WM_LBUTTONDOWN, 0, MAKELPARAM(c.x0, c.y0));
    SendMessageA(window_, WM_LBUTTONUP, 0, MAKELPARAM(c.x1, c.y1));
    if (!c.kind) {
      EXPECT_EQ(g_drawn, 0u) << c.tool;
      EXPECT_EQ(PageObjectCount(), before) << c.tool;
      continue;
    }
    ASSERT_NE(g_drawn, 0u) << c.tool;
    EXPECT_EQ(PageGetObjectKind(g_drawn), c.kind);
    EXPECT_EQ(PageGetObjectPage(g_drawn), page_);
    if (c.kind == PAGE_KIND_SOLID) {
      RECT r{};
      PageGetObjectAttribute(g_drawn, 11, P(&r));
      EXPECT_EQ(r.left, pageX(std::min(c.x0, c.x1)));
      EXPECT_EQ(r.right, pageX(std::max(c.x0, c.x1)));
      EXPECT_EQ(r.top, pageY(std::min(c.y0, c.y1)));
      EXPECT_EQ(r.bottom, pageY(std::max(c.y0, c.y1)));
      EXPECT_EQ(PageGetObjectAttribute(g_drawn, 3, 0), c.shape);
    } else {
      LONG from[2] = {}, to[2] = {};
      PageGetObjectAttribute(g_drawn, 1547, P(from));
      PageGetObjectAttribute(g_drawn, 1548, P(to));
      EXPECT_EQ(from[0], pageX(c.x0));
      EXPECT_EQ(from[1], pageY(c.y0));
      EXPECT_EQ(to[0], pageX(c.x1));
      EXPECT_EQ(to[1], pageY(c.y1));
    }
  }
  SendMessageA(window_, PM_SETTOOL, 1, 0);
  // The box inks its corner, the ellipse only the middle of its edge.
  cairo_surface_t* s = drawfixture::Render(page_, 96);
  auto inked = [&](int x, int y) {
    for (int dy = -1; dy <= 2; ++dy)
      for (int dx = -1; dx <= 2; ++dx)
        if (PixelAt(s, x + dx, y + dy) != 0xFFFFFFu) return true;
    return false;
  };
  EXPECT_TRUE(inked(24, 24));
  EXPECT_FALSE(inked(96, 24));
  EXPECT_TRUE(inked(120, 24));
  EXPECT_TRUE(inked(192, 48));  // the line's middle
  cairo_surface_destroy(s);
}

// The text tool: a click places a text with the default text attributes,
// the keys type it, and a click elsewhere or Esc ends it; only a typed text
// is kept and announced.
TEST_F(PageWindowDrawTest, TheTextToolPlacesATypedText) {
  ASSERT_TRUE(PageStart(nullptr));
  PAGEHANDLE defaults = PageGetDocumentPage(PageGetDefaultsDocument(nullptr));
  static PAGEHANDLE defaultText;
  defaultText = 0;
  PageSetPageAttribute(defaults, 293, reinterpret_cast<PAGEVALUE>(+[](PAGEHANDLE o, LONG, PAGEVALUE) -> LONG {
                         if (PageGetObjectKind(o) != PAGE_KIND_TEXT) return 0;
                         defaultText = o;
                         return 1;
                       }));
  ASSERT_EQ(PageGetObjectKind(defaultText), PAGE_KIND_TEXT);
  PageSetObjectAttribute(defaultText, 1283, 250);
  PageSetObjectAttribute(defaultText, 1286, 0x0000FF);
  SendMessageA(window_, PM_SETZOOM, 10, 0);  // 96 pixels to the inch, paper corner at 0,0
  SendMessageA(window_, PM_SETTOOL, 5, 0);
  struct Case {
    const char* keys;  // WM_CHAR bytes; \x1b is Esc
    int end;           // 0 a click elsewhere, 1 the Esc key (WM_KEYDOWN), 2 the keys end it, 3 focus leaves
    const char* text;  // null: nothing kept
  } cases[] = {
      {"Hx\bi\r2\xc3\xa9\b\xa9\xc3\xa9", 0, "Hi\n2\xc3\xa9"},
      {"a\x01", 1, "a"},
      {"ab\x1b", 2, "ab"},
      {"", 0, nullptr},
      {"z\b", 1, nullptr},
      {"k", 3, "k"},
      {"", 3, nullptr},
  };
  for (const Case& c : cases) {
    size_t before = PageObjectCount();
    g_drawn = 0;
    g_codes.clear();
    SendMessageA(window_, WM_LBUTTONDOWN, 0, MAKELPARAM(24, 24));
    SendMessageA(window_, WM_LBUTTONUP, 0, MAKELPARAM(24, 24));
    EXPECT_EQ(PageObjectCount(), before + 1) << c.keys;
    for (const char* k = c.keys; *k; ++k) SendMessageA(window_, WM_CHAR, static_cast<unsigned char>(*k), 0);
    if (c.end == 3) {
      EXPECT_EQ(GetFocus(), window_);
      SetFocus(nullptr);
    } else if (c.end == 1) {
      SendMessageA(window_, WM_KEYDOWN, VK_ESCAPE, 0);
    } else if (c.end == 0) {
      SendMessageA(window_, WM_LBUTTONDOWN, 0, MAKELPARAM(250, 250));
      SendMessageA(window_, WM_LBUTTONUP, 0, MAKELPARAM(250, 250));
    }
    EXPECT_EQ(std::count(g_codes.begin(), g_codes.end(), PAGE_NOTIFY_BUTTON_DOWN), 1)
        << "the click that ends the text is the text tool's";
    if (!c.text) {
      EXPECT_EQ(g_drawn, 0u) << c.keys;
      EXPECT_EQ(PageObjectCount(), before) << c.keys;
      continue;
    }
    ASSERT_EQ(PageGetObjectKind(g_drawn), PAGE_KIND_TEXT) << c.keys;
    char text[PAGE_TEXT_CHARS];
    PageGetObjectAttribute(g_drawn, 1280, P(text));
    EXPECT_STREQ(text, c.text);
    EXPECT_EQ(PageGetObjectAttribute(g_drawn, 1283, 0), 250);
    EXPECT_EQ(PageGetObjectAttribute(g_drawn, 1286, 0), 0x0000FF);
    RECT r{};
    PageGetObjectAttribute(g_drawn, 11, P(&r));
    EXPECT_EQ(r.left, -3000 + 250);
    EXPECT_EQ(r.top, 2500 - 250);
    EXPECT_GT(r.right, r.left);
    EXPECT_EQ(r.top - r.bottom, std::strchr(c.text, '\n') ? 600 : 300) << "lines of 1.2 times the size";
  }
  // The kept texts draw where they were placed, in the default colour.
  cairo_surface_t* s = drawfixture::Render(page_, 96);
  bool red = false;
  for (int y = 24; y < 60; ++y)
    for (int x = 24; x < 60; ++x) red = red || (PixelAt(s, x, y) & 0xFFFFFF) == 0xFF0000u;
  EXPECT_TRUE(red);
  cairo_surface_destroy(s);
  // While a text is typed the window shows its caret (here, an empty text's).
  SendMessageA(window_, WM_LBUTTONDOWN, 0, MAKELPARAM(200, 24));
  std::string png = TmpDir() + "/caret.png";
  ASSERT_TRUE(platform::CaptureWindowPng(window_, png));
  s = cairo_image_surface_create_from_png(png.c_str());
  ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(PixelAt(s, 200, 35) & 0xFFFFFF, 0x000000u);
  EXPECT_EQ(PixelAt(s, 203, 35) & 0xFFFFFF, 0xFFFFFFu);
  cairo_surface_destroy(s);
  SendMessageA(window_, PM_SETTOOL, 1, 0);  // ends the text too
  PageStop();
}

}  // namespace

namespace {

// The first point from (x0, y0) towards (x1, y1) where the hit test finds
// that part of that object; false when none does.
bool FindPart(PAGEHANDLE page, PAGEHANDLE object, LONG part, POINT from, POINT to, POINT* at) {
  for (int k = 0; k <= 100; ++k) {
    POINT p{from.x + (to.x - from.x) * k / 100, from.y + (to.y - from.y) * k / 100};
    LONG found = -1;
    if (PageHitPart(page, p.x, p.y, &found) == object && found == part) {
      *at = p;
      return true;
    }
  }
  return false;
}

// What lies under each point of a drawn 2-D graph: the axis's line, ticks,
// tick labels, grid lines and title at each edge, and the plot's symbols and
// line, each as its object and part; the graph's inside is the graph, part
// 0. Attribute 36 answers the part under the page's pointer for the object
// under it (and a plot for its data), 0 for another object.
TEST_F(PageDrawTest, TheHitTestTellsTheDrawnPartsApart) {
  TestPage t;
  t.Column(0, {2, 5, 8});
  t.Column(1, {2, 5, 8});
  t.NewGraph(1, 1, RECT{-2000, 1500, 2000, -1500});
  PAGEHANDLE plot = t.Plot();
  t.Bind(plot, 1, 0), t.Bind(plot, 2, 1);
  PageSetPlotAttribute(plot, 1794, 1);
  PageSetPlotAttribute(plot, 1793, 60);
  PageSetPlotAttribute(plot, 1538, 2);
  const PAGEHANDLE x = t.Axis(0), y = t.Axis(1);
  t.Range(x, 0, 10), t.Range(y, 0, 10);
  t.Title(x, "Time");
  PageSetAxisAttribute(x, 1041, 0x54);  // line, major ticks and labels at the top too
  PageSetAxisAttribute(y, 1034, 4);  // the y axis's major grid, drawn
  PageSetAxisAttribute(y, 1538, 2);
  PageSetAxisAttribute(y, 1034, 1);
  const PAGEHANDLE data = static_cast<PAGEHANDLE>(PageGetPlotAttribute(plot, 833, 0));
  ASSERT_NE(data, 0u);
  // Points on a part: the symbol at (2, 2) and the line from it to (5, 5).
  struct Case {
    POINT at;
    PAGEHANDLE object;
    LONG part;
  } exact[] = {
      {{-1000, -1500}, x, 1025},     // the frame's bottom edge is the x axis line
      {{-2000, 650}, y, 1025},       // its left edge the y axis line
      {{-1200, -900}, data, 2305},   // the symbol at (2, 2)
      {{-600, -450}, data, 2306},    // the line from (2, 2) to (5, 5)
      {{1200, -1100}, t.graph, 0},   // inside, on nothing drawn
  };
  for (const Case& c : exact) {
    LONG part = -1;
    EXPECT_EQ(PageHitPart(t.page, c.at.x, c.at.y, &part), c.object) << c.at.x << "," << c.at.y;
    EXPECT_EQ(part, c.part) << c.at.x << "," << c.at.y;
  }
  // Rows and columns that cross a part somewhere (where the ticks fall is
  // the scale's choice).
  struct Row {
    PAGEHANDLE object;
    LONG part;
    POINT from, to;
  } rows[] = {
      {x, 1026, {-1900, -1540}, {1900, -1540}},  // major ticks below the bottom edge
      {x, 1028, {-1900, -1700}, {1900, -1700}},  // their labels
      {x, 1031, {-1900, 1540}, {1900, 1540}},    // major ticks above the top edge
      {x, 1033, {-1900, 1700}, {1900, 1700}},    // their labels
      {x, 1057, {50, -1750}, {50, -2300}},       // the title, under the labels
      {y, 1045, {-1800, -1400}, {-1800, 1400}},  // the major grid lines
  };
  POINT label{};
  for (const Row& r : rows) {
    POINT at{};
    EXPECT_TRUE(FindPart(t.page, r.object, r.part, r.from, r.to, &at)) << r.part;
    if (r.part == 1028) label = at;
  }
  // Attribute 36: the pointer where the window last saw it.
  PageSetPointer(t.page, label.x, label.y);
  LONG block[4] = {1, 1, 1, 1};
  ASSERT_EQ(PageGetObjectAttribute(x, 36, P(block)), PAGE_OK);
  EXPECT_EQ(block[0], label.x);
  EXPECT_EQ(block[1], label.y);
  EXPECT_EQ(block[2], 1028);
  ASSERT_EQ(PageGetObjectAttribute(y, 36, P(block)), PAGE_OK);
  EXPECT_EQ(block[2], 0);
  PageSetPointer(t.page, -1200, -900);
  ASSERT_EQ(PageGetObjectAttribute(plot, 36, P(block)), PAGE_OK);
  EXPECT_EQ(block[2], 2305);
}

}  // namespace

namespace {

// A plot's regression lines (its function word 794: line, confidence and
// prediction bands) are the parts of its function object, a child of the
// plot of kind 10 made once: a click selects it, and attribute 36 names
// the part. The fit of (1,2) (3,2) (5,6) (7,6) (9,10) is y = x + 0.2; at
// x = 4 its confidence band runs from about 2.3 to 6.1, its prediction
// band from about -0.3 to 8.7.
TEST_F(PageDrawTest, ARegressionLineIsThePartOfItsPlotsFunction) {
  TestPage t;
  t.Column(0, {1, 3, 5, 7, 9});
  t.Column(1, {2, 2, 6, 6, 10});
  t.NewGraph(1, 1, RECT{-2000, 1500, 2000, -1500});
  PAGEHANDLE plot = t.Plot();
  t.Bind(plot, 1, 0), t.Bind(plot, 2, 1);
  PageSetPlotAttribute(plot, 1538, 0);  // symbols only
  PageSetPlotAttribute(plot, 794, 0x10 | 0x20 | 0x40);
  t.Range(t.Axis(0), 0, 10), t.Range(t.Axis(1), 0, 10);
  auto pageY = [](double v) { return static_cast<LONG>(-1500 + v * 300); };
  const LONG x4 = -400;
  LONG part = -1;
  const PAGEHANDLE function = PageHitPart(t.page, x4, pageY(4.2), &part);
  ASSERT_NE(function, 0u);
  EXPECT_EQ(PageGetObjectKind(function), PAGE_KIND_FUNCTION);
  EXPECT_EQ(static_cast<PAGEHANDLE>(PageGetObjectAttribute(function, 41, 0)), plot);
  EXPECT_EQ(part, 2561);
  // It holds nothing of its own: its function and line values are the plot's.
  PageSetPlotAttribute(plot, 1542, RGB(0, 90, 0));
  EXPECT_EQ(PageGetObjectAttribute(function, 1542, 0), RGB(0, 90, 0));
  EXPECT_EQ(PageSetObjectAttribute(function, 2561, 1), PAGE_OK);
  EXPECT_EQ(PageGetPlotAttribute(plot, 2561, 0), 1);
  PageSetPlotAttribute(plot, 2561, 0);
  const size_t objects = PageObjectCount();
  struct Case {
    double y;
    LONG part;
  } cases[] = {{4.2, 2561}, {5.5, 2562}, {7.5, 2564}, {9.5, 0}};
  for (const Case& c : cases) {
    part = -1;
    const PAGEHANDLE hit = PageHitPart(t.page, x4, pageY(c.y), &part);
    EXPECT_EQ(hit, c.part ? function : t.graph) << c.y;
    EXPECT_EQ(part, c.part) << c.y;
  }
  POINT at{};
  EXPECT_TRUE(FindPart(t.page, function, 2563, POINT{x4, pageY(1.5)}, POINT{x4, pageY(3)}, &at));
  EXPECT_EQ(PageObjectCount(), objects) << "one function object for the plot";
  // A click selects the line; attribute 36 answers its part.
  EXPECT_EQ(PageHitTest(t.page, x4, pageY(4.2)), function);
  ASSERT_EQ(PageSetPageAttribute(t.page, 282, static_cast<PAGEVALUE>(function)), PAGE_OK);
  EXPECT_EQ(static_cast<PAGEHANDLE>(PageGetPageAttribute(t.page, 274, PAGE_KIND_FUNCTION)), function);
  PageSetPointer(t.page, x4, pageY(4.2));
  LONG block[4] = {};
  ASSERT_EQ(PageGetObjectAttribute(function, 36, P(block)), PAGE_OK);
  EXPECT_EQ(block[2], 2561);
  // The symbols still come first, and without the line bit nothing is there.
  EXPECT_EQ(PageHitTest(t.page, -800, pageY(2)), plot);
  PageSetPlotAttribute(plot, 794, 0x20 | 0x40);
  part = -1;
  PageHitPart(t.page, x4, pageY(4.2), &part);
  EXPECT_EQ(part, 2562) << "inside the confidence band";
  // Saved and loaded with its page, which keeps it.
  std::string bytes;
  ASSERT_EQ(PageSaveToBytes(t.page, &bytes, PAGE_FORMAT_CURRENT), PAGE_OK);
  ASSERT_EQ(PageLoadFromBytes(t.page, bytes.data(), bytes.size()), PAGE_OK);
  t.graph = static_cast<PAGEHANDLE>(PageGetPageAttribute(t.page, 283, 0));
  plot = t.Plot();
  part = -1;
  const PAGEHANDLE loaded = PageHitPart(t.page, x4, pageY(4.2), &part);
  EXPECT_EQ(PageGetObjectKind(loaded), PAGE_KIND_FUNCTION);
  EXPECT_EQ(static_cast<PAGEHANDLE>(PageGetObjectAttribute(loaded, 41, 0)), plot);
  EXPECT_EQ(part, 2562);
  EXPECT_EQ(PageObjectCount(), objects);
  PageSetPlotAttribute(plot, 794, 0);
  EXPECT_EQ(PageHitTest(t.page, x4, pageY(4.2)), t.graph);
}

// A 3-D graph's axis answers for its tick labels and its title.
TEST_F(PageDrawTest, TheHitTestFindsA3DAxissLabelsAndTitle) {
  TestPage t;
  t.NewGraph(2, 5);
  const PAGEHANDLE x = t.Axis(0);
  t.Title(x, "Distance");
  bool label = false, title = false;
  for (LONG py = 2400; py >= -2400 && !(label && title); py -= 120)
    for (LONG px = -2900; px <= 2900; px += 120) {
      LONG part = 0;
      if (PageHitPart(t.page, px, py, &part) != x) continue;
      label = label || part == 1028;
      title = title || part == 1057;
    }
  EXPECT_TRUE(label);
  EXPECT_TRUE(title);
}

// A graph's title, drawn centred over its frame, is found by a press on it
// (as free texts are), and by the window's selection; beside it is nothing.
TEST_F(PageDrawTest, TheHitTestFindsAGraphsTitle) {
  TestPage t;
  t.NewGraph(1, 1, RECT{-2000, 1800, 2600, -1700});
  const PAGEHANDLE title = t.Text(t.graph, "Growth of the colony", RECT{});
  PageSetGraphAttribute(t.graph, 594, static_cast<PAGEVALUE>(title));
  LONG found = 0, left = 3000, right = -3000;
  for (LONG py = 2400; py >= 1800; py -= 40)
    for (LONG px = -2900; px <= 2900; px += 80) {
      if (PageHitTest(t.page, px, py) != title) continue;
      ++found;
      left = std::min(left, px), right = std::max(right, px);
      LONG part = -1;
      EXPECT_EQ(PageHitPart(t.page, px, py, &part), title);
    }
  EXPECT_GT(found, 0);
  EXPECT_LT(std::abs((left + right) / 2 - 300), 100) << "centred over the frame";
  EXPECT_EQ(PageHitTest(t.page, -2900, 2000), 0u);
}

// An axis side's values read without choosing the side: a side without a
// line answers what its line will (a grid side's draws nothing) and gets
// none; a side with a line answers its line's.
TEST_F(PageDrawTest, ReadingAnAxisSideMakesNoLine) {
  TestPage t;
  t.NewGraph(1, 1);
  const PAGEHANDLE x = t.Axis(0);
  const size_t objects = PageObjectCount();
  EXPECT_EQ(PageGetAxisSideAttribute(x, 4, 1538, 0), 1);
  EXPECT_EQ(PageGetAxisSideAttribute(x, 2, 1537, 0), PageGetAxisSideAttribute(x, 3, 1537, 0));
  EXPECT_EQ(PageObjectCount(), objects);
  EXPECT_EQ(PageGetAxisAttribute(x, 1034, 0), 1);
  PageSetAxisAttribute(x, 1034, 4);
  PageSetAxisAttribute(x, 1538, 3);
  PageSetAxisAttribute(x, 1070, 120);
  PageSetAxisAttribute(x, 1034, 1);
  EXPECT_EQ(PageGetAxisSideAttribute(x, 4, 1538, 0), 3);
  EXPECT_EQ(PageGetAxisSideAttribute(x, 4, 1070, 0), 120);
  EXPECT_EQ(PageGetAxisSideAttribute(x, 1, 1070, 0), 0);
  EXPECT_EQ(PageGetAxisAttribute(x, 1034, 0), 1);
}

// Choosing a tick side (as a double click on ticks or tick labels does)
// gives it a line that draws the ticks as they were: in the axis line's
// colour, a little thinner.
TEST_F(PageDrawTest, ChoosingATickSideChangesNothingDrawn) {
  TestPage t;
  t.NewGraph(1, 1);
  const PAGEHANDLE y = t.Axis(1);
  PageSetAxisAttribute(y, 1542, RGB(200, 0, 0));
  PageSetAxisAttribute(y, 1537, 20);
  cairo_surface_t* before = drawfixture::Render(t.page, 200);
  for (LONG side : {2, 3, 1}) PageSetAxisAttribute(y, 1034, side);
  cairo_surface_t* after = drawfixture::Render(t.page, 200);
  EXPECT_EQ(DifferentFraction(before, after, 0), 0.0);
  EXPECT_EQ(PageGetAxisSideAttribute(y, 2, 1542, 0), RGB(200, 0, 0));
  EXPECT_EQ(PageGetAxisSideAttribute(y, 3, 1537, 0), 16);
  cairo_surface_destroy(before);
  cairo_surface_destroy(after);
}

}  // namespace

namespace {

// A plot whose symbols changed, undone, then clicked on, still draws.
TEST_F(PageWindowDrawTest, APlotUndoneAndClickedStillDraws) {
  SendMessageA(window_, PM_SETZOOM, 10, 0);  // 96 pixels to the inch, paper corner at 0,0
  PAGEHANDLE plot = static_cast<PAGEHANDLE>(PageGetGraphAttribute(graph_, 587, 0));
  for (int a = 0; a < 2; ++a) {
    PAGEHANDLE axis = static_cast<PAGEHANDLE>(PageGetGraphAttribute(graph_, 584, a));
    const double lo = 0, hi = 5;
    PageSetAxisAttribute(axis, 1027, 0xF00000 | 2);
    PageSetAxisAttribute(axis, 1030, P(&lo));
    PageSetAxisAttribute(axis, 1031, P(&hi));
  }
  PageSetPlotAttribute(plot, 1538, 0);
  PageSetPlotAttribute(plot, 1794, 2);
  PageSetPlotAttribute(plot, 1802, RGB(255, 0, 0));
  PageSetPlotAttribute(plot, 1793, 60);
  auto red = [&] {
    cairo_surface_t* s = drawfixture::Render(page_, 200);
    // (2, 4): page (-400, 900).
    uint32_t v = PixelAt(s, (2600 * 200) / 1000, (1600 * 200) / 1000);
    cairo_surface_destroy(s);
    return v == 0xFF0000u;
  };
  ASSERT_TRUE(red());
  SendMessageA(window_, PM_SAVEUNDO, 0, reinterpret_cast<LPARAM>("Graph Properties"));
  PageSetPlotAttribute(plot, 1794, 3);
  SendMessageA(window_, PM_UNDO, 0, 0);
  EXPECT_TRUE(red());
  SendMessageA(window_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(250, 154));
  SendMessageA(window_, WM_LBUTTONUP, 0, MAKELPARAM(250, 154));
  EXPECT_TRUE(red());
  SendMessageA(window_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageA(window_, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_TRUE(red());
}

}  // namespace
