/*
 * Passes ten check boxes to and from int flags by DDX and opens one help topic from command 1270.
 */
#include "mainframe/KToolbarDlg.h"

IMPLEMENT_DYNAMIC(KPrintDialog, CPrintDialog)
BEGIN_MESSAGE_MAP(KPrintDialog, CPrintDialog)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(KToolbarDlg, CDialog)
ON_COMMAND(1270, &KToolbarDlg::ShowHelp)
END_MESSAGE_MAP()

KToolbarDlg::KToolbarDlg(CWnd* parent) : CDialog(IDD_TOOLBARS, parent), m_pParentFrame(parent) {
  // The class library's F1 adds 0x20000 to the help id.
  m_nIDHelp = kToolbarsHelpContext - 0x20000;
}

// The static is built on the first call, so even another file's static initialiser can assign the
// hook through the reference. While it is empty, HasOpenMacro gives false.
std::function<bool()>& KToolbarDlg::HasOpenMacroHook() {
  static std::function<bool()> hook;
  return hook;
}

bool KToolbarDlg::HasOpenMacro() { return HasOpenMacroHook() && HasOpenMacroHook()(); }

void KToolbarDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  int* flags[] = {&m_bStandard, &m_bGraph2D, &m_bGraph3D, &m_bDrawing, &m_bProperties, &m_bArranging};
  // Box ids follow the array order, 1271 for m_bStandard up to 1276 for m_bArranging; reordering
  // one side alone would swap toolbars.
  for (int i = 0; i < 6; ++i) DDX_Check(dx, 1271 + i, *flags[i]);
  DDX_Check(dx, 1278, m_bColor);
  DDX_Check(dx, 1279, m_bLargeButtons);
  DDX_Check(dx, 1280, m_bToolTips);
  DDX_Check(dx, 1281, m_bMacro);
}

BOOL KToolbarDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (HasOpenMacro())
    if (CWnd* box = GetDlgItem(1281)) box->ShowWindow(SW_SHOW);
  return TRUE;
}

void KToolbarDlg::ShowHelp() {
  if (CWinApp* app = AfxGetApp()) app->WinHelp(kToolbarsHelpContext, HELP_CONTEXT);
}
