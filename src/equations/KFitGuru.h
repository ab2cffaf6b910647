// The Regression Wizard's strategy object ("guru"): it keeps the user's
// choices page by page, binds the equation's variables to worksheet columns,
// runs the fit in the curve-fit engine and answers what the wizard dialog
// shows. It needs no window: the dialog is a thin layer that asks it which
// page comes next, what each page shows and whether Finish may run, and a
// test can walk the pages by calling the same operations.
//
// Pages: 18 library, 19 equation, 14 variables, 15 fit, 16 results, 17 graph,
// 4 curve data columns. Column sets: 0 library list, 1 variables, 2 results,
// 3 graph, 4 curve data columns.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engines/curvefit/curvefit.h"
#include "equations/KFitDocItem.h"
#include "equations/KFitSettings.h"
#include "equations/KFitVariables.h"

class CDIB;
class CView;
class KDataTable;
class KFitDocItem;
class KNotebookDoc;
class KRegressionStatistics;

// One equation library: sections (categories) of named equation texts.
class KFitEquationLibrary {
 public:
  virtual ~KFitEquationLibrary() = default;
  virtual std::string GetPath() const = 0;
  virtual std::vector<std::string> GetCategories() const = 0;
  virtual std::vector<std::string> GetEquations(const std::string& category) const = 0;
  virtual bool GetEquationText(const std::string& category, const std::string& name, std::string* text) const = 0;
  // Libraries kept in notebooks answer these with their equation items.
  virtual KFitDocItem* FindEquationItem(const std::string& name, const std::string& section) { return nullptr; }
  virtual KFitDocItem* CreateEquationItem(const std::string& name) { return nullptr; }
  virtual KNotebookDoc* GetDocument() const { return nullptr; }
  // The standard library (edits outside "User-Defined" are not kept).
  virtual bool IsStandard() const { return false; }
  virtual bool Save() { return false; }
  virtual bool SaveAs(const std::string& path) { return false; }
};

// A library read from the engine's plain-text library format (the standard
// library's source), for use until equation items live in notebooks.
class KTextEquationLibrary : public KFitEquationLibrary {
 public:
  // False when the file cannot be read or holds no equation.
  bool Load(const std::string& path);
  bool LoadText(const std::string& path, std::string_view text);
  std::string GetPath() const override { return m_strPath; }
  std::vector<std::string> GetCategories() const override;
  std::vector<std::string> GetEquations(const std::string& category) const override;
  bool GetEquationText(const std::string& category, const std::string& name, std::string* text) const override;

 private:
  struct Entry {
    std::string category, name, text;
  };
  std::string m_strPath;
  std::vector<Entry> m_entries;
};

// What the program around the guru does for it: the main window, the
// library's busy mark and the finish of the worksheet view. Every call does
// nothing until the pieces that own them are joined in.
class KFitGuruHost {
 public:
  virtual ~KFitGuruHost() = default;
  virtual void EnableMainWindow(bool enable) {}
  virtual void SetLibraryBusy(bool busy) {}
  // The worksheet view's finish: result columns, report, equation item and
  // graph (KFitGuru::WriteResults by default). Answers whether it ran.
  virtual bool FinishResults(class KFitGuru& guru);
  // The statistics report of the fit into `notebook`: the installed report
  // writer under the wait cursor (nothing while none is installed or
  // without a notebook).
  virtual void WriteRegressionReport(class KFitGuru& guru, KNotebookDoc* notebook, KRegressionStatistics& statistics,
                                     const std::string& boundText);
  // The fitted graph, until its writer comes.
  // The fitted graph and curve (KFitGuru::MakeResultGraph by default).
  virtual void MakeResultGraph(class KFitGuru& guru);
  // The notebook the report and a new equation item go into: the notebook
  // host's active notebook, or null.
  virtual KNotebookDoc* GetActiveNotebook();
  // Opens a library (an empty path: the standard library) for the guru,
  // null after its message. The notebook library by default.
  virtual std::unique_ptr<KFitEquationLibrary> OpenEquationLibrary(const std::string& path, bool visible);
};

// The regression report writer the program joins in at start-up (the
// report subsystem's WriteRegressionReport): it makes a report item of the
// notebook and answers its insertion's result, 0 when none was made.
using KRegressionReportWriter = int (*)(KNotebookDoc* notebook, KRegressionStatistics& statistics,
                                        const std::string& equationText);
void SetRegressionReportWriter(KRegressionReportWriter writer);
KRegressionReportWriter GetRegressionReportWriter();

class KFitGuru : public KFitItemWatcher {
 public:
  enum Page : int {
    kPageCurveColumns = 4,
    kPageVariables = 14,
    kPageFit = 15,
    kPageResults = 16,
    kPageGraph = 17,
    kPageLibrary = 18,
    kPageEquation = 19,
  };
  enum ColumnSetNumber : int {
    kSetLibrary = 0,
    kSetVariables = 1,
    kSetResults = 2,
    kSetGraph = 3,
    kSetCurveColumns = 4,
    kSetOther = 6,
  };
  // Checks of the results and graph sets.
  enum ResultCheck : int { kCheckParameters = 0, kCheckPredicted, kCheckResiduals, kCheckReport, kCheckAddEquation };
  enum GraphCheck : int { kCheckAddPlot = 0, kCheckCreateGraph, kCheckExtendToAxes };

  struct ColumnSet {
    std::vector<int32_t> firstRows;
    std::vector<int32_t> lastRows;
    std::vector<uint32_t> codes;
    std::vector<std::string> labels;
    std::vector<unsigned> checks;
    void Clear() { *this = ColumnSet(); }
  };

  KFitGuru(vennora::curvefit::CfEngine* engine, KFitGuruHost* host = nullptr);
  ~KFitGuru() override;
  KFitGuru(const KFitGuru&) = delete;
  KFitGuru& operator=(const KFitGuru&) = delete;

  // Start-up: empties the engine's text, restores the dataset type, and
  // opens the library's last or first equation (page 19), else page 18.
  // Without a library, as Init().
  void Init(KFitEquationLibrary* library);
  // Start-up without a given library: the recent libraries are opened in
  // turn until one opens (an entry that fails leaves the list; an empty one
  // stands for the standard library and is tried once); without a list the
  // standard library. Page 19 when an equation is then current, else 18.
  void Init();
  // Start-up from an equation item opened in a notebook: that notebook is
  // the library and the item the equation (page 14).
  void Init(KFitDocItem* item);

  // Identity.
  int GetKind() const { return 4; }
  std::string GetTitle() const { return "Regression Wizard"; }
  int GetSelectionPattern() const;

  // The worksheet the wizard works on (null: no data view). The engine reads
  // its columns from it while bound.
  void SwitchDataView(KDataTable* table);
  KDataTable* GetDataTable() const { return m_pDataTable; }
  // Whether the wizard follows a graph page (its page view).
  void SetPageView(bool has) { m_bPageView = has; }
  bool HasPageView() const { return m_bPageView; }
  // The views the wizard works over (borrowed, null: none): the worksheet
  // view the data come from and the graph page view it was opened over.
  // The graph builder reaches the notebook and the page through them.
  void SetViews(CView* data, CView* page) {
    m_pDataView = data;
    m_pPageView = page;
    m_bPageView = page != nullptr;
  }
  CView* GetDataView() const { return m_pDataView; }
  CView* GetPageView() const { return m_pPageView; }

  // Library and equation.
  KFitEquationLibrary* GetLibrary() const { return m_pLibrary; }
  // Loads the named equation into the engine; empty names clear the choice.
  // In a notebook library the equation item becomes current.
  bool SelectEquation(const std::string& category, const std::string& name);
  // Opens a library through the host (empty: the standard library); the
  // guru owns it. False when it does not open (the former one stays).
  bool OpenLibrary(const std::string& path, bool visible = false);
  // Forgets the equation (stored into its item first) and the library.
  void CloseLibrary();
  const std::string& GetLibraryPath() const { return m_strLibraryPath; }
  // "Browse": a file-open dialog for a library; the library opened goes to
  // the recent list and the front of set 0.
  bool BrowseLibrary();
  // "&Save": stores a modified text into the current item and saves the
  // library. "Save &As...": the same under a new path.
  bool SaveLibrary();
  bool SaveLibraryAs(const std::string& path);
  // "Standard Function Library" for the standard library, else the recent
  // list's display name.
  std::string GetLibraryDisplayName(const std::string& path) const;
  std::string FindLibraryPath(const std::string& displayName) const;
  // Set 0 from the recent list: the labels the library combo box shows.
  std::vector<std::string> FillLibraryCombo();
  // The section names of the library's equations, and one section's equations.
  std::vector<std::string> FillCategoryCombo();
  std::vector<std::string> GetCategoryEquations() const;
  void OnCategorySelected(const std::string& category);
  KFitDocItem* GetEquationItem();
  void SetEquationItem(KFitDocItem* item);
  // A new equation item of the library with the engine's text.
  bool CreateEquationItem(const std::string& name);
  void LoadEquationItem();
  void StoreEquationItem();
  // At Finish: the fitted values as "{{previous: v}}" in each parameter's
  // comment of the Initial Parameters section.
  void AnnotatePrevious();
  // Whether the edit dialog shows the current equation read-only: an
  // equation of the standard library outside "User-Defined" while
  // "EditStandardLibrary" is 0.
  bool LockStandardEquation() const;
  void SetOpenedByAutomation(bool opened) { m_bOpenedByAutomation = opened; }
  // The current item's picture for the page: the equation's on page 19, on
  // page 14 the variable diagram of role p. False when there is none.
  bool SelectPicture(CDIB& dib, int p);
  // An equation item the user opened while the wizard is open: its notebook
  // becomes the library (and goes to the recent list) and the item the
  // equation. True when the equation changed.
  bool OnItemOpened(KFitDocItem* item);
  // A notebook closing or gone: the guru lets go of it when it is the
  // library (a destroyed one's item is closed without saving). True when it
  // was the library.
  bool OnNotebookClosing(KNotebookDoc* notebook);
  bool OnNotebookDestroyed(KNotebookDoc* notebook);
  // KFitItemWatcher
  void OnItemDeleted(KFitDocItem* item) override;
  void OnItemDestroyed(KFitDocItem* item) override;
  bool OpenFirstEquation();
  bool RestoreLastEquation();

  // Editing, from the wizard's buttons. EditEquation shows the edit dialog
  // on the current equation (mode 1 offers "&Run"); insisting, an OK needs
  // a text that parses and has a dependent variable. Answers 0 edited, 1
  // closed with Run, 2 cancelled or refused (the item's text comes back).
  int EditEquation(int mode, bool insist);
  // "Ne&w...": an empty equation in the edit dialog until it parses; it
  // becomes a new item of the library under the name given.
  void NewEquation();
  // "&Edit Code...": edits; Run fits with the variables of the code.
  void OnEditCode();
  // "&Options...": the options dialog on page 14, a new equation on page 19.
  void ShowOptions();
  // "&View Constraints...": the constraints and their state after the fit.
  void ShowConstraints();
  // "&Open" on the library page: the library's window to the top, or the
  // library opened again with a window and its equation chosen again.
  void ShowLibrary();
  // Page 14 or 19: the From Code type, then the fit page; back to where it
  // began when the fit page is refused.
  bool FitWithCodeVariables();
  // The window showing the guru's pages; without one the guru moves itself.
  void SetFitWizard(class KFitWizard* wizard) { m_pWizard = wizard; }
  class KFitWizard* GetFitWizard() const { return m_pWizard; }
  KRecentLibraryList& GetRecentLibraries() { return m_recent; }
  // The path heads the recent list and its name the library combo's entries.
  void AddLibraryToRecent(const std::string& path);
  void RemoveLibraryFromRecent(const std::string& path) { m_recent.Remove(path); }
  const std::string& GetEquationName() const { return m_strEquation; }
  const std::string& GetCategory() const { return m_strSection; }

  // Column sets.
  void SelectColumnSet(int n);
  int GetColumnSetNumber() const { return m_nColumnSet; }
  ColumnSet& CurrentSet() { return m_sets[static_cast<size_t>(m_nColumnSet)]; }
  // Set n as it stands (empty when it was never made).
  const ColumnSet& Set(int n) const;
  bool IsChecked(int i) const;
  void SetCheck(int i, unsigned value);
  uint32_t GetColumnCode(int i) const;
  void SetColumnCode(int i, uint32_t code);
  // Role i (at most one past the last) gets the code over the whole column;
  // an empty label makes the role name followed by the column's title.
  bool AssignColumn(int i, uint32_t code, const std::string& label = {});
  bool IsCheckedInSet(int set, int i);
  // -1 First Empty, -2 none (or the given check off, or a column still to be
  // made), else the column index.
  long GetAssignedColumn(int set, int check, int role);
  int CountAssignedVariables();
  // The wizard's text for a column (KFitWizard::GetColumnTitle while a
  // wizard shows the guru, else the plain title).
  std::string GetColumnTitle(uint32_t code) const;
  // "First Empty", nothing for a column still to be made, the column's
  // title, or "Column %d" for untitled columns.
  std::string GetPlainColumnTitle(uint32_t code) const;
  // Only with the From Code type: the column as the equation's code names
  // it, col("title"), or col(n) counted from 1 when it has no title.
  bool FormatCodeColumnReference(std::string* out, KDataTable* table, uint32_t column) const;

  // Dataset types and roles.
  int GetDatasetTypeIndex() const { return m_nDatasetType; }
  int QueryDatasetTypeIndex() const { return GetDatasetTypeIndex(); }
  int GetDatasetFormat() const { return kCurveFitDatasetTypes[m_nDatasetType].format; }
  void RestoreDatasetType();
  void SetDatasetTypeIndex(int index);
  void ValidateDatasetType();
  // The rows a type combo box lists, in order.
  std::vector<int> ListDatasetTypes();
  int GetDimension() const;
  KFitVariableNames GetVariableNames() const;
  std::string GetRoleName(int p);
  std::string GetVariablePrompt(int p) const;
  int GetMinColumns();
  int GetMaxColumns();
  // Spreads a worksheet selection (columns from anchor to end) over the
  // variables roles from firstRole on, by the type's pattern; nextRole (when
  // given) receives the role after the last one filled.
  bool TakeSheetSelection(int firstRole, long anchorColumn, long endColumn, int* nextRole = nullptr);
  void ReadVariablesFromCode();
  void TrimVariableRoles();
  // The dataset type of a plot by its data format and graph style; false
  // (index 12) for formats no type fits.
  static bool DatasetTypeFromPlot(int format, int style, int* index);
  // Whether the plot the followed graph page aims at can take the fit (it
  // is read into `source`, its dataset type into `index` when asked).
  bool CanAddToCurrentGraph(struct KFitPlotSource* source, int* index = nullptr);
  // Started from a graph page: the aimed plot's type and columns become the
  // variables set's. False (nothing changed) when the plot cannot take the
  // fit or its format names no columns.
  bool ReadPlotDataSource();

  // Binding.
  bool WriteVariableDefinitions(std::string& variables);
  bool HasDependentVariables() const;
  std::string GetBoundEquationText(bool whole);

  // Page flow.
  int GetPage() const { return m_nPage; }
  int GetPageLayout(int page) const;
  static int ColumnSetOfPage(int page);
  int NextPage();
  int PreviousPage() const;
  bool CanFinish();
  // Finish from the equation page: an equation with dependent variables and
  // the graph page's plot, or a worksheet selection of enough columns.
  bool EquationPageCanFinish();
  int PreparePage(int target);
  void OnPageChanged(int page);
  // What the dialog does to move: prepares the page and, when it is
  // accepted, commits the move. False when the guru refused it.
  bool GoToPage(int page);
  bool AdvanceToFinish();
  // The wizard's Finish: walks forward, records the result options, saves
  // the settings, makes First Empty columns real and hands over to the host.
  bool Finish();
  bool CanCancel();
  std::string GetPageTitle(int argument = 0);
  std::vector<std::string> GetPrompts() const;
  std::string GetInstruction();
  // The page's picture (a bitmap resource shown in the button colours): 497
  // on the equation and variables pages, 496 on the results and curve
  // columns pages, on the graph page 498, or 499 when asked with a nonzero
  // argument; 0 for none.
  UINT GetPageBitmap(int argument = 0) const;
  int GetHelpTopic() const;
  bool IsFirstButtonEnabled() const;
  bool IsSecondButtonEnabled() const;
  bool IsThirdButtonEnabled() const;
  bool IsFourthButtonEnabled() const;
  bool IsColumnListEnabled() const;
  bool IsSecondComboEnabled() const;
  bool TakesInitialSelection() const;

  // The fit.
  bool RunFit();
  int GetFitError() const;
  int GetFirstStatus() const;
  // A fit ran and its first status is 0, 3 or 4 (not attempted, converged).
  bool FitEndedWell() const;
  std::string GetFitStatusText() const;
  std::string GetParameterTable();
  double GetRSquare() const;
  double GetNorm() const;
  vennora::curvefit::CfFitContext* GetFitContext() const { return m_pContext; }
  const std::string& GetBoundVariables() const { return m_strBoundVariables; }

  // Results choices.
  bool InitResultColumns();
  bool InitGraphOptions();
  bool InitEquationPlotColumns(bool three);
  void ClearResultColumnSets();
  void AssignFirstEmptyColumns();
  bool IsReportChecked() { return IsCheckedInSet(kSetResults, kCheckReport); }
  bool IsAddEquationChecked() { return IsCheckedInSet(kSetResults, kCheckAddEquation); }

  // The fitted graph (the last step of the finish). The add-plot check
  // needs a page view (the wizard has none yet) and a data view, the
  // create-graph check a data view, both a fit of dimension 2 or 3.
  bool IsAddPlotChecked();
  bool IsCreateGraphChecked();
  bool IsExtendToAxesChecked() { return IsCheckedInSet(kSetGraph, kCheckExtendToAxes); }
  // The graphs asked for through the installed graph builder, then the
  // curve's columns; true when what was asked succeeded.
  bool MakeResultGraph();
  // The curve's x column (and y column for a surface) of set 4 filled over
  // the bounds (the missing value or an infinity: the data's range), and
  // the equation evaluated on them with the fitted values into the value
  // column. The equation's text reads the same afterwards.
  bool ComputeFittedCurve(double xStart, double xEnd, double yStart, double yEnd);
  bool FillCurveGrid2d(KDataTable* table, double xStart, double xEnd);
  bool FillCurveGrid3d(KDataTable* table, double xStart, double xEnd, double yStart, double yEnd);
  bool EvaluateCurve(KDataTable* table);
  // The curve's range (automation sets it; missing values: the data's).
  void SetFitGraphDataRange(double xStart, double xEnd, double yStart, double yEnd);
  // The axes of the plot the graph page aims at, when the graph side knows
  // them (null: none).
  void SetCurveAxes(class KCurveAxis* x, class KCurveAxis* y) {
    m_pCurveAxes[0] = x;
    m_pCurveAxes[1] = y;
  }
  // The graph "Add curve to" adds to: -1 without a page view; the chosen
  // one, else the page's current graph (the graph builder's answer).
  int GetAddPlotGraphIndex() const;
  void SetAddPlotGraphIndex(int index) { m_nAddPlotGraph = index; }
  // The names of the page's graphs ("Add curve to"), from the graph builder.
  std::vector<std::string> ListGraphs();
  // From Code: the variables set's texts (after their ':') turned into a
  // dataset type and the set's columns (whole columns). Only with the
  // variables set current and the From Code type in `index`; true with the
  // type's index in `index`, false (nothing changed) when the texts name no
  // type.
  bool ResolveCodeDataset(int& index);
  // The curve range automation set (missing values: the data's).
  void GetFitGraphDataRange(double bounds[4]) const;

  // Results (the view's finish calls WriteResults).
  // Result columns, report, a new equation item in `notebook` when asked,
  // the graph. False when the columns could not be written.
  bool WriteResults(KNotebookDoc* notebook);
  // Parameters, predicted values and residuals into the chosen columns of
  // the data table; messages 587 and 588 before anything is written.
  bool WriteResultColumns();
  // Titles a column with the title up to its first ':', adding " 1", " 2"...
  // while another column has it; 0, or the table's error. Tables that are
  // not native worksheets keep no titles (0).
  HRESULT SetUniqueColumnTitle(uint32_t code, const std::string& title, KDataTable* table);
  // The statistics of the last fit, built on first use; null when they
  // cannot be.
  KRegressionStatistics* GetStatistics();
  bool ComputeStatistics();
  // The fitted values into the equation's Initial Parameters section.
  void WriteParameterValues();

  // Settings.
  void SaveSettings();
  bool WriteColumnSetting(const char* key, int role);
  uint32_t ReadColumnSetting(const char* key, int role, const std::string& label);

  // Recording.
  void RecordFit();
  void RecordVariableAssignments();
  void RecordResultOptions();
  const std::string& GetFitObjectName() const { return m_strFitObject; }

  vennora::curvefit::CfEngine* GetEngine() const { return m_pEngine; }

 private:
  std::string CommentChars() const;
  std::vector<KVariableBinding> BindingsOrEmpty(bool* ok);
  std::string BindingName(const KVariableBinding& b) const;
  void ShowMessage(const char* text) const;
  // The window the guru's message boxes belong to: the wizard's while it is
  // open, so that a box stays above it and the wizard waits for the answer.
  HWND MessageOwner() const;
  // Moves the wizard (or the guru alone) to a page; true when it is there.
  bool MovePage(int page);
  void RefreshWizardPage();
  // Stores a modified text into the current item before a dialog.
  void StoreModifiedText();
  // Whether the engine's text parses and names a dependent variable.
  bool EquationUsable();
  // Whether the engine's text parses; when it does not, the user is told
  // the engine's reason (where and what).
  bool ParsesOrSaysWhy();
  void ForgetLibraryDocument();
  void ReleaseLibrary();

  vennora::curvefit::CfEngine* m_pEngine = nullptr;
  KFitGuruHost* m_pHost = nullptr;
  KFitGuruHost m_defaultHost;
  int m_nPage = 0;
  std::vector<ColumnSet> m_sets;
  int m_nDatasetType = 0;
  int m_nColumnSet = 0;
  KFitEquationLibrary* m_pLibrary = nullptr;
  std::unique_ptr<KFitEquationLibrary> m_ownedLibrary;
  KFitDocItem* m_pEquationItem = nullptr;
  class KFitWizard* m_pWizard = nullptr;
  bool m_bPageView = false;
  CView* m_pDataView = nullptr;
  CView* m_pPageView = nullptr;
  int m_nAddPlotGraph = -1;
  double m_curveRange[4];
  class KCurveAxis* m_pCurveAxes[2] = {nullptr, nullptr};
  bool m_bOpenedByAutomation = false;
  bool m_bFitFileRecorded = false;  // a recorded macro holds the library as FitFile
  KRecentLibraryList m_recent;
  std::string m_strLibraryPath;
  std::string m_strSection;
  std::string m_strEquation;
  KDataTable* m_pDataTable = nullptr;
  std::unique_ptr<vennora::curvefit::CfColumnSource> m_pColumnSource;
  std::string m_strParameterTable;
  vennora::curvefit::CfFitContext* m_pContext = nullptr;
  std::unique_ptr<KRegressionStatistics> m_pStatistics;
  std::string m_strBoundVariables;
  std::string m_strFitObject = "FitObject";
  std::string m_strFitFile = "FitFile";
};

// Makes a column set of the guru current for its lifetime; the former one
// comes back when it goes.
class KColumnSetScope {
 public:
  KColumnSetScope(KFitGuru& guru, int set) : m_guru(guru), m_former(guru.GetColumnSetNumber()) {
    guru.SelectColumnSet(set);
  }
  ~KColumnSetScope() { m_guru.SelectColumnSet(m_former); }
  KColumnSetScope(const KColumnSetScope&) = delete;
  KColumnSetScope& operator=(const KColumnSetScope&) = delete;

 private:
  KFitGuru& m_guru;
  int m_former;
};
