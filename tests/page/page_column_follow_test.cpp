// Curves follow their worksheet's columns and rows: whole columns (rows)
// inserted or deleted in a grid window move the columns (row range) a plot
// reads, in the same undo step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engines/grid/gridwnd.h"
#include "platform/core/uidriver.h"
#include "tests/page/draw_fixture.h"
#include "tests/page/forwarding_canvas.h"

namespace {

using drawfixture::TestPage;

// A scatter plot of columns 1 and 2 (x 1 2 3, y 10 20 30) of a worksheet
// shown in a grid window.
class ColumnFollow : public ::testing::Test {
 protected:
  void SetUp() override {
    GridStart(nullptr);
    grid_ = GridCreateWindow(nullptr, "Data 1", 0, 0, 400, 300, nullptr, 0);
    ASSERT_TRUE(grid_);
    data_ = static_cast<GRIDDATA>(SendMessageA(grid_, GRID_MESSAGE, GRIDC_GETDATA, 0));
    PageSetDataAttribute(static_cast<PAGEHANDLE>(PageGetPageAttribute(t_.page, 313, 0)), 3584, data_);
    const double x[] = {1, 2, 3}, y[] = {10, 20, 30}, other[] = {7, 7, 7};
    GridWriteNumbers(data_, 0, 0, 3, other);
    GridWriteNumbers(data_, 1, 0, 3, x);
    GridWriteNumbers(data_, 2, 0, 3, y);
    GridWriteNumbers(data_, 3, 0, 3, other);
    t_.NewGraph(1, 1);
    plot_ = t_.Plot();
    t_.Bind(plot_, 1, 1), t_.Bind(plot_, 2, 2);
  }
  void TearDown() override {
    if (IsWindow(grid_)) GridDestroyWindow(grid_);
  }

  // Inserts or deletes whole columns first..last through the window's command.
  void Shift(bool insert, LONG first, LONG last) {
    GridPositionBlock a{}, b{};
    a.words[1] = first, a.words[2] = 0;
    b.words[1] = last, b.words[2] = GRID_MAX_ROWS - 1;
    SendMessageA(grid_, GRID_MESSAGE, GRIDC_SETCURSOR, reinterpret_cast<LPARAM>(&a));
    SendMessageA(grid_, GRID_MESSAGE, GRIDC_EXTENDTO, reinterpret_cast<LPARAM>(&b));
    driver_.Dialog(insert ? "Insert Cells" : "Delete Cells").Press(IDOK);
    ASSERT_EQ(SendMessageA(grid_, GRID_MESSAGE, insert ? GRIDC_INSERTCELLS : GRIDC_DELETECELLS, 0), 1);
  }
  // Inserts or deletes whole rows first..last.
  void ShiftRows(bool insert, LONG first, LONG last) {
    GridPositionBlock a{}, b{};
    a.words[1] = 0, a.words[2] = first;
    b.words[1] = GRID_MAX_COLUMNS - 1, b.words[2] = last;
    SendMessageA(grid_, GRID_MESSAGE, GRIDC_SETCURSOR, reinterpret_cast<LPARAM>(&a));
    SendMessageA(grid_, GRID_MESSAGE, GRIDC_EXTENDTO, reinterpret_cast<LPARAM>(&b));
    driver_.Dialog(insert ? "Insert Cells" : "Delete Cells").Press(IDOK);
    ASSERT_EQ(SendMessageA(grid_, GRID_MESSAGE, insert ? GRIDC_INSERTCELLS : GRIDC_DELETECELLS, 0), 1);
  }
  void Undo() { SendMessageA(grid_, GRID_MESSAGE, GRIDC_UNDO, 1); }
  void Redo() { SendMessageA(grid_, GRID_MESSAGE, GRIDC_UNDO, 2); }
  LONG Column(int dimension) {
    PageSetPlotAttribute(plot_, 2307, dimension);
    return static_cast<LONG>(PageGetPlotAttribute(plot_, 2312, 0));
  }
  LONG Count(int dimension) {
    PageSetPlotAttribute(plot_, 2307, dimension);
    return static_cast<LONG>(PageGetPlotAttribute(plot_, 2315, 0));
  }
  std::vector<double> Values(int dimension) {
    std::vector<double> v;
    PageReadTupleValues(plot_, dimension, &v);
    return v;
  }

  TestPage t_;
  HWND grid_ = nullptr;
  GRIDDATA data_ = 0;
  PAGEHANDLE plot_ = 0;
  platform::ScriptedUiDriver driver_;
  platform::ScopedUiDriver scoped_{driver_};
};

// Columns inserted or deleted before the plotted ones move them; after
// them, nothing; undo and redo move them with the cells.
TEST_F(ColumnFollow, InsertedAndDeletedColumnsMoveThePlottedOnes) {
  const struct {
    bool insert;
    LONG first, last, x, y;
  } cases[] = {
      {true, 0, 0, 2, 3},   // before both
      {true, 1, 2, 3, 4},   // at the x column: both pushed on
      {true, 2, 2, 1, 3},   // between them
      {true, 3, 5, 1, 2},   // after them
      {false, 0, 0, 0, 1},  // before both
      {false, 3, 3, 1, 2},  // after them
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.insert ? "insert " : "delete ") << c.first << ".." << c.last);
    Shift(c.insert, c.first, c.last);
    EXPECT_EQ(Column(1), c.x);
    EXPECT_EQ(Column(2), c.y);
    EXPECT_EQ(Values(1), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(Values(2), (std::vector<double>{10, 20, 30}));
    Undo();
    EXPECT_EQ(Column(1), 1);
    EXPECT_EQ(Column(2), 2);
    Redo();
    EXPECT_EQ(Column(1), c.x);
    Undo();
  }
}

// A deleted plotted column leaves its dimension without values (not the
// neighbour that moved into its place, nor row numbers); undo gives it back.
TEST_F(ColumnFollow, ADeletedPlottedColumnReadsNothingUntilUndone) {
  Shift(false, 2, 2);
  EXPECT_EQ(Column(1), 1);
  EXPECT_EQ(Column(2), PAGE_COLUMN_DELETED);
  EXPECT_TRUE(Values(2).empty());
  Shift(false, 0, 0);  // a later deletion before it leaves it deleted
  EXPECT_EQ(Column(1), 0);
  EXPECT_EQ(Column(2), PAGE_COLUMN_DELETED);
  Undo();
  Undo();
  EXPECT_EQ(Column(1), 1);
  EXPECT_EQ(Column(2), 2);
  EXPECT_EQ(Values(2), (std::vector<double>{10, 20, 30}));
  // Redone, it is deleted again, and undone again, back.
  Redo();
  EXPECT_EQ(Column(2), PAGE_COLUMN_DELETED);
  Undo();
  EXPECT_EQ(Column(2), 2);
}

// A dimension reading a run of columns grows by columns inserted inside it
// and shrinks by those deleted from it.
TEST_F(ColumnFollow, ARunOfColumnsGrowsAndShrinks) {
  t_.Bind(plot_, 2, 2, 2);  // columns 2 and 3
  Shift(true, 3, 3);
  EXPECT_EQ(Column(2), 2);
  EXPECT_EQ(Count(2), 3);
  Undo();
  Shift(false, 1, 2);  // x and the run's first column
  EXPECT_EQ(Column(1), PAGE_COLUMN_DELETED);
  EXPECT_EQ(Column(2), 1);
  EXPECT_EQ(Count(2), 1);
  Undo();
  EXPECT_EQ(Column(1), 1);
  EXPECT_EQ(Column(2), 2);
  EXPECT_EQ(Count(2), 2);
}

// Keeps the lengths of the error bars drawn, in tenths of a thousandth of an
// inch (their caps lie across them).
class ErrorBarLengths : public drawfixture::ForwardingCanvas {
 public:
  explicit ErrorBarLengths(cairo_t* cr) : ForwardingCanvas(pageengine::NewCairoCanvas(cr, 0.1, 0, 0)) {}
  void Tag(DWORD object, LONG part) override { part_ = object ? part : 0; }
  void Segments(const pageengine::Pt* p, size_t n) override {
    if (part_ == 2311)
      for (size_t i = 0; i + 1 < n; i += 2)
        if (std::abs(p[i].x - p[i + 1].x) < 0.5) lengths.push_back(std::lround(10 * std::abs(p[i].y - p[i + 1].y)));
    ForwardingCanvas::Segments(p, n);
  }
  std::vector<long> lengths;

 private:
  LONG part_ = 0;
};

// The columns a plot's y error bars read (2313, and 2328 with two error
// columns) follow inserted and deleted columns as its data columns do; one
// deleted reads nothing (not the column that moved into its place), and
// undo gives it back.
TEST_F(ColumnFollow, ErrorBarColumnsFollowToo) {
  const double up[] = {1, 1, 1}, down[] = {2, 2, 2};
  GridWriteNumbers(data_, 4, 0, 3, up);
  GridWriteNumbers(data_, 5, 0, 3, down);
  PageSetPlotAttribute(plot_, 832, 5);  // y error bars
  auto errors = [&](LONG option, LONG second) {
    PageSetPlotAttribute(plot_, 776, 2);
    PageSetPlotAttribute(plot_, 782, option);
    PageSetPlotAttribute(plot_, 2307, 2);
    PageSetPlotAttribute(plot_, 2313, 4);
    PageSetPlotAttribute(plot_, 2328, second);
  };
  auto read = [&](LONG id) {
    PageSetPlotAttribute(plot_, 2307, 2);
    return static_cast<LONG>(PageGetPlotAttribute(plot_, id, 0));
  };
  const LONG D = PAGE_COLUMN_DELETED;
  const struct {
    LONG option, second;  // 130 one error column, 129 a second in 2328; else 2328 is a row end
    bool insert;
    LONG first, last, up, down;
  } cases[] = {
      {130, 1, true, 0, 0, 5, 1},  // the row end stays
      {130, 1, true, 3, 3, 5, 1},
      {130, 1, true, 5, 5, 4, 1},
      {130, 1, false, 3, 3, 3, 1},
      {130, 1, false, 4, 4, D, 1},
      {129, 5, true, 0, 1, 6, 7},
      {129, 5, true, 5, 5, 4, 6},
      {129, 5, false, 4, 4, D, 4},
      {129, 5, false, 5, 5, 4, D},
      {129, 5, false, 3, 5, D, D},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.option << (c.insert ? " insert " : " delete ") << c.first << ".." << c.last);
    errors(c.option, c.second);
    Shift(c.insert, c.first, c.last);
    EXPECT_EQ(read(2313), c.up);
    EXPECT_EQ(read(2328), c.down);
    Undo();
    EXPECT_EQ(read(2313), 4);
    EXPECT_EQ(read(2328), c.second);
  }
  // Drawn, on a fixed scale: bars of 1 (column 4) and 2 (column 5). A
  // deleted column draws none, though the next column moved into its
  // place; of two, the other still draws its own.
  t_.Range(t_.Axis(1), 0, 40);
  auto drawn = [&] {
    auto lengths = drawfixture::DrawWatched(t_.page, &ErrorBarLengths::lengths);
    std::sort(lengths.begin(), lengths.end());
    return lengths;
  };
  errors(130, -2);
  const auto one = drawn();
  ASSERT_EQ(one.size(), 6u);
  const long a = one[0];
  EXPECT_GT(a, 0);
  EXPECT_EQ(one, std::vector<long>(6, a));
  Shift(false, 4, 4);
  EXPECT_TRUE(drawn().empty());
  Undo();
  EXPECT_EQ(drawn(), one);
  errors(129, 5);
  EXPECT_EQ(drawn(), (std::vector<long>{a, a, a, 2 * a, 2 * a, 2 * a}));
  Shift(false, 5, 5);
  EXPECT_EQ(drawn(), (std::vector<long>{a, a, a}));
  Undo();
  Shift(false, 4, 4);
  EXPECT_EQ(drawn(), (std::vector<long>{2 * a, 2 * a, 2 * a}));
  Undo();
  EXPECT_EQ(drawn(), (std::vector<long>{a, a, a, 2 * a, 2 * a, 2 * a}));
}

}  // namespace

namespace {

// The page's own undo step, taken before columns moved, puts back the page
// as it was, but its plots read the columns they follow now; its redo too.
// A deletion undone in the worksheet moves nothing.
TEST_F(ColumnFollow, ThePagesUndoKeepsTheColumnsFollowed) {
  const LONG D = PAGE_COLUMN_DELETED;
  const struct {
    const char* name;
    std::vector<std::pair<bool, LONG>> shifts;  // insert or delete one column, undone after (-1)
    LONG x, y;
  } cases[] = {
      {"an insert before", {{true, 0}}, 2, 3},
      {"an insert between, a deletion before", {{true, 2}, {false, 0}}, 0, 2},
      {"the y column deleted", {{false, 2}}, 1, D},
      {"the y column deleted and put back", {{false, 2}, {false, -1}}, 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(PageSaveUndoStep(t_.page, "Line"), PAGE_OK);
    const PAGEVALUE line = PageGetPlotAttribute(plot_, 1538, 0);
    PageSetPlotAttribute(plot_, 1538, line + 1);
    int steps = 0;
    for (const auto& [insert, column] : c.shifts) {
      if (column < 0) {
        Undo(), --steps;
      } else {
        Shift(insert, column, column), ++steps;
      }
    }
    ASSERT_EQ(PageUndo(t_.page), PAGE_OK);
    EXPECT_EQ(PageGetPlotAttribute(plot_, 1538, 0), line);
    EXPECT_EQ(Column(1), c.x);
    EXPECT_EQ(Column(2), c.y);
    ASSERT_EQ(PageUndo(t_.page), PAGE_OK);  // redo
    EXPECT_EQ(PageGetPlotAttribute(plot_, 1538, 0), line + 1);
    EXPECT_EQ(Column(1), c.x);
    EXPECT_EQ(Column(2), c.y);
    while (steps-- > 0) Undo();
    PageSetPlotAttribute(plot_, 1538, line);
    EXPECT_EQ(Column(1), 1);
    EXPECT_EQ(Column(2), 2);
  }
  // After the page's undo its plots still follow.
  Shift(true, 0, 0);
  EXPECT_EQ(Values(2), (std::vector<double>{10, 20, 30}));
}

}  // namespace

namespace {

// A plot showing a range of rows keeps showing the same cells while whole
// rows are inserted or deleted before or inside it; rows after it change
// nothing, and undo puts the range back.
TEST_F(ColumnFollow, ARowRangeFollowsInsertedAndDeletedRows) {
  const double x[] = {1, 2, 3, 4, 5, 6}, y[] = {10, 20, 30, 40, 50, 60};
  GridWriteNumbers(data_, 1, 0, 6, x);
  GridWriteNumbers(data_, 2, 0, 6, y);
  PageSetPlotAttribute(plot_, 788, 1);
  PageSetPlotAttribute(plot_, 789, 1);
  PageSetPlotAttribute(plot_, 790, 3);  // 2 3 4
  auto range = [&] {
    return std::pair{static_cast<LONG>(PageGetPlotAttribute(plot_, 789, 0)),
                     static_cast<LONG>(PageGetPlotAttribute(plot_, 790, 0))};
  };
  const struct {
    bool insert;
    LONG first, last;
    std::pair<LONG, LONG> rows;
    std::vector<double> x;
  } cases[] = {
      {true, 0, 1, {3, 5}, {2, 3, 4}},      // before it
      {true, 1, 1, {2, 4}, {2, 3, 4}},      // at its first row
      {true, 2, 3, {1, 5}, {2, 3, 4}},      // inside it: it grows over the empty rows
      {true, 4, 4, {1, 3}, {2, 3, 4}},      // after it
      {false, 0, 0, {0, 2}, {2, 3, 4}},     // before it
      {false, 2, 2, {1, 2}, {2, 4}},        // inside it
      {false, 0, 1, {0, 1}, {3, 4}},        // over its start
      {false, 1, 3, {PAGE_COLUMN_DELETED, PAGE_COLUMN_DELETED - 1}, {}},  // all of it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.insert ? "insert rows " : "delete rows ") << c.first << ".." << c.last);
    ShiftRows(c.insert, c.first, c.last);
    EXPECT_EQ(range(), c.rows);
    EXPECT_EQ(Values(1), c.x);
    Undo();
    EXPECT_EQ(range(), (std::pair<LONG, LONG>{1, 3}));
    EXPECT_EQ(Values(1), (std::vector<double>{2, 3, 4}));
  }
  // The page's undo keeps the range followed.
  ASSERT_EQ(PageSaveUndoStep(t_.page, "Line"), PAGE_OK);
  ShiftRows(true, 0, 0);
  ASSERT_EQ(PageUndo(t_.page), PAGE_OK);
  EXPECT_EQ(range(), (std::pair<LONG, LONG>{2, 4}));
  Undo();
  EXPECT_EQ(range(), (std::pair<LONG, LONG>{1, 3}));
  // A plot of whole columns shows them as they are now.
  PageSetPlotAttribute(plot_, 788, 0);
  ShiftRows(true, 0, 0);
  EXPECT_EQ(range(), (std::pair<LONG, LONG>{1, 3}));
}

}  // namespace
