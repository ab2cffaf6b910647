// The Functions bar: a dialog bar of function buttons (commands 58001-58036)
// shown floating beside a dialog in which an expression is typed. The main
// frame handles the buttons' commands.
#pragma once

#include "platform/afx/afxbar.h"

constexpr UINT IDD_FUNCTION_BAR = 355;

class KFunctionBar : public CDialogBar {
 public:
  // Remembers the owning frame and creates the bar; nonzero on success.
  BOOL Create(CFrameWnd* frame, UINT templateId, UINT style, UINT id);
  CFrameWnd* GetFrame() const { return m_pFrame; }

 private:
  CFrameWnd* m_pFrame = nullptr;
};
