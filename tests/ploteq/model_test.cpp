// The plotting model: the points it writes into worksheet columns, their
// titles, the graphs it makes, validation, parameters and the root finder.
#include <cmath>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engines/grid/gridwnd.h"
#include "engines/page/page_draw.h"
#include "equations/EquationPicture.h"
#include "equations/KRootFinder.h"
#include "graph/KPageClientItem.h"
#include "graph/KPageClientItemView.h"
#include "recorder/CRecorder.h"
#include "tests/ploteq/ploteq_fixture.h"

namespace {

using ploteq_test::PlotTest;

TEST_F(PlotTest, DefaultEquationFillsTwoNewColumnsAndMakesAGraphPage) {
  KFunctionPlotObj& m = Model();
  m.EquationRHS = "2*x";
  m.SetXIntervals(100);
  ASSERT_EQ(m.Plot(), 0);
  for (LONG row : {0, 1, 50, 100}) {
    EXPECT_NEAR(Cell(row, 0), row * 0.05, 1e-12) << row;
    EXPECT_NEAR(Cell(row, 1), 2 * row * 0.05, 1e-12) << row;
  }
  EXPECT_TRUE(std::isnan(Cell(101, 0)));
  EXPECT_EQ(Title(0), "x column");
  EXPECT_EQ(Title(1), "y column");
  EXPECT_EQ(Pages(), 1);
  EXPECT_EQ(builder_.last.style, 201);
  EXPECT_EQ(builder_.last.dataFormat, 3);
  EXPECT_EQ(builder_.last.columns, (std::vector<uint32_t>{0, 1}));
  // The columns were resolved for this run only: the next takes fresh ones,
  // and its titles do not repeat the taken ones.
  EXPECT_EQ(m.XColumn, KFunctionPlotObj::kFirstEmpty);
  ASSERT_EQ(m.Plot(), 0);
  EXPECT_NEAR(Cell(100, 3), 10.0, 1e-12);
  EXPECT_EQ(Title(2), "x column 1");
  EXPECT_EQ(Title(3), "y column 1");
  EXPECT_EQ(Pages(), 2);
}

// The page a plot makes comes to the front as the current item with its new
// graph selected, as the focus and a click leave a page: what the user does
// next on the page (Add Plot, the Regression Wizard) aims at that graph.
TEST_F(PlotTest, TheMadePageIsCurrentWithItsGraphSelected) {
  KFunctionPlotObj& m = Model();
  ASSERT_EQ(m.Plot(), 0);
  const PAGEHANDLE graph = m.GetGraphToAddTo();
  ASSERT_NE(graph, 0u);
  auto* page = dynamic_cast<KPageClientItem*>(doc_->GetCurrentItem());
  ASSERT_NE(page, nullptr) << "the new page is current";
  EXPECT_EQ(doc_->GetCurrentPageItem(), page);
  EXPECT_EQ(static_cast<PAGEHANDLE>(PageGetPageAttribute(page->GetPage(), 282, 0)), graph);
}

TEST_F(PlotTest, SurfaceRowsRunYFastest) {
  KFunctionPlotObj& m = Model();
  m.Dimension = 2;
  m.YVarName = "y";
  m.EquationRHS = "x+10*y";
  m.SetXIntervals(10);
  m.SetYIntervals(20);
  ASSERT_EQ(m.Plot(), 0);
  EXPECT_EQ(Cell(0, 0), 0.0);
  EXPECT_EQ(Cell(0, 1), 0.0);
  EXPECT_EQ(Cell(1, 0), 0.0);
  EXPECT_DOUBLE_EQ(Cell(1, 1), 0.25);
  EXPECT_DOUBLE_EQ(Cell(21, 0), 0.5);
  EXPECT_DOUBLE_EQ(Cell(230, 2), 5.0 + 50.0);
  EXPECT_TRUE(std::isnan(Cell(231, 0)));
  EXPECT_EQ(Title(1), "y column");
  EXPECT_EQ(Title(2), "z column");
  EXPECT_EQ(builder_.last.style, 1001);
  EXPECT_EQ(builder_.last.columns.size(), 3u);
}

TEST_F(PlotTest, ValidationRefusesWithItsMessage) {
  struct Case {
    const char* what;
    void (*change)(KFunctionPlotObj&);
    const char* message;
  };
  const Case cases[] = {
      {"empty", [](KFunctionPlotObj& m) { m.EquationRHS.clear(); }, "The equation has no right hand side"},
      {"no x", [](KFunctionPlotObj& m) { m.XVarName.clear(); }, "The first independent variable is missing."},
      {"no y", [](KFunctionPlotObj& m) { m.Dimension = 2; }, "The second independent variable is missing."},
      {"range", [](KFunctionPlotObj& m) { m.SetXRange(2, 1); },
       "The range minimum cannot be greater than the range maximum."},
      {"intervals", [](KFunctionPlotObj& m) { m.SetXIntervals(0); },
       "The number of sampling intervals must be a positive integer."},
      {"257", [](KFunctionPlotObj& m) { m.Dimension = 2, m.YVarName = "y", m.SetYIntervals(257); },
       "The number of sampling intervals cannot exceed 256 for each variable."},
      {"same", [](KFunctionPlotObj& m) { m.Dimension = 2, m.YVarName = "x", m.SetYIntervals(5); },
       "The independent variables must have distinct names."},
  };
  for (const Case& c : cases) {
    KFunctionPlotObj m(worksheet_->GetView());
    m.Init();
    c.change(m);
    const size_t before = driver_.boxes().size();
    EXPECT_EQ(m.Plot(), 3) << c.what;
    ASSERT_EQ(driver_.boxes().size(), before + 1) << c.what;
    EXPECT_EQ(driver_.boxes().back().text, c.message) << c.what;
  }
  EXPECT_TRUE(std::isnan(Cell(0, 0)));
  // Equal bounds are a valid range; 256 intervals a side pass, and a curve
  // has no such limit.
  KFunctionPlotObj& m = Model();
  m.CreateGraph = 0;
  m.SetXRange(1, 1);
  m.SetXIntervals(300);
  EXPECT_EQ(m.Plot(), 0);
  EXPECT_EQ(Cell(300, 0), 1.0);
  m.Dimension = 2, m.YVarName = "y";
  m.SetXIntervals(256), m.SetYIntervals(256);
  EXPECT_EQ(m.Plot(), 0);
}

// A range wider than the largest double still gives its points from end to
// end; more points than a worksheet has rows are refused before anything is
// written.
TEST_F(PlotTest, RangesAndCountsAtTheirLimits) {
  KFunctionPlotObj& m = Model();
  m.CreateGraph = 0;
  m.EquationRHS = "x/2";
  m.SetXRange(-1e308, 1e308);
  m.SetXIntervals(4);
  ASSERT_EQ(m.Plot(), 0);
  const double expected[] = {-1e308, -5e307, 0, 5e307, 1e308};
  for (LONG row = 0; row < 5; ++row) {
    EXPECT_NEAR(Cell(row, 0), expected[row], 1e293) << row;
    EXPECT_NEAR(Cell(row, 1), expected[row] / 2, 1e293) << row;
  }
  LONG rows = 0, columns = 0;
  table_->GetMaxSize(&rows, &columns);
  m.SetXRange(0, 1);
  for (LONG intervals : {rows, std::numeric_limits<LONG>::max()}) {
    m.SetXIntervals(intervals);
    EXPECT_EQ(m.Plot(), 2) << intervals;
    EXPECT_TRUE(std::isnan(Cell(0, 2))) << intervals;
  }
}

TEST_F(PlotTest, ParametersAndTheLoopVariable) {
  KFunctionPlotObj& m = Model();
  m.m_strParameters = "Var0 = 3\r\n b=\r\nc = abc\r\n = 4\r\na=1\r\na=2\r\n";
  std::map<std::string, double> parsed;
  m.ParseParameters(parsed);
  EXPECT_EQ(parsed, (std::map<std::string, double>{{"Var0", 3}, {"a", 2}, {"c", 0}}));
  m.m_strParameters = "Var0 = 3\r\na=2\r\n";
  m.EquationRHS = "Var0*x+a";
  m.CreateGraph = 0;
  m.SetXIntervals(5);
  // A parameter named Var0 keeps its value: the loop counts in Var1.
  ASSERT_EQ(m.Plot(), 0);
  EXPECT_DOUBLE_EQ(Cell(5, 1), 3 * 5.0 + 2);
  EXPECT_EQ(m.FreeVariableName(), "Var1");
  m.FormatParameters({{"a", 1.5}, {"b", -2}});
  EXPECT_EQ(m.m_strParameters, "a=1.500000\r\nb=-2.000000\r\n");
}

TEST_F(PlotTest, FixedColumnsKeepRowsBeyondTheNewPoints) {
  KFunctionPlotObj& m = Model();
  m.CreateGraph = 0;
  m.XColumn = 4;
  m.ZColumn = 6;
  for (LONG row = 0; row < 20; ++row) Put(row, 6, -1);
  const std::string title = Title(4);
  m.SetXIntervals(10);
  ASSERT_EQ(m.Plot(), 0);
  EXPECT_DOUBLE_EQ(Cell(10, 6), 5.0);
  EXPECT_EQ(Cell(11, 6), -1.0);
  EXPECT_EQ(m.XColumn, 4u);
  // The points and titles written are one undo step: undo puts back what
  // the columns held.
  HWND grid = worksheet_->GetGridWindow();
  char undo[128] = {};
  GridGetUndoText(grid, undo, sizeof undo);
  EXPECT_STREQ(undo, "Plot Equation");
  ::SendMessageA(grid, GRID_MESSAGE, GRIDC_UNDO, 1);
  for (LONG row : {0, 10, 11}) EXPECT_EQ(Cell(row, 6), -1.0) << row;
  EXPECT_TRUE(std::isnan(Cell(0, 4)));
  EXPECT_EQ(Title(4), title);
}

// A plot whose equation cannot be run leaves the worksheet as it was: no
// points of the variable in the first empty column or in a column of the
// user's, and the user's last change still the one Undo takes back.
TEST_F(PlotTest, AFailedPlotLeavesTheWorksheetAsItWas) {
  HWND grid = worksheet_->GetGridWindow();
  GridBeginUndoStep(grid, "Typing");
  for (LONG row = 0; row < 3; ++row) Put(row, 0, row + 1.0);
  GridEndUndoStep(grid);
  KFunctionPlotObj& m = Model();
  m.CreateGraph = 0;
  m.EquationRHS = "nosuchfunction(x)";
  for (uint32_t column : {KFunctionPlotObj::kFirstEmpty, 0u}) {
    SCOPED_TRACE(column);
    m.XColumn = column;
    EXPECT_EQ(m.Plot(), 2);
    EXPECT_EQ(table_->GetColumnCount(), 1);
    for (LONG row = 0; row < 3; ++row) EXPECT_EQ(Cell(row, 0), row + 1.0) << row;
    EXPECT_EQ(table_->GetColumnLength(0), 3);
    EXPECT_TRUE(std::isnan(Cell(0, 1)));
    EXPECT_EQ(Title(1), "");
    char undo[128] = {};
    GridGetUndoText(grid, undo, sizeof undo);
    EXPECT_STREQ(undo, "Typing");
  }
  EXPECT_EQ(Pages(), 0);
}

TEST_F(PlotTest, AddingToTheGraphMadeBeforeChecksItsDimension) {
  KFunctionPlotObj& m = Model();
  EXPECT_EQ(m.AddToGraph, 0);  // no graph page under the model
  ASSERT_EQ(m.Plot(), 0);
  ASSERT_EQ(Pages(), 1);
  const PAGEHANDLE made = m.GetGraphToAddTo();
  ASSERT_NE(made, 0u);
  m.AddToGraph = 1;
  m.CreateGraph = 0;
  m.EquationRHS = "x*x";
  ASSERT_EQ(m.Plot(), 0);
  EXPECT_EQ(builder_.last.targetGraph, made);
  EXPECT_EQ(Pages(), 1);
  // A surface does not go into a graph of curves; a new graph still comes.
  m.Dimension = 2;
  m.YVarName = "y";
  m.SetXIntervals(5), m.SetYIntervals(5);
  m.CreateGraph = 1;
  EXPECT_EQ(m.Plot(), 3);
  EXPECT_TRUE(m.WasDimensionRefused());
  EXPECT_EQ(m.AddToGraph, 0);
  EXPECT_EQ(Pages(), 2);
}

// A graph page open in its view, with a graph of the worksheet's first
// columns built and selected on it, for the model to be opened over.
class PlotOverGraphTest : public PlotTest {
 protected:
  PAGEHANDLE SelectNewGraph(std::vector<uint32_t> columns, LONG dataFormat, LONG style) {
    KPageClientItem* item = NewPage();
    if (!item) return 0;
    auto* frame = new CFrameWnd;  // deletes itself with its window
    view_ = new KPageClientItemView;
    if (!frame->Create(nullptr, "Graph Page 1") ||
        !view_->Create(nullptr, "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 300}, frame, AFX_IDW_PANE_FIRST, nullptr))
      return 0;
    item->AttachView(view_);
    if (view_->CreatePageWindow("Notebook!Graph Page 1", TRUE, nullptr) != 0) return 0;
    page_.FromHandle(view_->GetPage());
    KFunctionGraphRequest request;
    request.columns = std::move(columns);
    request.dataFormat = dataFormat;
    request.style = style;
    std::unique_ptr<KGraphGraph> built(builder_.Build(table_, page_, request));
    if (!built || !built->IsValid()) return 0;
    const PAGEHANDLE graph = built->GetHandle();
    if (page_.SetAttribute(267, static_cast<PAGEVALUE>(graph)) != PAGE_OK) return 0;
    built->SetOwnsHandle(FALSE);
    PageSetPageAttribute(page_.GetHandle(), 282, graph);
    return graph;
  }
  KPageClientItemView* view_ = nullptr;
  KGraphPage page_;
};

// Opened over a page with a surface selected, the model reads the graph's
// ranges without changing the page: a saved notebook stays saved and the
// axes keep their settings.
TEST_F(PlotOverGraphTest, ReadingTheSelectedGraphLeavesThePageUnchanged) {
  for (LONG row = 0; row < 3; ++row)
    for (LONG column = 0; column < 3; ++column) Put(row, column, row + column);
  const PAGEHANDLE graph = SelectNewGraph({0, 1, 2}, 27, 1001);
  ASSERT_NE(graph, 0u);
  std::vector<PAGEVALUE> options;
  for (LONG i = 0; PAGEHANDLE axis = static_cast<PAGEHANDLE>(PageGetGraphAttribute(graph, 584, i)); ++i)
    options.push_back(PageGetObjectAttribute(axis, 1027, 0));
  PageSetPageAttribute(page_.GetHandle(), 304, 0);

  KFunctionPlotObj over(view_);
  ASSERT_TRUE(over.HasGraph());
  EXPECT_EQ(over.CheckGraphType(), 3);
  over.TakeRangeFromGraph();
  EXPECT_EQ(PageGetPageAttribute(page_.GetHandle(), 304, 0), 0);
  // The x range is the one the surface's x axis is drawn at (its data's),
  // not the ends it keeps.
  double lo = 0, hi = 0;
  ASSERT_EQ(PageGetAxisDrawnRange(static_cast<PAGEHANDLE>(PageGetGraphAttribute(graph, 584, 0)), &lo, &hi), PAGE_OK);
  EXPECT_LT(hi, 10);
  EXPECT_DOUBLE_EQ(over.GetXMin(), lo);
  EXPECT_DOUBLE_EQ(over.GetXMax(), hi);
  for (LONG i = 0; i < static_cast<LONG>(options.size()); ++i)
    EXPECT_EQ(PageGetObjectAttribute(static_cast<PAGEHANDLE>(PageGetGraphAttribute(graph, 584, i)), 1027, 0), options[i]);
}

// Over a selected graph whose x axis follows the data, the x range is the
// one the axis is drawn at, so the curve spans the graph as shown, not the
// ends the axis keeps for when it is fixed.
TEST_F(PlotOverGraphTest, TheXRangeIsWhereTheAutomaticAxisIsDrawn) {
  for (LONG row = 0; row < 4; ++row) Put(row, 0, 101 + row), Put(row, 1, row * row);
  const PAGEHANDLE graph = SelectNewGraph({0, 1}, 3, 201);
  ASSERT_NE(graph, 0u);
  const PAGEHANDLE plot = static_cast<PAGEHANDLE>(PageGetGraphAttribute(graph, 583, 0));
  PageSetPlotAttribute(plot, 776, 1);
  const PAGEHANDLE axis = static_cast<PAGEHANDLE>(PageGetPlotAttribute(plot, 777, 0));
  double kept = 0, lo = 0, hi = 0;
  PageGetAxisAttribute(axis, 1031, reinterpret_cast<PAGEVALUE>(&kept));
  ASSERT_EQ(PageGetAxisDrawnRange(axis, &lo, &hi), PAGE_OK);
  ASSERT_LE(lo, 101);
  ASSERT_GE(hi, 104);
  ASSERT_LT(kept, 104);  // the kept end would cut the data off

  KFunctionPlotObj over(view_);
  ASSERT_EQ(over.CheckGraphType(), 2);
  over.TakeRangeFromGraph();
  EXPECT_DOUBLE_EQ(over.GetXMin(), lo);
  EXPECT_DOUBLE_EQ(over.GetXMax(), hi);
}

// The solver evaluates in its own context, also after an equation's picture
// (the Library page's preview) was drawn with another since it compiled.
TEST_F(PlotTest, SolverEvaluatesAndFindsRoots) {
  KFunctionPlotObj& m = Model();
  m.m_strParameters = "c=4\r\n";
  m.EquationRHS = "x^2-c";
  ASSERT_EQ(m.PrepareSolver(1), 1);
  std::string error;
  ASSERT_FALSE(equationpicture::DrawEquationPicture("Linear", "[Equation]\r\nf = y0 + a*x\r\nfit f to y\r\n", &error)
                   .empty())
      << error;
  KRootFinder& r = *m.GetRootFinder();
  EXPECT_DOUBLE_EQ(r.Evaluate(3), 5);
  r.SetRange(0, 5, 0);
  r.m_target = 0;
  ASSERT_EQ(r.FindRoots(), 1);
  EXPECT_EQ(r.GetSolutions().substr(0, 1), "2");
  m.EquationRHS = "x+*";
  EXPECT_EQ(m.PrepareSolver(1), 0);
}

TEST_F(PlotTest, RecordsThePlotAsPlotEquationStatements) {
  CRecorder recorder;
  recorder.m_bRecording = 1;
  KFunctionPlotObj& m = Model();
  m.m_strParameters = "a=2\r\n";
  m.EquationRHS = "a*x";
  m.XColumn = 2;
  m.RecordPlot(&recorder);
  const std::string& text = recorder.m_strText;
  EXPECT_NE(text.find("Dim PlotEquation As Object\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Set PlotEquation = ActiveDocument.CurrentDataItem.PlotEquation\r\n"), std::string::npos);
  EXPECT_NE(text.find("PlotEquation.Dimension = 2\r\n"), std::string::npos);
  EXPECT_NE(text.find("PlotEquation.EquationRHS = \"a*x\"\r\n"), std::string::npos);
  EXPECT_NE(text.find("PlotEquation.XRange(0.000000, 5.000000)\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("PlotEquation.SetParameter(\"a\", 2.000000)\r\n"), std::string::npos);
  EXPECT_NE(text.find("PlotEquation.XColumn = 3\r\nPlotEquation.YColumn = 0\r\n"), std::string::npos);
  EXPECT_NE(text.find("PlotEquation.TrigUnit = 0\r\nPlotEquation.Plot\r\n"), std::string::npos);
  recorder.m_strText.clear();
  m.RecordPlot(&recorder);
  EXPECT_EQ(recorder.m_strText.find("Dim "), std::string::npos);
}

}  // namespace

// Sampled values and roots of a few equations against values worked out by
// hand: a cubic with known roots, the sine in degrees and in radians (roots
// on both range ends, also where the value there is off zero by rounding), a root at the range maximum and a double root where
// the curve only touches zero.
TEST_F(PlotTest, SampledPointsAndRootsMatchWorkedValues) {
  struct Case {
    const char* rhs;
    int trigUnit;
    double xMin, xMax;
    int intervals;
    std::vector<std::pair<LONG, double>> cells;  // row, f
    std::vector<double> roots;
  };
  const double pi = std::acos(-1.0);
  const Case cases[] = {
      {"x^3-6*x^2+11*x-6", 0, 0, 5, 50, {{0, -6}, {10, 0}, {25, -0.375}, {50, 24}}, {1, 2, 3}},
      {"sin(x)", 1, 0, 270, 27, {{3, 0.5}, {9, 1}, {27, -1}}, {0, 180}},
      // sin(360) and sin(-180) in degrees come out a few 1e-16 off zero.
      {"sin(x)", 1, 0, 360, 36, {{9, 1}}, {0, 180, 360}},
      {"sin(x)", 1, -180, 0, 18, {{9, -1}}, {-180, 0}},
      {"sin(x)", 0, 0, 5, 100, {{20, std::sin(1.0)}, {100, std::sin(5.0)}}, {0, pi}},
      {"x-5", 0, 0, 5, 10, {{10, 0}}, {5}},
      {"(x-2)^2", 0, 0, 5, 10, {{4, 0}, {5, 0.25}}, {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rhs + std::string(" unit ") + std::to_string(c.trigUnit));
    model_.reset();
    KFunctionPlotObj& m = Model();
    m.EquationRHS = c.rhs;
    m.TrigUnit = c.trigUnit;
    m.SetXRange(c.xMin, c.xMax);
    m.SetXIntervals(c.intervals);
    m.XColumn = 0;
    m.ZColumn = 1;
    m.CreateGraph = 0;
    ASSERT_EQ(m.Plot(), 0);
    for (const auto& [row, f] : c.cells) {
      EXPECT_NEAR(Cell(row, 0), c.xMin + row * (c.xMax - c.xMin) / c.intervals, 1e-9) << row;
      EXPECT_NEAR(Cell(row, 1), f, 1e-9) << row;
    }
    ASSERT_EQ(m.PrepareSolver(1), 1);
    KRootFinder& r = *m.GetRootFinder();
    r.m_target = 0;
    r.SetRange(c.xMin, c.xMax, 0);
    ASSERT_EQ(r.FindRoots(), 1);
    std::vector<double> found;
    std::istringstream lines(r.GetSolutions());
    for (double v; lines >> v;) found.push_back(v);
    ASSERT_EQ(found.size(), c.roots.size()) << r.GetSolutions();
    for (size_t i = 0; i < found.size(); ++i) EXPECT_NEAR(found[i], c.roots[i], 1e-6 * (1 + std::fabs(c.roots[i])));
    EXPECT_EQ(r.GetSingularities(), "");
  }
}
