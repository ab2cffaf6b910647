#include "src/equations/KRootFinder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engines/eval/evalf.h"
#include "platform/core/winbase.h"

namespace {

class RootFinder : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(EvalInitialize(GetModuleHandleA(nullptr))); }
  void TearDown() override { EvalRelease(GetModuleHandleA(nullptr)); }
  // A root finder on "f = <equation>" of x.
  static void Prepare(KRootFinder& r, const std::string& equation) {
    r.SetVariableName("x");
    r.m_functionName = "f";
    ASSERT_EQ(r.Compile(("x = 0\r\nf = " + equation + "\r\n").c_str(), 0), 1);
  }
};

TEST_F(RootFinder, RangeStepDefaultsToAFiveHundredth) {
  KRootFinder r;
  r.SetRange(0, 10, 0);
  EXPECT_DOUBLE_EQ(r.GetStep(), 0.02);
  r.SetRange(5, 5, -1);
  EXPECT_EQ(r.GetStep(), 0);
  EXPECT_EQ(r.FindRoots(), 0);
  r.SetRange(0, 1, 0.25);
  EXPECT_EQ(r.GetStep(), 0.25);
}

TEST_F(RootFinder, ScansForSolutionsAndSingularities) {
  const struct {
    const char* equation;
    double start, end, step, target;
    const char* solutions;
    const char* singularities;
  } cases[] = {
      {"x^2 - 1", -2, 2, 0, 0, "-1\r\n1\r\n", ""},
      // Both roots in one interval whose ends lie above the target: the
      // minimum search finds the left one only.
      {"x^2 - 0.000001", -1, 1.3, 0.0046, 0, "-0.001", ""},
      // The pole between two grid points is a singularity, no solution.
      {"1/x", -1, 1.3, 0.0046, 0, "", "SINGULAR"},
      // The target shifts the search; a root on a grid point is listed once.
      {"x + 1", -5, 5, 0.5, 3, "2\r\n", ""},
      // The scan ends at the range end although 500 steps of its width add
      // up to a little less: nothing beyond the end is reported, a root on
      // the end is.
      {"x - 0.3013", -1, 0.3, 0, 0, "", ""},
      {"x - 3.3036", -0.3, 3.3, 0, 0, "", ""},
      {"x - 0.3", -1, 0.3, 0, 0, "0.3", ""},
      // Roots of higher order cross the target but close in slowly: the
      // bracket still holds them when the interpolation gives up (after 100
      // steps it can be 1e-9 wide), and is halved down to the tolerance.
      {"x^3", -1, 1.3, 0.0046, 0, "0", ""},
      {"(x-1)^9", -100, 130, 30, 0, "1", ""},
      // A step far wider than the curve's scale: no root can be told, and
      // the lowest point is not taken for a touching root or a singularity.
      {"x^2 - 4", -1e100, 1e100, 0, 0, "", ""},
      // A range wider than the largest double is still scanned.
      {"x - 1e307", -1.7e308, 1.7e308, 0, 0, "1e307", ""},
      // Roots at the edge of the region where the function is defined,
      // whose grid points fall short of it on the undefined side; a curve
      // that ends off the target has none there, and a crossing between
      // the edge and the interval's other end is found.
      {"sqrt(x)", -1, 1, 0, 0, "0", ""},
      {"sqrt(-x)", -1, 1, 0, 0, "0", ""},
      {"sqrt(x*x - 2)", -3, 3, 0, 0, "-1.4142135623731\r\n1.4142135623731", ""},
      {"sqrt(x) + 1e-8", -1, 1, 0, 0, "", ""},
      {"sqrt(x) - 1e-5", -1, 1, 0, 0, "1e-10", ""},
      {"ln(x)", -1, 2, 0, 0, "1", ""},
      // A steep root is a root whatever the size of its value next to it.
      {"1e20*(x - 1)", -3, 3, 0, 0, "1", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.equation);
    KRootFinder r;
    Prepare(r, c.equation);
    r.m_target = c.target;
    r.SetRange(c.start, c.end, c.step);
    ASSERT_EQ(r.FindRoots(), 1);
    // Roots are found to the rounding of the scan's shifted coordinates.
    std::vector<double> found;
    for (size_t at = 0; at < r.GetSolutions().size(); at = r.GetSolutions().find("\r\n", at) + 2)
      found.push_back(std::stod(r.GetSolutions().substr(at)));
    std::vector<double> expected;
    for (const char* t = c.solutions; *t;) {
      char* end;
      expected.push_back(std::strtod(t, &end));
      t = end;
      while (*t == '\r' || *t == '\n') ++t;
    }
    ASSERT_EQ(found.size(), expected.size()) << r.GetSolutions();
    for (size_t k = 0; k < found.size(); ++k)
      EXPECT_NEAR(found[k], expected[k], 1e-12 * std::max(1.0, std::fabs(expected[k])));
    if (std::string(c.singularities) == "SINGULAR") {
      ASSERT_FALSE(r.GetSingularities().empty());
      EXPECT_LT(std::fabs(std::stod(r.GetSingularities())), 1e-9);
      EXPECT_EQ(r.GetSingularities().find("\r\n"), r.GetSingularities().size() - 2);
    } else {
      EXPECT_EQ(r.GetSingularities(), c.singularities);
    }
  }
}

// Where the curve steps over the target without taking it (int(x) = 0.5 at
// 1), the step is no root: it is listed with the singularities, as a pole
// is, whatever the size of the step.
TEST_F(RootFinder, StepsOverTheTargetAreNoRoots) {
  const struct {
    const char* equation;
    double target;
  } cases[] = {{"int(x)", 0.5}, {"10*int(x)", 5}, {"int(x) + 0.001*x", 0.9}, {"x + int(x)", 1.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.equation);
    KRootFinder r;
    Prepare(r, c.equation);
    r.m_target = c.target;
    r.SetRange(0.5, 1.5, 0);
    ASSERT_EQ(r.FindRoots(), 1);
    EXPECT_EQ(r.GetSolutions(), "");
    ASSERT_FALSE(r.GetSingularities().empty());
    EXPECT_NEAR(std::stod(r.GetSingularities()), 1, 1e-12);
  }
}

// A root where the curve only touches the target: the minimum (maximum)
// search ends within its tolerance of it, where the value is off the target
// by a little; a curve that stays clear of the target has no root.
TEST_F(RootFinder, FindsRootsWhereTheCurveOnlyTouchesTheTarget) {
  const struct {
    const char* equation;
    double start, end, target;
    std::vector<double> roots;
  } cases[] = {
      {"(x-1)^2", -3, 3, 0, {1}},
      {"(x-1)^2 + 5", -3, 3, 5, {1}},
      {"-(x-0.7)^2", -3, 3, 0, {0.7}},
      {"(x-1)^4", -3, 3, 0, {1}},
      {"(x-1000.01)^2", 990, 1010, 0, {1000.01}},
      {"(x-3)^2", -3, 3, 0, {3}},
      {"(x+3)^2", -3, 3, 0, {-3}},
      {"(3*x-0.3)^2", -3, 0.1, 0, {0.1}},
      {"x^2", -1, 1.3, 0, {0}},
      {"x^4", -1e6, 1.3e6, 0, {0}},
      // Near misses.
      {"(x-1)^2 + 1e-3", -3, 3, 0, {}},
      {"(x-1)^2 + 1e-9", -3, 3, 0, {}},
      {"-(x-0.7)^2 - 1e-9", -3, 3, 0, {}},
      {"(x-1000.01)^2 + 1e-6", 990, 1010, 0, {}},
      {"x^2 + 1", -1e10, 1e10, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.equation);
    KRootFinder r;
    Prepare(r, c.equation);
    r.m_target = c.target;
    r.SetRange(c.start, c.end, 0);
    ASSERT_EQ(r.FindRoots(), 1);
    std::vector<double> found;
    for (size_t at = 0; at < r.GetSolutions().size(); at = r.GetSolutions().find("\r\n", at) + 2)
      found.push_back(std::stod(r.GetSolutions().substr(at)));
    ASSERT_EQ(found.size(), c.roots.size()) << r.GetSolutions();
    for (size_t k = 0; k < found.size(); ++k) EXPECT_NEAR(found[k], c.roots[k], 1e-7 * std::max(1.0, std::fabs(c.roots[k])));
    EXPECT_EQ(r.GetSingularities(), "");
  }
}

TEST_F(RootFinder, EvaluatesAndReportsFailures) {
  KRootFinder r;
  r.SetVariableNames("x", "y");
  r.m_functionName = "f";
  ASSERT_EQ(r.Compile("x = 0\r\ny = 0\r\nf = x*y + a\r\na = 0\r\n", 0), 1);
  EXPECT_EQ(r.SetVariable("a", 1), 1);
  EXPECT_EQ(r.Evaluate2(2, 3), 7);
  EXPECT_EQ(r.Evaluate(4), 13);  // y keeps the value last assigned
  r.m_functionName = "nothing";
  EXPECT_TRUE(std::isnan(r.Evaluate(1)));
  EXPECT_EQ(r.Compile("f = (", 0), 0);
}

}  // namespace
