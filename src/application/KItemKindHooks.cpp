/*
 * Fills the callback tables through which the page dialogs, the equation and column wizards, the
 * macro windows and the Options sheet reach the application. InstallItemKindHooks does it in one
 * pass, starting with the page dialogs. Many of the callbacks capture the application pointer, so
 * the application must outlive their use, and they read its fields when they are called, not when
 * they are installed. The macro preference callbacks get a notebook as a path and look it up
 * afresh at each call, so no document pointer is kept between calls.
 */
#include "application/KItemKindHooks.h"

#include <memory>
#include <string>
#include <vector>

#include "application/FitGuruHost.h"
#include "application/KRQVNotebookApp.h"
#include "equations/KFitGuru.h"
#include "equations/KFitWizard.h"
#include "equations/ploteq/CFuncPropSheet.h"
#include "equations/ploteq/KFunctionEntry.h"
#include "equations/ploteq/KFunctionPlotObj.h"
#include "graph/KGallery.h"
#include "graph/KPageTemplateHooks.h"
#include "graph/KRQVPageClientItemView.h"
#include "macro/KMacroDialogs.h"
#include "macro/KMacroDocItem.h"
#include "macro/KMacroDocItemView.h"
#include "macro/KPreferenceMacroDlg.h"
#include "macro/MacroCommands.h"
#include "mainframe/KMainFrame.h"
#include "mainframe/KPreferencePages.h"
#include "notebook/KNotebookDoc.h"
#include "notebook/KRQVNotebookDoc.h"
#include "report/KRegressionReport.h"
#include "wizards/InstallWizards.h"
#include "wizards/builder/KRWkwDataSource.h"
#include "wizards/builder/KRWzdGraphFinish.h"
#include "wizards/gurus/KColWizGraphGuru.h"
#include "worksheet/KDataView.h"
#include "worksheet/KRWzdFitGraphFinish.h"

namespace {

// Compares the path text exactly, unlike KNotebookApp::FindOpenNotebook, which compares files:
// another spelling of the same file is not found here.
KNotebookDoc* OpenNotebookAt(KNotebookApp* app, const std::string& path) {
  for (KNotebookDoc* doc : app->GetNotebooks())
    if (doc->GetPathName() == path.c_str()) return doc;
  return nullptr;
}

// The selection of a worksheet view, for the Regression Wizard's pages.
bool ReadSheetSelection(CView* view, long* anchorColumn, long* endColumn, long* firstRow, long* lastRow) {
  auto* data = dynamic_cast<KDataView*>(view);
  RECT r{};
  // Returns before an output is written, so the caller's four values stay as they were when the
  // view is null, is no KDataView or has no selection.
  if (!data || !data->GetSelection(&r)) return false;
  *anchorColumn = r.left;
  *endColumn = r.right;
  *firstRow = r.top;
  *lastRow = r.bottom;
  return true;
}

// The plotted equations' graphs: a curve (Cartesian or polar) or a surface
// of the plotting model's columns, into a new graph or the one it adds to.
class FunctionGraphBuilder : public KFunctionGraphBuilder {
 public:
  KGraphGraph* Build(KDataTable* table, KGraphPage& page, const KFunctionGraphRequest& request) override {
    auto* view = dynamic_cast<KDataView*>(request.dataView);
    // A request whose view is null or of another kind gives a null view here, and the source then
    // gets a null grid window with it.
    KRWkwDataSource source(view, table, view ? view->GetGridWindow() : nullptr);
    KRWzdGraphFinish builder(&source, FALSE);
    builder.SetTargetGraph(request.targetGraph);
    builder.RemoveColumn(-1);
    // The place of a column in the request becomes its place in the builder, so the order of
    // request.columns matters.
    for (size_t i = 0; i < request.columns.size(); ++i)
      builder.SetColumn(static_cast<int>(i), static_cast<LONG>(request.columns[i]), 0, kLastRow);
    builder.SetDataFormat(request.dataFormat);
    builder.SetGraphStyle(request.style);
    // The model gives the evaluator's unit code and a turn of 0 to 2 (pi);
    // the builder takes its own units and a whole turn in them.
    switch (request.angularUnits) {
      // The request's own start and end count only in the default case. A request of 0 to 2 with
      // code 90 becomes 0 to 360, and with code 100 it becomes 0 to 400.
      case 90: builder.SetAngularUnits(0, 0.0, 360.0); break;
      case 100: builder.SetAngularUnits(2, 0.0, 400.0); break;
      default: builder.SetAngularUnits(1, request.startAngle, request.endAngle); break;
    }
    return builder.BuildGraph(page);
  }

 private:
  static constexpr LONG kLastRow = 32000000;
};

}  // namespace

// The special notebooks the page dialogs use (templates, layouts, gallery).
static void InstallPageDialogHooks(KNotebookApp* app) {
  // Null when the application is not the product's class; closeNotebook then falls back to the
  // plain close.
  auto* product = dynamic_cast<KRQVNotebookApp*>(app);
  PageDialogHooks& h = GetPageDialogHooks();
  h.getPageTemplateDoc = [app] { return app->m_pPageTemplateDoc; };
  h.setPageTemplateDoc = [app](KNotebookDoc* doc) { app->m_pPageTemplateDoc = doc; };
  h.getLayoutDoc = [app] { return app->m_pLayoutDoc; };
  h.getGalleryDoc = [app] { return app->m_pGalleryDoc; };
  h.openPageTemplateDoc = [app] { app->OpenPageTemplateNotebook(); };
  h.openLayoutDoc = [app] { app->OpenArrangeLayoutNotebook(); };
  h.isNotebookOpen = [app](const std::string& path) { return OpenNotebookAt(app, path) ? TRUE : FALSE; };
  h.newResidentNotebook = [app]() -> KNotebookDoc* {
    // CreateNewDocument makes the document without a frame window and puts it on the template's
    // list, so GetNotebooks gives it from then on. Without a template the result is null.
    CDocTemplate* t = app->m_pNotebookTemplate;
    auto* doc = t ? dynamic_cast<KRQVNotebookDoc*>(t->CreateNewDocument()) : nullptr;
    if (doc) doc->SetResidentNotebook(TRUE);
    return doc;
  };
  h.closeNotebook = [app, product](KNotebookDoc* doc) {
    if (product) product->CloseOldSpecialNotebook(doc);
    else app->CloseNotebook(doc);
  };
  h.showHelp = [app](DWORD topic) { app->WinHelp(topic, HELP_CONTEXT); };
  // The page view's Add to Gallery.
  KPageViewHooks& view = PageViewHooks();
  // The three page view hooks are set only while empty, so one installed earlier stays; the page
  // dialog hooks above are overwritten.
  if (!view.canAddToGallery) view.canAddToGallery = [] { return gallery::CanAddGraph() != FALSE; };
  if (!view.addToGallery)
    view.addToGallery = [](KRQVPageClientItemView* page) { gallery::AddSelectedGraph(page->GetPage()); };
  if (!view.openPlotEquation) view.openPlotEquation = [](KRQVPageClientItemView* page) { CFuncPropSheet::Open(page); };
}

void InstallItemKindHooks(KNotebookApp* app) {
  InstallPageDialogHooks(app);
  SetRegressionReportWriter(&WriteRegressionReport);
  SetSheetSelectionReader(&ReadSheetSelection);
  SetFitGraphBuilder(TheRegressionGraphBuilder());
  // Static, because its address is handed out and must stay valid after this function returns.
  static FunctionGraphBuilder functionGraphs;
  SetFunctionGraphBuilder(&functionGraphs);
  // Plot Equation opens its library as the Regression Wizard does: the
  // application's one equation library, shared by both.
  SetFunctionPlotLibraryHost(&TheFitGuruHost());
  // Plot Equation and Quick Transform show the main window's Functions bar
  // and open the program's help.
  function_entry::Hooks& functions = function_entry::GetHooks();
  // The frame is looked up at each call, so these hooks may be installed before there is a main
  // frame and do nothing while there is none.
  functions.showFunctionBar = [](POINT at) {
    if (KMainFrame* frame = FindMainFrame()) frame->ShowFunctionBar(at);
  };
  functions.hideFunctionBar = [] {
    if (KMainFrame* frame = FindMainFrame()) frame->HideFunctionBar();
  };
  functions.isFunctionBarVisible = [] {
    KMainFrame* frame = FindMainFrame();
    return frame && frame->IsFunctionBarVisible();
  };
  functions.setFunctionBarMode = [](int mode) {
    if (KMainFrame* frame = FindMainFrame()) frame->SetFunctionBarMode(mode);
  };
  functions.showHelp = [app](int topic) {
    const int id = app->GetHelpContextId(topic);
    // A lookup result of -2 opens no help. The wizard lookup below gives the same value when there
    // is no application.
    if (id != -2) app->WinHelp(static_cast<DWORD_PTR>(id), HELP_CONTEXT);
  };
  InstallColumnWizards();
  SetWizardHelpLookup([](int topic) {
    KNotebookApp* notebookApp = GetNotebookApp();
    return notebookApp ? notebookApp->GetHelpContextId(topic) : -2;
  });

  MacroCommandHooks& commands = MacroCommandsHooks();
  commands.startRecording = [app](const std::string& name, bool overMacro, KNotebookDoc* notebook) {
    app->StartRecording(name.empty() ? nullptr : name.c_str(), overMacro, notebook);
  };
  // A macro chosen in the dialog runs once the dialog's command has ended.
  commands.postRun = [](KNBDirectoryEntry* entry) {
    ::PostMessageA(nullptr, g_nRunMacroMessage, 0, reinterpret_cast<LPARAM>(entry));
  };
  commands.activate = [app](KNotebookDoc* notebook) { app->ActivateDocument(notebook); };

  MacroUi& ui = MacroUiHooks();
  ui.notebooks = [app] { return app->GetNotebooks(); };
  ui.addOnNotebookPath = [app] { return app->m_strAddOnNotebookPath; };
  // Both fields change together. The application refuses to close or to start a recording while
  // m_pRunningMacro is set.
  ui.runningMacroChanged = [app](KMacroDocItem* item) {
    app->m_pRunningMacro = item;
    app->m_pRunningMacroItem = item;
  };

  KMacroDocItemView::s_macrosCommand = [] { DoMacrosDialog(nullptr); };

  // The Macro page of the Options sheet; the application reads the macro
  // preferences again when the sheet closes.
  MacroPreferenceHooks& prefs = MacroPreferencePageHooks();
  prefs.openNotebookPaths = [app] {
    // Notebooks never saved are left out, because the page knows a notebook by its path.
    std::vector<std::string> paths;
    for (KNotebookDoc* doc : app->GetNotebooks())
      if (!doc->GetPathName().IsEmpty()) paths.emplace_back(doc->GetPathName().GetString());
    return paths;
  };
  prefs.notebookVisible = [app](const std::string& path) {
    KNotebookDoc* doc = OpenNotebookAt(app, path);
    return doc && !doc->m_bHidden;
  };
  prefs.closeNotebook = [app](const std::string& path) {
    if (KNotebookDoc* doc = OpenNotebookAt(app, path)) app->CloseNotebook(doc);
    if (app->m_pMacroLibraryDoc && !OpenNotebookAt(app, path)) app->m_pMacroLibraryDoc = nullptr;
    // Looked up again, so a notebook that stayed open gives false, and a path that was not open in
    // the first place gives true.
    return OpenNotebookAt(app, path) == nullptr;
  };
  prefs.openLibrary = [app](const std::string& path) {
    // OpenMacroLibrary takes no path, so the wanted one is lent to the member for the call. The
    // former path goes back whether or not the open worked, because IsMacroLibrary compares
    // against it.
    const std::string previous = app->m_strMacroLibPath;
    app->m_strMacroLibPath = path;
    const bool opened = app->OpenMacroLibrary(FALSE) != 0;
    app->m_strMacroLibPath = previous;
    return opened;
  };
  prefs.macroRunning = [app] { return app->m_pRunningMacro != nullptr; };

  KOptionsHooks& options = OptionsHooks();
  // The list owns its pages: the raw pointer from CreateExtraOptionsPage passes to it, and a null
  // one adds no page.
  options.extraPages = [app] {
    std::vector<std::unique_ptr<CPropertyPage>> pages;
    pages.push_back(std::make_unique<KPreferenceMacroDlg>());
    if (auto* product = dynamic_cast<KRQVNotebookApp*>(app))
      if (CPropertyPage* text = product->CreateExtraOptionsPage()) pages.emplace_back(text);
    return pages;
  };
  // The sheet's result is ignored, so the preferences are read again after Cancel too.
  options.sheetClosed = [app](INT_PTR) { app->ReadMacroPreferences(); };
}
