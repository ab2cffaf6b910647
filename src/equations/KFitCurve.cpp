// The fitted curve at the finish: the graphs asked for, the curve's grid
// columns and the equation evaluated on them.
#include "equations/KFitCurve.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "engines/catalog/catalog.h"
#include "equations/KFitGuru.h"
#include "equations/KFitSettings.h"
#include "equations/KFitVariables.h"
#include "foundation/KCellValue.h"
#include "foundation/KDataTable.h"

namespace cf = vennora::curvefit;

namespace {

// Carries a finished fit into a table and a graph. MakeResultGraph asks the registered graph
// builder for a new graph, an added curve or both, and passes the bounds it gets back to
// ComputeFittedCurve. That function fills the grid columns with evenly spaced points and only then
// lets EvaluateCurve, which reads those columns through the engine, write the predicted values
// beside them. ReadPlotDataSource and ResolveCodeDataset go the other way and turn a plot or role
// texts into a dataset type and column codes. The two directions share the guru's column sets, and
// KColumnSetScope selects the one CurrentSet refers to.
KFitGraphBuilder* gGraphBuilder = nullptr;

// A bound not given: the missing value, NaN or an infinity.
bool NotGiven(double v) { return IsMissingValue(v) || !std::isfinite(v); }

// The most segments a side of a fitted surface has; a surface is at most
// (kMost3dSegments + 1) x (kMost3dSegments + 1) points.
constexpr int kMost3dSegments = 64;

// Returns points, one more than the segments. A negative or too large setting means the most
// allowed, not the default: -1 with a most of 1024 gives 1025 points, while 0 gives a single
// point.
int SegmentSetting(const char* key, int defaultValue, int most) {
  const int n = ReadSettingInt(kFitSettingsSection, key, defaultValue);
  return (n < 0 || n > most ? most : n) + 1;
}

bool PutNumber(KDataTable* table, LONG row, LONG column, double value) {
  KCellValue cell;
  cell.SetNumber(value);
  return SUCCEEDED(table->PutCells(row, column, &cell, 1));
}

// Empties a column from a row down to the most rows a curve or surface can
// fill (a surface's points): a curve written where a longer one was keeps
// none of the old points below its own, and what lies further down was
// never a point.
bool ClearBelow(KDataTable* table, LONG row, LONG column) {
  // This is 65 x 65 = 4225 rows, which also covers the longest 2D curve of 1025 points.
  constexpr LONG kMostCurveRows = (kMost3dSegments + 1) * (kMost3dSegments + 1);
  // Stopping at the column's present length keeps the clearing from making a short column longer.
  const LONG end = std::min(table->GetColumnLength(column), kMostCurveRows);
  if (row >= end) return true;
  const std::vector<KCellValue> empty(static_cast<size_t>(end - row));
  return SUCCEEDED(table->PutCells(row, column, empty.data(), end - row));
}

// The smallest and largest value of an independent variable over the fit's
// rows; both 0 when every value is missing.
void DataRange(cf::CfEngine* engine, int variable, double* low, double* high) {
  // The inverted infinities let the first usable value replace both ends, and lo > hi afterwards
  // shows that no value was found.
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (int r = 0, n = cf::CfGetObservationCount(engine); r < n; ++r) {
    const double x = cf::CfGetXValue(engine, r, variable);
    if (std::isnan(x) || IsMissingValue(x)) continue;
    lo = std::min(lo, x);
    hi = std::max(hi, x);
  }
  if (lo > hi) lo = hi = 0;
  // Each end is filled in on its own, so a caller can fix one bound and leave the other to the
  // data.
  if (NotGiven(*low)) *low = lo;
  if (NotGiven(*high)) *high = hi;
}


}  // namespace

// The pointer is stored without being deleted here, so it must stay valid until it is replaced.
// With null, ListGraphs is empty, CanAddToCurrentGraph is false and MakeResultGraph fails if a
// graph was asked for.
void SetFitGraphBuilder(KFitGraphBuilder* builder) { gGraphBuilder = builder; }
KFitGraphBuilder* GetFitGraphBuilder() { return gGraphBuilder; }

// ---------------------------------------------------------------------------
// Points

int AxisColumn2d::GetPointCount() const { return SegmentSetting("Default2dFitSegments", 256, 1024); }
// The default of 16 segments gives 17 points a side, so 17 x 17 = 289 grid points.
int AxisColumn3d::GetPointCount() const { return SegmentSetting("Default3dFitSegments", 16, kMost3dSegments); }

// Starts the walk and gives the first point; it must come before Next and may be called again to
// start over, as the surface grid does with y for each x. On return m_current and m_step are in
// the axis's linear coordinates when there is an axis, while *value is in data units.
bool AxisColumn::First(double* value) {
  const int n = GetPointCount();
  if (n < 1) {
    *value = MissingValue();
    return false;
  }
  m_nRemaining = n - 1;
  if (m_start > m_end) std::swap(m_start, m_end);
  m_current = m_start;
  *value = m_start;
  m_step = 0;
  // A single point keeps the step at 0 and avoids dividing by n - 1 = 0.
  if (n > 1) {
    double high = m_end;
    if (m_pAxis) {
      double minimum = 0, maximum = 0;
      m_pAxis->GetRange(&minimum, &maximum);
      if (minimum > maximum) std::swap(minimum, maximum);
      // ToLinear changes its argument in place. When the start has no place on the axis, as 0 has
      // none on a logarithmic one, the walk begins at the axis minimum instead, and *value must
      // follow it.
      if (!m_pAxis->ToLinear(m_current)) {
        m_current = *value = minimum;
        m_pAxis->ToLinear(m_current);
      }
      if (!m_pAxis->ToLinear(high)) {
        high = maximum;
        m_pAxis->ToLinear(high);
      }
    }
    // Dividing the linear distance spaces the points evenly as seen on the axis. With a log10
    // mapping, 1 to 100 in three points gives linear 0, 1, 2 and so the values 1, 10, 100.
    m_step = (high - m_current) / (n - 1);
  }
  return true;
}

// Succeeds n - 1 times after First, then gives the missing value and false.
bool AxisColumn::Next(double* value) {
  if (m_nRemaining <= 0) {
    *value = MissingValue();
    return false;
  }
  m_current += m_step;
  --m_nRemaining;
  *value = m_current;
  // Only the copy handed out is converted back. m_current has to stay linear, or the next step
  // would be added in the wrong scale.
  if (m_pAxis) m_pAxis->FromLinear(*value);
  return true;
}

// ---------------------------------------------------------------------------
// The graph and the curve

void KFitGuruHost::MakeResultGraph(KFitGuru& guru) { guru.MakeResultGraph(); }

// The order x start, x end, y start, y end is the one the graph builder's bounds use.
// MakeResultGraph gives the builder a copy, so what the builder writes there does not change this
// range.
void KFitGuru::SetFitGraphDataRange(double xStart, double xEnd, double yStart, double yEnd) {
  m_curveRange[0] = xStart;
  m_curveRange[1] = xEnd;
  m_curveRange[2] = yStart;
  m_curveRange[3] = yEnd;
}

void KFitGuru::GetFitGraphDataRange(double bounds[4]) const { std::copy(m_curveRange, m_curveRange + 4, bounds); }

namespace {

// The numbers N of every "col(N" of a text that stands at its start or
// after ',' or '{'; false when such a "col(" has no digits after it.
bool ColumnNumbers(const std::string& text, std::vector<long>* numbers) {
  for (size_t at = text.find("col("); at != std::string::npos; at = text.find("col(", at + 4)) {
    // Skips a "col(" nested in another call: in "{data(col(3" it follows '(' and is not counted,
    // while "{col(2),col(5)}" gives 2 and 5.
    if (at != 0 && text[at - 1] != ',' && text[at - 1] != '{') continue;
    size_t end = at + 4;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    // At most nine digits are accepted, so std::stol cannot overflow even a 32-bit long. Numbers
    // found earlier stay in the list, so a caller must drop it on false.
    if (end == at + 4 || end - (at + 4) > 9) return false;
    numbers->push_back(std::stol(text.substr(at + 4, end - at - 4)));
  }
  return true;
}

// The number right after the first `key` of a text; false without one.
bool NumberAfter(const std::string& text, const char* key, long* number) {
  const size_t at = text.find(key);
  if (at == std::string::npos) return false;
  size_t begin = at + std::strlen(key), end = begin;
  while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
  if (end == begin || end - begin > 9) return false;
  *number = std::stol(text.substr(begin, end - begin));
  return true;
}

bool Holds(const std::string& text, const char* key) { return text.find(key) != std::string::npos; }

// A list cut to its first and last entries.
void FirstAndLast(std::vector<long>& v) {
  // {2,3,4} becomes {2,4}, which names a run of columns by its ends; one or two entries stay as
  // they are.
  if (v.size() > 2) v = {v.front(), v.back()};
}

}  // namespace

// Works out the dataset type and columns from the role texts of the variables set. Everything is
// parsed and tested before the set is changed, so on false both `index` and the set are as they
// were.
bool KFitGuru::ResolveCodeDataset(int& index) {
  if (m_nColumnSet != kSetVariables || index != kDatasetFromCode || GetDatasetFormat() != 55) return false;
  ColumnSet& set = CurrentSet();
  if (set.labels.size() > 3) return false;
  // The role texts after their first ':' without blanks.
  std::string t[3];
  for (size_t i = 0; i < set.labels.size(); ++i) {
    const std::string& label = set.labels[i];
    const size_t colon = label.find(':');
    // A label without a colon leaves its text empty. "x: col(1)" becomes "col(1)".
    for (char c : label.substr(colon == std::string::npos ? label.size() : colon + 1))
      if (c != ' ' && c != '\t') t[i] += c;
  }
  std::vector<long> first, a, c;
  int found = -1;
  long n = 0;
  if (set.labels.size() < 3) {
    if (!ColumnNumbers(t[1], &a)) return false;
    // The order of these tests matters because the longer keys contain the shorter ones. "{col("
    // also holds "col(", so it is type 0 with one y column and reaches type 9 only with several;
    // "{data(1," divides in the same way between types 3 and 10.
    if (Holds(t[0], "{data(col(")) {
      if (!NumberAfter(t[0], "{data(col(", &n)) return false;
      found = 4, first = {n};
    } else if (Holds(t[0], "{data(1,1,")) {
      found = 5;
    } else if (Holds(t[0], "data(1,") && a.size() == 1) {
      found = 3;
    } else if (Holds(t[0], "col(") && a.size() == 1) {
      if (!NumberAfter(t[0], "col(", &n)) return false;
      found = 0, first = {n};
    } else if (Holds(t[0], "{col(")) {
      if (!NumberAfter(t[0], "{col(", &n)) return false;
      found = 9, first = {n};
    } else if (Holds(t[0], "{data(1,")) {
      found = 10;
    } else {
      return false;
    }
    // With "{col(1),col(1),col(1)}" and "{col(2),col(3),col(4)}", `first` is {1} and `a` shrinks
    // from {2,3,4} to {2,4}, so the codes stored below are 0, 1 and 3.
    if (found == 9 || found == 10) FirstAndLast(a);
  } else {
    // With three roles the third text supplies the list of columns, and the first two give at most
    // one column each. For type 7 they give none, so only the ends of the third remain.
    if (t[0].empty() || t[1].empty() || !ColumnNumbers(t[2], &c) || c.empty()) return false;
    long m = 0;
    if (Holds(t[1], "{data(col(")) {
      if (!NumberAfter(t[1], "{data(col(", &n) || !NumberAfter(t[0], "col(", &m)) return false;
      found = 6, first = {m}, a = {n};
    } else if (Holds(t[1], "{data(1,")) {
      found = 7;
    } else if (Holds(t[1], "col(") && c.size() == 1 && t[0].compare(0, 4, "col(") == 0) {
      if (!NumberAfter(t[1], "col(", &n) || !NumberAfter(t[0], "col(", &m)) return false;
      found = 1, first = {m}, a = {n};
    } else {
      return false;
    }
    if (found == 6 || found == 7) FirstAndLast(c);
  }
  std::vector<long> all = first;
  all.insert(all.end(), a.begin(), a.end());
  all.insert(all.end(), c.begin(), c.end());
  // The texts count columns from 1 and the codes from 0. A 0 would wrap to a huge unsigned code,
  // so it is refused before the set is touched.
  for (long number : all)
    if (number < 1) return false;
  set.codes.clear();
  set.firstRows.clear();
  set.lastRows.clear();
  for (long number : all) {
    set.codes.push_back(static_cast<uint32_t>(number - 1));
    set.firstRows.push_back(0);
    set.lastRows.push_back(0x7FFFFFFF);
  }
  set.labels.resize(all.size());
  // The checks only grow, so marks already there are kept, while the labels are cut or extended to
  // match the columns exactly.
  if (set.checks.size() < all.size()) set.checks.resize(all.size());
  index = found;
  return true;
}

// The starting value 12 stands for a format without a match. *index is written even then, so the
// return value decides whether it may be used. Error bar styles and style 11 move format 1 from
// type 3 to 5 and format 5 from type 0 to 4.
bool KFitGuru::DatasetTypeFromPlot(int format, int style, int* index) {
  const bool means = CatalogIsErrorBarStyle(style) || style == 11;
  int found = 12;
  switch (format) {
    case 1: found = means ? 5 : 3; break;
    case 16: found = 5; break;
    case 2: case 26: case 39: found = 7; break;
    case 5: found = means ? 4 : 0; break;
    case 3: case 4: case 18: case 21: case 23: found = 0; break;
    case 7: case 27: found = 1; break;
    case 8: case 28: case 38: found = 6; break;
    case 14: case 20: found = 3; break;
    case 56: case 62: found = 9; break;
    case 58: case 60: found = 10; break;
    case 64: found = 11; break;
    default: break;
  }
  *index = found;
  return found < kDatasetTypeCount;
}

// `index` may be null when only the answer is wanted. *source can already be filled when the
// result is false, because the style and format are tested after the plot is read.
bool KFitGuru::CanAddToCurrentGraph(KFitPlotSource* source, int* index) {
  if (!m_bPageView || !gGraphBuilder || !gGraphBuilder->ReadAimedPlot(*this, source)) return false;
  const int dimension = GetDimension();
  const bool fits = dimension == 3   ? CatalogIs3DStyle(source->style) != 0
                    : dimension == 2 ? CatalogIsXYStyle(source->style) && source->style != 2000
                                     : false;
  int type = 0;
  if (!fits || !DatasetTypeFromPlot(source->format, source->style, &type)) return false;
  if (index) *index = type;
  return true;
}

// Takes the aimed plot's columns as the fit's variables. Formats that have a dataset type but no
// case in the switch below give false, and nothing has been changed by then.
bool KFitGuru::ReadPlotDataSource() {
  KFitPlotSource plot;
  int index = 0;
  if (!CanAddToCurrentGraph(&plot, &index) || plot.sets.empty()) return false;
  // A `current` past the end falls back to the last set; the empty case was turned away above, so
  // size() - 1 cannot wrap.
  const KFitPlotSource::Set& set = plot.sets[std::min(plot.current, plot.sets.size() - 1)];
  const long x = set.column[0], y = set.column[1], z = set.column[2];
  // The last column of a run: start 4 with count 3 gives 6, and a count of 0 is taken as 1 and
  // gives 4.
  auto last = [&](int d) { return set.column[d] + std::max(1L, set.count[d]) - 1; };
  std::vector<long> columns;
  switch (plot.format) {
    case 3: columns = {x, y}; break;
    case 14: columns = {y}; break;
    case 27: columns = {x, y, z}; break;
    case 26: columns = {z, last(2)}; break;
    case 28: case 64: columns = {x, y, z, last(2)}; break;
    case 56: columns = {x, y, last(1)}; break;
    case 58: columns = {y, last(1)}; break;
    // The shared x goes in once, then the fall through adds one y for each set: x 0 with y columns
    // 1 and 2 gives {0, 1, 2}.
    case 5: columns = {x}; [[fallthrough]];
    case 1:
      for (const KFitPlotSource::Set& each : plot.sets) columns.push_back(each.column[1]);
      break;
    default: return false;
  }
  for (long c : columns)
    if (c < 0) return false;
  KColumnSetScope keep(*this, kSetVariables);
  CurrentSet().Clear();
  m_nDatasetType = index;
  const int most = GetMaxColumns();
  // Columns beyond the most that GetMaxColumns allows are dropped without failing.
  for (size_t i = 0; i < columns.size() && static_cast<int>(i) < most; ++i)
    AssignColumn(static_cast<int>(i), static_cast<uint32_t>(columns[i]));
  return true;
}

bool KFitGuru::IsAddPlotChecked() {
  const int dimension = GetDimension();
  return IsCheckedInSet(kSetGraph, kCheckAddPlot) && m_bPageView && m_pDataTable && (dimension == 2 || dimension == 3);
}

// A graph chosen explicitly goes before the builder's current one; -1 means there is none.
int KFitGuru::GetAddPlotGraphIndex() const {
  if (!m_bPageView) return -1;
  if (m_nAddPlotGraph >= 0) return m_nAddPlotGraph;
  return gGraphBuilder ? gGraphBuilder->GetCurrentGraph(*this) : -1;
}

std::vector<std::string> KFitGuru::ListGraphs() {
  if (!m_bPageView || !gGraphBuilder) return {};
  return gGraphBuilder->GetGraphNames(*this);
}

// Unlike adding to a graph, making a new one does not need a page view.
bool KFitGuru::IsCreateGraphChecked() {
  const int dimension = GetDimension();
  return IsCheckedInSet(kSetGraph, kCheckCreateGraph) && m_pDataTable && (dimension == 2 || dimension == 3);
}

bool KFitGuru::MakeResultGraph() {
  const bool extend = IsExtendToAxesChecked();
  constexpr double inf = std::numeric_limits<double>::infinity();
  double range[4] = {MissingValue(), MissingValue(), MissingValue(), MissingValue()};
  // When extending, the range starts inverted so that any finite bound replaces it. An end left
  // infinite or missing counts as not given, and DataRange later puts the data's own end there.
  if (extend) {
    range[0] = range[2] = inf;
    range[1] = range[3] = -inf;
  }
  const bool create = IsCreateGraphChecked(), add = IsAddPlotChecked();
  bool ok = true;
  if (create) {
    double bounds[4];
    std::copy(m_curveRange, m_curveRange + 4, bounds);
    ok = gGraphBuilder && gGraphBuilder->CreateResultGraph(*this, bounds);
    if (ok && extend) std::copy(bounds, bounds + 4, range);
  }
  if (ok && add) {
    double bounds[4];
    std::copy(m_curveRange, m_curveRange + 4, bounds);
    ok = gGraphBuilder && gGraphBuilder->AddCurveToGraph(*this, bounds);
    if (ok && extend)
      for (int i = 0; i < 4; i += 2) {
        // Widens the range to cover both graphs: 0 to 10 from the new one and -5 to 8 from the
        // other give -5 to 10. The upper test is negated so that a NaN on either side lets the new
        // bound in.
        range[i] = bounds[i] < range[i] ? bounds[i] : range[i];
        range[i + 1] = !(bounds[i + 1] <= range[i + 1]) ? bounds[i + 1] : range[i + 1];
      }
  }
  // With no graph asked for, no curve columns are written and the result is still true. Once one
  // was asked for, the curve is computed even if the builder failed.
  if (!create && !add) return ok;
  // An empty range (nothing came back) is the data's range.
  const bool computed = ComputeFittedCurve(range[0], range[1], range[2], range[3]);
  // The axes the graph side lent for the curve are not kept past it.
  SetCurveAxes(nullptr, nullptr);
  return computed && ok;
}

bool KFitGuru::ComputeFittedCurve(double xStart, double xEnd, double yStart, double yEnd) {
  if (!m_pEngine || !m_pDataTable) return false;
  const int independents = cf::CfGetIndependentCount(m_pEngine);
  if (independents != 1 && independents != 2) return false;
  const bool filled = independents == 1 ? FillCurveGrid2d(m_pDataTable, xStart, xEnd)
                                        : FillCurveGrid3d(m_pDataTable, xStart, xEnd, yStart, yEnd);
  return filled && EvaluateCurve(m_pDataTable);
}

namespace {

// The column of role i of the current set: a real column, else -1.
LONG CurveColumn(const KFitGuru::ColumnSet& set, size_t i) {
  // Codes from kNewColumnCode up are not columns of the table yet, so the curve's columns must
  // have been given real ones before the grid is filled.
  if (i >= set.codes.size() || set.codes[i] >= kNewColumnCode) return -1;
  return static_cast<LONG>(set.codes[i]);
}

std::string CurveLabel(const KFitGuru::ColumnSet& set, size_t i) { return i < set.labels.size() ? set.labels[i] : ""; }

}  // namespace

bool KFitGuru::FillCurveGrid2d(KDataTable* table, double xStart, double xEnd) {
  if (!table || !m_pEngine) return false;
  DataRange(m_pEngine, 0, &xStart, &xEnd);
  AxisColumn2d x(m_pCurveAxes[0], xStart, xEnd);
  double value = 0;
  if (!x.First(&value)) return false;
  KColumnSetScope keep(*this, kSetCurveColumns);
  const LONG column = CurveColumn(CurrentSet(), 0);
  if (column < 0 || SetUniqueColumnTitle(static_cast<uint32_t>(column), CurveLabel(CurrentSet(), 0), table) != 0)
    return false;
  LONG maxRows = 0, maxColumns = 0;
  table->GetMaxSize(&maxRows, &maxColumns);
  LONG row = 0;
  // Writes the value from First before asking for the next one. A table with fewer rows than
  // points cuts the curve short without an error.
  for (bool more = true; more && row < maxRows; more = x.Next(&value))
    if (!PutNumber(table, row++, column, value)) return false;
  return ClearBelow(table, row, column);
}

bool KFitGuru::FillCurveGrid3d(KDataTable* table, double xStart, double xEnd, double yStart, double yEnd) {
  if (!table || !m_pEngine) return false;
  DataRange(m_pEngine, 0, &xStart, &xEnd);
  DataRange(m_pEngine, 1, &yStart, &yEnd);
  AxisColumn3d xs(m_pCurveAxes[0], xStart, xEnd), ys(m_pCurveAxes[1], yStart, yEnd);
  double x = 0, y = 0;
  if (!xs.First(&x) || !ys.First(&y)) return false;
  KColumnSetScope keep(*this, kSetCurveColumns);
  const LONG xColumn = CurveColumn(CurrentSet(), 0), yColumn = CurveColumn(CurrentSet(), 1);
  if (xColumn < 0 || yColumn < 0 ||
      SetUniqueColumnTitle(static_cast<uint32_t>(xColumn), CurveLabel(CurrentSet(), 0), table) != 0 ||
      SetUniqueColumnTitle(static_cast<uint32_t>(yColumn), CurveLabel(CurrentSet(), 1), table) != 0)
    return false;
  LONG maxRows = 0, maxColumns = 0;
  table->GetMaxSize(&maxRows, &maxColumns);
  // Past this row another full run of y would not fit. With 100 rows and 17 points a side the
  // limit is 83: after four runs row is 68 and a fifth is written, then 85 ends the loop.
  const LONG limit = maxRows - ys.GetPointCount();
  LONG row = 0;
  for (bool moreX = true; moreX; moreX = xs.Next(&x)) {
    // y runs fastest, so each x repeats over one block of rows: with 17 points a side, rows 0 to
    // 16 hold the first x.
    for (bool moreY = ys.First(&y); moreY; moreY = ys.Next(&y))
      if (!PutNumber(table, row, xColumn, x) || !PutNumber(table, row++, yColumn, y)) return false;
    if (row >= limit) break;
  }
  return ClearBelow(table, row, xColumn) && ClearBelow(table, row, yColumn);
}

// Evaluates the equation by having the engine fit the grid columns with zero iterations, then
// reading its predictions. Afterwards the engine's observations are the grid's, so anything
// needing the original rows, such as DataRange, has to run earlier.
bool KFitGuru::EvaluateCurve(KDataTable* table) {
  if (!table || !m_pEngine || cf::CfParse(m_pEngine) != 0) return false;
  // The modified state is saved before the temporary edits below and put back after them, so that
  // evaluating a curve does not count as a change to the equation.
  const int modified = cf::CfGetModified(m_pEngine);
  std::string savedVariables;
  cf::CfGetVariables(m_pEngine, savedVariables, 1);
  KColumnSetScope keep(*this, kSetCurveColumns);
  const ColumnSet& set = CurrentSet();
  std::string variables = savedVariables;
  char name[100];
  const int independents = cf::CfGetIndependentCount(m_pEngine);
  std::string last;
  for (int i = 0; i < independents; ++i) {
    const LONG column = CurveColumn(set, static_cast<size_t>(i));
    if (column < 0) return false;
    name[0] = '\0';
    cf::CfGetIndependentName(m_pEngine, i, name, sizeof name);
    // Column indexes count from 0 and col() from 1, so column 2 is written as "col(3)". After the
    // loop `last` names the final independent's column.
    last = "col(" + std::to_string(column + 1) + ")";
    ReplaceNameValue(variables, name, last);
  }
  const LONG valueColumn = CurveColumn(set, static_cast<size_t>(independents));
  if (valueColumn < 0 ||
      SetUniqueColumnTitle(static_cast<uint32_t>(valueColumn), CurveLabel(set, static_cast<size_t>(independents)),
                           table) != 0)
    return false;
  // The dependent and weight variables read the last grid column: every
  // row is used.
  for (int i = 0, n = cf::CfGetDependentCount(m_pEngine); i < n; ++i) {
    name[0] = '\0';
    cf::CfGetDependentName(m_pEngine, i, name, sizeof name);
    ReplaceNameValue(variables, name, last);
  }
  for (int i = 0, n = cf::CfGetWeightCount(m_pEngine); i < n; ++i) {
    name[0] = '\0';
    cf::CfGetWeightName(m_pEngine, i, name, sizeof name);
    ReplaceNameValue(variables, name, last);
  }
  cf::CfSetVariables(m_pEngine, variables.c_str());
  std::string iterations, parameters;
  cf::CfGetIterations(m_pEngine, iterations);
  // Without iterations the parameters stay at their starting values, so the predictions belong to
  // the values WriteParameterValues puts in. The old initial parameters are read first so that
  // they can be restored.
  cf::CfSetIterations(m_pEngine, "0");
  cf::CfGetInitialParameters(m_pEngine, parameters, 1);
  WriteParameterValues();
  const int check = cf::CfCheck(m_pEngine);
  // The texts are restored before the check's result is looked at, so a failed check leaves them
  // as they were too. The fit below therefore runs on what CfCheck has already taken in.
  cf::CfSetInitialParameters(m_pEngine, parameters.c_str());
  cf::CfSetIterations(m_pEngine, iterations.c_str());
  cf::CfSetVariables(m_pEngine, savedVariables.c_str());
  cf::CfSetModified(m_pEngine, modified);
  if (check != 0) return false;
  cf::CfFit(m_pEngine, nullptr, 0);
  const int n = cf::CfGetObservationCount(m_pEngine);
  // Observation r goes to row r, which lines up with the grid because its columns are filled from
  // row 0.
  for (int r = 0; r < n; ++r)
    if (!PutNumber(table, r, valueColumn, cf::CfGetPredicted(m_pEngine, r))) return false;
  return ClearBelow(table, n, valueColumn);
}
