// Frames of windows: what the styles take from the client area, hit testing,
// the caption buttons, window scroll bars and scrolling a window's pixels.
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/nonclient.h"
#include "platform/core/uidriver.h"
#include "platform/gdi/gdi.h"

namespace {

// Creates real windows of one test class and checks their frames against the layout code: client
// rectangles, hit codes, caption buttons, scroll bars and drags. RecordingProc notes a few message
// kinds in the shared g_heard before passing them on, and the tests read that list to see what a
// click or size change sent. Creating and sizing windows fills the list too, so a test clears it
// just before the step it looks at. Probe points come from GetNonClientLayout in window
// coordinates and go through Screen to become message parameters. A layout is a snapshot, fetched
// again after a change that moves the parts.
struct Heard {
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<Heard> g_heard;

// A message is recorded before DefWindowProcA runs, so whatever the default handling sends in turn
// stands after it in g_heard. WM_CLOSE stops here because the default handling would destroy the
// window while the test still uses it.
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
    // The class is registered once per process, since a second RegisterClassA under the same name
    // would fail. The list is cleared for every test.
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc{};
      wc.lpfnWndProc = RecordingProc;
      // Win32 takes a system colour index plus one in place of a brush handle, so that index 0 is
      // not mistaken for no brush.
      wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
      wc.lpszClassName = "FramesTest";
      RegisterClassA(&wc);
      registered = true;
    }
    g_heard.clear();
  }
  void TearDown() override {
    // Only top-level windows are in made_. Children go with their parents, so destroying them here
    // as well would use dead handles.
    for (HWND h : made_) DestroyWindow(h);
  }
  // The position is fixed at (10, 20), and the expected screen origins below count on it. For a
  // child the same numbers are relative to the parent's client area.
  HWND Make(DWORD style, DWORD exStyle = 0, HWND parent = nullptr, int w = 300, int h = 200) {
    HWND hwnd = CreateWindowExA(exStyle, "FramesTest", "Frame", style, 10, 20, w, h, parent, nullptr, nullptr, nullptr);
    if (!parent) made_.push_back(hwnd);
    return hwnd;
  }
  // The client rectangle's corner is taken off first because ClientToScreen adds it back. With a
  // client area starting at x = 3 in a window at x = 10, window x 0 becomes client x -3 and then
  // screen x 10. The WORD casts keep the low 16 bits, so a negative coordinate survives as a
  // signed half of the LPARAM.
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
  // Each client rectangle is written out by hand from the metrics. For the overlapped window the
  // frame takes 3 on each side, with caption and menu bar added at the top only, so the height
  // left is 200 - 6 - caption - menuBar.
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
    // The menu bar takes its height from the client area, so it must be attached before the
    // rectangles are read.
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
    // GetClientRect starts at (0, 0), so its right and bottom are the size. Where the client area
    // lies in the window is checked apart, through ClientToScreen.
    EXPECT_EQ(client.right, c.client.right - c.client.left);
    EXPECT_EQ(client.bottom, c.client.bottom - c.client.top);
    POINT origin{0, 0};
    ClientToScreen(h, &origin);
    EXPECT_EQ(origin.x, 10 + c.client.left);
    EXPECT_EQ(origin.y, 20 + c.client.top);
    // AdjustWindowRectEx gives the window back from the client (scroll bars
    // are not counted).
    RECT r = c.client;
    // With the scroll bar styles masked out, the call cannot give back the strip a bar took. The
    // result for that case would fall short of 300 x 200, hence the check that skips it.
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
  // The last message recorded must be the WM_SIZE of the move, and its lParam must hold the client
  // size, not the 400 x 300 given to MoveWindow.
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
  // 5 is the child's place in the parent's client area and 1 is its own WS_BORDER, since (0, 0) is
  // the corner of the child's client area inside that border.
  EXPECT_EQ(p.x, frameOrigin.x + 5 + 1);
  EXPECT_EQ(p.y, frameOrigin.y + 5 + 1);
  EXPECT_EQ(GetAncestor(child, GA_ROOT), h);
  EXPECT_EQ(GetAncestor(child, GA_PARENT), h);
}

TEST_F(Frames, HitTestsAndCaptionButtons) {
  HWND h = Make(WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_VISIBLE);
  platform::NonClientLayout l;
  ASSERT_TRUE(platform::GetNonClientLayout(h, &l));
  // Right and bottom edges are exclusive, so (299, 199) is the last pixel of the 300 x 200 window,
  // while (400, 10) lies outside it.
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
  // Maximising changes the window's size and with it the place of the buttons, so the old
  // rectangles no longer fit.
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
  // The position asked for is 2000, and the highest one allowed is 999 - 100 + 1 = 900. The return
  // value is the position actually set.
  EXPECT_EQ(SetScrollInfo(h, SB_VERT, &si, TRUE), 900);  // kept within max - page + 1
  EXPECT_TRUE(GetWindowLongA(h, GWL_STYLE) & WS_VSCROLL);
  RECT after;
  GetClientRect(h, &after);
  EXPECT_EQ(after.right, before.right - m.scrollBar);
  ASSERT_FALSE(g_heard.empty());
  // The window had no bar before. Showing one narrows the client area, and that is reported as a
  // WM_SIZE.
  EXPECT_EQ(g_heard.front().msg, WM_SIZE);
  SCROLLINFO got{sizeof got, SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(h, SB_VERT, &got));
  EXPECT_EQ(got.nMax, 999);
  EXPECT_EQ(got.nPage, 100u);
  EXPECT_EQ(got.nPos, 900);
  // SetScrollPos returns the previous position, so 900 here and 10 from the next read.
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
  // The parts are worked out once for position 10 of 900. That leaves the thumb near the top with
  // free track below it, where the page-down click lands.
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
    // A click gives its own code followed by SB_ENDSCROLL, so the last two entries are compared
    // and earlier ones are allowed.
    ASSERT_GE(codes.size(), 2u);
    EXPECT_EQ(codes[codes.size() - 2], c.code);
    EXPECT_EQ(codes.back(), SB_ENDSCROLL);
  }
  // A point at the bottom end of the track must map to the highest position, 900, and not to the
  // range's maximum of 999.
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
  // Cleared after the bar has come back, because its return changes the client size again and
  // would leave a WM_SIZE in the list.
  g_heard.clear();
  platform::GetNonClientLayout(h, &l);
  SendMessageA(h, WM_NCLBUTTONDOWN, static_cast<WPARAM>(HTVSCROLL), Screen(h, Centre(l.vscroll).x, l.vscroll.top + 3));
  EXPECT_TRUE(g_heard.empty());
}

TEST_F(Frames, CaptionBordersAndThumbsAreDragged) {
  // A quit left by an earlier test would end every drag at once.
  for (MSG m; PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);) DispatchMessageA(&m);
  HWND h = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  platform::NonClientLayout l;
  ASSERT_TRUE(platform::GetNonClientLayout(h, &l));
  auto rectOf = [&] {
    RECT r;
    GetWindowRect(h, &r);
    return r;
  };
  // Drags are queued pointer moves and a release, then the press.
  auto drag = [&](LRESULT hit, POINT from, std::vector<POINT> by, bool release = true) {
    LPARAM start = Screen(h, from.x, from.y);
    POINT s{static_cast<SHORT>(LOWORD(start)), static_cast<SHORT>(HIWORD(start))};
    for (POINT d : by)
      PostMessageA(h, WM_NCMOUSEMOVE, static_cast<WPARAM>(hit), MAKELPARAM(static_cast<WORD>(s.x + d.x), static_cast<WORD>(s.y + d.y)));
    if (release)
      PostMessageA(h, WM_NCLBUTTONUP, static_cast<WPARAM>(hit),
                   MAKELPARAM(static_cast<WORD>(s.x + by.back().x), static_cast<WORD>(s.y + by.back().y)));
    else
      PostMessageA(h, WM_KEYDOWN, VK_ESCAPE, 0);
    SendMessageA(h, WM_NCLBUTTONDOWN, static_cast<WPARAM>(hit), start);
    EXPECT_EQ(GetCapture(), nullptr);
  };
  RECT r0 = rectOf();
  drag(HTCAPTION, POINT{40, l.caption.top + 5}, {{5, 5}, {30, 40}});
  RECT r = rectOf();
  EXPECT_EQ(r.left, r0.left + 30);
  EXPECT_EQ(r.top, r0.top + 40);
  EXPECT_EQ(r.right - r.left, 300) << "moving keeps the size";

  drag(HTBOTTOMRIGHT, POINT{299, 199}, {{50, 30}});
  r = rectOf();
  EXPECT_EQ(r.right - r.left, 350);
  EXPECT_EQ(r.bottom - r.top, 230);
  // The window is 350 x 230 by now, so its last pixel is (349, 229).
  drag(HTBOTTOMRIGHT, POINT{349, 229}, {{-20, -20}, {-60, -70}}, false);
  RECT back = rectOf();
  EXPECT_TRUE(EqualRect(&r, &back)) << "Esc puts the window back";
  // The left edge stops at the smallest width, the right edge staying.
  drag(HTLEFT, POINT{0, 100}, {{1000, 0}});
  RECT narrow = rectOf();
  EXPECT_EQ(narrow.right, r.right);
  EXPECT_EQ(narrow.right - narrow.left, 4 * platform::Metrics().caption);

  // The scroll thumb follows the pointer; THUMBPOSITION where it was let go.
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 999, 100, 0, 0};
  MoveWindow(h, 10, 20, 300, 200, FALSE);
  SetWindowLongA(h, GWL_STYLE, GetWindowLongA(h, GWL_STYLE) | WS_VSCROLL);
  SetScrollInfo(h, SB_VERT, &si, TRUE);
  platform::GetNonClientLayout(h, &l);
  platform::ScrollBarParts parts =
      platform::LayoutScrollBar(l.vscroll, true, platform::GetWindowScrollBar(h, SB_VERT).info);
  g_heard.clear();
  POINT thumb = Centre(parts.thumb);
  // The third move goes far past the track's end, so the position must stop at 900. The press
  // itself already reports SB_THUMBTRACK with 0.
  drag(HTVSCROLL, thumb, {{0, 10}, {0, 40}, {0, 1000}});
  std::vector<std::pair<WORD, int>> codes;
  for (const Heard& heard : g_heard)
    if (heard.msg == WM_VSCROLL) codes.emplace_back(LOWORD(heard.wParam), static_cast<SHORT>(HIWORD(heard.wParam)));
  ASSERT_GE(codes.size(), 5u);
  EXPECT_EQ(codes.front(), std::make_pair(SB_THUMBTRACK, 0));
  EXPECT_EQ(codes[codes.size() - 3], std::make_pair(SB_THUMBTRACK, 900)) << "the end of the track";
  EXPECT_EQ(codes[codes.size() - 2], std::make_pair(SB_THUMBPOSITION, 900));
  EXPECT_EQ(codes.back().first, SB_ENDSCROLL);
  // Only the SB_THUMBTRACK entries are compared; the last two are SB_THUMBPOSITION and
  // SB_ENDSCROLL.
  for (size_t i = 1; i + 2 < codes.size(); ++i) EXPECT_GT(codes[i].second, codes[i - 1].second);
  // Cancelled: back to where it was.
  g_heard.clear();
  // The test never answers the tracking codes by setting a position, so the bar still stands at 0
  // and the same thumb point can be used again.
  drag(HTVSCROLL, thumb, {{0, 30}}, false);
  ASSERT_GE(g_heard.size(), 2u);
  EXPECT_EQ(g_heard[g_heard.size() - 2].wParam, MAKEWPARAM(SB_THUMBPOSITION, 0));
}

}  // namespace
