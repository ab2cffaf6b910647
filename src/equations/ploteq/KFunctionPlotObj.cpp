/*
 * Computes an equation in one or two variables over a range, writes the points to a worksheet and
 * builds graphs from them. Init sets up the engine, library and transform. Plot then validates the
 * settings, chooses the worksheet, turns column choices into real columns, has GenerateData sample
 * the variables and run a generated transform program, and titles the columns before it builds
 * graphs. The parameters are held as one text of "name=value" lines, which the program, the solver
 * and the recorder each read. A recorder pause begun by Plot can outlast the call.
 */
#include "equations/ploteq/KFunctionPlotObj.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <set>

#include "engines/curvefit/curvefit.h"
#include "engines/eval/griddata.h"
#include "equations/KFitGuru.h"
#include "equations/KFitSettings.h"
#include "equations/KRootFinder.h"
#include "equations/KUserDefinedTransform.h"
#include "equations/ploteq/KFunctionEntry.h"
#include "equations/ploteq/PlotText.h"
#include "foundation/KCellValue.h"
#include "foundation/KDataTable.h"
#include "foundation/KWorksheetDataTable.h"
#include "graph/KPageClientItem.h"
#include "graph/KPageClientItemView.h"
#include "notebook/KItemView.h"
#include "notebook/KNotebookDoc.h"
#include "notebook/KNotebookHost.h"
#include "platform/core/winbase.h"
#include "recorder/CRecorder.h"

namespace cf = vennora::curvefit;
using namespace plot_text;

namespace {

constexpr const char* kNoRightHandSide = "The equation has no right hand side";
constexpr const char* kNoFirstVariable = "The first independent variable is missing.";
constexpr const char* kNoSecondVariable = "The second independent variable is missing.";
constexpr const char* kBadRange = "The range minimum cannot be greater than the range maximum.";
constexpr const char* kTooManyIntervals = "The number of sampling intervals cannot exceed 256 for each variable.";
constexpr const char* kSameNames = "The independent variables must have distinct names.";
constexpr const char* kXColumnTitle = "x column";
constexpr const char* kYColumnTitle = "y column";
constexpr const char* kZColumnTitle = "z column";
constexpr const char* kUndoText = "Plot Equation";
// Holds for two variables, where the points multiply: 256 intervals each make 257 * 257 = 66049
// rows.
constexpr LONG kMaxIntervals3d = 256;
constexpr uint32_t kLastRealColumn = 0x07FFFFFF;
constexpr const char* kObject = "PlotEquation";

// Point i of a variable sampled from its minimum in steps of `step`, the
// range divided into n intervals. A range wider than the largest double
// (-1e308 to 1e308) has a step that overflows: its points are then taken
// in halves, which keep every point within the range.
double SamplePoint(LONG i, double step, double minimum, double maximum, LONG n) {
  const double x = i * step + minimum;
  if (std::isfinite(x) || !std::isfinite(minimum) || !std::isfinite(maximum) || n <= 0) return x;
  // For -1e308 to 1e308 in 2 intervals the halved step is 5e307, so points 0, 1 and 2 are -1e308,
  // 0 and 1e308. Point 0 comes here too, as 0 times an infinite step is not a number.
  return 2 * (minimum / 2 + i * ((maximum / 2 - minimum / 2) / n));
}

// Each CR LF-ended line of a parameter text with "name=value".
template <typename Each>
void ForEachParameterLine(const std::string& text, Each each) {
  // A last line without CR LF is not passed on, and neither is a line with nothing after "=". The
  // name is trimmed, the value is handed over as it stands.
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) break;
    const std::string line = text.substr(start, end - start);
    start = end + 2;
    const size_t eq = line.find('=');
    if (eq == std::string::npos || eq + 1 >= line.size()) continue;
    each(Trim(line.substr(0, eq)), line.substr(eq + 1));
  }
}

}  // namespace

// An owner that is no KPickeeView leaves all the views null, and HasGraph is then false. The graph
// view is set for a page view only, while the data view comes from either kind of owner.
KFunctionPlotObj::KFunctionPlotObj(CView* owner) {
  auto* pickee = dynamic_cast<KPickeeView*>(owner);
  if (pickee) {
    m_pDataView = dynamic_cast<KPickeeView*>(pickee->GetDataView());
    if (m_pDataView) m_pDataTable = m_pDataView->GetDataTable();
    if (pickee->IsPageView()) m_pGraphView = dynamic_cast<KPageClientItemView*>(pickee);
  }
}

// The current equation is closed while library and engine still exist, because that is when its
// unsaved text is stored. A recorder pause still in force goes back to the user's state.
KFunctionPlotObj::~KFunctionPlotObj() {
  m_pRecent.reset();
  SetCurrentEquation(nullptr);
  m_pLibrary.reset();
  if (m_pEngine) {
    cf::CfReleaseEngineUser();
    cf::CfDestroyEngine(m_pEngine, 0);
  }
  m_pRootFinder.reset();
  m_pTransform.reset();
  if (m_bPausedRecorder)
    if (CRecorder* recorder = GetActiveRecorder()) recorder->m_bPaused = m_nFormerPause;
}

void KFunctionPlotObj::Init() {
  AddToGraph = HasGraph();
  CreateEngine();
  OpenRecentLibrary();
  // Falls back to the module of the running program when MFC has no instance handle.
  HINSTANCE instance = AfxGetInstanceHandle() ? AfxGetInstanceHandle() : GetModuleHandleA(nullptr);
  m_pTransform = std::make_unique<KUserDefinedTransform>(instance, nullptr);
  // Without a transform context neither object is kept. GenerateData and PrepareSolver then find
  // null pointers and report failure.
  if (m_pTransform->GetContext())
    m_pRootFinder = std::make_unique<KRootFinder>();
  else
    m_pTransform.reset();
}

BOOL KFunctionPlotObj::HasGraph() { return m_pGraphView && GetTargetGraph() ? TRUE : FALSE; }

// Sets the count, the points and the step together. The range 0 to 5 with 100 intervals gives 101
// points, 0.05 apart. The step is worked out from the range as it is now, so the range has to be
// set first; 0 intervals give a step of 0.
void KFunctionPlotObj::SetXIntervals(LONG n) {
  XIntervals = n;
  // The largest count stays as it is: no worksheet has room for it.
  m_xPoints = n < std::numeric_limits<LONG>::max() ? n + 1 : n;
  m_xStep = n ? (m_xMax - m_xMin) / n : 0.0;
}

void KFunctionPlotObj::SetYIntervals(LONG n) {
  YIntervals = n;
  m_yPoints = n < std::numeric_limits<LONG>::max() ? n + 1 : n;
  m_yStep = n ? (m_yMax - m_yMin) / n : 0.0;
}

std::string KFunctionPlotObj::GetXRangeText(bool maximum) const { return Fixed(maximum ? m_xMax : m_xMin); }
std::string KFunctionPlotObj::GetYRangeText(bool maximum) const { return Fixed(maximum ? m_yMax : m_yMin); }

// Tells the user the first fault found and returns 0. A minimum equal to the maximum passes. For
// one variable the interval count has no upper limit here; GenerateData checks it against the
// worksheet's rows.
int KFunctionPlotObj::Validate() {
  const char* fault = nullptr;
  if (EquationRHS.empty())
    fault = kNoRightHandSide;
  else if (XVarName.empty())
    fault = kNoFirstVariable;
  else if (Dimension == 2 && YVarName.empty())
    fault = kNoSecondVariable;
  else if (m_xMax < m_xMin)
    fault = kBadRange;
  else if (XIntervals < 1)
    fault = kBadIntervals;
  else if (Dimension == 2) {
    if (m_yMax < m_yMin)
      fault = kBadRange;
    else if (YIntervals < 1)
      fault = kBadIntervals;
    else if (XIntervals > kMaxIntervals3d || YIntervals > kMaxIntervals3d)
      fault = kTooManyIntervals;
    else if (XVarName == YVarName)
      fault = kSameNames;
  }
  if (!fault) return 1;
  Tell(fault);
  return 0;
}

KPickeeView* KFunctionPlotObj::CurrentWorksheetView() const {
  KNotebookDoc* doc = GetNotebookHost()->GetActiveDocument();
  return doc ? dynamic_cast<KPickeeView*>(doc->GetCurrentWorksheetView()) : nullptr;
}

// When a name occurs twice the later line wins. The map sorts by name, so whatever is written from
// it comes out in that order.
void KFunctionPlotObj::ParseParameters(std::map<std::string, double>& out) const {
  out.clear();
  ForEachParameterLine(m_strParameters, [&out](const std::string& name, const std::string& value) {
    if (name.empty()) return;
    out[name] = std::strtod(value.c_str(), nullptr);  // a text that is no number reads as 0
  });
}

// Each line ends with CR LF because ForEachParameterLine skips a line without it.
void KFunctionPlotObj::FormatParameters(const std::map<std::string, double>& parameters) {
  m_strParameters.clear();
  for (const auto& [name, value] : parameters) m_strParameters += name + "=" + Fixed(value) + "\r\n";
}

// Gives the first of Var0, Var1 and so on that is neither a plotted variable nor a parameter in
// the list. The same settings give the same name.
std::string KFunctionPlotObj::FreeVariableName() const {
  std::set<std::string> taken = {XVarName, YVarName};
  ForEachParameterLine(m_strParameters, [&taken](const std::string& name, const std::string&) { taken.insert(name); });
  for (int i = 0;; ++i) {
    std::string name = "Var" + std::to_string(i);
    if (!taken.count(name)) return name;
  }
}

// Replaces "first empty" by real columns behind both the worksheet's used columns and those chosen
// by number. With 3 columns in use, Z at index 5 and X first empty, X becomes 6. Two passes are
// needed, since a number chosen for Z has to count before X is placed.
void KFunctionPlotObj::ResolveColumns(bool resolved[3]) {
  LONG start = m_pDataTable ? m_pDataTable->GetColumnCount() : 0;
  uint32_t* columns[3] = {&XColumn, Dimension == 2 ? &YColumn : nullptr, &ZColumn};
  for (int i = 0; i < 3; ++i) {
    resolved[i] = false;
    if (!columns[i]) continue;
    const uint32_t code = *columns[i];
    if (code <= kLastRealColumn && static_cast<LONG>(code) >= start) start = static_cast<LONG>(code) + 1;
    if (code == kFirstEmpty) resolved[i] = true;
  }
  for (int i = 0; i < 3; ++i)
    if (resolved[i]) *columns[i] = static_cast<uint32_t>(start++);
}

// Puts the "first empty" choice back, so that the next plot looks for free columns again instead
// of writing over these.
void KFunctionPlotObj::RestoreColumns(const bool resolved[3]) {
  if (resolved[0]) XColumn = kFirstEmpty;
  if (resolved[1]) YColumn = kFirstEmpty;
  if (resolved[2]) ZColumn = kFirstEmpty;
}

// Writes the parameters, then a loop over the rows that reads the variables from their columns and
// writes the result. For 101 rows, x in column 0 and the result in column 1, the loop has "x =
// cell(1,Var0)" and "cell(2,Var0) = " with the right hand side: the program counts columns and
// rows from 1.
std::string KFunctionPlotObj::ProgramText(LONG rows) const {
  std::string text;
  if (!m_strParameters.empty()) {
    std::string parameters = m_strParameters;
    while (!parameters.empty() && (parameters.back() == '\r' || parameters.back() == '\n')) parameters.pop_back();
    text += parameters + "\r\n";
  }
  const std::string loop = FreeVariableName();
  char line[512];
  std::snprintf(line, sizeof line, "for %s=1 to %ld do\r\n", loop.c_str(), static_cast<long>(rows));
  text += line;
  auto cell = [&loop](uint32_t column) {
    return function_entry::LocalCommas("cell(" + std::to_string(column + 1) + "," + loop + ")");
  };
  text += XVarName + " = " + cell(XColumn) + "\r\n";
  if (Dimension == 2) text += YVarName + " = " + cell(YColumn) + "\r\n";
  // For other curve types both coordinates are computed. The variable was read from the X column
  // before, so overwriting that cell with the computed x does no harm.
  if (CurveType == 0) {
    text += cell(ZColumn) + " = " + WithoutLineEnds(EquationRHS) + "\r\n";
  } else {
    text += cell(ZColumn) + " = " + WithoutLineEnds(YEquationRHS) + "\r\n";
    text += cell(XColumn) + " = " + WithoutLineEnds(XEquationRHS) + "\r\n";
  }
  text += "end for";
  return text;
}

// Writes the variables' columns first, because the program reads them from the worksheet. A false
// result means the data was not produced.
bool KFunctionPlotObj::GenerateData() {
  if (!m_pDataTable || !m_pTransform) return false;
  // More points than the worksheet has rows are refused before any memory
  // is taken for them.
  const long long points = static_cast<long long>(m_xPoints) * (Dimension == 2 ? m_yPoints : 1);
  LONG maxRows = 0, maxColumns = 0;
  m_pDataTable->GetMaxSize(&maxRows, &maxColumns);
  if (m_xPoints < 1 || (Dimension == 2 && m_yPoints < 1) || points > maxRows) return false;
  const LONG rows = static_cast<LONG>(points);
  std::vector<KCellValue> xs(static_cast<size_t>(rows)), ys(Dimension == 2 ? static_cast<size_t>(rows) : 0);
  for (LONG i = 0; i < m_xPoints; ++i) {
    const double x = SamplePoint(i, m_xStep, m_xMin, m_xMax, XIntervals);
    if (Dimension != 2) {
      xs[static_cast<size_t>(i)].SetNumber(x);
      continue;
    }
    for (LONG j = 0; j < m_yPoints; ++j) {
      // The second variable runs fastest. With 16 points of y, the third x (i = 2) and fourth y (j
      // = 3) lie in row 3 + 2 * 16 = 35.
      const size_t row = static_cast<size_t>(j + i * m_yPoints);
      xs[row].SetNumber(x);
      ys[row].SetNumber(SamplePoint(j, m_yStep, m_yMin, m_yMax, YIntervals));
    }
  }
  // What the variables' columns hold there goes back when the run fails: a
  // plot that fails leaves the worksheet as it was. Only a native worksheet
  // gives its cells back as they are (a workbook's come as shown values,
  // without formulas), and only its cells in use are kept: the rest of the
  // rows are emptied again in runs.
  auto* native = dynamic_cast<KWorksheetDataTable*>(m_pDataTable);
  const LONG columns[2] = {static_cast<LONG>(XColumn), static_cast<LONG>(YColumn)};
  std::vector<KCellValue> former[2];
  if (native) {
    for (int k = 0; k < (Dimension == 2 ? 2 : 1); ++k) {
      // Cells below the rows to be written are not touched, so they are not kept either.
      const LONG used = std::clamp<LONG>(m_pDataTable->GetColumnLength(columns[k]), 0, rows);
      former[k].resize(static_cast<size_t>(used));
      if (used && FAILED(m_pDataTable->GetCells(0, columns[k], former[k].data(), used))) return false;
    }
  }
  // A column not written yet takes back its own cells: nothing changes.
  auto putBack = [&] {
    constexpr LONG kRun = 65536;
    std::vector<KCellValue> empty;
    for (int k = 0; native && k < (Dimension == 2 ? 2 : 1); ++k) {
      const LONG used = static_cast<LONG>(former[k].size());
      if (used) m_pDataTable->PutCells(0, columns[k], former[k].data(), used);
      if (used < rows) empty.resize(static_cast<size_t>(std::min(kRun, rows - used)));
      for (LONG row = used; row < rows; row += kRun)
        m_pDataTable->PutCells(row, columns[k], empty.data(), std::min(kRun, rows - row));
    }
    return false;
  };
  if (FAILED(m_pDataTable->PutCells(0, columns[0], xs.data(), rows))) return putBack();
  if (Dimension == 2 && FAILED(m_pDataTable->PutCells(0, columns[1], ys.data(), rows))) return putBack();

  if (!GetNotebookHost()->GetActiveDocument()) return putBack();
  m_pTransform->SetText(ProgramText(rows).c_str());
  m_pTransform->SetTrigUnits(kUnitCodes[TrigUnit >= 0 && TrigUnit <= 2 ? TrigUnit : 0]);
  if (m_pTransform->Execute(m_pDataTable) != 0) return putBack();
  return true;
}

// A title already in use gets a number: "x column", then "x column 1", "x column 2" and on. Any
// other result ends the attempts, and a failure leaves the plot going.
void KFunctionPlotObj::TitleColumn(uint32_t column, const char* title) {
  if (!m_pDataTable || column > kLastRealColumn) return;
  HRESULT result = m_pDataTable->SetColumnTitle(static_cast<LONG>(column), title);
  for (int n = 1; result == KDT_E_NAMEUSED && n < 100000; ++n)
    result = m_pDataTable->SetColumnTitle(static_cast<LONG>(column), (std::string(title) + " " + std::to_string(n)).c_str());
}

// Returns 0 when done, 1 when the graph's worksheet is not the current one, 2 when the data could
// not be generated, and 3 when the settings, document or worksheet do not allow a plot or the
// graph has the wrong dimension.
int KFunctionPlotObj::Plot() {
  m_bDimensionRefused = false;
  if (!Validate()) return 3;
  // The former state is noted once. After a successful plot the pause stays until SaveEquation or
  // the destructor ends it.
  if (CRecorder* recorder = GetActiveRecorder(); recorder && !m_bPausedRecorder) {
    m_nFormerPause = recorder->m_bPaused;
    recorder->m_bPaused = 1;
    m_bPausedRecorder = true;
  }
  if (!GetNotebookHost()->GetActiveDocument()) return 3;
  KPickeeView* current = CurrentWorksheetView();
  const bool hasGraph = HasGraph();
  // A graph takes its data from its own worksheet, so that one has to be current. Without a graph,
  // and if none is to be added to, the current worksheet takes the data.
  if (hasGraph) {
    if (!m_pDataView || m_pDataView != current) return 1;
  } else if (!AddToGraph && current) {
    m_pDataView = current;
  }
  if (!m_pDataView) return 3;
  if (hasGraph) m_hAddGraph = GetTargetGraph();
  m_pDataTable = m_pDataView->GetDataTable();
  if (!m_pDataTable) return 3;

  bool resolved[3];
  ResolveColumns(resolved);
  {
    // The columns written and titled are one undo step of the worksheet.
    auto* sheet = dynamic_cast<KWorksheetDataTable*>(m_pDataTable);
    vennora::eval::GridUndoStep step(sheet ? sheet->Access().m_hGridWindow : nullptr, kUndoText);
    if (!GenerateData()) {
      step.Discard();
      RestoreColumns(resolved);
      return 2;
    }
    TitleColumn(XColumn, kXColumnTitle);
    if (Dimension == 2) {
      TitleColumn(YColumn, kYColumnTitle);
      TitleColumn(ZColumn, kZColumnTitle);
    } else {
      // With one variable the results still lie in ZColumn, but for the user they are the y
      // values.
      TitleColumn(ZColumn, kYColumnTitle);
    }
  }

  // The data is written by now and stays. Adding to the graph is dropped, a new graph is still
  // built if asked for, and the result is 3.
  if (AddToGraph && !IsGraphDimensionCompatible()) {
    AddToGraph = 0;
    m_bDimensionRefused = true;
  }
  if (AddToGraph) BuildGraph(1, Dimension == 2);
  if (CreateGraph) BuildGraph(0, Dimension == 2);
  // Waits until the graphs are built, so that the column members hold real numbers while
  // BuildGraph runs.
  RestoreColumns(resolved);
  if (m_bDimensionRefused && m_bPausedRecorder) {
    if (CRecorder* recorder = GetActiveRecorder()) recorder->m_bPaused = m_nFormerPause;
    m_bPausedRecorder = false;
  }
  return m_bDimensionRefused ? 3 : 0;
}

// Compiles the equation for the root finder as a function with a free name. For a*x with a = 2 the
// text is "x=0", "a=2" and "Var0=a*x". Returns 0 without a finder or when the text does not
// compile.
int KFunctionPlotObj::PrepareSolver(int) {
  if (!m_pRootFinder) return 0;
  KRootFinder& finder = *m_pRootFinder;
  const std::string function = FreeVariableName();
  finder.m_functionName = function;
  if (Dimension == 2)
    finder.SetVariableNames(XVarName, YVarName);
  else
    finder.SetVariableName(XVarName);
  finder.SetTrigUnits(kUnitCodes[TrigUnit >= 0 && TrigUnit <= 2 ? TrigUnit : 0]);
  // The variables and parameters exist before the equation refers to them.
  std::string text = XVarName + "=0\r\n";
  if (Dimension == 2) text += YVarName + "=0\r\n";
  std::map<std::string, double> parameters;
  ParseParameters(parameters);
  for (const auto& [name, value] : parameters) text += name + "=" + Fixed(value) + "\r\n";
  text += function + "=" + WithoutLineEnds(EquationRHS);
  if (!finder.Compile(text.c_str(), 0)) return 0;
  // The text carried the values as formatted by Fixed; this hands the finder the numbers
  // themselves.
  for (const auto& [name, value] : parameters) finder.SetVariable(name.c_str(), value);
  return 1;
}

// Records the plot as a script: the equation is opened first, the settings follow and Plot comes
// last, so that on playback the settings are in place when it runs. The object is declared once,
// at the first recording.
void KFunctionPlotObj::RecordPlot(CRecorder* recorder) {
  if (!recorder) return;
  std::string object = kObject;
  if (m_bDeclarePending) {
    recorder->DeclareObject(object);
    recorder->RecordSetObject(object, std::string(HasGraph() ? "ActiveDocument.CurrentPageItem"
                                                             : "ActiveDocument.CurrentDataItem") +
                                          "." + kObject);
    m_bDeclarePending = 0;
  }
  recorder->RecordMethod(object, "ChangeNotebook", m_strLibraryPath, true);
  recorder->RecordMethod(object, "SetSection", m_strSection, true);
  recorder->RecordMethod(object, "Open", m_strEquation, true);
  // The script counts the result as a dimension too: one variable is recorded as 2, two as 3.
  recorder->RecordSetInt(object, "Dimension", Dimension + 1);
  recorder->RecordSet(object, "EquationRHS", EquationRHS, true);
  recorder->RecordSet(object, "XVarName", XVarName, true);
  recorder->RecordSet(object, "YVarName", YVarName, true);
  recorder->RecordMethodWithTwoArgs(object, "XRange", GetXRangeText(false), false, GetXRangeText(true), false);
  recorder->RecordMethodWithTwoArgs(object, "YRange", GetYRangeText(false), false, GetYRangeText(true), false);
  recorder->RecordSetInt(object, "XIntervals", XIntervals);
  recorder->RecordSetInt(object, "YIntervals", YIntervals);
  recorder->RecordSetInt(object, "AddToGraph", AddToGraph);
  recorder->RecordSetInt(object, "CreateGraph", CreateGraph);
  std::map<std::string, double> parameters;
  ParseParameters(parameters);
  for (const auto& [name, value] : parameters)
    recorder->RecordMethodWithTwoArgs(object, "SetParameter", name, true, Fixed(value), false);
  // Script columns count from 1, which leaves 0 to stand for the first empty column.
  auto oneBased = [](uint32_t code) { return code == kFirstEmpty ? 0 : static_cast<LONG>(code) + 1; };
  recorder->RecordSetInt(object, "XColumn", oneBased(XColumn));
  if (Dimension == 2) {
    recorder->RecordSetInt(object, "YColumn", oneBased(YColumn));
    recorder->RecordSetInt(object, "ZColumn", oneBased(ZColumn));
  } else {
    // With one variable the script's y column is the model's ZColumn, in line with the title Plot
    // gives it.
    recorder->RecordSetInt(object, "YColumn", oneBased(ZColumn));
  }
  recorder->RecordSetInt(object, "TrigUnit", TrigUnit);
  recorder->RecordMember(object, "Plot");
}
