// The smoothing engine: scattered 2-D data (x, y) or 3-D data (x, y, z) is
// smoothed by local estimates that weigh the data points near the point
// asked for.
//
// The program reaches the engine through one export and the engine's call
// table:
//
//   export / slot               function                     arguments -> result
//   CreateSmootherEngine        CreateSmootherEngine         () -> new engine
//   0                           SmootherEngine::Release      () : destroys the engine
//   1                           SmootherEngine::SetKernel    (kernel code)
//   2                           SmootherEngine::SetBandwidth (method, proportion, 0)
//   3                           SmootherEngine::SetEstimator (estimator code, degree, 0)
//   4                           SmootherEngine::SetData      (x, y, z or null, count) -> nonzero when taken
//   5                           SmootherEngine::Evaluate     (out value, x, y) -> nonzero on success
//   6                           SmootherEngine::GetXRange    (out min, out max)
//   7                           SmootherEngine::GetYRange    (out min, out max)
//   8                           SmootherEngine::IsReady      () -> nonzero once data was taken
//
// The model. The predictor of a point is x (2-D) or (x, y) (3-D), its response
// y (2-D) or z (3-D). A point with a coordinate that is not finite (the
// worksheet's missing value is a NaN) is left out. Distances are measured in
// units of the data's range on each predictor axis (a range of 0 counts as 1),
// so x and y weigh alike in 3-D.
//
// Bandwidth h around the point asked for:
//   SMOOTH_BANDWIDTH_FIXED    the window covers the proportion of the data's
//                             range: h = p / 2 in 2-D; in 3-D the disc of
//                             radius h has the area p (h = sqrt(p / pi)).
//   SMOOTH_BANDWIDTH_NEAREST  h is the distance of the q-th nearest point,
//                             q = ceil(p n), raised to the fewest points the
//                             estimator needs and cut at n.
//   When h is 0 only the points at the very place weigh (weight 1).
//
// Kernels, the weight of a point at distance d (u = d / h):
//   SMOOTH_KERNEL_UNIFORM          1 for u <= 1, else 0
//   SMOOTH_KERNEL_BISQUARE         (1 - u^2)^2 for u < 1, else 0
//   SMOOTH_KERNEL_TRICUBE          (1 - u^3)^3 for u < 1, else 0
//   SMOOTH_KERNEL_GAUSSIAN         exp(-u^2 / 2) (every point weighs; a
//                                  curve leaves out the points whose weight,
//                                  times u^(2 degree), is below 1e-24 of the
//                                  nearest point's)
//   SMOOTH_KERNEL_CAUCHY           1 / (1 + u^2) (every point weighs)
//   SMOOTH_KERNEL_INVERSE_DISTANCE ((h - d)+ / (h d))^e, e the estimator's
//                                  degree (the exponent; modified Shepard
//                                  weights); points at the very place take
//                                  all the weight.
//
// Estimators, from the weighted points:
//   SMOOTH_ESTIMATOR_MEAN        the weighted mean of the responses
//   SMOOTH_ESTIMATOR_MEDIAN      the median of the responses of the points
//                                that weigh (the weights' size is not used)
//   SMOOTH_ESTIMATOR_POLYNOMIAL  weighted least squares with a polynomial of
//                                the given degree (1 to 10) in the predictor's
//                                offset from the point (in 3-D every term
//                                x^a y^b with a + b <= degree); the estimate is
//                                the polynomial's constant. Where the points
//                                cannot determine that degree, the next lower
//                                degree is taken (degree 0 is the weighted
//                                mean).
//   SMOOTH_ESTIMATOR_ROBUST      as POLYNOMIAL, with outlier rejection: three
//                                rounds of estimates at the data points give
//                                each point a robustness weight B(e / 6s), B(u) =
//                                (1 - u^2)^2 for |u| < 1 else 0, e the point's
//                                residual and s the median absolute residual
//                                (locally weighted scatterplot smoothing); the
//                                weights multiply the kernel's.
//
// A point with no weight anywhere near gives a NaN estimate (success all the
// same). Evaluate fails before data was taken, before a kernel and an
// estimator were set, and for a point that is not finite. Everything runs on
// the calling thread; an engine is used by one caller at a time.
#pragma once

#include <cstdint>

enum SmoothKernel : int32_t {
  SMOOTH_KERNEL_UNIFORM = 1,
  SMOOTH_KERNEL_BISQUARE = 3,
  SMOOTH_KERNEL_TRICUBE = 5,
  SMOOTH_KERNEL_GAUSSIAN = 6,
  SMOOTH_KERNEL_CAUCHY = 7,
  SMOOTH_KERNEL_INVERSE_DISTANCE = 8,
};

enum SmoothEstimator : int32_t {
  SMOOTH_ESTIMATOR_MEAN = 1,
  SMOOTH_ESTIMATOR_MEDIAN = 3,
  SMOOTH_ESTIMATOR_POLYNOMIAL = 4,
  SMOOTH_ESTIMATOR_ROBUST = 5,
};

enum SmoothBandwidth : int32_t {
  SMOOTH_BANDWIDTH_FIXED = 1,
  SMOOTH_BANDWIDTH_NEAREST = 2,
};

constexpr int32_t SMOOTH_MAX_DEGREE = 10;
constexpr int SMOOTH_ROBUST_ROUNDS = 3;

class SmootherEngine {
 public:
  virtual void Release() = 0;
  virtual void SetKernel(int32_t kernel) = 0;
  virtual void SetBandwidth(int32_t method, double proportion, double reserved = 0) = 0;
  virtual void SetEstimator(int32_t estimator, int32_t degree, int32_t reserved = 0) = 0;
  virtual int SetData(const double* x, const double* y, const double* z, int32_t count) = 0;
  virtual int Evaluate(double* result, double x, double y) = 0;
  virtual void GetXRange(double* minimum, double* maximum) = 0;
  virtual void GetYRange(double* minimum, double* maximum) = 0;
  virtual int IsReady() = 0;

 protected:
  virtual ~SmootherEngine() = default;
};

// A new engine without data; the caller ends it with Release. Null when
// memory is short.
SmootherEngine* CreateSmootherEngine();
