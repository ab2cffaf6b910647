/*
 * Joins Excel worksheets to the application in two steps: first the server and the item kind, then
 * the template and the hooks. The two frame hooks look the main frame up at each call, so without
 * one they do nothing.
 */
#include "application/ExcelWiring.h"

#include "application/KNotebookApp.h"
#include "engines/workbook/workbook.h"
#include "mainframe/KMainFrame.h"
#include "mainframe/KPreferencePages.h"
#include "worksheet/excel/KExcelClientItem.h"
#include "worksheet/excel/KRQVExcelClientItemView.h"

void RegisterExcelWorksheets() {
  workbook::RegisterWorkbookServer();
  KExcelClientItem::Register();
}

void InstallExcelWindowHooks(KNotebookApp* app) {
  // Without an application the item gets a null template, and the hooks below are set all the
  // same.
  KExcelClientItem::SetExcelTemplate(app ? app->m_pExcelTemplate : nullptr);
  // The template names the product's Excel view: a call into its file links
  // it, and so registers it.
  ProductExcelViewClass();
  KExcelFrameHooks& frame = ExcelFrameHooks();
  frame.floatGraphBars = [] {
    if (KMainFrame* main = FindMainFrame()) main->FloatGraphBars();
  };
  frame.refreshMainFrame = [] {
    if (KMainFrame* main = FindMainFrame()) {
      main->DrawMenuBar();
      main->RecalcLayout();
      main->Invalidate(TRUE);
    }
  };
  OptionsHooks().excel8Registered = [] { return KExcelClientItem::IsExcel8Registered() != FALSE; };
}
