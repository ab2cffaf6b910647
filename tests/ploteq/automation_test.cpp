// The PlotEquation automation object over a worksheet view: its settings
// reach the plotting model only when Plot runs, each faulty setting raises
// its text, and evaluating and solving use the equation last prepared.
#include <cmath>

#include "automation/AutoPlotEquation.h"
#include "platform/oleaut/dispatch.h"
#include "tests/ploteq/ploteq_fixture.h"

namespace {

using ploteq_test::PlotTest;

// The outcome of one call: its result and the failure text (empty when it
// succeeded).
struct Outcome {
  // Starts zeroed, which is the empty variant, so clearing it is valid even when the call stored
  // nothing.
  VARIANT result{};
  std::string error;
  // The destructor frees what result holds, so an Outcome is passed by reference; a copy would
  // free the same contents twice.
  ~Outcome() { VariantClear(&result); }
};

// Holds one automation object over the worksheet's view and calls it through IDispatch as a script
// would, by id and variants.
class PlotEquationObject : public PlotTest {
 protected:
  void SetUp() override {
    PlotTest::SetUp();
    object_ = NewAutoPlotEquation(worksheet_->GetView());
  }
  void TearDown() override {
    // A test may release the object early and set the pointer to null. Otherwise it goes here,
    // before the base fixture is taken down.
    if (object_) object_->Release();
    PlotTest::TearDown();
  }
  // Takes arguments in reading order and reverses them, as IDispatch expects: {0, 2} is passed as
  // {2, 0}. The contents of args and putValue are freed here, so callers must not use or clear
  // them afterwards.
  void Invoke(DISPID id, WORD flags, std::vector<VARIANT> args, Outcome& out, VARIANT* putValue = nullptr) {
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPID named = DISPID_PROPERTYPUT;
    // A property's new value is a named argument, and named arguments come first in the array.
    if (putValue) reversed.insert(reversed.begin(), *putValue);
    DISPPARAMS params{reversed.data(), putValue ? &named : nullptr, static_cast<UINT>(reversed.size()),
                      putValue ? 1u : 0u};
    EXCEPINFO ex{};
    UINT argErr = 0;
    HRESULT hr = object_->Invoke(id, IID_NULL, 0, flags, &params, &out.result, &ex, &argErr);
    // An exception without a description falls through to the plain "failed".
    if (hr == DISP_E_EXCEPTION && ex.bstrDescription) out.error = platform::BstrToUtf8(ex.bstrDescription);
    else if (FAILED(hr)) out.error = "failed";
    ClearExcepInfo(&ex);
    for (VARIANT& v : reversed) VariantClear(&v);
  }
  std::string Call(DISPID id, std::vector<VARIANT> args = {}) {
    Outcome out;
    Invoke(id, DISPATCH_METHOD, std::move(args), out);
    return out.error;
  }
  double CallDouble(DISPID id, std::vector<VARIANT> args) {
    Outcome out;
    Invoke(id, DISPATCH_METHOD, std::move(args), out);
    EXPECT_EQ(out.error, "");
    // A result of another type becomes NaN, which equals no expected number.
    return out.result.vt == VT_R8 ? out.result.dblVal : std::nan("");
  }
  // The result is converted to a long, so a property that answers with boolean true reads as -1.
  LONG GetLong(DISPID id) {
    Outcome out;
    Invoke(id, DISPATCH_PROPERTYGET, {}, out);
    VARIANT v{};
    VariantChangeType(&v, &out.result, 0, VT_I4);
    return v.lVal;
  }
  void Put(DISPID id, VARIANT value) {
    Outcome out;
    Invoke(id, DISPATCH_PROPERTYPUT, {}, out, &value);
    EXPECT_EQ(out.error, "") << id;
  }
  static VARIANT L(LONG v) { return platform::MakeLong(v); }
  static VARIANT D(double v) { return platform::MakeDouble(v); }
  static VARIANT T(const std::string& v) { return platform::MakeText(v); }

  IDispatch* object_ = nullptr;
};

// These ids are used as properties, through Put and GetLong; the group below is called as methods.
constexpr DISPID kAddToGraph = 2, kCreateGraph = 3, kSaveOption = 4, kDimension = 5, kXIntervals = 6,
                 kXColumn = 8, kYColumn = 9, kYVarName = 12, kEquationRHS = 13, kCoordSystem = 17;
constexpr DISPID kXRange = 501, kSetParameter = 503, kPlot = 508, kSetSolverRange = 510, kEvaluate = 512,
                 kSolve = 513;

TEST_F(PlotEquationObject, StartsOverAWorksheetWithFirstEmptyColumns) {
  EXPECT_EQ(GetLong(kAddToGraph), 0);
  EXPECT_EQ(GetLong(kSaveOption), 0);
  EXPECT_EQ(GetLong(kCreateGraph), -1);
  EXPECT_EQ(GetLong(kXColumn), 0);
  EXPECT_EQ(GetLong(kYColumn), 0);
  EXPECT_EQ(GetLong(kDimension), 2);
  // While it lives no other picker starts.
  EXPECT_FALSE(IsNoWizardOpen());
  object_->Release();
  // Keeps TearDown from releasing the same reference again.
  object_ = nullptr;
  EXPECT_TRUE(IsNoWizardOpen());
}

TEST_F(PlotEquationObject, PlotWritesIntoTheChosenColumn) {
  Put(kEquationRHS, T("a*x"));
  EXPECT_EQ(Call(kSetParameter, {T("a"), D(3)}), "");
  EXPECT_EQ(Call(kSetParameter, {T("b"), D(1)}), "");
  EXPECT_EQ(Call(kSetParameter, {T("b")}), "");  // no value: b goes
  // Columns are counted from 1 here and from 0 in Cell, so 3 is Cell's column 2.
  Put(kYColumn, L(3));
  Put(kCreateGraph, L(0));
  Put(kXIntervals, L(4));
  EXPECT_EQ(Call(kXRange, {D(0), D(2)}), "");
  ASSERT_EQ(Call(kPlot), "");
  // The first empty column for x lies past the function's column.
  EXPECT_DOUBLE_EQ(Cell(4, 3), 2.0);
  // Four intervals over 0 to 2 give five rows; the last has x = 2 and a*x = 3 * 2 = 6.
  EXPECT_DOUBLE_EQ(Cell(4, 2), 6.0);
  EXPECT_TRUE(std::isnan(Cell(0, 0)));
  EXPECT_EQ(Pages(), 0);
  // Solving works on the equation as the Plot left it.
  EXPECT_DOUBLE_EQ(CallDouble(kEvaluate, {D(2)}), 6.0);
  // The range encloses x = 0, where 3*x is zero, so a solution exists.
  EXPECT_EQ(Call(kSetSolverRange, {D(-1), D(1)}), "");
  Outcome solved;
  Invoke(kSolve, DISPATCH_METHOD, {}, solved);
  EXPECT_EQ(solved.result.boolVal, VARIANT_TRUE);
}

TEST_F(PlotEquationObject, FaultySettingsRaiseTheirText) {
  struct Case {
    DISPID id;
    VARIANT value;
    const char* text;
  };
  const Case cases[] = {
      {kDimension, L(4), "Invalid dimension for plotting."},
      {kXColumn, L(-1), "Invalid column selection for output data."},
      {1, L(3), "Invalid angular units for trigonometric functions."},
  };
  for (const Case& c : cases) {
    IDispatch* fresh = NewAutoPlotEquation(worksheet_->GetView());
    // The helpers work on object_, so the fresh object takes its place for one case. The checks in
    // between are non-fatal, so the swap back is reached and the right object released.
    std::swap(fresh, object_);
    Put(c.id, c.value);
    EXPECT_EQ(Call(kPlot), c.text);
    std::swap(fresh, object_);
    fresh->Release();
  }
  // Equal ends are accepted when set; the error comes only from Plot.
  EXPECT_EQ(Call(kXRange, {D(1), D(1)}), "");
  EXPECT_EQ(Call(kPlot), "The range settings are invalid");
  Put(kDimension, L(3));
  Put(kYVarName, T(""));
  // The faulty range is still set, yet the empty variable name is what gets reported.
  EXPECT_EQ(Call(kPlot), "An independent variable name is not valid.");
  // A surface cannot be solved, nor evaluated without its y.
  Outcome solved;
  Invoke(kSolve, DISPATCH_METHOD, {}, solved);
  EXPECT_EQ(solved.result.boolVal, VARIANT_FALSE);
  // CallDouble also expects no error text, so the missing y gives a quiet 0.
  EXPECT_EQ(CallDouble(kEvaluate, {D(1)}), 0.0);
}

TEST_F(PlotEquationObject, PolarCurveIsNotSaved) {
  Put(kSaveOption, L(-1));
  Put(kCoordSystem, L(1));
  ASSERT_EQ(Call(kPlot), "");
  // Plot itself turns the option off, and the change can be read back from the object.
  EXPECT_EQ(GetLong(kSaveOption), 0);
  EXPECT_EQ(builder_.last.style, 1802);
  EXPECT_EQ(builder_.last.angularUnits, 314);
}

}  // namespace
