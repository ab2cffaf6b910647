// The tree view ("SysTreeView32").
//
// Items are linked nodes (parent, first and last child, previous and next
// sibling) found by id, so inserting, walking and painting cost what they
// touch: painting walks only the rows from the first visible item down.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/controls/control_util.h"
#include "platform/core/winbase.h"

namespace platform::controls {

namespace {

// Holds the items of a tree control in a map keyed by id and draws the rows that follow from which
// items are expanded. Messages enter through Handle, which passes them to methods that change the
// links, the selection (caret_) or the first row shown (top_), then ask for a repaint. Scrolling,
// hit testing and painting all step through rows with NextVisible from top_, so top_ has to stay
// an item whose ancestors are open. Many steps notify the parent window, whose handler may change
// the tree in turn; item ids are therefore looked up again after such calls.
constexpr UINT_PTR kEditTimer = 1;
// A click on the selected item starts editing its label once a second click
// can no longer make a double click (the display's double-click time, 500 ms).
constexpr UINT kEditDelay = 500;
constexpr DWORD kTypeAheadMs = 1000;  // letters typed closer than this make one search

// The links are ids in the tree's map, with 0 for none. Node 0 is a hidden root whose children are
// the top-level items, so a top-level item has parent 0.
struct Node {
  uintptr_t parent = 0, first = 0, last = 0, prev = 0, next = 0;
  std::string text;
  bool textCallback = false;
  int image = 0, selImage = 0;
  int children = -2;  // -2: from the children present; -1: ask; 0 or 1: as set
  UINT state = 0;
  LPARAM param = 0;
};

class Tree {
 public:
  Tree(HWND hwnd, const CREATESTRUCTA* cs) : hwnd_(hwnd) {
    // The hidden root has to exist before the first insert, which links its item below it.
    nodes_[0] = Node{};
    // A tree scrolls by itself: its bar shows whenever its rows do not fit.
    if (cs && !(cs->style & TVS_NOSCROLL)) AllowScrollBar(hwnd, SB_VERT);
  }
  LRESULT Handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  // A handle is the id number in a pointer's type and must not be dereferenced. Ids count up and
  // are not used again, so the handle of a deleted item is simply not found.
  static HTREEITEM H(uintptr_t id) { return reinterpret_cast<HTREEITEM>(id); }
  static uintptr_t Id(HTREEITEM h) { return reinterpret_cast<uintptr_t>(h); }
  // Returns null for 0 as well, so the hidden root cannot be reached by a handle. Code that uses
  // nodes_[id] instead must know that the id exists, as the map's operator would add an empty
  // node.
  Node* Get(uintptr_t id) {
    if (id == 0) return nullptr;
    auto it = nodes_.find(id);
    return it == nodes_.end() ? nullptr : &it->second;
  }
  Node& Root() { return nodes_[0]; }
  bool Valid(HTREEITEM h) { return Get(Id(h)) != nullptr; }

  // Structure.
  LRESULT Insert(const TVINSERTSTRUCTA* in);
  void Link(uintptr_t id, uintptr_t parent, uintptr_t after);
  void Unlink(uintptr_t id);
  void Delete(uintptr_t id, bool notify);
  void DeleteBranch(uintptr_t id);
  bool HasChildren(uintptr_t id);
  int Depth(uintptr_t id);
  bool Expanded(uintptr_t id) { Node* n = Get(id); return n && (n->state & TVIS_EXPANDED); }
  bool IsVisible(uintptr_t id);
  uintptr_t NextVisible(uintptr_t id);
  uintptr_t PrevVisible(uintptr_t id);
  uintptr_t LastVisible();
  uintptr_t Next(UINT code, uintptr_t id);
  void Sort(uintptr_t parent, bool recurse, const std::function<bool(uintptr_t, uintptr_t)>& less);

  // Items.
  void FillItem(uintptr_t id, UINT mask, TVITEMA* item, bool forNotify);
  BOOL GetItem(TVITEMA* item);
  BOOL SetItem(const TVITEMA* item);
  std::string TextOf(uintptr_t id);
  int ImageOf(uintptr_t id, bool selected);

  // Selection, expansion, scrolling.
  bool Select(uintptr_t id, UINT action);
  bool Expand(uintptr_t id, UINT code, bool byUser);
  void EnsureVisible(uintptr_t id);
  void ScrollTo(uintptr_t top);
  int VisibleRows();
  int Row(uintptr_t id);  // rows below the top item; -1 above it or hidden
  int ItemHeight();
  int ItemLeft(uintptr_t id);
  bool ItemRect(uintptr_t id, bool textOnly, RECT* r);
  uintptr_t HitTest(POINT pt, UINT* flags);

  // Label editing.
  HWND BeginEdit(uintptr_t id);
  void EndEdit(bool cancel);

  // Input and painting.
  void Click(POINT pt, bool right, bool dbl);
  void Key(WPARAM vk);
  void Paint();
  // While WM_SETREDRAW has drawing switched off this does nothing; switching it on again
  // invalidates the whole window.
  void Redraw() {
    if (redraw_) InvalidateRect(hwnd_, nullptr, TRUE);
  }

  HWND hwnd_;
  std::unordered_map<uintptr_t, Node> nodes_;
  uintptr_t nextId_ = 1;
  // The hidden root is not counted.
  size_t count_ = 0;
  // The selected item, the item on the first row of the window, and the drop target; 0 when there
  // is none.
  uintptr_t caret_ = 0, top_ = 0, dropHilite_ = 0;
  HIMAGELIST images_ = nullptr, stateImages_ = nullptr;
  int indent_ = Pt(14);
  // 0 means the height is worked out from the font and the image lists.
  int itemHeight_ = 0;
  bool redraw_ = true;
  bool focused_ = false;
  HWND edit_ = nullptr;
  uintptr_t editItem_ = 0;
  // True while EndEdit runs, to keep it and BeginEdit from being entered again by the messages it
  // causes.
  bool ending_ = false;
  // The item whose label will be edited when kEditTimer fires, or 0.
  uintptr_t pendingEdit_ = 0;
  DWORD doubleClickAt_ = 0;  // tick of the last double click taken
  bool doubleClicked_ = false;
  // The rows that can show and the top item's row, worked out when a
  // scroll bar needs them (-1: to be worked out again).
  int visibleRows_ = -1, topRow_ = -1;
  // A press on an item that may become a drag (with the right button, a
  // right drag; its click is told on release).
  uintptr_t pressed_ = 0;
  bool rightPress_ = false;
  POINT pressAt_{};
  void MaybeBeginDrag(POINT pt);
  void EndPress();
  // Typing a label's first letters selects the next visible item so named.
  std::string search_;
  DWORD lastTyped_ = 0;
  void TypeAhead(char c);
  // To be called when the number or order of the rows changes; the next SyncScrollBar then counts
  // them afresh.
  void Changed() { visibleRows_ = topRow_ = -1; }
  void SyncScrollBar();
};

// Structure.

void Tree::Link(uintptr_t id, uintptr_t parent, uintptr_t after) {
  Node& n = nodes_[id];
  Node& p = parent ? nodes_[parent] : Root();
  n.parent = parent;
  if (after == 0) {  // first
    n.prev = 0;
    n.next = p.first;
    if (p.first) nodes_[p.first].prev = id;
    p.first = id;
    // In an empty list the new item is the last one as well.
    if (!p.last) p.last = id;
  } else {
    Node& a = nodes_[after];
    n.prev = after;
    n.next = a.next;
    if (a.next) nodes_[a.next].prev = id;
    else p.last = id;
    a.next = id;
  }
}

// Takes the item out of its sibling list but leaves its parent and its own children alone, so Sort
// can link it back with its whole branch.
void Tree::Unlink(uintptr_t id) {
  Node& n = nodes_[id];
  Node& p = n.parent ? nodes_[n.parent] : Root();
  if (n.prev) nodes_[n.prev].next = n.next;
  else p.first = n.next;
  if (n.next) nodes_[n.next].prev = n.prev;
  else p.last = n.prev;
  n.prev = n.next = 0;
}

LRESULT Tree::Insert(const TVINSERTSTRUCTA* in) {
  if (!in) return 0;
  uintptr_t parent = 0;
  if (in->hParent && in->hParent != TVI_ROOT) {
    if (!Valid(in->hParent)) return 0;
    parent = Id(in->hParent);
  }
  Node node;
  const TVITEMA& it = in->item;
  if (it.mask & TVIF_TEXT) {
    if (it.pszText == LPSTR_TEXTCALLBACKA) node.textCallback = true;
    else if (it.pszText) node.text = it.pszText;
  }
  if (it.mask & TVIF_IMAGE) node.image = it.iImage;
  if (it.mask & TVIF_SELECTEDIMAGE) node.selImage = it.iSelectedImage;
  if (it.mask & TVIF_PARAM) node.param = it.lParam;
  // An insert does not move caret_, so the selected bit is dropped to keep the two in step.
  if (it.mask & TVIF_STATE) node.state = it.state & it.stateMask & ~TVIS_SELECTED;
  if (it.mask & TVIF_CHILDREN) node.children = it.cChildren == I_CHILDRENCALLBACK ? -1 : (it.cChildren ? 1 : 0);
  uintptr_t id = nextId_++;
  // Copied first, because the node is moved into the map on the next line.
  std::string sortKey = node.text;
  nodes_[id] = std::move(node);
  Node& p = parent ? nodes_[parent] : Root();
  // The end of the list is the default; it also serves TVI_LAST, a null hInsertAfter and a handle
  // that is no child of this parent.
  uintptr_t after = p.last;
  if (in->hInsertAfter == TVI_FIRST) {
    after = 0;
  } else if (in->hInsertAfter == TVI_SORT) {
    after = 0;
    // Stops at the first sibling that sorts after the new text, which relies on the siblings being
    // in order. Among apple and pear, melon passes apple and stops at pear, so it goes after
    // apple. An equal text goes behind those present.
    for (uintptr_t c = p.first; c; c = nodes_[c].next) {
      if (_stricmp(TextOf(c).c_str(), sortKey.c_str()) > 0) break;
      after = c;
    }
  } else if (in->hInsertAfter != TVI_LAST && in->hInsertAfter) {
    Node* a = Get(Id(in->hInsertAfter));
    if (a && a->parent == parent) after = Id(in->hInsertAfter);
  }
  Link(id, parent, after);
  ++count_;
  // An item below a closed parent adds no row, so the counts still hold.
  if (IsVisible(id)) Changed();
  if (!top_) top_ = id;
  else if (after == 0 && parent == 0 && top_ == nodes_[id].next) top_ = id;
  if (IsVisible(id)) Redraw();
  return reinterpret_cast<LRESULT>(H(id));
}

// Removes the children first, so the parent window hears TVN_DELETEITEMA for an item after those
// for its descendants. The selection is only cleared here; DeleteBranch chooses a new one.
void Tree::Delete(uintptr_t id, bool notify) {
  Node* n = Get(id);
  if (!n) return;
  while (nodes_[id].first) Delete(nodes_[id].first, notify);
  // Before the item goes, because EndEdit still reports on it to the parent window.
  if (editItem_ == id) EndEdit(true);
  if (notify) {
    NMTREEVIEWA nm{};
    nm.itemOld.mask = TVIF_HANDLE | TVIF_PARAM;
    nm.itemOld.hItem = H(id);
    nm.itemOld.lParam = nodes_[id].param;
    NotifyParent(hwnd_, TVN_DELETEITEMA, &nm.hdr);
  }
  // The handler may have deleted the item itself, so the pointer from before the notification is
  // not used.
  n = Get(id);
  if (!n) return;
  uintptr_t parent = n->parent, prev = n->prev, next = n->next;
  // The children are already gone, so the next sibling is the row that moves up into this place;
  // the previous sibling and the parent follow as second and third choice.
  if (top_ == id) top_ = next ? next : (prev ? prev : parent);
  if (dropHilite_ == id) dropHilite_ = 0;
  if (pendingEdit_ == id) pendingEdit_ = 0;
  Changed();
  Unlink(id);
  nodes_.erase(id);
  --count_;
  if (caret_ == id) caret_ = 0;
  // If the chosen item stands inside a closed branch, the view goes back to the first item.
  if (top_ && !IsVisible(top_)) top_ = Root().first;
}

// Deletes an item with its descendants and, if the selection was among them, selects a neighbour:
// the next sibling, else the previous one, else the parent. With A, B and C, deleting B selects C,
// deleting C selects B, and deleting an only child selects its parent.
void Tree::DeleteBranch(uintptr_t id) {
  Node* n = Get(id);
  if (!n) return;
  uintptr_t to = n->next ? n->next : (n->prev ? n->prev : n->parent);
  bool caretInside = false;
  // Climbs from the selected item towards the root; meeting id on the way means the selection is
  // id or lies below it.
  for (uintptr_t c = caret_; c; c = nodes_[c].parent)
    if (c == id) caretInside = true;
  if (caretInside) caret_ = 0;  // the selection moves once the branch is gone
  Delete(id, true);
  // The target is 0 when the last top-level item went, and then nothing is selected.
  if (caretInside && Get(to)) Select(to, TVC_UNKNOWN);
  Redraw();
}

bool Tree::HasChildren(uintptr_t id) {
  Node* n = Get(id);
  if (!n) return false;
  if (n->children >= 0) return n->children > 0;
  // The answer is not stored, so the parent window is asked at each call. cChildren starts at 0,
  // so no answer means no children.
  if (n->children == -1) {
    NMTVDISPINFOA di{};
    di.item.mask = TVIF_CHILDREN;
    di.item.hItem = H(id);
    di.item.lParam = n->param;
    di.item.state = n->state;
    NotifyParent(hwnd_, TVN_GETDISPINFOA, &di.hdr);
    return di.item.cChildren != 0;
  }
  return n->first != 0;
}

// Top-level items have depth 0.
int Tree::Depth(uintptr_t id) {
  int d = 0;
  for (Node* n = Get(id); n && n->parent; n = Get(n->parent)) ++d;
  return d;
}

// Tells whether the item has a row at all, that is, whether its ancestors are open. It may still
// be scrolled out of the window.
bool Tree::IsVisible(uintptr_t id) {
  Node* n = Get(id);
  if (!n) return false;
  for (uintptr_t p = n->parent; p; p = nodes_[p].parent)
    if (!(nodes_[p].state & TVIS_EXPANDED)) return false;
  return true;
}

// The row below: the first child of an open item, else the next sibling of the item or of its
// nearest ancestor that has one. With A open over A1 and followed by B, the order is A, A1, B: A1
// has no sibling, so the climb finds B through A.
uintptr_t Tree::NextVisible(uintptr_t id) {
  Node* n = Get(id);
  if (!n) return 0;
  if ((n->state & TVIS_EXPANDED) && n->first) return n->first;
  for (uintptr_t c = id; c; c = nodes_[c].parent)
    if (nodes_[c].next) return nodes_[c].next;
  return 0;
}

// The reverse of NextVisible. A first child is preceded by its parent; otherwise the row above is
// the last open descendant of the previous sibling. The first row of the tree gives 0.
uintptr_t Tree::PrevVisible(uintptr_t id) {
  Node* n = Get(id);
  if (!n) return 0;
  if (!n->prev) return n->parent;
  uintptr_t c = n->prev;
  while ((nodes_[c].state & TVIS_EXPANDED) && nodes_[c].last) c = nodes_[c].last;
  return c;
}

uintptr_t Tree::LastVisible() {
  uintptr_t c = Root().last;
  while (c && (nodes_[c].state & TVIS_EXPANDED) && nodes_[c].last) c = nodes_[c].last;
  return c;
}

uintptr_t Tree::Next(UINT code, uintptr_t id) {
  // May be null, as several codes take no item; those that need one test it.
  Node* n = Get(id);
  switch (code) {
    case TVGN_ROOT:
      return Root().first;
    case TVGN_CARET:
      return caret_;
    case TVGN_DROPHILITE:
      return dropHilite_;
    case TVGN_FIRSTVISIBLE:
      return top_;
    case TVGN_LASTVISIBLE:
      // The last row of the whole tree, not the last one that fits in the window.
      return LastVisible();
    case TVGN_CHILD:
      if (!id || Id(TVI_ROOT) == id) return Root().first;
      return n ? n->first : 0;
    case TVGN_NEXT:
      return n ? n->next : 0;
    case TVGN_PREVIOUS:
      return n ? n->prev : 0;
    case TVGN_PARENT:
      return n ? n->parent : 0;
    case TVGN_NEXTVISIBLE:
      return IsVisible(id) ? NextVisible(id) : 0;
    case TVGN_PREVIOUSVISIBLE:
      return IsVisible(id) ? PrevVisible(id) : 0;
    default:
      return 0;
  }
}

void Tree::Sort(uintptr_t parent, bool recurse, const std::function<bool(uintptr_t, uintptr_t)>& less) {
  Node& p = parent ? nodes_[parent] : Root();
  std::vector<uintptr_t> kids;
  // The ids are collected first because Unlink clears the next link that this walk follows.
  for (uintptr_t c = p.first; c; c = nodes_[c].next) kids.push_back(c);
  // Stable, so items that compare equal keep their order.
  std::stable_sort(kids.begin(), kids.end(), less);
  for (uintptr_t c : kids) Unlink(c);
  uintptr_t after = 0;
  for (uintptr_t c : kids) {
    Link(c, parent, after);
    after = c;
  }
  if (recurse)
    for (uintptr_t c : kids) Sort(c, true, less);
  Changed();
}

// Called from Paint only, so changes made in between cost one count of the rows. It may move top_,
// and therefore has to run before the rows are drawn.
void Tree::SyncScrollBar() {
  if (visibleRows_ < 0 || topRow_ < 0) {
    visibleRows_ = 0;
    topRow_ = 0;
    for (uintptr_t c = Root().first; c; c = NextVisible(c)) {
      if (c == top_) topRow_ = visibleRows_;
      ++visibleRows_;
    }
  }
  // A tree made taller, or with rows gone below, shows rows from above
  // instead of room under its last one (not while a label is edited: its
  // box stands on its row).
  const int page = VisibleRows(), lastTop = std::max(0, visibleRows_ - page);
  // With 20 rows and 8 that fit, the last useful top row is 12; a top at row 15 moves up by three.
  if (!edit_ && page > 0 && top_ && topRow_ > lastTop) {
    while (topRow_ > lastTop && PrevVisible(top_)) {
      top_ = PrevVisible(top_);
      --topRow_;
    }
  }
  SyncVScroll(hwnd_, visibleRows_, page, topRow_);
}

// Items.

std::string Tree::TextOf(uintptr_t id) {
  Node* n = Get(id);
  if (!n) return {};
  if (!n->textCallback) return n->text;
  // The parent window may write into this buffer or point pszText at text of its own. The read is
  // bounded either way: 259 characters in the buffer, 4096 elsewhere.
  char buf[260] = {};
  NMTVDISPINFOA di{};
  di.item.mask = TVIF_TEXT;
  di.item.hItem = H(id);
  di.item.lParam = n->param;
  di.item.state = n->state;
  di.item.pszText = buf;
  di.item.cchTextMax = sizeof buf;
  NotifyParent(hwnd_, TVN_GETDISPINFOA, &di.hdr);
  if (!di.item.pszText) return {};
  return std::string(di.item.pszText, strnlen(di.item.pszText, di.item.pszText == buf ? sizeof buf - 1 : 4096));
}

int Tree::ImageOf(uintptr_t id, bool selected) {
  Node* n = Get(id);
  if (!n) return -1;
  int i = selected ? n->selImage : n->image;
  // The parent window is asked each time; the fields start at 0, so without an answer image 0 is
  // used.
  if (i == I_IMAGECALLBACK) {
    NMTVDISPINFOA di{};
    di.item.mask = selected ? TVIF_SELECTEDIMAGE : TVIF_IMAGE;
    di.item.hItem = H(id);
    di.item.lParam = n->param;
    di.item.state = n->state;
    NotifyParent(hwnd_, TVN_GETDISPINFOA, &di.hdr);
    i = selected ? di.item.iSelectedImage : di.item.iImage;
  }
  return i;
}

// The id must exist. The text is left to the callers. With forNotify the stored image numbers go
// out as they are, even the callback marker, so that filling in a notification's images does not
// send another one.
void Tree::FillItem(uintptr_t id, UINT mask, TVITEMA* item, bool forNotify) {
  Node& n = nodes_[id];
  item->hItem = H(id);
  item->mask = mask | TVIF_HANDLE;
  if (mask & TVIF_STATE) {
    item->state = n.state;
    item->stateMask = 0xFFFF;
  }
  if (mask & TVIF_PARAM) item->lParam = n.param;
  if (mask & TVIF_IMAGE) item->iImage = forNotify ? n.image : ImageOf(id, false);
  if (mask & TVIF_SELECTEDIMAGE) item->iSelectedImage = forNotify ? n.selImage : ImageOf(id, true);
  if (mask & TVIF_CHILDREN) item->cChildren = HasChildren(id) ? 1 : 0;
}

BOOL Tree::GetItem(TVITEMA* item) {
  if (!item || !Valid(item->hItem)) return FALSE;
  uintptr_t id = Id(item->hItem);
  // FillItem overwrites both masks, so the caller's values are kept here and put back after it.
  UINT mask = item->mask;
  UINT stateMask = item->stateMask;
  FillItem(id, mask & ~TVIF_TEXT, item, false);
  item->mask = mask;
  if (mask & TVIF_STATE) {
    item->stateMask = stateMask;
    item->state &= stateMask;
  }
  if ((mask & TVIF_TEXT) && item->pszText && item->cchTextMax > 0) {
    std::string t = TextOf(id);
    // cchTextMax counts the terminator: 10 leaves room for 9 characters.
    size_t n = std::min(t.size(), static_cast<size_t>(item->cchTextMax - 1));
    std::memcpy(item->pszText, t.data(), n);
    item->pszText[n] = 0;
  }
  return TRUE;
}

BOOL Tree::SetItem(const TVITEMA* item) {
  if (!item || !Valid(item->hItem)) return FALSE;
  Node& n = nodes_[Id(item->hItem)];
  if (item->mask & TVIF_TEXT) {
    n.textCallback = item->pszText == LPSTR_TEXTCALLBACKA;
    n.text = n.textCallback || !item->pszText ? std::string() : std::string(item->pszText);
  }
  if (item->mask & TVIF_IMAGE) n.image = item->iImage;
  if (item->mask & TVIF_SELECTEDIMAGE) n.selImage = item->iSelectedImage;
  if (item->mask & TVIF_PARAM) n.param = item->lParam;
  // Only the bits in stateMask change: state 0x2040 with mask 0xF000 and new state 0x1000 becomes
  // 0x1040.
  if (item->mask & TVIF_STATE) n.state = (n.state & ~item->stateMask) | (item->state & item->stateMask);
  if (item->mask & TVIF_CHILDREN)
    n.children = item->cChildren == I_CHILDRENCALLBACK ? -1 : (item->cChildren ? 1 : 0);
  Redraw();
  return TRUE;
}

// Selection, expansion, scrolling.

bool Tree::Select(uintptr_t id, UINT action) {
  if (id && !Get(id)) return false;
  // Selecting the selected item again sends no notifications; it only scrolls it into view.
  if (id == caret_) {
    if (id) EnsureVisible(id);
    return true;
  }
  NMTREEVIEWA nm{};
  nm.action = action;
  if (caret_) FillItem(caret_, TVIF_STATE | TVIF_PARAM, &nm.itemOld, true);
  if (id) FillItem(id, TVIF_STATE | TVIF_PARAM, &nm.itemNew, true);
  // Nothing has changed up to this point, so a non-zero answer leaves the old selection whole.
  if (NotifyParent(hwnd_, TVN_SELCHANGINGA, &nm.hdr)) return false;
  if (id && !Get(id)) return false;  // the parent deleted it meanwhile
  if (Node* old = Get(caret_)) old->state &= ~TVIS_SELECTED;
  caret_ = id;
  if (id) {
    // The selected item needs a row, so closed ancestors are opened. They open without
    // notifications because byUser is false.
    for (uintptr_t p = nodes_[id].parent; p; p = nodes_[p].parent)
      if (!(nodes_[p].state & TVIS_EXPANDED)) Expand(p, TVE_EXPAND, false);
    nodes_[id].state |= TVIS_SELECTED;
    EnsureVisible(id);
  }
  // Filled in again because the selected bit has changed since. If the old item is gone, the copy
  // made earlier is sent.
  if (Get(Id(nm.itemOld.hItem))) FillItem(Id(nm.itemOld.hItem), TVIF_STATE | TVIF_PARAM, &nm.itemOld, true);
  if (id) FillItem(id, TVIF_STATE | TVIF_PARAM, &nm.itemNew, true);
  NotifyParent(hwnd_, TVN_SELCHANGEDA, &nm.hdr);
  Redraw();
  return true;
}

// byUser decides whether the parent window is told and may refuse; TVM_EXPAND passes false.
bool Tree::Expand(uintptr_t id, UINT code, bool byUser) {
  Node* n = Get(id);
  if (!n) return false;
  bool reset = (code & TVE_COLLAPSERESET) != 0;
  // Leaves the action, 1 to 3, without the flag for a reset that was read above.
  code &= 3;
  bool open = (n->state & TVIS_EXPANDED) != 0;
  bool want = code == TVE_TOGGLE ? !open : code == TVE_EXPAND;
  if (code == 0) return false;
  // Nothing to do: opening an open item reports success, closing a closed one failure. A reset
  // goes on even when the item is closed, since its children still have to be deleted.
  if (want == open && !reset) return want ? true : false;
  if (want && !HasChildren(id)) return false;
  NMTREEVIEWA nm{};
  nm.action = want ? TVE_EXPAND : TVE_COLLAPSE;
  FillItem(id, TVIF_STATE | TVIF_PARAM, &nm.itemNew, true);
  // Sent before the state changes. A handler may fill in the children here, or delete the item,
  // which is why the node is fetched again.
  if (byUser && NotifyParent(hwnd_, TVN_ITEMEXPANDINGA, &nm.hdr)) return false;
  n = Get(id);
  if (!n) return false;
  if (want) {
    n->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
  } else {
    n->state &= ~TVIS_EXPANDED;
    if (reset) {
      n->state &= ~TVIS_EXPANDEDONCE;
      // Deletes from the front until no child is left. Each deletion notifies the parent window,
      // so the item is looked up again on every turn.
      while (n->first) {
        DeleteBranch(n->first);
        n = Get(id);
        if (!n) return false;
      }
    }
    // A caret or top item inside the collapsed branch moves to it.
    for (uintptr_t p = caret_ ? nodes_[caret_].parent : 0; p; p = nodes_[p].parent)
      if (p == id) {
        Select(id, byUser ? TVC_BYMOUSE : TVC_UNKNOWN);
        break;
      }
    for (uintptr_t p = top_ ? nodes_[top_].parent : 0; p; p = nodes_[p].parent)
      if (p == id) {
        // Rows are walked from top_, so a top left inside the closed branch would still show rows
        // of it.
        top_ = id;
        break;
      }
  }
  Changed();
  if (byUser) {
    FillItem(id, TVIF_STATE | TVIF_PARAM, &nm.itemNew, true);
    NotifyParent(hwnd_, TVN_ITEMEXPANDEDA, &nm.hdr);
  }
  Redraw();
  return true;
}

// A height set by TVM_SETITEMHEIGHT wins. Otherwise a row fits the text line and, with two pixels
// to spare, the taller of the two image lists.
int Tree::ItemHeight() {
  if (itemHeight_ > 0) return itemHeight_;
  int h = LineHeight() + Pt(3);
  int cx = 0, cy = 0;
  if (images_ && ImageList_GetIconSize(images_, &cx, &cy)) h = std::max(h, cy + 2);
  if (stateImages_ && ImageList_GetIconSize(stateImages_, &cx, &cy)) h = std::max(h, cy + 2);
  return h;
}

// Counts whole rows only: a client area of 100 pixels with rows of 18 gives 5, although a sixth
// shows in part.
int Tree::VisibleRows() {
  RECT r;
  GetClientRect(hwnd_, &r);
  return std::max(0, static_cast<int>(r.bottom - r.top) / ItemHeight());
}

// May give a row below the bottom of the window; callers compare it with VisibleRows.
int Tree::Row(uintptr_t id) {
  if (!IsVisible(id)) return -1;
  int row = 0;
  for (uintptr_t c = top_; c; c = NextVisible(c), ++row)
    if (c == id) return row;
  return -1;
}

void Tree::ScrollTo(uintptr_t top) {
  // No further down than where the last row stands at the bottom: the rows
  // from the new top fill the window, or it starts higher.
  const int page = VisibleRows();
  if (top && page > 0) {
    int rows = 0;
    for (uintptr_t c = top; c && rows < page; c = NextVisible(c)) ++rows;
    // With room for 5 rows and only 3 from the new top to the end, the top moves up by two.
    for (; rows < page && PrevVisible(top); ++rows) top = PrevVisible(top);
  }
  if (top == top_) return;
  // The edit box was placed over its row and would not move with it, so the label is finished,
  // with its text kept for the parent window to accept, before the rows shift.
  if (edit_) EndEdit(false);
  top_ = top;
  // Only the top's position is out of date; the count of rows has not changed.
  topRow_ = -1;
  Redraw();
}

void Tree::EnsureVisible(uintptr_t id) {
  if (!Get(id)) return;
  for (uintptr_t p = nodes_[id].parent; p; p = nodes_[p].parent)
    if (!(nodes_[p].state & TVIS_EXPANDED)) Expand(p, TVE_EXPAND, false);
  // At least 1, so that a window lower than one row can still bring an item to its top.
  int rows = std::max(1, VisibleRows());
  int row = Row(id);
  if (row >= 0 && row < rows) return;
  if (row < 0) {
    ScrollTo(id);  // above the top: it becomes the top
    return;
  }
  uintptr_t top = id;  // below: it becomes the last full row
  // With 5 rows, the new top is 4 rows above the item, which puts it on the last full row.
  for (int k = 1; k < rows; ++k) {
    uintptr_t p = PrevVisible(top);
    if (!p) break;
    top = p;
  }
  ScrollTo(top);
}

int Tree::ItemLeft(uintptr_t id) {
  DWORD style = StyleOf(hwnd_);
  // With TVS_LINESATROOT and lines or buttons, top-level items get a column of their own: an item
  // of depth 2 then starts 3 indents in instead of 2.
  int levels = Depth(id) + ((style & TVS_LINESATROOT) && (style & (TVS_HASBUTTONS | TVS_HASLINES)) ? 1 : 0);
  return Pt(2) + levels * indent_;
}

// Returns false only for an item without a row. An item scrolled out of view still gets a
// rectangle, above or below the client area.
bool Tree::ItemRect(uintptr_t id, bool textOnly, RECT* r) {
  int row = Row(id);
  if (row < 0) {
    if (!IsVisible(id)) return false;
    // Above the top: a rectangle above the client area.
    row = 0;
    // Counts down from the item to the top: two rows above it gives row -2, and so a top edge of
    // minus two row heights.
    for (uintptr_t c = id; c && c != top_; c = NextVisible(c)) --row;
  }
  RECT client;
  GetClientRect(hwnd_, &client);
  int h = ItemHeight();
  r->top = row * h;
  r->bottom = r->top + h;
  r->left = 0;
  r->right = client.right;
  if (textOnly) {
    int x = ItemLeft(id);
    int cx = 0, cy = 0;
    // These widths have to match the steps of x in Paint, or the hit areas and the edit box would
    // stand beside the drawn label.
    if (stateImages_ && ImageList_GetIconSize(stateImages_, &cx, &cy)) x += cx;
    else if (StyleOf(hwnd_) & TVS_CHECKBOXES) x += Pt(12);
    if (images_ && ImageList_GetIconSize(images_, &cx, &cy)) x += cx + Pt(2);
    HDC dc = GetDC(hwnd_);
    HGDIOBJ old = SelectObject(dc, DialogFont());
    int w = TextWidth(dc, TextOf(id));
    SelectObject(dc, old);
    ReleaseDC(hwnd_, dc);
    r->left = x;
    r->right = x + w + Pt(4);
  }
  return true;
}

uintptr_t Tree::HitTest(POINT pt, UINT* flags) {
  RECT client;
  GetClientRect(hwnd_, &client);
  UINT f = 0;
  if (pt.y < 0) f |= TVHT_ABOVE;
  if (pt.y >= client.bottom) f |= TVHT_BELOW;
  if (pt.x < 0) f |= TVHT_TOLEFT;
  if (pt.x >= client.right) f |= TVHT_TORIGHT;
  // Outside the client area the flags tell only the direction, two of them at a corner, and no
  // item is given.
  if (f) {
    *flags = f;
    return 0;
  }
  int row = pt.y / ItemHeight();
  uintptr_t id = top_;
  // Steps down from the top row by row; a point below the last item runs out of items and hits
  // nothing.
  for (int k = 0; id && k < row; ++k) id = NextVisible(id);
  if (!id) {
    *flags = TVHT_NOWHERE;
    return 0;
  }
  RECT label;
  ItemRect(id, true, &label);
  int left = ItemLeft(id);
  int x = left;
  int cx = 0, cy = 0;
  int stateW = stateImages_ && ImageList_GetIconSize(stateImages_, &cx, &cy) ? cx
                                                                              : ((StyleOf(hwnd_) & TVS_CHECKBOXES) ? Pt(12) : 0);
  if (pt.x < left) {
    // A button fills the indent column just left of the item. Top-level items have one only with
    // TVS_LINESATROOT, as in Paint.
    bool button = (StyleOf(hwnd_) & TVS_HASBUTTONS) && pt.x >= left - indent_ && HasChildren(id) &&
                  (nodes_[id].parent || (StyleOf(hwnd_) & TVS_LINESATROOT));
    *flags = button ? TVHT_ONITEMBUTTON : TVHT_ONITEMINDENT;
  } else if (pt.x < x + stateW) {
    *flags = TVHT_ONITEMSTATEICON;
  } else if (pt.x < label.left) {
    *flags = TVHT_ONITEMICON;
  } else if (pt.x < label.right) {
    *flags = TVHT_ONITEMLABEL;
  } else {
    *flags = TVHT_ONITEMRIGHT;
  }
  return id;
}

// Label editing.

HWND Tree::BeginEdit(uintptr_t id) {
  if (!Get(id) || ending_) return nullptr;
  if (edit_) EndEdit(false);
  // Ending the other edit told the parent window, which may have deleted this item.
  if (!Get(id)) return nullptr;
  EnsureVisible(id);
  NMTVDISPINFOA di{};
  FillItem(id, TVIF_STATE | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE, &di.item, true);
  std::string text = TextOf(id);
  std::vector<char> buf(text.begin(), text.end());
  buf.push_back(0);
  di.item.mask |= TVIF_TEXT;
  di.item.pszText = buf.data();
  di.item.cchTextMax = static_cast<int>(buf.size());
  RECT r;
  ItemRect(id, true, &r);
  RECT client;
  GetClientRect(hwnd_, &client);
  // Leaves Pt(30) for typing after the label, and makes the box of a short label up to Pt(60) wide
  // where the client area has the room.
  r.right = std::max<LONG>(r.right + Pt(30), std::min<LONG>(client.right, r.left + Pt(60)));
  HWND edit = MakeLabelEdit(hwnd_, text, r);
  if (!edit) return nullptr;
  // The edit exists while the parent hears of the start, so that it can
  // give the edit another text or limit (TVM_GETEDITCONTROL).
  edit_ = edit;
  editItem_ = id;
  // Besides refusing, the handler may have deleted the item or ended this edit. The fields are
  // cleared only if they still name this box, and before it is destroyed, so that messages from
  // its end match no edit.
  if (NotifyParent(hwnd_, TVN_BEGINLABELEDITA, &di.hdr) || !Get(id) || edit_ != edit) {
    if (edit_ == edit) {
      edit_ = nullptr;
      editItem_ = 0;
    }
    if (IsWindow(edit)) DestroyWindow(edit);
    return nullptr;
  }
  SetFocus(edit);
  return edit;
}

// Closes the edit box and offers its text to the parent window; with cancel the text is sent as
// null and the label stays.
void Tree::EndEdit(bool cancel) {
  if (!edit_ || ending_) return;
  ending_ = true;
  HWND edit = edit_;
  uintptr_t id = editItem_;
  // Read before the window is destroyed, as it holds the only copy of what was typed.
  std::string text = WindowText(edit);
  edit_ = nullptr;
  editItem_ = 0;
  // The focus returns to the tree only if the box had it; if the user went to another window it
  // stays there.
  bool hadFocus = GetFocus() == edit;
  DestroyWindow(edit);
  if (hadFocus) SetFocus(hwnd_);
  if (Get(id)) {
    NMTVDISPINFOA di{};
    FillItem(id, TVIF_STATE | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE, &di.item, true);
    std::vector<char> buf(text.begin(), text.end());
    buf.push_back(0);
    di.item.mask |= TVIF_TEXT;
    di.item.pszText = cancel ? nullptr : buf.data();
    di.item.cchTextMax = cancel ? 0 : static_cast<int>(buf.size());
    LRESULT keep = NotifyParent(hwnd_, TVN_ENDLABELEDITA, &di.hdr);
    Node* n = Get(id);
    // The new text is taken over only on a non-zero answer. For a callback label the parent window
    // keeps the text, so it is sent there by TVN_SETDISPINFOA instead of being stored.
    if (!cancel && keep && n) {
      if (n->textCallback) {
        NMTVDISPINFOA set{};
        FillItem(id, TVIF_PARAM | TVIF_STATE, &set.item, true);
        set.item.mask |= TVIF_TEXT;
        set.item.pszText = buf.data();
        set.item.cchTextMax = static_cast<int>(buf.size());
        NotifyParent(hwnd_, TVN_SETDISPINFOA, &set.hdr);
      } else {
        n->text = text;
      }
    }
  }
  ending_ = false;
  Redraw();
}

// Input.

void Tree::Click(POINT pt, bool right, bool dbl) {
  // Any edit ends first; its handler may change the tree, so the hit test has to come after it.
  if (edit_) EndEdit(false);
  KillTimer(hwnd_, kEditTimer);
  pendingEdit_ = 0;
  // Only a press into a tree that had the keyboard may start a rename: the
  // press that brings the focus back from another window never does.
  const bool hadFocus = GetFocus() == hwnd_;
  if (!hadFocus) SetFocus(hwnd_);
  UINT flags = 0;
  uintptr_t id = HitTest(pt, &flags);
  if (right) {
    if (dbl) {
      NotifyParent(hwnd_, NM_RDBLCLK);
      return;
    }
    // NM_RCLICK waits for the release: the press may become a right drag.
    pressed_ = id && (flags & TVHT_ONITEM) && Get(id) ? id : 0;
    rightPress_ = true;
    pressAt_ = pt;
    SetCapture(hwnd_);
    return;
  }
  // A click on a button only opens or closes the item: it neither selects it nor starts a drag.
  if (id && (flags & TVHT_ONITEMBUTTON)) {
    Expand(id, TVE_TOGGLE, true);
    return;
  }
  if (dbl) {
    doubleClickAt_ = GetTickCount();
    doubleClicked_ = true;
    // Without a non-zero answer from the parent window, a double click on an item opens or closes
    // it.
    if (!NotifyParent(hwnd_, NM_DBLCLK) && id && (flags & TVHT_ONITEM) && Get(id)) Expand(id, TVE_TOGGLE, true);
    return;
  }
  // Noted before the handler and Select run, since both can change the selection.
  bool wasCaret = id && id == caret_;
  if (NotifyParent(hwnd_, NM_CLICK)) return;  // handled by the parent
  if (!id || !Get(id) || !(flags & (TVHT_ONITEM | TVHT_ONITEMRIGHT))) return;
  if ((flags & TVHT_ONITEMSTATEICON) && (StyleOf(hwnd_) & TVS_CHECKBOXES)) {
    Node& n = nodes_[id];
    UINT image = (n.state & TVIS_STATEIMAGEMASK) >> 12;
    // The state image number stands in bits 12 to 15. 2 is checked: 0x2000 gives 2 and becomes
    // 0x1000; 1 or none becomes 0x2000.
    n.state = (n.state & ~TVIS_STATEIMAGEMASK) | ((image == 2 ? 1u : 2u) << 12);
    Redraw();
  }
  Select(id, TVC_BYMOUSE);
  pressed_ = Get(id) ? id : 0;
  rightPress_ = false;
  pressAt_ = pt;
  // The capture brings the moves and the release here even when the pointer leaves the window.
  if (pressed_) SetCapture(hwnd_);
  // Nor does a press taken within a double-click time of a double click:
  // it belongs to that gesture (a window that works the queue while it
  // activates may even hand the double click over before the press that
  // began it).
  const bool nearDoubleClick = doubleClicked_ && GetTickCount() - doubleClickAt_ <= kEditDelay;
  if (wasCaret && hadFocus && !nearDoubleClick && (flags & TVHT_ONITEMLABEL) && (StyleOf(hwnd_) & TVS_EDITLABELS)) {
    pendingEdit_ = id;
    SetTimer(hwnd_, kEditTimer, kEditDelay, nullptr);
  }
}

void Tree::MaybeBeginDrag(POINT pt) {
  if (!pressed_ || !Get(pressed_) || (StyleOf(hwnd_) & TVS_DISABLEDRAGDROP)) return;
  // A drag needs more than Pt(3) of movement along either axis, so a slightly shaky click remains
  // a click.
  if (std::abs(pt.x - pressAt_.x) <= Pt(3) && std::abs(pt.y - pressAt_.y) <= Pt(3)) return;
  uintptr_t id = pressed_;
  bool right = rightPress_;
  // Clears the press and gives up the capture before the parent window is told, which may take the
  // capture itself. The item and the button were copied above for that reason.
  EndPress();
  KillTimer(hwnd_, kEditTimer);
  pendingEdit_ = 0;
  NMTREEVIEWA nm{};
  FillItem(id, TVIF_STATE | TVIF_PARAM, &nm.itemNew, true);
  // The point of the press, not the present one, as it lies on the dragged item.
  nm.ptDrag = pressAt_;
  // The parent takes the drag on from here (and the capture, as it needs).
  NotifyParent(hwnd_, right ? TVN_BEGINRDRAGA : TVN_BEGINDRAGA, &nm.hdr);
}

void Tree::EndPress() {
  // Cleared first, because releasing the capture sends WM_CAPTURECHANGED back to this window.
  pressed_ = 0;
  rightPress_ = false;
  if (GetCapture() == hwnd_) ReleaseCapture();
}

void Tree::TypeAhead(char c) {
  DWORD now = GetTickCount();
  if (now - lastTyped_ > kTypeAheadMs) search_.clear();
  lastTyped_ = now;
  // tolower is undefined for negative values, which a plain char may hold, hence the cast.
  auto lower = [](char ch) { return static_cast<char>(std::tolower(static_cast<unsigned char>(ch))); };
  // The same letter again walks on through the items it begins.
  bool again = search_.size() == 1 && lower(search_[0]) == lower(c);
  // Typing b and b again keeps the search at b and moves to the next item with it; typing b and e
  // searches for be.
  if (!again) search_ += c;
  uintptr_t start = caret_ ? caret_ : Root().first;
  if (!start) return;
  auto next = [&](uintptr_t id) {
    uintptr_t n = NextVisible(id);
    return n ? n : Root().first;
  };
  // A first letter looks from the item after the caret; more letters from
  // the caret itself, which may still match.
  uintptr_t from = search_.size() == 1 ? next(start) : start;
  uintptr_t id = from;
  do {
    std::string text = TextOf(id);
    bool match = text.size() >= search_.size();
    for (size_t k = 0; match && k < search_.size(); ++k) match = lower(text[k]) == lower(search_[k]);
    if (match) {
      if (id != caret_) Select(id, TVC_BYKEYBOARD);
      return;
    }
    // The walk wraps from the last row to the first and ends where it began, so each row is tried
    // at most once.
    id = next(id);
  } while (id && id != from);
  MessageBeep(0);
}

void Tree::Key(WPARAM vk) {
  NMTVKEYDOWN kd{};
  kd.wVKey = static_cast<WORD>(vk);
  NotifyParent(hwnd_, TVN_KEYDOWN, &kd.hdr);
  uintptr_t to = 0;
  // One row less than a page, so that paging keeps a row in common: with 10 rows it moves by 9.
  int rows = std::max(1, VisibleRows() - 1);
  switch (vk) {
    case VK_UP:
      to = caret_ ? PrevVisible(caret_) : top_;
      break;
    case VK_DOWN:
      to = caret_ ? NextVisible(caret_) : top_;
      break;
    case VK_HOME:
      to = Root().first;
      break;
    case VK_END:
      to = LastVisible();
      break;
    case VK_PRIOR:
    case VK_NEXT:
      to = caret_ ? caret_ : top_;
      for (int k = 0; k < rows && to; ++k) {
        uintptr_t n = vk == VK_PRIOR ? PrevVisible(to) : NextVisible(to);
        if (!n) break;
        to = n;
      }
      break;
    case VK_LEFT:
      // On an open item Left closes it; on a closed one it goes to the parent.
      if (caret_ && Expanded(caret_)) Expand(caret_, TVE_COLLAPSE, true);
      else if (caret_) to = nodes_[caret_].parent;
      break;
    case VK_RIGHT:
      // On a closed item with children Right opens it; on an open one it goes to the first child.
      if (caret_ && !Expanded(caret_) && HasChildren(caret_)) Expand(caret_, TVE_EXPAND, true);
      else if (caret_ && Expanded(caret_)) to = nodes_[caret_].first;
      break;
    case VK_ADD:
      if (caret_) Expand(caret_, TVE_EXPAND, true);
      break;
    case VK_SUBTRACT:
      if (caret_) Expand(caret_, TVE_COLLAPSE, true);
      break;
    case VK_RETURN:
      NotifyParent(hwnd_, NM_RETURN);
      break;
    case VK_SPACE:
      if (caret_ && (StyleOf(hwnd_) & TVS_CHECKBOXES)) {
        Node& n = nodes_[caret_];
        UINT image = (n.state & TVIS_STATEIMAGEMASK) >> 12;
        n.state = (n.state & ~TVIS_STATEIMAGEMASK) | ((image == 2 ? 1u : 2u) << 12);
        Redraw();
      }
      break;
    case VK_F2:
      if (caret_ && (StyleOf(hwnd_) & TVS_EDITLABELS)) BeginEdit(caret_);
      break;
    default:
      break;
  }
  // to is still 0 when the key did something else or there is nowhere to go, and the selection
  // then stays.
  if (to && Get(to)) Select(to, TVC_BYKEYBOARD);
}

// Painting.

void Tree::Paint() {
  SyncScrollBar();
  PaintWith(hwnd_, [&](HDC dc, RECT client) {
    FillBox(dc, client, IsWindowEnabled(hwnd_) ? COLOR_WINDOW : COLOR_BTNFACE);
    DWORD style = StyleOf(hwnd_);
    int h = ItemHeight();
    int icx = 0, icy = 0, scx = 0, scy = 0;
    bool haveImages = images_ && ImageList_GetIconSize(images_, &icx, &icy);
    bool haveState = stateImages_ && ImageList_GetIconSize(stateImages_, &scx, &scy);
    bool checks = !haveState && (style & TVS_CHECKBOXES);
    HPEN linePen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    int y = 0;
    // Runs until the row starts below the window, so a row that fits only in part is drawn too.
    for (uintptr_t id = top_; id && y < client.bottom; id = NextVisible(id), y += h) {
      Node& n = nodes_[id];
      int x = ItemLeft(id);
      bool rootLevel = n.parent == 0;
      if ((style & TVS_HASLINES) && (!rootLevel || (style & TVS_LINESATROOT))) {
        HGDIOBJ old = SelectObject(dc, linePen);
        int lx = x - indent_ / 2;
        MoveToEx(dc, lx, y + h / 2, nullptr);
        LineTo(dc, x - Pt(1), y + h / 2);
        SelectObject(dc, old);
      }
      if ((style & TVS_HASBUTTONS) && (!rootLevel || (style & TVS_LINESATROOT)) && HasChildren(id)) {
        int size = Pt(11);
        int bx = x - indent_ / 2 - size / 2, by = y + (h - size) / 2;
        RECT b{bx, by, bx + size, by + size};
        DrawArrow(dc, b, (n.state & TVIS_EXPANDED) ? 'd' : 'r', IsWindowEnabled(hwnd_) != 0);
      }
      if (haveState) {
        UINT si = (n.state & TVIS_STATEIMAGEMASK) >> 12;
        // State image 0 means none, but its width is still added so that the labels line up.
        if (si) ImageList_Draw(stateImages_, static_cast<int>(si), dc, x, y + (h - scy) / 2, ILD_TRANSPARENT);
        x += scx;
      } else if (checks) {
        UINT si = (n.state & TVIS_STATEIMAGEMASK) >> 12;
        int size = Pt(9);
        DrawCheckBox(dc, x + 1, y + (h - size) / 2, size, si == 2 ? BST_CHECKED : BST_UNCHECKED, true);
        x += Pt(12);
      }
      bool selected = (n.state & (TVIS_SELECTED | TVIS_DROPHILITED)) != 0 || id == dropHilite_;
      if (haveImages) {
        // A drop target is highlighted but keeps its normal image; only the real selection shows
        // the selected one.
        int image = ImageOf(id, selected && id == caret_);
        if (image >= 0)
          ImageList_Draw(images_, image, dc, x, y + (h - icy) / 2,
                         ILD_TRANSPARENT | ((n.state & TVIS_OVERLAYMASK)) | ((n.state & TVIS_CUT) ? ILD_BLEND50 : 0));
        x += icx + Pt(2);
      }
      std::string text = TextOf(id);
      RECT label{x, y, x + TextWidth(dc, text) + Pt(4), y + h};
      // Without the focus the selection shows only with TVS_SHOWSELALWAYS, in a quieter colour; a
      // drop target shows in either case.
      bool showSel = selected && (focused_ || (style & TVS_SHOWSELALWAYS) || id == dropHilite_);
      if (showSel) {
        FillBox(dc, label, focused_ || id == dropHilite_ ? COLOR_HIGHLIGHT : kInactiveSelection);
        SetTextColor(dc, GetSysColor(focused_ || id == dropHilite_ ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
      } else {
        SetTextColor(dc, GetSysColor(IsWindowEnabled(hwnd_) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
      }
      // The edit box stands over this label, so its old text is left out.
      if (id != editItem_) {
        RECT tr{label.left + Pt(2), label.top, label.right, label.bottom};
        DrawLabel(dc, text, tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
      }
      if (id == caret_ && focused_) DrawFocusRect(dc, &label);
    }
    // Each row put the former pen back after drawing, so the line pen is no longer selected when
    // it is deleted.
    DeleteObject(linePen);
  });
}

LRESULT Tree::Handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == LabelEditEndMessage()) {
    // The message names the box it comes from; one from an earlier box is ignored. A non-zero
    // wParam cancels.
    if (reinterpret_cast<HWND>(lParam) == edit_) EndEdit(wParam != 0);
    return 0;
  }
  switch (msg) {
    case TVM_INSERTITEMA:
      return Insert(reinterpret_cast<const TVINSERTSTRUCTA*>(lParam));
    case TVM_DELETEITEM: {
      auto h = reinterpret_cast<HTREEITEM>(lParam);
      if (!h || h == TVI_ROOT) {
        // Cleared first, as the whole tree goes and no neighbour is to be selected.
        caret_ = 0;
        while (Root().first) Delete(Root().first, true);
        caret_ = top_ = 0;
        Redraw();
        return TRUE;
      }
      if (!Valid(h)) return FALSE;
      DeleteBranch(Id(h));
      return TRUE;
    }
    case TVM_EXPAND:
      return Expand(Id(reinterpret_cast<HTREEITEM>(lParam)), static_cast<UINT>(wParam), false);
    case TVM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r) return FALSE;
      HTREEITEM h;
      // The caller passes the item's handle in the first bytes of the rectangle, which has to be
      // read before the result overwrites it.
      std::memcpy(&h, r, sizeof h);
      if (!Valid(h)) return FALSE;
      return ItemRect(Id(h), wParam != 0, r);
    }
    case TVM_GETCOUNT:
      return static_cast<LRESULT>(count_);
    case TVM_GETINDENT:
      return indent_;
    case TVM_SETINDENT:
      indent_ = std::max(Pt(4), static_cast<int>(wParam));
      Redraw();
      return 0;
    case TVM_GETIMAGELIST:
      return reinterpret_cast<LRESULT>(wParam == TVSIL_STATE ? stateImages_ : wParam == TVSIL_NORMAL ? images_ : nullptr);
    case TVM_SETIMAGELIST: {
      HIMAGELIST* slot = wParam == TVSIL_STATE ? &stateImages_ : wParam == TVSIL_NORMAL ? &images_ : nullptr;
      if (!slot) return 0;
      HIMAGELIST old = *slot;
      *slot = reinterpret_cast<HIMAGELIST>(lParam);
      Redraw();
      return reinterpret_cast<LRESULT>(old);
    }
    case TVM_GETNEXTITEM:
      return static_cast<LRESULT>(Next(static_cast<UINT>(wParam), Id(reinterpret_cast<HTREEITEM>(lParam))));
    case TVM_SELECTITEM: {
      uintptr_t id = Id(reinterpret_cast<HTREEITEM>(lParam));
      if (id && !Get(id)) return FALSE;
      if (wParam == TVGN_CARET) return Select(id, TVC_UNKNOWN);
      if (wParam == TVGN_DROPHILITE) {
        dropHilite_ = id;
        Redraw();
        return TRUE;
      }
      if (wParam == TVGN_FIRSTVISIBLE && id) {
        // Opens the closed ancestors first, so that the item has a row. ScrollTo may still stop
        // short of putting it at the top when too few rows follow.
        EnsureVisible(id);
        ScrollTo(id);
        return TRUE;
      }
      return FALSE;
    }
    case TVM_GETITEMA:
      return GetItem(reinterpret_cast<TVITEMA*>(lParam));
    case TVM_SETITEMA:
      return SetItem(reinterpret_cast<const TVITEMA*>(lParam));
    case TVM_GETITEMSTATE: {
      Node* n = Get(Id(reinterpret_cast<HTREEITEM>(wParam)));
      return n ? static_cast<LRESULT>(n->state & static_cast<UINT>(lParam)) : 0;
    }
    case TVM_EDITLABELA:
      return reinterpret_cast<LRESULT>(BeginEdit(Id(reinterpret_cast<HTREEITEM>(lParam))));
    case TVM_GETEDITCONTROL:
      return reinterpret_cast<LRESULT>(edit_);
    case TVM_ENDEDITLABELNOW:
      if (!edit_) return FALSE;
      EndEdit(wParam != 0);
      return TRUE;
    case TVM_GETVISIBLECOUNT:
      return VisibleRows();
    case TVM_HITTEST: {
      auto* info = reinterpret_cast<TVHITTESTINFO*>(lParam);
      if (!info) return 0;
      info->hItem = H(HitTest(info->pt, &info->flags));
      return reinterpret_cast<LRESULT>(info->hItem);
    }
    case TVM_SORTCHILDREN:
    case TVM_SORTCHILDRENCB: {
      PFNTVCOMPARE compare = nullptr;
      LPARAM data = 0;
      HTREEITEM parent = reinterpret_cast<HTREEITEM>(lParam);
      if (msg == TVM_SORTCHILDRENCB) {
        auto* cb = reinterpret_cast<const TVSORTCB*>(lParam);
        if (!cb) return FALSE;
        parent = cb->hParent;
        compare = cb->lpfnCompare;
        data = cb->lParam;
      }
      uintptr_t p = (!parent || parent == TVI_ROOT) ? 0 : Id(parent);
      if (p && !Get(p)) return FALSE;
      if (compare) {
        // Sort needs a strict order, so only a negative result counts as less; equal items must
        // not come before each other.
        Sort(p, wParam != 0, [&](uintptr_t a, uintptr_t b) { return compare(nodes_[a].param, nodes_[b].param, data) < 0; });
      } else {
        Sort(p, wParam != 0, [&](uintptr_t a, uintptr_t b) { return _stricmp(TextOf(a).c_str(), TextOf(b).c_str()) < 0; });
      }
      Redraw();
      return TRUE;
    }
    case TVM_ENSUREVISIBLE: {
      uintptr_t id = Id(reinterpret_cast<HTREEITEM>(lParam));
      if (!Get(id)) return FALSE;
      EnsureVisible(id);
      return TRUE;
    }
    case TVM_SETITEMHEIGHT: {
      int old = ItemHeight();
      // The height is tested as a signed 16-bit number, so -1 brings back the computed one.
      itemHeight_ = static_cast<int>(static_cast<short>(wParam)) <= 0 ? 0 : static_cast<int>(wParam);
      Redraw();
      return old;
    }
    case TVM_GETITEMHEIGHT:
      return ItemHeight();
    case WM_SETREDRAW:
      redraw_ = wParam != 0;
      if (redraw_) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETDLGCODE:
      return 0x0001 | 0x0080;  // DLGC_WANTARROWS | DLGC_WANTCHARS
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
      Click(PointOf(lParam), msg == WM_RBUTTONDOWN, msg == WM_LBUTTONDBLCLK);
      return 0;
    case WM_MOUSEMOVE:
      if (wParam & (MK_LBUTTON | MK_RBUTTON)) MaybeBeginDrag(PointOf(lParam));
      return 0;
    case WM_LBUTTONUP:
      // A left release during a right press must not end that press.
      if (!rightPress_) EndPress();
      return 0;
    case WM_RBUTTONUP: {
      // Without a press begun in this window there is no click to report.
      if (!rightPress_) break;
      EndPress();
      // Unless the parent handles the click, the window asks for its menu.
      if (NotifyParent(hwnd, NM_RCLICK)) return 0;
      break;
    }
    case WM_CAPTURECHANGED:
      // Another window took the capture, so the release may not come here and the press is given
      // up.
      if (reinterpret_cast<HWND>(lParam) != hwnd) pressed_ = 0, rightPress_ = false;
      return 0;
    case WM_CHAR:
      // Control characters such as Tab, Enter and Escape are no part of a label search.
      if (static_cast<unsigned char>(wParam) >= 0x20) TypeAhead(static_cast<char>(wParam));
      return 0;
    case WM_TIMER:
      if (wParam == kEditTimer) {
        // Killed at once so that it fires a single time; the edit starts only if the item is still
        // the selected one.
        KillTimer(hwnd, kEditTimer);
        uintptr_t id = pendingEdit_;
        pendingEdit_ = 0;
        if (id && id == caret_) BeginEdit(id);
        return 0;
      }
      break;
    case WM_KEYDOWN:
      Key(wParam);
      return 0;
    case WM_VSCROLL: {
      uintptr_t to = top_;
      int rows = std::max(1, VisibleRows() - 1);
      switch (LOWORD(static_cast<DWORD>(wParam))) {
        case SB_LINEUP:
          // A line is a page of one row, so the case runs on into the page code.
          rows = 1;
          [[fallthrough]];
        case SB_PAGEUP:
          for (int k = 0; k < rows && to && PrevVisible(to); ++k) to = PrevVisible(to);
          break;
        case SB_LINEDOWN:
          rows = 1;
          [[fallthrough]];
        case SB_PAGEDOWN:
          for (int k = 0; k < rows && to && NextVisible(to); ++k) to = NextVisible(to);
          break;
        case SB_TOP:
          to = Root().first;
          break;
        case SB_BOTTOM:
          to = LastVisible();
          break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: {
          // The thumb counts rows from the first item, so the new top is found by walking down
          // that many.
          int row = ThumbPos(hwnd, wParam);
          to = Root().first;
          for (int k = 0; k < row && to && NextVisible(to); ++k) to = NextVisible(to);
          break;
        }
        default:
          break;
      }
      ScrollTo(to);
      return 0;
    }
    case WM_MOUSEWHEEL: {
      // The rows of the other lists: three a notch, one for any smaller turn.
      const long long steps = WheelRows(wParam);
      uintptr_t to = top_;
      for (int k = 0; k < std::abs(steps) && to; ++k) {
        // A positive count moves down, a negative one up; the walk stops at either end of the
        // tree.
        uintptr_t n = steps > 0 ? NextVisible(to) : PrevVisible(to);
        if (!n) break;
        to = n;
      }
      ScrollTo(to);
      return 0;
    }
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
    case WM_ENABLE:
      Redraw();
      break;
    case WM_PAINT:
      Paint();
      return 0;
    case WM_DESTROY:
      // Ends an open edit without keeping its text, then deletes the items one by one so that the
      // parent window gets TVN_DELETEITEMA for them and can free what it tied to them.
      if (edit_) EndEdit(true);
      while (Root().first) Delete(Root().first, true);
      break;
    default:
      break;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

void RegisterTreeView() { RegisterControlClass(WC_TREEVIEWA, StateProc<Tree>); }

}  // namespace platform::controls
