// The product's window of a native worksheet: the native worksheet view
// plus the product's commands on worksheet data that this program has:
// Select All, Format Cells, Column and Row Titles, the Regression Wizard
// (F5, and for an equation item opened while the worksheet is current),
// printing and import. The worksheet template names this class, so every
// worksheet window the program opens is one of these.
#pragma once

#include "worksheet/KDWItemView.h"

// Command ids of the product's worksheet commands.
constexpr UINT ID_WKS_FORMAT_CELLS = 32992;
constexpr UINT ID_WKS_COLUMN_ROW_TITLES = 32797;
constexpr UINT ID_WKS_REGRESSION_WIZARD = 32815;
constexpr UINT ID_WKS_PRINT_WITH_DIALOG = 35017;
constexpr UINT ID_WKS_FILE_IMPORT = 32773;

class KRQVDWClientItemView : public KDWItemView {
  DECLARE_DYNCREATE(KRQVDWClientItemView)
  DECLARE_MESSAGE_MAP()
 public:
  KRQVDWClientItemView() = default;

  // Records "SelectAll", puts the cursor on the first cell and selects up to
  // the last used column and row.
  virtual void OnSelectAll();
  virtual void OnUpdateAlwaysEnabled(CCmdUI* ui);
  // The grid's Column and Row Titles dialog for the current cell.
  virtual void OnColumnRowTitles();
  // Starts the Regression Wizard on this worksheet unless the modeless
  // picker is open.
  virtual void OnRegressionWizard();
  // Enabled while no wizard is open.
  virtual void OnUpdateRegressionWizard(CCmdUI* ui);
};

// The class the worksheet template makes (found there by its name).
CRuntimeClass* ProductWorksheetViewClass();
