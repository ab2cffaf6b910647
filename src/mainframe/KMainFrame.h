// The program's one main window: an MDI frame made from menu and frame
// resource 128, with the status line, the tool and graph bars, the macro and
// recording bars, the stored window placement and bar state, and the
// commands of the graph-type buttons and graph-style palettes.
//
// What the frame needs from the application (close refusals, the active
// notebook's views, the page engine's idle work ...) reaches it through
// KMainFrameHooks, which the application fills at start-up; a hook left
// empty means "nothing to refuse / no such window / nothing to do".
#pragma once

#include <functional>
#include <string>

#include "foundation/KToolBar.h"
#include "mainframe/CRQVToolBar.h"
#include "graph/KGalleryBar.h"
#include "mainframe/CNewPaletteBar.h"
#include "mainframe/KFunctionBar.h"
#include "platform/afx/afxbar.h"

class KNBDirectoryEntry;
class KNotebookDoc;

// Bar and pane ids.
constexpr UINT IDR_MAINFRAME_MENU = 128;
constexpr UINT IDB_STANDARD_BAR = 370;
constexpr UINT IDB_DRAWING_BAR = 364;
constexpr UINT IDB_PROPERTIES_BAR = 366;
constexpr UINT IDB_ARRANGING_BAR = 368;
constexpr UINT IDB_GRAPH2D_BAR = 362;
constexpr UINT IDB_GRAPH3D_BAR = 360;
constexpr UINT IDB_MACRO_BAR = 345;
constexpr UINT IDB_RECORDING_BAR = 347;
constexpr UINT ID_INDICATOR_OVR = 35041;
constexpr UINT ID_INDICATOR_INS_TEXT = 35042;
constexpr UINT ID_INDICATOR_REC = 32998;
constexpr UINT ID_INDICATOR_RUN = 32999;
constexpr UINT ID_INDICATOR_POSITION = 132;
constexpr UINT ID_VIEW_TOOLBARS = 59392;
constexpr UINT ID_STOP_REFRESH = 59525;
constexpr UINT ID_DATA_DENSITY = 32929;
constexpr UINT ID_VIEW_GALLERY = 59542;
constexpr UINT kDialogIdleTimer = 60875;
constexpr UINT kPostCreateMessage = 0x401;
constexpr UINT kHelpContextMessage = 0x80A2;
constexpr UINT kMainFrameHelpContext = 60300;
// The message a graph-style button posts to the worksheet view (wParam 5,
// lParam the style code).
constexpr UINT kGraphStyleMessage = 1227;

struct KMainFrameHooks {
  // Close refusals, asked in this order; each shows its own message.
  std::function<bool()> checkMacroBeforeClose;  // false refuses
  std::function<bool()> isPrintingActive;
  std::function<int()> liveAutomationObjects;
  std::function<UINT()> closeVetoMessage;  // a string id, 0 for none
  // Auto-saved files: recovered after creation, deleted at close.
  std::function<void()> recoverAutoSavedFiles;
  std::function<void()> deleteAutoSavedFiles;
  // Status panes.
  std::function<bool()> isMacroRunning;
  std::function<bool()> isRecording;
  // The page engine's idle work (run about once a second while a modal
  // dialog waits).
  std::function<void()> pageEngineIdle;
  // The active notebook and the windows a graph-style command goes to.
  std::function<bool()> hasActiveNotebook;
  std::function<HWND()> currentWorksheetView;
  std::function<HWND()> browserView;
  // The registered messages the running copy answers.
  std::function<LRESULT(WPARAM, LPARAM)> activateRunning;
  std::function<LRESULT(WPARAM, LPARAM)> simulateNewSession;
  // The data-density module's answer whether its command stays on menus.
  std::function<bool()> dataDensityAvailable;
  // Opens a graph-type palette under a button of a graph bar in place of the
  // frame's own tear-off palette.
  std::function<void(UINT command, UINT paletteToolbar, UINT paletteBitmap, CToolBar* parent)> openGraphPalette;
  // When set, takes a function button's caption in place of the current
  // function dialog (KFunctionDialog::Current).
  std::function<bool(const char* caption)> insertFunction;
  // The frame has been made from its resource (its menu is on it).
  std::function<void(CFrameWnd* frame)> frameLoaded;
  // An item window was activated or the last one went: the menu it left on
  // the bar (the window's own or the frame's) is the one given.
  std::function<void(HMENU bar)> menuBarShown;
  // A popup of the frame's menu bar opens (after the frame's own handling).
  std::function<void(CMenu* popup, UINT index, HMENU frameMenu)> initMenuPopup;
  // A macro command (33001-33200) chosen from a menu.
  std::function<void(UINT id)> macroMenuCommand;
  // F1 with the focus in the window given: the gallery shows its help and
  // answers true when that window is its thumbnail list.
  std::function<bool(HWND focus)> galleryHelp;
};
KMainFrameHooks& MainFrameHooks();

// Asks the top-level windows a frame owns (the stand-alone report editor
// among them) whether they may go with it; false when one keeps its work.
// Closing the program asks them once the notebooks agreed to close.
bool OwnedWindowsMayClose(HWND frame);

class KMainFrame : public CMDIFrameWnd {
  DECLARE_DYNAMIC(KMainFrame)
  DECLARE_MESSAGE_MAP()
 public:
  KMainFrame();
  ~KMainFrame() override;

  // Makes the bars: 0 on success or when they exist already, -1 on failure.
  int CreateBars();
  BOOL HasBars() const { return m_wndStandardBar.m_hWnd != nullptr; }

  // Placement in the settings file.
  static BOOL ReadWindowPlacement(WINDOWPLACEMENT* placement);
  static void WriteWindowPlacement(const WINDOWPLACEMENT* placement);
  // Shows the window where it was last time (on screen), or with the
  // application's start-up show command.
  void RestoreWindowPlacement();

  // Bars.
  BOOL ReloadToolbarBitmaps(CToolBar* bar, UINT smallColor, UINT largeColor, UINT smallMono, UINT largeMono);
  void SetBarTooltipStyle(CControlBar* bar);
  // The Macro bar (IDB_MACRO_BAR) shows as ShowRecordingBar shows its bar.
  void ShowBarByID(BOOL show, UINT id);
  // Shows or hides the Recording bar. Shown over the menu bar or the
  // caption (where it floats when made), it moves to the top right of the
  // item windows' area first.
  void ShowRecordingBar(BOOL show);
  void ShowFloatingBar(CControlBar* bar, BOOL show);
  void FloatGraphBars();
  void RedockGraphBars();
  void SetStatusMessage(UINT_PTR idOrText);
  void SetStatusMessage(const char* text) { SetStatusMessage(reinterpret_cast<UINT_PTR>(text)); }
  void GetStatusText(CString& text) const;
  void SetStopRefreshState(BOOL enabled);
  // The Functions bar: shown floating where it was last hidden, or at point
  // (screen) the first time.
  void ShowFunctionBar(POINT point);
  void HideFunctionBar();
  bool IsFunctionBarVisible() const;
  // Which function buttons are enabled: 0 all, 1 only "col", "cell" and
  // "block", 2 all but "block" (set by the function dialogs).
  void SetFunctionBarMode(int mode) { m_nFunctionBarMode = mode; }
  // Whether the screen point lies on the Functions bar's floating frame.
  bool IsOverFunctionBar(int x, int y) const;
  // Applies the Toolbars dialog's answers (as OnViewToolbars does after OK).
  void ApplyToolbarSettings(BOOL color, BOOL tooltips, BOOL largeButtons, BOOL macroToolbar, const BOOL visible[6]);

  // The Graph Style Gallery bar. It shows and is filled only while the
  // gallery notebook is open; the application loads it when it opens that
  // notebook and unloads it before closing or replacing it.
  BOOL CreateGalleryBar();
  int LoadGalleryBar(KNotebookDoc* gallery);
  void UnloadGalleryBar();
  void ShowGalleryBar(BOOL show);
  bool IsGalleryBarVisible() const;
  // A gallery page was saved (its thumbnail is drawn again) or closed.
  void UpdateGalleryThumbnail(KNBDirectoryEntry* entry);
  void ForgetGalleryEntry(KNBDirectoryEntry* entry);
  bool IsInGalleryList(HWND window) const;
  void OnGraphStyleGallery();
  void OnUpdateGraphStyleGallery(CCmdUI* ui);
  void OnGalleryCommand(UINT id);
  void OnUpdateGalleryCommand(CCmdUI* ui);

  // Graph and function commands.
  void OpenGraphPalette(UINT command, UINT paletteToolbar, UINT paletteBitmap);
  static int GraphStyleCode(UINT command);  // 0 for an unknown command
  static LRESULT PostToActiveDataView(UINT message, WPARAM wParam, LPARAM lParam);

  // Overrides.
  BOOL LoadFrame(UINT resourceId, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, CWnd* parent = nullptr,
                 CCreateContext* context = nullptr) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnUpdateFrameTitle(BOOL addToTitle) override;
  // While the graph bars are floated off the top dock, the band they left
  // stays under the top dock: the item windows keep their place beneath it.
  void RecalcLayout(BOOL notify = TRUE) override;

  // Handlers.
  int OnCreate(LPCREATESTRUCT cs);
  void OnClose();
  void OnDestroy();
  void OnTimer(UINT_PTR id);
  void OnEnterIdle(UINT reason, CWnd* who);
  void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu);
  LRESULT OnPostCreate(WPARAM, LPARAM);
  LRESULT OnHelpContextMessage(WPARAM, LPARAM lParam);
  LRESULT OnActivateRunningMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnSimulateNewSessionMessage(WPARAM wParam, LPARAM lParam);
  void OnViewToolbars();
  void OnUpdateViewToolbars(CCmdUI* ui);
  void OnUpdateRunPane(CCmdUI* ui);
  void OnUpdateRecordPane(CCmdUI* ui);
  void OnUpdateInsertPane(CCmdUI* ui);
  void OnUpdatePositionPane(CCmdUI* ui);
  // The X,Y pane's text of a cursor (thousandths of an inch) on a page in
  // unit (2 millimetres, 3 points, else inches).
  static std::string PositionText(POINT cursor, LRESULT unit);
  // The active view of the active item window, or null.
  CView* ActiveChildView() const;
  void OnGraphTypeButton(UINT id);
  void OnDirectGraphButton(UINT id);
  void OnGraphStyleButton(UINT id);
  void OnUpdateGraphStyleButton(CCmdUI* ui);
  void OnFunctionButton(UINT id);
  void OnUpdateFunctionButton(CCmdUI* ui);
  LRESULT OnExternalMessage(WPARAM wParam, LPARAM lParam);
  void OnToolsOptions();
  void OnAppAbout();
  void OnMacroMenuCommand(UINT id);
  void OnUpdateMacroMenuCommand(CCmdUI* ui);
  void OnStopRefresh();
  void OnUpdateStopRefresh(CCmdUI* ui);

  // Fields.
  CStatusBar m_wndStatusBar;
  CNewToolBar m_wndGraph2DBar;
  CNewToolBar m_wndGraph3DBar;
  CNewToolBar m_wndDrawingBar;
  CNewToolBar m_wndPropertiesBar;
  CNewToolBar m_wndArrangingBar;
  CRQVToolBar m_wndStandardBar;
  KToolBar* m_pMacroBar = nullptr;
  KToolBar m_wndMacroBar;
  KCToolBar* m_pRecordingBar = nullptr;
  KCToolBar m_wndRecordingBar;
  KFunctionBar m_wndFunctionBar;
  KGalleryBar m_wndGalleryBar;
  RECT m_rcSaved2DBar{};
  RECT m_rcSaved3DBar{};
  DWORD m_dwFloatedBars = 0;
  int m_nHeldBand = 0;  // pixels kept under the top dock while the graph bars float
  BOOL m_bColor = TRUE;
  BOOL m_bLargeButtons = FALSE;
  BOOL m_bToolTips = TRUE;
  BOOL m_bMacroToolbar = TRUE;
  int m_nFunctionBarMode = 0;
  POINT m_ptFunctionBar{0, 0};
  // Set while a page is being redrawn (the Stop refresh button).
  BOOL m_bPageRedrawing = FALSE;
  BOOL m_bStopRequested = FALSE;
  // The last palette asked for (command id), 0 for none.
  UINT m_nLastPalette = 0;

 private:
  BOOL CreateToolBar(CToolBar& bar, UINT id, DWORD extraStyle);
  BOOL CreateFunctionBar();
  // The gallery's saved width and floating button column, put back once the
  // saved bar state is loaded; its docked height after the frame resized.
  void RestoreGalleryLayout();
  void RestoreGalleryWidth();
  void ApplyGalleryFloatingSetting();
  void RecalcGallerySize();
  void SaveGallerySettings();
  BOOL m_bGalleryWidthRestored = FALSE;
  BOOL m_bGalleryLoaded = FALSE;
  BOOL m_bGalleryShownAtStart = FALSE;
  // The floating frame that holds the Functions bar, or null.
  CWnd* FunctionBarFrame() const;
  BOOL LoadGraphBarImages(CToolBar& bar, UINT colorBitmap, UINT monoBitmap);
  void Help(UINT context);
};

// The window's top-level frame when it is the main frame, else null.
KMainFrame* FindMainFrame(CWnd* wnd = nullptr);

// The frame's bars, images, indicator texts, dialogs and messages (from
// mainframe.vrc); start-up registers them once.
void RegisterMainFrameResources(HINSTANCE module);
