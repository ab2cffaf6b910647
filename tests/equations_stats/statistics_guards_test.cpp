// The statistics on fits that have no ordinary answer: perfect fits, as many
// parameters as points, residuals above the total, missing, infinite and
// zero-weighted data. Every getter answers a number, plus infinity or the
// missing value; no NaN ever reads as a number and nothing throws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "equations/regression/KDistributions.h"
#include "foundation/KCellValue.h"
#include "stats_fixture.h"

namespace {

using namespace stats_test;

// A NaN is acceptable only as the missing value itself.
::testing::AssertionResult Documented(double v) {
  if (!std::isnan(v) || IsMissing(v)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "a NaN that is not the missing value";
}

// Calls every getter over in-range and out-of-range indices.
void ExpectEveryGetterDocumented(KRegressionStatistics& s, const std::string& name) {
  const int n = s.GetDataPointCount(), p = s.GetParameterCount();
  std::vector<std::pair<const char*, std::function<double()>>> summary = {
      {"adjR2", [&] { return s.GetAdjustedRSquare(); }}, {"power", [&] { return s.GetPower(0.05); }},
      {"DW", [&] { return s.DurbVats(); }},              {"CV", [&] { return s.SpermanR(); }},
      {"KS", [&] { return s.KolmogS(); }},               {"KS2", [&] { double d; return s.KolmogSmirnov(&d); }},
      {"PRESS", [&] { return s.PRESS(); }},              {"R", [&] { return s.GetRValue(); }},
      {"F", [&] { return s.GetFValue(); }},              {"RegrMS", [&] { return s.RegrMS(); }},
      {"P", [&] { return s.GetPValue(); }},              {"RegrSS", [&] { return s.GetRegressionSS(); }},
      {"ResMS", [&] { return s.ResMS(); }},              {"ResSS", [&] { return s.GetResidualSS(); }},
      {"R2", [&] { return s.GetRSquare(); }},            {"S", [&] { return s.GetStandardErrorOfEstimate(); }},
      {"TotMS", [&] { return s.TotMS(); }},              {"TotSS", [&] { return s.GetTotalSS(); }},
      {"MeanY", [&] { return s.MeanY(); }},
  };
  for (auto& [what, get] : summary) EXPECT_TRUE(Documented(get())) << name << " " << what;
  double D = 0;
  s.KolmogSmirnov(&D);
  EXPECT_TRUE(Documented(D)) << name << " D";
  for (int j : {-1, 0, p - 1, p, p + 3}) {
    EXPECT_TRUE(Documented(s.CoeffReg(j))) << name << " coef " << j;
    EXPECT_TRUE(Documented(s.StdErr(j))) << name << " se " << j;
    EXPECT_TRUE(Documented(s.TvalCalc(j))) << name << " t " << j;
    EXPECT_TRUE(Documented(s.PvalCalc(j))) << name << " p " << j;
  }
  using Getter = double (KRegressionStatistics::*)(int32_t);
  const std::pair<const char*, Getter> perObservation[] = {
      {"Predict", &KRegressionStatistics::Predict},     {"Resid", &KRegressionStatistics::Resid},
      {"StdResid", &KRegressionStatistics::StdResid},   {"StudResid", &KRegressionStatistics::StudResid},
      {"StudDel", &KRegressionStatistics::StudDelResid}, {"Cook", &KRegressionStatistics::CookDist},
      {"Lever", &KRegressionStatistics::Lever},         {"DFFITS", &KRegressionStatistics::DFFITS},
      {"RegL", &KRegressionStatistics::ConfIRegL},      {"RegU", &KRegressionStatistics::ConfIRegU},
      {"PopL", &KRegressionStatistics::ConfIPopL},      {"PopU", &KRegressionStatistics::ConfIPopU},
  };
  for (int i : {-1, 0, n - 1, n, n + 5})
    for (auto& [what, get] : perObservation) EXPECT_TRUE(Documented((s.*get)(i))) << name << " " << what << " " << i;
  for (int i : {-1, n, n + 5}) EXPECT_EQ(s.GetOriginalObservationIndex(i), -1) << name << " " << i;
}

TEST(StatisticsGuards, BadDataGivesOnlyDocumentedValues) {
  struct Case {
    const char* name;
    std::vector<double> x, y, w;
  } cases[] = {
      {"empty", {}, {}, {}},
      {"one point", {1}, {3}, {1}},
      {"two points", {1, 2}, {3, 5}, {1, 1}},
      {"all weights zero", {1, 2, 3, 4, 5}, {1, 3, 2, 5, 4}, {0, 0, 0, 0, 0}},
      {"some weights zero", {1, 2, 3, 4, 5, 6}, {1, 3, 2, 5, 4, 7}, {1, 0, 1, 0, 1, 1}},
      {"infinite y", {1, 2, 3, 4, 5}, {1, INFINITY, 2, 5, 4}, {1, 1, 1, 1, 1}},
      {"constant y", {1, 2, 3, 4, 5, 6}, {2, 2, 2, 2, 2, 2}, {1, 1, 1, 1, 1, 1}},
      {"exact line", {1, 2, 3, 4, 5, 6, 7, 8}, {3, 5, 7, 9, 11, 13, 15, 17}, {1, 1, 1, 1, 1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    auto t = StraightLineTables(c.x, c.y, c.w);
    auto s = t.Compute();
    ASSERT_TRUE(s) << c.name;
    ExpectEveryGetterDocumented(*s, c.name);
  }
  // Missing and NaN predictions, a missing derivative and covariance cell.
  auto t = MakeTables({1, 2, 3, 4, 5, 6, 7}, {1, 1, 1, 1, 1, 1, 1}, {1.1, NAN, 2.9, MissingValue(), 5.2, 5.8, 7.1},
                      {{1, 1}, {1, 2}, {1, NAN}, {1, 4}, {1, 5}, {1, 6}, {1, 7}}, {0.7, MissingValue(), -0.14, 0.036});
  auto s = t.Compute();
  ASSERT_TRUE(s);
  ExpectEveryGetterDocumented(*s, "missing predictions");
  EXPECT_TRUE(IsMissing(s->Predict(1)));
  EXPECT_TRUE(IsMissing(s->Predict(3)));
  EXPECT_TRUE(IsMissing(s->Resid(1)));
  EXPECT_FALSE(std::isnan(s->GetResidualSS()));  // rows without a prediction are left out
}

TEST(StatisticsGuards, EmptyAndSingleObservation) {
  auto empty = StraightLineTables({}, {}, {}).Compute();
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->GetDataPointCount(), 0);
  EXPECT_EQ(empty->MeanY(), kInf);
  EXPECT_EQ(empty->TotMS(), kInf);
  EXPECT_EQ(empty->ResMS(), kInf);
  EXPECT_EQ(empty->SpermanR(), kInf);
  EXPECT_EQ(empty->KolmogS(), kInf);
  double D = 0;
  EXPECT_EQ(empty->KolmogSmirnov(&D), kInf);
  EXPECT_EQ(D, kInf);
  EXPECT_TRUE(IsMissing(empty->Predict(0)));

  auto one = MakeTables({4}, {1}, {4.5}, {{1}}, {1}).Compute();
  ASSERT_TRUE(one);
  EXPECT_EQ(one->MeanY(), 4);
  EXPECT_EQ(one->TotMS(), kInf);
  EXPECT_EQ(one->ResMS(), kInf);
  EXPECT_EQ(one->SpermanR(), kInf);
  EXPECT_EQ(one->KolmogS(), kInf);
  EXPECT_EQ(one->GetTotalDF(), 0);
}

TEST(StatisticsGuards, PerfectFit) {
  auto t = StraightLineTables({1, 2, 3, 4, 5, 6}, {3, 5, 7, 9, 11, 13}, {1, 1, 1, 1, 1, 1});
  // Make the predictions exactly the observations.
  for (int i = 0; i < 6; ++i) SetNumberCell(t.index.get(), i, 1, 1 + 2 * (i + 1));
  auto s = t.Compute();
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->IsPerfectFit());
  EXPECT_EQ(s->GetResidualSS(), 0);
  EXPECT_EQ(s->PRESS(), kInf);
  EXPECT_EQ(s->GetRSquare(), 1);
  EXPECT_EQ(s->GetFValue(), kInf);
  EXPECT_TRUE(IsMissing(s->GetPValue()));
  EXPECT_EQ(s->DurbVats(), kInf);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(s->Predict(i), 1 + 2 * (i + 1));
    EXPECT_EQ(s->Resid(i), 0);
    EXPECT_EQ(s->StudResid(i), kInf);
    EXPECT_EQ(s->StudDelResid(i), kInf);
    for (double v : {s->Lever(i), s->CookDist(i), s->DFFITS(i), s->ConfIRegL(i), s->ConfIRegU(i), s->ConfIPopL(i),
                     s->ConfIPopU(i)})
      EXPECT_TRUE(IsMissing(v)) << i;
  }
  // No residual variance: the standard errors are 0 and the t values infinite.
  for (int j = 0; j < 2; ++j) {
    EXPECT_EQ(s->StdErr(j), 0);
    EXPECT_EQ(s->TvalCalc(j), kInf);
  }
}

TEST(StatisticsGuards, AsManyParametersAsObservations) {
  // Two points, two parameters, predictions that are not the data (a
  // constrained fit): no residual degrees of freedom.
  auto s = MakeTables({1, 4}, {1, 1}, {1.5, 3.5}, {{1, 1}, {1, 2}}, {5, -3, -3, 2}).Compute();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->GetResidualDF(), 0);
  EXPECT_EQ(s->ResMS(), kInf);
  EXPECT_EQ(s->GetStandardErrorOfEstimate(), kInf);
  EXPECT_EQ(s->GetFValue(), 0);  // the regression mean square over an infinite one
  EXPECT_TRUE(IsMissing(s->GetPValue()));
  EXPECT_EQ(s->GetAdjustedRSquare(), kInf);
  for (int j = 0; j < 2; ++j) {
    EXPECT_EQ(s->PvalCalc(j), kInf);
    // t needs residual degrees of freedom too.
    EXPECT_TRUE(IsMissing(s->TvalCalc(j)) || std::isinf(s->TvalCalc(j))) << s->TvalCalc(j);
  }
  for (int i = 0; i < 2; ++i) {
    // The leverage exists; the bands, which need the t quantile, do not.
    EXPECT_FALSE(std::isnan(s->Lever(i)));
    EXPECT_TRUE(IsMissing(s->ConfIRegL(i)));
    EXPECT_TRUE(IsMissing(s->ConfIPopU(i)));
    EXPECT_EQ(s->StudDelResid(i), kInf);
  }
}

TEST(StatisticsGuards, DeletedResidualsWithOneResidualDegreeOfFreedom) {
  // x = 1, 2, 3 with a straight line's derivatives and (X'X)^-1, residuals
  // 0, -0.5, 0.5: leverages 5/6, 1/3, 5/6 and t² = 0, 0.75, 3.
  auto s = MakeTables({1, 2, 3}, {1, 1, 1}, {1, 2.5, 2.5}, {{1, 1}, {1, 2}, {1, 3}}, {14.0 / 6, -1, -1, 0.5}).Compute();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->GetResidualDF(), 1);
  EXPECT_EQ(s->StudResid(0), 0);
  EXPECT_EQ(s->StudDelResid(0), 0);
  EXPECT_NEAR(s->StudResid(1) * s->StudResid(1), 0.75, 1e-12);
  EXPECT_EQ(s->StudDelResid(1), 0);
  EXPECT_NEAR(s->StudResid(2) * s->StudResid(2), 3, 1e-12);
  EXPECT_EQ(s->StudDelResid(2), kInf);
  EXPECT_EQ(s->DFFITS(2), kInf);
  // Unweighted: the standardised and studentised residuals differ by 1/√(1 - h).
  EXPECT_NEAR(s->StudResid(1), s->StdResid(1) / std::sqrt(1 - s->Lever(1)), 1e-12);
}

TEST(StatisticsGuards, ResidualsAboveTheTotalGiveNoPValueAndNoMessage) {
  // A poor nonlinear fit: predictions running against the data, so the
  // residual sum of squares (40) exceeds the total (10) and F is negative.
  auto s = MakeTables({1, 2, 3, 4, 5}, {1, 1, 1, 1, 1}, {5, 4, 3, 2, 1}, {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}},
                      {1.1, -0.3, -0.3, 0.1})
               .Compute();
  ASSERT_TRUE(s);
  EXPECT_DOUBLE_EQ(s->GetResidualSS(), 40);
  EXPECT_DOUBLE_EQ(s->GetTotalSS(), 10);
  EXPECT_DOUBLE_EQ(s->GetRegressionSS(), -30);
  EXPECT_LT(s->GetFValue(), 0);
  EXPECT_NO_THROW(EXPECT_TRUE(IsMissing(s->GetPValue())));
  EXPECT_EQ(s->GetRSquare(), 0);
  EXPECT_EQ(s->GetAdjustedRSquare(), 0);
}

TEST(StatisticsGuards, ConstantVarianceNeedsFourPoints) {
  struct Case {
    int n;
    double want;  // NaN: compare with the Spearman series
  } cases[] = {{2, kInf}, {3, kInf}, {5, 0.05}};
  for (const Case& c : cases) {
    std::vector<double> x, y, w;
    for (int i = 0; i < c.n; ++i) x.push_back(i), y.push_back(i * 1.5 + (i % 2 ? 0.3 : -0.2)), w.push_back(1);
    auto s = StraightLineTables(x, y, w).Compute();
    EXPECT_EQ(s->SpermanR(), c.want) << c.n;
  }
}

// The constant-variance test straight on an observation table.
TEST(StatisticsGuards, ConstantVarianceTable) {
  auto table = [](const std::vector<double>& predicted, const std::vector<double>& residual) {
    auto t = std::make_unique<KMemoryDataTable>(9, static_cast<int>(predicted.size()));
    for (size_t i = 0; i < predicted.size(); ++i) {
      SetNumberCell(t.get(), 4, int(i), predicted[i]);
      SetNumberCell(t.get(), 3, int(i), residual[i]);
    }
    return t;
  };
  EXPECT_EQ(HomoscedNew(0, table({}, {}).get()), 0);
  EXPECT_EQ(HomoscedNew(3, table({1, 2, 3}, {0.1, -0.2, 0.3}).get()), -1);
  // Five points: 0.016 only for a perfect rank correlation.
  EXPECT_EQ(HomoscedNew(5, table({1, 2, 3, 4, 5}, {0.1, -0.2, 0.3, -0.4, 0.5}).get()), 0.016);
  EXPECT_EQ(HomoscedNew(5, table({1, 2, 3, 4, 5}, {0.1, -0.3, 0.2, -0.5, 0.4}).get()), 0.05);
  // Six points by the critical values of r.
  struct Six {
    std::vector<double> residual;
    double want;
  } six[] = {
      {{1, 2, 3, 4, 5, 6}, 0.008},        // r = 1
      {{1, 2, 3, 4, 5, 5}, 0.02},         // r = 0.986 (tied ranks)
      {{1, 2, 3, 4, 6, 5}, 0.04},         // r = 0.943
      {{2, 1, 3, 4, 6, 5}, 0.058},        // r = 0.886
      {{2, 1, 4, 3, 6, 5}, 0.06},         // r = 0.829
      {{3, 1, 2, 6, 4, 5}, 0.06},         // r = 0.657
  };
  for (const Six& c : six)
    EXPECT_EQ(HomoscedNew(6, table({1, 2, 3, 4, 5, 6}, c.residual).get()), c.want) << c.want;
  // Four points: the exact share of the 24 orderings at least as correlated.
  EXPECT_NEAR(HomoscedNew(4, table({1, 2, 3, 4}, {1, 2, 3, 4}).get()), 2.0 / 24, 1e-15);
  EXPECT_NEAR(HomoscedNew(4, table({1, 2, 3, 4}, {2, 4, 1, 3}).get()), 1.0, 1e-15);  // r = 0
  // Signs do not count, only magnitudes; from seven points on, the series.
  const std::vector<double> p = {-1, 2, -3, 4, 5, -6, 7, 8};
  const std::vector<double> r = {0.3, -0.1, 0.5, 0.2, -0.8, 0.6, -0.4, 0.7};
  // Ranks of |p|: 1..8; ranks of |r|: 3 1 5 2 8 6 4 7 -> Σd² = 4+1+4+4+9+0+9+1 = 32.
  EXPECT_DOUBLE_EQ(HomoscedNew(8, table(p, r).get()), ProbRho(1 - 6 * 32.0 / (512 - 8), 8));
}

TEST(StatisticsGuards, NormalityOfResidualsTable) {
  auto t = std::make_unique<KMemoryDataTable>(9, 6);
  const double residual[] = {0.5, -1.0, 0.25, 1.5, -0.75, -0.5};
  for (int i = 0; i < 6; ++i) SetNumberCell(t.get(), 3, i, residual[i]);
  double D = -1;
  const double p = ResidualNormalityTest(6, t.get(), &D);
  std::vector<double> sorted(residual, residual + 6);
  std::sort(sorted.begin(), sorted.end());
  double mean = 0, ss = 0;
  for (double v : sorted) mean += v / 6;
  for (double v : sorted) ss += (v - mean) * (v - mean);
  double wantD = 0;
  const double want = ksone(6, sorted.data(), std::sqrt(ss / 5), &wantD);
  EXPECT_NEAR(p, want, 1e-12);
  EXPECT_NEAR(D, wantD, 1e-12);
  // No spread, or fewer than two residuals: 0, with D = 0.
  auto flat = std::make_unique<KMemoryDataTable>(9, 4);
  for (int i = 0; i < 4; ++i) SetNumberCell(flat.get(), 3, i, 0.25);
  EXPECT_EQ(ResidualNormalityTest(4, flat.get(), &D), 0);
  EXPECT_EQ(D, 0);
  EXPECT_EQ(ResidualNormalityTest(1, t.get(), &D), 0);
  // A cell without a number counts as the missing value and spoils the spread.
  auto text = std::make_unique<KMemoryDataTable>(9, 3);
  SetNumberCell(text.get(), 3, 0, 1);
  SetNumberCell(text.get(), 3, 1, 2);
  EXPECT_EQ(ResidualNormalityTest(3, text.get(), &D), 0);
}

// Indices outside the fit: plus infinity below the first, and at or beyond
// the last the missing value for the getters that look for an empty cell
// first; an object that never computed has no tables at all.
TEST(StatisticsGuards, IndicesOutsideTheFit) {
  auto s = StraightLineTables({1, 2, 3, 4, 5}, {1.2, 1.9, 3.2, 3.8, 5.1}, {1, 1, 1, 1, 1}).Compute();
  ASSERT_TRUE(s);
  KRegressionStatistics none;
  using K = KRegressionStatistics;
  const double M = MissingValue();
  struct Case {
    const char* name;
    double (K::*get)(int32_t);
    bool perParameter;
    double below, beyond, noTable;  // at -1, at N (or P), at 0 of an empty object
  } cases[] = {
      {"CoeffReg", &K::CoeffReg, true, kInf, kInf, kInf},
      {"StdErr", &K::StdErr, true, kInf, kInf, kInf},
      {"TvalCalc", &K::TvalCalc, true, kInf, kInf, kInf},
      {"PvalCalc", &K::PvalCalc, true, kInf, kInf, kInf},
      {"Predict", &K::Predict, false, M, M, M},
      {"Resid", &K::Resid, false, M, M, M},
      {"StdResid", &K::StdResid, false, kInf, kInf, kInf},
      {"StudResid", &K::StudResid, false, kInf, kInf, M},
      {"StudDelResid", &K::StudDelResid, false, kInf, kInf, kInf},
      {"CookDist", &K::CookDist, false, kInf, M, M},
      {"Lever", &K::Lever, false, kInf, M, M},
      {"DFFITS", &K::DFFITS, false, kInf, M, M},
      {"ConfIRegL", &K::ConfIRegL, false, kInf, M, M},
      {"ConfIRegU", &K::ConfIRegU, false, kInf, M, M},
      {"ConfIPopL", &K::ConfIPopL, false, kInf, M, M},
      {"ConfIPopU", &K::ConfIPopU, false, kInf, M, M},
  };
  auto same = [](double got, double want) { return IsMissing(want) ? IsMissing(got) : got == want; };
  for (const Case& c : cases) {
    const int32_t end = c.perParameter ? s->GetParameterCount() : s->GetDataPointCount();
    EXPECT_TRUE(same((*s.*c.get)(-1), c.below)) << c.name << " below: " << (*s.*c.get)(-1);
    EXPECT_TRUE(same((*s.*c.get)(end), c.beyond)) << c.name << " beyond: " << (*s.*c.get)(end);
    EXPECT_TRUE(same((none.*c.get)(0), c.noTable)) << c.name << " no table: " << (none.*c.get)(0);
    if (!c.perParameter) {  // without an engine the parameters have no values
      EXPECT_FALSE(std::isnan((*s.*c.get)(0))) << c.name << " inside";
    }
  }
  EXPECT_EQ(none.GetOriginalObservationIndex(0), -1);
  EXPECT_EQ(s->GetOriginalObservationIndex(2), 2);
}

TEST(StatisticsGuards, WeightedResidualsAgainstStudentisedOnes) {
  // Resid is the weighted residual w·(y − ŷ), and so is the residual the
  // studentised one is made from (with the weighted leverage).
  const std::vector<double> x = {1, 2, 3, 4, 5, 6}, y = {1.1, 2.3, 2.8, 4.2, 4.9, 6.3}, w = {1, 2, 0.5, 1, 2, 1};
  auto t = StraightLineTables(x, y, w);
  auto s = t.Compute();
  ASSERT_TRUE(s);
  ASSERT_TRUE(s->HasWeights());
  const double S = s->GetStandardErrorOfEstimate();
  for (int i = 0; i < 6; ++i) {
    const double r = y[i] - s->Predict(i);
    EXPECT_NEAR(s->Resid(i), w[i] * r, 1e-12) << i;
    EXPECT_NEAR(s->StudResid(i) * S * std::sqrt(1 - s->Lever(i)), w[i] * r, 1e-12) << i;
  }
}

TEST(StatisticsGuards, NegativeCountsAreTakenAsNone) {
  auto t = StraightLineTables({1, 2, 3}, {1, 2, 4}, {1, 1, 1});
  KRegressionStatistics s;
  EXPECT_EQ(s.Compute(nullptr, -5, 0, 2, t.data.get(), t.index.get(), t.derivatives.get(), t.covariance.get()), 1);
  EXPECT_EQ(s.GetDataPointCount(), 0);
}

}  // namespace
