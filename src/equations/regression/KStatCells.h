// Cell and table helpers shared by the distributions and the regression
// statistics: reading numbers out of cells and tables, and writing them back
// with every NaN turned into the missing value so that no NaN ever reads as a
// number.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "foundation/KCellValue.h"

class KDataTable;
class KMemoryDataTable;

namespace statcells {

// The double-precision machine epsilon: sums of squares below it count as 0.
inline constexpr double kMachineEpsilon = 2.220446049250313e-16;
// A value that cannot exist.
inline constexpr double kInf = std::numeric_limits<double>::infinity();

// Any NaN as the missing value.
inline double Clean(double v) { return std::isnan(v) ? MissingValue() : v; }

// A double cell's number; the missing value for any other cell (or no table).
double ReadNumber(KDataTable* table, int32_t row, int32_t column);
// A number from a caller's table: a double or a 32-bit integer cell; the
// missing value for anything else.
double ReadInputNumber(KDataTable* table, int32_t row, int32_t column);
// True when the cell is empty (type 18); cells beyond the table read as empty.
bool IsEmptyCell(KDataTable* table, int32_t row, int32_t column);
// The integer of a long cell; false for any other cell.
bool ReadLong(KDataTable* table, int32_t row, int32_t column, int32_t* value);
// Writes a number (a NaN becomes the missing value) or an integer.
void PutNumber(KDataTable* table, int32_t row, int32_t column, double value);
void PutLong(KDataTable* table, int32_t row, int32_t column, int32_t value);

bool CellIsEmpty(const KCellValue& cell);
// A double cell's number, the missing value for any other cell.
double CellNumber(const KCellValue& cell);
bool CellLong(const KCellValue& cell, int32_t* value);
void CellSetNumber(KCellValue& cell, double value);
void CellSetLong(KCellValue& cell, int32_t value);

// A new in-memory table of empty cells, or null when it cannot be made.
KMemoryDataTable* NewMemoryTable(int32_t rows, int32_t columns);

}  // namespace statcells
