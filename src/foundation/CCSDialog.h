// Context-help dialog bases: "What's This?" help for dialogs, property pages
// and property sheets. The caption's help button, F1 on a control and a
// right-click on a control ask for that control's help pop-up from the
// class's table of control ids and help context ids (pairs of 32-bit values,
// ended by a pair of zeros).
#pragma once

#include "platform/afx/afxdlgs.h"

class CCSDialog : public CDialog {
  DECLARE_DYNAMIC(CCSDialog)
  DECLARE_MESSAGE_MAP()
 public:
  CCSDialog() = default;
  explicit CCSDialog(UINT templateId, CWnd* parent = nullptr) : CDialog(templateId, parent) {}
  explicit CCSDialog(LPCSTR templateName, CWnd* parent = nullptr) : CDialog(templateName, parent) {}
  virtual const DWORD* GetHelpIDs() = 0;
  BOOL OnInitDialog() override;
  BOOL OnHelpInfo(HELPINFO* info);
  void OnContextMenu(CWnd* wnd, CPoint pt);
};

class CCSPropertyPage : public CPropertyPage {
  DECLARE_DYNAMIC(CCSPropertyPage)
  DECLARE_MESSAGE_MAP()
 public:
  explicit CCSPropertyPage(UINT templateId, UINT captionId = 0) : CPropertyPage(templateId, captionId) {}
  explicit CCSPropertyPage(LPCSTR templateName, UINT captionId = 0) : CPropertyPage(templateName, captionId) {}
  virtual const DWORD* GetHelpIDs() = 0;
  void OnContextMenu(CWnd* wnd, CPoint pt);
};

class CCSPropertySheet : public CPropertySheet {
  DECLARE_DYNAMIC(CCSPropertySheet)
  DECLARE_MESSAGE_MAP()
 public:
  explicit CCSPropertySheet(UINT captionId, CWnd* parent = nullptr, UINT firstPage = 0)
      : CPropertySheet(captionId, parent, firstPage) {}
  explicit CCSPropertySheet(LPCSTR caption, CWnd* parent = nullptr, UINT firstPage = 0)
      : CPropertySheet(caption, parent, firstPage) {}
  BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
  BOOL OnInitDialog() override;
  void OnContextMenu(CWnd* wnd, CPoint pt);
};
