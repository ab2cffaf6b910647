// The page window's scroll bars.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engines/page/page_internal.h"
#include "page_test_util.h"
#include "platform/core/winuser.h"
#include "platform/gdi/gdi.h"
#include "run_tool.h"

namespace {

class PageScrollTest : public ::testing::Test {
 protected:
  void SetUp() override {
    before_ = PageObjectCount();
    window_ = PageCreateWindow(nullptr, "Notebook!Graph Page 1", 0, 0, 400, 300, nullptr, 0x10000000);
    ASSERT_NE(window_, nullptr);
    page_ = static_cast<PAGEHANDLE>(Send(PM_GETPAGE));
    ASSERT_EQ(PageGetObjectKind(page_), PAGE_KIND_PAGE);
  }
  void TearDown() override {
    EXPECT_TRUE(PageDestroyWindow(window_));
    EXPECT_EQ(PageObjectCount(), before_);
  }
  LRESULT Send(UINT msg, WPARAM w = 0, LPARAM l = 0) { return SendMessageA(window_, msg, w, l); }
  void Paper(LONG width, LONG height) {
    RECT r{-width / 2, height / 2, width - width / 2, height / 2 - height};
    ASSERT_EQ(PageSetPageAttribute(page_, 11, reinterpret_cast<PAGEVALUE>(&r)), PAGE_OK);
  }
  void Zoom(LONG tenths) {
    POINT origin{0, 0};
    ASSERT_EQ(Send(PM_SETZOOM, static_cast<WPARAM>(tenths), tenths == -10 ? reinterpret_cast<LPARAM>(&origin) : 0),
              PAGE_OK);
  }
  bool Shows(DWORD bar) const { return (static_cast<DWORD>(GetWindowLongA(window_, GWL_STYLE)) & bar) != 0; }
  SCROLLINFO Bar(int which) const {
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
    EXPECT_TRUE(GetScrollInfo(window_, which, &si));
    return si;
  }
  POINT Scroll() {
    POINT p{};
    Send(PM_GETZOOM, 0, reinterpret_cast<LPARAM>(&p));
    return p;
  }
  RECT Client() const {
    RECT r{};
    GetClientRect(window_, &r);
    return r;
  }

  HWND window_ = nullptr;
  PAGEHANDLE page_ = 0;
  size_t before_ = 0;
};

// A bar shows while the zoomed paper reaches past the window along it; the
// room one bar takes can make the paper too wide for the other. Its range is
// the paper in pixels, its page the part in view.
TEST_F(PageScrollTest, BarsFollowTheZoomedPaper) {
  const LONG bar = GetSystemMetrics(SM_CXVSCROLL);
  ASSERT_GT(bar, 0);
  struct Case {
    LONG width, height, zoom;  // thousandths of an inch, tenths
    bool across, down;
  } cases[] = {
      {8500, 11000, -10, false, false},  // fitted: all of it in view
      {3000, 2000, 10, false, false},    // 288 x 192 pixels in 400 x 300
      {3500, 4000, 10, false, true},     // 336 x 384: down only
      {4100, 4000, 10, true, true},      // 394 x 384: too wide once the bar down takes its room
      {5000, 2000, 10, true, false},     // 480 x 192: across only
      {8500, 11000, 10, true, true},
      {8500, 11000, 5, true, true},      // 408 x 528
      {3000, 2000, 20, true, true},      // 576 x 384
  };
  for (const Case& c : cases) {
    Paper(c.width, c.height);
    Zoom(c.zoom);
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " at " << c.zoom);
    EXPECT_EQ(Shows(WS_HSCROLL), c.across);
    EXPECT_EQ(Shows(WS_VSCROLL), c.down);
    const RECT client = Client();
    EXPECT_EQ(client.right, 400 - (c.down ? bar : 0));
    EXPECT_EQ(client.bottom, 300 - (c.across ? bar : 0));
    if (c.across) {
      SCROLLINFO si = Bar(SB_HORZ);
      EXPECT_EQ(si.nMax + 1, (c.width * 96 * c.zoom / 10 + 500) / 1000);
      EXPECT_EQ(static_cast<LONG>(si.nPage), client.right);
    }
    if (c.down) {
      SCROLLINFO si = Bar(SB_VERT);
      EXPECT_EQ(si.nMax + 1, (c.height * 96 * c.zoom / 10 + 500) / 1000);
      EXPECT_EQ(static_cast<LONG>(si.nPage), client.bottom);
    }
  }
}

// WM_VSCROLL and WM_HSCROLL move the paper by lines, windows less a line,
// to the thumb or to an end, never past the paper; the bar follows.
TEST_F(PageScrollTest, ScrollMessagesMoveThePaper) {
  Paper(8500, 11000);  // 816 x 1056 pixels at 100%
  Zoom(10);
  const RECT client = Client();
  const LONG lastY = 1056 - client.bottom, lastX = 816 - client.right;
  struct Step {
    UINT message;
    WORD code, position;
    LONG expected;
  } steps[] = {
      {WM_VSCROLL, SB_LINEUP, 0, 0},  // already at the top
      {WM_VSCROLL, SB_LINEDOWN, 0, 16},
      {WM_VSCROLL, SB_PAGEDOWN, 0, 16 + client.bottom - 16},
      {WM_VSCROLL, SB_PAGEUP, 0, 16},
      {WM_VSCROLL, SB_THUMBTRACK, 300, 300},
      {WM_VSCROLL, SB_THUMBPOSITION, 500, 500},
      {WM_VSCROLL, SB_ENDSCROLL, 0, 500},
      {WM_VSCROLL, SB_THUMBPOSITION, 5000, lastY},
      {WM_VSCROLL, SB_TOP, 0, 0},
      {WM_VSCROLL, SB_BOTTOM, 0, lastY},
      {WM_VSCROLL, SB_LINEDOWN, 0, lastY},
      {WM_HSCROLL, SB_LINERIGHT, 0, 16},
      {WM_HSCROLL, SB_PAGERIGHT, 0, 16 + client.right - 16},
      {WM_HSCROLL, SB_RIGHT, 0, lastX},
      {WM_HSCROLL, SB_LINELEFT, 0, lastX - 16},
      {WM_HSCROLL, SB_LEFT, 0, 0},
  };
  for (const Step& s : steps) {
    Send(s.message, MAKEWPARAM(s.code, s.position), 0);
    const bool vertical = s.message == WM_VSCROLL;
    const POINT at = Scroll();
    EXPECT_EQ(vertical ? at.y : at.x, s.expected) << (vertical ? "down" : "across") << " code " << s.code;
    EXPECT_EQ(GetScrollPos(window_, vertical ? SB_VERT : SB_HORZ), s.expected);
  }
  EXPECT_EQ(Scroll().y, lastY) << "scrolling across leaves the place down the paper";
  // A fitted page does not scroll.
  Zoom(-10);
  Send(WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(Scroll().y, 0);
}

// A window grown past the paper drops its bars and shows the paper from its
// corner; shrunk again, the bars come back.
TEST_F(PageScrollTest, ResizingTheWindowSetsTheBarsAgain) {
  Paper(8500, 11000);
  Zoom(10);
  Send(WM_VSCROLL, SB_BOTTOM, 0);
  Send(WM_HSCROLL, SB_RIGHT, 0);
  ASSERT_GT(Scroll().y, 0);
  ASSERT_TRUE(MoveWindow(window_, 0, 0, 900, 1100, FALSE));
  EXPECT_FALSE(Shows(WS_HSCROLL));
  EXPECT_FALSE(Shows(WS_VSCROLL));
  EXPECT_EQ(Scroll().x, 0);
  EXPECT_EQ(Scroll().y, 0);
  ASSERT_TRUE(MoveWindow(window_, 0, 0, 900, 600, FALSE));
  EXPECT_FALSE(Shows(WS_HSCROLL));
  EXPECT_TRUE(Shows(WS_VSCROLL));
  EXPECT_EQ(Bar(SB_VERT).nPage, 600u);
  // A wider paper than before: the bar across comes at the next painting.
  Paper(10000, 11000);
  UpdateWindow(window_);
  InvalidateRect(window_, nullptr, FALSE);
  UpdateWindow(window_);
  EXPECT_TRUE(Shows(WS_HSCROLL));
}

// The window with both bars, scrolled to the middle of a page with a box on
// it, against its reference picture (VENNORA_UPDATE_GOLDEN writes it anew).
TEST_F(PageScrollTest, BarsLookAsTheReference) {
  Paper(6000, 5000);  // 576 x 480 pixels at 100%
  PAGEHANDLE box = PageCreateChildObject(page_, PAGE_KIND_SOLID);
  RECT r{-1000, 1000, 1000, -1000};
  ASSERT_EQ(PageSetObjectAttribute(box, 11, reinterpret_cast<PAGEVALUE>(&r)), PAGE_OK);
  Zoom(10);
  Send(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 95), 0);
  Send(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 97), 0);
  const char* dir = std::getenv("VENNORA_TEST_TMP");
  const std::string tmp = dir ? dir : "/tmp";
  std::filesystem::create_directories(tmp);
  const std::string out = tmp + "/page_scroll_bars.png";
  const std::string golden = std::string(VENNORA_SOURCE_DIR) + "/tests/page/golden/page_scroll_bars.png";
  ASSERT_TRUE(platform::CaptureWindowPng(window_, out));
  if (std::getenv("VENNORA_UPDATE_GOLDEN")) {
    std::filesystem::copy_file(out, golden, std::filesystem::copy_options::overwrite_existing);
    return;
  }
  std::string count;
  const int rc = RunTool({"compare", "-metric", "AE", "-fuzz", "12%", golden, out, tmp + "/page_scroll_bars_diff.png"}, &count);
  ASSERT_TRUE(rc == 0 || rc == 1) << "compare failed: " << count;
  EXPECT_LT(std::atof(count.c_str()), 600) << "pixels differing from the reference: " << count;  // 0.5% of 400 x 300
}

}  // namespace
