/*
 * Fills the table of callbacks through which the graph page view reaches the main frame, the
 * application and the worksheet view. The callbacks for the status line, the refresh state and the
 * graph bars look the frame up at each call and do nothing when there is none. Others hold the
 * application pointer given at installation, so it must outlive the table's use.
 */
#include "application/PageViewHookInstall.h"

#include "application/KRQVNotebookApp.h"
#include "application/PropertyDialogHooks.h"
#include "graph/KPageClientItem.h"
#include "graph/KRQVPageClientItemView.h"
#include "mainframe/KMainFrame.h"
#include "notebook/KItem.h"
#include "notebook/KNotebookDoc.h"
#include "worksheet/KRQVDWClientItemView.h"

void InstallPageViewHooks(KRQVNotebookApp* app) {
  KPageViewHooks& h = PageViewHooks();
  h.postToActiveDataView = [](UINT message, WPARAM wParam, LPARAM lParam) {
    KMainFrame::PostToActiveDataView(message, wParam, lParam);
  };
  h.setStatusText = [](const char* text) {
    if (KMainFrame* frame = FindMainFrame()) frame->SetStatusMessage(text);
  };
  h.setStopRefreshState = [](BOOL enabled) {
    if (KMainFrame* frame = FindMainFrame()) frame->SetStopRefreshState(enabled);
  };
  h.redockGraphBars = [] {
    if (KMainFrame* frame = FindMainFrame()) frame->RedockGraphBars();
  };
  // Hands back the former value, so a caller can restore it after a nested dialog.
  h.setAppDialogOpen = [app](bool open) {
    const bool previous = app->m_bPageDialogOpen;
    app->m_bPageDialogOpen = open;
    return previous;
  };
  h.makeCurrentPage = [app](KRQVPageClientItemView* view) {
    auto* doc = dynamic_cast<KNotebookDoc*>(view->GetDocument());
    if (!doc) return;
    // The document becomes active before its item becomes current; a page without an item still
    // switches the document.
    app->SetActiveDocument(doc);
    if (KItem* item = view->GetPageItem()) doc->SetCurrentItem(item, FALSE);
  };
  h.runMacroByName = [app](const char* name) { return app->RunMacroByName(name) ? TRUE : FALSE; };
  // Smoothing from a page runs on the worksheet the page plots, starting
  // from the page's current plot.
  h.openSmoothWizard = [](KRQVPageClientItemView* view, int dimension) {
    auto* data = dynamic_cast<KRQVDWClientItemView*>(view->GetDataView());
    if (!data) return;
    KGuruStart start;
    start.pageWindow = view->m_hWnd;
    // A dimension other than 3 takes the 2D command. The start data lives on this stack frame, so
    // its address holds only during the call.
    data->RunGuruCommand(dimension == 3 ? kGuruCommandSmooth3D : kGuruCommandSmooth2D, &start);
  };
  InstallPropertyDialogHooks(h);
}
