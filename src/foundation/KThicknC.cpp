/*
 * Fills, searches and paints a combo whose item data are the addresses of heap records kept in
 * m_items. AddItem stores a record on both sides, ItemAt leads from an index back to its record,
 * and the selection and drawing code goes through ItemAt. The measured item height is shared by
 * all instances.
 */
#include "foundation/KThicknC.h"

#include <cstring>

#include "foundation/SharedControlStrings.h"
#include "platform/core/wingdi.h"

namespace {
int g_itemHeight = 0;  // shared by every thickness combo once measured
}

BOOL KThicknC::AddStandardItems() {
  AddItemById(1, kStrThin);
  AddItemById(2, kStrMedium);
  AddItemById(3, kStrThick);
  return TRUE;
}

int KThicknC::AddItem(int thickness, LPCSTR name) {
  auto item = std::make_unique<Item>();
  item->thickness = thickness;
  if (name) std::strncpy(item->name, name, sizeof item->name - 1);
  // The record's address is what the combo stores. Only a successful add moves the record into
  // m_items; otherwise it is freed on return.
  int index = static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.get())));
  if (index >= 0) m_items.push_back(std::move(item));
  return index;
}

int KThicknC::AddItemById(int thickness, UINT stringId) {
  CString name;
  name.LoadString(stringId);
  return AddItem(thickness, name);
}

void KThicknC::ResetContent() {
  // The combo lets go of its items first, so none of them is left with the address of a freed
  // record.
  CComboBox::ResetContent();
  m_items.clear();
}

const KThicknC::Item* KThicknC::ItemAt(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  auto data = GetItemData(index);
  // The item data is matched against the owned records before use, so an error value or a foreign
  // value gives null and is never dereferenced.
  for (const auto& item : m_items)
    if (reinterpret_cast<DWORD_PTR>(item.get()) == data) return item.get();
  return nullptr;
}

int KThicknC::GetSelectedThickness() const {
  const Item* item = ItemAt(GetCurSel());
  return item ? item->thickness : -1;
}

int KThicknC::SelectThickness(int thickness) {
  for (int i = 0; i < GetCount(); ++i)
    if (const Item* item = ItemAt(i); item && item->thickness == thickness) return SetCurSel(i);
  return -1;
}

void KThicknC::DrawItem(LPDRAWITEMSTRUCT dis) {
  if (!dis) return;
  HDC dc = dis->hDC;
  bool selected = (dis->itemState & ODS_SELECTED) != 0;
  ::SetTextColor(dc, ::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  ::SetBkColor(dc, ::GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  const Item* item = static_cast<int>(dis->itemID) < 0 || dis->itemData == static_cast<ULONG_PTR>(-1)
                         ? nullptr
                         : ItemAt(static_cast<int>(dis->itemID));
  if (!item) return;
  ::ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &dis->rcItem, nullptr, 0, nullptr);
  RECT r{dis->rcItem.left + 2, dis->rcItem.top + 1, dis->rcItem.right - 2, dis->rcItem.bottom - 1};
  // An item spanning 0 to 102 leaves 2 to 100 after the margins; 30% of 98 is cut to 29, so the
  // sample runs from 2 to 29 and the text starts at 31.
  int e = static_cast<int>((r.right - r.left) * 0.3);
  RECT text{r.left + e, r.top, r.right, r.bottom};
  ::DrawTextA(dc, item->name, -1, &text, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  CString none;
  none.LoadString(kStrThicknessNone);
  LOGBRUSH brush{BS_SOLID, ::GetSysColor(COLOR_3DDKSHADOW), 0};
  HPEN pen = std::strcmp(item->name, none) == 0
                 ? static_cast<HPEN>(::GetStockObject(NULL_PEN))
                 : ::ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT, static_cast<DWORD>(item->thickness), &brush, 0, nullptr);
  HGDIOBJ old = ::SelectObject(dc, pen);
  int y = (r.top + r.bottom) / 2;
  ::MoveToEx(dc, r.left, y, nullptr);
  ::LineTo(dc, r.left + e - 2, y);
  ::SelectObject(dc, old);
  // Only the pen made here is deleted, and only after the old one is back in the device context;
  // the stock pen is left alone.
  if (std::strcmp(item->name, none) != 0) ::DeleteObject(pen);
}

void KThicknC::MeasureItem(LPMEASUREITEMSTRUCT mis) {
  if (mis) mis->itemHeight = static_cast<UINT>(FontItemHeight(g_itemHeight));
}
