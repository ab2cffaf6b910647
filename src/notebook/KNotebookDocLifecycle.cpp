// The notebook document's life: new, open, the password check, close, and
// the entries and open items.
#include <sodium.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <ios>
#include <cstring>
#include <map>
#include <utility>

#include "foundation/KError.h"
#include "foundation/Utilities.h"
#include "notebook/KItem.h"
#include "notebook/KNBBrowserLink.h"
#include "notebook/KNBSummaryInfo.h"
#include "notebook/KNBUndoInfo.h"
#include "notebook/KNotebookDialogs.h"
#include "notebook/KNotebookHost.h"
#include "notebook/ScopedValue.h"
#include "recorder/CRecorder.h"
#include "notebook/KNotebookDoc.h"
#include "notebook/NotebookStrings.h"
#include "notebook/OpenFailure.h"
#include "platform/core/afxexcept.h"
#include "platform/core/winbase.h"
#include "platform/core/winuser.h"
#include "platform/storage/stgelement.h"

namespace {

constexpr const char* kNotANotebook = "The file is not a notebook, or it is damaged.";

// The file exception cause of a compound-file failure (none for the others).
int FileCauseOfStorageError(SCODE sc, BOOL saving) {
  switch (sc) {
    case STG_E_FILENOTFOUND: return saving ? CFileException::badPath : CFileException::fileNotFound;
    case STG_E_PATHNOTFOUND: return CFileException::badPath;
    case STG_E_ACCESSDENIED:
    case STG_E_DISKISWRITEPROTECTED: return CFileException::accessDenied;
    case STG_E_TOOMANYOPENFILES: return CFileException::tooManyOpenFiles;
    case STG_E_SHAREVIOLATION:
    case STG_E_NOTCURRENT:
    case STG_E_INUSE: return CFileException::sharingViolation;
    case STG_E_LOCKVIOLATION: return CFileException::lockViolation;
    case STG_E_MEDIUMFULL: return CFileException::diskFull;
    case STG_E_READFAULT:
    case STG_E_WRITEFAULT: return CFileException::hardIO;
    default: return CFileException::none;
  }
}

std::map<int, KNotebookDoc::ItemFactory>& Factories() {
  static std::map<int, KNotebookDoc::ItemFactory> factories;
  return factories;
}

std::string ToHex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

bool FromHex(const std::string& hex, std::string& out) {
  if (hex.size() % 2) return false;
  out.clear();
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (size_t i = 0; i < hex.size(); i += 2) {
    int hi = digit(hex[i]), lo = digit(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
  }
  return true;
}

// The hashes this program writes start with the algorithm's name.
const std::string kHashPrefix = ToHex(crypto_pwhash_STRPREFIX);

// True when the storage holds no element: the sub-storage made for a new
// item that was closed before it was ever written. A storage that cannot be
// read is not empty: its item's load reports it.
bool HoldsNothing(IStorage* storage) {
  IEnumSTATSTG* elements = nullptr;
  if (!storage || FAILED(storage->EnumElements(0, nullptr, 0, &elements)) || !elements) return false;
  STATSTG first{};
  ULONG fetched = 0;
  const bool empty = elements->Next(1, &first, &fetched) == S_FALSE && fetched == 0;
  if (fetched) CoTaskMemFree(first.pwcsName);
  elements->Release();
  return empty;
}

}  // namespace

void KNotebookDoc::RegisterItemFactory(int type, ItemFactory factory) {
  if (factory) {
    Factories()[type] = std::move(factory);
  } else {
    Factories().erase(type);
  }
}

// ---------------------------------------------------------------------------
// New, open, close

BOOL KNotebookDoc::OnNewDocument() {
  if (!COleServerDoc::OnNewDocument()) return FALSE;
  ApplyCurrentFormat();
  return TRUE;
}

namespace {
bool g_openFailureTold = false;
}  // namespace

void notebook_open::NoteFailureTold() { g_openFailureTold = true; }

bool notebook_open::TakeFailureTold() { return std::exchange(g_openFailureTold, false); }

void KNotebookDoc::ReportSaveLoadException(LPCSTR path, const CException* e, BOOL saving, UINT defaultId) {
  // A load that has told the user why it failed says nothing more.
  if (m_bErrorShown) {
    m_bErrorShown = FALSE;
    if (!saving) notebook_open::NoteFailureTold();
    return;
  }
  // A file that does not open as a notebook goes to the import filters.
  if (m_bCheckingKind && !saving) {
    m_bNotANotebook = TRUE;
    return;
  }
  if (saving && path && !m_strCopyTarget.empty()) path = m_strCopyTarget.c_str();
  // The compound file names its failures by code: the user is told what
  // happened to the file instead.
  if (auto* ole = dynamic_cast<const COleException*>(e)) {
    const int cause = FileCauseOfStorageError(ole->m_sc, saving);
    if (cause != CFileException::none) {
      CFileException fe(cause, 0, "");
      COleServerDoc::ReportSaveLoadException(path, &fe, saving, defaultId);
      if (!saving) notebook_open::NoteFailureTold();
      return;
    }
  }
  COleServerDoc::ReportSaveLoadException(path, e, saving, defaultId);
  if (!saving) notebook_open::NoteFailureTold();
}

void KNotebookDoc::ReportNotANotebook(LPCSTR path) {
  notebook_open::NoteFailureTold();
  // Foreign files are read through the import filters; a resident notebook
  // must be a notebook.
  if (IsResidentNotebook()) {
    AfxMessageBox(NotebookString(IDS_INVALID_TEMPLATE).c_str(), MB_OK);
    return;
  }
  // A file that cannot be read is told as such; one that is read but is no
  // notebook any filter knows may be a damaged notebook.
  std::ifstream in(path ? path : "", std::ios::binary);
  if (!in) {
    CFileException fe(CFileException::ErrnoToException(errno), errno, "");
    COleServerDoc::ReportSaveLoadException(path, &fe, FALSE, 0);
    return;
  }
  AfxMessageBox((std::string(path ? path : "") + "\n" + kNotANotebook).c_str(), MB_ICONEXCLAMATION);
}

BOOL KNotebookDoc::OnOpenDocument(LPCSTR path) {
  // The summaries made while the notebook opens read the author setting once.
  KNBSummaryInfo::AuthorScope authorScope;
  if (path) m_strSavePath = path;
  m_bErrorShown = FALSE;
  const std::string filter = path ? GetNotebookHost()->TakeOpenFilter() : std::string();
  if (!filter.empty()) {
    m_bHasFile = FALSE;
    if (!ImportFile(path, TRUE, filter)) return FALSE;
    m_bSaveAsRequired = TRUE;
    return TRUE;
  }
  if (!path) {
    ReportNotANotebook(path);
    return FALSE;
  }
  // The file is opened once: until its root is seen to hold a notebook
  // directory (LoadFromStorage), a failure means that it is not a notebook.
  m_bHasFile = TRUE;
  m_bCheckingKind = TRUE;
  m_bNotANotebook = FALSE;
  const BOOL opened = COleServerDoc::OnOpenDocument(path);
  m_bCheckingKind = FALSE;
  if (!opened) {
    m_bHasFile = FALSE;
    if (!std::exchange(m_bNotANotebook, FALSE)) return FALSE;
    // A folder, FIFO or device under the name is no file to read: neither a
    // notebook nor data for a filter.
    struct stat st;
    if (::stat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
      CFileException e(CFileException::accessDenied, S_ISDIR(st.st_mode) ? EISDIR : EACCES, "");
      COleServerDoc::ReportSaveLoadException(path, &e, FALSE, 0);
      notebook_open::NoteFailureTold();
      return FALSE;
    }
    // A resident notebook must be a notebook; anything else is read
    // through the import filter that recognises it.
    if (IsResidentNotebook()) {
      ReportNotANotebook(path);
      return FALSE;
    }
    if (!ImportFile(path, TRUE, std::string())) return FALSE;
    m_bSaveAsRequired = TRUE;
    return TRUE;
  }
  m_bSaveAsRequired = FALSE;
  // Only the directory is read: an entry whose sub-storage is gone is
  // reported once, when its storage is first needed (its summary, its item),
  // and kept as it is.
  CreateBackupStorage();
  return TRUE;
}

void KNotebookDoc::LoadFromStorage() {
  if (m_bCheckingKind) {
    if (!IsNotebookFile(nullptr)) AfxThrowArchiveException(CArchiveException::badClass);
    m_bCheckingKind = FALSE;
  }
  KNBVersionInfo version;
  ReadStream(m_lpRootStg, kVersionStream, nullptr, &version);
  if (version.minor1 > KNBVersionInfo::kNewestReadable) {
    AfxMessageBox(NotebookString(IDS_NEWER_NOTEBOOK).c_str(), MB_OK);
    m_bErrorShown = TRUE;
    AfxThrowArchiveException(CArchiveException::badSchema);
  }
  try {
    ReadRootStreams(m_lpRootStg);
  } catch (const CArchiveException&) {
    // Root streams that do not read as what they should hold are a damaged
    // notebook, told as a damaged header is.
    ReportNotANotebook(m_strSavePath.c_str());
    m_bErrorShown = TRUE;
    throw;
  }
  ApplyFormatVersion(m_version);
  if (!CheckPassword(nullptr)) {
    m_bErrorShown = TRUE;
    AfxThrowArchiveException(CArchiveException::genericException);
  }
}

void KNotebookDoc::DeleteContents() {
  // Closing a worksheet closes its graph pages too: each item is closed only
  // while it is still open.
  for (KItem* item : GetItems()) {
    const std::vector<KItem*> open = GetItems();
    if (std::find(open.begin(), open.end(), item) != open.end()) item->Close(FALSE);
  }
  m_pUndoInfo.reset();  // its entries go with the contents; no storage is touched
  m_pCurrentItem = nullptr;
  m_pCurrentEntry = nullptr;
  m_directory.clear();
  std::string name = NotebookString(IDS_KIND_NOTEBOOK);
  if (name.empty()) name = "Notebook";
  NewEntry(NBE_NOTEBOOK, name, this, nullptr)->InsertIntoDirectory(FALSE);
  m_strNotebookName = name;
  m_version = KNBVersionInfo::Current();
  m_nCounterCount = kCounterCount;
  m_nameCounters.fill(1);
}

void KNotebookDoc::OnCloseDocument() {
  if (IsPrinting()) {
    AfxMessageBox(NotebookString(IDS_PRINTING_BUSY).c_str(), MB_OK);
    return;
  }
  if (UINT busy = GetItemBusyMessage()) {
    AfxMessageBox(busy, MB_OK);
    return;
  }
  // A close from within the close (the items' windows going take the
  // notebook's last view with them) has nothing to do: the notebook closes,
  // and deletes itself when it does so, once.
  if (m_bClosing) return;
  m_bClosing = TRUE;
  const BOOL autoDelete = m_bAutoDelete;
  m_bAutoDelete = FALSE;
  // Closing a worksheet closes its graph pages too: each item is closed only
  // while it is still open.
  for (KItem* item : GetItems()) {
    const std::vector<KItem*> open = GetItems();
    if (std::find(open.begin(), open.end(), item) != open.end()) item->Close(FALSE);
  }
  if (m_lpBackupStg) m_lpBackupStg->Release();
  m_lpBackupStg = nullptr;
  COleServerDoc::OnCloseDocument();
  m_bClosing = FALSE;
  m_bAutoDelete = autoDelete;
  platform::ReleaseFreedMemoryWhenIdle();
  if (autoDelete) delete this;
}

BOOL KNotebookDoc::IsModified() {
  if (m_bModified) return TRUE;
  for (KItem* item : GetItems())
    if (item->IsModified()) return TRUE;
  return FALSE;
}

// ---------------------------------------------------------------------------
// Password

std::string KNotebookDoc::HashPassword(const std::string& password) {
  if (sodium_init() < 0) AfxThrowUserException();
  char hashed[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(hashed, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    AfxThrowUserException();
  return ToHex(hashed);
}

BOOL KNotebookDoc::VerifyPassword(const std::string& stored, const std::string& typed) {
  if (stored.empty()) return TRUE;
  if (sodium_init() < 0) return FALSE;
  std::string text;
  if (stored.compare(0, kHashPrefix.size(), kHashPrefix) == 0) {
    if (!FromHex(stored, text) || text.size() >= crypto_pwhash_STRBYTES) return FALSE;
    // Only the cost this program writes is accepted: a file asking for more
    // memory or time would otherwise hold the program up.
    if (crypto_pwhash_str_needs_rehash(text.c_str(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                       crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
      return FALSE;
    return crypto_pwhash_str_verify(text.c_str(), typed.data(), typed.size()) == 0;
  }
  // A notebook written before passwords were hashed holds the scrambled
  // form; it is checked as such (and hashed when the notebook is saved).
  char buffer[256] = {};
  std::strncpy(buffer, stored.c_str(), sizeof buffer - 1);
  int length = UnscramblePassword(buffer, sizeof buffer);
  BOOL match = length >= 0 && std::string(buffer, static_cast<size_t>(length)) == typed;
  sodium_memzero(buffer, sizeof buffer);
  return match;
}

void KNotebookDoc::SetPassword(const std::string& password) {
  SetNotebookPassword(password.empty() ? std::string() : HashPassword(password));
  SetModifiedFlag(TRUE);
}

BOOL KNotebookDoc::CheckPassword(KNBDirectoryEntry* entry) {
  if (!entry) entry = GetRootEntry();
  if (!entry) return FALSE;
  if (entry->m_strPassword.empty()) return TRUE;
  if (!m_passwordPrompt) {
    // The password dialog checks what is typed and says so until it is
    // right or cancelled.
    if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd()) {
      main->ShowWindow(SW_SHOW);
      SetForegroundWindow(main->GetSafeHwnd());
    }
    CPasswordCheck dialog(entry->m_strPassword, AfxGetMainWnd());
    if (dialog.DoModal() != IDOK) return FALSE;
    if (entry->m_strPassword.compare(0, kHashPrefix.size(), kHashPrefix) != 0)
      entry->m_strPassword = HashPassword(dialog.m_strTyped);
    return TRUE;
  }
  std::string typed;
  while (m_passwordPrompt(typed)) {
    BOOL match = VerifyPassword(entry->m_strPassword, typed);
    bool scrambled = entry->m_strPassword.compare(0, kHashPrefix.size(), kHashPrefix) != 0;
    if (match && scrambled) entry->m_strPassword = HashPassword(typed);
    sodium_memzero(typed.data(), typed.size());
    if (match) return TRUE;
    AfxMessageBox(NotebookString(IDS_WRONG_PASSWORD).c_str(), MB_OK);
  }
  return FALSE;
}

// ---------------------------------------------------------------------------
// Entries

KNBDirectoryEntry* KNotebookDoc::NewSection(const char* name) {
  CRecorder* recorder = GetActiveRecorder();
  const bool recording = recorder && recorder->IsRecordingActive();
  const BYTE paused = recorder ? recorder->m_bPaused : 0;
  if (recorder) recorder->m_bPaused = 1;
  std::string chosen;
  if (name) {
    chosen = name;
  } else {
    std::string kind = NotebookString(IDS_KIND_SECTION);
    for (int i = 1;; ++i) {
      if (i == m_nameCounters[NBE_SECTION]) ++m_nameCounters[NBE_SECTION];
      chosen = kind + " " + std::to_string(i);
      if (!IsNameInUse(chosen)) break;
    }
  }
  KNBDirectoryEntry* entry = NewEntry(NBE_SECTION, chosen, this, GetRootEntry());
  entry->InsertIntoDirectory(TRUE);
  SetModifiedFlag(TRUE);
  if (recorder) {
    recorder->m_bPaused = paused;
    if (recording) recorder->RecordMethod(kwActiveNotebookItems, kwAdd, "CT_FOLDER", false);
  }
  return entry;
}

BOOL KNotebookDoc::IsNameInUse(const std::string& name) const {
  const std::string storage = name + "KNB";
  if (m_pUndoInfo && m_pUndoInfo->Holds(name, storage)) return TRUE;
  return std::any_of(m_directory.begin(), m_directory.end(),
                     [&](const auto& e) { return e->m_strName == name || e->m_strStorageName == storage; });
}

KNBDirectoryEntry* KNotebookDoc::FindSectionChild(KNBDirectoryEntry* entry, int type) const {
  if (!entry || entry->m_nLevel == 0) return nullptr;
  KNBDirectoryEntry* section = entry->IsSection() ? entry : entry->m_pParent;
  if (!section) return nullptr;
  for (KNBDirectoryEntry* e = section->GetNextDescendant(nullptr); e; e = section->GetNextDescendant(e)) {
    if (e->m_nLevel != section->m_nLevel + 1) continue;
    if (e->m_nType == type ||
        (type == NBE_ANY_WORKSHEET && (e->m_nType == NBE_WORKSHEET || e->m_nType == NBE_EXCEL_WORKSHEET)))
      return e;
  }
  return nullptr;
}

KNBDirectoryEntry* KNotebookDoc::FindInSection(KNBDirectoryEntry* entry, int type) const {
  if (!entry || entry->m_nLevel == 0) return nullptr;
  while (entry->m_nLevel > 1 && entry->m_pParent) entry = entry->m_pParent;
  if (type == NBE_SECTION) return entry;
  return FindSectionChild(entry, type);
}

KNBUndoInfo* KNotebookDoc::GetUndoInfo() {
  if (!m_pUndoInfo) m_pUndoInfo = std::make_unique<KNBUndoInfo>(this);
  return m_pUndoInfo.get();
}

BOOL KNotebookDoc::RenameEntry(KNBDirectoryEntry* entry, const std::string& name) {
  if (!entry || name.empty() || IsNameInUse(name)) return FALSE;
  if (entry->IsItem())
    if (KItem* item = FindItem(entry->m_strName)) item->Rename(name);
  if (entry->IsNotebook()) m_strNotebookName = name;
  entry->m_strName = name;
  SetEntryModified(entry, TRUE, TRUE);
  SetModifiedFlag(TRUE);
  return TRUE;
}

std::unique_ptr<KNBDirectoryEntry> KNotebookDoc::RemoveEntry(KNBDirectoryEntry* entry, BOOL destroyStorage) {
  std::unique_ptr<KNBDirectoryEntry> out = RemoveEntry(entry);
  if (!out) return nullptr;
  if (m_bHasFile) SetModifiedFlag(TRUE);
  if (destroyStorage && out->IsItem() && m_lpRootStg) {
    std::u16string name = vennora::storage::Widen(out->m_strStorageName);
    m_lpRootStg->DestroyElement(name.c_str());
  }
  return out;
}

// ---------------------------------------------------------------------------
// Items

IStorage* KNotebookDoc::OpenItemStorage(const std::string& entryName) {
  KNBDirectoryEntry* entry = FindEntry(entryName);
  if (!entry || !m_lpRootStg) return nullptr;
  std::u16string name = vennora::storage::Widen(entry->m_strStorageName);
  IStorage* stg = nullptr;
  HRESULT hr = m_lpRootStg->OpenStorage(name.c_str(), nullptr, STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
                                        nullptr, 0, &stg);
  if (FAILED(hr)) {
    std::string text = m_strNotebookName + " - " + entryName + "\n" + NotebookString(IDS_NO_ITEM_SUBSTORAGE);
    AfxMessageBox(text.c_str(), MB_OK | MB_ICONEXCLAMATION);
    return nullptr;
  }
  return stg;
}

IStorage* KNotebookDoc::CreateItemStorage(const std::string& storageName) {
  if (!m_lpRootStg) return nullptr;
  std::u16string name = vennora::storage::Widen(storageName);
  IStorage* stg = nullptr;
  HRESULT hr = m_lpRootStg->CreateStorage(
      name.c_str(), STGM_TRANSACTED | STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0, &stg);
  if (FAILED(hr)) {
    AfxMessageBox("Internal error.", MB_OK | MB_ICONSTOP);
    return nullptr;
  }
  return stg;
}

IStorage* KNotebookDoc::GetOpenItemStorage(const std::string& entryName) {
  KItem* item = FindItem(entryName);
  IStorage* stg = item ? item->GetStorage() : nullptr;
  if (stg) stg->AddRef();
  return stg;
}

BOOL KNotebookDoc::CreateItem(int type, const char* name, BOOL createNew, KItem** item, BOOL show) {
  if (item) *item = nullptr;
  if (type == NBE_EXCEL_WORKSHEET && !GetNotebookHost()->IsExcelAvailable()) return FALSE;
  auto it = Factories().find(type);
  if (it == Factories().end()) return FALSE;
  KItem* made = it->second(this, name, createNew, show);
  if (item) *item = made;
  return made && made->GetStorage();
}

int KNotebookDoc::OpenEntry(KNBDirectoryEntry* entry, KItem** out, BOOL show) {
  if (out) *out = nullptr;
  if (!entry) return 0;
  if (!entry->IsItem()) return 1;
  if (KItem* open = FindItem(entry->m_strName)) {
    open->BringToTop();
    // An equation shows in the Regression Wizard: the open wizard is handed
    // it and comes forward; one no wizard shows starts the wizard on it.
    if (entry->m_nType == NBE_CURVE_FIT && OpenFitWizard(open) && gColumnWizard)
      if (CWnd* window = gColumnWizard->GetWindow(); window && window->GetSafeHwnd())
        ::BringWindowToTop(window->GetSafeHwnd());
    if (out) *out = open;
    return 1;
  }
  if (m_pRestoreFailures &&
      std::find(m_pRestoreFailures->begin(), m_pRestoreFailures->end(), entry) != m_pRestoreFailures->end())
    return 0;
  auto failed = [&] {
    if (m_pRestoreFailures) m_pRestoreFailures->push_back(entry);
    return 0;
  };
  if (entry->m_nType == NBE_GRAPH_PAGE)
    if (KNBDirectoryEntry* worksheet = FindSectionChild(entry, NBE_ANY_WORKSHEET))
      if (!OpenEntry(worksheet, nullptr, show)) return 0;
  KItem* item = nullptr;
  if (!CreateItem(entry->m_nType, entry->m_strName.c_str(), FALSE, &item, show)) {
    if (item) item->Close(FALSE);
    return failed();
  }
  if (!LoadOpenedItem(item)) return failed();
  if (entry->m_nType == NBE_CURVE_FIT && !OpenFitWizard(item)) {
    item->Close(FALSE);
    return 0;
  }
  entry->m_wFlags |= NBF_OPEN;
  if (out) *out = item;
  return 1;
}

BOOL KNotebookDoc::LoadOpenedItem(KItem* item) {
  if (!item) return FALSE;
  // An item never written opens as a new one of its kind, empty, and is
  // still to be written, unless its kind refuses that; one that cannot be
  // read is closed again (also when reading throws, so no half-read item
  // stays open).
  BOOL loaded = FALSE;
  try {
    loaded = HoldsNothing(item->GetStorage()) ? item->LoadNeverWritten() : item->LoadFromStorage();
  } catch (...) {
    item->Close(FALSE);
    throw;
  }
  if (!loaded) item->Close(FALSE);
  return loaded;
}

KItem* KNotebookDoc::OpenEntryItem(KNBDirectoryEntry* entry) {
  KItem* item = nullptr;
  return OpenEntry(entry, &item, m_bShown) ? item : nullptr;
}

void KNotebookDoc::SetCurrentItem(KItem* item, BOOL select) {
  if (!item) return;
  const bool changed = item != m_pCurrentItem;
  m_pCurrentItem = item;
  // Making an item current records its opening once; what follows records
  // nothing.
  CRecorder* recorder = GetActiveRecorder();
  bool suspended = false;
  if (recorder && recorder->IsRecordingActive() && changed) {
    recorder->RecordIndexedMember(kwActiveNotebookItems, kwOpen, item->GetName());
    recorder->EnableRecording(false);
    suspended = true;
  }
  item->RegisterAsCurrent(m_pCurrentWorksheetItem, m_pCurrentExcelItem, m_pCurrentPageItem);
  if (select) {
    m_pCurrentEntry = FindEntry(item->GetName());
    if (KNBBrowserLink* browser = GetBrowser(); browser && m_pCurrentEntry) browser->SelectEntry(m_pCurrentEntry);
  }
  MarkAllPages(FALSE);
  MarkCurrentPage();
  if (suspended && GetActiveRecorder() == recorder) recorder->EnableRecording(true);
}

void KNotebookDoc::SetCurrentEntry(KNBDirectoryEntry* entry) {
  if (entry == m_pCurrentEntry) return;
  m_pCurrentEntry = entry;
  // The notebook itself, like a fit or a macro, leaves the current worksheet
  // and page as they were: their windows stay what their commands work on.
  if (!entry || entry->IsFitOrMacro() || entry->IsNotebook()) return;
  auto candidateOf = [&](KNBDirectoryEntry* section) {
    KNBDirectoryEntry* c = FindSectionChild(section, NBE_ANY_WORKSHEET);
    return c ? c : FindSectionChild(section, NBE_GRAPH_PAGE);
  };
  KItem* own = entry->IsItem() ? FindItem(entry->m_strName) : nullptr;
  if (own) {
    SetCurrentItem(own, FALSE);
    return;
  }
  m_pCurrentWorksheetItem = m_pCurrentExcelItem = m_pCurrentPageItem = nullptr;
  KNBDirectoryEntry* candidate = nullptr;
  if (entry->IsSection()) {
    candidate = candidateOf(entry);
  } else if (entry->IsItem()) {
    candidate = candidateOf(entry->m_pParent);
  }
  if (KItem* item = candidate ? FindItem(candidate->m_strName) : nullptr) SetCurrentItem(item, FALSE);
}

void KNotebookDoc::SetEntryOpen(KNBDirectoryEntry* entry, BOOL open) {
  if (!entry) return;
  if (KNBBrowserLink* browser = GetBrowser()) {
    browser->SetEntryOpen(entry, open);
    return;
  }
  WORD bits = NBF_OPEN;
  if (!entry->IsItem()) bits |= NBF_EXPANDED;
  if (open) {
    entry->m_wFlags |= bits;
  } else {
    entry->m_wFlags &= static_cast<WORD>(~bits);
  }
}

int KNotebookDoc::CloseItems(BOOL save, BOOL close, BOOL includeMacros) {
  if (!m_pBrowserView && !close) return 6;
  for (const auto& e : m_directory) {
    if (!e->IsItem()) continue;
    KItem* item = FindItem(e->m_strName);
    if (!item) continue;
    if (close) {
      item->Close(save);
      continue;
    }
    if (e->m_nType == NBE_MACRO && !includeMacros) continue;
    if (item->IsFrameIconic()) {
      e->m_wFlags |= NBF_MINIMIZED;
    } else {
      e->m_wFlags &= static_cast<WORD>(~NBF_MINIMIZED);
    }
    item->ShowFrame(SW_HIDE);
    if (item->IsModified()) SetModifiedFlag(TRUE);
  }
  if (!close) m_bShown = FALSE;
  return 6;
}

int KNotebookDoc::ShowItemWindows() {
  if (m_bShown) return 1;
  m_bShown = TRUE;
  if (!m_pBrowserView) return 0;
  for (const auto& e : m_directory)
    if (KItem* item = e->IsItem() ? FindItem(e->m_strName) : nullptr)
      item->ShowFrame((e->m_wFlags & NBF_MINIMIZED) ? SW_SHOWMINNOACTIVE : SW_SHOWNOACTIVATE);
  return 1;
}

std::vector<KItem*> KNotebookDoc::GetItems() const {
  std::vector<KItem*> items;
  for (POSITION pos = GetStartPosition(); pos;)
    if (KItem* item = dynamic_cast<KItem*>(GetNextItem(pos))) items.push_back(item);
  return items;
}

KItem* KNotebookDoc::FindItem(const std::string& name) const {
  for (KItem* item : GetItems())
    if (item->GetName() == name) return item;
  return nullptr;
}

void KNotebookDoc::SetPathName(LPCSTR path, BOOL addToMRU) {
  // A hidden notebook (an equation or macro library, the gallery) is never
  // one the user opened: it stays out of the recent-file list.
  COleServerDoc::SetPathName(path, addToMRU && !m_bHidden && GetNotebookHost()->AddsToRecentFiles());
  const std::string application = GetNotebookHost()->GetAppName();
  const std::string title = GetTitle().GetString();
  for (KItem* item : GetItems()) {
    KNBDirectoryEntry* entry = FindEntry(item->GetName());
    const int type = entry ? entry->m_nType : -1;
    if (auto* ole = dynamic_cast<KOleClientItem*>(item)) {
      ole->SetHostNames(application, type == NBE_EXCEL_WORKSHEET ? title.substr(0, title.find('.')) : title);
    } else if (type == NBE_WORKSHEET) {
      // A worksheet titles its grid window (when it has one) as it is named.
      item->SetName(item->GetName());
    }
  }
}

void KNotebookDoc::OnItemDestroyed(KItem* item) {
  GetNotebookHost()->OnItemDestroyed(item);
  item->UnregisterAsCurrent(m_pCurrentWorksheetItem, m_pCurrentExcelItem, m_pCurrentPageItem);
  for (KItem** current : {&m_pCurrentWorksheetItem, &m_pCurrentExcelItem, &m_pCurrentPageItem, &m_pCurrentItem})
    if (*current == item) *current = nullptr;
  if (KNBDirectoryEntry* entry = FindEntry(item->GetName()))
    entry->m_wFlags &= static_cast<WORD>(~NBF_OPEN);
}


// ---------------------------------------------------------------------------
// Foreign files

BOOL KNotebookDoc::ImportFile(const char* path, BOOL show, const std::string& filter) {
  if (!path) return FALSE;
  if (filter.empty()) {
    // No filter chosen: the one that recognises the file, before anything changes.
    const std::string found = FindFileType(path);
    if (found.empty()) {
      ReportNotANotebook(path);
      return FALSE;
    }
    return ImportFile(path, show, found);
  }
  m_strPathName = path;
  if (!m_lpRootStg && !OnNewDocument()) return FALSE;
  DeleteContents();
  SetModifiedFlag(TRUE);
  if (filter == "EXCEL") return ImportExcelFile(path);
  if (filter == "FIT") return ImportFitFile(path);
  // Filter modules are libraries of their own, which this program does not
  // load; only the filter built into it reads data files.
  const DataImportFilter& data = BuiltInDataFilter();
  if (filter != data.module || !data.isImportable || !data.import) {
    KError error(kErrorLoadModule, __FILE__, __LINE__);
    return FALSE;
  }
  if (std::ifstream(path, std::ios::binary).fail()) {
    CFileException e(CFileException::fileNotFound, -1, path);
    COleServerDoc::ReportSaveLoadException(path, &e, FALSE, 0);
    return FALSE;
  }
  KItem* worksheet = nullptr;
  if (!data.isImportable(path) || !CreateItem(NBE_WORKSHEET, nullptr, TRUE, &worksheet, show) || !worksheet) {
    if (worksheet) worksheet->Close(FALSE);
    DeleteContents();
    CFileException e(CFileException::genericException, -1, path);
    COleServerDoc::ReportSaveLoadException(path, &e, FALSE, 0);
    return FALSE;
  }
  if (!data.import(worksheet, path)) {
    worksheet->Close(FALSE);
    DeleteContents();
    return FALSE;
  }
  SetEntryModified(FindEntry(worksheet->GetName()), TRUE);
  // A file that also holds an old-format page gets a page on the worksheet.
  if (data.isImportablePage && data.importPage && data.isImportablePage(path)) {
    KItem* page = nullptr;
    if (!CreateItem(NBE_GRAPH_PAGE, nullptr, TRUE, &page, show) || !page || !data.importPage(page, path)) {
      // Closing one item may close another: each only while still open.
      auto stillOpen = [this](KItem* item) {
        const std::vector<KItem*> open = GetItems();
        return item && std::find(open.begin(), open.end(), item) != open.end();
      };
      if (stillOpen(page)) page->Close(FALSE);
      if (stillOpen(worksheet)) worksheet->Close(FALSE);
      DeleteContents();
      CFileException e(CFileException::genericException, -1, path);
      COleServerDoc::ReportSaveLoadException(path, &e, FALSE, 0);
      return FALSE;
    }
    SetEntryModified(FindEntry(page->GetName()), TRUE);
  }
  SetModifiedFlag(FALSE);
  return TRUE;
}

std::string KNotebookDoc::FindFileType(const char* path) {
  const DataImportFilter& data = BuiltInDataFilter();
  return path && data.isImportable && data.isImportable(path) ? data.module : std::string();
}

BOOL KNotebookDoc::ImportFitFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    CFileException e(CFileException::fileNotFound, -1, path);
    COleServerDoc::ReportSaveLoadException(path, &e, FALSE, 0);
    return FALSE;
  }
  // A file that opens but cannot be read (a folder named as the file) fails
  // in the stream's buffer, which throws: refused like one that cannot be
  // opened, for the reason the system gives.
  std::string text;
  int readError = 0;
  try {
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure& failure) {
    readError = failure.code().category() == std::iostream_category() ? EIO : failure.code().value();
  }
  if (readError || in.bad()) {
    const int osError = readError ? readError : EIO;
    CFileException e(CFileException::ErrnoToException(osError), osError, path);
    COleServerDoc::ReportSaveLoadException(path, &e, FALSE, 0);
    return FALSE;
  }
  KItem* item = nullptr;
  if (!CreateItem(NBE_CURVE_FIT, nullptr, TRUE, &item, TRUE) || !item) {
    if (item) item->Close(FALSE);
    return FALSE;
  }
  if (EquationTextSetter()) EquationTextSetter()(item, text);
  item->SetModified(TRUE);
  SetEntryModified(FindEntry(item->GetName()), TRUE);
  item->Close(TRUE);
  return TRUE;
}

std::string& KNotebookDoc::ExcelImportFile() {
  static std::string path;
  return path;
}

BOOL KNotebookDoc::ImportExcelFile(const char* path) {
  if (std::ifstream(path, std::ios::binary).fail()) {
    CFileException e(CFileException::fileNotFound, -1, path);
    COleServerDoc::ReportSaveLoadException(path, &e, FALSE, 0);
    return FALSE;
  }
  KItem* item = nullptr;
  // The Excel item makes its workbook from the file; without Excel there is
  // no such item and nothing is made.
  ExcelImportFile() = path;
  const BOOL made = CreateItem(NBE_EXCEL_WORKSHEET, nullptr, TRUE, &item, TRUE);
  ExcelImportFile().clear();
  if (!made || !item) {
    if (item) item->Close(FALSE);
    KError error(kErrorLoadModule, __FILE__, __LINE__);
    return FALSE;
  }
  SetEntryModified(FindEntry(item->GetName()), TRUE);
  SetModifiedFlag(FALSE);
  return TRUE;
}
