// KWorksheetDataTable over the grid engine: blocks, extent, titles as named
// ranges, copying and failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/KMemoryDataTable.h"
#include "foundation/KWorksheetDataTable.h"
#include "platform/core/winuser.h"

namespace {

KCellValue Num(double d) {
  KCellValue c;
  c.SetNumber(d);
  return c;
}

// Each test gets its own empty worksheet. Tables built over ws pass FALSE as their last argument,
// so they do not release it, and TearDown does that once.
struct Worksheet : ::testing::Test {
  GRIDDATA ws = 0;
  std::vector<LONG> writes;  // rows written per engine call, seen through the change hook

  void SetUp() override {
    ws = GridCreateData();
    // The hook is a plain function pointer, so the lambda captures nothing and reaches the fixture
    // through the last argument, this.
    GridSetChangeHook(
        ws, [](GRIDDATA, const RECT& r, void* self) {
          // The bottom row is part of the rectangle, so a block over rows 3 to 102 counts as 102 -
          // 3 + 1 = 100 rows.
          static_cast<Worksheet*>(self)->writes.push_back(r.bottom - r.top + 1);
        },
        this);
  }
  void TearDown() override { GridReleaseData(ws, nullptr); }

  // Reads one cell straight from the engine, so a check does not depend on the table class under
  // test. Any cell that is not a double comes back as -1, so tests must not store -1 as a value
  // they look for here.
  double At(LONG column, LONG row) {
    GridCell c{};
    c.bytes[GRIDCELL_OFS_TYPE] = GRIDCELL_EMPTY;
    GridReadCells(ws, &c, column, row, 1, 0);
    return GridCellType(c) == GRIDCELL_DOUBLE ? GridCellDouble(c) : -1;
  }
};

TEST_F(Worksheet, WritesGoInBlocksOfAHundredAndReadBack) {
  KWorksheetDataTable t(ws, nullptr, FALSE);
  ASSERT_TRUE(t.IsOk());
  // 250 cells make two full blocks of 100 and a rest of 50, and the hook must see them in that
  // order.
  std::vector<KCellValue> cells(250);
  for (int i = 0; i < 250; ++i) cells[i].SetNumber(i);
  cells[7].SetText("a long text among the numbers");
  ASSERT_EQ(t.PutCells(3, 1, cells.data(), 250), S_OK);
  EXPECT_EQ(writes, (std::vector<LONG>{100, 100, 50}));
  EXPECT_EQ(cells[7].GetType(), KCellValue::HeapText) << "the caller's cells are left alone";

  // The read begins one row above the run and ends one row below it (rows 2 to 253), so back[i]
  // holds cells[i - 1]. The first and last entries must come back empty, which shows that the
  // blocks were neither shifted nor overrun.
  std::vector<KCellValue> back(252);
  ASSERT_EQ(t.GetCells(2, 1, back.data(), 252), S_OK);
  EXPECT_TRUE(back[0].IsEmpty());
  EXPECT_EQ(back[1].GetDouble(), 0.0);
  EXPECT_TRUE(back[8].Equals(cells[7]));
  EXPECT_EQ(back[250].GetDouble(), 249.0);
  EXPECT_TRUE(back[251].IsEmpty());
  // Lengths count from row 0, gaps included: the run starts at row 3 and has 250 cells, so 3 + 250
  // = 253. Likewise, using only column 1 makes two columns.
  EXPECT_EQ(t.GetColumnLength(1), 253);
  EXPECT_EQ(t.GetRowCount(), 253);
  EXPECT_EQ(t.GetColumnCount(), 2);
  EXPECT_EQ(t.GetKind(), KDT_KIND_WORKSHEET);
  EXPECT_EQ(t.GetCells(0, 0, back.data(), 0), S_OK);
}

TEST_F(Worksheet, ExtentOfSmallWorksheets) {
  KWorksheetDataTable t(ws, nullptr, FALSE);
  // An empty worksheet is 0 by 0 and one with a single cell at row 0, column 0 is 1 by 1. The two
  // must be told apart, although the first row and column have index 0.
  EXPECT_EQ(t.GetRowCount(), 0);
  EXPECT_EQ(t.GetColumnCount(), 0);
  KCellValue one = Num(1);
  ASSERT_EQ(t.PutCells(0, 0, &one, 1), S_OK);
  EXPECT_EQ(t.GetRowCount(), 1);
  EXPECT_EQ(t.GetColumnCount(), 1);
  // Column 4 is used while columns 1 to 3 stay empty; the count is the last used index plus one,
  // so 5.
  ASSERT_EQ(t.PutCells(0, 4, &one, 1), S_OK);
  EXPECT_EQ(t.GetRowCount(), 1);
  EXPECT_EQ(t.GetColumnCount(), 5);
  LONG rows = 0, columns = 0;
  t.GetMaxSize(&rows, &columns);
  EXPECT_EQ(rows, 32000000);
  EXPECT_EQ(columns, 32000);
}

// A run that does not fit is refused whole, never shortened. The first case starts 50 rows before
// the end and asks for 100; since indexes start at 0, column KWDT_MAX_COLUMNS is the first one
// outside.
TEST_F(Worksheet, BadRunsFailTheTableAndWriteNothing) {
  struct Case {
    LONG row, column, count;
  } cases[] = {
      {KWDT_MAX_ROWS - 50, 0, 100}, {-1, 0, 1}, {0, KWDT_MAX_COLUMNS, 1}, {0, -1, 1}, {0, 0, -1},
  };
  std::vector<KCellValue> cells(100, Num(5));
  for (auto& c : cases) {
    // Failure sticks to the table object and not to the worksheet, so each case needs a new table.
    KWorksheetDataTable t(ws, nullptr, FALSE);
    EXPECT_EQ(t.PutCells(c.row, c.column, cells.data(), c.count), KDT_E_NOWORKSHEET) << c.row << "," << c.column;
    EXPECT_FALSE(t.IsOk());
    EXPECT_EQ(GridGetLastRow(ws), 0);
    EXPECT_EQ(GridGetColumnLength(ws, 0), 0);
    // Failed for good: later transfers make no engine call.
    EXPECT_EQ(t.PutCells(0, 0, cells.data(), 1), KDT_E_NOWORKSHEET);
    EXPECT_EQ(t.GetCells(0, 0, cells.data(), 1), KDT_E_NOWORKSHEET);
  }
  EXPECT_TRUE(writes.empty());

  // A cell the worksheet cannot keep (a date of no day) in the third block
  // refuses the run before its first block is written.
  std::vector<KCellValue> run(250, Num(7));
  // Only the type tag changes, and the bytes of the number 7 stay. Cell 230 lies in the block of
  // cells 200 to 249, so checking block by block would let 200 rows through first.
  run[230].Raw().bytes[GRIDCELL_OFS_TYPE] = GRIDCELL_DATETIME;
  KWorksheetDataTable bad(ws, nullptr, FALSE);
  EXPECT_EQ(bad.PutCells(0, 0, run.data(), 250), KDT_E_NOWORKSHEET);
  EXPECT_FALSE(bad.IsOk());
  EXPECT_EQ(GridGetColumnLength(ws, 0), 0);
  EXPECT_TRUE(writes.empty());

  // A read outside the worksheet fails its table just as a write does.
  KWorksheetDataTable reader(ws, nullptr, FALSE);
  EXPECT_EQ(reader.GetCells(KWDT_MAX_ROWS, 0, cells.data(), 1), KDT_E_NOWORKSHEET);
  EXPECT_FALSE(reader.IsOk());
}

TEST_F(Worksheet, NoWorksheetMeansNoTransfers) {
  // A table given handle 0 takes the current worksheet, so that has to be cleared first for the
  // table to have none.
  GridSetCurrentData(0);
  KWorksheetDataTable t(0, nullptr, FALSE);
  EXPECT_FALSE(t.IsOk());
  KCellValue c = Num(1);
  EXPECT_EQ(t.PutCells(0, 0, &c, 1), KDT_E_NOWORKSHEET);
  EXPECT_EQ(t.GetCells(0, 0, &c, 1), KDT_E_NOWORKSHEET);
  EXPECT_EQ(t.SetColumnTitle(0, "x"), KDT_E_NOWORKSHEET);

  GridSetCurrentData(ws);
  // The value 1 is no window. The table drops it and keeps null, yet stays usable, because
  // transfers need only the worksheet.
  KWorksheetDataTable current(0, reinterpret_cast<HWND>(1), FALSE);
  EXPECT_TRUE(current.IsOk());
  EXPECT_EQ(current.Access().m_hWorksheet, ws);
  EXPECT_EQ(current.Access().m_hGridWindow, nullptr);
  ASSERT_EQ(current.PutCells(0, 0, &c, 1), S_OK);
  EXPECT_EQ(At(0, 0), 1.0);
}

// Titles and ordinary ranges share one set of names, compared without regard to case. A name on a
// whole column or whole row is stored as the title of that column or row, so either interface can
// set it and the other finds it.
TEST_F(Worksheet, ColumnAndRowTitlesAreNamedRanges) {
  KWorksheetDataTable t(ws, nullptr, FALSE);
  ASSERT_EQ(t.SetColumnTitle(3, "Time"), S_OK);
  char title[GRID_TITLE_CHARS];
  ASSERT_TRUE(GridGetColumnTitle(ws, 3, title));
  EXPECT_STREQ(title, "Time");
  RECT r{};
  ASSERT_EQ(t.FindNamedRange("TIME", &r), S_OK);
  EXPECT_TRUE(SameRect(r, WholeColumn(3)));
  ASSERT_EQ(t.AddNamedRange("Peak", WholeRow(2)), S_OK);
  ASSERT_EQ(t.FindNamedRange("peak", &r), S_OK);
  EXPECT_TRUE(SameRect(r, WholeRow(2)));
  ASSERT_EQ(t.AddNamedRange("Block", RECT{0, 0, 1, 5}), S_OK);

  struct Clash {
    const char* name;
    RECT rect;
  } clashes[] = {
      {"time", WholeColumn(0)},  // another column's title
      {"Time", WholeColumn(3)},  // the same title again on the same column
      {"PEAK", WholeColumn(1)},  // a row's title
      {"block", WholeColumn(1)}, // an ordinary named range
      {"Time", RECT{5, 5, 6, 6}},
  };
  for (auto& c : clashes) EXPECT_EQ(t.AddNamedRange(c.name, c.rect), KDT_E_NAMEUSED) << c.name;
  // The refused call must also leave column 0 without a title.
  EXPECT_EQ(t.SetColumnTitle(0, "TIME"), KDT_E_NAMEUSED);
  EXPECT_FALSE(GridGetColumnTitle(ws, 0, title));

  // The returned length includes the terminating null: "Time" gives 4 + 1 = 5.
  EXPECT_EQ(t.GetColumnTitle(3, title, sizeof title), 5);
  EXPECT_EQ(t.GetNamedRangeName(WholeRow(2), title, sizeof title), 5);
  EXPECT_STREQ(title, "Peak");
  // An empty title removes the one that is there, and removing it again is no error.
  EXPECT_EQ(t.SetColumnTitle(3, ""), S_OK);
  EXPECT_EQ(t.SetColumnTitle(3, ""), S_OK);
  EXPECT_FALSE(GridGetColumnTitle(ws, 3, title));
  EXPECT_EQ(t.RemoveNamedRangeByName("peak"), S_OK);
  EXPECT_FALSE(GridGetRowTitle(ws, 2, title));
  // A column outside the worksheet is refused with the same code as a failed table, but the table
  // itself stays usable: the title set next on t succeeds.
  EXPECT_EQ(t.SetColumnTitle(KWDT_MAX_COLUMNS, "Far"), KDT_E_NOWORKSHEET);

  // Of the 300 characters 254 come back, and 255 counts the null. Names are compared after the
  // cut, so a title that differs only in its 301st character counts as used.
  std::string longTitle(300, 't');
  ASSERT_EQ(t.SetColumnTitle(1, longTitle.c_str()), S_OK);
  EXPECT_EQ(t.GetColumnTitle(1, title, sizeof title), 255);
  EXPECT_EQ(t.SetColumnTitle(2, (longTitle + "x").c_str()), KDT_E_NAMEUSED);
}

std::vector<std::string> Walk(KDataTable& t) {
  std::vector<std::string> names;
  char name[KNAMEDRANGE_NAME_CHARS];
  RECT r{};
  // GetNextNamedRange fills in the entry at pos and then moves pos on, so the last entry is still
  // collected before pos becomes null.
  for (KNamedRange* pos = t.GetFirstNamedRange(nullptr); pos;) {
    t.GetNextNamedRange(&pos, name, sizeof name, &r);
    names.push_back(name);
  }
  return names;
}

TEST_F(Worksheet, AWalkVisitsColumnTitlesRowTitlesThenRanges) {
  KWorksheetDataTable t(ws, nullptr, FALSE);
  ASSERT_EQ(t.SetColumnTitle(0, "A"), S_OK);
  ASSERT_EQ(t.SetColumnTitle(3, "D"), S_OK);
  ASSERT_EQ(t.AddNamedRange("Row2", WholeRow(2)), S_OK);
  ASSERT_EQ(t.AddNamedRange("Older", RECT{1, 1, 2, 2}), S_OK);
  ASSERT_EQ(t.AddNamedRange("Newer", RECT{1, 1, 3, 3}), S_OK);
  EXPECT_EQ(Walk(t), (std::vector<std::string>{"D", "A", "Row2", "Newer", "Older"}));

  // Only titles; only ranges; nothing.
  KWorksheetDataTable other(GridCreateData(), nullptr, TRUE);
  EXPECT_TRUE(Walk(other).empty());
  ASSERT_EQ(other.AddNamedRange("R", RECT{1, 1, 2, 2}), S_OK);
  EXPECT_EQ(Walk(other), (std::vector<std::string>{"R"}));
  ASSERT_EQ(other.AddNamedRange("Row9", WholeRow(9)), S_OK);
  EXPECT_EQ(Walk(other), (std::vector<std::string>{"Row9", "R"}));

  // A walk left on a title entry is released with the table.
  INT size = 0;
  // Five names exist, yet the size is 2, which matches the ordinary ranges Newer and Older without
  // the titles.
  EXPECT_NE(t.GetFirstNamedRange(&size), nullptr);
  EXPECT_EQ(size, 2);
}

TEST_F(Worksheet, CopyingTablesInAndOut) {
  KWorksheetDataTable sheet(ws, nullptr, FALSE);
  // An old column that the copy must clear.
  std::vector<KCellValue> old(30, Num(-5));
  ASSERT_EQ(sheet.PutCells(0, 6, old.data(), 30), S_OK);

  KMemoryDataTable source(10, 4);
  for (LONG c = 0; c < 4; ++c) {
    std::vector<KCellValue> col(10);
    // Each value encodes its place as column * 100 + row, so column 2, row 9 holds 209 and a
    // swapped or shifted copy would show.
    for (LONG r = 0; r < 10; ++r) col[r].SetNumber(c * 100 + r);
    ASSERT_EQ(source.PutCells(0, c, col.data(), 10), S_OK);
  }
  ASSERT_EQ(source.SetColumnTitle(2, "Third"), S_OK);
  sheet.CopyFrom(&source);
  EXPECT_TRUE(sheet.IsOk());
  EXPECT_EQ(At(2, 9), 209.0);
  // The old column held -5, so -1 from At can only mean that the cell was emptied.
  EXPECT_EQ(At(6, 0), -1.0);
  EXPECT_EQ(sheet.GetColumnCount(), 4);
  EXPECT_EQ(sheet.GetRowCount(), 10);
  LONG column = -1;
  EXPECT_EQ(GridFindColumnTitle(ws, "third", &column), GRID_OK);
  EXPECT_EQ(column, 2);

  // Copied in again, the titles it brought are no clash.
  sheet.CopyFrom(&source);
  EXPECT_TRUE(sheet.IsOk());
  EXPECT_EQ(At(2, 9), 209.0);

  // Source and target are the same worksheet, first through a second table object and then through
  // the same one. A copy that cleared its target first would wipe its own source.
  KWorksheetDataTable sameSheet(ws, nullptr, FALSE);
  sheet.CopyFrom(&sameSheet);
  sheet.CopyFrom(&sheet);
  EXPECT_EQ(At(2, 9), 209.0) << "a worksheet copied onto itself keeps its cells";

  KMemoryDataTable back(&sheet);
  EXPECT_TRUE(back.IsOk());
  KCellValue cell;
  ASSERT_EQ(back.GetCells(9, 3, &cell, 1), S_OK);
  EXPECT_EQ(cell.GetDouble(), 309.0);
  char title[16];
  EXPECT_EQ(back.GetColumnTitle(2, title, sizeof title), 6);
  back.CopyFrom(&back);
  back.CopyFrom(&sheet);
  EXPECT_TRUE(back.IsOk());
  ASSERT_EQ(back.GetCells(9, 3, &cell, 1), S_OK);
  EXPECT_EQ(cell.GetDouble(), 309.0);

  // A wrapping table of another size takes nothing.
  std::vector<KCellValue> cells(10 * 3);
  // The table wraps the caller's 10 by 3 cells and the sheet is 10 by 4, so the copy fails the
  // table and leaves those cells empty.
  KMemoryDataTable wrapper(10, 3, cells.data(), nullptr, FALSE);
  wrapper.CopyFrom(&sheet);
  EXPECT_FALSE(wrapper.IsOk());
  EXPECT_TRUE(cells[0].IsEmpty());
}

TEST_F(Worksheet, ASourceWiderThanAWorksheetIsRefusedBeforeAnythingChanges) {
  KWorksheetDataTable sheet(ws, nullptr, FALSE);
  KCellValue keep = Num(42);
  ASSERT_EQ(sheet.PutCells(0, 0, &keep, 1), S_OK);
  ASSERT_EQ(sheet.SetColumnTitle(0, "Kept"), S_OK);
  // Drops the record of the setup write, so that an empty list afterwards speaks for the copy
  // alone.
  writes.clear();

  KMemoryDataTable wide(1, KWDT_MAX_COLUMNS + 1);
  ASSERT_EQ(wide.SetColumnTitle(5, "Wide"), S_OK);
  sheet.CopyFrom(&wide);
  EXPECT_FALSE(sheet.IsOk());
  EXPECT_TRUE(writes.empty());
  EXPECT_EQ(At(0, 0), 42.0);
  LONG column;
  EXPECT_EQ(GridFindColumnTitle(ws, "Wide", &column), GRID_E_NOTFOUND);
  EXPECT_EQ(GridFindColumnTitle(ws, "Kept", &column), GRID_OK);
}

TEST_F(Worksheet, ASourceTitleClashIsRefusedBeforeAnythingChanges) {
  KWorksheetDataTable sheet(ws, nullptr, FALSE);
  std::vector<KCellValue> kept(5, Num(7));
  ASSERT_EQ(sheet.PutCells(0, 0, kept.data(), 5), S_OK);
  ASSERT_EQ(sheet.PutCells(0, 1, kept.data(), 5), S_OK);
  ASSERT_EQ(sheet.SetColumnTitle(0, "Dose"), S_OK);

  KMemoryDataTable clash(3, 2);
  // "dose" on column 1 clashes with "Dose" on column 0 of the worksheet. The check has to come
  // before any column is cleared, or row 4, below the source's three rows, would be lost.
  ASSERT_EQ(clash.SetColumnTitle(1, "dose"), S_OK);  // the same name on another column
  sheet.CopyFrom(&clash);
  EXPECT_FALSE(sheet.IsOk());
  EXPECT_EQ(At(0, 4), 7.0);
  EXPECT_EQ(At(1, 4), 7.0);
  LONG column = -1;
  EXPECT_EQ(GridFindColumnTitle(ws, "Dose", &column), GRID_OK);
  EXPECT_EQ(column, 0);

  // A name whose column the walk first gives to another title is free by the
  // time it is added: such a copy goes through.
  KWorksheetDataTable other(GridCreateData(), nullptr, TRUE);
  ASSERT_EQ(other.SetColumnTitle(1, "A"), S_OK);
  KMemoryDataTable moved(2, 2);
  ASSERT_EQ(moved.SetColumnTitle(0, "A"), S_OK);
  ASSERT_EQ(moved.SetColumnTitle(1, "B"), S_OK);  // newest, so walked first
  // Titles are applied in walk order: "B" replaces "A" on column 1, which frees "A" for column 0.
  // A clash check against the worksheet's starting names alone would wrongly refuse this copy.
  other.CopyFrom(&moved);
  EXPECT_TRUE(other.IsOk());
  char title[8];
  EXPECT_EQ(other.GetColumnTitle(0, title, sizeof title), 2);
  EXPECT_STREQ(title, "A");
  EXPECT_EQ(other.GetColumnTitle(1, title, sizeof title), 2);
  EXPECT_STREQ(title, "B");
}

TEST_F(Worksheet, ClearColumnsStopsAtTheLastUsedRow) {
  KWorksheetDataTable sheet(ws, nullptr, FALSE);
  std::vector<KCellValue> cells(20, Num(1));
  for (LONG c = 0; c < 3; ++c) ASSERT_EQ(sheet.PutCells(0, c, cells.data(), 20), S_OK);
  // The setter returns the previous state, so setting 1 here and reading 1 back later shows that
  // ClearColumns put it back.
  GridSetScreenUpdating(ws, 1);
  // The arguments begin with the first column, the number of columns and the first row: columns 1
  // and 2 lose rows 5 to 19, while column 0 and rows 0 to 4 stay.
  EXPECT_EQ(sheet.Access().ClearColumns(1, 2, 5, KWDT_MAX_ROWS), 0);
  EXPECT_EQ(At(0, 10), 1.0);
  EXPECT_EQ(At(1, 4), 1.0);
  EXPECT_EQ(At(1, 5), -1.0);
  EXPECT_EQ(GridGetColumnLength(ws, 2), 5);
  EXPECT_EQ(GridSetScreenUpdating(ws, 1), 1) << "screen updating is restored";
  EXPECT_EQ(sheet.Access().ClearColumns(0, 1, 50, 60), 0) << "rows below the used ones";
  EXPECT_TRUE(sheet.IsOk());
  EXPECT_FALSE(sheet.Access().m_bFailed);
  // With the last row of the worksheet in use, "the last used row + 1" lies
  // past its end.
  KCellValue last = Num(2);
  ASSERT_EQ(sheet.PutCells(KWDT_MAX_ROWS - 1, 2, &last, 1), S_OK);
  EXPECT_EQ(sheet.Access().ClearColumns(2, 1, 0, KWDT_MAX_ROWS), 0);
  EXPECT_FALSE(sheet.Access().m_bFailed);
  EXPECT_EQ(GridGetColumnLength(ws, 2), 0);
  // A failed table answers nonzero and clears nothing.
  sheet.Access().SetFailed();
  EXPECT_NE(sheet.Access().ClearColumns(0, 1, 0, 10), 0);
  EXPECT_EQ(At(0, 0), 1.0);
}

// A stand-in grid window that answers the extent it can hold.
LRESULT GridExtentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == KWDT_GRID_MESSAGE && wParam == KWDT_GRID_MAXEXTENT) {
    // The message passes a block of INTs to fill in. Entries 7 and 8 are last indexes, not counts,
    // so the table adds one: 255 becomes 256 columns and 65535 becomes 65536 rows.
    auto* block = reinterpret_cast<INT*>(lParam);
    block[7] = 255;    // last column
    block[8] = 65535;  // last row
    return 0;
  }
  // Other messages need the default handling; creating the window fails if WM_NCCREATE is answered
  // with 0.
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

TEST_F(Worksheet, MaxSizeComesFromTheGridWindow) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = GridExtentProc;
  wc.lpszClassName = "TestGridExtent";
  RegisterClassA(&wc);
  HWND grid = CreateWindowExA(0, "TestGridExtent", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(grid, nullptr);
  KWorksheetDataTable t(ws, grid, FALSE);
  LONG rows = 0, columns = 0;
  t.GetMaxSize(&rows, &columns);
  EXPECT_EQ(rows, 65536);
  EXPECT_EQ(columns, 256);
  DestroyWindow(grid);
  // Either output pointer may be null. The table still holds the old handle here and must fall
  // back to the fixed limits.
  t.GetMaxSize(&rows, nullptr);
  EXPECT_EQ(rows, KWDT_MAX_ROWS) << "a window that is gone answers nothing";
}

TEST_F(Worksheet, ReleaseAndDetach) {
  GRIDDATA other = GridCreateData();
  {
    KWorksheetDataTable owner(other, nullptr, TRUE);
    EXPECT_TRUE(owner.IsOk());
  }
  // Releasing the data a second time reports that there is none, which is how the test sees the
  // destructor's work.
  EXPECT_EQ(GridReleaseData(other, nullptr), GRID_E_NODATA) << "the owning table released it";

  KWorksheetDataTable t(ws, nullptr, FALSE);
  // Detaching leaves the table without a worksheet but does not release ws, which TearDown still
  // needs.
  EXPECT_EQ(t.DetachData(), 0);
  KCellValue c = Num(1);
  EXPECT_EQ(t.PutCells(0, 0, &c, 1), KDT_E_NOWORKSHEET);
  EXPECT_EQ(GridGetColumnLength(ws, 0), 0);
}

}  // namespace
