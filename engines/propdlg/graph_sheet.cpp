// The Graph Properties sheet: Plots, Axes and Graph.
#include <cstring>
#include <memory>
#include <string>

#include "engines/propdlg/fields.h"
#include "engines/propdlg/lists.h"

namespace propdlg {

namespace {

// Runs a modal sheet that edits one graph, its plots and its axes. FindTarget turns the selection
// into a graph, a plot and an axis; PropGraphProperties makes a page for each one found and opens
// the sheet on the page that TabOf picks from the caller's code. The field tables drive what
// FieldPage reads, shows and writes, while GraphPage adds the title and legend by hand because
// they are objects of their own. Pages keep the values last read or applied, so an Apply can tell
// what changed. Statements are built on the graph variable for the macro recorder.
PAGEVALUE P(const void* p) { return reinterpret_cast<PAGEVALUE>(p); }

// Controls that the field tables give as plain numbers belong to the same dialogs, but no other
// code here refers to them.
enum : int {
  kPlotChooser = 4610, kWizard = 4611, kLineType = 4612, kSymbolType = 4615, kFillColor = 4619, kErrorDirection = 4621,
  kAxisChooser = 4630, kScale = 4631, kAutoStart = 4632, kFrom = 4633, kAutoEnd = 4634, kTo = 4635,
  kTickLabels = 4639, kMajorTicks = 4637, kMajorGrid = 4641,
  kTitle = 4660, kShowLegend = 4661, kLegendBox = 4662, kLegendLayout = 4663, kBackground = 4664,
  kLegendPlace = 4666,
};

// The trailing numbers are side, bits and repeat. The line type, for instance, is attribute 1538
// with no side or bits, and repeat scheme 1554 overrides it.
constexpr Field kPlotFields[] = {
    {kLineType, Kind::kChoice, 1538, kLineTypes, 0, 0, 1554},
    {4613, Kind::kColor, 1542, {}, 0, 0, 1555},
    {4614, Kind::kLength, 1537},
    {kSymbolType, Kind::kChoice, 1794, kSymbolTypes, 0, 0, 1796},
    {4616, Kind::kLength, 1793},
    {4617, Kind::kColor, 1802, {}, 0, 0, 1805},
    {4618, Kind::kSymbolFill, 1799},
    {kFillColor, Kind::kColor, 2051, kNoColor, 0, 0, 2056},
    {4620, Kind::kChoice, 2049, kPatterns},
    {kErrorDirection, Kind::kChoice, 806, kErrorDirections},
    {4622, Kind::kLength, 804},
    {4623, Kind::kColor, 810, kSameAsSymbols},
};

// The range comes before the automatic ends, so that a range typed with
// the ends made fixed is the one drawn.
constexpr Field kAxisFields[] = {
    {kScale, Kind::kChoice, 1025, kScaleTypes},
    {kFrom, Kind::kRangeEnd, 1030, {}, 0, 0x400000},
    {kTo, Kind::kRangeEnd, 1031, {}, 0, 0x800000},
    {kAutoStart, Kind::kCheck, 1027, {}, 0, 0x400000},
    {kAutoEnd, Kind::kCheck, 1027, {}, 0, 0x800000},
    {4636, Kind::kEdgeBits, 0, {}, 0, 0x4},
    {kMajorTicks, Kind::kEdgeBits, 0, {}, 0, 0x10},
    {4638, Kind::kEdgeBits, 0, {}, 0, 0x20},
    {kTickLabels, Kind::kEdgeBits, 0, {}, 0, 0x40},
    {4640, Kind::kEdgeBits, 0, {}, 0, 0x80},
    {kMajorGrid, Kind::kSideLine, 0, {}, 4},
    {4642, Kind::kSideLine, 0, {}, 5},
    {4643, Kind::kEdgeBits, 0, {}, 0, 0x400},
    {4644, Kind::kText, 1024},
    {4645, Kind::kColor, 1542, {}, 1},
    {4646, Kind::kLength, 1537, {}, 1},
    {4647, Kind::kChoice, 1063, kTickDirections},
};

// The title and the legend controls of this page are missing here on purpose: they act on other
// objects than the graph, so GraphPage reads and writes them itself.
constexpr Field kGraphFields[] = {
    {kBackground, Kind::kColor, 528, kNoColor},
    {4665, Kind::kCheck, 579},
};

// `sameDimension` is how many axes of this dimension were listed before this one. The first of
// dimension 1 is "X Axis" and the next "X Axis 2"; a dimension outside 1 to 3 gives plain "Axis".
std::string AxisName(PAGEHANDLE axis, int sameDimension) {
  static const char* const kNames[] = {"X Axis", "Y Axis", "Z Axis"};
  const auto dimension = static_cast<LONG>(PageGetObjectAttribute(axis, 1026, 0));
  std::string name = dimension >= 1 && dimension <= 3 ? kNames[dimension - 1] : "Axis";
  if (sameDimension > 0) name += " " + std::to_string(sameDimension + 1);
  return name;
}

// The plots of the graph behind a chooser, plus the button that leaves for the Graph Wizard.
class PlotsPage : public FieldPage {
 public:
  PlotsPage(PAGEHANDLE graph, PAGEHANDLE plot, HWND pageWindow, PropRecorder* recorder, int* answer)
      : FieldPage(4601, kPlotFields, pageWindow, recorder), m_pAnswer(answer) {
    m_nChooser = kPlotChooser;
    // PlotItems sets m_nCurrent only when it meets `plot` among the graph's plots; otherwise the
    // base class's 0, the first plot, stays.
    m_items = PlotItems(graph, plot, &m_nCurrent);
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (LOWORD(wParam) == kWizard && HIWORD(wParam) == BN_CLICKED) {
      // The sheet closes with what was changed so far, and the program
      // opens the Graph Wizard on the plot.
      *m_pAnswer = kPropAskGraphWizard;
      // Pressing OK on the sheet's behalf makes the pages apply their changes. The answer is
      // stored first because SendMessage returns only after the sheet has handled the command.
      if (GetSheet()) GetSheet()->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      return TRUE;
    }
    return FieldPage::OnCommand(wParam, lParam);
  }

 private:
  // Points at a local of PropGraphProperties, which is declared before the page and so outlives
  // it.
  int* m_pAnswer;
};

// The axes of the graph behind a chooser; the two range ends depend on their automatic check
// boxes.
class AxesPage : public FieldPage {
 public:
  AxesPage(PAGEHANDLE graph, PAGEHANDLE axis, HWND pageWindow, PropRecorder* recorder)
      : FieldPage(4602, kAxisFields, pageWindow, recorder) {
    m_nChooser = kAxisChooser;
    // Counts the axes seen so far for dimensions 1 to 3; slot 0 collects those of any other
    // dimension.
    int perDimension[4] = {};
    // Axes are asked for by index until a null handle. Each pass adds one item, so `i` is at once
    // the chooser index, the value for m_nCurrent and the number in the recorded ".Axes(i)".
    for (int i = 0;; ++i) {
      auto h = static_cast<PAGEHANDLE>(PageGetGraphAttribute(graph, 584, i));
      if (!h) break;
      if (h == axis) m_nCurrent = i;
      const auto dimension = static_cast<LONG>(PageGetObjectAttribute(h, 1026, 0));
      // The count is passed on before it grows: dimensions 1, 2, 1 give "X Axis", "Y Axis" and "X
      // Axis 2".
      int& seen = perDimension[dimension >= 1 && dimension <= 3 ? dimension : 0];
      m_items.push_back({AxisName(h, seen++), {h}, std::string(kGraphVariable) + ".Axes(" + std::to_string(i) + ").SetAttribute",
                         GraphPrelude(), {}, {}});
    }
  }
  // An end can be typed only while its automatic box is clear. This also bears on writing, since a
  // kRangeEnd field is written when its control is enabled.
  void EnableControls() override {
    if (CWnd* from = GetDlgItem(kFrom)) from->EnableWindow(!IsChecked(kAutoStart));
    if (CWnd* to = GetDlgItem(kTo)) to->EnableWindow(!IsChecked(kAutoEnd));
  }
  // An applied change moves the range the axis runs over (an automatic end
  // follows a fixed one, a log scale keeps ends above zero): the page shows
  // the range in use, read again.
  BOOL OnApply() override {
    // A property page gets its window when it is first shown. Without one there are no controls to
    // read, so the base class answers alone.
    if (!m_hWnd) return CPropertyPage::OnApply();
    if (!FieldPage::OnApply()) return FALSE;
    // All items are marked unread, as their stored values may predate the change; the one on show
    // is read again at once below.
    for (Item& item : m_items) item.read = false;
    if (m_nCurrent >= 0 && m_nCurrent < static_cast<int>(m_items.size())) {
      Item& shown = m_items[static_cast<size_t>(m_nCurrent)];
      ReadItem(shown);
      ShowItem(shown);
      // Must follow ShowItem, because it goes by the check boxes as they now stand.
      EnableControls();
    }
    return TRUE;
  }
};

// One graph's own attributes, its title and its legend. The last two are compared with m_strTitle
// and m_legend on Apply, so these must be renewed whenever the controls and the page are brought
// into step.
class GraphPage : public FieldPage {
 public:
  GraphPage(PAGEHANDLE graph, HWND pageWindow, PropRecorder* recorder)
      : FieldPage(4603, kGraphFields, pageWindow, recorder), m_hGraph(graph) {
    // A single item without a name: m_nChooser stays 0, so nothing lists it.
    m_items.push_back({"", {graph}, std::string(kGraphVariable) + ".SetAttribute", GraphPrelude(), {}, {}});
  }

  BOOL OnInitDialog() override {
    const BOOL answer = FieldPage::OnInitDialog();
    // Marks that the code, not the user, is filling the controls, since setting a text can itself
    // raise change notifications. It is cleared once the last control is set.
    m_bShowing = true;
    ::SetDlgItemTextA(m_hWnd, kTitle, TitleText().c_str());
    m_strTitle = TitleText();
    const PAGEHANDLE legend = Legend();
    ::CheckDlgButton(m_hWnd, kShowLegend, legend ? BST_CHECKED : BST_UNCHECKED);
    for (const Choice& c : kLegendLayouts)
      ::SendDlgItemMessageA(m_hWnd, kLegendLayout, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c.name));
    // Without a legend the controls show what a new one would get: a frame and layout 0.
    const LONG box = legend ? static_cast<LONG>(PageGetObjectAttribute(legend, 1315, 0)) : 1;
    const LONG layout = legend ? static_cast<LONG>(PageGetObjectAttribute(legend, 1336, 0)) : 0;
    ::CheckDlgButton(m_hWnd, kLegendBox, box ? BST_CHECKED : BST_UNCHECKED);
    ::SendDlgItemMessageA(m_hWnd, kLegendLayout, CB_SETCURSEL, layout == 1 ? 1 : 0, 0);
    // Layout is reduced to 0 or 1 just as in the list above. A stored value of 3 shows as 0 and is
    // not rewritten unless the choice changes.
    m_legend = {legend != 0, box != 0, layout == 1 ? 1 : 0};
    ::SendDlgItemMessageA(m_hWnd, kLegendPlace, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Top right"));
    m_bPlaced = legend && LegendPlaced(legend);
    // The second entry exists only while the legend has a rectangle, so index 1 is valid exactly
    // when m_bPlaced is true.
    if (m_bPlaced) ::SendDlgItemMessageA(m_hWnd, kLegendPlace, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Where placed"));
    ::SendDlgItemMessageA(m_hWnd, kLegendPlace, CB_SETCURSEL, m_bPlaced ? 1 : 0, 0);
    m_bShowing = false;
    EnableControls();
    return answer;
  }

  // Frame, layout and place mean something only for a legend that is shown.
  void EnableControls() override {
    const bool shown = IsChecked(kShowLegend);
    for (int id : {kLegendBox, kLegendLayout, kLegendPlace})
      if (CWnd* c = GetDlgItem(id)) c->EnableWindow(shown);
  }

  BOOL OnApply() override {
    if (!m_hWnd) return CPropertyPage::OnApply();
    // The table's fields go first; if one cannot be taken, the title and legend are left
    // untouched.
    if (!FieldPage::OnApply()) return FALSE;
    std::vector<std::string> statements;
    // The title: its text object, made when the graph has none yet.
    const std::string title = WindowText(kTitle);
    if (title != m_strTitle) {
      auto text = static_cast<PAGEHANDLE>(PageGetGraphAttribute(m_hGraph, 594, 0));
      // A macro reaches the title only when the graph has one: a title
      // made here is not recorded.
      const bool recordable = text != 0;
      // An empty title never creates an object. Clearing an existing title writes an empty text to
      // it and keeps the object.
      if (!text && !title.empty()) {
        text = PageCreateChildObject(m_hGraph, PAGE_KIND_TEXT);
        if (text) PageSetGraphAttribute(m_hGraph, 594, static_cast<PAGEVALUE>(text));
      }
      if (text) {
        PageSetObjectAttribute(text, 1280, P(title.c_str()));
        PageSetObjectAttribute(text, 158, 0);
        if (recordable)
          statements.push_back(std::string(kGraphVariable) + ".NameObject.SetAttribute(1280, " + Quoted(title) + ")");
      }
      m_strTitle = title;
    }
    // The legend: made or taken away; its frame, layout and place.
    LegendState now{IsChecked(kShowLegend), IsChecked(kLegendBox),
                    static_cast<int>(::SendDlgItemMessageA(m_hWnd, kLegendLayout, CB_GETCURSEL, 0, 0))};
    PAGEHANDLE legend = Legend();
    if (now.shown && !legend) {
      legend = PageCreateChildObject(m_hGraph, PAGE_KIND_TEXT);
      if (legend) {
        PageSetObjectAttribute(legend, 1312, static_cast<PAGEVALUE>(m_hGraph));
        // The remembered frame and layout are set to the opposite of what is wanted, so that both
        // comparisons below differ and the new legend gets both attributes. With the frame
        // checked, m_legend.box becomes false and 1315 is written as 1.
        m_legend.box = !now.box;  // written below
        m_legend.layout = now.layout == 1 ? 0 : 1;
      }
    } else if (!now.shown && legend) {
      // The graph is asked again after each deletion, so further legends go too. A failed deletion
      // ends the loop instead of repeating it.
      while ((legend = Legend()) && PageDeleteObject(legend) == PAGE_OK) {
      }
    }
    if (legend && now.shown) {
      if (now.box != m_legend.box) PageSetObjectAttribute(legend, 1315, now.box ? 1 : 0);
      if (now.layout != m_legend.layout) PageSetObjectAttribute(legend, 1336, now.layout == 1 ? 1 : 0);
      // Entry 0 is "Top right"; choosing it matters only for a legend that has a rectangle to give
      // up.
      if (m_bPlaced && ::SendDlgItemMessageA(m_hWnd, kLegendPlace, CB_GETCURSEL, 0, 0) == 0) {
        // Back to its own place in the graph's top right corner.
        RECT none{0, 0, 0, 0};
        // An empty rectangle is what LegendPlaced reads as not placed. The flag and the list entry
        // are dropped with it to stay in agreement.
        PageSetObjectAttribute(legend, 11, P(&none));
        m_bPlaced = false;
        ::SendDlgItemMessageA(m_hWnd, kLegendPlace, CB_DELETESTRING, 1, 0);
      }
      PageSetObjectAttribute(legend, 158, 0);
    }
    // From here on the next Apply compares with what was just applied.
    m_legend = now;
    PageSetObjectAttribute(m_hGraph, 158, 0);
    if (m_hPageWindow) ::InvalidateRect(m_hPageWindow, nullptr, TRUE);
    if (!statements.empty() && m_pRecorder && m_pRecorder->IsRecording()) {
      const std::string name = m_pRecorder->DeclareObject(kGraphVariable);
      m_pRecorder->Statement("Set " + name + " = ActiveDocument.CurrentPageItem.GraphPages(0).CurrentPageObject(GPT_GRAPH)");
      // The statements were built on "CurrentGraph". Its 12 characters are cut off and the name
      // the recorder returned is put in front, leaving ".NameObject..." and the quoted title as
      // they were.
      for (std::string s : statements) m_pRecorder->Statement(name + s.substr(std::strlen(kGraphVariable)));
    }
    return TRUE;
  }

 private:
  struct LegendState {
    bool shown;
    bool box;
    int layout;
  };

  // Returning through c_str() ends the text at its first null. Otherwise the buffer's padding
  // would be part of the string, and the comparison with m_strTitle would always differ.
  std::string WindowText(int id) const {
    std::string text(PAGE_TEXT_CHARS, '\0');
    ::GetDlgItemTextA(m_hWnd, id, text.data(), PAGE_TEXT_CHARS);
    return text.c_str();
  }
  // Empty both when the graph has no title object and when the object holds no text.
  std::string TitleText() const {
    auto text = static_cast<PAGEHANDLE>(PageGetGraphAttribute(m_hGraph, 594, 0));
    if (!text) return {};
    char buffer[PAGE_TEXT_CHARS] = "";
    PageGetObjectAttribute(text, 1280, P(buffer));
    return buffer;
  }
  PAGEHANDLE Legend() const { return static_cast<PAGEHANDLE>(PageGetGraphAttribute(m_hGraph, 596, 0)); }
  // A rectangle with any width or height counts as placed; {0, 0, 0, 0} does not.
  static bool LegendPlaced(PAGEHANDLE legend) {
    RECT r{};
    PageGetObjectAttribute(legend, 11, P(&r));
    return r.left != r.right || r.top != r.bottom;
  }

  PAGEHANDLE m_hGraph;
  std::string m_strTitle;
  LegendState m_legend{};
  bool m_bPlaced = false;
};

// The graph the sheet is for, and the plot and axis the selection names.
struct Target {
  PAGEHANDLE graph = 0, plot = 0, axis = 0;
};

// Starts from the page's current graph, then lets the selection override it. Without a page or
// graph the result has graph 0, which the callers test before anything else.
Target FindTarget(HWND pageWindow) {
  Target t;
  const PAGEHANDLE page = PageOfWindow(pageWindow);
  if (!page) return t;
  t.graph = CurrentOfKind(page, PAGE_KIND_GRAPH);
  for (PAGEHANDLE h : SelectedObjects(page)) {
    // A selected part of a graph names the graph, and the plot or axis.
    for (PAGEHANDLE o = h; o; o = ParentOf(o)) {
      const int kind = PageGetObjectKind(o);
      if (kind == PAGE_KIND_PLOT && !t.plot) t.plot = o;
      if (kind == PAGE_KIND_AXIS && !t.axis) t.axis = o;
      if (kind == PAGE_KIND_GRAPH) {
        t.graph = o;
        break;
      }
    }
    // The first selected object that names a plot or axis decides. With graph A and then a plot of
    // graph B selected, the result is B and its plot.
    if (t.plot || t.axis) break;
  }
  if (!t.graph) return t;
  // What the selection left open comes from the graph itself; it may still be 0, and then that
  // page is left out.
  if (!t.plot) t.plot = static_cast<PAGEHANDLE>(PageGetGraphAttribute(t.graph, 587, 0));
  if (!t.axis) t.axis = static_cast<PAGEHANDLE>(PageGetGraphAttribute(t.graph, 588, 0));
  return t;
}

enum class Tab { kPlots, kAxes, kGraph };

// 0x800E is tested apart because it lies among the plot codes but belongs to the axes: FocusOf
// sends it to the grid box. So 0x8103 gives Axes, and 0x8005 gives Plots.
Tab TabOf(int code) {
  if (code == 0 || code == 0x8000) return Tab::kGraph;
  if ((code >= 0x8100 && code <= 0x81FF) || code == 0x800E) return Tab::kAxes;
  return Tab::kPlots;
}

// Each control named here must be on the page TabOf gives for the same code; 0 asks for no
// particular control.
int FocusOf(int code) {
  switch (code) {
    case 0x8005: return kSymbolType;
    case 0x8002:
    case 0x8006: return kLineType;
    case 0x8003:
    case 0x8007: return kFillColor;
    case 0x8004: return kErrorDirection;
    case 0x8101: return kScale;
    case 0x8103: return kTickLabels;
    case 0x8104: return kMajorTicks;
    case 0x800E: return kMajorGrid;
    case 0:
    case 0x8000: return kTitle;
    default: return 0;
  }
}

}  // namespace

// `*current` is left alone when `plot` is not found. Names count from 1 and statements from 0: an
// unnamed third plot is listed as "Plot 3" and recorded as ".Plots(2)".
std::vector<FieldPage::Item> PlotItems(PAGEHANDLE graph, PAGEHANDLE plot, int* current) {
  std::vector<FieldPage::Item> items;
  for (int i = 0;; ++i) {
    auto h = static_cast<PAGEHANDLE>(PageGetGraphAttribute(graph, 583, i));
    if (!h) break;
    if (h == plot) *current = i;
    char name[PAGE_TEXT_CHARS] = "";
    PageGetObjectAttribute(h, 768, P(name));
    items.push_back({name[0] ? std::string(name) : "Plot " + std::to_string(i + 1), {h},
                     std::string(kGraphVariable) + ".Plots(" + std::to_string(i) + ").SetAttribute", GraphPrelude(), {}, {}});
  }
  return items;
}

}  // namespace propdlg

using namespace propdlg;

// Tells whether the tab for this code has something to show for the present selection; the Graph
// tab needs just a graph.
BOOL PropHasGraphPropertyPage(CView*, HWND pageWindow, int tab, int) {
  const Target t = FindTarget(pageWindow);
  if (!t.graph) return FALSE;
  switch (TabOf(tab)) {
    case Tab::kPlots: return t.plot != 0;
    case Tab::kAxes: return t.axis != 0;
    default: return TRUE;
  }
}

// Opens no sheet itself; it gives the same answer as PropHasGraphPropertyPage.
BOOL PropShowGraphProperties(HWND pageWindow, CView* view, HWND, int tab, int reserved) {
  return PropHasGraphPropertyPage(view, pageWindow, tab, reserved);
}

int PropGraphProperties(CView* view, HWND pageWindow, int tab, int, PropRecorder* recorder) {
  PropEnsureResources();
  const Target t = FindTarget(pageWindow);
  if (!t.graph) return 0;
  int answer = 0;
  PropSheet sheet("Graph Properties", view, pageWindow);
  std::unique_ptr<PlotsPage> plots;
  std::unique_ptr<AxesPage> axes;
  if (t.plot) plots = std::make_unique<PlotsPage>(t.graph, t.plot, pageWindow, recorder, &answer);
  if (t.axis) axes = std::make_unique<AxesPage>(t.graph, t.axis, pageWindow, recorder);
  GraphPage graph(t.graph, pageWindow, recorder);
  if (plots) sheet.AddPage(plots.get());
  if (axes) sheet.AddPage(axes.get());
  sheet.AddPage(&graph);
  // The Graph page is always present, so it stands in when the wanted page was not made.
  CPropertyPage* first = &graph;
  switch (TabOf(tab)) {
    case Tab::kPlots: first = plots ? static_cast<CPropertyPage*>(plots.get()) : first; break;
    case Tab::kAxes: first = axes ? static_cast<CPropertyPage*>(axes.get()) : first; break;
    default: break;
  }
  const int focus = FocusOf(tab);
  if (plots) plots->m_nFocus = first == plots.get() ? focus : 0;
  if (axes) axes->m_nFocus = first == axes.get() ? focus : 0;
  graph.m_nFocus = first == &graph ? focus : 0;
  // The index is looked up after the pages are added because it depends on which exist: Axes is 1
  // after Plots, but 0 without it. It must be set before DoModal.
  sheet.m_nActive = sheet.GetPageIndex(first);
  const INT_PTR result = sheet.DoModal();
  // The wizard request counts only when the sheet ended with OK; any other ending returns 0.
  return result == IDOK ? answer : 0;
}
