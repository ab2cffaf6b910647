#include "mainframe/KMDIFrames.h"

#include "foundation/MessageBox.h"
#include "foundation/Settings.h"

KItemFrameHooks& ItemFrameHooks() {
  static KItemFrameHooks hooks;
  return hooks;
}

// --- Item frame ----------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(KMDIFrameBrat, CMDIChildWnd)

BEGIN_MESSAGE_MAP(KMDIFrameBrat, CMDIChildWnd)
ON_WM_CLOSE()
ON_MESSAGE(WM_COMMANDHELP, &KMDIFrameBrat::OnCommandHelp)
ON_COMMAND(ID_TOGGLE_CROSSHAIRS, &KMDIFrameBrat::OnToggleCrosshairs)
END_MESSAGE_MAP()

KMDIFrameBrat::KMDIFrameBrat() {
  m_bRulersShown = GetIniInt("PageW", "RulersShown", 1) != 0;
  m_nUnit = GetIniInt("PageW", "DefaultMeasurementUnit", 1) - 1;
}

BOOL KMDIFrameBrat::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context) {
  // On failure the object is gone: nothing more may touch it.
  if (!CMDIChildWnd::LoadFrame(resourceId, style | WS_CHILD, parent, context)) return FALSE;
  const KItemFrameHooks& hooks = ItemFrameHooks();
  if (!m_hMenuShared && hooks.applicationMenu) m_hMenuShared = hooks.applicationMenu();
  // The dynamic menus of the main window's menu bar, unless they are current
  // (an Excel workbook's frame never rebuilds them).
  CWinApp* app = AfxGetApp();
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

void KMDIFrameBrat::OnClose() {
  // The close box closes the item as File Close does.
  if (CFrameWnd* parent = GetParentFrame()) {
    parent->PostMessage(WM_COMMAND, ID_FILE_CLOSE, 0);
    return;
  }
  CMDIChildWnd::OnClose();
}

LRESULT KMDIFrameBrat::OnCommandHelp(WPARAM wParam, LPARAM lParam) {
  if (LONG topic = GetHelpTopic()) {
    if (CWinApp* app = AfxGetApp()) app->WinHelp(static_cast<DWORD_PTR>(topic), HELP_CONTEXT);
    return 1;
  }
  return DefWindowProc(WM_COMMANDHELP, wParam, lParam);
}

void KMDIFrameBrat::OnToggleCrosshairs() {
  if (CView* view = GetActiveView()) {
    view->SetFocus();
    view->SendMessage(kToggleCrosshairsMessage, 0, 0);
  }
}

// --- Notebook window frame -----------------------------------------------------------------------

IMPLEMENT_DYNCREATE(KMDIFrameBrowser, KMDIFrameBrat)

BEGIN_MESSAGE_MAP(KMDIFrameBrowser, KMDIFrameBrat)
ON_WM_GETMINMAXINFO()
END_MESSAGE_MAP()

BOOL KMDIFrameBrowser::PreCreateWindow(CREATESTRUCTA& cs) {
  // The notebook's title stays in the caption.
  if (!CMDIChildWnd::PreCreateWindow(cs)) return FALSE;
  cs.cx = kBrowserMinSize;
  cs.cy = kBrowserMinSize;
  return TRUE;
}

void KMDIFrameBrowser::OnGetMinMaxInfo(void* info) {
  auto* limits = static_cast<MINMAXINFO*>(info);
  if (limits) limits->ptMinTrackSize = POINT{kBrowserMinSize, kBrowserMinSize};
  Default();
}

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
  Default();
  // The grid may tighten the limits.
  CView* view = GetActiveView();
  if (!view || !info) return;
  HWND grid = ::GetWindow(view->m_hWnd, GW_CHILD);
  if (grid && ::IsWindow(grid)) ::SendMessageA(grid, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(info));
}

void KMDIFrameDWView::OnUpdateFrameTitle(BOOL addToTitle) {
  const KItemFrameHooks& hooks = ItemFrameHooks();
  CView* view = GetActiveView();
  CString name, qualified;
  if (!addToTitle || !view || !hooks.worksheetNames || !hooks.worksheetNames(view, name, qualified)) return;
  SetWindowText(name);
  if (CFrameWnd* top = GetTopLevelFrame(); top && top != this) top->OnUpdateFrameTitle(TRUE);
  if (hooks.refreshCaptionMark) hooks.refreshCaptionMark(view);
}

// --- MDI client ------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(KMDIClientWnd, CWnd)
ON_MESSAGE(WM_MDIDESTROY, &KMDIClientWnd::OnMDIDestroy)
END_MESSAGE_MAP()

LRESULT KMDIClientWnd::OnMDIDestroy(WPARAM wParam, LPARAM lParam) {
  if (HWND child = reinterpret_cast<HWND>(wParam); child && ::IsWindow(child)) ::ShowWindow(child, SW_HIDE);
  return DefWindowProc(WM_MDIDESTROY, wParam, lParam);
}
