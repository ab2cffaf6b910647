// The smoothing engine against estimates worked out by hand (and by a short
// script for the weighted ones) on small data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "engines/smooth/smooth.h"

namespace {

struct Releaser {
  void operator()(SmootherEngine* e) const { e->Release(); }
};
using EnginePtr = std::unique_ptr<SmootherEngine, Releaser>;

const double kMissing = std::numeric_limits<double>::quiet_NaN();
const std::vector<double> kX = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
const std::vector<double> kY = {1, 3, 2, 5, 4, 6, 8, 7, 9, 10};

EnginePtr Curve(const std::vector<double>& x, const std::vector<double>& y) {
  EnginePtr e(CreateSmootherEngine());
  EXPECT_EQ(e->SetData(x.data(), y.data(), nullptr, static_cast<int32_t>(x.size())), 1);
  return e;
}

double At(SmootherEngine* e, double x, double y = 0) {
  double value = -1;
  EXPECT_EQ(e->Evaluate(&value, x, y), 1);
  return value;
}

struct Case {
  const char* what;
  int32_t kernel, estimator, degree, bandwidth;
  double proportion, x, expected;
};

TEST(SmoothEngine, CurveEstimatesMatchHandComputations) {
  const Case cases[] = {
      // Three nearest points of x = 0 are 0, 1, 2.
      {"running average at the edge", SMOOTH_KERNEL_UNIFORM, SMOOTH_ESTIMATOR_MEAN, 1, SMOOTH_BANDWIDTH_NEAREST, 0.3,
       0, 2.0},
      // The third nearest of 4.5 ties with the fourth: x = 3..6 all count.
      {"running average with ties", SMOOTH_KERNEL_UNIFORM, SMOOTH_ESTIMATOR_MEAN, 1, SMOOTH_BANDWIDTH_NEAREST, 0.3,
       4.5, 5.75},
      {"running median with ties", SMOOTH_KERNEL_UNIFORM, SMOOTH_ESTIMATOR_MEDIAN, 1, SMOOTH_BANDWIDTH_NEAREST, 0.3,
       4.5, 5.5},
      {"running median, odd count", SMOOTH_KERNEL_UNIFORM, SMOOTH_ESTIMATOR_MEDIAN, 1, SMOOTH_BANDWIDTH_NEAREST, 0.3,
       3, 4.0},
      // Fixed window of 0.4 of the range: half-width 1.8 around 4.5.
      {"fixed running average", SMOOTH_KERNEL_UNIFORM, SMOOTH_ESTIMATOR_MEAN, 1, SMOOTH_BANDWIDTH_FIXED, 0.4, 4.5,
       5.75},
      {"fixed window at the edge", SMOOTH_KERNEL_UNIFORM, SMOOTH_ESTIMATOR_MEAN, 1, SMOOTH_BANDWIDTH_FIXED, 0.4, 0,
       2.0},
      {"loess", SMOOTH_KERNEL_TRICUBE, SMOOTH_ESTIMATOR_POLYNOMIAL, 1, SMOOTH_BANDWIDTH_NEAREST, 0.5, 0,
       1.2917927706870431},
      {"loess inside", SMOOTH_KERNEL_TRICUBE, SMOOTH_ESTIMATOR_POLYNOMIAL, 1, SMOOTH_BANDWIDTH_NEAREST, 0.5, 4.5,
       5.495744107063096},
      {"loess at the right end", SMOOTH_KERNEL_TRICUBE, SMOOTH_ESTIMATOR_POLYNOMIAL, 1, SMOOTH_BANDWIDTH_NEAREST, 0.5,
       9, 9.945212612728454},
      {"negative exponential", SMOOTH_KERNEL_GAUSSIAN, SMOOTH_ESTIMATOR_POLYNOMIAL, 1, SMOOTH_BANDWIDTH_NEAREST, 0.3,
       2.5, 3.522224134965682},
      {"gaussian mean", SMOOTH_KERNEL_GAUSSIAN, SMOOTH_ESTIMATOR_MEAN, 1, SMOOTH_BANDWIDTH_NEAREST, 0.2, 4.5,
       5.026976135362638},
      {"inverse square", SMOOTH_KERNEL_CAUCHY, SMOOTH_ESTIMATOR_MEAN, 1, SMOOTH_BANDWIDTH_FIXED, 0.4, 3,
       4.407133709178645},
      {"inverse distance at a data point", SMOOTH_KERNEL_INVERSE_DISTANCE, SMOOTH_ESTIMATOR_MEAN, 2,
       SMOOTH_BANDWIDTH_NEAREST, 0.3, 6, 8.0},
      // Modified Shepard weights between 3 and 4 are equal: the mean of 5 and 4.
      {"inverse distance halfway", SMOOTH_KERNEL_INVERSE_DISTANCE, SMOOTH_ESTIMATOR_MEAN, 2,
       SMOOTH_BANDWIDTH_NEAREST, 0.3, 3.5, 4.5},
  };
  auto e = Curve(kX, kY);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    e->SetBandwidth(c.bandwidth, c.proportion);
    e->SetKernel(c.kernel);
    e->SetEstimator(c.estimator, c.degree);
    EXPECT_NEAR(At(e.get(), c.x), c.expected, 1e-9);
  }
}

TEST(SmoothEngine, LocalPolynomialsGiveBackPolynomialData) {
  std::vector<double> x, line, parabola;
  for (int i = 0; i < 25; ++i) {
    x.push_back(i * 0.37 - 2);
    line.push_back(2 * x.back() + 1);
    parabola.push_back(x.back() * x.back() - 3 * x.back());
  }
  const int32_t kernels[] = {SMOOTH_KERNEL_UNIFORM, SMOOTH_KERNEL_BISQUARE, SMOOTH_KERNEL_TRICUBE,
                             SMOOTH_KERNEL_GAUSSIAN};
  for (int32_t kernel : kernels) {
    SCOPED_TRACE(kernel);
    auto e = Curve(x, line);
    e->SetBandwidth(SMOOTH_BANDWIDTH_NEAREST, 0.2);
    e->SetKernel(kernel);
    e->SetEstimator(SMOOTH_ESTIMATOR_POLYNOMIAL, 1);
    for (double at : {-2.0, 0.1, 6.88}) EXPECT_NEAR(At(e.get(), at), 2 * at + 1, 1e-9);
    auto p = Curve(x, parabola);
    p->SetBandwidth(SMOOTH_BANDWIDTH_NEAREST, 0.3);
    p->SetKernel(kernel);
    p->SetEstimator(SMOOTH_ESTIMATOR_POLYNOMIAL, 2);
    for (double at : {-2.0, 1.3, 6.88}) EXPECT_NEAR(At(p.get(), at), at * at - 3 * at, 1e-8);
  }
  // Some 24 bandwidths past the last point the Gaussian weights are tiny, yet
  // they still make the estimate: the last point's weight is 10^100 times the
  // next one's, so the line falls back to the mean, the last point's value.
  auto far = Curve(x, line);
  far->SetBandwidth(SMOOTH_BANDWIDTH_FIXED, 0.02);
  far->SetKernel(SMOOTH_KERNEL_GAUSSIAN);
  far->SetEstimator(SMOOTH_ESTIMATOR_POLYNOMIAL, 1);
  EXPECT_NEAR(At(far.get(), 9), line.back(), 1e-9);
}

TEST(SmoothEngine, HighDegreeOnFewDistinctPointsFallsBackToLowerDegree) {
  // Three distinct x values cannot carry a degree 5 polynomial.
  auto e = Curve({0, 0, 1, 1, 2, 2}, {1, 1, 3, 3, 5, 5});
  e->SetBandwidth(SMOOTH_BANDWIDTH_NEAREST, 1.0);
  e->SetKernel(SMOOTH_KERNEL_UNIFORM);
  e->SetEstimator(SMOOTH_ESTIMATOR_POLYNOMIAL, 5);
  const double v = At(e.get(), 0.5);
  EXPECT_TRUE(std::isfinite(v));
  EXPECT_NEAR(v, 2.0, 1e-9);  // the quadratic through the three points is the line
}

TEST(SmoothEngine, OutlierRejectionIgnoresAWildPoint) {
  std::vector<double> x, y;
  for (int i = 0; i < 21; ++i) {
    x.push_back(i);
    y.push_back(i);
  }
  y[10] = 100;
  auto e = Curve(x, y);
  e->SetBandwidth(SMOOTH_BANDWIDTH_NEAREST, 0.5);
  e->SetKernel(SMOOTH_KERNEL_TRICUBE);
  e->SetEstimator(SMOOTH_ESTIMATOR_POLYNOMIAL, 1);
  EXPECT_GT(At(e.get(), 10), 20.0);
  e->SetEstimator(SMOOTH_ESTIMATOR_ROBUST, 1);
  EXPECT_NEAR(At(e.get(), 10), 10.0, 1e-9);
  EXPECT_NEAR(At(e.get(), 3), 3.0, 1e-9);
}

TEST(SmoothEngine, MissingValuesAreLeftOutAndRangesComeFromTheRest) {
  EnginePtr e(CreateSmootherEngine());
  const std::vector<double> x = {kMissing, 1, 2, 3, 40};
  const std::vector<double> y = {7, 2, kMissing, 6, 8};
  EXPECT_EQ(e->IsReady(), 0);
  ASSERT_EQ(e->SetData(x.data(), y.data(), nullptr, 5), 1);
  double lo = 0, hi = 0;
  e->GetXRange(&lo, &hi);
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 40);
  e->GetYRange(&lo, &hi);
  EXPECT_EQ(lo, 2);
  EXPECT_EQ(hi, 8);
  e->SetBandwidth(SMOOTH_BANDWIDTH_NEAREST, 0);
  e->SetKernel(SMOOTH_KERNEL_UNIFORM);
  e->SetEstimator(SMOOTH_ESTIMATOR_MEAN, 1);
  EXPECT_EQ(At(e.get(), 3), 6);  // the nearest point alone
  EXPECT_EQ(At(e.get(), 2), 4);  // 1 and 3 tie

  const std::vector<double> none = {kMissing, kMissing};
  EXPECT_EQ(e->SetData(none.data(), y.data(), nullptr, 2), 0);
  EXPECT_EQ(e->IsReady(), 0);
  double v = 0;
  EXPECT_EQ(e->Evaluate(&v, 1, 0), 0);
}

TEST(SmoothEngine, EvaluateFailsUntilConfiguredAndForPointsThatAreNotFinite) {
  auto e = Curve(kX, kY);
  double v = 0;
  EXPECT_EQ(e->Evaluate(&v, 1, 0), 0);  // no kernel, no estimator
  e->SetKernel(SMOOTH_KERNEL_UNIFORM);
  EXPECT_EQ(e->Evaluate(&v, 1, 0), 0);
  e->SetEstimator(2, 1);  // no such estimator
  EXPECT_EQ(e->Evaluate(&v, 1, 0), 0);
  e->SetEstimator(SMOOTH_ESTIMATOR_MEAN, 1);
  EXPECT_EQ(e->Evaluate(&v, 1, 0), 1);
  EXPECT_EQ(e->Evaluate(&v, kMissing, 0), 0);
  e->SetKernel(2);
  EXPECT_EQ(e->Evaluate(&v, 1, 0), 0);
}

TEST(SmoothEngine, PointsOutsideEveryWindowGiveNaN) {
  auto e = Curve(kX, kY);
  e->SetBandwidth(SMOOTH_BANDWIDTH_FIXED, 0.1);
  e->SetKernel(SMOOTH_KERNEL_TRICUBE);
  e->SetEstimator(SMOOTH_ESTIMATOR_POLYNOMIAL, 1);
  EXPECT_TRUE(std::isnan(At(e.get(), 30)));
}

TEST(SmoothEngine, SurfacesSmoothOverBothPredictors) {
  std::vector<double> x, y, z;
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 5; ++j) {
      x.push_back(i * 10.0);  // ranges differ: distances are taken per range
      y.push_back(j * 0.5);
      z.push_back(1 + 0.2 * x.back() + 3 * y.back());
    }
  EnginePtr e(CreateSmootherEngine());
  ASSERT_EQ(e->SetData(x.data(), y.data(), z.data(), static_cast<int32_t>(x.size())), 1);
  double lo = 0, hi = 0;
  e->GetYRange(&lo, &hi);
  EXPECT_EQ(hi, 2.0);
  e->SetBandwidth(SMOOTH_BANDWIDTH_NEAREST, 0.5);
  e->SetKernel(SMOOTH_KERNEL_TRICUBE);
  e->SetEstimator(SMOOTH_ESTIMATOR_POLYNOMIAL, 1);
  EXPECT_NEAR(At(e.get(), 25, 1.25), 1 + 5 + 3.75, 1e-9);  // a plane comes back
  EXPECT_NEAR(At(e.get(), 0, 0), 1, 1e-9);

  // Inverse distance: a data point keeps its value; the middle of a square of
  // four equally distant points is their mean.
  const std::vector<double> sx = {0, 1, 0, 1}, sy = {0, 0, 1, 1}, sz = {1, 2, 3, 6};
  ASSERT_EQ(e->SetData(sx.data(), sy.data(), sz.data(), 4), 1);
  e->SetBandwidth(SMOOTH_BANDWIDTH_NEAREST, 1.0);
  e->SetKernel(SMOOTH_KERNEL_INVERSE_DISTANCE);
  e->SetEstimator(SMOOTH_ESTIMATOR_MEAN, 2);
  EXPECT_EQ(At(e.get(), 1, 0), 2);
  // Every corner is the farthest point (q = 4): the window's edge gives no
  // weight, so nothing is near.
  EXPECT_TRUE(std::isnan(At(e.get(), 0.5, 0.5)));
  e->SetKernel(SMOOTH_KERNEL_GAUSSIAN);
  EXPECT_NEAR(At(e.get(), 0.5, 0.5), 3.0, 1e-12);
}

}  // namespace

namespace {

// Curves are looked at in x order: data in any order, with repeated x,
// gives the same estimates.
TEST(SmoothEngine, OrderOfTheDataDoesNotMatter) {
  const std::vector<double> x = {5, 1, 9, 3, 3, 0, 7, 2, 8, 6, 4};
  const std::vector<double> y = {6, 3, 10, 5, 4.5, 1, 7, 2, 9, 8, 4};
  std::vector<size_t> order(x.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return x[a] < x[b] || (x[a] == x[b] && a < b); });
  std::vector<double> sx, sy;
  for (size_t i : order) {
    sx.push_back(x[i]);
    sy.push_back(y[i]);
  }
  auto shuffled = Curve(x, y);
  auto sorted = Curve(sx, sy);
  const int32_t kernels[] = {SMOOTH_KERNEL_UNIFORM, SMOOTH_KERNEL_TRICUBE, SMOOTH_KERNEL_BISQUARE,
                             SMOOTH_KERNEL_INVERSE_DISTANCE, SMOOTH_KERNEL_GAUSSIAN};
  for (int32_t kernel : kernels)
    for (int32_t bandwidth : {SMOOTH_BANDWIDTH_FIXED, SMOOTH_BANDWIDTH_NEAREST})
      for (int32_t estimator : {SMOOTH_ESTIMATOR_MEAN, SMOOTH_ESTIMATOR_MEDIAN, SMOOTH_ESTIMATOR_ROBUST}) {
        SCOPED_TRACE(testing::Message() << kernel << " " << bandwidth << " " << estimator);
        for (SmootherEngine* e : {shuffled.get(), sorted.get()}) {
          e->SetBandwidth(bandwidth, 0.3);
          e->SetKernel(kernel);
          e->SetEstimator(estimator, 2);
        }
        for (double at : {0.0, 2.5, 3.0, 6.2, 9.0, 11.0}) {
          const double a = At(shuffled.get(), at), b = At(sorted.get(), at);
          if (std::isnan(a) || std::isnan(b))
            EXPECT_EQ(std::isnan(a), std::isnan(b)) << at;
          else
            EXPECT_NEAR(a, b, 1e-9) << at;
        }
      }
}

// Every method on a fixture of 200 points (unsorted, with repeated x), to the
// last bit: what the engine answered before its sums were rearranged for
// speed, and must go on answering.
TEST(SmoothEngine, EstimatesStayTheSameToTheLastBit) {
  std::vector<double> x(200), y(200), z(200);
  for (int i = 0; i < 200; ++i) {
    x[i] = std::fmod(i * 37.0, 200.0) / 10.0 + (i % 9 == 0 ? 0.0 : 0.013 * i);
    if (i % 13 == 0 && i) x[i] = x[i - 1];
    y[i] = std::sin(x[i]) + std::fmod(i * 0.7071, 1.0);
    z[i] = std::cos(y[i]) + x[i] * 0.1 + std::fmod(i * 0.31, 0.5);
  }
  struct Fixed {
    int dimension;
    int32_t kernel, estimator, degree, bandwidth;
    double proportion;
    double expected[4];  // at x = 0, 3.3, 10.05 and 19.9 (y = 0.5 on a surface)
  };
  const Fixed cases[] = {
      {2, 6, 4, 1, 2, 0.1, {0x1.3b2c958f5227fp+0, 0x1.5ccb2fd82bab1p-2, 0x1.825fb52aa86ecp-3, 0x1.4a8cbf43e7dc7p+0}},
      {2, 6, 4, 2, 1, 0.3, {0x1.cc7435e4507b2p+0, 0x1.af15441828cfap-2, 0x1.abac95cef02bdp-2, 0x1.276395a5e617ap+0}},
      {2, 6, 5, 1, 2, 0.2, {0x1.5ef0cf4a68513p-1, 0x1.db107310917fp-2, 0x1.90e4edd4a7303p-2, 0x1.08b5963482a1dp+0}},
      {2, 5, 4, 2, 2, 0.25, {0x1.9d1d602ddcd49p-1, 0x1.083ad489445f9p-2, -0x1.c892153ffd599p-5, 0x1.4a20f17d98a63p+0}},
      {2, 1, 1, 1, 2, 0.1, {0x1.005f469e5f388p+0, 0x1.40cecdb1a4d4ap-2, 0x1.0817c92a7ea4bp-4, 0x1.4385858a6c90bp+0}},
      {2, 1, 3, 1, 1, 0.1, {0x1.86558078a38e6p-1, 0x1.8ca5abf257b1p-3, 0x1.fb3e426efe949p-4, 0x1.12c18b9144c81p+0}},
      {2, 3, 4, 1, 2, 0.3, {0x1.bca2d8c4a1b16p+0, 0x1.946e4d5910879p-2, 0x1.edf5a2341d8a8p-3, 0x1.3deb376c8b913p+0}},
      {2, 7, 1, 1, 2, 0.1, {0x1.1ece336b095cap-1, 0x1.430e6841f7791p-2, 0x1.04e316b54041cp-2, 0x1.025b56383437cp+0}},
      {2, 8, 1, 2, 1, 0.4, {0x0p+0, 0x1.ae5d7414c6d8bp-2, -0x1.3e2df11fce3c5p-4, 0x1.eb2f2663bba4cp-1}},
      {3, 6, 4, 1, 2, 0.1, {0x1.d4c17abbdd9c4p-1, 0x1.519e46b03bdcep+0, 0x1.061fb77e40fc2p+1, 0x1.83894e07877bbp+1}},
      {3, 6, 4, 2, 1, 0.3, {0x1.09ba4521c0e3cp+0, 0x1.6d293ccacc1b8p+0, 0x1.0ebcd134d5911p+1, 0x1.9112516fe1a4p+1}},
      {3, 5, 4, 2, 2, 0.25, {0x1.f273c2a07529ep-1, 0x1.71600f3a83e0ap+0, 0x1.123f1012e11d7p+1, 0x1.a702892fc20c9p+1}},
      {3, 1, 1, 1, 2, 0.1, {0x1.441c6ac87efp+0, 0x1.855cc4680828p+0, 0x1.1a6e9b43c52aep+1, 0x1.76c1f6bae44c4p+1}},
      {3, 1, 3, 1, 1, 0.1, {0x1.70f906c33f6bdp+0, 0x1.8ede1f2b5abd2p+0, 0x1.1c46e4dde1e54p+1, 0x1.7fba1dd58edep+1}},
      {3, 3, 4, 1, 2, 0.3, {0x1.ca5b02645a936p-1, 0x1.5c301a6c21157p+0, 0x1.0cd6096215cf5p+1, 0x1.889f4f622245fp+1}},
      {3, 7, 1, 1, 2, 0.1, {0x1.b46072521723dp+0, 0x1.b6770a034ef5fp+0, 0x1.07a2b2f5a2b26p+1, 0x1.3e05539347d2dp+1}},
      {3, 8, 1, 2, 1, 0.4, {0x1.54e1334d40579p+0, 0x1.8e4887031d5a7p+0, 0x1.1807f0b47ed5ep+1, 0x1.87644f9b16a11p+1}},
  };
  for (const Fixed& c : cases) {
    EnginePtr e(CreateSmootherEngine());
    ASSERT_EQ(e->SetData(x.data(), y.data(), c.dimension == 3 ? z.data() : nullptr, 200), 1);
    e->SetBandwidth(c.bandwidth, c.proportion, 0);
    e->SetKernel(c.kernel);
    e->SetEstimator(c.estimator, c.degree, 0);
    const double at[] = {0.0, 3.3, 10.05, 19.9};
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(At(e.get(), at[i], 0.5), c.expected[i])
          << c.dimension << "-D kernel " << c.kernel << " estimator " << c.estimator << " at " << at[i];
  }
}

}  // namespace

namespace {

// A surface's running average worked out over every point: the mean of the
// points no farther (in units of each range) than the q-th nearest.
double AverageOfNearest(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& z,
                        double px, double py, size_t q) {
  const auto [xlo, xhi] = std::minmax_element(x.begin(), x.end());
  const auto [ylo, yhi] = std::minmax_element(y.begin(), y.end());
  std::vector<double> d(x.size());
  for (size_t i = 0; i < x.size(); ++i) d[i] = std::hypot((x[i] - px) / (*xhi - *xlo), (y[i] - py) / (*yhi - *ylo));
  std::vector<double> sorted = d;
  std::sort(sorted.begin(), sorted.end());
  const double h = sorted[q - 1];
  double sum = 0, count = 0;
  for (size_t i = 0; i < x.size(); ++i)
    if (d[i] <= h) sum += z[i], ++count;
  return sum / count;
}

// Surfaces find the points near a place from a grid of cells: the window
// must hold the same points as when every point is measured, wherever the
// place is (inside, on an edge or a corner, far outside, on a data point)
// and however the points crowd (a dense clump beside sparse ones, repeated
// places, ties at the window's edge).
TEST(SmoothEngine, SurfaceWindowsHoldTheSamePointsAsAFullSearch) {
  std::vector<double> x, y, z;
  for (int i = 0; i < 30; ++i)
    for (int j = 0; j < 30; ++j) {
      x.push_back(i);
      y.push_back(j * 2.0);
      z.push_back(std::sin(i * 0.3) + j * 0.1);
    }
  for (int i = 0; i < 300; ++i) {  // a clump near one corner, some on one place
    x.push_back(1 + (i % 17) * 0.01);
    y.push_back(1 + (i % 7) * 0.02);
    z.push_back(5 + i % 3);
  }
  const size_t n = x.size();
  EnginePtr e(CreateSmootherEngine());
  ASSERT_EQ(e->SetData(x.data(), y.data(), z.data(), static_cast<int32_t>(n)), 1);
  e->SetKernel(SMOOTH_KERNEL_UNIFORM);
  e->SetEstimator(SMOOTH_ESTIMATOR_MEAN, 1);
  const double places[][2] = {{14.5, 29}, {0, 0},     {29, 58},  {1.05, 1.06},
                              {0, 30},   {-40, 100}, {500, -3}, {7, 14},
                              {1e200, -1e200}};  // distances whose squares are too large for a number
  for (double p : {0.0, 0.001, 0.05, 0.3, 1.0}) {
    e->SetBandwidth(SMOOTH_BANDWIDTH_NEAREST, p);
    const size_t q = std::max<size_t>(1, static_cast<size_t>(std::ceil(p * static_cast<double>(n) - 1e-9)));
    for (const auto& at : places)
      EXPECT_NEAR(At(e.get(), at[0], at[1]), AverageOfNearest(x, y, z, at[0], at[1], q), 1e-12)
          << "proportion " << p << " at " << at[0] << ", " << at[1];
  }
  // A fixed window of a tenth of the area around a grid point: the points
  // within its radius, r = sqrt(0.1 / pi) of the ranges.
  e->SetBandwidth(SMOOTH_BANDWIDTH_FIXED, 0.1);
  const double r = std::sqrt(0.1 / 3.14159265358979323846);
  double sum = 0, count = 0;
  for (size_t i = 0; i < n; ++i)
    if (std::hypot((x[i] - 10) / 29, (y[i] - 20) / 58) <= r) sum += z[i], ++count;
  EXPECT_NEAR(At(e.get(), 10, 20), sum / count, 1e-12);
}

// The robustness weights are worked out once for a set of settings: they
// must follow every setting they come from and the data, and come back the
// same when a setting is given again.
TEST(SmoothEngine, RobustnessWeightsFollowTheirSettings) {
  std::vector<double> x, y;
  for (int i = 0; i < 40; ++i) {
    x.push_back(i);
    y.push_back(std::sin(i * 0.4) + (i % 9 == 4 ? 6 : 0));
  }
  struct Settings {
    const char* what;
    int32_t kernel, degree, bandwidth;
    double proportion;
  };
  const Settings first = {"loess", SMOOTH_KERNEL_TRICUBE, 1, SMOOTH_BANDWIDTH_NEAREST, 0.3};
  const Settings changes[] = {
      {"kernel", SMOOTH_KERNEL_GAUSSIAN, 1, SMOOTH_BANDWIDTH_NEAREST, 0.3},
      {"degree", SMOOTH_KERNEL_TRICUBE, 2, SMOOTH_BANDWIDTH_NEAREST, 0.3},
      {"bandwidth", SMOOTH_KERNEL_TRICUBE, 1, SMOOTH_BANDWIDTH_FIXED, 0.3},
      {"proportion", SMOOTH_KERNEL_TRICUBE, 1, SMOOTH_BANDWIDTH_NEAREST, 0.5},
      {"nothing", SMOOTH_KERNEL_TRICUBE, 1, SMOOTH_BANDWIDTH_NEAREST, 0.3},
  };
  auto set = [](SmootherEngine* e, const Settings& s) {
    e->SetBandwidth(s.bandwidth, s.proportion);
    e->SetKernel(s.kernel);
    e->SetEstimator(SMOOTH_ESTIMATOR_ROBUST, s.degree);
  };
  const double at[] = {0, 4, 13.5, 39};
  for (const Settings& c : changes) {
    SCOPED_TRACE(c.what);
    auto fresh = Curve(x, y);
    set(fresh.get(), c);
    auto reused = Curve(x, y);
    set(reused.get(), first);
    At(reused.get(), 4);  // weights for the first settings
    reused->SetEstimator(SMOOTH_ESTIMATOR_POLYNOMIAL, first.degree);
    At(reused.get(), 4);
    set(reused.get(), c);
    for (double a : at) EXPECT_EQ(At(reused.get(), a), At(fresh.get(), a)) << a;
  }
  // New data brings new weights.
  auto e = Curve(x, y);
  set(e.get(), first);
  At(e.get(), 4);
  std::vector<double> other = y;
  other[20] += 9;
  ASSERT_EQ(e->SetData(x.data(), other.data(), nullptr, 40), 1);
  auto fresh = Curve(x, other);
  set(fresh.get(), first);
  for (double a : at) EXPECT_EQ(At(e.get(), a), At(fresh.get(), a)) << a;
}

}  // namespace
