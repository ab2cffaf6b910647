// Activation moves on when the active top-level window is destroyed or hidden.
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/winuser.h"

namespace {

// One activation message as a window received it; wParam tells gaining from losing.
struct Heard {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
};
std::vector<Heard> g_heard;

// Notes the two activation messages and still hands them to the default procedure, so recording
// does not change how activation works.
LRESULT ActivationProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_ACTIVATE || msg == WM_NCACTIVATE) g_heard.push_back({hwnd, msg, wParam});
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class ActivationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A class name can be registered once per process, while SetUp runs for each test. The flag is
    // set after the ASSERT, so a failed registration is tried again by the next test.
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc{};
      wc.lpfnWndProc = ActivationProc;
      wc.lpszClassName = "ActivationWindow";
      ASSERT_NE(RegisterClassA(&wc), 0);
      registered = true;
    }
    g_heard.clear();
  }
  void TearDown() override {
    for (HWND h : made_)
      if (IsWindow(h)) DestroyWindow(h);
  }
  HWND Make(HWND owner = nullptr, DWORD extra = WS_VISIBLE) {
    HWND h = CreateWindowExA(0, "ActivationWindow", "", WS_OVERLAPPED | extra, 0, 0, 100, 50, owner, nullptr, nullptr,
                             nullptr);
    made_.push_back(h);
    return h;
  }
  // True when both messages reported activation. The low word is compared because the high word of
  // WM_ACTIVATE's wParam carries the minimized state.
  bool Activated(HWND h) const {
    bool nc = false, act = false;
    for (const Heard& e : g_heard) {
      if (e.hwnd != h) continue;
      if (e.msg == WM_NCACTIVATE && e.wParam) nc = true;
      if (e.msg == WM_ACTIVATE && LOWORD(e.wParam) == WA_ACTIVE) act = true;
    }
    return nc && act;
  }
  std::vector<HWND> made_;
};

TEST_F(ActivationTest, DestroyingTheActiveOwnedWindowActivatesItsOwner) {
  HWND frame = Make();
  HWND other = Make();
  HWND palette = Make(frame);
  ASSERT_EQ(GetActiveWindow(), palette);
  // Creating the windows already activated some of them, so the record is emptied to hold what the
  // destruction causes.
  g_heard.clear();
  DestroyWindow(palette);
  EXPECT_EQ(GetActiveWindow(), frame);  // the owner, though another window was above it
  EXPECT_TRUE(Activated(frame));
  EXPECT_FALSE(Activated(other));
}

TEST_F(ActivationTest, WithoutAnOwnerTheTopVisibleEnabledWindowTakesIt) {
  HWND frame = Make();
  // The hidden and the disabled window are made after frame and so stand above it; activation has
  // to pass over both to reach it.
  HWND hidden = Make(nullptr, 0);
  HWND disabled = Make(nullptr, WS_VISIBLE | WS_DISABLED);
  HWND splash = Make();
  ASSERT_EQ(GetActiveWindow(), splash);
  g_heard.clear();
  DestroyWindow(splash);
  EXPECT_EQ(GetActiveWindow(), frame);
  EXPECT_TRUE(Activated(frame));
  EXPECT_FALSE(Activated(hidden));
  EXPECT_FALSE(Activated(disabled));

  // A disabled owner is passed over too.
  HWND owned = Make(disabled);
  ASSERT_EQ(GetActiveWindow(), owned);
  DestroyWindow(owned);
  EXPECT_EQ(GetActiveWindow(), frame);

  DestroyWindow(frame);  // nothing of ours can take it
  EXPECT_EQ(GetActiveWindow(), nullptr);
}

TEST_F(ActivationTest, HidingTheActiveWindowHandsActivationOn) {
  HWND frame = Make();
  HWND palette = Make(frame);
  HWND side = Make(nullptr, 0);
  // SW_SHOWNA shows the window without activating it, so palette stays active.
  ShowWindow(side, SW_SHOWNA);
  ASSERT_EQ(GetActiveWindow(), palette);
  ShowWindow(side, SW_HIDE);  // not the active one: nothing moves
  EXPECT_EQ(GetActiveWindow(), palette);
  g_heard.clear();
  ShowWindow(palette, SW_HIDE);
  EXPECT_EQ(GetActiveWindow(), frame);
  EXPECT_TRUE(Activated(frame));
  ShowWindow(palette, SW_SHOW);
  EXPECT_EQ(GetActiveWindow(), palette);
}

}  // namespace
