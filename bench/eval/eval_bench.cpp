// The transform evaluator on 10,000,000 rows:
//   col(3) = col(1)*2 + sin(col(2))
//   col(3) = col(1)*2 + col(2)*col(2) - 1
// each against a hand-written C++ loop over the same doubles in the same run
// and against muparser evaluating the same expression on one thread, row by
// row. Goals: at most 1.3 times the hand loop for the first, at most 2 times
// for the second, faster than muparser on both.
//
// The worksheet path: the whole transform run on a grid worksheet of
// 10,000,000 rows (EvalRunOnWorksheet: compile, read, compute, check, write
// column 3) against a hand loop that reads columns 1 and 2 and writes
// column 3 of the same worksheet in blocks of 4,096 rows through the grid's
// number access. Goal: at most 1.3 for both expressions. The same again
// through the program's worksheet data table: KUserDefinedTransform::Execute
// on a KWorksheetDataTable against a hand loop that moves the cells through
// that table's GetCells and PutCells in blocks of 4,096. The ratios are
// printed at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engines/eval/evalf.h"
#include "engines/eval/expression.h"
#include "engines/eval/griddata.h"
#include "engines/grid/grid.h"
#include "equations/KUserDefinedTransform.h"
#include "foundation/KWorksheetDataTable.h"
#ifdef VENNORA_HAVE_MUPARSER
#include <muParser.h>
#endif

namespace {

constexpr size_t kRows = 10'000'000;

struct Data {
  std::vector<double> c1, c2, out;
  Data() : c1(kRows), c2(kRows), out(kRows) {
    std::mt19937_64 gen(42);
    std::uniform_real_distribution<double> d(-100.0, 100.0);
    for (size_t i = 0; i < kRows; ++i) {
      c1[i] = d(gen);
      c2[i] = d(gen);
    }
  }
};

Data& D() {
  static Data data;
  return data;
}

const char* kSinText = "c1*2+sin(c2)";
const char* kPolyText = "c1*2+c2*c2-1";

void HandSin(benchmark::State& state) {
  Data& d = D();
  for (auto _ : state) {
    const double* a = d.c1.data();
    const double* b = d.c2.data();
    double* o = d.out.data();
    for (size_t i = 0; i < kRows; ++i) o[i] = a[i] * 2 + std::sin(b[i]);
    benchmark::DoNotOptimize(o);
    benchmark::ClobberMemory();
  }
}

void HandPoly(benchmark::State& state) {
  Data& d = D();
  for (auto _ : state) {
    const double* a = d.c1.data();
    const double* b = d.c2.data();
    double* o = d.out.data();
    for (size_t i = 0; i < kRows; ++i) o[i] = a[i] * 2 + b[i] * b[i] - 1;
    benchmark::DoNotOptimize(o);
    benchmark::ClobberMemory();
  }
}

void Evaluator(benchmark::State& state, const char* text) {
  Data& d = D();
  vennora::eval::Bindings b;
  b.SetVectorView("c1", d.c1.data(), kRows);
  b.SetVectorView("c2", d.c2.data(), kRows);
  vennora::eval::Expression e = vennora::eval::Expression::Compile(text);
  for (auto _ : state) {
    e.Evaluate(b, d.out.data(), kRows);
    benchmark::DoNotOptimize(d.out.data());
    benchmark::ClobberMemory();
  }
}
void EvalSin(benchmark::State& state) { Evaluator(state, kSinText); }
void EvalPoly(benchmark::State& state) { Evaluator(state, kPolyText); }

#ifdef VENNORA_HAVE_MUPARSER
void MuParser(benchmark::State& state, const char* text) {
  Data& d = D();
  double x1 = 0, x2 = 0;
  mu::Parser p;
  p.DefineVar("c1", &x1);
  p.DefineVar("c2", &x2);
  p.SetExpr(text);
  for (auto _ : state) {
    double* o = d.out.data();
    for (size_t i = 0; i < kRows; ++i) {
      x1 = d.c1[i];
      x2 = d.c2[i];
      o[i] = p.Eval();
    }
    benchmark::DoNotOptimize(o);
    benchmark::ClobberMemory();
  }
}
void MuSin(benchmark::State& state) { MuParser(state, kSinText); }
void MuPoly(benchmark::State& state) { MuParser(state, kPolyText); }
#endif

// A worksheet of the grid engine holding the two columns; column 3 is
// written once before timing, as a rerun of a transform finds it.
GRIDDATA MakeWorksheet() {
  Data& d = D();
  GRIDDATA data = GridCreateData();
  GridWriteNumbers(data, 0, 0, kRows, d.c1.data());
  GridWriteNumbers(data, 1, 0, kRows, d.c2.data());
  GridWriteNumbers(data, 2, 0, kRows, d.c1.data());
  return data;
}

// The hand loop on the worksheet: blocks of rows read from columns 1 and 2
// and written to column 3.
template <class F>
void HandSheet(benchmark::State& state, F f) {
  GRIDDATA data = MakeWorksheet();
  constexpr LONG kStep = 4096;
  std::vector<double> a(kStep), b(kStep), o(kStep);
  for (auto _ : state) {
    for (LONG r = 0; r < static_cast<LONG>(kRows); r += kStep) {
      LONG n = std::min<LONG>(kStep, static_cast<LONG>(kRows) - r);
      GridReadNumbers(data, 0, r, n, a.data());
      GridReadNumbers(data, 1, r, n, b.data());
      for (LONG i = 0; i < n; ++i) o[i] = f(a[i], b[i]);
      GridWriteNumbers(data, 2, r, n, o.data());
    }
    benchmark::ClobberMemory();
  }
  GridReleaseData(data, nullptr);
}
void HandSheetSin(benchmark::State& state) {
  HandSheet(state, [](double x, double y) { return x * 2 + std::sin(y); });
}
void HandSheetPoly(benchmark::State& state) {
  HandSheet(state, [](double x, double y) { return x * 2 + y * y - 1; });
}

// The hand loop through the worksheet data table's cells.
template <class F>
void HandTable(benchmark::State& state, F f) {
  KWorksheetDataTable table(MakeWorksheet(), nullptr, TRUE);
  constexpr LONG kStep = 4096;
  std::vector<KCellValue> a(kStep), b(kStep), o(kStep);
  auto number = [](const KCellValue& c) { return c.IsNumber() ? c.GetDouble() : vennora::eval::MissingValue(); };
  for (auto _ : state) {
    for (LONG r = 0; r < static_cast<LONG>(kRows); r += kStep) {
      LONG n = std::min<LONG>(kStep, static_cast<LONG>(kRows) - r);
      table.GetCells(r, 0, a.data(), n);
      table.GetCells(r, 1, b.data(), n);
      for (LONG i = 0; i < n; ++i) o[i].SetNumber(f(number(a[i]), number(b[i])));
      table.PutCells(r, 2, o.data(), n);
    }
    benchmark::ClobberMemory();
  }
}
void HandTableSin(benchmark::State& state) {
  HandTable(state, [](double x, double y) { return x * 2 + std::sin(y); });
}
void HandTablePoly(benchmark::State& state) {
  HandTable(state, [](double x, double y) { return x * 2 + y * y - 1; });
}

// The transform run on the worksheet data table.
void TableTransform(benchmark::State& state, const char* text) {
  KWorksheetDataTable table(MakeWorksheet(), nullptr, TRUE);
  KUserDefinedTransform t(reinterpret_cast<HINSTANCE>(0x400000), nullptr);
  t.SetText(text);
  for (auto _ : state) {
    if (t.Execute(&table) != 0) state.SkipWithError("the run failed");
  }
}
void TableSin(benchmark::State& state) { TableTransform(state, "col(3)=col(1)*2+sin(col(2))"); }
void TablePoly(benchmark::State& state) { TableTransform(state, "col(3)=col(1)*2+col(2)*col(2)-1"); }

// The whole transform on a worksheet of the grid engine.
void WorksheetTransform(benchmark::State& state, const char* text) {
  GRIDDATA data = MakeWorksheet();
  EvalInitialize(nullptr);
  EVALCTX ctx = 0;
  EvalCreateContext(&ctx, nullptr, nullptr, 1);
  EvalSetText(ctx, text);
  for (auto _ : state) {
    if (EvalRunOnWorksheet(ctx, data, nullptr) != EVAL_OK) state.SkipWithError("the run failed");
  }
  EvalDestroyContext(ctx, 0);
  EvalRelease(nullptr);
  GridReleaseData(data, nullptr);
}
void SheetSin(benchmark::State& state) { WorksheetTransform(state, "col(3)=col(1)*2+sin(col(2))"); }
void SheetPoly(benchmark::State& state) { WorksheetTransform(state, "col(3)=col(1)*2+col(2)*col(2)-1"); }

// Keeps each run's time per iteration to print the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // With --benchmark_repetitions the median stands for the run.
    for (const Run& r : runs)
      if (!r.error_occurred && r.iterations > 0 && (r.run_type != Run::RT_Aggregate || r.aggregate_name == "median"))
        seconds[r.run_name.function_name] = r.GetAdjustedCPUTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> seconds;
};

}  // namespace

BENCHMARK(HandSin)->Unit(benchmark::kMillisecond);
BENCHMARK(EvalSin)->Unit(benchmark::kMillisecond);
BENCHMARK(HandPoly)->Unit(benchmark::kMillisecond);
BENCHMARK(EvalPoly)->Unit(benchmark::kMillisecond);
#ifdef VENNORA_HAVE_MUPARSER
BENCHMARK(MuSin)->Unit(benchmark::kMillisecond);
BENCHMARK(MuPoly)->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(HandSheetSin)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(SheetSin)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(HandSheetPoly)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(SheetPoly)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(HandTableSin)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(TableSin)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(HandTablePoly)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(TablePoly)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& s = reporter.seconds;
  auto ratio = [&](const char* a, const char* b, const char* goal) {
    if (s.count(a) && s.count(b) && s[b] > 0) std::printf("%-10s / %-10s = %5.2f   (%s)\n", a, b, s[a] / s[b], goal);
  };
  std::printf("\nRatios (processor time per pass, the system's part included):\n");
  ratio("EvalSin", "HandSin", "goal: at most 1.3");
  ratio("EvalPoly", "HandPoly", "goal: at most 2");
  ratio("MuSin", "HandSin", "muparser");
  ratio("MuPoly", "HandPoly", "muparser");
  ratio("EvalSin", "MuSin", "goal: below 1");
  ratio("EvalPoly", "MuPoly", "goal: below 1");
  ratio("SheetSin", "HandSheetSin", "worksheet path, goal: at most 1.3");
  ratio("SheetPoly", "HandSheetPoly", "worksheet path, goal: at most 1.3");
  ratio("TableSin", "HandTableSin", "worksheet data table, goal: at most 1.3");
  ratio("TablePoly", "HandTablePoly", "worksheet data table, goal: at most 1.3");
  benchmark::Shutdown();
  return 0;
}
