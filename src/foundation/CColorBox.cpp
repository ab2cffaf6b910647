/*
 * Fills and draws an owner-drawn combo box of colours, each row showing a sample and a name. The
 * box owns its Item objects in m_items and gives the list only their raw pointers as item data;
 * ItemAt turns a list position back into an Item for the getters, searches and drawing. Flags tell
 * plain colours, four-colour rows and picture rows apart. User choices arrive through
 * OnChildNotify, and the colour dialog, opened from there or from the right-click menu, ends in
 * SelectColor and a notification to the parent.
 */
#include "foundation/CColorBox.h"

#include <algorithm>
#include <cstring>

#include "foundation/SharedControlStrings.h"
#include "platform/afx/afxdlgs.h"
#include "platform/core/wingdi.h"

namespace {

int g_itemHeight = 0;  // shared by every colour box once measured

constexpr UINT kCmdCustomColor = 1032;
constexpr UINT kCmdWhatsThis = 1033;

struct Standard {
  UINT name;
  COLORREF color;
};
// "(Custom)" is added last and starts without a colour, so in a list kept in this order a search
// for kColorNone stops at the first row.
const Standard kStandard[] = {
    {kStrColorNone, kColorNone},     {32890, RGB(0, 0, 0)},       {32891, RGB(255, 255, 255)},
    {32892, RGB(255, 0, 0)},         {32893, RGB(0, 255, 0)},     {32894, RGB(255, 255, 0)},
    {32895, RGB(0, 0, 255)},         {32896, RGB(255, 0, 255)},   {32898, RGB(0, 255, 255)},
    {32899, RGB(192, 192, 192)},     {32900, RGB(128, 0, 0)},     {32901, RGB(0, 128, 0)},
    {32902, RGB(128, 128, 0)},       {32903, RGB(0, 0, 128)},     {32904, RGB(128, 0, 128)},
    {32906, RGB(0, 128, 128)},       {32905, RGB(128, 128, 128)}, {kStrColorCustom, kColorNone},
};

void CopyName(char (&to)[24], LPCSTR name) {
  // At most 23 characters are kept: the zero fill guarantees the terminator that strncpy leaves
  // out when it cuts a name. FindName compares with the cut form.
  std::memset(to, 0, sizeof to);
  if (name) std::strncpy(to, name, sizeof to - 1);
}

}  // namespace

BEGIN_MESSAGE_MAP(CColorBox, KOwnerDrawCombo)
ON_WM_RBUTTONUP()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CColorBox::~CColorBox() {
  // The window goes first, while this class's items still exist; the list in it holds pointers to
  // them.
  if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
  if (m_hStrip) ::DeleteObject(m_hStrip);
}

int CColorBox::Append(std::unique_ptr<Item> item) {
  // The samples are at least as wide as an item is high.
  if (m_nSampleWidth == 0 && m_hWnd) m_nSampleWidth = FontItemHeight(g_itemHeight);
  int index = static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.get())));
  // The list keeps the pointer passed as lParam, so the box stores the item only once the row
  // exists; on a negative index the item is freed on return.
  if (index >= 0) m_items.push_back(std::move(item));
  return index;
}

const CColorBox::Item* CColorBox::ItemAt(int index) const {
  if (!m_hWnd || index < 0 || index >= GetCount()) return nullptr;
  auto data = GetItemData(index);
  // Matched by pointer, because m_items is in order of addition and the list may order its rows
  // differently.
  for (const auto& item : m_items)
    if (reinterpret_cast<DWORD_PTR>(item.get()) == data) return item.get();
  return nullptr;
}

CColorBox::Item* CColorBox::MutableItem(int index) { return const_cast<Item*>(ItemAt(index)); }

BOOL CColorBox::AddStandardColors() {
  if (m_bInitialised) return TRUE;
  for (const Standard& s : kStandard) {
    int index = AddColorById(s.color, s.name);
    // Kept as a position, so rows must not be inserted or removed ahead of it afterwards.
    if (s.name == kStrColorCustom) m_nCustomIndex = index;
  }
  m_bInitialised = TRUE;
  return TRUE;
}

int CColorBox::AddColor(COLORREF color, LPCSTR name) {
  auto item = std::make_unique<Item>();
  item->colors[0] = color;
  CopyName(item->name, name);
  return Append(std::move(item));
}

int CColorBox::AddColorById(COLORREF color, UINT stringId) {
  CString name;
  name.LoadString(stringId);
  return AddColor(color, name);
}

int CColorBox::AddFourColorItem(const COLORREF colors[4], LPCSTR name, DWORD value) {
  auto item = std::make_unique<Item>();
  item->flags = kFourColorItem;
  item->value = value;
  CopyName(item->name, name);
  int index = Append(std::move(item));
  if (index >= 0 && colors) SetItemColors(index, colors);
  return index;
}

void CColorBox::SetItemColors(int index, const COLORREF colors[4]) {
  Item* item = MutableItem(index);
  if (!item || !colors) return;
  for (int i = 0; i < 4; ++i) item->colors[i] = colors[i];
  Invalidate();
}

BOOL CColorBox::LoadItemBitmap(HINSTANCE instance, UINT bitmapId, int imageHeight) {
  HINSTANCE saved = AfxGetResourceHandle();
  // LoadBitmap searches the module set as MFC's resource handle, so it is switched for the call
  // and restored before the result is tested.
  AfxSetResourceHandle(instance ? instance : saved);
  CBitmap bitmap;
  BOOL ok = bitmap.LoadBitmap(bitmapId);
  AfxSetResourceHandle(saved);
  if (!ok) return FALSE;
  BITMAP info{};
  bitmap.GetObject(sizeof info, &info);
  // The old strip is dropped only after the new one has loaded, so a failed call keeps the old
  // pictures.
  if (m_hStrip) ::DeleteObject(m_hStrip);
  m_hStrip = static_cast<HBITMAP>(bitmap.Detach());
  m_nStripWidth = info.bmWidth;
  m_nImageHeight = imageHeight > 0 ? imageHeight : info.bmHeight;
  m_nSampleWidth = std::max(m_nSampleWidth, m_nImageHeight);
  return TRUE;
}

int CColorBox::AddImageItem(COLORREF color, LPCSTR name, DWORD value, int imageIndex) {
  auto item = std::make_unique<Item>();
  // The picture number shares the flags word, in its low 16 bits; the mask keeps a negative number
  // such as -1 from setting the bits above.
  item->flags = kImageItem | (static_cast<DWORD>(imageIndex) & 0xFFFF);
  item->value = value;
  item->colors[0] = color;
  CopyName(item->name, name);
  return Append(std::move(item));
}

DWORD CColorBox::GetItemFlags(int index) const {
  const Item* item = ItemAt(index);
  return item ? item->flags : 0;
}
void CColorBox::SetItemFlags(int index, DWORD flags) {
  if (Item* item = MutableItem(index)) item->flags = flags;
}
DWORD CColorBox::GetItemValue(int index) const {
  const Item* item = ItemAt(index);
  return item ? item->value : 0;
}
void CColorBox::SetItemValue(int index, DWORD value) {
  if (Item* item = MutableItem(index)) item->value = value;
}

COLORREF CColorBox::GetSelectedColor(int n) const {
  const Item* item = ItemAt(GetCurSel());
  if (!item || n < 0 || n > 3) return kColorNone;
  return item->colors[n];
}

BOOL CColorBox::GetSelectedIndex(int& index) const {
  int sel = GetCurSel();
  if (sel < 0) return FALSE;
  index = sel;
  return TRUE;
}

BOOL CColorBox::GetSelectedName(CString& name) const {
  const Item* item = ItemAt(GetCurSel());
  if (!item) return FALSE;
  name = item->name;
  return TRUE;
}

BOOL CColorBox::FindColor(COLORREF color, int& index) const {
  for (int i = 0; i < GetCount(); ++i) {
    const Item* item = ItemAt(i);
    // Only plain rows can match, even though picture rows carry a colour too; the first match
    // wins, and index is left alone when there is none.
    if (item && !(item->flags & (kFourColorItem | kImageItem)) && item->colors[0] == color) {
      index = i;
      return TRUE;
    }
  }
  return FALSE;
}

BOOL CColorBox::FindName(LPCSTR name, int& index) const {
  for (int i = 0; i < GetCount(); ++i) {
    const Item* item = ItemAt(i);
    if (item && name && std::strcmp(item->name, name) == 0) {
      index = i;
      return TRUE;
    }
  }
  return FALSE;
}

void CColorBox::SetSelection(int index) {
  SetCurSel(index);
  // SetCurSel sends no CBN_SELCHANGE, so the change is recorded by hand and the parent hears
  // nothing unless NotifyParentSelChange is called.
  m_bChanged = TRUE;
}

void CColorBox::SelectColor(COLORREF color) {
  int index = -1;
  if (FindColor(color, index)) {
    SetSelection(index);
    return;
  }
  // A box without a "(Custom)" item keeps its selection.
  Item* custom = MutableItem(m_nCustomIndex);
  if (!custom) return;
  custom->colors[0] = color;
  SetSelection(m_nCustomIndex);
  Invalidate();
}

BOOL CColorBox::SelectName(LPCSTR name) {
  int index = -1;
  if (!FindName(name, index)) return FALSE;
  SetSelection(index);
  return TRUE;
}

BOOL CColorBox::SetChanged(BOOL changed) {
  BOOL old = m_bChanged;
  m_bChanged = changed;
  return old;
}

void CColorBox::ResetContent() {
  // The list is emptied before the items its rows point to are freed.
  CComboBox::ResetContent();
  m_items.clear();
  m_bInitialised = FALSE;
  m_nCustomIndex = -1;
}

void CColorBox::NotifyParentSelChange() {
  if (CWnd* parent = GetParent())
    parent->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID()), CBN_SELCHANGE),
                        reinterpret_cast<LPARAM>(m_hWnd));
}

BOOL CColorBox::ChooseCustomColor() {
  CColorDialog dialog(0, 0, AfxGetMainWnd());
  if (dialog.DoModal() != IDOK) return FALSE;
  // The colour is stored before the parent is told: MFC reflects that message back to
  // OnChildNotify, which would open the dialog again on a "(Custom)" row still without a colour.
  SelectColor(dialog.GetColor());
  Invalidate();
  NotifyParentSelChange();
  return TRUE;
}

BOOL CColorBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const WORD code = message == WM_COMMAND ? HIWORD(wParam) : 0;
  // CBN_SELENDOK comes before CBN_CLOSEUP, so at closing time the flag tells a taken choice from a
  // cancelled one; other codes leave it alone.
  if (code == CBN_DROPDOWN || code == CBN_SELENDOK || code == CBN_SELENDCANCEL) m_bTaken = code == CBN_SELENDOK;
  if (code == CBN_SELCHANGE || code == CBN_CLOSEUP) {
    // "(Custom)" without a colour asks for one once a choice: as it is taken
    // with the list closed, or as the list closes with it taken. Moving
    // through the dropped list does not ask.
    const bool chosen = code == CBN_CLOSEUP ? m_bTaken : !GetDroppedState();
    if (code == CBN_CLOSEUP) m_bTaken = FALSE;
    const Item* sel = ItemAt(GetCurSel());
    if (chosen && sel && GetCurSel() == m_nCustomIndex && sel->colors[0] == kColorNone) ChooseCustomColor();
    m_bChanged = TRUE;
    return FALSE;  // the parent hears of it as well
  }
  return KOwnerDrawCombo::OnChildNotify(message, wParam, lParam, result);
}

void CColorBox::DrawItem(LPDRAWITEMSTRUCT dis) {
  if (!dis) return;
  HDC dc = dis->hDC;
  bool selected = (dis->itemState & ODS_SELECTED) != 0;
  ::SetTextColor(dc, ::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  ::SetBkColor(dc, ::GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  const RECT& r = dis->rcItem;
  const Item* item = static_cast<int>(dis->itemID) < 0 || dis->itemData == static_cast<ULONG_PTR>(-1)
                         ? nullptr
                         : ItemAt(static_cast<int>(dis->itemID));
  // The text call fills the whole row with the background colour first, so the sample has to be
  // drawn after it.
  if (item) {
    ::ExtTextOutA(dc, r.left + m_nSampleWidth + 4, r.top, ETO_OPAQUE | ETO_CLIPPED, &r, item->name,
                  static_cast<UINT>(std::strlen(item->name)), nullptr);
    if (item->flags & kFourColorItem) {
      HGDIOBJ oldPen = ::SelectObject(dc, ::GetStockObject(NULL_PEN));
      int left = r.left + 2;
      for (int i = 0; i < 4; ++i) {
        // Multiplying before dividing spreads the remainder: a sample 18 wide ends its bands at 6,
        // 11, 15 and 20 from the row's left edge.
        int end = r.left + (i + 1) * m_nSampleWidth / 4 + 2;
        HBRUSH brush = ::CreateSolidBrush(item->colors[i] & 0xFFFFFF);
        HGDIOBJ oldBrush = ::SelectObject(dc, brush);
        ::Rectangle(dc, left, r.top + 2, end, r.bottom - 2);
        ::SelectObject(dc, oldBrush);
        ::DeleteObject(brush);
        // With the null pen a rectangle stops one pixel short of its right edge, so the next band
        // starts one pixel back to leave no gap.
        left = end - 1;
      }
      ::SelectObject(dc, oldPen);
    } else if (item->flags & kImageItem) {
      if (m_hStrip && m_nImageHeight > 0) {
        int image = static_cast<int>(item->flags & 0xFFFF);
        HDC mem = ::CreateCompatibleDC(dc);
        HGDIOBJ old = ::SelectObject(mem, m_hStrip);
        for (int y = 0; y < m_nImageHeight; ++y)
          for (int x = 0; x < m_nStripWidth; ++x) {
            // Pictures are stacked downwards: number 2 at height 16 covers strip rows 32 to 47.
            // Magenta pixels, and those GetPixel cannot read, are left undrawn.
            COLORREF c = ::GetPixel(mem, x, image * m_nImageHeight + y);
            if (c != CLR_INVALID && c != RGB(255, 0, 255)) ::SetPixel(dc, x, r.top + y, c);
          }
        ::SelectObject(mem, old);
        ::DeleteDC(mem);
      }
    } else {
      HBRUSH brush = item->colors[0] == kColorNone ? static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH))
                                                   : ::CreateSolidBrush(item->colors[0]);
      HGDIOBJ oldBrush = ::SelectObject(dc, brush);
      ::Rectangle(dc, r.left + 2, r.top + 2, r.left + m_nSampleWidth, r.bottom - 2);
      ::SelectObject(dc, oldBrush);
      // Stock brushes belong to the system; only the one created here is deleted.
      if (item->colors[0] != kColorNone) ::DeleteObject(brush);
    }
  }
  if (dis->itemState & ODS_FOCUS) ::DrawFocusRect(dc, &r);
}

void CColorBox::MeasureItem(LPMEASUREITEMSTRUCT mis) {
  if (!mis) return;
  int h = FontItemHeight(g_itemHeight);
  mis->itemHeight = static_cast<UINT>(h);
  m_nSampleWidth = std::max(m_nSampleWidth, h);
}

void CColorBox::BuildContextMenu(CMenu* menu) {
  CString whatsThis, custom;
  whatsThis.LoadString(kStrWhatsThis);
  custom.LoadString(kStrCustomColorCommand);
  menu->AppendMenu(MF_STRING, kCmdWhatsThis, whatsThis);
  menu->AppendMenu(MF_SEPARATOR);
  menu->AppendMenu(MF_STRING, kCmdCustomColor, custom);
}

void CColorBox::OnRButtonUp(UINT, CPoint pt) {
  CMenu menu;
  if (!menu.CreatePopupMenu()) return;
  BuildContextMenu(&menu);
  int n = menu.GetMenuItemCount();
  if (n > 0 && (menu.GetMenuState(static_cast<UINT>(n - 1), MF_BYPOSITION) & MF_SEPARATOR))
    menu.DeleteMenu(static_cast<UINT>(n - 1), MF_BYPOSITION);
  // The menu wants screen coordinates, and the pick returns to this window as WM_COMMAND, through
  // OnCommand to OnContextCommand.
  ClientToScreen(&pt);
  menu.TrackPopupMenu(TPM_RIGHTBUTTON, pt.x, pt.y, this);
}

BOOL CColorBox::OnContextCommand(UINT id, LPARAM) {
  if (id == kCmdCustomColor) {
    ChooseCustomColor();
    return TRUE;
  }
  if (id == kCmdWhatsThis) {
    if (CWinApp* app = AfxGetApp()) app->WinHelp(m_nHelpContext, HELP_CONTEXTPOPUP);
    return TRUE;
  }
  return FALSE;
}

BOOL CColorBox::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (OnContextCommand(LOWORD(wParam), lParam)) return TRUE;
  return KOwnerDrawCombo::OnCommand(wParam, lParam);
}

void CColorBox::OnDestroy() {
  // The rows vanish with the window, so AddStandardColors must be free to fill a new one.
  m_bInitialised = FALSE;
  m_bChanged = FALSE;
  Default();
}
