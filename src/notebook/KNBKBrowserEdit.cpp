// The browser's editing of the directory: renaming through the tree's label
// editing, deleting, copying and pasting entries, and the one-step undo.
#include <string>
#include <vector>

#include "foundation/MessageBox.h"
#include "notebook/KItem.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNBKBrowser.h"
#include "notebook/KNBSummaryInfo.h"
#include "notebook/KNBUndoInfo.h"
#include "notebook/KNotebookDoc.h"
#include "notebook/KNotebookHost.h"
#include "notebook/NotebookStrings.h"
#include "notebook/TellFailure.h"
#include "platform/core/afxexcept.h"
#include "platform/core/resources.h"
#include "platform/core/unicode.h"
#include "platform/core/winbase.h"
#include "platform/core/winuser.h"
#include "recorder/CRecorder.h"
#include "recorder/RecorderKeywords.h"

namespace {

// The entry and its subtree, in directory order.
std::vector<KNBDirectoryEntry*> WithSubtree(KNBDirectoryEntry* entry) {
  std::vector<KNBDirectoryEntry*> out{entry};
  if (entry->IsSection() || entry->IsNotebook())
    for (KNBDirectoryEntry* e = entry->GetNextDescendant(nullptr); e; e = entry->GetNextDescendant(e))
      out.push_back(e);
  return out;
}

// Whether an entry of the notebook, or one held for undo, has its contents in
// the sub-storage of that name.
bool IsStorageNameTaken(KNotebookDoc* doc, const std::string& storageName) {
  for (const auto& e : doc->m_directory)
    if (e->m_strStorageName == storageName) return true;
  // Held entries are matched by name too: passing over one more number is
  // harmless.
  KNBUndoInfo* undo = doc->GetUndoInfo();
  return undo && undo->Holds(storageName, storageName);
}

}  // namespace

KNBUndoInfo* KNBKBrowser::GetUndoInfo() {
  KNotebookDoc* doc = GetNotebook();
  return doc ? doc->GetUndoInfo() : nullptr;
}

void KNBKBrowser::EntryRemoved(KNBDirectoryEntry* entry) {
  if (HTREEITEM item = FindTreeItem(entry)) {
    m_bFilling = TRUE;
    m_tree.DeleteItem(item);
    m_bFilling = FALSE;
  }
  ForgetEntry(entry);
}

void KNBKBrowser::ForgetEntry(KNBDirectoryEntry* entry) {
  if (KNBUndoInfo* undo = GetUndoInfo()) undo->Forget(entry);
  if (KNotebookDoc* doc = GetNotebook(); doc && doc->GetCurrentEntry() == entry) doc->SetCurrentEntry(nullptr);
  entry->m_hTreeItem = 0;
}

// ---------------------------------------------------------------------------
// Rename

void KNBKBrowser::OnBeginLabelEdit(NMHDR* nm, LRESULT* result) {
  auto* info = reinterpret_cast<NMTVDISPINFOA*>(nm);
  // Only one selected item is renamed, and only one that stands for an entry.
  KNBDirectoryEntry* entry = info ? EntryOf(info->item.hItem) : nullptr;
  if (m_tree.SelectedItems().size() != 1 || !entry) {
    *result = 1;
    return;
  }
  // The label edits the plain name, without the modified mark.
  if (CEdit* edit = m_tree.GetEditControl()) {
    edit->SetWindowText(entry->m_strName.c_str());
    edit->SetSel(0, -1);
  }
  m_bEditingLabel = TRUE;
  *result = 0;
}

void KNBKBrowser::OnEndLabelEdit(NMHDR* nm, LRESULT* result) {
  auto* info = reinterpret_cast<NMTVDISPINFOA*>(nm);
  *result = 0;
  KNBDirectoryEntry* entry = info ? EntryOf(info->item.hItem) : nullptr;
  KNotebookDoc* doc = GetNotebook();
  if (!entry || !doc || !info->item.pszText || !*info->item.pszText) {
    m_bEditingLabel = FALSE;
    return;
  }
  const std::string name = info->item.pszText;
  if (name == entry->m_strName) {
    m_bEditingLabel = FALSE;
    UpdateEntryText(entry);
    return;
  }
  // Names are limited as in the Summary dialog: a longer one is refused and
  // the old name stays.
  if (platform::Utf8CharacterCount(name) > kMaxEntryNameLength) {
    AfxMessageBox(NotebookString(IDS_NAME_TOO_LONG).c_str(), MB_OK);
    m_bEditingLabel = FALSE;
    return;
  }
  // A section has no summary: one stands in for this step.
  const bool temporary = entry->IsSection() && !entry->m_pSummary;
  if (temporary) entry->m_pSummary = std::make_unique<KNBSummaryInfo>(entry->m_nType, entry->m_strName, entry);
  const BOOL renamed = doc->RenameEntry(entry, name);
  // An item's summary (read first, when it was not yet) takes the name into
  // its storage now, as the Summary dialog writes it; the notebook's is
  // written with the notebook.
  KNBSummaryInfo* summary = entry->IsItem() ? entry->GetSummaryInfo() : entry->m_pSummary.get();
  if (renamed && summary) {
    summary->m_strName = name;
    entry->m_bSummaryChanged = TRUE;
    if (entry->IsItem()) RunTellingFailure([&] { entry->WriteSummary(); });  // the new name stays
  }
  if (temporary) entry->m_pSummary.reset();
  if (renamed) {
    // The tree shows the name with its modified mark.
    UpdateEntryText(entry);
    *result = 0;
  } else {
    AfxMessageBox(NotebookString(IDS_NAME_IN_USE).c_str(), MB_OK);
  }
  m_bEditingLabel = FALSE;
}

// ---------------------------------------------------------------------------
// Delete

void KNBKBrowser::OnDelete() {
  KNBDirectoryEntry* entry = GetSelectedEntry();
  KNotebookDoc* doc = GetNotebook();
  if (!entry || !doc || entry->IsNotebook()) return;
  if (IsEntryPrinting(entry)) {
    AfxMessageBox(NotebookString(IDS_PRINTING_BUSY).c_str(), MB_OK | MB_ICONSTOP);
    return;
  }
  if (UINT busy = GetEntryBusyMessage(entry)) {
    AfxMessageBox(busy, MB_OK | MB_ICONSTOP);
    return;
  }
  const int answer = ShowMessageBox(m_hWnd, MAKEINTRESOURCEA(IDS_KIND_NOTEBOOK), kPromptOk100,
                                    MB_OKCANCEL | MB_ICONQUESTION, kHelpTopicKeep, "%s", BrowserString(IDS_DELETE_QUESTION).c_str());
  if (answer == IDCANCEL || !ActivateNotebook()) return;
  DeleteEntry(entry, FALSE);
}

BOOL KNBKBrowser::SaveSectionPages(KNBDirectoryEntry* section) {
  KNotebookDoc* doc = GetNotebook();
  if (!doc || !section) return FALSE;
  BOOL met = FALSE;
  for (KNBDirectoryEntry* e = section->GetNextDescendant(nullptr); e; e = section->GetNextDescendant(e)) {
    if (e->m_nLevel > section->m_nLevel + 1 || e->m_nType != NBE_GRAPH_PAGE) continue;
    KItem* page = doc->FindItem(e->m_strName);
    if (!page) continue;
    met = TRUE;
    try {
      page->Close(TRUE);
    } catch (const CException&) {
      AfxMessageBox("An error occurred trying to write the Page Stream.", MB_OK);
    }
  }
  return met;
}

int KNBKBrowser::DeleteEntry(KNBDirectoryEntry* entry, BOOL destroyStorage) {
  KNotebookDoc* doc = GetNotebook();
  if (!entry) entry = GetSelectedEntry();
  if (!doc || !entry || entry->IsNotebook()) return 0;
  if (entry->m_nType == NBE_WORKSHEET && entry->m_pParent) SaveSectionPages(entry->m_pParent);
  std::vector<KNBDirectoryEntry*> entries = WithSubtree(entry);
  // An item that will not close (a page still printing) has said why: the
  // delete stops there and every entry stays.
  for (KNBDirectoryEntry* e : entries)
    if (!e->CloseItem()) return 0;
  // Closing may have changed the directory (an item that fails to save); the
  // document's removal passes over an entry it no longer lists.
  HTREEITEM item = FindTreeItem(entry);
  m_bFilling = TRUE;
  if (item) m_tree.DeleteItem(item);
  m_bFilling = FALSE;
  for (KNBDirectoryEntry* e : entries) ForgetEntry(e);
  int result = 0;
  if (destroyStorage) {
    for (KNBDirectoryEntry* e : entries) doc->RemoveEntry(e, TRUE);
    result = 1;
  } else {
    // The entries go to the undo record with their sub-storages.
    GetUndoInfo()->RecordClear(entry);
    result = 1;
  }
  doc->SetModifiedFlag(TRUE);
  // The selection moved when the item went: the summary and the current
  // entry follow it.
  LRESULT ignored = 0;
  OnSelChanged(nullptr, &ignored);
  return result;
}

void KNBKBrowser::OnUpdateEditClear(CCmdUI* ui) {
  KNBDirectoryEntry* entry = GetSelectedEntry();
  ui->Enable(entry && !entry->IsNotebook());
}

// ---------------------------------------------------------------------------
// Copy and paste

void KNBKBrowser::OnEditCopy() {
  if (HWND edit = ::GetDlgItem(m_hWnd, IDC_BROWSER_SUMMARY_TEXT)) {
    DWORD from = 0, to = 0;
    ::SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    if (to > from) ::SendMessageA(edit, WM_COPY, 0, 0);
  }
  CopyEntry();
}

void KNBKBrowser::CopyEntry() { gCopiedEntry = GetSelectedEntry(); }

void KNBKBrowser::OnUpdateEditCopy(CCmdUI* ui) {
  KNBDirectoryEntry* entry = GetSelectedEntry();
  DWORD from = 0, to = 0;
  if (HWND edit = ::GetDlgItem(m_hWnd, IDC_BROWSER_SUMMARY_TEXT))
    ::SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  ui->Enable((entry && !entry->IsNotebook()) || (to > from && to > 1));
}

void KNBKBrowser::OnUpdateEditPaste(CCmdUI* ui) {
  KNBDirectoryEntry* copied = gCopiedEntry;
  KNBDirectoryEntry* target = GetSelectedEntry();
  if (!copied || copied->IsNotebook()) {
    ui->Enable(FALSE);
  } else if (copied->m_nType == NBE_GRAPH_PAGE) {
    ui->Enable(target && !target->IsNotebook());
  } else {
    ui->Enable(TRUE);
  }
}

void KNBKBrowser::OnEditPaste() {
  KNBDirectoryEntry* copied = gCopiedEntry;
  KNBDirectoryEntry* target = GetSelectedEntry();
  if (!copied || !target || copied->IsNotebook()) return;
  KNBDirectoryEntry* made = PasteEntry(target, copied);
  if (made && made->IsSection()) PasteChildren(made, copied);
  if (!made) return;
  GetUndoInfo()->Record(KNBUndoInfo::kPaste, made);
}

void KNBKBrowser::PasteChildren(KNBDirectoryEntry* newSection, KNBDirectoryEntry* sourceSection) {
  if (!newSection || !sourceSection) return;
  // The source's subtree is taken first: pasting into the same notebook adds entries.
  std::vector<KNBDirectoryEntry*> children;
  for (KNBDirectoryEntry* e = sourceSection->GetNextDescendant(nullptr); e; e = sourceSection->GetNextDescendant(e))
    children.push_back(e);
  for (KNBDirectoryEntry* e : children)
    if (!PasteEntry(newSection, e)) break;
}

BOOL KNBKBrowser::IsSourceNotebookOpen(KNotebookDoc* source) const {
  KNotebookDoc* doc = GetNotebook();
  if (!source) return FALSE;
  if (source == doc) return TRUE;
  CDocTemplate* tmpl = doc ? doc->GetDocTemplate() : nullptr;
  if (!tmpl) return FALSE;
  for (POSITION pos = tmpl->GetFirstDocPosition(); pos;)
    if (tmpl->GetNextDoc(pos) == source) return TRUE;
  return FALSE;
}

std::string KNBKBrowser::PastedName(KNotebookDoc* target, const std::string& name) {
  if (!target->IsNameInUse(name)) return name;
  const std::string copy = BrowserString(IDS_COPY_WORD), of = BrowserString(IDS_OF_WORD);
  std::string candidate = copy + " " + of + " " + name;
  for (int n = 2; target->IsNameInUse(candidate); ++n)
    candidate = copy + " (" + std::to_string(n) + ") " + of + " " + name;
  return candidate;
}

std::string KNBKBrowser::AdjustPastedMenuText(const std::string& sourceName, const std::string& newName,
                                              const std::string& sourceMenuText) {
  if (sourceMenuText.empty()) return {};
  const std::string added = newName.size() > sourceName.size() ? newName.substr(0, newName.size() - sourceName.size())
                                                               : std::string();
  return added + sourceMenuText;
}

KNBDirectoryEntry* KNBKBrowser::PasteEntry(KNBDirectoryEntry* target, KNBDirectoryEntry* source) {
  KNotebookDoc* doc = GetNotebook();
  if (!doc || !target || !source) return nullptr;
  KNotebookDoc* sourceDoc = source->m_pDocument;
  if (!IsSourceNotebookOpen(sourceDoc)) {
    AfxMessageBox(BrowserString(IDS_PASTE_NOTEBOOK_GONE).c_str(), MB_OK);
    return nullptr;
  }
  if (sourceDoc->FindEntry(source->m_strName) != source) {
    AfxMessageBox((BrowserString(IDS_PASTE_ITEM_GONE) + source->m_strName).c_str(), MB_OK);
    return nullptr;
  }
  const std::string name = PastedName(doc, source->m_strName);
  // The counter may lag behind the storages there (a notebook of an older
  // layout keeps none and starts it at 1 again; the counter wraps): a name an
  // entry or the undo record already uses is passed over, since creating the
  // storage would replace that entry's contents.
  std::string storageName;
  do {
    storageName = "PasteKNB" + std::to_string(doc->m_nameCounters[0]++);
  } while (IsStorageNameTaken(doc, storageName));
  // An open, changed source is saved into its storage first; a save that
  // fails (a full disk) is told and nothing is pasted.
  BOOL isItem = FALSE;
  if (!RunTellingFailure([&] { isItem = source->SaveOpenItem(); })) return nullptr;
  if (isItem) {
    IStorage* from = source->OpenStorage();
    IStorage* to = nullptr;
    const std::u16string wide = vennora::storage::Widen(storageName);
    HRESULT hr = from && doc->GetRootStorage()
                     ? doc->GetRootStorage()->CreateStorage(
                           wide.c_str(), STGM_TRANSACTED | STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0,
                           &to)
                     : E_FAIL;
    if (SUCCEEDED(hr)) hr = from->CopyTo(0, nullptr, nullptr, to);
    if (SUCCEEDED(hr)) hr = to->Commit(STGC_DEFAULT);
    if (to) to->Release();
    if (from) from->Release();
    if (FAILED(hr)) {
      if (to && doc->GetRootStorage()) doc->GetRootStorage()->DestroyElement(wide.c_str());
      AfxMessageBox("Internal error.", MB_OK | MB_ICONSTOP);
      return nullptr;
    }
  }
  KNBDirectoryEntry* made = MakePastedEntry(source, name, target);
  if (!made) return nullptr;
  made->m_strStorageName = storageName;
  made->m_strMacroMenuText = AdjustPastedMenuText(source->m_strName, name, source->m_strMacroMenuText);
  if (!made->IsSection()) {
    made->LoadInfo();
    if (KNBSummaryInfo* summary = made->Summary()) {
      summary->m_strName = name;
      made->m_bSummaryChanged = TRUE;
      try {
        made->WriteSummary();
      } catch (const CException&) {
        // The summary goes into the file with the next save.
      }
    }
  }
  doc->SetEntryModified(made, TRUE, TRUE);
  return made;
}

KNBDirectoryEntry* KNBKBrowser::MakePastedEntry(KNBDirectoryEntry* source, const std::string& name,
                                                KNBDirectoryEntry* target) {
  KNotebookDoc* doc = GetNotebook();
  if (!doc || !source || !target) return nullptr;
  KNBDirectoryEntry* parent = nullptr;
  if (IsWorksheetType(source->m_nType) &&
      (target->IsNotebook() || doc->FindSectionChild(target, NBE_ANY_WORKSHEET))) {
    parent = doc->NewSection(nullptr);
  } else if (source->IsSection()) {
    parent = doc->GetRootEntry();
  }
  if (!parent) {
    if (target->IsSection()) {
      parent = target;
    } else if (target->IsNotebook()) {
      parent = doc->NewSection(nullptr);
    } else {
      parent = target->m_pParent;
    }
  }
  if (!parent) return nullptr;
  const int type = source->m_nType == NBE_OLD_REPORT ? NBE_REPORT : source->m_nType;
  KNBDirectoryEntry* entry = doc->NewEntry(type, name, doc, parent);
  entry->InsertIntoDirectory(TRUE);
  doc->SetModifiedFlag(TRUE);
  return entry;
}

// ---------------------------------------------------------------------------
// Undo

void KNBKBrowser::OnEditUndo() {
  KNotebookDoc* doc = GetNotebook();
  KNBUndoInfo* undo = GetUndoInfo();
  if (!doc || !undo) return;
  if (CRecorder* recorder = ActiveRecording())
    recorder->RecordMember(kwActiveNotebookRoot, kwUndo);
  if (undo->GetAction() == KNBUndoInfo::kPaste) {
    // The pasted entries go with their sub-storages.
    KNBDirectoryEntry* pasted = undo->GetFirstEntry();
    undo->Clear();
    // Only an entry still listed is touched (automation may have deleted it).
    for (const auto& e : doc->m_directory)
      if (e.get() == pasted) {
        DeleteEntry(pasted, TRUE);
        break;
      }
    return;
  }
  undo->Undo();
}

void KNBKBrowser::OnUpdateEditUndo(CCmdUI* ui) {
  KNBUndoInfo* undo = GetUndoInfo();
  const int action = undo ? undo->GetAction() : KNBUndoInfo::kNothing;
  std::string text = action == KNBUndoInfo::kPaste   ? "Undo Paste"
                     : action == KNBUndoInfo::kClear ? "Undo Clear"
                                                     : NotebookString(IDS_CANNOT_UNDO);
  ui->SetText((text + "\tCtrl+Z").c_str());
  ui->Enable(action == KNBUndoInfo::kPaste || action == KNBUndoInfo::kClear);
}
