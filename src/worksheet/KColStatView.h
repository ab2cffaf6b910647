// The column-statistics window of a worksheet: a statistics sheet (a window
// of the column-statistics module) hosted in a notebook window opened by the
// worksheet view. At most one per worksheet.
#pragma once

#include "worksheet/KDWItemView.h"

class KColStatView : public KDWItemView {
  DECLARE_DYNCREATE(KColStatView)
  DECLARE_MESSAGE_MAP()
 public:
  KColStatView() = default;
  ~KColStatView() override;

  void PrintItem(BOOL withDialog) override;
  void OnFileClose() override;
  LRESULT OnClose(WPARAM wParam, LPARAM lParam) override;
  void OnEditCopy() override;
  // 0 with the sheet made; -1 (after the message) when the module made none;
  // 0 without a sheet when the view has no window.
  int CreateStatisticsWindow();

  // The template the statistics windows are made with (the application's
  // template 135); null until it is set.
  static CDocTemplate* GetDocTemplate();
  static void SetDocTemplate(CDocTemplate* docTemplate);

  KDWItemView* m_pOwner = nullptr;  // the worksheet's view; not owned
};

// The statistics sheet's notification callback: code 0xD01 closes the
// sheet's frame unless the window is closing itself already.
LRESULT OnStatisticsSheetNotify(HWND sheet, HWND frame, UINT code, LPARAM param, void* data);

class KRQVColStatView : public KColStatView {
  DECLARE_DYNCREATE(KRQVColStatView)
  DECLARE_MESSAGE_MAP()
};
