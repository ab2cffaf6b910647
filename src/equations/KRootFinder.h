// KRootFinder: solves f(x) = target for an equation compiled into a context
// of the transform evaluator (engines/eval/evalf.h), evaluates it at single
// points, and scans a range for solutions and singularities.
//
// The owner (the equation plotting model) compiles a program that assigns
// the equation to the function variable, sets the function variable's name
// and the parameters, then sets the range and the target and calls
// FindRoots; the two result texts list each point as "%.14g" and CR LF.
// Compile makes the root finder's context the evaluator's current one, and
// it stays current until the root finder goes. The evaluator must have been
// started (EvalInitialize) before a root finder is made.
#pragma once

#include <string>

#include "engines/eval/evalf.h"
#include "platform/core/windef.h"

class KRootFinder {
 public:
  KRootFinder();
  virtual ~KRootFinder();
  KRootFinder(const KRootFinder&) = delete;
  KRootFinder& operator=(const KRootFinder&) = delete;

  EVALCTX GetContext() const { return m_context; }
  LONG SetTrigUnits(LONG units);
  void SetVariableNames(const std::string& first, const std::string& second);
  void SetVariableName(const std::string& first);
  // Makes the context current, clears it and compiles and runs the text; 1
  // on success, else 0 after the evaluator reported its error.
  int Compile(LPCSTR text, int ignored);
  int SetVariable(LPCSTR name, double value);
  // The function variable's value with the first (and second) variable set;
  // NaN when a step fails.
  double Evaluate(double x);
  double Evaluate2(double x, double y);
  // A step of 0 or less becomes (end - start) / 500 when end > start, else 0.
  void SetRange(double start, double end, double step);
  // 0 when the step is 0 or less; otherwise scans the range and answers 1.
  int FindRoots();

  const std::string& GetSolutions() const { return m_solutions; }
  const std::string& GetSingularities() const { return m_singularities; }
  double GetRangeStart() const { return m_rangeStart; }
  double GetRangeEnd() const { return m_rangeEnd; }
  double GetStep() const { return m_step; }

  // Set directly by the owner.
  std::string m_functionName;  // the variable that receives the equation's value
  double m_target = 0;         // the value solved for

 private:
  double G(double x);  // Evaluate(x) - target
  // Whether g(x) is zero within a few rounding units of x, judged by the
  // slope towards the neighbouring point (exact zeros answer false).
  bool ZeroWithinTolerance(double x, double neighbour);
  // g at both ends of an interval; false with the end whose value is not
  // finite as the point.
  bool EndValues(double a, double b, double& ga, double& gb, double& point);
  bool Brent(double a, double b, double& point);
  bool FindExtremumRoot(double a, double b, double& point);
  // An interval with one end where g cannot be computed: the edge of the
  // region where it can, found by halving, is a root when g comes to the
  // target there (sqrt(x) = 0 at 0); a crossing between the edge and the
  // other end is found as any other.
  bool FindEdgeRoot(double a, double b, double& point);
  // Whether g, whose sign changes at x (value gx), takes the target there:
  // a step of g (int(x) = 0.5 at 1) keeps its size on either side, where a
  // root's neighbourhood grows away from it.
  bool CrossesTarget(double x, double gx);
  // Whether the extremum x (value gx) found by MinimizeBrent touches the
  // target: |gx| no more than g changes within the minimiser's tolerance of
  // x, or than the rounding of the function's value.
  bool TouchesTarget(double x, double gx);
  bool BracketExtremum(double sign, double lo, double hi, double& ax, double& bx, double& cx);
  void MinimizeBrent(double sign, double ax, double bx, double cx, double& xmin, double& gmin);

  EVALCTX m_context = 0;
  std::string m_firstName;
  std::string m_secondName;
  std::string m_solutions;
  std::string m_singularities;
  double m_rangeEnd = 0;
  double m_rangeStart = 0;
  double m_step = 0;
  bool m_zeroAtStart = false;  // set while FindRoots scans
  bool m_zeroAtEnd = false;
  // How the last root was found: where g changes sign, where it touches
  // the target, or at the edge of the region where it can be computed.
  enum class Found { Crossing, Touching, Edge } m_found = Found::Crossing;
};
