// The line-thickness combo: an owner-drawn drop-down list whose items show a
// sample line of their thickness (left 30% of the item) and their name.
// Items are records the combo owns; the combo keeps them unsorted.
#pragma once

#include <memory>
#include <vector>

#include "foundation/KOwnerDrawCombo.h"

class KThicknC : public KOwnerDrawCombo {
 public:
  struct Item {
    int thickness = 0;
    char name[24] = {};  // at most 23 characters
  };

  // "Thin" 1, "Medium" 2, "Thick" 3.
  BOOL AddStandardItems();
  int AddItem(int thickness, LPCSTR name);
  int AddItemById(int thickness, UINT stringId);
  // -1 when nothing is selected.
  int GetSelectedThickness() const;
  // Selects the first item of that thickness; -1 (selection unchanged) when
  // no item has it.
  int SelectThickness(int thickness);
  void ResetContent();

  void DrawItem(LPDRAWITEMSTRUCT item) override;
  void MeasureItem(LPMEASUREITEMSTRUCT item) override;
  const Item* ItemAt(int index) const;

 private:
  std::vector<std::unique_ptr<Item>> m_items;
};
