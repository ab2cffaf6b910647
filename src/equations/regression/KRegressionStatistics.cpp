/*
 * Turns the tables of one finished fit into a table per observation and one per parameter, and
 * derives the fit summary from them on demand. Compute has to run first: it empties the cache,
 * copies the observations, then works out leverages, bands and parameter errors. Its order
 * matters, because the later stages call getters such as ResMS, which read the columns just filled
 * and leave their results in the cache. The summary getters build on one another the same way:
 * sums of squares feed mean squares, and these feed F, R and the standard error of the estimate.
 */
#include "equations/regression/KRegressionStatistics.h"

#include <cmath>
#include <cstdlib>
#include <memory>

#include "engines/curvefit/curvefit.h"
#include "equations/regression/KDistributions.h"
#include "equations/regression/KStatCells.h"
#include "foundation/KMemoryDataTable.h"
#include "foundation/Settings.h"

using namespace statcells;

namespace {

// The confidence bands are taken at the double ten units in the last place
// below 0.05, the level the stored reports were made with.
constexpr double kBandAlpha = 0.04999999999999993;

}  // namespace

bool UseReducedChiSquare() {
  // "UseReducedChiSquare" is a choice of 0, 1 or 2; any other stored value, a
  // text that is no number and a missing key all count as 1. Only 0 leaves
  // weighted standard errors unscaled. The application's profile and these
  // settings functions read the same file.
  char text[32] = "";
  GetIniString("Nonlinear Regression", "UseReducedChiSquare", "1", text, sizeof text);
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  // The whole text has to be consumed: "0" turns scaling off, but "0.0" stops at the point and,
  // like an empty text, leaves it on.
  const bool isNumber = end != text && *end == 0;
  return !(isNumber && value == 0);
}

KRegressionStatistics::KRegressionStatistics() = default;

// The two result tables belong to this object; the engine is only a borrowed pointer and has to
// outlive its use by the callers of GetEngine.
KRegressionStatistics::~KRegressionStatistics() {
  delete m_observations;
  delete m_parameters;
}

// ---------------------------------------------------------------------------
// Cache

template <typename Make>
double KRegressionStatistics::Cache(int index, Make make) {
  KCellValue& cell = m_cache[index];
  // make() may call other getters, which fill other cells of the fixed array, so the reference
  // stays valid. It must not ask for its own index: the cell is still empty while it runs, and the
  // calls would never end.
  if (CellIsEmpty(cell)) CellSetNumber(cell, make());
  return CellNumber(cell);
}

template <typename Make>
int32_t KRegressionStatistics::CacheLong(int index, Make make) {
  KCellValue& cell = m_cache[index];
  if (CellIsEmpty(cell)) CellSetLong(cell, make());
  int32_t value = 0;
  CellLong(cell, &value);
  return value;
}

double KRegressionStatistics::Obs(int32_t row, int32_t i) const { return ReadNumber(m_observations, row, i); }
double KRegressionStatistics::Par(int32_t row, int32_t j) const { return ReadNumber(m_parameters, row, j); }
// w·r: the residual on the scale on which the fit minimised (the residual
// itself for an unweighted fit).
double KRegressionStatistics::WeightedResidual(int32_t i) const {
  return Obs(kObsWeight, i) * Obs(kObsResidual, i);
}
bool KRegressionStatistics::ObsEmpty(int32_t row, int32_t i) const { return IsEmptyCell(m_observations, row, i); }
bool KRegressionStatistics::ParEmpty(int32_t row, int32_t j) const { return IsEmptyCell(m_parameters, row, j); }

// Depends on m_weighted, so Compute may ask only after its pass over the observations. The setting
// is read again at each call, and only for a weighted fit.
bool KRegressionStatistics::ScaledStandardErrors() const { return !m_weighted || UseReducedChiSquare(); }

// ---------------------------------------------------------------------------
// Compute

int KRegressionStatistics::Compute(vennora::curvefit::CfEngine* engine, int32_t usedCount, int32_t missingCount,
                                   int32_t parameterCount, KDataTable* data, KDataTable* index,
                                   KDataTable* derivatives, KDataTable* covariance) {
  m_engine = engine;
  m_usedCount = usedCount < 0 ? 0 : usedCount;
  m_missingCount = missingCount;
  m_parameterCount = parameterCount < 0 ? 0 : parameterCount;
  m_weighted = FALSE;
  m_perfectFit = FALSE;
  m_powerByAlpha.clear();
  // Values cached from an earlier fit must be gone before GetResidualSS is called below, or the
  // new tables would be judged by the old sums.
  for (KCellValue& cell : m_cache) cell.Clear();
  delete m_observations;
  delete m_parameters;
  // Cleared at once, because the early return below would otherwise leave the destructor to delete
  // the same tables again.
  m_observations = m_parameters = nullptr;

  const int32_t N = m_usedCount, P = m_parameterCount;
  // Both tables stay in owning pointers until both exist, so a failure of one frees the other.
  std::unique_ptr<KMemoryDataTable> parameters(NewMemoryTable(kTableRows, P));
  std::unique_ptr<KMemoryDataTable> observations(NewMemoryTable(kTableRows, N));
  if (!parameters || !observations) return 0;
  m_parameters = parameters.release();
  m_observations = observations.release();

  // Observations.
  for (int32_t j = 0; j < N; ++j) {
    int32_t engineRow = 0;
    if (ReadLong(index, j, 0, &engineRow)) {
      PutLong(m_observations, kObsIndex, j, engineRow);
    } else {
      const double v = ReadInputNumber(index, j, 0);
      // Accepts a row number held as a double only if it is whole and the cast stays in range: 5.0
      // is stored as 5, while 5.5 leaves the cell empty.
      if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 2147483648.0)
        PutLong(m_observations, kObsIndex, j, static_cast<int32_t>(v));
    }
    const double y = ReadInputNumber(data, j, 1);
    const double w = ReadInputNumber(data, j, 0);
    const double yhat = ReadInputNumber(index, j, 1);
    if (!IsEmptyCell(data, j, 1)) PutNumber(m_observations, kObsObserved, j, y);
    if (!IsEmptyCell(data, j, 0)) PutNumber(m_observations, kObsWeight, j, w);
    // One weight that differs from 1 makes the whole fit weighted; a missing weight does not.
    if (!IsMissingValue(w) && std::fabs(w - 1.0) > kMachineEpsilon) m_weighted = TRUE;
    if (!IsEmptyCell(index, j, 1)) PutNumber(m_observations, kObsPredicted, j, yhat);
    // A residual exists only where both values are numbers.
    if (!std::isnan(y) && !std::isnan(yhat)) PutNumber(m_observations, kObsResidual, j, y - yhat);
  }

  // Covariance diagonal.
  for (int32_t j = 0; j < P; ++j) PutNumber(m_parameters, kParCovariance, j, ReadInputNumber(covariance, j, j));

  // Leverage and confidence bands, unless the fit is perfect.
  const double resSS = GetResidualSS();
  // Only a finite sum below the epsilon counts as a perfect fit; a NaN or infinite sum comes in
  // here. After a perfect fit neither leverages nor bands are stored.
  if (!std::isfinite(resSS) || resSS >= kMachineEpsilon) {
    // Without residual degrees of freedom the quantile is the missing value and
    // the bands stay empty; the leverages still exist.
    const double t = StudentQuantile(N - P, kBandAlpha);
    // With P ≥ N, ResMS is infinite but t is NaN, so s becomes NaN and the test further down skips
    // the bands.
    const double s = t * std::sqrt(ResMS());
    // Copied once, row by row, so that the loop over the observations need not read P² table cells
    // for each point.
    std::vector<double> C(static_cast<size_t>(P) * P);
    for (int32_t a = 0; a < P; ++a)
      for (int32_t b = 0; b < P; ++b) C[size_t(a) * P + b] = ReadInputNumber(covariance, a, b);
    std::vector<double> d(static_cast<size_t>(P));
    for (int32_t j = 0; j < N; ++j) {
      for (int32_t a = 0; a < P; ++a) d[a] = ReadInputNumber(derivatives, j, a);
      // q = d'Cd is the variance factor of the fitted curve at this point (the
      // bands); the leverage is the diagonal of the weighted hat matrix,
      // w²·q, which no common factor of the weights changes.
      double q = 0;
      for (int32_t a = 0; a < P; ++a)
        for (int32_t b = 0; b < P; ++b) {
          const double c = C[size_t(a) * P + b];
          // A parameter without a variance adds nothing instead of turning q into NaN. With d =
          // (1, 2) and a diagonal C of (0.1, 0.05), q is 0.1 + 0.2 = 0.3; if the second variance
          // is missing, it is 0.1.
          if (IsMissingValue(c)) continue;
          q += d[a] * c * d[b];
        }
      const double w = Obs(kObsWeight, j);
      PutNumber(m_observations, kObsLeverage, j, w * w * q);
      // Stands after the leverage is stored, because the leverage does not need the quantile.
      if (std::isnan(s) || std::isnan(q)) continue;
      if (q >= 0) {
        PutNumber(m_observations, kObsRegHalfWidth, j, std::sqrt(q) * s);
        // The added 1 is the scatter of a single new observation around the curve. With q = 0.25
        // and s = 4 the half-widths are 2 for the curve and about 4.47 here.
        PutNumber(m_observations, kObsPopHalfWidth, j, std::sqrt(q + 1.0) * s);
      } else {
        // A negative q has no real root, so both bands shrink to the curve itself.
        PutNumber(m_observations, kObsRegHalfWidth, j, 0);
        PutNumber(m_observations, kObsPopHalfWidth, j, 0);
      }
    }
  } else {
    m_perfectFit = TRUE;
  }

  // Parameters.
  const bool scaled = ScaledStandardErrors();
  const double resMS = ResMS();
  const int32_t residualDF = N - P;
  for (int32_t j = 0; j < P; ++j) {
    const double value = engine ? vennora::curvefit::CfGetParameterValue(engine, j) : MissingValue();
    PutNumber(m_parameters, kParValue, j, value);
    const double c = Par(kParCovariance, j);
    if (IsMissingValue(c)) {
      // No variance (a parameter held at its bound): no error, t or P.
      PutNumber(m_parameters, kParStdError, j, MissingValue());
      PutNumber(m_parameters, kParT, j, MissingValue());
      PutNumber(m_parameters, kParP, j, MissingValue());
      continue;
    }
    double se = 0;
    // A ResMS of zero or NaN leaves the error at 0. With a ResMS of 4 and c = 0.25 the error is 1
    // when scaled and 0.5 when not.
    if (resMS > 0) se = scaled ? std::sqrt(std::fabs(resMS * c)) : std::sqrt(std::fabs(c));
    PutNumber(m_parameters, kParStdError, j, se);
    if (residualDF <= 0) continue;  // t and P need residual degrees of freedom: both stay empty
    double t, p;
    // An error this small would make the quotient overflow or divide by zero, so t is set to
    // infinity directly and P to 0.
    if (se > 1e-30) {
      t = value / se;
      p = std::isnan(t) ? MissingValue() : StudentDist(t, residualDF);
    } else {
      t = value > 0 ? kInf : -kInf;
      p = 0;
    }
    // Needed after the branch above: a NaN value fails value > 0 and would otherwise leave with t
    // = −infinity and P = 0.
    if (std::isnan(value)) t = p = MissingValue();
    PutNumber(m_parameters, kParT, j, t);
    PutNumber(m_parameters, kParP, j, p);
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Fit summary

double KRegressionStatistics::RSquareRule(double r, double T) {
  // Gives 1 − r/T, held at 0 when the fit is worse than the mean: r = 2, T = 8 gives 0.75, and r =
  // 9, T = 8 gives 0. The order counts: once r > T has been dealt with, a T near zero means that r
  // is negligible too, which reads as 1 and avoids the division.
  if (!std::isfinite(r)) return r;
  if (!std::isfinite(T)) return 0;
  if (r > T && r >= kMachineEpsilon) return 0;
  if (T < kMachineEpsilon) return 1;
  return 1.0 - r / T;
}

double KRegressionStatistics::GetResidualSS() {
  return Cache(kResSS, [&] {
    double sum = 0;
    for (int32_t i = 0; i < m_usedCount; ++i) {
      // GetTotalSS skips the same points, so that both sums cover the same observations and their
      // difference, the regression sum, stays meaningful.
      if (std::isnan(Obs(kObsPredicted, i))) continue;
      const double wr = Obs(kObsWeight, i) * Obs(kObsResidual, i);
      sum += wr * wr;
    }
    return sum;
  });
}

double KRegressionStatistics::MeanY() {
  return Cache(kMeanY, [&] {
    if (m_usedCount < 1) return kInf;
    double sw = 0, swy = 0;
    for (int32_t i = 0; i < m_usedCount; ++i) {
      const double w = Obs(kObsWeight, i);
      sw += w * w;
      // Weights enter squared: y = 1 and 3 with w = 1 and 2 give (1 + 12) / (1 + 4) = 2.6.
      swy += w * w * Obs(kObsObserved, i);
    }
    if (!(sw > 0)) return kInf;
    return swy / sw;
  });
}

double KRegressionStatistics::GetTotalSS() {
  return Cache(kTotSS, [&] {
    const double mean = MeanY();
    double sum = 0;
    for (int32_t i = 0; i < m_usedCount; ++i) {
      if (std::isnan(Obs(kObsPredicted, i))) continue;
      const double v = Obs(kObsWeight, i) * (Obs(kObsObserved, i) - mean);
      sum += v * v;
    }
    return sum;
  });
}

double KRegressionStatistics::GetRegressionSS() {
  // Goes negative when the curve fits worse than the weighted mean; F then turns negative as well.
  return Cache(kRegrSS, [&] { return GetTotalSS() - GetResidualSS(); });
}

int32_t KRegressionStatistics::GetDataPointCount() {
  return CacheLong(kDataPoints, [&] { return m_usedCount; });
}
int32_t KRegressionStatistics::GetMissingCount() {
  return CacheLong(kMissing, [&] { return m_missingCount; });
}
int32_t KRegressionStatistics::GetParameterCount() {
  return CacheLong(kParameters, [&] { return m_parameterCount; });
}
int32_t KRegressionStatistics::GetRegressionDF() {
  // One parameter is counted as the mean, so a model with a single parameter has 0 here.
  return CacheLong(kRegressionDF, [&] { return m_parameterCount - 1; });
}
int32_t KRegressionStatistics::GetResidualDF() {
  return CacheLong(kResidualDF, [&] { return m_usedCount - m_parameterCount; });
}
int32_t KRegressionStatistics::GetTotalDF() {
  return CacheLong(kTotalDF, [&] { return m_usedCount - 1; });
}

double KRegressionStatistics::ResMS() {
  return Cache(kResMS, [&] {
    if (m_parameterCount >= m_usedCount) return kInf;
    return GetResidualSS() / (m_usedCount - m_parameterCount);
  });
}

double KRegressionStatistics::TotMS() {
  return Cache(kTotMS, [&] {
    if (m_usedCount < 2) return kInf;
    return GetTotalSS() / (m_usedCount - 1);
  });
}

double KRegressionStatistics::RegrMS() {
  return Cache(kRegrMS, [&] {
    if (m_parameterCount <= 0) return kInf;
    // Dividing by P − 1 = 0 is avoided by taking the sum of squares itself.
    if (m_parameterCount == 1) return GetRegressionSS();
    return GetRegressionSS() / (m_parameterCount - 1);
  });
}

double KRegressionStatistics::GetRSquare() {
  return Cache(kRSquare, [&] { return RSquareRule(GetResidualSS(), GetTotalSS()); });
}

double KRegressionStatistics::GetAdjustedRSquare() {
  // Same rule on mean squares, which charges for parameters. With N = 10, P = 2 and sums of 2 and
  // 8 it is 1 − 0.25 / 0.889, about 0.72, against an R² of 0.75.
  return Cache(kAdjustedRSquare, [&] { return RSquareRule(ResMS(), TotMS()); });
}

double KRegressionStatistics::GetRValue() {
  return Cache(kR, [&] { return std::sqrt(GetRSquare()); });
}

double KRegressionStatistics::GetStandardErrorOfEstimate() {
  return Cache(kStdErrorOfEstimate, [&] { return std::sqrt(ResMS()); });
}

double KRegressionStatistics::GetFValue() {
  return Cache(kF, [&] {
    const double ms = ResMS();
    if (!(ms >= kMachineEpsilon)) return kInf;
    return RegrMS() / ms;
  });
}

double KRegressionStatistics::GetPValue() {
  return Cache(kPValue, [&] {
    const double F = GetFValue();
    // The counts are tested as well as F: with P ≥ N the infinite ResMS can turn F into a finite
    // 0, which would pass for a real result.
    if (!(m_parameterCount > 1 && m_parameterCount < m_usedCount && std::isfinite(F))) return MissingValue();
    // A negative F (residual sum of squares above the total) has no P value:
    // FDist answers the missing value for it.
    return FDist(F, m_parameterCount - 1, m_usedCount - m_parameterCount);
  });
}

// Compares each point with the one before it, so the result depends on the order of the columns.
// Weighted residuals 1, −1, 1 give (4 + 4) / 3, about 2.67.
double KRegressionStatistics::DurbVats() {
  return Cache(kDurbinWatson, [&] {
    const double ss = GetResidualSS();
    if (ss == 0 || std::isnan(ss)) return kInf;
    double sum = 0;
    for (int32_t i = 1; i < m_usedCount; ++i) {
      const double d = WeightedResidual(i) - WeightedResidual(i - 1);
      sum += d * d;
    }
    return sum / ss;
  });
}

double KRegressionStatistics::PRESS() {
  return Cache(kPress, [&] {
    double sum = 0;
    for (int32_t i = 0; i < m_usedCount; ++i) {
      const double h = Obs(kObsLeverage, i);
      // A single point without a usable leverage makes the whole sum infinite. Elsewhere 1 / (1 −
      // h) enlarges the residual to what it would be with the point left out: w·r = 1 at h = 0.5
      // counts as 2 and adds 4.
      if (std::isnan(h) || h == 1) return kInf;
      const double v = WeightedResidual(i) / (1.0 - h);
      sum += v * v;
    }
    return sum;
  });
}

double KRegressionStatistics::SpermanR() {
  return Cache(kConstantVarianceP, [&] {
    if (m_usedCount <= 1) return kInf;
    // With fewer than four points the test is not computed (HomoscedNew's -1):
    // that is no P value, so it reads like the other tests that cannot exist.
    const double p = HomoscedNew(m_usedCount, m_observations);
    return p < 0 ? kInf : p;
  });
}

// Same test as KolmogSmirnov, but with a cell of its own and the statistic dropped, so calling one
// does not fill the other.
double KRegressionStatistics::KolmogS() {
  return Cache(kNormalityP, [&] {
    if (m_usedCount <= 1) return kInf;
    double D = 0;
    return ResidualNormalityTest(m_usedCount, m_observations, &D);
  });
}

double KRegressionStatistics::KolmogSmirnov(double* statistic) {
  // Statistic and P value come from one run and are stored together. With fewer than two points
  // both stay infinite.
  if (CellIsEmpty(m_cache[kNormalityStatistic]) || CellIsEmpty(m_cache[kNormalityP2])) {
    double D = kInf, p = kInf;
    if (m_usedCount > 1) p = ResidualNormalityTest(m_usedCount, m_observations, &D);
    CellSetNumber(m_cache[kNormalityStatistic], D);
    CellSetNumber(m_cache[kNormalityP2], p);
  }
  if (statistic) *statistic = CellNumber(m_cache[kNormalityStatistic]);
  return CellNumber(m_cache[kNormalityP2]);
}

double KRegressionStatistics::GetPower(double alpha) {
  for (const auto& [a, power] : m_powerByAlpha)
    if (a == alpha || (std::isnan(a) && std::isnan(alpha))) {
      CellSetNumber(m_cache[kPower], power);
      return power;
    }
  // Takes R from the cached fit, so an R² held at 0 gives a power of 0. The list keeps the answer
  // until Compute clears it.
  const double power = Clean(PowCompCorv(m_usedCount, alpha, GetRValue()));
  m_powerByAlpha.emplace_back(alpha, power);
  CellSetNumber(m_cache[kPower], power);
  return power;
}
