// The base of the dialogs in which expressions are typed (transforms, plotted
// equations). The one that is active is the current function dialog: the
// Functions bar's buttons insert their text at the caret of the edit control
// in it that last had the focus.
#pragma once

#include <string>

#include "platform/afx/afxwin.h"

class KFunctionDialog : public CDialog {
 public:
  using CDialog::CDialog;
  ~KFunctionDialog() override;

  // The active function dialog, or null when none is.
  static KFunctionDialog* Current() { return s_pCurrent; }

  // Inserts text at the caret of the active edit (replacing its selection)
  // and gives that edit the focus back. Nothing when no edit had the focus.
  virtual void InsertPaletteFunction(const char* caption, std::string text);

  // The edit that receives inserted functions (normally the last one that
  // got the focus).
  void SetActiveEdit(HWND edit) { m_hActiveEdit = edit; }
  HWND GetActiveEdit() const { return m_hActiveEdit; }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  static KFunctionDialog* s_pCurrent;
  HWND m_hActiveEdit = nullptr;
};
