/*
 * Turns what a grid window reports into macro statements, undo texts and title refreshes.
 * OnWorksheetNotification switches on the notice code and hands block notices to the Record
 * functions, which fetch the active recorder and do nothing when there is none. Cell entries and
 * titles go through RecordCellEntry, which reads the value back from the grid, so the grid must
 * already hold it when the notice arrives. Statements are recorded in the order a replayed macro
 * has to run them: the selection first, then the operation on it.
 */
#include "worksheet/WorksheetNotify.h"

#include <string>
#include <string_view>

#include "engines/grid/grid.h"
#include "recorder/CRecorder.h"
#include "recorder/RecorderKeywords.h"
#include "worksheet/KDWDocItem.h"
#include "worksheet/KDWItemView.h"
#include "worksheet/WorksheetStrings.h"

namespace {

// The view a grid window reports to (its notification block's owner).
KDWItemView* ViewOfGrid(HWND grid) {
  if (!grid || !IsWindow(grid)) return nullptr;
  // The block starts zeroed, so the owner stays null and the callers skip their work if the grid
  // fills nothing in.
  GridNotifyBlock block{};
  SendMessageA(grid, GRID_MESSAGE, GRIDC_GETNOTIFY, reinterpret_cast<LPARAM>(&block));
  return static_cast<KDWItemView*>(block.owner);
}

// Dim Selection() (once), Redim Selection(3), its four elements (left, top,
// right, bottom) and P.SelectionExtent = Selection.
void RecordSelectionBlock(CRecorder& r, const GridBlockNotice& n) {
  std::string name = "Selection";
  // Four elements, so the recorded upper bound is 3. The indexes below must keep the order left,
  // top, right, bottom.
  r.DeclareArray(name, 4, 1);
  r.RecordArrayElementInt(name, 0, n.left);
  r.RecordArrayElementInt(name, 1, n.top);
  r.RecordArrayElementInt(name, 2, n.right);
  r.RecordArrayElementInt(name, 3, n.bottom);
  r.RecordSet(kwActiveDataItem, kwSelectionExtent, name, false);
}

// The selection block, object.member, then P.GoTo(left, top): the column
// first, as the worksheet object's Goto takes it, so the macro puts the
// cursor back on the block's corner.
void RecordBlockThenGoTo(const GridBlockNotice& n, std::string_view object, std::string_view member) {
  CRecorder* r = GetActiveRecorder();
  if (!r) return;
  RecordSelectionBlock(*r, n);
  r->RecordMember(object, member);
  r->RecordMethodWithInts(kwActiveDataItem, "GoTo", n.left, n.top);
}

// A column (row -1) or row (column -1) title as NamedRanges.Add.
void RecordTitle(CRecorder& r, GRIDDATA data, LONG column, LONG row) {
  char title[257] = {};
  // A negative row picks the column title and leaves `column` as the index; otherwise the row
  // title is read. An item without a title records nothing.
  bool titled = row < 0 ? GridGetColumnTitle(data, column, title) != 0 : GridGetRowTitle(data, row, title) != 0;
  if (!titled) return;
  // The four numbers are left, top, width and height, with -1 for the open direction: column 2
  // gives 2, 0, 1, -1 and row 4 gives 0, 4, -1, 1.
  if (row < 0) r.RecordMethodTextFourIntsText(kwActiveNamedRanges, kwAdd, title, true, column, 0, 1, -1, kwTrue, false);
  else r.RecordMethodTextFourIntsText(kwActiveNamedRanges, kwAdd, title, true, 0, row, -1, 1, kwTrue, false);
}

}  // namespace

void RecordCellEntry(HWND grid, LONG column, LONG row) {
  CRecorder* r = GetActiveRecorder();
  if (!r || !grid || !IsWindow(grid)) return;
  auto data = static_cast<GRIDDATA>(SendMessageA(grid, GRID_MESSAGE, GRIDC_GETDATA, 0));
  if (!data) return;
  // Negative indexes mean titles and must be handled before the cell read, which needs a real
  // column and row.
  if (row < 0 || column < 0) {
    RecordTitle(*r, data, column, row);
    return;
  }
  GridCell cell{};
  cell.bytes[GRIDCELL_OFS_TYPE] = GRIDCELL_EMPTY;
  if (GridReadCells(data, &cell, column, row, 1, 0) != GRID_OK) return;
  // A date or time as text that reads back as the same value (the display
  // may shorten the year or leave out the seconds); a replayed macro puts
  // it in again as a date.
  if (GridCellType(cell) == GRIDCELL_DATETIME) {
    r->RecordSetIndexedPairText(kwActiveDataTable, kwCell, column, row, GridDateText(cell));
    return;
  }
  // A double that carries a date mark is not recorded as a number; it falls through to the
  // displayed text below.
  if (GridCellType(cell) == GRIDCELL_DOUBLE && cell.bytes[GRIDCELL_OFS_DATEMARK] != 1 &&
      cell.bytes[GRIDCELL_OFS_MARK] != GRIDMARK_DATE) {
    r->RecordSetIndexedPairNumber(kwActiveDataTable, kwCell, column, row, GridCellDouble(cell));
    return;
  }
  // Everything else is recorded as the grid shows it.
  auto format = static_cast<DWORD>(SendMessageA(grid, GRID_MESSAGE, GRIDC_GETDEFFORMAT, 0));
  // The grid's default format comes as one DWORD whose low and high words are passed on
  // separately.
  LPCSTR text = GridFormatCell(grid, &cell, 0, LOWORD(format), HIWORD(format));
  r->RecordSetIndexedPairText(kwActiveDataTable, kwCell, column, row, text ? text : "");
  // The cell's text is freed last, after the recorder has taken the formatted text.
  GridCellFreeText(cell);
}

// A nonzero direction moves cells vertically: InsertDown here, DeleteUp in RecordDeleteCells. Zero
// moves them sideways.
void RecordInsertCells(const GridBlockNotice& n) {
  if (CRecorder* r = GetActiveRecorder())
    r->RecordMethodFourIntsText(kwActiveDataItem, kwInsertCells, n.left, n.top, n.right, n.bottom,
                                n.direction ? "InsertDown" : "InsertRight", false);
}

void RecordDeleteCells(const GridBlockNotice& n) {
  if (CRecorder* r = GetActiveRecorder())
    r->RecordMethodFourIntsText(kwActiveDataItem, kwDeleteCells, n.left, n.top, n.right, n.bottom,
                                n.direction ? "DeleteUp" : "DeleteLeft", false);
}

// The direction comes first in the recorded call, before the block's four edges, unlike insert and
// delete, where it is a trailing word.
void RecordSortSelection(const GridBlockNotice& n) {
  if (CRecorder* r = GetActiveRecorder())
    r->RecordMethodFiveIntsBool(kwActiveDataItem, kwSortSelection, n.direction, n.left, n.top, n.right, n.bottom,
                                n.flag != 0);
}

// A cut is recorded as a copy followed by a clear, both on the current item. It needs the
// selection set first, and unlike copy, paste and clear it adds no GoTo.
void RecordCutCells(const GridBlockNotice& n) {
  CRecorder* r = GetActiveRecorder();
  if (!r) return;
  RecordSelectionBlock(*r, n);
  r->RecordMember(kwActiveCurrentItem, kwCopy);
  r->RecordMember(kwActiveCurrentItem, kwClear);
}

void RecordCopyCells(const GridBlockNotice& n) { RecordBlockThenGoTo(n, kwActiveCurrentItem, kwCopy); }

void RecordPasteCells(const GridBlockNotice& n) { RecordBlockThenGoTo(n, kwActiveDataItem, kwPaste); }

void RecordClearCells(const GridBlockNotice& n) { RecordBlockThenGoTo(n, kwActiveDataItem, kwClear); }

void RecordTransposePaste() {
  if (CRecorder* r = GetActiveRecorder()) r->RecordMember(kwActiveCurrentItem, kwTransposePaste);
}

// What `data` points to depends on the code: a GridBlockNotice for the block operations, a
// GridCellNotice for a cell entry, and for GRIDN_EDIT just a null or non-null mark. `block` may
// therefore be read only in the block cases, each of which tests it for null.
LRESULT OnWorksheetNotification(HWND grid, HWND, UINT code, LPARAM param, void* data) {
  const auto* block = static_cast<const GridBlockNotice*>(data);
  switch (code) {
    case GRIDN_UNDOTEXTCLEAR: SendMessageA(grid, GRID_MESSAGE, GRIDC_SETUNDOTEXT, reinterpret_cast<LPARAM>("")); break;
    case GRIDN_TITLE:
      if (KDWItemView* view = ViewOfGrid(grid))
        if (CFrameWnd* frame = view->GetParentFrame()) frame->OnUpdateFrameTitle(TRUE);
      break;
    case GRIDN_ACTION: SetGridUndoTextForAction(grid, static_cast<UINT>(param)); break;
    case GRIDN_EDIT: SetGridUndoTextForEdit(grid, static_cast<UINT>(param), data != nullptr); break;
    case GRIDN_CELLENTRY:
      // Entries with -1 are dropped here because RecordCellEntry would take them for titles; the
      // title notices below pass -1 on purpose.
      if (const auto* cell = static_cast<const GridCellNotice*>(data); cell && cell->column != -1 && cell->row != -1)
        RecordCellEntry(grid, cell->column, cell->row);
      break;
    case GRIDN_INSERTVALUES: SendGridCommand(grid, GRIDC_SETUNDOTEXT, IDS_WKS_INSERTING_VALUES); break;
    case GRIDN_INSERTCELLS: if (block) RecordInsertCells(*block); break;
    case GRIDN_DELETECELLS: if (block) RecordDeleteCells(*block); break;
    case GRIDN_COLUMNTITLE: RecordCellEntry(grid, static_cast<LONG>(param), -1); break;
    case GRIDN_ROWTITLE: RecordCellEntry(grid, -1, static_cast<LONG>(param)); break;
    case GRIDN_SORT: if (block) RecordSortSelection(*block); break;
    case GRIDN_CUT: if (block) RecordCutCells(*block); break;
    case GRIDN_COPY: if (block) RecordCopyCells(*block); break;
    case GRIDN_PASTE: if (block) RecordPasteCells(*block); break;
    case GRIDN_CLEAR: if (block) RecordClearCells(*block); break;
    case GRIDN_TRANSPOSEPASTE: RecordTransposePaste(); break;
    case GRIDN_OPENPAGES:
    case GRIDN_CLOSEPAGES:
      // The insertion or deletion they surround is recorded by its own
      // notice.
      if (KDWItemView* view = ViewOfGrid(grid))
        if (KDWDocItem* item = view->GetWorksheetItem()) item->OpenSectionPages(code == GRIDN_OPENPAGES);
      break;
    default: break;
  }
  return 0;
}
