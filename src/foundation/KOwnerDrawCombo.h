// An owner-drawn combo box that draws and measures its own items: the
// parent's WM_DRAWITEM and WM_MEASUREITEM for it come back to DrawItem and
// MeasureItem (the class library's CComboBox has no such members here).
#pragma once

#include "platform/afx/afxwin.h"

class KOwnerDrawCombo : public CComboBox {
 public:
  virtual void DrawItem(LPDRAWITEMSTRUCT item) {}
  virtual void MeasureItem(LPMEASUREITEMSTRUCT item) {}
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 protected:
  // The item height of the control's font: its height plus its external
  // leading, measured once by the first control of a kind and kept in cache.
  int FontItemHeight(int& cache);
};
