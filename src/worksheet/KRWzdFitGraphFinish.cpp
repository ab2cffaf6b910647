/*
 * Builds the graphs that show a regression's fitted curve, with or without the fitted data.
 * KRWzdFitGraphFinish turns picked worksheet columns into a plot: the target graph, columns, data
 * format and style are set first, then BuildGraph picks a plot family by style, maps the columns
 * and sets up axes, title and legend if the graph is new. KRegressionGraphBuilder feeds it from
 * the guru's column sets, either on a new page or in a graph the user chose, and fits the axes to
 * the curve. The builder also owns the axis adapters the guru uses for the curve's points. Engine
 * objects are reached through thin wrappers, so much of the care here goes into who owns a handle.
 */
#include "worksheet/KRWzdFitGraphFinish.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

#include "engines/catalog/catalog.h"
#include "engines/page/page_draw.h"
#include "equations/KFitGuru.h"
#include "foundation/KCellValue.h"
#include "foundation/KDataTable.h"
#include "foundation/Settings.h"
#include "graph/KPageClientItem.h"
#include "graph/KPageClientItemView.h"
#include "notebook/KNotebookDoc.h"
#include "notebook/KNotebookHost.h"
#include "notebook/NotebookStrings.h"
#include "worksheet/KDataView.h"

namespace {

constexpr const char* kGraphName = "Graph %d";
constexpr const char* kFittedPlotName = "Plot %d, Regression";
constexpr LONG kNone = PAGE_NONE;
constexpr LONG kNoColor = static_cast<LONG>(0xFF000000);
constexpr LONG kFollowColor = static_cast<LONG>(0xFFFF0000);
constexpr LONG kTitleFontSize = 194;
constexpr LONG kCurveStyle2d = 201, kCurveStyle3d = 1001;
constexpr LONG kCurveFormat2d = 3, kCurveFormat3d = 27;
// A dataset type with this graph type has no data plot: CreateResultGraph then shows the curve
// alone.
constexpr LONG kNoDataPlotStyle = 2000;
// For this dataset format CreateResultGraph makes the page and stops there, without a graph.
constexpr int kReplicates3dFormat = 64;
constexpr int kFromCodeFormat = 55;

// The text travels as a bare pointer inside the PAGEVALUE. Callers often pass a temporary string,
// so the pointer is good for this call and no longer.
LONG SetText(KGraphObject& o, LONG id, const std::string& text) {
  return o.SetAttribute(id, reinterpret_cast<PAGEVALUE>(text.c_str()));
}

}  // namespace

// ---------------------------------------------------------------------------
// Columns and rows

struct KRWzdFitGraphFinish::ColumnSet {
  // One curve's columns by role. A role left at kNone is not mapped.
  LONG x = kNone, xLast = kNone, y = kNone, yLast = kNone, z = kNone, zLast = kNone;
  // Positions of the picks the roles came from (-1 none), for the rows.
  int pick[6] = {-1, -1, -1, -1, -1, -1};
  // Decides in AddNextColumnSet whether the z columns or the ends of the x and y column ranges are
  // passed on.
  bool zGiven = false;
};

KRWzdFitGraphFinish::KRWzdFitGraphFinish(KDataTable* table) : m_pTable(table) {}

void KRWzdFitGraphFinish::SetPlotColumns(const std::vector<uint32_t>& codes, const std::vector<int32_t>& firstRows,
                                         const std::vector<int32_t>& lastRows) {
  m_codes = codes;
  // The defaults stand for a whole column, from row 0 to the largest row. With three codes and one
  // first row given, the second and third columns start at row 0.
  m_firstRows.assign(codes.size(), 0);
  m_lastRows.assign(codes.size(), 0x7FFFFFFF);
  for (size_t i = 0; i < codes.size(); ++i) {
    if (i < firstRows.size()) m_firstRows[i] = firstRows[i];
    if (i < lastRows.size()) m_lastRows[i] = lastRows[i];
  }
}

// Takes the next curve's columns from m_codes at cursor p and moves p past them. It returns false
// when the columns left do not make a full set, so a leftover column is ignored, or when the data
// format is not handled.
bool KRWzdFitGraphFinish::NextColumnSet(size_t& p, ColumnSet& s) const {
  const size_t n = m_codes.size();
  // Beside the column code the index of the pick is kept, because the row limits are stored by
  // pick and AddNextColumnSet has to find them again.
  auto at = [&](LONG& role, size_t pick, int slot) {
    role = static_cast<LONG>(m_codes[pick]);
    s.pick[slot] = static_cast<int>(pick);
  };
  switch (m_nDataFormat) {
    case 0: case 13: case 29:
      if (p >= n) return false;
      at(s.x, p, 0), p += 1;
      return true;
    case 1: case 14: case 30:
      if (p >= n) return false;
      at(s.y, p, 2), p += 1;
      return true;
    case 2: case 26: case 39:
      if (p + 1 >= n) return false;
      at(s.z, p, 4), at(s.zLast, p + 1, 5), s.zGiven = true, p += 2;
      return true;
    case 3: case 4: case 66:
      // Columns go in x, y pairs: codes 0 to 3 give the curves (0,1) and (2,3), and a fifth code
      // would be left over.
      if (p + 1 >= n) return false;
      at(s.x, p, 0), at(s.y, p + 1, 2), p += 2;
      return true;
    case 5: case 25: case 68:
      // One x column serves all curves. The cursor starts at 0 and is pushed to 1 so that x is not
      // taken as a y: four codes give (0,1), (0,2) and (0,3).
      p = std::max<size_t>(p, 1);
      if (p >= n) return false;
      at(s.x, 0, 0), at(s.y, p, 2), p += 1;
      return true;
    case 7: case 27:
      if (p + 2 >= n) return false;
      at(s.x, p, 0), at(s.y, p + 1, 2), at(s.z, p + 2, 4), s.zGiven = true, p += 3;
      return true;
    case 8: case 28: case 38:
      // Codes 0 and 1 are x and y, and the z columns follow as a first and last pair, so the
      // cursor starts no lower than 2. Four codes give one set with z running from code 2 to code
      // 3.
      p = std::max<size_t>(p, 2);
      if (p + 1 >= n) return false;
      at(s.x, 0, 0), at(s.y, 1, 2), at(s.z, p, 4), at(s.zLast, p + 1, 5), s.zGiven = true, p += 2;
      return true;
    case 56: case 62:
      // The shared x is code 0, and each curve takes a first and last y column: five codes give y
      // ranges 1 to 2 and 3 to 4.
      p = std::max<size_t>(p, 1);
      if (p + 1 >= n) return false;
      at(s.x, 0, 0), at(s.y, p, 2), at(s.yLast, p + 1, 3), p += 2;
      return true;
    case 58: case 60:
      if (p + 1 >= n) return false;
      at(s.y, p, 2), at(s.yLast, p + 1, 3), p += 2;
      return true;
    default:
      return false;
  }
}

bool KRWzdFitGraphFinish::AddNextColumnSet(KGraphPlot& plot, size_t& cursor) {
  ColumnSet s;
  if (!NextColumnSet(cursor, s)) {
    // Moving the cursor to the end marks the columns as used up, whatever was left over.
    cursor = m_codes.size();
    return false;
  }
  // The first curve replaces the plot's data, later ones join it.
  const auto map = m_nCurves == 0 ? &KGraphPlot::SetDataColumns : &KGraphPlot::AddDataColumns;
  // The arguments are x, y and z, followed by the last columns of x, y and z in the same order.
  if (s.zGiven)
    (plot.*map)(s.x, s.y, s.z == kNone ? -3 : s.z, kNone, kNone, s.zLast);
  else
    (plot.*map)(s.x, s.y, kNone, s.xLast, s.yLast, kNone);
  ++m_nCurves;
  // Each column used adds its row limits and its length to m_rows, which becomes one range for the
  // whole plot. Without a table the length counts as 0.
  for (int pick : s.pick) {
    if (pick < 0) continue;
    const LONG length = m_pTable ? m_pTable->GetColumnLength(static_cast<LONG>(m_codes[static_cast<size_t>(pick)])) : 0;
    m_rows.Merge(m_firstRows[static_cast<size_t>(pick)], m_lastRows[static_cast<size_t>(pick)], length);
  }
  return true;
}

// Call this after the column sets have been added, since m_rows is complete only then.
void KRWzdFitGraphFinish::LimitRows(KGraphPlot& plot) {
  SetSingleCurveOption(plot);
  LimitPlotRows(plot, m_rows);
}

void KRWzdFitGraphFinish::AddColumnSets(KGraphPlot& plot) {
  size_t cursor = 0;
  // The range is started afresh for this plot. It is kept in a member because ApplyDateTimeAxes
  // reads it again later.
  m_rows = KPlotRowRange();
  while (cursor < m_codes.size() && AddNextColumnSet(plot, cursor)) {
  }
  LimitRows(plot);
}

// The 3D surface plot takes a single x, y, z set, so columns after the first set are not used.
void KRWzdFitGraphFinish::AddSingleColumnSet(KGraphPlot& plot) {
  size_t cursor = 0;
  m_rows = KPlotRowRange();
  AddNextColumnSet(plot, cursor);
  LimitRows(plot);
  plot.SetAttribute(771, 0x80001);
}

// ---------------------------------------------------------------------------
// Building

KGraphGraph* KRWzdFitGraphFinish::BuildGraph(KGraphPage& page) {
  KGraphGraph* graph = nullptr;
  m_bAddingToGraph = false;
  if (m_hTargetGraph) {
    graph = new KGraphGraph;
    graph->FromHandle(page, m_hTargetGraph);
    // A target that is no longer valid or cannot take the style is dropped and a new graph is
    // built. Clearing m_hTargetGraph tells the caller: BuildCurvePlot reads it to see whether the
    // graph must still be put on the page.
    if (!graph->IsValid() || !StyleFitsGraph(*graph, m_nStyle)) {
      delete graph;
      graph = nullptr;
      m_hTargetGraph = 0;
    } else {
      m_bAddingToGraph = true;
    }
  }
  while (page.GetAttribute(283, m_nGraphNumber) != 0) ++m_nGraphNumber;
  // Has to be noted before BuildPlot, because graph is overwritten with its result.
  const bool made = graph == nullptr;
  graph = BuildPlot(page, graph);
  if (graph && made && graph->IsValid()) {
    // The loop above stops at the first free graph index. With graphs at 0 and 1, a count from 0
    // stops at 2, so naming tries "Graph 3" first. A graph that was only added to keeps its name,
    // legend and fonts.
    NameNewGraph(page, *graph, m_nGraphNumber + 1);
    if (GetIniInt("Application", "AutoLegends", 1) == 1) graph->SetAttribute(597, 12293);
    graph->SetAttribute(158, 0);
    graph->SetAttribute(159, 0);
    ApplyLegendFont(*graph);
  }
  return graph;
}

KGraphGraph* KRWzdFitGraphFinish::BuildPlot(KGraphPage& page, KGraphGraph* graph) {
  // A zero count makes the first column set replace the new plot's data; later sets are then added
  // to it.
  m_nCurves = 0;
  KGraphGraph* built = graph;
  switch (m_nStyle) {
    case 1:
    case 2:
      built = BuildFamily(page, graph, 1, 1, 2, &KRWzdFitGraphFinish::SetupPlot, false);
      break;
    case 201:
    case 202:
      built = BuildFamily(page, graph, 1, 1, 2, &KRWzdFitGraphFinish::SetupPlot, false);
      // These styles are built like styles 1 and 2, and the line settings go on top of the look
      // SetupPlot has given the plot.
      if (built && built->IsValid()) {
        KGraphPlot& plot = built->GetCurrentPlot();
        SetLineShape(plot, 1);
        plot.SetAttribute(1796, 1);
      }
      break;
    case 5:
    case 6:
    case 15:
      built = BuildYErrorScatter(page, graph);
      break;
    case 1000:
      built = BuildFamily(page, graph, 2, 5, 1, &KRWzdFitGraphFinish::SetupPlot, true);
      break;
    case kCurveStyle3d:
      built = BuildFamily(page, graph, 2, 6, 1, &KRWzdFitGraphFinish::SetupTripletPlot, true);
      // The fitted surface is a mesh without fill.
      if (built && built->IsValid()) {
        KGraphPlot& plot = built->GetCurrentPlot();
        plot.SetAttribute(2056, 2);
        plot.SetAttribute(2051, kNoColor);
      }
      break;
    // A style without a case builds nothing: the result is the graph passed in, or null when there
    // was none.
    default:
      break;
  }
  return built;
}

// Chooses the engine's plot style from the symbol calculation. Calculation 3 gives style 12 and
// calculation 10 gives style 16, unless IsCalculationOnly claims them first; what matches no test
// stays at 2.
KGraphGraph* KRWzdFitGraphFinish::BuildYErrorScatter(KGraphPage& page, KGraphGraph* graph) {
  const LONG c = m_nSymbolCalc;
  LONG engineStyle = 2;
  if (IsCalculationOnly(c))
    engineStyle = 5;
  else if (c == 3 || c == 7 || c == 8 || c == 9)
    engineStyle = 12;
  else if (c == 10 || c == 11)
    engineStyle = 16;
  // Style 2 is the one outcome here for which SetErrorCalculations would touch neither dimension,
  // so it gets the setup without that step.
  Setup setup = engineStyle == 2 ? &KRWzdFitGraphFinish::SetupPlainErrorScatterPlot
                                 : &KRWzdFitGraphFinish::SetupErrorScatterPlot;
  return BuildFamily(page, graph, 1, 1, engineStyle, setup, false);
}

// Makes a graph, or adds a plot to the one given, then maps the columns through setup. It takes
// over the wrapper passed in: on failure the wrapper is deleted and null returned, so the caller
// must go on with the result and not with its old pointer.
KGraphGraph* KRWzdFitGraphFinish::BuildFamily(KGraphPage& page, KGraphGraph* graph, LONG graphType, LONG plotType,
                                              LONG plotStyle, Setup setup, bool threeD) {
  const bool made = graph == nullptr;
  if (made) {
    graph = new KCommonGraph(page, graphType, plotType, plotStyle);
  } else if (AddPlotToGraph(*graph, plotType, plotStyle) != PAGE_OK) {
    delete graph;
    return nullptr;
  }
  KGraphPlot* plot = nullptr;
  // Without a usable new plot the graph is returned as it is, which is why callers test IsValid as
  // well as null.
  if (!TakeNewPlot(graph, plot)) return graph;
  (this->*setup)(*plot, plotStyle);
  // The three dimensions can be checked only after setup has mapped the columns. The curve surface
  // is refused with a message if any of them has a missing value.
  if (m_nStyle == kCurveStyle3d && (HasMissingValues(*plot, 1, m_pTable) || HasMissingValues(*plot, 2, m_pTable) ||
                                    HasMissingValues(*plot, 3, m_pTable))) {
    AfxMessageBox("Unusable data: the dataset contains missing values.", MB_OK);
    delete graph;
    return nullptr;
  }
  // A graph that was already there keeps its position, title and axes; the rest applies to a new
  // graph.
  if (!made) return graph;
  if (threeD) {
    if (!Setup3DGraph(*graph)) {
      delete graph;
      return nullptr;
    }
    return graph;
  }
  ReadGraphPosition(*graph, false);
  ApplyTitleFont(*graph);
  SetupAxes(*graph);
  return graph;
}

void KRWzdFitGraphFinish::SetupPlot(KGraphPlot& plot, LONG) {
  AddColumnSets(plot);
  ApplyPlotLook(plot);
}

void KRWzdFitGraphFinish::SetupErrorScatterPlot(KGraphPlot& plot, LONG engineStyle) {
  SetupPlot(plot, engineStyle);
  // The multiplication comes first because this is integer arithmetic: a size unit of 1000 gives
  // 2000 / 15 = 133, while 2 / 15 alone would be 0.
  plot.SetAttribute(804, m_nSizeUnit * 2 / 15);
  // Comes last because it writes to the plot's tuples, which exist only once the columns are
  // mapped.
  SetErrorCalculations(plot, engineStyle);
}

void KRWzdFitGraphFinish::SetupPlainErrorScatterPlot(KGraphPlot& plot, LONG engineStyle) {
  SetupPlot(plot, engineStyle);
  plot.SetAttribute(804, m_nSizeUnit * 2 / 15);
}

void KRWzdFitGraphFinish::SetupTripletPlot(KGraphPlot& plot, LONG) {
  AddSingleColumnSet(plot);
  ApplyPlotLook(plot);
}

void KRWzdFitGraphFinish::SetErrorCalculations(KGraphPlot& plot, LONG engineStyle) {
  auto symbolCode = [](LONG c) -> LONG {
    if (c == 4 || c == 7) return 300;
    if (c == 5 || c == 8) return 301;
    if (c == 6 || c == 9 || c == 11) return 250;
    return 101;
  };
  static const LONG kErrorCodes[] = {102, 103, 95, 99, 101, 0, 302, 303, 210, 225, 275, 290, 304, 305, 306, 307, 300, 301};
  // The calculation number is the index into the table. Number 5 and numbers outside 0 to 17 give
  // 0, so a bad value does not read past the table's end.
  auto errorCode = [](LONG c) -> LONG { return c >= 0 && c < 18 && c != 5 ? kErrorCodes[c] : 0; };
  // The engine style says which dimensions carry error bars: 12 marks y alone, 6 marks both x and
  // y.
  const bool onX = engineStyle == 4 || engineStyle == 6 || engineStyle == 11 || engineStyle == 15;
  const bool onY = engineStyle == 5 || engineStyle == 6 || engineStyle == 12 || engineStyle == 16;
  KGraphTuple& tuple = plot.GetTuple();
  // The loop has no count of its own and ends when the plot refuses the next tuple index. The
  // tuple reference was taken once before the loop and is relied on to follow the selection.
  for (LONG set = 0; plot.SelectTuple(set) == PAGE_OK; ++set)
    for (LONG d : {1L, 2L}) {
      if ((d == 1 && !onX) || (d == 2 && !onY)) continue;
      const LONG previous = tuple.SetDimension(d);
      tuple.SetAttribute(2331, symbolCode(m_nSymbolCalc));
      tuple.SetAttribute(2329, errorCode(m_nErrorCalc1));
      tuple.SetAttribute(2330, errorCode(m_nErrorCalc2));
      // The tuple's dimension is put back so that later code finds the one it had; 1 stands in
      // when there was none.
      tuple.SetDimension(previous > 0 ? previous : 1);
    }
}

// ---------------------------------------------------------------------------
// A new graph's title and axes

void ApplyGraphTitleFont(KGraphGraph& graph, const std::string& face, LONG size) {
  graph.SetAttribute(519, 1);
  const auto title = static_cast<PAGEHANDLE>(graph.GetAttribute(594));
  if (!title) return;
  KGraphText text;
  // The wrapper only borrows the title from the graph. It must be released at the end, so that its
  // destructor has nothing to do with the graph's own text.
  text.Attach(title, graph.GetPageHandle());
  text.SetAttribute(1286, kFollowColor);
  SetText(text, 1296, face);
  text.SetAttribute(1297, size);
  text.SetAttribute(1293, 0);
  if (graph.GetAttribute(513) == 2) {
    double y = 0;
    // The position is read and written through a pointer to y. A title at 3000 moves to 2500.
    text.GetAttribute(1301, reinterpret_cast<PAGEVALUE>(&y));
    y -= 500;
    text.SetAttribute(1301, reinterpret_cast<PAGEVALUE>(&y));
  }
  text.Release();
}

void ApplyGraphLegendFont(KGraphGraph& graph, const std::string& face) {
  for (LONG i = 0;; ++i) {
    // Legends are numbered from 0 without a gap as far as this loop goes: the first index without
    // one ends it.
    const auto legend = static_cast<PAGEHANDLE>(graph.GetAttribute(596, i));
    if (!legend) break;
    KGraphText text;
    text.Attach(legend, graph.GetPageHandle());
    text.SetAttribute(1286, kFollowColor);
    SetText(text, 1296, face);
    text.Release();
  }
}

void KRWzdFitGraphFinish::ApplyTitleFont(KGraphGraph& graph) { ApplyGraphTitleFont(graph, GraphDefaultFontName(), kTitleFontSize); }

void KRWzdFitGraphFinish::ApplyLegendFont(KGraphGraph& graph) { ApplyGraphLegendFont(graph, GraphDefaultFontName()); }

void KRWzdFitGraphFinish::SetupAxes(KGraphGraph& graph) {
  if (CatalogIs3DStyle(m_nStyle) || CatalogIsStyleOfType1200(m_nStyle) || CatalogIsTernaryStyle(m_nStyle))
    SetupAxis(graph, 3);
  SetupAxis(graph, 1);
  SetupAxis(graph, 2);
  // Uses the row range collected while the columns were mapped, so the plot's setup has to come
  // before the axes.
  ApplyDateTimeAxes(graph);
}

void KRWzdFitGraphFinish::ApplyDateTimeAxes(KGraphGraph& graph) {
  SetDateTimeAxes(graph, graph.GetCurrentPlot(), m_pTable, m_rows);
}

void KRWzdFitGraphFinish::SetupAxis(KGraphGraph& graph, LONG dimension) {
  // A graph with no axis for this dimension is skipped without an error, unlike in Setup3DGraph.
  if (graph.SetCurrentAxisForPlotDimension(dimension) != PAGE_OK) return;
  KGraphAxis& axis = graph.GetCurrentAxis();
  const LONG previous = axis.SelectSide(1);
  SetupAxisLook(axis, dimension);
  axis.SelectSide(previous > 0 ? previous : 1);
}

bool KRWzdFitGraphFinish::Setup3DGraph(KGraphGraph& graph) {
  ReadGraphPosition(graph, true);
  ApplyTitleFont(graph);
  SetupAxes(graph);
  for (LONG d = 1; d <= 3; ++d) {
    // All three axes are required here. On false BuildFamily deletes the graph and returns null.
    if (graph.SetCurrentAxisForPlotDimension(d) != PAGE_OK) return false;
    KGraphAxis& axis = graph.GetCurrentAxis();
    axis.SetOptions(162);
    // Just the fitted surface gets these options, and only on its x and y axes.
    if (m_nStyle == kCurveStyle3d && d < 3) {
      axis.SetOptions(1026);
      axis.SetOptions(0x3000001);
    }
  }
  graph.SetAttribute(579, 1);
  for (LONG id : {528L, 530L, 532L}) graph.SetAttribute(id, kNoColor);
  return true;
}

// ---------------------------------------------------------------------------
// The wizard's graph side

// An axis of the aimed plot as the curve's points see it.
class KRegressionGraphBuilder::Axis : public KCurveAxis {
 public:
  // The axis belongs to the page and is only attached, so the destructor releases it and leaves it
  // in the graph.
  Axis(PAGEHANDLE axis, PAGEHANDLE page) { m_axis.Attach(axis, page); }
  ~Axis() override { m_axis.Release(); }
  void GetRange(double* minimum, double* maximum) override {
    m_axis.GetMin(minimum);
    m_axis.GetMax(maximum);
  }
  // Converts the value in place: the engine reads and writes it through the pointer. False means
  // the axis did not take the value, and FromLinear is the way back.
  bool ToLinear(double& value) override {
    return m_axis.SetAttribute(1145, reinterpret_cast<PAGEVALUE>(&value)) == PAGE_OK;
  }
  void FromLinear(double& value) override { m_axis.SetAttribute(1146, reinterpret_cast<PAGEVALUE>(&value)); }

 private:
  KGraphAxis m_axis;
};

KRegressionGraphBuilder::KRegressionGraphBuilder() = default;
KRegressionGraphBuilder::~KRegressionGraphBuilder() = default;

KRegressionGraphBuilder* TheRegressionGraphBuilder() {
  // One builder serves the whole program and is made on first use. The axes it lends to a guru are
  // its members, so they outlive the call that lent them.
  static KRegressionGraphBuilder builder;
  return &builder;
}

namespace {

KPageClientItemView* PageViewOf(const KFitGuru& guru) {
  return dynamic_cast<KPageClientItemView*>(guru.GetPageView());
}

// The view's page item is asked first, and the view's own page is used when there is no item. A
// null view gives 0, so callers can pass the result of a failed cast.
PAGEHANDLE PageOf(KPageClientItemView* view) {
  if (!view) return 0;
  if (KPageClientItem* item = view->GetPageItem()) return item->GetPage();
  return view->GetPage();
}

// The graph, plot and column object the page's selection names.
struct Aim {
  PAGEHANDLE graph = 0, plot = 0;
};

// Works out the graph and plot from whatever is selected. A graph leads down to its current plot,
// a plot up to its graph, and a tuple up to its plot and from there to the graph. Any other
// selection, or none, leaves both at 0.
Aim AimOf(PAGEHANDLE page) {
  Aim aim;
  const auto selected = static_cast<PAGEHANDLE>(page ? PageGetPageAttribute(page, 282, 0) : 0);
  if (!selected) return aim;
  const auto kind = static_cast<LONG>(PageGetObjectAttribute(selected, 17, 0));
  if (kind == PAGE_KIND_GRAPH) {
    aim.graph = selected;
    aim.plot = static_cast<PAGEHANDLE>(PageGetObjectAttribute(selected, 587, 0));
  } else if (kind == PAGE_KIND_PLOT) {
    aim.plot = selected;
    aim.graph = static_cast<PAGEHANDLE>(PageGetObjectAttribute(selected, 41, 0));
  } else if (kind == PAGE_KIND_TUPLE) {
    aim.plot = static_cast<PAGEHANDLE>(PageGetObjectAttribute(selected, 41, 0));
    aim.graph = aim.plot ? static_cast<PAGEHANDLE>(PageGetObjectAttribute(aim.plot, 41, 0)) : 0;
  }
  return aim;
}

// The position in this list is the graph index used by GetGraphNames, GetCurrentGraph and the
// guru's choice in AddCurveToGraph, so the order must stay the same for all three.
std::vector<PAGEHANDLE> GraphsOf(PAGEHANDLE page) {
  std::vector<PAGEHANDLE> graphs;
  for (LONG i = 0; page; ++i) {
    const auto graph = static_cast<PAGEHANDLE>(PageGetPageAttribute(page, 283, i));
    if (!graph) break;
    graphs.push_back(graph);
  }
  return graphs;
}

bool Missing(double v) { return IsMissingValue(v) || std::isnan(v); }

}  // namespace

// Widens the axis so that the curve from lower to upper fits, and does not narrow it: an axis of 0
// to 10 and bounds 2 to 12 give 0 to 12. The bounds are also results, since with extend a missing
// bound is filled in from the axis.
void KRegressionGraphBuilder::AdjustAxisRange(KGraphAxis& axis, double& lower, double& upper, bool extend) {
  double a = 0, b = 0;
  axis.GetMin(&a);
  axis.GetMax(&b);
  // An end that follows the data (option 0x400000 the minimum, 0x800000
  // the maximum) is where the axis is drawn, so that fixing it leaves the
  // graph as the user saw it.
  const LONG options = axis.GetOptions();
  double low = 0, high = 0;
  if ((options & 0xC00000) != 0 && PageGetAxisDrawnRange(axis.GetHandle(), &low, &high) == PAGE_OK) {
    if (options & 0x400000) a = low;
    if (options & 0x800000) b = high;
  }
  const bool reversed = a > b;
  // The comparisons below need a as the smaller end. An axis from 100 down to 0 with lower -5 is
  // handled as 0 to 100, becomes -5 to 100, and is swapped back to run from 100 to -5.
  if (reversed) std::swap(a, b);
  // A missing bound does not move the axis. With extend it becomes the axis's own end, so the
  // curve runs the full width; otherwise it stays missing for the caller.
  if (Missing(lower)) {
    if (extend) lower = a;
  } else if (lower < a) {
    a = lower;
  }
  if (Missing(upper)) {
    if (extend) upper = b;
  } else if (upper > b) {
    b = upper;
  }
  if (reversed) std::swap(a, b);
  axis.SetOptions(0xC0000A);
  axis.SetOptions(0x100001);
  axis.SetAttribute(1030, reinterpret_cast<PAGEVALUE>(&a));
  axis.SetAttribute(1031, reinterpret_cast<PAGEVALUE>(&b));
}

// bounds holds the curve's range as x minimum and maximum, followed by y minimum and maximum. The
// y pair is used for a three-dimensional fit alone.
void KRegressionGraphBuilder::AdjustPlotAxes(KGraphPlot& plot, double bounds[4], int dimension, bool extend) {
  const LONG previous = plot.SetDimension(1);
  KGraphAxis axis;
  axis.Attach(static_cast<PAGEHANDLE>(plot.GetAttribute(777)), plot.GetPageHandle());
  if (axis.IsValid()) AdjustAxisRange(axis, bounds[0], bounds[1], extend);
  if (dimension == 3) {
    plot.SetDimension(2);
    axis.Attach(static_cast<PAGEHANDLE>(plot.GetAttribute(777)), plot.GetPageHandle());
    if (axis.IsValid()) AdjustAxisRange(axis, bounds[2], bounds[3], extend);
  } else {
    // With one independent variable there is no second range, so the pair is marked missing and
    // not left with old values.
    bounds[2] = bounds[3] = MissingValue();
  }
  axis.Release();
  // The plot's current dimension was changed to reach its axes and is put back.
  if (previous > 0) plot.SetDimension(previous);
}

void KRegressionGraphBuilder::NameFittedPlot(KGraphGraph& graph) {
  KGraphPlot& plot = graph.GetCurrentPlot();
  if (!plot.IsValid()) return;
  // The engine's index counts from 0 and the name from 1: index 2 becomes "Plot 3, Regression".
  const LONG index = static_cast<LONG>(graph.GetAttribute(590, static_cast<PAGEVALUE>(plot.GetHandle())));
  char name[64];
  std::snprintf(name, sizeof name, kFittedPlotName, static_cast<int>(index + 1));
  SetText(plot, 768, name);
}

void KRegressionGraphBuilder::LendCurveAxes(KFitGuru& guru, PAGEHANDLE page) {
  // The guru holds plain pointers to the adapters, so it must let go of them before they are
  // destroyed. If no plot is selected it is left without axes.
  guru.SetCurveAxes(nullptr, nullptr);
  m_axes[0].reset();
  m_axes[1].reset();
  const Aim aim = AimOf(page);
  if (!aim.plot) return;
  for (LONG d = 1; d <= 2; ++d) {
    const auto previous = static_cast<LONG>(PageGetObjectAttribute(aim.plot, 776, 0));
    // The plot reports the axis of its current dimension, so the dimension is switched for the
    // query and then restored.
    PageSetObjectAttribute(aim.plot, 776, d);
    const auto axis = static_cast<PAGEHANDLE>(PageGetObjectAttribute(aim.plot, 777, 0));
    if (previous > 0) PageSetObjectAttribute(aim.plot, 776, previous);
    if (axis) m_axes[d - 1] = std::make_unique<Axis>(axis, page);
  }
  // Ownership stays with m_axes. The pointers hold until the next call of this method replaces
  // them.
  guru.SetCurveAxes(m_axes[0].get(), m_axes[1].get());
}

std::unique_ptr<KGraphGraph> KRegressionGraphBuilder::BuildCurvePlot(KFitGuru& guru, KGraphPage& page,
                                                                     PAGEHANDLE target) {
  const int dimension = guru.GetDimension();
  KRWzdFitGraphFinish curve(guru.GetDataTable());
  curve.SetTargetGraph(target);
  {
    // The guru's current column set is switched for this block only. SetPlotColumns copies the
    // lists, so nothing refers to the set once the block ends.
    KColumnSetScope keep(guru, KFitGuru::kSetCurveColumns);
    const KFitGuru::ColumnSet& set = guru.CurrentSet();
    curve.SetPlotColumns(set.codes, set.firstRows, set.lastRows);
  }
  // A 2D fit plots x, y pairs as style 201; a 3D fit plots x, y, z triplets as the surface style
  // 1001.
  curve.SetDataFormat(dimension == 2 ? kCurveFormat2d : kCurveFormat3d);
  curve.SetGraphStyle(dimension == 2 ? kCurveStyle2d : kCurveStyle3d);
  std::unique_ptr<KGraphGraph> graph(curve.BuildGraph(page));
  if (!graph || !graph->IsValid()) return nullptr;
  // A new graph goes into the page, which owns it from then on.
  if (!curve.GetTargetGraph() && page.SetAttribute(267, static_cast<PAGEVALUE>(graph->GetHandle())) != PAGE_OK)
    return nullptr;
  // From here the graph lives in the page and the wrapper no longer owns it. The returns above
  // leave ownership in place, so a graph the page refused goes with its wrapper.
  graph->SetOwnsHandle(FALSE);
  NameFittedPlot(*graph);
  return graph;
}

bool KRegressionGraphBuilder::CreateResultGraph(KFitGuru& guru, double bounds[4]) {
  auto* dataView = dynamic_cast<KDataView*>(guru.GetDataView());
  KItem* worksheet = dataView ? dataView->GetItem() : nullptr;
  KNotebookDoc* doc = worksheet ? worksheet->GetDocument() : nullptr;
  KDataTable* table = guru.GetDataTable();
  const int dimension = guru.GetDimension();
  if (!doc || !table || (dimension != 2 && dimension != 3)) return false;
  // The axes come from the page the guru was started on, not from the page about to be made.
  LendCurveAxes(guru, PageOf(PageViewOf(guru)));
  // A new page for the worksheet, after the template.
  doc->SetCurrentItem(worksheet, TRUE);
  KItem* made = nullptr;
  if (!doc->CreateItem(NBE_GRAPH_PAGE, nullptr, TRUE, &made, TRUE) || !made) return false;
  auto* pageItem = dynamic_cast<KPageClientItem*>(made);
  if (!pageItem) return false;
  KNotebookDoc* templates = GetNotebookHost()->GetPageTemplateDoc();
  const std::string normal = NotebookString(IDS_NORMAL_TEMPLATE);
  // The template is optional: without a template document or the normal entry the page stays
  // plain. A template that is found but cannot be applied ends the build.
  if (templates && templates->FindEntry(normal) && !pageItem->ApplyPageTemplate(templates, normal, FALSE))
    return false;
  KGraphPage page;
  page.FromHandle(pageItem->GetPage());
  if (!page.IsValid()) return false;
  if (guru.GetDatasetFormat() == kReplicates3dFormat) return true;

  const bool extend = guru.IsExtendToAxesChecked();
  std::unique_ptr<KGraphGraph> graph = BuildCurvePlot(guru, page, 0);
  if (!graph) return false;
  // The plot whose axes are fitted at the end: the curve's at first, the data's once that has been
  // added to the graph.
  PAGEHANDLE named = graph->GetCurrentPlot().GetHandle();

  // The fitted data in the same graph.
  {
    KColumnSetScope keep(guru, KFitGuru::kSetVariables);
    int index = guru.GetDatasetTypeIndex();
    bool resolved = true;
    if (guru.GetDatasetFormat() == kFromCodeFormat) resolved = guru.ResolveCodeDataset(index);
    const CurveFitDatasetType& type = kCurveFitDatasetTypes[index];
    // If a dataset read from codes cannot be resolved, its data is left out and the curve is still
    // shown.
    if (resolved && type.graphType != kNoDataPlotStyle) {
      KRWzdFitGraphFinish data(table);
      data.SetTargetGraph(graph->GetHandle());
      const KFitGuru::ColumnSet& set = guru.CurrentSet();
      data.SetPlotColumns(set.codes, set.firstRows, set.lastRows);
      data.SetDataFormat(type.format);
      data.SetGraphStyle(type.graphType);
      if (CatalogIsErrorBarStyle(type.graphType)) data.SetCalculations(CatalogFormatFlag88(type.format) ? 3 : 0, 0, 0);
      KGraphGraph* again = data.BuildGraph(page);
      // BuildGraph makes a separate graph when the target cannot take the data's style. The handle
      // comparison detects that, and the separate graph is deleted without having been put on the
      // page.
      if (again && again->IsValid() && again->GetHandle() == graph->GetHandle()) {
        NameFittedPlot(*again);
        named = again->GetCurrentPlot().GetHandle();
      }
      delete again;
    }
  }
  KGraphPlot plot;
  plot.Attach(named, page.GetPageHandle());
  AdjustPlotAxes(plot, bounds, dimension, extend);
  plot.Release();
  graph->Update();
  PageIdleWork();
  pageItem->BringToTop();
  return true;
}

bool KRegressionGraphBuilder::AddCurveToGraph(KFitGuru& guru, double bounds[4]) {
  KPageClientItemView* view = PageViewOf(guru);
  KDataTable* table = guru.GetDataTable();
  const int dimension = guru.GetDimension();
  const PAGEHANDLE pageHandle = PageOf(view);
  if (!pageHandle || !guru.GetDataView() || !table || (dimension != 2 && dimension != 3)) return false;
  LendCurveAxes(guru, pageHandle);
  KGraphPage page;
  page.FromHandle(pageHandle);
  const bool extend = guru.IsExtendToAxesChecked();
  // The axes changed are those of the selected plot, not of the curve. This is done before the
  // curve is built, and bounds carries the result back to the caller.
  if (const Aim aim = AimOf(pageHandle); aim.plot) {
    KGraphPlot plot;
    plot.Attach(aim.plot, pageHandle);
    AdjustPlotAxes(plot, bounds, dimension, extend);
    plot.Release();
  }
  const std::vector<PAGEHANDLE> graphs = GraphsOf(pageHandle);
  const int chosen = guru.GetAddPlotGraphIndex();
  // The choice counts in the order of GraphsOf. The test also covers a page without graphs and a
  // guru with no choice made.
  if (chosen < 0 || static_cast<size_t>(chosen) >= graphs.size()) return false;
  // A graph that does not take the curve gets a graph of the curve's own.
  std::unique_ptr<KGraphGraph> graph = BuildCurvePlot(guru, page, graphs[static_cast<size_t>(chosen)]);
  if (!graph) return false;
  graph->Update();
  PageIdleWork();
  // view needs no test, because PageOf gives 0 for a null view and that has already returned.
  if (KItem* item = view->GetItem()) item->BringToTop();
  return true;
}

std::vector<std::string> KRegressionGraphBuilder::GetGraphNames(const KFitGuru& guru) {
  std::vector<std::string> names;
  int n = 0;
  for (PAGEHANDLE graph : GraphsOf(PageOf(PageViewOf(guru)))) {
    char name[PAGE_TEXT_CHARS] = {};
    PageGetTextAttribute(graph, 512, name, sizeof name);
    // Unnamed graphs are listed too, under their position counted from 1, so the names stay in
    // step with the graph indexes.
    names.push_back(*name ? name : "Graph " + std::to_string(n + 1));
    ++n;
  }
  return names;
}

int KRegressionGraphBuilder::GetCurrentGraph(const KFitGuru& guru) {
  const PAGEHANDLE page = PageOf(PageViewOf(guru));
  const std::vector<PAGEHANDLE> graphs = GraphsOf(page);
  PAGEHANDLE current = AimOf(page).graph;
  // When the selection leads to no graph, the page's own current graph is used. The result is -1
  // if that is not in the list either.
  if (!current && page) current = static_cast<PAGEHANDLE>(PageGetPageAttribute(page, 296, 0));
  const auto at = std::find(graphs.begin(), graphs.end(), current);
  return at == graphs.end() ? -1 : static_cast<int>(at - graphs.begin());
}

bool KRegressionGraphBuilder::ReadAimedPlot(const KFitGuru& guru, KFitPlotSource* source) {
  const PAGEHANDLE plot = AimOf(PageOf(PageViewOf(guru))).plot;
  if (!plot || !source) return false;
  *source = KFitPlotSource();
  source->format = static_cast<int>(CatalogGetPlotFormat(plot));
  source->style = static_cast<int>(CatalogGetPlotStyle(plot));
  const auto current = static_cast<PAGEHANDLE>(PageGetObjectAttribute(plot, 833, 0));
  for (LONG i = 0;; ++i) {
    const auto tuple = static_cast<PAGEHANDLE>(PageGetObjectAttribute(plot, 843, i));
    if (!tuple) break;
    // Read before this tuple's set is appended, so the size is the index the set is about to get.
    if (tuple == current) source->current = source->sets.size();
    KFitPlotSource::Set set;
    const auto previous = static_cast<LONG>(PageGetObjectAttribute(tuple, 2307, 0));
    for (LONG d = 1; d <= 3; ++d) {
      PageSetObjectAttribute(tuple, 2307, d);
      const bool sheet = PageGetObjectAttribute(tuple, 2325, 0) == 8;
      // A dimension whose data does not come from a worksheet column is marked -2, and the count
      // is at least 1 even when the engine reports none.
      set.column[d - 1] = sheet ? static_cast<long>(PageGetObjectAttribute(tuple, 2312, 0)) : -2;
      set.count[d - 1] = std::max<long>(1, static_cast<long>(PageGetObjectAttribute(tuple, 2315, 0)));
    }
    PageSetObjectAttribute(tuple, 2307, previous > 0 ? previous : 1);
    source->sets.push_back(set);
  }
  return true;
}

void NameNewGraph(KGraphPage& page, KGraphGraph& graph, LONG number) {
  char name[PAGE_TEXT_CHARS] = {};
  PageGetTextAttribute(graph.GetHandle(), 512, name, sizeof name);
  // A graph that already has a name, for example from its template, keeps it.
  if (*name) return;
  for (LONG n = number;; ++n) {
    std::snprintf(name, sizeof name, kGraphName, static_cast<int>(n));
    bool used = false;
    for (LONG i = 0; !used; ++i) {
      const auto other = static_cast<PAGEHANDLE>(page.GetAttribute(283, i));
      if (!other) break;
      char taken[PAGE_TEXT_CHARS] = {};
      // The graph itself is passed over: its taken text stays empty, and an empty text does not
      // match a candidate name. If number is 2 and another graph is called "Graph 2", the next
      // round tries "Graph 3".
      if (other != graph.GetHandle()) PageGetTextAttribute(other, 512, taken, sizeof taken);
      used = std::strcmp(taken, name) == 0;
    }
    if (!used) break;
  }
  SetText(graph, 512, name);
}
