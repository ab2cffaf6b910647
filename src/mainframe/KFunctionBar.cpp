/*
 * Stores the frame before creating the bar, so GetFrame answers even if creation fails.
 */
#include "mainframe/KFunctionBar.h"

BOOL KFunctionBar::Create(CFrameWnd* frame, UINT templateId, UINT style, UINT id) {
  m_pFrame = frame;
  return CDialogBar::Create(frame, templateId, style, id);
}
