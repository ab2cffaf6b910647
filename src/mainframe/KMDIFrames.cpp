/*
 * Gives MDI child windows their common behaviour: the base frame owns the two ruler bars and the
 * crosshair button, turns a close into a command for its parent frame and passes title changes up
 * to the main window. The notebook and worksheet frames build on it with their own size limits and
 * captions. What they need from the application comes through one shared hooks object, and each
 * hook is tested before it is called. A frame may have no rulers, so the ruler setters skip
 * missing ones. The MDI client class hides a child before it is destroyed.
 */
#include "mainframe/KMDIFrames.h"

#include "foundation/MessageBox.h"
#include "mainframe/CHVRulerBar.h"
#include "foundation/Settings.h"

// One object serves all item frames; it is built on the first call and filled through the returned
// reference.
KItemFrameHooks& ItemFrameHooks() {
  static KItemFrameHooks hooks;
  return hooks;
}

// --- Item frame ----------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(KMDIFrameBrat, CMDIChildWnd)

BEGIN_MESSAGE_MAP(KMDIFrameBrat, CMDIChildWnd)
ON_WM_CLOSE()
ON_WM_SIZE()
ON_MESSAGE(WM_COMMANDHELP, &KMDIFrameBrat::OnCommandHelp)
ON_COMMAND(ID_TOGGLE_CROSSHAIRS, &KMDIFrameBrat::OnToggleCrosshairs)
ON_COMMAND(ID_VIEW_RULERS, &KMDIFrameBrat::OnViewRulers)
ON_UPDATE_COMMAND_UI(ID_VIEW_RULERS, &KMDIFrameBrat::OnUpdateViewRulers)
END_MESSAGE_MAP()

KMDIFrameBrat::KMDIFrameBrat() {
  m_bRulersShown = GetIniInt("PageW", "RulersShown", 1) != 0;
  // The setting counts units from 1 and m_nUnit from 0, so the default of 1 becomes unit 0.
  m_nUnit = GetIniInt("PageW", "DefaultMeasurementUnit", 1) - 1;
}

// Rulers the page item left behind go with the frame.
KMDIFrameBrat::~KMDIFrameBrat() { DestroyRulers(); }

BOOL KMDIFrameBrat::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context) {
  // On failure the object is gone: nothing more may touch it.
  if (!CMDIChildWnd::LoadFrame(resourceId, style | WS_CHILD, parent, context)) return FALSE;
  const KItemFrameHooks& hooks = ItemFrameHooks();
  // The application's menu is fetched only while the frame has none, so one set earlier is kept.
  if (!m_hMenuShared && hooks.applicationMenu) m_hMenuShared = hooks.applicationMenu();
  // The dynamic menus of the main window's menu bar, unless they are current
  // (an Excel workbook's frame never rebuilds them).
  CWinApp* app = AfxGetApp();
  // The bar is null while there is no main window, and the hooks are then called with null.
  // Without a menusCurrent hook the menus count as out of date.
  HMENU bar = app && app->m_pMainWnd && app->m_pMainWnd->m_hWnd ? ::GetMenu(app->m_pMainWnd->m_hWnd) : nullptr;
  if (resourceId != IDR_EXCEL_FRAME && hooks.updateDynamicMenus && !(hooks.menusCurrent && hooks.menusCurrent(bar)))
    hooks.updateDynamicMenus(bar);
  return TRUE;
}

BOOL KMDIFrameBrat::PreCreateWindow(CREATESTRUCTA& cs) {
  if (!CMDIChildWnd::PreCreateWindow(cs)) return FALSE;
  // Items set their frames' captions themselves.
  cs.style &= ~FWS_ADDTOTITLE;
  return TRUE;
}

// Maximised or restored, the window's name goes into or out of the main
// window's title.
void KMDIFrameBrat::OnSize(UINT type, int cx, int cy) {
  CMDIChildWnd::OnSize(type, cx, cy);
  // The top-level frame may be this frame itself when it has no parent; the test keeps it from
  // updating its own title here.
  if (CFrameWnd* top = GetTopLevelFrame(); top && top != this) top->OnUpdateFrameTitle(TRUE);
}

void KMDIFrameBrat::OnClose() {
  // The close box closes the item as File Close does.
  if (CFrameWnd* parent = GetParentFrame()) {
    // The command is posted, not sent, so this handler has returned before the close begins and
    // may destroy the frame. The default close is skipped, which leaves the window open if the
    // command does not go through.
    parent->PostMessage(WM_COMMAND, ID_FILE_CLOSE, 0);
    return;
  }
  CMDIChildWnd::OnClose();
}

LRESULT KMDIFrameBrat::OnCommandHelp(WPARAM wParam, LPARAM lParam) {
  // Topic 0 means the frame has no help of its own, and the message goes to the default handling.
  // Returning 1 marks it as handled.
  if (LONG topic = GetHelpTopic()) {
    if (CWinApp* app = AfxGetApp()) app->WinHelp(static_cast<DWORD_PTR>(topic), HELP_CONTEXT);
    return 1;
  }
  return DefWindowProc(WM_COMMANDHELP, wParam, lParam);
}

void KMDIFrameBrat::OnToggleCrosshairs() {
  if (CView* view = GetActiveView()) {
    // The view gets the focus first, since the click may have left it on the button.
    view->SetFocus();
    view->SendMessage(kToggleCrosshairsMessage, 0, 0);
  }
}

// --- Rulers ---------------------------------------------------------------------------------------

namespace {
constexpr DWORD kRulerBarStyle = CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_HIDE_INPLACE;
constexpr DWORD kPushLike = 0x1000;  // BS_PUSHLIKE
}  // namespace

// Parts that exist are kept, so a further call only refreshes units, visibility and layout. The
// result is 0, or -1 when a ruler bar cannot be created. The horizontal ruler comes before the
// button because it is the button's parent.
int KMDIFrameBrat::CreateRulers() {
  if (!m_pHorzRuler) {
    m_pHorzRuler = new CHVRulerBar(0);
    if (!m_pHorzRuler->Create(this, CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM | kRulerBarStyle, 0)) return -1;
    m_pHorzRuler->m_bFrameOwned = TRUE;
  }
  // The crosshair toggle sits in the corner, on the horizontal ruler.
  if (!m_pCrosshairButton) {
    // A check box with the push-like style looks like a button that stays down while crosshairs
    // are on. Its first state comes from the lowest bit of the setting.
    m_pCrosshairButton = new CButton;
    const int side = CHVRulerBar::kBandDepth;
    if (m_pCrosshairButton->Create("+", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX | kPushLike, CRect(0, 0, side, side),
                                   m_pHorzRuler, ID_TOGGLE_CROSSHAIRS))
      m_pCrosshairButton->SetCheck(GetIniInt("PageW", "CrossHairsEnabled", 0) & 1);
  }
  if (!m_pVertRuler) {
    m_pVertRuler = new CHVRulerBar(1);
    if (!m_pVertRuler->Create(this, CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT | kRulerBarStyle, 0)) return -1;
    m_pVertRuler->m_bFrameOwned = TRUE;
  }
  SetRulerUnits();
  if (m_bRulersShown) {
    m_pVertRuler->ShowWindow(SW_SHOW);
    m_pHorzRuler->ShowWindow(SW_SHOW);
  }
  // The layout is computed last, when both bars exist, so that the view gets the space they leave.
  RecalcLayout();
  return 0;
}

void KMDIFrameBrat::DestroyRulers() {
  // The button lives on the horizontal ruler: it goes first.
  delete m_pCrosshairButton;
  delete m_pHorzRuler;
  delete m_pVertRuler;
  // With the pointers cleared, a second call deletes nothing and CreateRulers can build the rulers
  // again.
  m_pHorzRuler = nullptr;
  m_pVertRuler = nullptr;
  m_pCrosshairButton = nullptr;
}

// Pass -1 to toggle, 0 to hide and any other value to show. The choice is remembered even without
// rulers, and CreateRulers follows it later.
void KMDIFrameBrat::ShowRulers(int show) {
  m_bRulersShown = show == -1 ? !m_bRulersShown : show != 0;
  for (CHVRulerBar* ruler : {m_pVertRuler, m_pHorzRuler})
    if (ruler && ruler->m_hWnd) ruler->ShowWindow(m_bRulersShown ? SW_SHOW : SW_HIDE);
  // Showing or hiding a bar changes the space left for the view, so the layout is computed again
  // once the frame has a window.
  if (m_hWnd) RecalcLayout();
}

// The values are written straight into the rulers, which does not redraw them; hence the repaint
// at the end. SetRulerOrigin works the same way.
void KMDIFrameBrat::SetRulerScale(int horizontal, int vertical) {
  if (m_pHorzRuler) m_pHorzRuler->m_nPixelsPerInch = horizontal;
  if (m_pVertRuler) m_pVertRuler->m_nPixelsPerInch = vertical;
  RepaintRulers();
}

void KMDIFrameBrat::SetRulerOrigin(int horizontal, int vertical) {
  if (m_pHorzRuler) m_pHorzRuler->m_nOriginOffset = horizontal;
  if (m_pVertRuler) m_pVertRuler->m_nOriginOffset = vertical;
  RepaintRulers();
}

void KMDIFrameBrat::RepaintRulers() {
  for (CHVRulerBar* ruler : {m_pHorzRuler, m_pVertRuler})
    if (ruler && ruler->m_hWnd) ruler->Invalidate(TRUE);
}

void KMDIFrameBrat::SetRulerPageSize(int width, int height, const RECT&) {
  // The rulers measure the whole page: the margins are not marked.
  for (CHVRulerBar* ruler : {m_pHorzRuler, m_pVertRuler})
    if (ruler) ruler->SetPageSize(width, height, CRect());
}

// The setting is read again, so a unit changed since the frame was made takes effect. For a unit
// that ForUnit does not know, the result is FALSE and the rulers keep their old unit, though
// m_nUnit already holds the new number.
BOOL KMDIFrameBrat::SetRulerUnits() {
  m_nUnit = GetIniInt("PageW", "DefaultMeasurementUnit", 1) - 1;
  KRulerUnit unit;
  if (!KRulerUnit::ForUnit(m_nUnit, &unit)) return FALSE;
  for (CHVRulerBar* ruler : {m_pHorzRuler, m_pVertRuler})
    if (ruler) ruler->m_unit.Assign(unit);
  return TRUE;
}

void KMDIFrameBrat::OnViewRulers() {
  if (HasRulers()) ShowRulers(-1);
}

// Without rulers the menu item is greyed and unchecked, whatever m_bRulersShown says.
void KMDIFrameBrat::OnUpdateViewRulers(CCmdUI* ui) {
  ui->Enable(HasRulers());
  ui->SetCheck(HasRulers() && m_bRulersShown);
}

// --- Notebook window frame -----------------------------------------------------------------------

IMPLEMENT_DYNCREATE(KMDIFrameBrowser, KMDIFrameBrat)

BEGIN_MESSAGE_MAP(KMDIFrameBrowser, KMDIFrameBrat)
ON_WM_GETMINMAXINFO()
END_MESSAGE_MAP()

BOOL KMDIFrameBrowser::PreCreateWindow(CREATESTRUCTA& cs) {
  // The notebook's title stays in the caption.
  if (!CMDIChildWnd::PreCreateWindow(cs)) return FALSE;
  // The window is created at the smallest size that OnGetMinMaxInfo lets the user drag it to.
  cs.cx = kBrowserMinSize;
  cs.cy = kBrowserMinSize;
  return TRUE;
}

void KMDIFrameBrowser::OnGetMinMaxInfo(void* info) {
  auto* limits = static_cast<MINMAXINFO*>(info);
  if (limits) limits->ptMinTrackSize = POINT{kBrowserMinSize, kBrowserMinSize};
  Default();
}

// The caption changes only when addToTitle is set and there is a document, but the main window's
// title is refreshed in every case.
void KMDIFrameBrowser::OnUpdateFrameTitle(BOOL addToTitle) {
  if (addToTitle) {
    if (CDocument* doc = GetActiveDocument()) SetWindowText(doc->GetTitle());
  }
  if (CFrameWnd* top = GetTopLevelFrame(); top && top != this) top->OnUpdateFrameTitle(TRUE);
}

// --- Worksheet frame -----------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(KMDIFrameDWView, KMDIFrameBrat)

BEGIN_MESSAGE_MAP(KMDIFrameDWView, KMDIFrameBrat)
ON_WM_GETMINMAXINFO()
END_MESSAGE_MAP()

void KMDIFrameDWView::OnGetMinMaxInfo(void* info) {
  // The default limits are filled in first, so the grid adjusts finished values and has the last
  // word.
  Default();
  // The grid may tighten the limits.
  CView* view = GetActiveView();
  if (!view || !info) return;
  // The view's first child window is taken to be the grid. Without one the default limits stand.
  HWND grid = ::GetWindow(view->m_hWnd, GW_CHILD);
  if (grid && ::IsWindow(grid)) ::SendMessageA(grid, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(info));
}

void KMDIFrameDWView::OnUpdateFrameTitle(BOOL addToTitle) {
  const KItemFrameHooks& hooks = ItemFrameHooks();
  CView* view = GetActiveView();
  CString name, qualified;
  // If no name can be had, neither this caption nor the main window's title is touched.
  if (!addToTitle || !view || !hooks.worksheetNames || !hooks.worksheetNames(view, name, qualified)) return;
  SetWindowText(name);
  // The frame's own caption is set before this call, because the main title can include the name
  // of a maximised child. The caption mark is refreshed last, on the finished caption.
  if (CFrameWnd* top = GetTopLevelFrame(); top && top != this) top->OnUpdateFrameTitle(TRUE);
  if (hooks.refreshCaptionMark) hooks.refreshCaptionMark(view);
}

// --- MDI client ------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(KMDIClientWnd, CWnd)
ON_MESSAGE(WM_MDIDESTROY, &KMDIClientWnd::OnMDIDestroy)
END_MESSAGE_MAP()

LRESULT KMDIClientWnd::OnMDIDestroy(WPARAM wParam, LPARAM lParam) {
  // Hiding the child first keeps its teardown off the screen. A handle that is no longer a window
  // is simply passed on.
  if (HWND child = reinterpret_cast<HWND>(wParam); child && ::IsWindow(child)) ::ShowWindow(child, SW_HIDE);
  return DefWindowProc(WM_MDIDESTROY, wParam, lParam);
}
