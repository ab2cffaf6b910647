// KRWzdGraphFinish: the graph builder. It turns the columns picked for one
// or more plots into a graph on a graph page: a new graph, or plots added to
// the page's last graph (or to a given graph) when the style fits it. Every
// way of making a graph from worksheet columns finishes through it: the
// Graph Wizard, the histogram command, the column wizards' graph gurus and
// the smoothing results.
//
// One plot is built per picked plot by the style's builder (BuildPlot); the
// picks are cut into column sets (one per curve) by the data format, and
// the plot takes its look from the "Graph Defaults" settings. Page lengths
// are thousandths of an inch, the origin at the page's centre, y upwards.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "foundation/KCellValue.h"
#include "graph/KGraphObject.h"
#include "graph/KGraphPlotBuilder.h"
#include "wizards/builder/KRWzdColPickFin.h"

class KDataView;
class KItem;
class KPageClientItem;

// The row range common to the columns of a plot.
struct KRWzdRowRange : KPlotRowRange {
  // The rows of each role the set gives a column.
  void MergeSet(const struct KRWzdColumnSet& set);
};

// The roles of the columns of one curve (-2: none).
struct KRWzdColumnSet {
  enum Role { kXFirst, kXLast, kYFirst, kYLast, kZFirst, kZLast, kRoles };
  LONG code[kRoles];
  LONG length[kRoles];
  LONG firstRow[kRoles];
  LONG lastRow[kRoles];
  BOOL zGiven = 0;
  LONG xError = -2, yError = -2, symbolColumn = -2;

  void Init(const std::vector<LONG>* codes, const std::vector<LONG>* firstRows, const std::vector<LONG>* lastRows,
            KDataTable* table);
  // A role from a pick position (-2 leaves the role alone).
  void SetRole(Role role, LONG position);
  void SetXFirst(LONG p) { SetRole(kXFirst, p); }
  void SetXLast(LONG p) { SetRole(kXLast, p); }
  void SetYFirst(LONG p) { SetRole(kYFirst, p); }
  void SetYLast(LONG p) { SetRole(kYLast, p); }
  void SetZFirst(LONG p) { SetRole(kZFirst, p); }
  void SetZLast(LONG p) { SetRole(kZLast, p); }
  void SetXErrorColumn(LONG p);
  void SetYErrorColumn(LONG p);
  void SetSymbolColumn(LONG p);

 private:
  LONG CodeAt(LONG p) const;
  const std::vector<LONG>* m_codes = nullptr;
  const std::vector<LONG>* m_firstRows = nullptr;
  const std::vector<LONG>* m_lastRows = nullptr;
  KDataTable* m_pTable = nullptr;
};

class KRWzdGraphFinish : public KRWzdColPickFin, public KGraphPlotBuilder {
 public:
  KRWzdGraphFinish(WzdBaseDataSource* source, BOOL addToGraph);
  ~KRWzdGraphFinish() override;

  // Init, and FALSE while no data format is chosen (31).
  BOOL Init() override { return IsComplete(); }
  virtual BOOL IsComplete();
  // Builds the picked plots on the target page and inserts a new graph;
  // TRUE when done.
  BOOL Finish() override;
  WzdBaseDataSource* GetDataSource() override { return m_pSource; }

  // Re-targets an existing plot to the picks of plot `index`: restyled when
  // the low byte of `keepLook` is 0, else its columns only. Answers 0.
  virtual LONG RebuildPlot(KGraphPage& page, KGraphPlot& plot, LONG keepLook, int index);
  // One plot of the current style into `graph` (null: a new graph). Answers
  // the graph, or null (the graph given is deleted then).
  virtual KGraphGraph* BuildPlot(KGraphPage& page, KGraphGraph* graph);
  // Every plot picked, into the page's last graph when adding and the style
  // fits it, else into a new graph; the wrapper is the caller's.
  virtual KGraphGraph* BuildGraph(KGraphPage& page);

  // Choices.
  void SetGraphType(LONG type) { m_nGraphType = type; }
  LONG GetGraphType() const { return m_nGraphType; }
  void SetGraphStyle(LONG style) { m_nStyle = style; }
  LONG GetGraphStyle() const { return m_nStyle; }
  void SetDataFormat(LONG format) { m_nDataFormat = format; }
  LONG GetDataFormat() const { return m_nDataFormat; }
  void SetCalculations(LONG symbol, LONG error1, LONG error2) {
    m_nSymbolCalc = symbol;
    m_nErrorCalc1 = error1;
    m_nErrorCalc2 = error2;
  }
  LONG GetSymbolCalc() const { return m_nSymbolCalc; }
  LONG GetErrorBarCalc1() const { return m_nErrorCalc1; }
  LONG GetErrorBarCalc2() const { return m_nErrorCalc2; }
  void SetAngularUnits(LONG units, double start, double end) {
    m_nAngularUnits = units;
    m_dStartAngle = start;
    m_dEndAngle = end;
  }
  LONG GetAngularUnits() const { return m_nAngularUnits; }
  double GetStartAngle() const { return m_dStartAngle; }
  double GetEndAngle() const { return m_dEndAngle; }
  void SetBinCount(LONG bins) { m_nBinCount = bins; }
  void SetTargetGraph(PAGEHANDLE graph) { m_hTargetGraph = graph; }
  PAGEHANDLE GetTargetGraph() const { return m_hTargetGraph; }
  BOOL IsAddingToGraph() const { return m_bAddToGraph; }
  void SetChecks(BOOL on) { m_bChecks = on ? 1 : 0; }
  BOOL WasAreaDowngraded() const { return m_bAreaDowngraded; }
  int GetGraphNumber() const { return m_nGraphNumber; }
  int GetCurveCount() const { return m_nCurves; }
  const KRWzdRowRange& GetRowRange() const { return m_rows; }

  // The page the graph goes to: the current page item when it plots the
  // view's worksheet, else the first page of that worksheet, else a new
  // page. Null when none can be had.
  KPageClientItem* FindTargetPage();

  // Shared steps of the builders.
  // Cells of a column's whole length, or null (count 0).
  KCellValue* ReadColumnCells(LONG column, LONG* count);
  bool WriteColumnCells(const KCellValue* cells, LONG count, LONG column);
  void SetAxisTitle(KGraphGraph& graph, LONG dimension, const char* text);

  // A new graph's fonts and axes.
  void ApplyTitleFont(KGraphGraph& graph);
  void ApplyLegendFont(KGraphGraph& graph);
  void SetAutoLegend(KGraphGraph& graph);
  void SetupAxes(KGraphGraph& graph, KGraphPlot& plot);
  void SetupAxis(KGraphGraph& graph, KGraphPlot& plot, LONG dimension);
  // Date and category axes from the picked columns' rows.
  void ApplyDateTimeAxes(KGraphGraph& graph, KGraphPlot& plot);
  void CheckNoData(KGraphPlot& plot);
  bool IsDimensionEmpty(KGraphPlot& plot, LONG dimension);

  // Builders by family.
  KGraphGraph* BuildScatterLineGraph(KGraphPage& page, KGraphGraph* graph);
  KGraphGraph* BuildStyledScatterGraph(KGraphPage& page, KGraphGraph* graph, LONG style);
  KGraphGraph* BuildErrorScatterGraph(KGraphPage& page, KGraphGraph* graph, LONG style);
  KGraphGraph* BuildPlainErrorScatterGraph(KGraphPage& page, KGraphGraph* graph);
  KGraphGraph* BuildBarGraph(KGraphPage& page, KGraphGraph* graph, LONG style);
  KGraphGraph* BuildErrorBarGraph(KGraphPage& page, KGraphGraph* graph, LONG style);
  KGraphGraph* BuildPlainErrorBarGraph(KGraphPage& page, KGraphGraph* graph, LONG style);
  KGraphGraph* BuildBarType3Graph(KGraphPage& page, KGraphGraph* graph, LONG style);
  KGraphGraph* BuildType1600Graph(KGraphPage& page, KGraphGraph* graph, LONG style);
  KGraphGraph* Build3DGraph(KGraphPage& page, KGraphGraph* graph);
  KGraphGraph* Build3DTripletGraph(KGraphPage& page, KGraphGraph* graph);
  KGraphGraph* Build3DStyle10Graph(KGraphPage& page, KGraphGraph* graph);
  KGraphGraph* BuildType1400Graph(KGraphPage& page, KGraphGraph* graph);
  KGraphGraph* BuildMeshGraph(KGraphPage& page, KGraphGraph* graph);
  KGraphGraph* BuildPolarGraph(KGraphPage& page, KGraphGraph* graph);
  KGraphGraph* BuildTernaryGraph(KGraphPage& page, KGraphGraph* graph, bool lines, bool symbols);
  KGraphGraph* BuildErrorScatterFamily(KGraphPage& page, KGraphGraph* graph, bool x, LONG lineShape, bool mark);
  KGraphGraph* BuildYErrorScatter(KGraphPage& page, KGraphGraph* graph, LONG lineShape, bool mark);
  KGraphGraph* BuildXErrorScatter(KGraphPage& page, KGraphGraph* graph, LONG lineShape, bool mark);
  KGraphGraph* BuildYErrorBars(KGraphPage& page, KGraphGraph* graph);
  KGraphGraph* BuildXErrorBars(KGraphPage& page, KGraphGraph* graph);
  KGraphGraph* BuildComputedGraph(KGraphPage& page, KGraphGraph* graph);

  // Plot set-ups and touches.
  void SetupPlot(KGraphPlot& plot);
  void SetupErrorScatterPlot(KGraphPlot& plot, LONG style);
  void SetupPlainErrorScatterPlot(KGraphPlot& plot);
  void SetupErrorBarPlot(KGraphPlot& plot, LONG style);
  void SetupPlainErrorBarPlot(KGraphPlot& plot, LONG dimension);
  void SetupType1600Plot(KGraphPlot& plot);
  void SetupPolarPlot(KGraphGraph& graph, KGraphPlot& plot);
  void SetupTernaryPlot(KGraphPlot& plot, KGraphGraph& graph, bool lines, bool symbols, double& total);
  bool Setup3DGraph(KGraphGraph& graph, KGraphPlot& plot);
  void SetAngularAxis(KGraphGraph& graph);
  void SetErrorCalculations(KGraphPlot& plot, LONG style);
  void MarkSpecialPlot(KGraphPlot& plot, bool mark);
  void SetDropLines(KGraphPlot& plot, LONG direction);
  void SetSingleSymbolRepeat(KGraphPlot& plot);
  void RestyleYErrorScatter(KGraphGraph*& graph, KGraphPlot& plot, LONG lineShape, bool keep, bool mark);
  void RestyleXErrorScatter(KGraphGraph*& graph, KGraphPlot& plot, LONG lineShape, bool keep, bool mark);
  void RestyleErrorScatter(KGraphGraph*& graph, KGraphPlot& plot, bool x, LONG lineShape, bool keep, bool mark);
  void RestyleErrorBars(KGraphPlot& plot, bool x, bool keep);
  void RestyleYErrorBars(KGraphPlot& plot, bool keep);
  void RestyleXErrorBars(KGraphPlot& plot, bool keep);

  // The plot's look from "Graph Defaults" beyond KGraphPlotBuilder's.
  // Bars: a value axis that starts at zero when the columns' values are all
  // of one sign (a new graph's), and a zero line.
  void SetBarValueAxis(KGraphPlot& plot, LONG dimension) override;
  void SetupMeshAxis(KGraphAxis& axis);
  void SetAxisSideLine(KGraphAxis& axis, LONG side, bool solid);
  void SetAxisSideColor(KGraphAxis& axis, LONG side, bool none);

  // Column sets by data format.
  bool NextColumnSet(LONG& cursor, KRWzdColumnSet& set);
  bool AddNextColumnSet(KGraphPlot& plot, LONG& cursor);
  void AddColumnSets(KGraphPlot& plot);
  void AddSingleColumnSet(KGraphPlot& plot);
  LONG SetZColumns(KGraphPlot& plot, LONG x, LONG y, LONG zFirst, LONG zLast);
  bool CheckAllXYZTriplets();
  bool CheckXYZTriplets(const KRWzdColumnSet& set);
  bool CheckMissingValues(KGraphPlot& plot);
  void FindTernaryTotal(double& total);
  int CheckTernaryColumns(const KRWzdColumnSet& set, double& total);
  void ShowTernaryMessage(int result, LONG row, const KRWzdColumnSet& set, double total);

  // Computed-column styles.
  void ComputeHistogram(LONG source, LONG result);
  void PrepareHistogram();
  void AddReferenceLines(KGraphPlot& plot, LONG kind);

 protected:
  // The current plot's picks.
  std::vector<LONG>& Codes();
  std::vector<LONG>& FirstRows();
  std::vector<LONG>& LastRows();
  LONG PickCount();
  std::string FontName() const;
  // The new plot of a family build: a new graph of the type, or the plot
  // added to the graph given; null when it cannot be made (the given graph
  // is deleted).
  KGraphGraph* StartPlot(KGraphPage& page, KGraphGraph* graph, LONG graphType, LONG plotType, LONG plotStyle,
                         bool common, bool& made);
  void FinishNewGraph(KGraphGraph& graph, KGraphPlot& plot);
  // A new polar or ternary graph: its name, square place, title and axes.
  void FinishRoundGraph(KGraphGraph& graph, KGraphPlot& plot, const char* name, LONG axes);
  // The common shape of a builder: the plot (in a new graph of the type or
  // added to the graph given), its set-up, and a new graph's place, title
  // and axes (3-D: Setup3DGraph, whose failure deletes the graph).
  KGraphGraph* BuildFamily(KGraphPage& page, KGraphGraph* graph, LONG graphType, LONG plotType, LONG plotStyle,
                           bool common, const std::function<void(KGraphPlot&)>& setup, bool threeD = false);
  // The plot the builder just made in `graph`, or null.
  KGraphPlot* NewPlotOf(KGraphGraph* graph);

  LONG m_nTitleFontSize = 194;
  BYTE m_bChecks = 1;
  KRWzdRowRange m_rows;
  int m_nAutoLegends = 1;
  int m_nPlotCounter = 0;
  LONG m_nErrorCalc1 = 0;
  LONG m_nErrorCalc2 = 0;
  LONG m_nAngularUnits = 0;
  double m_dStartAngle = 0.0;
  double m_dEndAngle = 360.0;
  LONG m_nBinCount = 10;
  BOOL m_bAddToGraph;
  PAGEHANDLE m_hTargetGraph = 0;
};
