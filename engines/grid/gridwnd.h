// The worksheet grid engine's window half: grid windows, message 0xD00 and
// its blocks, cell styles, display texts, undo, printing, protection, widths
// and heights. The ordinals are listed in the table of engines/grid/grid.h.
//
// A grid window (class "VennoraGridWindow") shows one worksheet: column and
// row headers, the cells with their display texts, grid lines, the selection
// and the cell cursor. It paints only the cells it shows, scrolls, takes
// typing (an edit control opens over the cursor cell), arrow keys, Tab,
// Enter, the page keys and mouse selection of cells, columns and rows.
//
// Column widths are in characters of the grid's font, row heights in points;
// both belong to the worksheet (GridLayoutOf), as do cell styles, protected
// regions and border thicknesses, so a second window on the same worksheet
// shows them too and the contents writer can keep them.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engines/grid/grid.h"
#include "platform/core/winuser.h"

constexpr UINT GRID_MESSAGE = 0x0D00;
constexpr char GRID_WINDOW_CLASS[] = "VennoraGridWindow";

// The 48-byte cell-position block: words 1 and 2 the given column and row,
// words 7 and 8 the answered ones.
struct GridPositionBlock {
  LONG words[12];
};
static_assert(sizeof(GridPositionBlock) == 48);

// The 52-byte command block: 0 size, 1 option bits, 2 grid window (low 32
// bits of the handle; the engine uses the window the message reached), 3
// command word 0x0D000000 + sub-code, 4 printer device context, 5 title
// text. On 64-bit Linux a handle or a pointer does not fit a 32-bit word, so
// words 4 and 5 are indexes into GridBlockPointers (GridSetBlockPointer).
struct GridCommandBlock {
  LONG words[13];
};
static_assert(sizeof(GridCommandBlock) == 52);
// Stores a pointer for a command block word and gives the index to put there
// (pointers are kept per thread, the last 64).
LONG GridSetBlockPointer(const void* pointer);
const void* GridBlockPointer(LONG index);

// Options word of a print block (low half "PrintWSInfoFlag1").
constexpr DWORD GRIDPRINT_AREA = 0x0001;        // print the area set with 130 and 132
constexpr DWORD GRIDPRINT_SELECTION = 0x0002;   // print the selection
constexpr DWORD GRIDPRINT_GRIDLINES = 0x0010;
constexpr DWORD GRIDPRINT_HEADERS = 0x0020;     // column and row headers
constexpr DWORD GRIDPRINT_TITLE = 0x0040;       // the title on top of each page
constexpr DWORD GRIDPRINT_PAGENUMBERS = 0x0080;
constexpr DWORD GRIDPRINT_DOWNFIRST = 0x0100;   // pages down, then across (else across, then down)
constexpr DWORD GRIDPRINT_DEFAULT = 2032;

// The notification block of sub-code 184 (five words as pointers).
using GridNotifyCallback = LRESULT (*)(HWND grid, HWND frame, UINT code, LPARAM param, void* data);
struct GridNotifyBlock {
  HWND frame;
  LPARAM reserved;
  GridNotifyCallback callback;
  void* owner;
  LPARAM reserved2;
};

// Control ids of the grid's own dialogs ("Go To", "Sort Selection", "Insert
// Cells", "Delete Cells", "Column and Row Titles", "Print Worksheet").
constexpr int GRIDDLG_GOTO_COLUMN = 2001, GRIDDLG_GOTO_ROW = 2002;
constexpr int GRIDDLG_SORT_KEY = 2011, GRIDDLG_SORT_DESCENDING = 2012;
// Insert and Delete Cells: shift down (up), shift right (left), whole rows, whole columns.
constexpr int GRIDDLG_SHIFT_VERTICAL = 2021, GRIDDLG_SHIFT_HORIZONTAL = 2022, GRIDDLG_SHIFT_ROWS = 2023,
              GRIDDLG_SHIFT_COLUMNS = 2024;
constexpr int GRIDDLG_TITLE_COLUMN = 2031, GRIDDLG_TITLE_ROW = 2032;
constexpr int GRIDDLG_PRINT_ALL = 2041, GRIDDLG_PRINT_SELECTION = 2042;

// Notification codes.
constexpr UINT GRIDN_UNDOTEXTCLEAR = 0xD00;
constexpr UINT GRIDN_STATSCLOSE = 0xD01;
constexpr UINT GRIDN_TITLE = 0xD08;
constexpr UINT GRIDN_ACTION = 0xD0E;       // param: the action code (202...211)
constexpr UINT GRIDN_EDIT = 0xD10;         // param: the edit code (100...104), data: transposed flag
constexpr UINT GRIDN_CELLENTRY = 0xD47;    // data: GridCellNotice
constexpr UINT GRIDN_INSERTVALUES = 0xD4C;
constexpr UINT GRIDN_INSERTCELLS = 0xD4F;  // data: GridBlockNotice
constexpr UINT GRIDN_DELETECELLS = 0xD50;  // data: GridBlockNotice
constexpr UINT GRIDN_COLUMNTITLE = 0xD51;  // param: the column
constexpr UINT GRIDN_ROWTITLE = 0xD52;     // param: the row
constexpr UINT GRIDN_SORT = 0xD54;         // data: GridBlockNotice (direction = key column, flag = descending)
constexpr UINT GRIDN_CUT = 0xD55;             // data: GridBlockNotice of the cells
constexpr UINT GRIDN_COPY = 0xD56;            // data: GridBlockNotice of the cells
constexpr UINT GRIDN_PASTE = 0xD57;           // data: GridBlockNotice of the cells pasted into
constexpr UINT GRIDN_CLEAR = 0xD58;           // data: GridBlockNotice of the cells
constexpr UINT GRIDN_TRANSPOSEPASTE = 0xD59;  // data: GridBlockNotice of the cells pasted into
// Around inserting or deleting cells: the worksheet's graph pages are to be
// opened, and closed again after. data: the GridBlockNotice of the
// insertion or deletion.
constexpr UINT GRIDN_OPENPAGES = 0xD5A;
constexpr UINT GRIDN_CLOSEPAGES = 0xD5B;

struct GridCellNotice {
  LONG column, row;
};
struct GridBlockNotice {
  LONG left, top, right, bottom, direction, flag;
};

// Sub-codes of message 0xD00 (wParam).
enum GridSubCode : UINT {
  GRIDC_SETCURSOR = 10, GRIDC_EXTENDTO = 11, GRIDC_RESTORESELCELL = 12, GRIDC_GETSELCELL = 13,
  GRIDC_SETCORNER1 = 14, GRIDC_GETCORNER1 = 15, GRIDC_SETCORNER2 = 16, GRIDC_GETCORNER2 = 17,
  GRIDC_SETDEFWIDTH = 32, GRIDC_GETDEFWIDTH = 33, GRIDC_SETDEFFORMAT = 34, GRIDC_GETDEFFORMAT = 35,
  GRIDC_SETINSERTMODE = 38, GRIDC_GETINSERTMODE = 39, GRIDC_SUSPENDREDRAW = 46,
  GRIDC_SETDEFHEIGHT = 59, GRIDC_GETDEFHEIGHT = 60, GRIDC_SETTITLE = 66, GRIDC_SETMODIFIED = 70,
  GRIDC_CUT = 100, GRIDC_COPY = 101, GRIDC_PASTE = 102, GRIDC_CANPASTE = 103, GRIDC_CLEAR = 104,
  GRIDC_GETLIMITS = 116, GRIDC_GETUSED = 117, GRIDC_GETDATA = 120,
  GRIDC_PRINTFIRST = 130, GRIDC_PRINTLAST = 132, GRIDC_PRINT = 143,
  GRIDC_DATECALLBACK1 = 156, GRIDC_DATECALLBACK2 = 158, GRIDC_DATECALLBACK3 = 160,
  GRIDC_SETNOTIFY = 184, GRIDC_STATSFRAME = 185, GRIDC_GETNOTIFY = 187,
  GRIDC_SETUNDOTEXT = 189, GRIDC_UNDO = 190, GRIDC_GETUNDOTEXT = 191, GRIDC_ISMODIFIED = 195,
  GRIDC_GOTO = 200, GRIDC_PRINTDIALOG = 201, GRIDC_SORT = 204, GRIDC_TITLES = 207,
  GRIDC_INSERTCELLS = 210, GRIDC_DELETECELLS = 211,
  GRIDC_GETZERODATE = 213, GRIDC_SETZERODATE = 214, GRIDC_SETDATEPICTURE = 215, GRIDC_SETTIMEPICTURE = 216,
  GRIDC_GETDATEPICTURE = 217, GRIDC_GETTIMEPICTURE = 218, GRIDC_MAKENUMERIC = 219, GRIDC_MAKEDATE = 220,
  GRIDC_GETLINETHICKNESS = 221, GRIDC_SETLINETHICKNESS = 222, GRIDC_GETLINECOLOR = 223, GRIDC_SETLINECOLOR = 224,
  GRIDC_GETFEEDBACKX = 225, GRIDC_SETFEEDBACKX = 226, GRIDC_GETFEEDBACKY = 227, GRIDC_SETFEEDBACKY = 228,
  GRIDC_MAKETEXT = 229, GRIDC_GETFONTNAME = 230, GRIDC_SETFONTNAME = 231, GRIDC_GETFONTSIZE = 232,
  GRIDC_SETFONTSIZE = 233, GRIDC_APPLYDISPLAY = 234,
};

// Notations of the number format (34/35 and style field 1); 8 added gives
// engineering steps of the exponent.
constexpr LONG GRIDNOTE_GENERAL = 1;
constexpr LONG GRIDNOTE_EXPONENT = 2;
constexpr LONG GRIDNOTE_FIXED = 3;
constexpr LONG GRIDNOTE_EXPWHENNEEDED = 4;
constexpr LONG GRIDNOTE_ENGINEERING = 8;

// The style record. Bytes 2-5 hold the mask of the fields present, bytes
// 6-9 the mask of fields that differ across a range (GridGetRangeStyle).
constexpr LONG GRIDSTYLE_NOTATION = 1;
constexpr LONG GRIDSTYLE_DECIMALS = 2;
constexpr LONG GRIDSTYLE_MULTILINE = 4;
constexpr LONG GRIDSTYLE_DATEPICTURE = 8;
constexpr LONG GRIDSTYLE_TIMEPICTURE = 16;
constexpr LONG GRIDSTYLE_KIND = 32;  // what typing makes of a text: the GRIDKIND_ values
constexpr int GRIDSTYLE_PICTURE_CHARS = 80;
constexpr LONG GRIDKIND_NUMBER = 0, GRIDKIND_DATE = 1, GRIDKIND_TIME = 2, GRIDKIND_DATETIME = 3, GRIDKIND_TEXT = 4;

struct GridStyle {
  BYTE head[16];
  LONG notation;
  LONG decimals;
  LONG multiline;
  LONG kind;
  char datePicture[GRIDSTYLE_PICTURE_CHARS];
  char timePicture[GRIDSTYLE_PICTURE_CHARS];
};
DWORD GridStyleMask(const GridStyle& s);
DWORD GridStyleVaryMask(const GridStyle& s);
void GridStyleSetMasks(GridStyle& s, DWORD mask, DWORD vary);

// Status of a protected cell that an edit would change.
constexpr LONG GRID_E_PROTECTED = static_cast<LONG>(0x8D000011);
constexpr LONG GRID_E_NOWINDOW = static_cast<LONG>(0x8D000012);

// --- ordinals ---------------------------------------------------------------

BOOL GridDestroyWindow(HWND window);
// x, y, width and height may be CW_USEDEFAULT (0x80000000). A window made
// without data creates a new worksheet, which it owns and releases when it
// is destroyed; style bits 16-31 are the creating style flags.
HWND GridCreateWindow(HINSTANCE instance, LPCSTR title, int x, int y, int width, int height, HWND parent,
                      DWORD styleBits);
// The display text of a cell in the given number format (the packing of
// sub-code 35 split in its low and high words). The text lives in a buffer
// of the calling thread until the next call.
LPCSTR GridFormatCell(HWND window, const GridCell* cell, LONG, WORD decimals, WORD notation);
LRESULT GridCommand(HWND window, UINT subCode, LPARAM value);
LONG GridGetRedoText(HWND window, LPSTR buffer, LONG size);
BOOL GridCanUndo(HWND window, LONG);
BOOL GridCanRedo(HWND window, LONG);
LONG GridCreateStyle(GridStyle* style, LONG, LONG);
LONG GridSetStyleField(GridStyle* style, LONG field, LONG, const void* value);
// Numbers (notation, decimals, multi-line, kind) come back as the result;
// pictures through `text` (the result then is their length).
LONG GridGetStyleField(const GridStyle* style, LONG field, LONG, const char** text);
LONG GridFreeStyle(GridStyle* style);
LONG GridApplyStyle(GRIDDATA data, const GridStyle* style, const RECT* range);
LONG GridGetRangeStyle(GRIDDATA data, GridStyle* style, const RECT* range);
LONG GridGetUndoText(HWND window, LPSTR buffer, LONG size);
// Changes made to the window's worksheet through the data handle (no
// ordinal), column widths and row heights set on the window, and the kinds
// the window's sub-codes 219, 220 and 229 give the selection, from
// GridBeginUndoStep to GridEndUndoStep, become one undo step with the text
// given: each change's cells (or sizes) are kept before they change.
LONG GridBeginUndoStep(HWND window, LPCSTR text);
LONG GridEndUndoStep(HWND window);
// Ends the step begun by GridBeginUndoStep and forgets it, for a change that
// failed and whose cells the caller put back: the window's earlier steps,
// its redo and its modified state stay as they were.
LONG GridDropUndoStep(HWND window);
LONG GridPrint(HWND window, const GridCommandBlock* block);
// The most one call to GridSetColumnWidth or GridSetRowHeight spans: the
// last column (row) lies at most this far from the first, else
// GRID_E_BADARG.
constexpr LONG GRID_MAX_SIZE_SPAN = 100000;
LONG GridSetColumnWidth(HWND window, UINT width, LONG left, LONG right);
LONG GridGetColumnWidth(HWND window, LONG left, LONG right);
LONG GridSetRowHeight(HWND window, UINT height, LONG top, LONG bottom);
LONG GridGetRowHeight(HWND window, LONG top, LONG bottom);
LONG GridWriteProtectRegion(GRIDDATA data, LONG left, LONG top, LONG right, LONG bottom, BOOL protect);
BOOL GridIsRegionWriteProtected(GRIDDATA data, LONG left, LONG top, LONG right, LONG bottom);
LONG GridClearWriteProtection(GRIDDATA data);
LONG GridSetRegionBorderThickness(GRIDDATA data, LONG left, LONG top, LONG right, LONG bottom, LONG thickness);
LONG GridGetColumnBorderThickness(GRIDDATA data, LONG column);
// Sorts the rows of the rectangle by the key column (inside or outside the
// rectangle); flags bit 0 descending. Numbers come before texts, texts in
// byte order without regard to case, empty and missing cells last; equal
// keys keep their order.
constexpr DWORD GRIDSORT_DESCENDING = 1;
LONG GridSortRange(GRIDDATA data, const RECT* range, LONG keyColumn, DWORD flags);

// --- without ordinal --------------------------------------------------------

// Registers the window class (GridStart does it too).
void GridRegisterWindowClass();
// Moves on whenever cells of the worksheet change while a grid window shows
// it; lets windows that show what is computed from the cells know when to
// compute again.
DWORD GridDataChangeCount(GRIDDATA data);
// Drops the count of a worksheet that goes (GridReleaseData does it).
void GridReleaseChangeCount(GRIDDATA data);
// Such a window is repainted whenever cells of the worksheet change, or the
// titles of its columns and rows change through a grid window; data 0 ends
// that (before the window goes).
void GridRepaintOnChange(HWND window, GRIDDATA data);
// The worksheet's layout: styles, widths, heights, protection and borders.
struct GridStyleRun {
  RECT range;
  GridStyle style;
};
struct GridLayout {
  std::vector<GridStyleRun> styles;  // later runs win, field by field
  std::map<LONG, int> columnWidths;  // characters
  std::map<LONG, int> rowHeights;    // points
  std::vector<RECT> protectedRegions;
  std::vector<std::pair<RECT, LONG>> borders;
  RECT printArea{0, 0, -1, -1};  // none while right < left
};
// Null for a handle that names no worksheet. The layout is dropped with the
// worksheet's last window or by GridReleaseLayout.
GridLayout* GridLayoutOf(GRIDDATA data);
void GridReleaseLayout(GRIDDATA data);
// Whole rows (columns) inserted or deleted at `first`: styles, heights
// (widths), protected regions, borders and the print area move with the
// cells; those of deleted rows (columns) go.
void GridShiftLayout(GRIDDATA data, bool rows, LONG first, LONG count, bool insert);
// Rows (columns) inserted or deleted at `first` within the columns (rows)
// `from` to `to` only: the styles and protected regions of the cells pushed
// move with them; the parts beside the block stay.
void GridShiftLayoutBlock(GRIDDATA data, bool rows, LONG from, LONG to, LONG first, LONG count, bool insert);
// The rows from `top` of columns `left` to `right` sorted: row top + p now
// holds what row top + order[p] held; the styles of their cells follow.
void GridSortLayoutRows(GRIDDATA data, LONG left, LONG right, LONG top, const std::vector<uint32_t>& order);
// The effective style of one cell (fields not set by any run are absent).
void GridCellStyle(GRIDDATA data, LONG column, LONG row, GridStyle* style);
// The display text of a cell in a style, with the grid's defaults for what
// the style leaves out.
struct GridDisplayDefaults {
  LONG notation = GRIDNOTE_GENERAL;
  LONG decimals = 6;
  std::string datePicture = "M/d/yy";
  std::string timePicture = "hh:mm:ss:ms";
};
std::string GridDisplayText(const GridCell& cell, const GridStyle* style, const GridDisplayDefaults& defaults);
// The defaults a window showing the worksheet displays its cells with (the
// worksheet's preferences); false, leaving `defaults` as it is, while no
// window shows it.
bool GridWorksheetDisplayDefaults(GRIDDATA data, GridDisplayDefaults* defaults);
// The text a cell's editor starts with: a number in all its digits (its
// display may round it), a date and time as displayed when that reads back
// as its value, else as GridDateText; anything else as displayed.
std::string GridEditText(const GridCell& cell, const GridStyle* style, const GridDisplayDefaults& defaults);
// A number cell of the general notation too wide for its column, in the
// form fits() takes that shows the most of its digits: its fixed form with
// fewer decimals (not for a number the notation shows with an exponent) or
// its compact exponent form, the fixed one when both show as many. Empty
// for other notations and cells, or when no form shows a digit and fits.
std::string GridNarrowNumberText(const GridCell& cell, const GridStyle* style, const GridDisplayDefaults& defaults,
                                 const std::function<bool(const std::string&)>& fits);
// Turns a typed text into a cell for a cell of that kind (-1: no kind set):
// numbers, "--" for missing, dates and times as the kinds take them; a cell
// without kind takes a text that is no number as text. False with a
// message for a text the kind cannot take.
bool GridParseEntry(const std::string& text, LONG kind, GridCell* cell, std::string* message);
// Whether a text is one of the words the worksheet shows for a number
// without digits ("+Inf", "-Inf", "NaN"), and the number (value may be null).
// Typing them gives a text; pasted and imported text takes them back as
// the numbers.
bool GridNumberWord(const std::string& text, double* value);
// A date cell's text in a date and a time picture (either may be empty).
std::string GridFormatDate(const GridCell& cell, const std::string& datePicture, const std::string& timePicture);
// Whether a date and time cell shows as a time without its date: one
// marked as typed alone, or one without the mark (as files written without
// it hold them) at a time other than midnight on 1/1/1900.
bool GridIsTimeAlone(const GridCell& cell);
// A date and time cell's text with a four-digit year and all its time (none
// at midnight), which reads back as the same value; only a time marked as
// typed alone leaves out its date.
std::string GridDateText(const GridCell& cell);
