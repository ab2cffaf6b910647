// An equation compiled for fitting: variables, parameters, the model with its
// exact derivatives, the constraints and options; then the data it reads.
#pragma once

#include <string>
#include <vector>

#include "engines/curvefit/equation_text.h"
#include "engines/curvefit/lsq_solver.h"
#include "engines/curvefit/model_tape.h"
#include "engines/eval/expression.h"

namespace vennora::curvefit {

struct ModelError {
  int code = 0;  // CfError
  int line = 0;  // 1-based place in the whole text, 0 when none
  int column = 0;
  std::string text;
  // The section the line lies in ("Equation"; empty outside the sections)
  // and the line within it, as the equation dialog shows the sections.
  std::string section;
  int sectionLine = 0;
  std::string Describe() const;
  // Fills section and sectionLine from line, over the text that was read.
  void Locate(const EquationText& text);
};

struct FitOptions {
  double tolerance;
  long stepSize;
  long iterations;
  eval::AngleUnits units = eval::AngleUnits::Radians;  // of the first units line; radians without one
};

struct ConstraintDef {
  std::string text;                    // as written, comment removed, trimmed
  std::vector<LsqConstraint> rows;     // one, or two for a chain lo < a < hi
};

class FitModel {
 public:
  // Reads and compiles every section; no data is touched. False with the
  // error of the first fault.
  bool Compile(const EquationText& text, ModelError& err, const eval::Syntax& syntax = {});

  // Evaluates the Variables on the data, the initial values, and gathers the
  // usable rows (no missing or non-finite value). False with the error.
  bool Prepare(eval::DataSource* data, eval::AngleUnits units, ModelError& err);

  const std::vector<std::string>& Parameters() const { return params_; }
  const std::vector<std::string>& Independents() const { return independents_; }
  const std::vector<std::string>& Dependents() const { return dependents_; }
  const std::vector<std::string>& Weights() const { return weights_; }
  const std::vector<ConstraintDef>& Constraints() const { return constraints_; }
  const FitOptions& Options() const { return options_; }

  // After Prepare.
  const std::vector<double>& InitialValues() const { return initial_; }
  int RowCount() const { return rows_; }               // every row of the data
  const std::vector<int>& UsedRows() const { return used_; }
  // Observed values and weights of the used rows, in UsedRows order.
  const std::vector<double>& UsedObserved() const { return y_; }
  const std::vector<double>& UsedWeights() const { return w_; }
  // Per-row values; missing for a row the fit does not use.
  bool IsUsed(int row) const;
  double Observed(int row) const;
  double Weight(int row) const;
  double XValue(int row, int var) const;

  // Model values f (size m = used rows) at theta; false when not finite.
  bool EvaluateModel(const double* theta, double* f) const;
  // d f / d theta_j, column-major m x p.
  bool EvaluateDerivatives(const double* theta, const double* f, double* jac) const;
  // Model values over every row (missing where a row is not usable or fails).
  std::vector<double> PredictAll(const double* theta) const;
  // Residuals w (f - y) over the used rows.
  bool Residuals(const double* theta, double* r) const;
  bool ResidualJacobian(const double* theta, const double* r, double* jac) const;
  // S = sum_i r_i w_i d2f_i/dtheta dtheta' (p x p); false when the model has
  // no exact second derivatives.
  bool HasCurvature() const { return hasSecond_; }
  // The model is linear in its parameters (every derivative is free of them).
  bool IsLinear() const { return linear_; }
  // For a linear model after Prepare: the least-squares solution in extended
  // precision, the same whatever theta held, and when asked its unscaled
  // covariance (J'W'WJ)^-1, p x p row-major. False when it cannot be found.
  bool SolveLinear(std::vector<double>& theta, std::vector<double>* covariance = nullptr) const;
  bool Curvature(const double* theta, const double* r, double* s) const;

 private:
  bool BindModel(const double* theta, eval::Bindings& b) const;
  void PrepareLinearForm();
  void PrepareTape();
  enum TapeGroup { kTapeModel, kTapeFirst, kTapeSecond };
  // f = f(0) + J theta over the used rows, summed in extended precision.
  void LinearModel(const double* theta, long double* f) const;

  std::vector<std::string> variables_, params_, independents_, dependents_, weights_;
  std::vector<eval::Expression> variableExprs_;
  std::vector<std::string> initialTexts_;   // value texts of the initial parameters
  std::vector<int> initialLines_;    // where each value begins (its first character)
  std::vector<int> initialColumns_;
  std::vector<char> initialOneLine_;  // the value text stands on one line
  std::string function_;
  eval::Expression model_;
  std::vector<eval::Expression> derivatives_;
  std::vector<char> hasDerivative_;
  std::vector<eval::Expression> second_;  // a <= b, row by row
  bool hasSecond_ = false;
  bool linear_ = false;
  std::vector<ConstraintDef> constraints_;
  FitOptions options_{};
  eval::AngleUnits units_ = eval::AngleUnits::Radians;
  eval::Syntax syntax_;  // list and decimal separators of the text

  // Prepared data.
  std::vector<double> initial_;
  int rows_ = 0;
  std::vector<int> used_;
  std::vector<std::vector<double>> allColumns_;   // per variable, every row
  std::vector<bool> variableIsVector_;
  std::vector<double> scalarValue_;
  std::vector<std::vector<double>> usedColumns_;  // per variable, used rows
  std::vector<double> y_, w_;
  int depIndex_ = -1, weightIndex_ = -1;
  // A linear model's f(0) and constant Jacobian (column-major, unweighted).
  bool linearReady_ = false;
  std::vector<double> linBase_;
  std::vector<long double> linJac_;
  // The model, its derivatives and second derivatives over the used rows
  // (groups kTapeModel, kTapeFirst, kTapeSecond); empty when the model needs
  // the expression evaluator. It keeps the values of the last parameters.
  mutable ModelTape tape_;
};

// The initial-value helpers of the Initial Parameters section, computed on
// two lists of equal length (pairs with a missing value are skipped).
double HelperXAtYMax(const std::vector<double>& x, const std::vector<double>& y);
double HelperXAtYMin(const std::vector<double>& x, const std::vector<double>& y);
double HelperX50(const std::vector<double>& x, const std::vector<double>& y);
double HelperFwhm(const std::vector<double>& x, const std::vector<double>& y);
double HelperSlope(const std::vector<double>& x, const std::vector<double>& y);
double HelperIntercept(const std::vector<double>& x, const std::vector<double>& y);
double HelperPeriod(const std::vector<double>& x, const std::vector<double>& y);

}  // namespace vennora::curvefit
