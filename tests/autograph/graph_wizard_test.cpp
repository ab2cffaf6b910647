// The GraphWizard object: titles of the macro's choosing, the sheet run
// modally over the worksheet, and the range of the columns picked.
#include "../automation/automation_fixture.h"
#include "automation/AutoGraph.h"
#include "engines/graphwzd/GraphWzdWizard.h"
#include "notebook/KNotebookHost.h"
#include "platform/core/uidriver.h"

namespace {

enum : DISPID { kUpper = 1, kLower = 2, kSetTitles = 3, kLaunch = 4, kGetPickRange = 5 };

// What the user does in the sheet, once it is open: pick columns 3 and 5
// for one plot and finish, or cancel.
bool g_finish = true;
void ActInSheet(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  auto* sheet = dynamic_cast<WzdBaseWizardSheet*>(gGraphWizardSheet);
  if (!sheet) return;
  if (g_finish) {
    WzdFinish* finish = sheet->GetFinish();
    finish->SelectPlot(0);
    finish->SetColumn(0, 3, 0, 0x7FFFFFFF);
    finish->SetColumn(1, 5, 0, 0x7FFFFFFF);
  }
  sheet->SendMessage(WM_COMMAND, MAKEWPARAM(g_finish ? IDOK : IDCANCEL, BN_CLICKED), 0);
}

class AutoGraphWizard : public Automation {
 protected:
  void SetUp() override {
    Automation::SetUp();
    KDWDocItem* sheet = nullptr;
    doc_ = NewNotebook(&sheet);
    view_ = dynamic_cast<KDWItemView*>(sheet->GetView());
    ASSERT_NE(view_, nullptr);
    // The worksheet item's GraphWizard makes it.
    Var items = Items(doc_);
    Var item = Get(items.Disp(), 5, {T(sheet->GetName())});
    Var wizard = Get(item.Disp(), 2509);
    wizard_ = wizard.Disp();
    ASSERT_NE(wizard_, nullptr);
    wizard_->AddRef();
  }
  void TearDown() override {
    if (wizard_) wizard_->Release();
    CloseDoc(doc_);
    Automation::TearDown();
  }
  // A run in which the user finishes or cancels.
  bool Run(bool finish) {
    g_finish = finish;
    SetTimer(nullptr, 0, 10, &ActInSheet);
    Var r = Get(wizard_, kLaunch);
    EXPECT_EQ(gGraphWizardSheet, nullptr);
    return r.vt == VT_BOOL && r.boolVal == VARIANT_TRUE;
  }

  platform::ScriptedUiDriver ui_;
  platform::ScopedUiDriver scope_{ui_};
  KNotebookDoc* doc_ = nullptr;
  KDWItemView* view_ = nullptr;
  IDispatch* wizard_ = nullptr;
};

TEST_F(AutoGraphWizard, AFinishedRunGivesTheRangeOfThePickedColumns) {
  EXPECT_EQ(Get(wizard_, kSetTitles, {Array1({L(1), D(2)})}).boolVal, VARIANT_FALSE);
  ExpectFailure(wizard_, kSetTitles, {L(4)}, "Type Mismatch in Parameter. Pass an array of double variants");
  EXPECT_EQ(Get(wizard_, kLower).lVal, -1);

  EXPECT_TRUE(Run(true));
  EXPECT_EQ(Get(wizard_, kLower).lVal, 3);
  EXPECT_EQ(Get(wizard_, kUpper).lVal, 5);
  // No titles: no range.
  Var lower, upper;
  lower.vt = upper.vt = VT_I4;
  VARIANT refs[2] = {};
  refs[0].vt = refs[1].vt = VT_BYREF | VT_VARIANT;
  refs[0].pvarVal = &lower;
  refs[1].pvarVal = &upper;
  EXPECT_EQ(Get(wizard_, kGetPickRange, {refs[0], refs[1]}).boolVal, VARIANT_FALSE);
  EXPECT_EQ(Get(wizard_, kSetTitles, {Array1({T("Time"), L(3), T("Dose")})}).boolVal, VARIANT_TRUE);
  EXPECT_EQ(Get(wizard_, kGetPickRange, {refs[0], refs[1]}).boolVal, VARIANT_TRUE);
  EXPECT_EQ(lower.lVal, 3);
  EXPECT_EQ(upper.lVal, 5);

  EXPECT_FALSE(Run(false));
  EXPECT_EQ(Get(wizard_, kLower).lVal, -1);
  EXPECT_EQ(Get(wizard_, kUpper).lVal, -1);
}

TEST_F(AutoGraphWizard, OneWizardAtATime) {
  CWnd other;
  gGraphWizardSheet = &other;
  ExpectFailure(wizard_, kLaunch, {}, "Another wizard is currently operating");
  gGraphWizardSheet = nullptr;
}

// The worksheet closed under the object: a launch finds no worksheet and
// touches nothing of the one that was.
TEST_F(AutoGraphWizard, AWorksheetClosedSinceIsNoLongerUsed) {
  for (KItem* item : doc_->GetItems())
    if (auto* sheet = dynamic_cast<KDWDocItem*>(item)) sheet->Close(FALSE);
  view_ = nullptr;
  ExpectFailure(wizard_, kLaunch, {}, "No Vennora worksheet is available");
}

}  // namespace
