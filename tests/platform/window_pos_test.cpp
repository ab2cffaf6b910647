// What windows hear when they are activated, moved, sized, shown, hidden or
// restacked, and in which order.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "platform/core/mapwindow.h"
#include "platform/core/winuser.h"

namespace {

struct Heard {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  WINDOWPOS pos;  // WM_WINDOWPOSCHANGING and WM_WINDOWPOSCHANGED
};

std::vector<Heard> g_heard;
std::function<void(HWND, UINT, WPARAM, LPARAM)> g_onMessage;  // runs after the message is recorded

bool Recorded(UINT msg) {
  switch (msg) {
    case WM_ACTIVATE:
    case WM_NCACTIVATE:
    case WM_WINDOWPOSCHANGING:
    case WM_WINDOWPOSCHANGED:
    case WM_MOVE:
    case WM_SIZE:
    case WM_SHOWWINDOW:
      return true;
    default:
      return false;
  }
}

LRESULT PosProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (Recorded(msg)) {
    Heard h{hwnd, msg, wParam, lParam, {}};
    if (msg == WM_WINDOWPOSCHANGING || msg == WM_WINDOWPOSCHANGED) h.pos = *reinterpret_cast<WINDOWPOS*>(lParam);
    g_heard.push_back(h);
    if (g_onMessage) g_onMessage(hwnd, msg, wParam, lParam);
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class WindowPos : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool registered = [] {
      WNDCLASSA wc{};
      wc.lpfnWndProc = PosProc;
      wc.lpszClassName = "PosTestWindow";
      return RegisterClassA(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
  }
  void TearDown() override {
    g_onMessage = nullptr;
    for (HWND w : made_) DestroyWindow(w);
    g_heard.clear();
  }
  HWND Top(int x = 0, int y = 0) {
    HWND w = CreateWindowExA(0, "PosTestWindow", "", WS_OVERLAPPED | WS_VISIBLE, x, y, 100, 80, nullptr, nullptr,
                             nullptr, nullptr);
    made_.push_back(w);
    return w;
  }
  HWND Child(HWND parent) {
    return CreateWindowExA(0, "PosTestWindow", "", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, parent, nullptr, nullptr,
                           nullptr);
  }
  // The messages heard since the last call, as (window, message) pairs.
  std::vector<std::pair<HWND, UINT>> Take() {
    std::vector<std::pair<HWND, UINT>> out;
    for (const Heard& h : g_heard) out.emplace_back(h.hwnd, h.msg);
    last_ = std::move(g_heard);
    g_heard.clear();
    return out;
  }
  const Heard& Last(UINT msg) const {
    for (auto it = last_.rbegin(); it != last_.rend(); ++it)
      if (it->msg == msg) return *it;
    static const Heard none{};
    return none;
  }
  std::vector<HWND> made_;
  std::vector<Heard> last_;
};

using Seq = std::vector<std::pair<HWND, UINT>>;

TEST_F(WindowPos, AnOwnerOnTopWithItsOwnedWindowAboveIsNotMovedAgain) {
  HWND owner = Top(), other = Top();
  HWND owned = CreateWindowExA(0, "PosTestWindow", "", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 50, 40, owner, nullptr,
                               nullptr, nullptr);
  made_.insert(made_.begin(), owned);
  SetActiveWindow(owner);
  ASSERT_EQ(GetTopWindow(nullptr), owned);
  ASSERT_EQ(GetWindow(owned, GW_HWNDNEXT), owner);
  Take();
  // Raising the owner puts it first and its owned window back above it:
  // the order is as it was, so nobody hears of a move.
  SetWindowPos(owner, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  for (const auto& [hwnd, msg] : Take()) EXPECT_NE(msg, WM_WINDOWPOSCHANGED) << "window " << hwnd;
  EXPECT_EQ(GetWindow(owner, GW_HWNDNEXT), other);
  // A window made over a child of the owner (a find sheet over its report
  // view) comes back above the owner too.
  HWND sheet = CreateWindowExA(0, "PosTestWindow", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 40, Child(owner), nullptr,
                               nullptr, nullptr);
  made_.insert(made_.begin(), sheet);
  SetWindowPos(other, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetWindowPos(owner, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(GetTopWindow(nullptr), sheet);
  EXPECT_EQ(GetWindow(owner, GW_HWNDNEXT), other);
}

TEST_F(WindowPos, ActivationTellsBothWindowsAndRaisesTheNewOne) {
  HWND a = Top(), b = Top();
  ASSERT_EQ(GetActiveWindow(), b);
  Take();
  SetActiveWindow(a);
  EXPECT_EQ(Take(), (Seq{{b, WM_NCACTIVATE},
                         {b, WM_ACTIVATE},
                         {a, WM_WINDOWPOSCHANGING},
                         {a, WM_WINDOWPOSCHANGED},
                         {a, WM_NCACTIVATE},
                         {a, WM_ACTIVATE}}));
  EXPECT_EQ(LOWORD(last_[1].wParam), WA_INACTIVE);
  EXPECT_EQ(last_[1].lParam, reinterpret_cast<LPARAM>(a));
  EXPECT_EQ(last_[0].wParam, static_cast<WPARAM>(FALSE));
  EXPECT_EQ(last_[4].wParam, static_cast<WPARAM>(TRUE));
  EXPECT_EQ(LOWORD(last_[5].wParam), WA_ACTIVE);
  EXPECT_EQ(last_[5].lParam, reinterpret_cast<LPARAM>(b));
  EXPECT_EQ(Last(WM_WINDOWPOSCHANGED).pos.flags & (SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER), SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetTopWindow(nullptr), a);
  SetActiveWindow(a);  // already active and on top: nothing to tell
  EXPECT_TRUE(Take().empty());
  // A press activates with WA_CLICKACTIVE.
  MSG press{b, WM_LBUTTONDOWN, MK_LBUTTON, 0, 0, {0, 0}};
  DispatchMessageA(&press);
  Take();
  EXPECT_EQ(LOWORD(Last(WM_ACTIVATE).wParam), WA_CLICKACTIVE);
  EXPECT_EQ(Last(WM_ACTIVATE).hwnd, b);
  // None of ours active (another program took the focus).
  SetActiveWindow(nullptr);
  EXPECT_EQ(Take(), (Seq{{b, WM_NCACTIVATE}, {b, WM_ACTIVATE}}));
  EXPECT_EQ(last_[1].lParam, 0);
}

TEST_F(WindowPos, AWindowActivatingAnotherWhileToldEndsTheFirstActivation) {
  HWND a = Top(), b = Top(), c = Top();
  // b, told it lost the activation to a, hands it to c instead.
  SetActiveWindow(b);
  g_onMessage = [&](HWND hwnd, UINT msg, WPARAM wParam, LPARAM) {
    if (hwnd == b && msg == WM_ACTIVATE && LOWORD(wParam) == WA_INACTIVE && GetActiveWindow() == a) SetActiveWindow(c);
  };
  Take();
  SetActiveWindow(a);
  EXPECT_EQ(GetActiveWindow(), c);
  auto heard = Take();
  EXPECT_EQ(std::count(heard.begin(), heard.end(), std::pair<HWND, UINT>{a, WM_ACTIVATE}), 1) << "only its loss";
  EXPECT_EQ(LOWORD(Last(WM_ACTIVATE).wParam), WA_ACTIVE);
  EXPECT_EQ(Last(WM_ACTIVATE).hwnd, c);
  EXPECT_EQ(GetTopWindow(nullptr), c);
  // A window destroyed while told it lost the activation.
  g_onMessage = [&](HWND hwnd, UINT msg, WPARAM wParam, LPARAM) {
    if (hwnd == c && msg == WM_ACTIVATE && LOWORD(wParam) == WA_INACTIVE) DestroyWindow(c);
  };
  SetActiveWindow(b);
  EXPECT_FALSE(IsWindow(c));
  EXPECT_EQ(GetActiveWindow(), b);
}

TEST_F(WindowPos, MovesAndSizesAreToldBeforeAndAfterThenMoveAndSize) {
  HWND a = Top(10, 10);
  HWND child = Child(a);
  struct Case {
    const char* what;
    std::function<void()> change;
    Seq heard;
    UINT changedFlags;  // of SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW | SWP_HIDEWINDOW
  };
  const UINT kWhat = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW | SWP_HIDEWINDOW;
  const Case cases[] = {
      {"moved", [&] { MoveWindow(a, 20, 30, 100, 80, TRUE); },
       {{a, WM_WINDOWPOSCHANGING}, {a, WM_WINDOWPOSCHANGED}, {a, WM_MOVE}}, SWP_NOSIZE | SWP_NOZORDER},
      {"sized", [&] { SetWindowPos(a, nullptr, 0, 0, 120, 90, SWP_NOMOVE | SWP_NOZORDER); },
       {{a, WM_WINDOWPOSCHANGING}, {a, WM_WINDOWPOSCHANGED}, {a, WM_SIZE}}, SWP_NOMOVE | SWP_NOZORDER},
      {"moved and sized", [&] { MoveWindow(a, 0, 0, 50, 40, TRUE); },
       {{a, WM_WINDOWPOSCHANGING}, {a, WM_WINDOWPOSCHANGED}, {a, WM_MOVE}, {a, WM_SIZE}}, SWP_NOZORDER},
      {"to the same place", [&] { MoveWindow(a, 0, 0, 50, 40, TRUE); }, {{a, WM_WINDOWPOSCHANGING}}, 0},
      {"hidden", [&] { ShowWindow(child, SW_HIDE); },
       {{child, WM_SHOWWINDOW}, {child, WM_WINDOWPOSCHANGING}, {child, WM_WINDOWPOSCHANGED}},
       SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_HIDEWINDOW},
      {"shown", [&] { SetWindowPos(child, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW); },
       {{child, WM_WINDOWPOSCHANGING}, {child, WM_SHOWWINDOW}, {child, WM_WINDOWPOSCHANGED}},
       SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW},
      {"shown again", [&] { ShowWindow(child, SW_SHOW); }, {}, 0},
      {"maximised (at the same corner)", [&] { ShowWindow(a, SW_SHOWMAXIMIZED); },
       {{a, WM_WINDOWPOSCHANGING}, {a, WM_WINDOWPOSCHANGED}, {a, WM_SIZE}}, SWP_NOMOVE | SWP_NOZORDER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Take();
    c.change();
    EXPECT_EQ(Take(), c.heard);
    if (c.changedFlags) {
      const WINDOWPOS& p = Last(WM_WINDOWPOSCHANGED).pos;
      EXPECT_EQ(p.flags & kWhat, c.changedFlags);
      RECT r{};
      GetWindowRect(p.hwnd, &r);
      EXPECT_EQ(p.x, r.left);
      EXPECT_EQ(p.cx, r.right - r.left);
    }
  }
  EXPECT_EQ(Last(WM_SIZE).wParam, SIZE_MAXIMIZED);
}

TEST_F(WindowPos, TheWindowMayAlterTheChangeItIsToldOf) {
  HWND a = Top();
  g_onMessage = [&](HWND hwnd, UINT msg, WPARAM, LPARAM lParam) {
    if (msg != WM_WINDOWPOSCHANGING) return;
    auto* p = reinterpret_cast<WINDOWPOS*>(lParam);
    p->cx = std::min(p->cx, 150);  // never wider than 150
    p->flags |= SWP_NOMOVE;        // and never moved
  };
  MoveWindow(a, 40, 40, 300, 60, TRUE);
  RECT r{};
  GetWindowRect(a, &r);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.right - r.left, 150);
  EXPECT_EQ(r.bottom - r.top, 60);
}

TEST_F(WindowPos, SetParentPutsTheWindowOnTopOfItsNewSiblings) {
  HWND a = Top(), b = Top();
  HWND first = Child(b);
  Child(b);
  HWND moved = Child(a);  // made last: it would go under every child of b
  EXPECT_EQ(GetTopWindow(b), first);
  Take();
  SetParent(moved, b);
  EXPECT_EQ(Take(), (Seq{{moved, WM_WINDOWPOSCHANGING}, {moved, WM_WINDOWPOSCHANGED}}));
  EXPECT_EQ(GetTopWindow(b), moved);
  EXPECT_EQ(GetWindow(moved, GW_HWNDNEXT), first);
  EXPECT_EQ(GetTopWindow(a), nullptr);
}

// A window dragged by its caption follows the pointer to where it was when
// each move was queued, even when several moves wait in the queue while the
// window moves under them.
TEST_F(WindowPos, ADraggedWindowFollowsMovesQueuedBeforeItMoved) {
  HWND w = Top(50, 40);
  SetWindowLongA(w, GWL_STYLE, GetWindowLongA(w, GWL_STYLE) | WS_CAPTION);
  // The press at (60, 45); moves of the pointer to (70, 50) and (80, 55),
  // where the button comes up, queued while the window still stands at (50, 40).
  for (POINT screen : {POINT{70, 50}, POINT{80, 55}}) {
    POINT client = screen;
    ScreenToClient(w, &client);
    PostMessageA(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(client.x, client.y));
    if (screen.x == 80) PostMessageA(w, WM_LBUTTONUP, 0, MAKELPARAM(client.x, client.y));
  }
  SendMessageA(w, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, MAKELPARAM(60, 45));
  RECT r{};
  GetWindowRect(w, &r);
  EXPECT_EQ(r.left, 70);
  EXPECT_EQ(r.top, 50);
}

// Every window's rectangle is on the screen: a child's is its place in its
// parent's client area moved by the client origins of its parents (their
// frames counted), and mapping it back, or RectInParent, gives the place it
// was put at.
TEST_F(WindowPos, AChildsWindowRectIsOnTheScreen) {
  HWND top = Top(30, 20);
  SetWindowLongA(top, GWL_STYLE, GetWindowLongA(top, GWL_STYLE) | WS_CAPTION);
  HWND middle = CreateWindowExA(0, "PosTestWindow", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 7, 5, 60, 40, top,
                                nullptr, nullptr, nullptr);
  HWND inner = CreateWindowExA(0, "PosTestWindow", "", WS_CHILD | WS_VISIBLE, 4, 3, 10, 8, middle, nullptr,
                               nullptr, nullptr);
  POINT topClient{0, 0}, middleClient{0, 0};
  ClientToScreen(top, &topClient);
  ClientToScreen(middle, &middleClient);
  ASSERT_GT(topClient.y, 20);                  // below the caption
  ASSERT_GT(middleClient.x, topClient.x + 7);  // inside the border
  struct Case {
    HWND hwnd;
    RECT screen;
    RECT inParent;
  } const cases[] = {
      {top, RECT{30, 20, 130, 100}, RECT{30, 20, 130, 100}},
      {middle, RECT{topClient.x + 7, topClient.y + 5, topClient.x + 67, topClient.y + 45}, RECT{7, 5, 67, 45}},
      {inner, RECT{middleClient.x + 4, middleClient.y + 3, middleClient.x + 14, middleClient.y + 11},
       RECT{4, 3, 14, 11}},
      {nullptr, RECT{}, RECT{}},
  };
  for (const Case& c : cases) {
    RECT r{};
    EXPECT_EQ(GetWindowRect(c.hwnd, &r) != FALSE, c.hwnd != nullptr);
    EXPECT_EQ(r.left, c.screen.left);
    EXPECT_EQ(r.top, c.screen.top);
    EXPECT_EQ(r.right, c.screen.right);
    EXPECT_EQ(r.bottom, c.screen.bottom);
    const RECT screen = ScreenRectOf(c.hwnd), inParent = RectInParent(c.hwnd);
    EXPECT_EQ(std::memcmp(&screen, &c.screen, sizeof(RECT)), 0);
    EXPECT_EQ(std::memcmp(&inParent, &c.inParent, sizeof(RECT)), 0)
        << inParent.left << "," << inParent.top << "," << inParent.right << "," << inParent.bottom;
  }
  RECT r{};
  GetWindowRect(inner, &r);
  MapWindowPoints(nullptr, middle, reinterpret_cast<LPPOINT>(&r), 2);
  EXPECT_EQ(r.left, 4);
  EXPECT_EQ(r.top, 3);
  EXPECT_EQ(r.right, 14);
  EXPECT_EQ(r.bottom, 11);
  // Moving the parent moves the child on the screen.
  MoveWindow(top, 50, 60, 100, 80, TRUE);
  RECT moved{};
  GetWindowRect(inner, &moved);
  EXPECT_EQ(moved.left, cases[2].screen.left + 20);
  EXPECT_EQ(moved.top, cases[2].screen.top + 40);
}

// A child dragged by its caption moves by as much as the pointer, in its
// parent's client area.
TEST_F(WindowPos, ADraggedChildFollowsThePointer) {
  HWND top = Top(30, 20);
  SetWindowLongA(top, GWL_STYLE, GetWindowLongA(top, GWL_STYLE) | WS_CAPTION);
  HWND child = CreateWindowExA(0, "PosTestWindow", "", WS_CHILD | WS_VISIBLE | WS_CAPTION, 10, 10, 50, 40, top,
                               nullptr, nullptr, nullptr);
  RECT before{};
  GetWindowRect(child, &before);
  POINT press{before.left + 5, before.top + 3};
  POINT release{press.x + 6, press.y + 4};
  ScreenToClient(child, &release);
  PostMessageA(child, WM_LBUTTONUP, 0, MAKELPARAM(release.x, release.y));
  SendMessageA(child, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, MAKELPARAM(press.x, press.y));
  RECT after{};
  GetWindowRect(child, &after);
  EXPECT_EQ(after.left, before.left + 6);
  EXPECT_EQ(after.top, before.top + 4);
  MapWindowPoints(nullptr, top, reinterpret_cast<LPPOINT>(&after), 2);
  EXPECT_EQ(after.left, 16);
  EXPECT_EQ(after.top, 14);
}

// Move and Size from the window menu: the arrows move the window, or the
// edge the first arrow on each axis picked, by steps of 8 points; Return or
// the end of the queue keeps the place, Esc puts the window back.
TEST_F(WindowPos, TheWindowMenusMoveAndSizeFollowTheArrows) {
  struct Case {
    const char* name;
    UINT command;
    std::vector<WPARAM> keys;
    RECT expected;  // on the screen, from (50, 40, 170, 140)
  } const cases[] = {
      {"move right twice, down once", SC_MOVE, {VK_RIGHT, VK_RIGHT, VK_DOWN, VK_RETURN}, {66, 48, 186, 148}},
      {"move, then Esc", SC_MOVE, {VK_LEFT, VK_UP, VK_ESCAPE}, {50, 40, 170, 140}},
      {"move to the end of the queue", SC_MOVE, {VK_LEFT}, {42, 40, 162, 140}},
      {"move, a key that means nothing", SC_MOVE, {'A', VK_UP, VK_RETURN}, {50, 32, 170, 132}},
      {"size: the right edge out; the top edge up and back", SC_SIZE, {VK_RIGHT, VK_RIGHT, VK_UP, VK_DOWN, VK_RETURN},
       {50, 40, 186, 140}},
      {"size: the bottom edge in", SC_SIZE, {VK_DOWN, VK_UP, VK_UP}, {50, 40, 170, 132}},
      {"size: the left edge out, the top edge out", SC_SIZE, {VK_LEFT, VK_UP}, {42, 32, 170, 140}},
      {"size, then Esc", SC_SIZE, {VK_RIGHT, VK_ESCAPE}, {50, 40, 170, 140}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND w = CreateWindowExA(0, "PosTestWindow", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 40, 120, 100, nullptr,
                             nullptr, nullptr, nullptr);
    made_.push_back(w);
    for (WPARAM vk : c.keys) PostMessageA(w, WM_KEYDOWN, vk, 1);
    Take();
    SendMessageA(w, WM_SYSCOMMAND, c.command, 0);
    RECT r{};
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, c.expected.left);
    EXPECT_EQ(r.top, c.expected.top);
    EXPECT_EQ(r.right, c.expected.right);
    EXPECT_EQ(r.bottom, c.expected.bottom);
    EXPECT_EQ(GetCapture(), nullptr);
  }
  // A maximised window is neither moved nor sized.
  HWND w = CreateWindowExA(0, "PosTestWindow", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 40, 120, 100, nullptr,
                           nullptr, nullptr, nullptr);
  made_.push_back(w);
  ShowWindow(w, SW_SHOWMAXIMIZED);
  RECT before{}, after{};
  GetWindowRect(w, &before);
  PostMessageA(w, WM_KEYDOWN, VK_RIGHT, 1);
  SendMessageA(w, WM_SYSCOMMAND, SC_MOVE, 0);
  GetWindowRect(w, &after);
  EXPECT_EQ(after.left, before.left);
  MSG m;
  EXPECT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) << "the key is left to the window";
}

}  // namespace
