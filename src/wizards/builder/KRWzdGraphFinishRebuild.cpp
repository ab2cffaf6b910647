// Re-targeting an existing plot to newly picked columns: restyled by the
// chosen style, or with its look kept and only its columns replaced.
#include "engines/catalog/catalog.h"
#include "foundation/MessageBox.h"
#include "wizards/builder/KRWzdBuilderCommon.h"
#include "wizards/builder/KRWzdGraphFinish.h"
#include "wizards/builder/WzdStrings.h"

using namespace wzd_builder;

// Gives the plot type 1 with the error style picked from m_nSymbolCalc, then fills it in one of
// two ways. Keeping the look adds the column sets and returns before a new plot is taken, so
// lineShape and mark act only on a restyled plot. graph is a reference because TakeNewPlot works
// on the caller's own pointer, which RebuildPlot tests for null before its closing steps.
void KRWzdGraphFinish::RestyleErrorScatter(KGraphGraph*& graph, KGraphPlot& plot, bool x, LONG lineShape, bool keep,
                                           bool mark) {
  const LONG plain = x ? 3 : 2;
  const LONG style = x ? ErrorFamilyStyle(m_nSymbolCalc, 4, 11, 15, plain) : ErrorFamilyStyle(m_nSymbolCalc, 5, 12, 16, plain);
  plot.SetTypeAndStyle(1, style);
  if (keep) {
    AddColumnSets(plot);
    // The plain style, 3 for x and 2 for y, gets no error calculations; for another style they are
    // set once the columns are in.
    if (style != plain) SetErrorCalculations(plot, style);
    return;
  }
  if (style == plain)
    SetupPlainErrorScatterPlot(plot);
  else
    SetupErrorScatterPlot(plot, style);
  KGraphPlot* taken = nullptr;
  if (!TakeNewPlot(graph, taken)) return;
  // A lineShape of 0 means that the line shape is left alone.
  if (lineShape) SetLineShape(*taken, lineShape);
  if (mark) MarkSpecialPlot(*taken, !IsCalculationOnly(m_nSymbolCalc));
}

void KRWzdGraphFinish::RestyleYErrorScatter(KGraphGraph*& graph, KGraphPlot& plot, LONG lineShape, bool keep,
                                            bool mark) {
  RestyleErrorScatter(graph, plot, false, lineShape, keep, mark);
}

void KRWzdGraphFinish::RestyleXErrorScatter(KGraphGraph*& graph, KGraphPlot& plot, LONG lineShape, bool keep,
                                            bool mark) {
  RestyleErrorScatter(graph, plot, true, lineShape, keep, mark);
}

// Picks the style just as RestyleErrorScatter does, but under type 2. No new plot is taken
// afterwards, so it needs no graph.
void KRWzdGraphFinish::RestyleErrorBars(KGraphPlot& plot, bool x, bool keep) {
  const LONG plain = x ? 3 : 2;
  const LONG style = x ? ErrorFamilyStyle(m_nSymbolCalc, 4, 11, 15, plain) : ErrorFamilyStyle(m_nSymbolCalc, 5, 12, 16, plain);
  plot.SetTypeAndStyle(2, style);
  if (keep) {
    AddColumnSets(plot);
    if (style != plain) SetErrorCalculations(plot, style);
  } else if (style == plain) {
    // These codes differ from the plain styles: x passes 1 here although its style is 3, while y
    // is 2 in both.
    SetupPlainErrorBarPlot(plot, x ? 1 : 2);
  } else {
    SetupErrorBarPlot(plot, style);
  }
}

void KRWzdGraphFinish::RestyleYErrorBars(KGraphPlot& plot, bool keep) { RestyleErrorBars(plot, false, keep); }
void KRWzdGraphFinish::RestyleXErrorBars(KGraphPlot& plot, bool keep) { RestyleErrorBars(plot, true, keep); }

// Works in three stages: type and style by graph type (restyling only), columns and look by
// m_nStyle, then the closing graph settings. The result is 0 on every path. A style that the
// second switch does not list gets no columns, yet the stages around it still run.
LONG KRWzdGraphFinish::RebuildPlot(KGraphPage& page, KGraphPlot& plot, LONG keepLook, int index) {
  SelectPlot(index);
  auto* graph = new KGraphGraph;
  graph->FromHandle(page, static_cast<PAGEHANDLE>(plot.GetAttribute(41)));
  graph->SetCurrentPlot(plot);
  // The plot reads its columns again; its data are replaced below (the
  // first column set resets them).
  plot.Refresh();
  // Only the low byte counts: 0x101 keeps the look, 0x100 restyles.
  const bool keep = (keepLook & 0xFF) != 0;
  // s keeps the style as it was on entry; the 2805 case may change m_nStyle later without
  // affecting s.
  const LONG s = m_nStyle;
  const bool flag88 = CatalogFormatFlag88(m_nDataFormat) != 0;
  // Cleared before columns are added, because the 2805 case compares the count with 4 after
  // AddColumnSets.
  m_nCurves = 0;

  if (!keep) {
    // The engine plot type and style of the graph type chosen.
    switch (m_nGraphType) {
      // The style set here is a starting value which the second switch can replace: graph type 0
      // with style 11 first gets style 2, then 8, or 14 when flag88 is set.
      case 0: case 200: case 400: case 2800:
        plot.SetTypeAndStyle(1, 2);
        break;
      case 600:
        // flag88 is tested first, so a format with both flags gets 14 and not 16.
        plot.SetTypeAndStyle(2, flag88 ? 14 : CatalogFormatFlag92(m_nDataFormat) ? 16 : 2);
        break;
      case 800:
        plot.SetTypeAndStyle(2, flag88 ? 13 : CatalogFormatFlag92(m_nDataFormat) ? 15 : 3);
        break;
      case 1000: case 1004: case 1005:
        // Attribute 832 is read from the plot and handed back as the style, here and in the cases
        // below, so the plot's present value goes in with the new type.
        plot.SetTypeAndStyle(5, static_cast<LONG>(plot.GetAttribute(832)));
        break;
      case 1001:
        plot.SetTypeAndStyle(6, static_cast<LONG>(plot.GetAttribute(832)));
        break;
      case 1006:
        plot.SetTypeAndStyle(11, static_cast<LONG>(plot.GetAttribute(832)));
        break;
      case 1600:
        plot.SetTypeAndStyle(4, static_cast<LONG>(plot.GetAttribute(832)));
        break;
      case 1800:
        plot.SetTypeAndStyle(m_nDataFormat == 3 || m_nDataFormat == 4 ? 10 : 9, static_cast<LONG>(plot.GetAttribute(832)));
        break;
      case 2600:
        plot.SetTypeAndStyle(12, static_cast<LONG>(plot.GetAttribute(832)));
        break;
      default:
        break;
    }
  }

  // Runs step on the plot that TakeNewPlot hands over. If that fails the step is skipped and the
  // rebuild carries on.
  auto take = [&](auto step) {
    KGraphPlot* taken = nullptr;
    if (TakeNewPlot(graph, taken)) step(*taken);
  };
  auto lineAndSingleRepeat = [&](LONG shape) {
    take([&](KGraphPlot& p) {
      SetLineShape(p, shape);
      SetSingleSymbolRepeat(p);
    });
  };
  auto setupOrColumns = [&] { keep ? AddColumnSets(plot) : SetupPlot(plot); };

  switch (s) {
    case 1: case 2: case 2400: case 601: case 602: case 801: case 802: case 1000: case 1006:
      setupOrColumns();
      break;
    case 3: case 4:
      setupOrColumns();
      if (!keep) take([&](KGraphPlot& p) { MarkSpecialPlot(p, true); });
      break;
    case 5: case 6: case 15: case 9: case 16:
      RestyleYErrorScatter(graph, plot, 0, keep, false);
      break;
    case 7: case 8:
      RestyleYErrorScatter(graph, plot, 0, keep, true);
      break;
    case 405: case 406:
      RestyleYErrorScatter(graph, plot, 1, keep, false);
      break;
    case 415:
      RestyleXErrorScatter(graph, plot, 1, keep, false);
      break;
    case 10: case 17: case 416:
      // Calculation-only columns need style 6 and its error calculations; otherwise style 1 goes
      // through the ordinary column path.
      if (IsCalculationOnly(m_nSymbolCalc)) {
        plot.SetTypeAndStyle(1, 6);
        if (keep) {
          AddColumnSets(plot);
          SetErrorCalculations(plot, 6);
        } else {
          SetupErrorScatterPlot(plot, 6);
        }
      } else {
        plot.SetTypeAndStyle(1, 1);
        setupOrColumns();
      }
      if (s == 416 && !keep) take([&](KGraphPlot& p) { SetLineShape(p, 1); });
      break;
    case 11: case 12:
      // Set in both modes, so a plot that keeps its look still changes to this type and style.
      plot.SetTypeAndStyle(1, s == 11 ? (flag88 ? 14 : 8) : (flag88 ? 13 : 7));
      setupOrColumns();
      break;
    case 13: case 14:
      setupOrColumns();
      if (!keep) take([&](KGraphPlot& p) { SetDropLines(p, s == 13 ? 2 : 1); });
      break;
    case 201: case 202: case 2801: case 2802: case 2803: case 2804: case 2805: case 1004: case 1005:
      if (!keep) {
        SetupPlot(plot);
        lineAndSingleRepeat(1);
        break;
      }
      AddColumnSets(plot);
      // The test must follow AddColumnSets, which comes before it for the count. With five curves
      // or more, shape 1 or 2 turns m_nStyle into 2802 and shape 3 or 4 into 2804; another shape
      // leaves 2805. Attribute 866 is cleared and the message shown in each case.
      if (s == 2805 && m_nCurves > 4) {
        const auto shape = static_cast<LONG>(plot.GetAttribute(865));
        if (shape == 1 || shape == 2) m_nStyle = 2802;
        if (shape == 3 || shape == 4) m_nStyle = 2804;
        plot.SetAttribute(866, 0);
        ShowMessageBox(nullptr, nullptr, kPromptAlways, MB_OK | MB_ICONERROR, kHelpTopicKeep, "%s",
                       wzd_text::kTooManyAreaCurves);
      }
      break;
    case 203: case 204: case 205: case 206: case 207: case 208: case 209: case 210: case 211: case 212: {
      // Restyled, 205 and 206 take shape 5 and 207 and 208 shape 4.
      static const LONG kShapes[] = {6, 5, 4, 3, 2};
      if (!keep) {
        SetupPlot(plot);
        // Integer division pairs the styles: 203 and 204 give index 0 and shape 6, 211 and 212
        // give index 4 and shape 2.
        lineAndSingleRepeat(kShapes[(s - 203) / 2]);
      } else {
        AddColumnSets(plot);
      }
      break;
    }
    case 401: case 402: case 403: case 404: case 407: case 408: case 409: case 410: case 411: case 412: case 413:
    case 414: {
      // The upper bounds work in ascending order only: 409 fails the first three tests and gets
      // shape 4. 405 and 406 never arrive here, as their own case above handles them.
      const LONG shape = s <= 402 ? 1 : s <= 404 ? 6 : s <= 408 ? 5 : s <= 410 ? 4 : s <= 412 ? 3 : 2;
      if (!keep) {
        SetupPlot(plot);
        take([&](KGraphPlot& p) { SetLineShape(p, shape); });
      } else {
        AddColumnSets(plot);
      }
      break;
    }
    case 603: case 604:
      RestyleYErrorBars(plot, keep);
      break;
    case 803: case 804:
      RestyleXErrorBars(plot, keep);
      break;
    case 605: case 805:
      plot.SetTypeAndStyle(3, s == 605 ? 2 : (flag88 ? 13 : 3));
      setupOrColumns();
      break;
    case 1001:
      CheckAllXYZTriplets();
      AddSingleColumnSet(plot);
      if (!keep) ApplyPlotLook(plot);
      break;
    case 1201: case 1202:
      AddColumnSets(plot);
      if (!keep) {
        plot.SetAttribute(856, CatalogStyleShowsGrid(s) ? 1 : 0);
        // The mesh axis is set up only if dimension 3 could be made current; otherwise
        // GetCurrentAxis would not refer to it.
        if (graph->SetCurrentAxisForPlotDimension(3) == PAGE_OK) SetupMeshAxis(graph->GetCurrentAxis());
      }
      break;
    case 1400:
      if (!keep) {
        SetupPlot(plot);
      } else {
        // Read before the columns are added and acted on afterwards: 3 becomes 1, and another
        // value brings no change here.
        const auto before = static_cast<LONG>(plot.GetAttribute(822));
        AddColumnSets(plot);
        if (before == 3) plot.SetAttribute(822, 1);
      }
      break;
    case 1601: case 1602:
      plot.SetTypeAndStyle(4, s == 1601 ? 5 : 4);
      keep ? AddColumnSets(plot) : SetupType1600Plot(plot);
      break;
    case 1801: case 1802: case 1803:
      if (keep) {
        // The angular axis is set before the columns are added, so keep this order.
        SetAngularAxis(*graph);
        AddColumnSets(plot);
        break;
      }
      SetupPolarPlot(*graph, plot);
      if (s == 1802) lineAndSingleRepeat(1);
      if (s == 1803) take([&](KGraphPlot& p) { SetLineShape(p, 1); });
      break;
    case 2601: case 2602: case 2603:
      if (keep) {
        AddColumnSets(plot);
      } else {
        double total = MissingValue();
        // The two flags come from the style: 2601 passes false and true, 2602 true and false, 2603
        // true for both.
        SetupTernaryPlot(plot, *graph, s != 2601, s != 2602, total);
      }
      break;
    default:
      break;
  }
  if (graph) {
    if (!keep) ApplyDateTimeAxes(*graph, plot);
    graph->SetAttribute(158, 0);
    graph->SetAttribute(159, 0);
    // Ownership is dropped before the delete, so that destroying this wrapper leaves the graph's
    // handle alone.
    graph->SetOwnsHandle(FALSE);
    delete graph;
  }
  return 0;
}
