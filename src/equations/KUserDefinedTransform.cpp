/*
 * Binds one evaluator context to a C++ object and feeds the evaluator's runs with cells from a
 * data table or a worksheet grid. The first wrapper to get a context starts the evaluator and the
 * last one to go releases it, counted in g_users. A run on a data table goes through one of two
 * sources: WorksheetTableSource works on the grid itself, DataTableSource calls the table's cell
 * methods in chunks. The other methods mostly hand m_context on untested, so after a failed
 * construction only RunEditor and the destructor deal with its absence.
 */
#include "equations/KUserDefinedTransform.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

#include "engines/eval/griddata.h"
#include "foundation/KDataTable.h"
#include "foundation/KError.h"
#include "foundation/KWorksheetDataTable.h"
#include "platform/core/winuser.h"

namespace {

// Goes up only once a context exists and down only in a destructor that had one. It is a plain
// integer without a lock, so wrappers must not be made and destroyed on several threads at once.
LONG g_users = 0;  // wrappers that hold a context

// Grid message sub-code that holds (255) and resumes (0) redrawing.
constexpr WPARAM kGridRedraw = 46;

// The evaluator's worksheet access over a data table.
class DataTableSource : public vennora::eval::DataSource {
 public:
  // Keeps a reference, so the table must outlive the source; Execute holds both for just one run.
  explicit DataTableSource(KDataTable& t) : t_(t) {}

  long MaxRows() const override { return Max().first; }
  long MaxColumns() const override { return Max().second; }
  long ColumnCount() override { return std::max<LONG>(t_.GetColumnCount(), 0); }
  long ColumnLength(long column) override { return std::max<LONG>(t_.GetColumnLength(static_cast<LONG>(column)), 0); }

  // Fills out[0] to out[count - 1] by chunks: 150000 rows take calls of 65536, 65536 and 18928
  // cells. A chunk that cannot be read gives missing values over its whole length, and the next
  // chunk is still tried.
  void ReadColumn(long column, long firstRow, long count, double* out) override {
    std::vector<KCellValue> cells(static_cast<size_t>(std::min(count, kChunk)));
    for (long done = 0; done < count;) {
      long n = std::min(count - done, kChunk);
      // The cells are reused, so a value from the previous chunk must not show through where a
      // read leaves a cell untouched.
      for (auto& c : cells) c.Clear();
      bool ok = t_.GetCells(static_cast<LONG>(firstRow + done), static_cast<LONG>(column), cells.data(),
                            static_cast<LONG>(n)) == 0;
      for (long i = 0; i < n; ++i) out[done + i] = ok ? Number(cells[static_cast<size_t>(i)]) : vennora::eval::MissingValue();
      done += n;
    }
  }

  // Compares without regard to case; the first matching column wins and -1 means no match.
  long FindColumn(std::string_view title) override {
    auto same = [](std::string_view a, std::string_view b) {
      return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower is undefined for negative values, which a plain char can hold for bytes
               // above 127, hence the casts.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
             });
    };
    char buf[260];
    LONG n = ColumnCount();
    for (LONG c = 0; c < n; ++c)
      if (t_.GetColumnTitle(c, buf, sizeof buf) > 0 && same(buf, title)) return c;
    return -1;
  }

  bool WriteCells(long column, long firstRow, const double* values, long count) override {
    return Put(column, firstRow, count, values);
  }
  bool ClearCells(long column, long firstRow, long count) override { return Put(column, firstRow, count, nullptr); }

 private:
  // Types other than Long, Double and DateTime count as missing, as does a date that cannot be
  // converted.
  static double Number(const KCellValue& c) {
    switch (c.GetType()) {
      case KCellValue::Long: return c.GetLong();
      case KCellValue::Double:
        // The marks are tested before the stored number is used, as they alone tell an infinity
        // here.
        if (c.GetMark() == KCellValue::MarkPlusInfinity) return HUGE_VAL;
        if (c.GetMark() == KCellValue::MarkMinusInfinity) return -HUGE_VAL;
        return c.GetDouble();
      case KCellValue::DateTime: {
        // A date counts as its day number.
        double serial;
        return GridDateToSerial(&c.Raw(), &serial) == GRID_OK ? serial : vennora::eval::MissingValue();
      }
      default: return vennora::eval::MissingValue();
    }
  }
  // An in-memory table cannot grow: a run may use only the cells it has, so
  // that every write of a run that checked its references succeeds.
  std::pair<long, long> Max() const {
    LONG rows = 0, cols = 0;
    if (t_.GetKind() == KDT_KIND_MEMORY)
      t_.GetSize(&rows, &cols);
    else
      t_.GetMaxSize(&rows, &cols);
    return {rows, cols};
  }

  // Puts numbers, or empty cells for no values, a chunk at a time.
  bool Put(long column, long firstRow, long count, const double* values) {
    std::vector<KCellValue> cells(static_cast<size_t>(std::min(count, kChunk)));
    for (long done = 0; done < count;) {
      long n = std::min(count - done, kChunk);
      if (values)
        for (long i = 0; i < n; ++i) cells[static_cast<size_t>(i)].SetNumber(values[done + i]);
      // Passes just n cells, so what an earlier chunk left in the rest of the buffer is not
      // written again. A failure ends the loop at once; chunks already put stay in the table.
      if (t_.PutCells(static_cast<LONG>(firstRow + done), static_cast<LONG>(column), cells.data(), static_cast<LONG>(n)) != 0)
        return false;
      done += n;
    }
    return true;
  }

  static constexpr long kChunk = 65536;  // cells read or written per call
  KDataTable& t_;
};

// A worksheet data table is run on straight from the grid's storage, within
// the size the table allows.
class WorksheetTableSource : public vennora::eval::GridDataSource {
 public:
  explicit WorksheetTableSource(KWorksheetDataTable& t) : GridDataSource(t.Access().m_hWorksheet) {
    LONG rows = 0, cols = 0;
    t.GetMaxSize(&rows, &cols);
    // Held between 0 and the grid's own limit, so a table that answers -1 rows allows none.
    rows_ = std::clamp<LONG>(rows, 0, GRID_MAX_ROWS);
    cols_ = std::clamp<LONG>(cols, 0, GRID_MAX_COLUMNS);
  }
  long MaxRows() const override { return rows_; }
  long MaxColumns() const override { return cols_; }

 private:
  long rows_ = 0, cols_ = 0;
};

}  // namespace

// Each failure leaves m_context at 0, which callers and the destructor test. The count goes up
// last, after nothing more can fail.
KUserDefinedTransform::KUserDefinedTransform(HINSTANCE instance, HWND notify) {
  if (!instance) {
    KError(kErrorInternal, __FILE__, __LINE__);
    return;
  }
  if (g_users == 0 && !EvalInitialize(instance)) {
    KError(kErrorInternal, __FILE__, __LINE__);
    return;
  }
  EVALCTX ctx = 0;
  if (EvalCreateContext(&ctx, instance, notify, 1) != EVAL_OK || !ctx) {
    m_context = 0;
    // With a count of 0 this call started the evaluator and must release it again; with other
    // wrappers alive a release would take it away from them.
    if (g_users == 0) EvalRelease(instance);
    return;
  }
  m_context = ctx;
  m_instance = instance;
  ++g_users;
}

// The context goes before the evaluator does. The release gets the last wrapper's instance,
// whichever wrapper started the evaluator.
KUserDefinedTransform::~KUserDefinedTransform() {
  if (!m_context) return;
  EvalDestroyContext(m_context, 0);
  if (--g_users == 0) EvalRelease(m_instance);
}

LONG KUserDefinedTransform::LiveCount() { return g_users; }

LONG KUserDefinedTransform::RunEditor(HWND owner, HWND grid, LONG value) {
  if (!m_context) {
    KError(kErrorInternal, __FILE__, __LINE__);
    return kNoContextResult;
  }
  SendMessageA(grid, KWDT_GRID_MESSAGE, KWDT_GRID_UNDOTEXT, 0);
  // Redrawing stays held until the matching message after the dialog; a return placed between the
  // two would leave the grid without redrawing.
  SendMessageA(grid, KWDT_GRID_MESSAGE, kGridRedraw, 255);
  LONG result = EvalTransformDialog(m_context, owner, grid, value, 0);
  SendMessageA(grid, KWDT_GRID_MESSAGE, kGridRedraw, 0);
  return result;
}

void KUserDefinedTransform::GetText(std::string& text) {
  // The call without a buffer asks for the size. The buffer has at least one zeroed byte, so
  // assign finds an end even when nothing is written.
  LONG size = EvalGetText(m_context, nullptr, 0);
  std::vector<char> buf(static_cast<size_t>(std::max<LONG>(size, 1)), '\0');
  EvalGetText(m_context, buf.data(), static_cast<LONG>(buf.size()));
  text.assign(buf.data());
}

void KUserDefinedTransform::GetFileName(std::string& name) {
  LONG size = EvalGetFileName(m_context, nullptr, 0);
  std::vector<char> buf(static_cast<size_t>(std::max<LONG>(size, 1)), '\0');
  EvalGetFileName(m_context, buf.data(), static_cast<LONG>(buf.size()));
  name.assign(buf.data());
}

// A null text leaves the context's present text in place.
void KUserDefinedTransform::SetText(LPCSTR text) {
  if (text) EvalSetText(m_context, text);
}

void KUserDefinedTransform::SetFileName(LPCSTR name) {
  if (name) EvalSetFileName(m_context, name);
}

// The reserved argument is not passed on; the evaluator gets 0 in its place.
LONG KUserDefinedTransform::Execute(LONG reserved, HWND grid) { return EvalRunOnWorksheet(m_context, 0, grid); }

// A worksheet table whose access failed or that has no grid handle falls through to the general
// source at the end.
LONG KUserDefinedTransform::Execute(KDataTable* table) {
  if (!table) return EVAL_E_NOWORKSHEET;
  if (table->GetKind() == KDT_KIND_WORKSHEET) {
    auto* sheet = dynamic_cast<KWorksheetDataTable*>(table);
    if (sheet && !sheet->Access().m_bFailed && sheet->Access().m_hWorksheet) {
      WorksheetTableSource source(*sheet);
      // What the run writes can be undone on the worksheet's window.
      vennora::eval::GridUndoStep step(sheet->Access().m_hGridWindow, vennora::eval::kTransformUndoText);
      // The result is computed before step and source are destroyed, so the undo step spans the
      // whole run.
      return EvalRunOnData(m_context, source);
    }
  }
  DataTableSource source(*table);
  return EvalRunOnData(m_context, source);
}

LONG KUserDefinedTransform::Open(LPCSTR path) {
  LONG status = EvalLoadFile(m_context, path);
  // The name follows the file only after a load that answered 0; a failed load keeps the earlier
  // name.
  if (status == 0) SetFileName(path);
  return status;
}

LONG KUserDefinedTransform::Save(LONG a, LONG b, LONG c) { return EvalSaveFile(m_context, a, b, c); }

LONG KUserDefinedTransform::SetTrigUnits(LONG units) { return EvalSetAngleUnits(m_context, units); }

BOOL KUserDefinedTransform::IsSaved() { return EvalIsSaved(m_context); }
