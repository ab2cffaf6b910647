// KColWizTTestGuru: picks the two worksheet columns of a t-test (two
// independent groups) or a paired t-test (two treatments of the same
// subjects). It does nothing itself on Finish: the worksheet view's finish
// step reads the kind and the two columns and runs the test (RunTTest).
#pragma once

#include "wizards/columns/KColWizThreeInAndOutGuru.h"

class KColWizTTestGuru : public KColWizThreeInAndOutGuru {
 public:
  // testKind 0 t-test, 1 paired t-test.
  explicit KColWizTTestGuru(int testKind) : m_nTestKind(testKind) {}

  int GetKind() override { return kGuruKindTTest; }
  void GetTitle(CString& title) override;
  void GetPageTitle(CString& text, LONG item) override;
  void GetInstruction(CString& text, LONG item) override;
  int GetHelpContext() override { return m_nPage == kGuruPageColumns ? 1427 : -2; }
  // "Group 1: " and "Group 2: ", or "Treatment 1: " and "Treatment 2: ".
  void GetRoleName(CString& name, int position) override;
  BOOL CanFinish() override { return m_nPage == kGuruPageColumns && GetPickedCount() >= 2; }
  int GetMinColumns() override { return 2; }
  int GetMaxColumns() override { return 2; }

  int GetTestKind() const { return m_nTestKind; }
  LONG GetFirstColumn() const { return GetPicked(0); }
  LONG GetSecondColumn() const { return GetPicked(1); }

 private:
  int m_nTestKind;
};

// Runs the t-test module on two columns of the worksheet window (a worksheet
// view, which passes the grid's messages on): unpaired 1 for the t-test, 0
// for the paired t-test. The module shows the results itself.
void RunTTest(LONG firstColumn, LONG secondColumn, BOOL unpaired, HWND worksheetWindow);
