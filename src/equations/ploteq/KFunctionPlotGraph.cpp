// The plotting model's graph side: the graph the user selected on the page
// the model was opened over, its dimension and axis ranges, and the plot
// added to it or the new graph page made for the points.
#include <algorithm>
#include <memory>
#include <vector>

#include "engines/catalog/catalog.h"
#include "engines/page/page_draw.h"
#include "equations/ploteq/KFunctionPlotObj.h"
#include "graph/KGraphObject.h"
#include "graph/KPageClientItem.h"
#include "graph/KPageClientItemView.h"
#include "notebook/KItemView.h"
#include "notebook/KNotebookDoc.h"
#include "notebook/KNotebookHost.h"
#include "notebook/NotebookStrings.h"

namespace {

// A borrowed pointer, null until SetFunctionGraphBuilder is called; BuildGraph adds no graph
// without it.
KFunctionGraphBuilder* gBuilder = nullptr;

constexpr LONG kParent = 41;
constexpr LONG kSelectedObject = 282;
constexpr LONG kInsertObject = 267;
constexpr LONG kCurrentPlot = 587;
constexpr LONG kPlotByIndex = 583;
constexpr LONG kGraphDimensions = 580;
constexpr LONG kPlotDimension = 776;
constexpr LONG kDimensionAxis = 777;
constexpr LONG kNoDataStyle = 2000;

PAGEHANDLE Handle(PAGEVALUE value) { return static_cast<PAGEHANDLE>(value); }

}  // namespace

void SetFunctionGraphBuilder(KFunctionGraphBuilder* builder) { gBuilder = builder; }
KFunctionGraphBuilder* GetFunctionGraphBuilder() { return gBuilder; }

PAGEHANDLE KFunctionPlotObj::GetTargetGraph() {
  if (!m_pGraphView || !m_pGraphView->GetPage()) return 0;
  const PAGEHANDLE selected = Handle(PageGetPageAttribute(m_pGraphView->GetPage(), kSelectedObject, 0));
  if (!selected) return 0;
  // Climbs from the selected object to its graph: a plot's parent is the graph, and a tuple's
  // parent is a plot, so a tuple takes two steps. Other kinds of object give 0.
  switch (PageGetObjectKind(selected)) {
    case PAGE_KIND_GRAPH:
      return selected;
    case PAGE_KIND_PLOT:
      return Handle(PageGetObjectAttribute(selected, kParent, 0));
    case PAGE_KIND_TUPLE:
      return Handle(PageGetObjectAttribute(Handle(PageGetObjectAttribute(selected, kParent, 0)), kParent, 0));
    default:
      return 0;
  }
}

PAGEHANDLE KFunctionPlotObj::GetTargetPlot(bool firstPlot) {
  if (!m_pGraphView || !m_pGraphView->GetPage()) return 0;
  const PAGEHANDLE selected = Handle(PageGetPageAttribute(m_pGraphView->GetPage(), kSelectedObject, 0));
  if (!selected) return 0;
  switch (PageGetObjectKind(selected)) {
    case PAGE_KIND_PLOT:
      return selected;
    case PAGE_KIND_TUPLE:
      return Handle(PageGetObjectAttribute(selected, kParent, 0));
    case PAGE_KIND_GRAPH:
      // With firstPlot set, a selected graph gives 0, not its current plot. TakeRangeFromGraph
      // relies on this to tell a graph selection from a plot selection.
      return firstPlot ? 0 : Handle(PageGetGraphAttribute(selected, kCurrentPlot, 0));
    default:
      return 0;
  }
}

int KFunctionPlotObj::CheckGraphType() {
  const PAGEHANDLE plot = GetTargetPlot(false);
  if (!plot) return 0;
  const LONG style = CatalogGetPlotStyle(plot);
  // kNoDataStyle is excluded by hand, so a plot of that style does not make its graph count as
  // two-dimensional.
  if (CatalogIsXYStyle(style) && style != kNoDataStyle) return 2;
  if (CatalogIs3DStyle(style)) return 3;
  return 0;
}

BOOL KFunctionPlotObj::IsGraphDimensionCompatible() {
  // Dimension is one less than the number of graph dimensions: Dimension 1 matches a result of 2,
  // Dimension 2 a result of 3. Without a selected graph, the graph last built by BuildGraph is
  // compared.
  if (HasGraph()) return CheckGraphType() == Dimension + 1;
  return m_nMadeDimension == Dimension + 1;
}

void KFunctionPlotObj::ForgetMadePage() {
  m_pMadePage = nullptr;
  // Without a graph view, m_hAddGraph refers to a graph on the made page and is void once that
  // page is gone. With a graph view it does not depend on the made page, so it is kept.
  if (!m_pGraphView) m_hAddGraph = 0;
}

void KFunctionPlotObj::OnViewClosing(CView* view) {
  auto* itemView = dynamic_cast<KItemView*>(view);
  if (m_pMadePage && itemView && itemView->GetItem() == static_cast<KItem*>(m_pMadePage)) ForgetMadePage();
}

void KFunctionPlotObj::Create2DGraph(int add) { BuildGraph(add, false); }
void KFunctionPlotObj::Create3DGraph(int add) { BuildGraph(add, true); }

void KFunctionPlotObj::BuildGraph(int add, bool threeD) {
  KItem* worksheet = m_pDataView ? m_pDataView->GetItem() : nullptr;
  KNotebookDoc* doc = worksheet ? worksheet->GetDocument() : nullptr;
  // A page this object made is still there only while its notebook has it;
  // a closed page is deleted, so it is looked for by address alone.
  if (m_pMadePage) {
    const std::vector<KItem*> items = doc ? doc->GetItems() : std::vector<KItem*>();
    if (std::find(items.begin(), items.end(), static_cast<KItem*>(m_pMadePage)) == items.end()) ForgetMadePage();
  }

  PAGEHANDLE pageHandle = 0;
  PAGEHANDLE target = 0;
  // A nonzero add puts the plot into the graph m_hAddGraph names, on the graph view's page or else
  // on the made page, and gives up if either is lacking. Zero makes a new page.
  if (add) {
    if (m_pGraphView) {
      pageHandle = m_pGraphView->GetPage();
      target = m_hAddGraph;
    } else if (m_pMadePage) {
      pageHandle = m_pMadePage->GetPage();
      target = m_hAddGraph;
    }
    if (!pageHandle || !target) return;
  } else {
    if (!doc) return;
    doc->SetCurrentItem(worksheet, TRUE);
    KItem* made = nullptr;
    if (!doc->CreateItem(NBE_GRAPH_PAGE, nullptr, TRUE, &made, TRUE)) return;
    auto* page = dynamic_cast<KPageClientItem*>(made);
    if (!page) return;
    KNotebookDoc* templates = GetNotebookHost()->GetPageTemplateDoc();
    const std::string normal = NotebookString(IDS_NORMAL_TEMPLATE);
    // If the template document or its entry is lacking, the page stays as CreateItem made it.
    if (templates && templates->FindEntry(normal)) page->ApplyPageTemplate(templates, normal, FALSE);
    m_pMadePage = page;
    page->BringToTop();
    page->MakeCurrentAsMade();
    pageHandle = page->GetPage();
  }
  if (!pageHandle || !gBuilder || !m_pDataTable) return;

  KFunctionGraphRequest request;
  request.targetGraph = add ? target : 0;
  request.dataView = m_pDataView;
  // The order of the columns counts: X, Y, Z for a 3D graph, but X, Z for a 2D one, which leaves
  // YColumn out.
  request.columns.push_back(XColumn);
  if (threeD) request.columns.push_back(YColumn);
  request.columns.push_back(ZColumn);
  if (threeD) {
    request.dataFormat = 27;
    request.style = 1001;
  } else if (CoordSystem == 0) {
    request.dataFormat = 3;
    request.style = 201;
  } else if (CoordSystem == 1) {
    request.dataFormat = 10;
    request.style = 1802;
    request.angularUnits = kUnitCodes[TrigUnit >= 0 && TrigUnit <= 2 ? TrigUnit : 0];
    request.startAngle = 0.0;
    request.endAngle = 2.0;
  } else {
    return;
  }
  KGraphPage page;
  page.FromHandle(pageHandle);
  std::unique_ptr<KGraphGraph> graph(gBuilder->Build(m_pDataTable, page, request));
  if (!graph || !graph->IsValid()) return;
  if (!add) {
    if (page.SetAttribute(kInsertObject, static_cast<PAGEVALUE>(graph->GetHandle())) != PAGE_OK) return;
    // Kept so that a later call with add set finds this graph on the made page; with a graph view
    // open the handle is left alone.
    if (!m_pGraphView) m_hAddGraph = graph->GetHandle();
    page.SelectGraph(graph->GetHandle());
  }
  // Reached only after a successful build, so a failed one leaves the answer of
  // IsGraphDimensionCompatible unchanged.
  m_nMadeDimension = threeD ? 3 : 2;
  // The graph stays on the page, so the wrapper gives up its handle before the unique_ptr destroys
  // the wrapper at the end of the method.
  graph->SetOwnsHandle(FALSE);
  graph->Update();
}

void KFunctionPlotObj::TakeRangeFromGraph() {
  if (!HasGraph() || !CheckGraphType()) return;
  // A zero result here means that a graph is selected and not one of its plots. The ranges are
  // then read from the axes, going through the plot at index 0; a selected plot or tuple supplies
  // the plot's own range.
  PAGEHANDLE plot = GetTargetPlot(true);
  const bool fromAxes = !plot;
  const PAGEHANDLE graph = GetTargetGraph();
  if (!plot) plot = Handle(PageGetGraphAttribute(graph, kPlotByIndex, 0));
  if (!plot) return;
  // The range calls below switch the plot's dimension selector, so its value is saved here and put
  // back after them.
  const PAGEVALUE former = PageGetPlotAttribute(plot, kPlotDimension, 0);
  // Only read: the axis's option word holds its range settings, and the
  // dimension selector is no change a save keeps, so looking leaves the
  // page as it was.
  auto range = [&](LONG dimension, LONG minId, LONG maxId, double& lo, double& hi) {
    // The selector comes first, because the axis read below is the one belonging to the selected
    // dimension.
    PageSetPlotAttribute(plot, kPlotDimension, dimension);
    if (fromAxes) {
      // An axis that follows the data is drawn at a range of its own, not at
      // the ends it keeps: the curve spans the graph as it is shown.
      const PAGEHANDLE axis = Handle(PageGetPlotAttribute(plot, kDimensionAxis, 0));
      PageGetAxisDrawnRange(axis, &lo, &hi);
    } else {
      // The attribute is a double, so the address of the variable is passed in place of a value
      // and the call writes through it.
      PageGetPlotAttribute(plot, minId, reinterpret_cast<PAGEVALUE>(&lo));
      PageGetPlotAttribute(plot, maxId, reinterpret_cast<PAGEVALUE>(&hi));
    }
  };
  range(1, 850, 851, m_xMin, m_xMax);
  // A graph of two dimensions has no second range to take, so m_yMin and m_yMax keep their values.
  if (PageGetGraphAttribute(graph, kGraphDimensions, 0) > 2) range(2, 852, 853, m_yMin, m_yMax);
  PageSetPlotAttribute(plot, kPlotDimension, former);
  // Both setters receive the count already held, and they run after the new ranges are in place.
  SetXIntervals(XIntervals);
  SetYIntervals(YIntervals);
}
