// Statistics and diagnostics of the last nonlinear fit.
//
// The regression wizard builds four tables from the curve-fit engine's results
// and calls Compute once; the report writer and the automation FitResults
// object then read values through the getters. Every fit-summary value is
// computed on first request and kept for the life of the object, which is a
// snapshot of one fit.
//
// No getter fails: a value that cannot exist is plus infinity, and a value that
// is not a number reads as the missing value (the double with every bit set).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/KCellValue.h"
#include "platform/core/windef.h"

class KDataTable;
class KMemoryDataTable;

namespace vennora::curvefit {
struct CfEngine;
}

// Whether parameter standard errors are scaled by the residual mean square
// ("reduced chi-square") for a weighted fit. Read from "UseReducedChiSquare" in
// "Nonlinear Regression" as a choice: a stored 0, 1 or 2 is taken, anything else
// (the key absent and a text that is no number included) counts as 1. Only 0
// turns the scaling off, and only for weighted fits. The fit page, the
// parameter table and these statistics all read the key through this one
// function so that they never disagree.
bool UseReducedChiSquare();

class KRegressionStatistics {
 public:
  // Rows of the observation table (one column per used observation).
  enum ObservationRow : int32_t {
    kObsIndex = 0,       // the observation's row in the engine (long)
    kObsObserved = 1,    // y
    kObsWeight = 2,      // weight factor w; weighted sums use w²
    kObsResidual = 3,    // y − ŷ, empty when either is empty
    kObsPredicted = 4,   // ŷ
    kObsLeverage = 6,    // h, the weighted hat matrix's diagonal (w² times d'Cd)
    kObsPopHalfWidth = 7,  // half-width of the 95 % prediction band
    kObsRegHalfWidth = 8,  // half-width of the 95 % confidence band
  };
  // Rows of the parameter table (one column per parameter).
  enum ParameterRow : int32_t {
    kParValue = 0,
    kParStdError = 2,
    kParT = 3,
    kParP = 4,
    kParCovariance = 8,  // the covariance matrix's diagonal element
  };
  static constexpr int32_t kTableRows = 9;
  static constexpr int kCachedValues = 26;

  KRegressionStatistics();
  ~KRegressionStatistics();
  KRegressionStatistics(const KRegressionStatistics&) = delete;
  KRegressionStatistics& operator=(const KRegressionStatistics&) = delete;

  // Fills the tables from the caller's four tables, which the caller keeps:
  //   data: N rows × (k + 2): weight factor, observed value, the k independents;
  //   index: N rows × 2: the row in the engine (long), the predicted value;
  //   derivatives: N rows × P: ∂model/∂parameter at each observation;
  //   covariance: P rows × P: the engine's covariance, unscaled.
  // 1 on success, 0 when a result table cannot be made.
  int Compute(vennora::curvefit::CfEngine* engine, int32_t usedCount, int32_t missingCount, int32_t parameterCount,
              KDataTable* data, KDataTable* index, KDataTable* derivatives, KDataTable* covariance);

  // Fit summary.
  double GetAdjustedRSquare();
  double GetPower(double alpha);
  double DurbVats();
  double SpermanR();
  int32_t GetDataPointCount();
  int32_t GetMissingCount();
  int32_t GetParameterCount();
  double KolmogS();
  double KolmogSmirnov(double* statistic);
  double PRESS();
  double GetRValue();
  int32_t GetRegressionDF();
  double GetFValue();
  double RegrMS();
  double GetPValue();
  double GetRegressionSS();
  int32_t GetResidualDF();
  double ResMS();
  double GetResidualSS();
  double GetRSquare();
  double GetStandardErrorOfEstimate();
  int32_t GetTotalDF();
  double TotMS();
  double GetTotalSS();
  double MeanY();

  // Per parameter j (0..P−1).
  double CoeffReg(int32_t j);
  double StdErr(int32_t j);
  double TvalCalc(int32_t j);
  double PvalCalc(int32_t j);

  // Per observation i (0..N−1, a column of the observation table). The
  // studentised and deleted residuals, Cook's distance, DFFITS, PRESS and
  // Durbin-Watson use the weighted residuals w·r and the weighted leverage,
  // so that a common factor on all weights changes none of them; the
  // confidence bands are those of the fitted curve.
  int32_t GetOriginalObservationIndex(int32_t i);
  double Predict(int32_t i);
  double Resid(int32_t i);
  double StdResid(int32_t i);
  double StudResid(int32_t i);
  double StudDelResid(int32_t i);
  double CookDist(int32_t i);
  double Lever(int32_t i);
  double DFFITS(int32_t i);
  double ConfIRegL(int32_t i);
  double ConfIRegU(int32_t i);
  double ConfIPopL(int32_t i);
  double ConfIPopU(int32_t i);

  BOOL IsPerfectFit() const { return m_perfectFit; }
  BOOL HasWeights() const { return m_weighted; }
  // The engine of the fit (its parameter names), as handed to Compute.
  vennora::curvefit::CfEngine* GetEngine() const { return m_engine; }

 private:
  // Indices of the fit-summary cache.
  enum Cached : int {
    kAdjustedRSquare = 0,
    kPower = 1,
    kDurbinWatson = 2,
    kConstantVarianceP = 3,
    kDataPoints = 4,
    kMissing = 5,
    kParameters = 6,
    kNormalityP = 7,
    kNormalityStatistic = 8,
    kNormalityP2 = 9,
    kPress = 10,
    kR = 11,
    kRegressionDF = 12,
    kF = 13,
    kRegrMS = 14,
    kPValue = 15,
    kRegrSS = 16,
    kResidualDF = 17,
    kResMS = 18,
    kResSS = 19,
    kRSquare = 20,
    kStdErrorOfEstimate = 21,
    kTotalDF = 22,
    kTotMS = 23,
    kTotSS = 24,
    kMeanY = 25,
  };

  // The cached double at an index, computing it first with make() when its
  // cell is still empty.
  template <typename Make>
  double Cache(int index, Make make);
  template <typename Make>
  int32_t CacheLong(int index, Make make);

  double Obs(int32_t row, int32_t i) const;
  double WeightedResidual(int32_t i) const;
  double Par(int32_t row, int32_t j) const;
  bool ObsEmpty(int32_t row, int32_t i) const;
  bool ParEmpty(int32_t row, int32_t j) const;
  static double RSquareRule(double residual, double total);
  bool ScaledStandardErrors() const;

  // The engine handle and the two table pointers are pointer-sized (8 bytes on
  // 64-bit Linux); the counts and flags keep their 32-bit widths.
  vennora::curvefit::CfEngine* m_engine = nullptr;
  int32_t m_usedCount = 0;
  int32_t m_parameterCount = 0;
  int32_t m_missingCount = 0;
  BOOL m_weighted = FALSE;
  KMemoryDataTable* m_parameters = nullptr;
  KMemoryDataTable* m_observations = nullptr;
  KCellValue m_cache[kCachedValues];
  BOOL m_perfectFit = FALSE;
  // The power is asked at a level alpha; each level asked keeps its own answer
  // (the cell at kPower holds the one asked last).
  std::vector<std::pair<double, double>> m_powerByAlpha;
};
