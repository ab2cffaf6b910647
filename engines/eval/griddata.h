// A DataSource over a worksheet of the grid engine, named by its data handle.
#pragma once

#include "engines/eval/expression.h"
#include "engines/grid/grid.h"
#include "engines/grid/gridwnd.h"

namespace vennora::eval {

class GridDataSource : public DataSource {
 public:
  explicit GridDataSource(GRIDDATA data) : data_(data) {}

  long MaxRows() const override { return GRID_MAX_ROWS; }
  long MaxColumns() const override { return GRID_MAX_COLUMNS; }
  long ColumnCount() override;
  long ColumnLength(long column) override;
  void ReadColumn(long column, long firstRow, long count, double* out) override;
  long FindColumn(std::string_view title) override;
  bool WriteCells(long column, long firstRow, const double* values, long count) override;
  bool ClearCells(long column, long firstRow, long count) override;
  bool WritesInPlace() const override { return true; }

 private:
  GRIDDATA data_;
};

// The cells a transform changes through a grid window's worksheet, from
// construction to destruction, become one undo step of that window with the
// text given (or the text the window was told to give its next step).
// Nothing without a live window; a step made while another one is open on
// the same window joins that one.
class GridUndoStep {
 public:
  GridUndoStep(HWND grid, const char* text);
  ~GridUndoStep();
  GridUndoStep(const GridUndoStep&) = delete;
  GridUndoStep& operator=(const GridUndoStep&) = delete;
  // Ends the step leaving none behind: the change failed and the caller put
  // its cells back. A step that joined another one leaves that one open.
  void Discard();

 private:
  HWND grid_ = nullptr;
};

// The text of a transform's undo step.
inline constexpr const char* kTransformUndoText = "Transform";

// The number a grid cell holds, or the missing value for any other cell.
inline double GridCellNumber(const GridCell& cell) { return GridCellToNumber(cell); }
// A double cell (type 22, with the infinity marks), or a missing cell for
// the missing value.
inline GridCell GridCellFromNumber(double v) { return GridCellOfNumber(v); }

}  // namespace vennora::eval
