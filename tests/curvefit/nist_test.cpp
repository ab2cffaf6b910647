// The NIST StRD nonlinear problems that must stay solved: every problem from
// both starting vectors reaches the certified values.
#include <gtest/gtest.h>

#include <string>

#include "bench/strd/strd_problem.h"

namespace vennora::strd {
namespace {

const std::string kDir = std::string(VENNORA_SOURCE_DIR) + "/tests/data/nist/";

const char* const kProblems[] = {"Misra1a", "Chwirut2", "Chwirut1", "Lanczos3", "Gauss1",   "Gauss2",  "DanWood",
                                 "Misra1b", "Kirby2",   "Hahn1",    "Nelson",   "MGH17",    "Lanczos1", "Lanczos2",
                                 "Gauss3",  "Misra1c",  "Misra1d",  "Roszman1", "ENSO",     "MGH09",   "Thurber",
                                 "BoxBOD",  "Rat42",    "MGH10",    "Eckerle4", "Rat43",    "Bennett5"};

TEST(NistStrd, EveryProblemIsSolvedFromBothStarts) {
  double lreSum = 0;
  int runs = 0;
  for (const char* name : kProblems) {
    Problem p;
    std::string error, fit;
    ASSERT_TRUE(ReadProblem(kDir + name + ".dat", p, error)) << error;
    ASSERT_TRUE(ReadTextFile(kDir + name + ".fit", fit)) << name;
    for (int start = 0; start < 2; ++start) {
      SCOPED_TRACE(std::string(name) + " start " + std::to_string(start + 1));
      RunResult r = RunProblem(p, fit, start);
      ASSERT_TRUE(r.ran) << r.error;
      EXPECT_TRUE(r.converged);
      EXPECT_GE(r.lreParams, 4);
      // The standard errors of Lanczos1 rest on residuals at the rounding of
      // the data, which double precision cannot reproduce.
      EXPECT_GE(r.lreSe, std::string(name) == "Lanczos1" ? 2.5 : 4);
      lreSum += r.lreParams;
      ++runs;
    }
  }
  EXPECT_GE(lreSum / runs, 9.5);
}

TEST(NistStrd, ReaderTakesTheCertifiedTable) {
  Problem p;
  std::string error;
  ASSERT_TRUE(ReadProblem(kDir + "MGH17.dat", p, error)) << error;
  ASSERT_EQ(p.params.size(), 5u);
  EXPECT_EQ(p.params[3].name, "b4");
  EXPECT_EQ(p.params[0].start[0], 50);
  EXPECT_EQ(p.params[0].start[1], 0.5);
  EXPECT_DOUBLE_EQ(p.params[4].certified, 2.2122699662E-02);
  EXPECT_EQ(p.params[4].digits, 11);
  EXPECT_DOUBLE_EQ(p.certifiedSs, 5.4648946975E-05);
  EXPECT_EQ(p.columnNames, (std::vector<std::string>{"y", "x"}));
  EXPECT_EQ(p.columns[0].size(), 33u);
  EXPECT_FALSE(ReadProblem(kDir + "missing.dat", p, error));
  EXPECT_NEAR(Lre(1.0000001, 1.0, 11), 7.0, 1e-6);
  EXPECT_EQ(Lre(1.0, 1.0, 11), 11);
}

}  // namespace
}  // namespace vennora::strd
