// The worksheet, report and transform item objects and the Application's
// locale, prompt, window-state and date members, by dispatch id on a real
// notebook with a worksheet.
#include <ctime>

#include "automation_fixture.h"
#include "foundation/Settings.h"
#include "platform/core/locale.h"
#include "graph/KPageClientItem.h"
#include "graph/KPageClientItemView.h"
#include "macro/KMacroDocItem.h"
#include "macro/MacroRun.h"
#include "notebook/KItem.h"
#include "recorder/CRecorder.h"
#include "report/KReportClientItem.h"
#include "report/KReportClientItemView.h"
#include "wizards/columns/InterpMesh.h"
#include "wizards/columns/KColWizInterpMeshGuru.h"

namespace {

// The worksheet's own data table, for checking what the members did.
KDataTable* SheetTable(KDWDocItem* sheet) {
  auto* view = dynamic_cast<KDWItemView*>(sheet->GetView());
  return view ? view->GetDataTable() : nullptr;
}

double CellNumber(KDataTable* table, LONG column, LONG row) {
  KCellValue cell;
  table->GetCells(row, column, &cell, 1);
  return cell.IsNumber() ? cell.GetDouble() : std::nan("");
}

void PutColumn(KDataTable* table, LONG column, const std::vector<double>& values) {
  std::vector<KCellValue> cells(values.size());
  for (size_t i = 0; i < values.size(); ++i) cells[i].SetNumber(values[i]);
  ASSERT_EQ(table->PutCells(0, column, cells.data(), static_cast<LONG>(cells.size())), S_OK);
}

std::vector<LONG> Longs(const VARIANT& array) {
  std::vector<LONG> out;
  if (array.vt != (VT_ARRAY | VT_VARIANT)) return out;
  LONG lower = 0, upper = -1;
  SafeArrayGetLBound(array.parray, 1, &lower);
  SafeArrayGetUBound(array.parray, 1, &upper);
  for (LONG i = lower; i <= upper; ++i) {
    void* p = nullptr;
    SafeArrayPtrOfIndex(array.parray, &i, &p);
    out.push_back(static_cast<VARIANT*>(p)->lVal);
  }
  return out;
}

class AutomationItems : public Automation {
 protected:
  // The worksheet's item object of a new notebook.
  Var Sheet(KNotebookDoc* doc) {
    Var items = Items(doc);
    return Get(items.Disp(), 5, {T(doc->m_directory[2]->m_strName)});
  }
  // Runs the recorded statements as the notebook's macro "Replay", with the
  // item current.
  void PlayBack(const std::string& recorded, KNotebookDoc* doc, KItem* item) {
    ASSERT_TRUE(SaveRecordedMacroText(recorded, false, doc, "Replay"));
    app_->SetActiveDocument(doc);
    doc->SetCurrentItem(item, FALSE);
    MacroRunOptions options;
    options.application = application_;
    options.typeLibraryFolder = std::filesystem::path(VENNORA_TYPELIB_FILE).parent_path().string();
    EXPECT_TRUE(RunMacroEntry(doc->FindEntry("Replay"), doc, options)) << LastMacroRunMessage() << "\n" << recorded;
  }
};

TEST_F(AutomationItems, SelectionExtentReadsAndWritesPairArrays) {
  KNotebookDoc* doc = NewNotebook();
  Var sheet = Sheet(doc);
  ASSERT_NE(sheet.Disp(), nullptr);
  Put(sheet.Disp(), 2002, Array1({L(2), L(5)}));
  EXPECT_EQ(Longs(Get(sheet.Disp(), 2002)), (std::vector<LONG>{2, 5, 2, 5}));
  Put(sheet.Disp(), 2002, Array1({L(1), L(2), L(3), L(4), L(9), L(9)}, 1));
  EXPECT_EQ(Longs(Get(sheet.Disp(), 2002)), (std::vector<LONG>{1, 2, 3, 4}));
  Put(sheet.Disp(), 2002, E());
  std::vector<LONG> all = Longs(Get(sheet.Disp(), 2002));
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0], 0);
  EXPECT_EQ(all[1], 0);

  struct Bad {
    VARIANT value;
    const char* text;
  } bad[] = {
      {Array1({L(1), L(2), L(3)}), "Can't convert parameter. Even number of values required."},
      {Array1({}), "Incorrect number of selection specifiers.  Must have either 2 or 4 values."},
      {L(3), "Can't convert parameter. Variant array required."},
      {Array2(0, 2, 0, 2, {L(1), L(2), L(3), L(4)}),
       "Can't convert parameter. Improperly dimensioned array. Only 1 dimension allowed."},
  };
  for (Bad& b : bad) {
    Var r;
    Outcome o = Call(sheet.Disp(), 2002, DISPATCH_PROPERTYPUT, {}, &r, &b.value);
    VariantClear(&b.value);
    EXPECT_EQ(o.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(o.text, b.text);
    EXPECT_EQ(o.code, 0xFFFF);
  }
  // The selection stayed where it was.
  EXPECT_EQ(Longs(Get(sheet.Disp(), 2002))[2], all[2]);

  // A closed worksheet has no selection and no number format.
  Get(sheet.Disp(), 504, {L(0)});
  EXPECT_EQ(Get(sheet.Disp(), 2002).vt, VT_EMPTY);
  ExpectFailure(sheet.Disp(), 2001, {}, "Can't perform operation on closed item");
  EXPECT_FALSE(Get(sheet.Disp(), 2502, {L(0), L(0), L(0), L(0), L(2)}).boolVal);
}

TEST_F(AutomationItems, InsertAndDeleteCellsShiftByMode) {
  KDWDocItem* item = nullptr;
  KNotebookDoc* doc = NewNotebook(&item);
  Var sheet = Sheet(doc);
  KDataTable* table = SheetTable(item);
  ASSERT_NE(table, nullptr);
  PutColumn(table, 0, {1, 2, 3});
  PutColumn(table, 1, {4, 5, 6});

  // Mode 2 shifts down, mode 3 right.
  EXPECT_TRUE(Get(sheet.Disp(), 2502, {L(0), L(0), L(0), L(0), L(2)}).boolVal);
  EXPECT_EQ(CellNumber(table, 0, 1), 1);
  EXPECT_TRUE(std::isnan(CellNumber(table, 0, 0)));
  EXPECT_TRUE(Get(sheet.Disp(), 2502, {L(1), L(0), L(1), L(0), L(3)}).boolVal);
  EXPECT_EQ(CellNumber(table, 2, 0), 4);
  // Mode 3 shifts up, mode 2 left.
  EXPECT_TRUE(Get(sheet.Disp(), 2503, {L(0), L(0), L(0), L(0), L(3)}).boolVal);
  EXPECT_EQ(CellNumber(table, 0, 0), 1);
  EXPECT_TRUE(Get(sheet.Disp(), 2503, {L(1), L(0), L(1), L(0), L(2)}).boolVal);
  EXPECT_EQ(CellNumber(table, 1, 0), 4);

  // SortSelection takes the key column, the rectangle and the order, as a
  // recorded sort writes them: SortSelection(key, left, top, right, bottom, descending).
  PutColumn(table, 3, {3, 1, 2});
  PutColumn(table, 4, {10, 30, 20});
  Get(sheet.Disp(), 2508, {L(4), L(3), L(0), L(4), L(2), L(1)});
  EXPECT_EQ(CellNumber(table, 4, 0), 30);
  EXPECT_EQ(CellNumber(table, 3, 0), 1);
  EXPECT_EQ(CellNumber(table, 3, 2), 3);
  Get(sheet.Disp(), 2508, {L(3), L(3), L(0), L(4), L(2), L(0)});
  EXPECT_EQ(CellNumber(table, 3, 0), 1);
  EXPECT_EQ(CellNumber(table, 4, 0), 30);
  EXPECT_EQ(CellNumber(table, 4, 2), 10);
}

// A macro's sort moves rows that the earlier undo steps know by place:
// Undo after it would put an earlier change into a row that has moved, so
// Undo stops at the sort.
TEST_F(AutomationItems, SortSelectionStopsUndoAtTheSort) {
  KDWDocItem* item = nullptr;
  KNotebookDoc* doc = NewNotebook(&item);
  Var sheet = Sheet(doc);
  KDataTable* table = SheetTable(item);
  ASSERT_NE(table, nullptr);
  HWND grid = item->GetWorksheetView()->GetGridWindow();
  PutColumn(table, 0, {3, 1, 2});
  ASSERT_EQ(GridBeginUndoStep(grid, "Typing"), GRID_OK);
  PutColumn(table, 0, {5});
  ASSERT_EQ(GridEndUndoStep(grid), GRID_OK);
  ASSERT_TRUE(GridCanUndo(grid, 0));

  Get(sheet.Disp(), 2508, {L(0), L(0), L(0), L(0), L(2), L(0)});
  EXPECT_FALSE(GridCanUndo(grid, 0));
  SendMessageA(grid, GRID_MESSAGE, GRIDC_UNDO, 1);
  const double sorted[] = {1, 2, 5};
  for (LONG row = 0; row < 3; ++row) EXPECT_EQ(CellNumber(table, 0, row), sorted[row]) << row;
}

TEST_F(AutomationItems, MeshAndTernaryColumns) {
  KDWDocItem* item = nullptr;
  KNotebookDoc* doc = NewNotebook(&item);
  Var sheet = Sheet(doc);
  KDataTable* table = SheetTable(item);
  PutColumn(table, 0, {0, 1, 0, 1});
  PutColumn(table, 1, {0, 0, 1, 1});
  PutColumn(table, 2, {1, 2, 3, 4});

  // Only the inputs: the mesh goes to the first three free columns, 15 by
  // 15 intervals over the inputs' ranges (the dialog's grid of 15 x 15
  // nodes); nodes on data points keep their z.
  Get(sheet.Disp(), 2504, {L(0), L(1), L(2)});
  EXPECT_EQ(table->GetColumnLength(3), 15 * 15);
  EXPECT_EQ(CellNumber(table, 3, 0), 0);
  EXPECT_NEAR(CellNumber(table, 3, 15 * 15 - 1), 1, 1e-12);  // steps added up, as the dialog's
  EXPECT_NEAR(CellNumber(table, 4, 14), 1, 1e-12);
  EXPECT_EQ(CellNumber(table, 5, 0), 1);
  EXPECT_NEAR(CellNumber(table, 5, 15 * 15 - 1), 4, 1e-9);
  double middle = CellNumber(table, 5, 7 * 15 + 7);
  EXPECT_GT(middle, 1);
  EXPECT_LT(middle, 4);
  // xOut 9 with yOut omitted: Y at column 10.
  Get(sheet.Disp(), 2504, {L(0), L(1), L(2), L(9), E(), E(), E(), E(), E(), E(), L(2), L(2)});
  EXPECT_EQ(table->GetColumnLength(9), 4);
  EXPECT_EQ(table->GetColumnLength(10), 4);
  EXPECT_EQ(table->GetColumnLength(11), 4);

  struct Bad {
    std::vector<VARIANT> args;
    const char* text;
  } bad[] = {
      {{L(-1), L(1), L(2)}, "Input column parameter out of range"},
      {{L(0), L(1), L(2), L(-1)}, "Invalid X Output Column"},
      {{L(0), L(1), L(2), E(), L(-1)}, "Invalid Y OutputColumn"},
      {{L(0), L(1), L(2), E(), E(), E(), D(NAN)}, "Invalid X minimum parameter."},
      {{L(0), L(1), L(2), E(), E(), E(), E(), E(), E(), E(), L(-1)}, "Invalid X intervals parameter."},
      {{L(0), L(1), L(2), L(40000)},
       "The mesh could not be made.  The X and Y intervals must be 2 or more, the grid must fit in the worksheet and "
       "the destination columns must take the cells."},
      {{L(0), L(1), L(2), E(), E(), E(), E(), E(), E(), E(), L(1)},
       "The mesh could not be made.  The X and Y intervals must be 2 or more, the grid must fit in the worksheet and "
       "the destination columns must take the cells."},
      {{L(0), L(1), L(2), E(), E(), E(), E(), E(), E(), E(), E(), E(), D(INFINITY)}, "Invalid weight parameter."},
  };
  for (Bad& b : bad) ExpectFailure(sheet.Disp(), 2504, std::move(b.args), b.text);

  // Ternary: scale 50 is refused; omitted it is 100.
  ExpectFailure(sheet.Disp(), 2505, {L(0), L(1), L(2), E(), E(), E(), D(50)},
                "Invalid scale parameter..  Must be 1 or 100");
  LONG next = table->GetColumnCount();
  Get(sheet.Disp(), 2505, {L(0), L(1), L(2)});
  EXPECT_DOUBLE_EQ(CellNumber(table, next + 2, 1), 200.0 / 3);
  EXPECT_DOUBLE_EQ(CellNumber(table, next, 3), 100.0 / 6);
  EXPECT_EQ(CellNumber(table, next + 1, 0), 0);
  // An input column that does not exist reads as empty (every row missing)
  // and leaves the worksheet usable.
  next = table->GetColumnCount();
  Get(sheet.Disp(), 2505, {L(-1), L(1), L(2)});
  EXPECT_TRUE(std::isnan(CellNumber(table, next, 1)));
  Get(sheet.Disp(), 2505, {L(0), L(1), L(2), L(next), L(next + 1), L(next + 2)});
  EXPECT_DOUBLE_EQ(CellNumber(table, next + 2, 1), 200.0 / 3);

  Get(sheet.Disp(), 504, {L(0)});
  ExpectFailure(sheet.Disp(), 2505, {L(0), L(1), L(2)}, "Can't perform operation on closed item");
}

TEST_F(AutomationItems, NativeWorksheetMembers) {
  KDWDocItem* item = nullptr;
  KNotebookDoc* doc = NewNotebook(&item);
  Var sheet = Sheet(doc);
  KDataTable* table = SheetTable(item);
  PutColumn(table, 0, {1, 2, 3, 4});

  Put(sheet.Disp(), 3001, L(1));
  EXPECT_TRUE(Get(sheet.Disp(), 3001).boolVal);
  Put(sheet.Disp(), 3001, L(0));
  EXPECT_FALSE(Get(sheet.Disp(), 3001).boolVal);

  // Write protection and borders, with the defaults of the region.
  Get(sheet.Disp(), 3504, {L(1), L(0), L(0), L(0), L(3)});
  EXPECT_TRUE(Get(sheet.Disp(), 3505, {L(0), L(0), L(0), L(3)}).boolVal);
  EXPECT_FALSE(Get(sheet.Disp(), 3505, {L(4), L(4), L(0), L(3)}).boolVal);
  Get(sheet.Disp(), 3506, {L(3), L(1), L(1), L(0), L(3)});
  EXPECT_EQ(Get(sheet.Disp(), 3507, {L(1)}).lVal, 3);

  // The statistics sheet and its data table; hiding it disconnects the table.
  EXPECT_EQ(Get(sheet.Disp(), 3003).Disp(), nullptr);
  Put(sheet.Disp(), 3002, L(-1));
  EXPECT_TRUE(Get(sheet.Disp(), 3002).boolVal);
  Var stats = Get(sheet.Disp(), 3003);
  ASSERT_NE(stats.Disp(), nullptr);
  EXPECT_EQ(Get(sheet.Disp(), 3003).Disp(), stats.Disp());
  Var count = Get(stats.Disp(), 505, {L(0), L(0)});
  EXPECT_NE(count.vt, VT_EMPTY);
  // The table reads the statistics of the worksheet as it is now.
  EXPECT_EQ(Get(stats.Disp(), 505, {L(0), L(2)}).dblVal, 2.5);  // the mean
  PutColumn(table, 0, {1, 2, 3, 4, 90});
  EXPECT_EQ(Get(stats.Disp(), 505, {L(0), L(2)}).dblVal, 20);
  Put(sheet.Disp(), 3002, L(0));
  EXPECT_FALSE(Get(sheet.Disp(), 3002).boolVal);
  EXPECT_EQ(Get(stats.Disp(), 505, {L(0), L(0)}).vt, VT_EMPTY);

  EXPECT_FALSE(Get(sheet.Disp(), 3501, {T("")}).boolVal);
  // Import reads text at the place it names, as a recorded Import does
  // (row, then column); a part of the file or another type is refused.
  const std::string csv = Scratch("import.csv");
  std::ofstream(csv) << "7,8\n9,10\n";
  CRecorder recorder;
  recorder.m_bRecording = 1;
  SetActiveRecorder(&recorder);
  EXPECT_TRUE(Get(sheet.Disp(), 3501, {T(csv), L(5), L(1), L(-1), L(-1), L(-1), L(-1), T("CSV")}).boolVal);
  SetActiveRecorder(nullptr);
  EXPECT_EQ(recorder.m_strText, "ActiveDocument.CurrentItem.Import(\"" + csv + "\", 5, 1, -1, -1, -1, -1, \"CSV\")\r\n");
  EXPECT_EQ(CellNumber(table, 1, 5), 7);
  EXPECT_EQ(CellNumber(table, 2, 5), 8);
  EXPECT_EQ(CellNumber(table, 1, 6), 9);
  EXPECT_FALSE(Get(sheet.Disp(), 3501, {T(csv), L(0), L(3), L(0), L(0), L(1), L(1), T("CSV")}).boolVal);
  EXPECT_FALSE(Get(sheet.Disp(), 3501, {T(csv), L(0), L(3), E(), E(), E(), E(), T("XLS")}).boolVal);
  EXPECT_FALSE(Get(sheet.Disp(), 3501, {T(Scratch("missing.csv")), L(0), L(3)}).boolVal);
  EXPECT_TRUE(std::isnan(CellNumber(table, 3, 0)));
  // The file type, not the file's name or text, tells comma from tab.
  const std::string dat = Scratch("types.dat"), txt = Scratch("types.txt");
  std::ofstream(dat) << "4,x\t6\n";
  std::ofstream(txt) << "x,8\n9\t10\n";
  EXPECT_TRUE(Get(sheet.Disp(), 3501, {T(dat), L(20), L(0), L(-1), L(-1), L(-1), L(-1), T("CSV")}).boolVal);
  EXPECT_EQ(CellNumber(table, 0, 20), 4);
  EXPECT_TRUE(std::isnan(CellNumber(table, 1, 20)));
  EXPECT_TRUE(Get(sheet.Disp(), 3501, {T(txt), L(30), L(0), L(-1), L(-1), L(-1), L(-1), T("text")}).boolVal);
  EXPECT_TRUE(std::isnan(CellNumber(table, 1, 30)));
  EXPECT_EQ(CellNumber(table, 0, 31), 9);
  EXPECT_EQ(CellNumber(table, 1, 31), 10);

  // Closed: the wrong-object texts, and not protected.
  Get(sheet.Disp(), 504, {L(0)});
  ExpectFailure(sheet.Disp(), 3507, {L(0)}, "GetColumnBorderThickness called on unopen item (or wrong object)");
  ExpectFailure(sheet.Disp(), 3504, {L(1)}, "WriteProtectRegion called on unopen item (or wrong object)");
  ExpectFailure(sheet.Disp(), 3506, {L(1)}, "SetRegionBorderThickness called on unopen item (or wrong object)");
  EXPECT_FALSE(Get(sheet.Disp(), 3505).boolVal);
  EXPECT_FALSE(Get(sheet.Disp(), 3001).boolVal);
}

TEST_F(AutomationItems, ReportItemWithoutEditor) {
  RegisterReportItems();
  KNotebookDoc* doc = NewNotebook();
  Var items = Items(doc);
  KNBDirectoryEntry* entry = doc->CreateItemEntry(NBE_REPORT, nullptr);
  ASSERT_NE(entry, nullptr);
  Var report = Get(items.Disp(), 5, {T(entry->m_strName)});
  ASSERT_NE(report.Disp(), nullptr);
  EXPECT_EQ(Get(report.Disp(), 16).iVal, NBE_REPORT);
  ExpectFailure(report.Disp(), 1001, {}, "Unable to access edit control for item.");
  ExpectFailure(report.Disp(), 1002, {}, "Unable to access edit control for item.");
  EXPECT_EQ(Get(report.Disp(), 1003).vt, VT_EMPTY);
  ExpectFailure(report.Disp(), 1502, {}, "Item is not open or is an invalid type for this operation.");
  ExpectFailure(report.Disp(), 507, {}, "Item is not open or is an invalid type for this operation.");
  KNotebookDoc::RegisterItemFactory(NBE_REPORT, nullptr);
  KNotebookDoc::RegisterItemFactory(NBE_OLD_REPORT, nullptr);
}

TEST_F(AutomationItems, ReportItemTextAndSelection) {
  ItemTemplates reports(false, true);
  KNotebookDoc* doc = NewNotebook();
  Var items = Items(doc);
  Var report = Get(items.Disp(), 6, {L(NBE_REPORT)});
  ASSERT_NE(report.Disp(), nullptr);
  ASSERT_TRUE(Get(report.Disp(), 4).boolVal);

  // Text replaces the whole report and leaves the selection where it was.
  Put(report.Disp(), 1001, T("Hello report world"));
  EXPECT_EQ(Get(report.Disp(), 1001).Text().substr(0, 18), "Hello report world");
  Put(report.Disp(), 1003, Array1({L(6), L(12)}));
  EXPECT_EQ(Longs(Get(report.Disp(), 1003)), (std::vector<LONG>{6, 12}));
  EXPECT_EQ(Get(report.Disp(), 1002).Text(), "report");
  Get(report.Disp(), 1001);
  EXPECT_EQ(Longs(Get(report.Disp(), 1003)), (std::vector<LONG>{6, 12}));
  // SelectedText replaces the selection; Empty selects all.
  Put(report.Disp(), 1002, T("automation"));
  EXPECT_EQ(Get(report.Disp(), 1001).Text().substr(0, 22), "Hello automation world");
  Put(report.Disp(), 1003, E());
  EXPECT_EQ(Get(report.Disp(), 1002).Text().substr(0, 22), "Hello automation world");
  Get(report.Disp(), 1502);
  Put(report.Disp(), 1001, T(""));
  EXPECT_EQ(Get(report.Disp(), 1001).Text().find_first_not_of("\r\n"), std::string::npos);
  // A macro's line end (CR LF) makes one paragraph, not an empty one between.
  Put(report.Disp(), 1001, T("one\r\ntwo\rthree\nfour"));
  EXPECT_EQ(Get(report.Disp(), 1001).Text().substr(0, 18), "one\ntwo\nthree\nfour");

  Get(report.Disp(), 504, {L(0)});
  ExpectFailure(report.Disp(), 1001, {}, "Unable to access edit control for item.");
  CloseDoc(doc);
}

TEST_F(AutomationItems, TransformItem) {
  KDWDocItem* item = nullptr;
  KNotebookDoc* doc = NewNotebook(&item);
  KDataTable* table = SheetTable(item);
  PutColumn(table, 0, {1, 2, 3});
  Var items = Items(doc);
  LONG count = Get(items.Disp(), 2).lVal;
  Var transform = Get(items.Disp(), 6, {L(NBE_TRANSFORM)});
  ASSERT_NE(transform.Disp(), nullptr);
  EXPECT_EQ(Get(items.Disp(), 2).lVal, count);
  EXPECT_EQ(Get(transform.Disp(), 16).iVal, NBE_TRANSFORM);
  EXPECT_EQ(Get(transform.Disp(), 3).Text(), "");
  EXPECT_TRUE(Get(transform.Disp(), 6).boolVal);
  EXPECT_FALSE(Get(transform.Disp(), 4).boolVal);
  EXPECT_EQ(Get(transform.Disp(), 7).lVal, -1);
  EXPECT_EQ(Get(transform.Disp(), 10).lVal, 0);
  EXPECT_FALSE(Get(transform.Disp(), 17).boolVal);
  ExpectFailure(transform.Disp(), 18, {}, kDeleted);
  // Before Open, Execute and Text do nothing.
  Get(transform.Disp(), 1502);
  EXPECT_EQ(Get(transform.Disp(), 1001).Text(), "");

  // Open needs an active notebook.
  app_->SetActiveDocument(nullptr);
  ExpectFailure(transform.Disp(), 501, {}, "No currently active worksheet to run transform.");
  app_->SetActiveDocument(doc);
  Get(transform.Disp(), 501);
  EXPECT_TRUE(Get(transform.Disp(), 4).boolVal);
  Put(transform.Disp(), 1001, T("col(2) = col(1) * k + m"));
  Get(transform.Disp(), 1501, {T("k"), T("2")});
  Get(transform.Disp(), 1501, {T("k"), T("10")});
  Get(transform.Disp(), 1501, {T("m"), T("1")});
  ExpectFailure(transform.Disp(), 1501, {E(), T("1")}, "Missing or invalid type for argument #1.");
  ExpectFailure(transform.Disp(), 1501, {T("k")}, "Missing or invalid type for argument #2.");
  Get(transform.Disp(), 1502);
  EXPECT_EQ(CellNumber(table, 1, 0), 11);
  EXPECT_EQ(CellNumber(table, 1, 2), 31);
  EXPECT_EQ(Get(transform.Disp(), 1001).Text(), "col(2) = col(1) * k + m");

  // Degrees when asked.
  Put(transform.Disp(), 1002, L(1));
  Put(transform.Disp(), 1001, T("col(3) = {sin(90)}"));
  Get(transform.Disp(), 1502);
  EXPECT_NEAR(CellNumber(table, 2, 0), 1, 1e-12);

  // A text that does not compile: the error with the run's code.
  Put(transform.Disp(), 1001, T("col(4) = = 1"));
  Var r;
  Outcome o = Call(transform.Disp(), 1502, DISPATCH_METHOD, {}, &r);
  EXPECT_EQ(o.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(o.text, "Error executing transform.");
  EXPECT_NE(o.code, 0);
  EXPECT_NE(o.code, 0xFFFF);

  // Close without saving; the object may be opened again.
  Get(transform.Disp(), 504, {L(0)});
  EXPECT_FALSE(Get(transform.Disp(), 4).boolVal);
  Get(transform.Disp(), 501);
  EXPECT_EQ(Get(transform.Disp(), 1001).Text(), "");
}

TEST_F(AutomationItems, ApplicationLocalePromptAndWindowState) {
  EXPECT_EQ(Get(application_, 17).Text(), ".");
  EXPECT_EQ(Get(application_, 18).Text(), ",");
  EXPECT_TRUE(Get(application_, 20).boolVal);
  Put(application_, 20, L(0));
  EXPECT_FALSE(Get(application_, 20).boolVal);
  EXPECT_EQ(GetIniInt("Application", "PromptLevel", 0), 200);
  Put(application_, 20, L(-1));
  EXPECT_TRUE(Get(application_, 20).boolVal);
  // No main window: normal, and a state that is not 1 to 3 changes nothing.
  EXPECT_EQ(Get(application_, 22).iVal, 1);
  Put(application_, 22, L(5));
  EXPECT_EQ(Get(application_, 22).iVal, 1);
  EXPECT_EQ(Get(application_, 11).Text(), "");

  // The day's texts, read around a call so that a run across midnight
  // matches one of the two days.
  auto today = [](const char* format) {
    time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    char text[16] = {};
    std::strftime(text, sizeof text, format, &local);
    return std::string(text);
  };
  {
    const std::string before = today("%Y");
    const std::string year = Get(application_, 503, {T("yyyy")}).Text();
    EXPECT_TRUE(year == before || year == today("%Y")) << year;
  }
  EXPECT_FALSE(Get(application_, 503).Text().empty());
  EXPECT_FALSE(Get(application_, 504, {T("HH:mm")}).Text().empty());
  // Without a format, the locale's own short date and time formats.
  platform::LocaleInfo german;
  german.shortDateFormats = {"dd.MM.yyyy"};
  german.timeFormats = {"HH:mm"};
  {
    platform::ScopedLocale locale(german);
    const std::string before = today("%d.%m.%Y");
    const std::string date = Get(application_, 503).Text();
    EXPECT_TRUE(date == before || date == today("%d.%m.%Y")) << date;
    const std::string time = Get(application_, 504, {T("")}).Text();
    ASSERT_EQ(time.size(), 5u) << time;
    EXPECT_EQ(time[2], ':');
  }
  const std::string time = Get(application_, 504).Text();
  EXPECT_TRUE(time.find(" AM") != std::string::npos || time.find(" PM") != std::string::npos) << time;
  EXPECT_EQ(Get(application_, 502, {T("NoSuchAddOn")}).Text(), "");

  // DefaultPath is the current folder; a folder that is not there is
  // refused with an error and the current folder stays.
  const std::string before = Get(application_, 4).Text();
  const std::string folder = ScratchDir().string();
  Put(application_, 4, T(folder));
  EXPECT_EQ(Get(application_, 4).Text(), folder);
  Var r;
  VARIANT missing = T(folder + "/no such folder");
  Outcome o = Call(application_, 4, DISPATCH_PROPERTYPUT, {}, &r, &missing);
  VariantClear(&missing);
  EXPECT_EQ(o.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(o.text, "Unable to set the default path: the folder does not exist or cannot be used.");
  EXPECT_EQ(Get(application_, 4).Text(), folder);
  Put(application_, 4, T(before));
}

// A Boolean property or argument takes what a Boolean takes: True and
// False as texts, any non-zero number as true, a Boolean by reference.
TEST_F(AutomationItems, BooleanPropertiesAndArgumentsTakeBooleanValues) {
  VARIANT truth{};
  truth.vt = VT_BOOL;
  truth.boolVal = VARIANT_TRUE;
  VARIANT byRef{};
  byRef.vt = VT_BYREF | VT_BOOL;
  byRef.byref = &truth.boolVal;
  struct Case {
    VARIANT value;
    bool expected;
  };
  const Case cases[] = {{T("False"), false}, {T("True"), true},  {T(" false "), false}, {D(0.25), true},
                        {L(0), false},       {truth, true},      {T("0"), false},       {byRef, true},
                        {L(2), true}};
  for (const Case& c : cases) {
    Put(application_, 21, c.value);  // SuspendIdle
    EXPECT_EQ(Get(application_, 21).boolVal, c.expected ? VARIANT_TRUE : VARIANT_FALSE);
    Put(application_, 21, c.expected ? L(0) : L(1));
  }
  Put(application_, 20, T("False"));  // NovicePrompt
  EXPECT_EQ(GetIniInt("Application", "PromptLevel", 0), 200);
  Put(application_, 20, T("True"));
  EXPECT_EQ(GetIniInt("Application", "PromptLevel", 0), 100);
  // A text that is no Boolean is still a type mismatch.
  Var r;
  VARIANT bad = T("maybe");
  EXPECT_EQ(Call(application_, 21, DISPATCH_PROPERTYPUT, {}, &r, &bad).hr, DISP_E_EXCEPTION);
  VariantClear(&bad);

  // An item's Close "False" closes it without saving.
  KNotebookDoc* doc = NewNotebook();
  Var sheet = Sheet(doc);
  ASSERT_TRUE(Get(sheet.Disp(), 4).boolVal);
  Get(sheet.Disp(), 504, {T("False")});
  EXPECT_FALSE(Get(sheet.Disp(), 4).boolVal);
  CloseDoc(doc);
}

}  // namespace

namespace {

constexpr const char* kExportFailed = "Error exporting item. Check format name, file name and item type and open state.";

// The notebook beside a web page is a copy: the changed items stay changed,
// and their windows keep their "*".
TEST_F(AutomationItems, WebExportLeavesTheChangedItemsMarked) {
  ItemTemplates templates(true, false);
  KNotebookDoc* doc = NewNotebook();
  Var items = Items(doc);
  Var page = Get(items.Disp(), 6, {L(NBE_GRAPH_PAGE)});
  ASSERT_NE(page.Disp(), nullptr);
  Put(Table(doc).Disp(), 505, D(4), {L(0), L(0)});
  auto marks = [&] {
    std::vector<std::string> out;
    for (KItem* item : doc->GetItems()) {
      CFrameWnd* frame = item->GetView() ? item->GetView()->GetParentFrame() : nullptr;
      if (!frame) continue;
      CString caption;
      frame->GetWindowText(caption);
      out.push_back(caption.GetString());
    }
    return out;
  };
  // The windows named as the program names them, with their marks.
  for (KItem* item : doc->GetItems())
    if (CFrameWnd* frame = item->GetView() ? item->GetView()->GetParentFrame() : nullptr) {
      frame->SetWindowText(item->GetName().c_str());
      item->RefreshCaptionMark(nullptr);
    }
  const std::vector<std::string> before = marks();
  ASSERT_EQ(before.size(), 2u);
  ASSERT_EQ(std::count_if(before.begin(), before.end(), [](const std::string& c) { return c.back() == '*'; }), 1);
  std::vector<WORD> flags;
  for (const auto& e : doc->m_directory) flags.push_back(e->m_wFlags & NBF_MODIFIED);
  const std::string base = Scratch("marks");
  Get(page.Disp(), 508, {T(base + ".htm"), T("HTML")});
  ASSERT_TRUE(std::filesystem::exists(base + ".KNB"));
  EXPECT_EQ(marks(), before);
  for (size_t i = 0; i < flags.size(); ++i)
    EXPECT_EQ(doc->m_directory[i]->m_wFlags & NBF_MODIFIED, flags[i]) << doc->m_directory[i]->m_strName;
  CloseDoc(doc);
}

// Export writes a worksheet as text, a graph page as a picture or a web
// page and a report through its editor; items that cannot be written say so.
TEST_F(AutomationItems, ExportWritesWorksheetsPagesAndReports) {
  ItemTemplates templates(true, true);
  KDWDocItem* item = nullptr;
  KNotebookDoc* doc = NewNotebook(&item);
  PutColumn(SheetTable(item), 0, {1, 2, 3});
  Var items = Items(doc);
  Var sheet = Sheet(doc);

  ExpectFailure(sheet.Disp(), 508, {}, "Missing filename argument.");
  ExpectFailure(sheet.Disp(), 508, {T(Scratch("x.csv"))}, "Missing export file format argument.");
  const std::string csv = Scratch("sheet.csv");
  Get(sheet.Disp(), 508, {T(csv), T("csv")});
  std::string written = FileText(csv);
  written.erase(std::remove(written.begin(), written.end(), '\r'), written.end());
  EXPECT_EQ(written, "1\n2\n3\n");
  ExpectFailure(sheet.Disp(), 508, {T(Scratch("sheet.xyz")), T("XYZ")}, kExportFailed);

  Var page = Get(items.Disp(), 6, {L(NBE_GRAPH_PAGE)});
  ASSERT_NE(page.Disp(), nullptr);
  ASSERT_TRUE(Get(page.Disp(), 4).boolVal);
  const std::string png = Scratch("page.png");
  Get(page.Disp(), 508, {T(png), T("png")});
  EXPECT_EQ(FileText(png).substr(1, 3), "PNG");
  // As a web page, as the page's Save as Web Page records it: the HTML file
  // with the JPEG picture beside it, and in full the page's own notebook.
  for (const auto& [format, full] : {std::pair{"HTML", true}, std::pair{"htmljpeg", false}}) {
    SCOPED_TRACE(format);
    const std::string base = Scratch(std::string("web-") + format);
    for (const char* extension : {".htm", ".JPG", ".KNB"}) std::filesystem::remove(base + extension);
    Get(page.Disp(), 508, {T(base + ".htm"), T(format)});
    const std::string html = FileText(base + ".htm");
    EXPECT_NE(html.find("src=\"web-" + std::string(format) + ".JPG\""), std::string::npos) << html;
    EXPECT_EQ(html.find(".KNB") != std::string::npos, full) << html;
    EXPECT_EQ(FileText(base + ".JPG").substr(0, 3), "\xFF\xD8\xFF");
    EXPECT_EQ(std::filesystem::exists(base + ".KNB"), full);
  }
  ExpectFailure(page.Disp(), 508, {T(Scratch("page.htm")), T("HTM")}, kExportFailed);
  Get(page.Disp(), 504, {L(0)});
  for (const char* format : {"PNG", "HTML"}) {
    const std::string closed = Scratch(std::string("closed.") + format);
    ExpectFailure(page.Disp(), 508, {T(closed), T(format)}, kExportFailed);
    EXPECT_FALSE(std::filesystem::exists(closed));
  }

  Var report = Get(items.Disp(), 6, {L(NBE_REPORT)});
  ASSERT_NE(report.Disp(), nullptr);
  Put(report.Disp(), 1001, T("Exported words"));
  const std::string text = Scratch("report.txt");
  Get(report.Disp(), 508, {T(text), T("TEXT")});
  EXPECT_EQ(FileText(text).substr(0, 14), "Exported words");
  Get(report.Disp(), 504, {L(0)});
  ExpectFailure(report.Disp(), 508, {T(text), T("TEXT")}, "Can't export report item. Report closed or missing");

  Var root = Get(items.Disp(), 5, {L(0)});
  // The notebook itself goes into an older format, its closed page and
  // report with it.
  const std::string copy = Scratch("copy.KNB");
  Get(root.Disp(), 508, {T(copy), T("KNB7")});
  EXPECT_TRUE(std::filesystem::exists(copy));
  Var section = Get(items.Disp(), 5, {L(1)});
  ExpectFailure(section.Disp(), 508, {T(Scratch("s.csv")), T("CSV")}, "Export is not currently supported for this item type.");

  CloseDoc(doc);
}

}  // namespace

namespace {

// What the worksheet records for File/Import and File/Export plays back
// through the item's Import and Export into another notebook.
TEST_F(AutomationItems, RecordedImportAndExportPlayBack) {
  RegisterMacroItems();
  KDWDocItem* item = nullptr;
  KNotebookDoc* doc = NewNotebook(&item);
  app_->SetActiveDocument(doc);
  auto* view = dynamic_cast<KDWItemView*>(item->GetView());
  ASSERT_NE(view, nullptr);
  // Comma-separated under a name that is not ".csv": the macro reads it so too.
  const std::string source = Scratch("replay_in.txt"), out = Scratch("replay_out.csv");
  std::ofstream(source) << "1,2\n3,4\n";
  CRecorder recorder;
  recorder.m_bRecording = 1;
  SetActiveRecorder(&recorder);
  view->SetActiveCell(2, 1);
  ASSERT_TRUE(view->ImportFile(source));
  ASSERT_TRUE(view->ExportFile(out, 0));
  SetActiveRecorder(nullptr);
  const std::string exported = FileText(out);
  std::filesystem::remove(out);

  KDWDocItem* other = nullptr;
  KNotebookDoc* second = NewNotebook(&other);
  PlayBack(recorder.m_strText, second, other);
  KDataTable* table = SheetTable(other);
  EXPECT_EQ(CellNumber(table, 1, 2), 1);
  EXPECT_EQ(CellNumber(table, 2, 3), 4);
  EXPECT_EQ(FileText(out), exported);
  KNotebookDoc::RegisterItemFactory(NBE_MACRO, nullptr);
}

// A graph page's Save as Web Page records the page item's Export, which
// plays back into another notebook's page.
TEST_F(AutomationItems, RecordedWebPagePlaysBack) {
  RegisterMacroItems();
  ItemTemplates templates(true, false);
  auto newPage = [&](KNotebookDoc* doc) {
    Var page = Get(Items(doc).Disp(), 6, {L(NBE_GRAPH_PAGE)});
    return page.Disp() ? doc->FindOpenItem(Get(page.Disp(), 3).Text()) : nullptr;
  };
  KNotebookDoc* doc = NewNotebook();
  KItem* page = newPage(doc);
  ASSERT_NE(page, nullptr);
  const std::string base = Scratch("recorded-web");
  CRecorder recorder;
  recorder.m_bRecording = 1;
  SetActiveRecorder(&recorder);
  ASSERT_TRUE(doc->ExportWeb((base + ".htm").c_str(), page, FALSE));
  SetActiveRecorder(nullptr);
  EXPECT_NE(recorder.m_strText.find("ActiveDocument.CurrentItem.Export(\"" + base + ".htm\", \"HTML\")"),
            std::string::npos)
      << recorder.m_strText;
  for (const char* extension : {".htm", ".JPG", ".KNB"}) std::filesystem::remove(base + extension);

  KNotebookDoc* second = NewNotebook();
  KItem* other = newPage(second);
  ASSERT_NE(other, nullptr);
  PlayBack(recorder.m_strText, second, other);
  for (const char* extension : {".htm", ".JPG", ".KNB"}) EXPECT_TRUE(std::filesystem::exists(base + extension)) << extension;
  KNotebookDoc::RegisterItemFactory(NBE_MACRO, nullptr);
}

// A mesh made with the worksheet's Interpolate 3D Mesh dialog and recorded
// plays back as the same grid.
TEST_F(AutomationItems, RecordedMeshPlaysBackTheSameGrid) {
  RegisterMacroItems();
  const std::vector<double> xs{0, 1, 0, 1, 0.5}, ys{0, 0, 2, 2, 1}, zs{1, 2, 3, 4, 7};
  KDWDocItem* item = nullptr;
  NewNotebook(&item);
  auto* view = dynamic_cast<KDWItemView*>(item->GetView());
  ASSERT_NE(view, nullptr);
  KDataTable* table = SheetTable(item);
  PutColumn(table, 0, xs);
  PutColumn(table, 1, ys);
  PutColumn(table, 2, zs);
  CRecorder recorder;
  recorder.m_bRecording = 1;
  SetActiveRecorder(&recorder);
  KColWizInterpMeshGuru guru;
  guru.SetPicked({0, 1, 2, 3, 4, 5}, {});
  InterpMesh dialog(&guru, view);
  dialog.m_strXIntervals = "4";
  dialog.m_strYIntervals = "3";
  dialog.m_strWeight = "2";
  ASSERT_EQ(dialog.RunInterpolation(), 1);
  SetActiveRecorder(nullptr);
  ASSERT_EQ(table->GetColumnLength(3), 4 * 3);

  KDWDocItem* other = nullptr;
  KNotebookDoc* second = NewNotebook(&other);
  KDataTable* replayed = SheetTable(other);
  PutColumn(replayed, 0, xs);
  PutColumn(replayed, 1, ys);
  PutColumn(replayed, 2, zs);
  PlayBack(recorder.m_strText, second, other);
  for (LONG column = 3; column <= 5; ++column) {
    ASSERT_EQ(replayed->GetColumnLength(column), 4 * 3) << column;
    for (LONG row = 0; row < 4 * 3; ++row)
      EXPECT_DOUBLE_EQ(CellNumber(replayed, column, row), CellNumber(table, column, row)) << column << ", " << row;
  }
  KNotebookDoc::RegisterItemFactory(NBE_MACRO, nullptr);
}

// A macro walks the open notebooks and the items of the active one with
// object variables, as macro authors write it.
TEST_F(AutomationItems, MacroWalksNotebooksAndItemsWithObjectVariables) {
  RegisterMacroItems();
  KDWDocItem* item = nullptr;
  KNotebookDoc* doc = NewNotebook(&item);
  app_->SetActiveDocument(doc);
  const std::string sheet = item->GetName();
  const std::string statements =
      "Dim nb As Object, it As Object, s As String\n"
      "For Each nb In Notebooks\n  s = s & nb.Name & \";\"\nNext nb\n"
      "For Each it In ActiveDocument.NotebookItems\n  s = s & it.Name & \"|\"\nNext it\n"
      "ActiveDocument.NotebookItems(\"" + sheet + "\").DataTable.Cell(0, 0) = s\n";
  ASSERT_TRUE(SaveRecordedMacroText(statements, false, doc, "Walk"));
  MacroRunOptions options;
  options.application = application_;
  options.typeLibraryFolder = std::filesystem::path(VENNORA_TYPELIB_FILE).parent_path().string();
  EXPECT_TRUE(RunMacroEntry(doc->FindEntry("Walk"), doc, options)) << LastMacroRunMessage();
  KCellValue cell;
  SheetTable(item)->GetCells(0, 0, &cell, 1);
  char text[256] = {};
  cell.GetText(text, sizeof text);
  EXPECT_EQ(std::string(text), ";Notebook|Section 1|" + sheet + "|Walk|");
  KNotebookDoc::RegisterItemFactory(NBE_MACRO, nullptr);
}

// An index of a type no collection takes is refused, and the object passed
// as that index is given back: no reference on it is kept.
TEST_F(AutomationItems, AWrongIndexTypeKeepsNoHoldOnTheArgument) {
  KNotebookDoc* doc = NewNotebook();
  Var items = Items(doc);
  Var books = Notebooks();
  IDispatch* held = books.Disp();
  held->AddRef();
  const ULONG before = held->Release();
  for (DISPID id : {5, 7}) {
    VARIANT index{};
    index.vt = VT_DISPATCH;
    index.pdispVal = held;
    held->AddRef();
    ExpectFailure(items.Disp(), id, {index}, "Only VT_EMPTY, VT_BSTR, VT_I2 and VT_I4 variants allowed");
  }
  held->AddRef();
  EXPECT_EQ(held->Release(), before);
}

// Variable lines go in front of the text in the order they were defined, so
// one may use another defined before it; defining a name again changes its
// value where it stands.
TEST_F(AutomationItems, TransformVariablesKeepTheOrderTheyWereDefinedIn) {
  KDWDocItem* item = nullptr;
  KNotebookDoc* doc = NewNotebook(&item);
  KDataTable* table = SheetTable(item);
  PutColumn(table, 0, {1, 2, 3});
  app_->SetActiveDocument(doc);
  Var items = Items(doc);
  Var transform = Get(items.Disp(), 6, {L(NBE_TRANSFORM)});
  Get(transform.Disp(), 501);
  Put(transform.Disp(), 1001, T("col(2) = col(1) * a"));
  Get(transform.Disp(), 1501, {T("x"), T("5")});
  Get(transform.Disp(), 1501, {T("a"), T("x * 2")});
  Get(transform.Disp(), 1501, {T("x"), T("3")});
  Get(transform.Disp(), 1502);
  EXPECT_EQ(CellNumber(table, 1, 0), 6);
  EXPECT_EQ(CellNumber(table, 1, 2), 18);
  EXPECT_EQ(Get(transform.Disp(), 1001).Text(), "col(2) = col(1) * a");
}

}  // namespace
