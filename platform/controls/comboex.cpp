// The extended combo box ("ComboBoxEx32"): a combo box child whose items
// carry images, drawn by this window.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/controls/control_util.h"

namespace platform::controls {

namespace {

constexpr int kComboId = 1001;

// One item's data, at the same index as its string in the child combo box. An image of -1 equals
// I_IMAGECALLBACK, so for an item given no image the parent is asked when it is drawn.
struct ExItem {
  std::string text;
  bool textCallback = false;
  int image = -1, selImage = -1, overlay = -1, indent = 0;
  LPARAM param = 0;
};

// Keeps two lists in step: items_ holds images, indents and parameters, while the child combo box
// holds strings and the selection. Draw requests name an item by its index in the combo box, so an
// insertion or deletion in one list must be made at the same index in the other.
class ComboEx {
 public:
  ComboEx(HWND hwnd, const CREATESTRUCTA*) : hwnd_(hwnd) {}
  LRESULT Handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  int Count() const { return static_cast<int>(items_.size()); }
  bool Valid(INT_PTR i) const { return i >= 0 && i < Count(); }
  // The item's text and image, asking the parent for those it gives.
  void Resolve(int i, std::string* text, int* image, bool selected);
  int Insert(const COMBOBOXEXITEMA* in);
  bool Delete(int i);
  void Draw(const DRAWITEMSTRUCT* dis);
  int ItemHeight();
  // This window keeps the height of its combo box's field.
  void FitToCombo();

  HWND hwnd_;
  HWND combo_ = nullptr;
  std::vector<ExItem> items_;
  // Borrowed: CBEM_SETIMAGELIST swaps the handle and returns the previous one, and nothing here
  // destroys it.
  HIMAGELIST images_ = nullptr;
  DWORD exStyle_ = 0;
};

// Takes the width from this window, then the height from the combo box, which is read again
// because the first resize may change it. Resizing this window can bring another WM_SIZE and so
// another call; the two comparisons end that once the sizes agree.
void ComboEx::FitToCombo() {
  if (!combo_) return;
  RECT me, field;
  GetWindowRect(hwnd_, &me);
  GetWindowRect(combo_, &field);
  if (field.right - field.left != me.right - me.left)
    SetWindowPos(combo_, nullptr, 0, 0, me.right - me.left, field.bottom - field.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  GetWindowRect(combo_, &field);
  if (me.bottom - me.top != field.bottom - field.top)
    SetWindowPos(hwnd_, nullptr, 0, 0, me.right - me.left, field.bottom - field.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A row must hold a line of text and an image, so the larger need wins. With a LineHeight() of 16
// and images 32 high, max(18, 34) gives 34; without an image list it is 18.
int ComboEx::ItemHeight() {
  int h = LineHeight() + 2;
  int cx = 0, cy = 0;
  if (images_ && ImageList_GetIconSize(images_, &cx, &cy)) h = std::max(h, cy + 2);
  return h;
}

// Starts from the stored values and asks the parent just for the parts marked as callbacks. The
// caller must pass a valid index, as the first access is not checked.
void ComboEx::Resolve(int i, std::string* text, int* image, bool selected) {
  ExItem& it = items_[static_cast<size_t>(i)];
  int want = selected ? it.selImage : it.image;
  // A selected item with stored text and a selImage of -1 gives CBEIF_SELECTEDIMAGE alone. With
  // stored text and a stored image the mask is 0 and no notification is sent.
  UINT mask = (it.textCallback ? CBEIF_TEXT : 0) | (want == I_IMAGECALLBACK ? (selected ? CBEIF_SELECTEDIMAGE : CBEIF_IMAGE) : 0);
  *text = it.text;
  *image = want;
  if (!mask) return;
  char buf[260] = {};
  NMCOMBOBOXEXA nm{};
  nm.ceItem.mask = mask;
  nm.ceItem.iItem = i;
  nm.ceItem.pszText = buf;
  nm.ceItem.cchTextMax = sizeof buf;
  nm.ceItem.lParam = it.param;
  NotifyParent(hwnd_, CBEN_GETDISPINFOA, &nm.hdr);
  // The parent runs its own code during the notification and may insert or delete items, which can
  // leave the reference taken above dangling. So the index is checked and the item looked up
  // again.
  if (!Valid(i)) return;
  ExItem& now = items_[static_cast<size_t>(i)];
  if (mask & CBEIF_TEXT) {
    // The parent may write into buf or point pszText at a string of its own. Reading buf stops
    // after 259 characters, so a buffer filled without a terminator is not read past its end.
    const char* t = nm.ceItem.pszText ? nm.ceItem.pszText : "";
    *text = nm.ceItem.pszText == buf ? std::string(buf, strnlen(buf, sizeof buf - 1)) : std::string(t);
  }
  if (mask & (CBEIF_IMAGE | CBEIF_SELECTEDIMAGE)) *image = selected ? nm.ceItem.iSelectedImage : nm.ceItem.iImage;
  // With this bit in the answer the parent asks for it to be kept: the text is stored and its
  // callback flag cleared, so later draws do not ask for it.
  if (nm.ceItem.mask & CBEIF_DI_SETITEM) {
    if (mask & CBEIF_TEXT) now.text = *text, now.textCallback = false;
    if (mask & CBEIF_IMAGE) now.image = *image;
    if (mask & CBEIF_SELECTEDIMAGE) now.selImage = *image;
  }
}

int ComboEx::Insert(const COMBOBOXEXITEMA* in) {
  if (!in) return -1;
  ExItem it;
  if (in->mask & CBEIF_TEXT) {
    if (in->pszText == LPSTR_TEXTCALLBACKA) it.textCallback = true;
    else if (in->pszText) it.text = in->pszText;
  }
  if (in->mask & CBEIF_IMAGE) it.image = in->iImage;
  if (in->mask & CBEIF_SELECTEDIMAGE) it.selImage = in->iSelectedImage;
  if (in->mask & CBEIF_OVERLAY) it.overlay = in->iOverlay;
  if (in->mask & CBEIF_INDENT) it.indent = std::max(0, in->iIndent);
  if (in->mask & CBEIF_LPARAM) it.param = in->lParam;
  // A negative or too large index appends. With 3 items, -1 and 7 both become 3, while 1 inserts
  // before the second item.
  int at = in->iItem < 0 || in->iItem > Count() ? Count() : static_cast<int>(in->iItem);
  // Copied because the item is moved from on the next line. A callback item has empty text here,
  // but a string is still inserted so that both lists keep the same count.
  std::string text = it.text;
  items_.insert(items_.begin() + at, std::move(it));
  SendMessageA(combo_, CB_INSERTSTRING, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text.c_str()));
  NMCOMBOBOXEXA nm{};
  nm.ceItem = *in;
  nm.ceItem.iItem = at;
  NotifyParent(hwnd_, CBEN_INSERTITEM, &nm.hdr);
  return at;
}

// The parameter is saved before the erase so that the parent, told last, can still release what it
// refers to. By then the item is gone from both lists.
bool ComboEx::Delete(int i) {
  if (!Valid(i)) return false;
  NMCOMBOBOXEXA nm{};
  nm.ceItem.mask = CBEIF_LPARAM;
  nm.ceItem.iItem = i;
  nm.ceItem.lParam = items_[static_cast<size_t>(i)].param;
  items_.erase(items_.begin() + i);
  SendMessageA(combo_, CB_DELETESTRING, static_cast<WPARAM>(i), 0);
  NotifyParent(hwnd_, CBEN_DELETEITEM, &nm.hdr);
  return true;
}

void ComboEx::Draw(const DRAWITEMSTRUCT* dis) {
  HDC dc = dis->hDC;
  RECT r = dis->rcItem;
  int i = static_cast<int>(dis->itemID);
  bool selected = (dis->itemState & ODS_SELECTED) != 0;
  bool field = (dis->itemState & ODS_COMBOBOXEDIT) != 0;
  // Painted before the index is checked, so a field with no item to show (itemID -1) still gets
  // its background.
  FillBox(dc, r, selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
  if (!Valid(i)) return;
  std::string text;
  int image = -1;
  Resolve(i, &text, &image, selected);
  // The indent counts in the dropped list but not in the closed field: an indent of 2 starts at
  // Pt(2) + 2 * Pt(8) in the list and at Pt(2) in the field.
  int x = r.left + Pt(2) + (field ? 0 : items_[static_cast<size_t>(i)].indent * Pt(8));
  int cx = 0, cy = 0;
  if (images_ && ImageList_GetIconSize(images_, &cx, &cy)) {
    // A negative index draws nothing, yet x still moves on by the image width below, so labels
    // line up with those of rows that have a picture.
    if (image >= 0) ImageList_Draw(images_, image, dc, x, (r.top + r.bottom - cy) / 2, ILD_TRANSPARENT);
    x += cx + Pt(3);
  }
  HGDIOBJ old = SelectObject(dc, DialogFont());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : (IsWindowEnabled(hwnd_) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT)));
  RECT label{x, r.top, r.right, r.bottom};
  DrawLabel(dc, text, label, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  SelectObject(dc, old);
}

LRESULT ComboEx::Handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
      // The low two style bits choose the kind of combo box: 1 simple, 2 drop-down, 3 drop-down
      // list. 0 names no kind and becomes a drop-down list below.
      DWORD type = cs ? (static_cast<DWORD>(cs->style) & 3) : CBS_DROPDOWNLIST;
      if (type == 0) type = CBS_DROPDOWNLIST;
      // CBS_HASSTRINGS makes an owner-drawn combo box keep its strings, which the text and search
      // messages passed on to it need.
      combo_ = CreateWindowExA(0, "ComboBox", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | type | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                               0, 0, cs ? cs->cx : 100, cs ? cs->cy : 100, hwnd,
                               reinterpret_cast<HMENU>(static_cast<uintptr_t>(kComboId)), nullptr, nullptr);
      if (!combo_) return -1;
      FitToCombo();
      return 0;
    }
    case WM_SIZE:
      FitToCombo();
      return 0;
    case WM_MEASUREITEM: {
      auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      if (mis) mis->itemHeight = static_cast<UINT>(ItemHeight());
      return TRUE;
    }
    case WM_DRAWITEM:
      if (lParam) Draw(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_COMMAND:
      // The combo box's notifications reach the parent as this control's.
      if (reinterpret_cast<HWND>(lParam) == combo_ && combo_) {
        // The notification code in the high word is kept, while the id and the window handle
        // become this control's, so the parent can handle it like a plain combo box.
        if (HWND parent = GetParent(hwnd))
          return SendMessageA(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(hwnd)), HIWORD(static_cast<DWORD>(wParam))),
                              reinterpret_cast<LPARAM>(hwnd));
      }
      return 0;
    case CBEM_INSERTITEMA:
      return Insert(reinterpret_cast<const COMBOBOXEXITEMA*>(lParam));
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
      COMBOBOXEXITEMA in{};
      in.mask = CBEIF_TEXT;
      // The cast through int turns a wParam of -1 into a signed -1, which Insert takes as append,
      // the same as for CB_ADDSTRING.
      in.iItem = msg == CB_ADDSTRING ? -1 : static_cast<INT_PTR>(static_cast<int>(wParam));
      in.pszText = reinterpret_cast<LPSTR>(lParam);
      return Insert(&in);
    }
    case CB_DELETESTRING:
      return Delete(static_cast<int>(wParam)) ? Count() : CB_ERR;
    // Goes through Delete so that the parent hears of each item, and from the end so that the
    // remaining indexes do not shift.
    case CB_RESETCONTENT:
      while (Count() > 0) Delete(Count() - 1);
      return 0;
    case CBEM_GETITEMA: {
      auto* io = reinterpret_cast<COMBOBOXEXITEMA*>(lParam);
      if (!io) return FALSE;
      // -1 stands for the current selection. With nothing selected CB_GETCURSEL gives -1 too,
      // which Valid refuses.
      int i = io->iItem == -1 ? static_cast<int>(SendMessageA(combo_, CB_GETCURSEL, 0, 0)) : static_cast<int>(io->iItem);
      if (!Valid(i)) return FALSE;
      const ExItem& it = items_[static_cast<size_t>(i)];
      if ((io->mask & CBEIF_TEXT) && io->pszText && io->cchTextMax > 0) {
        std::string t = it.textCallback ? std::string() : it.text;
        // Leaves room for the terminator: "Hello" with a cchTextMax of 4 is cut to "Hel" and a
        // zero.
        size_t n = std::min(t.size(), static_cast<size_t>(io->cchTextMax - 1));
        std::memcpy(io->pszText, t.data(), n);
        io->pszText[n] = 0;
      }
      if (io->mask & CBEIF_IMAGE) io->iImage = it.image;
      if (io->mask & CBEIF_SELECTEDIMAGE) io->iSelectedImage = it.selImage;
      if (io->mask & CBEIF_OVERLAY) io->iOverlay = it.overlay;
      if (io->mask & CBEIF_INDENT) io->iIndent = it.indent;
      if (io->mask & CBEIF_LPARAM) io->lParam = it.param;
      return TRUE;
    }
    case CBEM_SETITEMA: {
      auto* in = reinterpret_cast<const COMBOBOXEXITEMA*>(lParam);
      if (!in) return FALSE;
      int i = in->iItem == -1 ? static_cast<int>(SendMessageA(combo_, CB_GETCURSEL, 0, 0)) : static_cast<int>(in->iItem);
      if (!Valid(i)) return FALSE;
      ExItem& it = items_[static_cast<size_t>(i)];
      if (in->mask & CBEIF_TEXT) {
        it.textCallback = in->pszText == LPSTR_TEXTCALLBACKA;
        it.text = !it.textCallback && in->pszText ? in->pszText : "";
        // The combo box keeps the text for finding and reading it back.
        int cur = static_cast<int>(SendMessageA(combo_, CB_GETCURSEL, 0, 0));
        // A combo box has no message to change a string, so it is deleted and inserted again at
        // the same index. Deleting the selected string drops the selection, hence cur is read
        // first and set again afterwards. The parent gets no insert or delete notification for
        // this.
        SendMessageA(combo_, CB_DELETESTRING, static_cast<WPARAM>(i), 0);
        SendMessageA(combo_, CB_INSERTSTRING, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(it.text.c_str()));
        if (cur == i) SendMessageA(combo_, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
      }
      if (in->mask & CBEIF_IMAGE) it.image = in->iImage;
      if (in->mask & CBEIF_SELECTEDIMAGE) it.selImage = in->iSelectedImage;
      if (in->mask & CBEIF_OVERLAY) it.overlay = in->iOverlay;
      if (in->mask & CBEIF_INDENT) it.indent = std::max(0, in->iIndent);
      if (in->mask & CBEIF_LPARAM) it.param = in->lParam;
      InvalidateRect(combo_, nullptr, TRUE);
      return TRUE;
    }
    case CB_GETITEMDATA:
      return Valid(static_cast<INT_PTR>(wParam)) ? items_[wParam].param : CB_ERR;
    case CB_SETITEMDATA:
      if (!Valid(static_cast<INT_PTR>(wParam))) return CB_ERR;
      items_[wParam].param = lParam;
      return 0;
    case CBEM_SETIMAGELIST: {
      HIMAGELIST old = images_;
      images_ = reinterpret_cast<HIMAGELIST>(lParam);
      SendMessageA(combo_, CB_SETITEMHEIGHT, 0, ItemHeight());
      InvalidateRect(combo_, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    case CBEM_GETIMAGELIST:
      return reinterpret_cast<LRESULT>(images_);
    case CBEM_GETCOMBOCONTROL:
      return reinterpret_cast<LRESULT>(combo_);
    case CBEM_GETEDITCONTROL:
      // A drop-down one types into its combo box's field.
      return reinterpret_cast<LRESULT>(combo_ ? GetDlgItem(combo_, kComboFieldId) : nullptr);
    case CBEM_SETEXTENDEDSTYLE:
    case CBEM_SETEXSTYLE: {
      DWORD old = exStyle_;
      // CBEM_SETEXTENDEDSTYLE changes just the bits set in wParam, with 0 meaning the whole value.
      // From 0x5, a mask of 0x1 and a value of 0 leave 0x4.
      DWORD mask = (msg == CBEM_SETEXTENDEDSTYLE && wParam) ? static_cast<DWORD>(wParam) : 0xFFFFFFFF;
      exStyle_ = (exStyle_ & ~mask) | (static_cast<DWORD>(lParam) & mask);
      return old;
    }
    case CBEM_GETEXTENDEDSTYLE:
      return exStyle_;
    case CBEM_HASEDITCHANGED:
      return FALSE;
    case WM_SETFOCUS:
      if (combo_) SetFocus(combo_);
      return 0;
    case WM_ENABLE:
      if (combo_) EnableWindow(combo_, wParam != 0);
      return 0;
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
      return combo_ ? SendMessageA(combo_, msg, wParam, lParam) : 0;
    default:
      // The other combo-box messages are the combo box's.
      if (combo_ && msg >= CB_GETEDITSEL && msg <= 0x0165) return SendMessageA(combo_, msg, wParam, lParam);
      break;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

void RegisterComboBoxEx() { RegisterControlClass(WC_COMBOBOXEXA, StateProc<ComboEx>, COLOR_BTNFACE); }

}  // namespace platform::controls
