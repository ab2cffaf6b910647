// The statistics of fits made through the curve-fit engine against R's lm on
// the same data, and the guards of the statistics on fits no solver makes.
#include <gtest/gtest.h>

#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "equations/regression/KDistributions.h"
#include "foundation/Settings.h"
#include "stats_fixture.h"

namespace {

using namespace stats_test;
namespace bm = boost::math;

// Points the settings file at a scratch file of this test program.
class SettingsFile {
 public:
  SettingsFile() {
    const char* tmp = std::getenv("VENNORA_TEST_TMP");
    std::filesystem::path dir = tmp ? tmp : std::filesystem::temp_directory_path() / "equations_stats";
    std::filesystem::create_directories(dir);
    path_ = (dir / "stats.INI").string();
    std::filesystem::remove(path_);
    SetIniFilePath(nullptr);
    SetIniFilePath(path_.c_str());
  }
  ~SettingsFile() {
    std::filesystem::remove(path_);
    ResetIniFilePathForTesting();
  }
  void SetReducedChiSquare(const char* value) { WriteIniString("Nonlinear Regression", "UseReducedChiSquare", value); }

 private:
  std::string path_;
};

// ---------------------------------------------------------------------------
// A straight line, unweighted, with one observation left out as missing.
//
// R 4.2 (Debian r-base-core):
//   x <- 1:12
//   y <- c(2.9, 5.2, 6.8, 9.5, 10.9, 13.4, 14.6, 19.9, 18.8, 21.5, 22.6, 25.7)
//   fit <- lm(y ~ x); s <- summary(fit); r <- residuals(fit); h <- hatvalues(fit)
//   s$coefficients; s$r.squared; s$adj.r.squared; s$fstatistic; s$sigma
//   pf(s$fstatistic[1], 1, 10, lower.tail = FALSE)
//   sum((r / (1 - h))^2)                       # PRESS
//   sum(diff(r)^2) / sum(r^2)                  # Durbin-Watson
//   fitted(fit); r; h; r / s$sigma; rstandard(fit); rstudent(fit)
//   cooks.distance(fit); dffits(fit)
//   predict(fit, interval = "confidence"); predict(fit, interval = "prediction")
//   ks.test(r / sd(r), "pnorm")$statistic
//   cor(abs(fitted(fit)), abs(r), method = "spearman")
// (options(digits = 17) for the printed values.)
struct LinearReference {
  static constexpr double coef[] = {1.0212121212121237, 2.0454545454545454};
  static constexpr double se[] = {0.56813131088644431, 0.077193844283422131};
  static constexpr double t[] = {1.7974931176011866, 26.497638049279271};
  static constexpr double p[] = {0.10246975109976178, 1.3516886649180115e-10};
  static constexpr double r2 = 0.9859575179962996, adjR2 = 0.98455326979592961;
  static constexpr double F = 702.12482219061258, Fp = 1.3516886649180115e-10;
  static constexpr double sigma = 0.92310411770352918;
  static constexpr double rss = 8.5212121212121108, tss = 606.81666666666672;
  static constexpr double press = 10.950109868490939, dw = 2.927987197724041;
  static constexpr double ksD = 0.28457063706897329, rho = 0.20279720279720281;
  static constexpr double pred[] = {3.0666666666666664, 5.1121212121212105, 7.1575757575757581, 9.2030303030303031,
                                    11.248484848484848, 13.293939393939395, 15.33939393939394,  17.384848484848487,
                                    19.43030303030303,  21.475757575757576, 23.52121212121212,  25.566666666666666};
  static constexpr double res[] = {-0.16666666666666657, 0.087878787878789777, -0.35757575757575866,
                                   0.29696969696969633,  -0.34848484848484851, 0.10606060606060611,
                                   -0.73939393939394049, 2.5151515151515134,   -0.63030303030302981,
                                   0.02424242424242521,  -0.92121212121211948, 0.13333333333333236};
  static constexpr double lev[] = {0.29487179487179488, 0.22494172494172499, 0.16899766899766905, 0.1270396270396271,
                                   0.099067599067599099, 0.085081585081585115, 0.085081585081585101,
                                   0.099067599067599085, 0.12703962703962704, 0.16899766899766899,
                                   0.22494172494172493, 0.29487179487179482};
  static constexpr double stdres[] = {-0.18055023639293791, 0.095199215552642102, -0.38736232535212273,
                                      0.32170769393650706,  -0.37751413063977951, 0.11489560497732423,
                                      -0.80098650327048981, 2.7246672037479716,   -0.6828081667223832,
                                      0.026261852566246576, -0.99795039751732817, 0.14444018911434936};
  static constexpr double rstandard[] = {-0.215012653039962,  0.10813497671437573, -0.42492888936597289,
                                         0.34432153253943204, -0.39772886348196368, 0.12011914487004687,
                                         -0.8374020385226133, 2.8705648407828659,  -0.73080488538981592,
                                         0.028808738262100918, -1.1335528593506707, 0.17201012243196842};
  static constexpr double rstudent[] = {-0.20445205571677857, 0.10264587669844442, -0.40681246673661475,
                                        0.32860582636634122,  -0.38033897960888285, 0.11403732621115513,
                                        -0.82383985849367081, 6.4915717991186916,   -0.71259239803391583,
                                        0.027331503030725502, -1.1519347846151604,  0.16342507617044114};
  static constexpr double cook[] = {0.0096663649295228252, 0.0016968288913387869, 0.018360351576143689,
                                    0.0086266673143945583, 0.0086972840568988567, 0.00067088436585651344,
                                    0.032605527841333443,  0.45304793851021635,   0.038861321812782901,
                                    8.4391159212387373e-05, 0.18646152059685844,  0.0061864735548945232};
  static constexpr double dffits[] = {-0.13221296807505031, 0.055297989312262576, -0.18345666298254121,
                                      0.12535671406057103,  -0.12612191400606534, 0.034775519597384306,
                                      -0.25122878706490115, 2.1526309531949033,   -0.27184010237994966,
                                      0.012325449071255852, -0.62057706998997242, 0.10568205979947014};
  static constexpr double cil[] = {1.9497788427374421, 4.136619692440421,  6.31203743329585,   8.4699314420156515,
                                   10.601105623081182, 12.693995378038005, 14.73944992349255,  16.737469259444818,
                                   18.69720416928838,  20.630219251477666, 22.545710601531329, 24.449778842737445};
  static constexpr double ciu[] = {4.1835544905958963, 6.0876227318020089, 8.0031140818556707, 9.9361291640449583,
                                   11.895864073888518, 13.893883409840788, 15.939337955295333, 18.032227710252155,
                                   20.163401891317687, 22.321295900037487, 24.496713640892917, 26.683554490595895};
  static constexpr double pil[] = {0.72617917066728488, 2.8357103259700258, 4.9337550891057997, 7.0194833610780405,
                                   9.0922049109135799,  11.151423085972526, 13.196877631427071, 15.228568547277217,
                                   17.246756088350768,  19.251936907287615, 21.244801235060933, 23.226179170667287};
  static constexpr double piu[] = {5.4071541626660533, 7.3885320982724041, 9.3813964260457201, 11.386577244982568,
                                   13.40476478605612,  15.436455701906267, 17.481910247360812, 19.541128422419757,
                                   21.613849972255299, 23.699578244227538, 25.797623007363313, 27.907154162666053};
};

// The engine sees a thirteenth row, between the fifth and sixth, whose y is
// missing: the statistics leave it out and map the rows after it back.
const char* kLineText =
    "[Variables]\r\nx = col(1)\r\ny = col(2)\r\n"
    "[Initial Parameters]\r\na = 1\r\nb = 1\r\n"
    "[Equation]\r\nf = a + b*x\r\nfit f to y\r\n";

EngineFit LinearFit() {
  std::vector<double> x = {1, 2, 3, 4, 5, 99, 6, 7, 8, 9, 10, 11, 12};
  std::vector<double> y = {2.9, 5.2, 6.8, 9.5, 10.9, NAN, 13.4, 14.6, 19.9, 18.8, 21.5, 22.6, 25.7};
  return EngineFit({x, y}, kLineText);
}

// Near: relative tolerance rel with an absolute floor.
void ExpectClose(double got, double want, double rel, const char* what, int i = -1) {
  EXPECT_NEAR(got, want, rel * std::fabs(want) + 1e-13) << what << " " << i;
}

TEST(RegressionStatistics, StraightLineMatchesLm) {
  SettingsFile settings;
  EngineFit fit = LinearFit();
  ASSERT_TRUE(fit.ok()) << fit.error();
  auto s = fit.Statistics();
  ASSERT_TRUE(s);
  using R = LinearReference;

  EXPECT_EQ(s->GetDataPointCount(), 12);
  EXPECT_EQ(s->GetMissingCount(), 1);
  EXPECT_EQ(s->GetParameterCount(), 2);
  EXPECT_EQ(s->GetRegressionDF(), 1);
  EXPECT_EQ(s->GetResidualDF(), 10);
  EXPECT_EQ(s->GetTotalDF(), 11);
  EXPECT_FALSE(s->IsPerfectFit());
  EXPECT_FALSE(s->HasWeights());

  // Least squares and its sums: as exact as the solver.
  const double tight = 1e-9;
  ExpectClose(s->GetRSquare(), R::r2, tight, "R2");
  ExpectClose(s->GetAdjustedRSquare(), R::adjR2, tight, "adjR2");
  ExpectClose(s->GetRValue(), std::sqrt(R::r2), tight, "R");
  ExpectClose(s->GetFValue(), R::F, tight, "F");
  ExpectClose(s->GetStandardErrorOfEstimate(), R::sigma, tight, "S");
  ExpectClose(s->GetResidualSS(), R::rss, tight, "ResSS");
  ExpectClose(s->GetTotalSS(), R::tss, tight, "TotSS");
  ExpectClose(s->GetRegressionSS(), R::tss - R::rss, tight, "RegrSS");
  ExpectClose(s->ResMS(), R::rss / 10, tight, "ResMS");
  ExpectClose(s->TotMS(), R::tss / 11, tight, "TotMS");
  ExpectClose(s->RegrMS(), R::tss - R::rss, tight, "RegrMS");
  ExpectClose(s->PRESS(), R::press, tight, "PRESS");
  ExpectClose(s->DurbVats(), R::dw, tight, "DW");
  // Probabilities through the incomplete beta: good to its 1e-7 stopping rule.
  ExpectClose(s->GetPValue(), R::Fp, 2e-7, "P");
  for (int j = 0; j < 2; ++j) {
    ExpectClose(s->CoeffReg(j), R::coef[j], tight, "coef", j);
    ExpectClose(s->StdErr(j), R::se[j], tight, "se", j);
    ExpectClose(s->TvalCalc(j), R::t[j], tight, "t", j);
    ExpectClose(s->PvalCalc(j), R::p[j], 2e-7, "p", j);
  }
  for (int i = 0; i < 12; ++i) {
    ExpectClose(s->Predict(i), R::pred[i], tight, "pred", i);
    EXPECT_NEAR(s->Resid(i), R::res[i], 1e-9) << i;
    ExpectClose(s->Lever(i), R::lev[i], tight, "lev", i);
    ExpectClose(s->StdResid(i), R::stdres[i], tight, "stdres", i);
    ExpectClose(s->StudResid(i), R::rstandard[i], tight, "rstandard", i);
    ExpectClose(s->StudDelResid(i), R::rstudent[i], tight, "rstudent", i);
    ExpectClose(s->CookDist(i), R::cook[i], tight, "cook", i);
    ExpectClose(s->DFFITS(i), R::dffits[i], tight, "dffits", i);
    // The bands use Hill's t quantile, good to about 1e-6 at 10 degrees of freedom.
    EXPECT_NEAR(s->ConfIRegL(i), R::cil[i], 1e-5) << i;
    EXPECT_NEAR(s->ConfIRegU(i), R::ciu[i], 1e-5) << i;
    EXPECT_NEAR(s->ConfIPopL(i), R::pil[i], 1e-5) << i;
    EXPECT_NEAR(s->ConfIPopU(i), R::piu[i], 1e-5) << i;
  }
  // The engine rows behind the used observations skip the missing one.
  EXPECT_EQ(s->GetOriginalObservationIndex(4), 4);
  EXPECT_EQ(s->GetOriginalObservationIndex(5), 6);
  EXPECT_EQ(s->GetOriginalObservationIndex(11), 12);

  // Normality: the statistic D of the same test (R's P value is exact, ours
  // the asymptotic series, so only D is compared).
  double D = 0;
  const double ksP = s->KolmogSmirnov(&D);
  EXPECT_NEAR(D, R::ksD, 1e-9);
  EXPECT_NEAR(ksP, KolmogorovProbability((std::sqrt(12.0) + 0.12 + 0.11 / std::sqrt(12.0)) * R::ksD), 1e-8);
  EXPECT_EQ(s->KolmogS(), ksP);
  // Constant variance: Spearman's correlation of |ŷ| and |r| as R ranks them.
  EXPECT_NEAR(s->SpermanR(), ProbRho(R::rho, 12), 1e-12);
  // Power at alpha = 0.05: the Fisher-z power of the correlation R.
  const bm::normal_distribution<> nd;
  const double z = bm::quantile(nd, 0.975);
  EXPECT_NEAR(s->GetPower(0.05),
              bm::cdf(bm::complement(nd, z - std::sqrt(9.0) * std::atanh(std::sqrt(R::r2)))), 1e-7);
}

// ---------------------------------------------------------------------------
// A quadratic with weight factors.
//
// R 4.2:
//   x <- c(0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4, 4.5, 5)
//   y <- c(1.62, 2.10, 2.95, 3.41, 4.62, 5.80, 7.45, 8.71, 10.85, 12.60)
//   w <- c(1, 2, 1, 0.5, 1, 2, 1, 0.5, 1, 2)   # weight factors; lm weights are w^2
//   fit <- lm(y ~ x + I(x^2), weights = w^2); s <- summary(fit)
//   s$coefficients; s$r.squared; s$adj.r.squared; s$fstatistic; s$sigma
//   pf(s$fstatistic[1], 2, 7, lower.tail = FALSE)
//   sum(w^2 * residuals(fit)^2); sqrt(diag(s$cov.unscaled)); w * residuals(fit)
//   h <- hatvalues(fit); e <- weighted.residuals(fit)   # e = w * residuals(fit)
//   h; rstandard(fit); rstudent(fit); cooks.distance(fit); dffits(fit)
//   sum((e / (1 - h))^2)                       # PRESS
//   sum(diff(e)^2) / sum(e^2)                  # Durbin-Watson
//   predict(fit, interval = "confidence")
struct WeightedReference {
  static constexpr double coef[] = {1.3627747182525836, 0.37003996746833984, 0.37674869292436397};
  static constexpr double se[] = {0.12405255401835184, 0.10285043774505628, 0.017388730929314408};
  static constexpr double t[] = {10.985462806763174, 3.597845333294428, 21.666255832921681};
  static constexpr double p[] = {1.1476771777004365e-05, 0.0087649535904987513, 1.1253457260707032e-07};
  static constexpr double unscaledSe[] = {0.87541588317439256, 0.72579647800029679, 0.12270905153243125};
  static constexpr double r2 = 0.99951784619651107, adjR2 = 0.99938008796694278;
  static constexpr double F = 7255.594452172385, Fp = 2.461215206597647e-12;
  static constexpr double sigma = 0.14170699481544499, rss = 0.14056610665737185;
  static constexpr double wres[] = {-0.021981875217844851, -0.019126757290578375, 0.18448077146508679,
                                    -0.099924712443359903, -0.022553967700708499, -0.12726571395375849,
                                    0.1769139072847685,    -0.080456837457882499, 0.19288439642151714,
                                    -0.063383757406762053};
  static constexpr double pred[] = {1.641981875217845,  2.1095633786452894, 2.7655192285349135, 3.6098494248867201,
                                    4.6425539677007084, 5.8636328569768787, 7.2730860927152321, 8.8709136749157658,
                                    10.657115603578482, 12.63169187870338};
  static constexpr double lev[] = {0.34332520041826309, 0.61921691646334442, 0.1040316021842686,
                                   0.02920878354827466, 0.14162890670384576, 0.59765307308005156,
                                   0.13377483443708615, 0.027721621935633788, 0.11950737771581273,
                                   0.88393168351341944};
  static constexpr double rstandard[] = {-0.19142483220539566, -0.21873145186879572, 1.3753507613897273,
                                         -0.71567970198479081, -0.171788514486718,   -1.4158582831333055,
                                         1.3413906905866622,   -0.57580622496352285, 1.4505842164512321,
                                         -1.3128945636984368};
  static constexpr double rstudent[] = {-0.17769065332540276, -0.20320158410251052, 1.4905488444021058,
                                        -0.68824887894773157, -0.15938158280829284, -1.5517174824912932,
                                        1.4407917802552963,   -0.54618481624205228, 1.6058556275160425,
                                        -1.4000398945973735};
  static constexpr double cook[] = {0.0063860251926912146, 0.025933813455384442, 0.07321132806301496,
                                    0.0051369315336790488, 0.0016230945240906655, 0.99258289182847748,
                                    0.09262600788177823,   0.0031510802605607172, 0.095199273975656015,
                                    4.3756589142605398};
  static constexpr double dffits[] = {-0.12848198869826891, -0.25912521309456699, 0.50790502533773829,
                                      -0.11938213150668586, -0.06474057389272414, -1.891197509747693,
                                      0.56620413263702929,  -0.092226053948700482, 0.59161747808944154,
                                      -3.8636067760707666};
  static constexpr double press = 0.55213837804135146, dw = 3.1192098020268699;
  static constexpr double cil[] = {1.4456430136204925, 1.9777240939798624, 2.6574415342393056, 3.4953139137495319,
                                   4.5164498178102468, 5.7341095243535714, 7.1505283824409922, 8.7593320346572767,
                                   10.541277674171983, 12.474172938111534};
  static constexpr double ciu[] = {1.8383207368151966, 2.241402663310712, 2.8735969228305187, 3.7243849360239065,
                                   4.76865811759117,   5.9931561896001861, 7.3956438029894702, 8.9824953151742548,
                                   10.772953532984982, 12.78921081929523};
};

EngineFit WeightedFit() {
  std::vector<double> x = {0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4, 4.5, 5};
  std::vector<double> y = {1.62, 2.10, 2.95, 3.41, 4.62, 5.80, 7.45, 8.71, 10.85, 12.60};
  std::vector<double> w = {1, 2, 1, 0.5, 1, 2, 1, 0.5, 1, 2};
  return EngineFit({x, y, w},
                   "[Variables]\r\nx = col(1)\r\ny = col(2)\r\nw = col(3)\r\n"
                   "[Initial Parameters]\r\na = 1\r\nb = 1\r\nc = 1\r\n"
                   "[Equation]\r\nf = a + b*x + c*x^2\r\nfit f to y with weight w\r\n");
}

TEST(RegressionStatistics, WeightedQuadraticMatchesLm) {
  SettingsFile settings;
  EngineFit fit = WeightedFit();
  ASSERT_TRUE(fit.ok()) << fit.error();
  auto s = fit.Statistics();
  ASSERT_TRUE(s);
  using R = WeightedReference;
  EXPECT_TRUE(s->HasWeights());
  const double tight = 1e-9;
  ExpectClose(s->GetRSquare(), R::r2, tight, "R2");
  ExpectClose(s->GetAdjustedRSquare(), R::adjR2, tight, "adjR2");
  ExpectClose(s->GetFValue(), R::F, tight, "F");
  ExpectClose(s->GetPValue(), R::Fp, 2e-7, "P");
  ExpectClose(s->GetStandardErrorOfEstimate(), R::sigma, tight, "S");
  ExpectClose(s->GetResidualSS(), R::rss, tight, "ResSS");
  for (int j = 0; j < 3; ++j) {
    ExpectClose(s->CoeffReg(j), R::coef[j], tight, "coef", j);
    // The key is absent: a weighted fit's errors are scaled, as lm's are.
    ExpectClose(s->StdErr(j), R::se[j], tight, "se", j);
    ExpectClose(s->TvalCalc(j), R::t[j], tight, "t", j);
    ExpectClose(s->PvalCalc(j), R::p[j], 2e-7, "p", j);
  }
  for (int i = 0; i < 10; ++i) {
    ExpectClose(s->Predict(i), R::pred[i], tight, "pred", i);
    EXPECT_NEAR(s->Resid(i), R::wres[i], 1e-10) << "weighted residual " << i;
  }
}

TEST(RegressionStatistics, WeightedDiagnosticsMatchLmAndIgnoreACommonWeightFactor) {
  // The influence measures come from the weighted hat matrix and residuals,
  // as lm's do; multiplying every weight by one factor changes the fit not at
  // all, so it changes none of them (nor the bands). lm is given w².
  SettingsFile settings;
  using R = WeightedReference;
  const std::vector<double> x = {0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4, 4.5, 5};
  const std::vector<double> y = {1.62, 2.10, 2.95, 3.41, 4.62, 5.80, 7.45, 8.71, 10.85, 12.60};
  for (double factor : {1.0, 0.5, 0.1, 30.0}) {
    SCOPED_TRACE(factor);
    std::vector<double> w = {1, 2, 1, 0.5, 1, 2, 1, 0.5, 1, 2};
    for (double& v : w) v *= factor;
    EngineFit fit({x, y, w}, "[Variables]\r\nx = col(1)\r\ny = col(2)\r\nw = col(3)\r\n"
                             "[Initial Parameters]\r\na = 1\r\nb = 1\r\nc = 1\r\n"
                             "[Equation]\r\nf = a + b*x + c*x^2\r\nfit f to y with weight w\r\n");
    ASSERT_TRUE(fit.ok()) << fit.error();
    auto s = fit.Statistics();
    ASSERT_TRUE(s);
    const double tol = 1e-8;
    // PRESS is a sum of squares on the weights' scale, as ResSS is.
    ExpectClose(s->PRESS(), R::press * factor * factor, tol, "PRESS");
    ExpectClose(s->DurbVats(), R::dw, tol, "DW");
    for (int i = 0; i < 10; ++i) {
      ExpectClose(s->Lever(i), R::lev[i], tol, "lev", i);
      ExpectClose(s->StudResid(i), R::rstandard[i], tol, "rstandard", i);
      ExpectClose(s->StudDelResid(i), R::rstudent[i], tol, "rstudent", i);
      ExpectClose(s->CookDist(i), R::cook[i], tol, "cook", i);
      ExpectClose(s->DFFITS(i), R::dffits[i], tol, "dffits", i);
      ExpectClose(s->ConfIRegL(i), R::cil[i], tol, "cil", i);
      ExpectClose(s->ConfIRegU(i), R::ciu[i], tol, "ciu", i);
    }
  }
}

TEST(RegressionStatistics, ReducedChiSquareIsReadOneWay) {
  // One reading of "UseReducedChiSquare" for the fit page and the statistics:
  // a choice of 0..2 where anything else, the key absent included, counts as 1;
  // only 0 leaves a weighted fit's errors unscaled.
  struct Case {
    const char* value;  // null: key absent
    bool scaled;
  } cases[] = {{nullptr, true}, {"0", false}, {"1", true}, {"2", true}, {"7", true},
               {"-1", true},    {"",  true},  {"no", true}, {"0x", true}};
  for (const Case& c : cases) {
    SettingsFile settings;
    if (c.value) settings.SetReducedChiSquare(c.value);
    EXPECT_EQ(UseReducedChiSquare(), c.scaled) << (c.value ? c.value : "absent");
    EngineFit weighted = WeightedFit();
    ASSERT_TRUE(weighted.ok()) << weighted.error();
    auto s = weighted.Statistics();
    for (int j = 0; j < 3; ++j) {
      const double want = c.scaled ? WeightedReference::se[j] : WeightedReference::unscaledSe[j];
      ExpectClose(s->StdErr(j), want, 1e-9, c.value ? c.value : "absent", j);
      const double t = WeightedReference::coef[j] / want;
      ExpectClose(s->TvalCalc(j), t, 1e-9, "t", j);
      ExpectClose(s->PvalCalc(j), 2 * bm::cdf(bm::complement(bm::students_t(7), std::fabs(t))), 2e-7, "p", j);
    }
    // An unweighted fit is scaled whatever the setting says.
    EngineFit line = LinearFit();
    ASSERT_TRUE(line.ok());
    auto u = line.Statistics();
    for (int j = 0; j < 2; ++j) ExpectClose(u->StdErr(j), LinearReference::se[j], 1e-9, "unweighted se", j);
  }
}

// ---------------------------------------------------------------------------
// An exponential, fitted by nonlinear least squares: the leverages and bands
// come from the model's derivatives at the solution.
//
// R 4.2:
//   x <- c(0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4)
//   y <- c(2.1, 2.6, 3.5, 4.3, 5.7, 7.1, 9.4, 11.8, 15.3)
//   fit <- nls(y ~ a * exp(b * x), start = list(a = 1, b = 0.3)); s <- summary(fit)
//   s$coefficients; s$sigma; r <- residuals(fit); sum(r^2); sum((y - mean(y))^2)
//   J <- fit$m$gradient(); h <- diag(J %*% solve(t(J) %*% J) %*% t(J))
//   fitted(fit) - qt(0.975, 7) * s$sigma * sqrt(h)       # regression band, lower
//   fitted(fit) + qt(0.975, 7) * s$sigma * sqrt(1 + h)   # prediction band, upper
TEST(RegressionStatistics, ExponentialMatchesNls) {
  SettingsFile settings;
  EngineFit fit({{0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4}, {2.1, 2.6, 3.5, 4.3, 5.7, 7.1, 9.4, 11.8, 15.3}},
                "[Variables]\r\nx = col(1)\r\ny = col(2)\r\n"
                "[Initial Parameters]\r\na = 1\r\nb = 0.3\r\n"
                "[Equation]\r\nf = a*exp(b*x)\r\nfit f to y\r\n");
  ASSERT_TRUE(fit.ok()) << fit.error();
  auto s = fit.Statistics();
  ASSERT_TRUE(s);
  const double coef[] = {2.0703275414813413, 0.49955255285951811};
  const double se[] = {0.032547126738968146, 0.00463520586097225};
  const double t[] = {63.610147773891569, 107.77354185402572};
  const double p[] = {6.2338289849185558e-11, 1.5609035640412796e-12};
  const double lev[] = {0.11206639292802317, 0.13604985029515904, 0.15728978595879606,
                        0.1707329106369328,  0.17148383543124152, 0.16073089735123502,
                        0.16161777859244461, 0.25697351734307106, 0.67305503146310097};
  const double cil[] = {1.9933658159516194, 2.5729604120190848, 3.3206886507914182,
                        4.284948862910043,  5.5274971863194589, 7.1259049644541719,
                        9.1736943276533882, 11.778727368850001, 15.081802078329643};
  const double piu[] = {2.3127665268152016, 2.9027978430252848, 3.6591854696045742,
                        4.6286944382331638, 5.8715311992129839, 7.4657611750610648,
                        9.5138990818354614, 12.153019935427755, 15.567777684717743};
  // The solver stops at its tolerance, so agreement is to about 1e-7.
  const double close = 1e-6;
  ExpectClose(s->GetStandardErrorOfEstimate(), 0.097224330252944274, close, "S");
  ExpectClose(s->GetResidualSS(), 0.066167992751935037, close, "ResSS");
  ExpectClose(s->GetRSquare(), 1 - 0.066167992751935037 / 162.14000000000004, 1e-9, "R2");
  for (int j = 0; j < 2; ++j) {
    ExpectClose(s->CoeffReg(j), coef[j], close, "coef", j);
    ExpectClose(s->StdErr(j), se[j], close, "se", j);
    ExpectClose(s->TvalCalc(j), t[j], close, "t", j);
    ExpectClose(s->PvalCalc(j), p[j], 1e-5, "p", j);
  }
  for (int i = 0; i < 9; ++i) {
    ExpectClose(s->Lever(i), lev[i], close, "lev", i);
    EXPECT_NEAR(s->ConfIRegL(i), cil[i], 1e-5) << i;
    EXPECT_NEAR(s->ConfIPopU(i), piu[i], 1e-5) << i;
  }
}

TEST(RegressionStatistics, PowerIsKeptPerAlpha) {
  SettingsFile settings;
  EngineFit fit = LinearFit();
  ASSERT_TRUE(fit.ok());
  auto s = fit.Statistics();
  const double R = s->GetRValue();
  const double at05 = s->GetPower(0.05);
  const double at01 = s->GetPower(0.01);
  const double at20 = s->GetPower(0.2);
  EXPECT_EQ(at05, PowCompCorv(12, 0.05, R));
  EXPECT_EQ(at01, PowCompCorv(12, 0.01, R));
  EXPECT_EQ(at20, PowCompCorv(12, 0.2, R));
  EXPECT_LT(at01, at05);
  EXPECT_LT(at05, at20);
  EXPECT_EQ(s->GetPower(0.05), at05);
  double D1 = 0, D2 = 0;
  const double p1 = s->KolmogSmirnov(&D1);
  EXPECT_EQ(s->KolmogSmirnov(&D2), p1);
  EXPECT_EQ(D2, D1);
}

}  // namespace
