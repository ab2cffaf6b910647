/*
 * Keeps a notebook's directory of entries and moves it between memory and the streams of an OLE
 * compound file. Reading starts with the version stream, because m_version then decides the names
 * of the other streams and the layout of their contents. Writing puts all root streams in place
 * and commits the root once at the end. The ReadStream and WriteStream overloads choose the object
 * to serialise, while two templates handle opening, buffering, errors and commits. The format
 * table ties older versions to the class id, clipboard format and type name a file carries.
 */
#include "notebook/KNotebookDoc.h"

#include <algorithm>
#include <atomic>

#include "notebook/KNBBrowserLink.h"
#include "notebook/KNBUndoInfo.h"
#include "notebook/KNotebookHost.h"
#include "notebook/NotebookStrings.h"
#include "notebook/ScopedValue.h"
#include "platform/core/afxexcept.h"
#include "platform/core/winuser.h"
#include "platform/storage/afxarchive.h"
#include "platform/storage/afxfile.h"

namespace {
// Numbers start at 1 and are not reused while the program runs. The atomic counter keeps them
// distinct even if documents are made on several threads.
unsigned long long NextSerialNumber() {
  static std::atomic<unsigned long long> last{0};
  return ++last;
}
}  // namespace

// A new document already holds one entry, the notebook itself, which GetRootEntry and the password
// methods depend on. SerializeDirectory drops that entry when it loads a stored directory. LockApp
// is paired with UnlockApp in the destructor.
KNotebookDoc::KNotebookDoc() : m_nSerialNumber(NextSerialNumber()) {
  EnableCompoundFile(TRUE);
  m_nameCounters.fill(1);
  std::string name = NotebookString(IDS_KIND_NOTEBOOK);
  // The entry needs a name even when the string resource is not available.
  if (name.empty()) name = "Notebook";
  NewEntry(NBE_NOTEBOOK, name, this, nullptr)->InsertIntoDirectory(FALSE);
  m_strNotebookName = name;
  LockApp();
}

// The column wizard is told first, while the document is still complete. The storages are let go
// before the auto-save file is removed, and the application lock is given up last.
KNotebookDoc::~KNotebookDoc() {
  if (gColumnWizard) gColumnWizard->OnNotebookDestroyed(this);
  if (m_lpBackupStg) m_lpBackupStg->Release();
  SetRootStorage(nullptr);
  // A notebook that closes normally leaves no auto-save file behind.
  RemoveAutoSaveFile();
  GetNotebookHost()->OnDocumentClosed(this);
  UnlockApp();
}

BEGIN_MESSAGE_MAP(KNotebookDoc, COleServerDoc)
ON_COMMAND(35016, &KNotebookDoc::OnSummaryInfo)
ON_UPDATE_COMMAND_UI(35016, &KNotebookDoc::OnUpdateSummaryInfo)
ON_UPDATE_COMMAND_UI(kFileSendCommand, &KNotebookDoc::OnUpdateFileSendMail)
ON_COMMAND(kFileSendCommand, &KNotebookDoc::OnFileSendCommand)
ON_COMMAND(ID_FILE_SAVE_AS, &KNotebookDoc::OnFileSaveAsCommand)
ON_COMMAND(ID_FILE_SAVE, &KNotebookDoc::OnFileSaveCommand)
ON_COMMAND(kFileSaveCopyAsCommand, &KNotebookDoc::OnFileSaveCopyAsCommand)
ON_COMMAND(35129, &KNotebookDoc::OnAutoSaveCommand)
END_MESSAGE_MAP()

void KNotebookDoc::SetRootStorage(IStorage* storage) {
  // The new storage is referenced before the old one is released; if both are the same object, the
  // reverse order could destroy it. Null simply drops the current storage.
  if (storage) storage->AddRef();
  if (m_lpRootStg) m_lpRootStg->Release();
  m_lpRootStg = storage;
}

// The caller owns the returned entry until InsertIntoDirectory puts it in the document. Loading
// code therefore holds it in a unique_ptr up to that call.
KNBDirectoryEntry* KNotebookDoc::NewEntry(int type, std::string_view name, KNotebookDoc* document,
                                          KNBDirectoryEntry* parent) {
  return new KNBDirectoryEntry(type, name, document, parent);
}

// The root is whatever stands first in the directory, so the notebook entry has to be inserted
// before all others. Null if the directory is empty.
KNBDirectoryEntry* KNotebookDoc::GetRootEntry() const {
  return m_directory.empty() ? nullptr : m_directory.front().get();
}

// Compares the exact name, case included, and returns the first match in directory order.
KNBDirectoryEntry* KNotebookDoc::FindEntry(const std::string& name) const {
  for (const auto& e : m_directory)
    if (e->m_strName == name) return e.get();
  return nullptr;
}

// The notebook's password is stored on its root entry. No root reads as an empty string, and
// setting it without a root does nothing.
std::string KNotebookDoc::GetNotebookPassword() const {
  KNBDirectoryEntry* root = GetRootEntry();
  return root ? root->m_strPassword : std::string();
}

void KNotebookDoc::SetNotebookPassword(const std::string& scrambled) {
  if (KNBDirectoryEntry* root = GetRootEntry()) root->m_strPassword = scrambled;
}

// Takes the entry out and passes ownership to the caller; ignoring the result deletes the entry.
// An entry not in the directory gives null and no notice to the browser.
std::unique_ptr<KNBDirectoryEntry> KNotebookDoc::RemoveEntry(KNBDirectoryEntry* entry) {
  auto it = std::find_if(m_directory.begin(), m_directory.end(), [&](const auto& e) { return e.get() == entry; });
  if (it == m_directory.end()) return nullptr;
  std::unique_ptr<KNBDirectoryEntry> out = std::move(*it);
  m_directory.erase(it);
  // The browser is told after the entry has left the list but while it is still alive in out, so
  // it can still look at it.
  if (KNBBrowserLink* browser = GetBrowser()) browser->EntryRemoved(out.get());
  return out;
}

// ---------------------------------------------------------------------------
// Stream names, reading and writing

namespace {

// The names older notebooks use; StreamName adds the prefix for newer ones. A code without a name
// gives null, which callers take as nothing to do.
const char* BaseName(int code) {
  switch (code) {
    case KNotebookDoc::kVersionStream: return "Version";
    case KNotebookDoc::kDirectoryStream: return "Directory";
    case KNotebookDoc::kSummaryStream: return "SummaryInformation";
    case KNotebookDoc::kContentsStream: return "Contents";
    case KNotebookDoc::kNotebookInfoStream: return "NotebookInfo";
    case KNotebookDoc::kSummaryPropertySetStream: return "\005SummaryInformation";
    default: return nullptr;
  }
}

// Writing uses the prefixed names whatever the version. The contents stream is missing here, so it
// is written only when the caller passes a name.
const char* WriteName(int code) {
  switch (code) {
    case KNotebookDoc::kVersionStream: return "KNBVersion";
    case KNotebookDoc::kDirectoryStream: return "KNBDirectory";
    case KNotebookDoc::kSummaryStream: return "KNBSummaryInformation";
    case KNotebookDoc::kNotebookInfoStream: return "KNBNotebookInfo";
    case KNotebookDoc::kSummaryPropertySetStream: return "\005SummaryInformation";
    default: return nullptr;
  }
}

constexpr DWORD kOpenFlags = CFile::modeReadWrite | CFile::shareExclusive;

}  // namespace

// Gives the name to read under, which depends on the version already loaded: for the directory,
// minor 6 gives "Directory" and minor 7 gives "KNBDirectory". The property set keeps its fixed
// name in both cases.
std::string KNotebookDoc::StreamName(int code) const {
  const char* base = BaseName(code);
  if (!base) return {};
  if (code == kSummaryPropertySetStream || m_version.minor < 7) return base;
  return std::string("KNB") + base;
}

// Opens the named stream and hands it to serialize, wrapped in an archive except for the property
// set. An explicit name overrides the one derived from the code. serialize must accept both a
// CArchive and a COleStreamFile, since both calls are compiled; this is why the callers branch
// with if constexpr.
template <typename Fn>
void KNotebookDoc::ReadStreamWith(IStorage* storage, int code, const char* name, Fn&& serialize) {
  std::string streamName = name ? name : StreamName(code);
  if (streamName.empty()) return;
  // The version stream is looked for under both names as well.
  std::vector<std::string> names{streamName};
  // The version is not known until this stream has been read, so the name derived from m_version
  // may be the wrong one.
  if (code == kVersionStream) names.insert(names.end(), {"Version", "KNBVersion"});
  COleStreamFile file;
  bool opened = false;
  for (const std::string& candidate : names) {
    CFileException error;
    if (file.OpenStream(storage, candidate.c_str(), kOpenFlags, &error)) {
      opened = true;
      break;
    }
    // Only a missing stream leads on to the next name. Any other failure is a real error and must
    // not pass for an absent stream.
    if (error.m_cause != CFileException::fileNotFound) throw error;
  }
  if (!opened) return;  // a missing stream leaves the object as it was
  // The property set code works on the raw IStream, so no archive is put between them.
  if (code == kSummaryPropertySetStream) {
    serialize(file);
    file.Close();
    return;
  }
  // The buffer holds the whole stream when it is not large (the directory
  // of a big notebook is then read at once), and no more than it.
  constexpr ULONGLONG kMostBuffered = 256 * 1024;
  CArchive ar(&file, CArchive::load | CArchive::bNoFlushOnDelete,
              static_cast<int>(std::min(file.GetLength(), kMostBuffered)));
  try {
    serialize(ar);
  } catch (...) {
    // Both are aborted rather than closed, so that cleaning up does not raise a second error over
    // the one being passed on.
    ar.Abort();
    file.Abort();
    throw;
  }
  ar.Close();
  file.Close();
}

// Creates the stream, replacing one of the same name, and lets serialize fill it. A code without a
// write name is skipped silently. With commit false the data waits for a later commit of the
// storage by the caller.
template <typename Fn>
void KNotebookDoc::WriteStreamWith(IStorage* storage, int code, const char* name, bool commit, Fn&& serialize) {
  const char* streamName = name ? name : WriteName(code);
  if (!streamName) return;
  COleStreamFile file;
  CFileException error;
  if (!file.CreateStream(storage, streamName, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive, &error))
    throw error;
  if (code == kSummaryPropertySetStream) {
    // A short write leaves what was written; it is committed all the same.
    serialize(file);
  } else {
    CArchive ar(&file, CArchive::store);
    try {
      serialize(ar);
      // Closing flushes the buffer and can fail as any write can, so it belongs inside the try
      // block.
      ar.Close();
    } catch (...) {
      ar.Abort();
      file.Abort();
      throw;
    }
  }
  file.Close();
  if (!commit) return;
  // STGC_ONLYIFCURRENT makes the commit fail if someone else has committed changes since this
  // storage was opened, instead of overwriting them.
  HRESULT hr = storage->Commit(STGC_ONLYIFCURRENT);
  if (FAILED(hr)) AfxThrowOleException(hr);
}

// Each reader and writer gets the archive (or, for the property set, the
// stream file) and serialises the object the stream code names.
void KNotebookDoc::ReadStream(IStorage* storage, int code, const char* name, KNBVersionInfo* version) {
  // Reads into the version given; a null version or another stream code opens the stream but
  // changes nothing.
  ReadStreamWith(storage, code, name, [&](auto& io) {
    if constexpr (std::is_same_v<std::decay_t<decltype(io)>, CArchive>) {
      if (code == kVersionStream && version) version->Serialize(io);
    }
  });
}

// The archive form needs m_version to know the stored layout, so the version stream must have been
// read before. The property set form gets the stream itself.
void KNotebookDoc::ReadStream(IStorage* storage, int code, const char* name, KNBSummaryInfo* summary) {
  ReadStreamWith(storage, code, name, [&](auto& io) {
    if constexpr (std::is_same_v<std::decay_t<decltype(io)>, CArchive>) {
      if (code == kSummaryStream && summary) summary->Serialize(io, &m_version);
    } else {
      if (summary) summary->ReadPropertySet(io.GetStream());
    }
  });
}

// Reads the parts the document owns. The version stream is passed to the overload for versions,
// with m_version as its target.
void KNotebookDoc::ReadStream(IStorage* storage, int code, const char* name) {
  if (code == kVersionStream) return ReadStream(storage, code, name, &m_version);
  ReadStreamWith(storage, code, name, [&](auto& io) {
    if constexpr (std::is_same_v<std::decay_t<decltype(io)>, CArchive>) {
      if (code == kDirectoryStream) SerializeDirectory(io);
      // Notebooks with a minor2 of 2 or less keep the counters they have; a stream of that name is
      // not interpreted.
      if (code == kNotebookInfoStream && m_version.minor2 > 2) SerializeNotebookInfo(io);
    }
  });
}

// Null means the document's own version. A copy is serialised because Serialize also loads and so
// is not const.
void KNotebookDoc::WriteStream(IStorage* storage, int code, const char* name, const KNBVersionInfo* version) {
  KNBVersionInfo held = version ? *version : m_version;
  WriteStreamWith(storage, code, name, !m_bDeferCommit, [&](auto& io) {
    if constexpr (std::is_same_v<std::decay_t<decltype(io)>, CArchive>) {
      if (code == kVersionStream) held.Serialize(io);
    }
  });
}

// Writes either form of the summary, chosen by the stream code. A null summary still creates the
// stream, but leaves it empty.
void KNotebookDoc::WriteStream(IStorage* storage, int code, const char* name, KNBSummaryInfo* summary) {
  WriteStreamWith(storage, code, name, !m_bDeferCommit, [&](auto& io) {
    if constexpr (std::is_same_v<std::decay_t<decltype(io)>, CArchive>) {
      if (code == kSummaryStream && summary) summary->Serialize(io);
    } else {
      if (summary) summary->WritePropertySet(io.GetStream());
    }
  });
}

// Like the other writers, it commits at once unless WriteRootStreams has set m_bDeferCommit.
void KNotebookDoc::WriteStream(IStorage* storage, int code, const char* name) {
  if (code == kVersionStream) return WriteStream(storage, code, name, &m_version);
  WriteStreamWith(storage, code, name, !m_bDeferCommit, [&](auto& io) {
    if constexpr (std::is_same_v<std::decay_t<decltype(io)>, CArchive>) {
      if (code == kDirectoryStream) SerializeDirectory(io);
      if (code == kNotebookInfoStream) SerializeNotebookInfo(io);
    }
  });
}

// ---------------------------------------------------------------------------
// Root streams

void KNotebookDoc::WriteRootStreams(IStorage* root, BOOL commit) {
  // Every root stream is written before the root is committed once: a root
  // commit rewrites the whole file, and a save that failed between two
  // commits would leave a directory naming storages that are gone. A failure
  // anywhere leaves the file as it was (the root is not committed).
  struct DeferCommit {
    // Restores the former value in the destructor, so the flag is also reset when one of the
    // writes throws.
    BOOL& flag;
    BOOL was;
    explicit DeferCommit(BOOL& f) : flag(f), was(f) { flag = TRUE; }
    ~DeferCommit() { flag = was; }
  } defer(m_bDeferCommit);
  WriteStream(root, kVersionStream, nullptr, &m_version);
  WriteStream(root, kNotebookInfoStream);
  WriteStream(root, kDirectoryStream);
  // Without a summary in memory no summary stream is written, and one already in the storage stays
  // as it is.
  if (KNBDirectoryEntry* rootEntry = FindEntry(m_strNotebookName); rootEntry && rootEntry->Summary()) {
    WriteStream(root, kSummaryStream, nullptr, rootEntry->Summary());
    WriteStream(root, kSummaryPropertySetStream, nullptr, rootEntry->Summary());
  }
  HRESULT hr = S_OK;
  // Class id and user type are marked on the storage only for a document with a factory class. The
  // class id comes from m_classId, so the format has to be applied before the save reaches this
  // point.
  if (m_pFactoryClassId) {
    hr = WriteClassStg(root, m_classId);
    if (SUCCEEDED(hr)) {
      std::u16string userType = vennora::storage::Widen(m_strUserTypeName);
      hr = WriteFmtUserTypeStg(root, m_strClipboardFormatName.c_str(), userType.c_str());
    }
  }
  // With commit FALSE the caller must commit the root, or the streams written above are lost when
  // it is released.
  if (SUCCEEDED(hr) && commit) hr = root->Commit(STGC_ONLYIFCURRENT);
  if (FAILED(hr)) AfxThrowOleException(hr);
}

// The order is fixed: the version comes first because the stream names and layouts depend on it,
// and the root entry's info last because reading the directory replaces the entry made by the
// constructor. The storage stays set if a later step throws.
void KNotebookDoc::ReadRootStreams(IStorage* root) {
  SetRootStorage(root);
  ReadStream(root, kVersionStream, nullptr, &m_version);
  // minor1 is the oldest program level able to read the data. A notebook with 12 opens; one with
  // 13 is refused before its other streams are touched.
  if (m_version.minor1 > KNBVersionInfo::kNewestReadable) AfxThrowArchiveException(CArchiveException::badSchema);
  ReadStream(root, kNotebookInfoStream);
  ReadStream(root, kDirectoryStream);
  if (KNBDirectoryEntry* rootEntry = GetRootEntry()) rootEntry->LoadInfo();
}

// Tells a notebook by its directory stream, under the newer or the older name. A null path asks
// about the storage already open in this document, and no storage means FALSE.
BOOL KNotebookDoc::IsNotebookFile(const char* path) {
  IStorage* stg = nullptr;
  if (path) {
    std::u16string wpath = vennora::storage::Widen(path);
    if (FAILED(StgOpenStorage(wpath.c_str(), nullptr, STGM_TRANSACTED | STGM_SHARE_EXCLUSIVE | STGM_READ, nullptr, 0,
                              &stg)))
      return FALSE;
  } else {
    stg = m_lpRootStg;
    if (!stg) return FALSE;
    // Gives this function a reference of its own, so the Release at the end is right for both ways
    // of getting stg.
    stg->AddRef();
  }
  BOOL found = FALSE;
  for (const char16_t* name : {u"KNBDirectory", u"Directory"}) {
    IStream* s = nullptr;
    // Compound files require streams inside a storage to be opened with exclusive sharing, even
    // for reading.
    if (SUCCEEDED(stg->OpenStream(name, nullptr, STGM_SHARE_EXCLUSIVE | STGM_READ, 0, &s))) {
      s->Release();
      found = TRUE;
      break;
    }
  }
  stg->Release();
  return found;
}

// ---------------------------------------------------------------------------
// Name counters and directory

void KNotebookDoc::SerializeNotebookInfo(CArchive& ar) {
  // Stores the number of counters and then their values, so a reader need not know how many kinds
  // the writer had.
  if (ar.IsStoring()) {
    ar << m_nCounterCount;
    for (WORD i = 0; i < m_nCounterCount; ++i) ar << m_nameCounters[i];
    return;
  }
  if (m_version.minor < 3) return;
  // Minor 3 and 4 hold three counters without a count. Excel worksheets had none of their own
  // there, so they go on from the worksheet counter.
  if (m_version.minor < 5) {
    ar >> m_nameCounters[NBE_SECTION] >> m_nameCounters[NBE_WORKSHEET] >> m_nameCounters[NBE_GRAPH_PAGE];
    m_nameCounters[NBE_EXCEL_WORKSHEET] = m_nameCounters[NBE_WORKSHEET];
    return;
  }
  WORD count = 0;
  ar >> count;
  // More counters than the program has means a damaged stream.
  if (count > kCounterCount) AfxThrowArchiveException(CArchiveException::badIndex);
  // Counters beyond the stored count keep their present value, which is 1 in a new document.
  // m_nCounterCount takes the stored count, so the next save writes that many.
  for (WORD i = 0; i < count; ++i) ar >> m_nameCounters[i];
  m_nCounterCount = count;
}

namespace {

// The fields of a stored directory entry: type, name, level, storage name,
// flags and, from revision 12, the password, each text with its one-byte
// length.
struct BufferedEntry {
  WORD type = 0, level = 0, flags = 0;
  // Views into the archive's buffer, not copies: they must be copied into the entry before the
  // archive moves on.
  std::string_view name, storage, password;
  size_t size = 0;  // bytes
};

// The most bytes a stored entry of the buffered form takes: three words and
// three texts of one-byte lengths.
constexpr size_t kLongestEntry = 3 * 2 + 3 * (1 + 255);

// Takes an entry's fields from the bytes b when they hold it whole with
// texts of one-byte lengths; false otherwise, and for a macro (whose menu
// text may follow).
bool PeekEntry(std::string_view b, bool passwords, BufferedEntry& out) {
  const auto* p = reinterpret_cast<const BYTE*>(b.data());
  // Words are stored low byte first, and at any offset, so they are put together from single
  // bytes.
  auto wordAt = [&](size_t at) { return static_cast<WORD>(p[at] | (p[at + 1] << 8)); };
  // kLongestEntry is 6 + 768 = 774 bytes. With that many left, no length can lead outside the
  // buffer and the separate bounds checks can be left out.
  if (b.size() >= kLongestEntry) {
    // The entry lies in the buffer whatever its lengths: only the marks of
    // longer texts are looked for.
    size_t at = 0;
    // Moves at past the text and looks back for its start. With at 2 and a length byte of 4, at
    // becomes 7 and the text is bytes 3 to 6.
    auto text = [&]() -> std::string_view {
      const size_t length = p[at];
      at += 1 + length;
      return std::string_view(b.data() + at - length, length);
    };
    out.type = wordAt(0);
    if (out.type == NBE_MACRO || p[2] == 0xFF) return false;
    at = 2;
    out.name = text();
    out.level = wordAt(at);
    at += 2;
    if (p[at] == 0xFF) return false;
    out.storage = text();
    out.flags = wordAt(at);
    at += 2;
    if (passwords) {
      if (p[at] == 0xFF) return false;
      out.password = text();
    }
    out.size = at;
    return true;
  }
  size_t at = 0;
  // Near the end of the buffer each field is checked. Once one does not fit, whole stays false,
  // later texts come back empty, and the result is rejected as a unit. out may then be partly
  // filled and must not be used.
  bool whole = true;
  auto word = [&]() -> WORD {
    if (at + 2 > b.size()) {
      whole = false;
      return 0;
    }
    const WORD w = wordAt(at);
    at += 2;
    return w;
  };
  auto text = [&]() -> std::string_view {
    // A byte of 0xFF is not a length but the mark of a longer text, which the archive's own
    // reading handles.
    if (!whole || at >= b.size() || p[at] == 0xFF) {
      whole = false;
      return {};
    }
    const size_t length = p[at];
    if (at + 1 + length > b.size()) {
      whole = false;
      return {};
    }
    at += 1 + length;
    return b.substr(at - length, length);
  };
  out.type = word();
  if (out.type == NBE_MACRO) return false;
  out.name = text();
  out.level = word();
  out.storage = text();
  out.flags = word();
  if (passwords) out.password = text();
  out.size = at;
  return whole;
}

// A text of the stored directory. The compiler is not told that its length
// is below 256: copies of such texts became a slow string instruction.
std::string_view StoredText(std::string_view text) {
  size_t length = text.size();
  asm("" : "+r"(length));
  return std::string_view(text.data(), length);
}
// Copies the text into the entry's own string, so that it outlives the archive's buffer.
void SetStoredText(std::string& out, std::string_view text) { out.assign(StoredText(text)); }

}  // namespace

// Writes or reads the entry list. Both directions and PeekEntry depend on the same field order:
// type, name, level, storage name, flags, then the parts that depend on the version. On reading,
// the version selects one of two layouts, with or without levels.
void KNotebookDoc::SerializeDirectory(CArchive& ar) {
  if (ar.IsStoring()) {
    // The count stands ahead of the entries, so in a partial save the selected ones are counted
    // first, by the same test that skips the others in the loop.
    size_t count = m_directory.size();
    if (m_bPartialSave)
      count = static_cast<size_t>(std::count_if(m_directory.begin(), m_directory.end(),
                                                [](const auto& e) { return e->m_bSelectedForPartialSave; }));
    ar << static_cast<WORD>(count);
    for (const auto& e : m_directory) {
      if (m_bPartialSave && !e->m_bSelectedForPartialSave) continue;
      ar << static_cast<WORD>(e->m_nType) << e->m_strName << e->m_nLevel << e->m_strStorageName << e->m_wFlags;
      if (e->m_nType == NBE_MACRO && m_version.minor2 >= 10) ar << e->m_strMacroMenuText;
      if (m_version.minor2 >= 12) ar << e->m_strPassword;
    }
    return;
  }

  // The entry made with the document gives way to the stored ones.
  if (!m_directory.empty()) m_directory.pop_back();
  ScopedValue<BOOL> reading(m_bReadingDirectory, TRUE);
  WORD count = 0;
  ar >> count;
  m_directory.reserve(m_directory.size() + count);
  if (m_version.minor >= 8) {
    // Holds the latest entry seen at each level. For levels 0, 1, 2, 2, 1 the third and fourth
    // entries hang under the second, and the fifth under the first. Parents must therefore be
    // stored before their children.
    KNBDirectoryEntry* parents[kMaxLevel + 1] = {};
    const bool passwords = m_version.minor2 >= 12;
    for (WORD i = 0; i < count; ++i) {
      WORD type = 0, level = 0, flags = 0;
      std::string name;
      // An entry that lies whole in the archive's buffer is taken from it at
      // once; any other is read field by field.
      BufferedEntry fields;
      if (PeekEntry(ar.Buffered(), passwords, fields)) {
        // The level indexes parents, so a value from a damaged stream is refused before it is
        // used.
        if (fields.level > kMaxLevel) AfxThrowArchiveException(CArchiveException::badIndex);
        KNBDirectoryEntry* parent = parents[fields.level == 0 ? 0 : fields.level - 1];
        std::unique_ptr<KNBDirectoryEntry> entry(NewEntry(fields.type, fields.name, this, parent));
        parents[fields.level] = entry.get();
        SetStoredText(entry->m_strStorageName, fields.storage);
        entry->m_wFlags = fields.flags;
        if (passwords && !fields.password.empty()) SetStoredText(entry->m_strPassword, fields.password);
        // Moves the archive past the bytes just taken, so that the next entry starts at the right
        // place. Leaving it out would read the same entry again.
        ar.Skip(fields.size);
        if (fields.type == NBE_NOTEBOOK) m_strNotebookName = entry->m_strName;
        entry.release()->InsertIntoDirectory(FALSE);
        continue;
      }
      // Reached for macros, for texts too long for a one-byte length and for entries cut by the
      // end of the buffer. PeekEntry consumed nothing, so reading starts again at the type.
      ar >> type >> name >> level;
      if (level > kMaxLevel) AfxThrowArchiveException(CArchiveException::badIndex);
      KNBDirectoryEntry* parent = parents[level == 0 ? 0 : level - 1];
      std::unique_ptr<KNBDirectoryEntry> entry(NewEntry(type, name, this, parent));
      parents[level] = entry.get();
      ar >> entry->m_strStorageName >> flags;
      entry->m_wFlags = flags;
      if (type == NBE_MACRO && m_version.minor1 >= 10) ar >> entry->m_strMacroMenuText;
      KNBDirectoryEntry* e = entry.release();
      e->InsertIntoDirectory(FALSE);
      if (type == NBE_NOTEBOOK) m_strNotebookName = name;
      if (m_version.minor2 >= 12) ar >> e->m_strPassword;
    }
    return;
  }
  // Older layout: no levels; sections hang under the notebook, everything
  // else under the last section or notebook read.
  KNBDirectoryEntry* lastNotebook = nullptr;
  // With the order notebook, section, worksheet, section, page, both sections hang under the
  // notebook, the worksheet under the first section and the page under the second. The first
  // notebook gets no parent, as both pointers are still null.
  KNBDirectoryEntry* lastContainer = nullptr;
  for (WORD i = 0; i < count; ++i) {
    WORD type = 0;
    std::string name;
    ar >> type >> name;
    std::unique_ptr<KNBDirectoryEntry> entry(
        NewEntry(type, name, this, type == NBE_SECTION ? lastNotebook : lastContainer));
    if (type == NBE_NOTEBOOK || type == NBE_SECTION) lastContainer = entry.get();
    if (type == NBE_NOTEBOOK) {
      lastNotebook = entry.get();
      m_strNotebookName = name;
    }
    ar >> entry->m_strStorageName;
    // Flags are stored from minor 6 on; below that the word is not there, and reading it would
    // shift every later entry.
    if (m_version.minor >= 6) {
      WORD flags = 0;
      ar >> flags;
      entry->m_wFlags = flags;
    }
    entry.release()->InsertIntoDirectory(FALSE);
  }
}

// ---------------------------------------------------------------------------
// Format table

const std::array<KNBFormatVersion, 5>& KNotebookDoc::GetFormatTable() {
  // Rows must stay in rising order of minor2 (8, 9, 10, 11, 13), since FindFormatRow takes the
  // first one that is high enough. FindFormatRowByClassId relies on each class id appearing once.
  static const std::array<KNBFormatVersion, 5> table = {{
      {KNBVersionInfo(2, 8, 2, 8),
       {0x3C4D90C1, 0x9B23, 0x11CE, {0xA2, 0xAB, 0x00, 0xAA, 0x00, 0x69, 0x1A, 0x3F}},
       "Korrin Notebook Format.1",
       IDS_TYPE_NOTEBOOK_3},
      {KNBVersionInfo(9, 9, 9, 9),
       {0x6E73CA01, 0xCE63, 0x11CF, {0xB5, 0x9C, 0x00, 0x00, 0x92, 0x91, 0x32, 0xCE}},
       "Korrin Notebook Format.2",
       IDS_TYPE_NOTEBOOK_4},
      {KNBVersionInfo(9, 9, 10, 10),
       {0x6E73CA3F, 0xCE63, 0x11CF, {0xB5, 0x9C, 0x00, 0x00, 0x92, 0x91, 0x32, 0xCE}},
       "Korrin Notebook Format.3",
       IDS_TYPE_NOTEBOOK_5},
      {KNBVersionInfo(9, 9, 10, 11),
       {0x6E73CA41, 0xCE63, 0x11CF, {0xB5, 0x9C, 0x00, 0x00, 0x92, 0x91, 0x32, 0xCE}},
       "Korrin Notebook Format.4",
       IDS_TYPE_NOTEBOOK_6},
      {KNBVersionInfo(9, 9, 12, 13),
       {0x6E73CA43, 0xCE63, 0x11CF, {0xB5, 0x9C, 0x00, 0x00, 0x92, 0x91, 0x32, 0xCE}},
       "Korrin Notebook Format.5",
       IDS_TYPE_NOTEBOOK_7},
  }};
  return table;
}

// Picks the oldest listed format that covers the version. A minor2 of 12 gives the row for 13, one
// of 5 gives the first row, and 14 is above them all and gives the current format.
int KNotebookDoc::FindFormatRow(const KNBVersionInfo& version) {
  const auto& table = GetFormatTable();
  for (int i = 0; i < static_cast<int>(table.size()); ++i)
    if (static_cast<LONG>(table[i].version.minor2) >= static_cast<LONG>(version.minor2)) return i;
  return kCurrentFormatRow;
}

// The current format has no table row, because its class id depends on the document's factory; it
// is put together on each call, with 0 as the type name id. An index outside the table gives the
// current format too.
KNBFormatVersion KNotebookDoc::GetFormatRow(int index) const {
  if (index >= 0 && index < kCurrentFormatRow) return GetFormatTable()[index];
  return KNBFormatVersion{KNBVersionInfo::Current(), m_pFactoryClassId ? *m_pFactoryClassId : m_classId,
                          kCurrentClipboardFormatName, 0};
}

// An unknown class id counts as the current format, not as an error.
int KNotebookDoc::FindFormatRowByClassId(const CLSID& classId) {
  const auto& table = GetFormatTable();
  for (int i = 0; i < static_cast<int>(table.size()); ++i)
    if (table[i].classId == classId) return i;
  return kCurrentFormatRow;
}

// Sets the class id, clipboard format and user type name that belong to a version. m_version
// itself is not changed; a caller that moves to another version sets it separately, as
// QuerySaveFormat does.
void KNotebookDoc::ApplyFormatVersion(const KNBVersionInfo& version) {
  int row = FindFormatRow(version);
  if (row == kCurrentFormatRow) {
    ApplyCurrentFormat();
    return;
  }
  const KNBFormatVersion& r = GetFormatTable()[row];
  m_strClipboardFormatName = r.clipboardFormatName;
  m_nClipboardFormat = RegisterClipboardFormatA(r.clipboardFormatName);
  m_classId = r.classId;
  m_strUserTypeName = NotebookString(r.typeNameId);
}

// Without a factory class or a template type name, the class id or user type name already set is
// kept; the clipboard format is replaced in either case.
void KNotebookDoc::ApplyCurrentFormat() {
  if (m_pFactoryClassId) m_classId = *m_pFactoryClassId;
  if (!m_strTemplateTypeName.empty()) m_strUserTypeName = m_strTemplateTypeName;
  m_strClipboardFormatName = kCurrentClipboardFormatName;
  m_nClipboardFormat = ClipboardFormat();
}

// Windows returns the same id for a name that is already registered, so this can be called as
// often as needed.
UINT KNotebookDoc::ClipboardFormat() { return RegisterClipboardFormatA(kCurrentClipboardFormatName); }
