// Reference problems in the NIST StRD nonlinear regression text format, and
// a run of one problem through the curve-fit engine.
#pragma once

#include <string>
#include <vector>

#include "engines/curvefit/curvefit.h"

namespace vennora::strd {

struct Parameter {
  std::string name;
  double start[2] = {0, 0};
  double certified = 0;
  double certifiedSd = 0;
  int digits = 11;    // significant digits of the certified value
  int sdDigits = 11;
};

struct Problem {
  std::string name;
  std::vector<Parameter> params;
  double certifiedSs = 0;
  int ssDigits = 11;
  std::vector<std::string> columnNames;  // in the file's order ("y", "x")
  std::vector<std::vector<double>> columns;
};

// Reads NAME.dat; false with a message in `error`.
bool ReadProblem(const std::string& path, Problem& out, std::string& error);
bool ReadTextFile(const std::string& path, std::string& out);

// Log relative error of x against c, capped at `digits`; 0 when x is not finite.
double Lre(double x, double c, int digits);

// Serves a problem's data columns to the engine by number and title.
class ProblemColumns : public curvefit::CfColumnSource {
 public:
  explicit ProblemColumns(const Problem& p) : p_(p) {}
  int ColumnCount() const override { return static_cast<int>(p_.columns.size()); }
  bool GetColumn(int n, std::vector<double>& out) const override;
  std::string ColumnTitle(int n) const override;

 private:
  const Problem& p_;
};

struct RunResult {
  bool ran = false;
  bool converged = false;     // first status 3 or 4 and finite parameters
  std::vector<int> statuses;
  std::string error;          // parse or check error text
  std::vector<double> values, stdErrors;
  double ss = 0;
  double lreParams = 0;       // smallest over the parameters
  double lreSe = 0;
  double lreSs = 0;
  int iterations = 0;
  double seconds = 0;
  bool Solved() const { return converged && lreParams >= 4; }
};

// The equation text with its Initial Parameters set to start `start` (0 or 1).
std::string WithStart(const std::string& fitText, const Problem& p, int start);

// Fits the problem from start 0 or 1 with the equation text of NAME.fit.
RunResult RunProblem(const Problem& p, const std::string& fitText, int start);

}  // namespace vennora::strd
