#include "worksheet/excel/KRQVExcelClientItemView.h"

#include <algorithm>
#include <new>

#include "engines/catalog/catalog.h"
#include "engines/graphwzd/GraphWzdWizard.h"
#include "engines/workbook/workbook.h"
#include "equations/ploteq/CFuncPropSheet.h"
#include "equations/ploteq/CQuickTransforms.h"
#include "foundation/KError.h"
#include "graph/KGraphObject.h"
#include "graph/KPageClientItem.h"
#include "graph/KPageClientItemView.h"
#include "graph/KRQVPageClientItemView.h"
#include "notebook/KNotebookDoc.h"
#include "notebook/KNotebookHost.h"
#include "worksheet/excel/KExcelClientItem.h"

IMPLEMENT_DYNCREATE(KRQVExcelClientItemView, KExcelClientItemView)
BEGIN_MESSAGE_MAP(KRQVExcelClientItemView, KExcelClientItemView)
ON_COMMAND(ID_FILE_CLOSE, &KItemView::OnFileClose)
ON_COMMAND(ID_FILE_PRINT, &KItemView::OnPrintNoDialog)
ON_COMMAND(ID_WKS_PRINT_WITH_DIALOG, &KItemView::OnPrintWithDialog)
ON_COMMAND(ID_EXCEL_USER_TRANSFORM, &KExcelClientItemView::OnUserDefinedTransform)
ON_COMMAND(ID_WKS_CREATE_GRAPH, &KRQVExcelClientItemView::OnCreateGraph)
ON_UPDATE_COMMAND_UI(ID_WKS_CREATE_GRAPH, &KRQVExcelClientItemView::OnUpdateColumnCommand)
ON_COMMAND(ID_WKS_ADD_PLOT, &KRQVExcelClientItemView::OnAddPlot)
ON_UPDATE_COMMAND_UI(ID_WKS_ADD_PLOT, &KRQVExcelClientItemView::OnUpdateAddPlot)
ON_COMMAND(ID_WKS_GRAPH_WIZARD, &KRQVExcelClientItemView::OnGraphWizard)
ON_UPDATE_COMMAND_UI(ID_WKS_GRAPH_WIZARD, &KRQVExcelClientItemView::OnUpdateColumnCommand)
ON_COMMAND(ID_WKS_ADD_AXIS, &KRQVExcelClientItemView::OnAddAxis)
ON_UPDATE_COMMAND_UI(ID_WKS_ADD_AXIS, &KRQVExcelClientItemView::OnUpdateAddAxis)
ON_COMMAND(ID_WKS_GRAPH_PROPERTIES, &KRQVExcelClientItemView::OnGraphProperties)
ON_UPDATE_COMMAND_UI(ID_WKS_GRAPH_PROPERTIES, &KRQVExcelClientItemView::OnUpdateGraphProperties)
ON_COMMAND(ID_WKS_TTEST, &KRQVExcelClientItemView::OnTTest)
ON_UPDATE_COMMAND_UI(ID_WKS_TTEST, &KRQVExcelClientItemView::OnUpdateColumnCommand)
ON_COMMAND(ID_WKS_PAIRED_TTEST, &KRQVExcelClientItemView::OnPairedTTest)
ON_UPDATE_COMMAND_UI(ID_WKS_PAIRED_TTEST, &KRQVExcelClientItemView::OnUpdateColumnCommand)
ON_COMMAND(ID_WKS_HISTOGRAM, &KRQVExcelClientItemView::OnHistogram)
ON_UPDATE_COMMAND_UI(ID_WKS_HISTOGRAM, &KRQVExcelClientItemView::OnUpdateColumnCommand)
ON_COMMAND(ID_WKS_INTERPOLATE_MESH, &KRQVExcelClientItemView::OnInterpolateMesh)
ON_UPDATE_COMMAND_UI(ID_WKS_INTERPOLATE_MESH, &KRQVExcelClientItemView::OnUpdateAlwaysEnabled)
ON_COMMAND(ID_WKS_NORMALIZE_TERNARY, &KRQVExcelClientItemView::OnNormalizeTernary)
ON_UPDATE_COMMAND_UI(ID_WKS_NORMALIZE_TERNARY, &KRQVExcelClientItemView::OnUpdateColumnCommand)
ON_COMMAND(ID_WKS_QUICK_TRANSFORM, &KRQVExcelClientItemView::OnQuickTransform)
ON_UPDATE_COMMAND_UI(ID_WKS_QUICK_TRANSFORM, &KRQVExcelClientItemView::OnUpdateColumnCommand)
ON_COMMAND(ID_WKS_SMOOTH_2D, &KRQVExcelClientItemView::OnSmooth2D)
ON_UPDATE_COMMAND_UI(ID_WKS_SMOOTH_2D, &KRQVExcelClientItemView::OnUpdateColumnCommand)
ON_COMMAND(ID_WKS_SMOOTH_3D, &KRQVExcelClientItemView::OnSmooth3D)
ON_UPDATE_COMMAND_UI(ID_WKS_SMOOTH_3D, &KRQVExcelClientItemView::OnUpdateColumnCommand)
ON_COMMAND(ID_WKS_REGRESSION_WIZARD, &KRQVExcelClientItemView::OnRegressionWizard)
ON_UPDATE_COMMAND_UI(ID_WKS_REGRESSION_WIZARD, &KRQVExcelClientItemView::OnUpdateColumnCommand)
ON_COMMAND(ID_WKS_PLOT_EQUATION, &KRQVExcelClientItemView::OnPlotEquation)
ON_UPDATE_COMMAND_UI(ID_WKS_PLOT_EQUATION, &KRQVExcelClientItemView::OnUpdateColumnCommand)
ON_MESSAGE(WM_KR_START_GRAPH_GURU, &KRQVExcelClientItemView::OnStartGuruMessage)
ON_MESSAGE(WM_KR_GRAPH_STYLE, &KRQVExcelClientItemView::OnGraphStyleMessage)
ON_MESSAGE(WM_KR_START_REGRESSION, &KRQVExcelClientItemView::OnRegressionMessage)
ON_MESSAGE(WM_KR_LBUTTONRELEASED, &KRQVExcelClientItemView::OnPickMessage)
END_MESSAGE_MAP()

CRuntimeClass* ProductExcelViewClass() { return RUNTIME_CLASS(KRQVExcelClientItemView); }

KExcelFrameHooks& ExcelFrameHooks() {
  static KExcelFrameHooks hooks;
  return hooks;
}

namespace {

constexpr const char* kHookFailed = "MouseJack failed to hook";

// The view the picking observer reports to (one for the process, as the
// observer is).
HWND gHookedView = nullptr;

// Smoothing and Add Axis do not pick from the sheet.
bool PicksFromSheet(KGuruCommand command) {
  return command != kGuruCommandSmooth2D && command != kGuruCommandSmooth3D && command != kGuruCommandAddAxis;
}

bool PointInClient(HWND window, POINT screen, int lessRight = 0, int lessBottom = 0) {
  if (!window || !::IsWindow(window)) return false;
  RECT client{};
  ::GetClientRect(window, &client);
  client.right -= lessRight;
  client.bottom -= lessBottom;
  ::ScreenToClient(window, &screen);
  return ::PtInRect(&client, screen) != FALSE;
}

}  // namespace

KRQVExcelClientItemView::~KRQVExcelClientItemView() {
  if (gModelessPicker && gModelessPicker->PicksFrom(this)) EndGuru();
  if (m_nHook) {
    workbook::SetMouseObserver(nullptr);
    gHookedView = nullptr;
    m_nHook = 0;
  }
}

void KRQVExcelClientItemView::BringFrameToTop() {
  if (CFrameWnd* frame = GetParentFrame()) ::BringWindowToTop(frame->GetSafeHwnd());
}

HWND KRQVExcelClientItemView::PageWindowOf(KPageClientItem* page) const {
  auto* view = page ? dynamic_cast<KPageClientItemView*>(page->GetView()) : nullptr;
  return view ? view->GetPageWindow() : nullptr;
}

KPageClientItem* KRQVExcelClientItemView::GetLastAttachedPage() const {
  KExcelClientItem* item = GetExcelItem();
  return item ? dynamic_cast<KPageClientItem*>(item->GetLastAttachedPage()) : nullptr;
}

KPageClientItem* KRQVExcelClientItemView::GetGuruPage() const {
  KExcelClientItem* item = GetExcelItem();
  if (!item) return nullptr;
  KNotebookDoc* active = GetNotebookHost()->GetActiveDocument();
  KItem* current = active ? active->GetCurrentPageItem() : nullptr;
  const std::vector<KItem*>& pages = item->GetAttachedPages();
  if (current && std::find(pages.begin(), pages.end(), current) != pages.end())
    return dynamic_cast<KPageClientItem*>(current);
  return GetLastAttachedPage();
}

// --- the picking observer ---------------------------------------------------------

int KRQVExcelClientItemView::InstallMouseHook() {
  if (m_nHook) return 0;
  KExcelClientItem* item = GetExcelItem();
  if (!item || !item->GetInPlaceWindow() || !m_hWnd) {
    ::MessageBoxA(m_hWnd, kHookFailed, nullptr, MB_OK);
    return 0;
  }
  // The button releases in the workbook's window reach this view as the
  // application's releases reach a native worksheet's: message 0x417.
  gHookedView = m_hWnd;
  workbook::SetMouseObserver([](HWND, UINT message, WPARAM, LPARAM) {
    if (message == WM_LBUTTONUP && gHookedView && ::IsWindow(gHookedView))
      ::PostMessageA(gHookedView, WM_KR_LBUTTONRELEASED, 0, 0);
    return false;
  });
  m_nHook = 1;
  return 1;
}

void KRQVExcelClientItemView::EndGuru() {
  if (m_nHook) {
    workbook::SetMouseObserver(nullptr);
    gHookedView = nullptr;
    m_nHook = 0;
  }
  if (gColumnGuru) {
    delete gColumnGuru;
    gColumnGuru = nullptr;
  }
  gColumnWizard = nullptr;
}

// --- gurus and the Graph Wizard --------------------------------------------------------

BOOL KRQVExcelClientItemView::RunGuruCommand(KGuruCommand command, const KGuruStart* start) {
  KColumnWizardHooks& hooks = ColumnWizardHooks();
  if (!hooks.gurus[command] || !hooks.wizards[command]) return FALSE;
  if (!gColumnGuru) {
    if (gModelessPicker || gGraphWizardSheet) return FALSE;
    KGuruStart s = start ? *start : KGuruStart{};
    s.view = this;
    KColWizGuru* guru = hooks.gurus[command](s);
    if (!guru) return FALSE;
    gColumnGuru = guru;
  }
  if (!gColumnWizard) {
    auto* guru = dynamic_cast<KColWizGuru*>(gColumnGuru);
    KBaseWizard* wizard = nullptr;
    if (guru && (!PicksFromSheet(command) || InstallMouseHook())) wizard = hooks.wizards[command](this, guru);
    if (!wizard) {
      EndGuru();
      return FALSE;
    }
    gColumnWizard = wizard;
  }
  return TRUE;
}

void KRQVExcelClientItemView::LaunchGraphWizard(int mode, LONG style) {
  KGraphWizardLauncher launch = ColumnWizardHooks().launchGraphWizard;
  if (!launch) return;
  if (gGraphWizardSheet && gGraphWizardSheet->GetSafeHwnd()) {
    gGraphWizardSheet->ShowWindow(SW_SHOWNORMAL);
    return;
  }
  if (!m_nHook && !InstallMouseHook()) return;
  launch(this, mode, style, 0, nullptr, 0);
}

LRESULT KRQVExcelClientItemView::OnStartGuruMessage(WPARAM wParam, LPARAM lParam) {
  if (gModelessPicker) return 0;
  return StartGraphGuru(wParam, lParam);
}

LRESULT KRQVExcelClientItemView::StartGraphGuru(WPARAM wParam, LPARAM lParam) {
  BringFrameToTop();
  KExcelClientItem* item = GetExcelItem();
  if (!item || !item->ActivateOwnWorksheet()) return 0;
  LONG style = static_cast<LONG>(lParam & 0xFFFF);
  const int mode = static_cast<int>((static_cast<DWORD>(lParam) >> 16) & 0xFFFF);
  HWND pageWindow = nullptr;
  PAGEHANDLE plot = 0;
  bool guruPath = false;
  if (mode == kGuruModeModifyPlot) {
    pageWindow = PageWindowOf(GetGuruPage());
    plot = AskPage(pageWindow, PM_GETPLOTATTR, 587);
    if (plot) {
      const LONG plotStyle = CatalogGetPlotStyle(plot);
      if (style == kAnyGraphStyle) style = plotStyle;
      guruPath = CatalogStylesCompatible(style, plotStyle) != 0;
    }
  }
  if (!guruPath && !gColumnGuru) {
    LaunchGraphWizard(mode, style);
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

LRESULT KRQVExcelClientItemView::OnGraphStyleMessage(WPARAM wParam, LPARAM lParam) {
  if (gModelessPicker) return 0;
  if (wParam == 4) {
    OnAddAxis();
    return 0;
  }
  if (wParam != 5) return 0;
  return OnStartGuruMessage(0, GraphWizardStyleValue(PageWindowOf(GetGuruPage()), lParam));
}

void KRQVExcelClientItemView::OnCreateGraph() { SendMessage(WM_KR_START_GRAPH_GURU, 0, kAnyGraphStyle); }

void KRQVExcelClientItemView::OnAddPlot() {
  SendMessage(WM_KR_START_GRAPH_GURU, 0, (kGuruModeAddPlot << 16) | kAnyGraphStyle);
}

void KRQVExcelClientItemView::OnGraphWizard() { OnGraphStyleMessage(5, kAnyGraphStyle); }

void KRQVExcelClientItemView::OnAddAxis() {
  KGuruStart start;
  start.pageWindow = PageWindowOf(GetLastAttachedPage());
  start.plot = AskPage(start.pageWindow, PM_GETPLOTATTR, 587);
  RunGuruCommand(kGuruCommandAddAxis, &start);
}

void KRQVExcelClientItemView::OnGraphProperties() {
  auto* page = GetLastAttachedPage();
  auto* pageView = page ? dynamic_cast<KRQVPageClientItemView*>(page->GetView()) : nullptr;
  if (pageView) pageView->OpenGraphProperties(0);
}

// --- finishing ----------------------------------------------------------------

void KRQVExcelClientItemView::FinishGuru() {
  auto* guru = dynamic_cast<KColWizGuru*>(gColumnGuru);
  const int kind = guru ? guru->GetKind() : -1;
  KGuruFinisher finish = kind > 0 && kind < kGuruKindCount ? ColumnWizardHooks().finishers[kind] : nullptr;
  if (finish && kind == kGuruKindTTest) {
    // The t-test reads its columns through this view, which passes them on
    // from a hidden grid copy of the workbook.
    KExcelClientItem* item = GetExcelItem();
    HWND grid = nullptr;
    try {
      grid = item ? item->CreateHiddenGrid() : nullptr;
      if (!grid) throw std::bad_alloc();
      item->CopyExcelToGrid(grid);
      m_hForwardGrid = grid;
      finish(guru, this);
    } catch (...) {
      KError(kErrorMemory, __FILE__, __LINE__);
    }
    m_hForwardGrid = nullptr;
    if (item && grid) item->DestroyHiddenGrid(grid);
  } else if (finish) {
    try {
      finish(guru, this);
    } catch (...) {
      EndGuru();
      throw;
    }
  }
  EndGuru();
}

int KRQVExcelClientItemView::CreateGuruGraph() {
  if (CWnd* main = AfxGetMainWnd()) main->UpdateWindow();
  auto* guru = dynamic_cast<KColWizGuru*>(gColumnGuru);
  KGuruGraphBuilder build = ColumnWizardHooks().createGraph;
  KExcelClientItem* item = GetExcelItem();
  if (!guru || !build || !item) return 0;
  try {
    KPageClientItem* page = nullptr;
    KNotebookDoc* active = GetNotebookHost()->GetActiveDocument();
    if (KItem* current = active ? active->GetCurrentPageItem() : nullptr) {
      const std::vector<KItem*>& pages = item->GetAttachedPages();
      if (std::find(pages.begin(), pages.end(), current) != pages.end()) page = dynamic_cast<KPageClientItem*>(current);
    }
    if (!page) page = dynamic_cast<KPageClientItem*>(GetGuruPageItem());
    if (page) {
      LONG columns = 0, rows = 0;
      if (item->RefreshColumnCache(&columns, &rows, FALSE) == 1) item->PushCacheToPage(page, columns, rows);
    } else if (KNotebookDoc* doc = item->GetDocument()) {
      doc->SetCurrentItem(item, TRUE);
      page = dynamic_cast<KPageClientItem*>(doc->NewGraphPage());
    }
    KGraphPage graphPage;
    if (page) graphPage.FromHandle(page->GetPage());
    if (!graphPage.IsValid()) {
      KError(kErrorInternal, __FILE__, __LINE__);
      return 0;
    }
    auto* pageView = dynamic_cast<KPageClientItemView*>(page->GetView());
    if (KGraphGraph* graph = build(guru, &graphPage, pageView)) {
      if (!graph->IsValid() || graphPage.SetAttribute(267, static_cast<PAGEVALUE>(graph->GetHandle())) != 0) {
        delete graph;
        KError(kErrorInternal, __FILE__, __LINE__);
        return 0;
      }
      graph->SetOwnsHandle(FALSE);
      delete graph;
    }
    if (CFrameWnd* frame = pageView ? pageView->GetParentFrame() : nullptr) ::BringWindowToTop(frame->GetSafeHwnd());
  } catch (const CException&) {
    return 0;
  }
  return 0;
}

// --- picking ------------------------------------------------------------------

LRESULT KRQVExcelClientItemView::OnPickMessage(WPARAM wParam, LPARAM) {
  POINT point{};
  if (IsNoWizardOpen() || !::GetCursorPos(&point)) return 1;
  CWnd* target = nullptr;
  if (gColumnWizard)
    target = gColumnWizard->GetWindow();
  else if (!gModelessPicker)
    target = gGraphWizardSheet;
  if (target && PointInClient(target->GetSafeHwnd(), point)) return 1;
  if (wParam == 1) return 0;
  if (!PointInClient(m_hWnd, point, ::GetSystemMetrics(SM_CXVSCROLL), ::GetSystemMetrics(SM_CYHSCROLL))) return 1;
  if (gColumnWizard) {
    if (CWnd* w = gColumnWizard->GetWindow(); w && w->GetSafeHwnd()) ::SetFocus(w->GetSafeHwnd());
    gColumnWizard->PickSheetSelection();
  } else if (gModelessPicker) {
    // The picking window takes the selection unless the release lay over it
    // or over the function bar.
    if (KPickerPick pick = ColumnWizardHooks().pickForPicker) pick(this);
  } else if (auto* sheet = dynamic_cast<GraphWzdWizard*>(gGraphWizardSheet)) {
    sheet->PickSheetSelection();
  }
  return 1;
}

// --- other commands -------------------------------------------------------------

void KRQVExcelClientItemView::OnQuickTransform() {
  if (gColumnWizard || gGraphWizardSheet) return;
  if (!m_nHook && !InstallMouseHook()) return;
  if (!gModelessPicker) CQuickTransforms::Open(this);
}

void KRQVExcelClientItemView::OnRegressionWizard() {
  if (gModelessPicker) return;
  if (m_nHook || InstallMouseHook()) RunRegressionWizard(nullptr);
}

LRESULT KRQVExcelClientItemView::OnRegressionMessage(WPARAM wParam, LPARAM lParam) {
  if (m_nHook || InstallMouseHook()) return KPickeeView::OnRegressionMessage(wParam, lParam);
  return 1;
}

void KRQVExcelClientItemView::OnPlotEquation() {
  if (gColumnWizard || gGraphWizardSheet || gModelessPicker) return;
  if (!m_nHook && !InstallMouseHook()) return;
  CFuncPropSheet::Open(this);
  if (!gModelessPicker) EndGuru();
}

void KRQVExcelClientItemView::OnSetFocus(HWND previous) {
  if (ExcelFrameHooks().floatGraphBars) ExcelFrameHooks().floatGraphBars();
  KExcelClientItemView::OnSetFocus(previous);
}

void KRQVExcelClientItemView::OnActivateView(BOOL activate, CView* activated, CView* deactivated) {
  KExcelClientItemView::OnActivateView(activate, activated, deactivated);
  if (activate && GetExcelItem() && ExcelFrameHooks().refreshMainFrame) ExcelFrameHooks().refreshMainFrame();
}

LRESULT KRQVExcelClientItemView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == GRID_MESSAGE && m_hForwardGrid && ::IsWindow(m_hForwardGrid))
    return ::SendMessageA(m_hForwardGrid, message, wParam, lParam);
  return KExcelClientItemView::WindowProc(message, wParam, lParam);
}

// --- update handlers --------------------------------------------------------------

void KRQVExcelClientItemView::OnUpdateAlwaysEnabled(CCmdUI* ui) {
  if (ui) ui->Enable(TRUE);
}

void KRQVExcelClientItemView::OnUpdateColumnCommand(CCmdUI* ui) {
  if (!ui) return;
  const KColumnWizardHooks& hooks = ColumnWizardHooks();
  bool installed = true;
  if (ui->m_nID == ID_WKS_CREATE_GRAPH || ui->m_nID == ID_WKS_GRAPH_WIZARD) {
    installed = hooks.launchGraphWizard != nullptr;
  } else if (const int command = GuruCommandOf(ui->m_nID); command >= 0) {
    installed = hooks.gurus[command] && hooks.wizards[command];
  }
  ui->Enable(installed && IsNoWizardOpen());
}

void KRQVExcelClientItemView::OnUpdateAddPlot(CCmdUI* ui) {
  if (!ui) return;
  BOOL on = !gModelessPicker && IsNoWizardOpen() && ColumnWizardHooks().launchGraphWizard != nullptr &&
            AskPage(PageWindowOf(GetLastAttachedPage()), PM_GETPAGEATTR, 283) != 0;
  ui->Enable(on);
}

void KRQVExcelClientItemView::OnUpdateAddAxis(CCmdUI* ui) {
  if (!ui) return;
  const KColumnWizardHooks& hooks = ColumnWizardHooks();
  BOOL on = IsNoWizardOpen() && hooks.gurus[kGuruCommandAddAxis] && hooks.wizards[kGuruCommandAddAxis] &&
            hooks.canAddAxisToGraph;
  if (on) {
    const PAGEHANDLE graph = AskPage(PageWindowOf(GetLastAttachedPage()), PM_GETPAGEATTR, 283);
    on = graph && hooks.canAddAxisToGraph(graph);
  }
  ui->Enable(on);
}

void KRQVExcelClientItemView::OnUpdateGraphProperties(CCmdUI* ui) {
  if (!ui) return;
  KPageClientItem* page = GetLastAttachedPage();
  ui->Enable(page && dynamic_cast<KRQVPageClientItemView*>(page->GetView()) && PageViewHooks().graphProperties);
}
