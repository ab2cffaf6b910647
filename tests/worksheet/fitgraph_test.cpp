// The Regression Wizard's graphs: a fit finished with "Create new graph"
// makes a graph page with the curve's and the data's plots; "Add curve to"
// adds the curve to a graph of the followed page and widens, never narrows,
// its axes; a surface is an unfilled mesh.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "engines/curvefit/curvefit.h"
#include "engines/page/page_draw.h"
#include "equations/KFitCurve.h"
#include "equations/KFitGuru.h"
#include "equations/KFitSettings.h"
#include "foundation/KWorksheetDataTable.h"
#include "graph/KPageClientItemView.h"
#include "notebook/KNotebookHost.h"
#include "tests/worksheet/item_fixture.h"
#include "worksheet/KRWzdFitGraphFinish.h"

namespace {

namespace cf = vennora::curvefit;

// The x values run from 0.5 to 5, and the tests lean on those two ends: a curve drawn over the
// data must start at 0.5 and stop at 5.
const std::vector<double> kX = {0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 3.5, 4.0, 4.5, 5.0};
const std::vector<double> kY = {2.78, 3.62, 4.41, 5.55, 6.72, 8.28, 10.12, 12.31, 15.14, 18.43};

// The file is read in binary mode so that its line ends reach LoadText unchanged. Nothing here
// checks that it opened; if it did not, the result is an empty string.
std::string ReadStandardLibrary() {
  std::ifstream in(std::string(VENNORA_SOURCE_DIR) + "/engines/curvefit/standard_library.txt", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The buffer starts zeroed, so a call that writes nothing gives an empty string instead of stray
// bytes.
std::string Text(PAGEHANDLE object, LONG id) {
  char buffer[PAGE_TEXT_CHARS] = {};
  PageGetTextAttribute(object, id, buffer, sizeof buffer);
  return buffer;
}

// Handles travel as plain attribute values, hence the cast. The tests pass list 283 for the graphs
// of a page and 583 for the plots of a graph, and read a zero handle as the end of the list: a
// zero at index 2 shows that a graph has no third plot.
PAGEHANDLE Child(PAGEHANDLE object, LONG listId, LONG index) {
  return static_cast<PAGEHANDLE>(PageGetObjectAttribute(object, listId, index));
}

// The worksheet columns of a plot's first column set, dimensions 1 to 3.
std::vector<LONG> PlotColumns(PAGEHANDLE plot, int dimensions) {
  auto tuple = static_cast<PAGEHANDLE>(PageGetObjectAttribute(plot, 833, 0));
  std::vector<LONG> columns;
  for (LONG d = 1; d <= dimensions; ++d) {
    // The tuple remembers a chosen dimension, and the column read on the next line is that
    // dimension's, so the choice has to be set before every read.
    PageSetObjectAttribute(tuple, 2307, d);
    columns.push_back(static_cast<LONG>(PageGetObjectAttribute(tuple, 2312, 0)));
  }
  // Leaves dimension 1 chosen, so that later reads through this tuple do not depend on how far the
  // loop went.
  PageSetObjectAttribute(tuple, 2307, 1);
  return columns;
}

// The axis of a plot's dimension and its range.
PAGEHANDLE AxisOf(PAGEHANDLE plot, LONG dimension) {
  // Choosing the dimension changes the plot itself; the axis is read under that choice, and
  // dimension 1 is chosen again before returning.
  PageSetObjectAttribute(plot, 776, dimension);
  auto axis = static_cast<PAGEHANDLE>(PageGetObjectAttribute(plot, 777, 0));
  PageSetObjectAttribute(plot, 776, 1);
  return axis;
}

// The two bounds come back through the addresses passed as attribute values, so they must be
// doubles. A call that writes nothing leaves the range at 0 to 0.
std::pair<double, double> RangeOf(PAGEHANDLE axis) {
  double lo = 0, hi = 0;
  PageGetObjectAttribute(axis, 1030, reinterpret_cast<PAGEVALUE>(&lo));
  PageGetObjectAttribute(axis, 1031, reinterpret_cast<PAGEVALUE>(&hi));
  return {lo, hi};
}

// Sets up an engine, the standard equations and a guru over the base fixture's worksheet. Most
// tests fill columns with Put, optionally show a page with ShowWithGraphs, run FitAndFinish and
// then inspect the page through its attributes; others call the graph builder directly.
class FitGraph : public worksheet_test::WorksheetItemTest {
 protected:
  void SetUp() override {
    WorksheetItemTest::SetUp();
    // The engine comes first because the guru is constructed with its pointer.
    cf::CfCreateEngine(&engine_, nullptr, 1);
    library_.LoadText("/libraries/STANDARD.KFL", ReadStandardLibrary());
    guru_ = std::make_unique<KFitGuru>(engine_);
    guru_->Init(&library_);
    // The builder is registered outside the fixture, so TearDown has to take it away again or it
    // would stay set for the next test.
    SetFitGraphBuilder(TheRegressionGraphBuilder());
    view_ = dynamic_cast<KDataView*>(worksheet_->GetView());
    ASSERT_NE(view_, nullptr);
    table_ = worksheet_->GetDataTable();
    ASSERT_NE(table_, nullptr);
  }
  void TearDown() override {
    // The page item and its view point at each other. Both links are cut before the view is
    // destroyed, so that neither side follows a pointer to the other during the rest of the
    // teardown.
    if (pageView_) {
      pageView_->GetPageItem()->m_pView = nullptr;
      pageView_->m_pItem = nullptr;
      pageView_.reset();
    }
    SetFitGraphBuilder(nullptr);
    // The guru holds the engine's pointer, so it goes before the engine does. The base class comes
    // last because the view and the table were obtained from its worksheet.
    guru_.reset();
    cf::CfDestroyEngine(engine_, 0);
    WorksheetItemTest::TearDown();
  }

  // Writes from row 0 down, one cell at a time; cells below the last value keep what they held.
  void Put(LONG column, const std::vector<double>& values) {
    for (size_t r = 0; r < values.size(); ++r) {
      KCellValue cell;
      cell.SetNumber(values[r]);
      table_->PutCells(static_cast<LONG>(r), column, &cell, 1);
    }
  }
  // Row and column count from 0. A cell that holds no number gives NaN, which fails both EXPECT_EQ
  // and EXPECT_NEAR, so an empty cell cannot pass for a value.
  double Cell(LONG row, LONG column) {
    KCellValue cell;
    table_->GetCells(row, column, &cell, 1);
    return cell.IsNumber() ? cell.GetDouble() : std::nan("");
  }

  // The growth equation fitted to columns 1 and 2, the graph page's choices
  // made, and the wizard finished.
  void FitAndFinish(bool create, bool add, bool extend, CView* page = nullptr, int graph = -1) {
    // The pages are visited in the wizard's order. A failed ASSERT leaves just this helper, not
    // the test that called it, so the test's later checks still run and may report further
    // failures.
    KFitGuru& g = *guru_;
    g.SwitchDataView(table_);
    g.SetViews(view_, page);
    ASSERT_TRUE(g.SelectEquation("Exponential Growth", "Growth, Single, 2 Parameter"));
    ASSERT_TRUE(g.GoToPage(KFitGuru::kPageVariables));
    ASSERT_TRUE(g.TakeSheetSelection(0, 0, 1));
    ASSERT_TRUE(g.GoToPage(KFitGuru::kPageFit));
    ASSERT_TRUE(g.GoToPage(KFitGuru::kPageResults));
    ASSERT_TRUE(g.GoToPage(KFitGuru::kPageGraph));
    g.SelectColumnSet(KFitGuru::kSetGraph);
    g.SetCheck(KFitGuru::kCheckAddPlot, add);
    g.SetCheck(KFitGuru::kCheckCreateGraph, create);
    g.SetCheck(KFitGuru::kCheckExtendToAxes, extend);
    // The default of -1 leaves the guru's own choice of graph as it is.
    if (graph >= 0) g.SetAddPlotGraphIndex(graph);
    ASSERT_TRUE(g.Finish());
  }

  // The curve's x column of the last finish.
  LONG CurveX() { return static_cast<LONG>(guru_->Set(KFitGuru::kSetCurveColumns).codes.at(0)); }

  // A new page in a view of its own (pageView_), with two scatter graphs of
  // the columns.
  KPageClientItem* ShowWithGraphs(const std::vector<uint32_t>& columns, PAGEHANDLE graphs[2]) {
    KPageClientItem* page = NewPage();
    if (!page) return nullptr;
    // The view is kept in the fixture because the page refers to it after this function returns;
    // TearDown undoes that link.
    pageView_ = std::make_unique<KPageClientItemView>();
    page->AttachView(pageView_.get());
    // This is an EXPECT because ASSERT macros cannot be used in a function that returns a value.
    EXPECT_EQ(pageView_->CreatePageWindow("Notebook!Graph Page 1", FALSE, nullptr), 0);
    KGraphPage wrapper;
    wrapper.FromHandle(page->GetPage());
    for (int i = 0; i < 2; ++i) {
      KRWzdFitGraphFinish builder(table_);
      builder.SetPlotColumns(columns, {}, {});
      builder.SetDataFormat(3);
      builder.SetGraphStyle(1);
      std::unique_ptr<KGraphGraph> made(builder.BuildGraph(wrapper));
      // The last part of the condition is what inserts the graph into the page. It is reached only
      // with a valid graph, and a failed insertion leaves the handle with the wrapper.
      if (!made || !made->IsValid() || wrapper.SetAttribute(267, static_cast<PAGEVALUE>(made->GetHandle())) != PAGE_OK)
        return nullptr;
      // From here the graph belongs to the page. Without this the wrapper, which is destroyed at
      // the end of the pass, would still count as the owner of the handle stored in graphs.
      made->SetOwnsHandle(FALSE);
      graphs[i] = made->GetHandle();
    }
    return page;
  }

  // A scatter of columns 1 and 2 built on a new page (null when no page can
  // be made); the graph is not inserted into the page.
  std::unique_ptr<KGraphGraph> ScatterOnNewPage() {
    // Since the graph is not on the page, the caller must keep the returned object for as long as
    // it uses handles taken from it. Callers test for both null and an invalid graph.
    KPageClientItem* page = NewPage();
    if (!page) return nullptr;
    KGraphPage wrapper;
    wrapper.FromHandle(page->GetPage());
    KRWzdFitGraphFinish builder(table_);
    builder.SetPlotColumns({0, 1}, {}, {});
    builder.SetDataFormat(3);
    builder.SetGraphStyle(1);
    return std::unique_ptr<KGraphGraph>(builder.BuildGraph(wrapper));
  }

  // The last graph page made for the worksheet.
  KPageClientItem* ResultPage() {
    // Looked up afresh on each call, so the answer changes once another page is made. A caller
    // that compares pages must keep the earlier pointer first.
    const std::vector<KItem*>& pages = worksheet_->GetAttachedPages();
    return pages.empty() ? nullptr : dynamic_cast<KPageClientItem*>(pages.back());
  }

  cf::CfEngine* engine_ = nullptr;
  // The guru is given this object's address in SetUp, so the library has to outlive it; TearDown
  // resets the guru while the library still exists.
  KTextEquationLibrary library_;
  std::unique_ptr<KFitGuru> guru_;
  KDataView* view_ = nullptr;
  // Null unless the test called ShowWithGraphs.
  std::unique_ptr<KPageClientItemView> pageView_;
  // Borrowed from the worksheet, like view_, and not freed here.
  KDataTable* table_ = nullptr;
};

// The program's page templates: a notebook holding a "Normal" page whose
// paper is 9 by 12 inches.
struct Templates : KNotebookHost {
  // Builds the page in one notebook, saves it and opens the file in a second one, which is what
  // GetPageTemplateDoc hands out. The object becomes the notebook host only if every step
  // succeeded, so a test must check GetNotebookHost before relying on the template.
  Templates() {
    // Both documents are members of this object, so they must not delete themselves when they are
    // closed.
    source.m_bAutoDelete = FALSE;
    notebook.m_bAutoDelete = FALSE;
    const char* tmp = std::getenv("VENNORA_TEST_TMP");
    path = std::string(tmp ? tmp : "/tmp") + "/fitgraph_templates.KNB";
    KItem* normal = nullptr;
    if (!source.OnNewDocument() || !source.CreateItem(NBE_GRAPH_PAGE, "Normal", TRUE, &normal, FALSE)) return;
    // Paper sizes are in thousandths of an inch: 9 inches is 9000 and 12 inches is 12000.
    PageSetPageAttribute(dynamic_cast<KPageClientItem*>(normal)->GetPage(), 257, 9000);
    PageSetPageAttribute(dynamic_cast<KPageClientItem*>(normal)->GetPage(), 258, 12000);
    if (source.SaveAs(path.c_str()) && notebook.OnOpenDocument(path.c_str())) SetNotebookHost(this);
  }
  ~Templates() override {
    // The host is withdrawn before its notebook closes, so that no one can ask for a template
    // document that is already closed. The file is removed after both documents are done with it.
    SetNotebookHost(nullptr);
    notebook.OnCloseDocument();
    source.OnCloseDocument();
    std::filesystem::remove(path);
  }
  KNotebookDoc* GetPageTemplateDoc() override { return &notebook; }
  KNotebookDoc source, notebook;
  std::string path;
};

// Data of several y columns against one x keeps a curve for each column.
TEST_F(FitGraph, FittedDataOfSeveralColumnsKeepsEveryCurve) {
  // Columns 1 to 3 hold the same values, so the curves are told apart by their column numbers and
  // not by their data.
  for (LONG c : {0, 1, 2, 3}) Put(c, c == 0 ? kX : kY);
  KPageClientItem* page = NewPage();
  ASSERT_NE(page, nullptr);
  KGraphPage wrapper;
  wrapper.FromHandle(page->GetPage());
  KRWzdFitGraphFinish data(table_);
  data.SetPlotColumns({0, 1, 2, 3}, {}, {});
  data.SetDataFormat(5);
  data.SetGraphStyle(5);
  data.SetCalculations(0, 0, 0);
  std::unique_ptr<KGraphGraph> graph(data.BuildGraph(wrapper));
  ASSERT_TRUE(graph && graph->IsValid());
  const PAGEHANDLE plot = Child(graph->GetHandle(), 583, 0);
  std::vector<LONG> ys;
  // Runs until the first zero handle instead of to a fixed count, so a surplus curve would show up
  // in ys as well as a lost one.
  for (LONG i = 0;; ++i) {
    auto tuple = static_cast<PAGEHANDLE>(PageGetObjectAttribute(plot, 843, i));
    if (!tuple) break;
    // Dimension 2 is y; the x column is shared and would not tell the curves apart.
    PageSetObjectAttribute(tuple, 2307, 2);
    ys.push_back(static_cast<LONG>(PageGetObjectAttribute(tuple, 2312, 0)));
  }
  EXPECT_EQ(ys, (std::vector<LONG>{1, 2, 3}));
}

// Runs the whole wizard with "Create new graph" and checks the page it leaves: one graph, the
// curve as its first plot, the fitted data as its second, both on one x axis.
TEST_F(FitGraph, NewGraphHoldsTheCurveAndTheFittedData) {
  Put(0, kX);
  Put(1, kY);
  Templates templates;
  // Fails here if the template notebook could not be written or reopened, before the paper width
  // check below could give a misleading result.
  ASSERT_EQ(GetNotebookHost(), &templates);
  FitAndFinish(true, false, false);
  KPageClientItem* page = ResultPage();
  ASSERT_NE(page, nullptr) << "a new graph page";
  EXPECT_EQ(WorksheetOf(page), worksheet_);
  EXPECT_EQ(PageGetPageAttribute(page->GetPage(), 257, 0), 9000) << "made from the Normal template";
  const PAGEHANDLE graph = Child(page->GetPage(), 283, 0);
  ASSERT_NE(graph, 0u);
  EXPECT_EQ(Child(page->GetPage(), 283, 1), 0u) << "one graph";
  EXPECT_EQ(PageGetObjectAttribute(graph, 513, 0), 1) << "two-dimensional";
  EXPECT_EQ(Text(graph, 512), "Graph 1");
  const PAGEHANDLE curve = Child(graph, 583, 0), data = Child(graph, 583, 1);
  ASSERT_NE(curve, 0u);
  ASSERT_NE(data, 0u);
  EXPECT_EQ(Child(graph, 583, 2), 0u);
  EXPECT_EQ(Text(curve, 768), "Plot 1, Regression");
  EXPECT_EQ(Text(data, 768), "Plot 2, Regression");
  // The curve went to the first empty columns.
  const std::vector<uint32_t> curveCodes = guru_->Set(KFitGuru::kSetCurveColumns).codes;
  // Columns 0 and 1 hold the data, so the first empty ones are 2 and 3, counted from 0.
  ASSERT_EQ(curveCodes, (std::vector<uint32_t>{2, 3}));
  EXPECT_EQ(PlotColumns(curve, 2), (std::vector<LONG>{2, 3}));
  EXPECT_EQ(PlotColumns(data, 2), (std::vector<LONG>{0, 1}));
  EXPECT_EQ(PageGetObjectAttribute(curve, 832, 0), 2);
  EXPECT_EQ(PageGetObjectAttribute(curve, 792, 0), 1) << "drawn as a line";
  for (const PAGEHANDLE plot : {curve, data}) {
    EXPECT_EQ(PageGetObjectAttribute(plot, 786, 0), 0) << "no function left chosen";
    EXPECT_EQ(PageGetObjectAttribute(plot, 1537, 0), 10) << "the plot's own line";
  }
  // The curve over the data's range, inside the axes.
  EXPECT_EQ(Cell(0, 2), 0.5);
  // The curve fills rows 0 to 256, that is 257 points with 256 steps between them; from 0.5 to 5 a
  // step is about 0.0176.
  EXPECT_NEAR(Cell(256, 2), 5, 1e-12);
  // The fitted equation is a * exp(b * x). At x = 5 it gives about 2.4278 * exp(2.0307) = 18.50,
  // close to the last measured value of 18.43.
  EXPECT_NEAR(Cell(256, 3), 2.427820493046 * std::exp(0.406142679105 * 5), 1e-5);
  const auto [xLow, xHigh] = RangeOf(AxisOf(data, 1));
  EXPECT_LE(xLow, 0.5);
  EXPECT_GE(xHigh, 5);
  // Both bits under this mask are clear on an axis with a fixed range; an axis that follows the
  // data has them set.
  EXPECT_EQ(PageGetObjectAttribute(AxisOf(data, 1), 1027, 0) & 0xC00000, 0) << "x fixed at the data's range";
  EXPECT_NE(PageGetObjectAttribute(AxisOf(data, 2), 1027, 0) & 0xC00000, 0) << "y follows the data";
  EXPECT_EQ(AxisOf(curve, 1), AxisOf(data, 1)) << "one x axis";
}

// Adds curves to the second of two graphs, first over the data and then extended, and checks that
// the axis range grows when needed and stays otherwise. The first graph has to remain untouched.
TEST_F(FitGraph, CurveAddedToTheChosenGraphWidensItsAxesOnly) {
  Put(0, kX);
  Put(1, kY);
  // A page with two graphs, the second's x axis fixed from 0 to 100.
  PAGEHANDLE graphs[2] = {};
  KPageClientItem* page = ShowWithGraphs({0, 1}, graphs);
  ASSERT_NE(page, nullptr);
  KPageClientItemView& pageView = *pageView_;
  const PAGEHANDLE target = graphs[1], points = Child(target, 583, 0);
  KGraphAxis x;
  // The axis belongs to the graph; the wrapper just borrows its handle, and Release lets go of it
  // again once the range is set.
  x.Attach(AxisOf(points, 1), page->GetPage());
  ASSERT_EQ(x.SetRange(0, 100, FALSE), PAGE_OK);
  x.Release();
  // Attribute 282 is the page's selected object. The guru works out the preselected graph from it,
  // so it is set before SetViews.
  PageSetPageAttribute(page->GetPage(), 282, static_cast<PAGEVALUE>(points));
  EXPECT_EQ(pageView.GetDataView(), view_) << "the page's worksheet";
  guru_->SetViews(view_, &pageView);
  EXPECT_EQ(guru_->ListGraphs().size(), 2u);
  EXPECT_EQ(guru_->GetAddPlotGraphIndex(), 1) << "the selected plot's graph";

  // The data spans 0.5 to 5, well inside 0 to 100, so an axis refitted to the curve would show up
  // as a narrower range below.
  FitAndFinish(false, true, false, &pageView, 1);
  ASSERT_NE(Child(target, 583, 1), 0u) << "the curve joined the chosen graph";
  EXPECT_EQ(Child(graphs[0], 583, 1), 0u);
  EXPECT_EQ(Text(Child(target, 583, 1), 768), "Plot 2, Regression");
  EXPECT_EQ(RangeOf(AxisOf(points, 1)), std::make_pair(0.0, 100.0)) << "never narrowed";
  EXPECT_EQ(Cell(0, CurveX()), 0.5) << "without extending: the data's range";
  EXPECT_NEAR(Cell(256, CurveX()), 5, 1e-12);

  // Extending: the curve runs over the axis; a bound beyond the axis widens it.
  guru_->SetFitGraphDataRange(-50, MissingValue(), MissingValue(), MissingValue());
  FitAndFinish(false, true, true, &pageView, 1);
  // Index 0 is the points and index 1 the curve of the first finish, so this one is the third
  // plot.
  EXPECT_NE(Child(target, 583, 2), 0u);
  // The axis was 0 to 100 and the low bound is -50, so the union is -50 to 100. The curve then
  // covers that range, in 256 steps of about 0.586.
  EXPECT_EQ(RangeOf(AxisOf(points, 1)), std::make_pair(-50.0, 100.0));
  EXPECT_EQ(Cell(0, CurveX()), -50);
  EXPECT_NEAR(Cell(256, CurveX()), 100, 1e-9);

  // No graph chosen on a page without graphs: nothing is added.
  guru_->SetFitGraphDataRange(MissingValue(), MissingValue(), MissingValue(), MissingValue());
  double bounds[4] = {MissingValue(), MissingValue(), MissingValue(), MissingValue()};
  // The page holds two graphs, so index 5 names none of them and the builder has to refuse.
  guru_->SetAddPlotGraphIndex(5);
  EXPECT_FALSE(TheRegressionGraphBuilder()->AddCurveToGraph(*guru_, bounds));
  guru_->SetViews(view_, nullptr);
  EXPECT_FALSE(TheRegressionGraphBuilder()->AddCurveToGraph(*guru_, bounds)) << "no page view";
}

// An axis that follows the data is fixed where it was drawn, so the graph
// keeps the look it had; extending, the curve spans that range.
TEST_F(FitGraph, CurveAddedToAGraphThatFollowsTheDataKeepsItsRange) {
  Put(0, kX);
  Put(1, kY);
  PAGEHANDLE graphs[2] = {};
  KPageClientItem* page = ShowWithGraphs({0, 1}, graphs);
  ASSERT_NE(page, nullptr);
  for (const bool extend : {false, true}) {
    SCOPED_TRACE(extend ? "extending" : "over the data");
    // Each pass takes a graph of its own, because adding a curve fixes the x axis and the second
    // pass needs one that still follows the data.
    const PAGEHANDLE target = graphs[extend ? 1 : 0], points = Child(target, 583, 0);
    const PAGEHANDLE x = AxisOf(points, 1);
    ASSERT_EQ(PageGetObjectAttribute(x, 1027, 0) & 0xC00000, 0xC00000) << "x follows the data";
    double lo = 0, hi = 0;
    // The drawn range has to be read before the fit, which fixes the axis; it is what the fixed
    // range is compared with afterwards.
    ASSERT_EQ(PageGetAxisDrawnRange(x, &lo, &hi), PAGE_OK);
    PageSetPageAttribute(page->GetPage(), 282, static_cast<PAGEVALUE>(points));
    guru_->SetViews(view_, pageView_.get());
    FitAndFinish(false, true, extend, pageView_.get(), extend ? 1 : 0);
    ASSERT_NE(Child(target, 583, 1), 0u) << "the curve joined the graph";
    EXPECT_EQ(PageGetObjectAttribute(x, 1027, 0) & 0xC00000, 0) << "fixed";
    EXPECT_EQ(RangeOf(x), std::make_pair(lo, hi));
    // Over the data the curve starts at the first x, 0.5; extended, it starts where the axis was
    // drawn to start.
    EXPECT_EQ(Cell(0, CurveX()), extend ? lo : 0.5);
    EXPECT_NEAR(Cell(256, CurveX()), extend ? hi : 5, 1e-9);
  }
}

// Roles come from the selected plot when the Variables page is entered, so the test enters that
// page twice: once with nothing selected and once with a plot chosen.
TEST_F(FitGraph, VariablesComeFromThePlotSelectedOnThePage) {
  // The columns are swapped, y first, so that roles really taken from the plot differ from the
  // plain left-to-right order.
  Put(0, kY);
  Put(1, kX);
  PAGEHANDLE graphs[2] = {};
  KPageClientItem* page = ShowWithGraphs({1, 0}, graphs);
  ASSERT_NE(page, nullptr);
  KFitGuru& g = *guru_;
  g.SwitchDataView(table_);
  g.SetViews(view_, pageView_.get());
  ASSERT_TRUE(g.SelectEquation("Exponential Growth", "Growth, Single, 2 Parameter"));
  // Nothing selected: no roles from the page.
  ASSERT_TRUE(g.GoToPage(KFitGuru::kPageVariables));
  EXPECT_TRUE(g.Set(KFitGuru::kSetVariables).codes.empty());
  // Goes back a page so that the Variables page is entered anew, now with a selection to read.
  ASSERT_TRUE(g.GoToPage(KFitGuru::kPageEquation));
  PageSetPageAttribute(page->GetPage(), 282, static_cast<PAGEVALUE>(Child(graphs[1], 583, 0)));
  ASSERT_TRUE(g.GoToPage(KFitGuru::kPageVariables));
  EXPECT_EQ(g.GetDatasetTypeIndex(), kDatasetXYPair) << "the plot's type";
  EXPECT_EQ(g.Set(KFitGuru::kSetVariables).codes, (std::vector<uint32_t>{1, 0}));
  ASSERT_TRUE(g.GoToPage(KFitGuru::kPageFit));
  // Codes count columns from 0 while the equation text counts from 1, so code 1 for x becomes
  // col(2) and code 0 for y becomes col(1).
  EXPECT_EQ(g.GetBoundVariables(), "x = col(2)\r\ny = col(1)\r\n");
}

// A new graph's axes: dates give a date axis labelled by the dates' span,
// a text among the values a category axis.
TEST_F(FitGraph, DateAndTextColumnsGiveDateAndCategoryAxes) {
  for (LONG r = 0; r < 12; ++r) {
    KCellValue date;
    date.SetNumber(45000 + 30.0 * r);  // a year of months
    // A date is a number whose mark byte says so. The byte is set in place after SetNumber, so the
    // mark stands whatever that call wrote there.
    const_cast<BYTE*>(date.GetBytes())[14] = KCellValue::MarkDate;
    table_->PutCells(r, 0, &date, 1);
    KCellValue value;
    value.SetNumber(r);
    table_->PutCells(r, 1, &value, 1);
  }
  KCellValue text;
  text.SetText("n/a");
  // Replaces one of the twelve numbers, so the column is a mixture: eleven numbers and a single
  // text are enough for a category axis.
  table_->PutCells(5, 1, &text, 1);
  std::unique_ptr<KGraphGraph> graph = ScatterOnNewPage();
  ASSERT_TRUE(graph && graph->IsValid());
  const PAGEHANDLE plot = graph->GetCurrentPlot().GetHandle();
  const PAGEHANDLE x = AxisOf(plot, 1), y = AxisOf(plot, 2);
  EXPECT_EQ(PageGetObjectAttribute(x, 1025, 0), 8) << "dates";
  EXPECT_NE(PageGetObjectAttribute(x, 1040, 0) & 0x800, 0);
  PageSetObjectAttribute(x, 1034, 2);
  EXPECT_NE(Text(x, 1139), " ") << "a span of days labels dates";
  // A single blank is what the label text holds when that part is not shown; the dates lie 30 days
  // apart, so times would add nothing.
  EXPECT_EQ(Text(x, 1140), " ") << "no times";
  EXPECT_EQ(PageGetObjectAttribute(y, 1025, 0), KGraphAxis::kCategoryScale) << "a text among the values makes a category axis, not a date one";
}

// Dates typed in the worksheet (1/5/2026 and on) give a date axis as well,
// as they do in a graph of the Graph Wizard.
TEST_F(FitGraph, TypedDatesGiveADateAxis) {
  for (LONG r = 0; r < 3; ++r) {
    // Gives 5, 6 and 7 January 2026, made by the shared helper instead of by setting the mark byte
    // by hand.
    const KCellValue date = worksheet_test::TypedDate(2026, 1, static_cast<WORD>(5 + r));
    table_->PutCells(r, 0, &date, 1);
  }
  Put(1, {1, 2, 3});
  std::unique_ptr<KGraphGraph> graph = ScatterOnNewPage();
  ASSERT_TRUE(graph && graph->IsValid());
  const PAGEHANDLE x = AxisOf(graph->GetCurrentPlot().GetHandle(), 1);
  EXPECT_EQ(PageGetObjectAttribute(x, 1025, 0), 8) << "dates";
  EXPECT_NE(PageGetObjectAttribute(x, 1040, 0) & 0x800, 0);
}

// Sets up the guru by hand and calls the builder directly, without running a fit, so the test
// covers the graph alone: its attributes first, then the drawn pixels.
TEST_F(FitGraph, SurfaceIsAnUnfilledMesh) {
  // z = x + 2y on a 3 x 2 grid.
  Put(0, {1, 2, 3, 1, 2, 3});
  Put(1, {1, 1, 1, 2, 2, 2});
  Put(2, {3, 4, 5, 5, 6, 7});
  // The equation is given as text because the test needs two independent variables, which make the
  // guru's dimension 3. The data obeys it exactly with a = 1 and b = 2: the last row is 3 + 2 * 2
  // = 7.
  cf::CfSetText(engine_,
                "[Variables]\r\nx = col(1)\r\ny = col(2)\r\nz = col(3)\r\n[Initial Parameters]\r\na = 1\r\nb = 1\r\n"
                "[Equation]\r\nf = a*x+b*y\r\nfit f to z\r\n[Constraints]\r\n[Options]\r\n");
  ASSERT_EQ(cf::CfParse(engine_), 0);
  KFitGuru& g = *guru_;
  g.SwitchDataView(table_);
  g.SetViews(view_, nullptr);
  ASSERT_EQ(g.GetDimension(), 3);
  g.SetDatasetTypeIndex(kDatasetXYZ);
  g.SelectColumnSet(KFitGuru::kSetVariables);
  for (uint32_t c = 0; c < 3; ++c) ASSERT_TRUE(g.AssignColumn(static_cast<int>(c), c));
  g.SelectColumnSet(KFitGuru::kSetCurveColumns);
  // The surface goes to columns 4 to 6, clear of the data in 0 to 2, so the plots can be told
  // apart by their columns. The next statement fills them with a copy of the data in place of a
  // computed surface.
  for (uint32_t c = 0; c < 3; ++c) ASSERT_TRUE(g.AssignColumn(static_cast<int>(c), 4 + c, "c"));
  // The fitted surface on a grid.
  for (LONG c = 0; c < 3; ++c) Put(4 + c, {Cell(0, c), Cell(1, c), Cell(2, c), Cell(3, c), Cell(4, c), Cell(5, c)});
  // Four missing values mean that no bound is set for either x or y.
  double bounds[4] = {MissingValue(), MissingValue(), MissingValue(), MissingValue()};
  ASSERT_TRUE(TheRegressionGraphBuilder()->CreateResultGraph(g, bounds));
  const PAGEHANDLE graph = Child(ResultPage()->GetPage(), 283, 0);
  EXPECT_EQ(PageGetObjectAttribute(graph, 513, 0), 2) << "three-dimensional";
  const PAGEHANDLE mesh = Child(graph, 583, 0), data = Child(graph, 583, 1);
  ASSERT_NE(data, 0u);
  EXPECT_EQ(PageGetObjectAttribute(mesh, 769, 0), 6);
  EXPECT_EQ(PageGetObjectAttribute(mesh, 2056, 0), 2);
  EXPECT_EQ(static_cast<DWORD>(PageGetObjectAttribute(mesh, 2051, 0)), 0xFF000000u) << "no fill";
  EXPECT_EQ(PlotColumns(mesh, 3), (std::vector<LONG>{4, 5, 6}));
  EXPECT_EQ(PlotColumns(data, 3), (std::vector<LONG>{0, 1, 2}));
  EXPECT_EQ(PageGetObjectAttribute(data, 769, 0), 5) << "3-D scatter";
  EXPECT_EQ(Text(mesh, 768), "Plot 1, Regression");
  EXPECT_EQ(Text(data, 768), "Plot 2, Regression");
  // Drawn so: a mesh of lines, without colours.
  LONG w = 0, h = 0;
  PageGetPaperSize(ResultPage()->GetPage(), &w, &h);
  // A twentieth of the paper size in thousandths of an inch is 50 pixels per inch, the resolution
  // passed to PageDrawToCairo. The two have to change together.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w / 20, h / 20);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  PageDrawToCairo(ResultPage()->GetPage(), cr, 50);
  cairo_destroy(cr);
  // Cairo requires a flush before the pixels of a surface are read directly.
  cairo_surface_flush(s);
  int coloured = 0;
  for (int y = 0; y < cairo_image_surface_get_height(s); ++y) {
    // Rows are found by the stride, which is in bytes and may be larger than the width times four.
    const auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s));
    for (int x = 0; x < cairo_image_surface_get_width(s); ++x) {
      const int red = (row[x] >> 16) & 0xFF, green = (row[x] >> 8) & 0xFF, blue = row[x] & 0xFF;
      // Adds 1 for a pixel whose strongest and weakest channels differ by more than 48. Black,
      // white and greys give 0, while red 200 with green and blue 100 gives 100 and is counted;
      // slight tints are let through.
      coloured += std::max({red, green, blue}) - std::min({red, green, blue}) > 48;
    }
  }
  cairo_surface_destroy(s);
  EXPECT_EQ(coloured, 0);

  // X Y Z Replicates: the new page stays without a graph.
  g.SetDatasetTypeIndex(11);
  ASSERT_EQ(g.GetDatasetFormat(), 64);
  // Kept so that the check below can tell a new page from the one made earlier in this test.
  KPageClientItem* before = ResultPage();
  ASSERT_TRUE(TheRegressionGraphBuilder()->CreateResultGraph(g, bounds));
  ASSERT_NE(ResultPage(), before);
  // The call succeeds and makes a page even for this format, but the page's graph count stays 0.
  EXPECT_EQ(PageGetPageAttribute(ResultPage()->GetPage(), 318, 0), 0);
}

}  // namespace
