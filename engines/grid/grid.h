// The worksheet grid engine: the cells, titles and extent of every worksheet.
//
// A worksheet's data is named by a 32-bit data handle (GRIDDATA); 0 is no
// data. Columns and rows are zero-based; a worksheet holds up to
// GRID_MAX_ROWS rows and GRID_MAX_COLUMNS columns, and its storage grows with
// the cells in use, not with those limits. Cells cross as arrays of the
// 16-byte GridCell record (GridCell.h). Results are 0 for success or a status
// 0x8D0000nn unless said otherwise. Everything runs on the UI thread.
//
// The program calls the engine by ordinal; each ordinal is answered by one
// named function:
//
//   ordinal  function                    arguments -> result
//   3        GridStart                   instance -> nonzero when started
//   4        GridStop                    ()
//   6        GridDestroyWindow           window -> nonzero when destroyed
//   34       GridReleaseData             data, window -> status
//   38       GridClearCells              data, column, first row, row count -> status
//   45       GridGetColumnLength         data, column -> used length
//   46       GridGetLastColumn           data -> last used column (0 when none)
//   47       GridGetLastRow              data -> last used row (0 when none)
//   49       GridSetScreenUpdating       data, state -> previous state
//   56       GridSerialToDate            cell out, serial -> status
//   61       GridDateToSerial            cell, serial out -> status
//   65       GridFindColumnTitle         data, name, column out -> status
//   66       GridGetColumnTitle          data, column, 256-char buffer -> nonzero if titled
//   67       GridSetColumnTitle          data, column, title ("" removes) -> status
//   80       GridCreateWindow            instance, title, x, y, width, height, parent, style << 16 -> window
//   84       GridReadRange               data, kind, left, top, right, bottom, cells -> status
//   92       GridFormatCell              window, cell, 0, decimals, notation -> display text
//   123      GridGetDataExtent           data, column out, row out -> status
//   142      GridSetDataTitle            data, text -> status
//   160      GridInsertRange             data, left, top, right, bottom, down flag -> status
//   161      GridDeleteRange             data, left, top, right, bottom, up flag -> status
//   166      GridQueryLastColumn         data, column out, flags -> status
//   171      GridCommand                 window, sub-code, value -> the answer of message 0xD00
//   172      GridDateCellToNumber        cell -> status
//   176      GridGetRedoText             window, buffer, size -> length
//   177      GridCanUndo                 window, 0 -> nonzero when a step can be undone
//   178      GridCanRedo                 window, 0 -> nonzero when a step can be redone
//   183      GridGetCurrentData          () -> data
//   184      GridGetRowTitle             data, row, 256-char buffer -> nonzero if titled
//   185      GridSetRowTitle             data, row, title ("" removes) -> status
//   188      GridQueryLastRow            data, row out, flags -> status
//   195      GridCreateStyle             style out, -1, -1 -> status
//   196      GridSetStyleField           style, field, 0, value -> status
//   197      GridGetStyleField           style, field, 0, text out or null -> value
//   198      GridFreeStyle               style -> status
//   199      GridApplyStyle              data, style, rectangle -> status
//   200      GridGetRangeStyle           data, style, rectangle -> status
//   201      GridGetUndoText             window, buffer, size -> length
//   202      GridPrint                   window, print block -> status
//   203      GridSetColumnWidth          window, width, left, right -> status
//   204      GridGetColumnWidth          window, left, right -> width, -1 when they differ
//   205      GridSetRowHeight            window, height, top, bottom -> status
//   206      GridGetRowHeight            window, top, bottom -> height, -1 when they differ
//   207      GridWriteCells              data, cells, column, row, count, flags -> status
//   208      GridReadCells               data, cells, column, row, count, flags -> status
//   213      GridCheckOldFormat          data, rectangle -> 0 when older formats can hold it
//   217      GridFindRowTitle            data, name, row out -> status
//   218      GridWriteProtectRegion      data, left, top, right, bottom, protect -> status
//   219      GridIsRegionWriteProtected  data, left, top, right, bottom -> nonzero when any cell is
//   220      GridClearWriteProtection    data -> status
//   221      GridSetRegionBorderThickness data, left, top, right, bottom, thickness -> status
//   222      GridGetColumnBorderThickness data, column -> thickness, -1 without data
//   230      GridSortRange               data, rectangle, key column, flags -> status
//
// Sorting has an ordinal of its own, 230; 84 stays GridReadRange.
//
// A handle that names no worksheet (0, a released one, or the -2 that the
// worksheet data table asks its initial size with) gets GRID_E_NODATA from the
// functions that return a status and 0 from those that return an index or a
// length.
//
// The window half (grid windows, message 0xD00, styles, undo, printing) is
// declared in engines/grid/gridwnd.h.
//
// Functions without an ordinal serve the worksheet windows and the program's
// own plumbing (creating data, the current worksheet, the change hook).
#pragma once

#include <functional>
#include <string_view>

#include "engines/grid/GridCell.h"
#include "platform/core/windef.h"

using GRIDDATA = DWORD;

constexpr LONG GRID_MAX_ROWS = 32000000;
constexpr LONG GRID_MAX_COLUMNS = 32000;
constexpr int GRID_TITLE_CHARS = 256;  // title buffers: 255 characters and a terminator

// Status codes.
constexpr LONG GRID_OK = 0;
constexpr LONG GRID_E_NOMEMORY = static_cast<LONG>(0x8D000004);
constexpr LONG GRID_E_BADARG = static_cast<LONG>(0x8D000005);
constexpr LONG GRID_E_NODATA = static_cast<LONG>(0x8D000006);
constexpr LONG GRID_E_RANGE = static_cast<LONG>(0x8D000007);
constexpr LONG GRID_E_NOTFOUND = static_cast<LONG>(0x8D000008);
constexpr LONG GRID_E_TITLEUSED = static_cast<LONG>(0x8D000010);
constexpr LONG GRID_E_NOTHINGTOCLEAR = static_cast<LONG>(0x8D000013);

// Flags of GridWriteCells: texts are copied, the caller keeps its cells.
constexpr DWORD GRID_WRITE_COPY = 32;

// Flags of GridQueryLastColumn and GridQueryLastRow.
constexpr DWORD GRID_LAST_USED = 0;       // the last holding a cell
constexpr DWORD GRID_LAST_TITLED = 2;     // the last carrying a title (-1 when none)
constexpr DWORD GRID_LAST_USED_OR_TITLED = 3;

// Kinds of GridReadRange.
constexpr LONG GRID_RANGE_BY_COLUMNS = 0;  // column after column
constexpr LONG GRID_RANGE_BY_ROWS = 1;     // row after row

// Ordinal numbers.
enum GridOrdinal : int {
  GRIDORD_START = 3,
  GRIDORD_STOP = 4,
  GRIDORD_RELEASEDATA = 34,
  GRIDORD_CLEARCELLS = 38,
  GRIDORD_GETCOLUMNLENGTH = 45,
  GRIDORD_GETLASTCOLUMN = 46,
  GRIDORD_GETLASTROW = 47,
  GRIDORD_SETSCREENUPDATING = 49,
  GRIDORD_SERIALTODATE = 56,
  GRIDORD_DATETOSERIAL = 61,
  GRIDORD_FINDCOLUMNTITLE = 65,
  GRIDORD_GETCOLUMNTITLE = 66,
  GRIDORD_SETCOLUMNTITLE = 67,
  GRIDORD_READRANGE = 84,
  GRIDORD_GETDATAEXTENT = 123,
  GRIDORD_SETDATATITLE = 142,
  GRIDORD_INSERTRANGE = 160,
  GRIDORD_DELETERANGE = 161,
  GRIDORD_QUERYLASTCOLUMN = 166,
  GRIDORD_DATECELLTONUMBER = 172,
  GRIDORD_GETCURRENTDATA = 183,
  GRIDORD_GETROWTITLE = 184,
  GRIDORD_SETROWTITLE = 185,
  GRIDORD_QUERYLASTROW = 188,
  GRIDORD_WRITECELLS = 207,
  GRIDORD_READCELLS = 208,
  GRIDORD_CHECKOLDFORMAT = 213,
  GRIDORD_FINDROWTITLE = 217,
  // the window half (gridwnd.h)
  GRIDORD_DESTROYWINDOW = 6,
  GRIDORD_CREATEWINDOW = 80,
  GRIDORD_FORMATCELL = 92,
  GRIDORD_COMMAND = 171,
  GRIDORD_GETREDOTEXT = 176,
  GRIDORD_CANUNDO = 177,
  GRIDORD_CANREDO = 178,
  GRIDORD_CREATESTYLE = 195,
  GRIDORD_SETSTYLEFIELD = 196,
  GRIDORD_GETSTYLEFIELD = 197,
  GRIDORD_FREESTYLE = 198,
  GRIDORD_APPLYSTYLE = 199,
  GRIDORD_GETRANGESTYLE = 200,
  GRIDORD_GETUNDOTEXT = 201,
  GRIDORD_PRINT = 202,
  GRIDORD_SETCOLUMNWIDTH = 203,
  GRIDORD_GETCOLUMNWIDTH = 204,
  GRIDORD_SETROWHEIGHT = 205,
  GRIDORD_GETROWHEIGHT = 206,
  GRIDORD_WRITEPROTECTREGION = 218,
  GRIDORD_ISREGIONWRITEPROTECTED = 219,
  GRIDORD_CLEARWRITEPROTECTION = 220,
  GRIDORD_SETREGIONBORDERTHICKNESS = 221,
  GRIDORD_GETCOLUMNBORDERTHICKNESS = 222,
  GRIDORD_SORTRANGE = 230,
};

// The name of the function that answers an ordinal, or null.
const char* GridOrdinalName(int ordinal);

// --- ordinals ---------------------------------------------------------------

BOOL GridStart(HINSTANCE instance);
void GridStop();
LONG GridReleaseData(GRIDDATA data, HWND window);
// A run reaching past the worksheet's end is cut there; GRID_E_NOTHINGTOCLEAR
// when the column holds nothing from the first row on.
LONG GridClearCells(GRIDDATA data, LONG column, LONG firstRow, LONG rowCount);
LONG GridGetColumnLength(GRIDDATA data, LONG column);
LONG GridGetLastColumn(GRIDDATA data);
LONG GridGetLastRow(GRIDDATA data);
LONG GridSetScreenUpdating(GRIDDATA data, LONG state);
// A date-time cell (type 17) holds five 16-bit words: year (signed, no year 0),
// month 1-12, day 1-31, minute of the day 0-1439, millisecond of the minute
// 0-59999. Serials are Julian day numbers with the time of day as fraction.
LONG GridSerialToDate(GridCell* cell, const double* serial);
LONG GridDateToSerial(const GridCell* cell, double* serial);
LONG GridFindColumnTitle(GRIDDATA data, LPCSTR name, LONG* column);
BOOL GridGetColumnTitle(GRIDDATA data, LONG column, LPSTR buffer);
LONG GridSetColumnTitle(GRIDDATA data, LONG column, LPCSTR title);
LONG GridReadRange(GRIDDATA data, LONG kind, LONG left, LONG top, LONG right, LONG bottom, GridCell* cells);
LONG GridGetDataExtent(GRIDDATA data, LONG* column, LONG* row);
LONG GridSetDataTitle(GRIDDATA data, LPCSTR text);
LONG GridInsertRange(GRIDDATA data, LONG left, LONG top, LONG right, LONG bottom, BOOL down);
LONG GridDeleteRange(GRIDDATA data, LONG left, LONG top, LONG right, LONG bottom, BOOL up);
LONG GridQueryLastColumn(GRIDDATA data, LONG* column, DWORD flags);
LONG GridDateCellToNumber(GridCell* cell);
GRIDDATA GridGetCurrentData();
BOOL GridGetRowTitle(GRIDDATA data, LONG row, LPSTR buffer);
LONG GridSetRowTitle(GRIDDATA data, LONG row, LPCSTR title);
LONG GridQueryLastRow(GRIDDATA data, LONG* row, DWORD flags);
// A run holding a cell the worksheet cannot keep (a type it does not know, a
// date of no day, a text not ending in its terminator) is refused whole with
// GRID_E_BADARG.
LONG GridWriteCells(GRIDDATA data, const GridCell* cells, LONG column, LONG row, LONG count, DWORD flags);
// GRID_OK when every cell of a run is one GridWriteCells keeps, else
// GRID_E_BADARG: lets a caller writing a run in several calls refuse it whole.
LONG GridCheckCells(const GridCell* cells, LONG count);
LONG GridReadCells(GRIDDATA data, GridCell* cells, LONG column, LONG row, LONG count, DWORD flags);
LONG GridCheckOldFormat(GRIDDATA data, const RECT* block);
LONG GridFindRowTitle(GRIDDATA data, LPCSTR name, LONG* row);

// --- without ordinal --------------------------------------------------------

// A new, empty worksheet; it becomes the current one. 0 when out of memory.
GRIDDATA GridCreateData();
// Makes a worksheet the current one (0: none).
void GridSetCurrentData(GRIDDATA data);
// The worksheet's title as set by GridSetDataTitle, or null.
LPCSTR GridGetDataTitle(GRIDDATA data);
// The highest titled column (row) at or below `from`, or -1; lets a walk over
// titles skip the untitled ones.
LONG GridPrevTitledColumn(GRIDDATA data, LONG from);
LONG GridPrevTitledRow(GRIDDATA data, LONG from);
// Numbers of a column in blocks, without the 16-byte records. Read gives each
// cell's number (a long cell as a double, the infinity marks as infinities)
// and the missing value (all 64 bits set) for every other cell, empty or not.
// Write stores number cells, infinities with their marks, and a missing cell
// for the missing value: the same cells GridWriteCells stores for such
// records. Both check their arguments as GridReadCells and GridWriteCells do.
LONG GridReadNumbers(GRIDDATA data, LONG column, LONG row, LONG count, double* values);
// One cell's number as GridReadNumbers reads it, and the cell GridWriteNumbers
// stores for a number.
double GridCellToNumber(const GridCell& cell);
GridCell GridCellOfNumber(double value);
// A text cell holding exactly `text`: inline up to GRIDCELL_MAXINLINE bytes,
// else in a block of the grid's heap. False, with *cell untouched, when
// memory runs out.
bool GridCellOfText(std::string_view text, GridCell* cell);
LONG GridWriteNumbers(GRIDDATA data, LONG column, LONG row, LONG count, const double* values);
// Bytes the engine holds for the worksheet's cells and titles.
size_t GridGetMemoryUsage(GRIDDATA data);
// Called before cells of the worksheet change, with the rectangle about to
// change (right or bottom -1: to the end); lets an undo step be recorded.
// Also called before a column's or row's title changes, with a rectangle
// holding no cells: {column, 1, column, 0} or {1, row, 0, row}.
using GridChangeHook = void (*)(GRIDDATA data, const RECT& changing, void* context);
void GridSetChangeHook(GRIDDATA data, GridChangeHook hook, void* context);
// Told after whole columns (`rows` false) or whole rows of a worksheet were
// inserted (count > 0) or deleted (count < 0) from `first` on, by
// GridInsertRange, GridDeleteRange and the grid windows' undo and redo of
// them, so that what names the worksheet's columns and rows elsewhere (the
// graph pages' data) follows them. For a deletion it may answer how to give
// back what named the deleted columns or rows: the undo that puts them back
// calls that after them. One hook for the program; null removes it.
using GridLinesMovedHook = std::function<void()> (*)(GRIDDATA data, bool rows, LONG first, LONG count);
void GridSetLinesMovedHook(GridLinesMovedHook hook);
// GridInsertRange (insert) or GridDeleteRange, handing back what the hook
// answered for a deletion of whole columns or rows (else an empty function).
LONG GridShiftRange(GRIDDATA data, LONG left, LONG top, LONG right, LONG bottom, BOOL vertical, bool insert,
                    std::function<void()>* giveBack);
