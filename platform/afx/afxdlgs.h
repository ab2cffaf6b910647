// Property sheets and pages, and the common dialogs (file open and save,
// colour, font, print and page set-up).
//
// A property sheet is a dialog window holding its pages as child dialogs,
// one shown at a time, with OK, Cancel, Apply (ID_APPLY_NOW, 0x3021) and Help
// (IDHELP) buttons. The UI driver reaches a page's controls while that page is
// active and changes pages as a user clicking a tab would: the page left gets
// OnKillActive (FALSE keeps it), the new one OnSetActive.
//
// The common dialogs run through the UI driver (platform::CommonDialogRecord):
// a file dialog's fields are "file" (the chosen path), "filter" (the type
// list, "Name|*.ext|..." with "|" separators) and "type" (the chosen type,
// from 1); a colour dialog's "color" (a COLORREF as decimal) and "custom0"
// to "custom15"; a font dialog's "face", "size" (points), "weight",
// "italic"; a print dialog's "from", "to", "copies", "printer", "file"
// (printing to a file); a page set-up dialog's "paper" and "margins"
// ("left,top,right,bottom" in thousandths of an inch).
#pragma once

#include <vector>

#include "platform/afx/afxwin.h"
#include "platform/core/commdlg.h"

constexpr int IDHELP = 9;
constexpr UINT PSM_SETCURSEL = WM_USER + 101;
constexpr UINT PSM_CHANGED = WM_USER + 104;
constexpr UINT PSM_UNCHANGED = WM_USER + 109;
constexpr UINT PSM_CANCELTOCLOSE = WM_USER + 107;
constexpr UINT PSM_APPLY = WM_USER + 110;
constexpr UINT PSM_GETCURRENTPAGEHWND = WM_USER + 118;
constexpr DWORD PSH_NOAPPLYNOW = 0x0080;
constexpr DWORD PSH_HASHELP = 0x0200;
constexpr DWORD PSP_HASHELP = 0x0020;

class CPropertySheet;

class CPropertyPage : public CDialog {
  DECLARE_DYNAMIC(CPropertyPage)
  DECLARE_MESSAGE_MAP()
 public:
  explicit CPropertyPage(UINT templateId, UINT captionId = 0);
  explicit CPropertyPage(LPCSTR templateName, UINT captionId = 0);
  // Becoming active: FALSE refuses.
  virtual BOOL OnSetActive();
  // Leaving: the data are checked (UpdateData); FALSE keeps the page.
  virtual BOOL OnKillActive();
  // OK and Apply: every page's OnApply; FALSE stops the sheet closing.
  virtual BOOL OnApply();
  virtual void OnReset() {}
  virtual BOOL OnQueryCancel() { return TRUE; }
  void OnOK() override;
  void OnCancel() override;
  void SetModified(BOOL changed = TRUE);
  void CancelToClose();
  CPropertySheet* GetSheet() const { return m_pSheet; }
  // Keys in a page go to its sheet's keyboard interface.
  BOOL PreTranslateMessage(MSG* msg) override;

  CString m_strCaption;
  BOOL m_bModified = FALSE;
  DWORD m_dwFlags = 0;  // PSP_ flags (m_psp.dwFlags)
  CPropertySheet* m_pSheet = nullptr;
};

class CPropertySheet : public CWnd {
  DECLARE_DYNAMIC(CPropertySheet)
  DECLARE_MESSAGE_MAP()
 public:
  explicit CPropertySheet(UINT captionId = 0, CWnd* parent = nullptr, UINT selectPage = 0);
  explicit CPropertySheet(LPCSTR caption, CWnd* parent = nullptr, UINT selectPage = 0);
  ~CPropertySheet() override;
  void AddPage(CPropertyPage* page);
  void RemovePage(CPropertyPage* page);
  int GetPageCount() const { return static_cast<int>(m_pages.size()); }
  CPropertyPage* GetPage(int index) const { return m_pages.at(static_cast<size_t>(index)); }
  CPropertyPage* GetActivePage() const;
  int GetActiveIndex() const { return m_nActive; }
  int GetPageIndex(CPropertyPage* page) const;
  BOOL SetActivePage(int index);
  BOOL SetActivePage(CPropertyPage* page) { return SetActivePage(GetPageIndex(page)); }
  void SetTitle(LPCSTR title) { m_strCaption = title; if (m_hWnd) SetWindowText(title); }
  // Modal: IDOK or IDCANCEL.
  virtual INT_PTR DoModal();
  virtual BOOL Create(CWnd* parent = nullptr, DWORD style = static_cast<DWORD>(-1), DWORD exStyle = 0);
  BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
  virtual BOOL OnInitDialog();
  void EndDialog(int result);
  // Applies every changed page; FALSE when one refused.
  BOOL Apply();
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  // The tab control over the pages.
  HWND GetTabControl() const;

  CString m_strCaption;
  CWnd* m_pParentWnd = nullptr;
  DWORD m_dwFlags = 0;  // PSH_ flags (m_psh.dwFlags)
  std::vector<CPropertyPage*> m_pages;
  int m_nActive = 0;
  BOOL m_bModal = FALSE;
  BOOL m_bCancelToClose = FALSE;
  INT_PTR m_nResult = IDCANCEL;
  BOOL m_bEnded = FALSE;

 private:
  // Shows the page at index in place of the active one (which has agreed to
  // go); the user's change moves the focus into it.
  BOOL ShowPage(int index, bool byUser);
  // Ctrl+Tab, Ctrl+Page Down (+1) and Ctrl+Shift+Tab, Ctrl+Page Up (-1).
  bool TurnPage(const MSG& msg);
};

// File dialogs.
constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_CREATEPROMPT = 0x00002000;
constexpr DWORD OFN_NOTESTFILECREATE = 0x00010000;
constexpr DWORD OFN_EXPLORER = 0x00080000;
constexpr UINT CD_LBSELCHANGE = 0;
constexpr int kFileTypeList = 1136;  // the old-style dialog's type list
constexpr int kFileNameEdit = 1152;  // and its file-name field

struct OPENFILENAMEA {
  DWORD lStructSize = sizeof(OPENFILENAMEA);
  HWND hwndOwner = nullptr;
  LPCSTR lpstrFilter = nullptr;  // pairs of texts, each ended by NUL, the list by a second NUL
  DWORD nFilterIndex = 0;        // from 1
  LPSTR lpstrFile = nullptr;
  DWORD nMaxFile = 0;
  LPCSTR lpstrInitialDir = nullptr;
  LPCSTR lpstrTitle = nullptr;
  DWORD Flags = 0;
  WORD nFileOffset = 0;
  WORD nFileExtension = 0;
  LPCSTR lpstrDefExt = nullptr;
};

class CFileDialog : public CDialog {
  DECLARE_DYNAMIC(CFileDialog)
 public:
  // filter: "Name|*.a;*.b|Name 2|*.c||" as in the class library.
  explicit CFileDialog(BOOL openFileDialog, LPCSTR defExt = nullptr, LPCSTR fileName = nullptr,
                       DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR filter = nullptr,
                       CWnd* parent = nullptr);
  INT_PTR DoModal() override;
  CString GetPathName() const { return m_strPath; }
  CString GetFileName() const;
  CString GetFileExt() const;
  CString GetFileTitle() const;
  BOOL GetReadOnlyPref() const { return (m_ofn.Flags & OFN_READONLY) != 0; }
  void SetControlText(int id, LPCSTR text);

  // Hooks: a non-zero OnFileNameOK refuses the chosen name and keeps the
  // dialog open; OnLBSelChangedNotify tells a change of the type list.
  virtual BOOL OnFileNameOK() { return FALSE; }
  virtual void OnLBSelChangedNotify(UINT id, UINT current, UINT code) {}
  virtual void OnTypeChange() {}
  BOOL OnInitDialog() override { return TRUE; }

  OPENFILENAMEA m_ofn;
  BOOL m_bOpenFileDialog;
  CString m_strFilter;  // with NULs, as the structure wants it
  CString m_strPath;
  char m_szFileName[MAX_PATH] = {};
  CString m_strTitle;  // the caption set by the dialog
  std::vector<std::pair<int, CString>> m_controlTexts;
};

class CColorDialog : public CDialog {
  DECLARE_DYNAMIC(CColorDialog)
 public:
  explicit CColorDialog(COLORREF initial = 0, DWORD flags = 0, CWnd* parent = nullptr);
  INT_PTR DoModal() override;
  COLORREF GetColor() const { return m_color; }
  void SetCurrentColor(COLORREF c) { m_color = c; }
  // The sixteen custom colours kept for the life of the process.
  static COLORREF* GetSavedCustomColors();
  COLORREF m_color;
  DWORD m_dwFlags;
};

struct LOGFONTA;
class CFontDialog : public CDialog {
  DECLARE_DYNAMIC(CFontDialog)
 public:
  explicit CFontDialog(LPCSTR face = nullptr, int pointSize = 10, CWnd* parent = nullptr);
  INT_PTR DoModal() override;
  CString GetFaceName() const { return m_strFace; }
  int GetSize() const { return m_nPointSize * 10; }  // tenths of a point
  int GetWeight() const { return m_nWeight; }
  BOOL IsItalic() const { return m_bItalic; }
  CString m_strFace;
  int m_nPointSize;
  int m_nWeight = 400;
  BOOL m_bItalic = FALSE;
};

class CPrintDialog : public CDialog {
  DECLARE_DYNAMIC(CPrintDialog)
 public:
  explicit CPrintDialog(BOOL printSetupOnly, DWORD flags = PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS |
                                                           PD_HIDEPRINTTOFILE | PD_NOSELECTION,
                        CWnd* parent = nullptr);
  ~CPrintDialog() override;
  INT_PTR DoModal() override;
  // The printer's context for the printer chosen, its settings and, when
  // printing to a file, the file; kept in m_pd.hDC and deleted with the
  // dialog. Null when it cannot be made.
  HDC CreatePrinterDC();
  HDC GetPrinterDC() const { return m_pd.hDC; }
  // The printer settings (m_pd.hDevMode), made on first use: Letter,
  // portrait. Stays locked while the dialog lives.
  DEVMODEA* GetDevMode();
  int GetFromPage() const { return m_nFromPage; }
  int GetToPage() const { return m_nToPage; }
  int GetCopies() const { return m_nCopies; }
  BOOL PrintToFile() const { return (m_dwFlags & PD_PRINTTOFILE) != 0; }
  CString GetDeviceName() const { return m_strPrinter; }
  CString GetFileName() const { return m_strFile; }
  // The printer's device context comes from the drawing library; here the
  // dialog only keeps the choices.
  BOOL m_bPrintSetupOnly;
  DWORD m_dwFlags;
  int m_nFromPage = 1, m_nToPage = 0xFFFF, m_nMinPage = 1, m_nMaxPage = 0xFFFF, m_nCopies = 1;
  CString m_strPrinter = kDefaultPrinterName;
  CString m_strFile;
  PRINTDLGA m_pd{};
};

class CPageSetupDialog : public CDialog {
  DECLARE_DYNAMIC(CPageSetupDialog)
 public:
  explicit CPageSetupDialog(DWORD flags = 0, CWnd* parent = nullptr);
  INT_PTR DoModal() override;
  CString GetPaperName() const { return m_strPaper; }
  void GetMargins(LPRECT margins, LPRECT minMargins) const;
  CString m_strPaper = "Letter";
  RECT m_rtMargin{1000, 1000, 1000, 1000};
  DWORD m_dwFlags;
};

// The common dialogs in their structure forms, run through the dialogs
// above (and so answered by the UI driver). Each returns TRUE for OK.
// GetOpenFileNameA/GetSaveFileNameA copy the path chosen into lpstrFile
// (FALSE when it does not fit in nMaxFile) with its offsets and type index.
BOOL GetOpenFileNameA(OPENFILENAMEA* ofn);
BOOL GetSaveFileNameA(OPENFILENAMEA* ofn);

struct CHOOSECOLORA {
  DWORD lStructSize;
  HWND hwndOwner;
  HWND hInstance;
  COLORREF rgbResult;
  COLORREF* lpCustColors;  // sixteen entries, read and written back
  DWORD Flags;
  LPARAM lCustData;
  UINT_PTR (*lpfnHook)(HWND, UINT, WPARAM, LPARAM);
  LPCSTR lpTemplateName;
};
constexpr DWORD CC_RGBINIT = 0x00000001;
constexpr DWORD CC_FULLOPEN = 0x00000002;
BOOL ChooseColorA(CHOOSECOLORA* cc);

// lpLogFont is read (face, height at 96 dots an inch, weight, italic) and
// written back; iPointSize is in tenths of a point.
struct CHOOSEFONTA {
  DWORD lStructSize;
  HWND hwndOwner;
  HDC hDC;
  LOGFONTA* lpLogFont;
  INT iPointSize;
  DWORD Flags;
  COLORREF rgbColors;
  LPARAM lCustData;
  UINT_PTR (*lpfnHook)(HWND, UINT, WPARAM, LPARAM);
  LPCSTR lpTemplateName;
  HINSTANCE hInstance;
  LPSTR lpszStyle;
  WORD nFontType;
  INT nSizeMin;
  INT nSizeMax;
};
constexpr DWORD CF_SCREENFONTS = 0x00000001;
constexpr DWORD CF_INITTOLOGFONTSTRUCT = 0x00000040;
constexpr DWORD CF_EFFECTS = 0x00000100;
BOOL ChooseFontA(CHOOSEFONTA* cf);

// With PD_RETURNDC the printer's context goes to the caller (hDC, to delete
// with DeleteDC), as do hDevMode blocks the call makes.
BOOL PrintDlgA(PRINTDLGA* pd);

// Margins in thousandths of an inch (hundredths of a millimetre with
// PSD_INHUNDREDTHSOFMILLIMETERS); ptPaperSize is the paper's size.
struct PAGESETUPDLGA {
  DWORD lStructSize;
  HWND hwndOwner;
  HGLOBAL hDevMode;
  HGLOBAL hDevNames;
  DWORD Flags;
  POINT ptPaperSize;
  RECT rtMinMargin;
  RECT rtMargin;
  HINSTANCE hInstance;
  LPARAM lCustData;
  UINT_PTR (*lpfnPageSetupHook)(HWND, UINT, WPARAM, LPARAM);
  UINT_PTR (*lpfnPagePaintHook)(HWND, UINT, WPARAM, LPARAM);
  LPCSTR lpPageSetupTemplateName;
  HGLOBAL hPageSetupTemplate;
};
constexpr DWORD PSD_MARGINS = 0x00000002;
constexpr DWORD PSD_INTHOUSANDTHSOFINCHES = 0x00000004;
constexpr DWORD PSD_INHUNDREDTHSOFMILLIMETERS = 0x00000008;
BOOL PageSetupDlgA(PAGESETUPDLGA* psd);
