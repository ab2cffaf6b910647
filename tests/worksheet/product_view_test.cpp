// The product's worksheet window: Select All, Column and Row Titles, the
// Regression Wizard from its command and from an equation item opened while
// the worksheet is current, and the wizard command's enablement.
#include <utility>
#include <vector>

#include "equations/KFitDocItem.h"
#include "equations/KFitGuru.h"
#include "equations/KFitWizard.h"
#include "equations/KNonLinearFit.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNotebookHost.h"
#include "recorder/CRecorder.h"
#include "tests/worksheet/item_fixture.h"
#include "worksheet/KRQVDWClientItemView.h"

namespace {

// Opens the Regression Wizard as the application does, noting each request.
struct WizardHost : KNotebookHost {
  // The request is noted before the wizard is tried, so an opening that fails is counted too. The
  // item is passed on only after OpenWizard succeeded and only when there is one: the menu command
  // comes with a null item and gets the wizard without an equation.
  BOOL RunCurveFitEngine(CView* view, KItem* fitItem) override {
    requests.emplace_back(view, fitItem);
    if (!fit.OpenWizard(view, nullptr)) return FALSE;
    if (fitItem && gColumnWizard) gColumnWizard->OnItemOpened(NBE_CURVE_FIT, fitItem);
    return TRUE;
  }
  KNonLinearFit fit;
  std::vector<std::pair<CView*, KItem*>> requests;
};

// Keeps the last value given to Enable. It starts at -1, so a command whose state was never set
// matches neither TRUE nor FALSE.
struct Enablement : CCmdUI {
  void Enable(BOOL on) override { enabled = on; }
  int enabled = -1;
};

struct Picker : KModelessPicker {};

class ProductView : public worksheet_test::WorksheetItemTest {
 protected:
  // Chosen in the constructor, which runs before SetUp, so the base fixture already has the class
  // when its own SetUp runs. The cast of view_ relies on it.
  ProductView() { viewClass_ = RUNTIME_CLASS(KRQVDWClientItemView); }
  void SetUp() override {
    // Installed before the base SetUp and removed after the base TearDown, so the host is there
    // for all that the base fixture does.
    SetNotebookHost(&host_);
    WorksheetItemTest::SetUp();
    // A static local is initialised once per process, however many tests run; the comma expression
    // only gives it a value.
    static const bool resources = (RegisterEquationResources(GetModuleHandleA(nullptr)), true);
    (void)resources;
    // Needed for each test, since TearDown takes the curve-fit factory out again.
    RegisterEquationItems();
    view_ = dynamic_cast<KRQVDWClientItemView*>(worksheet_->GetWorksheetView());
    ASSERT_NE(view_, nullptr);
  }
  void TearDown() override {
    // A test that stopped at a failed assertion can leave the wizard open; it goes first, while
    // the document and view still exist.
    if (auto* wizard = Wizard()) wizard->DestroyWindow();
    KNotebookDoc::RegisterItemFactory(NBE_CURVE_FIT, nullptr);
    WorksheetItemTest::TearDown();
    SetActiveRecorder(nullptr);
    SetNotebookHost(nullptr);
  }

  // The cast is unchecked and holds only while the open wizard is a KFitWizard; with none open the
  // result is null.
  static KFitWizard* Wizard() { return static_cast<KFitWizard*>(GetCurrentColumnWizard()); }
  int Enabled(UINT id) {
    Enablement ui;
    ui.m_nID = id;
    ui.DoUpdate(view_, TRUE);
    return ui.enabled;
  }
  // Handles what is queued, including messages posted meanwhile, and returns once the queue is
  // empty instead of waiting.
  static void Pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  }
  // Takes the column first, whereas SetActiveCell takes the row first. The cast keeps characters
  // above 127 from being sign-extended, and Return ends the entry.
  void Type(LONG column, LONG row, const char* text) {
    view_->SetActiveCell(row, column);
    for (const char* c = text; *c; ++c) view_->SendMessage(WM_CHAR, static_cast<unsigned char>(*c), 0);
    view_->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
  }

  WizardHost host_;
  KRQVDWClientItemView* view_ = nullptr;
};

TEST_F(ProductView, SelectAllSelectsTheUsedRangeAndIsRecorded) {
  Type(2, 4, "7");
  Type(0, 1, "x");
  // Moved off the typed cells, so the selection found below can't be one left by typing.
  view_->SetActiveCell(3, 1);
  CRecorder recorder;
  recorder.m_bRecording = 1;
  SetActiveRecorder(&recorder);
  view_->SendMessage(WM_COMMAND, ID_EDIT_SELECT_ALL, 0);
  SetActiveRecorder(nullptr);
  RECT selection{};
  view_->GetSelection(&selection);
  // The selection starts at the origin although row 0 is empty; its far corner, column 2 and row
  // 4, is the cell holding "7".
  EXPECT_EQ(selection.left, 0);
  EXPECT_EQ(selection.top, 0);
  EXPECT_EQ(selection.right, 2);
  EXPECT_EQ(selection.bottom, 4);
  EXPECT_EQ(recorder.m_strText, "ActiveDocument.CurrentItem.SelectAll\r\n");
  EXPECT_EQ(Enabled(ID_WKS_FORMAT_CELLS), TRUE);
}

TEST_F(ProductView, ColumnAndRowTitlesRenameTheCurrentColumn) {
  view_->SetActiveCell(0, 1);
  // The answers are queued first, because SendMessage returns only after the command has run its
  // dialog.
  driver_.Dialog("Column and Row Titles").Set(GRIDDLG_TITLE_COLUMN, "Dose").Press(IDOK);
  view_->SendMessage(WM_COMMAND, ID_WKS_COLUMN_ROW_TITLES, 0);
  char title[GRID_TITLE_CHARS] = {};
  GridGetColumnTitle(worksheet_->GetDataHandle(), 1, title);
  EXPECT_STREQ(title, "Dose");
}

TEST_F(ProductView, RegressionWizardCommandOpensTheWizardOnceAndIsDisabledWhileItIsOpen) {
  EXPECT_EQ(Enabled(ID_WKS_REGRESSION_WIZARD), TRUE);
  // The modeless picker holds the worksheet: the command does nothing.
  Picker picker;
  gModelessPicker = &picker;
  view_->SendMessage(WM_COMMAND, ID_WKS_REGRESSION_WIZARD, 0);
  EXPECT_EQ(Enabled(ID_WKS_REGRESSION_WIZARD), FALSE);
  // Cleared before the command is tried again, and before the local picker goes out of scope.
  gModelessPicker = nullptr;
  EXPECT_TRUE(host_.requests.empty());

  view_->SendMessage(WM_COMMAND, ID_WKS_REGRESSION_WIZARD, 0);
  ASSERT_EQ(host_.requests.size(), 1u);
  // The casts give the pair the element types of requests; a bare nullptr would be deduced as
  // nullptr_t.
  EXPECT_EQ(host_.requests[0], std::make_pair(static_cast<CView*>(view_), static_cast<KItem*>(nullptr)));
  ASSERT_NE(Wizard(), nullptr);
  EXPECT_TRUE(IsWindowVisible(Wizard()->GetSafeHwnd()));
  EXPECT_EQ(Enabled(ID_WKS_REGRESSION_WIZARD), FALSE);

  // Cancel closes it and the command is offered again.
  Wizard()->SendMessage(WM_COMMAND, IDCANCEL, 0);
  Pump();
  EXPECT_EQ(Wizard(), nullptr);
  EXPECT_EQ(gColumnWizard, nullptr);
  EXPECT_EQ(Enabled(ID_WKS_REGRESSION_WIZARD), TRUE);
}

TEST_F(ProductView, AnEquationOpenedWhileTheWorksheetIsCurrentStartsTheWizardOnIt) {
  KFitDocItem* made = nullptr;
  ASSERT_TRUE(CreateFitItem(doc_.get(), "Line", nullptr, TRUE, &made));
  made->SetText("[Variables]\r\nx = col(1)\r\ny = col(2)\r\n[Initial Parameters]\r\na = 1\r\n"
                "[Equation]\r\nf = a*x\r\nfit f to y\r\n");
  made->SetModified(TRUE);
  // Closing with TRUE keeps the text in the notebook, so OpenEntry below can read it back; made
  // isn't used after this.
  made->Close(TRUE);
  doc_->SetCurrentItem(worksheet_, TRUE);
  ASSERT_EQ(doc_->GetCurrentPageItem(), nullptr);

  KItem* opened = nullptr;
  ASSERT_TRUE(doc_->OpenEntry(doc_->FindEntry("Line"), &opened, TRUE));
  ASSERT_NE(opened, nullptr);
  EXPECT_TRUE(host_.requests.empty()) << "the worksheet's window starts it from its queue";
  Pump();
  ASSERT_EQ(host_.requests.size(), 1u);
  EXPECT_EQ(host_.requests[0], std::make_pair(static_cast<CView*>(view_), opened));
  ASSERT_NE(Wizard(), nullptr);
  EXPECT_EQ(GetCurrentColumnGuru()->GetEquationItem(), opened);

  // The wizard closes the item with it; a message naming the closed item
  // is left alone.
  Wizard()->DestroyWindow();
  ASSERT_EQ(doc_->FindItem("Line"), nullptr);
  // The stale pointer is only sent as a value here. The count staying at 1 shows that no second
  // start was requested.
  view_->PostMessage(WM_KR_START_REGRESSION, 0, reinterpret_cast<LPARAM>(opened));
  Pump();
  EXPECT_EQ(host_.requests.size(), 1u);
  EXPECT_EQ(Wizard(), nullptr);
}

}  // namespace
