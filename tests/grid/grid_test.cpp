// The grid engine's cell store, titles, extent, ranges and dates.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engines/grid/grid.h"

namespace {

// Drives the grid engine through its free functions and checks the results cell by cell. Small
// builders make 16-byte cell records, and the fixture gives each of its tests a fresh worksheet,
// which Put writes down a column and Get reads back. A cell built with a heap text owns that text:
// Put frees it after the worksheet has taken its copy, while tests calling GridWriteCells or
// GridReadCells directly free their own. The last test needs no worksheet, since date conversion
// works on a lone cell.
GridCell Cell(BYTE type) {
  GridCell c{};
  c.bytes[GRIDCELL_OFS_TYPE] = type;
  return c;
}
// The value fills the first eight bytes and the mark has its own byte. The bytes between stay zero
// from Cell, so that Same can compare whole records.
GridCell Number(double d, BYTE mark = GRIDMARK_NONE) {
  GridCell c = Cell(GRIDCELL_DOUBLE);
  std::memcpy(c.bytes, &d, 8);
  c.bytes[GRIDCELL_OFS_MARK] = mark;
  return c;
}
// Copying the bits keeps the exact pattern, such as one particular NaN; a cast would turn the
// integer's value into a double instead.
GridCell Bits(uint64_t bits, BYTE mark = GRIDMARK_NONE) {
  double d;
  std::memcpy(&d, &bits, 8);
  return Number(d, mark);
}
// A short text has its length as its type byte: "abc" becomes type 3. The text must have at most
// 15 characters, because the sixteenth byte is the type, and no terminator is stored.
GridCell Inline(const char* s) {
  GridCell c = Cell(static_cast<BYTE>(std::strlen(s)));
  std::memcpy(c.bytes, s, std::strlen(s));
  return c;
}
// The size is in bytes and is taken as given, terminator or not, which is how a test makes a text
// that lacks its end. The returned cell owns the block until GridCellFreeText is called on it.
GridCell Heap(const void* data, DWORD size, WORD flags = 0) {
  GridCell c = Cell(GRIDCELL_HEAPTEXT);
  void* p = GridHeapAlloc(size);
  std::memcpy(p, data, size);
  GridCellSetPointer(c, p);
  GridCellSetTextSize(c, size);
  GridCellSetFlags(c, flags);
  return c;
}
// The size counts the terminating zero: a text of 30 characters takes 31 bytes.
GridCell HeapText(const std::string& s) { return Heap(s.c_str(), static_cast<DWORD>(s.size() + 1)); }
GridCell Long(LONG v) {
  GridCell c = Cell(GRIDCELL_LONG);
  std::memcpy(c.bytes, &v, 4);
  return c;
}

// Cells equal byte for byte, heap texts by contents.
bool Same(const GridCell& a, const GridCell& b) {
  // Comparing bits rather than values tells -0.0 from 0.0 and lets a NaN equal itself. Heap texts
  // can't be compared this way, as their records hold differing pointers.
  if (GridCellType(a) != GRIDCELL_HEAPTEXT) return std::memcmp(a.bytes, b.bytes, 16) == 0;
  if (GridCellType(b) != GRIDCELL_HEAPTEXT || GridCellTextSize(a) != GridCellTextSize(b)) return false;
  // Only the wide flag changes what the bytes mean. The not-owned and packed flags say where a
  // text is kept, so a copy may rightly differ in them.
  if ((GridCellFlags(a) & GRIDTEXT_WIDE) != (GridCellFlags(b) & GRIDTEXT_WIDE)) return false;
  return std::memcmp(GridCellTextData(a), GridCellTextData(b), GridCellTextSize(a)) == 0;
}

// The worksheet handle is made and released around each test, so cells, titles and hooks don't
// carry over from one to the next.
struct Grid : ::testing::Test {
  GRIDDATA ws = 0;
  void SetUp() override { ws = GridCreateData(); }
  void TearDown() override { GridReleaseData(ws, nullptr); }

  // Takes over the heap texts of the cells passed in: they are freed whether the write is accepted
  // or refused. The vector copies just the records, so a caller's cell still points at the same
  // text and must not be used or freed after this.
  LONG Put(LONG col, LONG row, std::vector<GridCell> cells) {
    LONG r = GridWriteCells(ws, cells.data(), col, row, static_cast<LONG>(cells.size()), GRID_WRITE_COPY);
    for (GridCell& c : cells) GridCellFreeText(c);
    return r;
  }
  GridCell Get(LONG col, LONG row) {
    // A read frees the text of the cell it overwrites, so the target must start as a valid cell.
    // Empty holds no text to free.
    GridCell c = Cell(GRIDCELL_EMPTY);
    EXPECT_EQ(GridReadCells(ws, &c, col, row, 1, 0), GRID_OK);
    return c;
  }
  double GetNumber(LONG col, LONG row) { return GridCellDouble(Get(col, row)); }
};

// Cells go in one at a time, one row each in column 0, so a refusal names its case, and come back
// in a single read. The packed text follows the 17 cases, in row 17.
TEST_F(Grid, EveryKindOfCellComesBackAsWritten) {
  const char16_t wide[] = u"wide text";
  // Room for the 16-byte record and, right behind it, the 17 characters of the text with their
  // terminator.
  char packed[16 + 18] = {};
  GridCell packedCell = Cell(GRIDCELL_HEAPTEXT);
  GridCellSetTextSize(packedCell, 18);
  // The text belongs to the array and is found by its place, so the record carries no pointer and
  // must not be freed.
  GridCellSetFlags(packedCell, GRIDTEXT_NOTOWNED | GRIDTEXT_PACKED);
  std::memcpy(packed, &packedCell, 16);
  std::memcpy(packed + 16, "packed text here!", 18);
  GridCell date = Cell(GRIDCELL_DATETIME);
  // Noon on January 1, 1900: whole serials fall on midnight, and the half is twelve hours.
  double serial = 2415021.5;
  GridSerialToDate(&date, &serial);

  struct Case {
    const char* what;
    GridCell cell;
  } cases[] = {
      {"number", Number(3.25)},
      {"negative zero", Number(-0.0)},
      {"plus infinity", Number(HUGE_VAL, GRIDMARK_PLUSINF)},
      {"minus infinity", Number(-HUGE_VAL, GRIDMARK_MINUSINF)},
      {"indefinite", Bits(0xFFF8000000000000ull)},
      {"infinity without its mark", Number(HUGE_VAL)},
      {"a number with the engine's empty pattern", Bits(0x7FF42B2B45524F00ull)},
      {"missing-value bits kept as a number", Bits(~0ull)},
      {"date number", Number(2415021.0, GRIDMARK_DATE)},
      {"missing", Cell(GRIDCELL_MISSING)},
      {"empty text", Cell(GRIDCELL_EMPTYTEXT)},
      {"inline text", Inline("fifteen chars!!")},
      {"heap text", HeapText("a text longer than fifteen bytes")},
      {"wide text", Heap(wide, sizeof wide, GRIDTEXT_WIDE)},
      {"integer", Long(-7)},
      {"date and time", date},
      {"no memory mark", Cell(GRIDCELL_NOMEMORY)},
  };
  LONG row = 0;
  for (auto& c : cases) {
    ASSERT_EQ(GridWriteCells(ws, &c.cell, 0, row, 1, GRID_WRITE_COPY), GRID_OK) << c.what;
    ++row;
  }
  // A packed source text is copied from behind its record.
  ASSERT_EQ(GridWriteCells(ws, reinterpret_cast<GridCell*>(packed), 0, row, 1, GRID_WRITE_COPY), GRID_OK);

  std::vector<GridCell> out(row + 1, Cell(GRIDCELL_EMPTY));
  ASSERT_EQ(GridReadCells(ws, out.data(), 0, 0, row + 1, 0), GRID_OK);
  for (LONG i = 0; i < row; ++i) {
    EXPECT_TRUE(Same(out[i], cases[i].cell)) << cases[i].what;
    if (GridCellType(out[i]) == GRIDCELL_HEAPTEXT) {
      EXPECT_NE(GridCellPointer(out[i]), GridCellPointer(cases[i].cell)) << "the reader gets its own copy";
      // Copies read out must be owned and stand apart from their record, otherwise the freeing
      // below would leak them or miss their data.
      EXPECT_EQ(GridCellFlags(out[i]) & (GRIDTEXT_NOTOWNED | GRIDTEXT_PACKED), 0);
    }
  }
  EXPECT_STREQ(static_cast<const char*>(GridCellTextData(out[row])), "packed text here!");
  for (GridCell& c : out) GridCellFreeText(c);
  // The worksheet copied these cells when they were written, so the originals still own their
  // texts.
  for (auto& c : cases) GridCellFreeText(c.cell);
}

// A cell the worksheet could not keep (it would be saved, and the saved
// worksheet refused when read again) is refused with the whole run.
TEST_F(Grid, CellsTheWorksheetCannotKeepAreRefused) {
  GridCell badDate = Cell(GRIDCELL_DATETIME);  // no year, month or day
  GridCell lateDate = Cell(GRIDCELL_DATETIME);
  // Year, month, day, minute of the day and milliseconds, in the order a date cell holds them; the
  // month is the bad one.
  const int16_t words[5] = {2020, 13, 1, 0, 0};
  std::memcpy(lateDate.bytes, words, sizeof words);
  struct Case {
    const char* what;
    GridCell cell;
  } cases[] = {
      {"date of no day", badDate},
      {"thirteenth month", lateDate},
      {"text without its end", Heap("abc", 3)},
      {"wide text of an odd size", Heap("a\0b\0\0", 5, GRIDTEXT_WIDE)},
      {"wide text without its end", Heap("a\0b\0", 4, GRIDTEXT_WIDE)},
      {"unknown type 16", Cell(16)},
      {"unknown type 33", Cell(33)},
  };
  ASSERT_EQ(Put(0, 0, {Number(1), Number(2)}), GRID_OK);
  for (auto& c : cases) {
    // The bad cell comes second, after a good 5. Finding 1 still in row 0 shows that the run is
    // checked as a whole before its first cell is stored.
    EXPECT_EQ(Put(0, 0, {Number(5), c.cell}), GRID_E_BADARG) << c.what;
    EXPECT_EQ(GetNumber(0, 0), 1.0) << c.what;
    EXPECT_EQ(GetNumber(0, 1), 2.0) << c.what;
  }
  // A text that ran out of memory where it was made is kept as that mark.
  EXPECT_EQ(Put(0, 2, {Cell(GRIDCELL_HEAPTEXT)}), GRID_OK);
  EXPECT_EQ(GridCellType(Get(0, 2)), GRIDCELL_NOMEMORY);
}

TEST_F(Grid, ReadingOverCellsWithTextsFreesThem) {
  ASSERT_EQ(Put(0, 0, {Number(1), Number(2)}), GRID_OK);
  std::vector<GridCell> out = {HeapText("an old text that must be freed"), HeapText("another one, also long")};
  ASSERT_EQ(GridReadCells(ws, out.data(), 0, 0, 2, 0), GRID_OK);  // the leak checker watches
  EXPECT_EQ(GridCellDouble(out[1]), 2.0);
  // A place without cells reads as empty with GRID_OK, and the old text in the target has to be
  // freed on that path too.
  GridCell beyond = HeapText("read from where no cell is");
  ASSERT_EQ(GridReadCells(ws, &beyond, 5, 9, 1, 0), GRID_OK);
  EXPECT_EQ(GridCellType(beyond), GRIDCELL_EMPTY);
}

TEST_F(Grid, ExtentFollowsTheCellsInUse) {
  // The last row and column are zero-based and are 0 on an empty worksheet as well as on one with
  // just its first cell filled. The column length, 0 against 1, tells the two apart.
  EXPECT_EQ(GridGetLastRow(ws), 0);
  EXPECT_EQ(GridGetLastColumn(ws), 0);
  EXPECT_EQ(GridGetColumnLength(ws, 0), 0);

  ASSERT_EQ(Put(2, 0, {Number(1), Number(2), HeapText("third cell holds a long text")}), GRID_OK);
  ASSERT_EQ(Put(4, 700, {Number(5)}), GRID_OK);
  EXPECT_EQ(GridGetColumnLength(ws, 2), 3);
  // A length is the last used row plus one, so a single cell in row 700 gives 701 though the rows
  // above it are empty.
  EXPECT_EQ(GridGetColumnLength(ws, 4), 701);
  EXPECT_EQ(GridGetLastRow(ws), 700);
  EXPECT_EQ(GridGetLastColumn(ws), 4);

  // Emptying the last cells shrinks the column; clearing it all removes it.
  ASSERT_EQ(Put(2, 1, {Cell(GRIDCELL_EMPTY), Cell(GRIDCELL_EMPTY)}), GRID_OK);
  EXPECT_EQ(GridGetColumnLength(ws, 2), 1);
  ASSERT_EQ(GridClearCells(ws, 4, 0, 1000), GRID_OK);
  EXPECT_EQ(GridGetLastColumn(ws), 2);
  EXPECT_EQ(GridGetLastRow(ws), 0);
  // Clearing a column that holds nothing has a status of its own, apart from a bad range.
  EXPECT_EQ(GridClearCells(ws, 9, 0, 10), GRID_E_NOTHINGTOCLEAR);

  LONG col = -1, row = -1;
  ASSERT_EQ(GridGetDataExtent(ws, &col, &row), GRID_OK);
  EXPECT_EQ(col, 2);
  EXPECT_EQ(row, 0);
}

TEST_F(Grid, ClearingPartOfAColumnKeepsTheRest) {
  std::vector<GridCell> cells;
  // Each value equals its row, so a cell lost or moved by the clearing shows up at once.
  for (int i = 0; i < 1000; ++i) cells.push_back(Number(i));
  ASSERT_EQ(Put(0, 0, cells), GRID_OK);
  // The last argument is a count, not an end: rows 10 to 609 go, and 610 is the first kept.
  ASSERT_EQ(GridClearCells(ws, 0, 10, 600), GRID_OK);  // crosses whole and partial blocks
  EXPECT_EQ(GetNumber(0, 9), 9.0);
  EXPECT_EQ(GridCellType(Get(0, 10)), GRIDCELL_EMPTY);
  EXPECT_EQ(GridCellType(Get(0, 609)), GRIDCELL_EMPTY);
  EXPECT_EQ(GetNumber(0, 610), 610.0);
  EXPECT_EQ(GridGetColumnLength(ws, 0), 1000);
  ASSERT_EQ(GridClearCells(ws, 0, 500, GRID_MAX_ROWS - 500), GRID_OK);
  // Rows 10 to 499 were already empty, so the length falls to 10 and not to 500, the row where
  // this clearing began.
  EXPECT_EQ(GridGetColumnLength(ws, 0), 10);

  // A run reaching past the worksheet's end is cut there.
  ASSERT_EQ(Put(1, GRID_MAX_ROWS - 1, {Number(3)}), GRID_OK);
  EXPECT_EQ(GridClearCells(ws, 1, 0, GRID_MAX_ROWS + 1), GRID_OK);
  EXPECT_EQ(GridGetColumnLength(ws, 1), 0);
  // Starting just past the end leaves nothing to clear, while a negative start is an error of
  // range.
  EXPECT_EQ(GridClearCells(ws, 0, GRID_MAX_ROWS, 1), GRID_E_NOTHINGTOCLEAR);
  EXPECT_EQ(GridClearCells(ws, 0, -1, 1), GRID_E_RANGE);
  EXPECT_EQ(GetNumber(0, 9), 9.0);
}

TEST_F(Grid, BadPlacesAreRefusedAndChangeNothing) {
  ASSERT_EQ(Put(0, 0, {Number(1)}), GRID_OK);
  // Two cells serve all the cases. The count of 100 must be refused before the cells are looked
  // at, and its row is chosen so that row plus count, 2147483700, doesn't fit in a 32-bit LONG; a
  // wrapped sum would look like a small row.
  GridCell two[2] = {Number(7), Number(8)};
  struct Case {
    LONG column, row, count, expected;
  } cases[] = {
      {0, GRID_MAX_ROWS - 2, 2, GRID_OK},
      {0, GRID_MAX_ROWS - 1, 2, GRID_E_RANGE},
      {0, GRID_MAX_ROWS, 1, GRID_E_RANGE},
      {0, -1, 2, GRID_E_RANGE},
      {GRID_MAX_COLUMNS, 0, 1, GRID_E_RANGE},
      {-1, 0, 1, GRID_E_RANGE},
      {0, 0, -1, GRID_E_RANGE},
      {0, 2147483600, 100, GRID_E_RANGE},
  };
  for (auto& c : cases) {
    EXPECT_EQ(GridWriteCells(ws, two, c.column, c.row, c.count, GRID_WRITE_COPY), c.expected)
        << c.column << "," << c.row << "," << c.count;
    GridCell out[2] = {Cell(GRIDCELL_EMPTY), Cell(GRIDCELL_EMPTY)};
    EXPECT_EQ(GridReadCells(ws, out, c.column, c.row, c.count, 0), c.expected);
  }
  EXPECT_EQ(GetNumber(0, 0), 1.0);
  // The one accepted case wrote two cells from GRID_MAX_ROWS - 2, which fills the very last row.
  EXPECT_EQ(GridGetLastRow(ws), GRID_MAX_ROWS - 1);
  EXPECT_EQ(GridWriteCells(ws + 100, two, 0, 0, 1, 0), GRID_E_NODATA);
}

TEST_F(Grid, StorageFollowsTheCellsNotTheLimits) {
  size_t empty = GridGetMemoryUsage(ws);
  // A cell in the far corner and one at the origin must cost a few kilobytes together, which rules
  // out storage for the rows and columns between them.
  ASSERT_EQ(Put(GRID_MAX_COLUMNS - 1, GRID_MAX_ROWS - 1, {Number(1)}), GRID_OK);
  ASSERT_EQ(Put(0, 0, {Number(1)}), GRID_OK);
  EXPECT_LT(GridGetMemoryUsage(ws) - empty, 8192u);
  EXPECT_EQ(GridGetLastRow(ws), GRID_MAX_ROWS - 1);
  EXPECT_EQ(GridGetLastColumn(ws), GRID_MAX_COLUMNS - 1);

  // Numbers are kept at about eight bytes each; texts turn only their block general.
  std::vector<GridCell> cells;
  for (int i = 0; i < 25600; ++i) cells.push_back(Number(i * 0.5));
  size_t before = GridGetMemoryUsage(ws);
  ASSERT_EQ(Put(1, 0, cells), GRID_OK);
  // 25,600 doubles take 204,800 bytes and the limit allows 230,400. Full 16-byte records would
  // need 409,600, so this fails if numbers lose their compact form.
  EXPECT_LT(GridGetMemoryUsage(ws) - before, 25600u * 9);
  ASSERT_EQ(Put(1, 300, {HeapText("a long text in the second block")}), GRID_OK);
  EXPECT_LT(GridGetMemoryUsage(ws) - before, 25600u * 9 + 4096);
  ASSERT_EQ(Put(1, 300, {Number(1)}), GRID_OK);  // the block turns compact again
  EXPECT_LT(GridGetMemoryUsage(ws) - before, 25600u * 9);
}

TEST_F(Grid, TitlesAreFoundWithoutRegardToCase) {
  ASSERT_EQ(GridSetColumnTitle(ws, 3, "Time"), GRID_OK);
  ASSERT_EQ(GridSetRowTitle(ws, 2, "Mean"), GRID_OK);
  LONG index = -1;
  EXPECT_EQ(GridFindColumnTitle(ws, "TIME", &index), GRID_OK);
  EXPECT_EQ(index, 3);
  EXPECT_EQ(GridFindRowTitle(ws, "mean", &index), GRID_OK);
  EXPECT_EQ(index, 2);
  // Row and column titles are looked up apart: "Mean" names a row, so no column is found.
  EXPECT_EQ(GridFindColumnTitle(ws, "Mean", &index), GRID_E_NOTFOUND);

  char buffer[GRID_TITLE_CHARS];
  EXPECT_TRUE(GridGetColumnTitle(ws, 3, buffer));
  EXPECT_STREQ(buffer, "Time");
  EXPECT_FALSE(GridGetColumnTitle(ws, 4, buffer));
  // A failed lookup empties the buffer, so the title read before doesn't linger in it.
  EXPECT_STREQ(buffer, "");

  EXPECT_EQ(GridSetColumnTitle(ws, 5, "time"), GRID_E_TITLEUSED);
  EXPECT_EQ(GridSetColumnTitle(ws, 3, "TIME"), GRID_OK);  // a column may re-case its own title
  EXPECT_EQ(GridSetColumnTitle(ws, GRID_MAX_COLUMNS, "x"), GRID_E_RANGE);

  std::string longTitle(300, 'x');
  ASSERT_EQ(GridSetColumnTitle(ws, 0, longTitle.c_str()), GRID_OK);
  ASSERT_TRUE(GridGetColumnTitle(ws, 0, buffer));
  // GRID_TITLE_CHARS counts the terminator. A longer title is accepted and shortened, not refused.
  EXPECT_EQ(std::strlen(buffer), GRID_TITLE_CHARS - 1u);
  // A long title of two-byte characters is cut between characters.
  std::string accents;
  for (int i = 0; i < 150; ++i) accents += "\xC3\xA9";
  ASSERT_EQ(GridSetColumnTitle(ws, 1, accents.c_str()), GRID_OK);
  ASSERT_TRUE(GridGetColumnTitle(ws, 1, buffer));
  // One byte less than the plain title above keeps: the last free byte would hold only the first
  // half of a two-byte character.
  EXPECT_EQ(std::string(buffer), accents.substr(0, GRID_TITLE_CHARS - 2));
  ASSERT_EQ(GridSetColumnTitle(ws, 1, ""), GRID_OK);

  LONG last = 0;
  ASSERT_EQ(GridQueryLastColumn(ws, &last, GRID_LAST_TITLED), GRID_OK);
  EXPECT_EQ(last, 3);
  // Column 1 lost its title to the empty string, so the search back from column 2 passes it and
  // stops at column 0.
  EXPECT_EQ(GridPrevTitledColumn(ws, 2), 0);
  ASSERT_EQ(GridSetColumnTitle(ws, 3, ""), GRID_OK);
  EXPECT_EQ(GridFindColumnTitle(ws, "Time", &index), GRID_E_NOTFOUND);
  ASSERT_EQ(GridQueryLastRow(ws, &last, GRID_LAST_TITLED), GRID_OK);
  EXPECT_EQ(last, 2);
  ASSERT_EQ(GridQueryLastRow(ws, &last, GRID_LAST_USED_OR_TITLED), GRID_OK);
  // No cell was written in this test, so the answer 2 comes from the row title alone, and asking
  // for used rows gives 0.
  EXPECT_EQ(last, 2);
  ASSERT_EQ(GridQueryLastRow(ws, &last, GRID_LAST_USED), GRID_OK);
  EXPECT_EQ(last, 0);
}

TEST_F(Grid, InsertAndDeleteShiftCellsAndTitles) {
  ASSERT_EQ(Put(0, 0, {Number(0), Number(1), Number(2), Number(3)}), GRID_OK);
  ASSERT_EQ(Put(1, 0, {Number(10), Number(11), Number(12), Number(13)}), GRID_OK);
  ASSERT_EQ(GridSetColumnTitle(ws, 1, "B"), GRID_OK);

  // Two cells down in column 0 only.
  ASSERT_EQ(GridInsertRange(ws, 0, 1, 0, 2, TRUE), GRID_OK);
  // The range is left, top, right, bottom, with both ends included, and TRUE shifts down.
  // Inserting rows 1 to 2 moves the value 1 from row 1 to row 3 and the length from 4 to 6; column
  // 1 stays put.
  EXPECT_EQ(GetNumber(0, 0), 0.0);
  EXPECT_EQ(GridCellType(Get(0, 1)), GRIDCELL_EMPTY);
  EXPECT_EQ(GetNumber(0, 3), 1.0);
  EXPECT_EQ(GridGetColumnLength(ws, 0), 6);
  EXPECT_EQ(GetNumber(1, 1), 11.0);
  ASSERT_EQ(GridDeleteRange(ws, 0, 1, 0, 2, TRUE), GRID_OK);
  EXPECT_EQ(GetNumber(0, 1), 1.0);
  EXPECT_EQ(GridGetColumnLength(ws, 0), 4);

  // A whole column to the right takes its title along.
  ASSERT_EQ(GridInsertRange(ws, 0, 0, 0, -1, FALSE), GRID_OK);
  // A bottom of -1 stands for the whole column, and only then do titles move: "B" goes from column
  // 1 to column 2.
  EXPECT_EQ(GridGetColumnLength(ws, 0), 0);
  EXPECT_EQ(GetNumber(1, 3), 3.0);
  EXPECT_EQ(GetNumber(2, 3), 13.0);
  LONG index = -1;
  ASSERT_EQ(GridFindColumnTitle(ws, "B", &index), GRID_OK);
  EXPECT_EQ(index, 2);
  ASSERT_EQ(GridDeleteRange(ws, 0, 0, 0, -1, FALSE), GRID_OK);
  EXPECT_EQ(GetNumber(1, 2), 12.0);
  ASSERT_EQ(GridFindColumnTitle(ws, "B", &index), GRID_OK);
  EXPECT_EQ(index, 1);

  // Deleting two whole columns moves the titles after them by two.
  ASSERT_EQ(GridSetColumnTitle(ws, 5, "F"), GRID_OK);
  ASSERT_EQ(GridDeleteRange(ws, 2, 0, 3, -1, FALSE), GRID_OK);
  ASSERT_EQ(GridFindColumnTitle(ws, "F", &index), GRID_OK);
  EXPECT_EQ(index, 3);
  // A title alone is enough to block the insertion, as it would be pushed out of the last column.
  // The refusal comes before other titles have moved.
  ASSERT_EQ(GridSetColumnTitle(ws, GRID_MAX_COLUMNS - 1, "Last"), GRID_OK);
  EXPECT_EQ(GridInsertRange(ws, 0, 0, 0, -1, FALSE), GRID_E_RANGE);
  ASSERT_EQ(GridFindColumnTitle(ws, "F", &index), GRID_OK);
  EXPECT_EQ(index, 3);

  // Nothing is pushed off the end of the worksheet.
  ASSERT_EQ(Put(0, GRID_MAX_ROWS - 1, {Number(99)}), GRID_OK);
  EXPECT_EQ(GridInsertRange(ws, 0, 0, 0, 0, TRUE), GRID_E_RANGE);
  EXPECT_EQ(GetNumber(0, 0), 0.0);
  EXPECT_EQ(GetNumber(0, GRID_MAX_ROWS - 1), 99.0);
  // Columns 1 to 5 have room, but column 0 has a cell in its last row, and that refuses the whole
  // insertion. The next call has its left past its right.
  EXPECT_EQ(GridInsertRange(ws, 0, 0, 5, 0, TRUE), GRID_E_RANGE);
  EXPECT_EQ(GridInsertRange(ws, 3, 0, 1, 0, TRUE), GRID_E_RANGE);
}

TEST_F(Grid, ReadRangeByColumnsAndByRows) {
  ASSERT_EQ(Put(0, 0, {Number(1), Number(2)}), GRID_OK);
  ASSERT_EQ(Put(1, 0, {HeapText("a text that lives on the heap"), Number(4)}), GRID_OK);
  std::vector<GridCell> out(4, Cell(GRIDCELL_EMPTY));
  // An end of -1 reaches to the last used column and row, here two by two. By rows, the text of
  // column 1 lands in out[1]; by columns, it lands in out[2].
  ASSERT_EQ(GridReadRange(ws, GRID_RANGE_BY_ROWS, 0, 0, -1, -1, out.data()), GRID_OK);
  EXPECT_EQ(GridCellDouble(out[0]), 1.0);
  EXPECT_EQ(GridCellType(out[1]), GRIDCELL_HEAPTEXT);
  EXPECT_EQ(GridCellDouble(out[2]), 2.0);
  EXPECT_EQ(GridCellDouble(out[3]), 4.0);
  ASSERT_EQ(GridReadRange(ws, GRID_RANGE_BY_COLUMNS, 0, 0, 1, 1, out.data()), GRID_OK);
  EXPECT_EQ(GridCellDouble(out[1]), 2.0);
  EXPECT_EQ(GridCellType(out[2]), GRIDCELL_HEAPTEXT);
  EXPECT_EQ(GridReadRange(ws, 7, 0, 0, 1, 1, out.data()), GRID_E_BADARG);
  EXPECT_EQ(GridReadRange(ws, 0, 1, 0, 0, 1, out.data()), GRID_E_RANGE);
  for (GridCell& c : out) GridCellFreeText(c);
}

TEST_F(Grid, OlderFormatsCannotHoldWideTexts) {
  const char16_t wide[] = u"\u00e9t\u00e9";
  ASSERT_EQ(Put(0, 0, {HeapText("plain ANSI text that is long")}), GRID_OK);
  RECT all{0, 0, 3, 10};
  EXPECT_EQ(GridCheckOldFormat(ws, &all), 0);
  ASSERT_EQ(Put(2, 5, {Heap(wide, sizeof wide, GRIDTEXT_WIDE)}), GRID_OK);
  EXPECT_NE(GridCheckOldFormat(ws, &all), 0);
  // The wide text is in column 2, so a range ending at column 1 doesn't see it: the check looks at
  // the range, not the worksheet.
  RECT left{0, 0, 1, 10};
  EXPECT_EQ(GridCheckOldFormat(ws, &left), 0);
}

TEST_F(Grid, HandlesStateAndHook) {
  EXPECT_EQ(GridGetCurrentData(), ws);
  // The call returns the setting it replaces: 1 on a new worksheet, then the 0 just set.
  EXPECT_EQ(GridSetScreenUpdating(ws, 0), 1);
  EXPECT_EQ(GridSetScreenUpdating(ws, 1), 0);
  ASSERT_EQ(GridSetDataTitle(ws, "Notebook - Data 1"), GRID_OK);
  EXPECT_STREQ(GridGetDataTitle(ws), "Notebook - Data 1");

  struct Seen {
    int calls = 0;
    RECT last{};
  } seen;
  // The hook is a plain function, so its lambda can't capture and reaches the counter through the
  // context pointer.
  GridSetChangeHook(
      ws,
      [](GRIDDATA, const RECT& r, void* ctx) {
        auto* s = static_cast<Seen*>(ctx);
        ++s->calls;
        s->last = r;
      },
      &seen);
  ASSERT_EQ(Put(3, 4, {Number(1), Number(2)}), GRID_OK);
  // A run of two cells is announced once, with the rectangle it covers; bottom is the last row
  // written, 4 + 2 - 1 = 5.
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.last.left, 3);
  EXPECT_EQ(seen.last.top, 4);
  EXPECT_EQ(seen.last.bottom, 5);
  // A refused insert changes nothing, so nothing is announced.
  ASSERT_EQ(Put(3, GRID_MAX_ROWS - 1, {Number(9)}), GRID_OK);
  EXPECT_EQ(GridInsertRange(ws, 3, 0, 3, 0, TRUE), GRID_E_RANGE);
  EXPECT_EQ(seen.calls, 2);

  GRIDDATA other = GridCreateData();
  EXPECT_EQ(GridGetCurrentData(), other);
  EXPECT_EQ(GridReleaseData(other, nullptr), GRID_OK);
  // Releasing the current worksheet leaves none current; it doesn't fall back to the one made
  // before it.
  EXPECT_EQ(GridGetCurrentData(), 0u);
  EXPECT_EQ(GridReleaseData(other, nullptr), GRID_E_NODATA);
  // Calls that return a value and not a status answer 0 for a released handle.
  EXPECT_EQ(GridGetColumnLength(other, 0), 0);
  LONG last = 5;
  EXPECT_EQ(GridQueryLastColumn(static_cast<GRIDDATA>(-2), &last, 0), GRID_E_NODATA);
  // The output is set to 0 even on failure; it starts at 5 so that the change can be seen.
  EXPECT_EQ(last, 0);
  EXPECT_STREQ(GridOrdinalName(207), "GridWriteCells");
  EXPECT_EQ(GridOrdinalName(1), nullptr);
}

TEST(GridDates, SerialsBecomeDateCellsAndNumbers) {
  // Serials count days from January 1, -4713, with the time as the fraction. September 2, 1752 is
  // followed by September 14, where the calendar changes, and December 31, -1 by January 1, 1, as
  // there is no year 0.
  struct Case {
    double serial;
    int year, month, day, minute, ms;
  } cases[] = {
      {2415021.75, 1900, 1, 1, 18 * 60, 0},
      {2361221.0, 1752, 9, 2, 0, 0},
      {2361222.0, 1752, 9, 14, 0, 0},
      {0.0, -4713, 1, 1, 0, 0},
      {2460000.5 + 1.5 / 86400.0, 2023, 2, 24, 12 * 60, 1500},
      {1721424.0, 1, 1, 1, 0, 0},
      {1721423.0, -1, 12, 31, 0, 0},
  };
  for (auto& c : cases) {
    GridCell cell = Cell(GRIDCELL_EMPTY);
    ASSERT_EQ(GridSerialToDate(&cell, &c.serial), GRID_OK);
    ASSERT_EQ(GridCellType(cell), GRIDCELL_DATETIME);
    SHORT w[5];
    std::memcpy(w, cell.bytes, 10);
    EXPECT_EQ(w[0], c.year) << c.serial;
    EXPECT_EQ(w[1], c.month) << c.serial;
    EXPECT_EQ(w[2], c.day) << c.serial;
    // The time is split into minutes of the day and milliseconds within the minute: 12:00:01.5 is
    // 720 and 1500. The milliseconds can reach 59,999, too many for a signed word, so these words
    // are read as unsigned.
    EXPECT_EQ(static_cast<WORD>(w[3]), c.minute) << c.serial;
    EXPECT_EQ(static_cast<WORD>(w[4]), c.ms) << c.serial;
    double back = 0;
    ASSERT_EQ(GridDateToSerial(&cell, &back), GRID_OK);
    // The tolerance is a little under a millisecond, the finest step a date cell holds.
    EXPECT_NEAR(back, c.serial, 1e-8);
    ASSERT_EQ(GridDateCellToNumber(&cell), GRID_OK);
    EXPECT_EQ(GridCellType(cell), GRIDCELL_DOUBLE);
    // The mark is what still tells the number from an ordinary one once the cell has become a
    // double.
    EXPECT_EQ(cell.bytes[GRIDCELL_OFS_MARK], GRIDMARK_DATE);
    EXPECT_NEAR(GridCellDouble(cell), c.serial, 1e-8);
  }
  GridCell text = Inline("abc");
  double d = 0;
  EXPECT_EQ(GridDateToSerial(&text, &d), GRID_E_BADARG);
  // Turning a cell into a number in place accepts one that isn't a date and leaves it alone, while
  // asking for its serial is an error. Type 3 is the three-letter text.
  EXPECT_EQ(GridDateCellToNumber(&text), GRID_OK);
  EXPECT_EQ(GridCellType(text), 3);
  double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(GridSerialToDate(&text, &nan), GRID_E_BADARG);
  // The year is a 16-bit word: the last day it holds is 12/31/32767; a
  // later serial is refused and leaves the cell alone (no other year, no
  // year 0).
  GridCell last = Cell(GRIDCELL_EMPTY);
  double lastDay = 13689325.0;
  ASSERT_EQ(GridSerialToDate(&last, &lastDay), GRID_OK);
  SHORT words[3];
  std::memcpy(words, last.bytes, sizeof words);
  EXPECT_EQ(words[0], 32767);
  EXPECT_EQ(words[1], 12);
  EXPECT_EQ(words[2], 31);
  // The first is one day too late. The second lies a little past the year 65,536, where a year cut
  // to 16 bits would come out as a small, believable one.
  for (double later : {lastDay + 1, 2.566e7, 1e9}) {
    EXPECT_EQ(GridSerialToDate(&text, &later), GRID_E_BADARG) << later;
    EXPECT_EQ(GridCellType(text), 3) << later;
  }
}

}  // namespace
