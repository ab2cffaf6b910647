// Regression Options and Constraints driven through their controls: what
// they show of the equation's sections, the value histories written back as
// comments, the weight, and the constraint rows with their states.
#include <gtest/gtest.h>

#include "dialogs_fixture.h"
#include "equations/KFitOptionsDialog.h"

namespace {

namespace cf = vennora::curvefit;
using dialogs_test::DialogTest;
using dialogs_test::Items;
using dialogs_test::Text;

// a is defined twice (the first wins) and has one earlier value; b is
// automatic; k is a constant; the fit has a weight.
constexpr const char* kWeighted =
    "[Variables]\r\nx = col(1)\r\ny = col(2)\r\nw = col(3)\r\n"
    "[Initial Parameters]\r\na = 2\r\n''a=1.5\r\nb = slope(x, ln(y)) ''Auto\r\na = 7\r\n"
    "[Equation]\r\nk = 3\r\nf = a*exp(b*x)+k\r\nfit f to y with weight w\r\n"
    "[Constraints]\r\na > 0\r\n"
    "[Options]\r\ntolerance=1e-10\r\nstepsize=100\r\niterations=200\r\n";

// Reads one section, or the whole text, through whichever engine getter is passed; they share one
// signature, so the function itself is the argument. The getter's return code is dropped, so a
// check that expects an empty string does not tell an empty section from a failed read.
std::string Section(cf::CfEngine* e, int (*get)(cf::CfEngine*, std::string&, int)) {
  std::string text;
  get(e, text, 1);
  return text;
}

// Each test starts from kWeighted; one that needs another equation replaces the engine's text
// before calling Run. The engine outlives the dialogs, so it alone carries the result of one Run
// into the next.
class OptionsDialogTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    cf::CfSetText(engine_, kWeighted);
  }
  // Steps have to be queued on ui_ before this call, because DoModal returns only once the dialog
  // has ended. A new dialog is built each time and so shows what the engine holds at that moment.
  INT_PTR Run() {
    CRegressionOptions dialog(engine_);
    return dialog.DoModal();
  }
};

TEST_F(OptionsDialogTest, ShowsTheSectionsAndOkWithoutChangesAddsNoHistory) {
  // The checks run while the dialog is open. No button is queued after them, and the run is still
  // expected to end with IDOK.
  ui_.Dialog().Call([](HWND d) {
    // The row of a keeps the spacing of its source line, while b, whose line ends in ''Auto, is
    // shown as Automatic instead of its formula. The second definition, a = 7, gets no row.
    EXPECT_EQ(Items(d, CRegressionOptions::kParameters, false), (std::vector<std::string>{"a = 2", "b=Automatic"}));
    // The value in force comes first and the commented one after it.
    EXPECT_EQ(Items(d, CRegressionOptions::kValues, true), (std::vector<std::string>{"2", "1.5"}));
    EXPECT_EQ(Text(d, CRegressionOptions::kValues), "2");
    EXPECT_EQ(Text(d, CRegressionOptions::kConstants), "k = 3\r\n");
    EXPECT_EQ(Text(d, CRegressionOptions::kConstraints), "a > 0\r\n");
    EXPECT_EQ(Items(d, CRegressionOptions::kIterations, true), std::vector<std::string>{"200"});
    EXPECT_EQ(Text(d, CRegressionOptions::kTolerance), "1e-10");
    EXPECT_EQ(Items(d, CRegressionOptions::kWeight, true), (std::vector<std::string>{"(none)", "w"}));
    EXPECT_EQ(Text(d, CRegressionOptions::kWeight), "w");
  });
  ASSERT_EQ(Run(), IDOK);
  // OK writes the section back without the losing a = 7 and with an empty line at its end. No
  // history line appears, since no value changed.
  EXPECT_EQ(Section(engine_, cf::CfGetInitialParameters), "a = 2\r\n''a=1.5\r\nb = slope(x, ln(y)) ''Auto\r\n\r\n");
  EXPECT_EQ(Section(engine_, cf::CfGetEquation), "k = 3\r\nf = a*exp(b*x)+k\r\nfit f to y with weight w\r\n\r\n");
  EXPECT_EQ(Section(engine_, cf::CfGetConstraints), "a > 0\r\n\r\n") << "constraints end with an empty line";
  EXPECT_EQ(Section(engine_, cf::CfGetOptions), "tolerance=1e-10\r\nstepsize=100\r\niterations=200\r\n");
  // A second OK changes nothing more.
  const std::string once = Section(engine_, cf::CfGetText);
  // The empty lines added by the first OK must not pile up with each further one.
  ASSERT_EQ(Run(), IDOK);
  EXPECT_EQ(Section(engine_, cf::CfGetText), once);
}

TEST_F(OptionsDialogTest, OptionsWithoutALineShowTheirDefaultsAndTakeNewValues) {
  // An equation made new has no option lines while its options are the
  // defaults: they show, and a value typed in place of one is kept.
  cf::CfSetText(engine_, "[Variables]\r\nx = col(1)\r\ny = col(2)\r\n[Initial Parameters]\r\na = 1\r\n"
                         "[Equation]\r\nf = a*x\r\nfit f to y\r\n");
  // With no option lines in the text, the values shown below can only be defaults.
  ASSERT_EQ(Section(engine_, cf::CfGetOptions), "");
  ui_.Dialog().Call([](HWND d) {
    EXPECT_EQ(Text(d, CRegressionOptions::kIterations), "200");
    EXPECT_EQ(Text(d, CRegressionOptions::kStepSize), "100");
    EXPECT_EQ(Text(d, CRegressionOptions::kTolerance), "1e-10");
  });
  ASSERT_EQ(Run(), IDOK);
  EXPECT_EQ(Section(engine_, cf::CfGetOptions), "") << "the defaults add no line";
  ui_.Dialog().Set(CRegressionOptions::kIterations, "500").Set(CRegressionOptions::kTolerance, "1e-6");
  ASSERT_EQ(Run(), IDOK);
  std::string value;
  cf::CfGetIterations(engine_, value);
  EXPECT_EQ(value, "500");
  cf::CfGetTolerance(engine_, value);
  EXPECT_EQ(value, "1e-6");
  // The step size was not typed, so it still reads as its default beside the two new values.
  cf::CfGetStepSize(engine_, value);
  EXPECT_EQ(value, "100");
}

TEST_F(OptionsDialogTest, NewValuesKeepTheFormerOnesAsHistory) {
  // The order of steps matters: a typed value belongs to the parameter selected at that time. The
  // 3 goes to a, taken by kComboEnter with 0; then b is picked by its row text, and its 0.5 is
  // taken when the box loses the focus.
  ui_.Dialog()
      .Set(CRegressionOptions::kValues, "3")
      .Call([](HWND d) { SendMessageA(d, CRegressionOptions::kComboEnter, 0, 0); })
      .Set(CRegressionOptions::kParameters, "b=Automatic")
      .Set(CRegressionOptions::kValues, "0.5")
      .Call([](HWND d) {  // the values box loses the focus
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(CRegressionOptions::kValues, CBN_KILLFOCUS),
                     reinterpret_cast<LPARAM>(GetDlgItem(d, CRegressionOptions::kValues)));
      })
      .Set(CRegressionOptions::kIterations, "500")
      .Call([](HWND d) {
        // Here kComboEnter carries 1, for the iterations box, where the values box had 0.
        SendMessageA(d, CRegressionOptions::kComboEnter, 1, 0);
        EXPECT_EQ(Items(d, CRegressionOptions::kParameters, false), (std::vector<std::string>{"a=3", "b=0.5"}));
      })
      .Set(CRegressionOptions::kWeight, "(none)")
      .Set(CRegressionOptions::kConstants, "k = 4\r\nnot a constant\r\n")
      .Press(IDOK);
  ASSERT_EQ(Run(), IDOK);
  // The former value goes directly under the new one, ahead of older history: a = 2 with 1.5
  // behind it becomes 3, then 2, then 1.5. For the automatic b the whole former line is kept after
  // "''b=", formula and ''Auto mark included.
  EXPECT_EQ(Section(engine_, cf::CfGetInitialParameters),
            "a=3\r\n''a=2\r\n''a=1.5\r\nb=0.5\r\n''b=b = slope(x, ln(y)) ''Auto\r\n\r\n");
  EXPECT_EQ(Section(engine_, cf::CfGetOptions), "tolerance=1e-10\r\nstepsize=100\r\niterations=500\r\n''iterations=200\r\n");
  // A constant is replaced without history, and the line that is no constant is dropped. The
  // former fit line stays as a comment, and w is still offered as a weight in the next run.
  EXPECT_EQ(Section(engine_, cf::CfGetEquation),
            "k = 4\r\nf = a*exp(b*x)+k\r\nfit f to y\r\n''fit f to y with weight w\r\n\r\n");
  // The automatic value comes back from its history as "Automatic".
  ui_.Dialog().Set(CRegressionOptions::kParameters, "b=0.5").Call([](HWND d) {
    EXPECT_EQ(Items(d, CRegressionOptions::kValues, true), (std::vector<std::string>{"0.5", "Automatic"}));
    EXPECT_EQ(Items(d, CRegressionOptions::kWeight, true), (std::vector<std::string>{"(none)", "w"}));
    EXPECT_EQ(Text(d, CRegressionOptions::kWeight), "(none)");
    EXPECT_EQ(Items(d, CRegressionOptions::kIterations, true), (std::vector<std::string>{"500", "200"}));
  }).Press(IDCANCEL);
  EXPECT_EQ(Run(), IDCANCEL);
}

// Return typed in a combo box's field, handled as the dialog's message loop
// handles a key; what it posted runs before the next step.
void PressReturnIn(HWND dialog, int combo) {
  HWND field = GetWindow(GetDlgItem(dialog, combo), GW_CHILD);
  // A failed ASSERT leaves only this helper; the calling step goes on.
  ASSERT_NE(field, nullptr);
  SetFocus(field);
  MSG key{field, WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
  // A true result means the key was already handled, so dispatching it as well would process it
  // twice.
  if (!IsDialogMessageA(dialog, &key)) {
    TranslateMessage(&key);
    DispatchMessageA(&key);
  }
  for (MSG m; PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);) DispatchMessageA(&m);
}

TEST_F(OptionsDialogTest, ReturnInAComboTakesItsValueAndKeepsTheDialogOpen) {
  // Typing a value and Return takes the value; the dialog stays open for
  // the next one instead of closing with OK.
  ui_.Dialog()
      .Call([](HWND d) {
        SetWindowTextA(GetWindow(GetDlgItem(d, CRegressionOptions::kIterations), GW_CHILD), "500");
        PressReturnIn(d, CRegressionOptions::kIterations);
        EXPECT_FALSE(platform::DialogHasEnded(d)) << "Return in the iterations box closed the dialog";
        // A value taken while the dialog is open is added at the end of the list; a dialog opened
        // later lists the current value first.
        EXPECT_EQ(Items(d, CRegressionOptions::kIterations, true), (std::vector<std::string>{"200", "500"}));
        SetWindowTextA(GetWindow(GetDlgItem(d, CRegressionOptions::kValues), GW_CHILD), "3");
        PressReturnIn(d, CRegressionOptions::kValues);
        EXPECT_FALSE(platform::DialogHasEnded(d)) << "Return in the values box closed the dialog";
        // No parameter was picked, so the 3 goes to a, the one selected when the dialog opens.
        EXPECT_EQ(Items(d, CRegressionOptions::kParameters, false), (std::vector<std::string>{"a=3", "b=Automatic"}));
      })
      .Press(IDOK);
  ASSERT_EQ(Run(), IDOK);
  std::string value;
  cf::CfGetIterations(engine_, value);
  EXPECT_EQ(value, "500");
}

TEST_F(OptionsDialogTest, AtMostTenHistoryLinesPerParameter) {
  std::string text = "[Variables]\r\nx = col(1)\r\ny = col(2)\r\n[Initial Parameters]\r\na = 0\r\n";
  // Twelve history lines go in, two over the limit, numbered so that the order of reading shows in
  // the result.
  for (int i = 1; i <= 12; ++i) text += "''a=" + std::to_string(i) + "\r\n";
  text += "[Equation]\r\nf = a*x\r\nfit f to y\r\n[Constraints]\r\n[Options]\r\n";
  cf::CfSetText(engine_, text.c_str());
  ASSERT_EQ(Run(), IDOK);
  const std::string parameters = Section(engine_, cf::CfGetInitialParameters);
  size_t lines = 0;
  for (size_t at = parameters.find("''a="); at != std::string::npos; at = parameters.find("''a=", at + 1)) ++lines;
  EXPECT_EQ(lines, 10u);
  // The 17 characters are "a = 0" and its line end (7), "''a=12" and its line end (8), and the two
  // quotes that open the next history line.
  EXPECT_EQ(parameters.substr(0, 17), "a = 0\r\n''a=12\r\n''") << "the latest read comes first";
}

TEST_F(OptionsDialogTest, ConstraintsShowTheirStateCutToTheirWidth) {
  const std::string longConstraint = "a + b + a + b + a + b + a + b + a + b + a + b + a < 100";
  const std::string text = std::string("[Variables]\r\nx = col(1)\r\ny = col(2)\r\n[Initial Parameters]\r\na = 1\r\nb = 1\r\n"
                                       "[Equation]\r\nf = a*x+b\r\nfit f to y\r\n[Constraints]\r\na > 0\r\nb < 1\r\n") +
                           longConstraint + "\r\n[Options]\r\n";
  cf::CfSetText(engine_, text.c_str());
  ASSERT_EQ(cf::CfParse(engine_), 0);
  ASSERT_EQ(cf::CfGetConstraintCount(engine_), 3);
  std::vector<std::string> rows;
  std::string caption;
  ui_.Dialog().Call([&](HWND d) {
    rows = Items(d, KCurveFitConstraintsDialog::kList, false);
    caption = dialogs_test::Caption(d);
  });
  // The states run from the last constraint to the first.
  KCurveFitConstraintsDialog dialog("Line", engine_, {1, 0, 0});
  dialog.DoModal();
  EXPECT_EQ(caption, "Constraints - Line");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], KCurveFitConstraintsDialog::RowText("a > 0", false));
  EXPECT_EQ(rows[2], KCurveFitConstraintsDialog::RowText(longConstraint, true));
  // The constraint column is 51 characters wide before the tab: "a > 0" takes 5 and is padded with
  // 46 spaces.
  EXPECT_EQ(rows[0], "a > 0" + std::string(46, ' ') + "\t(inactive)");
  // The long constraint has 55 characters, so it is cut to 47, and "... " fills the column to the
  // same 51.
  EXPECT_EQ(rows[2].substr(0, 51), longConstraint.substr(0, 47) + "... ");
  EXPECT_EQ(rows[2].substr(51), "\t(active)");
}

}  // namespace
