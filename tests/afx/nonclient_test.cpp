// Frames of windows: what the styles take from the client area, hit testing,
// the caption buttons, window scroll bars and scrolling a window's pixels.
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/nonclient.h"
#include "platform/core/uidriver.h"
#include "platform/gdi/gdi.h"

namespace {

struct Heard {
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<Heard> g_heard;

LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_SIZE || msg == WM_VSCROLL || msg == WM_HSCROLL || msg == WM_CLOSE || msg == WM_SYSCOMMAND ||
      msg == WM_COMMAND)
    g_heard.push_back({msg, wParam, lParam});
  if (msg == WM_CLOSE) return 0;  // kept for the test
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class Frames : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc{};
      wc.lpfnWndProc = RecordingProc;
      wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
      wc.lpszClassName = "FramesTest";
      RegisterClassA(&wc);
      registered = true;
    }
    g_heard.clear();
  }
  void TearDown() override {
    for (HWND h : made_) DestroyWindow(h);
  }
  HWND Make(DWORD style, DWORD exStyle = 0, HWND parent = nullptr, int w = 300, int h = 200) {
    HWND hwnd = CreateWindowExA(exStyle, "FramesTest", "Frame", style, 10, 20, w, h, parent, nullptr, nullptr, nullptr);
    if (!parent) made_.push_back(hwnd);
    return hwnd;
  }
  static LPARAM Screen(HWND hwnd, int x, int y) {
    // (x, y) in window coordinates, as a screen point.
    platform::NonClientLayout l;
    platform::GetNonClientLayout(hwnd, &l);
    POINT p{x - l.client.left, y - l.client.top};
    ClientToScreen(hwnd, &p);
    return MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
  }
  static POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
  std::vector<HWND> made_;
};

TEST_F(Frames, StylesTakeTheirShareOfTheWindow) {
  const auto& m = platform::Metrics();
  struct Case {
    DWORD style, exStyle;
    bool menu;
    RECT client;  // in window coordinates, for a 300 x 200 window
  } cases[] = {
      {WS_POPUP, 0, false, {0, 0, 300, 200}},
      {WS_POPUP | WS_BORDER, 0, false, {1, 1, 299, 199}},
      {WS_POPUP | WS_CAPTION, 0, false, {1, 1 + m.caption, 299, 199}},
      {WS_OVERLAPPEDWINDOW, 0, true, {3, 3 + m.caption + m.menuBar, 297, 197}},
      {WS_POPUP, WS_EX_CLIENTEDGE, false, {1, 1, 299, 199}},
      {WS_POPUP | WS_VSCROLL | WS_HSCROLL, 0, false, {0, 0, 300 - m.scrollBar, 200 - m.scrollBar}},
  };
  for (const Case& c : cases) {
    HWND h = Make(c.style, c.exStyle);
    if (c.menu) {
      HMENU bar = CreateMenu();
      AppendMenuA(bar, MF_STRING, 100, "&File");
      SetMenu(h, bar);
    }
    RECT client, window;
    GetClientRect(h, &client);
    GetWindowRect(h, &window);
    SCOPED_TRACE(testing::Message() << std::hex << c.style << " " << c.exStyle);
    EXPECT_EQ(window.right - window.left, 300);
    EXPECT_EQ(client.right, c.client.right - c.client.left);
    EXPECT_EQ(client.bottom, c.client.bottom - c.client.top);
    POINT origin{0, 0};
    ClientToScreen(h, &origin);
    EXPECT_EQ(origin.x, 10 + c.client.left);
    EXPECT_EQ(origin.y, 20 + c.client.top);
    // AdjustWindowRectEx gives the window back from the client (scroll bars
    // are not counted).
    RECT r = c.client;
    AdjustWindowRectEx(&r, c.style & ~(WS_VSCROLL | WS_HSCROLL), c.menu, c.exStyle);
    if (!(c.style & WS_VSCROLL)) {
      EXPECT_EQ(r.left, 0);
      EXPECT_EQ(r.top, 0);
      EXPECT_EQ(r.right, 300);
      EXPECT_EQ(r.bottom, 200);
    }
  }
}

TEST_F(Frames, SizeCarriesTheClientSizeAndChildrenSitInTheClientArea) {
  HWND h = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  g_heard.clear();
  MoveWindow(h, 0, 0, 400, 300, TRUE);
  RECT client;
  GetClientRect(h, &client);
  ASSERT_FALSE(g_heard.empty());
  EXPECT_EQ(g_heard.back().msg, WM_SIZE);
  EXPECT_EQ(LOWORD(g_heard.back().lParam), client.right);
  EXPECT_EQ(HIWORD(g_heard.back().lParam), client.bottom);
  EXPECT_LT(client.bottom, 300);
  // A child at (5, 5) of the client area is on the screen below the caption.
  HWND child = Make(WS_CHILD | WS_VISIBLE | WS_BORDER, 0, h, 50, 40);
  MoveWindow(child, 5, 5, 50, 40, TRUE);
  POINT p{0, 0};
  ClientToScreen(child, &p);
  POINT frameOrigin{0, 0};
  ClientToScreen(h, &frameOrigin);
  EXPECT_EQ(p.x, frameOrigin.x + 5 + 1);
  EXPECT_EQ(p.y, frameOrigin.y + 5 + 1);
  EXPECT_EQ(GetAncestor(child, GA_ROOT), h);
  EXPECT_EQ(GetAncestor(child, GA_PARENT), h);
}

TEST_F(Frames, HitTestsAndCaptionButtons) {
  HWND h = Make(WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_VISIBLE);
  platform::NonClientLayout l;
  ASSERT_TRUE(platform::GetNonClientLayout(h, &l));
  struct Probe {
    POINT at;
    LRESULT hit;
  } probes[] = {
      {Centre(l.client), HTCLIENT},      {Centre(l.closeButton), HTCLOSE},   {Centre(l.maxButton), HTMAXBUTTON},
      {Centre(l.minButton), HTMINBUTTON}, {{40, l.caption.top + 5}, HTCAPTION}, {Centre(l.vscroll), HTVSCROLL},
      {{0, 100}, HTLEFT},                 {{299, 199}, HTBOTTOMRIGHT},        {{150, 0}, HTTOP},
      {{400, 10}, HTNOWHERE},
  };
  for (const Probe& p : probes)
    EXPECT_EQ(SendMessageA(h, WM_NCHITTEST, 0, Screen(h, p.at.x, p.at.y)), p.hit) << p.at.x << "," << p.at.y;

  // The buttons: maximise, restore, minimise, close.
  auto press = [&](const RECT& r, LRESULT hit) {
    POINT c = Centre(r);
    SendMessageA(h, WM_NCLBUTTONDOWN, static_cast<WPARAM>(hit), Screen(h, c.x, c.y));
  };
  press(l.maxButton, HTMAXBUTTON);
  EXPECT_TRUE(IsZoomed(h));
  platform::GetNonClientLayout(h, &l);
  press(l.maxButton, HTMAXBUTTON);
  EXPECT_FALSE(IsZoomed(h));
  platform::GetNonClientLayout(h, &l);
  press(l.minButton, HTMINBUTTON);
  EXPECT_TRUE(IsIconic(h));
  ShowWindow(h, SW_RESTORE);
  platform::GetNonClientLayout(h, &l);
  g_heard.clear();
  press(l.closeButton, HTCLOSE);
  ASSERT_FALSE(g_heard.empty());
  EXPECT_EQ(g_heard.back().msg, WM_CLOSE);
}

TEST_F(Frames, ScrollBarsComeWithTheRangeAndAnswerClicks) {
  const auto& m = platform::Metrics();
  HWND h = Make(WS_POPUP | WS_VISIBLE);
  RECT before;
  GetClientRect(h, &before);
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 999, 100, 2000, 0};
  g_heard.clear();
  EXPECT_EQ(SetScrollInfo(h, SB_VERT, &si, TRUE), 900);  // kept within max - page + 1
  EXPECT_TRUE(GetWindowLongA(h, GWL_STYLE) & WS_VSCROLL);
  RECT after;
  GetClientRect(h, &after);
  EXPECT_EQ(after.right, before.right - m.scrollBar);
  ASSERT_FALSE(g_heard.empty());
  EXPECT_EQ(g_heard.front().msg, WM_SIZE);
  SCROLLINFO got{sizeof got, SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(h, SB_VERT, &got));
  EXPECT_EQ(got.nMax, 999);
  EXPECT_EQ(got.nPage, 100u);
  EXPECT_EQ(got.nPos, 900);
  EXPECT_EQ(SetScrollPos(h, SB_VERT, 10, TRUE), 900);
  EXPECT_EQ(GetScrollPos(h, SB_VERT), 10);
  int lo = -1, hi = -1;
  EXPECT_TRUE(GetScrollRange(h, SB_VERT, &lo, &hi));
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 999);
  EXPECT_FALSE(GetScrollInfo(h, SB_HORZ, &got));  // no horizontal bar

  // Clicks on the arrows, the track and the thumb.
  platform::NonClientLayout l;
  platform::GetNonClientLayout(h, &l);
  platform::ScrollBarParts parts = platform::LayoutScrollBar(l.vscroll, true, platform::GetWindowScrollBar(h, SB_VERT).info);
  struct Click {
    POINT at;
    WORD code;
  } clicks[] = {{Centre(parts.lineUp), SB_LINEUP},
                {Centre(parts.lineDown), SB_LINEDOWN},
                {POINT{Centre(parts.track).x, parts.thumb.bottom + 5}, SB_PAGEDOWN},
                {Centre(parts.thumb), SB_THUMBPOSITION}};
  for (const Click& c : clicks) {
    g_heard.clear();
    SendMessageA(h, WM_NCLBUTTONDOWN, static_cast<WPARAM>(HTVSCROLL), Screen(h, c.at.x, c.at.y));
    std::vector<WORD> codes;
    for (const Heard& heard : g_heard)
      if (heard.msg == WM_VSCROLL) codes.push_back(LOWORD(heard.wParam));
    ASSERT_GE(codes.size(), 2u);
    EXPECT_EQ(codes[codes.size() - 2], c.code);
    EXPECT_EQ(codes.back(), SB_ENDSCROLL);
  }
  EXPECT_EQ(platform::ScrollPosAt(parts, true, platform::GetWindowScrollBar(h, SB_VERT).info,
                                  POINT{0, parts.track.bottom}),
            900);

  // A range the page covers hides the bar; SIF_DISABLENOSCROLL keeps it, disabled.
  si = SCROLLINFO{sizeof si, SIF_RANGE | SIF_PAGE, 0, 50, 100, 0, 0};
  SetScrollInfo(h, SB_VERT, &si, TRUE);
  EXPECT_FALSE(GetWindowLongA(h, GWL_STYLE) & WS_VSCROLL);
  GetClientRect(h, &after);
  EXPECT_EQ(after.right, before.right);
  si.fMask |= SIF_DISABLENOSCROLL;
  SetScrollInfo(h, SB_VERT, &si, TRUE);
  EXPECT_TRUE(GetWindowLongA(h, GWL_STYLE) & WS_VSCROLL);
  EXPECT_FALSE(platform::GetWindowScrollBar(h, SB_VERT).enabled);
  g_heard.clear();
  platform::GetNonClientLayout(h, &l);
  SendMessageA(h, WM_NCLBUTTONDOWN, static_cast<WPARAM>(HTVSCROLL), Screen(h, Centre(l.vscroll).x, l.vscroll.top + 3));
  EXPECT_TRUE(g_heard.empty());
}

}  // namespace
