// The plot builders by graph style.
#include <cmath>
#include <functional>
#include <memory>

#include "engines/catalog/catalog.h"
#include "platform/afx/afxwin.h"
#include "wizards/builder/KRWzdBuilderCommon.h"
#include "wizards/builder/KRWzdGraphFinish.h"
#include "wizards/builder/WzdStrings.h"

using namespace wzd_builder;

namespace {

void ReportInternalError() { AfxMessageBox("Internal error (1).", MB_OK | MB_ICONERROR); }

}  // namespace

// Makes a new graph or adds a plot to the one given, and reports through made which it was. It
// takes charge of the given graph: if the plot cannot be added the graph is deleted, so the caller
// must go on with the returned pointer and not with the one it passed.
KGraphGraph* KRWzdGraphFinish::StartPlot(KGraphPage& page, KGraphGraph* graph, LONG graphType, LONG plotType,
                                         LONG plotStyle, bool common, bool& made) {
  made = graph == nullptr;
  if (made) {
    if (common) return new KCommonGraph(page, graphType, plotType, plotStyle);
    return new KGraphGraph(page, graphType, plotType, plotStyle);
  }
  if (AddPlotToGraph(*graph, plotType, plotStyle) != PAGE_OK) {
    delete graph;
    return nullptr;
  }
  return graph;
}

// These steps are for new graphs only; a graph that receives another plot keeps its position,
// title font and axes.
void KRWzdGraphFinish::FinishNewGraph(KGraphGraph& graph, KGraphPlot& plot) {
  ReadGraphPosition(graph);
  ApplyTitleFont(graph);
  SetupAxes(graph, plot);
}

// Accepts null and invalid graphs and answers null, so callers can apply their finishing touches
// without checking first whether the build succeeded.
KGraphPlot* KRWzdGraphFinish::NewPlotOf(KGraphGraph* graph) {
  if (!graph || !graph->IsValid()) return nullptr;
  KGraphPlot& plot = graph->GetCurrentPlot();
  return plot.IsValid() ? &plot : nullptr;
}

// ---------------------------------------------------------------------------
// Dispatch by style

KGraphGraph* KRWzdGraphFinish::BuildPlot(KGraphPage& page, KGraphGraph* graph) {
  // The first curve replaces the plot's data only while this count is zero, so it is cleared
  // before any builder runs.
  m_nCurves = 0;
  const LONG s = m_nStyle;
  const bool flag88 = CatalogFormatFlag88(m_nDataFormat) != 0;
  // An unknown style falls through the switch and returns the graph it was given.
  KGraphGraph* built = graph;
  // The lambda holds built by reference and so sees the graph assigned just before the call. If
  // the build failed the step is skipped.
  auto then = [&](auto step) {
    if (KGraphPlot* plot = NewPlotOf(built)) step(*plot);
  };
  auto lineThenSingleRepeat = [&](LONG shape) {
    then([&](KGraphPlot& p) {
      SetLineShape(p, shape);
      SetSingleSymbolRepeat(p);
    });
  };
  switch (s) {
    case 1: case 2: case 2400:
      built = BuildScatterLineGraph(page, graph);
      break;
    case 3: case 4:
      built = BuildScatterLineGraph(page, graph);
      then([&](KGraphPlot& p) { MarkSpecialPlot(p, true); });
      break;
    case 5: case 6: case 15:
      built = BuildYErrorScatter(page, graph, 0, false);
      break;
    case 7: case 8:
      built = BuildYErrorScatter(page, graph, 0, true);
      break;
    case 9: case 16:
      built = BuildXErrorScatter(page, graph, 0, false);
      break;
    case 10: case 17: case 416:
      // Style 6 makes SetErrorCalculations work on both x and y. When the symbols are not
      // calculated, the error columns come with the picks and the ordinary scatter builder is
      // enough.
      built = IsCalculationOnly(m_nSymbolCalc) ? BuildErrorScatterGraph(page, graph, 6)
                                               : BuildScatterLineGraph(page, graph);
      if (s == 416) then([&](KGraphPlot& p) { SetLineShape(p, 1); });
      break;
    case 11:
      built = BuildStyledScatterGraph(page, graph, flag88 ? 14 : 8);
      break;
    case 12:
      built = BuildStyledScatterGraph(page, graph, flag88 ? 13 : 7);
      break;
    case 13: case 14:
      built = BuildScatterLineGraph(page, graph);
      then([&](KGraphPlot& p) { SetDropLines(p, s == 13 ? 2 : 1); });
      break;
    case 201: case 202: case 2801: case 2802: case 2803: case 2804: case 2805:
      built = BuildScatterLineGraph(page, graph);
      lineThenSingleRepeat(1);
      break;
    case 203: case 204: case 205: case 206: case 207: case 208: case 209: case 210: case 211: case 212: {
      static const LONG kShapes[] = {6, 4, 5, 3, 2};
      built = BuildScatterLineGraph(page, graph);
      // The styles go in pairs, and integer division finds the shape: 203 and 204 give index 0 and
      // shape 6, while 207 and 208 give index 2 and shape 5.
      lineThenSingleRepeat(kShapes[(s - 203) / 2]);
      break;
    }
    case 401: case 402:
      built = BuildScatterLineGraph(page, graph);
      then([&](KGraphPlot& p) { SetLineShape(p, 1); });
      break;
    case 403: case 404: case 407: case 408: case 409: case 410: case 411: case 412: case 413: case 414: {
      // The same five shapes as for styles 203 to 212, in pairs again. They are chosen by
      // comparison because 405 and 406, the error styles, interrupt the numbering.
      const LONG shape = s <= 404 ? 6 : s <= 408 ? 4 : s <= 410 ? 5 : s <= 412 ? 3 : 2;
      built = BuildScatterLineGraph(page, graph);
      then([&](KGraphPlot& p) { SetLineShape(p, shape); });
      break;
    }
    case 405: case 406:
      built = BuildYErrorScatter(page, graph, 1, false);
      break;
    case 415:
      built = BuildXErrorScatter(page, graph, 1, false);
      break;
    case 601: case 602:
      built = BuildBarGraph(page, graph, flag88 ? 14 : 2);
      break;
    case 603: case 604:
      built = BuildYErrorBars(page, graph);
      break;
    case 605:
      built = BuildBarType3Graph(page, graph, flag88 ? 14 : 2);
      break;
    case 801: case 802:
      built = BuildBarGraph(page, graph, flag88 ? 13 : 3);
      break;
    case 803: case 804:
      built = BuildXErrorBars(page, graph);
      break;
    case 805:
      built = BuildBarType3Graph(page, graph, flag88 ? 13 : 3);
      break;
    case 1000:
      built = Build3DGraph(page, graph);
      break;
    case 1001: case 1002:
      built = Build3DTripletGraph(page, graph);
      if (s == 1002) then([&](KGraphPlot& p) { p.SetOptions(p.GetOptions() + 0x400000); });
      break;
    case 1004: case 1005:
      built = Build3DGraph(page, graph);
      lineThenSingleRepeat(1);
      break;
    case 1006:
      built = Build3DStyle10Graph(page, graph);
      break;
    case 1201: case 1202:
      built = BuildMeshGraph(page, graph);
      break;
    case 1400:
      built = BuildType1400Graph(page, graph);
      break;
    case 1601: case 1602:
      built = BuildType1600Graph(page, graph, s == 1601 ? 5 : 4);
      break;
    case 1801: case 1802: case 1803:
      built = BuildPolarGraph(page, graph);
      if (s == 1802) lineThenSingleRepeat(1);
      if (s == 1803) then([&](KGraphPlot& p) { SetLineShape(p, 1); });
      break;
    case 2201: case 2202: case 2203: case 2204: case 2205:
      built = BuildComputedGraph(page, graph);
      break;
    case 2601: case 2602: case 2603:
      // The two flags are lines and symbols: 2601 has symbols only, 2602 lines only and 2603 both.
      built = BuildTernaryGraph(page, graph, s != 2601, s != 2602);
      break;
    default:
      break;
  }
  return built;
}

// ---------------------------------------------------------------------------
// Families

KGraphGraph* KRWzdGraphFinish::BuildFamily(KGraphPage& page, KGraphGraph* graph, LONG graphType, LONG plotType,
                                           LONG plotStyle, bool common, const std::function<void(KGraphPlot&)>& setup,
                                           bool threeD) {
  // The common path of the builders: start the plot, let setup fill it, then lay out the graph if
  // it is new. An added plot returns right after setup, so the existing axes stay as they are. A
  // 3D graph whose layout fails is deleted and null is returned.
  bool made = false;
  graph = StartPlot(page, graph, graphType, plotType, plotStyle, common, made);
  KGraphPlot* plot = nullptr;
  if (!graph || !TakeNewPlot(graph, plot)) return graph;
  // setup runs before this function returns and is not kept, so the callers' lambdas may capture
  // their locals by reference.
  setup(*plot);
  if (!made) return graph;
  if (!threeD) {
    FinishNewGraph(*graph, *plot);
  } else if (!Setup3DGraph(*graph, *plot)) {
    delete graph;
    return nullptr;
  }
  return graph;
}

KGraphGraph* KRWzdGraphFinish::BuildScatterLineGraph(KGraphPage& page, KGraphGraph* graph) {
  return BuildStyledScatterGraph(page, graph, 2);
}

KGraphGraph* KRWzdGraphFinish::BuildStyledScatterGraph(KGraphPage& page, KGraphGraph* graph, LONG style) {
  return BuildFamily(page, graph, 1, 1, style, true, [this](KGraphPlot& p) { SetupPlot(p); });
}

KGraphGraph* KRWzdGraphFinish::BuildErrorScatterGraph(KGraphPage& page, KGraphGraph* graph, LONG style) {
  return BuildFamily(page, graph, 1, 1, style, true, [&](KGraphPlot& p) { SetupErrorScatterPlot(p, style); });
}

KGraphGraph* KRWzdGraphFinish::BuildPlainErrorScatterGraph(KGraphPage& page, KGraphGraph* graph) {
  return BuildFamily(page, graph, 1, 1, 2, true, [this](KGraphPlot& p) { SetupPlainErrorScatterPlot(p); });
}

KGraphGraph* KRWzdGraphFinish::BuildBarGraph(KGraphPage& page, KGraphGraph* graph, LONG style) {
  return BuildFamily(page, graph, 1, 2, style, true, [this](KGraphPlot& p) { SetupPlot(p); });
}

KGraphGraph* KRWzdGraphFinish::BuildErrorBarGraph(KGraphPage& page, KGraphGraph* graph, LONG style) {
  return BuildFamily(page, graph, 1, 2, style, true, [&](KGraphPlot& p) { SetupErrorBarPlot(p, style); });
}

KGraphGraph* KRWzdGraphFinish::BuildPlainErrorBarGraph(KGraphPage& page, KGraphGraph* graph, LONG style) {
  // Style 2 puts the error bars on dimension 2 and style 3 on dimension 1.
  return BuildFamily(page, graph, 1, 2, style, true,
                     [&](KGraphPlot& p) { SetupPlainErrorBarPlot(p, style == 2 ? 2 : 1); });
}

KGraphGraph* KRWzdGraphFinish::BuildBarType3Graph(KGraphPage& page, KGraphGraph* graph, LONG style) {
  return BuildFamily(page, graph, 1, 3, style, true, [this](KGraphPlot& p) { SetupPlot(p); });
}

KGraphGraph* KRWzdGraphFinish::BuildType1600Graph(KGraphPage& page, KGraphGraph* graph, LONG style) {
  // Noted here because the lambda needs it and the flag inside BuildFamily is local to that
  // function.
  const bool made = graph == nullptr;
  return BuildFamily(page, graph, 1, 4, style, false, [&](KGraphPlot& p) {
    SetupType1600Plot(p);
    // A new graph takes attribute 519 before its rectangle.
    if (made) PageSetObjectAttribute(static_cast<PAGEHANDLE>(p.GetAttribute(41)), 519, 1);
  });
}

KGraphGraph* KRWzdGraphFinish::Build3DGraph(KGraphPage& page, KGraphGraph* graph) {
  return BuildFamily(page, graph, 2, 5, 1, true, [this](KGraphPlot& p) { SetupPlot(p); }, true);
}

KGraphGraph* KRWzdGraphFinish::Build3DTripletGraph(KGraphPage& page, KGraphGraph* graph) {
  // The triplets are checked before a plot is started, and missing values after the data is in.
  // Both failures delete the graph, including one passed in by the caller, and this is why
  // BuildFamily is not used here.
  if (!CheckAllXYZTriplets()) {
    delete graph;
    return nullptr;
  }
  bool made = false;
  graph = StartPlot(page, graph, 2, 6, 1, true, made);
  KGraphPlot* plot = nullptr;
  if (!graph || !TakeNewPlot(graph, plot)) return graph;
  AddSingleColumnSet(*plot);
  ApplyPlotLook(*plot);
  if (CheckMissingValues(*plot)) {
    delete graph;
    return nullptr;
  }
  if (made && !Setup3DGraph(*graph, *plot)) {
    delete graph;
    return nullptr;
  }
  return graph;
}

KGraphGraph* KRWzdGraphFinish::Build3DStyle10Graph(KGraphPage& page, KGraphGraph* graph) {
  return BuildFamily(page, graph, 2, 11, 10, true, [this](KGraphPlot& p) { SetupPlot(p); }, true);
}

KGraphGraph* KRWzdGraphFinish::BuildType1400Graph(KGraphPage& page, KGraphGraph* graph) {
  delete graph;  // always a graph of its own
  bool made = false;
  graph = StartPlot(page, nullptr, 3, 7, 1, false, made);
  KGraphPlot* plot = nullptr;
  if (!graph || !TakeNewPlot(graph, plot)) return graph;
  SetupPlot(*plot);
  ReadGraphPosition(*graph, true);
  ApplyTitleFont(*graph);
  return graph;
}

KGraphGraph* KRWzdGraphFinish::BuildMeshGraph(KGraphPage& page, KGraphGraph* graph) {
  // The given graph is gone before the check below, so null is the only possible answer when the
  // triplets fail.
  delete graph;  // always a graph of its own
  if (!CheckAllXYZTriplets()) return nullptr;
  bool made = false;
  graph = StartPlot(page, nullptr, 4, 8, 1, true, made);
  KGraphPlot* plot = nullptr;
  if (!graph || !TakeNewPlot(graph, plot)) return graph;
  graph->SetAttribute(519, 1);
  AddColumnSets(*plot);
  plot->SetAttribute(856, CatalogStyleShowsGrid(m_nStyle) ? 1 : 0);
  // The test needs the column sets to be in the plot already. It comes before the layout so that
  // no work is spent on a graph about to be dropped.
  if (CheckMissingValues(*plot)) {
    delete graph;
    return nullptr;
  }
  ReadGraphPosition(*graph, true);
  ApplyTitleFont(*graph);
  SetupAxes(*graph, *plot);
  return graph;
}

KGraphGraph* KRWzdGraphFinish::BuildPolarGraph(KGraphPage& page, KGraphGraph* graph) {
  const LONG f = m_nDataFormat;
  const LONG plotType = (f == 10 || f == 24 || f == 25 || f == 29 || f == 30) ? 9 : 10;
  bool made = false;
  graph = StartPlot(page, graph, 5, plotType, 1, false, made);
  KGraphPlot* plot = nullptr;
  if (!graph || !TakeNewPlot(graph, plot)) return graph;
  SetupPolarPlot(*graph, *plot);
  if (made) FinishRoundGraph(*graph, *plot, wzd_text::kPolarPlot, 2);
  return graph;
}

KGraphGraph* KRWzdGraphFinish::BuildTernaryGraph(KGraphPage& page, KGraphGraph* graph, bool lines, bool symbols) {
  // A new graph starts without a total and has it deduced from the data. An existing graph
  // supplies its own through attribute 615, so that added columns are checked against the same
  // total.
  double total = MissingValue();
  bool made = false;
  graph = StartPlot(page, graph, 6, 12, 1, false, made);
  if (!graph) return nullptr;
  if (!made) graph->GetAttribute(615, reinterpret_cast<PAGEVALUE>(&total));
  KGraphPlot* plot = nullptr;
  if (!TakeNewPlot(graph, plot)) return graph;
  SetupTernaryPlot(*plot, *graph, lines, symbols, total);
  if (made) FinishRoundGraph(*graph, *plot, wzd_text::kTernaryPlot, 3);
  return graph;
}

// Finishes polar graphs with two axes and ternary graphs with three. An axis that cannot be
// selected is reported and passed over, and the remaining ones are still set.
void KRWzdGraphFinish::FinishRoundGraph(KGraphGraph& graph, KGraphPlot& plot, const char* name, LONG axes) {
  graph.SetName(name);
  graph.SetAttribute(519, 1);
  ReadGraphPosition(graph, true);
  ApplyTitleFont(graph);
  SetupAxes(graph, plot);
  for (LONG d = 1; d <= axes; ++d) {
    if (graph.SetCurrentAxisForPlotDimension(d) != PAGE_OK) {
      ReportInternalError();
      continue;
    }
    graph.GetCurrentAxis().SetOptions(17);
    graph.GetCurrentAxis().SetOptions(226);
  }
}

KGraphGraph* KRWzdGraphFinish::BuildErrorScatterFamily(KGraphPage& page, KGraphGraph* graph, bool x, LONG lineShape,
                                                       bool mark) {
  // The plain style doubles as the answer for errors that need no calculation. Y styles are 5, 12
  // and 16 and x styles 4, 11 and 15, the same groups that SetErrorCalculations tells apart.
  const LONG plain = x ? 3 : 2;
  const LONG style = x ? ErrorFamilyStyle(m_nSymbolCalc, 4, 11, 15, plain) : ErrorFamilyStyle(m_nSymbolCalc, 5, 12, 16, plain);
  graph = style == plain ? BuildPlainErrorScatterGraph(page, graph) : BuildErrorScatterGraph(page, graph, style);
  if (KGraphPlot* plot = NewPlotOf(graph)) {
    if (lineShape) SetLineShape(*plot, lineShape);
    if (mark) MarkSpecialPlot(*plot, !IsCalculationOnly(m_nSymbolCalc));
  }
  return graph;
}

KGraphGraph* KRWzdGraphFinish::BuildYErrorScatter(KGraphPage& page, KGraphGraph* graph, LONG lineShape, bool mark) {
  return BuildErrorScatterFamily(page, graph, false, lineShape, mark);
}

KGraphGraph* KRWzdGraphFinish::BuildXErrorScatter(KGraphPage& page, KGraphGraph* graph, LONG lineShape, bool mark) {
  return BuildErrorScatterFamily(page, graph, true, lineShape, mark);
}

KGraphGraph* KRWzdGraphFinish::BuildYErrorBars(KGraphPage& page, KGraphGraph* graph) {
  const LONG style = ErrorFamilyStyle(m_nSymbolCalc, 5, 12, 16, 2);
  return style == 2 ? BuildPlainErrorBarGraph(page, graph, 2) : BuildErrorBarGraph(page, graph, style);
}

KGraphGraph* KRWzdGraphFinish::BuildXErrorBars(KGraphPage& page, KGraphGraph* graph) {
  const LONG style = ErrorFamilyStyle(m_nSymbolCalc, 4, 11, 15, 3);
  return style == 3 ? BuildPlainErrorBarGraph(page, graph, 3) : BuildErrorBarGraph(page, graph, style);
}

// ---------------------------------------------------------------------------
// Set-ups

void KRWzdGraphFinish::SetupPlot(KGraphPlot& plot) {
  AddColumnSets(plot);
  ApplyPlotLook(plot);
}

void KRWzdGraphFinish::SetupErrorScatterPlot(KGraphPlot& plot, LONG style) {
  SetupPlot(plot);
  // The cap width follows the size unit: for a unit of 1500 a scatter plot gets 200, while the bar
  // set-ups take a tenth, 150.
  plot.SetAttribute(804, m_nSizeUnit * 2 / 15);
  // The calculations are set tuple by tuple, so the column sets must have been added before.
  SetErrorCalculations(plot, style);
}

void KRWzdGraphFinish::SetupPlainErrorScatterPlot(KGraphPlot& plot) {
  SetupPlot(plot);
  plot.SetAttribute(804, m_nSizeUnit * 2 / 15);
}

void KRWzdGraphFinish::SetupErrorBarPlot(KGraphPlot& plot, LONG style) {
  SetupPlot(plot);
  SetErrorCalculations(plot, style);
  plot.SetAttribute(804, m_nSizeUnit / 10);
  // Styles 5, 12 and 16 are the y error styles and select dimension 2; the x styles select
  // dimension 1.
  plot.SetAttributeForDimension(18, (style == 5 || style == 12 || style == 16) ? 2 : 1);
}

void KRWzdGraphFinish::SetupPlainErrorBarPlot(KGraphPlot& plot, LONG dimension) {
  AddColumnSets(plot);
  plot.SetAttributeForDimension(18, dimension);
  ApplyPlotLook(plot);
  plot.SetAttribute(804, m_nSizeUnit / 10);
}

void KRWzdGraphFinish::SetupType1600Plot(KGraphPlot& plot) {
  AddColumnSets(plot);
  SetFillLook(plot);
  SetSymbolLook(plot);
  plot.SetAttribute(804, m_nSizeUnit / 10);
  plot.SetAttribute(805, 10);
}

void KRWzdGraphFinish::SetupPolarPlot(KGraphGraph& graph, KGraphPlot& plot) {
  AddColumnSets(plot);
  ApplyPlotLook(plot);
  SetAngularAxis(graph);
  SetupAxes(graph, plot);
  // SetupAxes may leave another axis selected, so the angular one is made current again.
  graph.SetCurrentAxisForPlotDimension(2);
}

void KRWzdGraphFinish::SetupTernaryPlot(KGraphPlot& plot, KGraphGraph& graph, bool lines, bool symbols,
                                        double& total) {
  AddColumnSets(plot);
  ApplyPlotLook(plot);
  if (lines)
    SetLineShape(plot, 1);
  else
    ClearPlotLine(plot);
  if (symbols)
    SetSymbolColors(plot);
  else
    SetSingleSymbolRepeat(plot);
  // The total is stored in the graph only if it had none. FindTernaryTotal falls back to 100, so a
  // new graph ends up with a stored value that later plots can read.
  const bool wasMissing = IsMissingValue(total);
  FindTernaryTotal(total);
  if (wasMissing && !IsMissingValue(total)) graph.SetAttribute(615, reinterpret_cast<PAGEVALUE>(&total));
}

// Lays out a new 3D graph. A false result means that one of the three axes could not be selected,
// and the callers then delete the graph.
bool KRWzdGraphFinish::Setup3DGraph(KGraphGraph& graph, KGraphPlot& plot) {
  ReadGraphPosition(graph, true);
  ApplyTitleFont(graph);
  SetupAxes(graph, plot);
  for (LONG d = 1; d <= 3; ++d) {
    if (graph.SetCurrentAxisForPlotDimension(d) != PAGE_OK) {
      ReportInternalError();
      return false;
    }
    KGraphAxis& axis = graph.GetCurrentAxis();
    axis.SetOptions(162);
    if (m_nStyle == 1001 && d < 3) {
      axis.SetOptions(1026);
      axis.SetOptions(0x3000001);
    }
  }
  // Style 1006 gets its z axis fixed at zero when all its data lies on one side of it, as
  // SetBarValueAxis does for flat bars. Here the limits come from the tuples' attributes 2316 and
  // 2317 instead of from the cells.
  if (m_nStyle == 1006 && !m_bAddToGraph) {
    bool above = false, below = false;
    KGraphTuple& tuple = plot.GetTuple();
    for (LONG set = 0; plot.SelectTuple(set) == PAGE_OK; ++set) {
      const LONG previous = tuple.SetDimension(3);
      double lo = 0, hi = 0;
      tuple.GetAttribute(2316, reinterpret_cast<PAGEVALUE>(&lo));
      tuple.GetAttribute(2317, reinterpret_cast<PAGEVALUE>(&hi));
      // The dimension was switched just to read the z limits and is put back before the next curve
      // is selected.
      tuple.SetDimension(previous > 0 ? previous : 1);
      above = above || hi > 0;
      below = below || lo < 0;
    }
    if (graph.SetCurrentAxisForPlotDimension(3) == PAGE_OK) {
      KGraphAxis& z = graph.GetCurrentAxis();
      double zero = 0.0;
      if (above && !below) {
        z.SetOptions(10);
        z.SetOptions(0xB00001);
        z.SetOptions(0x400002);
        z.SetAttribute(1030, reinterpret_cast<PAGEVALUE>(&zero));
      } else if (below && !above) {
        z.SetOptions(10);
        z.SetOptions(0x700001);
        z.SetOptions(0x800002);
        z.SetAttribute(1031, reinterpret_cast<PAGEVALUE>(&zero));
      }
    }
  }
  graph.SetAttribute(579, 1);
  for (LONG id : {528L, 530L, 532L}) graph.SetAttribute(id, kNoColor);
  return true;
}

void KRWzdGraphFinish::SetAngularAxis(KGraphGraph& graph) {
  if (graph.SetCurrentAxisForPlotDimension(2) != PAGE_OK) return;
  KGraphAxis& axis = graph.GetCurrentAxis();
  axis.SetAttribute(1135, m_nAngularUnits == 1 ? 2 : m_nAngularUnits == 2 ? 3 : 1);
  double start = m_dStartAngle, end = m_dEndAngle;
  // In this unit the angles are kept as multiples of pi: an end of 2 becomes 6.28318. The
  // conversion must come before the step is worked out.
  if (m_nAngularUnits == 1) start *= 3.14159, end *= 3.14159;
  // Twelve steps go round the range, so 0 to 360 gives 30. Small steps are widened to 1 with their
  // sign kept, so a range running downwards still steps downwards: 6.28318 / 12 is about 0.52 and
  // becomes 1.
  double step = (end - start) / 12;
  if (step >= 0 && step < 1)
    step = 1.0;
  else if (step > -1 && step < 0)
    step = -1.0;
  axis.SetRange(start, end, FALSE);
  axis.SetTickStep(step);
}

void KRWzdGraphFinish::SetErrorCalculations(KGraphPlot& plot, LONG style) {
  // Style 6 stands in both lists and so gets calculations on x and y; every other style listed
  // belongs to one direction.
  const bool onX = style == 4 || style == 6 || style == 11 || style == 15;
  const bool onY = style == 5 || style == 6 || style == 12 || style == 16;
  KGraphTuple& tuple = plot.GetTuple();
  for (LONG set = 0; plot.SelectTuple(set) == PAGE_OK; ++set)
    for (LONG d = 1; d <= 2; ++d) {
      if ((d == 1 && !onX) || (d == 2 && !onY)) continue;
      // The calculation kinds belong to the selected dimension. The earlier selection is restored
      // after each one so that later code finds the tuple as it was.
      const LONG previous = tuple.SetDimension(d);
      tuple.SetCalculationKind(SymbolValueCode(m_nSymbolCalc));
      tuple.SetCalculationKind2(ErrorBarCode(m_nErrorCalc1));
      tuple.SetCalculationKind3(ErrorBarCode(m_nErrorCalc2));
      tuple.SetDimension(previous > 0 ? previous : 1);
    }
}

void KRWzdGraphFinish::MarkSpecialPlot(KGraphPlot& plot, bool mark) {
  plot.SetAttribute(794, mark ? 77844 : 77848);
  plot.SetAttribute(793, 1);
  plot.SetOptions(33);
}

void KRWzdGraphFinish::SetDropLines(KGraphPlot& plot, LONG direction) {
  // The option and attribute 814 must name the same direction: 8193 goes with 1 and 16385 with 2.
  plot.SetOptions(direction == 1 ? 8193 : 16385);
  plot.SetAttribute(814, direction);
  plot.SetAttribute(1538, 6);
}

void KRWzdGraphFinish::SetSingleSymbolRepeat(KGraphPlot& plot) { plot.SetAttribute(1796, 1); }
