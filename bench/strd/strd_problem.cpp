/*
 * Parses reference regression problems from text files, fits them with the curve-fit engine and
 * scores the outcome. ReadProblem fills a Problem line by line and counts the printed digits of
 * each certified figure. RunProblem then serves that Problem's columns to a fresh engine, puts the
 * chosen start values into the equation text, fits, and grades parameters, standard errors and sum
 * of squares with Lre, where those digit counts cap the score. The engine and its fit context are
 * released on both paths that follow a successful creation.
 */
#include "bench/strd/strd_problem.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

#include "engines/curvefit/equation_text.h"

namespace vennora::strd {
namespace {

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> w;
  std::string s;
  while (in >> s) w.push_back(s);
  return w;
}

// The whole word must be consumed, so "12abc" fails although strtod reads 12 from it. v is written
// even when the result is false.
bool ToDouble(const std::string& s, double& v) {
  char* end = nullptr;
  v = std::strtod(s.c_str(), &end);
  return !s.empty() && end && *end == '\0';
}

// Significant digits of a number written as in the certified tables.
int Digits(const std::string& s) {
  int n = 0;
  bool leading = true;
  for (char c : s) {
    if (c == 'E' || c == 'e') break;
    if (c < '0' || c > '9') continue;
    // Leading zeros, signs and the point are skipped but later zeros count: "-0.00230E+05" has
    // three digits, 2, 3 and 0.
    if (leading && c == '0') continue;
    leading = false;
    ++n;
  }
  return n > 0 ? n : 1;
}

}  // namespace

bool ReadTextFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

bool ReadProblem(const std::string& path, Problem& p, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  // Clears what an earlier read left behind. If the file can't be opened, p keeps its old
  // contents.
  p = Problem();
  size_t slash = path.find_last_of('/');
  std::string base = path.substr(slash == std::string::npos ? 0 : slash + 1);
  p.name = base.substr(0, base.rfind('.'));
  std::string line;
  bool inData = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto w = Words(line);
    if (inData) {
      // Once the column header is seen, the rest of the file is taken as data. Blank lines and
      // others with a different word count are passed over, so each row that is read has a value
      // for every column.
      if (w.size() != p.columnNames.size()) continue;
      for (size_t k = 0; k < w.size(); ++k) {
        double v;
        if (!ToDouble(w[k], v)) {
          error = p.name + ": bad number \"" + w[k] + "\" in the data";
          return false;
        }
        p.columns[k].push_back(v);
      }
      continue;
    }
    // "  b1 =   start1   start2   certified   sd"
    if (w.size() == 6 && w[1] == "=" && w[0].size() >= 2 && w[0][0] == 'b') {
      Parameter par;
      par.name = w[0];
      if (!ToDouble(w[2], par.start[0]) || !ToDouble(w[3], par.start[1]) || !ToDouble(w[4], par.certified) ||
          !ToDouble(w[5], par.certifiedSd)) {
        error = p.name + ": bad parameter line \"" + line + "\"";
        return false;
      }
      // Counted from the text, because the parsed double no longer shows how many digits were
      // printed.
      par.digits = Digits(w[4]);
      par.sdDigits = Digits(w[5]);
      p.params.push_back(par);
      continue;
    }
    if (line.rfind("Residual Sum of Squares:", 0) == 0 && !w.empty()) {
      if (!ToDouble(w.back(), p.certifiedSs)) {
        error = p.name + ": bad residual sum of squares";
        return false;
      }
      p.ssDigits = Digits(w.back());
      continue;
    }
    // "Data:  y   x" (the header of the columns; not "Data:  1 Response")
    if (w.size() >= 3 && w[0] == "Data:") {
      // One number or parenthesis among the words rules the line out: "Data:  1 Response" fails on
      // the 1.
      bool names = true;
      for (size_t k = 1; k < w.size(); ++k) {
        double v;
        if (ToDouble(w[k], v) || w[k].find('(') != std::string::npos) names = false;
      }
      if (names && (w[1] == "y" || w[1] == "x")) {
        p.columnNames.assign(w.begin() + 1, w.end());
        p.columns.assign(p.columnNames.size(), {});
        inData = true;
      }
    }
  }
  if (p.params.empty() || p.columnNames.empty() || p.columns[0].empty()) {
    error = p.name + ": no parameters or no data found";
    return false;
  }
  return true;
}

double Lre(double x, double c, int digits) {
  if (!std::isfinite(x)) return 0;
  // A certified value of zero has no relative error, so the absolute error is used.
  double err = c != 0 ? std::fabs(x - c) / std::fabs(c) : std::fabs(x);
  if (err == 0) return digits;
  // For x = 1.001 and c = 1 the error is 0.001 and the score 3. Errors above 100 % would score
  // below zero and are raised to 0.
  double l = -std::log10(err);
  if (l > digits) l = digits;
  return l < 0 ? 0 : l;
}

bool ProblemColumns::GetColumn(int n, std::vector<double>& out) const {
  if (n < 1 || n > ColumnCount()) return false;
  out = p_.columns[n - 1];
  return true;
}

std::string ProblemColumns::ColumnTitle(int n) const {
  if (n < 1 || n > ColumnCount()) return {};
  return p_.columnNames[n - 1];
}

std::string WithStart(const std::string& fitText, const Problem& p, int start) {
  curvefit::EquationText t;
  t.SetWhole(fitText);
  std::string init;
  char buf[64];
  for (const Parameter& par : p.params) {
    // 17 significant digits bring back the same double when the text is parsed.
    std::snprintf(buf, sizeof buf, "%.17g", par.start[start]);
    init += par.name + " = " + buf + "\r\n";
  }
  t.Set(curvefit::Section::InitialParameters, init);
  return t.Whole();
}

RunResult RunProblem(const Problem& p, const std::string& fitText, int start) {
  using namespace curvefit;
  RunResult r;
  CfEngine* e = nullptr;
  if (CfCreateEngine(&e, nullptr, 1) != 0) {
    r.error = "no engine";
    return r;
  }
  ProblemColumns cols(p);
  CfSetColumnSource(e, &cols);
  std::string text = WithStart(fitText, p, start);
  auto t0 = std::chrono::steady_clock::now();
  CfSetText(e, text.c_str());
  CfFitContext* c = nullptr;
  CfOpenFitContext(e, &c);
  int rc = CfFit(e, c, 0xE0000000u);
  auto t1 = std::chrono::steady_clock::now();
  r.seconds = std::chrono::duration<double>(t1 - t0).count();
  if (rc != 0) {
    r.error = CfGetErrorText(e);
    CfCloseFitContext(e, &c);
    CfDestroyEngine(e, 0);
    return r;
  }
  r.ran = true;
  int pos = 0, s;
  while ((s = CfNextStatus(c, &pos)) != kStatusEndOfList) r.statuses.push_back(s);
  r.iterations = c->iterations;
  r.ss = c->sumOfSquares;
  int np = CfGetParameterCount(e);
  // A parameter count that differs from the problem's leaves finite false, which keeps the
  // indexing of p.params below in range.
  bool finite = np == static_cast<int>(p.params.size());
  for (int j = 0; j < np && finite; ++j) {
    r.values.push_back(CfGetParameterValue(e, j));
    // A missing standard error becomes NaN, which Lre scores as 0.
    double se = c->stdErrors.size() > size_t(j) ? c->stdErrors[j] * c->stdErrFactor
                                               : std::numeric_limits<double>::quiet_NaN();
    r.stdErrors.push_back(se);
    finite = std::isfinite(r.values.back());
  }
  r.converged = finite && !r.statuses.empty() &&
                (r.statuses[0] == kStatusConverged || r.statuses[0] == kStatusZeroChanges);
  if (finite) {
    // Starts above the digit caps, so the smallest score over the parameters replaces it.
    r.lreParams = r.lreSe = 99;
    for (int j = 0; j < np; ++j) {
      // The engine's parameters follow the Initial Parameters order, b1..bn.
      r.lreParams = std::min(r.lreParams, Lre(r.values[j], p.params[j].certified, p.params[j].digits));
      r.lreSe = std::min(r.lreSe, Lre(r.stdErrors[j], p.params[j].certifiedSd, p.params[j].sdDigits));
    }
    r.lreSs = Lre(r.ss, p.certifiedSs, p.ssDigits);
  }
  CfCloseFitContext(e, &c);
  CfDestroyEngine(e, 0);
  return r;
}

}  // namespace vennora::strd
