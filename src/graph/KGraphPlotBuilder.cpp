/*
 * Adds plots to a graph, gives them symbols, lines and fills, limits their rows, and places and
 * scales the axes of a new graph. The curve count, style and symbol calculation held in members
 * decide between the "Single Curve" and "Multi Curve" defaults. ApplyPlotLook runs the symbol,
 * line and fill steps in that order; the fill step may replace the style member, so code that runs
 * later sees the new style. KPlotRowRange gathers the rows in use, which LimitPlotRows writes to
 * the plot and SetDateTimeTickLabels uses to bound its scan of the table.
 */
#include "graph/KGraphPlotBuilder.h"

#include <cstdio>
#include <limits>
#include <string>
#include <utility>

#include "engines/catalog/catalog.h"
#include "engines/grid/grid.h"
#include "graph/GraphStrings.h"

namespace {

constexpr LONG kNoColor = static_cast<LONG>(0xFF000000);
constexpr LONG kFollowColor = static_cast<LONG>(0xFFFF0000);
constexpr LONG kStockScheme = 0x80001;

// Puts colour 0 of the scheme in 2051 and the scheme itself in 2056, the attribute that otherwise
// receives a colour repeat default.
void UseStockScheme(KGraphPlot& plot, LONG options) {
  const DWORD scheme = PageGetStockScheme(kStockScheme);
  plot.SetAttribute(2051, static_cast<LONG>(PageGetSchemeColor(scheme, 0)));
  plot.SetAttribute(2056, kStockScheme);
  plot.SetOptions(options);
}

}  // namespace

// Grows one span that covers the ranges merged so far, gaps included: 2..3 and then 8..9 give
// 2..9. Once whole is set, first and last are no longer updated, so readers must test initial and
// whole before they use them.
void KPlotRowRange::Merge(LONG f, LONG l, LONG length) {
  if (initial) {
    first = f, last = l, whole = f == 0 && l >= length, initial = false;
    return;
  }
  if (whole) return;
  if (f == 0 && l >= length) {
    whole = true;
    return;
  }
  first = std::min(first, f);
  last = std::max(last, l);
}

// ---------------------------------------------------------------------------
// Plots

LONG KGraphPlotBuilder::AddPlotToGraph(KGraphGraph& graph, LONG plotType, LONG plotStyle) {
  const LONG status = graph.SetAttribute(582, plotType);
  if (status != PAGE_OK) return status;
  PAGEVALUE last = 0;
  // Attribute 582 reports only a status, so the plots are walked by index until 583 gives 0 and
  // the last one found is taken as the new plot. This relies on new plots being listed at the end.
  for (LONG i = 0;; ++i) {
    const PAGEVALUE plot = graph.GetAttribute(583, i);
    if (!plot) break;
    last = plot;
  }
  graph.SetCurrentPlot(static_cast<PAGEHANDLE>(last));
  KGraphPlot& plot = graph.GetCurrentPlot();
  plot.SetTypeAndStyle(plotType, plotStyle);
  plot.Refresh();
  return PAGE_OK;
}

// Takes charge of a graph that failed: it is deleted and the caller's pointer cleared, while plot
// is left unset. On success the graph stays with the caller and plot points at the graph's current
// plot.
bool KGraphPlotBuilder::TakeNewPlot(KGraphGraph*& graph, KGraphPlot*& plot) {
  if (!graph || !graph->IsValid()) {
    delete graph;
    graph = nullptr;
    return false;
  }
  plot = &graph->GetCurrentPlot();
  plot->SetAttribute(793, 1);
  // The index counts from 0 and the name from 1, so the first plot becomes "Plot 1".
  const auto index = static_cast<LONG>(graph->GetAttribute(590, static_cast<PAGEVALUE>(plot->GetHandle())));
  char name[64];
  std::snprintf(name, sizeof name, "Plot %d", static_cast<int>(index + 1));
  plot->SetAttribute(768, reinterpret_cast<PAGEVALUE>(name));
  return true;
}

// Graph type 1 accepts whatever no special family claims; types 2, 5 and 6 accept just their own
// family, and other types refuse every style.
bool KGraphPlotBuilder::StyleFitsGraph(KGraphGraph& graph, LONG s) {
  switch (static_cast<LONG>(graph.GetAttribute(513))) {
    case 1:
      return !CatalogIs3DStyle(s) && !CatalogIsStyleOfType1400(s) && !CatalogIsStyleOfType1200(s) &&
             !CatalogIsPolarStyle(s) && !CatalogIsTernaryStyle(s);
    case 2: return CatalogIs3DStyle(s) != 0;
    case 5: return CatalogIsPolarStyle(s) != 0;
    case 6: return CatalogIsTernaryStyle(s) != 0;
    default: return false;
  }
}

// The options are read, changed in one bit and written back so that the others survive.
// SetLineLook and SetFillLook write fixed option words without 0x80000, so this has to run after
// them to last.
void KGraphPlotBuilder::SetSingleCurveOption(KGraphPlot& plot) {
  LONG options = plot.GetOptions();
  const bool single = m_nCurves == 1 && !(CatalogIsSingleCurveStyle(m_nStyle) && IsCalculationOnly(m_nSymbolCalc));
  options = single ? (options | 0x80000) : (options & ~0x80000);
  plot.SetOptions(options);
}

void KGraphPlotBuilder::LimitPlotRows(KGraphPlot& plot, const KPlotRowRange& rows) {
  // No range was ever merged, so the limit the plot already has stays in force.
  if (rows.initial) return;
  // A plot rebuilt from whole columns shows every row again.
  if (rows.whole) {
    if (plot.GetAttribute(788)) plot.SetAttribute(788, 0);
    return;
  }
  plot.SetAttribute(788, 1);
  plot.SetAttribute(789, rows.first);
  plot.SetAttribute(790, rows.last);
  plot.SetAttribute(791, 1);
}

// Reads back what LimitPlotRows stored. The outputs are written only on true; a last row that is
// negative or before the first, such as 5..3, counts as no limit.
bool KGraphPlotBuilder::PlotRowLimit(PAGEHANDLE plot, LONG* first, LONG* last) {
  if (!PageGetObjectAttribute(plot, 788, 0)) return false;
  const auto f = static_cast<LONG>(PageGetObjectAttribute(plot, 789, 0));
  const auto l = static_cast<LONG>(PageGetObjectAttribute(plot, 790, 0));
  if (l < std::max<LONG>(f, 0)) return false;
  *first = f;
  *last = l;
  return true;
}

// Without a table the answer is true, the cautious one. The walk selects tuples on the plot and
// does not restore the earlier selection, though it does restore the dimension.
bool KGraphPlotBuilder::HasMissingValues(KGraphPlot& plot, LONG dimension, KDataTable* table) {
  if (!table) return true;
  const bool limited = plot.GetAttribute(788) != 0;
  const auto first = static_cast<LONG>(limited ? plot.GetAttribute(789) : 0);
  const auto last = static_cast<LONG>(limited ? plot.GetAttribute(790) : 0x7FFFFFFF);
  KGraphTuple& tuple = plot.GetTuple();
  for (LONG set = 0; plot.SelectTuple(set) == PAGE_OK; ++set) {
    const LONG previous = tuple.SetDimension(dimension);
    const auto column = static_cast<LONG>(tuple.GetAttribute(2312));
    // Only dimension 3 may span several columns; a stored count below 1 is read as one column.
    const LONG count = dimension == 3 ? std::max<LONG>(1, static_cast<LONG>(tuple.GetAttribute(2315))) : 1;
    tuple.SetDimension(previous > 0 ? previous : 1);
    bool missing = false;
    for (LONG c = column; column >= 0 && c < column + count && !missing; ++c)
      ForEachCell(table, c, first, last, [&](const KCellValue& cell) {
        // Each cell overwrites the flag, so the scan has to stop at the first missing value or a
        // later cell would clear it.
        missing = cell.GetType() == KCellValue::Missing;
        return !missing;
      });
    if (missing) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Look

bool KGraphPlotBuilder::SingleCurveStyled() const {
  // Several curves still take the single look when a single curve style has calculation-only
  // symbols. SetSingleCurveOption treats that same case the other way: there it keeps the bit off.
  return m_nCurves == 1 || (CatalogIsSingleCurveStyle(m_nStyle) && IsCalculationOnly(m_nSymbolCalc));
}

// Lines go before fills because both may write the options word, and the later one stands. The
// loop leaves dimension 3 current.
void KGraphPlotBuilder::ApplyPlotLook(KGraphPlot& plot) {
  SetSymbolLook(plot);
  SetLineLook(plot);
  SetFillLook(plot);
  for (LONG d = 1; d <= 3; ++d) {
    plot.SetAttribute(776, d);
    plot.SetAttribute(805, 10);
  }
}

void KGraphPlotBuilder::SetSymbolLook(KGraphPlot& plot) {
  plot.SetAttribute(1793, m_nSizeUnit / 10);
  plot.SetAttribute(1801, 10);
  const bool singleSymbol = CatalogIsStyleOfType1600(m_nStyle) ||
                            (CatalogIsSingleSymbolStyle(m_nStyle) && !CatalogFormatFlag88(m_nDataFormat));
  if (SingleCurveStyled() || singleSymbol) {
    plot.SetAttribute(1794, GraphDefaultsInt("Single Curve Symbol Type", 2));
    plot.GetSymbol().SetAdornment(GraphDefaultsInt("Single Curve Symbol Type Adornment", 0));
  } else {
    plot.SetAttribute(1794, GraphDefaultsInt("Multi Curve Symbol Type", 2));
    plot.GetSymbol().SetAdornment(GraphDefaultsInt("Multi Curve Symbol Type Adornment", 512));
  }
  SetSymbolColors(plot);
}

void KGraphPlotBuilder::SetSymbolColors(KGraphPlot& plot) {
  // For one or more curves this is the exact reverse of the test in SetSymbolLook, so symbol type
  // and colours come from the same family of defaults. Change the two together.
  const bool multi = m_nCurves > 1 && !(CatalogIsSingleCurveStyle(m_nStyle) && IsCalculationOnly(m_nSymbolCalc)) &&
                     !CatalogIsStyleOfType1600(m_nStyle) &&
                     !(CatalogIsSingleSymbolStyle(m_nStyle) && !CatalogFormatFlag88(m_nDataFormat));
  if (multi) {
    plot.SetAttribute(1802, GraphDefaultsInt("Multi Symbol Color", 0));
    plot.SetAttribute(1805, GraphDefaultsInt("Multi Symbol Color Repeat", 0xF100));
    plot.SetAttribute(1796, GraphDefaultsInt("Multi Curve Symbol Type Repeat", 0xF200));
  } else {
    plot.SetAttribute(1802, GraphDefaultsInt("Single Curve Symbol Color", 0));
    plot.SetAttribute(1805, GraphDefaultsInt("Single Curve Symbol Color Repeat", 2));
    plot.SetAttribute(1796, GraphDefaultsInt("Single Curve Symbol Type Repeat", 2));
  }
}

void KGraphPlotBuilder::SetLineLook(KGraphPlot& plot) {
  // Attribute 786 picks the entry that the next line attribute applies to. ClearDropLines sets it
  // back to 0 after the loop, so the colours below go to entry 0 and not to entry 10.
  for (LONG entry = 1; entry <= 10; ++entry) {
    plot.SetAttribute(786, entry);
    plot.SetAttribute(1537, 10);
  }
  plot.ClearDropLines();
  plot.SetAttribute(1537, 10);
  if (m_nGraphType == 2800) {
    plot.SetOptions(1025);
    plot.SetAttribute(1538, 2);
    const bool one = m_nCurves == 1;
    plot.SetAttribute(1542, one ? GraphDefaultsInt("Single Curve Bar Color", 0xC0C0C0) : GraphDefaultsInt("Multi Curve Bar Color", 0));
    plot.SetAttribute(1555, one ? GraphDefaultsInt("Single Curve Bar Color Repeat", 2)
                                : GraphDefaultsInt("Multi Curve Bar Color Repeat", 0xF101));
  } else if (SingleCurveStyled() || m_nStyle == 1005) {
    plot.SetAttribute(1542, GraphDefaultsInt("Single Curve Line Color", 0));
    plot.SetAttribute(1555, GraphDefaultsInt("Single Curve Line Color Repeat", 2));
  } else {
    plot.SetAttribute(1542, GraphDefaultsInt("Multi Curve Line Color", 0));
    plot.SetAttribute(1555, GraphDefaultsInt("Multi Curve Line Color Repeat", 2));
  }
  // Whatever the branch, the line ends with 1538 and 1554 at 1. SetLineShape gives them their real
  // values, so it must be called after this method.
  ClearPlotLine(plot);
}

void KGraphPlotBuilder::ClearPlotLine(KGraphPlot& plot) {
  plot.ClearDropLines();
  plot.SetAttribute(1538, 1);
  plot.SetAttribute(1554, 1);
}

// Clearing the drop lines first returns 786 to 0, so the type and repeat are written to the plot's
// own line.
void KGraphPlotBuilder::SetLineShape(KGraphPlot& plot, LONG shape) {
  plot.ClearDropLines();
  plot.SetAttribute(792, shape);
  if (SingleCurveStyled() || m_nStyle == 1005) {
    plot.SetAttribute(1538, GraphDefaultsInt("Single Curve Line Type", 2));
    plot.SetAttribute(1554, GraphDefaultsInt("Single Curve Line Type Repeat", 2));
  } else {
    plot.SetAttribute(1538, GraphDefaultsInt("Multi Curve Line Type", 2));
    const bool area = m_nStyle >= 2801 && m_nStyle <= 2805;
    plot.SetAttribute(1554, area ? 2 : GraphDefaultsInt("Multi Curve Line Type Repeat", 0xF400));
  }
}

// The branches test the style as it was on entry, held in s, while m_nStyle may change on the way;
// code after the area branch that needs the final style reads the member.
void KGraphPlotBuilder::SetFillLook(KGraphPlot& plot) {
  const LONG s = m_nStyle;
  auto singleBar = [&] {
    plot.SetAttribute(2051, GraphDefaultsInt("Single Curve Bar Color", 0xC0C0C0));
    plot.SetAttribute(2056, GraphDefaultsInt("Single Curve Bar Color Repeat", 2));
  };
  auto multiBar = [&] {
    plot.SetAttribute(2051, GraphDefaultsInt("Multi Curve Bar Color", 0));
    plot.SetAttribute(2056, GraphDefaultsInt("Multi Curve Bar Color Repeat", 0xF101));
  };
  plot.SetAttribute(2051, GraphDefaultsInt("Single Curve Bar Color", 0xC0C0C0));
  plot.SetAttribute(2055, 2);
  if (s == 1000 || s == 1004) {
    plot.SetAttribute(2051, kNoColor);
    plot.SetAttribute(2056, 1);
  } else if (s >= 2801 && s <= 2805) {
    if (m_nCurves == 1) {
      singleBar();
      plot.SetAttribute(2063, 2);
    } else {
      multiBar();
      if (s == 2805) {
        // Style 2805 holds at most four curves. With five, the member becomes 2802, 866 is cleared
        // and m_bAreaDowngraded records the change; with four, the style stays and 866 is set.
        if (m_nCurves > 4) {
          m_bAreaDowngraded = 1;
          m_nStyle = 2802;
          plot.SetAttribute(866, 0);
        } else {
          plot.SetAttribute(866, 1);
        }
      }
    }
    // Read again because the step above may have turned 2805 into 2802.
    const LONG now = m_nStyle;
    plot.SetAttribute(865, (now == 2803 || now == 2804) ? 3 : 1);
    plot.SetOptions(9);
  } else if (SingleCurveStyled() || CatalogIsStyleOfType1600(s)) {
    if (CatalogIsBarStyle(s) || s == 1006 || CatalogIsStyleOfType1600(s))
      singleBar();
    else if (CatalogIsStyleOfType1400(s))
      multiBar();
    else if (s == 1001)
      UseStockScheme(plot, 0x200001);
    else if (s == 1005)
      UseStockScheme(plot, 0x2200001);
  } else if (CatalogIsBarStyle(s) || s == 1006) {
    multiBar();
    if (CatalogIsStyleOfType1003(s)) plot.SetOptions(0x200001);
  } else if (s == 1005) {
    UseStockScheme(plot, 0x2200001);
  }
  plot.SetAttribute(824, GraphDefaultsInt("Bar Width", 600));
  plot.SetAttribute(825, 600);
  plot.SetAttribute(828, 1);
  plot.SetAttribute(823, 2);
  // Vertical bars (graph type 600) measure along y, horizontal ones along x.
  if (CatalogIsBarStyle(m_nStyle)) SetBarValueAxis(plot, CatalogGetTypeParent(m_nStyle) == 600 ? 2 : 1);
}

// ---------------------------------------------------------------------------
// A new graph's place and axes

void KGraphPlotBuilder::SetGraphRect(KGraphGraph& graph, LONG left, LONG top, LONG width, LONG height) {
  // Input measures from the left and top edges, while the rectangle has its origin 4250 across and
  // 5500 down, with y growing upwards. The defaults 1750, 3500, 5000 and 3500 give left -2500,
  // right 2500, top 2000 and bottom -1500 for graph number 0. Each further number moves the graph
  // 250 right and 250 up, so that new graphs do not cover each other exactly.
  const LONG shift = 250 * m_nGraphNumber;
  RECT r;
  r.left = left - 4250 + shift;
  r.right = r.left + width;
  r.top = 5500 - top + shift;
  r.bottom = r.top - height;
  graph.SetRect(r);
}

void KGraphPlotBuilder::ReadGraphPosition(KGraphGraph& graph, bool square) {
  const LONG left = GraphDefaultsInt("Graph Position Left In MilliInches", 1750);
  const LONG top = GraphDefaultsInt("Graph Position Top In MilliInches", 3500);
  const LONG width = GraphDefaultsInt("Graph Width In MilliInches", 5000);
  // A square graph ignores the height default and uses the width twice.
  const LONG height = square ? width : GraphDefaultsInt("Graph Height In MilliInches", 3500);
  SetGraphRect(graph, left, top, width, height);
}

void KGraphPlotBuilder::SetupAxisLook(KGraphAxis& axis, LONG dimension) {
  for (LONG side : {4L, 5L, 7L, 8L}) {
    axis.SelectSide(side);
    axis.SetAttribute(1542, 0xC0C0C0);
    axis.SetAttribute(1538, 2);
    axis.SetAttribute(1537, 10);
  }
  const bool polar = CatalogIsPolarStyle(m_nStyle) != 0;
  UINT title = kStrZData;
  if (dimension == 1) title = polar ? kStrRadialData : kStrXData;
  if (dimension == 2) title = polar ? kStrAngularData : kStrYData;
  // Kept in a local for the whole method, since the calls below pass a pointer into its buffer.
  const std::string face = GraphDefaultFontName();
  axis.SelectSide(1);
  axis.SetAttribute(1537, 10);
  axis.SetTitle(GraphString(title));
  axis.SetAttribute(1286, kFollowColor);
  axis.SetAttribute(1296, reinterpret_cast<PAGEVALUE>(face.c_str()));
  axis.SetAttribute(1297, 166);
  // Multiplying before dividing keeps the fraction in integer arithmetic: a size unit of 50 gives
  // 1 for side 3 and 2 for side 2, where 50 / 100 first would give 0.
  for (auto [side, tickLength] : {std::pair<LONG, LONG>{3, m_nSizeUnit * 3 / 100}, {2, m_nSizeUnit * 5 / 100}}) {
    axis.SelectSide(side);
    axis.SetAttribute(1537, 10);
    axis.SetAttribute(1070, tickLength);
    axis.SetAttribute(1282, reinterpret_cast<PAGEVALUE>(face.c_str()));
    axis.SetAttribute(1283, 139);
  }
  if (dimension == 2 && CatalogIs3DStyle(m_nStyle)) {
    // The loop above left side 2 selected, so side 1 has to be chosen again before its line is
    // set.
    axis.SelectSide(1);
    axis.SetAttribute(1542, GraphDefaultsInt("Single Curve Line Color", 0));
    axis.SetAttribute(1555, GraphDefaultsInt("Single Curve Line Color Repeat", 2));
    axis.SetAttribute(1538, GraphDefaultsInt("Single Curve Line Type", 2));
    axis.SetAttribute(1554, GraphDefaultsInt("Single Curve Line Type Repeat", 2));
  }
}

void KGraphPlotBuilder::SetDateTimeAxes(KGraphGraph& graph, KGraphPlot& plot, KDataTable* table,
                                        const KPlotRowRange& rows) {
  if (CatalogIsStyleOfType1400(m_nStyle) || CatalogIsTernaryStyle(m_nStyle)) return;
  if (CatalogIs3DStyle(m_nStyle)) SetDateTimeTickLabels(graph, plot, 3, table, rows);
  SetDateTimeTickLabels(graph, plot, 1, table, rows);
  SetDateTimeTickLabels(graph, plot, 2, table, rows);
}

// Picks a category, date or unchanged scale for one axis from the cells plotted on it. Text wins
// over dates, and an axis with neither keeps its scale.
void KGraphPlotBuilder::SetDateTimeTickLabels(KGraphGraph& graph, KGraphPlot& plot, LONG dimension, KDataTable* table,
                                              const KPlotRowRange& rows) {
  if (!table || graph.SetCurrentAxisForPlotDimension(dimension) != PAGE_OK) return;
  KGraphAxis& axis = graph.GetCurrentAxis();
  const auto engineStyle = static_cast<LONG>(plot.GetAttribute(832));
  // These two pairings are categories whatever the cells hold, so the tuple loop is skipped.
  bool category = (engineStyle == 16 && dimension == 1) || (engineStyle == 15 && dimension == 2);
  bool dates = false;
  double low = 0, high = 0;
  KGraphTuple& tuple = plot.GetTuple();
  // Ends at the first tuple that settles the matter, so a date range comes from that tuple alone.
  for (LONG set = 0; !category && !dates && plot.SelectTuple(set) == PAGE_OK; ++set) {
    const LONG previous = tuple.SetDimension(dimension);
    const auto column = static_cast<LONG>(tuple.GetAttribute(2312));
    const auto step = static_cast<LONG>(tuple.GetAttribute(2327));
    tuple.SetDimension(previous > 0 ? previous : 1);
    // A dimension with no column, or with a nonzero 2327, has no cells to judge by.
    if (column < 0 || step != 0) continue;
    const LONG length = table->GetColumnLength(column);
    const bool all = rows.initial || rows.whole;
    const LONG first = all ? 0 : rows.first;
    // Clipped to the column's own length; an empty column gives -1 and is skipped.
    const LONG last = std::min(all ? length - 1 : rows.last, length - 1);
    if (last < 0) continue;
    // Starting from plus and minus infinity lets the first value set both ends.
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    bool sawDate = false;
    ForEachCell(table, column, first, last, [&](const KCellValue& cell) {
      const BYTE type = cell.GetType();
      // One text cell is enough. It sets the outer flag, which stops this scan and the tuple loop
      // as well.
      if ((type >= 1 && type <= KCellValue::MaxInline) || type == KCellValue::HeapText) {
        category = true;
        return false;
      }
      if (type == KCellValue::Double) {
        // A single marked cell makes the column a date column, but unmarked numbers widen the
        // range too: 10 unmarked and 45000 marked give 10..45000.
        sawDate = sawDate || cell.GetMark() == KCellValue::MarkDate;
        lo = std::min(lo, cell.GetDouble());
        hi = std::max(hi, cell.GetDouble());
      } else if (double serial = 0; type == KCellValue::DateTime && GridDateToSerial(&cell.Raw(), &serial) == GRID_OK) {
        // A typed date or time: its day number, as the page plots it.
        sawDate = true;
        lo = std::min(lo, serial);
        hi = std::max(hi, serial);
      }
      return true;
    });
    if (!category && sawDate) dates = true, low = lo, high = hi;
  }
  if (category) {
    axis.SetScaleType(KGraphAxis::kCategoryScale);
    axis.SetAutoRange(TRUE);
    return;
  }
  if (dates) axis.SetDateScale(low, high);
}
