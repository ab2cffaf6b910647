/*
 * Computes the probabilities, quantiles and residual tests of a regression report. The log gamma
 * function feeds the incomplete beta function, whose continued fraction gives the F and t
 * probabilities; the normal tail and its inverse serve the t quantile, the power of a correlation
 * and the Kolmogorov-Smirnov test. Two tests read worksheet columns: residuals (column 3) for
 * normality, and the sizes of predicted values (column 4) and residuals, ranked and correlated,
 * for constant variance. Both sort their own copies first, as the later steps need ascending data.
 * Unusable input gives a fixed answer (0, 1, -1 or the missing value, by function).
 */
#include "equations/regression/KDistributions.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

#include "equations/regression/KStatCells.h"

using namespace statcells;

namespace {

constexpr double kHalfPi = 1.5707963268;  // the constant the quantile was tuned with

// Orders doubles ascending with every NaN after every number, so that a missing
// residual can never send the sort outside its range.
inline bool Before(double a, double b) {
  // Two NaNs compare as equal, so the order stays consistent for the sort.
  if (std::isnan(a)) return false;
  if (std::isnan(b)) return true;
  return a < b;
}
inline bool Before(const KRankRecord& a, const KRankRecord& b) { return Before(a.value, b.value); }

// Quicksort with a pseudo-random partition element taken from a small
// congruential sequence, an explicit stack of pending ranges (the larger part is
// pushed, the smaller done first, so the stack stays logarithmic) and straight
// insertion for ranges of at most seven elements.
template <typename T>
void QuickSort(int32_t n, T* a) {
  if (n < 2 || !a) return;
  constexpr int64_t kSmall = 7;
  std::vector<std::pair<int64_t, int64_t>> pending;
  int64_t l = 0, r = n - 1;
  int64_t seed = 0;
  for (;;) {
    if (r - l + 1 <= kSmall) {
      for (int64_t j = l + 1; j <= r; ++j) {
        T v = a[j];
        int64_t i = j - 1;
        // The bound is tested before the element is read, so a[l-1] is never compared.
        while (i >= l && Before(v, a[i])) {
          a[i + 1] = a[i];
          --i;
        }
        a[i + 1] = v;
      }
      if (pending.empty()) return;
      std::tie(l, r) = pending.back();
      pending.pop_back();
      continue;
    }
    const int64_t len = r - l + 1;
    // The seed stays within 0..7874, so the offset is below len. The first seed is 1663: a range
    // of 100 elements takes offset 166300 / 7875 = 21.
    seed = (211 * seed + 1663) % 7875;
    std::swap(a[l], a[l + (len * seed) / 7875]);
    const T pivot = a[l];
    // Hoare partition on a[l+1..r] around the pivot held at a[l]; both scans are
    // bounded by the range so that no ordering quirk can run past it.
    int64_t i = l, j = r + 1;
    for (;;) {
      // Both scans also stop at elements equal to the pivot, so a long run of equal values is
      // split near its middle instead of falling to one side.
      do ++i; while (i <= r && Before(a[i], pivot));
      do --j; while (j > l && Before(pivot, a[j]));
      if (i >= j) break;
      std::swap(a[i], a[j]);
    }
    // j now stands on the last element not greater than the pivot, or on l itself, so this swap
    // puts the pivot in its final place and neither part needs it again.
    std::swap(a[l], a[j]);
    // a[l..j-1] ≤ pivot = a[j] ≤ a[j+1..r]
    const int64_t leftLen = j - l, rightLen = r - j;
    if (leftLen > rightLen) {
      pending.emplace_back(l, j - 1);
      l = j + 1;
    } else {
      pending.emplace_back(j + 1, r);
      r = j - 1;
    }
    // The stack cannot be empty here: the larger part was pushed just above.
    if (l > r) {  // an empty smaller part: take the next pending range
      std::tie(l, r) = pending.back();
      pending.pop_back();
    }
  }
}

// Exact two-sided P of Spearman's correlation for four points: the share of the
// 24 orderings whose |rho| is at least r.
double ExactRhoProbability4(double r) {
  int perm[4] = {0, 1, 2, 3};
  int atLeast = 0, total = 0;
  do {
    double d2 = 0;
    for (int i = 0; i < 4; ++i) d2 += double(perm[i] - i) * double(perm[i] - i);
    // 60 is n(n² - 1) for n = 4. With r = 1 only the identical and the reversed ordering count (d2
    // = 0 and 20), giving 2/24 = 0.083.
    const double rho = std::fabs(1.0 - 6.0 * d2 / 60.0);
    // The tolerance keeps an ordering whose rho equals r apart from rounding.
    if (rho >= r - 1e-12) ++atLeast;
    ++total;
  } while (std::next_permutation(perm, perm + 4));
  return double(atLeast) / double(total);
}

}  // namespace

double gammln(double x) {
  // Written as a negation so that NaN is refused together with zero and negative arguments.
  if (!(x > 0)) return 0;
  static const double c[6] = {76.18009173, -86.50532033, 24.01409822, -1.231739516, 0.00120858003, -0.00000536382};
  const double y = x - 1.0;
  double tmp = y + 5.5;
  tmp -= (y + 0.5) * std::log(tmp);
  double ser = 1.0;
  for (int j = 0; j < 6; ++j) ser += c[j] / (y + (j + 1));
  if (!(ser > 0)) return 0;
  return std::log(2.50662827465 * ser) - tmp;
}

// Each pass adds an even and an odd step of the continued fraction, then divides by bpp so that
// the terms cannot grow without bound. It ends when the value changes by less than 1e-7
// relatively; 0 means arguments out of range or no convergence in 1000 passes.
double betacf(double a, double b, double x) {
  if (!(a > 0) || !(b > 0) || !(x >= 0) || !(x <= 1)) return 0;
  const double qab = a + b, qap = a + 1.0, qam = a - 1.0;
  double am = 1, bm = 1, az = 1;
  double bz = 1.0 - qab * x / qap;
  for (int m = 1; m <= 1000; ++m) {
    const double em = m, tem = em + em;
    double d = em * (b - em) * x / ((qam + tem) * (a + tem));
    const double ap = az + d * am;
    const double bp = bz + d * bm;
    d = -(a + em) * (qab + em) * x / ((a + tem) * (qap + tem));
    const double app = ap + d * az;
    const double bpp = bp + d * bz;
    const double aold = az;
    am = ap / bpp;
    bm = bp / bpp;
    az = app / bpp;
    bz = 1.0;
    if (std::fabs((az - aold) / az) < 1e-7) return az;
  }
  return 0;
}

double betai(double a, double b, double x) {
  if (!(a > 0) || !(b > 0) || !(x >= 0) || !(x <= 1)) return 0;
  double bt = 0;
  // At x = 0 or 1 the logarithms would be infinite; bt stays 0 and the branches below give exactly
  // 0 or 1.
  if (x > 1e-120 && 1.0 - x > 1e-120)
    bt = std::exp(gammln(a + b) - gammln(a) - gammln(b) + a * std::log(x) + b * std::log(1.0 - x));
  // Uses I_x(a,b) = 1 - I_(1-x)(b,a), because the fraction converges quickly only below this
  // threshold. For a = 2 and b = 0.5 the switch is at 3 / 4.5 = 0.667.
  if (x >= (a + 1.0) / (a + b + 2.0)) return 1.0 - bt * betacf(b, a, 1.0 - x) / b;
  return bt * betacf(a, b, x) / a;
}

// Upper-tail probability: F = 0 gives w = 1 and P = 1, and a large F drives w and P towards 0. A
// negative F or a NaN fails the range test and gives the missing value.
double FDist(double F, double df1, double df2) {
  const double w = df2 / (df2 + df1 * F);
  if (df2 > 0 && df1 > 0 && w >= 0 && w <= 1) return betai(df2 / 2.0, df1 / 2.0, w);
  return MissingValue();
}

// Two-sided, since only t² enters. For t = 1 and df = 1, w is 0.5 and so is P.
double StudentDist(double t, double df) {
  const double w = df / (df + t * t);
  if (df > 0 && w >= 0 && w <= 1) return betai(df / 2.0, 0.5, w);
  return 0;
}

// Upper tail for z of zero or more; NormalTail mirrors negative arguments before calling.
double alnormu(double z) {
  if (z > 12.96) return 0;
  const double y = z * z / 2.0;
  if (z <= 1.28) {
    return 0.5 - z * (0.398942280444 -
                      0.399903438504 * y /
                          (y + 5.75885480458 - 29.8213557808 / (y + 2.62433121679 + 48.6959930692 / (y + 5.92885724438))));
  }
  const double den =
      z - 3.8052e-8 +
      1.00000615302 /
          (z + 0.000398064894 +
           1.98615381364 /
               (z - 0.151679116635 +
                5.29330324926 / (z + 4.8385912808 - 15.1508972451 / (z + 0.742380924027 + 30.789933034 / (z + 3.99019417011)))));
  if (std::fabs(den) < 1e-50) return 0;
  return 0.398942280385 * std::exp(-y) / den;
}

// The tail on the far side of x is returned directly, not as 1 minus a number near 1, so small
// probabilities keep their digits.
double NormalTail(double x, bool upper) {
  if (x >= 0) return upper ? alnormu(x) : 1.0 - alnormu(x);
  const double q = alnormu(std::fabs(x));
  return upper ? 1.0 - q : q;
}

double NormalCdf(double x) { return NormalTail(x, false); }

// Works on the smaller tail q and restores the sign at the end: p = 0.975 gives q = 0.025, t =
// 2.716 and about 1.96. A tail below 1e-20, p outside 0..1 and NaN all give 0.
double GauInv(double p) {
  if (p == 0.5) return 0;
  const double q = std::min(p, 1.0 - p);
  if (!(q >= 1e-20)) return 0;
  const double t = std::sqrt(std::log(1.0 / (q * q)));
  const double den =
      0.099348462606 + t * (0.588581570495 + t * (0.531103462366 + t * (0.10353775285 + 0.0038560700634 * t)));
  if (den < 1e-20) return 0;
  const double z =
      t + (-0.322232431088 + t * (-1.0 + t * (-0.342242088547 + t * (-0.0204231210245 - 0.0000453642210148 * t)))) / den;
  return p > 0.5 ? z : -z;
}

// P is two-sided: the result is the t whose absolute value is exceeded with probability P, the
// inverse of StudentDist. For df = 2 and P = 0.05 it is 4.303.
double StudentQuantile(double df, double P) {
  // Without residual degrees of freedom there is no t distribution; the series
  // below would still produce a number, so refuse it here.
  if (!(df >= 1) || !(P > 0) || !(P <= 1)) return MissingValue();
  // Truncation only selects the branch; the series below uses df with its fraction.
  const double n = std::trunc(df);
  if (n == 1) return std::cos(P * kHalfPi) / std::sin(P * kHalfPi);
  if (n == 2) return std::sqrt(2.0 / (P * (2.0 - P)) - 2.0);
  const double a = 1.0 / (df - 0.5);
  const double b = 48.0 / (a * a);
  double c = ((20700.0 * a / b - 98.0) * a - 16.0) * a + 96.36;
  const double d = ((94.5 / (b + c) - 3.0) / b + 1.0) * std::sqrt(a * kHalfPi) * df;
  double y = std::pow(d * P, 2.0 / df);
  if (y > 0.05) {
    // x is the lower-tail quantile, zero or negative, and the odd powers of x below depend on that
    // sign.
    const double x = GauInv(P / 2.0);
    y = x * x;
    if (n < 5) c += 0.3 * (df - 4.5) * (x + 0.6);
    c = (((0.05 * d * x - 5.0) * x - 7.0) * x - 2.0) * x + b + c;
    y = (((((0.4 * y + 6.3) * y + 36.0) * y + 94.5) / c - y - 3.0) / b + 1.0) * x;
    y = a * y * y;
    // For small y, exp(y) - 1 would lose digits by cancellation, so two terms of its series are
    // used.
    y = y > 0.002 ? std::exp(y) - 1.0 : y + y * y / 2.0;
  } else {
    y = ((1.0 / (((df + 6.0) / (df * y) - 0.089 * d - 0.822) * (df + 2.0) * 3.0) + 0.5 / (df + 4.0)) * y - 1.0) *
            (df + 1.0) / (df + 2.0) +
        1.0 / y;
  }
  return std::sqrt(df * y);
}

// Power by Fisher's z transformation, for a two-sided alpha but counting only the tail on the side
// of r. With n = 28, r = 0.5 and alpha = 0.05 it is the upper tail of 1.96 - 5 * 0.549 = -0.79,
// about 0.78. At r = 1 the logarithm is infinite and the power 1.
double PowCompCorv(int32_t n, double alpha, double r) {
  if (!(r > 0) || r > 1 || !(alpha > 0) || alpha > 2 || n < 4) return 0;
  const double z = GauInv(1.0 - alpha / 2.0);
  const double ar = std::fabs(r);
  return NormalTail(z - std::sqrt(double(n) - 3.0) * 0.5 * std::log((1.0 + ar) / (1.0 - ar)), true);
}

double KolmogorovProbability(double lambda) {
  const double a2 = -2.0 * lambda * lambda;
  double sum = 0, fac = 2, previous = 0;
  for (int j = 1; j <= 100; ++j) {
    const double term = fac * std::exp(a2 * j * j);
    sum += term;
    // The alternating terms must shrink quickly. For lambda near 0 they hardly do, the loop runs
    // out and the probability is 1.
    if (std::fabs(term) <= 0.001 * previous || std::fabs(term) <= 1e-8 * sum) return sum;
    fac = -fac;
    previous = std::fabs(term);
  }
  return 1.0;
}

// Data must be ascending. Values are divided by s but not centred, so the comparison is with a
// normal distribution of mean 0.
double ksone(int32_t n, const double* data, double s, double* D) {
  double d = 0;
  if (D) *D = 0;
  if (n <= 1 || !(s > 0) || !data) return 1.0;
  double fo = 0;
  for (int32_t j = 1; j <= n; ++j) {
    const double fn = double(j) / n;
    const double ff = NormalCdf(data[j - 1] / s);
    // The empirical distribution jumps at each point, so the distance is taken both before (fo)
    // and after (fn) the step.
    const double dt = std::max(std::fabs(fo - ff), std::fabs(fn - ff));
    if (dt > d) d = dt;
    fo = fn;
  }
  if (D) *D = d;
  const double en = std::sqrt(double(n));
  return KolmogorovProbability((en + 0.12 + 0.11 / en) * d);
}

double ResidualNormalityTest(int32_t n, KDataTable* table, double* D) {
  if (D) *D = 0;
  if (n < 2 || !table) return 0;
  std::vector<double> r(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) r[i] = ReadNumber(table, 3, i);
  SortDoubles(n, r.data());
  double sum = 0, sum2 = 0;
  for (double v : r) {
    sum += v;
    sum2 += v * v;
  }
  const double mean = sum / n;
  const double s = std::sqrt((sum2 - n * mean * mean) / (n - 1));
  // Also false when s is NaN, from a missing residual or a variance rounded below zero; the result
  // is then 0 and D stays 0.
  if (s > kMachineEpsilon) return ksone(n, r.data(), s, D);
  return 0;
}

double ProbRho(double r, int32_t n) {
  if (n < 7) return 0;
  const double en = n;
  // Recovers the sum of squared rank differences from |r|: n = 10 and |r| = 0.6 give 990 * 0.4 / 6
  // = 66. Without ties that sum is always even, so a truncated odd value is raised by one.
  double js = en * (en * en - 1.0) * (1.0 - std::fabs(r)) / 6.0;
  if (js < 32767) {
    js = std::trunc(js);
    if (std::fmod(js, 2.0) != 0) js += 1.0;
  }
  const double b = 1.0 / en;
  const double x = (6.0 * (js - 1.0) * b / (1.0 / (b * b) - 1.0) - 1.0) * std::sqrt(1.0 / b - 1.0);
  const double y = x * x;
  // The b(0.1033 + 0.3932b) term enters with a minus sign, as the report
  // tables were produced with it.
  const double u =
      x * b *
      (0.2274 + b * (0.2531 + 0.1745 * b) +
       y * (-0.0758 - b * (0.1033 + 0.3932 * b) -
            y * b * (0.0879 + 0.0151 * b - y * (0.0072 - 0.0831 * b + y * b * (0.0131 - 0.00046 * y)))));
  // As |r| is used, x is usually negative and f close to 1; the two-sided P is twice the
  // remainder. Values of 0.001 or less are returned as 0.
  double f = NormalTail(x, true) + u / std::exp(y / 2.0);
  if (f <= 0) f = 0;
  if (f >= 1) f = 0.9999999;
  const double p = 2.0 * (1.0 - f);
  return p > 0.001 ? p : 0;
}

double HomoscedNew(int32_t n, KDataTable* table) {
  if (n <= 0 || !table) return 0;
  std::vector<KRankRecord> predicted(static_cast<size_t>(n)), residual(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    // The row index travels with the value, so that AssignRanks can return each rank to its row
    // after sorting.
    predicted[i] = {std::fabs(ReadNumber(table, 4, i)), 0, i};
    residual[i] = {std::fabs(ReadNumber(table, 3, i)), 0, i};
  }
  SortRankRecords(n, predicted.data());
  AssignRanks(n, predicted.data());
  SortRankRecords(n, residual.data());
  AssignRanks(n, residual.data());
  double sumD2 = 0;
  for (int32_t i = 0; i < n; ++i) {
    const double d = predicted[i].rank - residual[i].rank;
    sumD2 += d * d;
  }
  const double en = n;
  const double r = std::fabs(1.0 - 6.0 * sumD2 / (en * en * en - en));
  if (n < 4) return -1;
  if (n == 4) return ExactRhoProbability4(r);
  // Five and six points use fixed steps instead of the series: at n = 6, r = 0.9 gives 0.04.
  if (n == 5) return r == 1 ? 0.016 : 0.05;
  if (n == 6) {
    if (r < 0.829) return 0.06;
    if (r < 0.886) return 0.058;
    if (r < 0.943) return 0.04;
    if (r < 1) return 0.02;
    return 0.008;
  }
  return ProbRho(r, n);
}

void SortDoubles(int32_t n, double* values) { QuickSort(n, values); }

void SortRankRecords(int32_t n, KRankRecord* records) { QuickSort(n, records); }

// Needs records sorted by value. Ranks first overwrite the values, then go to the record indexed
// by position, so afterwards records[i].rank belongs to row i while value and position remain in
// sorted order. Values 2, 5, 5, 9 get ranks 1, 2.5, 2.5, 4. NaNs never equal each other, so each
// gets a rank of its own.
void AssignRanks(int32_t n, KRankRecord* records) {
  if (n <= 0 || !records) return;
  int32_t j = 0;
  while (j < n) {
    int32_t end = j + 1;
    while (end < n && records[end].value == records[j].value) ++end;
    // Positions j..end-1 hold equal values: each gets the mean of ranks j+1..end.
    const double rank = 0.5 * (double(j + 1) + double(end));
    // Written only once the end of the run is known, because the search compares against
    // records[j].value.
    for (int32_t k = j; k < end; ++k) records[k].value = rank;
    j = end;
  }
  for (int32_t k = 0; k < n; ++k) {
    const int32_t pos = records[k].position;
    if (pos >= 0 && pos < n) records[pos].rank = records[k].value;
  }
}
