// A graph the Graph Wizard made, exported alone (Export Graph's "selected
// only", as it is for a new graph): the picture holds the whole graph, its
// outermost tick labels too.
#include <cairo.h>

#include <string>

#include "engines/export/page_export.h"
#include "engines/page/page_draw.h"
#include "tests/graphwizard/builder_fixture.h"

namespace {

using namespace graphwizard_test;

std::string TmpPath(const std::string& name) {
  const char* dir = std::getenv("VENNORA_TEST_TMP");
  return std::string(dir ? dir : "/tmp") + "/" + name;
}

// Whether a text part of an axis (tick labels 1028, 1029, 1033, 1034, the
// title 1057) lies under a point.
bool AxisTextAt(PAGEHANDLE page, LONG x, LONG y) {
  LONG part = 0;
  const PAGEHANDLE hit = PageHitPart(page, x, y, &part);
  return hit && PageGetObjectKind(hit) == PAGE_KIND_AXIS &&
         (part == 1028 || part == 1029 || part == 1033 || part == 1034 || part == 1057);
}

// Whether every pixel of the picture's outermost rows and columns is white.
bool BlankEdges(const std::string& png) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return false;
  }
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  const int stride = cairo_image_surface_get_stride(s);
  auto white = [&](int x, int y) {
    return (reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) + y * stride)[x] & 0xFFFFFF) == 0xFFFFFF;
  };
  bool blank = true;
  for (int x = 0; x < w; ++x) blank = blank && white(x, 0) && white(x, h - 1);
  for (int y = 0; y < h; ++y) blank = blank && white(0, y) && white(w - 1, y);
  cairo_surface_destroy(s);
  return blank;
}

// Scatter of x 0..10 and y 0..100: the axes end on labelled ticks, so the
// labels "10" and "100" stand over the frame's corner. No label or title
// may lie beyond the picture (the hit test finds a text up to 30 units off
// its box, so points 31 units outside find none), and the exported
// pictures keep a white edge at low and high resolutions.
TEST_F(BuilderTest, ExportedGraphHoldsItsOutermostTickLabels) {
  Put(0, {0, 2, 4, 6, 8, 10});
  Put(1, {0, 30, 45, 70, 85, 100});
  KRWzdGraphFinish finish(&source_, FALSE);
  finish.SetDataFormat(3);
  finish.SetGraphStyle(1);
  Pick(finish, 0, {0, 1});
  ASSERT_TRUE(finish.Finish());
  const PAGEHANDLE page = PageOf(0);
  const PAGEHANDLE graph = Child(page, 283, 0);
  ASSERT_NE(graph, 0u);
  ASSERT_EQ(PageSetPageAttribute(page, 282, static_cast<PAGEVALUE>(graph)), PAGE_OK);
  RECT shown{};
  ASSERT_EQ(PageGetPictureRect(page, true, &shown), PAGE_OK);
  const LONG off = 31;
  for (LONG x = shown.left - off; x <= shown.right + off; x += 5) {
    EXPECT_FALSE(AxisTextAt(page, x, shown.top + off)) << "above, at x " << x;
    EXPECT_FALSE(AxisTextAt(page, x, shown.bottom - off)) << "below, at x " << x;
  }
  for (LONG y = shown.bottom - off; y <= shown.top + off; y += 5) {
    EXPECT_FALSE(AxisTextAt(page, shown.left - off, y)) << "left, at y " << y;
    EXPECT_FALSE(AxisTextAt(page, shown.right + off, y)) << "right, at y " << y;
  }
  for (int dpi : {72, 96, 300}) {
    const std::string path = TmpPath("graph" + std::to_string(dpi) + ".png");
    picture_export::Options options;
    options.dpi = dpi;
    std::string error;
    ASSERT_TRUE(picture_export::ExportGraphPage(page, picture_export::Format::Png, options, true, path, &error))
        << error;
    EXPECT_TRUE(BlankEdges(path)) << dpi << " dpi";
  }
}

}  // namespace
