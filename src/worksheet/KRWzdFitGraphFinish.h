// The Regression Wizard's graphs: KRWzdFitGraphFinish builds the fitted
// curve's plot and the fitted data's plot on a graph page from worksheet
// columns, and KRegressionGraphBuilder is the graph side of the wizard's
// finish (the new results page, the curve added to a chosen graph), which
// the program installs with SetFitGraphBuilder.
//
// The builder makes one plot per build, in a new graph or into a given one,
// for the styles the fit uses: 1 (scatter), 201 (line), 5 and 6 (scatter
// of column means with their error bars), 1000 (3-D scatter) and 1001 (a
// surface of XYZ triplets, drawn as a mesh without fill). Its look comes
// from the "Graph Defaults" settings.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "equations/KFitCurve.h"
#include "graph/KGraphObject.h"
#include "graph/KGraphPlotBuilder.h"

class KDataTable;
class KFitGuru;

class KRWzdFitGraphFinish : public KGraphPlotBuilder {
 public:
  explicit KRWzdFitGraphFinish(KDataTable* table);
  KRWzdFitGraphFinish(const KRWzdFitGraphFinish&) = delete;
  KRWzdFitGraphFinish& operator=(const KRWzdFitGraphFinish&) = delete;

  // What to build: the columns' data format, the graph style, the
  // symbol-value and error-bar calculations (error-bar styles), the graph
  // to plot into (0: a new graph).
  void SetDataFormat(LONG format) { m_nDataFormat = format; }
  void SetGraphStyle(LONG style) { m_nStyle = style; }
  void SetCalculations(LONG symbol, LONG error1, LONG error2) {
    m_nSymbolCalc = symbol;
    m_nErrorCalc1 = error1;
    m_nErrorCalc2 = error2;
  }
  void SetTargetGraph(PAGEHANDLE graph) { m_hTargetGraph = graph; }
  PAGEHANDLE GetTargetGraph() const { return m_hTargetGraph; }

  // The plot's columns: every former one goes, position i gets (code i,
  // first row i, last row i).
  void SetPlotColumns(const std::vector<uint32_t>& codes, const std::vector<int32_t>& firstRows,
                      const std::vector<int32_t>& lastRows);

  // Builds the plot into the target graph when it takes the style, else
  // into a new graph. The wrapper is the caller's; a new graph is the
  // caller's to insert into the page. Null when the plot cannot be made.
  KGraphGraph* BuildGraph(KGraphPage& page);
  // One plot of the style into the graph (null: a new graph); answers the
  // graph, or null after deleting the one given.
  virtual KGraphGraph* BuildPlot(KGraphPage& page, KGraphGraph* graph);

 protected:
  struct ColumnSet;

  // Builders by family (graph type, plot type, plot style).
  using Setup = void (KRWzdFitGraphFinish::*)(KGraphPlot& plot, LONG engineStyle);
  KGraphGraph* BuildFamily(KGraphPage& page, KGraphGraph* graph, LONG graphType, LONG plotType, LONG plotStyle,
                           Setup setup, bool threeD);
  KGraphGraph* BuildYErrorScatter(KGraphPage& page, KGraphGraph* graph);

  // Set-ups of a new plot.
  void SetupPlot(KGraphPlot& plot, LONG engineStyle);
  void SetupErrorScatterPlot(KGraphPlot& plot, LONG engineStyle);
  void SetupPlainErrorScatterPlot(KGraphPlot& plot, LONG engineStyle);
  void SetupTripletPlot(KGraphPlot& plot, LONG engineStyle);
  void SetErrorCalculations(KGraphPlot& plot, LONG engineStyle);

  // Column sets by data format.
  bool NextColumnSet(size_t& cursor, ColumnSet& set) const;
  bool AddNextColumnSet(KGraphPlot& plot, size_t& cursor);
  void AddColumnSets(KGraphPlot& plot);
  void AddSingleColumnSet(KGraphPlot& plot);
  void LimitRows(KGraphPlot& plot);

  // A new graph's title and axes.
  void ApplyTitleFont(KGraphGraph& graph);
  void ApplyLegendFont(KGraphGraph& graph);
  void SetupAxes(KGraphGraph& graph);
  void SetupAxis(KGraphGraph& graph, LONG dimension);
  // Date and category axes from the columns' rows.
  void ApplyDateTimeAxes(KGraphGraph& graph);
  bool Setup3DGraph(KGraphGraph& graph);

  KDataTable* m_pTable;
  std::vector<uint32_t> m_codes;
  std::vector<int32_t> m_firstRows, m_lastRows;
  LONG m_nErrorCalc1 = 0, m_nErrorCalc2 = 0;
  PAGEHANDLE m_hTargetGraph = 0;
  bool m_bAddingToGraph = false;
  KPlotRowRange m_rows;
};

// The wizard's graph side over the worksheet view and the graph page view
// the guru works over (KFitGuru::GetDataView, GetPageView).
class KRegressionGraphBuilder : public KFitGraphBuilder {
 public:
  KRegressionGraphBuilder();
  ~KRegressionGraphBuilder() override;

  // A new graph page for the worksheet (the "Normal" page template when the
  // template notebook has one) with the curve's plot and the fitted data's
  // plot, both named "Plot %d, Regression", the axes widened to the bounds.
  bool CreateResultGraph(KFitGuru& guru, double bounds[4]) override;
  // The curve's plot added to the graph chosen on the wizard's graph page.
  bool AddCurveToGraph(KFitGuru& guru, double bounds[4]) override;
  std::vector<std::string> GetGraphNames(const KFitGuru& guru) override;
  int GetCurrentGraph(const KFitGuru& guru) override;
  // The selected plot of the followed page: format, style, column sets.
  bool ReadAimedPlot(const KFitGuru& guru, KFitPlotSource* source) override;

  // The plot's axes of dimension 1 (x bounds) and, for a surface, 2 (y
  // bounds; else the y bounds become missing) widened to the bounds.
  static void AdjustPlotAxes(KGraphPlot& plot, double bounds[4], int dimension, bool extend);
  // The axis widened (never narrowed) to take lower and upper, and fixed
  // there; with `extend`, a missing bound becomes the axis's end. An axis
  // end that follows the data is taken where the axis is drawn.
  static void AdjustAxisRange(KGraphAxis& axis, double& lower, double& upper, bool extend);
  // "Plot %d, Regression" with the plot's place in its graph from 1.
  static void NameFittedPlot(KGraphGraph& graph);

 private:
  class Axis;
  // The curve's plot of the guru's curve columns in the target graph (0, or
  // one that does not take it: a new graph inserted into the page); null
  // when it cannot be made.
  std::unique_ptr<KGraphGraph> BuildCurvePlot(KFitGuru& guru, KGraphPage& page, PAGEHANDLE target);
  // The guru's curve axes: those of the plot the followed page aims at.
  void LendCurveAxes(KFitGuru& guru, PAGEHANDLE page);
  std::unique_ptr<Axis> m_axes[2];
};

// The builder the program installs (one for the process).
KRegressionGraphBuilder* TheRegressionGraphBuilder();

// Gives a new graph that has no name "Graph n": the first n from `number` on
// that no other graph of the page is called.
void NameNewGraph(KGraphPage& page, KGraphGraph& graph, LONG number);
// A new graph's title in the face and size (thousandths of an inch), set
// lower on a 3-D graph; its legends in the face.
void ApplyGraphTitleFont(KGraphGraph& graph, const std::string& face, LONG size);
void ApplyGraphLegendFont(KGraphGraph& graph, const std::string& face);
