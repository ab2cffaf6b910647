// The shared column wizard over a guru: picks from the worksheet's selection
// by the guru's pattern, the column combo and the role list, removing a
// role's column, and how Finish, Cancel and a closing worksheet end it.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "equations/ploteq/CQuickTransforms.h"
#include "tests/wizards/wizard_fixture.h"
#include "tests/worksheet/null_guru.h"
#include "wizards/framework/KColWizard.h"

namespace {

// One column page (layout 2) with roles "R1: ", "R2: "...; it keeps the
// picked columns.
class RoleGuru : public NullGuru {
 public:
  explicit RoleGuru(int maxColumns, int pattern = 0) : maxColumns_(maxColumns), pattern_(pattern) {
    m_nPage = kGuruPageColumns;
  }
  int GetKind() override { return kind; }
  int GetSelectionPattern() override { return pattern_; }
  int Finish() override { return finishes; }
  int TakesInitialSelection() override { return 1; }
  void GetTitle(CString& title) override { title = "Role Test"; }
  int GetPageLayout(int) override { return kLayoutColumns; }
  void GetPrompts(CString& p1, CString& p2, CString& p3, int) override { p1 = p2 = p3 = ""; }
  void GetRoleName(CString& name, int position) override { name = ("R" + std::to_string(position) + ": ").c_str(); }
  BOOL CanFinish() override { return canFinish; }
  BOOL CanCancel() override { return canCancel; }
  int GetMinColumns() override { return 1; }
  int GetMaxColumns() override { return maxColumns_; }
  void FillColumnCombo(CComboBox*) override { m_pWizard->ListWorksheetColumns(); }
  void FillColumnList(KExtendedListBox* list) override {
    list->ResetContent();
    for (size_t i = 0; i < columns.size(); ++i) {
      CString title, name;
      m_pWizard->GetColumnTitle(title, columns[i]);
      GetRoleName(name, static_cast<int>(i) + 1);
      const int row = list->AddString(name + title);
      list->SetItemData(row, static_cast<DWORD_PTR>(columns[i]));
    }
  }
  void ReadColumnList(KExtendedListBox* list) override {
    columns.clear();
    for (int i = 0; i < list->GetCount(); ++i)
      if (static_cast<LONG>(list->GetItemData(i)) != kColumnUnassigned)
        columns.push_back(static_cast<LONG>(list->GetItemData(i)));
  }
  void GetPageBitmap(HBITMAP* bitmap, LONG) override { *bitmap = nullptr; }
  void GetInstruction(CString& text, LONG) override { text = "Pick"; }
  void GetPageTitle(CString& text, LONG) override { text = "Columns"; }

  std::vector<LONG> columns;
  int kind = 2;
  int finishes = 1;
  BOOL canFinish = TRUE;
  BOOL canCancel = TRUE;

 private:
  int maxColumns_;
  int pattern_;
};

class ColumnWizard : public wizards_test::WizardTest {
 protected:
  // The guru and its wizard on the view, as a launch command makes them.
  KColWizard* Open(RoleGuru* guru) {
    gColumnGuru = guru;
    auto* wizard = static_cast<KColWizard*>(KColWizard::Open(view_, guru));
    gColumnWizard = wizard;
    return wizard;
  }
  static std::vector<std::string> Rows(KColWizard* wizard) {
    std::vector<std::string> rows;
    for (int i = 0; i < wizard->m_columnList.GetCount(); ++i) {
      CString text;
      wizard->m_columnList.GetText(i, text);
      rows.emplace_back(static_cast<const char*>(text));
    }
    return rows;
  }
  // A click on an item of the column combo's dropped list.
  static void ChooseInDroppedList(KColWizard* wizard, int index) {
    HWND combo = wizard->m_columnCombo.GetSafeHwnd();
    ::SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
    ::SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    ::SendMessageA(combo, WM_KEYDOWN, VK_RETURN, 0);
  }
  // A key pressed in the window as the message loop hands it over.
  static BOOL DialogKey(KColWizard* wizard, WPARAM key) {
    MSG msg{::GetFocus(), WM_KEYDOWN, key, 1, 0, {}};
    return ::IsDialogMessageA(wizard->m_hWnd, &msg);
  }
  // Clicks in the sheet after the first visit of the column page.
  void PickAgain(KColWizard* wizard, LONG c1, LONG r1, LONG c2, LONG r2) {
    Select(c1, r1, c2, r2);
    wizard->PickSheetSelection();
  }
};

TEST_F(ColumnWizard, SheetSelectionsFillRolesInThePatternsOrder) {
  FillColumns(6);
  struct Case {
    int pattern;
    LONG from, to;
    std::vector<LONG> expected;
  } cases[] = {
      {0, 5, 2, {5, 4, 3, 2}},     // a selection started at column 5 walks left
      {0, 1, 3, {1, 2, 3}},
      {2, 2, 5, {2, 3, 4, 5}},
      {2, 5, 2, {5, 4, 2, 3}},     // the reversed order is not the mirror
      {2, 2, 3, {2, 3}},           // too narrow for the pattern: walked
      {1, 1, 4, {1, 4}},
      {3, 5, 2, {5, 2, 4}},
      {3, 0, 2, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    auto* guru = new RoleGuru(4, c.pattern);
    Select(0, 0, 0, 0);  // one cell: the first visit takes nothing
    KColWizard* wizard = Open(guru);
    ASSERT_NE(wizard, nullptr);
    EXPECT_TRUE(guru->columns.empty());
    PickAgain(wizard, c.from, 0, c.to, 2);
    EXPECT_EQ(guru->columns, c.expected) << "pattern " << c.pattern << " from " << c.from << " to " << c.to;
    wizard->DestroyWindow();
    delete gColumnGuru;
    gColumnGuru = nullptr;
  }
}

TEST_F(ColumnWizard, TheFirstVisitTakesASelectionAndASingleCellLaterPicksItsWholeColumn) {
  FillColumns(4);
  auto* guru = new RoleGuru(3);
  Select(1, 0, 2, 1);
  KColWizard* wizard = Open(guru);
  ASSERT_NE(wizard, nullptr);
  EXPECT_EQ(guru->columns, (std::vector<LONG>{1, 2}));
  EXPECT_EQ(Rows(wizard), (std::vector<std::string>{"R1: C2", "R2: C3", "R3: "}));
  EXPECT_EQ(wizard->m_columnList.GetRowValue1(0), 0);
  EXPECT_EQ(wizard->m_columnList.GetRowValue2(1), 1);

  PickAgain(wizard, 3, 2, 3, 2);
  EXPECT_EQ(guru->columns, (std::vector<LONG>{1, 2, 3}));
  EXPECT_EQ(wizard->m_columnList.GetRowValue1(2), 0);
  EXPECT_EQ(wizard->m_columnList.GetRowValue2(2), kPickWholeColumnLastRow);
}

// Return presses Next while the wizard cannot finish yet, Finish once it can.
TEST_F(ColumnWizard, ReturnGoesToNextWhileFinishIsGreyed) {
  struct TwoPages : RoleGuru {
    using RoleGuru::RoleGuru;
    int NextPage() override { return kGuruPageColumns + 1; }
  };
  FillColumns(2);
  auto* guru = new TwoPages(2);
  guru->canFinish = FALSE;
  KColWizard* wizard = Open(guru);
  ASSERT_NE(wizard, nullptr);
  auto defaultButton = [&] { return LOWORD(::SendMessageA(wizard->m_hWnd, DM_GETDEFID, 0, 0)); };
  EXPECT_EQ(defaultButton(), KBaseWizardDialog::kNext);
  guru->canFinish = TRUE;
  wizard->RefreshPage();
  EXPECT_EQ(defaultButton(), IDOK);
}

// Tab and Shift+Tab go through the column page as it reads: the column
// combo box, the roles, then the buttons at the foot from left to right.
TEST_F(ColumnWizard, TabGoesThroughThePageThenTheButtonsAtTheFoot) {
  FillColumns(2);
  KColWizard* wizard = Open(new RoleGuru(2));
  ASSERT_NE(wizard, nullptr);
  std::vector<int> expected;
  for (int id : {static_cast<int>(KBaseWizardDialog::kColumnCombo), static_cast<int>(KBaseWizardDialog::kColumnList),
                 static_cast<int>(KBaseWizardDialog::kHelpButton), IDCANCEL, static_cast<int>(KBaseWizardDialog::kBack),
                 static_cast<int>(KBaseWizardDialog::kNext), IDOK})
    if (HWND c = ::GetDlgItem(wizard->m_hWnd, id); c && ::IsWindowEnabled(c) && ::IsWindowVisible(c))
      expected.push_back(id);
  ASSERT_GE(expected.size(), 3u);
  for (BOOL back : {FALSE, TRUE}) {
    std::vector<int> seen;
    HWND first = ::GetDlgItem(wizard->m_hWnd, back ? expected.back() : expected.front());
    HWND at = first;
    do {
      seen.push_back(::GetDlgCtrlID(at));
      at = ::GetNextDlgTabItem(wizard->m_hWnd, at, back);
    } while (at && at != first && seen.size() < 20);
    if (back) std::reverse(seen.begin(), seen.end());
    EXPECT_EQ(seen, expected) << (back ? "Shift+Tab" : "Tab");
  }
  wizard->DestroyWindow();
}

TEST_F(ColumnWizard, ChoosingTheRolesOwnColumnChangesNothing) {
  FillColumns(3);
  auto* guru = new RoleGuru(3);
  Select(0, 0, 1, 2);
  KColWizard* wizard = Open(guru);
  ASSERT_NE(wizard, nullptr);
  wizard->m_columnList.SetCurSel(0);
  wizard->OnColumnListSelChange();
  EXPECT_EQ(wizard->GetCurrentRole(), 1);
  wizard->m_columnCombo.SetCurSel(0);  // C1, the first role's column
  wizard->OnColumnComboSelEndOk();
  EXPECT_EQ(wizard->m_columnList.GetCurSel(), 0);
  EXPECT_EQ(guru->columns, (std::vector<LONG>{0, 1}));

  ChooseInDroppedList(wizard, 2);  // C3 replaces C1
  EXPECT_EQ(guru->columns, (std::vector<LONG>{2, 1}));
  EXPECT_EQ(wizard->m_columnList.GetCurSel(), 1) << "the next role is selected";
}

// The arrows in the closed column combo go through the columns and give the
// selected role none of those passed: the column shown is taken by Return
// (the next role selected and the focus in the roles, as after a click in
// the dropped list), by the focus leaving the combo, by Next or by Finish.
// Without a column shown, Return is the dialog's.
TEST_F(ColumnWizard, ArrowsInTheClosedColumnComboShowAColumnThatReturnTheFocusOrNextTakes) {
  FillColumns(4);
  auto* guru = new RoleGuru(3);
  Select(0, 0, 0, 0);  // one cell: the first visit takes nothing
  KColWizard* wizard = Open(guru);
  ASSERT_NE(wizard, nullptr);
  HWND combo = wizard->m_columnCombo.GetSafeHwnd();
  HWND roles = wizard->m_columnList.GetSafeHwnd();
  HWND cancel = ::GetDlgItem(wizard->m_hWnd, IDCANCEL);
  auto firstRole = [guru]() -> LONG { return guru->columns.empty() ? -1 : guru->columns[0]; };
  struct Case {
    const char* how;
    LONG column;
    std::function<void()> take;
    HWND focus;  // after the column is taken; null: not checked
  };
  const Case cases[] = {
      {"Return", 2, [&] { EXPECT_TRUE(DialogKey(wizard, VK_RETURN)); }, roles},
      {"the focus leaving", 1, [&] { ::SetFocus(cancel); }, cancel},
      {"Next", 3, [&] { ::SendMessageA(wizard->m_hWnd, WM_COMMAND, KBaseWizardDialog::kNext, 0); }, nullptr},
      {"Tab, then Return with nothing shown", 0,
       [&] {
         EXPECT_TRUE(DialogKey(wizard, VK_TAB));
         EXPECT_EQ(firstRole(), 0) << "taken as the focus left";
         ::SetFocus(combo);
         MSG enter{combo, WM_KEYDOWN, VK_RETURN, 1, 0, {}};
         EXPECT_EQ(::SendMessageA(wizard->m_hWnd, platform::DialogKeyMessage(), 0, reinterpret_cast<LPARAM>(&enter)), 0)
             << "nothing shown: Return is the dialog's";
       },
       combo},
      {"Finish", 2, [&] { wizard->OnOK(); }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    ASSERT_TRUE(::IsWindow(combo));
    wizard->m_columnList.SetCurSel(0);
    wizard->OnColumnListSelChange();
    ::SetFocus(combo);
    const LONG before = firstRole();
    // Through every column to the one wanted.
    for (WPARAM vk : {VK_END, VK_UP, VK_UP, VK_UP}) ::SendMessageA(combo, WM_KEYDOWN, vk, 0);
    for (LONG i = 0; i < c.column; ++i) ::SendMessageA(combo, WM_KEYDOWN, VK_DOWN, 0);
    ASSERT_EQ(static_cast<LONG>(wizard->m_columnCombo.GetItemData(wizard->m_columnCombo.GetCurSel())), c.column);
    EXPECT_EQ(firstRole(), before) << "only shown";
    EXPECT_EQ(::GetFocus(), combo);
    c.take();
    EXPECT_EQ(firstRole(), c.column);
    if (c.focus) {
      EXPECT_EQ(::GetFocus(), c.focus);
    }
  }
  EXPECT_FALSE(::IsWindow(combo)) << "finished";
}

TEST_F(ColumnWizard, RemovingFromAFullListLeavesOneEmptySlotAndRenamesTheRoles) {
  FillColumns(3);
  auto* guru = new RoleGuru(3);
  Select(0, 0, 2, 2);
  KColWizard* wizard = Open(guru);
  ASSERT_NE(wizard, nullptr);
  EXPECT_EQ(Rows(wizard), (std::vector<std::string>{"R1: C1", "R2: C2", "R3: C3"}));
  // The page filled again (as on coming back to it) shows the selected
  // role's column in the combo.
  wizard->ChangePage(0);
  ASSERT_EQ(wizard->m_columnList.GetCurSel(), 2);
  ASSERT_GE(wizard->m_columnCombo.GetCurSel(), 0);
  EXPECT_EQ(wizard->m_columnCombo.GetItemData(wizard->m_columnCombo.GetCurSel()), 2u);
  wizard->m_columnList.SetCurSel(0);
  view_->SendMessage(WM_KR_GURU_REMOVE_COLUMN, 0, 0);  // Delete released in the sheet
  EXPECT_EQ(guru->columns, (std::vector<LONG>{1, 2}));
  EXPECT_EQ(Rows(wizard), (std::vector<std::string>{"R1: C2", "R2: C3", "R3: "}));
  EXPECT_EQ(static_cast<LONG>(wizard->m_columnList.GetItemData(2)), kColumnUnassigned);
  EXPECT_EQ(wizard->m_columnCombo.GetCurSel(), -1) << "the empty role shows no column";
}

TEST_F(ColumnWizard, FinishAndCancelPostOnlyWhenTheGuruAgrees) {
  FillColumns(2);
  auto* guru = new RoleGuru(2);
  Select(0, 0, 1, 2);
  KColWizard* wizard = Open(guru);
  ASSERT_NE(wizard, nullptr);

  guru->canCancel = FALSE;
  wizard->SendMessage(WM_COMMAND, IDCANCEL, 0);
  guru->canFinish = FALSE;
  wizard->SendMessage(WM_COMMAND, IDOK, 0);
  guru->canFinish = TRUE;
  guru->finishes = 0;
  wizard->SendMessage(WM_COMMAND, IDOK, 0);
  Pump();
  EXPECT_EQ(gColumnWizard, wizard) << "still open";
  EXPECT_EQ(gColumnGuru, guru);

  // Finish: 1225 reaches the view, which ends the guru (no finisher for kind 2).
  guru->finishes = 1;
  wizard->SendMessage(WM_COMMAND, IDOK, 0);
  EXPECT_EQ(gColumnWizard, nullptr);
  EXPECT_EQ(gColumnGuru, guru) << "the view ends it when the message arrives";
  Pump();
  EXPECT_EQ(gColumnGuru, nullptr);
}

TEST_F(ColumnWizard, AWizardWhoseWorksheetClosesGoesWithoutPosting) {
  FillColumns(2);
  auto* guru = new RoleGuru(2);
  KColWizard* wizard = Open(guru);
  ASSERT_NE(wizard, nullptr);
  worksheet_->CloseView();
  EXPECT_EQ(gColumnWizard, nullptr);
  EXPECT_EQ(gColumnGuru, nullptr);
  Pump();
}

TEST_F(ColumnWizard, AnEmptyWorksheetIsSaidButTheWizardOpens) {
  driver_.Answer(IDOK);
  KColWizard* wizard = Open(new RoleGuru(2));
  ASSERT_NE(wizard, nullptr);
  ASSERT_EQ(driver_.boxes().size(), 1u);
  EXPECT_EQ(driver_.boxes()[0].caption, "No Data");
  EXPECT_EQ(driver_.boxes()[0].text, "There is no data in your worksheet.");
  EXPECT_EQ(gColumnWizard, wizard);
  CString title;
  wizard->GetWindowText(title);
  EXPECT_STREQ(title, "Role Test");
  // A guru with one page: Next and Back are disabled, and no move leaves it.
  EXPECT_FALSE(::IsWindowEnabled(wizard->GetDlgItem(KBaseWizardDialog::kNext)->GetSafeHwnd()));
  EXPECT_FALSE(::IsWindowEnabled(wizard->GetDlgItem(KBaseWizardDialog::kBack)->GetSafeHwnd()));
  for (int step : {0, 1, -1}) {
    wizard->GetGuru()->MovePage(step);
    EXPECT_EQ(wizard->GetGuru()->GetPage(), kGuruPageColumns) << step;
  }
}

TEST_F(ColumnWizard, RowValuesBelongToRowsThatExist) {
  FillColumns(2);
  KColWizard* wizard = Open(new RoleGuru(2));
  ASSERT_NE(wizard, nullptr);
  KExtendedListBox& list = wizard->m_columnList;
  list.ResetContent();
  EXPECT_EQ(list.SetRowValue1(0, 5), -1) << "no row yet";
  list.AddString("R1: C1");
  EXPECT_EQ(list.GetRowValue1(0), 0) << "nothing stored";
  EXPECT_EQ(list.SetRowValue1(0, 5), 0);
  EXPECT_EQ(list.SetRowValue2(0, 9), 0);
  EXPECT_EQ(list.GetRowValue1(0), 5);
  EXPECT_EQ(list.GetRowValue2(0), 9);
  EXPECT_EQ(list.GetRowValue2(1), 0);
  EXPECT_EQ(list.SetRowValue2(-1, 1), -1);
}

}  // namespace

namespace {

using DataView = wizards_test::WizardTest;

TEST_F(DataView, AWholeColumnPickReadsTheColumnToItsEnd) {
  FillColumns(1, 3);
  LONG count = -1;
  KCellValue* cells = view_->ReadColumnCells(0, 1, kPickWholeColumnLastRow, &count);
  ASSERT_NE(cells, nullptr);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(cells[1].GetDouble(), 2);
  delete[] cells;
}

}  // namespace

namespace {

// Add Axis comes as message 1227 from the page, whose command stays enabled
// while other windows are open: it starts nothing while a quick transform or
// the Graph Wizard is open.
TEST_F(ColumnWizard, AddAxisFromThePageWaitsForTheOpenPickerOrGraphWizard) {
  const KColumnWizardHooks saved = ColumnWizardHooks();
  RegisterGuruCommand(kGuruCommandAddAxis, [](const KGuruStart&) -> KColWizGuru* { return new RoleGuru(2); },
                      &KColWizard::Open);
  CQuickTransforms* transform = CQuickTransforms::Open(view_);
  ASSERT_NE(transform, nullptr);
  view_->SendMessage(WM_KR_GRAPH_STYLE, 4, 2000);
  EXPECT_EQ(gColumnGuru, nullptr);
  EXPECT_EQ(gColumnWizard, nullptr);
  transform->DestroyWindow();
  Pump();

  CWnd sheet;
  gGraphWizardSheet = &sheet;
  view_->SendMessage(WM_KR_GRAPH_STYLE, 4, 2000);
  gGraphWizardSheet = nullptr;
  EXPECT_EQ(gColumnGuru, nullptr);
  EXPECT_EQ(gColumnWizard, nullptr);

  view_->SendMessage(WM_KR_GRAPH_STYLE, 4, 2000);
  EXPECT_NE(gColumnWizard, nullptr) << "with nothing open it starts";
  ColumnWizardHooks() = saved;
}

}  // namespace
