#include "engines/eval/griddata.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace vennora::eval {

long GridDataSource::ColumnCount() {
  LONG last = 0;
  if (GridQueryLastColumn(data_, &last, GRID_LAST_USED) != GRID_OK) return 0;
  if (last == 0 && GridGetColumnLength(data_, 0) == 0) return 0;
  return last + 1;
}

long GridDataSource::ColumnLength(long column) { return GridGetColumnLength(data_, static_cast<LONG>(column)); }

void GridDataSource::ReadColumn(long column, long firstRow, long count, double* out) {
  if (GridReadNumbers(data_, static_cast<LONG>(column), static_cast<LONG>(firstRow), static_cast<LONG>(count), out) != GRID_OK)
    std::fill(out, out + count, MissingValue());
}

long GridDataSource::FindColumn(std::string_view title) {
  LONG column = -1;
  std::string t(title);
  if (GridFindColumnTitle(data_, t.c_str(), &column) != GRID_OK) return -1;
  return column;
}

bool GridDataSource::WriteCells(long column, long firstRow, const double* values, long count) {
  return GridWriteNumbers(data_, static_cast<LONG>(column), static_cast<LONG>(firstRow), static_cast<LONG>(count), values) ==
         GRID_OK;
}

bool GridDataSource::ClearCells(long column, long firstRow, long count) {
  LONG r = GridClearCells(data_, static_cast<LONG>(column), static_cast<LONG>(firstRow), static_cast<LONG>(count));
  return r == GRID_OK || r == GRID_E_NOTHINGTOCLEAR;
}

}  // namespace vennora::eval
