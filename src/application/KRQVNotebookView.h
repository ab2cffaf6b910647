// The notebook window's view as the product makes it (the notebook
// template's view): the browser plus the commands that act on the selected
// entry's item from the notebook window (Graph Wizard and Create Graph,
// page Templates, the Regression Wizard, Print) and the graph bars docked
// back when the window gets the focus.
#pragma once

#include "mainframe/KMainFrame.h"
#include "notebook/KNBKBrowser.h"

// Commands of the notebook window.
constexpr UINT ID_NOTEBOOK_TEMPLATES = 32775;
constexpr UINT ID_NOTEBOOK_CREATE_GRAPH = 32806;
constexpr UINT ID_NOTEBOOK_GRAPH_WIZARD = 35015;
constexpr UINT ID_NOTEBOOK_PRINT_DIALOG = 35017;
constexpr UINT ID_NOTEBOOK_NEW_WINDOW = 57648;
constexpr UINT ID_NOTEBOOK_REGRESSION_WIZARD = 32815;
constexpr UINT ID_NOTEBOOK_PLOT_EQUATION = 32969;
// The message an item view answers by starting the Graph Wizard (lParam the
// style); the style palettes' message is kGraphStyleMessage.
constexpr UINT kPageGraphWizardMessage = 1226;
// Any graph style: the wizard starts without a chosen one.
constexpr LPARAM kAnyGraphStyle = 2000;

class KRQVNotebookView : public KNBKBrowser {
  DECLARE_DYNCREATE(KRQVNotebookView)
  DECLARE_MESSAGE_MAP()

 public:
  // Opens the selected entry's worksheet or page (a section's worksheet for
  // other entries) and asks its view for the Graph Wizard with the style.
  virtual void StartGraphWizard(LPARAM style);
  void OnCreateGraph() { StartGraphWizard(kAnyGraphStyle); }
  LRESULT OnGraphStyle(WPARAM wParam, LPARAM lParam);
  void OnUpdateGraphWizard(CCmdUI* ui);
  void OnTemplates();
  void OnUpdateTemplates(CCmdUI* ui);
  void OnRegressionWizard();
  void OnUpdateRegressionWizard(CCmdUI* ui);
  void OnUpdateAlwaysDisabled(CCmdUI* ui) { ui->Enable(FALSE); }
  void OnSetFocus(HWND old);

 protected:
  BOOL ActivateNotebook() override;
  BOOL RunMacrosDialog(KNBDirectoryEntry* entry) override;
  void ShowHelpTopic(int topic) override;
  BOOL OffersReports() const override;
  BOOL OffersEquations() const override;
  BOOL OffersMacros() const override;
};
