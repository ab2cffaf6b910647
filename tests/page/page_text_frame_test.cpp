// Texts standing on the page are drawn inside the frame their measure gives
// them (the frame their handles sit on), in the page window at every zoom and
// in the pictures made of the page: cairo pictures and recorded drawings.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "draw_fixture.h"
#include "engines/page/page_canvas.h"
#include "platform/core/winuser.h"
#include "platform/gdi/gdi.h"

namespace {

using drawfixture::P;

std::string TmpDir() {
  const char* d = std::getenv("VENNORA_TEST_TMP");
  std::string dir = d ? d : "/tmp";
  std::filesystem::create_directories(dir);
  return dir;
}

// 6 x 5 inch paper, its top-left corner at (-3000, 2500).
constexpr RECT kPaper{-3000, 2500, 3000, -2500};

struct TextCase {
  const char* what;
  const char* text;
  LONG size;   // thousandths of an inch
  bool bold;
  LONG align;  // 0 left, 1 centre, 2 right
  LONG spacing = 100;  // line spacing, percent
};

// Texts half an inch apart down the paper's left side, each taking the size
// its words give it; one with a line spacing of its own, tall, at the top of
// the right half.
const TextCase kTexts[] = {
    {"plain", "Hamburgefonstiv WWW", 167, false, 0},
    {"bold", "Bold Weight MMM", 167, true, 0},
    {"long", "A longer line whose letters add up along it, 1234567890", 167, false, 0},
    {"right-aligned", "Right aligned Www", 140, false, 2},
    {"multi-line", "Two lines\r\nof text, the second longer", 200, false, 0},
    {"wide-spaced", "Three lines\r\nset wide\r\napart", 120, false, 0, 250},
};

std::vector<PAGEHANDLE> AddTexts(PAGEHANDLE page) {
  std::vector<PAGEHANDLE> out;
  LONG top = 2300;
  for (const TextCase& c : kTexts) {
    PAGEHANDLE t = PageCreateChildObject(page, PAGE_KIND_TEXT);
    const bool spaced = c.spacing != 100;
    const RECT at = spaced ? RECT{200, 2300, 200, 2300} : RECT{-2800, top, -2800, top};
    PageSetObjectAttribute(t, 11, P(&at));
    PageSetObjectAttribute(t, 1283, c.size);
    PageSetObjectAttribute(t, 1284, c.align);
    if (c.bold) PageSetObjectAttribute(t, 1317, 1);
    if (spaced) PageSetObjectAttribute(t, 1319, c.spacing);
    PageSetObjectAttribute(t, 1280, P(c.text));
    out.push_back(t);
    if (!spaced) top -= 500;
  }
  return out;
}

bool Dark(cairo_surface_t* s, int x, int y) {
  const unsigned char* p = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s) + x * 4;
  return p[0] + p[1] + p[2] < 3 * 192;
}

// The texts' ink in a picture of the paper at ppi pixels to the inch, its
// corner at pixel (0, 0), lies within each text's frame (a pixel of
// smoothing aside) and reaches its right end within a fifth of the size (and
// a pixel).
void ExpectInkInFrames(cairo_surface_t* s, double ppi, const std::vector<PAGEHANDLE>& texts, const std::string& where) {
  ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS) << where;
  cairo_surface_flush(s);
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  for (size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(where + ", " + kTexts[i].what);
    RECT r{};
    PageGetObjectAttribute(texts[i], 11, P(&r));
    const double fx0 = (r.left - kPaper.left) * ppi / 1000, fx1 = (r.right - kPaper.left) * ppi / 1000;
    const double fy0 = (kPaper.top - r.top) * ppi / 1000, fy1 = (kPaper.top - r.bottom) * ppi / 1000;
    // Looked for a tenth of an inch around the frame, short of the next text.
    const double around = std::max(2.0, ppi / 10);
    int ix0 = w, ix1 = -1, iy0 = h, iy1 = -1;
    for (int y = std::max(0, static_cast<int>(fy0 - around)); y < std::min(h, static_cast<int>(fy1 + around)); ++y)
      for (int x = std::max(0, static_cast<int>(fx0 - around)); x < std::min(w, static_cast<int>(fx1 + around)); ++x)
        if (Dark(s, x, y)) ix0 = std::min(ix0, x), ix1 = std::max(ix1, x), iy0 = std::min(iy0, y), iy1 = std::max(iy1, y);
    ASSERT_GE(ix1, 0) << "nothing drawn";
    EXPECT_GE(ix0, fx0 - 1);
    EXPECT_LE(ix1 + 1, fx1 + 1);
    EXPECT_GE(iy0, fy0 - 1);
    EXPECT_LE(iy1 + 1, fy1 + 1);
    EXPECT_GE(ix1 + 2, fx1 - kTexts[i].size * ppi / 1000 / 5) << "the text fills its frame";
  }
}

class PageTextFrameTest : public ::testing::Test {
 protected:
  void SetUp() override { before_ = PageObjectCount(); }
  void TearDown() override { EXPECT_EQ(PageObjectCount(), before_); }
  size_t before_ = 0;
};

// The page window at 20%, 100%, 200% and 400%, scrolled to the paper's corner.
TEST_F(PageTextFrameTest, TextsLieInTheirFramesAtEveryZoom) {
  HWND window = PageCreateWindow(nullptr, "Graph Page 1", 0, 0, 2000, 1150, nullptr, 0x10000000);
  ASSERT_NE(window, nullptr);
  auto page = static_cast<PAGEHANDLE>(SendMessageA(window, PM_GETPAGE, 0, 0));
  PageSetPageAttribute(page, 11, P(&kPaper));
  const std::vector<PAGEHANDLE> texts = AddTexts(page);
  for (LONG zoom : {2, 10, 20, 40}) {
    POINT corner{0, 0};
    SendMessageA(window, PM_SETZOOM, static_cast<WPARAM>(zoom), reinterpret_cast<LPARAM>(&corner));
    InvalidateRect(window, nullptr, FALSE);
    const std::string png = TmpDir() + "/text_frames_" + std::to_string(zoom * 10) + ".png";
    ASSERT_TRUE(platform::CaptureWindowPng(window, png));
    cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
    ExpectInkInFrames(s, 96.0 * zoom / 10, texts, "zoom " + std::to_string(zoom * 10) + "%");
    cairo_surface_destroy(s);
  }
  PageDestroyWindow(window);
}

// Cairo pictures (PNG export) and the recorded drawing (EMF and the
// clipboard's picture) played at two sizes.
TEST_F(PageTextFrameTest, TextsLieInTheirFramesInPictures) {
  drawfixture::TestPage t;
  PageSetPageAttribute(t.page, 11, P(&kPaper));
  const std::vector<PAGEHANDLE> texts = AddTexts(t.page);
  for (double dpi : {30.0, 96.0, 300.0}) {
    cairo_surface_t* s = drawfixture::Render(t.page, dpi);
    ExpectInkInFrames(s, dpi, texts, "picture at " + std::to_string(static_cast<int>(dpi)));
    cairo_surface_destroy(s);
  }
  HENHMETAFILE mf = PageRecordDrawing(t.page, FALSE, nullptr);
  ASSERT_NE(mf, nullptr);
  HDC screen = GetDC(nullptr);
  for (double dpi : {100.0, 250.0}) {
    const int w = static_cast<int>(6 * dpi), h = static_cast<int>(5 * dpi);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bm = CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ old = SelectObject(mem, bm);
    RECT all{0, 0, w, h};
    FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ASSERT_TRUE(PlayEnhMetaFile(mem, mf, &all));
    const std::string png = TmpDir() + "/text_frames_played_" + std::to_string(static_cast<int>(dpi)) + ".png";
    ASSERT_TRUE(platform::WriteDcPng(mem, png));
    SelectObject(mem, old);
    DeleteObject(bm);
    DeleteDC(mem);
    cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
    ExpectInkInFrames(s, dpi, texts, "recording played at " + std::to_string(static_cast<int>(dpi)));
    cairo_surface_destroy(s);
  }
  ReleaseDC(nullptr, screen);
  DeleteEnhMetaFile(mf);
}


// Characters are placed one by one unless several beyond ASCII make one
// cluster (a letter and its combining mark): such a line is written whole.
TEST(PageTextMeasure, CharacterStartsExceptForJoinedClusters) {
  const struct {
    const char* text;
    bool placed;
  } cases[] = {
      {"office", true},           // an ASCII ligature still goes letter by letter
      {"Caf\xC3\xA9", true},      // a precomposed letter
      {"Cafe\xCC\x81", false},    // e and a combining acute
      {"\xCE\xB1\xCE\xB2", true},  // Greek letters
  };
  pageengine::FontStyle font;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    double w = 0, h = 0;
    std::vector<double> starts;
    pageengine::MeasurePageText(c.text, font, &w, &h, &starts);
    EXPECT_GT(w, 0);
    EXPECT_EQ(starts.size(), c.placed ? std::strlen(c.text) + 1 : 0u);
  }
}

}  // namespace
