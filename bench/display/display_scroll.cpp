// Scrolling a worksheet window on the display by a page: a 1,000,000-row
// worksheet against a 100-row one (counter ratio; the aim is about 1: only
// the cells that come into view are drawn and sent to the X server). Each
// step pages down or up, then lets the display send what changed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "tests/display/xvfb.h"
#include "engines/grid/gridwnd.h"
#include "platform/controls/controls.h"
#include "platform/core/wingdi.h"
#include "platform/core/winuser.h"
#include "platform/display/display.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Sheet {
  HWND frame = nullptr, grid = nullptr;
};

Sheet MakeSheet(LONG rows) {
  Sheet s;
  s.frame = CreateWindowExA(0, "STATIC", "bench", WS_OVERLAPPEDWINDOW, 0, 0, 820, 640, nullptr, nullptr, nullptr,
                            nullptr);
  s.grid = GridCreateWindow(nullptr, "bench", 0, 0, 800, 600, s.frame, 0);
  GRIDDATA data = static_cast<GRIDDATA>(SendMessageA(s.grid, GRID_MESSAGE, GRIDC_GETDATA, 0));
  std::vector<double> v(static_cast<size_t>(rows));
  for (LONG c = 0; c < 10; ++c) {
    for (LONG r = 0; r < rows; ++r) v[static_cast<size_t>(r)] = r * 0.25 + c;
    GridWriteNumbers(data, c, 0, rows, v.data());
  }
  ShowWindow(s.frame, SW_SHOW);
  UpdateWindow(s.frame);
  SetFocus(s.grid);
  return s;
}

void Pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

// Pages down `pages` times from the middle (or the top of a short sheet),
// then back up, each page drawn and sent before the next.
double PageSeconds(const Sheet& s, int pages) {
  auto start = Clock::now();
  for (int dir : {VK_NEXT, VK_PRIOR})
    for (int i = 0; i < pages; ++i) {
      SendMessageA(s.grid, WM_KEYDOWN, static_cast<WPARAM>(dir), 1);
      UpdateWindow(s.frame);
      Pump();
    }
  return std::chrono::duration<double>(Clock::now() - start).count() / (2 * pages);
}

void ScrollRatio(benchmark::State& state) {
  OwnXServer server;
  if (server.name().empty() || !platform::display::Connect(server.name().c_str())) {
    state.SkipWithError("Xvfb could not be started");
    return;
  }
  platform::RegisterControlClasses();
  GridStart(nullptr);
  Sheet big = MakeSheet(1000000), small = MakeSheet(100);
  // The big sheet starts in its middle.
  GridPositionBlock b{};
  b.words[1] = 0, b.words[2] = 500000;
  SendMessageA(big.grid, GRID_MESSAGE, GRIDC_SETCURSOR, reinterpret_cast<LPARAM>(&b));
  Pump();
  PageSeconds(big, 2);
  PageSeconds(small, 2);
  double bigTime = 0, smallTime = 0;
  for (auto _ : state) {
    smallTime += PageSeconds(small, 2);
    bigTime += PageSeconds(big, 2);
  }
  state.counters["ms_per_page_1M"] = bigTime / state.iterations() * 1000;
  state.counters["ms_per_page_100"] = smallTime / state.iterations() * 1000;
  state.counters["ratio"] = bigTime / smallTime;
  DestroyWindow(big.frame);
  DestroyWindow(small.frame);
  platform::display::Disconnect();
}
BENCHMARK(ScrollRatio)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
