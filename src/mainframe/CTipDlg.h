// The "Tip of the Day" dialog: one tip at a time from tips.txt (or
// combotips.txt in the combined edition) beside the program, continuing
// where the last showing stopped and starting over when the file has been
// replaced. Settings in section "Tip": "StartUp" (0 shows the tips at
// start-up), "FilePos" (where the next tip is read), "TimeStamp" (the file's
// time stamp when the position was last reset).
//
// A tip is a line that does not begin with a blank, a tab, a line end or
// ";". A file with no tip line gives no tip: the search stops after one pass
// through the file instead of going round for ever.
#pragma once

#include <cstdio>
#include <string>

#include "platform/afx/afxwin.h"

constexpr UINT IDD_TIP = 173;
constexpr UINT IDS_TIP_FILE_ABSENT = 223;
constexpr UINT IDS_TIP_FILE_TROUBLE = 224;
constexpr UINT IDS_DID_YOU_KNOW = 218;

// The heading strip (placeholder 1000) and the tip (1004) paint themselves
// on white: the dialog's own painting lies under its controls.
class CTipPanel : public CWnd {
 public:
  explicit CTipPanel(bool heading) : m_bHeading(heading) {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  bool m_bHeading;
};

class CTipDlg : public CDialog {
  DECLARE_MESSAGE_MAP()
 public:
  // directory: where the tips file lies; null for the program's directory.
  explicit CTipDlg(CWnd* parent = nullptr, const char* directory = nullptr);
  ~CTipDlg() override;

  // Whether the application is the combined edition (the tips file is then
  // combotips.txt); the application sets it.
  static bool& CombinedEdition();

  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnNextTip();
  // Reads the next tip into m_strTip; false when the file holds none.
  bool ReadNextTip();

  int m_bStartup = 1;
  CString m_strTip;
  FILE* m_pStream = nullptr;

 private:
  CTipPanel m_heading{true}, m_text{false};
};
