// Inside the compound-file implementation: the in-memory tree of storages and
// streams, the reader of the MS-CFB format and its writer. Only the files of
// platform/storage include this header.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/storage/objidl.h"

namespace vennora::storage::detail {

// Sector numbers with a special meaning.
constexpr uint32_t kMaxRegSect = 0xFFFFFFFA;
constexpr uint32_t kDifSect = 0xFFFFFFFC;
constexpr uint32_t kFatSect = 0xFFFFFFFD;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFreeSect = 0xFFFFFFFF;
constexpr uint32_t kNoStream = 0xFFFFFFFF;
constexpr uint32_t kMiniStreamCutoff = 4096;
// Version-3 files keep stream sizes in 31 bits.
constexpr uint64_t kMaxStreamSize = 0x80000000ull;
constexpr size_t kMaxNameChars = 31;
// Storages nest at most this deep; deeper nesting in a file is taken as damage.
constexpr int kMaxNesting = 256;

// Orders element names as the format does: shorter names first, then by the
// upper-case form of each UTF-16 unit. Names equal under this order are the
// same element.
struct NameLess {
  bool operator()(const std::u16string& a, const std::u16string& b) const;
};
char16_t UpperUnit(char16_t c);

// The status of a write that failed with errno err: a full disk (or a file
// at the size it may not pass) is told as such.
HRESULT WriteErrorOf(int err);

// The bytes of a compound file as read: a file descriptor or a memory copy.
struct Source {
  int fd = -1;
  std::vector<uint8_t> mem;
  uint64_t size = 0;
  // When the file was last written, as it was opened.
  int64_t mtimeSec = 0, mtimeNsec = 0;
  ~Source();
  // Reads exactly n bytes at off; false when they are not all there.
  bool ReadAt(uint64_t off, void* buf, size_t n) const;
  // Whether another program has written into the file since it was opened
  // (its length or time of writing moved): its sectors then no longer hold
  // what the directory read at the opening says.
  bool Changed() const;
};

// Bytes that are not cleared when the vector grows: tables read from the
// file are overwritten at once.
template <class T>
struct UninitAlloc : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UninitAlloc<U>;
  };
  UninitAlloc() = default;
  template <class U>
  UninitAlloc(const UninitAlloc<U>&) {}
  template <class U>
  void construct(U* p) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
using RawBytes = std::vector<uint8_t, UninitAlloc<uint8_t>>;

struct Run {
  uint64_t off;
  uint64_t len;
};

struct Image;

// Marks of chain walks, to find chains that loop: the sectors passed in a
// walk hold its number.
struct ChainMarks {
  std::vector<uint32_t> marks;
  uint32_t walk = 0;
};

// Finds a chain (of the FAT or the mini FAT) that comes back to a sector it
// has passed. While its sectors only grow none can come back; after its
// first step back a chain is checked by looking back over the sectors passed
// while they are few, with marks once they are many.
class LoopCheck {
 public:
  LoopCheck() = default;
  // `entries`: the number of sectors the chain can name.
  LoopCheck(ChainMarks* marks, size_t entries) : m_marks(marks), m_entries(entries) {}
  // Whether the chain has come back below a sector it passed (until then
  // no sector can be met twice).
  bool SteppedBack() const { return m_stepped; }
  // Whether s, which follows the sectors passed[0] to passed[k - 1] (all
  // the chain has passed), is one of them.
  bool Loops(const uint32_t* passed, size_t k, uint32_t s) {
    if (!m_stepped) {
      if (k == 0 || s > passed[k - 1]) return false;
      m_stepped = true;
    }
    if (!m_marking) {
      if (k < kLookBack) return std::find(passed, passed + k, s) != passed + k;
      StartMarks(passed, k);
    }
    if (m_marks->marks[s] == m_marks->walk) return true;
    m_marks->marks[s] = m_marks->walk;
    return false;
  }

 private:
  static constexpr size_t kLookBack = 64;
  void StartMarks(const uint32_t* passed, size_t k) {
    m_marking = true;
    if (m_marks->marks.size() != m_entries) m_marks->marks.assign(m_entries, 0);
    ++m_marks->walk;
    for (size_t j = 0; j < k; ++j) m_marks->marks[passed[j]] = m_marks->walk;
  }
  ChainMarks* m_marks = nullptr;
  size_t m_entries = 0;
  bool m_stepped = false, m_marking = false;
};

// A table kept in a chain of sectors (the directory, the mini FAT), read in
// blocks of sectors the first time one of their bytes is needed.
struct LazyTable {
  std::vector<uint32_t> sectors;  // the chain, in order
  RawBytes bytes;                 // sectors.size() whole sectors; a block's once loaded
  std::vector<uint8_t> loaded;    // for each block
  uint32_t blockShift = 12;       // log2 of a block's bytes (at least one sector)
  size_t ahead = 1;               // blocks read at once, when they are not yet loaded

  // Sizes the table for its sectors (of 1 << sectorShift bytes each), in
  // blocks of 1 << blockBytesShift bytes, `aheadBlocks` read together.
  void Init(uint32_t sectorShift, uint32_t blockBytesShift, size_t aheadBlocks);
  size_t Size() const { return bytes.size(); }
  // The byte at off is loaded (reading its block when it is not); false
  // when the block cannot be read.
  bool Load(const Image& im, size_t off) {
    return loaded[off >> blockShift] || LoadBlocks(im, off >> blockShift);
  }
  bool LoadBlocks(const Image& im, size_t block);
};

// A compound file as read: its geometry and allocation tables. Stream bytes
// stay in the file until a stream is read.
struct Image {
  std::shared_ptr<Source> src;
  uint32_t sectorShift = 9;
  uint32_t sectorSize = 512;
  uint32_t miniCutoff = kMiniStreamCutoff;
  // The FAT's sectors, and their entries as read so far: a FAT sector is
  // read the first time one of its entries is needed, so that opening a file
  // reads only what its directory needs.
  std::vector<uint32_t> fatSectors;
  mutable std::vector<std::unique_ptr<uint32_t[]>> fatBlocks;
  uint64_t fatEntries = 0;  // entries that can name a sector of the file
  // The FAT entry of sector s (s < fatEntries); a FAT sector that cannot be
  // read gives free entries, which break any chain through it.
  uint32_t Fat(uint32_t s) const {
    const size_t block = s >> (sectorShift - 2);
    if (block < fatBlocks.size() && fatBlocks[block]) return fatBlocks[block][s & (sectorSize / 4 - 1)];
    return FatSlow(s);
  }
  // The FAT entries from sector s's on to the end of the FAT sector that
  // holds it (count of them), once that sector is read; else null.
  const uint32_t* FatRun(uint32_t s, size_t& count) const {
    const size_t block = s >> (sectorShift - 2);
    if (block >= fatBlocks.size() || !fatBlocks[block]) return nullptr;
    const size_t at = s & (sectorSize / 4 - 1);
    count = sectorSize / 4 - at;
    return fatBlocks[block].get() + at;
  }
  // Reads the FAT sector that holds sector s's entry (with the FAT sectors
  // that follow it in the file, up to 64 KiB, in the same read).
  uint32_t FatSlow(uint32_t s) const;
  // The mini FAT (little-endian entries), read as its entries are needed.
  LazyTable minifat;
  size_t MiniFatEntries() const { return minifat.Size() / 4; }
  // Entry m (m < MiniFatEntries()); a mini FAT sector that cannot be read
  // gives free entries, which break any chain through it.
  uint32_t MiniFat(size_t m) {
    if (!minifat.Load(*this, 4 * m)) return kFreeSect;
    const uint8_t* p = minifat.bytes.data() + 4 * m;
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
  }
  uint32_t miniStart = kEndOfChain;
  uint64_t miniSize = 0;
  // The mini stream's sectors in the file, found as far as reads have needed
  // them; a damaged chain fails the reads that reach the damage.
  HRESULT miniStatus = S_OK;
  std::vector<uint32_t> miniSectors;
  LoopCheck miniSectorsCheck;
  // Marks of the walks of FAT chains, of mini FAT chains and of the mini
  // stream's chain (which is followed a piece at a time).
  ChainMarks fatMarks, miniMarks, miniSectorsMarks;

  uint64_t SectorOffset(uint32_t s) const { return (static_cast<uint64_t>(s) + 1) << sectorShift; }
  // Follows a chain of the FAT until `need` sectors are found.
  HRESULT Chain(uint32_t start, uint64_t need, std::vector<uint32_t>& out);
  // Follows the mini stream's chain until its sector k is known.
  HRESULT FindMiniSector(uint64_t k);
  // The file ranges that hold a stream's bytes.
  HRESULT StreamRuns(uint32_t start, uint64_t size, bool mini, std::vector<Run>& runs);
};

// An unnamed temporary file beside a compound file that holds the bytes of
// large streams written since the file was last saved, so that they need not
// sit in memory. Space is handed out at the end in whole sectors after a
// header-sized gap, so that the next save can turn the scratch file itself
// into the new compound file: it appends the rest and the tables, writes the
// header in the gap and gives the file its name. The scratch file is then
// sealed (it is the saved file) and a new one is started. Streams in a
// sealed scratch file are copied before they change. A stream's space is
// given back (a hole) when its bytes go, unless the file is sealed.
struct ScratchFile {
  int fd = -1;
  uint64_t end = 512;
  bool adoptable = false;  // in the compound file's folder, without a name yet
  bool sealed = false;
  ~ScratchFile();
  // A scratch file in dir (the system's temporary folder when that fails);
  // null when none can be made.
  static std::shared_ptr<ScratchFile> Create(const std::string& dir);
};

// The bytes of one stream: in memory, still in the file it was read from, or
// in a scratch file. Shared between the copies of a tree (transactions) and
// copied before the first change.
struct StreamData {
  std::vector<uint8_t> bytes;
  std::shared_ptr<Image> image;
  uint32_t start = kEndOfChain;
  bool mini = false;
  uint64_t fileSize = 0;
  bool resolved = false;
  std::vector<Run> runs;
  // Scratch form: the stream's bytes lie in `extents` of the scratch file,
  // whose lengths add up to at least scratchSize.
  std::shared_ptr<ScratchFile> scratch;
  std::vector<Run> extents;
  uint64_t scratchSize = 0;

  StreamData() = default;
  StreamData(const StreamData&) = delete;
  StreamData& operator=(const StreamData&) = delete;
  ~StreamData();

  bool InFile() const { return image != nullptr; }
  bool InScratch() const { return scratch != nullptr; }
  uint64_t Size() const { return InFile() ? fileSize : InScratch() ? scratchSize : bytes.size(); }
  HRESULT Resolve();
  HRESULT ReadAt(uint64_t pos, void* buf, size_t n);
  // STG_E_SHAREVIOLATION when another program has written over the file
  // the stream lies in since it was opened (Source::Changed): its sectors
  // no longer hold the stream. Asked when a stream is opened and before it
  // is copied, not on every read.
  HRESULT CheckSource() const;
  // Where the bytes lie in a file, for copies inside the kernel: S_OK with
  // the file and its ranges (in stream order, covering Size()), S_FALSE for
  // bytes in memory, or the error of finding a read stream's sectors.
  HRESULT FileRanges(int& fd, const std::vector<Run>*& ranges);
  // Scratch form only.
  HRESULT WriteScratch(uint64_t pos, const void* buf, size_t n);
  HRESULT ResizeScratch(uint64_t size);
  // Moves the bytes (memory form) into the scratch file.
  HRESULT MoveToScratch(std::shared_ptr<ScratchFile> file);
  // A private copy of these bytes: in the scratch file when one is given and
  // the stream is large, else in memory.
  HRESULT CopyTo(StreamData& out, const std::shared_ptr<ScratchFile>& file);
};

// Copies len bytes from ranges of one file to the current position of fd;
// inside the kernel where it can.
bool CopyFileRanges(int inFd, const std::vector<Run>& ranges, uint64_t len, int outFd);
bool ReadScratch(const StreamData& d, uint64_t pos, void* buf, size_t n);
constexpr uint64_t kScratchThreshold = 64 * 1024;

struct DirImage;
struct Node;
using Kids = std::map<std::u16string, std::shared_ptr<Node>, NameLess>;

struct Node {
  std::u16string name;
  bool isStorage = false;
  CLSID clsid{};
  DWORD stateBits = 0;
  FILETIME ctime{};
  FILETIME mtime{};
  std::shared_ptr<StreamData> data;
  int opens = 0;  // live storage or stream objects opened on this element

  // The elements of a storage. Those of a storage read from a file are made
  // from its directory the first time they are asked for, so that opening a
  // file and copying its tree cost only what is looked at.
  Kids& kids() const {
    if (pending_) Expand();
    return kids_;
  }
  // The element called `name`, or null. An element of a storage read from a
  // file is made alone, without its siblings, when the stored sibling tree
  // is in name order and can be searched.
  std::shared_ptr<Node> Find(const std::u16string& name) const;
  // Whether an element called `name` exists, and its type (STGTY_STORAGE or
  // STGTY_STREAM), answered from the directory without making any element
  // where it can.
  bool Lookup(const std::u16string& name, DWORD& type) const;
  // Lookup for many names at once: types[i] is the type of names[i], 0 when
  // there is no such element.
  void LookupAll(const std::vector<std::u16string_view>& names, std::vector<DWORD>& types) const;
  // Takes the elements from `dir`: the children of the storage entry
  // `entry`. They are checked when first asked for.
  void SetPending(std::shared_ptr<const DirImage> dir, uint32_t entry);
  // Makes this node's elements a copy of src's (not yet made ones stay so).
  void CopyKidsFrom(const Node& src);
  // Whether the elements of a storage read from a file are sound: the
  // directory entries of a storage are checked the first time it is opened
  // (the root: the first time its elements are listed, copied or changed,
  // or a name is not found on the way down its tree). A storage whose
  // entries are damaged has no elements, and every listing, copy or save of
  // it fails.
  HRESULT Check() const;

 private:
  void Expand() const;
  // The directory entries of the pending elements (once checked), in name
  // order: a view of the check's list, without a copy.
  class StoredList {
   public:
    class Iter {
     public:
      Iter(const DirImage* dir, const uint32_t* at) : m_dir(dir), m_at(at) {}
      const uint8_t* operator*() const;
      Iter& operator++() {
        ++m_at;
        return *this;
      }
      bool operator!=(const Iter& o) const { return m_at != o.m_at; }

     private:
      const DirImage* m_dir;
      const uint32_t* m_at;
    };
    StoredList(const DirImage* dir, const uint32_t* ids, size_t count) : m_dir(dir), m_ids(ids), m_count(count) {}
    size_t size() const { return m_count; }
    Iter begin() const { return Iter(m_dir, m_ids); }
    Iter end() const { return Iter(m_dir, m_ids + m_count); }

   private:
    const DirImage* m_dir;
    const uint32_t* m_ids;
    size_t m_count;
  };
  StoredList StoredEntries() const;
  // The directory entry called `name` in the pending sibling tree, or null;
  // `searched` is false when the tree is out of order and cannot be searched.
  const uint8_t* Search(std::u16string_view name, bool& searched) const;
  mutable Kids kids_;
  // While the elements are pending: those made alone so far, which the full
  // set takes over when it is made.
  mutable Kids made_;
  mutable std::shared_ptr<const DirImage> pending_;
  mutable uint32_t entry_ = 0;  // the storage's own directory entry
  mutable bool damaged_ = false;
};

std::shared_ptr<Node> CloneTree(const Node& n);
// Makes dst hold a copy of src's content (class, bits, times, elements, bytes);
// dst keeps its name and its open count.
void AssignTree(Node& dst, const Node& src);

// Reads the directory of a compound file.
HRESULT ReadCompoundFile(std::shared_ptr<Source> src, std::shared_ptr<Node>& root);
// Writes the whole tree as a version-3 compound file to fd. With `adopt`
// (whose fd is fd), the streams whose bytes lie in that scratch file keep
// their place and the rest is written after its end.
HRESULT WriteCompoundFile(const Node& root, int fd, ScratchFile* adopt = nullptr);

FILETIME FileTimeNow();

}  // namespace vennora::storage::detail
