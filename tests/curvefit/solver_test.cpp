/*
 * Checks the least-squares solver, the projection onto linear constraints and the initial-value
 * helpers against answers that can be worked out by hand. The solver tests share one straight-line
 * problem, whose residual and Jacobian callbacks go to the solver with a starting point and
 * constraints. Each constraint is a row of coefficients and an upper bound on their sum of
 * products with the parameters.
 */
#include "engines/curvefit/lsq_solver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engines/curvefit/fit_model.h"

namespace vennora::curvefit {
namespace {

// r_i = a + b t_i - y_i over a few points: one Gauss-Newton step is exact.
struct Line {
  std::vector<double> t{0, 1, 2, 3}, y{1, 3, 5, 7.5};
  // Captures `this`, so a copy of a Line would still read the original's points.
  LsqResidualFn f = [this](const double* th, double* r) {
    for (size_t i = 0; i < t.size(); ++i) r[i] = th[0] + th[1] * t[i] - y[i];
    return true;
  };
  LsqJacobianFn j = [this](const double*, const double*, double* jac) {
    for (size_t i = 0; i < t.size(); ++i) {
      // Stored column by column: the four derivatives by a, then the four by b.
      jac[i] = 1;
      jac[t.size() + i] = t[i];
    }
    return true;
  };
};

TEST(LeastSquares, SolvesALinearProblemToRounding) {
  Line l;
  LsqResult r = SolveLeastSquares(4, 2, {0, 0}, l.f, l.j, {}, LsqOptions{});
  EXPECT_EQ(r.outcome, LsqOutcome::kConverged);
  // The sums of y and t*y are 16.5 and 35.5: a = (14*16.5 - 6*35.5) / 20 = 0.9 and b = (4*35.5 -
  // 6*16.5) / 20 = 2.15.
  EXPECT_NEAR(r.theta[0], 0.9, 1e-14);
  EXPECT_NEAR(r.theta[1], 2.15, 1e-14);
  EXPECT_EQ(r.rank, 2);
  // (J'J)^-1 of the design [1 t]: det 4*14 - 6*6 = 20.
  EXPECT_NEAR(r.covariance[0], 14.0 / 20, 1e-14);
  EXPECT_NEAR(r.covariance[1], -6.0 / 20, 1e-14);
}

TEST(LeastSquares, KeepsToLinearInequalities) {
  Line l;
  // b <= 2 and a + b >= 3.5: the optimum moves onto both.
  std::vector<LsqConstraint> cs = {{{0, 1}, 2}, {{-1, -1}, -3.5}};
  LsqResult r = SolveLeastSquares(4, 2, {0, 0}, l.f, l.j, cs, LsqOptions{});
  EXPECT_EQ(r.outcome, LsqOutcome::kConverged);
  EXPECT_LE(r.theta[1], 2 + 1e-12);
  EXPECT_GE(r.theta[0] + r.theta[1], 3.5 - 1e-12);
  EXPECT_TRUE(r.active[0]);
  // An equality as its two halves: a = 1.5 exactly, b the best given a.
  r = SolveLeastSquares(4, 2, {0, 0}, l.f, l.j, {{{1, 0}, 1.5}, {{-1, 0}, -1.5}}, LsqOptions{});
  EXPECT_EQ(r.outcome, LsqOutcome::kConverged);
  EXPECT_NEAR(r.theta[0], 1.5, 1e-15);
  // With a held at 1.5, b is the sum of t*(y - 1.5), 35.5 - 9 = 26.5, over the sum of t squared,
  // 14.
  EXPECT_NEAR(r.theta[1], 26.5 / 14, 1e-14);
}

TEST(LeastSquares, ReportsContradictionsAndOverflow) {
  Line l;
  std::vector<double> th{0, 0};
  EXPECT_FALSE(ProjectFeasible(th, {{{1, 0}, 1}, {{-1, 0}, -2}}));  // a <= 1, a >= 2
  EXPECT_FALSE(ProjectFeasible(th, {{{0, 0}, -1}}));                // 0 <= -1
  th = {5, 5};
  EXPECT_TRUE(ProjectFeasible(th, {{{1, 0}, 1}}));
  EXPECT_LE(th[0], 1);
  EXPECT_EQ(th[1], 5);
  LsqResult r = SolveLeastSquares(4, 2, {0, 0}, l.f, l.j, {{{1, 0}, 1}, {{-1, 0}, -2}}, LsqOptions{});
  EXPECT_EQ(r.outcome, LsqOutcome::kInfeasible);
  LsqResidualFn bad = [](const double*, double* r) {
    r[0] = std::numeric_limits<double>::infinity();
    // Reports success, so the solver has to notice the infinity itself.
    return true;
  };
  EXPECT_EQ(SolveLeastSquares(1, 1, {1}, bad, l.j, {}, LsqOptions{}).outcome, LsqOutcome::kInitialOverflow);
}

TEST(InitialValueHelpers, ReadPeaksStepsAndLines) {
  std::vector<double> x{0, 1, 2, 3, 4, 5, 6}, peak{0, 1, 4, 9, 4, 1, 0}, step{0, 0, 1, 2, 3, 3, 3};
  EXPECT_EQ(HelperXAtYMax(x, peak), 3);
  // The minimum 0 occurs at x = 0 and x = 1; the first one counts.
  EXPECT_EQ(HelperXAtYMin(x, step), 0);
  // Half of the rise from 0 to 3 is 1.5, midway between the points at x = 2 and x = 3.
  EXPECT_DOUBLE_EQ(HelperX50(x, step), 2.5);
  EXPECT_NEAR(HelperFwhm(x, peak), 1.8, 1e-12);  // 2.1 to 3.9
  EXPECT_DOUBLE_EQ(HelperSlope({1, 2, 3}, {5, 7, 9}), 2);
  EXPECT_DOUBLE_EQ(HelperIntercept({1, 2, 3}, {5, 7, 9}), 3);
  EXPECT_TRUE(std::isnan(HelperSlope({1, 1}, {2, 3})));
  EXPECT_TRUE(std::isnan(HelperXAtYMax({}, {})));
}

}  // namespace
}  // namespace vennora::curvefit
