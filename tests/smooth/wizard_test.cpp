// The smoothing wizard over a worksheet: its pages, the source roles by data
// format, the sheet selection, and what Finish leaves for the dialog.
#include "notebook/KNotebookHost.h"
#include "tests/smooth/smooth_fixture.h"
#include "wizards/smooth/CSmoothDlg.h"
#include "wizards/smooth/KColWizSmoothGuru.h"
#include "wizards/smooth/KSmoothWizard.h"

namespace {

// Drives the smoothing wizard through its window as a user would, then checks the columns and
// choices gathered in the guru. The first fixture fills three columns, and its Open() sets the
// sheet selection before it opens the wizard, which takes its source columns from that selection.
// Tests then send button and combo messages, or change the selection and call PickSheetSelection.
// The second fixture starts from the worksheet command instead and follows Finish through the
// Smooth Data dialog to the smoothed columns. The notebook host and the two gColumn globals are
// shared state, so TearDown resets them.
struct Host : KNotebookHost {
  KNotebookDoc* doc = nullptr;
  KNotebookDoc* GetActiveDocument() override { return doc; }
};

std::vector<std::string> Rows(HWND dialog, int id);

// Whether each row's text, after a check box as high as the row, fits the
// list's width at its font.
bool RowsFit(HWND dialog, int id) {
  HWND list = GetDlgItem(dialog, id);
  RECT client{};
  GetClientRect(list, &client);
  HDC dc = GetDC(list);
  // A fresh device context has the system font, so the list's own font goes in before the widths
  // are measured.
  SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(list, WM_GETFONT, 0, 0)));
  const auto rowHeight = static_cast<LONG>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
  bool fit = true;
  for (const std::string& row : Rows(dialog, id)) {
    SIZE size{};
    GetTextExtentPoint32A(dc, row.c_str(), static_cast<int>(row.size()), &size);
    fit = fit && rowHeight + size.cx <= client.right;
  }
  ReleaseDC(list, dc);
  return fit;
}

// A missing control answers 0 and a failed count is -1, so either way the loop is skipped and the
// result is empty.
std::vector<std::string> Rows(HWND dialog, int id) {
  std::vector<std::string> out;
  const LRESULT n = SendDlgItemMessageA(dialog, id, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    char text[256] = {};
    SendDlgItemMessageA(dialog, id, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    out.push_back(text);
  }
  return out;
}

class SmoothWizardTest : public smooth_test::SmoothTest {
 protected:
  void SetUp() override {
    SmoothTest::SetUp();
    host_.doc = doc_.get();
    SetNotebookHost(&host_);
    PutNumbers(0, {0, 1, 2, 3});
    PutNumbers(1, {1, 3, 2, 4});
    PutNumbers(2, {5, 6, 7, 8});
    ASSERT_EQ(table_->SetColumnTitle(1, "Signal"), S_OK);
  }
  // The window goes before the guru it works on. A test that ends the wizard itself sets wizard_
  // to null, so that this does not use it again; deleting a null guru_ does nothing.
  void TearDown() override {
    if (wizard_ && ::IsWindow(wizard_->GetSafeHwnd())) wizard_->DestroyWindow();
    delete guru_;
    gColumnGuru = nullptr;
    gColumnWizard = nullptr;
    SetNotebookHost(nullptr);
    SmoothTest::TearDown();
  }
  // The RECT holds columns in left and right and rows in top and bottom, both ends included: {0,
  // 0, 1, 3} is columns 0 to 1, rows 0 to 3. On failure it returns null, because ASSERT macros
  // cannot be used in a function that returns a value; callers assert the handle.
  HWND Open(int dimension, RECT selection) {
    view_->SetSelection(&selection);
    guru_ = new KColWizSmoothGuru(dimension);
    wizard_ = dynamic_cast<KSmoothWizard*>(KSmoothWizard::Open(view_, guru_));
    EXPECT_NE(wizard_, nullptr);
    return wizard_ ? wizard_->GetSafeHwnd() : nullptr;
  }
  Host host_;
  KColWizSmoothGuru* guru_ = nullptr;
  KSmoothWizard* wizard_ = nullptr;
};

TEST_F(SmoothWizardTest, SelectedColumnsFillTheSourceRolesAndFinishLeavesFirstEmptyOutputs) {
  HWND w = Open(2, RECT{0, 0, 1, 3});
  ASSERT_NE(w, nullptr);
  char caption[64] = {};
  GetWindowTextA(w, caption, sizeof caption);
  EXPECT_STREQ(caption, "Smoother 2D - Select Data");
  EXPECT_EQ(guru_->GetPage(), kGuruPageSmooth3);
  EXPECT_EQ(guru_->inputColumns, (std::vector<LONG>{0, 1}));
  EXPECT_EQ(Rows(w, KBaseWizardDialog::kColumnList), (std::vector<std::string>{"Source X: Column 1", "Source Y: Signal"}));
  // The combo shows the column of the role selected in the list.
  const auto row = SendDlgItemMessageA(w, KBaseWizardDialog::kColumnList, LB_GETCURSEL, 0, 0);
  // Row 1 is "Source Y: Signal", so the item data of the entry shown in the combo must be column
  // 1.
  EXPECT_EQ(row, 1);
  const auto shown = SendDlgItemMessageA(w, KBaseWizardDialog::kColumnCombo, CB_GETCURSEL, 0, 0);
  ASSERT_GE(shown, 0);
  EXPECT_EQ(SendDlgItemMessageA(w, KBaseWizardDialog::kColumnCombo, CB_GETITEMDATA, static_cast<WPARAM>(shown), 0), 1);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(w, KBaseWizardDialog::kNext)));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(w, IDOK)));

  // Finish on the first page: no results wanted, grid into first empty columns.
  wizard_->OnOK();
  wizard_ = nullptr;
  // The result rows default to first empty, but that alone asks for no output: WantResiduals stays
  // 0 and the predicted column is kSmoothNoColumn. The graph columns, in contrast, do go to first
  // empty columns.
  EXPECT_EQ(guru_->resultColumns, (std::vector<LONG>{kColumnFirstEmpty, kColumnFirstEmpty}));
  EXPECT_EQ(guru_->WantResiduals(), 0);
  EXPECT_EQ(guru_->GetPredictedColumn(), kSmoothNoColumn);
  EXPECT_EQ(guru_->GetGraphColumn(1), kColumnFirstEmpty);
  EXPECT_EQ(guru_->GetGraphColumn(2), kColumnFirstEmpty);
  EXPECT_EQ(guru_->GetXColumn(), 0);
  EXPECT_EQ(guru_->GetYColumn(), 1);
}

// Finish is greyed while a page lacks columns, but the wizard still
// finishes when asked (its guru fills in the rows left empty); Cancel closes
// it without finishing.
TEST_F(SmoothWizardTest, FinishAskedBeforeTheGuruCanFinishStillFinishes) {
  for (bool finish : {true, false}) {
    SCOPED_TRACE(finish ? "finish" : "cancel");
    HWND w = Open(2, RECT{1, 0, 1, 0});  // one cell: nothing taken at first
    ASSERT_NE(w, nullptr);
    ASSERT_FALSE(guru_->CanFinish());
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(w, IDOK)));
    if (finish)
      wizard_->OnOK();
    else
      wizard_->OnCancel();
    wizard_ = nullptr;
    EXPECT_FALSE(IsWindow(w));
    // With Finish the list must be filled, with Cancel it must still be empty.
    EXPECT_EQ(guru_->resultColumns.empty(), !finish) << "the default result rows come with Finish";
    // The next pass makes its own guru, so this one is deleted and the global that could still
    // point to it is cleared.
    delete guru_;
    guru_ = nullptr;
    gColumnGuru = nullptr;
  }
}

TEST_F(SmoothWizardTest, YOnlyHasOneSourceRoleAndNoX) {
  HWND w = Open(2, RECT{1, 0, 1, 0});  // one cell: nothing taken at first
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(guru_->inputColumns.empty());
  SendDlgItemMessageA(w, KBaseWizardDialog::kSecondCombo, CB_SETCURSEL, 1, 0);
  // CB_SETCURSEL changes the combo without notifying its parent, so the test sends the
  // CBN_SELCHANGE that a user's choice would cause.
  SendMessageA(w, WM_COMMAND, MAKEWPARAM(KBaseWizardDialog::kSecondCombo, CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(GetDlgItem(w, KBaseWizardDialog::kSecondCombo)));
  EXPECT_EQ(guru_->dataFormat, kSmoothFormatY);
  EXPECT_EQ(Rows(w, KBaseWizardDialog::kColumnList), std::vector<std::string>{"Source Y: "});
  // Four rows of column 1 count as a selection, unlike the single cell the wizard was opened with.
  RECT column{1, 0, 1, 3};
  view_->SetSelection(&column);
  wizard_->PickSheetSelection();
  EXPECT_EQ(guru_->inputColumns, std::vector<LONG>{1});
  // With the Y format the first input column is y, so inputColumns[0] must not be reported as x.
  EXPECT_EQ(guru_->GetXColumn(), kSmoothNoColumn);
  EXPECT_EQ(guru_->GetYColumn(), 1);
}

// The arrows in the closed column combo only show a column; Return gives it
// to the selected role.
TEST_F(SmoothWizardTest, ArrowsInTheClosedColumnComboShowAColumnThatReturnTakes) {
  HWND w = Open(2, RECT{1, 0, 1, 0});  // one cell: nothing taken at first
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(guru_->inputColumns.empty());
  HWND combo = GetDlgItem(w, KBaseWizardDialog::kColumnCombo);
  ::SetFocus(combo);
  for (int i = 0; i < 2; ++i) SendMessageA(combo, WM_KEYDOWN, VK_DOWN, 0);
  const LRESULT at = SendMessageA(combo, CB_GETCURSEL, 0, 0);
  ASSERT_GE(at, 0);
  const auto shown = static_cast<LONG>(SendMessageA(combo, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
  EXPECT_TRUE(guru_->inputColumns.empty()) << "only shown";
  // Return is handed to IsDialogMessageA, as a message loop would do, so that it passes through
  // the dialog's keyboard handling and not straight to the combo.
  MSG enter{combo, WM_KEYDOWN, VK_RETURN, 1, 0, {}};
  EXPECT_TRUE(IsDialogMessageA(w, &enter));
  ASSERT_FALSE(guru_->inputColumns.empty());
  EXPECT_EQ(guru_->inputColumns[0], shown);
}

TEST_F(SmoothWizardTest, AWideSelectionIsTakenOnlyWhenTheUserSaysNo) {
  HWND w = Open(2, RECT{2, 0, 2, 0});
  ASSERT_NE(w, nullptr);
  RECT wide{0, 0, 16000, 3};  // 16,001 columns
  view_->SetSelection(&wide);
  // The answer is given before the call because the message box comes up inside
  // PickSheetSelection. Yes means the user would rather select less, so nothing is taken.
  driver_.Answer(IDYES);
  wizard_->PickSheetSelection();
  ASSERT_FALSE(driver_.boxes().empty());
  EXPECT_EQ(driver_.boxes().back().text,
            "You have selected more than 16,000 data columns. Would you rather make smaller selection?");
  EXPECT_TRUE(guru_->inputColumns.empty());
  driver_.Answer(IDNO);
  wizard_->PickSheetSelection();
  // No goes on with the wide selection, but there are only two source roles, so just its first two
  // columns are used.
  EXPECT_EQ(guru_->inputColumns, (std::vector<LONG>{0, 1}));
}

TEST_F(SmoothWizardTest, ResultsPageTakesTheSelectionAndPlotResultsOpensTheGraphPage) {
  HWND w = Open(2, RECT{0, 0, 1, 3});
  ASSERT_NE(w, nullptr);
  SendMessageA(w, WM_COMMAND, MAKEWPARAM(KBaseWizardDialog::kNext, BN_CLICKED), 0);
  // The pages do not run in the order of their numbers: Smooth3 comes first, then Smooth1, then
  // Smooth2.
  ASSERT_EQ(guru_->GetPage(), kGuruPageSmooth1);
  EXPECT_EQ(Rows(w, KBaseWizardDialog::kCheckList),
            (std::vector<std::string>{"Predicted: First Empty", "Residuals: First Empty"}));
  EXPECT_TRUE(RowsFit(w, KBaseWizardDialog::kCheckList)) << "the rows fit at the desktop font";
  // Columns 4 and 5 go to the Predicted and Residuals rows in that order, and taking them also
  // checks both rows.
  RECT results{4, 0, 5, 0};
  view_->SetSelection(&results);
  wizard_->PickSheetSelection();
  EXPECT_EQ(guru_->resultColumns, (std::vector<LONG>{4, 5}));
  EXPECT_EQ(guru_->resultChecks, (std::vector<int>{1, 1}));
  EXPECT_EQ(guru_->WantResiduals(), 1);

  // Unchecking "Plot Results" leaves no page after this one.
  SendDlgItemMessageA(w, KBaseWizardDialog::kCheck1, BM_SETCHECK, BST_UNCHECKED, 0);
  // BM_SETCHECK only changes the mark, so BN_CLICKED is sent by hand to make the wizard update its
  // Next button.
  SendMessageA(w, WM_COMMAND, MAKEWPARAM(KBaseWizardDialog::kCheck1, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(w, KBaseWizardDialog::kCheck1)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(w, KBaseWizardDialog::kNext)));
  SendDlgItemMessageA(w, KBaseWizardDialog::kCheck1, BM_SETCHECK, BST_CHECKED, 0);
  SendMessageA(w, WM_COMMAND, MAKEWPARAM(KBaseWizardDialog::kCheck1, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(w, KBaseWizardDialog::kCheck1)));
  SendMessageA(w, WM_COMMAND, MAKEWPARAM(KBaseWizardDialog::kNext, BN_CLICKED), 0);
  ASSERT_EQ(guru_->GetPage(), kGuruPageSmooth2);
  EXPECT_EQ(Rows(w, KBaseWizardDialog::kColumnList),
            (std::vector<std::string>{"x column: First Empty", "y column: First Empty"}));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(w, KBaseWizardDialog::kCheck1)));  // no graph page to add to
  // The request carries the picked columns, 4 and 5, and asks for a new graph, since the wizard
  // was opened from a worksheet.
  const KSmoothRequest r = guru_->Request();
  EXPECT_EQ(r.predicted, 4);
  EXPECT_EQ(r.residual, 5);
  EXPECT_EQ(r.createNewGraph, 1);
  EXPECT_EQ(r.plotToCurrentGraph, 0);
}

}  // namespace

#include "wizards/InstallWizards.h"
#include "wizards/smooth/CSmoothDlg.h"
#include "worksheet/KRQVDWClientItemView.h"

namespace {

// The product worksheet's Smooth 2D Data command, its wizard's Finish and
// the Smooth Data dialog's OK, end to end.
class SmoothCommandTest : public SmoothWizardTest {
 protected:
  // viewClass_ is set before the base SetUp, which fetches view_; the test needs that view to be a
  // KRQVDWClientItemView.
  void SetUp() override {
    viewClass_ = ProductWorksheetViewClass();
    SmoothWizardTest::SetUp();
    InstallColumnWizards();
    CSmoothDlg::ResetRememberedSettings();
  }
  void TearDown() override {
    guru_ = nullptr;  // the view ends its guru
    SmoothWizardTest::TearDown();
  }
  // Handles what is waiting in the queue and returns once it is empty, without blocking. The test
  // looks at the globals and the dialog's result only after this.
  static void Pump() {
    MSG msg{};
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
};

TEST_F(SmoothCommandTest, CommandWizardAndDialogSmoothTheSelectedColumns) {
  auto* view = dynamic_cast<KRQVDWClientItemView*>(view_);
  ASSERT_NE(view, nullptr);
  RECT selection{0, 0, 1, 3};
  view->SetSelection(&selection);
  view->OnSmooth2D();
  auto* guru = dynamic_cast<KColWizSmoothGuru*>(gColumnGuru);
  auto* wizard = dynamic_cast<KSmoothWizard*>(gColumnWizard);
  ASSERT_NE(guru, nullptr);
  ASSERT_NE(wizard, nullptr);
  EXPECT_EQ(guru->inputColumns, (std::vector<LONG>{0, 1}));
  // The dialog's answers are set up before Finish, because the dialog opens and closes during OnOK
  // or the pumping that follows.
  driver_.Dialog("Smooth 2D Data").Set(CSmoothDlg::kMethod, "Running Average").Set(CSmoothDlg::kProportion, "1").Press(IDOK);
  wizard->OnOK();
  Pump();
  EXPECT_EQ(gColumnGuru, nullptr);
  EXPECT_EQ(gColumnWizard, nullptr);
  ASSERT_FALSE(driver_.dialogs().empty());
  EXPECT_EQ(driver_.dialogs().back().result, IDOK);
  // The grid went to the first empty columns: the mean of y everywhere.
  EXPECT_EQ(Title(3), "XSmooth");
  // Columns 0 to 2 hold data, so the first empty ones are 3 for the grid's x and 4 for its y.
  EXPECT_EQ(Title(4), "YSmooth");
  EXPECT_EQ(table_->GetColumnLength(4), 101);
  const std::vector<double> smoothed = Numbers(4);
  // A proportion of 1 averages over all four points: (1 + 3 + 2 + 4) / 4 = 2.5, at both ends of
  // the grid alike.
  EXPECT_DOUBLE_EQ(smoothed.front(), 2.5);
  EXPECT_DOUBLE_EQ(smoothed.back(), 2.5);
}

}  // namespace
