// The report window's two small dialogs: "Date and Time" (the current date
// and time in every date and time format of the locale, and whether it goes
// in as a self-updating field) and the "Options" sheet (measurement units,
// ruler, formatting toolbar).
#pragma once

#include <string>
#include <vector>

#include "foundation/CCSDialog.h"
#include "platform/afx/afxdlgs.h"

class KReportClientItemView;

// Page Setup: the printer reports print to (one of the printers there are,
// the default first, or the one chosen before when it has gone), the
// orientation and the margins, in thousandths of an inch or, with
// PSD_INHUNDREDTHSOFMILLIMETERS, hundredths of a millimetre; the dialog
// shows them in inches or centimetres. The paper is shown as the report
// has it.
class KReportPageSetupDialog : public CDialog {
  DECLARE_MESSAGE_MAP()

 public:
  static constexpr UINT kTemplate = 178;
  static constexpr int kPaperId = 2270;
  static constexpr int kPrinterId = 2271;
  static constexpr int kPortraitId = 2272;
  static constexpr int kLandscapeId = 2273;
  static constexpr int kLeftId = 2274;  // then top, right, bottom
  static constexpr int kMarginsBoxId = 2278;

  KReportPageSetupDialog(DWORD flags, CWnd* parent);
  BOOL OnInitDialog() override;
  // Takes the fields; a margin that is not a number of 0 or more keeps the
  // dialog open with a message.
  void OnOK() override;
  void GetMargins(LPRECT margins, LPRECT minMargins) const;
  // A margin as the dialog shows it ("1", "0.75") and back; false for text
  // that is not a margin.
  static std::string MarginText(LONG value);
  static bool ParseMargin(const std::string& text, LONG* value);

  DWORD m_dwFlags;
  CString m_strPaper;
  RECT m_rtMargin{1000, 1000, 1000, 1000};  // left, top, right, bottom
  CString m_strPrinter;
  short m_nOrientation;  // DMORIENT_PORTRAIT or DMORIENT_LANDSCAPE
  // After OK: whether the printer chosen is one of the printers there are.
  BOOL m_bPrinterKnown = TRUE;
};

class KInsertDateTime : public CDialog {
  DECLARE_MESSAGE_MAP()

 public:
  static constexpr UINT kTemplate = 172;
  static constexpr int kListId = 2256;
  static constexpr int kUpdateId = 2257;

  explicit KInsertDateTime(CWnd* parent);
  // Lists the current time in the short-date, long-date and time formats,
  // each text once; the first is selected and the box ticked.
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnDoubleClick() { OnOK(); }
  void OnHelp();
  // Widens the list to its widest entry, moving the buttons beside it.
  void FitListToFormats();

  CListBox m_list;
  std::string m_strFormat;  // the chosen picture
  std::string m_strText;    // the chosen text
  std::vector<std::string> m_formats;
  std::vector<short> m_kinds;  // 1 date, 0 time
  int m_nKind = 0;
  BOOL m_bUpdateAutomatically = FALSE;
};

class CUnitsPage : public CCSPropertyPage {
  DECLARE_MESSAGE_MAP()

 public:
  CUnitsPage() : CCSPropertyPage(5158) {}
  const DWORD* GetHelpIDs() override;
  void DoDataExchange(CDataExchange* dx) override;
  int m_nUnits = -1;
};

class CDocOptPage : public CCSPropertyPage {
  DECLARE_MESSAGE_MAP()

 public:
  CDocOptPage() : CCSPropertyPage(5159, 5185) {}
  const DWORD* GetHelpIDs() override;
  void DoDataExchange(CDataExchange* dx) override;
  int m_bToolBar = 0;
  int m_bRuler = 0;
};

class COptionSheet : public CCSPropertySheet {
 public:
  COptionSheet(UINT captionId, KReportClientItemView* view, CWnd* parent, UINT startPage);
  // On OK the ruler, the units and the toolbar are applied, in that order.
  INT_PTR DoModal() override;

  CUnitsPage m_unitsPage;
  CDocOptPage m_viewPage;
  KReportClientItemView* m_pView;
};
