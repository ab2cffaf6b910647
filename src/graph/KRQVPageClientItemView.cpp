/*
 * Runs the window onto a graph page by turning menu commands, mouse input and page notifications
 * into work on the page. Commands come in through the message map and page events through
 * OnPageNotify; both end in messages sent to the page window or in reads and writes of numbered
 * object attributes. Dialogs and wizards are called through the PageViewHooks table, whose entries
 * may be empty and are tested before the call. Editing commands such as Paste, Group and Clear
 * save an undo step before they message the page. The redraw flags and the zoom rectangle's mouse
 * mode are shared between WindowProc and OnPageNotify, so a change to either affects both paths.
 */
#include "graph/KRQVPageClientItemView.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engines/page/page_draw.h"
#include "foundation/MessageBox.h"
#include "foundation/Settings.h"
#include "graph/KArrangeGraphDlg.h"
#include "graph/KPageClientItem.h"
#include "graph/KPageSetup.h"
#include "graph/KPageRecording.h"
#include "graph/KPageRuler.h"
#include "graph/KZoomDialog.h"
#include "graph/KZoomFullScreen.h"
#include "notebook/KNotebookDoc.h"
#include "notebook/KNotebookHost.h"
#include "platform/core/winbase.h"
#include "recorder/CRecorder.h"
#include "recorder/RecorderKeywords.h"

// Lets MFC create the view at run time from its class information, which needs the default
// constructor below.
IMPLEMENT_DYNCREATE(KRQVPageClientItemView, KPageClientItemView)

void RegisterGraphResources(HINSTANCE instance);

using V = KRQVPageClientItemView;

// The range entries depend on the numeric order of the command constants: an id that falls between
// the first and last of a range reaches that range's handler. Renumbering a constant can therefore
// move it to another handler without a build error.
BEGIN_MESSAGE_MAP(KRQVPageClientItemView, KPageClientItemView)
// Drawing tools.
ON_COMMAND_RANGE(V::kCmdSelectObject, V::kCmdDrawArrow, &V::OnDrawingTool)
ON_UPDATE_COMMAND_UI_RANGE(V::kCmdSelectObject, V::kCmdDrawArrow, &V::OnUpdateDrawingTool)
// Format and arrange.
ON_COMMAND_RANGE(V::kCmdLine, V::kCmdSizePosition, &V::OnFormatCommand)
ON_UPDATE_COMMAND_UI_RANGE(V::kCmdLine, V::kCmdSizePosition, &V::OnUpdateFormatCommand)
ON_COMMAND_RANGE(V::kCmdSymbol, V::kCmdAxisScale, &V::OnFormatCommand)
ON_UPDATE_COMMAND_UI_RANGE(V::kCmdSymbol, V::kCmdAxisScale, &V::OnUpdateFormatCommand)
ON_COMMAND(V::kCmdGraphProperties, &V::OnFormatCommand2)
ON_UPDATE_COMMAND_UI(V::kCmdGraphProperties, &V::OnUpdateFormatCommand)
ON_COMMAND(V::kCmdTextProperties, &V::OnTextOptions)
ON_UPDATE_COMMAND_UI(V::kCmdTextProperties, &V::OnUpdateTextOptions)
ON_COMMAND(V::kCmdAlign, &V::OnAlign)
ON_UPDATE_COMMAND_UI(V::kCmdAlign, &V::OnUpdateAlign)
ON_COMMAND_RANGE(V::kCmdBringToFront, V::kCmdSendToBack, &V::OnReorder)
ON_UPDATE_COMMAND_UI_RANGE(V::kCmdBringToFront, V::kCmdSendToBack, &V::OnUpdateReorder)
ON_COMMAND_RANGE(V::kCmdGroup, V::kCmdUngroup, &V::OnGroup)
ON_UPDATE_COMMAND_UI_RANGE(V::kCmdGroup, V::kCmdUngroup, &V::OnUpdateSelected)
ON_COMMAND(V::kCmdArrangeGraphs, &V::OnArrangeGraphs)
ON_UPDATE_COMMAND_UI(V::kCmdArrangeGraphs, &V::OnUpdateArrangeGraphs)
// Edit.
ON_COMMAND(V::kCmdCut, &V::OnCut)
ON_COMMAND(V::kCmdCopy, &V::OnCopy)
ON_UPDATE_COMMAND_UI(V::kCmdCut, &V::OnUpdateCutOrCopy)
ON_UPDATE_COMMAND_UI(V::kCmdCopy, &V::OnUpdateCutOrCopy)
ON_COMMAND(V::kCmdPaste, &V::OnPaste)
ON_UPDATE_COMMAND_UI(V::kCmdPaste, &V::OnUpdatePaste)
ON_COMMAND(V::kCmdPasteSpecial, &V::OnPasteSpecial)
ON_UPDATE_COMMAND_UI(V::kCmdPasteSpecial, &V::OnUpdatePaste)
ON_COMMAND(V::kCmdClear, &V::OnClear)
ON_UPDATE_COMMAND_UI(V::kCmdClear, &V::OnUpdateSelected)
ON_COMMAND(V::kCmdSelectAll, &V::OnSelectAll)
ON_COMMAND(V::kCmdInsertObject, &V::OnInsertObject)
ON_COMMAND(V::kCmdLinks, &V::OnLinks)
// Graph and analysis.
ON_COMMAND(V::kCmdCreateGraph, &V::OnCreateGraph)
ON_UPDATE_COMMAND_UI(V::kCmdCreateGraph, &V::OnUpdateCreateGraph)
ON_COMMAND(V::kCmdAddPlot, &V::OnAddPlot)
ON_UPDATE_COMMAND_UI(V::kCmdAddPlot, &V::OnUpdateAddPlot)
ON_COMMAND(V::kCmdAddAxis, &V::OnAddAxis)
ON_UPDATE_COMMAND_UI(V::kCmdAddAxis, &V::OnUpdateAddAxis)
ON_COMMAND(V::kCmdGraphWizard, &V::OnGraphWizard)
ON_COMMAND(V::kCmdPlotEquation, &V::OnPlotEquation)
ON_UPDATE_COMMAND_UI(V::kCmdPlotEquation, &V::OnUpdatePlotEquation)
ON_COMMAND(V::kCmdRegressionWizard, &V::OnRegressionWizard)
ON_UPDATE_COMMAND_UI(V::kCmdRegressionWizard, &V::OnUpdateNoWizard)
ON_COMMAND_RANGE(V::kCmdSmooth2D, V::kCmdSmooth3D, &V::OnSmooth)
ON_UPDATE_COMMAND_UI_RANGE(V::kCmdSmooth2D, V::kCmdSmooth3D, &V::OnUpdateSmooth)
ON_UPDATE_COMMAND_UI(V::kCmdDataDensity, &V::OnUpdateDataDensity)
ON_COMMAND(V::kCmdLinearRegression, &V::OnLinearRegression)
ON_UPDATE_COMMAND_UI(V::kCmdLinearRegression, &V::OnUpdateLinearRegression)
// File and publishing.
ON_COMMAND(V::kCmdExport, &V::OnExportPage)
ON_COMMAND(V::kCmdSaveAsWeb, &V::OnSaveAsWeb)
ON_COMMAND(V::kCmdImport, &V::OnImport)
ON_COMMAND(V::kCmdPowerPoint, &V::OnPasteToPowerPoint)
ON_COMMAND(V::kCmdAddToGallery, &V::OnAddToGallery)
ON_UPDATE_COMMAND_UI(V::kCmdAddToGallery, &V::OnUpdateAddToGallery)
// Redraw.
ON_COMMAND(V::kCmdStop, &V::OnStop)
ON_COMMAND(V::kCmdStopRefresh, &V::OnStopRefresh)
ON_UPDATE_COMMAND_UI(V::kCmdStopRefresh, &V::OnUpdateManualRedraw)
ON_COMMAND(V::kCmdSuspendRedraw, &V::OnSuspendRedraw)
ON_UPDATE_COMMAND_UI(V::kCmdSuspendRedraw, &V::OnUpdateManualRedraw)
ON_COMMAND(V::kCmdRefresh, &V::OnRefresh)
ON_COMMAND(V::kCmdRefresh2, &V::OnRefresh)
ON_COMMAND_EX_RANGE(V::kCmdViewPage, V::kCmdViewPage, &V::OnViewPageRedraw)
// Zoom, rulers, grids and snap.
ON_COMMAND(V::kCmdFullScreen, &V::OnFullScreen)
ON_COMMAND(V::kCmdZoom, &V::OnZoomDialog)
ON_COMMAND(V::kCmdZoomWindow, &V::OnZoomWindow)
ON_COMMAND(V::kCmdRulers, &V::OnRulers)
ON_UPDATE_COMMAND_UI(V::kCmdRulers, &V::OnUpdateRulers)
ON_COMMAND(V::kCmdGrids, &V::OnGrids)
ON_UPDATE_COMMAND_UI(V::kCmdGrids, &V::OnUpdateGrids)
ON_COMMAND(V::kCmdSnap, &V::OnSnap)
ON_UPDATE_COMMAND_UI(V::kCmdSnap, &V::OnUpdateSnap)
ON_COMMAND(V::kCmdPageSetup, &V::OnPageSetup)
// Context menus.
ON_COMMAND(V::kCtxObjectProperties, &V::OnContextObjectProperties)
ON_COMMAND(V::kCtxLineProperties, &V::OnContextObjectProperties)
ON_UPDATE_COMMAND_UI(V::kCtxObjectProperties, &V::OnUpdateHasProperties)
ON_UPDATE_COMMAND_UI(V::kCtxLineProperties, &V::OnUpdateHasProperties)
ON_COMMAND(V::kCtxGraphProperties, &V::OnContextGraphProperties)
ON_COMMAND(V::kCtxAxisGraphProperties, &V::OnContextAxisGraphProperties)
ON_UPDATE_COMMAND_UI(V::kCtxGraphProperties, &V::OnUpdateHasProperties)
ON_UPDATE_COMMAND_UI(V::kCtxAxisGraphProperties, &V::OnUpdateHasProperties)
ON_COMMAND(V::kCtxEdit, &V::OpenTextProperties)
ON_COMMAND(V::kCtxTextOptions, &V::OnContextTextOptions)
ON_COMMAND(V::kCtxTextProperties, &V::EditSelectedText)
ON_UPDATE_COMMAND_UI(V::kCtxEdit, &V::OnUpdateHasProperties)
ON_UPDATE_COMMAND_UI(V::kCtxTextOptions, &V::OnUpdateHasProperties)
ON_UPDATE_COMMAND_UI(V::kCtxTextProperties, &V::OnUpdateHasProperties)
ON_COMMAND(V::kCtxCut, &V::OnCut)
ON_COMMAND(V::kCtxCopy, &V::OnCopy)
ON_COMMAND(V::kCtxPaste, &V::OnPaste)
ON_COMMAND(V::kCtxClear, &V::OnContextClear)
ON_COMMAND_RANGE(V::kCtxBringToFront, V::kCtxSendToBack, &V::OnContextReorder)
ON_COMMAND(V::kCtxHide, &V::HideSelection)
ON_COMMAND(V::kCtxAddPlot, &V::OnAddPlot)
ON_COMMAND(V::kCtxAddAxis, &V::OnAddAxis)
ON_COMMAND(V::kCtxGraphWizard, &V::OnGraphWizard)
ON_COMMAND(V::kCtxFitCurve, &V::OnRegressionWizard)
ON_COMMAND(V::kCtxPlotEquation, &V::OnPlotEquation)
ON_COMMAND(V::kCtxSmooth, &V::OnContextSmooth)
// The Graph menu's lists.
ON_COMMAND_RANGE(V::kCmdFirstGraph, V::kCmdLastGraph, &V::OnSelectGraph)
ON_UPDATE_COMMAND_UI_RANGE(V::kCmdMorePlots, V::kCmdLastGraph, &V::OnUpdateListEntry)
ON_COMMAND_RANGE(V::kCmdFirstPlot, V::kCmdLastPlot, &V::OnDeletePlot)
ON_COMMAND(V::kCmdMoreGraphs, &V::OnMoreGraphs)
ON_COMMAND(V::kCmdMorePlots, &V::OnMorePlots)
END_MESSAGE_MAP()

KPageViewHooks& PageViewHooks() {
  // Built on the first call and never deleted, so code that still runs while the program shuts
  // down can read the table.
  static auto* hooks = new KPageViewHooks;
  return *hooks;
}

// --- dialog guard -------------------------------------------------------------

namespace {
// True while at least one KPageDialogGuard is alive. The guards save and put back the old value,
// so this needs no counter.
bool g_pageDialogOpen = false;
}  // namespace

// Guards may nest. The outer one saves false and sets true; an inner one saves true, so its
// destructor leaves the flag true until the outer one restores false. They must therefore end in
// the reverse order of their creation, as local variables do.
KPageDialogGuard::KPageDialogGuard() : m_bPrevious(g_pageDialogOpen), m_bAppPrevious(false) {
  g_pageDialogOpen = true;
  if (PageViewHooks().setAppDialogOpen) m_bAppPrevious = PageViewHooks().setAppDialogOpen(true);
}

// Restores both flags to what they were at construction, not to false, so that closing an inner
// dialog does not report the outer one as closed.
KPageDialogGuard::~KPageDialogGuard() {
  g_pageDialogOpen = m_bPrevious;
  if (PageViewHooks().setAppDialogOpen) PageViewHooks().setAppDialogOpen(m_bAppPrevious);
}

bool KPageDialogGuard::IsOpen() { return g_pageDialogOpen; }

// --- texts --------------------------------------------------------------------

namespace {

constexpr const char* kGraphPage = "Graph Page";
constexpr const char* kNotEditable = "You can only edit embedded or linked external objects";
constexpr const char* kNotCopiedQuestion =
    "You have selected some objects that will not be copied to the Clipboard, so they won't appear when you paste "
    "the Clipboard contents.  Do you want to continue?";
constexpr const char* kNoIconPaste = "You cannot record pasting objects as icons or thumbnail representations.";
constexpr const char* kZoomInternalError = "Internal error with custom zoom";
constexpr const char* kAxisOwnership = "Unable to get valid ownership of axis.";
constexpr const char* kHelpSuffix = "Press F1 for Help.";
constexpr UINT kCloseAllCommand = 32827;  // File > Close All

// Tools of the page window (message 0x140F).
enum Tool : LONG { kToolSelect = 1, kToolLine = 2, kToolBox = 3, kToolEllipse = 4, kToolText = 5 };

// Attribute calls take one integer-sized argument, so addresses of output buffers and client data
// travel through this cast. The engine writes to the buffer during the call.
PAGEVALUE P(const void* p) { return reinterpret_cast<PAGEVALUE>(p); }

// Narrows the answer to a LONG, which suits numbers and option words. Handles are cast from the
// full value where they are read.
LONG Attr(PAGEHANDLE object, LONG id, PAGEVALUE in = 0) {
  return static_cast<LONG>(PageGetObjectAttribute(object, id, in));
}

// The part of an object under the pointer: the third field of attribute 36.
LONG PartOf(PAGEHANDLE object) {
  // The engine fills all of this block, so its four fields must stay even though one is used. On
  // failure the part is 0, which matches none of the part numbers tested further down.
  LONG block[4] = {};
  if (PageGetObjectAttribute(object, 36, P(block)) != PAGE_OK) return 0;
  return block[2];
}

// Walks of attributes 278, 279 and 524 hand the walker the client data of
// attribute 29, which the walk's owner sets and restores.
struct Counter {
  // Keeps the handles in the order the walk visits them; the menu lists depend on that order.
  std::vector<PAGEHANDLE> handles;
};
// Returning 0 lets the walk go on to the next object. The StopAt walkers further down return 1 to
// end it.
LONG Collect(PAGEHANDLE object, LONG, PAGEVALUE client) {
  reinterpret_cast<Counter*>(client)->handles.push_back(object);
  return 0;
}
// Setting the walk attribute to a callback runs the whole walk inside that call, so the local
// counter is complete when it is read below. A null owner gives an empty list, which is how a page
// without a current graph gets an empty plot list.
std::vector<PAGEHANDLE> WalkOf(PAGEHANDLE owner, LONG walkId) {
  Counter counter;
  if (!owner) return {};
  // The owner has one client value. Without saving it here and restoring it after the walk, the
  // owner would keep the address of a local variable that is gone.
  PAGEVALUE previous = PageGetObjectAttribute(owner, 29, 0);
  PageSetObjectAttribute(owner, 29, P(&counter));
  PageSetObjectAttribute(owner, walkId, reinterpret_cast<PAGEVALUE>(&Collect));
  PageSetObjectAttribute(owner, 29, previous);
  return counter.handles;
}

// Messages that close the view's windows or the program, and presses on
// their frames (their close boxes among them). Only those for the view, the
// windows around it or the main window count: another window (a dialog)
// moved or closed meanwhile closes nothing of the page.
bool ClosesUnderTheDrawing(const MSG& msg, HWND view) {
  // WM_QUIT belongs to the thread and not to a window, so it is answered before the window test.
  if (msg.message == WM_QUIT) return true;
  CWnd* main = AfxGetMainWnd();
  // IsChild is asked with the message's window as the parent, so it is true for the frames around
  // the view and not for the view's own children. A message without a window counts as ours.
  const bool ours = !msg.hwnd || msg.hwnd == view || ::IsChild(msg.hwnd, view) ||
                    (main && msg.hwnd == main->GetSafeHwnd());
  if (!ours) return false;
  switch (msg.message) {
    case WM_CLOSE:
    case WM_SYSCOMMAND:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
      return true;
    case WM_COMMAND: {
      // The command id is the low word of wParam; the high word tells a menu command from an
      // accelerator or a control's notification.
      const UINT id = LOWORD(msg.wParam);
      return id == ID_FILE_CLOSE || id == ID_APP_EXIT || id == kCloseAllCommand;
    }
    default:
      return false;
  }
}

bool IsIn(LONG part, std::initializer_list<LONG> parts) {
  return std::find(parts.begin(), parts.end(), part) != parts.end();
}

}  // namespace

// --- construction and window --------------------------------------------------

KRQVPageClientItemView::KRQVPageClientItemView() {
  // The ini values say whether undo is on, the members whether it is off. Both default to 1, and
  // only 0 turns a step off; a value of 2 still leaves undo on.
  m_bToolUndoOff = GetIniInt("Undo", "ToolUndo", 1) == 0;
  m_bDragUndoOff = GetIniInt("Undo", "DragUndo", 1) == 0;
}

KRQVPageClientItemView::~KRQVPageClientItemView() {
  // A capture held by another window is left alone. The test of m_hWnd matters because GetCapture
  // returns null when nothing is captured, which would equal a null m_hWnd.
  if (::GetCapture() == m_hWnd && m_hWnd) ::ReleaseCapture();
}

LRESULT KRQVPageClientItemView::SendPage(UINT message, WPARAM wParam, LPARAM lParam) const {
  // Without a page window the answer is 0, and callers build on that: 0 is none of the tools 1 to
  // 5, and 0 from PM_CANPASTE disables Paste.
  return m_hPageWindow ? ::SendMessageA(m_hPageWindow, message, wParam, lParam) : 0;
}

int KRQVPageClientItemView::CreatePageWindow(const char* title, BOOL show, HWND dataWindow) {
  // A nonzero result from the base is its failure code and goes back unchanged; nothing below may
  // run without a page window.
  if (int failed = KPageClientItemView::CreatePageWindow(title, show, dataWindow)) return failed;
  SendPage(PM_SETVIEWMODE, 0, 3);
  // The level counts tens of percent: the default 10 becomes 100 percent in ApplyZoomPercent,
  // which also records it as a custom zoom and updates the zoom box and the rulers.
  const int level = GetIniInt("pagew", "DefaultZoomLevel", 10);
  SendPage(PM_SETZOOM, static_cast<WPARAM>(level), 0);
  ApplyZoomPercent(level * 10);
  // The data density meter is a module this program does not have.
  return 0;
}

void KRQVPageClientItemView::OnActivateView(BOOL activate, CView* activated, CView* deactivated) {
  KPageClientItemView::OnActivateView(activate, activated, deactivated);
  // A view without a claim on the zoom box must not enable, disable or fill it. On activation the
  // box is filled again because another page may have used it in between.
  if (!HasZoomCombo()) return;
  if (PageViewHooks().enableZoomBox) PageViewHooks().enableZoomBox(activate != FALSE);
  if (activate) SyncZoomControls(GetZoomIndex());
}

LRESULT KRQVPageClientItemView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages pass through two switches. The first answers private messages and turns mouse presses
  // during a redraw into a stop request; the second handles the zoom rectangle and the keys. What
  // neither one returns from goes on to the base class.
  switch (message) {
    case kRegressionWizardMessage:
      // The equation item opened from the notebook travels in lParam: the
      // wizard starts on it (none: on the library).
      return OnRegressionMessage(wParam, lParam);
    case PM_CROSSHAIRS:
      SendPage(PM_CROSSHAIRS, static_cast<WPARAM>(-1), 0);
      return 0;
    case WM_SETTINGCHANGE:
      // Windows broadcasts setting changes to top-level windows, so the page window has to be told
      // from here. The base class still gets the message afterwards.
      SendPage(message, wParam, lParam);
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      // The press is used up as a stop request. The redraw itself ends later, when HandleRedraw
      // sees the flag at the next progress notification.
      if (m_bRedrawing) {
        m_bStopRequested = TRUE;
        return 0;
      }
      break;
    default:
      break;
  }
  switch (message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      // Zoom Window holds the mouse in the view: the page hears of the
      // pointer where it is over the page, and draws the rectangle.
      if (m_nMouseMode == 2 && m_hPageWindow && ::GetCapture() == m_hWnd) {
        // The casts to short keep the sign. With the mouse captured the pointer can be left of or
        // above the view: -5 arrives as 65531 in the low word and would otherwise become a point
        // far to the right.
        POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        ::ClientToScreen(m_hWnd, &at);
        ::ScreenToClient(m_hPageWindow, &at);
        ::SendMessageA(m_hPageWindow, message, wParam, MAKELPARAM(at.x, at.y));
        return 0;
      }
      break;
    case WM_KEYDOWN:
      // Esc gives up a zoom rectangle.
      if (m_nMouseMode == 2 && wParam == VK_ESCAPE && !m_bRedrawing) {
        // While a redraw is running Esc stops the redraw instead, and the zoom rectangle mode
        // stays on for the next Esc.
        CancelZoomWindow();
        return 0;
      }
      // While the page redraws every key is swallowed; Esc stops the redraw.
      if (m_bRedrawing) {
        if (wParam == VK_ESCAPE) m_bStopRequested = TRUE;
        return 0;
      }
      // Delete clears the selected objects as Edit/Clear does, through the
      // command (nothing when it is disabled). A text being typed keeps the
      // key: the page window hands up only the keys it does not use.
      if (wParam == VK_DELETE && ::GetKeyState(VK_CONTROL) >= 0 && ::GetKeyState(VK_SHIFT) >= 0 &&
          ::GetKeyState(VK_MENU) >= 0) {
        // The tests above need Ctrl, Shift and Alt to be up, since a negative key state means
        // pressed. Shift+Delete and the like go on to the base class.
        SendMessage(WM_COMMAND, MAKEWPARAM(kCmdClear, 0), 0);
        return 0;
      }
      break;
    case WM_SETFOCUS: {
      // The base class handles the focus first, so the bars are redocked for a view that already
      // has it.
      LRESULT r = KPageClientItemView::WindowProc(message, wParam, lParam);
      if (PageViewHooks().redockGraphBars) PageViewHooks().redockGraphBars();
      return r;
    }
    default:
      break;
  }
  return KPageClientItemView::WindowProc(message, wParam, lParam);
}

void KRQVPageClientItemView::SetStatusText(const char* text) {
  // Only a page in the main window speaks in its status line.
  if (!m_hWnd || !PageViewHooks().setStatusText) return;
  // A page whose top-level frame is not the main window stays silent. If either window is unknown,
  // the text goes through.
  CFrameWnd* top = GetTopLevelFrame();
  if (top && AfxGetMainWnd() && top != AfxGetMainWnd()) return;
  PageViewHooks().setStatusText(text ? text : "");
}

// --- redraw ---------------------------------------------------------------------

std::string KRQVPageClientItemView::PageStatusText(LONG state) {
  // The order of the tests is the order of importance: a canceled redraw (0x200) hides every other
  // condition, so 0x280 reports the cancel and not the mesh error. A state with none of these bits
  // gives an empty string, which clears the status line.
  const char* text = nullptr;
  if (state & 0x200) {
    text = "Page redraw canceled by user. Press F7 to redraw.";
  } else if (state & 0x80) {
    // The bits under 0x70000 are a code and not separate flags. For example 0x20080 has bit 0x80
    // set and code 0x20000, which gives the text about missing data. An unknown code gives an
    // empty string.
    switch (state & 0x70000) {
      case 0x10000: text = "Inconsistent pattern for 3D mesh."; break;
      case 0x20000: text = "Required data missing for 3D mesh."; break;
      case 0x30000: text = "Inconsistent column sizes for 3D mesh."; break;
      case 0x40000: text = "Data not monotonic for 3D mesh."; break;
      default: break;
    }
    if (!text) return {};
  } else if (state & 0x40) {
    text = "Too few points to compute regression.";
  } else if (state & 0x100) {
    text = "Overflow computing confidence or prediction interval.";
  } else if (state & 0x400) {
    text = "Error in regression computation.";
  }
  // The help suffix is added here once, so the texts above end at their own full stop.
  return text ? std::string(text) + " " + kHelpSuffix : std::string();
}

void KRQVPageClientItemView::UpdatePageStatus() {
  PAGEHANDLE page = Page();
  // With no page the state counts as 0 and the status line is cleared.
  SetStatusText(PageStatusText(page ? static_cast<LONG>(PageGetPageAttribute(page, 273, 0)) : 0).c_str());
}

// One redraw arrives as BEGIN, any number of PROGRESS calls, and END. BEGIN sets m_bRedrawing,
// PROGRESS sets the answer to 1 to have the page give up, and END clears the flags whether or not
// the page was finished.
void KRQVPageClientItemView::HandleRedraw(int code, LRESULT* answer, bool abandoned) {
  const bool shown = m_hPageWindow && ::IsWindowVisible(m_hPageWindow);
  PAGEHANDLE page = Page();
  switch (code) {
    case PAGE_NOTIFY_REDRAW_BEGIN:
      // The page's state word starts again; that is no change of the page.
      if (page) {
        // Writing the state word can mark the page as changed, so attribute 304 is read first and
        // cleared again if it was clear before. Reading it after the write would lose that
        // difference.
        const bool changed = PageGetPageAttribute(page, 304, 0) != 0;
        PageSetPageAttribute(page, 273, 0);
        if (!changed) PageSetPageAttribute(page, 304, 0);
      }
      // Without the option, or with the page hidden, m_bRedrawing stays false: PROGRESS then
      // returns at once and mouse and keys are not swallowed.
      if (GetOption() == 0 || !shown) return;
      // Cleared before the redraw is announced. A stop left from an earlier redraw would otherwise
      // end this one at its first progress call.
      m_bStopRequested = FALSE;
      m_bRedrawing = TRUE;
      if (PageViewHooks().setStopRefreshState) PageViewHooks().setStopRefreshState(TRUE);
      SetStatusText("Updating page... Click or press Esc to cancel.");
      UpdateRulers();
      return;
    case PAGE_NOTIFY_REDRAW_PROGRESS: {
      if (GetOption() == 0 || !m_bRedrawing) return;
      // Commands may run while the page draws: the queue is worked through
      // here, and a stop asked for on the way abandons the redraw.
      MSG msg;
      // The message is looked at without being removed, so one that closes the window can stay in
      // the queue and be handled normally once the drawing has unwound. Dispatching it here could
      // destroy the window that is still painting.
      while (!m_bStopRequested && ::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
        // What would close the page, its window or the program under the
        // drawing stops the redraw and waits in the queue until it has.
        if (ClosesUnderTheDrawing(msg, m_hWnd)) {
          m_bStopRequested = TRUE;
          break;
        }
        if (!::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) break;
        // The message removed need not be the one just looked at, because others can arrive
        // between the two calls. So it is tested again, and a closing message that was already
        // taken out is put back.
        if (ClosesUnderTheDrawing(msg, m_hWnd)) {
          m_bStopRequested = TRUE;
          // WM_QUIT is raised by PostQuitMessage with its exit code; posting it like an ordinary
          // window message is not the way to set the thread's quit state.
          if (msg.message == WM_QUIT) ::PostQuitMessage(static_cast<int>(msg.wParam));
          else ::PostMessageA(msg.hwnd, msg.message, msg.wParam, msg.lParam);
          break;
        }
        // A press on the page or the view stops the redraw and goes no further.
        const bool press = msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN ||
                           msg.message == WM_MBUTTONDOWN;
        // Presses on other windows, such as a toolbar with a stop button, are dispatched as usual.
        if (press && (msg.hwnd == m_hPageWindow || msg.hwnd == m_hWnd)) {
          m_bStopRequested = TRUE;
          break;
        }
        if (AfxTakeThreadMessage(&msg)) continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
      }
      // The answer is written only when a stop was asked for; otherwise the value from the base
      // class stands.
      if (m_bStopRequested) *answer = 1;
      return;
    }
    case PAGE_NOTIFY_REDRAW_END:
      // A redraw that ran to its end drew the whole page: a stop that ended
      // a redraw started inside it (a paint handled while the page drew)
      // left nothing undrawn, and the status line does not ask for F7.
      if (page && !abandoned && (PageGetPageAttribute(page, 273, 0) & 0x200))
        PageSetPageAttribute(page, 273, 0x200 | 2);
      m_bRedrawing = FALSE;
      // OnRefresh lifts the suspension for a single redraw. Here, at the end of that redraw, it is
      // put back if the user is still in manual mode.
      if (m_bRefreshRequested && m_bManualRedraw) SendPage(PM_SUSPENDREDRAW, 1, 0);
      m_bRefreshRequested = FALSE;
      if (GetOption() != 0 && shown) {
        UpdatePageStatus();
        if (PageViewHooks().setStopRefreshState) PageViewHooks().setStopRefreshState(FALSE);
      }
      return;
    default:
      return;
  }
}

void KRQVPageClientItemView::OnStop() {
  if (m_bRedrawing) m_bStopRequested = TRUE;
}

void KRQVPageClientItemView::OnStopRefresh() {
  if (m_bRedrawing) {
    m_bStopRequested = TRUE;
    return;
  }
  // One command has two jobs: during a redraw it stops it, and at other times it switches manual
  // redraw on or off.
  OnSuspendRedraw();
}

void KRQVPageClientItemView::OnSuspendRedraw() {
  // The member is the view's own record of the mode. OnRefresh and the end of a redraw read it to
  // decide whether to lift and restore the page's suspension.
  m_bManualRedraw = !m_bManualRedraw;
  SendPage(PM_SUSPENDREDRAW, m_bManualRedraw ? 1 : 0, 0);
  // Resumed: the page shows what it held back.
  if (!m_bManualRedraw && m_hPageWindow) ::InvalidateRect(m_hPageWindow, nullptr, FALSE);
}

void KRQVPageClientItemView::OnRefresh() {
  // A suspended page would ignore the paint sent below. The member stays set, so that the
  // suspension can return after the redraw.
  if (m_bManualRedraw) SendPage(PM_SUSPENDREDRAW, 0, 0);
  // Set before the paint because SendMessage runs the redraw, including its END notification,
  // before it returns, and END reads this flag.
  m_bRefreshRequested = TRUE;
  if (!m_hPageWindow) return;
  ::InvalidateRect(m_hPageWindow, nullptr, TRUE);
  ::SendMessageA(m_hPageWindow, WM_PAINT, 0, 0);
}

BOOL KRQVPageClientItemView::OnViewPageRedraw(UINT) {
  // The status line said "Press F7 to redraw." while the page's state word
  // has 0x200.
  PAGEHANDLE page = Page();
  if (page && (PageGetPageAttribute(page, 273, 0) & 0x200) != 0) OnRefresh();
  // FALSE tells MFC that the command is not finished, so other handlers of the same id still get
  // it.
  return FALSE;
}

void KRQVPageClientItemView::OnUpdateManualRedraw(CCmdUI* ui) {
  ui->Enable(TRUE);
  ui->SetCheck(m_bManualRedraw ? 1 : 0);
}

// --- notifications ----------------------------------------------------------------

LRESULT KRQVPageClientItemView::OnPageNotify(HWND owner, HWND target, int code, PAGEHANDLE object, PAGEVALUE data) {
  // The right button's release shares its code with the deletion of a tuple; the data value tells
  // them apart.
  const bool rightRelease = code == PAGE_NOTIFY_DELETE_TUPLE && data == PAGE_NOTIFY_RIGHT_BUTTON_DATA;
  // The base keeps its undo steps of drags and drawing tools for the
  // product's own below.
  LRESULT answer = 0;
  // Drag starts, button presses and drawn objects are kept from the base here. Presses and drawn
  // objects are handed to it further down, at the point where its undo step is wanted. Other codes
  // reach the base first, and its answer is the default result.
  const bool baseHandles = code != PAGE_NOTIFY_DRAG_BEGIN && code != PAGE_NOTIFY_BUTTON_DOWN &&
                           code != PAGE_NOTIFY_OBJECT_DRAWN && !rightRelease;
  if (baseHandles) answer = KPageClientItemView::OnPageNotify(owner, target, code, object, data);
  const bool zoomWindow = m_nMouseMode == 2;
  // Signed for the same reason as in WindowProc. The value is used only in zoom mode, by codes
  // whose data is a pointer position; for other codes it has no meaning.
  POINT pt{static_cast<short>(LOWORD(data)), static_cast<short>(HIWORD(data))};
  switch (code) {
    case PAGE_NOTIFY_REDRAW_BEGIN:
    case PAGE_NOTIFY_REDRAW_PROGRESS:
    case PAGE_NOTIFY_REDRAW_END:
      // With END, data that is not zero says that the redraw was given up. For BEGIN and PROGRESS
      // the last argument is false.
      HandleRedraw(code, &answer, code == PAGE_NOTIFY_REDRAW_END && data != 0);
      return answer;
    case PAGE_NOTIFY_DOUBLE_CLICK:
      // This is the answer for a double click unless HandleDoubleClick changes it, as it does to 0
      // for OLE objects.
      answer = 3;
      HandleDoubleClick(object, &answer);
      return answer;
    case PAGE_NOTIFY_OBJECT_DRAWN:
      // The base keeps the drawing tool's undo step until the object is drawn.
      KPageClientItemView::OnPageNotify(owner, target, code, 0, data);
      // Runs after the base has dealt with the undo step, because a drawn text opens a dialog that
      // saves a step of its own.
      HandleObjectDrawn(object);
      return 0;
    case PAGE_NOTIFY_DRAG_BEGIN:
      // Mouse mode 1 is the normal state, so a drag in zoom mode saves nothing. A null title
      // stands in for the step when DragUndo is off in the settings.
      if (m_nMouseMode == 1) SaveUndoState(m_bDragUndoOff ? nullptr : "Drag/Resize Object(s)");
      m_bDragging = TRUE;
      return 0;
    case PAGE_NOTIFY_DRAG_END:
      m_bDragging = FALSE;
      return answer;
    case PAGE_NOTIFY_DELETE_TUPLE:
      if (!rightRelease) return answer;
      // Must come before the menu opens, because the enabled state of its entries and the commands
      // behind them read the page's current graph and selection.
      MakeCurrent(object);  // the menu's commands are for the graph under the pointer
      // No menu opens in zoom mode or in the middle of a drag, where a right release belongs to
      // the gesture under way.
      if (m_nMouseMode == 1 && !m_bDragging && m_hWnd) {
        POINT at{};
        SendPage(PM_GETCURSORPOINT, 0, reinterpret_cast<LPARAM>(&at));
        // The page converts rectangles, so the pointer is sent as one of no size and its top left
        // corner is read back. The result is in screen coordinates, which is why ScreenToClient
        // follows.
        RECT r{at.x, at.y, at.x, at.y};
        SendPage(PM_CONVERTRECT, 1, reinterpret_cast<LPARAM>(&r));
        POINT client{r.left, r.top};
        ::ScreenToClient(m_hWnd, &client);
        ShowContextMenu(client);
      }
      return 0;
    case PAGE_NOTIFY_CLICK_SELECT:
    case PAGE_NOTIFY_RECT_SELECT: {
      CRecorder* r = GetActiveRecorder();
      if (!r || !r->IsRecordingActive()) return answer;
      POINT at{};
      SendPage(PM_GETCURSORPOINT, 0, reinterpret_cast<LPARAM>(&at));
      const bool extend = ::GetKeyState(VK_SHIFT) < 0;
      // A click is recorded as a rectangle whose two corners are the same point. A drawn rectangle
      // uses the corner kept in m_ptPressed by the button press that began it.
      if (code == PAGE_NOTIFY_CLICK_SELECT) RecordSelection(r, extend, at.x, at.y, at.x, at.y);
      else RecordSelection(r, extend, m_ptPressed.x, m_ptPressed.y, at.x, at.y);
      return answer;
    }
    case PAGE_NOTIFY_BUTTON_DOWN: {
      // Kept on each press, in zoom mode too, since the recording of a rectangle selection needs
      // the starting corner after the button is up.
      SendPage(PM_GETCURSORPOINT, 0, reinterpret_cast<LPARAM>(&m_ptPressed));
      if (zoomWindow) {
        ZoomWindowPress(pt);
        return 1;
      }
      // Answered like a zoom press, before an undo step can be saved for a tool that will not
      // draw.
      if (m_bRedrawing) return 1;
      // The base keeps the step until the tool has drawn; with tool undo
      // off the tools keep no undo step at all.
      const LONG tool = static_cast<LONG>(SendPage(PM_GETTOOL));
      if (m_bToolUndoOff && tool >= kToolLine && tool <= kToolText) SaveUndoState(nullptr);
      else KPageClientItemView::OnPageNotify(owner, target, code, object, data);
      return 0;
    }
    case PAGE_NOTIFY_BUTTON_UP:
    case PAGE_NOTIFY_BUTTON_UP2:
      if (!zoomWindow) return 0;
      ZoomWindowRelease(pt);
      return 1;
    case 3636: case 3637: case 3638: case 3639:
      return zoomWindow ? 1 : 0;
    case 3640: case 3642:
      // The whole && expression is the condition of the ?: operator. The answer is 0 only in
      // normal mode with the selection tool active; any other tool or the zoom mode gives 1.
      return !zoomWindow && SendPage(PM_GETTOOL) == kToolSelect ? 0 : 1;
    case PAGE_NOTIFY_POINTER_MOVED:
      if (!zoomWindow) return 0;
      ZoomWindowMove(pt);
      return 1;
    case PAGE_NOTIFY_PASTE_FORMAT: {
      CRecorder* r = GetActiveRecorder();
      auto* block = reinterpret_cast<const PagePasteFormat*>(data);
      // The pointer in data may be null and is tested before its format is read.
      if (!r || !r->IsRecordingActive() || !block) return answer;
      RecordPasteFormat(r, block->format);
      return answer;
    }
    default:
      return answer;
  }
}

void KRQVPageClientItemView::HandleObjectDrawn(PAGEHANDLE object) {
  PAGEHANDLE page = Page();
  if (!page || !object) return;
  const int kind = static_cast<int>(SendPage(PM_GETOBJECTKIND, object));
  // The new object is made current for a moment, because OpenTextProperties finds its text through
  // this attribute.
  auto previous = static_cast<PAGEHANDLE>(PageGetPageAttribute(page, 274, 0));
  PageSetPageAttribute(page, 274, object);
  const LONG tool = static_cast<LONG>(SendPage(PM_GETTOOL));
  // The selection tool is accepted as well, since the page may already have gone back to it by the
  // time a text is reported.
  if (kind == PAGE_KIND_TEXT && (tool == kToolSelect || tool == kToolText)) {
    RecordDrawnObject(GetActiveRecorder(), object, tool);
    OpenTextProperties();
  } else if (kind == PAGE_KIND_LINE || kind == PAGE_KIND_SOLID) {
    RecordDrawnObject(GetActiveRecorder(), object, tool);
  }
  // If nothing was current before, the new object stays current.
  if (previous) PageSetPageAttribute(page, 274, previous);
}

// Picks the dialog from the object's kind and then from the part that was hit. A part found in
// none of the tables opens nothing and leaves the answer as it came in.
void KRQVPageClientItemView::HandleDoubleClick(PAGEHANDLE object, LRESULT* answer) {
  const int kind = Attr(object, 17);
  const LONG part = PartOf(object);
  // The dialogs work on the current graph, plot and axis: those the double
  // click landed on, whichever graph was current before.
  MakeCurrent(object);
  switch (kind) {
    case PAGE_KIND_GRAPH:
      OpenGraphProperties(0x8000);
      return;
    case PAGE_KIND_AXIS: {
      struct AxisTab { std::initializer_list<LONG> parts; LONG side; int tab; };
      // Axis parts come in four runs of five, starting at 1025, 1030, 1035 and 1040, so each full
      // row holds the same place in all four. Part 1033 is the fourth of its run and lands in the
      // row with side 2 and tab 0x8103. Parts 1045 and 1046 stand alone.
      const AxisTab tabs[] = {{{1025, 1030, 1035, 1040}, 1, 0x8100}, {{1026, 1031, 1036, 1041}, 2, 0x8104},
                              {{1027, 1032, 1037, 1042}, 3, 0x8104}, {{1028, 1033, 1038, 1043}, 2, 0x8103},
                              {{1029, 1034, 1039, 1044}, 3, 0x8103}, {{1045}, 2, 0x800E}, {{1046}, 3, 0x800E}};
      for (const AxisTab& t : tabs)
        if (IsIn(part, t.parts)) {
          // The side is stored on the axis before the dialog opens, so that the dialog can find it
          // there.
          PageSetObjectAttribute(object, 1034, t.side);
          OpenGraphProperties(t.tab);
          return;
        }
      return;
    }
    case PAGE_KIND_TEXT: OpenTextProperties(); return;
    case PAGE_KIND_LINE: OpenObjectProperties(2); return;
    case PAGE_KIND_SOLID: OpenObjectProperties(1); return;
    case PAGE_KIND_TUPLE: {
      // Pairs of part and property tab. Parts 2307 and 2312 share a tab; a part missing here opens
      // nothing.
      static const std::pair<LONG, int> kTabs[] = {{2305, 0x8005}, {2306, 0x8006}, {2307, 0x8002}, {2312, 0x8002},
                                                   {2308, 0x8010}, {2309, 0x800C}, {2310, 0x8007}, {2311, 0x8004},
                                                   {2313, 0x8011}};
      for (const auto& [p, tab] : kTabs)
        if (p == part) {
          OpenGraphProperties(tab);
          return;
        }
      return;
    }
    case PAGE_KIND_FUNCTION:
      // Part 2561 opens the function dialog with 1 and parts 2562 to 2565 open it with 2. Parts
      // 2566 to 2570 go to a graph property tab instead.
      if (part == 2561 || (part >= 2562 && part <= 2565)) {
        if (!PageViewHooks().functionProperties) return;
        KPageDialogGuard guard;
        SaveUndoState("Linear Regression");
        PageViewHooks().functionProperties(this, m_hPageWindow, part == 2561 ? 1 : 2, GetActiveRecorder());
      } else if (part >= 2566 && part <= 2570) {
        OpenGraphProperties(0x800A);
      }
      return;
    case PAGE_KIND_OLE: {
      PAGEHANDLE page = Page();
      auto current = page ? static_cast<PAGEHANDLE>(PageGetPageAttribute(page, 274, 0)) : 0;
      // Types 5 and 6 are taken as editable objects and get an undo step; anything else, a missing
      // current object included, gets the message. Both ways the answer becomes 0 in place of 3.
      const LONG type = current ? Attr(current, 2824) : 0;
      if (type == 5 || type == 6) {
        SaveUndoState("Editing Embedded Object");
      } else {
        ShowMessageBox(m_hWnd, kGraphPage, kPromptAlways, MB_OK | MB_ICONINFORMATION, 0, "%s", kNotEditable);
      }
      *answer = 0;
      return;
    }
    case PAGE_KIND_GROUP: {
      // Kind 1 opens the object dialog on the tab that Size and Position uses. Kind 2 goes to the
      // text dialog, which looks for the legend under the pointer.
      const LONG groupKind = Attr(object, 3086);
      if (groupKind == 1) OpenObjectProperties(8);
      else if (groupKind == 2) OpenTextProperties();
      return;
    }
    default:
      return;
  }
}

// --- property dialogs -------------------------------------------------------------

void KRQVPageClientItemView::OpenGraphProperties(int tab) {
  // The dialog's result decides what follows: 100 to 105 asks for the wizard, so 103 is posted as
  // wParam 103. The starting value 0 lies outside that range.
  int result = 0;
  // Without the property module nothing opens, and the last undo step stays.
  if (!PageViewHooks().graphProperties) return;
  {
    // The inner block ends the guard before the wizard message is posted, so the program no longer
    // counts as having a page dialog open when the wizard starts.
    KPageDialogGuard guard;
    SaveUndoState("Graph Properties");
    result = PageViewHooks().graphProperties(this, m_hPageWindow, tab, GetActiveRecorder());
  }
  // The dialog asked for the Graph Wizard on the selected plot.
  if (result >= 100 && result <= 105) PostWizardMessage(kGraphWizardMessage, static_cast<WPARAM>(result), 0x207D0);
}

void KRQVPageClientItemView::OpenObjectProperties(int tab) {
  PAGEHANDLE page = Page();
  if (!page || !PageViewHooks().objectProperties) return;
  KPageDialogGuard guard;
  // Saved after the test for page and hook, so a command that opens nothing leaves no empty undo
  // step.
  SaveUndoState("Object Properties");
  PageViewHooks().objectProperties(page, this, m_hPageWindow, tab, GetActiveRecorder());
}

void KRQVPageClientItemView::OpenTextProperties() {
  PAGEHANDLE page = Page();
  if (!page || !PageViewHooks().textProperties) return;
  KPageDialogGuard guard;
  // The second argument asks for the current graph; 0, on the next line, asks for the current
  // object of any kind. There may be an object without a graph, in which case the mode for a plain
  // text is 3 instead of 2.
  auto graph = static_cast<PAGEHANDLE>(PageGetPageAttribute(page, 274, PAGE_KIND_GRAPH));
  auto current = static_cast<PAGEHANDLE>(PageGetPageAttribute(page, 274, 0));
  PAGEHANDLE text = 0;
  int mode = 0;
  const int kind = PageGetObjectKind(current);
  if (kind == PAGE_KIND_TEXT) {
    text = current;
    mode = graph ? 2 : 3;
  } else if (kind == PAGE_KIND_GROUP) {
    POINT at{};
    SendPage(PM_GETCURSORPOINT, 0, reinterpret_cast<LPARAM>(&at));
    LONG point[2] = {at.x, at.y};
    // Asks the graph for its legends by index until it has no more. Attribute 12 answers 1 for the
    // one that contains the pointer, and the search stops there.
    for (LONG i = 0;; ++i) {
      auto legend = graph ? static_cast<PAGEHANDLE>(PageGetGraphAttribute(graph, 596, i)) : 0;
      if (!legend) break;
      if (PageGetObjectAttribute(legend, 12, P(point)) == 1) {
        text = legend;
        break;
      }
    }
    // If the pointer is on none of them, as when the command came from a menu, the graph's first
    // legend is taken.
    if (!text && graph) text = static_cast<PAGEHANDLE>(PageGetGraphAttribute(graph, 596, 0));
    mode = 16;
  } else {
    return;
  }
  if (!text) return;
  SaveUndoState("Text Editing");
  // The block starts with 12, which equals its own length of three 4-byte LONGs, followed by the
  // text and the graph. The graph is 0 for a text without a current graph.
  const LONG block[3] = {12, static_cast<LONG>(text), static_cast<LONG>(graph)};
  PageViewHooks().textProperties(this, m_hPageWindow, mode, block, GetActiveRecorder());
}

void KRQVPageClientItemView::OnLinearRegression() {
  if (!PageViewHooks().functionProperties) return;
  KPageDialogGuard guard;
  SaveUndoState("Linear Regression");
  // The menu command passes 0 as the starting choice, where a double click on a line passes 1 or
  // 2.
  PageViewHooks().functionProperties(this, m_hPageWindow, 0, GetActiveRecorder());
}

// Enables a context entry by whether its dialog is installed and a page exists. An id that is not
// listed stays disabled, so a new context command that uses this handler needs a case of its own.
void KRQVPageClientItemView::OnUpdateHasProperties(CCmdUI* ui) {
  const KPageViewHooks& h = PageViewHooks();
  bool has = false;
  switch (ui->m_nID) {
    case kCtxObjectProperties:
    case kCtxLineProperties: has = static_cast<bool>(h.objectProperties); break;
    case kCtxGraphProperties:
    case kCtxAxisGraphProperties: has = static_cast<bool>(h.graphProperties); break;
    case kCtxEdit: has = static_cast<bool>(h.textProperties); break;
    case kCtxTextOptions: has = static_cast<bool>(h.textOptions); break;
    case kCtxTextProperties: has = static_cast<bool>(h.editText); break;
    default: break;
  }
  ui->Enable(has && Page() != 0);
}

// --- commands ---------------------------------------------------------------------

void KRQVPageClientItemView::PostWizardMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // Wizards are started by a message to the active data view, not by this view. Without the hook
  // the request is dropped.
  if (PageViewHooks().postToActiveDataView) PageViewHooks().postToActiveDataView(message, wParam, lParam);
}

void KRQVPageClientItemView::OnDrawingTool(UINT id) {
  switch (id) {
    case kCmdSelectObject: SendPage(PM_SETTOOL, kToolSelect); break;
    case kCmdText: SendPage(PM_SETTOOL, kToolText); break;
    case kCmdDrawBox: SendPage(PM_SETTOOL, kToolBox); break;
    case kCmdDrawEllipse: SendPage(PM_SETTOOL, kToolEllipse); break;
    case kCmdDrawLine:
      // Both line ends are set to 1, plain, so that an arrowhead left by the arrow command does
      // not show up on the next line.
      SendPage(PM_SETLINETOOL, 1543, 1);
      SendPage(PM_SETLINETOOL, 1544, 1);
      SendPage(PM_SETTOOL, kToolLine);
      // Line and arrow share one tool of the page window; this flag keeps which of the two was
      // chosen.
      m_bArrowTool = FALSE;
      break;
    case kCmdDrawArrow:
      // An arrow only on a line whose first end is plain.
      if ((SendPage(PM_GETLINETOOL, 1543) & 0xFFFF) == 1) SendPage(PM_SETLINETOOL, 1544, 2);
      // Set after the line end, so the tool starts with the end style already in place.
      SendPage(PM_SETTOOL, kToolLine);
      m_bArrowTool = TRUE;
      break;
    default: break;
  }
}

void KRQVPageClientItemView::OnUpdateDrawingTool(CCmdUI* ui) {
  const LRESULT tool = SendPage(PM_GETTOOL);
  ui->Enable(m_hPageWindow != nullptr);
  switch (ui->m_nID) {
    case kCmdSelectObject: ui->SetCheck(tool == kToolSelect); break;
    case kCmdText: ui->SetCheck(tool == kToolText); break;
    case kCmdDrawBox: ui->SetCheck(tool == kToolBox); break;
    case kCmdDrawEllipse: ui->SetCheck(tool == kToolEllipse); break;
    // With the same tool number for both, the check mark depends on the second line end: 1 marks
    // Line and 2 marks Arrow.
    case kCmdDrawLine: ui->SetCheck(tool == kToolLine && SendPage(PM_GETLINETOOL, 1544) == 1); break;
    case kCmdDrawArrow: ui->SetCheck(tool == kToolLine && SendPage(PM_GETLINETOOL, 1544) == 2); break;
    default: break;
  }
}

namespace {
// The property tab a format command opens, and whether it is a graph tab.
int FormatTab(UINT id, bool* graph) {
  *graph = true;
  // The small numbers are tabs of the object dialog and those from 0x8000 are tabs of the graph
  // dialog. An unknown id gives 0 with the graph flag still true.
  switch (id) {
    case KRQVPageClientItemView::kCmdLine: *graph = false; return 2;
    case KRQVPageClientItemView::kCmdFill: *graph = false; return 1;
    case KRQVPageClientItemView::kCmdSizePosition: *graph = false; return 8;
    case KRQVPageClientItemView::kCmdSymbol: return 0x8005;
    case KRQVPageClientItemView::kCmdBarWidth: return 0x8003;
    case KRQVPageClientItemView::kCmdAxisScale: return 0x8101;
    default: return 0;
  }
}
}  // namespace

void KRQVPageClientItemView::OnFormatCommand(UINT id) {
  bool graph = false;
  const int tab = FormatTab(id, &graph);
  if (graph) {
    OpenGraphProperties(tab);
    return;
  }
  PAGEHANDLE page = Page();
  // Size and Position needs a selected object; attribute 282 is 0 when there is none.
  if (id == kCmdSizePosition && (!page || PageGetPageAttribute(page, 282, 0) == 0)) return;
  OpenObjectProperties(tab);
}

void KRQVPageClientItemView::OnFormatCommand2() { OpenGraphProperties(0); }

void KRQVPageClientItemView::OnUpdateFormatCommand(CCmdUI* ui) {
  PAGEHANDLE page = Page();
  if (!page) {
    ui->Enable(FALSE);
    return;
  }
  const KPageViewHooks& h = PageViewHooks();
  bool graph = false;
  // Graph Properties is not known to FormatTab and gets its tab here. The flag is set afterwards
  // because FormatTab is not called for this id.
  int tab = ui->m_nID == kCmdGraphProperties ? 0x8000 : FormatTab(ui->m_nID, &graph);
  if (ui->m_nID == kCmdGraphProperties) graph = true;
  if (graph) ui->Enable(h.hasGraphPropertyPage && h.hasGraphPropertyPage(this, m_hPageWindow, tab));
  else ui->Enable(h.hasObjectPropertyPage && h.hasObjectPropertyPage(page, tab, GetActiveRecorder()));
}

namespace {
// Leaves 1 in the LONG that WalkSelected supplies and ends the walk at the first text, since one
// is enough.
LONG StopAtText(PAGEHANDLE object, LONG, PAGEVALUE client) {
  if (PageGetObjectKind(object) != PAGE_KIND_TEXT) return 0;
  *reinterpret_cast<LONG*>(client) = 1;
  return 1;
}
// Judges an object by its parent (attribute 41), not by its own kind: it can be reordered if it
// lies directly on the page, in a plot or in a tuple.
LONG StopAtReorderable(PAGEHANDLE object, LONG, PAGEVALUE client) {
  const int kind = PageGetObjectKind(static_cast<PAGEHANDLE>(PageGetObjectAttribute(object, 41, 0)));
  if (kind != PAGE_KIND_PAGE && kind != PAGE_KIND_PLOT && kind != PAGE_KIND_TUPLE) return 0;
  *reinterpret_cast<LONG*>(client) = 1;
  return 1;
}
// Walks the selected objects of the page with the callback; its result.
LONG WalkSelected(PAGEHANDLE page, PageWalkProc walker) {
  // Stays 0 when the walk finds nothing, so 0 means that no selected object matched.
  LONG result = 0;
  // The page's client value is saved and restored as in WalkOf, because the callback is handed the
  // address of a local here too.
  PAGEVALUE previous = PageGetPageAttribute(page, 29, 0);
  PageSetPageAttribute(page, 29, P(&result));
  PageSetPageAttribute(page, 279, reinterpret_cast<PAGEVALUE>(walker));
  PageSetPageAttribute(page, 29, previous);
  return result;
}
}  // namespace

BOOL KRQVPageClientItemView::CanReorderSelection() const {
  PAGEHANDLE page = Page();
  // Attribute 303 is the number of selected objects. One object that can be reordered is enough to
  // enable the commands, even if others in the selection cannot.
  if (!page || PageGetPageAttribute(page, 303, 0) <= 0) return FALSE;
  return WalkSelected(page, &StopAtReorderable) != 0;
}

BOOL KRQVPageClientItemView::CanEditTextOptions() const {
  PAGEHANDLE page = Page();
  if (!page) return FALSE;
  // With nothing selected the text options are allowed; with a selection at least one text must be
  // in it. CanReorderSelection treats an empty selection the other way.
  if (PageGetPageAttribute(page, 303, 0) == 0) return TRUE;
  return WalkSelected(page, &StopAtText) != 0;
}

void KRQVPageClientItemView::OnTextOptions() {
  if (!PageViewHooks().textOptions) return;
  SaveUndoState("Text Editing");
  PageViewHooks().textOptions(m_hPageWindow, GetActiveRecorder());
}

void KRQVPageClientItemView::OnUpdateTextOptions(CCmdUI* ui) {
  ui->Enable(PageViewHooks().textOptions && CanEditTextOptions());
}

void KRQVPageClientItemView::OnAlign() {
  // Checked before the undo step is saved, so that a missing dialog leaves the undo state alone.
  if (!PageViewHooks().alignObjects) return;
  KPageDialogGuard guard;
  SaveUndoState("Aligning Objects");
  PageViewHooks().alignObjects(this, m_hPageWindow, 0, GetActiveRecorder());
}

void KRQVPageClientItemView::OnUpdateAlign(CCmdUI* ui) {
  PAGEHANDLE page = Page();
  ui->Enable(PageViewHooks().alignObjects && page && PageGetPageAttribute(page, 303, 0) > 0);
}

// Shortens the calls below by supplying the active recorder. The leading :: reaches the free
// function of the same name, which this member would otherwise hide.
void KRQVPageClientItemView::RecordPageAction(const char* constant) {
  ::RecordPageAction(GetActiveRecorder(), constant);
}

void KRQVPageClientItemView::OnReorder(UINT id) {
  // Any id other than kCmdBringToFront means send to back, so callers must pass the kCmd ids and
  // not those of the context menu.
  const bool front = id == kCmdBringToFront;
  SaveUndoState(front ? "Bring Objects To Front" : "Send Objects To Back");
  SendPage(front ? PM_BRINGTOFRONT : PM_SENDTOBACK);
  RecordPageAction(front ? "VPA_BRINGTOFRONT" : "VPA_SENDTOBACK");
}

void KRQVPageClientItemView::OnContextReorder(UINT id) {
  // Translates the context menu's ids into the ones OnReorder compares with. Passed on
  // untranslated, Bring to Front would send the objects to the back.
  OnReorder(id == kCtxBringToFront ? kCmdBringToFront : kCmdSendToBack);
}

void KRQVPageClientItemView::OnUpdateReorder(CCmdUI* ui) { ui->Enable(CanReorderSelection()); }

void KRQVPageClientItemView::OnGroup(UINT id) {
  const bool group = id == kCmdGroup;
  // The step is saved before the page is told to change, since afterwards the earlier state could
  // not be captured.
  SaveUndoState(group ? "Grouping Objects" : "Ungrouping Objects");
  SendPage(group ? PM_GROUP : PM_UNGROUP);
  RecordPageAction(group ? "VPA_GROUP" : "VPA_UNGROUP");
}

void KRQVPageClientItemView::OnUpdateSelected(CCmdUI* ui) {
  PAGEHANDLE page = Page();
  // Attribute 282 is the first selected object, so one object is enough here.
  ui->Enable(page && PageGetPageAttribute(page, 282, 0) != 0);
}

void KRQVPageClientItemView::OnArrangeGraphs() {
  KPageDialogGuard guard;
  KArrangeGraphDlg dialog(this);
  dialog.DoModal();
}

void KRQVPageClientItemView::OnUpdateArrangeGraphs(CCmdUI* ui) {
  PAGEHANDLE page = Page();
  ui->Enable(page && PageGetPageAttribute(page, 283, 0) != 0);
}

void KRQVPageClientItemView::OnPageSetup() {
  KPageDialogGuard guard;
  CPageSetup sheet(this, "Page Setup", AfxGetMainWnd());
  sheet.DoModal();
}

void KRQVPageClientItemView::OnCutOrCopy(BOOL cut) {
  PAGEHANDLE page = Page();
  if (!page) return;
  CRecorder* r = GetActiveRecorder();
  RecordCurrentItemMember(r, "Copy");
  // A cut is recorded as a copy followed by a clear, in that order, so that playing it back puts
  // the objects on the Clipboard before they go.
  if (cut) RecordCurrentItemMember(r, "Clear");
  // The question comes up only when attribute 320 reports objects that cannot be copied. The
  // answer No leaves the page and the Clipboard as they are.
  if (PageGetPageAttribute(page, 320, 0) != 0 &&
      ShowMessageBox(m_hWnd, cut ? "Cut Graphic Objects" : "Copy Graphic Objects", kPromptYes100,
                     MB_YESNO | MB_ICONQUESTION, 0, "%s", kNotCopiedQuestion) == IDNO)
    return;
  // The base takes the objects and puts a picture of them beside; Cut
  // saves its undo step first, Copy none.
  CopySelection(cut);
}

void KRQVPageClientItemView::OnUpdateCutOrCopy(CCmdUI* ui) {
  PAGEHANDLE page = Page();
  ui->Enable(page && PageGetPageAttribute(page, 319, 0) != 0);
}

void KRQVPageClientItemView::OnPaste() {
  RecordCurrentItemMember(GetActiveRecorder(), "Paste");
  // Comes before the paste, so that undo takes the pasted objects away again.
  SaveUndoState("Pasting Page Object");
  SendPage(PM_PASTE);
}

void KRQVPageClientItemView::OnPasteSpecial() {
  KPageDialogGuard guard;
  SaveUndoState("Pasting Special Page Object");
  SendPage(PM_PASTESPECIAL);
}

void KRQVPageClientItemView::OnUpdatePaste(CCmdUI* ui) { ui->Enable(SendPage(PM_CANPASTE) != 0); }

void KRQVPageClientItemView::OnClear() {
  RecordCurrentItemMember(GetActiveRecorder(), "Clear");
  SaveUndoState("Clearing Page Objects");
  SendPage(PM_CLEAR);
}

void KRQVPageClientItemView::OnSelectAll() {
  RecordCurrentItemMember(GetActiveRecorder(), "SelectAll");
  // Selecting changes no object, so no undo step is saved here, unlike in the editing commands
  // around it.
  if (PAGEHANDLE page = Page()) PageSetPageAttribute(page, 308, 0);
  if (m_hPageWindow) ::InvalidateRect(m_hPageWindow, nullptr, FALSE);
}

void KRQVPageClientItemView::OnInsertObject() {
  KPageDialogGuard guard;
  SaveUndoState("Inserting New Ole Object");
  SendPage(0x142F);
}

void KRQVPageClientItemView::OnLinks() {
  KPageDialogGuard guard;
  SaveUndoState("Edit Links");
  SendPage(0x1434);
}

// Tells the context menu to gray entries that would start a second wizard: one is open, a picker
// is waiting, or the page is a newly served one.
bool KRQVPageClientItemView::IsBusy() const {
  return gColumnWizard || gModelessPicker || m_bNewServedPage;
}

// The low word of lParam is 2000 and the high word tells the requests apart: 2000 here, 0x107D0
// (0x10000 + 2000) for Add Plot, and 0x207D0 (0x20000 + 2000) when the property dialog asks.
void KRQVPageClientItemView::OnCreateGraph() { PostWizardMessage(kGraphWizardMessage, 0, 2000); }

void KRQVPageClientItemView::OnUpdateCreateGraph(CCmdUI* ui) {
  // A new graph needs a worksheet to draw from, so a document without a current one disables the
  // command.
  KNotebookDoc* doc = dynamic_cast<KNotebookDoc*>(m_pDocument);
  ui->Enable(doc && doc->GetCurrentWorksheetItem() != nullptr);
  // MFC sets m_pMenu when the item belongs to a menu that is opening and not to a toolbar button.
  // The graph and plot lists are rebuilt at that moment, so they match the page as it is now.
  if (ui->m_pMenu) RebuildGraphMenuLists(ui->m_pMenu);
}

void KRQVPageClientItemView::OnAddPlot() { PostWizardMessage(kGraphWizardMessage, 0, 0x107D0); }

void KRQVPageClientItemView::OnUpdateAddPlot(CCmdUI* ui) {
  PAGEHANDLE page = Page();
  // Needs a first graph on the page to add to and a data view to take the columns from, besides no
  // wizard being open.
  ui->Enable(IsNoWizardOpen() && page && PageGetPageAttribute(page, 283, 0) != 0 &&
             const_cast<V*>(this)->GetDataView() != nullptr);
}

void KRQVPageClientItemView::OnAddAxis() { PostWizardMessage(kGraphStyleMessage, 4, 2000); }

void KRQVPageClientItemView::OnUpdateAddAxis(CCmdUI* ui) {
  PAGEHANDLE page = Page();
  auto graph = page ? static_cast<PAGEHANDLE>(PageGetPageAttribute(page, 274, PAGE_KIND_GRAPH)) : 0;
  // A two-dimensional graph with a second plot takes another axis.
  ui->Enable(graph && PageGetGraphAttribute(graph, 513, 0) == 1 && PageGetGraphAttribute(graph, 583, 1) != 0);
}

void KRQVPageClientItemView::OnGraphWizard() { PostWizardMessage(kGraphStyleMessage, 5, 2000); }

void KRQVPageClientItemView::OnPlotEquation() {
  // The context menu's entry runs this handler as well and has no update handler in the message
  // map, so the wizard state is tested again here.
  if ((gColumnWizard && gGraphWizardSheet) || gModelessPicker) return;
  if (PageViewHooks().openPlotEquation) PageViewHooks().openPlotEquation(this);
}

void KRQVPageClientItemView::OnUpdatePlotEquation(CCmdUI* ui) {
  ui->Enable(PageViewHooks().openPlotEquation && IsNoWizardOpen() && GetDataView() != nullptr);
}

// The null argument means that no equation was chosen beforehand, unlike when the wizard is
// started by message on an equation item.
void KRQVPageClientItemView::OnRegressionWizard() { RunRegressionWizard(nullptr); }

void KRQVPageClientItemView::OnUpdateNoWizard(CCmdUI* ui) { ui->Enable(IsNoWizardOpen()); }

void KRQVPageClientItemView::OpenSmoothWizard(int dimension) {
  if (PageViewHooks().openSmoothWizard) PageViewHooks().openSmoothWizard(this, dimension);
}

void KRQVPageClientItemView::OnSmooth(UINT id) { OpenSmoothWizard(id == kCmdSmooth2D ? 2 : 3); }

void KRQVPageClientItemView::OnUpdateSmooth(CCmdUI* ui) {
  PAGEHANDLE page = Page();
  auto graph = page ? static_cast<PAGEHANDLE>(PageGetPageAttribute(page, 274, PAGE_KIND_GRAPH)) : 0;
  const bool threeD = graph && PageGetGraphAttribute(graph, 513, 0) == 2;
  // The two commands exclude each other: Smooth 3D is enabled for a 3-D graph, whose type is 2,
  // and Smooth 2D for anything else, a page without a current graph included.
  ui->Enable(PageViewHooks().openSmoothWizard && IsNoWizardOpen() && (ui->m_nID == kCmdSmooth3D) == threeD);
}

void KRQVPageClientItemView::OnUpdateDataDensity(CCmdUI* ui) {
  // The density meter is not part of this program.
  ui->Enable(FALSE);
}

// A regression line is drawn through the plots of a current graph that is
// neither 3-D (2) nor polar (5).
void KRQVPageClientItemView::OnUpdateLinearRegression(CCmdUI* ui) {
  PAGEHANDLE page = Page();
  auto graph = page ? static_cast<PAGEHANDLE>(PageGetPageAttribute(page, 274, PAGE_KIND_GRAPH)) : 0;
  // Without a graph the type is 0, but the test of the handle itself is what disables the command.
  const LONG type = graph ? static_cast<LONG>(PageGetGraphAttribute(graph, 513, 0)) : 0;
  ui->Enable(PageViewHooks().functionProperties && graph && type != 2 && type != 5 &&
             PageGetGraphAttribute(graph, 583, 0) != 0);
}

void KRQVPageClientItemView::OnExportPage() {
  KPageDialogGuard guard;
  OnFileExport();
}

void KRQVPageClientItemView::OnSaveAsWeb() {
  KPageDialogGuard guard;
  if (KNotebookDoc* doc = dynamic_cast<KNotebookDoc*>(m_pDocument)) doc->PublishToWeb(this, GetPageItem());
}

void KRQVPageClientItemView::OnImport() {
  KPageDialogGuard guard;
  // The data go into the page's worksheet, as its own File/Import reads
  // them (at its current cell).
  if (CView* data = GetDataView(); data && data->GetSafeHwnd()) {
    // SendMessage returns after the data view has finished, so the dialog guard covers the import
    // dialog as well.
    data->SendMessage(WM_COMMAND, kCmdImport);
    return;
  }
  if (KNotebookDoc* doc = dynamic_cast<KNotebookDoc*>(m_pDocument)) doc->OnFileImport();
}

void KRQVPageClientItemView::OnPasteToPowerPoint() {
  const KPageViewHooks& h = PageViewHooks();
  CWnd* main = AfxGetMainWnd();
  // The flag is true for a served page while the main window is missing or hidden. It is set
  // before the macro runs, so the macro can find it.
  if (h.setPowerPointFlag) h.setPowerPointFlag(m_bNewServedPage && !(main && main->IsWindowVisible()));
  // The macro works on the current page, so this page has to become that one before it starts.
  if (h.makeCurrentPage) h.makeCurrentPage(this);
  char name[256] = {};
  // The macro's name can be changed in the settings; the text given here is used when there is no
  // entry.
  GetIniString("Tool Macros", "PowerPointMacro", "Paste to PowerPoint Slide", name, sizeof name);
  if (h.runMacroByName) h.runMacroByName(name);
}

void KRQVPageClientItemView::OnAddToGallery() {
  if (PageViewHooks().addToGallery) PageViewHooks().addToGallery(this);
}

void KRQVPageClientItemView::OnUpdateAddToGallery(CCmdUI* ui) {
  const KPageViewHooks& h = PageViewHooks();
  // If no check is installed, having the gallery hook is enough to enable the command.
  ui->Enable(h.addToGallery && (!h.canAddToGallery || h.canAddToGallery()));
}

void KRQVPageClientItemView::OnUpdateHasDataView(CCmdUI* ui) { ui->Enable(GetDataView() != nullptr); }

// --- context menus ------------------------------------------------------------------

bool KRQVPageClientItemView::GetSelectedObject(SelectedObject* s) const {
  // The caller's structure is reset before any test, so after a false result it holds default
  // values and nothing left from an earlier call.
  PAGEHANDLE page = Page();
  *s = SelectedObject{};
  if (!page || PageGetPageAttribute(page, 303, 0) <= 0) return false;
  // With several objects selected, the first one stands for the selection; callers that care about
  // the number read attribute 303 themselves.
  s->handle = static_cast<PAGEHANDLE>(PageGetPageAttribute(page, 282, 0));
  s->kind = Attr(s->handle, 17);
  s->part = PartOf(s->handle);
  if (s->kind == PAGE_KIND_GROUP) s->groupKind = Attr(s->handle, 3086);
  return true;
}

bool KRQVPageClientItemView::IsAxisDimensionShared(PAGEHANDLE axis) {
  // Attribute 41 is the parent. An axis that does not hang directly on a graph counts as not
  // shared, which also keeps it from being cleared.
  auto graph = static_cast<PAGEHANDLE>(PageGetObjectAttribute(axis, 41, 0));
  if (PageGetObjectKind(graph) != PAGE_KIND_GRAPH) return false;
  const LONG dimension = Attr(axis, 1026);
  // Goes through the graph's axes until the index runs out. With axes of dimensions 1, 2 and 2,
  // each axis of dimension 2 is shared and the first one is not.
  for (LONG i = 0;; ++i) {
    auto other = static_cast<PAGEHANDLE>(PageGetGraphAttribute(graph, 584, i));
    if (!other) return false;
    if (other != axis && Attr(other, 1026) == dimension) return true;
  }
}

// Chooses one of the menus 'A' to 'I' that BuildContextMenu knows, or 0 for no menu at all.
// Several selected objects get the general menu 'A' whatever their kinds are.
char KRQVPageClientItemView::ContextVariant(const SelectedObject& s, int count, bool* withClear) const {
  *withClear = false;
  if (count >= 2 || s.kind == PAGE_KIND_GRAPH) return 'A';
  switch (s.kind) {
    case PAGE_KIND_AXIS:
      // These parts get a Clear entry, but only if another axis of the same dimension would
      // remain, which is the condition ClearSelectedAxis checks as well.
      if (IsIn(s.part, {1025, 1030, 1035, 1040})) {
        *withClear = IsAxisDimensionShared(s.handle);
        return 'B';
      }
      // Same division as in the table for double clicks: the fourth and fifth part of each run get
      // the text menu, and the second and third, on the next line, get the line menu.
      if (IsIn(s.part, {1028, 1029, 1033, 1034, 1038, 1039, 1043, 1044})) return 'C';
      if (IsIn(s.part, {1026, 1027, 1031, 1032, 1036, 1037, 1041, 1042})) return 'D';
      return 0;
    case PAGE_KIND_TEXT: return 'E';
    case PAGE_KIND_LINE:
    case PAGE_KIND_SOLID:
    case PAGE_KIND_OLE: return 'F';
    // Groups of any other kind give 0, and then no menu opens.
    case PAGE_KIND_GROUP: return s.groupKind == 1 ? 'F' : s.groupKind == 2 ? 'G' : 0;
    case PAGE_KIND_TUPLE: return s.part >= 2305 && s.part <= 2313 ? 'H' : 0;
    case PAGE_KIND_FUNCTION: return 'I';
    default: return 0;
  }
}

bool KRQVPageClientItemView::BuildContextMenu(CMenu& menu, char variant, bool withClear) {
  // Variant 0 is refused before a menu is created. A false result therefore leaves the caller with
  // nothing to show or destroy.
  if (!variant || !menu.CreatePopupMenu()) return false;
  // The states are read once, before the entries are added, so one menu cannot show two answers to
  // the same question.
  const bool noData = GetDataView() == nullptr;
  const bool fixed = !CanReorderSelection();
  const bool busy = IsBusy();
  // Entries whose dialog or module this program lacks are shown grayed.
  const KPageViewHooks& h = PageViewHooks();
  const bool noObject = !h.objectProperties, noGraph = !h.graphProperties, noText = !h.textProperties;
  const bool noTextOptions = !h.textOptions, noEditText = !h.editText;
  const bool noGallery = !h.addToGallery || (h.canAddToGallery && !h.canAddToGallery());
  const bool noSmooth = !h.openSmoothWizard, noEquation = !h.openPlotEquation;
  // Grayed entries stay visible, so a menu keeps its shape whatever modules are installed.
  auto add = [&](UINT id, const char* text, bool disabled = false) {
    menu.AppendMenu(MF_STRING | (disabled ? MF_GRAYED : 0), id, text);
  };
  auto sep = [&] { menu.AppendMenu(MF_SEPARATOR); };
  auto order = [&] {
    add(kCtxBringToFront, "Bring to &Front", fixed);
    add(kCtxSendToBack, "Send to &Back", fixed);
  };
  auto clipboard = [&] {
    add(kCtxCut, "Cu&t");
    add(kCtxCopy, "&Copy");
    add(kCtxClear, "Cle&ar");
  };
  switch (variant) {
    case 'A':
      add(kCtxObjectProperties, "&Object Properties...", noObject);
      add(kCtxGraphProperties, "&Graph Properties...", noGraph);
      sep();
      add(kCtxAddPlot, "A&dd New Plot...", noData);
      sep();
      clipboard();
      sep();
      order();
      add(kCtxHide, "&Hide");
      sep();
      add(kCmdSaveAsWeb, "Save as &Web Page...");
      add(kCmdExport, "E&xport...");
      add(kCmdPowerPoint, "&Paste to PowerPoint Slide...");
      sep();
      add(kCmdAddToGallery, "Add to Ga&llery", noGallery);
      break;
    case 'B':
      add(kCtxLineProperties, "&Line Properties...", noObject);
      add(kCtxGraphProperties, "&Graph Properties...", noGraph);
      sep();
      add(kCtxHide, "&Hide");
      // Only variant 'B' looks at this flag; other menus either have Clear as a fixed entry or do
      // not have it.
      if (withClear) add(kCtxClear, "Cle&ar");
      break;
    case 'C':
      add(kCtxTextProperties, "&Text Properties...", noEditText);
      add(kCtxGraphProperties, "&Graph Properties...", noGraph);
      sep();
      add(kCtxHide, "&Hide");
      break;
    case 'D':
      add(kCtxAxisGraphProperties, "&Graph Properties...", noGraph);
      add(kCtxLineProperties, "&Line Properties...", noObject);
      sep();
      add(kCtxHide, "&Hide");
      break;
    case 'E':
      add(kCtxEdit, "&Edit...", noText);
      add(kCtxTextOptions, "&Text Properties...", noTextOptions);
      sep();
      clipboard();
      sep();
      order();
      break;
    case 'F':
      add(kCtxObjectProperties, "&Object Properties...", noObject);
      sep();
      clipboard();
      sep();
      order();
      break;
    case 'G':
      add(kCtxObjectProperties, "&Object Properties...", noObject);
      add(kCtxGraphProperties, "&Graph Properties...", noGraph);
      sep();
      add(kCtxHide, "&Hide");
      order();
      break;
    case 'H':
      add(kCtxObjectProperties, "&Object Properties...", noObject);
      add(kCtxGraphProperties, "&Graph Properties...", noGraph);
      sep();
      add(kCtxGraphWizard, "&Graph Wizard...", noData);
      add(kCtxAddAxis, "A&dd New Axis...", noData);
      sep();
      // Fitting needs no data view to be enabled, unlike smoothing and plotting an equation below
      // it.
      add(kCtxFitCurve, "Fit Cur&ve...", busy);
      add(kCtxSmooth, "&Smooth Data...", noData || busy || noSmooth);
      add(kCtxPlotEquation, "Plot &Equation...", noData || busy || noEquation);
      sep();
      add(kCtxClear, "Cle&ar");
      add(kCtxHide, "&Hide");
      sep();
      order();
      break;
    case 'I':
      add(kCtxGraphProperties, "&Graph Properties...", noGraph);
      sep();
      // On a function line these two entries are shown but are always gray.
      add(kCtxFitCurve, "Fit Cur&ve...", true);
      add(kCtxPlotEquation, "Plot &Equation...", true);
      add(kCtxHide, "&Hide");
      break;
    default:
      menu.DestroyMenu();
      return false;
  }
  return true;
}

void KRQVPageClientItemView::ShowContextMenu(POINT client) {
  if (!m_hWnd) return;
  // The caller passes view coordinates while the popup wants screen coordinates; the parameter
  // itself is left unchanged.
  POINT screen = client;
  ::ClientToScreen(m_hWnd, &screen);
  PAGEHANDLE page = Page();
  SelectedObject selected;
  if (!GetSelectedObject(&selected)) {
    // The comma expression registers the resources and yields true, and the static makes that
    // happen once, the first time the menu is needed. It has to come before LoadMenu below.
    static const bool registered = (RegisterGraphResources(::GetModuleHandleA(nullptr)), true);
    (void)registered;
    CMenu bar;
    if (!bar.LoadMenu(kPageMenuResource)) return;
    // The popup belongs to the menu bar loaded above and goes with it, so the bar must live until
    // TrackPopupMenu has returned.
    CMenu* popup = bar.GetSubMenu(0);
    if (!popup) return;
    KPageRulerFrame* frame = m_bNewServedPage ? nullptr : PageRulerFrameOf(this);
    // A page without a ruler frame loses the Rulers entry altogether; otherwise its check mark
    // shows the present state.
    if (!frame) popup->DeleteMenu(kCmdRulers, MF_BYCOMMAND);
    else popup->CheckMenuItem(kCmdRulers, frame->AreRulersShown() ? MF_CHECKED : MF_UNCHECKED);
    popup->CheckMenuItem(kCmdGrids, SendPage(PM_GETGRIDSHOWN) ? MF_CHECKED : MF_UNCHECKED);
    // Always gray, in line with OnUpdateGrids, though the check mark still follows the page.
    popup->EnableMenuItem(kCmdGrids, MF_GRAYED);
    popup->CheckMenuItem(kCmdSnap, SendPage(PM_GETSNAP) ? MF_CHECKED : MF_UNCHECKED);
    popup->EnableMenuItem(kCmdPaste, SendPage(PM_CANPASTE) ? MF_ENABLED : MF_GRAYED);
    popup->EnableMenuItem(kCmdPasteSpecial, SendPage(PM_CANPASTE) ? MF_ENABLED : MF_GRAYED);
    // The commands come back to this view.
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, this);
    return;
  }
  bool withClear = false;
  // The number of selected objects goes in separately, because SelectedObject describes just the
  // first one.
  const char variant = ContextVariant(selected, static_cast<int>(PageGetPageAttribute(page, 303, 0)), &withClear);
  CMenu menu;
  if (!BuildContextMenu(menu, variant, withClear)) return;
  menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, this);
}

void KRQVPageClientItemView::OnContextObjectProperties() { OpenObjectProperties(0); }

void KRQVPageClientItemView::OnContextGraphProperties() {
  SelectedObject s;
  if (GetSelectedObject(&s)) OpenGraphProperties(0);
}

void KRQVPageClientItemView::OnContextAxisGraphProperties() {
  SelectedObject s;
  // Differs from the handler above in the tab: the axis menu asks for 0x8104, the one that a
  // double click on the second and third axis parts opens.
  if (GetSelectedObject(&s)) OpenGraphProperties(0x8104);
}

void KRQVPageClientItemView::OnContextTextOptions() { OnTextOptions(); }

void KRQVPageClientItemView::OnContextClear() {
  SelectedObject s;
  // An axis needs more than Clear does, since plots that use it must first be moved to another
  // axis. Everything else goes the way of Edit/Clear.
  if (GetSelectedObject(&s) && s.kind == PAGE_KIND_AXIS) ClearSelectedAxis();
  else OnClear();
}

// The context menu has a single smoothing entry and always asks for two dimensions, unlike the
// pair in the main menu.
void KRQVPageClientItemView::OnContextSmooth() { OpenSmoothWizard(2); }

void KRQVPageClientItemView::EditSelectedText() {
  SelectedObject s;
  if (!GetSelectedObject(&s)) return;
  PAGEHANDLE text = 0;
  switch (s.kind) {
    // The selected object is rarely the text itself: for a graph the text hangs on attribute 594,
    // and for an axis on 1057. If none is found, the function ends below without an undo step.
    case PAGE_KIND_GRAPH: text = static_cast<PAGEHANDLE>(PageGetGraphAttribute(s.handle, 594, 0)); break;
    case PAGE_KIND_AXIS:
      // The side is set on the axis before attribute 1057 is read. Parts such as 1038 select side
      // 2 and parts such as 1039 side 3, as in the table for double clicks; other parts keep the
      // side already set.
      if (IsIn(s.part, {1028, 1033, 1038, 1043})) PageSetObjectAttribute(s.handle, 1034, 2);
      else if (IsIn(s.part, {1029, 1034, 1039, 1044})) PageSetObjectAttribute(s.handle, 1034, 3);
      text = static_cast<PAGEHANDLE>(PageGetAxisAttribute(s.handle, 1057, 0));
      break;
    case PAGE_KIND_TEXT: text = s.handle; break;
    // Only groups of kind 2 are edited as text; for other groups the handle stays 0.
    case PAGE_KIND_GROUP: text = s.groupKind == 2 ? s.handle : 0; break;
    default: break;
  }
  if (!text || !PageViewHooks().editText) return;
  SaveUndoState("Text Editing");
  PageViewHooks().editText(m_hPageWindow, text, 1, GetActiveRecorder());
}

void KRQVPageClientItemView::HideSelection() {
  SelectedObject s;
  if (!GetSelectedObject(&s)) return;
  // Climbs from parent to parent until an object has none. That topmost object is the page, whose
  // selection is cleared at the end.
  PAGEHANDLE top = s.handle;
  for (PAGEHANDLE up; (up = static_cast<PAGEHANDLE>(PageGetObjectAttribute(top, 41, 0))) != 0;) top = up;
  PAGEHANDLE o = s.handle;
  const LONG part = s.part;
  // An option word takes the bits with the clear flag; a plain word its new value.
  auto clearBits = [](PAGEHANDLE h, LONG id, LONG bits) {
    // For example, clearing 0x10 in a plain word of 0x74 writes 0x64. An option word gets 0x10 | 2
    // instead and its other bits are left to the engine, so writing the reduced value there would
    // be wrong.
    if (PageGetAttributeType(id) == PAGE_TYPE_OPTIONS) PageSetObjectAttribute(h, id, bits | 2);
    else PageSetObjectAttribute(h, id, Attr(h, id) & ~bits);
  };
  switch (s.kind) {
    case PAGE_KIND_GRAPH:
      SaveUndoState("Hiding Graphic Object");
      PageSetGraphAttribute(o, 589, 0);
      break;
    case PAGE_KIND_AXIS: {
      // One word for each run of five parts and one bit for each place within a run. Both tables
      // must stay in the order of the part numbers, since they are indexed by arithmetic.
      static const LONG kWords[4] = {1040, 1041, 1130, 1131};
      static const LONG kBits[5] = {0x4, 0x10, 0x20, 0x40, 0x80};
      if (part < 1025 || part > 1044) break;
      SaveUndoState("Hiding Graphic Object");
      // Part 1037 as an example: 1037 - 1025 is 12, 12 / 5 gives word 2 (1130) and 12 % 5 gives
      // bit 2 (0x20). The range check above keeps both indexes inside the tables.
      clearBits(o, kWords[(part - 1025) / 5], kBits[(part - 1025) % 5]);
      break;
    }
    case PAGE_KIND_TUPLE: {
      auto plot = static_cast<PAGEHANDLE>(PageGetObjectAttribute(o, 41, 0));
      SaveUndoState("Hiding Graphic Object");
      const LONG type = static_cast<LONG>(PageGetPlotAttribute(plot, 769, 0));
      // For plot types 7 and 8 the whole graph is hidden, through the attribute that the graph
      // case uses; for other types just the plot is.
      if (type == 8 || type == 7) PageSetGraphAttribute(static_cast<PAGEHANDLE>(PageGetObjectAttribute(plot, 41, 0)), 589, 0);
      else PageSetPlotAttribute(plot, 819, 0);
      break;
    }
    case PAGE_KIND_FUNCTION: {
      auto parent = static_cast<PAGEHANDLE>(PageGetObjectAttribute(o, 41, 0));
      SaveUndoState("Hiding Graphic Object");
      // A line an older page draws through the plot's function kind
      // (2561) is taken into the regression word first.
      if (part >= 2561 && part <= 2565 && Attr(parent, 2561) != 0) {
        // The regression word is filled before attribute 2561 is cleared, so the line's settings
        // are carried over. The bit cleared below then removes just the selected line from that
        // word.
        PageSetObjectAttribute(parent, 794, PageGetRegressionWord(parent));
        PageSetObjectAttribute(parent, 2561, 0);
      }
      // Each line has its own bit. The parts from 2566 on are shifted into place: 2568 - 2566 is
      // 2, and 0x100 << 2 gives 0x400 in attribute 809.
      if (part == 2561) clearBits(parent, 794, 0x10);
      else if (part == 2564 || part == 2565) clearBits(parent, 794, 0x40);
      else if (part == 2562 || part == 2563) clearBits(parent, 794, 0x20);
      else if (part >= 2566 && part <= 2570) clearBits(parent, 809, 0x100 << (part - 2566));
      break;
    }
    case PAGE_KIND_GROUP:
      // Kind 2 is hidden through a switch on its parent, not on the group. Other groups are not
      // hidden.
      if (s.groupKind != 2) break;
      SaveUndoState("Hiding Graphic Object");
      PageSetObjectAttribute(static_cast<PAGEHANDLE>(PageGetObjectAttribute(o, 41, 0)), 608, 0);
      break;
    default:
      break;
  }
  // Clears the selection so that no handles stay around something that is no longer drawn. This
  // runs for each kind, even if nothing above was hidden.
  PageSetObjectAttribute(top, 282, 0);
  if (m_hPageWindow) ::InvalidateRect(m_hPageWindow, nullptr, FALSE);
}

void KRQVPageClientItemView::ClearSelectedAxis() {
  SelectedObject s;
  // The last axis of a dimension is never removed, because the plots on it would have no axis to
  // move to.
  if (!GetSelectedObject(&s) || s.kind != PAGE_KIND_AXIS || !IsAxisDimensionShared(s.handle)) return;
  SaveUndoState("Clearing Page Objects");
  auto graph = static_cast<PAGEHANDLE>(PageGetObjectAttribute(s.handle, 41, 0));
  auto page = graph ? static_cast<PAGEHANDLE>(PageGetObjectAttribute(graph, 41, 0)) : 0;
  if (!graph || !page) {
    ShowMessageBox(m_hWnd, kGraphPage, kPromptAlways, MB_OK | MB_ICONEXCLAMATION, 0, "%s", kAxisOwnership);
    return;
  }
  // Attribute 1026 gives the axis its dimension. The loop below takes the first other axis that
  // has the same one as the replacement.
  const LONG dimension = Attr(s.handle, 1026);
  PAGEHANDLE replacement = 0;
  for (LONG i = 0; !replacement; ++i) {
    auto other = static_cast<PAGEHANDLE>(PageGetGraphAttribute(graph, 584, i));
    if (!other) break;
    if (other != s.handle && Attr(other, 1026) == dimension) replacement = other;
  }
  for (LONG i = 0;; ++i) {
    auto plot = static_cast<PAGEHANDLE>(PageGetGraphAttribute(graph, 583, i));
    if (!plot) break;
    // Attribute 776 chooses the dimension that attribute 777 then refers to, so it must be set for
    // each plot before its axis is read or replaced. Plots that already use another axis keep it.
    PageSetPlotAttribute(plot, 776, dimension);
    if (static_cast<PAGEHANDLE>(PageGetPlotAttribute(plot, 777, 0)) == s.handle)
      PageSetPlotAttribute(plot, 777, replacement);
  }
  // The axis leaves the selection before it leaves the graph, and both come after the plots have
  // moved, so nothing refers to it any longer when it goes.
  PageSetPageAttribute(page, 282, 0);
  PageSetGraphAttribute(graph, 588, s.handle);
  PageSetGraphAttribute(graph, 527, s.handle);
  if (m_hPageWindow) ::InvalidateRect(m_hPageWindow, nullptr, FALSE);
}

// --- graph and plot lists -------------------------------------------------------------

void KRQVPageClientItemView::RebuildGraphMenuLists(CMenu* menu) {
  // Fills two entries of the Graph menu, the graphs of the page and the plots of the current
  // graph. With no page or no current graph the lists are empty and the entries show their "none"
  // text.
  PAGEHANDLE page = Page();
  auto graph = page ? static_cast<PAGEHANDLE>(PageGetPageAttribute(page, 274, PAGE_KIND_GRAPH)) : 0;
  auto currentPlot = page ? static_cast<PAGEHANDLE>(PageGetPageAttribute(page, 274, PAGE_KIND_PLOT)) : 0;
  struct List {
    // Position is the entry's place in the Graph menu, counted from 0. Adding or removing an entry
    // above it in the menu resource means changing the numbers 2 and 4 below.
    int position;
    std::vector<PAGEHANDLE> items;
    PAGEHANDLE current;
    const char* title;
    const char* none;
    const char* more;
    UINT first, moreId;
    LONG nameId;
  };
  const List lists[] = {
      {2, WalkOf(page, 278), graph, "Select Graph", "No Graphs To Select", "More Graphs", kCmdFirstGraph,
       kCmdMoreGraphs, 512},
      {4, WalkOf(graph, 524), currentPlot, "Delete Plot", "No Plots To Delete", "More Plots", kCmdFirstPlot,
       kCmdMorePlots, 768},
  };
  for (const List& l : lists) {
    // A menu that is too short is some other menu. Leaving altogether is right because the second
    // list sits further down than the first.
    if (menu->GetMenuItemCount() <= l.position) return;
    const size_t n = l.items.size();
    // One item offers no choice, so the entry is grayed: with its normal title for one item and
    // the "none" text for zero. This also replaces a submenu left from an earlier opening.
    if (n < 2) {
      menu->ModifyMenu(l.position, MF_BYPOSITION | MF_STRING | MF_GRAYED, l.first, n == 1 ? l.title : l.none);
      continue;
    }
    // Needed only from two items on; the local object owns the menu until Detach below.
    CMenu popup;
    popup.CreatePopupMenu();
    // Stops at nine because each entry's mnemonic is a single digit, 1 to 9.
    for (size_t i = 0; i < n && i < 9; ++i) {
      char name[PAGE_TEXT_CHARS] = {};
      PageGetObjectAttribute(l.items[i], l.nameId, P(name));
      // A name's own "&" is shown as typed, not taken for a mnemonic.
      std::string text = "&" + std::to_string(i + 1) + ". ";
      for (const char* c = name; *c; ++c) text += *c == '&' ? "&&" : std::string(1, *c);
      // The id is the first id plus the index, and the select and delete handlers subtract it
      // again. The order of the walk must therefore match the index order of attributes 283 and
      // 583.
      popup.AppendMenu(MF_STRING | (l.items[i] == l.current ? MF_CHECKED : 0), l.first + i, text.c_str());
    }
    // With ten or more items an extra entry leads to the dialog that lists all of them.
    if (n > 9) {
      popup.AppendMenu(MF_SEPARATOR);
      popup.AppendMenu(MF_STRING, l.moreId, l.more);
    }
    // Detach hands the submenu over to the Graph menu; otherwise the destructor of the local
    // object would destroy it while it is in use. ModifyMenu also destroys the submenu it
    // replaces.
    menu->ModifyMenu(l.position, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(popup.Detach()), l.title);
  }
}

void KRQVPageClientItemView::SelectGraphByIndex(int index) {
  PAGEHANDLE page = Page();
  if (!page) return;
  // An index past the last graph gives 0, and nothing is changed or recorded.
  auto graph = static_cast<PAGEHANDLE>(PageGetPageAttribute(page, 283, index));
  if (!graph) return;
  PageSetPageAttribute(page, 296, graph);
  // The selection is rebuilt between two activation messages, 0 before and 1 after. Attribute 282
  // then receives the graph that was made current just above.
  SendPage(PM_SETACTIVATION, 0, 0);
  PageSetPageAttribute(page, 407, 0);
  PageSetPageAttribute(page, 282, PageGetPageAttribute(page, 274, PAGE_KIND_GRAPH));
  SendPage(PM_SETACTIVATION, 0, 1);
  if (m_hPageWindow) ::InvalidateRect(m_hPageWindow, nullptr, FALSE);
  // Recorded last, so a selection that could not be made leaves no line in the macro. The index
  // counts from 0.
  RecordSelectGraph(GetActiveRecorder(), index);
}

void KRQVPageClientItemView::DeletePlotByIndex(int index) {
  PAGEHANDLE page = Page();
  auto graph = page ? static_cast<PAGEHANDLE>(PageGetPageAttribute(page, 274, PAGE_KIND_GRAPH)) : 0;
  if (!graph) return;
  // The plot is looked up before the undo step is saved, so an index that is out of range leaves
  // the undo state alone.
  auto plot = static_cast<PAGEHANDLE>(PageGetGraphAttribute(graph, 583, index));
  if (!plot) return;
  SaveUndoState("Delete Plot");
  // A plot is taken out in two steps, as ClearSelectedAxis does with an axis by other attributes;
  // their order should be kept.
  PageSetGraphAttribute(graph, 587, plot);
  PageSetGraphAttribute(graph, 515, plot);
  if (m_hPageWindow) ::InvalidateRect(m_hPageWindow, nullptr, FALSE);
  RecordDeletePlot(GetActiveRecorder(), index);
}

void KRQVPageClientItemView::OnUpdateListEntry(CCmdUI* ui) {
  // One graph or plot (or none) leaves the list's entry disabled; the
  // entries of a list of two or more are offered.
  PAGEHANDLE page = Page();
  // One handler serves both lists, which works because the ids of the graph list lie above those
  // of the plot list. The order of the constants matters here.
  const bool graphs = ui->m_nID >= kCmdMoreGraphs;
  auto graph = page ? static_cast<PAGEHANDLE>(PageGetPageAttribute(page, 274, PAGE_KIND_GRAPH)) : 0;
  ui->Enable((graphs ? WalkOf(page, 278) : WalkOf(graph, 524)).size() >= 2);
}

// Turns the menu id back into the list index: the third entry has id kCmdFirstGraph + 2 and gives
// index 2.
void KRQVPageClientItemView::OnSelectGraph(UINT id) { SelectGraphByIndex(static_cast<int>(id - kCmdFirstGraph)); }

void KRQVPageClientItemView::OnDeletePlot(UINT id) { DeletePlotByIndex(static_cast<int>(id - kCmdFirstPlot)); }

void KRQVPageClientItemView::OnMoreGraphs() {
  // -1 stands for no choice. The dialog writes the chosen index here through the pointer it is
  // given.
  int chosen = -1;
  {
    KPageDialogGuard guard;
    KMoreDialog dialog(this, &chosen, m_hPageWindow, 2);
    // Cancel discards an index the dialog may already have written. The block then ends the dialog
    // and its guard before the page is changed.
    if (dialog.DoModal() != IDOK) chosen = -1;
  }
  m_nGraphListOffset = 0;
  if (chosen >= 0) SelectGraphByIndex(chosen);
}

void KRQVPageClientItemView::OnMorePlots() {
  int chosen = -1;
  {
    KPageDialogGuard guard;
    KMoreDialog dialog(this, &chosen, m_hPageWindow, KMoreDialog::kPlots);
    if (dialog.DoModal() != IDOK) chosen = -1;
  }
  m_nPlotListOffset = 0;
  if (chosen >= 0) DeletePlotByIndex(chosen);
}

// --- zoom -----------------------------------------------------------------------------

bool KRQVPageClientItemView::HasZoomCombo() const {
  // The zoom box belongs to the main window, so a served page or a page in another top-level frame
  // leaves it alone. If either frame is unknown, the page counts as being in the main window.
  if (!PageViewHooks().showZoom || m_bNewServedPage || !m_hWnd) return false;
  CFrameWnd* top = GetTopLevelFrame();
  return !top || !AfxGetMainWnd() || top == AfxGetMainWnd();
}

void KRQVPageClientItemView::SyncZoomControls(int index) {
  if (HasZoomCombo()) {
    // The custom percentage goes along with the index, because index 6 alone does not say how
    // large the zoom is.
    PageViewHooks().showZoom(index, m_nCustomZoom);
    if (CFrameWnd* frame = GetParentFrame()) ::BringWindowToTop(frame->m_hWnd);
  }
  // Done even without a zoom box, since the rulers change with the zoom as well.
  UpdateRulers();
}

void KRQVPageClientItemView::SetZoomIndex(int index) {
  // -1 means that no custom zoom is in force. It is reset before the controls are updated, or they
  // would be given the old percentage along with the preset.
  m_nCustomZoom = -1;
  KPageClientItemView::SetZoomIndex(index);
  SyncZoomControls(GetZoomIndex());
}

void KRQVPageClientItemView::ZoomToFit() {
  m_nCustomZoom = -1;
  KPageClientItemView::ZoomToFit();
  SyncZoomControls(GetZoomIndex());
}

void KRQVPageClientItemView::ZoomStep(int direction) {
  // From a custom zoom the steps go on from the preset kept beside it.
  if (GetZoomIndex() > kZoomFit) StoreZoomIndex(direction > 0 ? kZoomFit : 0);
  m_nCustomZoom = -1;
  KPageClientItemView::ZoomStep(direction);
  SyncZoomControls(GetZoomIndex());
}

// A request for the zoom already in force does nothing, which saves a redraw. Indexes above
// kZoomFit and negative ones are ignored; custom zooms go through ApplyZoomPercent.
void KRQVPageClientItemView::ZoomTo(int index) {
  if (index == kZoomFit) {
    if (GetZoomIndex() != kZoomFit) ZoomToFit();
  } else if (index >= 0 && index < kZoomFit && GetZoomIndex() != index) {
    SetZoomIndex(index);
  }
}

void KRQVPageClientItemView::ApplyZoomPercent(int percent) {
  // A refused percentage still updates the controls, so the zoom box goes back to the zoom in
  // force and does not keep the rejected entry.
  if (percent < 10 || percent > 2500) {
    SyncZoomControls(GetZoomIndex());
    return;
  }
  m_nCustomZoom = percent;
  // The page counts the zoom in tens of percent and the division drops the rest: 125 is sent as
  // 12, while m_nCustomZoom keeps 125 for display.
  SendPage(PM_SETZOOM, static_cast<WPARAM>(percent / 10), 0);
  if (m_hPageWindow) ::InvalidateRect(m_hPageWindow, nullptr, FALSE);
  // Index 6 stands for a custom zoom, above the presets and the fit.
  StoreZoomIndex(6);
  SyncZoomControls(6);
}

void KRQVPageClientItemView::UpdateRulers() {
  // Views without a ruler frame, served pages among them, have nothing to update.
  KPageRulerFrame* frame = m_bNewServedPage ? nullptr : PageRulerFrameOf(this);
  if (frame) UpdatePageRulers(this, m_hPageWindow);
}

void KRQVPageClientItemView::OnZoomDialog() {
  // Kept because the dialog stores its choice in the view before the choice has been checked.
  const int previous = GetZoomIndex();
  {
    KPageDialogGuard guard;
    KZoomDialog dialog(this, this);
    if (dialog.DoModal() != IDOK) return;
  }
  const int index = GetZoomIndex();
  if (index == 6 && (m_nCustomZoom < 10 || m_nCustomZoom > 2500)) {
    // The percent typed was refused and there is none from before: the
    // page keeps its zoom.
    StoreZoomIndex(previous);
    return;
  }
  if (index == 5) {
    // Full screen (5) is an action and not a zoom, so the old index is put back before it starts.
    StoreZoomIndex(previous);
    OnFullScreen();
  } else if (index == 6) {
    // The dialog has already stored the percentage, so it is only sent on here, again in tens of
    // percent.
    SendPage(PM_SETZOOM, static_cast<WPARAM>(m_nCustomZoom / 10), 0);
    if (m_hPageWindow) ::InvalidateRect(m_hPageWindow, nullptr, FALSE);
    StoreZoomIndex(6);
    SyncZoomControls(6);
  } else if (index >= 0 && index <= kZoomFit) {
    // Takes the presets and the fit; SetZoomIndex also clears a custom percentage left from
    // before.
    SetZoomIndex(index);
  }
}

void KRQVPageClientItemView::OnFullScreen() {
  if (m_hPageWindow) ShowFullScreenPage(m_hPageWindow);
}

void KRQVPageClientItemView::OnZoomWindow() {
  // Marked as custom before the rectangle is drawn; FinishZoomWindow fills in the actual
  // percentage.
  StoreZoomIndex(6);
  BeginZoomWindow();
}

BOOL KRQVPageClientItemView::PushMouseMode(HCURSOR previous) {
  // The stack holds nine entries, indexes 0 to 8. When it is full nothing is saved and the mode is
  // unchanged, so the caller can simply undo its own steps.
  if (m_nModeDepth >= 9) return FALSE;
  m_aModes[m_nModeDepth] = m_nMouseMode;
  m_aCursors[m_nModeDepth] = previous;
  ++m_nModeDepth;
  return TRUE;
}

BOOL KRQVPageClientItemView::PopMouseMode() {
  // An empty stack means a pop without a matching push; the mode is then left as it is.
  if (m_nModeDepth <= 0) {
    ShowMessageBox(m_hWnd, kGraphPage, kPromptAlways, MB_OK | MB_ICONEXCLAMATION, 0, "%s", kZoomInternalError);
    return FALSE;
  }
  // The depth is lowered first, because it points one past the last saved entry.
  --m_nModeDepth;
  m_nMouseMode = m_aModes[m_nModeDepth];
  ::SetCursor(m_aCursors[m_nModeDepth]);
  return TRUE;
}

BOOL KRQVPageClientItemView::BeginZoomWindow() {
  // The capture sends all mouse messages to the view, even from outside it, and WindowProc passes
  // them on to the page window. Without it a release outside the page would be missed and the mode
  // would never end.
  if (m_hWnd) {
    if (CFrameWnd* frame = GetParentFrame()) ::BringWindowToTop(frame->m_hWnd);
    ::SetCapture(m_hWnd);
  }
  // The standard arrow stands in if the cursor is missing from the resources.
  HCURSOR band = ::LoadCursorA(AfxGetResourceHandle(), "CustZoom");
  if (!band) band = ::LoadCursorA(nullptr, IDC_ARROW);
  HCURSOR previous = ::SetCursor(band);
  // If the mode cannot be saved, the cursor and the capture are put back, so that no half-started
  // zoom keeps hold of the mouse.
  if (!PushMouseMode(previous)) {
    ShowMessageBox(m_hWnd, kGraphPage, kPromptAlways, MB_OK | MB_ICONEXCLAMATION, 0, "%s", kZoomInternalError);
    ::SetCursor(previous);
    if (m_hWnd && ::GetCapture() == m_hWnd) ::ReleaseCapture();
    return FALSE;
  }
  m_hBandCursor = band;
  m_hCaptureWindow = m_hWnd;
  // -1 in the corners means that no rectangle has been started; the press fills in the first
  // point.
  m_rcZoom = RECT{-1, -1, -1, -1};
  // Changed after PushMouseMode, which has to save the mode that was in force before.
  m_nMouseMode = 2;
  return TRUE;
}

namespace {
// Without a window the rectangle is empty, so no point lies inside it and a press or release leads
// to a cancel.
RECT ClientOf(HWND window) {
  RECT r{};
  if (window) ::GetClientRect(window, &r);
  return r;
}
// The right and bottom edges lie outside, as usual for Windows rectangles: in a client area 800
// wide, x = 799 is inside and x = 800 is not.
bool InsideRect(const RECT& r, POINT pt) {
  return pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom;
}
// The rectangle may be drawn in any direction, so left can be greater than right. This puts the
// corners in order.
RECT NormalisedRect(RECT r) {
  return RECT{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
              std::max(r.top, r.bottom)};
}
}  // namespace

void KRQVPageClientItemView::ZoomWindowPress(POINT pt) {
  // Starts a rectangle of no size whose first corner stays fixed while the pointer moves. A press
  // outside the page gives up the zoom.
  if (InsideRect(ClientOf(m_hPageWindow), pt)) m_rcZoom = RECT{pt.x, pt.y, pt.x, pt.y};
  else CancelZoomWindow();
}

void KRQVPageClientItemView::ZoomWindowMove(POINT pt) {
  // The pointer also moves before the button is pressed; nothing is drawn until a press has set
  // the first corner.
  if (m_rcZoom.left == -1 && m_rcZoom.top == -1) return;
  const RECT client = ClientOf(m_hPageWindow);
  // Keeps the free corner on the page's last pixel at most. The inner max prevents an upper limit
  // below the lower one in an empty client area, for which std::clamp is undefined.
  pt.x = std::clamp<LONG>(pt.x, client.left, std::max(client.left, client.right - 1));
  pt.y = std::clamp<LONG>(pt.y, client.top, std::max(client.top, client.bottom - 1));
  // Drawn once with the old corner to erase the band and once more with the new one. The corner
  // must not change before the first call.
  DrawZoomBand();
  m_rcZoom.right = pt.x;
  m_rcZoom.bottom = pt.y;
  DrawZoomBand();
}

void KRQVPageClientItemView::ZoomWindowRelease(POINT pt) {
  if (InsideRect(ClientOf(m_hPageWindow), pt)) FinishZoomWindow();
  else CancelZoomWindow();
}

void KRQVPageClientItemView::DrawZoomBand() {
  if (!m_hPageWindow || m_rcZoom.left == -1) return;
  // A rectangle of no size is never drawn, so the first move has nothing to erase and the pairs of
  // draws stay even.
  if (m_rcZoom.left == m_rcZoom.right && m_rcZoom.top == m_rcZoom.bottom) return;
  const RECT r = NormalisedRect(m_rcZoom);
  HDC dc = ::GetDC(m_hPageWindow);
  if (!dc) return;
  HPEN pen = ::CreatePen(PS_SOLID, 0, RGB(255, 255, 255));
  HGDIOBJ oldPen = ::SelectObject(dc, pen);
  HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
  // XOR makes the second drawing of the same rectangle restore the pixels under it. The band can
  // thus be erased without a repaint, provided the rectangle has not changed in between.
  const int oldRop = ::SetROP2(dc, R2_XORPEN);
  ::Rectangle(dc, r.left, r.top, r.right, r.bottom);
  ::SetROP2(dc, oldRop);
  ::SelectObject(dc, oldBrush);
  ::SelectObject(dc, oldPen);
  ::DeleteObject(pen);
  ::ReleaseDC(m_hPageWindow, dc);
}

RECT KRQVPageClientItemView::FitZoomRectToWindow(RECT band, RECT client) {
  // Stretches the drawn rectangle to the proportions of the window, so that it fills the window
  // when enlarged. The middle is kept as far as the window's edges allow.
  const bool zeroWidth = band.left == band.right;
  RECT r = NormalisedRect(band);
  const LONG w = r.right - r.left, h = r.bottom - r.top;
  const LONG cw = client.right - client.left, ch = client.bottom - client.top;
  // An empty window has no proportions, and the divisions below would divide by zero.
  if (cw <= 0 || ch <= 0) return r;
  const LONG cx = r.left + w / 2, cy = r.top + h / 2;
  // Compares height to width in whole percent. In an 800 x 600 window (75), a band 100 wide and 50
  // high gives 50 and is made higher; one 100 wide and 200 high gives 200 and is made wider. The
  // test for zero width must come first, since the ratio divides by it.
  if (zeroWidth || (h * 100 / w) >= (ch * 100 / cw)) {
    // For the band 200 high in an 800 x 600 window the width becomes 200 * 800 / 600 = 266.
    const LONG width = std::labs(h * cw / ch);
    r.left = cx - width / 2;
    r.right = r.left + width;
    // A rectangle over an edge is moved, not cut, so its proportions stay. The left edge is
    // checked last and therefore wins.
    if (r.right > client.right) {
      r.right = client.right;
      r.left = r.right - width;
    }
    if (r.left < client.left) {
      r.left = client.left;
      r.right = r.left + width;
    }
  } else {
    // For a band from (200,200) to (300,250) in an 800 x 600 window the height becomes 100 * 600 /
    // 800 = 75. The middle is at 225 and half of 75 is 37, so it runs from 188 to 263.
    const LONG height = std::labs(w * ch / cw);
    r.top = cy - height / 2;
    r.bottom = r.top + height;
    if (r.bottom > client.bottom) {
      r.bottom = client.bottom;
      r.top = r.bottom - height;
    }
    if (r.top < client.top) {
      r.top = client.top;
      r.bottom = r.top + height;
    }
  }
  return r;
}

void KRQVPageClientItemView::FinishZoomWindow() {
  // Ends the mode in all cases, whether a rectangle was drawn, only clicked or canceled;
  // CancelZoomWindow comes here with the corners already back at -1.
  const bool started = m_rcZoom.left != -1 || m_rcZoom.top != -1;
  // A rectangle drawn without width or height (a click) zooms nothing.
  const bool drawn = started && m_rcZoom.left != m_rcZoom.right && m_rcZoom.top != m_rcZoom.bottom;
  // Worked out while the rectangle still holds the drawn corners, because it is reset further
  // down.
  RECT r = started ? FitZoomRectToWindow(m_rcZoom, ClientOf(m_hPageWindow)) : RECT{};
  // Erases the band with the same corners it was last drawn with, before the page is zoomed and
  // repainted.
  DrawZoomBand();
  m_hBandCursor = nullptr;
  m_hCaptureWindow = nullptr;
  if (m_hWnd && ::GetCapture() == m_hWnd) ::ReleaseCapture();
  if (drawn && r.right != r.left && r.bottom != r.top && m_hPageWindow) {
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ::ClientToScreen(m_hPageWindow, &a);
    ::ClientToScreen(m_hPageWindow, &b);
    RECT screen = NormalisedRect(RECT{a.x, a.y, b.x, b.y});
    // The address of a local variable may be sent because SendMessage returns after the page has
    // read it. The page takes the rectangle in screen coordinates and is told to zoom to it by the
    // next message.
    SendPage(PM_ZOOMRECT, 2, reinterpret_cast<LPARAM>(&screen));
    SendPage(PM_ZOOMTORECT, 0, 0);
    ::InvalidateRect(m_hPageWindow, nullptr, FALSE);
  }
  // Reset so that a later move or press does not find the old corners.
  m_rcZoom = RECT{-1, -1, -1, -1};
  PopMouseMode();
  // The page may settle on a zoom other than the one asked for, so it is read back: 13 becomes 130
  // percent. After a cancel this records the zoom that was in force all along.
  m_nCustomZoom = static_cast<int>(SendPage(PM_GETZOOM)) * 10;
  SyncZoomControls(6);
}

// The band is erased while its corners are still known. With the corners at -1, FinishZoomWindow
// finds nothing started, so it skips the zoom and its own erasing and just ends the mode.
void KRQVPageClientItemView::CancelZoomWindow() {
  DrawZoomBand();
  m_rcZoom = RECT{-1, -1, -1, -1};
  FinishZoomWindow();
}

// --- rulers, grids, snap --------------------------------------------------------------

void KRQVPageClientItemView::OnRulers() {
  // Served pages have no ruler frame, and then the command does nothing.
  KPageRulerFrame* frame = m_bNewServedPage ? nullptr : PageRulerFrameOf(this);
  if (!frame) return;
  // The rulers are created on first use; a nonzero result means that they could not be, and the
  // command ends there.
  if (!frame->HasRulers() && frame->CreateRulers() != 0) return;
  frame->ShowRulers(-1);
  UpdateRulers();
}

void KRQVPageClientItemView::OnUpdateRulers(CCmdUI* ui) {
  KPageRulerFrame* frame = m_bNewServedPage ? nullptr : PageRulerFrameOf(this);
  ui->Enable(frame != nullptr);
  ui->SetCheck(frame && frame->HasRulers() && frame->AreRulersShown());
}

void KRQVPageClientItemView::OnGrids() { SendPage(0x152F, static_cast<WPARAM>(-1), 0); }

// The page engine draws no drawing grid: Grids stays greyed until it does.
void KRQVPageClientItemView::OnUpdateGrids(CCmdUI* ui) {
  ui->Enable(FALSE);
  ui->SetCheck(SendPage(PM_GETGRIDSHOWN) != 0);
}

// Reads the page's present setting and sends the opposite, so the view keeps no copy that could
// differ from it.
void KRQVPageClientItemView::OnSnap() { SendPage(PM_SETSNAP, SendPage(PM_GETSNAP) ? 0 : 1, 0); }

void KRQVPageClientItemView::OnUpdateSnap(CCmdUI* ui) {
  ui->Enable(TRUE);
  ui->SetCheck(SendPage(PM_GETSNAP) != 0);
}
