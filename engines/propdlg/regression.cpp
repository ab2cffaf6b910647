// The Linear Regression dialog: per plot of a graph, the straight lines
// fitted to its points by least squares that it draws, one through each
// curve or one through all its points, with or without their 95%
// confidence and prediction bands, and the range of x they cover.
#include <memory>

#include "engines/propdlg/fields.h"
#include "platform/core/winbase.h"

void RegisterRegressionResources(HINSTANCE module);

namespace propdlg {

namespace {

constexpr int kPlotChooser = 4731;
constexpr int kLine = 4732, kFrom = 4733, kTo = 4734, kConfidence = 4735, kPrediction = 4736, kFit = 4737;

// What the plot's regression word (794) draws, as the graph styles and Hide
// see it.
constexpr Choice kFits[] = {{0x4, "One line through each curve"}, {0x8, "One line through all the plot's points"}};

constexpr Field kRegressionFields[] = {
    {kLine, Kind::kFunctionBits, 794, {}, 0, 0x10},
    {kConfidence, Kind::kFunctionBits, 794, {}, 0, 0x20},
    {kPrediction, Kind::kFunctionBits, 794, {}, 0, 0x40},
    {kFit, Kind::kFunctionBits, 794, kFits, 0, 0x4 | 0x8},
    {kFrom, Kind::kNumber, 2565},
    {kTo, Kind::kNumber, 2566},
};

class RegressionPage : public FieldPage {
 public:
  RegressionPage(PAGEHANDLE graph, PAGEHANDLE plot, HWND pageWindow, PropRecorder* recorder)
      : FieldPage(4730, kRegressionFields, pageWindow, recorder) {
    m_nChooser = kPlotChooser;
    m_nFocus = kLine;
    m_items = PlotItems(graph, plot, &m_nCurrent);
  }
  // The fit and the range matter only while something is drawn.
  void EnableControls() override {
    const bool drawn = IsChecked(kLine) || IsChecked(kConfidence) || IsChecked(kPrediction);
    for (int id : {kFit, kFrom, kTo})
      if (CWnd* c = GetDlgItem(id)) c->EnableWindow(drawn);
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
