// KColWizNormalizeTernaryGuru: Normalize Ternary Data. The column page (4)
// takes the three source and three destination columns; Next (with all six)
// leads to the scale page (3), where Finish is possible. The worksheet view's
// finish step calls Execute.
#pragma once

#include "wizards/columns/KColWizThreeInAndOutGuru.h"

class KColWizNormalizeTernaryGuru : public KColWizThreeInAndOutGuru {
 public:
  explicit KColWizNormalizeTernaryGuru(KDataView* view) : m_pView(view) {}

  int GetKind() override { return kGuruKindNormalizeTernary; }
  void GetTitle(CString& title) override;
  void GetInstruction(CString& text, LONG item) override;
  int GetHelpContext() override;
  void GetPrompts(CString& prompt1, CString& prompt2, CString& prompt3, int row) override;
  // The scale page lists "Unitary Scale (0.0 - 1.0)" and "Percentage Scale
  // (0 - 100)".
  void FillColumnCombo(CComboBox* combo) override;
  void ReadColumnCombo(CComboBox* combo) override;
  BOOL CanFinish() override { return m_nPage == kGuruPageDataFormat; }
  int NextPage() override;
  int PreviousPage() override { return m_nPage == kGuruPageDataFormat ? kGuruPageColumns : 0; }
  int GetPageLayout(int page) override { return page == kGuruPageDataFormat ? kLayoutCombo : kLayoutColumns; }
  void MovePage(int step) override { KColWizGuru::MovePage(step); }

  // Normalises the picked columns in the view's data table, with a progress
  // bar in the status bar; says so when memory or the worksheet fails.
  void Execute();

  double m_dScale = 100.0;  // 1 unitary, 100 percentage
  KDataView* m_pView;
};
