// The curve-fit engine: equations kept as sectioned text, parsed into a model,
// and fitted by nonlinear least squares in fit contexts.
//
// The program calls the engine by ordinal. Each ordinal is a named function
// below; the table gives the ordinal, the function and what it answers.
//
//   ord  function                       arguments -> result
//   ---  -----------------------------  ---------------------------------------
//   15   CfCreateEngine                 (CfEngine** out, HINSTANCE, int) -> 0 = made
//   16   CfDestroyEngine                (E, 0)
//   90   CfAddEngineUser                (E): one more user of the engine
//   92   CfReleaseEngineUser            (): that user gone
//   60   CfSetText                      (E, text or null): whole text (null empties)
//   36   CfGetText                      (E, std::string& out, flag): whole text
//   31   CfGetReportText                (E, char* buf, n): whole text into a buffer
//   37   CfGetVariables                 (E, std::string& out, flag)
//   38   CfGetInitialParameters         (E, std::string& out, flag)
//   39   CfGetEquation                  (E, std::string& out, flag)
//   40   CfGetConstraints               (E, std::string& out, flag)
//   41   CfGetOptions                   (E, std::string& out, flag)
//   48   CfSetVariables                 (E, text) -> 0 on failure
//   49   CfSetInitialParameters         (E, text) -> 0 on failure
//   50   CfSetEquation                  (E, text) -> 0 on failure
//   51   CfSetConstraints               (E, text) -> 0 on failure
//   52   CfSetOptions                   (E, text) -> 0 on failure
//   42   CfGetTolerance                 (E, std::string& out)
//   43   CfGetStepSize                  (E, std::string& out)
//   44   CfGetIterations                (E, std::string& out)
//   53   CfSetTolerance                 (E, text) -> 0 for a text of several lines
//   54   CfSetStepSize                  (E, text) -> 0 for a text of several lines
//   55   CfSetIterations                (E, text): "0" only evaluates; as 53
//   57   CfDefaultTolerance             () -> double
//   58   CfDefaultStepSize              () -> long
//   59   CfDefaultIterations            () -> long
//   45   CfGetTrigUnits                 (E) -> 90, 314 or 100
//   56   CfSetTrigUnits                 (E, units)
//   66   CfParse                        (E) -> 0 = parsed, else an error code
//   67   CfCheck                        (E) -> 0 = the equation can be fitted
//   84   CfSetModified                  (E, flag)
//   85   CfGetModified                  (E) -> flag
//   80   CfVariablesToBindingSize       (E, text) -> size of the converted text
//   81   CfVariablesToBinding           (E, buf, size)
//   82   CfVariablesFromBindingSize     (E, text) -> size of the converted text
//   83   CfVariablesFromBinding         (E, buf, size)
//   61   CfGetDependentCount            (E)
//   73   CfGetDependentName             (E, i, buf, n)
//   62   CfGetIndependentCount          (E)
//   74   CfGetIndependentName           (E, i, buf, n)
//   87   CfGetWeightCount               (E)
//   88   CfGetWeightName                (E, i, buf, n)
//   63   CfGetDimension                 (E): 2 curve, 3 surface, more above
//   18   CfGetParameterCount            (E)
//   28   CfGetParameterName             (E, i, buf, n)
//   26   CfGetParameterValue            (E, i) -> value of the last run; missing before one
//   17   CfGetFitVariableCount          (E): independent variables of the fit
//   19   CfGetObservationCount          (E): rows of the last fit
//   64   CfGetDegreesOfFreedom          (E): observations used minus parameters
//   21   CfGetObserved                  (E, row, 0)
//   22   CfGetPredicted                 (E, row)
//   75   CfGetWeightFactor              (E, row, 0)
//   23   CfGetXValue                    (E, row, var)
//   24   CfGetDerivative                (E, row, par): d model / d parameter
//   25   CfGetCovariance                (E, i, j): unscaled, (J'W'WJ)^-1
//   32   CfGetParameterStdError         (E, i): unscaled standard error
//   65   CfGetConstraintCount           (E)
//   86   CfGetConstraintText            (E, i, buf, n)
//   89   CfGetCommentChars              (E, buf or null) -> the comment char to write;
//                                       buf (8 bytes) gets every comment char
//   76   CfSetWorksheetWindow           (E, HWND) -> the window set before
//   77   CfGetWorksheetWindow           (E) -> HWND
//   78   CfSetParentWindow              (E, HWND)
//   68   CfOpenFitContext               (E, CfFitContext** C)
//   69   CfCloseFitContext              (E, CfFitContext** C)
//   70   CfFit                          (E, C, flags) -> 0 = ran; (E, null, 0) evaluates
//   71   CfNextStatus                   (C, int* position) -> status; 6 ends
//   72   CfGetFitError                  (C) -> 0 = the fit ran normally
//   95   CfPrepareAutomationOpen        ()
//
// Section getters: flag 1 gives the section as stored, flag 0 with each
// statement's continuation lines joined into one line. Ordinals 80/81 turn a
// Variables text from the locale's syntax into the canonical one (',' between
// arguments, '.' in numbers) in which bindings are written; 82/83 turn it
// back. The text format itself is described in docs/equation-format.md.
//
// A check (67) remembers the Variables it accepted: a fit in a context (70)
// reads those, even when the caller put its own Variables text back after
// binding and checking, and an evaluation without a context runs the whole
// checked model. Loading a whole text (60) forgets the check.
//
// Rows given to the per-row getters are the rows of the data the last fit or
// evaluation used; a row that had a missing value reads as the missing value
// (every bit set). Every text buffer receives at most n-1 bytes and a NUL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/windef.h"

namespace vennora::curvefit {

struct CfEngine;

// Fit status codes walked by CfNextStatus.
enum CfStatus : int {
  kStatusNotAttempted = 0,       // iterations set to 0
  kStatusIterationLimit = 1,     // did not converge, iteration limit
  kStatusInnerLoopFailure = 2,   // did not converge, inner loop failure
  kStatusConverged = 3,          // tolerance satisfied
  kStatusZeroChanges = 4,        // zero parameter changes
  kStatusTerminated = 5,         // terminated by the user
  kStatusEndOfList = 6,          // ends the status list
  kStatusInitialOverflow = 7,    // the model overflows at the initial values
  kStatusStopList = 8,           // ends the list at once
  kStatusTryOtherStart = 9,      // try different initial parameters
  kStatusIllConditioned = 10,    // ill conditioned on the final iteration
  kStatusSingular = 11,          // numerically singular on the final iteration
  kStatusDerivativeOverflow = 12,// overflow in partial derivatives
  kStatusInconsistentConstraints = 13,
  kStatusInternalFailure = 14,
};

// Error codes of CfParse, CfCheck and CfGetFitError (0 = none).
enum CfError : int {
  kErrNone = 0,
  kErrSyntax = 1,             // a section or statement cannot be read
  kErrNoFitStatement = 2,     // the Equation section has no "fit" statement
  kErrUnknownName = 3,        // a name that is neither variable nor parameter
  kErrUnusedParameter = 4,    // a parameter the model does not depend on
  kErrNoData = 5,             // a variable has no values
  kErrTooFewObservations = 6, // fewer usable rows than parameters
  kErrBadConstraint = 7,      // a constraint is not a linear inequality
  kErrBadOption = 8,          // tolerance, step size or iterations unreadable
  kErrEvaluation = 9,         // an expression failed to evaluate
  kErrFitFailed = 10,         // the fit ran but did not reach a minimum
  kErrNoModel = 11,           // nothing parsed yet
};

// What callers read from a fit context after CfFit.
struct CfFitContext {
  int status = 0;                      // -4: parameter table shortened
  int error = 0;                       // CfError of the run
  std::vector<int> statusList;         // walked by CfNextStatus
  std::vector<std::string> names;      // parameter names, engine order
  std::vector<double> values;          // fitted values
  std::vector<double> stdErrors;       // unscaled standard errors
  std::vector<double> dependencies;    // 1 - 1/(C_jj * (J'J)_jj)
  std::vector<double> constraintStates;// nonzero = active; last constraint first
  std::vector<double> covariance;      // p x p, row-major, unscaled
  double norm = 0;                     // sqrt of the weighted residual sum of squares
  double stdErrFactor = 0;             // sqrt(SS / (n - p)), 0 without freedom
  double rSquare = 0;
  double sumOfSquares = 0;             // weighted residual sum of squares
  int iterations = 0;                  // iterations of this context, all runs
  int evaluations = 0;                 // model evaluations
  std::string message;                 // text of an internal failure
  bool hasRun = false;                 // a fit ran in this context before
};

// Where Variables read worksheet columns (col(n), 1-based) when no grid window
// answers: tests, benchmarks and batch runs give the engine their columns here.
struct CfColumnSource {
  virtual ~CfColumnSource() = default;
  virtual int ColumnCount() const = 0;
  // The values of 1-based column n; missing cells are NaN. False when absent.
  virtual bool GetColumn(int n, std::vector<double>& out) const = 0;
  virtual std::string ColumnTitle(int n) const { return {}; }
};

// Ordinal functions.
int CfCreateEngine(CfEngine** out, HINSTANCE instance, int flags);
void CfDestroyEngine(CfEngine* e, int flags);
void CfAddEngineUser(CfEngine* e);
void CfReleaseEngineUser();
int CfSetText(CfEngine* e, const char* text);
int CfGetText(CfEngine* e, std::string& out, int flag);
int CfGetReportText(CfEngine* e, char* buffer, int size);
int CfGetVariables(CfEngine* e, std::string& out, int flag);
int CfGetInitialParameters(CfEngine* e, std::string& out, int flag);
int CfGetEquation(CfEngine* e, std::string& out, int flag);
int CfGetConstraints(CfEngine* e, std::string& out, int flag);
int CfGetOptions(CfEngine* e, std::string& out, int flag);
int CfSetVariables(CfEngine* e, const char* text);
int CfSetInitialParameters(CfEngine* e, const char* text);
int CfSetEquation(CfEngine* e, const char* text);
int CfSetConstraints(CfEngine* e, const char* text);
int CfSetOptions(CfEngine* e, const char* text);
int CfGetTolerance(CfEngine* e, std::string& out);
int CfGetStepSize(CfEngine* e, std::string& out);
int CfGetIterations(CfEngine* e, std::string& out);
int CfSetTolerance(CfEngine* e, const char* text);
int CfSetStepSize(CfEngine* e, const char* text);
int CfSetIterations(CfEngine* e, const char* text);
double CfDefaultTolerance();
long CfDefaultStepSize();
long CfDefaultIterations();
int CfGetTrigUnits(CfEngine* e);
int CfSetTrigUnits(CfEngine* e, int units);
int CfParse(CfEngine* e);
int CfCheck(CfEngine* e);
void CfSetModified(CfEngine* e, int flag);
int CfGetModified(CfEngine* e);
int CfVariablesToBindingSize(CfEngine* e, const char* text);
int CfVariablesToBinding(CfEngine* e, char* buffer, int size);
int CfVariablesFromBindingSize(CfEngine* e, const char* text);
int CfVariablesFromBinding(CfEngine* e, char* buffer, int size);
int CfGetDependentCount(CfEngine* e);
int CfGetDependentName(CfEngine* e, int i, char* buffer, int size);
int CfGetIndependentCount(CfEngine* e);
int CfGetIndependentName(CfEngine* e, int i, char* buffer, int size);
int CfGetWeightCount(CfEngine* e);
int CfGetWeightName(CfEngine* e, int i, char* buffer, int size);
int CfGetDimension(CfEngine* e);
int CfGetParameterCount(CfEngine* e);
int CfGetParameterName(CfEngine* e, int i, char* buffer, int size);
double CfGetParameterValue(CfEngine* e, int i);
int CfGetFitVariableCount(CfEngine* e);
int CfGetObservationCount(CfEngine* e);
int CfGetDegreesOfFreedom(CfEngine* e);
double CfGetObserved(CfEngine* e, int row, int unused);
double CfGetPredicted(CfEngine* e, int row);
double CfGetWeightFactor(CfEngine* e, int row, int unused);
double CfGetXValue(CfEngine* e, int row, int var);
double CfGetDerivative(CfEngine* e, int row, int par);
double CfGetCovariance(CfEngine* e, int i, int j);
double CfGetParameterStdError(CfEngine* e, int i);
int CfGetConstraintCount(CfEngine* e);
int CfGetConstraintText(CfEngine* e, int i, char* buffer, int size);
char CfGetCommentChars(CfEngine* e, char* buffer = nullptr);
HWND CfSetWorksheetWindow(CfEngine* e, HWND grid);
HWND CfGetWorksheetWindow(CfEngine* e);
void CfSetParentWindow(CfEngine* e, HWND parent);
int CfOpenFitContext(CfEngine* e, CfFitContext** context);
int CfCloseFitContext(CfEngine* e, CfFitContext** context);
int CfFit(CfEngine* e, CfFitContext* context, uint32_t flags);
int CfNextStatus(CfFitContext* context, int* position);
int CfGetFitError(CfFitContext* context);
void CfPrepareAutomationOpen();

// Not called by ordinal: the column source Variables read when no grid window
// is set (borrowed; null removes it), and the last parse or fit error as text
// with its line and column ("line 3, column 7: ...").
void CfSetColumnSource(CfEngine* e, const CfColumnSource* source);
std::string CfGetErrorText(CfEngine* e);

// Long fits. Between iterations a fit lets the program handle its pending
// messages when a parent window is set (ordinal 78; at most every 50 ms), so
// the window that started it stays drawn and can offer a way to stop, then
// calls the progress callback (null removes it) with the iterations so far,
// the sum of squares and the current values. A callback that answers false,
// or CfRequestStop from a handler run meanwhile, stops the fit before its
// next iteration: ordinal 70 answers 0, the statuses are 5 ("Terminated by
// user") and 6, the error is kErrFitFailed, and the parameters, the per-row
// answers and the context's results stay those of before the fit. While a
// fit runs, ordinal 70 answers kErrFitFailed without fitting, and closing
// a context or destroying the engine stops the fit and takes effect when it
// has ended.
struct CfFitProgress {
  int iterations;
  double sumOfSquares;
  const std::vector<double>* values;  // engine order
};
using CfProgressFn = std::function<bool(const CfFitProgress&)>;
void CfSetProgressCallback(CfEngine* e, CfProgressFn fn);
void CfRequestStop(CfEngine* e);

// Users of the engine registered through ordinal 90 and not yet released.
int CfEngineUserCount();

// Ordinal table: ordinal -> function name, for lookups by number.
struct CfOrdinalEntry {
  int ordinal;
  const char* name;
};
extern const CfOrdinalEntry kCfOrdinals[];
extern const std::size_t kCfOrdinalCount;

}  // namespace vennora::curvefit
