// Every way a notebook is written: the document save (same file or a new
// one), Save As, Save Copy As, saving as an embedding, and the backup file.
// The root storage is transacted: its commit writes a new file and renames
// it over the old one, so a save that fails or is killed leaves the previous
// notebook as it was.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "foundation/KDynaBar.h"
#include "notebook/KAutoSave.h"
#include "notebook/KItem.h"
#include "notebook/KNBBrowserLink.h"
#include "notebook/KNBUndoInfo.h"
#include "notebook/KNotebookDoc.h"
#include "notebook/ScopedValue.h"
#include "notebook/NotebookStrings.h"
#include "platform/core/afxexcept.h"
#include "platform/core/winbase.h"
#include "platform/core/winuser.h"
#include "recorder/CRecorder.h"

namespace {

constexpr DWORD kNewFileMode = STGM_READWRITE | STGM_TRANSACTED | STGM_SHARE_EXCLUSIVE | STGM_CREATE;

// Keeps the main window from taking input for its length, so that no command
// reaches the notebook while it is written; the window takes input again as
// it did before, whether the scope ends or raises. Without a main window
// (automation) it does nothing.
class MainWindowDisabled {
 public:
  MainWindowDisabled() : window_(AfxGetMainWnd()) {
    if (window_ && window_->m_hWnd) wasEnabled_ = !window_->EnableWindow(FALSE);
  }
  ~MainWindowDisabled() {
    if (window_ && window_->m_hWnd && wasEnabled_) window_->EnableWindow(TRUE);
  }
  MainWindowDisabled(const MainWindowDisabled&) = delete;
  MainWindowDisabled& operator=(const MainWindowDisabled&) = delete;

 private:
  CWnd* window_;
  bool wasEnabled_ = false;
};

}  // namespace

BOOL KNotebookDoc::IsSameFile(const char* a, const char* b) {
  if (!a || !b || !*a || !*b) return FALSE;
  if (strcmp(a, b) == 0) return TRUE;
  std::error_code error;
  if (std::filesystem::equivalent(a, b, error)) return TRUE;
  // A file not yet there: its folder and name, with the links resolved.
  std::error_code errorA, errorB;
  std::filesystem::path fullA = std::filesystem::weakly_canonical(a, errorA);
  std::filesystem::path fullB = std::filesystem::weakly_canonical(b, errorB);
  return !errorA && !errorB && fullA == fullB;
}

BOOL KNotebookDoc::IsOwnFile(const char* path) const { return IsSameFile(path, m_strPathName.GetString()); }

BOOL KNotebookDoc::IsFileOfAnotherNotebook(const char* path) const {
  CWinApp* app = AfxGetApp();
  if (!path || !*path || !app) return FALSE;
  for (POSITION t = app->GetFirstDocTemplatePosition(); t;) {
    CDocTemplate* docTemplate = app->GetNextDocTemplate(t);
    for (POSITION d = docTemplate ? docTemplate->GetFirstDocPosition() : nullptr; d;) {
      CDocument* other = docTemplate->GetNextDoc(d);
      if (other == this || other->GetPathName().IsEmpty()) continue;
      if (IsSameFile(path, other->GetPathName().GetString())) return TRUE;
    }
  }
  return FALSE;
}

BOOL KNotebookDoc::CheckSaveTarget(const char* path) {
  // A copy does not go over the notebook's own file, and no save goes onto
  // the file another open notebook holds: the two would share it, and the
  // next save of either would wipe out what the other wrote.
  if (((m_nSaveMode == 1 || m_nSaveMode == 2) && IsOwnFile(path)) ||
      IsFileOfAnotherNotebook(path)) {
    std::string text = NotebookString(IDS_OPEN_FILE_OPERATION);
    text.replace(text.find("%1"), 2, path);
    AfxMessageBox(text.c_str(), MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  return TRUE;
}

BOOL KNotebookDoc::FormatCanHoldPassword() const {
  return m_version.minor2 >= 12 || GetNotebookPassword().empty();
}

template <typename Save>
BOOL KNotebookDoc::SaveEndingUndo(BOOL endsUndo, bool onlyDeletion, Save&& save) {
  BOOL ok;
  {
    ScopedValue<BOOL> ending(m_bSaveEndsUndo, endsUndo);
    try {
      ok = save();
    } catch (...) {
      EndClearedKept(FALSE);
      throw;
    }
    EndClearedKept(ok);
  }
  if (ok && endsUndo && m_pUndoInfo && (!onlyDeletion || m_pUndoInfo->GetAction() == KNBUndoInfo::kClear))
    m_pUndoInfo->Clear();
  return ok;
}

BOOL KNotebookDoc::OnSaveDocument(LPCSTR path) {
  if (!CheckSaveTarget(path)) return FALSE;
  if (path) m_strSavePath = path;
  ScopedValue<IStorage*> source(m_lpSourceRootStg, m_lpSourceRootStg ? m_lpSourceRootStg : m_lpRootStg);
  m_bFormatQuestionAsked = FALSE;
  // The layouts before levels are not what the writer writes: such
  // notebooks are written in the current format. A format without a
  // password field asks whether to keep the old format (without password)
  // or take the new one.
  ScopedValue<BOOL> upgrade(m_bUpgradeLayout, m_version.minor < 8);
  if (m_bUpgradeLayout) {
    m_version = KNBVersionInfo::Current();
    ApplyCurrentFormat();
  } else if (!FormatCanHoldPassword()) {
    try {
      QuerySaveFormat(nullptr);
    } catch (const CException&) {
      return FALSE;
    }
  }
  // The notebook's own save (not a copy) ends the undo of a deletion once it
  // has succeeded: the file it writes holds no trace of the deleted items.
  // A save that fails keeps the undo, and the deleted items' storages.
  const BOOL endsUndo = m_nSaveMode == 0 && m_bRemember;
  // What the save marks saved, as it was: a save that fails when the file is
  // put in place (the root's commit, after everything was written) puts it
  // back, so that the notebook still offers to save what the file lacks.
  const BOOL wasModified = m_bModified;
  std::vector<std::pair<WORD, BOOL>> entriesBefore;
  for (const auto& e : m_directory) entriesBefore.emplace_back(e->m_wFlags, e->m_bSummaryChanged);
  std::vector<KItem*> modifiedItems;
  for (KItem* item : GetItems())
    if (item->IsModified()) modifiedItems.push_back(item);
  const BOOL ok = SaveEndingUndo(endsUndo, false, [&] {
    // The class library commits the root after SaveToStorage: one commit
    // writes the file once.
    ScopedValue<BOOL> byCaller(m_bRootCommitByCaller, TRUE);
    return COleServerDoc::OnSaveDocument(path);
  });
  if (path)
    for (KItem* item : GetItems()) item->SaveCompleted(ok && m_bSaveAsNotCopy);
  if (!ok) {
    for (size_t i = 0; i < std::min(entriesBefore.size(), m_directory.size()); ++i) {
      KNBDirectoryEntry* e = m_directory[i].get();
      const bool markChanged = ((e->m_wFlags ^ entriesBefore[i].first) & NBF_MODIFIED) != 0;
      e->m_wFlags = entriesBefore[i].first;
      e->m_bSummaryChanged |= entriesBefore[i].second;
      if (!markChanged) continue;
      if (KNBBrowserLink* browser = GetBrowser()) browser->UpdateEntryText(e);
      if (KItem* item = e->IsItem() ? FindItem(e->m_strName) : nullptr) item->RefreshCaptionMark(e);
    }
    const std::vector<KItem*> items = GetItems();
    for (KItem* item : modifiedItems)
      if (std::find(items.begin(), items.end(), item) != items.end() && !item->IsModified()) item->SetModified(TRUE);
    if (wasModified) SetModifiedFlag(TRUE);
  }
  return ok;
}

void KNotebookDoc::SaveToStorage(CObject*) {
  MainWindowDisabled disabled;
  // Each entry's flags and pending summary as before the save, in directory
  // order.
  struct EntryState {
    WORD flags;
    BOOL summaryChanged;
  };
  std::vector<EntryState> before;
  before.reserve(m_directory.size());
  for (const auto& e : m_directory) before.push_back({e->m_wFlags, e->m_bSummaryChanged});
  // The entries there are still (the save may change the directory).
  auto kept = [&] { return std::min(before.size(), m_directory.size()); };
  // A summary still to be written stays so after a failed save or a copy.
  auto keepSummariesChanged = [&] {
    for (size_t i = 0; i < kept(); ++i) m_directory[i]->m_bSummaryChanged |= before[i].summaryChanged;
  };
  const KNBVersionInfo version = m_version;
  std::vector<KItem*> modifiedItems;
  for (KItem* item : GetItems())
    if (item->IsModified()) modifiedItems.push_back(item);
  try {
    CommitItems(TRUE);
    CloseItemsOpenedForSave();
    WriteRootStreams(m_lpRootStg, !m_bRootCommitByCaller);
    m_bHasFile = TRUE;
    m_bSaveAsRequired = FALSE;
    if (m_nSaveMode == 0) SetModifiedFlag(FALSE);
  } catch (...) {
    CloseItemsOpenedForSave();
    for (size_t i = 0; i < kept(); ++i) m_directory[i]->m_wFlags = before[i].flags;
    keepSummariesChanged();
    for (KItem* item : GetItems()) item->SaveCompleted(FALSE);
    throw;
  }
  m_bSaveAsNotCopy = m_bRemember && !m_bSameAsLoad;
  if (m_nSaveMode != 0) {
    // A copy leaves the document's own entries and items as they were.
    for (size_t i = 0; i < kept(); ++i)
      if (before[i].flags & NBF_MODIFIED) m_directory[i]->m_wFlags |= NBF_MODIFIED;
    // An older-format copy marks the items it converts as changed; those
    // that were not stay unchanged.
    for (KItem* item : GetItems())
      item->SetModified(std::find(modifiedItems.begin(), modifiedItems.end(), item) != modifiedItems.end());
    // The items' windows show their "*" again: writing the copy took it away.
    for (size_t i = 0; i < kept(); ++i) {
      KNBDirectoryEntry* e = m_directory[i].get();
      if (KItem* item = e->IsItem() ? FindItem(e->m_strName) : nullptr) item->RefreshCaptionMark(e);
    }
  }
  if (!m_bRemember) {
    m_version = version;
    keepSummariesChanged();
  }
  // The tree shows a "*" after each modified entry: the marks the save
  // cleared go from it too.
  if (KNBBrowserLink* browser = GetBrowser())
    for (size_t i = 0; i < kept(); ++i)
      if ((before[i].flags ^ m_directory[i]->m_wFlags) & NBF_MODIFIED) browser->UpdateEntryText(m_directory[i].get());
}

void KNotebookDoc::CommitItems(BOOL success) {
  if (!success) {
    for (KItem* item : GetItems()) item->SaveCompleted(FALSE);
    return;
  }
  // A new file gets everything of the source first: items that are not
  // open (and kinds this program cannot open) reach it unchanged.
  if (!m_bSameAsLoad && m_lpSourceRootStg && m_lpRootStg != m_lpSourceRootStg) {
    HRESULT hr = m_lpSourceRootStg->CopyTo(0, nullptr, nullptr, m_lpRootStg);
    if (FAILED(hr)) AfxThrowOleException(hr);
  }
  // No storage written, a copy, a container's or the notebook's own,
  // carries the items cleared for undo. The notebook's own root storage
  // keeps them aside until its save has succeeded.
  if (m_pUndoInfo && m_pUndoInfo->GetAction() == KNBUndoInfo::kClear && (m_bSaveEndsUndo || !m_bSameAsLoad)) {
    HRESULT hr = S_OK;
    if (m_bSameAsLoad && !m_lpClearedKeptStg)
      hr = StgCreateDocfile(nullptr, kNewFileMode | STGM_DELETEONRELEASE, 0, &m_lpClearedKeptStg);
    if (SUCCEEDED(hr)) hr = m_pUndoInfo->Purge(m_lpRootStg, m_bSameAsLoad ? m_lpClearedKeptStg : nullptr);
    if (FAILED(hr)) AfxThrowOleException(hr);
  }
  if (m_bUpgradeLayout) UpgradeLayout();
  // The main frame's status bar shows how far the save has got, one step
  // per entry; the bar and its text go when this returns or raises. Without
  // a main window (automation) nothing is shown.
  KStatusBarProgressCtrl progress;
  const BOOL showsProgress = progress.Create(NotebookString(IDS_SAVING_NOTEBOOK).c_str());
  if (showsProgress) {
    progress.SetRange32(0, static_cast<int>(m_directory.size()));
    progress.SetPos(0);
    progress.SetStep(1);
  }
  for (const auto& e : m_directory) {
    if (showsProgress) {
      progress.StepIt();
      progress.UpdateWindow();  // the items are written without a message loop
    }
    if (m_bPartialSave && e->IsItem() && !e->m_bSelectedForPartialSave) {
      std::u16string name = vennora::storage::Widen(e->m_strStorageName);
      m_lpRootStg->DestroyElement(name.c_str());
      continue;
    }
    if (UsesEntrySave()) {
      SaveEntry(e.get());
      continue;
    }
    if (e->IsItem()) WriteEntryItem(e.get(), false, nullptr);
    SetEntryModified(e.get(), FALSE);
  }
}

void KNotebookDoc::EndClearedKept(BOOL saved) {
  if (!m_lpClearedKeptStg) return;
  if (!saved && m_pUndoInfo) m_pUndoInfo->PutBack(m_lpRootStg, m_lpClearedKeptStg);
  m_lpClearedKeptStg->Release();
  m_lpClearedKeptStg = nullptr;
}

void KNotebookDoc::WriteEntryItem(KNBDirectoryEntry* entry, bool forceSave, const KNBVersionInfo* rewriteVersion) {
  KItem* item = FindItem(entry->m_strName);
  if (item) {
    NoteOpenItem(entry, item);
    if (forceSave) item->SetModified(TRUE);
  } else {
    entry->m_wFlags &= static_cast<WORD>(~NBF_OPEN);
  }
  if (item && (forceSave || item->IsModified() || item->m_bNeverSaved || !m_bSameAsLoad)) {
    item->SaveWithVersion(m_lpRootStg, m_bRemember, m_bSameAsLoad);
  } else {
    // The item's storage is in the file saved: a summary still to be
    // written goes into it, open item or not.
    if (rewriteVersion) entry->WriteVersion(*rewriteVersion);
    WritePendingSummary(entry);
  }
}

void KNotebookDoc::WritePendingSummary(KNBDirectoryEntry* entry) {
  if (entry->m_bSummaryChanged && entry->m_bSummaryLoaded) entry->WriteSummary();
}

void KNotebookDoc::NoteOpenItem(KNBDirectoryEntry* entry, KItem* item) {
  entry->m_wFlags |= NBF_OPEN;
  if (item->IsFrameIconic()) {
    entry->m_wFlags |= NBF_MINIMIZED;
  } else {
    entry->m_wFlags &= static_cast<WORD>(~NBF_MINIMIZED);
  }
}

void KNotebookDoc::UpgradeLayout() {
  // The bare root streams give way to the prefixed ones the save writes;
  // inside the items the bare names become the prefixed ones.
  for (const char16_t* name : {u"Version", u"Directory", u"NotebookInfo", u"SummaryInformation"})
    m_lpRootStg->DestroyElement(name);
  for (const auto& e : m_directory) {
    if (!e->IsItem() || FindItem(e->m_strName)) continue;
    std::u16string storageName = vennora::storage::Widen(e->m_strStorageName);
    IStorage* stg = nullptr;
    if (FAILED(m_lpRootStg->OpenStorage(storageName.c_str(), nullptr,
                                        STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0, &stg)))
      continue;  // a missing storage stays missing
    HRESULT hr = S_OK;
    for (const char16_t* name : {u"Version", u"SummaryInformation", u"Contents"}) {
      std::u16string prefixed = u"KNB" + std::u16string(name);
      HRESULT renamed = stg->RenameElement(name, prefixed.c_str());
      if (FAILED(renamed) && renamed != STG_E_FILENOTFOUND) hr = renamed;
    }
    if (SUCCEEDED(hr)) hr = stg->Commit(STGC_DEFAULT);
    stg->Release();
    if (FAILED(hr)) AfxThrowOleException(hr);
  }
}

void KNotebookDoc::OnSaveEmbedding(IStorage* storage) {
  ScopedValue<IStorage*> source(m_lpSourceRootStg, m_lpSourceRootStg ? m_lpSourceRootStg : m_lpRootStg);
  // Saved into the storage it is in, the notebook ends the undo of a
  // deletion as its own save does; another storage is left without the
  // deleted items, which the notebook's own storage keeps for the undo.
  const BOOL sameAsLoad = storage == m_lpRootStg;
  ScopedValue<BOOL> same(m_bSameAsLoad, sameAsLoad);
  SaveEndingUndo(sameAsLoad, true, [&] {
    COleServerDoc::OnSaveEmbedding(storage);
    return TRUE;
  });
}

// ---------------------------------------------------------------------------
// File commands

std::string KNotebookDoc::BackupPath() const {
  std::string path = m_strPathName.GetString();
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.erase(dot);
  return path + m_strBackupExtension;
}

void KNotebookDoc::CreateBackupStorage() {
  // The setting as it is now: backups switched on before the notebook was
  // opened keep the notebook as opened for the first save's backup file.
  if (CWinApp* app = AfxGetApp()) m_bBackupFiles = app->GetProfileInt("Backup Files", "Save", 0) != 0;
  if (!m_bBackupFiles || !m_lpRootStg) return;
  IStorage* backup = nullptr;
  if (FAILED(StgCreateDocfile(nullptr, kNewFileMode | STGM_DELETEONRELEASE, 0, &backup))) return;
  if (FAILED(m_lpRootStg->CopyTo(0, nullptr, nullptr, backup))) {
    backup->Release();
    return;
  }
  if (m_lpBackupStg) m_lpBackupStg->Release();
  m_lpBackupStg = backup;
}

namespace {

// Writes the notebook as it was before the save (backup) to the backup file
// (target) of the notebook at path.
void WriteBackupFile(IStorage* backup, const std::string& target, const std::string& path) {
  // An extension that is the notebook's own names the notebook: the
  // notebook as it was would go over the notebook just saved.
  std::error_code error;
  if (target == path || std::filesystem::equivalent(target, path, error)) return;
  // The backup is written to a new file renamed over the old one once it
  // is complete: the old backup stays whole until then. Best effort.
  const std::string temporary = target + ".new" + std::to_string(getpid());
  std::u16string name = vennora::storage::Widen(temporary);
  IStorage* file = nullptr;
  bool written = false;
  if (SUCCEEDED(StgCreateDocfile(name.c_str(), kNewFileMode, 0, &file))) {
    written = SUCCEEDED(backup->CopyTo(0, nullptr, nullptr, file)) && SUCCEEDED(file->Commit(STGC_DEFAULT));
    file->Release();
  }
  if (!written || std::rename(temporary.c_str(), target.c_str()) != 0) std::remove(temporary.c_str());
}

}  // namespace

BOOL KNotebookDoc::OnFileSave() { return SaveToItsFile(TRUE); }

BOOL KNotebookDoc::DoFileSave() { return SaveToItsFile(FALSE); }

BOOL KNotebookDoc::SaveToItsFile(BOOL record) {
  if (m_bSaveAsRequired) SetModifiedFlag(TRUE);
  if (CWinApp* app = AfxGetApp()) {
    m_bBackupFiles = app->GetProfileInt("Backup Files", "Save", 0) != 0;
    m_strBackupExtension = app->GetProfileString("Backup Files", "Extension", ".BAK").GetString();
  }
  // Without a notebook file of its own the notebook is saved under a new
  // name; so is one whose file may not be written, with its password.
  if (!m_bHasFile || m_bSaveAsRequired || m_strPathName.IsEmpty()) return SaveAs(nullptr, !record, record);
  // Read-only also to the superuser when no one may write the file.
  const DWORD attributes = GetFileAttributesA(m_strPathName);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    return SaveAs(nullptr, TRUE, record);
  if (!DoSave(m_strPathName.GetString())) return FALSE;
  if (m_bBackupFiles && m_lpBackupStg) WriteBackupFile(m_lpBackupStg, BackupPath(), m_strPathName.GetString());
  if (m_lpBackupStg) m_lpBackupStg->Release();
  m_lpBackupStg = nullptr;
  CreateBackupStorage();
  RemoveAutoSaveFile();
  if (CRecorder* recorder = GetActiveRecorder(); record && recorder && recorder->IsRecordingActive())
    recorder->RecordMember(kwActiveDocument, kwSave);
  return TRUE;
}

BOOL KNotebookDoc::SaveAs(const char* path, BOOL keepPassword, BOOL record) {
  const CString title = m_strTitle, pathName = m_strPathName;
  // The auto-save file listed under the old path or title goes once the
  // notebook is saved under its new name.
  const std::string oldKey = m_strPathName.IsEmpty() ? m_strTitle.GetString() : m_strPathName.GetString();
  if (m_bSaveAsRequired) {
    std::string t = m_strTitle.GetString();
    if (size_t dot = t.find('.'); dot != std::string::npos) t.erase(dot);
    m_strTitle = t.c_str();
    m_strPathName.Empty();
  }
  BOOL ok;
  {
    std::string& stored = GetRootEntry()->m_strPassword;
    ScopedValue<std::string> password(stored, keepPassword ? stored : std::string());
    ok = DoSave(path, TRUE);
  }
  if (!ok) {
    m_strTitle = title;
    m_strPathName = pathName;
    return FALSE;
  }
  if (m_lpBackupStg) m_lpBackupStg->Release();
  m_lpBackupStg = nullptr;
  CreateBackupStorage();
  notebook_autosave::ForgetAutoSavedFile(oldKey);
  RemoveAutoSaveFile();
  if (CRecorder* recorder = GetActiveRecorder(); record && recorder && recorder->IsRecordingActive())
    recorder->RecordMethod(kwActiveDocument, kwSaveAs, m_strPathName.GetString(), true);
  return TRUE;
}

BOOL KNotebookDoc::SaveCopyAs(const char* path) {
  ScopedValue<int> mode(m_nSaveMode, 2);
  ScopedValue<BOOL> remember(m_bRemember, FALSE);
  ScopedValue<IStorage*> source(m_lpSourceRootStg, m_lpRootStg);
  ScopedValue<std::string> password(GetRootEntry()->m_strPassword, std::string());
  const BOOL modified = m_bModified;
  BOOL ok = FALSE;
  try {
    ok = path ? OnSaveDocument(path) : DoSave(nullptr, FALSE);
  } catch (const CException&) {
    ok = FALSE;
  }
  m_bModified = modified;
  return ok;
}
