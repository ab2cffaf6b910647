// Drawing through device contexts: shapes, pens, brushes, text, raster
// operations, clipping, coordinates and bitmaps.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/gdi/gdi.h"
#include "tests/gdi/gdi_test_util.h"
#include "tests/gdi/sample_drawing.h"

namespace {

// A memory context on a white bitmap of the given size.
struct Canvas {
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  Canvas(int w, int h) {
    dc = CreateCompatibleDC(nullptr);
    HDC screen = GetDC(nullptr);
    bitmap = CreateCompatibleBitmap(screen, w, h);
    ReleaseDC(nullptr, screen);
    old = SelectObject(dc, bitmap);
    RECT r{0, 0, w, h};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
};

TEST(Drawing, SampleMatchesTheReferencePicture) {
  Canvas c(320, 240);
  gdi_test::DrawSample(c.dc);
  std::string path = gdi_test::TempPath("sample.png");
  ASSERT_TRUE(platform::WriteDcPng(c.dc, path));
  // Antialiased edges and font versions may move a few pixels.
  long differ = gdi_test::DifferentPixels(path, gdi_test::SourcePath("tests/gdi/data/sample.png"), 10);
  ASSERT_GE(differ, 0) << "ImageMagick compare failed";
  EXPECT_LE(differ, 150);
}

}  // namespace
