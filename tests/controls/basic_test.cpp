// Key walks and owner drawing in the basic controls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <cairo.h>

#include "platform/controls/controls.h"
#include "platform/core/resources.h"
#include "platform/gdi/gdi.h"
#include "tests/controls/harness.h"

namespace {

using controls_test::Host;
using controls_test::Key;

std::pair<DWORD, DWORD> Sel(HWND edit) {
  DWORD a = 0, b = 0;
  SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  return {a, b};
}

std::string Text(HWND hwnd) {
  char buf[128] = {};
  GetWindowTextA(hwnd, buf, sizeof buf);
  return buf;
}

TEST(Edit, CaretKeysSelectAndDelete) {
  Host host;
  HWND edit = host.Make("Edit", "Alpha\r\nBeta", ES_MULTILINE, 10, 10, 200, 60, 1);
  SendMessageA(edit, EM_SETSEL, 0, 0);
  Key(edit, VK_END);
  EXPECT_EQ(Sel(edit), (std::pair<DWORD, DWORD>{5, 5}));
  Key(edit, VK_RIGHT);  // over the line break at once
  EXPECT_EQ(Sel(edit), (std::pair<DWORD, DWORD>{7, 7}));
  platform::SetKeyState(VK_SHIFT, true);
  Key(edit, VK_RIGHT);
  Key(edit, VK_RIGHT);
  platform::SetKeyState(VK_SHIFT, false);
  EXPECT_EQ(Sel(edit), (std::pair<DWORD, DWORD>{7, 9}));
  Key(edit, VK_DELETE);
  EXPECT_EQ(Text(edit), "Alpha\r\nta");
  Key(edit, VK_UP);
  EXPECT_EQ(Sel(edit), (std::pair<DWORD, DWORD>{0, 0}));
  Key(edit, VK_DELETE);
  EXPECT_EQ(Text(edit), "lpha\r\nta");
  EXPECT_GE(host.Count(EN_CHANGE), 2);
  Key(edit, VK_LEFT);  // at the start nothing moves
  EXPECT_EQ(Sel(edit), (std::pair<DWORD, DWORD>{0, 0}));
  int stops[] = {16, 32};
  EXPECT_TRUE(SendMessageA(edit, EM_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(stops)));
  EXPECT_FALSE(SendMessageA(edit, EM_SETTABSTOPS, 2, 0));
  // A read-only edit walks but keeps its text.
  SendMessageA(edit, EM_SETREADONLY, TRUE, 0);
  Key(edit, VK_DELETE);
  EXPECT_EQ(Text(edit), "lpha\r\nta");
}

// Text is UTF-8, a character typed as its bytes one by one: the caret keys,
// Backspace, Delete and the length limit take whole characters, never
// leaving part of one ("\xC2\xB0" is the degree sign, "\xE2\x82\xAC" the euro).
TEST(Edit, KeysAndTheLimitTakeWholeCharacters) {
  Host host;
  HWND edit = host.Make("Edit", "", ES_AUTOHSCROLL, 10, 10, 200, 22, 1);
  controls_test::Type(edit, "5\xC2\xB0");
  EXPECT_EQ(Text(edit), "5\xC2\xB0");
  SendMessageA(edit, WM_CHAR, '\b', 1);
  EXPECT_EQ(Text(edit), "5");
  SetWindowTextA(edit, "a\xE2\x82\xACz");
  SendMessageA(edit, EM_SETSEL, 5, 5);
  Key(edit, VK_LEFT);
  Key(edit, VK_LEFT);
  EXPECT_EQ(Sel(edit), (std::pair<DWORD, DWORD>{1, 1}));
  Key(edit, VK_RIGHT);
  EXPECT_EQ(Sel(edit), (std::pair<DWORD, DWORD>{4, 4}));
  Key(edit, VK_LEFT);
  Key(edit, VK_DELETE);
  EXPECT_EQ(Text(edit), "az");
  // At the limit a character that does not fit stays out whole, typed or pasted.
  SetWindowTextA(edit, "");
  SendMessageA(edit, EM_LIMITTEXT, 2, 0);
  controls_test::Type(edit, "5\xC2\xB0");
  EXPECT_EQ(Text(edit), "5");
  platform::SetClipboardText("\xC2\xB0\xC2\xB0");
  SendMessageA(edit, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(edit), "5");
  SendMessageA(edit, EM_LIMITTEXT, 3, 0);
  SendMessageA(edit, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(edit), "5\xC2\xB0");
  // A number box takes none.
  HWND number = host.Make("Edit", "", ES_NUMBER, 10, 40, 200, 22, 2);
  controls_test::Type(number, "1\xC2\xB2" "2");
  EXPECT_EQ(Text(number), "12");
}

// Ctrl with the arrows goes by words, with Home and End to the ends of the
// whole text; Shift extends the selection as it goes.
TEST(Edit, CtrlArrowsGoByWordsAndCtrlHomeEndToTheEnds) {
  struct Case {
    DWORD from;
    int vk;
    bool shift;
    std::pair<DWORD, DWORD> sel;
  } cases[] = {
      {0, VK_RIGHT, false, {4, 4}},     // "x_1 " to "="
      {4, VK_RIGHT, false, {6, 6}},
      {6, VK_RIGHT, false, {7, 7}},     // past "a": the point is a word of its own
      {12, VK_RIGHT, false, {14, 14}},  // over the line break
      {14, VK_RIGHT, true, {14, 19}},
      {14, VK_LEFT, false, {12, 12}},
      {12, VK_LEFT, false, {8, 8}},     // back over the spaces to "b"
      {4, VK_LEFT, false, {0, 0}},
      {8, VK_HOME, false, {0, 0}},
      {3, VK_END, true, {3, 25}},
  };
  for (const Case& c : cases) {
    Host host;
    HWND edit = host.Make("Edit", "x_1 = a.b  \t\r\nsigma(a, b)", ES_MULTILINE, 10, 10, 300, 60, 1);
    SendMessageA(edit, EM_SETSEL, c.from, c.from);
    platform::SetKeyState(VK_CONTROL, true);
    platform::SetKeyState(VK_SHIFT, c.shift);
    Key(edit, c.vk);
    platform::SetKeyState(VK_SHIFT, false);
    platform::SetKeyState(VK_CONTROL, false);
    EXPECT_EQ(Sel(edit), c.sel) << c.from << " " << c.vk;
  }
}

// Shift+Delete cuts the selection (the text goes to the clipboard), Ctrl+Insert
// copies and Shift+Insert pastes.
TEST(Edit, ShiftDeleteCutsAndInsertCopiesAndPastes) {
  Host host;
  HWND edit = host.Make("Edit", "Column 1", ES_AUTOHSCROLL, 10, 10, 200, 22, 1);
  auto key = [&](int vk, int modifier) {
    platform::SetKeyState(modifier, true);
    Key(edit, vk);
    platform::SetKeyState(modifier, false);
  };
  platform::SetClipboardText("");
  SendMessageA(edit, EM_SETSEL, 0, 7);
  key(VK_DELETE, VK_SHIFT);
  EXPECT_EQ(Text(edit), "1");
  EXPECT_STREQ(platform::GetClipboardText(), "Column ");
  key(VK_INSERT, VK_SHIFT);
  EXPECT_EQ(Text(edit), "Column 1");
  SendMessageA(edit, EM_SETSEL, 7, 8);
  key(VK_INSERT, VK_CONTROL);
  EXPECT_STREQ(platform::GetClipboardText(), "1");
  EXPECT_EQ(Text(edit), "Column 1");
}

TEST(Edit, UndoTakesBackTheLastChangeAndRedoes) {
  Host host;
  HWND edit = host.Make("Edit", "", ES_AUTOHSCROLL, 10, 10, 200, 22, 1);
  EXPECT_FALSE(SendMessageA(edit, EM_CANUNDO, 0, 0));
  controls_test::Type(edit, "abc");
  Key(edit, VK_LEFT);  // the caret moves: the next typing is a step of its own
  controls_test::Type(edit, "X");
  EXPECT_EQ(Text(edit), "abXc");
  ASSERT_TRUE(SendMessageA(edit, EM_CANUNDO, 0, 0));
  EXPECT_TRUE(SendMessageA(edit, EM_UNDO, 0, 0));
  EXPECT_EQ(Text(edit), "abc");
  SendMessageA(edit, WM_CHAR, 0x1A, 0);  // Ctrl+Z again redoes
  EXPECT_EQ(Text(edit), "abXc");
  SendMessageA(edit, EM_SETSEL, 0, 2);
  SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("12"));
  EXPECT_EQ(Text(edit), "12Xc");
  SendMessageA(edit, WM_UNDO, 0, 0);
  EXPECT_EQ(Text(edit), "abXc");
  EXPECT_EQ(Sel(edit), (std::pair<DWORD, DWORD>{0, 2})) << "the replaced text selected again";
  SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("!"));
  EXPECT_FALSE(SendMessageA(edit, EM_CANUNDO, 0, 0)) << "a replacement that cannot be undone";
  SetWindowTextA(edit, "new");
  EXPECT_FALSE(SendMessageA(edit, EM_UNDO, 0, 0));
  EXPECT_EQ(Text(edit), "new");
}

TEST(Edit, ASingleLineScrollsSidewaysToTheCaret) {
  Host host;
  HWND edit = host.Make("Edit", "", ES_AUTOHSCROLL | WS_BORDER, 10, 10, 60, 22, 1);
  controls_test::Type(edit, "the quick brown fox jumps over the lazy dog");
  LRESULT first = SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0);
  EXPECT_GT(first, 10) << "the start scrolled out of view";
  Key(edit, VK_HOME);
  EXPECT_EQ(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  Key(edit, VK_END);
  first = SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0);
  EXPECT_GT(first, 10) << "back at the end";
  SendMessageA(edit, EM_LINESCROLL, static_cast<WPARAM>(-3), 0);
  EXPECT_EQ(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), first - 3);
  SendMessageA(edit, EM_LINESCROLL, 3, 0);
  controls_test::CheckPicture(edit, "edit_scrolled");
}

TEST(Button, AGroupBoxLetsTheControlsInsideItTakeTheMouse) {
  Host host;
  // Made first, the box lies above the controls made after it.
  HWND box = host.Make("Button", "Scale", BS_GROUPBOX, 10, 10, 200, 100, 4);
  HWND radio = host.Make("Button", "Log", BS_AUTORADIOBUTTON, 20, 40, 80, 20, 5);
  POINT onRadio{30, 50}, onBoxOnly{150, 90};
  ClientToScreen(host.hwnd(), &onRadio);
  ClientToScreen(host.hwnd(), &onBoxOnly);
  EXPECT_EQ(WindowFromPoint(onRadio), radio);
  EXPECT_EQ(WindowFromPoint(onBoxOnly), host.hwnd());
  EXPECT_EQ(platform::ChildTakingMouse(host.hwnd(), POINT{30, 50}), radio);
  EXPECT_NE(box, nullptr);
}

// The box erases its inside, so a frame of its older size and the end of a
// longer title go; the radio button in it, and the edit made later (so lying
// under the box) that reaches into it, stay in view.
TEST(Button, AGroupBoxErasesItsInsideButNotTheControlsInIt) {
  Host host;
  HWND box = host.Make("Button", "Scale of the axis", BS_GROUPBOX, 10, 10, 150, 70, 4);
  host.Make("Button", "Log", BS_AUTORADIOBUTTON, 20, 40, 80, 20, 5);
  host.Make("Edit", "", WS_BORDER, 150, 60, 120, 30, 6);
  controls_test::Pump(0);
  SetWindowTextA(box, "Scale");
  MoveWindow(box, 10, 10, 200, 100, TRUE);
  controls_test::CheckPicture(host.hwnd(), "groupbox_erased");
  // Where the old frame and title were, and a bare spot: the dialog's face.
  HDC dc = GetDC(box);
  for (POINT p : {POINT{60, 68}, POINT{60, 69}, POINT{148, 40}, POINT{149, 40}, POINT{80, 4}, POINT{100, 85}})
    EXPECT_EQ(GetPixel(dc, p.x, p.y), GetSysColor(COLOR_BTNFACE)) << p.x << "," << p.y;
  ReleaseDC(box, dc);
}

TEST(Button, SpaceClicksAndOwnerDrawnButtonsAskTheParent) {
  Host host;
  std::vector<UINT> states;
  host.onDrawItem = [&](DRAWITEMSTRUCT* d) {
    states.push_back(d->itemState);
    EXPECT_EQ(d->CtlType, ODT_BUTTON);
    FillRect(d->hDC, &d->rcItem, GetSysColorBrush(COLOR_HIGHLIGHT));
  };
  HWND owner = host.Make("Button", "", BS_OWNERDRAW, 10, 10, 60, 24, 5);
  HWND check = host.Make("Button", "Grid", BS_AUTOCHECKBOX, 10, 40, 80, 20, 6);
  SendMessageA(owner, WM_LBUTTONDOWN, MK_LBUTTON, controls_test::At(5, 5));
  UpdateWindow(owner);
  ASSERT_FALSE(states.empty());
  EXPECT_TRUE(states.back() & ODS_SELECTED);
  EXPECT_TRUE(states.back() & ODS_FOCUS);
  SendMessageA(owner, WM_LBUTTONUP, 0, controls_test::At(5, 5));
  UpdateWindow(owner);
  EXPECT_FALSE(states.back() & ODS_SELECTED);
  EXPECT_EQ(host.Count(BN_CLICKED), 1);
  Key(check, VK_SPACE);
  EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(host.Count(BN_CLICKED), 2);
  EnableWindow(check, FALSE);
  Key(check, VK_SPACE);
  EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_CHECKED);
}

// Each step is sent to the button (a mouse message at a client point, or a
// key); after the steps the button has clicked (or not) and looks pressed (or not).
TEST(Button, OnlyAReleaseOverTheButtonAfterAPressOnItClicks) {
  struct Step {
    UINT msg;
    int x;  // or the key
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    int clicks;
    bool pushed;
  };
  const Case cases[] = {
      {"press and release", {{WM_LBUTTONDOWN, 5}, {WM_LBUTTONUP, 5}}, 1, false},
      {"a lone release", {{WM_LBUTTONUP, 5}}, 0, false},
      {"held, moved off", {{WM_LBUTTONDOWN, 5}, {WM_MOUSEMOVE, 90}}, 0, false},
      {"moved off and back", {{WM_LBUTTONDOWN, 5}, {WM_MOUSEMOVE, 90}, {WM_MOUSEMOVE, 8}}, 0, true},
      {"released off it", {{WM_LBUTTONDOWN, 5}, {WM_MOUSEMOVE, 90}, {WM_LBUTTONUP, 90}}, 0, false},
      {"released off and left of it", {{WM_LBUTTONDOWN, 5}, {WM_LBUTTONUP, -4}}, 0, false},
      {"back over it for the release", {{WM_LBUTTONDOWN, 5}, {WM_MOUSEMOVE, 90}, {WM_LBUTTONUP, 20}}, 1, false},
      {"the capture taken away", {{WM_LBUTTONDOWN, 5}, {WM_CAPTURECHANGED, 0}, {WM_LBUTTONUP, 5}}, 0, false},
      {"Space down", {{WM_KEYDOWN, VK_SPACE}}, 0, true},
      {"Space down and up", {{WM_KEYDOWN, VK_SPACE}, {WM_KEYUP, VK_SPACE}}, 1, false},
      {"a lone Space up", {{WM_KEYUP, VK_SPACE}}, 0, false},
      {"Return", {{WM_KEYDOWN, VK_RETURN}, {WM_KEYUP, VK_RETURN}}, 0, false},
  };
  for (DWORD type : {BS_PUSHBUTTON, BS_AUTOCHECKBOX, BS_OWNERDRAW}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " type " + std::to_string(type));
      Host host;
      HWND other = host.Make("Static", "", 0, 200, 10, 20, 20, 9);
      HWND button = host.Make("Button", "Apply", type, 10, 10, 60, 24, 5);
      for (const Step& s : c.steps) {
        if (s.msg == WM_CAPTURECHANGED) SetCapture(other);
        else if (s.msg == WM_KEYDOWN || s.msg == WM_KEYUP) SendMessageA(button, s.msg, static_cast<WPARAM>(s.x), 1);
        else SendMessageA(button, s.msg, s.msg == WM_LBUTTONDOWN ? MK_LBUTTON : 0, controls_test::At(s.x, 5));
      }
      EXPECT_EQ(host.Count(BN_CLICKED), c.clicks);
      EXPECT_EQ((SendMessageA(button, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0, c.pushed);
      if (type == BS_AUTOCHECKBOX) {
        EXPECT_EQ(SendMessageA(button, BM_GETCHECK, 0, 0), c.clicks ? BST_CHECKED : BST_UNCHECKED);
      }
      // The mouse stays with the button from the press to the release.
      auto has = [&](UINT msg) { return std::any_of(c.steps.begin(), c.steps.end(), [&](const Step& s) { return s.msg == msg; }); };
      if (!has(WM_CAPTURECHANGED)) {
        EXPECT_EQ(GetCapture(), has(WM_LBUTTONDOWN) && !has(WM_LBUTTONUP) ? button : nullptr);
      }
      ReleaseCapture();
    }
  }
}

TEST(Button, ClickMessageAndEnterInADialog) {
  Host host;
  HWND ok = host.Make("Button", "OK", BS_DEFPUSHBUTTON, 10, 10, 60, 24, IDOK);
  HWND apply = host.Make("Button", "Apply", BS_PUSHBUTTON, 80, 10, 60, 24, 7);
  HWND check = host.Make("Button", "Grid", BS_AUTOCHECKBOX, 10, 40, 80, 20, 8);
  SendMessageA(check, BM_CLICK, 0, 0);  // clicks without the mouse
  EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_CHECKED);
  // Return clicks the push button with the focus; elsewhere the default one.
  auto enter = [&](HWND focus) {
    SetFocus(focus);
    host.Clear();
    MSG m{focus, WM_KEYDOWN, VK_RETURN, 1, 0, {0, 0}};
    IsDialogMessageA(host.hwnd(), &m);
    return host.events.empty() ? -1 : host.events.back().id;
  };
  EXPECT_EQ(enter(apply), 7);
  EXPECT_EQ(enter(check), IDOK);
  EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(enter(ok), IDOK);
  EnableWindow(apply, FALSE);
  EXPECT_EQ(enter(apply), IDOK);
  // A disabled default button is not pressed by Return (an OK that waits
  // for a name, say).
  EnableWindow(ok, FALSE);
  EXPECT_EQ(enter(check), -1);
}

// Return and Tab in a dialog as the display gives them: the key, then its
// character (same scan code). A multi-line edit with ES_WANTRETURN breaks
// its line; other edits leave Return to the default button. A key the
// dialog takes types nothing.
TEST(Edit, ReturnAndTabInADialog) {
  struct Case {
    DWORD style;
    int vk;
    const char* text;  // the edit's text afterwards
    int command;       // the button clicked, 0: none
  } cases[] = {
      {ES_MULTILINE | ES_WANTRETURN, VK_RETURN, "ab\r\n", 0},
      {ES_MULTILINE, VK_RETURN, "ab", IDOK},
      {ES_AUTOHSCROLL, VK_RETURN, "ab", IDOK},
      {ES_MULTILINE | ES_WANTRETURN, VK_TAB, "ab", 0},
  };
  for (const Case& c : cases) {
    Host host;
    HWND edit = host.Make("Edit", "ab", c.style | WS_TABSTOP, 10, 10, 120, 60, 5);
    host.Make("Button", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 10, 80, 60, 24, IDOK);
    SetFocus(edit);
    SendMessageA(edit, EM_SETSEL, 2, 2);
    host.Clear();
    const LPARAM scan = 1 | (36L << 16);
    PostMessageA(edit, WM_KEYDOWN, static_cast<WPARAM>(c.vk), scan);
    PostMessageA(edit, WM_CHAR, c.vk == VK_RETURN ? '\r' : '\t', scan);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
      if (!IsDialogMessageA(host.hwnd(), &m)) DispatchMessageA(&m);
    EXPECT_EQ(Text(edit), c.text) << c.style << " " << c.vk;
    int clicked = 0;
    for (const auto& e : host.events)
      if (e.code == BN_CLICKED) clicked = e.id;
    EXPECT_EQ(clicked, c.command) << c.style << " " << c.vk;
  }
}

// Keys a dialog takes for its controls, as the display posts them (the key,
// then its character): the first field and Tab into an edit select its
// text; a mnemonic with Alt, or alone where the focus takes no characters,
// clicks its button or moves from its label to the next control; the arrows
// go round a group of radio buttons and check the one reached.
std::vector<int> g_dialogClicks;

INT_PTR RecordingDialogProc(HWND, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) g_dialogClicks.push_back(LOWORD(wParam));
  return msg == WM_INITDIALOG;
}

TEST(Dialog, TabMnemonicsAndArrowsMoveAndClick) {
  platform::RegisterControlClasses();
  HINSTANCE module = platform::CreateResourceModule("dialogkeys.dll");
  platform::DialogTemplate t;
  t.caption = "Keys";
  t.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
  t.cx = 200;
  t.cy = 120;
  constexpr DWORD v = WS_VISIBLE;
  t.items = {{"Static", "&Name:", 20, v | SS_LEFT, 0, 4, 4, 30, 10},
             {"Edit", "Book1", 21, v | WS_TABSTOP | ES_AUTOHSCROLL, 0, 40, 4, 80, 12},
             {"Button", "&Grid", 22, v | BS_AUTOCHECKBOX | WS_TABSTOP, 0, 4, 20, 60, 10},
             {"Button", "&One", 23, v | BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, 0, 4, 34, 60, 10},
             {"Button", "Two", 24, v | BS_AUTORADIOBUTTON, 0, 4, 46, 60, 10},
             {"Button", "Three", 25, v | BS_AUTORADIOBUTTON, 0, 4, 58, 60, 10},
             {"Button", "&No", IDNO, v | BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, 4, 74, 40, 14}};
  platform::AddDialog(module, "KEYS", t);
  HWND dialog = CreateDialogParamA(module, "KEYS", nullptr, RecordingDialogProc, 0);
  ASSERT_TRUE(dialog);
  HWND label = GetDlgItem(dialog, 20), name = GetDlgItem(dialog, 21), grid = GetDlgItem(dialog, 22);
  HWND one = GetDlgItem(dialog, 23), two = GetDlgItem(dialog, 24), three = GetDlgItem(dialog, 25);
  HWND no = GetDlgItem(dialog, IDNO);
  // The first field has the keyboard, its text all selected.
  EXPECT_EQ(GetFocus(), name);
  EXPECT_EQ(SendMessageA(name, EM_GETSEL, 0, 0), MAKELONG(0, 5));
  SendMessageA(one, BM_SETCHECK, BST_CHECKED, 0);
  auto press = [&](HWND focus, int vk, char ch, bool alt = false) {
    SetFocus(focus);
    g_dialogClicks.clear();
    const LPARAM info = 1 | (40L << 16) | (alt ? (1L << 29) : 0);
    PostMessageA(focus, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, static_cast<WPARAM>(vk), info);
    if (ch) PostMessageA(focus, alt ? WM_SYSCHAR : WM_CHAR, static_cast<unsigned char>(ch), info);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
      if (!IsDialogMessageA(dialog, &m)) DispatchMessageA(&m);
  };
  auto clicked = [&] { return g_dialogClicks.empty() ? 0 : g_dialogClicks.back(); };
  // Tab into the edit: its text all selected, so typing replaces it.
  SendMessageA(name, EM_SETSEL, 0, 0);
  press(no, VK_TAB, '\t');
  EXPECT_EQ(GetFocus(), name);
  EXPECT_EQ(SendMessageA(name, EM_GETSEL, 0, 0), MAKELONG(0, 5));
  press(name, 'X', 'x');
  EXPECT_EQ(Text(name), "x");
  // A letter typed in the edit is text, not a mnemonic; with Alt it is one.
  press(name, 'N', 'n');
  EXPECT_EQ(Text(name), "xn");
  EXPECT_EQ(clicked(), 0);
  press(name, 'G', 'g', true);
  EXPECT_EQ(GetFocus(), grid);
  EXPECT_EQ(SendMessageA(grid, BM_GETCHECK, 0, 0), BST_CHECKED);
  // Alone on a button: "n" clicks "&No" (the first after the focus).
  press(grid, 'N', 'n');
  EXPECT_EQ(clicked(), IDNO);
  // A label's mnemonic gives the keyboard to the control after it.
  SendMessageA(name, EM_SETSEL, 0, 0);
  SetWindowTextA(label, "Na&me:");
  press(grid, 'M', 'm', true);
  EXPECT_EQ(GetFocus(), name);
  EXPECT_EQ(SendMessageA(name, EM_GETSEL, 0, 0), MAKELONG(0, 2));
  EXPECT_EQ(clicked(), 0);
  // The arrows: down to "Two", checked; up from "One" round to "Three".
  press(one, VK_DOWN, 0);
  EXPECT_EQ(GetFocus(), two);
  EXPECT_EQ(SendMessageA(two, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageA(one, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  press(one, VK_UP, 0);
  EXPECT_EQ(GetFocus(), three);
  EXPECT_EQ(SendMessageA(three, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageA(two, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  // An edit keeps its arrows.
  press(name, VK_DOWN, 0);
  EXPECT_EQ(GetFocus(), name);
  DestroyWindow(dialog);
  // A dialog made a child of another (a page in its sheet): its controls take
  // part in the outer dialog's Tab order and mnemonics.
  platform::DialogTemplate page;
  page.style = WS_CHILD | WS_VISIBLE;
  page.cx = 150;
  page.cy = 60;
  page.items = {{"Edit", "4", 31, v | WS_TABSTOP, 0, 4, 4, 40, 12},
                {"Button", "&Engineering", 32, v | BS_AUTOCHECKBOX | WS_TABSTOP, 0, 4, 20, 80, 10}};
  platform::AddDialog(module, "PAGE", page);
  platform::DialogTemplate sheet;
  sheet.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
  sheet.cx = 200;
  sheet.cy = 100;
  sheet.items = {{"Button", "OK", IDOK, v | BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 4, 80, 40, 14}};
  platform::AddDialog(module, "SHEET", sheet);
  dialog = CreateDialogParamA(module, "SHEET", nullptr, RecordingDialogProc, 0);
  ASSERT_TRUE(dialog);
  HWND inner = CreateDialogParamA(module, "PAGE", dialog, RecordingDialogProc, 0);
  ASSERT_TRUE(inner);
  HWND places = GetDlgItem(inner, 31), engineering = GetDlgItem(inner, 32);
  EXPECT_EQ(GetNextDlgTabItem(dialog, places, FALSE), engineering);
  EXPECT_EQ(GetNextDlgTabItem(dialog, engineering, FALSE), GetDlgItem(dialog, IDOK));
  press(GetDlgItem(dialog, IDOK), 'E', 'e', true);
  EXPECT_EQ(GetFocus(), engineering);
  EXPECT_EQ(SendMessageA(engineering, BM_GETCHECK, 0, 0), BST_CHECKED);
  // A page given the keys (a sheet's action done) hands them back to its
  // control that had them, else on to its first stop, an edit's text
  // selected, so that Return there works again.
  SetFocus(engineering);
  SetFocus(inner);
  EXPECT_EQ(GetFocus(), engineering);
  SendMessageA(places, EM_SETSEL, 0, 0);
  SetFocus(GetDlgItem(dialog, IDOK));
  SetFocus(inner);
  EXPECT_EQ(GetFocus(), places);
  EXPECT_EQ(SendMessageA(places, EM_GETSEL, 0, 0), MAKELONG(0, 1));
  DestroyWindow(dialog);
  platform::DestroyResourceModule(module);
}

// Tab and Shift+Tab pass over labels, group boxes and disabled controls; a
// group of radio buttons is one stop, entered at its checked button, and Tab
// from a button the arrows reached goes on from there.
TEST(Dialog, TabTakesARadioGroupAsOneStopAtItsCheckedButton) {
  platform::RegisterControlClasses();
  HINSTANCE module = platform::CreateResourceModule("dialogtabs.dll");
  platform::DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
  t.cx = 200;
  t.cy = 140;
  constexpr DWORD v = WS_VISIBLE;
  t.items = {{"Edit", "", 30, v | WS_TABSTOP, 0, 4, 4, 80, 12},
             {"Button", "Scale", 31, v | BS_GROUPBOX, 0, 2, 20, 120, 50},
             {"Button", "&Linear", 32, v | BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, 0, 6, 30, 60, 10},
             {"Button", "L&og", 33, v | BS_AUTORADIOBUTTON, 0, 6, 42, 60, 10},
             {"Button", "&Probability", 34, v | BS_AUTORADIOBUTTON, 0, 6, 54, 60, 10},
             {"Edit", "", 35, v | WS_TABSTOP | WS_DISABLED | WS_GROUP, 0, 4, 76, 80, 12},
             {"Button", "OK", IDOK, v | BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 4, 94, 40, 14}};
  platform::AddDialog(module, "TABS", t);
  HWND dialog = CreateDialogParamA(module, "TABS", nullptr, RecordingDialogProc, 0);
  ASSERT_TRUE(dialog);
  HWND name = GetDlgItem(dialog, 30), linear = GetDlgItem(dialog, 32), log = GetDlgItem(dialog, 33);
  HWND ok = GetDlgItem(dialog, IDOK);
  SendMessageA(log, BM_SETCHECK, BST_CHECKED, 0);
  auto tab = [&](bool back) {
    platform::SetKeyState(VK_SHIFT, back);
    MSG m{GetFocus(), WM_KEYDOWN, VK_TAB, 1, 0, {0, 0}};
    IsDialogMessageA(dialog, &m);
    platform::SetKeyState(VK_SHIFT, false);
    return GetFocus();
  };
  SetFocus(name);
  EXPECT_EQ(tab(false), log);
  EXPECT_EQ(tab(false), ok);
  EXPECT_EQ(tab(true), log);
  EXPECT_EQ(tab(true), name);
  EXPECT_EQ(SendMessageA(log, BM_GETCHECK, 0, 0), BST_CHECKED);
  // The arrows choose another: Tab goes on to the next stop, back to the one before.
  SetFocus(log);
  MSG down{log, WM_KEYDOWN, VK_DOWN, 1, 0, {0, 0}};
  IsDialogMessageA(dialog, &down);
  HWND probability = GetDlgItem(dialog, 34);
  ASSERT_EQ(GetFocus(), probability);
  EXPECT_EQ(tab(false), ok);
  SetFocus(probability);
  EXPECT_EQ(tab(true), name);
  // None checked: the group's own stop.
  SendMessageA(probability, BM_SETCHECK, BST_UNCHECKED, 0);
  SetFocus(name);
  EXPECT_EQ(tab(false), linear);
  DestroyWindow(dialog);
  platform::DestroyResourceModule(module);
}

// A dialog whose first stop is a group of radio buttons gives the keyboard
// to the button its WM_INITDIALOG checked; with none checked, to the first.
INT_PTR CheckingDialogProc(HWND dialog, UINT msg, WPARAM, LPARAM param) {
  if (msg == WM_INITDIALOG && param) CheckDlgButton(dialog, static_cast<int>(param), BST_CHECKED);
  return msg == WM_INITDIALOG;
}

TEST(Dialog, TheFirstFocusOfARadioGroupIsItsCheckedButton) {
  platform::RegisterControlClasses();
  HINSTANCE module = platform::CreateResourceModule("dialogfirst.dll");
  platform::DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION;
  t.cx = 120;
  t.cy = 80;
  constexpr DWORD v = WS_VISIBLE;
  t.items = {{"Button", "&Down", 40, v | BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, 0, 4, 4, 60, 10},
             {"Button", "&Right", 41, v | BS_AUTORADIOBUTTON, 0, 4, 16, 60, 10},
             {"Button", "&Column", 42, v | BS_AUTORADIOBUTTON, 0, 4, 28, 60, 10},
             {"Button", "OK", IDOK, v | BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, 4, 44, 40, 14}};
  platform::AddDialog(module, "FIRST", t);
  for (int checked : {42, 0}) {
    HWND dialog = CreateDialogParamA(module, "FIRST", nullptr, CheckingDialogProc, checked);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), checked ? checked : 40);
    DestroyWindow(dialog);
  }
  platform::DestroyResourceModule(module);
}

// The button with the focus shows it: a dotted ring inside a push button's
// edge, around a check box's label; none without the focus.
TEST(Button, TheFocusedButtonShowsTheFocus) {
  Host host;
  HWND push = host.Make("Button", "Apply", BS_PUSHBUTTON, 10, 10, 80, 24, 7);
  HWND check = host.Make("Button", "Grid", BS_AUTOCHECKBOX, 10, 40, 80, 20, 8);
  HWND other = host.Make("Edit", "", WS_BORDER, 10, 70, 80, 20, 9);
  // The most dark pixels along a row of the button's own surface, between x0
  // and x1, in rows y0 to y0 + 2.
  auto dark = [](HWND hwnd, int y0, int x0, int x1) {
    UpdateWindow(hwnd);
    cairo_surface_t* s = platform::WindowSurface(hwnd);
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s), most = 0;
    for (int y = y0; y < y0 + 3; ++y) {
      int n = 0;
      for (int x = x0; x < x1; ++x) {
        const unsigned char* p = data + y * stride + x * 4;
        if (p[0] + p[1] + p[2] < 3 * 128) ++n;
      }
      most = std::max(most, n);
    }
    return most;
  };
  struct Case {
    HWND button;
    int y, x0, x1;
    const char* what;
  } cases[] = {{push, 3, 5, 75, "push button"}, {check, 1, 18, 40, "check box"}};
  for (const auto& c : cases) {
    SetFocus(other);
    EXPECT_EQ(dark(c.button, c.y, c.x0, c.x1), 0) << c.what;
    SetFocus(c.button);
    EXPECT_GT(dark(c.button, c.y, c.x0, c.x1), (c.x1 - c.x0) / 3) << c.what;
  }
}

// Statics and buttons of every kind draw and measure their text in the font
// they are given (WM_SETFONT, drawn again at once when asked) and tell it
// back (WM_GETFONT); none given, the dialog font.
TEST(Button, StaticsAndButtonsDrawInTheFontTheyAreGiven) {
  Host host(300, 120);
  LOGFONTA lf{};
  lf.lfHeight = -28;
  lf.lfWeight = FW_BOLD;
  std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "Liberation Sans");
  HFONT big = CreateFontIndirectA(&lf);
  ASSERT_TRUE(big);
  // The dark pixels of the host's picture (a group box shows what lies
  // under it).
  auto ink = [&](HWND control) {
    UpdateWindow(host.hwnd());
    UpdateWindow(control);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 300, 120);
    cairo_t* cr = cairo_create(s);
    platform::CompositeWindow(cr, host.hwnd());
    cairo_destroy(cr);
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s), n = 0;
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 300; ++x) {
        const unsigned char* p = data + y * stride + x * 4;
        if (p[0] + p[1] + p[2] < 3 * 100) ++n;
      }
    cairo_surface_destroy(s);
    return n;
  };
  const struct {
    const char* cls;
    DWORD style;
  } cases[] = {{"Static", SS_LEFT},         {"Button", BS_PUSHBUTTON},      {"Button", BS_AUTOCHECKBOX},
               {"Button", BS_AUTORADIOBUTTON}, {"Button", BS_GROUPBOX}};
  int id = 1;
  for (const auto& c : cases) {
    HWND w = host.Make(c.cls, "Wide Words", c.style, 10, 10, 260, 80, id++);
    const std::string what = std::string(c.cls) + " " + std::to_string(c.style);
    EXPECT_EQ(SendMessageA(w, WM_GETFONT, 0, 0), 0) << what;
    const int plain = ink(w);
    SendMessageA(w, WM_SETFONT, reinterpret_cast<WPARAM>(big), TRUE);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(w, WM_GETFONT, 0, 0)), big) << what;
    EXPECT_GT(ink(w), plain * 2) << what;
    DestroyWindow(w);
  }
  DeleteObject(big);
}

}  // namespace
