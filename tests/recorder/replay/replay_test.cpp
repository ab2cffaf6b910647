// What the recorder writes while the user works in a worksheet, saved as a
// macro and run on a fresh notebook, gives the same worksheet.
#include <filesystem>
#include <functional>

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

HWND SheetGrid(KDWDocItem* sheet) {
  auto* view = dynamic_cast<KDWItemView*>(sheet->GetView());
  return view ? view->GetGridWindow() : nullptr;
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

// Types the text at the cell and ends it with Enter.
void Type(HWND grid, LONG column, LONG row, const std::string& text) {
  GridPositionBlock b{};
  b.words[1] = column, b.words[2] = row;
  SendMessageA(grid, GRID_MESSAGE, GRIDC_SETCURSOR, reinterpret_cast<LPARAM>(&b));
  for (char c : text) SendMessageA(grid, WM_CHAR, static_cast<unsigned char>(c), 0);
  SendMessageA(grid, WM_KEYDOWN, VK_RETURN, 0);
}

void Select(HWND grid, LONG left, LONG top, LONG right, LONG bottom) {
  GridPositionBlock p{};
  p.words[1] = left, p.words[2] = top;
  SendMessageA(grid, GRID_MESSAGE, GRIDC_SETCURSOR, reinterpret_cast<LPARAM>(&p));
  p.words[1] = right, p.words[2] = bottom;
  SendMessageA(grid, GRID_MESSAGE, GRIDC_EXTENDTO, reinterpret_cast<LPARAM>(&p));
}

class RecordAndReplay : public Automation {
 protected:
  void SetUp() override {
    Automation::SetUp();
    RegisterMacroItems();
  }
  void TearDown() override {
    KNotebookDoc::RegisterItemFactory(NBE_MACRO, nullptr);
    Automation::TearDown();
  }

  // Records the work done in a new notebook's worksheet, replays the
  // recording on another new notebook and compares the cells of the first
  // columns and rows. The recorded text is the result.
  std::string RecordWorkAndReplay(const std::function<void(HWND grid)>& work, LONG columns, LONG rows) {
    KNotebookDoc* doc = NewNotebook(&first_);
    app_->SetActiveDocument(doc);
    EXPECT_NE(SheetGrid(first_), nullptr);
    if (!SheetGrid(first_)) return {};
    CRecorder recorder;
    recorder.m_bRecording = 1;
    SetActiveRecorder(&recorder);
    work(SheetGrid(first_));
    SetActiveRecorder(nullptr);

    KNotebookDoc* other = NewNotebook(&second_);
    EXPECT_TRUE(SaveRecordedMacroText(recorder.m_strText, false, other, "Replay"));
    app_->SetActiveDocument(other);
    other->SetCurrentItem(second_, FALSE);
    MacroRunOptions options;
    options.application = application_;
    options.typeLibraryFolder = std::filesystem::path(VENNORA_TYPELIB_FILE).parent_path().string();
    EXPECT_TRUE(RunMacroEntry(other->FindEntry("Replay"), other, options))
        << LastMacroRunMessage() << "\n" << recorder.m_strText;
    for (LONG c = 0; c < columns; ++c)
      for (LONG r = 0; r < rows; ++r)
        EXPECT_EQ(CellShown(SheetTable(second_), c, r), CellShown(SheetTable(first_), c, r))
            << "cell " << c << "," << r << "\n" << recorder.m_strText;
    return recorder.m_strText;
  }

  // Types the texts down the first column.
  void TypeRecordAndReplay(const std::vector<std::string>& typed) {
    RecordWorkAndReplay(
        [&](HWND grid) {
          for (size_t i = 0; i < typed.size(); ++i) Type(grid, 0, static_cast<LONG>(i), typed[i]);
        },
        1, static_cast<LONG>(typed.size()));
  }

  KDWDocItem* first_ = nullptr;
  KDWDocItem* second_ = nullptr;
  platform::ScriptedUiDriver ui_;
  platform::ScopedUiDriver scope_{ui_};
};

TEST_F(RecordAndReplay, TypedCellsComeBackTheSame) {
  TypeRecordAndReplay({"1.5", "-0.001", "1e-10", "12345678.9", "0.1", "a\"b", "007", "text", "1/2/2020", "3:45",
                       "1,5", "$5", "-", "  x  ", "1E300", "nan", "1e-320", "-0", "123456789012", "-2147483649", "--", "0x1A"});
}

// Texts the worksheet keeps as text though a date or time can be read out
// of them: a day and month without their year, a time inside a text.
TEST_F(RecordAndReplay, TextThatReadsAsADateStaysText) { TypeRecordAndReplay({"1/3", "Room 10:30", "25:30"}); }

TEST_F(RecordAndReplay, CopyPasteClearAndCutComeBackTheSame) {
  RecordWorkAndReplay(
      [](HWND grid) {
        Type(grid, 0, 0, "1");
        Type(grid, 0, 1, "2");
        Type(grid, 0, 2, "3");
        Type(grid, 1, 0, "x");
        Select(grid, 0, 0, 1, 2);
        SendMessageA(grid, GRID_MESSAGE, GRIDC_COPY, 0);
        Select(grid, 2, 1, 2, 1);
        SendMessageA(grid, GRID_MESSAGE, GRIDC_PASTE, 0);
        Select(grid, 0, 1, 0, 1);
        SendMessageA(grid, GRID_MESSAGE, GRIDC_CLEAR, 0);
        Select(grid, 0, 2, 0, 2);
        SendMessageA(grid, GRID_MESSAGE, GRIDC_CUT, 0);
        Select(grid, 4, 4, 4, 4);
        SendMessageA(grid, GRID_MESSAGE, GRIDC_PASTE, 0);
      },
      6, 6);
}

// Insert Cells, Delete Cells and Sort Selection, each through its dialog.
TEST_F(RecordAndReplay, InsertDeleteAndSortComeBackTheSame) {
  RecordWorkAndReplay(
      [this](HWND grid) {
        const char* values[] = {"5", "3", "9", "1", "7"};
        for (LONG r = 0; r < 5; ++r) {
          Type(grid, 0, r, values[r]);
          Type(grid, 1, r, std::to_string(10 * r));
        }
        Select(grid, 0, 0, 1, 4);
        ui_.Dialog("Sort Selection").Check(GRIDDLG_SORT_DESCENDING, true).Press(IDOK);
        SendMessageA(grid, GRID_MESSAGE, GRIDC_SORT, 0);
        Select(grid, 0, 1, 0, 1);
        ui_.Dialog("Insert Cells").Check(GRIDDLG_SHIFT_VERTICAL, true).Press(IDOK);
        SendMessageA(grid, GRID_MESSAGE, GRIDC_INSERTCELLS, 0);
        Select(grid, 1, 2, 1, 3);
        ui_.Dialog("Delete Cells").Check(GRIDDLG_SHIFT_VERTICAL, true).Press(IDOK);
        SendMessageA(grid, GRID_MESSAGE, GRIDC_DELETECELLS, 0);
        Select(grid, 0, 0, 0, 0);
        ui_.Dialog("Delete Cells").Check(GRIDDLG_SHIFT_HORIZONTAL, true).Press(IDOK);
        SendMessageA(grid, GRID_MESSAGE, GRIDC_DELETECELLS, 0);
      },
      3, 7);
}

// Column and row titles given in their dialog.
TEST_F(RecordAndReplay, TitlesComeBackTheSame) {
  const std::string recorded = RecordWorkAndReplay(
      [this](HWND grid) {
        Type(grid, 1, 1, "4");  // Enter leaves the cursor on row 2
        ui_.Dialog("Column and Row Titles")
            .Set(GRIDDLG_TITLE_COLUMN, "Time \"s\"")
            .Set(GRIDDLG_TITLE_ROW, "Run 1")
            .Press(IDOK);
        SendMessageA(grid, GRID_MESSAGE, GRIDC_TITLES, 0);
      },
      2, 3);
  auto titles = [](KDWDocItem* sheet) {
    auto data = static_cast<GRIDDATA>(SendMessageA(SheetGrid(sheet), GRID_MESSAGE, GRIDC_GETDATA, 0));
    char column[257] = {}, row[257] = {};
    GridGetColumnTitle(data, 1, column);
    GridGetRowTitle(data, 2, row);
    return std::string(column) + "|" + row;
  };
  EXPECT_EQ(titles(first_), "Time \"s\"|Run 1");
  EXPECT_EQ(titles(second_), titles(first_)) << recorded;
}

// Worksheet commands of the view whose recorded statements cannot repeat
// them alike: the statement says less than the command did, and the
// statement is what the worksheet records (each test says what is missing).
// They stay disabled as a record of the difference.
class RecordAndReplayCommands : public RecordAndReplay {
 protected:
  KDWItemView* View() { return dynamic_cast<KDWItemView*>(first_->GetView()); }
  void TypeColumn(HWND grid) {
    Type(grid, 0, 0, "1");
    Type(grid, 0, 1, "2");
    Type(grid, 0, 2, "3");
  }
};

// A transposed paste is recorded as ActiveDocument.CurrentItem.TransposePaste
// alone, without the block it went to, and moving the cursor is not
// recorded: the replay pastes where the recorded copy's GoTo left the
// cursor, the copied block's corner.
TEST_F(RecordAndReplayCommands, DISABLED_TransposedPasteLandsWhereItWasPasted) {
  RecordWorkAndReplay(
      [this](HWND grid) {
        TypeColumn(grid);
        Select(grid, 0, 0, 0, 2);
        View()->OnEditCopy();
        Select(grid, 1, 0, 1, 0);
        View()->OnTransposePaste();
      },
      4, 3);
}

// A value typed in insertion mode pushes the cells below it down. It is
// recorded as a DataTable.Cell assignment, which writes the cell into the
// worksheet's data as any Cell assignment does; the insertion mode the
// macro sets is the grid's mode for typing and does not move cells there.
TEST_F(RecordAndReplayCommands, DISABLED_TypingInInsertionModePushesCellsDown) {
  RecordWorkAndReplay(
      [this](HWND grid) {
        TypeColumn(grid);
        View()->OnInsertMode();
        Type(grid, 0, 1, "9");
        View()->OnInsertMode();
      },
      1, 4);
}

// Undo after typing takes the typed value back. The typed value is recorded
// as a DataTable.Cell assignment, which writes into the worksheet's data and
// leaves no undo step in the grid, so the recorded Undo has nothing of it to
// take back.
TEST_F(RecordAndReplayCommands, DISABLED_UndoTakesBackATypedValue) {
  RecordWorkAndReplay(
      [this](HWND grid) {
        TypeColumn(grid);
        View()->OnEditUndo();
      },
      1, 3);
}

// An export of a selected block writes the block. The recorded Export names
// only the file and its type, and selecting is not recorded: the replay
// exports what is selected then (here the cursor cell alone, which exports
// all the data).
TEST_F(RecordAndReplayCommands, DISABLED_ExportOfASelectedBlockWritesTheBlock) {
  const std::string path = Scratch("recorded_export.csv");
  std::string exported;
  RecordWorkAndReplay(
      [&](HWND grid) {
        TypeColumn(grid);
        Type(grid, 1, 0, "4");
        Select(grid, 0, 1, 0, 2);
        EXPECT_TRUE(View()->ExportFile(path, 0, true));
        exported = FileText(path);
        std::filesystem::remove(path);
      },
      2, 3);
  EXPECT_EQ(FileText(path), exported);
}

}  // namespace
