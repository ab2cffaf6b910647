/*
 * Answers the evaluator's column requests with calls on a worksheet handle, turning failed calls
 * into plain results: zero columns, missing values, -1 or false. Undo steps are kept apart from
 * the data access and share one list of windows. The step that enters a window in the list is the
 * one that takes it out again, so nested steps on a window leave a single undo step.
 */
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
  // A last index of 0 may mean a used first column or an empty sheet; the length of column 0 tells
  // which.
  if (last == 0 && GridGetColumnLength(data_, 0) == 0) return 0;
  return last + 1;
}

long GridDataSource::ColumnLength(long column) { return GridGetColumnLength(data_, static_cast<LONG>(column)); }

void GridDataSource::ReadColumn(long column, long firstRow, long count, double* out) {
  if (GridReadNumbers(data_, static_cast<LONG>(column), static_cast<LONG>(firstRow), static_cast<LONG>(count), out) !=
      GRID_OK) {
    std::fill(out, out + count, MissingValue());
    return;
  }
  // Dates and times read as no numbers: they count as their day numbers, as
  // the worksheet's date columns of numbers do.
  constexpr long kBlock = 4096;
  std::vector<GridCell> cells;
  for (long first = 0; first < count; first += kBlock) {
    const long n = std::min(kBlock, count - first);
    // The missing value is a NaN, so a block without any NaN has no cell worth a second, slower
    // read. 5000 rows are checked as 4096 and 904.
    if (std::none_of(out + first, out + first + n, [](double v) { return std::isnan(v); })) continue;
    cells.assign(static_cast<size_t>(n), GridCell{});
    if (GridReadCells(data_, cells.data(), static_cast<LONG>(column), static_cast<LONG>(firstRow + first),
                      static_cast<LONG>(n), 0) != GRID_OK)
      continue;
    for (long i = 0; i < n; ++i) {
      GridCell& cell = cells[static_cast<size_t>(i)];
      double serial;
      if (GridCellType(cell) == GRIDCELL_DATETIME && GridDateToSerial(&cell, &serial) == GRID_OK) out[first + i] = serial;
      GridCellFreeText(cell);
    }
  }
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
  // Clearing cells that are already empty counts as success.
  return r == GRID_OK || r == GRID_E_NOTHINGTOCLEAR;
}

namespace {
// Windows with a step open by a GridUndoStep.
std::vector<HWND>& OpenSteps() {
  static std::vector<HWND> open;
  return open;
}
}  // namespace

GridUndoStep::GridUndoStep(HWND grid, const char* text) {
  if (!grid || !IsWindow(grid)) return;
  std::vector<HWND>& open = OpenSteps();
  // grid_ stays null here, so the destructor and Discard() of the joining step do nothing.
  if (std::find(open.begin(), open.end(), grid) != open.end()) return;  // joins the step open on the window
  if (GridBeginUndoStep(grid, text) != GRID_OK) return;
  grid_ = grid;
  open.push_back(grid);
}

GridUndoStep::~GridUndoStep() {
  if (!grid_) return;
  std::vector<HWND>& open = OpenSteps();
  open.erase(std::find(open.begin(), open.end(), grid_));
  if (IsWindow(grid_)) GridEndUndoStep(grid_);
}

void GridUndoStep::Discard() {
  if (!grid_) return;
  std::vector<HWND>& open = OpenSteps();
  open.erase(std::find(open.begin(), open.end(), grid_));
  if (IsWindow(grid_)) GridDropUndoStep(grid_);
  // The null handle keeps the destructor from ending the step a second time.
  grid_ = nullptr;
}

}  // namespace vennora::eval
