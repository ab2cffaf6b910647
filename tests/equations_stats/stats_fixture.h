// Building the statistics of a fit for the tests: either through the curve-fit
// engine, with the input tables made the way the regression wizard makes them,
// or straight from hand-made tables for cases no real fit produces.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engines/curvefit/curvefit.h"
#include "equations/regression/KRegressionStatistics.h"
#include "foundation/KCellValue.h"
#include "foundation/KMemoryDataTable.h"

namespace stats_test {

inline bool IsMissing(double v) { return IsMissingValue(v); }
inline const double kInf = INFINITY;

// Writes a block of one cell, so each call replaces just the cell at that row and column.
inline void SetNumberCell(KDataTable* t, int row, int col, double v) {
  KCellValue c;
  c.SetNumber(v);
  t->PutCells(row, col, &c, 1);
}
// Stores an integer cell instead of a double; the index tables keep their row numbers this way.
inline void SetLongCell(KDataTable* t, int row, int col, int32_t v) {
  KCellValue c;
  c.SetLong(v);
  t->PutCells(row, col, &c, 1);
}

// The four input tables of KRegressionStatistics::Compute.
struct InputTables {
  // One row per used observation in the first three. data holds the weight factor in column 0,
  // observed y in column 1 and, for an engine fit, the x values from column 2 on. index holds the
  // source row number, then the prediction. derivatives has one column per parameter, and
  // covariance is parameters × parameters.
  std::unique_ptr<KMemoryDataTable> data, index, derivatives, covariance;
  int32_t used = 0, missing = 0, parameters = 0;

  // Returns null when the computation reports failure. The tables stay owned by this struct and
  // are passed as raw pointers; engine stays null for hand-made tables.
  std::unique_ptr<KRegressionStatistics> Compute(vennora::curvefit::CfEngine* engine = nullptr) const {
    auto s = std::make_unique<KRegressionStatistics>();
    if (!s->Compute(engine, used, missing, parameters, data.get(), index.get(), derivatives.get(), covariance.get()))
      return nullptr;
    return s;
  }
};

// Tables by hand: observed y, weight factors w, predictions, the model's
// derivative rows and the unscaled covariance (P × P, row-major).
inline InputTables MakeTables(const std::vector<double>& y, const std::vector<double>& w,
                              const std::vector<double>& predicted, const std::vector<std::vector<double>>& derivatives,
                              const std::vector<double>& covariance) {
  InputTables t;
  const int n = static_cast<int>(y.size());
  // Without derivative rows the parameter count comes from the square covariance: 4 entries give
  // 2. Rounding keeps a root that falls just under a whole number from losing one.
  const int p = derivatives.empty() ? static_cast<int>(std::lround(std::sqrt(double(covariance.size()))))
                                    : static_cast<int>(derivatives[0].size());
  t.used = n;
  t.parameters = p;
  t.data = std::make_unique<KMemoryDataTable>(n, 2);
  t.index = std::make_unique<KMemoryDataTable>(n, 2);
  t.derivatives = std::make_unique<KMemoryDataTable>(n, p);
  t.covariance = std::make_unique<KMemoryDataTable>(p, p);
  for (int i = 0; i < n; ++i) {
    // The size of y sets the row count, so w and predicted need at least as many entries.
    SetNumberCell(t.data.get(), i, 0, w[i]);
    SetNumberCell(t.data.get(), i, 1, y[i]);
    SetLongCell(t.index.get(), i, 0, i);
    SetNumberCell(t.index.get(), i, 1, predicted[i]);
    // There may be fewer derivative rows than observations; the cells of the remaining rows are
    // then not written. Each row given needs p entries.
    for (int a = 0; a < p && i < static_cast<int>(derivatives.size()); ++a)
      SetNumberCell(t.derivatives.get(), i, a, derivatives[i][a]);
  }
  for (int a = 0; a < p; ++a)
    for (int b = 0; b < p; ++b) SetNumberCell(t.covariance.get(), a, b, covariance[size_t(a) * p + b]);
  return t;
}

// A straight line y = a + b·x fitted by least squares with weight factors w,
// solved in closed form: predictions, derivatives (1, x) and (X'W²X)^-1.
inline InputTables StraightLineTables(const std::vector<double>& x, const std::vector<double>& y,
                                      const std::vector<double>& w) {
  double s0 = 0, s1 = 0, s2 = 0, sy = 0, sxy = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    // The factor multiplies a residual before it is squared, so the sums take its square: a factor
    // of 2 counts as 4.
    const double q = w[i] * w[i];
    s0 += q, s1 += q * x[i], s2 += q * x[i] * x[i], sy += q * y[i], sxy += q * x[i] * y[i];
  }
  // Zero when all weighted points share one x, so callers must give at least two different x
  // values with nonzero weights.
  const double det = s0 * s2 - s1 * s1;
  // The slope comes first because the intercept uses it. For x = 0, 1, 2, y = 1, 3, 5 and unit
  // weights: s0 = 3, s1 = 3, s2 = 5, sy = 9, sxy = 13, det = 6, so b = (39 - 27) / 6 = 2 and a =
  // (9 - 6) / 3 = 1.
  const double b = (s0 * sxy - s1 * sy) / det, a = (sy - b * s1) / s0;
  std::vector<double> predicted;
  std::vector<std::vector<double>> d;
  for (double xi : x) predicted.push_back(a + b * xi), d.push_back({1.0, xi});
  // The inverse of the 2 × 2 matrix {s0, s1; s1, s2}, in the same parameter order (a, b) as the
  // derivative rows.
  return MakeTables(y, w, predicted, d, {s2 / det, -s1 / det, -s1 / det, s0 / det});
}

// Worksheet columns for the engine's col(n).
class Columns : public vennora::curvefit::CfColumnSource {
 public:
  explicit Columns(std::vector<std::vector<double>> columns) : columns_(std::move(columns)) {}
  int ColumnCount() const override { return static_cast<int>(columns_.size()); }
  bool GetColumn(int n, std::vector<double>& out) const override {
    // Columns count from 1, so col(1) reads columns_[0]. A number out of range leaves out
    // untouched.
    if (n < 1 || n > ColumnCount()) return false;
    out = columns_[n - 1];
    return true;
  }

 private:
  std::vector<std::vector<double>> columns_;
};

// One fit through the engine's ordinals, and its statistics built the way the
// regression wizard builds them: every engine row with a missing x, y or weight
// is left out and counted as missing.
class EngineFit {
 public:
  EngineFit(std::vector<std::vector<double>> columns, const std::string& text) : columns_(std::move(columns)) {
    namespace cf = vennora::curvefit;
    ok_ = cf::CfCreateEngine(&engine_, nullptr, 1) == 0;
    if (!ok_) return;
    // The engine gets the address of the member, so columns_ has to stay in place until the engine
    // is destroyed.
    cf::CfSetColumnSource(engine_, &columns_);
    cf::CfSetText(engine_, text.c_str());
    // Each step runs only if the one before it returned 0. A failure in the fit leaves the context
    // open with ok_ false, and the destructor still closes it.
    ok_ = cf::CfParse(engine_) == 0 && cf::CfOpenFitContext(engine_, &context_) == 0 &&
          cf::CfFit(engine_, context_, 0xE0000000u) == 0 && cf::CfGetFitError(context_) == 0;
  }
  // A copy would close the same context and destroy the same engine a second time.
  EngineFit(const EngineFit&) = delete;
  EngineFit& operator=(const EngineFit&) = delete;
  ~EngineFit() {
    namespace cf = vennora::curvefit;
    // Closing the context takes the engine, so it has to come before the engine is destroyed.
    if (context_) cf::CfCloseFitContext(engine_, &context_);
    if (engine_) cf::CfDestroyEngine(engine_, 0);
  }
  bool ok() const { return ok_; }
  std::string error() const { return engine_ ? vennora::curvefit::CfGetErrorText(engine_) : "no engine"; }
  vennora::curvefit::CfEngine* engine() const { return engine_; }

  // Call it only after ok() is true, since it reads the fitted values from the engine. The tables
  // start at the full observation count, are filled without gaps and are then cut to the rows
  // used.
  std::unique_ptr<KRegressionStatistics> Statistics() const {
    namespace cf = vennora::curvefit;
    const int n = cf::CfGetObservationCount(engine_), k = cf::CfGetFitVariableCount(engine_),
              p = cf::CfGetParameterCount(engine_);
    InputTables t;
    t.data = std::make_unique<KMemoryDataTable>(n, k + 2);
    t.index = std::make_unique<KMemoryDataTable>(n, 2);
    t.derivatives = std::make_unique<KMemoryDataTable>(n, p);
    t.covariance = std::make_unique<KMemoryDataTable>(p, p);
    int used = 0;
    for (int j = 0; j < n; ++j) {
      bool skip = false;
      for (int v = 0; v < k; ++v) {
        const double x = cf::CfGetXValue(engine_, j, v);
        if (IsMissing(x)) skip = true;
        // Written before the row is known to be kept. The values of a skipped row are overwritten
        // by the next kept row or cut off by the final Resize, because used does not advance.
        SetNumberCell(t.data.get(), used, v + 2, x);
      }
      const double y = cf::CfGetObserved(engine_, j, 0), w = cf::CfGetWeightFactor(engine_, j, 0);
      if (skip || IsMissing(y) || IsMissing(w)) continue;
      // Keeps the way back from the packed row to the engine's row: with 5 observations and y
      // missing in row 2, the numbers are 0, 1, 3, 4, used is 4 and missing is 1.
      SetLongCell(t.index.get(), used, 0, j);
      SetNumberCell(t.index.get(), used, 1, cf::CfGetPredicted(engine_, j));
      SetNumberCell(t.data.get(), used, 0, w);
      SetNumberCell(t.data.get(), used, 1, y);
      for (int l = 0; l < p; ++l) SetNumberCell(t.derivatives.get(), used, l, cf::CfGetDerivative(engine_, j, l));
      ++used;
    }
    t.data->Resize(used, k + 2);
    t.index->Resize(used, 2);
    t.derivatives->Resize(used, p);
    for (int a = 0; a < p; ++a)
      for (int b = 0; b < p; ++b) {
        // Asks only for entries with row ≤ column and mirrors them, so cell (1, 0) is read as (0,
        // 1).
        const double c = cf::CfGetCovariance(engine_, std::min(a, b), std::max(a, b));
        SetNumberCell(t.covariance.get(), a, b, c);
      }
    t.used = used;
    t.missing = n - used;
    t.parameters = p;
    return t.Compute(engine_);
  }

 private:
  Columns columns_;
  vennora::curvefit::CfEngine* engine_ = nullptr;
  vennora::curvefit::CfFitContext* context_ = nullptr;
  bool ok_ = false;
};

}  // namespace stats_test
