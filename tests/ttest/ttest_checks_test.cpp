// The t-test's assumption checks and rank tests against independent
// references: P values from R's standalone math library (pwilcox, psignrank,
// pnorm, pf) with statistics worked out separately, textbook examples, and
// for the Lilliefors P quantiles of the statistic from a simulation of
// 400,000 normal samples of each size.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engines/ttest/ttest.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The simulated upper quantiles: P(D >= d) = p for n values.
TEST(TTestChecks, LillieforsProbabilityMatchesSimulation) {
  struct Case {
    double n, d, p, tolerance;
  } cases[] = {
      {5, 0.34318, 0.05, 0.005},  {10, 0.26212, 0.05, 0.005}, {10, 0.24111, 0.10, 0.01},
      {20, 0.19195, 0.05, 0.005}, {20, 0.22375, 0.01, 0.002}, {20, 0.15879, 0.20, 0.02},
      {50, 0.12450, 0.05, 0.005}, {50, 0.08397, 0.50, 0.05},  {150, 0.07302, 0.05, 0.005},
      {150, 0.08514, 0.01, 0.002},
  };
  for (const Case& c : cases) EXPECT_NEAR(TTestLillieforsP(c.d, c.n), c.p, c.tolerance) << c.n << " " << c.d;
  EXPECT_EQ(TTestLillieforsP(0.01, 30), 1);  // no distance at all
  EXPECT_TRUE(std::isnan(TTestLillieforsP(0.3, 4)));
}

TEST(TTestChecks, NormalityStatisticAndItsLimits) {
  const std::vector<double> a{5.1, 4.9, 6.2, kNaN, 5.8, 6.0, 5.5, 5.3};
  double d = 0;
  const double p = TTestNormality(a.data(), a.size(), &d);
  EXPECT_NEAR(d, 0.132846379613981, 1e-12);
  EXPECT_NEAR(p, TTestLillieforsP(d, 7), 1e-15);
  EXPECT_GT(p, TTEST_ALPHA);
  // One far value among equal ones is plainly not normal.
  const std::vector<double> skewed{1, 1, 1, 1, 1, 1, 1, 1, 2, 10};
  EXPECT_LT(TTestNormality(skewed.data(), skewed.size(), &d), 0.001);
  EXPECT_NEAR(d, 0.438163195084118, 1e-12);
  const std::vector<double> four{1, 2, 3, 4}, flat{2, 2, 2, 2, 2};
  EXPECT_TRUE(std::isnan(TTestNormality(four.data(), four.size(), &d)));
  EXPECT_TRUE(std::isnan(d));
  EXPECT_TRUE(std::isnan(TTestNormality(flat.data(), flat.size(), &d)));
}

TEST(TTestChecks, EqualVarianceMatchesReference) {
  struct Case {
    std::vector<double> a, b;
    double f, p;
  } cases[] = {
      {{5.1, 4.9, 6.2, 5.8, 6.0, 5.5, 5.3}, {4.2, 4.8, 5.0, 4.4, 4.6, 5.1}, 0.781097584392645, 0.395711554716098},
      {{1, 2, 3, 4, 5, 6, 7, 8}, {10, 20, 30, 40, 50, 60, 70, 80, 90}, 16.5944975577172, 0.000998237710602294},
  };
  for (const Case& c : cases) {
    double f = 0;
    EXPECT_NEAR(TTestEqualVariance(c.a.data(), c.a.size(), c.b.data(), c.b.size(), &f), c.p, 1e-9);
    EXPECT_NEAR(f, c.f, 1e-10);
  }
  const std::vector<double> one{3}, flat{1, 1}, flat2{4, 4, 4};
  double f = 0;
  EXPECT_TRUE(std::isnan(TTestEqualVariance(one.data(), one.size(), flat2.data(), flat2.size(), &f)));
  EXPECT_TRUE(std::isnan(TTestEqualVariance(flat.data(), flat.size(), flat2.data(), flat2.size(), &f)));
}

TEST(TTestChecks, RankTestsMatchReference) {
  // Exact without ties, by the normal approximation with tied values or
  // zero differences.
  const std::vector<double> permeabilityX{0.80, 0.83, 1.89, 1.04, 1.45, 1.38, 1.91, 1.64, 0.73, 1.46};
  const std::vector<double> permeabilityY{1.15, 0.88, 0.90, 0.74, 1.21};
  double t = 0;
  bool exact = false;
  EXPECT_NEAR(TTestRankSum(permeabilityX.data(), permeabilityX.size(), permeabilityY.data(), permeabilityY.size(),
                           &t, &exact),
              0.254412254412254, 1e-12);
  EXPECT_EQ(t, 90);
  EXPECT_TRUE(exact);

  const std::vector<double> a{5.1, 4.9, 6.2, 5.8, 6.0, 5.5, 5.3}, b{4.2, 4.8, 5.0, 4.4, 4.6, 5.1, kNaN};
  EXPECT_NEAR(TTestRankSum(a.data(), a.size(), b.data(), b.size(), &t, &exact), 0.0100249347103296, 1e-12);
  EXPECT_EQ(t, 67.5);
  EXPECT_FALSE(exact);

  // Hollander and Wolfe's depression scores, as differences x - y.
  const std::vector<double> x{1.83, 0.50, 1.62, 2.48, 1.68, 1.88, 1.55, 3.06, 1.30};
  const std::vector<double> y{0.878, 0.647, 0.598, 2.05, 1.06, 1.29, 1.06, 3.14, 1.29};
  std::vector<double> d;
  for (size_t i = 0; i < x.size(); ++i) d.push_back(x[i] - y[i]);
  EXPECT_NEAR(TTestSignedRank(d.data(), d.size(), &t, &exact), 0.0390625, 1e-12);
  EXPECT_EQ(t, 40);
  EXPECT_TRUE(exact);

  const std::vector<double> tied{1, 0, 2, 1, 0, -2, 2, 2, -1, 3, kNaN};
  EXPECT_NEAR(TTestSignedRank(tied.data(), tied.size(), &t, &exact), 0.154174256723443, 1e-12);
  EXPECT_EQ(t, 28.5);
  EXPECT_FALSE(exact);

  const std::vector<double> zeros{0, 0, kNaN};
  EXPECT_TRUE(std::isnan(TTestSignedRank(zeros.data(), zeros.size(), &t, &exact)));
  EXPECT_TRUE(std::isnan(TTestRankSum(a.data(), a.size(), zeros.data(), 0, &t, &exact)));
}

// The checks open the report; a failed one says the assumptions are not
// met and gives the rank test in their place.
TEST(TTestChecks, ReportStatesTheChecksAndTheRankTest) {
  const std::vector<double> a{5.1, 4.9, 6.2, 5.8, 6.0, 5.5, 5.3}, b{4.2, 4.8, 5.0, 4.4, 4.6, 5.1};
  std::string report = TTestReport(TTestCompute(a.data(), a.size(), b.data(), b.size(), true), "A", "B");
  EXPECT_EQ(report.find("t-test\r\n\r\nNormality Test: Passed (P = "), 0u) << report;
  EXPECT_NE(report.find("\r\nEqual Variance Test: Passed (P = 0.396)\r\n\r\nGroup 1: A"), std::string::npos) << report;
  EXPECT_EQ(report.find("not met"), std::string::npos) << report;

  const std::vector<double> narrow{1, 2, 3, 4, 5, 6, 7, 8}, wide{10, 20, 30, 40, 50, 60, 70, 80, 90};
  report = TTestReport(TTestCompute(narrow.data(), narrow.size(), wide.data(), wide.size(), true), "A", "B");
  EXPECT_NE(report.find("Equal Variance Test: Failed (P < 0.050)\r\n"), std::string::npos) << report;
  EXPECT_NE(report.find("The data fail the equal variance test, so the assumptions of the t-test are not met."),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("Mann-Whitney Rank Sum Test: rank sum of Group 1 = 36, two-tailed P < 0.001 (exact)"),
            std::string::npos)
      << report;

  const std::vector<double> before{1, 1, 1, 1, 1, 1, 1, 1, 2, 10}, after(10, 0.5);
  report = TTestReport(TTestCompute(before.data(), before.size(), after.data(), after.size(), false), "A", "B");
  EXPECT_NE(report.find("Normality Test: Failed (P < 0.050)\r\n"), std::string::npos) << report;
  EXPECT_NE(report.find("Normality of the differences: K-S distance = 0.438, P < 0.001\r\n"), std::string::npos)
      << report;
  EXPECT_EQ(report.find("Equal Variance Test"), std::string::npos) << report;
  EXPECT_NE(report.find("so the assumptions of the paired t-test are not met"), std::string::npos) << report;
  EXPECT_NE(report.find("Wilcoxon Signed Rank Test: sum of the ranks of the positive differences = 55, "
                        "two-tailed P = 0.004 (normal approximation)"),
            std::string::npos)
      << report;

  // Too few numbers to judge: said, and nothing is called a failure.
  const std::vector<double> c{1, 2, 4}, e{2, 3, 3.5, 6};
  report = TTestReport(TTestCompute(c.data(), c.size(), e.data(), e.size(), true), "A", "B");
  EXPECT_NE(report.find("Normality Test: not done (it needs at least 5 numbers with some spread in each group)"),
            std::string::npos)
      << report;
  EXPECT_EQ(report.find("not met"), std::string::npos) << report;

  // One group checked and the other not: the one not checked is named, the
  // checked one keeps its own result.
  const std::vector<double> five{1, 2, 4, 4.5, 7};
  report = TTestReport(TTestCompute(five.data(), five.size(), c.data(), c.size(), true), "A", "B");
  EXPECT_NE(report.find("Normality Test: not done (Group 2 does not have at least 5 numbers with some spread)"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("Group 1: A\r\n"), std::string::npos) << report;
  EXPECT_NE(report.find("    Normality: K-S distance = "), std::string::npos) << report;
  report = TTestReport(TTestCompute(c.data(), c.size(), five.data(), five.size(), true), "A", "B");
  EXPECT_NE(report.find("not done (Group 1 does not have at least 5 numbers with some spread)"), std::string::npos)
      << report;
}

}  // namespace
