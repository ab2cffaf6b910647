// The checks of a t-test's assumptions (normality, equal variance) and the
// rank tests offered when they are not met.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engines/colstats/colstats.h"
#include "engines/ttest/ttest.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Below this size (each group, or the pairs) rank-test P values are exact
// when there are no ties.
constexpr size_t kExactBelow = 50;

std::vector<double> Numbers(const double* values, size_t count) {
  std::vector<double> out;
  out.reserve(count);
  for (size_t i = 0; i < count; ++i)
    if (!std::isnan(values[i])) out.push_back(values[i]);
  return out;
}

double NormalCdf(double z) { return 0.5 * std::erfc(-z / std::sqrt(2.0)); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Mid-ranks (from 1) of the values, and the tie term sum(t^3 - t) over the
// groups of equal values.
std::vector<double> Ranks(const std::vector<double>& values, double* ties) {
  const size_t n = values.size();
  std::vector<size_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return values[a] < values[b]; });
  std::vector<double> rank(n);
  *ties = 0;
  for (size_t i = 0; i < n;) {
    size_t j = i + 1;
    while (j < n && values[order[j]] == values[order[i]]) ++j;
    const double mid = (static_cast<double>(i + 1) + static_cast<double>(j)) / 2;
    for (size_t k = i; k < j; ++k) rank[order[k]] = mid;
    const double t = static_cast<double>(j - i);
    *ties += t * t * t - t;
    i = j;
  }
  return rank;
}

// Two-sided P of a statistic with the counts of its exact distribution over
// 0..counts.size()-1 (symmetric about its mean).
double ExactTwoSided(const std::vector<double>& counts, double statistic) {
  double total = 0, below = 0, above = 0;
  for (size_t s = 0; s < counts.size(); ++s) {
    total += counts[s];
    if (static_cast<double>(s) <= statistic + 1e-9) below += counts[s];
    if (static_cast<double>(s) >= statistic - 1e-9) above += counts[s];
  }
  return std::min(1.0, 2 * std::min(below, above) / total);
}

// Two-sided P of the normal approximation with a continuity correction.
double NormalTwoSided(double statistic, double mean, double variance) {
  if (!(variance > 0)) return kNaN;
  double shift = statistic - mean;
  shift -= shift > 0 ? 0.5 : shift < 0 ? -0.5 : 0;
  const double z = shift / std::sqrt(variance);
  return std::min(1.0, 2 * NormalCdf(-std::fabs(z)));
}

}  // namespace

double TTestLillieforsP(double d, double n) {
  if (!(n >= 5) || std::isnan(d)) return kNaN;
  // Dallal and Wilkinson's approximation, for n over 100 through the
  // statistic scaled to n = 100.
  double kd = d, nd = n;
  if (n > 100) {
    kd = d * std::pow(n / 100, 0.49);
    nd = 100;
  }
  double p = std::exp(-7.01256 * kd * kd * (nd + 2.78019) + 2.99587 * kd * std::sqrt(nd + 2.78019) - 0.122119 +
                      0.974598 / std::sqrt(nd) + 1.67997 / nd);
  if (p <= 0.1) return p;
  // Above 0.1, Stephens' modified statistic and his fitted tail.
  const double k = (std::sqrt(n) - 0.01 + 0.85 / std::sqrt(n)) * d;
  if (k <= 0.302) return 1;
  if (k <= 0.5) p = 2.76773 - 19.828315 * k + 80.709644 * k * k - 138.55152 * k * k * k + 81.218052 * k * k * k * k;
  else if (k <= 0.9)
    p = -4.901232 + 40.662806 * k - 97.490286 * k * k + 94.029866 * k * k * k - 32.355711 * k * k * k * k;
  else if (k <= 1.31) p = 6.198765 - 19.23777 * k + 18.481305 * k * k - 5.128098 * k * k * k;
  else p = 0;
  return std::clamp(p, 0.0, 1.0);
}

double TTestNormality(const double* values, size_t count, double* statistic) {
  if (statistic) *statistic = kNaN;
  std::vector<double> x = Numbers(values, count);
  const size_t n = x.size();
  if (n < TTEST_NORMALITY_MIN) return kNaN;
  std::sort(x.begin(), x.end());
  double mean = 0;
  for (double v : x) mean += v;
  mean /= static_cast<double>(n);
  double ss = 0;
  for (double v : x) ss += (v - mean) * (v - mean);
  const double s = std::sqrt(ss / static_cast<double>(n - 1));
  if (!(s > 0) || !std::isfinite(s)) return kNaN;
  double d = 0;
  for (size_t i = 0; i < n; ++i) {
    const double f = NormalCdf((x[i] - mean) / s);
    d = std::max({d, static_cast<double>(i + 1) / static_cast<double>(n) - f,
                  f - static_cast<double>(i) / static_cast<double>(n)});
  }
  if (statistic) *statistic = d;
  return TTestLillieforsP(d, static_cast<double>(n));
}

double TTestEqualVariance(const double* first, size_t firstCount, const double* second, size_t secondCount,
                          double* statistic) {
  if (statistic) *statistic = kNaN;
  std::vector<double> g[2] = {Numbers(first, firstCount), Numbers(second, secondCount)};
  if (g[0].size() < 2 || g[1].size() < 2) return kNaN;
  // Brown and Forsythe: a one-way analysis of variance of the absolute
  // deviations from each group's median.
  double mean[2], total = 0, within = 0;
  for (std::vector<double>& v : g) {
    const double median = Median(v);
    for (double& x : v) x = std::fabs(x - median);
  }
  for (int i = 0; i < 2; ++i) {
    double sum = 0;
    for (double x : g[i]) sum += x;
    mean[i] = sum / static_cast<double>(g[i].size());
    total += sum;
    for (double x : g[i]) within += (x - mean[i]) * (x - mean[i]);
  }
  const double n = static_cast<double>(g[0].size() + g[1].size());
  total /= n;
  double between = 0;
  for (int i = 0; i < 2; ++i) between += static_cast<double>(g[i].size()) * (mean[i] - total) * (mean[i] - total);
  if (!(within > 0)) return kNaN;
  const double f = between / (within / (n - 2));
  if (statistic) *statistic = f;
  // F with one degree of freedom above is the square of t.
  return std::clamp(1 - StatsStudentTProbability(std::sqrt(f), n - 2), 0.0, 1.0);
}

double TTestRankSum(const double* first, size_t firstCount, const double* second, size_t secondCount,
                    double* rankSum, bool* exact) {
  if (rankSum) *rankSum = kNaN;
  if (exact) *exact = false;
  const std::vector<double> a = Numbers(first, firstCount), b = Numbers(second, secondCount);
  const size_t n1 = a.size(), n2 = b.size();
  if (!n1 || !n2) return kNaN;
  std::vector<double> all(a);
  all.insert(all.end(), b.begin(), b.end());
  double ties = 0;
  const std::vector<double> rank = Ranks(all, &ties);
  double t = 0;
  for (size_t i = 0; i < n1; ++i) t += rank[i];
  if (rankSum) *rankSum = t;
  const double u = t - static_cast<double>(n1 * (n1 + 1)) / 2;
  if (ties == 0 && n1 < kExactBelow && n2 < kExactBelow) {
    if (exact) *exact = true;
    // ways[k][s]: the ways k of the ranks taken so far sum, less
    // 1 + ... + k, to s (that is, U).
    const size_t maxU = n1 * n2;
    std::vector<std::vector<double>> ways(n1 + 1, std::vector<double>(maxU + 1, 0));
    ways[0][0] = 1;
    for (size_t r = 1; r <= n1 + n2; ++r)
      for (size_t k = std::min(r, n1); k >= 1; --k) {
        // Taking rank r as the k-th of the group adds r - k to U.
        const size_t add = r - k;
        for (size_t s = maxU; s + 1 > add; --s) ways[k][s] += ways[k - 1][s - add];
      }
    return ExactTwoSided(ways[n1], u);
  }
  const double en1 = static_cast<double>(n1), en2 = static_cast<double>(n2), n = en1 + en2;
  return NormalTwoSided(u, en1 * en2 / 2, en1 * en2 / 12 * ((n + 1) - ties / (n * (n - 1))));
}

double TTestSignedRank(const double* differences, size_t count, double* positiveRanks, bool* exact) {
  if (positiveRanks) *positiveRanks = kNaN;
  if (exact) *exact = false;
  std::vector<double> d;
  bool zeros = false;
  for (double x : Numbers(differences, count)) {
    if (x != 0) d.push_back(x);
    else zeros = true;
  }
  const size_t n = d.size();
  if (!n) return kNaN;
  std::vector<double> magnitude(n);
  for (size_t i = 0; i < n; ++i) magnitude[i] = std::fabs(d[i]);
  double ties = 0;
  const std::vector<double> rank = Ranks(magnitude, &ties);
  double v = 0;
  for (size_t i = 0; i < n; ++i)
    if (d[i] > 0) v += rank[i];
  if (positiveRanks) *positiveRanks = v;
  const double en = static_cast<double>(n);
  if (ties == 0 && !zeros && n < kExactBelow) {
    if (exact) *exact = true;
    // ways[s]: the subsets of the ranks 1..n summing to s.
    const size_t maxV = n * (n + 1) / 2;
    std::vector<double> ways(maxV + 1, 0);
    ways[0] = 1;
    for (size_t r = 1; r <= n; ++r)
      for (size_t s = maxV; s >= r; --s) ways[s] += ways[s - r];
    return ExactTwoSided(ways, v);
  }
  return NormalTwoSided(v, en * (en + 1) / 4, en * (en + 1) * (2 * en + 1) / 24 - ties / 48);
}
