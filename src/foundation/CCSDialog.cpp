// Context-help dialog bases.
#include "foundation/CCSDialog.h"

IMPLEMENT_DYNAMIC(CCSDialog, CDialog)
IMPLEMENT_DYNAMIC(CCSPropertyPage, CPropertyPage)
IMPLEMENT_DYNAMIC(CCSPropertySheet, CPropertySheet)

namespace {

// Every help request goes to the help router with the application's help file.
void AskHelp(HWND hwnd, UINT command, const DWORD* table) {
  CWinApp* app = AfxGetApp();
  WinHelpA(hwnd, app ? app->m_pszHelpFilePath.GetString() : "", command, reinterpret_cast<ULONG_PTR>(table));
}

}  // namespace

BEGIN_MESSAGE_MAP(CCSDialog, CDialog)
ON_WM_HELPINFO()
ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

BOOL CCSDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  // Adds the question-mark button to the caption of a window that already exists; the sheet sets
  // the same style before creation.
  ModifyStyleEx(0, WS_EX_CONTEXTHELP);
  return TRUE;
}

BOOL CCSDialog::OnHelpInfo(HELPINFO* info) {
  // HELP_WM_HELP shows the pop-up at once, for the control named in info or, without info, for the
  // dialog itself.
  AskHelp(info ? static_cast<HWND>(info->hItemHandle) : m_hWnd, HELP_WM_HELP, GetHelpIDs());
  return 0;
}

void CCSDialog::OnContextMenu(CWnd* wnd, CPoint) {
  // HELP_CONTEXTMENU first offers a "What's This?" menu and shows the pop-up when that is picked.
  AskHelp(wnd ? wnd->m_hWnd : nullptr, HELP_CONTEXTMENU, GetHelpIDs());
}

BEGIN_MESSAGE_MAP(CCSPropertyPage, CPropertyPage)
ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

void CCSPropertyPage::OnContextMenu(CWnd* wnd, CPoint) {
  AskHelp(wnd ? wnd->m_hWnd : nullptr, HELP_CONTEXTMENU, GetHelpIDs());
}

BEGIN_MESSAGE_MAP(CCSPropertySheet, CPropertySheet)
ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

BOOL CCSPropertySheet::PreCreateWindow(CREATESTRUCTA& cs) {
  cs.dwExStyle |= WS_EX_CONTEXTHELP;
  return CWnd::PreCreateWindow(cs);
}

BOOL CCSPropertySheet::OnInitDialog() {
  BOOL result = CPropertySheet::OnInitDialog();
  // The button is hidden, not removed, and a sheet without one is left alone.
  if (CWnd* apply = GetDlgItem(static_cast<int>(ID_APPLY_NOW))) apply->ShowWindow(SW_HIDE);
  return result;
}

void CCSPropertySheet::OnContextMenu(CWnd*, CPoint) {
  // The same message, with the same parameters, to the active page.
  const MSG& m = AfxGetThreadState()->m_lastSentMsg;
  // A page without a window yet gets nothing. Resending the raw parameters lets a CCSPropertyPage
  // look up the clicked control in its own table.
  if (CPropertyPage* page = GetActivePage(); page && page->m_hWnd)
    ::SendMessageA(page->m_hWnd, WM_CONTEXTMENU, m.wParam, m.lParam);
}
