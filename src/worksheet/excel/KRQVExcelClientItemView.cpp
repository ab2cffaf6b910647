/*
 * Turns the menu commands and messages of an in-place Excel worksheet into graph, statistics and
 * transform wizards that take their columns from the workbook. Most commands first make sure the
 * process-wide mouse observer is installed, then open a wizard. A later button release is posted
 * back to the view, and OnPickMessage passes the sheet selection to whichever window is picking.
 * The globals gColumnGuru, gColumnWizard, gModelessPicker and gGraphWizardSheet tell the handlers
 * what is open, and m_nHook tells whether this view installed the observer. When a wizard
 * finishes, FinishGuru runs its calculation and EndGuru then removes the observer and the guru.
 */
#include "worksheet/excel/KRQVExcelClientItemView.h"

#include <new>

#include "engines/catalog/catalog.h"
#include "engines/graphwzd/GraphWzdWizard.h"
#include "engines/grid/gridwnd.h"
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
#include "worksheet/excel/KExcelDataTable.h"

// A command without an entry in the map below falls through to the map of KExcelClientItemView.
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

// The hooks live in a function-local static, so they are constructed on the first call, whichever
// source file makes it. Callers test a hook before calling it, because calling an empty
// std::function throws.
KExcelFrameHooks& ExcelFrameHooks() {
  static KExcelFrameHooks hooks;
  return hooks;
}

namespace {

constexpr const char* kHookFailed = "MouseJack failed to hook";

// The view the picking observer reports to (one for the process, as the
// observer is).
HWND gHookedView = nullptr;

// Add Axis picks no columns from the sheet.
bool PicksFromSheet(KGuruCommand command) { return command != kGuruCommandAddAxis; }

// Takes the point by value, so the conversion to client coordinates leaves the caller's screen
// position unchanged. lessRight and lessBottom cut strips off the far edges before the test.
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
  // EndGuru already removes the observer. The call below covers a view that holds the observer
  // without being the picker's source, and it returns at once when m_nHook is already 0.
  if (gModelessPicker && gModelessPicker->PicksFrom(this)) EndGuru();
  RemoveMouseHook();
}

void KRQVExcelClientItemView::RemoveMouseHook() {
  // The observer and gHookedView are shared by the whole process, so a view that did not install
  // them must leave them alone.
  if (!m_nHook) return;
  workbook::SetMouseObserver(nullptr);
  gHookedView = nullptr;
  m_nHook = 0;
}

KPageClientItem* KRQVExcelClientItemView::GetLastAttachedPage() const {
  KExcelClientItem* item = GetExcelItem();
  return item ? dynamic_cast<KPageClientItem*>(item->GetLastAttachedPage()) : nullptr;
}

KPageClientItem* KRQVExcelClientItemView::GetGuruPage() const {
  KExcelClientItem* item = GetExcelItem();
  if (!item) return nullptr;
  // A current page counts only when it is among the pages attached to this item, so a graph of
  // other data is never chosen here.
  if (KPageClientItem* current = CurrentPageAmong(item->GetAttachedPages())) return current;
  return GetLastAttachedPage();
}

// --- the picking observer ---------------------------------------------------------

int KRQVExcelClientItemView::InstallMouseHook() {
  // Because 0 also means "already installed", callers test m_nHook first, as in m_nHook ||
  // InstallMouseHook(). Testing the result alone would take a working observer for a failure.
  if (m_nHook) return 0;
  KExcelClientItem* item = GetExcelItem();
  if (!item || !item->GetInPlaceWindow() || !m_hWnd) {
    ::MessageBoxA(m_hWnd, kHookFailed, nullptr, MB_OK);
    return 0;
  }
  // The button releases in the workbook's window reach this view as the
  // application's releases reach a native worksheet's: message 0x417.
  gHookedView = m_hWnd;
  // The lambda captures nothing and finds its view through gHookedView, checking that the window
  // still exists. It posts instead of sending, so wizard code runs later from the message queue
  // and not inside the workbook's mouse handling.
  workbook::SetMouseObserver([](HWND, UINT message, WPARAM, LPARAM) {
    if (message == WM_LBUTTONUP && gHookedView && ::IsWindow(gHookedView))
      ::PostMessageA(gHookedView, WM_KR_LBUTTONRELEASED, 0, 0);
    return false;
  });
  m_nHook = 1;
  return 1;
}

// The observer goes first, so no further releases are posted while the guru is being deleted.
// gColumnWizard is only cleared, not deleted. Pointers to the guru taken before this call are
// invalid after it.
void KRQVExcelClientItemView::EndGuru() {
  RemoveMouseHook();
  if (gColumnGuru) {
    delete gColumnGuru;
    gColumnGuru = nullptr;
  }
  gColumnWizard = nullptr;
}

// --- gurus and the Graph Wizard --------------------------------------------------------

BOOL KRQVExcelClientItemView::RunGuruCommand(KGuruCommand command, const KGuruStart* start) {
  // The wizard opens once the observer reports the workbook's clicks, when
  // the command picks from the sheet; one a picking window installed and left
  // behind when it closed serves it as well.
  return RunViewGuruCommand(this, command, start,
                            [this, command] { return !PicksFromSheet(command) || m_nHook || InstallMouseHook(); });
}

void KRQVExcelClientItemView::LaunchGraphWizard(int mode, LONG style) {
  KGraphWizardLauncher launch = ColumnWizardHooks().launchGraphWizard;
  if (!launch) return;
  // A sheet that already has a window is shown again instead of opening a second one, and this
  // path needs no new observer.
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
  // The frame is raised before the worksheet is activated. If the item's own worksheet cannot be
  // made active, no wizard starts, since it would otherwise pick from another sheet.
  BringViewFrameToTop(this);
  KExcelClientItem* item = GetExcelItem();
  if (!item || !item->ActivateOwnWorksheet()) return 0;
  // The Graph Wizard over the workbook starts with no plot or page window.
  StartViewGraphGuru(
      wParam, lParam, PageWindowOf(GetGuruPage()),
      [this](int mode, LONG style, PAGEHANDLE, HWND, WPARAM) { LaunchGraphWizard(mode, style); },
      [this](KGuruCommand command, const KGuruStart* start) { return RunGuruCommand(command, start); });
  return 0;
}

LRESULT KRQVExcelClientItemView::OnGraphStyleMessage(WPARAM wParam, LPARAM lParam) {
  if (gModelessPicker) return 0;
  // A wParam of 4 starts Add Axis and 5 starts a graph; other values are ignored.
  if (wParam == 4) {
    OnAddAxis();
    return 0;
  }
  if (wParam != 5) return 0;
  return OnStartGuruMessage(0, GraphWizardStyleValue(PageWindowOf(GetGuruPage()), lParam));
}

void KRQVExcelClientItemView::OnCreateGraph() { SendMessage(WM_KR_START_GRAPH_GURU, 0, kAnyGraphStyle); }

void KRQVExcelClientItemView::OnAddPlot() {
  // The mode is shifted into the high word and the style fills the low word: mode 2 with style 3
  // would travel as 0x00020003. OnCreateGraph leaves the high word out.
  SendMessage(WM_KR_START_GRAPH_GURU, 0, (kGuruModeAddPlot << 16) | kAnyGraphStyle);
}

void KRQVExcelClientItemView::OnGraphWizard() { OnGraphStyleMessage(5, kAnyGraphStyle); }

void KRQVExcelClientItemView::OnAddAxis() {
  // Uses the page attached last, the same one OnUpdateAddAxis tests, so the enabled state and the
  // command refer to the same graph.
  const KGuruStart start = AddAxisStart(PageWindowOf(GetLastAttachedPage()));
  RunGuruCommand(kGuruCommandAddAxis, &start);
}

void KRQVExcelClientItemView::OnGraphProperties() {
  auto* page = GetLastAttachedPage();
  // The cast gives null for a page without a view as well as for a view of another class, and the
  // command then does nothing.
  auto* pageView = page ? dynamic_cast<KRQVPageClientItemView*>(page->GetView()) : nullptr;
  if (pageView) pageView->OpenGraphProperties(0);
}

// --- finishing ----------------------------------------------------------------

void KRQVExcelClientItemView::FinishGuru() {
  auto* guru = dynamic_cast<KColWizGuru*>(gColumnGuru);
  // The finisher is looked up only for a KColWizGuru. Without one, or for another kind of guru,
  // the shared FinishViewGuru does the work.
  KGuruFinisher finish = guru ? ColumnWizardHooks().finishers[kGuruKindTTest] : nullptr;
  if (finish && guru->GetKind() == kGuruKindTTest) {
    // The t-test reads its columns through this view, which passes them on
    // from a hidden grid copy of the workbook.
    KExcelClientItem* item = GetExcelItem();
    HWND grid = nullptr;
    try {
      grid = item ? item->CreateHiddenGrid() : nullptr;
      // Throwing here sends a missing item or grid to the same error report and cleanup as a
      // failure during the copy.
      if (!grid) throw std::bad_alloc();
      item->CopyExcelToGrid(grid);
      // The report names the columns as the workbook does ("Column A"), not
      // by the hidden grid's numbers.
      if (KExcelDataTable* table = item->GetDataTable()) {
        const auto data = static_cast<GRIDDATA>(::SendMessageA(grid, GRID_MESSAGE, GRIDC_GETDATA, 0));
        char title[GRID_TITLE_CHARS];
        // Without grid data the column count is taken as 0 and the loop is skipped. A title result
        // of 1 or less leaves the grid's own title in place.
        for (LONG column = 0, columns = data ? table->GetColumnCount() : 0; column < columns; ++column)
          if (table->GetColumnTitle(column, title, sizeof title) > 1) GridSetColumnTitle(data, column, title);
      }
      // Forwarding starts once the copy and its titles are complete. From here until the finisher
      // returns, WindowProc answers grid messages from the hidden grid, so the finisher can treat
      // this view as a grid.
      m_hForwardGrid = grid;
      finish(guru, this);
    } catch (...) {
      KError(kErrorMemory, __FILE__, __LINE__);
    }
    // Runs after success and failure alike. Forwarding is switched off before the grid is
    // destroyed, so no message is passed to a window that is going away.
    m_hForwardGrid = nullptr;
    if (item && grid) item->DestroyHiddenGrid(grid);
  } else {
    FinishViewGuru(this);
  }
  // Must come last, because it deletes the guru that both branches above still use.
  EndGuru();
}

int KRQVExcelClientItemView::CreateGuruGraph() {
  // Paints the pending areas of the main window now instead of after the graph has been made.
  if (CWnd* main = AfxGetMainWnd()) main->UpdateWindow();
  KExcelClientItem* item = GetExcelItem();
  if (!dynamic_cast<KColWizGuru*>(gColumnGuru) || !ColumnWizardHooks().createGraph || !item) return 0;
  try {
    // An attached current page is preferred, then the guru's own page item. A new page is made
    // only when neither exists.
    KPageClientItem* page = CurrentPageAmong(item->GetAttachedPages());
    if (!page) page = dynamic_cast<KPageClientItem*>(GetGuruPageItem());
    if (page) {
      LONG columns = 0, rows = 0;
      // The columns go to the page only when the cache refresh returns 1. The graph is inserted in
      // either case.
      if (item->RefreshColumnCache(&columns, &rows, FALSE) == 1) item->PushCacheToPage(page, columns, rows);
    } else if (KNotebookDoc* doc = item->GetDocument()) {
      // The Excel item becomes the notebook's current item before the new page is requested.
      doc->SetCurrentItem(item, TRUE);
      page = dynamic_cast<KPageClientItem*>(doc->NewGraphPage());
      if (page) page->MakeCurrentAsMade();
    }
    InsertGuruGraph(page);
  } catch (const CException&) {
    return 0;
  }
  return 0;
}

// --- picking ------------------------------------------------------------------

LRESULT KRQVExcelClientItemView::OnPickMessage(WPARAM wParam, LPARAM) {
  POINT point{};
  // The posted message carries no coordinates, so the cursor is read when the message is handled,
  // not when the button went up.
  if (IsNoWizardOpen() || !::GetCursorPos(&point)) return 1;
  // Chooses the window whose own clicks must not count as picks. The column wizard comes first; a
  // modeless picker leaves the target null because HandSelectionToPicker makes that check itself.
  CWnd* target = nullptr;
  if (gColumnWizard)
    target = gColumnWizard->GetWindow();
  else if (!gModelessPicker)
    target = gGraphWizardSheet;
  if (target && PointInClient(target->GetSafeHwnd(), point)) return 1;
  if (wParam == 1) return 0;
  // The scroll bar strips do not count as the sheet, so scrolling does not pick columns. With an
  // 800 by 600 client area and 17-pixel bars, x from 0 to 782 and y from 0 to 582 are accepted, as
  // PtInRect excludes the right and bottom edges.
  if (!PointInClient(m_hWnd, point, ::GetSystemMetrics(SM_CXVSCROLL), ::GetSystemMetrics(SM_CYHSCROLL))) return 1;
  if (gColumnWizard) {
    // The wizard gets the keyboard focus back before it reads the selection, since the click left
    // the user in the workbook.
    if (CWnd* w = gColumnWizard->GetWindow(); w && w->GetSafeHwnd()) ::SetFocus(w->GetSafeHwnd());
    gColumnWizard->PickSheetSelection();
  } else if (gModelessPicker) {
    // The picking window takes the selection unless the release lay over it
    // or over the function bar.
    HandSelectionToPicker(this);
  } else if (auto* sheet = dynamic_cast<GraphWzdWizard*>(gGraphWizardSheet)) {
    sheet->PickSheetSelection();
  }
  return 1;
}

// --- other commands -------------------------------------------------------------

void KRQVExcelClientItemView::OnQuickTransform() {
  if (gColumnWizard || gGraphWizardSheet) return;
  // The observer must be in place before the transform window opens, or releases in the workbook
  // would not reach it.
  if (!m_nHook && !InstallMouseHook()) return;
  if (!gModelessPicker) CQuickTransforms::Open(this);
}

void KRQVExcelClientItemView::OnRegressionWizard() {
  if (gModelessPicker) return;
  if (m_nHook || InstallMouseHook()) RunRegressionWizard(nullptr);
}

LRESULT KRQVExcelClientItemView::OnRegressionMessage(WPARAM wParam, LPARAM lParam) {
  // If the observer cannot be installed, the base handler is not reached and the message is
  // answered with 1.
  if (m_nHook || InstallMouseHook()) return KPickeeView::OnRegressionMessage(wParam, lParam);
  return 1;
}

void KRQVExcelClientItemView::OnPlotEquation() {
  if (gColumnWizard || gGraphWizardSheet || gModelessPicker) return;
  if (!m_nHook && !InstallMouseHook()) return;
  CFuncPropSheet::Open(this);
  // When the sheet has left no modeless picker open, nothing needs the observer any more and
  // EndGuru removes it. An open picker keeps it.
  if (!gModelessPicker) EndGuru();
}

void KRQVExcelClientItemView::OnSetFocus(HWND previous) {
  if (ExcelFrameHooks().floatGraphBars) ExcelFrameHooks().floatGraphBars();
  KExcelClientItemView::OnSetFocus(previous);
}

void KRQVExcelClientItemView::OnActivateView(BOOL activate, CView* activated, CView* deactivated) {
  KExcelClientItemView::OnActivateView(activate, activated, deactivated);
  // The base class handles the change first. Deactivation, or a view without an Excel item, leaves
  // the main frame as it is.
  if (activate && GetExcelItem() && ExcelFrameHooks().refreshMainFrame) ExcelFrameHooks().refreshMainFrame();
}

LRESULT KRQVExcelClientItemView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // FinishGuru sets m_hForwardGrid for the length of the t-test. At other times it is null there
  // and grid messages take the normal route; the window check covers a grid that has since been
  // destroyed.
  if (message == GRID_MESSAGE && m_hForwardGrid && ::IsWindow(m_hForwardGrid))
    return ::SendMessageA(m_hForwardGrid, message, wParam, lParam);
  return KExcelClientItemView::WindowProc(message, wParam, lParam);
}

// --- update handlers --------------------------------------------------------------

void KRQVExcelClientItemView::OnUpdateAlwaysEnabled(CCmdUI* ui) {
  if (ui) ui->Enable(TRUE);
}

void KRQVExcelClientItemView::OnUpdateColumnCommand(CCmdUI* ui) { UpdateColumnCommand(ui); }

void KRQVExcelClientItemView::OnUpdateAddPlot(CCmdUI* ui) { UpdateAddPlot(ui, PageWindowOf(GetLastAttachedPage())); }

void KRQVExcelClientItemView::OnUpdateAddAxis(CCmdUI* ui) { UpdateAddAxis(ui, PageWindowOf(GetLastAttachedPage())); }

void KRQVExcelClientItemView::OnUpdateGraphProperties(CCmdUI* ui) {
  if (!ui) return;
  KPageClientItem* page = GetLastAttachedPage();
  // Makes the same page and view tests as OnGraphProperties and also requires the graphProperties
  // hook to be filled. A null page ends the test before its view is asked for.
  ui->Enable(page && dynamic_cast<KRQVPageClientItemView*>(page->GetView()) && PageViewHooks().graphProperties);
}
