// The main window's toolbars: every button has a picture of its own in each
// of the bar's strips and a status-line prompt with a tip, and the Standard
// bar looks as reviewed at 100% (tests/mainframe/pictures/standard_bar.png;
// VENNORA_UPDATE_PICTURES writes it anew).
#include <filesystem>
#include <fstream>
#include <set>

#include "fixture.h"
#include "platform/core/resources.h"
#include "platform/gdi/gdi.h"

using namespace frametest;

namespace {

HINSTANCE Module() { return GetModuleHandleA(nullptr); }

struct Bar {
  UINT toolbar;
  std::vector<UINT> strips;  // the bitmaps the frame loads for it
};

// The bars with their colour and grey strips, small and large.
const Bar kBars[] = {
    {370, {370}},
    {364, {239, 275, 277, 276}},
    {366, {256, 278, 280, 279}},
    {368, {236, 281, 283, 282}},
    {362, {259, 293}},
    {360, {260, 294}},
    {345, {345}},
    {347, {347}},
};

constexpr COLORREF kFace = RGB(192, 192, 192);

// Each button's cell of the strip draws something, and no two cells of a
// strip are alike.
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
      BITMAP info{};
      ASSERT_TRUE(GetObjectA(bitmap, sizeof info, &info));
      // Large strips are drawn half as large again as the bar's images.
      const bool large = info.bmHeight != t->imageHeight;
      const int cx = large ? t->imageWidth * 3 / 2 : t->imageWidth;
      EXPECT_EQ(info.bmWidth, static_cast<LONG>(cx * buttons));
      HDC dc = CreateCompatibleDC(nullptr);
      HGDIOBJ old = SelectObject(dc, bitmap);
      std::set<std::string> cells;
      for (size_t b = 0; b < buttons; ++b) {
        std::string pixels;
        int painted = 0;
        for (int y = 0; y < info.bmHeight; ++y)
          for (int x = 0; x < cx; ++x) {
            COLORREF c = GetPixel(dc, static_cast<int>(b) * cx + x, y);
            painted += c != kFace;
            pixels += std::to_string(c) + ",";
          }
        EXPECT_GT(painted, cx * info.bmHeight / 10) << "button " << b;
        EXPECT_TRUE(cells.insert(pixels).second) << "button " << b << " looks like another";
      }
      SelectObject(dc, old);
      DeleteDC(dc);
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

long DifferentPixels(const std::string& a, const std::string& b) {
  std::string out = TmpPath("bar_compare.txt");
  std::string cmd = "compare -metric AE -fuzz 10% '" + a + "' '" + b + "' null: 2> '" + out + "'";
  if (std::system(cmd.c_str()) == -1) return -1;
  std::ifstream in(out);
  long n = -1;
  return in >> n ? n : -1;
}

HWND FindBar(HWND frame, int id) {
  struct Search {
    int id;
    HWND found;
  } search{id, nullptr};
  EnumChildWindows(
      frame,
      [](HWND w, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        char cls[64] = "";
        GetClassNameA(w, cls, sizeof cls);
        if (GetDlgCtrlID(w) != s->id || std::string(cls) != "ToolbarWindow32") return TRUE;
        s->found = w;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

TEST_F(FrameTest, StandardBarLooksAsReviewed) {
  ::MoveWindow(frame()->m_hWnd, 0, 0, 900, 500, TRUE);
  frame()->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE);
  HWND bar = FindBar(frame()->m_hWnd, 370);
  ASSERT_NE(bar, nullptr);
  const std::string shot = TmpPath("standard_bar.png");
  std::string error;
  ASSERT_TRUE(platform::CaptureWindowPng(bar, shot, &error)) << error;
  const std::string reference = std::string(VENNORA_SOURCE_DIR) + "/tests/mainframe/pictures/standard_bar.png";
  if (std::getenv("VENNORA_UPDATE_PICTURES")) {
    std::filesystem::copy_file(shot, reference, std::filesystem::copy_options::overwrite_existing);
    return;
  }
  ASSERT_TRUE(std::filesystem::exists(reference)) << reference;
  RECT r{};
  ::GetWindowRect(bar, &r);
  const long differing = DifferentPixels(shot, reference);
  EXPECT_GE(differing, 0);
  EXPECT_LE(differing, (r.right - r.left) * (r.bottom - r.top) / 100) << shot << " differs from " << reference;
}

}  // namespace
