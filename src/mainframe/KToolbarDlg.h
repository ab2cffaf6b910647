// The Toolbars dialog (View/Toolbars): which of the main frame's six
// toolbars show, their colour, size and tooltip options, and the Macro
// toolbar while a macro window is open. The frame fills the flags, runs the
// dialog and applies them after OK.
#pragma once

#include <functional>

#include "platform/afx/afxdlgs.h"
#include "platform/afx/afxwin.h"

constexpr UINT IDD_TOOLBARS = 269;
constexpr UINT kToolbarsHelpContext = 1102;

class KToolbarDlg : public CDialog {
  DECLARE_MESSAGE_MAP()
 public:
  explicit KToolbarDlg(CWnd* parent);
  // Whether a macro window is open (the Macro box shows then); the
  // application sets it.
  static std::function<bool()>& HasOpenMacroHook();
  static bool HasOpenMacro();

  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  virtual void ShowHelp();

  int m_bStandard = 0, m_bGraph2D = 0, m_bGraph3D = 0, m_bDrawing = 0, m_bProperties = 0, m_bArranging = 0;
  int m_bColor = 0, m_bLargeButtons = 0, m_bToolTips = 0, m_bMacro = 0;
  CWnd* m_pParentFrame = nullptr;
};

// The print dialog with fixed options: all pages, no selection or page
// range, no print-to-file box, copies and collation kept in the printer's
// settings; no parent.
constexpr DWORD kPrintDialogFlags = 0x14000C;

class KPrintDialog : public CPrintDialog {
  DECLARE_DYNAMIC(KPrintDialog)
  DECLARE_MESSAGE_MAP()
 public:
  explicit KPrintDialog(BOOL printSetupOnly) : CPrintDialog(printSetupOnly, kPrintDialogFlags, nullptr) {}
  void DoDataExchange(CDataExchange*) override {}
};
