// Grid windows driven through their messages: typing, keys, the mouse,
// undo, the clipboard, formats, sorting, printing and a picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engines/grid/gridwnd.h"
#include "platform/core/uidriver.h"
#include "platform/core/wingdi.h"
#include "platform/gdi/gdi.h"
#include "tests/grid/picture_check.h"

namespace {

using grid_test::TmpPath;

constexpr int kColumn2X = 150;  // inside the second column
constexpr int kColumnHeaderHeightForTests = 20;
constexpr int kVkLeft = 0x25, kVkRight = 0x27, kVkDown = 0x28, kVkNext = 0x22;

class GridWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    GridStart(nullptr);
    grid_ = GridCreateWindow(nullptr, "Book-Data 1", 0, 0, 400, 300, nullptr, 0);
    ASSERT_TRUE(grid_);
    data_ = static_cast<GRIDDATA>(SendMessageA(grid_, GRID_MESSAGE, GRIDC_GETDATA, 0));
    ASSERT_NE(data_, 0u);
  }
  void TearDown() override {
    if (IsWindow(grid_)) GridDestroyWindow(grid_);
    platform::SetKeyState(VK_SHIFT, false);
  }

  void Type(const std::string& text, int endKey = VK_RETURN) {
    for (char c : text) SendMessageA(grid_, WM_CHAR, static_cast<unsigned char>(c), 0);
    if (endKey) SendMessageA(grid_, WM_KEYDOWN, endKey, 0);
  }
  void Key(int key, int times = 1) {
    for (int i = 0; i < times; ++i) SendMessageA(grid_, WM_KEYDOWN, key, 0);
  }
  void GoTo(LONG col, LONG row) {
    GridPositionBlock b{};
    b.words[1] = col, b.words[2] = row;
    SendMessageA(grid_, GRID_MESSAGE, GRIDC_SETCURSOR, reinterpret_cast<LPARAM>(&b));
  }
  // Writes texts down a column from the top, each a text cell.
  void WriteTexts(LONG column, std::span<const char* const> texts) {
    LONG row = 0;
    for (const char* t : texts) {
      GridCell c{};
      ASSERT_TRUE(GridCellOfText(t, &c));
      GridWriteCells(data_, &c, column, row++, 1, GRID_WRITE_COPY);
      GridCellFreeText(c);
    }
  }
  void Select(LONG l, LONG t, LONG r, LONG b) {
    GoTo(l, t);
    GridPositionBlock p{};
    p.words[1] = r, p.words[2] = b;
    SendMessageA(grid_, GRID_MESSAGE, GRIDC_EXTENDTO, reinterpret_cast<LPARAM>(&p));
  }
  LRESULT Cmd(UINT code, LPARAM value = 0) { return SendMessageA(grid_, GRID_MESSAGE, code, value); }
  // The row at the top of the view: the row a click just under the column
  // titles lands on.
  LONG TopRowByClick() {
    SendMessageA(grid_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(kColumn2X, kColumnHeaderHeightForTests + 5));
    SendMessageA(grid_, WM_LBUTTONUP, 0, MAKELPARAM(kColumn2X, kColumnHeaderHeightForTests + 5));
    GridPositionBlock b{};
    Cmd(GRIDC_GETSELCELL, reinterpret_cast<LPARAM>(&b));
    return b.words[8];
  }
  // Prints the cells from (0, firstRow) to the given last ones to PDF: the
  // document's information and its text.
  // With `dialog` (a choice of the print dialog) the area is set, and the
  // dialog chooses what is printed.
  std::string PrintedText(const std::string& name, LONG lastCol, LONG lastRow, LONG firstRow = 0, int dialog = 0) {
    std::string file = TmpPath(name + ".pdf");
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    HDC dc = CreateDCA(nullptr, "Vennora Test Printer", file.c_str(), &mode);
    EXPECT_TRUE(dc);
    if (!dc) return "";
    GridCommandBlock block{};
    block.words[0] = 52;
    block.words[1] = GRIDPRINT_DEFAULT | GRIDPRINT_AREA;
    block.words[3] = 0x0D000000 + GRIDC_PRINT;
    block.words[4] = GridSetBlockPointer(dc);
    block.words[5] = GridSetBlockPointer("Printed sheet");
    GridPositionBlock p{};
    p.words[2] = firstRow;
    Cmd(GRIDC_PRINTFIRST, reinterpret_cast<LPARAM>(&p));
    p.words[1] = lastCol, p.words[2] = lastRow;
    Cmd(GRIDC_PRINTLAST, reinterpret_cast<LPARAM>(&p));
    if (dialog) {
      driver_.Dialog("Print Worksheet").Check(dialog, true).Press(IDOK);
      EXPECT_EQ(Cmd(GRIDC_PRINTDIALOG, reinterpret_cast<LPARAM>(&block)), GRID_OK);
    } else {
      EXPECT_EQ(GridPrint(grid_, &block), GRID_OK);
    }
    DeleteDC(dc);
    std::string out = TmpPath(name + ".txt");
    EXPECT_EQ(std::system(("pdfinfo '" + file + "' > '" + out + "' && pdftotext '" + file + "' - >> '" + out + "'").c_str()), 0);
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  GridCell Cell(LONG col, LONG row) {
    GridCell c{};
    c.bytes[GRIDCELL_OFS_TYPE] = GRIDCELL_EMPTY;
    GridReadCells(data_, &c, col, row, 1, 0);
    cells_.push_back(c);
    return c;
  }
  std::string Shown(LONG col, LONG row) {
    GridCell c = Cell(col, row);
    GridStyle style;
    GridCellStyle(data_, col, row, &style);
    return GridDisplayText(c, &style, GridDisplayDefaults{});
  }
  // The same numbers in columns 0 to 2, shown in fixed notation with two
  // decimals in the rows `formatted`.
  void ThreeColumnsWithFixedRow(const std::vector<double>& values, LONG formatted) {
    for (LONG c = 0; c < 3; ++c) GridWriteNumbers(data_, c, 0, static_cast<LONG>(values.size()), values.data());
    ApplyNotation(RECT{0, formatted, 2, formatted}, GRIDNOTE_FIXED, 2);
  }
  // Formats the cells of r with a notation and its decimals.
  void ApplyNotation(RECT r, LONG notation, LONG decimals) {
    GridStyle s;
    GridCreateStyle(&s, -1, -1);
    GridSetStyleField(&s, GRIDSTYLE_NOTATION, 0, &notation);
    GridSetStyleField(&s, GRIDSTYLE_DECIMALS, 0, &decimals);
    ASSERT_EQ(GridApplyStyle(data_, &s, &r), GRID_OK);
  }
  // What columns 0 to 2 show in the first `rows` rows, row by row.
  std::string ShownRows(LONG rows) {
    std::string out;
    for (LONG r = 0; r < rows; ++r) out += Shown(0, r) + "," + Shown(1, r) + "," + Shown(2, r) + ";";
    return out;
  }
  ~GridWindow() override {
    for (GridCell& c : cells_) GridCellFreeText(c);
  }

  platform::ScriptedUiDriver driver_;
  platform::ScopedUiDriver scoped_{driver_};
  HWND grid_ = nullptr;
  GRIDDATA data_ = 0;
  std::vector<GridCell> cells_;
};

TEST_F(GridWindow, TypingStoresCellsAndMovesTheCursor) {
  Type("1.5");                              // (0,0), Enter goes down
  Type("hello world, a long text", VK_TAB);  // (0,1), Tab goes right
  Type("--");                               // (1,1) missing
  GoTo(2, 0);
  Type("3/14/2001 13:05");
  Type("-2e-3", 0);
  Key(VK_ESCAPE);  // abandoned: (2,1) stays empty
  EXPECT_EQ(GridCellType(Cell(0, 0)), GRIDCELL_DOUBLE);
  EXPECT_EQ(GridCellDouble(Cell(0, 0)), 1.5);
  EXPECT_EQ(Shown(0, 1), "hello world, a long text");
  EXPECT_EQ(GridCellType(Cell(1, 1)), GRIDCELL_MISSING);
  EXPECT_EQ(GridCellType(Cell(2, 0)), GRIDCELL_DATETIME);
  EXPECT_EQ(Shown(2, 0), "3/14/01 13:05:00:000");
  EXPECT_EQ(GridCellType(Cell(2, 1)), GRIDCELL_EMPTY);
  GridPositionBlock b{};
  Cmd(GRIDC_GETSELCELL, reinterpret_cast<LPARAM>(&b));
  EXPECT_EQ(b.words[7], 2);
  EXPECT_EQ(b.words[8], 1);
  EXPECT_EQ(Cmd(GRIDC_ISMODIFIED), 1);
  Cmd(GRIDC_GETUSED, reinterpret_cast<LPARAM>(&b));
  EXPECT_EQ(b.words[7], 2);
  EXPECT_EQ(b.words[8], 1);
}

// The entry shows its text in the font the cells show theirs in, as the
// grid's font and size are set.
TEST_F(GridWindow, TheCellEditorUsesTheCellsFont) {
  const struct {
    const char* name;
    int size;
  } fonts[] = {{"Arial", 10}, {"Courier New", 14}};
  for (const auto& f : fonts) {
    ASSERT_EQ(Cmd(GRIDC_SETFONTNAME, reinterpret_cast<LPARAM>(f.name)), 1);
    ASSERT_EQ(Cmd(GRIDC_SETFONTSIZE, f.size), 1);
    Key(VK_F2);
    HWND editor = GetFocus();
    ASSERT_NE(editor, grid_) << f.name;
    LOGFONTA shown{};
    ASSERT_EQ(GetObjectA(reinterpret_cast<HGDIOBJ>(SendMessageA(editor, WM_GETFONT, 0, 0)), sizeof shown, &shown),
              static_cast<int>(sizeof shown))
        << f.name;
    EXPECT_STREQ(shown.lfFaceName, f.name);
    EXPECT_EQ(shown.lfHeight, -static_cast<LONG>(std::lround(f.size * 96 / 72.0))) << f.name;
    Key(VK_ESCAPE);
  }
}

TEST_F(GridWindow, KeysTypedAheadOfTheEditorAreNotLost) {
  // Fast typing queues keys for the window that had the focus when they
  // were read: the cell editor, even after the Enter queued before them
  // has stored its entry.
  SendMessageA(grid_, WM_CHAR, 'o', 0);
  HWND editor = GetFocus();
  ASSERT_TRUE(editor);
  ASSERT_NE(editor, grid_);
  auto post = [&](const std::string& text) {
    for (char c : text) {
      if (c == '\n') {
        PostMessageA(editor, WM_KEYDOWN, VK_RETURN, 0);
        PostMessageA(editor, WM_CHAR, '\r', 0);
      } else {
        PostMessageA(editor, WM_CHAR, static_cast<unsigned char>(c), 0);
      }
    }
  };
  post("ne\ntwo\nthree\n");
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  EXPECT_EQ(Shown(0, 0), "one");
  EXPECT_EQ(Shown(0, 1), "two");
  EXPECT_EQ(Shown(0, 2), "three");
  GridPositionBlock b{};
  Cmd(GRIDC_GETSELCELL, reinterpret_cast<LPARAM>(&b));
  EXPECT_EQ(b.words[8], 3);
}

TEST_F(GridWindow, BadEntriesAreRefusedWithAMessageAndChangeNothing) {
  GoTo(0, 0);
  Type("7");
  Select(0, 0, 0, 5);
  Cmd(GRIDC_MAKENUMERIC);
  GoTo(0, 0);
  Type("seven");
  ASSERT_EQ(driver_.boxes().size(), 1u);
  EXPECT_EQ(driver_.boxes()[0].text, "\"seven\" is not a number.");
  EXPECT_EQ(GridCellDouble(Cell(0, 0)), 7);  // unchanged, the editor still open
  Key(VK_ESCAPE);
  Select(1, 0, 1, 0);
  Cmd(GRIDC_MAKEDATE, 1);
  GoTo(1, 0);
  Type("13/45/2001");
  ASSERT_EQ(driver_.boxes().size(), 2u);
  EXPECT_EQ(driver_.boxes()[1].text, "\"13/45/2001\" is not a date or time.");
  Key(VK_ESCAPE);
  EXPECT_EQ(GridCellType(Cell(1, 0)), GRIDCELL_EMPTY);
  // A protected cell takes nothing.
  GridWriteProtectRegion(data_, 3, 0, 3, 0, TRUE);
  GoTo(3, 0);
  Type("1");
  EXPECT_EQ(driver_.boxes().back().text, "This cell is protected.");
  Key(VK_ESCAPE);
  EXPECT_EQ(GridCellType(Cell(3, 0)), GRIDCELL_EMPTY);
  // Nor is it cut: the cells stay, and so does what the clipboard held.
  GridWriteNumbers(data_, 3, 1, 1, std::vector<double>{4}.data());
  GridWriteProtectRegion(data_, 3, 1, 3, 1, TRUE);
  platform::SetClipboardText("kept");
  Select(2, 1, 3, 1);
  EXPECT_EQ(Cmd(GRIDC_CUT), 0);
  EXPECT_EQ(driver_.boxes().back().text, "Some of these cells are protected.");
  EXPECT_STREQ(platform::GetClipboardText(), "kept");
  EXPECT_EQ(GridCellDouble(Cell(3, 1)), 4);
}

TEST_F(GridWindow, UndoAndRedoEveryChangeWithItsText) {
  Type("1");
  Type("2");
  Cmd(GRIDC_SETUNDOTEXT, reinterpret_cast<LPARAM>("Clearing Cells"));
  Select(0, 0, 0, 1);
  Cmd(GRIDC_CLEAR);
  char text[128];
  EXPECT_TRUE(GridCanUndo(grid_, 0));
  GridGetUndoText(grid_, text, sizeof text);
  EXPECT_STREQ(text, "Clearing Cells");
  EXPECT_EQ(Cmd(GRIDC_UNDO, 0), 1);
  EXPECT_EQ(GridCellDouble(Cell(0, 1)), 2);
  EXPECT_TRUE(GridCanRedo(grid_, 0));
  GridGetRedoText(grid_, text, sizeof text);
  EXPECT_STREQ(text, "Clearing Cells");
  Cmd(GRIDC_UNDO, 1);  // further back: the second value goes
  EXPECT_EQ(GridCellType(Cell(0, 1)), GRIDCELL_EMPTY);
  GridGetUndoText(grid_, text, sizeof text);
  EXPECT_STREQ(text, "Inserting Values");
  Cmd(GRIDC_UNDO, 2);  // and forward again twice
  Cmd(GRIDC_UNDO, 2);
  EXPECT_EQ(GridCellType(Cell(0, 0)), GRIDCELL_EMPTY);
  EXPECT_FALSE(GridCanRedo(grid_, 0));
  // Inserting and deleting cells are undone as shifts.
  GoTo(0, 0);
  Type("10");
  Type("20");
  Select(0, 0, 0, 0);
  driver_.Dialog("Delete Cells").Check(GRIDDLG_SHIFT_VERTICAL, true).Press(IDOK);
  Cmd(GRIDC_DELETECELLS, 0);
  EXPECT_EQ(GridCellDouble(Cell(0, 0)), 20);
  Cmd(GRIDC_UNDO, 0);
  EXPECT_EQ(GridCellDouble(Cell(0, 0)), 10);
  EXPECT_EQ(GridCellDouble(Cell(0, 1)), 20);
  Cmd(GRIDC_UNDO, 2);
  EXPECT_EQ(GridCellDouble(Cell(0, 0)), 20);
  EXPECT_EQ(GridGetColumnLength(data_, 0), 1);
  // Whole columns and rows deleted come back with their titles on undo, and
  // go again on redo.
  ASSERT_EQ(GridSetColumnTitle(data_, 2, "Dose"), GRID_OK);
  ASSERT_EQ(GridSetRowTitle(data_, 3, "Day 4"), GRID_OK);
  char title[GRID_TITLE_CHARS];
  for (bool rows : {false, true}) {
    if (rows) Select(0, 3, GRID_MAX_COLUMNS - 1, 3);
    else Select(2, 0, 2, GRID_MAX_ROWS - 1);
    driver_.Dialog("Delete Cells").Press(IDOK);
    ASSERT_EQ(Cmd(GRIDC_DELETECELLS, 0), 1);
    auto titled = [&] { return rows ? GridGetRowTitle(data_, 3, title) : GridGetColumnTitle(data_, 2, title); };
    EXPECT_FALSE(titled());
    Cmd(GRIDC_UNDO, 1);
    ASSERT_TRUE(titled()) << rows;
    EXPECT_STREQ(title, rows ? "Day 4" : "Dose");
    Cmd(GRIDC_UNDO, 2);
    EXPECT_FALSE(titled());
    Cmd(GRIDC_UNDO, 1);
  }
}

// Work done on the grid outside its undo (a transform writing cells through
// the data handle) is announced with an undo text of 0: Undo and Redo must
// not reach past it, or they would put back cells over its results. An
// empty text only names the next step.
TEST_F(GridWindow, AnUndoTextOfZeroEndsWhatUndoAndRedoCanReach) {
  Type("1");
  Type("2");
  Cmd(GRIDC_UNDO, 0);  // a step to redo ("2"), and one left to undo ("1")
  ASSERT_TRUE(GridCanRedo(grid_, 0));
  Cmd(GRIDC_SETUNDOTEXT, reinterpret_cast<LPARAM>(""));
  EXPECT_TRUE(GridCanRedo(grid_, 0));
  Cmd(GRIDC_SETUNDOTEXT, 0);
  const double transformed = 7;
  ASSERT_EQ(GridWriteNumbers(data_, 0, 0, 1, &transformed), GRID_OK);
  EXPECT_FALSE(GridCanUndo(grid_, 0));
  EXPECT_FALSE(GridCanRedo(grid_, 0));
  char text[128] = "x";
  EXPECT_EQ(GridGetUndoText(grid_, text, sizeof text), 0);
  EXPECT_STREQ(text, "");
  for (LPARAM how : {0, 1, 2}) EXPECT_EQ(Cmd(GRIDC_UNDO, how), 0) << how;
  EXPECT_EQ(GridCellDouble(Cell(0, 0)), 7);
  EXPECT_EQ(GridCellType(Cell(0, 1)), GRIDCELL_EMPTY);
  // Edits after it are undone as before.
  GoTo(0, 0);
  Type("3");
  EXPECT_EQ(Cmd(GRIDC_UNDO, 0), 1);
  EXPECT_EQ(GridCellDouble(Cell(0, 0)), 7);
  EXPECT_FALSE(GridCanUndo(grid_, 0));
}

// Cells inserted through the data handle inside an undo step push values
// past the last used row (column); undo takes those away again.
TEST_F(GridWindow, UndoOfAnInsertThroughTheDataHandleClearsThePushedCells) {
  const std::vector<double> v = {1, 2, 3};
  for (bool down : {true, false}) {
    SCOPED_TRACE(down ? "down" : "right");
    GridClearCells(data_, 0, 0, 3);
    GridClearCells(data_, 1, 0, 3);
    GridClearCells(data_, 2, 0, 3);
    if (down) GridWriteNumbers(data_, 0, 0, 3, v.data());
    else
      for (LONG c = 0; c < 3; ++c) GridWriteNumbers(data_, c, 0, 1, &v[c]);
    ASSERT_EQ(GridBeginUndoStep(grid_, "Importing"), GRID_OK);
    ASSERT_EQ(down ? GridInsertRange(data_, 0, 1, 0, 2, TRUE) : GridInsertRange(data_, 1, 0, 2, 0, FALSE), GRID_OK);
    ASSERT_EQ(GridEndUndoStep(grid_), GRID_OK);
    Cmd(GRIDC_UNDO, 0);
    EXPECT_EQ(GridGetLastRow(data_), down ? 2 : 0);
    EXPECT_EQ(GridGetLastColumn(data_), down ? 0 : 2);
    for (LONG i = 0; i < 3; ++i) EXPECT_EQ(GridCellDouble(down ? Cell(0, i) : Cell(i, 0)), v[i]) << i;
  }
}

TEST_F(GridWindow, AMillionCellChangeKeepsOnlyTheCellsItChanged) {
  std::vector<double> v(1000000, 2.5);
  ASSERT_EQ(GridWriteNumbers(data_, 0, 0, static_cast<LONG>(v.size()), v.data()), GRID_OK);
  Select(0, 0, 3, 999999);  // four columns, one of them used
  Cmd(GRIDC_CLEAR);
  EXPECT_EQ(GridGetColumnLength(data_, 0), 0);
  Cmd(GRIDC_UNDO, 0);
  std::vector<double> back(v.size());
  GridReadNumbers(data_, 0, 0, static_cast<LONG>(back.size()), back.data());
  EXPECT_EQ(back, v);
}

// The menu keys pass through the grid (and its cell editor) to the frame's
// menu bar: F10, and Alt pressed and let go alone.
TEST_F(GridWindow, MenuKeysReachTheFramesMenuBar) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "GridTestFrame";
  RegisterClassA(&wc);
  HWND frame = CreateWindowExA(0, "GridTestFrame", "Frame", WS_OVERLAPPEDWINDOW, 0, 0, 500, 400, nullptr, nullptr,
                               nullptr, nullptr);
  ASSERT_TRUE(frame);
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu();
  AppendMenuA(file, MF_STRING, 100, "&New");
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
  SetMenu(frame, bar);
  HWND grid = GridCreateWindow(nullptr, nullptr, 0, 0, 400, 300, frame, 0);
  ASSERT_TRUE(grid);
  SendMessageA(grid, WM_CHAR, '7', 0);  // the cell editor opens
  HWND editor = GetWindow(grid, GW_CHILD);
  ASSERT_TRUE(editor);
  for (HWND to : {grid, editor}) {
    size_t opened = driver_.popupMenus().size();
    SendMessageA(to, WM_SYSKEYDOWN, VK_F10, 0);
    SendMessageA(to, WM_SYSKEYUP, VK_F10, 0);
    SendMessageA(to, WM_SYSKEYDOWN, VK_MENU, LPARAM{1} << 29);
    SendMessageA(to, WM_SYSKEYUP, VK_MENU, 0);
    ASSERT_EQ(driver_.popupMenus().size(), opened + 2);
    EXPECT_EQ(driver_.popupMenus().back().menu, file);
  }
  DestroyWindow(frame);
}

TEST_F(GridWindow, KeysAndMouseSelect) {
  Key(kVkRight, 2);
  Key(kVkDown, 3);
  platform::SetKeyState(VK_SHIFT, true);
  Key(kVkRight);
  Key(kVkDown, 2);
  platform::SetKeyState(VK_SHIFT, false);
  GridPositionBlock a{}, b{};
  Cmd(GRIDC_GETCORNER1, reinterpret_cast<LPARAM>(&a));
  Cmd(GRIDC_GETCORNER2, reinterpret_cast<LPARAM>(&b));
  EXPECT_EQ((std::vector<LONG>{a.words[7], a.words[8], b.words[7], b.words[8]}), (std::vector<LONG>{2, 3, 3, 5}));
  Key(kVkLeft, 5);  // stops at the first column
  Cmd(GRIDC_GETSELCELL, reinterpret_cast<LPARAM>(&a));
  EXPECT_EQ(a.words[7], 0);
  // A click on the second column's header selects the whole column; a drag
  // over the cells selects them.
  SendMessageA(grid_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(kColumn2X, 5));
  Cmd(GRIDC_GETCORNER1, reinterpret_cast<LPARAM>(&a));
  Cmd(GRIDC_GETCORNER2, reinterpret_cast<LPARAM>(&b));
  EXPECT_EQ((std::vector<LONG>{a.words[7], a.words[8], b.words[7], b.words[8]}),
            (std::vector<LONG>{1, 0, 1, GRID_MAX_ROWS - 1}));
  SendMessageA(grid_, WM_LBUTTONUP, 0, 0);
  SendMessageA(grid_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(60, 25));        // cell (0, 0)
  SendMessageA(grid_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(kColumn2X, 60));  // cell (1, 2)
  SendMessageA(grid_, WM_LBUTTONUP, 0, 0);
  Cmd(GRIDC_GETCORNER2, reinterpret_cast<LPARAM>(&b));
  EXPECT_EQ(b.words[7], 1);
  EXPECT_EQ(b.words[8], 2);
  // Page Down moves by a screen and scrolls; the cursor follows.
  GoTo(0, 0);
  Key(kVkNext);
  Cmd(GRIDC_GETSELCELL, reinterpret_cast<LPARAM>(&a));
  EXPECT_GT(a.words[8], 5);
  // Whole rows extended down by a page scroll down and keep the first
  // columns in view (their end is the last column); whole columns extended
  // right keep the first rows.
  GoTo(0, 0);
  SendMessageA(grid_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, kColumnHeaderHeightForTests + 5));  // row 1's header
  SendMessageA(grid_, WM_LBUTTONUP, 0, MAKELPARAM(10, kColumnHeaderHeightForTests + 5));
  platform::SetKeyState(VK_SHIFT, true);
  Key(kVkNext);
  platform::SetKeyState(VK_SHIFT, false);
  Cmd(GRIDC_GETCORNER2, reinterpret_cast<LPARAM>(&b));
  EXPECT_EQ(b.words[7], GRID_MAX_COLUMNS - 1);
  EXPECT_GT(b.words[8], 5);
  UpdateWindow(grid_);
  EXPECT_EQ(GetScrollPos(grid_, SB_HORZ), 0);
  EXPECT_GT(GetScrollPos(grid_, SB_VERT), 0);
  GoTo(0, 0);
  SendMessageA(grid_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(kColumn2X, 5));  // column 2's header
  SendMessageA(grid_, WM_LBUTTONUP, 0, MAKELPARAM(kColumn2X, 5));
  platform::SetKeyState(VK_SHIFT, true);
  Key(kVkRight, 3);
  platform::SetKeyState(VK_SHIFT, false);
  Cmd(GRIDC_GETCORNER2, reinterpret_cast<LPARAM>(&b));
  EXPECT_EQ((std::vector<LONG>{b.words[7], b.words[8]}), (std::vector<LONG>{4, GRID_MAX_ROWS - 1}));
  UpdateWindow(grid_);
  EXPECT_EQ(GetScrollPos(grid_, SB_VERT), 0);
}

// A spreadsheet's date serial shows as a number, and other programs get it
// with every digit.
TEST_F(GridWindow, CopiedDateSerialsKeepEveryDigit) {
  GridCell serial = GridCellOfNumber(44562.123456789);
  serial.bytes[GRIDCELL_OFS_MARK] = GRIDMARK_DATE;
  ASSERT_EQ(GridWriteCells(data_, &serial, 0, 0, 1, 0), GRID_OK);
  Select(0, 0, 0, 0);
  Cmd(GRIDC_COPY);
  EXPECT_STREQ(platform::GetClipboardText(), "44562.123456789\r\n");
}

TEST_F(GridWindow, ClipboardCarriesCellsAndTabSeparatedText) {
  Type("1.25");
  Type("x");
  GoTo(1, 0);
  Type("0.1");
  Select(0, 0, 1, 1);
  Cmd(GRIDC_COPY);
  EXPECT_STREQ(platform::GetClipboardText(), "1.25\t0.1\r\nx\t\r\n");
  // Into another worksheet, transposed, in our own format: bit-exact.
  HWND other = GridCreateWindow(nullptr, nullptr, 0, 0, 300, 200, nullptr, 0);
  GRIDDATA od = static_cast<GRIDDATA>(SendMessageA(other, GRID_MESSAGE, GRIDC_GETDATA, 0));
  GridPositionBlock p{};
  p.words[1] = 2, p.words[2] = 3;
  SendMessageA(other, GRID_MESSAGE, GRIDC_SETCURSOR, reinterpret_cast<LPARAM>(&p));
  EXPECT_EQ(SendMessageA(other, GRID_MESSAGE, GRIDC_PASTE, 1), 1);
  GridCell c[2] = {};
  c[0].bytes[15] = c[1].bytes[15] = GRIDCELL_EMPTY;
  GridReadCells(od, c, 2, 3, 2, 0);
  EXPECT_EQ(GridCellDouble(c[0]), 1.25);
  EXPECT_EQ(GridCellDouble(c[1]), 0.1);
  GridReadCells(od, c, 3, 3, 1, 0);
  EXPECT_EQ(GridCellType(c[0]), 1);
  GridDestroyWindow(other);
  // Plain text from elsewhere is read as typing would.
  platform::SetClipboardText("5\tfive\r\n--\t6/1/2020\r\n");
  GoTo(4, 0);
  EXPECT_EQ(Cmd(GRIDC_CANPASTE), 1);
  Cmd(GRIDC_PASTE, 0);
  EXPECT_EQ(GridCellDouble(Cell(4, 0)), 5);
  EXPECT_EQ(Shown(5, 0), "five");
  EXPECT_EQ(GridCellType(Cell(4, 1)), GRIDCELL_MISSING);
  EXPECT_EQ(GridCellType(Cell(5, 1)), GRIDCELL_DATETIME);
  // A text cell takes a pasted field as typing would: "007" stays a text
  // (not the number 7); a field a number cell refuses stays a text.
  Select(6, 0, 6, 1);
  Cmd(GRIDC_MAKETEXT);
  Select(7, 1, 7, 1);
  Cmd(GRIDC_MAKENUMERIC);
  platform::SetClipboardText("007\t12\r\n8\tn/a\r\n");
  GoTo(6, 0);
  Cmd(GRIDC_PASTE, 0);
  EXPECT_EQ(GridCellType(Cell(6, 0)), 3);
  EXPECT_EQ(Shown(6, 0), "007");
  EXPECT_EQ(GridCellDouble(Cell(7, 0)), 12);
  EXPECT_EQ(Shown(6, 1), "8");
  EXPECT_EQ(GridCellType(Cell(6, 1)), 1);
  EXPECT_EQ(Shown(7, 1), "n/a");
  // Transposed, each field goes by the kind of the cell it lands in.
  GoTo(6, 0);
  Cmd(GRIDC_PASTE, 1);
  EXPECT_EQ(Shown(6, 0), "007");
  EXPECT_EQ(Shown(6, 1), "12");
  EXPECT_EQ(GridCellType(Cell(6, 1)), 2);
  EXPECT_EQ(GridCellDouble(Cell(7, 0)), 8);
  // A number past the doubles is kept as the text it is (the cell does not
  // stay empty).
  platform::SetClipboardText("1e999\r\n");
  GoTo(8, 0);
  Cmd(GRIDC_PASTE, 0);
  EXPECT_EQ(Shown(8, 0), "1e999");
  // Copying changes nothing to undo, nor does a cancelled Sort: the name the
  // program gives them does not go to the next change.
  Cmd(GRIDC_SETUNDOTEXT, reinterpret_cast<LPARAM>("Copying Cells"));
  Cmd(GRIDC_COPY);
  Cmd(GRIDC_SETUNDOTEXT, reinterpret_cast<LPARAM>("Sorting Cells"));
  driver_.Dialog("Sort Selection").Press(IDCANCEL);
  GridCommandBlock sort{};
  sort.words[0] = 52;
  sort.words[3] = 0x0D000000 + GRIDC_SORT;
  EXPECT_EQ(Cmd(GRIDC_SORT, reinterpret_cast<LPARAM>(&sort)), 0);
  GoTo(9, 9);
  Type("1");
  char undo[128];
  GridGetUndoText(grid_, undo, sizeof undo);
  EXPECT_STREQ(undo, "Inserting Values");
  // Cut leaves the cells empty and is one undo step.
  Select(4, 0, 5, 1);
  Cmd(GRIDC_CUT);
  EXPECT_EQ(GridCellType(Cell(4, 0)), GRIDCELL_EMPTY);
  Cmd(GRIDC_UNDO, 0);
  EXPECT_EQ(GridCellDouble(Cell(4, 0)), 5);
}

// Spreadsheets put a cell holding a line end, a tab or a quote on the
// clipboard in quotes, its quotes doubled: it is one cell, and the rows
// after it keep their places. A field that only starts with a quote is
// taken as it stands; a text starting with a quote is copied in quotes.
TEST_F(GridWindow, QuotedFieldsOfPastedTextAreOneCell) {
  platform::SetClipboardText(
      "Name\tValue\r\n\"multi\nline\"\t3\r\n\"say \"\"hi\"\"\tthere\"\t4\r\n\"open only\t5\r\n\"a\" b\t6\r\n");
  GoTo(0, 0);
  ASSERT_EQ(Cmd(GRIDC_PASTE, 0), 1);
  EXPECT_EQ(GridGetLastRow(data_), 4);
  const std::pair<std::string, double> rows[] = {
      {"multi\nline", 3}, {"say \"hi\"\tthere", 4}, {"\"open only", 5}, {"\"a\" b", 6}};
  for (LONG r = 1; r <= 4; ++r) {
    EXPECT_EQ(GridEditText(Cell(0, r), nullptr, GridDisplayDefaults{}), rows[r - 1].first) << r;
    EXPECT_EQ(GridCellDouble(Cell(1, r)), rows[r - 1].second) << r;
  }
  Select(0, 4, 1, 4);
  Cmd(GRIDC_COPY);
  EXPECT_STREQ(platform::GetClipboardText(), "\"\"\"a\"\" b\"\t6\r\n");
  // Quotes only delimit: quoted numbers are numbers, as in imported files.
  platform::SetClipboardText("\"1\"\t\"2.5\"\r\n");
  GoTo(3, 0);
  ASSERT_EQ(Cmd(GRIDC_PASTE, 0), 1);
  EXPECT_EQ(GridCellToNumber(Cell(3, 0)), 1.0);
  EXPECT_EQ(GridCellDouble(Cell(4, 0)), 2.5);
}

// In insertion mode pasted cells push the cells below them down, as typed
// and imported values do; one undo takes the whole paste back.
TEST_F(GridWindow, PastingInInsertionModePushesCellsDown) {
  Type("1");
  Type("2");
  Type("3");
  GoTo(1, 0);
  Type("10");
  Cmd(GRIDC_SETINSERTMODE, 1);
  auto column = [&](LONG col) {
    std::string s;
    for (LONG row = 0; row < GridGetColumnLength(data_, col); ++row) s += Shown(col, row) + ";";
    return s;
  };
  struct Case {
    bool ownFormat;
    const char* first;
    const char* second;
  } cases[] = {{false, "1;a;c;2;3;", "10;b;d;"}, {true, "1;1;2;3;", "10;10;"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ownFormat ? "cells" : "text");
    if (c.ownFormat) {
      Select(0, 0, 1, 0);
      Cmd(GRIDC_COPY);
    } else {
      platform::SetClipboardText("a\tb\r\nc\td\r\n");
    }
    GoTo(0, 1);
    ASSERT_EQ(Cmd(GRIDC_PASTE, 0), 1);
    EXPECT_EQ(column(0), c.first);
    EXPECT_EQ(column(1), c.second);
    Cmd(GRIDC_UNDO, 0);
    EXPECT_EQ(column(0), "1;2;3;");
    EXPECT_EQ(column(1), "10;");
    Cmd(GRIDC_UNDO, 0);  // redo
    EXPECT_EQ(column(0), c.first);
    Cmd(GRIDC_UNDO, 1);
    EXPECT_EQ(column(0), "1;2;3;");
  }
}

// A block in our clipboard format may come from another program: one that
// does not hold together is refused with a message and changes nothing (not
// even through the plain text put beside it).
TEST_F(GridWindow, MalformedCellBlocksOnTheClipboardAreRefused) {
  auto record = [](BYTE type, const void* bytes, size_t n, WORD flags = 0, DWORD size = 0) {
    GridCell c{};
    std::memcpy(c.bytes, bytes, n);
    c.bytes[GRIDCELL_OFS_TYPE] = type;
    if (type == GRIDCELL_HEAPTEXT) GridCellSetFlags(c, flags), GridCellSetTextSize(c, size);
    return std::string(reinterpret_cast<const char*>(c.bytes), sizeof c.bytes);
  };
  auto block = [](const std::string& cells, uint32_t cols = 1, uint32_t rows = 1) {
    std::string b = "VWC1";
    b.append(reinterpret_cast<const char*>(&cols), 4).append(reinterpret_cast<const char*>(&rows), 4);
    return b + cells;
  };
  auto padded = [](std::string text) { return text.append((16 - text.size() % 16) % 16, '\0'); };
  const char abc[] = "abc";
  const char16_t wide[] = u"ab";
  GridCell date{};
  const double serial = 40000;
  ASSERT_EQ(GridSerialToDate(&date, &serial), GRID_OK);
  std::string badDate = record(GRIDCELL_DATETIME, date.bytes, 10);
  badDate[2] = 13;  // month 13
  const struct {
    const char* what;
    std::string bytes;
    bool good;
  } cases[] = {
      {"text", block(record(GRIDCELL_HEAPTEXT, "", 0, GRIDTEXT_PACKED, 4) + padded(std::string(abc, 4))), true},
      {"wide text", block(record(GRIDCELL_HEAPTEXT, "", 0, GRIDTEXT_PACKED | GRIDTEXT_WIDE, 6) +
                          padded(std::string(reinterpret_cast<const char*>(wide), 6))), true},
      {"date", block(record(GRIDCELL_DATETIME, date.bytes, 10)), true},
      {"text without its end", block(record(GRIDCELL_HEAPTEXT, "", 0, GRIDTEXT_PACKED, 3) + padded("abc")), false},
      {"wide text of odd size", block(record(GRIDCELL_HEAPTEXT, "", 0, GRIDTEXT_PACKED | GRIDTEXT_WIDE, 5) +
                                      padded(std::string(reinterpret_cast<const char*>(wide), 5))), false},
      {"wide text without its end", block(record(GRIDCELL_HEAPTEXT, "", 0, GRIDTEXT_PACKED | GRIDTEXT_WIDE, 4) +
                                          padded(std::string(reinterpret_cast<const char*>(wide), 4))), false},
      {"text past the block", block(record(GRIDCELL_HEAPTEXT, "", 0, GRIDTEXT_PACKED, 40) + padded(std::string(abc, 4))), false},
      {"unknown type", block(record(19, "", 0)), false},
      {"month 13", block(badDate), false},
      {"more cells than bytes", block(record(GRIDCELL_DOUBLE, &serial, 8), 1, 2), false},
  };
  const UINT format = RegisterClipboardFormatA("Vennora Worksheet Cells");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GoTo(0, 0);
    Type("5");
    ASSERT_TRUE(OpenClipboard(grid_));
    EmptyClipboard();
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, c.bytes.size());
    std::memcpy(GlobalLock(h), c.bytes.data(), c.bytes.size());
    GlobalUnlock(h);
    SetClipboardData(format, h);
    HGLOBAL t = GlobalAlloc(GMEM_MOVEABLE, 3);
    std::memcpy(GlobalLock(t), "9\n", 3);
    GlobalUnlock(t);
    SetClipboardData(CF_TEXT, t);
    CloseClipboard();
    const size_t boxes = driver_.boxes().size();
    GoTo(0, 0);
    EXPECT_EQ(Cmd(GRIDC_PASTE, 0), c.good ? 1 : 0);
    if (c.good) {
      EXPECT_EQ(driver_.boxes().size(), boxes);
      EXPECT_NE(Shown(0, 0), "5");
      continue;
    }
    ASSERT_EQ(driver_.boxes().size(), boxes + 1);
    EXPECT_EQ(driver_.boxes().back().text, "The cells on the clipboard are damaged; nothing was pasted.");
    EXPECT_EQ(GridCellDouble(Cell(0, 0)), 5);
    char undo[128];
    GridGetUndoText(grid_, undo, sizeof undo);
    EXPECT_STREQ(undo, "Inserting Values");
  }
}

std::vector<std::string> gNotices;
LRESULT RecordNotice(HWND, HWND frame, UINT code, LPARAM param, void* data) {
  std::string s = std::to_string(code) + "/" + std::to_string(param);
  if (code == GRIDN_CELLENTRY) {
    auto* n = static_cast<GridCellNotice*>(data);
    s += " " + std::to_string(n->column) + "," + std::to_string(n->row);
  }
  if (code == GRIDN_DELETECELLS || code == GRIDN_OPENPAGES || code == GRIDN_CLOSEPAGES) {
    auto* n = static_cast<GridBlockNotice*>(data);
    s += " " + std::to_string(n->left) + "," + std::to_string(n->bottom) + "," + std::to_string(n->direction);
  }
  gNotices.push_back(s);
  return 0;
}

TEST_F(GridWindow, NotificationsTellEditsAndActions) {
  GridNotifyBlock block{nullptr, 0, &RecordNotice, this, 0};
  Cmd(GRIDC_SETNOTIFY, reinterpret_cast<LPARAM>(&block));
  GridNotifyBlock back{};
  Cmd(GRIDC_GETNOTIFY, reinterpret_cast<LPARAM>(&back));
  EXPECT_EQ(back.owner, this);
  gNotices.clear();
  GoTo(1, 2);
  Type("5");
  Select(1, 2, 1, 2);
  Cmd(GRIDC_CUT);
  driver_.Dialog("Delete Cells").Check(GRIDDLG_SHIFT_VERTICAL, true).Press(IDOK);
  Cmd(GRIDC_DELETECELLS);
  // The graph pages are open while the cells move.
  EXPECT_EQ(gNotices, (std::vector<std::string>{"3404/0", "3399/0 1,2", "3413/0", "3342/211", "3408/0 1,2,1",
                                                "3418/0 1,2,1", "3419/0 1,2,1"}));
}

TEST_F(GridWindow, TheGridsDialogsAreWindowsFilledFromTheGrid) {
  GoTo(2, 4);
  std::string column, row;
  driver_.Dialog("Go To")
      .Call([&](HWND d) {
        char t[32] = {};
        GetDlgItemTextA(d, GRIDDLG_GOTO_COLUMN, t, sizeof t);
        column = t;
        GetDlgItemTextA(d, GRIDDLG_GOTO_ROW, t, sizeof t);
        row = t;
      })
      .Press(IDCANCEL);
  EXPECT_EQ(Cmd(GRIDC_GOTO), 0);
  EXPECT_EQ(column, "3");
  EXPECT_EQ(row, "5");
  // A field that takes the focus, first or by Tab, has its text selected:
  // typing replaces the number shown.
  std::vector<std::string> typed;
  driver_.Dialog("Go To")
      .Call([&](HWND d) {
        for (int field = 0; field < 2; ++field) {
          if (field) SendMessageA(d, WM_NEXTDLGCTL, 0, 0);
          HWND edit = GetFocus();
          SendMessageA(edit, WM_CHAR, '7', 0);
          char t[32] = {};
          GetWindowTextA(edit, t, sizeof t);
          typed.push_back(t);
        }
      })
      .Press(IDCANCEL);
  Cmd(GRIDC_GOTO);
  EXPECT_EQ(typed, (std::vector<std::string>{"7", "7"}));
  // Whole columns selected: the dialog offers the entire column, with the
  // focus on it; Cancel changes nothing.
  GoTo(1, 0);
  Type("8");
  Select(1, 0, 1, GRID_MAX_ROWS - 1);
  std::vector<UINT> checks;
  int focused = 0;
  driver_.Dialog("Insert Cells")
      .Call([&](HWND d) {
        for (int id : {GRIDDLG_SHIFT_VERTICAL, GRIDDLG_SHIFT_HORIZONTAL, GRIDDLG_SHIFT_ROWS, GRIDDLG_SHIFT_COLUMNS})
          checks.push_back(IsDlgButtonChecked(d, id));
        focused = GetDlgCtrlID(GetFocus());
      })
      .Press(IDCANCEL);
  EXPECT_EQ(Cmd(GRIDC_INSERTCELLS), 0);
  EXPECT_EQ(checks, (std::vector<UINT>{0, 0, 0, 1}));
  EXPECT_EQ(focused, GRIDDLG_SHIFT_COLUMNS);
  EXPECT_EQ(Shown(1, 0), "8");
  // The sort dialog starts at the current column, ascending.
  std::string key;
  UINT descending = 2;
  GoTo(1, 0);
  driver_.Dialog("Sort Selection")
      .Call([&](HWND d) {
        char t[32] = {};
        GetDlgItemTextA(d, GRIDDLG_SORT_KEY, t, sizeof t);
        key = t;
        descending = IsDlgButtonChecked(d, GRIDDLG_SORT_DESCENDING);
      })
      .Press(IDCANCEL);
  EXPECT_EQ(Cmd(GRIDC_SORT), 0);
  EXPECT_EQ(key, "2");
  EXPECT_EQ(descending, 0u);
}

TEST_F(GridWindow, GoToAndTitlesThroughTheGridsDialogs) {
  driver_.Dialog("Go To").Set(GRIDDLG_GOTO_COLUMN, "3").Set(GRIDDLG_GOTO_ROW, "500").Press(IDOK);
  EXPECT_EQ(Cmd(GRIDC_GOTO), 1);
  GridPositionBlock b{};
  Cmd(GRIDC_GETSELCELL, reinterpret_cast<LPARAM>(&b));
  EXPECT_EQ(b.words[7], 2);
  EXPECT_EQ(b.words[8], 499);
  // Refused: not a number, outside the worksheet, or past what a number of
  // rows can be (not taken as another, smaller one).
  const std::pair<const char*, const char*> refused[] = {{"x", "0"}, {"1", "4294967297"}, {"4294967299", "1"}};
  for (const auto& [column, row] : refused) {
    driver_.Dialog("Go To").Set(GRIDDLG_GOTO_COLUMN, column).Set(GRIDDLG_GOTO_ROW, row).Press(IDOK);
    EXPECT_EQ(Cmd(GRIDC_GOTO), 0) << column << " " << row;
    EXPECT_EQ(driver_.boxes().back().text, "Type a column and a row inside the worksheet.");
    Cmd(GRIDC_GETSELCELL, reinterpret_cast<LPARAM>(&b));
    EXPECT_EQ(b.words[7], 2);  // unchanged
    EXPECT_EQ(b.words[8], 499);
  }
  driver_.Dialog("Column and Row Titles").Set(GRIDDLG_TITLE_COLUMN, "Time").Set(GRIDDLG_TITLE_ROW, "").Press(IDOK);
  EXPECT_EQ(Cmd(GRIDC_TITLES), 1);
  char title[GRID_TITLE_CHARS];
  ASSERT_TRUE(GridGetColumnTitle(data_, 2, title));
  EXPECT_STREQ(title, "Time");
  // The titles are one undo step of their own, under the name the program
  // gives it: undo takes back the titles alone.
  char undo[128];
  GridGetUndoText(grid_, undo, sizeof undo);
  EXPECT_STREQ(undo, "Column or Row Titles");
  Cmd(GRIDC_UNDO, 1);
  EXPECT_FALSE(GridGetColumnTitle(data_, 2, title));
  Cmd(GRIDC_UNDO, 2);
  ASSERT_TRUE(GridGetColumnTitle(data_, 2, title));
  EXPECT_STREQ(title, "Time");
  GoTo(3, 0);
  driver_.Dialog("Column and Row Titles").Set(GRIDDLG_TITLE_COLUMN, "time").Set(GRIDDLG_TITLE_ROW, "").Press(IDOK);
  EXPECT_EQ(Cmd(GRIDC_TITLES), 0);  // names are unique without regard to case
  EXPECT_FALSE(GridGetColumnTitle(data_, 3, title));
}

// A title set through the data handle (a table over the worksheet, a
// macro) changes the worksheet as the dialog does: the grid is marked
// changed and repaints, once per real change; a title set to what it was,
// or refused, changes nothing.
TEST_F(GridWindow, TitlesSetThroughTheDataMarkTheWorksheetChanged) {
  const struct {
    bool row;
    LONG index;
    const char* title;
    LONG status;
    bool changes;
  } cases[] = {
      {false, 2, "Dose", GRID_OK, true},  {false, 2, "Dose", GRID_OK, false}, {true, 3, "Day 4", GRID_OK, true},
      {true, 5, "day 4", GRID_E_TITLEUSED, false}, {false, 2, "", GRID_OK, true}, {false, 2, "", GRID_OK, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.row ? "row " : "column ") + std::to_string(c.index) + " \"" + c.title + "\"");
    Cmd(GRIDC_SETMODIFIED, 0);
    const DWORD before = GridDataChangeCount(data_);
    EXPECT_EQ((c.row ? GridSetRowTitle : GridSetColumnTitle)(data_, c.index, c.title), c.status);
    EXPECT_EQ(Cmd(GRIDC_ISMODIFIED), c.changes ? 1 : 0);
    EXPECT_EQ(GridDataChangeCount(data_) - before, c.changes ? 1u : 0u);
  }
}

// The change count of a worksheet goes with it: a program open all day
// makes and drops worksheets by the thousand.
TEST_F(GridWindow, AWorksheetsChangeCountGoesWithIt) {
  Type("5");
  ASSERT_GT(GridDataChangeCount(data_), 0u);
  ASSERT_TRUE(GridDestroyWindow(grid_));
  EXPECT_EQ(GridDataChangeCount(data_), 0u);
}

TEST(GridFormat, DisplayTextsByNotation) {
  struct Case {
    double value;
    LONG notation, decimals;
    const char* text;
  } cases[] = {
      {1234.5, GRIDNOTE_GENERAL, 6, "1234.5"},
      {1.0 / 3, GRIDNOTE_GENERAL, 4, "0.3333"},
      {-0.0, GRIDNOTE_GENERAL, 4, "0"},
      {1e15, GRIDNOTE_GENERAL, 3, "1E+15"},
      {1.2e-6, GRIDNOTE_GENERAL, 6, "1.2E-06"},  // not 0.000001
      {0.00012345, GRIDNOTE_GENERAL, 6, "1.2345E-04"},
      {1e-6, GRIDNOTE_GENERAL, 6, "0.000001"},
      {0.0005, GRIDNOTE_GENERAL, 6, "0.0005"},
      {0.0012346, GRIDNOTE_GENERAL, 6, "0.001235"},
      {2.5, GRIDNOTE_FIXED, 2, "2.50"},
      {12345.678, GRIDNOTE_EXPONENT, 2, "1.23E+04"},
      {12345.678, GRIDNOTE_EXPONENT | GRIDNOTE_ENGINEERING, 2, "12.35E+03"},
      {0.0000123, GRIDNOTE_EXPWHENNEEDED, 1, "1.2E-05"},
      {12.5, GRIDNOTE_EXPWHENNEEDED, 1, "12.5"},
      {999.9999, GRIDNOTE_EXPONENT | GRIDNOTE_ENGINEERING, 2, "1.00E+03"},
      // Subnormal numbers keep a mantissa from 1 to 1000 too.
      {4.94e-324, GRIDNOTE_EXPONENT | GRIDNOTE_ENGINEERING, 2, "4.94E-324"},
      {1.5e-310, GRIDNOTE_EXPONENT | GRIDNOTE_ENGINEERING, 2, "150.00E-312"},
      {-2.5e-320, GRIDNOTE_EXPWHENNEEDED | GRIDNOTE_ENGINEERING, 1, "-25.0E-321"},
      // and show their own digits, not those of the shortest text that
      // reads as them (-2.5e-320 is stored as -2.49997...e-320).
      {4.94e-324, GRIDNOTE_EXPONENT, 2, "4.94E-324"},
      {-2.5e-320, GRIDNOTE_EXPONENT, 5, "-2.49997E-320"},
      {-2.5e-320, GRIDNOTE_EXPONENT | GRIDNOTE_ENGINEERING, 4, "-24.9997E-321"},
      // A number halfway between two shown ones rounds away from zero, as
      // the number typed reads (2.675 is stored a little below it).
      {2.5, GRIDNOTE_FIXED, 0, "3"},
      {-2.5, GRIDNOTE_FIXED, 0, "-3"},
      {0.5, GRIDNOTE_GENERAL, 0, "1"},
      {0.125, GRIDNOTE_FIXED, 2, "0.13"},
      {2.675, GRIDNOTE_FIXED, 2, "2.68"},
      {1.005, GRIDNOTE_GENERAL, 2, "1.01"},
      {9.995, GRIDNOTE_EXPWHENNEEDED, 2, "10.00"},
      {125, GRIDNOTE_EXPONENT, 1, "1.3E+02"},
      {9.5e-7, GRIDNOTE_EXPONENT, 0, "1E-06"},
      {2500, GRIDNOTE_EXPONENT | GRIDNOTE_ENGINEERING, 0, "3E+03"},
      {0.1, GRIDNOTE_FIXED, 19, "0.1000000000000000000"},
      {-0.4, GRIDNOTE_FIXED, 0, "-0"},
  };
  for (const Case& c : cases) {
    GridDisplayDefaults d;
    d.notation = c.notation;
    d.decimals = c.decimals;
    EXPECT_EQ(GridDisplayText(GridCellOfNumber(c.value), nullptr, d), c.text) << c.value;
  }
  GridCell missing = GridCellOfNumber(0);
  std::memset(missing.bytes, 0xFF, 8);
  missing.bytes[15] = GRIDCELL_MISSING;
  EXPECT_EQ(GridDisplayText(missing, nullptr, {}), "--");
  GridCell fixed = GridCellOfNumber(2.5);
  EXPECT_STREQ(GridFormatCell(nullptr, &fixed, 0, 2, GRIDNOTE_FIXED), "2.50");  // ordinal 92
  GridCell date{};
  ASSERT_TRUE(GridParseEntry("12/31/1999 11:59:30 PM", -1, &date, nullptr));
  EXPECT_EQ(GridFormatDate(date, "MMMM d, yyyy", "h:mm AM/PM"), "December 31, 1999 11:59 PM");
  EXPECT_EQ(GridFormatDate(date, "dddd", ""), "Friday");
  // Text in single quotes stands as itself; two quotes in it are one.
  EXPECT_EQ(GridFormatDate(date, "d 'de' MMMM", "H 'h' mm"), "31 de December 23 h 59");
  EXPECT_EQ(GridFormatDate(date, "", "H 'o''clock'"), "23 o'clock");
  EXPECT_EQ(GridFormatDate(date, "", "HH:mm 'team'"), "23:59 team");
  // Years before 1 AD keep their minus sign in every width; two letters
  // show all the digits of a year of more than two, as that reads back.
  const struct {
    const char* typed;
    const char* yy;
    const char* yyyy;
  } beforeChrist[] = {{"1/1/-4713", "1/1/-4713", "1/1/-4713"}, {"3/15/-0044", "3/15/-44", "3/15/-0044"},
                      {"6/1/-0005", "6/1/-05", "6/1/-0005"}, {"6/1/-0100", "6/1/-100", "6/1/-0100"}};
  // A date written year first (ISO 8601) reads one way only; an impossible
  // one stays a text.
  ASSERT_TRUE(GridParseEntry("2024-01-15", -1, &date, nullptr));
  EXPECT_EQ(GridCellType(date), GRIDCELL_DATETIME);
  EXPECT_EQ(GridFormatDate(date, "M/d/yyyy", ""), "1/15/2024");
  ASSERT_TRUE(GridParseEntry("2024-02-29 13:45", -1, &date, nullptr));
  EXPECT_EQ(GridFormatDate(date, "M/d/yyyy", "H:mm"), "2/29/2024 13:45");
  for (const char* text : {"2023-02-29", "2024-13-01", "20240-01-15", "2024-1-155"}) {
    ASSERT_TRUE(GridParseEntry(text, -1, &date, nullptr)) << text;
    EXPECT_LE(GridCellType(date), GRIDCELL_MAXINLINE) << text;  // a short text
  }
  for (const auto& y : beforeChrist) {
    ASSERT_TRUE(GridParseEntry(y.typed, -1, &date, nullptr)) << y.typed;
    EXPECT_EQ(GridFormatDate(date, "M/d/yy", ""), y.yy);
    EXPECT_EQ(GridFormatDate(date, "M/d/yyyy", ""), y.yyyy);
    GridCell back{};
    ASSERT_TRUE(GridParseEntry(y.yy, -1, &back, nullptr)) << y.yy;
    EXPECT_EQ(std::memcmp(back.bytes, date.bytes, sizeof back.bytes), 0) << y.yy << " reads back";
  }
  // A time typed alone shows as that time (midnight too), a date at midnight
  // as the date.
  GridDisplayDefaults minutes;
  minutes.timePicture = "hh:mm";
  const std::pair<const char*, const char*> typed[] = {
      {"14:30", "14:30"},    {"2:05 PM", "14:05"},    {"6/1/2020", "6/1/20"}, {"6/1/2020 14:30", "6/1/20 14:30"},
      {"0:00", "00:00"},     {"0:00:00", "00:00"},    {"12:00 AM", "00:00"},  {"1/2/2024 0:00", "1/2/24"},
      {"1/1/1930", "1/1/30"}, {"12/31/2029 0:00", "12/31/29"},
      // A year a two-digit year would read as another shows all its digits.
      {"1/1/1900", "1/1/1900"}, {"1/1/1900 0:00", "1/1/1900"}, {"7/4/1776", "7/4/1776"},
      {"12/31/1929", "12/31/1929"}, {"1/1/2030", "1/1/2030"}, {"6/15/0999", "6/15/0999"}};
  for (const auto& [text, shown] : typed) {
    ASSERT_TRUE(GridParseEntry(text, -1, &date, nullptr)) << text;
    EXPECT_EQ(GridDisplayText(date, nullptr, minutes), shown) << text;
    // Only a time alone carries the mark: a date, with or without a time,
    // keeps 0 there.
    EXPECT_EQ(date.bytes[GRIDCELL_OFS_MARK], std::strchr(text, '/') ? 0 : GRIDMARK_TIMEALONE) << text;
  }
  // The editor (F2) and the clipboard's text take a date as displayed only
  // when that reads back as the same value: a two-digit year or a picture
  // without seconds would change it on Enter.
  const std::pair<const char*, const char*> edited[] = {{"3/5/2024", "3/5/24"},
                                                        {"7/4/1776", "7/4/1776"},
                                                        {"12/31/2150 23:59", "12/31/2150 23:59"},
                                                        {"3/5/24 14:05:30.25", "3/5/2024 14:05:30.250"},
                                                        {"0:00", "00:00"},
                                                        {"14:30:15", "14:30:15"},
                                                        {"1/1/0001", "1/1/0001"},
                                                        {"3/15/-0044", "3/15/-44"},
                                                        {"2/29/-0001 12:00", "2/29/-01 12:00"},
                                                        {"6/15/0999 10:00", "6/15/0999 10:00"},
                                                        {"1/1/10000", "1/1/10000"},
                                                        {"12/31/32767 23:59", "12/31/32767 23:59"}};
  for (const auto& [text, editor] : edited) {
    ASSERT_TRUE(GridParseEntry(text, -1, &date, nullptr)) << text;
    EXPECT_EQ(GridCellType(date), GRIDCELL_DATETIME) << text;
    EXPECT_EQ(GridEditText(date, nullptr, minutes), editor) << text;
    GridCell back{};
    ASSERT_TRUE(GridParseEntry(GridEditText(date, nullptr, minutes), -1, &back, nullptr)) << text;
    EXPECT_EQ(std::memcmp(back.bytes, date.bytes, sizeof back.bytes), 0) << text;
  }
  // A number below the smallest double is refused (not kept as 0), as one
  // above the largest is; the smallest ones are kept.
  std::string why;
  EXPECT_FALSE(GridParseEntry("1e-400", -1, &date, &why));
  EXPECT_EQ(why, "\"1e-400\" is too small a number.");
  ASSERT_TRUE(GridParseEntry("4.9e-324", -1, &date, nullptr));
  EXPECT_GT(GridCellDouble(date), 0);
  ASSERT_TRUE(GridParseEntry("0.0e-400", -1, &date, nullptr));
  EXPECT_EQ(GridCellDouble(date), 0);
  // There is no year 0: such a date is refused in a date cell and stays a
  // text elsewhere (a date cell of year 0 could not be read back from file).
  EXPECT_FALSE(GridParseEntry("1/1/0000", GRIDKIND_DATE, &date, nullptr));
  ASSERT_TRUE(GridParseEntry("1/1/0000", -1, &date, nullptr));
  EXPECT_EQ(GridCellType(date), 8);
  // A year takes at most five digits, up to 32767.
  EXPECT_FALSE(GridParseEntry("1/1/32768", GRIDKIND_DATE, &date, nullptr));
  EXPECT_FALSE(GridParseEntry("1/1/100000", GRIDKIND_DATE, &date, nullptr));
  GridStyle timeOnly;
  GridCreateStyle(&timeOnly, -1, -1);
  LONG time = GRIDKIND_TIME;
  GridSetStyleField(&timeOnly, GRIDSTYLE_KIND, 0, &time);
  ASSERT_TRUE(GridParseEntry("3/5/2024 14:05", -1, &date, nullptr));
  EXPECT_EQ(GridEditText(date, &timeOnly, minutes), "3/5/2024 14:05:00");
  // The display serves only when it reads back with the same time-alone
  // mark: the date 1/1/1900 in a Time column and a midnight typed alone in
  // a Date column showing the whole year read back byte for byte.
  GridStyle dateOnly;
  GridCreateStyle(&dateOnly, -1, -1);
  LONG dateKind = GRIDKIND_DATE;
  GridSetStyleField(&dateOnly, GRIDSTYLE_KIND, 0, &dateKind);
  GridSetStyleField(&dateOnly, GRIDSTYLE_DATEPICTURE, 0, "M/d/yyyy");
  const struct {
    const char* typed;
    const GridStyle* style;
    const char* editor;
  } marked[] = {{"1/1/1900", &timeOnly, "1/1/1900"},
                {"0:00", &dateOnly, "00:00:00"},
                {"1/1/1900", &dateOnly, "1/1/1900"},
                {"0:00", &timeOnly, "00:00:00:000"},
                {"1/1/1900 14:30", nullptr, "1/1/1900 14:30:00"}};
  for (const auto& m : marked) {
    ASSERT_TRUE(GridParseEntry(m.typed, -1, &date, nullptr)) << m.typed;
    EXPECT_EQ(GridEditText(date, m.style, GridDisplayDefaults{}), m.editor) << m.typed;
    GridCell back{};
    ASSERT_TRUE(GridParseEntry(GridEditText(date, m.style, GridDisplayDefaults{}), -1, &back, nullptr)) << m.typed;
    EXPECT_EQ(std::memcmp(back.bytes, date.bytes, sizeof back.bytes), 0) << m.typed;
  }
}

TEST_F(GridWindow, StylesOfRangesAndTheirCommonStyle) {
  GridStyle s;
  GridCreateStyle(&s, -1, -1);
  LONG fixed = GRIDNOTE_FIXED, two = 2;
  GridSetStyleField(&s, GRIDSTYLE_NOTATION, 0, &fixed);
  GridSetStyleField(&s, GRIDSTYLE_DECIMALS, 0, &two);
  RECT whole{0, 0, 3, 9}, part{0, 0, 1, 4};
  ASSERT_EQ(GridApplyStyle(data_, &s, &whole), GRID_OK);
  GridCreateStyle(&s, -1, -1);
  LONG four = 4;
  GridSetStyleField(&s, GRIDSTYLE_DECIMALS, 0, &four);
  GridApplyStyle(data_, &s, &part);
  GridStyle got;
  GridGetRangeStyle(data_, &got, &whole);
  EXPECT_EQ(GridStyleMask(got), static_cast<DWORD>(GRIDSTYLE_NOTATION));
  EXPECT_EQ(GridStyleVaryMask(got), static_cast<DWORD>(GRIDSTYLE_DECIMALS));
  GridGetRangeStyle(data_, &got, &part);
  EXPECT_EQ(GridStyleMask(got), static_cast<DWORD>(GRIDSTYLE_NOTATION | GRIDSTYLE_DECIMALS));
  EXPECT_EQ(GridGetStyleField(&got, GRIDSTYLE_DECIMALS, 0, nullptr), 4);
  GridWriteNumbers(data_, 0, 0, 1, std::vector<double>{3.14159}.data());
  GridWriteNumbers(data_, 2, 0, 1, std::vector<double>{3.14159}.data());
  EXPECT_EQ(Shown(0, 0), "3.1416");
  EXPECT_EQ(Shown(2, 0), "3.14");
  EXPECT_EQ(GridSetStyleField(&s, GRIDSTYLE_NOTATION, 0, &four + 0) == GRID_OK, true);
  LONG bad = 5;
  EXPECT_EQ(GridSetStyleField(&s, GRIDSTYLE_NOTATION, 0, &bad), GRID_E_BADARG);
  // Widths and heights: one value, or -1 when they differ.
  EXPECT_EQ(GridSetColumnWidth(grid_, 18, 1, 2), GRID_OK);
  EXPECT_EQ(GridGetColumnWidth(grid_, 1, 2), 18);
  EXPECT_EQ(GridGetColumnWidth(grid_, 0, 2), -1);
  EXPECT_EQ(GridSetRowHeight(grid_, 24, 0, 0), GRID_OK);
  EXPECT_EQ(GridGetRowHeight(grid_, 0, 0), 24);
  EXPECT_EQ(GridGetRowHeight(grid_, 1, 5), 14);
  EXPECT_EQ(GridSetColumnWidth(grid_, 0, 1, 1), GRID_E_BADARG);
  Cmd(GRIDC_UNDO, 0);  // the height goes back
  EXPECT_EQ(GridGetRowHeight(grid_, 0, 0), 14);
}

TEST_F(GridWindow, StylesAndWidthsMoveWithInsertedAndDeletedColumnsAndRows) {
  // Column 1 in fixed notation with 2 decimals and 18 characters wide, row
  // 2 24 points high; the formats move with the cells, so no other values
  // take them.
  const double values[] = {1.5, 2.5, 3.5};
  for (LONG c = 0; c < 3; ++c) GridWriteNumbers(data_, c, 0, 3, values);
  GridStyle s;
  GridCreateStyle(&s, -1, -1);
  LONG fixed = GRIDNOTE_FIXED, two = 2;
  GridSetStyleField(&s, GRIDSTYLE_NOTATION, 0, &fixed);
  GridSetStyleField(&s, GRIDSTYLE_DECIMALS, 0, &two);
  RECT column1{1, 0, 1, GRID_MAX_ROWS - 1};
  ASSERT_EQ(GridApplyStyle(data_, &s, &column1), GRID_OK);
  ASSERT_EQ(GridSetColumnWidth(grid_, 18, 1, 1), GRID_OK);
  ASSERT_EQ(GridSetRowHeight(grid_, 24, 2, 2), GRID_OK);
  auto check = [&](LONG column, LONG row, const char* where) {
    EXPECT_EQ(Shown(column, row), "3.50") << where;
    EXPECT_EQ(Shown(column - 1, row), "3.5") << where;
    EXPECT_EQ(Shown(column + 1, row), "3.5") << where;
    EXPECT_EQ(GridGetColumnWidth(grid_, column, column), 18) << where;
    EXPECT_EQ(GridGetColumnWidth(grid_, column - 1, column - 1), 10) << where;
    EXPECT_EQ(GridGetRowHeight(grid_, row, row), 24) << where;
    EXPECT_EQ(GridGetRowHeight(grid_, row - 1, row - 1), 14) << where;
  };
  const struct {
    RECT selection;
    const char* dialog;
    LONG column, row;  // where the formatted cell lands
  } steps[] = {
      {{0, 0, 0, GRID_MAX_ROWS - 1}, "Insert Cells", 2, 2},   // a column before it
      {{0, 1, GRID_MAX_COLUMNS - 1, 1}, "Insert Cells", 2, 3},  // a row above it
      {{0, 0, 0, GRID_MAX_ROWS - 1}, "Delete Cells", 1, 3},   // the column before it again
      {{0, 0, GRID_MAX_COLUMNS - 1, 0}, "Delete Cells", 1, 2},  // the first row
  };
  for (const auto& step : steps) {
    Select(step.selection.left, step.selection.top, step.selection.right, step.selection.bottom);
    driver_.Dialog(step.dialog).Press(IDOK);
    ASSERT_EQ(Cmd(std::string(step.dialog) == "Insert Cells" ? GRIDC_INSERTCELLS : GRIDC_DELETECELLS, 0), 1);
    check(step.column, step.row, step.dialog);
  }
  // Deleted with its column, the format comes back with undo.
  Select(1, 0, 1, GRID_MAX_ROWS - 1);
  driver_.Dialog("Delete Cells").Press(IDOK);
  ASSERT_EQ(Cmd(GRIDC_DELETECELLS, 0), 1);
  EXPECT_EQ(Shown(1, 2), "3.5");
  EXPECT_EQ(GridGetColumnWidth(grid_, 1, 1), 10);
  Cmd(GRIDC_UNDO, 1);
  check(1, 2, "undone");
  for (int i = 0; i < 4; ++i) Cmd(GRIDC_UNDO, 1);
  check(1, 2, "all undone");
  for (int i = 0; i < 5; ++i) Cmd(GRIDC_UNDO, 2);
  EXPECT_EQ(Shown(1, 2), "3.5");
  EXPECT_EQ(GridGetColumnWidth(grid_, 1, 1), 10);
}

// Cells pushed by inserting or deleting a block (not whole rows or
// columns) take their formats along; cells beside the block keep theirs.
// Undo gives the formats back where they were.
TEST_F(GridWindow, FormatsMoveWithCellsPushedWithinABlock) {
  ThreeColumnsWithFixedRow({1.5, 2.5, 3.5, 4.5, 5.5, 6.5}, 4);  // the 5.5 of every column
  auto shown = [&] { return ShownRows(7); };
  const std::string before = shown();
  // Two cells of column 1 deleted, shifting up: its 5.50 moves to row 2.
  Select(1, 0, 1, 1);
  driver_.Dialog("Delete Cells").Press(IDOK);  // shift up
  ASSERT_EQ(Cmd(GRIDC_DELETECELLS, 0), 1);
  EXPECT_EQ(Shown(1, 2), "5.50");
  EXPECT_EQ(Shown(1, 4), "");
  EXPECT_EQ(Shown(0, 4), "5.50");
  EXPECT_EQ(Shown(2, 4), "5.50");
  EXPECT_EQ(Shown(0, 2), "3.5");
  Cmd(GRIDC_UNDO, 1);
  EXPECT_EQ(shown(), before);
  // A cell of columns 0 and 1 inserted, shifting down: their 5.50 move to row 5.
  Select(0, 1, 1, 1);
  driver_.Dialog("Insert Cells").Press(IDOK);  // shift down
  ASSERT_EQ(Cmd(GRIDC_INSERTCELLS, 0), 1);
  EXPECT_EQ(Shown(0, 5), "5.50");
  EXPECT_EQ(Shown(1, 5), "5.50");
  EXPECT_EQ(Shown(0, 4), "4.5");
  EXPECT_EQ(Shown(2, 4), "5.50");
  Cmd(GRIDC_UNDO, 1);
  EXPECT_EQ(shown(), before);
  Cmd(GRIDC_UNDO, 2);
  EXPECT_EQ(Shown(1, 5), "5.50");
}

// The worksheet's very last row (column) keeps its height (width) when
// rows (columns) above it are deleted: it moves up with its row.
TEST_F(GridWindow, TheLastRowsHeightAndLastColumnsWidthMoveWithThem) {
  const LONG lastRow = GRID_MAX_ROWS - 1, lastColumn = GRID_MAX_COLUMNS - 1;
  ASSERT_EQ(GridSetRowHeight(grid_, 24, lastRow, lastRow), GRID_OK);
  ASSERT_EQ(GridSetColumnWidth(grid_, 18, lastColumn, lastColumn), GRID_OK);
  Select(0, 0, lastColumn, 1);  // two whole rows
  driver_.Dialog("Delete Cells").Press(IDOK);
  ASSERT_EQ(Cmd(GRIDC_DELETECELLS, 0), 1);
  Select(0, 0, 2, lastRow);  // three whole columns
  driver_.Dialog("Delete Cells").Press(IDOK);
  ASSERT_EQ(Cmd(GRIDC_DELETECELLS, 0), 1);
  EXPECT_EQ(GridGetRowHeight(grid_, lastRow - 2, lastRow - 2), 24);
  EXPECT_EQ(GridGetRowHeight(grid_, lastRow, lastRow), 14);
  EXPECT_EQ(GridGetColumnWidth(grid_, lastColumn - 3, lastColumn - 3), 18);
  EXPECT_EQ(GridGetColumnWidth(grid_, lastColumn, lastColumn), 10);
  // Rows inserted above it push it off the end.
  Cmd(GRIDC_UNDO, 1);
  Cmd(GRIDC_UNDO, 1);
  ASSERT_EQ(GridGetRowHeight(grid_, lastRow, lastRow), 24);
  Select(0, 0, lastColumn, 0);
  driver_.Dialog("Insert Cells").Press(IDOK);
  ASSERT_EQ(Cmd(GRIDC_INSERTCELLS, 0), 1);
  EXPECT_EQ(GridGetRowHeight(grid_, lastRow, lastRow), 14);
  EXPECT_EQ(GridGetRowHeight(grid_, lastRow - 1, lastRow - 1), 14);
}

// A style, protected region, border or print area moves with its rows
// (columns) when rows (columns) are deleted or inserted, also on the
// worksheet's last lines; one over deleted lines shrinks or goes; one on a
// whole column (row) stays whole. Undo gives each back.
TEST_F(GridWindow, LayoutMovesWithItsRowsAndColumns) {
  const LONG lastRow = GRID_MAX_ROWS - 1, lastColumn = GRID_MAX_COLUMNS - 1;
  const struct {
    const char* name;
    bool rows;              // rows deleted or inserted, else columns
    LONG from, to;          // the lines the style and the rest are set on
    bool insert;
    LONG first, count;      // the lines deleted or inserted
    LONG wantFrom, wantTo;  // where they land; wantTo < wantFrom: gone
  } cases[] = {
      {"last row, rows deleted above", true, lastRow, lastRow, false, 0, 2, lastRow - 2, lastRow - 2},
      {"last two rows, rows deleted above", true, lastRow - 1, lastRow, false, 3, 2, lastRow - 3, lastRow - 2},
      {"whole column, rows deleted", true, 0, lastRow, false, 0, 2, 0, lastRow},
      {"last row, a row inserted above", true, lastRow, lastRow, true, 0, 1, 0, -1},
      {"last two rows, a row inserted above", true, lastRow - 1, lastRow, true, 5, 1, lastRow, lastRow},
      {"whole column, a row inserted at the top", true, 0, lastRow, true, 0, 1, 0, lastRow},
      {"last column, columns deleted before", false, lastColumn, lastColumn, false, 0, 3, lastColumn - 3,
       lastColumn - 3},
      {"whole row, columns deleted", false, 0, lastColumn, false, 1, 3, 0, lastColumn},
      {"rows inserted above", true, 10, 20, true, 5, 3, 13, 23},
      {"rows deleted over the end", true, 10, 20, false, 15, 10, 10, 14},
      {"rows deleted over the start", true, 10, 20, false, 8, 5, 8, 15},
      {"all its rows deleted", true, 10, 20, false, 9, 13, 0, -1},
      {"columns deleted inside", false, 10, 20, false, 12, 2, 10, 18},
  };
  GridLayout* layout = GridLayoutOf(data_);
  ASSERT_TRUE(layout);
  // The span of every entry along the axis the lines move on.
  auto spans = [&](bool rows) {
    std::vector<std::pair<LONG, LONG>> out;
    auto add = [&](const RECT& r) { out.emplace_back(rows ? r.top : r.left, rows ? r.bottom : r.right); };
    for (const GridStyleRun& s : layout->styles) add(s.range);
    for (const RECT& r : layout->protectedRegions) add(r);
    for (const auto& [r, thickness] : layout->borders) add(r);
    if (layout->printArea.left <= layout->printArea.right) add(layout->printArea);
    return out;
  };
  GridStyle s;
  GridCreateStyle(&s, -1, -1);
  LONG fixed = GRIDNOTE_FIXED;
  GridSetStyleField(&s, GRIDSTYLE_NOTATION, 0, &fixed);
  for (const auto& c : cases) {
    *layout = GridLayout{};
    // Along the other axis the entries keep to one line (line 4).
    RECT r = c.rows ? RECT{4, c.from, 4, c.to} : RECT{c.from, 4, c.to, 4};
    ASSERT_EQ(GridApplyStyle(data_, &s, &r), GRID_OK);
    // Protected cells cannot be deleted: a whole line, or one that loses
    // lines, goes unprotected.
    const bool whole = c.from == 0;
    const bool protect = !whole && (c.insert || c.first > c.to || c.first + c.count <= c.from);
    if (protect) {
      ASSERT_EQ(GridWriteProtectRegion(data_, r.left, r.top, r.right, r.bottom, TRUE), GRID_OK);
    }
    ASSERT_EQ(GridSetRegionBorderThickness(data_, r.left, r.top, r.right, r.bottom, 3), GRID_OK);
    layout->printArea = r;
    const auto before = spans(c.rows);
    const LONG last = c.first + c.count - 1;
    if (c.rows) Select(0, c.first, lastColumn, last);
    else Select(c.first, 0, last, lastRow);
    driver_.Dialog(c.insert ? "Insert Cells" : "Delete Cells").Press(IDOK);
    ASSERT_EQ(Cmd(c.insert ? GRIDC_INSERTCELLS : GRIDC_DELETECELLS, 0), 1) << c.name;
    std::vector<std::pair<LONG, LONG>> want;
    if (c.wantFrom <= c.wantTo) want.assign(protect ? 4 : 3, {c.wantFrom, c.wantTo});
    EXPECT_EQ(spans(c.rows), want) << c.name;
    Cmd(GRIDC_UNDO, 1);
    EXPECT_EQ(spans(c.rows), before) << c.name << ", undone";
  }
}

// Cells pushed down inside some columns cut a style or protected region at
// those columns only where its rows move: one above the pushed rows, or over
// whole columns, stays one entry.
TEST_F(GridWindow, CellsPushedDownLeaveUnmovedLayoutWhole) {
  GridLayout* layout = GridLayoutOf(data_);
  ASSERT_TRUE(layout);
  GridStyle s;
  GridCreateStyle(&s, -1, -1);
  LONG fixed = GRIDNOTE_FIXED;
  GridSetStyleField(&s, GRIDSTYLE_NOTATION, 0, &fixed);
  RECT top{0, 0, 2, 0}, columns{4, 0, 6, GRID_MAX_ROWS - 1}, below{0, 8, 2, 9};
  for (RECT* r : {&top, &columns, &below}) ASSERT_EQ(GridApplyStyle(data_, &s, r), GRID_OK);
  ASSERT_EQ(GridWriteProtectRegion(data_, 0, 0, 2, 0, TRUE), GRID_OK);
  ASSERT_EQ(layout->styles.size(), 3u);
  ASSERT_EQ(GridInsertRange(data_, 1, 5, 5, 5, TRUE), GRID_OK);
  std::vector<std::vector<LONG>> runs;
  for (const GridStyleRun& r : layout->styles) runs.push_back({r.range.left, r.range.top, r.range.right, r.range.bottom});
  std::sort(runs.begin(), runs.end());
  EXPECT_EQ(runs, (std::vector<std::vector<LONG>>{{0, 0, 2, 0}, {0, 8, 0, 9}, {1, 9, 2, 10}, {4, 0, 6, GRID_MAX_ROWS - 1}}));
  ASSERT_EQ(layout->protectedRegions.size(), 1u);
  EXPECT_EQ(layout->protectedRegions[0].right, 2);
}

TEST_F(GridWindow, SortKeepsRowsTogetherAndEqualKeysInOrder) {
  const char* keys[] = {"3", "b", "1", "", "A", "1", "--", "2"};
  for (int i = 0; i < 8; ++i) {
    GoTo(0, i);
    if (*keys[i]) Type(keys[i], VK_TAB);
    GoTo(1, i);
    Type(std::to_string(i), VK_TAB);
  }
  RECT r{0, 0, 1, 7};
  ASSERT_EQ(GridSortRange(data_, &r, 0, 0), GRID_OK);
  std::vector<std::string> got;
  for (int i = 0; i < 8; ++i) got.push_back(Shown(0, i) + ":" + Shown(1, i));
  EXPECT_EQ(got, (std::vector<std::string>{"1:2", "1:5", "2:7", "3:0", "A:4", "b:1", "--:6", ":3"}));
  ASSERT_EQ(GridSortRange(data_, &r, 1, GRIDSORT_DESCENDING), GRID_OK);
  EXPECT_EQ(Shown(1, 0), "7");
  // Through the grid's own command, as one undo step.
  Select(0, 0, 1, 7);
  driver_.Dialog("Sort Selection").Set(GRIDDLG_SORT_KEY, "2").Check(GRIDDLG_SORT_DESCENDING, false).Press(IDOK);
  Cmd(GRIDC_SETUNDOTEXT, reinterpret_cast<LPARAM>("Sorting Cells"));
  GridCommandBlock block{};
  block.words[0] = 52;
  block.words[3] = 0x0D000000 + GRIDC_SORT;
  EXPECT_EQ(Cmd(GRIDC_SORT, reinterpret_cast<LPARAM>(&block)), 1);
  EXPECT_EQ(Shown(1, 0), "0");
  Cmd(GRIDC_UNDO, 0);
  EXPECT_EQ(Shown(1, 0), "7");
  RECT bad{0, 0, 1, GRID_MAX_ROWS};
  EXPECT_EQ(GridSortRange(data_, &bad, 0, 0), GRID_E_BADARG);
}

// A sorted row takes the formats of its cells along; a format over every
// sorted row stays, and one beside the sorted block is not touched.
TEST_F(GridWindow, SortedRowsTakeTheirFormatsAlong) {
  ThreeColumnsWithFixedRow({3.5, 1.5, 2.5, 4.5}, 0);  // the 3.5 of every column
  // Three decimals over every sorted row of column 0, set after the row's two.
  ApplyNotation(RECT{0, 0, 0, 3}, GRIDNOTE_FIXED, 3);
  auto shown = [&] { return ShownRows(4); };
  const std::string before = shown();
  Select(0, 0, 1, 3);
  driver_.Dialog("Sort Selection").Set(GRIDDLG_SORT_KEY, "1").Press(IDOK);
  GridCommandBlock block{};
  block.words[0] = 52;
  block.words[3] = 0x0D000000 + GRIDC_SORT;
  ASSERT_EQ(Cmd(GRIDC_SORT, reinterpret_cast<LPARAM>(&block)), 1);
  EXPECT_EQ(shown(), "1.500,1.5,3.50;2.500,2.5,1.5;3.500,3.50,2.5;4.500,4.5,4.5;");
  Cmd(GRIDC_UNDO, 1);
  EXPECT_EQ(shown(), before);
}

TEST_F(GridWindow, PrintsToPdfInBlocksAcrossAndDown) {
  for (LONG c = 0; c < 12; ++c) {
    std::vector<double> v(80);
    for (int r = 0; r < 80; ++r) v[r] = c * 1000 + r;
    GridWriteNumbers(data_, c, 0, 80, v.data());
  }
  std::string s = PrintedText("grid-print", 11, 79);
  EXPECT_NE(s.find("Pages:           4"), std::string::npos) << s;  // two blocks across, two down
  EXPECT_NE(s.find("11079"), std::string::npos);
  EXPECT_NE(s.find("Printed sheet"), std::string::npos);
}

// "All of the worksheet" in the print dialog prints all of it, also the
// rows added since the area of an earlier print was set.
TEST_F(GridWindow, PrintingAllOfTheWorksheetIgnoresAnEarlierPrintArea) {
  const double first[] = {1111, 2222};
  GridWriteNumbers(data_, 0, 0, 2, first);
  ASSERT_NE(PrintedText("grid-area", 0, 1).find("2222"), std::string::npos);
  const double added = 7777;
  GridWriteNumbers(data_, 0, 2, 1, &added);
  EXPECT_NE(PrintedText("grid-all", 0, 1, 0, GRIDDLG_PRINT_ALL).find("7777"), std::string::npos);
}

// The row headings of a printout are as wide as the printed rows need,
// wherever the view is: eight-digit row numbers and a long row title far
// down show whole while the window shows the top rows.
TEST_F(GridWindow, PrintedRowHeadingsFitThePrintedRows) {
  const LONG first = 12345670;
  std::vector<double> v(8, 1.5);
  GridWriteNumbers(data_, 0, first, 8, v.data());
  ASSERT_EQ(GridSetRowTitle(data_, first + 3, "Calibration run"), GRID_OK);
  std::string s = PrintedText("grid-far-rows", 0, first + 7, first);
  EXPECT_NE(s.find("12345678"), std::string::npos) << s;
  // No heading starts left of the page's printable edge, where the title
  // starts.
  const std::string words = TmpPath("grid-far-rows.words");
  ASSERT_EQ(std::system(("pdftotext -bbox '" + TmpPath("grid-far-rows.pdf") + "' '" + words + "'").c_str()), 0);
  std::ifstream in(words);
  double edge = -1;
  int headings = 0;
  for (std::string line; std::getline(in, line);) {
    const size_t at = line.find("xMin=\"");
    if (at == std::string::npos) continue;
    const double x = std::atof(line.c_str() + at + 6);
    if (line.find(">Printed<") != std::string::npos) edge = x;
    if (line.find(">1234567") != std::string::npos || line.find(">Calibration<") != std::string::npos) {
      ++headings;
      EXPECT_GE(x, edge) << line;
    }
  }
  EXPECT_EQ(headings, 8);  // seven numbers and the title
}

// A number too wide for its column is never drawn cut off at the cell's
// edge: it rounds to fewer decimals where that fits, else the cell shows "#"
// marks. Printing draws what the window draws.
TEST_F(GridWindow, NumbersTooWideForTheirColumnNeverShowAnotherNumber) {
  GridSetColumnWidth(grid_, 4, 0, 0);
  const double values[] = {12345678901.0, 1.5e300, 3.14159265};
  GridWriteNumbers(data_, 0, 0, 3, values);
  std::string s = PrintedText("grid-narrow", 0, 2);
  EXPECT_EQ(s.find("12345678901"), std::string::npos) << s;
  EXPECT_EQ(s.find("E+300"), std::string::npos) << s;
  EXPECT_NE(s.find("###"), std::string::npos) << s;
  EXPECT_NE(s.find("3.1"), std::string::npos) << s;
  EXPECT_EQ(s.find("3.14159"), std::string::npos) << s;
}

// In the general notation a number too wide for its column shows its
// exponent form when that fits.
TEST_F(GridWindow, GeneralNumbersTooWideForTheirColumnTakeTheExponentForm) {
  GridSetColumnWidth(grid_, 9, 0, 0);
  const double values[] = {-1.2e10, 1.2e-6, -12345678901.0};
  GridWriteNumbers(data_, 0, 0, 3, values);
  std::string s = PrintedText("grid-general", 0, 2);
  const size_t first = s.find("-1.2E+10");
  ASSERT_NE(first, std::string::npos) << s;
  EXPECT_NE(s.find("-1.2E+10", first + 1), std::string::npos) << s;  // -12345678901 in the decimals that fit
  EXPECT_NE(s.find("1.2E-06"), std::string::npos) << s;
  EXPECT_EQ(s.find("###"), std::string::npos) << s;
}

// The text a general number too wide for its cell shows: the form that fits
// with the most of its digits, rounded, never its start cut off. Other
// notations have none (the cell shows "#" marks).
TEST(GridNarrowNumbers, TakeTheFormThatFitsWithTheMostDigits) {
  const struct {
    double value;
    LONG notation;
    size_t room;  // characters
    const char* text;
  } cases[] = {
      {123456789.123, GRIDNOTE_GENERAL, 11, "123456789.1"},
      {123456789.123, GRIDNOTE_GENERAL, 9, "123456789"},
      {123456789.123, GRIDNOTE_GENERAL, 8, "1.23E+08"},
      {1150.0807142857, GRIDNOTE_GENERAL, 10, "1150.08071"},
      {99.96, GRIDNOTE_GENERAL, 3, "100"},
      {-12345678901.0, GRIDNOTE_GENERAL, 8, "-1.2E+10"},
      {0.00123456, GRIDNOTE_GENERAL, 6, "0.0012"},  // two digits, as 1.2E-03 would show
      {0.00123456, GRIDNOTE_GENERAL, 5, "0.001"},   // as many digits as 1E-03
      {0.00123456, GRIDNOTE_GENERAL, 4, ""},        // "0.00" shows no digit of it
      {0.000123456, GRIDNOTE_GENERAL, 7, "1.2E-04"},  // shown with an exponent: keeps it
      {2.5, GRIDNOTE_FIXED, 3, ""},
      {123456.5, GRIDNOTE_EXPWHENNEEDED, 7, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    GridDisplayDefaults d;
    d.notation = c.notation;
    d.decimals = c.notation == GRIDNOTE_GENERAL ? 6 : 2;
    const GridCell cell = GridCellOfNumber(c.value);
    ASSERT_GT(GridDisplayText(cell, nullptr, d).size(), c.room);
    EXPECT_EQ(GridNarrowNumberText(cell, nullptr, d, [&](const std::string& t) { return t.size() <= c.room; }),
              c.text);
  }
}

// F2 and Enter leave a number as it was, however its display rounds it.
TEST_F(GridWindow, EditingANumberKeepsAllItsDigits) {
  const double values[] = {1.0 / 3, 1.2e-6, -1.2e10, 0.1};
  GridWriteNumbers(data_, 0, 0, 4, values);
  for (LONG row = 0; row < 4; ++row) {
    GoTo(0, row);
    Key(VK_F2);
    Key(VK_RETURN);
    EXPECT_EQ(GridCellDouble(Cell(0, row)), values[row]) << row;
  }
  // A whole number shown in the exponent form (1.23E+08).
  ApplyNotation(RECT{1, 0, 1, 0}, GRIDNOTE_EXPONENT, 2);
  GridCell whole{};
  const LONG big = 123456789;
  std::memcpy(whole.bytes, &big, sizeof big);
  whole.bytes[GRIDCELL_OFS_TYPE] = GRIDCELL_LONG;
  GridWriteCells(data_, &whole, 1, 0, 1, GRID_WRITE_COPY);
  ASSERT_EQ(Shown(1, 0), "1.23E+08");
  GoTo(1, 0);
  Key(VK_F2);
  Key(VK_RETURN);
  double back = 0;
  const GridCell after = Cell(1, 0);
  if (GridCellType(after) == GRIDCELL_LONG) {
    LONG l;
    std::memcpy(&l, after.bytes, sizeof l);
    back = l;
  } else {
    back = GridCellDouble(after);
  }
  EXPECT_EQ(back, big);
}

// An entry opened on a cell and closed without a change leaves the cell as
// it was: a text that typing would take as a number ("007"), or could not
// take at all ("1e999"), stays that text, and insertion mode pushes nothing.
TEST_F(GridWindow, AnEntryClosedUnchangedLeavesItsCell) {
  const char* texts[] = {"007", "1e999", "trail  "};
  WriteTexts(0, texts);
  Cmd(GRIDC_SETINSERTMODE, 1);
  for (LONG row = 0; row < 4; ++row) {
    GoTo(0, row);
    Key(VK_F2);
    Key(VK_RETURN);
    EXPECT_EQ(Shown(0, row), row < 3 ? texts[row] : "") << row;
    const BYTE type = GridCellType(Cell(0, row));
    EXPECT_TRUE(row == 3 ? type == GRIDCELL_EMPTY : type <= GRIDCELL_MAXINLINE) << row;
  }
  EXPECT_EQ(GridGetColumnLength(data_, 0), 3);
  EXPECT_TRUE(driver_.boxes().empty());
  EXPECT_FALSE(GridCanUndo(grid_, 0));
  // A changed entry is taken as before.
  Cmd(GRIDC_SETINSERTMODE, 0);
  GoTo(0, 0);
  Key(VK_F2);
  Type("8");
  EXPECT_EQ(GridCellDouble(Cell(0, 0)), 78);
}

TEST_F(GridWindow, PictureOfASmallGrid) {
  MoveWindow(grid_, 0, 0, 360, 170, FALSE);
  Type("1.5");
  Type("-20");
  Type("text cell");
  GoTo(1, 0);
  Type("6/1/2020");
  Type("--");
  GoTo(2, 0);
  Type("12345.678");
  GridSetColumnTitle(data_, 2, "Result");
  Select(1, 1, 2, 2);
  grid_test::CheckPicture(grid_, "tests/grid/pictures/grid_small.png");
}

// A column title wider than its column starts at the column's left and is
// cut at its right, like any heading; one that fits stays centred.
TEST_F(GridWindow, TitlesTooWideForTheirColumnShowTheirStart) {
  // Header 56 pixels, then two columns of 4 characters (32 pixels) and one
  // of 30 (214 pixels).
  GridSetColumnWidth(grid_, 4, 0, 1);
  GridSetColumnWidth(grid_, 30, 2, 2);
  GridSetColumnTitle(data_, 0, "Residuals");
  GridSetColumnTitle(data_, 1, "Residual sum of squares");
  GridSetColumnTitle(data_, 2, "Fitted values");
  GoTo(2, 3);  // neither long title shaded as selected
  UpdateWindow(grid_);
  HDC dc = GetDC(grid_);
  auto dark = [&](int x, int y) {
    COLORREF c = GetPixel(dc, x, y);
    return GetRValue(c) + GetGValue(c) + GetBValue(c) < 300;
  };
  const int first = 56, second = 88, third = 120;
  // Both long titles show their common start from the left edge: the same
  // pixels.
  int differing = 0, inked = 0;
  for (int y = 1; y < kColumnHeaderHeightForTests - 1; ++y)
    for (int x = 1; x < (second - first) / 2; ++x) {
      differing += dark(first + x, y) != dark(second + x, y);
      inked += dark(first + x, y);
    }
  EXPECT_GT(inked, 5);
  EXPECT_EQ(differing, 0);
  // A title that fits is centred: nothing near its column's left edge.
  int nearLeft = 0;
  for (int y = 1; y < kColumnHeaderHeightForTests - 1; ++y)
    for (int x = 1; x < 20; ++x) nearLeft += dark(third + x, y);
  EXPECT_EQ(nearLeft, 0);
  ReleaseDC(grid_, dc);
}

// A title cut at its column's right ends in "...", as desktop grids end
// text too long for its place: the last ink of each cut title is the dots
// on its baseline, not a letter cut at the column's edge.
TEST_F(GridWindow, CutTitlesEndInAnEllipsis) {
  // Header 56 pixels, then columns of 4 and 12 characters (32 and 88
  // pixels).
  GridSetColumnWidth(grid_, 4, 0, 0);
  GridSetColumnWidth(grid_, 12, 1, 1);
  GridSetColumnTitle(data_, 0, "Residuals");
  GridSetColumnTitle(data_, 1, "Residual sum of squares");
  GoTo(2, 3);
  UpdateWindow(grid_);
  HDC dc = GetDC(grid_);
  auto dark = [&](int x, int y) {
    COLORREF c = GetPixel(dc, x, y);
    return GetRValue(c) + GetGValue(c) + GetBValue(c) < 450;
  };
  for (const auto& [left, right] : {std::pair{56, 88}, std::pair{88, 176}}) {
    SCOPED_TRACE(left);
    int top = INT_MAX, bottom = -1, last = -1;
    for (int x = left + 1; x < right; ++x)
      for (int y = 1; y < kColumnHeaderHeightForTests - 1; ++y)
        if (dark(x, y)) top = std::min(top, y), bottom = std::max(bottom, y), last = x;
    ASSERT_GT(last, left + 8);
    EXPECT_LT(last, right - 1) << "the title runs to the column's edge";
    // The last ink lies on the baseline: no letter stands there.
    int above = 0;
    for (int x = last - 1; x <= last; ++x)
      for (int y = top; y < bottom - 2; ++y) above += dark(x, y);
    EXPECT_EQ(above, 0) << "a letter cut at " << last;
    // Three dots along the baseline in the title's last pixels.
    int dots = 0;
    for (int x = last - 8; x <= last; ++x) dots += dark(x, bottom) && !dark(x - 1, bottom);
    EXPECT_EQ(dots, 3);
  }
  ReleaseDC(grid_, dc);
}

// The row headings widen for the long numbers of the last rows, in a larger
// font too: none runs into the heading's left margin, where its first digit
// would be cut (31999999 read as 1999999).
TEST_F(GridWindow, LongRowNumbersShowWhole) {
  Cmd(GRIDC_SETFONTSIZE, 14);
  for (LONG row : {LONG{0}, GRID_MAX_ROWS - 1}) {
    GoTo(0, row);
    UpdateWindow(grid_);
    HDC dc = GetDC(grid_);
    int atEdge = 0;
    for (int y = kColumnHeaderHeightForTests + 1; y < 290; ++y)
      for (int x = 0; x < 5; ++x) {
        COLORREF c = GetPixel(dc, x, y);
        atEdge += GetRValue(c) + GetGValue(c) + GetBValue(c) < 300;
      }
    ReleaseDC(grid_, dc);
    EXPECT_EQ(atEdge, 0) << row;
  }
}

// The wheel scrolls three rows a notch, never above the first; the display
// sends the second click of a double click as one (the cell is edited).
TEST_F(GridWindow, TheWheelScrollsAndDoubleClicksReachTheGrid) {
  const struct {
    int delta;
    LONG topRow;
  } turns[] = {{-120, 3}, {-240, 9}, {120, 6}, {40, 5}, {1200, 0}};
  for (const auto& t : turns) {
    SendMessageA(grid_, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(t.delta)), 0);
    EXPECT_EQ(TopRowByClick(), t.topRow) << t.delta;
  }
  WNDCLASSA wc{};
  ASSERT_TRUE(GetClassInfoA(nullptr, GRID_WINDOW_CLASS, &wc));
  EXPECT_TRUE(wc.style & CS_DBLCLKS) << "CS_DBLCLKS";
}

// The window's scroll bars follow the rows and columns in view and move
// them; on a sheet longer than 65,535 rows a step of the bar is several rows,
// so the 16-bit thumb position still reaches its end.
TEST_F(GridWindow, TheScrollBarsFollowAndMoveTheView) {
  auto bar = [&](int which) {
    UpdateWindow(grid_);
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    EXPECT_TRUE(GetScrollInfo(grid_, which, &si));
    return si;
  };
  ASSERT_TRUE(GetWindowLongA(grid_, GWL_STYLE) & WS_VSCROLL);
  ASSERT_TRUE(GetWindowLongA(grid_, GWL_STYLE) & WS_HSCROLL);
  GoTo(0, 199);
  Type("200");
  SCROLLINFO v = bar(SB_VERT);
  EXPECT_GT(v.nPos, 150);
  EXPECT_GE(v.nMax, 199);
  EXPECT_GT(v.nPage, 1u);
  SendMessageA(grid_, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 40), 0);
  EXPECT_EQ(TopRowByClick(), 40);
  EXPECT_EQ(bar(SB_VERT).nPos, 40);
  SendMessageA(grid_, WM_HSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
  EXPECT_EQ(bar(SB_HORZ).nPos, 1);

  GoTo(0, 999999);
  Type("1e6");
  v = bar(SB_VERT);
  ASSERT_LE(v.nMax, 65535);
  SendMessageA(grid_, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(v.nMax - static_cast<int>(v.nPage))), 0);
  EXPECT_GT(TopRowByClick(), 990000);
}

// The last column and row in view are cut by the window's edges; their
// cells still show: numbers keep to the right of the part that shows, the
// cut column's title is centred there, and a text runs on to the window's
// edge.
TEST_F(GridWindow, CellsCutByTheWindowsEdgesAreDrawn) {
  // Header 56 pixels, columns 74, rows 19 under a 20-pixel header: the
  // fourth column shows 42 of its pixels, the seventh row 16 of its 19. The
  // window's scroll bars come on top of that client area.
  MoveWindow(grid_, 0, 0, 320 + GetSystemMetrics(SM_CXVSCROLL), 150 + GetSystemMetrics(SM_CYHSCROLL), FALSE);
  for (LONG r = 0; r < 8; ++r) {
    GoTo(3, r);
    Type(std::to_string(30 + r));
  }
  GoTo(0, 6);
  Type("cut row");
  GoTo(3, 2);
  Type("WWWWWWWWWWWW");
  GoTo(0, 0);
  UpdateWindow(grid_);
  HDC dc = GetDC(grid_);
  auto dark = [&](int l, int t, int r, int b) {
    int n = 0;
    for (int y = t; y < b; ++y)
      for (int x = l; x < r; ++x) {
        COLORREF c = GetPixel(dc, x, y);
        n += GetRValue(c) + GetGValue(c) + GetBValue(c) < 300;
      }
    return n;
  };
  const struct {
    const char* what;
    int l, t, r, b;
  } places[] = {
      {"the cut column's title", 279, 1, 320, 19},
      {"the cut column's first number", 279, 21, 320, 39},
      {"the cut column's sixth number", 279, 116, 320, 134},
      {"the cut row's text", 57, 135, 130, 150},
      {"the cut row's number in the cut column", 279, 135, 320, 150},
      {"the cut column's text at the window's edge", 317, 59, 320, 77},
  };
  for (const auto& p : places) EXPECT_GT(dark(p.l, p.t, p.r, p.b), 5) << p.what;
  ReleaseDC(grid_, dc);
}

// A number that fits its cell but not the part of it the window shows is
// neither rounded nor "#" marks: it starts at the cell's left, as a text
// does, and the window's edge cuts it.
TEST_F(GridWindow, NumbersInAColumnCutByTheWindowsEdgeShowAsThemselves) {
  // The fourth column starts at 278; 20 of its 74 pixels show, left of the
  // scroll bar.
  RECT client{};
  MoveWindow(grid_, 0, 0, 298, 150, FALSE);
  GetClientRect(grid_, &client);
  MoveWindow(grid_, 0, 0, 298 + 298 - client.right, 150, FALSE);
  const char* values[] = {"0.54", "0.06", "0.48"};
  WriteTexts(3, values);
  for (LONG r = 0; r < 3; ++r) {
    GoTo(3, r + 3);
    Type(values[r]);
  }
  GoTo(0, 0);
  InvalidateRect(grid_, nullptr, TRUE);
  UpdateWindow(grid_);
  HDC dc = GetDC(grid_);
  for (LONG r = 0; r < 3; ++r) {
    const int textTop = 21 + 19 * r, numberTop = textTop + 3 * 19;
    int dark = 0, differ = 0;
    for (int y = 0; y < 17; ++y)
      for (int x = 279; x < 295; ++x) {  // a text stops 3 pixels short of the edge
        const COLORREF text = GetPixel(dc, x, textTop + y), number = GetPixel(dc, x, numberTop + y);
        dark += GetRValue(text) + GetGValue(text) + GetBValue(text) < 300;
        differ += text != number;
      }
    EXPECT_GT(dark, 5) << values[r];
    EXPECT_EQ(differ, 0) << values[r];
  }
  ReleaseDC(grid_, dc);
}

}  // namespace

// Dragging the line between two column headings sizes the column on its
// left, as one undo step; the selection stays as it was.
TEST_F(GridWindow, DraggingAColumnHeadingsEdgeSizesTheColumn) {
  GoTo(2, 3);
  const LONG before = GridGetColumnWidth(grid_, 0, 0);
  // Column 1's left edge: a click just inside column 1 finds where it starts.
  int edge = 0;
  for (int x = 0; x < 400 && !edge; ++x) {
    SendMessageA(grid_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, kColumnHeaderHeightForTests + 5));
    SendMessageA(grid_, WM_LBUTTONUP, 0, MAKELPARAM(x, kColumnHeaderHeightForTests + 5));
    GridPositionBlock b{};
    Cmd(GRIDC_GETSELCELL, reinterpret_cast<LPARAM>(&b));
    if (b.words[7] == 1) edge = x;
  }
  ASSERT_GT(edge, 0);
  GoTo(2, 3);
  SendMessageA(grid_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(edge - 1, 8));
  SendMessageA(grid_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(edge + 30, 8));
  SendMessageA(grid_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(edge + 70, 8));
  SendMessageA(grid_, WM_LBUTTONUP, 0, MAKELPARAM(edge + 70, 8));
  EXPECT_EQ(GridGetColumnWidth(grid_, 0, 0), before + 10);  // 70 pixels at 7 a character
  EXPECT_EQ(GridGetColumnWidth(grid_, 1, 1), before);
  GridPositionBlock a{}, b{};
  Cmd(GRIDC_GETCORNER1, reinterpret_cast<LPARAM>(&a));
  Cmd(GRIDC_GETCORNER2, reinterpret_cast<LPARAM>(&b));
  EXPECT_EQ((std::vector<LONG>{a.words[7], a.words[8], b.words[7], b.words[8]}), (std::vector<LONG>{2, 3, 2, 3}));
  // Narrower than a character it does not go.
  SendMessageA(grid_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(edge + 70, 8));
  SendMessageA(grid_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(0, 8));
  SendMessageA(grid_, WM_LBUTTONUP, 0, MAKELPARAM(0, 8));
  EXPECT_EQ(GridGetColumnWidth(grid_, 0, 0), 1);
  Cmd(GRIDC_UNDO, 1);
  EXPECT_EQ(GridGetColumnWidth(grid_, 0, 0), before + 10);
  Cmd(GRIDC_UNDO, 1);
  EXPECT_EQ(GridGetColumnWidth(grid_, 0, 0), before);
  // A release the window did not see (a move without the button) ends it.
  SendMessageA(grid_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(edge, 8));
  SendMessageA(grid_, WM_MOUSEMOVE, 0, MAKELPARAM(edge + 14, 8));
  SendMessageA(grid_, WM_MOUSEMOVE, 0, MAKELPARAM(edge + 60, 8));
  EXPECT_EQ(GridGetColumnWidth(grid_, 0, 0), before + 2);
  Cmd(GRIDC_UNDO, 1);
  EXPECT_EQ(GridGetColumnWidth(grid_, 0, 0), before);
  // A key's own step during the drag stays whole; the sizing is the step after it.
  GoTo(2, 3);
  Type("5");
  GoTo(2, 3);
  SendMessageA(grid_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(edge, 8));
  SendMessageA(grid_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(edge + 28, 8));
  Key(VK_DELETE);
  SendMessageA(grid_, WM_LBUTTONUP, 0, MAKELPARAM(edge + 28, 8));
  EXPECT_EQ(GridGetColumnWidth(grid_, 0, 0), before + 4);
  EXPECT_EQ(Shown(2, 3), "");
  Cmd(GRIDC_UNDO, 1);
  EXPECT_EQ(GridGetColumnWidth(grid_, 0, 0), before);
  EXPECT_EQ(Shown(2, 3), "");
  Cmd(GRIDC_UNDO, 1);
  EXPECT_EQ(Shown(2, 3), "5");
  EXPECT_EQ(GridGetColumnWidth(grid_, 0, 0), before);
  // Esc, or the pointer taken away, puts the width back; later moves do nothing
  // and there is nothing to undo.
  Cmd(GRIDC_UNDO, 1);
  EXPECT_EQ(Shown(2, 3), "");
  for (int how = 0; how < 2; ++how) {
    SendMessageA(grid_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(edge, 8));
    SendMessageA(grid_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(edge + 28, 8));
    EXPECT_EQ(GridGetColumnWidth(grid_, 0, 0), before + 4) << how;
    if (how == 0) Key(VK_ESCAPE);
    else ReleaseCapture();
    EXPECT_EQ(GridGetColumnWidth(grid_, 0, 0), before) << how;
    SendMessageA(grid_, WM_MOUSEMOVE, 0, MAKELPARAM(edge + 60, 8));
    SendMessageA(grid_, WM_LBUTTONUP, 0, MAKELPARAM(edge + 60, 8));
    EXPECT_EQ(GridGetColumnWidth(grid_, 0, 0), before) << how;
    EXPECT_EQ(GetCapture(), nullptr) << how;
  }
  Cmd(GRIDC_UNDO, 2);
  EXPECT_EQ(Shown(2, 3), "5");  // the typing's redo is still there
  // The pointer over the edge shows the sizing arrows, elsewhere the arrow.
  auto shape = [&](int x, int y) {
    PostMessageA(grid_, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    SendMessageA(grid_, WM_SETCURSOR, reinterpret_cast<WPARAM>(grid_), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    return reinterpret_cast<uintptr_t>(GetCursor());
  };
  EXPECT_EQ(shape(edge, 8), 32644u);  // west-east arrows
  EXPECT_EQ(shape(edge + 20, 8), reinterpret_cast<uintptr_t>(IDC_ARROW));
  EXPECT_EQ(shape(edge, 30), reinterpret_cast<uintptr_t>(IDC_ARROW));
}

// An entry being typed stays over its cell when the view scrolls, and is
// out of sight while its cell is; it is stored in its own cell.
TEST_F(GridWindow, TheCellEditorScrollsWithItsCell) {
  GoTo(0, 3);
  SendMessageA(grid_, WM_CHAR, 'a', 0);
  HWND editor = GetFocus();
  ASSERT_TRUE(editor);
  ASSERT_NE(editor, grid_);
  auto place = [&] {
    UpdateWindow(grid_);
    RECT r;
    GetWindowRect(editor, &r);
    ScreenToClient(grid_, reinterpret_cast<POINT*>(&r.left));
    ScreenToClient(grid_, reinterpret_cast<POINT*>(&r.right));
    return r;
  };
  const RECT first = place();
  const LONG height = first.bottom - first.top;
  SendMessageA(grid_, WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
  EXPECT_EQ(place().top, first.top - height);
  for (int i = 0; i < 5; ++i) SendMessageA(grid_, WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
  EXPECT_LE(place().bottom, kColumnHeaderHeightForTests);
  for (int i = 0; i < 6; ++i) SendMessageA(grid_, WM_VSCROLL, MAKEWPARAM(SB_LINEUP, 0), 0);
  EXPECT_EQ(place().top, first.top);
  SendMessageA(grid_, WM_HSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
  EXPECT_LE(place().right, first.left);
  Key(VK_RETURN);
  EXPECT_EQ(Shown(0, 3), "a");
}

// A caller's undo step (a transform naming the columns it fills) takes the
// titles it sets along with its cells: undo puts both back, redo both again.
TEST_F(GridWindow, TitlesSetInsideACallersUndoStepGoBackWithIt) {
  ASSERT_EQ(GridSetColumnTitle(data_, 1, "Dose"), GRID_OK);
  char title[GRID_TITLE_CHARS];
  auto titles = [&] {
    std::string out;
    for (LONG c = 0; c < 3; ++c) out += GridGetColumnTitle(data_, c, title) ? std::string(title) + "|" : "-|";
    out += GridGetRowTitle(data_, 4, title) ? std::string(title) : "-";
    return out;
  };
  ASSERT_EQ(GridBeginUndoStep(grid_, "Transform"), GRID_OK);
  const double v = 5;
  ASSERT_EQ(GridWriteNumbers(data_, 2, 0, 1, &v), GRID_OK);
  ASSERT_EQ(GridSetColumnTitle(data_, 2, "Result"), GRID_OK);
  ASSERT_EQ(GridSetColumnTitle(data_, 1, "Dose 2"), GRID_OK);
  ASSERT_EQ(GridSetRowTitle(data_, 4, "Mean"), GRID_OK);
  EXPECT_EQ(GridSetColumnTitle(data_, 0, "result"), GRID_E_TITLEUSED);  // refused: nothing to undo
  ASSERT_EQ(GridEndUndoStep(grid_), GRID_OK);
  EXPECT_EQ(titles(), "-|Dose 2|Result|Mean");
  Cmd(GRIDC_UNDO, 1);
  EXPECT_EQ(titles(), "-|Dose|-|-");
  EXPECT_EQ(GridCellType(Cell(2, 0)), GRIDCELL_EMPTY);
  Cmd(GRIDC_UNDO, 2);
  EXPECT_EQ(titles(), "-|Dose 2|Result|Mean");
  EXPECT_EQ(GridCellDouble(Cell(2, 0)), 5);
}

// Cells copied as plain text (into another program and back) paste back as
// the same cells: infinities and NaN as numbers, a text holding a tab or a
// line end as one cell with them.
TEST_F(GridWindow, CellsCopiedAsPlainTextPasteBackTheSame) {
  const double numbers[] = {HUGE_VAL, -HUGE_VAL, std::numeric_limits<double>::quiet_NaN(), 0.1, 1e20};
  GridWriteNumbers(data_, 0, 0, 5, numbers);
  const char* texts[] = {"tab\there", "two\nlines", "\"quoted\"\r\nend", "plain", "last"};
  WriteTexts(1, texts);
  Select(0, 0, 1, 4);
  Cmd(GRIDC_COPY);
  const std::string text = platform::GetClipboardText();
  platform::SetClipboardText(text.c_str());  // only the text is left
  GoTo(3, 0);
  ASSERT_EQ(Cmd(GRIDC_PASTE, 0), 1);
  for (LONG r = 0; r < 5; ++r) {
    SCOPED_TRACE(text);
    GridCell copied = Cell(3, r);
    ASSERT_EQ(GridCellType(copied), GRIDCELL_DOUBLE) << r;
    EXPECT_EQ(std::memcmp(Cell(0, r).bytes, copied.bytes, sizeof copied.bytes), 0) << r;
    EXPECT_EQ(GridEditText(Cell(4, r), nullptr, GridDisplayDefaults{}), texts[r]);
  }
  // A whole number goes with every digit, also from a cell shown with few.
  GridCell whole{};
  const LONG big = 123456789;
  std::memcpy(whole.bytes, &big, sizeof big);
  whole.bytes[GRIDCELL_OFS_TYPE] = GRIDCELL_LONG;
  GridWriteCells(data_, &whole, 5, 0, 1, 0);
  GridStyle style;
  GridCreateStyle(&style, -1, -1);
  LONG notation = GRIDNOTE_EXPONENT, decimals = 2;
  GridSetStyleField(&style, GRIDSTYLE_NOTATION, 0, &notation);
  GridSetStyleField(&style, GRIDSTYLE_DECIMALS, 0, &decimals);
  RECT cell{5, 0, 5, 0};
  ASSERT_EQ(GridApplyStyle(data_, &style, &cell), GRID_OK);
  Select(5, 0, 5, 0);
  Cmd(GRIDC_COPY);
  EXPECT_STREQ(platform::GetClipboardText(), "123456789\r\n");
  // In a cell made a text, the words stay the text they are.
  Select(6, 0, 6, 0);
  Cmd(GRIDC_MAKETEXT);
  platform::SetClipboardText("+Inf\r\n");
  GoTo(6, 0);
  ASSERT_EQ(Cmd(GRIDC_PASTE, 0), 1);
  EXPECT_EQ(GridCellType(Cell(6, 0)), 4);
  // Texts that read as those words (typed into a cell without a kind) go
  // quoted and paste back as the texts they are.
  const char* words[] = {"NaN", "+Inf", "-Inf"};
  WriteTexts(7, words);
  Select(7, 0, 7, 2);
  Cmd(GRIDC_COPY);
  platform::SetClipboardText(std::string(platform::GetClipboardText()).c_str());
  GoTo(8, 0);
  ASSERT_EQ(Cmd(GRIDC_PASTE, 0), 1);
  for (LONG r = 0; r < 3; ++r) {
    const BYTE type = GridCellType(Cell(8, r));
    EXPECT_TRUE(type >= 1 && type <= GRIDCELL_MAXINLINE) << words[r] << " pasted as type " << int(type);
    EXPECT_EQ(GridEditText(Cell(8, r), nullptr, GridDisplayDefaults{}), words[r]);
  }
}
