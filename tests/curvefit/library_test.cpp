// Every equation of the standard library fits typical data of its own family
// from its automatic initial values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "engines/curvefit/curvefit.h"
#include "engines/curvefit/equation_library.h"
#include "engines/curvefit/equation_text.h"
#include "tests/curvefit/test_support.h"

namespace vennora::curvefit {
namespace {

using testing::EngineFixture;

// Binary mode keeps the file's line endings as they are for the parser. A file that cannot be
// opened gives an empty string, not an error.
std::string LibraryText() {
  std::ifstream in(std::string(VENNORA_SOURCE_DIR) + "/engines/curvefit/standard_library.txt", std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Sample {
  const char* name;  // "Category / Equation"
  // In the order the engine numbers the equation's parameters: entry j is written under the name
  // of parameter j and later compared with fitted parameter j.
  std::vector<double> truth;
  // Both ends are sampled. For a surface the same range serves x and y.
  double x0, x1;
};

// Needs one entry for each library equation, in whatever order: the first test compares the
// counts, then looks each equation up by its full name.
const Sample kSamples[] = {
    {"Polynomial / Linear", {1, 2}, 0, 10},
    {"Polynomial / Quadratic", {1, 2, -0.3}, 0, 10},
    {"Polynomial / Cubic", {1, 2, -0.3, 0.02}, 0, 10},
    {"Polynomial / Inverse First Order", {1, 5}, 1, 10},
    {"Exponential Decay / Decay, Single, 2 Parameter", {5, 0.3}, 0, 10},
    {"Exponential Decay / Decay, Single, 3 Parameter", {1, 5, 0.3}, 0, 10},
    {"Exponential Decay / Decay, Double, 4 Parameter", {5, 1.0, 2, 0.1}, 0, 20},
    {"Exponential Rise to Maximum / Rise, Single, 2 Parameter", {10, 0.4}, 0, 10},
    {"Exponential Rise to Maximum / Rise, Single, 3 Parameter", {2, 10, 0.4}, 0, 10},
    {"Exponential Growth / Growth, Single, 2 Parameter", {2, 0.2}, 0, 10},
    {"Sigmoidal / Sigmoid, 3 Parameter", {10, 1, 5}, 0, 10},
    {"Sigmoidal / Sigmoid, 4 Parameter", {1, 10, 1, 5}, 0, 10},
    {"Sigmoidal / Logistic, 4 Parameter", {1, 10, 5, -3}, 0.5, 15},
    {"Sigmoidal / Hill, 3 Parameter", {10, 2, 4}, 0.5, 15},
    {"Sigmoidal / Gompertz, 3 Parameter", {10, 1.5, 5}, 0, 15},
    {"Peak / Gaussian, 3 Parameter", {10, 1.5, 5}, 0, 10},
    {"Peak / Gaussian, 4 Parameter", {1, 10, 1.5, 5}, 0, 10},
    {"Peak / Lorentzian, 3 Parameter", {10, 1, 5}, 0, 10},
    {"Power / 2 Parameter", {2, 1.5}, 0.5, 10},
    {"Power / 3 Parameter", {1, 2, 1.5}, 0.5, 10},
    {"Hyperbola / Single Rectangular, 2 Parameter", {10, 3}, 0, 20},
    {"Hyperbola / Hyperbolic Decay, 3 Parameter", {1, 10, 3}, 0, 20},
    {"Waveform / Sine and Cosine, 4 Parameter", {1, 3, 4, 1}, 0, 20},
    {"3D / Plane", {1, 2, -1}, 0, 5},
    {"3D / Paraboloid", {1, 2, -1, 0.3, 0.2}, 0, 5},
    {"3D / Gaussian", {10, 2.5, 2.5, 1, 1.5}, 0, 5},
};

// The library's equation of that full name ("Category / Equation").
const LibraryEquation* FindEquation(const std::vector<LibraryEquation>& lib, const std::string& full) {
  for (const LibraryEquation& eq : lib)
    if (eq.category + " / " + eq.name == full) return &eq;
  return nullptr;
}

// Columns of data made from the equation at the truth: `points` x from x0 to
// x1 (a 9 by 9 grid of x and y for surfaces) and the model's values, each
// changed by `change` (its index, the value, the values' range).
template <class Change>
std::vector<std::vector<double>> MakeData(const LibraryEquation& eq, const std::vector<double>& truth, double x0,
                                          double x1, int points, Change change) {
  // This engine only evaluates the model: it gets the true parameters, no iterations and a column
  // of zeros to "fit", so its predicted values are the equation's own values at the truth.
  EngineFixture gen;
  gen.SetText(eq.text);
  // The dimension, parameter count and names are asked for before the fit runs, so the text is
  // parsed first. gtest's ASSERT macros cannot be used in a function that returns a value, hence
  // EXPECT.
  EXPECT_EQ(CfParse(gen.e), 0) << CfGetErrorText(gen.e);
  const bool surface = CfGetDimension(gen.e) == 3;
  std::vector<double> x, y;
  if (surface) {
    for (int i = 0; i < 9; ++i)
      for (int j = 0; j < 9; ++j) {
        // Dividing by 8 puts the ninth point on x1: from 0 to 5 the step is 0.625.
        x.push_back(x0 + (x1 - x0) * i / 8);
        y.push_back(x0 + (x1 - x0) * j / 8);
      }
  } else {
    // Needs at least two points, as it divides by points - 1.
    for (int i = 0; i < points; ++i) x.push_back(x0 + (x1 - x0) * i / (points - 1));
  }
  std::vector<double> zero(x.size(), 0);
  gen.cols.columns = surface ? std::vector<std::vector<double>>{x, y, zero} : std::vector<std::vector<double>>{x, zero};
  EXPECT_EQ(CfGetParameterCount(gen.e), static_cast<int>(truth.size()));
  std::string init;
  for (size_t j = 0; j < truth.size(); ++j) {
    char name[32];
    CfGetParameterName(gen.e, static_cast<int>(j), name, sizeof name);
    // std::to_string writes six decimals, so -0.3 becomes "-0.300000"; a truth with finer digits
    // would be rounded and the data made from another value.
    init += std::string(name) + " = " + std::to_string(truth[j]) + "\r\n";
  }
  // Takes the place of the automatic initial values in the equation's text, so it has to follow
  // SetText and precede Fit.
  CfSetInitialParameters(gen.e, init.c_str());
  CfSetIterations(gen.e, "0");
  EXPECT_EQ(gen.Fit(), 0) << CfGetErrorText(gen.e);
  std::vector<double> clean;
  for (size_t i = 0; i < x.size(); ++i) clean.push_back(CfGetPredicted(gen.e, static_cast<int>(i)));
  const auto [lo, hi] = std::minmax_element(clean.begin(), clean.end());
  const double range = *hi - *lo;
  std::vector<double> obs;
  for (size_t i = 0; i < clean.size(); ++i) obs.push_back(change(i, clean[i], range));
  return surface ? std::vector<std::vector<double>>{x, y, obs} : std::vector<std::vector<double>>{x, obs};
}

TEST(StandardLibrary, EveryEquationFitsItsFamilyFromAutomaticValues) {
  auto lib = ParseEquationLibrary(LibraryText());
  ASSERT_EQ(lib.size(), std::size(kSamples));
  for (const LibraryEquation& eq : lib) {
    std::string full = eq.category + " / " + eq.name;
    SCOPED_TRACE(full);
    const Sample* s = nullptr;
    for (const Sample& c : kSamples)
      if (full == c.name) s = &c;
    ASSERT_NE(s, nullptr);
    EngineFixture fit;
    // Noise of one part in 10,000, alternating in sign: a value of 10 becomes 9.999 in even rows
    // and 10.001 in odd ones, and a zero stays zero.
    fit.cols.columns = MakeData(eq, s->truth, s->x0, s->x1, 40,
                                [](size_t i, double v, double) { return v * (1 + ((i % 2) ? 1e-4 : -1e-4)); });
    // A fresh engine with the text unchanged: it is given the data but not the truth, so it must
    // start from the equation's automatic values.
    fit.SetText(eq.text);
    // Fit can return 0 for a fit that ended without converging, so the status is checked
    // separately below.
    ASSERT_EQ(fit.Fit(), 0) << CfGetErrorText(fit.e);
    auto st = fit.Statuses();
    ASSERT_FALSE(st.empty());
    // A start that is already the least-squares line converges with no change.
    EXPECT_TRUE(st[0] == kStatusConverged || st[0] == kStatusZeroChanges) << st[0];
    // The tolerance is 1% of the true value but at least 0.01: a truth of 10 may be off by 0.1,
    // one of 0.02 by 0.01.
    for (size_t j = 0; j < s->truth.size(); ++j)
      EXPECT_NEAR(fit.Param(static_cast<int>(j)), s->truth[j], 1e-2 * std::max(1.0, std::fabs(s->truth[j]))) << j;
  }
}

// The sigmoidal equations take falling data as well as rising: the width's
// sign follows the data's slope (a Gompertz curve started rising settled
// on a flat line far from the data).
TEST(StandardLibrary, SigmoidsFitFallingDataFromAutomaticValues) {
  // One sign makes each curve fall: the logistic takes 3 where kSamples has -3, the others a
  // negative second-to-last value where kSamples has a positive one.
  const Sample cases[] = {
      {"Sigmoidal / Sigmoid, 3 Parameter", {10, -1, 5}, 0, 10},
      {"Sigmoidal / Sigmoid, 4 Parameter", {1, 10, -0.8, 5}, 0, 10},
      {"Sigmoidal / Logistic, 4 Parameter", {1, 10, 5, 3}, 0.5, 15},
      {"Sigmoidal / Gompertz, 3 Parameter", {10, -1.5, 5}, 0, 15},
  };
  auto lib = ParseEquationLibrary(LibraryText());
  for (const Sample& c : cases) {
    SCOPED_TRACE(c.name);
    const LibraryEquation* eq = FindEquation(lib, c.name);
    ASSERT_NE(eq, nullptr);
    EngineFixture fit;
    // Noise of a fiftieth of the range, alternating in sign.
    fit.cols.columns = MakeData(*eq, c.truth, c.x0, c.x1, 30,
                                [](size_t i, double v, double range) { return v + (i % 2 ? 0.02 : -0.02) * range; });
    fit.SetText(eq->text);
    ASSERT_EQ(fit.Fit(), 0) << CfGetErrorText(fit.e);
    EXPECT_EQ(fit.Statuses().at(0), kStatusConverged);
    for (size_t j = 0; j < c.truth.size(); ++j)
      EXPECT_NEAR(fit.Param(static_cast<int>(j)), c.truth[j], 0.05 * std::max(1.0, std::fabs(c.truth[j]))) << j;
  }
}

// The input covers the reader's edge cases: a comment before the first category, an equation with
// an empty body that still counts, a change of category, and bare \n line ends that come back as
// \r\n.
TEST(StandardLibrary, ReaderSplitsCategoriesAndEquations) {
  auto lib = ParseEquationLibrary(
      "' comment\n@category A\n@equation One\n[Equation]\nf = a\n@equation Two\n\n@category B\n@equation Three\n");
  ASSERT_EQ(lib.size(), 3u);
  EXPECT_EQ(lib[0].category, "A");
  EXPECT_EQ(lib[0].text, "[Equation]\r\nf = a\r\n");
  EXPECT_EQ(lib[1].name, "Two");
  EXPECT_EQ(lib[2].category, "B");
}

}  // namespace
}  // namespace vennora::curvefit
