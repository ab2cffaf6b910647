// The engine object and its ordinal functions.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <set>

#include "engines/curvefit/curvefit.h"
#include "engines/curvefit/equation_text.h"
#include "engines/curvefit/fit_model.h"
#include "engines/curvefit/lsq_solver.h"
#include "engines/eval/evalf.h"
#include "engines/eval/griddata.h"
#include "platform/core/winuser.h"

namespace vennora::curvefit {

namespace {

double Missing() { return eval::MissingValue(); }

// Reads a column source for col() of the Variables.
class ColumnSourceData : public eval::DataSource {
 public:
  explicit ColumnSourceData(const CfColumnSource* src) : src_(src) {}
  long MaxRows() const override { return 32'000'000; }
  long MaxColumns() const override { return 32'000; }
  long ColumnCount() override { return src_ ? src_->ColumnCount() : 0; }
  long ColumnLength(long column) override {
    const std::vector<double>* c = Column(column);
    if (!c) return 0;
    long n = static_cast<long>(c->size());
    while (n > 0 && eval::IsMissing((*c)[n - 1])) --n;
    return n;
  }
  void ReadColumn(long column, long firstRow, long count, double* out) override {
    const std::vector<double>* c = Column(column);
    for (long i = 0; i < count; ++i) {
      long r = firstRow + i;
      double v = (c && r >= 0 && r < static_cast<long>(c->size())) ? (*c)[r] : eval::MissingValue();
      out[i] = std::isnan(v) ? eval::MissingValue() : v;
    }
  }
  long FindColumn(std::string_view title) override {
    if (!src_) return -1;
    for (int n = 1; n <= src_->ColumnCount(); ++n) {
      std::string t = src_->ColumnTitle(n);
      if (t.size() == title.size() &&
          std::equal(t.begin(), t.end(), title.begin(), [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
        return n - 1;
    }
    return -1;
  }
  bool WriteCells(long, long, const double*, long) override { return false; }
  bool ClearCells(long, long, long) override { return false; }

 private:
  const std::vector<double>* Column(long column) {
    if (!src_ || column < 0) return nullptr;
    auto it = cache_.find(column);
    if (it != cache_.end()) return &it->second;
    std::vector<double> v;
    if (!src_->GetColumn(static_cast<int>(column + 1), v)) return nullptr;
    return &(cache_[column] = std::move(v));
  }
  const CfColumnSource* src_;
  std::map<long, std::vector<double>> cache_;
};

int g_users = 0;

// Where the Variables read col(): the worksheet of the grid window when one
// is set, else the column source the caller gave.
std::unique_ptr<eval::DataSource> MakeDataSource(HWND grid, const CfColumnSource* columns) {
  if (grid && IsWindow(grid)) {
    auto data = static_cast<DWORD>(SendMessageA(grid, EVAL_GRID_MESSAGE, EVAL_GRID_GETDATA, 0));
    if (data) return std::make_unique<eval::GridDataSource>(data);
  }
  return std::make_unique<ColumnSourceData>(columns);
}

void CopyOut(const std::string& s, char* buffer, int size) {
  if (!buffer || size <= 0) return;
  size_t n = std::min(s.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, s.data(), n);
  buffer[n] = '\0';
}

std::string FormatDouble(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

}  // namespace

struct CfEngine {
  EquationText text;
  bool modified = false;
  HWND grid = nullptr;
  HWND parent = nullptr;
  const CfColumnSource* columns = nullptr;
  std::set<CfFitContext*> contexts;
  std::string converted;  // the Variables text of the last conversion
  // Options whose line the option setters (53-55) added to a section that
  // had none; a new Options text forgets them.
  std::set<std::string> addedOptions;

  // The last parse.
  bool parsed = false;
  FitModel model;
  ModelError error;

  // The last fit or evaluation: what the per-row getters read.
  bool haveRun = false;
  FitModel runModel;
  // The last successful check. The caller binds the Variables to its
  // columns, checks, and puts its own Variables text back before it fits:
  // fits run the Variables that were checked (the bound ones) with the
  // current other sections, an evaluation without a context the whole
  // checked model. A new whole text forgets the check.
  FitModel checked;
  std::string checkedVariables;
  bool haveChecked = false;
  std::vector<double> values;    // current parameter values, engine order
  std::vector<double> predicted; // every row
  std::vector<double> jac;       // model derivatives, used rows, column-major
  std::vector<double> cov;       // p x p
  std::vector<int> rowToUsed;    // row -> used index or -1
  int dof = 0;

  // A fit in progress yields between iterations; what handlers run then may
  // ask it to stop, close contexts or destroy the engine, which waits for
  // the fit to end.
  CfProgressFn progress;
  bool fitting = false;
  bool stopRequested = false;
  bool destroyPending = false;
  std::vector<CfFitContext*> closedDuringFit;
  std::chrono::steady_clock::time_point lastYield;

  void Invalidate() { parsed = false; }
  bool Parse() {
    parsed = model.Compile(text, error, EvalCurrentSyntax());
    if (!parsed) error.Locate(text);
    return parsed;
  }
};

// --- engine life ----------------------------------------------------------

int CfCreateEngine(CfEngine** out, HINSTANCE, int) {
  if (!out) return 1;
  *out = new (std::nothrow) CfEngine;
  return *out ? 0 : 1;
}

void CfDestroyEngine(CfEngine* e, int) {
  if (!e) return;
  if (e->fitting) {
    e->destroyPending = true;
    e->stopRequested = true;
    return;
  }
  for (CfFitContext* c : e->contexts) delete c;
  delete e;
}

void CfAddEngineUser(CfEngine* e) {
  if (e) ++g_users;
}

void CfReleaseEngineUser() {
  if (g_users > 0) --g_users;
}

int CfEngineUserCount() { return g_users; }

void CfPrepareAutomationOpen() {}

// --- text -----------------------------------------------------------------

int CfSetText(CfEngine* e, const char* text) {
  if (!e) return 1;
  e->text.SetWhole(text ? text : "");
  e->addedOptions.clear();
  e->Invalidate();
  e->haveChecked = false;
  e->modified = true;
  return 0;
}

int CfGetText(CfEngine* e, std::string& out, int) {
  if (!e) return 1;
  out = e->text.Whole();
  return 0;
}

int CfGetReportText(CfEngine* e, char* buffer, int size) {
  if (!e) return 0;
  // The whole text as stored, comments included: the equation dialog edits
  // this form and loads it back as the whole text (ordinal 60), so nothing
  // may be left out.
  std::string out = e->text.Whole();
  CopyOut(out, buffer, size);
  return static_cast<int>(std::min<size_t>(out.size(), size > 0 ? size - 1 : 0));
}

namespace {

std::string SectionText(CfEngine* e, Section s, int flag) {
  if (flag) return e->text.Get(s);
  // Flag 0: each statement on one line (continuation lines joined).
  std::string out;
  for (const Statement& st : e->text.Statements(s)) {
    std::string line;
    size_t start = 0;
    while (true) {
      size_t brk = st.raw.find("\r\n", start);
      line += st.raw.substr(start, brk == std::string::npos ? std::string::npos : brk - start);
      if (brk == std::string::npos) break;
      start = brk + 2;
    }
    out += line + "\r\n";
  }
  return out;
}

int SetSection(CfEngine* e, Section s, const char* text) {
  if (!e || !text) return 0;
  std::string t = NormalizeLineEnds(text);
  // A section text may not hold a section header: it would split the
  // equation when the whole text is read again.
  EquationText probe;
  probe.SetWhole(std::string(SectionHeader(s)) + "\r\n" + t);
  if (probe.Get(s) != t || !probe.StructureError().empty()) return 0;
  e->text.Set(s, t);
  if (s == Section::Options) e->addedOptions.clear();
  e->Invalidate();
  e->modified = true;
  return 1;
}

// The name of an option statement in lower case; empty for other lines.
std::string OptionName(const Statement& st) {
  std::string name, value;
  size_t off;
  if (!SplitAssignment(st.code, name, value, off)) return {};
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

// The value of a keyword's statement in the Options section, or empty.
std::string GetOption(CfEngine* e, const char* key) {
  for (const Statement& st : e->text.Statements(Section::Options)) {
    std::string name, value;
    size_t off;
    if (OptionName(st) == key && SplitAssignment(st.code, name, value, off)) return Trim(value);
  }
  return {};
}

// The text an option's getter answers when the section has no line for it.
std::string DefaultOptionText(const std::string& key) {
  if (key == "tolerance") return FormatDouble(CfDefaultTolerance());
  if (key == "stepsize") return std::to_string(CfDefaultStepSize());
  if (key == "units") return "314";
  return std::to_string(CfDefaultIterations());
}

int SetOption(CfEngine* e, const char* key, const char* text) {
  if (!e || !text) return 0;
  std::string value = Trim(text);
  // One line only: a line break would smuggle statements or a header in.
  if (value.find_first_of("\r\n") != std::string::npos) return 0;
  // Callers save an option (42-44), set another value and put the saved one
  // back. Where the section had no line, the saved text is the default that
  // the absent line stood for: putting it back must leave no line, so the
  // line this engine added is taken out again. Any other value set, the
  // default too, is written: the equation keeps what its editor showed.
  const bool isDefault = value == DefaultOptionText(key);
  const bool added = e->addedOptions.count(key) != 0;
  std::string out;
  bool done = false;
  for (const Statement& st : e->text.Statements(Section::Options)) {
    if (OptionName(st) == key) {
      if (done) continue;
      done = true;
      if (added && isDefault) continue;
      // Only the value changes: the name, the blanks around "=" and a
      // comment after the value stay as written.
      const std::string& raw = st.raw;
      std::string name, old;
      size_t off = 0;
      SplitAssignment(st.code, name, old, off);
      size_t begin = std::min(raw.find_first_not_of(" \t", off), raw.size());
      size_t end = std::min(begin + Trim(old).size(), raw.size());
      out += raw.substr(0, begin) + value + raw.substr(end) + "\r\n";
    } else {
      out += st.raw + "\r\n";
    }
  }
  if (!done) {
    out += std::string(key) + "=" + value + "\r\n";
    if (!isDefault) e->addedOptions.insert(key);
  } else if (added && isDefault) {
    e->addedOptions.erase(key);
  }
  e->text.Set(Section::Options, out);
  e->Invalidate();
  e->modified = true;
  return 1;
}

}  // namespace

int CfGetVariables(CfEngine* e, std::string& out, int flag) {
  if (!e) return 1;
  out = SectionText(e, Section::Variables, flag);
  return 0;
}
int CfGetInitialParameters(CfEngine* e, std::string& out, int flag) {
  if (!e) return 1;
  out = SectionText(e, Section::InitialParameters, flag);
  return 0;
}
int CfGetEquation(CfEngine* e, std::string& out, int flag) {
  if (!e) return 1;
  out = SectionText(e, Section::Equation, flag);
  return 0;
}
int CfGetConstraints(CfEngine* e, std::string& out, int flag) {
  if (!e) return 1;
  out = SectionText(e, Section::Constraints, flag);
  return 0;
}
int CfGetOptions(CfEngine* e, std::string& out, int flag) {
  if (!e) return 1;
  out = SectionText(e, Section::Options, flag);
  return 0;
}
int CfSetVariables(CfEngine* e, const char* t) { return SetSection(e, Section::Variables, t); }
int CfSetInitialParameters(CfEngine* e, const char* t) { return SetSection(e, Section::InitialParameters, t); }
int CfSetEquation(CfEngine* e, const char* t) { return SetSection(e, Section::Equation, t); }
int CfSetConstraints(CfEngine* e, const char* t) { return SetSection(e, Section::Constraints, t); }
int CfSetOptions(CfEngine* e, const char* t) { return SetSection(e, Section::Options, t); }

int CfGetTolerance(CfEngine* e, std::string& out) {
  if (!e) return 1;
  out = GetOption(e, "tolerance");
  if (out.empty()) out = FormatDouble(CfDefaultTolerance());
  return 0;
}
int CfGetStepSize(CfEngine* e, std::string& out) {
  if (!e) return 1;
  out = GetOption(e, "stepsize");
  if (out.empty()) out = std::to_string(CfDefaultStepSize());
  return 0;
}
int CfGetIterations(CfEngine* e, std::string& out) {
  if (!e) return 1;
  out = GetOption(e, "iterations");
  if (out.empty()) out = std::to_string(CfDefaultIterations());
  return 0;
}
int CfSetTolerance(CfEngine* e, const char* t) { return SetOption(e, "tolerance", t); }
int CfSetStepSize(CfEngine* e, const char* t) { return SetOption(e, "stepsize", t); }
int CfSetIterations(CfEngine* e, const char* t) { return SetOption(e, "iterations", t); }

double CfDefaultTolerance() { return 1e-10; }
long CfDefaultStepSize() { return 100; }
long CfDefaultIterations() { return 200; }

// The angle units are kept in the equation's Options ("units = 90"), so that
// an equation saved with its text fits in the same units when it is read
// again; a text without the line is in radians.
int CfGetTrigUnits(CfEngine* e) {
  if (!e) return 314;
  return static_cast<int>(eval::AngleUnitsFromCode(GetOption(e, "units")).value_or(eval::AngleUnits::Radians));
}
int CfSetTrigUnits(CfEngine* e, int units) {
  if (!e || (units != 90 && units != 314 && units != 100)) return 0;
  if (CfGetTrigUnits(e) == units) return 1;
  // Radians are what a text without the line means: going back to them
  // takes the line out, whoever wrote it, so the text is the radian one.
  if (units == 314) e->addedOptions.insert("units");
  return SetOption(e, "units", std::to_string(units).c_str());
}

void CfSetModified(CfEngine* e, int flag) {
  if (e) e->modified = flag != 0;
}
int CfGetModified(CfEngine* e) { return e && e->modified ? 1 : 0; }

// The Variables text is bound in the canonical syntax (',' between
// arguments, '.' in numbers), in which the binding texts are written, and
// kept in the syntax of the locale: 80/81 convert to the canonical form,
// 82/83 back. Both also settle the line ends.
namespace {

std::string ConvertSyntax(std::string_view text, const eval::Syntax& from, const eval::Syntax& to) {
  std::string out = NormalizeLineEnds(text);
  if (from.listSeparator == to.listSeparator && from.decimalSeparator == to.decimalSeparator) return out;
  bool quoted = false, comment = false, lineStart = true;
  for (char& c : out) {
    if (c == '\n') {
      comment = false;
      lineStart = true;
      continue;
    }
    // A line that begins with ';' is a comment line as a whole.
    if (lineStart && c != ' ' && c != '\t') {
      lineStart = false;
      if (c == ';') comment = true;
    }
    if (comment) continue;
    if (c == '"') quoted = !quoted;
    else if (!quoted && c == kCommentChar) comment = true;
    else if (!quoted && c == from.decimalSeparator) c = to.decimalSeparator;
    else if (!quoted && c == from.listSeparator) c = to.listSeparator;
  }
  return out;
}

}  // namespace

int CfVariablesToBindingSize(CfEngine* e, const char* text) {
  if (!e) return 0;
  e->converted = ConvertSyntax(text ? text : "", EvalCurrentSyntax(), eval::Syntax{});
  return static_cast<int>(e->converted.size() + 1);
}
int CfVariablesToBinding(CfEngine* e, char* buffer, int size) {
  if (!e || !buffer || size <= 0) return 0;
  CopyOut(e->converted, buffer, size);
  return 1;
}
int CfVariablesFromBindingSize(CfEngine* e, const char* text) {
  if (!e) return 0;
  e->converted = ConvertSyntax(text ? text : "", eval::Syntax{}, EvalCurrentSyntax());
  return static_cast<int>(e->converted.size() + 1);
}
int CfVariablesFromBinding(CfEngine* e, char* buffer, int size) { return CfVariablesToBinding(e, buffer, size); }

// --- parse and names ------------------------------------------------------

int CfParse(CfEngine* e) {
  if (!e) return kErrNoModel;
  return e->Parse() ? 0 : e->error.code;
}

namespace {

bool EnsureParsed(CfEngine* e) { return e->parsed || e->Parse(); }

int NameOf(const std::vector<std::string>& names, int i, char* buffer, int size) {
  if (i < 0 || i >= static_cast<int>(names.size())) {
    CopyOut("", buffer, size);
    return 0;
  }
  CopyOut(names[i], buffer, size);
  return static_cast<int>(names[i].size());
}

}  // namespace

int CfCheck(CfEngine* e) {
  if (!e) return kErrNoModel;
  e->haveChecked = false;  // a failed check leaves nothing checked
  if (!EnsureParsed(e)) return e->error.code;
  auto data = MakeDataSource(e->grid, e->columns);
  FitModel probe = e->model;
  if (!probe.Prepare(data.get(), probe.Options().units, e->error)) {
    e->error.Locate(e->text);
    return e->error.code;
  }
  // An evaluation without a fit context runs this model, even when the text
  // is put back in between (the fitted curve is drawn that way).
  e->checked = std::move(probe);
  e->checkedVariables = e->text.Get(Section::Variables);
  e->haveChecked = true;
  return 0;
}

std::string CfGetErrorText(CfEngine* e) { return e ? e->error.Describe() : std::string(); }

void CfSetColumnSource(CfEngine* e, const CfColumnSource* source) {
  if (e) e->columns = source;
}

int CfGetDependentCount(CfEngine* e) {
  return e && EnsureParsed(e) ? static_cast<int>(e->model.Dependents().size()) : 0;
}
int CfGetDependentName(CfEngine* e, int i, char* b, int n) {
  return e && EnsureParsed(e) ? NameOf(e->model.Dependents(), i, b, n) : (CopyOut("", b, n), 0);
}
int CfGetIndependentCount(CfEngine* e) {
  return e && EnsureParsed(e) ? static_cast<int>(e->model.Independents().size()) : 0;
}
int CfGetIndependentName(CfEngine* e, int i, char* b, int n) {
  return e && EnsureParsed(e) ? NameOf(e->model.Independents(), i, b, n) : (CopyOut("", b, n), 0);
}
int CfGetWeightCount(CfEngine* e) {
  return e && EnsureParsed(e) ? static_cast<int>(e->model.Weights().size()) : 0;
}
int CfGetWeightName(CfEngine* e, int i, char* b, int n) {
  return e && EnsureParsed(e) ? NameOf(e->model.Weights(), i, b, n) : (CopyOut("", b, n), 0);
}
int CfGetDimension(CfEngine* e) {
  return e && EnsureParsed(e) ? static_cast<int>(e->model.Independents().size()) + 1 : 0;
}
int CfGetParameterCount(CfEngine* e) {
  return e && EnsureParsed(e) ? static_cast<int>(e->model.Parameters().size()) : 0;
}
int CfGetParameterName(CfEngine* e, int i, char* b, int n) {
  return e && EnsureParsed(e) ? NameOf(e->model.Parameters(), i, b, n) : (CopyOut("", b, n), 0);
}

double CfGetParameterValue(CfEngine* e, int i) {
  if (!e || i < 0) return Missing();
  if (e->haveRun && i < static_cast<int>(e->values.size())) return e->values[i];
  return Missing();
}

int CfGetFitVariableCount(CfEngine* e) { return CfGetIndependentCount(e); }
int CfGetObservationCount(CfEngine* e) { return e && e->haveRun ? e->runModel.RowCount() : 0; }
int CfGetDegreesOfFreedom(CfEngine* e) { return e && e->haveRun ? e->dof : 0; }

double CfGetObserved(CfEngine* e, int row, int) { return e && e->haveRun ? e->runModel.Observed(row) : Missing(); }
double CfGetPredicted(CfEngine* e, int row) {
  if (!e || !e->haveRun || row < 0 || row >= static_cast<int>(e->predicted.size())) return Missing();
  return e->predicted[row];
}
double CfGetWeightFactor(CfEngine* e, int row, int) {
  return e && e->haveRun ? e->runModel.Weight(row) : Missing();
}
double CfGetXValue(CfEngine* e, int row, int var) {
  return e && e->haveRun ? e->runModel.XValue(row, var) : Missing();
}
double CfGetDerivative(CfEngine* e, int row, int par) {
  if (!e || !e->haveRun || row < 0 || row >= static_cast<int>(e->rowToUsed.size())) return Missing();
  int u = e->rowToUsed[row];
  int p = static_cast<int>(e->values.size());
  size_t m = e->runModel.UsedRows().size();
  if (u < 0 || par < 0 || par >= p || e->jac.size() != m * p) return Missing();
  return e->jac[size_t(par) * m + u];
}
double CfGetCovariance(CfEngine* e, int i, int j) {
  if (!e || !e->haveRun) return Missing();
  int p = static_cast<int>(e->values.size());
  if (i < 0 || j < 0 || i >= p || j >= p || e->cov.size() != size_t(p) * p) return Missing();
  double v = e->cov[size_t(i) * p + j];
  return std::isnan(v) ? Missing() : v;
}
double CfGetParameterStdError(CfEngine* e, int i) {
  double c = CfGetCovariance(e, i, i);
  return eval::IsMissing(c) ? Missing() : std::sqrt(std::fabs(c));
}

int CfGetConstraintCount(CfEngine* e) {
  return e && EnsureParsed(e) ? static_cast<int>(e->model.Constraints().size()) : 0;
}
int CfGetConstraintText(CfEngine* e, int i, char* b, int n) {
  if (!e || !EnsureParsed(e) || i < 0 || i >= static_cast<int>(e->model.Constraints().size())) {
    CopyOut("", b, n);
    return 0;
  }
  const std::string& t = e->model.Constraints()[i].text;
  CopyOut(t, b, n);
  return static_cast<int>(t.size());
}

char CfGetCommentChars(CfEngine*, char* buffer) {
  if (buffer) {
    // "'" starts a comment anywhere, ';' a comment line. Where ';' separates
    // arguments it cannot be listed: callers cut a line at the first listed
    // character, which would cut "slope(x; y)".
    size_t n = 0;
    buffer[n++] = kCommentChar;
    const eval::Syntax syntax = EvalCurrentSyntax();
    if (syntax.listSeparator != ';' && syntax.decimalSeparator != ';') buffer[n++] = ';';
    buffer[n] = '\0';
  }
  return kCommentChar;
}

HWND CfSetWorksheetWindow(CfEngine* e, HWND grid) {
  if (!e) return nullptr;
  HWND previous = e->grid;
  e->grid = grid;
  return previous;
}
HWND CfGetWorksheetWindow(CfEngine* e) { return e ? e->grid : nullptr; }
void CfSetParentWindow(CfEngine* e, HWND parent) {
  if (e) e->parent = parent;
}

// --- fit contexts ---------------------------------------------------------

int CfOpenFitContext(CfEngine* e, CfFitContext** c) {
  if (!e || !c) return 1;
  *c = new (std::nothrow) CfFitContext;
  if (!*c) return 1;
  e->contexts.insert(*c);
  return 0;
}

int CfCloseFitContext(CfEngine* e, CfFitContext** c) {
  if (!e || !c || !*c) return 0;
  if (e->contexts.erase(*c)) {
    if (e->fitting) {
      // The running fit may be writing into it: it goes when the fit ends.
      e->closedDuringFit.push_back(*c);
      e->stopRequested = true;
    } else {
      delete *c;
    }
  }
  *c = nullptr;
  return 0;
}

int CfNextStatus(CfFitContext* c, int* position) {
  if (!c || !position || *position < 0 || *position >= static_cast<int>(c->statusList.size())) return kStatusEndOfList;
  return c->statusList[(*position)++];
}

int CfGetFitError(CfFitContext* c) { return c ? c->error : 0; }

namespace {

// Fills a context's summary from the engine's last run.
void Summarise(CfEngine* e, CfFitContext* c, const FitModel& m, double ss) {
  const int p = static_cast<int>(m.Parameters().size());
  c->names = m.Parameters();
  c->values = e->values;
  c->sumOfSquares = ss;
  c->norm = std::sqrt(ss);
  int n = static_cast<int>(m.UsedRows().size());
  e->dof = n - p;
  c->stdErrFactor = e->dof > 0 ? std::sqrt(ss / e->dof) : 0;
  c->covariance = e->cov;
  c->stdErrors.assign(p, Missing());
  c->dependencies.assign(p, Missing());
  for (int j = 0; j < p; ++j) {
    double cjj = e->cov.empty() ? NAN : e->cov[size_t(j) * p + j];
    if (std::isnan(cjj)) continue;
    c->stdErrors[j] = std::sqrt(std::fabs(cjj));
    // Dependency 1 - 1/(C_jj (J'J)_jj), J of the weighted residuals.
    double jj = 0;
    for (int i = 0; i < n; ++i) {
      double w = m.UsedWeights()[i];
      double d = e->jac[size_t(j) * n + i] * w;
      jj += d * d;
    }
    c->dependencies[j] = (cjj * jj) > 0 ? 1 - 1 / (cjj * jj) : 0;
  }
  // R squared against the weighted mean, as the statistics compute it.
  long double sw = 0, swy = 0;
  for (int i = 0; i < n; ++i) {
    double w = m.UsedWeights()[i];
    double y = m.UsedObserved()[i];
    sw += (long double)w * w;
    swy += (long double)w * w * y;
  }
  // No row carrying weight: there is no weighted mean and so no R squared
  // (the rule below makes that 0, as the statistics do).
  double tot = std::numeric_limits<double>::quiet_NaN();
  if (sw > 0) {
    double mean = static_cast<double>(swy / sw);
    long double t = 0;
    for (int i = 0; i < n; ++i) {
      double w = m.UsedWeights()[i];
      double d = w * (m.UsedObserved()[i] - mean);
      t += (long double)d * d;
    }
    tot = static_cast<double>(t);
  }
  const double eps = std::numeric_limits<double>::epsilon();
  if (!std::isfinite(ss)) c->rSquare = ss;
  else if (!std::isfinite(tot)) c->rSquare = 0;
  else if (ss > tot && ss >= eps) c->rSquare = 0;
  else if (tot < eps) c->rSquare = 1;
  else c->rSquare = 1 - ss / tot;
}

// The covariance of a fit that ended on constraints: the parameters can only
// move along the active constraints, so the covariance is that of the fit
// with those held as equalities, C - C A' (A C A')^-1 A C over the
// independent active rows A. A parameter the active constraints fix (one at
// its bound) has no standard error: its row and column become not a number.
void RestrictCovariance(std::vector<double>& cov, int p, const std::vector<LsqConstraint>& rows,
                        const std::vector<bool>& active) {
  if (p <= 0 || cov.size() != size_t(p) * p) return;
  for (double v : cov)
    if (!std::isfinite(v)) return;  // no full covariance to restrict
  // Independent active rows, made orthonormal (Gram-Schmidt): the same space.
  std::vector<std::vector<double>> a;
  for (size_t r = 0; r < rows.size() && r < active.size(); ++r) {
    if (!active[r] || rows[r].a.size() != size_t(p)) continue;
    std::vector<double> v = rows[r].a;
    double norm0 = 0;
    for (double x : v) norm0 += x * x;
    norm0 = std::sqrt(norm0);
    if (!(norm0 > 0)) continue;
    for (int pass = 0; pass < 2; ++pass)
      for (const auto& q : a) {
        double d = 0;
        for (int j = 0; j < p; ++j) d += q[j] * v[j];
        for (int j = 0; j < p; ++j) v[j] -= d * q[j];
      }
    double norm = 0;
    for (double x : v) norm += x * x;
    norm = std::sqrt(norm);
    if (norm <= 1e-10 * norm0) continue;  // depends on the rows taken
    for (double& x : v) x /= norm;
    a.push_back(std::move(v));
  }
  const size_t k = a.size();
  if (k == 0) return;
  // B = C A' (p x k), S = A C A' (k x k), Cholesky of S.
  std::vector<double> b(size_t(p) * k, 0), s(k * k, 0);
  for (int i = 0; i < p; ++i)
    for (size_t r = 0; r < k; ++r) {
      double sum = 0;
      for (int j = 0; j < p; ++j) sum += cov[size_t(i) * p + j] * a[r][j];
      b[size_t(i) * k + r] = sum;
    }
  for (size_t r = 0; r < k; ++r)
    for (size_t t = 0; t < k; ++t) {
      double sum = 0;
      for (int j = 0; j < p; ++j) sum += a[r][j] * b[size_t(j) * k + t];
      s[r * k + t] = sum;
    }
  for (size_t j = 0; j < k; ++j) {
    double d = s[j * k + j];
    for (size_t m = 0; m < j; ++m) d -= s[j * k + m] * s[j * k + m];
    if (!(d > 0)) return;
    d = std::sqrt(d);
    s[j * k + j] = d;
    for (size_t i = j + 1; i < k; ++i) {
      double v = s[i * k + j];
      for (size_t m = 0; m < j; ++m) v -= s[i * k + m] * s[j * k + m];
      s[i * k + j] = v / d;
    }
  }
  // L^-1 B' row by row (k x p), then C -= (L^-1 B')' (L^-1 B').
  std::vector<double> y(k * size_t(p));
  for (int c = 0; c < p; ++c)
    for (size_t i = 0; i < k; ++i) {
      double v = b[size_t(c) * k + i];
      for (size_t m = 0; m < i; ++m) v -= s[i * k + m] * y[m * p + c];
      y[i * p + c] = v / s[i * k + i];
    }
  const std::vector<double> before = cov;
  for (int i = 0; i < p; ++i)
    for (int j = 0; j < p; ++j) {
      double sum = 0;
      for (size_t m = 0; m < k; ++m) sum += y[m * p + i] * y[m * p + j];
      cov[size_t(i) * p + j] -= sum;
    }
  // A parameter is fixed when its unit vector lies in the rows' space.
  for (int j = 0; j < p; ++j) {
    double in = 0;
    for (size_t r = 0; r < k; ++r) in += a[r][j] * a[r][j];
    if (in < 1 - 1e-9 && cov[size_t(j) * p + j] > 1e-12 * std::fabs(before[size_t(j) * p + j])) continue;
    for (int i = 0; i < p; ++i) cov[size_t(i) * p + j] = cov[size_t(j) * p + i] = NAN;
  }
}

// Keeps the run's model (moved, not copied: it holds the data) for the
// per-row getters.
void RecordRun(CfEngine* e, FitModel&& model, const std::vector<double>& theta) {
  e->runModel = std::move(model);
  const FitModel& m = e->runModel;
  // Each parameter reads by its name in the transform evaluator afterwards.
  for (size_t j = 0; j < theta.size(); ++j) EvalSetGlobalVariable(m.Parameters()[j].c_str(), theta[j]);
  e->haveRun = true;
  e->values = theta;
  e->predicted = m.PredictAll(theta.data());
  e->rowToUsed.assign(m.RowCount(), -1);
  for (size_t i = 0; i < m.UsedRows().size(); ++i) e->rowToUsed[m.UsedRows()[i]] = static_cast<int>(i);
}

}  // namespace

namespace {

// Between iterations: lets the program handle its pending messages when a
// parent window is set (at most every 50 ms), then asks the caller's
// progress callback. False when the fit is to stop.
bool FitProgress(CfEngine* e, int iterations, const std::vector<double>& values, double ss) {
  // The clock is read only when there is a window to yield to.
  std::chrono::steady_clock::time_point now;
  if (e->parent && IsWindow(e->parent) &&
      (now = std::chrono::steady_clock::now()) - e->lastYield >= std::chrono::milliseconds(50)) {
    e->lastYield = now;
    MSG msg;
    while (!e->stopRequested && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        // The program is ending: stop, and leave the quit for its loop.
        PostQuitMessage(static_cast<int>(msg.wParam));
        e->stopRequested = true;
        break;
      }
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  if (e->stopRequested) return false;
  if (e->progress) {
    CfFitProgress info{iterations, ss, &values};
    if (!e->progress(info)) e->stopRequested = true;
  }
  return !e->stopRequested;
}

int RunFit(CfEngine* e, CfFitContext* c);

}  // namespace

void CfSetProgressCallback(CfEngine* e, CfProgressFn fn) {
  if (e) e->progress = std::move(fn);
}

void CfRequestStop(CfEngine* e) {
  if (e && e->fitting) e->stopRequested = true;
}

int CfFit(CfEngine* e, CfFitContext* c, uint32_t) {
  if (!e) return kErrNoModel;
  // A handler run while a fit yields cannot start another one.
  if (e->fitting) return kErrFitFailed;
  e->fitting = true;
  e->stopRequested = false;
  e->lastYield = std::chrono::steady_clock::now();
  int rc = RunFit(e, c);
  e->fitting = false;
  e->stopRequested = false;
  for (CfFitContext* dead : e->closedDuringFit) delete dead;
  e->closedDuringFit.clear();
  if (e->destroyPending) CfDestroyEngine(e, 0);
  return rc;
}

namespace {

int RunFit(CfEngine* e, CfFitContext* c) {
  auto fail = [&](int code) {
    if (c) {
      c->error = code;
      c->statusList = {kStatusInternalFailure, kStatusEndOfList};
      c->message = e->error.Describe();
    }
    return code;
  };
  FitModel m;
  if (!c && e->haveChecked) {
    m = e->checked;
  } else {
    if (!EnsureParsed(e)) return fail(e->error.code);  // compiled once per text
    EquationText bound = e->text;
    if (e->haveChecked && e->text.Get(Section::Variables) != e->checkedVariables) {
      // The Variables were put back after the check: fit the checked ones.
      bound.Set(Section::Variables, e->checkedVariables);
      if (!m.Compile(bound, e->error, EvalCurrentSyntax())) {
        e->error.Locate(bound);
        return fail(e->error.code);
      }
    } else {
      m = e->model;
    }
    auto data = MakeDataSource(e->grid, e->columns);
    if (!m.Prepare(data.get(), m.Options().units, e->error)) {
      e->error.Locate(bound);
      return fail(e->error.code);
    }
  }
  const int p = static_cast<int>(m.Parameters().size());
  const int n = static_cast<int>(m.UsedRows().size());

  std::vector<double> theta = m.InitialValues();
  // More iterations: a context that ran before goes on from where it stopped.
  if (c && c->hasRun && c->names == m.Parameters() && c->values.size() == size_t(p)) {
    bool finite = true;
    for (double v : c->values) finite = finite && std::isfinite(v);
    if (finite) theta = c->values;
  }

  const FitOptions opt = m.Options();
  const bool evaluateOnly = !c || opt.iterations == 0;
  if (evaluateOnly) {
    std::vector<double> f(n);
    RecordRun(e, std::move(m), theta);
    const FitModel& rm = e->runModel;
    e->jac.assign(size_t(n) * p, 0);
    e->cov.clear();
    bool ok = rm.EvaluateModel(theta.data(), f.data()) &&
              rm.EvaluateDerivatives(theta.data(), f.data(), e->jac.data());
    if (!c) return 0;
    c->error = 0;
    c->hasRun = true;
    double ss = 0;
    std::vector<double> r(n);
    if (rm.Residuals(theta.data(), r.data()))
      for (double v : r) ss += v * v;
    else
      ss = std::numeric_limits<double>::infinity();
    Summarise(e, c, rm, ss);
    c->statusList = {ok ? kStatusNotAttempted : kStatusInitialOverflow, kStatusEndOfList};
    return 0;
  }

  // The constraints as solver rows.
  std::vector<LsqConstraint> rows;
  std::vector<int> rowOwner;
  for (size_t k = 0; k < m.Constraints().size(); ++k)
    for (const LsqConstraint& r : m.Constraints()[k].rows) {
      rows.push_back(r);
      rowOwner.push_back(static_cast<int>(k));
    }
  LsqOptions lo;
  lo.tolerance = opt.tolerance;
  lo.stepFactor = static_cast<double>(opt.stepSize);
  lo.maxIterations = static_cast<int>(opt.iterations);
  lo.progress = [e](int iterations, const std::vector<double>& t, double ss) {
    return FitProgress(e, iterations, t, ss);
  };
  LsqResult res = SolveLeastSquares(
      n, p, theta, [&](const double* t, double* r) { return m.Residuals(t, r); },
      [&](const double* t, const double* r, double* j) { return m.ResidualJacobian(t, r, j); }, rows, lo,
      m.HasCurvature() ? LsqCurvatureFn([&](const double* t, const double* r, double* s) { return m.Curvature(t, r, s); })
                       : LsqCurvatureFn());

  if ((res.outcome == LsqOutcome::kConverged || res.outcome == LsqOutcome::kZeroChange) && rows.empty() &&
      m.IsLinear()) {
    // Linear in its parameters: the last step is a least-squares solve in
    // extended precision, whatever the iteration's path was. Taken unless it
    // ends higher, which only rounding could explain.
    std::vector<double> theta2 = res.theta, r2(n), cov2;
    if (m.SolveLinear(theta2, &cov2) && m.Residuals(theta2.data(), r2.data())) {
      long double ss2 = 0;
      for (double v : r2) ss2 += static_cast<long double>(v) * v;
      if (ss2 <= res.sumOfSquares * (1 + 1e-12)) {
        res.theta = theta2;
        res.residuals = r2;
        res.sumOfSquares = static_cast<double>(ss2);
        bool finite = true;
        for (double v : cov2) finite = finite && std::isfinite(v);
        if (finite && res.rank == p) res.covariance = cov2;
      }
    }
  }
  c->iterations += res.iterations;
  c->evaluations += res.evaluations;
  if (res.outcome == LsqOutcome::kStopped) {
    // Stopped between iterations: the parameters, the per-row answers and
    // the context's results stay those of before the fit.
    c->error = kErrFitFailed;
    c->statusList = {kStatusTerminated, kStatusEndOfList};
    return 0;
  }
  c->error = 0;
  c->hasRun = true;
  std::vector<int> list;
  bool finite = !res.theta.empty();
  for (double v : res.theta) finite = finite && std::isfinite(v);
  switch (res.outcome) {
    case LsqOutcome::kInfeasible:
      list = {kStatusInconsistentConstraints};
      break;
    case LsqOutcome::kInitialOverflow:
      list = {kStatusInitialOverflow, kStatusTryOtherStart};
      break;
    case LsqOutcome::kDerivativeOverflow:
      list = {kStatusDerivativeOverflow, kStatusTryOtherStart};
      break;
    case LsqOutcome::kStopped:  // answered above
    case LsqOutcome::kIterationLimit:
      list = {kStatusIterationLimit};
      break;
    case LsqOutcome::kInnerLoopFailure:
      list = {kStatusInnerLoopFailure, kStatusTryOtherStart};
      break;
    case LsqOutcome::kConverged:
    case LsqOutcome::kZeroChange:
      list = {res.outcome == LsqOutcome::kConverged ? kStatusConverged : kStatusZeroChanges};
      break;
  }
  const bool reached = res.outcome == LsqOutcome::kConverged || res.outcome == LsqOutcome::kZeroChange;
  if (reached) {
    // Claim a minimum only where the Jacobian has full rank: a flat point
    // where a parameter stopped mattering is no solution.
    if (res.rank < p || res.flat) {
      list = {kStatusSingular, kStatusTryOtherStart};
    } else if (res.conditionRatio < 1e-11) {
      list.push_back(kStatusIllConditioned);
    }
  }
  if (!finite) list = {kStatusInternalFailure};
  if (res.outcome == LsqOutcome::kInfeasible || res.theta.empty() || !finite) {
    // Nothing fitted: the context keeps what it had, parameters untouched.
    c->error = res.outcome == LsqOutcome::kInfeasible ? kErrBadConstraint : kErrFitFailed;
    list.push_back(kStatusEndOfList);
    c->statusList = list;
    return 0;
  }
  list.push_back(kStatusEndOfList);
  c->statusList = list;
  if (!(list[0] == kStatusConverged || list[0] == kStatusZeroChanges)) c->error = kErrFitFailed;

  RecordRun(e, std::move(m), res.theta);
  const FitModel& rm = e->runModel;
  // Without weights the solver's Jacobian at the answer is the model's.
  const auto& w = rm.UsedWeights();
  const bool unweighted = std::all_of(w.begin(), w.end(), [](double v) { return v == 1; });
  if (unweighted && res.jacobian.size() == size_t(n) * p) {
    e->jac = res.jacobian;
  } else {
    e->jac.assign(size_t(n) * p, 0);
    if (!rm.EvaluateDerivatives(res.theta.data(), nullptr, e->jac.data())) e->jac.assign(size_t(n) * p, Missing());
  }
  e->cov = res.covariance;
  RestrictCovariance(e->cov, p, rows, res.active);
  // Without residuals at the start there is no sum of squares to show.
  Summarise(e, c, rm,
            res.outcome == LsqOutcome::kInitialOverflow ? std::numeric_limits<double>::infinity() : res.sumOfSquares);
  c->constraintStates.assign(rm.Constraints().size(), 0);
  for (size_t r = 0; r < rows.size(); ++r)
    if (res.active[r]) c->constraintStates[rm.Constraints().size() - 1 - rowOwner[r]] = 1;
  return 0;
}

}  // namespace

// --- ordinal table --------------------------------------------------------

const CfOrdinalEntry kCfOrdinals[] = {
    {15, "CfCreateEngine"},          {16, "CfDestroyEngine"},          {17, "CfGetFitVariableCount"},
    {18, "CfGetParameterCount"},     {19, "CfGetObservationCount"},    {21, "CfGetObserved"},
    {22, "CfGetPredicted"},          {23, "CfGetXValue"},              {24, "CfGetDerivative"},
    {25, "CfGetCovariance"},         {26, "CfGetParameterValue"},      {28, "CfGetParameterName"},
    {31, "CfGetReportText"},         {32, "CfGetParameterStdError"},   {36, "CfGetText"},
    {37, "CfGetVariables"},          {38, "CfGetInitialParameters"},   {39, "CfGetEquation"},
    {40, "CfGetConstraints"},        {41, "CfGetOptions"},             {42, "CfGetTolerance"},
    {43, "CfGetStepSize"},           {44, "CfGetIterations"},          {45, "CfGetTrigUnits"},
    {48, "CfSetVariables"},          {49, "CfSetInitialParameters"},   {50, "CfSetEquation"},
    {51, "CfSetConstraints"},        {52, "CfSetOptions"},             {53, "CfSetTolerance"},
    {54, "CfSetStepSize"},           {55, "CfSetIterations"},          {56, "CfSetTrigUnits"},
    {57, "CfDefaultTolerance"},      {58, "CfDefaultStepSize"},        {59, "CfDefaultIterations"},
    {60, "CfSetText"},               {61, "CfGetDependentCount"},      {62, "CfGetIndependentCount"},
    {63, "CfGetDimension"},          {64, "CfGetDegreesOfFreedom"},    {65, "CfGetConstraintCount"},
    {66, "CfParse"},                 {67, "CfCheck"},                  {68, "CfOpenFitContext"},
    {69, "CfCloseFitContext"},       {70, "CfFit"},                    {71, "CfNextStatus"},
    {72, "CfGetFitError"},           {73, "CfGetDependentName"},       {74, "CfGetIndependentName"},
    {75, "CfGetWeightFactor"},       {76, "CfSetWorksheetWindow"},     {77, "CfGetWorksheetWindow"},
    {78, "CfSetParentWindow"},       {80, "CfVariablesToBindingSize"}, {81, "CfVariablesToBinding"},
    {82, "CfVariablesFromBindingSize"}, {83, "CfVariablesFromBinding"}, {84, "CfSetModified"},
    {85, "CfGetModified"},           {86, "CfGetConstraintText"},      {87, "CfGetWeightCount"},
    {88, "CfGetWeightName"},         {89, "CfGetCommentChars"},        {90, "CfAddEngineUser"},
    {92, "CfReleaseEngineUser"},     {95, "CfPrepareAutomationOpen"},
};
const std::size_t kCfOrdinalCount = sizeof(kCfOrdinals) / sizeof(kCfOrdinals[0]);

}  // namespace vennora::curvefit
