// The grid engine against a plain model: random writes, clears, inserts and
// deletes over a few columns and blocks, then every cell, length and extent
// compared.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <string>

#include "engines/grid/grid.h"

namespace {

constexpr LONG kRows = 1400;  // crosses several 256-row blocks
constexpr LONG kColumns = 6;

// A model cell: empty, a number or a text.
struct Value {
  int kind = 0;  // 0 empty, 1 number, 2 text
  double number = 0;
  std::string text;
};

// For text, the cell takes a GridHeapAlloc buffer that the caller must release with
// GridCellFreeText. The stored size counts the terminating zero, so "abc" is stored as 4.
GridCell ToCell(const Value& v) {
  GridCell c{};
  if (v.kind == 0) {
    c.bytes[GRIDCELL_OFS_TYPE] = GRIDCELL_EMPTY;
  } else if (v.kind == 1) {
    std::memcpy(c.bytes, &v.number, 8);
    c.bytes[GRIDCELL_OFS_TYPE] = GRIDCELL_DOUBLE;
  } else {
    void* p = GridHeapAlloc(v.text.size() + 1);
    std::memcpy(p, v.text.c_str(), v.text.size() + 1);
    GridCellSetPointer(c, p);
    GridCellSetTextSize(c, static_cast<DWORD>(v.text.size() + 1));
    c.bytes[GRIDCELL_OFS_TYPE] = GRIDCELL_HEAPTEXT;
  }
  return c;
}

// Doubles are compared exactly, which works because the test writes only whole numbers that a
// double holds without rounding.
bool Matches(const GridCell& c, const Value& v) {
  switch (v.kind) {
    case 0: return GridCellType(c) == GRIDCELL_EMPTY;
    case 1: return GridCellType(c) == GRIDCELL_DOUBLE && GridCellDouble(c) == v.number;
    default:
      return GridCellType(c) == GRIDCELL_HEAPTEXT && v.text == static_cast<const char*>(GridCellTextData(c));
  }
}

// The fixed seed makes each run repeat the same edits, so a failure can be reproduced. Every edit
// goes to both the grid and the map, and the map holds only non-empty cells.
TEST(GridModel, RandomEditsAgreeWithAPlainModel) {
  std::mt19937 rng(20261214);
  GRIDDATA ws = GridCreateData();
  std::map<std::pair<LONG, LONG>, Value> model;  // (column, row) -> value
  // Gives 0 to n - 1, so n must be above zero.
  auto pick = [&](LONG n) { return static_cast<LONG>(rng() % static_cast<unsigned>(n)); };

  for (int step = 0; step < 600; ++step) {
    int op = pick(10);
    LONG col = pick(kColumns), row = pick(kRows);
    if (op < 6) {  // write a run
      LONG count = 1 + pick(op < 3 ? 300 : 20);
      if (row + count > kRows) count = kRows - row;
      std::vector<GridCell> cells;
      for (LONG i = 0; i < count; ++i) {
        Value v;
        // About 60% numbers, 20% empties and 20% texts.
        v.kind = pick(10) < 6 ? 1 : pick(2) ? 0 : 2;
        v.number = step * 1000.0 + i;
        v.text = "text number " + std::to_string(step) + "/" + std::to_string(i);
        cells.push_back(ToCell(v));
        // Writing an empty cell over a filled one must remove it from the model, or the length
        // checks would count it.
        if (v.kind) model[{col, row + i}] = v;
        else model.erase({col, row + i});
      }
      ASSERT_EQ(GridWriteCells(ws, cells.data(), col, row, count, GRID_WRITE_COPY), GRID_OK);
      // The write was made with GRID_WRITE_COPY, so the texts built by ToCell are still released
      // here.
      for (GridCell& c : cells) GridCellFreeText(c);
    } else if (op < 8) {  // clear a run
      // The run may pass kRows, which also reaches cells pushed down by earlier row inserts.
      LONG count = 1 + pick(600);
      LONG r = GridClearCells(ws, col, row, count);
      ASSERT_TRUE(r == GRID_OK || r == GRID_E_NOTHINGTOCLEAR);
      for (LONG i = row; i < row + count; ++i) model.erase({col, i});
    } else if (pick(2)) {  // insert or delete a few columns in a run of rows
      // Ops 8 and 9 both get here, and a coin toss picks columns or rows. Only rows from row to
      // bottom shift sideways.
      LONG n = 1 + pick(3), bottom = std::min<LONG>(kRows - 1, row + pick(300));
      bool insert = op == 8;
      LONG r = insert ? GridInsertRange(ws, col, row, col + n - 1, bottom, FALSE)
                      : GridDeleteRange(ws, col, row, col + n - 1, bottom, FALSE);
      ASSERT_EQ(r, GRID_OK);
      // Built as a second map, since moving keys within the first could overwrite cells not yet
      // visited.
      std::map<std::pair<LONG, LONG>, Value> next;
      for (auto& [key, v] : model) {
        auto [c, rr] = key;
        if (c < col || rr < row || rr > bottom) next[key] = v;
        else if (insert) next[{c + n, rr}] = v;
        else if (c >= col + n) next[{c - n, rr}] = v;
      }
      model.swap(next);
    } else {  // insert or delete a few rows in a run of columns
      LONG right = std::min<LONG>(kColumns - 1, col + pick(3));
      LONG n = 1 + pick(40);
      bool insert = op == 8;
      LONG r = insert ? GridInsertRange(ws, col, row, right, row + n - 1, TRUE)
                      : GridDeleteRange(ws, col, row, right, row + n - 1, TRUE);
      ASSERT_EQ(r, GRID_OK);
      std::map<std::pair<LONG, LONG>, Value> next;
      // With row 10 and n 5, an insert moves row 10 to 15, while a delete drops rows 10 to 14 and
      // moves row 15 to 10.
      for (auto& [key, v] : model) {
        auto [c, rr] = key;
        if (c < col || c > right || rr < row) next[key] = v;
        else if (insert) next[{c, rr + n}] = v;
        else if (rr >= row + n) next[{c, rr - n}] = v;
      }
      model.swap(next);
    }
  }

  // Inserts can push cells past kRows and kColumns, so the comparison stretches to the furthest
  // model cell, plus ten rows and one column that must read as empty.
  LONG span = kRows;
  for (auto& [key, v] : model) span = std::max(span, key.second + 1);
  std::vector<GridCell> column(span + 10);
  LONG lastRow = -1, lastColumn = -1, columns = kColumns;
  for (auto& [key, v] : model) columns = std::max(columns, key.first + 1);
  for (LONG c = 0; c < columns + 1; ++c) {
    // The buffer is reused, so nothing from the previous column may carry over into this
    // comparison.
    for (GridCell& cell : column) cell.bytes[GRIDCELL_OFS_TYPE] = GRIDCELL_EMPTY;
    ASSERT_EQ(GridReadCells(ws, column.data(), c, 0, static_cast<LONG>(column.size()), 0), GRID_OK);
    LONG length = 0;
    for (LONG r = 0; r < static_cast<LONG>(column.size()); ++r) {
      auto it = model.find({c, r});
      Value empty;
      ASSERT_TRUE(Matches(column[r], it == model.end() ? empty : it->second)) << "column " << c << " row " << r;
      if (it != model.end()) {
        // Rows ascend, so this ends as one past the last filled row, or 0 for an empty column.
        length = r + 1;
        lastRow = std::max(lastRow, r);
        lastColumn = c;
      }
      GridCellFreeText(column[r]);
    }
    EXPECT_EQ(GridGetColumnLength(ws, c), length) << c;
  }
  // An empty grid is expected to report 0, not -1.
  EXPECT_EQ(GridGetLastRow(ws), std::max<LONG>(lastRow, 0));
  EXPECT_EQ(GridGetLastColumn(ws), std::max<LONG>(lastColumn, 0));
  GridReleaseData(ws, nullptr);
}

}  // namespace
