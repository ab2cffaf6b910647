// Smoothing as the Smooth Data dialog runs it: the estimate at one point of
// the grid or of the data, per method.
//
// Curves: 20,000 points with the sampling proportion 0.1 (nearest
// neighbours, as a curve always takes). A final run evaluates 20,101 points
// (a grid of 100 intervals and every data point), a preview 101. The
// negative exponential also runs with the proportion 0.02, where its
// Gaussian weights leave most of the points out.
//
// Surfaces: 2,000 or 20,000 points spread over the plane, the proportion
// 0.1 with the bandwidth the dialog gives each method (nearest neighbours
// for loess, fixed otherwise). A final run evaluates 256 grid points and
// every data point.
//
// Outlier rejection: a run of a 2,000-point loess curve after its preview
// with the same settings (the run evaluates the preview's 101 grid points
// again).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engines/smooth/smooth.h"

namespace {

constexpr int kPoints = 20000;

struct Method {
  int32_t kernel, estimator, bandwidth;
};
constexpr Method kCurveMethods[] = {
    {SMOOTH_KERNEL_GAUSSIAN, SMOOTH_ESTIMATOR_POLYNOMIAL, SMOOTH_BANDWIDTH_NEAREST},  // negative exponential
    {SMOOTH_KERNEL_TRICUBE, SMOOTH_ESTIMATOR_POLYNOMIAL, SMOOTH_BANDWIDTH_NEAREST},   // loess
    {SMOOTH_KERNEL_UNIFORM, SMOOTH_ESTIMATOR_MEAN, SMOOTH_BANDWIDTH_NEAREST},         // running average
    {SMOOTH_KERNEL_UNIFORM, SMOOTH_ESTIMATOR_MEDIAN, SMOOTH_BANDWIDTH_NEAREST},       // running median
    {SMOOTH_KERNEL_CAUCHY, SMOOTH_ESTIMATOR_MEAN, SMOOTH_BANDWIDTH_NEAREST},          // inverse square
};
constexpr Method kSurfaceMethods[] = {
    {SMOOTH_KERNEL_GAUSSIAN, SMOOTH_ESTIMATOR_POLYNOMIAL, SMOOTH_BANDWIDTH_FIXED},   // negative exponential
    {SMOOTH_KERNEL_CAUCHY, SMOOTH_ESTIMATOR_MEAN, SMOOTH_BANDWIDTH_FIXED},           // inverse square
    {SMOOTH_KERNEL_TRICUBE, SMOOTH_ESTIMATOR_POLYNOMIAL, SMOOTH_BANDWIDTH_NEAREST},  // loess
    {SMOOTH_KERNEL_UNIFORM, SMOOTH_ESTIMATOR_MEAN, SMOOTH_BANDWIDTH_FIXED},          // running average
    {SMOOTH_KERNEL_INVERSE_DISTANCE, SMOOTH_ESTIMATOR_MEAN, SMOOTH_BANDWIDTH_FIXED}, // inverse distance
};

double Noise(uint32_t* seed) {
  *seed = *seed * 1103515245u + 12345u;
  return static_cast<double>((*seed >> 16) % 1000) / 1000.0;
}

void BM_CurvePoint(benchmark::State& state) {
  const Method method = kCurveMethods[state.range(0)];
  std::vector<double> x(kPoints), y(kPoints);
  uint32_t seed = 1;
  for (int i = 0; i < kPoints; ++i) {
    x[i] = i + 1;
    y[i] = std::sin(i * 0.001) + Noise(&seed);
  }
  SmootherEngine* engine = CreateSmootherEngine();
  engine->SetData(x.data(), y.data(), nullptr, kPoints);
  engine->SetBandwidth(method.bandwidth, state.range(1) / 1000.0, 0);
  engine->SetKernel(method.kernel);
  engine->SetEstimator(method.estimator, 1, 0);
  int i = 0;
  for (auto _ : state) {
    double value = 0;
    engine->Evaluate(&value, x[i], 0);
    benchmark::DoNotOptimize(value);
    i = (i + 997) % kPoints;
  }
  engine->Release();
}
// Arguments: the method and the proportion in thousandths.
BENCHMARK(BM_CurvePoint)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {100}})
    ->Args({0, 20})
    ->Unit(benchmark::kMicrosecond);

void BM_SurfacePoint(benchmark::State& state) {
  const Method method = kSurfaceMethods[state.range(0)];
  const int n = static_cast<int>(state.range(1));
  std::vector<double> x(n), y(n), z(n);
  uint32_t seed = 1;
  for (int i = 0; i < n; ++i) {
    x[i] = Noise(&seed) * 100;
    y[i] = Noise(&seed) * 10;
    z[i] = std::sin(x[i] * 0.05) * std::cos(y[i] * 0.3) + Noise(&seed) * 0.2;
  }
  SmootherEngine* engine = CreateSmootherEngine();
  engine->SetData(x.data(), y.data(), z.data(), n);
  engine->SetBandwidth(method.bandwidth, 0.1, 0);
  engine->SetKernel(method.kernel);
  engine->SetEstimator(method.estimator, method.kernel == SMOOTH_KERNEL_INVERSE_DISTANCE ? 2 : 1, 0);
  int i = 0;
  for (auto _ : state) {
    double value = 0;
    engine->Evaluate(&value, x[i], y[i]);
    benchmark::DoNotOptimize(value);
    i = (i + 997) % n;
  }
  engine->Release();
}
// Arguments: the method and the number of points.
BENCHMARK(BM_SurfacePoint)->ArgsProduct({{0, 1, 2, 3, 4}, {2000, 20000}})->Unit(benchmark::kMicrosecond);

void BM_RobustRunAfterPreview(benchmark::State& state) {
  constexpr int n = 2000;
  std::vector<double> x(n), y(n);
  uint32_t seed = 1;
  for (int i = 0; i < n; ++i) {
    x[i] = i;
    y[i] = std::sin(i * 0.01) + Noise(&seed) + (i % 50 == 0 ? 5 : 0);
  }
  SmootherEngine* engine = CreateSmootherEngine();
  engine->SetData(x.data(), y.data(), nullptr, n);
  auto run = [&] {
    engine->SetBandwidth(SMOOTH_BANDWIDTH_NEAREST, 0.5, 0);
    engine->SetKernel(SMOOTH_KERNEL_TRICUBE);
    engine->SetEstimator(SMOOTH_ESTIMATOR_ROBUST, 1, 0);
    for (int k = 0; k <= 100; ++k) {
      double value = 0;
      engine->Evaluate(&value, (n - 1) * k / 100.0, 0);
      benchmark::DoNotOptimize(value);
    }
  };
  run();  // the preview
  for (auto _ : state) run();
  engine->Release();
}
BENCHMARK(BM_RobustRunAfterPreview)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
