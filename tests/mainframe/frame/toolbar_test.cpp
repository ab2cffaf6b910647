// The main window's toolbars: every button has a picture of its own in each
// of the bar's strips and a status-line prompt with a tip (picture_test.cpp
// holds the Standard bar's picture).
#include <set>

#include "fixture.h"
#include "platform/core/resources.h"
#include "platform/gdi/gdi.h"
#include "tests/mainframe/frame/strip_check.h"

using namespace frametest;

namespace {

HINSTANCE Module() { return GetModuleHandleA(nullptr); }

struct Bar {
  UINT toolbar;
  std::vector<UINT> strips;  // the bitmaps the frame loads for it
};

// The bars with their colour and grey strips, small and large.
const Bar kBars[] = {
    {370, {370, 128, 270, 273, 274}},
    {364, {239, 275, 277, 276}},
    {366, {256, 278, 280, 279}},
    {368, {236, 281, 283, 282}},
    {362, {259, 293}},
    {360, {260, 294}},
    {345, {345}},
    {347, {347}},
};

using strip_check::Cell;
using strip_check::Cells;

void ExpectDoubleRendition(HBITMAP bitmap, UINT id) { strip_check::ExpectDoubleRendition(Module(), bitmap, id); }

// Each button's cell of the strip draws something, and no two cells of a
// strip are alike; each strip comes drawn twice as large as well, for
// displays of scale 2.
TEST_F(FrameTest, EveryToolbarButtonHasAPictureOfItsOwnInEveryStrip) {
  for (const Bar& bar : kBars) {
    const platform::ToolBarTemplate* t = platform::FindToolBar(Module(), MAKEINTRESOURCEA(bar.toolbar));
    ASSERT_NE(t, nullptr) << bar.toolbar;
    size_t buttons = 0;
    for (UINT id : t->ids) buttons += id != 0;
    for (UINT strip : bar.strips) {
      SCOPED_TRACE("bar " + std::to_string(bar.toolbar) + ", bitmap " + std::to_string(strip));
      HBITMAP bitmap = LoadBitmapA(Module(), MAKEINTRESOURCEA(strip));
      ASSERT_NE(bitmap, nullptr);
      ExpectDoubleRendition(bitmap, strip);
      BITMAP info{};
      ASSERT_TRUE(GetObjectA(bitmap, sizeof info, &info));
      // Large strips are drawn half as large again as the bar's images.
      const bool large = info.bmHeight != t->imageHeight;
      const int cx = large ? t->imageWidth * 3 / 2 : t->imageWidth;
      EXPECT_EQ(info.bmWidth, static_cast<LONG>(cx * buttons));
      std::set<std::string> seen;
      std::vector<Cell> cells = Cells(bitmap, cx, buttons);
      for (size_t b = 0; b < buttons; ++b) {
        EXPECT_GT(cells[b].painted, cx * info.bmHeight / 10) << "button " << b;
        EXPECT_TRUE(seen.insert(cells[b].pixels).second) << "button " << b << " looks like another";
      }
      DeleteObject(bitmap);
    }
  }
}

// The graph palettes (KMainFrame's table: the toolbar, and the bitmap the
// palette loads; both numbers carry the strip): every button has a picture,
// at both scales. Some styles share a picture.
TEST_F(FrameTest, EveryGraphPaletteButtonHasAPictureAtBothScales) {
  const std::pair<UINT, UINT> palettes[] = {{373, 375}, {389, 388}, {379, 381}, {733, 732}, {391, 393}, {395, 394},
                                            {382, 384}, {385, 387}, {376, 378}, {398, 397}, {724, 725}};
  for (auto [toolbar, strip] : palettes) {
    const platform::ToolBarTemplate* t = platform::FindToolBar(Module(), MAKEINTRESOURCEA(toolbar));
    ASSERT_NE(t, nullptr) << toolbar;
    const size_t buttons = t->ids.size();
    for (UINT id : {toolbar, strip}) {
      SCOPED_TRACE("palette " + std::to_string(toolbar) + ", bitmap " + std::to_string(id));
      HBITMAP bitmap = LoadBitmapA(Module(), MAKEINTRESOURCEA(id));
      ASSERT_NE(bitmap, nullptr);
      BITMAP info{};
      ASSERT_TRUE(GetObjectA(bitmap, sizeof info, &info));
      EXPECT_EQ(info.bmWidth, static_cast<LONG>(t->imageWidth * buttons));
      EXPECT_EQ(info.bmHeight, t->imageHeight);
      ExpectDoubleRendition(bitmap, id);
      std::vector<Cell> cells = Cells(bitmap, t->imageWidth, buttons);
      for (size_t b = 0; b < buttons; ++b)
        EXPECT_GT(cells[b].painted, t->imageWidth * t->imageHeight / 20) << "button " << b;
      DeleteObject(bitmap);
    }
  }
}

// The status line shows the prompt while the pointer is on a button, the tip
// shows its name.
TEST_F(FrameTest, EveryToolbarButtonHasAPromptAndATip) {
  for (UINT toolbar : {370u, 364u, 366u, 368u, 362u, 360u, 347u}) {
    const platform::ToolBarTemplate* t = platform::FindToolBar(Module(), MAKEINTRESOURCEA(toolbar));
    ASSERT_NE(t, nullptr) << toolbar;
    for (UINT id : t->ids) {
      if (!id) continue;
      char text[256] = "";
      LoadStringA(Module(), id, text, sizeof text);
      const std::string s = text;
      const size_t newline = s.find('\n');
      ASSERT_NE(newline, std::string::npos) << "bar " << toolbar << ", button " << id << ": \"" << s << "\"";
      EXPECT_GT(newline, 0u) << id;
      EXPECT_LT(newline + 1, s.size()) << id;
    }
  }
}

}  // namespace
