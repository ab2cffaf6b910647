// File Import and File Export of a worksheet view: text files chosen in the
// file dialogs, read in at the current cell after asking before values are
// replaced, written from the selection or the whole worksheet; bad files
// refused with the line named and the worksheet unchanged.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "equations/KUserDefinedTransform.h"
#include "notebook/KNBDirectoryEntry.h"
#include "recorder/CRecorder.h"
#include "tests/grid/picture_check.h"
#include "tests/worksheet/item_fixture.h"

namespace {

using WorksheetFiles = worksheet_test::WorksheetItemTest;

std::string Write(const std::string& name, const std::string& text) {
  const std::string path = grid_test::TmpPath(name);
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(WorksheetFiles, ImportedAtTheCurrentCellAfterAskingAndExportedBack) {
  KDWItemView* view = worksheet_->GetWorksheetView();
  const GRIDDATA data = worksheet_->GetDataHandle();
  const std::string in = Write("import.csv", "a,b\n1.5,\"x, y\"\n--,7\n");
  CRecorder recorder;
  recorder.m_bRecording = 1;
  SetActiveRecorder(&recorder);
  // Into an empty worksheet: no question.
  view->SetActiveCell(1, 2);
  driver_.CommonDialog("open", {{"file", in}});
  size_t boxes = driver_.boxes().size();
  view->ImportData();
  EXPECT_EQ(driver_.boxes().size(), boxes);
  EXPECT_EQ(GridGetLastColumn(data), 3);
  EXPECT_EQ(GridGetLastRow(data), 3);
  RECT sel{};
  view->GetSelection(&sel);
  EXPECT_EQ(sel.left, 2);
  EXPECT_EQ(sel.top, 1);
  EXPECT_EQ(sel.right, 3);
  EXPECT_EQ(sel.bottom, 3);
  EXPECT_TRUE(worksheet_->IsModified());

  // Over used cells in overwrite mode the user is asked; Cancel changes nothing.
  view->SetActiveCell(2, 2);
  driver_.Answer(IDCANCEL);
  const std::string other = Write("other.txt", "100\t200\n");
  EXPECT_TRUE(view->ImportFile(other));
  ASSERT_EQ(driver_.boxes().size(), boxes + 1);
  EXPECT_EQ(driver_.boxes().back().caption, "Import");
  EXPECT_EQ(driver_.boxes().back().style & 0xF, static_cast<UINT>(MB_OKCANCEL));
  double v = 0;
  GridReadNumbers(data, 2, 2, 1, &v);
  EXPECT_EQ(v, 1.5);
  driver_.Answer(IDOK);
  EXPECT_TRUE(view->ImportFile(other));
  GridReadNumbers(data, 3, 2, 1, &v);
  EXPECT_EQ(v, 200.0);
  // Each import is one undo step.
  char undo[128] = {};
  GridGetUndoText(view->GetGridWindow(), undo, sizeof undo);
  EXPECT_STREQ(undo, "Importing");
  view->OnEditUndo();
  GridReadNumbers(data, 2, 2, 1, &v);
  EXPECT_EQ(v, 1.5);
  EXPECT_EQ(GridGetColumnLength(data, 3), 4);
  view->OnEditRedo();
  GridReadNumbers(data, 3, 2, 1, &v);
  EXPECT_EQ(v, 200.0);

  // The selection goes out as it is; one cell selected sends the whole worksheet.
  RECT block{2, 1, 3, 2};
  view->SetSelection(&block);
  const std::string part = grid_test::TmpPath("part.csv");
  std::remove(part.c_str());  // left by an earlier run: a new file is written
  driver_.CommonDialog("save", {{"file", part}});
  view->ExportData();
  EXPECT_EQ(Read(part), "a,b\r\n100,200\r\n");
  view->SetActiveCell(0, 0);
  const std::string all = grid_test::TmpPath("all.txt");
  ASSERT_TRUE(view->ExportFile(all, 0));
  EXPECT_EQ(Read(all), "\r\n\t\ta\tb\r\n\t\t100\t200\r\n\t\t--\t7\r\n");
  SetActiveRecorder(nullptr);
  EXPECT_EQ(recorder.m_strText,
            "ActiveDocument.CurrentItem.Import(\"" + in + "\", 1, 2, -1, -1, -1, -1, \"CSV\")\r\n"
            "ActiveDocument.CurrentItem.Import(\"" + other + "\", 2, 2, -1, -1, -1, -1, \"TEXT\")\r\n"
            "ActiveDocument.CurrentItem.Undo\r\n"
            "ActiveDocument.CurrentItem.Redo\r\n"
            "ActiveDocument.CurrentItem.Export(\"" + part + "\", \"CSV\")\r\n"
            "ActiveDocument.CurrentItem.Export(\"" + all + "\", \"TEXT\")\r\n");
}

// A semicolon-separated file has no file type of its own: its recorded
// Import names none, so that playing it back chooses the separator from the
// file again.
TEST_F(WorksheetFiles, ASemicolonFileIsRecordedWithoutAType) {
  KDWItemView* view = worksheet_->GetWorksheetView();
  const std::string in = Write("semicolons.csv", "1,5;2\n");
  CRecorder recorder;
  recorder.m_bRecording = 1;
  SetActiveRecorder(&recorder);
  view->SetActiveCell(0, 0);
  EXPECT_TRUE(view->ImportFile(in));
  SetActiveRecorder(nullptr);
  double v = 0;
  GridReadNumbers(worksheet_->GetDataHandle(), 1, 0, 1, &v);
  EXPECT_EQ(v, 2.0);
  EXPECT_EQ(recorder.m_strText, "ActiveDocument.CurrentItem.Import(\"" + in + "\", 0, 0, -1, -1, -1, -1, \"\")\r\n");
}

// Values in the first column only, or the first row only, are used cells
// too: importing over them asks first.
TEST_F(WorksheetFiles, ImportingOverOneColumnOrOneRowAsksFirst) {
  KDWItemView* view = worksheet_->GetWorksheetView();
  const GRIDDATA data = worksheet_->GetDataHandle();
  const std::string other = Write("over.txt", "100\t200\n");
  const std::vector<double> values{1.0, 2.0, 3.0};
  for (bool column : {true, false}) {
    SCOPED_TRACE(column ? "one column" : "one row");
    if (column) {
      GridWriteNumbers(data, 0, 0, 3, values.data());
    } else {
      GridClearCells(data, 0, 0, 3);
      for (LONG c = 0; c < 3; ++c) GridWriteNumbers(data, c, 0, 1, &values[c]);
    }
    view->SetActiveCell(0, 0);
    driver_.Answer(IDCANCEL);
    const size_t boxes = driver_.boxes().size();
    EXPECT_TRUE(view->ImportFile(other));
    ASSERT_EQ(driver_.boxes().size(), boxes + 1);
    double v = 0;
    GridReadNumbers(data, 0, 0, 1, &v);
    EXPECT_EQ(v, 1.0);
  }
}

// In insertion mode the file's values push the cells below them down
// instead of replacing them, without asking; Undo takes the insertion back.
TEST_F(WorksheetFiles, ImportInInsertionModePushesCellsDown) {
  KDWItemView* view = worksheet_->GetWorksheetView();
  const GRIDDATA data = worksheet_->GetDataHandle();
  const std::vector<double> values{1.0, 2.0, 3.0};
  GridWriteNumbers(data, 0, 0, 3, values.data());
  GridWriteNumbers(data, 1, 0, 3, values.data());
  view->OnInsertMode();
  view->SetActiveCell(1, 0);
  const size_t boxes = driver_.boxes().size();
  EXPECT_TRUE(view->ImportFile(Write("insert.csv", "10\n20\n")));
  EXPECT_EQ(driver_.boxes().size(), boxes);
  std::vector<double> column(5);
  GridReadNumbers(data, 0, 0, 5, column.data());
  EXPECT_EQ(column, (std::vector<double>{1, 10, 20, 2, 3}));
  EXPECT_EQ(GridGetColumnLength(data, 1), 3);
  view->OnEditUndo();
  EXPECT_EQ(GridGetColumnLength(data, 0), 3);
  GridReadNumbers(data, 0, 0, 3, column.data());
  EXPECT_EQ(column[1], 2.0);
}

TEST_F(WorksheetFiles, BadFilesAreRefusedAndTheWorksheetStaysAsItWas) {
  KDWItemView* view = worksheet_->GetWorksheetView();
  const GRIDDATA data = worksheet_->GetDataHandle();
  view->SetActiveCell(0, 0);
  const std::string bad = Write("bad.csv", "1,2\n3,\"open\n");
  size_t boxes = driver_.boxes().size();
  EXPECT_FALSE(view->ImportFile(bad));
  ASSERT_EQ(driver_.boxes().size(), boxes + 1);
  EXPECT_NE(driver_.boxes().back().text.find("Line 2: a quoted value is not closed"), std::string::npos)
      << driver_.boxes().back().text;
  EXPECT_EQ(GridGetColumnLength(data, 0), 0);
  EXPECT_FALSE(view->ImportFile(grid_test::TmpPath("no-such-file.csv")));
  EXPECT_NE(driver_.boxes().back().text.find("Cannot open"), std::string::npos);
  // A file without values is told as such.
  for (const char* text : {"", "\n\n"}) {
    boxes = driver_.boxes().size();
    const std::string empty = Write("empty-import.csv", text);
    EXPECT_FALSE(view->ImportFile(empty));
    ASSERT_EQ(driver_.boxes().size(), boxes + 1);
    EXPECT_EQ(driver_.boxes().back().text, empty + "\nThe file holds no values to import.");
  }
  EXPECT_EQ(GridGetColumnLength(data, 0), 0);
  // Nothing in the selection, and a file that cannot be written.
  RECT block{5, 5, 6, 6};
  view->SetSelection(&block);
  EXPECT_FALSE(view->ExportFile(grid_test::TmpPath("empty.csv"), 0));
  EXPECT_NE(driver_.boxes().back().text.find("no values"), std::string::npos);
  GridWriteNumbers(data, 0, 0, 1, std::vector<double>{1.0}.data());
  view->SetActiveCell(0, 0);
  EXPECT_FALSE(view->ExportFile("/nonexistent/dir/out.csv", 0));
  EXPECT_NE(driver_.boxes().back().text.find("Cannot write"), std::string::npos);
  // A cancelled dialog does nothing.
  driver_.CommonDialog("open", {}, false);
  boxes = driver_.boxes().size();
  view->ImportData();
  EXPECT_EQ(driver_.boxes().size(), boxes);
}

// A data file opened as a notebook through the program's own data filter:
// one new worksheet holds its values, the notebook is not modified and must
// be saved under a name; files the filter does not read leave no item.
TEST_F(WorksheetFiles, DataFilesOpenAsANotebookWithOneWorksheet) {
  const std::string csv = Write("opened.csv", "1.5,x\n--,2\n");
  ASSERT_TRUE(doc_->ImportFile(csv.c_str(), TRUE, KDWDocItem::kDataFilterModule));
  ASSERT_EQ(doc_->GetItems().size(), 1u);
  auto* sheet = dynamic_cast<KDWDocItem*>(doc_->GetItems().front());
  ASSERT_NE(sheet, nullptr);
  double v = 0;
  GridReadNumbers(sheet->GetDataHandle(), 0, 0, 1, &v);
  EXPECT_EQ(v, 1.5);
  EXPECT_EQ(GridGetLastRow(sheet->GetDataHandle()), 1);
  EXPECT_EQ(GridGetLastColumn(sheet->GetDataHandle()), 1);
  EXPECT_TRUE(sheet->IsModified());
  EXPECT_TRUE(doc_->FindEntry(sheet->GetName())->m_wFlags & NBF_MODIFIED);
  // The notebook's own flag is clear; it counts as changed through its worksheet.
  EXPECT_FALSE(doc_->m_bModified);
  EXPECT_TRUE(doc_->IsModified());
  doc_->DeleteContents();

  // Text in UTF-16 (with its byte-order mark, as spreadsheets write
  // "Unicode text") opens as well: its zero bytes are part of its characters.
  for (const bool littleEndian : {true, false}) {
    SCOPED_TRACE(littleEndian ? "UTF-16LE" : "UTF-16BE");
    std::string bytes = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
    for (char c : std::string("2.5\tz\r\n")) bytes += littleEndian ? std::string{c, '\0'} : std::string{'\0', c};
    ASSERT_TRUE(doc_->ImportFile(Write("unicode.txt", bytes).c_str(), TRUE, KDWDocItem::kDataFilterModule));
    ASSERT_EQ(doc_->GetItems().size(), 1u);
    GridReadNumbers(dynamic_cast<KDWDocItem*>(doc_->GetItems().front())->GetDataHandle(), 0, 0, 1, &v);
    EXPECT_EQ(v, 2.5);
    doc_->DeleteContents();
  }

  struct Case {
    const char* what;
    std::string path;
    const char* filter;
    const char* message;
  };
  const Case cases[] = {
      {"a filter module of its own", csv, "RQ~XLSIF", "Unable to load a DLL"},
      {"no such file", grid_test::TmpPath("missing.csv"), KDWDocItem::kDataFilterModule, "missing.csv"},
      {"not text", Write("binary.csv", std::string("1,2\0\3", 6)), KDWDocItem::kDataFilterModule, "binary.csv"},
      {"a quote left open", Write("open.csv", "1,2\n\"x\n"), KDWDocItem::kDataFilterModule,
       "Line 2: a quoted value is not closed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t boxes = driver_.boxes().size();
    EXPECT_FALSE(doc_->ImportFile(c.path.c_str(), TRUE, c.filter));
    ASSERT_GE(driver_.boxes().size(), boxes + 1);
    EXPECT_NE(driver_.boxes().back().text.find(c.message), std::string::npos) << driver_.boxes().back().text;
    EXPECT_TRUE(doc_->GetItems().empty());
  }
}

}  // namespace

namespace {

using WorksheetTransform = worksheet_test::WorksheetItemTest;

TEST_F(WorksheetTransform, TheApplicationsTransformRunsOnTheWorksheetAndIsRecorded) {
  KDWItemView* view = worksheet_->GetWorksheetView();
  const GRIDDATA data = worksheet_->GetDataHandle();
  KDWItemView::SetUserTransform(nullptr);
  // The command is enabled and makes the transform on first use.
  view->SendMessage(WM_COMMAND, ID_WKS_USER_TRANSFORM, 0);
  KUserDefinedTransform* transform = KDWItemView::GetUserTransform();
  ASSERT_NE(transform, nullptr);
  transform->SetText("col(2) = data(1, 4) * 10");
  CRecorder recorder;
  recorder.m_bRecording = 1;
  SetActiveRecorder(&recorder);
  view->SendMessage(WM_COMMAND, ID_WKS_USER_TRANSFORM, 0);
  SetActiveRecorder(nullptr);
  std::vector<double> v(4);
  GridReadNumbers(data, 1, 0, 4, v.data());
  EXPECT_EQ(v, (std::vector<double>{10, 20, 30, 40}));
  EXPECT_EQ(KDWItemView::GetUserTransform(), transform);  // one for the application
  EXPECT_EQ(recorder.m_strText,
            "Dim Transform As Object\r\n"
            "Set Transform = ActiveDocument.NotebookItems.Add(CT_TRANSFORM)\r\n"
            "Transform.Open\r\n"
            "Transform.RunEditor\r\n");
  KDWItemView::SetUserTransform(nullptr);
}

}  // namespace
