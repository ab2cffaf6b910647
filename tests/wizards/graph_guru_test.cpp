// The graph gurus in the column wizard on the product worksheet view: a
// graph made from picked columns (and recorded), the plots of a style that
// takes several, the histogram's pages, and the worksheet commands that
// start them.
#include <algorithm>
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

#include "engines/catalog/catalog.h"
#include "engines/grid/gridwnd.h"
#include "equations/ploteq/CQuickTransforms.h"
#include "graph/KPageClientItemView.h"
#include "graph/KRQVPageClientItemView.h"
#include "recorder/CRecorder.h"
#include "tests/wizards/wizard_fixture.h"
#include "wizards/InstallWizards.h"
#include "wizards/builder/KRWzdGraphFinish.h"
#include "wizards/framework/KColWizard.h"
#include "wizards/gurus/KColWizGraphGuru.h"

namespace {

struct Enablement : CCmdUI {
  void Enable(BOOL on) override { enabled = on; }
  int enabled = -1;
};

class GraphGuru : public wizards_test::WizardTest {
 protected:
  void SetUp() override {
    WizardTest::SetUp();
    saved_ = ColumnWizardHooks();
    InstallColumnWizards();
    // Graph pages open in a window, as in the program.
    pages_ = new CMultiDocTemplate(0, nullptr, RUNTIME_CLASS(CFrameWnd), RUNTIME_CLASS(KRQVPageClientItemView));
    KPageClientItem::SetDocTemplate(pages_);
  }
  void TearDown() override {
    WizardTest::TearDown();
    KPageClientItem::SetDocTemplate(nullptr);
    delete pages_;
    ColumnWizardHooks() = saved_;
  }
  static KColWizard* Wizard() { return dynamic_cast<KColWizard*>(gColumnWizard); }
  static KColWizGraphGuru* Guru() { return dynamic_cast<KColWizGraphGuru*>(gColumnGuru); }
  int Enabled(UINT id) {
    Enablement ui;
    ui.m_nID = id;
    ui.DoUpdate(view_, TRUE);
    return ui.enabled;
  }
  // Starts the graph guru at a style on the view, as the worksheet does.
  void Start(KGuruCommand command, LONG style = 2000) {
    KGuruStart start;
    start.style = style;
    ASSERT_TRUE(view_->RunGuruCommand(command, &start));
    ASSERT_NE(Wizard(), nullptr);
  }
  void Next() { Wizard()->SendMessage(WM_COMMAND, KBaseWizardDialog::kNext, 0); }
  void Finish() {
    Wizard()->SendMessage(WM_COMMAND, IDOK, 0);
    Pump();
  }
  // A simple scatter of the selection's XY pairs, through the guru.
  void MakeScatter() {
    Start(kGuruCommandGraph, 1);
    ASSERT_GE(CatalogSelectListItem(Wizard()->m_columnList.GetSafeHwnd(), 3), 0);
    Next();
    Finish();
  }
  // The current graph of the worksheet's first page (0: none).
  PAGEHANDLE GraphOnPage() {
    auto* page = dynamic_cast<KPageClientItem*>(worksheet_->GetFirstAttachedPage());
    return page ? static_cast<PAGEHANDLE>(PageGetPageAttribute(page->GetPage(), 283, 0)) : 0;
  }

  KColumnWizardHooks saved_;
  CMultiDocTemplate* pages_ = nullptr;
};

TEST_F(GraphGuru, PickedColumnsBecomeAGraphOnTheWorksheetsPageAndTheStatementIsRecorded) {
  FillColumns(2, 4);
  Select(0, 0, 1, 3);
  Start(kGuruCommandGraph, 1);  // Simple Scatter: the data format comes first
  KColWizGraphGuru* guru = Guru();
  EXPECT_EQ(guru->GetPage(), kGuruPageDataFormat);
  CString title;
  Wizard()->GetWindowText(title);
  EXPECT_STREQ(title, "Graph Wizard - Create Graph");
  EXPECT_FALSE(::IsWindowEnabled(Wizard()->GetDlgItem(IDOK)->GetSafeHwnd()));

  // XY Pair, then the columns: the selection fills X and Y.
  ASSERT_GE(CatalogSelectListItem(Wizard()->m_columnList.GetSafeHwnd(), 3), 0);
  Next();
  EXPECT_EQ(guru->GetPage(), kGuruPageColumns);
  EXPECT_EQ(guru->GetFinish()->GetDataFormat(), 3);
  EXPECT_EQ(guru->GetFinish()->GetColumnCount(), 2);
  CString row;
  Wizard()->m_columnList.GetText(0, row);
  EXPECT_STREQ(row, "X: C1");
  EXPECT_TRUE(::IsWindowEnabled(Wizard()->GetDlgItem(IDOK)->GetSafeHwnd()));

  CRecorder recorder;
  recorder.m_bRecording = 1;
  SetActiveRecorder(&recorder);
  Finish();
  SetActiveRecorder(nullptr);
  EXPECT_EQ(gColumnGuru, nullptr);
  EXPECT_EQ(gColumnWizard, nullptr);
  EXPECT_NE(GraphOnPage(), 0);
  const std::string text = recorder.m_strText;
  EXPECT_NE(text.find("ColumnsPerPlot(0, 1) = 1"), std::string::npos) << text;
  EXPECT_NE(text.find("PlotColumnCountArray(0) = 2"), std::string::npos) << text;
  EXPECT_NE(text.find("ActiveDocument.CurrentPageItem.CreateWizardGraph(\"Scatter Plot\", \"Simple Scatter\", "
                      "\"XY Pair\", ColumnsPerPlot, PlotColumnCountArray, "),
            std::string::npos)
      << text;
}

TEST_F(GraphGuru, AStyleWithSeveralPlotsStartsPlotTwoAndBackDropsItsColumns) {
  FillColumns(4);
  Select(0, 0, 1, 2);
  Start(kGuruCommandGraph, 2);  // Multiple Scatter
  KColWizGraphGuru* guru = Guru();
  ASSERT_GE(CatalogSelectListItem(Wizard()->m_columnList.GetSafeHwnd(), 6), 0);  // XY Pairs
  Next();
  ASSERT_EQ(guru->GetPage(), kGuruPageColumns);
  ASSERT_EQ(guru->GetFinish()->GetColumnCount(), 2);
  ASSERT_NE(guru->NextPage(), 0) << "the style takes more plots";
  Next();
  EXPECT_EQ(guru->GetFinish()->GetCurrentPlot(), 1);
  EXPECT_EQ(guru->GetFinish()->GetColumnCount(), 0);
  CString p1, p2, p3;
  guru->GetPrompts(p1, p2, p3, 0);
  EXPECT_NE(std::string(p1).find(" (Plot 2)"), std::string::npos) << p1;
  EXPECT_NE(std::string(p2).find(" (Plot 2)"), std::string::npos) << p2;

  // One column of plot 2, then Back: too few, so it is dropped.
  Select(2, 0, 2, 0);
  Wizard()->PickSheetSelection();
  EXPECT_EQ(guru->GetFinish()->GetColumnCount(), 1);
  Wizard()->SendMessage(WM_COMMAND, KBaseWizardDialog::kBack, 0);
  EXPECT_EQ(guru->GetFinish()->GetCurrentPlot(), 0);
  guru->GetFinish()->SelectPlot(1);
  EXPECT_EQ(guru->GetFinish()->GetColumnCount(), 0);
}

TEST_F(GraphGuru, TheHistogramGoesFromColumnsToBinsToStyles) {
  FillColumns(2, 6);
  Select(0, 0, 0, 5);
  ASSERT_EQ(Enabled(ID_WKS_HISTOGRAM), TRUE);
  view_->SendMessage(WM_COMMAND, ID_WKS_HISTOGRAM, 0);
  KColWizard* wizard = Wizard();
  ASSERT_NE(wizard, nullptr);
  EXPECT_EQ(Enabled(ID_WKS_HISTOGRAM), FALSE) << "one wizard at a time";
  auto* guru = dynamic_cast<KHistogramGuru*>(gColumnGuru);
  ASSERT_NE(guru, nullptr);
  CString title;
  wizard->GetWindowText(title);
  EXPECT_STREQ(title, "Histogram");
  CString row;
  wizard->m_columnList.GetText(0, row);
  EXPECT_STREQ(row, "Source: C1");

  Next();
  EXPECT_EQ(guru->GetPage(), kGuruPageBins);
  // A count out of range is told, and the page stays with 10 in the field,
  // selected to be typed over.
  for (const char* bad : {"0", "1001"}) {
    driver_.Clear();
    wizard->m_firstEdit.SetWindowText(bad);
    Next();
    EXPECT_EQ(guru->GetPage(), kGuruPageBins) << bad;
    ASSERT_EQ(driver_.boxes().size(), 1u) << bad;
    EXPECT_NE(driver_.boxes()[0].text.find("from 1 to 1000"), std::string::npos) << driver_.boxes()[0].text;
    CString shown;
    wizard->m_firstEdit.GetWindowText(shown);
    EXPECT_STREQ(shown, "10") << bad;
    EXPECT_EQ(::GetFocus(), wizard->m_firstEdit.GetSafeHwnd()) << bad;
    int start = -1, end = -1;
    wizard->m_firstEdit.GetSel(start, end);
    EXPECT_EQ(start, 0) << bad;
    EXPECT_EQ(end, 2) << bad;
  }
  driver_.Clear();
  wizard->m_firstEdit.SetWindowText("4");
  Next();
  EXPECT_EQ(guru->GetPage(), kGuruPageGraphStyle);
  {
    // The page's instruction fits its label at the desktop font.
    CWnd* title = wizard->GetDlgItem(2104);
    ASSERT_NE(title, nullptr);
    CString text;
    title->GetWindowText(text);
    EXPECT_STREQ(text, "Select the style of graph you want to create.");
    RECT shown{}, needed{};
    title->GetClientRect(&shown);
    needed = shown;
    HDC dc = ::GetDC(title->GetSafeHwnd());
    ::SelectObject(dc, reinterpret_cast<HFONT>(title->SendMessage(WM_GETFONT, 0, 0)));
    ::DrawTextA(dc, text, -1, &needed, DT_CALCRECT | DT_WORDBREAK);
    ::ReleaseDC(title->GetSafeHwnd(), dc);
    EXPECT_LE(needed.bottom, shown.bottom);
  }
  EXPECT_EQ(guru->GetBinCount(), 4);
  EXPECT_EQ(wizard->m_columnList.GetCount(), 7);
  EXPECT_NE(wizard->GetPagePicture(), nullptr);
  // The picture shows the style selected.
  auto bits = [&] {
    std::vector<unsigned char> out(64 * 1024);
    out.resize(static_cast<size_t>(
        std::max<LONG>(0, GetBitmapBits(wizard->GetPagePicture(), static_cast<LONG>(out.size()), out.data()))));
    return out;
  };
  const std::vector<unsigned char> verticalBar = bits();
  ASSERT_FALSE(verticalBar.empty());
  wizard->m_columnList.SetCurSel(5);
  wizard->OnColumnListSelChange();
  const std::vector<unsigned char> horizontalStep = bits();
  EXPECT_NE(horizontalStep, verticalBar);
  wizard->m_columnList.SetCurSel(2);
  wizard->OnColumnListSelChange();
  EXPECT_NE(bits(), horizontalStep);
  EXPECT_TRUE(::IsWindowEnabled(wizard->GetDlgItem(IDOK)->GetSafeHwnd()));
  wizard->SendMessage(WM_COMMAND, IDOK, 0);
  EXPECT_EQ(guru->GetHistogramStyle(), 2);
  Pump();
  EXPECT_EQ(gColumnGuru, nullptr);
  EXPECT_NE(GraphOnPage(), 0);
  // Without an output column the counts of the values 0 to 5 in 4 bins go to
  // the first empty column.
  LONG n = 0;
  KCellValue* counts = view_->ReadColumnCells(2, 0, 100, &n);
  ASSERT_NE(counts, nullptr);
  ASSERT_EQ(n, 4);
  EXPECT_EQ(counts[0].GetDouble(), 2);
  EXPECT_EQ(counts[1].GetDouble(), 1);
  EXPECT_EQ(counts[2].GetDouble(), 1);
  EXPECT_EQ(counts[3].GetDouble(), 2);
  delete[] counts;
}

// A histogram that needs a page of its own leaves that page, which comes to
// the front, as the current item with its graph selected, as the focus and a
// click would: the Graph menu and the Regression Wizard then work on it.
TEST_F(GraphGuru, TheHistogramsNewPageIsCurrentWithItsGraphSelected) {
  FillColumns(2, 6);
  Select(0, 0, 0, 5);
  view_->SendMessage(WM_COMMAND, ID_WKS_HISTOGRAM, 0);
  ASSERT_NE(Wizard(), nullptr);
  Next();
  Next();
  Finish();
  ASSERT_EQ(gColumnGuru, nullptr);
  auto* page = dynamic_cast<KPageClientItem*>(worksheet_->GetFirstAttachedPage());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(doc_->GetCurrentItem(), page);
  EXPECT_EQ(doc_->GetCurrentPageItem(), page);
  const PAGEHANDLE graph = GraphOnPage();
  ASSERT_NE(graph, 0u);
  EXPECT_EQ(static_cast<PAGEHANDLE>(PageGetPageAttribute(page->GetPage(), 282, 0)), graph);
}

// The histogram never writes over data unasked: an output column holding
// data (a selection of two columns proposes its second) is replaced only
// after Yes, in one Undo step; with no output the counts go to the first
// empty column.
TEST_F(GraphGuru, TheHistogramAsksBeforeItsCountsReplaceData) {
  FillColumns(2, 5);
  auto column = [&](LONG c) {
    LONG n = 0;
    KCellValue* cells = view_->ReadColumnCells(c, 0, 100, &n);
    std::vector<double> values;
    for (LONG i = 0; cells && i < n; ++i) values.push_back(cells[i].GetDouble());
    delete[] cells;
    return values;
  };
  const std::vector<double> second = column(1);
  ASSERT_EQ(second.size(), 5u);
  auto runToStyles = [&] {
    Next();
    Next();
    ASSERT_EQ(Guru()->GetPage(), kGuruPageGraphStyle);
  };

  Select(0, 0, 1, 4);
  view_->SendMessage(WM_COMMAND, ID_WKS_HISTOGRAM, 0);
  ASSERT_NE(Wizard(), nullptr);
  CString row;
  Wizard()->m_columnList.GetText(1, row);
  EXPECT_STREQ(row, "Output: C2");
  runToStyles();
  // No keeps the wizard and the data.
  driver_.Answer(IDNO);
  Finish();
  ASSERT_EQ(driver_.boxes().size(), 1u);
  EXPECT_NE(driver_.boxes()[0].text.find("\"C2\" holds data"), std::string::npos) << driver_.boxes()[0].text;
  ASSERT_NE(Wizard(), nullptr) << "No stays in the wizard";
  EXPECT_EQ(column(1), second);

  // Yes writes the counts; one Undo gives the column back.
  driver_.Answer(IDYES);
  Finish();
  EXPECT_EQ(gColumnGuru, nullptr);
  const std::vector<double> counts = column(1);
  EXPECT_EQ(counts.size(), 10u);
  EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), 0.0), 5.0);
  char undo[64] = {};
  GridGetUndoText(view_->GetGridWindow(), undo, sizeof undo);
  EXPECT_STREQ(undo, "Histogram");
  view_->OnEditUndo();
  EXPECT_EQ(column(1), second);

  // The histogram's new page came to the front as the current item: the
  // user goes back to the worksheet, which takes the picks again.
  view_->SetFocus();
  ASSERT_EQ(doc_->GetCurrentItem(), worksheet_);

  // Cancel writes nothing and asks nothing.
  driver_.Clear();
  Select(0, 0, 1, 4);
  view_->SendMessage(WM_COMMAND, ID_WKS_HISTOGRAM, 0);
  ASSERT_NE(Wizard(), nullptr);
  runToStyles();
  Wizard()->SendMessage(WM_COMMAND, IDCANCEL, 0);
  Pump();
  EXPECT_TRUE(driver_.boxes().empty());
  EXPECT_EQ(gColumnGuru, nullptr);
  EXPECT_EQ(column(1), second);

  // One column selected: no output proposed, no question, the counts in
  // the first empty column.
  driver_.Clear();
  Select(0, 0, 0, 4);
  view_->SendMessage(WM_COMMAND, ID_WKS_HISTOGRAM, 0);
  ASSERT_NE(Wizard(), nullptr);
  Wizard()->m_columnList.GetText(1, row);
  EXPECT_STREQ(row, "Output: ");
  runToStyles();
  Finish();
  EXPECT_TRUE(driver_.boxes().empty());
  EXPECT_EQ(gColumnGuru, nullptr);
  EXPECT_EQ(column(1), second);
  EXPECT_EQ(column(2).size(), 10u);
}

TEST_F(GraphGuru, WorksheetCommandsNeedTheirOperationAndNoOpenWizard) {
  ColumnWizardHooks() = KColumnWizardHooks();
  EXPECT_EQ(Enabled(ID_WKS_HISTOGRAM), FALSE);
  EXPECT_EQ(Enabled(ID_WKS_CREATE_GRAPH), FALSE);
  view_->SendMessage(WM_COMMAND, ID_WKS_HISTOGRAM, 0);
  EXPECT_EQ(gColumnWizard, nullptr);

  InstallColumnWizards();
  int launched = 0;
  static int* counter;
  counter = &launched;
  ColumnWizardHooks().launchGraphWizard = [](KDataView*, int mode, LONG style, PAGEHANDLE, HWND, WPARAM) {
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(style, 2000);
    ++*counter;
  };
  EXPECT_EQ(Enabled(ID_WKS_CREATE_GRAPH), TRUE);
  view_->SendMessage(WM_COMMAND, ID_WKS_CREATE_GRAPH, 0);
  EXPECT_EQ(launched, 1) << "Create Graph opens the Graph Wizard";

  // A quick transform or Plot Equation window holds the worksheet: 1226 starts nothing.
  struct Picker : KModelessPicker {} picker;
  gModelessPicker = &picker;
  view_->SendMessage(WM_KR_START_GRAPH_GURU, 0, 2000);
  EXPECT_EQ(launched, 1);
  EXPECT_EQ(Enabled(ID_WKS_CREATE_GRAPH), FALSE);
  gModelessPicker = nullptr;

  // The graph-style buttons: with no page a style makes a new graph.
  view_->SendMessage(WM_KR_GRAPH_STYLE, 7, 2000);
  EXPECT_EQ(launched, 1) << "other wParams do nothing";
  view_->SendMessage(WM_KR_GRAPH_STYLE, 5, 2000);
  EXPECT_EQ(launched, 2);
}

}  // namespace

namespace {

TEST_F(GraphGuru, ModifyingTheCurrentPlotOpensTheModifyPlotGuruOnItsColumns) {
  FillColumns(3, 4);
  Select(0, 0, 1, 3);
  MakeScatter();
  auto* page = dynamic_cast<KPageClientItem*>(worksheet_->GetFirstAttachedPage());
  ASSERT_NE(page, nullptr);
  ASSERT_NE(dynamic_cast<KPageClientItemView*>(page->GetView()), nullptr);

  int launched = 0;
  static int* counter;
  counter = &launched;
  ColumnWizardHooks().launchGraphWizard = [](KDataView*, int, LONG, PAGEHANDLE, HWND, WPARAM) { ++*counter; };
  view_->SendMessage(WM_KR_START_GRAPH_GURU, 105, (2 << 16) | 2000);
  EXPECT_EQ(launched, 0);
  auto* guru = dynamic_cast<KColWizPlotGuru*>(gColumnGuru);
  ASSERT_NE(guru, nullptr);
  CString title;
  Wizard()->GetWindowText(title);
  EXPECT_STREQ(title, "Graph Wizard - Modify Plot");
  EXPECT_EQ(guru->GetFinish()->GetSymbolCalc(), 1) << "start option 105";
  guru->GetFinish()->SelectPlot(0);
  EXPECT_EQ(guru->GetFinish()->GetColumnCount(), 2);
  EXPECT_EQ(guru->GetFinish()->GetColumnCode(1), 1);

  // Finish on the columns page re-targets the plot in place: no new graph,
  // one statement.
  EXPECT_EQ(guru->GetPage(), kGuruPageDataFormat);
  Next();
  EXPECT_EQ(guru->GetPage(), kGuruPageColumns);
  EXPECT_EQ(guru->GetFinish()->GetColumnCount(), 2) << "the plot's columns, not the sheet's selection";
  const PAGEHANDLE graph = GraphOnPage();
  CRecorder recorder;
  recorder.m_bRecording = 1;
  SetActiveRecorder(&recorder);
  Finish();
  SetActiveRecorder(nullptr);
  EXPECT_EQ(gColumnGuru, nullptr);
  EXPECT_EQ(GraphOnPage(), graph);
  EXPECT_NE(recorder.m_strText.find("ActiveDocument.CurrentPageItem.ModifyWizardPlot("), std::string::npos)
      << recorder.m_strText;
}

}  // namespace

namespace {

// A plot of rows 2 and 3 whose rows are then deleted from the worksheet
// shows none; Modify Plot offers its columns whole, and Finish makes the
// plot show every row of them.
TEST_F(GraphGuru, ModifyingAPlotWhoseRowsWereDeletedOffersWholeColumns) {
  FillColumns(2, 4);
  Select(0, 1, 1, 2);
  MakeScatter();
  const auto plot = static_cast<PAGEHANDLE>(PageGetObjectAttribute(GraphOnPage(), 583, 0));
  ASSERT_NE(plot, 0u);
  ASSERT_EQ(PageGetObjectAttribute(plot, 789, 0), 1);
  ASSERT_EQ(GridDeleteRange(worksheet_->GetDataHandle(), 0, 1, -1, 2, TRUE), GRID_OK);
  ASSERT_EQ(PageGetObjectAttribute(plot, 789, 0), PAGE_COLUMN_DELETED) << "the range holds no row";

  view_->SendMessage(WM_KR_START_GRAPH_GURU, 0, (2 << 16) | 2000);
  auto* guru = dynamic_cast<KColWizPlotGuru*>(gColumnGuru);
  ASSERT_NE(guru, nullptr);
  guru->GetFinish()->SelectPlot(0);
  ASSERT_EQ(guru->GetFinish()->GetColumnCount(), 2);
  for (int i = 0; i < 2; ++i) {
    LONG code = 0, first = -1, last = -1;
    guru->GetFinish()->GetColumn(i, &code, &first, &last);
    EXPECT_EQ(code, i);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, kPickWholeColumnLastRow);
  }
  Next();
  Finish();
  EXPECT_EQ(gColumnGuru, nullptr);
  EXPECT_EQ(PageGetObjectAttribute(plot, 788, 0), 0) << "no row limit";
}

TEST_F(GraphGuru, CustomUnitsKeepTheTypedAnglesOtherUnitsTakeTheirDefaults) {
  FillColumns(2);
  Start(kGuruCommandGraph, 1801);  // Polar Scatter: the angles come first
  KColWizGraphGuru* guru = Guru();
  KColWizard* wizard = Wizard();
  ASSERT_EQ(guru->GetPage(), kGuruPageAngles);
  EXPECT_TRUE(::IsWindowVisible(wizard->m_firstEdit.GetSafeHwnd()));
  auto choose = [&](LONG units) {
    ASSERT_GE(CatalogSelectComboItem(wizard->m_columnCombo.GetSafeHwnd(), units), 0);
    wizard->OnColumnComboSelEndOk();
  };
  choose(3);
  wizard->m_firstEdit.SetWindowText("10");
  wizard->m_secondEdit.SetWindowText("200");
  wizard->ReadPage();
  choose(3);
  CString start, end;
  wizard->m_firstEdit.GetWindowText(start);
  wizard->m_secondEdit.GetWindowText(end);
  EXPECT_STREQ(start, "10");
  EXPECT_STREQ(end, "200");

  choose(0);
  wizard->m_firstEdit.GetWindowText(start);
  wizard->m_secondEdit.GetWindowText(end);
  char expected[2][32];
  std::snprintf(expected[0], sizeof expected[0], "%lu", static_cast<unsigned long>(CatalogGetDefaultStartAngle(0)));
  std::snprintf(expected[1], sizeof expected[1], "%lu", static_cast<unsigned long>(CatalogGetDefaultEndAngle(0)));
  EXPECT_STREQ(start, expected[0]);
  EXPECT_STREQ(end, expected[1]);
  EXPECT_EQ(guru->GetFinish()->GetAngularUnits(), 0);
}

TEST_F(GraphGuru, DoubleClickingAChoiceMovesToTheNextPage) {
  FillColumns(2);
  Start(kGuruCommandGraph, 1);
  ASSERT_EQ(Guru()->GetPage(), kGuruPageDataFormat);
  KColWizard* wizard = Wizard();
  ASSERT_GE(CatalogSelectListItem(wizard->m_columnList.GetSafeHwnd(), 3), 0);
  wizard->SendMessage(WM_COMMAND, MAKEWPARAM(KBaseWizardDialog::kColumnList, LBN_DBLCLK),
                      reinterpret_cast<LPARAM>(wizard->m_columnList.GetSafeHwnd()));
  EXPECT_EQ(Guru()->GetPage(), kGuruPageColumns);
}

}  // namespace

namespace {

TEST_F(GraphGuru, QuickTransformOpensOverTheWorksheetAndHoldsOffTheWizards) {
  FillColumns(1);
  EXPECT_EQ(Enabled(ID_WKS_QUICK_TRANSFORM), TRUE);
  view_->SendMessage(WM_COMMAND, ID_WKS_QUICK_TRANSFORM, 0);
  CQuickTransforms* dialog = CQuickTransforms::Current();
  ASSERT_NE(dialog, nullptr);
  EXPECT_NE(gModelessPicker, nullptr);
  EXPECT_EQ(Enabled(ID_WKS_QUICK_TRANSFORM), FALSE);
  EXPECT_EQ(Enabled(ID_WKS_HISTOGRAM), FALSE);
  view_->SendMessage(WM_COMMAND, ID_WKS_HISTOGRAM, 0);
  EXPECT_EQ(gColumnWizard, nullptr);
  dialog->DestroyWindow();
  Pump();
  EXPECT_EQ(gModelessPicker, nullptr);
}

}  // namespace

namespace {

TEST_F(GraphGuru, GraphPropertiesOpenOnTheWorksheetsPage) {
  EXPECT_EQ(Enabled(ID_WKS_GRAPH_PROPERTIES), FALSE) << "no page yet";
  FillColumns(2, 3);
  Select(0, 0, 1, 2);
  MakeScatter();
  EXPECT_EQ(Enabled(ID_WKS_GRAPH_PROPERTIES), FALSE) << "no property dialogs";

  const KPageViewHooks saved = PageViewHooks();
  int opened = -1;
  PageViewHooks().graphProperties = [&](CView*, HWND, int tab, CRecorder*) {
    opened = tab;
    return 0;
  };
  EXPECT_EQ(Enabled(ID_WKS_GRAPH_PROPERTIES), TRUE);
  view_->SendMessage(WM_COMMAND, ID_WKS_GRAPH_PROPERTIES, 0);
  EXPECT_EQ(opened, 0);
  PageViewHooks() = saved;
}

TEST_F(GraphGuru, ModifyingAPolarPlotShowsANegativeStartAngleAsTyped) {
  FillColumns(2, 4);
  Select(0, 0, 1, 3);
  Start(kGuruCommandGraph, 1801);  // Polar Scatter
  ASSERT_EQ(Guru()->GetPage(), kGuruPageAngles);
  Next();
  Next();
  ASSERT_EQ(Guru()->GetPage(), kGuruPageColumns);
  Finish();
  ASSERT_EQ(gColumnGuru, nullptr);
  auto* page = dynamic_cast<KPageClientItem*>(worksheet_->GetFirstAttachedPage());
  ASSERT_NE(page, nullptr);
  auto* pageView = dynamic_cast<KPageClientItemView*>(page->GetView());
  ASSERT_NE(pageView, nullptr);
  const auto plot = static_cast<PAGEHANDLE>(::SendMessageA(pageView->GetPageWindow(), PM_GETPLOTATTR, 587, 0));
  ASSERT_NE(plot, 0u);
  PageSetObjectAttribute(plot, 776, 2);
  const auto axis = static_cast<PAGEHANDLE>(PageGetObjectAttribute(plot, 777, 0));
  ASSERT_NE(axis, 0u);
  double start = -90, end = 270;
  PageSetObjectAttribute(axis, 1030, reinterpret_cast<PAGEVALUE>(&start));
  PageSetObjectAttribute(axis, 1031, reinterpret_cast<PAGEVALUE>(&end));

  view_->SendMessage(WM_KR_START_GRAPH_GURU, 0, (2 << 16) | 2000);
  auto* guru = dynamic_cast<KColWizPlotGuru*>(gColumnGuru);
  ASSERT_NE(guru, nullptr);
  EXPECT_STREQ(guru->GetStartAngleText(), "-90");
  EXPECT_STREQ(guru->GetEndAngleText(), "270");
}

TEST_F(GraphGuru, FocusOnTheWorksheetDocksTheGraphBarsBack) {
  const KPageViewHooks saved = PageViewHooks();
  int redocked = 0;
  PageViewHooks().redockGraphBars = [&] { ++redocked; };
  view_->SendMessage(WM_SETFOCUS, 0, 0);
  EXPECT_EQ(redocked, 1);
  PageViewHooks() = saved;
}

}  // namespace


namespace {

TEST_F(GraphGuru, AnyStyleStartsAtTheGraphTypeThenItsStylesThenTheFormats) {
  FillColumns(2);
  Start(kGuruCommandGraph);
  KColWizGraphGuru* guru = Guru();
  KColWizard* wizard = Wizard();
  ASSERT_EQ(guru->GetPage(), kGuruPageGraphType);
  EXPECT_EQ(guru->PreviousPage(), 0);
  ASSERT_GE(CatalogSelectListItem(wizard->m_columnList.GetSafeHwnd(), 200), 0);  // Line Plot
  Next();
  ASSERT_EQ(guru->GetPage(), kGuruPageGraphStyle);
  EXPECT_EQ(guru->GetFinish()->GetGraphType(), 200);
  // No style of the new type is chosen yet: the page describes the type whose
  // styles it lists (not whatever entry 0 of the catalogue is), then the
  // style once one is selected.
  auto description = [](LONG id) {
    char text[CATALOG_TEXT_CHARS] = "";
    CatalogLoadString(text, CatalogGetTypeDescriptionId(id), 0);
    return std::string(text);
  };
  ASSERT_LT(wizard->m_columnList.GetCurSel(), 0);
  ASSERT_NE(description(200), description(0));
  EXPECT_EQ(std::string(wizard->m_strInstruction), description(200));
  ASSERT_GE(CatalogSelectListItem(wizard->m_columnList.GetSafeHwnd(), 201), 0);  // Simple Straight Line
  wizard->SendMessage(WM_COMMAND, MAKEWPARAM(KBaseWizardDialog::kColumnList, LBN_SELCHANGE),
                      reinterpret_cast<LPARAM>(wizard->m_columnList.GetSafeHwnd()));
  EXPECT_EQ(std::string(wizard->m_strInstruction), description(201));
  Next();
  EXPECT_EQ(guru->GetPage(), kGuruPageDataFormat);
  EXPECT_EQ(guru->GetFinish()->GetGraphStyle(), 201);
  EXPECT_GT(wizard->m_columnList.GetCount(), 0) << "the style's formats";
  wizard->SendMessage(WM_COMMAND, KBaseWizardDialog::kBack, 0);
  EXPECT_EQ(guru->GetPage(), kGuruPageGraphStyle);
}

}  // namespace
