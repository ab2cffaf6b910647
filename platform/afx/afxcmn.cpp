// The common controls as class-library objects.
#include "platform/afx/afxcmn.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

// Wraps the common controls in objects whose methods mostly pack their arguments into a Win32
// structure and send one message, so the control's window holds the state and little is cached
// here. Control windows are made through MakeControl, with tooltips going their own way because
// they are popups. Handles that come back from a control are turned into objects in two ways.
// Image lists go through CImageList::FromHandle, which looks in a map of owners and then in a map
// of temporary wrappers. Child windows such as a label editor go through Follow, which keeps one
// reusable wrapper in the parent object.
IMPLEMENT_DYNAMIC(CImageList, CObject)
IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)
IMPLEMENT_DYNAMIC(CHeaderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CListCtrl, CWnd)
IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)
IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)
IMPLEMENT_DYNAMIC(CComboBoxEx, CComboBox)
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)
IMPLEMENT_DYNAMIC(CCheckListBox, CListBox)

namespace {

// Turns the rectangle's edges into a position and size: (10, 20, 110, 45) makes a window 100 wide
// and 25 high. The id travels in the menu argument, which is where Win32 takes a child window's id
// from.
BOOL MakeControl(CWnd& w, LPCSTR cls, DWORD style, const RECT& r, CWnd* parent, UINT id, LPCSTR text = "") {
  return w.CreateEx(0, cls, text, style | WS_CHILD, r.left, r.top, r.right - r.left, r.bottom - r.top,
                    parent ? parent->m_hWnd : nullptr, reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)));
}

// Image lists: the owning object of each handle, and wrappers for handles
// nobody here owns.
std::map<HIMAGELIST, CImageList*>& Owners() {
  // Allocated once and never deleted, so a CImageList with static lifetime can still look itself
  // up here when its destructor runs at exit.
  static auto* owners = new std::map<HIMAGELIST, CImageList*>;
  return *owners;
}

std::map<HIMAGELIST, std::unique_ptr<CImageList>>& Temporaries() {
  static auto* temps = new std::map<HIMAGELIST, std::unique_ptr<CImageList>>;
  return *temps;
}

// Points a child-window object at hwnd (or at nothing), keeping it in obj.
template <typename T>
T* Follow(std::unique_ptr<T>& obj, HWND hwnd) {
  // A null or already destroyed window only empties the wrapper. The object itself stays in obj
  // for the next window, so a pointer handed out earlier remains allocated but may later name a
  // different window, or none.
  if (!hwnd || !IsWindow(hwnd)) {
    if (obj && obj->m_hWnd) obj->Detach();
    return nullptr;
  }
  if (!obj) obj = std::make_unique<T>();
  if (obj->m_hWnd != hwnd) {
    // The old window is let go, not destroyed: it belongs to the control that made it.
    if (obj->m_hWnd) obj->Detach();
    obj->Attach(hwnd);
  }
  return obj.get();
}

// Wraps an image-list handle as it comes back from a message; 0 becomes a null pointer through
// FromHandle.
CImageList* ListOf(LRESULT handle) { return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(handle)); }

}  // namespace

// CImageList.

CImageList::~CImageList() { DeleteImageList(); }

// The registered owner wins over a temporary wrapper, so callers get back the object they
// attached. For a handle with no owner the same wrapper is returned on each call until
// AfxDeleteTempImageLists runs, so such a pointer must not be kept beyond that.
CImageList* CImageList::FromHandle(HIMAGELIST list) {
  if (!list) return nullptr;
  auto it = Owners().find(list);
  if (it != Owners().end()) return it->second;
  auto& temp = Temporaries()[list];
  if (!temp) {
    temp = std::make_unique<CImageList>();
    temp->m_hImageList = list;  // not registered: it never destroys the list
  }
  return temp.get();
}

void AfxDeleteTempImageLists() {
  // Emptying each wrapper first means its destructor finds no handle and leaves the image list
  // alone.
  for (auto& [handle, temp] : Temporaries()) temp->m_hImageList = nullptr;
  Temporaries().clear();
}

// Makes this object the list's owner, which destroys it in DeleteImageList. A null handle is
// refused, which is how a failed ImageList_Create reaches the callers of Create as FALSE. An
// object that already holds a list is refused too, so Create and Attach need an empty one.
BOOL CImageList::Attach(HIMAGELIST list) {
  if (!list || m_hImageList) return FALSE;
  m_hImageList = list;
  Owners()[list] = this;
  return TRUE;
}

// Hands the list to the caller without destroying it; from then on the caller must see to its
// release.
HIMAGELIST CImageList::Detach() {
  HIMAGELIST h = m_hImageList;
  if (h) {
    auto it = Owners().find(h);
    // Only this object's own registration is removed. A temporary wrapper for the same handle must
    // not unregister the real owner.
    if (it != Owners().end() && it->second == this) Owners().erase(it);
  }
  m_hImageList = nullptr;
  return h;
}

BOOL CImageList::DeleteImageList() {
  // Ownership has to be read before Detach, which erases the entry. The count test comes before
  // the lookup because operator[] would add a null entry for an unknown handle.
  bool owned = m_hImageList && Owners().count(m_hImageList) && Owners()[m_hImageList] == this;
  HIMAGELIST h = Detach();
  // A temporary wrapper or an empty object destroys nothing and returns FALSE.
  return owned && h ? ImageList_Destroy(h) : FALSE;
}

BOOL CImageList::Create(int cx, int cy, UINT flags, int initial, int grow) {
  return Attach(ImageList_Create(cx, cy, flags, initial, grow));
}

// Builds the list from a bitmap resource holding a strip of images, each cx wide and as high as
// the bitmap: a 64 by 16 bitmap with cx 16 gives four images. Pixels of the mask colour become
// transparent. The image list copies the pixels, so the local bitmap may go at the end.
BOOL CImageList::Create(UINT bitmapId, int cx, int grow, COLORREF mask) {
  CBitmap bitmap;
  if (!bitmap.LoadBitmap(bitmapId)) return FALSE;
  BITMAP info{};
  GetObjectA(static_cast<HBITMAP>(bitmap), sizeof info, &info);
  // Add returns the index of the first new image, or -1 on failure, hence the test against 0. The
  // list starts with room for one image and is enlarged in steps of grow.
  BOOL ok = Create(cx, info.bmHeight, ILC_COLOR24 | ILC_MASK, 1, grow) && Add(&bitmap, mask) >= 0;
  // A list that was made but could not be filled is destroyed here, so failure does not leave an
  // empty list attached.
  if (!ok) DeleteImageList();
  return ok;
}

int CImageList::Add(CBitmap* image, CBitmap* mask) {
  return ImageList_Add(m_hImageList, static_cast<HBITMAP>(AfxHandleOf(image)), static_cast<HBITMAP>(AfxHandleOf(mask)));
}

int CImageList::Add(CBitmap* image, COLORREF mask) {
  return ImageList_AddMasked(m_hImageList, static_cast<HBITMAP>(AfxHandleOf(image)), mask);
}

BOOL CImageList::Replace(int i, CBitmap* image, CBitmap* mask) {
  return ImageList_Replace(m_hImageList, i, static_cast<HBITMAP>(AfxHandleOf(image)), static_cast<HBITMAP>(AfxHandleOf(mask)));
}

BOOL CImageList::Draw(CDC* dc, int i, POINT pt, UINT style) {
  return ImageList_Draw(m_hImageList, i, AfxHandleOf(dc), pt.x, pt.y, style);
}

// CTreeCtrl.

CTreeCtrl::CTreeCtrl() = default;

CTreeCtrl::~CTreeCtrl() {
  // The edit window belongs to the tree view, so the wrapper gives up its handle before it is
  // destroyed. The list view and the extended combo box do the same for their children.
  if (m_edit && m_edit->m_hWnd) m_edit->Detach();
}

BOOL CTreeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return MakeControl(*this, WC_TREEVIEWA, style, rect, parent, id);
}

HTREEITEM CTreeCtrl::InsertItem(const TVINSERTSTRUCTA* insert) {
  return reinterpret_cast<HTREEITEM>(SendMessage(TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(insert)));
}

// The control reads only the fields that mask names, so the shorter overloads pass zeros for the
// rest.
HTREEITEM CTreeCtrl::InsertItem(UINT mask, LPCSTR text, int image, int selectedImage, UINT state, UINT stateMask,
                                LPARAM data, HTREEITEM parent, HTREEITEM after) {
  TVINSERTSTRUCTA in{};
  in.hParent = parent;
  in.hInsertAfter = after;
  in.item.mask = mask;
  // The structure also serves for reading text and so has a non-const pointer; an insert only
  // reads through it.
  in.item.pszText = const_cast<LPSTR>(text);
  in.item.iImage = image;
  in.item.iSelectedImage = selectedImage;
  in.item.state = state;
  in.item.stateMask = stateMask;
  in.item.lParam = data;
  return InsertItem(&in);
}

HTREEITEM CTreeCtrl::InsertItem(LPCSTR text, HTREEITEM parent, HTREEITEM after) {
  return InsertItem(TVIF_TEXT, text, 0, 0, 0, 0, 0, parent, after);
}

HTREEITEM CTreeCtrl::InsertItem(LPCSTR text, int image, int selectedImage, HTREEITEM parent, HTREEITEM after) {
  return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, text, image, selectedImage, 0, 0, 0, parent, after);
}

// The text, data, image and state setters all come through here, each with a mask that leaves the
// item's other attributes as they are.
BOOL CTreeCtrl::SetItem(HTREEITEM item, UINT mask, LPCSTR text, int image, int selectedImage, UINT state,
                        UINT stateMask, LPARAM data) {
  TVITEMA tv{};
  tv.hItem = item;
  tv.mask = mask;
  tv.pszText = const_cast<LPSTR>(text);
  tv.iImage = image;
  tv.iSelectedImage = selectedImage;
  tv.state = state;
  tv.stateMask = stateMask;
  tv.lParam = data;
  return SetItem(&tv);
}

CString CTreeCtrl::GetItemText(HTREEITEM item) const {
  // Room for 1023 characters and the terminator; longer item text is cut off.
  std::vector<char> buf(1024, '\0');
  TVITEMA tv{};
  tv.mask = TVIF_TEXT;
  tv.hItem = item;
  tv.pszText = buf.data();
  tv.cchTextMax = static_cast<int>(buf.size());
  if (!GetItem(&tv)) return CString();
  return CString(buf.data());
}

BOOL CTreeCtrl::SetItemText(HTREEITEM item, LPCSTR text) {
  return SetItem(item, TVIF_TEXT, text, 0, 0, 0, 0, 0);
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const {
  TVITEMA tv{};
  tv.mask = TVIF_PARAM;
  tv.hItem = item;
  // An item that cannot be read gives 0, the same as an item whose stored data is 0.
  return GetItem(&tv) ? static_cast<DWORD_PTR>(tv.lParam) : 0;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data) {
  return SetItem(item, TVIF_PARAM, nullptr, 0, 0, 0, 0, static_cast<LPARAM>(data));
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM item, int& image, int& selectedImage) const {
  TVITEMA tv{};
  tv.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  tv.hItem = item;
  // On failure both outputs keep the values the caller had in them.
  if (!GetItem(&tv)) return FALSE;
  image = tv.iImage;
  selectedImage = tv.iSelectedImage;
  return TRUE;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM item, int image, int selectedImage) {
  return SetItem(item, TVIF_IMAGE | TVIF_SELECTEDIMAGE, nullptr, image, selectedImage, 0, 0, 0);
}

// Only the state bits set in mask change. A state of 0 with mask TVIS_BOLD clears bold and leaves
// the selection alone.
BOOL CTreeCtrl::SetItemState(HTREEITEM item, UINT state, UINT mask) {
  return SetItem(item, TVIF_STATE, nullptr, 0, 0, state, mask, 0);
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM item) const {
  TVITEMA tv{};
  tv.mask = TVIF_CHILDREN;
  tv.hItem = item;
  return GetItem(&tv) && tv.cChildren != 0;
}

CImageList* CTreeCtrl::GetImageList(int which) const { return ListOf(SendMessage(TVM_GETIMAGELIST, static_cast<WPARAM>(which))); }

// Returns the list that was set before, or null if there was none. A null list removes the current
// one.
CImageList* CTreeCtrl::SetImageList(CImageList* list, int which) {
  return ListOf(SendMessage(TVM_SETIMAGELIST, static_cast<WPARAM>(which), reinterpret_cast<LPARAM>(list ? list->m_hImageList : nullptr)));
}

HTREEITEM CTreeCtrl::HitTest(CPoint pt, UINT* flags) const {
  TVHITTESTINFO info{};
  info.pt = pt;
  HTREEITEM h = HitTest(&info);
  // The flags are stored for a miss as well, where they tell on which side of the items the point
  // lies.
  if (flags) *flags = info.flags;
  return h;
}

CEdit* CTreeCtrl::EditObject(HWND edit) const {
  // The cast lets const getters fill the cached wrapper on first use.
  return Follow(const_cast<CTreeCtrl*>(this)->m_edit, edit);
}

CEdit* CTreeCtrl::EditLabel(HTREEITEM item) {
  // The result is null when editing did not start. The edit window lasts only as long as the
  // editing does, so ask GetEditControl again instead of keeping the pointer.
  return EditObject(reinterpret_cast<HWND>(SendMessage(TVM_EDITLABELA, 0, reinterpret_cast<LPARAM>(item))));
}

CEdit* CTreeCtrl::GetEditControl() const { return EditObject(reinterpret_cast<HWND>(SendMessage(TVM_GETEDITCONTROL))); }

BOOL CTreeCtrl::GetItemRect(HTREEITEM item, LPRECT rect, BOOL textOnly) const {
  if (!rect) return FALSE;
  // TVM_GETITEMRECT takes the item's handle in the memory that will receive the rectangle. With
  // 8-byte handles it covers both left and top, and memcpy writes it without an aligned pointer
  // store. When the call fails the rectangle may still hold those bytes, so use it only on TRUE.
  std::memcpy(rect, &item, sizeof item);
  return static_cast<BOOL>(SendMessage(TVM_GETITEMRECT, textOnly, reinterpret_cast<LPARAM>(rect)));
}

// CHeaderCtrl.

BOOL CHeaderCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return MakeControl(*this, WC_HEADERA, style, rect, parent, id);
}

CImageList* CHeaderCtrl::SetImageList(CImageList* list) {
  return ListOf(SendMessage(HDM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(list ? list->m_hImageList : nullptr)));
}

CImageList* CHeaderCtrl::GetImageList() const { return ListOf(SendMessage(HDM_GETIMAGELIST)); }

// CListCtrl.

CListCtrl::CListCtrl() = default;

CListCtrl::~CListCtrl() {
  if (m_edit && m_edit->m_hWnd) m_edit->Detach();
  if (m_header && m_header->m_hWnd) m_header->Detach();
}

BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return MakeControl(*this, WC_LISTVIEWA, style, rect, parent, id);
}

int CListCtrl::InsertColumn(int col, const LVCOLUMNA* column) {
  return static_cast<int>(SendMessage(LVM_INSERTCOLUMNA, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(column)));
}

int CListCtrl::InsertColumn(int col, LPCSTR heading, int format, int width, int subItem) {
  LVCOLUMNA c{};
  c.mask = LVCF_TEXT | LVCF_FMT;
  c.pszText = const_cast<LPSTR>(heading);
  c.fmt = format;
  // A width or subItem of -1 means not given: its mask bit stays clear and the control applies its
  // default. With width 80 and subItem -1, the mask names text, format and width.
  if (width != -1) c.mask |= LVCF_WIDTH, c.cx = width;
  if (subItem != -1) c.mask |= LVCF_SUBITEM, c.iSubItem = subItem;
  return InsertColumn(col, &c);
}

int CListCtrl::InsertItem(UINT mask, int i, LPCSTR text, UINT state, UINT stateMask, int image, LPARAM data) {
  LVITEMA it{};
  it.mask = mask;
  it.iItem = i;
  it.pszText = const_cast<LPSTR>(text);
  it.state = state;
  it.stateMask = stateMask;
  it.iImage = image;
  it.lParam = data;
  // The return value is the index the item really got, which can differ from i in a sorted list,
  // or -1 on failure.
  return InsertItem(&it);
}

int CListCtrl::InsertItem(int i, LPCSTR text) { return InsertItem(LVIF_TEXT, i, text, 0, 0, 0, 0); }

int CListCtrl::InsertItem(int i, LPCSTR text, int image) { return InsertItem(LVIF_TEXT | LVIF_IMAGE, i, text, 0, 0, image, 0); }

BOOL CListCtrl::SetItem(int i, int subItem, UINT mask, LPCSTR text, int image, UINT state, UINT stateMask, LPARAM data) {
  LVITEMA it{};
  it.mask = mask;
  it.iItem = i;
  it.iSubItem = subItem;
  it.pszText = const_cast<LPSTR>(text);
  it.iImage = image;
  it.state = state;
  it.stateMask = stateMask;
  it.lParam = data;
  return SetItem(&it);
}

int CListCtrl::GetItemText(int i, int subItem, LPSTR buffer, int size) const {
  // This message takes the item index in wParam, so only the subitem and the buffer are filled in,
  // and no mask is needed.
  LVITEMA it{};
  it.iSubItem = subItem;
  it.pszText = buffer;
  it.cchTextMax = size;
  return static_cast<int>(SendMessage(LVM_GETITEMTEXTA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&it)));
}

CString CListCtrl::GetItemText(int i, int subItem) const {
  // The zeroed buffer yields an empty string if nothing is copied. Text beyond 1023 characters is
  // cut off.
  std::vector<char> buf(1024, '\0');
  GetItemText(i, subItem, buf.data(), static_cast<int>(buf.size()));
  return CString(buf.data());
}

BOOL CListCtrl::SetItemText(int i, int subItem, LPCSTR text) {
  LVITEMA it{};
  it.iSubItem = subItem;
  it.pszText = const_cast<LPSTR>(text);
  return static_cast<BOOL>(SendMessage(LVM_SETITEMTEXTA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&it)));
}

DWORD_PTR CListCtrl::GetItemData(int i) const {
  LVITEMA it{};
  it.mask = LVIF_PARAM;
  it.iItem = i;
  return GetItem(&it) ? static_cast<DWORD_PTR>(it.lParam) : 0;
}

// Data belongs to the whole row, so the subitem is 0.
BOOL CListCtrl::SetItemData(int i, DWORD_PTR data) { return SetItem(i, 0, LVIF_PARAM, nullptr, 0, 0, 0, static_cast<LPARAM>(data)); }

// Changes only the bits in mask. Because the index goes in wParam, an i of -1 applies the change
// to every item.
BOOL CListCtrl::SetItemState(int i, UINT state, UINT mask) {
  LVITEMA it{};
  it.state = state;
  it.stateMask = mask;
  return static_cast<BOOL>(SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&it)));
}

// A position is the selected item's index plus one.
POSITION CListCtrl::GetFirstSelectedItemPosition() const {
  // Adding one turns "no selection" (-1) into a null position while item 0 still gets a non-null
  // one.
  int i = GetNextItem(-1, LVNI_SELECTED);
  return reinterpret_cast<POSITION>(static_cast<intptr_t>(i + 1));
}

// Returns the item pos names and moves pos to the next selected one. With items 2 and 5 selected,
// pos starts at 3; the first call returns 2 and sets pos to 6, the second returns 5 and sets it to
// null. A null pos gives -1 and stays null. Since pos holds an index, inserting or deleting items
// during the loop shifts what it refers to.
int CListCtrl::GetNextSelectedItem(POSITION& pos) const {
  int i = static_cast<int>(reinterpret_cast<intptr_t>(pos)) - 1;
  int next = i >= 0 ? GetNextItem(i, LVNI_SELECTED) : -1;
  pos = reinterpret_cast<POSITION>(static_cast<intptr_t>(next + 1));
  return i;
}

BOOL CListCtrl::GetItemRect(int i, LPRECT rect, UINT code) const {
  if (!rect) return FALSE;
  // The message reads which part of the item is wanted (an LVIR_ code) from left before
  // overwriting the rectangle.
  rect->left = static_cast<LONG>(code);
  return static_cast<BOOL>(SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(rect)));
}

int CListCtrl::HitTest(CPoint pt, UINT* flags) const {
  LVHITTESTINFO info{};
  info.pt = pt;
  int i = HitTest(&info);
  if (flags) *flags = info.flags;
  return i;
}

CImageList* CListCtrl::SetImageList(CImageList* list, int which) {
  return ListOf(SendMessage(LVM_SETIMAGELIST, static_cast<WPARAM>(which), reinterpret_cast<LPARAM>(list ? list->m_hImageList : nullptr)));
}

CImageList* CListCtrl::GetImageList(int which) const { return ListOf(SendMessage(LVM_GETIMAGELIST, static_cast<WPARAM>(which))); }

// Null when the list view has no header window. The wrapper is owned by this object, so callers
// must not delete it.
CHeaderCtrl* CListCtrl::GetHeaderCtrl() { return Follow(m_header, reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER))); }

CEdit* CListCtrl::EditObject(HWND edit) const { return Follow(const_cast<CListCtrl*>(this)->m_edit, edit); }

CEdit* CListCtrl::EditLabel(int i) { return EditObject(reinterpret_cast<HWND>(SendMessage(LVM_EDITLABELA, static_cast<WPARAM>(i)))); }

CEdit* CListCtrl::GetEditControl() const { return EditObject(reinterpret_cast<HWND>(SendMessage(LVM_GETEDITCONTROL))); }

// CTabCtrl.

BOOL CTabCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return MakeControl(*this, WC_TABCONTROLA, style, rect, parent, id);
}

LONG CTabCtrl::InsertItem(int i, LPCSTR text) {
  TCITEMA item{};
  item.mask = TCIF_TEXT;
  item.pszText = const_cast<LPSTR>(text);
  return InsertItem(i, &item);
}

LONG CTabCtrl::InsertItem(int i, LPCSTR text, int image) {
  TCITEMA item{};
  item.mask = TCIF_TEXT | TCIF_IMAGE;
  item.pszText = const_cast<LPSTR>(text);
  item.iImage = image;
  return InsertItem(i, &item);
}

CSize CTabCtrl::SetItemSize(CSize size) {
  // Width and height travel as 16-bit halves, and the previous size comes back the same way: 80 by
  // 20 is sent as 0x00140050, width in the low word. Larger values lose their upper bits.
  auto old = static_cast<DWORD>(SendMessage(TCM_SETITEMSIZE, 0, MAKELPARAM(static_cast<WORD>(size.cx), static_cast<WORD>(size.cy))));
  return CSize(LOWORD(old), HIWORD(old));
}

CImageList* CTabCtrl::SetImageList(CImageList* list) {
  return ListOf(SendMessage(TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(list ? list->m_hImageList : nullptr)));
}

CImageList* CTabCtrl::GetImageList() const { return ListOf(SendMessage(TCM_GETIMAGELIST)); }

// CSpinButtonCtrl.

BOOL CSpinButtonCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return MakeControl(*this, UPDOWN_CLASSA, style, rect, parent, id);
}

void CSpinButtonCtrl::GetRange(int& lower, int& upper) const {
  // The 32-bit message writes both limits through the pointers, avoiding the 16-bit halves of the
  // older range message.
  SendMessage(UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower), reinterpret_cast<LPARAM>(&upper));
}

CWnd* CSpinButtonCtrl::SetBuddy(CWnd* buddy) {
  // Returns the previous buddy window, or null; passing null asks for the buddy to be removed.
  return CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy ? buddy->m_hWnd : nullptr))));
}

CWnd* CSpinButtonCtrl::GetBuddy() const { return CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(UDM_GETBUDDY))); }

// CSliderCtrl.

BOOL CSliderCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return MakeControl(*this, TRACKBAR_CLASSA, style, rect, parent, id);
}

void CSliderCtrl::GetRange(int& minPos, int& maxPos) const {
  minPos = GetRangeMin();
  maxPos = GetRangeMax();
}

void CSliderCtrl::SetRange(int minPos, int maxPos, BOOL redraw) {
  // The minimum is set without drawing, so the slider is repainted at most once, when the maximum
  // arrives. SetSelection follows the same order.
  SendMessage(TBM_SETRANGEMIN, FALSE, minPos);
  SendMessage(TBM_SETRANGEMAX, redraw, maxPos);
}

void CSliderCtrl::SetSelection(int minPos, int maxPos) {
  SendMessage(TBM_SETSELSTART, FALSE, minPos);
  SendMessage(TBM_SETSELEND, TRUE, maxPos);
}

void CSliderCtrl::GetSelection(int& minPos, int& maxPos) const {
  minPos = static_cast<int>(SendMessage(TBM_GETSELSTART));
  maxPos = static_cast<int>(SendMessage(TBM_GETSELEND));
}

CWnd* CSliderCtrl::SetBuddy(CWnd* buddy, BOOL left) {
  // A true left means the buddy at the left of a horizontal slider or above a vertical one; false
  // means the other end.
  return CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(TBM_SETBUDDY, left, reinterpret_cast<LPARAM>(buddy ? buddy->m_hWnd : nullptr))));
}

CWnd* CSliderCtrl::GetBuddy(BOOL left) const { return CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(TBM_GETBUDDY, left))); }

// CProgressCtrl.

BOOL CProgressCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return MakeControl(*this, PROGRESS_CLASSA, style, rect, parent, id);
}

void CProgressCtrl::GetRange(int& lower, int& upper) const {
  PBRANGE r{};
  // Both limits come back in the structure; the TRUE only picks which of them is also the return
  // value, unused here.
  SendMessage(PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&r));
  lower = r.iLow;
  upper = r.iHigh;
}

// CToolTipCtrl.

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style) {
  // A tooltip is a popup, and its owner should be a top-level window. The loop climbs from parent
  // through child windows to the first window that is not a child: for a button on a child dialog
  // inside a frame, that is the frame.
  HWND owner = parent ? parent->m_hWnd : nullptr;
  while (owner && ::GetParent(owner) && (GetWindowLongA(owner, GWL_STYLE) & WS_CHILD)) owner = ::GetParent(owner);
  // Created with no size, since the control sizes itself to the text when it shows a tip.
  return CreateEx(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | style, 0, 0, 0, 0, owner, nullptr);
}

// Builds the window and id pair by which the control recognises a tool, so later calls must pass
// the same wnd and id as AddTool registered. An id of 0 stands for the whole window wnd; any other
// id names an area inside it.
TOOLINFOA CToolTipCtrl::ToolOf(CWnd* wnd, UINT_PTR id) {
  TOOLINFOA ti{};
  ti.cbSize = sizeof ti;
  HWND hwnd = wnd ? wnd->m_hWnd : nullptr;
  if (id == 0 && hwnd) {
    // For a whole window the parent is recorded as the tool's container, and the window's own
    // handle serves as the id. A window without a parent is its own container.
    ti.hwnd = ::GetParent(hwnd) ? ::GetParent(hwnd) : hwnd;
    ti.uFlags = TTF_IDISHWND;
    ti.uId = reinterpret_cast<UINT_PTR>(hwnd);
  } else {
    ti.hwnd = hwnd;
    ti.uId = id;
  }
  return ti;
}

BOOL CToolTipCtrl::AddTool(CWnd* wnd, LPCSTR text, LPCRECT rect, UINT_PTR id) {
  if (!wnd) return FALSE;
  // A rectangle given without an id is registered as id 1, because ToolOf takes 0 for the whole
  // window. Later calls for that tool, such as DelTool or SetToolRect, must therefore pass 1. With
  // neither a rectangle nor an id, the tool is the whole window.
  TOOLINFOA ti = ToolOf(wnd, rect || id ? (id ? id : 1) : 0);
  // Lets the tooltip watch the tool window's mouse messages itself, so the caller need not relay
  // them.
  ti.uFlags |= TTF_SUBCLASS;
  if (rect) ti.rect = *rect;
  ti.lpszText = const_cast<LPSTR>(text);
  return static_cast<BOOL>(SendMessage(TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti)));
}

BOOL CToolTipCtrl::AddTool(CWnd* wnd, UINT textId, LPCRECT rect, UINT_PTR id) {
  if (!wnd) return FALSE;
  TOOLINFOA ti = ToolOf(wnd, rect || id ? (id ? id : 1) : 0);
  ti.uFlags |= TTF_SUBCLASS;
  if (rect) ti.rect = *rect;
  // The text is given as a string resource id, which the control looks up in this module.
  ti.hinst = AfxGetResourceHandle();
  ti.lpszText = MAKEINTRESOURCEA(textId);
  return static_cast<BOOL>(SendMessage(TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti)));
}

void CToolTipCtrl::DelTool(CWnd* wnd, UINT_PTR id) {
  TOOLINFOA ti = ToolOf(wnd, id);
  SendMessage(TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
}

void CToolTipCtrl::UpdateTipText(LPCSTR text, CWnd* wnd, UINT_PTR id) {
  TOOLINFOA ti = ToolOf(wnd, id);
  ti.lpszText = const_cast<LPSTR>(text);
  SendMessage(TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&ti));
}

void CToolTipCtrl::UpdateTipText(UINT textId, CWnd* wnd, UINT_PTR id) {
  TOOLINFOA ti = ToolOf(wnd, id);
  ti.hinst = AfxGetResourceHandle();
  ti.lpszText = MAKEINTRESOURCEA(textId);
  SendMessage(TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&ti));
}

void CToolTipCtrl::GetText(CString& text, CWnd* wnd, UINT_PTR id) const {
  // Starts zeroed, so an unknown tool gives an empty text. At most 511 characters are fetched.
  char buf[512] = {};
  TOOLINFOA ti = ToolOf(wnd, id);
  ti.lpszText = buf;
  SendMessage(TTM_GETTEXTA, sizeof buf, reinterpret_cast<LPARAM>(&ti));
  text = buf;
}

void CToolTipCtrl::SetToolRect(CWnd* wnd, UINT_PTR id, LPCRECT rect) {
  TOOLINFOA ti = ToolOf(wnd, id);
  // Without a rectangle the tool's area becomes empty.
  if (rect) ti.rect = *rect;
  SendMessage(TTM_NEWTOOLRECTA, 0, reinterpret_cast<LPARAM>(&ti));
}

BOOL CToolTipCtrl::GetToolInfo(TOOLINFOA* info, CWnd* wnd, UINT_PTR id) const {
  if (!info) return FALSE;
  TOOLINFOA ti = ToolOf(wnd, id);
  // Of the caller's structure only the text pointer is used as input, so it must be set
  // beforehand: to a buffer large enough for the text, or to null to leave the text out. The rest
  // is overwritten, and only on success.
  ti.lpszText = info->lpszText;
  BOOL ok = static_cast<BOOL>(SendMessage(TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&ti)));
  if (ok) *info = ti;
  return ok;
}

// CComboBoxEx.

CComboBoxEx::CComboBoxEx() = default;

CComboBoxEx::~CComboBoxEx() {
  if (m_combo && m_combo->m_hWnd) m_combo->Detach();
}

BOOL CComboBoxEx::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return MakeControl(*this, WC_COMBOBOXEXA, style, rect, parent, id);
}

CImageList* CComboBoxEx::SetImageList(CImageList* list) {
  return ListOf(SendMessage(CBEM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(list ? list->m_hImageList : nullptr)));
}

CImageList* CComboBoxEx::GetImageList() const { return ListOf(SendMessage(CBEM_GETIMAGELIST)); }

// The combo box inside the extended control is a child window of it, so the wrapper is cached here
// and only follows the handle.
CComboBox* CComboBoxEx::GetComboBoxCtrl() const { return Follow(m_combo, reinterpret_cast<HWND>(SendMessage(CBEM_GETCOMBOCONTROL))); }

// CScrollBar.

BOOL CScrollBar::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return MakeControl(*this, WC_SCROLLBARA, style, rect, parent, id);
}

void CScrollBar::SetScrollRange(int minPos, int maxPos, BOOL redraw) {
  SendMessage(SBM_SETRANGE, static_cast<WPARAM>(minPos), maxPos);
  // The message sets the range without repainting, so a redraw has to be asked for separately.
  if (redraw) Invalidate();
}

BOOL CScrollBar::GetScrollInfo(LPSCROLLINFO info, UINT mask) const {
  if (!info) return FALSE;
  // Replaces whatever mask the caller had set; cbSize remains the caller's to fill in, as
  // GetScrollLimit does.
  info->fMask = mask;
  return static_cast<BOOL>(SendMessage(SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)));
}

int CScrollBar::GetScrollLimit() const {
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  GetScrollInfo(&si, SIF_RANGE | SIF_PAGE);
  // The last position at which a full page still fits. A range of 0 to 100 with a page of 10 gives
  // 100 - 9 = 91, and with no page it gives 100. When the page is larger than the range, as with 0
  // to 5 and a page of 10, the outer max holds the result at nMin.
  return std::max(si.nMin, si.nMax - std::max(static_cast<int>(si.nPage) - 1, 0));
}

// CCheckListBox.

BOOL CCheckListBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  // The check boxes are drawn by owner drawing at a fixed item height, so the variable-height
  // style is removed whatever the caller passed. LBS_HASSTRINGS makes the list keep the item texts
  // even though it is owner-drawn.
  style = (style & ~LBS_OWNERDRAWVARIABLE) | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS;
  if (!MakeControl(*this, "ListBox", style, rect, parent, id)) return FALSE;
  // Must follow creation, because the style is set by a message to the window.
  SetCheckStyle(BS_AUTOCHECKBOX);
  return TRUE;
}

// Gives the automatic check box style to a list box that has none yet, such as one that was
// attached and not made by Create. A reading of 0 counts as unset, which matches none of the
// styles SetCheckStyle accepts. The other check methods call this before they send their own
// message.
void CCheckListBox::EnsureChecks() const {
  if (m_hWnd && SendMessage(LBCM_GETCHECKSTYLE) == 0) SendMessage(LBCM_SETCHECKSTYLE, BS_AUTOCHECKBOX);
}

void CCheckListBox::SetCheckStyle(UINT style) {
  UINT type = style & BS_TYPEMASK;
  // Any other button type is ignored and the present style stays. Bits outside the type are
  // already masked off.
  if (type != BS_CHECKBOX && type != BS_AUTOCHECKBOX && type != BS_3STATE && type != BS_AUTO3STATE) return;
  SendMessage(LBCM_SETCHECKSTYLE, type);
  Invalidate();
}

UINT CCheckListBox::GetCheckStyle() const {
  EnsureChecks();
  return static_cast<UINT>(SendMessage(LBCM_GETCHECKSTYLE));
}

void CCheckListBox::SetCheck(int i, int check) {
  EnsureChecks();
  SendMessage(LBCM_SETCHECK, static_cast<WPARAM>(i), check);
  Invalidate();
}

int CCheckListBox::GetCheck(int i) const {
  EnsureChecks();
  return static_cast<int>(SendMessage(LBCM_GETCHECK, static_cast<WPARAM>(i)));
}

void CCheckListBox::Enable(int i, BOOL enabled) {
  EnsureChecks();
  SendMessage(LBCM_ENABLE, static_cast<WPARAM>(i), enabled);
  Invalidate();
}

BOOL CCheckListBox::IsEnabled(int i) const {
  EnsureChecks();
  // Comparing with 1 makes an error result such as LB_ERR (-1) count as not enabled.
  return SendMessage(LBCM_ISENABLED, static_cast<WPARAM>(i)) == 1;
}
