// The evaluator's transform dialog, worked through the UI driver: Run on a
// grid window's worksheet, an error's line selected, the text and units kept
// in the context, and New, Open... and Save As... of transform files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engines/eval/dialog_services.h"
#include "engines/eval/evalf.h"
#include "engines/eval/griddata.h"
#include "engines/grid/grid.h"
#include "platform/core/uidriver.h"
#include "platform/core/winuser.h"

namespace {

// The scripted steps address the dialog's controls by these ids, and the caption picks the dialog
// a script belongs to.
constexpr int kEditor = 22241, kFileLabel = 22242, kNew = 22243, kOpen = 22244, kSaveAs = 22246;
constexpr int kDegrees = 22250, kGrads = 22252;
constexpr const char* kCaption = "User-Defined Transform";

// SetUp and TearDown pass the same value, so EvalRelease names the instance that EvalInitialize
// was given.
HINSTANCE Instance() { return reinterpret_cast<HINSTANCE>(0x400000); }

// A subfolder of its own keeps these files apart from those of other tests under the same root.
// Creating a folder that already exists is no error, so each test may call this again.
std::string TempDir() {
  const char* env = std::getenv("VENNORA_TEST_TMP");
  std::string dir = std::string(env ? env : "/tmp/vennora_eval_test") + "/transform_dialog";
  std::filesystem::create_directories(dir);
  return dir;
}

// The window procedure is a free function and cannot see the fixture, so what it answers from and
// what it records is global. SetUp replaces the data and empties the notes for each test.
GRIDDATA g_data = 0;
std::vector<std::pair<WPARAM, LPARAM>> g_notes;
UINT g_noteMessage = 0;

// Stands in for a real grid window: it hands out g_data when asked for the worksheet, which is how
// the dialog, given only a window, finds the cells. Notifications are recorded and still passed on
// to the default procedure.
LRESULT GridProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == EVAL_GRID_MESSAGE && wParam == EVAL_GRID_GETDATA) return g_data;
  // The message number is 0 until SetUp has registered it. Without the second condition a message
  // numbered 0 would be recorded as a notification in that time.
  if (msg == g_noteMessage && g_noteMessage) g_notes.emplace_back(wParam, lParam);
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Holds at most 511 characters and the terminator; a longer text comes back cut off.
std::string ItemText(HWND dialog, int id) {
  char buf[512] = {};
  GetDlgItemTextA(dialog, id, buf, sizeof buf);
  return buf;
}

// Gives each test a window, a worksheet with 1, 2, 3 in its first column, and a fresh context.
// Steps and answers are queued on ui before Dialog() is called, because that call returns only
// when the script has closed the dialog; results are checked afterwards.
class TransformDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A window class name can be registered only once in a process, so the static runs this for
    // the first test and later tests reuse its result.
    static const bool registered = [] {
      WNDCLASSA wc{};
      wc.lpfnWndProc = GridProc;
      wc.lpszClassName = "TransformDialogTestGrid";
      return RegisterClassA(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    grid = CreateWindowExA(0, "TransformDialogTestGrid", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    g_data = GridCreateData();
    Fill(0, {1, 2, 3});
    ASSERT_TRUE(EvalInitialize(Instance()));
    g_noteMessage = RegisterWindowMessageA(kEvalNotificationMessage);
    g_notes.clear();
    ASSERT_EQ(EvalCreateContext(&ctx, Instance(), nullptr, 1), EVAL_OK);
  }
  // The context goes before the evaluator is released, and the window before the data, since
  // GridProc hands out g_data for as long as the window exists.
  void TearDown() override {
    EvalDestroyContext(ctx, 0);
    EvalClearError();
    EvalRelease(Instance());
    DestroyWindow(grid);
    GridReleaseData(g_data, nullptr);
  }
  // Columns count from 0 here but from 1 in a transform's text, so Fill(0, ...) supplies col(1).
  void Fill(LONG column, const std::vector<double>& values) {
    std::vector<GridCell> cells;
    for (double v : values) cells.push_back(vennora::eval::GridCellFromNumber(v));
    ASSERT_EQ(GridWriteCells(g_data, cells.data(), column, 0, static_cast<LONG>(cells.size()), GRID_WRITE_COPY), GRID_OK);
  }
  // The length is asked first, so a column never written gives an empty vector, not a row of
  // missing values. Column(1) is col(2) of the text.
  std::vector<double> Column(LONG c) {
    vennora::eval::GridDataSource src(g_data);
    std::vector<double> v(static_cast<size_t>(src.ColumnLength(c)));
    src.ReadColumn(c, 0, static_cast<long>(v.size()), v.data());
    return v;
  }
  // The first call passes no buffer and its answer sizes the string. The second call's answer
  // becomes the final length, so nothing the first count held beyond the text stays in the result.
  std::string Text() {
    std::string s(static_cast<size_t>(EvalGetText(ctx, nullptr, 0)), '\0');
    s.resize(static_cast<size_t>(EvalGetText(ctx, s.data(), static_cast<LONG>(s.size()))));
    return s;
  }
  std::string FileName() {
    std::string s(static_cast<size_t>(EvalGetFileName(ctx, nullptr, 0)), '\0');
    s.resize(static_cast<size_t>(EvalGetFileName(ctx, s.data(), static_cast<LONG>(s.size()))));
    return s;
  }
  LONG Dialog() { return EvalTransformDialog(ctx, grid, grid, 22240, 0); }

  HWND grid = nullptr;
  EVALCTX ctx = 0;
  platform::ScriptedUiDriver ui;
  // Declared after ui because it refers to it: it is built later and destroyed earlier, so the
  // installed driver never outlives its object.
  platform::ScopedUiDriver scoped{ui};
};

}  // namespace

TEST_F(TransformDialogTest, RunPutsTheTypedTransformOnTheWorksheetAndCloses) {
  ui.Dialog(kCaption).Set(kEditor, "col(2) = col(1)^2").Press(IDOK);
  EXPECT_EQ(Dialog(), IDOK);
  ASSERT_EQ(ui.dialogs().size(), 1u);
  EXPECT_TRUE(ui.dialogs()[0].scripted);
  EXPECT_EQ(Column(1), (std::vector<double>{1, 4, 9}));
  EXPECT_EQ(Text(), "col(2) = col(1)^2");
  EXPECT_TRUE(ui.boxes().empty());
  // The owner hears of the run, which the worksheet view records.
  ASSERT_FALSE(g_notes.empty());
  EXPECT_EQ(g_notes.back(), (std::pair<WPARAM, LPARAM>{EVALN_DIALOG_RUN, ctx}));
}

TEST_F(TransformDialogTest, AFailedRunShowsItsLineSelectsItAndStaysOpen) {
  EvalSetText(ctx, "a = 2\r\ncol(2) = col(1) * a\r\ncol(3) = nosuch(col(1))\r\n");
  std::string selected;
  bool stillOpen = false;
  ui.Dialog(kCaption).Press(IDOK).Call([&](HWND dialog) {
    stillOpen = IsWindowVisible(dialog) != FALSE;
    HWND editor = GetDlgItem(dialog, kEditor);
    DWORD from = 0, to = 0;
    SendMessageA(editor, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    selected = ItemText(dialog, kEditor).substr(from, to - from);
    EXPECT_EQ(GetFocus(), editor);
  }).Press(IDCANCEL);
  EXPECT_EQ(Dialog(), IDCANCEL);
  ASSERT_EQ(ui.boxes().size(), 1u);
  // Searching backwards from position 0 makes this a test of the prefix only; the wording after
  // the line number is left open.
  EXPECT_EQ(ui.boxes()[0].text.rfind("Line 3,", 0), 0u) << ui.boxes()[0].text;
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(selected, "col(3) = nosuch(col(1))");
  EXPECT_EQ(Column(1), (std::vector<double>{})) << "a failed run changes nothing";
  EXPECT_TRUE(g_notes.empty());
  EXPECT_EQ(EvalGetLastError(), "") << "the error was reported";
}

TEST_F(TransformDialogTest, CloseKeepsTheTextAsTheContextHoldsItAndTheUnitsChosen) {
  // Untouched, a text with bare line breaks comes back byte for byte.
  EvalSetText(ctx, "x = 1\ny = 2\n");
  // The units are kept as a number: 90 shows as the degrees button, and the grads button below
  // stores 100.
  EvalSetAngleUnits(ctx, 90);
  bool degrees = false;
  ui.Dialog(kCaption).Call([&](HWND dialog) {
    degrees = IsDlgButtonChecked(dialog, kDegrees) == BST_CHECKED;
    // The edit control needs carriage returns, so the dialog adds them for display while the
    // context keeps its bare line breaks.
    EXPECT_EQ(ItemText(dialog, kEditor), "x = 1\r\ny = 2\r\n");
  }).Press(IDCANCEL);
  EXPECT_EQ(Dialog(), IDCANCEL);
  EXPECT_TRUE(degrees);
  EXPECT_EQ(Text(), "x = 1\ny = 2\n");
  EXPECT_EQ(vennora::eval::ContextAngleUnits(ctx), 90);
  // Edited, it keeps its own kind of line break; the units chosen stay.
  ui.Dialog(kCaption).Set(kEditor, "x = 1\r\ny = 3\r\n").Check(kGrads, true).Press(IDCANCEL);
  EXPECT_EQ(Dialog(), IDCANCEL);
  EXPECT_EQ(Text(), "x = 1\ny = 3\n");
  EXPECT_EQ(vennora::eval::ContextAngleUnits(ctx), 100);
  EXPECT_TRUE(ui.boxes().empty()) << "closing asks nothing";
}

TEST_F(TransformDialogTest, SaveAsNewAndOpenOfTransformFiles) {
  const std::string dir = TempDir();
  const std::string path = dir + "/squares.xfm";
  // Removed first, so that the file found afterwards must come from this run's Save As.
  std::filesystem::remove(path);
  {
    std::ofstream bad(dir + "/bad.xfm", std::ios::binary);
    bad << "not a transform\n";
  }
  std::string label, afterNew, afterOpen;
  ui.CommonDialog("save", {{"file", dir + "/squares"}});  // the extension is added
  ui.CommonDialog("open", {{"file", path}});
  ui.Answer(IDCANCEL);  // keep the edited text rather than open another file
  // Only one answer is queued although New and both Opens replace the text. After Save As and
  // after the first Open nothing is unsaved; the edit to col(3) is what makes the second Open ask.
  ui.Dialog(kCaption)
      .Set(kEditor, "col(2) = col(1)^2")
      .Check(kDegrees, true)
      .Press(kSaveAs)
      .Call([&](HWND dialog) { label = ItemText(dialog, kFileLabel); })
      .Press(kNew)  // saved: nothing is asked
      .Call([&](HWND dialog) { afterNew = ItemText(dialog, kEditor); })
      .Press(kOpen)
      .Call([&](HWND dialog) { afterOpen = ItemText(dialog, kEditor) + (IsDlgButtonChecked(dialog, kDegrees) ? " deg" : ""); })
      .Set(kEditor, "col(3) = 1")
      .Press(kOpen)     // asks first: Cancel keeps the text
      .Press(IDCANCEL);
  EXPECT_EQ(Dialog(), IDCANCEL);
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(label, "File: " + path);
  EXPECT_EQ(afterNew, "");
  EXPECT_EQ(afterOpen, "col(2) = col(1)^2 deg");
  ASSERT_EQ(ui.boxes().size(), 1u);
  EXPECT_EQ(ui.boxes()[0].text, "Save the changes to " + path + "?");
  EXPECT_EQ(Text(), "col(3) = 1");
  EXPECT_EQ(FileName(), path);
  EXPECT_FALSE(EvalIsSaved(ctx));
  EXPECT_EQ(ui.commonDialogs().size(), 2u) << "the last Open... ended at the question";

  // A file that is not a transform is refused and the text stays.
  ui.Clear();
  // The box counts start again after Clear. The refusal is then the only box, so the emptied text
  // brought no question about saving.
  EvalSetText(ctx, "");
  ui.CommonDialog("open", {{"file", dir + "/bad.xfm"}});
  ui.Dialog(kCaption).Press(kOpen).Set(kEditor, "z = 1").Press(IDCANCEL);
  EXPECT_EQ(Dialog(), IDCANCEL);
  ASSERT_EQ(ui.boxes().size(), 1u);
  EXPECT_EQ(ui.boxes()[0].text, "\"" + dir + "/bad.xfm\" is not a transform file");
  EXPECT_EQ(Text(), "z = 1");
  EXPECT_EQ(FileName(), path);
}

TEST_F(TransformDialogTest, OpenStartsInTheFolderOfTheTransformLastSavedOrOpened) {
  const std::string dir = TempDir() + "/kept";
  std::filesystem::create_directories(dir);
  std::filesystem::remove(dir + "/kept.xfm");  // left by an earlier run: a new file is saved
  ui.CommonDialog("save", {{"file", dir + "/kept.xfm"}});
  ui.CommonDialog("open", {}, false);  // the transform saved: its folder
  ui.CommonDialog("open", {}, false);  // a new one without a file: the folder last used
  ui.Dialog(kCaption)
      .Set(kEditor, "col(2) = 1")
      .Press(kSaveAs)
      .Press(kOpen)
      .Press(kNew)
      .Press(kOpen)
      .Press(IDCANCEL);
  EXPECT_EQ(Dialog(), IDCANCEL);
  ASSERT_EQ(ui.commonDialogs().size(), 3u);
  // Entry 0 is the Save As. The field holds a folder with a trailing slash and no file name.
  EXPECT_EQ(ui.commonDialogs()[1].fields.at("file"), dir + "/");
  EXPECT_EQ(ui.commonDialogs()[2].fields.at("file"), dir + "/");
}
