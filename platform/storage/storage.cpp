// The storage, stream and enumerator objects over the in-memory tree, and the
// functions that create and open compound files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>

#include "platform/core/unicode.h"
#include "platform/core/winbase.h"
#include "platform/storage/cfb_internal.h"
#include "platform/storage/objidl.h"
#include "platform/storage/persiststg.h"
#include "platform/storage/stgelement.h"

const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_ISequentialStream = {0x0C733A30, 0x2A1C, 0x11CE, {0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D}};
const IID IID_IStream = {0x0000000C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IStorage = {0x0000000B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IEnumSTATSTG = {0x0000000D, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const CLSID CLSID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
const IID IID_IPersist = {0x0000010C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IPersistStorage = {0x0000010A, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

void* CoTaskMemAlloc(SIZE_T cb) { return std::malloc(cb ? cb : 1); }
void* CoTaskMemRealloc(void* pv, SIZE_T cb) { return std::realloc(pv, cb ? cb : 1); }
void CoTaskMemFree(void* pv) { std::free(pv); }

namespace vennora::storage {

std::u16string Widen(std::string_view s) {
  // Most names are ASCII: each byte is its unit.
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return platform::Utf8ToUtf16(s);
  return std::u16string(s.begin(), s.end());
}

std::string Narrow(std::u16string_view s) { return platform::Utf16ToUtf8(s); }

}  // namespace vennora::storage

namespace vennora::storage::detail {
namespace {

size_t WLen(LPCOLESTR s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

LPOLESTR DupName(const std::u16string& s) {
  auto* p = static_cast<LPOLESTR>(CoTaskMemAlloc((s.size() + 1) * sizeof(OLECHAR)));
  if (!p) return nullptr;
  std::memcpy(p, s.data(), s.size() * sizeof(OLECHAR));
  p[s.size()] = 0;
  return p;
}

// Whether n units make an element name: 1 to 31 of them, none a separator.
bool ValidName(const char16_t* name, size_t n) {
  if (n == 0 || n > kMaxNameChars) return false;
  // The units below 64 that may not appear: 0, '!', '/' and ':'.
  constexpr uint64_t kBelow64 = 1ull | 1ull << u'!' | 1ull << u'/' | 1ull << u':';
  for (size_t i = 0; i < n; ++i) {
    const char16_t c = name[i];
    if (c < 64 ? (kBelow64 >> c) & 1 : c == u'\\') return false;
  }
  return true;
}

HRESULT CheckName(LPCOLESTR name, std::u16string& out) {
  if (!name) return STG_E_INVALIDPOINTER;
  size_t n = WLen(name);
  if (!ValidName(name, n)) return STG_E_INVALIDNAME;
  out.assign(name, n);
  return S_OK;
}

bool WantsWrite(DWORD mode) { return (mode & 3) == STGM_WRITE || (mode & 3) == STGM_READWRITE; }

HRESULT ErrnoToStg(int err) {
  switch (err) {
    case ENOENT: return STG_E_FILENOTFOUND;
    case ENOTDIR:
    case ENAMETOOLONG: return STG_E_PATHNOTFOUND;
    case EACCES:
    case EPERM:
    case EISDIR: return STG_E_ACCESSDENIED;
    case EROFS: return STG_E_DISKISWRITEPROTECTED;
    case EMFILE:
    case ENFILE: return STG_E_TOOMANYOPENFILES;
    case ENOSPC:
    case EDQUOT: return STG_E_MEDIUMFULL;
    case ENOMEM: return STG_E_INSUFFICIENTMEMORY;
    default: return STG_E_WRITEFAULT;
  }
}

HRESULT SaveTree(const Node& root, const std::string& path, bool durable = true);
HRESULT SaveIntoScratch(const Node& root, const std::string& path, ScratchFile& scratch);

// What the objects of one open compound file share.
struct FileCtx {
  std::string path;  // empty for a storage held in memory
  // A storage without a file name: the folder of its scratch file (the
  // system's temporary folder). Its tree stays in memory and the scratch
  // file, which has no name, so nothing of it outlives the program.
  std::string scratchDir;
  bool readOnly = false;
  // Opened from a file that may not be written: the root takes changes but
  // its commit, which would write the file, is refused.
  bool unsaved = false;
  bool deleteOnRelease = false;
  bool dirty = false;  // direct root: changed since it was last written
  std::shared_ptr<ScratchFile> scratch;
  bool scratchTried = false;
  // The file under `path` as this root last read or wrote it (none known for
  // a new root): a commit that asks to be current (STGC_ONLYIFCURRENT) is
  // refused when another program has since written into that file or put
  // another file under its name, so that its work is not saved over.
  bool known = false;
  struct stat seen {};

  void Remember(const struct stat& st) {
    seen = st;
    known = true;
  }
  bool Current() const {
    struct stat st;
    // A file since removed holds nothing to lose.
    if (!known || ::stat(path.c_str(), &st) != 0) return true;
    return st.st_dev == seen.st_dev && st.st_ino == seen.st_ino && st.st_size == seen.st_size &&
           st.st_mtim.tv_sec == seen.st_mtim.tv_sec && st.st_mtim.tv_nsec == seen.st_mtim.tv_nsec;
  }

  // Saves the tree under `path`, through the scratch file when it can. A
  // file made read-only since it was opened is not replaced (the rename
  // would need only the folder), as one read-only when opened is not.
  HRESULT Save(const Node& root) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && platform::IsReadOnlyFile(path.c_str(), st)) return STG_E_ACCESSDENIED;
    HRESULT hr = SaveOnce(root);
    if (SUCCEEDED(hr)) {
      if (::stat(path.c_str(), &st) == 0)
        Remember(st);
      else
        known = false;
    }
    return hr;
  }
  HRESULT SaveOnce(const Node& root) {
    if (scratch && scratch->adoptable && !scratch->sealed) {
      HRESULT hr = SaveIntoScratch(root, path, *scratch);
      if (FAILED(hr) && scratch->adoptable) return hr;
      if (SUCCEEDED(hr)) {
        // The scratch file is now the saved file; the next changes go to a new one.
        scratch.reset();
        scratchTried = false;
        return hr;
      }
    }
    return SaveTree(root, path);
  }

  // The scratch file for large written streams, made at the first need
  // beside the compound file; null for storages held in memory only.
  std::shared_ptr<ScratchFile> Scratch() {
    if (!scratchTried && !(path.empty() && scratchDir.empty())) {
      scratchTried = true;
      scratch = ScratchFile::Create(path.empty() ? scratchDir : std::filesystem::path(path).parent_path().string());
    }
    return scratch;
  }
};

// The permissions a saved file gets: those of the file it replaces, or
// those of any new file.
mode_t SavedMode(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return st.st_mode & 07777;
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Makes a rename in the file's folder durable.
void SyncFolder(const std::string& path) {
  std::string dir = std::filesystem::path(path).parent_path().string();
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Writes the tree to a new file beside `path` and renames it over the old one;
// `durable` waits for the bytes and the rename to reach the disk.
HRESULT SaveTree(const Node& root, const std::string& path, bool durable) {
  // The new file has no name until it is whole: a save cut short leaves
  // nothing beside the old file.
  platform::PendingFile file(path, path + ".XXXXXX");
  if (file.fd() < 0) return ErrnoToStg(file.OpenError());
  ::fchmod(file.fd(), SavedMode(path));
  HRESULT hr = WriteCompoundFile(root, file.fd());
  if (FAILED(hr)) return hr;
  if (const int error = file.PutInPlace(durable)) return ErrnoToStg(error);
  if (durable) SyncFolder(path);
  return S_OK;
}

// Saves by completing the scratch file into the compound file and giving it
// the name; on failure the scratch file is cut back to what it held.
HRESULT SaveIntoScratch(const Node& root, const std::string& path, ScratchFile& scratch) {
  const uint64_t oldEnd = scratch.end;
  auto undo = [&](HRESULT hr) {
    if (::ftruncate(scratch.fd, static_cast<off_t>(oldEnd)) != 0) scratch.adoptable = false;
    static const uint8_t zeros[512] = {};
    if (::pwrite(scratch.fd, zeros, sizeof zeros, 0) != static_cast<ssize_t>(sizeof zeros)) scratch.adoptable = false;
    return hr;
  };
  HRESULT hr = WriteCompoundFile(root, scratch.fd, &scratch);
  if (FAILED(hr)) return undo(hr);
  ::fchmod(scratch.fd, SavedMode(path));
  if (::fsync(scratch.fd) != 0) return undo(ErrnoToStg(errno));
  // Give the unnamed file a temporary name beside the target, then the name.
  char proc[64];
  std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", scratch.fd);
  std::string tmp;
  for (int attempt = 0;; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%d.%d", static_cast<int>(::getpid()), attempt);
    tmp = path + suffix;
    if (::linkat(AT_FDCWD, proc, AT_FDCWD, tmp.c_str(), AT_SYMLINK_FOLLOW) == 0) break;
    if (errno != EEXIST || attempt > 100) {
      const HRESULT failed = WriteErrorOf(errno);
      scratch.adoptable = false;
      return undo(failed);
    }
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    scratch.adoptable = false;
    return undo(ErrnoToStg(err));
  }
  scratch.sealed = true;
  SyncFolder(path);
  return S_OK;
}

class StorageImpl;

class StreamImpl final : public platform::ComObject<IStream, IID_ISequentialStream, IID_IStream> {
 public:
  StreamImpl(StorageImpl* owner, std::shared_ptr<Node> node, DWORD mode, bool holdsOpen);
  ~StreamImpl() override;

  HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override {
    if (pcbRead) *pcbRead = 0;
    if (!pv && cb) return STG_E_INVALIDPOINTER;
    StreamData* d = node_->data.get();
    uint64_t size = d ? d->Size() : 0;
    if (pos_ >= size) return S_OK;
    size_t n = static_cast<size_t>(std::min<uint64_t>(cb, size - pos_));
    HRESULT hr = d->ReadAt(pos_, pv, n);
    if (FAILED(hr)) return hr;
    pos_ += n;
    if (pcbRead) *pcbRead = static_cast<ULONG>(n);
    return S_OK;
  }
  HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
    if (pcbWritten) *pcbWritten = 0;
    if (!writable_) return STG_E_ACCESSDENIED;
    if (!pv && cb) return STG_E_INVALIDPOINTER;
    if (cb == 0) return S_OK;
    // A stream the file cannot hold is refused before anything changes.
    if (cb > kMaxStreamSize || pos_ > kMaxStreamSize - cb) return STG_E_DOCFILETOOLARGE;
    HRESULT hr = MakePrivate();
    if (FAILED(hr)) return hr;
    StreamData& d = *node_->data;
    uint64_t end = pos_ + cb;
    if (!d.InScratch() && end >= kScratchThreshold) {
      // A large stream moves out of memory into the scratch file.
      if (auto file = Scratch()) {
        hr = d.MoveToScratch(std::move(file));
        if (FAILED(hr)) return hr;
      }
    }
    if (d.InScratch()) {
      hr = d.WriteScratch(pos_, pv, cb);
      if (FAILED(hr)) return hr;
    } else {
      auto& bytes = d.bytes;
      try {
        if (end > bytes.size()) {
          if (end > bytes.capacity())
            bytes.reserve(static_cast<size_t>(std::max<uint64_t>(end, bytes.capacity() * 2)));
          bytes.resize(static_cast<size_t>(end));
        }
      } catch (const std::bad_alloc&) {
        return STG_E_MEDIUMFULL;
      }
      std::memcpy(bytes.data() + pos_, pv, cb);
    }
    pos_ = end;
    Touch();
    if (pcbWritten) *pcbWritten = cb;
    return S_OK;
  }
  HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPos) override {
    int64_t base;
    switch (origin) {
      case STREAM_SEEK_SET: base = 0; break;
      case STREAM_SEEK_CUR: base = static_cast<int64_t>(pos_); break;
      case STREAM_SEEK_END: base = static_cast<int64_t>(Size()); break;
      default: return STG_E_INVALIDFUNCTION;
    }
    int64_t p = 0;
    if (__builtin_add_overflow(base, move.QuadPart, &p) || p < 0) return STG_E_INVALIDFUNCTION;
    pos_ = static_cast<uint64_t>(p);
    if (newPos) newPos->QuadPart = pos_;
    return S_OK;
  }
  HRESULT SetSize(ULARGE_INTEGER size) override {
    if (!writable_) return STG_E_ACCESSDENIED;
    if (size.QuadPart == Size()) return S_OK;
    if (size.QuadPart > kMaxStreamSize) return STG_E_DOCFILETOOLARGE;
    HRESULT hr = MakePrivate();
    if (FAILED(hr)) return hr;
    StreamData& d = *node_->data;
    if (!d.InScratch() && size.QuadPart >= kScratchThreshold) {
      if (auto file = Scratch()) {
        hr = d.MoveToScratch(std::move(file));
        if (FAILED(hr)) return hr;
      }
    }
    if (d.InScratch()) {
      hr = d.ResizeScratch(size.QuadPart);
      if (FAILED(hr)) return hr;
    } else {
      try {
        d.bytes.resize(static_cast<size_t>(size.QuadPart));
      } catch (const std::bad_alloc&) {
        return STG_E_MEDIUMFULL;
      }
    }
    Touch();
    return S_OK;
  }
  HRESULT CopyTo(IStream* dst, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead, ULARGE_INTEGER* pcbWritten) override {
    if (!dst) return STG_E_INVALIDPOINTER;
    uint64_t left = cb.QuadPart, readTotal = 0, writtenTotal = 0;
    std::vector<uint8_t> buf(static_cast<size_t>(std::min<uint64_t>(left, 1 << 20)));
    HRESULT hr = S_OK;
    while (left > 0) {
      ULONG got = 0, put = 0;
      hr = Read(buf.data(), static_cast<ULONG>(std::min<uint64_t>(left, buf.size())), &got);
      if (FAILED(hr) || got == 0) break;
      readTotal += got;
      hr = dst->Write(buf.data(), got, &put);
      writtenTotal += put;
      if (FAILED(hr)) break;
      left -= got;
    }
    if (pcbRead) pcbRead->QuadPart = readTotal;
    if (pcbWritten) pcbWritten->QuadPart = writtenTotal;
    return hr;
  }
  HRESULT Commit(DWORD) override { return S_OK; }
  HRESULT Revert() override { return S_OK; }
  HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT Stat(STATSTG* st, DWORD flag) override {
    if (!st) return STG_E_INVALIDPOINTER;
    std::memset(st, 0, sizeof *st);
    if (!(flag & STATFLAG_NONAME)) {
      st->pwcsName = DupName(node_->name);
      if (!st->pwcsName) return STG_E_INSUFFICIENTMEMORY;
    }
    st->type = STGTY_STREAM;
    st->cbSize.QuadPart = Size();
    st->mtime = node_->mtime;
    st->ctime = node_->ctime;
    st->grfMode = mode_;
    st->grfStateBits = node_->stateBits;
    return S_OK;
  }
  HRESULT Clone(IStream** pp) override;

 private:
  uint64_t Size() const { return node_->data ? node_->data->Size() : 0; }
  // Gives this element its own copy of the bytes before the first change.
  HRESULT MakePrivate() {
    auto& d = node_->data;
    if (!d) {
      d = std::make_shared<StreamData>();
      return S_OK;
    }
    if (!d->InFile() && !(d->InScratch() && d->scratch->sealed) && d.use_count() == 1) return S_OK;
    auto copy = std::make_shared<StreamData>();
    HRESULT hr = d->CopyTo(*copy, Scratch());
    if (FAILED(hr)) return hr;
    d = std::move(copy);
    return S_OK;
  }
  std::shared_ptr<ScratchFile> Scratch();
  void Touch();

  StorageImpl* owner_;
  std::shared_ptr<Node> node_;
  DWORD mode_;
  bool writable_;
  bool holdsOpen_;
  uint64_t pos_ = 0;
};

class EnumImpl final : public platform::ComObject<IEnumSTATSTG, IID_IEnumSTATSTG> {
 public:
  struct Item {
    std::u16string name;
    DWORD type;
    uint64_t size;
    CLSID clsid;
    DWORD stateBits;
    FILETIME ctime, mtime;
  };
  explicit EnumImpl(std::shared_ptr<std::vector<Item>> items) : items_(std::move(items)) {}

  HRESULT Next(ULONG celt, STATSTG* out, ULONG* fetched) override {
    if (fetched) *fetched = 0;
    if (!out) return STG_E_INVALIDPOINTER;
    ULONG n = 0;
    while (n < celt && pos_ < items_->size()) {
      const Item& it = (*items_)[pos_];
      STATSTG& st = out[n];
      std::memset(&st, 0, sizeof st);
      st.pwcsName = DupName(it.name);
      if (!st.pwcsName) return STG_E_INSUFFICIENTMEMORY;
      st.type = it.type;
      st.cbSize.QuadPart = it.size;
      st.clsid = it.clsid;
      st.grfStateBits = it.stateBits;
      st.ctime = it.ctime;
      st.mtime = it.mtime;
      ++n;
      ++pos_;
    }
    if (fetched) *fetched = n;
    return n == celt ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG celt) override {
    size_t left = items_->size() - pos_;
    pos_ += std::min<size_t>(celt, left);
    return celt <= left ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    pos_ = 0;
    return S_OK;
  }
  HRESULT Clone(IEnumSTATSTG** pp) override {
    if (!pp) return STG_E_INVALIDPOINTER;
    auto* e = new EnumImpl(items_);
    e->pos_ = pos_;
    *pp = e;
    return S_OK;
  }

 private:
  std::shared_ptr<std::vector<Item>> items_;
  size_t pos_ = 0;
};

class StorageImpl final : public platform::ComObject<IStorage, IID_IStorage> {
 public:
  // A root: `tree` is the file's tree (direct) or the committed tree that a
  // transacted root works on a copy of.
  StorageImpl(std::shared_ptr<FileCtx> ctx, std::shared_ptr<Node> tree, DWORD mode)
      : ctx_(std::move(ctx)), mode_(mode), root_(true) {
    transacted_ = (mode & STGM_TRANSACTED) != 0;
    writable_ = !ctx_->readOnly && WantsWrite(mode);
    if (transacted_) {
      base_ = std::move(tree);
      node_ = CloneTree(*base_);
    } else {
      node_ = std::move(tree);
    }
  }
  // An element of `parent`.
  StorageImpl(StorageImpl* parent, std::shared_ptr<Node> element, DWORD mode)
      : ctx_(parent->ctx_), parent_(parent), mode_(mode), root_(false) {
    parent_->AddRef();
    transacted_ = (mode & STGM_TRANSACTED) != 0;
    writable_ = parent->writable_ && WantsWrite(mode);
    opened_ = element;
    ++opened_->opens;
    if (transacted_) {
      base_ = std::move(element);
      node_ = CloneTree(*base_);
    } else {
      node_ = std::move(element);
    }
  }
  ~StorageImpl() override {
    if (root_ && !transacted_ && writable_ && ctx_->dirty && !ctx_->path.empty() && !ctx_->deleteOnRelease) {
      // A direct root writes its changes when it is let go.
      if (SUCCEEDED(ctx_->Save(*node_))) ctx_->dirty = false;
    }
    if (root_ && ctx_->deleteOnRelease && !ctx_->path.empty()) ::unlink(ctx_->path.c_str());
    if (opened_) --opened_->opens;
    if (parent_) parent_->Release();
  }

  // A new stream or storage of the name in this storage (STGM_CREATE
  // replaces one there).
  HRESULT AddEntry(LPCOLESTR pwcsName, DWORD grfMode, bool storage, std::shared_ptr<Node>* made) {
    std::u16string name;
    HRESULT hr = CheckName(pwcsName, name);
    if (FAILED(hr)) return hr;
    if (!writable_) return STG_E_ACCESSDENIED;
    hr = MakeRoom(name, grfMode);
    if (FAILED(hr)) return hr;
    auto n = std::make_shared<Node>();
    n->name = name;
    if (storage) {
      n->isStorage = true;
      n->ctime = n->mtime = FileTimeNow();
    } else {
      n->data = std::make_shared<StreamData>();
    }
    node_->kids()[name] = n;
    Touch();
    *made = std::move(n);
    return S_OK;
  }
  // The stream or storage of the name, to be opened in the mode: not one of
  // the other kind, not for writing in a read-only storage, not open
  // already.
  HRESULT FindEntry(LPCOLESTR pwcsName, DWORD grfMode, bool storage, std::shared_ptr<Node>* found) {
    std::u16string name;
    HRESULT hr = CheckName(pwcsName, name);
    if (FAILED(hr)) return hr == STG_E_INVALIDNAME ? STG_E_FILENOTFOUND : hr;
    std::shared_ptr<Node> n = node_->Find(name);
    if (!n) return NotFound();
    if (n->isStorage != storage) return STG_E_FILENOTFOUND;
    if (WantsWrite(grfMode) && !writable_) return STG_E_ACCESSDENIED;
    if (n->opens > 0) return STG_E_ACCESSDENIED;
    *found = std::move(n);
    return S_OK;
  }

  HRESULT CreateStream(LPCOLESTR pwcsName, DWORD grfMode, DWORD, DWORD, IStream** ppstm) override {
    if (!ppstm) return STG_E_INVALIDPOINTER;
    *ppstm = nullptr;
    std::shared_ptr<Node> n;
    HRESULT hr = AddEntry(pwcsName, grfMode, false, &n);
    if (FAILED(hr)) return hr;
    *ppstm = new StreamImpl(this, std::move(n), grfMode, true);
    return S_OK;
  }
  HRESULT OpenStream(LPCOLESTR pwcsName, void*, DWORD grfMode, DWORD, IStream** ppstm) override {
    if (!ppstm) return STG_E_INVALIDPOINTER;
    *ppstm = nullptr;
    std::shared_ptr<Node> n;
    HRESULT hr = FindEntry(pwcsName, grfMode, false, &n);
    if (FAILED(hr)) return hr;
    if (n->data) {
      hr = n->data->Resolve();
      if (SUCCEEDED(hr)) hr = n->data->CheckSource();
      if (FAILED(hr)) return hr;
    }
    *ppstm = new StreamImpl(this, std::move(n), grfMode, true);
    return S_OK;
  }
  HRESULT CreateStorage(LPCOLESTR pwcsName, DWORD grfMode, DWORD, DWORD, IStorage** ppstg) override {
    if (!ppstg) return STG_E_INVALIDPOINTER;
    *ppstg = nullptr;
    std::shared_ptr<Node> n;
    HRESULT hr = AddEntry(pwcsName, grfMode, true, &n);
    if (FAILED(hr)) return hr;
    *ppstg = new StorageImpl(this, std::move(n), grfMode);
    return S_OK;
  }
  HRESULT OpenStorage(LPCOLESTR pwcsName, IStorage* priority, DWORD grfMode, SNB, DWORD,
                      IStorage** ppstg) override {
    if (!ppstg) return STG_E_INVALIDPOINTER;
    *ppstg = nullptr;
    std::shared_ptr<Node> n;
    HRESULT hr = FindEntry(pwcsName, grfMode, true, &n);
    if (FAILED(hr)) return hr;
    // A storage read from a file has its entries checked when it is first
    // opened.
    hr = n->Check();
    if (FAILED(hr)) return hr;
    *ppstg = new StorageImpl(this, std::move(n), grfMode);
    return S_OK;
  }
  HRESULT CopyTo(DWORD ciidExclude, const IID* rgiidExclude, SNB snbExclude, IStorage* dest) override {
    if (!dest) return STG_E_INVALIDPOINTER;
    bool skipStorages = false, skipStreams = false;
    for (DWORD i = 0; i < ciidExclude && rgiidExclude; ++i) {
      if (rgiidExclude[i] == IID_IStorage) skipStorages = true;
      if (rgiidExclude[i] == IID_IStream) skipStreams = true;
    }
    if (dest == this) return STG_E_ACCESSDENIED;
    HRESULT hr = node_->Check();
    if (FAILED(hr)) return hr;
    hr = dest->SetClass(node_->clsid);
    if (FAILED(hr)) return hr;
    for (const auto& [name, kid] : node_->kids()) {
      if (Excluded(snbExclude, name)) continue;
      if (kid->isStorage ? skipStorages : skipStreams) continue;
      hr = CopyElement(*kid, dest);
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  }
  HRESULT MoveElementTo(LPCOLESTR pwcsName, IStorage* dest, LPCOLESTR newName, DWORD flags) override {
    if (!dest) return STG_E_INVALIDPOINTER;
    std::u16string name, target;
    HRESULT hr = CheckName(pwcsName, name);
    if (FAILED(hr)) return hr;
    hr = CheckName(newName, target);
    if (FAILED(hr)) return hr;
    hr = node_->Check();
    if (FAILED(hr)) return hr;
    auto it = node_->kids().find(name);
    if (it == node_->kids().end()) return STG_E_FILENOTFOUND;
    if (flags == STGMOVE_MOVE && !writable_) return STG_E_ACCESSDENIED;
    Node copy = *it->second;
    copy.name = target;
    hr = CopyElement(copy, dest);
    if (FAILED(hr)) return hr;
    if (flags == STGMOVE_MOVE) return DestroyElement(pwcsName);
    return S_OK;
  }
  HRESULT Commit(DWORD flags) override {
    if (!writable_) return transacted_ ? STG_E_ACCESSDENIED : S_OK;
    if (root_) {
      if (ctx_->unsaved) return STG_E_ACCESSDENIED;
      if (!ctx_->path.empty()) {
        if ((flags & STGC_ONLYIFCURRENT) && !ctx_->Current()) return STG_E_NOTCURRENT;
        HRESULT hr = ctx_->Save(*node_);
        if (FAILED(hr)) return hr;
      }
      if (transacted_)
        base_ = CloneTree(*node_);
      else
        ctx_->dirty = false;
      return S_OK;
    }
    if (!transacted_) return S_OK;
    try {
      AssignTree(*base_, *node_);
    } catch (const std::bad_alloc&) {
      return STG_E_INSUFFICIENTMEMORY;
    }
    parent_->Touch();
    return S_OK;
  }
  HRESULT Revert() override {
    if (!transacted_) return S_OK;
    try {
      AssignTree(*node_, *base_);
    } catch (const std::bad_alloc&) {
      return STG_E_INSUFFICIENTMEMORY;
    }
    return S_OK;
  }
  HRESULT EnumElements(DWORD, void*, DWORD, IEnumSTATSTG** ppenum) override {
    if (!ppenum) return STG_E_INVALIDPOINTER;
    *ppenum = nullptr;
    // A storage whose elements are damaged cannot be listed (an empty list
    // would pass for the truth).
    HRESULT hr = node_->Check();
    if (FAILED(hr)) return hr;
    auto items = std::make_shared<std::vector<EnumImpl::Item>>();
    items->reserve(node_->kids().size());
    for (const auto& [name, kid] : node_->kids())
      items->push_back(EnumImpl::Item{kid->name, kid->isStorage ? STGTY_STORAGE : STGTY_STREAM,
                                      kid->data ? kid->data->Size() : 0, kid->clsid, kid->stateBits, kid->ctime,
                                      kid->mtime});
    *ppenum = new EnumImpl(std::move(items));
    return S_OK;
  }
  HRESULT DestroyElement(LPCOLESTR pwcsName) override {
    std::u16string name;
    HRESULT hr = CheckName(pwcsName, name);
    if (FAILED(hr)) return hr == STG_E_INVALIDNAME ? STG_E_FILENOTFOUND : hr;
    if (!writable_) return STG_E_ACCESSDENIED;
    hr = node_->Check();
    if (FAILED(hr)) return hr;
    if (node_->kids().erase(name) == 0) return STG_E_FILENOTFOUND;
    Touch();
    return S_OK;
  }
  HRESULT RenameElement(LPCOLESTR oldName, LPCOLESTR newName) override {
    std::u16string from, to;
    HRESULT hr = CheckName(oldName, from);
    if (FAILED(hr)) return hr == STG_E_INVALIDNAME ? STG_E_FILENOTFOUND : hr;
    hr = CheckName(newName, to);
    if (FAILED(hr)) return hr;
    if (!writable_) return STG_E_ACCESSDENIED;
    hr = node_->Check();
    if (FAILED(hr)) return hr;
    auto it = node_->kids().find(from);
    if (it == node_->kids().end()) return STG_E_FILENOTFOUND;
    auto hit = node_->kids().find(to);
    if (hit != node_->kids().end() && hit != it) return STG_E_FILEALREADYEXISTS;
    if (it->second->opens > 0) return STG_E_ACCESSDENIED;
    auto n = it->second;
    node_->kids().erase(it);
    n->name = to;
    node_->kids().emplace(to, std::move(n));
    Touch();
    return S_OK;
  }
  HRESULT SetElementTimes(LPCOLESTR pwcsName, const FILETIME* ctime, const FILETIME*,
                          const FILETIME* mtime) override {
    if (!writable_) return STG_E_ACCESSDENIED;
    Node* n = node_.get();
    if (pwcsName) {
      std::u16string name;
      HRESULT hr = CheckName(pwcsName, name);
      if (SUCCEEDED(hr)) hr = node_->Check();
      if (FAILED(hr)) return hr;
      auto it = node_->kids().find(name);
      if (it == node_->kids().end()) return STG_E_FILENOTFOUND;
      n = it->second.get();
    }
    if (ctime) n->ctime = *ctime;
    if (mtime) n->mtime = *mtime;
    Touch();
    return S_OK;
  }
  HRESULT SetClass(REFCLSID clsid) override {
    if (!writable_) return STG_E_ACCESSDENIED;
    node_->clsid = clsid;
    Touch();
    return S_OK;
  }
  HRESULT SetStateBits(DWORD bits, DWORD mask) override {
    if (!writable_) return STG_E_ACCESSDENIED;
    node_->stateBits = (node_->stateBits & ~mask) | (bits & mask);
    Touch();
    return S_OK;
  }
  HRESULT Stat(STATSTG* st, DWORD flag) override {
    if (!st) return STG_E_INVALIDPOINTER;
    std::memset(st, 0, sizeof *st);
    if (!(flag & STATFLAG_NONAME)) {
      std::u16string name = root_ ? Widen(ctx_->path) : node_->name;
      st->pwcsName = DupName(name);
      if (!st->pwcsName) return STG_E_INSUFFICIENTMEMORY;
    }
    st->type = STGTY_STORAGE;
    st->clsid = node_->clsid;
    st->grfStateBits = node_->stateBits;
    st->ctime = node_->ctime;
    st->mtime = node_->mtime;
    st->grfMode = mode_;
    return S_OK;
  }

  // Marks the tree as changed; a direct element passes it to its parent.
  void Touch() {
    if (!transacted_) {
      if (parent_)
        parent_->Touch();
      else
        ctx_->dirty = true;
    }
  }
  bool writable() const { return writable_; }
  const Node& node() const { return *node_; }
  std::shared_ptr<ScratchFile> Scratch() { return ctx_->Scratch(); }

 private:
  // Why a name was not found: the storage's elements are damaged, or there
  // is no such element.
  HRESULT NotFound() const { return FAILED(node_->Check()) ? STG_E_DOCFILECORRUPT : STG_E_FILENOTFOUND; }
  static bool Excluded(SNB snb, const std::u16string& name) {
    if (!snb) return false;
    for (SNB p = snb; *p; ++p)
      if (!NameLess()(name, std::u16string(*p, WLen(*p))) && !NameLess()(std::u16string(*p, WLen(*p)), name))
        return true;
    return false;
  }

  // Clears the way for a new element: with STGM_CREATE an existing one is
  // replaced, otherwise it is an error.
  HRESULT MakeRoom(const std::u16string& name, DWORD grfMode) {
    HRESULT hr = node_->Check();
    if (FAILED(hr)) return hr;
    auto it = node_->kids().find(name);
    if (it == node_->kids().end()) return S_OK;
    if (!(grfMode & STGM_CREATE)) return STG_E_FILEALREADYEXISTS;
    if (it->second->opens > 0) return STG_E_ACCESSDENIED;
    node_->kids().erase(it);
    return S_OK;
  }

  // Puts a copy of src into parent: a stream replaces an element of the same
  // name, a storage is merged into a storage of the same name.
  static HRESULT MergeNode(Node& parent, const Node& src) {
    auto it = parent.kids().find(src.name);
    if (it != parent.kids().end()) {
      if (src.isStorage && it->second->isStorage) {
        HRESULT sound = src.Check();
        if (FAILED(sound)) return sound;
        Node& target = *it->second;
        target.clsid = src.clsid;
        target.stateBits = src.stateBits;
        for (const auto& kv : src.kids()) {
          HRESULT hr = MergeNode(target, *kv.second);
          if (FAILED(hr)) return hr;
        }
        return S_OK;
      }
      if (it->second->opens > 0) return STG_E_ACCESSDENIED;
      parent.kids().erase(it);
    }
    parent.kids().emplace(src.name, CloneTree(src));
    return S_OK;
  }

  // Copies one element into dest: a stream replaces one of the same name, a
  // storage is merged into one of the same name.
  static HRESULT CopyElement(const Node& src, IStorage* dest) {
    std::u16string wname = src.name;
    const DWORD rw = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
    if (auto* d = dynamic_cast<StorageImpl*>(dest)) {
      // Same implementation: share the bytes until one side changes them.
      if (!d->writable_) return STG_E_ACCESSDENIED;
      HRESULT hr = d->node_->Check();
      if (SUCCEEDED(hr)) hr = MergeNode(*d->node_, src);
      d->Touch();
      return hr;
    }
    std::u16string z = wname;
    if (src.isStorage) {
      HRESULT hr = src.Check();
      if (FAILED(hr)) return hr;
      IStorage* sub = nullptr;
      hr = dest->OpenStorage(z.c_str(), nullptr, rw, nullptr, 0, &sub);
      if (hr == STG_E_FILENOTFOUND) hr = dest->CreateStorage(z.c_str(), rw | STGM_CREATE, 0, 0, &sub);
      if (FAILED(hr)) return hr;
      hr = sub->SetClass(src.clsid);
      for (const auto& [n, kid] : src.kids()) {
        if (FAILED(hr)) break;
        hr = CopyElement(*kid, sub);
      }
      if (SUCCEEDED(hr)) hr = sub->Commit(STGC_DEFAULT);
      sub->Release();
      return hr;
    }
    IStream* out = nullptr;
    HRESULT hr = dest->CreateStream(z.c_str(), rw | STGM_CREATE, 0, 0, &out);
    if (FAILED(hr)) return hr;
    if (src.data) hr = src.data->CheckSource();
    if (src.data && SUCCEEDED(hr)) {
      std::vector<uint8_t> buf(static_cast<size_t>(std::min<uint64_t>(src.data->Size(), 1 << 20)));
      for (uint64_t pos = 0, size = src.data->Size(); pos < size && SUCCEEDED(hr);) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(buf.size(), size - pos));
        hr = src.data->ReadAt(pos, buf.data(), n);
        ULONG put = 0;
        if (SUCCEEDED(hr)) hr = out->Write(buf.data(), static_cast<ULONG>(n), &put);
        pos += n;
      }
    }
    out->Release();
    return hr;
  }

  std::shared_ptr<FileCtx> ctx_;
  StorageImpl* parent_ = nullptr;
  std::shared_ptr<Node> node_;    // what this object reads and changes
  std::shared_ptr<Node> base_;    // transacted: what Commit writes to and Revert returns to
  std::shared_ptr<Node> opened_;  // the element in the parent whose open count this object holds
  DWORD mode_;
  bool root_;
  bool transacted_ = false;
  bool writable_ = false;
};

StreamImpl::StreamImpl(StorageImpl* owner, std::shared_ptr<Node> node, DWORD mode, bool holdsOpen)
    : owner_(owner), node_(std::move(node)), mode_(mode), holdsOpen_(holdsOpen) {
  owner_->AddRef();
  writable_ = owner_->writable() && WantsWrite(mode);
  if (holdsOpen_) ++node_->opens;
}

StreamImpl::~StreamImpl() {
  if (holdsOpen_) --node_->opens;
  owner_->Release();
}

void StreamImpl::Touch() { owner_->Touch(); }

std::shared_ptr<ScratchFile> StreamImpl::Scratch() { return owner_->Scratch(); }

HRESULT StreamImpl::Clone(IStream** pp) {
  if (!pp) return STG_E_INVALIDPOINTER;
  auto* s = new StreamImpl(owner_, node_, mode_, false);
  s->pos_ = pos_;
  *pp = s;
  return S_OK;
}

std::string PathOf(LPCOLESTR name) { return Narrow(std::u16string_view(name, WLen(name))); }

HRESULT OpenSource(const std::string& path, bool write, std::shared_ptr<Source>& out) {
  // Opened without blocking, so that a FIFO (or a device) cannot hold the
  // caller up before it is seen not to be a regular file.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return ErrnoToStg(errno);
  auto src = std::make_shared<Source>();
  src->fd = fd;
  struct stat st;
  if (::fstat(fd, &st) != 0) return ErrnoToStg(errno);
  if (!S_ISREG(st.st_mode)) return STG_E_ACCESSDENIED;
  int flags = ::fcntl(fd, F_GETFL);
  if (flags != -1) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  // A file no one may write is read-only to the superuser too.
  if (write && platform::IsReadOnlyFile(path.c_str(), st)) return STG_E_ACCESSDENIED;
  src->size = static_cast<uint64_t>(st.st_size);
  src->mtimeSec = st.st_mtim.tv_sec;
  src->mtimeNsec = st.st_mtim.tv_nsec;
  out = std::move(src);
  return S_OK;
}

}  // namespace
}  // namespace vennora::storage::detail

using namespace vennora::storage::detail;

namespace {

// What a commit to `path` needs of its folder (a file made there under a
// longer name, then renamed), checked before anything is written so the
// caller hears of it at once.
HRESULT CheckFolderTakesSave(const std::string& path) {
  const std::filesystem::path name(path);
  std::string dir = name.parent_path().string();
  if (dir.empty()) dir = ".";
  if (::access(dir.c_str(), W_OK | X_OK) != 0) return ErrnoToStg(errno);
  const long longest = ::pathconf(dir.c_str(), _PC_NAME_MAX);
  const size_t suffix = std::strlen(".XXXXXX");
  if (longest > 0 && name.filename().string().size() + suffix > static_cast<size_t>(longest))
    return ErrnoToStg(ENAMETOOLONG);
  return S_OK;
}

}  // namespace

HRESULT StgCreateDocfile(LPCOLESTR pwcsName, DWORD grfMode, DWORD, IStorage** ppstgOpen) {
  if (!ppstgOpen) return STG_E_INVALIDPOINTER;
  *ppstgOpen = nullptr;
  auto ctx = std::make_shared<FileCtx>();
  if (pwcsName) {
    ctx->path = PathOf(pwcsName);
    if (ctx->path.empty()) return STG_E_INVALIDNAME;
    if (!(grfMode & STGM_CREATE) && ::access(ctx->path.c_str(), F_OK) == 0) return STG_E_FILEALREADYEXISTS;
  } else {
    // A scratch storage (an undo copy, a backup, a new document) is never
    // opened again by name, so it gets none: it lives in memory, its large
    // streams in a scratch file without a name in the temporary folder, and
    // however the program ends nothing is left there.
    std::error_code error;
    ctx->scratchDir = std::filesystem::temp_directory_path(error).string();
    if (error || ctx->scratchDir.empty()) ctx->scratchDir = "/tmp";
  }
  ctx->deleteOnRelease = (grfMode & STGM_DELETEONRELEASE) != 0;
  auto root = std::make_shared<Node>();
  root->name = u"Root Entry";
  root->isStorage = true;
  struct stat st;
  if (pwcsName && ::stat(ctx->path.c_str(), &st) == 0) {
    // An existing file is replaced only by the first commit, which writes a
    // new file and renames it into place: a save that fails or is killed
    // before then leaves the old file as it was. What the commit will need
    // is checked now, so the caller hears of it at once.
    if (!S_ISREG(st.st_mode)) return STG_E_ACCESSDENIED;
    // A read-only file is not replaced (the rename would need only the
    // folder); no write permission for anyone marks it so even to the
    // superuser.
    if (platform::IsReadOnlyFile(ctx->path.c_str(), st)) return STG_E_ACCESSDENIED;
    if (HRESULT hr = CheckFolderTakesSave(ctx->path); FAILED(hr)) return hr;
  } else if (pwcsName && (grfMode & STGM_TRANSACTED) && !ctx->deleteOnRelease) {
    // A new file of a transacted root is made by its first commit too: until
    // then (while an item asks the user how it is to be saved, say) there is
    // nothing under the name, and a root let go without a commit leaves
    // nothing behind.
    if (HRESULT hr = CheckFolderTakesSave(ctx->path); FAILED(hr)) return hr;
  } else if (pwcsName) {
    // A new file exists from now on, empty. It holds nothing yet, so it is
    // not waited for: the first commit writes it durably.
    HRESULT hr = SaveTree(*root, ctx->path, false);
    if (FAILED(hr)) return hr;
  }
  if (!WantsWrite(grfMode)) grfMode |= STGM_READWRITE;
  *ppstgOpen = new StorageImpl(ctx, root, grfMode);
  return S_OK;
}

namespace {

// Opens the file the context names as a root of that mode; `write` asks
// that the file may be written.
HRESULT OpenFileRoot(const std::shared_ptr<FileCtx>& ctx, bool write, DWORD grfMode, IStorage** ppstgOpen) {
  std::shared_ptr<Source> src;
  HRESULT hr = OpenSource(ctx->path, write, src);
  if (FAILED(hr)) return hr;
  if (struct stat st; ::fstat(src->fd, &st) == 0) ctx->Remember(st);
  std::shared_ptr<Node> root;
  try {
    hr = ReadCompoundFile(src, root);
  } catch (const std::bad_alloc&) {
    hr = STG_E_INSUFFICIENTMEMORY;
  }
  if (FAILED(hr)) return hr;
  *ppstgOpen = new StorageImpl(ctx, root, grfMode);
  return S_OK;
}

}  // namespace

HRESULT StgOpenStorage(LPCOLESTR pwcsName, IStorage*, DWORD grfMode, SNB, DWORD, IStorage** ppstgOpen) {
  if (!ppstgOpen) return STG_E_INVALIDPOINTER;
  *ppstgOpen = nullptr;
  if (!pwcsName) return STG_E_INVALIDNAME;
  auto ctx = std::make_shared<FileCtx>();
  ctx->path = PathOf(pwcsName);
  ctx->readOnly = !WantsWrite(grfMode);
  ctx->deleteOnRelease = (grfMode & STGM_DELETEONRELEASE) != 0;
  return OpenFileRoot(ctx, !ctx->readOnly, grfMode, ppstgOpen);
}

HRESULT StgIsStorageFile(LPCOLESTR pwcsName) {
  if (!pwcsName) return STG_E_INVALIDNAME;
  std::shared_ptr<Source> src;
  HRESULT hr = OpenSource(PathOf(pwcsName), false, src);
  if (FAILED(hr)) return hr;
  uint8_t sig[8];
  static const uint8_t kSig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  return src->ReadAt(0, sig, 8) && std::memcmp(sig, kSig, 8) == 0 ? S_OK : S_FALSE;
}

HRESULT ReadClassStg(IStorage* pStg, CLSID* pclsid) {
  if (!pStg || !pclsid) return E_INVALIDARG;
  STATSTG st;
  HRESULT hr = pStg->Stat(&st, STATFLAG_NONAME);
  if (FAILED(hr)) return hr;
  *pclsid = st.clsid;
  return S_OK;
}

HRESULT WriteClassStg(IStorage* pStg, REFCLSID rclsid) {
  if (!pStg) return E_INVALIDARG;
  return pStg->SetClass(rclsid);
}

namespace vennora::storage {

HRESULT OpenStorageUnsaved(LPCOLESTR pwcsName, IStorage** ppstgOpen) {
  if (!ppstgOpen) return STG_E_INVALIDPOINTER;
  *ppstgOpen = nullptr;
  if (!pwcsName) return STG_E_INVALIDNAME;
  auto ctx = std::make_shared<FileCtx>();
  ctx->path = PathOf(pwcsName);
  ctx->unsaved = true;
  return OpenFileRoot(ctx, false, STGM_READWRITE | STGM_TRANSACTED | STGM_SHARE_EXCLUSIVE, ppstgOpen);
}

HRESULT OpenStorageOnMemory(const void* data, size_t size, IStorage** ppstg) {
  if (!ppstg) return STG_E_INVALIDPOINTER;
  *ppstg = nullptr;
  auto ctx = std::make_shared<FileCtx>();
  ctx->readOnly = true;
  auto src = std::make_shared<Source>();
  HRESULT hr;
  std::shared_ptr<Node> root;
  try {
    src->mem.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    src->size = size;
    hr = ReadCompoundFile(src, root);
  } catch (const std::bad_alloc&) {
    hr = STG_E_INSUFFICIENTMEMORY;
  }
  if (FAILED(hr)) return hr;
  *ppstg = new StorageImpl(ctx, root, STGM_READ | STGM_SHARE_EXCLUSIVE);
  return S_OK;
}

HRESULT ElementType(IStorage* stg, LPCOLESTR name, DWORD* type) {
  if (!stg || !type) return STG_E_INVALIDPOINTER;
  std::u16string wname;
  HRESULT hr = CheckName(name, wname);
  if (FAILED(hr)) return hr == STG_E_INVALIDNAME ? STG_E_FILENOTFOUND : hr;
  if (auto* impl = dynamic_cast<StorageImpl*>(stg)) {
    try {
      return impl->node().Lookup(wname, *type) ? S_OK : STG_E_FILENOTFOUND;
    } catch (const std::bad_alloc&) {
      return STG_E_INSUFFICIENTMEMORY;
    }
  }
  // Another implementation: the element is opened to see what it is.
  IStorage* sub = nullptr;
  hr = stg->OpenStorage(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &sub);
  if (SUCCEEDED(hr)) {
    sub->Release();
    *type = STGTY_STORAGE;
    return S_OK;
  }
  IStream* stm = nullptr;
  HRESULT streamHr = stg->OpenStream(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stm);
  if (SUCCEEDED(streamHr)) {
    stm->Release();
    *type = STGTY_STREAM;
    return S_OK;
  }
  return hr;
}

namespace {

HRESULT ElementTypesOf(IStorage* stg, const std::vector<std::u16string_view>& names, std::vector<DWORD>& types) {
  if (auto* impl = dynamic_cast<StorageImpl*>(stg)) {
    impl->node().LookupAll(names, types);
    // A name that could not be opened is not there.
    for (size_t i = 0; i < names.size(); ++i)
      if (types[i] && !ValidName(names[i].data(), names[i].size())) types[i] = 0;
    return S_OK;
  }
  types.assign(names.size(), 0);
  std::u16string name;
  for (size_t i = 0; i < names.size(); ++i) {
    DWORD type = 0;
    name.assign(names[i]);
    HRESULT hr = ElementType(stg, name.c_str(), &type);
    if (SUCCEEDED(hr)) types[i] = type;
    else if (hr != STG_E_FILENOTFOUND) return hr;
  }
  return S_OK;
}

}  // namespace

HRESULT ElementTypes(IStorage* stg, const std::vector<std::u16string>& names, std::vector<DWORD>& types) {
  if (!stg) return STG_E_INVALIDPOINTER;
  try {
    std::vector<std::u16string_view> views(names.begin(), names.end());
    return ElementTypesOf(stg, views, types);
  } catch (const std::bad_alloc&) {
    return STG_E_INSUFFICIENTMEMORY;
  }
}

HRESULT ElementTypes(IStorage* stg, const std::vector<std::string_view>& utf8Names, std::vector<DWORD>& types) {
  if (!stg) return STG_E_INVALIDPOINTER;
  try {
    std::vector<std::u16string> wide;
    wide.reserve(utf8Names.size());
    for (std::string_view name : utf8Names) wide.push_back(Widen(name));
    return ElementTypesOf(stg, std::vector<std::u16string_view>(wide.begin(), wide.end()), types);
  } catch (const std::bad_alloc&) {
    return STG_E_INSUFFICIENTMEMORY;
  }
}

HRESULT CreateStorageInMemory(DWORD grfMode, IStorage** ppstg) {
  if (!ppstg) return STG_E_INVALIDPOINTER;
  auto root = std::make_shared<Node>();
  root->name = u"Root Entry";
  root->isStorage = true;
  if (!WantsWrite(grfMode)) grfMode |= STGM_READWRITE;
  *ppstg = new StorageImpl(std::make_shared<FileCtx>(), root, grfMode);
  return S_OK;
}

}  // namespace vennora::storage
