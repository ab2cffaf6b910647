// The Graph Wizard: its launch (one sheet at a time), the sheet's choices
// and picks, finishing into a graph, the recorded statement, and the type
// tables that resolve the wizard's names.
#include <cmath>
#include <vector>

#include "engines/catalog/catalog.h"
#include "engines/graphwzd/GraphWzdWizard.h"
#include "graph/KGallery.h"
#include "graph/KGalleryBar.h"
#include "graph/KPageClientItemView.h"
#include "graph/KPageTemplateHooks.h"
#include "notebook/KNotebookHost.h"
#include "platform/core/uidriver.h"
#include "recorder/CRecorder.h"
#include "tests/graphwizard/builder_fixture.h"
#include "wizards/builder/KRWzdBuilderCommon.h"
#include "wizards/graphwizard/RQWzdGraphFinish.h"
#include "wizards/graphwizard/WizardTypeInfo.h"

namespace {

using namespace graphwizard_test;

GraphWzdWizard* OpenSheet() { return dynamic_cast<GraphWzdWizard*>(gGraphWizardSheet); }

void Click(HWND window, int id) { ::SendMessageA(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

class GraphWizardTest : public BuilderTest {
 protected:
  void TearDown() override {
    if (gGraphWizardSheet && gGraphWizardSheet->GetSafeHwnd()) gGraphWizardSheet->DestroyWindow();
    SetActiveRecorder(nullptr);
    BuilderTest::TearDown();
  }
  RQWzdGraphFinish* Finish() { return dynamic_cast<RQWzdGraphFinish*>(OpenSheet()->GetFinish()); }
};

TEST_F(GraphWizardTest, OneSheetAtATimeAndCancelClosesIt) {
  LaunchGraphWizard(view_, 0, 2000, 0, nullptr, 0);
  GraphWzdWizard* sheet = OpenSheet();
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(sheet->GetSafeHwnd());
  EXPECT_NE(Finish(), nullptr);
  EXPECT_EQ(Finish()->GetWizard(), sheet);
  sheet->ShowWindow(SW_HIDE);
  LaunchGraphWizard(view_, 0, 2000, 0, nullptr, 0);
  EXPECT_EQ(OpenSheet(), sheet) << "the same sheet";
  EXPECT_TRUE(sheet->IsWindowVisible()) << "shown again";
  Click(sheet->m_hWnd, IDCANCEL);
  EXPECT_EQ(gGraphWizardSheet, nullptr);

  // A closing worksheet posts the sheet a close.
  LaunchGraphWizard(view_, 0, 2000, 0, nullptr, 0);
  ASSERT_NE(OpenSheet(), nullptr);
  gGraphWizardSheet->PostMessage(WM_CLOSE);
  MSG msg;
  while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&msg);
  EXPECT_EQ(gGraphWizardSheet, nullptr);
}

// The caption tells a new graph from plots added to the selected graph.
TEST_F(GraphWizardTest, CaptionSaysWhetherItCreatesOrAdds) {
  const struct {
    int mode;
    const char* start;
  } cases[] = {{0, "Create Graph - "}, {1, "Add Plot - "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    LaunchGraphWizard(view_, c.mode, 2000, 0, nullptr, 0);
    ASSERT_NE(OpenSheet(), nullptr);
    char caption[256] = {};
    ::GetWindowTextA(OpenSheet()->m_hWnd, caption, sizeof caption);
    EXPECT_EQ(std::string(caption).rfind(c.start, 0), 0u) << caption;
    Click(OpenSheet()->m_hWnd, IDCANCEL);
    ASSERT_EQ(gGraphWizardSheet, nullptr);
  }
}

// The Style list shows the styles of the chosen type, and a type that is
// its own style (a pie chart, as its toolbar button opens the sheet) as its
// one style, chosen.
TEST_F(GraphWizardTest, TheStyleListNeverStandsEmpty) {
  const struct {
    LONG style;
    LRESULT count;
    const char* chosen;
  } cases[] = {{1400, 1, "Pie Chart"}, {1000, 1, "3D Scatter Plot"}, {1602, 2, "Horizontal Box"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style);
    LaunchGraphWizard(view_, 1, c.style, 0, nullptr, 0);
    ASSERT_NE(OpenSheet(), nullptr);
    ASSERT_TRUE(OpenSheet()->SetActivePage(0));
    HWND list = ::GetDlgItem(OpenSheet()->GetActivePage()->m_hWnd, 7312);
    EXPECT_EQ(::SendMessageA(list, LB_GETCOUNT, 0, 0), c.count);
    EXPECT_TRUE(::IsWindowEnabled(list));
    const LRESULT chosen = ::SendMessageA(list, LB_GETCURSEL, 0, 0);
    ASSERT_GE(chosen, 0);
    char text[128] = {};
    ::SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(chosen), reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, c.chosen);
    EXPECT_EQ(::SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(chosen), 0), c.style);
    EXPECT_EQ(WzdGetGraphStyle(OpenSheet()), c.style);
    Click(OpenSheet()->m_hWnd, IDCANCEL);
    ASSERT_EQ(gGraphWizardSheet, nullptr);
  }
}

TEST_F(GraphWizardTest, FinishBuildsTheChosenGraphFromPickedColumnsAndRecordsIt) {
  Put(0, {1, 2, 3});
  Put(1, {2, 4, 6});
  Put(2, {3, 6, 9});
  Put(3, {4, 8, 12});
  CRecorder recorder;
  recorder.m_bRecording = 1;
  SetActiveRecorder(&recorder);
  LaunchGraphWizard(view_, 0, 2000, 0, nullptr, 0);
  GraphWzdWizard* sheet = OpenSheet();
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(sheet->SelectGraphType(200));
  ASSERT_TRUE(sheet->SelectGraphStyle(201));
  ASSERT_TRUE(sheet->SelectDataFormat(3));
  // Plot 1 from the worksheet's selection, plot 2 picked by name.
  RECT selection = {0, 0, 1, 2};
  view_->SetSelection(&selection);
  ASSERT_TRUE(sheet->SetActivePage(2));
  HWND columns = sheet->GetActivePage()->m_hWnd;
  ASSERT_EQ(Finish()->GetColumnCount(), 2) << "the page opens on the selection";
  Click(columns, 7335);
  ASSERT_EQ(Finish()->GetColumnCount(), 1) << "the last pick removed";
  ASSERT_TRUE(sheet->SetActivePage(0));
  Click(sheet->m_hWnd, IDOK);
  EXPECT_EQ(OpenSheet(), sheet) << "one column is too few for an XY pair";
  EXPECT_EQ(sheet->GetActiveIndex(), 2) << "the Columns page shows the plot";
  EXPECT_TRUE(Pages().empty());
  Click(columns, 7335);
  Click(columns, 7336);
  ASSERT_EQ(Finish()->GetColumnCount(), 2);
  Click(columns, 7337);
  EXPECT_EQ(Finish()->GetCurrentPlot(), 1);
  HWND combo = ::GetDlgItem(columns, 7333);
  for (int pick : {2, 3}) {
    ::SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(pick), 0);
    Click(columns, 7334);
  }
  ASSERT_EQ(Finish()->GetColumnCount(), 2);
  EXPECT_EQ(Finish()->GetColumnCode(1), 3);

  Click(sheet->m_hWnd, IDOK);
  EXPECT_EQ(gGraphWizardSheet, nullptr) << "the sheet closes once the graph is made";
  ASSERT_EQ(Pages().size(), 1u);
  const PAGEHANDLE graph = Child(PageOf(0), 283, 0);
  ASSERT_NE(graph, 0u);
  const PAGEHANDLE first = Child(graph, 583, 0), second = Child(graph, 583, 1);
  ASSERT_NE(second, 0u);
  EXPECT_EQ(PlotSets(first, 2), (std::vector<std::vector<LONG>>{{0, 1}}));
  EXPECT_EQ(PlotSets(second, 2), (std::vector<std::vector<LONG>>{{2, 3}}));
  EXPECT_EQ(Attr(first, 792), 1) << "a line";
  EXPECT_EQ(Attr(first, 788), 1) << "rows 1 to 3 of the selection";

  const std::string& text = recorder.m_strText;
  // Three values (code, first row, last row) for each of four columns; two
  // counts.
  EXPECT_NE(text.find("Redim ColumnsPerPlot(2, 3)"), std::string::npos) << text;
  EXPECT_NE(text.find("Redim PlotColumnCountArray(1)\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("PlotColumnCountArray(0) = 2"), std::string::npos) << text;
  EXPECT_NE(text.find("PlotColumnCountArray(1) = 2"), std::string::npos) << text;
  EXPECT_NE(text.find("ColumnsPerPlot(0, 3) = 3"), std::string::npos) << text;
  EXPECT_NE(text.find("ColumnsPerPlot(2, 1) = 2\r\n"), std::string::npos) << "the selection's last row" << text;
  EXPECT_NE(text.find("ActiveDocument.CurrentPageItem.CreateWizardGraph(\"Line Plot\", \"Simple Straight Line\", "
                      "\"XY Pair\", ColumnsPerPlot, PlotColumnCountArray, "),
            std::string::npos)
      << text;
}

// The Columns page opens on the worksheet's selection; a single cell is only
// the cursor and picks nothing.
TEST_F(GraphWizardTest, TheColumnsPageOpensOnTheSelection) {
  Put(0, {1, 2, 3, 4, 5, 6, 7});
  Put(1, {2, 4, 6, 8, 10, 12, 14});
  Put(2, {3, 6, 9, 12, 15, 18, 21});
  struct Case {
    RECT selection;  // first column, first row, last column, last row
    std::vector<LONG> codes;
    LONG firstRow, lastRow;
  } cases[] = {
      {{1, 0, 1, 6}, {1}, 0, 6},           // one column
      {{1, 2, 2, 6}, {1, 2}, 2, 6},                 // a block: its rows
      {{2, 3, 2, 3}, {}, 0, 0},                     // a single cell
  };
  for (const Case& c : cases) {
    view_->SetSelection(&c.selection);
    LaunchGraphWizard(view_, 0, 2000, 0, nullptr, 0);
    GraphWzdWizard* sheet = OpenSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->SetActivePage(2));
    ASSERT_EQ(Finish()->GetColumnCount(), static_cast<int>(c.codes.size())) << c.selection.left;
    for (size_t i = 0; i < c.codes.size(); ++i) {
      LONG code = -1, first = -1, last = -1;
      Finish()->GetColumn(static_cast<int>(i), &code, &first, &last);
      EXPECT_EQ(code, c.codes[i]);
      EXPECT_EQ(first, c.firstRow);
      EXPECT_EQ(last, c.lastRow);
    }
    Click(sheet->m_hWnd, IDCANCEL);
  }
}

// OK on the first pages makes the graph from the worksheet's selection, as
// the Columns page would have picked it.
TEST_F(GraphWizardTest, OkBeforeTheColumnsPageTakesTheSelection) {
  Put(0, {1, 2, 3});
  Put(1, {2, 4, 6});
  RECT selection = {0, 0, 1, 2};
  for (int page : {0, 1}) {
    view_->SetSelection(&selection);
    LaunchGraphWizard(view_, 0, 2000, 0, nullptr, 0);
    GraphWzdWizard* sheet = OpenSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->SetActivePage(page));
    Click(sheet->m_hWnd, IDOK);
    EXPECT_EQ(gGraphWizardSheet, nullptr) << page;
    // The first graph makes a page, which is then current: the second goes
    // onto it.
    ASSERT_EQ(Pages().size(), 1u) << page;
    EXPECT_NE(Child(PageOf(0), 283, page), 0u) << page;
  }
}

// The graph the wizard makes, or adds a plot to, comes out selected with the
// new plot as its current one, as a click on it leaves it: the page's
// commands that aim at the selection (Regression Wizard, smoothing, Plot
// Equation) take that plot at once instead of finding nothing.
TEST_F(GraphWizardTest, TheNewPlotIsWhatThePageAimsAtNext) {
  Put(0, {1, 2, 3});
  Put(1, {2, 4, 6});
  RECT selection = {0, 0, 1, 2};
  for (int mode : {0, 1}) {  // create, then add a plot
    view_->SetSelection(&selection);
    LaunchGraphWizard(view_, mode, 2000, 0, nullptr, 0);
    GraphWzdWizard* sheet = OpenSheet();
    ASSERT_NE(sheet, nullptr) << mode;
    Click(sheet->m_hWnd, IDOK);
    ASSERT_EQ(gGraphWizardSheet, nullptr) << mode;
    ASSERT_EQ(Pages().size(), 1u) << mode;
    const PAGEHANDLE page = PageOf(0);
    const PAGEHANDLE graph = Child(page, 283, 0);
    const PAGEHANDLE plot = Child(graph, 583, mode);
    ASSERT_NE(plot, 0u) << mode;
    EXPECT_EQ(Child(page, 283, 1), 0u) << "the plot joined the graph";
    EXPECT_EQ(static_cast<PAGEHANDLE>(PageGetPageAttribute(page, 282, 0)), graph) << mode;
    EXPECT_EQ(static_cast<PAGEHANDLE>(Attr(graph, 587)), plot) << mode;
  }
}

// Tab goes through the Columns page as it reads: the list and the buttons
// beside it from the top, then the column combo box and Add under them.
TEST_F(GraphWizardTest, TabGoesThroughTheColumnsPageAsItReads) {
  Put(0, {1, 2, 3});
  Put(1, {2, 4, 6});
  LaunchGraphWizard(view_, 0, 2000, 0, nullptr, 0);
  GraphWzdWizard* sheet = OpenSheet();
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(sheet->SetActivePage(2));
  HWND page = sheet->GetActivePage()->m_hWnd;
  HWND list = ::GetDlgItem(page, 7332);
  ASSERT_NE(list, nullptr);
  std::vector<int> expected;
  for (int id : {7332, 7335, 7336, 7337, 7333, 7334})
    if (HWND c = ::GetDlgItem(page, id); c && ::IsWindowEnabled(c) && ::IsWindowVisible(c)) expected.push_back(id);
  ASSERT_GE(expected.size(), 3u);
  std::vector<int> seen;
  HWND at = list;
  for (int k = 0; k < 40; ++k) {
    if (::GetParent(at) == page) seen.push_back(::GetDlgCtrlID(at));
    at = ::GetNextDlgTabItem(sheet->m_hWnd, at, FALSE);
    if (!at || at == list) break;
  }
  EXPECT_EQ(seen, expected);
  Click(sheet->m_hWnd, IDCANCEL);
}

// A plot takes no more columns than its data format has roles: a pick into
// a full plot begins the next plot when the style takes another one, and is
// refused otherwise, the picks staying as they were. Add and a worksheet
// selection of several columns alike; a pick taken by Add moves the column
// list on to the next column.
TEST_F(GraphWizardTest, APickIntoAFullPlotGoesToTheNextPlotOrIsRefused) {
  for (LONG c = 0; c < 4; ++c) Put(c, {1.0 + c, 2.0 + c, 3.0 + c});
  using Plots = std::vector<std::vector<LONG>>;
  const struct Case {
    const char* what;
    LONG type, style, format;
    std::vector<int> added;  // columns picked with Add, one after another
    RECT selection;          // or the worksheet's selection, picked at once
    Plots plots;
    LRESULT listedAfter;  // the column list's selection after the Adds
  } cases[] = {
      {"regression, XY pair, Add", 0, 3, 3, {0, 1, 2}, {}, {{0, 1}, {2}}, 3},
      {"regression, XY pair, a selection", 0, 3, 3, {}, {0, 0, 2, 2}, {{0, 1}, {2}}, 0},
      {"pie, single column, Add", 1400, 1400, 9, {0, 1}, {}, {{0}}, 1},
      {"pie, single column, a selection", 1400, 1400, 9, {}, {1, 0, 3, 2}, {{1}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RECT cell = {0, 0, 0, 0};
    view_->SetSelection(&cell);
    LaunchGraphWizard(view_, 0, 2000, 0, nullptr, 0);
    GraphWzdWizard* sheet = OpenSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->SelectGraphType(c.type));
    ASSERT_TRUE(sheet->SelectGraphStyle(c.style));
    ASSERT_TRUE(sheet->SelectDataFormat(c.format));
    ASSERT_TRUE(sheet->SetActivePage(2));
    HWND columns = sheet->GetActivePage()->m_hWnd;
    for (int pick : c.added) {
      ::SendDlgItemMessageA(columns, 7333, CB_SETCURSEL, static_cast<WPARAM>(pick), 0);
      Click(columns, 7334);
    }
    if (c.added.empty()) {
      view_->SetSelection(&c.selection);
      Click(columns, 7336);
    }
    EXPECT_EQ(::SendDlgItemMessageA(columns, 7333, CB_GETCURSEL, 0, 0), c.listedAfter);
    const int current = Finish()->GetCurrentPlot();
    EXPECT_EQ(current, static_cast<int>(c.plots.size()) - 1) << "the Columns page shows the plot picked into";
    Plots plots;
    for (int p = 0; p < Finish()->GetPlotCount(); ++p) {
      Finish()->SelectPlot(p);
      plots.emplace_back();
      for (int i = 0; i < Finish()->GetColumnCount(); ++i) plots.back().push_back(Finish()->GetColumnCode(i));
    }
    EXPECT_EQ(plots, c.plots);
    Finish()->SelectPlot(current);
    Click(sheet->m_hWnd, IDCANCEL);
    ASSERT_EQ(gGraphWizardSheet, nullptr);
  }
}

// Remove takes the current plot's last pick; on an empty plot after the
// first it goes back to the plot before, whose picks the page shows again.
TEST_F(GraphWizardTest, RemoveOnAnEmptyPlotGoesBackToThePlotBefore) {
  for (LONG c = 0; c < 3; ++c) Put(c, {1.0 + c, 2.0 + c});
  LaunchGraphWizard(view_, 0, 2000, 0, nullptr, 0);
  GraphWzdWizard* sheet = OpenSheet();
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(sheet->SelectGraphStyle(3));
  ASSERT_TRUE(sheet->SetActivePage(2));
  HWND columns = sheet->GetActivePage()->m_hWnd;
  for (int i = 0; i < 3; ++i) Click(columns, 7334);
  ASSERT_EQ(Finish()->GetCurrentPlot(), 1);
  const struct {
    int plot, picks;
    const char* label;
  } steps[] = {{1, 0, "Plot 2"}, {0, 2, "Plot 1"}, {0, 1, "Plot 1"}};
  for (const auto& step : steps) {
    Click(columns, 7335);
    EXPECT_EQ(Finish()->GetCurrentPlot(), step.plot);
    EXPECT_EQ(Finish()->GetColumnCount(), step.picks);
    EXPECT_EQ(::SendDlgItemMessageA(columns, 7332, LB_GETCOUNT, 0, 0), step.picks);
    char label[32] = {};
    ::GetDlgItemTextA(columns, 7331, label, sizeof label);
    EXPECT_STREQ(label, step.label);
  }
}

// Picks made under a format of more columns are too many for a format of
// fewer: Finish shows the plot on the Columns page instead of dropping them.
TEST_F(GraphWizardTest, FinishRefusesMorePicksThanTheFormatTakes) {
  for (LONG c = 0; c < 2; ++c) Put(c, {1.0 + c, 2.0 + c});
  LaunchGraphWizard(view_, 0, 2000, 0, nullptr, 0);
  GraphWzdWizard* sheet = OpenSheet();
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(sheet->SelectGraphStyle(1));
  ASSERT_TRUE(sheet->SelectDataFormat(3));  // XY Pair
  for (LONG c : {0, 1}) Finish()->SetColumn(static_cast<int>(c), c, 0, kWzdWholeColumnLast);
  ASSERT_TRUE(sheet->SelectDataFormat(14));  // Single Y
  Click(sheet->m_hWnd, IDOK);
  EXPECT_EQ(OpenSheet(), sheet) << "still open";
  EXPECT_EQ(sheet->GetActiveIndex(), 2) << "on the Columns page";
  EXPECT_EQ(Finish()->GetColumnCount(), 2) << "no pick lost";
  Click(sheet->GetActivePage()->m_hWnd, 7335);
  Click(sheet->m_hWnd, IDOK);
  EXPECT_EQ(gGraphWizardSheet, nullptr);
}

// Add Plot joins the page's current graph (the one a click selected), not
// whichever graph the page holds last, and the page shows it at once.
TEST_F(GraphWizardTest, AddedPlotsJoinTheCurrentGraph) {
  Put(0, {1, 2, 3});
  Put(1, {2, 4, 6});
  Put(2, {3, 5, 7});
  KPageClientItemView view;
  ASSERT_EQ(view.CreatePageWindow("Notebook!Graph Page 1", TRUE, nullptr), 0);
  KGraphPage page;
  page.FromHandle(view.GetPage());
  auto build = [&](BOOL add, const std::vector<LONG>& columns) {
    KRWzdGraphFinish finish(&source_, add);
    finish.SetDataFormat(3);
    finish.SetGraphStyle(1);
    Pick(finish, 0, columns);
    std::unique_ptr<KGraphGraph> graph(finish.BuildGraph(page));
    ASSERT_TRUE(graph && graph->IsValid());
    if (!add) {
      ASSERT_EQ(page.SetAttribute(267, static_cast<PAGEVALUE>(graph->GetHandle())), PAGE_OK);
    }
    graph->SetOwnsHandle(FALSE);
  };
  build(FALSE, {0, 1});
  build(FALSE, {0, 1});
  const PAGEHANDLE first = Child(page.GetHandle(), 283, 0), second = Child(page.GetHandle(), 283, 1);
  ASSERT_NE(second, 0u);
  ASSERT_EQ(page.SetAttribute(274, static_cast<PAGEVALUE>(first)), PAGE_OK);
  ::MoveWindow(view.GetPageWindow(), 0, 0, 400, 300, FALSE);
  ::ValidateRect(view.GetPageWindow(), nullptr);
  build(TRUE, {0, 2});
  EXPECT_EQ(Child(page.GetHandle(), 283, 2), 0u) << "no graph made";
  ASSERT_NE(Child(first, 583, 1), 0u) << "the current graph took the plot";
  EXPECT_EQ(PlotSets(Child(first, 583, 1), 2), (std::vector<std::vector<LONG>>{{0, 2}}));
  EXPECT_EQ(Child(second, 583, 1), 0u);
  RECT dirty{};
  EXPECT_TRUE(::GetUpdateRect(view.GetPageWindow(), &dirty, FALSE)) << "the page draws the plot added";
  page.SetOwnsHandle(FALSE);
}

// Data that fails the style's check builds nothing: after the message the
// sheet stays open with the picks, and no statement is recorded; with the
// data mended the same picks make the graph.
TEST_F(GraphWizardTest, DataFailingItsCheckKeepsTheSheetOpen) {
  platform::ScriptedUiDriver ui;
  platform::ScopedUiDriver scope{ui};
  Put(0, {1, 2, 3, 1, 2, 3});
  Put(1, {1, 2, 3, 4, 5, 6});
  Put(2, {1, 2, 3, 4, 5, 6});
  CRecorder recorder;
  recorder.m_bRecording = 1;
  SetActiveRecorder(&recorder);
  LaunchGraphWizard(view_, 0, 2000, 0, nullptr, 0);
  GraphWzdWizard* sheet = OpenSheet();
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(sheet->SelectGraphType(1001));
  ASSERT_TRUE(sheet->SelectDataFormat(27));
  for (LONG c : {0, 1, 2}) Finish()->SetColumn(static_cast<int>(c), c, 0, kWzdWholeColumnLast);
  Click(sheet->m_hWnd, IDOK);
  ASSERT_EQ(ui.boxes().size(), 1u);
  EXPECT_EQ(ui.boxes()[0].text, "Bad XYZ Triplet data: columns 1 and 2, row 2.");
  ASSERT_EQ(OpenSheet(), sheet) << "still open";
  EXPECT_EQ(Finish()->GetColumnCount(), 3) << "with the picks";
  EXPECT_EQ(recorder.m_strText.find("WizardGraph"), std::string::npos) << recorder.m_strText;

  Put(1, {1, 1, 1, 2, 2, 2});
  Click(sheet->m_hWnd, IDOK);
  EXPECT_EQ(gGraphWizardSheet, nullptr);
  ASSERT_FALSE(Pages().empty());
  EXPECT_NE(Child(PageOf(Pages().size() - 1), 283, 0), 0u);
  EXPECT_NE(recorder.m_strText.find("CreateWizardGraph"), std::string::npos) << recorder.m_strText;
}

TEST_F(GraphWizardTest, ModifyingRestylesTheCurrentPlotInPlace) {
  Put(0, {1, 2, 3});
  Put(1, {2, 4, 6});
  {
    KRWzdGraphFinish scatter(&source_, FALSE);
    scatter.SetDataFormat(3);
    scatter.SetGraphStyle(1);
    Pick(scatter, 0, {0, 1});
    ASSERT_TRUE(scatter.Finish());
  }
  auto* page = dynamic_cast<KPageClientItem*>(Pages().at(0));
  KPageClientItemView pageView;
  page->AttachView(&pageView);
  ASSERT_EQ(pageView.CreatePageWindow("Notebook!Graph Page 1", FALSE, nullptr), 0);
  const PAGEHANDLE graph = Child(page->GetPage(), 283, 0);
  const PAGEHANDLE plot = Child(graph, 583, 0);
  ASSERT_NE(plot, 0u);
  EXPECT_NE(Attr(plot, 792), 1);
  CRecorder recorder;
  recorder.m_bRecording = 1;
  SetActiveRecorder(&recorder);

  LaunchGraphWizard(view_, 2, 1, plot, pageView.GetPageWindow(), 0);
  GraphWzdWizard* sheet = OpenSheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(Finish()->IsModifying());
  EXPECT_EQ(sheet->m_nStyle, 1) << "the plot's style";
  EXPECT_EQ(sheet->m_nFormat, 3) << "the plot's format";
  EXPECT_EQ(sheet->m_nSymbolCalc, 1) << "values from worksheet columns";
  ASSERT_EQ(Finish()->GetColumnCount(), 2) << "the plot's columns";
  EXPECT_EQ(Finish()->GetColumnCode(1), 1);
  ASSERT_TRUE(sheet->SelectGraphType(200));
  ASSERT_TRUE(sheet->SelectGraphStyle(201));
  Click(sheet->m_hWnd, IDOK);
  EXPECT_EQ(gGraphWizardSheet, nullptr);
  EXPECT_EQ(Child(graph, 583, 1), 0u) << "no plot added";
  EXPECT_EQ(Child(page->GetPage(), 283, 1), 0u) << "no graph added";
  EXPECT_EQ(Attr(plot, 792), 1) << "now a line";
  EXPECT_EQ(PlotSets(plot, 2), (std::vector<std::vector<LONG>>{{0, 1}}));
  EXPECT_NE(recorder.m_strText.find(".ModifyWizardPlot(\"Line Plot\", \"Simple Straight Line\""), std::string::npos)
      << recorder.m_strText;
  page->m_pView = nullptr;
  pageView.m_pItem = nullptr;
}

// Modify Plot reads a plot's error-bar calculations back from their engine
// codes: each reads back as itself, also Range (5), which has no code, so
// Finish without a change builds the same error bars again.
TEST(ErrorBarCodes, EveryCalculationReadsBackAsItself) {
  for (LONG calc = 0; calc < 18; ++calc) EXPECT_EQ(wzd_builder::ErrorBarCalcOfCode(wzd_builder::ErrorBarCode(calc)), calc);
  EXPECT_EQ(wzd_builder::ErrorBarCalcOfCode(777), 0) << "an unknown code";
}

// Error bars from worksheet columns ("Worksheet Columns" one column,
// "Worksheet Columns, Asymmetric" two) are named on the y dimension of the
// tuple and marked on the plot's own y dimension, where the page reads them.
TEST_F(GraphWizardTest, ErrorColumnsAreMarkedOnTheirDimension) {
  struct Case {
    LONG calc, option, rowEnd;
  };
  for (const Case c : {Case{1, 130, -2}, Case{2, 129, 3}}) {
    SCOPED_TRACE(c.calc);
    Put(0, {1, 2, 3});
    Put(1, {2, 4, 6});
    Put(2, {1, 1, 1});
    Put(3, {2, 2, 2});
    KRWzdGraphFinish bars(&source_, FALSE);
    bars.SetGraphStyle(5);  // Simple Error Bars
    bars.SetDataFormat(18);  // X Many Y with Errors
    bars.SetCalculations(c.calc, 0, 0);
    Pick(bars, 0, {0, 1, 2});
    ASSERT_TRUE(bars.Finish());
    // The first run's page is the current one: later runs add their graph
    // to it. The plot is the one of the last graph.
    const PAGEHANDLE page = PageOf(Pages().size() - 1);
    LONG last = 0;
    while (Child(page, 283, last + 1)) ++last;
    const PAGEHANDLE plot = Child(Child(page, 283, last), 583, 0);
    ASSERT_NE(plot, 0u);
    PageSetObjectAttribute(plot, 776, 2);
    EXPECT_EQ(Attr(plot, 782), c.option);
    PageSetObjectAttribute(plot, 843, 0);
    PageSetObjectAttribute(plot, 2307, 2);
    EXPECT_EQ(Attr(plot, 2313), 2);
    EXPECT_EQ(Attr(plot, 2328), c.rowEnd);
  }
}

TEST_F(GraphWizardTest, ModifyingWithoutAChangeKeepsRangeErrorBars) {
  Put(0, {1, 2, 3});
  Put(1, {2, 4, 6});
  Put(2, {3, 5, 9});
  {
    KRWzdGraphFinish bars(&source_, FALSE);
    bars.SetGraphStyle(5);  // Simple Error Bars
    bars.SetDataFormat(5);  // X Many Y
    bars.SetCalculations(0, 5, 5);
    Pick(bars, 0, {0, 1, 2});
    ASSERT_TRUE(bars.Finish());
  }
  auto* page = dynamic_cast<KPageClientItem*>(Pages().at(0));
  KPageClientItemView pageView;
  page->AttachView(&pageView);
  ASSERT_EQ(pageView.CreatePageWindow("Notebook!Graph Page 1", FALSE, nullptr), 0);
  const PAGEHANDLE plot = Child(Child(page->GetPage(), 283, 0), 583, 0);
  ASSERT_NE(plot, 0u);
  auto errorCodes = [plot] {
    PageSetObjectAttribute(plot, 843, 0);
    PageSetObjectAttribute(plot, 2307, 2);
    return std::vector<LONG>{Attr(plot, 2331), Attr(plot, 2329), Attr(plot, 2330)};
  };
  const std::vector<LONG> built = errorCodes();
  ASSERT_EQ(built[1], wzd_builder::ErrorBarCode(5));

  LaunchGraphWizard(view_, 2, CatalogGetPlotStyle(plot), plot, pageView.GetPageWindow(), 0);
  GraphWzdWizard* sheet = OpenSheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->m_nStyle, 5);
  EXPECT_EQ(sheet->m_nSymbolCalc, 0);
  EXPECT_EQ(sheet->m_nErrorCalc1, 5);
  EXPECT_EQ(sheet->m_nErrorCalc2, 5);
  Click(sheet->m_hWnd, IDOK);
  EXPECT_EQ(gGraphWizardSheet, nullptr);
  EXPECT_EQ(errorCodes(), built);
  page->m_pView = nullptr;
  pageView.m_pItem = nullptr;
}

// Every symbol-value calculation of an error-bar style can be chosen on the
// format page: the median, minimum and first value (of each column, each
// row or each category) take the formats of their family's mean, and the
// plot computes what the calculation is named for.
TEST_F(GraphWizardTest, EverySymbolCalculationOfTheStyleCanBeChosen) {
  Put(0, {1, 2});
  Put(1, {5, 1});
  Put(2, {2, 7});
  LaunchGraphWizard(view_, 0, 2000, 0, nullptr, 0);
  GraphWzdWizard* sheet = OpenSheet();
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(sheet->SelectGraphType(0));
  ASSERT_TRUE(sheet->SelectGraphStyle(5));  // Simple Error Bars
  ASSERT_TRUE(sheet->SetActivePage(1));
  HWND page = sheet->GetActivePage()->m_hWnd;
  HWND combo = ::GetDlgItem(page, 7322), formats = ::GetDlgItem(page, 7321);
  ASSERT_EQ(::SendMessageA(combo, CB_GETCOUNT, 0, 0), 12);
  for (WPARAM i = 0; i < 12; ++i) {
    ::SendMessageA(combo, CB_SETCURSEL, i, 0);
    ::SendMessageA(page, WM_COMMAND, MAKEWPARAM(7322, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    const auto calc = static_cast<LONG>(::SendMessageA(combo, CB_GETITEMDATA, i, 0));
    EXPECT_EQ(sheet->m_nSymbolCalc, calc);
    EXPECT_NE(sheet->m_nFormat, 31) << calc;
    EXPECT_GT(::SendMessageA(formats, LB_GETCOUNT, 0, 0), 0) << calc;
  }
  // The median of each row across the picked range of y columns.
  sheet->SetCalculations(7, 4, 4);
  ASSERT_EQ(sheet->m_nFormat, 56);  // X Many Y Ranges
  RECT selection = {0, 0, 2, 1};
  view_->SetSelection(&selection);
  ASSERT_TRUE(sheet->SetActivePage(2));
  ASSERT_EQ(Finish()->GetColumnCount(), 3);
  Click(sheet->m_hWnd, IDOK);
  ASSERT_EQ(gGraphWizardSheet, nullptr);
  const PAGEHANDLE plot = Child(Child(PageOf(0), 283, 0), 583, 0);
  ASSERT_NE(plot, 0u);
  PageSetObjectAttribute(plot, 843, 0);
  PageSetObjectAttribute(plot, 2307, 2);
  EXPECT_EQ(Attr(plot, 2331), 300) << "the median";
}

TEST_F(GraphWizardTest, AGalleryStyleTakesThePickedColumns) {
  Put(0, {1, 2, 3});
  Put(1, {2, 4, 6});
  Put(2, {3, 5, 7});
  // A gallery of one style: a line plot of columns 1 and 2.
  const PAGEHANDLE source = PageCreatePage();
  {
    KGraphPage page;
    page.FromHandle(source);
    KRWzdGraphFinish line(&source_, FALSE);
    line.SetDataFormat(3);
    line.SetGraphStyle(201);
    Pick(line, 0, {1, 2});
    std::unique_ptr<KGraphGraph> graph(line.BuildGraph(page));
    ASSERT_TRUE(graph && graph->IsValid());
    ASSERT_EQ(page.SetAttribute(267, static_cast<PAGEVALUE>(graph->GetHandle())), PAGE_OK);
    graph->SetOwnsHandle(FALSE);
    page.SetOwnsHandle(FALSE);
  }
  KNotebookDoc gallery;
  gallery.m_bAutoDelete = FALSE;
  ASSERT_TRUE(gallery.OnNewDocument());
  ASSERT_NE(gallery::CreateGalleryPage(&gallery, source, FALSE), nullptr);
  PageDestroyPage(source);
  auto* frame = new CFrameWnd;
  ASSERT_TRUE(frame->Create(nullptr, "Main"));
  KGalleryBar bar;
  ASSERT_TRUE(bar.CreateBar(frame));
  ASSERT_EQ(bar.LoadGallery(&gallery), 1);
  GetPageDialogHooks().getGalleryBar = [&bar] { return &bar; };

  CRecorder recorder;
  recorder.m_bRecording = 1;
  SetActiveRecorder(&recorder);
  LaunchGraphWizard(view_, 0, 2000, 0, nullptr, 0);
  GraphWzdWizard* sheet = OpenSheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(sheet->m_bGalleryHasEntries);
  Finish()->SetColumn(0, 0, 0, kWzdWholeColumnLast);
  Finish()->SetColumn(1, 2, 0, kWzdWholeColumnLast);
  ASSERT_TRUE(sheet->SetActivePage(4));
  HWND list = ::GetDlgItem(sheet->GetActivePage()->m_hWnd, 7351);
  ASSERT_EQ(::SendMessageA(list, LB_GETCOUNT, 0, 0), 1);
  ::SendMessageA(list, LB_SETCURSEL, 0, 0);
  ::SendMessageA(sheet->GetActivePage()->m_hWnd, WM_COMMAND, MAKEWPARAM(7351, LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list));
  EXPECT_EQ(WzdGetGraphType(sheet), WZD_GALLERY_GRAPH_TYPE);
  Click(sheet->m_hWnd, IDOK);
  EXPECT_EQ(gGraphWizardSheet, nullptr);
  ASSERT_EQ(Pages().size(), 1u);
  const PAGEHANDLE graph = Child(PageOf(0), 283, 0);
  ASSERT_NE(graph, 0u) << "the style's graph copied to the worksheet's page";
  const PAGEHANDLE plot = Child(graph, 583, 0);
  EXPECT_EQ(PlotSets(plot, 2), (std::vector<std::vector<LONG>>{{0, 2}})) << "with the picked columns";
  EXPECT_EQ(Attr(plot, 792), 1) << "and the style's line";
  EXPECT_EQ(recorder.m_strText.find("WizardGraph"), std::string::npos) << "a gallery graph records no statement";

  GetPageDialogHooks().getGalleryBar = nullptr;
  bar.DestroyWindow();
  frame->DestroyWindow();
  gallery.OnCloseDocument();
}

TEST_F(GraphWizardTest, HistogramFinishBuildsBarsOfTheCounts) {
  Put(0, {1, 2, 2, 3, 3, 3});
  RQWzdHistogramFinish histogram(&source_);
  histogram.SetHistogramKind(0);
  histogram.SetBinCount(3);
  histogram.SetDataFormat(40);
  Pick(histogram, 0, {0, 1});
  ASSERT_TRUE(histogram.Finish());
  EXPECT_EQ(Cell(0, 1), 1);
  EXPECT_EQ(Cell(1, 1), 2);
  EXPECT_EQ(Cell(2, 1), 3);
  const PAGEHANDLE graph = Child(PageOf(0), 283, 0);
  ASSERT_NE(graph, 0u);
  EXPECT_EQ(Text(graph, 512), "Histogram");
  const PAGEHANDLE plot = Child(graph, 583, 0);
  EXPECT_EQ(Attr(plot, 769), 2) << "bars";
  EXPECT_EQ(Attr(plot, 824), 1000) << "touching";
  EXPECT_EQ(PlotSets(plot, 2), (std::vector<std::vector<LONG>>{{-2, 1}}));
}

TEST_F(GraphWizardTest, CustomAngularRangeTakesNumbersOnly) {
  KRWkwDataSource source(view_, table_, nullptr);
  RQWzdGraphFinish finish(&source, 0, 0, nullptr, 0);
  WzdChoices choices;
  choices.dataFormat = 10;
  choices.angularUnits = 3;
  choices.startAngle = "10";
  choices.endAngle = "x20";
  finish.ApplyChoices(choices);
  EXPECT_EQ(finish.GetStartAngle(), 10.0);
  EXPECT_EQ(finish.GetEndAngle(), 0.0);
  choices.angularUnits = 2;
  finish.ApplyChoices(choices);
  EXPECT_EQ(finish.GetEndAngle(), 400.0);
  EXPECT_EQ(finish.GetSymbolCalc(), 1) << "no calculation given: kept";
}

TEST_F(GraphWizardTest, PolarGraphInRadians) {
  Put(0, {0, 1, 2});
  Put(1, {1, 2, 3});
  KRWzdGraphFinish finish(&source_, FALSE);
  finish.SetGraphStyle(1801);
  finish.SetDataFormat(10);
  finish.SetAngularUnits(1, 0.0, 2.0);
  Pick(finish, 0, {0, 1});
  ASSERT_TRUE(finish.Finish());
  const PAGEHANDLE graph = Child(PageOf(0), 283, 0);
  ASSERT_NE(graph, 0u);
  EXPECT_EQ(Attr(graph, 513), 5);
  EXPECT_EQ(Text(graph, 512), "Polar Plot");
  KGraphPage page;
  page.FromHandle(PageOf(0));
  KGraphGraph wrapper;
  wrapper.FromHandle(page, graph);
  wrapper.SetCurrentPlot(Child(graph, 583, 0));
  ASSERT_EQ(wrapper.SetCurrentAxisForPlotDimension(2), PAGE_OK);
  double lo = -1, hi = -1, step = -1;
  wrapper.GetCurrentAxis().GetMin(&lo);
  wrapper.GetCurrentAxis().GetMax(&hi);
  wrapper.GetCurrentAxis().GetTickStep(&step);
  EXPECT_EQ(lo, 0.0);
  EXPECT_NEAR(hi, 6.28318, 1e-9);
  EXPECT_EQ(step, 1.0);
  EXPECT_EQ(wrapper.GetCurrentAxis().GetAttribute(1135), 2);
  wrapper.SetOwnsHandle(FALSE);
}

// ---------------------------------------------------------------------------
// Type tables

std::string FormatName(LONG format) {
  char buffer[CATALOG_TEXT_CHARS] = {};
  CatalogLoadString(buffer, CatalogGetFormatNameId(format), format);
  return buffer;
}

TEST(WizardTypeTables, NamesResolveByTypeStyleAndCalculation) {
  ASSERT_EQ(BuildWizardTypeInfo(), 1);
  const size_t types = WizardGraphTypeMap().byId.size();
  EXPECT_EQ(types, 96u);
  EXPECT_EQ(BuildWizardTypeInfo(), 1) << "built once";
  EXPECT_EQ(WizardGraphTypeMap().byId.size(), types);
  EXPECT_EQ(WizardDataFormatMap().byId.size(), 69u);
  EXPECT_TRUE(WizardDataFormatMap().byName.empty()) << "formats are named per style only";
  EXPECT_EQ(WizardAngularUnitsMap().byId.size(), 9u);

  auto* line = static_cast<WizardGraphTypeInfo*>(WizardGraphTypeMap().FindById(200));
  auto* lineStyle = static_cast<WizardGraphTypeInfo*>(WizardGraphTypeMap().FindById(201));
  auto* scatterStyle = WizardGraphTypeMap().FindById(1);
  WizardGraphTypeInfo* found = nullptr;
  EXPECT_TRUE(LookupTopLevelGraphType(line->name, "", &found));
  EXPECT_EQ(found, line);
  EXPECT_TRUE(LookupTopLevelGraphType(line->name, lineStyle->name, &found));
  EXPECT_EQ(found, lineStyle);
  EXPECT_FALSE(LookupTopLevelGraphType(line->name, scatterStyle->name, &found)) << "a style of another type";
  EXPECT_FALSE(LookupTopLevelGraphType(lineStyle->name, "", &found)) << "styles are no top-level names";

  auto* root = static_cast<WizardGraphTypeInfo*>(WizardGraphTypeMap().FindById(2000));
  EXPECT_EQ(root->parentId, 2000);
  EXPECT_EQ(WizardGraphTypeMap().FindByName(root->name), root);
  for (auto& [id, entry] : WizardGraphTypeMap().byId)
    for (auto& [name, child] : static_cast<WizardGraphTypeInfo*>(entry)->children) EXPECT_NE(child, root);
  EXPECT_EQ(WizardGraphTypeMap().FindById(2200)->name, "Complex Graph");

  WizardDataFormatInfo* format = nullptr;
  EXPECT_TRUE(LookupStyleDataFormat(15, 2, FormatName(21), &format)) << "valid under calculation 2";
  EXPECT_EQ(format->id, 21);
  EXPECT_FALSE(LookupStyleDataFormat(15, 0, FormatName(21), &format));
  EXPECT_TRUE(LookupStyleDataFormat(1, 1, FormatName(3), &format)) << "calculation 1 falls back to the general formats";
  EXPECT_EQ(format->id, 3);
  EXPECT_EQ(static_cast<WizardGraphTypeInfo*>(WizardGraphTypeMap().FindById(5))->rowFormats.size(), 9u);
}

// A style the selected x-y graph cannot take (a pie, a 3-D or a polar
// plot) is not drawn into it: Add Plot makes the style a graph of its own
// beside it, and the x-y graph keeps its one plot. An x-y style joins it.
TEST_F(GraphWizardTest, AStyleTheGraphCannotTakeGetsAGraphOfItsOwn) {
  Put(0, {1, 2, 3});
  Put(1, {2, 4, 6});
  Put(2, {3, 5, 7});
  const struct {
    LONG style, format;
    std::vector<LONG> columns;
    LONG graphType;  // of the graph the plot went to
  } cases[] = {{1400, 9, {1}, 3}, {1000, 7, {0, 1, 2}, 2}, {1801, 10, {0, 1}, 5}, {201, 3, {0, 2}, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style);
    KPageClientItemView view;
    ASSERT_EQ(view.CreatePageWindow("Notebook!Graph Page 1", TRUE, nullptr), 0);
    KGraphPage page;
    page.FromHandle(view.GetPage());
    auto build = [&](BOOL add, LONG style, LONG format, const std::vector<LONG>& columns) {
      KRWzdGraphFinish finish(&source_, add);
      finish.SetDataFormat(format);
      finish.SetGraphStyle(style);
      Pick(finish, 0, columns);
      std::unique_ptr<KGraphGraph> graph(finish.BuildGraph(page));
      ASSERT_TRUE(graph && graph->IsValid());
      if (!finish.IsAddingToGraph()) {
        ASSERT_EQ(page.SetAttribute(267, static_cast<PAGEVALUE>(graph->GetHandle())), PAGE_OK);
      }
      graph->SetOwnsHandle(FALSE);
    };
    build(FALSE, 1, 3, {0, 1});
    const PAGEHANDLE xy = Child(page.GetHandle(), 283, 0);
    ASSERT_EQ(page.SetAttribute(274, static_cast<PAGEVALUE>(xy)), PAGE_OK);
    build(TRUE, c.style, c.format, c.columns);
    const PAGEHANDLE other = Child(page.GetHandle(), 283, 1);
    const bool joins = c.graphType == 1;
    EXPECT_EQ(other == 0, joins);
    EXPECT_EQ(Child(xy, 583, 1) != 0, joins) << "plots of the x-y graph";
    if (other) {
      EXPECT_EQ(Attr(other, 513), c.graphType);
      EXPECT_NE(Child(other, 583, 0), 0u);
    }
    page.SetOwnsHandle(FALSE);
  }
}

}  // namespace
