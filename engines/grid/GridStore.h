// Inside the grid engine: how a worksheet keeps its cells.
//
// A worksheet is a sparse set of columns; a column is a sorted list of blocks
// of 256 rows. Only blocks holding at least one cell exist. A block is
// compact (one 8-byte double per row) while every cell in it is an ordinary
// number, an infinity, the missing value or empty; the first cell of another
// kind turns it into a general block of 16-byte records, and it turns compact
// again when the last such cell leaves. Long texts of general blocks are heap
// blocks owned by the engine; texts of up to 15 bytes stay inside the record.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "engines/grid/grid.h"

namespace gridstore {

constexpr int kBlockShift = 8;
constexpr LONG kBlockRows = 1 << kBlockShift;
constexpr LONG kBlockMask = kBlockRows - 1;

struct Block {
  uint32_t index = 0;    // block number: rows index*256 .. index*256+255
  uint32_t used = 0;     // cells that are not empty
  uint32_t complex = 0;  // general block: cells that keep it from being compact
  bool general = false;
  void* data = nullptr;  // uint64_t[256] (compact) or GridCell[256] (general)

  uint64_t* nums() const { return static_cast<uint64_t*>(data); }
  GridCell* cells() const { return static_cast<GridCell*>(data); }
};

struct Column {
  std::vector<Block> blocks;  // sorted by index, none empty
  size_t hint = 0;            // position of the block found last
  LONG lastUsed = -1;         // last row holding a cell
  size_t textBytes = 0;       // heap texts held by the column's cells

  Column() = default;
  Column(const Column&) = delete;
  Column& operator=(const Column&) = delete;
  Column(Column&& other) noexcept;
  ~Column();

  // Position of the block with that index, or the position where it would go.
  size_t Lower(uint32_t index);
  Block* Find(uint32_t index);
};

struct TitleSet {
  std::map<LONG, std::string> byIndex;
  std::unordered_map<std::string, LONG> byName;  // lower-cased name

  LONG Find(const std::string& name) const;  // -1 when absent
  bool TakenElsewhere(LONG index, const std::string& title) const;  // by another index
  const std::string* Get(LONG index) const;
  LONG Set(LONG index, const std::string& title);  // "" removes
  void Shift(LONG from, LONG by, LONG limit);      // moves titles at or after `from` by `by`
  void RemoveRange(LONG first, LONG last);
  LONG PrevTitled(LONG from) const;
  size_t Bytes() const;
};

struct Worksheet {
  std::map<LONG, Column> columns;  // only columns holding cells
  TitleSet columnTitles, rowTitles;
  std::string title;
  LONG screenUpdating = 1;
  GridChangeHook hook = nullptr;
  void* hookContext = nullptr;

  void Changing(LONG left, LONG top, LONG right, LONG bottom) {
    if (hook) hook(id, RECT{left, top, right, bottom}, hookContext);
  }
  GRIDDATA id = 0;

  LONG LastRow() const;  // -1 when empty
  LONG LastColumn() const;
  // Cells of one column.
  LONG Write(LONG column, LONG row, const GridCell* cells, LONG count);
  void Read(LONG column, LONG row, GridCell* cells, LONG count) const;
  LONG Clear(LONG column, LONG row, LONG count);
  // Moves `count` cells from one place to another (the source is left empty).
  LONG Move(LONG fromColumn, LONG fromRow, LONG toColumn, LONG toRow, LONG count);
  bool HasCells(LONG column, LONG firstRow, LONG lastRow) const;
  bool HasWideText(LONG column, LONG firstRow, LONG lastRow) const;
  size_t Bytes() const;
};

constexpr uint64_t kEmptyBits = 0x7FF42B2B45524F00ull;  // a signalling NaN, never produced by arithmetic

}  // namespace gridstore
