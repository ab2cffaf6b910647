// Speed and memory of worksheet cells through KWorksheetDataTable.
//
// WriteRead: N numbers (10,000,000 unless --cells=N is given) written down
// one column in blocks of 100 and read back the same way, against a plain
// memcpy of as many 16-byte records (counter ratio_to_memcpy; the goal is at
// most 3). WriteReadNewWorksheet does the same into a worksheet made (and
// released) in each pass. The memcpy baseline is timed in passes of its own,
// before the measured ones, so that neither side runs straight after the
// other has freed or touched its memory.
// Memory: a worksheet of N numbers (counters bytes_per_cell from the engine's
// own count and resident_bytes_per_cell from the growth of the process; the
// goal is at most 20).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/KWorksheetDataTable.h"

namespace {

constexpr LONG kDefaultCells = 10000000;
constexpr LONG kBlock = 100;
constexpr int kPasses = 5;

struct Data {
  std::vector<KCellValue> source, target;
  explicit Data(LONG cells) : source(static_cast<size_t>(cells)), target(static_cast<size_t>(cells)) {
    for (LONG i = 0; i < cells; ++i) source[static_cast<size_t>(i)].SetNumber(i * 0.5 + 1);
  }
  LONG Count() const { return static_cast<LONG>(source.size()); }
};

Data& Cells(LONG cells) {
  static std::map<LONG, std::unique_ptr<Data>> made;
  auto& d = made[cells];
  if (!d) d = std::make_unique<Data>(cells);
  return *d;
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// One pass: write every cell in blocks of 100, then read every cell back.
void Pass(KWorksheetDataTable& table, Data& d) {
  const LONG n = d.Count();
  for (LONG row = 0; row < n; row += kBlock) table.PutCells(row, 0, &d.source[row], std::min(kBlock, n - row));
  for (LONG row = 0; row < n; row += kBlock) table.GetCells(row, 0, &d.target[row], std::min(kBlock, n - row));
}

// The time of one memcpy of the records into memory already in use: the
// mean of as many passes as the measured side makes, after one to warm up.
double MemcpySeconds(Data& d) {
  const size_t bytes = sizeof(KCellValue) * d.source.size();
  double total = 0;
  for (int i = 0; i <= kPasses; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    std::memcpy(static_cast<void*>(d.target.data()), d.source.data(), bytes);
    benchmark::ClobberMemory();
    if (i > 0) total += Seconds(std::chrono::steady_clock::now() - t0);
  }
  return total / kPasses;
}

// Times `ours` against the memcpy baseline.
template <typename Body>
void AgainstMemcpy(benchmark::State& state, Body ours) {
  Data& d = Cells(static_cast<LONG>(state.range(0)));
  const double copy = MemcpySeconds(d);
  for (KCellValue& c : d.target) c.Clear();
  double oursTotal = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    ours(d);
    double t = Seconds(std::chrono::steady_clock::now() - t0);
    oursTotal += t;
    state.SetIterationTime(t);
  }
  for (LONG i = 0; i < d.Count(); i += 9973)
    if (!d.target[i].Equals(d.source[i])) {
      state.SkipWithError("cells came back wrong");
      break;
    }
  if (!d.target.back().Equals(d.source.back())) state.SkipWithError("cells came back wrong");
  state.counters["memcpy_ms"] = copy * 1000;
  state.counters["ratio_to_memcpy"] = oursTotal / state.iterations() / copy;
  state.SetItemsProcessed(state.iterations() * d.Count());
}

// Writing over the cells of a worksheet that holds them already, and reading.
void WriteRead(benchmark::State& state) {
  GRIDDATA ws = GridCreateData();
  KWorksheetDataTable table(ws, nullptr, TRUE);
  Pass(table, Cells(static_cast<LONG>(state.range(0))));
  AgainstMemcpy(state, [&](Data& d) { Pass(table, d); });
}

// The same into a new worksheet each time: includes making and releasing its
// storage (the first touch of fresh memory, which the memcpy does not pay).
void WriteReadNewWorksheet(benchmark::State& state) {
  AgainstMemcpy(state, [](Data& d) {
    KWorksheetDataTable table(GridCreateData(), nullptr, TRUE);
    Pass(table, d);
  });
}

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
  Data& d = Cells(static_cast<LONG>(state.range(0)));
  const LONG n = d.Count();
  for (auto _ : state) {
    size_t before = ResidentBytes();
    GRIDDATA ws = GridCreateData();
    KWorksheetDataTable table(ws, nullptr, TRUE);
    for (LONG row = 0; row < n; row += kBlock) table.PutCells(row, 0, &d.source[row], std::min(kBlock, n - row));
    size_t after = ResidentBytes();
    state.counters["bytes_per_cell"] = static_cast<double>(GridGetMemoryUsage(ws)) / n;
    state.counters["resident_bytes_per_cell"] = (static_cast<double>(after) - static_cast<double>(before)) / n;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // --cells=N sets the number of cells (our own argument, taken out before
  // the benchmark library reads the rest).
  LONG cells = kDefaultCells;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--cells=", 8) == 0) {
      char* end = nullptr;
      long v = std::strtol(argv[i] + 8, &end, 10);
      if (!*end && v >= 1 && v <= KWDT_MAX_ROWS) {
        cells = static_cast<LONG>(v);
        continue;
      }
      std::fprintf(stderr, "grid_bench: --cells takes a count from 1 to %ld\n", static_cast<long>(KWDT_MAX_ROWS));
      return 2;
    }
    argv[kept++] = argv[i];
  }
  argc = kept;
  benchmark::RegisterBenchmark("WriteRead", WriteRead)
      ->Arg(cells)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kPasses);
  benchmark::RegisterBenchmark("WriteReadNewWorksheet", WriteReadNewWorksheet)
      ->Arg(cells)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kPasses);
  benchmark::RegisterBenchmark("Memory", Memory)->Arg(cells)->Unit(benchmark::kMillisecond)->Iterations(1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
