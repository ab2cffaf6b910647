#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <string>

#include "engines/curvefit/curvefit.h"
#include "engines/eval/evalf.h"
#include "engines/eval/expression.h"
#include "engines/eval/griddata.h"
#include "engines/grid/grid.h"
#include "platform/core/locale.h"
#include "platform/core/winuser.h"
#include "tests/curvefit/test_support.h"

namespace vennora::curvefit {
namespace {

using testing::EngineFixture;

constexpr const char* kDecay =
    "[Variables]\n"
    "x = col(1)\n"
    "y = col(2)\n"
    "[Initial Parameters]\n"
    "a = 1\n"
    "b = 1 ' a guess\n"
    "[Equation]\n"
    "f = a*exp(-b*x)\n"
    "fit f to y\n"
    "[Constraints]\n"
    "[Options]\n";

// y = 3 exp(-0.4 x) with a small alternating disturbance.
void DecayData(EngineFixture& f, int n = 20) {
  std::vector<double> x, y;
  for (int i = 0; i < n; ++i) {
    x.push_back(i * 0.5);
    y.push_back(3 * std::exp(-0.4 * i * 0.5) + ((i % 2) ? 1e-3 : -1e-3));
  }
  f.cols.columns = {x, y};
}

TEST(CurveFitEngine, FitsAndPublishesParametersByName) {
  EngineFixture f;
  DecayData(f);
  f.SetText(kDecay);
  ASSERT_EQ(CfParse(f.e), 0) << CfGetErrorText(f.e);
  ASSERT_EQ(f.Fit(), 0) << CfGetErrorText(f.e);
  EXPECT_EQ(f.Statuses(), std::vector<int>{kStatusConverged});
  EXPECT_EQ(CfGetFitError(f.c), 0);
  EXPECT_NEAR(f.Param(0), 3, 2e-3);
  EXPECT_NEAR(f.Param(1), 0.4, 1e-3);
  EXPECT_GT(f.c->rSquare, 0.9999);
  EXPECT_NEAR(f.c->norm * f.c->norm, f.c->sumOfSquares, 1e-15);
  EXPECT_EQ(CfGetObservationCount(f.e), 20);
  EXPECT_EQ(CfGetDegreesOfFreedom(f.e), 18);
  // Residual = observed - predicted; derivative and covariance are there.
  EXPECT_NEAR(CfGetObserved(f.e, 3, 0) - CfGetPredicted(f.e, 3), 1e-3, 5e-4);
  EXPECT_NEAR(CfGetDerivative(f.e, 0, 0), 1.0, 1e-12);  // df/da at x = 0
  EXPECT_GT(CfGetCovariance(f.e, 0, 0), 0);
  EXPECT_DOUBLE_EQ(CfGetCovariance(f.e, 0, 1), CfGetCovariance(f.e, 1, 0));
  EXPECT_NEAR(CfGetParameterStdError(f.e, 1), f.c->stdErrors[1], 1e-18);
  double a = 0;
  ASSERT_EQ(EvalGetGlobalVariable("a", &a), 0);
  EXPECT_EQ(a, f.Param(0));
}

TEST(CurveFitEngine, NamesCountsAndSectionsThroughTheOrdinals) {
  EngineFixture f;
  f.SetText(
      "[Variables]\nx = col(1)\ny = col(2)\nz = col(3)\nw = col(4)\n[Initial Parameters]\np = 1\nq = 2\n"
      "[Equation]\ng = p*x\nf = g + q*y\nfit f to z with weight w\n[Constraints]\np > 0\n[Options]\n");
  ASSERT_EQ(CfParse(f.e), 0) << CfGetErrorText(f.e);
  char buf[32];
  EXPECT_EQ(CfGetDimension(f.e), 3);
  EXPECT_EQ(CfGetIndependentCount(f.e), 2);
  CfGetIndependentName(f.e, 1, buf, sizeof buf);
  EXPECT_STREQ(buf, "y");
  CfGetDependentName(f.e, 0, buf, sizeof buf);
  EXPECT_STREQ(buf, "z");
  EXPECT_EQ(CfGetWeightCount(f.e), 1);
  CfGetWeightName(f.e, 0, buf, 2);  // cut to the buffer
  EXPECT_STREQ(buf, "w");
  CfGetParameterName(f.e, 1, buf, sizeof buf);
  EXPECT_STREQ(buf, "q");
  EXPECT_EQ(CfGetConstraintCount(f.e), 1);
  CfGetConstraintText(f.e, 0, buf, sizeof buf);
  EXPECT_STREQ(buf, "p > 0");
  EXPECT_EQ(CfGetCommentChars(f.e, buf), '\'');
  EXPECT_STREQ(buf, "';");

  // Sections: set and get, a header inside a section is refused.
  CfSetModified(f.e, 0);
  EXPECT_EQ(CfSetConstraints(f.e, "p >= 1\r\n"), 1);
  EXPECT_EQ(CfGetModified(f.e), 1);
  EXPECT_EQ(CfSetEquation(f.e, "[Options]\r\nf = 1\r\n"), 0);
  std::string s;
  CfGetConstraints(f.e, s, 1);
  EXPECT_EQ(s, "p >= 1\r\n");
  CfSetVariables(f.e, "x = col(1)\r\n  + 0\r\ny = col(2)\r\n");
  CfGetVariables(f.e, s, 0);
  EXPECT_EQ(s, "x = col(1)  + 0\r\ny = col(2)\r\n");

  // Options: defaults, then set values replace the statement in place.
  CfGetIterations(f.e, s);
  EXPECT_EQ(s, std::to_string(CfDefaultIterations()));
  CfSetIterations(f.e, "25");
  CfSetTolerance(f.e, "1e-6");
  CfSetIterations(f.e, "30");
  CfGetOptions(f.e, s, 1);
  EXPECT_EQ(s, "iterations=30\r\ntolerance=1e-6\r\n");
  CfGetTolerance(f.e, s);
  EXPECT_EQ(s, "1e-6");
  EXPECT_EQ(CfSetStepSize(f.e, "5\r\n[Variables]"), 0);  // one line only
  CfGetOptions(f.e, s, 1);
  EXPECT_EQ(s, "iterations=30\r\ntolerance=1e-6\r\n");

  // The buffer form is the whole text, comments and annotations kept, so
  // that loading it back (as the one-window editor does) loses nothing.
  CfSetInitialParameters(f.e, "p = 1 ''Auto {{previous: 2}}\r\n''p=3\r\n\r\nq = 2\r\n");
  char report[400];
  int copied = CfGetReportText(f.e, report, sizeof report);
  CfGetText(f.e, s, 1);
  EXPECT_EQ(std::string(report, copied), s);
  CfSetText(f.e, report);
  std::string back;
  CfGetText(f.e, back, 1);
  EXPECT_EQ(back, s);

  // The whole text reads back as it was set, headers included.
  CfGetText(f.e, s, 1);
  EXPECT_EQ(s.rfind("[Variables]\r\n", 0), 0u);
  EXPECT_EQ(CfSetTrigUnits(f.e, 90), 1);
  EXPECT_EQ(CfGetTrigUnits(f.e), 90);
  EXPECT_EQ(CfSetTrigUnits(f.e, 7), 0);

  // Variables conversion: size with the terminator, then the text.
  int n = CfVariablesToBindingSize(f.e, "x = col(1)\ny = col(2)");
  std::vector<char> vb(n);
  CfVariablesToBinding(f.e, vb.data(), n);
  EXPECT_STREQ(vb.data(), "x = col(1)\r\ny = col(2)\r\n");
}

TEST(CurveFitEngine, OrdinalTableIsCompleteAndUnique) {
  std::set<int> seen;
  for (size_t i = 0; i < kCfOrdinalCount; ++i) EXPECT_TRUE(seen.insert(kCfOrdinals[i].ordinal).second);
  for (int ord : {15, 16, 17, 18, 19, 21, 22, 23, 24, 25, 26, 28, 31, 32, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45,
                  48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71,
                  72, 73, 74, 75, 76, 77, 78, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 92, 95})
    EXPECT_TRUE(seen.count(ord)) << ord;
}

// Faults of the text or the data: the error code, and for text faults the
// place the message names: the line within its section, as the equation
// dialog shows the sections one by one (a fault outside the sections names
// its line in the whole text).
TEST(CurveFitEngine, BadInputGivesItsErrorAndNoFit) {
  struct Case {
    const char* name;
    const char* text;
    int parse;  // CfParse
    int check;  // CfCheck (when parse is 0)
    const char* place;  // how the error text begins, null = not checked
  } cases[] = {
      {"syntax", "[Variables]\nx = col(1)\ny = col(2)\n[Initial Parameters]\na = 1\n[Equation]\nf = a*(x\nfit f to y\n",
       kErrSyntax, 0, "Equation section, line 1, column "},
      {"unknown name", "[Variables]\nx = col(1)\ny = col(2)\n[Initial Parameters]\na = 1\n[Equation]\nf = a*t\nfit f to y\n",
       kErrUnknownName, 0, "Equation section, line 1, column 7: "},
      {"unused parameter",
       "[Variables]\nx = col(1)\ny = col(2)\n[Initial Parameters]\na = 1\nb = 2\n[Equation]\nf = a*x\nfit f to y\n",
       kErrUnusedParameter, 0, "Initial Parameters section, line 2, column "},
      {"no fit statement", "[Variables]\nx = col(1)\ny = col(2)\n[Initial Parameters]\na = 1\n[Equation]\nf = a*x\n",
       kErrNoFitStatement, 0, nullptr},
      {"unknown dependent", "[Variables]\nx = col(1)\n[Initial Parameters]\na = 1\n[Equation]\nf = a*x\nfit f to y\n",
       kErrUnknownName, 0, "Equation section, line 2, column "},
      {"nonlinear constraint",
       "[Variables]\nx = col(1)\ny = col(2)\n[Initial Parameters]\na = 1\n[Equation]\nf = a*x\nfit f to y\n"
       "[Constraints]\na*a < 4\n",
       kErrBadConstraint, 0, "Constraints section, line 1, column "},
      {"constraint with nothing after its comparison",
       "[Variables]\nx = col(1)\ny = col(2)\n[Initial Parameters]\na = 1\n[Equation]\nf = a*x\nfit f to y\n"
       "[Constraints]\na > \n",
       kErrBadConstraint, 0, "Constraints section, line 1, column 4: a value is missing after \">\""},
      {"constraint with nothing before its comparison",
       "[Variables]\nx = col(1)\ny = col(2)\n[Initial Parameters]\na = 1\n[Equation]\nf = a*x\nfit f to y\n"
       "[Constraints]\n<= 4\n",
       kErrBadConstraint, 0, "Constraints section, line 1, column 1: a value is missing before \"<=\""},
      {"bad option",
       "[Variables]\nx = col(1)\ny = col(2)\n[Initial Parameters]\na = 1\n[Equation]\nf = a*x\nfit f to y\n"
       "[Options]\niterations = many\n",
       kErrBadOption, 0, "Options section, line 1, column "},
      {"unknown section", "[Variables]\nx = col(1)\n[Parameters]\na = 1\n", kErrSyntax, 0, "line 3, column 1: "},
      {"too few rows",
       "[Variables]\nx = {1,2}\ny = {1,2}\n[Initial Parameters]\na = 1\nb = 1\nc = 1\n[Equation]\nf = a+b*x+c*x^2\n"
       "fit f to y\n",
       0, kErrTooFewObservations, nullptr},
      {"no data", "[Variables]\nx = col(7)\ny = col(8)\n[Initial Parameters]\na = 1\n[Equation]\nf = a*x\nfit f to y\n",
       0, kErrNoData, nullptr},
      {"initial value syntax",
       "[Variables]\nx = col(1)\ny = col(2)\n[Initial Parameters]\na = 1\nb = (1\n[Equation]\nf = a+b*x\nfit f to y\n",
       kErrSyntax, 0, "Initial Parameters section, line 2, column 7: "},
      {"initial value syntax inside a helper's lists",
       "[Variables]\nx = col(1)\ny = col(2)\n[Initial Parameters]\na = 1\nb = 1/X50(x, y+)\n[Equation]\nf = a+b*x\n"
       "fit f to y\n",
       kErrSyntax, 0, "Initial Parameters section, line 2, column 16: "},
      {"initial value not a number",
       "[Variables]\nx = col(1)\ny = col(2)\n[Initial Parameters]\na = ln(-1)\n[Equation]\nf = a*x\nfit f to y\n", 0,
       kErrEvaluation, "Initial Parameters section, line 1, column 5: "},
      {"initial value reading an unknown name",
       "[Variables]\nx = col(1)\ny = col(2)\n[Initial Parameters]\na = 1\nb = 2*q\n[Equation]\nf = a+b*x\nfit f to y\n",
       0, kErrEvaluation, "Initial Parameters section, line 2, column 7: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineFixture f;
    DecayData(f);
    f.SetText(c.text);
    EXPECT_EQ(CfParse(f.e), c.parse) << CfGetErrorText(f.e);
    if (c.parse == 0) {
      EXPECT_EQ(CfCheck(f.e), c.check) << CfGetErrorText(f.e);
    }
    if (c.place) {
      EXPECT_EQ(CfGetErrorText(f.e).rfind(c.place, 0), 0u) << CfGetErrorText(f.e);
    }
    int expected = c.parse ? c.parse : c.check;
    EXPECT_EQ(f.Fit(), expected);
    EXPECT_EQ(CfGetFitError(f.c), expected);
    EXPECT_EQ(f.Statuses(), std::vector<int>{kStatusInternalFailure});
    EXPECT_TRUE(eval::IsMissing(f.Param(0)));
  }
}

TEST(CurveFitEngine, EvaluateOnlyAndMoreIterationsContinue) {
  EngineFixture f;
  DecayData(f);
  f.SetText(std::string(kDecay) + "iterations = 0\n");
  ASSERT_EQ(f.Fit(), 0);
  EXPECT_EQ(f.Statuses(), std::vector<int>{kStatusNotAttempted});
  EXPECT_EQ(f.Param(0), 1);  // the initial values, unchanged
  EXPECT_NEAR(CfGetPredicted(f.e, 2), std::exp(-1.0), 1e-15);

  // Two iterations are not enough; the same context then goes on.
  CfSetIterations(f.e, "2");
  CfOpenFitContext(f.e, &f.c);
  ASSERT_EQ(CfFit(f.e, f.c, 0xE0000000u), 0);
  EXPECT_EQ(f.Statuses(), std::vector<int>{kStatusIterationLimit});
  EXPECT_NE(CfGetFitError(f.c), 0);
  CfSetIterations(f.e, "100");
  ASSERT_EQ(CfFit(f.e, f.c, 0xE0000000u), 0);
  EXPECT_EQ(f.Statuses(), std::vector<int>{kStatusConverged});
  EXPECT_NEAR(f.Param(1), 0.4, 1e-3);
  EXPECT_GT(f.c->iterations, 2);

  // Without a context the model of the last check is evaluated, even when
  // the text was put back after the check (how the fitted curve is drawn).
  std::string saved;
  CfGetInitialParameters(f.e, saved, 1);
  CfSetInitialParameters(f.e, "a = 2\r\nb = 0\r\n");
  ASSERT_EQ(CfCheck(f.e), 0);
  CfSetInitialParameters(f.e, saved.c_str());
  EXPECT_EQ(CfFit(f.e, nullptr, 0), 0);
  EXPECT_EQ(CfGetPredicted(f.e, 5), 2);
}

// The wizard binds the Variables to the assigned columns, checks, puts its
// own Variables text back and only then fits: the fit, and more iterations
// after it, read the columns that were checked.
TEST(CurveFitEngine, FitReadsTheVariablesOfTheLastCheck) {
  EngineFixture f;
  f.cols.columns = {{0, 1, 2, 3}, {1, 3, 5, 7}, {0, 1, 2, 3}, {5, 4, 3, 2}};
  f.SetText("[Variables]\nx = col(1)\ny = col(2)\n[Initial Parameters]\na = 0\nb = 0\n[Equation]\nf = a + b*x\n"
            "fit f to y\n");
  std::string kept;
  CfGetVariables(f.e, kept, 1);
  ASSERT_EQ(CfSetVariables(f.e, "x = col(3)\r\ny = col(4)\r\n"), 1);
  ASSERT_EQ(CfCheck(f.e), 0) << CfGetErrorText(f.e);
  ASSERT_EQ(CfSetVariables(f.e, kept.c_str()), 1);
  for (int run = 0; run < 2; ++run) {  // the fit, then More Iterations
    SCOPED_TRACE(run);
    if (run == 0) CfOpenFitContext(f.e, &f.c);
    ASSERT_EQ(CfFit(f.e, f.c, 0xE0000000u), 0) << CfGetErrorText(f.e);
    EXPECT_NEAR(f.Param(0), 5, 1e-12);
    EXPECT_NEAR(f.Param(1), -1, 1e-12);
  }
  std::string now;
  CfGetVariables(f.e, now, 1);
  EXPECT_EQ(now, kept);  // the text stays the caller's
  // A new whole text forgets the check.
  std::string whole;
  CfGetText(f.e, whole, 1);
  f.SetText(whole);
  ASSERT_EQ(f.Fit(), 0);
  EXPECT_NEAR(f.Param(1), 2, 1e-12);
}

TEST(CurveFitEngine, WeightsMultiplyResidualsAndMissingRowsAreSkipped) {
  EngineFixture f;
  const double nan = eval::MissingValue();
  // A line through the first points; the last point is far off and weighted
  // down to nothing, the fourth row misses its y.
  f.cols.columns = {{0, 1, 2, 3, 4, 5}, {1, 3, 5, nan, 9, 100}, {1, 1, 1, 1, 1, 0}};
  f.SetText(
      "[Variables]\nx = col(1)\ny = col(2)\nw = col(3)\n[Initial Parameters]\na = 0\nb = 0\n[Equation]\nf = a + b*x\n"
      "fit f to y with weight w\n");
  ASSERT_EQ(f.Fit(), 0) << CfGetErrorText(f.e);
  EXPECT_EQ(f.Statuses()[0], kStatusConverged);
  EXPECT_NEAR(f.Param(0), 1, 1e-10);
  EXPECT_NEAR(f.Param(1), 2, 1e-10);
  EXPECT_EQ(CfGetObservationCount(f.e), 6);
  EXPECT_TRUE(eval::IsMissing(CfGetObserved(f.e, 3, 0)));
  EXPECT_TRUE(eval::IsMissing(CfGetDerivative(f.e, 3, 0)));
  EXPECT_EQ(CfGetWeightFactor(f.e, 5, 0), 0);
  EXPECT_NEAR(f.c->sumOfSquares, 0, 1e-18);

  // Weight 2 on a point that disagrees counts as four such points.
  f.cols.columns = {{0, 1, 2}, {0, 0, 3}, {1, 1, 2}};
  f.SetText(
      "[Variables]\nx = col(1)\ny = col(2)\nw = col(3)\n[Initial Parameters]\na = 0\n[Equation]\nf = a\n"
      "fit f to y weight w\n");
  ASSERT_EQ(f.Fit(), 0);
  EXPECT_NEAR(f.Param(0), 12.0 / 6.0, 1e-12);  // sum w^2 y / sum w^2
}

TEST(CurveFitEngine, ConstraintsHoldAndContradictionsAreReported) {
  EngineFixture f;
  DecayData(f);
  f.SetText(std::string(kDecay) + "");
  CfSetConstraints(f.e, "a <= 2.5\r\n0.1 < b < 0.3\r\n");
  ASSERT_EQ(f.Fit(), 0) << CfGetErrorText(f.e);
  EXPECT_EQ(f.Statuses()[0], kStatusConverged);
  EXPECT_LE(f.Param(0), 2.5 + 1e-12);
  EXPECT_LE(f.Param(1), 0.3 + 1e-12);
  EXPECT_GE(f.Param(1), 0.1 - 1e-12);
  // States run from the last constraint to the first; both hold with equality.
  ASSERT_EQ(f.c->constraintStates.size(), 2u);
  EXPECT_NE(f.c->constraintStates[0], 0);
  EXPECT_NE(f.c->constraintStates[1], 0);

  CfSetConstraints(f.e, "a > 3\r\na < 2\r\n");
  EngineFixture g;
  DecayData(g);
  std::string text;
  CfGetText(f.e, text, 1);
  g.SetText(text);
  ASSERT_EQ(g.Fit(), 0);
  EXPECT_EQ(g.Statuses(), std::vector<int>{kStatusInconsistentConstraints});
  EXPECT_TRUE(eval::IsMissing(g.Param(0)));  // nothing was fitted
  EXPECT_NE(CfGetFitError(g.c), 0);

  // Both parameters are held at their bounds: neither has a standard error
  // (the covariance of the fit without the bounds would give one).
  for (int j = 0; j < 2; ++j) {
    EXPECT_TRUE(eval::IsMissing(CfGetParameterStdError(f.e, j))) << j;
    EXPECT_TRUE(eval::IsMissing(CfGetCovariance(f.e, j, 1 - j))) << j;
    EXPECT_TRUE(eval::IsMissing(f.c->stdErrors[size_t(j)])) << j;
  }

  // One held parameter: the other's covariance is that of the fit with the
  // held one fixed at its value, 1 / sum (df/db)^2.
  CfSetConstraints(f.e, "a <= 2.5\r\n");
  ASSERT_EQ(f.Fit(), 0) << CfGetErrorText(f.e);
  EXPECT_NEAR(f.Param(0), 2.5, 1e-9);
  EXPECT_TRUE(eval::IsMissing(CfGetParameterStdError(f.e, 0)));
  double jj = 0;
  for (int i = 0; i < 20; ++i) jj += CfGetDerivative(f.e, i, 1) * CfGetDerivative(f.e, i, 1);
  EXPECT_NEAR(CfGetCovariance(f.e, 1, 1), 1 / jj, 1e-9 / jj);

  // A bound the answer does not reach changes nothing.
  CfSetConstraints(f.e, "a <= 10\r\n");
  ASSERT_EQ(f.Fit(), 0) << CfGetErrorText(f.e);
  EXPECT_EQ(f.c->constraintStates, std::vector<double>{0});
  EXPECT_GT(CfGetCovariance(f.e, 0, 0), 0);

  // An equality holds exactly.
  CfSetConstraints(f.e, "a = 2.5\r\n");
  ASSERT_EQ(f.Fit(), 0);
  EXPECT_EQ(f.Statuses()[0], kStatusConverged);
  EXPECT_NEAR(f.Param(0), 2.5, 1e-12);
  EXPECT_TRUE(eval::IsMissing(CfGetParameterStdError(f.e, 0)));
  EXPECT_GT(CfGetCovariance(f.e, 1, 1), 0);

  // An empty Constraints section is no constraint at all.
  CfSetConstraints(f.e, "");
  ASSERT_EQ(f.Fit(), 0);
  EXPECT_EQ(f.Statuses()[0], kStatusConverged);
  EXPECT_NEAR(f.Param(0), 3, 2e-3);
}

TEST(CurveFitEngine, FailuresAreNotReportedAsConvergence) {
  struct Case {
    const char* name;
    std::vector<std::vector<double>> columns;
    const char* equation;
    const char* initial;
    int first;
  } cases[] = {
      {"all x equal", {{2, 2, 2, 2}, {1, 2, 3, 4}}, "f = a + b*x\nfit f to y\n", "a = 1\nb = 1\n", kStatusSingular},
      {"overflow at the start", {{1, 2, 3, 4}, {1, 2, 3, 4}}, "f = exp(a*x)\nfit f to y\n", "a = 1000\n",
       kStatusInitialOverflow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineFixture f;
    f.cols.columns = c.columns;
    f.SetText(std::string("[Variables]\nx = col(1)\ny = col(2)\n[Initial Parameters]\n") + c.initial + "[Equation]\n" +
              c.equation);
    ASSERT_EQ(f.Fit(), 0) << CfGetErrorText(f.e);
    auto st = f.Statuses();
    ASSERT_FALSE(st.empty());
    EXPECT_EQ(st[0], c.first);
    EXPECT_NE(CfGetFitError(f.c), 0);
    // No parameter reads as a NaN that could pass for a fitted value.
    for (int j = 0; j < CfGetParameterCount(f.e); ++j) {
      double v = f.Param(j);
      EXPECT_TRUE(eval::IsMissing(v) || std::isfinite(v));
    }
  }
}

TEST(CurveFitEngine, AutomaticInitialValuesReadTheData) {
  EngineFixture f;
  std::vector<double> x, y;
  for (int i = 0; i <= 40; ++i) {
    x.push_back(i * 0.25);
    y.push_back(2 + 8 / (1 + std::exp(-(i * 0.25 - 4) / 0.7)));
  }
  f.cols.columns = {x, y};
  f.SetText(
      "[Variables]\nx = col(1)\ny = col(2)\n[Initial Parameters]\ny0 = min(y) ''Auto\na = max(y)-min(y) ''Auto\n"
      "x0 = x50(x, y) ''Auto\nb = fwhm(x, y)/4 ''Auto\n[Equation]\nf = y0 + a/(1+exp(-(x-x0)/b))\nfit f to y\n");
  ASSERT_EQ(f.Fit(), 0) << CfGetErrorText(f.e);
  EXPECT_EQ(f.Statuses()[0], kStatusConverged);
  EXPECT_NEAR(f.Param(2), 4, 1e-8);
  EXPECT_NEAR(f.Param(3), 0.7, 1e-8);
}

// period() of a noisy wave: noise about the mean makes y cross it back and
// forth, and those crossings must not shorten the period (a start at a
// fraction of it sends the wave's fit to a flat line). Five periods of 4 in
// 60 points, with noise of an eighth of the range.
TEST(CurveFitEngine, PeriodOfANoisyWaveCountsEachPeriodOnce) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    auto uniform = [&] { return (random() + 0.5) / 4294967296.0; };
    std::vector<double> x, y;
    for (int i = 0; i < 60; ++i) {
      x.push_back(20.0 * i / 59);
      const double u = uniform(), g = std::sqrt(-2 * std::log(u)) * std::cos(2 * M_PI * uniform());
      y.push_back(1 + 3 * std::sin(2 * M_PI * x.back() / 4) + std::cos(2 * M_PI * x.back() / 4) + 0.12 * 6.3 * g);
    }
    EngineFixture f;
    f.cols.columns = {x, y};
    f.SetText("[Variables]\nx = col(1)\ny = col(2)\n[Initial Parameters]\np = period(x, y)\n[Equation]\nf = p\n"
              "fit f to y\n");
    CfSetIterations(f.e, "0");
    ASSERT_EQ(f.Fit(), 0) << CfGetErrorText(f.e);
    EXPECT_NEAR(f.Param(0), 4, 0.3);
  }
}

}  // namespace
}  // namespace vennora::curvefit

namespace vennora::curvefit {
namespace {

GRIDDATA g_sheet = 0;
LRESULT SheetProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == EVAL_GRID_MESSAGE && wParam == EVAL_GRID_GETDATA) return g_sheet;
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// With a grid window set, the Variables read that worksheet's columns, by
// number and by title.
TEST(CurveFitEngine, VariablesReadTheWorksheetOfTheGridWindow) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = SheetProc;
  wc.lpszClassName = "CurveFitTestGrid";
  RegisterClassA(&wc);
  HWND grid = CreateWindowExA(0, "CurveFitTestGrid", "grid", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(IsWindow(grid));
  g_sheet = GridCreateData();
  const std::vector<std::vector<double>> cols = {{1, 2, 3, 4}, {3, 5, 7, 9}};
  for (size_t c = 0; c < cols.size(); ++c) {
    std::vector<GridCell> cells;
    for (double v : cols[c]) cells.push_back(eval::GridCellFromNumber(v));
    ASSERT_EQ(GridWriteCells(g_sheet, cells.data(), static_cast<LONG>(c), 0, 4, GRID_WRITE_COPY), GRID_OK);
  }
  GridSetColumnTitle(g_sheet, 1, "Dose");
  EngineFixture f;
  CfSetColumnSource(f.e, nullptr);
  CfSetWorksheetWindow(f.e, grid);
  EXPECT_EQ(CfGetWorksheetWindow(f.e), grid);
  f.SetText("[Variables]\nx = col(1)\ny = col(\"dose\")\n[Initial Parameters]\na = 0\nb = 0\n[Equation]\nf = a + b*x\n"
            "fit f to y\n");
  ASSERT_EQ(f.Fit(), 0) << CfGetErrorText(f.e);
  EXPECT_NEAR(f.Param(0), 1, 1e-12);
  EXPECT_NEAR(f.Param(1), 2, 1e-12);
  EXPECT_EQ(CfGetXValue(f.e, 3, 0), 4);
  EXPECT_EQ(CfSetWorksheetWindow(f.e, nullptr), grid);
  DestroyWindow(grid);
  GridReleaseData(g_sheet, nullptr);
}

}  // namespace
}  // namespace vennora::curvefit

namespace vennora::curvefit {
namespace {

// Under a locale with a decimal comma the texts use ';' between arguments;
// the Variables cross the binding in the canonical form and come back.
TEST(CurveFitEngine, TextsFollowTheLocaleSeparators) {
  platform::LocaleInfo info = platform::CLocaleInfo();
  info.decimalSeparator = ",";
  info.listSeparator = ";";
  platform::ScopedLocale locale(info);
  EngineFixture f;
  DecayData(f);
  f.SetText(
      "[Variables]\nx = col(1)\ny = col(2)\n[Initial Parameters]\na = max(y)*0,9\nb = 0,5 + slope(x; y)*0\n"
      "[Equation]\nf = a*exp(-b*x)\nfit f to y\n[Options]\ntolerance = 0,0000001\n");
  ASSERT_EQ(f.Fit(), 0) << CfGetErrorText(f.e);
  EXPECT_EQ(f.Statuses()[0], kStatusConverged);
  EXPECT_NEAR(f.Param(1), 0.4, 1e-3);

  const char* text = "x = col(1;2;5)*1,5 ' 2,5; kept\r\n; a comment line; 1,5\r\n";
  std::vector<char> buf(CfVariablesToBindingSize(f.e, text));
  CfVariablesToBinding(f.e, buf.data(), static_cast<int>(buf.size()));
  EXPECT_STREQ(buf.data(), "x = col(1,2,5)*1.5 ' 2,5; kept\r\n; a comment line; 1,5\r\n");
  std::string canonical = buf.data();
  buf.resize(CfVariablesFromBindingSize(f.e, canonical.c_str()));
  CfVariablesFromBinding(f.e, buf.data(), static_cast<int>(buf.size()));
  EXPECT_STREQ(buf.data(), text);
}

}  // namespace
}  // namespace vennora::curvefit

namespace vennora::curvefit {
namespace {

// Initial values that already fit the data exactly are not moved.
TEST(CurveFitEngine, ExactInitialValuesReportZeroChanges) {
  testing::EngineFixture f;
  f.cols.columns = {{0, 1, 2, 3}, {1, 3, 5, 7}};
  f.SetText("[Variables]\nx = col(1)\ny = col(2)\n[Initial Parameters]\na = 1\nb = 2\n[Equation]\nf = a + b*x\n"
            "fit f to y\n");
  ASSERT_EQ(f.Fit(), 0) << CfGetErrorText(f.e);
  EXPECT_EQ(f.Statuses(), std::vector<int>{kStatusZeroChanges});
  EXPECT_EQ(CfGetFitError(f.c), 0);
  EXPECT_EQ(f.Param(0), 1);
  EXPECT_EQ(f.Param(1), 2);
}

TEST(CurveFitEngine, AngleUnitsTravelWithTheEquationsText) {
  // An equation fitted in degrees, saved as its text and read again (as an
  // equation item is), fits in degrees again; a text without units is in
  // radians whatever the engine read before.
  EngineFixture f;
  std::vector<double> x, y;
  for (int i = 0; i < 12; ++i) {
    x.push_back(i * 15.0);
    y.push_back(2 * std::sin((i * 15.0 + 10) * std::acos(-1.0) / 180));
  }
  f.cols.columns = {x, y};
  const std::string plain =
      "[Variables]\r\nx = col(1)\r\ny = col(2)\r\n[Initial Parameters]\r\na = 1\r\nb = 0\r\n[Equation]\r\n"
      "f = a*sin(x + b)\r\nfit f to y\r\n[Constraints]\r\n[Options]\r\n";
  f.SetText(plain);
  CfSetModified(f.e, 0);
  ASSERT_EQ(CfSetTrigUnits(f.e, 90), 1);
  EXPECT_EQ(CfGetModified(f.e), 1);
  ASSERT_EQ(f.Fit(), 0) << CfGetErrorText(f.e);
  EXPECT_NEAR(f.Param(0), 2, 1e-9);
  EXPECT_NEAR(f.Param(1), 10, 1e-7);
  std::string saved;
  CfGetText(f.e, saved, 1);

  EngineFixture g;
  g.cols = f.cols;
  g.SetText(saved);
  EXPECT_EQ(CfGetTrigUnits(g.e), 90);
  ASSERT_EQ(g.Fit(), 0) << CfGetErrorText(g.e);
  EXPECT_EQ(g.Param(1), f.Param(1));

  g.SetText(plain);
  EXPECT_EQ(CfGetTrigUnits(g.e), 314);
  // Radians again after degrees leaves the text as it was.
  CfSetTrigUnits(f.e, 314);
  std::string back;
  CfGetText(f.e, back, 1);
  EXPECT_EQ(back, plain);
}

TEST(CurveFitEngine, RadiansAgainGiveTheRadianTextBack) {
  // Degrees chosen, the text read back in between (as the report and the
  // saved item do), then radians: the text is the one without units.
  EngineFixture f;
  const std::string plain =
      "[Variables]\r\nx = col(1)\r\ny = col(2)\r\n[Initial Parameters]\r\na = 1\r\n[Equation]\r\n"
      "f = a*sin(x)\r\nfit f to y\r\n[Constraints]\r\n[Options]\r\niterations = 50\r\n";
  f.SetText(plain);
  ASSERT_EQ(CfSetTrigUnits(f.e, 100), 1);
  std::string degrees;
  CfGetText(f.e, degrees, 1);
  ASSERT_NE(degrees, plain);
  f.SetText(degrees);
  ASSERT_EQ(CfSetTrigUnits(f.e, 314), 1);
  std::string back;
  CfGetText(f.e, back, 1);
  EXPECT_EQ(back, plain);
  EXPECT_EQ(CfGetTrigUnits(f.e), 314);
}

TEST(CurveFitEngine, UnitsAreReadAsWrittenOrRefused) {
  // The units the fit runs in and the units the text is accepted with are
  // one reading: a value the engine would not take as degrees or grads is
  // an error, never a silent fit in radians.
  struct Case {
    const char* line;
    int units;  // 0: the text is refused
  } const cases[] = {
      {"units = 90", 90},       {"Units=100 ' grads", 100}, {"UNITS = 314", 314},
      {"units = 90.0", 0},      {"units = 9e1", 0},         {"units = 45", 0},
  };
  for (const Case& c : cases) {
    EngineFixture f;
    f.cols.columns = {{0, 30, 60, 90}, {0, 0.5, 0.87, 1}};
    f.SetText(std::string("[Variables]\r\nx = col(1)\r\ny = col(2)\r\n[Initial Parameters]\r\na = 1\r\n"
                          "[Equation]\r\nf = a*sin(x)\r\nfit f to y\r\n[Options]\r\n") +
              c.line + "\r\n");
    if (c.units) {
      EXPECT_EQ(CfParse(f.e), 0) << c.line;
      EXPECT_EQ(CfGetTrigUnits(f.e), c.units) << c.line;
    } else {
      EXPECT_NE(CfParse(f.e), 0) << c.line;
      EXPECT_NE(CfCheck(f.e), 0) << c.line;
    }
  }
}

}  // namespace
}  // namespace vennora::curvefit
