/*
 * Connects a native worksheet window's menu commands and messages to the column wizards, the Graph
 * Wizard and the modeless dialogs. The logic sits in free functions that take a view, a page
 * window or callbacks, and the class members pass their own worksheet and page to them. A command
 * first gets a guru, which holds the choices, then a wizard window that shows it; FinishGuru later
 * runs the finisher registered for the guru's kind. The guru, wizard, picker and Graph Wizard
 * sheet are global, so worksheet views share one set and must test it before they start anything.
 * The operations themselves come from the ColumnWizardHooks table, whose entries may be null.
 */
#include "worksheet/KRQVDWClientItemView.h"

#include <algorithm>

#include "engines/catalog/catalog.h"
#include "equations/ploteq/CFuncPropSheet.h"
#include "equations/ploteq/CQuickTransforms.h"
#include "foundation/KError.h"
#include "graph/KGraphObject.h"
#include "graph/KPageClientItem.h"
#include "graph/KPageClientItemView.h"
#include "graph/KRQVPageClientItemView.h"
#include "notebook/KNotebookDoc.h"
#include "notebook/KNotebookHost.h"
#include "recorder/CRecorder.h"
#include "worksheet/KDWDocItem.h"

// Several column commands share OnUpdateColumnCommand, which tells them apart by the command id in
// the CCmdUI. A new column command therefore needs a case in GuruCommandOf as well as its map
// entries, or its update handler will treat it as installed.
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
ON_COMMAND(ID_WKS_CREATE_GRAPH, &KRQVDWClientItemView::OnCreateGraph)
ON_UPDATE_COMMAND_UI(ID_WKS_CREATE_GRAPH, &KRQVDWClientItemView::OnUpdateColumnCommand)
ON_COMMAND(ID_WKS_ADD_PLOT, &KRQVDWClientItemView::OnAddPlot)
ON_UPDATE_COMMAND_UI(ID_WKS_ADD_PLOT, &KRQVDWClientItemView::OnUpdateAddPlot)
ON_COMMAND(ID_WKS_ADD_AXIS, &KRQVDWClientItemView::OnAddAxis)
ON_UPDATE_COMMAND_UI(ID_WKS_ADD_AXIS, &KRQVDWClientItemView::OnUpdateAddAxis)
ON_COMMAND(ID_WKS_GRAPH_WIZARD, &KRQVDWClientItemView::OnGraphWizard)
ON_UPDATE_COMMAND_UI(ID_WKS_GRAPH_WIZARD, &KRQVDWClientItemView::OnUpdateColumnCommand)
ON_COMMAND(ID_WKS_TTEST, &KRQVDWClientItemView::OnTTest)
ON_UPDATE_COMMAND_UI(ID_WKS_TTEST, &KRQVDWClientItemView::OnUpdateColumnCommand)
ON_COMMAND(ID_WKS_PAIRED_TTEST, &KRQVDWClientItemView::OnPairedTTest)
ON_UPDATE_COMMAND_UI(ID_WKS_PAIRED_TTEST, &KRQVDWClientItemView::OnUpdateColumnCommand)
ON_COMMAND(ID_WKS_HISTOGRAM, &KRQVDWClientItemView::OnHistogram)
ON_UPDATE_COMMAND_UI(ID_WKS_HISTOGRAM, &KRQVDWClientItemView::OnUpdateColumnCommand)
ON_COMMAND(ID_WKS_INTERPOLATE_MESH, &KRQVDWClientItemView::OnInterpolateMesh)
ON_UPDATE_COMMAND_UI(ID_WKS_INTERPOLATE_MESH, &KRQVDWClientItemView::OnUpdateColumnCommand)
ON_COMMAND(ID_WKS_NORMALIZE_TERNARY, &KRQVDWClientItemView::OnNormalizeTernary)
ON_UPDATE_COMMAND_UI(ID_WKS_NORMALIZE_TERNARY, &KRQVDWClientItemView::OnUpdateColumnCommand)
ON_COMMAND(ID_WKS_SMOOTH_2D, &KRQVDWClientItemView::OnSmooth2D)
ON_UPDATE_COMMAND_UI(ID_WKS_SMOOTH_2D, &KRQVDWClientItemView::OnUpdateColumnCommand)
ON_COMMAND(ID_WKS_SMOOTH_3D, &KRQVDWClientItemView::OnSmooth3D)
ON_UPDATE_COMMAND_UI(ID_WKS_SMOOTH_3D, &KRQVDWClientItemView::OnUpdateColumnCommand)
ON_COMMAND(ID_WKS_QUICK_TRANSFORM, &KRQVDWClientItemView::OnQuickTransform)
ON_UPDATE_COMMAND_UI(ID_WKS_QUICK_TRANSFORM, &KRQVDWClientItemView::OnUpdateQuickTransform)
ON_COMMAND(ID_WKS_PLOT_EQUATION, &KRQVDWClientItemView::OnPlotEquation)
ON_UPDATE_COMMAND_UI(ID_WKS_PLOT_EQUATION, &KRQVDWClientItemView::OnUpdateQuickTransform)
ON_COMMAND(ID_WKS_GRAPH_PROPERTIES, &KRQVDWClientItemView::OnGraphProperties)
ON_UPDATE_COMMAND_UI(ID_WKS_GRAPH_PROPERTIES, &KRQVDWClientItemView::OnUpdateGraphProperties)
ON_MESSAGE(WM_KR_START_GRAPH_GURU, &KRQVDWClientItemView::OnStartGuruMessage)
ON_MESSAGE(WM_KR_GRAPH_STYLE, &KRQVDWClientItemView::OnGraphStyleMessage)
ON_MESSAGE(WM_KR_LBUTTONRELEASED, &KRQVDWClientItemView::OnPickMessage)
END_MESSAGE_MAP()

CRuntimeClass* ProductWorksheetViewClass() { return RUNTIME_CLASS(KRQVDWClientItemView); }

void KRQVDWClientItemView::OnSelectAll() {
  if (CRecorder* r = GetActiveRecorder()) r->RecordMember("ActiveDocument.CurrentItem", "SelectAll");
  KDWDocItem* item = GetWorksheetItem();
  // The item's own data handle is preferred; the grid window is asked when there is no item or the
  // item has no handle yet.
  GRIDDATA data = item && item->GetDataHandle()
                      ? item->GetDataHandle()
                      : static_cast<GRIDDATA>(SendGridMessage(GRID_MESSAGE, GRIDC_GETDATA, 0));
  // The first cell has to be active before GRIDC_EXTENDTO is sent, because the selection extends
  // from the active cell to the position given.
  SetActiveCell(0, 0);
  GridPositionBlock last{};
  // Word 1 is the column and word 2 the row. The clamp to 0 keeps a negative last index, or a
  // missing data handle, from leaving the grid: the selection is then just cell 0,0.
  last.words[1] = data ? std::max<LONG>(GridGetLastColumn(data), 0) : 0;
  last.words[2] = data ? std::max<LONG>(GridGetLastRow(data), 0) : 0;
  SendGridMessage(GRID_MESSAGE, GRIDC_EXTENDTO, reinterpret_cast<LPARAM>(&last));
}

void KRQVDWClientItemView::OnUpdateAlwaysEnabled(CCmdUI* ui) {
  if (ui) ui->Enable(TRUE);
}

void KRQVDWClientItemView::OnSetFocus(HWND previous) {
  KDWItemView::OnSetFocus(previous);
  // The hook is optional and is tested on each focus change, so the view also works where no graph
  // bars are registered.
  if (PageViewHooks().redockGraphBars) PageViewHooks().redockGraphBars();
}

void KRQVDWClientItemView::OnColumnRowTitles() { SendGridMessage(GRID_MESSAGE, GRIDC_TITLES, 0); }

void KRQVDWClientItemView::OnRegressionWizard() {
  if (!gModelessPicker) RunRegressionWizard(nullptr);
}

void KRQVDWClientItemView::OnUpdateRegressionWizard(CCmdUI* ui) {
  if (ui) ui->Enable(IsNoWizardOpen());
}

// ---------------------------------------------------------------------------
// Column wizards

int GuruCommandOf(UINT id) {
  // Create Graph, Add Plot and the Graph Wizard have no case here because they go through
  // launchGraphWizard and not through the guru table. Test the result for a negative value before
  // using it as an index into the hooks.
  switch (id) {
    case ID_WKS_TTEST: return kGuruCommandTTest;
    case ID_WKS_PAIRED_TTEST: return kGuruCommandPairedTTest;
    case ID_WKS_HISTOGRAM: return kGuruCommandHistogram;
    case ID_WKS_INTERPOLATE_MESH: return kGuruCommandInterpolateMesh;
    case ID_WKS_NORMALIZE_TERNARY: return kGuruCommandNormalizeTernary;
    case ID_WKS_SMOOTH_2D: return kGuruCommandSmooth2D;
    case ID_WKS_SMOOTH_3D: return kGuruCommandSmooth3D;
    case ID_WKS_ADD_AXIS: return kGuruCommandAddAxis;
    default: return -1;
  }
}

// The query is sent synchronously with the id in wParam. The window can have been destroyed since
// its handle was read, hence the IsWindow test. A 0 answer does not tell a missing window from a
// page that has nothing to report.
PAGEHANDLE AskPage(HWND pageWindow, UINT message, LONG id) {
  if (!pageWindow || !::IsWindow(pageWindow)) return 0;
  return static_cast<PAGEHANDLE>(::SendMessageA(pageWindow, message, static_cast<WPARAM>(id), 0));
}

// The additions put a mode in the high word, in the form StartViewGraphGuru takes apart. Style
// 2000 is 0x7D0: with a graph selected the result is 0x107D0, mode 1 (add a plot), and with a
// tuple selected 0x207D0, mode 2 (modify the plot). Any high word in the incoming lParam is
// dropped, and with another selection or none the mode stays 0.
LONG GraphWizardStyleValue(HWND pageWindow, LPARAM lParam) {
  LONG value = static_cast<LONG>(lParam & 0xFFFF);
  if (PAGEHANDLE selected = AskPage(pageWindow, PM_GETPAGEATTR, 282)) {
    const int kind = PageGetObjectKind(selected);
    if (kind == PAGE_KIND_GRAPH)
      value += 0x10000;
    else if (kind == PAGE_KIND_TUPLE)
      value += 0x20000;
  }
  return value;
}

// ---------------------------------------------------------------------------
// What the native and the Excel product views share

KPageClientItem* CurrentPageAmong(const std::vector<KItem*>& pages) {
  KNotebookDoc* active = GetNotebookHost()->GetActiveDocument();
  KItem* current = active ? active->GetCurrentPageItem() : nullptr;
  // The notebook's current page may plot some other worksheet, so it counts only when it is in the
  // caller's list.
  if (!current || std::find(pages.begin(), pages.end(), current) == pages.end()) return nullptr;
  return dynamic_cast<KPageClientItem*>(current);
}

HWND PageWindowOf(KPageClientItem* page) {
  auto* view = page ? dynamic_cast<KPageClientItemView*>(page->GetView()) : nullptr;
  return view ? view->GetPageWindow() : nullptr;
}

void BringViewFrameToTop(CView* view) {
  if (CFrameWnd* frame = view ? view->GetParentFrame() : nullptr) ::BringWindowToTop(frame->GetSafeHwnd());
}

// The guru and its wizard window are handled one after the other, so a call can find either
// already there. A running guru is kept, and start is then ignored; if both exist the call changes
// nothing and returns TRUE.
BOOL RunViewGuruCommand(KDataView* view, KGuruCommand command, const KGuruStart* start,
                        const std::function<bool()>& mayOpenWizard) {
  KColumnWizardHooks& hooks = ColumnWizardHooks();
  // Both entries are tested before anything is made, so that no guru is created for a command that
  // has no window to show it.
  if (!hooks.gurus[command] || !hooks.wizards[command]) return FALSE;
  if (!gColumnGuru) {
    // A quick transform, Plot Equation or the Graph Wizard holds the sheet.
    if (gModelessPicker || gGraphWizardSheet) return FALSE;
    // The caller's start is const and may be null, so a copy takes the view. The caller's object
    // need not outlive this call on our account.
    KGuruStart s = start ? *start : KGuruStart{};
    s.view = view;
    KColWizGuru* guru = hooks.gurus[command](s);
    if (!guru) return FALSE;
    gColumnGuru = guru;
  }
  if (!gColumnWizard) {
    auto* guru = dynamic_cast<KColWizGuru*>(gColumnGuru);
    KBaseWizard* wizard = nullptr;
    // An empty mayOpenWizard counts as consent. It is asked after the guru exists and before the
    // window is made.
    if (guru && (!mayOpenWizard || mayOpenWizard())) wizard = hooks.wizards[command](view, guru);
    // The guru ended here can also be one that was already running before this call, since both
    // cases reach this point through gColumnGuru.
    if (!wizard) {
      // Nothing shows the guru: it goes.
      view->EndGuru();
      return FALSE;
    }
    gColumnWizard = wizard;
  }
  return TRUE;
}

void StartViewGraphGuru(WPARAM wParam, LPARAM lParam, HWND pageWindow,
                        const std::function<void(int, LONG, PAGEHANDLE, HWND, WPARAM)>& launch,
                        const std::function<BOOL(KGuruCommand, const KGuruStart*)>& runGuru) {
  LONG style = static_cast<LONG>(lParam & 0xFFFF);
  // For example, lParam 0x107D0 splits into style 2000 and mode 1. The cast to DWORD makes the
  // shift work on 32 unsigned bits.
  const int mode = static_cast<int>((static_cast<DWORD>(lParam) >> 16) & 0xFFFF);
  PAGEHANDLE plot = 0;
  bool guruPath = false;
  if (mode == kGuruModeModifyPlot) {
    plot = AskPage(pageWindow, PM_GETPLOTATTR, 587);
    if (plot) {
      const LONG plotStyle = CatalogGetPlotStyle(plot);
      // "Any style" on a selected plot means the style the plot already has. Once replaced, the
      // request goes on to the modify-plot guru and not to the graph guru.
      if (style == kAnyGraphStyle) style = plotStyle;
      guruPath = CatalogStylesCompatible(style, plotStyle) != 0;
    }
  } else {
    // Modes other than modify do not act on the selected plot, so neither the wizard nor the guru
    // is given a page window.
    pageWindow = nullptr;
  }
  // A guru that is already running takes the request even when the style does not fit or the mode
  // is not 2; RunViewGuruCommand then reuses it and does not open a second sheet beside it.
  if (!guruPath && !gColumnGuru) {
    launch(mode, style, plot, pageWindow, wParam);
    return;
  }
  KGuruStart start;
  start.style = style;
  start.plot = plot;
  start.pageWindow = pageWindow;
  start.option = wParam;
  runGuru(style == kAnyGraphStyle ? kGuruCommandGraph : kGuruCommandModifyPlot, &start);
}

KGuruStart AddAxisStart(HWND pageWindow) {
  KGuruStart start;
  start.pageWindow = pageWindow;
  start.plot = AskPage(pageWindow, PM_GETPLOTATTR, 587);
  return start;
}

void FinishViewGuru(KDataView* view) {
  auto* guru = dynamic_cast<KColWizGuru*>(gColumnGuru);
  const int kind = guru ? guru->GetKind() : 0;
  // Kind 0 stands for no guru or none with a finisher, so valid indexes run from 1 to
  // kGuruKindCount - 1, and an entry in that range may still be null.
  KGuruFinisher finish = kind > 0 && kind < kGuruKindCount ? ColumnWizardHooks().finishers[kind] : nullptr;
  if (!finish) return;
  try {
    finish(guru, view);
  } catch (...) {
    // The exception skips whatever the caller does after this function, including the EndGuru in
    // FinishGuru, so the guru has to be ended here before the error travels on.
    view->EndGuru();
    throw;
  }
}

void InsertGuruGraph(KPageClientItem* page) {
  auto* guru = dynamic_cast<KColWizGuru*>(gColumnGuru);
  KGuruGraphBuilder build = ColumnWizardHooks().createGraph;
  if (!guru || !build) return;
  KGraphPage graphPage;
  if (page) graphPage.FromHandle(page->GetPage());
  // A null page also ends here, as graphPage was then never attached. The lines below use page
  // without a test and depend on this return.
  if (!graphPage.IsValid()) {
    KError error(kErrorInternal);
    return;
  }
  auto* pageView = dynamic_cast<KPageClientItemView*>(page->GetView());
  if (KGraphGraph* graph = build(guru, &graphPage, pageView)) {
    if (!graph->IsValid() || graphPage.SetAttribute(267, static_cast<PAGEVALUE>(graph->GetHandle())) != 0) {
      delete graph;
      KError error(kErrorInternal);
      return;
    }
    // The page holds the graph's handle now, so the wrapper must give up ownership before it is
    // deleted. On the failure path above it still owns the handle when it goes.
    graph->SetOwnsHandle(FALSE);
    graphPage.SelectGraph(graph->GetHandle());
    delete graph;
  }
  BringViewFrameToTop(pageView);
}

void UpdateColumnCommand(CCmdUI* ui) {
  if (!ui) return;
  const KColumnWizardHooks& hooks = ColumnWizardHooks();
  bool installed = true;
  // These two commands open the Graph Wizard and have no guru, so the launcher decides. For the
  // others both table entries must exist, the same condition RunViewGuruCommand sets.
  if (ui->m_nID == ID_WKS_CREATE_GRAPH || ui->m_nID == ID_WKS_GRAPH_WIZARD) {
    installed = hooks.launchGraphWizard != nullptr;
  } else if (const int command = GuruCommandOf(ui->m_nID); command >= 0) {
    installed = hooks.gurus[command] && hooks.wizards[command];
  }
  ui->Enable(installed && IsNoWizardOpen());
}

void UpdateAddPlot(CCmdUI* ui, HWND pageWindow) {
  if (!ui) return;
  // The page window is queried last, so no message is sent to it while a wizard is open or the
  // launcher is missing.
  ui->Enable(IsNoWizardOpen() && ColumnWizardHooks().launchGraphWizard != nullptr &&
             AskPage(pageWindow, PM_GETPAGEATTR, 283) != 0);
}

void UpdateAddAxis(CCmdUI* ui, HWND pageWindow) {
  if (!ui) return;
  const KColumnWizardHooks& hooks = ColumnWizardHooks();
  BOOL on = IsNoWizardOpen() && hooks.gurus[kGuruCommandAddAxis] && hooks.wizards[kGuruCommandAddAxis] &&
            hooks.canAddAxisToGraph;
  // The page is asked for its selected graph only after the hooks have passed, and
  // canAddAxisToGraph is called only with a nonzero handle.
  if (on) {
    const PAGEHANDLE graph = AskPage(pageWindow, PM_GETPAGEATTR, 283);
    on = graph && hooks.canAddAxisToGraph(graph);
  }
  ui->Enable(on);
}

void HandSelectionToPicker(KDataView* view) {
  if (KPickerPick pick = ColumnWizardHooks().pickForPicker) pick(view);
}

// ---------------------------------------------------------------------------
// The native worksheet's guru commands

KPageClientItem* KRQVDWClientItemView::GetGuruPage() const {
  KDWDocItem* worksheet = GetWorksheetItem();
  if (!worksheet) return nullptr;
  if (KPageClientItem* current = CurrentPageAmong(worksheet->GetAttachedPages())) return current;
  return dynamic_cast<KPageClientItem*>(worksheet->GetFirstAttachedPage());
}

HWND KRQVDWClientItemView::GuruPageWindow() const { return PageWindowOf(GetGuruPage()); }

BOOL KRQVDWClientItemView::RunGuruCommand(KGuruCommand command, const KGuruStart* start) {
  return RunViewGuruCommand(this, command, start);
}

void KRQVDWClientItemView::LaunchGraphWizard(int mode, LONG style, PAGEHANDLE plot, HWND pageWindow, WPARAM option) {
  if (KGraphWizardLauncher launch = ColumnWizardHooks().launchGraphWizard)
    launch(this, mode, style, plot, pageWindow, option);
}

LRESULT KRQVDWClientItemView::OnStartGuruMessage(WPARAM wParam, LPARAM lParam) {
  // The picker test is made here and not in StartGuru, so a direct call of StartGuru does not get
  // it.
  if (gModelessPicker) return 0;
  return StartGuru(wParam, lParam);
}

LRESULT KRQVDWClientItemView::StartGuru(WPARAM wParam, LPARAM lParam) {
  BringViewFrameToTop(this);
  StartViewGraphGuru(
      wParam, lParam, GuruPageWindow(),
      [this](int mode, LONG style, PAGEHANDLE plot, HWND pageWindow, WPARAM option) {
        LaunchGraphWizard(mode, style, plot, pageWindow, option);
      },
      [this](KGuruCommand command, const KGuruStart* start) { return RunGuruCommand(command, start); });
  return 0;
}

LRESULT KRQVDWClientItemView::OnGraphStyleMessage(WPARAM wParam, LPARAM lParam) {
  if (wParam == 4) {
    OnAddAxis();
    return 0;
  }
  if (wParam != 5) return 0;
  // The style value already carries the mode for the page's selection, so the request can go on as
  // a start message with option 0.
  return OnStartGuruMessage(0, GraphWizardStyleValue(GuruPageWindow(), lParam));
}

LRESULT KRQVDWClientItemView::OnPickMessage(WPARAM wParam, LPARAM lParam) {
  if (gModelessPicker) HandSelectionToPicker(this);
  return OnReturnFocusToWizard(wParam, lParam);
}

void KRQVDWClientItemView::OnQuickTransform() {
  // The test repeats that of the update handler, so a command that arrives by another route does
  // not open a dialog over a running wizard.
  if (IsNoWizardOpen()) CQuickTransforms::Open(this);
}

void KRQVDWClientItemView::OnPlotEquation() {
  if (IsNoWizardOpen()) CFuncPropSheet::Open(this);
}

void KRQVDWClientItemView::OnUpdateQuickTransform(CCmdUI* ui) {
  if (ui) ui->Enable(IsNoWizardOpen());
}

namespace {

// Takes the first attached page whichever page is current, unlike GetGuruPage, which prefers the
// current one.
KPageClientItem* FirstPage(KDWDocItem* worksheet) {
  return worksheet ? dynamic_cast<KPageClientItem*>(worksheet->GetFirstAttachedPage()) : nullptr;
}

KRQVPageClientItemView* FirstPageView(KDWDocItem* worksheet) {
  KPageClientItem* page = FirstPage(worksheet);
  return page ? dynamic_cast<KRQVPageClientItemView*>(page->GetView()) : nullptr;
}

}  // namespace

void KRQVDWClientItemView::OnGraphProperties() {
  KRQVPageClientItemView* pageView = FirstPageView(GetWorksheetItem());
  if (!pageView) return;
  BringViewFrameToTop(pageView);
  pageView->OpenGraphProperties(0);
}

void KRQVDWClientItemView::OnUpdateGraphProperties(CCmdUI* ui) {
  if (ui) ui->Enable(FirstPageView(GetWorksheetItem()) && PageViewHooks().graphProperties);
}

// kAnyGraphStyle alone leaves the high word 0, which is the new-graph mode. Sending the message
// rather than calling StartGuru keeps the picker test of OnStartGuruMessage in the path.
void KRQVDWClientItemView::OnCreateGraph() { SendMessage(WM_KR_START_GRAPH_GURU, 0, kAnyGraphStyle); }

void KRQVDWClientItemView::OnAddPlot() {
  // The value is 65536 + 2000 = 67536, that is mode 1 with any style.
  SendMessage(WM_KR_START_GRAPH_GURU, 0, (kGuruModeAddPlot << 16) | kAnyGraphStyle);
}

// Goes the way of a graph-style button, so the mode follows the page's selection: a new graph, a
// plot added to the selected graph, or a change to the selected plot.
void KRQVDWClientItemView::OnGraphWizard() { OnGraphStyleMessage(5, kAnyGraphStyle); }

void KRQVDWClientItemView::OnAddAxis() {
  const KGuruStart start = AddAxisStart(GuruPageWindow());
  // RunViewGuruCommand copies the start, so a local object is enough.
  RunGuruCommand(kGuruCommandAddAxis, &start);
}

void KRQVDWClientItemView::OnUpdateColumnCommand(CCmdUI* ui) { UpdateColumnCommand(ui); }

void KRQVDWClientItemView::OnUpdateAddPlot(CCmdUI* ui) {
  UpdateAddPlot(ui, PageWindowOf(FirstPage(GetWorksheetItem())));
}

void KRQVDWClientItemView::OnUpdateAddAxis(CCmdUI* ui) {
  UpdateAddAxis(ui, PageWindowOf(FirstPage(GetWorksheetItem())));
}

void KRQVDWClientItemView::FinishGuru() {
  // The finisher works on the open guru, so EndGuru must come second. If the finisher throws, the
  // guru has already been ended and the next line is not reached.
  FinishViewGuru(this);
  EndGuru();
}

int KRQVDWClientItemView::CreateGuruGraph() {
  // Both are tested before a page is made, so that a call with nothing to insert does not leave an
  // empty page in the notebook.
  if (!dynamic_cast<KColWizGuru*>(gColumnGuru) || !ColumnWizardHooks().createGraph) return 0;
  KPageClientItem* page = GetGuruPage();
  if (!page) {
    // A new page for this worksheet.
    KDWDocItem* worksheet = GetWorksheetItem();
    KNotebookDoc* doc = worksheet ? worksheet->GetDocument() : nullptr;
    if (doc) {
      // The worksheet is made the current item first so that the new page is created for it and
      // not for another item.
      doc->SetCurrentItem(worksheet, TRUE);
      page = dynamic_cast<KPageClientItem*>(doc->NewGraphPage());
      if (page) page->MakeCurrentAsMade();
    }
  }
  // The page may still be null here; InsertGuruGraph deals with that by raising its error.
  InsertGuruGraph(page);
  return 0;
}
