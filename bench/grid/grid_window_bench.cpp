// Speed of the grid window.
//
// PaintRatio: one screen (800 by 600) of a worksheet whose used range is
// 1,000,000 rows by 10 columns, scrolled to its last rows, painted again and
// again, against the same screen of a 100-row worksheet (counter ratio; the
// goal is at most 1.5: the cost follows what is visible).
// SortRatio: 1,000,000 rows of one column of random numbers sorted through
// GridSortRange, against std::stable_sort of the same values paired with
// their row numbers (counter ratio; the goal is at most 2).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <utility>
#include <vector>

#include "engines/grid/gridwnd.h"
#include "platform/core/wingdi.h"
#include "platform/core/winuser.h"

namespace {

using Clock = std::chrono::steady_clock;

HWND Sheet(LONG rows) {
  HWND grid = GridCreateWindow(nullptr, "bench", 0, 0, 800, 600, nullptr, 0);
  GRIDDATA data = static_cast<GRIDDATA>(SendMessageA(grid, GRID_MESSAGE, GRIDC_GETDATA, 0));
  std::vector<double> v(static_cast<size_t>(rows));
  for (LONG c = 0; c < 10; ++c) {
    for (LONG r = 0; r < rows; ++r) v[static_cast<size_t>(r)] = r * 0.25 + c;
    GridWriteNumbers(data, c, 0, rows, v.data());
  }
  GridPositionBlock b{};
  b.words[1] = 0, b.words[2] = rows - 1;
  SendMessageA(grid, GRID_MESSAGE, GRIDC_SETCURSOR, reinterpret_cast<LPARAM>(&b));
  return grid;
}

double PaintSeconds(HWND grid, int times) {
  auto start = Clock::now();
  for (int i = 0; i < times; ++i) {
    InvalidateRect(grid, nullptr, FALSE);
    UpdateWindow(grid);
  }
  return std::chrono::duration<double>(Clock::now() - start).count() / times;
}

void PaintRatio(benchmark::State& state) {
  GridStart(nullptr);
  HWND big = Sheet(1000000), small = Sheet(100);
  PaintSeconds(big, 3);
  PaintSeconds(small, 3);
  double bigTime = 0, smallTime = 0;
  for (auto _ : state) {
    smallTime += PaintSeconds(small, 10);
    bigTime += PaintSeconds(big, 10);
  }
  state.counters["ms_per_paint_1M"] = bigTime / state.iterations() * 1000;
  state.counters["ms_per_paint_100"] = smallTime / state.iterations() * 1000;
  state.counters["ratio"] = bigTime / smallTime;
  GridDestroyWindow(big);
  GridDestroyWindow(small);
}
BENCHMARK(PaintRatio)->Unit(benchmark::kMillisecond)->Iterations(5);

void SortRatio(benchmark::State& state) {
  constexpr LONG kRows = 1000000;
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> uniform(-1e6, 1e6);
  std::vector<double> values(kRows);
  for (double& v : values) v = uniform(random);
  GRIDDATA data = GridCreateData();
  double sortTime = 0, referenceTime = 0;
  for (auto _ : state) {
    GridWriteNumbers(data, 0, 0, kRows, values.data());
    RECT r{0, 0, 0, kRows - 1};
    auto start = Clock::now();
    GridSortRange(data, &r, 0, 0);
    sortTime += std::chrono::duration<double>(Clock::now() - start).count();
    std::vector<std::pair<double, uint32_t>> pairs(kRows);
    for (LONG i = 0; i < kRows; ++i) pairs[static_cast<size_t>(i)] = {values[static_cast<size_t>(i)], static_cast<uint32_t>(i)};
    start = Clock::now();
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    referenceTime += std::chrono::duration<double>(Clock::now() - start).count();
    benchmark::DoNotOptimize(pairs.data());
  }
  GridReleaseData(data, nullptr);
  state.counters["ms_sort"] = sortTime / state.iterations() * 1000;
  state.counters["ms_stable_sort"] = referenceTime / state.iterations() * 1000;
  state.counters["ratio"] = sortTime / referenceTime;
}
BENCHMARK(SortRatio)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
