/*
 * Implements the equation item: its sub-storage and directory entry in a notebook, the reading and
 * writing of its text and pictures, and the functions through which notebooks create, import and
 * open such items. A new item gets a name, a sub-storage and an entry in a section, while an
 * existing one opens its storage first and reads its contents in a second step. Saving writes
 * version, summary and contents into one storage, and the commit comes last. The modified flag
 * ties these steps together: closing with save writes only when it is set, and a completed write
 * clears it. The last functions locate the standard library, which also decides the section a new
 * equation goes into.
 */
#include "equations/KFitDocItem.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "equations/EquationPicture.h"
#include "foundation/CDIB.h"
#include "foundation/Settings.h"
#include "foundation/Utilities.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNBSummaryInfo.h"
#include "notebook/KNotebookDoc.h"
#include "notebook/NotebookStrings.h"
#include "platform/core/afxexcept.h"
#include "platform/core/winbase.h"
#include "platform/storage/afxarchive.h"
#include "platform/storage/afxfile.h"

// Not owned here. Close and the destructor both test it for null before calling, so it must be
// reset before the watcher it points to goes away.
KFitItemWatcher* g_pFitItemWatcher = nullptr;

namespace {

constexpr const char* kCreateStorageFailed = "Error reported when creating storage for an equation item";
constexpr const char* kSaveFailed = "Error reported when saving an equation item.  \nThe item was not saved.";
constexpr const char* kSectionConflict = "Can't add entry due to section name conflict.";
constexpr const char* kNoSection = "Couldn't create a notebook section for the new equation entry.";
constexpr const char* kDefaultBase = "Equation";
constexpr const char* kUserDefined = "User-Defined";
// Transacted: what is written into the sub-storage stays pending until the storage is committed,
// which WriteContents does at its end.
constexpr DWORD kSubStorageMode = STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE | STGM_TRANSACTED;
constexpr int kPictureGrowth = 1024;

// A file over bytes in memory: what a picture place holds, read by CDIB.
class KMemoryFile : public CFile {
 public:
  // Keeps a reference and copies nothing, so the vector must outlive the file and keep its size
  // while it is read.
  explicit KMemoryFile(const std::vector<BYTE>& bytes) : m_bytes(bytes) {}
  // A short read is not an error: at position 6 of 10 bytes, a request for 8 copies 4 and returns
  // 4, and the next one returns 0. The subtraction cannot wrap because Seek keeps the position
  // within the size.
  UINT Read(void* buf, UINT count) override {
    const size_t n = std::min<size_t>(count, m_bytes.size() - m_pos);
    if (n) std::memcpy(buf, m_bytes.data() + m_pos, n);
    m_pos += n;
    return static_cast<UINT>(n);
  }
  void Write(const void*, UINT) override { AfxThrowFileException(CFileException::accessDenied); }
  // A target before the start throws, and one past the end stops at the end. With 10 bytes, an
  // offset of -4 from the end gives 6, and 25 from the beginning gives 10.
  ULONGLONG Seek(LONGLONG offset, UINT from) override {
    LONGLONG base = from == begin ? 0 : from == current ? static_cast<LONGLONG>(m_pos) : static_cast<LONGLONG>(m_bytes.size());
    LONGLONG to = base + offset;
    if (to < 0) AfxThrowFileException(CFileException::badSeek);
    m_pos = std::min<size_t>(static_cast<size_t>(to), m_bytes.size());
    return m_pos;
  }
  ULONGLONG GetPosition() const override { return m_pos; }
  ULONGLONG GetLength() const override { return m_bytes.size(); }
  void Close() override {}
  void Abort() override {}

 private:
  const std::vector<BYTE>& m_bytes;
  size_t m_pos = 0;
};

void ShowError(const char* text) { AfxMessageBox(text, MB_OK | MB_ICONSTOP); }

// Accepts both kinds of slash, so "C:\eq\STANDARD.KFL" and "/eq/STANDARD.KFL" both give
// "STANDARD.KFL". A path without a slash is returned whole.
std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// ---------------------------------------------------------------------------
// Life

KFitDocItem::KFitDocItem(KNotebookDoc* document) : KPlainDocItem(document, 9, 9) {}

KFitDocItem::~KFitDocItem() {
  if (g_pFitItemWatcher) g_pFitItemWatcher->OnItemDestroyed(this);
}

// The watcher is called before the modified flag is tested, so text it stores into the item,
// together with the flag, still reaches this save. The entry is looked up by the item's name and
// therefore has to be marked closed before DeleteItem. Callers must not use the item afterwards.
int KFitDocItem::Close(BOOL save) {
  if (g_pFitItemWatcher) g_pFitItemWatcher->OnItemDeleted(this);
  KNotebookDoc* doc = GetDocument();
  if (save && m_bModified) {
    SaveItem(nullptr, TRUE);
    SaveCompleted(TRUE);
    m_bNeverSaved = FALSE;
    if (doc) doc->SetModifiedFlag(TRUE);
  }
  if (doc) doc->SetEntryOpen(doc->FindEntry(m_strName), FALSE);
  DeleteItem();
  return 6;
}

// Returns the counter's present value and then moves it on: at 3 it returns 3 and leaves 4.
// GetNameNumber reads the same counter without moving it. Without a document both give 1.
int KFitDocItem::TakeNameNumber() {
  KNotebookDoc* doc = GetDocument();
  return doc ? doc->m_nameCounters[NBE_CURVE_FIT]++ : 1;
}

int KFitDocItem::GetNameNumber() {
  KNotebookDoc* doc = GetDocument();
  return doc ? doc->m_nameCounters[NBE_CURVE_FIT] : 1;
}

void KFitDocItem::MakeDefaultName(const char* given, std::string& out) {
  if (given) {
    out = given;
    return;
  }
  MakeNumberedName(kDefaultBase, out);
}

// ---------------------------------------------------------------------------
// Storage

void ClampVersionInfo(KNBVersionInfo& destination, const KNBVersionInfo& source) {
  destination.Assign(source);
  if (source.minor2 > 9) destination = KNBVersionInfo(9, 9, 9, 9);
}

KNBVersionInfo* KFitDocItem::GetSaveVersion(KNBVersionInfo* out) {
  KNotebookDoc* doc = GetDocument();
  if (!doc || !out) return nullptr;
  ClampVersionInfo(*out, doc->m_version);
  return out;
}

// A section passed in wins. In the equation library, an entry named "User-Defined" that is not a
// section is neither used nor replaced, and the choice falls through to the general rule. The
// result can still be null when no section can be made, which the caller has to test.
KNBDirectoryEntry* KFitDocItem::ChooseSection(KNBDirectoryEntry* section) {
  KNotebookDoc* doc = GetDocument();
  if (section) return section;
  if (IsEquationLibrary(doc)) {
    KNBDirectoryEntry* userDefined = doc->FindEntry(kUserDefined);
    if (userDefined && userDefined->IsSection()) return userDefined;
    if (!userDefined) return doc->NewSection(kUserDefined);
  }
  if (KNBDirectoryEntry* current = doc->FindInSection(doc->GetCurrentEntry(), NBE_SECTION)) return current;
  // Walks the directory backwards, so the first section met is the last one in it.
  for (auto it = doc->m_directory.rbegin(); it != doc->m_directory.rend(); ++it)
    if ((*it)->IsSection()) return it->get();
  return doc->NewSection(nullptr);
}

// Opening only names the item and attaches its storage; the contents are loaded separately.
// Creating makes the sub-storage before the entry, so a failure up to that point leaves no entry
// without a storage.
IStorage* KFitDocItem::CreateItemStorage(const char* name, BOOL create, KNBDirectoryEntry* section) {
  KNotebookDoc* doc = GetDocument();
  if (!doc) return nullptr;
  if (!create) {
    SetName(name ? name : "");
    m_bModified = TRUE;  // until the contents are loaded
    if (FAILED(OpenStorage())) return nullptr;
    doc->SetEntryOpen(doc->FindEntry(m_strName), TRUE);
    return m_lpStorage;
  }
  // Entries are found by name: a name in use would hide one of the two.
  if (name && doc->IsNameInUse(name)) {
    ShowError(kCreateStorageFailed);
    return nullptr;
  }
  std::string defaultName;
  // The default name is made even when a name is given, because the storage is named after it. The
  // entry's name and its storage name can therefore differ, and the entry records the storage name
  // to connect them.
  MakeDefaultName(nullptr, defaultName);
  SetName(name ? name : defaultName);
  m_bModified = TRUE;
  const std::string storageName = defaultName + "KNB";
  KNBDirectoryEntry* parent = ChooseSection(section);
  if (!parent || !doc->GetRootStorage()) {
    ShowError(parent ? kCreateStorageFailed : kNoSection);
    return nullptr;
  }
  std::u16string wide = vennora::storage::Widen(storageName);
  IStorage* created = nullptr;
  if (FAILED(doc->GetRootStorage()->CreateStorage(wide.c_str(), kSubStorageMode, 0, 0, &created))) {
    ShowError(kCreateStorageFailed);
    return nullptr;
  }
  // The storage held so far is released before the pointer is overwritten, otherwise its reference
  // would be lost.
  ReleaseStorage();
  m_lpStorage = created;
  KNBDirectoryEntry* entry = doc->NewEntry(NBE_CURVE_FIT, m_strName, doc, parent);
  entry->m_strStorageName = storageName;
  entry->InsertIntoDirectory(TRUE);
  doc->SetModifiedFlag(TRUE);
  m_bNeverSaved = TRUE;
  // The new item starts unmodified, so a caller that fills it must set the flag for Close to save
  // it. ImportEquationFile does so.
  m_bModified = FALSE;
  doc->SetEntryOpen(entry, TRUE);
  return m_lpStorage;
}

// Both forms replace the text, but only the plain one sets the modified flag. The caller keeps
// ownership of the file and closes it.
void KFitDocItem::ReadContents(CFile* file, BOOL archive) {
  if (!file) AfxThrowFileException(CFileException::genericException);
  if (!archive && GetIniInt("Application", "CreatingBitmapLibrary", 0) == 0) {
    const ULONGLONG length = file->GetLength();
    std::string text;
    constexpr size_t kStep = 64 * 1024;
    // Reads in steps of at most 64 KB and cuts the string to what really arrived. A length of
    // 150000 takes reads of 65536, 65536 and 18928 bytes, and a read of 0 bytes ends the loop
    // early, so the text never holds unread filler.
    while (text.size() < length) {
      const size_t at = text.size();
      text.resize(at + std::min<size_t>(kStep, static_cast<size_t>(length) - at));
      const UINT got = file->Read(text.data() + at, static_cast<UINT>(text.size() - at));
      text.resize(at + got);
      if (!got) break;
    }
    m_strText = std::move(text);
    m_bModified = TRUE;
    return;
  }
  CArchive ar(file, CArchive::load | CArchive::bNoFlushOnDelete);
  try {
    ar >> m_strText;
  } catch (...) {
    ar.Abort();
    throw;
  }
  // The stream stores no count of pictures, so the loop runs until the places are used up or no
  // further whole picture can be read. The text is already in place by then, so a missing or
  // cut-off picture does not fail the load.
  for (int place = 0; place < m_nPicturePlaces && place < kPicturePlaces; ++place) {
    std::vector<BYTE> coded;
    try {
      DWORD length = 0;
      ar >> length;
      // Grow with the data that is there, so a damaged length costs nothing.
      while (coded.size() < length) {
        const size_t at = coded.size();
        coded.resize(at + std::min<size_t>(64 * 1024, length - at));
        if (ar.Read(coded.data() + at, static_cast<UINT>(coded.size() - at)) != coded.size() - at)
          AfxThrowArchiveException(CArchiveException::endOfFile);
      }
    } catch (const CException&) {
      break;  // the end of the stream ends the pictures
    }
    BYTE* decoded = nullptr;
    const DWORD size = RleDecode(&decoded, coded.data(), static_cast<DWORD>(coded.size()));
    if (!size) break;  // a picture that does not decode ends them too
    auto picture = std::make_unique<std::vector<BYTE>>();
    // Rounds the capacity up to whole steps of 1024 bytes: 1500 bytes reserve 2048, and exactly
    // 1024 reserve 1024. The vector's size remains the decoded length.
    picture->reserve((size + kPictureGrowth - 1) / kPictureGrowth * kPictureGrowth);
    picture->assign(decoded, decoded + size);
    FreeMemory(decoded);
    m_pictures[static_cast<size_t>(place)] = std::move(picture);
    m_bHasPictures = TRUE;
  }
  // Ends the archive without closing the file beneath it, which LoadContents then closes itself.
  ar.Abort();
}

void KFitDocItem::LoadContents(IStorage* storage, const char* streamName) {
  COleStreamFile file;
  CFileException error;
  if (!file.OpenStream(storage, streamName, CFile::modeReadWrite | CFile::shareExclusive, &error)) throw error;
  ReadContents(&file, TRUE);
  file.Close();
}

BOOL KFitDocItem::LoadFromStorage() {
  if (!KItem::LoadFromStorage()) return FALSE;
  IStorage* storage = GetStorage();
  try {
    try {
      LoadContents(storage, kContentsStreamName);
    } catch (const CFileException& e) {
      // Notebooks of the layouts before levels name the stream without prefix.
      if (e.m_cause != CFileException::fileNotFound) throw;
      LoadContents(storage, "Contents");
    }
  } catch (const CException&) {
    KNotebookDoc* doc = GetDocument();
    if (KNBDirectoryEntry* entry = doc ? doc->FindEntry(m_strName) : nullptr) entry->ReportOpenError();
    return FALSE;
  }
  m_bModified = FALSE;
  return TRUE;
}

BOOL KFitDocItem::LoadNeverWritten() {
  AfxMessageBox(NotebookString(IDS_EMPTY_EQUATION).c_str(), MB_OK | MB_ICONEXCLAMATION);
  return FALSE;
}

// The order matters: closing the archive flushes its buffer into the stream, the stream is closed
// next, and only then is the storage committed. The modified flag is cleared last, so a throw at
// any earlier step leaves it as it was.
void KFitDocItem::WriteContents(IStorage* storage, const char* streamName) {
  COleStreamFile file;
  CFileException error;
  if (!file.CreateStream(storage, streamName, CFile::modeReadWrite | CFile::shareExclusive | CFile::modeCreate,
                         &error))
    throw error;
  CArchive ar(&file, CArchive::store | CArchive::bNoFlushOnDelete);
  try {
    ar << m_strText;
    for (int place = 0; m_bHasPictures && place < kPicturePlaces; ++place) {
      const std::vector<BYTE>* picture = m_pictures[static_cast<size_t>(place)].get();
      // Stops at the first gap because no place number is written and the reader fills places in
      // sequence. With places 0 and 2 filled, only place 0 is stored; writing place 2 as well
      // would bring it back as place 1.
      if (!picture || picture->empty()) break;
      BYTE* coded = nullptr;
      const DWORD length = RleEncode(&coded, picture->data(), static_cast<DWORD>(picture->size()));
      if (!length) AfxThrowArchiveException(CArchiveException::genericException);
      ar << length;
      ar.Write(coded, length);
      FreeMemory(coded);
    }
    ar.Close();
  } catch (...) {
    ar.Abort();
    throw;
  }
  file.Close();
  const HRESULT hr = storage->Commit(STGC_ONLYIFCURRENT);
  if (FAILED(hr)) AfxThrowOleException(hr);
  m_bModified = FALSE;
}

void KFitDocItem::SaveItem(IStorage* root, BOOL reuse) {
  try {
    KNotebookDoc* doc = GetDocument();
    if (!doc) AfxThrowFileException(CFileException::genericException);
    KNBDirectoryEntry* entry = doc->FindEntry(m_strName);
    // Version and summary go into the same storage ahead of the contents, because WriteContents
    // ends with the commit that covers all three. Exceptions stop here and become a message, so
    // callers get no result to test.
    IStorage* storage = BeginSave(root, reuse);
    doc->WriteStream(storage, KNotebookDoc::kVersionStream, nullptr, &m_itemVersion);
    KNBSummaryInfo* summary = entry ? entry->GetSummaryInfo() : nullptr;
    if (summary) doc->WriteStream(storage, KNotebookDoc::kSummaryStream, nullptr, summary);
    WriteContents(storage, kContentsStreamName);
    m_bNeverSaved = FALSE;
  } catch (const CException&) {
    AfxMessageBox(kSaveFailed, MB_OK | MB_ICONSTOP);
  }
}

// The second argument is ignored; the last one decides whether the current sub-storage is reused.
void KFitDocItem::SaveToStorage(IStorage* target, BOOL, BOOL sameStorage) { SaveItem(target, sameStorage); }

// ---------------------------------------------------------------------------
// Pictures

const std::vector<BYTE>* KFitDocItem::GetPictureBytes(int place) const {
  if (place < 0 || place >= kPicturePlaces) return nullptr;
  return m_pictures[static_cast<size_t>(place)].get();
}

// Takes the bytes by value and moves them into the slot, so a caller can hand over a vector
// without a copy. A place outside 0 to 3 is ignored.
void KFitDocItem::SetPictureBytes(int place, std::vector<BYTE> bytes) {
  if (place < 0 || place >= kPicturePlaces) return;
  auto& slot = m_pictures[static_cast<size_t>(place)];
  if (bytes.empty()) {
    slot.reset();
    return;
  }
  slot = std::make_unique<std::vector<BYTE>>(std::move(bytes));
  m_bHasPictures = TRUE;
}

BOOL KFitDocItem::GetPicture(int place, CDIB& dib) const {
  const std::vector<BYTE>* bytes = GetPictureBytes(place);
  if (!bytes) return FALSE;
  KMemoryFile file(*bytes);
  return dib.Read(&file);
}

// Scales below 2 are refused because the kept picture already has the single size. Otherwise the
// picture is first drawn at normal size and compared byte for byte with the kept one, and only an
// exact match is drawn again larger.
BOOL KFitDocItem::GetSharpPicture(int scale, CDIB& dib) const {
  const std::vector<BYTE>* kept = GetPictureBytes(0);
  if (scale < 2 || !kept) return FALSE;
  // A picture kept in the item is drawn again only when it is the one the
  // equation's text and name give (one the user changed, or one another
  // program made, stays as it is).
  std::string error;
  const std::vector<unsigned char> plain = equationpicture::DrawEquationPicture(m_strName, m_strText, &error);
  if (plain.empty() || plain.size() != kept->size() || !std::equal(plain.begin(), plain.end(), kept->begin()))
    return FALSE;
  const std::vector<unsigned char> sharp = equationpicture::DrawEquationPicture(m_strName, m_strText, &error, scale);
  if (sharp.empty()) return FALSE;
  const std::vector<BYTE> bytes(sharp.begin(), sharp.end());
  KMemoryFile file(bytes);
  return dib.Read(&file);
}

// ---------------------------------------------------------------------------
// The document's side

IStorage* CreateFitItem(KNotebookDoc* document, const char* name, const char* sectionName, BOOL create,
                        KFitDocItem** item) {
  if (item) *item = nullptr;
  if (!document) return nullptr;
  KNBDirectoryEntry* section = nullptr;
  // The section name matters only when creating; opening an existing entry ignores it.
  if (create && sectionName && *sectionName) {
    section = document->FindEntry(sectionName);
    if (section && !section->IsSection()) {
      ShowError(kSectionConflict);
      return nullptr;
    }
    if (!section) section = document->NewSection(sectionName);
    if (!section) {
      ShowError(kNoSection);
      return nullptr;
    }
  }
  auto* made = new KFitDocItem(document);
  IStorage* storage = made->CreateItemStorage(name, create, section);
  if (!storage) {
    // Nothing else refers to the item yet, so it is deleted directly. The watcher then hears only
    // of the destruction, not of a closing.
    delete made;
    return nullptr;
  }
  if (item) *item = made;
  return storage;
}

// The file is opened before the item is created, so an unreadable path adds nothing to the
// notebook.
BOOL ImportEquationFile(KNotebookDoc* document, const char* path) {
  CFile file;
  if (!path || !file.Open(path, CFile::modeRead | CFile::shareDenyWrite)) return FALSE;
  KFitDocItem* item = nullptr;
  if (!CreateFitItem(document, nullptr, nullptr, TRUE, &item)) return FALSE;
  try {
    item->ReadContents(&file, FALSE);
  } catch (const CException&) {
    item->Close(FALSE);
    return FALSE;
  }
  // Needed because the archive form does not set the flag, and Close would then skip the save. The
  // entry is marked before Close as well, since the item and its name are gone afterwards.
  item->SetModified(TRUE);
  document->SetEntryModified(document->FindEntry(item->GetName()), TRUE);
  item->Close(TRUE);
  return TRUE;
}

KFitDocItem* OpenFitItem(KNotebookDoc* document, const std::string& name) {
  KNBDirectoryEntry* entry = document ? document->FindEntry(name) : nullptr;
  if (!entry || entry->m_nType != NBE_CURVE_FIT) return nullptr;
  // An item that is already open is returned as it is, with any unsaved text, instead of a second
  // object being made over the same storage.
  if (KItem* open = document->FindItem(name)) return dynamic_cast<KFitDocItem*>(open);
  KItem* item = nullptr;
  if (!document->CreateItem(NBE_CURVE_FIT, name.c_str(), FALSE, &item, FALSE)) {
    if (item) item->Close(FALSE);
    return nullptr;
  }
  if (!document->LoadOpenedItem(item)) return nullptr;
  entry->m_wFlags |= NBF_OPEN;
  return dynamic_cast<KFitDocItem*>(item);
}

// Has to run before a notebook is asked for an equation item, since OpenFitItem also creates its
// item through the notebook. The factory returns null when creation fails, because CreateFitItem
// clears the pointer first.
void RegisterEquationItems() {
  KNotebookDoc::EquationTextSetter() = [](KItem* item, const std::string& text) {
    if (auto* fit = dynamic_cast<KFitDocItem*>(item)) fit->SetText(text);
  };
  KNotebookDoc::RegisterItemFactory(NBE_CURVE_FIT,
                                    [](KNotebookDoc* doc, const char* name, BOOL createNew, BOOL) -> KItem* {
                                      KFitDocItem* item = nullptr;
                                      CreateFitItem(doc, name, nullptr, createNew, &item);
                                      return item;
                                    });
}

std::string StandardLibraryPath() {
  char setting[1024] = {};
  GetIniString("Application", "EquationLibraryTemplateFile", "STANDARD.KFL", setting, sizeof setting);
  std::string name = setting[0] ? setting : "STANDARD.KFL";
  // A setting that contains a slash of either kind is taken as a complete path, and no user copy
  // is made for it.
  if (name.find_first_of("/\\") != std::string::npos) return name;
  auto folderOf = [](const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
  };
  char program[4096] = {};
  const DWORD n = GetModuleFileNameA(nullptr, program, sizeof program);
  const std::string installed = folderOf(std::string(program, n)) + "/" + name;
  // The library is written to (new equations, remembered values), so each
  // user works on a copy beside the settings file, made from the one
  // installed beside the program on first use.
  char ini[1024] = {};
  // Without a settings file there is no folder for a user copy, so the installed file itself is
  // used.
  if (GetIniFilePath(ini, sizeof ini) <= 0) return installed;
  const std::string own = folderOf(ini) + "/" + name;
  // The filesystem calls take an error code and so report failure without throwing. An existing
  // copy is never overwritten, which keeps the user's equations. A settings file "/home/u/app.ini"
  // gives the copy "/home/u/STANDARD.KFL" under the default name.
  std::error_code ec;
  if (!std::filesystem::exists(own, ec) && std::filesystem::exists(installed, ec)) {
    std::filesystem::copy_file(installed, own, ec);
    // A copied file can inherit read-only permissions from the installed one, so the owner's read
    // and write rights are added to the copy.
    if (!ec) std::filesystem::permissions(own, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                          std::filesystem::perm_options::add, ec);
  }
  return std::filesystem::exists(own, ec) ? own : installed;
}

// Compares file names only, so a library in another folder counts too. Finding the standard name
// runs StandardLibraryPath, so even this test can create the user's copy on first use.
bool IsEquationLibraryPath(const std::string& path) {
  return strcasecmp(FileNameOf(path).c_str(), FileNameOf(StandardLibraryPath()).c_str()) == 0;
}

bool IsEquationLibrary(const KNotebookDoc* document) {
  return document && IsEquationLibraryPath(document->GetPathName().GetString());
}
