/*
 * Drives a Win32-style window layer through its public calls and checks return values, handles,
 * queue contents and the messages a window procedure receives. The fixture's Make creates windows
 * whose class routes messages to TestProc, which logs them in the shared g_log and answers with
 * numbers that show the path taken. SetUp empties that log before each test, but windows, queue,
 * capture and keyboard state live outside the fixture, so a test has to put them back itself. The
 * last tests run the drag loop over a prepared queue and check wsprintfA's formatting.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/dragloop.h"
#include "platform/core/winbase.h"
#include "platform/core/winuser.h"

namespace {

// Pairs are kept in order of arrival, so a test can count messages or compare an exact sequence.
struct Log {
  std::vector<std::pair<HWND, UINT>> calls;
  HWND destroyInside = nullptr;  // destroyed while handling the test message
} g_log;

constexpr UINT kTestMsg = WM_USER + 1;
constexpr UINT kNestedMsg = WM_USER + 2;

LRESULT TestProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Logging comes before the switch, so an outer message stands ahead of those its handling sends,
  // and the messages of creation and destruction are recorded too.
  g_log.calls.emplace_back(hwnd, msg);
  switch (msg) {
    case kTestMsg:
      if (wParam == 1) return SendMessageA(hwnd, kNestedMsg, 0, lParam) + 1;  // re-entrant send
      if (wParam == 2) {
        // Destruction is synchronous: WM_DESTROY and WM_NCDESTROY re-enter this procedure before
        // the 5 is returned.
        DestroyWindow(hwnd);
        return 5;
      }
      return 40 + lParam;
    case kNestedMsg:
      return 100 + lParam;
    case WM_CREATE:
      // Any non-null creation parameter makes WM_CREATE answer -1, which tells CreateWindowExA to
      // give up and return null.
      return reinterpret_cast<const CREATESTRUCTA*>(lParam)->lpCreateParams ? -1 : 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class WindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // GoogleTest builds a new fixture object for each test while the class registration lasts for
    // the process, so a static flag keeps the name from being registered twice.
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc{};
      wc.lpfnWndProc = TestProc;
      wc.lpszClassName = "TestWindow";
      // Valid offsets for window data are 0 to 15, enough for two 8-byte values at 0 and 8.
      wc.cbWndExtra = 16;
      ASSERT_NE(RegisterClassA(&wc), 0);
      registered = true;
    }
    g_log = Log{};
  }
  // The class is asked for in lower case although it was registered as "TestWindow", so each call
  // also relies on class names ignoring case. For a child the menu argument carries the control
  // id. The caller destroys the window, directly or through its parent.
  HWND Make(HWND parent = nullptr, int id = 0, LPCSTR title = "Title") {
    return CreateWindowExA(0, "testwindow", title, parent ? WS_CHILD : WS_OVERLAPPED, 0, 0, 100, 50, parent,
                           reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
  }
};

TEST_F(WindowsTest, CreateSendAndDestroy) {
  HWND w = Make();
  ASSERT_TRUE(IsWindow(w));
  char text[16];
  EXPECT_EQ(GetWindowTextA(w, text, sizeof text), 5);
  EXPECT_STREQ(text, "Title");
  EXPECT_EQ(SendMessageA(w, kTestMsg, 0, 2), 42);
  // With wParam 1 the procedure sends itself the nested message, which answers 100 + 3, and adds
  // 1.
  EXPECT_EQ(SendMessageA(w, kTestMsg, 1, 3), 104) << "a procedure may send to itself";
  EXPECT_TRUE(DestroyWindow(w));
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(SendMessageA(w, kTestMsg, 0, 0), 0) << "a destroyed window answers nothing";
  HWND again = Make();
  EXPECT_NE(again, w) << "handles are not reused";
  DestroyWindow(again);
}

// Alt+F4 on any window of a top-level window closes that window, as its
// window menu says; F4 alone, or a disabled window, is left open.
TEST_F(WindowsTest, AltF4ClosesTheTopLevelWindow) {
  struct Case {
    const char* name;
    UINT message;
    // Bit 29 of lParam is set when Alt is held during the key press; it is or-ed with a repeat
    // count of 1 below.
    LPARAM alt;
    bool disabled;
    bool closes;
  };
  const Case cases[] = {
      {"Alt+F4", WM_SYSKEYDOWN, LPARAM{1} << 29, false, true},
      {"F4 alone", WM_KEYDOWN, 0, false, false},
      {"Alt+F4 on a disabled window", WM_SYSKEYDOWN, LPARAM{1} << 29, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND top = Make();
    HWND child = Make(top, 7);
    // Only the parent is disabled. The key still goes to the child, so what decides is the state
    // of the window that would close, not that of the receiver.
    if (c.disabled) EnableWindow(top, FALSE);
    SendMessageA(child, c.message, VK_F4, 1 | c.alt);
    // A close may be posted instead of carried out inside the send, so the queue is drained before
    // the window is checked.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    EXPECT_EQ(!IsWindow(top), c.closes);
    if (IsWindow(top)) DestroyWindow(top);
  }
}

TEST_F(WindowsTest, AWindowMadeDisabledIsDisabled) {
  HWND w = CreateWindowExA(0, "testwindow", "", WS_OVERLAPPED | WS_DISABLED, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                           nullptr);
  ASSERT_TRUE(IsWindow(w));
  EXPECT_FALSE(IsWindowEnabled(w));
  // The enabled state and the WS_DISABLED style bit have to agree, both as created and after
  // EnableWindow.
  EXPECT_TRUE(GetWindowLongA(w, GWL_STYLE) & WS_DISABLED);
  EnableWindow(w, TRUE);
  EXPECT_FALSE(GetWindowLongA(w, GWL_STYLE) & WS_DISABLED);
  DestroyWindow(w);
}

TEST_F(WindowsTest, DestroyWhileHandlingAMessageIsSafe) {
  HWND w = Make();
  // The result must still reach the sender although the window it came from no longer exists.
  EXPECT_EQ(SendMessageA(w, kTestMsg, 2, 0), 5);
  EXPECT_FALSE(IsWindow(w));
}

// Destroys the parent while the child's own destruction is under way, so the teardown of the tree
// is entered again from inside.
LRESULT DestroysParentProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  g_log.calls.emplace_back(h, m);
  if (m == WM_DESTROY) DestroyWindow(GetParent(h));
  return DefWindowProcA(h, m, w, l);
}

TEST_F(WindowsTest, AChildThatDestroysItsParentMeanwhile) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DestroysParentProc;
  wc.lpszClassName = "DestroysParent";
  RegisterClassA(&wc);
  HWND top = Make();
  HWND child = CreateWindowExA(0, "DestroysParent", "", WS_CHILD, 0, 0, 1, 1, top, nullptr, nullptr, nullptr);
  HWND grandchild = Make(child, 3);
  // The child's WM_DESTROY starts DestroyWindow(top), whose tree contains the half-destroyed child
  // and the grandchild. Each of the three must still get WM_NCDESTROY exactly once.
  DestroyWindow(child);
  EXPECT_FALSE(IsWindow(top));
  EXPECT_FALSE(IsWindow(child));
  EXPECT_FALSE(IsWindow(grandchild));
  int ncdestroys = 0;
  for (auto& [h, m] : g_log.calls) ncdestroys += m == WM_NCDESTROY;
  EXPECT_EQ(ncdestroys, 3) << "each window is taken down once";
}

TEST_F(WindowsTest, FailedCreationLeavesNoWindow) {
  int marker = 1;
  // The address of marker arrives as lpCreateParams, so TestProc refuses the creation. The unknown
  // class below fails without any procedure to ask.
  HWND w = CreateWindowExA(0, "TestWindow", "x", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, &marker);
  EXPECT_EQ(w, nullptr);
  EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "x", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(WindowsTest, ChildrenDieWithTheirParentAndAreFoundById) {
  HWND top = Make();
  HWND a = Make(top, 7), b = Make(a, 8);
  EXPECT_EQ(GetDlgItem(top, 7), a);
  EXPECT_EQ(GetDlgCtrlID(b), 8);
  // b is a grandchild of top: IsChild accepts any depth, while GetParent names only the direct
  // parent.
  EXPECT_TRUE(IsChild(top, b));
  EXPECT_EQ(GetParent(b), a);
  DestroyWindow(top);
  EXPECT_FALSE(IsWindow(a));
  EXPECT_FALSE(IsWindow(b));
  int destroys = 0;
  for (auto& [h, m] : g_log.calls) destroys += m == WM_DESTROY;
  EXPECT_EQ(destroys, 3);
}

TEST_F(WindowsTest, PostedMessagesComeInOrderAndQuitEndsTheLoop) {
  HWND w = Make();
  PostMessageA(w, kTestMsg, 0, 1);
  PostMessageA(w, kTestMsg, 0, 2);
  // The quit is reported after the messages posted before it. GetMessageA then returns 0, which
  // ends the loop with m still holding WM_QUIT and the exit code 3.
  PostQuitMessage(3);
  MSG m;
  std::vector<LRESULT> results;
  while (GetMessageA(&m, nullptr, 0, 0)) results.push_back(DispatchMessageA(&m));
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 3u);
  EXPECT_EQ(results, (std::vector<LRESULT>{41, 42}));
  // Taking the quit uses it up, so the queue is empty again.
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  // Messages for a window that goes away are dropped with it.
  PostMessageA(w, kTestMsg, 0, 9);
  DestroyWindow(w);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_FALSE(PostMessageA(w, kTestMsg, 0, 0));
}

// Keys typed ahead of a busy program are read with their own modifiers:
// GetKeyState answers as of the key or mouse message last taken from the
// queue, GetAsyncKeyState as the keyboard is now.
TEST_F(WindowsTest, KeyStateIsThatOfTheMessageLastTaken) {
  HWND w = Make();
  const struct {
    UINT msg;
    WPARAM wParam;
    bool shift, ctrl, caps;  // as the keyboard was when it was posted
  } posted[] = {
      {WM_KEYDOWN, VK_SHIFT, true, false, false},   {WM_KEYDOWN, VK_TAB, true, false, false},
      {WM_KEYUP, VK_SHIFT, false, false, false},    {kTestMsg, 0, true, true, false},  // carries nothing
      {WM_KEYDOWN, 'S', false, true, false},        {WM_CHAR, 's', false, true, false},
      {WM_LBUTTONDOWN, MK_LBUTTON, false, false, true},
  };
  for (const auto& p : posted) {
    // The keyboard is set before each post because the message carries the state of that moment.
    // After the loop Shift and Ctrl are up and Caps Lock is on, which is what the "now" checks
    // expect.
    platform::SetAsyncKeyState(VK_SHIFT, p.shift);
    platform::SetAsyncKeyState(VK_CONTROL, p.ctrl);
    platform::SetAsyncKeyToggled(VK_CAPITAL, p.caps);
    PostMessageA(w, p.msg, p.wParam, 0);
  }
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(GetKeyState(VK_SHIFT), 0) << "a message looked at is not taken";
  // These hold the state expected from the last key or mouse message. The test message at index 3
  // was posted with Shift and Ctrl down but changes nothing, so both are still expected up, as
  // index 2 left them.
  bool shift = false, ctrl = false, caps = false;
  for (size_t i = 0; i < std::size(posted); ++i) {
    SCOPED_TRACE(i);
    // Even entries are taken with GetMessageA and odd ones with PeekMessageA, since both must
    // update the key state.
    ASSERT_TRUE(i % 2 ? PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE) : GetMessageA(&m, nullptr, 0, 0));
    ASSERT_EQ(m.message, posted[i].msg);
    if (m.message != kTestMsg) {
      shift = posted[i].shift;
      ctrl = posted[i].ctrl;
      caps = posted[i].caps;
    }
    // A key that is down sets the top bit of the SHORT, making it negative; the lowest bit holds
    // the toggle.
    EXPECT_EQ(GetKeyState(VK_SHIFT) < 0, shift);
    EXPECT_EQ(GetKeyState(VK_CONTROL) < 0, ctrl);
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, caps ? 1 : 0);
    EXPECT_EQ(GetAsyncKeyState(VK_CAPITAL) & 1, 1) << "now";
    EXPECT_EQ(GetAsyncKeyState(VK_CONTROL), 0) << "now";
  }
  // The last message left Caps Lock on for GetKeyState, and SetUp does not reset it for later
  // tests.
  platform::SetKeyToggled(VK_CAPITAL, false);
  DestroyWindow(w);
}

// The pointer's place on the screen is where the last mouse message posted
// found it, from client coordinates or, on the frame, the screen's.
TEST_F(WindowsTest, TheCursorIsWhereTheLastMouseMessageWas) {
  HWND w = Make();
  // Away from the screen's origin, client and screen coordinates differ, so a missing conversion
  // would show.
  SetWindowPos(w, nullptr, 200, 100, 100, 50, SWP_NOZORDER);
  PostMessageA(w, WM_MOUSEMOVE, 0, MAKELPARAM(5, 6));
  POINT at{}, expected{5, 6};
  ClientToScreen(w, &expected);
  ASSERT_TRUE(GetCursorPos(&at));
  EXPECT_EQ(at.x, expected.x);
  EXPECT_EQ(at.y, expected.y);
  // Non-client mouse messages carry screen coordinates, so 210, 102 comes back unchanged. Neither
  // message is taken from the queue: posting alone moves the cursor.
  PostMessageA(w, WM_NCLBUTTONUP, HTCAPTION, MAKELPARAM(210, 102));
  GetCursorPos(&at);
  EXPECT_EQ(at.x, 210);
  EXPECT_EQ(at.y, 102);
  DestroyWindow(w);
}

TEST_F(WindowsTest, TimersPostWhenDue) {
  HWND w = Make();
  ASSERT_NE(SetTimer(w, 12, 1000, nullptr), 0u);
  MSG m;
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  // Time is moved by hand, so the timer falls due without any waiting.
  platform::AdvanceTickCount(1000);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_TIMER);
  EXPECT_EQ(m.wParam, 12u);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) << "the next tick is a period later";
  EXPECT_TRUE(KillTimer(w, 12));
  platform::AdvanceTickCount(5000);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  DestroyWindow(w);
}

TEST_F(WindowsTest, RegisteredMessagesAndProperties) {
  UINT a = RegisterWindowMessageA("ActivateRunningVennora");
  EXPECT_GE(a, 0xC000u);
  EXPECT_EQ(RegisterWindowMessageA("activaterunningvennora"), a);
  EXPECT_NE(RegisterWindowMessageA("Other"), a);
  EXPECT_EQ(RegisterWindowMessageA(""), 0u);

  // Clipboard formats share the names and ids; the name keeps its first spelling.
  EXPECT_EQ(RegisterClipboardFormatA("ACTIVATERUNNINGVENNORA"), a);
  char name[8];
  // Eight bytes hold seven characters and the terminator, so the name is cut and the count leaves
  // the terminator out.
  EXPECT_EQ(GetClipboardFormatNameA(a, name, sizeof name), 7);
  EXPECT_STREQ(name, "Activat");
  // CF_TEXT is a predefined format without a registered name; the buffer is emptied, not left with
  // the earlier text.
  EXPECT_EQ(GetClipboardFormatNameA(CF_TEXT, name, sizeof name), 0);
  EXPECT_STREQ(name, "");

  HWND desk = GetDesktopWindow();
  EXPECT_TRUE(IsWindow(desk));
  int value = 0;
  EXPECT_TRUE(SetPropA(desk, "Topic", &value));
  EXPECT_EQ(GetPropA(desk, "TOPIC"), &value);
  EXPECT_EQ(RemovePropA(desk, "topic"), &value);
  EXPECT_EQ(GetPropA(desk, "Topic"), nullptr);
}

TEST_F(WindowsTest, EnumWindowsSeesTopLevelNewestFirst) {
  HWND a = Make(nullptr, 0, "A"), b = Make(nullptr, 0, "B");
  HWND child = Make(a, 1);
  std::vector<HWND> seen;
  EnumWindows(
      [](HWND h, LPARAM p) {
        // The lambda captures nothing so that it converts to a plain callback; the vector travels
        // through the LPARAM. Returning TRUE keeps the enumeration going.
        reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&seen));
  // The child is not listed. Exact equality also needs earlier tests to have destroyed their
  // top-level windows.
  EXPECT_EQ(seen, (std::vector<HWND>{b, a}));
  EXPECT_EQ(FindWindowA("TestWindow", "A"), a);
  (void)child;
  DestroyWindow(a);
  DestroyWindow(b);
}

TEST_F(WindowsTest, WindowLongsAndSubclassing) {
  HWND w = Make();
  SetWindowLongPtrA(w, GWLP_USERDATA, 1234);
  EXPECT_EQ(GetWindowLongPtrA(w, GWLP_USERDATA), 1234);
  SetWindowLongPtrA(w, 8, -77);
  EXPECT_EQ(GetWindowLongPtrA(w, 8), -77);
  // An 8-byte value at offset 12 would end at 20, past the 16 extra bytes.
  EXPECT_EQ(GetWindowLongPtrA(w, 12), 0) << "beyond the extra bytes";
  // Static, because the replacement procedure is a lambda without captures. It must stay valid
  // until the window is gone, as destruction runs through it too.
  static WNDPROC original = nullptr;
  original = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
      w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == kTestMsg) return 1000 + CallWindowProcA(original, h, m, wp, lp);
        return CallWindowProcA(original, h, m, wp, lp);
      })));
  EXPECT_EQ(SendMessageA(w, kTestMsg, 0, 0), 1040);
  DestroyWindow(w);
}

TEST_F(WindowsTest, CaptureChangesHandsWithNotice) {
  HWND a = Make(), b = Make();
  EXPECT_EQ(SetCapture(a), nullptr);
  EXPECT_EQ(GetCapture(), a);
  // Drops the creation messages, so that the exact comparisons see only what the capture change
  // sends.
  g_log = Log{};
  EXPECT_EQ(SetCapture(b), a);
  ASSERT_EQ(g_log.calls.size(), 1u);
  EXPECT_EQ(g_log.calls[0], std::make_pair(a, WM_CAPTURECHANGED)) << "the old holder hears of it";
  g_log = Log{};
  EXPECT_TRUE(ReleaseCapture());
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(g_log.calls, (std::vector<std::pair<HWND, UINT>>{{b, WM_CAPTURECHANGED}}));
  SetCapture(b);
  DestroyWindow(b);
  EXPECT_EQ(GetCapture(), nullptr) << "a destroyed holder loses it";
  EXPECT_EQ(SetCapture(b), nullptr) << "a stale handle cannot take it";
  EXPECT_EQ(GetCapture(), nullptr);
  DestroyWindow(a);
}

TEST_F(WindowsTest, LeavingATrackedWindowPostsMouseLeaveOnce) {
  HWND a = Make(), b = Make();
  TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, a, 0};
  ASSERT_TRUE(TrackMouseEvent(&t));
  MSG m;
  SendMessageA(a, WM_MOUSEMOVE, 0, 0);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) << "moves within the window";
  // Leaving is noticed when another window gets a mouse move; the notice is posted, not sent, so
  // it is read from the queue.
  SendMessageA(b, WM_MOUSEMOVE, 0, 0);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.hwnd, a);
  EXPECT_EQ(m.message, WM_MOUSELEAVE);
  SendMessageA(b, WM_MOUSEMOVE, 0, 0);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) << "once per request";
  TrackMouseEvent(&t);
  t.dwFlags = TME_LEAVE | TME_CANCEL;
  TrackMouseEvent(&t);
  SendMessageA(b, WM_MOUSEMOVE, 0, 0);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) << "cancelled";
  DestroyWindow(a);
  DestroyWindow(b);
}

TEST_F(WindowsTest, DragLoopFollowsThePointerUntilReleaseOrCancel) {
  HWND a = Make(), other = Make();
  // Moves this window so that its client coordinates map to other screen points than those of a.
  MoveWindow(other, 200, 100, 50, 50, FALSE);
  std::vector<POINT> seen;
  auto moved = [&](POINT p) { seen.push_back(p); };
  PostMessageA(a, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(5, 6));
  // The low word is 0xFFFD and must be read as signed, giving origin.x - 3 and not 65533.
  PostMessageA(a, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(-3), 6));  // outside: negative
  PostMessageA(other, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(1, 1));  // another window's: its coordinates
  PostMessageA(a, kTestMsg, 0, 0);                                   // dispatched as usual
  PostMessageA(a, WM_KEYDOWN, 'A', 0);                               // swallowed
  PostMessageA(a, WM_LBUTTONUP, 0, MAKELPARAM(9, 9));
  PostMessageA(a, kTestMsg, 0, 1);  // after the drag
  g_log = Log{};
  EXPECT_EQ(platform::RunDragLoop(a, moved), platform::DragEnd::kReleased);
  EXPECT_EQ(GetCapture(), nullptr);
  // Three moves and the button release each report a point, in screen coordinates.
  ASSERT_EQ(seen.size(), 4u);
  POINT origin{0, 0};
  ClientToScreen(a, &origin);
  EXPECT_EQ(seen[0].x, origin.x + 5);
  EXPECT_EQ(seen[1].x, origin.x - 3);
  POINT o2{1, 1};
  ClientToScreen(other, &o2);
  EXPECT_EQ(seen[2].x, o2.x);
  EXPECT_EQ(seen[3].y, origin.y + 9);
  int testMsgs = 0, keys = 0;
  for (auto& [h, m] : g_log.calls) testMsgs += m == kTestMsg, keys += m == WM_KEYDOWN;
  EXPECT_EQ(testMsgs, 1);
  EXPECT_EQ(keys, 0);
  MSG m;
  // The loop stops at the release, so the test message posted after it is still queued; lParam 1
  // tells it from the one already dispatched.
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.lParam, 1);

  // Esc cancels; so does losing the capture; an empty queue is a release.
  PostMessageA(a, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(platform::RunDragLoop(a, moved), platform::DragEnd::kCancelled);
  EXPECT_EQ(GetCapture(), nullptr);
  PostMessageA(a, kTestMsg, 3, 0);
  struct Stealer {
    static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
      // Takes the capture away from inside the drag loop's own dispatch, giving it to the window
      // whose handle is stored at offset 0. The handle must be stored before this procedure is
      // installed.
      if (msg == kTestMsg && wParam == 3) SetCapture(reinterpret_cast<HWND>(GetWindowLongPtrA(hwnd, 0)));
      return TestProc(hwnd, msg, wParam, lParam);
    }
  };
  SetWindowLongPtrA(a, 0, reinterpret_cast<LONG_PTR>(other));
  SetWindowLongPtrA(a, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Stealer::Proc));
  EXPECT_EQ(platform::RunDragLoop(a, moved), platform::DragEnd::kCancelled);
  // The new holder keeps the capture: a cancelled drag must not release what it no longer owns.
  EXPECT_EQ(GetCapture(), other);
  ReleaseCapture();
  EXPECT_EQ(platform::RunDragLoop(a, moved), platform::DragEnd::kReleased);
  // A quit waiting ends the drag and stays for the loop outside.
  PostQuitMessage(4);
  EXPECT_EQ(platform::RunDragLoop(a, moved), platform::DragEnd::kCancelled);
  ASSERT_FALSE(GetMessageA(&m, nullptr, 0, 0));
  EXPECT_EQ(m.wParam, 4u);
  DestroyWindow(a);
  DestroyWindow(other);
}

TEST(Wsprintf, Conversions) {
  struct Case {
    const char* want;
    std::string got;
  };
  char buf[1100];
  // Each result is copied out of buf, since the whole table is built in that one buffer before any
  // case is compared.
  auto f = [&](const char* fmt, auto... a) {
    wsprintfA(buf, fmt, a...);
    return std::string(buf);
  };
  // Notable cases: -1 as %u wraps to 4294967295, 0xFFFF as %hd reads as -1, a null string prints
  // "(null)", and the unknown %q is copied as written.
  Case cases[] = {
      {"-42|42|4294967295", f("%d|%i|%u", -42, 42, -1)},
      {"<<No Resource 0x0,0x2711>>", f("<<No Resource 0x%x,0x%x>>", 0, 10001)},
      {"00ff|0XAB|  7|7  |x", f("%04x|%#X|%3d|%-3d|%c", 255, 171, 7, 7, 'x')},
      {"abc|(null)|ab", f("%s|%s|%.2s", "abc", static_cast<const char*>(nullptr), "abc")},
      {"-1|65535|12345678901", f("%hd|%hu|%I64d", 0xFFFF, -1, static_cast<int64_t>(12345678901LL))},
      {"100%|%q", f("100%%|%q")},
  };
  for (auto& c : cases) EXPECT_EQ(c.got, c.want);
  std::string big(2000, 'a');
  EXPECT_EQ(wsprintfA(buf, "%s", big.c_str()), 1023) << "output fits a 1,024-byte buffer";
  EXPECT_EQ(buf[1023], 0);
  EXPECT_EQ(wsprintfA(buf, "%99999999999d|%.99999999999d", 5, 6), 1023) << "a huge width is cut to the limit";
  // The width is cut to 1023, so 1022 blanks come before the 5 and nothing after it fits.
  EXPECT_EQ(buf[1022], '5');
}

}  // namespace
