// The fitted model's values and derivatives, computed together from shared
// subexpressions, are those of the expression evaluator to the last bit.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engines/curvefit/equation_text.h"
#include "engines/curvefit/fit_model.h"
#include "engines/eval/expression.h"

namespace vennora::curvefit {
namespace {

struct Case {
  const char* name;
  const char* model;  // reads x, the scalar variable c and the parameters a, b
  eval::AngleUnits units = eval::AngleUnits::Radians;
};

// The model as FitModel compiles it, prepared on the rows of `x` (a list
// expression), y all ones.
bool Prepare(FitModel& m, const Case& c, const std::string& x) {
  EquationText t;
  t.SetWhole(std::string("[Variables]\nx = ") + x + "\ny = x*0+1\nc = 3\n[Initial Parameters]\na = 1\nb = 1\n" +
             "[Equation]\nf = " + c.model + "\nfit f to y\n");
  ModelError err;
  bool ok = m.Compile(t, err) && m.Prepare(nullptr, c.units, err);
  EXPECT_TRUE(ok) << err.Describe();
  return ok;
}

// What the expression evaluator gives for e over the used rows.
std::vector<double> Reference(const eval::Expression& e, const FitModel& m, const Case& c, const double* theta) {
  eval::Bindings b;
  b.SetAngleUnits(c.units);
  std::vector<double> x;
  for (int row : m.UsedRows()) x.push_back(m.XValue(row, 0));
  b.SetVector("x", x);
  b.Set("c", 3);
  b.Set("a", theta[0]);
  b.Set("b", theta[1]);
  std::vector<double> out(x.size());
  e.Evaluate(b, out.data(), out.size());
  return out;
}

void ExpectSameBits(const double* got, const std::vector<double>& want, const char* what) {
  for (size_t i = 0; i < want.size(); ++i)
    ASSERT_EQ(std::bit_cast<uint64_t>(got[i]), std::bit_cast<uint64_t>(want[i]))
        << what << " row " << i << ": " << got[i] << " against " << want[i];
}

const Case kCases[] = {
    {"rational", "a/(1+b*x) + a*x/(1+b*x)^2"},
    {"powers", "a*x^b + (a*x)^2 - x^2.5*b"},
    {"exponential and logs", "a*exp(-b*x) + ln(a*x) - log(b+x)"},
    {"roots and inverses", "sqrt(a*x) + inv(b + x) - abs(a - x)"},
    {"trigonometry in degrees", "a*sin(b*x) + cos(a*x)*tan(b) + arctan(b*x)", eval::AngleUnits::Degrees},
    {"trigonometry in grads", "arcsin(x/(10+b)) + arccos(a/10)*sin(x)", eval::AngleUnits::Grads},
    {"scalar parts and a scalar variable", "a*c*b^2 + exp(a*b)*x - (-a)*x/c"},
    {"rounding and factorial", "a*int(x) + b*factorial(c) + abs(x-2)*b"},
    {"out of the domain in some rows", "a*ln(x - 2) + sqrt(b - x)"},
};

TEST(CurveFitTape, ValuesAndDerivativesMatchTheEvaluator) {
  const double thetas[][2] = {{1.5, 0.25}, {-2, 3}, {0, 0.5}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FitModel m;
    ASSERT_TRUE(Prepare(m, c, "{0.5, 1, 1.5, 2, 3, 4.25, 7, 9}"));
    const eval::Expression model = eval::Expression::Compile(c.model);
    const size_t n = m.UsedRows().size();
    ASSERT_EQ(n, 8u);
    for (const auto& th : thetas) {
      std::vector<double> f(n), jac(2 * n), s(4);
      m.EvaluateModel(th, f.data());
      ExpectSameBits(f.data(), Reference(model, m, c, th), "model");
      m.EvaluateDerivatives(th, f.data(), jac.data());
      const eval::Expression da = model.Derivative("a"), db = model.Derivative("b");
      ExpectSameBits(jac.data(), Reference(da, m, c, th), "d/da");
      ExpectSameBits(jac.data() + n, Reference(db, m, c, th), "d/db");
      ASSERT_TRUE(m.HasCurvature());
      std::vector<double> r(n, 0.5);
      m.Curvature(th, r.data(), s.data());
      std::vector<double> dab = Reference(da.Derivative("b"), m, c, th);
      long double sum = 0;
      for (size_t i = 0; i < n; ++i) sum += 0.5L * dab[i];
      EXPECT_EQ(std::bit_cast<uint64_t>(s[1]), std::bit_cast<uint64_t>(static_cast<double>(sum)));
      EXPECT_EQ(s[1], s[2]);
    }
  }
}

// The values kept from the last call are used only at the same parameters,
// whatever the order of the calls; on long data the rows are run in pieces.
TEST(CurveFitTape, KeptValuesNeverAnswerForOtherParameters) {
  const Case c{"rational", "a/(1+b*x)^2 + exp(-a*x)"};
  for (const char* x : {"{1, 2, 3, 4, 5}", "data(1, 50000)/1000"}) {
    SCOPED_TRACE(x);
    FitModel m;
    ASSERT_TRUE(Prepare(m, c, x));
    const eval::Expression model = eval::Expression::Compile(c.model), db = model.Derivative("b");
    const size_t n = m.UsedRows().size();
    const double p1[] = {1, 2}, p2[] = {1, 2.5}, p3[] = {-0.0, 2};
    std::vector<double> f(n), jac(2 * n);
    for (const double* th : {p1, p2, p1, p3, p1}) {
      m.EvaluateModel(p1, f.data());
      m.EvaluateDerivatives(th, f.data(), jac.data());
      ExpectSameBits(jac.data() + n, Reference(db, m, c, th), "d/db");
      m.EvaluateModel(th, f.data());
      ExpectSameBits(f.data(), Reference(model, m, c, th), "model");
    }
    // A copy answers as the original.
    FitModel copy = m;
    copy.EvaluateModel(p2, f.data());
    ExpectSameBits(f.data(), Reference(model, m, c, p2), "copy");
  }
}

}  // namespace
}  // namespace vennora::curvefit
