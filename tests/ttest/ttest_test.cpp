// The t-test module: the statistics against references computed in exact
// arithmetic (mpmath, 30 digits), and a run over a worksheet window.
#include "engines/ttest/ttest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engines/grid/grid.h"
#include "engines/grid/gridwnd.h"
#include "platform/core/uidriver.h"

namespace {

// Checks the t-test calculation, the text of its report and scripted runs of the results dialog.
// The calculation tests hand plain vectors to TTestCompute, with NaN for a missing cell, and
// compare the result or the text TTestReport makes of it. The window tests fill a real grid and
// call TTestRun between TTestStart and TTestEnd. Their dialog script is laid down before the run,
// and its callbacks copy out what the dialog showed, to be compared afterwards.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(TTestCompute, UnpairedGroupsMatchTheReference) {
  const std::vector<double> a{5.1, 4.9, 6.2, 5.8, 6.0, 5.5, 5.3};
  const std::vector<double> b{4.2, 4.8, kNaN, 5.0, 4.4, 4.6, 5.1};  // a missing cell is left out
  TTestResult r = TTestCompute(a.data(), a.size(), b.data(), b.size(), true);
  ASSERT_EQ(r.status, TTEST_OK);
  EXPECT_FALSE(r.paired);
  EXPECT_EQ(r.group[1].count, 6);
  EXPECT_EQ(r.group[1].missing, 1);
  // 7 + 6 - 2 = 11: the NaN in b adds nothing to the degrees of freedom.
  EXPECT_EQ(r.degrees, 11);
  EXPECT_NEAR(r.t, 3.63642706470677577980, 1e-12);
  EXPECT_NEAR(r.p, 0.00391243639538139526, 1e-12);
  // The interval is for the difference of the means, 5.542857 - 4.683333 = 0.859524, which lies
  // midway between the limits.
  EXPECT_NEAR(r.confidenceLow, 0.339288117773483237, 1e-10);
  EXPECT_NEAR(r.confidenceHigh, 1.37975950127413588, 1e-10);
  // The same groups far out on the number line: t does not change with the
  // scale, although the squared deviations pass the largest double.
  std::vector<double> bigA, bigB;
  for (double x : a) bigA.push_back(x * 1e200);
  // NaN times 1e200 is still NaN, so the missing cell stays missing.
  for (double x : b) bigB.push_back(x * 1e200);
  r = TTestCompute(bigA.data(), bigA.size(), bigB.data(), bigB.size(), true);
  ASSERT_EQ(r.status, TTEST_OK);
  EXPECT_NEAR(r.t, 3.63642706470677577980, 1e-10);
  EXPECT_NEAR(r.confidenceHigh / 1e200, 1.37975950127413588, 1e-10);
}

// Rows with a number in only one column (and the rows past the shorter
// column's end) make no pair.
TEST(TTestCompute, PairedTreatmentsUseTheRowsWithBothNumbers) {
  const std::vector<double> a{10.0, 12.5, kNaN, 9.0, 11.0, 13.0, 7.0};
  const std::vector<double> b{9.5, 11.0, 8.0, 9.2, 10.1, 12.0};
  TTestResult r = TTestCompute(a.data(), a.size(), b.data(), b.size(), false);
  ASSERT_EQ(r.status, TTEST_OK);
  EXPECT_TRUE(r.paired);
  // Rows 0, 1, 3, 4 and 5 give the differences 0.5, 1.5, -0.2, 0.9 and 1.0, mean 0.74. Row 2 has
  // no number in a, and row 6 lies past the end of b.
  EXPECT_EQ(r.differences.count, 5);
  EXPECT_EQ(r.degrees, 4);
  EXPECT_NEAR(r.t, 2.60653882860248525647, 1e-12);
  EXPECT_NEAR(r.p, 0.0596365402479272663902, 1e-12);
  // Zero lies inside the interval, which agrees with a P above 0.05.
  EXPECT_NEAR(r.confidenceLow, -0.0482366283213744299, 1e-10);
  EXPECT_NEAR(r.confidenceHigh, 1.52823662832137486, 1e-10);
}

TEST(TTestCompute, DataThatCannotBeTestedSaySo) {
  struct Case {
    const char* what;
    std::vector<double> a, b;
    bool unpaired;
    int status;
  } cases[] = {
      {"one number in a group", {1}, {2, 3, 4}, true, TTEST_TOO_FEW},
      {"an empty group", {}, {2, 3}, true, TTEST_TOO_FEW},
      {"one pair", {1, kNaN, 3}, {2, 5, kNaN}, false, TTEST_TOO_FEW},
      {"constant groups", {2, 2, 2}, {5, 5}, true, TTEST_NO_VARIATION},
      {"constant differences", {3, 4, 5}, {1, 2, 3}, false, TTEST_NO_VARIATION},
  };
  // In the one-pair case only row 0 has both numbers. The constant cases have enough numbers but
  // no spread to divide by; in the last one both columns vary, yet every difference is 2.
  for (const Case& c : cases) {
    TTestResult r = TTestCompute(c.a.data(), c.a.size(), c.b.data(), c.b.size(), c.unpaired);
    EXPECT_EQ(r.status, c.status) << c.what;
    const std::string report = TTestReport(r, "A", "B");
    EXPECT_EQ(report.find("t = "), std::string::npos) << c.what;
  }
}

TEST(TTestCompute, ReportNamesTheColumnsAndTheOutcome) {
  const std::vector<double> a{5.1, 4.9, 6.2, 5.8, 6.0, 5.5, 5.3}, b{4.2, 4.8, 5.0, 4.4, 4.6, 5.1};
  const std::string report = TTestReport(TTestCompute(a.data(), a.size(), b.data(), b.size(), true), "Dose", "Placebo");
  EXPECT_NE(report.find("Group 1: Dose\r\n"), std::string::npos) << report;
  EXPECT_NE(report.find("Group 2: Placebo\r\n"), std::string::npos) << report;
  // The report rounds for display: t 3.636427 becomes 3.63643 and P 0.003912 becomes 0.004.
  EXPECT_NE(report.find("t = 3.63643 with 11 degrees of freedom, two-tailed P = 0.004"), std::string::npos) << report;
  EXPECT_NE(report.find("it is statistically significant (P = 0.004)"), std::string::npos) << report;

  // These are the five complete pairs of the paired test above, so P is again 0.0596, shown as
  // 0.060.
  const std::vector<double> c{10.0, 12.5, 9.0, 11.0, 13.0}, d{9.5, 11.0, 9.2, 10.1, 12.0};
  const std::string paired = TTestReport(TTestCompute(c.data(), c.size(), d.data(), d.size(), false), "Before", "After");
  EXPECT_EQ(paired.rfind("Paired t-test\r\n", 0), 0u) << paired;
  EXPECT_NE(paired.find("Treatment 1: Before\r\n"), std::string::npos) << paired;
  EXPECT_NE(paired.find("it is not statistically significant (P = 0.060)"), std::string::npos) << paired;
}

// Gives each test a grid window of its own. The window handle is what TTestRun reads from; data_
// is the handle for writing cells and titles behind it.
class TTestRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(GridStart(nullptr));
    grid_ = GridCreateWindow(nullptr, "Data 1", 0, 0, 300, 200, nullptr, 0);
    ASSERT_NE(grid_, nullptr);
    data_ = static_cast<GRIDDATA>(SendMessageA(grid_, GRID_MESSAGE, GRIDC_GETDATA, 0));
    ASSERT_NE(data_, 0u);
  }
  void TearDown() override { GridDestroyWindow(grid_); }

  // Writes numbers downwards from row 0 of a column. A cell is the raw bytes of the double plus a
  // type byte, and both must be set for it to count as a number.
  void Put(LONG column, const std::vector<double>& values) {
    std::vector<GridCell> cells(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
      std::memcpy(cells[i].bytes, &values[i], sizeof(double));
      cells[i].bytes[GRIDCELL_OFS_TYPE] = GRIDCELL_DOUBLE;
    }
    ASSERT_EQ(GridWriteCells(data_, cells.data(), column, 0, static_cast<LONG>(cells.size()), GRID_WRITE_COPY),
              GRID_OK);
  }
  void PutText(LONG column, LONG row, const char* text) {
    GridCell c{};
    std::memcpy(c.bytes, text, std::strlen(text));
    // For a text the type byte holds its length, 3 for "n/a". No terminator is copied, so the
    // length alone marks the end.
    c.bytes[GRIDCELL_OFS_TYPE] = static_cast<BYTE>(std::strlen(text));
    ASSERT_EQ(GridWriteCells(data_, &c, column, row, 1, GRID_WRITE_COPY), GRID_OK);
  }

  HWND grid_ = nullptr;
  GRIDDATA data_ = 0;
};

// A run reads the columns through the worksheet window, takes a title for
// the column's name ("Column n" without one), counts a text as missing and
// shows the report; its Help button asks for the context given.
TEST_F(TTestRunTest, ShowsTheReportOfTheColumnsRead) {
  Put(0, {5.1, 4.9, 6.2, 5.8, 6.0, 5.5, 5.3});
  // The 0 in row 2 only holds the place that the text overwrites, which leaves six numbers and one
  // missing cell.
  Put(2, {4.2, 4.8, 0, 5.0, 4.4, 4.6, 5.1});
  PutText(2, 2, "n/a");
  ASSERT_EQ(GridSetColumnTitle(data_, 0, "Dose"), GRID_OK);

  platform::ScriptedUiDriver ui;
  platform::ScopedUiDriver scoped(ui);
  std::string report, caption;
  // Static so that the hook's lambda can reach it without a capture. It outlives the test body,
  // hence the clear before use.
  static std::vector<platform::HelpRequest> help;
  help.clear();
  auto previous = platform::SetHelpHook([](const platform::HelpRequest& r) -> BOOL {
    help.push_back(r);
    return TRUE;
  });
  // The steps run while TTestRun has the dialog open: the report is copied first, since its
  // control is gone once IDOK has closed the window.
  ui.Dialog("t-test")
      .Call([&](HWND d) {
        char text[4096] = {};
        GetDlgItemTextA(d, 1001, text, sizeof text);
        report = text;
      })
      .Press(9)
      .Press(IDOK);
  ASSERT_TRUE(TTestStart(nullptr));
  EXPECT_TRUE(TTestRun(nullptr, nullptr, grid_, TRUE, 0, 2, 1427));
  EXPECT_TRUE(TTestEnd(nullptr));
  platform::SetHelpHook(previous);

  ASSERT_EQ(ui.dialogs().size(), 1u);
  EXPECT_NE(report.find("Group 1: Dose\r\n"), std::string::npos) << report;
  // Column numbers count from 0 in the call and from 1 in the report, so column 2 without a title
  // reads "Column 3".
  EXPECT_NE(report.find("Group 2: Column 3\r\n"), std::string::npos) << report;
  EXPECT_NE(report.find("N = 6, missing = 1"), std::string::npos) << report;
  EXPECT_NE(report.find("t = 3.63643 with 11 degrees of freedom"), std::string::npos) << report;
  ASSERT_EQ(help.size(), 1u);
  EXPECT_EQ(help[0].command, HELP_CONTEXT);
  EXPECT_EQ(help[0].data, 1427u);
}

// The results window opens over the window it was given, whole on the
// screen, not at the screen's corner.
TEST_F(TTestRunTest, ResultsOpenCentredOverTheOwner) {
  Put(0, {1, 2, 3});
  // The differences are -1, -1 and -2; they must vary for the test to be computable.
  Put(1, {2, 3, 5});
  ASSERT_TRUE(MoveWindow(grid_, 500, 300, 600, 500, FALSE));
  RECT owner{}, shown{};
  GetWindowRect(grid_, &owner);
  platform::ScriptedUiDriver ui;
  platform::ScopedUiDriver scoped(ui);
  ui.Dialog("Paired t-test").Call([&](HWND d) { GetWindowRect(d, &shown); }).Press(IDOK);
  ASSERT_TRUE(TTestStart(nullptr));
  EXPECT_TRUE(TTestRun(nullptr, grid_, grid_, FALSE, 0, 1, 1427));
  EXPECT_TRUE(TTestEnd(nullptr));
  // Halving whole pixels can round the two centres differently, so one pixel of difference is
  // allowed.
  EXPECT_NEAR((shown.left + shown.right) / 2, (owner.left + owner.right) / 2, 1);
  EXPECT_NEAR((shown.top + shown.bottom) / 2, (owner.top + owner.bottom) / 2, 1);
}

// Relies on no start being in force when it begins, so a test that calls TTestStart has to call
// TTestEnd as well.
TEST_F(TTestRunTest, RefusesToRunUnlessStarted) {
  platform::ScriptedUiDriver ui;
  platform::ScopedUiDriver scoped(ui);
  EXPECT_FALSE(TTestEnd(nullptr));
  EXPECT_FALSE(TTestRun(nullptr, nullptr, grid_, TRUE, 0, 1, 1427));
  EXPECT_TRUE(ui.dialogs().empty());
}

}  // namespace
