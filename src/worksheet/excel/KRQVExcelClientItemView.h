// The product's window of an Excel worksheet: the Excel view plus the same
// graph, statistics, transform and wizard commands as the native
// worksheet's product view, adapted to a workbook shown in place. Column
// picking listens to the mouse of the workbook's in-place window (a
// column-picking observer the view installs while a wizard picks from it,
// which sends the view message 0x417 for each button release), graphs take
// their data from the Excel item's column cache, and the t-test works on a
// hidden grid copy of the workbook. Graph commands work only while the
// item's own worksheet is the workbook's active sheet.
#pragma once

#include "worksheet/KRQVDWClientItemView.h"
#include "worksheet/excel/KExcelClientItemView.h"

#include <functional>

class KPageClientItem;

// What the product Excel view asks of the main frame (the application fills
// them at start-up; left empty, nothing happens).
struct KExcelFrameHooks {
  // The 2D and 3D graph bars float while an Excel window has the focus.
  std::function<void()> floatGraphBars;
  // The main window's menu bar is drawn again and its layout recalculated.
  std::function<void()> refreshMainFrame;
};
KExcelFrameHooks& ExcelFrameHooks();

class KRQVExcelClientItemView : public KExcelClientItemView {
  DECLARE_DYNCREATE(KRQVExcelClientItemView)
  DECLARE_MESSAGE_MAP()
 public:
  KRQVExcelClientItemView() = default;
  // Ends a guru whose modeless picker picks from this view, and takes the
  // picking observer away.
  ~KRQVExcelClientItemView() override;

  void OnActivateView(BOOL activate, CView* activated, CView* deactivated) override;
  // The main frame floats its graph bars, then the Excel view's focus.
  void OnSetFocus(HWND previous) override;
  void FinishGuru() override;
  int CreateGuruGraph() override;
  // Takes the picking observer away, then deletes the running guru and
  // forgets the wizard window.
  void EndGuru() override;
  // Message 1226 (lParam: style in the low word, mode in the high word).
  virtual LRESULT StartGraphGuru(WPARAM wParam, LPARAM lParam);

  // 1 when the picking observer is installed now; 0 when one was already
  // installed or it cannot be (the user is told).
  int InstallMouseHook();
  BOOL IsHookInstalled() const { return m_nHook != 0; }
  // The Graph Wizard sheet over this workbook, with the observer installed.
  void LaunchGraphWizard(int mode, LONG style);

  // The page graph commands work on: the active notebook's current graph
  // page when it plots this workbook, else the page attached last.
  KPageClientItem* GetGuruPage() const;
  KPageClientItem* GetLastAttachedPage() const;

  void OnCreateGraph();
  void OnAddPlot();
  void OnGraphWizard();
  void OnAddAxis();
  void OnGraphProperties();
  void OnTTest() { RunGuruCommand(kGuruCommandTTest); }
  void OnPairedTTest() { RunGuruCommand(kGuruCommandPairedTTest); }
  void OnHistogram() { RunGuruCommand(kGuruCommandHistogram); }
  void OnInterpolateMesh() { RunGuruCommand(kGuruCommandInterpolateMesh); }
  void OnNormalizeTernary() { RunGuruCommand(kGuruCommandNormalizeTernary); }
  void OnSmooth2D() { RunGuruCommand(kGuruCommandSmooth2D); }
  void OnSmooth3D() { RunGuruCommand(kGuruCommandSmooth3D); }
  void OnQuickTransform();
  void OnRegressionWizard();
  void OnPlotEquation();
  LRESULT OnStartGuruMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnGraphStyleMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnRegressionMessage(WPARAM wParam, LPARAM lParam);
  // A mouse event in the workbook's window while a wizard is open: a release
  // over the sheet hands the selection to the wizard, the picking window or
  // the Graph Wizard; 1 (0 for wParam 1 outside the target).
  LRESULT OnPickMessage(WPARAM wParam, LPARAM lParam);

  // Enabled while no wizard is open (and the command is installed).
  void OnUpdateColumnCommand(CCmdUI* ui);
  void OnUpdateAlwaysEnabled(CCmdUI* ui);
  void OnUpdateAddPlot(CCmdUI* ui);
  void OnUpdateAddAxis(CCmdUI* ui);
  void OnUpdateGraphProperties(CCmdUI* ui);

  // The guru of a command (made unless one runs) and its wizard window
  // (opened unless one is open, after the observer is installed when the
  // command picks from the sheet); FALSE when either cannot be had.
  BOOL RunGuruCommand(KGuruCommand command, const KGuruStart* start = nullptr);

  // While set, grid messages (0xD00) sent to the view go to this grid: a
  // hidden copy of the workbook that an operation reads through the view.
  HWND m_hForwardGrid = nullptr;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // Takes the picking observer away when this view installed it.
  void RemoveMouseHook();
};

// The class the Excel template makes (found there by its name).
CRuntimeClass* ProductExcelViewClass();
