#include "application/KItemKindHooks.h"

#include "application/KNotebookApp.h"
#include "equations/KFitGuru.h"
#include "equations/KFitWizard.h"
#include "macro/KMacroDialogs.h"
#include "macro/KMacroDocItem.h"
#include "macro/KMacroDocItemView.h"
#include "macro/MacroCommands.h"
#include "notebook/KNotebookDoc.h"
#include "report/KRegressionReport.h"
#include "worksheet/KDataView.h"

namespace {

// The selected columns of a worksheet view, for the wizard's variables page.
bool ReadSheetSelection(CView* view, long* anchorColumn, long* endColumn) {
  auto* data = dynamic_cast<KDataView*>(view);
  RECT r{};
  if (!data || !data->GetSelection(&r)) return false;
  *anchorColumn = r.left;
  *endColumn = r.right;
  return true;
}

}  // namespace

void InstallItemKindHooks(KNotebookApp* app) {
  SetRegressionReportWriter(&WriteRegressionReport);
  SetSheetSelectionReader(&ReadSheetSelection);

  MacroCommandHooks& commands = MacroCommandsHooks();
  commands.startRecording = [app](const std::string& name, KNBDirectoryEntry* entry, KNotebookDoc* notebook) {
    app->StartRecording(name.empty() ? nullptr : name.c_str(), entry, notebook);
  };
  // A macro chosen in the dialog runs once the dialog's command has ended.
  commands.postRun = [](KNBDirectoryEntry* entry) {
    ::PostMessageA(nullptr, g_nRunMacroMessage, 0, reinterpret_cast<LPARAM>(entry));
  };
  commands.activate = [app](KNotebookDoc* notebook) { app->ActivateDocument(notebook); };

  MacroUi& ui = MacroUiHooks();
  ui.notebooks = [app] { return app->GetNotebooks(); };
  ui.addOnNotebookPath = [app] { return app->m_strAddOnNotebookPath; };
  ui.runningMacroChanged = [app](KMacroDocItem* item) { app->m_pRunningMacro = item; };

  KMacroDocItemView::s_macrosCommand = [] { DoMacrosDialog(nullptr); };
}
