// KExpGraphDlg: the Export Graph dialog. It asks for the resolution, the
// colour depth and whether only the selected objects go, and writes the
// page in the format named through our picture encoders (engines/export).
#pragma once

#include <string>

#include "engines/page/page.h"
#include "platform/afx/afxwin.h"

class KExpGraphDlg : public CDialog {
  DECLARE_MESSAGE_MAP()

 public:
  static constexpr UINT IDD = 116;
  static constexpr int kUnknownFormat = 12;

  // resolution, color and selectedOnly of -1 take the saved settings.
  KExpGraphDlg(CWnd* parent, const char* formatName, const char* fileName, HWND pageWindow, BOOL pressOkAtOnce,
               int resolution = -1, int color = -1, int selectedOnly = -1);

  // The row of a format name (exact comparison), kUnknownFormat for none.
  static int FormatIndexOf(const std::string& name);
  // Section "PageW": "hmetares" and "MetaBitmap" (when resolution is not 0)
  // and the two old values.
  static void SetResolutionSettings(int resolution, int bitmaps, int oldResolution, int oldBitmaps);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnDpiKillFocus();
  void OnColorSelEndOk();
  void OnExportSelectedOnly();

  // Writes the file at the dialog's settings; FALSE with a reason.
  BOOL WritePicture(std::string* error);

  int m_nFormat = kUnknownFormat;
  std::string m_strFormat;
  std::string m_strFile;
  HWND m_hPageWindow = nullptr;
  // The page written when there is no page window.
  PAGEHANDLE m_hPage = 0;
  // The page window's page, else m_hPage.
  PAGEHANDLE Page() const;
  int m_nColor = -1;       // bits per pixel
  int m_nResolution = -1;  // dots per inch
  int m_nSelectedOnly = -1;
  BOOL m_bPressOk = FALSE;
  int m_nSavedHmetares = 300;
  int m_nSavedMetaBitmap = 1;
  // What the last write said when it failed.
  std::string m_strError;

 private:
  void FillCombos();
  void RestoreResolutionSettings();
};

// The result of DoModal when the file could not be written (after the
// reason has been shown): the caller must not take the export as done.
constexpr INT_PTR IDEXPORTFAILED = 3;
