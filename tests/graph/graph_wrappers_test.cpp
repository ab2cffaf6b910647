/*
 * Drives the C++ wrappers for pages, graphs, plots, axes and text against a page window and a
 * worksheet, and checks them by reading attributes back from the engine. SetUp builds the sheet,
 * the window and the page wrapper, then gives the sheet's handle to the page's data object, so
 * plots made by a test read the cells written there. TearDown undoes this in reverse and compares
 * the engine's object count with the one taken at the start, so a test that leaves an object
 * behind fails even when its own checks passed. Message boxes go to a scripted driver, where tests
 * count the ones that failing calls show.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engines/grid/grid.h"
#include "foundation/KCellValue.h"
#include "foundation/KWorksheetDataTable.h"
#include "graph/GraphStrings.h"
#include "graph/KGraphObject.h"
#include "platform/core/uidriver.h"
#include "platform/core/winuser.h"

namespace {

// A worksheet of three numeric columns and one with a text and a missing
// value, plotted by a page in a window.
class GraphTest : public ::testing::Test {
 protected:
  void SetUp() override {
    before_ = PageObjectCount();
    // The current data is read before the new sheet is made and set again after it, so the test's
    // sheet is not left as the current one. Plots find it through the handle stored on the page's
    // data object below.
    GRIDDATA previous = GridGetCurrentData();
    sheet_ = GridCreateData();
    GridSetCurrentData(previous);
    table_ = new KWorksheetDataTable(sheet_, nullptr, FALSE);
    std::vector<KCellValue> column(6);
    for (LONG c = 0; c < 3; ++c) {
      for (size_t r = 0; r < column.size(); ++r) {
        // The same six cells are reused for each column, so each is cleared before its new number.
        // Column 0 holds 0 to 5, column 1 holds 10 to 15 and column 2 holds 20 to 25.
        column[r].Clear();
        column[r].SetNumber(static_cast<double>(c * 10 + r));
      }
      ASSERT_EQ(table_->PutCells(0, c, column.data(), 6), S_OK);
    }
    // Column 3 gets four rows: 7, a text, a missing value and 8. Rows 4 and 5 stay empty, and a
    // later test writes its own number into row 4.
    column[0].Clear();
    column[0].SetNumber(7);
    column[1].Clear();
    column[1].SetText("seven");
    column[2].Clear();
    column[2].SetNumber(MissingValue());
    column[3].Clear();
    column[3].SetNumber(8);
    ASSERT_EQ(table_->PutCells(0, 3, column.data(), 4), S_OK);
    window_ = PageCreateWindow(nullptr, "Data 1!Graph Page 1", 0, 0, 640, 480, nullptr, 0x18000000);
    ASSERT_NE(window_, nullptr);
    page_.reset(new KGraphPage(window_));
    ASSERT_TRUE(page_->IsValid());
    PAGEHANDLE data = PageGetDataObject(page_->GetHandle(), 313, 0);
    ASSERT_EQ(PageSetDataAttribute(data, 3584, static_cast<LONG>(sheet_)), PAGE_OK);
  }
  // The page wrapper goes before the window it was made from, and the table before the sheet it
  // was built on. The count is compared last, once everything the fixture made has been released.
  void TearDown() override {
    page_.reset();
    EXPECT_TRUE(PageDestroyWindow(window_));
    delete table_;
    GridReleaseData(sheet_, nullptr);
    EXPECT_EQ(PageObjectCount(), before_) << "engine objects left behind";
  }
  // A failed read is recorded here and does not stop the test; the caller still gets the vector
  // and goes on to its own comparison.
  std::vector<double> Values(PAGEHANDLE plot, int d) {
    std::vector<double> v;
    EXPECT_EQ(PageReadTupleValues(plot, d, &v), PAGE_OK);
    return v;
  }
  // The buffer's address is passed as the attribute's value, and the engine writes the title into
  // it.
  std::string Title(KGraphAxis& axis) {
    char buf[PAGE_TEXT_CHARS];
    axis.GetAttribute(1024, reinterpret_cast<PAGEVALUE>(buf));
    return buf;
  }
  LRESULT Send(UINT msg, WPARAM w = 0, LPARAM l = 0) { return SendMessageA(window_, msg, w, l); }

  platform::ScriptedUiDriver ui_;
  // Declared after the driver it refers to, so it is built after that driver and destroyed before
  // it.
  platform::ScopedUiDriver scope_{ui_};
  size_t before_ = 0;
  GRIDDATA sheet_ = 0;
  KWorksheetDataTable* table_ = nullptr;
  HWND window_ = nullptr;
  std::unique_ptr<KGraphPage> page_;
};

TEST_F(GraphTest, CommonGraphGetsFrameAxesAndTitles) {
  struct {
    LONG type, plotType;
    std::vector<std::string> titles;
  } cases[] = {{1, 1, {"X Data", "Y Data"}}, {2, 5, {"X Data", "Y Data", "Z Data"}}};
  for (auto& c : cases) {
    // The graph lives for one pass. Its destructor deletes the engine's graph, which is why index
    // 0 of attribute 283 names the new graph in the second pass as well.
    KCommonGraph graph(*page_, c.type, c.plotType, 3);
    ASSERT_TRUE(graph.IsValid());
    EXPECT_TRUE(graph.OwnsHandle());
    EXPECT_EQ(graph.GetAttribute(513), c.type);
    EXPECT_EQ(graph.GetAttribute(519), 0);
    EXPECT_EQ(graph.GetCurrentPlot().GetAttribute(769), c.plotType);
    EXPECT_EQ(graph.GetCurrentPlot().GetAttribute(832), 3);
    RECT r{};
    EXPECT_EQ(graph.GetRect(&r), PAGE_OK);
    EXPECT_EQ(r.left, -2500);
    EXPECT_EQ(r.top, 2500);
    for (size_t i = 0; i < c.titles.size(); ++i) {
      EXPECT_EQ(graph.SetCurrentAxisForPlotDimension(static_cast<LONG>(i + 1)), PAGE_OK);
      EXPECT_EQ(Title(graph.GetCurrentAxis()), c.titles[i]);
    }
    EXPECT_EQ(page_->GetAttribute(283, 0), static_cast<PAGEVALUE>(graph.GetHandle()));
  }
  // Owning wrappers deleted their graphs.
  EXPECT_EQ(page_->GetAttribute(283, 0), 0);
  EXPECT_TRUE(ui_.boxes().empty());
}

TEST_F(GraphTest, OwnershipAndReleaseFollowTheFlagAndTheSwitch) {
  PAGEHANDLE kept;
  {
    KCommonGraph graph(*page_, 1, 1, 2);
    kept = graph.GetHandle();
    EXPECT_TRUE(graph.SetOwnsHandle(FALSE));
  }
  EXPECT_EQ(PageGetObjectKind(kept), PAGE_KIND_GRAPH);
  {
    KGraphObject borrowed(PAGE_KIND_GRAPH, nullptr, kept);
    EXPECT_FALSE(borrowed.OwnsHandle());
  }
  EXPECT_EQ(PageGetObjectKind(kept), PAGE_KIND_GRAPH) << "a borrowed handle is never deleted";
  PAGEHANDLE text;
  {
    BOOL previous = KGraphObject::SetDeleteSuppressed(TRUE);
    KGraphText t(*page_, "kept");
    text = t.GetHandle();
    KGraphObject::SetDeleteSuppressed(previous);
    // The wrapper is made to own its text explicitly, then the switch goes on again before the
    // wrapper is destroyed. The text must survive, so the switch overrides the ownership flag when
    // the destructor runs.
    t.SetOwnsHandle(TRUE);
    KGraphObject::SetDeleteSuppressed(TRUE);
  }
  // The switch belongs to the class, not to one wrapper. Left on, it would keep later wrappers
  // from deleting their objects.
  KGraphObject::SetDeleteSuppressed(FALSE);
  EXPECT_EQ(PageGetObjectKind(text), PAGE_KIND_TEXT);
  // No wrapper will delete these two objects any more, so the test deletes them by handle.
  PageDeleteObject(text);
  PageDeleteObject(kept);

  KGraphObject unattached;
  EXPECT_FALSE(unattached.IsValid());
  EXPECT_EQ(unattached.SetAttribute(4, 0), PAGE_E_BADARG);
}

TEST_F(GraphTest, InternalErrorsLeaveTheWrapperInvalid) {
  KGraphAxis axis4(4, *page_);
  EXPECT_FALSE(axis4.IsValid());
  KGraphObject noKind(15, window_);
  EXPECT_FALSE(noKind.IsValid());
  // Made and destroyed at once, to get a handle that no longer names a window.
  HWND gone = PageCreateWindow(nullptr, "x", 0, 0, 1, 1, nullptr, 0);
  PageDestroyWindow(gone);
  KGraphPage noPage(gone);
  EXPECT_FALSE(noPage.IsValid());
  KGraphObject noContainerPage;
  KGraphLine line(noContainerPage);
  EXPECT_FALSE(line.IsValid());
  // The axis, the object of kind 15, the page and the line fail with one box each. The container
  // made without arguments is invalid too but shows none, so the count is four and not five.
  EXPECT_EQ(ui_.boxes().size(), 4u) << "each shows \"Internal error\"";
}

TEST_F(GraphTest, SetDataColumnsInEveryCase) {
  KCommonGraph graph(*page_, 2, 5, 2);
  KGraphPlot& plot = graph.GetCurrentPlot();
  struct Dim {
    LONG source, column, count;
  };
  struct {
    const char* what;
    // First columns for x, y and z, then the last column of each range. -2 means none, and a first
    // column without a last one counts as one column. The order of the two ends does not matter: x
    // from 2 to 0 reads back as column 0 with a count of 3.
    LONG xf, yf, zf, xl, yl, zl;
    // A format of -1 goes with the refused call: the format is then not compared, and the empty
    // dims skip the checks for each dimension.
    LONG status, format;
    std::vector<Dim> dims;  // 1, 2 (and 3)
  } cases[] = {
      {"single x and y", 0, 1, -2, -2, -2, -2, PAGE_OK, 3, {{8, 0, 1}, {8, 1, 1}}},
      {"x range given backwards", 2, 0, -2, 0, 1, -2, PAGE_OK, 3, {{8, 0, 3}, {8, 0, 2}}},
      {"z only", -2, -2, 2, -2, -2, -2, PAGE_OK, 3, {{2, -2, 1}, {2, -2, 1}, {8, 2, 1}}},
      {"z -3 and nothing else", -2, -2, -3, -2, -2, -2, PAGE_OK, 3, {{2, -2, 1}, {2, -2, 1}, {8, -2, 1}}},
      {"z range only", -2, -2, 0, -2, -2, 2, PAGE_OK, 4, {{2, -2, 3}, {5, -2, 3}, {8, 0, 3}}},
      {"x and single z", 0, -2, 2, -2, -2, -2, PAGE_OK, 3, {{8, 0, 1}, {8, -2, 1}, {8, 2, 1}}},
      {"x, y and single z", 0, 1, 2, -2, -2, -2, PAGE_OK, 3, {{8, 0, 1}, {8, 1, 1}, {8, 2, 1}}},
      {"x, y and a z range", 0, 1, 2, -2, -2, 1, PAGE_OK, 4, {{8, 0, 1}, {8, 1, 1}, {8, 1, 2}}},
      {"only x with a z range", 0, -2, 1, -2, -2, 2, PAGE_E_BADARG, -1, {}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(plot.SetDataColumns(c.xf, c.yf, c.zf, c.xl, c.yl, c.zl), c.status);
    KGraphTuple& t = plot.GetTuple();
    // SetDimension returns the dimension selected before it, so this call shows that
    // SetDataColumns put back dimension 1. The checks below move the selection, so the pass ends
    // by selecting 1 again for the next case.
    EXPECT_EQ(t.SetDimension(1), 1) << "the dimension before the call is back";
    if (c.format >= 0) {
      EXPECT_EQ(t.GetAttribute(2309), c.format);
    }
    for (size_t d = 0; d < c.dims.size(); ++d) {
      t.SetDimension(static_cast<LONG>(d + 1));
      EXPECT_EQ(t.GetSourceKind(), c.dims[d].source) << d + 1;
      EXPECT_EQ(t.GetAttribute(2312), c.dims[d].column) << d + 1;
      EXPECT_EQ(t.GetAttribute(2315), c.dims[d].count) << d + 1;
      EXPECT_EQ(t.GetAttribute(2313), -2) << d + 1;
    }
    t.SetDimension(1);
  }
  // Styles that pick the format without a z column.
  struct {
    LONG style, format;
  } styles[] = {{11, 9}, {13, 9}, {12, 10}, {14, 10}, {15, 11}, {16, 12}, {2, 3}};
  for (auto& s : styles) {
    plot.SetAttribute(832, s.style);
    // The format is set to 3 before each call, so the 9 read for style 13 was chosen by that call
    // and is not left over from style 11.
    plot.GetTuple().SetDataFormat(3);
    EXPECT_EQ(plot.SetDataColumns(0, 1, -2, -2, -2, -2), PAGE_OK);
    EXPECT_EQ(plot.GetTuple().GetAttribute(2309), s.format) << s.style;
  }
}

TEST_F(GraphTest, PlotsReadTheFixtureWorksheet) {
  KCommonGraph graph(*page_, 1, 1, 2);
  KGraphPlot& plot = graph.GetCurrentPlot();
  ASSERT_EQ(plot.SetDataColumns(0, 3, -2, -2, -2, -2), PAGE_OK);
  EXPECT_EQ(Values(plot.GetHandle(), 1), (std::vector<double>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(Values(plot.GetHandle(), 2), (std::vector<double>{7, 8})) << "text and missing value skipped";
  KCellValue cell;
  cell.SetNumber(9);
  // Row 4 was empty until now. The test does not touch the plot after this write, so the 9 in the
  // next read shows that a plot follows later edits of the sheet.
  ASSERT_EQ(table_->PutCells(4, 3, &cell, 1), S_OK);
  EXPECT_EQ(Values(plot.GetHandle(), 2), (std::vector<double>{7, 8, 9}));
}

// Counts its own destruction. The counter belongs to the test because it is read after AddPlot has
// deleted the plot, and the base class's virtual destructor makes the count work for a delete
// through a KGraphPlot pointer.
struct CountingPlot : KGraphPlot {
  CountingPlot(LONG t, LONG s, const KGraphObject& c, int* deleted) : KGraphPlot(t, s, c), deleted_(deleted) {}
  ~CountingPlot() override { ++*deleted_; }
  int* deleted_;
};

TEST_F(GraphTest, AddPlotAndAddAxis) {
  KCommonGraph graph(*page_, 1, 1, 2);
  int deleted = 0;
  auto* plot = new CountingPlot(1, 2, graph, &deleted);
  // Read before the call, because AddPlot deletes the wrapper and it must not be used afterwards.
  PAGEHANDLE added = plot->GetHandle();
  ASSERT_EQ(graph.AddPlot(plot), PAGE_OK);
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(PageGetObjectKind(added), PAGE_KIND_PLOT) << "the graph owns it now";
  EXPECT_EQ(graph.GetAttribute(583, 1), static_cast<PAGEVALUE>(added));
  KGraphPlot first;
  first.FromHandle(static_cast<PAGEHANDLE>(graph.GetAttribute(583, 0)), page_->GetHandle());
  KGraphPlot second;
  second.FromHandle(added, page_->GetHandle());
  for (LONG d = 1; d <= 2; ++d) {
    // Attribute 777 is read for the selected dimension, so both plots have to be set to the same
    // one before their axes are compared.
    first.SetDimension(d);
    second.SetDimension(d);
    EXPECT_EQ(second.GetAttribute(777), first.GetAttribute(777)) << "axis of dimension " << d;
  }

  // A second y axis, then removing it gives its plots the first y axis back.
  auto* axis = new KGraphAxis(2, graph);
  PAGEHANDLE newAxis = axis->GetHandle();
  ASSERT_EQ(graph.AddAxis(axis), PAGE_OK);
  EXPECT_EQ(PageGetObjectKind(newAxis), PAGE_KIND_AXIS);
  // The first y axis is at index 1, so the added axis comes next, at index 2.
  EXPECT_EQ(graph.GetAttribute(584, 2), static_cast<PAGEVALUE>(newAxis));
  // The graph's plot member (the first plot since the axes were set up)
  // took the new axis for dimension 2.
  first.SetDimension(2);
  EXPECT_EQ(first.GetAttribute(777), static_cast<PAGEVALUE>(newAxis));
  graph.SetCurrentAxis(newAxis);
  EXPECT_EQ(graph.RemoveCurrentAxis(), PAGE_OK);
  EXPECT_EQ(PageGetObjectKind(newAxis), 0);
  first.SetDimension(2);
  EXPECT_EQ(first.GetAttribute(777), graph.GetAttribute(584, 1));

  // Dropping the current plot; a plot index past the end.
  EXPECT_EQ(graph.SetCurrentPlot(added), PAGE_OK);
  // Despite its name, this deletes the current plot from the page: the handle's kind reads 0
  // afterwards.
  EXPECT_EQ(graph.ResetPlotSelection(), PAGE_OK);
  EXPECT_EQ(PageGetObjectKind(added), 0);
  EXPECT_EQ(graph.GetCurrentPlot().SelectTuple(3), PAGE_E_BADARG);
  EXPECT_EQ(graph.GetCurrentPlot().SelectTuple(0), PAGE_OK);

  // A polar graph takes no plots this way; the wrapper goes anyway.
  KGraphGraph polar(*page_, 5, 9, 1801);
  auto* orphan = new CountingPlot(9, 1801, polar, &deleted);
  // AddPlot takes the wrapper even when it refuses the plot. The count goes from 1 to 2, so a
  // caller must not delete the pointer after an error.
  EXPECT_EQ(polar.AddPlot(orphan), PAGE_E_GRAPHTYPE);
  EXPECT_EQ(deleted, 2);
  EXPECT_EQ(ui_.boxes().size(), 1u);
}

TEST_F(GraphTest, FacetsAndAccessorsReachTheEngine) {
  KCommonGraph graph(*page_, 1, 1, 2);
  KGraphPlot& plot = graph.GetCurrentPlot();
  EXPECT_EQ(plot.GetSymbol().SetAdornment(0xFFFF), PAGE_OK);
  // The two masks make 0xEF0; the other bits of the 0xFFFF passed in do not reach the attribute.
  EXPECT_EQ(plot.GetAttribute(1799), 0xCF0 | 0x200);
  EXPECT_EQ(plot.GetSolid().SetFillColorList(3), PAGE_OK);
  EXPECT_EQ(plot.GetAttribute(2056), 4);
  EXPECT_EQ(plot.GetLine().SetLineTypeList(-2), PAGE_OK);
  EXPECT_EQ(plot.GetAttribute(1554), 0) << "-2 leaves the repeat alone";
  EXPECT_EQ(plot.SetPlotAttribute827(-2), PAGE_OK);
  EXPECT_EQ(plot.GetAttribute(826), 0);
  EXPECT_EQ(plot.SetDimension(1), 2) << "the graph's axes were set up up to dimension 2";
  // The 5 is written for dimension 2 while dimension 1 is selected. The next call returns 1, which
  // shows the selection was left alone, and the 5 is then read with dimension 2 selected.
  EXPECT_EQ(plot.SetAttributeForDimension(5, 2), PAGE_OK);
  EXPECT_EQ(plot.SetDimension(2), 1);
  EXPECT_EQ(plot.GetAttribute(782), 5);
  EXPECT_EQ(plot.GetFunction().SetAttribute2566(2.5), PAGE_OK);
  EXPECT_EQ(plot.GetTuple().SetCalculationKind(3), PAGE_OK);
  EXPECT_EQ(plot.GetTuple().GetSourceKind(), 7);
  EXPECT_EQ(plot.GetTuple().SetColumnReference(4), PAGE_OK);
  EXPECT_EQ(plot.GetTuple().GetAttribute(2313), 4);

  KGraphAxis& axis = graph.GetCurrentAxis();
  EXPECT_EQ(axis.SetSide3Option(120), PAGE_OK);
  EXPECT_EQ(axis.SelectSide(3), 1);
  EXPECT_EQ(axis.GetAttribute(1059), 120);
  EXPECT_EQ(axis.GetAttribute(1056), 1);
  EXPECT_EQ(axis.GetLine().SetLineType(2), PAGE_OK);
  EXPECT_EQ(axis.GetAttribute(1538), 2);

  KGraphText text(*page_, "Title");
  EXPECT_EQ(text.SetAttribute1299(10, -20), PAGE_OK);
  LONG pair[2];
  EXPECT_EQ(text.GetAttribute1299(pair), PAGE_OK);
  EXPECT_EQ(pair[1], -20);
  // Odd sizes lose their half unit: 1001 / 2 is 500.5 and gives a left edge of -500, and 501 / 2
  // is 250.5 and gives a bottom of -250.
  EXPECT_EQ(text.SetRectFromCenter(0, 0, 1001, 501), PAGE_OK);
  RECT r;
  text.GetRect(&r);
  EXPECT_EQ(r.left, -500);
  EXPECT_EQ(r.bottom, -250);
  KGraphLegend legend(graph, 0, 1, "Legend");
  ASSERT_TRUE(legend.IsValid());
  EXPECT_EQ(legend.GetAttribute(1312), static_cast<PAGEVALUE>(graph.GetHandle()));
  EXPECT_EQ(page_->SetPaperWidth(11000), PAGE_OK);
  EXPECT_EQ(page_->GetPaperWidth(), 11000);
}

TEST_F(GraphTest, AxisRanges) {
  struct {
    // An end at zero moves out by 0.9 of a step: 0 to 100 with a step of 20 starts at -18, while
    // 100 goes up a whole step to 120. Equal ends still get a range, as 5 and 5 become 3 to 7.
    double lo, hi, wantLo, wantHi, step;
  } cases[] = {{0, 100, -18, 120, 20},   {-100, 0, -120, 18, 20}, {-100, -10, -120, 0, 20},
               {5, 5, 3, 7, 1},          {0.5, 2, 0, 4, 1},       {-2, -0.5, -4, -0.1, 1}};
  for (auto& c : cases) {
    double lo = c.lo, hi = c.hi, step = 0;
    KGraphAxis::NiceRange(&lo, &hi, &step);
    EXPECT_DOUBLE_EQ(lo, c.wantLo) << c.lo << " to " << c.hi;
    EXPECT_DOUBLE_EQ(hi, c.wantHi) << c.lo << " to " << c.hi;
    EXPECT_DOUBLE_EQ(step, c.step) << c.lo << " to " << c.hi;
  }
  // Ends that are no numbers, or too far apart, stay as they are.
  for (double bad : {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(), 1e308}) {
    // The step starts at 5, so the 0 expected below must have been written by the call. 1e308 is
    // itself finite, but the distance of 2e308 between the ends is beyond the largest double,
    // about 1.8e308.
    double lo = -bad, hi = bad, step = 5;
    KGraphAxis::NiceRange(&lo, &hi, &step);
    EXPECT_EQ(step, 0) << bad;
  }
  // Equal ends too large for a widening by one get a range around them.
  for (double v : {1e16, -1e16, 3e200}) {
    // Doubles near 1e16 are 2 apart, so adding or subtracting 1 gives 1e16 again and the range
    // would stay empty.
    double lo = v, hi = v, step = 0;
    KGraphAxis::NiceRange(&lo, &hi, &step);
    EXPECT_LT(lo, v) << v;
    EXPECT_GT(hi, v) << v;
    EXPECT_GT(step, 0) << v;
    EXPECT_LE((hi - lo) / step, 10) << v;
  }
  KCommonGraph graph(*page_, 1, 1, 2);
  KGraphAxis& axis = graph.GetCurrentAxis();
  // With TRUE the axis takes the range NiceRange makes of 0 to 100, as the values read back below
  // show.
  ASSERT_EQ(axis.SetRange(0, 100, TRUE), PAGE_OK);
  double min, max, step;
  axis.GetMin(&min);
  axis.GetMax(&max);
  axis.GetTickStep(&step);
  EXPECT_EQ(min, -18);
  EXPECT_EQ(max, 120);
  EXPECT_EQ(step, 20);
  EXPECT_EQ(axis.GetOptions() & 0xF00000, 0x100000) << "automatic range off";
  EXPECT_EQ(axis.SetAutoRange(TRUE), PAGE_OK);
  EXPECT_EQ(axis.GetOptions() & 0xF00000, 0xF00000);
}

// Called for the objects of a walk; a result other than 0 ends it. The client value carries the
// address of the test's counter.
LONG StopAtSecond(PAGEHANDLE, LONG, PAGEVALUE client) {
  int* count = reinterpret_cast<int*>(client);
  return ++*count == 2 ? 1 : 0;
}

TEST_F(GraphTest, EachStepUndoesAndRedoesWithItsText) {
  KCommonGraph* graph = nullptr;
  struct Step {
    const char* text;
    std::function<void()> run;
  };
  // The steps depend on their order: the first makes the graph that the others change, and the
  // redo closing each pass leaves its result on the page for the next.
  std::vector<Step> steps = {
      {"Creating Graph",
       [&] {
         graph = new KCommonGraph(*page_, 1, 1, 2);
         // The page keeps the graph, so the delete at the end of the test frees just the wrapper.
         graph->SetOwnsHandle(FALSE);
       }},
      {"Adding Plot", [&] { graph->AddPlot(new KGraphPlot(1, 2, *graph)); }},
      {"Adding Axis", [&] { graph->AddAxis(new KGraphAxis(1, *graph)); }},
      {"Picking Columns", [&] { graph->GetCurrentPlot().SetDataColumns(0, 1, -2, 2, -2, -2); }},
      {"Editing Title", [&] { graph->GetCurrentAxis().SetTitle("Depth (m)"); }},
      {"Deleting Plot", [&] { graph->ResetPlotSelection(); }},
  };
  for (Step& s : steps) {
    SCOPED_TRACE(s.text);
    std::string before = PageDumpText(page_->GetHandle());
    ASSERT_EQ(Send(PM_SAVEUNDO, 0, reinterpret_cast<LPARAM>(s.text)), PAGE_OK);
    s.run();
    std::string after = PageDumpText(page_->GetHandle());
    // A step that changed nothing would pass the undo check below without testing it.
    EXPECT_NE(before, after);
    char text[128];
    ASSERT_NE(Send(PM_GETUNDOTEXT, sizeof text, reinterpret_cast<LPARAM>(text)), 0);
    EXPECT_STREQ(text, s.text);
    EXPECT_EQ(Send(PM_UNDO), PAGE_OK);
    EXPECT_EQ(PageDumpText(page_->GetHandle()), before);
    // PM_UNDO swaps the page with the saved state, so sending it a second time is the redo.
    EXPECT_EQ(Send(PM_UNDO), PAGE_OK);
    EXPECT_EQ(PageDumpText(page_->GetHandle()), after);
  }
  // A walk through the page wrapper that stops at its second object.
  int count = 0;
  // The counter has to be set first, because setting attribute 293 runs the walk at once.
  page_->SetAttribute(29, reinterpret_cast<PAGEVALUE>(&count));
  EXPECT_EQ(page_->SetAttribute(293, reinterpret_cast<PAGEVALUE>(&StopAtSecond)), PAGE_OK);
  EXPECT_EQ(count, 2);
  delete graph;
}

}  // namespace
