/*
 * Turns a worksheet into a stream of tagged, length-prefixed records and back. Writing runs from
 * WksWriteContents through WriteAll, which sends the header, titles, column cells and, in the
 * current layout, the formatting to a buffering Writer that holds on to its first error. Reading
 * gathers the stream in memory and sends it through Walk twice, first to check and then to apply,
 * with the same tests in both passes. The layout code set by WksSelectLayout is shared by later
 * writes, while reading goes by the version in the header.
 */
#include "engines/wkscontent/wkscontent.h"

#include "engines/grid/gridwnd.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "engines/grid/gridwnd.h"
#include "platform/core/unicode.h"

// Numbers, cells and lengths are copied as raw memory in both directions, with no byte swapping.
static_assert(std::endian::native == std::endian::little, "the contents layout is little-endian");

namespace {

constexpr unsigned char kMagic[4] = {'V', 'N', 'W', 'S'};
constexpr DWORD kCurrentVersion = 0x60000;  // what layout code 0 writes
// Four bytes of magic, four of version and two reserved fields of four.
constexpr size_t kHeaderSize = 16;

// Record tags.
enum : uint32_t {
  TAG_END = 0,
  TAG_SHEETTITLE = 1,
  TAG_COLUMNTITLE = 2,
  TAG_ROWTITLE = 3,
  TAG_NUMBERS = 4,
  TAG_CELLS = 5,
  TAG_STYLE = 32,
  TAG_COLUMNWIDTH = 33,
  TAG_ROWHEIGHT = 34,
  TAG_PROTECTED = 35,
  TAG_BORDER = 36,
  TAG_PRINTAREA = 37,
  // 16 and up: formatting (styles, widths, heights, print settings); readers
  // skip the ones they do not know.
};

constexpr LONG kNumberRun = 1 << 20;      // numbers per record at most
// The test comes after a cell has been added, so a record can pass this size by its last cell and
// text.
constexpr size_t kCellBytes = 1 << 20;    // bytes of a cells record before it is cut
constexpr LONG kReadChunk = 1 << 16;      // cells read from the grid at a time
constexpr size_t kTitleMax = GRID_TITLE_CHARS - 1;

DWORD g_layout = WKS_LAYOUT_CURRENT;

template <typename T>
void Append(std::vector<unsigned char>& out, const T& value) {
  const auto* p = reinterpret_cast<const unsigned char*>(&value);
  out.insert(out.end(), p, p + sizeof value);
}

// --- writing -------------------------------------------------------------------

class Writer {
 public:
  explicit Writer(IStream* stream) : stream_(stream) {}
  // The first failure stays here: Bytes and Direct do nothing afterwards, so callers may issue
  // many writes and look at the status later.
  LONG status = WKS_OK;

  void Bytes(const void* p, size_t n) {
    if (status != WKS_OK) return;
    // Flushing what is waiting before taking more keeps the bytes in order. A block of kBuffer or
    // more then goes straight to the stream; the buffer is empty by that point, because only an
    // empty buffer can take a block of exactly kBuffer without flushing.
    if (buffer_.size() + n > kBuffer) Flush();
    if (n >= kBuffer) {
      Direct(p, n);
      return;
    }
    const auto* b = static_cast<const unsigned char*>(p);
    buffer_.insert(buffer_.end(), b, b + n);
  }
  template <typename T>
  void Value(const T& v) {
    Bytes(&v, sizeof v);
  }
  // The length must be the exact number of body bytes that follow, since the reader finds the next
  // record by it.
  void Record(uint32_t tag, size_t length) {
    Value(tag);
    Value(static_cast<uint32_t>(length));
  }
  // Has to be called once after the last record; nothing else writes out a partly filled buffer.
  void Flush() {
    if (status == WKS_OK && !buffer_.empty()) Direct(buffer_.data(), buffer_.size());
    buffer_.clear();
  }

 private:
  static constexpr size_t kBuffer = 1 << 20;
  void Direct(const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    while (n > 0 && status == WKS_OK) {
      // The stream takes a 32-bit count, so large blocks go in parts of at most 1 GiB; 2.5 GiB
      // becomes three writes.
      ULONG part = static_cast<ULONG>(std::min<size_t>(n, 1u << 30));
      ULONG written = 0;
      const HRESULT hr = stream_->Write(b, part, &written);
      // A short write counts as a failure even when the call reports success. Only a full medium
      // gets a status of its own.
      if (FAILED(hr) || written != part) status = hr == STG_E_MEDIUMFULL ? WKS_E_FULL : WKS_E_WRITE;
      b += part;
      n -= part;
    }
  }
  IStream* stream_;
  std::vector<unsigned char> buffer_;
};

// A cell that GridWriteNumbers gives back bit for bit from its number.
bool IsPlainNumber(const GridCell& c) {
  BYTE type = GridCellType(c);
  if (type != GRIDCELL_DOUBLE && type != GRIDCELL_MISSING) return false;
  GridCell again = GridCellOfNumber(GridCellToNumber(c));
  // Comparing the whole cell, not just its value, sends a cell that its number alone would not
  // rebuild to the raw cell records.
  return std::memcmp(again.bytes, c.bytes, sizeof c.bytes) == 0;
}

// One column, in runs: numbers as raw doubles, other cells as records, empty
// cells not at all.
class ColumnWriter {
 public:
  // Rows must arrive in ascending order without gaps, with Empty called for the empty ones. At
  // most one of the two pending runs holds anything, since starting one flushes the other.
  ColumnWriter(Writer& w, LONG column, bool narrowOnly) : w_(w), column_(column), narrowOnly_(narrowOnly) {}

  // A record stores only its first row, so a gap has to end the run. Numbers in rows 0 to 2 and 4
  // become one record at row 0 with three numbers and another at row 4 with one.
  void Empty() {
    FlushNumbers();
    FlushCells();
  }
  void Number(LONG row, double x) {
    FlushCells();
    if (numbers_.empty()) numbersRow_ = row;
    numbers_.push_back(x);
    if (static_cast<LONG>(numbers_.size()) == kNumberRun) FlushNumbers();
  }
  void Cell(LONG row, const GridCell& c) {
    FlushNumbers();
    if (cellCount_ == 0) cellsRow_ = row;
    GridCell raw = c;
    if (GridCellType(c) == GRIDCELL_HEAPTEXT) {
      const auto* text = static_cast<const unsigned char*>(GridCellTextData(c));
      // Only the wide flag is stored; the reader refuses a text cell with other flags.
      WORD flags = GridCellFlags(c) & GRIDTEXT_WIDE;
      uint32_t size = text ? GridCellTextSize(c) : 0;
      std::string narrow;
      if (text && (flags & GRIDTEXT_WIDE) && narrowOnly_) {
        // The text is cut at its first zero unit, and the narrow form gets its own terminator. A
        // wide "ab" of 6 bytes gives 3 units, is cut to 2, and is stored as 3 bytes.
        std::u16string wide(size / 2, u'\0');
        std::memcpy(wide.data(), text, wide.size() * 2);
        wide.resize(std::char_traits<char16_t>::length(wide.c_str()));
        narrow = platform::Utf16ToUtf8(wide);
        // The pointer now leads into narrow, which is declared outside this block so that it lives
        // until the bytes are copied below.
        text = reinterpret_cast<const unsigned char*>(narrow.c_str());
        size = static_cast<uint32_t>(narrow.size() + 1);
        flags = 0;
      }
      // Clears what this process held in the first eight bytes, so it does not reach the stream.
      // The flags and size are set after this, and the reader puts in a pointer of its own.
      std::memset(raw.bytes, 0, 8);
      GridCellSetFlags(raw, flags);
      GridCellSetTextSize(raw, size);
      Append(cells_, raw);
      Append(cells_, size);
      if (size) cells_.insert(cells_.end(), text, text + size);
    } else {
      Append(cells_, raw);
    }
    ++cellCount_;
    if (cells_.size() >= kCellBytes) FlushCells();
  }
  void Finish() {
    FlushNumbers();
    FlushCells();
  }

 private:
  void FlushNumbers() {
    if (numbers_.empty()) return;
    // Eight bytes for column and row, then eight per number: three numbers make a length of 32. No
    // count is stored, as the reader derives it from the length.
    w_.Record(TAG_NUMBERS, 8 + numbers_.size() * 8);
    w_.Value(static_cast<uint32_t>(column_));
    w_.Value(static_cast<uint32_t>(numbersRow_));
    w_.Bytes(numbers_.data(), numbers_.size() * 8);
    numbers_.clear();
  }
  void FlushCells() {
    if (cellCount_ == 0) return;
    // Twelve bytes for column, row and count. The count is needed here because texts make the
    // cells differ in length.
    w_.Record(TAG_CELLS, 12 + cells_.size());
    w_.Value(static_cast<uint32_t>(column_));
    w_.Value(static_cast<uint32_t>(cellsRow_));
    w_.Value(static_cast<uint32_t>(cellCount_));
    w_.Bytes(cells_.data(), cells_.size());
    cells_.clear();
    cellCount_ = 0;
  }

  Writer& w_;
  LONG column_;
  bool narrowOnly_;
  std::vector<double> numbers_;
  LONG numbersRow_ = 0;
  std::vector<unsigned char> cells_;
  LONG cellsRow_ = 0;
  LONG cellCount_ = 0;
};

// The text goes out without its terminator, as the record length gives its end. A null index
// leaves the index field out, so "Dose" has length 4 as a sheet title and 8 as a column title.
void WriteText(Writer& w, uint32_t tag, const uint32_t* index, const char* text) {
  size_t n = std::strlen(text);
  w.Record(tag, (index ? 4 : 0) + n);
  if (index) w.Value(*index);
  w.Bytes(text, n);
}

// The cells vector is a scratch buffer shared by the columns and must hold at least kReadChunk
// cells.
LONG WriteColumn(Writer& w, GRIDDATA data, LONG column, LONG rows, bool narrowOnly, std::vector<GridCell>& cells) {
  ColumnWriter out(w, column, narrowOnly);
  for (LONG row = 0; row < rows && w.status == WKS_OK; row += kReadChunk) {
    // The last chunk may be short: 70000 rows are read as 65536 and then 4464.
    LONG n = std::min(kReadChunk, rows - row);
    if (GridReadCells(data, cells.data(), column, row, n, 0) != GRID_OK) return WKS_E_NODATA;
    for (LONG k = 0; k < n; ++k) {
      GridCell& c = cells[static_cast<size_t>(k)];
      BYTE type = GridCellType(c);
      if (type == GRIDCELL_EMPTY)
        out.Empty();
      else if (IsPlainNumber(c))
        out.Number(row + k, GridCellToNumber(c));
      else
        out.Cell(row + k, c);
      // Out.Cell has copied the text by now, so it can be released. The inner loop runs to its end
      // even after a failed write, so the whole chunk is freed.
      GridCellFreeText(c);
    }
  }
  out.Finish();
  return w.status;
}

void WriteRange(Writer& w, const RECT& r) {
  w.Value(static_cast<uint32_t>(r.left));
  w.Value(static_cast<uint32_t>(r.top));
  w.Value(static_cast<uint32_t>(r.right));
  w.Value(static_cast<uint32_t>(r.bottom));
}

void WritePicture(Writer& w, const char* p) {
  // The bound keeps the scan inside the field and the length below the limit that TakePicture
  // accepts.
  size_t n = strnlen(p, GRIDSTYLE_PICTURE_CHARS - 1);
  w.Value(static_cast<uint32_t>(n));
  w.Bytes(p, n);
}

// The worksheet's cell styles, widths, heights, protected regions, borders
// and print area.
void WriteLayout(Writer& w, const GridLayout& l) {
  for (const GridStyleRun& run : l.styles) {
    const GridStyle& st = run.style;
    // The record length goes out before the pictures, so they are measured here by the same rule
    // WritePicture uses.
    size_t date = strnlen(st.datePicture, GRIDSTYLE_PICTURE_CHARS - 1), time = strnlen(st.timePicture, GRIDSTYLE_PICTURE_CHARS - 1);
    // The range takes 16 bytes, the five values 20 and the two picture lengths 8; pictures of 10
    // and 5 characters make 59 in total.
    w.Record(TAG_STYLE, 16 + 20 + 8 + date + time);
    WriteRange(w, run.range);
    w.Value(static_cast<uint32_t>(GridStyleMask(st)));
    w.Value(static_cast<uint32_t>(st.notation));
    w.Value(static_cast<uint32_t>(st.decimals));
    w.Value(static_cast<uint32_t>(st.multiline));
    w.Value(static_cast<uint32_t>(st.kind));
    WritePicture(w, st.datePicture);
    WritePicture(w, st.timePicture);
  }
  for (const auto& [column, width] : l.columnWidths) {
    w.Record(TAG_COLUMNWIDTH, 8);
    w.Value(static_cast<uint32_t>(column));
    w.Value(static_cast<uint32_t>(width));
  }
  for (const auto& [row, height] : l.rowHeights) {
    w.Record(TAG_ROWHEIGHT, 8);
    w.Value(static_cast<uint32_t>(row));
    w.Value(static_cast<uint32_t>(height));
  }
  for (const RECT& r : l.protectedRegions) {
    w.Record(TAG_PROTECTED, 16);
    WriteRange(w, r);
  }
  for (const auto& [r, thickness] : l.borders) {
    w.Record(TAG_BORDER, 20);
    WriteRange(w, r);
    w.Value(static_cast<uint32_t>(thickness));
  }
  // A rectangle with crossed edges means no print area and is left out. The edges are inclusive,
  // so right equal to left is still one column.
  if (l.printArea.right >= l.printArea.left && l.printArea.bottom >= l.printArea.top) {
    w.Record(TAG_PRINTAREA, 16);
    WriteRange(w, l.printArea);
  }
}

LONG WriteAll(GRIDDATA data, IStream* stream, DWORD layout) {
  LONG lastColumn = 0, lastRow = 0;
  if (GridGetDataExtent(data, &lastColumn, &lastRow) != GRID_OK) return WKS_E_NODATA;
  // The current layout has code 0, which is numerically below 0x50000, so it must be excluded by
  // name.
  const bool old = layout != WKS_LAYOUT_CURRENT && layout < WKS_LAYOUT_50000;
  const LONG maxColumns = old ? WKS_OLD_MAX_COLUMNS : GRID_MAX_COLUMNS;
  const LONG maxRows = old ? WKS_OLD_MAX_ROWS : GRID_MAX_ROWS;

  Writer w(stream);
  w.Bytes(kMagic, 4);
  w.Value(static_cast<uint32_t>(layout == WKS_LAYOUT_CURRENT ? kCurrentVersion : layout));
  // Two reserved fields; the reader steps over them without looking at their values.
  w.Value(uint32_t{0});
  w.Value(uint32_t{0});

  if (LPCSTR title = GridGetDataTitle(data); title && *title) {
    // The sheet's title (its notebook's path and its name) may be longer
    // than a stored title: it is cut, at the start of a character.
    std::string kept(title);
    kept.resize(platform::Utf8CutLength(kept, kTitleMax));
    WriteText(w, TAG_SHEETTITLE, nullptr, kept.c_str());
  }
  char buffer[GRID_TITLE_CHARS];
  std::vector<uint32_t> titled;
  // The grid is searched from the highest column down, so the indexes are collected first and then
  // written in reverse, which makes them ascending. Starting at maxColumns - 1 passes over titles
  // beyond the layout's limit.
  for (LONG c = GridPrevTitledColumn(data, maxColumns - 1); c >= 0; c = GridPrevTitledColumn(data, c - 1))
    titled.push_back(static_cast<uint32_t>(c));
  for (auto it = titled.rbegin(); it != titled.rend(); ++it)
    if (GridGetColumnTitle(data, static_cast<LONG>(*it), buffer)) WriteText(w, TAG_COLUMNTITLE, &*it, buffer);
  titled.clear();
  for (LONG r = GridPrevTitledRow(data, maxRows - 1); r >= 0; r = GridPrevTitledRow(data, r - 1))
    titled.push_back(static_cast<uint32_t>(r));
  for (auto it = titled.rbegin(); it != titled.rend(); ++it)
    if (GridGetRowTitle(data, static_cast<LONG>(*it), buffer)) WriteText(w, TAG_ROWTITLE, &*it, buffer);

  std::vector<GridCell> cells;
  try {
    cells.resize(kReadChunk);
  } catch (const std::bad_alloc&) {
    return WKS_E_NOMEMORY;
  }
  for (GridCell& c : cells) c.bytes[GRIDCELL_OFS_TYPE] = GRIDCELL_EMPTY;
  for (LONG c = 0; c <= std::min(lastColumn, maxColumns - 1) && w.status == WKS_OK; ++c) {
    LONG rows = std::min(GridGetColumnLength(data, c), maxRows);
    if (rows > 0) {
      if (LONG status = WriteColumn(w, data, c, rows, old, cells); status != WKS_OK) return status;
    }
  }
  // The older layouts get titles and cells only.
  if (layout == WKS_LAYOUT_CURRENT)
    if (const GridLayout* l = GridLayoutOf(data)) WriteLayout(w, *l);
  w.Record(TAG_END, 0);
  // Small contents sit wholly in the buffer until this point, so the status says whether they were
  // written only after the flush.
  w.Flush();
  return w.status;
}

// --- reading -------------------------------------------------------------------

class Reader {
 public:
  // The bytes are borrowed and must outlive the reader and any pointer that Skip returns.
  Reader(const unsigned char* p, size_t n) : p_(p), end_(p + n) {}
  size_t Left() const { return static_cast<size_t>(end_ - p_); }
  // Takes all n bytes or none: when too few are left, neither the position nor the output changes.
  bool Take(void* out, size_t n) {
    if (Left() < n) return false;
    std::memcpy(out, p_, n);
    p_ += n;
    return true;
  }
  const unsigned char* Skip(size_t n) {
    if (Left() < n) return nullptr;
    const unsigned char* at = p_;
    p_ += n;
    return at;
  }

 private:
  const unsigned char* p_;
  const unsigned char* end_;
};

bool ValidDate(const GridCell& c) {
  int16_t w[5];
  std::memcpy(w, c.bytes, sizeof w);
  // The last four words are compared as unsigned, so a negative one fails its upper bound: -1
  // becomes 65535. The first word may be negative but not zero.
  auto u = [&](int i) { return static_cast<uint16_t>(w[i]); };
  return w[0] != 0 && u(1) >= 1 && u(1) <= 12 && u(2) >= 1 && u(2) <= 31 && u(3) < 1440 && u(4) < 60000;
}

bool ValidTitle(const unsigned char* text, size_t n) {
  // A zero inside the text would silently shorten it once it is passed on as a C string.
  return n <= kTitleMax && std::memchr(text, 0, n) == nullptr;
}

// Checks a run against the worksheet's limits.
LONG CheckRun(uint32_t column, uint32_t row, uint64_t count) {
  // The 64-bit count keeps the sum from wrapping. In 32 bits, row 10 with a count of 4294967290
  // would come out as 4 and pass.
  if (column >= static_cast<uint32_t>(GRID_MAX_COLUMNS) || row >= static_cast<uint32_t>(GRID_MAX_ROWS) ||
      row + count > static_cast<uint64_t>(GRID_MAX_ROWS))
    return WKS_E_TOOBIG;
  return WKS_OK;
}

// Reads one cells record's cells; with `apply` it writes them to the worksheet.
LONG DoCells(Reader& r, GRIDDATA data, uint32_t column, uint32_t row, uint32_t count, bool apply) {
  if (LONG s = CheckRun(column, row, count); s != WKS_OK) return s;
  std::vector<GridCell> cells;
  // Cells are handed over in batches of 65536, so more room than that is never needed, whatever
  // count the record claims.
  if (apply) cells.reserve(std::min<size_t>(count, 1 << 16));
  LONG status = WKS_OK;
  // Writes the pending cells starting at row `at`, then frees the texts this function allocated,
  // since the write was asked to copy. The first failure is kept in status and returned at the
  // end.
  auto flush = [&](uint32_t at) {
    if (cells.empty()) return;
    if (GridWriteCells(data, cells.data(), static_cast<LONG>(column), static_cast<LONG>(at),
                       static_cast<LONG>(cells.size()), GRID_WRITE_COPY) != GRID_OK && status == WKS_OK)
      status = WKS_E_NOMEMORY;
    for (GridCell& c : cells) GridCellFreeText(c);
    cells.clear();
  };
  uint32_t first = row;
  for (uint32_t i = 0; i < count; ++i) {
    GridCell c;
    if (!r.Take(c.bytes, sizeof c.bytes)) return WKS_E_DAMAGED;
    BYTE type = GridCellType(c);
    if (type == GRIDCELL_HEAPTEXT) {
      uint32_t size = 0;
      if (!r.Take(&size, 4)) return WKS_E_DAMAGED;
      const unsigned char* text = r.Skip(size);
      WORD flags = GridCellFlags(c);
      bool wide = flags & GRIDTEXT_WIDE;
      // The size includes the terminator, so it is at least one byte, or two for a wide text. A
      // wide text must also have an even size and end in two zero bytes: "ab" takes 6.
      if (!text || (flags & ~GRIDTEXT_WIDE) || size < (wide ? 2u : 1u) || (wide && size % 2) ||
          text[size - 1] != 0 || (wide && text[size - 2] != 0))
        return WKS_E_DAMAGED;
      if (apply) {
        void* copy = GridHeapAlloc(size);
        if (!copy) {
          // Hands over the pending cells so that their texts are freed before returning.
          flush(first);
          return WKS_E_NOMEMORY;
        }
        std::memcpy(copy, text, size);
        GridCellSetPointer(c, copy);
        GridCellSetTextSize(c, size);  // the checked size, whatever the record said
      }
    } else if (type == GRIDCELL_DATETIME) {
      if (!ValidDate(c)) return WKS_E_DAMAGED;
    } else if (!(type <= GRIDCELL_MAXINLINE || type == GRIDCELL_EMPTY || type == GRIDCELL_LONG ||
                 type == GRIDCELL_DOUBLE || type == GRIDCELL_NOMEMORY || type == GRIDCELL_MISSING)) {
      return WKS_E_DAMAGED;
    }
    if (apply) {
      cells.push_back(c);
      if (cells.size() == (1u << 16)) {
        flush(first);
        // The next batch starts at the row after this cell: with row 10 and i = 65535 it is 65546.
        first = row + i + 1;
      }
    }
  }
  if (apply) flush(first);
  return status;
}

bool TakeRange(Reader& b, RECT& r) {
  uint32_t v[4];
  if (!b.Take(v, sizeof v)) return false;
  // The edges are inclusive and ordered, so checking right and bottom against the limits covers
  // left and top too.
  if (v[0] > v[2] || v[1] > v[3] || v[2] >= static_cast<uint32_t>(GRID_MAX_COLUMNS) ||
      v[3] >= static_cast<uint32_t>(GRID_MAX_ROWS))
    return false;
  r = RECT{static_cast<LONG>(v[0]), static_cast<LONG>(v[1]), static_cast<LONG>(v[2]), static_cast<LONG>(v[3])};
  return true;
}

bool TakePicture(Reader& b, char* out) {
  uint32_t n = 0;
  // The length must be below the field size, which leaves a place for the terminator written next.
  if (!b.Take(&n, 4) || n >= static_cast<uint32_t>(GRIDSTYLE_PICTURE_CHARS) || !b.Take(out, n)) return false;
  out[n] = 0;
  return std::memchr(out, 0, n) == nullptr;
}

// A formatting record: checked, and with `apply` kept in the worksheet's layout.
LONG ReadLayoutRecord(uint32_t tag, Reader& b, GRIDDATA data, bool apply) {
  // While only checking, this pointer stays null; the tests below still run and just the storing
  // is skipped.
  GridLayout* l = apply ? GridLayoutOf(data) : nullptr;
  if (apply && !l) return WKS_E_NODATA;
  RECT r{};
  switch (tag) {
    case TAG_STYLE: {
      uint32_t v[5];
      GridStyle st{};
      if (!TakeRange(b, r) || !b.Take(v, sizeof v) || !TakePicture(b, st.datePicture) || !TakePicture(b, st.timePicture))
        return WKS_E_DAMAGED;
      const DWORD mask = v[0];
      st.notation = static_cast<LONG>(v[1]);
      st.decimals = static_cast<LONG>(v[2]);
      st.multiline = static_cast<LONG>(v[3]);
      st.kind = static_cast<LONG>(v[4]);
      // The mask must be nonzero and within its low six bits, and a field is tested only if its
      // bit is set. Notation needs 1 to 4 in its low three bits and may add 8: 9 passes, while 5
      // and 8 fail.
      if (mask == 0 || (mask & ~0x3Fu) || ((mask & GRIDSTYLE_NOTATION) && ((st.notation & 7) < 1 || (st.notation & 7) > 4 || (st.notation & ~15))) ||
          ((mask & GRIDSTYLE_DECIMALS) && (st.decimals < -1 || st.decimals > 20)) ||
          ((mask & GRIDSTYLE_KIND) && (st.kind < GRIDKIND_NUMBER || st.kind > GRIDKIND_TEXT)))
        return WKS_E_DAMAGED;
      GridStyleSetMasks(st, mask, 0);
      if (l) l->styles.push_back(GridStyleRun{r, st});
      return WKS_OK;
    }
    case TAG_COLUMNWIDTH:
    case TAG_ROWHEIGHT: {
      uint32_t v[2];
      if (!b.Take(v, sizeof v)) return WKS_E_DAMAGED;
      const bool columns = tag == TAG_COLUMNWIDTH;
      if (v[0] >= static_cast<uint32_t>(columns ? GRID_MAX_COLUMNS : GRID_MAX_ROWS)) return WKS_E_TOOBIG;
      if (v[1] < (columns ? 1u : 4u) || v[1] > (columns ? 255u : 409u)) return WKS_E_DAMAGED;
      // A later record for the same column or row replaces the earlier one, whereas styles,
      // regions and borders are appended.
      if (l) (columns ? l->columnWidths : l->rowHeights)[static_cast<LONG>(v[0])] = static_cast<int>(v[1]);
      return WKS_OK;
    }
    case TAG_PROTECTED:
      if (!TakeRange(b, r)) return WKS_E_DAMAGED;
      if (l) l->protectedRegions.push_back(r);
      return WKS_OK;
    case TAG_BORDER: {
      uint32_t thickness = 0;
      if (!TakeRange(b, r) || !b.Take(&thickness, 4) || thickness > 16) return WKS_E_DAMAGED;
      if (l) l->borders.emplace_back(r, static_cast<LONG>(thickness));
      return WKS_OK;
    }
    case TAG_PRINTAREA:
      if (!TakeRange(b, r)) return WKS_E_DAMAGED;
      if (l) l->printArea = r;
      return WKS_OK;
  }
  // Reached only by a tag without a case above; Walk passes just the six that have one.
  return WKS_E_DAMAGED;
}

LONG Walk(const unsigned char* bytes, size_t size, GRIDDATA data, bool apply) {
  Reader r(bytes, size);
  unsigned char magic[4];
  uint32_t version = 0, reserved[2];
  // Too short for a header: ten bytes that begin with the magic count as cut off, while ten others
  // are not contents at all.
  if (size < kHeaderSize) return size >= 4 && std::memcmp(bytes, kMagic, 4) == 0 ? WKS_E_TRUNCATED : WKS_E_NOTCONTENTS;
  r.Take(magic, 4);
  r.Take(&version, 4);
  r.Take(reserved, 8);
  if (std::memcmp(magic, kMagic, 4) != 0 ||
      !(version == kCurrentVersion || version == WKS_LAYOUT_50000 || version == WKS_LAYOUT_40000 ||
        version == WKS_LAYOUT_30000))
    return WKS_E_NOTCONTENTS;
  std::vector<double> numbers;
  // Only an end record finishes the loop with success, so running out of bytes is an error. Bytes
  // after the end record are not looked at.
  for (;;) {
    uint32_t tag = 0, length = 0;
    if (!r.Take(&tag, 4) || !r.Take(&length, 4)) return WKS_E_TRUNCATED;
    if (tag == TAG_END) return length == 0 ? WKS_OK : WKS_E_DAMAGED;
    const unsigned char* body = r.Skip(length);
    if (!body) return WKS_E_TRUNCATED;
    // Each record gets a reader limited to its own body, so a wrong count inside it cannot run
    // into the next record.
    Reader b(body, length);
    switch (tag) {
      case TAG_SHEETTITLE: {
        // Earlier builds stored a sheet's title (derived from its notebook's
        // path) uncut: a longer one is taken cut, at the start of a character.
        if (std::memchr(body, 0, length) != nullptr) return WKS_E_DAMAGED;
        if (apply) {
          const std::string_view title(reinterpret_cast<const char*>(body), length);
          GridSetDataTitle(data, std::string(title.substr(0, platform::Utf8CutLength(title, kTitleMax))).c_str());
        }
        break;
      }
      case TAG_COLUMNTITLE:
      case TAG_ROWTITLE: {
        uint32_t index = 0;
        // The subtraction is reached only after four bytes were taken, so length - 4 cannot wrap
        // below zero.
        if (!b.Take(&index, 4) || !ValidTitle(body + 4, length - 4)) return WKS_E_DAMAGED;
        if (index >= static_cast<uint32_t>(tag == TAG_COLUMNTITLE ? GRID_MAX_COLUMNS : GRID_MAX_ROWS))
          return WKS_E_TOOBIG;
        if (apply) {
          std::string title(reinterpret_cast<const char*>(body) + 4, length - 4);
          if (tag == TAG_COLUMNTITLE)
            GridSetColumnTitle(data, static_cast<LONG>(index), title.c_str());
          else
            GridSetRowTitle(data, static_cast<LONG>(index), title.c_str());
        }
        break;
      }
      case TAG_NUMBERS: {
        uint32_t column = 0, row = 0;
        if (!b.Take(&column, 4) || !b.Take(&row, 4) || b.Left() % 8) return WKS_E_DAMAGED;
        uint32_t count = static_cast<uint32_t>(b.Left() / 8);
        // Checked before the buffer is sized, which limits the allocation to one full column of
        // numbers.
        if (LONG s = CheckRun(column, row, count); s != WKS_OK) return s;
        if (apply && count) {
          try {
            numbers.resize(count);
          } catch (const std::bad_alloc&) {
            return WKS_E_NOMEMORY;
          }
          b.Take(numbers.data(), count * 8);
          if (GridWriteNumbers(data, static_cast<LONG>(column), static_cast<LONG>(row), static_cast<LONG>(count),
                               numbers.data()) != GRID_OK)
            return WKS_E_NOMEMORY;
        }
        break;
      }
      case TAG_CELLS: {
        uint32_t column = 0, row = 0, count = 0;
        if (!b.Take(&column, 4) || !b.Take(&row, 4) || !b.Take(&count, 4)) return WKS_E_DAMAGED;
        // A cell takes at least sizeof(GridCell) bytes, so an impossible count is refused before
        // any cell is read.
        if (count > b.Left() / sizeof(GridCell)) return WKS_E_DAMAGED;
        if (LONG s = DoCells(b, data, column, row, count, apply); s != WKS_OK) return s;
        // Bytes left over after the last cell mean that count and length disagree.
        if (b.Left() != 0) return WKS_E_DAMAGED;
        break;
      }
      case TAG_STYLE:
      case TAG_COLUMNWIDTH:
      case TAG_ROWHEIGHT:
      case TAG_PROTECTED:
      case TAG_BORDER:
      case TAG_PRINTAREA:
        if (LONG st = ReadLayoutRecord(tag, b, data, apply); st != WKS_OK) return st;
        if (b.Left() != 0) return WKS_E_DAMAGED;
        break;
      default:
        // Unknown tags below 16 are refused, because skipping them would lose content. Tag 6 is
        // damage, while 40 is passed over, its body already skipped.
        if (tag < 16) return WKS_E_DAMAGED;
        break;  // formatting this reader does not take
    }
  }
}

}  // namespace

const char* WksOrdinalName(int ordinal) {
  switch (ordinal) {
    case WKSORD_READCONTENTS: return "WksReadContents";
    case WKSORD_WRITECONTENTS: return "WksWriteContents";
    case WKSORD_SELECTLAYOUT: return "WksSelectLayout";
    default: return nullptr;
  }
}

const char* WksContentErrorText(LONG status) {
  switch (status) {
    case WKS_OK: return "";
    case WKS_E_NODATA: return "The worksheet has no data.";
    case WKS_E_BADARG: return "The worksheet contents cannot be read or written with these settings.";
    case WKS_E_READ: return "The worksheet contents could not be read from the file.";
    case WKS_E_WRITE: return "The worksheet contents could not be written to the file.";
    case WKS_E_NOTCONTENTS: return "The worksheet contents are in a form this program does not know.";
    case WKS_E_TRUNCATED: return "The worksheet contents end too early; the file is damaged.";
    case WKS_E_DAMAGED: return "The worksheet contents are damaged.";
    case WKS_E_TOOBIG: return "The worksheet contents reach past the largest worksheet; the file is damaged.";
    case WKS_E_NOMEMORY: return "There is not enough memory to hold the worksheet.";
    case WKS_E_FULL: return "The worksheet contents could not be written to the file: the disk is full.";
    default: return "The worksheet contents could not be processed.";
  }
}

// Takes the code unchecked; WksWriteContents refuses an unknown one. The returned code lets a
// caller restore the earlier choice.
DWORD WksSelectLayout(DWORD code) {
  DWORD previous = g_layout;
  g_layout = code;
  return previous;
}

LONG WksWriteContents(HINSTANCE, HWND, GRIDDATA data, LONG, LONG, LONG, LONG, LPCSTR, IStorage*, IStream* stream,
                      LONG, LPCSTR, LONG, DWORD) {
  if (!stream) return WKS_E_BADARG;
  DWORD layout = g_layout;
  // Tested before anything is written, so an unknown code leaves the stream untouched.
  if (layout != WKS_LAYOUT_CURRENT && layout != WKS_LAYOUT_50000 && layout != WKS_LAYOUT_40000 &&
      layout != WKS_LAYOUT_30000)
    return WKS_E_BADARG;
  return WriteAll(data, stream, layout);
}

LONG WksReadContentsBytes(GRIDDATA data, const unsigned char* bytes, size_t size) {
  // Null outputs ask only whether the handle names a worksheet.
  if (GridGetDataExtent(data, nullptr, nullptr) != GRID_OK) return WKS_E_NODATA;
  if (!bytes && size) return WKS_E_BADARG;
  // The checking pass must come first and succeed. The second pass meets the same bytes and tests,
  // so what can still fail there is memory or the grid itself.
  if (LONG status = Walk(bytes, size, data, false); status != WKS_OK) return status;
  return Walk(bytes, size, data, true);
}

LONG WksReadContents(HINSTANCE, HWND, GRIDDATA data, LONG, LONG, LPCSTR, IStorage*, IStream* stream, LPCSTR, LONG,
                     DWORD) {
  if (!stream) return WKS_E_BADARG;
  if (GridGetDataExtent(data, nullptr, nullptr) != GRID_OK) return WKS_E_NODATA;
  std::vector<unsigned char> bytes;
  STATSTG stat{};
  // The reported size only sets the initial reservation. The extra 1 MiB leaves room for the full
  // part that the loop adds before its last read; without a usable size the vector grows as it
  // goes.
  if (SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME)) && stat.cbSize.QuadPart < (uint64_t{1} << 40)) {
    try {
      bytes.reserve(static_cast<size_t>(stat.cbSize.QuadPart) + (1 << 20));
    } catch (const std::bad_alloc&) {
      return WKS_E_NOMEMORY;
    }
  }
  constexpr ULONG kPart = 1 << 20;
  for (;;) {
    size_t at = bytes.size();
    try {
      bytes.resize(at + kPart);
    } catch (const std::bad_alloc&) {
      return WKS_E_NOMEMORY;
    }
    ULONG got = 0;
    if (FAILED(stream->Read(bytes.data() + at, kPart, &got))) return WKS_E_READ;
    // Cuts the vector back to what arrived, so the unused tail of the part is not taken for
    // contents.
    bytes.resize(at + got);
    // A short read marks the end. A stream of exactly 2 MiB therefore needs a third read, which
    // returns nothing.
    if (got < kPart) break;
  }
  return WksReadContentsBytes(data, bytes.data(), bytes.size());
}
