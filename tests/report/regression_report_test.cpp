// The regression report of fixed fits: the whole document against a kept
// RTF, the sections present per kind of fit, the diagnostic-case cap, the
// decimals, and the escaping of the equation text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "equations/KNumberFormat.h"
#include "notebook/KNotebookDoc.h"
#include "platform/core/afxprofile.h"
#include "platform/core/uidriver.h"
#include "report/KRegressionReport.h"
#include "report/KReportClientItem.h"
#include "stats_fixture.h"

namespace {

using namespace stats_test;
namespace fs = std::filesystem;

// Both starting values are 1, away from the line y = 2 + 3x that the tests lay their points on, so
// the fit has to move to reach it. The columns are numbered in the order the vectors are given to
// EngineFit.
const char* const kLine =
    "[Variables]\r\nx = col(1)\r\ny = col(2)\r\n[Initial Parameters]\r\na = 1\r\nb = 1\r\n"
    "[Equation]\r\nf = a + b*x\r\nfit f to y\r\n";

// y = 2 + 3x with a fixed scatter.
EngineFit LineFit(int points) {
  // The 11 scatter values repeat and are scaled by 1, 2, 3 in turn, so no run is random and more
  // than 11 points stay inside the array. Point 1 is 5 + 0.31 * 1 = 5.31, point 2 is 8 - 0.42 * 2
  // = 7.16. The kept document depends on these numbers: changing one means writing it again.
  std::vector<double> x, y;
  const double scatter[] = {0.31, -0.42, 0.17, -0.05, 0.26, -0.33, 0.08, -0.19, 0.44, -0.27, 0.12};
  for (int i = 0; i < points; ++i) x.push_back(i + 1), y.push_back(2 + 3 * (i + 1) + scatter[i % 11] * (1 + i % 3));
  return EngineFit({x, y}, kLine);
}

std::string ReadFile(const std::string& path) {
  // Binary, so that line ends compare byte for byte. A file that does not open reads as empty
  // text, which fails the comparison.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class RegressionReportTest : public ::testing::Test {
 protected:
  void SetUp() override { Clear(); }
  void TearDown() override { Clear(); }
  // A null value removes the key, so each test starts from the defaults and leaves no setting to
  // the next one.
  static void Clear() {
    AfxWriteProfileString("Application", "DigitsRightOfPoint", nullptr);
    AfxWriteProfileString("Application", "ExactP", nullptr);
    AfxWriteProfileString("Nonlinear Regression", "Number Of Diagnostic Cases", nullptr);
  }
  static std::string Report(const EngineFit& fit, const std::string& equation = "f = a + b*x\r\n") {
    auto s = fit.Statistics();
    // A function that returns a value cannot use ASSERT, so a fit without statistics gives marker
    // text that no expected passage matches.
    if (!s) return "<no statistics>";
    std::string rtf = BuildRegressionReport(*s, equation);
    // The builder must leave this global at 0 again, or the digits of one report would carry over
    // to whatever is formatted next.
    EXPECT_EQ(gReportDigits, 0);
    return rtf;
  }
};

TEST_F(RegressionReportTest, FixedFitEqualsTheKeptDocument) {
  EngineFit fit = LineFit(8);
  ASSERT_TRUE(fit.ok()) << fit.error();
  const std::string rtf = Report(fit, "[Equation]\r\nf = a + b*x\r\nfit f to y\r\n");
  const std::string golden = std::string(REPORT_TEST_DATA) + "/line_fit_report.rtf";
  // With the variable set, the temporary stream is closed at the end of this statement, so the
  // comparison below reads the text just written and proves nothing in that run.
  if (std::getenv("REPORT_WRITE_GOLDEN")) std::ofstream(golden, std::ios::binary) << rtf;
  EXPECT_EQ(rtf, ReadFile(golden));
}

TEST_F(RegressionReportTest, DiagnosticCasesAreCappedAboveFiftyObservations) {
  AfxWriteProfileInt("Nonlinear Regression", "Number Of Diagnostic Cases", 10);
  // The cap of 10 applies from 51 observations on: 50 still list every case, 51 list 10 and add
  // the note.
  const struct {
    int points, rows;
    bool note;
  } cases[] = {{50, 50, false}, {51, 10, true}};
  for (const auto& c : cases) {
    EngineFit fit = LineFit(c.points);
    ASSERT_TRUE(fit.ok()) << fit.error();
    const std::string rtf = Report(fit);
    // Each case has a row in the diagnostics, influence and confidence tables.
    const std::string rowStops = "\\tqdec\\tx7920 ";
    // Five of these lines do not depend on the number of cases: 5 + 3 * 50 = 155 for 50 points, 5
    // + 3 * 10 = 35 for 51.
    EXPECT_EQ(Count(rtf, rowStops), 2u + 3u + 3u * c.rows) << c.points;
    EXPECT_EQ(rtf.find("reported for the first 10 observations.  ") != std::string::npos, c.note) << c.points;
  }
}

TEST_F(RegressionReportTest, CorrelationShowsAtLeastEightDecimalsAndTheSettingStays) {
  EngineFit fit = LineFit(8);
  ASSERT_TRUE(fit.ok()) << fit.error();
  // 3 lies below the minimum of eight decimals and 10 above it, so R shows 8 and then 10.
  for (int digits : {3, 10}) {
    AfxWriteProfileInt("Application", "DigitsRightOfPoint", digits);
    const std::string rtf = Report(fit);
    const int shown = std::max(digits, 8);
    const size_t r = rtf.find("R = 0.");
    ASSERT_NE(r, std::string::npos);
    // "R = 0." is 6 characters long, so the digits counted start right after the point; the 31
    // below is the length of its own label in the same way.
    EXPECT_EQ(rtf.find_first_not_of("0123456789", r + 6) - (r + 6), size_t(shown)) << digits;
    const size_t s = rtf.find("Standard Error of Estimate = 0.");
    ASSERT_NE(s, std::string::npos);
    EXPECT_EQ(rtf.find(' ', s + 31) - (s + 31), size_t(digits)) << digits;
    // The default of 4 is neither tested value, so a setting lost while the report was built would
    // show.
    EXPECT_EQ(static_cast<int>(AfxGetProfileInt("Application", "DigitsRightOfPoint", 4)), digits);
  }
}

TEST_F(RegressionReportTest, EquationTextIsEscapedAndEmptyLinesDropped) {
  EngineFit fit = LineFit(8);
  ASSERT_TRUE(fit.ok()) << fit.error();
  const std::string rtf = Report(fit, "f = {a} + b\\x\r\n\r\n\r\nfit f to y");
  // A paragraph break as the report writes it. Two in a row make the blank line around the
  // equation, while the single one between its lines shows that the empty lines went.
  const std::string par = "\n\\par\\pard\\fs20 ";
  EXPECT_NE(rtf.find("Nonlinear Regression" + par + par + "f = \\{a\\} + b\\\\x" + par + "fit f to y" + par + par +
                     "R = "),
            std::string::npos);
  // Text outside ASCII (typed, so UTF-8) is written as RTF characters, which
  // the report shows as typed; bytes that are not UTF-8 stay as they were.
  const std::string micro = Report(fit, "f = a + b*x ' K in \xC2\xB5M, \xE2\x89\xA5 0 \xB5\r\n");
  // C2 B5 decodes to 181 and E2 89 A5 to 8805, each followed by the "?" that readers without
  // Unicode show. The last B5 stands alone, which is not valid UTF-8, so it passes through as a
  // byte.
  EXPECT_NE(micro.find("f = a + b*x ' K in \\u181?M, \\u8805? 0 \xB5" + par), std::string::npos);
}

TEST_F(RegressionReportTest, WeightedFitLeavesOutTheUnweightedSections) {
  std::vector<double> x = {1, 2, 3, 4, 5, 6, 7, 8}, y = {5.1, 7.9, 11.2, 13.8, 17.1, 20.2, 22.8, 26.1},
                      w = {1, 2, 1, 2, 1, 2, 1, 2};
  EngineFit fit({x, y, w}, "[Variables]\r\nx = col(1)\r\ny = col(2)\r\nw = col(3)\r\n"
                           "[Initial Parameters]\r\na = 1\r\nb = 1\r\n"
                           "[Equation]\r\nf = a + b*x\r\nfit f to y with weight w\r\n");
  ASSERT_TRUE(fit.ok()) << fit.error();
  const std::string rtf = Report(fit);
  // Finding the weighted headings first shows that a report was built; the absences below would
  // also hold for empty text.
  EXPECT_NE(rtf.find("Wtd Resid\\tab Wtd Std Resid\\tab "), std::string::npos);
  for (const char* absent : {"Stud. Res.", "PRESS", "Durbin-Watson", "Normality", "Constant Variance", "Power of",
                             "Influence Diagnostics", "Confidence:"})
    EXPECT_EQ(rtf.find(absent), std::string::npos) << absent;
}

TEST_F(RegressionReportTest, PerfectFitShowsCoefficientsOnlyAndNoDiagnostics) {
  EngineFit fit({{1, 2, 3, 4, 5, 6}, {5, 8, 11, 14, 17, 20}}, kLine);
  ASSERT_TRUE(fit.ok()) << fit.error();
  auto s = fit.Statistics();
  ASSERT_TRUE(s);
  // The points lie exactly on 2 + 3x, from 5 at x = 1 to 20 at x = 6. The checks below only mean
  // something if the statistics see the fit as perfect.
  ASSERT_TRUE(s->IsPerfectFit());
  const std::string rtf = BuildRegressionReport(*s, "f = a + b*x\r\n");
  EXPECT_NE(rtf.find("The regression produces a perfect fit"), std::string::npos);
  // The heading ends right after Coefficient, so no further column follows it.
  EXPECT_NE(rtf.find("\\b  \\tab Coefficient\\tab " "\n\\par"), std::string::npos);
  EXPECT_EQ(rtf.find("Std. Error"), std::string::npos);
  EXPECT_NE(rtf.find("Analysis of Variance: "), std::string::npos);
  EXPECT_NE(rtf.find("PRESS = "), std::string::npos);
  // A constant-variance test over residuals that are all zero has no P.
  if (!std::isfinite(s->SpermanR())) {
    EXPECT_NE(rtf.find("Constant Variance Test: \\tab not computed"), std::string::npos);
  }
  for (const char* absent : {"Regression Diagnostics", "Influence Diagnostics", "Confidence:"})
    EXPECT_EQ(rtf.find(absent), std::string::npos) << absent;
}

TEST_F(RegressionReportTest, WrittenIntoANewReportOfTheNotebook) {
  platform::ScriptedUiDriver ui;
  platform::ScopedUiDriver scope{ui};
  RegisterReportItems();
  KNotebookDoc doc;
  // The document is on the stack, so the framework must not delete it when it closes.
  doc.m_bAutoDelete = FALSE;
  ASSERT_TRUE(doc.OnNewDocument());
  EngineFit fit = LineFit(8);
  ASSERT_TRUE(fit.ok()) << fit.error();
  auto s = fit.Statistics();
  ASSERT_TRUE(s);
  EXPECT_EQ(WriteRegressionReport(&doc, *s, "f = a + b*x\r\n"), 1);
  auto* report = dynamic_cast<KReportClientItem*>(doc.FindItem("Report1"));
  ASSERT_TRUE(report);
  // Building the text again from the same statistics must give the same bytes, so the item holds
  // the report unaltered.
  EXPECT_EQ(report->GetContents(), BuildRegressionReport(*s, "f = a + b*x\r\n"));
  // The factories are shared by all notebooks in the process, so they are taken out again for the
  // tests that follow.
  KNotebookDoc::RegisterItemFactory(NBE_REPORT, nullptr);
  KNotebookDoc::RegisterItemFactory(NBE_OLD_REPORT, nullptr);
}

}  // namespace
