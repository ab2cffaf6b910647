// KUserDefinedTransform over the evaluator: the library's users, the
// operations without a context, the editor's grid messages, and runs on
// data tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "equations/KUserDefinedTransform.h"
#include "foundation/FoundationStrings.h"
#include "foundation/KError.h"
#include "foundation/KMemoryDataTable.h"
#include "foundation/KWorksheetDataTable.h"
#include "engines/grid/gridwnd.h"
#include "platform/core/resources.h"
#include "platform/core/uidriver.h"
#include "platform/core/winuser.h"

namespace {

HINSTANCE Instance() { return reinterpret_cast<HINSTANCE>(0x400000); }

// Column numbers count from 0, so Column(t, 1, ...) reads col(2). A cell that is not a number
// becomes NaN, so texts and missing cells look alike here and must be tested with isnan, as NaN
// never compares equal.
std::vector<double> Column(KDataTable& t, LONG c, LONG rows) {
  std::vector<KCellValue> cells(static_cast<size_t>(rows));
  t.GetCells(0, c, cells.data(), rows);
  std::vector<double> out;
  for (auto& cell : cells) out.push_back(cell.IsNumber() ? cell.GetDouble() : std::nan(""));
  return out;
}

// A failed assertion in here leaves only this helper; the calling test goes on with the column
// unfilled.
void Fill(KDataTable& t, LONG c, const std::vector<double>& v) {
  std::vector<KCellValue> cells(v.size());
  for (size_t i = 0; i < v.size(); ++i) cells[i].SetNumber(v[i]);
  ASSERT_EQ(t.PutCells(0, c, cells.data(), static_cast<LONG>(cells.size())), 0);
}

// Global because the window procedure is a free function. The test that reads it clears it first.
std::vector<std::pair<WPARAM, LPARAM>> g_gridLog;
LRESULT GridProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Message 0xD00 is logged and answered with 0, so this window never supplies a worksheet; it
  // only shows what it was sent.
  if (msg == 0xD00) {
    g_gridLog.emplace_back(wParam, lParam);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

// Follows the count of live wrappers: the first one initializes the evaluator, further ones share
// it, and destroying the last one releases it. The blocks matter, since the end of each is where
// the wrappers are destroyed.
TEST(UserDefinedTransform, TheLibraryLivesWithItsWrappers) {
  HINSTANCE strings = platform::CreateResourceModule("/opt/prog/TransformTest");
  // The first wrapper below already reports an error from its constructor, so the strings are in
  // place before it.
  RegisterFoundationStrings(strings);
  SetErrorResources(strings);
  platform::ScriptedUiDriver ui;
  platform::ScopedUiDriver scoped(ui);
  {
    KUserDefinedTransform none(nullptr, nullptr);
    EXPECT_EQ(none.GetContext(), 0u);
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.boxes()[0].text, "Internal error");
    // Without a context the editor cannot run; the call reports a second time and returns its own
    // result value, so callers can tell this from a button.
    EXPECT_EQ(none.RunEditor(nullptr, nullptr, 22240), KUserDefinedTransform::kNoContextResult);
    EXPECT_EQ(ui.boxes().size(), 2u);
  }
  EXPECT_EQ(KUserDefinedTransform::LiveCount(), 0);
  {
    KUserDefinedTransform a(Instance(), nullptr);
    KUserDefinedTransform b(Instance(), nullptr);
    ASSERT_NE(a.GetContext(), 0u);
    // The wrappers share the evaluator but not the context, so each has its own text, units and
    // file name.
    ASSERT_NE(b.GetContext(), a.GetContext());
    EXPECT_EQ(KUserDefinedTransform::LiveCount(), 2);
    // A root finder's own context works while a wrapper lives.
    EVALCTX own = 0;
    EXPECT_EQ(EvalCreateContext(&own, Instance(), nullptr, 1), EVAL_OK);
    EvalDestroyContext(own, 0);
  }
  EXPECT_EQ(KUserDefinedTransform::LiveCount(), 0);
  EVALCTX late = 0;
  // Nothing is destroyed here because no context was made.
  EXPECT_EQ(EvalCreateContext(&late, Instance(), nullptr, 1), EVAL_E_NOTREADY) << "released with the last wrapper";
}

TEST(UserDefinedTransform, TextFileAndUnits) {
  KUserDefinedTransform t(Instance(), nullptr);
  ASSERT_NE(t.GetContext(), 0u);
  // Starts with a text so that the check can tell an emptied string from one left alone.
  std::string text = "unchanged";
  t.GetText(text);
  EXPECT_EQ(text, "");
  t.SetText(nullptr);
  t.SetText("col(2) = col(1)^2");
  t.GetText(text);
  EXPECT_EQ(text, "col(2) = col(1)^2");
  EXPECT_FALSE(t.IsSaved());
  EXPECT_EQ(t.SetTrigUnits(90), 0);
  const char* env = std::getenv("VENNORA_TEST_TMP");
  std::string dir = env ? env : "/tmp/vennora_transform_test";
  std::filesystem::create_directories(dir);
  std::string path = dir + "/square.xfm";
  // Save is given no path, so the name must be set before it.
  t.SetFileName(path.c_str());
  EXPECT_EQ(t.Save(0, 0, 0), 0);
  EXPECT_TRUE(t.IsSaved());

  // A second wrapper has its own context, so the text it shows can only have come through the
  // file.
  KUserDefinedTransform u(Instance(), nullptr);
  EXPECT_EQ(u.Open(path.c_str()), 0);
  std::string name, utext;
  u.GetFileName(name);
  u.GetText(utext);
  EXPECT_EQ(name, path);
  EXPECT_EQ(utext, "col(2) = col(1)^2");
  EXPECT_NE(u.Open((dir + "/none.xfm").c_str()), 0);
  u.GetFileName(name);
  EXPECT_EQ(name, path) << "a failed open keeps the file name";
}

TEST(UserDefinedTransform, RunEditorBracketsTheDialogWithGridMessages) {
  // The class stays registered for the life of the process, and registering the name again would
  // fail if the test were repeated.
  static bool registered = false;
  if (!registered) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = GridProc;
    wc.lpszClassName = "TransformTestGrid";
    ASSERT_NE(RegisterClassA(&wc), 0);
    registered = true;
  }
  platform::ScriptedUiDriver ui;
  platform::ScopedUiDriver scoped(ui);
  HWND grid = CreateWindowExA(0, "TransformTestGrid", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  KUserDefinedTransform t(Instance(), grid);
  // Cleared after the wrapper is made, so the log starts with what SetText and RunEditor send.
  g_gridLog.clear();
  t.SetText("x = 1");
  t.RunEditor(grid, grid, 22240);
  // Other messages may come between, so only the first two and the last are fixed: 46 is sent with
  // 255 on the way in and with 0 as the very last message.
  ASSERT_GE(g_gridLog.size(), 3u);
  EXPECT_EQ(g_gridLog.front(), (std::pair<WPARAM, LPARAM>{189, 0}));
  EXPECT_EQ(g_gridLog[1], (std::pair<WPARAM, LPARAM>{46, 255}));
  EXPECT_EQ(g_gridLog.back(), (std::pair<WPARAM, LPARAM>{46, 0}));
  DestroyWindow(grid);
}

TEST(UserDefinedTransform, RunsOnADataTableAndFailsCleanly) {
  platform::ScriptedUiDriver ui;
  platform::ScopedUiDriver scoped(ui);
  KMemoryDataTable table(5, 3);
  // With a = 2 and b = 1 each row becomes 2x + 1. cell takes the column and then the row, both
  // from 1: for Var0 = 3 it reads the value 2 in the third row and writes 5 beside it.
  Fill(table, 0, {0, 1, 2, 3, 4});
  KUserDefinedTransform t(Instance(), nullptr);
  t.SetText("a = 2\r\nb = 1\r\nfor Var0=1 to 5 do\r\nx = cell(1,Var0)\r\ncell(2,Var0) = a*x+b\r\nend for");
  ASSERT_EQ(t.Execute(&table), 0);
  EXPECT_EQ(Column(table, 1, 5), (std::vector<double>{1, 3, 5, 7, 9}));
  // Writing beyond the table's cells is an error found before anything is
  // written.
  t.SetText("col(3) = col(1)\r\ncell(1,6) = 1");
  EXPECT_NE(t.Execute(&table), 0);
  // The line that fills col(3) comes before the failing one, yet the column is still missing.
  EXPECT_TRUE(std::isnan(Column(table, 2, 5)[0]));
  ASSERT_EQ(ui.boxes().size(), 1u);
  // Columns of the text count from 1, so 8 is the 6 in cell(1,6): the position names the argument
  // that is out of range, not the start of the line.
  EXPECT_EQ(ui.boxes()[0].text, "Line 2, column 8: The row 6 in 'cell' is outside the worksheet");
  EXPECT_NE(t.Execute(nullptr), 0);
}

TEST(UserDefinedTransform, ADateInADataTableReadsAsItsDayNumber) {
  KMemoryDataTable table(2, 2);
  // A quarter is exact in binary, so the result 45001.25 can be compared without a tolerance.
  const double serial = 45000.25;
  KCellValue date;
  ASSERT_EQ(GridSerialToDate(&date.Raw(), &serial), GRID_OK);
  ASSERT_EQ(table.PutCells(0, 0, &date, 1), 0);
  KUserDefinedTransform t(Instance(), nullptr);
  t.SetText("col(2) = col(1) + 1");
  ASSERT_EQ(t.Execute(&table), 0);
  EXPECT_EQ(Column(table, 1, 1)[0], serial + 1);
}

TEST(UserDefinedTransform, AListLongerThanTheTableChangesNothing) {
  platform::ScriptedUiDriver ui;
  platform::ScopedUiDriver scoped(ui);
  KMemoryDataTable table(5, 3);
  Fill(table, 0, {1, 2, 3, 4, 5});
  Fill(table, 1, {1, 2, 3, 4, 5});
  KUserDefinedTransform t(Instance(), nullptr);
  t.SetText("col(1) = {9,9}\r\ncol(2) = data(1,10)");
  EXPECT_EQ(t.Execute(&table), EVAL_E_RUN);
  EXPECT_EQ(Column(table, 0, 5), (std::vector<double>{1, 2, 3, 4, 5}));
  EXPECT_EQ(Column(table, 1, 5), (std::vector<double>{1, 2, 3, 4, 5}));
  ASSERT_EQ(ui.boxes().size(), 1u);
  EXPECT_EQ(ui.boxes()[0].text, "Line 2, column 1: The list of 10 rows does not fit in the worksheet's 5 rows");
}

TEST(UserDefinedTransform, RunsOnAWorksheetDataTableThroughTheGrid) {
  platform::ScriptedUiDriver ui;
  platform::ScopedUiDriver scoped(ui);
  KWorksheetDataTable table(GridCreateData(), nullptr, TRUE);
  Fill(table, 0, {1, 2, 3});
  KCellValue text;
  text.SetText("t");
  ASSERT_EQ(table.PutCells(3, 0, &text, 1), 0);
  KUserDefinedTransform t(Instance(), nullptr);
  // The second line uses the col(1) that the first has just computed: 1, 2, 3 become 2, 3, 4 and
  // then 4, 6, 8. With the old values it would be 2, 4, 6.
  t.SetText("col(1) = col(1) + 1\r\ncol(2) = col(1)*2");
  ASSERT_EQ(t.Execute(&table), 0);
  std::vector<double> c1 = Column(table, 0, 4), c2 = Column(table, 1, 4);
  EXPECT_EQ((std::vector<double>{c1[0], c1[1], c1[2]}), (std::vector<double>{2, 3, 4}));
  EXPECT_TRUE(std::isnan(c1[3])) << "a text reads as missing and is written back as a missing cell";
  EXPECT_EQ((std::vector<double>{c2[0], c2[1], c2[2]}), (std::vector<double>{4, 6, 8}));
  t.SetText("col(1) = 0\r\ncol(2) = col(1)*q");
  EXPECT_EQ(t.Execute(&table), EVAL_E_RUN);
  EXPECT_EQ(Column(table, 1, 3), (std::vector<double>{4, 6, 8}));
  EXPECT_EQ(Column(table, 0, 3), (std::vector<double>{2, 3, 4}));
}

TEST(UserDefinedTransform, LongColumnsCrossTheTableInPieces) {
  // More rows than the table is read and written in at a time.
  constexpr LONG kRows = 70000;
  KMemoryDataTable table(kRows, 2);
  KUserDefinedTransform t(Instance(), nullptr);
  t.SetText("col(1) = data(1, 70000)\r\ncol(2) = col(1)*2");
  ASSERT_EQ(t.Execute(&table), 0);
  std::vector<double> c2 = Column(table, 1, kRows);
  EXPECT_EQ(c2[0], 2);
  // Index 65536 is row 65537, so the value is 131074. The numbers rise by row, so a piece put at
  // the wrong offset or repeated would show here or in the last row, which must hold 140000.
  EXPECT_EQ(c2[65536], 2 * 65537.0);
  EXPECT_EQ(c2[kRows - 1], 2.0 * kRows);
  // A list of one value replaces a column of 70000, which checks that clearing the rest also
  // reaches the far end.
  t.SetText("col(2) = {5}");
  ASSERT_EQ(t.Execute(&table), 0);
  c2 = Column(table, 1, kRows);
  EXPECT_EQ(c2[0], 5);
  EXPECT_TRUE(std::isnan(c2[1]) && std::isnan(c2[kRows - 1])) << "the rows below are cleared";
}

// A run over a worksheet with a window (the transform editor and Execute on
// the grid window; Quick Transform through the worksheet's data table)
// becomes one undo step of the window that puts back exactly the cells it
// overwrote, and redo writes them again. Typed dates read as their day
// numbers.
TEST(UserDefinedTransform, ARunOnAWorksheetWindowIsOneUndoStep) {
  platform::ScriptedUiDriver ui;
  platform::ScopedUiDriver scoped(ui);
  GridStart(nullptr);
  const double serial = 46000.5;
  GridCell date{};
  ASSERT_EQ(GridSerialToDate(&date, &serial), GRID_OK);
  // Both ways in must leave the same undo step, so the same checks run for each. Every pass makes
  // its own window and with it a fresh undo history.
  for (bool throughTable : {false, true}) {
    SCOPED_TRACE(throughTable ? "data table" : "grid window");
    HWND grid = GridCreateWindow(nullptr, "Data 1", 0, 0, 400, 300, nullptr, 0);
    ASSERT_NE(grid, nullptr);
    // Asks the window for its own data, so that the table, the direct writes and the undo all work
    // on the same cells.
    const GRIDDATA data = static_cast<GRIDDATA>(SendMessageA(grid, GRID_MESSAGE, 120, 0));
    KWorksheetDataTable table(data, grid, FALSE);
    Fill(table, 0, {1, 2, 3});
    ASSERT_EQ(GridWriteCells(data, &date, 1, 0, 1, GRID_WRITE_COPY), GRID_OK);
    KCellValue text;
    text.SetText("t");
    ASSERT_EQ(table.PutCells(1, 1, &text, 1), 0);
    // Comes after the writes that set up the cells and before the run, so the text read back below
    // must be the run's.
    SendMessageA(grid, GRID_MESSAGE, GRIDC_SETUNDOTEXT, 0);
    KUserDefinedTransform t(Instance(), nullptr);
    // Column 1 is overwritten and column 3 is new, so undo has to restore values in one and empty
    // the other. Column 3 reads a date and a text: 46000.5 + 1 in the first row, missing in the
    // second.
    t.SetText("col(1) = col(1) * 0\r\ncol(3) = col(2) + 1");
    ASSERT_EQ(throughTable ? t.Execute(&table) : t.Execute(0, grid), 0);
    const auto c3 = Column(table, 2, 2);
    EXPECT_EQ(c3[0], serial + 1);
    EXPECT_TRUE(std::isnan(c3[1]));
    EXPECT_EQ(Column(table, 0, 3), (std::vector<double>{0, 0, 0}));
    char undo[128] = {};
    GridGetUndoText(grid, undo, sizeof undo);
    EXPECT_STREQ(undo, "Transform");
    // The last argument chooses the direction: 1 takes the run back, and 2 further down writes it
    // again.
    SendMessageA(grid, GRID_MESSAGE, GRIDC_UNDO, 1);
    EXPECT_EQ(Column(table, 0, 3), (std::vector<double>{1, 2, 3}));
    // The length is back to 0: the cells of the new column are gone, not merely set to missing.
    EXPECT_EQ(GridGetColumnLength(data, 2), 0);
    GridCell back{};
    ASSERT_EQ(GridReadCells(data, &back, 1, 0, 1, 0), GRID_OK);
    EXPECT_EQ(std::memcmp(back.bytes, date.bytes, sizeof back.bytes), 0) << "the date stays a date";
    // One undo has used up the history, so the run's two columns were a single step and the writes
    // before it left none.
    EXPECT_FALSE(GridCanUndo(grid, 0));
    SendMessageA(grid, GRID_MESSAGE, GRIDC_UNDO, 2);
    EXPECT_EQ(Column(table, 0, 3), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(Column(table, 2, 1)[0], serial + 1);
    DestroyWindow(grid);
  }
}
