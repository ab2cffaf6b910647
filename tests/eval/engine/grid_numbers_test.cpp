// The grid engine's block access to numbers, which the evaluator's worksheet
// runs use: the cells it writes are those GridWriteCells writes for number
// records, and it reads every kind of cell as GridReadCells would give it.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engines/eval/griddata.h"
#include "engines/grid/grid.h"

using vennora::eval::GridCellFromNumber;
using vennora::eval::GridCellNumber;
using vennora::eval::MissingValue;

namespace {

std::vector<GridCell> Cells(GRIDDATA data, LONG column, LONG row, LONG count) {
  std::vector<GridCell> cells(static_cast<size_t>(count));
  EXPECT_EQ(GridReadCells(data, cells.data(), column, row, count, 0), GRID_OK);
  return cells;
}

bool SameBits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

}  // namespace

TEST(GridNumbers, WritesTheCellsOfNumberRecords) {
  // Ordinary numbers, both infinities, the missing value, a NaN, and the bit
  // pattern the compact storage uses for an empty cell, across block
  // boundaries, into a new column, over an existing one and over a column
  // whose block holds a text.
  const double odd = std::bit_cast<double>(uint64_t{0x7FF42B2B45524F00});
  std::vector<double> values;
  for (int i = 0; i < 600; ++i) values.push_back(i * 0.5 - 7);
  values[3] = HUGE_VAL;
  values[4] = -HUGE_VAL;
  values[5] = MissingValue();
  values[6] = std::nan("");
  values[300] = odd;
  values[301] = -0.0;
  GRIDDATA a = GridCreateData(), b = GridCreateData();
  GridCell text{};
  text.bytes[0] = 'x';
  text.bytes[GRIDCELL_OFS_TYPE] = 1;
  for (GRIDDATA d : {a, b}) ASSERT_EQ(GridWriteCells(d, &text, 1, 260, 1, GRID_WRITE_COPY), GRID_OK);
  std::vector<GridCell> records;
  for (double v : values) records.push_back(GridCellFromNumber(v));
  for (LONG column : {0, 1}) {
    for (LONG row : {0L, 100L}) {
      ASSERT_EQ(GridWriteCells(a, records.data(), column, row, 600, GRID_WRITE_COPY), GRID_OK);
      ASSERT_EQ(GridWriteNumbers(b, column, row, 600, values.data()), GRID_OK);
      EXPECT_EQ(GridGetColumnLength(a, column), GridGetColumnLength(b, column));
      std::vector<GridCell> ca = Cells(a, column, 0, 800), cb = Cells(b, column, 0, 800);
      for (size_t i = 0; i < ca.size(); ++i)
        ASSERT_EQ(std::memcmp(ca[i].bytes, cb[i].bytes, sizeof(GridCell)), 0) << "column " << column << " row " << i;
    }
  }
  EXPECT_EQ(GridGetMemoryUsage(a), GridGetMemoryUsage(b));
  GridReleaseData(a, nullptr);
  GridReleaseData(b, nullptr);
}

TEST(GridNumbers, ReadsEveryKindOfCell) {
  GRIDDATA d = GridCreateData();
  std::vector<GridCell> cells(6);
  cells[0] = GridCellFromNumber(2.5);
  int32_t seven = 7;
  std::memcpy(cells[1].bytes, &seven, sizeof seven);
  cells[1].bytes[GRIDCELL_OFS_TYPE] = GRIDCELL_LONG;
  cells[2].bytes[0] = 'a';
  cells[2].bytes[GRIDCELL_OFS_TYPE] = 1;  // a text
  cells[3] = GridCellFromNumber(-HUGE_VAL);
  cells[4].bytes[GRIDCELL_OFS_TYPE] = GRIDCELL_EMPTY;
  cells[5] = GridCellFromNumber(MissingValue());
  ASSERT_EQ(GridWriteCells(d, cells.data(), 0, 254, 6, GRID_WRITE_COPY), GRID_OK);  // a general block, then a compact one
  ASSERT_EQ(GridWriteCells(d, cells.data() + 3, 0, 600, 3, GRID_WRITE_COPY), GRID_OK);
  std::vector<double> got(1000, 1.0);
  ASSERT_EQ(GridReadNumbers(d, 0, 0, 1000, got.data()), GRID_OK);
  std::vector<GridCell> records = Cells(d, 0, 0, 1000);
  for (size_t i = 0; i < got.size(); ++i) ASSERT_TRUE(SameBits(got[i], GridCellNumber(records[i]))) << i;
  EXPECT_EQ(got[254], 2.5);
  EXPECT_EQ(got[255], 7);
  EXPECT_TRUE(SameBits(got[256], MissingValue()));
  EXPECT_EQ(got[600], -HUGE_VAL);
  EXPECT_EQ(GridReadNumbers(d, 0, GRID_MAX_ROWS - 1, 2, got.data()), GRID_E_RANGE);
  EXPECT_EQ(GridWriteNumbers(d, -1, 0, 1, got.data()), GRID_E_RANGE);
  EXPECT_EQ(GridWriteNumbers(d, 0, 0, 1, nullptr), GRID_E_BADARG);
  GridReleaseData(d, nullptr);
  EXPECT_EQ(GridReadNumbers(d, 0, 0, 1, got.data()), GRID_E_NODATA);
}
