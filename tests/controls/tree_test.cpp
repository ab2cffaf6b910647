// The tree view driven by clicks and keys.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/core/winbase.h"
#include "tests/controls/harness.h"

namespace {

using controls_test::Click;
using controls_test::Host;
using controls_test::Key;

constexpr int kTreeId = 2000;

HTREEITEM Add(HWND tree, HTREEITEM parent, const char* text, LPARAM data = 0) {
  TVINSERTSTRUCTA in{};
  in.hParent = parent;
  in.hInsertAfter = TVI_LAST;
  in.item.mask = TVIF_TEXT | TVIF_PARAM;
  in.item.pszText = const_cast<char*>(text);
  in.item.lParam = data;
  return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&in)));
}

std::string Text(HWND tree, HTREEITEM h) {
  char buf[64] = {};
  TVITEMA item{};
  item.mask = TVIF_TEXT;
  item.hItem = h;
  item.pszText = buf;
  item.cchTextMax = sizeof buf;
  if (!SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item))) return "<none>";
  return buf;
}

UINT State(HWND tree, HTREEITEM h, UINT mask = 0xFFFF) {
  return static_cast<UINT>(SendMessageA(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(h), mask));
}

HTREEITEM Caret(HWND tree) {
  return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
}

// The label's rectangle of an item (client coordinates).
RECT LabelRect(HWND tree, HTREEITEM h) {
  RECT r{};
  std::memcpy(&r, &h, sizeof h);
  EXPECT_TRUE(SendMessageA(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r)));
  return r;
}

void ClickLabel(HWND tree, HTREEITEM h, WPARAM keys = 0) {
  RECT r = LabelRect(tree, h);
  Click(tree, r.left + 3, (r.top + r.bottom) / 2, keys);
}

struct NotebookTree : ::testing::Test {
  void SetUp() override {
    tree = host.Make(WC_TREEVIEWA, "", WS_BORDER | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_EDITLABELS | TVS_SHOWSELALWAYS,
                     10, 10, 200, 200, kTreeId);
    ASSERT_TRUE(tree);
    book = Add(tree, TVI_ROOT, "Notebook", 1);
    s1 = Add(tree, book, "Section 1", 2);
    a = Add(tree, s1, "Data 1", 3);
    b = Add(tree, s1, "Graph Page 1", 4);
    s2 = Add(tree, book, "Section 2", 5);
    c = Add(tree, s2, "Data 2", 6);
    SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(book));
    SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(s1));
    host.Clear();
  }
  Host host;
  HWND tree = nullptr;
  HTREEITEM book, s1, a, b, s2, c;
  POINT last{};
};

TEST_F(NotebookTree, ClicksSelectAndNotifyInOrder) {
  EXPECT_EQ(SendMessageA(tree, TVM_GETCOUNT, 0, 0), 6);
  ClickLabel(tree, a);
  EXPECT_EQ(Caret(tree), a);
  EXPECT_EQ(State(tree, a, TVIS_SELECTED), TVIS_SELECTED);
  EXPECT_EQ(host.Codes(), (std::vector<UINT>{NM_SETFOCUS, NM_CLICK, TVN_SELCHANGINGA, TVN_SELCHANGEDA}));
  // The parent may refuse a change of selection.
  host.onNotify = [](NMHDR* h) -> LRESULT { return h->code == TVN_SELCHANGINGA; };
  ClickLabel(tree, b);
  EXPECT_EQ(Caret(tree), a);
  host.onNotify = nullptr;
  // A click on no item changes nothing.
  Click(tree, 100, 190);
  EXPECT_EQ(Caret(tree), a);

  // The record carries the old and new items and how the change came.
  UINT action = 99;
  LPARAM oldParam = 0, newParam = 0;
  host.onNotify = [&](NMHDR* h) -> LRESULT {
    if (h->code == TVN_SELCHANGEDA) {
      auto* nm = reinterpret_cast<NMTREEVIEWA*>(h);
      action = nm->action;
      oldParam = nm->itemOld.lParam;
      newParam = nm->itemNew.lParam;
    }
    return 0;
  };
  Key(tree, VK_DOWN);
  EXPECT_EQ(Caret(tree), b);
  EXPECT_EQ(action, TVC_BYKEYBOARD);
  EXPECT_EQ(oldParam, 3);
  EXPECT_EQ(newParam, 4);
  EXPECT_EQ(State(tree, a, TVIS_SELECTED), 0u);
}

TEST_F(NotebookTree, KeysWalkExpandAndCollapse) {
  SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(book));
  struct Step {
    int vk;
    HTREEITEM* caret;
  } steps[] = {{VK_DOWN, &s1}, {VK_DOWN, &a}, {VK_DOWN, &b}, {VK_DOWN, &s2}, {VK_DOWN, &s2},  // s2 is collapsed
               {VK_RIGHT, &s2}, {VK_RIGHT, &c}, {VK_LEFT, &s2}, {VK_HOME, &book}, {VK_END, &c}};
  for (const auto& st : steps) {
    Key(tree, st.vk);
    EXPECT_EQ(Caret(tree), *st.caret) << "after key " << st.vk;
  }
  // Collapsing the branch that holds the caret moves it to the branch.
  host.Clear();
  SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(s2));
  Key(tree, VK_LEFT);
  EXPECT_EQ(State(tree, s2, TVIS_EXPANDED), 0u);
  EXPECT_EQ(host.Count(TVN_ITEMEXPANDINGA), 1);
  EXPECT_EQ(host.Count(TVN_ITEMEXPANDEDA), 1);
  // An expansion by message tells nothing.
  host.Clear();
  SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(s2));
  EXPECT_EQ(host.Count(TVN_ITEMEXPANDINGA), 0);
  Key(tree, VK_RETURN);
  EXPECT_EQ(host.Count(NM_RETURN), 1);
  // A click on the button toggles the branch; a refusal keeps it.
  host.onNotify = [](NMHDR* h) -> LRESULT { return h->code == TVN_ITEMEXPANDINGA; };
  RECT r = LabelRect(tree, s1);
  int indent = static_cast<int>(SendMessageA(tree, TVM_GETINDENT, 0, 0));
  TVHITTESTINFO hit{{r.left - indent / 2, (r.top + r.bottom) / 2}, 0, nullptr};
  EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit))), s1);
  EXPECT_EQ(hit.flags, TVHT_ONITEMBUTTON);
  Click(tree, hit.pt.x, hit.pt.y);
  EXPECT_EQ(State(tree, s1, TVIS_EXPANDED), TVIS_EXPANDED);
  host.onNotify = nullptr;
  Click(tree, hit.pt.x, hit.pt.y);
  EXPECT_EQ(State(tree, s1, TVIS_EXPANDED), 0u);
  EXPECT_EQ(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXTVISIBLE, reinterpret_cast<LPARAM>(s1)),
            reinterpret_cast<LRESULT>(s2));
  // A double click on a section label toggles it too.
  r = LabelRect(tree, s1);
  controls_test::DoubleClick(tree, r.left + 3, r.top + 3);
  EXPECT_EQ(State(tree, s1, TVIS_EXPANDED), TVIS_EXPANDED);
}

// The notebook browser keeps a multi-selection through TVIS_SELECTED: a
// Ctrl+click toggles the clicked item and counts as handled.
TEST_F(NotebookTree, MultiSelectionKeptByTheParentIsShown) {
  host.onNotify = [&](NMHDR* h) -> LRESULT {
    if (h->code != NM_CLICK || GetKeyState(VK_CONTROL) >= 0) return 0;
    TVHITTESTINFO hit{};
    hit.pt = last;
    auto item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    if (!item) return 0;
    TVITEMA tv{};
    tv.mask = TVIF_STATE;
    tv.hItem = item;
    tv.stateMask = TVIS_SELECTED;
    tv.state = State(tree, item, TVIS_SELECTED) ^ TVIS_SELECTED;
    SendMessageA(tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
    return 1;
  };
  ClickLabel(tree, a);
  platform::SetKeyState(VK_CONTROL, true);
  RECT r = LabelRect(tree, b);
  last = {r.left + 3, r.top + 3};
  Click(tree, last.x, last.y, MK_CONTROL);
  SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(s2));
  r = LabelRect(tree, c);
  last = {r.left + 3, r.top + 3};
  Click(tree, last.x, last.y, MK_CONTROL);
  platform::SetKeyState(VK_CONTROL, false);
  EXPECT_EQ(Caret(tree), a);
  for (HTREEITEM h : {a, b, c}) EXPECT_EQ(State(tree, h, TVIS_SELECTED), TVIS_SELECTED);
  EXPECT_EQ(State(tree, s1, TVIS_SELECTED), 0u);
  controls_test::CheckPicture(host.hwnd(), "tree_multiselection");
}

// Only a slow second click on the selected item of a tree that had the
// keyboard renames: not the press that brings the focus back from another
// window, nor a press handled after the double click it began (a parent that
// works the queue while it activates hands the double click over first).
TEST_F(NotebookTree, OnlyASlowSecondClickInTheFocusedTreeRenames) {
  auto editing = [&] { return SendMessageA(tree, TVM_GETEDITCONTROL, 0, 0) != 0; };
  ClickLabel(tree, a);
  ASSERT_EQ(Caret(tree), a);
  SetFocus(host.hwnd());
  ClickLabel(tree, a);
  controls_test::Pump(800);
  EXPECT_FALSE(editing()) << "the press that gave the tree the focus";
  EXPECT_EQ(GetFocus(), tree);

  const RECT r = LabelRect(tree, a);
  const LPARAM at = controls_test::At(r.left + 3, (r.top + r.bottom) / 2);
  SendMessageA(tree, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  SendMessageA(tree, WM_LBUTTONUP, 0, at);
  SendMessageA(tree, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageA(tree, WM_LBUTTONUP, 0, at);
  controls_test::Pump(800);
  EXPECT_FALSE(editing()) << "a press taken after its double click";
  EXPECT_EQ(host.Count(TVN_BEGINLABELEDITA), 0);

  ClickLabel(tree, a);
  controls_test::Pump(800);
  EXPECT_TRUE(editing()) << "a slow second click";
}

TEST_F(NotebookTree, LabelEditsEndSavedCancelledOrEmptied) {
  std::string ended = "?";
  bool accept = true;
  host.onNotify = [&](NMHDR* h) -> LRESULT {
    if (h->code != TVN_ENDLABELEDITA) return 0;
    auto* di = reinterpret_cast<NMTVDISPINFOA*>(h);
    ended = di->item.pszText ? di->item.pszText : "<cancelled>";
    return accept && di->item.pszText && *di->item.pszText;
  };
  // A click on the selected item's label starts an edit after a pause.
  ClickLabel(tree, a);
  ClickLabel(tree, a);
  controls_test::Pump(800);
  auto edit = reinterpret_cast<HWND>(SendMessageA(tree, TVM_GETEDITCONTROL, 0, 0));
  ASSERT_TRUE(edit);
  EXPECT_EQ(GetFocus(), edit);
  EXPECT_EQ(host.Count(TVN_BEGINLABELEDITA), 1);
  SendMessageA(edit, WM_CHAR, '\b', 1);  // the whole text is selected
  controls_test::Type(edit, "Renamed");
  Key(edit, VK_RETURN);
  EXPECT_FALSE(IsWindow(edit));
  EXPECT_EQ(ended, "Renamed");
  EXPECT_EQ(Text(tree, a), "Renamed");
  EXPECT_EQ(GetFocus(), tree);

  // Escape cancels: the parent hears of no text and the label stays.
  edit = reinterpret_cast<HWND>(SendMessageA(tree, TVM_EDITLABELA, 0, reinterpret_cast<LPARAM>(b)));
  ASSERT_TRUE(edit);
  controls_test::Type(edit, "zzz");
  Key(edit, VK_ESCAPE);
  EXPECT_EQ(ended, "<cancelled>");
  EXPECT_EQ(Text(tree, b), "Graph Page 1");

  // An emptied label the parent refuses keeps the old text.
  edit = reinterpret_cast<HWND>(SendMessageA(tree, TVM_EDITLABELA, 0, reinterpret_cast<LPARAM>(b)));
  SendMessageA(edit, WM_CHAR, '\b', 1);
  Key(edit, VK_RETURN);
  EXPECT_EQ(ended, "");
  EXPECT_EQ(Text(tree, b), "Graph Page 1");

  // Moving the focus away ends the edit and keeps the text; deleting the
  // item under edit cancels it.
  edit = reinterpret_cast<HWND>(SendMessageA(tree, TVM_EDITLABELA, 0, reinterpret_cast<LPARAM>(c)));
  controls_test::Type(edit, "X");
  SetFocus(host.hwnd());
  EXPECT_EQ(Text(tree, c), "X");
  edit = reinterpret_cast<HWND>(SendMessageA(tree, TVM_EDITLABELA, 0, reinterpret_cast<LPARAM>(c)));
  ASSERT_TRUE(edit);
  SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(c));
  EXPECT_FALSE(IsWindow(edit));
  EXPECT_EQ(SendMessageA(tree, TVM_GETEDITCONTROL, 0, 0), 0);

  // The parent may refuse to start an edit.
  host.onNotify = [](NMHDR* h) -> LRESULT { return h->code == TVN_BEGINLABELEDITA; };
  EXPECT_EQ(SendMessageA(tree, TVM_EDITLABELA, 0, reinterpret_cast<LPARAM>(a)), 0);
}

TEST_F(NotebookTree, BadHandlesAndDeletionsKeepASoundTree) {
  TVITEMA item{};
  item.mask = TVIF_TEXT;
  item.hItem = reinterpret_cast<HTREEITEM>(static_cast<uintptr_t>(9999));
  EXPECT_FALSE(SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)));
  EXPECT_FALSE(SendMessageA(tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item)));
  EXPECT_FALSE(SendMessageA(tree, TVM_GETITEMA, 0, 0));
  EXPECT_FALSE(SendMessageA(tree, TVM_DELETEITEM, 0, 9999));
  EXPECT_FALSE(SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(a)));  // no children
  EXPECT_FALSE(SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, 9999));
  EXPECT_EQ(Add(tree, reinterpret_cast<HTREEITEM>(static_cast<uintptr_t>(9999)), "orphan"), nullptr);
  EXPECT_EQ(SendMessageA(tree, TVM_INSERTITEMA, 0, 0), 0);
  EXPECT_EQ(SendMessageA(tree, TVM_GETCOUNT, 0, 0), 6);

  // Deleting a branch that holds the caret tells of every item and moves
  // the caret to the next sibling.
  SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(b));
  host.Clear();
  EXPECT_TRUE(SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(s1)));
  EXPECT_EQ(host.Count(TVN_DELETEITEMA), 3);
  EXPECT_EQ(Caret(tree), s2);
  EXPECT_EQ(Text(tree, a), "<none>");  // a deleted handle stays invalid
  EXPECT_EQ(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(book)),
            reinterpret_cast<LRESULT>(s2));
  // Deleting everything leaves an empty tree that still answers.
  EXPECT_TRUE(SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT)));
  EXPECT_EQ(SendMessageA(tree, TVM_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(Caret(tree), nullptr);
  Key(tree, VK_DOWN);
  Click(tree, 20, 20);
  TVHITTESTINFO hit{{20, 20}, 0, nullptr};
  EXPECT_EQ(SendMessageA(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 0);
  EXPECT_EQ(hit.flags, TVHT_NOWHERE);
  EXPECT_TRUE(Add(tree, TVI_ROOT, "again"));
}

TEST_F(NotebookTree, ScrollsByItselfAndShowsItsTopWhenAllFits) {
  auto first = [&] { return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0)); };
  auto bar = [&] { return (GetWindowLongA(tree, GWL_STYLE) & WS_VSCROLL) != 0; };
  const int row = static_cast<int>(SendMessageA(tree, TVM_GETITEMHEIGHT, 0, 0));
  // Made without WS_VSCROLL, a tree too low for its rows still shows a bar.
  MoveWindow(tree, 10, 10, 200, 3 * row, TRUE);
  SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(c));
  UpdateWindow(tree);
  EXPECT_TRUE(bar());
  EXPECT_NE(first(), book);
  // Made tall enough again, it shows every row from the top, with no bar.
  MoveWindow(tree, 10, 10, 200, 200, TRUE);
  UpdateWindow(tree);
  EXPECT_EQ(first(), book);
  EXPECT_FALSE(bar());
}

// The wheel scrolls three rows a notch and one for a smaller turn, as the
// other lists do, and stops where the last row is at the bottom (the rows:
// book, s1, a, b, s2; two fit).
TEST_F(NotebookTree, TheWheelScrollsRowsForEveryTurn) {
  const int row = static_cast<int>(SendMessageA(tree, TVM_GETITEMHEIGHT, 0, 0));
  RECT frame{0, 0, 200, 2 * row};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongA(tree, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongA(tree, GWL_EXSTYLE)));
  MoveWindow(tree, 10, 10, 200, frame.bottom - frame.top, TRUE);
  struct Case {
    int delta;
    HTREEITEM top;
  } cases[] = {{-30, s1}, {-120, b}, {-120, b}, {30, a}, {120, book}, {120, book}};
  for (const Case& w : cases) {
    SendMessageA(tree, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(w.delta)), 0);
    EXPECT_EQ(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0), reinterpret_cast<LRESULT>(w.top)) << w.delta;
  }
}

TEST_F(NotebookTree, PressAndMoveBeginsADrag) {
  LPARAM dragged = 0;
  host.onNotify = [&](NMHDR* h) -> LRESULT {
    if (h->code == TVN_BEGINDRAGA) dragged = reinterpret_cast<NMTREEVIEWA*>(h)->itemNew.lParam;
    return 0;
  };
  RECT r = LabelRect(tree, b);
  SendMessageA(tree, WM_LBUTTONDOWN, MK_LBUTTON, controls_test::At(r.left + 3, r.top + 3));
  SendMessageA(tree, WM_MOUSEMOVE, MK_LBUTTON, controls_test::At(r.left + 4, r.top + 3));  // a jitter is no drag
  EXPECT_EQ(host.Count(TVN_BEGINDRAGA), 0);
  SendMessageA(tree, WM_MOUSEMOVE, MK_LBUTTON, controls_test::At(r.left + 30, r.top + 40));
  SendMessageA(tree, WM_MOUSEMOVE, MK_LBUTTON, controls_test::At(r.left + 40, r.top + 50));
  SendMessageA(tree, WM_LBUTTONUP, 0, controls_test::At(r.left + 40, r.top + 50));
  EXPECT_EQ(host.Count(TVN_BEGINDRAGA), 1);
  EXPECT_EQ(dragged, 4);
}

TEST_F(NotebookTree, RightPressDragsOrClicksOnRelease) {
  LPARAM dragged = 0;
  host.onNotify = [&](NMHDR* h) -> LRESULT {
    if (h->code == TVN_BEGINRDRAGA) dragged = reinterpret_cast<NMTREEVIEWA*>(h)->itemNew.lParam;
    return 0;
  };
  RECT r = LabelRect(tree, a);
  SendMessageA(tree, WM_RBUTTONDOWN, MK_RBUTTON, controls_test::At(r.left + 3, r.top + 3));
  EXPECT_EQ(host.Count(NM_RCLICK), 0) << "told on release";
  EXPECT_EQ(GetCapture(), tree);
  SendMessageA(tree, WM_MOUSEMOVE, MK_RBUTTON, controls_test::At(r.left + 30, r.top + 40));
  SendMessageA(tree, WM_RBUTTONUP, 0, controls_test::At(r.left + 30, r.top + 40));
  EXPECT_EQ(host.Count(TVN_BEGINRDRAGA), 1);
  EXPECT_EQ(dragged, 3);
  EXPECT_EQ(host.Count(NM_RCLICK), 0) << "a drag is no click";
  EXPECT_EQ(GetCapture(), nullptr);
  SendMessageA(tree, WM_RBUTTONDOWN, MK_RBUTTON, controls_test::At(r.left + 3, r.top + 3));
  SendMessageA(tree, WM_RBUTTONUP, 0, controls_test::At(r.left + 3, r.top + 3));
  EXPECT_EQ(host.Count(NM_RCLICK), 1);
  EXPECT_EQ(host.Count(TVN_BEGINRDRAGA), 1);
}

TEST_F(NotebookTree, TypingFirstLettersSelectsTheNextItemSoNamed) {
  SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(book));
  auto typeAt = [&](const char* text, DWORD pause) {
    platform::AdvanceTickCount(pause);
    controls_test::Type(tree, text);
  };
  typeAt("s", 2000);
  EXPECT_EQ(Caret(tree), s1);
  typeAt("s", 0);  // the same letter walks on
  EXPECT_EQ(Caret(tree), s2);
  typeAt("d", 2000);
  EXPECT_EQ(Caret(tree), a) << "round to the top; items in collapsed sections are passed over";
  typeAt("g", 2000);
  typeAt("raph", 0);
  EXPECT_EQ(Caret(tree), b);
  size_t changes = host.Count(TVN_SELCHANGEDA);
  typeAt("q", 2000);  // nothing so named
  EXPECT_EQ(Caret(tree), b);
  EXPECT_EQ(static_cast<size_t>(host.Count(TVN_SELCHANGEDA)), changes);
}

TEST_F(NotebookTree, SortingAndCallbacks) {
  HTREEITEM z = Add(tree, TVI_ROOT, "zeta");
  HTREEITEM m = Add(tree, TVI_ROOT, "Mu");
  TVINSERTSTRUCTA in{};
  in.hParent = TVI_ROOT;
  in.hInsertAfter = TVI_SORT;
  in.item.mask = TVIF_TEXT;
  in.item.pszText = const_cast<char*>("Alpha");
  auto alpha = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&in)));
  EXPECT_EQ(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0), reinterpret_cast<LRESULT>(alpha));
  SendMessageA(tree, TVM_SORTCHILDREN, 0, 0);
  std::vector<std::string> order;
  for (auto h = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)); h;
       h = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(h))))
    order.push_back(Text(tree, h));
  EXPECT_EQ(order, (std::vector<std::string>{"Alpha", "Mu", "Notebook", "zeta"}));
  (void)z;
  (void)m;
  // A text the parent gives on demand.
  TVITEMA set{};
  set.mask = TVIF_TEXT;
  set.hItem = alpha;
  set.pszText = LPSTR_TEXTCALLBACKA;
  SendMessageA(tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&set));
  host.onNotify = [](NMHDR* h) -> LRESULT {
    if (h->code == TVN_GETDISPINFOA) std::strcpy(reinterpret_cast<NMTVDISPINFOA*>(h)->item.pszText, "asked");
    return 0;
  };
  EXPECT_EQ(Text(tree, alpha), "asked");
}

}  // namespace
