// A left-button release in the worksheet while a quick transform is open:
// the sheet's selection goes into the transform's edit, but not when the
// pointer is over the transform's own window (a click into its edit).
#include <string>

#include "equations/ploteq/CQuickTransforms.h"
#include "equations/ploteq/KFunctionEntry.h"
#include "tests/wizards/wizard_fixture.h"
#include "wizards/InstallWizards.h"
#include "worksheet/KColWizGuru.h"

namespace {

class PickerPick : public wizards_test::WizardTest {
 protected:
  void SetUp() override {
    WizardTest::SetUp();
    saved_ = ColumnWizardHooks();
    InstallColumnWizards();
  }
  void TearDown() override {
    if (CQuickTransforms* open = CQuickTransforms::Current()) open->DestroyWindow();
    Pump();
    ColumnWizardHooks() = saved_;
    WizardTest::TearDown();
  }
  // The pointer goes to a client point of a window.
  static void PointerAt(HWND window, int x, int y) {
    ::PostMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    Pump();
  }
  static std::string Text(HWND window) {
    char text[256] = {};
    ::GetWindowTextA(window, text, sizeof text);
    return text;
  }

  KColumnWizardHooks saved_;
};

TEST_F(PickerPick, ReleaseInTheSheetInsertsTheSelectionButNotOverThePicker) {
  FillColumns(2);
  CQuickTransforms* dialog = CQuickTransforms::Open(view_);
  ASSERT_NE(dialog, nullptr);
  HWND combo = ::GetDlgItem(dialog->GetSafeHwnd(), CQuickTransforms::kRight);
  HWND edit = ::GetWindow(combo, GW_CHILD);
  ASSERT_NE(edit, nullptr);
  function_entry::SetActiveEdit(edit, 0);
  Select(1, 0, 1, 0);

  PointerAt(dialog->GetSafeHwnd(), 5, 5);
  view_->SendMessage(WM_KR_LBUTTONRELEASED, 0, 0);
  EXPECT_EQ(Text(edit), "") << "a click into the transform's own window";

  PointerAt(view_->GetSafeHwnd(), 5, 5);
  view_->SendMessage(WM_KR_LBUTTONRELEASED, 0, 0);
  EXPECT_EQ(Text(edit), "cell(2,1)");
}

}  // namespace
