// Walking the Regression Wizard's pages headless, as the dialog would: bind
// an XY pair, fit y = a*exp(b*x), choose the results and finish; with the
// recorder on, the recorded statements are compared with the expected macro.
#include <gtest/gtest.h>

#include <algorithm>

#include "equations/KFitGuru.h"
#include "equations/KFitSettings.h"
#include "foundation/NumberFormat.h"
#include "guru_fixture.h"
#include "platform/core/uidriver.h"
#include "recorder/CRecorder.h"

namespace {

using guru_test::GuruRig;
using guru_test::MakeSheet;
using guru_test::SettingsFile;
namespace cf = vennora::curvefit;

using guru_test::kA;
using guru_test::kB;
using guru_test::kFitted;
using guru_test::kNorm;
using guru_test::kRSquare;
using guru_test::kStdErrA;
using guru_test::kStdErrB;
using guru_test::kX;
using guru_test::kY;

// Binds worksheet columns to an equation, lets the move to the fit page run the fit, and compares
// parameters, errors, predictions and recorded macro with reference values. BindXYPair brings a
// rig to the variables page with x and y assigned; the tests then go on to a good fit, a refused
// one or one that stops early, and check what the guru and engine keep afterwards. The tolerance
// here is relative: for a wanted 2.42782 it is about 1.2e-6, and for a wanted 0 it would demand
// equality.
void ExpectSixDigits(double got, double want, const char* what) {
  EXPECT_NEAR(got, want, 5e-7 * std::fabs(want)) << what;
}

// The settings file comes first so that the guru in the rig is created against it, and the driver
// is in place before any message box can appear.
class GuruWalk : public ::testing::Test {
 protected:
  SettingsFile settings;
  platform::ScriptedUiDriver ui;
  platform::ScopedUiDriver scoped{ui};
  GuruRig rig;

  // Pages 19 and 14: the exponential growth equation on columns 1 and 2.
  void BindXYPair(KDataTable* sheet) {
    // A failed ASSERT in this helper returns from the helper alone; the calling test carries on
    // with its next line.
    KFitGuru& g = *rig.guru;
    g.SwitchDataView(sheet);
    ASSERT_TRUE(g.SelectEquation("Exponential Growth", "Growth, Single, 2 Parameter"));
    ASSERT_EQ(g.GetPage(), KFitGuru::kPageEquation);
    // NextPage just answers which page may follow, 0 meaning none; GoToPage makes the move.
    ASSERT_EQ(g.NextPage(), KFitGuru::kPageVariables);
    ASSERT_TRUE(g.GoToPage(KFitGuru::kPageVariables));
    EXPECT_EQ(g.GetDatasetTypeIndex(), kDatasetXYPair);
    EXPECT_EQ(g.GetPageTitle(), "Select your independent variable");
    EXPECT_EQ(g.NextPage(), 0) << "no columns yet";
    // The range is counted from 0, so 0 to 1 gives x the first column and y the second, while the
    // labels count from 1.
    ASSERT_TRUE(g.TakeSheetSelection(0, 0, 1));
    EXPECT_EQ(g.Set(KFitGuru::kSetVariables).labels, (std::vector<std::string>{"x : Column 1", "y : Column 2"}));
    EXPECT_EQ(g.CountAssignedVariables(), 2);
  }
};

TEST_F(GuruWalk, FitMatchesReferenceAndRecordsTheMacro) {
  auto sheet = MakeSheet({kX, kY});
  CRecorder recorder;
  recorder.m_bRecording = 1;
  recorder.m_strTypeLibPath = VENNORA_TYPELIB_FILE;
  // Recording starts before the equation is chosen and its columns bound, because the macro has to
  // contain those steps too.
  SetActiveRecorder(&recorder);
  BindXYPair(sheet.get());
  KFitGuru& g = *rig.guru;

  ASSERT_EQ(g.NextPage(), KFitGuru::kPageFit);
  // Entering the fit page runs the fit, so the title read next is already its outcome.
  ASSERT_TRUE(g.GoToPage(KFitGuru::kPageFit));
  EXPECT_EQ(g.GetPageTitle(), "Converged, tolerance satisfied.");
  EXPECT_EQ(g.GetBoundVariables(), "x = col(1)\r\ny = col(2)\r\n");
  ExpectSixDigits(cf::CfGetParameterValue(rig.engine, 0), kA, "a");
  ExpectSixDigits(cf::CfGetParameterValue(rig.engine, 1), kB, "b");
  cf::CfFitContext* c = g.GetFitContext();
  // The context keeps standard errors unscaled; they match R's only after multiplying by
  // stdErrFactor.
  ExpectSixDigits(c->stdErrors[0] * c->stdErrFactor, kStdErrA, "StdErr a");
  ExpectSixDigits(c->stdErrors[1] * c->stdErrFactor, kStdErrB, "StdErr b");
  ExpectSixDigits(g.GetRSquare(), kRSquare, "R squared");
  ExpectSixDigits(g.GetNorm(), kNorm, "Norm");
  for (int i = 0; i < 10; ++i) ExpectSixDigits(cf::CfGetPredicted(rig.engine, i), kFitted[i], "predicted");

  // Both figures carry nine decimals here: 0.999741237824 is shown as 0.999741238.
  EXPECT_EQ(g.GetInstruction(), "Rsqr = 0.999741238\tNorm = 0.251508541");
  const std::string table = g.GetParameterTable();
  EXPECT_EQ(table.substr(0, table.find("\r\n")), "Parameter\tValue\tStdErr\tCV(%)\tDependencies");
  // CV(%) is 100 * StdErr / Value: for a, 100 * 0.027995 / 2.42782 = 1.153. Number cells in the
  // first three columns start with a space, and StdErrCell below returns that space as well.
  EXPECT_EQ(table.substr(table.find("\r\n") + 2),
            "a\t 2.428e+0\t 2.799e-2\t 1.153e+0\t 0.9409773\r\n"
            "b\t 4.061e-1\t 2.735e-3\t 6.734e-1\t 0.9409773\r\n");
  EXPECT_FALSE(g.IsFirstButtonEnabled()) << "no error: More Iterations is off";
  EXPECT_FALSE(g.IsSecondButtonEnabled()) << "no constraints";

  ASSERT_TRUE(g.Finish());
  // Two columns in the sheet: the First Empty results and curve columns
  // follow them in role order.
  EXPECT_EQ(g.Set(KFitGuru::kSetResults).codes, (std::vector<uint32_t>{2, 3, 4}));
  EXPECT_EQ(g.Set(KFitGuru::kSetCurveColumns).codes, (std::vector<uint32_t>{5, 6}));
  // The active recorder is a plain pointer to a local object, so it is cleared before that object
  // goes out of scope.
  SetActiveRecorder(nullptr);
  // The macro records the choice, not the column it led to: First Empty stays -1 although the
  // codes above became 2 to 6. ZColumn is -2 because the curve of an XY fit has just two columns.
  EXPECT_EQ(recorder.m_strText,
            "Dim CurItem As Object\r\n"
            "Set CurItem = ActiveDocument.CurrentItem\r\n"
            "Dim ActiveDoc As Object\r\n"
            "Set ActiveDoc = ActiveDocument\r\n"
            "Notebooks.Open(\"/libraries/STANDARD.KFL\", \"KFL\")\r\n"
            "Dim FitFile As Object\r\n"
            "Set FitFile = Notebooks(\"/libraries/STANDARD.KFL\")\r\n"
            "ActiveDoc.Activate\r\n"
            "CurItem.IsCurrentItem = True\r\n"
            "Dim FitObject As Object\r\n"
            "Set FitObject = FitFile.NotebookItems(\"Growth, Single, 2 Parameter\")\r\n"
            "FitObject.Open\r\n"
            "FitObject.DatasetType = CF_XYPAIR\r\n"
            "FitObject.Variable(\"x\") = \"col(1)\"\r\n"
            "FitObject.Variable(\"y\") = \"col(2)\"\r\n"
            "FitObject.Run\r\n"
            "FitObject.OutputReport = True\r\n"
            "FitObject.OutputEquation = False\r\n"
            "FitObject.ResidualsColumn = -1\r\n"
            "FitObject.PredictedColumn = -1\r\n"
            "FitObject.ParametersColumn = -1\r\n"
            "FitObject.OutputGraph = False\r\n"
            "FitObject.OutputAddPlot = False\r\n"
            "FitObject.ExtendFitToAxes = False\r\n"
            "FitObject.AddPlotGraphIndex = -1\r\n"
            "FitObject.XColumn = -1\r\n"
            "FitObject.YColumn = -1\r\n"
            "FitObject.ZColumn = -2\r\n"
            "FitObject.Finish\r\n");
  EXPECT_TRUE(ui.boxes().empty());
}

TEST_F(GuruWalk, AllMissingColumnsRefuseTheFitPage) {
  // MakeSheet skips NaN cells but still sizes the table from them, so this sheet has six rows with
  // nothing in them.
  const double m = std::nan("");
  auto sheet = MakeSheet({std::vector<double>(6, m), std::vector<double>(6, m)});
  BindXYPair(sheet.get());
  KFitGuru& g = *rig.guru;
  // Binding swaps column references into the engine's Variables section, so its text is kept here
  // to show that a refused fit undoes the swap.
  std::string before;
  cf::CfGetVariables(rig.engine, before, 1);
  EXPECT_FALSE(g.GoToPage(KFitGuru::kPageFit));
  EXPECT_EQ(g.GetPage(), KFitGuru::kPageVariables);
  EXPECT_EQ(g.GetFitContext(), nullptr);
  std::string after;
  cf::CfGetVariables(rig.engine, after, 1);
  EXPECT_EQ(after, before) << "the equation's own Variables are put back";
  // With no fit context there is nothing to finish, and Finish must refuse before it picks any
  // result columns.
  EXPECT_FALSE(g.Finish());
  EXPECT_TRUE(g.Set(KFitGuru::kSetResults).codes.empty());
}

TEST_F(GuruWalk, DataTheEquationCannotStartFromIsToldAndKeepsThePage) {
  // One point, or x all the same: the automatic initial values find nothing.
  for (const auto& columns : {std::vector<std::vector<double>>{{1}, {2}},
                              std::vector<std::vector<double>>{{1, 1, 1, 1}, {2, 3, 5, 9}}}) {
    // Each pass has its own driver and rig, hiding the fixture's, so the box count starts from
    // zero and nothing of the first refusal reaches the second.
    platform::ScriptedUiDriver boxes;
    platform::ScopedUiDriver scopedBoxes{boxes};
    GuruRig fresh;
    auto sheet = MakeSheet(columns);
    KFitGuru& g = *fresh.guru;
    g.SwitchDataView(sheet.get());
    ASSERT_TRUE(g.SelectEquation("Exponential Decay", "Decay, Single, 2 Parameter"));
    ASSERT_TRUE(g.GoToPage(KFitGuru::kPageVariables));
    ASSERT_TRUE(g.TakeSheetSelection(0, 0, 1));
    std::string before;
    cf::CfGetVariables(fresh.engine, before, 1);
    EXPECT_FALSE(g.GoToPage(KFitGuru::kPageFit));
    EXPECT_EQ(g.GetPage(), KFitGuru::kPageVariables);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    // The message has to name the parameter that got no starting value; the rest of its wording is
    // left open.
    EXPECT_NE(boxes.boxes()[0].text.find("initial value of a"), std::string::npos) << boxes.boxes()[0].text;
    std::string after;
    cf::CfGetVariables(fresh.engine, after, 1);
    EXPECT_EQ(after, before);
  }
}

TEST_F(GuruWalk, IntegerCellsAreNumbersToTheFit) {
  // A stored worksheet may keep whole numbers as integer cells: the fit
  // reads them as the numbers they are, not as missing values.
  auto sheet = MakeSheet({kX, kY});
  for (LONG r = 0; r < static_cast<LONG>(kX.size()); ++r) {
    // Whole values of kX sit in rows 1, 3, 5, 7 and 9, so half the x column becomes integer cells
    // and the rest stay floating point. Were those five points dropped as missing, the parameters
    // and the norm would no longer match the ten-point reference.
    if (kX[r] != std::floor(kX[r])) continue;
    KCellValue cell;
    cell.SetLong(static_cast<LONG>(kX[r]));
    sheet->PutCells(r, 0, &cell, 1);
  }
  BindXYPair(sheet.get());
  KFitGuru& g = *rig.guru;
  ASSERT_TRUE(g.GoToPage(KFitGuru::kPageFit));
  ExpectSixDigits(cf::CfGetParameterValue(rig.engine, 0), kA, "a");
  ExpectSixDigits(cf::CfGetParameterValue(rig.engine, 1), kB, "b");
  ExpectSixDigits(g.GetNorm(), kNorm, "Norm");
}

TEST_F(GuruWalk, FitThatDoesNotConvergeKeepsNextAndFinishOff) {
  auto sheet = MakeSheet({kX, kY});
  BindXYPair(sheet.get());
  KFitGuru& g = *rig.guru;
  // The limit is set after BindXYPair because equation text can carry its own iterations option,
  // which selecting an equation could put in its place.
  ASSERT_TRUE(cf::CfSetIterations(rig.engine, "1"));
  // Stopping at the limit is still a fit with a result to show, so the page opens; it is NextPage
  // and Finish that refuse. Data that cannot be fitted at all keeps the wizard on the variables
  // page instead.
  ASSERT_TRUE(g.GoToPage(KFitGuru::kPageFit));
  EXPECT_EQ(g.GetFirstStatus(), cf::kStatusIterationLimit);
  EXPECT_EQ(g.GetPageTitle(), "Did not converge, exceeded maximum number of iterations.");
  EXPECT_EQ(g.NextPage(), 0);
  EXPECT_FALSE(g.CanFinish());
  EXPECT_FALSE(g.Finish());
  EXPECT_TRUE(g.Set(KFitGuru::kSetResults).codes.empty()) << "no result columns chosen or written";
  // More Iterations goes on in the same context without binding again.
  ASSERT_TRUE(cf::CfSetIterations(rig.engine, "200"));
  // Taken before the second run, so that the same pointer afterwards proves the fit went on and
  // was not started afresh.
  cf::CfFitContext* context = g.GetFitContext();
  ASSERT_TRUE(g.RunFit());
  EXPECT_EQ(g.GetFitContext(), context);
  EXPECT_EQ(g.GetFirstStatus(), cf::kStatusConverged);
  EXPECT_EQ(g.NextPage(), KFitGuru::kPageResults);
}

TEST_F(GuruWalk, AnOptionTypedWrongIsToldAndTheDataChoicesStay) {
  // Iterations typed as a word in Regression Options: the fit says why and
  // the page keeps the XY pair and its columns for the fit after the fix,
  // rather than falling back to From Code with nothing else offered.
  auto sheet = MakeSheet({kX, kY});
  BindXYPair(sheet.get());
  KFitGuru& g = *rig.guru;
  // The setter takes text and accepts a word without complaint; the mistake comes to light when
  // the fit starts.
  ASSERT_TRUE(cf::CfSetIterations(rig.engine, "abc"));
  EXPECT_FALSE(g.GoToPage(KFitGuru::kPageFit));
  EXPECT_EQ(g.GetPage(), KFitGuru::kPageVariables);
  ASSERT_EQ(ui.boxes().size(), 1u);
  EXPECT_NE(ui.boxes()[0].text.find("iterations"), std::string::npos) << ui.boxes()[0].text;
  // The returned list is not needed: the call is made because filling the page is the step at
  // which the chosen type could be lost.
  g.ListDatasetTypes();  // the page is filled again
  EXPECT_EQ(g.GetDatasetTypeIndex(), kDatasetXYPair);
  EXPECT_EQ(g.Set(KFitGuru::kSetVariables).labels, (std::vector<std::string>{"x : Column 1", "y : Column 2"}));
  ASSERT_TRUE(cf::CfSetIterations(rig.engine, "200"));
  const std::vector<int> types = g.ListDatasetTypes();
  EXPECT_NE(std::find(types.begin(), types.end(), kDatasetXYPair), types.end());
  EXPECT_EQ(g.GetDatasetTypeIndex(), kDatasetXYPair);
  ASSERT_EQ(g.NextPage(), KFitGuru::kPageFit);
  ASSERT_TRUE(g.GoToPage(KFitGuru::kPageFit));
  EXPECT_EQ(g.GetFirstStatus(), cf::kStatusConverged);
  EXPECT_EQ(g.GetBoundVariables(), "x = col(1)\r\ny = col(2)\r\n");
}

TEST_F(GuruWalk, IncompleteBindingShowsItsMessage) {
  auto sheet = MakeSheet({kX, kY});
  BindXYPair(sheet.get());
  KFitGuru& g = *rig.guru;
  g.SelectColumnSet(KFitGuru::kSetVariables);
  // CurrentSet is whichever set was selected last, hence the SelectColumnSet before it. After the
  // clearing, a range of one column fills x and leaves y without any.
  g.CurrentSet().Clear();
  ASSERT_TRUE(g.TakeSheetSelection(0, 0, 0));
  // RunFit is called directly, past the page check that would hold Next back, so the fit itself
  // has to notice the gap.
  EXPECT_FALSE(g.RunFit());
  ASSERT_EQ(ui.boxes().size(), 1u);
  EXPECT_EQ(ui.boxes()[0].text, "Failure due to incomplete variable reassignment.");
  // A failed binding leaves no bound text that a report could show as if it had been used.
  EXPECT_TRUE(g.GetBoundVariables().empty());
}

TEST_F(GuruWalk, GarbageSettingsReadAsDefaults) {
  // The rig was built before these values are written, so they take effect because
  // InitResultColumns reads the settings when it is called, not when the guru is made.
  for (auto [key, value] : std::vector<std::pair<const char*, const char*>>{
           {"LastTypesIndex", "99"},
           {"LastParameterCheck", "abc"},
           {"LastPredictedCheck", "2"},
           {"LastReportCheck", "-1"},
           {"LastAddEquationCheck", "7"},
           {"LastParameterCol", "zz"},
           {"LastPredictedCol", "12,"},
           {"LastResidualsCol", "3,Dose"},
       })
    WriteIniString(kFitSettingsSection, key, value);
  auto sheet = MakeSheet({kX, kY, kY, kY, kY});
  // The stored entry "3,Dose" holds a number and a title, and here they disagree: the title
  // belongs to index 4.
  sheet->SetColumnTitle(4, "DOSE");
  KFitGuru& g = *rig.guru;
  g.SwitchDataView(sheet.get());
  g.RestoreDatasetType();
  // 99 is past the end of the type list and falls back to the first type, not to the nearest valid
  // one.
  EXPECT_EQ(g.GetDatasetTypeIndex(), 0);
  ASSERT_TRUE(g.InitResultColumns());
  const KFitGuru::ColumnSet& s = g.Set(KFitGuru::kSetResults);
  EXPECT_EQ(s.checks, (std::vector<unsigned>{1, 2, 1, 1, 0}));
  // The title wins over the stored number, in any letter case.
  EXPECT_EQ(s.codes, (std::vector<uint32_t>{kFirstEmptyCode, kFirstEmptyCode, 4}));
  EXPECT_EQ(s.labels[0], "Parameters: First Empty");
  EXPECT_EQ(s.labels[2], "Residuals: DOSE");
}

}  // namespace

namespace {

// The StdErr cell of parameter i in the parameter table.
std::string StdErrCell(const std::string& table, int i) {
  // Starts after the header line and then skips i rows. The row must exist: a failed find gives
  // npos, and npos + 2 wraps round to 1, which would restart the search near the top.
  size_t line = table.find("\r\n") + 2;
  for (int k = 0; k < i; ++k) line = table.find("\r\n", line) + 2;
  // a is the start of the Value cell, b the start of StdErr and c the tab that ends it. For "b\t
  // 4.061e-1\t 2.735e-3\t" the result is " 2.735e-3", leading space included.
  const size_t a = table.find('\t', line) + 1, b = table.find('\t', a) + 1, c = table.find('\t', b);
  return table.substr(b, c - b);
}

TEST(GuruWeights, ReducedChiSquareSettingScalesWeightedStandardErrors) {
  guru_test::SettingsFile settings;
  platform::ScriptedUiDriver ui;
  platform::ScopedUiDriver scoped{ui};
  guru_test::GuruRig rig;
  KTextEquationLibrary library;
  ASSERT_TRUE(library.LoadText("/libraries/weighted.kfl",
                               "@category Weighted\n@equation Growth\n[Variables]\nx = col(1)\ny = col(2)\n"
                               "w = col(3)\n[Initial Parameters]\na = 2\nb = 0.4\n[Equation]\nf = a*exp(b*x)\n"
                               "fit f to y with weight w\n[Options]\ntolerance=1e-10\niterations=200\n"));
  // The third column holds the weights that w = col(3) reads, alternating between 1 and 2.
  auto sheet = MakeSheet({kX, kY, {1, 2, 1, 2, 1, 2, 1, 2, 1, 2}});
  KFitGuru& g = *rig.guru;
  // Init on another library replaces the standard one and opens its first equation, so no
  // SelectEquation is needed before the variables page.
  g.Init(&library);
  g.SwitchDataView(sheet.get());
  ASSERT_TRUE(g.GoToPage(KFitGuru::kPageVariables));
  ASSERT_TRUE(g.TakeSheetSelection(0, 0, 1));
  ASSERT_TRUE(g.GoToPage(KFitGuru::kPageFit));
  cf::CfFitContext* c = g.GetFitContext();
  ASSERT_GT(c->stdErrFactor, 0);
  char scaled[32], raw[32];
  FormatScientificDefault(c->stdErrors[1] * c->stdErrFactor, scaled, 23, 3);
  FormatScientificDefault(c->stdErrors[1], raw, 23, 3);
  // If both texts rounded to the same digits, the comparisons below could not tell scaled from
  // raw, so the test stops here.
  ASSERT_STRNE(scaled, raw);
  EXPECT_EQ(StdErrCell(g.GetParameterTable(), 1), std::string(" ") + scaled) << "key absent: scaled";
  // The setting is read each time the table is made: the text changes with no new fit. An explicit
  // 0 turns scaling off, while an unreadable value counts like a missing key.
  WriteIniString(kFitSettingsSection, "UseReducedChiSquare", "0");
  EXPECT_EQ(StdErrCell(g.GetParameterTable(), 1), std::string(" ") + raw);
  WriteIniString(kFitSettingsSection, "UseReducedChiSquare", "junk");
  EXPECT_EQ(StdErrCell(g.GetParameterTable(), 1), std::string(" ") + scaled);
}

}  // namespace

namespace {

TEST(GuruBoundText, ReportTextShowsTheBindingAndLeavesTheEquationAsItWas) {
  guru_test::SettingsFile settings;
  platform::ScriptedUiDriver ui;
  platform::ScopedUiDriver scoped{ui};
  guru_test::GuruRig rig;
  // y values come first and x values last, with a short column between them, so binding in the
  // default order would give a different fit.
  auto sheet = MakeSheet({kY, {1, 2, 3}, kX});
  KFitGuru& g = *rig.guru;
  g.SwitchDataView(sheet.get());
  ASSERT_TRUE(g.SelectEquation("Exponential Growth", "Growth, Single, 2 Parameter"));
  ASSERT_TRUE(g.GoToPage(KFitGuru::kPageVariables));
  ASSERT_TRUE(g.TakeSheetSelection(0, 2, 0)) << "right to left: x is column 3, y column 2";
  g.SelectColumnSet(KFitGuru::kSetVariables);
  // Codes and labels are parallel lists and are cut to the same length, leaving one entry each for
  // x and y whatever the three-column range added.
  g.CurrentSet().codes.resize(2);
  g.CurrentSet().labels.resize(2);
  // Moves y from index 1 to index 0, so the binding becomes x = col(3) and y = col(1).
  g.AssignColumn(1, 0);
  ASSERT_TRUE(g.GoToPage(KFitGuru::kPageFit));
  // Reaching the reference value of a shows that the fit read the reassigned columns and not the
  // col(1) and col(2) of the equation's text.
  ExpectSixDigits(cf::CfGetParameterValue(rig.engine, 0), kA, "a");
  std::string before;
  cf::CfGetText(rig.engine, before, 1);
  // The bound columns appear in the returned text alone: the engine's own text, compared before
  // and after, still names col(1) and col(2).
  const std::string bound = g.GetBoundEquationText(true);
  EXPECT_NE(bound.find("x = col(3)\r\ny = col(1)\r\n"), std::string::npos) << bound;
  std::string after;
  cf::CfGetText(rig.engine, after, 1);
  EXPECT_EQ(after, before);
  EXPECT_NE(after.find("x = col(1)\r\ny = col(2)\r\n"), std::string::npos);
  // Neither the fit nor making the report text may mark the equation as changed.
  EXPECT_EQ(cf::CfGetModified(rig.engine), 0);
}

}  // namespace
