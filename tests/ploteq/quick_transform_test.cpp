// The Quick Transform dialog over a worksheet: a run writes the cells, both
// sides' histories go to the settings file, and the runs are recorded as
// one QuickTransform block when the dialog closes.
#include "equations/ploteq/CQuickTransforms.h"
#include "equations/ploteq/KFunctionEntry.h"
#include "foundation/Settings.h"
#include "recorder/CRecorder.h"
#include "tests/ploteq/ploteq_fixture.h"

namespace {

using ploteq_test::PlotTest;

class QuickTransform : public PlotTest {
 protected:
  CQuickTransforms* OpenDialog() {
    auto* view = dynamic_cast<KPickeeView*>(worksheet_->GetView());
    CQuickTransforms* dialog = CQuickTransforms::Open(view);
    EXPECT_NE(dialog, nullptr);
    return dialog;
  }
  static void Run(CQuickTransforms* dialog, const char* left, const char* right) {
    ::SetWindowTextA(::GetDlgItem(dialog->GetSafeHwnd(), CQuickTransforms::kLeft), left);
    ::SetWindowTextA(::GetDlgItem(dialog->GetSafeHwnd(), CQuickTransforms::kRight), right);
    dialog->SendMessage(WM_COMMAND, IDOK, 0);
  }
  static std::string Setting(const char* section, int n) {
    char key[16], value[256] = {};
    std::snprintf(key, sizeof key, "TF_%d", n);
    GetIniString(section, key, "", value, sizeof value);
    return value;
  }
};

TEST_F(QuickTransform, RunsKeepOneHistoryEntryEachAndAreRecordedOnClose) {
  WriteIniString("QuickTransforms RHS", "TF_1", "D.col(1)*2");
  WriteIniString("QuickTransforms RHS", "TF_2", "R");
  CRecorder recorder;
  recorder.m_bRecording = 1;
  SetActiveRecorder(&recorder);
  CQuickTransforms::SetUnits(1);
  CQuickTransforms* dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(IsNoWizardOpen());
  HWND right = ::GetDlgItem(dialog->GetSafeHwnd(), CQuickTransforms::kRight);
  EXPECT_EQ(::SendMessageA(right, CB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(::SendMessageA(right, CB_GETITEMDATA, 0, 0), 0);  // "D.": degrees
  Run(dialog, "col(2)", "data(1,4)");
  Run(dialog, "col(2)", "data(1,4)");
  EXPECT_EQ(Cell(3, 1), 4.0);
  EXPECT_EQ(Setting("QuickTransforms RHS", 1), "R.data(1,4)");
  EXPECT_EQ(Setting("QuickTransforms RHS", 2), "D.col(1)*2");
  EXPECT_EQ(Setting("QuickTransforms LHS", 1), "col(2)");
  EXPECT_EQ(Setting("QuickTransforms LHS", 2), "");
  dialog->SendMessage(WM_COMMAND, IDCANCEL, 0);
  EXPECT_EQ(CQuickTransforms::Current(), nullptr);
  EXPECT_TRUE(IsNoWizardOpen());
  SetActiveRecorder(nullptr);
  EXPECT_EQ(recorder.m_strText,
            "Dim QuickTransform As Object\r\n"
            "Set QuickTransform = ActiveDocument.NotebookItems.Add(CT_TRANSFORM)\r\n"
            "QuickTransform.Open\r\n"
            "QuickTransform.Text = \"col(2)=data(1,4)\"\r\n"
            "QuickTransform.TrigUnit = 0\r\n"
            "QuickTransform.Execute\r\n"
            "QuickTransform.Text = \"col(2)=data(1,4)\"\r\n"
            "QuickTransform.TrigUnit = 0\r\n"
            "QuickTransform.Execute\r\n"
            "QuickTransform.Close(False)\r\n");
}

// Each entry keeps the angle units it ran in through the settings file:
// reopened, picking an entry takes its units (grads were read back as
// radians).
TEST_F(QuickTransform, HistoryKeepsEachEntrysAngleUnits) {
  CQuickTransforms* dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  const char* prefixes[3] = {"D.", "R.", "G."};
  for (int units : {1, 0, 2}) {
    CQuickTransforms::SetUnits(units);
    Run(dialog, "col(1)", ("data(1,2)*" + std::to_string(units)).c_str());
    EXPECT_EQ(Setting("QuickTransforms RHS", 1), std::string(prefixes[units]) + "data(1,2)*" + std::to_string(units));
  }
  dialog->SendMessage(WM_COMMAND, IDCANCEL, 0);
  CQuickTransforms::SetUnits(0);
  dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  HWND right = ::GetDlgItem(dialog->GetSafeHwnd(), CQuickTransforms::kRight);
  const int expected[3] = {2, 0, 1};
  for (int at = 0; at < 3; ++at) {
    ::SendMessageA(right, CB_SETCURSEL, at, 0);
    dialog->SendMessage(WM_COMMAND, MAKEWPARAM(CQuickTransforms::kRight, CBN_SELCHANGE), reinterpret_cast<LPARAM>(right));
    EXPECT_EQ(CQuickTransforms::GetUnits(), expected[at]) << at;
  }
  // 100 grads are a right angle.
  Run(dialog, "col(3)", "sin(100)");
  EXPECT_NEAR(Cell(0, 2), std::sin(100.0), 1e-12);  // radians, the entry picked last
  ::SendMessageA(right, CB_SETCURSEL, 1, 0);  // the entry run in grads, below the new one
  dialog->SendMessage(WM_COMMAND, MAKEWPARAM(CQuickTransforms::kRight, CBN_SELCHANGE), reinterpret_cast<LPARAM>(right));
  Run(dialog, "col(3)", "sin(100)");
  EXPECT_NEAR(Cell(0, 2), 1.0, 1e-12);
  dialog->SendMessage(WM_COMMAND, IDCANCEL, 0);
}

TEST_F(QuickTransform, KeepsTheTenMostRecentEntries) {
  CQuickTransforms::SetUnits(0);
  CQuickTransforms* dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  for (int i = 1; i <= 11; ++i) Run(dialog, "col(1)", ("data(1," + std::to_string(i) + ")").c_str());
  EXPECT_EQ(Setting("QuickTransforms RHS", 1), "D.data(1,11)");
  EXPECT_EQ(Setting("QuickTransforms RHS", 10), "D.data(1,2)");
  EXPECT_EQ(Setting("QuickTransforms RHS", 11), "");
  // A failing run changes no history.
  Run(dialog, "col(1)", "data(1,");
  EXPECT_EQ(Setting("QuickTransforms RHS", 1), "D.data(1,11)");
  dialog->SendMessage(WM_COMMAND, IDCANCEL, 0);
}

TEST_F(QuickTransform, PaletteFunctionsGoWhereTheFocusWas) {
  CQuickTransforms* dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  HWND left = ::GetWindow(::GetDlgItem(dialog->GetSafeHwnd(), CQuickTransforms::kLeft), GW_CHILD);
  HWND right = ::GetWindow(::GetDlgItem(dialog->GetSafeHwnd(), CQuickTransforms::kRight), GW_CHILD);
  ASSERT_NE(right, nullptr);
  ::SetFocus(right);
  ::SetWindowTextA(right, "2*");
  ::SendMessageA(right, EM_SETSEL, 2, 2);
  ::SetFocus(left);
  ::SetWindowTextA(left, "col(3)");
  EXPECT_TRUE(function_entry::InsertPaletteFunction("col"));
  char text[64] = {};
  ::GetWindowTextA(left, text, sizeof text);
  EXPECT_STREQ(text, "col(?)");  // the left side is replaced whole
  ::SetFocus(right);
  EXPECT_TRUE(function_entry::InsertPaletteFunction("abs"));
  ::GetWindowTextA(right, text, sizeof text);
  EXPECT_STREQ(text, "2*abs(?)");
  DWORD from = 0, to = 0;
  ::SendMessageA(right, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  EXPECT_EQ(from, 6u);
  EXPECT_EQ(to, 7u);
  // A worksheet selection gives its reference.
  EXPECT_TRUE(function_entry::InsertWorksheetReference(table_, {1, 4, 1, 4}));
  ::GetWindowTextA(right, text, sizeof text);
  EXPECT_STREQ(text, "2*abs(cell(2,5))");
  dialog->SendMessage(WM_COMMAND, IDCANCEL, 0);
  EXPECT_FALSE(function_entry::InsertPaletteFunction("abs"));
}

// With the program's Functions bar and help: the bar shows by the dialog
// when it opens, the side with the focus sets its functions (only "col",
// "cell" and "block" for the left side), the palette button hides and shows
// it, Help asks topic 39 (the Trig Units dialog 40), and closing hides it.
TEST_F(QuickTransform, FunctionsBarFollowsTheDialog) {
  ploteq_test::BarAndHelp bar;
  CQuickTransforms* dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  HWND window = dialog->GetSafeHwnd();
  EXPECT_TRUE(bar.shown);
  RECT r{};
  ::GetWindowRect(window, &r);
  EXPECT_EQ(bar.where.x, r.left);
  EXPECT_EQ(bar.where.y, r.bottom);
  ::SetFocus(::GetWindow(::GetDlgItem(window, CQuickTransforms::kLeft), GW_CHILD));
  EXPECT_EQ(bar.mode, 1);
  ::SetFocus(::GetWindow(::GetDlgItem(window, CQuickTransforms::kRight), GW_CHILD));
  EXPECT_EQ(bar.mode, 0);
  auto press = [&](int id) {
    ::SendMessageA(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(window, id)));
  };
  EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(window, CQuickTransforms::kPalette)));
  press(CQuickTransforms::kPalette);
  EXPECT_FALSE(bar.shown);
  press(CQuickTransforms::kPalette);
  EXPECT_TRUE(bar.shown);
  EXPECT_EQ(bar.mode, 0);
  press(CQuickTransforms::kHelp);
  driver_.Dialog("Trig Units").Press(57670).Press(IDCANCEL);
  press(CQuickTransforms::kTrigUnits);
  EXPECT_EQ(bar.topics, (std::vector<int>{39, 40}));
  HWND right = ::GetDlgItem(window, CQuickTransforms::kRight);
  HELPINFO info{sizeof(HELPINFO), HELPINFO_WINDOW, CQuickTransforms::kRight, right, 0, {0, 0}};
  ::SendMessageA(right, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(bar.topics.back(), 39);  // F1
  dialog->SendMessage(WM_COMMAND, IDCANCEL, 0);
  EXPECT_FALSE(bar.shown);
}

}  // namespace
