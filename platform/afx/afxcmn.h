// The common controls as class-library objects (platform/controls/commctrl.h):
// image lists, tree and list views, header, tab, spin, slider, progress,
// tooltips, the extended combo box, the scroll bar and the check list box.
//
// Each window class wraps its control through the control's messages;
// Create makes a child window of the control's class. Objects handed out
// for windows the control makes itself (the label edit, the list view's
// header, the extended combo box's combo box) belong to the wrapper and
// follow the window they stand for.
#pragma once

#include <memory>

#include "platform/afx/afxwin.h"
#include "platform/controls/commctrl.h"

class CImageList : public CObject {
  DECLARE_DYNAMIC(CImageList)
 public:
  CImageList() = default;
  ~CImageList() override;
  // Copying is deleted so that one handle never ends up in two objects that each take themselves
  // for its owner.
  CImageList(const CImageList&) = delete;
  CImageList& operator=(const CImageList&) = delete;

  // The object that holds a handle: its owner when there is one, otherwise a
  // wrapper kept until AfxDeleteTempImageLists that never destroys it.
  static CImageList* FromHandle(HIMAGELIST list);
  // The initial and grow counts are about room, not content: a new list holds no images until some
  // are added, and grow is how many images the list makes space for when it runs out.
  BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
  // Masked images from a bitmap resource of the program, cut every cx pixels.
  BOOL Create(UINT bitmapId, int cx, int grow, COLORREF mask);
  BOOL Attach(HIMAGELIST list);
  // Hands the handle over to the caller, who must then destroy the list or attach it to another
  // object.
  HIMAGELIST Detach();
  BOOL DeleteImageList();
  // Reads the member directly, so it needs a real object. The result is null while the object
  // holds no list.
  HIMAGELIST GetSafeHandle() const { return m_hImageList; }
  operator HIMAGELIST() const { return m_hImageList; }  // NOLINT

  int GetImageCount() const { return ImageList_GetImageCount(m_hImageList); }
  // Raising the count adds slots whose pictures are undefined until Replace fills them, while
  // lowering it drops images from the end.
  BOOL SetImageCount(UINT count) { return ImageList_SetImageCount(m_hImageList, count); }
  // The bitmap may be a strip: it is cut by the list's image width, so a bitmap 64 pixels wide
  // adds four images to a list of 16-pixel ones. The result is the index of the first new image,
  // or -1 on failure.
  int Add(CBitmap* image, CBitmap* mask);
  int Add(CBitmap* image, COLORREF mask);
  BOOL Replace(int i, CBitmap* image, CBitmap* mask);
  // Images after i move down by one, so indexes stored in tree or list items may then name a
  // different picture. An index of -1 removes every image.
  BOOL Remove(int i) { return ImageList_Remove(m_hImageList, i); }
  BOOL Draw(CDC* dc, int i, POINT pt, UINT style);
  // Returns the previous colour. CLR_NONE makes the list draw its images transparently through
  // their masks.
  COLORREF SetBkColor(COLORREF color) { return ImageList_SetBkColor(m_hImageList, color); }
  COLORREF GetBkColor() const { return ImageList_GetBkColor(m_hImageList); }
  // Overlay numbers count from 1, unlike image indexes. An item shows the overlay through
  // INDEXTOOVERLAYMASK of that number in its state or draw style.
  BOOL SetOverlayImage(int image, int overlay) { return ImageList_SetOverlayImage(m_hImageList, image, overlay); }

  // Null while the object holds no list. The inline methods above pass it straight to the
  // ImageList functions.
  HIMAGELIST m_hImageList = nullptr;
};
// Pointers that FromHandle returned for handles without an owner are dead after this call, so keep
// the handle, not the pointer, across it.
void AfxDeleteTempImageLists();

class CTreeCtrl : public CWnd {
  DECLARE_DYNAMIC(CTreeCtrl)
 public:
  CTreeCtrl();
  ~CTreeCtrl() override;
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

  HTREEITEM InsertItem(const TVINSERTSTRUCTA* insert);
  HTREEITEM InsertItem(UINT mask, LPCSTR text, int image, int selectedImage, UINT state, UINT stateMask, LPARAM data,
                       HTREEITEM parent, HTREEITEM after);
  // With the defaults the item goes in at the top level, after the items already there.
  HTREEITEM InsertItem(LPCSTR text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
  HTREEITEM InsertItem(LPCSTR text, int image, int selectedImage, HTREEITEM parent = TVI_ROOT,
                       HTREEITEM after = TVI_LAST);
  // The item's whole subtree goes with it, so handles of its descendants become invalid too.
  BOOL DeleteItem(HTREEITEM item) { return static_cast<BOOL>(SendMessage(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item))); }
  // TVI_ROOT stands for the invisible parent of the top-level items, so deleting it empties the
  // tree in one message.
  BOOL DeleteAllItems() { return DeleteItem(TVI_ROOT); }
  BOOL Expand(HTREEITEM item, UINT code) { return static_cast<BOOL>(SendMessage(TVM_EXPAND, code, reinterpret_cast<LPARAM>(item))); }
  // The caller fills in hItem and mask first. When the mask has TVIF_TEXT, pszText and cchTextMax
  // must also describe a buffer for the text.
  BOOL GetItem(TVITEMA* item) const { return static_cast<BOOL>(SendMessage(TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(item))); }
  BOOL SetItem(TVITEMA* item) { return static_cast<BOOL>(SendMessage(TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(item))); }
  BOOL SetItem(HTREEITEM item, UINT mask, LPCSTR text, int image, int selectedImage, UINT state, UINT stateMask,
               LPARAM data);
  CString GetItemText(HTREEITEM item) const;
  BOOL SetItemText(HTREEITEM item, LPCSTR text);
  DWORD_PTR GetItemData(HTREEITEM item) const;
  BOOL SetItemData(HTREEITEM item, DWORD_PTR data);
  BOOL GetItemImage(HTREEITEM item, int& image, int& selectedImage) const;
  BOOL SetItemImage(HTREEITEM item, int image, int selectedImage);
  // Only the bits named in mask are of interest to the caller, for example TVIS_EXPANDED to learn
  // whether the item is open.
  UINT GetItemState(HTREEITEM item, UINT mask) const {
    return static_cast<UINT>(SendMessage(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), mask));
  }
  BOOL SetItemState(HTREEITEM item, UINT state, UINT mask);
  BOOL ItemHasChildren(HTREEITEM item) const;

  // The shared step behind the walking methods below: code picks the relation, and the result is
  // null when there is no such item. To visit the children of an item, start with GetChildItem and
  // call GetNextSiblingItem until it returns null.
  HTREEITEM GetNextItem(HTREEITEM item, UINT code) const {
    return reinterpret_cast<HTREEITEM>(SendMessage(TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
  }
  HTREEITEM GetChildItem(HTREEITEM item) const { return GetNextItem(item, TVGN_CHILD); }
  HTREEITEM GetNextSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXT); }
  HTREEITEM GetPrevSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PREVIOUS); }
  HTREEITEM GetParentItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PARENT); }
  // This relation belongs to the tree as a whole, not to an item, so null is passed as the
  // starting item. The selected, drop-highlighted and root lookups do the same.
  HTREEITEM GetFirstVisibleItem() const { return GetNextItem(nullptr, TVGN_FIRSTVISIBLE); }
  // Visible here means not hidden under a collapsed parent, so the item found may still lie
  // outside the window. The starting item must itself be visible.
  HTREEITEM GetNextVisibleItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXTVISIBLE); }
  HTREEITEM GetPrevVisibleItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PREVIOUSVISIBLE); }
  HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
  HTREEITEM GetDropHilightItem() const { return GetNextItem(nullptr, TVGN_DROPHILITE); }
  HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
  // One message serves three purposes, chosen by code: moving the selection, marking a drop
  // target, or scrolling an item to the top. A null item with TVGN_CARET or TVGN_DROPHILITE clears
  // that mark, so call SelectDropTarget with null when a drag ends.
  BOOL Select(HTREEITEM item, UINT code) { return static_cast<BOOL>(SendMessage(TVM_SELECTITEM, code, reinterpret_cast<LPARAM>(item))); }
  BOOL SelectItem(HTREEITEM item) { return Select(item, TVGN_CARET); }
  BOOL SelectDropTarget(HTREEITEM item) { return Select(item, TVGN_DROPHILITE); }
  BOOL SelectSetFirstVisible(HTREEITEM item) { return Select(item, TVGN_FIRSTVISIBLE); }

  CImageList* GetImageList(int which) const;
  CImageList* SetImageList(CImageList* list, int which);
  HTREEITEM HitTest(CPoint pt, UINT* flags = nullptr) const;
  // The caller sets pt in client coordinates. The control fills in flags and hItem, and the result
  // is null when the point is on no item. Check the flags before treating a hit as a click on the
  // label, since the button and indent also belong to the item's row.
  HTREEITEM HitTest(TVHITTESTINFO* info) const {
    return reinterpret_cast<HTREEITEM>(SendMessage(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(info)));
  }
  CEdit* EditLabel(HTREEITEM item);
  CEdit* GetEditControl() const;
  // TRUE drops what the user typed, and FALSE ends the edit with the text offered to the parent as
  // the new label.
  BOOL EndEditLabelNow(BOOL cancel) { return static_cast<BOOL>(SendMessage(TVM_ENDEDITLABELNOW, cancel)); }
  UINT GetCount() const { return static_cast<UINT>(SendMessage(TVM_GETCOUNT)); }
  UINT GetVisibleCount() const { return static_cast<UINT>(SendMessage(TVM_GETVISIBLECOUNT)); }
  UINT GetIndent() const { return static_cast<UINT>(SendMessage(TVM_GETINDENT)); }
  void SetIndent(UINT indent) { SendMessage(TVM_SETINDENT, indent); }
  BOOL GetItemRect(HTREEITEM item, LPRECT rect, BOOL textOnly) const;
  // Sorts by label and only the direct children of item, because the recursion argument is 0.
  // Grandchildren keep their order.
  BOOL SortChildren(HTREEITEM item) { return static_cast<BOOL>(SendMessage(TVM_SORTCHILDREN, 0, reinterpret_cast<LPARAM>(item))); }
  // The callback receives the data values of the two items, not their handles, so each child needs
  // data that leads to its sort key.
  BOOL SortChildrenCB(TVSORTCB* sort) { return static_cast<BOOL>(SendMessage(TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(sort))); }
  // Opens parents and scrolls as needed. The result is nonzero only when the control scrolled
  // without expanding anything, so FALSE does not mean failure.
  BOOL EnsureVisible(HTREEITEM item) { return static_cast<BOOL>(SendMessage(TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item))); }

 private:
  std::unique_ptr<CEdit> m_edit;  // the label edit's object
  // Being const, it can change the object m_edit points to but cannot put a new object into
  // m_edit.
  CEdit* EditObject(HWND edit) const;
};

class CHeaderCtrl : public CWnd {
  DECLARE_DYNAMIC(CHeaderCtrl)
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int GetItemCount() const { return static_cast<int>(SendMessage(HDM_GETITEMCOUNT)); }
  // The result is the index the new item got, or -1 on failure. The mask in the item says which of
  // its fields the control reads.
  int InsertItem(int i, HDITEMA* item) { return static_cast<int>(SendMessage(HDM_INSERTITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item))); }
  BOOL DeleteItem(int i) { return static_cast<BOOL>(SendMessage(HDM_DELETEITEM, static_cast<WPARAM>(i))); }
  BOOL GetItem(int i, HDITEMA* item) const { return static_cast<BOOL>(SendMessage(HDM_GETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item))); }
  BOOL SetItem(int i, HDITEMA* item) { return static_cast<BOOL>(SendMessage(HDM_SETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item))); }
  BOOL GetItemRect(int i, LPRECT rect) const { return static_cast<BOOL>(SendMessage(HDM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(rect))); }
  CImageList* SetImageList(CImageList* list);
  CImageList* GetImageList() const;
};

class CListCtrl : public CWnd {
  DECLARE_DYNAMIC(CListCtrl)
 public:
  CListCtrl();
  ~CListCtrl() override;
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

  int InsertColumn(int col, const LVCOLUMNA* column);
  int InsertColumn(int col, LPCSTR heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1);
  BOOL DeleteColumn(int col) { return static_cast<BOOL>(SendMessage(LVM_DELETECOLUMN, static_cast<WPARAM>(col))); }
  BOOL GetColumn(int col, LVCOLUMNA* column) const {
    return static_cast<BOOL>(SendMessage(LVM_GETCOLUMNA, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(column)));
  }
  BOOL SetColumn(int col, const LVCOLUMNA* column) {
    return static_cast<BOOL>(SendMessage(LVM_SETCOLUMNA, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(column)));
  }
  int GetColumnWidth(int col) const { return static_cast<int>(SendMessage(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(col))); }
  // The width travels in the low word, so it is cut to 16 bits: 120 is sent as 0x00000078, and
  // LVSCW_AUTOSIZE, which is -1, as 0x0000FFFF.
  BOOL SetColumnWidth(int col, int width) {
    return static_cast<BOOL>(SendMessage(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(col), MAKELPARAM(static_cast<WORD>(width), 0)));
  }

  // Use the returned index for later calls: a control with a sorting style may place the item
  // elsewhere than asked, and -1 means failure. The new item must have iSubItem 0; texts of
  // further columns are set afterwards.
  int InsertItem(const LVITEMA* item) { return static_cast<int>(SendMessage(LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(item))); }
  int InsertItem(int i, LPCSTR text);
  int InsertItem(int i, LPCSTR text, int image);
  int InsertItem(UINT mask, int i, LPCSTR text, UINT state, UINT stateMask, int image, LPARAM data);
  // Items after i move down by one. When deleting several, go from the highest index to the lowest
  // so that the remaining indexes stay valid.
  BOOL DeleteItem(int i) { return static_cast<BOOL>(SendMessage(LVM_DELETEITEM, static_cast<WPARAM>(i))); }
  BOOL DeleteAllItems() { return static_cast<BOOL>(SendMessage(LVM_DELETEALLITEMS)); }
  int GetItemCount() const { return static_cast<int>(SendMessage(LVM_GETITEMCOUNT)); }
  // For an ordinary list this only reserves room ahead of many inserts. For an LVS_OWNERDATA list
  // it sets the real number of items.
  void SetItemCount(int count) { SendMessage(LVM_SETITEMCOUNT, static_cast<WPARAM>(count)); }
  // The caller sets iItem, iSubItem and mask, and for LVIF_TEXT also a buffer and its size. State
  // is returned only for the bits set in stateMask.
  BOOL GetItem(LVITEMA* item) const { return static_cast<BOOL>(SendMessage(LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(item))); }
  BOOL SetItem(const LVITEMA* item) { return static_cast<BOOL>(SendMessage(LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(item))); }
  BOOL SetItem(int i, int subItem, UINT mask, LPCSTR text, int image, UINT state, UINT stateMask, LPARAM data);
  CString GetItemText(int i, int subItem) const;
  int GetItemText(int i, int subItem, LPSTR buffer, int size) const;
  BOOL SetItemText(int i, int subItem, LPCSTR text);
  DWORD_PTR GetItemData(int i) const;
  BOOL SetItemData(int i, DWORD_PTR data);
  UINT GetItemState(int i, UINT mask) const { return static_cast<UINT>(SendMessage(LVM_GETITEMSTATE, static_cast<WPARAM>(i), mask)); }
  BOOL SetItemState(int i, UINT state, UINT mask);
  // The search starts after i, so i itself is skipped: -1 begins at the first item, and passing
  // back each result continues the walk until -1 is returned.
  int GetNextItem(int i, int flags) const { return static_cast<int>(SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(i), flags)); }
  // Walks the selected items: a position, then each item in turn.
  POSITION GetFirstSelectedItemPosition() const;
  // Takes pos by reference because it moves it on with each call. Check that pos is not null
  // before calling, and do not delete items during the walk, since that shifts the indexes still
  // to come.
  int GetNextSelectedItem(POSITION& pos) const;
  UINT GetSelectedCount() const { return static_cast<UINT>(SendMessage(LVM_GETSELECTEDCOUNT)); }
  int GetSelectionMark() const { return static_cast<int>(SendMessage(LVM_GETSELECTIONMARK)); }
  // The mark is the item from which a multiple selection extends; -1 removes it. Setting it
  // selects nothing, and the old mark is returned.
  int SetSelectionMark(int i) { return static_cast<int>(SendMessage(LVM_SETSELECTIONMARK, 0, i)); }
  // The start item is left out of the search, so after a match at 4, passing 4 goes on from item
  // 5. The default of -1 searches from item 0, and -1 comes back when nothing matches.
  int FindItem(LVFINDINFOA* find, int start = -1) const {
    return static_cast<int>(SendMessage(LVM_FINDITEMA, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(find)));
  }
  BOOL GetItemRect(int i, LPRECT rect, UINT code) const;
  BOOL GetItemPosition(int i, LPPOINT pt) const {
    return static_cast<BOOL>(SendMessage(LVM_GETITEMPOSITION, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(pt)));
  }
  int HitTest(CPoint pt, UINT* flags = nullptr) const;
  int HitTest(LVHITTESTINFO* info) const { return static_cast<int>(SendMessage(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(info))); }
  // Fills in iSubItem as well as iItem, so it can tell which column of a report view was hit,
  // where HitTest finds only the item.
  int SubItemHitTest(LVHITTESTINFO* info) { return static_cast<int>(SendMessage(LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(info))); }
  // With partialOK set, an item that already shows in part is left where it is; with FALSE the
  // list scrolls until the item shows whole.
  BOOL EnsureVisible(int i, BOOL partialOK) { return static_cast<BOOL>(SendMessage(LVM_ENSUREVISIBLE, static_cast<WPARAM>(i), partialOK)); }
  // The compare function receives the data values of two items, with data as its third argument.
  // Items without distinct data cannot be told apart by it, and indexes kept from before the sort
  // no longer name the same items.
  BOOL SortItems(PFNLVCOMPARE compare, DWORD_PTR data) {
    return static_cast<BOOL>(SendMessage(LVM_SORTITEMS, data, reinterpret_cast<LPARAM>(compare)));
  }
  CImageList* SetImageList(CImageList* list, int which);
  CImageList* GetImageList(int which) const;
  // The mask argument is 0, which makes the control replace the full set of extended styles. To
  // add one, combine it with GetExtendedStyle() first, or the others are switched off. The old set
  // is returned.
  DWORD SetExtendedStyle(DWORD style) { return static_cast<DWORD>(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, style)); }
  DWORD GetExtendedStyle() const { return static_cast<DWORD>(SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE)); }
  CHeaderCtrl* GetHeaderCtrl();
  CEdit* EditLabel(int i);
  CEdit* GetEditControl() const;
  int GetTopIndex() const { return static_cast<int>(SendMessage(LVM_GETTOPINDEX)); }
  // Counts only items that fit whole in list and report views. In the icon views the control
  // returns the total number of items instead.
  int GetCountPerPage() const { return static_cast<int>(SendMessage(LVM_GETCOUNTPERPAGE)); }
  // Measures the text alone. A column needs extra room for its margins, or a text of just this
  // width is cut short.
  int GetStringWidth(LPCSTR text) const { return static_cast<int>(SendMessage(LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>(text))); }
  BOOL SetBkColor(COLORREF c) { return static_cast<BOOL>(SendMessage(LVM_SETBKCOLOR, 0, static_cast<LPARAM>(c))); }
  COLORREF GetBkColor() const { return static_cast<COLORREF>(SendMessage(LVM_GETBKCOLOR)); }
  BOOL SetTextColor(COLORREF c) { return static_cast<BOOL>(SendMessage(LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(c))); }
  COLORREF GetTextColor() const { return static_cast<COLORREF>(SendMessage(LVM_GETTEXTCOLOR)); }
  BOOL SetTextBkColor(COLORREF c) { return static_cast<BOOL>(SendMessage(LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(c))); }
  // Only marks the items from first to last, both included, for painting. They are drawn at the
  // next WM_PAINT, so call UpdateWindow when they must show at once.
  BOOL RedrawItems(int first, int last) { return static_cast<BOOL>(SendMessage(LVM_REDRAWITEMS, static_cast<WPARAM>(first), last)); }
  BOOL Update(int i) { return static_cast<BOOL>(SendMessage(LVM_UPDATE, static_cast<WPARAM>(i))); }
  BOOL Arrange(UINT code) { return static_cast<BOOL>(SendMessage(LVM_ARRANGE, code)); }

 private:
  std::unique_ptr<CEdit> m_edit;
  std::unique_ptr<CHeaderCtrl> m_header;
  // Const like GetEditControl, so neither can replace the object in m_edit; they can only work on
  // the one it already holds.
  CEdit* EditObject(HWND edit) const;
};

class CTabCtrl : public CWnd {
  DECLARE_DYNAMIC(CTabCtrl)
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  LONG InsertItem(int i, TCITEMA* item) {
    return static_cast<LONG>(SendMessage(TCM_INSERTITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item)));
  }
  LONG InsertItem(int i, LPCSTR text);
  LONG InsertItem(int i, LPCSTR text, int image);
  BOOL DeleteItem(int i) { return static_cast<BOOL>(SendMessage(TCM_DELETEITEM, static_cast<WPARAM>(i))); }
  BOOL DeleteAllItems() { return static_cast<BOOL>(SendMessage(TCM_DELETEALLITEMS)); }
  BOOL GetItem(int i, TCITEMA* item) const {
    return static_cast<BOOL>(SendMessage(TCM_GETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item)));
  }
  BOOL SetItem(int i, TCITEMA* item) {
    return static_cast<BOOL>(SendMessage(TCM_SETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item)));
  }
  int GetItemCount() const { return static_cast<int>(SendMessage(TCM_GETITEMCOUNT)); }
  int GetCurSel() const { return static_cast<int>(SendMessage(TCM_GETCURSEL)); }
  // Returns the tab selected before, or -1. The control sends no TCN_SELCHANGE for a selection
  // made this way, so the caller must switch the page itself.
  int SetCurSel(int i) { return static_cast<int>(SendMessage(TCM_SETCURSEL, static_cast<WPARAM>(i))); }
  int GetCurFocus() const { return static_cast<int>(SendMessage(TCM_GETCURFOCUS)); }
  // Without TCS_BUTTONS, moving the focus also selects the tab and sends the change notifications,
  // unlike SetCurSel. With TCS_BUTTONS, focus and selection can be on different tabs.
  void SetCurFocus(int i) { SendMessage(TCM_SETCURFOCUS, static_cast<WPARAM>(i)); }
  BOOL GetItemRect(int i, LPRECT rect) const {
    return static_cast<BOOL>(SendMessage(TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(rect)));
  }
  int HitTest(TCHITTESTINFO* info) const { return static_cast<int>(SendMessage(TCM_HITTEST, 0, reinterpret_cast<LPARAM>(info))); }
  // Converts rect in place. TRUE turns the wanted page area into the window rectangle that holds
  // it with the tabs, and FALSE turns the window rectangle into the area left for the page.
  void AdjustRect(BOOL larger, LPRECT rect) { SendMessage(TCM_ADJUSTRECT, larger, reinterpret_cast<LPARAM>(rect)); }
  CSize SetItemSize(CSize size);
  int GetRowCount() const { return static_cast<int>(SendMessage(TCM_GETROWCOUNT)); }
  CImageList* SetImageList(CImageList* list);
  CImageList* GetImageList() const;
};

class CSpinButtonCtrl : public CWnd {
  DECLARE_DYNAMIC(CSpinButtonCtrl)
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // The upper limit goes in the low word and the lower in the high word, so a range of 1 to 10 is
  // sent as 0x0001000A. An upper limit below the lower one is allowed and reverses the arrows.
  void SetRange(short lower, short upper) { SendMessage(UDM_SETRANGE, 0, MAKELPARAM(static_cast<WORD>(upper), static_cast<WORD>(lower))); }
  // Each limit gets a message argument of its own, so values beyond the 16-bit range of SetRange
  // fit.
  void SetRange32(int lower, int upper) { SendMessage(UDM_SETRANGE32, static_cast<WPARAM>(lower), upper); }
  // Packed as in SetRange: the low word is the upper limit and the high word the lower. Cast each
  // word to short to read negative limits.
  DWORD GetRange() const { return static_cast<DWORD>(SendMessage(UDM_GETRANGE)); }
  void GetRange(int& lower, int& upper) const;
  void GetRange32(int& lower, int& upper) const { GetRange(lower, upper); }
  // The old position comes back in 16 bits, and the cast to short restores its sign: 0xFFFB
  // becomes -5 and not 65531. The new position is also cut to 16 bits, so use SetPos32 for larger
  // values.
  int SetPos(int pos) { return static_cast<int>(static_cast<short>(SendMessage(UDM_SETPOS, 0, MAKELPARAM(static_cast<WORD>(pos), 0)))); }
  int GetPos() const { return static_cast<int>(SendMessage(UDM_GETPOS)); }
  int SetPos32(int pos) { return static_cast<int>(SendMessage(UDM_SETPOS32, 0, pos)); }
  // When error is given, the control sets it to nonzero if the position could not be read, which a
  // return value of 0 alone would not show.
  int GetPos32(BOOL* error = nullptr) const { return static_cast<int>(SendMessage(UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(error))); }
  CWnd* SetBuddy(CWnd* buddy);
  CWnd* GetBuddy() const;
  int SetBase(int base) { return static_cast<int>(SendMessage(UDM_SETBASE, static_cast<WPARAM>(base))); }
  UINT GetBase() const { return static_cast<UINT>(SendMessage(UDM_GETBASE)); }
  // The accel array holds count entries sorted by nSec, rising. With entries of 0 seconds by 1 and
  // 2 seconds by 5, a held arrow steps by 1 at first and by 5 after two seconds.
  BOOL SetAccel(int count, UDACCEL* accel) {
    return static_cast<BOOL>(SendMessage(UDM_SETACCEL, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(accel)));
  }
  UINT GetAccel(int count, UDACCEL* accel) const {
    return static_cast<UINT>(SendMessage(UDM_GETACCEL, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(accel)));
  }
};

class CSliderCtrl : public CWnd {
  DECLARE_DYNAMIC(CSliderCtrl)
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int GetPos() const { return static_cast<int>(SendMessage(TBM_GETPOS)); }
  // The TRUE makes the control redraw the thumb at its new place at once.
  void SetPos(int pos) { SendMessage(TBM_SETPOS, TRUE, pos); }
  void GetRange(int& minPos, int& maxPos) const;
  int GetRangeMin() const { return static_cast<int>(SendMessage(TBM_GETRANGEMIN)); }
  int GetRangeMax() const { return static_cast<int>(SendMessage(TBM_GETRANGEMAX)); }
  void SetRange(int minPos, int maxPos, BOOL redraw = FALSE);
  void SetRangeMin(int minPos, BOOL redraw = FALSE) { SendMessage(TBM_SETRANGEMIN, redraw, minPos); }
  void SetRangeMax(int maxPos, BOOL redraw = FALSE) { SendMessage(TBM_SETRANGEMAX, redraw, maxPos); }
  // Takes effect only with TBS_AUTOTICKS. In a range of 0 to 100, a frequency of 10 puts a mark at
  // every tenth position.
  void SetTicFreq(int freq) { SendMessage(TBM_SETTICFREQ, static_cast<WPARAM>(freq)); }
  BOOL SetTic(int pos) { return static_cast<BOOL>(SendMessage(TBM_SETTIC, 0, pos)); }
  // Removes the marks in between; those at the two ends of the range stay.
  void ClearTics(BOOL redraw = FALSE) { SendMessage(TBM_CLEARTICS, redraw); }
  UINT GetNumTics() const { return static_cast<UINT>(SendMessage(TBM_GETNUMTICS)); }
  // The page size is the step for Page Up, Page Down and clicks in the channel, while the line
  // size is the step for the arrow keys. Both setters return the previous size.
  int SetPageSize(int size) { return static_cast<int>(SendMessage(TBM_SETPAGESIZE, 0, size)); }
  int GetPageSize() const { return static_cast<int>(SendMessage(TBM_GETPAGESIZE)); }
  int SetLineSize(int size) { return static_cast<int>(SendMessage(TBM_SETLINESIZE, 0, size)); }
  int GetLineSize() const { return static_cast<int>(SendMessage(TBM_GETLINESIZE)); }
  void SetSelection(int minPos, int maxPos);
  void GetSelection(int& minPos, int& maxPos) const;
  void ClearSel(BOOL redraw = FALSE) { SendMessage(TBM_CLEARSEL, redraw); }
  void GetThumbRect(LPRECT rect) const { SendMessage(TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(rect)); }
  void GetChannelRect(LPRECT rect) const { SendMessage(TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(rect)); }
  // The left flag picks the end of the slider: TRUE is the left of a horizontal slider or the top
  // of a vertical one, and FALSE the other end.
  CWnd* SetBuddy(CWnd* buddy, BOOL left = TRUE);
  CWnd* GetBuddy(BOOL left = TRUE) const;
};

class CProgressCtrl : public CWnd {
  DECLARE_DYNAMIC(CProgressCtrl)
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // Here the lower limit goes in the low word, the reverse of the spin button: 0 to 100 is sent as
  // 0x00640000.
  void SetRange(short lower, short upper) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(static_cast<WORD>(lower), static_cast<WORD>(upper))); }
  void SetRange32(int lower, int upper) { SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(lower), upper); }
  void GetRange(int& lower, int& upper) const;
  int SetPos(int pos) { return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(pos))); }
  int GetPos() const { return static_cast<int>(SendMessage(PBM_GETPOS)); }
  int OffsetPos(int delta) { return static_cast<int>(SendMessage(PBM_DELTAPOS, static_cast<WPARAM>(delta))); }
  int SetStep(int step) { return static_cast<int>(SendMessage(PBM_SETSTEP, static_cast<WPARAM>(step))); }
  // Moves by the amount given to SetStep, which is 10 until set, and returns the position before
  // the move. Passing the maximum makes the bar start over from the beginning.
  int StepIt() { return static_cast<int>(SendMessage(PBM_STEPIT)); }
  COLORREF SetBarColor(COLORREF c) { return static_cast<COLORREF>(SendMessage(PBM_SETBARCOLOR, 0, static_cast<LPARAM>(c))); }
  COLORREF SetBkColor(COLORREF c) { return static_cast<COLORREF>(SendMessage(PBM_SETBKCOLOR, 0, static_cast<LPARAM>(c))); }
};

class CToolTipCtrl : public CWnd {
  DECLARE_DYNAMIC(CToolTipCtrl)
 public:
  // A tip owned by parent's top-level window.
  BOOL Create(CWnd* parent, DWORD style = 0);
  // A window tool (no rectangle and no id: the tool is the window, which
  // hover reaches by itself) or a rectangle of a window with an id.
  BOOL AddTool(CWnd* wnd, LPCSTR text = LPSTR_TEXTCALLBACKA, LPCRECT rect = nullptr, UINT_PTR id = 0);
  BOOL AddTool(CWnd* wnd, UINT textId, LPCRECT rect = nullptr, UINT_PTR id = 0);
  // A tool is found by its window and id together, so pass the same pair that AddTool received.
  // The same holds for the text, rectangle and info methods below.
  void DelTool(CWnd* wnd, UINT_PTR id = 0);
  void UpdateTipText(LPCSTR text, CWnd* wnd, UINT_PTR id = 0);
  void UpdateTipText(UINT textId, CWnd* wnd, UINT_PTR id = 0);
  void GetText(CString& text, CWnd* wnd, UINT_PTR id = 0) const;
  void SetToolRect(CWnd* wnd, UINT_PTR id, LPCRECT rect);
  BOOL GetToolInfo(TOOLINFOA* info, CWnd* wnd, UINT_PTR id = 0) const;
  void SetToolInfo(TOOLINFOA* info) { SendMessage(TTM_SETTOOLINFOA, 0, reinterpret_cast<LPARAM>(info)); }
  int GetToolCount() const { return static_cast<int>(SendMessage(TTM_GETTOOLCOUNT)); }
  // FALSE keeps the tools registered and merely stops tips from showing.
  void Activate(BOOL active) { SendMessage(TTM_ACTIVATE, active); }
  // For tools whose window the control does not watch itself, pass mouse messages here before they
  // are dispatched, or their tips do not appear.
  void RelayEvent(LPMSG msg) { SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg)); }
  void Pop() { SendMessage(TTM_POP); }
  void Update() { SendMessage(TTM_UPDATE); }
  // TTDT_AUTOMATIC derives all three times from the initial one: 500 gives a 500 ms wait, 5000 ms
  // of showing and 100 ms between neighbouring tools.
  void SetDelayTime(UINT ms) { SendMessage(TTM_SETDELAYTIME, TTDT_AUTOMATIC, static_cast<LPARAM>(ms)); }
  // Sets just the time named by which; -1 puts that one back to its default.
  void SetDelayTime(DWORD which, int ms) { SendMessage(TTM_SETDELAYTIME, which, ms); }
  int GetDelayTime(DWORD which) const { return static_cast<int>(SendMessage(TTM_GETDELAYTIME, which)); }
  // Setting a width also lets a tip break into several lines, at newlines in its text too. A width
  // of -1 removes the limit. The previous width is returned.
  int SetMaxTipWidth(int width) { return static_cast<int>(SendMessage(TTM_SETMAXTIPWIDTH, 0, width)); }
  void SetTipBkColor(COLORREF c) { SendMessage(TTM_SETTIPBKCOLOR, c); }
  void SetTipTextColor(COLORREF c) { SendMessage(TTM_SETTIPTEXTCOLOR, c); }

 private:
  static TOOLINFOA ToolOf(CWnd* wnd, UINT_PTR id);
};

class CComboBoxEx : public CComboBox {
  DECLARE_DYNAMIC(CComboBoxEx)
 public:
  CComboBoxEx();
  ~CComboBoxEx() override;
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // An iItem of -1 appends the item. The result is its index, or -1 on failure.
  int InsertItem(const COMBOBOXEXITEMA* item) {
    return static_cast<int>(SendMessage(CBEM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(item)));
  }
  // Returns the number of items left, not a success flag, so 0 is a good result when the last item
  // goes. A bad index gives CB_ERR.
  int DeleteItem(int i) { return static_cast<int>(SendMessage(CBEM_DELETEITEM, static_cast<WPARAM>(i))); }
  BOOL GetItem(COMBOBOXEXITEMA* item) const {
    return static_cast<BOOL>(SendMessage(CBEM_GETITEMA, 0, reinterpret_cast<LPARAM>(item)));
  }
  BOOL SetItem(const COMBOBOXEXITEMA* item) {
    return static_cast<BOOL>(SendMessage(CBEM_SETITEMA, 0, reinterpret_cast<LPARAM>(item)));
  }
  CImageList* SetImageList(CImageList* list);
  CImageList* GetImageList() const;
  CComboBox* GetComboBoxCtrl() const;
  // The result is null, so callers must check it before use.
  CEdit* GetEditCtrl() const { return nullptr; }  // the drop-down list has no edit of its own
  // Only bits set in mask change, and a mask of 0 applies the full style value. The mask comes
  // first, and CListCtrl's method of the same name has none.
  DWORD SetExtendedStyle(DWORD mask, DWORD style) { return static_cast<DWORD>(SendMessage(CBEM_SETEXTENDEDSTYLE, mask, style)); }
  DWORD GetExtendedStyle() const { return static_cast<DWORD>(SendMessage(CBEM_GETEXTENDEDSTYLE)); }
  BOOL HasEditChanged() { return static_cast<BOOL>(SendMessage(CBEM_HASEDITCHANGED)); }

 private:
  // Mutable so that the const GetComboBoxCtrl can still put an object here.
  mutable std::unique_ptr<CComboBox> m_combo;
};

class CScrollBar : public CWnd {
  DECLARE_DYNAMIC(CScrollBar)
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int GetScrollPos() const { return static_cast<int>(SendMessage(SBM_GETPOS)); }
  int SetScrollPos(int pos, BOOL redraw = TRUE) { return static_cast<int>(SendMessage(SBM_SETPOS, static_cast<WPARAM>(pos), redraw)); }
  void GetScrollRange(LPINT minPos, LPINT maxPos) const {
    SendMessage(SBM_GETRANGE, reinterpret_cast<WPARAM>(minPos), reinterpret_cast<LPARAM>(maxPos));
  }
  void SetScrollRange(int minPos, int maxPos, BOOL redraw = TRUE);
  // The message's own result is the thumb position, where 0 is a proper value that would read as
  // failure, so it is dropped and TRUE is returned in every case.
  BOOL SetScrollInfo(LPSCROLLINFO info, BOOL redraw = TRUE) {
    SendMessage(SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(info));
    return TRUE;
  }
  BOOL GetScrollInfo(LPSCROLLINFO info, UINT mask = SIF_ALL) const;
  // With a page size set, the thumb stops short of the maximum: in a range of 0 to 99 with a page
  // of 10, the last position is 99 - (10 - 1) = 90.
  int GetScrollLimit() const;
  // The bar is a window of its own, so showing or hiding it means showing or hiding that window.
  void ShowScrollBar(BOOL show = TRUE) { ShowWindow(show ? SW_SHOW : SW_HIDE); }
};

// A list box with a check box before each item (an owner-drawn list box the
// control draws itself).
class CCheckListBox : public CListBox {
  DECLARE_DYNAMIC(CCheckListBox)
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // The check style (BS_CHECKBOX, BS_AUTOCHECKBOX, BS_AUTO3STATE, BS_3STATE).
  void SetCheckStyle(UINT style);
  // The button styles are plain numbers, not separate bits, so compare the whole value and do not
  // test it with a mask.
  UINT GetCheckStyle() const;
  // Check states are BST_UNCHECKED, BST_CHECKED and BST_INDETERMINATE; a bad
  // index reads -1 (LB_ERR) and sets nothing.
  void SetCheck(int i, int check);
  // Compare the result with BST_CHECKED instead of using it as a truth value: BST_INDETERMINATE is
  // 2 and a bad index gives -1, and both would count as true.
  int GetCheck(int i) const;
  // Works on one item, apart from enabling the list box window as a whole.
  void Enable(int i, BOOL enabled = TRUE);
  BOOL IsEnabled(int i) const;

 private:
  // A list box attached from a dialog gets its check boxes on first use.
  void EnsureChecks() const;
};
