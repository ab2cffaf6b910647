/*
 * Keeps the picked columns as two parallel vectors, codes and row texts, in role order.
 * FillColumnList writes them to the role list and ReadColumnList rebuilds them from it, so the
 * list is the working copy while the page is open. The dialog fills the column combo, reached
 * through m_pWizard. CanFinish compares the count with GetMinColumns, which a derived guru can
 * lower.
 */
#include "wizards/columns/KColWizThreeInAndOutGuru.h"

#include <algorithm>

#include "foundation/MessageBox.h"
#include "wizards/columns/ColumnStrings.h"
#include "wizards/framework/KBaseWizardDialog.h"

namespace {

constexpr UINT kColumnPagePicture = 300;

}  // namespace

KColWizThreeInAndOutGuru::KColWizThreeInAndOutGuru() {
  EnsureColumnOperationResources();
  m_nPage = kGuruPageColumns;
}

void KColWizThreeInAndOutGuru::GetPrompts(CString& prompt1, CString& prompt2, CString& prompt3, int row) {
  prompt3.Empty();
  prompt2 = ColumnString(IDS_COL_PROMPT2);
  prompt1 = ColumnString(IDS_COL_PROMPT1);
  if (m_nPage == kGuruPageColumns) {
    CString role;
    // Rows count from 0 and roles from 1; no selection (-1) asks for role 0, which has an empty
    // name here.
    GetRoleName(role, row + 1);
    prompt1 += role;
  }
}

void KColWizThreeInAndOutGuru::GetRoleName(CString& name, int position) {
  // The six strings have consecutive ids: position 4 loads IDS_COL_SOURCE_X + 3.
  name = position >= 1 && position <= 6 ? ColumnString(IDS_COL_SOURCE_X + static_cast<UINT>(position) - 1) : CString();
}

BOOL KColWizThreeInAndOutGuru::CanFinish() {
  return m_nPage == kGuruPageColumns && GetPickedCount() >= GetMinColumns();
}

void KColWizThreeInAndOutGuru::FillColumnCombo(CComboBox* combo) {
  if (!combo) return;
  combo->SetWindowText("");
  combo->ResetContent();
  if (m_nPage == kGuruPageColumns && m_pWizard) m_pWizard->ListWorksheetColumns();
}

void KColWizThreeInAndOutGuru::FillColumnList(KExtendedListBox* list) {
  if (!list) return;
  list->ResetContent();
  if (m_nPage != kGuruPageColumns) return;
  const int count = std::min(GetMaxColumns(), GetPickedCount());
  for (int i = 0; i < count; ++i) {
    const int row = list->AddString(m_texts[static_cast<size_t>(i)].c_str());
    if (row < 0) continue;
    list->SetItemData(row, static_cast<DWORD_PTR>(m_picked[static_cast<size_t>(i)]));
    list->SetRowValue1(row, 0);
    list->SetRowValue2(row, kPickWholeColumnLastRow);
  }
}

void KColWizThreeInAndOutGuru::ReadColumnList(KExtendedListBox* list) {
  if (!list || m_nPage != kGuruPageColumns) return;
  m_picked.clear();
  m_texts.clear();
  const int rows = list->GetCount();
  for (int row = 0; row < rows; ++row) {
    const auto code = static_cast<LONG>(list->GetItemData(row));
    // The empty row waiting for a column is not a pick; skipping it keeps GetPickedCount to the
    // filled roles.
    if (code == kColumnUnassigned) continue;
    CString text;
    list->GetText(row, text);
    m_picked.push_back(code);
    m_texts.emplace_back(text.GetString());
  }
}

void KColWizThreeInAndOutGuru::GetPageBitmap(HBITMAP* bitmap, LONG) {
  if (!bitmap || m_nPage != kGuruPageColumns) return;
  *bitmap = LoadColumnBitmap(kColumnPagePicture, true);
  if (!*bitmap)
    ShowColumnMessage(nullptr, MB_OK, IDS_BITMAP_NO_MEMORY);
}

void KColWizThreeInAndOutGuru::SetPicked(const std::vector<LONG>& codes, const std::vector<std::string>& texts) {
  m_picked = codes;
  m_texts = texts;
  // FillColumnList indexes the texts by the number of codes, so missing texts become empty
  // strings.
  m_texts.resize(m_picked.size());
}
