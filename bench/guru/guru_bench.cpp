// The wizard's share of a large fit: binding the variables, checking,
// fitting y = a*exp(b*x) on 1,000,000 rows of a worksheet table and writing
// the parameter, predicted and residual columns back into it, against the
// engine alone fitting the same columns handed to it as plain vectors.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engines/curvefit/curvefit.h"
#include "equations/KFitGuru.h"
#include "foundation/KCellValue.h"
#include "foundation/KMemoryDataTable.h"
#include "foundation/Settings.h"

namespace {

namespace cf = vennora::curvefit;

constexpr int kRows = 1000000;
// The category and equation names here must match those passed to GetEquationText in
// BM_EngineDirect. The starting values a = 1 and b = 0.2 lie away from the 2.4 and 0.4 that
// generate the data, so the fit has real work to do.
const char* const kEquation =
    "@category Exponential Growth\n@equation Single, 2 Parameter\n[Variables]\nx = col(1)\ny = col(2)\n"
    "[Initial Parameters]\na = 1\nb = 0.2\n[Equation]\nf = a*exp(b*x)\nfit f to y\n[Constraints]\n"
    "[Options]\ntolerance=1e-10\nstepsize=100\niterations=200\n";

// Holds the same numbers twice, as plain vectors for the engine and as cells for the wizard, so
// both benchmarks fit identical input. Of the five table columns only the first two are filled;
// the other three are left for results.
struct Data {
  std::vector<double> x, y;
  std::unique_ptr<KMemoryDataTable> table;
  Data() : x(kRows), y(kRows), table(std::make_unique<KMemoryDataTable>(kRows, 5)) {
    for (int i = 0; i < kRows; ++i) {
      x[i] = 5.0 * i / kRows;
      // The sine term shifts y by at most 1 percent, so the residuals do not vanish. At i =
      // 200000, x is 1 and y is about 2.4 * e^0.4, or 3.58, before that ripple.
      y[i] = 2.4 * std::exp(0.4 * x[i]) * (1 + 0.01 * std::sin(i * 0.7));
    }
    for (int c = 0; c < 2; ++c) {
      std::vector<KCellValue> column(kRows);
      for (int i = 0; i < kRows; ++i) column[i].SetNumber(c ? y[i] : x[i]);
      table->PutCells(0, c, column.data(), kRows);
    }
  }
};

const Data& TheData() {
  // The wizard remembers its choices: keep them out of the user's settings.
  static const bool settings = [] {
    SetIniFilePath(nullptr);
    return SetIniFilePath("/tmp/guru_bench.INI") != 0;
  }();
  (void)settings;
  // Built on the first call and shared by both benchmarks, which fetch it before their timed
  // loops, so filling a million rows is not measured.
  static Data data;
  return data;
}

// Columns are numbered from 1, as in col(1) and col(2) of the equation; other numbers are refused.
// Each call copies a whole vector into out, and data must be set before the first call.
struct VectorSource : cf::CfColumnSource {
  const Data* data;
  int ColumnCount() const override { return 2; }
  bool GetColumn(int n, std::vector<double>& out) const override {
    if (n < 1 || n > 2) return false;
    out = n == 1 ? data->x : data->y;
    return true;
  }
};

void BM_EngineDirect(benchmark::State& state) {
  const Data& data = TheData();
  VectorSource source;
  source.data = &data;
  KTextEquationLibrary library;
  library.LoadText("bench.kfl", kEquation);
  std::string text;
  library.GetEquationText("Exponential Growth", "Single, 2 Parameter", &text);
  for (auto _ : state) {
    cf::CfEngine* e = nullptr;
    cf::CfCreateEngine(&e, nullptr, 1);
    cf::CfSetText(e, text.c_str());
    cf::CfSetColumnSource(e, &source);
    cf::CfFitContext* c = nullptr;
    if (cf::CfCheck(e) != 0) state.SkipWithError("check failed");
    cf::CfOpenFitContext(e, &c);
    cf::CfFit(e, c, 0xE0000000u);
    benchmark::DoNotOptimize(cf::CfGetParameterValue(e, 1));
    cf::CfCloseFitContext(e, &c);
    cf::CfDestroyEngine(e, 0);
  }
}

void BM_ThroughGuru(benchmark::State& state) {
  const Data& data = TheData();
  KTextEquationLibrary library;
  library.LoadText("bench.kfl", kEquation);
  for (auto _ : state) {
    cf::CfEngine* e = nullptr;
    cf::CfCreateEngine(&e, nullptr, 1);
    {
      // The inner block destroys the wizard before the engine it was given is destroyed.
      KFitGuru guru(e);
      guru.Init(&library);
      guru.SwitchDataView(data.table.get());
      guru.GoToPage(KFitGuru::kPageVariables);
      guru.TakeSheetSelection(0, 0, 1);
      if (!guru.GoToPage(KFitGuru::kPageFit)) state.SkipWithError("fit failed");
      // The results page: parameters, predicted values and residuals into
      // columns 3 to 5, no report.
      guru.GoToPage(KFitGuru::kPageResults);
      guru.InitResultColumns();
      guru.SelectColumnSet(KFitGuru::kSetResults);
      for (int i = 0; i < 3; ++i) {
        guru.SetCheck(i, 1);
        // Codes 2, 3 and 4 count from zero, leaving input columns 0 and 1 untouched for the next
        // pass.
        guru.SetColumnCode(i, static_cast<uint32_t>(2 + i));
      }
      guru.SetCheck(KFitGuru::kCheckReport, 0);
      if (!guru.WriteResultColumns()) state.SkipWithError("results not written");
      benchmark::DoNotOptimize(cf::CfGetParameterValue(e, 1));
    }
    cf::CfDestroyEngine(e, 0);
  }
}

// Both benchmarks use the same settings, so their aggregate times can be compared directly.
BENCHMARK(BM_EngineDirect)->Unit(benchmark::kMillisecond)->MinTime(2.0)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_ThroughGuru)->Unit(benchmark::kMillisecond)->MinTime(2.0)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
