// KFunctionPlotObj: one equation to plot. A right-hand side in the transform
// language of one or two independent variables, their ranges and sampling
// intervals, parameter values, the worksheet columns the points go to and
// the graph choices. Plot samples the equation into the columns by writing
// a transform program and running it (KUserDefinedTransform), titles the
// columns and puts them on a graph: a plot added to the graph the user
// selected on the page the object was opened over, or a new graph page.
// PrepareSolver readies the root finder for evaluating and solving.
//
// The equations come from a regression library notebook: the binding (open,
// select, load, save) keeps the plot settings as annotations in the
// equation's sections ("{{prevmin: 0}}" and so on behind the comment
// character), through the model's own curve-fit engine handle.
//
// The Plot Equation sheet and the automation PlotEquation object drive one
// each; the object works without a window. Graphs are made through the
// builder the program installs (SetFunctionGraphBuilder); without one the
// points are still written.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engines/page/page.h"
#include "platform/afx/afxwin.h"

class CRecorder;
class KDataTable;
class KFitDocItem;
class KFitEquationLibrary;
class KFitGuruHost;
class KGraphPage;
class KNotebookDoc;
class KPageClientItemView;
class KPickeeView;
class KRecentLibraryList;
class KRootFinder;
class KUserDefinedTransform;
namespace vennora::curvefit {
struct CfEngine;
}

// What the graph output hands the graph builder: the plot's columns (codes
// from row 0 to the end) with its data format and style, the angular unit
// code and the two angle values of a polar plot, and the graph to plot into
// (0: a new graph on the page).
struct KFunctionGraphRequest {
  std::vector<uint32_t> columns;
  LONG dataFormat = 3;
  LONG style = 201;
  LONG angularUnits = 0;
  double startAngle = 0.0, endAngle = 0.0;
  PAGEHANDLE targetGraph = 0;
  KPickeeView* dataView = nullptr;  // the worksheet view the columns are on
};

// The program's graph builder. Build answers the graph built or plotted
// into (the caller's wrapper; a new graph is not yet inserted into the
// page), or null.
class KFunctionGraphBuilder {
 public:
  virtual ~KFunctionGraphBuilder() = default;
  virtual class KGraphGraph* Build(KDataTable* table, KGraphPage& page, const KFunctionGraphRequest& request) = 0;
};
void SetFunctionGraphBuilder(KFunctionGraphBuilder* builder);
KFunctionGraphBuilder* GetFunctionGraphBuilder();

// Where the model opens libraries (the application's library document by
// the program's host); the curve-fit guru's default host when none is set.
void SetFunctionPlotLibraryHost(KFitGuruHost* host);

// Asks the name of an equation saved under a new name (Add As) on the
// standard library; false when cancelled. Without one the Add Equation
// dialog asks.
using KAskEquationName = bool (*)(KFitEquationLibrary* library, std::string& name);
void SetAskEquationName(KAskEquationName ask);

class KFunctionPlotObj {
 public:
  // The code of "the first empty column".
  static constexpr uint32_t kFirstEmpty = 0x0FFFFFFD;
  static constexpr LONG kUnitCodes[3] = {314, 90, 100};

  // Over the window the object was opened from: a worksheet or graph-page
  // view (its data view is where the points go), or none.
  explicit KFunctionPlotObj(CView* owner);
  virtual ~KFunctionPlotObj();
  KFunctionPlotObj(const KFunctionPlotObj&) = delete;
  KFunctionPlotObj& operator=(const KFunctionPlotObj&) = delete;

  void Init();
  BOOL HasGraph();

  void SetXVariableName(const std::string& name) { XVarName = name; }
  void SetYVariableName(const std::string& name) { YVarName = name; }
  void SetXRange(double minimum, double maximum) { m_xMin = minimum, m_xMax = maximum; }
  void SetYRange(double minimum, double maximum) { m_yMin = minimum, m_yMax = maximum; }
  void SetXIntervals(LONG n);
  void SetYIntervals(LONG n);
  std::string GetXRangeText(bool maximum) const;
  std::string GetYRangeText(bool maximum) const;
  double GetXMin() const { return m_xMin; }
  double GetXMax() const { return m_xMax; }
  double GetYMin() const { return m_yMin; }
  double GetYMax() const { return m_yMax; }
  double GetXStep() const { return m_xStep; }
  LONG GetXPoints() const { return m_xPoints; }
  LONG GetYPoints() const { return m_yPoints; }

  // 1 valid; 0 after its message.
  int Validate();
  // 0 done; 1 the current worksheet is not the graph's; 2 the data could
  // not be made; 3 not valid, no worksheet, or the target graph refused the
  // plot for its dimension (WasDimensionRefused).
  int Plot();
  bool WasDimensionRefused() const { return m_bDimensionRefused; }
  // 1 when the root finder has the equation; 0 when it does not compile.
  int PrepareSolver(int ignored);
  KRootFinder* GetRootFinder() const { return m_pRootFinder.get(); }
  void RecordPlot(CRecorder* recorder);

  void ParseParameters(std::map<std::string, double>& out) const;
  void FormatParameters(const std::map<std::string, double>& parameters);

  // --- Graph output ----------------------------------------------------------
  PAGEHANDLE GetTargetGraph();
  PAGEHANDLE GetTargetPlot(bool firstPlot);
  // 2 a two-dimensional target, 3 three-dimensional, 0 none.
  int CheckGraphType();
  BOOL IsGraphDimensionCompatible();
  void Create2DGraph(int add);
  void Create3DGraph(int add);
  void TakeRangeFromGraph();
  KPageClientItemView* GetGraphView() const { return m_pGraphView; }
  // The graph page this object made (its item), or null.
  class KPageClientItem* GetMadePage() const { return m_pMadePage; }
  PAGEHANDLE GetGraphToAddTo() const { return m_hAddGraph; }
  int GetMadeDimension() const { return m_nMadeDimension; }
  // The view closes: the model forgets it (and a page it made without a
  // graph of its own).
  void ForgetGraphView() { m_pGraphView = nullptr; }
  void ForgetMadePage();
  // Forgets the page this object made when `view` shows it: the page is
  // closing (only pointers are compared, the page may be half torn down).
  void OnViewClosing(CView* view);
  KPickeeView* GetDataView() const { return m_pDataView; }
  void ForgetDataView() { m_pDataView = nullptr, m_pDataTable = nullptr; }

  // --- Library binding ------------------------------------------------------
  int OpenLibrary(const char* path, int flag);
  int ChangeLibrary(const char* path);
  int OpenEquation(const char* libraryPath, const char* name);
  int SelectEquation(const char* name, const char* section);
  void SetCurrentEquation(KFitDocItem* item);
  void LoadEquationText();
  int IsProtectedEquation();
  int LoadFromEquation();
  void WriteSections();
  // Parses the engine's text after WriteSections: 0 when it is a plottable
  // equation (one without parameters, or with parameters it does not use,
  // included), else the engine's error.
  int ParseWrittenSections();
  int CreateEquation();
  int CreateEquationItem(const std::string& name);
  int AskNewEquationName(std::string& name);
  // 0 done, 1 busy or not parsed, 2 library or item failure, 3 not valid or
  // cancelled.
  int SaveEquation(int addAs);
  int SaveEquationAs(const std::string& name, const std::string& section);
  KNotebookDoc* GetLibraryDocument() const;
  KFitEquationLibrary* GetLibrary() const { return m_pLibrary.get(); }
  // The library goes away (its notebook closed by someone else).
  void ReleaseLibrary();
  KFitDocItem* GetCurrentItem() const { return m_pItem; }
  const std::string& GetSectionName() const { return m_strSection; }
  const std::string& GetEquationName() const { return m_strEquation; }
  const std::string& GetLibraryPath() const { return m_strLibraryPath; }
  const std::string& GetStandardLibraryPath() const { return m_strStandardPath; }
  const std::string& GetParameterHint() const { return m_strParameterHint; }
  vennora::curvefit::CfEngine* GetEngine() const { return m_pEngine; }

  // The first "Var%d" that is no parameter or variable name.
  std::string FreeVariableName() const;

  LONG Dimension = 1;
  std::string m_strParameters;
  LONG AddToGraph = 0;
  LONG CreateGraph = 1;
  LONG TrigUnit = 0;
  std::string EquationRHS = "x";
  LONG XIntervals = 100;
  LONG YIntervals = 100;
  std::string m_strParameterHint;
  LONG m_bDeclarePending = 1;
  std::string XEquationRHS;
  std::string YEquationRHS;
  LONG CurveType = 0;
  LONG CoordSystem = 0;
  std::string XVarName = "x";
  std::string YVarName;
  uint32_t XColumn = kFirstEmpty;
  uint32_t YColumn = kFirstEmpty;
  uint32_t ZColumn = kFirstEmpty;

 private:
  KPickeeView* CurrentWorksheetView() const;
  void ResolveColumns(bool resolved[3]);
  void RestoreColumns(const bool resolved[3]);
  bool GenerateData();
  std::string ProgramText(LONG rows) const;
  void TitleColumn(uint32_t column, const char* title);
  void BuildGraph(int add, bool threeD);
  void CreateEngine();
  void OpenRecentLibrary();
  void StoreEngineText(KFitDocItem* item);
  std::string DependentName() const;
  std::string EquationSectionText();
  std::string VariablesSectionText();
  std::string ParametersSectionText();
  void ReadParameterValues();
  int ReadVariableSettings(std::vector<std::string>& names, std::vector<double>& mins, std::vector<double>& maxs,
                           std::vector<LONG>& intervals);
  std::string CommentChars() const;

  double m_xMin = 0.0, m_yMin = 0.0, m_xMax = 5.0, m_yMax = 5.0;
  double m_xStep = 0.05, m_yStep = 0.05;
  LONG m_xPoints = 101, m_yPoints = 101;
  int m_nMadeDimension = 0;
  bool m_bDimensionRefused = false;

  std::unique_ptr<KUserDefinedTransform> m_pTransform;
  std::unique_ptr<KRootFinder> m_pRootFinder;
  vennora::curvefit::CfEngine* m_pEngine = nullptr;
  std::unique_ptr<KRecentLibraryList> m_pRecent;

  KPickeeView* m_pDataView = nullptr;
  KDataTable* m_pDataTable = nullptr;
  KPageClientItemView* m_pGraphView = nullptr;
  PAGEHANDLE m_hAddGraph = 0;
  class KPageClientItem* m_pMadePage = nullptr;

  std::unique_ptr<KFitEquationLibrary> m_pLibrary;
  KFitDocItem* m_pItem = nullptr;
  std::string m_strSection;
  std::string m_strEquation;
  std::string m_strLibraryPath;
  std::string m_strStandardPath;
  bool m_bPausedRecorder = false;
  BYTE m_nFormerPause = 0;
};
