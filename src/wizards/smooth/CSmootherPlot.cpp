// Plotting the smoothing results: previews go to a graph page the smoother
// makes in the notebook on first use and reuses; the final run keeps it as
// the new graph, adds the result to the graph the user started from, or
// both, and removes the preview page when no new graph was asked for.
#include <memory>

#include "foundation/KDataTable.h"
#include "graph/KGraphObject.h"
#include "graph/KPageClientItem.h"
#include "graph/KPageClientItemView.h"
#include "notebook/KItem.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNBKBrowser.h"
#include "notebook/KNotebookDoc.h"
#include "notebook/KNotebookHost.h"
#include "recorder/CRecorder.h"
#include "wizards/builder/KRWkwDataSource.h"
#include "wizards/builder/KRWzdGraphFinish.h"
#include "wizards/smooth/CSmoother.h"
#include "worksheet/KDataView.h"

namespace {

// Builder input of the plots.
constexpr LONG kFormatXY = 3;
constexpr LONG kFormatXYZ = 27;
constexpr LONG kStyleCurve = 201;
constexpr LONG kStyleSurface = 1001;
constexpr LONG kStyleRawXY = 1;
constexpr LONG kStyleRawXYZ = 1000;
constexpr LONG kRowIndexColumn = -2;  // x of a curve without an x column
// The longest z column whose raw points still get drop lines in PlotResult: 625 cells get them,
// 626 do not.
constexpr LONG kDropLinesMaxCells = 625;

constexpr LONG kPageInsertGraph = 267;
constexpr LONG kGraphCurrentPlot = 587;

}  // namespace

// Replaces any earlier source. Without a view there is none, and BuildPlot then returns null.
void CSmoother::CreateDataSource() {
  FreeDataSource();
  if (view) dataSource = new KRWkwDataSource(view, table, view->GetGridWindow());
}

// Also deletes the preview page wrapper. Both pointers are set to null because this runs from
// CreateDataSource and again from the destructor.
void CSmoother::FreeDataSource() {
  delete dataSource;
  dataSource = nullptr;
  delete previewPage;
  previewPage = nullptr;
}

void CSmoother::Plot() {
  // The builder's own statements stay out of the macro: the smoother's run
  // was recorded as a whole.
  CRecorder* recorder = GetActiveRecorder();
  // The earlier state is kept and put back at the end, so a recorder that was already paused stays
  // paused.
  const BYTE paused = recorder ? recorder->m_bPaused : 0;
  if (recorder) recorder->m_bPaused = 1;
  if (!finalRun) {
    PlotResult(false);
  } else {
    if (!(plotOptions & kSmoothCreateGraph)) DeletePreviewPage();
    // The new graph has to come before the add-to plot: PlotResult(true) points targetGraph at the
    // user's graph, and a new-graph plot made after it would be built against that one.
    if (plotOptions & kSmoothCreateGraph) PlotResult(false);
    if (plotOptions & kSmoothAddToGraph) PlotResult(true);
  }
  if (recorder) recorder->m_bPaused = paused;
}

int CSmoother::CreatePreviewPage() {
  KNotebookDoc* doc = GetNotebookHost()->GetActiveDocument();
  if (!doc || !view) return 0;
  if (KItem* item = view->GetItem()) doc->SetCurrentItem(item, TRUE);
  auto* page = dynamic_cast<KPageClientItem*>(doc->NewGraphPage(nullptr, nullptr));
  if (!page) return 0;
  // Stored before the page is checked, so that DeletePreviewPage can still find the item if the
  // page handle turns out to be invalid.
  previewPageItem = page;
  delete previewPage;
  previewPage = new KGraphPage;
  previewPage->FromHandle(page->GetPage());
  if (!previewPage->IsValid()) return 0;
  page->BringToTop();
  page->MakeCurrentAsMade();
  return 1;
}

// Returns a new wrapper that the caller must own, or null without a data source or page. Each
// column is passed with the full row range, in the order x, y and, for a surface, z.
KGraphGraph* CSmoother::BuildPlot(PAGEHANDLE target, KGraphPage* page, const std::vector<LONG>& columns, LONG format,
                                  LONG style) {
  if (!dataSource || !page) return nullptr;
  KRWzdGraphFinish finish(dataSource, FALSE);
  builder = &finish;
  finish.SetTargetGraph(target);
  finish.RemoveColumn(-1);
  for (size_t i = 0; i < columns.size(); ++i)
    finish.SetColumn(static_cast<int>(i), columns[i], 0, kSmoothLastRow);
  finish.SetDataFormat(format);
  finish.SetGraphStyle(style);
  KGraphGraph* graph = finish.BuildGraph(*page);
  // The finisher is a local object, so the member may point to it only during the build.
  builder = nullptr;
  return graph;
}

// Must run before PlotResult overwrites smoothedPlot and rawPlot, which still hold the handles of
// the preceding preview. A zero handle means that there was no such plot.
void CSmoother::RemovePreviousPlots(KGraphGraph* graph) {
  for (PAGEHANDLE plot : {smoothedPlot, rawPlot}) {
    if (!plot) continue;
    graph->SetAttribute(kGraphCurrentPlot, static_cast<PAGEVALUE>(plot));
    graph->ResetPlotSelection();
  }
}

// Draws the smoothed columns and then, where wanted, the raw data into the same graph. The first
// preview makes the page and the graph; later ones build into targetGraph on that page. An add-to
// plot uses the page of the user's view instead.
void CSmoother::PlotResult(bool addTo) {
  bool madePage = false;
  if (!addTo && needPreviewPage) {
    if (!CreatePreviewPage()) return;
    madePage = true;
  }
  // The page item may have made its page again (a window opened on it).
  if (!addTo && previewPage)
    if (auto* item = dynamic_cast<KPageClientItem*>(previewPageItem)) previewPage->FromHandle(item->GetPage());
  KGraphPage currentPage;
  KGraphPage* page = previewPage;
  if (addTo) {
    targetGraph = currentGraph;
    if (!currentPageView) return;
    currentPage.FromHandle(currentPageView->GetPage());
    page = &currentPage;
  }
  if (!page || !page->IsValid()) return;

  SetSmoothedPlotColumns();
  if (!plotColumns) return;
  const bool surface = dimension == 3;
  std::unique_ptr<KGraphGraph> graph(BuildPlot(targetGraph, page, *plotColumns, surface ? kFormatXYZ : kFormatXY,
                                               surface ? kStyleSurface : kStyleCurve));
  if (!graph) return;
  if (!addTo && !madePage) RemovePreviousPlots(graph.get());
  if (madePage) {
    // The wrapper keeps ownership until the page has accepted the graph, so a refused graph is
    // freed on return. After that the page holds the handle, and the wrapper must let go of it or
    // the graph would vanish with it.
    if (!graph->IsValid() || page->SetAttribute(kPageInsertGraph, static_cast<PAGEVALUE>(graph->GetHandle())) != 0)
      return;  // the wrapper deletes the graph
    graph->SetOwnsHandle(FALSE);
    targetGraph = graph->GetHandle();
  } else {
    graph->SetOwnsHandle(FALSE);
  }
  smoothedPlot = graph->GetCurrentPlot().GetHandle();
  // A graph that the user started from receives only the smoothed result, without the raw data.
  if (addTo && currentGraph) return;
  if (!plotRawData) {
    // Cleared so that the next RemovePreviousPlots does not touch a raw plot from an earlier
    // preview.
    rawPlot = 0;
    needPreviewPage = 0;
    return;
  }

  std::vector<LONG> raw = {xColumn >= 0 ? xColumn : kRowIndexColumn, yColumn};
  if (surface) raw.push_back(zColumn);
  std::unique_ptr<KGraphGraph> rawGraph(
      BuildPlot(targetGraph, page, raw, surface ? kFormatXYZ : kFormatXY, surface ? kStyleRawXYZ : kStyleRawXY));
  if (!rawGraph) return;
  rawGraph->SetOwnsHandle(FALSE);
  KGraphPlot& plot = rawGraph->GetCurrentPlot();
  rawPlot = plot.GetHandle();
  // The symbol and drop-line settings below apply only to the smoother's own page.
  if (!addTo) {
    if (!surface) {
      KGraphSymbol& symbol = plot.GetSymbol();
      symbol.SetSymbolType(1);
      symbol.SetAdornment(1024);
      symbol.SetSymbolColor(0);
      symbol.SetSymbolColorRepeat(2);
      symbol.SetSymbolTypeRepeat(2);
    } else if (table && table->GetColumnLength(zColumn) <= kDropLinesMaxCells) {
      plot.SetOptions(plot.GetOptions() | 0x8000);
      plot.SetDropLines(3);
    }
  }
  needPreviewPage = 0;
}

// Does nothing when there is no preview page or its notebook entry cannot be found; in the second
// case the fields stay as they are.
void CSmoother::DeletePreviewPage() {
  KItem* item = previewPageItem;
  if (!item) return;
  KNotebookDoc* doc = item->GetDocument();
  KNBDirectoryEntry* entry = doc ? doc->FindEntry(item->GetName()) : nullptr;
  if (!entry) return;
  // Everything that refers to the page or its graph is reset before the entry is deleted, so no
  // stale handle survives and the next preview makes a new page.
  previewPageItem = nullptr;
  delete previewPage;
  previewPage = nullptr;
  targetGraph = 0;
  smoothedPlot = rawPlot = 0;
  needPreviewPage = 1;
  if (auto* browser = dynamic_cast<KNBKBrowser*>(doc->GetBrowserView())) {
    browser->DeleteEntry(entry, TRUE);
    return;
  }
  // Without the notebook's window the page goes all the same.
  if (!entry->CloseItem()) return;
  doc->RemoveEntry(entry, TRUE);
  doc->SetModifiedFlag(TRUE);
}
