/*
 * Compiles the sectioned text of an equation into expressions, binds them to data and evaluates
 * model, residuals, derivatives and curvature for a least-squares fit. Compile has to succeed
 * before Prepare, which reads the variables, picks the usable rows, computes the initial values
 * and builds the tape and the linear form used by the evaluators. The evaluators fill one entry
 * per used row, while PredictAll and the per-row accessors go by the original row number. A model
 * linear in its parameters takes an extended-precision path through LinearModel and SolveLinear.
 * The helpers at the end derive starting values from the data.
 */
#include "engines/curvefit/fit_model.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>

#include "engines/curvefit/curvefit.h"

namespace vennora::curvefit {
namespace {

using eval::EvalError;
using eval::Expression;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A text of blanks alone makes the search return npos, which min turns into the text's length.
size_t LeadingBlanks(std::string_view s) { return std::min(s.find_first_not_of(" \t"), s.size()); }

// The missing value is a NaN: a finite value is never missing.
bool Usable(double v) { return std::isfinite(v); }

// A number as the text's syntax writes it.
std::string FormatNumber(double v, char decimal) {
  char buf[40];
  // Seventeen significant digits let a double survive the trip through text unchanged.
  // ExpandHelpers writes the number back into a text that is compiled again, hence the syntax's
  // own decimal character.
  std::snprintf(buf, sizeof buf, "%.17g", v);
  std::string out = buf;
  for (char& c : out)
    if (c == '.') c = decimal;
  return out;
}

// Place of an offset of a statement's code in the whole text.
TextPlace PlaceIn(const EquationText& text, Section s, const Statement& st, size_t offsetInCode) {
  // The code keeps every character of the raw statement at its offset, line
  // breaks turned into two blanks, so the raw text maps back one to one.
  return text.PlaceOf(s, st.offset + std::min(offsetInCode, st.raw.size()));
}

ModelError MakeError(int code, const EquationText& text, Section s, const Statement& st, size_t off,
                     std::string msg) {
  ModelError e;
  e.code = code;
  TextPlace p = PlaceIn(text, s, st, off);
  e.line = p.line;
  e.column = p.column;
  e.text = std::move(msg);
  return e;
}

// Compiles an expression that begins at offset `off` of a statement's code;
// an empty one is told as missing where `missing` says (after "=" when
// nothing is said).
bool CompileAt(const EquationText& text, Section s, const Statement& st, size_t off,
               std::string_view expr, const eval::Syntax& syntax, Expression& out, ModelError& err,
               const std::string& missing = "after \"=\"") {
  if (Trim(expr).empty()) {
    err = MakeError(kErrSyntax, text, s, st, off, "a value is missing " + missing);
    return false;
  }
  try {
    out = Expression::Compile(expr, syntax);
    return true;
  } catch (const EvalError& e) {
    // The error's column counts from 1; 0 or less is taken as no place given and points at the
    // start of the expression.
    size_t col = e.column() > 0 ? size_t(e.column() - 1) : 0;
    // The compiler sees one line; later physical lines were joined with blanks.
    err = MakeError(kErrSyntax, text, s, st, off + col, e.message());
    return false;
  }
}

// Finds a whole-word identifier in a statement's code.
size_t FindWord(std::string_view code, std::string_view word) {
  // Looks for the word with no letter, digit or underscore on either side. Searching "max*a" for
  // "a" rejects the hit at 1, which follows the m, and returns 4.
  size_t pos = 0;
  while ((pos = code.find(word, pos)) != std::string_view::npos) {
    bool startOk = pos == 0 || !(std::isalnum(static_cast<unsigned char>(code[pos - 1])) || code[pos - 1] == '_');
    size_t end = pos + word.size();
    bool endOk = end >= code.size() || !(std::isalnum(static_cast<unsigned char>(code[end])) || code[end] == '_');
    if (startOk && endOk) return pos;
    // Resuming behind the rejected hit loses nothing for an identifier: a match starting inside
    // the hit would follow a word character and be rejected as well.
    pos = end;
  }
  return std::string_view::npos;
}

// Splits the top-level relational operators of a constraint: parts and ops.
bool SplitRelations(std::string_view code, std::vector<std::string>& parts, std::vector<std::string>& ops,
                    std::vector<size_t>& offsets) {
  // Operators inside brackets or braces are left to the expression compiler. "0 < b < 10" gives
  // the parts "0 ", " b " and " 10", the operators "<" and "<", and the offsets 0, 3 and 7.
  int depth = 0;
  size_t start = 0;
  for (size_t i = 0; i < code.size(); ++i) {
    char c = code[i];
    if (c == '(' || c == '{') ++depth;
    else if (c == ')' || c == '}') --depth;
    else if (depth == 0 && (c == '<' || c == '>' || c == '=')) {
      std::string op(1, c);
      // Any two relational characters in a row form one operator, "<>" included; RelationSense
      // then sorts out the pairs that are no comparison.
      if (i + 1 < code.size() && (code[i + 1] == '=' || code[i + 1] == '<' || code[i + 1] == '>')) op += code[i + 1];
      parts.emplace_back(code.substr(start, i - start));
      offsets.push_back(start);
      ops.push_back(op);
      i += op.size() - 1;
      start = i + 1;
    }
  }
  // The rest is pushed even when empty, so there is one more part than there are operators.
  // Compile relies on this when it pairs sides k and k + 1.
  parts.emplace_back(code.substr(start));
  offsets.push_back(start);
  return !ops.empty();
}

// +1 for "less", -1 for "greater", 0 for "equal", 2 for no operator.
int RelationSense(const std::string& op) {
  if (op == "<" || op == "<=" || op == "=<") return 1;
  if (op == ">" || op == ">=" || op == "=>") return -1;
  if (op == "=" || op == "==") return 0;
  return 2;
}

// An initial-value text as the compiler can check it before the data are
// read (below, with the helpers).
std::string HelperCallsAsSums(std::string text, char listSeparator);

}  // namespace

std::string ModelError::Describe() const {
  if (line <= 0) return text;
  const std::string place = "line " + std::to_string(sectionLine > 0 ? sectionLine : line) + ", column " +
                            std::to_string(column) + ": " + text;
  return sectionLine > 0 ? section + " section, " + place : place;
}

void ModelError::Locate(const EquationText& text) {
  section.clear();
  sectionLine = 0;
  // A structure fault (a header that names no section) stays in the whole text.
  if (line <= 0 || !text.StructureError().empty()) return;
  // Section starts rise with the index, so going backwards the first start at or before the line
  // is the section that holds it.
  for (int i = kSectionCount - 1; i >= 0; --i) {
    const Section s = static_cast<Section>(i);
    if (line < text.FirstLine(s)) continue;
    std::string header = SectionHeader(s);
    section = header.substr(1, header.size() - 2);  // without its brackets
    sectionLine = line - text.FirstLine(s) + 1;
    return;
  }
}

// Goes through the sections in an order that lets each use the names before it: parameters are
// checked against variables, equation lines against both, constraints against parameters and
// definitions. It stops at the first error with err set and returns false, which leaves the object
// partly filled; use the model only after true.
bool FitModel::Compile(const EquationText& text, ModelError& err, const eval::Syntax& syntax) {
  *this = FitModel();
  syntax_ = syntax;
  err = ModelError();
  if (!text.StructureError().empty()) {
    err.code = kErrSyntax;
    err.line = text.StructureErrorLine();
    err.column = 1;
    std::string s = text.StructureError();
    // The stored text already begins with "line L, column C: ". That prefix is cut off because
    // Describe puts the place in front again.
    size_t colon = s.find(": ");
    err.text = colon == std::string::npos ? s : s.substr(colon + 2);
    return false;
  }
  std::string name, value;
  size_t voff = 0;

  // Variables.
  for (const Statement& st : text.Statements(Section::Variables)) {
    if (st.Blank()) continue;
    if (!SplitAssignment(st.code, name, value, voff) || !IsIdentifier(name)) {
      err = MakeError(kErrSyntax, text, Section::Variables, st, 0,
                      "a variable is written as name = expression");
      return false;
    }
    Expression e;
    if (!CompileAt(text, Section::Variables, st, voff, value, syntax_, e, err)) return false;
    auto it = std::find(variables_.begin(), variables_.end(), name);
    if (it != variables_.end()) {
      // A later definition replaces the expression but keeps the place of the first one. Prepare
      // evaluates the variables in this order, so the place decides which other variables are
      // bound by then.
      variableExprs_[it - variables_.begin()] = e;
    } else {
      variables_.push_back(name);
      variableExprs_.push_back(e);
    }
  }

  // Initial parameters: name = expression; the first definition of a name counts.
  for (const Statement& st : text.Statements(Section::InitialParameters)) {
    if (st.Blank()) continue;
    if (!SplitAssignment(st.code, name, value, voff) || !IsIdentifier(name)) {
      err = MakeError(kErrSyntax, text, Section::InitialParameters, st, 0,
                      "a parameter is written as name = initial value");
      return false;
    }
    // A repeated name is passed over before its value is looked at, so even a faulty second value
    // raises no error.
    if (std::find(params_.begin(), params_.end(), name) != params_.end()) continue;
    if (std::find(variables_.begin(), variables_.end(), name) != variables_.end()) {
      err = MakeError(kErrSyntax, text, Section::InitialParameters, st, 0,
                      "\"" + name + "\" is a variable and cannot be a parameter too");
      return false;
    }
    if (Trim(value).empty()) {
      err = MakeError(kErrSyntax, text, Section::InitialParameters, st, voff,
                      "the parameter " + name + " has no initial value");
      return false;
    }
    // Its syntax is checked here, as the other sections' is; the value itself
    // is computed when the data are read.
    Expression check;
    if (!CompileAt(text, Section::InitialParameters, st, voff, HelperCallsAsSums(value, syntax_.listSeparator),
                   syntax_, check, err))
      return false;
    params_.push_back(name);
    initialTexts_.push_back(value);
    // Prepare has no access to the equation text, so the place of the value's first non-blank
    // character is stored now for the errors it may report.
    const TextPlace at = PlaceIn(text, Section::InitialParameters, st, voff + LeadingBlanks(value));
    initialLines_.push_back(at.line);
    initialColumns_.push_back(at.column);
    // A column within the value can be added to the stored place only if the value lies on one
    // physical line. This compares the line of its first character with that of its end.
    initialOneLine_.push_back(PlaceIn(text, Section::InitialParameters, st, voff + value.size()).line == at.line);
  }

  // Equation: definitions, constants and the fit statement.
  std::map<std::string, Expression, std::less<>> defs;
  const Statement* fitStmt = nullptr;
  std::string dependent, weight;
  struct Use {
    const Statement* st;
    Expression expr;
    size_t off;
  };
  std::vector<Use> uses;
  // Kept in a named vector because fitStmt points to one of its elements and is still read after
  // the loop; the vector must not grow or be replaced in between.
  std::vector<Statement> eqStatements = text.Statements(Section::Equation);
  for (const Statement& st : eqStatements) {
    if (st.Blank()) continue;
    std::string code = Trim(st.code);
    std::string lower = Lower(code);
    // A blank has to follow the word, so a line such as "fitted = a*x" stays an ordinary
    // definition.
    if (lower.rfind("fit", 0) == 0 && code.size() > 3 && (code[3] == ' ' || code[3] == '\t')) {
      // fit f to y [with weight w | weight w]
      std::vector<std::string> words;
      size_t i = 0;
      while (i < code.size()) {
        while (i < code.size() && (code[i] == ' ' || code[i] == '\t')) ++i;
        size_t b = i;
        while (i < code.size() && code[i] != ' ' && code[i] != '\t') ++i;
        if (i > b) words.push_back(code.substr(b, i - b));
      }
      // words[0] is "fit" itself, which puts the function, "to" and the dependent variable at 1, 2
      // and 3. The weight is word 6 of seven in the "with weight" form and word 5 of six in the
      // short one.
      bool ok = words.size() >= 4 && Lower(words[2]) == "to" && IsIdentifier(words[1]) && IsIdentifier(words[3]);
      std::string w;
      if (ok && words.size() > 4) {
        if (words.size() == 7 && Lower(words[4]) == "with" && Lower(words[5]) == "weight") w = words[6];
        else if (words.size() == 6 && Lower(words[4]) == "weight") w = words[5];
        else ok = false;
        if (ok && !IsIdentifier(w)) ok = false;
      }
      if (!ok) {
        err = MakeError(kErrSyntax, text, Section::Equation, st, 0,
                        "the fit statement is written as: fit f to y, fit f to y with weight w");
        return false;
      }
      // The names are only noted here and resolved after the loop, so the fit statement may stand
      // above the definition of its function. When there are several fit statements, the last one
      // counts.
      function_ = words[1];
      dependent = words[3];
      weight = w;
      fitStmt = &st;
      continue;
    }
    if (!SplitAssignment(st.code, name, value, voff) || !IsIdentifier(name)) {
      err = MakeError(kErrSyntax, text, Section::Equation, st, 0,
                      "an equation line is name = expression, or fit f to y");
      return false;
    }
    Expression e;
    if (!CompileAt(text, Section::Equation, st, voff, value, syntax_, e, err)) return false;
    if (std::find(params_.begin(), params_.end(), name) != params_.end() ||
        std::find(variables_.begin(), variables_.end(), name) != variables_.end()) {
      err = MakeError(kErrSyntax, text, Section::Equation, st, 0,
                      "\"" + name + "\" is already a parameter or variable");
      return false;
    }
    uses.push_back({&st, e, voff});
    // Every name read must be known by now: a parameter, a variable or an
    // earlier definition.
    for (const std::string& n : e.Names()) {
      bool known = defs.count(n) || std::find(params_.begin(), params_.end(), n) != params_.end() ||
                   std::find(variables_.begin(), variables_.end(), n) != variables_.end();
      if (!known) {
        // The search covers the text behind the "=", so the result is relative to voff and has to
        // be shifted by it.
        size_t at = FindWord(st.code.substr(voff), n);
        err = MakeError(kErrUnknownName, text, Section::Equation, st,
                        voff + (at == std::string::npos ? 0 : at),
                        "\"" + n + "\" is neither a parameter, a variable nor defined above");
        return false;
      }
    }
    try {
      defs[name] = e.Substitute(defs);
    } catch (const EvalError& ex) {
      err = MakeError(kErrSyntax, text, Section::Equation, st, voff, ex.message());
      return false;
    }
  }
  if (!fitStmt) {
    err.code = kErrNoFitStatement;
    err.line = text.FirstLine(Section::Equation);
    err.column = 1;
    err.text = "the Equation section needs a statement \"fit f to y\"";
    return false;
  }
  auto defIt = defs.find(function_);
  if (defIt == defs.end()) {
    err = MakeError(kErrUnknownName, text, Section::Equation, *fitStmt, FindWord(fitStmt->code, function_),
                    "the function \"" + function_ + "\" is not defined in the Equation section");
    return false;
  }
  model_ = defIt->second;
  auto isVariable = [&](const std::string& n) {
    return std::find(variables_.begin(), variables_.end(), n) != variables_.end();
  };
  if (!isVariable(dependent)) {
    err = MakeError(kErrUnknownName, text, Section::Equation, *fitStmt, FindWord(fitStmt->code, dependent),
                    "\"" + dependent + "\" is not defined in the Variables section");
    return false;
  }
  if (!weight.empty() && !isVariable(weight)) {
    err = MakeError(kErrUnknownName, text, Section::Equation, *fitStmt, FindWord(fitStmt->code, weight),
                    "the weight \"" + weight + "\" is not defined in the Variables section");
    return false;
  }
  dependents_ = {dependent};
  if (!weight.empty()) weights_ = {weight};
  // XValue's var counts in this list, so the order of declaration decides which number a variable
  // has. Variables the function does not read are listed as well.
  for (const std::string& v : variables_)
    if (v != dependent && v != weight) independents_.push_back(v);
  depIndex_ = static_cast<int>(std::find(variables_.begin(), variables_.end(), dependent) - variables_.begin());
  // An index of -1 means an unweighted fit; Prepare and Weight then use 1 for the rows.
  weightIndex_ = weight.empty()
                     ? -1
                     : static_cast<int>(std::find(variables_.begin(), variables_.end(), weight) - variables_.begin());
  if (model_.DependsOn(dependent)) {
    err = MakeError(kErrSyntax, text, Section::Equation, *fitStmt, FindWord(fitStmt->code, dependent),
                    "the function must not read the variable it is fitted to");
    return false;
  }
  // A parameter the function does not read would give a Jacobian column of zeros, from which no
  // value for it can be determined. It is refused here, at the line that defines it.
  for (size_t j = 0; j < params_.size(); ++j) {
    if (!model_.DependsOn(params_[j])) {
      ModelError e;
      e.code = kErrUnusedParameter;
      e.line = initialLines_[j];
      e.column = 1;
      e.text = "the parameter " + params_[j] + " is not used by the function " + function_;
      err = e;
      return false;
    }
  }
  if (params_.empty()) {
    err.code = kErrUnusedParameter;
    err.line = text.FirstLine(Section::InitialParameters);
    err.column = 1;
    err.text = "the Initial Parameters section defines no parameter";
    return false;
  }
  // Exact derivatives where the language has them; the others fall back to
  // central differences.
  for (const std::string& pn : params_) {
    try {
      derivatives_.push_back(model_.Derivative(pn));
      hasDerivative_.push_back(1);
    } catch (const EvalError&) {
      // The empty expression holds the slot, so that derivatives_[j] and hasDerivative_[j] keep
      // belonging to params_[j].
      derivatives_.emplace_back();
      hasDerivative_.push_back(0);
    }
  }

  // Second derivatives for the Newton refinement, when every first one is
  // exact and has its own derivatives.
  hasSecond_ = std::all_of(hasDerivative_.begin(), hasDerivative_.end(), [](char c) { return c != 0; });
  // Just the pairs with b >= a are stored, as second derivatives are symmetric. For three
  // parameters the order is 00, 01, 02, 11, 12, 22, and Curvature has to walk second_ in the same
  // order.
  for (size_t a = 0; a < params_.size() && hasSecond_; ++a)
    for (size_t b = a; b < params_.size() && hasSecond_; ++b) {
      try {
        second_.push_back(derivatives_[a].Derivative(params_[b]));
      } catch (const EvalError&) {
        hasSecond_ = false;
      }
    }
  if (!hasSecond_) second_.clear();
  // Linear in its parameters: no first derivative reads a parameter.
  linear_ = std::all_of(hasDerivative_.begin(), hasDerivative_.end(), [](char c) { return c != 0; });
  // For a*x + b the derivatives are x and 1, so the model counts as linear. For a*exp(-b*x) the
  // derivative by a still reads b, so it does not.
  for (size_t j = 0; j < params_.size() && linear_; ++j)
    for (const std::string& n : derivatives_[j].Names())
      if (std::find(params_.begin(), params_.end(), n) != params_.end()) linear_ = false;

  // Constraints: linear (in)equalities in the parameters.
  for (const Statement& st : text.Statements(Section::Constraints)) {
    if (st.Blank()) continue;
    std::vector<std::string> parts, ops;
    std::vector<size_t> offs;
    if (!SplitRelations(st.code, parts, ops, offs) || ops.size() > 2) {
      err = MakeError(kErrBadConstraint, text, Section::Constraints, st, 0,
                      "a constraint compares with <, <=, >, >= or =, e.g. a > 0 or 0 < b < 10");
      return false;
    }
    ConstraintDef def;
    def.text = Trim(st.code);
    std::vector<Expression> sides;
    for (size_t k = 0; k < parts.size(); ++k) {
      Expression e;
      // A side left empty is named by the comparison it stands beside.
      const std::string missing = k == 0 ? "before \"" + ops[0] + "\"" : "after \"" + ops[k - 1] + "\"";
      if (!CompileAt(text, Section::Constraints, st, offs[k], parts[k], syntax_, e, err, missing)) {
        err.code = kErrBadConstraint;
        return false;
      }
      try {
        // Constraints may use the names defined in the Equation section: expanding them here
        // leaves parameters and variables, and variables are refused below.
        e = e.Substitute(defs);
      } catch (const EvalError& ex) {
        err = MakeError(kErrBadConstraint, text, Section::Constraints, st, offs[k], ex.message());
        return false;
      }
      sides.push_back(e);
    }
    // Each operator yields its own comparison of two neighbouring sides. "0 < b < 10" is treated
    // as 0 - b < 0 and b - 10 < 0, both kept in the one ConstraintDef. An equality is accepted
    // only when it stands alone.
    for (size_t k = 0; k < ops.size(); ++k) {
      int sense = RelationSense(ops[k]);
      if (sense == 2 || (sense == 0 && ops.size() > 1)) {
        err = MakeError(kErrBadConstraint, text, Section::Constraints, st, offs[k + 1] - ops[k].size(),
                        "\"" + ops[k] + "\" is no comparison here");
        return false;
      }
      // g = lhs - rhs must be linear in the parameters and read nothing else.
      Expression g;
      try {
        // Text() writes the canonical syntax.
        g = Expression::Compile("(" + sides[k].Text() + ")-(" + sides[k + 1].Text() + ")");
      } catch (const EvalError& ex) {
        err = MakeError(kErrBadConstraint, text, Section::Constraints, st, offs[k], ex.message());
        return false;
      }
      eval::Bindings zero;
      // If g is linear, its derivatives are plain numbers and its value with the parameters at
      // zero is the constant term. For a - 2*b > 3 this gives the coefficients 1 and -2 and c0 =
      // -3.
      for (const std::string& pn : params_) zero.Set(pn, 0.0);
      LsqConstraint row;
      row.a.resize(params_.size());
      bool linear = true;
      for (const std::string& n : g.Names())
        if (std::find(params_.begin(), params_.end(), n) == params_.end()) {
          err = MakeError(kErrBadConstraint, text, Section::Constraints, st, FindWord(st.code, n),
                          "a constraint may only read parameters, not \"" + n + "\"");
          return false;
        }
      double c0 = 0;
      try {
        for (size_t j = 0; j < params_.size() && linear; ++j) {
          Expression d = g.Derivative(params_[j]);
          // A derivative that still reads a name means g is not linear: a*b differentiated by a
          // leaves b.
          if (!d.Names().empty()) linear = false;
          else row.a[j] = d.EvaluateScalar(zero);
        }
        if (linear) c0 = g.EvaluateScalar(zero);
      } catch (const EvalError&) {
        linear = false;
      }
      // A linear form whose numbers overflow or are undefined is refused as well, before it can
      // reach the rows.
      bool finite = std::isfinite(c0);
      for (double a : row.a) finite = finite && std::isfinite(a);
      if (!linear || !finite) {
        err = MakeError(kErrBadConstraint, text, Section::Constraints, st, 0,
                        "a constraint must be linear in the parameters");
        return false;
      }
      // g(theta) = a.theta + c0 (sense) 0.
      if (sense >= 0) {
        // A row stands for a.theta <= bound, so the constant changes sides. Strict and non-strict
        // operators give the same row, because RelationSense does not tell them apart.
        LsqConstraint le{row.a, -c0};
        def.rows.push_back(le);
      }
      if (sense <= 0) {
        // "Greater" is turned into the same form by changing signs: a > 2 has the coefficient 1
        // and c0 = -2, and becomes -a <= -2. An equality passes both branches and adds two
        // opposite rows.
        LsqConstraint ge{row.a, c0};
        for (double& a : ge.a) a = -a;
        def.rows.push_back(ge);
      }
    }
    constraints_.push_back(std::move(def));
  }

  // Options.
  options_.tolerance = CfDefaultTolerance();
  options_.stepSize = CfDefaultStepSize();
  options_.iterations = CfDefaultIterations();
  options_.units = eval::AngleUnits::Radians;
  bool unitsGiven = false;
  // A repeated tolerance, stepsize or iterations line overwrites the earlier one, while units
  // keeps its first value.
  for (const Statement& st : text.Statements(Section::Options)) {
    if (st.Blank()) continue;
    if (!SplitAssignment(st.code, name, value, voff)) {
      err = MakeError(kErrBadOption, text, Section::Options, st, 0,
                      "an option is written as tolerance = value, stepsize = value or iterations = value");
      return false;
    }
    std::string key = Lower(name);
    std::string v = Trim(value);
    for (char& ch : v)
      if (ch == syntax_.decimalSeparator) ch = '.';
    char* end = nullptr;
    double d = std::strtod(v.c_str(), &end);
    // The number has to use up the whole text, so "1e-5x" is refused instead of being read as
    // 1e-5.
    bool numeric = !v.empty() && end && *end == '\0' && std::isfinite(d);
    const auto units = key == "units" ? eval::AngleUnitsFromCode(v) : std::nullopt;
    if (key == "tolerance" && numeric && d >= 0) {
      options_.tolerance = d;
    } else if (key == "stepsize" && numeric && d > 0) {
      // The cap is applied before the cast, since 1e9 still fits a 32-bit long and a larger double
      // might not. The fraction is cut off, so 0.5 becomes 0 and is then raised to 1.
      options_.stepSize = static_cast<long>(std::min(d, 1e9));
      if (options_.stepSize < 1) options_.stepSize = 1;
    } else if (key == "iterations" && numeric && d >= 0 && d == std::floor(d)) {
      options_.iterations = static_cast<long>(std::min(d, 1e7));
    } else if (units) {
      // The first line names the angle units, as the engine's getter reads
      // them from the text.
      if (!unitsGiven) options_.units = *units;
      unitsGiven = true;
    } else {
      bool known = key == "tolerance" || key == "stepsize" || key == "iterations" || key == "units";
      std::string message;
      if (key == "units")
        message = "the option units is 90 (degrees), 314 (radians) or 100 (grads)";
      else if (known)
        message = "the option " + key + " needs a number (iterations a whole number, 0 or more)";
      else
        message = "\"" + name + "\" is no option; the options are tolerance, stepsize, iterations and units";
      // A known option is faulted at its value, an unknown one at the start of the statement where
      // its name stands.
      err = MakeError(kErrBadOption, text, Section::Options, st, known ? voff : 0, std::move(message));
      return false;
    }
  }
  return true;
}

namespace {

// The helpers the Initial Parameters may call; each takes two lists.
struct Helper {
  // Has to be in lower case, because the searches run over a lower-cased copy of the text and the
  // names are compared as they are.
  const char* name;
  double (*fn)(const std::vector<double>&, const std::vector<double>&);
};
const Helper kHelpers[] = {
    {"xatymax", HelperXAtYMax}, {"xatymin", HelperXAtYMin}, {"x50", HelperX50},
    {"fwhm", HelperFwhm},       {"slope", HelperSlope},     {"intercept", HelperIntercept},
    {"period", HelperPeriod},
};

// The bracket that opens the call of a helper whose name ends at `end`
// (blanks may come between), or npos when the name is not called.
size_t HelperCallOpen(const std::string& text, size_t end) {
  while (end < text.size() && (text[end] == ' ' || text[end] == '\t')) ++end;
  return end < text.size() && text[end] == '(' ? end : std::string::npos;
}

// The bracket that closes a call opened at `open` (npos when none does),
// with the list separators at the call's own depth.
size_t HelperCallClose(const std::string& text, size_t open, char listSeparator, std::vector<size_t>& separators) {
  // The opening bracket itself raises the depth to 1, so separators at depth 1 belong to this
  // call. In "(x, max(y, 0))" the first comma is reported and the one inside max is not.
  int depth = 0;
  for (size_t i = open; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '(' || c == '{') ++depth;
    else if ((c == ')' || c == '}') && --depth == 0) return i;
    else if (c == listSeparator && depth == 1) separators.push_back(i);
  }
  return std::string::npos;
}

// The helpers' calls of an initial-value text made into expressions the
// compiler knows, with every other character at its column: each helper's
// name becomes blanks and the separators between its lists plus signs, so
// that "x50(x, y+)" is checked as "   (x+ y+)".
std::string HelperCallsAsSums(std::string text, char listSeparator) {
  // One lower-cased copy serves for the whole run, because the replacements below keep the length
  // and positions in lower therefore stay valid in text.
  const std::string lower = Lower(text);
  for (const Helper& h : kHelpers) {
    const size_t length = std::string_view(h.name).size();
    size_t from = 0;
    while (from < lower.size()) {
      size_t pos = FindWord(std::string_view(lower).substr(from), h.name);
      if (pos == std::string::npos) break;
      pos += from;
      // The search goes on right behind the name, not behind the call, so a call nested in the
      // brackets is converted too.
      from = pos + length;
      const size_t open = HelperCallOpen(text, from);
      if (open == std::string::npos) continue;  // a name, not a call
      text.replace(pos, length, length, ' ');
      std::vector<size_t> separators;
      HelperCallClose(text, open, listSeparator, separators);
      for (size_t at : separators) text[at] = '+';
    }
  }
  return text;
}

void Pairs(const std::vector<double>& x, const std::vector<double>& y, std::vector<double>& px,
           std::vector<double>& py) {
  // Values are paired by index: the surplus of the longer list is ignored, and a pair is dropped
  // when either side is not finite. The results are appended, so px and py should come in empty.
  size_t n = std::min(x.size(), y.size());
  for (size_t i = 0; i < n; ++i)
    if (Usable(x[i]) && Usable(y[i])) {
      px.push_back(x[i]);
      py.push_back(y[i]);
    }
}

// Replaces the helper calls of an initial-value text by their numbers.
bool ExpandHelpers(std::string& text, const eval::Bindings& b, const eval::Syntax& syntax, std::string& error) {
  // Each round replaces one call and starts over, since the replacement shifts every position
  // after it. The number of rounds is limited to 64; a call left after that reaches the compiler
  // as it stands.
  for (int guard = 0; guard < 64; ++guard) {
    bool replaced = false;
    std::string lower = Lower(text);
    for (const Helper& h : kHelpers) {
      size_t pos = FindWord(lower, h.name);
      if (pos == std::string::npos) continue;
      const size_t open = HelperCallOpen(text, pos + std::string_view(h.name).size());
      if (open == std::string::npos) continue;
      std::vector<size_t> separators;
      const size_t close = HelperCallClose(text, open, syntax.listSeparator, separators);
      const size_t comma = separators.empty() ? std::string::npos : separators.front();
      if (close == std::string::npos || comma == std::string::npos) {
        error = std::string(h.name) + " takes two lists: " + h.name + "(x, y)";
        return false;
      }
      try {
        // The arguments are full expressions over the same bindings, so they can read variables
        // and the parameters whose initial values were computed earlier.
        auto a = Expression::Compile(text.substr(open + 1, comma - open - 1), syntax).Evaluate(b).ToVector();
        auto c = Expression::Compile(text.substr(comma + 1, close - comma - 1), syntax).Evaluate(b).ToVector();
        double v = h.fn(a, c);
        if (!std::isfinite(v)) {
          error = std::string(h.name) + " found no value in the data";
          return false;
        }
        // The brackets keep a negative result together with its surroundings: -slope(x, y) with a
        // slope of -3 becomes -(-3). pos was found in the lower-cased copy, which has the same
        // length as text.
        text = text.substr(0, pos) + "(" + FormatNumber(v, syntax.decimalSeparator) + ")" + text.substr(close + 1);
      } catch (const EvalError& e) {
        error = e.message();
        return false;
      }
      replaced = true;
      break;
    }
    if (!replaced) return true;
  }
  return true;
}

}  // namespace

// Needs a compiled model and may be called again for other data. A failing initial value is
// reported with its line and column; failing variables and missing data are reported without a
// place.
bool FitModel::Prepare(eval::DataSource* data, eval::AngleUnits units, ModelError& err) {
  err = ModelError();
  units_ = units;
  eval::Bindings vars;
  vars.SetDataSource(data);
  vars.SetAngleUnits(units);
  const size_t nv = variables_.size();
  allColumns_.assign(nv, {});
  variableIsVector_.assign(nv, false);
  scalarValue_.assign(nv, 0);
  for (size_t k = 0; k < nv; ++k) {
    try {
      eval::Value v = variableExprs_[k].Evaluate(vars);
      variableIsVector_[k] = v.IsVector();
      if (v.IsVector()) allColumns_[k] = v.ToVector();
      else scalarValue_[k] = v.Scalar();
      // Bound at once, so that the variables after this one can read it.
      vars.SetValue(variables_[k], v);
    } catch (const EvalError& e) {
      err.code = kErrEvaluation;
      err.text = "the variable " + variables_[k] + ": " + e.message();
      return false;
    }
  }
  // Rows: the longest list among the variables the fit reads.
  rows_ = 0;
  // A single number counts as one row here; beside a longer list it applies to each row, as
  // valueAt returns it for any row.
  auto rowsOf = [&](int k) { return variableIsVector_[k] ? static_cast<int>(allColumns_[k].size()) : 1; };
  rows_ = rowsOf(depIndex_);
  // Lists the fit does not read cannot lengthen the table. With 10 values of y, 12 of x and 50 of
  // an unread z there are 12 rows, and the last two drop out below because y is missing there.
  for (size_t k = 0; k < nv; ++k)
    if (variableIsVector_[k] && (static_cast<int>(k) == depIndex_ || static_cast<int>(k) == weightIndex_ ||
                                 model_.DependsOn(variables_[k])))
      rows_ = std::max(rows_, rowsOf(static_cast<int>(k)));
  auto valueAt = [&](size_t k, int row) {
    if (!variableIsVector_[k]) return scalarValue_[k];
    return row < static_cast<int>(allColumns_[k].size()) ? allColumns_[k][row] : eval::MissingValue();
  };
  std::vector<char> read(nv);
  for (size_t k = 0; k < nv; ++k) read[k] = model_.DependsOn(variables_[k]);
  used_.clear();
  // A row is used when the dependent variable, the weight if there is one, and every variable the
  // model reads are finite. Other variables may have gaps there. Rows are added in rising order,
  // which IsUsed needs for its binary search.
  for (int row = 0; row < rows_; ++row) {
    bool ok = Usable(valueAt(depIndex_, row));
    if (weightIndex_ >= 0) ok = ok && Usable(valueAt(weightIndex_, row));
    for (size_t k = 0; k < nv && ok; ++k)
      if (read[k]) ok = Usable(valueAt(k, row));
    if (ok) used_.push_back(row);
  }
  usedColumns_.assign(nv, {});
  for (size_t k = 0; k < nv; ++k) {
    if (!variableIsVector_[k]) continue;
    // The packed column holds at index i the value of row used_[i]. The evaluators work on this
    // numbering, and PredictAll translates back through used_.
    usedColumns_[k].reserve(used_.size());
    for (int row : used_) usedColumns_[k].push_back(valueAt(k, row));
  }
  y_.clear();
  w_.clear();
  for (int row : used_) {
    y_.push_back(valueAt(depIndex_, row));
    w_.push_back(weightIndex_ >= 0 ? valueAt(weightIndex_, row) : 1.0);
  }

  // Initial values, with the variables bound so that they can read the data:
  // the rows the fit uses, so that a row it skips (an infinite value) cannot
  // make them fail.
  if (!used_.empty())
    for (size_t k = 0; k < nv; ++k)
      if (variableIsVector_[k]) vars.SetValue(variables_[k], eval::Value::Owned(usedColumns_[k]));
  initial_.assign(params_.size(), 0);
  for (size_t j = 0; j < params_.size(); ++j) {
    std::string t = initialTexts_[j], why;
    err.line = initialLines_[j];
    err.column = initialColumns_[j];
    if (!ExpandHelpers(t, vars, syntax_, why)) {
      err.code = kErrEvaluation;
      err.text = "the initial value of " + params_[j] + ": " + why;
      return false;
    }
    try {
      eval::Value v = Expression::Compile(t, syntax_).Evaluate(vars);
      // A list with exactly one element is accepted as a number.
      if (v.IsVector() && v.Size() != 1) {
        err.code = kErrEvaluation;
        err.text = "the initial value of " + params_[j] + " is a list, not a number";
        return false;
      }
      initial_[j] = v.Scalar();
    } catch (const EvalError& e) {
      // The place within the value, where the text evaluated is the one typed.
      const int within = e.column() - 1 - static_cast<int>(LeadingBlanks(t));
      // Helper replacement shifts columns, so the offset is added only to an unchanged text. For
      // the value " 1 + q" an error at column 6 gives 6 - 1 - 1 = 4, four places right of the
      // stored column of the 1.
      if (within > 0 && t == initialTexts_[j] && initialOneLine_[j]) err.column += within;
      err.code = kErrEvaluation;
      err.text = "the initial value of " + params_[j] + ": " + e.message();
      return false;
    }
    if (!Usable(initial_[j])) {
      err.code = kErrEvaluation;
      err.text = "the initial value of " + params_[j] + " is not a number";
      return false;
    }
    // Later initial values can read this one, so the order of the parameter lines matters.
    vars.Set(params_[j], initial_[j]);
  }
  // Clears the place that the loop set in advance for each parameter; the errors below concern the
  // data as a whole.
  err = ModelError();
  if (rows_ == 0 || used_.empty()) {
    err.code = kErrNoData;
    err.text = rows_ == 0 ? "the variable " + dependents_[0] + " has no values"
                          : "no row holds a value for every variable";
    return false;
  }
  // As many rows as parameters is enough to go on; SolveLinear has the same lower limit.
  if (used_.size() < params_.size()) {
    err.code = kErrTooFewObservations;
    err.text = std::to_string(used_.size()) + " usable rows are fewer than the " + std::to_string(params_.size()) +
               " parameters";
    return false;
  }
  // The order matters: PrepareLinearForm evaluates the model and its derivatives through the tape,
  // which therefore has to be built for the present rows first.
  PrepareTape();
  PrepareLinearForm();
  return true;
}

// The tape is given list variables as column numbers, single numbers as fixed values and
// parameters as positions in theta. As the fixed values, the angle units and the row count go into
// it, it has to be rebuilt with each Prepare.
void FitModel::PrepareTape() {
  std::vector<ModelTape::Binding> names;
  for (size_t k = 0; k < variables_.size(); ++k) {
    ModelTape::Binding b;
    b.name = variables_[k];
    if (variableIsVector_[k]) b.column = static_cast<int>(k);
    else b.value = scalarValue_[k];
    names.push_back(b);
  }
  for (size_t j = 0; j < params_.size(); ++j) {
    ModelTape::Binding b;
    b.name = params_[j];
    b.param = static_cast<int>(j);
    names.push_back(b);
  }
  std::vector<std::vector<const Expression*>> groups(3);
  groups[kTapeModel] = {&model_};
  // A null holds the place of a parameter without an exact derivative, so that block j of the
  // output still belongs to parameter j. EvaluateDerivatives fills that block with differences.
  for (size_t j = 0; j < params_.size(); ++j) groups[kTapeFirst].push_back(hasDerivative_[j] ? &derivatives_[j] : nullptr);
  for (const Expression& e : second_) groups[kTapeSecond].push_back(&e);
  tape_.Build(groups, names, units_, used_.size());
}

namespace {

// A derivative of a model linear in its parameters that is a product of
// numbers, variables and whole powers of variables ("x^3*y", "2*x"), in
// extended precision over the used rows. False for any other form.
bool ExactProduct(const std::string& text, const std::vector<std::string>& names,
                  const std::vector<const std::vector<double>*>& columns, const std::vector<double>& scalars,
                  size_t m, long double* out) {
  // The product is built up in out factor by factor, so after a result of false out may hold part
  // of it. The caller copies it only after true.
  for (size_t i = 0; i < m; ++i) out[i] = 1;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t star = text.find('*', pos);
    std::string factor = text.substr(pos, star == std::string::npos ? std::string::npos : star - pos);
    // Going one past the end stops the loop after the last factor. A text ending in "*" leaves pos
    // at the end instead, and the empty factor that follows is refused.
    pos = star == std::string::npos ? text.size() + 1 : star + 1;
    std::string base = factor;
    long power = 1;
    size_t caret = factor.find('^');
    if (caret != std::string::npos) {
      base = factor.substr(0, caret);
      std::string e = factor.substr(caret + 1);
      char* end = nullptr;
      double d = std::strtod(e.c_str(), &end);
      // Only whole powers from 0 to 64 are formed by repeated multiplication; other exponents go
      // back to the double-precision column.
      if (e.empty() || *end != '\0' || d != std::floor(d) || d < 0 || d > 64) return false;
      power = static_cast<long>(d);
    }
    auto it = std::find(names.begin(), names.end(), base);
    if (it == names.end()) {
      char* end = nullptr;
      double c = std::strtod(base.c_str(), &end);
      // A factor that is neither a variable nor entirely a number ends the attempt. "2*x+1" splits
      // into "2" and "x+1" and is refused at the second, and so is a power of a number such as
      // "2^3".
      if (base.empty() || *end != '\0' || caret != std::string::npos || !std::isfinite(c)) return false;
      for (size_t i = 0; i < m; ++i) out[i] *= c;
      continue;
    }
    const size_t k = it - names.begin();
    for (size_t i = 0; i < m; ++i) {
      const long double v = columns[k] ? (*columns[k])[i] : scalars[k];
      long double f = 1;
      // For x^3*y with x = 2 and y = 5 the first factor contributes 2*2*2 = 8 and the second makes
      // it 40, with each product formed in long double.
      for (long q = 0; q < power; ++q) f *= v;
      out[i] *= f;
    }
  }
  return true;
}

}  // namespace

void FitModel::PrepareLinearForm() {
  // f(theta) = f(0) + J theta exactly: keep f(0) and the constant J, so that
  // residuals are summed from them in extended precision instead of from
  // terms that cancel in double (a polynomial on x far from 0). Columns that
  // are products of powers of variables are computed in extended precision
  // too: their rounding in double alone limits a polynomial's accuracy.
  linearReady_ = false;
  linJac_.clear();
  linBase_.clear();
  if (!linear_) return;
  const size_t m = used_.size(), p = params_.size();
  std::vector<double> zero(p, 0.0), jac(m * p), base(m);
  // With the parameters at zero the model gives its constant part, and the derivatives of a linear
  // model are the same at any theta. If either cannot be evaluated there, linearReady_ stays false
  // and the general path is used.
  if (!EvaluateModel(zero.data(), base.data()) || !EvaluateDerivatives(zero.data(), base.data(), jac.data())) return;
  std::vector<const std::vector<double>*> columns(variables_.size(), nullptr);
  for (size_t k = 0; k < variables_.size(); ++k)
    if (variableIsVector_[k]) columns[k] = &usedColumns_[k];
  linJac_.assign(jac.begin(), jac.end());
  std::vector<long double> exact(m);
  // Starts from the double-precision columns and replaces those that ExactProduct can form; column
  // j occupies m entries from j * m.
  for (size_t j = 0; j < p; ++j)
    if (ExactProduct(derivatives_[j].Text(), variables_, columns, scalarValue_, m, exact.data()))
      std::copy(exact.begin(), exact.end(), linJac_.begin() + j * m);
  linBase_ = std::move(base);
  linearReady_ = true;
}

// Requires linearReady_. For a*x + b at x = 3 the base is 0 and the columns hold 3 and 1, so theta
// (2, 1) gives 2*3 + 1 = 7.
void FitModel::LinearModel(const double* theta, long double* f) const {
  const size_t m = used_.size(), p = params_.size();
  for (size_t i = 0; i < m; ++i) f[i] = linBase_[i];
  for (size_t j = 0; j < p; ++j) {
    const long double t = theta[j];
    const long double* col = &linJac_[j * m];
    for (size_t i = 0; i < m; ++i) f[i] += col[i] * t;
  }
}

bool FitModel::SolveLinear(std::vector<double>& theta, std::vector<double>* covariance) const {
  // Householder QR of W J in extended precision, then two steps of iterative
  // refinement on the residuals, from zero: the answer no longer depends on
  // where the iteration started.
  if (!linearReady_) return false;
  const size_t m = used_.size(), p = params_.size();
  if (m < p || theta.size() != p) return false;
  // Stored by columns. After the factorisation the entries on and below the diagonal hold the
  // reflection vectors, those above it belong to R, and R's own diagonal lives in diag because the
  // vectors occupy its place.
  std::vector<long double> a(m * p), diag(p);
  for (size_t j = 0; j < p; ++j)
    for (size_t i = 0; i < m; ++i) a[j * m + i] = w_[i] * linJac_[j * m + i];
  for (size_t j = 0; j < p; ++j) {
    long double* cj = &a[j * m];
    long double norm = 0;
    for (size_t i = j; i < m; ++i) norm += cj[i] * cj[i];
    norm = std::sqrt(norm);
    // A zero norm means the column depends on those before it or is empty, so no unique solution
    // exists.
    if (norm == 0 || !std::isfinite(static_cast<double>(norm))) return false;
    // Giving norm the sign of the pivot makes the scaled pivot non-negative, so adding 1 below
    // cannot cancel. The column (3, 4) has norm 5, becomes (1.6, 0.8), and its diagonal entry of R
    // is -5.
    if (cj[j] < 0) norm = -norm;
    for (size_t i = j; i < m; ++i) cj[i] /= norm;
    cj[j] += 1;
    for (size_t k = j + 1; k < p; ++k) {
      long double* ck = &a[k * m];
      long double sum = 0;
      for (size_t i = j; i < m; ++i) sum += cj[i] * ck[i];
      // After the scaling, half the squared length of the reflection vector equals its pivot, so
      // dividing by cj[j] is the whole normalisation.
      const long double t = sum / cj[j];
      for (size_t i = j; i < m; ++i) ck[i] -= t * cj[i];
    }
    diag[j] = -norm;
  }
  // Smallest against largest diagonal of R: refuse what is singular in
  // extended precision too.
  long double dmax = 0, dmin = INFINITY;
  for (long double d : diag) {
    dmax = std::max(dmax, std::fabs(d));
    dmin = std::min(dmin, std::fabs(d));
  }
  // With a largest diagonal of 1e3 the smallest has to exceed 1e-14.
  if (!(dmin > dmax * 1e-17L)) return false;
  // Takes b by value because the reflections are applied to it in place. It repeats on b what was
  // done to the columns, then solves the triangular system for z from the last unknown upwards.
  auto solve = [&](std::vector<long double> b, std::vector<long double>& z) {
    for (size_t j = 0; j < p; ++j) {
      const long double* cj = &a[j * m];
      long double sum = 0;
      for (size_t i = j; i < m; ++i) sum += cj[i] * b[i];
      const long double t = -sum / cj[j];
      for (size_t i = j; i < m; ++i) b[i] += t * cj[i];
    }
    z.assign(p, 0);
    // The decrement sits in the condition so that the unsigned index runs from p - 1 to 0 without
    // wrapping inside the loop.
    for (size_t j = p; j-- > 0;) {
      long double sum = b[j];
      for (size_t k = j + 1; k < p; ++k) sum -= a[k * m + j] * z[k];
      z[j] = sum / diag[j];
    }
  };
  // From zero, not from theta: the same data give the same answer.
  std::vector<long double> x(p, 0), f(m), r(m), dz;
  // The first pass solves for y itself, less the constant part. The next two solve for what is
  // left over, reusing the same factors, and add the correction to x.
  for (int pass = 0; pass < 3; ++pass) {
    std::vector<double> t(x.begin(), x.end());
    LinearModel(t.data(), f.data());
    // Observed minus model, the opposite sign of Residuals, because here it is the right-hand side
    // the correction has to explain.
    for (size_t i = 0; i < m; ++i) r[i] = w_[i] * (y_[i] - f[i]);
    solve(r, dz);
    for (size_t j = 0; j < p; ++j) x[j] += dz[j];
  }
  for (size_t j = 0; j < p; ++j) {
    // theta is first written here, after the refusals above. A value too large for double still
    // returns false, with some entries already replaced.
    theta[j] = static_cast<double>(x[j]);
    if (!std::isfinite(theta[j])) return false;
  }
  if (covariance) {
    // (R'R)^-1 = R^-1 R^-T, R^-1 by back substitution.
    auto rAt = [&](size_t i, size_t k) { return i == k ? diag[k] : a[k * m + i]; };
    std::vector<long double> inv(p * p, 0);  // row-major, upper triangle
    for (size_t c = 0; c < p; ++c) {
      inv[c * p + c] = 1 / diag[c];
      // Column c of the inverse is filled upwards from its diagonal: row i of R times this column
      // has to be 0, which gives the entry from those below it.
      for (size_t i = c; i-- > 0;) {
        long double sum = 0;
        for (size_t k = i + 1; k <= c; ++k) sum += rAt(i, k) * inv[k * p + c];
        inv[i * p + c] = -sum / diag[i];
      }
    }
    // This is the inverse of (WJ)'(WJ), without any factor for the residual variance. For a single
    // parameter with the weighted column (3, 4) it is 1/25. The sum starts at max(i, j) because
    // the entries below the diagonal of R^-1 are zero.
    covariance->assign(p * p, 0);
    for (size_t i = 0; i < p; ++i)
      for (size_t j = 0; j < p; ++j) {
        long double sum = 0;
        for (size_t k = std::max(i, j); k < p; ++k) sum += inv[i * p + k] * inv[j * p + k];
        (*covariance)[i * p + j] = static_cast<double>(sum);
      }
  }
  return true;
}

bool FitModel::IsUsed(int row) const { return std::binary_search(used_.begin(), used_.end(), row); }

double FitModel::Observed(int row) const {
  // Rows the fit skips read as missing even where the data hold a value, which keeps Observed,
  // Weight and XValue in step with PredictAll.
  if (row < 0 || row >= rows_ || depIndex_ < 0 || !IsUsed(row)) return eval::MissingValue();
  if (!variableIsVector_[depIndex_]) return scalarValue_[depIndex_];
  return row < static_cast<int>(allColumns_[depIndex_].size()) ? allColumns_[depIndex_][row] : eval::MissingValue();
}

double FitModel::Weight(int row) const {
  if (row < 0 || row >= rows_ || !IsUsed(row)) return eval::MissingValue();
  if (weightIndex_ < 0) return 1.0;
  if (!variableIsVector_[weightIndex_]) return scalarValue_[weightIndex_];
  return row < static_cast<int>(allColumns_[weightIndex_].size()) ? allColumns_[weightIndex_][row]
                                                                   : eval::MissingValue();
}

double FitModel::XValue(int row, int var) const {
  if (row < 0 || row >= rows_ || var < 0 || var >= static_cast<int>(independents_.size()) || !IsUsed(row))
    return eval::MissingValue();
  // var is a position among the independents, while the data are stored by position among all
  // variables, so the name links the two.
  size_t k = std::find(variables_.begin(), variables_.end(), independents_[var]) - variables_.begin();
  if (!variableIsVector_[k]) return scalarValue_[k];
  return row < static_cast<int>(allColumns_[k].size()) ? allColumns_[k][row] : eval::MissingValue();
}

bool FitModel::BindModel(const double* theta, eval::Bindings& b) const {
  b.SetAngleUnits(units_);
  for (size_t k = 0; k < variables_.size(); ++k) {
    // Binds the packed columns that the tape also reads, so both ways of evaluating fill one entry
    // per used row.
    if (variableIsVector_[k]) b.SetVectorView(variables_[k], usedColumns_[k].data(), usedColumns_[k].size());
    else b.Set(variables_[k], scalarValue_[k]);
  }
  for (size_t j = 0; j < params_.size(); ++j) b.Set(params_[j], theta[j]);
  return true;
}

// f receives one value per used row. A single value that is not finite makes the whole call fail,
// so theta outside the model's domain is reported as false; f has been overwritten by then.
bool FitModel::EvaluateModel(const double* theta, double* f) const {
  const size_t m = used_.size();
  if (!tape_.Empty()) {
    tape_.Run(kTapeModel, theta, usedColumns_, f);
  } else {
    eval::Bindings b;
    BindModel(theta, b);
    try {
      model_.Evaluate(b, f, m);
    } catch (const EvalError&) {
      return false;
    }
  }
  for (size_t i = 0; i < m; ++i)
    if (!Usable(f[i])) return false;
  return true;
}

// Fills jac by columns, parameter j from j * m. f is not read, which is why ResidualJacobian can
// pass a null pointer.
bool FitModel::EvaluateDerivatives(const double* theta, const double* f, double* jac) const {
  const size_t m = used_.size();
  const size_t p = params_.size();
  // The exact derivatives all at once from the tape, else one by one.
  const bool taped = !tape_.Empty();
  eval::Bindings b;
  if (taped) tape_.Run(kTapeFirst, theta, usedColumns_, jac);
  else BindModel(theta, b);
  // Central difference with a step scaled to the parameter, into the rows
  // chosen.
  auto difference = [&](size_t j, double* col, bool allRows) {
    std::vector<double> t(theta, theta + p), fp(m), fm(m);
    // The step is about 6e-6 for parameters up to 1 in size and grows with larger ones, to about
    // 6e-4 at 100. The cube root of the machine epsilon balances the truncation error of a central
    // difference against rounding, and the lower limit of 1 keeps the step from vanishing at theta
    // = 0.
    double h = std::cbrt(std::numeric_limits<double>::epsilon()) * std::max(1.0, std::fabs(theta[j]));
    t[j] = theta[j] + h;
    // The step that was really taken, after rounding in the sum. Dividing by hp + hm uses the true
    // distance between the two points instead of the intended 2h.
    double hp = t[j] - theta[j];
    if (!EvaluateModel(t.data(), fp.data())) return false;
    t[j] = theta[j] - h;
    double hm = theta[j] - t[j];
    if (!EvaluateModel(t.data(), fm.data())) return false;
    // With allRows false the exact values stay, and the quotient fills just the rows where they
    // are not finite.
    for (size_t i = 0; i < m; ++i)
      if (allRows || !Usable(col[i])) col[i] = (fp[i] - fm[i]) / (hp + hm);
    return true;
  };
  for (size_t j = 0; j < p; ++j) {
    double* col = jac + j * m;
    // With a tape the exact columns are already in jac, so nothing is evaluated for them here.
    if (hasDerivative_[j] && !taped) {
      try {
        derivatives_[j].Evaluate(b, col, m);
      } catch (const EvalError&) {
        return false;
      }
    } else if (!hasDerivative_[j]) {
      if (!difference(j, col, true)) return false;
    }
    // Where the exact formula breaks down at a row the model is defined at
    // (x^b by b is x^b ln x, 0 times minus infinity at x = 0), the
    // difference quotient stands in for it there.
    if (hasDerivative_[j] && !std::all_of(col, col + m, [](double v) { return Usable(v); }) &&
        !difference(j, col, false))
      return false;
    for (size_t i = 0; i < m; ++i)
      if (!Usable(col[i])) return false;
  }
  return true;
}

std::vector<double> FitModel::PredictAll(const double* theta) const {
  // Has one entry for each original row; those the fit skips keep the missing value. If the
  // evaluation throws, the whole result stays missing.
  std::vector<double> out(rows_, eval::MissingValue());
  if (linearReady_) {
    std::vector<long double> f(used_.size());
    LinearModel(theta, f.data());
    for (size_t i = 0; i < used_.size(); ++i) out[used_[i]] = static_cast<double>(f[i]);
    return out;
  }
  std::vector<double> f(used_.size());
  if (!tape_.Empty()) {
    tape_.Run(kTapeModel, theta, usedColumns_, f.data());
  } else {
    eval::Bindings b;
    BindModel(theta, b);
    try {
      model_.Evaluate(b, f.data(), f.size());
    } catch (const EvalError&) {
      return out;
    }
  }
  // Unlike EvaluateModel, this passes on values that are not finite, so one bad row does not spoil
  // the prediction of the others.
  for (size_t i = 0; i < used_.size(); ++i) out[used_[i]] = f[i];
  return out;
}

// Fills r with weight times (model minus observed) per used row. The weight multiplies the
// residual itself, so it enters a sum of squares squared: a model value of 7 against 5 with weight
// 0.5 gives 1.
bool FitModel::Residuals(const double* theta, double* r) const {
  if (linearReady_) {
    const size_t m = used_.size();
    std::vector<long double> f(m);
    LinearModel(theta, f.data());
    for (size_t i = 0; i < m; ++i) {
      r[i] = static_cast<double>(w_[i] * (f[i] - y_[i]));
      if (!std::isfinite(r[i])) return false;
    }
    return true;
  }
  // r first serves as the buffer for the model values and is turned into residuals in place.
  if (!EvaluateModel(theta, r)) return false;
  for (size_t i = 0; i < used_.size(); ++i) r[i] = w_[i] * (r[i] - y_[i]);
  return true;
}

// The observed values are constants, so the derivatives of the residuals are those of the model
// times the weight. r is not read. A linear model takes its stored columns, which do not depend on
// theta.
bool FitModel::ResidualJacobian(const double* theta, const double* r, double* jac) const {
  const size_t m = used_.size();
  if (linearReady_)
    for (size_t k = 0; k < linJac_.size(); ++k) jac[k] = static_cast<double>(linJac_[k]);
  else if (!EvaluateDerivatives(theta, nullptr, jac)) return false;
  if (weightIndex_ >= 0)
    for (size_t j = 0; j < params_.size(); ++j)
      for (size_t i = 0; i < m; ++i) jac[j * m + i] *= w_[i];
  return true;
}

// Fills the symmetric p by p matrix of the residuals times their second derivatives, the part of
// the Hessian that J'J leaves out. r has to come from Residuals at the same theta. Returns false
// without touching s when second derivatives are not available.
bool FitModel::Curvature(const double* theta, const double* r, double* s) const {
  if (!hasSecond_) return false;
  const size_t m = used_.size(), p = params_.size();
  const bool taped = !tape_.Empty();
  eval::Bindings b;
  std::vector<double> all;
  if (taped) {
    // The tape delivers the second derivatives together, in blocks of m. Without it, one block is
    // reused for each of them in turn.
    all.resize(m * second_.size());
    tape_.Run(kTapeSecond, theta, usedColumns_, all.data());
  } else {
    BindModel(theta, b);
    all.resize(m);
  }
  size_t k = 0;
  for (size_t a = 0; a < p; ++a)
    for (size_t c = a; c < p; ++c, ++k) {
      const double* d2 = taped ? all.data() + k * m : all.data();
      if (!taped) {
        try {
          second_[k].Evaluate(b, all.data(), m);
        } catch (const EvalError&) {
          return false;
        }
      }
      long double sum = 0;
      // r already contains the weight once; the factor here belongs to the second derivative of
      // the weighted residual.
      for (size_t i = 0; i < m; ++i) sum += (long double)r[i] * w_[i] * d2[i];
      s[a * p + c] = s[c * p + a] = static_cast<double>(sum);
    }
  return true;
}

// Helpers.
double HelperXAtYMax(const std::vector<double>& x, const std::vector<double>& y) {
  std::vector<double> px, py;
  Pairs(x, y, px, py);
  // ExpandHelpers turns a NaN from any helper into an error, so NaN is the way to say that the
  // data offer no value.
  if (px.empty()) return kNaN;
  // Among equal maxima the first in data order is taken.
  return px[std::max_element(py.begin(), py.end()) - py.begin()];
}

double HelperXAtYMin(const std::vector<double>& x, const std::vector<double>& y) {
  std::vector<double> px, py;
  Pairs(x, y, px, py);
  if (px.empty()) return kNaN;
  return px[std::min_element(py.begin(), py.end()) - py.begin()];
}

double HelperX50(const std::vector<double>& x, const std::vector<double>& y) {
  // The x where y first crosses halfway between its least and greatest
  // value, taking the points in order of x.
  std::vector<double> px, py;
  Pairs(x, y, px, py);
  if (px.empty()) return kNaN;
  std::vector<size_t> idx(px.size());
  for (size_t i = 0; i < idx.size(); ++i) idx[i] = i;
  // An index list is sorted instead of the values, so that each x keeps its y.
  std::sort(idx.begin(), idx.end(), [&](size_t a, size_t b) { return px[a] < px[b]; });
  double lo = *std::min_element(py.begin(), py.end()), hi = *std::max_element(py.begin(), py.end());
  double half = (lo + hi) / 2;
  for (size_t k = 1; k < idx.size(); ++k) {
    double y0 = py[idx[k - 1]], y1 = py[idx[k]];
    // The product is negative or zero when the two points lie on either side of the half value or
    // one touches it; y0 != y1 prevents a division by zero. For x = 0, 1, 2 and y = 0, 2, 10 the
    // half value is 5, first crossed between 1 and 2, at 1 + 3/8 = 1.375.
    if ((y0 - half) * (y1 - half) <= 0 && y0 != y1) {
      double x0 = px[idx[k - 1]], x1 = px[idx[k]];
      return x0 + (half - y0) * (x1 - x0) / (y1 - y0);
    }
  }
  // Reached by a constant y or a single pair, for which the middle of the x range is given.
  return (px[idx.front()] + px[idx.back()]) / 2;
}

double HelperFwhm(const std::vector<double>& x, const std::vector<double>& y) {
  std::vector<double> px, py;
  Pairs(x, y, px, py);
  if (px.size() < 2) return kNaN;
  std::vector<size_t> idx(px.size());
  for (size_t i = 0; i < idx.size(); ++i) idx[i] = i;
  std::sort(idx.begin(), idx.end(), [&](size_t a, size_t b) { return px[a] < px[b]; });
  // peak is a position in the order of x, not an index into py. Of several equal peaks the
  // leftmost is kept.
  size_t peak = 0;
  for (size_t k = 1; k < idx.size(); ++k)
    if (py[idx[k]] > py[idx[peak]]) peak = k;
  double lo = *std::min_element(py.begin(), py.end());
  // The height is measured from the least y, not from zero.
  double half = (lo + py[idx[peak]]) / 2;
  // A side that does not come down to the half value before the data end reaches to the outermost
  // x.
  double left = px[idx.front()], right = px[idx.back()];
  // Walks outwards from the peak to the nearest point at or below the half value and interpolates.
  // For x = 0 to 4 and y = 0, 1, 4, 1, 0 the half value is 2, the sides lie at 1.333 and 2.667,
  // and the width is 1.333.
  for (size_t k = peak; k > 0; --k)
    if (py[idx[k - 1]] <= half) {
      double y0 = py[idx[k - 1]], y1 = py[idx[k]];
      left = px[idx[k - 1]] + (half - y0) * (px[idx[k]] - px[idx[k - 1]]) / (y1 - y0);
      break;
    }
  for (size_t k = peak + 1; k < idx.size(); ++k)
    if (py[idx[k]] <= half) {
      double y0 = py[idx[k - 1]], y1 = py[idx[k]];
      right = px[idx[k - 1]] + (half - y0) * (px[idx[k]] - px[idx[k - 1]]) / (y1 - y0);
      break;
    }
  double w = right - left;
  // The negated test also catches NaN: a constant y makes the interpolation above 0/0. A quarter
  // of the x range then serves as the width, or 1 if all x are equal.
  if (!(w > 0)) w = (px[idx.back()] - px[idx.front()]) / 4;
  return w > 0 ? w : 1.0;
}

double HelperSlope(const std::vector<double>& x, const std::vector<double>& y) {
  std::vector<double> px, py;
  Pairs(x, y, px, py);
  if (px.size() < 2) return kNaN;
  double mx = 0, my = 0;
  for (size_t i = 0; i < px.size(); ++i) {
    mx += px[i];
    my += py[i];
  }
  mx /= px.size();
  my /= py.size();
  // Least-squares slope from deviations about the means. For x = 1, 2, 3 and y = 3, 5, 7 the sums
  // are 4 and 2, so the slope is 2. If all x are equal, sxx is 0 and there is no slope.
  double sxy = 0, sxx = 0;
  for (size_t i = 0; i < px.size(); ++i) {
    sxy += (px[i] - mx) * (py[i] - my);
    sxx += (px[i] - mx) * (px[i] - mx);
  }
  return sxx > 0 ? sxy / sxx : kNaN;
}

double HelperIntercept(const std::vector<double>& x, const std::vector<double>& y) {
  std::vector<double> px, py;
  Pairs(x, y, px, py);
  // HelperSlope pairs the same data and returns NaN below two pairs, so the divisions further down
  // cannot meet an empty list. With the mean point (2, 5) and slope 2 the result is 5 - 2*2 = 1.
  double s = HelperSlope(x, y);
  if (!std::isfinite(s)) return kNaN;
  double mx = 0, my = 0;
  for (size_t i = 0; i < px.size(); ++i) {
    mx += px[i];
    my += py[i];
  }
  return my / py.size() - s * mx / px.size();
}

double HelperPeriod(const std::vector<double>& x, const std::vector<double>& y) {
  // The mean distance between successive upward crossings of the mean. A
  // crossing counts only once y has been below the mean by half a standard
  // deviation and then rises above it by as much, so that noise around the
  // mean does not count as crossings; its place is the last upward crossing
  // of the mean before that rise.
  std::vector<double> px, py;
  Pairs(x, y, px, py);
  if (px.size() < 3) return kNaN;
  std::vector<size_t> idx(px.size());
  for (size_t i = 0; i < idx.size(); ++i) idx[i] = i;
  std::sort(idx.begin(), idx.end(), [&](size_t a, size_t b) { return px[a] < px[b]; });
  double mean = 0;
  for (double v : py) mean += v;
  mean /= py.size();
  double variance = 0;
  for (double v : py) variance += (v - mean) * (v - mean);
  // Half the standard deviation, with the variance divided by the number of points.
  const double band = 0.5 * std::sqrt(variance / py.size());
  std::vector<double> ups;
  bool below = false;
  double crossing = kNaN;
  for (size_t k = 0; k < idx.size(); ++k) {
    const double y1 = py[idx[k]] - mean;
    if (k > 0) {
      const double y0 = py[idx[k - 1]] - mean;
      // Updated before the rise is tested, so a step that jumps from below the band to above it
      // counts with its own crossing. A later crossing replaces an earlier one until the rise is
      // confirmed.
      if (y0 < 0 && y1 >= 0) crossing = px[idx[k - 1]] + (0 - y0) * (px[idx[k]] - px[idx[k - 1]]) / (y1 - y0);
    }
    if (y1 < -band) {
      below = true;
    } else if (below && y1 > band && !std::isnan(crossing)) {
      ups.push_back(crossing);
      // Another dip below the band is needed before the next crossing can count.
      below = false;
    }
  }
  double range = px[idx.back()] - px[idx.front()];
  // With fewer than two crossings no distance can be measured, so the whole x range is returned,
  // or NaN if it has no width.
  if (ups.size() < 2) return range > 0 ? range : kNaN;
  // The distances between neighbours add up to last minus first: crossings at 1, 5 and 9 give (9 -
  // 1) / 2 = 4.
  return (ups.back() - ups.front()) / (ups.size() - 1);
}

}  // namespace vennora::curvefit
