// strd DIR: fits every NAME.dat of DIR (NIST StRD nonlinear regression
// format) with the equation text NAME.fit beside it, from both starting
// vectors, through the curve-fit engine and, for comparison, through GSL's
// trust-region Levenberg-Marquardt solver on the same model and derivatives.
//
// Per problem and start it prints the smallest log relative error (LRE) of
// the parameters, of the standard errors, the LRE of the residual sum of
// squares, iterations and time (the fastest of several repeats), for both
// solvers, and the time ratio; after the totals, the median and the largest
// of the per-run ratios. A run is solved when it reports convergence and
// every parameter reaches LRE 4.
// The last line is "solved S of R runs, mean LRE M" for the engine.
#include <gsl/gsl_blas.h>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_matrix.h>
#include <gsl/gsl_multifit_nlinear.h>
#include <gsl/gsl_vector.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/strd/strd_problem.h"
#include "engines/curvefit/equation_text.h"
#include "engines/curvefit/fit_model.h"

using namespace vennora;
using namespace vennora::strd;

namespace {

constexpr int kRepeats = 7;  // each fit is timed as the fastest of these

// Read-only view of a problem's columns for the model to draw its data from. It keeps a reference
// and copies nothing, so the Problem has to outlive it.
class ProblemData : public eval::DataSource {
 public:
  explicit ProblemData(const Problem& p) : p_(p) {}
  long MaxRows() const override { return 1'000'000; }
  long MaxColumns() const override { return 1000; }
  long ColumnCount() override { return static_cast<long>(p_.columns.size()); }
  long ColumnLength(long c) override { return c >= 0 && c < ColumnCount() ? static_cast<long>(p_.columns[c].size()) : 0; }
  // Fills all count places whatever the range; a cell outside the data becomes a missing value.
  // With 14 rows, first 12 and count 4 give rows 12 and 13, then two missing values.
  void ReadColumn(long c, long first, long count, double* out) override {
    for (long i = 0; i < count; ++i) {
      long r = first + i;
      out[i] = (c >= 0 && c < ColumnCount() && r >= 0 && r < static_cast<long>(p_.columns[c].size()))
                   ? p_.columns[c][r]
                   : eval::MissingValue();
    }
  }
  // Titles must match exactly, case included. The first match wins, and -1 means there is none.
  long FindColumn(std::string_view title) override {
    for (size_t k = 0; k < p_.columnNames.size(); ++k)
      if (p_.columnNames[k] == title) return static_cast<long>(k);
    return -1;
  }
  // Both changes are refused, since the columns are shared by every repeat and by both solvers.
  bool WriteCells(long, long, const double*, long) override { return false; }
  bool ClearCells(long, long, long) override { return false; }

 private:
  const Problem& p_;
};

// The defaults describe a fit that never ran: not converged and zero seconds. RunGsl returns them
// untouched when the model cannot be set up, and main then computes no ratio for the run.
struct GslRun {
  bool converged = false;
  double lreParams = 0, lreSe = 0, lreSs = 0;
  int iterations = 0;
  double seconds = 0;
};

// The data pointer is the FitModel that RunGsl stores in fdf.params. The vectors are passed on as
// plain arrays, which is right only while their stride is 1. A failed evaluation goes back to the
// solver as GSL_EDOM.
int GslF(const gsl_vector* x, void* data, gsl_vector* f) {
  auto* m = static_cast<curvefit::FitModel*>(data);
  return m->Residuals(x->data, f->data) ? GSL_SUCCESS : GSL_EDOM;
}

int GslDf(const gsl_vector* x, void* data, gsl_matrix* J) {
  auto* m = static_cast<curvefit::FitModel*>(data);
  const size_t n = J->size1, p = J->size2;
  std::vector<double> col(n * p);
  if (!m->ResidualJacobian(x->data, nullptr, col.data())) return GSL_EDOM;
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < p; ++j) gsl_matrix_set(J, i, j, col[j * n + i]);
  return GSL_SUCCESS;
}

GslRun RunGsl(const Problem& p, const std::string& fitText, int start) {
  GslRun g;
  curvefit::EquationText text;
  text.SetWhole(WithStart(fitText, p, start));
  ProblemData data(p);
  double best = 1e300;
  // Every repeat compiles and prepares a new model, so the time covers the setup as well as the
  // solve and no repeat gains from an earlier one.
  for (int rep = 0; rep < kRepeats; ++rep) {
    auto t0 = std::chrono::steady_clock::now();
    curvefit::FitModel model;
    curvefit::ModelError err;
    if (!model.Compile(text, err) || !model.Prepare(&data, eval::AngleUnits::Radians, err)) return g;
    const size_t n = model.UsedRows().size(), np = model.Parameters().size();
    gsl_multifit_nlinear_parameters params = gsl_multifit_nlinear_default_parameters();
    gsl_multifit_nlinear_workspace* w = gsl_multifit_nlinear_alloc(gsl_multifit_nlinear_trust, &params, n, np);
    gsl_multifit_nlinear_fdf fdf{};
    fdf.f = GslF;
    fdf.df = GslDf;
    fdf.fvv = nullptr;
    fdf.n = n;
    fdf.p = np;
    // The solver keeps this pointer for its callbacks, so the model has to live until the
    // workspace has done its last evaluation. Both belong to the same repeat.
    fdf.params = &model;
    gsl_vector* x = gsl_vector_alloc(np);
    for (size_t j = 0; j < np; ++j) gsl_vector_set(x, j, model.InitialValues()[j]);
    int info = 0;
    int status = gsl_multifit_nlinear_init(x, &fdf, w);
    if (status == GSL_SUCCESS)
      status = gsl_multifit_nlinear_driver(1000, 1e-15, 1e-15, 1e-15, nullptr, nullptr, &info, w);
    // The clock stops before the covariance and the scoring, which are no part of the fit.
    auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
    // The repeats all start from the same values, so only the last one is scored.
    if (rep == kRepeats - 1) {
      gsl_vector* pos = gsl_multifit_nlinear_position(w);
      gsl_vector* res = gsl_multifit_nlinear_residual(w);
      double ss = 0;
      gsl_blas_ddot(res, res, &ss);
      gsl_matrix* covar = gsl_matrix_alloc(np, np);
      gsl_multifit_nlinear_covar(gsl_multifit_nlinear_jac(w), 0.0, covar);
      // Residual variance, with one degree of freedom lost per parameter: a sum of squares of 0.12
      // over 14 rows and 2 parameters gives 0.01. Multiplied by a covariance diagonal of 4, its
      // root is a standard error of 0.2.
      double resMs = ss / (double(n) - double(np));
      bool finite = true;
      for (size_t j = 0; j < np; ++j) finite = finite && std::isfinite(gsl_vector_get(pos, j));
      g.converged = status == GSL_SUCCESS && finite;
      g.iterations = static_cast<int>(gsl_multifit_nlinear_niter(w));
      if (g.converged) {
        // 99 is only a ceiling for the minimum, so the worst parameter decides the score.
        g.lreParams = g.lreSe = 99;
        for (size_t j = 0; j < np; ++j) {
          g.lreParams = std::min(g.lreParams, Lre(gsl_vector_get(pos, j), p.params[j].certified, p.params[j].digits));
          double se = std::sqrt(resMs * gsl_matrix_get(covar, j, j));
          g.lreSe = std::min(g.lreSe, Lre(se, p.params[j].certifiedSd, p.params[j].sdDigits));
        }
        g.lreSs = Lre(ss, p.certifiedSs, p.ssDigits);
      }
      gsl_matrix_free(covar);
    }
    gsl_vector_free(x);
    gsl_multifit_nlinear_free(w);
  }
  g.seconds = best;
  return g;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: strd DIR\n  fits every NAME.dat in DIR with the equation NAME.fit beside it\n");
    return 2;
  }
  // GSL's default handler aborts the program on an error. With it off, errors come back as status
  // codes and a failed fit costs one run instead of the whole table.
  gsl_set_error_handler_off();
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(argv[1], ec))
    if (entry.path().extension() == ".dat") files.push_back(entry.path().string());
  if (ec) {
    std::fprintf(stderr, "strd: cannot read the folder %s\n", argv[1]);
    return 2;
  }
  // A directory is listed in no particular order; sorting keeps the rows of two runs comparable.
  std::sort(files.begin(), files.end());
  std::printf("%-9s %s | %-4s %6s %6s %6s %5s %9s | %-4s %6s %6s %6s %5s %9s | %6s\n", "problem", "st", "ok",
              "LRE", "LRE-se", "LRE-ss", "iter", "ms", "gsl", "LRE", "LRE-se", "LRE-ss", "iter", "ms", "ratio");
  int runs = 0, solved = 0, gslSolved = 0;
  std::vector<double> ratios;  // per run, engine time over GSL's
  double lreSum = 0, gslLreSum = 0, time = 0, gslTime = 0, seMin = 99;
  for (const std::string& path : files) {
    Problem p;
    std::string error, fit;
    if (!ReadProblem(path, p, error)) {
      std::printf("%s\n", error.c_str());
      continue;
    }
    // The filter above let only ".dat" through, so the last four characters are the extension.
    std::string fitPath = path.substr(0, path.size() - 4) + ".fit";
    if (!ReadTextFile(fitPath, fit)) {
      std::printf("%-9s no equation text %s\n", p.name.c_str(), fitPath.c_str());
      continue;
    }
    for (int start = 0; start < 2; ++start) {
      RunResult r;
      double best = 1e300;
      for (int rep = 0; rep < kRepeats; ++rep) {
        // The printed result is that of the last repeat, while the time is the smallest of them
        // all.
        r = RunProblem(p, fit, start);
        best = std::min(best, r.seconds);
      }
      GslRun g = RunGsl(p, fit, start);
      ++runs;
      // The run is already counted, so a fit that could not run lowers the engine's mean LRE just
      // as a score of 0 would.
      if (!r.ran) {
        std::printf("%-9s %d  | failed: %s\n", p.name.c_str(), start + 1, r.error.c_str());
        continue;
      }
      // A run without convergence scores 0, however near its parameters came. Scores of 8 and 10
      // with one such run give a mean of 6.
      double lre = r.converged ? r.lreParams : 0;
      double glre = g.converged ? g.lreParams : 0;
      solved += r.Solved();
      gslSolved += g.converged && g.lreParams >= 4;
      lreSum += lre;
      gslLreSum += glre;
      if (r.converged) seMin = std::min(seMin, r.lreSe);
      time += best;
      gslTime += g.seconds;
      // Zero seconds means that GSL's model could not be set up, so there is nothing to divide by.
      if (g.seconds > 0) ratios.push_back(best / g.seconds);
      std::printf("%-9s %d  | %-4s %6.2f %6.2f %6.2f %5d %9.3f | %-4s %6.2f %6.2f %6.2f %5d %9.3f | %6.2f\n",
                  p.name.c_str(), start + 1, r.Solved() ? "yes" : "NO", lre, r.converged ? r.lreSe : 0,
                  r.converged ? r.lreSs : 0, r.iterations, best * 1e3, g.converged && g.lreParams >= 4 ? "yes" : "no",
                  glre, g.converged ? g.lreSe : 0, g.converged ? g.lreSs : 0, g.iterations, g.seconds * 1e3,
                  g.seconds > 0 ? best / g.seconds : 0);
    }
  }
  // Leaving here also keeps the means below from dividing by zero. Unsolved runs do not change the
  // exit code; having no runs at all does.
  if (runs == 0) {
    std::printf("solved 0 of 0 runs, mean LRE 0\n");
    return 1;
  }
  std::printf("gsl: solved %d of %d runs, mean LRE %.2f; total time engine %.3f ms, gsl %.3f ms, ratio %.2f; "
              "smallest standard-error LRE of the engine's converged runs %.2f\n",
              gslSolved, runs, gslLreSum / runs, time * 1e3, gslTime * 1e3, gslTime > 0 ? time / gslTime : 0, seMin);
  if (!ratios.empty()) {
    std::vector<double> sorted = ratios;
    std::sort(sorted.begin(), sorted.end());
    const size_t k = sorted.size();
    // An even count takes the mean of the two middle ratios: 0.5, 0.8, 1.2 and 3 give 1.0. The
    // engine is faster where the ratio is below 1, here in 2 of 4 runs.
    double median = k % 2 ? sorted[k / 2] : (sorted[k / 2 - 1] + sorted[k / 2]) / 2;
    int faster = static_cast<int>(std::count_if(sorted.begin(), sorted.end(), [](double r) { return r < 1; }));
    std::printf("per-run time ratio engine/gsl: median %.2f, max %.2f, engine faster in %d of %zu runs\n", median,
                sorted.back(), faster, k);
  }
  std::printf("solved %d of %d runs, mean LRE %.2f\n", solved, runs, lreSum / runs);
  return 0;
}
