// The list view ("SysListView32"): items with sub-items shown as a report
// under a header, as a list, or as small or large icons.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/controls/control_util.h"
#include "platform/core/winbase.h"

namespace platform::controls {

namespace {


// Holds items and columns and lets the user select, check, edit, drag and scroll them in four
// layouts. Bounds places an item relative to the first visible line, top_; icon, label and check
// rectangles derive from it and serve both Paint and HitTest, so drawing and clicking agree.
// Messages enter at Handle, and input goes through Choose or Key to SetState, which asks the
// parent, stores and reports. In a report a child header shows the titles, and widths are kept on
// both sides. Parents can change the list while being notified, hence the repeated Valid tests.
constexpr WPARAM kMaxVirtualItems = 10000000;  // each keeps its states

struct LvItem {
  std::vector<std::string> texts{std::string()};  // the item, then its sub-items
  // The parent supplies the item's own text each time it is needed. Sub-item texts still come from
  // texts, unless the list is virtual.
  bool textCallback = false;
  int image = 0;
  // LVIS bits. The state image number in bits 12 to 15 doubles as the check box: 1 is unchecked, 2
  // is checked.
  UINT state = 0;
  LPARAM param = 0;
  int indent = 0;
};

struct LvColumn {
  int fmt = LVCFMT_LEFT;
  int width = 0;
  // Which of the item's texts the column shows; it may differ from the column's position. The
  // first column shows the item's own text whatever stands here.
  int subItem = 0;
};

class ListView {
 public:
  ListView(HWND hwnd, const CREATESTRUCTA*) : hwnd_(hwnd) {}
  LRESULT Handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  DWORD View() const { return StyleOf(hwnd_) & LVS_TYPEMASK; }
  bool Virtual() const { return (StyleOf(hwnd_) & LVS_OWNERDATA) != 0; }
  bool Checks() const { return (exStyle_ & LVS_EX_CHECKBOXES) != 0; }
  // The check box of an item (empty without LVS_EX_CHECKBOXES).
  RECT StateRect(int i);
  int CheckSize() const { return Pt(10); }
  void ToggleCheck(int i);
  void SetCount(int n);
  void HintCache(int from, int to);
  int Count() const { return static_cast<int>(items_.size()); }
  bool Valid(int i) const { return i >= 0 && i < Count(); }

  // Layout.
  void SyncHeader();
  int HeaderHeight();
  int RowHeight();
  SIZE Cell();
  int PerLine();    // items across a row of icons, or down a column of the list
  int Lines();      // rows (or list columns) that fit
  int PerPage();
  // What scrolls (report rows, list columns, rows of icons): how many show,
  // and how many there are.
  int PageLines() { return View() == LVS_REPORT ? PerPage() : Lines(); }
  // Rounds up, so a part-filled line counts: 10 icons at 4 a row are (10 + 3) / 4 = 3 lines.
  int TotalLines() { return View() == LVS_REPORT ? Count() : (Count() + PerLine() - 1) / PerLine(); }
  RECT Bounds(int i);
  RECT IconRect(int i);
  RECT LabelRect(int i);
  int HitTest(POINT pt, UINT* flags, int* subItem);
  void EnsureVisible(int i);

  // Items.
  std::string TextOf(int i, int sub);
  int ImageOf(int i);
  int Insert(const LVITEMA* in);
  bool SetItem(const LVITEMA* in);
  bool GetItem(LVITEMA* io);
  bool SetState(int i, UINT state, UINT mask);
  void Delete(int i);
  int NextItem(int start, UINT flags);
  int Find(int start, const LVFINDINFOA* info);

  // Selection by the user.
  void Choose(int i, bool ctrl, bool shift);
  void Tell(UINT code, int item, int sub = 0);

  // Label editing.
  HWND BeginEdit(int i);
  void EndEdit(bool cancel);

  void Key(WPARAM vk);
  void Paint();
  void Redraw() { InvalidateRect(hwnd_, nullptr, TRUE); }

  HWND hwnd_;
  HWND header_ = nullptr;
  std::vector<LvItem> items_;
  std::vector<LvColumn> cols_;
  // Indexed by the LVSIL_ value of the message. Unless the style has LVS_SHAREIMAGELISTS, the
  // control destroys these lists together with its window.
  HIMAGELIST images_[3] = {nullptr, nullptr, nullptr};
  // CLR_DEFAULT stands for the system colour, which is looked up when needed, so a change of the
  // system colours shows at the next painting.
  COLORREF bk_ = CLR_DEFAULT, text_ = CLR_DEFAULT, textBk_ = CLR_DEFAULT;
  DWORD exStyle_ = 0;
  int top_ = 0;  // the first item (report), or the first row or list column shown
  // The anchor from which a shift selection spans, or -1. Inserting and deleting move it along
  // with its item.
  int mark_ = -1;
  bool focused_ = false;
  HWND edit_ = nullptr;
  int editItem_ = -1;
  // True while EndEdit runs. Destroying the edit window and notifying the parent can lead back
  // into this class, and the flag keeps a second end or a new edit from starting in between.
  bool ending_ = false;
  int pressed_ = -1;  // a press on an item that may become a drag
  POINT pressAt_{};
};

// Layout.

void ListView::SyncHeader() {
  // The header is created when first wanted and later hidden rather than destroyed, so its titles
  // outlast a change to another view and back.
  bool want = View() == LVS_REPORT && !(StyleOf(hwnd_) & LVS_NOCOLUMNHEADER);
  if (want && !header_) {
    RECT r;
    GetClientRect(hwnd_, &r);
    header_ = CreateWindowExA(0, WC_HEADERA, "", WS_CHILD | WS_VISIBLE | HDS_BUTTONS, 0, 0, r.right, LineHeight() + Pt(6),
                              hwnd_, nullptr, nullptr, nullptr);
    // Columns that were there before the header go in by their order: an index in cols_ and an
    // index in the header must mean the same column.
    for (size_t k = 0; k < cols_.size(); ++k) {
      HDITEMA h{};
      h.mask = HDI_WIDTH | HDI_FORMAT;
      h.cxy = cols_[k].width;
      h.fmt = cols_[k].fmt;
      SendMessageA(header_, HDM_INSERTITEMA, k, reinterpret_cast<LPARAM>(&h));
    }
  }
  if (header_ && IsWindowVisible(header_) != (want ? TRUE : FALSE)) ShowWindow(header_, want ? SW_SHOW : SW_HIDE);
  if (header_ && want) {
    RECT r, h;
    GetClientRect(hwnd_, &r);
    GetWindowRect(header_, &h);
    // Paint comes through here each time; moving the header only when its width is off avoids
    // needless repainting.
    if (h.right - h.left != r.right) MoveWindow(header_, 0, 0, r.right, LineHeight() + Pt(6), TRUE);
  }
}

// Gives 0 when no header shows, so the report's rows then start at the top edge.
int ListView::HeaderHeight() {
  return View() == LVS_REPORT && header_ && IsWindowVisible(header_) ? LineHeight() + Pt(6) : 0;
}

// The taller of a line of text and a small icon with 2 pixels to spare, so icons in neighbouring
// rows do not touch.
int ListView::RowHeight() {
  int h = LineHeight() + Pt(3);
  int cx = 0, cy = 0;
  if (images_[LVSIL_SMALL] && ImageList_GetIconSize(images_[LVSIL_SMALL], &cx, &cy)) h = std::max(h, cy + 2);
  return h;
}

// The size of one item's place outside the report. PerLine, Lines and HitTest divide by it, so
// neither side may come out as 0. The icon view leaves room for two lines of label.
SIZE ListView::Cell() {
  if (View() == LVS_ICON) {
    int cx = 32, cy = 32;
    if (images_[LVSIL_NORMAL]) ImageList_GetIconSize(images_[LVSIL_NORMAL], &cx, &cy);
    return SIZE{std::max(Pt(56), cx + Pt(12)), cy + Pt(6) + 2 * LineHeight()};
  }
  return SIZE{Pt(90), RowHeight()};
}

// The list view fills downwards, so its height decides; the icon views fill across. A width of 500
// and cells of 90 give 5. A window smaller than one cell still counts 1, since Bounds and
// TotalLines divide by the result.
int ListView::PerLine() {
  RECT r;
  GetClientRect(hwnd_, &r);
  SIZE c = Cell();
  if (View() == LVS_LIST) return std::max(1, static_cast<int>(r.bottom) / c.cy);
  return std::max(1, static_cast<int>(r.right) / c.cx);
}

int ListView::Lines() {
  RECT r;
  GetClientRect(hwnd_, &r);
  SIZE c = Cell();
  if (View() == LVS_LIST) return std::max(1, static_cast<int>(r.right) / c.cx);
  return std::max(1, static_cast<int>(r.bottom) / c.cy);
}

// Counts whole rows only; a row cut off at the bottom is not part of the page, and Paint adds it
// separately.
int ListView::PerPage() {
  if (View() == LVS_REPORT) {
    RECT r;
    GetClientRect(hwnd_, &r);
    return std::max(1, (static_cast<int>(r.bottom) - HeaderHeight()) / RowHeight());
  }
  return PerLine() * Lines();
}

RECT ListView::Bounds(int i) {
  if (View() == LVS_REPORT) {
    int w = 0;
    for (const auto& c : cols_) w += c.width;
    int y = HeaderHeight() + (i - top_) * RowHeight();
    return RECT{0, y, w, y + RowHeight()};
  }
  SIZE c = Cell();
  int per = PerLine();
  int line = i / per - top_, at = i % per;
  if (View() == LVS_LIST) return RECT{line * c.cx, at * c.cy, (line + 1) * c.cx, (at + 1) * c.cy};
  return RECT{at * c.cx, line * c.cy, (at + 1) * c.cx, (line + 1) * c.cy};
}

// In a report the item itself is read for its indent, so i has to be valid. Without an image list
// the rectangle has no width and marks where the label starts.
RECT ListView::IconRect(int i) {
  RECT b = Bounds(i);
  int cx = 0, cy = 0;
  if (View() == LVS_ICON) {
    cx = cy = 32;
    if (images_[LVSIL_NORMAL]) ImageList_GetIconSize(images_[LVSIL_NORMAL], &cx, &cy);
    int x = (b.left + b.right - cx) / 2;
    return RECT{x, b.top + Pt(2), x + cx, b.top + Pt(2) + cy};
  }
  if (images_[LVSIL_SMALL]) ImageList_GetIconSize(images_[LVSIL_SMALL], &cx, &cy);
  // The indent counts in icon widths: 2 with 16-pixel icons shifts the row by 32.
  int x = b.left + Pt(2) + (View() == LVS_REPORT ? items_[static_cast<size_t>(i)].indent * cx : 0);
  if (Checks()) x += CheckSize() + Pt(3);
  return RECT{x, b.top + (b.bottom - b.top - cy) / 2, x + cx, b.top + (b.bottom - b.top - cy) / 2 + cy};
}

// Works back from the icon, which IconRect has already pushed right by the box and its gap. Both
// use CheckSize() and Pt(3), and have to change together.
RECT ListView::StateRect(int i) {
  if (!Checks()) return RECT{};
  RECT icon = IconRect(i);
  int size = CheckSize();
  if (View() == LVS_ICON) return RECT{icon.left - size - Pt(2), icon.bottom - size, icon.left - Pt(2), icon.bottom};
  RECT b = Bounds(i);
  int x = icon.left - size - Pt(3), y = b.top + (b.bottom - b.top - size) / 2;
  return RECT{x, y, x + size, y + size};
}

// State image 2 turns into 1 and anything else into 2, so an item without a state image becomes
// checked. As it goes through SetState, the parent can refuse.
void ListView::ToggleCheck(int i) {
  if (!Valid(i)) return;
  UINT image = (items_[static_cast<size_t>(i)].state & LVIS_STATEIMAGEMASK) >> 12;
  SetState(i, INDEXTOSTATEIMAGEMASK(image == 2 ? 1 : 2), LVIS_STATEIMAGEMASK);
}

void ListView::SetCount(int n) {
  // The edited item may be among those cut off, so the edit is cancelled while its index still
  // holds.
  if (edit_) EndEdit(true);
  // Virtual items hold their states only: texts and images are asked for.
  LvItem blank;
  blank.texts.clear();
  blank.textCallback = true;
  blank.image = I_IMAGECALLBACK;
  blank.state = Checks() ? INDEXTOSTATEIMAGEMASK(1) : 0;
  items_.resize(static_cast<size_t>(n), blank);
  if (!Valid(mark_)) mark_ = -1;
  if (!Valid(pressed_)) pressed_ = -1;
  // With n 0 the inner minimum is -1, and the outer maximum brings it back to 0.
  top_ = std::max(0, std::min(top_, n - 1));
  Redraw();
}

// Lets the owner of a virtual list fetch a range at once before the items are asked for singly.
// Paint calls it ahead of its loop for that reason; an empty range is not sent.
void ListView::HintCache(int from, int to) {
  if (!Virtual() || from > to) return;
  NMLVCACHEHINT hint{};
  hint.iFrom = from;
  hint.iTo = to;
  NotifyParent(hwnd_, LVN_ODCACHEHINT, &hint.hdr);
}

// In a report the label ends with the first column and not with the row. The gap after the icon is
// left out when there is no icon.
RECT ListView::LabelRect(int i) {
  RECT b = Bounds(i), icon = IconRect(i);
  if (View() == LVS_ICON) return RECT{b.left + 1, icon.bottom + Pt(2), b.right - 1, b.bottom};
  int right = b.right;
  if (View() == LVS_REPORT && !cols_.empty()) right = b.left + cols_[0].width;
  return RECT{icon.right + (icon.right > icon.left ? Pt(2) : 0), b.top, right, b.bottom};
}

int ListView::HitTest(POINT pt, UINT* flags, int* subItem) {
  RECT client;
  GetClientRect(hwnd_, &client);
  *subItem = 0;
  if (pt.y < HeaderHeight()) {
    *flags = pt.y < 0 ? LVHT_ABOVE : LVHT_NOWHERE;
    return -1;
  }
  if (pt.y >= client.bottom) {
    *flags = LVHT_BELOW;
    return -1;
  }
  int i = -1;
  if (View() == LVS_REPORT) {
    // With a header 20 high, rows of 18, top_ 5 and y 60, this is 5 + 40 / 18 = item 7.
    i = top_ + (pt.y - HeaderHeight()) / RowHeight();
  } else {
    SIZE c = Cell();
    int per = PerLine();
    int line = (View() == LVS_LIST ? pt.x / c.cx : pt.y / c.cy) + top_;
    int at = View() == LVS_LIST ? pt.y / c.cy : pt.x / c.cx;
    // The strip beyond the last whole cell belongs to no item. Without this test, a point there
    // would count as the first item of the next line.
    if (at < per) i = line * per + at;
  }
  if (!Valid(i)) {
    *flags = LVHT_NOWHERE;
    return -1;
  }
  RECT icon = IconRect(i), label = LabelRect(i), bounds = Bounds(i), check = StateRect(i);
  // The first rectangle that holds the point decides, with the check box ahead of icon and label.
  // In a report with LVS_EX_FULLROWSELECT the rest of the row counts as label.
  if (PtInRect(&check, pt)) *flags = LVHT_ONITEMSTATEICON;
  else if (PtInRect(&icon, pt)) *flags = LVHT_ONITEMICON;
  else if (PtInRect(&label, pt)) *flags = LVHT_ONITEMLABEL;
  else if (View() == LVS_REPORT && pt.x < bounds.right) *flags = (exStyle_ & LVS_EX_FULLROWSELECT) ? LVHT_ONITEMLABEL : LVHT_NOWHERE;
  else *flags = LVHT_NOWHERE;
  if (View() == LVS_REPORT) {
    int x = 0;
    for (size_t k = 0; k < cols_.size(); ++k) {
      if (pt.x >= x && pt.x < x + cols_[k].width) *subItem = static_cast<int>(k);
      x += cols_[k].width;
    }
  }
  // A point in an item's cell but off its parts also gives -1, so a click there acts like one on
  // empty ground.
  return *flags == LVHT_NOWHERE ? -1 : i;
}

void ListView::EnsureVisible(int i) {
  if (!Valid(i)) return;
  int line = View() == LVS_REPORT ? i : i / PerLine();
  int lines = PageLines();
  int old = top_;
  if (line < top_) top_ = line;
  else if (line >= top_ + lines) top_ = line - lines + 1;
  if (top_ != old) Redraw();
}

// Items.

std::string ListView::TextOf(int i, int sub) {
  if (!Valid(i) || sub < 0) return {};
  const LvItem& it = items_[static_cast<size_t>(i)];
  // A virtual list keeps no texts, so there the parent is asked for sub-items as well.
  if ((sub == 0 && it.textCallback) || Virtual()) {
    char buf[260] = {};
    NMLVDISPINFOA di{};
    di.item.mask = LVIF_TEXT;
    di.item.iItem = i;
    di.item.iSubItem = sub;
    di.item.lParam = it.param;
    di.item.pszText = buf;
    di.item.cchTextMax = sizeof buf;
    NotifyParent(hwnd_, LVN_GETDISPINFOA, &di.hdr);
    if (!di.item.pszText) return {};
    // The handler may fill buf or point pszText at a string of its own. The length read is capped
    // either way, at 259 characters for buf and 4096 for a foreign string.
    return std::string(di.item.pszText, strnlen(di.item.pszText, di.item.pszText == buf ? sizeof buf - 1 : 4096));
  }
  return static_cast<size_t>(sub) < it.texts.size() ? it.texts[static_cast<size_t>(sub)] : std::string();
}

// i must be valid. Items of a virtual list are created with I_IMAGECALLBACK, so their image is
// asked for; a parent that leaves the structure alone yields image 0.
int ListView::ImageOf(int i) {
  const LvItem& it = items_[static_cast<size_t>(i)];
  if (it.image != I_IMAGECALLBACK) return it.image;
  NMLVDISPINFOA di{};
  di.item.mask = LVIF_IMAGE;
  di.item.iItem = i;
  di.item.lParam = it.param;
  NotifyParent(hwnd_, LVN_GETDISPINFOA, &di.hdr);
  return di.item.iImage;
}

int ListView::Insert(const LVITEMA* in) {
  // A virtual list's items come from its count.
  if (!in || in->iSubItem != 0 || Virtual()) return -1;
  LvItem it;
  if (in->mask & LVIF_TEXT) {
    if (in->pszText == LPSTR_TEXTCALLBACKA) it.textCallback = true;
    else if (in->pszText) it.texts[0] = in->pszText;
  }
  if (in->mask & LVIF_IMAGE) it.image = in->iImage;
  if (in->mask & LVIF_PARAM) it.param = in->lParam;
  if (in->mask & LVIF_INDENT) it.indent = std::max(0, in->iIndent);
  UINT state = (in->mask & LVIF_STATE) ? (in->state & in->stateMask) : 0;
  // With check boxes on, a new item starts unchecked unless the caller gave it a state image.
  if (Checks() && !(state & LVIS_STATEIMAGEMASK)) state |= INDEXTOSTATEIMAGEMASK(1);
  int at = std::max(0, std::min(in->iItem, Count()));
  DWORD style = StyleOf(hwnd_);
  // A sorting style overrides the requested place. The walk passes equal texts, so a new item
  // lands behind its equals: "b" between "a" and "c" stops at index 1, where "c" compares greater.
  // An item with callback text has nothing to compare and stays where the caller asked.
  if ((style & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) && !it.textCallback) {
    bool down = (style & LVS_SORTDESCENDING) != 0;
    at = 0;
    while (at < Count()) {
      int c = _stricmp(items_[static_cast<size_t>(at)].texts[0].c_str(), it.texts[0].c_str());
      if (down ? c < 0 : c > 0) break;
      ++at;
    }
  }
  items_.insert(items_.begin() + at, std::move(it));
  if (mark_ >= at) ++mark_;
  Tell(LVN_INSERTITEM, at);
  // The item went in with state 0. Setting the state now sends the change notices and applies the
  // rules for a single selection and a single focus.
  if (state) SetState(at, state, state);
  Redraw();
  return at;
}

// Bits in mask come from state, the others stay: old 3, state 0 and mask 2 give 1. Setting what is
// already there returns true without a notice; false means a bad index, a refusal by the parent or
// an item that vanished on the way.
bool ListView::SetState(int i, UINT state, UINT mask) {
  if (!Valid(i)) return false;
  LvItem& it = items_[static_cast<size_t>(i)];
  UINT next = (it.state & ~mask) | (state & mask);
  if (next == it.state) return true;
  DWORD style = StyleOf(hwnd_);
  // One selected item in a single-selection list, one focused item in any.
  if ((next & LVIS_SELECTED) && !(it.state & LVIS_SELECTED) && (style & LVS_SINGLESEL))
    for (int k = 0; k < Count(); ++k)
      if (k != i && (items_[static_cast<size_t>(k)].state & LVIS_SELECTED)) SetState(k, 0, LVIS_SELECTED);
  if ((next & LVIS_FOCUSED) && !(it.state & LVIS_FOCUSED))
    for (int k = 0; k < Count(); ++k)
      if (k != i && (items_[static_cast<size_t>(k)].state & LVIS_FOCUSED)) SetState(k, 0, LVIS_FOCUSED);
  // Clearing the other items sent notices, and a handler may have deleted this one; its old state
  // is read afresh below for the same reason.
  if (!Valid(i)) return false;
  NMLISTVIEW nm{};
  nm.iItem = i;
  nm.uChanged = LVIF_STATE;
  nm.uOldState = items_[static_cast<size_t>(i)].state;
  nm.uNewState = next;
  nm.lParam = items_[static_cast<size_t>(i)].param;
  // A nonzero answer leaves the item as it was, though the items cleared above stay cleared.
  if (NotifyParent(hwnd_, LVN_ITEMCHANGING, &nm.hdr)) return false;
  if (!Valid(i)) return false;
  items_[static_cast<size_t>(i)].state = next;
  NotifyParent(hwnd_, LVN_ITEMCHANGED, &nm.hdr);
  Redraw();
  return true;
}

bool ListView::SetItem(const LVITEMA* in) {
  if (!in || !Valid(in->iItem) || in->iSubItem < 0) return false;
  LvItem& it = items_[static_cast<size_t>(in->iItem)];
  if (in->mask & LVIF_TEXT) {
    // LPSTR_TEXTCALLBACK is a marker and not a string to copy. A real text for the item itself
    // ends the callback.
    if (in->iSubItem == 0 && in->pszText == LPSTR_TEXTCALLBACKA) {
      it.textCallback = true;
    } else {
      if (in->iSubItem == 0) it.textCallback = false;
      // Setting sub-item 3 on an item with one text grows the vector to 4 and leaves the ones
      // between empty.
      if (it.texts.size() <= static_cast<size_t>(in->iSubItem)) it.texts.resize(static_cast<size_t>(in->iSubItem) + 1);
      it.texts[static_cast<size_t>(in->iSubItem)] =
          in->pszText && in->pszText != LPSTR_TEXTCALLBACKA ? in->pszText : "";
    }
  }
  // Image, parameter, indent and state exist once per item, so a call for a sub-item can change
  // its text only.
  if (in->iSubItem == 0) {
    if (in->mask & LVIF_IMAGE) it.image = in->iImage;
    if (in->mask & LVIF_PARAM) it.param = in->lParam;
    if (in->mask & LVIF_INDENT) it.indent = std::max(0, in->iIndent);
    if (in->mask & LVIF_STATE) SetState(in->iItem, in->state, in->stateMask);
  }
  Redraw();
  return true;
}

// Fills in just the fields the mask asks for. Text and image may come from the parent by way of
// TextOf and ImageOf.
bool ListView::GetItem(LVITEMA* io) {
  if (!io || !Valid(io->iItem)) return false;
  const LvItem& it = items_[static_cast<size_t>(io->iItem)];
  if ((io->mask & LVIF_TEXT) && io->pszText && io->cchTextMax > 0) {
    std::string t = TextOf(io->iItem, io->iSubItem);
    size_t n = std::min(t.size(), static_cast<size_t>(io->cchTextMax - 1));
    std::memcpy(io->pszText, t.data(), n);
    io->pszText[n] = 0;
  }
  if (io->mask & LVIF_IMAGE) io->iImage = ImageOf(io->iItem);
  if (io->mask & LVIF_PARAM) io->lParam = it.param;
  if (io->mask & LVIF_STATE) io->state = it.state & io->stateMask;
  if (io->mask & LVIF_INDENT) io->iIndent = it.indent;
  return true;
}

void ListView::Delete(int i) {
  // The edit has to close before its item goes, while its index still means the same item.
  if (editItem_ == i) EndEdit(true);
  // The parent hears of it while the item is still there, so Tell can pass its lParam and the
  // parent can free what hangs on it.
  Tell(LVN_DELETEITEM, i);
  if (!Valid(i)) return;
  items_.erase(items_.begin() + i);
  pressed_ = -1;
  // Indexes behind the removed item drop by one: deleting item 2 turns a mark of 4 into 3, while a
  // mark on item 2 itself is lost.
  if (mark_ == i) mark_ = -1;
  else if (mark_ > i) --mark_;
  if (editItem_ > i) --editItem_;
  top_ = std::max(0, std::min(top_, Count() - 1));
  Redraw();
}

int ListView::NextItem(int start, UINT flags) {
  UINT want = flags & (LVNI_SELECTED | LVNI_FOCUSED);
  // With neither LVNI_SELECTED nor LVNI_FOCUSED asked for, want is 0 and each item matches.
  auto match = [&](int k) { return (items_[static_cast<size_t>(k)].state & want) == want; };
  UINT dir = flags & (LVNI_ABOVE | LVNI_BELOW | LVNI_TOLEFT | LVNI_TORIGHT);
  if (dir) {
    if (!Valid(start)) return -1;
    int step = 1;
    bool across = View() == LVS_ICON || View() == LVS_SMALLICON;
    // Turns a direction into a step through the indexes. Among icons 4 across, below item 6 are
    // 10, 14 and so on; in a list, sideways means a whole column. A report has nothing to the
    // side, so the step is 0 and the search ends, as looping on it would not.
    if (dir & (LVNI_ABOVE | LVNI_BELOW)) step = across ? PerLine() : 1;
    else step = across ? 1 : (View() == LVS_LIST ? PerLine() : 0);
    if (step == 0) return -1;
    if (dir & (LVNI_ABOVE | LVNI_TOLEFT)) step = -step;
    for (int k = start + step; Valid(k); k += step)
      if (match(k)) return k;
    return -1;
  }
  // The start item itself is left out, and -1 begins at item 0, so passing each result back in
  // walks all the matches.
  for (int k = start < 0 ? 0 : start + 1; k < Count(); ++k)
    if (match(k)) return k;
  return -1;
}

int ListView::Find(int start, const LVFINDINFOA* info) {
  if (!info || Count() == 0) return -1;
  int first = start < 0 ? 0 : start + 1;
  int n = Count();
  // With 10 items and start 7, first is 8 and two items are tested, 8 and 9. With LVFI_WRAP all
  // ten are, going on from 0 and reaching the start item last.
  int limit = (info->flags & LVFI_WRAP) ? n : n - std::min(first, n);
  for (int k = 0; k < limit; ++k) {
    int i = (first + k) % n;
    const LvItem& it = items_[static_cast<size_t>(i)];
    // A search by parameter ignores the text, so it asks the parent for no strings.
    if (info->flags & LVFI_PARAM) {
      if (it.param == info->lParam) return i;
      continue;
    }
    if (!info->psz) return -1;
    std::string t = TextOf(i, 0);
    size_t len = std::strlen(info->psz);
    bool hit = (info->flags & LVFI_PARTIAL) ? _strnicmp(t.c_str(), info->psz, len) == 0
                                            : _stricmp(t.c_str(), info->psz) == 0;
    if (hit) return i;
  }
  return -1;
}

// Drops the parent's answer, so it suits notices that cannot be refused. An index outside the
// list, such as -1, leaves lParam at 0.
void ListView::Tell(UINT code, int item, int sub) {
  NMLISTVIEW nm{};
  nm.iItem = item;
  nm.iSubItem = sub;
  if (Valid(item)) nm.lParam = items_[static_cast<size_t>(item)].param;
  NotifyParent(hwnd_, code, &nm.hdr);
}

void ListView::Choose(int i, bool ctrl, bool shift) {
  if (!Valid(i)) return;
  bool single = (StyleOf(hwnd_) & LVS_SINGLESEL) != 0;
  // Selects from the mark to i and leaves the mark alone, so a further shift click spans from the
  // same anchor. With mark 3 and i 6, items 3 to 6 are selected and the others cleared, unless
  // Ctrl is held too.
  if (shift && !single && Valid(mark_)) {
    int a = std::min(mark_, i), b = std::max(mark_, i);
    for (int k = 0; k < Count(); ++k)
      if ((k < a || k > b) && !ctrl) SetState(k, 0, LVIS_SELECTED);
    // Count is asked again on each turn, as the notices sent by SetState may shorten the list.
    for (int k = a; k <= b && k < Count(); ++k) SetState(k, LVIS_SELECTED, LVIS_SELECTED);
  } else if (ctrl && !single) {
    UINT now = items_[static_cast<size_t>(i)].state & LVIS_SELECTED;
    SetState(i, now ^ LVIS_SELECTED, LVIS_SELECTED);
    mark_ = i;
  } else {
    // The others are cleared first, so their notices reach the parent before the one for the new
    // item.
    for (int k = 0; k < Count(); ++k)
      if (k != i) SetState(k, 0, LVIS_SELECTED);
    SetState(i, LVIS_SELECTED, LVIS_SELECTED);
    mark_ = i;
  }
  if (Valid(i)) {
    SetState(i, LVIS_FOCUSED, LVIS_FOCUSED);
    EnsureVisible(i);
  }
}

// Label editing.

HWND ListView::BeginEdit(int i) {
  if (!Valid(i) || ending_) return nullptr;
  // An edit still open is finished with its text kept, not cancelled. Its notice can remove items,
  // hence the second test of i.
  if (edit_) EndEdit(false);
  if (!Valid(i)) return nullptr;
  // The label has to be scrolled into view first, for the edit window is placed on LabelRect.
  EnsureVisible(i);
  std::string text = TextOf(i, 0);
  // The notification takes a writable char pointer, so the text goes out in a buffer of its own
  // with a closing zero.
  std::vector<char> buf(text.begin(), text.end());
  buf.push_back(0);
  NMLVDISPINFOA di{};
  di.item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
  di.item.iItem = i;
  di.item.lParam = items_[static_cast<size_t>(i)].param;
  di.item.state = items_[static_cast<size_t>(i)].state;
  di.item.pszText = buf.data();
  di.item.cchTextMax = static_cast<int>(buf.size());
  if (NotifyParent(hwnd_, LVN_BEGINLABELEDITA, &di.hdr) || !Valid(i)) return nullptr;
  RECT r = LabelRect(i);
  HWND edit = MakeLabelEdit(hwnd_, text, r);
  if (!edit) return nullptr;
  edit_ = edit;
  editItem_ = i;
  SetFocus(edit);
  return edit;
}

void ListView::EndEdit(bool cancel) {
  if (!edit_ || ending_) return;
  ending_ = true;
  HWND edit = edit_;
  int i = editItem_;
  std::string text = WindowText(edit);
  // Forgotten before the window is destroyed, so messages sent during its end find no edit open.
  edit_ = nullptr;
  editItem_ = -1;
  // Asked now, since the window loses the focus as it is destroyed. Focus goes back to the list
  // only if the edit had it, not when the user has moved on elsewhere.
  bool hadFocus = GetFocus() == edit;
  DestroyWindow(edit);
  if (hadFocus) SetFocus(hwnd_);
  if (Valid(i)) {
    std::vector<char> buf(text.begin(), text.end());
    buf.push_back(0);
    NMLVDISPINFOA di{};
    di.item.mask = LVIF_TEXT | LVIF_PARAM;
    di.item.iItem = i;
    di.item.lParam = items_[static_cast<size_t>(i)].param;
    // A null text tells the parent that the edit was cancelled.
    di.item.pszText = cancel ? nullptr : buf.data();
    di.item.cchTextMax = cancel ? 0 : static_cast<int>(buf.size());
    // The new text is stored only when the parent answers nonzero. For callback items, virtual
    // ones among them, the text is the parent's to keep and nothing is stored.
    if (NotifyParent(hwnd_, LVN_ENDLABELEDITA, &di.hdr) && !cancel && Valid(i) &&
        !items_[static_cast<size_t>(i)].textCallback)
      items_[static_cast<size_t>(i)].texts[0] = text;
  }
  ending_ = false;
  Redraw();
}

// Input and painting.

void ListView::Key(WPARAM vk) {
  NMLVKEYDOWN kd{};
  kd.wVKey = static_cast<WORD>(vk);
  // Sent before anything else and for an empty list too, so the parent hears of keys the control
  // itself ignores.
  NotifyParent(hwnd_, LVN_KEYDOWN, &kd.hdr);
  if (Count() == 0) return;
  int cur = NextItem(-1, LVNI_FOCUSED);
  int to = cur < 0 ? 0 : cur;
  bool across = View() == LVS_ICON || View() == LVS_SMALLICON;
  // The index distance to the neighbouring line: one item in a report, a full row of icons or
  // column of a list elsewhere.
  int line = View() == LVS_REPORT ? 1 : PerLine();
  switch (vk) {
    case VK_UP: to -= across ? line : 1; break;
    case VK_DOWN: to += across ? line : 1; break;
    case VK_LEFT: to -= across ? 1 : (View() == LVS_LIST ? line : 0); break;
    case VK_RIGHT: to += across ? 1 : (View() == LVS_LIST ? line : 0); break;
    case VK_HOME: to = 0; break;
    case VK_END: to = Count() - 1; break;
    // A page moves by one less than it holds, so with 10 rows it goes 9 and one old row stays in
    // sight.
    case VK_PRIOR: to -= std::max(1, PerPage() - 1); break;
    case VK_NEXT: to += std::max(1, PerPage() - 1); break;
    case VK_SPACE:
      if (cur >= 0 && CtrlDown()) {
        Choose(cur, true, false);
      } else if (cur >= 0 && Checks()) {
        // The selected items all take the focused item's new check.
        ToggleCheck(cur);
        UINT now = items_[static_cast<size_t>(cur)].state & LVIS_STATEIMAGEMASK;
        if (items_[static_cast<size_t>(cur)].state & LVIS_SELECTED)
          for (int k = 0; k < Count(); ++k)
            if (k != cur && (items_[static_cast<size_t>(k)].state & LVIS_SELECTED)) SetState(k, now, LVIS_STATEIMAGEMASK);
      }
      return;
    case VK_RETURN:
      NotifyParent(hwnd_, NM_RETURN);
      if (cur >= 0) Tell(LVN_ITEMACTIVATE, cur);
      return;
    case VK_F2:
      if (cur >= 0 && (StyleOf(hwnd_) & LVS_EDITLABELS)) BeginEdit(cur);
      return;
    default:
      return;
  }
  // Steps past either end stop at the first or last item.
  to = std::max(0, std::min(Count() - 1, to));
  // Ctrl with a movement key moves the focus and leaves the selection alone; Ctrl+Space can then
  // toggle the item reached.
  if (CtrlDown() && !ShiftDown()) {
    SetState(to, LVIS_FOCUSED, LVIS_FOCUSED);
    EnsureVisible(to);
  } else {
    Choose(to, false, ShiftDown());
  }
}

void ListView::Paint() {
  // Comes first because PerPage and Bounds depend on whether the header shows.
  SyncHeader();
  if (View() == LVS_REPORT) SyncVScroll(hwnd_, Count(), PerPage(), top_);
  else if (View() != LVS_LIST) SyncVScroll(hwnd_, (Count() + PerLine() - 1) / PerLine(), Lines(), top_);
  PaintWith(hwnd_, [&](HDC dc, RECT client) {
    HBRUSH back = bk_ == CLR_DEFAULT || bk_ == CLR_NONE ? nullptr : CreateSolidBrush(bk_);
    FillRect(dc, &client, back ? back : GetSysColorBrush(IsWindowEnabled(hwnd_) ? COLOR_WINDOW : COLOR_BTNFACE));
    if (back) DeleteObject(back);
    DWORD view = View();
    HIMAGELIST list = images_[view == LVS_ICON ? LVSIL_NORMAL : LVSIL_SMALL];
    int first = view == LVS_REPORT ? top_ : top_ * PerLine();
    // One line more than fits is painted, for the one cut off at the edge: in a report with top_ 5
    // and 10 rows a page, items 5 to 15.
    int last = std::min(Count(), first + PerPage() + (view == LVS_REPORT ? 1 : PerLine()));
    COLORREF normalText = text_ == CLR_DEFAULT ? GetSysColor(COLOR_WINDOWTEXT) : text_;
    HintCache(std::max(0, first), last - 1);
    for (int i = std::max(0, first); i < last; ++i) {
      const LvItem& it = items_[static_cast<size_t>(i)];
      RECT bounds = Bounds(i), icon = IconRect(i), label = LabelRect(i);
      if (bounds.top >= client.bottom || bounds.left >= client.right) continue;
      if (Checks()) {
        RECT box = StateRect(i);
        UINT image = (it.state & LVIS_STATEIMAGEMASK) >> 12;
        DrawCheckBox(dc, box.left, box.top, box.right - box.left, image == 2 ? BST_CHECKED : BST_UNCHECKED,
                     IsWindowEnabled(hwnd_) != 0);
      }
      bool selected = (it.state & (LVIS_SELECTED | LVIS_DROPHILITED)) != 0;
      // Without the focus the selection shows only in the LVS_SHOWSELALWAYS style; a drop target
      // is marked in either case.
      bool show = selected && (focused_ || (StyleOf(hwnd_) & LVS_SHOWSELALWAYS) || (it.state & LVIS_DROPHILITED));
      if (list) {
        int image = ImageOf(i);
        if (image >= 0)
          ImageList_Draw(list, image, dc, icon.left, icon.top,
                         ILD_TRANSPARENT | (it.state & LVIS_OVERLAYMASK) | (show && focused_ ? ILD_SELECTED : 0));
      }
      std::string text = TextOf(i, 0);
      RECT hl = label;
      // An icon's label is centred under it and wraps onto further lines; the
      // highlight covers every line of it, centred on the same middle.
      RECT iconText{label.left + Pt(2), label.top, label.right - Pt(2), label.bottom};
      // Unless the full row is selected, the highlight is only as wide as the text needs, and no
      // wider than the label.
      if (view != LVS_REPORT || !(exStyle_ & LVS_EX_FULLROWSELECT)) {
        int w = TextWidth(dc, text) + Pt(6);
        if (view == LVS_ICON) {
          RECT wrapped = iconText;
          DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &wrapped,
                    DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
          w = static_cast<int>(wrapped.right - wrapped.left) + Pt(6);
          int lines = std::max(LineHeight(), static_cast<int>(wrapped.bottom - wrapped.top));
          int mid = (label.left + label.right) / 2;
          // A label from 0 to 90 has its middle at 45; with w 40 the highlight runs from 25 to 66.
          hl.left = std::max(label.left, static_cast<LONG>(mid - w / 2));
          hl.right = std::min(label.right, static_cast<LONG>(mid + w / 2 + 1));
          hl.bottom = std::min(label.bottom, static_cast<LONG>(label.top + lines + Pt(3)));
        } else {
          hl.right = std::min<LONG>(label.right, label.left + w);
        }
      } else {
        hl.right = bounds.right;
      }
      if (show) FillBox(dc, hl, focused_ ? COLOR_HIGHLIGHT : kInactiveSelection);
      COLORREF color = show && focused_ ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                        : (IsWindowEnabled(hwnd_) ? normalText : GetSysColor(COLOR_GRAYTEXT));
      SetTextColor(dc, color);
      RECT tr = view == LVS_ICON ? iconText : RECT{hl.left + Pt(2), label.top, label.right - Pt(1), label.bottom};
      // The edit window stands in place of this label, so the old text is not drawn around it.
      if (i != editItem_) {
        int saved = SaveDC(dc);
        IntersectClipRect(dc, label.left, label.top, label.right, label.bottom);
        DrawLabel(dc, text, tr, view == LVS_ICON ? (DT_CENTER | DT_WORDBREAK) : (DT_LEFT | DT_VCENTER | DT_SINGLELINE));
        RestoreDC(dc, saved);
      }
      if (view == LVS_REPORT) {
        int x = cols_.empty() ? 0 : cols_[0].width;
        // Sub-items keep the highlight's text colour only where the highlight runs beneath them,
        // in a focused full row selection.
        if (!(show && focused_ && (exStyle_ & LVS_EX_FULLROWSELECT))) SetTextColor(dc, IsWindowEnabled(hwnd_) ? normalText : GetSysColor(COLOR_GRAYTEXT));
        // Starts at 1, as the first column was drawn above as the item's label.
        for (size_t k = 1; k < cols_.size(); ++k) {
          RECT cell{x + Pt(4), bounds.top, x + cols_[k].width - Pt(4), bounds.bottom};
          int just = cols_[k].fmt & 3;
          UINT align = just == LVCFMT_RIGHT ? DT_RIGHT : just == LVCFMT_CENTER ? DT_CENTER : DT_LEFT;
          int saved = SaveDC(dc);
          IntersectClipRect(dc, cell.left, cell.top, cell.right, cell.bottom);
          DrawLabel(dc, TextOf(i, cols_[k].subItem), cell, align | DT_VCENTER | DT_SINGLELINE);
          RestoreDC(dc, saved);
          x += cols_[k].width;
        }
        if (exStyle_ & LVS_EX_GRIDLINES) {
          RECT line{0, bounds.bottom - 1, bounds.right, bounds.bottom};
          FillBox(dc, line, COLOR_BTNFACE);
        }
      }
      if (focused_ && (it.state & LVIS_FOCUSED)) DrawFocusRect(dc, &hl);
    }
    // The column lines run down to the bottom of the window, past the last item, so they are drawn
    // once after the rows.
    if (view == LVS_REPORT && (exStyle_ & LVS_EX_GRIDLINES)) {
      int x = 0;
      for (const auto& c : cols_) {
        x += c.width;
        RECT line{x - 1, HeaderHeight(), x, client.bottom};
        FillBox(dc, line, COLOR_BTNFACE);
      }
    }
  });
}

LRESULT ListView::Handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // This message number comes from a function call, so it is tested here rather than as a case
  // below.
  if (msg == LabelEditEndMessage()) {
    // A message from an edit that has already been replaced or closed no longer matches edit_ and
    // is dropped.
    if (reinterpret_cast<HWND>(lParam) == edit_) EndEdit(wParam != 0);
    return 0;
  }
  switch (msg) {
    case WM_CREATE:
      SyncHeader();
      return 0;
    case LVM_GETITEMCOUNT:
      return Count();
    case LVM_SETITEMCOUNT:
      if (Virtual()) {
        if (wParam > kMaxVirtualItems) return FALSE;
        SetCount(static_cast<int>(wParam));
        return TRUE;
      }
      // In a list that holds its items the count is a hint for memory; no items appear.
      if (wParam < 1000000) items_.reserve(wParam);
      return TRUE;
    case LVM_INSERTITEMA:
      return Insert(reinterpret_cast<const LVITEMA*>(lParam));
    case LVM_DELETEITEM:
      if (!Valid(static_cast<int>(wParam))) return FALSE;
      Delete(static_cast<int>(wParam));
      return TRUE;
    case LVM_DELETEALLITEMS: {
      if (edit_) EndEdit(true);
      NMLISTVIEW nm{};
      nm.iItem = -1;
      // A nonzero answer spares the parent a notice for each item, and the items are then dropped
      // without one.
      bool quiet = NotifyParent(hwnd, LVN_DELETEALLITEMS, &nm.hdr) != 0;
      while (!items_.empty()) {
        if (quiet) items_.pop_back();
        else Delete(Count() - 1);
      }
      top_ = 0;
      mark_ = -1;
      Redraw();
      return TRUE;
    }
    case LVM_GETITEMA:
      return GetItem(reinterpret_cast<LVITEMA*>(lParam));
    case LVM_SETITEMA:
      return SetItem(reinterpret_cast<const LVITEMA*>(lParam));
    case LVM_SETITEMSTATE: {
      auto* item = reinterpret_cast<const LVITEMA*>(lParam);
      if (!item) return FALSE;
      int i = static_cast<int>(wParam);
      if (i == -1) {
        for (int k = 0; k < Count(); ++k) SetState(k, item->state, item->stateMask);
        return TRUE;
      }
      if (!Valid(i)) return FALSE;
      // Selecting by message sets the anchor too, so a later shift click spans from this item.
      if ((item->stateMask & item->state & LVIS_SELECTED) && !(StyleOf(hwnd) & LVS_SINGLESEL)) mark_ = i;
      return SetState(i, item->state, item->stateMask);
    }
    case LVM_GETITEMSTATE:
      return Valid(static_cast<int>(wParam)) ? static_cast<LRESULT>(items_[wParam].state & static_cast<UINT>(lParam)) : 0;
    case LVM_GETITEMTEXTA: {
      auto* item = reinterpret_cast<LVITEMA*>(lParam);
      if (!item || !Valid(static_cast<int>(wParam)) || !item->pszText || item->cchTextMax <= 0) return 0;
      std::string t = TextOf(static_cast<int>(wParam), item->iSubItem);
      size_t n = std::min(t.size(), static_cast<size_t>(item->cchTextMax - 1));
      std::memcpy(item->pszText, t.data(), n);
      item->pszText[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case LVM_SETITEMTEXTA: {
      auto* item = reinterpret_cast<const LVITEMA*>(lParam);
      if (!item) return FALSE;
      LVITEMA set = *item;
      set.iItem = static_cast<int>(wParam);
      set.mask = LVIF_TEXT;
      return SetItem(&set);
    }
    case LVM_GETNEXTITEM:
      return NextItem(static_cast<int>(wParam), static_cast<UINT>(lParam));
    case LVM_FINDITEMA:
      return Find(static_cast<int>(wParam), reinterpret_cast<const LVFINDINFOA*>(lParam));
    case LVM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r || !Valid(static_cast<int>(wParam))) return FALSE;
      int i = static_cast<int>(wParam);
      // On entry, left holds the LVIR_ code of the wanted part; the same structure then takes the
      // answer.
      switch (r->left) {
        case LVIR_ICON: *r = IconRect(i); break;
        case LVIR_LABEL: *r = LabelRect(i); break;
        default: *r = Bounds(i); break;
      }
      return TRUE;
    }
    case LVM_GETITEMPOSITION: {
      auto* p = reinterpret_cast<POINT*>(lParam);
      if (!p || !Valid(static_cast<int>(wParam))) return FALSE;
      RECT b = Bounds(static_cast<int>(wParam));
      *p = POINT{b.left, b.top};
      return TRUE;
    }
    case LVM_GETSTRINGWIDTHA: {
      HDC dc = GetDC(hwnd);
      HGDIOBJ old = SelectObject(dc, DialogFont());
      int w = TextWidth(dc, TextArgOf(lParam));
      SelectObject(dc, old);
      ReleaseDC(hwnd, dc);
      return w;
    }
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST: {
      auto* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
      if (!info) return -1;
      int sub = 0;
      info->iItem = HitTest(info->pt, &info->flags, &sub);
      if (msg == LVM_SUBITEMHITTEST) info->iSubItem = sub;
      return info->iItem;
    }
    case LVM_ENSUREVISIBLE:
      if (!Valid(static_cast<int>(wParam))) return FALSE;
      EnsureVisible(static_cast<int>(wParam));
      return TRUE;
    case LVM_INSERTCOLUMNA: {
      auto* c = reinterpret_cast<const LVCOLUMNA*>(lParam);
      if (!c) return -1;
      LvColumn col;
      col.fmt = (c->mask & LVCF_FMT) ? c->fmt : LVCFMT_LEFT;
      col.width = (c->mask & LVCF_WIDTH) ? std::max(0, c->cx) : Pt(60);
      size_t at = std::min<size_t>(wParam, cols_.size());
      col.subItem = (c->mask & LVCF_SUBITEM) ? std::max(0, c->iSubItem) : static_cast<int>(at);
      cols_.insert(cols_.begin() + static_cast<std::ptrdiff_t>(at), col);
      SyncHeader();
      if (header_) {
        HDITEMA h{};
        h.mask = HDI_WIDTH | HDI_FORMAT | ((c->mask & LVCF_TEXT) ? HDI_TEXT : 0);
        h.cxy = col.width;
        h.fmt = col.fmt | HDF_STRING;
        h.pszText = c->pszText;
        SendMessageA(header_, HDM_INSERTITEMA, at, reinterpret_cast<LPARAM>(&h));
      }
      Redraw();
      return static_cast<LRESULT>(at);
    }
    case LVM_DELETECOLUMN:
      if (wParam >= cols_.size()) return FALSE;
      cols_.erase(cols_.begin() + static_cast<std::ptrdiff_t>(wParam));
      if (header_) SendMessageA(header_, HDM_DELETEITEM, wParam, 0);
      Redraw();
      return TRUE;
    case LVM_GETCOLUMNA: {
      auto* c = reinterpret_cast<LVCOLUMNA*>(lParam);
      if (!c || wParam >= cols_.size()) return FALSE;
      if (c->mask & LVCF_FMT) c->fmt = cols_[wParam].fmt;
      if (c->mask & LVCF_WIDTH) c->cx = cols_[wParam].width;
      if (c->mask & LVCF_SUBITEM) c->iSubItem = cols_[wParam].subItem;
      if (c->mask & LVCF_ORDER) c->iOrder = static_cast<int>(wParam);
      if ((c->mask & LVCF_TEXT) && c->pszText && c->cchTextMax > 0) {
        // Titles are kept by the header alone, so without one the caller gets an empty string.
        c->pszText[0] = 0;
        if (header_) {
          HDITEMA h{};
          h.mask = HDI_TEXT;
          h.pszText = c->pszText;
          h.cchTextMax = c->cchTextMax;
          SendMessageA(header_, HDM_GETITEMA, wParam, reinterpret_cast<LPARAM>(&h));
        }
      }
      return TRUE;
    }
    case LVM_SETCOLUMNA: {
      auto* c = reinterpret_cast<const LVCOLUMNA*>(lParam);
      if (!c || wParam >= cols_.size()) return FALSE;
      HDITEMA h{};
      if (c->mask & LVCF_FMT) cols_[wParam].fmt = c->fmt, h.mask |= HDI_FORMAT, h.fmt = c->fmt | HDF_STRING;
      if (c->mask & LVCF_WIDTH) cols_[wParam].width = std::max(0, c->cx), h.mask |= HDI_WIDTH, h.cxy = cols_[wParam].width;
      if (c->mask & LVCF_SUBITEM) cols_[wParam].subItem = std::max(0, c->iSubItem);
      if (c->mask & LVCF_TEXT) h.mask |= HDI_TEXT, h.pszText = c->pszText;
      // The header answers with HDN_ITEMCHANGED, which comes back through WM_NOTIFY below; for a
      // width it writes the same value into cols_ again.
      if (header_ && h.mask) SendMessageA(header_, HDM_SETITEMA, wParam, reinterpret_cast<LPARAM>(&h));
      Redraw();
      return TRUE;
    }
    case LVM_GETCOLUMNWIDTH:
      if (View() == LVS_LIST) return Cell().cx;
      return wParam < cols_.size() ? cols_[wParam].width : 0;
    case LVM_SETCOLUMNWIDTH: {
      if (wParam >= cols_.size()) return FALSE;
      // The width travels in the low word. LVSCW_AUTOSIZE arrives there as 0xFFFF, and the cast to
      // short makes it -1 again.
      int w = static_cast<short>(LOWORD(static_cast<DWORD>(lParam)));
      if (w == LVSCW_AUTOSIZE || w == LVSCW_AUTOSIZE_USEHEADER) {
        HDC dc = GetDC(hwnd);
        // Widths depend on the font selected in the DC, so it must be the one used for drawing;
        // the old one goes back before the DC is released.
        HGDIOBJ old = SelectObject(dc, DialogFont());
        w = Pt(12);
        for (int i = 0; i < Count(); ++i) w = std::max(w, TextWidth(dc, TextOf(i, cols_[wParam].subItem)) + Pt(12));
        SelectObject(dc, old);
        ReleaseDC(hwnd, dc);
      }
      cols_[wParam].width = std::max(0, w);
      if (header_) {
        HDITEMA h{};
        h.mask = HDI_WIDTH;
        h.cxy = cols_[wParam].width;
        SendMessageA(header_, HDM_SETITEMA, wParam, reinterpret_cast<LPARAM>(&h));
      }
      Redraw();
      return TRUE;
    }
    case LVM_GETHEADER:
      SyncHeader();
      return reinterpret_cast<LRESULT>(header_);
    case LVM_GETIMAGELIST:
      return wParam < 3 ? reinterpret_cast<LRESULT>(images_[wParam]) : 0;
    case LVM_SETIMAGELIST: {
      if (wParam >= 3) return 0;
      HIMAGELIST old = images_[wParam];
      images_[wParam] = reinterpret_cast<HIMAGELIST>(lParam);
      Redraw();
      return reinterpret_cast<LRESULT>(old);
    }
    case LVM_GETBKCOLOR:
      return bk_ == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : bk_;
    case LVM_SETBKCOLOR:
      bk_ = static_cast<COLORREF>(lParam);
      Redraw();
      return TRUE;
    case LVM_GETTEXTCOLOR:
      return text_ == CLR_DEFAULT ? GetSysColor(COLOR_WINDOWTEXT) : text_;
    case LVM_SETTEXTCOLOR:
      text_ = static_cast<COLORREF>(lParam);
      Redraw();
      return TRUE;
    case LVM_GETTEXTBKCOLOR:
      return textBk_;
    case LVM_SETTEXTBKCOLOR:
      textBk_ = static_cast<COLORREF>(lParam);
      return TRUE;
    case LVM_GETTOPINDEX:
      return View() == LVS_REPORT ? top_ : (View() == LVS_LIST ? top_ * PerLine() : 0);
    case LVM_GETCOUNTPERPAGE:
      return PerPage();
    case LVM_SORTITEMS: {
      auto compare = reinterpret_cast<PFNLVCOMPARE>(lParam);
      if (!compare || Virtual()) return FALSE;  // a virtual list's order is its owner's
      LPARAM data = static_cast<LPARAM>(wParam);
      // The callback gets the items' parameters and not their indexes. Items it calls equal keep
      // their order, and selection and focus move along as part of the item.
      std::stable_sort(items_.begin(), items_.end(),
                       [&](const LvItem& a, const LvItem& b) { return compare(a.param, b.param, data) < 0; });
      // After sorting, the old index would name some other item.
      mark_ = -1;
      Redraw();
      return TRUE;
    }
    case LVM_GETSELECTEDCOUNT:
      return std::count_if(items_.begin(), items_.end(), [](const LvItem& it) { return (it.state & LVIS_SELECTED) != 0; });
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      DWORD old = exStyle_;
      // A mask of 0 means that all bits are replaced.
      DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFF;
      exStyle_ = (exStyle_ & ~mask) | (static_cast<DWORD>(lParam) & mask);
      // Check boxes start unchecked.
      if (Checks() && !(old & LVS_EX_CHECKBOXES))
        for (LvItem& it : items_)
          if (!(it.state & LVIS_STATEIMAGEMASK)) it.state |= INDEXTOSTATEIMAGEMASK(1);
      Redraw();
      return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
      return exStyle_;
    case LVM_GETSELECTIONMARK:
      return mark_;
    case LVM_SETSELECTIONMARK: {
      int old = mark_;
      mark_ = Valid(static_cast<int>(lParam)) ? static_cast<int>(lParam) : -1;
      return old;
    }
    case LVM_EDITLABELA:
      if (static_cast<int>(wParam) == -1) {
        EndEdit(true);
        return 0;
      }
      return reinterpret_cast<LRESULT>(BeginEdit(static_cast<int>(wParam)));
    case LVM_GETEDITCONTROL:
      return reinterpret_cast<LRESULT>(edit_);
    case LVM_REDRAWITEMS:
    case LVM_UPDATE:
    case LVM_ARRANGE:
      Redraw();
      return TRUE;
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lParam);
      if (hdr && hdr->hwndFrom == header_ && header_) {
        auto* nm = reinterpret_cast<NMHEADERA*>(lParam);
        if (hdr->code == HDN_ITEMCLICKA && !(StyleOf(hwnd) & LVS_NOSORTHEADER)) {
          // A column click belongs to no item, so iItem is -1 and the column goes in iSubItem.
          NMLISTVIEW lv{};
          lv.iItem = -1;
          lv.iSubItem = nm->iItem;
          NotifyParent(hwnd, LVN_COLUMNCLICK, &lv.hdr);
        } else if (hdr->code == HDN_ITEMCHANGEDA && nm->pitem && (nm->pitem->mask & HDI_WIDTH) &&
                   nm->iItem >= 0 && static_cast<size_t>(nm->iItem) < cols_.size()) {
          // This is how a divider dragged by the user reaches the list: the header has changed
          // already, and the column follows.
          cols_[static_cast<size_t>(nm->iItem)].width = nm->pitem->cxy;
          Redraw();
        }
        // The parent hears of the header too, as from the header itself.
        if (HWND parent = GetParent(hwnd)) return SendMessageA(parent, WM_NOTIFY, wParam, lParam);
      }
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // Comes before the hit test, since keeping the edited text notifies the parent, which may
      // change the items.
      if (edit_) EndEdit(false);
      if (GetFocus() != hwnd) SetFocus(hwnd);
      POINT pt = PointOf(lParam);
      UINT flags = 0;
      int sub = 0;
      int i = HitTest(pt, &flags, &sub);
      // Noted before the click changes the selection. A click on the label of the item that was
      // already the only one selected starts editing it further down; the click that selects it
      // does not.
      bool wasOnly = Valid(i) && (items_[static_cast<size_t>(i)].state & LVIS_SELECTED) &&
                     std::count_if(items_.begin(), items_.end(), [](const LvItem& it) { return (it.state & LVIS_SELECTED) != 0; }) == 1;
      if (msg == WM_LBUTTONDBLCLK) {
        NMITEMACTIVATE nm{};
        nm.iItem = i;
        nm.iSubItem = sub;
        nm.ptAction = pt;
        NotifyParent(hwnd, NM_DBLCLK, &nm.hdr);
        if (Valid(i)) Tell(LVN_ITEMACTIVATE, i, sub);
        return 0;
      }
      // A click on the check box leaves selection and focus as they are, and sends no NM_CLICK.
      if (Valid(i) && msg == WM_LBUTTONDOWN && flags == LVHT_ONITEMSTATEICON) {
        ToggleCheck(i);
        return 0;
      }
      if (Valid(i)) {
        // A right click inside the selection moves the focus alone, so a menu opened by the parent
        // can act on all the selected items.
        if (msg == WM_RBUTTONDOWN && (items_[static_cast<size_t>(i)].state & LVIS_SELECTED)) {
          SetState(i, LVIS_FOCUSED, LVIS_FOCUSED);
        } else {
          Choose(i, (wParam & MK_CONTROL) != 0, (wParam & MK_SHIFT) != 0);
        }
      } else if (!(wParam & (MK_CONTROL | MK_SHIFT))) {
        for (int k = 0; k < Count(); ++k) SetState(k, 0, LVIS_SELECTED);
      }
      pressed_ = msg == WM_LBUTTONDOWN ? i : -1;
      pressAt_ = pt;
      NMITEMACTIVATE nm{};
      nm.iItem = i;
      nm.iSubItem = sub;
      nm.ptAction = pt;
      NotifyParent(hwnd, msg == WM_RBUTTONDOWN ? NM_RCLICK : NM_CLICK, &nm.hdr);
      if (msg == WM_LBUTTONDOWN && wasOnly && flags == LVHT_ONITEMLABEL && !(wParam & (MK_CONTROL | MK_SHIFT)) &&
          (StyleOf(hwnd) & LVS_EDITLABELS) && Valid(i))
        BeginEdit(i);
      return 0;
    }
    case WM_MOUSEMOVE: {
      POINT pt = PointOf(lParam);
      if ((wParam & MK_LBUTTON) && Valid(pressed_) &&
          (std::abs(pt.x - pressAt_.x) > Pt(3) || std::abs(pt.y - pressAt_.y) > Pt(3))) {
        int i = pressed_;
        // Cleared before the notice, so one press reports one drag, even if the handler runs a
        // message loop of its own.
        pressed_ = -1;
        NMLISTVIEW nm{};
        nm.iItem = i;
        nm.ptAction = pressAt_;
        nm.lParam = items_[static_cast<size_t>(i)].param;
        NotifyParent(hwnd, LVN_BEGINDRAG, &nm.hdr);
      }
      return 0;
    }
    case WM_LBUTTONUP:
      pressed_ = -1;
      return 0;
    case WM_KEYDOWN:
      Key(wParam);
      return 0;
    case WM_VSCROLL:
    case WM_HSCROLL: {
      top_ = static_cast<int>(ScrolledTop(hwnd, wParam, top_, PageLines(), TotalLines()));
      // The edit window would stay in place while its item scrolled away beneath it.
      if (edit_) EndEdit(false);
      Redraw();
      return 0;
    }
    case WM_MOUSEWHEEL: {
      // Three rows (list columns) a notch, no further than keeps the last page full.
      const long long last = std::max(0, TotalLines() - PageLines());
      // With 20 lines and 8 showing, top_ stops at 12. The edit is closed only if the list really
      // moves.
      const int to = static_cast<int>(std::clamp(top_ + WheelRows(wParam), 0LL, last));
      if (to != top_) {
        top_ = to;
        if (edit_) EndEdit(false);
        Redraw();
      }
      return 0;
    }
    case WM_GETDLGCODE:
      return 0x0001 | 0x0080;  // DLGC_WANTARROWS | DLGC_WANTCHARS
    case WM_SETFOCUS:
      focused_ = true;
      NotifyParent(hwnd, NM_SETFOCUS);
      Redraw();
      return 0;
    case WM_KILLFOCUS:
      focused_ = false;
      NotifyParent(hwnd, NM_KILLFOCUS);
      Redraw();
      return 0;
    case WM_SIZE:
      SyncHeader();
      Redraw();
      break;
    case WM_PAINT:
      Paint();
      return 0;
    case WM_DESTROY: {
      // The edit is a child with an item index, so it is closed while items and parent can still
      // be reached.
      if (edit_) EndEdit(true);
      NMLISTVIEW nm{};
      nm.iItem = -1;
      bool quiet = NotifyParent(hwnd, LVN_DELETEALLITEMS, &nm.hdr) != 0;
      if (!quiet)
        for (int i = Count() - 1; i >= 0; --i) Tell(LVN_DELETEITEM, i);
      items_.clear();
      // Without LVS_SHAREIMAGELISTS the control owns the lists given to it. If one handle stands
      // in two slots, the second ImageList_Destroy finds nothing and returns FALSE.
      if (!(StyleOf(hwnd) & LVS_SHAREIMAGELISTS))
        for (auto& l : images_)
          if (l) ImageList_Destroy(l), l = nullptr;
      break;
    }
    default:
      break;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

void RegisterListView() { RegisterControlClass(WC_LISTVIEWA, StateProc<ListView>); }

}  // namespace platform::controls
