// The Linear Regression dialog: per plot of a graph, whether it draws the
// straight line fitted to its points by least squares, with or without the
// 95% confidence and prediction bands, and over which range of x.
#include <memory>

#include "engines/propdlg/fields.h"
#include "platform/core/winbase.h"

void RegisterRegressionResources(HINSTANCE module);

namespace propdlg {

namespace {

constexpr int kPlotChooser = 4731;

// The function a plot draws (2561).
constexpr Choice kRegressionKinds[] = {
    {0, "No regression line"}, {1, "Regression line"}, {2, "Regression line with 95% bands"}};

constexpr Field kRegressionFields[] = {
    {4732, Kind::kChoice, 2561, kRegressionKinds},
    {4733, Kind::kNumber, 2565},
    {4734, Kind::kNumber, 2566},
};

class RegressionPage : public FieldPage {
 public:
  RegressionPage(PAGEHANDLE graph, PAGEHANDLE plot, HWND pageWindow, PropRecorder* recorder)
      : FieldPage(4730, kRegressionFields, pageWindow, recorder) {
    m_nChooser = kPlotChooser;
    m_nFocus = 4732;
    m_items = PlotItems(graph, plot, &m_nCurrent);
  }
  // The range matters only while a line is drawn.
  void EnableControls() override {
    const auto kind = static_cast<int>(SendDlgItemMessage(4732, CB_GETCURSEL, 0, 0));
    for (int id : {4733, 4734})
      if (CWnd* c = GetDlgItem(id)) c->EnableWindow(kind > 0);
  }
  BOOL OnInitDialog() override {
    const BOOL r = FieldPage::OnInitDialog();
    EnableControls();
    return r;
  }
};

// Graphs whose plots can draw a regression line: not 3-D (2) or polar (5).
bool TakesRegression(PAGEHANDLE graph) {
  const auto type = static_cast<LONG>(PageGetGraphAttribute(graph, 513, 0));
  return type != 2 && type != 5 && PageGetGraphAttribute(graph, 583, 0) != 0;
}

}  // namespace

}  // namespace propdlg

using namespace propdlg;

void PropFunctionProperties(CView* view, HWND pageWindow, int mode, PropRecorder* recorder) {
  const PAGEHANDLE page = PageOfWindow(pageWindow);
  if (!page) return;
  // From a regression line, its plot and graph; else the current ones.
  PAGEHANDLE plot = 0, graph = 0;
  if (mode == 1 || mode == 2) {
    const PAGEHANDLE function = CurrentOfKind(page, PAGE_KIND_FUNCTION);
    plot = function ? ParentOf(function) : 0;
    graph = plot ? ParentOf(plot) : 0;
  }
  if (PageGetObjectKind(graph) != PAGE_KIND_GRAPH) {
    graph = CurrentOfKind(page, PAGE_KIND_GRAPH);
    plot = CurrentOfKind(page, PAGE_KIND_PLOT);
  }
  if (!graph || !TakesRegression(graph)) return;
  static bool registered = false;
  if (!registered) RegisterRegressionResources(GetModuleHandleA(nullptr)), registered = true;
  PropEnsureResources();
  RegressionPage regression(graph, plot, pageWindow, recorder);
  PropSheet sheet("Linear Regression", view, pageWindow);
  sheet.AddPage(&regression);
  sheet.DoModal();
}
