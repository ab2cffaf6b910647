// The page format (docs/page-format.md): writing, reading and the text dump.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <optional>
#include <sstream>
#include <unordered_map>

#include "engines/grid/grid.h"
#include "engines/page/page_internal.h"
#include "platform/core/unicode.h"
#include "platform/storage/objidl.h"

namespace pageengine {
namespace {

constexpr char kMagic[4] = {'V', 'N', 'P', 'G'};
constexpr BYTE kRoleTree = 0, kRoleDocument = 1, kRoleData = 2;
constexpr size_t kMaxText = kMaxTextBytes;
// A value's key holds in its high word a plot or tuple dimension (1 to 3),
// an axis side (1 to 8) or a plot's function (1 to 10).
constexpr DWORD kMaxSubKey = 10, kMaxSideKey = 8;

// The places layout (docs/page-format.md): values in runs of twelve-byte
// slots, then the texts and rectangles, then the object heads; records and
// links are named by their place + 1. Read, and written when asked for, until
// it is fast enough to be the current format.
constexpr DWORD kPlacesFormat = 0x90000;

bool KnownFormat(DWORD code) {
  return code == PAGE_FORMAT_CURRENT || code == kPlacesFormat ||
         (code >= PAGE_FORMAT_OLDEST && code <= 0x70000 && (code & 0xFFFF) == 0);
}

// Appends to a string grown in steps; the string is cut to what was written
// when the writer goes.
class Writer {
 public:
  explicit Writer(std::string* out) : out_(out), pos_(out->size()) {}
  // Writes from the start over what the string holds, which is room already
  // there (not filled in again).
  static Writer Over(std::string* out) { return Writer(out, 0); }
  ~Writer() { out_->resize(pos_); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  void U8(BYTE v) { *Room(1) = static_cast<char>(v); }
  void U32(DWORD v) { std::memcpy(Room(4), &v, 4); }
  void I32(LONG v) { std::memcpy(Room(4), &v, 4); }
  void F64(double v) { std::memcpy(Room(8), &v, 8); }
  void Bytes(const void* p, size_t n) {
    if (n) std::memcpy(Room(n), p, n);
  }
  void Text(const std::string& s) {
    U32(static_cast<DWORD>(s.size()));
    Bytes(s.data(), s.size());
  }
  size_t Size() const { return pos_; }
  // A cursor with room for at least `n` bytes, written through and then
  // handed back to Close; bytes past the closing point are not kept.
  char* Open(size_t n) {
    if (out_->size() - pos_ < n) Grow(n);
    return out_->data() + pos_;
  }
  void Close(const char* at) { pos_ = static_cast<size_t>(at - out_->data()); }
  // The end of the room Open gave.
  char* End() { return out_->data() + out_->size(); }
  void PutU32(size_t at, DWORD v) { std::memcpy(out_->data() + at, &v, 4); }
  // The bytes written so far, from the start of the string.
  char* Data() { return out_->data(); }
  DWORD GetU32(size_t at) const {
    DWORD v;
    std::memcpy(&v, out_->data() + at, 4);
    return v;
  }

 private:
  // Room past the position for `n` bytes and a step more: the string's own
  // growth keeps the steps cheap, and only the step is filled in.
  void Grow(size_t n) { out_->resize(pos_ + n + 65536); }
  char* Room(size_t n) {
    if (out_->size() - pos_ < n) Grow(n);
    char* at = out_->data() + pos_;
    pos_ += n;
    return at;
  }
  Writer(std::string* out, size_t pos) : out_(out), pos_(pos) {}
  std::string* out_;
  size_t pos_;
};

class Reader {
 public:
  Reader(const unsigned char* p, size_t n) : p_(p), end_(p + n) {}
  bool U8(BYTE* v) { return Take(v, 1); }
  bool U32(DWORD* v) { return Take(v, 4); }
  bool I32(LONG* v) { return Take(v, 4); }
  bool F64(double* v) { return Take(v, 8); }
  bool Bytes(void* v, size_t n) { return Take(v, n); }
  bool Text(std::string* s) {
    DWORD n;
    if (!U32(&n) || n > kMaxText || n > Left()) return false;
    s->assign(reinterpret_cast<const char*>(p_), n);
    p_ += n;
    return true;
  }
  bool Skip(size_t n) {
    if (Left() < n) return false;
    p_ += n;
    return true;
  }
  bool SkipText() {
    DWORD n;
    return U32(&n) && n <= kMaxText && Skip(n);
  }
  size_t Left() const { return static_cast<size_t>(end_ - p_); }
  const unsigned char* At() const { return p_; }

 private:
  bool Take(void* v, size_t n) {
    if (Left() < n) return false;
    std::memcpy(v, p_, n);
    p_ += n;
    return true;
  }
  const unsigned char* p_;
  const unsigned char* end_;
};

// The bytes of a value that is not a text: the start of the value's union
// (a LONG, a double, two or four LONGs). Texts are 0: a length and the text.
size_t FixedSize(const AttrInfo& a) {
  switch (a.type) {
    case PAGE_TYPE_TEXT: return 0;
    case PAGE_TYPE_DOUBLE:
    case PAGE_TYPE_PAIR: return 8;
    case PAGE_TYPE_GUID:
    case PAGE_TYPE_RECT: return 16;
    default: return 4;
  }
}

// Per id, what the format needs of an attribute it holds (neither
// runtime-only nor an operation); looked up once per value, so kept small.
struct StoredAttr {
  WORD kinds = 0;  // bit k: a record of kind k may hold it (none: not stored)
  BYTE size = 0;  // FixedSize
  BYTE handle : 1 = 0;
  BYTE link : 7 = 0;  // a handle that may be a link (kLinkRules): its place + 1
};
static_assert(sizeof(StoredAttr) == 4);
static_assert(std::size(kLinkRules) < 128, "a link's place + 1 must fit StoredAttr::link");

// The rule a link id falls under; each id is in at most one rule.
constexpr BYTE LinkOfId(LONG id) {
  for (size_t k = 0; k < std::size(kLinkRules); ++k)
    if (static_cast<LONG>(kLinkRules[k].id) == id) return static_cast<BYTE>(k + 1);
  return 0;
}
constexpr bool LinkIdsDistinct() {
  for (size_t k = 0; k < std::size(kLinkRules); ++k)
    for (size_t j = k + 1; j < std::size(kLinkRules); ++j)
      if (kLinkRules[k].id == kLinkRules[j].id) return false;
  return true;
}
static_assert(LinkIdsDistinct());

// The ids a format holds, by id (kinds 0: not held); one table per format
// code, made when first asked for (the codes are few).
[[gnu::noinline]] const StoredAttr* StoredAttrs(DWORD format, size_t* count) {
  static auto* tables = new std::vector<std::pair<DWORD, std::vector<StoredAttr>>>;  // never destroyed
  for (const auto& [code, t] : *tables)
    if (code == format) {
      *count = t.size();
      return t.data();
    }
  LONG top = 0;
  for (const AttrInfo& a : AllAttrs()) top = std::max(top, a.id);
  std::vector<StoredAttr> t(static_cast<size_t>(top) + 1);
  for (const AttrInfo& a : AllAttrs()) {
    if (IsRuntimeAttr(a) || a.type == PAGE_TYPE_ACTION || AttrFormatSince(a.id) > format) continue;
    // A plot answers the ids of its line, symbol, solid and function.
    bool plotFacet = a.kind == PAGE_KIND_LINE || a.kind == PAGE_KIND_SYMBOL || a.kind == PAGE_KIND_SOLID ||
                     a.kind == PAGE_KIND_FUNCTION;
    WORD kinds = a.kind == 0 ? 0x7FFE : static_cast<WORD>((1u << a.kind) | (plotFacet ? 1u << PAGE_KIND_PLOT : 0));
    bool handle = a.type == PAGE_TYPE_HANDLE;
    StoredAttr& e = t[static_cast<size_t>(a.id)];
    e.kinds = kinds;
    e.size = static_cast<BYTE>(FixedSize(a));
    e.handle = handle;
    e.link = handle ? LinkOfId(a.id) : 0;
  }
  tables->emplace_back(format, std::move(t));
  *count = tables->back().second.size();
  return tables->back().second.data();
}

// Every stored id, whatever its format: what a stream may hold.
constexpr DWORD kAnyFormat = 0xFFFFFFFFu;

// How a format writes the values of each id, by the key's low word (every
// id, stored or not, so that a key needs no check of its range): the bytes a
// value of a slot copied whole takes in the stream (0: not written; 8: a key
// and four bytes; 12: a key and eight), or kWriteRect for a rectangle or
// class id (a key and the sixteen bytes its block holds), kWriteText for a
// text (a key, its length and its bytes). One table per format code, made
// when first asked for.
constexpr BYTE kWriteRect = 254, kWriteText = 255;
constexpr size_t kKeyIds = 0x10000;
// A table by key id of what `step` makes of each attribute a format holds
// (0 for the others), one per format code and step, made when first asked for.
template <class Step>
const BYTE* StepTable(DWORD format, Step step) {
  static auto* tables = new std::vector<std::pair<DWORD, std::vector<BYTE>>>;  // never destroyed
  for (const auto& [code, t] : *tables)
    if (code == format) return t.data();
  size_t n;
  const StoredAttr* stored = StoredAttrs(format, &n);
  std::vector<BYTE> t(kKeyIds);
  for (size_t id = 0; id < n && id < kKeyIds; ++id)
    if (stored[id].kinds) t[id] = step(stored[id]);
  tables->emplace_back(format, std::move(t));
  return tables->back().second.data();
}
const BYTE* WriteSteps(DWORD format) {
  return StepTable(format, [](const StoredAttr& a) {
    return a.size == 0 ? kWriteText : a.size == 16 ? kWriteRect : static_cast<BYTE>(4 + a.size);
  });
}

// How a format writes a key's value (WriteSteps).
class StoredLookup {
 public:
  explicit StoredLookup(DWORD format) : steps_(WriteSteps(format)) {}
  BYTE operator()(DWORD key) const { return steps_[key & 0xFFFF]; }

 private:
  const BYTE* steps_;
};

// Where records are written: a cursor into the writer's room, moved on by
// hand, which asks the writer for more only when what is left runs short.
class Cursor {
 public:
  explicit Cursor(Writer& w) : w_(w) { Reopen(0); }
  ~Cursor() { w_.Close(at); }
  Cursor(const Cursor&) = delete;
  Cursor& operator=(const Cursor&) = delete;
  // Room for `n` bytes at `at`.
  void Need(size_t n) {
    if (static_cast<size_t>(end_ - at) < n) [[unlikely]]
      Reopen(n);
  }
  // Where a byte lies, kept across growth.
  size_t Offset(const char* p) const { return static_cast<size_t>(p - base_); }
  char* At(size_t offset) const { return base_ + offset; }
  char* at = nullptr;

 private:
  [[gnu::noinline]] void Reopen(size_t n) {
    if (at) w_.Close(at);
    at = w_.Open(n);
    base_ = at - w_.Size();
    end_ = w_.End();
  }
  Writer& w_;
  char* base_ = nullptr;
  char* end_ = nullptr;
};

// Writes an object's record; its values are written from its slots, a key
// and a number at a time as they lie in the slot.
[[gnu::always_inline]] inline void WriteObject(Cursor& c, const StoredLookup& stored, const Object& o,
                                               PAGEHANDLE parent, BYTE role) {
  // Room for the record and every value but the texts, which make their own.
  constexpr size_t kMaxFixed = 4 + 16;
  const size_t n = o.attrs().size();
  c.Need(15 + n * kMaxFixed);
  char* at = c.at;
  const PAGEHANDLE id = o.handle();
  std::memcpy(at, &id, 4);
  at[4] = static_cast<char>(o.kind());
  std::memcpy(at + 5, &parent, 4);
  at[9] = static_cast<char>(role);
  at[10] = o.selected() ? 1 : 0;
  const size_t countAt = c.Offset(at + 11);
  at += 15;
  DWORD written = 0;
  static_assert(offsetof(Slot, v) == 4 && sizeof(Slot) == 12);
  for (const Slot *s = o.attrs().data(), *const last = s + n; s != last; ++s) {
    const BYTE step = stored(s->key);
    if (step < kWriteRect) [[likely]] {
      // The key and all eight bytes of the value, whether it is written or
      // not: the room is there, and what lies past the value (all of it, for
      // a value not written) is written over next or cut off.
      std::memcpy(at, s, 12);
      at += step;
      written += step != 0;
      continue;
    }
    ++written;
    if (step == kWriteRect) {
      std::memcpy(at, &s->key, 4);
      std::memcpy(at + 4, &s->v.rect.get(), 16);
      at += 20;
    } else {
      const std::string& text = s->v.s.str();
      c.at = at;
      c.Need(8 + text.size() + static_cast<size_t>(last - s - 1) * kMaxFixed);
      at = c.at;
      const DWORD len = static_cast<DWORD>(text.size());
      std::memcpy(at, &s->key, 4);
      std::memcpy(at + 4, &len, 4);
      if (len) std::memcpy(at + 8, text.data(), len);
      at += 8 + len;
    }
  }
  std::memcpy(c.At(countAt), &written, 4);
  c.at = at;
}

// Writes the records of an object (of parent `rootParent`) and of
// everything below it, in the order of PageObjects; returns how many. Each
// object's values lie in a block of their own: the walk asks for them and
// writes an object a few objects after it came to it, when they are at hand.
[[gnu::flatten]] DWORD WriteTree(Cursor& c, const StoredLookup& stored, Object& root, PAGEHANDLE rootParent) {
  constexpr size_t kAhead = 8;
  const Object* ring[kAhead];
  size_t seen = 0;
  auto write = [&](const Object& o) { WriteObject(c, stored, o, &o == &root ? rootParent : o.parent(), kRoleTree); };
  ForEachInTree(root, [&](const Object& o) {
    PrefetchValues(o);
    const Object*& slot = ring[seen++ % kAhead];
    if (seen > kAhead) write(*slot);
    slot = &o;
  });
  for (size_t k = seen > kAhead ? seen - kAhead : 0; k < seen; ++k) write(*ring[k % kAhead]);
  return static_cast<DWORD>(seen);
}

// A data object's own cells: columns with their used cells.
void WriteCells(Writer& w, const Object& data, DWORD id) {
  GRIDDATA grid = data.ownGrid();
  LONG lastCol = grid ? GridGetLastColumn(grid) : -1;
  LONG lastRow = grid ? GridGetLastRow(grid) : -1;
  bool empty = !grid || (lastCol == 0 && lastRow == 0 && GridGetColumnLength(grid, 0) == 0);
  DWORD cols = empty ? 0 : static_cast<DWORD>(lastCol + 1);
  w.U32(id);
  w.U32(cols);
  std::vector<GridCell> cells;
  for (DWORD c = 0; c < cols; ++c) {
    LONG len = GridGetColumnLength(grid, static_cast<LONG>(c));
    w.U32(static_cast<DWORD>(len));
    cells.assign(static_cast<size_t>(len), GridCell{});
    if (len) GridReadCells(grid, cells.data(), static_cast<LONG>(c), 0, len, 0);
    for (GridCell& cell : cells) {
      BYTE t = GridCellType(cell);
      if (t <= GRIDCELL_MAXINLINE) {
        w.U8(1);
        w.Text(std::string(reinterpret_cast<const char*>(cell.bytes), t));
      } else if (t == GRIDCELL_HEAPTEXT) {
        const char* text = static_cast<const char*>(GridCellTextData(cell));
        DWORD size = GridCellTextSize(cell);
        w.U8(1);
        w.Text(text && size ? std::string(text, strnlen(text, size)) : std::string());
        GridCellFreeText(cell);
      } else if (t == GRIDCELL_DOUBLE || t == GRIDCELL_LONG || t == GRIDCELL_DATETIME) {
        w.U8(2);
        w.Bytes(cell.bytes, 16);
      } else if (t == GRIDCELL_MISSING) {
        w.U8(3);
      } else {
        w.U8(0);
      }
    }
  }
}

// Scratch arrays of the last load, kept for the next one: a page of many
// objects would otherwise take and fault in fresh memory on every load.
template <class T>
class Spare {
 public:
  static void Take(std::vector<T>* v) {
    std::vector<T>& s = Get();
    if (s.capacity() > v->capacity()) v->swap(s);
  }
  static void Give(std::vector<T>* v) {
    std::vector<T>& s = Get();
    v->clear();
    if (v->capacity() > s.capacity() && v->capacity() * sizeof(T) <= kKeepBytes) v->swap(s);
  }

 private:
  static constexpr size_t kKeepBytes = size_t{16} << 20;
  static std::vector<T>& Get() {
    static auto* spare = new std::vector<T>;  // never destroyed
    return *spare;
  }
};

// Ids to indexes: open addressing over one array (ids are never 0, which
// marks a free place).
class HashedIds {
 public:
  HashedIds() = default;
  ~HashedIds() { Spare<std::pair<DWORD, DWORD>>::Give(&slots_); }
  HashedIds(const HashedIds&) = delete;
  HashedIds& operator=(const HashedIds&) = delete;
  // Made empty with room for `n` ids.
  void Start(size_t n) {
    size_t cap = 16;
    while (cap < n * 2) cap *= 2;
    Spare<std::pair<DWORD, DWORD>>::Take(&slots_);
    slots_.assign(cap, {0, 0});
    used_ = 0;
  }
  const DWORD* find(DWORD id) const {
    if (!used_) return nullptr;
    for (size_t i = Hash(id);; i = (i + 1) & (slots_.size() - 1)) {
      if (slots_[i].first == id) return &slots_[i].second;
      if (slots_[i].first == 0) return nullptr;
    }
  }
  void set(DWORD id, DWORD value) {
    if ((used_ + 1) * 2 > slots_.size()) Rehash(slots_.empty() ? 16 : slots_.size() * 2);
    for (size_t i = Hash(id);; i = (i + 1) & (slots_.size() - 1)) {
      if (slots_[i].first == id) {
        slots_[i].second = value;
        return;
      }
      if (slots_[i].first == 0) {
        slots_[i] = {id, value};
        ++used_;
        return;
      }
    }
  }

 private:
  size_t Hash(DWORD id) const { return (static_cast<size_t>(id) * 0x9E3779B97F4A7C15ull >> 20) & (slots_.size() - 1); }
  void Rehash(size_t cap) {
    std::vector<std::pair<DWORD, DWORD>> old;
    old.swap(slots_);
    slots_.assign(cap, {0, 0});
    used_ = 0;
    for (auto& e : old)
      if (e.first) set(e.first, e.second);
  }
  std::vector<std::pair<DWORD, DWORD>> slots_;
  size_t used_ = 0;
};

// Ids of a stream to indexes. A saved page's objects each had their own
// place in the objects' storage, and an id's low bits are that place: they find
// it in one array, where records that follow each other in the stream mostly
// lie side by side. Ids sharing a place (only in a made-up stream) and places
// too far out for the size of the stream go to a hashed table.
class IdMap {
 public:
  IdMap() {
    Kept().swap(direct_);
    Spare<DWORD>::Take(&used_);
  }
  ~IdMap() {
    // Left empty for the next use, and kept unless it grew too big.
    for (DWORD at : used_) direct_[at] = {};
    Spare<DWORD>::Give(&used_);
    if (direct_.size() * sizeof(Entry) <= kKeepBytes) Kept().swap(direct_);
  }
  IdMap(const IdMap&) = delete;
  IdMap& operator=(const IdMap&) = delete;
  // Made ready for about `n` ids.
  void Start(size_t n) {
    limit_ = std::min<size_t>(std::max<size_t>(size_t{1} << 16, n * 16), size_t{kHandleIndexMask} + 1);
    hashed_.Start(0);
  }
  const DWORD* find(DWORD id) const {
    size_t at = Place(id);
    if (at < direct_.size() && direct_[at].id == id) return &direct_[at].value;
    return hashed_.find(id);
  }
  // Adds an id; false when it is there already.
  bool insert(DWORD id, DWORD value) {
    size_t at = Place(id);
    if (at >= direct_.size() && at < limit_)
      direct_.resize(std::max(at + 1, std::min(limit_, direct_.size() * 2)));
    if (at < direct_.size()) {
      Entry& e = direct_[at];
      if (e.id == 0) {
        // Never held another: the id is nowhere else.
        used_.push_back(static_cast<DWORD>(at));
        e = {id, value};
        return true;
      }
      if (e.id == id) return false;
    }
    if (hashed_.find(id)) return false;
    hashed_.set(id, value);
    return true;
  }

 private:
  struct Entry {
    DWORD id = 0;
    DWORD value = 0;
  };
  static constexpr size_t kKeepBytes = size_t{16} << 20;
  static std::vector<Entry>& Kept() {
    static auto* kept = new std::vector<Entry>;  // never destroyed
    return *kept;
  }
  static size_t Place(DWORD id) { return id & kHandleIndexMask; }
  std::vector<Entry> direct_;  // all empty but the places in used_
  std::vector<DWORD> used_;
  size_t limit_ = 0;
  HashedIds hashed_;

 public:
  // find, for a stretch in which no id is added: what it reads first is
  // taken once.
  class Finder {
   public:
    explicit Finder(const IdMap& m) : direct_(m.direct_.data()), size_(m.direct_.size()), hashed_(&m.hashed_) {}
    const DWORD* operator()(DWORD id) const {
      size_t at = Place(id);
      if (at < size_ && direct_[at].id == id) return &direct_[at].value;
      return hashed_->find(id);
    }

   private:
    const Entry* direct_;
    size_t size_;
    const HashedIds* hashed_;
  };
};

// How the places layout writes the values of each id, by the key's low word
// (every id, so that a key needs no check of its range): not at all, as a
// number of four or eight bytes, as a handle (the place of the record it
// names), or with its bytes among the texts and rectangles.
enum : BYTE { kPlaceSkip, kPlaceNumber4, kPlaceNumber8, kPlaceHandle, kPlaceRect, kPlaceText };
const BYTE* PlaceSteps(DWORD format) {
  return StepTable(format, [](const StoredAttr& a) -> BYTE {
    return a.handle ? kPlaceHandle : a.size == 0 ? kPlaceText : a.size == 16 ? kPlaceRect
                                   : a.size == 8 ? kPlaceNumber8 : kPlaceNumber4;
  });
}

// An object's head in the places layout.
struct PlaceHead {
  DWORD id;  // its handle when written
  BYTE kind, role, selected, reserved;
  DWORD parent;  // the parent record's place + 1, 0 for none
  DWORD values;  // how many
};
static_assert(sizeof(PlaceHead) == 16 && std::is_trivial_v<PlaceHead>);

// Writes records in the places layout, in one walk of each tree (Write):
// each record's values go out as slots of twelve bytes as the walk comes to
// its object, its texts, rectangles and head aside, to follow the values. A
// record's head names its object's handle, and a table by the handle's place
// in the objects' storage gives the record. A parent comes before its
// children, so a head names its parent's place as it is written; a handle
// value may name a record still to come, so it goes out as the handle and is
// made the place of its record once every record is numbered (Finish). The
// work goes through local copies of the tables: what a write through a byte
// pointer could change is read again.
class PlaceWriter {
 public:
  PlaceWriter(Writer& w, DWORD format) : w_(w), steps_(PlaceSteps(format)) {
    std::swap(n_, Kept());
    fixups_.swap(KeptFixups());
    w.Bytes(kMagic, 4);
    w.U32(format);
    countsAt_ = w.Size();
    for (int k = 0; k < 4; ++k) w.U32(0);
  }
  ~PlaceWriter() {
    n_.count = 0;
    const size_t bytes = n_.room * sizeof(PlaceHead) + n_.placesSize * sizeof(DWORD);
    if (bytes <= kKeepBytes && n_.room >= Kept().room && n_.placesSize >= Kept().placesSize) std::swap(n_, Kept());
    std::free(n_.heads);
    std::free(n_.places);
    fixups_.clear();
    if (fixups_.capacity() * sizeof(size_t) <= kKeepBytes && fixups_.capacity() > KeptFixups().capacity())
      fixups_.swap(KeptFixups());
  }
  PlaceWriter(const PlaceWriter&) = delete;
  PlaceWriter& operator=(const PlaceWriter&) = delete;

  // Writes the records of an object and of everything below it that `keep`
  // keeps, in the order of PageObjects; the object's own record names no
  // parent.
  template <class Keep>
  [[gnu::flatten]] void Write(const Object& root, BYTE role, Keep keep) {
    Numbering n = n_;
    const BYTE* const steps = steps_;
    size_t values = values_;
    Cursor c(w_);
    ForEachInTree(const_cast<Object&>(root), [&](const Object& o) {
      if (!keep(o)) return;
      if (n.count == n.room) [[unlikely]]
        n = More(n);
      const PAGEHANDLE h = o.handle();
      const DWORD at = HandlePlace(h);
      if (at >= n.placesSize) [[unlikely]]
        n = MorePlaces(n, at);
      const DWORD parent = &o == &root ? 0 : n.PlaceOf(o.parent());
      const DWORD written = WriteValues(c, steps, o);
      values += written;
      n.heads[n.count] = {static_cast<DWORD>(h), static_cast<BYTE>(o.kind()), role, BYTE{o.selected()}, 0, parent,
                          written};
      ++n.count;
      n.places[at] = n.count;
    });
    n_ = n;
    values_ = values;
  }
  // A written object's place + 1 (0 for one not written).
  DWORD PlaceOf(PAGEHANDLE h) const { return n_.PlaceOf(h); }
  // Makes each handle value the place of the record it names, then writes
  // the texts, rectangles and heads.
  void Finish() {
    const Numbering n = n_;
    char* const out = w_.Data();
    for (const size_t at : fixups_) {
      PAGEHANDLE h;
      std::memcpy(&h, out + at, 4);
      const DWORD place = n.PlaceOf(h);
      std::memcpy(out + at, &place, 4);
    }
    w_.PutU32(countsAt_, n.count);
    w_.PutU32(countsAt_ + 4, static_cast<DWORD>(values_));
    w_.PutU32(countsAt_ + 8, static_cast<DWORD>(extras_.size()));
    w_.Bytes(extras_.data(), extras_.size());
    w_.Bytes(n.heads, size_t{n.count} * sizeof(PlaceHead));
  }

 private:
  // The records written, and room for more: kept from writer to writer,
  // never filled in ahead. `places` gives, by the place of an object's
  // handle in the objects' storage, the place + 1 of the record it was last
  // given, by this writer or one before (PlaceOf checks the record's head).
  struct Numbering {
    PlaceHead* heads = nullptr;
    DWORD count = 0;
    size_t room = 0;
    DWORD* places = nullptr;
    size_t placesSize = 0;
    [[gnu::always_inline]] DWORD PlaceOf(PAGEHANDLE h) const {
      const DWORD at = HandlePlace(h);
      if (at >= placesSize) return 0;
      const DWORD m = places[at];
      return m - 1 < count && heads[m - 1].id == h ? m : 0;
    }
  };
  // The bits of a slot's value the stream keeps, by step: four bytes of a
  // number or handle, eight of a wider number, none of the rest.
  static constexpr uint64_t kKeep[] = {0, 0xFFFFFFFFu, ~uint64_t{0}, 0xFFFFFFFFu, 0, 0};
  // Writes an object's values; returns how many. A handle goes out as it is,
  // noted for Finish.
  [[gnu::always_inline]] DWORD WriteValues(Cursor& c, const BYTE* steps, const Object& o) {
    const size_t count = o.attrs().size();
    c.Need(count * sizeof(Slot));
    char* at = c.at;
    char* const first = at;
    for (const Slot *s = o.attrs().data(), *const last = s + count; s != last; ++s) {
      const DWORD key = s->key;
      const BYTE step = steps[key & 0xFFFF];
      uint64_t bits;
      std::memcpy(&bits, &s->v, 8);
      bits &= kKeep[step];
      std::memcpy(at, &key, 4);
      if (step >= kPlaceHandle) [[unlikely]] {
        if (step == kPlaceHandle) {
          fixups_.push_back(c.Offset(at + 4));
        } else if (step == kPlaceRect) {
          const char* r = reinterpret_cast<const char*>(&s->v.rect.get());
          extras_.insert(extras_.end(), r, r + 16);
        } else {
          const std::string& text = s->v.s.str();
          bits = text.size();
          extras_.insert(extras_.end(), text.begin(), text.end());
        }
      }
      std::memcpy(at + 4, &bits, 8);
      // A value not written is written over by the next.
      if (step != kPlaceSkip) [[likely]]
        at += sizeof(Slot);
    }
    c.at = at;
    return static_cast<DWORD>(static_cast<size_t>(at - first) / sizeof(Slot));
  }
  static constexpr size_t kKeepBytes = size_t{48} << 20;
  static Numbering& Kept() {
    static Numbering kept;  // its blocks are never freed
    return kept;
  }
  static std::vector<size_t>& KeptFixups() {
    static auto* kept = new std::vector<size_t>;  // never destroyed
    return *kept;
  }
  [[gnu::noinline]] Numbering More(const Numbering& now) {
    n_ = now;
    const size_t room = std::max<size_t>(256, n_.room * 2);
    void* heads = std::realloc(n_.heads, room * sizeof(PlaceHead));
    if (!heads) throw std::bad_alloc();
    n_.heads = static_cast<PlaceHead*>(heads);
    n_.room = room;
    return n_;
  }
  [[gnu::noinline]] Numbering MorePlaces(const Numbering& now, DWORD at) {
    n_ = now;
    const size_t size = std::max<size_t>({size_t{at} + 1, g_placeView.size, n_.placesSize * 2});
    void* more = std::realloc(n_.places, size * sizeof(DWORD));
    if (!more) throw std::bad_alloc();
    // A place never given reads as no record.
    std::memset(static_cast<DWORD*>(more) + n_.placesSize, 0, (size - n_.placesSize) * sizeof(DWORD));
    n_.places = static_cast<DWORD*>(more);
    n_.placesSize = size;
    return n_;
  }
  Writer& w_;
  const BYTE* steps_;
  size_t countsAt_ = 0;
  size_t values_ = 0;
  Numbering n_;
  std::vector<size_t> fixups_;  // where the handle values lie in the stream
  std::vector<char> extras_;
};

// What a record is to the others: the rest (its values, whether it is
// selected) is read again from the stream as the records are made.
constexpr DWORD kNoParent = 0xFFFFFFFFu;
// Written whole by the check, record by record.
struct Rec {
  Object* made;  // the object it became
  DWORD id;
  DWORD up;  // its parent's place among the records
  DWORD waiting;  // the last value naming it before it was made (Apply), + 1
  BYTE kind;
  BYTE role;
  bool fresh;  // made by this load
  bool plain;  // in the places layout: its values are all numbers, no handles, copied as they lie
};
static_assert(std::is_trivial_v<Rec>);

// Room for an array of a load's, kept from load to load (a page of many
// objects would otherwise take and fault in fresh memory each time), handed
// out as the last load left it.
template <class T>
class KeptArray {
 public:
  KeptArray() { std::swap(held_, Kept()); }
  ~KeptArray() {
    if (held_.room * sizeof(T) <= kKeepBytes && held_.room > Kept().room) std::swap(held_, Kept());
    delete[] held_.at;
  }
  KeptArray(const KeptArray&) = delete;
  KeptArray& operator=(const KeptArray&) = delete;
  // Room for `n` elements, their bytes as they are; throws std::bad_alloc.
  T* Start(size_t n) {
    if (n > held_.room) {
      T* more = new T[n];
      delete[] held_.at;
      held_ = {more, n};
    }
    size_ = n;
    return held_.at;
  }
  T* data() const { return held_.at; }
  size_t size() const { return size_; }
  T& operator[](size_t i) const { return held_.at[i]; }
  T* begin() const { return held_.at; }
  T* end() const { return held_.at + size_; }

 private:
  struct Held {
    T* at = nullptr;
    size_t room = 0;
  };
  static constexpr size_t kKeepBytes = size_t{16} << 20;
  static Held& Kept() {
    static Held kept;  // its block is never freed
    return kept;
  }
  Held held_;
  size_t size_ = 0;
};
// The records of a stream, for the check to write.
using RecList = KeptArray<Rec>;

struct CellColumn {
  std::vector<GridCell> cells;
  std::vector<std::string> texts;  // per cell, for text cells
  std::vector<char> isText;
};

// How a load in the places layout reads a record's run of values: one by
// one (kRunEach), as they lie (kRunPlain: numbers alone), or as they lie
// and then its handles put right (kRunShape + the place of its RunShape:
// numbers and handles, the keys of a shape seen before).
enum RunKind : DWORD { kRunEach = 0, kRunPlain = 1, kRunShape = 2 };
// Where the handles of a run of numbers and handles lie, and the link rule
// each one is checked by (its place in kLinkRules + 1, 0 for none).
struct RunShape {
  static constexpr DWORD kKeys = 8;
  BYTE handles = 0;
  BYTE at[kKeys];
  BYTE link[kKeys];
};

// A checked stream: its records, whose values are read only once the stream
// is known whole and the page's old objects are gone.
struct Parsed {
  Parsed() = default;
  Parsed(const Parsed&) = delete;
  Parsed& operator=(const Parsed&) = delete;

  const unsigned char* bytes = nullptr;
  size_t size = 0;
  DWORD format = 0;
  // In the places layout, records are named by their place + 1, and their
  // heads, values and texts and rectangles lie apart.
  bool byPlace = false;
  const PlaceHead* heads = nullptr;
  const unsigned char* slots = nullptr;
  const unsigned char* extras = nullptr;
  // In the places layout, how each record's values are read (RunKind);
  // its records are made from the heads only when asked for (FillRecs).
  KeptArray<DWORD> runs;
  std::vector<RunShape> runShapes;
  DWORD count = 0;  // records
  RecList recs;
  IdMap index;  // record ids to places in recs (in the places layout, made when FindId first asks)
  bool indexed = false;
  // What a whole page needs, found on the way: one page record, first among
  // the tree, with every other tree record below it, and at most one
  // document and one data record.
  DWORD pageId = 0, docId = 0, dataId = 0;
  bool wholePage = true;
  size_t values = 0;  // held by all the records
  uint64_t shape = 0xCBF29CE484222325;  // their counts of values, in order, mixed
  std::map<DWORD, std::vector<CellColumn>> cells;  // by data object id

  // A head of the places layout.
  PlaceHead Head(DWORD place) const {
    PlaceHead h;
    std::memcpy(&h, reinterpret_cast<const unsigned char*>(heads) + size_t{place} * sizeof(PlaceHead), sizeof h);
    return h;
  }
  // The records of a stream in the places layout, from its heads; throws
  // std::bad_alloc.
  void FillRecs() {
    if (!byPlace || recs.size() == count) return;
    Rec* const r = recs.Start(count);
    for (DWORD i = 0; i < count; ++i) {
      const PlaceHead h = Head(i);
      r[i] = {nullptr, h.id, h.parent ? h.parent - 1 : kNoParent, 0, h.kind, h.role, false, runs[i] == kRunPlain};
    }
  }
  // The kind of the record a stream names `name`, 0 for none.
  BYTE KindOf(DWORD name) {
    if (byPlace) return name && name <= count ? Head(name - 1).kind : 0;
    const Rec* r = FindId(name);
    return r ? r->kind : 0;
  }
  // The record a stream names `name` (its id, or its place + 1).
  Rec* Find(DWORD name) {
    if (byPlace) return name && name <= recs.size() ? &recs[name - 1] : nullptr;
    return FindId(name);
  }
  // The record of an id.
  Rec* FindId(DWORD id) {
    if (byPlace && !indexed) {
      // Ids only name objects a load keeps the handles of: an id given
      // twice names its first record, and 0 none.
      index.Start(recs.size());
      for (DWORD i = 0; i < recs.size(); ++i)
        if (recs[i].id) index.insert(recs[i].id, i);
      indexed = true;
    }
    const DWORD* at = id ? index.find(id) : nullptr;
    return at ? &recs[*at] : nullptr;
  }
  // Find, once every record is known.
  class Finder {
   public:
    explicit Finder(Parsed& p) : index_(p.index), recs_(p.recs.data()) {}
    Rec* operator()(DWORD id) const {
      const DWORD* at = id ? index_(id) : nullptr;
      return at ? &recs_[*at] : nullptr;
    }

   private:
    IdMap::Finder index_;
    Rec* recs_;
  };
};

// The keys of a record whose values were found sound, all numbers: a record
// of the same kind with the same keys is sound too, and its values take the
// same bytes.
struct KeyShape {
  static constexpr DWORD kKeys = 8;
  DWORD n = 0;  // 0: none
  DWORD bytes = 0;  // of the values, keys included
  DWORD keys[kKeys];
  BYTE at[kKeys];  // where each key lies among the values
  bool plain = false;  // in the places layout: Rec::plain
  DWORD run = 0;  // in the places layout: the records' RunKind
  // Whether the `n` values at `values` have these keys.
  bool SameKeys(const unsigned char* values, const unsigned char* end, DWORD count) const {
    if (count != n || static_cast<size_t>(end - values) < bytes) return false;
    for (DWORD k = 0; k < n; ++k) {
      DWORD key;
      std::memcpy(&key, values + at[k], 4);
      if (key != keys[k]) return false;
    }
    return true;
  }
};

// Kinds that hold children.
constexpr unsigned kHolders = (1u << PAGE_KIND_PAGE) | (1u << PAGE_KIND_GRAPH) | (1u << PAGE_KIND_PLOT) |
                              (1u << PAGE_KIND_AXIS) | (1u << PAGE_KIND_GROUP);

// Checks a record's kind, role and parent (the place of an earlier record,
// or null), and notes what a whole page needs; `name` is what the stream
// calls the record. False when the stream is unsound.
// Notes what a whole page needs of a record: one page record, first among
// the tree, with every other tree record below it, and at most one document
// and one data record.
[[gnu::always_inline]] inline void NoteWholePage(BYTE kind, BYTE role, DWORD name, bool parent, Parsed* out) {
  if (role == kRoleDocument) {
    if (out->docId || kind != PAGE_KIND_DOCUMENT) out->wholePage = false;
    out->docId = name;
  } else if (role == kRoleData) {
    if (out->dataId || kind != PAGE_KIND_DATA) out->wholePage = false;
    out->dataId = name;
  } else if (kind == PAGE_KIND_PAGE) {
    if (out->pageId || parent) out->wholePage = false;
    out->pageId = name;
  } else if (kind == PAGE_KIND_DOCUMENT || kind == PAGE_KIND_DATA || !out->pageId || !parent) {
    out->wholePage = false;
  }
}
[[gnu::always_inline]] inline bool CheckRecord(Rec& rec, DWORD name, const DWORD* parent, const Rec* recs, Parsed* out) {
  if (rec.kind < 1 || rec.kind > 14 || rec.role > kRoleData) return false;
  if (parent) {
    // Parents come first and hold children: pages, graphs, plots, axes, groups.
    const Rec& up = recs[*parent];
    if (rec.role != kRoleTree || up.role != kRoleTree || !((kHolders >> up.kind) & 1)) return false;
    rec.up = *parent;
  }
  NoteWholePage(rec.kind, rec.role, name, parent != nullptr, out);
  return true;
}

// Whether a record of kind bit `kindBit` may hold `key` after `lastKey`:
// keys rise (no stored id is 0), each held by the record's kind, and
// dimensions and sides go up to 8, only a plot's functions to 10.
[[gnu::always_inline]] inline bool KeyFits(DWORD key, DWORD lastKey, unsigned kindBit, const StoredAttr* table, size_t stored) {
  const size_t id = key & 0xFFFF;
  if (id >= stored || key <= lastKey || !(table[id].kinds & kindBit)) return false;
  return (key >> 16) <= kMaxSideKey || FindAttr(static_cast<LONG>(id))->scope == FUNCTION;
}

// The cell sections, which close a stream.
[[gnu::noinline]] LONG ParseCells(Reader& r, Parsed* out) {
  DWORD sections;
  if (!r.U32(&sections) || sections > out->count) return PAGE_E_CONVERT;
  for (DWORD i = 0; i < sections; ++i) {
    DWORD id, cols;
    if (!r.U32(&id) || !r.U32(&cols)) return PAGE_E_CONVERT;
    if (out->KindOf(id) != PAGE_KIND_DATA || out->cells.count(id) || cols > static_cast<DWORD>(GRID_MAX_COLUMNS) ||
        cols > r.Left() / 4)
      return PAGE_E_CONVERT;
    auto& columns = out->cells[id];
    columns.resize(cols);
    for (DWORD c = 0; c < cols; ++c) {
      DWORD len;
      if (!r.U32(&len) || len > static_cast<DWORD>(GRID_MAX_ROWS) || len > r.Left()) return PAGE_E_CONVERT;
      CellColumn& col = columns[c];
      col.cells.assign(len, GridCell{});
      col.texts.resize(len);
      col.isText.assign(len, 0);
      for (DWORD k = 0; k < len; ++k) {
        BYTE tag;
        if (!r.U8(&tag)) return PAGE_E_CONVERT;
        GridCell& cell = col.cells[k];
        if (tag == 0) {
          cell.bytes[GRIDCELL_OFS_TYPE] = GRIDCELL_EMPTY;
        } else if (tag == 1) {
          if (!r.Text(&col.texts[k])) return PAGE_E_CONVERT;
          col.isText[k] = 1;
        } else if (tag == 3) {
          cell.bytes[GRIDCELL_OFS_TYPE] = GRIDCELL_MISSING;
        } else if (tag == 2) {
          if (!r.Bytes(cell.bytes, 16)) return PAGE_E_CONVERT;
          BYTE t = GridCellType(cell);
          if (t != GRIDCELL_DOUBLE && t != GRIDCELL_LONG && t != GRIDCELL_DATETIME) return PAGE_E_CONVERT;
        } else {
          return PAGE_E_CONVERT;
        }
      }
    }
  }
  if (r.Left() != 0) return PAGE_E_CONVERT;
  return PAGE_OK;
}

// The link rules as a load reads them, eight bytes each: `key` is a
// required link's whole key (0: any dimension or side).
struct LoadLink {
  BYTE holder, target, child, bit;
  DWORD key;
};
inline constexpr auto kLoadLinks = [] {
  std::array<LoadLink, std::size(kLinkRules)> t{};
  for (size_t k = 0; k < t.size(); ++k) {
    const LinkRule& r = kLinkRules[k];
    t[k] = {static_cast<BYTE>(r.holder), static_cast<BYTE>(r.target), static_cast<BYTE>(r.child),
            static_cast<BYTE>(r.bit), r.bit ? r.id : 0};
  }
  return t;
}();
static_assert(std::all_of(std::begin(kLinkRules), std::end(kLinkRules),
                          [](const LinkRule& r) { return r.holder < 256 && r.target < 256 && r.bit < 256; }));

// Whether a link a load reads is one FixCurrentsOf would keep (LinkRuleOf):
// the record it names (null for none) is of the kind the link wants and,
// where the link names a child, a child of the record holding it, the one at
// `place`. `have` gathers the required links found. A link's id is an
// attribute of its holder's kind alone (no kind answers it as a facet), and
// Parse takes an id only in a record of a kind that holds it: the record
// holding the value is of the rule's kind.
inline bool LinkHolds(DWORD place, DWORD key, const LoadLink& r, const Rec* to, unsigned* have) {
  // A required link's id under a dimension: no link.
  if (r.key && key != r.key) return true;
  if (!to) return !r.bit;
  if (to->kind != r.target || (r.child && to->up != place)) return false;
  *have |= r.bit;
  return true;
}

// How a load reads the values of each stored id, by id: a number of four
// bytes, another number, rectangle or text (ReadSlot), a handle, or a handle
// that may be a link (kLoadLink + its place in kLinkRules).
enum : BYTE { kLoadNumber, kLoadOther, kLoadHandle, kLoadLink };
static_assert(kLoadLink + std::size(kLinkRules) <= 256);
const BYTE* LoadClasses() {
  static const BYTE* const table = [] {
    size_t n;
    const StoredAttr* stored = StoredAttrs(kAnyFormat, &n);
    auto* t = new BYTE[n];  // never destroyed
    for (size_t id = 0; id < n; ++id) {
      const StoredAttr& a = stored[id];
      if (a.handle)
        t[id] = static_cast<BYTE>(a.link ? kLoadLink + a.link - 1 : kLoadHandle);
      else
        t[id] = a.size == 4 ? kLoadNumber : kLoadOther;
    }
    return t;
  }();
  return table;
}

// The RunKind of records of numbers and handles with a shape's keys: where
// their handles lie and which link rule checks each.
DWORD NoteRunShape(const KeyShape& shape, Parsed* out) {
  RunShape r;
  for (DWORD k = 0; k < shape.n; ++k) {
    const BYTE cls = LoadClasses()[shape.keys[k] & 0xFFFF];
    if (cls < kLoadHandle) continue;
    BYTE link = 0;
    if (cls >= kLoadLink) {
      // A required link's id under a dimension is no link.
      const LoadLink& rule = kLoadLinks[cls - kLoadLink];
      if (!rule.key || shape.keys[k] == rule.key) link = static_cast<BYTE>(cls - kLoadLink + 1);
    }
    r.at[r.handles] = static_cast<BYTE>(k);
    r.link[r.handles++] = link;
  }
  out->runShapes.push_back(r);
  return kRunShape + static_cast<DWORD>(out->runShapes.size() - 1);
}

// A stream in the places layout, after its format code: the counts, the
// values, the texts and rectangles, the heads and the cells. The heads are
// checked first, then each record's run of values.
[[gnu::noinline]] LONG ParsePlaces(Reader& r, Parsed* out) {
  DWORD count, valueCount, extraBytes, reserved;
  if (!r.U32(&count) || !r.U32(&valueCount) || !r.U32(&extraBytes) || !r.U32(&reserved)) return PAGE_E_CONVERT;
  size_t left = r.Left();
  if (valueCount > left / sizeof(Slot)) return PAGE_E_CONVERT;
  left -= size_t{valueCount} * sizeof(Slot);
  if (extraBytes > left) return PAGE_E_CONVERT;
  left -= extraBytes;
  if (count > left / sizeof(PlaceHead)) return PAGE_E_CONVERT;
  const unsigned char* const values = r.At();
  out->byPlace = true;
  out->slots = values;
  out->extras = values + size_t{valueCount} * sizeof(Slot);
  const unsigned char* const heads = out->extras + extraBytes;
  out->heads = reinterpret_cast<const PlaceHead*>(heads);
  size_t storedCount;
  const StoredAttr* storedTable = StoredAttrs(kAnyFormat, &storedCount);
  out->count = count;
  DWORD* const runsOut = out->runs.Start(count);
  out->runShapes.clear();
  // By kind, the keys of the last two records of differing keys (x and y
  // axes, say, come in turn); a record of other keys takes the older's place.
  KeyShape shapes[16][2];
  BYTE older[16] = {};
  size_t used = 0, extraUsed = 0;
  for (DWORD i = 0; i < count; ++i) {
    const PlaceHead h = out->Head(i);
    if (h.kind < 1 || h.kind > 14 || h.role > kRoleData) return PAGE_E_CONVERT;
    if (h.parent) {
      // Parents come first and hold children: pages, graphs, plots, axes, groups.
      if (h.parent > i) return PAGE_E_CONVERT;
      const PlaceHead up = out->Head(h.parent - 1);
      if (h.role != kRoleTree || up.role != kRoleTree || !((kHolders >> up.kind) & 1)) return PAGE_E_CONVERT;
    }
    NoteWholePage(h.kind, h.role, i + 1, h.parent != 0, out);
    Rec rec{};  // what the check of the values needs of the record
    rec.kind = h.kind;
    const DWORD n = h.values;
    if (n > valueCount - used) return PAGE_E_CONVERT;
    out->values += n;
    out->shape = (out->shape ^ n) * 0x100000001B3;
    // Records of a kind mostly hold the same keys: those of the last one
    // checked are compared first.
    const unsigned char* const run = values + used * sizeof(Slot);
    used += n;
    KeyShape* const two = shapes[rec.kind];
    DWORD lastKey = 0;
    DWORD runKind;
    const KeyShape* seen = !n ? nullptr
                           : two[0].SameKeys(run, out->extras, n) ? &two[0]
                           : two[1].SameKeys(run, out->extras, n) ? &two[1]
                                                                  : nullptr;
    if (seen) {
      lastKey = seen->keys[n - 1];
      runKind = seen->run;
    } else {
      KeyShape& shape = two[older[rec.kind]];
      older[rec.kind] ^= 1;
      const unsigned kindBit = 1u << rec.kind;
      bool numbers = n <= KeyShape::kKeys;
      bool plain = true;
      for (DWORD k = 0; k < n; ++k) {
        const unsigned char* at = run + size_t{k} * sizeof(Slot);
        DWORD key;
        std::memcpy(&key, at, 4);
        if (!KeyFits(key, lastKey, kindBit, storedTable, storedCount)) return PAGE_E_CONVERT;
        lastKey = key;
        if (numbers) {
          shape.keys[k] = key;
          shape.at[k] = static_cast<BYTE>(k * sizeof(Slot));
        }
        const StoredAttr& a = storedTable[key & 0xFFFF];
        if (a.handle) plain = false;
        if (a.size == 16) {
          extraUsed += 16;
          numbers = plain = false;
        } else if (a.size == 0) {
          DWORD len;
          std::memcpy(&len, at + 4, 4);
          if (len > kMaxText) return PAGE_E_CONVERT;
          extraUsed += len;
          numbers = plain = false;
        }
      }
      shape.n = numbers ? n : 0;
      shape.bytes = static_cast<DWORD>(n * sizeof(Slot));
      runKind = plain ? kRunPlain : numbers ? NoteRunShape(shape, out) : kRunEach;
      shape.run = runKind;
    }
    // The keys rise: the last one's dimension or side is the highest.
    if ((lastKey >> 16) > kMaxSubKey) return PAGE_E_CONVERT;
    runsOut[i] = runKind;
  }
  if (used != valueCount || extraUsed != extraBytes) return PAGE_E_CONVERT;
  r.Skip(static_cast<size_t>(heads + size_t{count} * sizeof(PlaceHead) - r.At()));
  return ParseCells(r, out);
}

[[gnu::flatten]] LONG Parse(const void* bytes, size_t size, Parsed* out) {
  Reader r(static_cast<const unsigned char*>(bytes), size);
  out->bytes = static_cast<const unsigned char*>(bytes);
  out->size = size;
  char magic[4];
  DWORD count, reserved;
  if (!r.Bytes(magic, 4) || std::memcmp(magic, kMagic, 4) != 0) return PAGE_E_CONVERT;
  if (!r.U32(&out->format) || !KnownFormat(out->format)) return PAGE_E_CONVERT;
  if (out->format >= kPlacesFormat) return ParsePlaces(r, out);
  if (!r.U32(&count) || !r.U32(&reserved)) return PAGE_E_CONVERT;
  if (count > r.Left() / 15) return PAGE_E_CONVERT;
  IdMap& seen = out->index;
  seen.Start(count);
  size_t storedCount;
  const StoredAttr* storedTable = StoredAttrs(kAnyFormat, &storedCount);
  // Made whole at once (the count is bounded by the bytes above); a stream
  // refused on the way is dropped with them.
  Rec* const recs = out->recs.Start(count);
  out->count = count;
  const unsigned char* at = r.At();
  const unsigned char* const end = at + r.Left();
  // By kind, the keys of the last two records of differing keys (x and y
  // axes, say, come in turn); a record of other keys takes the older's place.
  KeyShape shapes[16][2];
  BYTE older[16] = {};
  for (DWORD i = 0; i < count; ++i) {
    if (end - at < 15) return PAGE_E_CONVERT;
    Rec& rec = recs[i];
    DWORD n, parentId;
    rec.made = nullptr;
    std::memcpy(&rec.id, at, 4);
    rec.up = kNoParent;
    rec.waiting = 0;
    rec.kind = at[4];
    rec.role = at[9];
    rec.fresh = false;
    rec.plain = false;
    std::memcpy(&parentId, at + 5, 4);
    std::memcpy(&n, at + 11, 4);
    at += 15;
    const DWORD* parent = nullptr;
    if (parentId && !(parent = seen.find(parentId))) return PAGE_E_CONVERT;
    if (rec.id == 0 || !CheckRecord(rec, rec.id, parent, recs, out)) return PAGE_E_CONVERT;
    if (n > static_cast<size_t>(end - at) / 8) return PAGE_E_CONVERT;
    out->values += n;
    out->shape = (out->shape ^ n) * 0x100000001B3;
    // Keys rise (no stored id is 0), each held by the record's kind. Every
    // value takes at least eight bytes (its key and a number or a text's
    // length), and eight bytes are left for each value still to come: a
    // four-byte number keeps that so, any other value is measured. Records
    // of a kind mostly hold the same keys: those of the last one checked
    // are compared first.
    const unsigned char* const values = at;
    KeyShape* const two = shapes[rec.kind];
    DWORD lastKey = 0;
    const KeyShape* same = !n ? nullptr
                           : two[0].SameKeys(at, end, n) ? &two[0]
                           : two[1].SameKeys(at, end, n) ? &two[1]
                                                         : nullptr;
    if (same) {
      at += same->bytes;
      lastKey = same->keys[n - 1];
    } else {
      KeyShape& shape = two[older[rec.kind]];
      older[rec.kind] ^= 1;
      const unsigned kindBit = 1u << rec.kind;
      bool numbers = n <= KeyShape::kKeys;
      for (DWORD k = 0; k < n; ++k) {
        DWORD key;
        std::memcpy(&key, at, 4);
        if (!KeyFits(key, lastKey, kindBit, storedTable, storedCount)) return PAGE_E_CONVERT;
        const size_t id = key & 0xFFFF;
        lastKey = key;
        if (numbers) {
          shape.keys[k] = key;
          shape.at[k] = static_cast<BYTE>(at - values);
        }
        size_t size = storedTable[id].size;
        if (size == 4) {
          at += 8;
          continue;
        }
        at += 4;
        if (!size) {
          DWORD len;
          std::memcpy(&len, at, 4);
          if (len > kMaxText) return PAGE_E_CONVERT;
          size = size_t{4} + len;
          numbers = false;
        }
        // The value and eight bytes for each value after it.
        if (static_cast<size_t>(end - at) < size + size_t{8} * (n - k - 1)) return PAGE_E_CONVERT;
        at += size;
      }
      shape.n = numbers ? n : 0;
      shape.bytes = static_cast<DWORD>(at - values);
    }
    // The keys rise: the last one's dimension or side is the highest.
    if ((lastKey >> 16) > kMaxSubKey) return PAGE_E_CONVERT;
    // Ids are unique; an id is known only once its record is whole (a
    // record never names itself as parent).
    if (!seen.insert(rec.id, i)) return PAGE_E_CONVERT;
  }
  r.Skip(static_cast<size_t>(at - r.At()));
  return ParseCells(r, out);
}

void PutCells(Object& data, const std::vector<CellColumn>& columns) {
  GRIDDATA grid = EnsureOwnGrid(data);
  if (!grid || grid == static_cast<GRIDDATA>(FindValue(data, 3584) ? FindValue(data, 3584)->i : 0)) return;
  for (size_t c = 0; c < columns.size(); ++c) {
    const CellColumn& col = columns[c];
    std::vector<GridCell> cells = col.cells;
    for (size_t k = 0; k < cells.size(); ++k) {
      GridCell& cell = cells[k];
      if (!col.isText[k]) {
        // A damaged date, of no day, is a missing value; the rest of its
        // column is kept.
        double serial;
        if (GridCellType(cell) == GRIDCELL_DATETIME && GridDateToSerial(&cell, &serial) != GRID_OK) {
          cell = GridCell{};
          cell.bytes[GRIDCELL_OFS_TYPE] = GRIDCELL_MISSING;
        }
        continue;
      }
      const std::string& t = col.texts[k];
      if (t.size() <= GRIDCELL_MAXINLINE) {
        std::memcpy(cell.bytes, t.data(), t.size());
        cell.bytes[GRIDCELL_OFS_TYPE] = static_cast<BYTE>(t.size());
      } else {
        GridCellSetPointer(cell, const_cast<char*>(t.c_str()));
        GridCellSetTextSize(cell, static_cast<DWORD>(t.size() + 1));
        GridCellSetFlags(cell, GRIDTEXT_NOTOWNED);
        cell.bytes[GRIDCELL_OFS_TYPE] = GRIDCELL_HEAPTEXT;
      }
    }
    if (!cells.empty()) GridWriteCells(grid, cells.data(), static_cast<LONG>(c), 0, static_cast<LONG>(cells.size()), GRID_WRITE_COPY);
  }
}

// Reads a value checked by Parse into a slot, which may hold an earlier one;
// returns the bytes after it. A number reads eight bytes whatever its size:
// a checked stream goes on for at least four past any value (the count of
// cell sections closes it), and what lies past a value is cleared.
inline const unsigned char* ReadSlot(const unsigned char* at, DWORD key, const StoredAttr& a, Slot* s) {
  if (a.size == 0 || a.size == 16) [[unlikely]] {
    if (a.size == 16) {
      s->HoldRect(key);
      std::memcpy(s->v.rect.mut(), at, 16);
      return at + 16;
    }
    DWORD len;
    std::memcpy(&len, at, 4);
    s->HoldText(key);
    s->v.s.mut()->assign(reinterpret_cast<const char*>(at + 4), len);
    return at + 4 + len;
  }
  s->HoldNumber(key);
  uint64_t bits;
  std::memcpy(&bits, at, 8);
  if (a.size == 4) bits &= 0xFFFFFFFFu;
  std::memcpy(static_cast<void*>(&s->v), &bits, 8);
  return at + a.size;
}

// Takes a record's four-byte number, stored after its key at `at`, into a
// slot: the value's eight bytes with the upper four clear.
[[gnu::always_inline]] inline void TakeStoredNumber(const unsigned char* at, DWORD key, Slot& s) {
  DWORD v;
  std::memcpy(&v, at + 4, 4);
  s.HoldNumber(key);
  s.v.bits_ = v;
}

// Reads a value of the places layout other than a plain number or a handle
// from its slot at `at`: numbers of eight bytes lie in the slot, the rest
// among the extras. Returns the extras after it.
inline const unsigned char* ReadPlacedSlot(const unsigned char* at, const unsigned char* extra, DWORD key,
                                           const StoredAttr& a, Slot* s) {
  if (a.size == 8) {
    s->HoldNumber(key);
    std::memcpy(static_cast<void*>(&s->v), at + 4, 8);
    return extra;
  }
  if (a.size == 16) return ReadSlot(extra, key, a, s);
  // A text: its length in the slot, then its bytes.
  DWORD len;
  std::memcpy(&len, at + 4, 4);
  s->HoldText(key);
  s->v.s.mut()->assign(reinterpret_cast<const char*>(extra), len);
  return extra + len;
}

// A value naming a record before it is made, and the one that named it
// before (its place in the list + 1, 0 for none).
struct LaterValue {
  Slot* slot;
  DWORD next;
};


// Makes the objects of parsed records and gives them their values. Records
// already naming an object (the page, its document and data) fill that one;
// the rest are made, under their own ids when `keepIds` and the id is free,
// each at the place of the old object `reuse` holds at the record's place
// among them while there is one. Records are made in their order, so that
// each object is gone through once and, load after load, objects take the
// places they had; a value naming a record still to come is set when that
// record is made. With `suspects`, the load makes a whole page: it gets the
// objects whose links may need FixCurrentsOf. With `values`, the objects
// made take their values in the page's value arrays.
struct ValueRoom {
  Slot* at;  // the next object's range starts here
  size_t left;  // values of the records still to come
  bool inPlace;  // `at` is where the last load's object at this place has its values
  size_t arrays = 1;  // of the page's, used by this load

  // Gives `list` the next `count` values. False when no room could be had.
  // `*kept` says whether they are where the last load put them.
  bool Give(SlotList& list, DWORD count, PAGEHANDLE page, bool* kept) {
    if (inPlace && !(list.borrowed() && list.data() == at && list.size() == count)) {
      // The objects from here on take new room: their old ranges are
      // theirs until each is given its new one.
      inPlace = false;
      at = NewValueArray(page, left);
      if (!at) return false;
      ++arrays;
    }
    *kept = inPlace;
    list.Borrow(at, count);
    at += count;
    left -= count;
    return true;
  }
};

using KeptValues = std::vector<std::pair<Object*, std::vector<Slot>>>;

// An object that was there keeps what lives only while running (bindings,
// client data); its stored values are emptied to `count` new ones.
void KeepRunningValues(Object* o, DWORD count, KeptValues* kept) {
  std::vector<Slot>& keep = kept->emplace_back(o, std::vector<Slot>()).second;
  for (Slot& s : o->mutable_attrs())
    if (const AttrInfo* a = FindAttr(static_cast<LONG>(s.key & 0xFFFF)); a && IsRuntimeAttr(*a))
      keep.push_back(std::move(s));
  o->mutable_attrs().clear();
  o->mutable_attrs().resize(count);
}
template <bool kPlaces>
LONG ApplyIn(Parsed& p, PAGEHANDLE attachTo, bool keepIds, std::vector<PAGEHANDLE>* roots, TakenObjects* reuse,
             std::vector<Object*>* suspects, ValueRoom* values) {
  size_t storedCount;
  const StoredAttr* storedTable = StoredAttrs(kAnyFormat, &storedCount);
  bool failed = false;
  // Values naming a record before it is made: a list for each record, set
  // when it is.
  std::vector<LaterValue> later;
  Spare<LaterValue>::Take(&later);
  struct GiveBack {
    std::vector<LaterValue>* v;
    ~GiveBack() { Spare<LaterValue>::Give(v); }
  } giveBack{&later};
  Object* attach = Get(attachTo);
  const PAGEHANDLE onPage = attach ? attach->page() : 0;
  // Makes the object of a record that has none yet.
  auto make = [&](Rec& rec) -> Object* {
    if (failed) return nullptr;
    // Made in order: the next object taken stood at the record's place.
    Object* o;
    if (keepIds || !reuse) {
      o = keepIds ? NewObjectWithHandle(rec.kind, rec.id) : nullptr;
      if (!o) o = NewObject(onPage, rec.kind);
    } else {
      o = reuse->Remake(rec.kind);
    }
    if (!o) {
      failed = true;
      return 0;
    }
    rec.made = o;
    rec.fresh = true;
    for (DWORD w = rec.waiting; w; w = later[w - 1].next) later[w - 1].slot->v.i = static_cast<LONG>(o->handle());
    return o;
  };
  // What the objects that were there keep, put back once every record is
  // made, so that no value list moves meanwhile.
  KeptValues kept;
  // Checked whole by Parse: the records follow the stream's head; in the
  // places layout, the values and the texts and rectangles lie apart.
  const unsigned char* at = kPlaces ? p.slots : p.bytes + 16;
  const unsigned char* extra = p.extras;
  constexpr size_t kNumberStep = kPlaces ? sizeof(Slot) : 8;
  Rec* const recs = p.recs.data();
  const DWORD records = static_cast<DWORD>(p.recs.size());
  const Parsed::Finder find(p);
  const BYTE* const classes = LoadClasses();
  // A parent among the records holds children (Parse); the object the
  // records go under may be of any kind.
  const bool attachHolds = attach && attach->kind() != PAGE_KIND_DOCUMENT && attach->kind() != PAGE_KIND_DATA;
  // Kept here while the records are made (written through slots, `values`
  // would be read again after each), and handed back after.
  ValueRoom room = values ? *values : ValueRoom{};
  for (DWORD place = 0; place < records; ++place) {
    Rec& rec = recs[place];
    bool selected;
    DWORD count;
    if constexpr (kPlaces) {
      const auto* head = reinterpret_cast<const unsigned char*>(p.heads + place);
      selected = head[offsetof(PlaceHead, selected)] != 0;
      std::memcpy(&count, head + offsetof(PlaceHead, values), 4);
    } else {
      selected = at[10] != 0;
      std::memcpy(&count, at + 11, 4);
      at += 15;
    }
    Object* o = rec.made ? rec.made : make(rec);
    if (failed) break;
    bool keptRange = false;  // the object's values are where the last load put them
    if (rec.role == kRoleTree && o->kind() != PAGE_KIND_PAGE) {
      // Parents come first: made by now.
      if (rec.up != kNoParent || attachHolds) {
        Object* parent = rec.up != kNoParent ? recs[rec.up].made : attach;
        // Made by this load: no parent and no children yet.
        o->set_parent(parent->handle());
        o->set_page(parent->page());
        parent->AppendChild(*o);
        if (rec.up == kNoParent && roots) roots->push_back(o->handle());
      }
    }
    // A made object has no running values, whatever memory it took.
    if (!rec.fresh) {
      KeepRunningValues(o, count, &kept);
    } else if (values) {
      if (!room.Give(o->mutable_attrs(), count, onPage, &keptRange)) {
        failed = true;
        break;
      }
    } else {
      o->mutable_attrs().resize(count);
    }
    if constexpr (kPlaces) {
      if (rec.plain) {
        // Numbers alone: the run is the values as they lie. Slots of a range
        // kept in place may hold what the last load gave them.
        Slot* const d = o->mutable_attrs().data();
        if (keptRange)
          for (DWORD k = 0; k < count; ++k)
            if (d[k].owns() != Owns::kNothing) [[unlikely]]
              d[k].HoldNumber(0);
        if (count) std::memcpy(static_cast<void*>(d), at, size_t{count} * sizeof(Slot));
        at += size_t{count} * sizeof(Slot);
        o->set_selected(selected);
        // No links: an object of a kind that needs some is a suspect.
        if (suspects && kRequiredLinks[rec.kind & 15]) suspects->push_back(o);
        continue;
      }
    }
    bool holds = true;
    unsigned have = 0;
    // Read once: the values written below are bytes the compiler cannot
    // tell from the record's.
    const BYTE kind = rec.kind;
    for (Slot& s : o->mutable_attrs()) {
      DWORD key;
      std::memcpy(&key, at, 4);
      const BYTE cls = classes[key & 0xFFFF];  // a stored id (Parse)
      if (cls == kLoadNumber) [[likely]] {
        TakeStoredNumber(at, key, s);
        at += kNumberStep;
        continue;
      }
      if (cls == kLoadOther) {
        if constexpr (kPlaces) {
          extra = ReadPlacedSlot(at, extra, key, storedTable[key & 0xFFFF], &s);
          at += sizeof(Slot);
        } else {
          at = ReadSlot(at + 4, key, storedTable[key & 0xFFFF], &s);
        }
        continue;
      }
      // A handle: the stream's id of a record, which names its object.
      DWORD id;
      std::memcpy(&id, at + 4, 4);
      at += kNumberStep;
      Rec* to = kPlaces ? (id && id <= records ? &recs[id - 1] : nullptr) : find(id);
      LONG made = 0;
      if (to) {
        if (to->made) {
          made = static_cast<LONG>(to->made->handle());
        } else {
          later.push_back({&s, to->waiting});
          to->waiting = static_cast<DWORD>(later.size());
        }
      }
      s.HoldNumber(key);
      // All eight bytes, as ReadSlot writes a number: none left past the handle.
      s.v.bits_ = static_cast<uint32_t>(made);
      if (cls >= kLoadLink && suspects && !LinkHolds(place, key, kLoadLinks[cls - kLoadLink], to, &have))
        holds = false;
    }
    o->set_selected(selected);
    if (suspects) {
      if (!holds || have != kRequiredLinks[kind & 15]) suspects->push_back(o);
    }
  }
  if (values) *values = room;
  // The values written may be links (once for them all: nothing above reads it).
  ++g_linkEpoch;
  for (auto& [o, keep] : kept)
    for (Slot& s : keep) SetValue(*o, s.key, s.v);
  if (failed) {
    // Each made object lies below its parent's, if that was made too: what
    // was made goes with the made objects whose parents were not.
    for (const Rec& m : p.recs)
      if (m.fresh && (m.up == kNoParent || !p.recs[m.up].fresh)) DeleteTree(m.made->handle());
    if (suspects) suspects->clear();
    return PAGE_E_NOMEMORY;
  }
  for (const auto& [id, columns] : p.cells)
    if (const Rec* r = p.Find(id))
      if (r->made) PutCells(*r->made, columns);
  return PAGE_OK;
}

// Whether the values of a key hold something out of line (OwnsOfKey), by
// the key's low word, every one: a load asks for each value of a range it
// writes over.
const bool* OwnsByKeyId() {
  static const bool* const table = [] {
    auto* t = new bool[0x10000]();  // never destroyed
    for (DWORD id = 0; id < 0x10000; ++id) t[id] = OwnsOfKey(id) != Owns::kNothing;
    return t;
  }();
  return table;
}

// The object of a handle given out by this load (live: its place holds it).
[[gnu::always_inline]] inline Object* MadeAt(PAGEHANDLE h) {
  return std::launder(reinterpret_cast<Object*>(g_placeView.places + HandlePlace(h)));
}

// Makes a whole page's objects from a stream in the places layout, as
// ApplyIn does, in one pass over the heads: first each record's object is
// made (in the records' order, each at the place of the old object `reuse`
// gives), so that every record's handle is known; then each object is
// linked below its parent and given its values, a handle value naming
// the object of the record at its place, and its links checked against the
// heads. The page, its document and data object (made already) fill those
// objects, keeping what lives only while running. `made` gets every
// record's handle.
[[gnu::flatten]] LONG ApplyPlacesPage(Parsed& p, Object& page, TakenObjects& reuse, std::vector<Object*>* suspects,
                                      ValueRoom* values, KeptArray<PAGEHANDLE>& madeList) {
  const DWORD records = p.count;
  PAGEHANDLE* const made = madeList.data();  // room for every record's
  const PageState* ps = page.state();
  const PAGEHANDLE pageHandle = page.handle();
  const unsigned char* const heads = reinterpret_cast<const unsigned char*>(p.heads);
  auto kindAt = [&](DWORD place) { return heads[size_t{place} * sizeof(PlaceHead) + offsetof(PlaceHead, kind)]; };
  auto roleAt = [&](DWORD place) { return heads[size_t{place} * sizeof(PlaceHead) + offsetof(PlaceHead, role)]; };
  auto fresh = [&](DWORD place) { return roleAt(place) == kRoleTree && kindAt(place) != PAGE_KIND_PAGE; };
  for (DWORD place = 0; place < records; ++place) {
    const BYTE kind = kindAt(place), role = roleAt(place);
    if (role == kRoleDocument) {
      made[place] = ps->document;
    } else if (role == kRoleData) {
      made[place] = ps->data;
    } else if (kind == PAGE_KIND_PAGE) {
      made[place] = pageHandle;
    } else if (Object* o = reuse.Remake(kind)) {
      made[place] = o->handle();
    } else {
      // None of them is linked yet.
      for (DWORD k = 0; k < place; ++k)
        if (fresh(k)) FreeObject(MadeAt(made[k]));
      return PAGE_E_NOMEMORY;
    }
  }
  size_t storedCount;
  const StoredAttr* storedTable = StoredAttrs(kAnyFormat, &storedCount);
  const BYTE* const classes = LoadClasses();
  KeptValues kept;
  const unsigned char* at = p.slots;
  const unsigned char* extra = p.extras;
  const DWORD* const runs = p.runs.data();
  const bool* const ownsByKeyId = OwnsByKeyId();
  ValueRoom room = *values;
  DWORD place = 0;
  bool failed = false;
  for (; place < records; ++place) {
    const PlaceHead h = p.Head(place);
    Object* const o = MadeAt(made[place]);
    const DWORD count = h.values;
    bool keptRange = false;  // the object's values are where the last load put them
    if (h.role == kRoleTree && h.kind != PAGE_KIND_PAGE) {
      // A whole page: each tree record but the page's has a parent, made
      // by now and holding children; the object has no parent or children yet.
      if (!room.Give(o->mutable_attrs(), count, pageHandle, &keptRange)) {
        failed = true;
        break;
      }
      Object* parent = MadeAt(made[h.parent - 1]);
      o->set_parent(made[h.parent - 1]);
      o->set_page(pageHandle);
      parent->AppendChild(*o);
    } else {
      KeepRunningValues(o, count, &kept);
    }
    o->set_selected(h.selected != 0);
    // Whether the object's links hold (as LinkHolds finds), and the required
    // ones found.
    bool holds = true;
    unsigned have = 0;
    auto checkLink = [&](BYTE link, DWORD to, bool named) {
      const LoadLink& r = kLoadLinks[link - 1];
      if (!named) {
        if (r.bit) holds = false;
      } else if (kindAt(to) != r.target || (r.child && p.Head(to).parent != place + 1)) {
        holds = false;
      } else {
        have |= r.bit;
      }
    };
    const DWORD run = runs[place];
    if (run != kRunEach) {
      // Numbers, and handles where the run's shape says: the run is the
      // values as they lie, its handles then named. Slots of a range kept
      // in place may hold what the last load gave them.
      Slot* const d = o->mutable_attrs().data();
      if (keptRange)
        for (DWORD k = 0; k < count; ++k)
          if (ownsByKeyId[d[k].key & 0xFFFF]) [[unlikely]]
            d[k].HoldNumber(0);
      if (count) std::memcpy(static_cast<void*>(d), at, size_t{count} * sizeof(Slot));
      at += size_t{count} * sizeof(Slot);
      if (run == kRunPlain) {
        // No links: an object of a kind that needs some is a suspect.
        if (kRequiredLinks[h.kind & 15]) suspects->push_back(o);
        continue;
      }
      const RunShape& shape = p.runShapes[run - kRunShape];
      for (DWORD k = 0; k < shape.handles; ++k) {
        Slot& s = d[shape.at[k]];
        const DWORD to = static_cast<DWORD>(s.v.i) - 1;
        const bool named = to < records;
        s.v.bits_ = named ? made[to] : 0;
        if (shape.link[k]) checkLink(shape.link[k], to, named);
      }
      if (!holds || have != kRequiredLinks[h.kind & 15]) suspects->push_back(o);
      continue;
    }
    for (Slot& s : o->mutable_attrs()) {
      DWORD key;
      std::memcpy(&key, at, 4);
      const BYTE cls = classes[key & 0xFFFF];  // a stored id (Parse)
      if (cls == kLoadNumber) [[likely]] {
        TakeStoredNumber(at, key, s);
        at += sizeof(Slot);
        continue;
      }
      if (cls == kLoadOther) {
        extra = ReadPlacedSlot(at, extra, key, storedTable[key & 0xFFFF], &s);
        at += sizeof(Slot);
        continue;
      }
      // A handle: the place + 1 of the record whose object it names.
      DWORD id;
      std::memcpy(&id, at + 4, 4);
      at += sizeof(Slot);
      const DWORD to = id - 1;
      const bool named = to < records;
      s.HoldNumber(key);
      // All eight bytes, as ReadSlot writes a number: none left past the handle.
      s.v.bits_ = named ? made[to] : 0;
      if (cls >= kLoadLink) {
        // A required link's id under a dimension: no link.
        const LoadLink& r = kLoadLinks[cls - kLoadLink];
        if (!r.key || key == r.key) checkLink(static_cast<BYTE>(cls - kLoadLink + 1), to, named);
      }
    }
    if (!holds || have != kRequiredLinks[h.kind & 15]) suspects->push_back(o);
  }
  *values = room;
  // The values written may be links (once for them all: nothing above reads it).
  ++g_linkEpoch;
  for (auto& [o, keep] : kept)
    for (Slot& s : keep) SetValue(*o, s.key, s.v);
  if (failed) {
    // What this load made goes: the objects linked so far lie below the
    // page, the rest by themselves.
    DeleteChildren(&page);
    for (DWORD k = place; k < records; ++k)
      if (fresh(k)) FreeObject(MadeAt(made[k]));
    suspects->clear();
    return PAGE_E_NOMEMORY;
  }
  for (const auto& [id, columns] : p.cells)
    if (id - 1 < records) PutCells(*MadeAt(made[id - 1]), columns);
  return PAGE_OK;
}

LONG Apply(Parsed& p, PAGEHANDLE attachTo, bool keepIds, std::vector<PAGEHANDLE>* roots, TakenObjects* reuse,
           std::vector<Object*>* suspects, ValueRoom* values) {
  return p.byPlace ? ApplyIn<true>(p, attachTo, keepIds, roots, reuse, suspects, values)
                   : ApplyIn<false>(p, attachTo, keepIds, roots, reuse, suspects, values);
}

}  // namespace

std::string WriteObjects(const std::vector<PAGEHANDLE>& roots, DWORD format) {
  std::string out;
  if (format >= kPlacesFormat) {
    Writer w(&out);
    PlaceWriter pw(w, format);
    for (PAGEHANDLE root : roots)
      if (Object* r = Get(root)) pw.Write(*r, kRoleTree, [](const Object& o) { return o.kind() != PAGE_KIND_PAGE; });
    pw.Finish();
    w.U32(0);
    return out;
  }
  {
    Writer w(&out);
    w.Bytes(kMagic, 4);
    w.U32(format);
    size_t countAt = w.Size();
    w.U32(0);
    w.U32(0);
    DWORD count = 0;
    StoredLookup stored(format);
    {
      Cursor c(w);
      for (PAGEHANDLE root : roots) {
        Object* r = Get(root);
        if (!r) continue;
        ForEachInTree(*r, [&](const Object& o) {
          if (o.kind() == PAGE_KIND_PAGE) return;
          WriteObject(c, stored, o, o.handle() == root ? 0 : o.parent(), kRoleTree);
          ++count;
        });
      }
    }
    w.PutU32(countAt, count);
    w.U32(0);
  }
  return out;
}

LONG ReadObjectsInto(PAGEHANDLE parent, const std::string& bytes, std::vector<PAGEHANDLE>* roots) {
  Parsed p;
  LONG st = Parse(bytes.data(), bytes.size(), &p);
  if (st != PAGE_OK) return st;
  try {
    p.FillRecs();
  } catch (const std::bad_alloc&) {
    return PAGE_E_NOMEMORY;
  }
  for (const Rec& rec : p.recs)
    if (rec.role != kRoleTree || rec.kind == PAGE_KIND_PAGE || rec.kind == PAGE_KIND_DOCUMENT ||
        rec.kind == PAGE_KIND_DATA)
      return PAGE_E_CONVERT;
  LONG status = Apply(p, parent, false, roots, nullptr, nullptr, nullptr);
  if (Object* o = Get(parent)) FixAfterDelete(o->page());
  return status;
}

namespace {
// A page in the places layout; `cells` is its data object when that keeps
// cells of its own.
[[gnu::noinline]] void SavePlaces(Writer& w, DWORD format, Object& page, const Object* doc, const Object* cells,
                                  const Object* data) {
  PlaceWriter pw(w, format);
  // The document and the data object hold no children.
  auto one = [](const Object& o) { return [&o](const Object& k) { return &k == &o; }; };
  if (doc) pw.Write(*doc, kRoleDocument, one(*doc));
  if (data) pw.Write(*data, kRoleData, one(*data));
  pw.Write(page, kRoleTree, [](const Object&) { return true; });
  pw.Finish();
  w.U32(cells ? 1 : 0);
  if (cells) WriteCells(w, *cells, pw.PlaceOf(cells->handle()));
}
}  // namespace

LONG SavePage(PAGEHANDLE page, std::string* bytes, DWORD format) {
  Object* p = Get(page);
  if (!p || p->kind() != PAGE_KIND_PAGE || !bytes) return PAGE_E_BADARG;
  if (!KnownFormat(format)) return PAGE_E_BADARG;
  try {
    Writer w = Writer::Over(bytes);
    PageState* st = p->state();
    Object* doc = Get(st->document);
    Object* data = Get(st->data);
    const bool own = data && data->ownGrid() && !(FindValue(*data, 3584) && FindValue(*data, 3584)->i);
    if (format >= kPlacesFormat) {
      SavePlaces(w, format, *p, doc, own ? data : nullptr, data);
      return PAGE_OK;
    }
    w.Bytes(kMagic, 4);
    w.U32(format);
    size_t countAt = w.Size();
    w.U32(0);
    w.U32(0);
    DWORD count = 0;
    StoredLookup stored(format);
    {
      Cursor c(w);
      if (doc) {
        WriteObject(c, stored, *doc, 0, kRoleDocument);
        ++count;
      }
      if (data) {
        WriteObject(c, stored, *data, 0, kRoleData);
        ++count;
      }
      count += WriteTree(c, stored, *p, 0);
    }
    w.PutU32(countAt, count);
    w.U32(own ? 1 : 0);
    if (own) WriteCells(w, *data, data->handle());
  } catch (const std::bad_alloc&) {
    return PAGE_E_NOMEMORY;
  }
  return PAGE_OK;
}

namespace {
// Whether the page's storage has room for what loading `parsed` into page `p`
// makes, so that a load it cannot finish is refused while the page still
// holds what it had. Each record but the page, its document and its data
// makes an object; so do a missing document or data object. Made objects
// take the places of the page's old ones (without kept ids, as many as
// there are; with kept ids, those whose handle a record keeps) and new
// places beyond them.
bool TableHolds(Parsed& parsed, Object& p, bool keepIds) {
  const PageState* ps = p.state();
  const size_t made = parsed.count - 1 - (parsed.docId ? 1 : 0) - (parsed.dataId ? 1 : 0);
  const size_t parts = (Get(ps->document) ? 0 : 1) + (parsed.dataId && !Get(ps->data) ? 1 : 0);
  if (ObjectTableRoom(p.handle(), made + parts) >= made + parts) return true;
  size_t old = 0;
  ForEachInTree(p, [&](const Object& o) {
    if (&o == &p) return;
    if (!keepIds) {
      ++old;
    } else if (const Rec* r = parsed.FindId(o.handle());
               r && r != parsed.Find(parsed.pageId) && r != parsed.Find(parsed.docId) &&
               r != parsed.Find(parsed.dataId)) {
      ++old;
    }
  });
  const size_t need = made - std::min(made, old) + parts;
  return ObjectTableRoom(p.handle(), need) >= need;
}
}  // namespace

namespace {
// Lists what a whole page's load made below the page, so that the next load
// of the page takes them in that order (TakenObjects). Every tree record but
// the page's own lies below it. A list longer than the walk keeps between
// loads is not kept.
[[gnu::noinline, gnu::flatten]] void KeepLoadOrder(const Parsed& parsed, const Object& page,
                                                   const KeptArray<PAGEHANDLE>* made) {
  std::vector<Object*>& order = TakenObjects::LoadOrder();
  if (parsed.count > (size_t{1} << 20)) return;
  try {
    order.reserve(parsed.count);
  } catch (const std::bad_alloc&) {
    return;
  }
  if (made) {
    // The places layout's one pass: every record's handle, in the records' order.
    const unsigned char* const heads = reinterpret_cast<const unsigned char*>(parsed.heads);
    for (DWORD place = parsed.count; place-- > 0;)
      if (heads[size_t{place} * sizeof(PlaceHead) + offsetof(PlaceHead, role)] == kRoleTree &&
          (*made)[place] != page.handle())
        order.push_back(MadeAt((*made)[place]));
  } else {
    for (const Rec* it = parsed.recs.end(); it != parsed.recs.begin();)
      if (--it; it->role == kRoleTree && it->made != &page) order.push_back(it->made);
  }
  TakenObjects::KeepLoadOrder(page);
}
}  // namespace

LONG LoadPage(PAGEHANDLE page, const void* bytes, size_t size, bool keepIds) {
  Object* p = Get(page);
  if (!p || p->kind() != PAGE_KIND_PAGE || (!bytes && size)) return PAGE_E_BADARG;
  Parsed parsed;
  LONG st;
  try {
    st = Parse(bytes, size, &parsed);
  } catch (const std::bad_alloc&) {
    return PAGE_E_NOMEMORY;
  }
  if (st != PAGE_OK) return st;
  if (!parsed.wholePage || !parsed.pageId) return PAGE_E_CONVERT;
  // The places layout makes a page in one pass over its heads, unless the
  // load keeps handles (undo).
  const bool onePass = parsed.byPlace && !keepIds;
  KeptArray<PAGEHANDLE> made;  // the one pass's handle of each record
  try {
    if (onePass)
      made.Start(parsed.count);
    else
      parsed.FillRecs();
  } catch (const std::bad_alloc&) {
    return PAGE_E_NOMEMORY;
  }
  if (!TableHolds(parsed, *p, keepIds)) return PAGE_E_NOMEMORY;
  DWORD pageId = parsed.pageId, docId = parsed.docId, dataId = parsed.dataId;
  PageState* ps = p->state();
  // Made in the order of the last load, with the same counts of values:
  // mostly each object keeps its range, and its values where they are.
  ValueRoom values{nullptr, parsed.values, false};
  if (TakenObjects::WouldList(*p)) values.at = LastValueArray(page, parsed.values, parsed.shape);
  values.inPlace = values.at != nullptr;
  if (!values.at) values.at = NewValueArray(page, parsed.values);
  if (!values.at) return PAGE_E_NOMEMORY;
  // The old objects go; their memory makes the new ones. Handles kept from
  // the stream may be those of old objects: all go first then.
  std::optional<TakenObjects> reuse(std::in_place, p);
  if (keepIds) reuse->DeleteAll();
  if (!onePass) parsed.Find(pageId)->made = p;
  if (!Get(ps->document)) {
    Object* d = NewObject(page, PAGE_KIND_DOCUMENT);
    if (!d) return PAGE_E_NOMEMORY;
    d->set_page(page);
    ps->document = d->handle();
  }
  if (docId && !onePass) parsed.Find(docId)->made = Get(ps->document);
  if (dataId) {
    if (!Get(ps->data)) {
      Object* d = NewObject(page, PAGE_KIND_DATA);
      if (!d) return PAGE_E_NOMEMORY;
      d->set_page(page);
      ps->data = d->handle();
    }
    if (!onePass) parsed.Find(dataId)->made = Get(ps->data);
    // The data's own cells are replaced by those of the stream.
    if (Object* d = Get(ps->data); d && d->ownGrid()) {
      GridReleaseData(d->ownGrid(), nullptr);
      d->set_ownGrid(0);
    }
  }
  std::vector<Object*> suspects;
  st = onePass ? ApplyPlacesPage(parsed, *p, *reuse, &suspects, &values, made)
               : Apply(parsed, page, keepIds, nullptr, &*reuse, &suspects, &values);
  // A page loaded again as it was made last time makes its objects in the
  // order it took them: the list it took them from is the one to keep.
  const bool remadeAll = reuse->RemadeAll();
  reuse.reset();
  if (st == PAGE_OK) KeepValueArrays(page, values.arrays, parsed.shape);
  FixAfterLoad(page, suspects);
  if (Object* d = Get(ps->document)) {
    Value& loaded = ValueRef(*d, 3352);
    loaded.i = parsed.format == PAGE_FORMAT_CURRENT ? 0 : static_cast<LONG>(parsed.format);
  }
  ps->dirtyData = true;
  if (st == PAGE_OK) {
    if (remadeAll)
      TakenObjects::KeepLoadOrder(*p);
    else
      KeepLoadOrder(parsed, *p, onePass ? &made : nullptr);
  }
  return st;
}

std::string Dump(PAGEHANDLE page) {
  std::ostringstream out;
  Object* p = Get(page);
  if (!p || p->kind() != PAGE_KIND_PAGE) return std::string();
  std::vector<PAGEHANDLE> list;
  PageState* st = p->state();
  if (st->document) list.push_back(st->document);
  if (st->data) list.push_back(st->data);
  for (PAGEHANDLE h : PageObjects(page)) list.push_back(h);
  std::unordered_map<PAGEHANDLE, size_t> number;
  for (size_t i = 0; i < list.size(); ++i) number[list[i]] = i + 1;
  auto ref = [&](LONG h) {
    auto it = number.find(static_cast<PAGEHANDLE>(h));
    return it == number.end() ? std::string(h ? "?" : "0") : "#" + std::to_string(it->second);
  };
  for (PAGEHANDLE h : list) {
    const Object* o = Get(h);
    out << "#" << number[h] << " kind " << o->kind() << " parent " << ref(static_cast<LONG>(o->parent()))
        << (o->selected() ? " selected" : "") << "\n";
    for (const AttrInfo& a : AllAttrs()) {
      if (a.kind != 0 && a.kind != o->kind()) continue;
      if (IsRuntimeAttr(a) || a.type == PAGE_TYPE_ACTION || a.access == WO) continue;
      if (a.id == 17 || a.id == 41 || a.id == 30 || a.id == 37 || a.id == 304) continue;
      std::vector<DWORD> keys;
      for (const Slot& s : o->attrs())
        if ((s.key & 0xFFFF) == static_cast<DWORD>(a.id)) keys.push_back(s.key);
      if (keys.empty() && a.access == RO) continue;  // answered from other values
      if (keys.empty()) keys.push_back(static_cast<DWORD>(a.id));
      for (DWORD key : keys) {
        const Value* v = FindValue(*o, key);
        Value def = DefaultValue(a);
        if (!v) v = &def;
        out << "  " << a.id;
        if (key >> 16) out << "." << (key >> 16);
        out << " " << a.name << " = ";
        char buf[64];
        switch (a.type) {
          case PAGE_TYPE_DOUBLE:
            std::snprintf(buf, sizeof buf, "%.17g", v->d);
            out << buf;
            break;
          case PAGE_TYPE_GUID:
          case PAGE_TYPE_RECT:
            out << v->rect->left << "," << v->rect->top << "," << v->rect->right << "," << v->rect->bottom;
            break;
          case PAGE_TYPE_PAIR: out << v->pair.left << "," << v->pair.top; break;
          case PAGE_TYPE_TEXT: out << "\"" << v->s.str() << "\""; break;
          case PAGE_TYPE_HANDLE: out << ref(v->i); break;
          default: out << v->i; break;
        }
        out << "\n";
      }
    }
  }
  if (st->data)
    if (Object* d = Get(st->data)) {
      GRIDDATA g = DataGrid(*d);
      if (g) {
        LONG cols = GridGetLastColumn(g);
        for (LONG c = 0; c <= cols; ++c) {
          LONG len = GridGetColumnLength(g, c);
          if (!len) continue;
          std::vector<GridCell> cells(static_cast<size_t>(len));
          GridReadCells(g, cells.data(), c, 0, len, 0);
          out << "cells " << c << ":";
          for (GridCell& cell : cells) {
            BYTE t = GridCellType(cell);
            if (t == GRIDCELL_DOUBLE) out << " " << GridCellDouble(cell);
            else if (t <= GRIDCELL_MAXINLINE) out << " '" << std::string(reinterpret_cast<char*>(cell.bytes), t) << "'";
            else if (t == GRIDCELL_HEAPTEXT) {
              out << " '" << static_cast<const char*>(GridCellTextData(cell)) << "'";
              GridCellFreeText(cell);
            } else out << " [" << static_cast<int>(t) << "]";
          }
          out << "\n";
        }
      }
    }
  return out.str();
}

}  // namespace pageengine

using namespace pageengine;

LONG PageSaveToBytes(PAGEHANDLE page, std::string* bytes, DWORD formatCode) {
  return SavePage(page, bytes, formatCode ? formatCode : PAGE_FORMAT_CURRENT);
}

LONG PageLoadFromBytes(PAGEHANDLE page, const void* bytes, size_t size) {
  return LoadPage(page, bytes, size, false);
}

std::string PageDumpText(PAGEHANDLE page) { return Dump(page); }

namespace {
const std::u16string kContents = u"KNBContents";

// The bytes of the last save to or load from a storage, kept for the next
// (a page is saved and loaded again and again at about the same size):
// taken while in use, so that a call made meanwhile gets its own.
class StreamBytes {
 public:
  StreamBytes() { bytes_.swap(Spare()); }
  ~StreamBytes() {
    if (bytes_.capacity() <= (size_t{64} << 20)) bytes_.swap(Spare());
  }
  StreamBytes(const StreamBytes&) = delete;
  StreamBytes& operator=(const StreamBytes&) = delete;
  std::string* get() { return &bytes_; }

 private:
  static std::string& Spare() {
    static auto* spare = new std::string;  // never destroyed
    return *spare;
  }
  std::string bytes_;
};
}  // namespace

LONG PageSaveToStorage(PAGEHANDLE page, IStorage* storage) {
  if (!storage) return PAGE_E_BADARG;
  PageState* st = StateOf(page);
  if (!st) return PAGE_E_BADARG;
  DWORD format = PAGE_FORMAT_CURRENT;
  if (Object* doc = Get(st->document))
    if (const Value* v = FindValue(*doc, 3351); v && v->i) format = static_cast<DWORD>(v->i);
  StreamBytes kept;
  std::string& bytes = *kept.get();
  LONG status = PageSaveToBytes(page, &bytes, format);
  if (status != PAGE_OK) return status;
  IStream* stream = nullptr;
  HRESULT hr = storage->CreateStream(reinterpret_cast<LPCOLESTR>(kContents.c_str()),
                                     STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream);
  if (FAILED(hr) || !stream) return hr ? hr : PAGE_E_BADARG;
  ULONG written = 0;
  hr = stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
  stream->Release();
  if (FAILED(hr)) return hr;
  if (written != bytes.size()) return PAGE_E_NOMEMORY;
  if (PageState* ps = StateOf(page)) ps->modified = 0;
  return PAGE_OK;
}

LONG PageLoadFromStorage(PAGEHANDLE page, IStorage* storage) {
  if (!storage || !StateOf(page)) return PAGE_E_BADARG;
  IStream* stream = nullptr;
  HRESULT hr = storage->OpenStream(reinterpret_cast<LPCOLESTR>(kContents.c_str()), nullptr,
                                   STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream);
  if (FAILED(hr) || !stream) return hr ? hr : PAGE_E_BADARG;
  STATSTG stat{};
  hr = stream->Stat(&stat, STATFLAG_NONAME);
  if (FAILED(hr)) {
    stream->Release();
    return hr;
  }
  StreamBytes kept;
  std::string& bytes = *kept.get();
  try {
    bytes.resize(static_cast<size_t>(stat.cbSize.QuadPart));
  } catch (const std::bad_alloc&) {
    stream->Release();
    return PAGE_E_NOMEMORY;
  }
  ULONG read = 0;
  hr = stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
  stream->Release();
  if (FAILED(hr)) return hr;
  if (read != bytes.size()) return PAGE_E_CONVERT;
  LONG status = PageLoadFromBytes(page, bytes.data(), bytes.size());
  if (status == PAGE_OK)
    if (PageState* ps = StateOf(page)) ps->modified = 0;
  return status;
}
