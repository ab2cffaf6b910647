// Google Benchmark timings of whole engine fits (text parse, data, solve) on
// a few NIST problems of each difficulty, and of parsing the standard library.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/strd/strd_problem.h"
#include "engines/curvefit/curvefit.h"
#include "engines/curvefit/equation_library.h"

using namespace vennora;

namespace {

// BM_FitNist picks a name by its first argument, so the index list 0 to 5 in its registration has
// to cover this array and stay within it.
const char* const kProblems[] = {"Misra1a", "Gauss1", "ENSO", "MGH17", "Thurber", "Bennett5"};

void BM_FitNist(benchmark::State& state) {
  const std::string dir = std::string(VENNORA_SOURCE_DIR) + "/tests/data/nist/";
  const char* name = kProblems[state.range(0)];
  strd::Problem p;
  std::string error, fit;
  if (!strd::ReadProblem(dir + name + ".dat", p, error) || !strd::ReadTextFile(dir + name + ".fit", fit)) {
    state.SkipWithError("problem not found");
    return;
  }
  // The start is counted from 0 here and from 1 in the label: argument 1 runs the second starting
  // vector and is shown as "start 2".
  const int start = static_cast<int>(state.range(1));
  for (auto _ : state) {
    strd::RunResult r = strd::RunProblem(p, fit, start);
    benchmark::DoNotOptimize(r.values.data());
    if (!r.Solved()) state.SkipWithError("not solved");
  }
  state.SetLabel(std::string(name) + " start " + std::to_string(start + 1));
}
BENCHMARK(BM_FitNist)->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1}})->Unit(benchmark::kMicrosecond);

void BM_ParseStandardLibrary(benchmark::State& state) {
  std::string text;
  strd::ReadTextFile(std::string(VENNORA_SOURCE_DIR) + "/engines/curvefit/standard_library.txt", text);
  auto lib = curvefit::ParseEquationLibrary(text);
  // One engine serves the whole benchmark, so its creation and the reading of the library stay
  // outside the timing. Each iteration sets and parses every equation once, so the reported time
  // is that of a full pass.
  curvefit::CfEngine* e = nullptr;
  curvefit::CfCreateEngine(&e, nullptr, 1);
  for (auto _ : state) {
    for (const auto& eq : lib) {
      curvefit::CfSetText(e, eq.text.c_str());
      benchmark::DoNotOptimize(curvefit::CfParse(e));
    }
  }
  curvefit::CfDestroyEngine(e, 0);
  // Items are passes times equations, which makes the item rate equations per second: 50 passes
  // over 40 equations count as 2,000.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lib.size()));
}
BENCHMARK(BM_ParseStandardLibrary)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
