// Saving in the older notebook formats: the copy in a chosen format, the
// item version each kind writes for a notebook version, and the per-entry
// save used whenever the notebook is not in the current format.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

#include "notebook/KItem.h"
#include "notebook/KNotebookDoc.h"
#include "notebook/ScopedValue.h"
#include "platform/core/afxexcept.h"
#include "platform/core/winuser.h"

namespace {

struct ExportFormat {
  const char* name;
  int row;
};

const ExportFormat kExportFormats[] = {
    {"Vennora 7.0 Notebook", 4},      {"Vennora 6.0, 6.1 Notebook", 3}, {"Vennora 5.0 Notebook", 2},
    {"Vennora 4.0 Notebook", 1},      {"Vennora 3.0 Notebook", 0},      {"Ludrick 2.0 Notebook", 0},
};

bool IsCurrent(const KNBVersionInfo& v) { return v.minor1 == 12 && v.minor2 == 14; }

}  // namespace

KNBVersionInfo KNotebookDoc::ItemSaveVersion(int type, const KNBVersionInfo& notebook) {
  const DWORD m = notebook.minor2;
  auto pick = [&](int m1, int m2) { return KNBVersionInfo(9, 9, static_cast<DWORD>(m1), static_cast<DWORD>(m2)); };
  if (type == NBE_MACRO) return pick(10, 10);
  if (m <= 9) return notebook;
  switch (type) {
    case NBE_WORKSHEET: return m == 10 ? pick(9, 10) : pick(10, 10);
    case NBE_GRAPH_PAGE:
      if (m == 10) return pick(10, 10);
      if (m == 11) return pick(11, 11);
      return m <= 13 ? pick(12, 12) : pick(14, 14);
    case NBE_REPORT:
      if (m == 10) return pick(9, 9);
      return m <= 13 ? pick(9, 11) : pick(11, 11);
    default: return pick(9, 9);  // curve fit, Excel worksheet and the rest
  }
}

BOOL KNotebookDoc::SaveCopyInFormat(const char* path, const std::string& formatName) {
  for (const ExportFormat& f : kExportFormats)
    if (formatName == f.name) return SaveAsFormat(path, f.row);
  return FALSE;
}

BOOL KNotebookDoc::SaveAsFormat(const char* path, int row) {
  if (!path || row < 0 || row >= kCurrentFormatRow) return FALSE;
  // The open file itself is refused before anything is written or removed.
  {
    ScopedValue<int> mode(m_nSaveMode, 1);
    if (!CheckSaveTarget(path)) return FALSE;
  }
  const KNBVersionInfo version = m_version;
  const std::string clipboardName = m_strClipboardFormatName, userType = m_strUserTypeName;
  const UINT clipboard = m_nClipboardFormat;
  const CLSID classId = m_classId;
  BOOL ok = FALSE;
  {
    ScopedValue<int> mode(m_nSaveMode, 1);
    ScopedValue<BOOL> remember(m_bRemember, FALSE);
    ScopedValue<std::string> password(GetRootEntry()->m_strPassword, std::string());
    const BOOL modified = m_bModified;
    m_version = GetFormatTable()[row].version;
    ApplyFormatVersion(m_version);
    ok = SaveCopyBeside(path);
    m_bModified = modified;
  }
  m_version = version;
  m_strClipboardFormatName = clipboardName;
  m_strUserTypeName = userType;
  m_nClipboardFormat = clipboard;
  m_classId = classId;
  return ok;
}

BOOL KNotebookDoc::SaveCopyBeside(const char* path) {
  // An item may stop the save to ask a question before anything is written.
  // The copy is written under a name of its own in the same folder and takes
  // the user's name once it is whole.
  struct stat st;
  if (::lstat(path, &st) == 0 || errno != ENOENT) return OnSaveDocument(path);
  std::string beside;
  for (int attempt = 0; beside.empty(); ++attempt) {
    std::string candidate = std::string(path) + ".part" + std::to_string(::getpid()) + "." + std::to_string(attempt);
    if (::lstat(candidate.c_str(), &st) != 0 && errno == ENOENT) beside = candidate;
    if (attempt > 100) return OnSaveDocument(path);
  }
  BOOL ok;
  {
    ScopedValue<std::string> target(m_strCopyTarget, path);
    ok = OnSaveDocument(beside.c_str());
  }
  m_strSavePath = path;  // the save took the name it wrote under
  if (ok && std::rename(beside.c_str(), path) != 0) {
    const int cause = CFileException::ErrnoToException(errno);
    CFileException e(cause, errno, path);
    ReportSaveLoadException(path, &e, TRUE, 0);
    ok = FALSE;
  }
  if (!ok) std::remove(beside.c_str());
  return ok;
}

BOOL KNotebookDoc::OpenEntryForSave(KNBDirectoryEntry* entry) {
  if (!(entry->m_wFlags & NBF_MODIFIED) && m_nSaveMode != 1) return TRUE;
  if (FindItem(entry->m_strName)) return TRUE;
  const std::vector<KItem*> before = GetItems();
  KItem* item = nullptr;
  {
    // Writing a new file, the item is read from the notebook's own storage,
    // as an item the user opened was: the save then makes the item's
    // storage in the new file anew, which one opened there would hold.
    const bool elsewhere = !m_bSameAsLoad && m_lpSourceRootStg;
    ScopedValue<IStorage*> root(m_lpRootStg, elsewhere ? m_lpSourceRootStg : m_lpRootStg);
    item = OpenEntryItem(entry);
  }
  // A page brings its worksheet along: whatever the open made goes again
  // after the save.
  for (KItem* made : GetItems())
    if (std::find(before.begin(), before.end(), made) == before.end()) m_openedForSave.push_back(made);
  if (!item) {
    AfxMessageBox("Unable to open a directory entry when trying to save the file.  \nThe file was not saved.",
                  MB_OK | MB_ICONEXCLAMATION);
    m_bErrorShown = TRUE;  // the save's own report says nothing more
    AfxThrowUserException();
  }
  return TRUE;
}

void KNotebookDoc::SaveEntry(KNBDirectoryEntry* entry) {
  if (!entry->IsItem()) {
    SetEntryModified(entry, FALSE);
    return;
  }
  const KNBVersionInfo itemVersion = ItemSaveVersion(entry->m_nType, m_version);
  const int type = entry->m_nType;
  const bool converts =
      type == NBE_WORKSHEET || type == NBE_GRAPH_PAGE || type == NBE_EXCEL_WORKSHEET || type == NBE_MACRO;
  if (converts || type == NBE_REPORT) OpenEntryForSave(entry);
  const bool rewriteVersion = (entry->m_wFlags & NBF_MODIFIED) || m_nSaveMode == 1;
  // A converted item is written even where marking it changed does not
  // hold (a worksheet without its grid window reads as unchanged).
  WriteEntryItem(entry, converts, rewriteVersion ? &itemVersion : nullptr);
  SetEntryModified(entry, FALSE);
}

BOOL KNotebookDoc::UsesEntrySave() const { return m_nSaveMode == 1 || !IsCurrent(m_version); }

void KNotebookDoc::CloseItemsOpenedForSave() {
  std::vector<KItem*> opened;
  opened.swap(m_openedForSave);
  // Closed last first: a page goes before the worksheet that would take it
  // along; an item already gone with another is passed over.
  auto stillOpen = [this](KItem* item) {
    const std::vector<KItem*> items = GetItems();
    return std::find(items.begin(), items.end(), item) != items.end();
  };
  for (KItem* item : opened)
    if (stillOpen(item)) item->SaveCompleted(FALSE);
  for (auto it = opened.rbegin(); it != opened.rend(); ++it)
    if (stillOpen(*it)) (*it)->Close(FALSE);
}
