/*
 * Decides under which name a notebook is saved and routes the notebook's menu commands. DoSave
 * settles the name, through the dialog where needed, and SaveNamed writes the file; SaveUnderPath
 * goes to SaveNamed directly and never asks. A name that failed in a Save As is kept in
 * m_strUnsavedName between calls and offered again by the next one. The update handlers enable
 * commands by the current page, the browser view and the host's answers.
 */
#include "notebook/KRQVNotebookDoc.h"

#include <strings.h>

#include "notebook/KItem.h"
#include "notebook/KNotebookHost.h"
#include "platform/afx/afxdlgs.h"

// Handlers named here but not declared in this class are inherited from KNotebookDoc, whose own
// map is searched for commands not listed.
BEGIN_MESSAGE_MAP(KRQVNotebookDoc, KNotebookDoc)
ON_COMMAND(32775, &KRQVNotebookDoc::OnTemplates)
ON_UPDATE_COMMAND_UI(32775, &KRQVNotebookDoc::OnUpdateTemplates)
ON_COMMAND(32774, &KRQVNotebookDoc::OnFileExport)
ON_COMMAND(32773, &KRQVNotebookDoc::OnFileImport)
ON_COMMAND(32833, &KRQVNotebookDoc::OnNewWorksheet)
ON_UPDATE_COMMAND_UI(32833, &KRQVNotebookDoc::OnUpdateNewWorksheet)
ON_COMMAND(32847, &KRQVNotebookDoc::OnNewExcelWorksheet)
ON_UPDATE_COMMAND_UI(32847, &KRQVNotebookDoc::OnUpdateNewExcelWorksheet)
ON_COMMAND(32834, &KRQVNotebookDoc::OnNewPage)
ON_UPDATE_COMMAND_UI(32834, &KRQVNotebookDoc::OnUpdateNewPage)
END_MESSAGE_MAP()

void KRQVNotebookDoc::OnChangedViewList() {
  if (m_bResident && !GetFirstViewPosition()) return;
  KNotebookDoc::OnChangedViewList();
}

void KRQVNotebookDoc::OnTemplates() {
  KItem* page = GetCurrentPageItem();
  // The command can arrive without its menu item having been updated, so the page is checked here
  // too.
  if (!page) return;
  page->BringToTop();
  GetNotebookHost()->RunPageTemplates(page);
}

void KRQVNotebookDoc::OnUpdateTemplates(CCmdUI* ui) { ui->Enable(GetCurrentPageItem() != nullptr); }

void KRQVNotebookDoc::OnUpdateNewWorksheet(CCmdUI* ui) { ui->Enable(GetBrowserView() != nullptr); }

void KRQVNotebookDoc::OnUpdateNewExcelWorksheet(CCmdUI* ui) {
  // The default host answers FALSE for Excel, so the command stays disabled until a host that
  // offers it is installed.
  ui->Enable(GetBrowserView() != nullptr && GetNotebookHost()->IsExcelAvailable());
}

void KRQVNotebookDoc::OnUpdateNewPage(CCmdUI* ui) { ui->Enable(GetBrowserView() != nullptr); }

BOOL KRQVNotebookDoc::PromptSaveFileName(std::string& name, BOOL replace) {
  const char* filter =
      "Vennora Notebook File (*.KNB)|*.KNB|Vennora Template File (*.KNT)|*.KNT|"
      "Vennora Equation Library (*.KFL)|*.KFL|All Files (*.*)|*.*||";
  size_t dot = name.rfind('.');
  bool library = dot != std::string::npos && strcasecmp(name.c_str() + dot + 1, "KFL") == 0;
  CFileDialog dialog(FALSE, library ? "KFL" : "KNB", name.c_str(),
                     OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST, filter);
  // The filter index counts from 1, so 3 is the equation library pair in the list above.
  if (library) dialog.m_ofn.nFilterIndex = 3;
  dialog.m_ofn.lpstrTitle = replace ? "Save As" : "Save Copy As";
  if (dialog.DoModal() != IDOK) return FALSE;
  name = dialog.GetPathName().GetString();
  return TRUE;
}

BOOL KRQVNotebookDoc::DoSave(LPCSTR path, BOOL replace) {
  std::string name = path ? path : "";
  // A path given for a notebook without a file is only a suggestion when replace is set: the
  // dialog opens with it. With replace off, a given path is written without asking.
  const bool neverSaved = !name.empty() && !HasFile() && replace;
  const bool prompted = name.empty() || neverSaved;
  if (prompted) {
    // After a Save As that failed the dialog offers the name typed for it.
    if (name.empty() && replace) name = m_strUnsavedName;
    if (name.empty()) name = m_strPathName.GetString();
    if (replace && name.empty()) {
      name = m_strTitle.GetString();
      // Cuts the title at the first character unfit for a file name: "Fits/2" becomes "Fits", and
      // the template's extension is then added.
      if (size_t cut = name.find_first_of("#%;/\\"); cut != std::string::npos) name.erase(cut);
      CString ext;
      if (m_pDocTemplate && m_pDocTemplate->GetDocString(ext, CDocTemplate::filterExt) && !ext.IsEmpty())
        name += ext.GetString();
    }
    // A cancelled dialog saved nothing, whether or not a name was given:
    // the caller must not go on as if it had.
    if (!PromptSaveFileName(name, replace)) return FALSE;
  }
  return SaveNamed(name, prompted, replace);
}

BOOL KRQVNotebookDoc::SaveUnderPath(LPCSTR path) {
  if (!path || !*path) return FALSE;
  // Passing prompted as false also means that a failure here does not change the name the next
  // Save As offers.
  return SaveNamed(path, false, TRUE);
}

BOOL KRQVNotebookDoc::SaveNamed(const std::string& name, bool prompted, BOOL replace) {
  // A failed save leaves the file under the name as it was and makes none
  // (the storage writes the file only when the save is done).
  if (!OnSaveDocument(name.c_str())) {
    if (prompted && replace) m_strUnsavedName = name;
    return FALSE;
  }
  if (replace) {
    // The second argument asks for a recent-file entry, so a hidden notebook or one without a
    // browser view gets none. Saving a copy skips this block and leaves the notebook's path alone.
    SetPathName(name.c_str(), m_pBrowserView != nullptr && !m_bHidden);
    m_strUnsavedName.clear();
  }
  return TRUE;
}
