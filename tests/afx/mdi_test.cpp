// MDI children as a person meets them: the active child is drawn over the
// others and takes the clicks where they overlap, Ctrl+F6 walks through all
// of them, and one click into an inactive child both activates it and
// reaches the control pressed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/controls/controls.h"
#include "platform/core/uidriver.h"
#include "platform/core/winbase.h"
#include "platform/core/winuser.h"
#include "platform/gdi/gdi.h"
#include "tests/afx/picture.h"

namespace {

constexpr int kButtonId = 10;
constexpr COLORREF kColors[] = {RGB(200, 40, 40), RGB(40, 40, 200), RGB(40, 160, 40)};

HWND g_client = nullptr;
std::vector<HWND> g_pressed;     // children whose button sent BN_CLICKED
LRESULT g_mouseAnswer = 0;       // what the children answer WM_MOUSEACTIVATE (0: the default)

LRESULT FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefFrameProcA(hwnd, g_client, msg, wParam, lParam);
}

std::vector<HWND> g_painted;     // children handed WM_PAINT

LRESULT ChildProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) g_painted.push_back(hwnd);
  if (msg == WM_COMMAND && LOWORD(wParam) == kButtonId && HIWORD(wParam) == BN_CLICKED) g_pressed.push_back(hwnd);
  if (msg == WM_MOUSEACTIVATE && g_mouseAnswer) return g_mouseAnswer;
  return DefMDIChildProcA(hwnd, msg, wParam, lParam);
}

class Mdi : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::RegisterControlClasses();
    platform::RegisterMdiClientClass();
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc{};
      wc.lpfnWndProc = FrameProc;
      wc.lpszClassName = "MdiTestFrame";
      RegisterClassA(&wc);
      for (int i = 0; i < 3; ++i) {
        static const char* names[] = {"MdiTestChild0", "MdiTestChild1", "MdiTestChild2"};
        WNDCLASSA child{};
        child.lpfnWndProc = ChildProc;
        child.hbrBackground = CreateSolidBrush(kColors[i]);
        child.lpszClassName = names[i];
        RegisterClassA(&child);
      }
      registered = true;
    }
    g_pressed.clear();
    g_painted.clear();
    g_mouseAnswer = 0;
    frame_ = CreateWindowExA(0, "MdiTestFrame", "MDI", WS_OVERLAPPEDWINDOW, 0, 0, 420, 320, nullptr, nullptr,
                             nullptr, nullptr);
    CLIENTCREATESTRUCT ccs{nullptr, 0xFF00};
    RECT r;
    GetClientRect(frame_, &r);
    g_client = CreateWindowExA(0, "MDICLIENT", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, r.right, r.bottom, frame_,
                               nullptr, nullptr, &ccs);
    ShowWindow(frame_, SW_SHOW);
  }
  void TearDown() override {
    DestroyWindow(frame_);
    g_client = nullptr;
  }
  // A child at (x, y) of the client area with a button at (bx, by) of its
  // own, made active as a new child is.
  HWND NewChild(int index, int x, int y, int bx, int by) {
    std::string cls = "MdiTestChild" + std::to_string(index);
    std::string title = "Child " + std::to_string(index);
    HWND c = CreateWindowExA(WS_EX_MDICHILD, cls.c_str(), title.c_str(), WS_CHILD | WS_CAPTION | WS_VISIBLE, x, y,
                             200, 150, g_client, nullptr, nullptr, nullptr);
    CreateWindowExA(0, "BUTTON", "Press", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, bx, by, 60, 24, c,
                    reinterpret_cast<HMENU>(static_cast<intptr_t>(kButtonId)), nullptr, nullptr);
    SendMessageA(g_client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(c), 0);
    return c;
  }
  HWND Active() const { return reinterpret_cast<HWND>(SendMessageA(g_client, WM_MDIGETACTIVE, 0, 0)); }
  std::vector<HWND> Stack() const {
    std::vector<HWND> out;
    for (HWND h = GetWindow(g_client, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) out.push_back(h);
    return out;
  }
  // A point of the client area on the screen.
  POINT OnScreen(int x, int y) const {
    POINT p{x, y};
    ClientToScreen(g_client, &p);
    return p;
  }
  // A point inside the child's button, in the client area.
  POINT ButtonPoint(HWND child) const {
    RECT r;
    GetWindowRect(GetDlgItem(child, kButtonId), &r);
    POINT p{r.left + 5, r.top + 5};
    ScreenToClient(g_client, &p);
    return p;
  }
  // Posts a left click at a point of the client area to the window found
  // there, as the display does, and handles the queue.
  HWND Click(POINT at, bool release = true) { return Click(at.x, at.y, release); }
  HWND Click(int x, int y, bool release = true) {
    POINT screen = OnScreen(x, y);
    HWND target = WindowFromPoint(screen);
    POINT local = screen;
    ScreenToClient(target, &local);
    LPARAM at = MAKELPARAM(static_cast<WORD>(local.x), static_cast<WORD>(local.y));
    PostMessageA(target, WM_LBUTTONDOWN, MK_LBUTTON, at);
    if (release) PostMessageA(target, WM_LBUTTONUP, 0, at);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    return target;
  }
  static void Pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  }
  HWND frame_ = nullptr;
};

// Child 0 at (10, 10), child 1 at (100, 80), both 200 x 150: they overlap
// from (100, 80) to (210, 160) of the client area.
TEST_F(Mdi, TheActiveChildIsOnTopDrawnOverTheOthersAndTakesTheClick) {
  HWND a = NewChild(0, 10, 10, 10, 10);
  HWND b = NewChild(1, 100, 80, 120, 100);
  EXPECT_EQ(Stack(), (std::vector<HWND>{b, a}));
  EXPECT_EQ(GetTopWindow(g_client), b);
  EXPECT_EQ(GetWindow(a, GW_HWNDFIRST), b);
  EXPECT_EQ(GetWindow(b, GW_HWNDLAST), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDPREV), b);
  const POINT overlap{150, 120};
  EXPECT_EQ(ChildWindowFromPoint(g_client, overlap), b);

  // Activating the lower one raises it: drawn over the other, and the
  // overlap's click goes to it.
  SendMessageA(g_client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(a), 0);
  EXPECT_EQ(Active(), a);
  EXPECT_EQ(Stack(), (std::vector<HWND>{a, b}));
  EXPECT_EQ(ChildWindowFromPoint(g_client, overlap), a);
  std::string shot = afxtest::TmpFile("mdi_overlap.png");
  std::string error;
  ASSERT_TRUE(platform::CaptureWindowPng(frame_, shot, &error)) << error;
  afxtest::Picture pic(shot);
  ASSERT_TRUE(pic.ok());
  RECT frameRect;
  GetWindowRect(frame_, &frameRect);
  auto pixel = [&](int x, int y) {
    POINT p = OnScreen(x, y);
    return pic.At(p.x - frameRect.left, p.y - frameRect.top);
  };
  EXPECT_EQ(pixel(150, 120), kColors[0]) << "the overlap shows the raised child";
  EXPECT_EQ(pixel(250, 200), kColors[1]) << "the lower child still shows beside it";
  EXPECT_EQ(pixel(40, 120), kColors[0]);
  EXPECT_EQ(Click(150, 120), a);

  // Order without activation, to the bottom and back; BringWindowToTop
  // activates.
  SetWindowPos(b, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(Stack(), (std::vector<HWND>{b, a}));
  EXPECT_EQ(Active(), a);
  SetWindowPos(b, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(Stack(), (std::vector<HWND>{a, b}));
  SetWindowPos(a, b, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(Stack(), (std::vector<HWND>{b, a}));
  EXPECT_EQ(Active(), a);
  BringWindowToTop(a);
  EXPECT_EQ(Stack(), (std::vector<HWND>{a, b}));
  BringWindowToTop(b);
  EXPECT_EQ(Active(), b);
  EXPECT_EQ(Stack(), (std::vector<HWND>{b, a}));
}

TEST_F(Mdi, CtrlF6WalksEveryChildInStackingOrder) {
  HWND a = NewChild(0, 0, 0, 10, 10);
  HWND b = NewChild(1, 20, 20, 10, 10);
  HWND c = NewChild(2, 40, 40, 10, 10);
  ASSERT_EQ(Stack(), (std::vector<HWND>{c, b, a}));
  auto press = [&](bool shift) {
    platform::SetKeyState(VK_CONTROL, true);
    platform::SetKeyState(VK_SHIFT, shift);
    MSG m{Active(), WM_KEYDOWN, 0x75, 0, 0, {0, 0}};  // F6
    EXPECT_TRUE(TranslateMDISysAccel(g_client, &m));
    platform::SetKeyState(VK_CONTROL, false);
    platform::SetKeyState(VK_SHIFT, false);
    return Active();
  };
  // Forward the next one down comes up each time, so all three take turns.
  EXPECT_EQ(press(false), b);
  EXPECT_EQ(Stack(), (std::vector<HWND>{b, a, c}));
  EXPECT_EQ(press(false), a);
  EXPECT_EQ(press(false), c);
  EXPECT_EQ(press(false), b);
  // Backward the bottom one comes up.
  EXPECT_EQ(Stack(), (std::vector<HWND>{b, a, c}));
  EXPECT_EQ(press(true), c);
  EXPECT_EQ(press(true), a);
  EXPECT_EQ(press(true), b);
  // Closing the active child activates the one under it.
  ASSERT_EQ(Stack(), (std::vector<HWND>{b, a, c}));
  DestroyWindow(b);
  EXPECT_EQ(Active(), a);
}

// The item window's keys: Ctrl+F10 maximises the active child, Ctrl+F5
// restores it, Ctrl+F7 moves it with the arrows; Alt+- opens its window
// menu, the frame's first menu while it is maximised.
TEST_F(Mdi, TheActiveChildsWindowMenuFromTheKeyboard) {
  HWND a = NewChild(0, 10, 10, 10, 10);
  SetWindowLongA(a, GWL_STYLE, GetWindowLongA(a, GWL_STYLE) | WS_OVERLAPPEDWINDOW);
  HMENU bar = CreateMenu();
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(CreatePopupMenu()), "&File");
  SetMenu(frame_, bar);
  auto ctrl = [&](WPARAM vk) {
    platform::SetKeyState(VK_CONTROL, true);
    MSG m{GetFocus(), WM_KEYDOWN, vk, 0, 0, {0, 0}};
    const BOOL taken = TranslateMDISysAccel(g_client, &m);
    platform::SetKeyState(VK_CONTROL, false);
    return taken;
  };
  EXPECT_FALSE(ctrl(0x74)) << "Ctrl+F5 restores nothing that is not maximised";
  EXPECT_TRUE(ctrl(0x79));
  EXPECT_TRUE(IsZoomed(a));
  EXPECT_FALSE(ctrl(0x79));
  platform::ScriptedUiDriver ui;
  platform::ScopedUiDriver scope(ui);
  SendMessageA(GetFocus(), WM_SYSCHAR, '-', 1);
  ASSERT_EQ(ui.popupMenus().size(), 1u);
  EXPECT_EQ(ui.popupMenus()[0].menu, GetSystemMenu(a, FALSE)) << "the merged window menu";
  EXPECT_TRUE(ctrl(0x74));
  EXPECT_FALSE(IsZoomed(a));
  SendMessageA(GetFocus(), WM_SYSCHAR, '-', 1);
  ASSERT_EQ(ui.popupMenus().size(), 2u);
  EXPECT_EQ(ui.popupMenus()[1].menu, GetSystemMenu(a, FALSE));
  EXPECT_TRUE(ui.popupMenus()[1].fromKeyboard);
  RECT before{}, after{};
  GetWindowRect(a, &before);
  PostMessageA(a, WM_KEYDOWN, VK_RIGHT, 1);
  PostMessageA(a, WM_KEYDOWN, VK_RETURN, 1);
  EXPECT_TRUE(ctrl(0x76));
  GetWindowRect(a, &after);
  EXPECT_EQ(after.left, before.left + 8);
  EXPECT_EQ(after.top, before.top);
  EXPECT_FALSE(ctrl('A'));
}

TEST_F(Mdi, OneClickIntoAnInactiveChildActivatesItAndPressesTheButton) {
  HWND a = NewChild(0, 10, 10, 10, 10);
  HWND b = NewChild(1, 100, 80, 120, 100);
  ASSERT_EQ(Active(), b);
  // Child 0's button at (10, 10) of its client area is outside the overlap.
  EXPECT_EQ(Click(ButtonPoint(a)), GetDlgItem(a, kButtonId));
  EXPECT_EQ(Active(), a);
  EXPECT_EQ(Stack(), (std::vector<HWND>{a, b}));
  EXPECT_EQ(g_pressed, (std::vector<HWND>{a}));

  // A child that answers "activate and eat" is activated but the press is
  // dropped; "no activation" leaves the active child and delivers it.
  HWND button = GetDlgItem(b, kButtonId);
  struct {
    LRESULT answer;
    HWND active;
    bool delivered;
  } cases[] = {
      {MA_NOACTIVATE, a, true},
      {MA_NOACTIVATEANDEAT, a, false},
      {MA_ACTIVATEANDEAT, b, false},
      {MA_ACTIVATE, b, true},
  };
  for (const auto& c : cases) {
    SendMessageA(g_client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(a), 0);
    ReleaseCapture();  // the last press, never released, left the button holding the mouse
    SendMessageA(button, BM_SETSTATE, FALSE, 0);
    g_mouseAnswer = c.answer;
    EXPECT_EQ(Click(ButtonPoint(b), false), button) << c.answer;
    EXPECT_EQ(Active(), c.active) << c.answer;
    bool pushed = (SendMessageA(button, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0;
    EXPECT_EQ(pushed, c.delivered) << c.answer;
  }
  // Under a modal window (the frame disabled) a press activates nothing.
  g_mouseAnswer = 0;
  SendMessageA(g_client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(a), 0);
  EnableWindow(frame_, FALSE);
  Click(ButtonPoint(b), false);
  EXPECT_EQ(Active(), a);
  EnableWindow(frame_, TRUE);
}

// A press on the caption of a child behind another activates it and brings
// it to the front, as a press into it does.
TEST_F(Mdi, APressOnTheCaptionOfAnInactiveChildBringsItToTheFront) {
  HWND a = NewChild(0, 10, 10, 10, 40);
  HWND b = NewChild(1, 100, 0, 120, 100);
  ASSERT_EQ(Active(), b);
  ASSERT_EQ(Stack(), (std::vector<HWND>{b, a}));
  POINT screen = OnScreen(30, 15);
  ASSERT_EQ(WindowFromPoint(screen), a);
  ASSERT_EQ(SendMessageA(a, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y)), HTCAPTION);
  PostMessageA(a, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(screen.x, screen.y));
  PostMessageA(a, WM_NCLBUTTONUP, HTCAPTION, MAKELPARAM(screen.x, screen.y));
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  EXPECT_EQ(Active(), a);
  EXPECT_EQ(Stack(), (std::vector<HWND>{a, b}));
}

// A child hidden under a maximised one is not painted (a page of a million
// points took seconds to draw unseen as another window came up); it stays
// invalid and paints once it shows, and a picture of the frame paints it.
TEST_F(Mdi, AChildCoveredWholeIsPaintedOnlyOnceUncovered) {
  HWND a = NewChild(0, 10, 10, 10, 10);
  HWND b = NewChild(1, 100, 80, 10, 10);
  SendMessageA(g_client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(b), 0);
  Pump();
  HWND button = GetDlgItem(a, kButtonId);
  auto painted = [](HWND w) { return std::count(g_painted.begin(), g_painted.end(), w); };

  g_painted.clear();
  InvalidateRect(a, nullptr, TRUE);
  InvalidateRect(button, nullptr, TRUE);
  Pump();
  EXPECT_EQ(painted(a), 0);
  EXPECT_TRUE(GetUpdateRect(a, nullptr, FALSE)) << "still invalid";
  EXPECT_TRUE(GetUpdateRect(button, nullptr, FALSE)) << "what lies in it too";

  // The next window comes up maximised; the one it covers now waits.
  SendMessageA(g_client, WM_MDINEXT, 0, 0);
  ASSERT_EQ(Active(), a);
  ASSERT_TRUE(IsZoomed(a));
  Pump();
  EXPECT_GE(painted(a), 1);
  EXPECT_FALSE(GetUpdateRect(a, nullptr, FALSE));
  EXPECT_FALSE(GetUpdateRect(button, nullptr, FALSE));
  EXPECT_EQ(painted(b), 0);
  EXPECT_TRUE(GetUpdateRect(b, nullptr, FALSE));

  // A picture paints what it shows, covered or not.
  std::string error;
  ASSERT_TRUE(platform::CaptureWindowPng(frame_, afxtest::TmpFile("mdi_covered.png"), &error)) << error;
  EXPECT_EQ(painted(b), 1);
  InvalidateRect(b, nullptr, TRUE);

  // Restored, a leaves part of b in view: b paints.
  SendMessageA(g_client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(a), 0);
  Pump();
  EXPECT_EQ(painted(b), 2);
  EXPECT_FALSE(GetUpdateRect(b, nullptr, FALSE));
}

// Closing the maximised active child leaves the next one maximised, as the
// others were shown (a dialog closing a page it had opened over maximised
// windows left every window restored and cascaded).
TEST_F(Mdi, ClosingAMaximisedChildMaximisesTheNext) {
  HWND a = NewChild(0, 0, 0, 10, 10);
  HWND b = NewChild(1, 20, 20, 10, 10);
  SendMessageA(g_client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(b), 0);
  HWND c = NewChild(2, 40, 40, 10, 10);
  ASSERT_TRUE(IsZoomed(c));
  ASSERT_FALSE(IsZoomed(b));
  DestroyWindow(c);
  EXPECT_EQ(Active(), b);
  EXPECT_TRUE(IsZoomed(b));
  EXPECT_FALSE(IsZoomed(a));
  // A restored child closing leaves the next one as it was.
  SendMessageA(g_client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(b), 0);
  DestroyWindow(b);
  EXPECT_EQ(Active(), a);
  EXPECT_FALSE(IsZoomed(a));
}

// The window menu lists nine children and then "More Windows...", which
// offers every child; a later active child takes the ninth place, checked.
TEST_F(Mdi, WindowMenuListsNineAndOffersTheRestInAList) {
  HMENU bar = CreateMenu();
  HMENU windowMenu = CreatePopupMenu();
  AppendMenuA(windowMenu, MF_STRING, 1, "&Cascade");
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(windowMenu), "&Window");
  SetMenu(frame_, bar);
  SendMessageA(g_client, WM_MDISETMENU, reinterpret_cast<WPARAM>(bar), reinterpret_cast<LPARAM>(windowMenu));
  std::vector<HWND> kids;
  for (int i = 0; i < 12; ++i) kids.push_back(NewChild(i % 3, 2 * i, 2 * i, 10, 10));
  for (int i = 0; i < 12; ++i) SetWindowTextA(kids[i], ("Data " + std::to_string(i + 1)).c_str());
  // A title's "&" is shown as typed, not as a mnemonic.
  SetWindowTextA(kids[4], "M\xC3\xBCller & S\xC3\xB6hne.KNB");
  auto entries = [&] {
    std::vector<std::string> out;
    for (int i = 0; i < GetMenuItemCount(windowMenu); ++i) {
      char text[128] = {};
      GetMenuStringA(windowMenu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
      bool checked = GetMenuState(windowMenu, static_cast<UINT>(i), MF_BYPOSITION) & MF_CHECKED;
      out.push_back(std::string(checked ? "*" : "") + text);
    }
    return out;
  };
  std::vector<std::string> want = {"&Cascade", "", "&1 Data 1", "&2 Data 2", "&3 Data 3", "&4 Data 4", "&5 M\xC3\xBCller && S\xC3\xB6hne.KNB",
                                   "&6 Data 6", "&7 Data 7", "&8 Data 8", "*&9 Data 12", "&More Windows..."};
  EXPECT_EQ(entries(), want);
  SendMessageA(g_client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(kids[2]), 0);
  want[10] = "&9 Data 9";
  want[4] = "*&3 Data 3";
  EXPECT_EQ(entries(), want);

  // "More Windows..." lists all twelve with the active one chosen; picking
  // another activates it.
  platform::ScriptedUiDriver ui;
  platform::ScopedUiDriver scope(ui);
  std::vector<std::string> listed;
  int selected = -1;
  RECT placed{};
  ui.Dialog("Select Window").Call([&](HWND dialog) {
    HWND list = GetDlgItem(dialog, 100);
    for (int i = 0; i < SendMessageA(list, LB_GETCOUNT, 0, 0); ++i) {
      char text[128] = {};
      SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      listed.push_back(text);
    }
    selected = static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0));
    GetWindowRect(dialog, &placed);
  }).Set(100, "Data 11").Press(IDOK);
  SendMessageA(frame_, WM_COMMAND, 0xFF00 + 9, 0);
  ASSERT_EQ(ui.dialogs().size(), 1u);
  EXPECT_EQ(listed.size(), 12u);
  EXPECT_EQ(listed.back(), "Data 12");
  EXPECT_EQ(selected, 2);
  // On the screen, over the frame it was asked from.
  RECT frame{};
  GetWindowRect(frame_, &frame);
  EXPECT_GE(placed.left, 0);
  EXPECT_GE(placed.top, 0);
  const POINT middle{(placed.left + placed.right) / 2, (placed.top + placed.bottom) / 2};
  EXPECT_TRUE(PtInRect(&frame, middle)) << placed.left << "," << placed.top;
  EXPECT_EQ(Active(), kids[10]);
  want[4] = "&3 Data 3";
  want[10] = "*&9 Data 11";
  EXPECT_EQ(entries(), want);
  // Cancel changes nothing.
  ui.Dialog("Select Window").Set(100, "Data 1").Press(IDCANCEL);
  SendMessageA(frame_, WM_COMMAND, 0xFF00 + 9, 0);
  EXPECT_EQ(Active(), kids[10]);
  // With nine or fewer the list has no "More Windows...".
  for (int i = 11; i >= 9; --i) DestroyWindow(kids[i]);
  EXPECT_EQ(entries().back(), "&9 Data 9");
  SetMenu(frame_, nullptr);
  DestroyMenu(bar);
}

}  // namespace
