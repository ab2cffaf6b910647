// The application as the notebook document's host: the active notebook,
// the kinds offered, the page-template notebook, File/New and the notebooks
// File/Close only hides. Installed by the start-up, taken away at exit.
#pragma once

#include "notebook/KNotebookHost.h"

class ApplicationNotebookHost : public KNotebookHost {
 public:
  KNotebookDoc* GetActiveDocument() override;
  void SetActiveDocument(KNotebookDoc* doc) override;
  void OnDocumentClosed(KNotebookDoc* doc) override;
  std::string GetAppName() override;
  BOOL OffersReports() override;
  BOOL OffersEquations() override;
  BOOL OffersMacros() override;
  KNotebookDoc* GetPageTemplateDoc() override;
  void NewNotebook() override;
  BOOL IsHiddenOnClose(KNotebookDoc* doc) override;
  // The application's "add to recent files" flag.
  BOOL AddsToRecentFiles() override;
  // Opening an equation item no view takes starts the Regression Wizard.
  BOOL RunCurveFitEngine(KItem* fitItem) override;
  // The Regression Wizard of a worksheet or page view.
  BOOL RunCurveFitEngine(CView* view, KItem* fitItem) override;
  // The running macro's editor forgets an item that goes during the run; a
  // running macro item that goes is no longer the running one.
  void OnItemDestroyed(KItem* item) override;
  // File/New Equation's editor.
  BOOL EditNewEquation(KNotebookDoc* notebook, std::string& name, std::string& text) override;
  BOOL ApplyPageTemplate(KItem* page, const std::string& templateName, KNotebookDoc* templateDoc) override;
  // The Templates dialog of the graph page layer.
  BOOL RunPageTemplates(KItem* page) override;
  // Whether a workbook server of either class is registered.
  BOOL IsExcelAvailable() override;
  // The import module File/Open chose for the file being opened (the
  // application's pending open module), emptied by the call.
  std::string TakeOpenFilter() override;
  // While the add-on tool kit runs, new notebooks start with a native
  // worksheet.
  BOOL PreferNativeWorksheets() override;
  // The Excel template, its in-place container menu and keys, and the menu
  // of the workbook active in place.
  CDocTemplate* GetExcelTemplate() override;
  HMENU GetExcelContainerMenu(HACCEL* accelerators, int* count) override;
  void SetInPlaceMenu(HMENU menu) override;
  HMENU GetInPlaceMenu() override;
};
