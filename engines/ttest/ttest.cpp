#include "engines/ttest/ttest.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

#include "engines/colstats/colstats.h"
#include "engines/grid/grid.h"
#include "engines/grid/gridwnd.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TTestGroup Describe(const double* values, size_t count) {
  StatsResult s;
  StatsComputeValues(values, count, &s);
  TTestGroup g;
  g.count = s.value[STAT_COUNT];
  g.missing = s.value[STAT_MISSING];
  g.mean = s.value[STAT_MEAN];
  g.stdDev = s.value[STAT_STDDEV];
  g.stdErr = s.value[STAT_STDERR];
  g.median = s.value[STAT_MEDIAN];
  return g;
}

// t, its probability and the interval, from the difference and its
// standard error.
void Conclude(TTestResult& r) {
  if (!(r.stdErr > 0) || !std::isfinite(r.stdErr)) {
    r.status = TTEST_NO_VARIATION;
    return;
  }
  r.t = r.difference / r.stdErr;
  r.p = 1 - StatsStudentTProbability(r.t, r.degrees);
  if (r.p < 0) r.p = 0;
  const double half = StatsStudentT(0.95, r.degrees) * r.stdErr;
  r.confidenceLow = r.difference - half;
  r.confidenceHigh = r.difference + half;
}

std::string Number(double x) {
  if (std::isnan(x)) return "--";
  char text[64];
  std::snprintf(text, sizeof text, "%.6g", x);
  return text;
}

std::string Probability(double p) {
  char text[64];
  if (p < 0.001) return "P < 0.001";
  std::snprintf(text, sizeof text, "P = %.3f", p);
  return text;
}

void AddGroup(std::string& out, const char* label, const char* name, const TTestGroup& g) {
  out += label;
  out += ": ";
  out += name;
  out += "\r\n";
  out += "    N = " + Number(g.count) + ", missing = " + Number(g.missing) + "\r\n";
  out += "    Mean = " + Number(g.mean) + ", median = " + Number(g.median) + "\r\n";
  out += "    Standard deviation = " + Number(g.stdDev) + ", standard error = " + Number(g.stdErr) + "\r\n";
}

}  // namespace

const char* TTestOrdinalName(int ordinal) {
  switch (ordinal) {
    case TTESTORD_RUN: return "TTestRun";
    case TTESTORD_START: return "TTestStart";
    case TTESTORD_END: return "TTestEnd";
    default: return nullptr;
  }
}

TTestResult TTestCompute(const double* first, size_t firstCount, const double* second, size_t secondCount,
                         bool unpaired) {
  TTestResult r;
  r.paired = !unpaired;
  r.group[0] = Describe(first, firstCount);
  r.group[1] = Describe(second, secondCount);
  if (unpaired) {
    const double n1 = r.group[0].count, n2 = r.group[1].count;
    if (n1 < 2 || n2 < 2) {
      r.status = TTEST_TOO_FEW;
      return r;
    }
    r.degrees = n1 + n2 - 2;
    r.difference = r.group[0].mean - r.group[1].mean;
    const double s1 = r.group[0].stdDev, s2 = r.group[1].stdDev;
    const double pooled = ((n1 - 1) * s1 * s1 + (n2 - 1) * s2 * s2) / r.degrees;
    r.stdErr = std::sqrt(pooled * (1 / n1 + 1 / n2));
    Conclude(r);
    return r;
  }
  const size_t rows = std::max(firstCount, secondCount);
  std::vector<double> d(rows, kNaN);
  for (size_t i = 0; i < rows; ++i) {
    const double a = i < firstCount ? first[i] : kNaN, b = i < secondCount ? second[i] : kNaN;
    if (!std::isnan(a) && !std::isnan(b)) d[i] = a - b;
  }
  r.differences = Describe(d.data(), d.size());
  if (r.differences.count < 2) {
    r.status = TTEST_TOO_FEW;
    return r;
  }
  r.degrees = r.differences.count - 1;
  r.difference = r.differences.mean;
  r.stdErr = r.differences.stdErr;
  Conclude(r);
  return r;
}

std::string TTestReport(const TTestResult& r, const char* firstName, const char* secondName) {
  const char* label1 = r.paired ? "Treatment 1" : "Group 1";
  const char* label2 = r.paired ? "Treatment 2" : "Group 2";
  std::string out = r.paired ? "Paired t-test\r\n\r\n" : "t-test\r\n\r\n";
  if (r.status == TTEST_NO_DATA) return out + "The worksheet columns could not be read.\r\n";
  AddGroup(out, label1, firstName ? firstName : "", r.group[0]);
  AddGroup(out, label2, secondName ? secondName : "", r.group[1]);
  out += "\r\n";
  if (r.paired) {
    out += "Pairs (rows with a number in both columns) = " + Number(r.differences.count) + "\r\n";
    out += "Mean of the differences (" + std::string(label1) + " less " + label2 + ") = " +
           Number(r.differences.mean) + ", standard deviation = " + Number(r.differences.stdDev) +
           ", standard error = " + Number(r.differences.stdErr) + "\r\n\r\n";
  }
  if (r.status == TTEST_TOO_FEW)
    return out + (r.paired ? "The test needs at least two rows with a number in both columns.\r\n"
                           : "The test needs at least two numbers in each group.\r\n");
  if (r.status == TTEST_NO_VARIATION)
    return out + (r.paired ? "The differences do not vary, so t cannot be computed.\r\n"
                           : "The values within the groups do not vary, so t cannot be computed.\r\n");
  if (!r.paired) out += "Difference of the means = " + Number(r.difference) + "\r\n";
  out += "t = " + Number(r.t) + " with " + Number(r.degrees) + " degrees of freedom, two-tailed " +
         Probability(r.p) + "\r\n";
  out += "95% confidence interval for the difference: " + Number(r.confidenceLow) + " to " +
         Number(r.confidenceHigh) + "\r\n\r\n";
  const std::string p = "(" + Probability(r.p) + ")";
  if (r.p < TTEST_ALPHA)
    out += r.paired ? "The change between the treatments is greater than would be expected by chance: it is "
                      "statistically significant " + p + ".\r\n"
                    : "The difference between the means of the groups is greater than would be expected by "
                      "chance: it is statistically significant " + p + ".\r\n";
  else
    out += r.paired ? "The change between the treatments is not great enough to rule out chance: it is not "
                      "statistically significant " + p + ".\r\n"
                    : "The difference between the means of the groups is not great enough to rule out chance: "
                      "it is not statistically significant " + p + ".\r\n";
  return out;
}

bool TTestReadColumn(HWND worksheetWindow, LONG column, std::string* name, std::vector<double>* values) {
  if (!worksheetWindow || !IsWindow(worksheetWindow) || column < 0 || column >= GRID_MAX_COLUMNS) return false;
  const auto data = static_cast<GRIDDATA>(SendMessageA(worksheetWindow, GRID_MESSAGE, GRIDC_GETDATA, 0));
  if (!data) return false;
  if (name) {
    char title[GRID_TITLE_CHARS] = {};
    if (GridGetColumnTitle(data, column, title) && title[0]) {
      *name = title;
    } else {
      char text[32];
      std::snprintf(text, sizeof text, "Column %ld", static_cast<long>(column) + 1);
      *name = text;
    }
  }
  const LONG length = GridGetColumnLength(data, column);
  values->assign(static_cast<size_t>(std::max<LONG>(length, 0)), kNaN);
  constexpr LONG kBlock = 4096;
  std::vector<GridCell> cells(kBlock, GridCell{});
  for (GridCell& c : cells) c.bytes[GRIDCELL_OFS_TYPE] = GRIDCELL_EMPTY;
  for (LONG row = 0; row < length; row += kBlock) {
    const LONG n = std::min(kBlock, length - row);
    if (GridReadCells(data, cells.data(), column, row, n, 0) != GRID_OK) return false;
    for (LONG k = 0; k < n; ++k) {
      GridCell& c = cells[k];
      const BYTE type = GridCellType(c);
      double v = kNaN;
      if (type == GRIDCELL_DOUBLE && c.bytes[GRIDCELL_OFS_MARK] == GRIDMARK_NONE) {
        v = GridCellDouble(c);
      } else if (type == GRIDCELL_LONG) {
        LONG l;
        std::memcpy(&l, c.bytes, sizeof l);
        v = l;
      }
      if (std::isfinite(v)) (*values)[static_cast<size_t>(row + k)] = v;
      GridCellFreeText(c);
      c.bytes[GRIDCELL_OFS_TYPE] = GRIDCELL_EMPTY;
    }
  }
  return true;
}
