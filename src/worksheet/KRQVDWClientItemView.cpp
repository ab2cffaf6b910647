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

void KRQVDWClientItemView::OnSetFocus(HWND previous) {
  KDWItemView::OnSetFocus(previous);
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

PAGEHANDLE AskPage(HWND pageWindow, UINT message, LONG id) {
  if (!pageWindow || !::IsWindow(pageWindow)) return 0;
  return static_cast<PAGEHANDLE>(::SendMessageA(pageWindow, message, static_cast<WPARAM>(id), 0));
}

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

void KRQVDWClientItemView::BringFrameToTop() {
  if (CFrameWnd* frame = GetParentFrame()) ::BringWindowToTop(frame->GetSafeHwnd());
}

KPageClientItem* KRQVDWClientItemView::GetGuruPage() const {
  KDWDocItem* worksheet = GetWorksheetItem();
  if (!worksheet) return nullptr;
  const std::vector<KItem*>& pages = worksheet->GetAttachedPages();
  KNotebookDoc* active = GetNotebookHost()->GetActiveDocument();
  KItem* current = active ? active->GetCurrentPageItem() : nullptr;
  if (current && std::find(pages.begin(), pages.end(), current) != pages.end())
    return dynamic_cast<KPageClientItem*>(current);
  return dynamic_cast<KPageClientItem*>(worksheet->GetFirstAttachedPage());
}

HWND KRQVDWClientItemView::GuruPageWindow(KPageClientItem** pageOut) const {
  KPageClientItem* page = GetGuruPage();
  if (pageOut) *pageOut = page;
  auto* view = page ? dynamic_cast<KPageClientItemView*>(page->GetView()) : nullptr;
  return view ? view->GetPageWindow() : nullptr;
}

BOOL KRQVDWClientItemView::RunGuruCommand(KGuruCommand command, const KGuruStart* start) {
  KColumnWizardHooks& hooks = ColumnWizardHooks();
  if (!hooks.gurus[command] || !hooks.wizards[command]) return FALSE;
  if (!gColumnGuru) {
    // A quick transform, Plot Equation or the Graph Wizard holds the sheet.
    if (gModelessPicker || gGraphWizardSheet) return FALSE;
    KGuruStart plain;
    KGuruStart s = start ? *start : plain;
    s.view = this;
    KColWizGuru* guru = hooks.gurus[command](s);
    if (!guru) return FALSE;
    gColumnGuru = guru;
  }
  if (!gColumnWizard) {
    auto* guru = dynamic_cast<KColWizGuru*>(gColumnGuru);
    KBaseWizard* wizard = guru ? hooks.wizards[command](this, guru) : nullptr;
    if (!wizard) {
      // Nothing shows the guru: it goes.
      delete gColumnGuru;
      gColumnGuru = nullptr;
      return FALSE;
    }
    gColumnWizard = wizard;
  }
  return TRUE;
}

void KRQVDWClientItemView::LaunchGraphWizard(int mode, LONG style, PAGEHANDLE plot, HWND pageWindow, WPARAM option) {
  if (KGraphWizardLauncher launch = ColumnWizardHooks().launchGraphWizard)
    launch(this, mode, style, plot, pageWindow, option);
}

LRESULT KRQVDWClientItemView::OnStartGuruMessage(WPARAM wParam, LPARAM lParam) {
  if (gModelessPicker) return 0;
  return StartGuru(wParam, lParam);
}

LRESULT KRQVDWClientItemView::StartGuru(WPARAM wParam, LPARAM lParam) {
  BringFrameToTop();
  LONG style = static_cast<LONG>(lParam & 0xFFFF);
  const int mode = static_cast<int>((static_cast<DWORD>(lParam) >> 16) & 0xFFFF);
  HWND pageWindow = nullptr;
  PAGEHANDLE plot = 0;
  bool guruPath = false;
  if (mode == kGuruModeModifyPlot) {
    pageWindow = GuruPageWindow();
    plot = AskPage(pageWindow, PM_GETPLOTATTR, 587);
    if (plot) {
      const LONG plotStyle = CatalogGetPlotStyle(plot);
      if (style == kAnyGraphStyle) style = plotStyle;
      guruPath = CatalogStylesCompatible(style, plotStyle) != 0;
    }
  }
  if (!guruPath && !gColumnGuru) {
    LaunchGraphWizard(mode, style, plot, pageWindow, wParam);
    return 0;
  }
  KGuruStart start;
  start.style = style;
  start.plot = plot;
  start.pageWindow = pageWindow;
  start.option = wParam;
  RunGuruCommand(style == kAnyGraphStyle ? kGuruCommandGraph : kGuruCommandModifyPlot, &start);
  return 0;
}

LRESULT KRQVDWClientItemView::OnGraphStyleMessage(WPARAM wParam, LPARAM lParam) {
  if (wParam == 4) {
    OnAddAxis();
    return 0;
  }
  if (wParam != 5) return 0;
  return OnStartGuruMessage(0, GraphWizardStyleValue(GuruPageWindow(), lParam));
}

LRESULT KRQVDWClientItemView::OnPickMessage(WPARAM wParam, LPARAM lParam) {
  if (gModelessPicker)
    if (KPickerPick pick = ColumnWizardHooks().pickForPicker) pick(this);
  return OnReturnFocusToWizard(wParam, lParam);
}

void KRQVDWClientItemView::OnQuickTransform() {
  if (IsNoWizardOpen()) CQuickTransforms::Open(this);
}

void KRQVDWClientItemView::OnPlotEquation() {
  if (IsNoWizardOpen()) CFuncPropSheet::Open(this);
}

void KRQVDWClientItemView::OnUpdateQuickTransform(CCmdUI* ui) {
  if (ui) ui->Enable(IsNoWizardOpen());
}

namespace {

KRQVPageClientItemView* FirstPageView(KDWDocItem* worksheet) {
  auto* page = worksheet ? dynamic_cast<KPageClientItem*>(worksheet->GetFirstAttachedPage()) : nullptr;
  return page ? dynamic_cast<KRQVPageClientItemView*>(page->GetView()) : nullptr;
}

}  // namespace

void KRQVDWClientItemView::OnGraphProperties() {
  KRQVPageClientItemView* pageView = FirstPageView(GetWorksheetItem());
  if (!pageView) return;
  if (CFrameWnd* frame = pageView->GetParentFrame()) ::BringWindowToTop(frame->GetSafeHwnd());
  pageView->OpenGraphProperties(0);
}

void KRQVDWClientItemView::OnUpdateGraphProperties(CCmdUI* ui) {
  if (ui) ui->Enable(FirstPageView(GetWorksheetItem()) && PageViewHooks().graphProperties);
}

void KRQVDWClientItemView::OnCreateGraph() { SendMessage(WM_KR_START_GRAPH_GURU, 0, kAnyGraphStyle); }

void KRQVDWClientItemView::OnAddPlot() {
  SendMessage(WM_KR_START_GRAPH_GURU, 0, (kGuruModeAddPlot << 16) | kAnyGraphStyle);
}

void KRQVDWClientItemView::OnGraphWizard() { OnGraphStyleMessage(5, kAnyGraphStyle); }

void KRQVDWClientItemView::OnAddAxis() {
  KGuruStart start;
  start.pageWindow = GuruPageWindow();
  start.plot = AskPage(start.pageWindow, PM_GETPLOTATTR, 587);
  RunGuruCommand(kGuruCommandAddAxis, &start);
}

void KRQVDWClientItemView::OnUpdateColumnCommand(CCmdUI* ui) {
  if (!ui) return;
  const KColumnWizardHooks& hooks = ColumnWizardHooks();
  bool installed;
  if (ui->m_nID == ID_WKS_CREATE_GRAPH || ui->m_nID == ID_WKS_GRAPH_WIZARD) {
    installed = hooks.launchGraphWizard != nullptr;
  } else {
    const int command = GuruCommandOf(ui->m_nID);
    installed = command >= 0 && hooks.gurus[command] && hooks.wizards[command];
  }
  ui->Enable(installed && IsNoWizardOpen());
}

void KRQVDWClientItemView::OnUpdateAddPlot(CCmdUI* ui) {
  if (!ui) return;
  BOOL on = IsNoWizardOpen() && ColumnWizardHooks().launchGraphWizard != nullptr;
  if (on) {
    HWND pageWindow = nullptr;
    if (KDWDocItem* worksheet = GetWorksheetItem())
      if (auto* page = dynamic_cast<KPageClientItem*>(worksheet->GetFirstAttachedPage()))
        if (auto* view = dynamic_cast<KPageClientItemView*>(page->GetView())) pageWindow = view->GetPageWindow();
    on = AskPage(pageWindow, PM_GETPAGEATTR, 283) != 0;
  }
  ui->Enable(on);
}

void KRQVDWClientItemView::OnUpdateAddAxis(CCmdUI* ui) {
  if (!ui) return;
  const KColumnWizardHooks& hooks = ColumnWizardHooks();
  BOOL on = IsNoWizardOpen() && hooks.gurus[kGuruCommandAddAxis] && hooks.wizards[kGuruCommandAddAxis] &&
            hooks.canAddAxisToGraph;
  if (on) {
    HWND pageWindow = nullptr;
    if (KDWDocItem* worksheet = GetWorksheetItem())
      if (auto* page = dynamic_cast<KPageClientItem*>(worksheet->GetFirstAttachedPage()))
        if (auto* view = dynamic_cast<KPageClientItemView*>(page->GetView())) pageWindow = view->GetPageWindow();
    const PAGEHANDLE graph = AskPage(pageWindow, PM_GETPAGEATTR, 283);
    on = graph && hooks.canAddAxisToGraph(graph);
  }
  ui->Enable(on);
}

void KRQVDWClientItemView::FinishGuru() {
  if (auto* guru = dynamic_cast<KColWizGuru*>(gColumnGuru)) {
    const int kind = guru->GetKind();
    if (kind > 0 && kind < kGuruKindCount)
      if (KGuruFinisher finish = ColumnWizardHooks().finishers[kind]) {
        try {
          finish(guru, this);
        } catch (...) {
          EndGuru();
          throw;
        }
      }
  }
  EndGuru();
}

int KRQVDWClientItemView::CreateGuruGraph() {
  auto* guru = dynamic_cast<KColWizGuru*>(gColumnGuru);
  KGuruGraphBuilder build = ColumnWizardHooks().createGraph;
  if (!guru || !build) return 0;
  KPageClientItem* page = GetGuruPage();
  if (!page) {
    // A new page for this worksheet.
    KDWDocItem* worksheet = GetWorksheetItem();
    KNotebookDoc* doc = worksheet ? worksheet->GetDocument() : nullptr;
    if (doc) {
      doc->SetCurrentItem(worksheet, TRUE);
      page = dynamic_cast<KPageClientItem*>(doc->NewGraphPage());
    }
  }
  KGraphPage graphPage;
  if (page) graphPage.FromHandle(page->GetPage());
  if (!graphPage.IsValid()) {
    KError error(kErrorInternal);
    return 0;
  }
  auto* pageView = dynamic_cast<KPageClientItemView*>(page->GetView());
  if (KGraphGraph* graph = build(guru, &graphPage, pageView)) {
    if (!graph->IsValid() || graphPage.SetAttribute(267, static_cast<PAGEVALUE>(graph->GetHandle())) != 0) {
      delete graph;
      KError error(kErrorInternal);
      return 0;
    }
    graph->SetOwnsHandle(FALSE);
    delete graph;
  }
  if (CFrameWnd* frame = pageView ? pageView->GetParentFrame() : nullptr) ::BringWindowToTop(frame->GetSafeHwnd());
  return 0;
}
