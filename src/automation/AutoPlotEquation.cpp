// The PlotEquation object: its own copy of every plot setting, handed to
// one equation plotting model when Plot runs; evaluating and solving go to
// the model's root finder as the model last prepared it.
#include "automation/AutoPlotEquation.h"

#include <cmath>
#include <limits>
#include <map>
#include <memory>

#include "automation/AutoObjects.h"
#include "equations/KRootFinder.h"
#include "equations/ploteq/KFunctionPlotObj.h"
#include "graph/KPageClientItem.h"
#include "graph/KPageClientItemView.h"
#include "notebook/KNotebookDoc.h"
#include "notebook/KNotebookHost.h"

using namespace automation;
using platform::DispatchCall;
using platform::DispatchMember;
using platform::MemberKind;

namespace {

// Stands for the object as the program's one open picker while no other is
// open, so that no other picker starts meanwhile and the model hears of the
// views and notebooks that go away.
class KDummyFunctionDlg : public KModelessPicker {
 public:
  // The model is borrowed: the plot equation object owns both and destroys this picker first.
  explicit KDummyFunctionDlg(KFunctionPlotObj* model) : m_pModel(model) {}
  BOOL PicksFrom(CView* view) override {
    // The null check matters because the model may have no graph view either, and two nulls would
    // compare equal. Adding to a graph is switched off only when the model holds no graph of its
    // own.
    if (view && view == static_cast<CView*>(m_pModel->GetGraphView()) && !m_pModel->HasGraph()) {
      m_pModel->ForgetGraphView();
      m_pModel->AddToGraph = 0;
    }
    m_pModel->OnViewClosing(view);
    if (view && view == static_cast<CView*>(m_pModel->GetDataView())) {
      // The worksheet's pages close with it.
      m_pModel->ForgetMadePage();
      m_pModel->ForgetDataView();
    }
    // FALSE for whatever view is offered: the object only listens here and takes no picks from the
    // user.
    return FALSE;
  }
  void OnNotebookClosing(KNotebookDoc* doc) override {
    if (doc && doc == m_pModel->GetLibraryDocument()) m_pModel->ReleaseLibrary();
  }

 private:
  KFunctionPlotObj* m_pModel;
};

// Most properties change only the fields here, and Plot checks them and copies them to the model.
// The three equation texts are the exception: they go to the model as soon as they are put.
// Evaluate and Solve therefore work with parameters, variable names and angle unit as the model
// last had them, not with values put since.
class KAutoPlotEquation : public automation::Object {
 public:
  explicit KAutoPlotEquation(CView* view);
  ~KAutoPlotEquation() override;

 private:
  void LoadFromModel();
  void Plot();
  double Evaluate(double x, const DispatchCall& c);

  // Declared before the picker, which keeps a plain pointer to it, so that member destruction in
  // reverse order also ends the picker first.
  std::unique_ptr<KFunctionPlotObj> m_pModel;
  std::unique_ptr<KDummyFunctionDlg> m_pDummy;
  std::map<std::string, double> m_parameters;
  std::string m_strName = "Untitled", m_strSection, m_strRHS, m_strXRHS, m_strYRHS;
  SHORT m_nCurveType = 0, m_nCoordSystem = 0;
  // Column numbers count from 1, and 0 asks for the first empty column; Plot converts them to the
  // model's numbering from 0.
  LONG m_nZColumn = 0, m_nYColumn = 0, m_nXColumn = 0;
  BOOL m_bSaveOption = FALSE;
  // The dimension here is 2 for a curve and 3 for a surface, one more than the model's own value.
  SHORT m_nTrigUnit = 0, m_nDimension = 2;
  double m_xMin = 0, m_xMax = 0, m_yMin = 0, m_yMax = 0;
  SHORT m_nXIntervals = 0, m_nYIntervals = 0;
  BOOL m_bAddToGraph = FALSE, m_bCreateGraph = FALSE;
  std::string m_strXVar, m_strYVar;
  // Set by Create, cleared by Open and by the first save. It decides whether Plot saves under
  // m_strName or over the selected equation.
  BOOL m_bNewEquation = FALSE;
};

// The order counts: the equation is loaded first, then a selected graph overrides its dimension
// and range, and only then are the fields filled, so that they show the combined result. The
// member handlers keep references to fields of this object.
KAutoPlotEquation::KAutoPlotEquation(CView* view) : m_pModel(std::make_unique<KFunctionPlotObj>(view)) {
  KFunctionPlotObj& m = *m_pModel;
  m.Init();
  const std::string library = m.GetLibraryPath();
  // Falls back in steps: a library that opens but has no usable "Untitled" equation goes to
  // ChangeLibrary, and one that does not open gets a new equation first, with ChangeLibrary only
  // if that fails too.
  if (m.OpenEquation(library.c_str(), "Untitled")) {
    if (!m.SelectEquation("Untitled", nullptr) || !m.LoadFromEquation()) m.ChangeLibrary(library.c_str());
  } else if (!m.CreateEquation()) {
    m.ChangeLibrary(library.c_str());
  }
  if (m.HasGraph()) {
    // Type 2 gives model dimension 1, read by callers as 2; type 3 gives model dimension 2, read
    // as 3, with 15 intervals each way. Other types leave the loaded dimension alone.
    const int type = m.CheckGraphType();
    if (type == 2) m.Dimension = 1;
    if (type == 3) {
      m.Dimension = 2;
      m.SetXIntervals(15);
      m.SetYIntervals(15);
    }
    m.TakeRangeFromGraph();
  }
  // Read here and not in LoadFromModel, so a later Open leaves the caller's choice of these two as
  // it is.
  m_bAddToGraph = m.AddToGraph;
  m_bCreateGraph = m.CreateGraph;
  // The global pointer is taken only when it is free, so a picker or wizard already open is not
  // displaced.
  if (!gModelessPicker && IsNoWizardOpen()) {
    m_pDummy = std::make_unique<KDummyFunctionDlg>(&m);
    gModelessPicker = m_pDummy.get();
  }
  LoadFromModel();

  // These makers bind a handler to the field itself, not to a copy. A call without a value is a
  // read. Nothing is range checked on a put; dimension, columns, angle unit and intervals are
  // judged when Plot runs.
  auto shortProperty = [](SHORT& field) {
    return [&field](DispatchCall& c, VARIANT* r) {
      if (!c.value) return SetShort(r, field);
      field = static_cast<SHORT>(ValueLong(c));
    };
  };
  auto longProperty = [](LONG& field) {
    return [&field](DispatchCall& c, VARIANT* r) {
      if (!c.value) return SetLong(r, field);
      field = ValueLong(c);
    };
  };
  auto boolProperty = [](BOOL& field) {
    return [&field](DispatchCall& c, VARIANT* r) {
      if (!c.value) return SetBool(r, field != FALSE);
      field = ValueBool(c) ? TRUE : FALSE;
    };
  };
  auto textProperty = [](std::string& field) {
    return [&field](DispatchCall& c, VARIANT* r) {
      if (!c.value) return SetText(r, field);
      field = ValueText(c);
    };
  };
  std::vector<DispatchMember> members = {
      {"TrigUnit", 1, MemberKind::Property, {}, 0, shortProperty(m_nTrigUnit)},
      {"AddToGraph", 2, MemberKind::Property, {}, 0, boolProperty(m_bAddToGraph)},
      {"CreateGraph", 3, MemberKind::Property, {}, 0, boolProperty(m_bCreateGraph)},
      {"SaveOption", 4, MemberKind::Property, {}, 0, boolProperty(m_bSaveOption)},
      {"Dimension", 5, MemberKind::Property, {}, 0, shortProperty(m_nDimension)},
      {"XIntervals", 6, MemberKind::Property, {}, 0, shortProperty(m_nXIntervals)},
      {"YIntervals", 7, MemberKind::Property, {}, 0, shortProperty(m_nYIntervals)},
      {"XColumn", 8, MemberKind::Property, {}, 0, longProperty(m_nXColumn)},
      {"YColumn", 9, MemberKind::Property, {}, 0, longProperty(m_nYColumn)},
      {"ZColumn", 10, MemberKind::Property, {}, 0, longProperty(m_nZColumn)},
      {"XVarName", 11, MemberKind::Property, {}, 0, textProperty(m_strXVar)},
      {"YVarName", 12, MemberKind::Property, {}, 0, textProperty(m_strYVar)},
      {"EquationRHS", 13, MemberKind::Property, {}, 0,
       [this](DispatchCall& c, VARIANT* r) {
         if (!c.value) return SetText(r, m_strRHS);
         m_strRHS = ValueText(c);
         // The solver is prepared again at once, so Evaluate and Solve use the new right side
         // without a Plot in between.
         m_pModel->EquationRHS = m_strRHS;
         m_pModel->PrepareSolver(1);
       }},
      {"XEquationRHS", 14, MemberKind::Property, {}, 0,
       [this](DispatchCall& c, VARIANT* r) {
         if (!c.value) return SetText(r, m_strXRHS);
         m_strXRHS = ValueText(c);
         // Unlike EquationRHS, this and the Y side below do not prepare the solver again.
         m_pModel->XEquationRHS = m_strXRHS;
       }},
      {"YEquationRHS", 15, MemberKind::Property, {}, 0,
       [this](DispatchCall& c, VARIANT* r) {
         if (!c.value) return SetText(r, m_strYRHS);
         m_strYRHS = ValueText(c);
         m_pModel->YEquationRHS = m_strYRHS;
       }},
      {"CurveType", 16, MemberKind::Property, {}, 0, shortProperty(m_nCurveType)},
      {"CoordSystem", 17, MemberKind::Property, {}, 0, shortProperty(m_nCoordSystem)},
      {"EquationRoots", 18, MemberKind::ReadOnly, {}, 0,
       [this](DispatchCall&, VARIANT* r) {
         KRootFinder* finder = m_pModel->GetRootFinder();
         SetText(r, finder ? finder->GetSolutions() : std::string());
       }},
      {"EquationSingularites", 19, MemberKind::ReadOnly, {}, 0,
       [this](DispatchCall&, VARIANT* r) {
         KRootFinder* finder = m_pModel->GetRootFinder();
         SetText(r, finder ? finder->GetSingularities() : std::string());
       }},
      {"XRange", 501, MemberKind::Method, {"Min", "Max"}, 2,
       [this](DispatchCall& c, VARIANT*) { m_xMin = c.Double(0), m_xMax = c.Double(1); }},
      {"YRange", 502, MemberKind::Method, {"Min", "Max"}, 2,
       [this](DispatchCall& c, VARIANT*) { m_yMin = c.Double(0), m_yMax = c.Double(1); }},
      {"SetParameter", 503, MemberKind::Method, {"Name", "Value"}, 1,
       [this](DispatchCall& c, VARIANT*) {
         const std::string name = c.Text(0);
         // Leaving the value out removes the parameter, which differs from setting it to 0.
         // Removing an unknown name does nothing. The model gets the change at the next Plot.
         if (c.Missing(1))
           m_parameters.erase(name);
         else
           m_parameters[name] = c.Double(1);
       }},
      {"ClearParameters", 504, MemberKind::Method, {}, 0, [this](DispatchCall&, VARIANT*) { m_parameters.clear(); }},
      {"ChangeNotebook", 505, MemberKind::Method, {"Path"}, 0,
       [this](DispatchCall& c, VARIANT*) {
         // Without a path the model's current library is opened again. The fields keep their
         // values until Open loads an equation.
         const std::string path = c.Text(0, m_pModel->GetLibraryPath());
         if (!m_pModel->ChangeLibrary(path.c_str())) Raise("Unable to open notebook.");
       }},
      {"Open", 506, MemberKind::Method, {"Name"}, 0,
       [this](DispatchCall& c, VARIANT*) {
         m_strName = c.Text(0, "Untitled");
         KFunctionPlotObj& m = *m_pModel;
         // An empty section is passed as null, so the equation is then looked up without a section
         // name.
         if (!m.SelectEquation(m_strName.c_str(), m_strSection.empty() ? nullptr : m_strSection.c_str()))
           Raise("Unable to open equation item.");
         if (!m.LoadFromEquation()) {
           // The selection is dropped before raising, so the model does not stay on an equation
           // whose data could not be loaded.
           m.SelectEquation(nullptr, nullptr);
           Raise("The data for the equation is invalid");
         }
         LoadFromModel();
         m_bNewEquation = FALSE;
       }},
      {"Create", 507, MemberKind::Method, {"Name"}, 1,
       [this](DispatchCall& c, VARIANT*) {
         // Nothing is written yet: the name is used when Plot succeeds with SaveOption on, and the
         // current settings carry over to the new equation.
         m_strName = c.Text(0);
         m_bNewEquation = TRUE;
       }},
      {"Plot", 508, MemberKind::Method, {}, 0, [this](DispatchCall&, VARIANT*) { Plot(); }},
      {"SetSection", 509, MemberKind::Method, {"Name"}, 0,
       [this](DispatchCall& c, VARIANT*) { m_strSection = c.Text(0); }},
      {"SetSolverRange", 510, MemberKind::Method, {"Min", "Max"}, 2,
       [this](DispatchCall& c, VARIANT*) {
         if (KRootFinder* finder = m_pModel->GetRootFinder()) finder->SetRange(c.Double(0), c.Double(1), 0);
       }},
      {"EquationLHS", 511, MemberKind::Method, {"Value"}, 1,
       [this](DispatchCall& c, VARIANT*) {
         // The left side is the value the finder solves for; without a finder the call has no
         // effect.
         if (KRootFinder* finder = m_pModel->GetRootFinder()) finder->m_target = c.Double(0);
       }},
      {"Evaluate", 512, MemberKind::Method, {"X", "Y"}, 1,
       [this](DispatchCall& c, VARIANT* r) {
         r->vt = VT_R8;
         r->dblVal = Evaluate(c.Double(0), c);
       }},
      {"Solve", 513, MemberKind::Method, {}, 0,
       [this](DispatchCall&, VARIANT* r) {
         KRootFinder* finder = m_pModel->GetRootFinder();
         // False for a surface, for a missing finder and when the search reports failure. The
         // roots themselves are read through EquationRoots.
         SetBool(r, m_nDimension != 3 && finder && finder->FindRoots());
       }},
  };
  Members(std::move(members));
}

KAutoPlotEquation::~KAutoPlotEquation() {
  m_parameters.clear();
  // Cleared before the picker is destroyed, or the global would point at freed memory. The
  // comparison leaves alone another picker that may hold the place by now. The model outlives this
  // body, so it can still be called below.
  if (m_pDummy && gModelessPicker == m_pDummy.get()) gModelessPicker = nullptr;
  m_pDummy.reset();
  m_pModel->OpenLibrary(nullptr, 0);
}

// Used at construction and after Open. Columns, SaveOption, AddToGraph, CreateGraph, name and
// section are not touched, so they survive an Open.
void KAutoPlotEquation::LoadFromModel() {
  KFunctionPlotObj& m = *m_pModel;
  m_nTrigUnit = static_cast<SHORT>(m.TrigUnit);
  m_strRHS = m.EquationRHS;
  m_strXRHS = m.XEquationRHS;
  m_strYRHS = m.YEquationRHS;
  m.ParseParameters(m_parameters);
  m_strXVar = m.XVarName;
  m_strYVar = m.YVarName;
  m_xMin = m.GetXMin(), m_xMax = m.GetXMax(), m_yMin = m.GetYMin(), m_yMax = m.GetYMax();
  m_nXIntervals = static_cast<SHORT>(m.XIntervals);
  m_nYIntervals = static_cast<SHORT>(m.YIntervals);
  m_nDimension = static_cast<SHORT>(m.Dimension + 1);
  m_nCurveType = static_cast<SHORT>(m.CurveType);
  m_nCoordSystem = static_cast<SHORT>(m.CoordSystem);
  m.PrepareSolver(1);
}

// Checks and writes alternate, so a setting refused late leaves the earlier ones already in the
// model; the next Plot writes them again from the fields.
void KAutoPlotEquation::Plot() {
  KFunctionPlotObj& m = *m_pModel;
  // A protected equation keeps its own dimension, variable names and curve type. That is why the
  // code below asks m.Dimension and not m_nDimension.
  if (!m.IsProtectedEquation()) {
    if (m_nDimension != 2 && m_nDimension != 3) Raise("Invalid dimension for plotting.");
    m.Dimension = m_nDimension - 1;
    if (m_strXVar.empty() || (m_nDimension == 3 && m_strYVar.empty()))
      Raise("An independent variable name is not valid.");
    m.SetXVariableName(m_strXVar);
    m.SetYVariableName(m_strYVar);
    // Any other curve type is passed over without an error and the model keeps the one it has.
    if (m_nCurveType == 0 || m_nCurveType == 1) m.CurveType = m_nCurveType;
  }
  // Column 5 becomes 4 and 0 becomes kFirstEmpty. Negative numbers must be refused before this
  // runs, since -1 would turn into a huge unsigned column.
  auto code = [](LONG column) { return column == 0 ? KFunctionPlotObj::kFirstEmpty : static_cast<uint32_t>(column - 1); };
  if (m_nXColumn < 0 || m_nYColumn < 0 || (m.Dimension == 2 && m_nZColumn < 0))
    Raise("Invalid column selection for output data.");
  m.XColumn = code(m_nXColumn);
  if (m.Dimension == 2) {
    m.YColumn = code(m_nYColumn);
    m.ZColumn = code(m_nZColumn);
  } else {
    // A curve's results go to the model's Z column, taken from the caller's YColumn: XColumn 1 and
    // YColumn 2 give X 0 and Z 1. The caller's ZColumn is ignored.
    m.ZColumn = code(m_nYColumn);
  }
  if (m_nTrigUnit < 0 || m_nTrigUnit > 2) Raise("Invalid angular units for trigonometric functions.");
  m.TrigUnit = m_nTrigUnit;
  // The field itself is changed, so the caller reads AddToGraph back as false when there was no
  // graph to add to.
  if (!m.HasGraph() && (!m.GetMadePage() || !m.GetGraphToAddTo())) m_bAddToGraph = FALSE;
  // A change of coordinate system also rules out adding to the graph, so this must come before
  // AddToGraph is handed over.
  if (m_nCoordSystem != m.CoordSystem) {
    m_bAddToGraph = FALSE;
    m.CoordSystem = m_nCoordSystem;
  }
  m.CreateGraph = m_bCreateGraph;
  m.AddToGraph = m_bAddToGraph;
  m.FormatParameters(m_parameters);
  const bool surface = m.Dimension == 2;
  // Written as a negated comparison so that NaN limits are refused along with equal or reversed
  // ones. The Y settings count only for a surface.
  if (m_nXIntervals <= 0 || !(m_xMin < m_xMax) || (surface && (m_nYIntervals <= 0 || !(m_yMin < m_yMax))))
    Raise("The range settings are invalid");
  m.SetXRange(m_xMin, m_xMax);
  m.SetYRange(m_yMin, m_yMax);
  m.SetXIntervals(m_nXIntervals);
  m.SetYIntervals(m_nYIntervals);
  // Raise does not return, so the failing cases cannot fall through, and a failed plot is never
  // saved.
  switch (m.Plot()) {
    case 0:
      break;
    case 1:
      Raise("The active worksheet must be the\nworksheet for the selected graph.");
    case 2:
      Raise("Could not generate output data.\nCheck settings and syntax.");
    default:
      Raise("Invalid settings for plot attributes.");
  }
  if (KPageClientItemView* view = m.GetGraphView(); view && view->GetPageWindow())
    ::InvalidateRect(view->GetPageWindow(), nullptr, TRUE);
  // These plots are not saved as equations, and the option stays off for later calls too.
  if (m.CurveType == 1 || m_nCoordSystem == 1) m_bSaveOption = FALSE;
  if (m_bSaveOption) {
    if (m_bNewEquation) {
      m.SaveEquationAs(m_strName, m_strSection);
      // From now on the equation exists, so the next Plot saves over it instead of creating it
      // again.
      m_bNewEquation = FALSE;
    } else {
      m.SaveEquation(0);
    }
  }
  // The settings written above may differ from those the solver was last prepared with.
  m.PrepareSolver(0);
}

// NaN means there is no finder. For dimension 2 a given Y is ignored; dimension 3 without Y, or
// any other dimension, gives 0.
double KAutoPlotEquation::Evaluate(double x, const DispatchCall& c) {
  KRootFinder* finder = m_pModel->GetRootFinder();
  if (!finder) return std::numeric_limits<double>::quiet_NaN();
  if (m_nDimension == 2) return finder->Evaluate(x);
  if (m_nDimension == 3 && !c.Missing(1)) return finder->Evaluate2(x, c.Double(1, 0));
  return 0;
}

}  // namespace

IDispatch* NewAutoPlotEquation(CView* view) { return new KAutoPlotEquation(view); }
