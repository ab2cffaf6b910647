// The edit control's caret and selection as a person typing sees them.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/controls/controls.h"
#include "platform/controls/paint.h"
#include "platform/core/wingdi.h"
#include "tests/controls/harness.h"

namespace {

using controls_test::Host;
using controls_test::Key;

// The width of text in the edits' font (the dialog font unless given).
int Width(const std::string& text, HFONT font = nullptr) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
  SIZE size{};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return size.cx;
}

POINT Caret() {
  POINT p{-1, -1};
  GetCaretPos(&p);
  return p;
}

constexpr int kLeft = 3;  // where an edit's text starts

TEST(EditCaret, FollowsTypingKeysAndTheSelectionsEnd) {
  Host host;
  HWND edit = host.Make("Edit", "", WS_BORDER | ES_AUTOHSCROLL, 10, 10, 150, 22, 1);
  EXPECT_EQ(platform::CaretOwner(), nullptr);
  SetFocus(edit);
  ASSERT_EQ(platform::CaretOwner(), edit);
  RECT caret{};
  ASSERT_TRUE(platform::CaretDrawnIn(edit, &caret)) << "shown at once";
  EXPECT_GE(caret.bottom - caret.top, 10) << "a line tall";
  EXPECT_EQ(Caret().x, kLeft);
  controls_test::Type(edit, "abcd");
  EXPECT_EQ(Caret().x, kLeft + Width("abcd"));
  struct Step {
    int vk;
    bool shift;
    const char* before;  // the text left of the caret afterwards
  } steps[] = {
      {VK_LEFT, false, "abc"}, {VK_HOME, false, ""},     {VK_RIGHT, false, "a"},
      {VK_END, false, "abcd"}, {VK_LEFT, true, "abc"},   {VK_LEFT, true, "ab"},
      {VK_HOME, true, ""},     {VK_RIGHT, false, "abcd"},
  };
  for (const Step& s : steps) {
    platform::SetKeyState(VK_SHIFT, s.shift);
    Key(edit, s.vk);
    EXPECT_EQ(Caret().x, kLeft + Width(s.before)) << s.vk << (s.shift ? " with Shift" : "");
  }
  platform::SetKeyState(VK_SHIFT, false);
  SendMessageA(edit, EM_SETSEL, 4, 1);
  EXPECT_EQ(Caret().x, kLeft + Width("a")) << "the caret stands at the selection's end, not its start";
  SetFocus(host.hwnd());
  EXPECT_EQ(platform::CaretOwner(), nullptr) << "gone with the focus";
}

TEST(EditCaret, MultiLineRowsAndSidewaysScrolling) {
  Host host;
  HWND multi = host.Make("Edit", "Alpha\r\nBeta", ES_MULTILINE, 10, 10, 200, 60, 1);
  SetFocus(multi);
  SendMessageA(multi, EM_SETSEL, 0, 0);
  POINT top = Caret();
  Key(multi, VK_DOWN);
  Key(multi, VK_END);
  RECT caret{};
  ASSERT_TRUE(platform::CaretDrawnIn(multi, &caret));
  EXPECT_EQ(Caret().y, top.y + (caret.bottom - caret.top)) << "one row down";
  EXPECT_EQ(Caret().x, kLeft + Width("Beta"));
  // A long line breaks between words: the caret after it is on a later row.
  HWND wrapped = host.Make("Edit", "", ES_MULTILINE, 10, 80, 80, 60, 2);
  SetFocus(wrapped);
  controls_test::Type(wrapped, "one two three four five");
  EXPECT_GT(Caret().y, top.y) << "wrapped onto a later row";
  EXPECT_LT(Caret().x, 80);
  // A word wider than the row breaks between characters (whole UTF-8 ones).
  HWND narrow = host.Make("Edit", "", ES_MULTILINE, 220, 10, 40, 60, 4);
  SetFocus(narrow);
  controls_test::Type(narrow, "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9");
  EXPECT_GT(Caret().y, top.y);
  EXPECT_LT(Caret().x, 40);
  // A single line scrolled sideways keeps the caret inside it.
  HWND single = host.Make("Edit", "", ES_AUTOHSCROLL | WS_BORDER, 10, 150, 60, 22, 3);
  SetFocus(single);
  controls_test::Type(single, "the quick brown fox jumps over the lazy dog");
  RECT client{};
  GetClientRect(single, &client);
  EXPECT_GT(Caret().x, kLeft);
  EXPECT_LT(Caret().x, client.right);
  Key(single, VK_HOME);
  EXPECT_EQ(Caret().x, kLeft);
}

// A multi-line edit with a horizontal scroll bar keeps its lines whole and
// scrolls sideways; the bar follows the caret and scrolls the text.
TEST(EditCaret, TheHorizontalScrollBarFollowsSidewaysScrolling) {
  Host host;
  HWND edit = host.Make("Edit", "", ES_MULTILINE | WS_HSCROLL, 10, 10, 120, 80, 1);
  SetFocus(edit);
  const std::string longLine = "the quick brown fox jumps over the lazy dog";
  controls_test::Type(edit, "short\r\n");
  const POINT second = Caret();
  controls_test::Type(edit, longLine);
  EXPECT_EQ(Caret().y, second.y) << "the long line is not wrapped";
  auto bar = [&] {
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    EXPECT_TRUE(GetScrollInfo(edit, SB_HORZ, &si));
    return si;
  };
  RECT client{};
  GetClientRect(edit, &client);
  const int room = client.right - 6;
  SCROLLINFO si = bar();
  EXPECT_EQ(static_cast<int>(si.nPage), room);
  EXPECT_GT(si.nPos, 0);
  EXPECT_EQ(Caret().x, kLeft + Width(longLine) - si.nPos);
  Key(edit, VK_HOME);
  si = bar();
  EXPECT_EQ(si.nPos, 0);
  EXPECT_EQ(si.nMax, Width(longLine));  // the widest row and the caret after it
  // The bar scrolls the text; the caret stays before the line's first character.
  const int most = Width(longLine) + 1 - room;
  struct {
    WPARAM code;
    int pos;
  } steps[] = {
      {SB_LINERIGHT, Width("x")},      {SB_PAGERIGHT, Width("x") + room}, {SB_RIGHT, most},
      {SB_PAGERIGHT, most},            {MAKEWPARAM(SB_THUMBPOSITION, 25), 25}, {SB_LINELEFT, 25 - Width("x")},
      {SB_LEFT, 0},                    {SB_LINELEFT, 0},
  };
  for (const auto& step : steps) {
    SendMessageA(edit, WM_HSCROLL, step.code, 0);
    EXPECT_EQ(bar().nPos, std::min(step.pos, most)) << step.code;
    EXPECT_EQ(Caret().x, kLeft - bar().nPos) << step.code;
  }
  // The bar follows the text: with the long line gone it spans what shows;
  // the line back (undone), the long line again.
  SendMessageA(edit, EM_SETSEL, 7, -1);
  SendMessageA(edit, WM_CLEAR, 0, 0);
  EXPECT_EQ(bar().nMax, room - 1);
  SendMessageA(edit, EM_UNDO, 0, 0);
  SendMessageA(edit, EM_SETSEL, 0, 0);
  EXPECT_EQ(bar().nMax, Width(longLine));
}

std::pair<DWORD, DWORD> Sel(HWND edit) {
  DWORD a = 0, b = 0;
  SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  return {a, b};
}

TEST(EditCaret, ClicksPlaceItAndDragsSelect) {
  Host host;
  HWND edit = host.Make("Edit", "abcdef", WS_BORDER | ES_AUTOHSCROLL, 10, 10, 150, 22, 1);
  HWND multi = host.Make("Edit", "one\r\ntwo", ES_MULTILINE, 10, 40, 150, 60, 2);
  int y = 10;
  SendMessageA(edit, WM_LBUTTONDOWN, MK_LBUTTON, controls_test::At(kLeft + Width("ab") + 1, y));
  EXPECT_EQ(GetFocus(), edit) << "a click takes the keyboard";
  EXPECT_EQ(Sel(edit), (std::pair<DWORD, DWORD>{2, 2}));
  EXPECT_EQ(Caret().x, kLeft + Width("ab"));
  SendMessageA(edit, WM_MOUSEMOVE, MK_LBUTTON, controls_test::At(500, y));
  SendMessageA(edit, WM_LBUTTONUP, 0, controls_test::At(500, y));
  EXPECT_EQ(Sel(edit), (std::pair<DWORD, DWORD>{2, 6})) << "dragged past the end";
  EXPECT_EQ(GetCapture(), nullptr);
  SendMessageA(edit, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, controls_test::At(0, y));
  SendMessageA(edit, WM_LBUTTONUP, 0, controls_test::At(0, y));
  EXPECT_EQ(Sel(edit), (std::pair<DWORD, DWORD>{0, 2})) << "Shift extends from the anchor";
  // The second row of a multi-line edit.
  SendMessageA(multi, WM_LBUTTONDOWN, MK_LBUTTON, controls_test::At(kLeft + Width("t") + 1, 2 + 20));
  SendMessageA(multi, WM_LBUTTONUP, 0, 0);
  EXPECT_EQ(Sel(multi), (std::pair<DWORD, DWORD>{6, 6}));
}

// A drag past a single line's edge scrolls the text, a step each time the
// timer fires while the pointer stays there; a double click selects a word.
TEST(EditCaret, DragsPastTheEdgeScrollAndDoubleClicksSelectWords) {
  Host host;
  const std::string text = "the quick brown fox jumps over the lazy dog";
  HWND edit = host.Make("Edit", text.c_str(), WS_BORDER | ES_AUTOHSCROLL, 10, 10, 80, 22, 1);
  auto first = [&] { return SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0); };
  auto timer = [&] { SendMessageA(edit, WM_TIMER, 1, 0); };
  SendMessageA(edit, WM_LBUTTONDOWN, MK_LBUTTON, controls_test::At(kLeft + 1, 10));
  SendMessageA(edit, WM_MOUSEMOVE, MK_LBUTTON, controls_test::At(120, 10));
  const LRESULT once = first();
  EXPECT_GT(once, 0) << "past the right edge";
  timer();
  EXPECT_GT(first(), once) << "the pointer held there";
  for (int i = 0; i < 60; ++i) timer();
  EXPECT_EQ(Sel(edit), (std::pair<DWORD, DWORD>{0, static_cast<DWORD>(text.size())})) << "to the end";
  SendMessageA(edit, WM_MOUSEMOVE, MK_LBUTTON, controls_test::At(-20, 10));
  const LRESULT back = first();
  EXPECT_LT(back, static_cast<LRESULT>(text.size()));
  timer();
  EXPECT_LT(first(), back) << "past the left edge";
  for (int i = 0; i < 60; ++i) timer();
  EXPECT_EQ(first(), 0);
  SendMessageA(edit, WM_MOUSEMOVE, MK_LBUTTON, controls_test::At(80 - 20, 10));
  SendMessageA(edit, WM_LBUTTONUP, 0, controls_test::At(80 - 20, 10));
  const auto dropped = Sel(edit);
  timer();
  EXPECT_EQ(Sel(edit), dropped) << "the timer ends with the drag";

  const std::string words = "x = alpha_2, beta  gamma";
  SetWindowTextA(edit, words.c_str());
  MoveWindow(edit, 10, 10, 300, 22, TRUE);
  const struct {
    size_t at;  // the character double-clicked
    const char* selected;
  } clicks[] = {{0, "x"}, {6, "alpha_2"}, {11, ","}, {17, "  "}, {words.size(), "gamma"}};
  for (const auto& c : clicks) {
    controls_test::DoubleClick(edit, kLeft + Width(words.substr(0, c.at)) + 1, 10);
    auto [a, b] = Sel(edit);
    EXPECT_EQ(words.substr(a, b - a), c.selected) << "at " << c.at;
  }
  HWND password = host.Make("Edit", "two words", WS_BORDER | ES_PASSWORD, 10, 40, 150, 22, 2);
  controls_test::DoubleClick(password, kLeft + 2, 10);
  EXPECT_EQ(Sel(password), (std::pair<DWORD, DWORD>{0, 9})) << "a password is one word";
  // The display turns a second click into a double click only for classes
  // that take them: edits and list boxes (LBN_DBLCLK) do.
  for (const char* cls : {"Edit", "ListBox"}) {
    WNDCLASSA wc{};
    ASSERT_TRUE(GetClassInfoA(nullptr, cls, &wc));
    EXPECT_TRUE(wc.style & CS_DBLCLKS) << cls << " has CS_DBLCLKS";
  }
}

// A multi-line edit four rows tall over twelve lines: every way of moving
// the caret or the text keeps the caret's row in view; the scroll bar and
// the wheel scroll without moving the caret and tell the parent.
TEST(EditCaret, MultiLineScrollsUpAndDown) {
  Host host;
  HWND edit = host.Make("Edit", "", ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | WS_VSCROLL, 10, 10, 150, 100, 1);
  SetFocus(edit);
  RECT caret{};
  ASSERT_TRUE(platform::CaretDrawnIn(edit, &caret));
  const int row = caret.bottom - caret.top;
  RECT client{};
  MoveWindow(edit, 10, 10, 150, 4 * row + 4 + 2, TRUE);  // four rows and a little
  GetClientRect(edit, &client);
  controls_test::Type(edit, "a\rb\rc\rd");
  EXPECT_EQ(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0) << "four lines fit";
  controls_test::Type(edit, "\re");
  EXPECT_EQ(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 1) << "typing onto a fifth line scrolls";
  std::string text;
  for (int i = 0; i < 12; ++i) text += (i ? "\r\n" : "") + std::string("line ") + std::to_string(i);
  SetWindowTextA(edit, text.c_str());
  EXPECT_EQ(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0) << "new text shows from its top";
  auto send = [&](UINT msg, WPARAM w = 0, LPARAM l = 0) { return [=] { SendMessageA(edit, msg, w, l); }; };
  auto keys = [&](int vk, int times) {
    return [=] {
      for (int i = 0; i < times; ++i) Key(edit, vk);
    };
  };
  const struct {
    const char* what;
    std::function<void()> act;
    LRESULT first, caretLine;
    bool told;  // EN_VSCROLL
  } steps[] = {
      {"Down three times", keys(VK_DOWN, 3), 0, 3, false},
      {"Down onto the fifth row", keys(VK_DOWN, 1), 1, 4, false},
      {"Page Down", keys(VK_NEXT, 1), 5, 8, false},
      {"Page Down at the end", keys(VK_NEXT, 1), 8, 11, false},
      {"Up four times", keys(VK_UP, 4), 7, 7, false},
      {"Page Up", keys(VK_PRIOR, 1), 3, 3, false},
      {"Up at the top row", keys(VK_UP, 1), 2, 2, false},
      {"EM_LINESCROLL down 3", send(EM_LINESCROLL, 0, 3), 5, 2, false},
      {"EM_LINESCROLL past the end", send(EM_LINESCROLL, 0, 100), 8, 2, false},
      {"EM_SCROLLCARET", send(EM_SCROLLCARET), 2, 2, false},
      {"the wheel, a notch down", send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120))), 5, 2, true},
      {"the wheel, a notch up", send(WM_MOUSEWHEEL, MAKEWPARAM(0, 120)), 2, 2, true},
      {"scroll bar line down", send(WM_VSCROLL, SB_LINEDOWN), 3, 2, true},
      {"scroll bar page down", send(WM_VSCROLL, SB_PAGEDOWN), 7, 2, true},
      {"scroll bar to the top", send(WM_VSCROLL, SB_TOP), 0, 2, true},
      {"scroll bar thumb", send(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 6)), 6, 2, true},
      {"EM_SETSEL to the end", send(EM_SETSEL, text.size(), text.size()), 8, 11, false},
  };
  for (const auto& step : steps) {
    host.Clear();
    step.act();
    EXPECT_EQ(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), step.first) << step.what;
    EXPECT_EQ(SendMessageA(edit, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0), step.caretLine) << step.what;
    EXPECT_EQ(host.Count(EN_VSCROLL), step.told ? 1 : 0) << step.what;
    EXPECT_EQ(GetScrollPos(edit, SB_VERT), step.first) << step.what << ": the scroll bar follows";
    const LRESULT shownRow = step.caretLine - step.first;
    if (shownRow >= 0 && shownRow < 4) {
      EXPECT_EQ(Caret().y, 2 + shownRow * row) << step.what;
    }
  }
  // Text taken away below: the rows left fill the edit again.
  SendMessageA(edit, EM_SETSEL, static_cast<WPARAM>(text.find("line 6")), static_cast<LPARAM>(text.size()));
  SendMessageA(edit, WM_CHAR, '\b', 0);
  EXPECT_EQ(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 3);
  // A click below the last row shown and a drag above the first scroll.
  SendMessageA(edit, WM_LBUTTONDOWN, MK_LBUTTON, controls_test::At(5, client.bottom + row / 2));
  EXPECT_EQ(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 3) << "nothing below";
  SendMessageA(edit, WM_MOUSEMOVE, MK_LBUTTON, controls_test::At(5, -row / 2));
  SendMessageA(edit, WM_LBUTTONUP, 0, 0);
  EXPECT_EQ(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 2) << "a row above";
  // Its lines do not wrap: a line wider than the edit scrolls sideways.
  SendMessageA(edit, EM_SETSEL, 0, 0);
  controls_test::Type(edit, "a long line that goes well past the right edge ");
  EXPECT_GT(Caret().x, kLeft);
  EXPECT_LT(Caret().x, client.right);
  Key(edit, VK_HOME);
  EXPECT_EQ(Caret().x, kLeft);
}

TEST(EditCaret, FocusedSelectionPicture) {
  Host host(200, 60);
  HWND edit = host.Make("Edit", "Sample text", WS_BORDER | ES_AUTOHSCROLL, 10, 10, 150, 22, 1);
  HWND other = host.Make("Edit", "Unfocused", WS_BORDER | ES_AUTOHSCROLL, 10, 34, 150, 22, 2);
  SendMessageA(other, EM_SETSEL, 0, 4);  // not shown: that edit has no focus
  SetFocus(edit);
  SendMessageA(edit, EM_SETSEL, 0, 6);
  controls_test::CheckPicture(host.hwnd(), "edit_focused_selection");
}

// An edit given a font (WM_SETFONT) measures, draws, places its caret and
// hit-tests in it; a multi-line one lays its rows out anew.
TEST(EditCaret, FollowsTheFontItIsGiven) {
  Host host;
  HWND edit = host.Make("Edit", "", WS_BORDER | ES_AUTOHSCROLL, 10, 10, 300, 40, 1);
  EXPECT_EQ(SendMessageA(edit, WM_GETFONT, 0, 0), 0) << "none given: the dialog font";
  LOGFONTA lf{};
  lf.lfHeight = -24;
  std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "Courier New");
  HFONT big = CreateFontIndirectA(&lf);
  ASSERT_TRUE(big);
  ASSERT_GT(Width("abcd", big), Width("abcd") + 8) << "the fixture needs a font that measures apart";
  SetFocus(edit);
  RECT before{};
  ASSERT_TRUE(platform::CaretDrawnIn(edit, &before));
  SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(big), TRUE);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(edit, WM_GETFONT, 0, 0)), big);
  RECT after{};
  ASSERT_TRUE(platform::CaretDrawnIn(edit, &after));
  EXPECT_GT(after.bottom - after.top, before.bottom - before.top) << "the caret is as tall as a line in the font";
  controls_test::Type(edit, "abcd");
  EXPECT_EQ(Caret().x, kLeft + Width("abcd", big));
  controls_test::Click(edit, kLeft + Width("ab", big), 20);
  DWORD a = 0, b = 0;
  SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  EXPECT_EQ(a, 2u);
  EXPECT_EQ(Caret().x, kLeft + Width("ab", big));

  // The words fit a row in the dialog font and wrap in the big one; the
  // drawing (LayoutEdit, as a control that draws the edit's text uses it)
  // follows the font too.
  const std::string words = "one two three four";
  HWND multi = host.Make("Edit", words.c_str(), ES_MULTILINE, 10, 60, Width(words) + 12, 120, 2);
  ASSERT_EQ(platform::controls::LayoutEdit(multi, words).rows.size(), 1u);
  SendMessageA(multi, WM_SETFONT, reinterpret_cast<WPARAM>(big), FALSE);
  const auto l = platform::controls::LayoutEdit(multi, words);
  EXPECT_GT(l.rows.size(), 1u);
  EXPECT_GE(l.lineHeight, 20);
  SendMessageA(multi, WM_SETFONT, 0, FALSE);
  EXPECT_EQ(platform::controls::LayoutEdit(multi, words).rows.size(), 1u) << "back to the dialog font";
  DestroyWindow(edit);
  DestroyWindow(multi);
  DeleteObject(big);
}

// Ctrl+A selects all the text, the caret at its end, in any edit.
TEST(EditCaret, CtrlASelectsAll) {
  Host host;
  const struct {
    DWORD style;
    const char* text;
  } cases[] = {{ES_AUTOHSCROLL, "single line"}, {ES_MULTILINE, "two\r\nlines"}, {ES_READONLY, "kept as is"}};
  int id = 1;
  for (const auto& c : cases) {
    HWND edit = host.Make("Edit", c.text, c.style, 10, 10, 200, 60, id++);
    SetFocus(edit);
    SendMessageA(edit, EM_SETSEL, 3, 3);
    SendMessageA(edit, WM_CHAR, 0x01, 0);
    DWORD a = 1, b = 0;
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    EXPECT_EQ(a, 0u) << c.text;
    EXPECT_EQ(b, std::string(c.text).size()) << c.text;
    char text[32] = {};
    GetWindowTextA(edit, text, sizeof text);
    EXPECT_STREQ(text, c.text) << "nothing typed";
    DestroyWindow(edit);
  }
}

// A multi-line edit takes the text after a tab to the next tab stop (in
// dialog units, a quarter of the dialog font's average character width):
// the stops set, every multiple of a single one, or every 32 units; the caret
// and clicks follow. A line without tabs measures as before.
int Units(int u) { return u * LOWORD(static_cast<DWORD>(GetDialogBaseUnits())) / 4; }

TEST(EditCaret, TabsReachTheNextStop) {
  Host host(700, 100);
  HWND edit = host.Make("Edit", "", ES_MULTILINE | ES_AUTOHSCROLL, 10, 10, 600, 60, 1);
  SetFocus(edit);
  const std::vector<int> table{58, 100, 140, 185}, one{20}, none{};
  struct Case {
    const std::vector<int>* stops;
    const char* text;  // the caret at its end
    int x;             // where the caret stands
  } cases[] = {
      {&table, "a\t", Units(58)},
      {&table, "a\tb", Units(58) + Width("b")},
      {&table, "a\tb\t", Units(100)},
      {&table, "a\t\t\t\t", Units(185)},
      {&table, "a\t\t\t\t\t", (Units(185) / Units(32) + 1) * Units(32)},  // past the last stop
      {&one, "a\t", Units(20)},
      {&one, "a\t\tb", Units(40) + Width("b")},
      {&none, "a\t", Units(32)},
      {&none, "x\r\nab\t", Units(32)},
      {&table, "ab", Width("ab")},
  };
  for (const Case& c : cases) {
    SendMessageA(edit, EM_SETTABSTOPS, c.stops->size(), reinterpret_cast<LPARAM>(c.stops->data()));
    SetWindowTextA(edit, c.text);
    const int n = GetWindowTextLengthA(edit);
    SendMessageA(edit, EM_SETSEL, n, n);
    EXPECT_EQ(Caret().x, kLeft + c.x) << c.text << " with " << c.stops->size() << " stops";
  }
  // A click on a tabbed line puts the caret at the nearer side of the gap.
  SendMessageA(edit, EM_SETTABSTOPS, table.size(), reinterpret_cast<LPARAM>(table.data()));
  SetWindowTextA(edit, "a\tb\tc");
  struct Hit {
    int x;
    DWORD at;
  } clicks[] = {
      {Units(58) + 1, 2},
      {Units(58) - 2, 2},
      {Width("a") + 2, 1},
      {Units(100) + Width("c") - 1, 5},
  };
  for (const Hit& c : clicks) {
    SendMessageA(edit, WM_LBUTTONDOWN, MK_LBUTTON, controls_test::At(kLeft + c.x, 10));
    SendMessageA(edit, WM_LBUTTONUP, 0, controls_test::At(kLeft + c.x, 10));
    EXPECT_EQ(Sel(edit), (std::pair<DWORD, DWORD>{c.at, c.at})) << "clicked at " << c.x;
  }
  EXPECT_EQ(Caret().x, kLeft + Units(100) + Width("c"));
  // A single line draws a tab as its font does.
  HWND single = host.Make("Edit", "a\tb", ES_AUTOHSCROLL, 10, 74, 300, 22, 2);
  SetFocus(single);
  SendMessageA(single, EM_SETSEL, 3, 3);
  EXPECT_EQ(Caret().x, kLeft + Width("a\tb"));
}

}  // namespace
