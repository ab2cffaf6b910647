#include "engines/colstats/colstats.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <new>
#include <vector>

#include "engines/eval/stable_sum.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

const char* const kNames[STATS_COUNT] = {
    "Count",     "Missing",  "Mean",      "Std Dev",   "Std. Error",     "95% Conf.", "99% Conf.", "Median",
    "25%",       "75%",      "5%",        "95%",       "Min",            "Max",       "Range",     "Sum",
    "Sum Sqrs",  "Skewness", "Kurtosis",  "Variance",  "Coef. Var.",     "Geo. Mean", "Harm. Mean", "Mean Abs. Dev.",
    "IQR",       "1%",       "99%",       "RMS",       "Size",           "Texts",     "Min Row",   "Max Row",
};

using Sum = vennora::eval::CompensatedSum;

// Everything that one pass over the numbers gives: count, the central moments
// 2 to 4 updated one value at a time, sums, the extremes and where they are.
// The moments are taken of the values less the first one, so a large common
// offset costs no digits (1e9 + 0.25 - 1e9 is exact).
struct Moments {
  double n = 0, shift = 0, mean = 0, m2 = 0, m3 = 0, m4 = 0;
  Sum sum, sumSq;
  double min = kNaN, max = kNaN;
  double minRow = kNaN, maxRow = kNaN;

  double Mean() const { return shift + mean; }
  void Add(double x, double row) {
    if (n == 0 && std::isfinite(x)) shift = x;
    double n1 = n;
    n += 1;
    double delta = (x - shift) - mean;
    double dn = delta / n;
    double dn2 = dn * dn;
    double term1 = delta * dn * n1;
    mean += dn;
    m4 += term1 * dn2 * (n * n - 3 * n + 3) + 6 * dn2 * m2 - 4 * dn * m3;
    m3 += term1 * dn * (n - 2) - 3 * dn * m2;
    m2 += term1;
    sum.Add(x);
    sumSq.Add(x * x);
    if (!(x >= min)) {  // also the first value, while min is NaN
      min = x;
      minRow = row;
    }
    if (!(x <= max)) {
      max = x;
      maxRow = row;
    }
  }
};

// The p-quantile of v[from..] by linear interpolation between the order
// statistics at (n - 1) p. Partitions v; `from` must not pass the order
// statistic asked for, so ascending p may reuse the previous position.
double Quantile(std::vector<double>& v, size_t& from, double p) {
  size_t n = v.size();
  double h = (static_cast<double>(n) - 1) * p;
  size_t lo = static_cast<size_t>(std::floor(h));
  if (lo >= n) lo = n - 1;
  std::nth_element(v.begin() + static_cast<std::ptrdiff_t>(from), v.begin() + static_cast<std::ptrdiff_t>(lo), v.end());
  from = lo;
  double a = v[lo];
  double frac = h - static_cast<double>(lo);
  if (frac == 0 || lo + 1 >= n) return a;
  double b = *std::min_element(v.begin() + static_cast<std::ptrdiff_t>(lo) + 1, v.end());
  // Between values of opposite sign near the largest double the gap itself
  // overflows; the weighted form does not.
  return std::isfinite(b - a) ? a + frac * (b - a) : a * (1 - frac) + b * frac;
}

// Continued fraction of the regularised incomplete beta function (modified
// Lentz), good for x < (a + 1) / (a + b + 2).
double BetaFraction(double a, double b, double x) {
  constexpr double kTiny = 1e-300;
  double qab = a + b, qap = a + 1, qam = a - 1;
  double c = 1, d = 1 - qab * x / qap;
  if (std::fabs(d) < kTiny) d = kTiny;
  d = 1 / d;
  double h = d;
  for (int m = 1; m <= 500; ++m) {
    double m2 = 2.0 * m;
    double aa = m * (b - m) * x / ((qam + m2) * (a + m2));
    d = 1 + aa * d;
    if (std::fabs(d) < kTiny) d = kTiny;
    c = 1 + aa / c;
    if (std::fabs(c) < kTiny) c = kTiny;
    d = 1 / d;
    h *= d * c;
    aa = -(a + m) * (qab + m) * x / ((a + m2) * (qap + m2));
    d = 1 + aa * d;
    if (std::fabs(d) < kTiny) d = kTiny;
    c = 1 + aa / c;
    if (std::fabs(c) < kTiny) c = kTiny;
    d = 1 / d;
    double del = d * c;
    h *= del;
    if (std::fabs(del - 1) < 1e-16) break;
  }
  return h;
}

double IncompleteBeta(double a, double b, double x) {
  if (x <= 0) return 0;
  if (x >= 1) return 1;
  double front = std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) + a * std::log(x) + b * std::log1p(-x));
  if (x < (a + 1) / (a + b + 2)) return front * BetaFraction(a, b, x) / a;
  return 1 - front * BetaFraction(b, a, 1 - x) / b;
}

// P(|T| <= t) for Student's t with v degrees of freedom, t >= 0.
double TwoSidedT(double t, double v) { return 1 - IncompleteBeta(v / 2, 0.5, v / (v + t * t)); }

struct Sheet {
  GRIDDATA data = 0;
  LONG position[STATS_COUNT];
};

std::map<HWND, Sheet>& Sheets() {
  static std::map<HWND, Sheet> sheets;
  return sheets;
}

Sheet* FindSheet(HWND window) {
  auto it = Sheets().find(window);
  return it == Sheets().end() ? nullptr : &it->second;
}

void Finish(const Moments& m, std::vector<double>& numbers, StatsResult* r) {
  double* v = r->value;
  double n = m.n;
  v[STAT_COUNT] = n;
  v[STAT_SUM] = m.sum.Value();
  v[STAT_SUMSQ] = m.sumSq.Value();
  if (n == 0) return;  // everything else stays NaN
  // The moments of the scaled values (an exact division by a power of two)
  // give the spread, scaled back at the end; the shape needs no scaling back.
  const int e = vennora::eval::ScaleExponent(std::max(std::fabs(m.min), std::fabs(m.max)));
  Moments scaled;
  if (e != 0)
    for (double x : numbers) scaled.Add(std::ldexp(x, -e), 0);
  const Moments& c = e != 0 ? scaled : m;
  const double mean = std::ldexp(c.Mean(), e);
  v[STAT_MEAN] = mean;
  v[STAT_MIN] = m.min;
  v[STAT_MAX] = m.max;
  v[STAT_RANGE] = m.max - m.min;
  v[STAT_MINROW] = m.minRow;
  v[STAT_MAXROW] = m.maxRow;
  v[STAT_RMS] = std::ldexp(std::sqrt(c.sumSq.Value() / n), e);
  if (m.min > 0) {  // every value positive (no NaN reaches here)
    // Both means are taken of the values relative to the smallest: equal
    // values give that value back, values close together lose no digits to
    // their size, and no ratio of the smallest to a value exceeds 1 (the
    // reciprocal of a value near the smallest doubles would overflow).
    const double low = m.min;
    Sum logs, inv;
    for (double x : numbers) {
      const double q = x / low;
      logs.Add(std::isfinite(q) ? std::log(q) : std::log(x) - std::log(low));
      inv.Add(low / x);
    }
    v[STAT_GEOMEAN] = low * std::exp(logs.Value() / n);
    v[STAT_HARMMEAN] = low * (n / inv.Value());
  }
  Sum dev;
  for (double x : numbers) dev.Add(std::fabs((std::ldexp(x, -e) - c.shift) - c.mean));
  v[STAT_MEANABSDEV] = std::ldexp(dev.Value() / n, e);

  size_t from = 0;
  v[STAT_P1] = Quantile(numbers, from, 0.01);
  v[STAT_P5] = Quantile(numbers, from, 0.05);
  v[STAT_P25] = Quantile(numbers, from, 0.25);
  v[STAT_MEDIAN] = Quantile(numbers, from, 0.5);
  v[STAT_P75] = Quantile(numbers, from, 0.75);
  v[STAT_P95] = Quantile(numbers, from, 0.95);
  v[STAT_P99] = Quantile(numbers, from, 0.99);
  v[STAT_IQR] = v[STAT_P75] - v[STAT_P25];

  if (n < 2) return;
  double var = c.m2 / (n - 1);
  double sd = std::ldexp(std::sqrt(var), e);
  v[STAT_VARIANCE] = std::ldexp(var, 2 * e);
  v[STAT_STDDEV] = sd;
  // Scaled back last: the standard deviation may overflow where the
  // standard error does not.
  v[STAT_STDERR] = std::ldexp(std::sqrt(var) / std::sqrt(n), e);
  v[STAT_CONF95] = StatsStudentT(0.95, n - 1) * v[STAT_STDERR];
  v[STAT_CONF99] = StatsStudentT(0.99, n - 1) * v[STAT_STDERR];
  if (c.Mean() != 0) v[STAT_COEFVAR] = std::sqrt(var) / c.Mean();
  if (c.m2 > 0 && n >= 3) {
    double g1 = std::sqrt(n) * c.m3 / std::pow(c.m2, 1.5);
    v[STAT_SKEWNESS] = g1 * std::sqrt(n * (n - 1)) / (n - 2);
  }
  if (c.m2 > 0 && n >= 4) {
    double g2 = n * c.m4 / (c.m2 * c.m2) - 3;
    v[STAT_KURTOSIS] = ((n + 1) * g2 + 6) * (n - 1) / ((n - 2) * (n - 3));
  }
}

void Clear(StatsResult* r) {
  for (double& x : r->value) x = kNaN;
  r->value[STAT_MISSING] = 0;
  r->value[STAT_SIZE] = 0;
  r->value[STAT_TEXTS] = 0;
}

}  // namespace

const char* StatsOrdinalName(int ordinal) {
  switch (ordinal) {
    case STATSORD_START: return "StatsStart";
    case STATSORD_STOP: return "StatsStop";
    case STATSORD_ISSTATISTICSSHEET: return "StatsIsStatisticsSheet";
    case STATSORD_SETROW: return "StatsSetRow";
    case STATSORD_GETROW: return "StatsGetRow";
    case STATSORD_CREATEWINDOW: return "StatsCreateWindow";
    case STATSORD_FINDSTATISTIC: return "StatsFindStatistic";
    case STATSORD_STATISTICAT: return "StatsStatisticAt";
    default: return nullptr;
  }
}

const char* StatsName(int statistic) {
  return statistic >= 0 && statistic < STATS_COUNT ? kNames[statistic] : nullptr;
}

double StatsStudentT(double confidence, double degrees) {
  if (!(degrees >= 1) || !(confidence > 0 && confidence < 1)) return kNaN;
  double lo = 0, hi = 1;
  while (TwoSidedT(hi, degrees) < confidence && hi < 1e12) hi *= 2;
  for (int i = 0; i < 200 && hi - lo > 1e-15 * hi; ++i) {
    double mid = (lo + hi) / 2;
    (TwoSidedT(mid, degrees) < confidence ? lo : hi) = mid;
  }
  return (lo + hi) / 2;
}

double StatsStudentTProbability(double t, double degrees) {
  if (!(degrees > 0) || std::isnan(t)) return kNaN;
  return TwoSidedT(std::fabs(t), degrees);
}

void StatsComputeValues(const double* values, size_t count, StatsResult* result) {
  Clear(result);
  Moments m;
  std::vector<double> numbers;
  numbers.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    double x = values[i];
    if (std::isnan(x)) {
      result->value[STAT_MISSING] += 1;
      continue;
    }
    numbers.push_back(x);
    m.Add(x, static_cast<double>(i + 1));
  }
  result->value[STAT_SIZE] = static_cast<double>(count);
  Finish(m, numbers, result);
}

LONG StatsComputeColumn(GRIDDATA data, LONG column, StatsResult* result) {
  if (!result) return GRID_E_BADARG;
  if (column < 0 || column >= GRID_MAX_COLUMNS) return GRID_E_RANGE;
  LONG extentColumn = 0, extentRow = 0;
  if (LONG status = GridGetDataExtent(data, &extentColumn, &extentRow); status != GRID_OK) return status;
  Clear(result);
  LONG length = GridGetColumnLength(data, column);
  constexpr LONG kBlock = 4096;
  std::vector<GridCell> cells;
  std::vector<double> numbers;
  try {
    cells.resize(kBlock);
    numbers.reserve(static_cast<size_t>(length));
  } catch (const std::bad_alloc&) {
    return GRID_E_NOMEMORY;
  }
  for (GridCell& c : cells) c.bytes[GRIDCELL_OFS_TYPE] = GRIDCELL_EMPTY;
  Moments m;
  double missing = 0, texts = 0;
  LONG status = GRID_OK;
  for (LONG row = 0; row < length && status == GRID_OK; row += kBlock) {
    LONG n = std::min(kBlock, length - row);
    status = GridReadCells(data, cells.data(), column, row, n, 0);
    for (LONG k = 0; k < n && status == GRID_OK; ++k) {
      GridCell& c = cells[static_cast<size_t>(k)];
      BYTE type = GridCellType(c);
      if (type == GRIDCELL_MISSING) {
        missing += 1;
      } else if (type <= GRIDCELL_MAXINLINE || type == GRIDCELL_HEAPTEXT || type == GRIDCELL_NOMEMORY) {
        texts += 1;
        GridCellFreeText(c);
      } else if (type == GRIDCELL_LONG || type == GRIDCELL_DOUBLE || type == GRIDCELL_DATETIME) {
        // A spreadsheet's date serial (a double marked as a date) shows as
        // the number it is, a typed date as its day number; a time alone
        // has no day and counts as missing.
        double x = GridCellToNumber(c);
        if (type == GRIDCELL_DATETIME && GridDateToSerial(&c, &x) != GRID_OK) x = std::nan("");
        if (!std::isfinite(x)) {
          // A NaN cell (0/0 of a transform, "NaN" read from a file) has no
          // value, and an infinity none the statistics could use.
          missing += 1;
          continue;
        }
        numbers.push_back(x);
        m.Add(x, static_cast<double>(row + k + 1));
      }
    }
  }
  for (GridCell& c : cells) GridCellFreeText(c);
  if (status != GRID_OK) return status;
  result->value[STAT_MISSING] = missing;
  result->value[STAT_TEXTS] = texts;
  result->value[STAT_SIZE] = length;
  Finish(m, numbers, result);
  return GRID_OK;
}

BOOL StatsStart(HINSTANCE) { return TRUE; }

void StatsStop(HINSTANCE) { Sheets().clear(); }

BOOL StatsIsStatisticsSheet(HWND window) { return FindSheet(window) ? TRUE : FALSE; }

LONG StatsSetRow(HWND sheet, LONG statistic, LONG position, LPCSTR) {
  Sheet* s = FindSheet(sheet);
  if (!s || statistic < 0 || statistic >= STATS_COUNT) return 1;
  if (position != STATS_HIDDEN && (position < 0 || position >= STATS_COUNT)) return 1;
  s->position[statistic] = position;
  return 0;
}

LONG StatsGetRow(HWND sheet, LONG statistic, LONG* position, LPSTR name, LONG size) {
  Sheet* s = FindSheet(sheet);
  if (!s || statistic < 0 || statistic >= STATS_COUNT) return 1;
  if (position) *position = s->position[statistic];
  if (name && size > 0) {
    size_t n = std::min(std::strlen(kNames[statistic]), static_cast<size_t>(size - 1));
    std::memcpy(name, kNames[statistic], n);
    name[n] = '\0';
  }
  return 0;
}

LONG StatsFindStatistic(HWND sheet, LPCSTR name) {
  if (!FindSheet(sheet) || !name) return -1;
  for (int i = 0; i < STATS_COUNT; ++i)
    if (std::strcmp(kNames[i], name) == 0) return i;
  return -1;
}

LONG StatsStatisticAt(HWND sheet, LONG position) {
  Sheet* s = FindSheet(sheet);
  if (!s) return STATS_HIDDEN;
  for (int i = 0; i < STATS_COUNT; ++i)
    if (s->position[i] == position && position != STATS_HIDDEN) return i;
  return STATS_HIDDEN;
}

BOOL StatsAttachSheet(HWND sheet, GRIDDATA data) {
  if (!sheet || FindSheet(sheet)) return FALSE;
  Sheet s;
  s.data = data;
  for (int i = 0; i < STATS_COUNT; ++i) s.position[i] = i;
  Sheets()[sheet] = s;
  return TRUE;
}

void StatsDetachSheet(HWND sheet) { Sheets().erase(sheet); }

GRIDDATA StatsSheetData(HWND sheet) {
  Sheet* s = FindSheet(sheet);
  return s ? s->data : 0;
}
