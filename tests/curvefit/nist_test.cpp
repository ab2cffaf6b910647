// The NIST StRD nonlinear problems that must stay solved: every problem from
// both starting vectors reaches the certified values.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/strd/strd_problem.h"

namespace vennora::strd {
namespace {

const std::string kDir = std::string(VENNORA_SOURCE_DIR) + "/tests/data/nist/";

// Every NAME.dat of the folder with its NAME.fit: a problem added there is
// pinned without code.
std::vector<std::string> ProblemNames() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(kDir))
    if (entry.path().extension() == ".dat") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(NistStrd, EveryProblemIsSolvedFromBothStarts) {
  double lreSum = 0;
  int runs = 0;
  const auto names = ProblemNames();
  EXPECT_GE(names.size(), 27u);
  for (const std::string& name : names) {
    Problem p;
    std::string error, fit;
    ASSERT_TRUE(ReadProblem(kDir + name + ".dat", p, error)) << error;
    ASSERT_TRUE(ReadTextFile(kDir + name + ".fit", fit)) << name;
    for (int start = 0; start < 2; ++start) {
      SCOPED_TRACE(name + " start " + std::to_string(start + 1));
      RunResult r = RunProblem(p, fit, start);
      ASSERT_TRUE(r.ran) << r.error;
      EXPECT_TRUE(r.converged);
      EXPECT_GE(r.lreParams, 4);
      // The standard errors of Lanczos1 rest on residuals at the rounding of
      // the data, which double precision cannot reproduce.
      EXPECT_GE(r.lreSe, name == "Lanczos1" ? 2.5 : 4);
      lreSum += r.lreParams;
      ++runs;
    }
  }
  EXPECT_GE(lreSum / runs, 9.5);
}

// A 10th-degree polynomial on x in [-9, -3] (condition about 1e15): the
// answer is the same from either start and beyond what a solve in double
// precision reaches on it (LRE 5.7 with the powers rounded to double).
TEST(NistStrd, IllConditionedPolynomialIsSolvedAlikeFromEitherStart) {
  Problem p;
  std::string error, fit;
  ASSERT_TRUE(ReadProblem(kDir + "Poly10.dat", p, error)) << error;
  ASSERT_TRUE(ReadTextFile(kDir + "Poly10.fit", fit));
  RunResult a = RunProblem(p, fit, 0), b = RunProblem(p, fit, 1);
  ASSERT_TRUE(a.converged && b.converged);
  EXPECT_GE(a.lreParams, 8.5);
  EXPECT_GE(a.lreSs, 10.5);
  EXPECT_GE(a.lreSe, 10);
  EXPECT_EQ(a.values, b.values);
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
