#include "worksheet/KRQVDWClientItemView.h"

#include "notebook/KNotebookDoc.h"
#include "notebook/KNotebookHost.h"
#include "recorder/CRecorder.h"
#include "worksheet/KDWDocItem.h"

IMPLEMENT_DYNCREATE(KRQVDWClientItemView, KDWItemView)
BEGIN_MESSAGE_MAP(KRQVDWClientItemView, KDWItemView)
ON_COMMAND(ID_FILE_PRINT, &KItemView::OnPrintNoDialog)
ON_COMMAND(ID_WKS_PRINT_WITH_DIALOG, &KItemView::OnPrintWithDialog)
ON_COMMAND(ID_WKS_FILE_IMPORT, &KDWItemView::ImportData)
ON_COMMAND(ID_EDIT_SELECT_ALL, &KRQVDWClientItemView::OnSelectAll)
ON_COMMAND(ID_WKS_FORMAT_CELLS, &KDWItemView::OnFormatCells)
ON_UPDATE_COMMAND_UI(ID_WKS_FORMAT_CELLS, &KRQVDWClientItemView::OnUpdateAlwaysEnabled)
ON_COMMAND(ID_WKS_COLUMN_ROW_TITLES, &KRQVDWClientItemView::OnColumnRowTitles)
ON_COMMAND(ID_WKS_REGRESSION_WIZARD, &KRQVDWClientItemView::OnRegressionWizard)
ON_UPDATE_COMMAND_UI(ID_WKS_REGRESSION_WIZARD, &KRQVDWClientItemView::OnUpdateRegressionWizard)
END_MESSAGE_MAP()

CRuntimeClass* ProductWorksheetViewClass() { return RUNTIME_CLASS(KRQVDWClientItemView); }

void KRQVDWClientItemView::OnSelectAll() {
  if (CRecorder* r = GetActiveRecorder()) r->RecordMember("ActiveDocument.CurrentItem", "SelectAll");
  KDWDocItem* item = GetWorksheetItem();
  GRIDDATA data = item && item->GetDataHandle()
                      ? item->GetDataHandle()
                      : static_cast<GRIDDATA>(SendGridMessage(GRID_MESSAGE, GRIDC_GETDATA, 0));
  SetActiveCell(0, 0);
  GridPositionBlock last{};
  last.words[1] = data ? std::max<LONG>(GridGetLastColumn(data), 0) : 0;
  last.words[2] = data ? std::max<LONG>(GridGetLastRow(data), 0) : 0;
  SendGridMessage(GRID_MESSAGE, GRIDC_EXTENDTO, reinterpret_cast<LPARAM>(&last));
}

void KRQVDWClientItemView::OnUpdateAlwaysEnabled(CCmdUI* ui) {
  if (ui) ui->Enable(TRUE);
}

void KRQVDWClientItemView::OnColumnRowTitles() { SendGridMessage(GRID_MESSAGE, GRIDC_TITLES, 0); }

void KRQVDWClientItemView::OnRegressionWizard() {
  if (!gModelessPicker) RunRegressionWizard(nullptr);
}

void KRQVDWClientItemView::OnUpdateRegressionWizard(CCmdUI* ui) {
  if (ui) ui->Enable(IsNoWizardOpen());
}
