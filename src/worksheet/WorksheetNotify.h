// The worksheet notification callback: what a grid window reports turns into
// undo texts, title refreshes, recorded macro statements, and the opening and
// closing of the worksheet's graph pages. Every worksheet view installs it on
// its grid window unless the application installs another.
#pragma once

#include "engines/grid/gridwnd.h"

// Always 0; codes it does not know are ignored.
LRESULT OnWorksheetNotification(HWND grid, HWND frame, UINT code, LPARAM param, void* data);

// Records the value of one cell (column and row zero-based), or a column
// title (row -1) or row title (column -1), as the grid holds it.
void RecordCellEntry(HWND grid, LONG column, LONG row);
// Record one block operation from its notice.
void RecordInsertCells(const GridBlockNotice& notice);
void RecordDeleteCells(const GridBlockNotice& notice);
void RecordSortSelection(const GridBlockNotice& notice);
void RecordCutCells(const GridBlockNotice& notice);
void RecordCopyCells(const GridBlockNotice& notice);
void RecordPasteCells(const GridBlockNotice& notice);
void RecordClearCells(const GridBlockNotice& notice);
void RecordTransposePaste();
