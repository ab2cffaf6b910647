// Reading and writing the MS-CFB format.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

#include "platform/storage/cfb_internal.h"

namespace vennora::storage::detail {

namespace {

constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
uint64_t Get64(const uint8_t* p) { return Get32(p) | (static_cast<uint64_t>(Get32(p + 4)) << 32); }
void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put64(uint8_t* p, uint64_t v) {
  Put32(p, static_cast<uint32_t>(v));
  Put32(p + 4, static_cast<uint32_t>(v >> 32));
}

GUID GetGuid(const uint8_t* p) {
  GUID g;
  g.Data1 = Get32(p);
  g.Data2 = Get16(p + 4);
  g.Data3 = Get16(p + 6);
  std::memcpy(g.Data4, p + 8, 8);
  return g;
}
void PutGuid(uint8_t* p, const GUID& g) {
  Put32(p, g.Data1);
  Put16(p + 4, g.Data2);
  Put16(p + 6, g.Data3);
  std::memcpy(p + 8, g.Data4, 8);
}
FILETIME GetFileTime(const uint8_t* p) { return FILETIME{Get32(p), Get32(p + 4)}; }
void PutFileTime(uint8_t* p, const FILETIME& t) {
  Put32(p, t.dwLowDateTime);
  Put32(p + 4, t.dwHighDateTime);
}

// Takes n little-endian table entries from the bytes at p.
void GetEntries(const uint8_t* p, size_t n, uint32_t* out) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, p, 4 * n);
  } else {
    for (size_t j = 0; j < n; ++j) out[j] = Get32(p + 4 * j);
  }
}

// Reads a sector of a table (FAT, mini FAT, directory); a sector cut short by
// the end of the file is filled with 0xFF (free entries).
bool ReadTableSector(const Image& im, uint32_t s, uint8_t* buf) {
  uint64_t off = im.SectorOffset(s);
  if (s > kMaxRegSect || off >= im.src->size) return false;
  uint64_t avail = std::min<uint64_t>(im.sectorSize, im.src->size - off);
  std::memset(buf, 0xFF, im.sectorSize);
  return im.src->ReadAt(off, buf, static_cast<size_t>(avail));
}

}  // namespace

char16_t UpperUnit(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
  if (c < 0xE0) return c;
  if (c <= 0xFE) return c == 0xF7 ? c : static_cast<char16_t>(c - 32);
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x17F) {
    // Latin Extended-A pairs: even upper, odd lower (with a few exceptions
    // that are left as they are).
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return static_cast<char16_t>(c & ~1u);
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c : static_cast<char16_t>(c - 1);
    return c;
  }
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return static_cast<char16_t>(c - 32);  // Greek
  if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 32);                // Cyrillic
  if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 80);
  if (c >= 0xFF41 && c <= 0xFF5A) return static_cast<char16_t>(c - 32);  // full-width Latin
  return c;
}

bool NameLess::operator()(const std::u16string& a, const std::u16string& b) const {
  if (a.size() != b.size()) return a.size() < b.size();
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    char16_t x = UpperUnit(a[i]), y = UpperUnit(b[i]);
    if (x != y) return x < y;
  }
  return false;
}

Source::~Source() {
  if (fd >= 0) ::close(fd);
}

HRESULT WriteErrorOf(int err) {
  return err == ENOSPC || err == EDQUOT || err == EFBIG ? STG_E_MEDIUMFULL : STG_E_WRITEFAULT;
}

bool Source::Changed() const {
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0) return true;
  return static_cast<uint64_t>(st.st_size) != size || st.st_mtim.tv_sec != mtimeSec || st.st_mtim.tv_nsec != mtimeNsec;
}

bool Source::ReadAt(uint64_t off, void* buf, size_t n) const {
  if (off > size || n > size - off) return false;
  if (fd < 0) {
    if (n) std::memcpy(buf, mem.data() + off, n);
    return true;
  }
  auto* p = static_cast<uint8_t*>(buf);
  while (n > 0) {
    ssize_t got = ::pread(fd, p, n, static_cast<off_t>(off));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got;
    off += static_cast<uint64_t>(got);
    n -= static_cast<size_t>(got);
  }
  return true;
}

uint32_t Image::FatSlow(uint32_t s) const {
  const uint32_t per = sectorSize / 4;
  size_t block = s / per;
  if (block >= fatBlocks.size()) return kFreeSect;
  if (!fatBlocks[block]) {
    // FAT sectors that lie one after another in the file, whole, are read
    // together.
    auto whole = [&](size_t b) {
      return fatSectors[b] <= kMaxRegSect && SectorOffset(fatSectors[b]) + sectorSize <= src->size;
    };
    size_t run = 1;
    if (whole(block)) {
      const size_t most = std::max<size_t>(1, (64 * 1024) >> sectorShift);
      while (run < most && block + run < fatBlocks.size() && !fatBlocks[block + run] &&
             fatSectors[block + run] == fatSectors[block] + run && whole(block + run))
        ++run;
    }
    std::unique_ptr<uint8_t[]> buf(new uint8_t[run * sectorSize]);  // filled by the read
    if (run > 1 && src->ReadAt(SectorOffset(fatSectors[block]), buf.get(), run * sectorSize)) {
      for (size_t k = 0; k < run; ++k) {
        auto entries = std::make_unique_for_overwrite<uint32_t[]>(per);
        GetEntries(&buf[k * sectorSize], per, entries.get());
        fatBlocks[block + k] = std::move(entries);
      }
    } else {
      auto entries = std::make_unique_for_overwrite<uint32_t[]>(per);
      if (ReadTableSector(*this, fatSectors[block], buf.get())) {
        GetEntries(buf.get(), per, entries.get());
      } else {
        std::fill(entries.get(), entries.get() + per, kFreeSect);
      }
      fatBlocks[block] = std::move(entries);
    }
  }
  return fatBlocks[block][s % per];
}

void LazyTable::Init(uint32_t sectorShift, uint32_t blockBytesShift, size_t aheadBlocks) {
  blockShift = std::max(blockBytesShift, sectorShift);
  ahead = std::max<size_t>(1, aheadBlocks);
  bytes.resize(sectors.size() << sectorShift);
  const size_t block = size_t{1} << blockShift;
  loaded.assign((bytes.size() + block - 1) / block, 0);
}

bool LazyTable::LoadBlocks(const Image& im, size_t block) {
  size_t last = block + 1;
  while (last < loaded.size() && last < block + ahead && !loaded[last]) ++last;
  const size_t perBlock = size_t{1} << (blockShift - im.sectorShift);
  const size_t end = std::min(sectors.size(), last * perBlock);
  const uint32_t ss = im.sectorSize;
  // Sectors that follow each other in the file are read together; the last
  // one of the file may be cut short (free entries). The chain's sectors
  // were seen to start inside the file.
  for (size_t i = block * perBlock; i < end;) {
    size_t j = i + 1;
    while (j < end && sectors[j] == sectors[j - 1] + 1) ++j;
    const uint64_t off = im.SectorOffset(sectors[i]);
    const uint64_t want = static_cast<uint64_t>(j - i) * ss;
    const uint64_t len = std::min<uint64_t>(want, im.src->size - off);
    if (!im.src->ReadAt(off, bytes.data() + i * ss, static_cast<size_t>(len))) return false;
    std::memset(bytes.data() + i * ss + len, 0xFF, static_cast<size_t>(want - len));
    i = j;
  }
  std::fill(loaded.begin() + static_cast<std::ptrdiff_t>(block), loaded.begin() + static_cast<std::ptrdiff_t>(last), 1);
  return true;
}

HRESULT Image::Chain(uint32_t start, uint64_t need, std::vector<uint32_t>& out) {
  out.clear();
  if (need > fatEntries) return STG_E_DOCFILECORRUPT;
  out.resize(static_cast<size_t>(need));
  uint32_t* const found = out.data();
  auto fail = [&](size_t k) {
    out.resize(k);
    return STG_E_DOCFILECORRUPT;
  };
  LoopCheck loops(&fatMarks, static_cast<size_t>(fatEntries));
  uint32_t s = start;
  for (size_t k = 0; k < need; ++k) {
    if (s >= fatEntries || SectorOffset(s) >= src->size || loops.Loops(found, k, s)) return fail(k);
    found[k] = s;
    s = Fat(s);
  }
  return S_OK;
}

HRESULT Image::FindMiniSector(uint64_t k) {
  if (FAILED(miniStatus)) return miniStatus;
  const uint64_t total = (miniSize + sectorSize - 1) >> sectorShift;
  if (total > fatEntries) return miniStatus = STG_E_DOCFILECORRUPT;
  if (k >= total) return STG_E_DOCFILECORRUPT;
  if (miniSectors.empty()) miniSectorsCheck = LoopCheck(&miniSectorsMarks, static_cast<size_t>(fatEntries));
  while (miniSectors.size() <= k) {
    const uint32_t s = miniSectors.empty() ? miniStart : Fat(miniSectors.back());
    if (s >= fatEntries || SectorOffset(s) >= src->size ||
        miniSectorsCheck.Loops(miniSectors.data(), miniSectors.size(), s))
      return miniStatus = STG_E_DOCFILECORRUPT;
    miniSectors.push_back(s);
  }
  return S_OK;
}

HRESULT Image::StreamRuns(uint32_t start, uint64_t size, bool mini, std::vector<Run>& runs) {
  runs.clear();
  if (size == 0) return S_OK;
  auto add = [&](uint64_t off, uint64_t len) {
    if (!runs.empty() && runs.back().off + runs.back().len == off)
      runs.back().len += len;
    else
      runs.push_back(Run{off, len});
  };
  if (!mini) {
    uint64_t n = (size + sectorSize - 1) >> sectorShift;
    std::vector<uint32_t> chain;
    HRESULT hr = Chain(start, n, chain);
    if (FAILED(hr)) return hr;
    uint64_t left = size;
    for (uint32_t s : chain) {
      uint64_t len = std::min<uint64_t>(left, sectorSize);
      add(SectorOffset(s), len);
      left -= len;
    }
  } else {
    uint64_t n = (size + 63) / 64;
    if (n > MiniFatEntries()) return STG_E_DOCFILECORRUPT;
    // The sectors passed (those of a stream below the usual cutoff fit on
    // the stack).
    uint32_t few[64];
    std::vector<uint32_t> many;
    uint32_t* passed = few;
    if (n > 64) {
      many.resize(static_cast<size_t>(n));
      passed = many.data();
    }
    LoopCheck loops(&miniMarks, MiniFatEntries());
    uint64_t left = size;
    uint32_t m = start;
    for (uint64_t i = 0; i < n; ++i) {
      if (m >= MiniFatEntries() || loops.Loops(passed, static_cast<size_t>(i), m)) return STG_E_DOCFILECORRUPT;
      passed[i] = m;
      uint64_t pos = static_cast<uint64_t>(m) * 64;
      if (pos + 64 > miniSize && pos + std::min<uint64_t>(left, 64) > miniSize) return STG_E_DOCFILECORRUPT;
      uint64_t k = pos >> sectorShift;
      if (k >= miniSectors.size()) {
        HRESULT hr = FindMiniSector(k);
        if (FAILED(hr)) return hr;
      }
      uint64_t len = std::min<uint64_t>(left, 64);
      add(SectorOffset(miniSectors[k]) + (pos & (sectorSize - 1)), len);
      left -= len;
      m = MiniFat(m);
    }
  }
  for (const Run& r : runs)
    if (r.off > src->size || r.len > src->size - r.off) return STG_E_DOCFILECORRUPT;
  return S_OK;
}

HRESULT StreamData::Resolve() {
  if (!InFile() || resolved) return S_OK;
  HRESULT hr = image->StreamRuns(start, fileSize, mini, runs);
  if (FAILED(hr)) return hr;
  resolved = true;
  return S_OK;
}

HRESULT StreamData::CheckSource() const {
  // Bytes another program wrote over the file are not taken for the
  // stream's (a save would carry them into the notebook).
  return InFile() && image->src->Changed() ? STG_E_SHAREVIOLATION : S_OK;
}

HRESULT StreamData::ReadAt(uint64_t pos, void* buf, size_t n) {
  if (n == 0) return S_OK;
  if (InScratch()) {
    if (pos > scratchSize || n > scratchSize - pos) return STG_E_READFAULT;
    return ReadScratch(*this, pos, buf, n) ? S_OK : STG_E_READFAULT;
  }
  if (!InFile()) {
    if (pos > bytes.size() || n > bytes.size() - pos) return STG_E_READFAULT;
    std::memcpy(buf, bytes.data() + pos, n);
    return S_OK;
  }
  HRESULT hr = Resolve();
  if (FAILED(hr)) return hr;
  auto* out = static_cast<uint8_t*>(buf);
  // Find the run that holds pos.
  uint64_t base = 0;
  size_t i = 0;
  if (runs.size() > 1) {
    // Runs are contiguous in stream order; a linear scan is fine for the
    // usual few runs, a binary search over prefix sums would not pay off.
    while (i < runs.size() && base + runs[i].len <= pos) base += runs[i++].len;
  }
  while (n > 0) {
    if (i >= runs.size()) return STG_E_READFAULT;
    uint64_t within = pos - base;
    size_t take = static_cast<size_t>(std::min<uint64_t>(n, runs[i].len - within));
    if (!image->src->ReadAt(runs[i].off + within, out, take)) return STG_E_READFAULT;
    out += take;
    n -= take;
    pos += take;
    base += runs[i].len;
    ++i;
  }
  return S_OK;
}

std::shared_ptr<Node> CloneTree(const Node& n) {
  auto c = std::make_shared<Node>();
  c->name = n.name;
  AssignTree(*c, n);
  return c;
}

void AssignTree(Node& dst, const Node& src) {
  if (&dst == &src) return;
  dst.isStorage = src.isStorage;
  dst.clsid = src.clsid;
  dst.stateBits = src.stateBits;
  dst.ctime = src.ctime;
  dst.mtime = src.mtime;
  dst.data = src.data;
  dst.CopyKidsFrom(src);
}

void Node::CopyKidsFrom(const Node& src) {
  if (src.pending_) {
    Kids made;
    for (const auto& [name, kid] : src.made_) made.emplace(name, CloneTree(*kid));
    SetPending(src.pending_, src.entry_);
    damaged_ = src.damaged_;
    made_ = std::move(made);
    return;
  }
  Kids copy;
  for (const auto& [name, kid] : src.kids_) copy.emplace(name, CloneTree(*kid));
  kids_ = std::move(copy);
  pending_.reset();
  damaged_ = src.damaged_;
}

FILETIME FileTimeNow() {
  using namespace std::chrono;
  auto t = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
  uint64_t ft = static_cast<uint64_t>(t / 100) + 116444736000000000ULL;
  return FILETIME{static_cast<DWORD>(ft), static_cast<DWORD>(ft >> 32)};
}

// A directory as read. The entries of a storage are checked the first time
// its elements are asked for (the root's at the open); the elements are
// made from them as they are asked for.
struct DirImage {
  mutable LazyTable dir;
  std::shared_ptr<Image> im;
  uint64_t fileSectors = 0;
  // For each entry that tops a sibling tree: whether the tree is in name
  // order (as written), so that a name can be searched for in it.
  mutable std::vector<bool> ordered;
  // The units of each checked entry's name (those before the first zero).
  mutable std::vector<uint8_t> units;
  // Entries met in the storages checked so far (1), or handed out by a
  // walk down a storage's tree before its check (2, with the storage in
  // `claimedBy`, made when first needed): none may be met twice, but for
  // a claimed entry met again in its own storage's check.
  enum : uint8_t { kNotSeen, kSeen, kClaimed };
  mutable std::vector<uint8_t> seen;
  mutable std::vector<uint32_t> claimedBy;
  // For each storage entry: whether its elements were checked, and how
  // deep it lies (known once its parent is checked).
  enum : uint8_t { kUnchecked, kSound, kDamaged };
  mutable std::vector<uint8_t> state;
  mutable std::vector<uint16_t> depth;
  // Room for the walks of the checks.
  mutable std::vector<uint32_t> path, members;
  // The children of each checked storage: `membersCount[id]` ids from
  // `memberIds[membersAt[id]]` on (in name order).
  mutable std::vector<uint32_t> memberIds;
  mutable std::vector<uint32_t, UninitAlloc<uint32_t>> membersAt, membersCount;

  size_t Entries() const { return dir.Size() / 128; }
  // Reads the block of the directory that holds entry id if it is not read
  // yet; false when it cannot be read. An entry is read before it is looked
  // at: those of a storage when they are checked.
  bool LoadEntry(uint32_t id) const { return dir.Load(*im, static_cast<size_t>(id) * 128); }
  const uint8_t* Entry(uint32_t id) const { return dir.bytes.data() + static_cast<size_t>(id) * 128; }
  uint32_t Id(const uint8_t* e) const { return static_cast<uint32_t>(static_cast<size_t>(e - dir.bytes.data()) / 128); }
  size_t NameUnits(const uint8_t* e) const { return units[Id(e)]; }
  // The node of a checked entry (without its elements).
  std::shared_ptr<Node> Make(const uint8_t* e) const;
  // Checks the elements of the storage entry `id` once: the sibling tree of
  // its children and each child's entry.
  HRESULT CheckStorage(uint32_t id) const;
  bool Unchecked(uint32_t id) const { return state[id] == kUnchecked; }
  // The entry called `name` among the children of the storage entry
  // `storage`, found by walking down its sibling tree as a search tree
  // without checking the rest of it, or null when the walk does not find it
  // (then only the storage's check can answer). The entry found is checked.
  const uint8_t* Descend(uint32_t storage, std::u16string_view name) const;

 private:
  HRESULT CheckTree(uint32_t id) const;
};

namespace {

// The eight bytes at p read little-endian (four units of a name, unit k in
// bits 16k to 16k + 15).
uint64_t UnitWord(const uint8_t* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  if constexpr (std::endian::native != std::endian::little) w = __builtin_bswap64(w);
  return w;
}

// The name of a directory entry: its units up to the first zero.
size_t EntryName(const uint8_t* e, char16_t (&out)[32]) {
  uint16_t nameLen = Get16(e + 64);
  size_t n = 0;
  for (int i = 0; i + 1 < nameLen / 2; ++i) {
    char16_t c = Get16(e + 2 * i);
    if (c == 0) break;
    out[n++] = c;
  }
  return n;
}

// UpperUnit with the common case (ASCII) inline.
inline char16_t FoldUnit(char16_t c) {
  if (c < 0x80) return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
  return UpperUnit(c);
}

// The number of units in an entry's name: those before the first zero (at
// most one less than the stored length counts, and 31).
size_t EntryNameLength(const uint8_t* e) {
  const size_t most = std::min<size_t>(Get16(e + 64) / 2, 32);
  const size_t limit = most > 0 ? most - 1 : 0;
  if constexpr (std::endian::native == std::endian::little) {
    // Four units at a time, within the 64 bytes of the name field: the
    // lowest unit that is zero is flagged first.
    for (size_t n = 0; n < limit; n += 4) {
      uint64_t w;
      std::memcpy(&w, e + 2 * n, 8);
      const uint64_t zero = (w - 0x0001000100010001ull) & ~w & 0x8000800080008000ull;
      if (zero) return std::min(limit, n + static_cast<size_t>(std::countr_zero(zero) >> 4));
    }
    return limit;
  }
  size_t n = 0;
  while (n < limit && (e[2 * n] | e[2 * n + 1])) ++n;
  return n;
}

// Orders two names as NameLess does (negative, zero or positive): n units
// of `x` (read through xAt) against the units of y.
template <class XAt, class YAt>
int CompareUnits(size_t nx, XAt xAt, size_t ny, YAt yAt) {
  if (nx != ny) return nx < ny ? -1 : 1;
  for (size_t i = 0; i < nx; ++i) {
    const char16_t x = xAt(i), y = yAt(i);
    if (x == y) continue;
    char16_t p = FoldUnit(x), q = FoldUnit(y);
    if (p != q) return p < q ? -1 : 1;
  }
  return 0;
}

// Orders a name and an entry's name (of `units` units) as NameLess does,
// reading the entry's units in place.
int CompareWithEntry(std::u16string_view name, const uint8_t* e, size_t units) {
  return CompareUnits(
      name.size(), [&](size_t i) { return name[i]; }, units,
      [&](size_t i) { return static_cast<char16_t>(Get16(e + 2 * i)); });
}

// Orders two entries' names (of na and nb units) as NameLess does.
int CompareNames(const uint8_t* a, size_t na, const uint8_t* b, size_t nb) {
  if (na != nb) return na < nb ? -1 : 1;
  // The units both names share as they are stored are passed over four at a
  // time (within the name fields, which hold 32 units): the units are
  // compared one by one from the first that differs.
  size_t from = na;
  for (size_t i = 0; i < na; i += 4) {
    const uint64_t diff = UnitWord(a + 2 * i) ^ UnitWord(b + 2 * i);
    if (diff == 0) continue;
    from = std::min(na, i + static_cast<size_t>(std::countr_zero(diff) >> 4));
    break;
  }
  return CompareUnits(
      na - from, [&](size_t i) { return static_cast<char16_t>(Get16(a + 2 * (from + i))); }, nb - from,
      [&](size_t i) { return static_cast<char16_t>(Get16(b + 2 * (from + i))); });
}

int CompareNames(const uint8_t* a, const uint8_t* b) {
  return CompareNames(a, EntryNameLength(a), b, EntryNameLength(b));
}

// Checks what a node is made from: the name's length, a name for every
// element but the root, a stream no larger than the file. nameUnits: the
// units of the name.
HRESULT CheckEntry(const uint8_t* e, uint64_t fileBytes, uint32_t sectorShift, size_t& nameUnits) {
  uint16_t nameLen = Get16(e + 64);
  if (nameLen > 64 || (nameLen & 1)) return STG_E_DOCFILECORRUPT;
  nameUnits = EntryNameLength(e);
  if (e[66] != 5 && nameUnits == 0) return STG_E_DOCFILECORRUPT;
  if (e[66] == 2) {
    // No stream holds more than the file's sectors; a larger size (up to
    // 2^64 - 1 in a version-4 file) would wrap the sector count.
    uint64_t size = sectorShift == 9 ? Get32(e + 120) : Get64(e + 120);
    if (size > fileBytes) return STG_E_DOCFILECORRUPT;
  }
  return S_OK;
}

}  // namespace

std::shared_ptr<Node> DirImage::Make(const uint8_t* e) const {
  auto n = std::make_shared<Node>();
  char16_t name[32];
  n->name.assign(name, EntryName(e, name));
  uint8_t type = e[66];
  n->isStorage = type == 1 || type == 5;
  n->clsid = GetGuid(e + 80);
  n->stateBits = Get32(e + 96);
  n->ctime = GetFileTime(e + 100);
  n->mtime = GetFileTime(e + 108);
  if (type == 2) {
    auto d = std::make_shared<StreamData>();
    d->image = im;
    d->start = Get32(e + 116);
    d->fileSize = im->sectorShift == 9 ? Get32(e + 120) : Get64(e + 120);
    d->mini = d->fileSize < im->miniCutoff;
    n->data = std::move(d);
  }
  return n;
}

// ---------------------------------------------------------------------------
// Reader

HRESULT ReadCompoundFile(std::shared_ptr<Source> src, std::shared_ptr<Node>& rootOut) {
  uint8_t h[512];
  if (src->size < 512 || !src->ReadAt(0, h, 512)) return STG_E_INVALIDHEADER;
  if (std::memcmp(h, kSignature, 8) != 0) return STG_E_FILEALREADYEXISTS;
  if (Get16(h + 28) != 0xFFFE) return STG_E_INVALIDHEADER;
  auto im = std::make_shared<Image>();
  im->src = src;
  im->sectorShift = Get16(h + 30);
  if (im->sectorShift != 9 && im->sectorShift != 12) return STG_E_INVALIDHEADER;
  if (Get16(h + 32) != 6) return STG_E_INVALIDHEADER;
  im->sectorSize = 1u << im->sectorShift;
  const uint32_t ss = im->sectorSize;
  if (src->size < ss) return STG_E_INVALIDHEADER;
  const uint64_t fileSectors = (src->size - ss + ss - 1) / ss;
  uint32_t numFat = Get32(h + 44);
  uint32_t firstDir = Get32(h + 48);
  im->miniCutoff = Get32(h + 56);
  uint32_t firstMiniFat = Get32(h + 60);
  uint32_t numMiniFat = Get32(h + 64);
  uint32_t firstDifat = Get32(h + 68);
  uint32_t numDifat = Get32(h + 72);
  if (numFat > fileSectors || numMiniFat > fileSectors || numDifat > fileSectors) return STG_E_DOCFILECORRUPT;

  // The FAT's own sectors, from the header's 109 entries and the DIFAT chain.
  std::vector<uint32_t> fatSectors;
  fatSectors.reserve(numFat);
  for (int i = 0; i < 109 && fatSectors.size() < numFat; ++i) fatSectors.push_back(Get32(h + 76 + 4 * i));
  {
    std::vector<uint8_t> buf(ss);
    uint32_t s = firstDifat;
    uint32_t seen = 0;
    while (fatSectors.size() < numFat) {
      if (s > kMaxRegSect || seen++ >= numDifat + 1 || !ReadTableSector(*im, s, buf.data()))
        return STG_E_DOCFILECORRUPT;
      for (uint32_t i = 0; i + 1 < ss / 4 && fatSectors.size() < numFat; ++i) fatSectors.push_back(Get32(&buf[4 * i]));
      s = Get32(&buf[ss - 4]);
    }
  }
  im->fatSectors = std::move(fatSectors);
  im->fatBlocks.resize(im->fatSectors.size());
  // Only sectors that lie in the file are reachable.
  im->fatEntries = std::min<uint64_t>(static_cast<uint64_t>(numFat) * (ss / 4), fileSectors);

  // The sectors of a table's chain (it stops at the end of chain), whose
  // bytes are read as they are needed.
  auto tableChain = [&](uint32_t start, LazyTable& table) -> HRESULT {
    std::vector<uint32_t>& seenSectors = table.sectors;
    seenSectors.clear();
    uint32_t s = start;
    LoopCheck loops(&im->fatMarks, static_cast<size_t>(im->fatEntries));
    // Sectors below this one lie whole in the file and have a FAT entry.
    const uint64_t limit = std::min<uint64_t>(im->fatEntries, (src->size - 1) >> im->sectorShift);
    while (s != kEndOfChain) {
      if (s >= im->fatEntries || loops.Loops(seenSectors.data(), seenSectors.size(), s)) return STG_E_DOCFILECORRUPT;
      seenSectors.push_back(s);
      if (im->SectorOffset(s) >= src->size) return STG_E_DOCFILECORRUPT;
      // Sectors that follow each other, as a table is mostly written, are
      // taken from their FAT sector at once: a chain that has only gone up
      // cannot come back to a sector it passed.
      size_t count = 0;
      const uint32_t* run = loops.SteppedBack() ? nullptr : im->FatRun(s, count);
      for (size_t k = 0; run && k < count && run[k] == s + 1 && s + 1 < limit; ++k) seenSectors.push_back(++s);
      s = im->Fat(s);
    }
    return S_OK;
  };

  auto image = std::make_shared<DirImage>();
  image->im = im;
  image->fileSectors = fileSectors;
  // The directory is read 16 KiB at a time, 64 KiB when its blocks follow
  // each other: the entries of one storage are mostly written together.
  HRESULT hr = tableChain(firstDir, image->dir);
  if (FAILED(hr)) return hr;
  image->dir.Init(im->sectorShift, 14, 4);
  const size_t numEntries = image->dir.Size() / 128;
  if (numEntries == 0) return STG_E_DOCFILECORRUPT;
  if (numMiniFat > 0 && firstMiniFat != kEndOfChain) {
    hr = tableChain(firstMiniFat, im->minifat);
    if (FAILED(hr)) return hr;
  }
  im->minifat.Init(im->sectorShift, 12, 1);

  if (!image->LoadEntry(0)) return STG_E_DOCFILECORRUPT;
  const uint8_t* e0 = image->Entry(0);
  if (e0[66] != 5) return STG_E_DOCFILECORRUPT;
  im->miniStart = Get32(e0 + 116);
  im->miniSize = im->sectorShift == 9 ? Get32(e0 + 120) : Get64(e0 + 120);

  // The root's entry is checked now; its elements, like those of every
  // other storage, when they are first listed, copied or changed. A name
  // asked for before that is found by walking down the root's sibling tree,
  // so that opening a file with many elements reads only the directory
  // blocks on the way to the elements used. The nodes are made when first
  // asked for.
  size_t rootUnits = 0;
  hr = CheckEntry(e0, fileSectors * ss, im->sectorShift, rootUnits);
  if (FAILED(hr)) return hr;
  image->ordered.assign(numEntries, false);
  image->units.assign(numEntries, 0);
  image->units[0] = static_cast<uint8_t>(rootUnits);
  image->seen.assign(numEntries, 0);
  image->seen[0] = DirImage::kSeen;
  image->state.assign(numEntries, DirImage::kUnchecked);
  image->depth.assign(numEntries, 0);
  image->membersAt.resize(numEntries);
  image->membersCount.resize(numEntries);
  std::shared_ptr<Node> root = image->Make(e0);
  root->isStorage = true;
  root->data.reset();
  root->SetPending(image, 0);
  rootOut = std::move(root);
  return S_OK;
}

HRESULT DirImage::CheckStorage(uint32_t id) const {
  if (state[id] == kUnchecked) state[id] = SUCCEEDED(CheckTree(id)) ? kSound : kDamaged;
  return state[id] == kSound ? S_OK : STG_E_DOCFILECORRUPT;
}

HRESULT DirImage::CheckTree(uint32_t storage) const {
  const size_t numEntries = Entries();
  const uint64_t fileBytes = fileSectors << im->sectorShift;
  const uint32_t top = Get32(Entry(storage) + 76);
  path.clear();
  members.clear();
  // The sibling tree in order: left side, entry, right side. Each entry is
  // met once in the whole directory (the seen marks), so the walk ends.
  uint32_t id = top;
  while (id != kNoStream || !path.empty()) {
    while (id != kNoStream) {
      if (id >= numEntries || !LoadEntry(id)) return STG_E_DOCFILECORRUPT;
      if (seen[id] != kNotSeen && (seen[id] != kClaimed || claimedBy[id] != storage)) return STG_E_DOCFILECORRUPT;
      seen[id] = kSeen;
      path.push_back(id);
      id = Get32(Entry(id) + 68);
    }
    const uint32_t at = path.back();
    path.pop_back();
    const uint8_t* e = Entry(at);
    if (e[66] != 1 && e[66] != 2) return STG_E_DOCFILECORRUPT;
    size_t nameUnits = 0;
    HRESULT hr = CheckEntry(e, fileBytes, im->sectorShift, nameUnits);
    if (FAILED(hr)) return hr;
    if (e[66] == 1) {
      if (depth[storage] + 1 > kMaxNesting) return STG_E_DOCFILECORRUPT;
      depth[at] = static_cast<uint16_t>(depth[storage] + 1);
    }
    members.push_back(at);
    units[at] = static_cast<uint8_t>(nameUnits);
    id = Get32(e + 72);
  }
  // No two elements of one storage may have the same name. A sibling tree
  // in name order (as written) shows that at a glance; any other is sorted.
  bool inOrder = true;
  for (size_t i = 1; i < members.size() && inOrder; ++i)
    inOrder = CompareNames(Entry(members[i - 1]), units[members[i - 1]], Entry(members[i]), units[members[i]]) < 0;
  if (top != kNoStream) ordered[top] = inOrder;
  if (!inOrder) {
    std::sort(members.begin(), members.end(), [&](uint32_t a, uint32_t b) {
      return CompareNames(Entry(a), units[a], Entry(b), units[b]) < 0;
    });
    for (size_t i = 1; i < members.size(); ++i)
      if (CompareNames(Entry(members[i - 1]), Entry(members[i])) == 0) return STG_E_DOCFILECORRUPT;
  }
  membersAt[storage] = static_cast<uint32_t>(memberIds.size());
  membersCount[storage] = static_cast<uint32_t>(members.size());
  memberIds.insert(memberIds.end(), members.begin(), members.end());
  return S_OK;
}

void Node::SetPending(std::shared_ptr<const DirImage> dir, uint32_t entry) {
  kids_.clear();
  made_.clear();
  entry_ = entry;
  damaged_ = false;
  pending_ = std::move(dir);
}

HRESULT Node::Check() const {
  if (damaged_) return STG_E_DOCFILECORRUPT;
  if (!pending_ || SUCCEEDED(pending_->CheckStorage(entry_))) return S_OK;
  damaged_ = true;
  return STG_E_DOCFILECORRUPT;
}

const uint8_t* DirImage::Descend(uint32_t storage, std::u16string_view name) const {
  const size_t numEntries = Entries();
  const uint64_t fileBytes = fileSectors << im->sectorShift;
  // A sibling tree as written is balanced: a walk longer than any such tree
  // of this directory can be tall (or one that loops) is given up.
  int steps = 2 * (std::bit_width(numEntries) + 1);
  for (uint32_t id = Get32(Entry(storage) + 76); id != kNoStream && steps-- > 0;) {
    if (id >= numEntries || id == storage || !LoadEntry(id)) return nullptr;
    const uint8_t* e = Entry(id);
    size_t nameUnits = 0;
    if ((e[66] != 1 && e[66] != 2) || FAILED(CheckEntry(e, fileBytes, im->sectorShift, nameUnits))) return nullptr;
    const int c = CompareWithEntry(name, e, nameUnits);
    if (c != 0) {
      id = Get32(e + (c < 0 ? 68 : 72));
      continue;
    }
    // An entry met in another storage's check, or handed out from another
    // storage, is in two places: only the check can say more.
    if (seen[id] == kSeen || (seen[id] == kClaimed && claimedBy[id] != storage)) return nullptr;
    if (e[66] == 1) {
      if (depth[storage] + 1 > kMaxNesting) return nullptr;
      depth[id] = static_cast<uint16_t>(depth[storage] + 1);
    }
    // Claimed, so that no storage checked later (the entry itself among
    // them) takes it as its own element.
    if (claimedBy.empty()) claimedBy.assign(numEntries, kNoStream);
    seen[id] = kClaimed;
    claimedBy[id] = storage;
    units[id] = static_cast<uint8_t>(nameUnits);
    return e;
  }
  return nullptr;
}

const uint8_t* Node::Search(std::u16string_view name, bool& searched) const {
  // A damaged storage is left to kids(), which has none.
  searched = false;
  if (!damaged_ && pending_->Unchecked(entry_)) {
    // A name found on the way down is the element's whatever the rest of
    // the tree holds; one not found there is looked for after the check.
    if (const uint8_t* e = pending_->Descend(entry_, name)) {
      searched = true;
      return e;
    }
  }
  if (FAILED(Check())) return nullptr;
  const DirImage& d = *pending_;
  const uint32_t top = Get32(d.Entry(entry_) + 76);
  searched = top == kNoStream || d.ordered[top];
  if (!searched) return nullptr;
  // The tree is checked (every id in range, no entry twice), so the walk
  // ends.
  for (uint32_t id = top; id != kNoStream;) {
    const uint8_t* e = d.Entry(id);
    int c = CompareWithEntry(name, e, d.NameUnits(e));
    if (c == 0) return e;
    id = Get32(e + (c < 0 ? 68 : 72));
  }
  return nullptr;
}

std::shared_ptr<Node> Node::Find(const std::u16string& name) const {
  if (pending_) {
    auto m = made_.find(name);
    if (m != made_.end()) return m->second;
    bool searched = false;
    const uint8_t* e = Search(name, searched);
    if (searched) {
      if (!e) return nullptr;
      std::shared_ptr<Node> n = pending_->Make(e);
      if (n->isStorage) n->SetPending(pending_, pending_->Id(e));
      made_.emplace(n->name, n);
      return n;
    }
  }
  auto it = kids().find(name);
  return it == kids_.end() ? nullptr : it->second;
}

bool Node::Lookup(const std::u16string& name, DWORD& type) const {
  if (pending_) {
    auto m = made_.find(name);
    if (m != made_.end()) {
      type = m->second->isStorage ? STGTY_STORAGE : STGTY_STREAM;
      return true;
    }
    bool searched = false;
    const uint8_t* e = Search(name, searched);
    if (searched) {
      if (e) type = e[66] == 1 ? STGTY_STORAGE : STGTY_STREAM;
      return e != nullptr;
    }
  }
  auto it = kids().find(name);
  if (it == kids_.end()) return false;
  type = it->second->isStorage ? STGTY_STORAGE : STGTY_STREAM;
  return true;
}

namespace {

// A hash of a name of n units stored little-endian at p, which names equal
// under NameLess share. Four ASCII units are folded and mixed in at a time.
uint64_t NameHash(const uint8_t* p, size_t n) {
  uint64_t h = 1469598103934665603ull ^ n;
  size_t i = 0;
  // Units past ASCII never fold to ASCII and the other way round: names
  // equal under NameLess take the same steps.
  for (; i + 4 <= n; i += 4) {
    uint64_t w;
    std::memcpy(&w, p + 2 * i, 8);
    if constexpr (std::endian::native != std::endian::little) w = __builtin_bswap64(w);  // unit k in bits 16k..
    if (w & 0xFF80FF80FF80FF80ull) break;
    // Lower-case letters ('a' to 'z') lose 0x20.
    const uint64_t lower = (w + 0x001F001F001F001Full) & ~(w + 0x0005000500050005ull) & 0x0080008000800080ull;
    h = (h ^ (w - (lower >> 2))) * 1099511628211ull;
  }
  for (; i < n; ++i) h = (h ^ FoldUnit(Get16(p + 2 * i))) * 1099511628211ull;
  // The high bits of the words reach the low bits of the result.
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  return h;
}

// Mixes the words of a name (four units each, the first unit in the low
// bits) into a hash.
class ExactHasher {
 public:
  explicit ExactHasher(size_t units) : m_h(0x9E3779B97F4A7C15ull ^ units) {}
  void Add(uint64_t w) {
    m_h = (m_h ^ w) * 0xFF51AFD7ED558CCDull;
    m_h ^= m_h >> 32;
  }
  uint64_t Result() const {
    uint64_t h = m_h ^ (m_h >> 29);
    h *= 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 32);
  }

 private:
  uint64_t m_h;
};

// A hash of a name's stored bytes (n units at p), without folding.
uint64_t ExactHash(const uint8_t* p, size_t n) {
  ExactHasher h(n);
  size_t i = 0;
  for (; i + 4 <= n; i += 4) h.Add(UnitWord(p + 2 * i));
  if (i < n) {
    uint64_t w = 0;
    for (size_t k = 0; i + k < n; ++k) w |= static_cast<uint64_t>(Get16(p + 2 * (i + k))) << (16 * k);
    h.Add(w);
  }
  return h.Result();
}

}  // namespace

Node::StoredList Node::StoredEntries() const {
  // The children of a checked storage, as its check found them.
  const DirImage& d = *pending_;
  return StoredList(&d, d.memberIds.data() + d.membersAt[entry_], d.membersCount[entry_]);
}

const uint8_t* Node::StoredList::Iter::operator*() const { return m_dir->Entry(*m_at); }

namespace {

// An open-addressed table of the entries by the hash of their names, at
// most half full.
template <class List>
void FillTable(const DirImage& d, const List& stored, uint64_t (*hash)(const uint8_t*, size_t),
               std::vector<const uint8_t*>& table) {
  size_t size = 16;
  while (size < 2 * stored.size()) size *= 2;
  table.assign(size, nullptr);
  for (const uint8_t* e : stored) {
    size_t at = hash(e, d.NameUnits(e)) & (size - 1);
    while (table[at]) at = (at + 1) & (size - 1);
    table[at] = e;
  }
}

}  // namespace

void Node::LookupAll(const std::vector<std::u16string_view>& names, std::vector<DWORD>& types) const {
  types.assign(names.size(), 0);
  if (!pending_ || names.size() < 8 || FAILED(Check())) {
    for (size_t i = 0; i < names.size(); ++i) {
      DWORD type = 0;
      if (Lookup(std::u16string(names[i]), type)) types[i] = type;
    }
    return;
  }
  // The stored entries go into a hash table once; each name is then one
  // probe.
  const DirImage& d = *pending_;
  const StoredList stored = StoredEntries();
  std::vector<const uint8_t*> table;
  auto fill = [&](uint64_t (*hash)(const uint8_t*, size_t)) { FillTable(d, stored, hash, table); };
  // The names' units as the directory stores them (little-endian).
  std::vector<std::vector<uint8_t>> swapped;
  if constexpr (std::endian::native != std::endian::little) {
    for (std::u16string_view name : names) {
      std::vector<uint8_t>& b = swapped.emplace_back(2 * name.size());
      for (size_t k = 0; k < name.size(); ++k) {
        b[2 * k] = static_cast<uint8_t>(name[k]);
        b[2 * k + 1] = static_cast<uint8_t>(name[k] >> 8);
      }
    }
  }
  auto bytesOf = [&](size_t i) {
    if constexpr (std::endian::native != std::endian::little) return static_cast<const uint8_t*>(swapped[i].data());
    return reinterpret_cast<const uint8_t*>(names[i].data());
  };
  auto found = [&](size_t i, const uint8_t* e) { types[i] = e[66] == 1 ? STGTY_STORAGE : STGTY_STREAM; };
  // Names are mostly asked for as they are stored: they are looked for by
  // their bytes first, and the others by their folded form.
  std::vector<size_t> others;
  fill(ExactHash);
  const size_t size = table.size();
  for (size_t i = 0; i < names.size(); ++i) {
    const size_t n = names[i].size();
    const uint8_t* bytes = bytesOf(i);
    size_t at = ExactHash(bytes, n) & (size - 1);
    for (; table[at]; at = (at + 1) & (size - 1))
      if (d.NameUnits(table[at]) == n && std::memcmp(bytes, table[at], 2 * n) == 0) break;
    if (table[at])
      found(i, table[at]);
    else
      others.push_back(i);
  }
  if (others.empty()) return;
  fill(NameHash);
  for (size_t i : others) {
    const std::u16string_view name = names[i];
    for (size_t at = NameHash(bytesOf(i), name.size()) & (size - 1); table[at]; at = (at + 1) & (size - 1)) {
      const size_t units = d.NameUnits(table[at]);
      if (units == name.size() && CompareWithEntry(name, table[at], units) == 0) {
        found(i, table[at]);
        break;
      }
    }
  }
}

void Node::Expand() const {
  if (FAILED(Check())) {
    // A damaged storage has no elements (Check() keeps saying so).
    made_.clear();
    pending_.reset();
    return;
  }
  const DirImage& d = *pending_;
  Kids made;
  // The check left the children in name order: each one goes at the end.
  for (const uint8_t* e : StoredEntries()) {
    std::shared_ptr<Node> n;
    if (!made_.empty()) {
      // An element made alone before is taken over as it is.
      char16_t units[32];
      auto m = made_.find(std::u16string(units, EntryName(e, units)));
      if (m != made_.end()) n = m->second;
    }
    if (!n) {
      n = d.Make(e);
      if (n->isStorage) n->SetPending(pending_, d.Id(e));
    }
    std::u16string key = n->name;
    made.emplace_hint(made.end(), std::move(key), std::move(n));
  }
  kids_ = std::move(made);
  made_.clear();
  pending_.reset();
}

// ---------------------------------------------------------------------------
// Writer

namespace {

class FileWriter {
 public:
  explicit FileWriter(int fd) : fd_(fd) { buf_.reserve(kBuf); }
  bool Put(const void* p, size_t n) {
    if (n >= kBuf) return Flush() && Raw(p, n);
    if (buf_.size() + n > kBuf && !Flush()) return false;
    auto* b = static_cast<const uint8_t*>(p);
    buf_.insert(buf_.end(), b, b + n);
    return true;
  }
  bool Zeros(size_t n) {
    static const uint8_t zero[512] = {};
    while (n > 0) {
      size_t k = std::min<size_t>(n, sizeof zero);
      if (!Put(zero, k)) return false;
      n -= k;
    }
    return true;
  }
  bool Flush() {
    bool ok = Raw(buf_.data(), buf_.size());
    buf_.clear();
    return ok;
  }
  int error() const { return err_; }

 private:
  static constexpr size_t kBuf = 1 << 20;
  bool Raw(const void* p, size_t n) {
    auto* b = static_cast<const uint8_t*>(p);
    while (n > 0) {
      ssize_t w = ::write(fd_, b, n);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        err_ = w < 0 ? errno : EIO;
        return false;
      }
      b += w;
      n -= static_cast<size_t>(w);
    }
    return true;
  }
  int fd_;
  int err_ = 0;
  std::vector<uint8_t> buf_;
};

struct OutEntry {
  const Node* node;
  uint32_t left = kNoStream, right = kNoStream, child = kNoStream;
  uint8_t color = 1;  // black
  uint32_t start = kEndOfChain;
  uint64_t size = 0;
  bool mini = false;
  bool adopted = false;  // the bytes stay where they are in the scratch file
};

// Links ids[lo, hi) (sorted) as a balanced binary tree; the nodes of the
// deepest level are red, all others black, which keeps every path's black
// count equal.
uint32_t BuildTree(std::vector<OutEntry>& es, const std::vector<uint32_t>& ids, size_t lo, size_t hi, int depth,
                   int maxDepth) {
  if (lo >= hi) return kNoStream;
  size_t mid = lo + (hi - lo) / 2;
  OutEntry& e = es[ids[mid]];
  e.color = (depth == maxDepth && maxDepth > 0) ? 0 : 1;
  uint32_t l = BuildTree(es, ids, lo, mid, depth + 1, maxDepth);
  uint32_t r = BuildTree(es, ids, mid + 1, hi, depth + 1, maxDepth);
  es[ids[mid]].left = l;
  es[ids[mid]].right = r;
  return ids[mid];
}

int TreeDepth(size_t n) {
  int d = -1;
  while (n > 0) {
    n /= 2;
    ++d;
  }
  return d;
}

}  // namespace

HRESULT WriteCompoundFile(const Node& root, int fd, ScratchFile* adopt) {
  constexpr uint32_t ss = 512;
  // Entries in breadth-first order of storages; the children of one storage
  // get consecutive ids.
  std::vector<OutEntry> es;
  es.push_back(OutEntry{&root});
  for (size_t i = 0; i < es.size(); ++i) {
    const Node* n = es[i].node;
    if (!n->isStorage) continue;
    // A storage whose entries in the file it was read from are damaged is
    // not written as if it were empty: the save fails.
    HRESULT sound = n->Check();
    if (FAILED(sound)) return sound;
    if (n->kids().empty()) continue;
    std::vector<uint32_t> ids;
    for (const auto& kv : n->kids()) {
      ids.push_back(static_cast<uint32_t>(es.size()));
      es.push_back(OutEntry{kv.second.get()});
    }
    es[i].child = BuildTree(es, ids, 0, ids.size(), 0, TreeDepth(ids.size()));
  }
  if (es.size() >= kNoStream) return STG_E_DOCFILETOOLARGE;

  // Sizes and places. Sectors before firstFree belong to the scratch file
  // being completed.
  const uint64_t firstFree = adopt ? (adopt->end - 512) / ss : 0;
  std::vector<const StreamData*> adoptedData;
  uint64_t miniBytes = 0;
  uint64_t bigSectors = 0;
  for (size_t i = 1; i < es.size(); ++i) {
    OutEntry& e = es[i];
    if (e.node->isStorage) {
      e.start = 0;
      continue;
    }
    e.size = e.node->data ? e.node->data->Size() : 0;
    if (e.size == 0) continue;
    if (e.size > kMaxStreamSize) return STG_E_DOCFILETOOLARGE;
    if (e.size < kMiniStreamCutoff) {
      e.mini = true;
      e.start = static_cast<uint32_t>(miniBytes / 64);
      miniBytes += (e.size + 63) & ~uint64_t{63};
    } else if (adopt && e.node->data->scratch.get() == adopt &&
               std::find(adoptedData.begin(), adoptedData.end(), e.node->data.get()) == adoptedData.end()) {
      // Bytes shared by two elements are adopted for the first only; the
      // second gets a copy, so that no sector is in two chains.
      e.adopted = true;
      adoptedData.push_back(e.node->data.get());
    } else {
      bigSectors += (e.size + ss - 1) / ss;
    }
  }
  const uint64_t miniSectors = (miniBytes + ss - 1) / ss;
  const uint64_t miniCount = miniBytes / 64;
  const uint64_t dirSectors = (es.size() + 3) / 4;
  const uint64_t miniFatSectors = (miniCount * 4 + ss - 1) / ss;
  const uint64_t data = bigSectors + miniSectors + dirSectors + miniFatSectors;
  uint64_t fatSectors = 0, difatSectors = 0;
  for (;;) {
    uint64_t f = (firstFree + data + fatSectors + difatSectors + 127) / 128;
    uint64_t x = f > 109 ? (f - 109 + 126) / 127 : 0;
    if (f == fatSectors && x == difatSectors) break;
    fatSectors = f;
    difatSectors = x;
  }
  const uint64_t total = firstFree + data + fatSectors + difatSectors;
  if (total >= kMaxRegSect) return STG_E_DOCFILETOOLARGE;

  std::vector<uint32_t> fat(static_cast<size_t>(fatSectors * 128), kFreeSect);
  uint32_t cursor = static_cast<uint32_t>(firstFree);
  auto chain = [&](uint64_t n) -> uint32_t {
    if (n == 0) return kEndOfChain;
    uint32_t first = cursor;
    for (uint64_t k = 0; k < n; ++k, ++cursor) fat[cursor] = (k + 1 == n) ? kEndOfChain : cursor + 1;
    return first;
  };
  for (size_t i = 1; i < es.size(); ++i) {
    OutEntry& e = es[i];
    if (e.node->isStorage || e.size == 0 || e.mini) continue;
    if (!e.adopted) {
      e.start = chain((e.size + ss - 1) / ss);
      continue;
    }
    // Chain the sectors of the scratch extents in stream order.
    uint64_t need = (e.size + ss - 1) / ss;
    uint32_t prev = kEndOfChain;
    for (const Run& r : e.node->data->extents) {
      for (uint64_t k = 0; k < r.len / ss && need > 0; ++k, --need) {
        auto sector = static_cast<uint32_t>((r.off - 512) / ss + k);
        if (prev == kEndOfChain)
          e.start = sector;
        else
          fat[prev] = sector;
        prev = sector;
      }
    }
    if (need > 0) return STG_E_WRITEFAULT;
    fat[prev] = kEndOfChain;
  }
  es[0].start = chain(miniSectors);
  es[0].size = miniBytes;
  const uint32_t firstDir = chain(dirSectors);
  const uint32_t firstMiniFat = chain(miniFatSectors);
  const uint32_t firstFat = cursor;
  for (uint64_t k = 0; k < fatSectors; ++k) fat[cursor++] = kFatSect;
  const uint32_t firstDifat = difatSectors ? cursor : kEndOfChain;
  for (uint64_t k = 0; k < difatSectors; ++k) fat[cursor++] = kDifSect;

  FileWriter w(fd);
  auto fail = [&]() { return WriteErrorOf(w.error()); };
  if (adopt && ::lseek(fd, static_cast<off_t>(adopt->end), SEEK_SET) < 0) return STG_E_SEEKERROR;

  // Header.
  uint8_t h[512] = {};
  std::memcpy(h, kSignature, 8);
  Put16(h + 24, 0x003E);
  Put16(h + 26, 3);
  Put16(h + 28, 0xFFFE);
  Put16(h + 30, 9);
  Put16(h + 32, 6);
  Put32(h + 44, static_cast<uint32_t>(fatSectors));
  Put32(h + 48, firstDir);
  Put32(h + 56, kMiniStreamCutoff);
  Put32(h + 60, miniFatSectors ? firstMiniFat : kEndOfChain);
  Put32(h + 64, static_cast<uint32_t>(miniFatSectors));
  Put32(h + 68, firstDifat);
  Put32(h + 72, static_cast<uint32_t>(difatSectors));
  for (int i = 0; i < 109; ++i)
    Put32(h + 76 + 4 * i, static_cast<uint64_t>(i) < fatSectors ? firstFat + static_cast<uint32_t>(i) : kFreeSect);
  // A completed scratch file gets its header last, in the gap left for it.
  if (!adopt && !w.Put(h, sizeof h)) return fail();

  // Stream bytes, copied in slices so that streams still in their old file
  // need no full copy in memory.
  std::vector<uint8_t> slice;
  auto copyStream = [&](StreamData& d, uint64_t size) -> HRESULT {
    int inFd = -1;
    const std::vector<Run>* ranges = nullptr;
    HRESULT where = size >= kScratchThreshold ? d.FileRanges(inFd, ranges) : S_FALSE;
    if (FAILED(where)) return where;
    if (where == S_OK) {
      // Bytes already in a file are copied by the kernel.
      if (!w.Flush()) return fail();
      if (!CopyFileRanges(inFd, *ranges, size, fd)) return WriteErrorOf(errno);
      return S_OK;
    }
    if (!d.InFile() && !d.InScratch()) return w.Put(d.bytes.data(), static_cast<size_t>(size)) ? S_OK : fail();
    if (HRESULT hr = d.CheckSource(); FAILED(hr)) return hr;
    slice.resize(std::min<uint64_t>(size, 1 << 20));
    for (uint64_t pos = 0; pos < size;) {
      size_t n = static_cast<size_t>(std::min<uint64_t>(slice.size(), size - pos));
      HRESULT hr = d.ReadAt(pos, slice.data(), n);
      if (FAILED(hr)) return hr;
      if (!w.Put(slice.data(), n)) return fail();
      pos += n;
    }
    return S_OK;
  };
  for (size_t i = 1; i < es.size(); ++i) {
    OutEntry& e = es[i];
    if (e.node->isStorage || e.size == 0 || e.mini || e.adopted) continue;
    HRESULT hr = copyStream(*e.node->data, e.size);
    if (FAILED(hr)) return hr;
    if (!w.Zeros(static_cast<size_t>((ss - e.size % ss) % ss))) return fail();
  }
  for (size_t i = 1; i < es.size(); ++i) {
    OutEntry& e = es[i];
    if (!e.mini) continue;
    HRESULT hr = copyStream(*e.node->data, e.size);
    if (FAILED(hr)) return hr;
    if (!w.Zeros(static_cast<size_t>((64 - e.size % 64) % 64))) return fail();
  }
  if (!w.Zeros(static_cast<size_t>(miniSectors * ss - miniBytes))) return fail();

  // Directory.
  for (size_t i = 0; i < dirSectors * 4; ++i) {
    uint8_t d[128] = {};
    if (i < es.size()) {
      const OutEntry& e = es[i];
      const Node& n = *e.node;
      std::u16string name = i == 0 ? u"Root Entry" : n.name;
      size_t chars = std::min(name.size(), kMaxNameChars);
      for (size_t c = 0; c < chars; ++c) Put16(d + 2 * c, name[c]);
      Put16(d + 64, static_cast<uint16_t>((chars + 1) * 2));
      d[66] = i == 0 ? 5 : (n.isStorage ? 1 : 2);
      d[67] = e.color;
      Put32(d + 68, e.left);
      Put32(d + 72, e.right);
      Put32(d + 76, e.child);
      if (n.isStorage) {
        PutGuid(d + 80, n.clsid);
        Put32(d + 96, n.stateBits);
        if (i != 0) PutFileTime(d + 100, n.ctime);
        PutFileTime(d + 108, n.mtime);
      } else {
        Put32(d + 96, n.stateBits);
      }
      Put32(d + 116, e.start);
      Put64(d + 120, e.size);
    } else {
      Put32(d + 68, kNoStream);
      Put32(d + 72, kNoStream);
      Put32(d + 76, kNoStream);
    }
    if (!w.Put(d, sizeof d)) return fail();
  }

  // Mini FAT: each mini stream's sectors are consecutive.
  {
    std::vector<uint8_t> mf(static_cast<size_t>(miniFatSectors * ss), 0xFF);
    for (size_t i = 1; i < es.size(); ++i) {
      const OutEntry& e = es[i];
      if (!e.mini) continue;
      uint64_t n = (e.size + 63) / 64;
      for (uint64_t k = 0; k < n; ++k)
        Put32(&mf[(e.start + k) * 4], k + 1 == n ? kEndOfChain : static_cast<uint32_t>(e.start + k + 1));
    }
    if (!w.Put(mf.data(), mf.size())) return fail();
  }

  // FAT, then the DIFAT sectors for FAT sectors beyond the header's 109.
  {
    std::vector<uint8_t> fb(fat.size() * 4);
    for (size_t i = 0; i < fat.size(); ++i) Put32(&fb[4 * i], fat[i]);
    if (!w.Put(fb.data(), fb.size())) return fail();
    for (uint64_t k = 0; k < difatSectors; ++k) {
      uint8_t x[512];
      for (int j = 0; j < 127; ++j) {
        uint64_t idx = 109 + k * 127 + static_cast<uint64_t>(j);
        Put32(x + 4 * j, idx < fatSectors ? firstFat + static_cast<uint32_t>(idx) : kFreeSect);
      }
      Put32(x + 508, k + 1 == difatSectors ? kEndOfChain : firstDifat + static_cast<uint32_t>(k + 1));
      if (!w.Put(x, sizeof x)) return fail();
    }
  }
  if (!w.Flush()) return fail();
  if (adopt) {
    ssize_t put = ::pwrite(fd, h, sizeof h, 0);
    if (put != static_cast<ssize_t>(sizeof h)) return WriteErrorOf(put < 0 ? errno : ENOSPC);
  }
  return S_OK;
}

}  // namespace vennora::storage::detail
