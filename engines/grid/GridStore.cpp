/*
 * Keeps the cells of a worksheet in blocks and moves runs of them in and out. Write cuts a run at
 * block boundaries, looks each block up through Column::Lower and switches it between its two
 * forms as the cells require; Read turns the same blocks back into the caller's records. Clear
 * drops whole blocks itself and leaves partial ones to Write, and Move is a Read, a Clear and a
 * Write. The counts used, complex, textBytes and lastUsed have to change together with the cells:
 * used and complex decide when a block is freed or converted.
 */
#include "engines/grid/GridStore.h"

#include "engines/grid/GridPool.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace gridstore {

// Chunks are allocated and freed by the block's form alone, so 256 x 8 = 2048 and 256 x 16 = 4096
// must match the pool's sizes exactly.
static_assert(kSmallChunk == sizeof(uint64_t) * kBlockRows && kLargeChunk == sizeof(GridCell) * kBlockRows);
namespace {

constexpr uint64_t kMissingBits = ~0ull;
constexpr uint64_t kPlusInfBits = 0x7FF0000000000000ull;
constexpr uint64_t kMinusInfBits = 0xFFF0000000000000ull;
// The upper half of a record loaded as a little-endian integer: the type is its top byte and the
// mark of an infinity the byte below. A plain number has zeros in the rest.
constexpr uint64_t kHiNumber = uint64_t{GRIDCELL_DOUBLE} << 56;
constexpr uint64_t kHiPlusInf = kHiNumber | (uint64_t{GRIDMARK_PLUSINF} << 48);
constexpr uint64_t kHiMinusInf = kHiNumber | (uint64_t{GRIDMARK_MINUSINF} << 48);
constexpr uint64_t kHiEmpty = uint64_t{GRIDCELL_EMPTY} << 56;
constexpr uint64_t kHiMissing = uint64_t{GRIDCELL_MISSING} << 56;

inline void Load(const GridCell& c, uint64_t& lo, uint64_t& hi) {
  std::memcpy(&lo, c.bytes, 8);
  std::memcpy(&hi, c.bytes + 8, 8);
}
inline void Store(GridCell& c, uint64_t lo, uint64_t hi) {
  std::memcpy(c.bytes, &lo, 8);
  std::memcpy(c.bytes + 8, &hi, 8);
}

inline bool IsEmptyCell(const GridCell& c) { return GridCellType(c) == GRIDCELL_EMPTY; }

// Tells whether a cell fits a compact block and gives its 8 bytes. Write also uses it as the test
// for a complex cell, so what it accepts must be exactly what DecodeCompact can restore. When it
// returns false, bits is not to be used.
inline bool EncodeCompact(const GridCell& cell, uint64_t& bits) {
  uint64_t lo, hi;
  Load(cell, lo, hi);
  if (hi == kHiNumber) {
    bits = lo;
    // Finite numbers need no further look; of the rest, the patterns that
    // stand for something else in a compact block must keep their record.
    if ((lo & kPlusInfBits) != kPlusInfBits) return true;
    // An infinity without its mark is refused too: DecodeCompact would hand it back with the mark
    // added, a different record.
    return !(lo == kEmptyBits || lo == kMissingBits || lo == kPlusInfBits || lo == kMinusInfBits);
  }
  if (hi == kHiPlusInf) {
    bits = lo;
    return lo == kPlusInfBits;
  }
  if (hi == kHiMinusInf) {
    bits = lo;
    return lo == kMinusInfBits;
  }
  BYTE type = static_cast<BYTE>(hi >> 56);
  if (type == GRIDCELL_EMPTY) {
    bits = kEmptyBits;
    return true;
  }
  if (type == GRIDCELL_MISSING) {
    bits = kMissingBits;
    return true;
  }
  return false;
}

// The inverse of EncodeCompact. It overwrites the record without looking at it, so a heap text in
// the cell must be freed beforehand.
inline void DecodeCompact(uint64_t bits, GridCell& cell) {
  if ((bits & kPlusInfBits) != kPlusInfBits)
    Store(cell, bits, kHiNumber);
  else if (bits == kEmptyBits)
    Store(cell, 0, kHiEmpty);
  else if (bits == kMissingBits)
    Store(cell, 0, kHiMissing);
  else if (bits == kPlusInfBits)
    Store(cell, bits, kHiPlusInf);
  else if (bits == kMinusInfBits)
    Store(cell, bits, kHiMinusInf);
  else
    Store(cell, bits, kHiNumber);
}

const GridCell kEmptyCell = [] {
  GridCell c{};
  c.bytes[GRIDCELL_OFS_TYPE] = GRIDCELL_EMPTY;
  return c;
}();


inline bool EmptyAt(const Block& b, LONG i) {
  return b.general ? IsEmptyCell(b.cells()[i]) : b.nums()[i] == kEmptyBits;
}

// The last row holding a cell, found in the column's last block; -1 when none.
LONG LastUsedRow(const Column& c) {
  if (c.blocks.empty()) return -1;
  const Block& b = c.blocks.back();
  // The search stops at offset 0 without testing it, which is right only because a stored block
  // holds at least one cell. In block 3 with its last cell at offset 10 the result is 768 + 10 =
  // 778.
  LONG i = kBlockRows - 1;
  while (i > 0 && EmptyAt(b, i)) --i;
  return static_cast<LONG>(b.index << kBlockShift) + i;
}

size_t TextBytes(const GridCell& c) {
  return GridCellType(c) == GRIDCELL_HEAPTEXT && GridCellPointer(c) ? GridCellTextSize(c) : 0;
}

// Frees the texts and the chunk, taking the texts off the column's count. The Block entry itself
// stays in the vector for the caller to erase; Block has no destructor, so erasing alone would
// leak the chunk.
void FreeBlock(Block& b, size_t& textBytes) {
  if (b.general) {
    for (LONG i = 0; i < kBlockRows; ++i) {
      textBytes -= TextBytes(b.cells()[i]);
      GridCellFreeText(b.cells()[i]);
    }
  }
  PoolFree(b.data, b.general ? kLargeChunk : kSmallChunk);
  b.data = nullptr;
}

// Copies a cell into storage or out to a caller: a heap text gets its own
// owned copy; a heap text without text, or without memory for the copy,
// becomes the no-memory mark. Returns false when memory ran out.
bool CopyCell(const GridCell& src, GridCell& dst) {
  // For a heap text dst shares the source's pointer until it is replaced below. Whatever text dst
  // held before must already be freed.
  dst = src;
  if (GridCellType(src) != GRIDCELL_HEAPTEXT) return true;
  const void* text = GridCellTextData(src);
  DWORD size = GridCellTextSize(src);
  void* copy = text && size ? GridHeapAlloc(size) : nullptr;
  if (!copy) {
    Store(dst, 0, uint64_t{GRIDCELL_NOMEMORY} << 56);
    // A heap text that had no text to copy is not a failure; only a failed allocation is.
    return !(text && size);
  }
  std::memcpy(copy, text, size);
  GridCellSetPointer(dst, copy);
  // The copy has its own allocation and a real pointer, so the flags that say otherwise go; the
  // wide flag stays.
  GridCellSetFlags(dst, GridCellFlags(src) & ~(GRIDTEXT_NOTOWNED | GRIDTEXT_PACKED));
  return true;
}

// On failure the block is left as it was. complex starts at 0 because each decoded cell is by
// nature one a compact block can hold; Write then counts the others as it stores them.
bool ToGeneral(Block& b) {
  auto* cells = static_cast<GridCell*>(PoolAlloc(kLargeChunk));
  if (!cells) return false;
  const uint64_t* nums = b.nums();
  for (LONG i = 0; i < kBlockRows; ++i) DecodeCompact(nums[i], cells[i]);
  PoolFree(b.data, kSmallChunk);
  b.data = cells;
  b.general = true;
  b.complex = 0;
  return true;
}

// Call only with complex at 0: the result of EncodeCompact is ignored, and a heap text would be
// lost here without being freed.
void ToCompact(Block& b) {
  auto* nums = static_cast<uint64_t*>(PoolAlloc(kSmallChunk));
  if (!nums) return;  // stays general; still correct
  const GridCell* cells = b.cells();
  for (LONG i = 0; i < kBlockRows; ++i) EncodeCompact(cells[i], nums[i]);
  PoolFree(b.data, kLargeChunk);
  b.data = nums;
  b.general = false;
}

}  // namespace

// --- Column --------------------------------------------------------------------

Column::Column(Column&& other) noexcept
    : blocks(std::move(other.blocks)), hint(other.hint), lastUsed(other.lastUsed), textBytes(other.textBytes) {
  // The emptied source must own no chunks, or both destructors would free them.
  other.blocks.clear();
  other.textBytes = 0;
}

Column::~Column() {
  for (Block& b : blocks) FreeBlock(b, textBytes);
}

// Tries the block found last, then its successor, then the end, so that runs going down a column
// avoid the binary search. The result may be a gap: with blocks 0, 1 and 5, index 3 gives position
// 2 and index 9 gives 3, so callers compare the index found. A stale hint is harmless, as it is
// checked before use.
size_t Column::Lower(uint32_t index) {
  size_t n = blocks.size();
  if (hint < n && blocks[hint].index == index) return hint;
  if (hint + 1 < n && blocks[hint + 1].index == index) return ++hint;
  if (n && blocks[n - 1].index < index) return n;
  auto it = std::lower_bound(blocks.begin(), blocks.end(), index,
                             [](const Block& b, uint32_t i) { return b.index < i; });
  return static_cast<size_t>(it - blocks.begin());
}

Block* Column::Find(uint32_t index) {
  size_t pos = Lower(index);
  if (pos < blocks.size() && blocks[pos].index == index) {
    hint = pos;
    return &blocks[pos];
  }
  return nullptr;
}

// --- TitleSet ------------------------------------------------------------------

static std::string Lower(const std::string& s) {
  // Only ASCII letters are folded, whatever the locale; other bytes must match exactly for two
  // titles to be equal.
  std::string r = s;
  for (char& ch : r)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return r;
}

LONG TitleSet::Find(const std::string& name) const {
  auto it = byName.find(Lower(name));
  return it == byName.end() ? -1 : it->second;
}

const std::string* TitleSet::Get(LONG index) const {
  auto it = byIndex.find(index);
  return it == byIndex.end() ? nullptr : &it->second;
}

// Finding the title at its own index is no clash, so "Sales" can be changed to "SALES" in place.
bool TitleSet::TakenElsewhere(LONG index, const std::string& title) const {
  if (title.empty()) return false;
  const LONG other = Find(title);
  return other >= 0 && other != index;
}

LONG TitleSet::Set(LONG index, const std::string& title) {
  if (TakenElsewhere(index, title)) return GRID_E_TITLEUSED;
  std::string key = Lower(title);
  try {
    auto old = byIndex.find(index);
    if (old != byIndex.end()) {
      // The old name has to go first: emplace does not replace an existing key, and a change of
      // case alone yields the same key.
      byName.erase(Lower(old->second));
      byIndex.erase(old);
    }
    if (!title.empty()) {
      byIndex.emplace(index, title);
      byName.emplace(std::move(key), index);
    }
  } catch (const std::bad_alloc&) {
    return GRID_E_NOMEMORY;
  }
  return GRID_OK;
}

// The titles are taken out first and put back afterwards, since moving 3 to 4 directly would
// collide with a title still at 4. Titles landing below 0 or at limit and beyond are dropped. For
// a negative shift the indexes being moved onto must have no titles already, because emplace keeps
// the existing entry.
void TitleSet::Shift(LONG from, LONG by, LONG limit) {
  std::map<LONG, std::string> moved;
  for (auto it = byIndex.lower_bound(from); it != byIndex.end();) {
    LONG to = it->first + by;
    byName.erase(Lower(it->second));
    if (to >= 0 && to < limit) moved.emplace(to, std::move(it->second));
    it = byIndex.erase(it);
  }
  for (auto& [index, title] : moved) {
    byName.emplace(Lower(title), index);
    byIndex.emplace(index, std::move(title));
  }
}

void TitleSet::RemoveRange(LONG first, LONG last) {
  for (auto it = byIndex.lower_bound(first); it != byIndex.end() && it->first <= last;) {
    byName.erase(Lower(it->second));
    it = byIndex.erase(it);
  }
}

// With titles at 2 and 7, from = 7 gives 7, from = 6 gives 2 and from = 1 gives -1.
LONG TitleSet::PrevTitled(LONG from) const {
  auto it = byIndex.upper_bound(from);
  if (it == byIndex.begin()) return -1;
  return std::prev(it)->first;
}

size_t TitleSet::Bytes() const {
  size_t n = 0;
  // An estimate: each title is counted twice, once for each map, with a fixed allowance.
  for (auto& [index, title] : byIndex) n += 2 * (title.size() + 64);
  return n;
}

// --- Worksheet -----------------------------------------------------------------

LONG Worksheet::LastRow() const {
  LONG last = -1;
  for (auto& [index, column] : columns) last = std::max(last, column.lastUsed);
  return last;
}

// The highest key is enough because a column that loses its last block is erased.
LONG Worksheet::LastColumn() const { return columns.empty() ? -1 : columns.rbegin()->first; }

// Stores a run of cells, making its own copies of heap texts; the caller keeps the source cells.
// After GRID_E_NOMEMORY part of the run may already be stored.
LONG Worksheet::Write(LONG col, LONG row, const GridCell* src, LONG count) {
  auto colIt = columns.find(col);
  if (colIt == columns.end()) {
    LONG k = 0;
    while (k < count && IsEmptyCell(src[k])) ++k;
    if (k == count) return GRID_OK;  // nothing to store, nothing there
    try {
      colIt = columns.emplace(col, Column{}).first;
    } catch (const std::bad_alloc&) {
      return GRID_E_NOMEMORY;
    }
  }
  Column& c = colIt->second;
  LONG status = GRID_OK;
  LONG lastWritten = -1;  // last row given a cell by this write
  LONG pos = row;
  const LONG end = row + count;
  while (pos < end) {
    uint32_t bi = static_cast<uint32_t>(pos >> kBlockShift);
    // Row 300 is offset 44 of block 1, so at most 212 rows are handled before the next block
    // begins.
    LONG off = pos & kBlockMask;
    LONG n = std::min(kBlockRows - off, end - pos);
    size_t at = c.Lower(bi);
    Block* b = at < c.blocks.size() && c.blocks[at].index == bi ? &c.blocks[at] : nullptr;
    bool fresh = false;
    if (!b) {
      LONG k = 0;
      while (k < n && IsEmptyCell(src[k])) ++k;
      // Empty cells over a block that does not exist need no storage.
      if (k == n) {
        pos += n;
        src += n;
        continue;
      }
      Block nb;
      nb.index = bi;
      nb.data = PoolAlloc(kSmallChunk);
      if (!nb.data) {
        status = GRID_E_NOMEMORY;
        break;
      }
      try {
        c.blocks.insert(c.blocks.begin() + static_cast<ptrdiff_t>(at), nb);
      } catch (const std::bad_alloc&) {
        // The vector did not take the entry, so nothing else would free this chunk.
        PoolFree(nb.data, kSmallChunk);
        status = GRID_E_NOMEMORY;
        break;
      }
      b = &c.blocks[at];
      // A new block: only the rows around this run need their empty mark
      // now; the run's own rows are written below.
      std::fill(b->nums(), b->nums() + off, kEmptyBits);
      std::fill(b->nums() + off + n, b->nums() + kBlockRows, kEmptyBits);
      fresh = true;
    }
    c.hint = at;
    LONG k = 0;
    if (!b->general) {
      uint64_t* nums = b->nums() + off;
      int used = static_cast<int>(b->used);
      if (fresh) {
        // The chunk's rows in this run are still uninitialized, so no old value may be read or
        // compared here.
        for (; k < n; ++k) {
          uint64_t bits;
          if (!EncodeCompact(src[k], bits)) break;
          nums[k] = bits;
          used += bits != kEmptyBits;
          lastWritten = bits != kEmptyBits ? pos + k : lastWritten;
        }
        // Rows from the first cell that does not fit are marked empty, so that ToGeneral finds a
        // valid value in each row it decodes.
        std::fill(nums + k, nums + n, kEmptyBits);
      } else {
        for (; k < n; ++k) {
          uint64_t bits;
          if (!EncodeCompact(src[k], bits)) break;
          uint64_t old = nums[k];
          nums[k] = bits;
          // An empty row that gets a number adds 1 - 0, a number replaced by empty adds 0 - 1, and
          // a number over a number adds 0.
          used += (old == kEmptyBits) - (bits == kEmptyBits);
          lastWritten = bits != kEmptyBits ? pos + k : lastWritten;
        }
      }
      b->used = static_cast<uint32_t>(used);
      if (k < n && !ToGeneral(*b)) {
        status = GRID_E_NOMEMORY;
        if (b->used == 0) {  // a new block that got nothing
          FreeBlock(*b, c.textBytes);
          c.blocks.erase(c.blocks.begin() + static_cast<ptrdiff_t>(at));
          c.hint = 0;
        }
        break;
      }
    }
    if (k < n) {
      GridCell* cells = b->cells() + off;
      for (; k < n; ++k) {
        GridCell& dst = cells[k];
        uint64_t bits;
        // The state of the old cell is taken before its text is freed, while the record can still
        // be examined.
        bool oldEmpty = IsEmptyCell(dst);
        bool oldComplex = !EncodeCompact(dst, bits);
        c.textBytes -= TextBytes(dst);
        GridCellFreeText(dst);
        bool ok;
        if (EncodeCompact(src[k], bits)) {
          DecodeCompact(bits, dst);
          ok = true;
        } else {
          ok = CopyCell(src[k], dst);
          c.textBytes += TextBytes(dst);
        }
        bool newEmpty = IsEmptyCell(dst);
        // The stored cell is tested, not the source, because CopyCell may have put the no-memory
        // mark in its place.
        bool newComplex = !EncodeCompact(dst, bits);
        b->used = b->used + (oldEmpty ? 1 : 0) - (newEmpty ? 1 : 0);
        b->complex = b->complex + (newComplex ? 1 : 0) - (oldComplex ? 1 : 0);
        if (!newEmpty) lastWritten = pos + k;
        // The run goes on after a text that could not be copied; its row holds the mark, and the
        // caller learns of it from the status.
        if (!ok) status = GRID_E_NOMEMORY;
      }
      // The last cell needing a record may just have been overwritten. If the conversion finds no
      // memory, the block simply stays general.
      if (b->complex == 0) ToCompact(*b);
    }
    if (b->used == 0) {
      FreeBlock(*b, c.textBytes);
      c.blocks.erase(c.blocks.begin() + static_cast<ptrdiff_t>(at));
      c.hint = 0;
    }
    pos += n;
    src += n;
  }
  // Keep the column's last used row. A write cut short by lack of memory
  // leaves part of the run as it was: look it up then.
  if (status != GRID_OK) {
    c.lastUsed = LastUsedRow(c);
  } else if (c.lastUsed < row || lastWritten > c.lastUsed) {
    // The run lies past the old last row or reaches beyond it. With lastUsed 10, writing only
    // empty cells to rows 20 to 29 leaves 10.
    c.lastUsed = std::max(c.lastUsed, lastWritten);
  } else if (c.lastUsed < end) {
    // The old last cell was inside the run. With lastUsed 20 and rows 15 to 24 written, a cell
    // only in row 17 gives 17; all empty, the last row is searched for before row 15.
    c.lastUsed = lastWritten >= 0 ? lastWritten : LastUsedRow(c);
  }
  if (c.blocks.empty()) columns.erase(colIt);
  return status;
}

// Each cell in out must be valid on entry, since its old text is freed before it is overwritten.
// The caller then owns the texts it receives.
void Worksheet::Read(LONG col, LONG row, GridCell* out, LONG count) const {
  auto colIt = columns.find(col);
  // Find changes the column's hint even though this method is const, so two threads must not read
  // the same column at once.
  Column* c = colIt == columns.end() ? nullptr : const_cast<Column*>(&colIt->second);
  LONG pos = row;
  const LONG end = row + count;
  while (pos < end) {
    LONG off = pos & kBlockMask;
    LONG n = std::min(kBlockRows - off, end - pos);
    const Block* b = c && pos <= c->lastUsed ? c->Find(static_cast<uint32_t>(pos >> kBlockShift)) : nullptr;
    if (!b) {
      for (LONG k = 0; k < n; ++k) {
        GridCellFreeText(out[k]);
        out[k] = kEmptyCell;
      }
    } else if (!b->general) {
      const uint64_t* nums = b->nums() + off;
      for (LONG k = 0; k < n; ++k) {
        if (GridCellType(out[k]) == GRIDCELL_HEAPTEXT) GridCellFreeText(out[k]);
        DecodeCompact(nums[k], out[k]);
      }
    } else {
      const GridCell* cells = b->cells() + off;
      for (LONG k = 0; k < n; ++k) {
        GridCellFreeText(out[k]);
        CopyCell(cells[k], out[k]);
      }
    }
    pos += n;
    out += n;
  }
}

LONG Worksheet::Clear(LONG col, LONG row, LONG count) {
  auto colIt = columns.find(col);
  if (colIt == columns.end() || row > colIt->second.lastUsed) return GRID_E_NOTHINGTOCLEAR;
  Column& c = colIt->second;
  // With lastUsed 600, clearing 1000 rows from row 100 ends at row 600: rows 100 to 255 go through
  // Write, block 1 is dropped whole, and rows 512 to 600 go through Write again.
  LONG end = std::min<LONG>(row + count, c.lastUsed + 1);
  // Whole blocks go at once; partial ones are written with empty cells.
  static GridCell empties[kBlockRows] = {};
  static bool init = [] {
    for (GridCell& e : empties) e = kEmptyCell;
    return true;
  }();
  (void)init;
  LONG pos = row;
  while (pos < end) {
    uint32_t bi = static_cast<uint32_t>(pos >> kBlockShift);
    LONG off = pos & kBlockMask;
    LONG n = std::min(kBlockRows - off, end - pos);
    if (off == 0 && n == kBlockRows) {
      size_t at = c.Lower(bi);
      if (at < c.blocks.size() && c.blocks[at].index == bi) {
        FreeBlock(c.blocks[at], c.textBytes);
        c.blocks.erase(c.blocks.begin() + static_cast<ptrdiff_t>(at));
        c.hint = 0;
      }
      pos += n;
      continue;
    }
    LONG status = Write(col, pos, empties, n);
    if (status != GRID_OK) return status;
    colIt = columns.find(col);
    // Write erases a column left without blocks, and c would then refer to a destroyed object.
    if (colIt == columns.end()) return GRID_OK;
    pos += n;
  }
  // Re-establish the last used row after dropping whole blocks.
  if (c.blocks.empty()) {
    columns.erase(colIt);
  } else if (c.lastUsed < end) {
    // The cleared run reached the old last row, so the new one has to be looked up in the blocks
    // that remain.
    c.lastUsed = LastUsedRow(c);
  }
  return GRID_OK;
}

// The run passes through a temporary copy, so source and target may overlap, as when rows 0 to 9
// move to 5 to 14. Empty source cells are written too and clear what the target held.
LONG Worksheet::Move(LONG fromCol, LONG fromRow, LONG toCol, LONG toRow, LONG count) {
  if (count <= 0) return GRID_OK;
  std::vector<GridCell> temp;
  try {
    temp.assign(static_cast<size_t>(count), kEmptyCell);
  } catch (const std::bad_alloc&) {
    return GRID_E_NOMEMORY;
  }
  Read(fromCol, fromRow, temp.data(), count);
  LONG status = Clear(fromCol, fromRow, count);
  // A source beyond the column's last cell is not an error; the target still has to be emptied.
  if (status == GRID_E_NOTHINGTOCLEAR) status = GRID_OK;
  if (status == GRID_OK) status = Write(toCol, toRow, temp.data(), count);
  for (GridCell& t : temp) GridCellFreeText(t);
  return status;
}

bool Worksheet::HasCells(LONG col, LONG first, LONG last) const {
  auto colIt = columns.find(col);
  if (colIt == columns.end()) return false;
  const Column& c = colIt->second;
  if (first > c.lastUsed) return false;
  last = std::min(last, c.lastUsed);
  for (const Block& b : c.blocks) {
    LONG base = static_cast<LONG>(b.index << kBlockShift);
    if (base + kBlockRows <= first) continue;
    // The blocks are sorted, so no later one can reach into the range.
    if (base > last) break;
    for (LONG r = std::max(first, base); r <= std::min(last, base + kBlockMask); ++r)
      if (!EmptyAt(b, r - base)) return true;
  }
  return false;
}

bool Worksheet::HasWideText(LONG col, LONG first, LONG last) const {
  auto colIt = columns.find(col);
  if (colIt == columns.end()) return false;
  for (const Block& b : colIt->second.blocks) {
    // Compact blocks cannot hold texts, so their rows need no look.
    if (!b.general) continue;
    LONG base = static_cast<LONG>(b.index << kBlockShift);
    if (base + kBlockRows <= first || base > last) continue;
    for (LONG r = std::max(first, base); r <= std::min(last, base + kBlockMask); ++r) {
      const GridCell& cell = b.cells()[r - base];
      if (GridCellType(cell) == GRIDCELL_HEAPTEXT && (GridCellFlags(cell) & GRIDTEXT_WIDE)) return true;
    }
  }
  return false;
}

size_t Worksheet::Bytes() const {
  size_t n = sizeof(Worksheet) + columnTitles.Bytes() + rowTitles.Bytes() + title.size();
  for (auto& [index, c] : columns) {
    // capacity, not size, since the vector holds on to the memory for entries it has reserved. The
    // map's own overhead is a fixed estimate.
    n += sizeof(Column) + 48 + c.blocks.capacity() * sizeof(Block) + c.textBytes;
    for (const Block& b : c.blocks) n += b.general ? sizeof(GridCell) * kBlockRows : sizeof(uint64_t) * kBlockRows;
  }
  return n;
}

}  // namespace gridstore
