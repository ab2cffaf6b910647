#include "macro/MacroCommands.h"

#include "macro/KMacroDialogs.h"
#include "macro/KMacroDocItem.h"
#include "macro/KMacroDocItemView.h"
#include "macro/MacroRun.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNBSummaryInfo.h"
#include "notebook/KNotebookDoc.h"
#include "notebook/KNotebookHost.h"
#include "notebook/TellFailure.h"

namespace {

KNotebookDoc* ActiveNotebook() {
  KNotebookHost* host = GetNotebookHost();
  return host ? host->GetActiveDocument() : nullptr;
}

void Activate(KNotebookDoc* notebook) {
  if (MacroCommandsHooks().activate) MacroCommandsHooks().activate(notebook);
  else if (KNotebookHost* host = GetNotebookHost()) host->SetActiveDocument(notebook);
}

}  // namespace

MacroCommandHooks& MacroCommandsHooks() {
  static MacroCommandHooks hooks;
  return hooks;
}

bool DoMacrosDialog(KNBDirectoryEntry* owner) {
  KMacrosDlg dlg(owner);
  const INT_PTR result = dlg.DoModal();
  MacroCommandHooks& hooks = MacroCommandsHooks();
  switch (result) {
    case KMacrosDlg::kRecordOver:
    case KMacrosDlg::kRecordNew:
      // A recording over a macro goes by the macro's own name (the list may
      // add its notebook's); it is looked up again when the recording is saved.
      if (hooks.startRecording)
        hooks.startRecording(dlg.m_pSelectedEntry ? dlg.m_pSelectedEntry->m_strName : dlg.m_strName,
                             dlg.m_pSelectedEntry != nullptr, dlg.m_pNotebook);
      return true;
    case KMacrosDlg::kCreate:
      CreateMacroInNotebook(dlg.m_strName, dlg.m_strSource, dlg.m_strBinding, dlg.m_strDescription);
      return !owner || owner == dlg.m_pSelectedEntry;
    case KMacrosDlg::kEdit:
      // The macro opens in its window here, also when it is the entry the
      // dialog was opened for: opening that entry makes no window.
      if (dlg.m_pNotebook) {
        Activate(dlg.m_pNotebook);
        EditMacroEntry(dlg.m_pNotebook, dlg.m_strName);
      }
      return !owner;
    case KMacrosDlg::kRun:
      if (hooks.postRun) hooks.postRun(dlg.m_pSelectedEntry);
      else RunMacroInWindow(dlg.m_pSelectedEntry, dlg.m_pNotebook);
      return !owner;
    default:
      return false;
  }
}

bool CreateMacroInNotebook(const std::string& name, const std::string& notebookPath, const std::string& binding,
                           const std::string& description) {
  KNotebookDoc* target = nullptr;
  MacroUi& ui = MacroUiHooks();
  if (ui.notebooks)
    for (KNotebookDoc* doc : ui.notebooks())
      if (NotebookPathOrTitle(doc) == notebookPath) target = doc;
  if (!target) return false;
  Activate(target);
  KMacroDocItem* item = CreateMacroItem(target, name.c_str());
  if (!item) return false;
  if (KNBDirectoryEntry* entry = target->FindEntry(item->m_strName)) {
    if (KNBSummaryInfo* summary = entry->GetSummaryInfo()) summary->m_strDescription = description;
    entry->m_bSummaryChanged = TRUE;
    RunTellingFailure([&] { entry->WriteSummary(); });  // a full disk is told; saved with the notebook
    entry->m_strMacroMenuText = binding;
  }
  // The new macro opens in its window, ready to be typed into.
  if (item->GetDocTemplate()) EditMacroEntry(target, item->m_strName);
  return true;
}

bool RunMacroInWindow(KNBDirectoryEntry* entry, KNotebookDoc* notebook) {
  if (!entry || !notebook) return false;
  KNotebookDoc* back = ActiveNotebook();
  if (!back) back = notebook;
  KItem* current = back->GetCurrentItem();
  KItem* worksheet = back->GetCurrentWorksheetItem();
  KItem* page = back->GetCurrentPageItem();
  KItem* nativeSheet = back->m_pCurrentWorksheetItem;
  KItem* excel = back->m_pCurrentExcelItem;
  KMacroDocItem* probe = OpenMacroItem(notebook, entry->m_strName);
  if (!probe) return false;
  if (!probe->m_pView && !probe->GetDocTemplate()) {
    // No windows here: the macro runs on its own.
    probe->Close(FALSE);
    return RunMacroEntry(entry, notebook) != FALSE;
  }
  Activate(notebook);
  if (!probe->m_pView && !probe->OpenFrame(FALSE)) return false;
  auto* view = dynamic_cast<KMacroDocItemView*>(probe->m_pView);
  if (!view) return false;
  view->SaveDocumentState(back, current, worksheet, page, nativeSheet, excel);
  const std::string name = entry->m_strName;
  view->RunMacro(FALSE);
  // A run that ended without error closed the window and its item.
  KItem* still = notebook->FindItem(name);
  return !still || (still->m_pView == view && !view->m_bErrorShown);
}
