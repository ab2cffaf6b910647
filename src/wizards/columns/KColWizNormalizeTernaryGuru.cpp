/*
 * Adds a scale page to the six-role column page of its base class and runs the normalisation. On
 * the column page the prompts and the combo go to the base class; on the scale page the combo
 * holds the two scales and m_dScale keeps the choice. Execute then works on the view's table with
 * the picked columns and m_dScale.
 */
#include "wizards/columns/KColWizNormalizeTernaryGuru.h"

#include "foundation/KDynaBar.h"
#include "foundation/MessageBox.h"
#include "mainframe/KPreferencePages.h"
#include "wizards/columns/ColumnStrings.h"
#include "wizards/columns/KNormalizeTernary.h"
#include "worksheet/KDataView.h"

namespace {

// Without a help hook the result is -2, the same as for a page with no topic.
int AppHelpContext(int topic) { return OptionsHooks().helpContext ? OptionsHooks().helpContext(topic) : -2; }

}  // namespace

void KColWizNormalizeTernaryGuru::GetTitle(CString& title) { title = ColumnString(IDS_TERNARY_TITLE); }

void KColWizNormalizeTernaryGuru::GetInstruction(CString& text, LONG) {
  text = ColumnString(m_nPage == kGuruPageColumns ? IDS_TERNARY_COLUMNS : IDS_TERNARY_SCALE_TEXT);
}

int KColWizNormalizeTernaryGuru::GetHelpContext() {
  if (m_nPage == kGuruPageColumns) return AppHelpContext(29);
  if (m_nPage == kGuruPageDataFormat) return AppHelpContext(30);
  return -2;
}

void KColWizNormalizeTernaryGuru::GetPrompts(CString& prompt1, CString& prompt2, CString& prompt3, int row) {
  if (m_nPage == kGuruPageColumns) {
    KColWizThreeInAndOutGuru::GetPrompts(prompt1, prompt2, prompt3, row);
    return;
  }
  prompt1 = ColumnString(IDS_TERNARY_SCALE_PROMPT);
  prompt2.Empty();
  prompt3.Empty();
}

void KColWizNormalizeTernaryGuru::FillColumnCombo(CComboBox* combo) {
  if (m_nPage == kGuruPageColumns) {
    KColWizThreeInAndOutGuru::FillColumnCombo(combo);
    return;
  }
  if (!combo) return;
  combo->SetWindowText("");
  combo->ResetContent();
  combo->AddString(ColumnString(IDS_TERNARY_UNITARY));
  combo->AddString(ColumnString(IDS_TERNARY_PERCENT));
  // m_dScale starts at 100, so the percentage row is selected at first.
  combo->SetCurSel(m_dScale == 1.0 ? 0 : 1);
}

void KColWizNormalizeTernaryGuru::ReadColumnCombo(CComboBox* combo) {
  if (m_nPage == kGuruPageColumns || !combo) return;
  // Row 1 gives 100; row 0 and no selection give 1.
  m_dScale = combo->GetCurSel() == 1 ? 100.0 : 1.0;
}

int KColWizNormalizeTernaryGuru::NextPage() {
  return m_nPage == kGuruPageColumns && GetPickedCount() >= GetMinColumns() ? kGuruPageDataFormat : 0;
}

void KColWizNormalizeTernaryGuru::Execute() {
  KDataTable* table = m_pView ? m_pView->GetDataTable() : nullptr;
  if (!table) return;
  KStatusBarProgressCtrl progress;
  const BOOL shown = progress.Create(ColumnString(IDS_TERNARY_PROGRESS));
  // The null output table makes the input table take the results, and a null progress pointer runs
  // without a bar.
  const int result = NormalizeTernaryData(GetSourceX(), GetSourceY(), GetSourceZ(), GetDestinationX(),
                                          GetDestinationY(), GetDestinationZ(), m_dScale, table, nullptr,
                                          shown ? &progress : nullptr, m_pView);
  if (result == kTernaryNoMemory)
    ShowColumnMessage(nullptr, MB_OK, IDS_TERNARY_NO_MEMORY);
  else if (result == kTernaryNotWritten)
    ShowColumnMessage(nullptr, MB_OK | MB_ICONEXCLAMATION, IDS_TERNARY_NOT_WRITTEN);
}
