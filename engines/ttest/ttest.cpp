/*
 * Computes Student's t-test of two series of doubles, words the outcome as text and reads the
 * series from worksheet columns. TTestReadColumn turns a column into a vector with one entry per
 * row, TTestCompute turns two such series into a TTestResult, and TTestReport turns that result
 * into the text. NaN is the shared mark for a missing cell and for a check that was not done, so
 * it has to survive each step. The status in the result decides which of its other fields mean
 * anything: t, P and the interval count only with TTEST_OK.
 */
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

// Ordered comparisons with NaN are false, so the tests below either ask isnan first or are written
// negated, as in !(x > 0), to send NaN the intended way.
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
  g.normalityP = TTestNormality(values, count, &g.normalityD);
  return g;
}

// t, its probability and the interval, from the difference and its
// standard error.
void Conclude(TTestResult& r) {
  // Needs difference, stdErr and degrees already filled in. The negated test also catches a NaN
  // standard error. On this return t, p and the interval keep their defaults (0, 1 and 0 to 0), so
  // the status must be looked at before them.
  if (!(r.stdErr > 0) || !std::isfinite(r.stdErr)) {
    r.status = TTEST_NO_VARIATION;
    return;
  }
  r.t = r.difference / r.stdErr;
  // The probability is used as the central one, between -|t| and |t|, so what it leaves of 1 is
  // the two-tailed P. Rounding could take that just below 0, hence the clamp.
  r.p = 1 - StatsStudentTProbability(r.t, r.degrees);
  if (r.p < 0) r.p = 0;
  // StatsStudentT serves as the two-sided critical value. With a difference of 2, a standard error
  // of 0.5 and 10 degrees of freedom it is about 2.228, so half is 1.114 and the interval runs
  // from 0.886 to 3.114.
  const double half = StatsStudentT(0.95, r.degrees) * r.stdErr;
  r.confidenceLow = r.difference - half;
  r.confidenceHigh = r.difference + half;
}

// Six significant digits, so 1234567 prints as 1.23457e+06, and "--" for a value that does not
// exist.
std::string Number(double x) {
  if (std::isnan(x)) return "--";
  char text[64];
  std::snprintf(text, sizeof text, "%.6g", x);
  return text;
}

// Has no text of its own for NaN: callers print a K-S distance only after finding its P is not
// NaN.
std::string Number3(double x) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3f", x);
  return text;
}

std::string Probability(double p) {
  char text[64];
  // With three decimals 0.0004 would print as P = 0.000, so small values are given as a bound.
  // Verdicts elsewhere compare the unrounded P: 0.0496 prints as P = 0.050 and still counts as
  // below TTEST_ALPHA.
  if (p < 0.001) return "P < 0.001";
  std::snprintf(text, sizeof text, "P = %.3f", p);
  return text;
}

// A check's line: "Passed (P = 0.634)", "Failed (P < 0.050)".
std::string Check(const char* test, double p, const char* notDone) {
  std::string line = std::string(test) + ": ";
  // Has to come before the comparison: NaN < TTEST_ALPHA is false, so a check that was not done
  // would otherwise read as passed.
  if (std::isnan(p)) return line + "not done (" + notDone + ")\r\n";
  if (p < TTEST_ALPHA) return line + "Failed (P < " + Number3(TTEST_ALPHA) + ")\r\n";
  return line + "Passed (" + Probability(p) + ")\r\n";
}

// The checks at the top, and when one fails, what that means and the rank
// test.
void AddChecks(std::string& out, const TTestResult& r, const char* label1, const char* label2) {
  const bool normality = TTestNormalityFailed(r), variance = TTestVarianceFailed(r);
  // Unpaired, one group may have been checked and the other not: name the
  // one that was not, as the checked group's own result follows below.
  const bool checked1 = !r.paired && !std::isnan(r.group[0].normalityP);
  const bool checked2 = !r.paired && !std::isnan(r.group[1].normalityP);
  // Used only when the combined P is NaN. With 12 varied numbers in group 1 and 4 in group 2,
  // checked1 is true and checked2 false, so the text names Group 2.
  const std::string notDone =
      r.paired                ? "it needs at least 5 differences with some spread"
      : checked1 == checked2 ? "it needs at least 5 numbers with some spread in each group"
                             : std::string(checked1 ? label2 : label1) +
                                   " does not have at least 5 numbers with some spread";
  out += Check("Normality Test", r.normalityP, notDone.c_str());
  if (!r.paired) out += Check("Equal Variance Test", r.varianceP, "the values do not spread about their medians");
  out += "\r\n";
  if (!normality && !variance) return;
  if (r.paired) {
    out += "The differences fail the normality test, so the assumptions of the paired t-test are not met. "
           "A signed rank test, which does not assume normality, suits these data better:\r\n";
  } else {
    out += std::string("The data fail the ") +
           (normality && variance ? "normality and equal variance tests"
            : normality           ? "normality test"
                                  : "equal variance test") +
           ", so the assumptions of the t-test are not met. A rank sum test, which does not assume normality or "
           "equal variances, suits these data better:\r\n";
  }
  if (std::isnan(r.rankP)) {
    out += "The rank test cannot be done on these data.\r\n\r\n";
    return;
  }
  const std::string p = Probability(r.rankP) + (r.rankExact ? " (exact)" : " (normal approximation)");
  if (r.paired)
    out += "Wilcoxon Signed Rank Test: sum of the ranks of the positive differences = " + Number(r.rankStatistic) +
           ", two-tailed " + p + "\r\n";
  else
    out += "Mann-Whitney Rank Sum Test: rank sum of " + std::string(label1) + " = " + Number(r.rankStatistic) +
           ", two-tailed " + p + "\r\n";
  const std::string inBrackets = "(" + Probability(r.rankP) + ")";
  if (r.rankP < TTEST_ALPHA)
    out += (r.paired ? "The change between the treatments is greater than would be expected by chance"
                     : "The difference between the medians of the groups is greater than would be expected by chance") +
           std::string(": it is statistically significant ") + inBrackets + ".\r\n\r\n";
  else
    out += (r.paired ? "The change between the treatments is not great enough to rule out chance"
                     : "The difference between the medians of the groups is not great enough to rule out chance") +
           std::string(": it is not statistically significant ") + inBrackets + ".\r\n\r\n";
}

void AddGroup(std::string& out, const char* label, const char* name, const TTestGroup& g) {
  out += label;
  out += ": ";
  out += name;
  out += "\r\n";
  out += "    N = " + Number(g.count) + ", missing = " + Number(g.missing) + "\r\n";
  out += "    Mean = " + Number(g.mean) + ", median = " + Number(g.median) + "\r\n";
  out += "    Standard deviation = " + Number(g.stdDev) + ", standard error = " + Number(g.stdErr) + "\r\n";
  // Skipped for a group that was not checked, and for both groups of a paired test, whose
  // normality fields TTestCompute sets to NaN.
  if (!std::isnan(g.normalityP))
    out += "    Normality: K-S distance = " + Number3(g.normalityD) + ", " + Probability(g.normalityP) + "\r\n";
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

// A NaN P compares false here and in the variance test, so a check that was not done does not
// bring up the rank test in the report.
bool TTestNormalityFailed(const TTestResult& r) { return r.normalityP < TTEST_ALPHA; }
bool TTestVarianceFailed(const TTestResult& r) { return r.varianceP < TTEST_ALPHA; }

TTestResult TTestCompute(const double* first, size_t firstCount, const double* second, size_t secondCount,
                         bool unpaired) {
  TTestResult r;
  r.paired = !unpaired;
  r.group[0] = Describe(first, firstCount);
  r.group[1] = Describe(second, secondCount);
  if (unpaired) {
    const double n1 = r.group[0].count, n2 = r.group[1].count;
    // Each group needs two numbers for a sample deviation. The groups are already described, so
    // the report can still show their counts and means.
    if (n1 < 2 || n2 < 2) {
      r.status = TTEST_TOO_FEW;
      return r;
    }
    r.degrees = n1 + n2 - 2;
    r.difference = r.group[0].mean - r.group[1].mean;
    // The pooled variance relative to the larger deviation: squares of
    // deviations beyond 1e154 would pass the largest double and read as no
    // variation.
    const double s1 = r.group[0].stdDev, s2 = r.group[1].stdDev, scale = std::fmax(s1, s2);
    if (scale > 0 && std::isfinite(scale)) {
      const double q1 = s1 / scale, q2 = s2 / scale;
      // Example: n1 = n2 = 3 with deviations 1 and 2 give scale 2, q1 0.5, q2 1 and pooled (2 *
      // 0.25 + 2 * 1) / 4 = 0.625. The standard error is then 2 * sqrt(0.625 * 2 / 3), about
      // 1.291, the same as without scaling.
      const double pooled = ((n1 - 1) * q1 * q1 + (n2 - 1) * q2 * q2) / r.degrees;
      r.stdErr = scale * std::sqrt(pooled * (1 / n1 + 1 / n2));
    } else {
      r.stdErr = scale;  // 0 without variation: Conclude says so
    }
    // Failed when either group fails; passed only when both were checked.
    r.normalityP = std::fmin(r.group[0].normalityP, r.group[1].normalityP);
    // fmin returns the other operand when one is NaN, so a lone checked group's P arrives here. It
    // is kept only if it fails: 0.02 and NaN give 0.02, while 0.4 and NaN give NaN.
    if (!(r.normalityP < TTEST_ALPHA) && (std::isnan(r.group[0].normalityP) || std::isnan(r.group[1].normalityP)))
      r.normalityP = kNaN;
    r.varianceP = TTestEqualVariance(first, firstCount, second, secondCount, &r.varianceF);
    // Computed whatever the checks say; AddChecks decides whether it is shown.
    r.rankP = TTestRankSum(first, firstCount, second, secondCount, &r.rankStatistic, &r.rankExact);
    Conclude(r);
    return r;
  }
  for (TTestGroup& g : r.group) g.normalityD = g.normalityP = kNaN;  // only the differences are checked
  const size_t rows = std::max(firstCount, secondCount);
  std::vector<double> d(rows, kNaN);
  for (size_t i = 0; i < rows; ++i) {
    const double a = i < firstCount ? first[i] : kNaN, b = i < secondCount ? second[i] : kNaN;
    // Rows lacking either number stay NaN and count as missing. {5, 7, 9} against {3, 4} gives {2,
    // 3, NaN}: two pairs, one missing.
    if (!std::isnan(a) && !std::isnan(b)) d[i] = a - b;
  }
  r.differences = Describe(d.data(), d.size());
  if (r.differences.count < 2) {
    r.status = TTEST_TOO_FEW;
    return r;
  }
  r.degrees = r.differences.count - 1;
  // Taken from the complete pairs, so it can differ from the difference of the group means. For
  // {1, 3, 8} and {0, 1, missing} the group means differ by 3.5, but the pairs by 1.5.
  r.difference = r.differences.mean;
  r.stdErr = r.differences.stdErr;
  // varianceP is left at NaN, so a paired result never fails the variance check.
  r.normalityP = r.differences.normalityP;
  r.rankP = TTestSignedRank(d.data(), d.size(), &r.rankStatistic, &r.rankExact);
  Conclude(r);
  return r;
}

std::string TTestReport(const TTestResult& r, const char* firstName, const char* secondName) {
  const char* label1 = r.paired ? "Treatment 1" : "Group 1";
  const char* label2 = r.paired ? "Treatment 2" : "Group 2";
  std::string out = r.paired ? "Paired t-test\r\n\r\n" : "t-test\r\n\r\n";
  // TTestCompute never gives this status, so it has to come from the caller; the groups are not
  // printed.
  if (r.status == TTEST_NO_DATA) return out + "The worksheet columns could not be read.\r\n";
  // With too few numbers TTestCompute returns before the combined checks are filled in, and
  // without variation there is no t-test for them to qualify.
  if (r.status == TTEST_OK) AddChecks(out, r, label1, label2);
  AddGroup(out, label1, firstName ? firstName : "", r.group[0]);
  AddGroup(out, label2, secondName ? secondName : "", r.group[1]);
  out += "\r\n";
  if (r.paired) {
    out += "Pairs (rows with a number in both columns) = " + Number(r.differences.count) + "\r\n";
    out += "Mean of the differences (" + std::string(label1) + " less " + label2 + ") = " +
           Number(r.differences.mean) + ", standard deviation = " + Number(r.differences.stdDev) +
           ", standard error = " + Number(r.differences.stdErr) + "\r\n";
    if (!std::isnan(r.differences.normalityP))
      out += "Normality of the differences: K-S distance = " + Number3(r.differences.normalityD) + ", " +
             Probability(r.differences.normalityP) + "\r\n";
    out += "\r\n";
  }
  // This return and the next come before t and P are printed, as those still hold their defaults.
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
  // A window that passes the message to DefWindowProc answers 0, which is taken as no worksheet.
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
  // Filled with NaN first, so the loop stores only usable numbers and row positions are kept for
  // pairing. An empty column gives an empty vector and still returns true.
  values->assign(static_cast<size_t>(std::max<LONG>(length, 0)), kNaN);
  constexpr LONG kBlock = 4096;
  std::vector<GridCell> cells(kBlock, GridCell{});
  for (GridCell& c : cells) c.bytes[GRIDCELL_OFS_TYPE] = GRIDCELL_EMPTY;
  for (LONG row = 0; row < length; row += kBlock) {
    // The last block is shorter: 10000 rows are read as 4096, 4096 and 1808.
    const LONG n = std::min(kBlock, length - row);
    // On this failure the name may already be set and earlier rows filled, so the outputs count
    // only when the result is true.
    if (GridReadCells(data, cells.data(), column, row, n, 0) != GRID_OK) return false;
    for (LONG k = 0; k < n; ++k) {
      GridCell& c = cells[k];
      const BYTE type = GridCellType(c);
      double v = kNaN;
      if (type == GRIDCELL_DOUBLE && c.bytes[GRIDCELL_OFS_MARK] == GRIDMARK_NONE) {
        v = GridCellDouble(c);
      } else if (type == GRIDCELL_LONG) {
        LONG l;
        // The integer sits in a byte array, so it is copied out rather than read through a cast
        // pointer, which could break alignment and aliasing rules. A LONG converts to double
        // exactly.
        std::memcpy(&l, c.bytes, sizeof l);
        v = l;
      }
      // Infinities stay missing, as a single one would spoil the mean and deviation.
      if (std::isfinite(v)) (*values)[static_cast<size_t>(row + k)] = v;
      // The buffer is reused for the next block, so each cell's text is released and its type set
      // back to empty before GridReadCells writes there again.
      GridCellFreeText(c);
      c.bytes[GRIDCELL_OFS_TYPE] = GRIDCELL_EMPTY;
    }
  }
  return true;
}
