// A 2-D smooth of 20,000 points with the sampling proportion 0.1, as the
// Smooth Data dialog runs it: the estimate at one point of the curve's grid
// or of the data, per method. A final run evaluates 20,101 points (a grid of
// 100 intervals and every data point), a preview 101. The negative
// exponential also runs with the proportion 0.02, where its Gaussian weights
// leave most of the points out.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engines/smooth/smooth.h"

namespace {

constexpr int kPoints = 20000;

struct Method {
  int32_t kernel, estimator;
};
constexpr Method kMethods[] = {
    {SMOOTH_KERNEL_GAUSSIAN, SMOOTH_ESTIMATOR_POLYNOMIAL},  // negative exponential
    {SMOOTH_KERNEL_TRICUBE, SMOOTH_ESTIMATOR_POLYNOMIAL},   // loess
    {SMOOTH_KERNEL_UNIFORM, SMOOTH_ESTIMATOR_MEAN},         // running average
    {SMOOTH_KERNEL_UNIFORM, SMOOTH_ESTIMATOR_MEDIAN},       // running median
    {SMOOTH_KERNEL_CAUCHY, SMOOTH_ESTIMATOR_MEAN},          // inverse square
};

void BM_CurvePoint(benchmark::State& state) {
  const Method method = kMethods[state.range(0)];
  std::vector<double> x(kPoints), y(kPoints);
  uint32_t seed = 1;
  for (int i = 0; i < kPoints; ++i) {
    seed = seed * 1103515245u + 12345u;
    x[i] = i + 1;
    y[i] = std::sin(i * 0.001) + static_cast<double>((seed >> 16) % 1000) / 1000.0;
  }
  SmootherEngine* engine = CreateSmootherEngine();
  engine->SetData(x.data(), y.data(), nullptr, kPoints);
  engine->SetBandwidth(SMOOTH_BANDWIDTH_NEAREST, state.range(1) / 1000.0, 0);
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

}  // namespace

BENCHMARK_MAIN();
