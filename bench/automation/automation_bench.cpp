// Automation costs beside the direct calls they stand for:
// - a read-only property read 1 M times by dispatch id (a named range's
//   Top) beside the same 1 M reads as direct C++ virtual calls;
// - PutData of a 1 M x 2 array into a worksheet beside writing the same
//   cells through the worksheet's data table directly.
#include <benchmark/benchmark.h>

#include <vector>

#include "application/KNotebookApp.h"
#include "automation/Automation.h"
#include "engines/grid/grid.h"
#include "foundation/KWorksheetDataTable.h"
#include "notebook/KNotebookDoc.h"
#include "platform/afx/afxwin.h"
#include "worksheet/KColStatView.h"
#include "worksheet/KDWDocItem.h"
#include "worksheet/KDWItemView.h"

namespace {

// Times calls made through IDispatch::Invoke against direct C++ calls doing the same work. The
// first call of Shared builds one Fixture: an application, a notebook with a worksheet, and
// dispatch objects for a table and a named range, reached step by step with Call. The benchmarks
// that use it take what they need before their timed loops, so its set-up stays out of the
// figures. The two writing benchmarks put the same numbers into two columns of 1,000,000 rows on
// every pass.
constexpr LONG kRows = 1000000;

struct Fixture {
  Fixture() {
    AfxWinInit();
    GridStart(nullptr);
    app = new KNotebookApp("Vennora");
    notebooks = new CMultiDocTemplate(0, nullptr, nullptr, nullptr);
    app->AddDocTemplate(notebooks);
    worksheets = new CMultiDocTemplate(0, nullptr, RUNTIME_CLASS(CFrameWnd), RUNTIME_CLASS(KDWItemView));
    stats = new CMultiDocTemplate(0, nullptr, RUNTIME_CLASS(CFrameWnd), RUNTIME_CLASS(KRQVColStatView));
    KDWDocItem::SetWorksheetTemplate(worksheets);
    KColStatView::SetDocTemplate(stats);
    KDWDocItem::Register();
    application = GetApplicationDispatch(true);
    doc = new KNotebookDoc();
    // In MFC a document with this flag set deletes itself once its last view is gone; the fixture
    // keeps a raw pointer, so the flag is cleared.
    doc->m_bAutoDelete = FALSE;
    notebooks->AddDocument(doc);
    doc->OnNewDocument();
    KItem* item = nullptr;
    doc->CreateItem(NBE_WORKSHEET, nullptr, TRUE, &item, TRUE);
    sheet = dynamic_cast<KDWDocItem*>(item);
    IDispatch* nb = GetNotebookDispatch(doc);
    VARIANT items = Call(nb, 17, {});
    nb->Release();
    VARIANT entry = Call(items.pdispVal, 5, {platform::MakeLong(2)});
    // Cleared only after the next object has been fetched from it, because VariantClear drops the
    // reference behind pdispVal.
    VariantClear(&items);
    table = Call(entry.pdispVal, 1001, {});
    VariantClear(&entry);
    VARIANT ranges = Call(table.pdispVal, 3, {});
    range = Call(ranges.pdispVal, 6,
                 {platform::MakeText("r"), platform::MakeLong(0), platform::MakeLong(3), platform::MakeLong(1),
                  platform::MakeLong(1)});
    VariantClear(&ranges);
  }

  // A call with arguments in declaration order.
  static VARIANT Call(IDispatch* object, DISPID id, std::vector<VARIANT> args) {
    // DISPPARAMS holds its arguments last first, so the range call's "r", 0, 3, 1, 1 goes out as
    // 1, 1, 3, 0, "r".
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    VARIANT result{};
    // Both flags are passed so that one helper serves methods and property reads alike.
    object->Invoke(id, IID_NULL, 0, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &params, &result, nullptr, nullptr);
    // The reversed copies share their strings with args, so only this one set is cleared. The
    // caller owns the result.
    for (VARIANT& v : args) VariantClear(&v);
    return result;
  }

  KNotebookApp* app;
  CMultiDocTemplate* notebooks;
  CMultiDocTemplate* worksheets;
  CMultiDocTemplate* stats;
  IDispatch* application;
  KNotebookDoc* doc;
  KDWDocItem* sheet;
  VARIANT table{};
  VARIANT range{};
};

Fixture& Shared() {
  static Fixture* f = new Fixture();  // lives to the end of the program
  return *f;
}

// The direct form of a property read: one virtual call.
struct Source {
  virtual ~Source() = default;
  virtual LONG Top() const { return top; }
  LONG top = 3;
};

void BM_PropertyGetByDispatchId(benchmark::State& state) {
  IDispatch* range = Shared().range.pdispVal;
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  for (auto _ : state) {
    // With a million calls per pass, a reported time of 1 ms means 1 ns per call.
    for (int i = 0; i < 1000000; ++i) {
      VARIANT r{};
      range->Invoke(2, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &r, nullptr, nullptr);
      benchmark::DoNotOptimize(r.lVal);
    }
  }
}
BENCHMARK(BM_PropertyGetByDispatchId)->Unit(benchmark::kMillisecond);

void BM_PropertyGetByVirtualCall(benchmark::State& state) {
  Source* source = new Source();
  // Hides the pointer's origin from the optimizer, which could otherwise see that it is a plain
  // Source, inline Top and leave no virtual call to time.
  benchmark::DoNotOptimize(source);
  for (auto _ : state) {
    for (int i = 0; i < 1000000; ++i) benchmark::DoNotOptimize(source->Top());
  }
  delete source;
}
BENCHMARK(BM_PropertyGetByVirtualCall)->Unit(benchmark::kMillisecond);

VARIANT MakeColumns() {
  // The first bound varies fastest in memory, so the value for column c of row r sits at index c +
  // 2 * r. Row 3, column 1 is element 7 and holds 3.5.
  SAFEARRAYBOUND b[2] = {{2, 0}, {static_cast<ULONG>(kRows), 0}};
  SAFEARRAY* a = SafeArrayCreate(VT_VARIANT, 2, b);
  auto* e = static_cast<VARIANT*>(a->pvData);
  for (LONG i = 0; i < 2 * kRows; ++i) e[i] = platform::MakeDouble(i * 0.5);
  VARIANT v{};
  v.vt = VT_ARRAY | VT_VARIANT;
  v.parray = a;
  return v;
}

void BM_PutDataOneMillionByTwo(benchmark::State& state) {
  IDispatch* table = Shared().table.pdispVal;
  VARIANT data = MakeColumns();
  for (auto _ : state) {
    // The third entry is a bitwise copy that shares data's array. Clearing it inside the loop
    // would free the array the next pass needs, so data is cleared once, after the last pass.
    VARIANT args[3] = {platform::MakeLong(0), platform::MakeLong(0), data};  // reversed: top, left, data
    DISPPARAMS params{args, nullptr, 3, 0};
    VARIANT r{};
    table->Invoke(502, IID_NULL, 0, DISPATCH_METHOD, &params, &r, nullptr, nullptr);
  }
  VariantClear(&data);
}
BENCHMARK(BM_PutDataOneMillionByTwo)->Unit(benchmark::kMillisecond);

void BM_DataTablePutCellsOneMillionByTwo(benchmark::State& state) {
  KDataTable* table = Shared().sheet->GetDataTable();
  std::vector<KCellValue> cells(static_cast<size_t>(kRows));
  for (auto _ : state) {
    for (LONG c = 0; c < 2; ++c) {
      // Gives the same values as MakeColumns: row 3, column 1 is (1 + 2 * 3) * 0.5 = 3.5. This
      // filling is part of the measured time, whereas MakeColumns runs before its loop.
      for (LONG r = 0; r < kRows; ++r) cells[static_cast<size_t>(r)].SetNumber((c + 2 * r) * 0.5);
      table->PutCells(0, c, cells.data(), kRows);
    }
  }
}
BENCHMARK(BM_DataTablePutCellsOneMillionByTwo)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
