/*
 * Carries out notebook window commands, mostly on the entry selected in the browser and, for the
 * Regression Wizard, on the notebook's current item. The message map routes menu commands and the
 * graph style message to handlers, which open the entry first and then hand the work to the opened
 * item or its view. The matching update handlers enable a command from the same selection or
 * current item. The remaining overrides ask the application object for activation, help and what
 * the browser offers.
 */
#include "application/KRQVNotebookView.h"

#include "application/KNotebookApp.h"
#include "graph/KPageClientItem.h"
#include "graph/KPageTemplate.h"
#include "macro/MacroCommands.h"
#include "mainframe/KMainFrame.h"
#include "notebook/KItem.h"
#include "notebook/KItemView.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNotebookDoc.h"
#include "platform/core/winuser.h"

// Create Graph and Graph Wizard share one handler and one enabling rule, so a change to either
// affects both. New Window and Plot Equation have only an update entry in this map, which keeps
// them greyed.
IMPLEMENT_DYNCREATE(KRQVNotebookView, KNBKBrowser)

BEGIN_MESSAGE_MAP(KRQVNotebookView, KNBKBrowser)
ON_COMMAND(ID_NOTEBOOK_TEMPLATES, &KRQVNotebookView::OnTemplates)
ON_UPDATE_COMMAND_UI(ID_NOTEBOOK_TEMPLATES, &KRQVNotebookView::OnUpdateTemplates)
ON_COMMAND(ID_NOTEBOOK_CREATE_GRAPH, &KRQVNotebookView::OnCreateGraph)
ON_UPDATE_COMMAND_UI(ID_NOTEBOOK_CREATE_GRAPH, &KRQVNotebookView::OnUpdateGraphWizard)
ON_COMMAND(ID_NOTEBOOK_GRAPH_WIZARD, &KRQVNotebookView::OnCreateGraph)
ON_UPDATE_COMMAND_UI(ID_NOTEBOOK_GRAPH_WIZARD, &KRQVNotebookView::OnUpdateGraphWizard)
ON_MESSAGE(kGraphStyleMessage, &KRQVNotebookView::OnGraphStyle)
ON_COMMAND(ID_FILE_PRINT, &KRQVNotebookView::OnFilePrint)
ON_COMMAND(ID_NOTEBOOK_PRINT_DIALOG, &KRQVNotebookView::OnFilePrintWithDialog)
ON_WM_SETFOCUS()
ON_UPDATE_COMMAND_UI(ID_NOTEBOOK_NEW_WINDOW, &KRQVNotebookView::OnUpdateAlwaysDisabled)
ON_COMMAND(ID_NOTEBOOK_REGRESSION_WIZARD, &KRQVNotebookView::OnRegressionWizard)
ON_UPDATE_COMMAND_UI(ID_NOTEBOOK_REGRESSION_WIZARD, &KRQVNotebookView::OnUpdateRegressionWizard)
ON_UPDATE_COMMAND_UI(ID_NOTEBOOK_PLOT_EQUATION, &KRQVNotebookView::OnUpdateAlwaysDisabled)
END_MESSAGE_MAP()

namespace {

bool IsGraphSource(int type) { return type == NBE_WORKSHEET || type == NBE_GRAPH_PAGE || type == NBE_EXCEL_WORKSHEET; }

// The entry the graph commands work on: the selected worksheet or page,
// else the worksheet of the selected entry's section.
KNBDirectoryEntry* GraphEntry(KNotebookDoc* doc, KNBDirectoryEntry* selected) {
  if (!doc || !selected) return nullptr;
  // A selected page or worksheet is used itself. With another entry, such as a report, the search
  // goes to a worksheet in its section, and a null result both disables the commands and stops the
  // wizard.
  return IsGraphSource(selected->m_nType) ? selected : doc->FindSectionChild(selected, NBE_ANY_WORKSHEET);
}

}  // namespace

// The request is posted, not sent, so this handler returns before the wizard starts. No separate
// check of the notebook is needed, because GraphEntry gives null without one.
void KRQVNotebookView::StartGraphWizard(LPARAM style) {
  KNotebookDoc* doc = GetNotebook();
  KNBDirectoryEntry* entry = GraphEntry(doc, GetSelectedEntry());
  if (!entry) return;
  OpenEntry(entry);
  // A page's wizard starts from its worksheet: the active data view.
  if (entry->m_nType == NBE_GRAPH_PAGE) {
    KMainFrame::PostToActiveDataView(kPageGraphWizardMessage, 0, style);
    return;
  }
  // A worksheet's own view starts it.
  KItem* item = doc->FindItem(entry->m_strName);
  // Looked up after OpenEntry, since the message needs a view that already has a window; without
  // one the request is dropped silently.
  CView* view = item ? item->GetView() : nullptr;
  if (view && view->GetSafeHwnd()) view->PostMessage(kPageGraphWizardMessage, 0, style);
}

LRESULT KRQVNotebookView::OnGraphStyle(WPARAM, LPARAM lParam) {
  StartGraphWizard(lParam);
  return 0;
}

void KRQVNotebookView::OnUpdateGraphWizard(CCmdUI* ui) {
  ui->Enable(GraphEntry(GetNotebook(), GetSelectedEntry()) != nullptr);
}

void KRQVNotebookView::OnTemplates() {
  KNBDirectoryEntry* entry = GetSelectedEntry();
  if (!entry || entry->m_nType != NBE_GRAPH_PAGE) return;
  OpenEntry(entry);
  // The Templates dialog, then the chosen template applied to the page.
  KNotebookDoc* doc = GetNotebook();
  // The cast lets only a page item through, so nothing happens when the entry has no such item
  // after opening.
  if (auto* page = doc ? dynamic_cast<KPageClientItem*>(doc->FindItem(entry->m_strName)) : nullptr)
    RunPageTemplates(page);
}

void KRQVNotebookView::OnUpdateTemplates(CCmdUI* ui) {
  KNBDirectoryEntry* entry = GetSelectedEntry();
  ui->Enable(entry && entry->m_nType == NBE_GRAPH_PAGE);
}

void KRQVNotebookView::OnRegressionWizard() {
  KNotebookDoc* doc = GetNotebook();
  KItem* current = doc ? doc->GetCurrentItem() : nullptr;
  // Works on the current item, not the selection, and does nothing when its view is not a
  // KPickeeView.
  if (auto* view = current ? dynamic_cast<KPickeeView*>(current->GetView()) : nullptr) view->RunRegressionWizard(nullptr);
}

void KRQVNotebookView::OnUpdateRegressionWizard(CCmdUI* ui) {
  KNotebookDoc* doc = GetNotebook();
  KItem* current = doc ? doc->GetCurrentItem() : nullptr;
  ui->Enable(current && (current == doc->GetCurrentWorksheetItem() || current == doc->GetCurrentPageItem()));
}

void KRQVNotebookView::OnSetFocus(HWND old) {
  // The browser handles the focus change before the bars are redocked.
  KNBKBrowser::OnSetFocus(old);
  if (KMainFrame* frame = FindMainFrame(this)) frame->RedockGraphBars();
}

BOOL KRQVNotebookView::ActivateNotebook() {
  KNotebookApp* app = GetNotebookApp();
  return app ? app->ActivateDocument(GetNotebook()) : KNBKBrowser::ActivateNotebook();
}

BOOL KRQVNotebookView::RunMacrosDialog(KNBDirectoryEntry* entry) { return DoMacrosDialog(entry); }

void KRQVNotebookView::ShowHelpTopic(int topic) {
  if (KNotebookApp* app = GetNotebookApp()) app->WinHelp(static_cast<DWORD_PTR>(app->GetHelpContextId(topic)), HELP_CONTEXT);
}

BOOL KRQVNotebookView::OffersReports() const {
  KNotebookApp* app = GetNotebookApp();
  // The application's flag decides; the browser's own answer counts only when there is no
  // application object. Equations and macros follow the same rule.
  return app ? app->m_bOfferReports != 0 : KNBKBrowser::OffersReports();
}

BOOL KRQVNotebookView::OffersEquations() const {
  KNotebookApp* app = GetNotebookApp();
  return app ? app->m_bOfferEquations != 0 : KNBKBrowser::OffersEquations();
}

BOOL KRQVNotebookView::OffersMacros() const {
  KNotebookApp* app = GetNotebookApp();
  return app ? app->m_bOfferMacros != 0 : KNBKBrowser::OffersMacros();
}
