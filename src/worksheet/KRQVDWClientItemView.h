// The product's window of a native worksheet: the native worksheet view
// plus the product's commands on worksheet data that this program has:
// Select All, Format Cells, Column and Row Titles, the Regression Wizard
// (F5, and for an equation item opened while the worksheet is current),
// printing and import, and the column wizards: Create Graph, Add Plot, Add
// Axis, the Graph Wizard and the graph-style buttons (messages 1226 and
// 1227), t-tests, Histogram, 3D mesh, ternary normalisation and smoothing,
// each finished by its guru's kind. The worksheet template names this class,
// so every worksheet window the program opens is one of these.
#pragma once

#include "worksheet/KDWItemView.h"

#include <functional>
#include <vector>

// Command ids of the product's worksheet commands.
constexpr UINT ID_WKS_FORMAT_CELLS = 32992;
constexpr UINT ID_WKS_COLUMN_ROW_TITLES = 32797;
constexpr UINT ID_WKS_REGRESSION_WIZARD = 32815;
constexpr UINT ID_WKS_PRINT_WITH_DIALOG = 35017;
constexpr UINT ID_WKS_FILE_IMPORT = 32773;
constexpr UINT ID_WKS_CREATE_GRAPH = 32806;
constexpr UINT ID_WKS_ADD_PLOT = 32860;
constexpr UINT ID_WKS_ADD_AXIS = 32808;
constexpr UINT ID_WKS_GRAPH_WIZARD = 35015;
constexpr UINT ID_WKS_TTEST = 32812;
constexpr UINT ID_WKS_PAIRED_TTEST = 32813;
constexpr UINT ID_WKS_HISTOGRAM = 32933;
constexpr UINT ID_WKS_INTERPOLATE_MESH = 32819;
constexpr UINT ID_WKS_NORMALIZE_TERNARY = 32937;
constexpr UINT ID_WKS_SMOOTH_2D = 34029;
constexpr UINT ID_WKS_SMOOTH_3D = 34030;
constexpr UINT ID_WKS_QUICK_TRANSFORM = 34028;
constexpr UINT ID_WKS_PLOT_EQUATION = 32969;
constexpr UINT ID_WKS_GRAPH_PROPERTIES = 32810;

// Graph style "any" of messages 1226 and 1227, and the modes in the high word.
constexpr LONG kAnyGraphStyle = 2000;
constexpr LONG kGuruModeNewGraph = 0;
constexpr LONG kGuruModeAddPlot = 1;
constexpr LONG kGuruModeModifyPlot = 2;

class KItem;
class KPageClientItem;

class KRQVDWClientItemView : public KDWItemView {
  DECLARE_DYNCREATE(KRQVDWClientItemView)
  DECLARE_MESSAGE_MAP()
 public:
  KRQVDWClientItemView() = default;

  // Records "SelectAll", puts the cursor on the first cell and selects up to
  // the last used column and row.
  virtual void OnSelectAll();
  virtual void OnUpdateAlwaysEnabled(CCmdUI* ui);
  // The worksheet's focus handling, then the main frame docks its graph bars
  // back.
  void OnSetFocus(HWND previous) override;
  // The grid's Column and Row Titles dialog for the current cell.
  virtual void OnColumnRowTitles();
  // Starts the Regression Wizard on this worksheet unless the modeless
  // picker is open.
  virtual void OnRegressionWizard();
  // Enabled while no wizard is open.
  virtual void OnUpdateRegressionWizard(CCmdUI* ui);

  // Column wizards.
  void FinishGuru() override;
  int CreateGuruGraph() override;
  // Message 1226 (lParam: style in the low word, mode in the high word):
  // the Graph Wizard sheet, or for mode 2 on a plot whose style fits the
  // modify-plot guru in the column wizard. Answers 0.
  virtual LRESULT StartGuru(WPARAM wParam, LPARAM lParam);
  LRESULT OnStartGuruMessage(WPARAM wParam, LPARAM lParam);
  // Message 1227: wParam 4 Add Axis; wParam 5 a graph style, added to the
  // page's selected graph (mode 1) or given to its selected plot (mode 2).
  LRESULT OnGraphStyleMessage(WPARAM wParam, LPARAM lParam);
  // Message 1047, a left-button release in the sheet: the open picking
  // window takes the selection (through the table's pickForPicker), then the
  // column wizard gets the focus back and picks.
  LRESULT OnPickMessage(WPARAM wParam, LPARAM lParam);
  void OnCreateGraph();
  void OnAddPlot();
  void OnAddAxis();
  void OnGraphWizard();
  void OnTTest() { RunGuruCommand(kGuruCommandTTest); }
  void OnPairedTTest() { RunGuruCommand(kGuruCommandPairedTTest); }
  void OnHistogram() { RunGuruCommand(kGuruCommandHistogram); }
  void OnInterpolateMesh() { RunGuruCommand(kGuruCommandInterpolateMesh); }
  void OnNormalizeTernary() { RunGuruCommand(kGuruCommandNormalizeTernary); }
  void OnSmooth2D() { RunGuruCommand(kGuruCommandSmooth2D); }
  void OnSmooth3D() { RunGuruCommand(kGuruCommandSmooth3D); }
  // Enabled while no wizard is open and the command's operation is installed.
  void OnUpdateColumnCommand(CCmdUI* ui);
  // Quick Transform (Shift+F10): the modeless dialog over this worksheet
  // while no wizard or picking window is open.
  void OnQuickTransform();
  void OnUpdateQuickTransform(CCmdUI* ui);
  // Plot Equation: the modeless Plot Equation sheet over this worksheet,
  // under the same condition (the update handler is the same).
  void OnPlotEquation();
  // Graph Properties: the property dialog of the worksheet's first page,
  // enabled while that page has a window and the property dialogs exist.
  void OnGraphProperties();
  void OnUpdateGraphProperties(CCmdUI* ui);
  void OnUpdateAddPlot(CCmdUI* ui);
  void OnUpdateAddAxis(CCmdUI* ui);

  // The page a guru works on: the active notebook's current graph page when
  // it plots this worksheet, else the worksheet's first page (null: none).
  KPageClientItem* GetGuruPage() const;
  // The guru of a command on this view (made unless one runs) and its wizard
  // window (opened unless one is open); FALSE when either cannot be had, and
  // no guru starts while a picking window or the Graph Wizard is open.
  BOOL RunGuruCommand(KGuruCommand command, const KGuruStart* start = nullptr);
  void LaunchGraphWizard(int mode, LONG style, PAGEHANDLE plot, HWND pageWindow, WPARAM option);

 private:
  HWND GuruPageWindow() const;
};

// The class the worksheet template makes (found there by its name).
CRuntimeClass* ProductWorksheetViewClass();

// What the native and the Excel product views share of their commands.

// The active notebook's current graph page when it is one of these pages,
// else null.
KPageClientItem* CurrentPageAmong(const std::vector<KItem*>& pages);
// The window of a page's view (null without one).
HWND PageWindowOf(KPageClientItem* page);
// Brings the view's frame to the top.
void BringViewFrameToTop(CView* view);

// The guru of a command on a view (made unless one runs) and its wizard
// window (opened unless one is open, once mayOpenWizard agrees); FALSE when
// either cannot be had, and a guru without a window ends through the view.
// No guru starts while a picking window or the Graph Wizard is open.
BOOL RunViewGuruCommand(KDataView* view, KGuruCommand command, const KGuruStart* start,
                        const std::function<bool()>& mayOpenWizard = {});
// Message 1226 (lParam: style in the low word, mode in the high word; wParam
// the option): for mode 2 on the selected plot of the page window whose
// style fits, or while a guru runs, the graph guru (any style) or the
// modify-plot guru runs through runGuru; otherwise the Graph Wizard opens
// through launch (mode, style, plot, page window, option).
void StartViewGraphGuru(WPARAM wParam, LPARAM lParam, HWND pageWindow,
                        const std::function<void(int, LONG, PAGEHANDLE, HWND, WPARAM)>& launch,
                        const std::function<BOOL(KGuruCommand, const KGuruStart*)>& runGuru);
// Add Axis's start: the page window and its selected plot.
KGuruStart AddAxisStart(HWND pageWindow);
// Runs the finisher of the open guru's kind on the view (nothing for kind
// 0 or an unregistered kind); when it throws the guru ends first.
void FinishViewGuru(KDataView* view);
// The open guru's graph built on the page and put on it (page attribute
// 267), then the page's frame brought to the top; KError 1 when the page
// or the graph cannot take it. Nothing without a guru or a graph builder.
void InsertGuruGraph(KPageClientItem* page);
// Column commands: enabled while no wizard is open and the command is
// installed (a command without a guru counts as installed).
void UpdateColumnCommand(CCmdUI* ui);
// Add Plot: enabled while no wizard is open, the Graph Wizard is installed
// and the page window has a selected graph.
void UpdateAddPlot(CCmdUI* ui, HWND pageWindow);
// Add Axis: enabled while no wizard is open, Add Axis is installed and the
// page window's selected graph can take another axis.
void UpdateAddAxis(CCmdUI* ui, HWND pageWindow);
// A release in the sheet while the modeless picker is open: the picker
// takes the view's selection.
void HandSelectionToPicker(KDataView* view);

// The column-wizard command a worksheet menu id runs (-1: none).
int GuruCommandOf(UINT id);
// A page window's answer to a page-engine query (0 without a window).
PAGEHANDLE AskPage(HWND pageWindow, UINT message, LONG id);
// The style value a Graph Wizard request starts its guru with: the style in
// the low word, plus 0x10000 when the page's current object is a graph or
// 0x20000 when it is a plot's data.
LONG GraphWizardStyleValue(HWND pageWindow, LPARAM lParam);
