// The column-statistics sheet: one statistic per row, one worksheet column per
// column, computed from the worksheet grid it is attached to.
//
// The program calls the sheet module by ordinal; each ordinal is answered by
// one named function:
//
//   ordinal  function                  arguments -> result
//   3        StatsStart                instance -> nonzero when started
//   4        StatsStop                 instance
//   11       StatsIsStatisticsSheet    window -> nonzero for a statistics sheet
//   12       StatsSetRow               sheet, statistic, position, name (ignored)
//   28       StatsGetRow               sheet, statistic, position out or null,
//                                      name buffer, buffer size -> 0 while the
//                                      statistic exists, nonzero past the last
//   29       StatsCreateWindow         (0, left, top, width, height, grid
//                                      window, parent, 0x200) -> sheet window
//   31       StatsFindStatistic        sheet, name -> statistic or -1
//   32       StatsStatisticAt          sheet, position -> statistic or -2
//
// A statistic's position is the sheet row it is shown on, or STATS_HIDDEN.
// The sheet's window is a grid window (engines/grid/gridwnd.h) over a
// worksheet of its own: one row per shown statistic (the row titles are the
// statistics' names), one column per column of the worksheet it is made
// for (the column titles are that worksheet's). It computes again when that
// worksheet changes, before it paints; its cells are protected.
//
// The numbers themselves come from StatsComputeColumn / StatsComputeValues,
// which need no window. Everything runs on the UI thread.
#pragma once

#include <cstddef>

#include "engines/grid/grid.h"
#include "platform/core/windef.h"

// The statistics, in the sheet's default row order.
enum StatsStatistic : int {
  STAT_COUNT = 0,       // "Count": number cells
  STAT_MISSING = 1,     // "Missing": cells without a usable number
  STAT_MEAN = 2,        // "Mean"
  STAT_STDDEV = 3,      // "Std Dev": sample standard deviation (n - 1)
  STAT_STDERR = 4,      // "Std. Error": Std Dev / sqrt(n)
  STAT_CONF95 = 5,      // "95% Conf.": half-width of the mean's 95% interval
  STAT_CONF99 = 6,      // "99% Conf.": half-width of the mean's 99% interval
  STAT_MEDIAN = 7,      // "Median"
  STAT_P25 = 8,         // "25%"   percentiles interpolate between order
  STAT_P75 = 9,         // "75%"   statistics at (n - 1) p
  STAT_P5 = 10,         // "5%"
  STAT_P95 = 11,        // "95%"
  STAT_MIN = 12,        // "Min"
  STAT_MAX = 13,        // "Max"
  STAT_RANGE = 14,      // "Range"
  STAT_SUM = 15,        // "Sum"
  STAT_SUMSQ = 16,      // "Sum Sqrs": sum of the squared values
  STAT_SKEWNESS = 17,   // "Skewness": adjusted sample skewness
  STAT_KURTOSIS = 18,   // "Kurtosis": adjusted sample excess kurtosis
  STAT_VARIANCE = 19,   // "Variance"
  STAT_COEFVAR = 20,    // "Coef. Var.": Std Dev / Mean
  STAT_GEOMEAN = 21,    // "Geo. Mean": all values above 0
  STAT_HARMMEAN = 22,   // "Harm. Mean": all values above 0
  STAT_MEANABSDEV = 23, // "Mean Abs. Dev.": mean distance from the mean
  STAT_IQR = 24,        // "IQR": 75% - 25%
  STAT_P1 = 25,         // "1%"
  STAT_P99 = 26,        // "99%"
  STAT_RMS = 27,        // "RMS": root mean square
  STAT_SIZE = 28,       // "Size": cells up to the column's last used one
  STAT_TEXTS = 29,      // "Texts": text cells
  STAT_MINROW = 30,     // "Min Row": 1-based row of the first minimum
  STAT_MAXROW = 31,     // "Max Row": 1-based row of the first maximum
};
constexpr int STATS_COUNT = 32;
constexpr LONG STATS_HIDDEN = -2;

// Ordinal numbers.
enum StatsOrdinal : int {
  STATSORD_START = 3,
  STATSORD_STOP = 4,
  STATSORD_ISSTATISTICSSHEET = 11,
  STATSORD_SETROW = 12,
  STATSORD_GETROW = 28,
  STATSORD_CREATEWINDOW = 29,
  STATSORD_FINDSTATISTIC = 31,
  STATSORD_STATISTICAT = 32,
};

// The name of the function that answers an ordinal, or null.
const char* StatsOrdinalName(int ordinal);
// The row name of a statistic ("Mean", "Std Dev", ...), or null.
const char* StatsName(int statistic);

// A statistic that has no value for the column (a mean of no numbers, a
// geometric mean with values at or below 0, ...) is NaN.
struct StatsResult {
  double value[STATS_COUNT];
};

// The statistics of `count` values; NaN entries are taken as missing. The
// cell counts (Count, Missing, Size, Texts) are those of the values alone.
void StatsComputeValues(const double* values, size_t count, StatsResult* result);
// The statistics of one worksheet column, read in blocks through the grid.
// Number and integer cells count (a spreadsheet's date serial among them);
// missing-value, NaN, infinity and date-and-time cells count as missing (they
// do not enter the statistics), texts as texts.
LONG StatsComputeColumn(GRIDDATA data, LONG column, StatsResult* result);

// Two-sided Student t quantile: the t with P(|T| <= t) = confidence for
// `degrees` degrees of freedom (NaN for degrees < 1).
double StatsStudentT(double confidence, double degrees);
// Two-sided Student t probability: P(|T| <= |t|) for `degrees` degrees of
// freedom (NaN for degrees <= 0 or a NaN t).
double StatsStudentTProbability(double t, double degrees);

// --- ordinals ---------------------------------------------------------------

BOOL StatsStart(HINSTANCE instance);
void StatsStop(HINSTANCE instance);
BOOL StatsIsStatisticsSheet(HWND window);
LONG StatsSetRow(HWND sheet, LONG statistic, LONG position, LPCSTR name);
LONG StatsGetRow(HWND sheet, LONG statistic, LONG* position, LPSTR name, LONG size);
LONG StatsFindStatistic(HWND sheet, LPCSTR name);
LONG StatsStatisticAt(HWND sheet, LONG position);
// Null when the worksheet grid window is none, or a sheet for it is open
// already.
HWND StatsCreateWindow(HINSTANCE instance, int left, int top, int width, int height, HWND gridWindow, HWND parent,
                       DWORD style);

// --- without ordinal --------------------------------------------------------

// Registers a sheet window showing the statistics of `data`, every statistic
// at its default position (its number). False for a null window or one
// already registered.
BOOL StatsAttachSheet(HWND sheet, GRIDDATA data);
void StatsDetachSheet(HWND sheet);
// The worksheet a sheet shows, 0 when not a sheet.
GRIDDATA StatsSheetData(HWND sheet);
// Fills the sheet's cells from its worksheet now.
void StatsRefreshSheet(HWND sheet);
