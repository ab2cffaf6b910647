// What the recorder writes while the user works in a worksheet, saved as a
// macro and run on a fresh notebook, gives the same worksheet.
#include <filesystem>

#include "automation_fixture.h"
#include "macro/KMacroDocItem.h"
#include "macro/MacroRun.h"
#include "platform/core/uidriver.h"
#include "recorder/CRecorder.h"

namespace {

KDataTable* SheetTable(KDWDocItem* sheet) {
  auto* view = dynamic_cast<KDWItemView*>(sheet->GetView());
  return view ? view->GetDataTable() : nullptr;
}

// A cell as the user reads it: its type and its shown text.
std::string CellShown(KDataTable* table, LONG column, LONG row) {
  KCellValue cell;
  table->GetCells(row, column, &cell, 1);
  char text[256] = {};
  cell.GetText(text, sizeof text);
  std::string kind = cell.IsEmpty() ? "empty" : cell.IsNumber() ? "number" : cell.IsText() ? "text" : "other";
  if (cell.IsNumber()) {
    char number[64];
    std::snprintf(number, sizeof number, "%.17g", cell.GetDouble());
    return kind + ":" + number;
  }
  return kind + ":" + text;
}

class RecordAndReplay : public Automation {
 protected:
  // Types each text into the grid at its cell and ends it with Enter.
  static void Type(HWND grid, LONG column, LONG row, const std::string& text) {
    GridPositionBlock b{};
    b.words[1] = column, b.words[2] = row;
    SendMessageA(grid, GRID_MESSAGE, GRIDC_SETCURSOR, reinterpret_cast<LPARAM>(&b));
    for (char c : text) SendMessageA(grid, WM_CHAR, static_cast<unsigned char>(c), 0);
    SendMessageA(grid, WM_KEYDOWN, VK_RETURN, 0);
  }

  // Runs the statements as a recorded macro with the second notebook's
  // worksheet current.
  void Replay(const std::string& statements, KNotebookDoc* doc, KDWDocItem* sheet) {
    ASSERT_TRUE(SaveRecordedMacroText(statements, nullptr, doc, "Replay"));
    app_->SetActiveDocument(doc);
    doc->SetCurrentItem(sheet, FALSE);
    MacroRunOptions options;
    options.application = application_;
    options.typeLibraryFolder = std::filesystem::path(VENNORA_TYPELIB_FILE).parent_path().string();
    EXPECT_TRUE(RunMacroEntry(doc->FindEntry("Replay"), doc, options)) << LastMacroRunMessage() << "\n" << statements;
  }
  // Types the texts down the first column while recording, replays the
  // recording on a new notebook and compares the cells.
  void TypeRecordAndReplay(const std::vector<std::string>& typed) {
    RegisterMacroItems();
    KDWDocItem* first = nullptr;
    KNotebookDoc* doc = NewNotebook(&first);
    app_->SetActiveDocument(doc);
    auto* view = dynamic_cast<KDWItemView*>(first->GetView());
    ASSERT_NE(view, nullptr);
    CRecorder recorder;
    recorder.m_bRecording = 1;
    SetActiveRecorder(&recorder);
    for (size_t i = 0; i < typed.size(); ++i) Type(view->GetGridWindow(), 0, static_cast<LONG>(i), typed[i]);
    SetActiveRecorder(nullptr);

    KDWDocItem* second = nullptr;
    KNotebookDoc* other = NewNotebook(&second);
    Replay(recorder.m_strText, other, second);
    for (size_t i = 0; i < typed.size(); ++i)
      EXPECT_EQ(CellShown(SheetTable(second), 0, static_cast<LONG>(i)),
                CellShown(SheetTable(first), 0, static_cast<LONG>(i)))
          << "typed " << typed[i] << "\n" << recorder.m_strText;
    KNotebookDoc::RegisterItemFactory(NBE_MACRO, nullptr);
  }
};

TEST_F(RecordAndReplay, TypedCellsComeBackTheSame) {
  TypeRecordAndReplay({"1.5", "-0.001", "1e-10", "12345678.9", "0.1", "a\"b", "007", "text", "1/2/2020", "3:45",
                       "1,5", "$5", "-", "  x  ", "1E300", "nan", "1e-320"});
}

// A text the worksheet keeps as text ("1/3" has no year) is put back by
// DataTable.Cell as a date of the current year. The mend belongs to
// DataTable.Cell (it reads a text as a date more widely than typing does).
TEST_F(RecordAndReplay, DISABLED_TextThatReadsAsADateStaysText) { TypeRecordAndReplay({"1/3"}); }

TEST_F(RecordAndReplay, CopyPasteClearAndCutComeBackTheSame) {
  RegisterMacroItems();
  KDWDocItem* first = nullptr;
  KNotebookDoc* doc = NewNotebook(&first);
  app_->SetActiveDocument(doc);
  auto* view = dynamic_cast<KDWItemView*>(first->GetView());
  ASSERT_NE(view, nullptr);
  HWND grid = view->GetGridWindow();
  auto select = [&](LONG l, LONG t, LONG r, LONG b) {
    GridPositionBlock p{};
    p.words[1] = l, p.words[2] = t;
    SendMessageA(grid, GRID_MESSAGE, GRIDC_SETCURSOR, reinterpret_cast<LPARAM>(&p));
    p.words[1] = r, p.words[2] = b;
    SendMessageA(grid, GRID_MESSAGE, GRIDC_EXTENDTO, reinterpret_cast<LPARAM>(&p));
  };
  CRecorder recorder;
  recorder.m_bRecording = 1;
  SetActiveRecorder(&recorder);
  Type(grid, 0, 0, "1");
  Type(grid, 0, 1, "2");
  Type(grid, 0, 2, "3");
  Type(grid, 1, 0, "x");
  select(0, 0, 1, 2);
  SendMessageA(grid, GRID_MESSAGE, GRIDC_COPY, 0);
  select(2, 1, 2, 1);
  SendMessageA(grid, GRID_MESSAGE, GRIDC_PASTE, 0);
  select(0, 1, 0, 1);
  SendMessageA(grid, GRID_MESSAGE, GRIDC_CLEAR, 0);
  select(0, 2, 0, 2);
  SendMessageA(grid, GRID_MESSAGE, GRIDC_CUT, 0);
  select(4, 4, 4, 4);
  SendMessageA(grid, GRID_MESSAGE, GRIDC_PASTE, 0);
  SetActiveRecorder(nullptr);

  KDWDocItem* second = nullptr;
  KNotebookDoc* other = NewNotebook(&second);
  Replay(recorder.m_strText, other, second);
  KDataTable* a = SheetTable(first);
  KDataTable* b = SheetTable(second);
  for (LONG c = 0; c < 6; ++c)
    for (LONG r = 0; r < 6; ++r)
      EXPECT_EQ(CellShown(b, c, r), CellShown(a, c, r)) << c << "," << r << "\n" << recorder.m_strText;
  KNotebookDoc::RegisterItemFactory(NBE_MACRO, nullptr);
}

// Insert Cells, Delete Cells and Sort Selection, each through its dialog.
TEST_F(RecordAndReplay, InsertDeleteAndSortComeBackTheSame) {
  RegisterMacroItems();
  platform::ScriptedUiDriver ui;
  platform::ScopedUiDriver scope(ui);
  KDWDocItem* first = nullptr;
  KNotebookDoc* doc = NewNotebook(&first);
  app_->SetActiveDocument(doc);
  auto* view = dynamic_cast<KDWItemView*>(first->GetView());
  ASSERT_NE(view, nullptr);
  HWND grid = view->GetGridWindow();
  auto select = [&](LONG l, LONG t, LONG r, LONG b) {
    GridPositionBlock p{};
    p.words[1] = l, p.words[2] = t;
    SendMessageA(grid, GRID_MESSAGE, GRIDC_SETCURSOR, reinterpret_cast<LPARAM>(&p));
    p.words[1] = r, p.words[2] = b;
    SendMessageA(grid, GRID_MESSAGE, GRIDC_EXTENDTO, reinterpret_cast<LPARAM>(&p));
  };
  CRecorder recorder;
  recorder.m_bRecording = 1;
  SetActiveRecorder(&recorder);
  const char* values[] = {"5", "3", "9", "1", "7"};
  for (LONG r = 0; r < 5; ++r) {
    Type(grid, 0, r, values[r]);
    Type(grid, 1, r, std::to_string(10 * r));
  }
  select(0, 0, 1, 4);
  ui.Dialog("Sort Selection").Check(GRIDDLG_SORT_DESCENDING, true).Press(IDOK);
  SendMessageA(grid, GRID_MESSAGE, GRIDC_SORT, 0);
  select(0, 1, 0, 1);
  ui.Dialog("Insert Cells").Check(GRIDDLG_SHIFT_VERTICAL, true).Press(IDOK);
  SendMessageA(grid, GRID_MESSAGE, GRIDC_INSERTCELLS, 0);
  select(1, 2, 1, 3);
  ui.Dialog("Delete Cells").Check(GRIDDLG_SHIFT_VERTICAL, true).Press(IDOK);
  SendMessageA(grid, GRID_MESSAGE, GRIDC_DELETECELLS, 0);
  select(0, 0, 0, 0);
  ui.Dialog("Delete Cells").Check(GRIDDLG_SHIFT_HORIZONTAL, true).Press(IDOK);
  SendMessageA(grid, GRID_MESSAGE, GRIDC_DELETECELLS, 0);
  SetActiveRecorder(nullptr);

  KDWDocItem* second = nullptr;
  KNotebookDoc* other = NewNotebook(&second);
  Replay(recorder.m_strText, other, second);
  for (LONG c = 0; c < 3; ++c)
    for (LONG r = 0; r < 7; ++r)
      EXPECT_EQ(CellShown(SheetTable(second), c, r), CellShown(SheetTable(first), c, r))
          << c << "," << r << "\n" << recorder.m_strText;
  KNotebookDoc::RegisterItemFactory(NBE_MACRO, nullptr);
}

// Column and row titles given in their dialog.
TEST_F(RecordAndReplay, TitlesComeBackTheSame) {
  RegisterMacroItems();
  platform::ScriptedUiDriver ui;
  platform::ScopedUiDriver scope(ui);
  KDWDocItem* first = nullptr;
  KNotebookDoc* doc = NewNotebook(&first);
  app_->SetActiveDocument(doc);
  auto* view = dynamic_cast<KDWItemView*>(first->GetView());
  ASSERT_NE(view, nullptr);
  HWND grid = view->GetGridWindow();
  CRecorder recorder;
  recorder.m_bRecording = 1;
  SetActiveRecorder(&recorder);
  Type(grid, 1, 1, "4");
  ui.Dialog("Column and Row Titles").Set(GRIDDLG_TITLE_COLUMN, "Time \"s\"").Set(GRIDDLG_TITLE_ROW, "Run 1").Press(IDOK);
  SendMessageA(grid, GRID_MESSAGE, GRIDC_TITLES, 0);
  SetActiveRecorder(nullptr);

  KDWDocItem* second = nullptr;
  KNotebookDoc* other = NewNotebook(&second);
  Replay(recorder.m_strText, other, second);
  auto titles = [](KDWDocItem* sheet) {
    auto* v = dynamic_cast<KDWItemView*>(sheet->GetView());
    auto data = static_cast<GRIDDATA>(SendMessageA(v->GetGridWindow(), GRID_MESSAGE, GRIDC_GETDATA, 0));
    char column[257] = {}, row[257] = {};
    GridGetColumnTitle(data, 1, column);
    GridGetRowTitle(data, 2, row);
    return std::string(column) + "|" + row;
  };
  EXPECT_EQ(titles(first), "Time \"s\"|Run 1");
  EXPECT_EQ(titles(second), titles(first)) << recorder.m_strText;
  KNotebookDoc::RegisterItemFactory(NBE_MACRO, nullptr);
}

}  // namespace
