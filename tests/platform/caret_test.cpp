/*
 * Checks the text caret: who owns it, when it is drawn, how it blinks and what takes it away. The
 * windows share one caret, so each test ends by destroying it or the window that owns it, or the
 * next test would start with it. Its state is read through platform::CaretOwner and
 * platform::CaretDrawnIn. Blinking takes two steps in order: AdvanceTickCount moves the clock,
 * then RunTimers dispatches the timers that have come due.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/uidriver.h"
#include "platform/core/winbase.h"
#include "platform/core/winuser.h"

namespace {

// Makes a visible window that the caller must destroy. The class is registered on the first call;
// if that fails the flag stays false and the next call tries again.
HWND MakeWindow() {
  static bool registered = false;
  if (!registered) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "CaretTestWindow";
    registered = RegisterClassA(&wc) != 0;
  }
  return CreateWindowExA(0, "CaretTestWindow", "", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 100, 50, nullptr, nullptr,
                         nullptr, nullptr);
}

// Runs every due timer (the caret's blink among them).
void RunTimers() {
  // Timer messages are produced when the queue is peeked, so looping until nothing is left also
  // delivers the due ones.
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

bool Drawn(HWND w) { return platform::CaretDrawnIn(w, nullptr); }

TEST(Caret, OwnerPlaceAndShowCounting) {
  HWND w = MakeWindow(), other = MakeWindow();
  POINT p{};
  EXPECT_FALSE(GetCaretPos(&p)) << "no caret yet";
  EXPECT_FALSE(ShowCaret(w));
  ASSERT_TRUE(CreateCaret(w, nullptr, 2, 15));
  EXPECT_EQ(platform::CaretOwner(), w);
  EXPECT_FALSE(Drawn(w)) << "a new caret is hidden";
  EXPECT_TRUE(SetCaretPos(7, 3));
  ASSERT_TRUE(GetCaretPos(&p));
  EXPECT_EQ(p.x, 7);
  EXPECT_EQ(p.y, 3);
  EXPECT_FALSE(ShowCaret(other)) << "only the owner (or null) shows it";
  EXPECT_TRUE(ShowCaret(w));
  RECT r{};
  ASSERT_TRUE(platform::CaretDrawnIn(w, &r));
  EXPECT_EQ(r.left, 7);
  EXPECT_EQ(r.top, 3);
  // The far edges are the position plus the size given to CreateCaret: 7 + 2 = 9 and 3 + 15 = 18.
  EXPECT_EQ(r.right, 9);
  EXPECT_EQ(r.bottom, 18);
  EXPECT_FALSE(platform::CaretDrawnIn(other, &r));
  EXPECT_TRUE(ShowCaret(nullptr)) << "showing a shown caret changes nothing";
  // The extra show above is not saved up. These two hides bring the count to 2, the first show
  // takes it to 1, still hidden, and the second to 0, drawn.
  EXPECT_TRUE(HideCaret(w));
  EXPECT_TRUE(HideCaret(nullptr));
  EXPECT_FALSE(Drawn(w));
  EXPECT_TRUE(ShowCaret(w));
  EXPECT_FALSE(Drawn(w)) << "two hides need two shows";
  EXPECT_TRUE(ShowCaret(w));
  EXPECT_TRUE(Drawn(w));
  // A new caret replaces the old one, hidden again.
  ASSERT_TRUE(CreateCaret(other, nullptr, 0, 0));
  EXPECT_FALSE(Drawn(w));
  EXPECT_EQ(platform::CaretOwner(), other);
  EXPECT_TRUE(DestroyCaret());
  EXPECT_FALSE(DestroyCaret());
  EXPECT_EQ(platform::CaretOwner(), nullptr);
  EXPECT_FALSE(CreateCaret(nullptr, nullptr, 1, 1));
  DestroyWindow(w);
  DestroyWindow(other);
}

TEST(Caret, BlinksByTheTimerAndLightsWhenMoved) {
  HWND w = MakeWindow();
  EXPECT_EQ(GetCaretBlinkTime(), 530u);
  ASSERT_TRUE(CreateCaret(w, nullptr, 1, 10));
  ShowCaret(w);
  EXPECT_TRUE(Drawn(w));
  platform::AdvanceTickCount(530);
  RunTimers();
  EXPECT_FALSE(Drawn(w)) << "the dark half of the blink";
  platform::AdvanceTickCount(530);
  RunTimers();
  EXPECT_TRUE(Drawn(w));
  // The third half-period turns the caret dark again, so that the move has something to light.
  platform::AdvanceTickCount(530);
  RunTimers();
  SetCaretPos(4, 0);
  EXPECT_TRUE(Drawn(w)) << "a moved caret is seen at once";
  HideCaret(w);
  platform::AdvanceTickCount(530);
  RunTimers();
  EXPECT_FALSE(Drawn(w)) << "a hidden caret does not blink back";
  // A steady caret never goes dark.
  EXPECT_FALSE(SetCaretBlinkTime(0));
  EXPECT_TRUE(SetCaretBlinkTime(INFINITE));
  ShowCaret(w);
  // More than nine blink periods of 530 pass, so a blink still running would have come due.
  platform::AdvanceTickCount(5000);
  RunTimers();
  EXPECT_TRUE(Drawn(w));
  // The blink time outlasts the caret, so the default is put back for other tests.
  SetCaretBlinkTime(530);
  DestroyCaret();
  MSG m;
  platform::AdvanceTickCount(5000);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) << "no blink timer is left behind";
  DestroyWindow(w);
}

TEST(Caret, GoesWithItsWindowAndItsFocus) {
  HWND a = MakeWindow(), b = MakeWindow();
  // The window needs the focus first, or moving it to b would not be a loss for a.
  SetFocus(a);
  CreateCaret(a, nullptr, 1, 10);
  ShowCaret(a);
  SetFocus(b);
  EXPECT_EQ(platform::CaretOwner(), nullptr) << "losing the focus takes the caret";
  CreateCaret(b, nullptr, 1, 10);
  ShowCaret(b);
  DestroyWindow(b);
  EXPECT_EQ(platform::CaretOwner(), nullptr) << "destroying the owner takes the caret";
  MSG m;
  // Had a blink timer survived its caret, it would be due by now and the peek would find its
  // message.
  platform::AdvanceTickCount(5000);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  DestroyWindow(a);
}

// The caret seen by the menu a driver shows.
class CaretWatchingDriver : public platform::ScriptedUiDriver {
 public:
  explicit CaretWatchingDriver(HWND watched) : watched_(watched) {}
  UINT TrackPopupMenu(platform::PopupMenuRecord& menu) override {
    // Noted before the script answers the menu, which is while the caret should be hidden.
    drawnWhileOpen.push_back(Drawn(watched_));
    return ScriptedUiDriver::TrackPopupMenu(menu);
  }
  std::vector<bool> drawnWhileOpen;

 private:
  HWND watched_;
};

// While the menu bar, the window menu or a context menu has the keyboard
// (F10, Alt+Space, a click on the bar, TrackPopupMenu) the caret does not
// blink; it is back once the menu closes, as many hides as shows.
TEST(Caret, HiddenWhileAMenuHasTheKeyboard) {
  HWND w = MakeWindow();
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu();
  AppendMenuA(file, MF_STRING, 101, "&Open");
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
  SetMenu(w, bar);
  // Alt+Space needs a window menu to open, and a window has one with WS_SYSMENU.
  SetWindowLongA(w, GWL_STYLE, GetWindowLongA(w, GWL_STYLE) | WS_SYSMENU);
  SetFocus(w);
  ASSERT_TRUE(CreateCaret(w, nullptr, 1, 10));
  ShowCaret(w);
  ASSERT_TRUE(Drawn(w));
  CaretWatchingDriver driver(w);
  platform::ScopedUiDriver scope(driver);
  struct Case {
    const char* keys;
    UINT message;  // 0: a context menu
    WPARAM key;
  } cases[] = {
      {"F10", WM_SYSKEYDOWN, VK_F10}, {"Alt+F", WM_SYSCHAR, 'f'}, {"Alt+Space", WM_SYSCHAR, ' '}, {"context", 0, 0}};
  for (const Case& c : cases) {
    driver.drawnWhileOpen.clear();
    // Bit 29 of lParam says that Alt is held down, as it is for a real Alt+F or Alt+Space.
    if (c.message) SendMessageA(w, c.message, c.key, 1L << 29);
    else TrackPopupMenu(file, TPM_RETURNCMD, 0, 0, 0, w, nullptr);
    // Comparing with a one-element vector also proves that the menu opened exactly once; a key
    // that opened nothing would leave it empty.
    EXPECT_EQ(driver.drawnWhileOpen, std::vector<bool>{false}) << c.keys;
    EXPECT_TRUE(Drawn(w)) << c.keys << ": back after the menu";
  }
  // With the count at 1 before the menu, its own hide and show must bring it back to 1 and not to
  // 0.
  HideCaret(w);
  SendMessageA(w, WM_SYSKEYDOWN, VK_F10, 0);
  EXPECT_FALSE(Drawn(w)) << "a caret hidden before stays hidden";
  DestroyWindow(w);
}

}  // namespace
