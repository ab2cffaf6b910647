// The Regression Wizard's results: the result columns written into the
// worksheet, the statistics of the last fit, the fitted values written back
// into the equation, and the finish the worksheet view runs.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "equations/KFitDocItem.h"
#include "equations/KFitGuru.h"
#include "equations/regression/KRegressionStatistics.h"
#include "foundation/KCellValue.h"
#include "foundation/KDataTable.h"
#include "foundation/KMemoryDataTable.h"
#include "foundation/KWorksheetDataTable.h"
#include "foundation/MessageBox.h"
#include "foundation/NumberFormat.h"

namespace cf = vennora::curvefit;

namespace {

constexpr const char* kNoDestination = "Failure saving results due to the lack of a destination.";
constexpr const char* kIncompleteAssignment = "Failure saving results due to incomplete column assignment.";
constexpr const char* kNoReport = "A report could not be produced!";

// Works on worksheet and memory tables alike. False means PutCells failed; WriteResultColumns
// stops on that, while ComputeStatistics does not look at it.
bool PutNumber(KDataTable* table, LONG row, LONG column, double value) {
  KCellValue cell;
  cell.SetNumber(value);
  return SUCCEEDED(table->PutCells(row, column, &cell, 1));
}

// A fitted value as the equation's text takes it: the general number text
// with a point for the decimal separator, or, where that does not read back
// as the value (a long number's text is all '#'), the shortest text that
// does.
std::string ParameterText(double v) {
  char buffer[100] = {};
  FormatGeneralDefault(v, buffer, sizeof buffer, 15);
  std::string text = buffer;
  char separator[8] = {};
  GetDecimalSeparator(separator, sizeof separator);
  const size_t at = separator[0] ? text.find(separator) : std::string::npos;
  // from_chars below reads only a point, whatever the locale, so the locale's separator must go
  // first: with a comma separator, 2.5 arrives as "2,5" and leaves as "2.5".
  if (at != std::string::npos) text.replace(at, std::strlen(separator), ".");
  double back = 0;
  const char* const end = text.data() + text.size();
  const auto read = std::from_chars(text.data(), end, back);
  // The text must be read to its very end and agree within one part in 10^13. The tolerance is
  // relative, so zero has to read back as exactly zero. Text such as "####" fails in from_chars
  // and falls through to the shortest form.
  if (read.ec == std::errc() && read.ptr == end && std::fabs(back - v) <= 1e-13 * std::fabs(v)) return text;
  char shortest[32];
  return std::string(shortest, std::to_chars(shortest, shortest + sizeof shortest, v).ptr);
}

// Restores the current column set when it goes.
class KeepColumnSet {
 public:
  // The set number is taken before the caller selects another set, and the destructor puts it back
  // on every return path. The guru is held by reference and must outlive this object.
  explicit KeepColumnSet(KFitGuru& guru) : m_guru(guru), m_former(guru.GetColumnSetNumber()) {}
  ~KeepColumnSet() { m_guru.SelectColumnSet(m_former); }

 private:
  KFitGuru& m_guru;
  int m_former;
};

}  // namespace

// The result tells only whether the columns were written. The report, the equation item and the
// graph are attempted even after the columns fail, and a missing report shows a message without
// changing the result.
bool KFitGuru::WriteResults(KNotebookDoc* notebook) {
  const bool written = WriteResultColumns();
  if (IsReportChecked()) {
    if (KRegressionStatistics* statistics = GetStatistics())
      m_pHost->WriteRegressionReport(*this, notebook, *statistics, GetBoundEquationText(true));
    else
      ShowMessageBox(MessageOwner(), nullptr, kPromptAlways, MB_OK | MB_ICONEXCLAMATION, kHelpTopicKeep, "%s",
                     kNoReport);
  }
  if (IsAddEquationChecked() && notebook && m_pEngine) {
    KFitDocItem* item = nullptr;
    if (CreateFitItem(notebook, nullptr, nullptr, TRUE, &item)) {
      std::string text;
      cf::CfGetText(m_pEngine, text, 1);
      item->SetText(text);
      item->SetModified(TRUE);
      item->Close(TRUE);
    }
  }
  m_pHost->MakeResultGraph(*this);
  return written;
}

// Cuts the title at its first colon, then tries the bare name and numbered ones until the table
// takes one: "Residuals: run" becomes "Residuals", then "Residuals 1", "Residuals 2". A table that
// is not a worksheet gets no title, and 0 is returned so that callers carry on.
HRESULT KFitGuru::SetUniqueColumnTitle(uint32_t code, const std::string& title, KDataTable* table) {
  if (!table || table->GetKind() != KDT_KIND_WORKSHEET) return 0;
  const std::string base = title.substr(0, title.find(':'));
  HRESULT hr = table->SetColumnTitle(static_cast<LONG>(code), base.c_str());
  // Only a name already in use leads to another try; any other failure ends the loop and is
  // returned.
  for (int n = 1; hr == KDT_E_NAMEUSED && n < 100000; ++n)
    hr = table->SetColumnTitle(static_cast<LONG>(code), (base + " " + std::to_string(n)).c_str());
  return hr;
}

// Checks every ticked column before it writes anything, so an incomplete assignment leaves the
// worksheet untouched. Index 0 is the parameter values, 1 the predicted values and 2 the
// residuals.
bool KFitGuru::WriteResultColumns() {
  KeepColumnSet keep(*this);
  KDataTable* table = m_pDataTable;
  if (!table) {
    ShowMessage(kNoDestination);
    return false;
  }
  // Must come before CurrentSet, whose reference is used for the codes and labels below.
  SelectColumnSet(kSetResults);
  const ColumnSet& set = CurrentSet();
  uint32_t codes[3];
  std::string titles[3];
  bool present[3] = {};
  for (int i = 0; i < 3; ++i) {
    if (!IsChecked(i)) continue;
    const size_t k = static_cast<size_t>(i);
    const uint32_t code = k < set.codes.size() ? set.codes[k] : kUnassignedCode;
    // Codes from kNewColumnCode upward do not name an existing column, so nothing can be written
    // to them yet.
    if (code >= kNewColumnCode) {
      ShowMessage(kIncompleteAssignment);
      return false;
    }
    codes[i] = code;
    titles[i] = k < set.labels.size() ? set.labels[k] : std::string();
    present[i] = true;
  }
  if (!m_pEngine) return false;
  // Nothing ticked counts as success, and leaving here keeps the worksheet's undo steps.
  if (!present[0] && !present[1] && !present[2]) return true;
  // The results change the worksheet's cells outside its undo, as a
  // transform does: the steps before them would put cells back over the
  // results (and leave results of data that are gone), so Undo and Redo
  // stop before the first title or cell is written.
  if (auto* sheet = dynamic_cast<KWorksheetDataTable*>(table)) sheet->StopUndo();
  if (present[0]) {
    if (SetUniqueColumnTitle(codes[0], titles[0], table) != 0) return false;
    for (int i = 0, n = cf::CfGetParameterCount(m_pEngine); i < n; ++i)
      if (!PutNumber(table, i, static_cast<LONG>(codes[0]), cf::CfGetParameterValue(m_pEngine, i))) return false;
  }
  // Both titles are set before the first row, so a refused title stops the work before any
  // predicted value or residual is written.
  for (int c : {1, 2})
    if (present[c] && SetUniqueColumnTitle(codes[c], titles[c], table) != 0) return false;
  if (!present[1] && !present[2]) return true;
  for (int r = 0, n = cf::CfGetObservationCount(m_pEngine); r < n; ++r) {
    const double predicted = cf::CfGetPredicted(m_pEngine, r);
    if (present[1] && !PutNumber(table, r, static_cast<LONG>(codes[1]), predicted)) return false;
    if (!present[2]) continue;
    const double observed = cf::CfGetObserved(m_pEngine, r, 0);
    const double factor = cf::CfGetWeightFactor(m_pEngine, r, 0);
    // One missing operand makes the whole residual missing, instead of letting the missing value's
    // number enter the arithmetic.
    const bool missing = IsMissingValue(observed) || IsMissingValue(predicted) || IsMissingValue(factor);
    // The residual is weighted: observed 10, predicted 8 and factor 0.5 give 1.
    const double residual = missing ? MissingValue() : (observed - predicted) * factor;
    if (!PutNumber(table, r, static_cast<LONG>(codes[2]), residual)) return false;
  }
  return true;
}

// Computes on the first call and then returns the stored object, without checking whether the fit
// has changed since. The guru keeps ownership, so the pointer is good only until m_pStatistics is
// replaced. Null means that the computation failed.
KRegressionStatistics* KFitGuru::GetStatistics() {
  KeepColumnSet keep(*this);
  SelectColumnSet(kSetResults);
  if (!m_pStatistics) ComputeStatistics();
  return m_pStatistics.get();
}

// Copies the fit out of the engine into compact tables without the unusable observations, then
// hands them to KRegressionStatistics. Needs an engine, at least one observation and at least one
// parameter.
bool KFitGuru::ComputeStatistics() {
  if (!m_pEngine) return false;
  const int n = cf::CfGetObservationCount(m_pEngine);
  const int k = cf::CfGetFitVariableCount(m_pEngine);
  const int p = cf::CfGetParameterCount(m_pEngine);
  if (n <= 0 || p <= 0 || k < 0) return false;
  // Sized for all observations and cut down after the loop. In data, column 0 is the weight
  // factor, column 1 the observed value and the x values start at column 2; index holds the
  // observation number and the predicted value.
  KMemoryDataTable data(n, k + 2), index(n, 2), derivatives(n, p), covariance(p, p);
  int used = 0;
  std::vector<double> x(static_cast<size_t>(k));
  for (int j = 0; j < n; ++j) {
    bool skip = false;
    for (int v = 0; v < k && !skip; ++v) {
      x[static_cast<size_t>(v)] = cf::CfGetXValue(m_pEngine, j, v);
      skip = IsMissingValue(x[static_cast<size_t>(v)]);
    }
    const double observed = cf::CfGetObserved(m_pEngine, j, 0);
    const double factor = cf::CfGetWeightFactor(m_pEngine, j, 0);
    // A skipped observation does not advance used, so the tables have no gaps. With observations
    // 0, 1 and 2 and a missing value in 1, rows 0 and 1 hold observations 0 and 2.
    if (skip || IsMissingValue(observed) || IsMissingValue(factor)) continue;
    for (int v = 0; v < k; ++v) PutNumber(&data, used, v + 2, x[static_cast<size_t>(v)]);
    KCellValue row;
    // Keeps the original observation number, since the compact row number no longer tells it once
    // a row has been skipped.
    row.SetLong(j);
    index.PutCells(used, 0, &row, 1);
    PutNumber(&index, used, 1, cf::CfGetPredicted(m_pEngine, j));
    PutNumber(&data, used, 0, factor);
    PutNumber(&data, used, 1, observed);
    for (int l = 0; l < p; ++l) PutNumber(&derivatives, used, l, cf::CfGetDerivative(m_pEngine, j, l));
    ++used;
  }
  if (used == 0) return false;
  data.Resize(used, k + 2);
  index.Resize(used, 2);
  derivatives.Resize(used, p);
  for (int a = 0; a < p; ++a)
    for (int b = 0; b < p; ++b) {
      // The engine is asked only for the upper triangle, smaller index first, and the value is
      // mirrored: cells (2,0) and (0,2) both come from (0,2).
      const double c = cf::CfGetCovariance(m_pEngine, std::min(a, b), std::max(a, b));
      // Missing for a parameter without an error (one held at its bound).
      PutNumber(&covariance, a, b, c);
    }
  // The former statistics go before the new ones are computed, so a failed Compute leaves the
  // pointer null and the next GetStatistics tries again.
  m_pStatistics.reset();
  auto statistics = std::make_unique<KRegressionStatistics>();
  if (!statistics->Compute(m_pEngine, used, n - used, p, &data, &index, &derivatives, &covariance)) return false;
  m_pStatistics = std::move(statistics);
  return true;
}

// Edits a copy of the initial parameters section, one name at a time, and gives it back to the
// engine in a single call at the end.
void KFitGuru::WriteParameterValues() {
  if (!m_pEngine) return;
  std::string section;
  cf::CfGetInitialParameters(m_pEngine, section, 1);
  char name[100];
  for (int i = 0, n = cf::CfGetParameterCount(m_pEngine); i < n; ++i) {
    const double v = cf::CfGetParameterValue(m_pEngine, i);
    std::string text;
    // Values that are not finite have no number text, so they are written as expressions.
    // ParameterText therefore sees finite values only.
    if (std::isnan(v)) {
      text = "sqrt(-1)";
    } else if (std::isinf(v)) {
      text = v > 0 ? "1/0" : "-1/0";
    } else {
      text = ParameterText(v);
    }
    cf::CfGetParameterName(m_pEngine, i, name, sizeof name);
    ReplaceNameValue(section, name, text);
  }
  cf::CfSetInitialParameters(m_pEngine, section.c_str());
}
