/*
 * Moves numbers between table cells and plain doubles or 32-bit integers. The table readers copy
 * one cell out through ReadCell and hand it to the cell converters; the writers build a fresh cell
 * and hand it to PutCell. A NaN becomes the missing value in both directions. Null tables and
 * negative indexes are stopped here, while the upper bounds are left to the table.
 */
#include "equations/regression/KStatCells.h"

#include <cmath>
#include <new>

#include "foundation/KDataTable.h"
#include "foundation/KMemoryDataTable.h"

namespace statcells {

namespace {

// One cell of a table; cells beyond the table (or without one) read as empty.
KCellValue ReadCell(KDataTable* table, int32_t row, int32_t column) {
  KCellValue cell;
  if (table && row >= 0 && column >= 0) table->GetCells(row, column, &cell, 1);
  return cell;
}

void PutCell(KDataTable* table, int32_t row, int32_t column, const KCellValue& cell) {
  if (table && row >= 0 && column >= 0) table->PutCells(row, column, &cell, 1);
}

}  // namespace

double ReadNumber(KDataTable* table, int32_t row, int32_t column) { return CellNumber(ReadCell(table, row, column)); }

double ReadInputNumber(KDataTable* table, int32_t row, int32_t column) {
  const KCellValue cell = ReadCell(table, row, column);
  // Each 32-bit integer fits a double exactly, so nothing is lost; ReadNumber gives the missing
  // value for the same cell.
  if (cell.GetType() == KCellValue::Long) return cell.GetLong();
  return CellNumber(cell);
}

bool IsEmptyCell(KDataTable* table, int32_t row, int32_t column) { return ReadCell(table, row, column).IsEmpty(); }

bool ReadLong(KDataTable* table, int32_t row, int32_t column, int32_t* value) {
  return CellLong(ReadCell(table, row, column), value);
}

void PutNumber(KDataTable* table, int32_t row, int32_t column, double value) {
  KCellValue cell;
  CellSetNumber(cell, value);
  PutCell(table, row, column, cell);
}

void PutLong(KDataTable* table, int32_t row, int32_t column, int32_t value) {
  KCellValue cell;
  CellSetLong(cell, value);
  PutCell(table, row, column, cell);
}

bool CellIsEmpty(const KCellValue& cell) { return cell.IsEmpty(); }

double CellNumber(const KCellValue& cell) {
  if (cell.GetType() != KCellValue::Double) return MissingValue();
  const double v = cell.GetDouble();
  return std::isnan(v) ? MissingValue() : v;
}

bool CellLong(const KCellValue& cell, int32_t* value) {
  // The type must match exactly: a double cell holding 3.0 is refused, and *value then stays as it
  // was.
  if (cell.GetType() != KCellValue::Long) return false;
  if (value) *value = cell.GetLong();
  return true;
}

void CellSetNumber(KCellValue& cell, double value) {
  cell.Clear();
  cell.SetNumber(std::isnan(value) ? MissingValue() : value);
}

void CellSetLong(KCellValue& cell, int32_t value) {
  cell.Clear();
  cell.SetLong(value);
}

KMemoryDataTable* NewMemoryTable(int32_t rows, int32_t columns) {
  if (rows < 0 || columns < 0) return nullptr;
  auto* table = new (std::nothrow) KMemoryDataTable(rows, columns);
  // A table can be allocated and still not be usable, so both cases end as null; otherwise the
  // caller owns the table.
  if (table && !table->IsOk()) {
    delete table;
    return nullptr;
  }
  return table;
}

}  // namespace statcells
