// What the function dialogs insert: worksheet references, a column's range
// and the palette's templates with the part to fill in selected.
#include "equations/ploteq/KFunctionEntry.h"
#include "platform/core/locale.h"
#include "tests/ploteq/ploteq_fixture.h"

namespace {

using namespace function_entry;
using ploteq_test::PlotTest;

TEST(FunctionEntry, ReferenceTextFollowsTheSelection) {
  const LONG whole = kWholeColumnRows - 1;
  const struct {
    RECT selection;
    const char* text;
  } cases[] = {
      {{2, 0, 2, whole}, "col(3)"},
      {{1, 4, 1, 4}, "cell(2,5)"},
      {{1, 0, 1, 9}, "col(2,1,10)"},
      {{0, 0, 1, 9}, "block(1,1,2,10)"},
      {{3, 0, 1, whole}, "col(2)"},  // made right to left: the first column
  };
  for (const auto& c : cases) EXPECT_EQ(ReferenceText(c.selection), c.text);
  // A sheet of fewer rows: its last row ends a whole column.
  EXPECT_EQ(ReferenceText({2, 0, 2, 16383}, 16384), "col(3)");
  EXPECT_EQ(ReferenceText({2, 0, 2, 16382}, 16384), "col(3,1,16383)");
  platform::LocaleInfo german;
  german.decimalSeparator = ",";
  german.listSeparator = ";";
  platform::ScopedLocale scope(german);
  EXPECT_EQ(ReferenceText({1, 4, 1, 4}), "cell(2;5)");
}

TEST(FunctionEntry, PaletteSelectsWhatIsFilledInNext) {
  const struct {
    const char* caption;
    const char* text;
    int start, end;
  } cases[] = {
      {"( )", "(?)", 1, 2},
      {"+", "+", 1, 1},
      {"abs", "abs(?)", 4, 5},
      {"prec", "prec(?,?,0)", 5, 6},
      {"sin", "sin(?)", 4, 5},
  };
  for (const auto& c : cases) {
    Insertion in;
    ASSERT_TRUE(PaletteInsertion(c.caption, in)) << c.caption;
    EXPECT_EQ(in.text, c.text);
    EXPECT_EQ(in.selectionStart, c.start) << c.caption;
    EXPECT_EQ(in.selectionEnd, c.end) << c.caption;
  }
  Insertion none;
  EXPECT_FALSE(PaletteInsertion("nothing", none));
}

TEST_F(PlotTest, ColumnRangeCountsFiniteNumbersOnly) {
  std::string lo, hi;
  ColumnMinMax(table_, 0, lo, hi);
  EXPECT_EQ(lo, "0.000000");
  EXPECT_EQ(hi, "0.000000");
  Put(0, 0, 4);
  Put(1, 0, -2.5);
  Put(3, 0, INFINITY);
  ColumnMinMax(table_, 0, lo, hi);
  EXPECT_EQ(lo, "-2.500000");
  EXPECT_EQ(hi, "4.000000");
  // An integer cell (as stored worksheets may hold) is a number too; a text
  // is not.
  KCellValue cells[2];
  cells[0].SetLong(-7);
  cells[1].SetText("100");
  table_->PutCells(4, 0, cells, 2);
  ColumnMinMax(table_, 0, lo, hi);
  EXPECT_EQ(lo, "-7.000000");
  EXPECT_EQ(hi, "4.000000");
}

}  // namespace
