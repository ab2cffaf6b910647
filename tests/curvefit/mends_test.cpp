// Faults found after the first release of the engine, each pinned by the
// smallest case that showed it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engines/eval/expression.h"
#include "platform/core/locale.h"
#include "tests/curvefit/test_support.h"

namespace vennora::curvefit {
namespace {

using testing::EngineFixture;

// A parameter whose best value is zero up to rounding is no flat point: the
// fit is a solution and says so.
TEST(CurveFitMends, ParametersThatEndAtZeroStillConverge) {
  struct Case {
    const char* name;
    std::vector<double> x, y;
    const char* params;
    const char* model;
    int zeroParam;
  };
  std::vector<double> sx, gauss, quad;
  for (int i = -10; i <= 10; ++i) {
    double x = i * 0.3;
    sx.push_back(x);
    gauss.push_back(2 * std::exp(-0.5 * x * x / (0.8 * 0.8)) + (i % 2 ? 1e-3 : -1e-3));
    quad.push_back(1 + 0.5 * x * x + (std::abs(i) % 3 == 0 ? 1e-2 : -5e-3));
  }
  const Case cases[] = {
      {"gaussian on symmetric data", sx, gauss, "a = 1\nx0 = 0.2\nb = 1\n", "f = a*exp(-0.5*((x-x0)/b)^2)", 1},
      {"quadratic on symmetric data", sx, quad, "a = 0\nb = 1\nc = 0\n", "f = a + b*x + c*x^2", 1},
      {"line through two points", {1, 2}, {3, 3}, "a = 1\nb = 1\n", "f = a + b*x", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineFixture f;
    f.cols.columns = {c.x, c.y};
    f.SetText(std::string("[Variables]\nx = col(1)\ny = col(2)\n[Initial Parameters]\n") + c.params +
              "[Equation]\n" + c.model + "\nfit f to y\n");
    ASSERT_EQ(f.Fit(), 0) << CfGetErrorText(f.e);
    std::vector<int> st = f.Statuses();
    ASSERT_FALSE(st.empty());
    EXPECT_TRUE(st[0] == kStatusConverged || st[0] == kStatusZeroChanges) << st[0];
    EXPECT_EQ(st.size(), 1u);
    EXPECT_EQ(CfGetFitError(f.c), 0);
    EXPECT_NEAR(f.Param(c.zeroParam), 0, 1e-12);
  }
}

// Every per-row answer is missing for a row the fit did not use.
TEST(CurveFitMends, RowsTheFitSkippedAnswerMissingEverywhere) {
  const double inf = std::numeric_limits<double>::infinity();
  EngineFixture f;
  f.cols.columns = {{0, 1, inf, 3, 4, 5}, {1, 3, 5, inf, 9, eval::MissingValue()}, {1, 1, 1, 1, 1, 1}};
  f.SetText("[Variables]\nx = col(1)\ny = col(2)\nw = col(3)\n[Initial Parameters]\na = 0\nb = 0\n"
            "[Equation]\nf = a + b*x\nfit f to y with weight w\n");
  ASSERT_EQ(f.Fit(), 0) << CfGetErrorText(f.e);
  EXPECT_NEAR(f.Param(1), 2, 1e-12);
  for (int row : {2, 3, 5}) {
    SCOPED_TRACE(row);
    EXPECT_TRUE(eval::IsMissing(CfGetObserved(f.e, row, 0)));
    EXPECT_TRUE(eval::IsMissing(CfGetPredicted(f.e, row)));
    EXPECT_TRUE(eval::IsMissing(CfGetWeightFactor(f.e, row, 0)));
    EXPECT_TRUE(eval::IsMissing(CfGetXValue(f.e, row, 0)));
    EXPECT_TRUE(eval::IsMissing(CfGetDerivative(f.e, row, 0)));
  }
  EXPECT_EQ(CfGetObserved(f.e, 4, 0), 9);
  EXPECT_EQ(CfGetXValue(f.e, 4, 0), 4);
  EXPECT_EQ(CfGetWeightFactor(f.e, 4, 0), 1);
}

// Saving an option and putting the saved text back leaves the text as it
// was, whether the option had a line or not.
TEST(CurveFitMends, PuttingBackASavedOptionLeavesTheTextAsItWas) {
  using Get = int (*)(CfEngine*, std::string&);
  using Set = int (*)(CfEngine*, const char*);
  const struct {
    Get get;
    Set set;
    const char* temporary;
  } options[] = {{CfGetTolerance, CfSetTolerance, "0.5"},
                 {CfGetStepSize, CfSetStepSize, "7"},
                 {CfGetIterations, CfSetIterations, "0"}};
  for (const char* section : {"[Options]\n", "[Options]\ntolerance=1e-6 ' kept\niterations = 200\nstepsize=100\n",
                              "[Options]\n' only a comment\n"}) {
    for (const auto& o : options) {
      SCOPED_TRACE(section);
      EngineFixture f;
      f.SetText(std::string("[Variables]\nx = col(1)\n[Equation]\nfit x to x\n") + section);
      std::string before, saved, after;
      CfGetText(f.e, before, 1);
      o.get(f.e, saved);
      ASSERT_EQ(o.set(f.e, o.temporary), 1);
      CfGetText(f.e, after, 1);
      EXPECT_NE(after, before);
      ASSERT_EQ(o.set(f.e, saved.c_str()), 1);
      CfGetText(f.e, after, 1);
      EXPECT_EQ(after, before);
    }
  }
  // A value set on purpose is written, the default too (the equation
  // editor's OK), and stays when it is set again.
  EngineFixture f;
  f.SetText("[Options]\n");
  CfSetIterations(f.e, "50");
  std::string s;
  CfGetOptions(f.e, s, 1);
  EXPECT_EQ(s, "iterations=50\r\n");
  for (int again = 0; again < 2; ++again) {
    CfSetTolerance(f.e, "1e-10");
    CfGetOptions(f.e, s, 1);
    EXPECT_EQ(s, "iterations=50\r\ntolerance=1e-10\r\n");
  }
}

// Both comment characters are reported; the first is the one to write.
TEST(CurveFitMends, CommentCharactersListBoth) {
  EngineFixture f;
  char buf[8] = "xxxxxxx";
  EXPECT_EQ(CfGetCommentChars(f.e, buf), '\'');
  EXPECT_STREQ(buf, "';");
  EXPECT_EQ(CfGetCommentChars(f.e), '\'');
  // Where ';' separates arguments it is not listed: a caller cutting a line
  // at the first listed character would cut "slope(x; y)".
  platform::LocaleInfo info = platform::CLocaleInfo();
  info.decimalSeparator = ",";
  info.listSeparator = ";";
  platform::ScopedLocale locale(info);
  EXPECT_EQ(CfGetCommentChars(f.e, buf), '\'');
  EXPECT_STREQ(buf, "'");
}

// Two equalities that fix two parameters between them: each is a pair of
// bounds, and a bound left out of a step's working set as dependent on its
// twin has to come back once the twin leaves the set, or the fit ends with
// a + c = 5.0012 while both constraints read active.
TEST(CurveFitMends, EqualitiesHoldWhenTheyFixParametersTogether) {
  std::vector<double> x, y;
  for (int i = 0; i < 20; ++i) {
    x.push_back(i * 0.5);
    y.push_back(1 + 4 * std::exp(-0.5 * x.back()) + 0.03 * std::sin(3.7 * i));
  }
  EngineFixture f;
  f.cols.columns = {x, y};
  f.SetText("[Variables]\nx = col(1)\ny = col(2)\n[Initial Parameters]\na = 1\nb = 1\nc = 0\n[Equation]\n"
            "f = c + a*exp(-b*x)\nfit f to y\n[Constraints]\na + c = 5\na - c = 3\n");
  ASSERT_EQ(f.Fit(), 0) << CfGetErrorText(f.e);
  EXPECT_EQ(f.Statuses().front(), kStatusConverged);
  EXPECT_NEAR(f.Param(0), 4, 1e-12);
  EXPECT_NEAR(f.Param(2), 1, 1e-12);
  EXPECT_NEAR(f.Param(1), 0.49994551, 1e-7);
  EXPECT_NEAR(f.c->sumOfSquares, 0.008684931916118, 1e-13);
}

// Linear constraints on a model whose curvature dwarfs their coefficients
// (exp(-b x) with b < 0 at the start). Three equalities in four parameters:
// the fit moves along them to the minimum (544), not "Converged" at the
// projected start (5565). Two equalities and two bounds: a system that is
// merely ill-conditioned drops no bound as "dependent", which would let the
// fit end 1.68 beyond it.
TEST(CurveFitMends, LinearConstraintsHoldAndTheFitMovesAlongThem) {
  std::vector<double> x, y;
  for (int i = 0; i < 20; ++i) {
    x.push_back(i * 0.5);
    y.push_back(1 + 4 * std::exp(-0.5 * x.back()) + 0.3 * x.back() + 0.03 * std::sin(3.7 * i));
  }
  struct Row {
    double a[4];
    bool equal;
    double b;
  };
  const struct Case {
    const char* name;
    std::vector<Row> rows;
    double ss;  // the constrained minimum
  } cases[] = {
      {"three equalities",
       {{{-1.25, 1.25, -1, -1.75}, true, 1.5}, {{1.5, 1, 0, 0.5}, false, 2.5}, {{2, -0.5, 1.25, 1}, true, 2.75},
        {{0.5, -1.5, -1.75, 0.5}, true, -0.75}},
       544.4060193317988},
      {"two equalities and two bounds",
       {{{0.75, 0.75, -2, 0.5}, false, -1}, {{-0.25, -1.25, 0.5, -0.25}, true, 2.5},
        {{1.5, -1.25, -0.5, -0.25}, true, 5.75}, {{-0.75, 0.75, -0.5, 1.25}, false, 2.75}},
       108.66321},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text =
        "[Variables]\nx = col(1)\ny = col(2)\n[Initial Parameters]\na = 1\nb = 1\nc = 0\nd = 0\n[Equation]\n"
        "f = c + a*exp(-b*x) + d*x\nfit f to y\n[Constraints]\n";
    for (const Row& r : c.rows) {
      char line[160];
      snprintf(line, sizeof line, "%g*a + %g*b + %g*c + %g*d %s %g\n", r.a[0], r.a[1], r.a[2], r.a[3],
               r.equal ? "=" : "<=", r.b);
      text += line;
    }
    EngineFixture f;
    f.cols.columns = {x, y};
    f.SetText(text);
    ASSERT_EQ(f.Fit(), 0) << CfGetErrorText(f.e);
    EXPECT_EQ(f.Statuses().front(), kStatusConverged);
    EXPECT_NEAR(f.c->sumOfSquares, c.ss, 1e-6 * c.ss);
    for (const Row& r : c.rows) {
      double v = 0;
      for (int j = 0; j < 4; ++j) v += r.a[j] * f.Param(j);
      if (r.equal) {
        EXPECT_NEAR(v, r.b, 1e-9);
      } else {
        EXPECT_LE(v, r.b + 1e-9);
      }
    }
  }
}

// A power law over data that start at x = 0: the exact derivative by the
// exponent, x^b ln x, reads 0 times minus infinity there. Its limit, 0, is
// the derivative (the model is defined there), so the fit goes on rather
// than end at once with "Overflow in partial derivatives".
TEST(CurveFitMends, APowerLawThroughTheOriginHasItsDerivatives) {
  std::vector<double> x, y;
  for (int i = 0; i <= 10; ++i) {
    x.push_back(i);
    y.push_back(2 * std::pow(i, 1.5) + 0.05 * std::sin(3.7 * i));
  }
  EngineFixture f;
  f.cols.columns = {x, y};
  f.SetText("[Variables]\nx = col(1)\ny = col(2)\n[Initial Parameters]\na = 1\nb = 1\n[Equation]\nf = a*x^b\n"
            "fit f to y\n");
  ASSERT_EQ(f.Fit(), 0) << CfGetErrorText(f.e);
  EXPECT_EQ(f.Statuses(), std::vector<int>{kStatusConverged});
  EXPECT_NEAR(f.Param(0), 2.00107625, 1e-7);
  EXPECT_NEAR(f.Param(1), 1.49971418, 1e-7);
  EXPECT_NEAR(f.c->sumOfSquares, 0.0138958805005, 1e-11);
  EXPECT_EQ(CfGetDerivative(f.e, 0, 1), 0);
}

// Growth over calendar years: the slope's column dwarfs the amplitude's at
// the start, and scaled by it the slope can hardly move: the amplitude
// alone settles and the sum of squares stops falling about 38 times above
// the minimum. That is a stall, not "Converged": the fit goes on to the
// minimum.
TEST(CurveFitMends, AStallInALongValleyGoesOnToTheMinimum) {
  std::vector<double> x, y;
  for (int i = 0; i < 15; ++i) {
    x.push_back(1990 + i);
    y.push_back(5 * std::exp(0.03 * i) * (1 + 0.02 * std::sin(1.9 * i)));
  }
  EngineFixture f;
  f.cols.columns = {x, y};
  f.SetText("[Variables]\nx = col(1)\ny = col(2)\n[Initial Parameters]\na = 1\nb = 0.01\n[Equation]\n"
            "f = a*exp(b*x)\nfit f to y\n");
  ASSERT_EQ(f.Fit(), 0) << CfGetErrorText(f.e);
  EXPECT_EQ(f.Statuses().front(), kStatusConverged);
  EXPECT_NEAR(f.c->sumOfSquares, 0.12045366547749, 1e-9);
  EXPECT_NEAR(f.Param(1), 0.0302156153, 1e-8);
}

}  // namespace
}  // namespace vennora::curvefit

namespace vennora::curvefit {
namespace {

// Automatic initial values read the rows the fit uses: an infinite value in
// a row the fit skips does not make them fail.
TEST(CurveFitMends, AutomaticValuesSkipTheRowsTheFitSkips) {
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> x, y;
  for (int i = 0; i < 12; ++i) {
    x.push_back(i);
    y.push_back(10 * (1 - std::exp(-0.4 * i)) + (i % 2 ? 1e-3 : -1e-3));
  }
  struct Case {
    const char* name;
    int column;  // 0: x, 1: y
  } cases[] = {{"infinite y", 1}, {"infinite x", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineFixture f;
    f.cols.columns = {x, y};
    f.cols.columns[size_t(c.column)][5] = inf;
    f.SetText(
        "[Variables]\nx = col(1)\ny = col(2)\n[Initial Parameters]\na = max(y) ''Auto\n"
        "b = 0.6931/(x50(x, y)-min(x)) ''Auto\n[Equation]\nf = a*(1-exp(-b*x))\nfit f to y\n");
    ASSERT_EQ(f.Fit(), 0) << CfGetErrorText(f.e);
    EXPECT_EQ(f.Statuses()[0], kStatusConverged);
    EXPECT_NEAR(f.Param(0), 10, 1e-2);
    EXPECT_NEAR(f.Param(1), 0.4, 1e-3);
    EXPECT_TRUE(eval::IsMissing(CfGetPredicted(f.e, 5)));
  }
}

// Derivatives that cannot be computed (x^b at a negative x) stop the fit
// where it stands: its sum of squares is that of the point reached, not a
// perfect fit's 0 (which would read "Rsqr = 1").
TEST(CurveFitMends, AFitStoppedByItsDerivativesKeepsItsSumOfSquares) {
  const std::vector<double> x = {-1, -2, 1, 2, 3, 4}, y = {2.1, 3.9, 6.2, 7.8, 10.1, 12.2};
  EngineFixture f;
  f.cols.columns = {x, y};
  f.SetText("[Variables]\nx = col(1)\ny = col(2)\n[Initial Parameters]\na = 1\nb = 1\n[Equation]\nf = a*x^b\n"
            "fit f to y\n");
  ASSERT_EQ(f.Fit(), 0) << CfGetErrorText(f.e);
  ASSERT_EQ(f.Statuses(), (std::vector<int>{kStatusDerivativeOverflow, kStatusTryOtherStart}));
  double ss = 0;
  for (size_t i = 0; i < x.size(); ++i) ss += (y[i] - x[i]) * (y[i] - x[i]);
  EXPECT_NEAR(f.c->sumOfSquares, ss, 1e-9 * ss);
  EXPECT_NEAR(f.c->norm, std::sqrt(ss), 1e-9);
  EXPECT_LT(f.c->rSquare, 1);
  EXPECT_EQ(f.Param(0), 1);
  EXPECT_EQ(f.Param(1), 1);
}

}  // namespace
}  // namespace vennora::curvefit

namespace vennora::curvefit {
namespace {

// With every weight 0 no row carries information: the weighted mean of y does
// not exist, so there is no R squared to claim (the fit page read "Rsqr = 1"
// beside "numerically singular"). The statistics give 0 for it too.
TEST(CurveFitMends, AFitWithEveryWeightZeroClaimsNoRSquare) {
  EngineFixture f;
  f.cols.columns = {{1, 2, 3, 4}, {2.1, 3.9, 6.2, 7.8}, {0, 0, 0, 0}};
  f.SetText("[Variables]\nx = col(1)\ny = col(2)\nw = col(3)\n[Initial Parameters]\na = 1\nb = 1\n"
            "[Equation]\nf = a + b*x\nfit f to y with weight w\n");
  const struct {
    const char* iterations;
    int status;
  } runs[] = {{"100", kStatusSingular}, {"0", kStatusNotAttempted}};
  for (const auto& run : runs) {
    SCOPED_TRACE(run.iterations);
    CfSetIterations(f.e, run.iterations);
    ASSERT_EQ(f.Fit(), 0) << CfGetErrorText(f.e);
    EXPECT_EQ(f.Statuses().front(), run.status);
    EXPECT_EQ(f.c->rSquare, 0);
    EXPECT_EQ(f.c->norm, 0);
  }
}

}  // namespace
}  // namespace vennora::curvefit
