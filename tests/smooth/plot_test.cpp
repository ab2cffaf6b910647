// The smoothing results on graph pages: previews share one page and one
// graph whose plots are replaced, the final run keeps that graph, and
// cancelling takes the page away again.
#include "automation/AutoSmoother.h"
#include "engines/page/page.h"
#include "graph/KPageClientItem.h"
#include "graph/KPageClientItemView.h"
#include "notebook/KNotebookHost.h"
#include "platform/oleaut/dispatch.h"
#include "tests/smooth/smooth_fixture.h"
#include "wizards/smooth/CSmoother.h"
#include "wizards/smooth/KColWizSmoothGuru.h"
#include "wizards/smooth/KSmoothWizard.h"

namespace {

struct Host : KNotebookHost {
  KNotebookDoc* doc = nullptr;
  KNotebookDoc* GetActiveDocument() override { return doc; }
};

LONG GraphCount(PAGEHANDLE page) { return static_cast<LONG>(PageGetPageAttribute(page, 318, 0)); }

LONG PlotCount(PAGEHANDLE graph) {
  LONG n = 0;
  while (PageGetObjectAttribute(graph, 583, n)) ++n;
  return n;
}

class SmoothPlotTest : public smooth_test::SmoothTest {
 protected:
  void SetUp() override {
    SmoothTest::SetUp();
    host_.doc = doc_.get();
    SetNotebookHost(&host_);
    PutNumbers(0, {0, 1, 2, 3, 4, 5});
    PutNumbers(1, {1, 3, 2, 4, 3, 5});
  }
  void TearDown() override {
    if (pageView_) {
      pageView_->GetPageItem()->m_pView = nullptr;
      pageView_->m_pItem = nullptr;
      pageView_.reset();
    }
    SetNotebookHost(nullptr);
    SmoothTest::TearDown();
  }
  std::unique_ptr<CSmoother> Curve() {
    auto s = std::make_unique<CSmoother>(view_, nullptr);
    s->xColumn = 0;
    s->yColumn = 1;
    s->xGridColumn = s->smoothedColumn = kSmoothFirstEmpty;
    s->wantGrid = 1;
    s->settings->Type = SMOOTH_RUNNING_AVERAGE;
    s->settings->Bandwidth = 2;
    s->plotOptions = kSmoothCreateGraph;
    EXPECT_EQ(s->LoadInput(), 1);
    return s;
  }
  // The smoother's preview page shown in a view of its own (pageView_),
  // with the raw data plot selected when there is one; its graph, or 0.
  PAGEHANDLE ShowPreviewPage(CSmoother& smoother) {
    auto* page = dynamic_cast<KPageClientItem*>(smoother.previewPageItem);
    if (!page) return 0;
    pageView_ = std::make_unique<KPageClientItemView>();
    page->AttachView(pageView_.get());
    if (pageView_->CreatePageWindow("Notebook!Graph Page 1", FALSE, nullptr) != 0) return 0;
    // A window made the page again: the handles are read afresh.
    const PAGEHANDLE handle = pageView_->GetPage();
    const auto graph = static_cast<PAGEHANDLE>(PageGetPageAttribute(handle, 283, 0));
    if (const auto raw = static_cast<PAGEHANDLE>(PageGetObjectAttribute(graph, 583, 1)))
      PageSetPageAttribute(handle, 282, static_cast<PAGEVALUE>(raw));
    return graph;
  }

  Host host_;
  std::unique_ptr<KPageClientItemView> pageView_;
};

TEST_F(SmoothPlotTest, PreviewsReplaceTheirPlotsInOneGraphThatTheFinalRunKeeps) {
  auto s = Curve();
  s->plotRawData = 1;
  for (int i = 0; i < 3; ++i) ASSERT_EQ(s->Run(), 1);
  auto* page = dynamic_cast<KPageClientItem*>(s->previewPageItem);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(GraphCount(page->GetPage()), 1);
  const auto graph = static_cast<PAGEHANDLE>(PageGetPageAttribute(page->GetPage(), 283, 0));
  EXPECT_EQ(graph, s->targetGraph);
  EXPECT_EQ(PlotCount(graph), 2);
  EXPECT_NE(s->smoothedPlot, 0u);
  ASSERT_NE(s->rawPlot, 0u);
  // The preview's raw data: one kind of symbol, one colour.
  EXPECT_EQ(PageGetObjectAttribute(s->rawPlot, 1794, 0), 1);
  EXPECT_EQ(PageGetObjectAttribute(s->rawPlot, 1802, 0), 0);
  EXPECT_EQ(PageGetObjectAttribute(s->rawPlot, 1805, 0), 2);
  s->finalRun = 1;
  ASSERT_EQ(s->Run(), 1);
  EXPECT_EQ(s->previewPageItem, page);
  EXPECT_EQ(GraphCount(page->GetPage()), 1);
  EXPECT_EQ(PlotCount(graph), 2);
}

// The preview page the smoother brings to the front is the current item, as
// the focus makes a page in front; taking it away again leaves no current
// item behind that is gone.
TEST_F(SmoothPlotTest, ThePreviewPageInFrontIsTheCurrentItem) {
  auto s = Curve();
  ASSERT_EQ(s->Run(), 1);
  KItem* page = s->previewPageItem;
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(doc_->GetCurrentItem(), page);
  EXPECT_EQ(doc_->GetCurrentPageItem(), page);
  s->UndoPreview();
  EXPECT_EQ(doc_->GetCurrentPageItem(), nullptr);
  EXPECT_NE(doc_->GetCurrentItem(), page);
}

TEST_F(SmoothPlotTest, UndoingThePreviewTakesThePageAway) {
  auto s = Curve();
  ASSERT_EQ(s->Run(), 1);
  ASSERT_NE(s->previewPageItem, nullptr);
  const std::string name = s->previewPageItem->GetName();
  ASSERT_NE(doc_->FindEntry(name), nullptr);
  EXPECT_EQ(PlotCount(s->targetGraph), 1);  // no raw data asked for
  s->UndoPreview();
  EXPECT_EQ(doc_->FindEntry(name), nullptr);
  EXPECT_EQ(table_->GetColumnLength(2), 0);
}

TEST_F(SmoothPlotTest, AddingToTheCurrentGraphDropsThePreviewPage) {
  // A first smoother's graph stands for the graph the user started from.
  auto first = Curve();
  ASSERT_EQ(first->Run(), 1);
  const PAGEHANDLE graph = ShowPreviewPage(*first);
  ASSERT_NE(graph, 0u);
  ASSERT_EQ(PlotCount(graph), 1);
  KPageClientItemView* currentView = pageView_.get();

  auto s = Curve();
  s->plotRawData = 1;
  s->currentPageView = currentView;
  s->currentGraph = graph;
  ASSERT_EQ(s->Run(), 1);
  const std::string preview = s->previewPageItem->GetName();
  s->finalRun = 1;
  s->plotOptions = kSmoothAddToGraph;
  ASSERT_EQ(s->Run(), 1);
  EXPECT_EQ(doc_->FindEntry(preview), nullptr);
  EXPECT_EQ(PlotCount(graph), 2);  // the smoothed plot only, no raw data
}


LONG GetLong(IDispatch* object, DISPID id) {
  DISPPARAMS none{};
  VARIANT v{};
  EXPECT_EQ(object->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &v, nullptr, nullptr), S_OK);
  return v.lVal;
}

// The graph page's Smoothers object starts from the selected plot's columns.
TEST_F(SmoothPlotTest, PageSmoothersTakeTheSelectedPlotsColumns) {
  auto first = Curve();
  first->plotRawData = 1;
  ASSERT_EQ(first->Run(), 1);
  ASSERT_NE(ShowPreviewPage(*first), 0u);
  IDispatch* smoothers = NewPageAutoSmoothers(pageView_.get());
  ASSERT_NE(smoothers, nullptr);
  EXPECT_EQ(GetLong(smoothers, 1), 1);  // x: column 1
  EXPECT_EQ(GetLong(smoothers, 2), 2);  // y: column 2
  EXPECT_EQ(GetLong(smoothers, 3), 0);
  smoothers->Release();
}


// Started from a page whose selected plot is an x-y plot, the 3-D command's
// wizard smooths in 2-D and offers the plot's graph for the result.
TEST_F(SmoothPlotTest, WizardFromAnXYPlotIsTwoDimensional) {
  auto first = Curve();
  first->plotRawData = 1;
  ASSERT_EQ(first->Run(), 1);
  const PAGEHANDLE graph = ShowPreviewPage(*first);
  ASSERT_NE(graph, 0u);

  auto* guru = new KColWizSmoothGuru(3);
  guru->pageView = pageView_.get();
  KBaseWizard* wizard = KSmoothWizard::Open(view_, guru);
  ASSERT_NE(wizard, nullptr);
  EXPECT_EQ(guru->dimension, 2);
  EXPECT_EQ(guru->dataFormat, kSmoothFormatXY);
  char caption[64] = {};
  GetWindowTextA(wizard->GetWindow()->GetSafeHwnd(), caption, sizeof caption);
  EXPECT_STREQ(caption, "Smoother 2D - Select Data");
  EXPECT_EQ(guru->plotToCurrentGraph, 1);
  EXPECT_EQ(guru->createNewGraph, 0);
  // Finish keeps the page and its graph for the result.
  wizard->GetWindow()->SendMessage(WM_COMMAND, IDOK, 0);
  EXPECT_EQ(guru->pageView, pageView_.get());
  EXPECT_EQ(guru->currentGraph, graph);
  delete guru;
}

}  // namespace
