/*
 * Keeps worksheets in a table indexed by handle and implements the calls that read, write, clear,
 * shift and title their cells. An exported call turns its handle into a worksheet through Sheet,
 * checks its arguments, announces a change through the worksheet's hook and only then alters the
 * store, so an observer can still read the old contents. Inserting and deleting meet in
 * InsertOrDelete, which carries titles and layout along with the cells. Date conversion goes
 * through Julian day numbers. The block calls for numbers at the end work on the store's blocks
 * directly and fall back to cell records where a block or value needs them.
 */
#include "engines/grid/grid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "engines/grid/GridPool.h"
#include "engines/grid/GridStore.h"
#include "engines/grid/gridwnd.h"
#include "platform/core/unicode.h"

using gridstore::Worksheet;

// A size of 0 is raised to 1 because calloc may answer a request for nothing with null, which
// callers take for lack of memory. The block comes zero-filled, and GridCellOfText relies on that
// for its terminator.
void* GridHeapAlloc(size_t size) { return std::calloc(1, size ? size : 1); }
void GridHeapFree(void* block) { std::free(block); }

namespace {

// Worksheets by handle; handles are never reused, so a released handle stays
// invalid. Handle h lives at index h - 1.
std::vector<std::unique_ptr<Worksheet>> gSheets;
// The worksheet made or chosen last; 0 when there is none or when that one was released.
GRIDDATA gCurrent = 0;
// One hook for all worksheets, called after whole rows or columns have moved. GridStop leaves it
// set.
GridLinesMovedHook gLinesMoved = nullptr;

// Every handle passes through here. It gives null for 0, for a number past the table and for a
// released worksheet, whose entry stays as a null pointer. The worksheets are held by pointer, so
// growth of the table does not move them.
Worksheet* Sheet(GRIDDATA data) {
  if (data == 0 || data > gSheets.size()) return nullptr;
  return gSheets[data - 1].get();
}

bool ValidColumn(LONG c) { return c >= 0 && c < GRID_MAX_COLUMNS; }
bool ValidRow(LONG r) { return r >= 0 && r < GRID_MAX_ROWS; }
// A run of `count` rows from `row`, all inside the worksheet.
bool ValidRun(LONG row, LONG count) {
  // The sum is made in 64 bits: a row of 1 with a count of 2147483647 would overflow a 32-bit LONG
  // and could pass the test as a negative number.
  return count >= 0 && row >= 0 && static_cast<int64_t>(row) + count <= GRID_MAX_ROWS;
}

// A title as kept: at most GRID_TITLE_CHARS - 1 bytes, cut between
// characters.
std::string CutTitle(LPCSTR title) {
  // Looks at no more than GRID_TITLE_CHARS bytes, one more than may be kept, so an overlong title
  // still reaches the cut as too long without being read to its end.
  const std::string_view text(title, strnlen(title, GRID_TITLE_CHARS));
  return std::string(title, platform::Utf8CutLength(text, GRID_TITLE_CHARS - 1));
}

// The buffer must have room for GRID_TITLE_CHARS bytes. It is emptied first, so a missing title
// leaves "" with FALSE; a null buffer merely asks whether there is a title.
BOOL CopyTitle(const std::string* title, LPSTR buffer) {
  if (buffer) buffer[0] = 0;
  if (!title) return FALSE;
  if (buffer) {
    size_t n = std::min<size_t>(title->size(), GRID_TITLE_CHARS - 1);
    std::memcpy(buffer, title->data(), n);
    buffer[n] = 0;
  }
  return TRUE;
}

// Calendar: Julian day numbers, the Julian calendar up to 1752-09-13 and the
// Gregorian calendar from 1752-09-14; no year 0.
constexpr LONG kFirstGregorianDay = 2361222;
// Days of the year before each month, by leap year and by month from 1; entry 0 only fills the
// place. In a leap year March has 60, which is 31 + 29.
const int kMonthStart[2][13] = {{0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
                                {0, 0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335}};

// The number of 1 January of year y. Year 0 is a leap year of 366 days, so year 1 starts at
// floor(365.25) + 1 = 366 and year 4 at 1461 - 1 + 1 = 1461.
int64_t JulianYearStart(int64_t y) {  // y counted from 4713 BC = 0
  bool leap = y % 4 == 0;
  return static_cast<int64_t>(std::floor(static_cast<double>(y) * 365.25)) - (leap ? 1 : 0) + 1;
}

// Uses one formula for each calendar, and the numbers run on across the change: 2 September 1752
// gives 2361221 and 14 September 1752 gives 2361222. The month must be 1 to 12, since it indexes
// kMonthStart.
int64_t DayNumber(int year, int month, int day) {
  bool julian = year < 1752 || (year == 1752 && (month < 9 || (month == 9 && day < 14)));
  if (julian) {
    // With no year 0, years BC move up by one: -4713 becomes 0, -1 becomes 4712 and 1 becomes
    // 4713.
    int64_t y = year + 4712 + (year < 0 ? 1 : 0);
    bool leap = y % 4 == 0;
    return JulianYearStart(y) + kMonthStart[leap][month] + day - 1;
  }
  // Here the year begins in March, so that a leap day falls at its end; January and February
  // belong to the year before. The month term gives 0 days for March, 155 / 5 = 31 for April and
  // 1532 / 5 = 306 for January.
  int64_t y = month < 3 ? year - 1 : year;
  int64_t m = month;
  return (m * 153 - 457 + (m < 3 ? 1836 : 0)) / 5 + day + (y % 100) * 1461 / 4 + (y / 100) * 146097 / 4 + 1721119;
}

// The inverse of DayNumber. Numbers below 0 are taken as 0, which is 1 January 4713 BC, returned
// as year -4713.
void DayToDate(int64_t n, int& year, int& month, int& day) {
  if (n < 0) n = 0;
  if (n < kFirstGregorianDay) {
    // The division gives a first estimate; the two loops then hold it to the year that starts at
    // or before n and whose successor starts after n.
    int64_t y = static_cast<int64_t>(std::floor(static_cast<double>(n) / 365.25));
    while (y > 0 && JulianYearStart(y) > n) --y;
    while (JulianYearStart(y + 1) <= n) ++y;
    int doy = static_cast<int>(n - JulianYearStart(y));  // 0-based
    bool leap = y % 4 == 0;
    // Goes back from December to the last month that starts at or before the day. Day 59 gives 29
    // February in a leap year (59 - 31 + 1) and 1 March in any other.
    int m = 12;
    while (m > 1 && kMonthStart[leap][m] > doy) --m;
    month = m;
    day = doy - kMonthStart[leap][m] + 1;
    int64_t yr = y - 4712;
    // Undoes the step over the missing year 0: y = 4712 gives 0 and so becomes -1, while y = 4713
    // stays 1.
    if (yr <= 0) yr -= 1;
    year = static_cast<int>(yr);
    return;
  }
  // Takes off centuries (b), years (d) and months (m) in turn, with years again beginning in
  // March. For 2361222, a is 2393266, b 65, c 19190, d 52, e 197 and m 6, which gives day 14,
  // month 9 and year 6500 + 52 - 4800 = 1752.
  int64_t a = n + 32044;
  int64_t b = (4 * a + 3) / 146097;
  int64_t c = a - 146097 * b / 4;
  int64_t d = (4 * c + 3) / 1461;
  int64_t e = c - 1461 * d / 4;
  int64_t m = (5 * e + 2) / 153;
  day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
  month = static_cast<int>(m + 3 - 12 * (m / 10));
  year = static_cast<int>(100 * b + d - 4800 + m / 10);
}

// Stores the low 16 bits of v as the cell's i-th word. A negative year keeps its bits: -4713 is
// stored as 60823.
void SetWord(GridCell& c, int i, int v) {
  WORD w = static_cast<WORD>(v);
  std::memcpy(c.bytes + 2 * i, &w, 2);
}
// The word comes back unsigned, 0 to 65535, so a reader of the year has to cast it to a signed
// 16-bit type itself.
int GetWord(const GridCell& c, int i) {
  WORD w;
  std::memcpy(&w, c.bytes + 2 * i, 2);
  return w;
}

// Handles only columns that exist. With rows 2 to 4 and a last used row of 9, an insert moves the
// 8 cells from row 2 to row 5; a delete clears 3 cells and moves the 5 from row 5 up to row 2. The
// first failure ends the loop, and columns already shifted stay so.
LONG ShiftRows(Worksheet& ws, LONG left, LONG right, LONG top, LONG bottom, bool insert) {
  LONG n = bottom - top + 1;
  for (LONG c = left; c <= right; ++c) {
    auto it = ws.columns.find(c);
    if (it == ws.columns.end()) continue;
    // Taken before anything is cleared or moved, so the counts below rest on the column as it was.
    LONG last = it->second.lastUsed;
    LONG status = GRID_OK;
    if (insert) {
      if (last >= top) status = ws.Move(c, top, c, top + n, last - top + 1);
    } else {
      ws.Clear(c, top, n);
      if (last > bottom) status = ws.Move(c, bottom + 1, c, top, last - bottom);
    }
    if (status != GRID_OK) return status;
  }
  return GRID_OK;
}

// Rows of a column's run from `top` that can hold cells: up to its last used row.
LONG UsedCount(const Worksheet& ws, LONG column, LONG top, LONG bottom) {
  // A column that ends above `top` would give a negative count, which becomes 0.
  auto it = ws.columns.find(column);
  if (it == ws.columns.end()) return 0;
  return std::max<LONG>(std::min(bottom, it->second.lastUsed) - top + 1, 0);
}

// The order of columns matters, because each lands where another may still stand. Inserting at
// columns 1 to 2 goes from the last column down (3 to 5, 2 to 4, 1 to 3); going up would put
// column 1 onto column 3 before that had moved. Deleting runs the other way for the same reason.
LONG ShiftColumns(Worksheet& ws, LONG left, LONG right, LONG top, LONG bottom, bool insert) {
  LONG n = right - left + 1;
  LONG last = ws.LastColumn();
  if (insert) {
    for (LONG c = last; c >= left; --c) {
      // A column that would land past the end is passed over. InsertOrDelete has already made sure
      // through PushesCellsOff that it holds nothing in these rows.
      if (c + n >= GRID_MAX_COLUMNS) continue;
      if (!ws.HasCells(c, top, bottom)) continue;
      LONG status = ws.Move(c, top, c + n, top, UsedCount(ws, c, top, bottom));
      if (status != GRID_OK) return status;
    }
  } else {
    for (LONG c = left; c <= right && c <= last; ++c) ws.Clear(c, top, bottom - top + 1);
    for (LONG c = right + 1; c <= last; ++c) {
      if (!ws.HasCells(c, top, bottom)) continue;
      LONG status = ws.Move(c, top, c - n, top, UsedCount(ws, c, top, bottom));
      if (status != GRID_OK) return status;
    }
  }
  return GRID_OK;
}

// Whether inserting the rectangle would push cells off the worksheet's end.
bool PushesCellsOff(const Worksheet& ws, LONG left, LONG top, LONG right, LONG bottom, bool vertical) {
  if (vertical) {
    // The last n rows are the ones that would fall off. Since bottom lies inside the worksheet,
    // top is at most GRID_MAX_ROWS - n, so all of these rows are among those that move.
    LONG n = bottom - top + 1;
    for (LONG c = left; c <= right; ++c)
      if (ws.HasCells(c, GRID_MAX_ROWS - n, GRID_MAX_ROWS - 1)) return true;
    return false;
  }
  LONG n = right - left + 1;
  for (LONG c = std::max(left, GRID_MAX_COLUMNS - n), last = ws.LastColumn(); c <= last; ++c)
    if (ws.HasCells(c, top, bottom)) return true;
  return false;
}

// Checks and completes the rectangle of an insert or delete: -1 on the right
// or bottom means to the last column or row of the worksheet.
bool NormaliseRange(LONG& left, LONG& top, LONG& right, LONG& bottom) {
  if (right == -1) right = GRID_MAX_COLUMNS - 1;
  if (bottom == -1) bottom = GRID_MAX_ROWS - 1;
  return ValidColumn(left) && ValidColumn(right) && ValidRow(top) && ValidRow(bottom) && left <= right &&
         top <= bottom;
}

// The checks come first, then the announcement, then the cells, and after them titles, layout and
// the moved hook, which follow only if the cells could be shifted. Titles and the layout of whole
// lines move only when the rectangle spans the worksheet in the other direction; any other
// rectangle shifts just its own block of the layout.
LONG InsertOrDelete(GRIDDATA data, LONG left, LONG top, LONG right, LONG bottom, BOOL vertical, bool insert,
                    std::function<void()>* giveBack = nullptr) {
  Worksheet* ws = Sheet(data);
  if (!ws) return GRID_E_NODATA;
  if (!NormaliseRange(left, top, right, bottom)) return GRID_E_RANGE;
  bool wholeColumns = top == 0 && bottom == GRID_MAX_ROWS - 1;
  bool wholeRows = left == 0 && right == GRID_MAX_COLUMNS - 1;
  // Titles are not pushed off the end either.
  if (insert && vertical && wholeRows && ws->rowTitles.PrevTitled(GRID_MAX_ROWS - 1) > GRID_MAX_ROWS - 1 - (bottom - top + 1))
    return GRID_E_RANGE;
  // Inserting 2 columns, for example, is refused when either of the last two columns has a title.
  if (insert && !vertical && wholeColumns &&
      ws->columnTitles.PrevTitled(GRID_MAX_COLUMNS - 1) > GRID_MAX_COLUMNS - 1 - (right - left + 1))
    return GRID_E_RANGE;
  // Nothing is changed (nor announced to the hook) by an insert that is refused.
  if (insert && PushesCellsOff(*ws, left, top, right, bottom, vertical)) return GRID_E_RANGE;
  // An insert fills cells past the last used row (column): they change too.
  auto changedEnd = [&](LONG last, LONG first, LONG count, LONG limit) -> LONG {
    // With a last used row of 9, inserting 3 rows at row 2 changes cells down to row 12. A delete,
    // or an insert wholly past the used cells, passes -1 instead.
    return insert && last >= first ? std::min(last + count, limit - 1) : -1;
  };
  if (vertical) {
    ws->Changing(left, top, right, changedEnd(ws->LastRow(), top, bottom - top + 1, GRID_MAX_ROWS));
    LONG status = ShiftRows(*ws, left, right, top, bottom, insert);
    if (status == GRID_OK && wholeRows) {
      LONG n = bottom - top + 1;
      // The titles of the deleted rows have to go before the later ones take their places: after
      // deleting rows 3 to 5, the title of row 6 moves to row 3.
      if (!insert) ws->rowTitles.RemoveRange(top, bottom);
      ws->rowTitles.Shift(insert ? top : bottom + 1, insert ? n : -n, GRID_MAX_ROWS);
      GridShiftLayout(data, true, top, n, insert);
      if (gLinesMoved) {
        // The hook may return a function that undoes what it did. It goes to the caller if one was
        // asked for and is dropped otherwise.
        std::function<void()> back = gLinesMoved(data, true, top, insert ? n : -n);
        if (giveBack) *giveBack = std::move(back);
      }
    } else if (status == GRID_OK) {
      GridShiftLayoutBlock(data, true, left, right, top, bottom - top + 1, insert);
    }
    return status;
  }
  // The same sequence for columns: the changed area is now widened to the right, while the rows
  // stay as given.
  ws->Changing(left, top, changedEnd(ws->LastColumn(), left, right - left + 1, GRID_MAX_COLUMNS), bottom);
  LONG status = ShiftColumns(*ws, left, right, top, bottom, insert);
  if (status == GRID_OK && wholeColumns) {
    LONG n = right - left + 1;
    if (!insert) ws->columnTitles.RemoveRange(left, right);
    ws->columnTitles.Shift(insert ? left : right + 1, insert ? n : -n, GRID_MAX_COLUMNS);
    GridShiftLayout(data, false, left, n, insert);
    if (gLinesMoved) {
      std::function<void()> back = gLinesMoved(data, false, left, insert ? n : -n);
      if (giveBack) *giveBack = std::move(back);
    }
  } else if (status == GRID_OK) {
    GridShiftLayoutBlock(data, false, top, bottom, left, right - left + 1, insert);
  }
  return status;
}

}  // namespace

// The names are string literals, so the caller does not free them. An ordinal outside the list
// gives null.
const char* GridOrdinalName(int ordinal) {
  switch (ordinal) {
    case GRIDORD_START: return "GridStart";
    case GRIDORD_STOP: return "GridStop";
    case GRIDORD_RELEASEDATA: return "GridReleaseData";
    case GRIDORD_CLEARCELLS: return "GridClearCells";
    case GRIDORD_GETCOLUMNLENGTH: return "GridGetColumnLength";
    case GRIDORD_GETLASTCOLUMN: return "GridGetLastColumn";
    case GRIDORD_GETLASTROW: return "GridGetLastRow";
    case GRIDORD_SETSCREENUPDATING: return "GridSetScreenUpdating";
    case GRIDORD_SERIALTODATE: return "GridSerialToDate";
    case GRIDORD_DATETOSERIAL: return "GridDateToSerial";
    case GRIDORD_FINDCOLUMNTITLE: return "GridFindColumnTitle";
    case GRIDORD_GETCOLUMNTITLE: return "GridGetColumnTitle";
    case GRIDORD_SETCOLUMNTITLE: return "GridSetColumnTitle";
    case GRIDORD_READRANGE: return "GridReadRange";
    case GRIDORD_GETDATAEXTENT: return "GridGetDataExtent";
    case GRIDORD_SETDATATITLE: return "GridSetDataTitle";
    case GRIDORD_INSERTRANGE: return "GridInsertRange";
    case GRIDORD_DELETERANGE: return "GridDeleteRange";
    case GRIDORD_QUERYLASTCOLUMN: return "GridQueryLastColumn";
    case GRIDORD_DATECELLTONUMBER: return "GridDateCellToNumber";
    case GRIDORD_GETCURRENTDATA: return "GridGetCurrentData";
    case GRIDORD_GETROWTITLE: return "GridGetRowTitle";
    case GRIDORD_SETROWTITLE: return "GridSetRowTitle";
    case GRIDORD_QUERYLASTROW: return "GridQueryLastRow";
    case GRIDORD_WRITECELLS: return "GridWriteCells";
    case GRIDORD_READCELLS: return "GridReadCells";
    case GRIDORD_CHECKOLDFORMAT: return "GridCheckOldFormat";
    case GRIDORD_FINDROWTITLE: return "GridFindRowTitle";
    case GRIDORD_DESTROYWINDOW: return "GridDestroyWindow";
    case GRIDORD_CREATEWINDOW: return "GridCreateWindow";
    case GRIDORD_FORMATCELL: return "GridFormatCell";
    case GRIDORD_COMMAND: return "GridCommand";
    case GRIDORD_GETREDOTEXT: return "GridGetRedoText";
    case GRIDORD_CANUNDO: return "GridCanUndo";
    case GRIDORD_CANREDO: return "GridCanRedo";
    case GRIDORD_CREATESTYLE: return "GridCreateStyle";
    case GRIDORD_SETSTYLEFIELD: return "GridSetStyleField";
    case GRIDORD_GETSTYLEFIELD: return "GridGetStyleField";
    case GRIDORD_FREESTYLE: return "GridFreeStyle";
    case GRIDORD_APPLYSTYLE: return "GridApplyStyle";
    case GRIDORD_GETRANGESTYLE: return "GridGetRangeStyle";
    case GRIDORD_GETUNDOTEXT: return "GridGetUndoText";
    case GRIDORD_PRINT: return "GridPrint";
    case GRIDORD_SETCOLUMNWIDTH: return "GridSetColumnWidth";
    case GRIDORD_GETCOLUMNWIDTH: return "GridGetColumnWidth";
    case GRIDORD_SETROWHEIGHT: return "GridSetRowHeight";
    case GRIDORD_GETROWHEIGHT: return "GridGetRowHeight";
    case GRIDORD_WRITEPROTECTREGION: return "GridWriteProtectRegion";
    case GRIDORD_ISREGIONWRITEPROTECTED: return "GridIsRegionWriteProtected";
    case GRIDORD_CLEARWRITEPROTECTION: return "GridClearWriteProtection";
    case GRIDORD_SETREGIONBORDERTHICKNESS: return "GridSetRegionBorderThickness";
    case GRIDORD_GETCOLUMNBORDERTHICKNESS: return "GridGetColumnBorderThickness";
    case GRIDORD_SORTRANGE: return "GridSortRange";
  }
  return nullptr;
}

BOOL GridStart(HINSTANCE) {
  GridRegisterWindowClass();
  return TRUE;
}

// Frees all worksheets at once. The table is empty afterwards and numbering starts again at 1, so
// handles must not be kept across this call.
void GridStop() {
  gSheets.clear();
  gCurrent = 0;
}

// The handle is the table's size after the new entry, which puts handle h at index h - 1. The new
// worksheet also becomes the current one; 0 means there was no memory.
GRIDDATA GridCreateData() {
  try {
    auto ws = std::make_unique<Worksheet>();
    gSheets.push_back(std::move(ws));
  } catch (const std::bad_alloc&) {
    return 0;
  }
  GRIDDATA id = static_cast<GRIDDATA>(gSheets.size());
  gSheets.back()->id = id;
  gCurrent = id;
  return id;
}

// A handle without a worksheet clears the current one rather than leaving the old choice.
void GridSetCurrentData(GRIDDATA data) { gCurrent = Sheet(data) ? data : 0; }
GRIDDATA GridGetCurrentData() { return gCurrent; }

LONG GridReleaseData(GRIDDATA data, HWND) {
  if (!Sheet(data)) return GRID_E_NODATA;
  // Only the worksheet goes; its entry remains, because removing it would shift the index of every
  // later handle. Layout and change count are kept under the handle elsewhere and are released
  // separately.
  gSheets[data - 1].reset();
  GridReleaseLayout(data);
  GridReleaseChangeCount(data);
  if (gCurrent == data) gCurrent = 0;
  return GRID_OK;
}

LONG GridClearCells(GRIDDATA data, LONG column, LONG firstRow, LONG rowCount) {
  Worksheet* ws = Sheet(data);
  if (!ws) return GRID_E_NODATA;
  if (!ValidColumn(column) || firstRow < 0 || rowCount < 0) return GRID_E_RANGE;
  // Rows past the worksheet's end hold nothing: a run reaching beyond it is
  // cut there (a caller clearing "to the last used row + 1" may ask for one).
  if (firstRow >= GRID_MAX_ROWS) return GRID_E_NOTHINGTOCLEAR;
  // firstRow is below the limit here, so the difference is at least 1 and no sum can overflow. A
  // request for 10 rows from GRID_MAX_ROWS - 2 clears 2.
  rowCount = std::min(rowCount, GRID_MAX_ROWS - firstRow);
  if (rowCount == 0) return GRID_OK;
  ws->Changing(column, firstRow, column, firstRow + rowCount - 1);
  return ws->Clear(column, firstRow, rowCount);
}

// Counts up to the last used row, gaps included: a column whose only cell is in row 4 has length
// 5. An unknown handle and a missing column both give 0.
LONG GridGetColumnLength(GRIDDATA data, LONG column) {
  Worksheet* ws = Sheet(data);
  if (!ws) return 0;
  auto it = ws->columns.find(column);
  return it == ws->columns.end() ? 0 : it->second.lastUsed + 1;
}

// 0 can mean an unknown handle, an empty worksheet or one using just column 0; GridGetColumnLength
// on column 0 tells the last two apart.
LONG GridGetLastColumn(GRIDDATA data) {
  Worksheet* ws = Sheet(data);
  return ws ? std::max<LONG>(ws->LastColumn(), 0) : 0;
}

LONG GridGetLastRow(GRIDDATA data) {
  Worksheet* ws = Sheet(data);
  return ws ? std::max<LONG>(ws->LastRow(), 0) : 0;
}

// Returns the state it replaces, so that a caller can put it back afterwards.
LONG GridSetScreenUpdating(GRIDDATA data, LONG state) {
  Worksheet* ws = Sheet(data);
  if (!ws) return 0;
  LONG previous = ws->screenUpdating;
  ws->screenUpdating = state;
  return previous;
}

// The whole part of the serial is the day number and the fraction the time since midnight:
// 2361222.5 becomes 14 September 1752, minute 720. The limit of 1e9 keeps the conversions to
// integers in range. A refused serial leaves the cell as it was.
LONG GridSerialToDate(GridCell* cell, const double* serial) {
  if (!cell || !serial || !std::isfinite(*serial) || std::fabs(*serial) > 1e9) return GRID_E_BADARG;
  double s = *serial;
  // A negative serial falls on day 0 but keeps the time of its absolute fraction: -0.25 gives
  // 06:00.
  int64_t dayNumber = s < 0 ? 0 : static_cast<int64_t>(std::floor(s));
  double fraction = std::fabs(s) - std::floor(std::fabs(s));
  int64_t ms = static_cast<int64_t>(std::floor(fraction * 86400000.0 + 0.5));
  // Rounding to the nearest millisecond can reach a full day, as with a fraction of 0.9999999999;
  // that is carried into the next day.
  if (ms >= 86400000) {
    ms -= 86400000;
    ++dayNumber;
  }
  int year, month, day;
  DayToDate(dayNumber, year, month, day);
  // The year is a signed 16-bit word of the cell; a date past it would come
  // back as another year (or as the year 0, which no file takes back).
  if (year < INT16_MIN || year > INT16_MAX) return GRID_E_BADARG;
  // Frees a text the cell may own, and does so only after the last check that can refuse the
  // serial.
  GridCellFreeText(*cell);
  *cell = GridCell{};
  SetWord(*cell, 0, year);
  SetWord(*cell, 1, month);
  SetWord(*cell, 2, day);
  // The time is split because its milliseconds do not fit a 16-bit word: 86399999 is kept as
  // minute 1439 and 59999 ms.
  SetWord(*cell, 3, static_cast<int>(ms / 60000));
  SetWord(*cell, 4, static_cast<int>(ms % 60000));
  cell->bytes[GRIDCELL_OFS_TYPE] = GRIDCELL_DATETIME;
  return GRID_OK;
}

// Numbers pass through as they are; a date is computed from its words. Other kinds of cell are
// refused, and a refusal leaves *serial unset.
LONG GridDateToSerial(const GridCell* cell, double* serial) {
  if (!cell || !serial) return GRID_E_BADARG;
  switch (GridCellType(*cell)) {
    case GRIDCELL_DOUBLE:
      *serial = GridCellDouble(*cell);
      return GRID_OK;
    case GRIDCELL_LONG: {
      LONG v;
      std::memcpy(&v, cell->bytes, sizeof v);
      *serial = v;
      return GRID_OK;
    }
    case GRIDCELL_DATETIME: {
      int year = static_cast<SHORT>(GetWord(*cell, 0));
      int month = GetWord(*cell, 1), day = GetWord(*cell, 2);
      int minute = GetWord(*cell, 3), ms = GetWord(*cell, 4);
      // The month is checked before DayNumber uses it as an index. Minute and millisecond were
      // read as unsigned words, so only their upper limits need a test.
      if (year == 0 || month < 1 || month > 12 || day < 1 || day > 31 || minute >= 1440 || ms >= 60000)
        return GRID_E_BADARG;
      *serial = static_cast<double>(DayNumber(year, month, day)) + (minute * 60000.0 + ms) / 86400000.0;
      return GRID_OK;
    }
  }
  return GRID_E_BADARG;
}

// Cells that are not dates are left alone and count as success. A date that cannot be converted
// also stays unchanged, since the cell is rewritten only after the conversion.
LONG GridDateCellToNumber(GridCell* cell) {
  if (!cell) return GRID_E_BADARG;
  if (GridCellType(*cell) != GRIDCELL_DATETIME) return GRID_OK;
  double serial;
  LONG status = GridDateToSerial(cell, &serial);
  if (status != GRID_OK) return status;
  *cell = GridCell{};
  std::memcpy(cell->bytes, &serial, sizeof serial);
  cell->bytes[GRIDCELL_OFS_MARK] = GRIDMARK_DATE;
  cell->bytes[GRIDCELL_OFS_TYPE] = GRIDCELL_DOUBLE;
  return GRID_OK;
}

LONG GridFindColumnTitle(GRIDDATA data, LPCSTR name, LONG* column) {
  Worksheet* ws = Sheet(data);
  if (!ws) return GRID_E_NODATA;
  if (!name || !*name) return GRID_E_BADARG;
  // The name is cut exactly as SetTitle cuts a title before keeping it, so an overlong name still
  // finds the title that was made from it.
  LONG found = ws->columnTitles.Find(CutTitle(name));
  if (found < 0) return GRID_E_NOTFOUND;
  if (column) *column = found;
  return GRID_OK;
}

LONG GridFindRowTitle(GRIDDATA data, LPCSTR name, LONG* row) {
  Worksheet* ws = Sheet(data);
  if (!ws) return GRID_E_NODATA;
  if (!name || !*name) return GRID_E_BADARG;
  LONG found = ws->rowTitles.Find(CutTitle(name));
  if (found < 0) return GRID_E_NOTFOUND;
  if (row) *row = found;
  return GRID_OK;
}

// An unknown handle reads like a column without a title: FALSE, and an empty buffer.
BOOL GridGetColumnTitle(GRIDDATA data, LONG column, LPSTR buffer) {
  Worksheet* ws = Sheet(data);
  return CopyTitle(ws ? ws->columnTitles.Get(column) : nullptr, buffer);
}

BOOL GridGetRowTitle(GRIDDATA data, LONG row, LPSTR buffer) {
  Worksheet* ws = Sheet(data);
  return CopyTitle(ws ? ws->rowTitles.Get(row) : nullptr, buffer);
}

namespace {

// A title that really changes is announced to the hook (with the empty
// rectangle of a title) before it is set, as cells are, so that an undo
// step can keep the title it had; one set to what it was, or refused
// because another row or column has it, is not.
LONG SetTitle(Worksheet& ws, gridstore::TitleSet& titles, LONG index, LPCSTR title, const RECT& announced) {
  std::string text = CutTitle(title ? title : "");
  const std::string* was = titles.Get(index);
  // No title and an empty text count as the same, so removing a title that is not there announces
  // nothing.
  if (was ? *was == text : text.empty()) return GRID_OK;
  if (titles.TakenElsewhere(index, text)) return GRID_E_TITLEUSED;
  if (ws.hook) ws.hook(ws.id, announced, ws.hookContext);
  return titles.Set(index, text);
}

}  // namespace

LONG GridSetColumnTitle(GRIDDATA data, LONG column, LPCSTR title) {
  Worksheet* ws = Sheet(data);
  if (!ws) return GRID_E_NODATA;
  if (!ValidColumn(column)) return GRID_E_RANGE;
  // Top 1 above bottom 0 makes the rectangle empty, which marks a title; left and right still
  // carry the column.
  return SetTitle(*ws, ws->columnTitles, column, title, RECT{column, 1, column, 0});
}

LONG GridSetRowTitle(GRIDDATA data, LONG row, LPCSTR title) {
  Worksheet* ws = Sheet(data);
  if (!ws) return GRID_E_NODATA;
  if (!ValidRow(row)) return GRID_E_RANGE;
  // Here left 1 lies beyond right 0, and top and bottom carry the row.
  return SetTitle(*ws, ws->rowTitles, row, title, RECT{1, row, 0, row});
}

LONG GridPrevTitledColumn(GRIDDATA data, LONG from) {
  Worksheet* ws = Sheet(data);
  return ws && from >= 0 ? ws->columnTitles.PrevTitled(from) : -1;
}

LONG GridPrevTitledRow(GRIDDATA data, LONG from) {
  Worksheet* ws = Sheet(data);
  return ws && from >= 0 ? ws->rowTitles.PrevTitled(from) : -1;
}

// The result is set to 0 before any check, so it is defined on failure too. With a last used
// column of 4 and a last title at 7, the three flags give 4, 7 and 7. Without titles
// GRID_LAST_TITLED gives -1, while the other two do not go below 0.
LONG GridQueryLastColumn(GRIDDATA data, LONG* column, DWORD flags) {
  if (column) *column = 0;
  Worksheet* ws = Sheet(data);
  if (!ws) return GRID_E_NODATA;
  if (!column) return GRID_E_BADARG;
  LONG titled = ws->columnTitles.byIndex.empty() ? -1 : ws->columnTitles.byIndex.rbegin()->first;
  switch (flags) {
    case GRID_LAST_USED: *column = std::max<LONG>(ws->LastColumn(), 0); return GRID_OK;
    case GRID_LAST_TITLED: *column = titled; return GRID_OK;
    case GRID_LAST_USED_OR_TITLED: *column = std::max<LONG>({ws->LastColumn(), titled, 0}); return GRID_OK;
  }
  return GRID_E_BADARG;
}

LONG GridQueryLastRow(GRIDDATA data, LONG* row, DWORD flags) {
  if (row) *row = 0;
  Worksheet* ws = Sheet(data);
  if (!ws) return GRID_E_NODATA;
  if (!row) return GRID_E_BADARG;
  LONG titled = ws->rowTitles.byIndex.empty() ? -1 : ws->rowTitles.byIndex.rbegin()->first;
  switch (flags) {
    case GRID_LAST_USED: *row = std::max<LONG>(ws->LastRow(), 0); return GRID_OK;
    case GRID_LAST_TITLED: *row = titled; return GRID_OK;
    case GRID_LAST_USED_OR_TITLED: *row = std::max<LONG>({ws->LastRow(), titled, 0}); return GRID_OK;
  }
  return GRID_E_BADARG;
}

LONG GridGetDataExtent(GRIDDATA data, LONG* column, LONG* row) {
  Worksheet* ws = Sheet(data);
  if (!ws) return GRID_E_NODATA;
  if (column) *column = std::max<LONG>(ws->LastColumn(), 0);
  if (row) *row = std::max<LONG>(ws->LastRow(), 0);
  return GRID_OK;
}

LONG GridSetDataTitle(GRIDDATA data, LPCSTR text) {
  Worksheet* ws = Sheet(data);
  if (!ws) return GRID_E_NODATA;
  try {
    ws->title = text ? text : "";
  } catch (const std::bad_alloc&) {
    return GRID_E_NOMEMORY;
  }
  return GRID_OK;
}

// The pointer leads into the worksheet's own string and holds only until the title is set again or
// the worksheet is released.
LPCSTR GridGetDataTitle(GRIDDATA data) {
  Worksheet* ws = Sheet(data);
  return ws ? ws->title.c_str() : nullptr;
}

namespace {

// Whether the worksheet can keep a cell as it is (and a saved worksheet give
// it back): a kind of cell it knows, a date of a real day, a text ending in
// its terminator. A text that was lost where it was made is kept as such.
bool KeepableCell(const GridCell& cell) {
  switch (GridCellType(cell)) {
    case GRIDCELL_EMPTY:
    case GRIDCELL_LONG:
    case GRIDCELL_DOUBLE:
    case GRIDCELL_NOMEMORY:
    case GRIDCELL_MISSING: return true;
    case GRIDCELL_DATETIME: {
      double serial;
      // The conversion serves as the check here; its result is not used.
      return GridDateToSerial(&cell, &serial) == GRID_OK;
    }
    case GRIDCELL_HEAPTEXT: {
      const auto* text = static_cast<const unsigned char*>(GridCellTextData(cell));
      const DWORD size = GridCellTextSize(cell);
      return !text || size == 0 || WellEndedText(text, size, GridCellFlags(cell) & GRIDTEXT_WIDE);
    }
    // For an inline text the type byte is its length, so any value up to GRIDCELL_MAXINLINE is a
    // text.
    default: return GridCellType(cell) <= GRIDCELL_MAXINLINE;
  }
}

}  // namespace

LONG GridWriteCells(GRIDDATA data, const GridCell* cells, LONG column, LONG row, LONG count, DWORD) {
  Worksheet* ws = Sheet(data);
  if (!ws) return GRID_E_NODATA;
  if (!ValidColumn(column) || !ValidRun(row, count)) return GRID_E_RANGE;
  if (count == 0) return GRID_OK;
  // The whole run is checked before it is announced or written, so one bad cell refuses it all and
  // changes nothing.
  if (GridCheckCells(cells, count) != GRID_OK) return GRID_E_BADARG;
  if (ws->hook) ws->Changing(column, row, column, row + count - 1);
  return ws->Write(column, row, cells, count);
}

LONG GridCheckCells(const GridCell* cells, LONG count) {
  if (count < 0 || (count > 0 && !cells)) return GRID_E_BADARG;
  for (LONG k = 0; k < count; ++k)
    if (!KeepableCell(cells[k])) return GRID_E_BADARG;
  return GRID_OK;
}

LONG GridReadCells(GRIDDATA data, GridCell* cells, LONG column, LONG row, LONG count, DWORD) {
  Worksheet* ws = Sheet(data);
  if (!ws) return GRID_E_NODATA;
  if (!ValidColumn(column) || !ValidRun(row, count)) return GRID_E_RANGE;
  if (count == 0) return GRID_OK;
  if (!cells) return GRID_E_BADARG;
  ws->Read(column, row, cells, count);
  return GRID_OK;
}

LONG GridReadRange(GRIDDATA data, LONG kind, LONG left, LONG top, LONG right, LONG bottom, GridCell* cells) {
  Worksheet* ws = Sheet(data);
  if (!ws) return GRID_E_NODATA;
  if (right == -1) right = std::max<LONG>(ws->LastColumn(), 0);
  if (bottom == -1) bottom = std::max<LONG>(ws->LastRow(), 0);
  if (!ValidColumn(left) || !ValidColumn(right) || !ValidRow(top) || !ValidRow(bottom) || left > right ||
      top > bottom)
    return GRID_E_RANGE;
  if (!cells) return GRID_E_BADARG;
  LONG height = bottom - top + 1;
  LONG width = right - left + 1;
  // By columns, cells[(c - left) * height + r]; by rows, cells[r * width + (c - left)]. In a block
  // of 2 columns and 3 rows the top cell of the second column is at index 3 or at index 1.
  if (kind == GRID_RANGE_BY_COLUMNS) {
    for (LONG c = left; c <= right; ++c) ws->Read(c, top, cells + static_cast<size_t>(c - left) * height, height);
    return GRID_OK;
  }
  if (kind != GRID_RANGE_BY_ROWS) return GRID_E_BADARG;
  // The store reads down a column, so the row order needs a column of scratch cells. It is
  // allocated before any output cell is touched.
  std::vector<GridCell> column;
  try {
    column.assign(static_cast<size_t>(height), GridCell{});
  } catch (const std::bad_alloc&) {
    return GRID_E_NOMEMORY;
  }
  for (GridCell& c : column) c.bytes[GRIDCELL_OFS_TYPE] = GRIDCELL_EMPTY;
  for (LONG c = left; c <= right; ++c) {
    ws->Read(c, top, column.data(), height);
    for (LONG r = 0; r < height; ++r) {
      GridCell& out = cells[static_cast<size_t>(r) * width + (c - left)];
      // The caller's cells must be valid records on entry, because a text one of them owns is
      // freed before it is overwritten.
      GridCellFreeText(out);
      out = column[r];  // hands the text over
      // The text now belongs to the caller. Marking the scratch cell empty keeps the next read or
      // a later free from touching it.
      column[r].bytes[GRIDCELL_OFS_TYPE] = GRIDCELL_EMPTY;
    }
  }
  return GRID_OK;
}

LONG GridInsertRange(GRIDDATA data, LONG left, LONG top, LONG right, LONG bottom, BOOL down) {
  return InsertOrDelete(data, left, top, right, bottom, down, true);
}

LONG GridDeleteRange(GRIDDATA data, LONG left, LONG top, LONG right, LONG bottom, BOOL up) {
  return InsertOrDelete(data, left, top, right, bottom, up, false);
}

LONG GridShiftRange(GRIDDATA data, LONG left, LONG top, LONG right, LONG bottom, BOOL vertical, bool insert,
                    std::function<void()>* giveBack) {
  // Cleared first, so it stays empty when the shift is refused, moves only part of the rows or
  // columns, or finds no hook set.
  if (giveBack) *giveBack = nullptr;
  return InsertOrDelete(data, left, top, right, bottom, vertical, insert, giveBack);
}

void GridSetLinesMovedHook(GridLinesMovedHook hook) { gLinesMoved = hook; }

// Returns 1 if a column of the block holds a wide text in its rows and 0 if none does; the block's
// edges are inclusive. Errors come back through the same value.
LONG GridCheckOldFormat(GRIDDATA data, const RECT* block) {
  Worksheet* ws = Sheet(data);
  if (!ws) return GRID_E_NODATA;
  if (!block) return GRID_E_BADARG;
  // Older layouts keep ANSI texts only.
  for (auto& [index, column] : ws->columns) {
    if (index < block->left || index > block->right) continue;
    if (ws->HasWideText(index, block->top, block->bottom)) return 1;
  }
  return 0;
}

size_t GridGetMemoryUsage(GRIDDATA data) {
  Worksheet* ws = Sheet(data);
  return ws ? ws->Bytes() : 0;
}

// A worksheet has one hook, and setting another replaces it. An unknown handle is ignored.
void GridSetChangeHook(GRIDDATA data, GridChangeHook hook, void* context) {
  if (Worksheet* ws = Sheet(data)) {
    ws->hook = hook;
    ws->hookContext = context;
  }
}

// --- numbers in blocks ---------------------------------------------------------

namespace {

// Read as a double this pattern is a NaN, which is unequal even to itself. It is therefore copied
// and compared as bits.
constexpr uint64_t kAllSet = ~uint64_t{0};  // the missing value

}  // namespace

double GridCellToNumber(const GridCell& cell) {
  switch (GridCellType(cell)) {
    case GRIDCELL_LONG: {
      int32_t v;
      std::memcpy(&v, cell.bytes, sizeof v);
      return v;
    }
    case GRIDCELL_DOUBLE: {
      // The mark decides before the stored value does: a cell marked as infinite gives an infinity
      // whatever its bytes hold.
      BYTE mark = cell.bytes[GRIDCELL_OFS_MARK];
      if (mark == GRIDMARK_PLUSINF) return HUGE_VAL;
      if (mark == GRIDMARK_MINUSINF) return -HUGE_VAL;
      return GridCellDouble(cell);
    }
    // Texts, empty cells and date cells all end here. A date has to go through
    // GridDateCellToNumber first to count as a number.
    default: {
      double missing;
      std::memcpy(&missing, &kAllSet, sizeof missing);
      return missing;
    }
  }
}

GridCell GridCellOfNumber(double v) {
  GridCell c{};
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  // Only this exact pattern becomes a missing cell; any other NaN is kept as a double.
  if (bits == kAllSet) {
    c.bytes[GRIDCELL_OFS_TYPE] = GRIDCELL_MISSING;
    return c;
  }
  std::memcpy(c.bytes, &v, sizeof v);
  if (std::isinf(v)) c.bytes[GRIDCELL_OFS_MARK] = v > 0 ? GRIDMARK_PLUSINF : GRIDMARK_MINUSINF;
  c.bytes[GRIDCELL_OFS_TYPE] = GRIDCELL_DOUBLE;
  return c;
}

// Up to GRIDCELL_MAXINLINE bytes go into the cell itself, with the length as its type; longer
// texts go to the heap. *cell is written only on success, and what it held is not freed, so it
// must not own a text.
bool GridCellOfText(std::string_view text, GridCell* cell) {
  GridCell c{};
  if (text.size() <= GRIDCELL_MAXINLINE) {
    std::memcpy(c.bytes, text.data(), text.size());
    c.bytes[GRIDCELL_OFS_TYPE] = static_cast<BYTE>(text.size());
  } else {
    // The extra byte comes zeroed from GridHeapAlloc and ends the text; the size stored below
    // counts it.
    void* p = GridHeapAlloc(text.size() + 1);
    if (!p) return false;
    std::memcpy(p, text.data(), text.size());
    GridCellSetPointer(c, p);
    GridCellSetTextSize(c, static_cast<DWORD>(text.size() + 1));
    c.bytes[GRIDCELL_OFS_TYPE] = GRIDCELL_HEAPTEXT;
  }
  *cell = c;
  return true;
}

namespace {

// Writes one run inside one block through the records, for the blocks and
// values the compact copy does not take.
LONG WriteAsCells(Worksheet& ws, LONG column, LONG row, const double* values, LONG n) {
  // The array holds one block's rows, so n must not exceed kBlockRows; GridWriteNumbers cuts its
  // pieces at block borders.
  GridCell cells[gridstore::kBlockRows];
  for (LONG k = 0; k < n; ++k) cells[k] = GridCellOfNumber(values[k]);
  return ws.Write(column, row, cells, n);
}

// The worksheet of a run of numbers that passes the checks of a run of
// cells; null with the status otherwise (GRID_OK for an empty run).
Worksheet* RunSheet(GRIDDATA data, LONG column, LONG row, LONG count, const void* values, LONG& status) {
  Worksheet* ws = Sheet(data);
  // The order decides which status wins: handle, then range, then an empty run, then the pointer.
  // A null pointer is therefore accepted when the count is 0.
  status = !ws ? GRID_E_NODATA
           : !ValidColumn(column) || !ValidRun(row, count) ? GRID_E_RANGE
           : count == 0 ? GRID_OK
           : !values ? GRID_E_BADARG
                     : GRID_OK;
  return ws && status == GRID_OK && count > 0 ? ws : nullptr;
}

}  // namespace

LONG GridReadNumbers(GRIDDATA data, LONG column, LONG row, LONG count, double* values) {
  using namespace gridstore;
  LONG status = GRID_OK;
  Worksheet* ws = RunSheet(data, column, row, count, values, status);
  if (!ws) return status;
  auto colIt = ws->columns.find(column);
  gridstore::Column* c = colIt == ws->columns.end() ? nullptr : &colIt->second;
  double missing;
  std::memcpy(&missing, &kAllSet, sizeof missing);
  // Each turn handles the part of the run inside one block: a run of 5 rows that starts 2 rows
  // before a border is read as 2 and then 3.
  for (LONG pos = row, end = row + count; pos < end;) {
    LONG off = pos & kBlockMask;
    LONG n = std::min(kBlockRows - off, end - pos);
    const Block* b = c && pos <= c->lastUsed ? c->Find(static_cast<uint32_t>(pos >> kBlockShift)) : nullptr;
    double* out = values + (pos - row);
    if (!b) {
      std::fill(out, out + n, missing);
    } else if (!b->general) {
      const uint64_t* nums = b->nums() + off;
      for (LONG k = 0; k < n; ++k) {
        // Compact blocks mark an empty cell with a pattern of their own, which becomes the missing
        // value on the way out.
        uint64_t bits = nums[k] == kEmptyBits ? kAllSet : nums[k];
        std::memcpy(out + k, &bits, sizeof bits);
      }
    } else {
      const GridCell* cells = b->cells() + off;
      for (LONG k = 0; k < n; ++k) out[k] = GridCellToNumber(cells[k]);
    }
    pos += n;
  }
  return GRID_OK;
}

// Goes block by block, copying bits straight into compact blocks and creating those that are not
// there. The change is announced once for the whole run. If memory runs out midway, the blocks
// already written stay written.
LONG GridWriteNumbers(GRIDDATA data, LONG column, LONG row, LONG count, const double* values) {
  using namespace gridstore;
  LONG status = GRID_OK;
  Worksheet* ws = RunSheet(data, column, row, count, values, status);
  if (!ws) return status;
  if (ws->hook) ws->Changing(column, row, column, row + count - 1);
  for (LONG pos = row, end = row + count; pos < end;) {
    LONG off = pos & kBlockMask;
    LONG n = std::min(kBlockRows - off, end - pos);
    const double* in = values + (pos - row);
    // In a compact block a number is kept as its own bits; only the pattern
    // that marks an empty cell there needs the records.
    const uint64_t* bits = reinterpret_cast<const uint64_t*>(in);
    bool plain = true;
    for (LONG k = 0; k < n; ++k) plain &= bits[k] != kEmptyBits;
    // Looked up again for each piece, because writing the piece before through the records may
    // have created the column.
    auto colIt = ws->columns.find(column);
    // A piece with the empty pattern makes no column here, as it is left to Worksheet::Write. Past
    // the branch for records, c is therefore not null.
    if (colIt == ws->columns.end() && plain) {
      try {
        colIt = ws->columns.emplace(column, gridstore::Column{}).first;
      } catch (const std::bad_alloc&) {
        return GRID_E_NOMEMORY;
      }
    }
    gridstore::Column* c = colIt == ws->columns.end() ? nullptr : &colIt->second;
    uint32_t bi = static_cast<uint32_t>(pos >> kBlockShift);
    // The place where the block stands, or where it has to be inserted to keep the blocks in order
    // of index.
    size_t at = c ? c->Lower(bi) : 0;
    Block* b = c && at < c->blocks.size() && c->blocks[at].index == bi ? &c->blocks[at] : nullptr;
    if (!plain || (b && b->general)) {
      LONG status = WriteAsCells(*ws, column, pos, in, n);
      if (status != GRID_OK) return status;
      pos += n;
      continue;
    }
    bool fresh = !b;
    if (fresh) {
      Block nb;
      nb.index = bi;
      nb.data = PoolAlloc(kSmallChunk);
      if (!nb.data) {
        // The column may have been created just above for this piece; without any block it is
        // taken out again.
        if (c->blocks.empty()) ws->columns.erase(colIt);
        return GRID_E_NOMEMORY;
      }
      // Only the rows around the run are marked empty; the run itself is filled by the copy
      // further down.
      std::fill(nb.nums(), nb.nums() + off, kEmptyBits);
      std::fill(nb.nums() + off + n, nb.nums() + kBlockRows, kEmptyBits);
      try {
        c->blocks.insert(c->blocks.begin() + static_cast<ptrdiff_t>(at), nb);
      } catch (const std::bad_alloc&) {
        // The chunk is not in the column yet, so it has to be given back here.
        PoolFree(nb.data, kSmallChunk);
        if (c->blocks.empty()) ws->columns.erase(colIt);
        return GRID_E_NOMEMORY;
      }
      // Taken after the insertion, which may have moved the blocks in memory.
      b = &c->blocks[at];
    }
    c->hint = at;
    uint64_t* nums = b->nums() + off;
    // Counts the cells that go from empty to used. In a new block that is all n; writing 10 rows
    // of which 4 were empty adds 4. It has to happen before the copy overwrites the empty marks.
    uint32_t filled = fresh ? static_cast<uint32_t>(n) : 0;
    if (!fresh)
      for (LONG k = 0; k < n; ++k) filled += nums[k] == kEmptyBits;
    std::memcpy(nums, in, static_cast<size_t>(n) * sizeof(double));
    b->used += filled;
    c->lastUsed = std::max(c->lastUsed, pos + n - 1);
    pos += n;
  }
  return GRID_OK;
}
