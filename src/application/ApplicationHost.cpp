// What the notebook document asks of the application, answered by the one
// application object.
#include "application/ApplicationHost.h"

#include <utility>

#include "application/FitGuruHost.h"
#include "application/KRQVNotebookApp.h"
#include "equations/KFitEditDialog.h"
#include "graph/KPageClientItem.h"
#include "graph/KPageTemplate.h"
#include "macro/KMacroDocItem.h"
#include "macro/KMacroDocItemView.h"
#include "notebook/KNotebookDoc.h"
#include "worksheet/excel/KExcelClientItem.h"

// Answers the notebook document's questions by looking up the application object anew on each call
// and reading or changing its state. Nothing is kept here, so an answer reflects the application's
// fields at that moment. The lookup may give null, and each method that uses it then falls back to
// null, FALSE, an empty string or no action, with the recent-files question as the exception. A
// few methods bypass the application and pass the work to global functions or to the page item
// itself.
KNotebookDoc* ApplicationNotebookHost::GetActiveDocument() {
  KNotebookApp* app = GetNotebookApp();
  return app ? app->m_pActiveNotebook : nullptr;
}

void ApplicationNotebookHost::SetActiveDocument(KNotebookDoc* doc) {
  if (KNotebookApp* app = GetNotebookApp()) app->SetActiveDocument(doc);
}

// The equation library's holders are dropped first and without needing the application object, so
// that step also happens when the lookup gives null.
void ApplicationNotebookHost::OnDocumentClosed(KNotebookDoc* doc) {
  ForgetEquationLibraryHolders(doc);
  if (KNotebookApp* app = GetNotebookApp()) app->ForgetDocument(doc);
}

std::string ApplicationNotebookHost::GetAppName() { return AfxGetAppName(); }

BOOL ApplicationNotebookHost::OffersReports() {
  KNotebookApp* app = GetNotebookApp();
  return app && app->m_bOfferReports;
}

BOOL ApplicationNotebookHost::OffersEquations() {
  KNotebookApp* app = GetNotebookApp();
  return app && app->m_bOfferEquations;
}

BOOL ApplicationNotebookHost::OffersMacros() {
  KNotebookApp* app = GetNotebookApp();
  return app && app->m_bOfferMacros;
}

KNotebookDoc* ApplicationNotebookHost::GetPageTemplateDoc() {
  KNotebookApp* app = GetNotebookApp();
  return app ? app->m_pPageTemplateDoc : nullptr;
}

void ApplicationNotebookHost::NewNotebook() {
  if (KNotebookApp* app = GetNotebookApp()) app->StartNewSession();
}

BOOL ApplicationNotebookHost::IsHiddenOnClose(KNotebookDoc* doc) {
  KNotebookApp* app = GetNotebookApp();
  return app && (app->IsMacroLibrary(doc) || app->IsAddOnNotebook(doc));
}

// With no application the answer is TRUE, unlike the other flags. Auto-save recovery sets the flag
// to 0 around each open, so a caller asking during that open gets FALSE.
BOOL ApplicationNotebookHost::AddsToRecentFiles() {
  KNotebookApp* app = GetNotebookApp();
  return !app || app->m_bAddToRecentFiles;
}

// Passes a null view, which marks a run that was not started from a worksheet or page view.
BOOL ApplicationNotebookHost::RunCurveFitEngine(KItem* fitItem) {
  KNotebookApp* app = GetNotebookApp();
  return app ? app->RunCurveFitEngine(nullptr, fitItem) : FALSE;
}

BOOL ApplicationNotebookHost::RunCurveFitEngine(CView* view, KItem* fitItem) {
  KNotebookApp* app = GetNotebookApp();
  return app ? app->RunCurveFitEngine(view, fitItem) : FALSE;
}

void ApplicationNotebookHost::OnItemDestroyed(KItem* item) {
  KNotebookApp* app = GetNotebookApp();
  if (!app || !app->m_pRunningMacroItem) return;
  // When the running macro's own item goes, both pointers must be cleared together, and the return
  // keeps the code below from using the item being destroyed.
  if (app->m_pRunningMacroItem == item) {
    app->m_pRunningMacro = nullptr;
    app->m_pRunningMacroItem = nullptr;
    return;
  }
  // The static_cast relies on m_pRunningMacroItem holding nothing but a KMacroDocItem. The view is
  // checked with dynamic_cast, so a macro with no view, or another kind of view, is skipped.
  auto* macro = static_cast<KMacroDocItem*>(app->m_pRunningMacroItem);
  if (auto* view = dynamic_cast<KMacroDocItemView*>(macro->GetView())) view->ForgetItem(item);
}

BOOL ApplicationNotebookHost::EditNewEquation(KNotebookDoc* notebook, std::string& name, std::string& text) {
  // The leading :: is needed: without it the name would find this method and call itself without
  // end.
  return ::EditNewEquation(notebook, name, text);
}

BOOL ApplicationNotebookHost::ApplyPageTemplate(KItem* page, const std::string& templateName, KNotebookDoc* templateDoc) {
  auto* item = dynamic_cast<KPageClientItem*>(page);
  return item ? item->ApplyPageTemplate(templateDoc, templateName, TRUE) : FALSE;
}

BOOL ApplicationNotebookHost::RunPageTemplates(KItem* page) {
  auto* item = dynamic_cast<KPageClientItem*>(page);
  return item ? ::RunPageTemplates(item) : FALSE;
}

BOOL ApplicationNotebookHost::IsExcelAvailable() { return KExcelClientItem::IsExcelRegistered(); }

std::string ApplicationNotebookHost::TakeOpenFilter() {
  KNotebookApp* app = GetNotebookApp();
  // Reads and empties the field in one step, so a second call gets an empty string and the choice
  // cannot carry over to the next file.
  return app ? std::exchange(app->m_strOpenModule, std::string()) : std::string();
}

BOOL ApplicationNotebookHost::PreferNativeWorksheets() {
  KNotebookApp* app = GetNotebookApp();
  return app && app->IsAddOnRunning();
}

CDocTemplate* ApplicationNotebookHost::GetExcelTemplate() {
  KNotebookApp* app = GetNotebookApp();
  return app ? app->m_pExcelTemplate : nullptr;
}

HMENU ApplicationNotebookHost::GetExcelContainerMenu(HACCEL* accelerators, int* count) {
  KNotebookApp* app = GetNotebookApp();
  HACCEL table = app ? app->m_hExcelContainerAccel : nullptr;
  if (accelerators) *accelerators = table;
  // With a null buffer and size 0, CopyAcceleratorTableA copies nothing and returns the number of
  // entries. Either out parameter may be null, and a missing table gives a count of 0.
  if (count) *count = table ? ::CopyAcceleratorTableA(table, nullptr, 0) : 0;
  return app ? app->m_hExcelContainerMenu : nullptr;
}

void ApplicationNotebookHost::SetInPlaceMenu(HMENU menu) {
  if (KNotebookApp* app = GetNotebookApp()) app->m_hInPlaceMenu = menu;
}

HMENU ApplicationNotebookHost::GetInPlaceMenu() {
  KNotebookApp* app = GetNotebookApp();
  return app ? app->m_hInPlaceMenu : nullptr;
}
