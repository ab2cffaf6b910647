// The results of a finished fit: parameter, predicted and residual columns
// written into a worksheet with titles of their own, the messages that stop
// the writing before anything is written, the statistics of the last fit,
// the fitted values written back into the equation, the equation item
// added to a notebook and the report handed to the report writer.
#include <cmath>
#include <cstdlib>

#include <gtest/gtest.h>

#include "engines/grid/grid.h"
#include "engines/grid/gridwnd.h"
#include "equations/KFitDocItem.h"
#include "equations/KFitGuru.h"
#include "equations/KFitSettings.h"
#include "equations/KFitVariables.h"
#include "equations/regression/KRegressionStatistics.h"
#include "foundation/KWorksheetDataTable.h"
#include "foundation/Settings.h"
#include "guru_fixture.h"
#include "notebook/KNotebookDoc.h"
#include "notebook/KNotebookHost.h"
#include "platform/core/locale.h"
#include "platform/core/uidriver.h"

namespace {

using guru_test::GuruRig;
using guru_test::SettingsFile;
namespace cf = vennora::curvefit;

using guru_test::kA;
using guru_test::kB;
using guru_test::kFitted;
using guru_test::kRSquare;
using guru_test::kX;
using guru_test::kY;

// The base fixture keeps the data in a table without a window. Each test drives the rig's guru
// over sheet_ and then reads the cells back with Get and Title. Columns and rows are zero-based
// throughout, so x sits in column 0 and y in column 1, and the first free column for results is 2.
class Results : public ::testing::Test {
 protected:
  void SetUp() override {
    sheet_ = std::make_unique<KWorksheetDataTable>(GridCreateData(), nullptr, TRUE);
    for (size_t r = 0; r < kX.size(); ++r) {
      Put(static_cast<LONG>(r), 0, kX[r]);
      Put(static_cast<LONG>(r), 1, kY[r]);
    }
  }
  // ASSERT_EQ returns from Put alone. A failed write marks the test as failed, but the loop that
  // called Put carries on.
  void Put(LONG row, LONG column, double v) {
    KCellValue cell;
    cell.SetNumber(v);
    ASSERT_EQ(sheet_->PutCells(row, column, &cell, 1), S_OK);
  }
  // Anything but a number comes back as NaN, so an empty cell fails every EXPECT_NEAR and
  // EXPECT_EQ. A test that wants the cell empty has to ask with std::isnan.
  double Get(LONG row, LONG column) {
    KCellValue cell;
    sheet_->GetCells(row, column, &cell, 1);
    return cell.IsNumber() ? cell.GetDouble() : std::nan("");
  }
  // An untitled column gives an empty string: a result of zero or less from GetColumnTitle means
  // the buffer holds no title.
  std::string Title(LONG column) {
    char buffer[256] = {};
    return sheet_->GetColumnTitle(column, buffer, sizeof buffer) > 0 ? buffer : "";
  }
  // Pages 19, 14 and 15 on columns 1 and 2.
  KFitGuru& Fit() { return rig_.FitGrowth(sheet_.get()); }
  // The library's equation fitted on the sheet with the columns its own
  // Variables name, up to the fit page.
  ::testing::AssertionResult FitFromCode(KFitGuru& g, KTextEquationLibrary& library) {
    // The order counts: library, then data, then the dataset type, and only then the pages. The
    // guru is handed plain pointers, so callers declare the library before the guru and it is
    // destroyed after it.
    g.Init(&library);
    g.SwitchDataView(sheet_.get());
    g.SetDatasetTypeIndex(kDatasetFromCode);
    if (!g.GoToPage(KFitGuru::kPageVariables)) return ::testing::AssertionFailure() << "no variables page";
    // A fit that fails shows up as a refusal to enter the fit page, so the status text is what
    // explains the failure.
    if (!g.GoToPage(KFitGuru::kPageFit)) return ::testing::AssertionFailure() << g.GetFitStatusText();
    return ::testing::AssertionSuccess();
  }

  // Members are built from the top down and destroyed from the bottom up: the settings are in
  // place before the rig is built and outlive it.
  SettingsFile settings_;
  platform::ScriptedUiDriver ui_;
  // Built from ui_, so it has to stay below it. While it lives, message boxes are recorded in
  // ui_.boxes() for the tests to read.
  platform::ScopedUiDriver scope_{ui_};
  std::unique_ptr<KWorksheetDataTable> sheet_;
  GuruRig rig_;
};

TEST_F(Results, FinishWritesTitledColumnsThatMatchTheReference) {
  sheet_->SetColumnTitle(0, "Predicted");  // the predicted role's title is taken
  KFitGuru& g = Fit();
  ASSERT_TRUE(g.Finish());
  // Columns 0 and 1 hold the data, so the three results take the next empty ones in the order
  // parameters, predicted, residuals.
  EXPECT_EQ(g.Set(KFitGuru::kSetResults).codes, (std::vector<uint32_t>{2, 3, 4}));
  EXPECT_EQ(Title(2), "Parameters");
  EXPECT_EQ(Title(3), "Predicted 1");
  EXPECT_EQ(Title(4), "Residuals");
  EXPECT_NEAR(Get(0, 2), kA, 5e-7 * kA);
  EXPECT_NEAR(Get(1, 2), kB, 5e-7 * kB);
  // The equation has two parameters, so the parameter column ends after row 1.
  EXPECT_TRUE(std::isnan(Get(2, 2)));
  for (LONG r = 0; r < 10; ++r) {
    EXPECT_NEAR(Get(r, 3), kFitted[r], 5e-7 * kFitted[r]) << r;
    // The tolerance is scaled by the fitted value and not by the residual: a residual can be close
    // to zero, while its error is that of the fitted value it was computed from.
    EXPECT_NEAR(Get(r, 4), kY[r] - kFitted[r], 5e-7 * kFitted[r]) << r;
  }
  KRegressionStatistics* statistics = g.GetStatistics();
  ASSERT_TRUE(statistics);
  EXPECT_EQ(statistics->GetDataPointCount(), 10);
  EXPECT_NEAR(statistics->GetRSquare(), kRSquare, 1e-9);
  EXPECT_TRUE(ui_.boxes().empty());
}

// The worksheet in a window, its data typed as an undo step; a value typed
// into column 3 was cleared as a step of its own.
class ResultsInWindow : public Results {
 protected:
  // Replaces the base SetUp without calling it, because the table has to stand on the data the
  // grid window already holds instead of on data of its own.
  void SetUp() override {
    grid_ = GridCreateWindow(nullptr, nullptr, 0, 0, 400, 300, nullptr, 0);
    ASSERT_NE(grid_, nullptr);
    auto data = static_cast<GRIDDATA>(SendMessageA(grid_, GRID_MESSAGE, GRIDC_GETDATA, 0));
    sheet_ = std::make_unique<KWorksheetDataTable>(data, grid_, FALSE);
    ASSERT_EQ(GridBeginUndoStep(grid_, "Typing"), GRID_OK);
    for (size_t r = 0; r < kX.size(); ++r) {
      Put(static_cast<LONG>(r), 0, kX[r]);
      Put(static_cast<LONG>(r), 1, kY[r]);
    }
    // Column index 2 is the first one the results will take. The value 99 marks the cell that an
    // Undo of the clearing step would fill again, which is the cell of the first parameter.
    Put(0, 2, 99);
    ASSERT_EQ(GridEndUndoStep(grid_), GRID_OK);
    ASSERT_EQ(GridBeginUndoStep(grid_, "Clearing"), GRID_OK);
    const KCellValue empty;
    ASSERT_EQ(sheet_->PutCells(0, 2, &empty, 1), S_OK);
    ASSERT_EQ(GridEndUndoStep(grid_), GRID_OK);
    // The tests below check whether the results end or keep Undo, which means something only if
    // there is a step to undo beforehand.
    ASSERT_TRUE(GridCanUndo(grid_, 0));
  }
  // The table was built on the window's handle and data, so it goes while both still exist.
  // GoogleTest runs TearDown even after a fatal failure in SetUp, hence the check of the handle.
  void TearDown() override {
    sheet_.reset();
    if (grid_) GridDestroyWindow(grid_);
  }

  HWND grid_ = nullptr;
};

TEST_F(ResultsInWindow, UndoAfterTheResultsPutsNoEarlierCellBackOverThem) {
  HWND grid = grid_;
  KFitGuru& g = Fit();
  ASSERT_TRUE(g.Finish());
  // Makes sure the parameters landed in the column that held 99. In another column the checks
  // below would pass without testing the overlap.
  ASSERT_EQ(g.Set(KFitGuru::kSetResults).codes[0], 2u);
  ASSERT_NEAR(Get(0, 2), kA, 5e-7 * kA);
  // Undo now would put the typed cells back over the parameters and leave
  // results of data that are gone: the results stop Undo and Redo, as a
  // transform does.
  EXPECT_FALSE(GridCanUndo(grid, 0));
  // The command is sent although GridCanUndo says no, to show that the message itself changes
  // nothing either: the parameter and the last typed y both stay.
  SendMessageA(grid, GRID_MESSAGE, GRIDC_UNDO, 1);
  EXPECT_NEAR(Get(0, 2), kA, 5e-7 * kA);
  EXPECT_EQ(Get(9, 1), kY[9]);
}

TEST_F(ResultsInWindow, ResultsThatWriteNoCellKeepUndo) {
  // One round per row, all on the same fitted guru. A null message means that no box may appear;
  // column code 3 is an ordinary column that can be written.
  struct Case {
    const char* name;
    bool parameters, predicted, residuals;
    uint32_t predictedCode;
    const char* message;
  };
  const Case cases[] = {
      {"no result column checked", false, false, false, 3, nullptr},
      {"a column still to be made", true, true, false, kNewColumnCode,
       "Failure saving results due to incomplete column assignment."},
  };
  KFitGuru& g = Fit();
  ASSERT_TRUE(g.GoToPage(KFitGuru::kPageResults));
  ASSERT_TRUE(g.InitResultColumns());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g.SelectColumnSet(KFitGuru::kSetResults);
    g.SetCheck(KFitGuru::kCheckParameters, c.parameters);
    g.SetCheck(KFitGuru::kCheckPredicted, c.predicted);
    g.SetCheck(KFitGuru::kCheckResiduals, c.residuals);
    // The parameters get a proper column in both rounds. In the second one only the predicted
    // column is incomplete, and that alone must keep the parameters from being written.
    g.SetColumnCode(0, 2);
    g.SetColumnCode(1, c.predictedCode);
    // Boxes add up across rounds, so the count below needs a fresh start.
    ui_.Clear();
    g.WriteResults(nullptr);
    ASSERT_EQ(ui_.boxes().size(), c.message ? 1u : 0u);
    if (c.message) {
      EXPECT_EQ(ui_.boxes()[0].text, c.message);
    }
    EXPECT_TRUE(std::isnan(Get(0, 2)));
    EXPECT_TRUE(GridCanUndo(grid_, 0));
  }
  // Undo is not only reported but works: the latest step is still the clearing, and taking it back
  // returns 99 to the cell.
  SendMessageA(grid_, GRID_MESSAGE, GRIDC_UNDO, 1);
  EXPECT_EQ(Get(0, 2), 99);
}

TEST_F(Results, ColumnsThatCannotBeWrittenStopBeforeAnything) {
  KFitGuru& g = Fit();
  ASSERT_TRUE(g.GoToPage(KFitGuru::kPageResults));
  ASSERT_TRUE(g.InitResultColumns());
  g.SelectColumnSet(KFitGuru::kSetResults);
  // The parameters come first and have a valid column, so a writer that checked each column just
  // before filling it would leave them in column 5. The NaN below shows that all columns are
  // checked first.
  g.SetColumnCode(0, 5);
  g.SetColumnCode(1, kNewColumnCode);  // a column still to be made
  ui_.Clear();
  EXPECT_FALSE(g.WriteResultColumns());
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.boxes()[0].text, "Failure saving results due to incomplete column assignment.");
  EXPECT_TRUE(std::isnan(Get(0, 5)));
  // After the refusal the guru still has the result columns selected.
  EXPECT_EQ(g.GetColumnSetNumber(), KFitGuru::kSetResults);

  g.SwitchDataView(nullptr);
  ui_.Clear();
  EXPECT_FALSE(g.WriteResultColumns());
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.boxes()[0].text, "Failure saving results due to the lack of a destination.");
}

TEST_F(Results, TablesOtherThanWorksheetsGetNoTitles) {
  auto memory = guru_test::MakeSheet({kX, kY, {}, {}});
  KFitGuru& g = Fit();
  // The return value is 0 for the memory table as well as for the worksheet, so only the title
  // read back tells whether one was set.
  EXPECT_EQ(g.SetUniqueColumnTitle(2, "Parameters: First Empty", memory.get()), 0);
  char buffer[64] = {};
  // A result of at most 1 cannot stand for the ten letters of "Parameters".
  EXPECT_LE(memory->GetColumnTitle(2, buffer, sizeof buffer), 1);
  // Only the part before the colon becomes the title. The next call asks for "Residuals" again,
  // finds it taken by column 6 and gets "Residuals 1".
  EXPECT_EQ(g.SetUniqueColumnTitle(6, "Residuals: Column 7", sheet_.get()), 0);
  EXPECT_EQ(Title(6), "Residuals");
  EXPECT_EQ(g.SetUniqueColumnTitle(7, "Residuals: Column 8", sheet_.get()), 0);
  EXPECT_EQ(Title(7), "Residuals 1");
}

TEST_F(Results, FittedValuesGoBackIntoTheEquationAndANotebookItem) {
  KNotebookDoc notebook;
  // The notebook is a local variable, so it must not delete itself when it closes.
  notebook.m_bAutoDelete = FALSE;
  ASSERT_TRUE(notebook.OnNewDocument());
  RegisterEquationItems();
  KFitGuru& g = Fit();
  // Copies the fitted values over the starting values in the engine's equation text, where
  // CfGetInitialParameters then finds them.
  g.WriteParameterValues();
  std::string section;
  cf::CfGetInitialParameters(rig_.engine, section, 1);
  EXPECT_EQ(section.substr(0, 11), "a = 2.42782") << "every digit of the fitted value";
  // "a = " takes four characters, so a line end past position 20 leaves at least 17 for the
  // number, far more than the six digits compared above.
  EXPECT_GT(section.find("\r\n"), 20u);
  ASSERT_TRUE(g.GoToPage(KFitGuru::kPageResults));
  ASSERT_TRUE(g.InitResultColumns());
  g.SelectColumnSet(KFitGuru::kSetResults);
  g.SetCheck(KFitGuru::kCheckAddEquation, 1);
  // The result columns need real column codes before WriteResults, which otherwise stops at the
  // incomplete assignment and adds no equation.
  g.AssignFirstEmptyColumns();
  ASSERT_TRUE(g.WriteResults(&notebook));
  ASSERT_TRUE(notebook.FindEntry("Equation1"));
  auto* item = OpenFitItem(&notebook, "Equation1");
  ASSERT_TRUE(item);
  EXPECT_NE(item->GetText().find("a = 2.42782"), std::string::npos);
  item->Close(FALSE);
  // The factory is registered for the whole process and not for this notebook, so the test takes
  // it out again for the tests that follow.
  KNotebookDoc::RegisterItemFactory(NBE_CURVE_FIT, nullptr);
}


// What the report writer was handed at the finish.
struct ReportCall {
  int calls = 0;
  KNotebookDoc* notebook = nullptr;
  KRegressionStatistics* statistics = nullptr;
  std::string text;
};
// The writer is a plain function pointer without a context argument, so what it receives has to go
// into a global.
ReportCall gReport;

// The count adds up over calls while the other fields keep the latest one. The text is copied, but
// the statistics are kept as a pointer that is good only while the guru holds them.
int RecordReport(KNotebookDoc* notebook, KRegressionStatistics& statistics, const std::string& text) {
  gReport = {gReport.calls + 1, notebook, &statistics, text};
  return 1;
}

// Stands in for the application and always names the document it was given, which it does not own.
class ActiveNotebook : public KNotebookHost {
 public:
  explicit ActiveNotebook(KNotebookDoc* doc) : m_doc(doc) {}
  KNotebookDoc* GetActiveDocument() override { return m_doc; }

 private:
  KNotebookDoc* m_doc;
};

TEST_F(Results, TheFinishHandsTheReportToTheWriterForTheActiveNotebook) {
  KNotebookDoc notebook;
  notebook.m_bAutoDelete = FALSE;
  ASSERT_TRUE(notebook.OnNewDocument());
  KFitGuru& g = Fit();
  ASSERT_TRUE(g.GoToPage(KFitGuru::kPageResults));
  ASSERT_TRUE(g.InitResultColumns());
  g.SelectColumnSet(KFitGuru::kSetResults);
  g.SetCheck(KFitGuru::kCheckReport, 1);
  g.AssignFirstEmptyColumns();
  KFitGuruHost host;

  // No writer joined in, or no active notebook: the columns alone.
  gReport = {};
  // Three finishes with the report checked each time: first neither writer nor host, then a writer
  // without a host, and last both. Only the third may reach the writer, so the count ends at 1.
  ASSERT_TRUE(host.FinishResults(g));
  SetRegressionReportWriter(&RecordReport);
  ASSERT_TRUE(host.FinishResults(g));
  EXPECT_EQ(gReport.calls, 0);

  ActiveNotebook active(&notebook);
  SetNotebookHost(&active);
  ASSERT_TRUE(host.FinishResults(g));
  // Both hooks outlive the test while the host object does not, so they are cleared before it goes
  // out of scope.
  SetNotebookHost(nullptr);
  SetRegressionReportWriter(nullptr);
  EXPECT_EQ(gReport.calls, 1);
  EXPECT_EQ(gReport.notebook, &notebook);
  // The writer gets the guru's own statistics object, not a copy.
  EXPECT_EQ(gReport.statistics, g.GetStatistics());
  EXPECT_EQ(gReport.text, g.GetBoundEquationText(true));
  // The bound text names sheet columns counted from one: x in column 0 appears as col(1).
  EXPECT_NE(gReport.text.find("col(1)"), std::string::npos) << gReport.text;
}

// A surface fitted through the pages: a Gaussian hill over a 5 by 5 grid with
// noise. The reference values come from an independent fit (numpy:
// Levenberg-Marquardt, then the statistics in closed form).
TEST_F(Results, SurfaceStatisticsMatchAnIndependentFit) {
  // x changes slowest and z is listed in the same order, so z[5] = 3.43 belongs to x = 1, y = 0,
  // and the largest value, z[12] = 10.142, to x = 2, y = 2.
  std::vector<double> x, y;
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) x.push_back(i), y.push_back(j);
  const std::vector<double> z = {1.03,  2.22,  2.621, 1.734, 0.651, 3.43,  6.201, 7.169, 4.949, 2.217, 4.973, 8.745, 10.142,
                                 7.409, 3.396, 3.398, 6.515, 6.961, 5.014, 2.24,  1.228, 2.185, 2.42,  1.801, 0.892};
  auto sheet = guru_test::MakeSheet({x, y, z});
  KFitGuru& g = *rig_.guru;
  g.SwitchDataView(sheet.get());
  ASSERT_TRUE(g.SelectEquation("3D", "Gaussian"));
  ASSERT_TRUE(g.GoToPage(KFitGuru::kPageVariables));
  ASSERT_TRUE(g.TakeSheetSelection(0, 0, 2));
  ASSERT_TRUE(g.GoToPage(KFitGuru::kPageFit)) << g.GetFitStatusText();
  KRegressionStatistics* s = g.GetStatistics();
  ASSERT_TRUE(s);
  // The tolerance is relative, so it needs a reference value other than zero; with zero it would
  // demand exact equality.
  auto expectNear = [](double got, double want, const char* what) {
    EXPECT_NEAR(got, want, 1e-6 * std::fabs(want)) << what;
  };
  const double value[] = {10.2368747028, 2.00254761533, 1.78052895262, 1.18982079933, 1.46933644014};
  const double error[] = {0.0774047844249, 0.00869474465626, 0.0112894286248, 0.00914483808547, 0.0134566374563};
  for (int j = 0; j < 5; ++j) {
    expectNear(s->CoeffReg(j), value[j], "value");
    expectNear(s->StdErr(j), error[j], "standard error");
    // The t value is the parameter over its standard error, for the first one 10.23687 / 0.0774048
    // = 132.25.
    expectNear(s->TvalCalc(j), value[j] / error[j], "t");
  }
  expectNear(s->GetRSquare(), 0.9982585496903693, "Rsqr");
  // With 25 points and 5 parameters this is 1 - (1 - 0.99825855) * 24 / 20 = 0.99791026. The F
  // value below follows from the same numbers: (0.99825855 / 4) / (0.00174145 / 20) = 2866.17.
  expectNear(s->GetAdjustedRSquare(), 0.9979102596284432, "Adj Rsqr");
  expectNear(s->GetStandardErrorOfEstimate(), 0.12175333425208502, "standard error of estimate");
  expectNear(s->GetFValue(), 2866.1700657483584, "F");
  expectNear(s->PRESS(), 0.48868953872810006, "PRESS");
  expectNear(s->DurbVats(), 2.1428169870506513, "Durbin-Watson");
  double d = 0;
  s->KolmogSmirnov(&d);
  expectNear(d, 0.09217674444931451, "K-S statistic");
  const double leverage[] = {0.066694122987, 0.163138104488, 0.210994938686};
  const double lower[] = {1.12615864383, 2.05404935418, 2.33921798686};
  for (int i = 0; i < 3; ++i) {
    expectNear(s->Lever(i), leverage[i], "leverage");
    expectNear(s->ConfIRegL(i), lower[i], "confidence band");
  }
  // Dependencies, on the fit page.
  std::istringstream table(g.GetParameterTable());
  std::string line;
  std::getline(table, line);  // the heading
  std::vector<double> dependencies;
  while (std::getline(table, line)) dependencies.push_back(std::atof(line.substr(line.rfind('\t') + 1).c_str()));
  const double dependency[] = {0.54214919013, 1.90601366579e-07, 0.0117675154474, 0.351603728168, 0.396331706931};
  ASSERT_EQ(dependencies.size(), 5u);
  // An absolute tolerance, because the values are read back from table text and the second one,
  // about 1.9e-7, is too small for a relative comparison.
  for (int j = 0; j < 5; ++j) EXPECT_NEAR(dependencies[j], dependency[j], 1e-7) << j;
}

// y = a + b*x weighted by w, read from the equation's own Variables.
constexpr const char* kWeightedLine =
    "@category Weighted\n@equation Line\n[Variables]\nx = col(1)\ny = col(2)\nw = col(3)\n"
    "[Initial Parameters]\na = 1\nb = 1\n[Equation]\nf = a + b*x\nfit f to y with weight w\n[Constraints]\n"
    "[Options]\ntolerance=1e-10\nstepsize=100\niterations=200\n";

TEST_F(Results, WeightedResidualsAndRowsWithoutX) {
  const std::vector<double> w = {1, 2, 1, 0.5, 1, 3, 1, 1, 2, 1};
  for (size_t r = 0; r < w.size(); ++r) Put(static_cast<LONG>(r), 2, w[r]);
  KCellValue empty;
  sheet_->PutCells(3, 0, &empty, 1);  // row 4 has no x
  KTextEquationLibrary library;
  ASSERT_TRUE(library.LoadText("weighted.kfl", kWeightedLine));
  // A second guru on the rig's engine, so the fitted values can be read straight from that engine
  // below.
  KFitGuru g(rig_.engine);
  ASSERT_TRUE(FitFromCode(g, library));
  ASSERT_TRUE(g.GoToPage(KFitGuru::kPageResults));
  ASSERT_TRUE(g.InitResultColumns());
  g.SelectColumnSet(KFitGuru::kSetResults);
  // The loop index serves as check number and as column role at once: parameters, predicted and
  // residuals go to columns 3, 4 and 5, after x, y and the weights.
  for (int i = 0; i < 3; ++i) {
    g.SetCheck(i, 1);
    g.SetColumnCode(i, static_cast<uint32_t>(3 + i));
  }
  ASSERT_TRUE(g.WriteResultColumns());
  const double a = cf::CfGetParameterValue(rig_.engine, 0), b = cf::CfGetParameterValue(rig_.engine, 1);
  for (LONG r = 0; r < 10; ++r) {
    if (r == 3) {
      EXPECT_TRUE(std::isnan(Get(r, 5))) << "no residual without x";
      continue;
    }
    EXPECT_NEAR(Get(r, 4), a + b * kX[r], 1e-9) << r;
    // The residual is multiplied by the weight itself, not by its square root: in row 1, where w
    // is 2, it is twice the plain difference.
    EXPECT_NEAR(Get(r, 5), (kY[r] - (a + b * kX[r])) * w[r], 1e-9) << r;
  }
  KRegressionStatistics* statistics = g.GetStatistics();
  ASSERT_TRUE(statistics);
  // The row without x is left out of the fit and counted as missing, so ten rows give 9 points and
  // 1 missing.
  EXPECT_EQ(statistics->GetDataPointCount(), 9);
  EXPECT_EQ(statistics->GetMissingCount(), 1);
}

// y = a + b*x from a and b = 1, a held by a constraint.
std::string HeldLine(const char* a, const char* constraint) {
  // The start value and the constraint go in as text, so the parser sees the digits exactly as the
  // test wrote them.
  return std::string("@category Held\n@equation Line\n[Variables]\nx = col(1)\ny = col(2)\n[Initial Parameters]\na = ") +
         a + "\nb = 1\n[Equation]\nf = a + b*x\nfit f to y\n[Constraints]\n" + constraint + "\n[Options]\n";
}

// A parameter held at its bound has no standard error, t or P value; the
// other's are those of the fit with it fixed.
TEST_F(Results, AParameterHeldAtItsBoundHasNoStandardError) {
  KTextEquationLibrary library;
  // The start value 4 satisfies the constraint, and the fit itself then moves a down to the bound
  // at 3.
  ASSERT_TRUE(library.LoadText("held.kfl", HeldLine("4", "a >= 3")));
  KFitGuru g(rig_.engine);
  ASSERT_TRUE(FitFromCode(g, library));
  KRegressionStatistics* s = g.GetStatistics();
  ASSERT_TRUE(s);
  EXPECT_NEAR(s->CoeffReg(0), 3, 1e-9);
  double sxx = 0, sxy = 0;
  // With a fixed at 3 the fit is a line through the origin for y - 3, whose slope is the sum of
  // x(y - 3) over the sum of x squared.
  for (size_t i = 0; i < kX.size(); ++i) sxx += kX[i] * kX[i], sxy += kX[i] * (kY[i] - 3);
  const double b = sxy / sxx;
  EXPECT_NEAR(s->CoeffReg(1), b, 1e-7);
  double ss = 0;
  for (size_t i = 0; i < kX.size(); ++i) ss += (kY[i] - 3 - b * kX[i]) * (kY[i] - 3 - b * kX[i]);
  // The 8 is ten points less two parameters: the held parameter still counts in the degrees of
  // freedom although it has no error of its own.
  EXPECT_NEAR(s->StdErr(1), std::sqrt(ss / 8 / sxx), 1e-6 * std::sqrt(ss / 8 / sxx));
  EXPECT_TRUE(IsMissingValue(s->StdErr(0))) << s->StdErr(0);
  EXPECT_TRUE(IsMissingValue(s->TvalCalc(0))) << s->TvalCalc(0);
  EXPECT_TRUE(IsMissingValue(s->PvalCalc(0))) << s->PvalCalc(0);
  EXPECT_GT(s->PvalCalc(1), 0);
  EXPECT_LT(s->PvalCalc(1), 1e-3);
}

// A fitted value goes back into the equation as a number that reads back as
// it: the general text of a long number is all '#', and the equation reads a
// point whatever the user's decimal separator.
TEST_F(Results, FittedValuesGoBackAsNumbersThatReadBack) {
  auto expectReadBack = [this](const char* name, int i) {
    std::string section, text;
    cf::CfGetInitialParameters(rig_.engine, section, 1);
    ASSERT_TRUE(FindNameValue(section, name, &text)) << section;
    const double v = cf::CfGetParameterValue(rig_.engine, i);
    char* end = nullptr;
    // strtod stops at the first character that is no part of a number. A comma as decimal
    // separator or a text of '#' would leave a rest, which the check of end catches even where the
    // value happens to be close.
    EXPECT_NEAR(std::strtod(text.c_str(), &end), v, 1e-13 * std::fabs(v)) << text;
    EXPECT_EQ(*end, '\0') << text;
  };
  {
    // The intercept held at its bound sends the slope to -3.5e+199.
    KTextEquationLibrary library;
    ASSERT_TRUE(library.LoadText("held.kfl", HeldLine("0", "a >= 1.2345678901234567e+200")));
    KFitGuru g(rig_.engine);
    ASSERT_TRUE(FitFromCode(g, library));
    // Confirms that the slope really is huge; otherwise the long-number case would go untested.
    ASSERT_LT(cf::CfGetParameterValue(rig_.engine, 1), -1e199);
    g.WriteParameterValues();
    expectReadBack("a", 0);
    expectReadBack("b", 1);
  }
  // The local guru is gone by now, and the rig's own guru uses the same engine for a new fit.
  KFitGuru& g = Fit();
  platform::LocaleInfo comma;
  comma.decimalSeparator = ",";
  comma.listSeparator = ";";
  // Set after the fit, so only writing the values back happens under the decimal comma.
  platform::ScopedLocale scope(comma);
  g.WriteParameterValues();
  expectReadBack("a", 0);
  expectReadBack("b", 1);
}

}  // namespace
