// Format Cells: a property sheet that sets how the selected cells of a
// native worksheet show their values (the Data page: notation and decimal
// places, multiple-line text, or date and time pictures, as a grid cell
// style) and the widths and heights of the selected columns and rows (the
// Rows and Columns page). It works on the active notebook's current
// worksheet, or on the view it is given.
#pragma once

#include <string>

#include "engines/grid/gridwnd.h"
#include "platform/afx/afxdlgs.h"

class KDataView;

class KFormatCellData : public CPropertyPage {
  DECLARE_MESSAGE_MAP()
 public:
  KFormatCellData();
  BOOL OnInitDialog() override;
  BOOL OnApply() override;
  void DoDataExchange(CDataExchange* dx) override;

  void OnTypeChange();
  void OnNotationChange() { Changed(GRIDSTYLE_NOTATION); }
  void OnDecimalsChange() { Changed(GRIDSTYLE_DECIMALS); }
  void OnMultiLineChange() { Changed(GRIDSTYLE_MULTILINE); }
  void OnDateSelect() { OnPicture(1354, m_strDate, GRIDSTYLE_DATEPICTURE, true); }
  void OnDateEdit() { OnPicture(1354, m_strDate, GRIDSTYLE_DATEPICTURE, false); }
  void OnTimeSelect() { OnPicture(1356, m_strTime, GRIDSTYLE_TIMEPICTURE, true); }
  void OnTimeEdit() { OnPicture(1356, m_strTime, GRIDSTYLE_TIMEPICTURE, false); }
  void OnRegionalSettings();
  void UpdateSample();

  CString m_strDate, m_strTime, m_strSample;
  int m_bEngineering = 0;
  int m_nDecimals = 4;
  int m_nNumeric = -1, m_nText = -1, m_nDateTime = -1, m_nType = -1;
  unsigned long long m_changed = 0;
  HWND m_hGrid = nullptr;

 private:
  void Changed(unsigned long long field);
  // A picture combo's selection (or typed text) becomes the picture.
  void OnPicture(int combo, CString& picture, unsigned long long field, bool selected);
  void ShowGroup(int type);
};

class KFormatCellRowsColumns : public CPropertyPage {
  DECLARE_MESSAGE_MAP()
 public:
  KFormatCellRowsColumns();
  BOOL OnInitDialog() override;
  BOOL OnApply() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnWidthChange();
  void OnHeightChange();
  void OnOtherChange() { SetModified(TRUE); }

  int m_nWidth = 14, m_nHeight = 10;
  int m_bEntireRegion = 0;
  int m_bAutoFitWidth = 0, m_bAutoFitHeight = 0;
  BOOL m_bWidthChanged = FALSE, m_bHeightChanged = FALSE;
  BOOL m_bWidthKnown = TRUE, m_bHeightKnown = TRUE;
  HWND m_hGrid = nullptr;
};

class KFormatCells : public CPropertySheet {
 public:
  // With a view the sheet works on it; without one, on the current
  // worksheet of the active notebook.
  KFormatCells(LPCSTR caption, CWnd* parent = nullptr, UINT firstPage = 0, KDataView* view = nullptr);
  void Init(KDataView* view);
  void SetUndoTextOnce();
  // OK and Apply: what the pages change is one undo step of the grid.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  KFormatCellData m_data;
  KFormatCellRowsColumns m_rowsColumns;
  KDataView* m_pView = nullptr;
  RECT m_range{-2, -2, -2, -2};
  BOOL m_bUndoTextSet = FALSE;
  BOOL m_bInUndoStep = FALSE;  // while the pages apply within one undo step
};

// Registers the dialogs once.
void EnsureWorksheetResources();
