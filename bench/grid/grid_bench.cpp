// Speed and memory of worksheet cells through KWorksheetDataTable.
//
// WriteRead: 10,000,000 numbers written down one column in blocks of 100 and
// read back the same way, against a plain memcpy of as many 16-byte records
// (counter ratio_to_memcpy; the goal is at most 3). WriteReadNewWorksheet does
// the same into a worksheet made for each pass.
// Memory: a worksheet of 10,000,000 numbers (counters bytes_per_cell from the
// engine's own count and resident_bytes_per_cell from the growth of the
// process; the goal is at most 20).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/KWorksheetDataTable.h"

namespace {

constexpr LONG kCells = 10000000;
constexpr LONG kBlock = 100;

struct Data {
  std::vector<KCellValue> source, target;
  Data() : source(kCells), target(kCells) {
    for (LONG i = 0; i < kCells; ++i) source[i].SetNumber(i * 0.5 + 1);
  }
};

Data& Cells() {
  static Data data;
  return data;
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// One pass: write every cell in blocks of 100, then read every cell back.
void Pass(KWorksheetDataTable& table, Data& d) {
  for (LONG row = 0; row < kCells; row += kBlock) table.PutCells(row, 0, &d.source[row], kBlock);
  for (LONG row = 0; row < kCells; row += kBlock) table.GetCells(row, 0, &d.target[row], kBlock);
}

// Times `ours` against a memcpy of the same records into memory already in use.
template <typename Body>
void AgainstMemcpy(benchmark::State& state, Body ours) {
  Data& d = Cells();
  double oursTotal = 0, copyTotal = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    ours(d);
    auto t1 = std::chrono::steady_clock::now();
    std::memcpy(static_cast<void*>(d.target.data()), d.source.data(), sizeof(KCellValue) * kCells);
    benchmark::ClobberMemory();
    auto t2 = std::chrono::steady_clock::now();
    oursTotal += Seconds(t1 - t0);
    copyTotal += Seconds(t2 - t1);
    state.SetIterationTime(Seconds(t1 - t0));
  }
  if (!d.target[kCells - 1].Equals(d.source[kCells - 1])) state.SkipWithError("cells came back wrong");
  state.counters["memcpy_ms"] = copyTotal * 1000 / state.iterations();
  state.counters["ratio_to_memcpy"] = oursTotal / copyTotal;
  state.SetItemsProcessed(state.iterations() * kCells);
}

// Writing over the cells of a worksheet that holds them already, and reading.
void WriteRead(benchmark::State& state) {
  GRIDDATA ws = GridCreateData();
  KWorksheetDataTable table(ws, nullptr, TRUE);
  Pass(table, Cells());
  AgainstMemcpy(state, [&](Data& d) { Pass(table, d); });
}
BENCHMARK(WriteRead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The same into a new worksheet each time: includes making and releasing its
// storage (the first touch of fresh memory, which the memcpy does not pay).
void WriteReadNewWorksheet(benchmark::State& state) {
  AgainstMemcpy(state, [](Data& d) {
    KWorksheetDataTable table(GridCreateData(), nullptr, TRUE);
    Pass(table, d);
  });
}
BENCHMARK(WriteReadNewWorksheet)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Resident memory of the process, in bytes.
size_t ResidentBytes() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<size_t>(resident) * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

void Memory(benchmark::State& state) {
  Data& d = Cells();
  for (auto _ : state) {
    size_t before = ResidentBytes();
    GRIDDATA ws = GridCreateData();
    KWorksheetDataTable table(ws, nullptr, TRUE);
    for (LONG row = 0; row < kCells; row += kBlock) table.PutCells(row, 0, &d.source[row], kBlock);
    size_t after = ResidentBytes();
    state.counters["bytes_per_cell"] = static_cast<double>(GridGetMemoryUsage(ws)) / kCells;
    state.counters["resident_bytes_per_cell"] = (static_cast<double>(after) - static_cast<double>(before)) / kCells;
  }
}
BENCHMARK(Memory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
