// The list view in report view, driven by clicks and keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/core/wingdi.h"
#include "tests/controls/harness.h"

namespace {

using controls_test::Click;
using controls_test::Host;
using controls_test::Key;

// Drives a list view with messages, clicks and keys, then checks what it reports through its own
// queries and through the notifications its parent host records. Small helpers build columns and
// rows and read back texts, the selection and a row's place. A fixture makes a fresh four-row
// report list for each of its tests, while the virtual and icon view tests make their own lists. A
// handler set in the host answers notifications, and its return value can refuse a change.
// Recorded events pile up until the host is cleared, so exact counts and sequences depend on where
// the last clear stands.
constexpr int kListId = 300;

// The index serves twice, as the place to insert at and as the subitem the column shows, so
// columns have to be added in order from 0.
void AddColumn(HWND lv, int index, const char* title, int width, int fmt = LVCFMT_LEFT) {
  LVCOLUMNA c{};
  c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
  c.pszText = const_cast<char*>(title);
  c.cx = width;
  c.fmt = fmt;
  c.iSubItem = index;
  SendMessageA(lv, LVM_INSERTCOLUMNA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&c));
}

// Appends a row and returns its index. An insert sets only the item's own text, so the other two
// columns are filled by separate messages that use the index the insert returned.
int AddRow(HWND lv, const char* name, const char* value, const char* unit, LPARAM data) {
  LVITEMA it{};
  it.mask = LVIF_TEXT | LVIF_PARAM;
  // An index past the end means append, so rows keep the order of the calls as long as the list
  // holds fewer than 1000.
  it.iItem = 1000;
  it.pszText = const_cast<char*>(name);
  it.lParam = data;
  int i = static_cast<int>(SendMessageA(lv, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&it)));
  LVITEMA sub{};
  sub.iSubItem = 1;
  sub.pszText = const_cast<char*>(value);
  SendMessageA(lv, LVM_SETITEMTEXTA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&sub));
  sub.iSubItem = 2;
  sub.pszText = const_cast<char*>(unit);
  SendMessageA(lv, LVM_SETITEMTEXTA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&sub));
  return i;
}

// The buffer starts zeroed, so a request the list turns down comes back as an empty string; the
// bad index test relies on this. Texts longer than 63 characters would be cut.
std::string Cell(HWND lv, int i, int sub) {
  char buf[64] = {};
  LVITEMA it{};
  it.iSubItem = sub;
  it.pszText = buf;
  it.cchTextMax = sizeof buf;
  SendMessageA(lv, LVM_GETITEMTEXTA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&it));
  return buf;
}

// Each search starts after the index passed in, so -1 begins at the first row and the last hit
// feeds the next search until -1 comes back. The result is therefore in ascending order, whatever
// order the rows were selected in.
std::vector<int> Selected(HWND lv) {
  std::vector<int> out;
  for (int i = -1; (i = static_cast<int>(SendMessageA(lv, LVM_GETNEXTITEM, static_cast<WPARAM>(i), LVNI_SELECTED))) >= 0;)
    out.push_back(i);
  return out;
}

// Gives a client point halfway down row i, for use with Click. The default x of 10 falls in the
// first column.
POINT RowPoint(HWND lv, int i, int x = 10) {
  RECT r{};
  // The message reads which rectangle is wanted from the left field before it overwrites the
  // structure.
  r.left = LVIR_BOUNDS;
  SendMessageA(lv, LVM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
  return POINT{x, (r.top + r.bottom) / 2};
}

struct ReportView : ::testing::Test {
  void SetUp() override {
    lv = host.Make(WC_LISTVIEWA, "", WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_EDITLABELS, 10, 10, 300, 160, kListId);
    ASSERT_TRUE(lv);
    AddColumn(lv, 0, "Parameter", 110);
    AddColumn(lv, 1, "Value", 90, LVCFMT_RIGHT);
    AddColumn(lv, 2, "Unit", 80);
    // The last argument is the sort key used later: 30, 10, 20, 40 is out of order on purpose, so
    // sorting by it gives Intercept, R squared, Slope, Points.
    AddRow(lv, "Slope", "2.5", "m/s", 30);
    AddRow(lv, "Intercept", "-0.75", "m", 10);
    AddRow(lv, "R squared", "0.998", "", 20);
    AddRow(lv, "Points", "42", "", 40);
    // Drops what was recorded while the list was being built, so that a test counts only its own
    // events.
    host.Clear();
  }
  Host host;
  HWND lv = nullptr;
};

TEST_F(ReportView, ClicksAndKeysSelectWithNotifications) {
  EXPECT_EQ(SendMessageA(lv, LVM_GETITEMCOUNT, 0, 0), 4);
  EXPECT_EQ(Cell(lv, 1, 1), "-0.75");
  POINT p = RowPoint(lv, 1);
  Click(lv, p.x, p.y);
  EXPECT_EQ(Selected(lv), std::vector<int>{1});
  EXPECT_EQ(SendMessageA(lv, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), 1);
  EXPECT_EQ(host.Count(LVN_ITEMCHANGED), 2);  // selected, then focused
  // The click is reported after the selection changes it caused, so a parent handling it already
  // sees the new selection.
  EXPECT_EQ(host.Codes().back(), NM_CLICK);

  // Ctrl adds, Shift extends from the mark.
  p = RowPoint(lv, 3);
  Click(lv, p.x, p.y, MK_CONTROL);
  EXPECT_EQ(Selected(lv), (std::vector<int>{1, 3}));
  p = RowPoint(lv, 0);
  // The Ctrl click moved the mark to row 3, so Shift on row 0 takes rows 0 to 3. Had the mark
  // stayed on row 1, only rows 0 and 1 would be selected.
  Click(lv, p.x, p.y, MK_SHIFT);
  EXPECT_EQ(Selected(lv), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(SendMessageA(lv, LVM_GETSELECTEDCOUNT, 0, 0), 4);
  // A click below the items clears the selection.
  Click(lv, 10, 150);
  EXPECT_TRUE(Selected(lv).empty());

  // Arrow keys move the selection; the parent may refuse a change.
  p = RowPoint(lv, 0);
  // Puts the focus on row 0, the starting point for the keys: two steps down reach row 2, and End
  // reaches row 3.
  Click(lv, p.x, p.y);
  Key(lv, VK_DOWN);
  Key(lv, VK_DOWN);
  EXPECT_EQ(Selected(lv), std::vector<int>{2});
  Key(lv, VK_END);
  EXPECT_EQ(Selected(lv), std::vector<int>{3});
  // A nonzero answer to this notification refuses the change. Other codes get 0, so Home is still
  // processed but row 3 stays selected.
  host.onNotify = [](NMHDR* h) -> LRESULT { return h->code == LVN_ITEMCHANGING; };
  Key(lv, VK_HOME);
  EXPECT_EQ(Selected(lv), std::vector<int>{3});
  // The refusal has to be lifted and the record emptied here, because the next check compares the
  // full sequence of codes.
  host.onNotify = nullptr;
  host.Clear();
  Key(lv, VK_RETURN);
  EXPECT_EQ(host.Codes(), (std::vector<UINT>{LVN_KEYDOWN, NM_RETURN, LVN_ITEMACTIVATE}));
  controls_test::CheckPicture(host.hwnd(), "listview_report");
}

// The wheel scrolls three rows a notch, no further than keeps the last page full.
TEST_F(ReportView, TheWheelScrollsThreeRowsANotch) {
  // The fixture made rows 0 to 3, so this brings the list to 30 rows.
  for (int i = 4; i < 30; ++i) AddRow(lv, "Row", "", "", i);
  auto wheel = [&](int notches) {
    // Positive notches mean down here, while a positive wheel delta means up, hence the minus
    // sign. The delta travels as a signed value in the high word, and the cast to WORD keeps its
    // bits.
    SendMessageA(lv, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-notches * WHEEL_DELTA)), 0);
    return SendMessageA(lv, LVM_GETTOPINDEX, 0, 0);
  };
  EXPECT_EQ(wheel(1), 3);
  // Two notches up from row 3 would be row -3, so the top is held at 0.
  EXPECT_EQ(wheel(-2), 0);
  // Twenty notches ask for 60 rows, but the top row stops at the count less one page.
  EXPECT_EQ(wheel(20), 30 - SendMessageA(lv, LVM_GETCOUNTPERPAGE, 0, 0));
}

// A header click only tells the parent which column was hit; the list does not sort by itself, so
// the test sends the sort message.
TEST_F(ReportView, ColumnClickSortsThroughTheCallback) {
  int column = -1;
  host.onNotify = [&](NMHDR* h) -> LRESULT {
    if (h->code == LVN_COLUMNCLICK) column = reinterpret_cast<NMLISTVIEW*>(h)->iSubItem;
    return 0;
  };
  RECT r;
  HWND header = reinterpret_cast<HWND>(SendMessageA(lv, LVM_GETHEADER, 0, 0));
  ASSERT_TRUE(header);
  // The rectangle is in the header's coordinates and is used again below: its right edge is the
  // divider that gets dragged.
  ASSERT_TRUE(SendMessageA(header, HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r)));
  Click(header, r.left + 10, r.top + 5);
  EXPECT_EQ(column, 1);
  // The comparison gets the rows' lParam values, not their indexes. The plus sign turns the lambda
  // into a plain function pointer, which can be cast to LPARAM. Subtracting cannot overflow with
  // keys from 10 to 40.
  SendMessageA(lv, LVM_SORTITEMS, 0,
               reinterpret_cast<LPARAM>(+[](LPARAM a, LPARAM b, LPARAM) { return static_cast<int>(a - b); }));
  EXPECT_EQ(Cell(lv, 0, 0), "Intercept");
  EXPECT_EQ(Cell(lv, 3, 2), "");
  EXPECT_EQ(Cell(lv, 3, 0), "Points");
  // Dragging a divider widens the column.
  SendMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, controls_test::At(r.right, 5));
  SendMessageA(header, WM_MOUSEMOVE, MK_LBUTTON, controls_test::At(r.right + 20, 5));
  SendMessageA(header, WM_LBUTTONUP, 0, controls_test::At(r.right + 20, 5));
  // The column was 90 wide and the divider moved 20 to the right.
  EXPECT_EQ(SendMessageA(lv, LVM_GETCOLUMNWIDTH, 1, 0), 110);
  EXPECT_EQ(GetCapture(), nullptr);
  // A divider drag that loses the mouse leaves the width as it was.
  SendMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, controls_test::At(r.right + 20, 5));
  EXPECT_EQ(GetCapture(), header);
  SendMessageA(header, WM_MOUSEMOVE, MK_LBUTTON, controls_test::At(r.right + 60, 5));
  // Taking the capture away has to abandon the drag, so the button up that follows finds nothing
  // to finish. If the drag had gone on, the width would be 110 + 40 = 150.
  SetCapture(host.hwnd());
  SendMessageA(header, WM_LBUTTONUP, 0, controls_test::At(r.right + 60, 5));
  ReleaseCapture();
  EXPECT_EQ(SendMessageA(lv, LVM_GETCOLUMNWIDTH, 1, 0), 110);
  // The search ignores case and starts before the first row because of the -1. After the sort, R
  // squared stands at index 1.
  LVFINDINFOA find{LVFI_STRING, "r squared", 0, {}, 0};
  EXPECT_EQ(SendMessageA(lv, LVM_FINDITEMA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)), 1);
  // Now the search goes by lParam: 40 belongs to Points, which the sort left last.
  find = LVFINDINFOA{LVFI_PARAM, nullptr, 40, {}, 0};
  EXPECT_EQ(SendMessageA(lv, LVM_FINDITEMA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)), 3);
}

TEST_F(ReportView, PressAndMoveBeginsADrag) {
  POINT p = RowPoint(lv, 3);
  // The press alone starts nothing; the move of 30 pixels each way is what turns it into a drag,
  // and it is reported once.
  SendMessageA(lv, WM_LBUTTONDOWN, MK_LBUTTON, controls_test::At(p.x, p.y));
  SendMessageA(lv, WM_MOUSEMOVE, MK_LBUTTON, controls_test::At(p.x + 30, p.y - 30));
  SendMessageA(lv, WM_LBUTTONUP, 0, controls_test::At(p.x + 30, p.y - 30));
  EXPECT_EQ(host.Count(LVN_BEGINDRAG), 1);
  // The message still carries MK_LBUTTON, so the list has to go by the press it saw and not by
  // this flag.
  SendMessageA(lv, WM_MOUSEMOVE, MK_LBUTTON, controls_test::At(p.x + 60, p.y));  // no press: no drag
  EXPECT_EQ(host.Count(LVN_BEGINDRAG), 1);
}

TEST_F(ReportView, LabelEditsAndBadIndexes) {
  bool accept = true;
  // For the end of a label edit, nonzero accepts the new text. The text pointer is null when the
  // edit was cancelled, so it is tested before the first character is read; empty text is refused
  // as well.
  host.onNotify = [&](NMHDR* h) -> LRESULT {
    if (h->code != LVN_ENDLABELEDITA) return 0;
    auto* di = reinterpret_cast<NMLVDISPINFOA*>(h);
    return accept && di->item.pszText && *di->item.pszText;
  };
  POINT p = RowPoint(lv, 2);
  Click(lv, p.x, p.y);
  // F2 edits the focused item, which is why the row is clicked first.
  Key(lv, VK_F2);
  auto edit = reinterpret_cast<HWND>(SendMessageA(lv, LVM_GETEDITCONTROL, 0, 0));
  ASSERT_TRUE(edit);
  // The edit opens with its whole text selected, so one backspace empties it. Otherwise only the
  // last letter would go and the typed text would be added to the rest.
  SendMessageA(edit, WM_CHAR, '\b', 1);
  controls_test::Type(edit, "R^2");
  Key(edit, VK_RETURN);
  EXPECT_EQ(Cell(lv, 2, 0), "R^2");
  // Cancelled and emptied edits keep the text.
  edit = reinterpret_cast<HWND>(SendMessageA(lv, LVM_EDITLABELA, 2, 0));
  controls_test::Type(edit, "x");
  Key(edit, VK_ESCAPE);
  // Each edit has its own window, so the handle is taken again from the message that starts the
  // edit.
  edit = reinterpret_cast<HWND>(SendMessageA(lv, LVM_EDITLABELA, 2, 0));
  SendMessageA(edit, WM_CHAR, '\b', 1);
  Key(edit, VK_RETURN);
  EXPECT_EQ(Cell(lv, 2, 0), "R^2");

  LVITEMA it{};
  it.mask = LVIF_TEXT;
  // Index 9 lies past the four rows. Each request below has to fail without changing the list.
  it.iItem = 9;
  EXPECT_FALSE(SendMessageA(lv, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it)));
  EXPECT_FALSE(SendMessageA(lv, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&it)));
  EXPECT_FALSE(SendMessageA(lv, LVM_DELETEITEM, 9, 0));
  EXPECT_FALSE(SendMessageA(lv, LVM_DELETECOLUMN, 7, 0));
  EXPECT_EQ(SendMessageA(lv, LVM_EDITLABELA, 9, 0), 0);
  EXPECT_EQ(SendMessageA(lv, LVM_GETNEXTITEM, 9, LVNI_BELOW), -1);
  EXPECT_EQ(Cell(lv, 9, 0), "");
  // Deleting the selected item and then everything leaves a list that answers.
  host.Clear();
  EXPECT_TRUE(SendMessageA(lv, LVM_DELETEITEM, 2, 0));
  EXPECT_EQ(host.Count(LVN_DELETEITEM), 1);
  EXPECT_TRUE(Selected(lv).empty());
  EXPECT_TRUE(SendMessageA(lv, LVM_DELETEALLITEMS, 0, 0));
  EXPECT_EQ(host.Count(LVN_DELETEALLITEMS), 1);
  // One notification came from the single deletion, and three more from the rows that were left.
  // They arrive because the handler answered 0 to the notification about deleting everything;
  // nonzero would have suppressed them.
  EXPECT_EQ(host.Count(LVN_DELETEITEM), 4);
  // With no rows there is no next row and nothing under the point, so key and click must both
  // leave the list empty.
  Key(lv, VK_DOWN);
  Click(lv, 20, 40);
  EXPECT_EQ(SendMessageA(lv, LVM_GETITEMCOUNT, 0, 0), 0);
}

TEST_F(ReportView, CheckBoxesTurnByClickAndSpace) {
  SendMessageA(lv, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES);
  // The state image number sits in the bits from 12 up: 1 is an empty box and 2 a checked one. A
  // state of 0x2000 gives 2, less 1 is 1, so the result reads as 0 or 1.
  auto check = [&](int i) { return (SendMessageA(lv, LVM_GETITEMSTATE, static_cast<WPARAM>(i), LVIS_STATEIMAGEMASK) >> 12) - 1; };
  for (int i = 0; i < 4; ++i) EXPECT_EQ(check(i), 0) << "unchecked at first";
  RECT icon{};
  icon.left = LVIR_ICON;
  SendMessageA(lv, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&icon));
  POINT p = RowPoint(lv, 1, icon.left - 8);  // on the box, left of the icon's place
  host.Clear();
  Click(lv, p.x, p.y);
  EXPECT_EQ(check(1), 1);
  EXPECT_TRUE(Selected(lv).empty()) << "a click on the box only turns it";
  ASSERT_GE(host.Count(LVN_ITEMCHANGED), 1);
  // Space turns the focused item, and the other selected ones with it.
  POINT row0 = RowPoint(lv, 0, 60), row2 = RowPoint(lv, 2, 60);
  // An x of 60 lies on the row beyond the box, so these clicks select and leave the boxes alone.
  Click(lv, row0.x, row0.y);
  Click(lv, row2.x, row2.y, MK_CONTROL);
  Key(lv, VK_SPACE);
  EXPECT_EQ(check(2), 1);
  EXPECT_EQ(check(0), 1);
  // Row 3 was not selected, so Space passes it by.
  EXPECT_EQ(check(3), 0);
  controls_test::CheckPicture(host.hwnd(), "listview_checks");
}

// A list with LVS_OWNERDATA stores no texts: it asks the parent for each one it needs, and its
// rows exist only as a count.
TEST(VirtualList, AsksForTextsOfTheRowsItShows) {
  Host host;
  HWND lv = host.Make(WC_LISTVIEWA, "", LVS_REPORT | LVS_OWNERDATA, 0, 0, 240, 120, kListId);
  AddColumn(lv, 0, "Row", 120);
  AddColumn(lv, 1, "Square", 100);
  int asked = 0, hintFrom = -1, hintTo = -1;
  // Declared outside the handler because the list reads the text through the pointer after the
  // handler returns. Each request overwrites the last answer.
  std::string answer;
  host.onNotify = [&](NMHDR* h) -> LRESULT {
    if (h->code == LVN_GETDISPINFO) {
      auto* di = reinterpret_cast<NMLVDISPINFOA*>(h);
      ++asked;
      // Squared as a 64-bit number: 999999 times itself is 999998000001, too large for an int.
      long long v = di->item.iItem;
      answer = di->item.iSubItem == 0 ? "Row " + std::to_string(v) : std::to_string(v * v);
      di->item.pszText = answer.data();
    } else if (h->code == LVN_ODCACHEHINT) {
      auto* hint = reinterpret_cast<NMLVCACHEHINT*>(h);
      hintFrom = hint->iFrom, hintTo = hint->iTo;
    }
    return 0;
  };
  ASSERT_TRUE(SendMessageA(lv, LVM_SETITEMCOUNT, 1000000, 0));
  EXPECT_EQ(SendMessageA(lv, LVM_GETITEMCOUNT, 0, 0), 1000000);
  EXPECT_EQ(Cell(lv, 999999, 1), "999998000001");
  LVITEMA it{};
  it.mask = LVIF_TEXT;
  it.pszText = const_cast<char*>("x");
  EXPECT_EQ(SendMessageA(lv, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&it)), -1) << "rows come from the count";
  SendMessageA(lv, LVM_ENSUREVISIBLE, 500000, FALSE);
  // Starts the count again so that only the forced repaint below is measured.
  asked = 0;
  RedrawWindow(lv, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  EXPECT_GT(asked, 0);
  // With two columns, fewer than 40 requests means fewer than 20 rows, out of a million.
  EXPECT_LT(asked, 40) << "only the rows in view are asked for";
  EXPECT_LE(hintFrom, 500000);
  EXPECT_GE(hintTo, 500000);
  // The list keeps the selection; a smaller count drops what is gone.
  POINT p = RowPoint(lv, 500000, 20);
  Click(lv, p.x, p.y);
  EXPECT_EQ(Selected(lv), (std::vector<int>{500000}));
  SendMessageA(lv, LVM_SETITEMCOUNT, 10, 0);
  EXPECT_TRUE(Selected(lv).empty());
  EXPECT_FALSE(SendMessageA(lv, LVM_SETITEMCOUNT, 0x7FFFFFFF, 0)) << "more than a list can hold";
  // The refused count leaves the earlier one of 10 in place.
  EXPECT_EQ(SendMessageA(lv, LVM_GETITEMCOUNT, 0, 0), 10);
}

TEST(ListViewIcons, ImagesAndViews) {
  Host host;
  HWND lv = host.Make(WC_LISTVIEWA, "", LVS_ICON | LVS_SINGLESEL, 0, 0, 300, 200, 1);
  HIMAGELIST big = ImageList_Create(32, 32, ILC_MASK, 2, 0);
  SendMessageA(lv, LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(big));
  for (const char* t : {"Scatter", "Line", "Bar", "Pie", "Area"}) {
    LVITEMA it{};
    it.mask = LVIF_TEXT;
    it.iItem = 99;
    it.pszText = const_cast<char*>(t);
    SendMessageA(lv, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&it));
  }
  // Icons lie in rows: the fifth starts the second row when four fit.
  int across = static_cast<int>(SendMessageA(lv, LVM_GETCOUNTPERPAGE, 0, 0));
  EXPECT_GT(across, 0);
  POINT a{}, b{};
  SendMessageA(lv, LVM_GETITEMPOSITION, 0, reinterpret_cast<LPARAM>(&a));
  SendMessageA(lv, LVM_GETITEMPOSITION, 1, reinterpret_cast<LPARAM>(&b));
  EXPECT_EQ(a.y, b.y);
  EXPECT_GT(b.x, a.x);
  EXPECT_EQ(SendMessageA(lv, LVM_GETNEXTITEM, 0, LVNI_TORIGHT), 1);
  // One selection only.
  LVITEMA st{};
  // The mask names the bits to change and the state gives their values, so the selected bit is set
  // and the others are left alone.
  st.stateMask = st.state = LVIS_SELECTED;
  SendMessageA(lv, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&st));
  SendMessageA(lv, LVM_SETITEMSTATE, 3, reinterpret_cast<LPARAM>(&st));
  // With LVS_SINGLESEL, selecting item 3 drops the selection from item 0.
  EXPECT_EQ(SendMessageA(lv, LVM_GETSELECTEDCOUNT, 0, 0), 1);
  // The view is a field of the style bits, so the old value is cleared before the new one is put
  // in; the other style bits stay.
  SetWindowLongA(lv, GWL_STYLE, static_cast<LONG>((GetWindowLongA(lv, GWL_STYLE) & ~LVS_TYPEMASK) | LVS_LIST));
  SendMessageA(lv, LVM_GETITEMPOSITION, 1, reinterpret_cast<LPARAM>(&b));
  EXPECT_EQ(a.x, b.x);  // a list runs down first
  UpdateWindow(lv);
  DestroyWindow(lv);
  EXPECT_EQ(ImageList_GetImageCount(big), 0);  // the list view destroyed its unshared list
  EXPECT_FALSE(ImageList_Destroy(big));
}

// A selected icon's label shows whole: the highlight (drawn in the highlight
// text colour, which may be the window colour) covers every pixel the label
// takes when not selected, for a label on one line and one that wraps.
TEST(ListViewIcons, TheSelectionHighlightCoversTheWholeLabel) {
  for (const char* label : {"Graph 1", "Graph of the weekly rainfall"}) {
    SCOPED_TRACE(label);
    Host host;
    HWND lv = host.Make(WC_LISTVIEWA, "", LVS_ICON | LVS_SINGLESEL, 0, 0, 300, 200, 1);
    HIMAGELIST big = ImageList_Create(72, 72, ILC_COLOR24, 1, 0);
    SendMessageA(lv, LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(big));
    LVITEMA it{};
    it.mask = LVIF_TEXT;
    it.pszText = const_cast<char*>(label);
    SendMessageA(lv, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&it));
    // Without LVS_SHOWSELALWAYS the highlight is drawn only while the list has the focus.
    SetFocus(lv);
    RECT r{};
    r.left = LVIR_LABEL;
    SendMessageA(lv, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
    // Extent of the pixels matching (or, with want = false, differing from) a colour.
    auto extent = [&](COLORREF colour, bool want) {
      // Paints at once, so that the pixels read below show the current state.
      RedrawWindow(lv, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
      // Starts inside out, so the first matching pixel sets all four sides. If none matches, left
      // stays greater than right. Right and bottom name the last matching pixel, not the one after
      // it.
      RECT e{r.right, r.bottom, r.left - 1, r.top - 1};
      HDC dc = GetDC(lv);
      for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
          if ((GetPixel(dc, x, y) == colour) == want) {
            e.left = std::min<LONG>(e.left, x), e.right = std::max<LONG>(e.right, x);
            e.top = std::min<LONG>(e.top, y), e.bottom = std::max<LONG>(e.bottom, y);
          }
      ReleaseDC(lv, dc);
      return e;
    };
    // Measured before the item is selected, since this is the extent the highlight is compared
    // with.
    const RECT ink = extent(GetSysColor(COLOR_WINDOW), false);
    ASSERT_LE(ink.left, ink.right) << "the label is drawn";
    LVITEMA st{};
    st.stateMask = st.state = LVIS_SELECTED;
    SendMessageA(lv, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&st));
    const RECT box = extent(GetSysColor(COLOR_HIGHLIGHT), true);
    EXPECT_LE(box.left, ink.left);
    EXPECT_GE(box.right, ink.right);
    EXPECT_LE(box.top, ink.top);
    EXPECT_GE(box.bottom, ink.bottom);
    DestroyWindow(lv);
  }
}

}  // namespace
