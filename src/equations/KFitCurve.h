// The fitted curve's points: evenly spaced x values (or an x-y grid for a
// surface) between two bounds, in the scale of the graph axis the curve is
// drawn on when there is one.
#pragma once

#include <string>
#include <vector>

class KFitGuru;

// A graph axis the points follow: its range and its own linear measure (a
// logarithmic axis spaces the points evenly in the logarithm).
class KCurveAxis {
 public:
  virtual ~KCurveAxis() = default;
  virtual void GetRange(double* minimum, double* maximum) = 0;
  // Into the axis's linear measure, in place; false when it cannot.
  virtual bool ToLinear(double& value) = 0;
  virtual void FromLinear(double& value) = 0;
};

class AxisColumn {
 public:
  // axis may be null: the points are evenly spaced from start to end.
  AxisColumn(KCurveAxis* axis, double start, double end) : m_pAxis(axis), m_start(start), m_end(end) {}
  virtual ~AxisColumn() = default;
  virtual int GetPointCount() const = 0;
  // The first and following points; at the end false and the missing value.
  bool First(double* value);
  bool Next(double* value);

 private:
  KCurveAxis* m_pAxis;
  int m_nRemaining = 0;
  double m_start, m_end;
  double m_current = 0;
  double m_step = 0;
};

// A curve: "Default2dFitSegments" (256) + 1 points, at most 1025.
class AxisColumn2d : public AxisColumn {
 public:
  using AxisColumn::AxisColumn;
  int GetPointCount() const override;
};

// Each side of a surface: "Default3dFitSegments" (16) + 1 points, at most 65.
class AxisColumn3d : public AxisColumn {
 public:
  using AxisColumn::AxisColumn;
  int GetPointCount() const override;
};

// A plot of the followed graph page as the wizard reads its columns: its
// data format and graph style (the graph-type catalogue's), and per column
// set the worksheet column (0-based, -2 none) and the column count of the
// x, y and z dimensions.
struct KFitPlotSource {
  struct Set {
    long column[3] = {-2, -2, -2};
    long count[3] = {1, 1, 1};
  };
  int format = -1;
  int style = 2000;
  std::vector<Set> sets;
  size_t current = 0;  // the plot's current column set
};

// What the program's graph side does at the finish: the new results graph
// and the curve added to the chosen graph, over the guru's column sets (1
// the fitted data, 4 the curve). The four bounds (x start, x end, y start,
// y end) may come back widened to the axes. False when nothing was made.
class KFitGraphBuilder {
 public:
  virtual ~KFitGraphBuilder() = default;
  virtual bool CreateResultGraph(KFitGuru& guru, double bounds[4]) = 0;
  virtual bool AddCurveToGraph(KFitGuru& guru, double bounds[4]) = 0;
  // The graphs of the followed graph page by name, and the index of its
  // current graph (-1: none).
  virtual std::vector<std::string> GetGraphNames(const KFitGuru& guru) { return {}; }
  virtual int GetCurrentGraph(const KFitGuru& guru) { return -1; }
  // The plot the followed graph page aims at (its selection); false when
  // there is none.
  virtual bool ReadAimedPlot(const KFitGuru& guru, KFitPlotSource* source) { return false; }
};
// Installed by the program; none at first (no graph is made, the curve's
// columns still are).
void SetFitGraphBuilder(KFitGraphBuilder* builder);
KFitGraphBuilder* GetFitGraphBuilder();
