// KRQVPageClientItemView: the window of every graph page of a notebook, over
// the base page view. It controls the page's redraws (progress, cancel,
// manual redraw), shows the page's state in the status line, answers the
// page engine's notifications (double clicks open the object's properties,
// a right-button release opens the context menu), carries the page
// commands (drawing tools, ordering and grouping, clipboard, graph and
// analysis commands, the Select Graph and Delete Plot lists), records the
// edits while a macro is recorded, and zooms with a custom percentage, the
// Zoom dialog and a rectangle drawn with the mouse.
//
// What the view needs from the layers above it (the main frame's status
// line and zoom box, the wizards, the property dialogs, the gallery...)
// reaches it through KPageViewHooks, filled by the application at start-up;
// an empty hook means "no such window / module": its commands stay
// disabled.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "graph/KPageClientItemView.h"

class CRecorder;
class KRQVPageClientItemView;

struct KPageViewHooks {
  // The main frame: the Graph Wizard and graph-style messages go to the
  // active data view; the status line; the Stop refresh button; the graph
  // bars docked back when a page gets the focus.
  std::function<void(UINT message, WPARAM wParam, LPARAM lParam)> postToActiveDataView;
  std::function<void(const char* text)> setStatusText;
  std::function<void(BOOL enabled)> setStopRefreshState;
  std::function<void()> redockGraphBars;
  // The application's dialog-open flag: sets it, answers the previous value.
  std::function<bool(bool open)> setAppDialogOpen;
  // The zoom box of the standard toolbar: shows a zoom index (and the
  // custom percent for index 6); enables or disables the box. Without
  // showZoom the view has no zoom box.
  std::function<void(int index, int percent)> showZoom;
  std::function<void(bool enable)> enableZoomBox;
  // Wizards and tools of the layers above.
  std::function<void(KRQVPageClientItemView* view, int dimension)> openSmoothWizard;
  std::function<void(KRQVPageClientItemView* view)> openPlotEquation;
  std::function<BOOL(const char* name)> runMacroByName;
  std::function<void(BOOL flag)> setPowerPointFlag;
  std::function<void(KRQVPageClientItemView* view)> makeCurrentPage;  // active notebook and current item
  // The style gallery: whether a page can be added now, and adding it.
  std::function<bool()> canAddToGallery;
  std::function<void(KRQVPageClientItemView* view)> addToGallery;
  // The property modules. Availability queries answer FALSE without them.
  std::function<int(CView* view, HWND pageWindow, int tab, CRecorder* recorder)> graphProperties;
  std::function<BOOL(CView* view, HWND pageWindow, int tab)> hasGraphPropertyPage;
  std::function<void(PAGEHANDLE page, CView* view, HWND pageWindow, int tab, CRecorder* recorder)> objectProperties;
  std::function<BOOL(PAGEHANDLE page, int tab, CRecorder* recorder)> hasObjectPropertyPage;
  std::function<void(CView* view, HWND pageWindow, int mode, const LONG block[3], CRecorder* recorder)> textProperties;
  std::function<void(HWND pageWindow, CRecorder* recorder)> textOptions;
  std::function<void(HWND pageWindow, PAGEHANDLE text, int mode, CRecorder* recorder)> editText;
  std::function<void(CView* view, HWND pageWindow, int mode, CRecorder* recorder)> alignObjects;
  std::function<void(CView* view, HWND pageWindow, int mode, CRecorder* recorder)> functionProperties;
};
KPageViewHooks& PageViewHooks();

// Sets the application's and the page dialogs' dialog-open flags for the
// time a modal dialog or property module runs, and restores both.
class KPageDialogGuard {
 public:
  KPageDialogGuard();
  ~KPageDialogGuard();
  KPageDialogGuard(const KPageDialogGuard&) = delete;
  KPageDialogGuard& operator=(const KPageDialogGuard&) = delete;
  // Whether a dialog opened from a page runs now.
  static bool IsOpen();

 private:
  bool m_bPrevious;
  bool m_bAppPrevious;
};

class KRQVPageClientItemView : public KPageClientItemView {
  DECLARE_DYNCREATE(KRQVPageClientItemView)
  DECLARE_MESSAGE_MAP()

 public:
  KRQVPageClientItemView();
  ~KRQVPageClientItemView() override;

  // Command ids.
  enum : UINT {
    kCmdSelectObject = 32821, kCmdText = 32822, kCmdDrawBox = 32823, kCmdDrawEllipse = 32824,
    kCmdDrawLine = 32825, kCmdDrawArrow = 32826,
    kCmdLine = 32794, kCmdFill = 32795, kCmdSizePosition = 32796, kCmdSymbol = 32855, kCmdBarWidth = 32856,
    kCmdAxisScale = 32857, kCmdGraphProperties = 32810, kCmdTextProperties = 32805, kCmdAlign = 32804,
    kCmdBringToFront = 32798, kCmdSendToBack = 32799, kCmdGroup = 32801, kCmdUngroup = 32802,
    kCmdArrangeGraphs = 58526,
    kCmdCut = 57635, kCmdCopy = 57634, kCmdPaste = 57637, kCmdPasteSpecial = 57639, kCmdClear = 57632,
    kCmdSelectAll = 57642, kCmdInsertObject = 57856, kCmdLinks = 57857,
    kCmdCreateGraph = 32806, kCmdAddPlot = 32860, kCmdAddAxis = 32808, kCmdGraphWizard = 35015,
    kCmdPlotEquation = 32969, kCmdRegressionWizard = 32815, kCmdSmooth2D = 34029, kCmdSmooth3D = 34030,
    kCmdDataDensity = 32929, kCmdLinearRegression = 32814,
    kCmdExport = 32774, kCmdImport = 32773, kCmdSaveAsWeb = 59541, kCmdPowerPoint = 59599,
    kCmdAddToGallery = 32918,
    kCmdStop = 59528, kCmdStopRefresh = 59525, kCmdSuspendRedraw = 59531, kCmdRefresh = 59526,
    kCmdRefresh2 = 59529, kCmdViewPage = 32790,
    kCmdFullScreen = 32786, kCmdZoom = 32787, kCmdZoomWindow = 32788,
    kCmdRulers = 34020, kCmdGrids = 34021, kCmdSnap = 34022, kCmdPageSetup = 57605,
    // Context menus.
    kCtxObjectProperties = 32915, kCtxGraphProperties = 32916, kCtxAddPlot = 32912, kCtxCut = 32883,
    kCtxCopy = 32884, kCtxPaste = 32885, kCtxClear = 32907, kCtxBringToFront = 32908, kCtxSendToBack = 32909,
    kCtxHide = 32910, kCtxLineProperties = 32886, kCtxTextProperties = 32911, kCtxAxisGraphProperties = 32931,
    kCtxEdit = 32914, kCtxTextOptions = 32938, kCtxGraphWizard = 32939, kCtxAddAxis = 32913,
    kCtxFitCurve = 34023, kCtxSmooth = 32917, kCtxPlotEquation = 34024,
    // The Graph menu's lists.
    kCmdMorePlots = 34000, kCmdFirstPlot = 34001, kCmdLastPlot = 34009, kCmdMoreGraphs = 34010,
    kCmdFirstGraph = 34011, kCmdLastGraph = 34019,
  };
  // Private messages.
  static constexpr UINT kGraphWizardMessage = 1226;
  static constexpr UINT kGraphStyleMessage = 1227;
  static constexpr UINT kRegressionWizardMessage = 1229;
  // The page's context menu (menu resource 349).
  static constexpr UINT kPageMenuResource = 349;

  // --- window and notifications ---
  int CreatePageWindow(const char* title, BOOL show, HWND dataWindow) override;
  LRESULT OnPageNotify(HWND owner, HWND target, int code, PAGEHANDLE object, PAGEVALUE data) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnActivateView(BOOL activate, CView* activated, CView* deactivated) override;

  // --- property dialogs (inside the dialog guard) ---
  void OpenGraphProperties(int tab);
  virtual void OpenObjectProperties(int tab);
  void OpenTextProperties();
  void OnLinearRegression();

  // --- status line and redraw ---
  void SetStatusText(const char* text);
  // The text the page's state word (page attribute 273) gives, empty for none.
  static std::string PageStatusText(LONG state);
  void UpdatePageStatus();
  BOOL IsRedrawing() const { return m_bRedrawing; }
  BOOL IsManualRedraw() const { return m_bManualRedraw; }
  void OnStop();
  void OnStopRefresh();
  void OnSuspendRedraw();
  void OnRefresh();
  void OnUpdateManualRedraw(CCmdUI* ui);
  // View/Page (F7) in the page's window: a page whose redraw was cancelled
  // is drawn again; the notebook's View Page then runs as from any window
  // (FALSE lets the command go on to it).
  BOOL OnViewPageRedraw(UINT id);

  // --- commands of the message map ---
  void OnDrawingTool(UINT id);
  void OnUpdateDrawingTool(CCmdUI* ui);
  void OnFormatCommand(UINT id);
  void OnFormatCommand2();
  void OnUpdateFormatCommand(CCmdUI* ui);
  void OnTextOptions();
  void OnUpdateTextOptions(CCmdUI* ui);
  void OnAlign();
  void OnUpdateAlign(CCmdUI* ui);
  void OnReorder(UINT id);
  void OnContextReorder(UINT id);
  void OnUpdateReorder(CCmdUI* ui);
  void OnGroup(UINT id);
  void OnUpdateSelected(CCmdUI* ui);
  void OnArrangeGraphs();
  void OnUpdateArrangeGraphs(CCmdUI* ui);
  void OnPageSetup();
  // Cut and Copy: the copy (and clear) statements, the question about
  // objects that cannot travel through the clipboard, then the engine.
  void OnCutOrCopy(BOOL cut);
  void OnCut() { OnCutOrCopy(TRUE); }
  void OnCopy() { OnCutOrCopy(FALSE); }
  void OnUpdateCutOrCopy(CCmdUI* ui);
  void OnPaste();
  void OnPasteSpecial();
  void OnUpdatePaste(CCmdUI* ui);
  void OnClear();
  void OnSelectAll();
  void OnInsertObject();
  void OnLinks();
  void OnCreateGraph();
  void OnUpdateCreateGraph(CCmdUI* ui);
  void OnAddPlot();
  void OnUpdateAddPlot(CCmdUI* ui);
  void OnAddAxis();
  void OnUpdateAddAxis(CCmdUI* ui);
  void OnGraphWizard();
  void OnPlotEquation();
  void OnUpdatePlotEquation(CCmdUI* ui);
  void OnRegressionWizard();
  void OnUpdateNoWizard(CCmdUI* ui);
  void OpenSmoothWizard(int dimension);
  void OnSmooth(UINT id);
  void OnUpdateSmooth(CCmdUI* ui);
  void OnUpdateDataDensity(CCmdUI* ui);
  void OnUpdateLinearRegression(CCmdUI* ui);
  void OnExportPage();
  void OnImport();
  void OnSaveAsWeb();
  void OnPasteToPowerPoint();
  void OnAddToGallery();
  void OnUpdateAddToGallery(CCmdUI* ui);
  void OnUpdateHasDataView(CCmdUI* ui);
  void OnUpdateHasProperties(CCmdUI* ui);

  // Whether the selection may be brought forward or sent back: something
  // is selected whose parent is the page, a plot or a tuple.
  BOOL CanReorderSelection() const;
  // Whether the selection holds a text object (or nothing is selected).
  BOOL CanEditTextOptions() const;

  // --- context menus and the graph and plot lists ---
  struct SelectedObject {
    PAGEHANDLE handle = 0;
    int kind = 0;
    LONG part = 0;
    LONG groupKind = 0;
  };
  // The one object the context menu is for; false when nothing is selected.
  bool GetSelectedObject(SelectedObject* selected) const;
  // The variant letter ('A' to 'I') of the popup for the selection, 0 for
  // none; *withClear for an axis that shares its dimension.
  char ContextVariant(const SelectedObject& selected, int selectedCount, bool* withClear) const;
  // Fills the popup of a variant; false for none.
  bool BuildContextMenu(CMenu& menu, char variant, bool withClear);
  // The menu at a point of the view's client area.
  void ShowContextMenu(POINT client);
  void OnContextObjectProperties();
  void OnContextGraphProperties();
  void OnContextAxisGraphProperties();
  void OnEditSelectedText();
  void OnContextTextOptions();
  void OnContextClear();
  void OnHide();
  void OnContextSmooth();
  void EditSelectedText();
  void HideSelection();
  // Another axis of the axis's graph has the same dimension.
  static bool IsAxisDimensionShared(PAGEHANDLE axis);
  void ClearSelectedAxis();

  // The Graph menu: Select Graph at position 2 and Delete Plot at 4 of the
  // menu holding Create Graph, rebuilt each time it is shown.
  void RebuildGraphMenuLists(CMenu* menu);
  void SelectGraphByIndex(int index);
  void DeletePlotByIndex(int index);
  void OnSelectGraph(UINT id);
  void OnUpdateListEntry(CCmdUI* ui);
  void OnDeletePlot(UINT id);
  void OnMoreGraphs();
  void OnMorePlots();

  // --- zoom and rulers ---
  void ZoomToFit() override;
  // The presets 0 to 3 (50% to 400%) and 4 (fit), from the zoom box.
  void ZoomTo(int index);
  void SetZoomIndex(int index) override;
  void ZoomStep(int direction) override;
  void ApplyZoomPercent(int percent);
  int GetCustomZoom() const { return m_nCustomZoom; }
  void SetCustomZoom(int percent) { m_nCustomZoom = percent; }
  void SyncZoomControls(int index);
  bool HasZoomCombo() const;
  void UpdateRulers();
  void OnZoomDialog();
  void OnFullScreen();
  void OnZoomWindow();
  void OnRulers();
  void OnUpdateRulers(CCmdUI* ui);
  void OnGrids();
  void OnUpdateGrids(CCmdUI* ui);
  void OnSnap();
  void OnUpdateSnap(CCmdUI* ui);
  int GetMouseMode() const { return m_nMouseMode; }
  // Zoom Window: FALSE when the mode stack is full (the message was shown).
  BOOL BeginZoomWindow();
  BOOL PushMouseMode(HCURSOR previous);
  BOOL PopMouseMode();
  void ZoomWindowPress(POINT pt);
  void ZoomWindowMove(POINT pt);
  void ZoomWindowRelease(POINT pt);
  void FinishZoomWindow();
  void CancelZoomWindow();
  void DrawZoomBand();
  // The zoom rectangle brought to the window's aspect (step 2 of Finish);
  // exposed for tests.
  static RECT FitZoomRectToWindow(RECT band, RECT client);
  RECT GetZoomBand() const { return m_rcZoom; }

  // State.
  int m_nMouseMode = 1;
  BOOL m_bDragging = FALSE;
  BOOL m_bRedrawing = FALSE;
  int m_nModeDepth = 0;
  int m_aModes[9] = {};
  HCURSOR m_aCursors[9] = {};
  RECT m_rcZoom{-1, -1, -1, -1};
  int m_nCustomZoom = -1;
  HCURSOR m_hBandCursor = nullptr;
  HWND m_hCaptureWindow = nullptr;
  BOOL m_bNewServedPage = FALSE;
  int m_nGraphListOffset = 0;
  int m_nPlotListOffset = 0;
  BOOL m_bToolUndoOff = FALSE;
  BOOL m_bDragUndoOff = FALSE;
  BOOL m_bArrowTool = FALSE;
  BOOL m_bStopRequested = FALSE;
  BOOL m_bManualRedraw = FALSE;
  BOOL m_bRefreshRequested = FALSE;
  // Where the last press on the page was (page units): the first corner of
  // a rectangle selection.
  POINT m_ptPressed{0, 0};

 private:
  PAGEHANDLE Page() const { return GetPage(); }
  LRESULT SendPage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  void PostWizardMessage(UINT message, WPARAM wParam, LPARAM lParam);
  bool IsBusy() const;
  void RecordPageAction(const char* constant);
  void HandleDoubleClick(PAGEHANDLE object, LRESULT* answer);
  void HandleObjectDrawn(PAGEHANDLE object);
  // `abandoned`: the end of a redraw that stopped before the page was drawn.
  void HandleRedraw(int code, LRESULT* answer, bool abandoned = false);
};
