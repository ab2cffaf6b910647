// The Options property sheet (Tools/Options) and its Worksheet, Page and
// System pages. Each page reads its settings from the settings file when it
// is made, shows them, and on OK (or Apply) sends them to the window they
// belong to and writes them back:
// - Worksheet (dialog 227): the current worksheet grid's (or column
//   statistics sheet's) number format, dates, statistics, widths, colours
//   and font, stored as the defaults of new worksheets ("DataWorksheet" or
//   "ColumnStats").
// - Page (dialog 229): "PageW" units, resizing, rulers and the page grid; with
//   a page open, units, resizing and snap go to that page instead.
// - System (dialog 230): prompting, backups, auto-recover, formats and the
//   special notebooks ("Application", "Backup Files", "PageW").
//
// What the pages need from the application comes through OptionsHooks(); a
// hook left empty means "nothing to do" (or, for excel8Registered, "no").
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/CColorBox.h"
#include "foundation/KThicknC.h"
#include "platform/afx/afxdlgs.h"

constexpr UINT ID_TOOLS_OPTIONS = 32776;
constexpr UINT IDS_OPTIONS = 177;
constexpr UINT IDD_PREF_WORKSHEET = 227;
constexpr UINT IDD_PREF_PAGE = 229;
constexpr UINT IDD_PREF_SYSTEM = 230;

struct KOptionsHooks {
  // The 3D-dialogs setting the application runs with.
  std::function<int()> runningCtl3d;
  // Reopen the special notebooks after their file changed.
  std::function<void()> openPageTemplate;
  std::function<void()> openArrangeLayout;
  std::function<void()> openGallery;
  // The auto-save period in seconds (0: off).
  std::function<void(int seconds)> setAutoSaveSeconds;
  // Whether the "Excel.Sheet.8" program is registered.
  std::function<bool()> excel8Registered;
  // Every plot of every open graph page takes the percentile method (in
  // place of ApplyPercentileMethod).
  std::function<void(int method)> setPercentileMethod;
  // The help context of an Options topic (8 Worksheet, 9 Page, 10 System).
  std::function<int(int topic)> helpContext;
  // What the sheet works on: the current worksheet grid (or column statistics
  // sheet), the current page's engine window and its frame.
  std::function<HWND()> currentGrid;
  std::function<HWND()> currentPageWindow;
  std::function<CFrameWnd*()> currentPageFrame;
  // Show or hide a page frame's rulers.
  std::function<void(CFrameWnd* frame, BOOL show)> showRulers;
  // Pages of other subsystems that follow System (the Macro page); the sheet
  // keeps them until it closes, then tells sheetClosed its result.
  std::function<std::vector<std::unique_ptr<CPropertyPage>>()> extraPages;
  std::function<void(INT_PTR result)> sheetClosed;
};
KOptionsHooks& OptionsHooks();

// Gives every plot of every open graph page the percentile method (0 the
// first of the System page's list, 1 the second).
void ApplyPercentileMethod(int method);

// Opens the help of an Options topic (8 Worksheet, 9 Page, 10 System);
// answers TRUE (the request is handled).
BOOL ShowOptionsHelp(int topic);

// Runs the Options sheet over parent: the Worksheet page when there is a
// grid window, then Page and System. Returns the sheet's result.
INT_PTR DoOptionsSheet(CWnd* parent);

class KPreferenceSystemDlg : public CPropertyPage {
  DECLARE_DYNCREATE(KPreferenceSystemDlg)
  DECLARE_MESSAGE_MAP()
 public:
  KPreferenceSystemDlg();
  BOOL OnInitDialog() override;
  BOOL OnKillActive() override;
  void OnOK() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  void OnAutoSaveCheck();
  void OnExcelFormatChange();
  void OnBrowse(UINT id);

  BOOL m_bExcel95Warned = FALSE;
  BOOL m_bExcel8Registered = FALSE;
  BOOL m_bFormatNoticeShown = FALSE;
  int m_nInitialExcelFormat = -1;
  BOOL m_bPercentileChanged = FALSE;

 private:
  // The edit's file exists, or the path is the one the page came with (the
  // settings' own, which may name a file not installed); else its message,
  // focus on the edit, FALSE.
  BOOL CheckFile(UINT editId, UINT messageId, LPCSTR caption);
  // Whether the edit holds a path other than the one the page came with.
  bool PathChanged(UINT editId, const CString& path) const;
  std::map<UINT, std::string> m_initialPaths;
  bool m_bFilling = false;
};

class KPreferencePageDlg : public CPropertyPage {
  DECLARE_DYNCREATE(KPreferencePageDlg)
  DECLARE_MESSAGE_MAP()
 public:
  KPreferencePageDlg();
  explicit KPreferencePageDlg(HWND pageWnd, CFrameWnd* pageFrame = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  void FillGridDensity();
  void OnGridStyle(BOOL dots);
  // The selected density item in thousandths of an inch for the unit
  // selected now; -1 when no item is selected.
  int SelectedSpacing();
  // An item text ("5 mm", ".25") in thousandths of an inch for a unit index.
  static int DensityToThousandths(const std::string& item, int unitIndex);

  HWND m_hPageWnd = nullptr;
  CFrameWnd* m_pPageFrame = nullptr;
  CColorBox m_colorBox;
};

class KPreferenceWorksheetDlg : public CPropertyPage {
  DECLARE_DYNCREATE(KPreferenceWorksheetDlg)
  DECLARE_MESSAGE_MAP()
 public:
  KPreferenceWorksheetDlg();
  explicit KPreferenceWorksheetDlg(HWND grid);
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  void OnCategoryChange();
  void OnRegionalSettings();
  void UpdateSample();
  // Moves the selected names of one statistics list to the other.
  void MoveSelectedNames(UINT from, UINT to);
  BOOL IsStatisticsSheet() const { return m_bStatistics; }

  HWND m_hGrid = nullptr;
  int m_nDecimalPlaces = 4;
  int m_nColumnWidth = 14;
  int m_nRowHeight = 10;
  CString m_strFontName;
  int m_nFontSize = 8;
  std::string m_strDateFormat;
  std::string m_strTimeFormat;
  double m_dDayZero = 0;
  int m_nNumeric = 0, m_nDateTime = 1, m_nStatistics = 2, m_nAppearance = 3;
  CColorBox m_gridColor, m_feedbackX, m_feedbackY;
  KThicknC m_thickness;

 private:
  void ReadSettings(const char* section);
  void InitNumericGroup();
  void InitStatisticsGroup();
  void InitDateTimeGroup();
  void InitAppearanceGroup();
  void ShowGroup(int category, BOOL show);
  void ApplyDateSettings();
  void RefreshMoveButtons();
  BOOL m_bStatistics = FALSE;
};
