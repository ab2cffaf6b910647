// Nonlinear least squares: minimise the sum of squares of r(theta) subject to
// linear inequalities, by a scaled Levenberg-Marquardt method.
//
// Each iteration factors the Jacobian once (Householder QR with column
// pivoting) and solves the damped step from [R; sqrt(lambda) D] by Givens
// rotations, so no normal equations are formed. D holds the largest column
// norms seen so far, which makes the method invariant to parameter scaling.
// A trial step is judged by the ratio of the actual to the predicted
// reduction; the actual reduction is summed as (r - r')(r + r') and the
// predicted one as |Js|^2 + 2 lambda |Ds|^2, so neither loses digits to
// cancellation when the sum of squares barely changes. Once the damped
// iteration has converged, undamped Newton steps (with the exact second
// derivatives when the caller has them, else Gauss-Newton steps) polish the
// solution for as long as they keep shrinking.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vennora::curvefit {

// Residuals r(theta), n of them. False when they cannot be computed or are not
// finite.
using LsqResidualFn = std::function<bool(const double* theta, double* r)>;
// Jacobian dr/dtheta at theta (r is r(theta)), column-major n x p.
using LsqJacobianFn = std::function<bool(const double* theta, const double* r, double* jac)>;
// The second-order part of the Hessian, S = sum_i r_i d2 r_i / dtheta dtheta',
// p x p row-major. Optional: without it the refinement is Gauss-Newton.
using LsqCurvatureFn = std::function<bool(const double* theta, const double* r, double* s)>;

// a . theta <= b
struct LsqConstraint {
  std::vector<double> a;
  double b = 0;
};

struct LsqOptions {
  double tolerance = 1e-10;   // relative reduction of the sum of squares
  double stepFactor = 100;    // first step at most this times |D theta|
  int maxIterations = 200;
  bool polish = true;         // undamped refinement after convergence
  bool geodesic = true;       // second-order (geodesic) step correction
  bool retry = true;          // a second attempt when the first stalls
  // Called between iterations with the iterations so far, the current point
  // and its sum of squares; false stops the solve (outcome kStopped).
  std::function<bool(int iterations, const std::vector<double>& theta, double ss)> progress;
};

enum class LsqOutcome {
  kConverged,        // a reduction, step or gradient test was met
  kZeroChange,       // the last step left every parameter unchanged
  kIterationLimit,
  kInnerLoopFailure, // no damping gave a lower sum of squares
  kInitialOverflow,  // residuals not finite at the start
  kDerivativeOverflow,
  kInfeasible,       // the constraints admit no point
  kStopped,          // the progress callback asked to stop
};

struct LsqResult {
  LsqOutcome outcome = LsqOutcome::kInnerLoopFailure;
  std::vector<double> theta;
  std::vector<double> residuals;  // at theta
  std::vector<double> jacobian;   // at theta, column-major n x p
  std::vector<double> covariance; // (J'J)^-1, p x p row-major; NaN where undetermined
  std::vector<bool> active;       // per constraint: holds with equality at theta
  double sumOfSquares = 0;
  int rank = 0;                   // numerical rank of J at theta
  bool flat = false;              // some parameter no longer affects the residuals
  double conditionRatio = 1;      // smallest / largest diagonal of R, columns scaled
  // The share of the sum of squares that one Gauss-Newton step from theta
  // would remove by the linear model: near 0 at a minimum.
  double linearShare = 0;
  int iterations = 0;
  int evaluations = 0;
  int jacobianEvaluations = 0;
};

// Minimises |r(theta)|^2 from theta0 (projected into the constraints first).
LsqResult SolveLeastSquares(int n, int p, const std::vector<double>& theta0,
                            const LsqResidualFn& residuals, const LsqJacobianFn& jacobian,
                            const std::vector<LsqConstraint>& constraints,
                            const LsqOptions& options, const LsqCurvatureFn& curvature = nullptr);

// Finds the point nearest to theta that satisfies every constraint (to a
// relative 1e-10). False when none was found: the constraints contradict.
bool ProjectFeasible(std::vector<double>& theta, const std::vector<LsqConstraint>& constraints);

}  // namespace vennora::curvefit
