// The probability routines against Boost.Math as the independent reference,
// with tolerances that follow each method's accuracy.
#include <gtest/gtest.h>

#include <algorithm>
#include <boost/math/distributions/fisher_f.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <boost/math/special_functions/beta.hpp>
#include <boost/math/special_functions/gamma.hpp>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "equations/regression/KDistributions.h"
#include "foundation/KCellValue.h"

namespace {

namespace bm = boost::math;

bool IsMissing(double v) { return std::bit_cast<uint64_t>(v) == ~uint64_t{0}; }

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(Distributions, LogGammaMatchesTheLanczosAccuracy) {
  // The six-term series is good to about 2e-10 absolute for every x > 0.
  for (double x = 0.05; x < 500; x *= 1.07) EXPECT_NEAR(gammln(x), std::lgamma(x), 3e-10) << x;
  for (double x : {0.0, -1.0, -0.5, -kInf}) EXPECT_EQ(gammln(x), 0) << x;
}

TEST(Distributions, IncompleteBetaMatchesReference) {
  // The continued fraction stops at a relative change of 1e-7.
  for (double a : {0.5, 1.0, 2.5, 7.0, 30.0, 200.0})
    for (double b : {0.5, 1.0, 3.0, 12.0, 90.0})
      for (double x = 0.01; x < 1; x += 0.049) {
        const double want = bm::ibeta(a, b, x);
        EXPECT_NEAR(betai(a, b, x), want, 1e-7 * want + 1e-14) << a << " " << b << " " << x;
      }
  struct Case {
    double a, b, x, want;
  } fixed[] = {
      {2, 3, 0, 0}, {2, 3, 1, 1}, {0, 3, 0.5, 0}, {2, 0, 0.5, 0}, {2, 3, -0.1, 0}, {2, 3, 1.1, 0},
  };
  for (const Case& c : fixed) EXPECT_EQ(betai(c.a, c.b, c.x), c.want) << c.a << " " << c.b << " " << c.x;
  EXPECT_EQ(betacf(-1, 2, 0.5), 0);
  EXPECT_EQ(betai(2, 3, std::nan("")), 0);
}

TEST(Distributions, FAndStudentProbabilities) {
  for (double d1 : {1.0, 2.0, 5.0, 20.0})
    for (double d2 : {1.0, 3.0, 10.0, 100.0})
      for (double F : {0.0, 0.01, 0.5, 1.0, 3.0, 10.0, 100.0}) {
        const double want = bm::cdf(bm::complement(bm::fisher_f(d1, d2), F));
        EXPECT_NEAR(FDist(F, d1, d2), want, 2e-7 * want) << F << " " << d1 << " " << d2;
      }
  EXPECT_EQ(FDist(kInf, 2, 10), 0);
  for (double df : {1.0, 2.0, 3.0, 8.0, 25.0, 400.0})
    for (double t : {0.0, 0.3, 1.0, -2.2, 4.0, 15.0}) {
      const double want = 2 * bm::cdf(bm::complement(bm::students_t(df), std::fabs(t)));
      EXPECT_NEAR(StudentDist(t, df), want, 2e-7 * want) << t << " " << df;
    }
  EXPECT_EQ(StudentDist(0, 7), 1);
  EXPECT_EQ(StudentDist(2, 0), 0);
  EXPECT_EQ(StudentDist(2, -3), 0);
}

TEST(Distributions, BadFArgumentsGiveTheMissingValueQuietly) {
  // A poor nonlinear fit can have a residual sum of squares above the total,
  // so F comes out negative: its P value does not exist, and nothing is shown.
  struct Case {
    double F, df1, df2;
  } bad[] = {{-0.5, 2, 10}, {-5, 2, 10}, {-20, 2, 10}, {1, 0, 10}, {1, 2, 0}, {1, -1, 10}, {std::nan(""), 2, 10}};
  for (const Case& c : bad) EXPECT_TRUE(IsMissing(FDist(c.F, c.df1, c.df2))) << c.F << " " << c.df1 << " " << c.df2;
}

TEST(Distributions, NormalTailsAndInverse) {
  const bm::normal_distribution<> nd;
  // Hill's integral is good to about 1e-11 absolute.
  for (double x = -12.9; x < 12.9; x += 0.037) {
    EXPECT_NEAR(NormalTail(x, true), bm::cdf(bm::complement(nd, x)), 1e-11) << x;
    EXPECT_NEAR(NormalCdf(x), bm::cdf(nd, x), 1e-11) << x;
  }
  EXPECT_EQ(NormalTail(0, true), 0.5);
  EXPECT_EQ(NormalTail(13, true), 0);
  EXPECT_EQ(NormalTail(-13, true), 1);
  EXPECT_EQ(alnormu(kInf), 0);
  // Odeh and Evans give the deviate to about 1.5e-8.
  for (double p = 1e-15; p < 1; p = p < 0.01 ? p * 3 : p + 0.0013)
    EXPECT_NEAR(GauInv(p), bm::quantile(nd, p), 2e-8) << p;
  EXPECT_EQ(GauInv(0.5), 0);
  EXPECT_EQ(GauInv(0), 0);
  EXPECT_EQ(GauInv(1), 0);
  EXPECT_EQ(GauInv(-0.2), 0);
  EXPECT_NEAR(GauInv(0.975), 1.959963985, 2e-8);
}

TEST(Distributions, StudentQuantileFollowsHillsAccuracy) {
  struct Band {
    int df;
    double rel;  // closed forms for 1 and 2 degrees of freedom; the series above
  } bands[] = {{1, 1e-9}, {2, 1e-12}, {3, 6e-5}, {4, 3e-5}, {5, 3e-6}, {7, 1e-6}, {10, 1e-6}, {30, 1e-6}, {1000, 1e-6}};
  for (const Band& b : bands)
    for (double P : {0.001, 0.01, 0.05, 0.1, 0.2, 0.5, 0.9, 0.99}) {
      const double want = bm::quantile(bm::complement(bm::students_t(b.df), P / 2));
      EXPECT_NEAR(StudentQuantile(b.df, P), want, b.rel * want) << b.df << " " << P;
    }
  EXPECT_NEAR(StudentQuantile(10, 0.05), 2.228, 5e-4);
  // No residual degrees of freedom: no quantile, rather than a number from the
  // series that means nothing.
  for (double df : {0.0, -1.0, -7.0, 0.5}) EXPECT_TRUE(IsMissing(StudentQuantile(df, 0.05))) << df;
  for (double P : {0.0, -0.1, 1.5}) EXPECT_TRUE(IsMissing(StudentQuantile(5, P))) << P;
}

TEST(Distributions, PowerOfTheCorrelationTest) {
  const bm::normal_distribution<> nd;
  for (int n : {4, 10, 50})
    for (double alpha : {0.01, 0.05, 0.2})
      for (double r : {0.1, 0.5, 0.9}) {
        const double z = bm::quantile(nd, 1 - alpha / 2);
        const double want = bm::cdf(bm::complement(nd, z - std::sqrt(n - 3.0) * std::atanh(r)));
        EXPECT_NEAR(PowCompCorv(n, alpha, r), want, 1e-7) << n << " " << alpha << " " << r;
      }
  EXPECT_EQ(PowCompCorv(10, 0.05, 1.0), 1);
  struct Case {
    int n;
    double alpha, r;
  } bad[] = {{3, 0.05, 0.5}, {10, 0, 0.5}, {10, 2.5, 0.5}, {10, 0.05, 0}, {10, 0.05, -0.3}, {10, 0.05, 1.5},
             {10, 0.05, std::nan("")}, {10, 0.05, kInf}};
  for (const Case& c : bad) EXPECT_EQ(PowCompCorv(c.n, c.alpha, c.r), 0) << c.n << " " << c.alpha << " " << c.r;
}

TEST(Distributions, KolmogorovProbabilityMatchesTheThetaForm) {
  // Q(λ) = 1 - √(2π)/λ Σ exp(-(2k-1)²π²/(8λ²)): a second series for the same
  // function, fast where the alternating one is slow.
  for (double lambda = 0.3; lambda < 3; lambda += 0.05) {
    double s = 0;
    for (int k = 1; k < 50; ++k) s += std::exp(-(2 * k - 1) * (2 * k - 1) * std::numbers::pi * std::numbers::pi / (8 * lambda * lambda));
    const double want = 1 - std::sqrt(2 * std::numbers::pi) / lambda * s;
    EXPECT_NEAR(KolmogorovProbability(lambda), want, 2e-3 * want + 1e-8) << lambda;
  }
  EXPECT_EQ(KolmogorovProbability(0), 1);  // the series never settles there
}

TEST(Distributions, OneSampleKolmogorovTest) {
  double D = -1;
  const double one[] = {0.3};
  EXPECT_EQ(ksone(1, one, 1, &D), 1);
  EXPECT_EQ(D, 0);
  const double data[] = {-1.2, -0.4, 0.1, 0.3, 0.9, 1.7};
  D = -1;
  EXPECT_EQ(ksone(6, data, 0, &D), 1);
  EXPECT_EQ(D, 0);
  // D against Φ(x/s) computed here with Boost; the data are scaled, not centred.
  const double s = 0.8;
  double want = 0;
  for (int j = 0; j < 6; ++j) {
    const double ff = bm::cdf(bm::normal_distribution<>(), data[j] / s);
    want = std::max({want, std::fabs(j / 6.0 - ff), std::fabs((j + 1) / 6.0 - ff)});
  }
  const double p = ksone(6, data, s, &D);
  EXPECT_NEAR(D, want, 1e-10);
  EXPECT_NEAR(p, KolmogorovProbability((std::sqrt(6.0) + 0.12 + 0.11 / std::sqrt(6.0)) * want), 1e-9);
}

TEST(Distributions, SpearmanProbability) {
  for (int n : {0, 3, 6}) EXPECT_EQ(ProbRho(0.5, n), 0) << n;
  // For many points the series is close to the normal approximation
  // 2Q(r√(n-1)); its corrections are of order 1/n.
  for (int n : {60, 200})
    for (double r : {0.05, 0.1, 0.2}) {
      const double want = 2 * bm::cdf(bm::complement(bm::normal_distribution<>(), r * std::sqrt(n - 1.0)));
      EXPECT_NEAR(ProbRho(r, n), want, 0.02) << n << " " << r;
    }
  EXPECT_EQ(ProbRho(0.99, 30), 0);  // not above 0.001
  EXPECT_EQ(ProbRho(1.0, 10), 0);
  const double p0 = ProbRho(0, 12);
  EXPECT_GT(p0, 0.9);
  EXPECT_LE(p0, 2.0);
}

TEST(Distributions, SpearmanProbabilityIsPinned) {
  // The series with its b(0.1033 + 0.3932b) term entering with a minus sign,
  // evaluated in R 4.2 with pnorm for the tail (options(digits = 17)):
  //   prob_rho <- function(r, n, sign = -1) {
  //     js <- n * (n * n - 1) * (1 - abs(r)) / 6
  //     if (js < 32767) { js <- trunc(js); if (js %% 2 != 0) js <- js + 1 }
  //     b <- 1 / n; x <- (6 * (js - 1) * b / (1 / (b * b) - 1) - 1) * sqrt(1 / b - 1); y <- x * x
  //     u <- x * b * (0.2274 + b * (0.2531 + 0.1745 * b) + y * (-0.0758 + sign * b * (0.1033 + 0.3932 * b) -
  //          y * b * (0.0879 + 0.0151 * b - y * (0.0072 - 0.0831 * b + y * b * (0.0131 - 0.00046 * y)))))
  //     f <- min(max(pnorm(x, lower.tail = FALSE) + u / exp(y / 2), 0), 0.9999999)
  //     p <- 2 * (1 - f); if (p > 0.001) p else 0 }
  //   prob_rho(r, n); prob_rho(r, n, +1)
  // The second column (the other sign) differs from the first by 1e-4 to
  // 1e-2 in these cases, far beyond the tolerance.
  struct Case {
    double r;
    int n;
    double want, otherSign;
  } cases[] = {
      {0.1, 7, 0.78097978873685747, 0.78133635984997918},   {0.5, 7, 0.21663649259219309, 0.22852155555355202},
      {0.2, 10, 0.558794793759672, 0.5599080792712412},     {0.45, 12, 0.13628012595569028, 0.14041303841228747},
      {0.20279720279720281, 12, 0.51255456196297255, 0.51351251341257886},
      {0.3, 20, 0.19590283032647893, 0.19707215802734845},  {0.6, 9, 0.076873484988345453, 0.0852882662582235},
      {0.25, 40, 0.11918453621194236, 0.11950269090404309},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(ProbRho(c.r, c.n), c.want, 1e-9) << c.r << " " << c.n;
    EXPECT_NEAR(ProbRho(-c.r, c.n), c.want, 1e-9) << "the sign of r does not matter";
    EXPECT_GT(std::fabs(c.want - c.otherSign), 1e-5);
  }
}

TEST(Distributions, SortsMatchTheStandardSortAndKeepNaNsLast) {
  std::mt19937 rng(7);
  for (int n : {0, 1, 2, 7, 8, 9, 50, 1000, 5000}) {
    std::vector<double> v(n);
    std::uniform_int_distribution<int> pick(0, 20);  // many ties
    for (double& x : v) x = pick(rng) - 10.0;
    if (n > 3) v[n / 2] = MissingValue(), v[1] = std::nan("");
    std::vector<double> want = v;
    std::stable_partition(want.begin(), want.end(), [](double x) { return !std::isnan(x); });
    const auto firstNaN = std::find_if(want.begin(), want.end(), [](double x) { return std::isnan(x); });
    std::sort(want.begin(), firstNaN);
    SortDoubles(n, v.data());
    for (int i = 0; i < n; ++i) {
      if (std::isnan(want[i]))
        EXPECT_TRUE(std::isnan(v[i])) << n << " at " << i;
      else
        EXPECT_EQ(v[i], want[i]) << n << " at " << i;
    }
  }
  // Already sorted and reversed inputs.
  std::vector<double> up(3000), down(3000);
  for (int i = 0; i < 3000; ++i) up[i] = i, down[i] = 3000 - i;
  SortDoubles(3000, up.data());
  SortDoubles(3000, down.data());
  EXPECT_TRUE(std::is_sorted(up.begin(), up.end()));
  EXPECT_TRUE(std::is_sorted(down.begin(), down.end()));
}

TEST(Distributions, RanksAverageTiesAndFollowTheInputOrder) {
  const double values[] = {3.0, 1.0, 4.0, 1.0, 5.0, 9.0, 2.0, 6.0, 5.0};
  const double ranks[] = {4, 1.5, 5, 1.5, 6.5, 9, 3, 8, 6.5};
  std::vector<KRankRecord> r;
  for (int i = 0; i < 9; ++i) r.push_back({values[i], 0, i});
  SortRankRecords(9, r.data());
  for (int i = 1; i < 9; ++i) EXPECT_LE(r[i - 1].value, r[i].value);
  AssignRanks(9, r.data());
  for (int i = 0; i < 9; ++i) EXPECT_EQ(r[i].rank, ranks[i]) << i;
}

}  // namespace
