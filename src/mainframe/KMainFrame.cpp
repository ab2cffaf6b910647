/*
 * Runs the main MDI window: its creation and closing, its tool, status and floating bars, its
 * title, and the routing of graph, function and macro commands. Work that belongs to other modules
 * is asked through the callbacks of MainFrameHooks, which may be unset and are tested before use.
 * CreateBars reads the saved settings, makes and docks the bars and lays the saved bar state over
 * them; OnClose writes settings and state back. FloatGraphBars and RedockGraphBars are a pair:
 * they share the saved places, the float flags and the held band, which RecalcLayout reads. Graph
 * commands become style codes posted to the current worksheet view or, without one, to the
 * notebook browser.
 */
#include "mainframe/KMainFrame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engines/grid/gridwnd.h"
#include "engines/page/page.h"
#include "foundation/MessageBox.h"
#include "foundation/Settings.h"
#include "graph/KPageClientItemView.h"
#include "mainframe/KAboutDlg.h"
#include "mainframe/KFunctionDialog.h"
#include "mainframe/KPreferencePages.h"
#include "mainframe/KToolbarDlg.h"
#include "mainframe/WindowPlacement.h"
#include "platform/core/mapwindow.h"
#include "worksheet/KColStatView.h"
#include "worksheet/KDWItemView.h"

namespace {

// Windows gives every program that registers the same text the same message number, which is how
// two running programs understand each other. Changing a text cuts off the programs that still
// register the old one.
UINT g_activateRunning = ::RegisterWindowMessageA("ActivateRunningVennora");
UINT g_simulateNewSession = ::RegisterWindowMessageA("SimulateNewRQVSession");
UINT g_externalMessage = ::RegisterWindowMessageA("KR_VENNORA_EXTERNAL_MESSAGE");

// One name serves both as the ini section of the Color, ToolTips and BigButtons settings and as
// the profile name of the saved bar state, so reading and writing have to keep using the same one.
constexpr const char* kGeneral = "General";

// Images of the Drawing, Properties and Arranging bars: small colour, large
// colour, small monochrome, large monochrome.
struct BarImages {
  // The fields stand in the order of the parameters of ReloadToolbarBitmaps. The numbers do not
  // follow that order: for the Drawing bar the small monochrome strip is 277 and the large one
  // 276.
  UINT small, large, smallMono, largeMono;
};
constexpr BarImages kDrawingImages{239, 275, 277, 276};
constexpr BarImages kPropertiesImages{256, 278, 280, 279};
constexpr BarImages kArrangingImages{236, 281, 283, 282};

// Graph-type buttons that open a palette: command, palette toolbar, bitmap.
struct PaletteButton {
  UINT command, toolbar, bitmap;
};
// A command of the graph bars that is missing here goes to OnDirectGraphButton instead. For
// example 32836 opens palette 373 with bitmap 375, while 32841 has no row and posts its style code
// at once.
constexpr PaletteButton kPalettes[] = {
    {32836, 373, 375}, {32837, 389, 388}, {32838, 379, 381}, {59543, 733, 732}, {32846, 391, 393},
    {32848, 395, 394}, {32839, 382, 384}, {32840, 385, 387}, {32835, 376, 378}, {32844, 398, 397},
    {32849, 724, 725},
};

// Style codes of the graph-style commands 59000-59060.
constexpr int kStyleCodes[61] = {
    1201, 1202, 2601, 2603, 2602, 1801, 1802, 1803, 1602, 1601,  // 59000
    1,    3,    211,  2,    210,  4,    212,  5,    201,  7,     // 59010
    202,  6,    203,  8,    204,  9,    209,  10,   405,  11,    // 59020
    406,  12,   401,  13,   403,  14,   402,  404,  411,  413,   // 59030
    412,  414,  601,  602,  603,  604,  605,  801,  802,  803,   // 59040
    804,  805,  15,   16,   1005, 1004, 2801, 2802, 2804, 2803,  // 59050
    2805,                                                          // 59060
};

// The WM_ENTERIDLE reason for a waiting dialog box, as opposed to an open menu.
constexpr UINT MSGF_DIALOGBOX = 0;
// Both ends are included: 59060 - 59000 + 1 = 61, the size of kStyleCodes. The message map uses
// the same limits, so widening the range means extending the table too.
constexpr UINT kFirstStyle = 59000, kLastStyle = 59060;
// Also inclusive, giving 36 commands, one for each entry of kFunctionCaptions, which is indexed by
// the distance from the first.
constexpr UINT kFirstFunction = 58001, kLastFunction = 58036;

// Reads a string resource of at most size characters; a longer one is cut there. The buffer has
// one more byte for the terminating null, and the result is shrunk to the length really read. A
// missing string gives an empty result, which callers use to choose their fallback text.
std::string LoadText(UINT id, int size) {
  std::string text(static_cast<size_t>(size) + 1, '\0');
  int n = ::LoadStringA(AfxGetResourceHandle(), id, text.data(), size + 1);
  if (n <= 0) return {};
  text.resize(static_cast<size_t>(n));
  return text;
}

}  // namespace

// The hooks are made at the first call and then shared by the whole program. Each starts as an
// empty std::function, and calling an empty one throws, so test it first.
KMainFrameHooks& MainFrameHooks() {
  static KMainFrameHooks hooks;
  return hooks;
}

// Finds the main frame from any window below it, or from the application's main window when given
// null. The result is null when the top-level frame is of another class, so callers have to check
// it.
KMainFrame* FindMainFrame(CWnd* wnd) {
  if (!wnd) {
    CWinApp* app = AfxGetApp();
    wnd = app ? app->m_pMainWnd : nullptr;
    if (!wnd) return nullptr;
  }
  CWnd* top = wnd;
  // The window itself is tested first, so a main frame passed in is accepted without a walk up its
  // parents.
  if (!top->IsKindOf(RUNTIME_CLASS(KMainFrame))) top = wnd->GetTopLevelFrame();
  if (top && top->IsKindOf(RUNTIME_CLASS(KMainFrame))) return static_cast<KMainFrame*>(top);
  return nullptr;
}

// The run-time class made here is what the IsKindOf tests in FindMainFrame rely on.
IMPLEMENT_DYNAMIC(KMainFrame, CMDIFrameWnd)

BEGIN_MESSAGE_MAP(KMainFrame, CMDIFrameWnd)
ON_WM_CREATE()
ON_WM_CLOSE()
ON_WM_INITMENUPOPUP()
ON_COMMAND_RANGE(32835, 32849, &KMainFrame::OnGraphTypeButton)
ON_COMMAND_RANGE(59543, 59543, &KMainFrame::OnGraphTypeButton)
ON_COMMAND(ID_VIEW_TOOLBARS, &KMainFrame::OnViewToolbars)
ON_COMMAND(ID_TOOLS_OPTIONS, &KMainFrame::OnToolsOptions)
ON_COMMAND(ID_APP_ABOUT, &KMainFrame::OnAppAbout)
ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBARS, &KMainFrame::OnUpdateViewToolbars)
ON_COMMAND_RANGE(kFirstFunction, kLastFunction, &KMainFrame::OnFunctionButton)
ON_UPDATE_COMMAND_UI_RANGE(kFirstFunction, kLastFunction, &KMainFrame::OnUpdateFunctionButton)
ON_COMMAND_RANGE(kFirstStyle, kLastStyle, &KMainFrame::OnGraphStyleButton)
ON_UPDATE_COMMAND_UI_RANGE(kFirstStyle, kLastStyle, &KMainFrame::OnUpdateGraphStyleButton)
ON_MESSAGE(kHelpContextMessage, &KMainFrame::OnHelpContextMessage)
ON_WM_ENTERIDLE()
ON_WM_TIMER()
ON_WM_DESTROY()
ON_UPDATE_COMMAND_UI(ID_INDICATOR_RUN, &KMainFrame::OnUpdateRunPane)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_REC, &KMainFrame::OnUpdateRecordPane)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_OVR, &KMainFrame::OnUpdateInsertPane)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_POSITION, &KMainFrame::OnUpdatePositionPane)
ON_REGISTERED_MESSAGE(g_activateRunning, &KMainFrame::OnActivateRunningMessage)
ON_REGISTERED_MESSAGE(g_simulateNewSession, &KMainFrame::OnSimulateNewSessionMessage)
ON_REGISTERED_MESSAGE(g_externalMessage, &KMainFrame::OnExternalMessage)
ON_COMMAND_RANGE(33001, 33200, &KMainFrame::OnMacroMenuCommand)
ON_UPDATE_COMMAND_UI_RANGE(33001, 33200, &KMainFrame::OnUpdateMacroMenuCommand)
ON_COMMAND(ID_VIEW_GALLERY, &KMainFrame::OnGraphStyleGallery)
ON_UPDATE_COMMAND_UI(ID_VIEW_GALLERY, &KMainFrame::OnUpdateGraphStyleGallery)
ON_COMMAND_RANGE(KGalleryBar::kCreateGraph, KGalleryBar::kHide, &KMainFrame::OnGalleryCommand)
ON_COMMAND_RANGE(KGalleryBar::kShowSidebar, KGalleryBar::kShowSidebar, &KMainFrame::OnGalleryCommand)
ON_UPDATE_COMMAND_UI_RANGE(KGalleryBar::kCreateGraph, KGalleryBar::kDelete, &KMainFrame::OnUpdateGalleryCommand)
ON_UPDATE_COMMAND_UI_RANGE(KGalleryBar::kShowSidebar, KGalleryBar::kShowSidebar, &KMainFrame::OnUpdateGalleryCommand)
ON_COMMAND(ID_STOP_REFRESH, &KMainFrame::OnStopRefresh)
ON_UPDATE_COMMAND_UI(ID_STOP_REFRESH, &KMainFrame::OnUpdateStopRefresh)
ON_MESSAGE(kPostCreateMessage, &KMainFrame::OnPostCreate)
END_MESSAGE_MAP()

KMainFrame::KMainFrame() = default;
KMainFrame::~KMainFrame() = default;

// --- Creation and closing ---------------------------------------------------------------------

BOOL KMainFrame::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context) {
  // On failure the object is gone: nothing more may touch it.
  if (!CMDIFrameWnd::LoadFrame(resourceId, style, parent, context)) return FALSE;
  // The hook runs after the base class has finished loading, when the window and its menu exist.
  if (MainFrameHooks().frameLoaded) MainFrameHooks().frameLoaded(this);
  return TRUE;
}

// Returning -1 makes Windows give up the window's creation, and LoadFrame then fails. The MDI
// client is required because the item windows live in it.
int KMainFrame::OnCreate(LPCREATESTRUCT cs) {
  if (CMDIFrameWnd::OnCreate(cs) == -1) return -1;
  if (!m_hWndMDIClient) return -1;
  // Posted rather than called, so the recovery of auto-saved files waits until creation has
  // returned and messages are being fetched again.
  PostMessage(kPostCreateMessage, 0, 0);
  return 0;
}

LRESULT KMainFrame::OnPostCreate(WPARAM, LPARAM) {
  if (MainFrameHooks().recoverAutoSavedFiles) MainFrameHooks().recoverAutoSavedFiles();
  return 0;
}

namespace {
// Shows the string resource as an error box. Should the text be missing, the number is still
// shown, for example "Error 20011".
void ShowError(HWND owner, UINT stringId) {
  std::string text = LoadText(stringId, 255);
  if (text.empty()) text = "Error " + std::to_string(stringId);
  ::MessageBoxA(owner, text.c_str(), AfxGetApp() ? AfxGetApp()->m_pszAppName.GetString() : nullptr,
                MB_OK | MB_ICONERROR);
}
}  // namespace

// Asks each top-level window owned by the frame whether it could end now, using the question
// Windows itself sends at the end of a session. The first one that answers zero stops the
// enumeration and makes the result false; with no owned windows the result is true.
bool OwnedWindowsMayClose(HWND frame) {
  struct Ask {
    HWND frame;
    bool mayClose;
  } ask{frame, true};
  ::EnumWindows(
      [](HWND w, LPARAM p) -> BOOL {
        auto* a = reinterpret_cast<Ask*>(p);
        // Windows of other owners are passed over without being asked, because the left side of
        // the test already decides. TRUE goes on to the next window.
        if (::GetWindow(w, GW_OWNER) != a->frame || ::SendMessageA(w, WM_QUERYENDSESSION, 0, 0)) return TRUE;
        a->mayClose = false;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&ask));
  return ask.mayClose;
}

// The refusals come first and the irreversible steps last. Any check that fails returns with the
// window still open and nothing written. Bars and placement are saved before the documents close,
// while the windows they describe still exist. A frame that is not the application's main window
// skips all of that and takes the base class's way.
void KMainFrame::OnClose() {
  const KMainFrameHooks& hooks = MainFrameHooks();
  CWinApp* app = AfxGetApp();
  if (app) {
    if (hooks.checkMacroBeforeClose && !hooks.checkMacroBeforeClose()) return;
    if (hooks.isPrintingActive && hooks.isPrintingActive()) {
      ShowError(m_hWnd, 20011);
      return;
    }
    // Objects still held by automation clients keep the program open, since closing would pull
    // them from under their holders.
    if (hooks.liveAutomationObjects && hooks.liveAutomationObjects() > 0) {
      ShowError(m_hWnd, 20012);
      return;
    }
    // A non-zero result is the string id of the reason, shown to the user; zero lets the closing
    // go on.
    if (hooks.closeVetoMessage) {
      if (UINT id = hooks.closeVetoMessage()) {
        ShowError(m_hWnd, id);
        return;
      }
    }
  }
  // The active document may refuse, for example when the user cancels the question about saving.
  // Without an active document, SaveAllModified below puts the question for whatever is still
  // open.
  CDocument* doc = GetActiveDocument();
  if (doc && !doc->CanCloseFrame(this)) return;
  if (app && app->m_pMainWnd == this) {
    if (!doc && !app->SaveAllModified()) return;
    if (!OwnedWindowsMayClose(m_hWnd)) return;
    if (HasBars()) {
      // The state of the bars is left as last saved when the window is minimised; the three
      // settings below are written either way.
      const bool minimised = ::IsIconic(m_hWnd);
      // Bars floated by FloatGraphBars go back to the dock before the state is saved, or the next
      // session would start with them floating.
      if (!minimised) RedockGraphBars();
      if (!minimised) SaveBarState(kGeneral);
      WriteIniInt(kGeneral, "Color", m_bColor ? 1 : 0, 1);
      WriteIniInt(kGeneral, "ToolTips", m_bToolTips ? 1 : 0, 1);
      WriteIniInt(kGeneral, "BigButtons", m_bLargeButtons ? 1 : 0, 1);
    }
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    // A minimised window fails this test, so the placement stored earlier stays in force and the
    // next start does not come up as an icon.
    if (::GetWindowPlacement(m_hWnd, &wp) && (wp.showCmd == SW_SHOWNORMAL || wp.showCmd == SW_SHOWMAXIMIZED ||
                                              wp.showCmd == SW_RESTORE)) {
      wp.flags = 0;
      // Only the maximised state is carried in the flags; whatever else GetWindowPlacement
      // reported was cleared in the line above.
      if (::IsZoomed(m_hWnd)) wp.flags |= WPF_RESTORETOMAXIMIZED;
      WriteWindowPlacement(&wp);
    }
    app->CloseAllDocuments(FALSE);
    if (hooks.deleteAutoSavedFiles) hooks.deleteAutoSavedFiles();
    // Closing the documents may already have taken this window with it, so the handle is tested
    // before it is destroyed.
    if (::IsWindow(m_hWnd)) DestroyWindow();
    return;
  }
  CMDIFrameWnd::OnClose();
}

// The timer and the gallery settings are dealt with before the base class, while the window and
// its children can still be reached.
void KMainFrame::OnDestroy() {
  KillTimer(kDialogIdleTimer);
  SaveGallerySettings();
  CMDIFrameWnd::OnDestroy();
}

// --- Placement --------------------------------------------------------------------------------

BOOL KMainFrame::ReadWindowPlacement(WINDOWPLACEMENT* placement) {
  // The stored placement is read as text into 256 bytes. FALSE means it could not be parsed, and
  // the caller must not use the structure then.
  char text[256] = "";
  GetIniString(mainframe::kPlacementSection, mainframe::kPlacementKey, "", text, sizeof text);
  return mainframe::ParseWindowPlacement(text, *placement) ? TRUE : FALSE;
}

void KMainFrame::WriteWindowPlacement(const WINDOWPLACEMENT* placement) {
  WriteIniString(mainframe::kPlacementSection, mainframe::kPlacementKey,
                 mainframe::FormatWindowPlacement(*placement).c_str());
}

// Combines the stored placement with the way the program was started. Without a readable placement
// the window is simply shown as the start asked.
void KMainFrame::RestoreWindowPlacement() {
  CWinApp* app = AfxGetApp();
  int startShow = app ? app->m_nCmdShow : SW_SHOWNORMAL;
  WINDOWPLACEMENT wp{};
  if (!ReadWindowPlacement(&wp)) {
    ShowWindow(startShow);
    return;
  }
  // An ordinary start gives way to the stored state: started with SW_SHOWNORMAL (1) and stored as
  // maximised (3), the window opens maximised. A special start, such as minimised, wins over the
  // stored state but keeps the stored rectangle.
  if (startShow == SW_SHOWNORMAL || startShow == SW_RESTORE || startShow == SW_SHOWMAXIMIZED) {
    startShow = static_cast<int>(wp.showCmd);
    // The application's own value is brought into line, so that a later ShowWindow with m_nCmdShow
    // does not undo the restored state.
    if (app) app->m_nCmdShow = startShow;
  } else {
    wp.showCmd = static_cast<UINT>(startShow);
  }
  // A placement stored on a larger or another screen comes back on this one.
  mainframe::BringOnScreen(wp, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
  ::SetWindowPlacement(m_hWnd, &wp);
}

// --- Bars -------------------------------------------------------------------------------------

BOOL KMainFrame::CreateToolBar(CToolBar& bar, UINT id, DWORD extraStyle) {
  // Shown at first; the saved bar state hides what the user hid.
  const DWORD style = WS_CHILD | WS_VISIBLE | CBRS_GRIPPER | CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM | CBRS_TOOLTIPS | CBRS_FLYBY |
                      extraStyle;
  // The same id names the bar window, its toolbar resource and its entry in the saved state, so it
  // must be unique among the bars.
  if (!bar.CreateEx(this, TBSTYLE_FLAT, style, CRect(0, 0, 0, 0), id)) return FALSE;
  return bar.LoadToolBar(id);
}

// Picks one of four bitmaps from the colour and size settings: with colour on and large buttons
// off the Drawing bar gets 239, with colour off and large buttons on 276. FALSE also covers a bar
// whose window has not been made.
BOOL KMainFrame::ReloadToolbarBitmaps(CToolBar* bar, UINT smallColor, UINT largeColor, UINT smallMono,
                                      UINT largeMono) {
  if (!bar || !bar->m_hWnd) return FALSE;
  UINT id = m_bColor ? (m_bLargeButtons ? largeColor : smallColor) : (m_bLargeButtons ? largeMono : smallMono);
  // The sizes are set before the bitmap, because the tool bar divides the strip into images by the
  // current image width. Each button must exceed its image by at least 7 by 6 pixels; here 24 x 22
  // around 16 x 15 leaves 8 by 7.
  if (m_bLargeButtons)
    bar->SetSizes(CSize(32, 31), CSize(24, 23));
  else
    bar->SetSizes(CSize(24, 22), CSize(16, 15));
  return bar->LoadBitmap(id);
}

// The graph bars have one size whatever m_bLargeButtons says, and only colour changes their strip.
// The button size of 38 x 37 is the smallest allowed around a 31 x 31 image.
BOOL KMainFrame::LoadGraphBarImages(CToolBar& bar, UINT colorBitmap, UINT monoBitmap) {
  bar.SetSizes(CSize(38, 37), CSize(31, 31));
  return bar.LoadBitmap(m_bColor ? colorBitmap : monoBitmap);
}

// Changes the two tooltip bits and keeps the rest of the bar's style, so docking and border flags
// survive.
void KMainFrame::SetBarTooltipStyle(CControlBar* bar) {
  if (!bar || !bar->m_hWnd) return;
  DWORD style = bar->GetBarStyle();
  if (m_bToolTips)
    style |= CBRS_TOOLTIPS | CBRS_FLYBY;
  else
    style &= ~(CBRS_TOOLTIPS | CBRS_FLYBY);
  bar->SetBarStyle(style);
}

// Makes all bars, once: a second call returns 0 without touching them. The result is -1 as soon as
// one bar or its images cannot be made. The order matters: settings before images, bars before
// docking, docking before the saved state.
int KMainFrame::CreateBars() {
  if (HasBars()) return 0;
  m_bColor = GetIniInt(kGeneral, "Color", 1) != 0;
  m_bToolTips = GetIniInt(kGeneral, "ToolTips", 1) != 0;
  m_bLargeButtons = GetIniInt(kGeneral, "BigButtons", 0) != 0;

  if (!CreateToolBar(m_wndStandardBar, IDB_STANDARD_BAR, 0) || !m_wndStandardBar.CreateZoomCombo()) return -1;
  m_wndStandardBar.SetButtonBitmaps(m_bColor, m_bLargeButtons);
  // The rows hold references to the member bars, so creating through the table creates the members
  // themselves.
  struct {
    CToolBar& bar;
    UINT id;
    BarImages images;
  } const tools[] = {{m_wndDrawingBar, IDB_DRAWING_BAR, kDrawingImages},
                     {m_wndPropertiesBar, IDB_PROPERTIES_BAR, kPropertiesImages},
                     {m_wndArrangingBar, IDB_ARRANGING_BAR, kArrangingImages}};
  for (const auto& t : tools) {
    if (!CreateToolBar(t.bar, t.id, 0)) return -1;
    if (!ReloadToolbarBitmaps(&t.bar, t.images.small, t.images.large, t.images.smallMono, t.images.largeMono))
      return -1;
  }

  // Pane 0, the separator, takes the messages of SetStatusMessage, and the position pane is the
  // eighth, so index 7. Inserting a pane means adjusting that index and the count of 8.
  static const UINT kIndicators[] = {ID_SEPARATOR,           ID_INDICATOR_OVR,      ID_INDICATOR_REC,
                                     ID_INDICATOR_RUN,       ID_INDICATOR_CAPS,     ID_INDICATOR_NUM,
                                     ID_INDICATOR_SCRL,      ID_INDICATOR_POSITION};
  if (!m_wndStatusBar.Create(this)) return -1;
  m_wndStatusBar.SetIndicators(kIndicators, 8);
  {
    // The pane is made wide enough for the sample text in the GUI font. Should no device context
    // be had, the estimate stays: 12 pixels for each of 18 characters, 216 in all.
    int width = 12 * static_cast<int>(std::strlen("X:999.99, Y:999.99"));
    CClientDC dc(this);
    if (dc.GetSafeHdc()) {
      dc.SelectStockObject(DEFAULT_GUI_FONT);
      width = dc.GetTextExtent(CString("X:999.99, Y:999.99")).cx;
    }
    m_wndStatusBar.SetPaneInfo(7, ID_INDICATOR_POSITION, SBPS_NORMAL, width);
  }
  // The indicators show their state from the start, not only after the
  // first idle moment: a dialog shown during start-up (the password of a
  // notebook opened from the command line) would find every one lit.
  m_wndStatusBar.OnUpdateCmdUI(this, FALSE);

  if (!CreateToolBar(m_wndGraph2DBar, IDB_GRAPH2D_BAR, CBRS_SIZE_DYNAMIC)) return -1;
  if (!LoadGraphBarImages(m_wndGraph2DBar, 259, 293)) return -1;
  if (!CreateToolBar(m_wndGraph3DBar, IDB_GRAPH3D_BAR, CBRS_SIZE_DYNAMIC)) return -1;
  if (!LoadGraphBarImages(m_wndGraph3DBar, 260, 294)) return -1;

  // These four bars may share one floating frame with each other. The two graph bars are enabled
  // without that flag, so each floats in a frame of its own.
  const DWORD multi = CBRS_ALIGN_ANY | CBRS_FLOAT_MULTI;
  m_wndStandardBar.EnableDocking(multi);
  m_wndDrawingBar.EnableDocking(multi);
  m_wndPropertiesBar.EnableDocking(multi);
  m_wndArrangingBar.EnableDocking(multi);
  m_wndGraph2DBar.EnableDocking(CBRS_ALIGN_ANY);
  m_wndGraph3DBar.EnableDocking(CBRS_ALIGN_ANY);
  // The frame needs its own docking enabled, which makes the dock bars, before any DockControlBar
  // below can succeed.
  EnableDocking(CBRS_ALIGN_ANY);
  DockControlBar(&m_wndStandardBar, AFX_IDW_DOCKBAR_TOP);
  DockControlBar(&m_wndDrawingBar, AFX_IDW_DOCKBAR_LEFT);
  DockControlBar(&m_wndPropertiesBar, AFX_IDW_DOCKBAR_LEFT);
  DockControlBar(&m_wndArrangingBar, AFX_IDW_DOCKBAR_LEFT);
  DockControlBar(&m_wndGraph2DBar, AFX_IDW_DOCKBAR_TOP);
  DockControlBar(&m_wndGraph3DBar, AFX_IDW_DOCKBAR_TOP);

  CToolBar* titled[] = {&m_wndStandardBar, &m_wndDrawingBar, &m_wndPropertiesBar,
                        &m_wndArrangingBar, &m_wndGraph2DBar, &m_wndGraph3DBar};
  // Titles are the consecutive strings 12181 to 12186, so the order of the array above must match
  // the resources: the Standard bar has 12181 and the 3D graph bar 12186.
  for (UINT i = 0; i < 6; ++i) titled[i]->SetWindowText(LoadText(12181 + i, 63).c_str());

  // Without this style bit the graph bars are not hidden along with the others when an embedded
  // object is activated in place.
  m_wndGraph2DBar.SetBarStyle(m_wndGraph2DBar.GetBarStyle() & ~CBRS_HIDE_INPLACE);
  m_wndGraph3DBar.SetBarStyle(m_wndGraph3DBar.GetBarStyle() & ~CBRS_HIDE_INPLACE);
  for (CToolBar* bar : {&m_wndDrawingBar, &m_wndPropertiesBar, &m_wndArrangingBar, &m_wndGraph2DBar,
                        &m_wndGraph3DBar})
    SetBarTooltipStyle(bar);

  // The Macro and Recording bars float hidden until a macro window or a
  // recording shows them.
  struct {
    CToolBar& bar;
    UINT id;
    const char* title;
  } const floating[] = {{m_wndMacroBar, IDB_MACRO_BAR, "Macro"}, {m_wndRecordingBar, IDB_RECORDING_BAR, "Recording"}};
  for (const auto& f : floating) {
    if (!CreateToolBar(f.bar, f.id, CBRS_SIZE_DYNAMIC | CBRS_FLOATING)) return -1;
    // Docking with no side allowed keeps the bar floating wherever the user drags it.
    f.bar.EnableDocking(0);
    f.bar.SetWindowText(f.title);
    RECT r{};
    f.bar.GetWindowRect(&r);
    FloatControlBar(&f.bar, CPoint(r.left, r.bottom), CBRS_ALIGN_RIGHT);
    ShowControlBar(&f.bar, FALSE, FALSE);
  }
  // The pointers are set once both bars exist; until then ShowBarByID and ShowRecordingBar find
  // them null and do not use the bars.
  m_pMacroBar = &m_wndMacroBar;
  m_pRecordingBar = &m_wndRecordingBar;
  if (!CreateFunctionBar()) return -1;
  if (!CreateGalleryBar()) return -1;

  // Loaded after the bars have been made, since the saved state is matched to existing bars by
  // their ids.
  LoadBarState(kGeneral);
  // Only a function dialog shows the Functions bar, only a macro window the
  // Macro bar and only a recording the Recording bar, whatever the saved
  // state says about them (a session that ended while one showed saved it
  // shown, with nothing there to drive it now).
  for (CControlBar* bar : {static_cast<CControlBar*>(&m_wndFunctionBar), static_cast<CControlBar*>(m_pMacroBar),
                           static_cast<CControlBar*>(m_pRecordingBar)})
    ShowControlBar(bar, FALSE, FALSE);
  // The gallery's layout comes after the general bar state so that the latter cannot overwrite it;
  // one final layout then settles everything.
  RestoreGalleryLayout();
  RecalcLayout();
  return 0;
}

// Makes the Functions bar hidden and without any side to dock at. A failure here makes CreateBars
// fail as well.
BOOL KMainFrame::CreateFunctionBar() {
  if (!m_wndFunctionBar.Create(this, IDD_FUNCTION_BAR, CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM | CBRS_TOOLTIPS,
                               IDD_FUNCTION_BAR))
    return FALSE;
  m_wndFunctionBar.EnableDocking(0);
  m_wndFunctionBar.SetWindowText("Functions");
  ShowControlBar(&m_wndFunctionBar, FALSE, FALSE);
  return TRUE;
}

// A floating bar sits in a dock bar, which sits in the small frame the user sees and drags, hence
// the two steps up. The result is null when the bar is not made or not floating.
CWnd* KMainFrame::FunctionBarFrame() const {
  if (!m_wndFunctionBar.GetSafeHwnd() || !m_wndFunctionBar.IsFloating()) return nullptr;
  CWnd* dock = m_wndFunctionBar.GetParent();
  return dock ? dock->GetParent() : nullptr;
}

// Floats the bar where HideFunctionBar last left it, or at the caller's point when no place is
// remembered. A remembered position of 0, 0 stands for none.
void KMainFrame::ShowFunctionBar(POINT point) {
  if (!m_wndFunctionBar.GetSafeHwnd()) return;
  ShowControlBar(&m_wndFunctionBar, TRUE, FALSE);
  const POINT at = m_ptFunctionBar.x == 0 && m_ptFunctionBar.y == 0 ? point : m_ptFunctionBar;
  FloatControlBar(&m_wndFunctionBar, CPoint(at.x, at.y), CBRS_ALIGN_TOP);
  RecalcLayout();
}

// The position is read before hiding, while the floating frame still has its place. It is that
// frame's corner, not the bar's, that ShowFunctionBar passes back.
void KMainFrame::HideFunctionBar() {
  CWnd* frame = FunctionBarFrame();
  if (!frame) return;
  RECT r{};
  frame->GetWindowRect(&r);
  m_ptFunctionBar = POINT{r.left, r.top};
  ShowControlBar(&m_wndFunctionBar, FALSE, FALSE);
}

bool KMainFrame::IsFunctionBarVisible() const {
  return m_wndFunctionBar.GetSafeHwnd() && m_wndFunctionBar.IsWindowVisible();
}

bool KMainFrame::IsOverFunctionBar(int x, int y) const {
  CWnd* frame = FunctionBarFrame();
  if (!frame) return false;
  RECT r{};
  frame->GetWindowRect(&r);
  // The right and bottom edges lie outside, as usual for Windows rectangles: with left 100 and
  // right 300, x = 299 is over the bar and 300 is not.
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// The Macro bar needs the extra care of ShowFloatingBar; other bars are looked up by id, and an id
// that matches no bar is ignored.
void KMainFrame::ShowBarByID(BOOL show, UINT id) {
  if (m_pMacroBar && id == IDB_MACRO_BAR) return ShowFloatingBar(m_pMacroBar, show);
  if (CControlBar* bar = GetControlBar(id)) ShowControlBar(bar, show, FALSE);
}

void KMainFrame::ShowRecordingBar(BOOL show) { ShowFloatingBar(m_pRecordingBar, show); }

// Shows or hides a floating bar with two precautions: on showing, it is moved off the main
// window's caption, menu and docked bars; on hiding, activation and focus are handed back first.
void KMainFrame::ShowFloatingBar(CControlBar* shown, BOOL show) {
  if (!shown || !shown->m_hWnd) return;
  CWnd* dock = shown->IsFloating() ? shown->GetParent() : nullptr;
  CWnd* floating = dock ? dock->GetParent() : nullptr;
  if (show && floating && m_hWndMDIClient) {
    RECT frame{}, client{}, bar{}, top{};
    GetWindowRect(&frame);
    ::GetWindowRect(m_hWndMDIClient, &client);
    floating->GetWindowRect(&bar);
    // The strip runs from the top of the main window down to the top of the work area. A bar that
    // touches any of it is moved, one elsewhere keeps its place.
    const RECT menuArea{frame.left, frame.top, frame.right, client.top};
    if (::IntersectRect(&top, &bar, &menuArea)) {
      const int width = bar.right - bar.left;
      // The new place is 8 pixels inside the work area's top right corner: with a work area from
      // 100 to 900 and a bar 200 wide, x = 900 - 200 - 8 = 692. A bar wider than the area starts
      // at its left edge.
      FloatControlBar(shown, CPoint(std::max(client.left, client.right - width - 8), client.top + 8),
                      CBRS_ALIGN_RIGHT);
    }
  }
  // A bar hidden by its own button (Stop on the Recording bar) took the
  // activation with the press: the main window has it back, and the keyboard,
  // before the bar's window goes, so that neither is left with nobody.
  if (!show && floating && floating->m_hWnd && ::GetActiveWindow() == floating->m_hWnd) {
    // The focus is read before the activation changes, because activating the main window moves it
    // and the answer would be lost.
    const HWND focus = ::GetFocus();
    const bool focusInBar = !focus || focus == floating->m_hWnd || ::IsChild(floating->m_hWnd, focus);
    ::SetActiveWindow(m_hWnd);
    // Focus moves only if it was in the bar or nowhere and the activation really succeeded; a
    // focus held elsewhere is left alone.
    if (focusInBar && ::GetActiveWindow() == m_hWnd) {
      CView* view = ActiveChildView();
      ::SetFocus(view && view->m_hWnd ? view->m_hWnd : m_hWnd);
    }
  }
  ShowControlBar(shown, show, FALSE);
}

void KMainFrame::ApplyToolbarSettings(BOOL color, BOOL tooltips, BOOL largeButtons, BOOL macroToolbar,
                                      const BOOL visible[6]) {
  // The settings are stored even when no bars exist, so the dialog shows them again; the work on
  // the bars is then skipped.
  m_bColor = color;
  m_bToolTips = tooltips;
  m_bLargeButtons = largeButtons;
  m_bMacroToolbar = macroToolbar;
  if (!HasBars()) return;
  ReloadToolbarBitmaps(&m_wndDrawingBar, kDrawingImages.small, kDrawingImages.large, kDrawingImages.smallMono,
                       kDrawingImages.largeMono);
  ReloadToolbarBitmaps(&m_wndPropertiesBar, kPropertiesImages.small, kPropertiesImages.large,
                       kPropertiesImages.smallMono, kPropertiesImages.largeMono);
  ReloadToolbarBitmaps(&m_wndArrangingBar, kArrangingImages.small, kArrangingImages.large,
                       kArrangingImages.smallMono, kArrangingImages.largeMono);
  LoadGraphBarImages(m_wndGraph2DBar, 259, 293);
  LoadGraphBarImages(m_wndGraph3DBar, 260, 294);
  m_wndStandardBar.SetButtonBitmaps(m_bColor, m_bLargeButtons);
  for (CToolBar* bar : std::initializer_list<CToolBar*>{&m_wndStandardBar, &m_wndDrawingBar, &m_wndPropertiesBar,
                                                        &m_wndArrangingBar, &m_wndGraph2DBar, &m_wndGraph3DBar})
    SetBarTooltipStyle(bar);
  // The order is that of the visible array which OnViewToolbars fills: Standard, 2D, 3D, Drawing,
  // Properties, Arranging. Both lists have to change together.
  static const UINT kIds[6] = {IDB_STANDARD_BAR, IDB_GRAPH2D_BAR, IDB_GRAPH3D_BAR,
                               IDB_DRAWING_BAR,  IDB_PROPERTIES_BAR, IDB_ARRANGING_BAR};
  for (int i = 0; i < 6; ++i) ShowBarByID(visible[i], kIds[i]);
  RecalcLayout();
  // The zoom box is a window laid over the bar, so it is placed again after the layout, once the
  // buttons have their new size and place.
  m_wndStandardBar.PositionZoomCombo();
  m_wndStandardBar.Invalidate();
}

void KMainFrame::OnViewToolbars() {
  KToolbarDlg dlg(this);
  dlg.m_bColor = m_bColor;
  dlg.m_bLargeButtons = m_bLargeButtons;
  dlg.m_bToolTips = m_bToolTips;
  dlg.m_bMacro = m_bMacroToolbar;
  // Before the bars exist there is nothing to ask, and the dialog keeps its own initial marks for
  // them.
  if (HasBars()) {
    dlg.m_bStandard = m_wndStandardBar.IsVisible();
    dlg.m_bGraph2D = m_wndGraph2DBar.IsVisible();
    dlg.m_bGraph3D = m_wndGraph3DBar.IsVisible();
    dlg.m_bDrawing = m_wndDrawingBar.IsVisible();
    dlg.m_bProperties = m_wndPropertiesBar.IsVisible();
    dlg.m_bArranging = m_wndArrangingBar.IsVisible();
  }
  // Nothing has been changed up to here, so Cancel leaves bars and settings as they were.
  if (dlg.DoModal() != IDOK) return;
  const BOOL visible[6] = {dlg.m_bStandard, dlg.m_bGraph2D,    dlg.m_bGraph3D,
                           dlg.m_bDrawing,  dlg.m_bProperties, dlg.m_bArranging};
  ApplyToolbarSettings(dlg.m_bColor, dlg.m_bToolTips, dlg.m_bLargeButtons, dlg.m_bMacro, visible);
}

void KMainFrame::OnUpdateViewToolbars(CCmdUI* ui) { ui->SetCheck(0); }

namespace {

// Moves the item windows against the move of the work area's top-left
// corner, so they stay where they were on the screen while bars leave or
// rejoin the dock; none goes above or left of the work area, and a
// maximised one keeps filling it.
void KeepItemWindowsInPlace(HWND client, const RECT& before) {
  if (!client) return;
  const RECT after = ScreenRectOf(client);
  // If the work area's top moves from 100 to 140, dy is 40. A window at 60 inside it, so at 160 on
  // the screen, goes to 20 and is still at 160. One at 10 would need -30 and stops at 0.
  const int dx = static_cast<int>(after.left - before.left), dy = static_cast<int>(after.top - before.top);
  if (!dx && !dy) return;
  // Walking the sibling chain while moving is sound because SWP_NOZORDER leaves the order of the
  // windows unchanged.
  for (HWND w = ::GetWindow(client, GW_CHILD); w; w = ::GetWindow(w, GW_HWNDNEXT)) {
    if (::IsZoomed(w) || ::IsIconic(w)) continue;
    RECT r = ScreenRectOf(w);
    POINT at{r.left, r.top};
    ::ScreenToClient(client, &at);
    ::SetWindowPos(w, nullptr, std::max(0, static_cast<int>(at.x) - dx), std::max(0, static_cast<int>(at.y) - dy), 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

}  // namespace

// Without a held band the base class does the layout. With one, the same work is done here, so
// that a strip of empty room can be kept below the top dock.
void KMainFrame::RecalcLayout(BOOL notify) {
  if (!m_nHeldBand) {
    CMDIFrameWnd::RecalcLayout(notify);
    return;
  }
  // The bars take their room in the order they were made (the status line,
  // then the top dock, then the others); the held band follows the top dock.
  AFX_SIZEPARENTPARAMS layout;
  ::GetClientRect(m_hWnd, &layout.rect);
  HWND work = nullptr;
  for (HWND c : platform::ChildWindows(m_hWnd)) {
    const UINT id = static_cast<UINT>(::GetDlgCtrlID(c));
    // The work area gets what the bars leave over, so it is remembered and sized after the loop,
    // wherever it stands among the children.
    if (id == AFX_IDW_PANE_FIRST) {
      work = c;
      continue;
    }
    // Children without a permanent C++ object are not control bars of this frame and take no part
    // in the layout.
    if (!FromHandlePermanent(c)) continue;
    ::SendMessageA(c, WM_SIZEPARENT, 0, reinterpret_cast<LPARAM>(&layout));
    // Each bar shrinks the rectangle through WM_SIZEPARENT, and the band is then cut off too: a
    // top of 80 with a band of 40 becomes 120. The limit keeps the top from passing the bottom in
    // a very low window.
    if (id == AFX_IDW_DOCKBAR_TOP) layout.rect.top = std::min(layout.rect.bottom, layout.rect.top + m_nHeldBand);
  }
  if (work) {
    const RECT& r = layout.rect;
    RECT now = ScreenRectOf(work);
    POINT corner{now.left, now.top};
    ::ScreenToClient(m_hWnd, &corner);
    // The work area is moved only when its place or size differs, which spares it a needless
    // repaint.
    if (corner.x != r.left || corner.y != r.top || now.right - now.left != r.right - r.left ||
        now.bottom - now.top != r.bottom - r.top)
      ::MoveWindow(work, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  }
}

// Takes the docked graph bars out of the upper half of the window and lets them float where they
// stood, remembering their places for RedockGraphBars. The work area and item windows are kept
// where they are on the screen.
void KMainFrame::FloatGraphBars() {
  // A second call while bars are floated does nothing; otherwise it could overwrite the docked
  // places already saved.
  if (!HasBars() || m_dwFloatedBars) return;
  const RECT frame = ScreenRectOf(m_hWnd);
  const RECT work = m_hWndMDIClient ? ScreenRectOf(m_hWndMDIClient) : RECT{};
  struct {
    CToolBar& bar;
    RECT& saved;
    DWORD flag;
    bool floats;
    RECT at;
  } bars[] = {{m_wndGraph2DBar, m_rcSaved2DBar, 1, false, {}}, {m_wndGraph3DBar, m_rcSaved3DBar, 2, false, {}}};
  // Both places are read first: floating one bar lays the dock out again,
  // which moves the other into the first one's place.
  for (auto& b : bars) {
    CDockBar* dock = b.bar.m_pDockBar;
    if (!b.bar.m_pDockSite || !dock || !b.bar.IsVisible() || b.bar.IsFloating() || !b.bar.IsHorz()) continue;
    b.at = ScreenRectOf(b.bar.m_hWnd);
    // The bar floats if it is nearer the window's top than its bottom: in a window from 0 to 800 a
    // bar at 90 floats (90 < 710), and one at 500 stays (500 is not below 300).
    b.floats = b.at.top - frame.top < frame.bottom - b.at.top;
  }
  RECT previous{};
  for (auto& b : bars) {
    if (b.floats) {
      const RECT& r = b.at;
      FloatControlBar(&b.bar, CPoint(r.left, r.top), CBRS_ALIGN_RIGHT);
      // The place is kept relative to the main window, so the bar returns correctly even if the
      // window is moved in the meantime.
      b.saved = RECT{r.left - frame.left, r.top - frame.top, r.right - frame.left, r.bottom - frame.top};
      m_dwFloatedBars |= b.flag;
      // A bar that would lie over the one floated before it goes beside it,
      // within the band the bars left, or below it when the main window has
      // no room beside it.
      if (CWnd* mini = b.bar.IsFloating() ? b.bar.GetDockingFrame() : nullptr) {
        RECT mine = ScreenRectOf(mini->m_hWnd), overlap{};
        // The previous rectangle is empty for the first bar, and an empty rectangle intersects
        // nothing, so the first bar is not shifted.
        if (::IntersectRect(&overlap, &mine, &previous)) {
          const bool beside = previous.right + (mine.right - mine.left) <= frame.right;
          ::SetWindowPos(mini->m_hWnd, nullptr, beside ? previous.right : previous.left,
                         beside ? previous.top : previous.bottom, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        previous = ScreenRectOf(mini->m_hWnd);
      }
    }
    // Applies to both bars, floated or not: the top side is closed to docking until
    // RedockGraphBars opens it again.
    b.bar.EnableDocking(CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT | CBRS_ALIGN_BOTTOM);
  }
  if (m_dwFloatedBars && m_hWndMDIClient) {
    // The band the bars left is held, as it would be for a server's own
    // bars: the floating bars stand over it rather than over the sheet.
    m_nHeldBand = std::max(0, static_cast<int>(work.top - ScreenRectOf(m_hWndMDIClient).top));
    if (m_nHeldBand) RecalcLayout();
    KeepItemWindowsInPlace(m_hWndMDIClient, work);
  }
}

// Undoes FloatGraphBars. Docking at any side is allowed again first, even when nothing was
// floated, because the top side was closed for both bars and DockControlBar needs it open.
void KMainFrame::RedockGraphBars() {
  if (!HasBars()) return;
  m_wndGraph2DBar.EnableDocking(CBRS_ALIGN_ANY);
  m_wndGraph3DBar.EnableDocking(CBRS_ALIGN_ANY);
  if (!m_dwFloatedBars) return;
  const RECT frame = ScreenRectOf(m_hWnd);
  const RECT work = m_hWndMDIClient ? ScreenRectOf(m_hWndMDIClient) : RECT{};
  // The band is given up before docking, so the returning bars take its room instead of being
  // added to it.
  m_nHeldBand = 0;
  if (m_dwFloatedBars & 1) {
    RECT r = m_rcSaved2DBar;
    // The offsets become screen coordinates at the window's present place: a saved left of 10 in a
    // window now at 200 gives 210.
    r = RECT{r.left + frame.left, r.top + frame.top, r.right + frame.left, r.bottom + frame.top};
    DockControlBar(&m_wndGraph2DBar, AFX_IDW_DOCKBAR_TOP, &r);
  }
  if (m_dwFloatedBars & 2) {
    RECT r = m_rcSaved3DBar;
    r = RECT{r.left + frame.left, r.top + frame.top, r.right + frame.left, r.bottom + frame.top};
    DockControlBar(&m_wndGraph3DBar, AFX_IDW_DOCKBAR_TOP, &r);
  }
  // Clearing the flags last allows the next FloatGraphBars to run; then the item windows are
  // shifted against any remaining move of the work area.
  m_dwFloatedBars = 0;
  KeepItemWindowsInPlace(m_hWndMDIClient, work);
}

void KMainFrame::SetStatusMessage(UINT_PTR idOrText) {
  if (!HasBars()) return;
  std::string text;
  // One argument carries either a string id or a pointer to text. Windows keeps addresses below
  // 0x10000 out of use, so smaller values can be taken as ids. A missing string shows its number,
  // for example "No string resource 500".
  if (idOrText < 0x10000) {
    const UINT id = static_cast<UINT>(idOrText);
    text = LoadText(id, 127);
    if (text.empty()) {
      std::string fallback = LoadText(32010, 50);
      char buf[96];
      if (!fallback.empty())
        std::snprintf(buf, sizeof buf, "%s %u", fallback.c_str(), id);
      else
        std::snprintf(buf, sizeof buf, "No string resource %u", id);
      text = buf;
    }
  } else {
    text = reinterpret_cast<const char*>(idOrText);
  }
  m_wndStatusBar.SetPaneText(0, text.c_str(), TRUE);
  // Painted at once, since a long operation may report its progress here without returning to the
  // message loop.
  m_wndStatusBar.UpdateWindow();
}

void KMainFrame::GetStatusText(CString& text) const {
  text = HasBars() ? m_wndStatusBar.GetPaneText(0) : CString();
}

// Records whether a page is being redrawn and shows it on the stop button directly, without
// waiting for the idle update that may not come during the redraw.
void KMainFrame::SetStopRefreshState(BOOL enabled) {
  m_bPageRedrawing = enabled;
  if (!HasBars()) return;
  int index = m_wndStandardBar.CommandToIndex(ID_STOP_REFRESH);
  if (index < 0) return;
  // Of the old state only the pressed bit is kept, and the enabled bit is added as asked.
  // TB_SETSTATE takes the command id, so the index above serves just to learn whether the button
  // is on the bar.
  UINT state = static_cast<UINT>(m_wndStandardBar.SendMessage(TB_GETSTATE, ID_STOP_REFRESH, 0)) & TBSTATE_CHECKED;
  if (enabled) state |= TBSTATE_ENABLED;
  m_wndStandardBar.SendMessage(TB_SETSTATE, ID_STOP_REFRESH, MAKELONG(state, 0));
  m_wndStandardBar.UpdateWindow();
}

void KMainFrame::OnStopRefresh() {
  // The command merely raises a flag; the drawing itself is not interrupted here. A press when
  // nothing is being redrawn is dropped, so it cannot stop a later redraw.
  if (m_bPageRedrawing) m_bStopRequested = TRUE;
}

void KMainFrame::OnUpdateStopRefresh(CCmdUI* ui) { ui->Enable(m_bPageRedrawing); }

// --- Status panes -----------------------------------------------------------------------------

void KMainFrame::OnUpdateRunPane(CCmdUI* ui) {
  // An enabled pane shows its text and a disabled one is blank. With no hook set the pane stays
  // blank.
  ui->Enable(MainFrameHooks().isMacroRunning && MainFrameHooks().isMacroRunning());
}

void KMainFrame::OnUpdateRecordPane(CCmdUI* ui) {
  ui->Enable(MainFrameHooks().isRecording && MainFrameHooks().isRecording());
}

// The worksheet and page views come with their subsystems; until one is
// active these panes stay disabled.
CView* KMainFrame::ActiveChildView() const {
  // MDIGetActive is not const, hence the cast; nothing is changed by it. The result is null when
  // no item window is open.
  CMDIChildWnd* child = const_cast<KMainFrame*>(this)->MDIGetActive();
  return child ? child->GetActiveView() : nullptr;
}

// "INS" while the active worksheet's grid inserts, else "OVR".
void KMainFrame::OnUpdateInsertPane(CCmdUI* ui) {
  CView* view = ActiveChildView();
  auto* sheet = dynamic_cast<KDWItemView*>(view);
  // The column statistics view is turned away even though it may pass for a worksheet view, so the
  // pane is blank there.
  if (!sheet || dynamic_cast<KColStatView*>(view)) {
    ui->Enable(FALSE);
    return;
  }
  ui->Enable(TRUE);
  HWND grid = sheet->GetGridWindow();
  // A grid window already gone counts as mode 0 and shows the overwrite text, rather than sending
  // a message to a dead handle.
  LRESULT mode = grid && ::IsWindow(grid) ? ::SendMessageA(grid, GRID_MESSAGE, GRIDC_GETINSERTMODE, 0) : 0;
  ui->SetText(LoadText(LOWORD(mode) ? ID_INDICATOR_INS_TEXT : ID_INDICATOR_OVR, 64).c_str());
}

std::string KMainFrame::PositionText(POINT cursor, LRESULT unit) {
  // The cursor comes in thousandths of an inch, shown in the page's unit.
  double x = cursor.x, y = cursor.y;
  // A cursor x of 1234 (1.234 inches) becomes trunc(1234 * 25.4) = 31343 in millimetres and shows
  // as 31.34; in inches it shows as 1.23. Points are counted 72.27 to the inch, not 72. Any other
  // unit value is shown as inches.
  if (unit == PAGE_UNIT_MM || unit == PAGE_UNIT_POINT) {
    double factor = unit == PAGE_UNIT_MM ? 25.4 : 72.27;
    x = std::trunc(x * factor);
    y = std::trunc(y * factor);
  }
  char text[64];
  std::snprintf(text, sizeof text, "X:%3.2f, Y:%3.2f", x * 0.001, y * 0.001);
  return text;
}

// Where the pointer is on the active graph page.
void KMainFrame::OnUpdatePositionPane(CCmdUI* ui) {
  auto* page = dynamic_cast<KPageClientItemView*>(ActiveChildView());
  if (!page) {
    ui->Enable(FALSE);
    return;
  }
  ui->Enable(TRUE);
  HWND window = page->GetPageWindow();
  POINT cursor{0, 0};
  // One message yields both: the return value is the page's unit and the cursor is filled through
  // the pointer. Without a page window the pane shows zeros.
  LRESULT unit = window && ::IsWindow(window) ? ::SendMessageA(window, PM_GETCURSOR, 0, reinterpret_cast<LPARAM>(&cursor)) : 0;
  ui->SetText(PositionText(cursor, unit).c_str());
}

// --- Idle work, timer, help -------------------------------------------------------------------

void KMainFrame::OnEnterIdle(UINT reason, CWnd* who) {
  if (reason == MSGF_DIALOGBOX) {
    // The timer is started afresh at each idle message, so the page engine gets its idle call
    // about a second after the last one. If no timer can be had, the call is made at once.
    KillTimer(kDialogIdleTimer);
    if (!SetTimer(kDialogIdleTimer, 1000, nullptr) && MainFrameHooks().pageEngineIdle)
      MainFrameHooks().pageEngineIdle();
    // The program's idle moments do not come while the dialog waits: the
    // status line's indicators (CAP, NUM, SCRL, OVR) follow the keys here.
    // A running macro waiting on a box of its own (MsgBox) is still running:
    // every bar shows it so (Start off, Pause and Stop on, RUN).
    if (MainFrameHooks().isMacroRunning && MainFrameHooks().isMacroRunning())
      SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE);
    else if (m_wndStatusBar.GetSafeHwnd())
      m_wndStatusBar.SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
  }
  CMDIFrameWnd::OnEnterIdle(reason, who);
}

void KMainFrame::OnTimer(UINT_PTR id) {
  // The timer works as a one-shot: it is killed before the idle work, and the next WM_ENTERIDLE
  // from a dialog starts it again.
  if (id != kDialogIdleTimer) return;
  KillTimer(kDialogIdleTimer);
  if (MainFrameHooks().pageEngineIdle) MainFrameHooks().pageEngineIdle();
}

void KMainFrame::Help(UINT context) {
  if (CWinApp* app = AfxGetApp()) app->WinHelp(context, HELP_CONTEXT);
}

// The help topic travels in lParam, and 1 tells the sender that the request was handled.
LRESULT KMainFrame::OnHelpContextMessage(WPARAM, LPARAM lParam) {
  Help(static_cast<UINT>(lParam));
  return 1;
}

LRESULT KMainFrame::OnActivateRunningMessage(WPARAM wParam, LPARAM lParam) {
  return MainFrameHooks().activateRunning ? MainFrameHooks().activateRunning(wParam, lParam) : 0;
}

LRESULT KMainFrame::OnSimulateNewSessionMessage(WPARAM wParam, LPARAM lParam) {
  return MainFrameHooks().simulateNewSession ? MainFrameHooks().simulateNewSession(wParam, lParam) : 0;
}

void KMainFrame::OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu) {
  // The base class goes first because it runs the update handlers, which set the enabled states
  // read below. System menus hold none of the program's commands and are left alone.
  CMDIFrameWnd::OnInitMenuPopup(popup, index, sysMenu);
  if (!popup || sysMenu) return;
  // Zero means present and plainly enabled. An absent item gives 0xFFFFFFFF, which also enters the
  // branch, where deleting it has no effect.
  UINT state = popup->GetMenuState(ID_DATA_DENSITY, MF_BYCOMMAND);
  if (state != 0) {
    // Not plainly enabled (or not there): the module decides whether it stays.
    if (!MainFrameHooks().dataDensityAvailable || !MainFrameHooks().dataDensityAvailable())
      popup->DeleteMenu(ID_DATA_DENSITY, MF_BYCOMMAND);
  }
  if (MainFrameHooks().initMenuPopup) MainFrameHooks().initMenuPopup(popup, index, ::GetMenu(m_hWnd));
}

LRESULT KMainFrame::OnExternalMessage(WPARAM wParam, LPARAM lParam) {
  // wParam 2: the sender learns the main window from the reply (wParam 3).
  // A new page asked for by name (wParam 1) needs a text passed between
  // programs, which this message cannot carry here: it is left to default
  // processing like any other wParam.
  if (wParam == 2 && lParam) {
    HWND sender = reinterpret_cast<HWND>(lParam);
    // The reply is sent, not posted, so the sender has the window handle before this handler
    // returns; a sender that has closed meanwhile is skipped.
    if (::IsWindow(sender)) ::SendMessageA(sender, g_externalMessage, 3, reinterpret_cast<LPARAM>(m_hWnd));
  }
  return Default();
}

void KMainFrame::OnToolsOptions() { DoOptionsSheet(this); }

void KMainFrame::OnAppAbout() {
  KAboutDlg about(this);
  about.DoModal();
}

void KMainFrame::OnMacroMenuCommand(UINT id) {
  if (MainFrameHooks().macroMenuCommand) MainFrameHooks().macroMenuCommand(id);
}

void KMainFrame::OnUpdateMacroMenuCommand(CCmdUI* ui) { ui->Enable(MainFrameHooks().macroMenuCommand != nullptr); }

LRESULT KMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMANDHELP) {
    // F1 in the gallery's thumbnails shows the gallery's help.
    if (IsInGalleryList(::GetFocus())) {
      m_wndGalleryBar.ShowHelp();
      return 1;
    }
    if (MainFrameHooks().galleryHelp && MainFrameHooks().galleryHelp(::GetFocus())) return 1;
    // A negative topic swallows the request without showing help, a positive one names the topic
    // to show, and zero falls back to the main window's own topic when lParam is 0. With any other
    // lParam the message goes on to the base class.
    const LONG topic = GetHelpTopic();
    if (topic < 0) return 1;
    if (topic > 0) {
      Help(static_cast<UINT>(topic));
      if (lParam == 0) return 1;  // the default would add the frame's own topic
    } else if (lParam == 0) {
      Help(kMainFrameHelpContext);
      return 1;
    }
  } else if (message == WM_SIZE && (wParam == SIZE_RESTORED || wParam == SIZE_MAXIMIZED)) {
    // The gallery is resized before the base class handles the new size, so the layout that
    // follows uses its new measure. Minimising is left out, as it gives no useful size.
    RecalcGallerySize();
  }
  return CMDIFrameWnd::WindowProc(message, wParam, lParam);
}

BOOL KMainFrame::PreTranslateMessage(MSG* msg) {
  // Presses outside an open palette close it; caption presses on a frame
  // floating one tool bar move or dock that bar.
  CNewPaletteBar::FilterPaletteMouse(msg);
  if (CNewToolBar::FilterCaptionMouse(msg)) return TRUE;
  // Enter is swallowed here while no notebook is active, and also when the hook is not set. TRUE
  // means the key goes no further.
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN &&
      !(MainFrameHooks().hasActiveNotebook && MainFrameHooks().hasActiveNotebook()))
    return TRUE;
  return CMDIFrameWnd::PreTranslateMessage(msg);
}

void KMainFrame::OnUpdateFrameTitle(BOOL addToTitle) {
  // Each activation of an item window ends here, after the window's menu
  // went on the bar (or the frame's own, when the last window went).
  if (MainFrameHooks().menuBarShown && m_hWnd) MainFrameHooks().menuBarShown(::GetMenu(m_hWnd));
  // A window without this style bit has a fixed title; the menu hook above has run by then either
  // way.
  if (!(GetStyle() & FWS_ADDTOTITLE)) return;
  BOOL maximised = FALSE;
  CMDIChildWnd* child = MDIGetActive(&maximised);
  CDocument* doc = child ? child->GetActiveDocument() : nullptr;
  // Three cases follow: an item window that is not maximised gives the notebook's title, a
  // maximised one gives the window's own name, and anything else leaves the plain program title.
  if (addToTitle && child && !maximised && doc) {
    std::string title = doc->GetTitle().GetString();
    if (doc->IsModified()) title += "*";
    UpdateFrameTitleForDocument(title.c_str());
  } else if (child && maximised) {
    // The maximised window has no caption of its own: its name shows in
    // brackets after the program's, and a changed notebook keeps its mark
    // after them unless the name carries one already.
    CString name;
    child->GetWindowText(name);
    CString title = m_strTitle;
    if (!name.IsEmpty()) title += " - [" + name + "]";
    // With the title "Main", a window "Data 1" and a changed notebook, the result is "Main - [Data
    // 1]*". If the window name is already "Data 1*", no second mark is added.
    if (doc && doc->IsModified() && (name.IsEmpty() || name[name.GetLength() - 1] != '*')) title += "*";
    CString now;
    GetWindowText(now);
    // The caption is set only when it differs, which avoids flicker, as this method runs often.
    if (now != title) SetWindowText(title);
  } else {
    UpdateFrameTitleForDocument(nullptr);
  }
}

// --- Graph and function commands --------------------------------------------------------------

int KMainFrame::GraphStyleCode(UINT command) {
  switch (command) {
    case 32841: return 1000;
    case 32842: return 1001;
    case 32843: return 1006;
    case 32845: return 1400;
    default: break;
  }
  if (command >= kFirstStyle && command <= kLastStyle) return kStyleCodes[command - kFirstStyle];
  return 0;
}

// Delivers a message to the current worksheet view. Without one, graph styles go to the notebook
// browser and other messages are dropped. Posting means the caller does not wait, and the 0
// returned says nothing about delivery.
LRESULT KMainFrame::PostToActiveDataView(UINT message, WPARAM wParam, LPARAM lParam) {
  const KMainFrameHooks& hooks = MainFrameHooks();
  if (!AfxGetApp() || !hooks.hasActiveNotebook || !hooks.hasActiveNotebook()) return 0;
  if (HWND view = hooks.currentWorksheetView ? hooks.currentWorksheetView() : nullptr) {
    ::PostMessageA(view, message, wParam, lParam);
  } else if (message == kGraphStyleMessage) {
    if (HWND browser = hooks.browserView ? hooks.browserView() : nullptr)
      ::PostMessageA(browser, message, wParam, lParam);
  }
  return 0;
}

void KMainFrame::OpenGraphPalette(UINT command, UINT paletteToolbar, UINT paletteBitmap) {
  m_nLastPalette = command;
  // The palette belongs to the bar that holds its button: these two commands are on the 3D bar,
  // the others on the 2D bar.
  CToolBar* parent = (command == 32844 || command == 32849) ? &m_wndGraph3DBar : &m_wndGraph2DBar;
  // A hook, when set, takes over entirely and the palette below is not made.
  if (MainFrameHooks().openGraphPalette) {
    MainFrameHooks().openGraphPalette(command, paletteToolbar, paletteBitmap, parent);
    return;
  }
  // The palette owns itself from here: it goes at the first press.
  auto* palette = new CNewPaletteBar;
  palette->CreatePalette(this, parent, command, paletteToolbar, paletteBitmap, m_bToolTips);
}

void KMainFrame::OnGraphTypeButton(UINT id) {
  for (const PaletteButton& p : kPalettes)
    if (p.command == id) {
      OpenGraphPalette(p.command, p.toolbar, p.bitmap);
      return;
    }
  // Commands without a palette act directly. One with neither palette nor style code, such as
  // 32847, ends with nothing posted.
  OnDirectGraphButton(id);
}

void KMainFrame::OnDirectGraphButton(UINT id) {
  if (int code = GraphStyleCode(id)) PostToActiveDataView(kGraphStyleMessage, 5, code);
}

void KMainFrame::OnGraphStyleButton(UINT id) {
  // No test for zero is needed, since the message map's range is exactly that of the table and
  // every entry has a code.
  PostToActiveDataView(kGraphStyleMessage, 5, GraphStyleCode(id));
}

// The buttons stay enabled even with no notebook open; PostToActiveDataView then drops the
// command.
void KMainFrame::OnUpdateGraphStyleButton(CCmdUI* ui) { ui->Enable(TRUE); }

namespace {
// The position is the command less 58001, so 58001 is "col" and 58032, entry 31, is "block". The
// order may not change without the command ids.
const char* const kFunctionCaptions[] = {
    "col",  "cell",     "+",      "-",     "/",      "*",      "^",     "abs",    "log",    "exp",   "ln",   "sqrt",
    "mean", "stderr",   "min",    "max",   "stddev", "gaussian", "random", "round", "int",    "prec",  "arctan", "cos",
    "sin",  "tan",      "arccos", "arcsin", "( )",   "data",   "inv",   "block",  "total",  "sum",   "diff", "factorial",
};
}  // namespace

void KMainFrame::OnFunctionButton(UINT id) {
  // The button's caption is the text; the table stands in when the bar has no
  // such button.
  std::string caption = kFunctionCaptions[id - kFirstFunction];
  if (m_wndFunctionBar.GetSafeHwnd())
    if (CWnd* button = m_wndFunctionBar.GetDlgItem(static_cast<int>(id))) {
      CString text;
      button->GetWindowText(text);
      caption = static_cast<const char*>(text);
    }
  if (caption.empty()) return;
  // The hook comes before the program's own function dialog. With neither present, the press has
  // no effect.
  if (MainFrameHooks().insertFunction) {
    MainFrameHooks().insertFunction(caption.c_str());
  } else if (KFunctionDialog* dialog = KFunctionDialog::Current()) {
    dialog->InsertPaletteFunction(caption.c_str(), caption);
  }
}

void KMainFrame::OnUpdateFunctionButton(CCmdUI* ui) {
  const UINT id = ui->m_nID;
  // Mode 1 allows just "col", "cell" and "block" (58001, 58002, 58032), mode 2 everything except
  // "block", and any other mode the whole bar.
  switch (m_nFunctionBarMode) {
    case 1: ui->Enable(id == 58001 || id == 58002 || id == 58032); break;
    case 2: ui->Enable(id != 58032); break;
    default: ui->Enable(TRUE); break;
  }
}
