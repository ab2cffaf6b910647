/*
 * Turns the picks of the base class into a graph on a notebook page. Finish finds the page, checks
 * that the choices are complete, lets BuildGraph make the plots and then hands the graph to the
 * page. BuildGraph walks the picked plots through SelectPlot, and BuildPlot works on whichever one
 * is current. The column sets translate pick positions into worksheet columns and rows, and the
 * remaining helpers set up axes and legend, move cells and warn about plots without data.
 */
#include "wizards/builder/KRWzdGraphFinish.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>
#include <utility>

#include "engines/catalog/catalog.h"
#include "foundation/KDataTable.h"
#include "foundation/MessageBox.h"
#include "foundation/Settings.h"
#include "graph/KPageClientItem.h"
#include "notebook/KNotebookDoc.h"
#include "wizards/builder/KRWzdBuilderCommon.h"
#include "wizards/builder/WzdStrings.h"
#include "worksheet/KDWDocItem.h"
#include "worksheet/KDataView.h"
#include "worksheet/KRWzdFitGraphFinish.h"

using namespace wzd_builder;

// ---------------------------------------------------------------------------
// Row ranges and column sets

void KRWzdRowRange::MergeSet(const KRWzdColumnSet& set) {
  // A role still at -2 has no column, and merging its zero rows would distort the common range.
  for (int r = 0; r < KRWzdColumnSet::kRoles; ++r)
    if (set.code[r] != -2) Merge(set.firstRow[r], set.lastRow[r], set.length[r]);
}

void KRWzdColumnSet::Init(const std::vector<LONG>* codes, const std::vector<LONG>* firstRows,
                          const std::vector<LONG>* lastRows, KDataTable* table) {
  // Only the pointers are kept, so the pick lists must outlive the set and must not be replaced
  // while it is in use.
  m_codes = codes;
  m_firstRows = firstRows;
  m_lastRows = lastRows;
  m_pTable = table;
  for (int r = 0; r < kRoles; ++r) code[r] = -2, length[r] = 0, firstRow[r] = 0, lastRow[r] = 0;
  zGiven = 0;
  xError = yError = symbolColumn = -2;
}

LONG KRWzdColumnSet::CodeAt(LONG p) const {
  // A position outside the list answers -2, the same value as a role without a column.
  return m_codes && p >= 0 && static_cast<size_t>(p) < m_codes->size() ? (*m_codes)[static_cast<size_t>(p)] : -2;
}

void KRWzdColumnSet::SetRole(Role role, LONG p) {
  if (p == -2 || !m_codes || p < 0 || static_cast<size_t>(p) >= m_codes->size()) return;
  const auto at = static_cast<size_t>(p);
  code[role] = (*m_codes)[at];
  firstRow[role] = (*m_firstRows)[at];
  lastRow[role] = (*m_lastRows)[at];
  // This is the length of the whole column, not of the picked rows; without a table it is 0.
  length[role] = m_pTable ? m_pTable->GetColumnLength(code[role]) : 0;
  if (role == kZFirst) zGiven = 1;
}

void KRWzdColumnSet::SetXErrorColumn(LONG p) {
  // Position -2 keeps the earlier column, but any other position outside the list resets it to -2
  // through CodeAt. The two setters below work the same way.
  if (p != -2) xError = CodeAt(p);
}
void KRWzdColumnSet::SetYErrorColumn(LONG p) {
  if (p != -2) yError = CodeAt(p);
}
void KRWzdColumnSet::SetSymbolColumn(LONG p) {
  if (p != -2) symbolColumn = CodeAt(p);
}

// ---------------------------------------------------------------------------
// The object

KRWzdGraphFinish::KRWzdGraphFinish(WzdBaseDataSource* source, BOOL addToGraph)
    : KRWzdColPickFin(source), m_bAddToGraph(addToGraph) {
  // Codes(), FirstRows() and LastRows() dereference the current plot without a check, so one has
  // to exist from the start.
  SelectPlot(0);
  m_nAutoLegends = GetIniInt("Application", "AutoLegends", 1);
}

KRWzdGraphFinish::~KRWzdGraphFinish() = default;

// The base Init is named explicitly because this class's own Init calls IsComplete, and a virtual
// call would recurse without end. Each check also selects plot 0 again and refreshes the data
// table.
BOOL KRWzdGraphFinish::IsComplete() { return KRWzdColPickFin::Init() && m_nDataFormat != 31; }

std::vector<LONG>& KRWzdGraphFinish::Codes() { return Current()->codes; }
std::vector<LONG>& KRWzdGraphFinish::FirstRows() { return Current()->firstRows; }
std::vector<LONG>& KRWzdGraphFinish::LastRows() { return Current()->lastRows; }
LONG KRWzdGraphFinish::PickCount() { return Current() ? static_cast<LONG>(Current()->codes.size()) : 0; }

std::string KRWzdGraphFinish::FontName() const { return GraphDefaultFontName(); }

// ---------------------------------------------------------------------------
// Finishing

KPageClientItem* KRWzdGraphFinish::FindTargetPage() {
  auto* view = m_pSource ? dynamic_cast<KDataView*>(m_pSource->GetView()) : nullptr;
  KItem* data = view ? view->GetItem() : nullptr;
  KNotebookDoc* doc = data ? data->GetDocument() : nullptr;
  if (!doc) return nullptr;
  KItem* page = doc->GetCurrentPageItem();
  if (page) {
    KItem* worksheet = nullptr;
    KItem* excel = nullptr;
    page->GetDataItem(worksheet, excel);
    // The current page is kept if either its worksheet or its Excel item is the view's own item.
    // Otherwise only a KDWDocItem can offer an attached page; other data goes on to a new page.
    if (worksheet != data && excel != data) {
      page = nullptr;
      if (auto* sheet = dynamic_cast<KDWDocItem*>(data)) page = sheet->GetFirstAttachedPage();
    }
  }
  if (!page) {
    // A new page for the view's worksheet.
    doc->SetCurrentItem(data, TRUE);
    page = doc->NewGraphPage(nullptr, nullptr);
    // The page in front is the current one (a Regression Wizard started
    // from it keeps it).
    if (auto* made = dynamic_cast<KPageClientItem*>(page)) made->MakeCurrentAsMade();
  }
  return dynamic_cast<KPageClientItem*>(page);
}

BOOL KRWzdGraphFinish::Finish() {
  if (!m_pSource || !dynamic_cast<KDataView*>(m_pSource->GetView())) return FALSE;
  KPageClientItem* pageItem = FindTargetPage();
  if (!pageItem) return FALSE;
  KGraphPage page;
  page.FromHandle(pageItem->GetPage());
  if (!page.IsValid()) return FALSE;
  if (!IsComplete()) return FALSE;
  m_nPlotCounter = 0;
  SelectPlot(0);
  std::unique_ptr<KGraphGraph> graph(BuildGraph(page));
  if (graph) {
    if (!graph->IsValid() || page.SetAttribute(267, static_cast<PAGEVALUE>(graph->GetHandle())) != PAGE_OK)
      return FALSE;
    // The page holds the graph from here on, so the wrapper gives up the handle before the
    // unique_ptr deletes it on return.
    graph->SetOwnsHandle(FALSE);
    page.SelectGraph(graph->GetHandle());
  }
  pageItem->BringToTop();
  return TRUE;
}

KGraphGraph* KRWzdGraphFinish::BuildGraph(KGraphPage& page) {
  m_nPlotCounter = 0;
  KGraphGraph* graph = nullptr;
  // A given target graph is enough to add plots, even when the add flag is off.
  if (m_bAddToGraph || m_hTargetGraph) {
    PAGEHANDLE handle = m_hTargetGraph;
    // The plots join the page's current graph (the one a click selected),
    // else its last; a page without a graph gets a new one rather than
    // nothing.
    if (!handle) handle = static_cast<PAGEHANDLE>(page.GetAttribute(274, PAGE_KIND_GRAPH));
    if (!handle) {
      const auto count = static_cast<LONG>(page.GetAttribute(318));
      if (count > 0) handle = static_cast<PAGEHANDLE>(page.GetAttribute(283, count - 1));
    }
    graph = new KGraphGraph;
    if (handle) graph->FromHandle(page, handle);
    // When the graph can't take the style, both targets are cleared as well, so the object no
    // longer counts as adding and the plots go into a new graph.
    if (!graph->IsValid() || !StyleFitsGraph(*graph, m_nStyle)) {
      m_bAddToGraph = 0;
      m_hTargetGraph = 0;
      delete graph;
      graph = nullptr;
    }
  }
  // Noted before the loop, because afterwards graph is set in both cases and no longer tells a new
  // graph from an existing one.
  const bool made = graph == nullptr;
  while (page.GetAttribute(283, m_nGraphNumber) != 0) ++m_nGraphNumber;
  // Plot 0 is built even without columns, while later empty plots are skipped but still counted:
  // with plots 0 to 2 and plot 1 empty, 0 and 2 are built. The counter rises only after BuildPlot,
  // which therefore sees the index of its own plot. The test against GetPlotCount also keeps
  // SelectPlot from appending an extra empty plot.
  do {
    SelectPlot(m_nPlotCounter);
    if (m_nPlotCounter == 0 || GetColumnCount() > 0) {
      graph = BuildPlot(page, graph);
      ++m_nPlotCounter;
      if (!graph) return nullptr;
    } else {
      ++m_nPlotCounter;
    }
  } while (CatalogAllowsMorePlots(m_nStyle, m_nDataFormat) && m_nPlotCounter < GetPlotCount());
  if (made && graph && graph->IsValid()) {
    // The index counts from 0 and the name from 1, so free index 2 gives the name number 3.
    NameNewGraph(page, *graph, m_nGraphNumber + 1);
    SetAutoLegend(*graph);
    graph->SetAttribute(158, 0);
    graph->SetAttribute(159, 0);
    ApplyLegendFont(*graph);
  } else if (graph && graph->IsValid()) {
    graph->SetAttribute(158, 0);  // the page shows the plots added at once
  }
  return graph;
}

// ---------------------------------------------------------------------------
// Shared steps

KCellValue* KRWzdGraphFinish::ReadColumnCells(LONG column, LONG* count) {
  *count = 0;
  if (!m_pTable || column < 0) return nullptr;
  const LONG n = m_pTable->GetColumnLength(column);
  if (n <= 0) return nullptr;
  // The caller receives this array and must release it with delete[]. The count is set only after
  // a successful read, so each null answer comes with 0.
  auto* cells = new (std::nothrow) KCellValue[static_cast<size_t>(n)];
  if (!cells) return nullptr;
  if (FAILED(m_pTable->GetCells(0, column, cells, n))) {
    delete[] cells;
    return nullptr;
  }
  *count = n;
  return cells;
}

bool KRWzdGraphFinish::WriteColumnCells(const KCellValue* cells, LONG count, LONG column) {
  return m_pTable && column >= 0 && SUCCEEDED(m_pTable->PutCells(0, column, cells, count));
}

void KRWzdGraphFinish::SetAxisTitle(KGraphGraph& graph, LONG dimension, const char* text) {
  // GetCurrentAxis gives whatever axis was chosen last, so going on after a failure would put the
  // title on the wrong one.
  if (graph.SetCurrentAxisForPlotDimension(dimension) != PAGE_OK) return;
  KGraphAxis& axis = graph.GetCurrentAxis();
  axis.SelectSide(1);
  axis.SetTitle(text);
}

// ---------------------------------------------------------------------------
// A new graph's fonts and axes

void KRWzdGraphFinish::ApplyTitleFont(KGraphGraph& graph) { ApplyGraphTitleFont(graph, FontName(), m_nTitleFontSize); }

void KRWzdGraphFinish::ApplyLegendFont(KGraphGraph& graph) { ApplyGraphLegendFont(graph, FontName()); }

void KRWzdGraphFinish::SetAutoLegend(KGraphGraph& graph) {
  if (m_nAutoLegends == 1) graph.SetAttribute(597, 12293);
}

void KRWzdGraphFinish::SetupAxes(KGraphGraph& graph, KGraphPlot& plot) {
  // Only these styles have a third axis to set up. Date and time axes come last, after the general
  // look has been applied to each axis.
  if (CatalogIs3DStyle(m_nStyle) || CatalogIsStyleOfType1200(m_nStyle) || CatalogIsTernaryStyle(m_nStyle))
    SetupAxis(graph, plot, 3);
  SetupAxis(graph, plot, 1);
  SetupAxis(graph, plot, 2);
  ApplyDateTimeAxes(graph, plot);
}

void KRWzdGraphFinish::SetupAxis(KGraphGraph& graph, KGraphPlot&, LONG dimension) {
  if (graph.SetCurrentAxisForPlotDimension(dimension) != PAGE_OK) return;
  KGraphAxis& axis = graph.GetCurrentAxis();
  SetupAxisLook(axis, dimension);
  if (dimension == 3 && CatalogIsStyleOfType1200(m_nStyle)) SetupMeshAxis(axis);
}

void KRWzdGraphFinish::ApplyDateTimeAxes(KGraphGraph& graph, KGraphPlot& plot) {
  SetDateTimeAxes(graph, plot, m_pTable, m_rows);
}

bool KRWzdGraphFinish::IsDimensionEmpty(KGraphPlot& plot, LONG dimension) {
  if (!m_pTable) return true;
  // A plot limited to certain rows is judged by those rows alone: a column of 100 cells whose rows
  // 10 to 19 are blank counts as empty when the plot shows just these.
  const bool limited = plot.GetAttribute(788) != 0;
  const auto first = static_cast<LONG>(limited ? plot.GetAttribute(789) : 0);
  const auto last = static_cast<LONG>(limited ? plot.GetAttribute(790) : 0);
  KGraphTuple& tuple = plot.GetTuple();
  for (LONG set = 0; plot.SelectTuple(set) == PAGE_OK; ++set) {
    const LONG previous = tuple.SetDimension(dimension);
    const auto column = static_cast<LONG>(tuple.GetAttribute(2312));
    // The tuple belongs to the plot, so the dimension it had is put back after the query, or 1 if
    // the earlier value was not positive.
    tuple.SetDimension(previous > 0 ? previous : 1);
    if (column < 0) continue;
    const LONG length = m_pTable->GetColumnLength(column);
    // Without a row limit any length above 0 counts as data, and no cells are read.
    if (!limited) {
      if (length > 0) return false;
      continue;
    }
    bool filled = false;
    ForEachCell(m_pTable, column, first, last, [&filled](const KCellValue& cell) {
      // Each cell overwrites the flag, so the result relies on the walk stopping at the first
      // filled cell, which the false answer asks for.
      filled = cell.GetType() != KCellValue::Empty;
      return !filled;
    });
    if (filled) return false;
  }
  return true;
}

void KRWzdGraphFinish::CheckNoData(KGraphPlot& plot) {
  // The warning only informs; nothing is returned that could stop the build.
  if (m_bChecks != 1) return;
  const bool flat = !CatalogIs3DStyle(m_nStyle) && !CatalogIsStyleOfType1200(m_nStyle);
  // Flat plots are judged by dimensions 1 and 2. The others need dimension 3 to be empty too, and
  // with data format 52 they never warn.
  if (IsDimensionEmpty(plot, 1) && IsDimensionEmpty(plot, 2) &&
      (flat || (IsDimensionEmpty(plot, 3) && m_nDataFormat != 52)))
    ShowMessageBox(AfxGetMainWnd() ? AfxGetMainWnd()->GetSafeHwnd() : nullptr, wzd_text::kNoDataCaption,
                   kPromptNo100, MB_OK, -2, "%s", wzd_text::kNoData);
}
