// List boxes, check list boxes, combo boxes, extended combo boxes and
// tooltips driven by clicks and keys.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>
#include <string>

#include "platform/controls/paint.h"
#include "platform/core/winuser.h"
#include "platform/gdi/gdi.h"
#include "tests/controls/harness.h"

namespace {

using controls_test::Click;
using controls_test::Host;
using controls_test::Key;

int ItemHeight(HWND list) { return static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0)); }

void ClickItem(HWND list, int i, WPARAM keys = 0, int x = 40) {
  RECT r{};
  SendMessageA(list, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
  Click(list, x, (r.top + r.bottom) / 2, keys);
}

// The pixels of the selection colour in a window's own surface.
int HighlightPixels(HWND hwnd) {
  UpdateWindow(hwnd);
  cairo_surface_t* s = platform::WindowSurface(hwnd);
  cairo_surface_flush(s);
  const COLORREF c = GetSysColor(COLOR_HIGHLIGHT);
  const unsigned char* data = cairo_image_surface_get_data(s);
  int n = 0;
  for (int y = 0; y < cairo_image_surface_get_height(s); ++y)
    for (int x = 0; x < cairo_image_surface_get_width(s); ++x) {
      const unsigned char* p = data + y * cairo_image_surface_get_stride(s) + x * 4;
      if (p[2] == GetRValue(c) && p[1] == GetGValue(c) && p[0] == GetBValue(c)) ++n;
    }
  return n;
}

TEST(ListBox, ClicksKeysAndLettersSelect) {
  Host host;
  HWND list = host.Make("ListBox", "", WS_BORDER | LBS_NOTIFY, 10, 10, 150, 100, 1);
  for (const char* t : {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta", "iota", "kappa"})
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  ClickItem(list, 2);
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(host.Count(LBN_SELCHANGE), 1);
  // The selection stays in view when the focus goes elsewhere.
  SetFocus(host.hwnd());
  EXPECT_GE(HighlightPixels(list), ItemHeight(list) * 140 / 2);
  SetFocus(list);
  Key(list, VK_DOWN);
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 3);
  Key(list, VK_END);
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 9);
  // The view follows the caret: the last item is on the screen.
  EXPECT_GT(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 0);
  controls_test::Type(list, "t");
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 7);  // "theta", after the caret
  Key(list, VK_HOME);
  EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 0);
  // So does a selection the program makes (a list filled again)...
  SendMessageA(list, LB_SETCURSEL, 9, 0);
  EXPECT_GT(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 0);
  // ...and a list made tall enough for all its items shows them from the top.
  MoveWindow(list, 10, 10, 150, 12 * ItemHeight(list), TRUE);
  EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 0);
  MoveWindow(list, 10, 10, 150, 100, TRUE);
  // Bad indexes keep the state.
  EXPECT_EQ(SendMessageA(list, LB_SETCURSEL, 50, 0), LB_ERR);
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), -1);
  EXPECT_EQ(SendMessageA(list, LB_DELETESTRING, 50, 0), LB_ERR);
  EXPECT_EQ(SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(-1), 0), LB_ERR);
  EXPECT_EQ(SendMessageA(list, LB_SETSEL, TRUE, 1), LB_ERR);  // not a multiple-selection list
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  Key(list, VK_DOWN);
  Click(list, 20, 20);
  controls_test::Type(list, "a");
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), -1);
}

TEST(ListBox, ExtendedSelectionWithShiftAndCtrl) {
  Host host;
  HWND list = host.Make("ListBox", "", LBS_NOTIFY | LBS_EXTENDEDSEL, 10, 10, 150, 200, 1);
  for (int i = 0; i < 6; ++i) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_string(i).c_str()));
  ClickItem(list, 1);
  ClickItem(list, 3, MK_SHIFT);
  ClickItem(list, 5, MK_CONTROL);
  int sel[6] = {};
  ASSERT_EQ(SendMessageA(list, LB_GETSELITEMS, 6, reinterpret_cast<LPARAM>(sel)), 4);
  EXPECT_EQ(std::vector<int>(sel, sel + 4), (std::vector<int>{1, 2, 3, 5}));
  ClickItem(list, 2, MK_CONTROL);
  EXPECT_EQ(SendMessageA(list, LB_GETSELCOUNT, 0, 0), 3);
  ClickItem(list, 0);
  EXPECT_EQ(SendMessageA(list, LB_GETSELCOUNT, 0, 0), 1);
}

TEST(ListBox, OwnerDrawnItemsAskTheParent) {
  Host host;
  host.measureHeight = 24;
  std::vector<UINT> drawn;
  std::vector<ULONG_PTR> data;
  host.onDrawItem = [&](DRAWITEMSTRUCT* d) {
    drawn.push_back(d->itemID);
    data.push_back(d->itemData);
    FillRect(d->hDC, &d->rcItem, GetSysColorBrush((d->itemState & ODS_SELECTED) ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  };
  HWND list = host.Make("ListBox", "", LBS_OWNERDRAWFIXED | LBS_NOTIFY, 10, 10, 150, 60, 1);
  EXPECT_EQ(ItemHeight(list), 24);
  for (LPARAM v : {11, 22, 33, 44}) SendMessageA(list, LB_ADDSTRING, 0, v);  // no strings: the values are the data
  EXPECT_EQ(SendMessageA(list, LB_GETITEMDATA, 2, 0), 33);
  UpdateWindow(list);
  EXPECT_EQ(drawn, (std::vector<UINT>{0, 1}));  // only the rows that show (two whole ones)
  EXPECT_EQ(data, (std::vector<ULONG_PTR>{11, 22}));
}

// A list box shows whole rows: its height is cut to the last row that fits
// when it is made, moved or sized, or its rows' height changes; with
// LBS_NOINTEGRALHEIGHT it keeps the height asked for.
TEST(ListBox, ShowsWholeRowsUnlessAskedNotTo) {
  Host host;
  auto inner = [](HWND list) {
    RECT r{};
    GetClientRect(list, &r);
    return static_cast<int>(r.bottom - r.top) - 4;  // inside the two-pixel margins the rows are drawn in
  };
  auto outer = [](HWND list) {
    RECT r{};
    GetWindowRect(list, &r);
    return static_cast<int>(r.bottom - r.top);
  };
  HWND whole = host.Make("ListBox", "", WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 10, 10, 150, 100, 1);
  HWND asked = host.Make("ListBox", "", WS_BORDER | LBS_NOINTEGRALHEIGHT, 170, 10, 150, 100, 2);
  const int row = ItemHeight(whole);
  ASSERT_GT(row, 0);
  for (HWND list : {whole, asked})
    for (int i = 0; i < 20; ++i) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("row"));
  struct Case {
    const char* what;
    std::function<void()> change;
  } cases[] = {
      {"made", [] {}},
      {"sized", [&] { MoveWindow(whole, 10, 10, 150, 3 * row + row / 2 + 30, TRUE); }},
      {"rows higher", [&] { SendMessageA(whole, LB_SETITEMHEIGHT, 0, row + 3); }},
      {"sized again", [&] { SetWindowPos(whole, nullptr, 0, 0, 150, 97, SWP_NOMOVE | SWP_NOZORDER); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    const int height = ItemHeight(whole);
    EXPECT_EQ(inner(whole) % height, 0);
    EXPECT_GE(inner(whole), height);
    EXPECT_LE(outer(whole), 100) << "a list is never made taller than asked";
    // The last row that shows is whole: the list scrolls by whole rows.
    SendMessageA(whole, LB_SETTOPINDEX, 19, 0);
    RECT last{};
    SendMessageA(whole, LB_GETITEMRECT, 19, reinterpret_cast<LPARAM>(&last));
    EXPECT_EQ(last.bottom, inner(whole) + 2);
  }
  EXPECT_EQ(outer(asked), 100);
  // A list lower than one row keeps its height.
  HWND low = host.Make("ListBox", "", 0, 10, 120, 150, row / 2, 3);
  EXPECT_EQ(outer(low), row / 2);
}

TEST(ListBox, RowsWiderThanTheListScrollSidewaysToTheirExtent) {
  Host host;
  HWND list = host.Make("ListBox", "", WS_BORDER | WS_HSCROLL, 10, 10, 150, 100, 1);
  SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("X Many Y Ranges, Error Column Offset"));
  auto bar = [&] {
    UpdateWindow(list);
    return (GetWindowLongA(list, GWL_STYLE) & WS_HSCROLL) != 0;
  };
  EXPECT_FALSE(bar()) << "nothing to scroll across yet";
  SendMessageA(list, LB_SETHORIZONTALEXTENT, 400, 0);
  EXPECT_EQ(SendMessageA(list, LB_GETHORIZONTALEXTENT, 0, 0), 400);
  ASSERT_TRUE(bar());
  RECT client{};
  GetClientRect(list, &client);
  SendMessageA(list, WM_HSCROLL, SB_BOTTOM, 0);
  UpdateWindow(list);
  EXPECT_EQ(GetScrollPos(list, SB_HORZ), 400 - (client.right - 4)) << "scrolled to the end of the widest row";
  SendMessageA(list, LB_SETHORIZONTALEXTENT, 100, 0);
  EXPECT_FALSE(bar());
  EXPECT_EQ(GetScrollPos(list, SB_HORZ), 0);
}

TEST(CheckListBox, ClicksInTheBoxAndSpaceToggle) {
  Host host;
  HWND list = host.Make("ListBox", "", LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY, 10, 10, 150, 100, 7);
  SendMessageA(list, LBCM_SETCHECKSTYLE, BS_AUTOCHECKBOX, 0);
  for (const char* t : {"X Axis", "Y Axis", "Grid"}) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  SendMessageA(list, LBCM_ENABLE, 2, FALSE);
  ClickItem(list, 0, 0, 4);  // in the check box
  EXPECT_EQ(SendMessageA(list, LBCM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(host.Count(CLBN_CHKCHANGE), 1);
  ClickItem(list, 1, 0, 60);  // on the text: selects only
  EXPECT_EQ(SendMessageA(list, LBCM_GETCHECK, 1, 0), BST_UNCHECKED);
  Key(list, VK_SPACE);
  EXPECT_EQ(SendMessageA(list, LBCM_GETCHECK, 1, 0), BST_CHECKED);
  ClickItem(list, 2, 0, 4);  // a disabled item keeps its state
  EXPECT_EQ(SendMessageA(list, LBCM_GETCHECK, 2, 0), BST_UNCHECKED);
  EXPECT_EQ(host.Count(CLBN_CHKCHANGE), 2);
  EXPECT_EQ(SendMessageA(list, LBCM_GETCHECK, 9, 0), LB_ERR);
  EXPECT_EQ(SendMessageA(list, LBCM_SETCHECK, 9, BST_CHECKED), LB_ERR);
  EXPECT_EQ(SendMessageA(list, LBCM_SETCHECK, 0, 7), LB_ERR);
}

std::string ComboText(HWND combo) {
  char buf[64] = {};
  GetWindowTextA(combo, buf, sizeof buf);
  return buf;
}

// The list a combo box dropped: the visible top-level list box.
HWND DroppedList() {
  HWND popup = nullptr;
  EnumWindows([](HWND w, LPARAM out) {
    char cls[16] = {};
    GetClassNameA(w, cls, sizeof cls);
    if (std::string(cls) == "ListBox" && IsWindowVisible(w)) *reinterpret_cast<HWND*>(out) = w;
    return *reinterpret_cast<HWND*>(out) ? FALSE : TRUE;
  }, reinterpret_cast<LPARAM>(&popup));
  return popup;
}

TEST(ComboBox, KeysChangeTheSelectionAndTheDropState) {
  Host host;
  HWND combo = host.Make("ComboBox", "", CBS_DROPDOWNLIST, 10, 10, 150, 120, 1);
  for (const char* t : {"Linear", "Log", "Probability"}) SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  Key(combo, VK_DOWN);
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 0);
  Key(combo, VK_END);
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(host.Count(CBN_SELCHANGE), 2);
  controls_test::Type(combo, "l");
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 0);
  Click(combo, 140, 8);
  EXPECT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
  Key(combo, VK_RETURN);
  EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(host.Count(CBN_DROPDOWN), 1);
  EXPECT_EQ(host.Count(CBN_SELENDOK), 4) << "three keyboard choices in the closed list, then Return";
  EXPECT_EQ(host.Count(CBN_CLOSEUP), 1);
  // F4 drops the list and takes it back up, choosing nothing.
  Key(combo, 0x73);
  EXPECT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
  Key(combo, 0x73);
  EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(host.Count(CBN_CLOSEUP), 2);
  EXPECT_EQ(host.Count(CBN_SELENDOK), 4);
  // Alt+Down drops the list, Alt+Up takes it up with the item reached, also
  // from a drop-down combo box's field.
  HWND field = host.Make("ComboBox", "", CBS_DROPDOWN, 10, 70, 150, 120, 3);
  SendMessageA(field, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Linear"));
  SetFocus(field);
  for (HWND c : {combo, field}) {
    HWND keys = c == field ? GetFocus() : c;
    ASSERT_NE(keys, nullptr);
    const int chosen = host.Count(CBN_SELENDOK);
    SendMessageA(keys, WM_SYSKEYDOWN, VK_DOWN, 1 | (1L << 29));
    EXPECT_TRUE(SendMessageA(c, CB_GETDROPPEDSTATE, 0, 0));
    SendMessageA(keys, WM_SYSKEYDOWN, VK_UP, 1 | (1L << 29));
    EXPECT_FALSE(SendMessageA(c, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(host.Count(CBN_SELENDOK), chosen + 1);
  }
  // A click in the dropped list chooses and closes it.
  Click(combo, 140, 8);
  HWND popup = DroppedList();
  ASSERT_TRUE(popup);
  EXPECT_EQ(SendMessageA(popup, LB_GETCOUNT, 0, 0), 3);
  ClickItem(popup, 2);
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2);
  EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_FALSE(IsWindow(popup));
  EXPECT_EQ(SendMessageA(combo, CB_SETCURSEL, 9, 0), CB_ERR);
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), -1);
  // Typing into a drop-down combo box edits its field.
  HWND edit = host.Make("ComboBox", "", CBS_DROPDOWN, 10, 40, 150, 120, 2);
  controls_test::Type(edit, "12");
  SendMessageA(edit, WM_CHAR, '\b', 1);
  char buf[16] = {};
  GetWindowTextA(edit, buf, sizeof buf);
  EXPECT_STREQ(buf, "1");
  EXPECT_EQ(host.Count(CBN_EDITCHANGE), 3);
  // Moving through its dropped list, then Esc: the typed text comes back.
  SendMessageA(edit, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Linear"));
  for (int vk : {0x73, VK_DOWN}) Key(edit, vk);
  GetWindowTextA(edit, buf, sizeof buf);
  EXPECT_STREQ(buf, "Linear");
  Key(edit, VK_ESCAPE);
  GetWindowTextA(edit, buf, sizeof buf);
  EXPECT_STREQ(buf, "1");
  EXPECT_EQ(SendMessageA(edit, CB_GETCURSEL, 0, 0), -1);
}

// What a combo box tells its parent as the user chooses: a choice made with
// the list closed is taken at once (CBN_SELENDOK, then CBN_SELCHANGE); in a
// dropped list the selection follows the keys (CBN_SELCHANGE) and is taken
// or dropped when the list closes; dropped, it goes back to what it was.
// The parent hears once how the list ends, also when it moves the focus as
// it hears of the choice.
TEST(ComboBox, TellsItsParentWhenAChoiceIsTakenOrDropped) {
  struct Case {
    const char* name;
    DWORD type;
    std::function<void(HWND combo, HWND keys)> act;
    LRESULT selected;  // afterwards (from the sixth of ten items)
    std::vector<UINT> codes;
    UINT focusAwayOn = 0;  // the parent moves the focus as it hears this
  };
  auto keys = [](std::vector<int> vks) {
    return [vks](HWND, HWND to) {
      for (int vk : vks) Key(to, vk);
    };
  };
  auto clickRow = [](int row) {
    return [row](HWND combo, HWND) {
      Click(combo, 140, 8);
      UpdateWindow(combo);
      ClickItem(DroppedList(), row);
    };
  };
  const DWORD kList = CBS_DROPDOWNLIST, kDrop = CBS_DROPDOWN;
  const std::vector<UINT> kTaken{CBN_SELENDOK, CBN_SELCHANGE};
  const Case cases[] = {
      {"Down", kList, keys({VK_DOWN}), 6, kTaken},
      {"Up", kList, keys({VK_UP}), 4, kTaken},
      {"Home", kList, keys({VK_HOME}), 0, kTaken},
      {"End", kList, keys({VK_END}), 9, kTaken},
      {"Page Down", kList, keys({VK_NEXT}), 9, kTaken},
      {"Page Up", kList, keys({VK_PRIOR}), 0, kTaken},
      {"a letter", kList, [](HWND c, HWND) { controls_test::Type(c, "i"); }, 8, kTaken},
      {"Down in the field", kDrop, keys({VK_DOWN}), 6, kTaken},
      {"Up in the field", kDrop, keys({VK_UP}), 4, kTaken},
      {"Down at the last", kList, keys({VK_END, VK_DOWN}), 9, kTaken},  // the second key changes nothing
      {"arrows in the dropped list, Return", kList, keys({0x73, VK_DOWN, VK_DOWN, VK_RETURN}), 7,
       {CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}},
      {"Esc", kDrop, keys({0x73, VK_ESCAPE}), 5, {CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}},
      {"arrows in the dropped list, Esc", kList, keys({0x73, VK_DOWN, VK_DOWN, VK_ESCAPE}), 5,
       {CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELCHANGE, CBN_SELENDCANCEL, CBN_SELCHANGE, CBN_CLOSEUP}},
      {"arrows in the field's dropped list, Esc", kDrop, keys({0x73, VK_UP, VK_ESCAPE}), 5,
       {CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDCANCEL, CBN_SELCHANGE, CBN_CLOSEUP}},
      {"arrows there and back, Esc", kList, keys({0x73, VK_DOWN, VK_UP, VK_ESCAPE}), 5,
       {CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELCHANGE, CBN_SELENDCANCEL, CBN_CLOSEUP}},
      {"arrows in the dropped list, Return, the parent moving the focus", kList,
       keys({0x73, VK_DOWN, VK_RETURN}), 6, {CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP, CBN_KILLFOCUS},
       CBN_SELENDOK},
      {"a click in the field's list, the parent moving the focus", kDrop, clickRow(7), 7,
       {CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP, CBN_KILLFOCUS}, CBN_SELENDOK},
      {"F4 again", kList, keys({0x73, 0x73}), 5, {CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}},
      {"a click on another item", kList, clickRow(7), 7,
       {CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}},
      {"a click on the item chosen", kList, clickRow(5), 5, {CBN_DROPDOWN, CBN_SELENDOK, CBN_CLOSEUP}},
      {"a click away from the list", kList,
       [](HWND combo, HWND) {
         Click(combo, 140, 8);
         HWND list = DroppedList();
         ASSERT_TRUE(list);
         EXPECT_EQ(GetCapture(), list) << "the dropped list holds the mouse";
         Click(list, -40, 300);
         EXPECT_FALSE(IsWindow(list));
         EXPECT_EQ(GetCapture(), nullptr);
       },
       5, {CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}},
      {"a click on the combo box again", kDrop,
       [](HWND combo, HWND) {
         Click(combo, 140, 8);
         HWND list = DroppedList();
         ASSERT_TRUE(list);
         POINT p{140, 8};
         ClientToScreen(combo, &p);
         ScreenToClient(list, &p);
         Click(list, p.x, p.y);
       },
       5, {CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}},
      {"the focus going elsewhere", kDrop,
       [](HWND combo, HWND) {
         SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
         SetFocus(GetDlgItem(GetParent(combo), 9));
       },
       5, {CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP, CBN_KILLFOCUS}},
      {"arrows, then the focus going elsewhere", kList,
       [](HWND combo, HWND) {
         SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
         Key(combo, VK_DOWN);
         SetFocus(GetDlgItem(GetParent(combo), 9));
       },
       5, {CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDCANCEL, CBN_SELCHANGE, CBN_CLOSEUP, CBN_KILLFOCUS}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host host;
    HWND combo = host.Make("ComboBox", "", c.type | WS_TABSTOP, 10, 10, 150, 250, 1);  // the list shows all ten
    host.Make("Edit", "", WS_TABSTOP, 10, 200, 80, 20, 9);
    for (const char* t : {"Linear", "Quadratic", "Cubic", "Exponential", "Power", "Logarithm", "Sigmoid", "Gaussian",
                          "Inverse", "Rational"})
      SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
    SendMessageA(combo, CB_SETCURSEL, 5, 0);
    SetFocus(combo);
    UpdateWindow(combo);
    host.Clear();
    if (c.focusAwayOn)
      host.onCommand = [&](UINT code, HWND from) {
        if (from == combo && code == c.focusAwayOn) SetFocus(GetDlgItem(host.hwnd(), 9));
      };
    c.act(combo, GetFocus());
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), c.selected);
    char shown[32] = {}, item[32] = {};
    GetWindowTextA(combo, shown, sizeof shown);
    SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(c.selected), reinterpret_cast<LPARAM>(item));
    EXPECT_STREQ(shown, item) << "the combo box shows the item chosen";
    if (c.selected != 5) {
      EXPECT_TRUE(GetUpdateRect(combo, nullptr, FALSE)) << "the combo box shows its new choice";
    }
    EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(DroppedList(), nullptr);
    std::vector<UINT> codes;
    for (const auto& e : host.events)
      if (e.id == 1 && e.code != CBN_SETFOCUS && e.code != CBN_EDITCHANGE && e.code != CBN_EDITUPDATE) codes.push_back(e.code);
    EXPECT_EQ(codes, c.codes);
  }
}

// Deleting the item a drop-down list shows takes its text away; deleting
// one before it keeps the choice.
TEST(ComboBox, DeletingTheChosenItemOfADropDownListClearsItsText) {
  Host host;
  HWND combo = host.Make("ComboBox", "", CBS_DROPDOWNLIST, 10, 10, 150, 120, 1);
  for (const char* t : {"Linear", "Log", "Probability"}) SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  SendMessageA(combo, CB_SETCURSEL, 2, 0);
  SendMessageA(combo, CB_DELETESTRING, 0, 0);
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(ComboText(combo), "Probability");
  SendMessageA(combo, CB_DELETESTRING, 1, 0);
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), CB_ERR);
  EXPECT_EQ(ComboText(combo), "");
}

// Emptying a combo box's list takes away the text of the item that was
// chosen, from the field too.
TEST(ComboBox, EmptyingTheListClearsItsText) {
  for (DWORD style : {DWORD{CBS_DROPDOWNLIST}, DWORD{CBS_DROPDOWN}}) {
    SCOPED_TRACE(style);
    Host host;
    HWND combo = host.Make("ComboBox", "", style, 10, 10, 150, 120, 1);
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Exponential Decay"));
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
    ASSERT_EQ(ComboText(combo), "Exponential Decay");
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    EXPECT_EQ(ComboText(combo), "");
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), CB_ERR);
    if (HWND field = GetDlgItem(combo, 1001)) {
      char text[32] = {};
      GetWindowTextA(field, text, sizeof text);
      EXPECT_STREQ(text, "");
    }
  }
}

// A drop-down list with the focus shows it: its text selected in the field.
TEST(ComboBox, AFocusedDropDownListShowsTheFocus) {
  Host host;
  HWND combo = host.Make("ComboBox", "", CBS_DROPDOWNLIST, 10, 10, 150, 120, 1);
  HWND other = host.Make("Edit", "", WS_BORDER, 10, 150, 80, 20, 2);
  SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Linear"));
  SendMessageA(combo, CB_SETCURSEL, 0, 0);
  auto selected = [&] { return HighlightPixels(combo); };
  SetFocus(other);
  EXPECT_EQ(selected(), 0);
  SetFocus(combo);
  EXPECT_GT(selected(), 500);
  SetFocus(other);
  EXPECT_EQ(selected(), 0);
}

// The dropped list shows as many items as fit, scrolled only as far as the
// selection needs, the last one too; Return in a dialog closes the list with
// the item chosen, pressing no button; Esc likewise closes only the list.
TEST(ComboBox, TheDroppedListShowsTheSelectionAmongAsManyAsFitAndTakesReturn) {
  for (DWORD type : {static_cast<DWORD>(CBS_DROPDOWNLIST), static_cast<DWORD>(CBS_DROPDOWN)}) {
    Host host;
    HWND combo = host.Make("ComboBox", "", type | WS_TABSTOP, 10, 10, 150, 120, 1);
    host.Make("Button", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 10, 200, 60, 24, IDOK);
    for (const char* t : {"General", "Decimal", "Scientific", "Engineering"})
      SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
    SendMessageA(combo, CB_SETCURSEL, 3, 0);
    SetFocus(combo);
    HWND keys = GetFocus();  // the field of a drop-down combo box
    auto key = [&](int vk) {
      host.Clear();
      PostMessageA(keys, WM_KEYDOWN, static_cast<WPARAM>(vk), 1 | (36L << 16));
      if (vk == VK_RETURN || vk == VK_ESCAPE) PostMessageA(keys, WM_CHAR, vk == VK_RETURN ? '\r' : 0x1B, 1 | (36L << 16));
      MSG m;
      while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        if (!IsDialogMessageA(host.hwnd(), &m)) DispatchMessageA(&m);
    };
    key(0x73);  // F4
    HWND popup = DroppedList();
    ASSERT_TRUE(popup) << type;
    RECT client{};
    GetClientRect(popup, &client);
    const LRESULT h = SendMessageA(popup, LB_GETITEMHEIGHT, 0, 0);
    EXPECT_GE(client.bottom - client.top, 4 * h + 4) << type;
    EXPECT_EQ(SendMessageA(popup, LB_GETTOPINDEX, 0, 0), 0) << type;
    key(VK_UP);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2) << type;
    EXPECT_EQ(SendMessageA(popup, LB_GETTOPINDEX, 0, 0), 0) << type;
    // The list never has the focus; the item the keys reached shows all the same.
    RECT row{};
    SendMessageA(popup, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&row));
    EXPECT_GE(HighlightPixels(popup), (row.right - row.left) * (row.bottom - row.top) / 2) << type;
    key(VK_RETURN);
    EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0)) << type;
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2) << type;
    EXPECT_EQ(host.Count(CBN_SELENDOK), 1) << type;
    EXPECT_EQ(host.Count(BN_CLICKED), 0) << type;
    EXPECT_EQ(ComboText(combo), "Scientific") << type;
    key(0x73);
    key(VK_ESCAPE);
    EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0)) << type;
    EXPECT_EQ(host.Count(BN_CLICKED), 0) << type;
    // Closed, Return is the dialog's again.
    key(VK_RETURN);
    EXPECT_EQ(host.Count(BN_CLICKED), 1) << type;
  }
}

// A drop-down combo box's field is an edit control: focus, caret, typing
// and selection as in an edit, told to the parent as the combo box's.
TEST(ComboBox, TheFieldEditsAsAnEditDoes) {
  Host host;
  HWND before = host.Make("Edit", "", WS_TABSTOP, 10, 10, 100, 22, 1);
  HWND combo = host.Make("ComboBox", "", CBS_DROPDOWN | WS_TABSTOP, 10, 40, 150, 120, 2);
  HWND after = host.Make("Edit", "", WS_TABSTOP, 10, 70, 100, 22, 3);
  for (const char* t : {"Linear", "Log"}) SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  SetFocus(before);
  host.Clear();
  SetFocus(combo);
  HWND field = GetFocus();
  ASSERT_NE(field, combo);
  EXPECT_EQ(GetParent(field), combo);
  char cls[16] = {};
  GetClassNameA(field, cls, sizeof cls);
  EXPECT_STREQ(cls, "Edit");
  EXPECT_EQ(platform::CaretOwner(), field) << "the field shows the caret";
  EXPECT_EQ(host.Count(CBN_SETFOCUS), 1);
  // Typed keys go to the window with the focus.
  controls_test::Type(field, "1.5e");
  Key(field, VK_LEFT);
  controls_test::Type(field, "x");
  char text[32] = {};
  GetWindowTextA(combo, text, sizeof text);
  EXPECT_STREQ(text, "1.5xe");
  EXPECT_EQ(host.Count(CBN_EDITUPDATE), 5);
  EXPECT_EQ(host.Count(CBN_EDITCHANGE), 5);
  DWORD a = 9, b = 9;
  SendMessageA(combo, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  EXPECT_EQ(std::make_pair(a, b), std::make_pair(DWORD{4}, DWORD{4})) << "the caret after the x";
  POINT caret{};
  GetCaretPos(&caret);
  POINT inCombo = caret;
  ClientToScreen(field, &inCombo);
  ScreenToClient(combo, &inCombo);
  EXPECT_GT(inCombo.x, 10) << "after four characters";
  EXPECT_LT(inCombo.x, 150 - 17) << "left of the button";
  platform::SetKeyState(VK_SHIFT, true);
  Key(field, VK_LEFT);
  Key(field, VK_LEFT);
  platform::SetKeyState(VK_SHIFT, false);
  LRESULT sel = SendMessageA(combo, CB_GETEDITSEL, 0, 0);
  EXPECT_EQ(LOWORD(sel), 2);
  EXPECT_EQ(HIWORD(sel), 4);
  controls_test::Type(field, "7");
  GetWindowTextA(combo, text, sizeof text);
  EXPECT_STREQ(text, "1.7e") << "typing replaced the selection";
  // CB_SETEDITSEL with -1 as the end selects to the end.
  EXPECT_TRUE(SendMessageA(combo, CB_SETEDITSEL, 0, MAKELPARAM(1, 0xFFFF)));
  sel = SendMessageA(combo, CB_GETEDITSEL, 0, 0);
  EXPECT_EQ(LOWORD(sel), 1);
  EXPECT_EQ(HIWORD(sel), 4);
  // The arrows choose items; the field shows the item, all selected, and
  // the parent hears no edit.
  host.Clear();
  Key(field, VK_DOWN);
  GetWindowTextA(combo, text, sizeof text);
  EXPECT_STREQ(text, "Linear");
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 0);
  sel = SendMessageA(combo, CB_GETEDITSEL, 0, 0);
  EXPECT_EQ(HIWORD(sel), 6);
  EXPECT_EQ(host.Count(CBN_SELCHANGE), 1);
  EXPECT_EQ(host.Count(CBN_EDITCHANGE), 0);
  SetWindowTextA(combo, "Log");
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 1);
  // Tab from the field goes to the control after the combo box.
  EXPECT_EQ(GetNextDlgTabItem(host.hwnd(), field, FALSE), after);
  EXPECT_EQ(GetNextDlgTabItem(host.hwnd(), field, TRUE), before);
  SetFocus(after);
  EXPECT_EQ(host.Count(CBN_KILLFOCUS), 1);
  // A disabled combo box takes no typing.
  EnableWindow(combo, FALSE);
  EXPECT_FALSE(IsWindowEnabled(field));
  EnableWindow(combo, TRUE);
  EXPECT_TRUE(IsWindowEnabled(field));
}

TEST(ComboBox, AnOwnerDrawnListDropsRowsTheParentDraws) {
  Host host;
  std::vector<std::pair<UINT, ULONG_PTR>> drawn;  // item, data of the dropped rows
  HWND combo = nullptr;
  host.onDrawItem = [&](DRAWITEMSTRUCT* d) {
    EXPECT_EQ(d->CtlType, static_cast<UINT>(ODT_COMBOBOX));
    EXPECT_EQ(d->CtlID, 4u);
    EXPECT_EQ(d->hwndItem, combo);
    if (!(d->itemState & ODS_COMBOBOXEDIT)) drawn.emplace_back(d->itemID, d->itemData);
    // Asking the box while drawing, as owners do, does not have it drawn again.
    if (d->itemID != static_cast<UINT>(-1)) {
      EXPECT_EQ(SendMessageA(combo, CB_GETITEMDATA, d->itemID, 0), static_cast<LRESULT>(d->itemData));
    }
    SendMessageA(combo, CB_GETCOUNT, 0, 0);
    HBRUSH b = CreateSolidBrush(static_cast<COLORREF>(d->itemData));
    FillRect(d->hDC, &d->rcItem, b);
    DeleteObject(b);
  };
  combo = host.Make("ComboBox", "", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED, 10, 10, 120, 150, 4);
  for (COLORREF c : {RGB(255, 0, 0), RGB(0, 160, 0), RGB(0, 0, 255)}) SendMessageA(combo, CB_ADDSTRING, 0, static_cast<LPARAM>(c));
  SendMessageA(combo, CB_SETCURSEL, 0, 0);
  UpdateWindow(combo);
  EXPECT_FALSE(GetUpdateRect(combo, nullptr, FALSE)) << "drawn once";
  Click(combo, 110, 8);
  ASSERT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
  HWND popup = DroppedList();
  ASSERT_TRUE(popup);
  UpdateWindow(popup);
  ASSERT_GE(drawn.size(), 3u);
  EXPECT_EQ(drawn[1], (std::pair<UINT, ULONG_PTR>{1, RGB(0, 160, 0)}));
  ClickItem(popup, 2);
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2);
  EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
}

// A combo box made with WS_VSCROLL has no scroll bar of its own beside its
// field: its dropped list has it, shown while the items do not all fit.
TEST(ComboBox, TheScrollBarAskedForIsTheDroppedLists) {
  for (DWORD type : {static_cast<DWORD>(CBS_DROPDOWN), static_cast<DWORD>(CBS_DROPDOWNLIST)}) {
    SCOPED_TRACE(type);
    Host host;
    HWND combo = host.Make("ComboBox", "", type | WS_VSCROLL, 10, 10, 150, 120, 3);
    EXPECT_FALSE(GetWindowLongA(combo, GWL_STYLE) & WS_VSCROLL);
    RECT window{}, client{};
    GetWindowRect(combo, &window);
    GetClientRect(combo, &client);
    EXPECT_EQ(client.right, window.right - window.left) << "no bar beside the field";
    for (int i = 0; i < 20; ++i)
      SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_string(i).c_str()));
    SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
    HWND popup = DroppedList();
    ASSERT_TRUE(popup);
    EXPECT_TRUE(GetWindowLongA(popup, GWL_STYLE) & WS_VSCROLL);
    // The wheel, which goes to the focus, scrolls the dropped list: three rows a notch.
    SetFocus(combo);
    SendMessageA(GetFocus(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
    EXPECT_EQ(SendMessageA(popup, LB_GETTOPINDEX, 0, 0), 3);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), CB_ERR) << "choosing nothing";
    SendMessageA(combo, CB_SHOWDROPDOWN, FALSE, 0);
  }
}

// A dropped list is as wide as its longest entry, and never narrower than
// its field.
TEST(ComboBox, TheDroppedListIsAsWideAsItsLongestEntry) {
  const std::string longest = "Exponential Rise to Maximum";
  for (int field : {60, 400}) {
    SCOPED_TRACE(field);
    Host host;
    HWND combo = host.Make("ComboBox", "", CBS_DROPDOWNLIST, 10, 10, field, 120, 3);
    for (const char* text : {"Polynomial", longest.c_str(), "Peak"})
      SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
    HWND popup = DroppedList();
    ASSERT_TRUE(popup);
    RECT client{};
    GetClientRect(popup, &client);
    EXPECT_GE(client.right, platform::controls::EditTextWidth(popup, longest) + 6) << "the text and its margins";
    RECT list{}, box{};
    GetWindowRect(popup, &list);
    GetWindowRect(combo, &box);
    EXPECT_GE(list.right - list.left, box.right - box.left);
    SendMessageA(combo, CB_SHOWDROPDOWN, FALSE, 0);
  }
}

// Drop-down boxes whose owner draws the list, and extended ones, type into a
// field as the plain drop-down box does; drop-down lists have none.
TEST(ComboBox, OwnerDrawnAndExtendedDropDownsHaveATypingField) {
  struct Case {
    const char* cls;
    DWORD style;
    bool field;
  };
  const Case cases[] = {
      {"ComboBox", CBS_DROPDOWN | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, true},
      {WC_COMBOBOXEXA, CBS_DROPDOWN, true},
      {WC_COMBOBOXEXA, CBS_DROPDOWNLIST, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cls) + " " + std::to_string(c.style));
    Host host;
    host.onDrawItem = [](DRAWITEMSTRUCT* d) { FillRect(d->hDC, &d->rcItem, GetSysColorBrush(COLOR_WINDOW)); };
    HWND box = host.Make(c.cls, "", c.style | WS_TABSTOP, 10, 10, 150, 120, 7);
    for (const char* t : {"Fit", "50%", "100%"}) SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
    bool extended = c.cls == std::string(WC_COMBOBOXEXA);
    HWND inner = extended ? reinterpret_cast<HWND>(SendMessageA(box, CBEM_GETCOMBOCONTROL, 0, 0)) : box;
    HWND field = extended ? reinterpret_cast<HWND>(SendMessageA(box, CBEM_GETEDITCONTROL, 0, 0)) : GetDlgItem(box, 1001);
    ASSERT_EQ(field != nullptr, c.field);
    SetFocus(box);
    if (!c.field) {
      EXPECT_EQ(GetFocus(), inner);
      continue;
    }
    EXPECT_EQ(GetFocus(), field);
    EXPECT_EQ(GetParent(field), inner);
    host.Clear();
    controls_test::Type(field, "150");
    char text[16] = {};
    GetWindowTextA(box, text, sizeof text);
    EXPECT_STREQ(text, "150");
    EXPECT_EQ(host.Count(CBN_EDITCHANGE), 3);
    EXPECT_EQ(host.events.back().id, 7);
    Key(field, VK_DOWN);  // the arrows still choose items
    GetWindowTextA(box, text, sizeof text);
    EXPECT_STREQ(text, "Fit");
    UpdateWindow(inner);
  }
}

TEST(ComboBoxEx, ItemsWithImagesAndTextsFromTheParent) {
  Host host;
  HWND ex = host.Make(WC_COMBOBOXEXA, "", CBS_DROPDOWNLIST, 10, 10, 160, 150, 5);
  auto combo = reinterpret_cast<HWND>(SendMessageA(ex, CBEM_GETCOMBOCONTROL, 0, 0));
  ASSERT_TRUE(combo);
  HIMAGELIST images = ImageList_Create(16, 16, ILC_MASK, 2, 0);
  SendMessageA(ex, CBEM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
  for (int i = 0; i < 3; ++i) {
    COMBOBOXEXITEMA it{};
    it.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_LPARAM;
    it.iItem = -1;
    it.pszText = i == 1 ? LPSTR_TEXTCALLBACKA : const_cast<char*>(i == 0 ? "Solid" : "Dotted");
    it.iImage = i;
    it.lParam = 100 + i;
    EXPECT_EQ(SendMessageA(ex, CBEM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&it)), i);
  }
  EXPECT_EQ(SendMessageA(ex, CB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessageA(ex, CB_GETITEMDATA, 2, 0), 102);
  int asked = 0;
  host.onNotify = [&](NMHDR* h) -> LRESULT {
    if (h->code == CBEN_GETDISPINFOA) {
      ++asked;
      auto* nm = reinterpret_cast<NMCOMBOBOXEXA*>(h);
      std::strcpy(nm->ceItem.pszText, "Dashed");
    }
    return 0;
  };
  host.Clear();
  Key(combo, VK_DOWN);
  Key(combo, VK_DOWN);
  EXPECT_EQ(SendMessageA(ex, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(host.Count(CBN_SELCHANGE), 2);
  EXPECT_EQ(host.events.back().id, 5);  // told as the extended combo box's
  UpdateWindow(combo);
  EXPECT_GE(asked, 1);
  EXPECT_EQ(SendMessageA(ex, CB_DELETESTRING, 7, 0), CB_ERR);
  EXPECT_EQ(SendMessageA(ex, CB_DELETESTRING, 0, 0), 2);
  EXPECT_EQ(host.Count(CBEN_DELETEITEM), 1);
  DestroyWindow(ex);
  ImageList_Destroy(images);
}

TEST(ToolTips, ShowAfterARestAndAskForTheirText) {
  Host host;
  HWND button = host.Make("Button", "OK", BS_PUSHBUTTON, 10, 10, 80, 24, 1);
  HWND tip = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, host.hwnd(), nullptr,
                             nullptr, nullptr);
  ASSERT_TRUE(tip);
  SendMessageA(tip, TTM_SETDELAYTIME, TTDT_INITIAL, 30);
  TOOLINFOA ti{sizeof ti, TTF_IDISHWND | TTF_SUBCLASS, host.hwnd(), reinterpret_cast<UINT_PTR>(button), {}, nullptr,
               LPSTR_TEXTCALLBACKA, 0};
  ASSERT_TRUE(SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti)));
  TOOLINFOA area{sizeof area, 0, host.hwnd(), 7, {200, 200, 260, 240}, nullptr, const_cast<char*>("Drag to zoom"), 0};
  ASSERT_TRUE(SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&area)));
  EXPECT_FALSE(SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&area)));  // already there
  std::string text = "Accept the changes";
  UINT_PTR askedFor = 0;
  host.onNotify = [&](NMHDR* h) -> LRESULT {
    if (h->code == TTN_NEEDTEXT) {
      askedFor = h->idFrom;
      auto* di = reinterpret_cast<NMTTDISPINFOA*>(h);
      std::snprintf(di->szText, sizeof di->szText, "%s", text.c_str());
    }
    return 0;
  };
  SendMessageA(button, WM_MOUSEMOVE, 0, controls_test::At(5, 5));
  EXPECT_FALSE(IsWindowVisible(tip));
  controls_test::Pump(150);
  EXPECT_TRUE(IsWindowVisible(tip));
  EXPECT_EQ(askedFor, reinterpret_cast<UINT_PTR>(button));
  EXPECT_EQ(host.Count(TTN_SHOW), 1);
  TOOLINFOA cur{};
  cur.cbSize = sizeof cur;
  EXPECT_TRUE(SendMessageA(tip, TTM_GETCURRENTTOOLA, 0, reinterpret_cast<LPARAM>(&cur)));
  EXPECT_EQ(cur.uId, reinterpret_cast<UINT_PTR>(button));
  // TTM_UPDATE asks again for the text.
  text = "Apply";
  SendMessageA(tip, TTM_UPDATE, 0, 0);
  EXPECT_EQ(host.Count(TTN_NEEDTEXT), 2);
  // A click hides it.
  SendMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, controls_test::At(5, 5));
  EXPECT_FALSE(IsWindowVisible(tip));
  EXPECT_EQ(host.Count(TTN_POP), 1);
  // A rectangle tool through relayed moves; its fixed text.
  MSG m{host.hwnd(), WM_MOUSEMOVE, 0, controls_test::At(210, 210), 0, {}};
  SendMessageA(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
  controls_test::Pump(150);
  EXPECT_TRUE(IsWindowVisible(tip));
  char buf[80] = {};
  TOOLINFOA get{sizeof get, 0, host.hwnd(), 7, {}, nullptr, buf, 0};
  SendMessageA(tip, TTM_GETTEXTA, sizeof buf, reinterpret_cast<LPARAM>(&get));
  EXPECT_STREQ(buf, "Drag to zoom");
  m.lParam = controls_test::At(100, 100);  // off every tool
  SendMessageA(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
  EXPECT_FALSE(IsWindowVisible(tip));
  SendMessageA(tip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&area));
  EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
  SendMessageA(tip, TTM_RELAYEVENT, 0, 0);
  DestroyWindow(tip);
  SendMessageA(button, WM_MOUSEMOVE, 0, controls_test::At(5, 5));  // the tip is gone: nothing happens
}

// The focused row shows its ring at every scale: dots in the selection's
// text colour on a selected row, in the window text colour on another, and
// no ring without the focus.
TEST(ListBox, TheFocusRingStandsOutFromTheRow) {
  for (int scale : {1, 2}) {
    SCOPED_TRACE(scale);
    platform::SetDisplayScale(scale);
    Host host(300, 200);
    HWND list = host.Make("ListBox", "", WS_BORDER | WS_VSCROLL | LBS_NOTIFY | WS_TABSTOP, 10, 10, 150, 120, 5);
    for (int i = 0; i < 20; ++i)
      SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(("Item " + std::to_string(i)).c_str()));
    SendMessageA(list, LB_SETCURSEL, 1, 0);
    RECT row{};
    SendMessageA(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&row));
    auto corner = [&] {
      UpdateWindow(list);
      cairo_surface_t* s = platform::WindowSurface(list);
      cairo_surface_flush(s);
      const unsigned char* p = cairo_image_surface_get_data(s) + row.top * scale * cairo_image_surface_get_stride(s) +
                               row.left * scale * 4;
      return RGB(p[2], p[1], p[0]);
    };
    SetFocus(host.hwnd());
    EXPECT_EQ(corner(), GetSysColor(COLOR_HIGHLIGHT)) << "no ring without the focus";
    SetFocus(list);
    EXPECT_EQ(corner(), GetSysColor(COLOR_HIGHLIGHTTEXT));
  }
  platform::SetDisplayScale(1);
}

// A focused list with nothing chosen, or with nothing in it, still shows
// where the keyboard is: the ring stands on its first row.
TEST(ListBox, AFocusedListWithNothingChosenRingsItsFirstRow) {
  for (int items : {3, 0}) {
    SCOPED_TRACE(items);
    Host host(300, 200);
    HWND list = host.Make("ListBox", "", WS_BORDER | LBS_NOTIFY | WS_TABSTOP, 10, 10, 150, 120, 5);
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Item"));
    RECT row{};
    SendMessageA(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    for (int i = 0; i < items; ++i) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Item"));
    auto corner = [&] {
      UpdateWindow(list);
      cairo_surface_t* s = platform::WindowSurface(list);
      cairo_surface_flush(s);
      const unsigned char* p =
          cairo_image_surface_get_data(s) + row.top * cairo_image_surface_get_stride(s) + row.left * 4;
      return RGB(p[2], p[1], p[0]);
    };
    SetFocus(host.hwnd());
    EXPECT_EQ(corner(), GetSysColor(COLOR_WINDOW)) << "no ring without the focus";
    SetFocus(list);
    EXPECT_EQ(corner(), GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), LB_ERR) << "the ring chooses nothing";
  }
}

}  // namespace
