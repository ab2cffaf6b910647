// The per-parameter and per-observation getters of the regression statistics:
// direct reads of the tables that Compute filled, with their guards.
#include <cmath>

#include "equations/regression/KDistributions.h"
#include "equations/regression/KRegressionStatistics.h"
#include "equations/regression/KStatCells.h"
#include "foundation/KMemoryDataTable.h"

using namespace statcells;

// ---------------------------------------------------------------------------
// Per parameter

double KRegressionStatistics::CoeffReg(int32_t j) {
  // An index outside 0 to P − 1 answers infinity, while a column with nothing stored answers the
  // missing value, so the two cases stay apart.
  if (j < 0 || j >= m_parameterCount) return kInf;
  if (ParEmpty(kParValue, j)) return MissingValue();
  return Par(kParValue, j);
}

double KRegressionStatistics::StdErr(int32_t j) {
  if (j < 0 || j >= m_parameterCount) return kInf;
  if (!ParEmpty(kParStdError, j)) return Par(kParStdError, j);
  const double c = std::sqrt(std::fabs(Par(kParCovariance, j)));
  return Clean(ScaledStandardErrors() ? c * std::sqrt(ResMS()) : c);
}

double KRegressionStatistics::TvalCalc(int32_t j) {
  if (j < 0 || j >= m_parameterCount) return kInf;
  const double se = StdErr(j);
  // This test has to come before the next one: the missing value is itself a NaN, so a parameter
  // without a variance would otherwise read as infinity instead of its stored t.
  if (IsMissingValue(se) && !ParEmpty(kParT, j)) return Par(kParT, j);  // no variance: none
  if (se == 0 || std::isnan(se)) return kInf;
  if (!ParEmpty(kParT, j)) return Par(kParT, j);
  if (m_usedCount - m_parameterCount <= 0) return MissingValue();
  return Clean(CoeffReg(j) / se);
}

double KRegressionStatistics::PvalCalc(int32_t j) {
  // With N − P at zero or less the t distribution has no degrees of freedom, so infinity is
  // returned before any cell is read.
  if (j < 0 || j >= m_parameterCount || m_usedCount - m_parameterCount <= 0) return kInf;
  if (!ParEmpty(kParP, j)) return Par(kParP, j);
  const double t = TvalCalc(j);
  if (std::isnan(t)) return MissingValue();
  return Clean(StudentDist(t, m_usedCount - m_parameterCount));
}

// ---------------------------------------------------------------------------
// Per observation

int32_t KRegressionStatistics::GetOriginalObservationIndex(int32_t i) {
  if (!m_observations || i < 0 || i >= m_usedCount) return -1;
  int32_t value = 0;
  // -1 marks an index outside the fit; 0 also stands for a column in which Compute could store no
  // whole row number.
  return ReadLong(m_observations, kObsIndex, i, &value) ? value : 0;
}

double KRegressionStatistics::Predict(int32_t i) {
  if (!m_observations || i < 0 || i >= m_usedCount) return MissingValue();
  return Obs(kObsPredicted, i);
}

double KRegressionStatistics::Resid(int32_t i) {
  if (!m_observations || i < 0 || i >= m_usedCount) return MissingValue();
  const double w = Obs(kObsWeight, i);
  if (std::isnan(w)) return MissingValue();
  return Clean(w * Obs(kObsResidual, i));
}

double KRegressionStatistics::StdResid(int32_t i) {
  if (i < 0 || i >= m_usedCount) return kInf;
  const double S = GetStandardErrorOfEstimate();
  if (S == 0 || std::isnan(S)) return kInf;
  return Clean(Resid(i) / S);
}

double KRegressionStatistics::StudResid(int32_t i) {
  if (!m_observations) return MissingValue();
  if (i < 0 || i >= m_usedCount) return kInf;
  const double S = GetStandardErrorOfEstimate();
  const double h = Obs(kObsLeverage, i);
  // Negated comparisons, so that a NaN S or leverage also ends in infinity. Otherwise w·r = 2, S =
  // 1 and h = 0.75 give 2 / 1 / √0.25 = 4.
  if (!(std::fabs(S) > 1e-110) || !(std::fabs(h - 1.0) > 1e-110)) return kInf;
  return Clean(WeightedResidual(i) / S / std::sqrt(std::fabs(1.0 - h)));
}

double KRegressionStatistics::StudDelResid(int32_t i) {
  if (i < 0 || i >= m_usedCount) return kInf;
  const double t = StudResid(i);
  const double df = m_usedCount - m_parameterCount;
  // Keeps both square roots real and the divisor above zero; an infinite or NaN t fails it too.
  // With df = 10 and t = 2 the result is 2·√9 / √6, about 2.45.
  if (!(df >= 1 && t * t < df)) return kInf;
  return Clean(t * std::sqrt(df - 1.0) / std::sqrt(df - t * t));
}

double KRegressionStatistics::CookDist(int32_t i) {
  if (i < 0) return kInf;
  if (!m_observations || ObsEmpty(kObsLeverage, i)) return MissingValue();
  if (i >= m_usedCount) return MissingValue();
  const double h = Obs(kObsLeverage, i);
  if (std::isnan(h) || h == 1 || m_parameterCount == 0) return kInf;
  const double t = StudResid(i);
  // With t = 2, h = 0.5 and P = 2 this is 4 · 0.5 / 0.5 / 2 = 2. The guards above keep h = 1 and P
  // = 0 out of the divisors.
  return Clean(t * t * h / (1.0 - h) / m_parameterCount);
}

double KRegressionStatistics::Lever(int32_t i) {
  if (i < 0) return kInf;
  if (!m_observations || ObsEmpty(kObsLeverage, i) || i >= m_usedCount) return MissingValue();
  return Obs(kObsLeverage, i);
}

double KRegressionStatistics::DFFITS(int32_t i) {
  if (i < 0) return kInf;
  if (!m_observations || ObsEmpty(kObsLeverage, i) || i >= m_usedCount) return MissingValue();
  const double h = Obs(kObsLeverage, i);
  const double d = StudDelResid(i);
  // The root below needs a leverage in [0, 1). At h = 0.8 its factor is √(0.8 / 0.2) = 2, which
  // doubles the deleted residual.
  if (std::isinf(d) || std::isnan(d) || !(h < 1) || !(h >= 0)) return kInf;
  return Clean(std::sqrt(h / (1.0 - h)) * d);
}

namespace {
enum class Side { kLower, kUpper };
}

// Shared by the four band getters, which differ only in row and side. Compute stores no
// half-widths after a perfect fit or without residual degrees of freedom, and both limits then
// read as the missing value.
static double Band(KMemoryDataTable* obs, int32_t usedCount, int32_t halfWidthRow, int32_t i, Side side) {
  if (!obs) return MissingValue();
  if (i < 0) return kInf;
  if (i >= usedCount || IsEmptyCell(obs, KRegressionStatistics::kObsPredicted, i) || IsEmptyCell(obs, halfWidthRow, i))
    return MissingValue();
  const double yhat = ReadNumber(obs, KRegressionStatistics::kObsPredicted, i);
  const double half = ReadNumber(obs, halfWidthRow, i);
  return Clean(side == Side::kLower ? yhat - half : yhat + half);
}

double KRegressionStatistics::ConfIRegL(int32_t i) { return Band(m_observations, m_usedCount, kObsRegHalfWidth, i, Side::kLower); }
double KRegressionStatistics::ConfIRegU(int32_t i) { return Band(m_observations, m_usedCount, kObsRegHalfWidth, i, Side::kUpper); }
double KRegressionStatistics::ConfIPopL(int32_t i) { return Band(m_observations, m_usedCount, kObsPopHalfWidth, i, Side::kLower); }
double KRegressionStatistics::ConfIPopU(int32_t i) { return Band(m_observations, m_usedCount, kObsPopHalfWidth, i, Side::kUpper); }
