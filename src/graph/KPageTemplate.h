// Templates: the graph pages of a template notebook by name with their
// descriptions; Browse opens another template notebook. The caller applies
// the chosen page (KPageClientItem::ApplyPageTemplate) after IDOK.
#pragma once

#include <string>

#include "platform/afx/afxwin.h"

class KNotebookDoc;

class KTemplate : public CDialog {
  DECLARE_MESSAGE_MAP()

 public:
  static constexpr UINT IDD = 261;
  static constexpr DWORD kHelpTopic = 2025;

  explicit KTemplate(CWnd* parent = nullptr);
  ~KTemplate() override;

  BOOL OnInitDialog() override;
  void OnOK() override;      // Apply
  void OnCancel() override;
  void OnSelChange();
  void OnBrowse();
  void OnHelpButton();
  void FillTemplateList();

  // Opens a template notebook file in place of one browsed before; FALSE
  // (after its message) when it is open already or cannot be read.
  BOOL OpenTemplateFile(const std::string& path);

  CListBox m_list;
  std::string m_strDescription;
  KNotebookDoc* m_pTemplateDoc = nullptr;
  KNotebookDoc* m_pPreviousDoc = nullptr;
  std::string m_strChosen;
};

// File/Templates on a graph page: the dialog, then the chosen template
// applied to the page item (marked modified after Apply in any case).
// TRUE when a template was applied.
class KPageClientItem;
BOOL RunPageTemplates(KPageClientItem* item);
