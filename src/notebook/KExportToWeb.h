// Save as Web Page: the Export Web Graph dialog (the picture's size in the
// page's unit, kept in the page's proportions; the selected objects only; a
// preview; the password of the notebook written beside the page) and the
// token replacement of the page templates.
#pragma once

#include <string>

#include "platform/afx/afxwin.h"

class CView;

// The dialog's resource and controls.
constexpr UINT IDD_KR_EXPORT_WEB = 32000;
constexpr UINT IDC_KR_WEB_SELECTED_ONLY = 2260;
constexpr UINT IDC_KR_WEB_WIDTH = 2259;
constexpr UINT IDC_KR_WEB_HEIGHT = 2258;
constexpr UINT IDC_KR_WEB_PREVIEW = 2261;
constexpr UINT IDC_KR_WEB_SET_PASSWORD = 3;

// The picture's limits, thousandths of an inch (both accepted).
constexpr LONG kWebPictureMin = 500;
constexpr LONG kWebPictureMax = 24000;

// Texts of the web export.
extern const char* const kWebTemplateMissing;  // "%s": the template's path
extern const char* const kWebSizeOutOfRange;   // four "%s": max, min, max, min
extern const char* const kWeb3DQuestion;

// Puts value in place of the first token; false when there is none.
BOOL ReplaceFirstToken(std::string& text, const std::string& token, const std::string& value);
// Puts value in place of every token; a value that holds the token itself
// replaces nothing (it would never end). False when nothing was replaced.
BOOL ReplaceAllTokens(std::string& text, const std::string& token, const std::string& value);

// The page window a page item's view shows, or null.
HWND FindItemPageWindow(CView* view);

class KExportToWeb : public CDialog {
  DECLARE_MESSAGE_MAP()
 public:
  KExportToWeb(CView* pageView, CWnd* parent);
  ~KExportToWeb() override;
  void DisablePasswordButton() { m_bPictureOnly = 1; }

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;
  void OnExportSelectedOnly();
  void OnChangeHeight();
  void OnChangeWidth();
  void OnSetPassword();
  void OnDestroy();
  LRESULT OnDrawItemMessage(WPARAM id, LPARAM item);

  void ShowSize(const SIZE& size);
  SIZE ReadSize();
  void RenderPreview();
  static void SetMetafileSettings(UINT resolution, UINT bitmap, int oldResolution, int oldBitmap);

  BOOL m_bSelectedOnly = FALSE;
  CView* m_pPageView = nullptr;
  HWND m_hPageWindow = nullptr;
  WORD m_nUnit = 1;
  SIZE m_pageSize{0, 0};
  SIZE m_selectionSize{0, 0};
  SIZE m_rememberedSize{0, 0};
  SIZE m_resultSize{0, 0};
  BYTE m_bGuard = 0;
  HENHMETAFILE m_hPreview = nullptr;
  std::string m_strPassword;  // scrambled form
  BYTE m_bPictureOnly = 0;

 private:
  bool m_bFirstExchange = true;
  void FormatLength(LONG length, char* text, int size) const;
  void KeepProportion(UINT changed, UINT other, LONG SIZE::*changedSide, LONG SIZE::*otherSide);
  void RefuseSize(UINT box);
};
