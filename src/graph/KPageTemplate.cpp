/*
 * Lets the user pick a graph page from a template notebook and applies it to a page item. Two
 * pointers carry the state: the notebook whose pages are listed, and the one the application had
 * when the dialog opened. Browsing replaces only the first, so the application's own notebook
 * stays open until OK or Cancel settles which of the two is kept and installs it through the
 * hooks. RunPageTemplates reads the choice from the dialog's members once DoModal has returned.
 */
#include "graph/KPageTemplate.h"

#include "graph/KPageClientItem.h"
#include "graph/KPageTemplateHooks.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNBSummaryInfo.h"
#include "notebook/KNotebookDoc.h"
#include "platform/afx/afxdlgs.h"

void EnsurePageDialogResources();

namespace {

constexpr UINT kList = 1201, kDescription = 1199, kBrowse = 1197, kHelp = 1202;
// The class library's "Failed to create empty document."
constexpr UINT kFailedToCreate = 61700;

void CloseNotebook(KNotebookDoc* doc) {
  if (!doc) return;
  auto& hooks = GetPageDialogHooks();
  if (hooks.closeNotebook) hooks.closeNotebook(doc);
  else doc->OnCloseDocument();
}

void SetTemplateNotebook(KNotebookDoc* doc) {
  auto& hooks = GetPageDialogHooks();
  if (hooks.setPageTemplateDoc) hooks.setPageTemplateDoc(doc);
}

}  // namespace

BEGIN_MESSAGE_MAP(KTemplate, CDialog)
ON_LBN_SELCHANGE(kList, &KTemplate::OnSelChange)
ON_BN_CLICKED(kBrowse, &KTemplate::OnBrowse)
ON_BN_CLICKED(kHelp, &KTemplate::OnHelpButton)
END_MESSAGE_MAP()

KTemplate::KTemplate(CWnd* parent) : CDialog(IDD, parent) {
  EnsurePageDialogResources();
  // The unsigned subtraction wraps around; adding 0x20000, the class library's base for dialog
  // help ids, gives 2025 again.
  m_nIDHelp = static_cast<UINT>(kHelpTopic - 0x20000);
}

KTemplate::~KTemplate() = default;

BOOL KTemplate::OnInitDialog() {
  CDialog::OnInitDialog();
  m_list.SubclassDlgItem(kList, this);
  // Both pointers are read before the hook below may open a notebook. One opened there thus
  // differs from m_pPreviousDoc (null), so Cancel closes it and leaves the application with none.
  m_pTemplateDoc = m_pPreviousDoc = PageTemplateNotebook();
  if (!m_pTemplateDoc) {
    auto& hooks = GetPageDialogHooks();
    if (hooks.openPageTemplateDoc) hooks.openPageTemplateDoc();
    m_pTemplateDoc = PageTemplateNotebook();
  }
  FillTemplateList();
  return TRUE;
}

void KTemplate::FillTemplateList() {
  m_list.ResetContent();
  if (m_pTemplateDoc) {
    KNBDirectoryEntry* root = m_pTemplateDoc->GetRootEntry();
    for (KNBDirectoryEntry* e = root ? root->GetNextDescendant(nullptr) : nullptr; e; e = root->GetNextDescendant(e))
      if (e->m_nType == NBE_GRAPH_PAGE) m_list.AddString(e->m_strName.c_str());
  } else {
    // This line can be selected and ends up in m_strChosen like a page name; the null
    // m_pTemplateDoc is what keeps RunPageTemplates from applying it.
    m_list.AddString("<none>");
  }
  m_list.SetCurSel(0);
  // SetCurSel sends no LBN_SELCHANGE, so the description is refreshed by hand.
  OnSelChange();
}

void KTemplate::OnSelChange() {
  m_strDescription = " ";
  int at = m_list.GetCurSel();
  if (at >= 0) {
    CString line;
    m_list.GetText(at, line);
    m_strChosen = line.GetString();
    KNBDirectoryEntry* entry = m_pTemplateDoc ? m_pTemplateDoc->FindEntry(m_strChosen) : nullptr;
    KNBSummaryInfo* summary = entry ? entry->GetSummaryInfo() : nullptr;
    if (summary && !summary->m_strDescription.empty()) m_strDescription = summary->m_strDescription;
  }
  SetDlgItemText(kDescription, m_strDescription.c_str());
}

BOOL KTemplate::OpenTemplateFile(const std::string& path) {
  auto& hooks = GetPageDialogHooks();
  if (hooks.isNotebookOpen && hooks.isNotebookOpen(path)) {
    AfxMessageBox("Template file is already in use.");
    return FALSE;
  }
  KNotebookDoc* doc = hooks.newResidentNotebook ? hooks.newResidentNotebook() : nullptr;
  if (!doc) {
    AfxMessageBox(kFailedToCreate);
    return FALSE;
  }
  // The notebook browsed before goes only once this one is read: a file
  // that does not open leaves the list and its notebook as they were.
  if (!doc->OnOpenDocument(path.c_str())) {
    CloseNotebook(doc);
    return FALSE;
  }
  doc->SetPathName(path.c_str(), FALSE);
  // Only a notebook this dialog opened is closed here; the application's own must survive for
  // Cancel to return to it.
  if (m_pTemplateDoc && m_pTemplateDoc != m_pPreviousDoc) CloseNotebook(m_pTemplateDoc);
  m_pTemplateDoc = doc;
  FillTemplateList();
  return TRUE;
}

void KTemplate::OnBrowse() {
  CFileDialog dlg(TRUE, "knt", "*.knt", OFN_HIDEREADONLY | OFN_PATHMUSTEXIST,
                  "Template Notebook|*.knt|Vennora Notebook|*.knb||", this);
  if (dlg.DoModal() != IDOK) return;
  OpenTemplateFile(dlg.GetPathName().GetString());
}

void KTemplate::OnOK() {
  int at = m_list.GetCurSel();
  if (at >= 0) {
    CString line;
    m_list.GetText(at, line);
    m_strChosen = line.GetString();
  }
  // The listed notebook takes over, so the former one is closed, unless they are the same and
  // nothing was replaced.
  if (m_pPreviousDoc && m_pPreviousDoc != m_pTemplateDoc) CloseNotebook(m_pPreviousDoc);
  SetTemplateNotebook(m_pTemplateDoc);
  EndDialog(IDOK);
}

void KTemplate::OnCancel() {
  // The reverse of OnOK: the dialog's own notebook goes and the former one, possibly null, is
  // installed again.
  if (m_pTemplateDoc && m_pTemplateDoc != m_pPreviousDoc) CloseNotebook(m_pTemplateDoc);
  m_pTemplateDoc = m_pPreviousDoc;
  SetTemplateNotebook(m_pPreviousDoc);
  EndDialog(IDCANCEL);
}

void KTemplate::OnHelpButton() { ShowPageDialogHelp(kHelpTopic); }

BOOL RunPageTemplates(KPageClientItem* item) {
  KTemplate dlg(nullptr);
  if (dlg.DoModal() != IDOK) return FALSE;
  BOOL applied = FALSE;
  if (item && !dlg.m_strChosen.empty() && dlg.m_pTemplateDoc)
    applied = item->ApplyPageTemplate(dlg.m_pTemplateDoc, dlg.m_strChosen, FALSE);
  // Reached after OK even when nothing was applied.
  if (item) item->SetModified(TRUE);
  return applied;
}
