// KGraphPlotBuilder: what the builders of graphs from worksheet columns
// share (the Graph Wizard's finish, KRWzdGraphFinish, and the Regression
// Wizard's, KRWzdFitGraphFinish): a new plot's look from the "Graph
// Defaults" settings, by the graph type and style, the data format, the
// symbol-value calculation and the curves the plot holds; adding a plot to
// a graph; taking and naming the plot made; the rows a plot is limited to
// and the missing-value check; a new graph's place, the look of its axes,
// and date and category axes from the plotted columns.
#pragma once

#include <algorithm>
#include <memory>

#include "foundation/KCellValue.h"
#include "foundation/KDataTable.h"
#include "graph/KGraphObject.h"

// Symbol-value calculations whose values are computed from the columns.
inline bool IsCalculationOnly(LONG calc) { return calc == 0 || calc == 4 || calc == 5 || calc == 6; }

// Hands `each` the cells of a column from row first to row last (cut at the
// column's end), read a block at a time; stops when it answers false.
template <typename Each>
void ForEachCell(KDataTable* table, LONG column, LONG first, LONG last, Each each) {
  constexpr LONG kBlock = 4096;
  const LONG end = std::min(table->GetColumnLength(column) - 1, last);
  for (LONG row = std::max<LONG>(first, 0); row <= end; row += kBlock) {
    const LONG n = std::min(kBlock, end - row + 1);
    std::unique_ptr<KCellValue[]> cells(new KCellValue[static_cast<size_t>(n)]);
    if (FAILED(table->GetCells(row, column, cells.get(), n))) return;
    for (LONG i = 0; i < n; ++i)
      if (!each(cells[static_cast<size_t>(i)])) return;
  }
}

// The rows common to the columns of a plot: none joined yet (initial),
// every row (whole), or first to last.
struct KPlotRowRange {
  LONG first = 0, last = 0;
  bool whole = false, initial = true;
  // Rows f to l of a column of `length` rows joined in.
  void Merge(LONG f, LONG l, LONG length);
};

class KGraphPlotBuilder {
 public:
  virtual ~KGraphPlotBuilder() = default;

  // A plot of the type and style added to the graph, which makes it its
  // current plot.
  static LONG AddPlotToGraph(KGraphGraph& graph, LONG plotType, LONG plotStyle);
  // The graph's current plot, shown and named "Plot n" by its place in the
  // graph; false (the graph deleted, null) when the graph is null or not
  // valid.
  static bool TakeNewPlot(KGraphGraph*& graph, KGraphPlot*& plot);
  // Whether a graph takes a plot of the style: 2-D graphs the flat styles,
  // 3-D, polar and ternary graphs their own.
  static bool StyleFitsGraph(KGraphGraph& graph, LONG style);
  // The rows a plot is limited to (788 to 790), as a wizard that changes the
  // plot takes them: false, leaving first and last as they are, for a plot
  // of whole columns or one whose rows were all deleted from the worksheet
  // (its range holds no row).
  static bool PlotRowLimit(PAGEHANDLE plot, LONG* first, LONG* last);

 protected:
  // One curve, or a single-curve style of calculated symbol values.
  bool SingleCurveStyled() const;
  // Symbols, lines and fills, and the plot's dimensions 1 to 3.
  void ApplyPlotLook(KGraphPlot& plot);
  void SetSymbolLook(KGraphPlot& plot);
  void SetSymbolColors(KGraphPlot& plot);
  void SetLineLook(KGraphPlot& plot);
  // No line until a style asks for one.
  void ClearPlotLine(KGraphPlot& plot);
  void SetLineShape(KGraphPlot& plot, LONG shape);
  // Fills and bars. A complex area (2805) of more than four curves becomes
  // a simple one (2802, m_bAreaDowngraded); a bar style's value axis is
  // then set up by SetBarValueAxis.
  void SetFillLook(KGraphPlot& plot);
  // The axis the bars of a bar style measure along (dimension 1: x, 2: y),
  // set up by a builder that makes bar plots; by default left as it is.
  virtual void SetBarValueAxis(KGraphPlot&, LONG) {}

  // A new graph's place from "Graph Defaults" (square: as high as wide),
  // shifted a quarter inch right and up for each graph the page has.
  void ReadGraphPosition(KGraphGraph& graph, bool square = false);
  void SetGraphRect(KGraphGraph& graph, LONG left, LONG top, LONG width, LONG height);
  // A new graph's axis for the plot dimension: grid lines, the title ("X
  // Data", "Radial Data", ...), tick lengths, title and tick labels in the
  // default face; the y axis of a 3-D graph has the single-curve line.
  void SetupAxisLook(KGraphAxis& axis, LONG dimension);
  // Date columns (day numbers marked as dates, or dates typed in the
  // worksheet) give the plot's axes a date scale labelled by the dates'
  // span, a text among the values a category scale: dimensions 1 and 2, and
  // 3 of a 3-D graph; not on 1400-type or ternary graphs.
  void SetDateTimeAxes(KGraphGraph& graph, KGraphPlot& plot, KDataTable* table, const KPlotRowRange& rows);
  void SetDateTimeTickLabels(KGraphGraph& graph, KGraphPlot& plot, LONG dimension, KDataTable* table,
                             const KPlotRowRange& rows);

  // The plot's options bit 0x80000: set for one curve not of a single-curve
  // style of calculated symbol values, else cleared.
  void SetSingleCurveOption(KGraphPlot& plot);
  // The plot limited to the rows, unless they are all of them (a plot that
  // was limited then shows every row).
  static void LimitPlotRows(KGraphPlot& plot, const KPlotRowRange& rows);
  // Whether a column of the plot's dimension holds a missing value within
  // the plot's row limit; true without a table.
  static bool HasMissingValues(KGraphPlot& plot, LONG dimension, KDataTable* table);

  LONG m_nSizeUnit = 1000;
  LONG m_nGraphType = 0;
  LONG m_nStyle = 0;
  LONG m_nDataFormat = 31;
  LONG m_nSymbolCalc = 1;
  int m_nCurves = 0;
  BOOL m_bAreaDowngraded = 0;
  // The graphs the page had when the build began.
  int m_nGraphNumber = 0;
};
