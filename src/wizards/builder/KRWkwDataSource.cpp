/*
 * Supplies a wizard with column titles, the selection's extent and the last cell of a worksheet.
 * The answers come from the table and view given to Init, but when a title list is set, titles and
 * the column combo box come from that list instead. Row and column numbers are zero-based inside
 * and shown one-based in texts.
 */
#include "wizards/builder/KRWkwDataSource.h"

#include <algorithm>
#include <cstdio>

#include "foundation/KDataTable.h"
#include "platform/core/winuser.h"
#include "worksheet/KDataView.h"

void KRWkwDataSource::Init(KDataView* view, KDataTable* table, HWND grid) {
  m_pView = view;
  m_pTable = table;
  m_hGrid = grid;
}

void KRWkwDataSource::EndViewGuru() {
  if (m_pView) m_pView->EndGuru();
}

CView* KRWkwDataSource::GetView() { return m_pView; }

// Appends the row range only when it is not the whole column: with 100 rows, rows 4 to 9 add ":
// Rows 5-10", and row 4 alone adds ": Row 5".
int KRWkwDataSource::GetColumnTitle(LONG column, std::string& title, LONG firstRow, LONG lastRow) {
  if (m_pTitles) {
    title = column >= 0 && static_cast<size_t>(column) < m_pTitles->size() ? (*m_pTitles)[static_cast<size_t>(column)]
                                                                            : std::string();
    return 1;
  }
  if (!m_pTable) return 0;
  char buffer[255] = {};
  m_pTable->GetColumnTitle(column, buffer, sizeof buffer);
  title = buffer;
  char text[64];
  if (title.empty()) {
    std::snprintf(text, sizeof text, "Column %d", static_cast<int>(column + 1));
    title = text;
  }
  LONG rows = 0, columns = 0;
  m_pTable->GetMaxSize(&rows, &columns);
  // As unsigned, a last row of -1 becomes the largest value, so 0 to -1 means the whole column and
  // adds no range.
  const auto first = static_cast<DWORD>(firstRow), last = static_cast<DWORD>(lastRow);
  if (last < static_cast<DWORD>(rows - 1) || firstRow != 0) {
    title += ": ";
    if (first == last)
      std::snprintf(text, sizeof text, "Row %d", static_cast<int>(lastRow + 1));
    else if (first < last && lastRow != -1)
      std::snprintf(text, sizeof text, "Rows %d-%d", static_cast<int>(firstRow + 1), static_cast<int>(lastRow + 1));
    else
      *text = 0;
    title += text;
  }
  return 1;
}

int KRWkwDataSource::GetSelectionExtent(LONG* firstRow, LONG* lastRow, LONG* firstColumn, LONG* lastColumn) {
  if (!m_pView || !m_pView->GetSafeHwnd()) return 0;
  *firstRow = *lastRow = *firstColumn = *lastColumn = 0;
  // A title list has no selection, so the zeroed extent is reported as success.
  if (m_pTitles) return 1;
  RECT r = {};
  if (!m_pView->GetSelection(&r)) return 0;
  *firstRow = std::min(r.top, r.bottom);
  *lastRow = std::max(r.top, r.bottom);
  *firstColumn = std::min(r.left, r.right);
  *lastColumn = std::max(r.left, r.right);
  // The extent is filled in even when this fails; a last column more than 32000 past the first is
  // refused.
  return *lastColumn - *firstColumn <= 0x7D00 ? 1 : 0;
}

// Without a table both results are -1, and the return value is still 1.
int KRWkwDataSource::GetLastCell(LONG* lastRow, LONG* lastColumn) {
  LONG rows = 0, columns = 0;
  if (m_pTable) m_pTable->GetMaxSize(&rows, &columns);
  *lastRow = rows - 1;
  *lastColumn = columns - 1;
  return 1;
}

void KRWkwDataSource::FillColumnCombo(HWND combo) {
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  auto add = [combo](const std::string& text, LONG data) {
    const auto index = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    // The item data keeps the column number, since the entry's position can differ: if column 1 is
    // empty, column 2 becomes the second entry.
    if (index >= 0) SendMessageA(combo, CB_SETITEMDATA, static_cast<WPARAM>(index), data);
  };
  if (m_pTitles) {
    for (size_t i = 0; i < m_pTitles->size(); ++i) add((*m_pTitles)[i], static_cast<LONG>(i));
    return;
  }
  if (!m_pTable) return;
  const LONG count = m_pTable->GetColumnCount();
  for (LONG c = 0; c < count; ++c) {
    if (m_pTable->GetColumnLength(c) == 0) continue;
    std::string title;
    GetColumnTitle(c, title, 0, -1);
    add(title, c);
  }
}

BOOL KRWkwDataSource::IsEmpty() {
  // Both counts must be zero; a missing table counts as empty even when a title list is set.
  return !m_pTable || (m_pTable->GetRowCount() == 0 && m_pTable->GetColumnCount() == 0);
}
