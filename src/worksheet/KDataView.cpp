/*
 * Gives a worksheet view's base answers, ends the column wizard, and moves cells between arrays
 * and the data table. The wizard lives in two globals, gColumnGuru and gColumnWizard, which the
 * message handlers share. Cancelling frees the guru at once; finishing creates the graph first for
 * a guru of kind 0, and otherwise goes through the virtual FinishGuru.
 */
#include "worksheet/KDataView.h"

#include <algorithm>
#include <new>

#include "foundation/KDataTable.h"
#include "notebook/KItem.h"
#include "notebook/KNotebookDoc.h"
#include "notebook/KNotebookHost.h"

IMPLEMENT_DYNCREATE(KDataView, KPickeeView)

BEGIN_MESSAGE_MAP(KDataView, KPickeeView)
ON_MESSAGE(WM_KR_GURU_CANCELLED, &KDataView::OnCancelGuru)
ON_MESSAGE(WM_KR_GURU_FINISHED, &KDataView::OnGuruFinished)
ON_MESSAGE(WM_KR_GURU_REMOVE_COLUMN, &KDataView::OnForwardToWizard)
END_MESSAGE_MAP()

int KDataView::GetSelection(RECT* rect) {
  if (rect) *rect = RECT{0, 0, 0, 0};
  return 0;
}

int KDataView::GetRangeFormat(const RECT*, char* buffer, int size) {
  if (buffer && size > 0) buffer[0] = 0;
  return 0;
}

void KDataView::EndGuru() {
  if (!gColumnGuru) return;
  delete gColumnGuru;
  gColumnGuru = nullptr;
  gColumnWizard = nullptr;
}

LRESULT KDataView::OnCancelGuru(WPARAM, LPARAM) {
  // EndGuru returns early when there is no guru, so the wizard pointer is cleared separately.
  gColumnWizard = nullptr;
  EndGuru();
  return 0;
}

LRESULT KDataView::OnGuruFinished(WPARAM, LPARAM) {
  gColumnWizard = nullptr;
  auto* guru = dynamic_cast<KColWizGuru*>(gColumnGuru);
  if (guru && guru->GetKind() == 0) {
    try {
      CreateGuruGraph();
    } catch (...) {
      EndGuru();
      throw;
    }
    EndGuru();
  } else {
    FinishGuru();
  }
  return 0;
}

LRESULT KDataView::OnForwardToWizard(WPARAM, LPARAM) {
  if (gColumnWizard)
    if (CWnd* w = gColumnWizard->GetWindow()) w->SendMessage(WM_KR_GURU_REMOVE_COLUMN, 0, 0);
  return 1;
}

KCellValue* KDataView::ReadColumnCells(LONG column, LONG firstRow, LONG lastRow, LONG* count) {
  KDataTable* table = GetDataTable();
  if (!table) return nullptr;
  // In 64 bits: a whole-column pick's last row is the largest LONG.
  const LONGLONG end = std::min<LONGLONG>(static_cast<LONGLONG>(lastRow) + 1, table->GetColumnLength(column));
  // A last row of 2147483647 in a column of 10 cells, read from row 4, gives end 10 and n 6; a
  // start past the end gives 0.
  const LONG n = static_cast<LONG>(std::max<LONGLONG>(end - firstRow, 0));
  if (count) *count = n;
  // The extra element keeps an empty range a real array, so null is left to mean failure.
  KCellValue* cells = new (std::nothrow) KCellValue[static_cast<size_t>(n) + 1];
  if (!cells) return nullptr;
  if (n > 0 && table->GetCells(firstRow, column, cells, n) != 0) {
    delete[] cells;
    return nullptr;
  }
  return cells;
}

int KDataView::WriteColumnCells(const KCellValue* cells, LONG count, LONG column, LONG firstRow) {
  KDataTable* table = GetDataTable();
  return table && table->PutCells(firstRow, column, cells, count) == 0 ? 1 : 0;
}

int KDataView::IsActiveDocumentView() {
  KNotebookDoc* doc = GetNotebookHost()->GetActiveDocument();
  if (!doc) return 0;
  KItem* item = doc->GetCurrentWorksheetItem();
  return item && item->GetView() == this ? 1 : 0;
}
