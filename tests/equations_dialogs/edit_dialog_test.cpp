// The equation edit dialog and the Add As dialog driven through their
// controls: sections and options in and out of the engine, the whole-text
// mode, the angle units, read-only sections and names for untitled
// equations.
#include <gtest/gtest.h>

#include "dialogs_fixture.h"
#include "equations/KFitEditDialog.h"
#include "notebook/KNotebookHost.h"

namespace {

namespace cf = vennora::curvefit;
using dialogs_test::DialogTest;
using dialogs_test::kGrowth;
using dialogs_test::Text;

class EditDialogTest : public DialogTest {
 protected:
  // Script the dialogs on ui_ before calling this, since DoModal does not return until the dialog
  // closes. The name is passed by reference and may come back changed, as when an untitled
  // equation gets one. The run request is read after closing and kept in runRequested_.
  INT_PTR Run(std::string& name, bool run = true) {
    KCurveFitEditDialog dialog(nullptr, name, engine_, run);
    const INT_PTR answer = dialog.DoModal();
    runRequested_ = dialog.RunRequested();
    return answer;
  }
  // Stays -1 until Run has finished, so it differs from both a refused request (0) and a made one
  // (1).
  int runRequested_ = -1;
};

TEST_F(EditDialogTest, SectionsGoInAndOutOfTheEngine) {
  std::string name = "Growth";
  std::string shown[4], tolerance, iterations, caption;
  // The steps run later, inside Run, so the locals captured by reference must outlive that call.
  // The Call step comes before the Set steps and so reads what the dialog loaded from the engine,
  // not what the script types.
  ui_.Dialog()
      .Call([&](HWND d) {
        shown[0] = Text(d, KCurveFitEditDialog::kVariables);
        shown[1] = Text(d, KCurveFitEditDialog::kParameters);
        shown[2] = Text(d, KCurveFitEditDialog::kEquation);
        shown[3] = Text(d, KCurveFitEditDialog::kConstraints);
        tolerance = Text(d, KCurveFitEditDialog::kTolerance);
        iterations = Text(d, KCurveFitEditDialog::kIterations);
        caption = dialogs_test::Caption(d);
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, KCurveFitEditDialog::kEquationGroup)));
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, KCurveFitEditDialog::kWholeText)));
        EXPECT_EQ(IsDlgButtonChecked(d, KCurveFitEditDialog::kRadians), BST_CHECKED);
      })
      .Set(KCurveFitEditDialog::kEquation, "f = a*exp(b*x)+c\r\nfit f to y\r\n")
      .Set(KCurveFitEditDialog::kParameters, "a = 2\r\nb = 0.4\r\nc = 0\r\n")
      .Set(KCurveFitEditDialog::kTolerance, "1e-8")
      .Set(KCurveFitEditDialog::kIterations, "")  // empty: the engine's stays
      .Press(KCurveFitEditDialog::kRun);
  ASSERT_EQ(Run(name), IDOK);
  EXPECT_EQ(caption, "Function - Growth");
  EXPECT_EQ(shown[0], "x = col(1)\r\ny = col(2)\r\n");
  EXPECT_EQ(shown[2], "f = a*exp(b*x)\r\nfit f to y\r\n");
  EXPECT_EQ(shown[3], "");
  EXPECT_EQ(tolerance, "1e-10");
  // The field showed 200 before the script emptied it; the engine must still report 200 after
  // closing.
  EXPECT_EQ(iterations, "200");
  EXPECT_EQ(runRequested_, 1);
  std::string out;
  cf::CfGetEquation(engine_, out, 1);
  EXPECT_EQ(out, "f = a*exp(b*x)+c\r\nfit f to y\r\n");
  cf::CfGetTolerance(engine_, out);
  EXPECT_EQ(out, "1e-8");
  cf::CfGetIterations(engine_, out);
  EXPECT_EQ(out, "200");
  // The new equation uses c, which the edited parameters define, so parsing succeeds only if both
  // sections reached the engine.
  EXPECT_EQ(cf::CfParse(engine_), 0);
}

TEST_F(EditDialogTest, UnitsChangeAtOnceAndCancelKeepsThem) {
  std::string name = "Growth";
  ui_.Dialog().Set(KCurveFitEditDialog::kGrads, "1").Press(IDCANCEL);
  EXPECT_EQ(Run(name, false), IDCANCEL);
  // Grads read back as 100 even though the dialog was cancelled: the units go to the engine when
  // the button is chosen, while section texts wait for OK or Run.
  EXPECT_EQ(cf::CfGetTrigUnits(engine_), 100);
  std::string text;
  cf::CfGetEquation(engine_, text, 1);
  EXPECT_EQ(text, "f = a*exp(b*x)\r\nfit f to y\r\n") << "Cancel writes no section";
  bool runEnabled = true;
  // Passing false for run leaves the Run button disabled; runEnabled starts true so that the check
  // fails if the step never runs.
  ui_.Dialog().Call([&](HWND d) { runEnabled = IsWindowEnabled(GetDlgItem(d, KCurveFitEditDialog::kRun)); });
  Run(name, false);
  EXPECT_FALSE(runEnabled);
}

TEST_F(EditDialogTest, OneEditWindowShowsAndReplacesTheWholeText) {
  // The setting is written before the dialog is built, and the other tests that need this mode do
  // the same.
  WriteIniInt("Nonlinear Regression", "OneEditWindow", 1, 1);
  std::string name = "Growth", whole;
  // Only the case of one word changes, from a*exp to a*EXP, so the length stays equal and the
  // comparison below proves the text is stored letter for letter.
  const std::string edited = std::string(kGrowth).replace(std::string(kGrowth).find("a*exp"), 5, "a*EXP");
  ui_.Dialog()
      .Call([&](HWND d) {
        whole = Text(d, KCurveFitEditDialog::kWholeText);
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, KCurveFitEditDialog::kTextGroup)));
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, KCurveFitEditDialog::kEquation)));
      })
      .Set(KCurveFitEditDialog::kWholeText, edited)
      .Set(KCurveFitEditDialog::kRadians, "1")
      .Press(IDOK);
  ASSERT_EQ(Run(name), IDOK);
  std::string engineText;
  cf::CfGetText(engine_, engineText, 1);
  EXPECT_EQ(whole, std::string(kGrowth));
  EXPECT_EQ(engineText, edited);
  // Radians read back as 314. The units are not part of the equation text, so they are checked
  // apart from it.
  EXPECT_EQ(cf::CfGetTrigUnits(engine_), 314);
  // OK closes without asking for a run, even though Run was allowed here.
  EXPECT_EQ(runRequested_, 0);
}

TEST_F(EditDialogTest, OneEditWindowKeepsALongTextWhole) {
  WriteIniInt("Nonlinear Regression", "OneEditWindow", 1, 1);
  // Past 32000 characters: a long comment block before the equation.
  std::string longText = "; notes\r\n";
  while (longText.size() < 40000) longText += "; measured at the second station, corrected for drift\r\n";
  // The first line has 9 characters and each repeated one 55, so the loop stops after 728 repeats
  // at 40049 characters, and the equation follows that.
  longText += kGrowth;
  cf::CfSetText(engine_, longText.c_str());
  std::string name = "Growth", shown;
  ui_.Dialog().Call([&](HWND d) { shown = Text(d, KCurveFitEditDialog::kWholeText); }).Press(IDOK);
  ASSERT_EQ(Run(name), IDOK);
  std::string engineText;
  cf::CfGetText(engine_, engineText, 1);
  // Checks what the edit control held, while the next line checks what OK wrote back; a failure
  // here prints two sizes instead of two long texts.
  EXPECT_EQ(shown.size(), longText.size());
  EXPECT_EQ(engineText, longText) << "OK saved the text cut short";
}

TEST_F(EditDialogTest, WholeTextStaysReadOnlyWhileAnySectionIs) {
  WriteIniInt("Nonlinear Regression", "OneEditWindow", 1, 1);
  std::string name = "Growth";
  KCurveFitEditDialog dialog(nullptr, name, engine_, true);
  // Both flags are set before the window exists and must take effect when it opens; the calls
  // inside the script change them while it is open.
  dialog.SetVariablesReadOnly(true);
  dialog.SetEquationReadOnly(true);
  auto readOnly = [](HWND d, int id) { return (GetWindowLongA(GetDlgItem(d, id), GWL_STYLE) & ES_READONLY) != 0; };
  ui_.Dialog().Call([&](HWND d) {
    EXPECT_TRUE(readOnly(d, KCurveFitEditDialog::kWholeText));
    EXPECT_TRUE(readOnly(d, KCurveFitEditDialog::kVariables));
    EXPECT_FALSE(readOnly(d, KCurveFitEditDialog::kParameters));
    // The return value tells whether the whole text became editable: 0 while the equation still
    // locks it, 1 once the last locked section is released. The variables control itself unlocks
    // at once.
    EXPECT_EQ(dialog.SetVariablesReadOnly(false), 0) << "the equation is still read-only";
    EXPECT_TRUE(readOnly(d, KCurveFitEditDialog::kWholeText));
    EXPECT_FALSE(readOnly(d, KCurveFitEditDialog::kVariables));
    EXPECT_EQ(dialog.SetEquationReadOnly(false), 1);
    EXPECT_FALSE(readOnly(d, KCurveFitEditDialog::kWholeText));
  });
  ui_.Dialog().Press(IDCANCEL);
  dialog.DoModal();
}

TEST_F(EditDialogTest, UnknownDisplayModeShowsNothingAndWritesNothing) {
  // The value 2 is neither the section mode nor the whole-text mode, so both groups of controls
  // stay hidden.
  WriteIniString("Nonlinear Regression", "OneEditWindow", "2");
  std::string name = "Growth";
  ui_.Dialog().Call([&](HWND d) {
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, KCurveFitEditDialog::kWholeText)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, KCurveFitEditDialog::kEquation)));
  });
  // The dialog ends with OK, the path that normally writes texts back, so the unchanged engine
  // text shows that hidden controls are not saved.
  ASSERT_EQ(Run(name), IDOK);
  std::string text;
  cf::CfGetText(engine_, text, 1);
  EXPECT_EQ(text, std::string(kGrowth)) << "the sections were not emptied";
}

TEST_F(EditDialogTest, UntitledEquationNeedsANameBeforeOk) {
  std::string name;
  std::string caption;
  // OK asks a name; the name dialog cancelled keeps the edit dialog open.
  ui_.Dialog().Call([&](HWND d) { caption = dialogs_test::Caption(d); }).Press(IDOK).Call([&](HWND d) {
    EXPECT_TRUE(IsWindow(d));
  }).Press(KCurveFitEditDialog::kAddAs).Press(IDOK);
  // The two Add As scripts are used in order: this one answers the name request raised by OK, the
  // next one the Add As button. After a name is given there, the final OK closes without asking
  // again.
  ui_.Dialog("Add As").Press(IDCANCEL);
  // Add As: an empty name and a name of blanks are refused with their
  // message, then a name.
  ui_.Dialog("Add As")
      .Press(IDOK)
      .Set(KAddEquationDlg::kName, "  \t ")
      .Press(IDOK)
      .Set(KAddEquationDlg::kName, "My Growth")
      .Press(IDOK);
  EXPECT_EQ(Run(name), IDOK);
  EXPECT_EQ(name, "My Growth");
  // One box for the empty name and one for the blanks; cancelling the first name dialog shows
  // none.
  ASSERT_EQ(ui_.boxes().size(), 2u);
  for (const auto& box : ui_.boxes()) EXPECT_EQ(box.text, KAddEquationDlg::kEmptyName);
  EXPECT_EQ(caption, "Function - (untitled)");
}

TEST_F(EditDialogTest, AddAsRefusesLongNamesAndNamesInUse) {
  KNotebookDoc& doc = NewNotebook();
  KFitDocItem* item = nullptr;
  ASSERT_TRUE(CreateFitItem(&doc, "Taken", nullptr, TRUE, &item));
  // The item is closed before the dialog runs, yet its name must still count as taken in the
  // notebook.
  item->Close(TRUE);
  std::string name;
  // 257 characters is one past the limit of 256 that the first message names. Each refusal leaves
  // the dialog open for the next name, and only Free closes it.
  ui_.Dialog()
      .Set(KAddEquationDlg::kName, std::string(257, 'n'))
      .Press(IDOK)
      .Set(KAddEquationDlg::kName, "Taken")
      .Press(IDOK)
      .Set(KAddEquationDlg::kName, "Free")
      .Press(IDOK);
  KAddEquationDlg dialog(&doc, name);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(name, "Free");
  ASSERT_EQ(ui_.boxes().size(), 2u);
  EXPECT_NE(ui_.boxes()[0].text.find("256"), std::string::npos) << ui_.boxes()[0].text;
  EXPECT_EQ(ui_.boxes()[1].text, KAddEquationDlg::kNameInUse);
}

}  // namespace

namespace {

// File/New Equation through a notebook host that uses the edit dialog.
class EditingHost : public KNotebookHost {
 public:
  // The leading :: is needed: without it the name would find this member first and the call would
  // recurse without end.
  BOOL EditNewEquation(KNotebookDoc* doc, std::string& name, std::string& text) override {
    return ::EditNewEquation(doc, name, text);
  }
};

TEST_F(EditDialogTest, NewEquationOfANotebookIsEditedInTheDialog) {
  EditingHost host;
  SetNotebookHost(&host);
  KNotebookDoc& doc = NewNotebook();
  // An empty equation, whatever its angle units, is refused with its
  // message and the dialog comes back.
  ui_.Dialog().Press(KCurveFitEditDialog::kDegrees).Press(IDOK);
  // The name given here survives the refusal of the empty text, so the second round of the edit
  // dialog closes on OK with no further Add As script.
  ui_.Dialog("Add As").Set(KAddEquationDlg::kName, "Line").Press(IDOK);
  ui_.Dialog()
      .Set(KCurveFitEditDialog::kVariables, "x = col(1)\r\ny = col(2)\r\n")
      .Set(KCurveFitEditDialog::kEquation, "f = a*x\r\nfit f to y\r\n")
      .Press(IDOK);
  // Runs the whole script: the first round ends in the zero length message, the second supplies
  // variables and an equation.
  EXPECT_TRUE(doc.NewEquation());
  // The host is a local object, so it is unregistered before the ASSERT lines, which could leave
  // the test early and keep a dangling pointer registered.
  SetNotebookHost(nullptr);
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.boxes()[0].text, "Equation text has zero length");
  // Opening by name shows that the equation was stored in the notebook under the name typed in Add
  // As.
  KFitDocItem* item = OpenFitItem(&doc, "Line");
  ASSERT_TRUE(item);
  EXPECT_NE(item->GetText().find("fit f to y"), std::string::npos);
  // The options the dialog showed are kept with the equation.
  for (const char* option : {"tolerance=1e-10", "stepsize=100", "iterations=200"})
    EXPECT_NE(item->GetText().find(option), std::string::npos) << option;
  item->Close(FALSE);
}

}  // namespace
