// KMemoryDataTable and the behaviour every table gets from KDataTable:
// reading and writing runs, resizing, copying, sources and sinks, named ranges.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/KMemoryDataTable.h"

namespace {

KCellValue Num(double d) {
  KCellValue c;
  c.SetNumber(d);
  return c;
}

// Reads a column as numbers; empty cells read as -1.
std::vector<double> Column(KDataTable& t, LONG column, LONG count) {
  // A count larger than the table is allowed, since rows past the end read as empty and so become
  // -1. Tests use this to show where a column ends, which works only while no cell really holds
  // -1.
  std::vector<KCellValue> cells(count);
  EXPECT_EQ(t.GetCells(0, column, cells.data(), count), S_OK);
  std::vector<double> out;
  for (auto& c : cells) out.push_back(c.IsEmpty() ? -1 : c.GetDouble());
  return out;
}

// A 2 x 2 table holding 1, 2 in column 0 and 3, 4 in column 1.
KMemoryDataTable* TwoByTwo() {
  // The caller owns the table and has to delete it; the tests put it in a unique_ptr.
  auto* t = new KMemoryDataTable(2, 2);
  KCellValue a[2] = {Num(1), Num(2)}, b[2] = {Num(3), Num(4)};
  EXPECT_EQ(t->PutCells(0, 0, a, 2), S_OK);
  EXPECT_EQ(t->PutCells(0, 1, b, 2), S_OK);
  return t;
}

// A column outside the table, on either side, has length 0 rather than giving an error. A table
// with no rows is valid and simply has no storage, whereas a negative size leaves the table not
// ok.
TEST(MemoryTable, ConstructionAndLimits) {
  KMemoryDataTable t(3, 2);
  EXPECT_TRUE(t.IsOk());
  EXPECT_TRUE(t.OwnsData());
  EXPECT_EQ(t.GetKind(), KDT_KIND_MEMORY);
  LONG rows = 0, columns = 0;
  t.GetSize(&rows, &columns);
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(columns, 2);
  t.GetMaxSize(&rows, &columns);
  EXPECT_EQ(rows, 2147483647);
  EXPECT_EQ(columns, 2147483647);
  EXPECT_EQ(t.GetColumnLength(1), 3);
  EXPECT_EQ(t.GetColumnLength(2), 0);
  EXPECT_EQ(t.GetColumnLength(-2), 0);
  EXPECT_EQ(t.Reserved1() + t.Reserved2() + t.Reserved3(5), 0);

  KMemoryDataTable none(0, 5);
  EXPECT_TRUE(none.IsOk());
  EXPECT_EQ(none.GetStorage(), nullptr);
  KMemoryDataTable negative(-1, 5);
  EXPECT_FALSE(negative.IsOk());
}

// Reading is lenient past the end but not before the start. A run from row 2 of 3 gives one real
// cell and then empty ones, and a column too far to the right gives only empty cells, both with
// S_OK.
TEST(MemoryTable, ReadsPastTheEndGiveEmptyCells) {
  KMemoryDataTable t(3, 2);
  KCellValue three[3] = {Num(10), Num(11), Num(12)};
  ASSERT_EQ(t.PutCells(0, 0, three, 3), S_OK);

  std::vector<KCellValue> out(4);
  // The caller's cells are overwritten, so a heap text still held by one of them must be released
  // by the read or it would leak.
  out[3].SetText("a text the read must free first");
  ASSERT_EQ(t.GetCells(2, 0, out.data(), 4), S_OK);
  EXPECT_EQ(out[0].GetDouble(), 12.0);
  for (int i = 1; i < 4; ++i) EXPECT_TRUE(out[i].IsEmpty()) << i;

  out[0].SetNumber(1);
  ASSERT_EQ(t.GetCells(0, 5, out.data(), 4), S_OK);
  for (auto& c : out) EXPECT_TRUE(c.IsEmpty());

  struct Case {
    LONG row, column, count;
    // Negative rows, columns and counts are refused even when part of the run would lie inside the
    // table, as with row -1 and count 3. A count of 0 succeeds.
    HRESULT expected;
  } bad[] = {{-5, 0, 2, KDT_E_OUTOFRANGE}, {-1, 0, 3, KDT_E_OUTOFRANGE}, {0, -1, 1, KDT_E_OUTOFRANGE},
             {1, 0, -1, KDT_E_OUTOFRANGE}, {1, 0, 0, S_OK}};
  for (auto& c : bad) EXPECT_EQ(t.GetCells(c.row, c.column, out.data(), c.count), c.expected) << c.row;
  EXPECT_TRUE(t.IsOk()) << "reads never clear ok";
}

// Writes are all or nothing. Three cells from row 1 would need rows 1 to 3 of a table that ends at
// row 2, and even the two that would fit are not written.
TEST(MemoryTable, WritesOutsideTheTableAreRefusedAndClearOk) {
  struct Case {
    LONG row, column, count;
  } cases[] = {{1, 0, 3}, {3, 0, 1}, {-1, 0, 1}, {0, 2, 1}, {0, -1, 1}, {0, 0, -1}};
  KCellValue three[3] = {Num(7), Num(8), Num(9)};
  for (auto& c : cases) {
    // Each case takes a new table because a refused write clears ok, and a table reused from the
    // case before could hide a write that failed to clear it.
    KMemoryDataTable t(3, 2);
    EXPECT_EQ(t.PutCells(c.row, c.column, three, c.count), KDT_E_OUTOFRANGE) << c.row << "," << c.column;
    EXPECT_FALSE(t.IsOk());
    EXPECT_EQ(Column(t, 0, 3), (std::vector<double>{-1, -1, -1}));
  }
  KMemoryDataTable t(3, 2);
  EXPECT_FALSE(t.SetReadOnly(TRUE));
  EXPECT_TRUE(t.IsReadOnly());
  // The position is valid here, so the refusal comes from the read-only state alone. It clears ok
  // just as a bad position does.
  EXPECT_EQ(t.PutCells(0, 0, three, 1), KDT_E_READONLY);
  EXPECT_FALSE(t.IsOk());
}

TEST(MemoryTable, WrittenCellsAreCopiesOfTheCallers) {
  KMemoryDataTable t(2, 1);
  KCellValue text;
  text.SetText("a long text written into the table");
  ASSERT_EQ(t.PutCells(0, 0, &text, 1), S_OK);
  text.Clear();
  KCellValue back;
  ASSERT_EQ(t.GetCells(0, 0, &back, 1), S_OK);
  char buffer[64];
  EXPECT_EQ(back.GetText(buffer, sizeof buffer), 34);

  // The table's own cells written one row further down, or up.
  KMemoryDataTable own(4, 1);
  KCellValue four[4] = {Num(1), Num(2), Num(3), Num(4)};
  ASSERT_EQ(own.PutCells(0, 0, four, 4), S_OK);
  // Source and target overlap in the table's own storage. Copying 1, 2, 3 down one row from the
  // top would overwrite each cell before it is read and give 1, 1, 1, 1, so this direction has to
  // start at the bottom or use a temporary copy.
  ASSERT_EQ(own.PutCells(1, 0, own.GetStorage(), 3), S_OK);
  EXPECT_EQ(Column(own, 0, 4), (std::vector<double>{1, 1, 2, 3}));
  // Moving up has the opposite need: starting at the bottom would spread the 3 over the whole
  // column.
  ASSERT_EQ(own.PutCells(0, 0, own.GetStorage() + 1, 3), S_OK);
  EXPECT_EQ(Column(own, 0, 4), (std::vector<double>{1, 2, 3, 3}));
  // Reads must handle overlap as well, since the caller's buffer may be the table's storage. Rows
  // 1 and 2, holding 2 and 3, land in rows 2 and 3.
  ASSERT_EQ(own.GetCells(1, 0, own.GetStorage() + 2, 2), S_OK);
  EXPECT_EQ(Column(own, 0, 4), (std::vector<double>{1, 2, 2, 3}));
}

// Cells keep their row and column, not their place in storage: the 4 stays at row 1 of column 1
// when the table grows to 3 by 3. New cells are empty, and cells cut off by shrinking are gone.
TEST(MemoryTable, ResizeKeepsTheOverlap) {
  std::unique_ptr<KMemoryDataTable> t(TwoByTwo());
  ASSERT_EQ(t->Resize(3, 3), S_OK);
  EXPECT_EQ(Column(*t, 0, 3), (std::vector<double>{1, 2, -1}));
  EXPECT_EQ(Column(*t, 1, 3), (std::vector<double>{3, 4, -1}));
  EXPECT_EQ(Column(*t, 2, 3), (std::vector<double>{-1, -1, -1}));
  ASSERT_EQ(t->Resize(3, 3), S_OK);
  ASSERT_EQ(t->Resize(1, 1), S_OK);
  EXPECT_EQ(t->GetRowCount(), 1);
  EXPECT_EQ(t->GetColumnCount(), 1);
  EXPECT_EQ(Column(*t, 0, 2), (std::vector<double>{1, -1}));
  EXPECT_EQ(t->Resize(-1, 1), KDT_E_OUTOFRANGE);

  // A read-only table resizes all the same.
  std::unique_ptr<KMemoryDataTable> ro(TwoByTwo());
  // Read-only guards the writing of cells, not the shape of the table, and the cells survive the
  // resize.
  ro->SetReadOnly(TRUE);
  ASSERT_EQ(ro->Resize(2, 3), S_OK);
  EXPECT_EQ(Column(*ro, 1, 2), (std::vector<double>{3, 4}));
}

TEST(MemoryTable, ResizingWrappedCellsLeavesThemToTheirOwner) {
  std::vector<KCellValue> mine(4);
  mine[3].SetNumber(4);
  {
    // The last argument FALSE makes the table use the caller's cells without owning them. Resizing
    // copies them into new storage that the table does own, so the caller's 4 must still be there
    // once the table has been destroyed.
    KMemoryDataTable t(2, 2, mine.data(), nullptr, FALSE);
    ASSERT_EQ(t.Resize(3, 2), S_OK);
    EXPECT_EQ(Column(t, 1, 3), (std::vector<double>{-1, 4, -1}));
  }  // the table frees its new cells, not mine
  EXPECT_EQ(mine[3].GetDouble(), 4.0);
}

TEST(MemoryTable, CopyFromTakesSizeCellsAndNames) {
  std::unique_ptr<KMemoryDataTable> source(TwoByTwo());
  ASSERT_EQ(source->SetColumnTitle(1, "Y"), S_OK);
  ASSERT_EQ(source->AddNamedRange("Block", RECT{0, 0, 1, 1}), S_OK);

  KMemoryDataTable copy(source.get());
  EXPECT_TRUE(copy.IsOk());
  EXPECT_EQ(copy.GetRowCount(), 2);
  EXPECT_EQ(Column(copy, 1, 2), (std::vector<double>{3, 4}));
  char title[16];
  // The result counts the terminator, so "Y" gives 2. KCellValue::GetText, by contrast, returns
  // the length without it.
  EXPECT_EQ(copy.GetColumnTitle(1, title, sizeof title), 2);
  EXPECT_STREQ(title, "Y");
  RECT r{};
  EXPECT_EQ(copy.FindNamedRange("block", &r), S_OK);
  EXPECT_EQ(r.right, 1);

  // Copied in again, its names are no clash.
  copy.CopyFrom(source.get());
  EXPECT_TRUE(copy.IsOk());

  // A source too large to hold leaves the copy's cells as they were.
  KMemoryDataTable huge(2147483647, 2147483647, nullptr, nullptr, FALSE);
  copy.CopyFrom(&huge);
  EXPECT_FALSE(copy.IsOk());
  EXPECT_EQ(copy.GetRowCount(), 2);
  EXPECT_EQ(Column(copy, 1, 2), (std::vector<double>{3, 4}));

  // A source whose title "y" names another column here is refused before
  // the copy's cells are replaced.
  KMemoryDataTable clash(3, 3);
  ASSERT_EQ(clash.SetColumnTitle(2, "y"), S_OK);
  copy.CopyFrom(&clash);
  EXPECT_FALSE(copy.IsOk());
  EXPECT_EQ(copy.GetRowCount(), 2);
  EXPECT_EQ(Column(copy, 1, 2), (std::vector<double>{3, 4}));

  // A wrapping table takes only a source of its own size.
  std::vector<KCellValue> cells(2 * 3);
  // The source has 2 columns and the wrapped array is laid out for 3, so the copy is refused and
  // the caller's cells stay untouched.
  KMemoryDataTable wrapper(2, 3, cells.data(), nullptr, FALSE);
  wrapper.CopyFrom(source.get());
  EXPECT_FALSE(wrapper.IsOk());
  EXPECT_TRUE(cells[0].IsEmpty());
}

// A source that hands out numbers from a list. Zero means success for both methods, and Next
// returns 1 both at the chosen failing index and at the end of the list. The index starts at 0, so
// a failAt of -1 never fails.
class ListSource : public KCellSource {
 public:
  ListSource(std::vector<double> values, int failAt) : m_values(std::move(values)), m_failAt(failAt) {}
  INT Start(LONG index) override {
    m_next = index;
    return index < 0 ? 1 : 0;
  }
  INT Next(KCellValue* cell) override {
    if (m_next == m_failAt || m_next >= static_cast<LONG>(m_values.size())) return 1;
    cell->SetNumber(m_values[m_next++]);
    return 0;
  }

 private:
  std::vector<double> m_values;
  int m_failAt;
  LONG m_next = 0;
};

// A sink that records what it accepts and refuses once it has taken refuseAt cells; the refused
// cell is not recorded. The number of recorded cells is never negative, so -1 accepts everything.
class CountingSink : public KCellSink {
 public:
  explicit CountingSink(int refuseAt) : m_refuseAt(refuseAt) {}
  INT Put(const KCellValue& cell) override {
    if (static_cast<int>(seen.size()) == m_refuseAt) return 1;
    seen.push_back(cell.GetDouble());
    return 0;
  }
  std::vector<double> seen;

 private:
  int m_refuseAt;
};

TEST(MemoryTable, SourcesAndSinks) {
  KMemoryDataTable t(4, 1);
  ListSource good({5, 6, 7, 8}, -1);
  // The first 1 is the table row, the second the index in the source: values 6, 7 and 8 go to rows
  // 1 to 3 and the 5 is skipped.
  ASSERT_EQ(t.PutCellsFromSource(1, 0, &good, 1, 3), S_OK);
  EXPECT_EQ(Column(t, 0, 4), (std::vector<double>{-1, 6, 7, 8}));

  ListSource failing({1, 2, 3}, 2);
  EXPECT_EQ(t.PutCellsFromSource(0, 0, &failing, 0, 3), KDT_E_SOURCEFAILED);
  EXPECT_EQ(Column(t, 0, 4), (std::vector<double>{-1, 6, 7, 8})) << "a source failing part-way writes nothing";
  // The error codes tell the causes apart: a start index the source does not accept gives
  // KDT_E_OUTOFRANGE, while a source that breaks off later gives KDT_E_SOURCEFAILED.
  ListSource wontStart({1}, -1);
  EXPECT_EQ(t.PutCellsFromSource(0, 0, &wontStart, -1, 1), KDT_E_OUTOFRANGE);
  ListSource tooLong({1, 2, 3, 4, 5}, -1);
  EXPECT_EQ(t.PutCellsFromSource(0, 0, &tooLong, 0, 5), KDT_E_OUTOFRANGE);

  CountingSink all(-1), refusing(2);
  EXPECT_EQ(t.GetCellsToSink(1, 0, &all, 3), S_OK);
  EXPECT_EQ(all.seen, (std::vector<double>{6, 7, 8}));
  // Unlike a failing source, a refusing sink is not undone: the two cells it took before the third
  // was refused stay with it. Any refusal is reported as KDT_E_NOMEMORY.
  EXPECT_EQ(t.GetCellsToSink(1, 0, &refusing, 3), KDT_E_NOMEMORY);
  EXPECT_EQ(refusing.seen.size(), 2u);
}

// Both the name and the rectangle identify a range. Names are unique without regard to case, and a
// rectangle has one name, so adding can create a range, rename one or be refused.
TEST(NamedRanges, NamesRectanglesAndWalks) {
  KMemoryDataTable t(10, 4);
  EXPECT_EQ(t.AddNamedRange("First", RECT{0, 0, 1, 1}), S_OK);
  EXPECT_EQ(t.AddNamedRange("Second", RECT{2, 2, 3, 3}), S_OK);
  EXPECT_EQ(t.AddNamedRange("Third", RECT{0, 5, -1, 9}), S_OK);

  struct AddCase {
    const char* name;
    RECT rect;
    HRESULT expected;
  } adds[] = {
      {"FIRST", {1, 1, 1, 1}, KDT_E_NAMEUSED},
      {"", {1, 1, 1, 1}, KDT_E_EMPTYNAME},
      {nullptr, {1, 1, 1, 1}, KDT_E_EMPTYNAME},
  };
  for (auto& a : adds) EXPECT_EQ(t.AddNamedRange(a.name, a.rect), a.expected);

  // Newest first.
  std::vector<std::string> walk;
  INT size = 0;
  KNamedRange* pos = t.GetFirstNamedRange(&size);
  EXPECT_EQ(size, 6);
  char name[8];
  RECT r{};
  // GetNextNamedRange fills in the current range and moves the position on, leaving it null after
  // the last one.
  while (pos) {
    t.GetNextNamedRange(&pos, name, sizeof name, &r);
    walk.push_back(name);
  }
  EXPECT_EQ(walk, (std::vector<std::string>{"Third", "Second", "First"}));

  // A new name for a named rectangle renames it.
  EXPECT_EQ(t.AddNamedRange("Renamed", RECT{2, 2, 3, 3}), S_OK);
  EXPECT_EQ(t.FindNamedRange("Second", &r), KDT_E_NOTFOUND);
  EXPECT_EQ(t.FindNamedRange("renamed", &r), S_OK);
  EXPECT_EQ(r.left, 2);
  // "Renamed" and its terminator fill the 8-byte buffer exactly, and the result counts both.
  EXPECT_EQ(t.GetNamedRangeName(RECT{2, 2, 3, 3}, name, sizeof name), 8);
  EXPECT_STREQ(name, "Renamed");
  EXPECT_EQ(t.GetNamedRangeName(RECT{9, 9, 9, 9}, name, sizeof name), 0);
  EXPECT_STREQ(name, "");

  EXPECT_EQ(t.RemoveNamedRangeByName("first"), S_OK);
  EXPECT_EQ(t.RemoveNamedRangeByName("first"), KDT_E_NOTFOUND);
  EXPECT_EQ(t.RemoveNamedRange(RECT{0, 5, -1, 9}), S_OK);
  EXPECT_EQ(t.RemoveNamedRange(RECT{0, 5, -1, 9}), KDT_E_NOTFOUND);

  // Names are cut to 254 characters, and the cut name is the one compared. The second long name
  // differs only after that point, so it counts as already used even for another rectangle.
  std::string longName(300, 'n');
  EXPECT_EQ(t.AddNamedRange(longName.c_str(), RECT{1, 1, 1, 1}), S_OK);
  char full[300];
  EXPECT_EQ(t.GetNamedRangeName(RECT{1, 1, 1, 1}, full, sizeof full), 255);
  EXPECT_EQ(std::string(full), longName.substr(0, 254));
  EXPECT_EQ(t.AddNamedRange((longName + "different tail").c_str(), RECT{3, 3, 3, 3}), KDT_E_NAMEUSED);

  KMemoryDataTable empty(1, 1);
  // The 9 shows that the size is set to 0 for an empty list and not merely left alone.
  size = 9;
  EXPECT_EQ(empty.GetFirstNamedRange(&size), nullptr);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(empty.GetNamedRangeInfo(nullptr, name, sizeof name, &r), 0);
}

// A title is a named range from row 0 to bottom -1 of its column, so titles and other ranges share
// one set of names and "time" cannot be used for column 0 as well. Setting an empty title where
// there is none succeeds, while RemoveColumnTitle reports KDT_E_NOTFOUND for the same situation.
TEST(NamedRanges, ColumnTitlesAreWholeColumnRanges) {
  KMemoryDataTable t(5, 3);
  EXPECT_EQ(t.SetColumnTitle(2, ""), S_OK) << "removing a title that is not there";
  EXPECT_EQ(t.SetColumnTitle(2, "Time"), S_OK);
  RECT r{};
  EXPECT_EQ(t.FindNamedRange("Time", &r), S_OK);
  EXPECT_TRUE(SameRect(r, RECT{2, 0, 2, -1}));
  EXPECT_EQ(t.SetColumnTitle(0, "time"), KDT_E_NAMEUSED);
  char title[3] = "zz";
  // The buffer holds two characters and the terminator, but the result is the full need of "Time",
  // 4 plus 1.
  EXPECT_EQ(t.GetColumnTitle(2, title, sizeof title), 5);
  EXPECT_STREQ(title, "Ti");
  EXPECT_EQ(t.GetColumnTitle(0, title, sizeof title), 0);
  EXPECT_STREQ(title, "");
  EXPECT_EQ(t.RemoveColumnTitle(2), S_OK);
  EXPECT_EQ(t.RemoveColumnTitle(2), KDT_E_NOTFOUND);
}

// After a failed construction the calls still return codes instead of crashing. Adding gives
// KDT_E_EMPTYNAME although "x" is a proper name, so that code alone does not prove the name was
// empty. Setting or removing a title gives KDT_E_NOWORKSHEET, and reading one empties the buffer.
TEST(NamedRanges, ATableWithoutAListAnswersWithItsCodes) {
  KMemoryDataTable t(-1, -1);  // failed: no cells and no list
  ASSERT_FALSE(t.IsOk());
  RECT r{};
  EXPECT_EQ(t.AddNamedRange("x", r), KDT_E_EMPTYNAME);
  EXPECT_EQ(t.RemoveNamedRange(r), KDT_E_NOTFOUND);
  EXPECT_EQ(t.RemoveNamedRangeByName("x"), KDT_E_NOTFOUND);
  EXPECT_EQ(t.FindNamedRange("x", &r), KDT_E_NOTFOUND);
  EXPECT_EQ(t.SetColumnTitle(0, "x"), KDT_E_NOWORKSHEET);
  EXPECT_EQ(t.RemoveColumnTitle(0), KDT_E_NOWORKSHEET);
  char buffer[4] = "abc";
  EXPECT_EQ(t.GetColumnTitle(0, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(t.GetFirstNamedRange(nullptr), nullptr);
}

}  // namespace
