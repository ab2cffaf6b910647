// The t-test module: Student's t-test of two worksheet columns, either of two
// independent groups (unpaired) or of two treatments of the same subjects
// (paired), with the window that shows its results.
//
// The program calls the module by ordinal; each ordinal is answered by one
// named function:
//
//   ordinal  function     arguments -> result
//   3        TTestRun     instance, owner window, worksheet window, unpaired
//                         flag, first column, second column, help context ->
//                         nonzero when the results were shown
//   5        TTestStart   instance -> nonzero when started
//   6        TTestEnd     instance -> nonzero when ended
//
// TTestRun reads the two columns through the worksheet window: grid message
// 0xD00 with sub-code 120 gives the worksheet's data handle (a worksheet view
// passes the message on to its grid). Cells holding a number take part; empty,
// text, missing, date and infinite cells count as missing. An unpaired test
// compares the means of the two columns with the pooled variance (n1 + n2 - 2
// degrees of freedom); a paired test takes the differences of the rows where
// both columns hold a number (n - 1 degrees of freedom). P is two-tailed.
//
// Before the t-test, the module checks its assumptions: that each group (in
// a paired test, the differences) comes from a normal population, by the
// Kolmogorov-Smirnov test with Lilliefors' correction, and for an unpaired
// test that the two groups have the same variance, by the Brown-Forsythe
// test. A check passes when its P is at least TTEST_ALPHA. When one fails,
// the results say so and give the rank test that does not need the
// assumption: the Mann-Whitney rank sum test of two groups, the Wilcoxon
// signed rank test of paired treatments.
//
// The results (or why there are none) are shown in a modal window captioned
// "t-test" or "Paired t-test", whose Help button asks for the help context
// given. Everything runs on the UI thread.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/windef.h"

enum TTestOrdinal : int {
  TTESTORD_RUN = 3,
  TTESTORD_START = 5,
  TTESTORD_END = 6,
};

// The name of the function that answers an ordinal, or null.
const char* TTestOrdinalName(int ordinal);

// The level below which a difference is called significant.
constexpr double TTEST_ALPHA = 0.05;
// The fewest numbers whose normality is checked.
constexpr size_t TTEST_NORMALITY_MIN = 5;

// What a test gives.
enum TTestStatus : int {
  TTEST_OK = 0,
  TTEST_TOO_FEW = 1,       // a group with fewer than two numbers (paired: fewer than two pairs)
  TTEST_NO_VARIATION = 2,  // every value of both groups (paired: every difference) is the same
  TTEST_NO_DATA = 3,       // the worksheet could not be read
};

struct TTestGroup {
  double count = 0;    // numbers taken
  double missing = 0;  // cells up to the column's length that were not
  double mean = 0;
  double stdDev = 0;   // sample standard deviation (n - 1)
  double stdErr = 0;   // of the mean
  double median = 0;
  // Kolmogorov-Smirnov statistic and its Lilliefors P; NaN when not checked
  // (fewer than TTEST_NORMALITY_MIN numbers or no spread).
  double normalityD = std::numeric_limits<double>::quiet_NaN();
  double normalityP = std::numeric_limits<double>::quiet_NaN();
};

struct TTestResult {
  int status = TTEST_OK;
  bool paired = false;
  TTestGroup group[2];
  // Paired: the differences (first less second) of the rows used.
  TTestGroup differences;
  double difference = 0;  // mean of the first less mean of the second (paired: mean difference)
  double stdErr = 0;      // standard error of the difference
  double t = 0;
  double degrees = 0;
  double p = 1;  // two-tailed
  double confidenceLow = 0, confidenceHigh = 0;  // 95% interval of the difference
  // The checks: the smallest normality P of the groups (paired: of the
  // differences), the Brown-Forsythe F (1 and N - 2 degrees of freedom) and
  // its P (unpaired only); NaN for a check not done.
  double normalityP = std::numeric_limits<double>::quiet_NaN();
  double varianceF = std::numeric_limits<double>::quiet_NaN();
  double varianceP = std::numeric_limits<double>::quiet_NaN();
  // The rank test: unpaired, the rank sum of the first group (Mann-Whitney);
  // paired, the sum of the ranks of the positive differences (Wilcoxon), with
  // its two-sided P, exact or from the normal approximation.
  double rankStatistic = std::numeric_limits<double>::quiet_NaN();
  double rankP = std::numeric_limits<double>::quiet_NaN();
  bool rankExact = false;
};

// True when a check was done and failed.
bool TTestNormalityFailed(const TTestResult& result);
bool TTestVarianceFailed(const TTestResult& result);

// The test of two series of values; NaN entries are missing. A paired test
// pairs the entries of equal index (the shorter series is read as missing
// past its end).
TTestResult TTestCompute(const double* first, size_t firstCount, const double* second, size_t secondCount,
                         bool unpaired);

// --- the checks and rank tests (NaN entries are missing) ---------------------

// P of the Kolmogorov-Smirnov statistic d of n values tested against the
// normal distribution of their own mean and standard deviation (Lilliefors),
// by Dallal and Wilkinson's approximation, and above P = 0.1 Stephens'; NaN
// for n below TTEST_NORMALITY_MIN.
double TTestLillieforsP(double d, double n);
// The normality test of the values: its P, and the statistic into
// *statistic; NaN for too few numbers or numbers without spread.
double TTestNormality(const double* values, size_t count, double* statistic);
// The Brown-Forsythe test of equal variance of two groups: its P, and F into
// *statistic; NaN with fewer than two numbers in a group or no spread about
// the medians.
double TTestEqualVariance(const double* first, size_t firstCount, const double* second, size_t secondCount,
                          double* statistic);
// The Mann-Whitney rank sum test: two-sided P, the first group's rank sum
// (ties take mid-ranks) into *rankSum. Exact when there are no ties and each
// group has fewer than 50 numbers, else the normal approximation with the
// tie and continuity corrections. NaN for an empty group.
double TTestRankSum(const double* first, size_t firstCount, const double* second, size_t secondCount,
                    double* rankSum, bool* exact);
// The Wilcoxon signed rank test of differences (zeros left out): two-sided P,
// the sum of the ranks of the positive ones into *positiveRanks. Exact
// without ties or zeros and with fewer than 50 differences, else the normal
// approximation with the tie and continuity corrections. NaN when every
// difference is zero.
double TTestSignedRank(const double* differences, size_t count, double* positiveRanks, bool* exact);

// The text the results window shows: the checks (and, when one fails, that
// the assumptions are not met, with the rank test), the two columns' names,
// the numbers of each group, t with its degrees of freedom and P, the
// interval of the difference and what the test says, lines ending in CR LF.
std::string TTestReport(const TTestResult& result, const char* firstName, const char* secondName);

// The numbers of one worksheet column as doubles (NaN for cells without a
// usable number), up to the column's used length, and the column's name (its
// title, else "Column n" counted from 1); false when the window names no
// worksheet or the column none of it.
bool TTestReadColumn(HWND worksheetWindow, LONG column, std::string* name, std::vector<double>* values);

// --- ordinals ---------------------------------------------------------------

BOOL TTestStart(HINSTANCE instance);
BOOL TTestRun(HINSTANCE instance, HWND owner, HWND worksheetWindow, BOOL unpaired, LONG firstColumn,
              LONG secondColumn, DWORD helpContext);
BOOL TTestEnd(HINSTANCE instance);
