// The workbook's grid window: copying and pasting tab-separated text, and
// how a text runs over its empty neighbours.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engines/workbook/Book.h"
#include "engines/workbook/GridWindow.h"
#include "platform/core/wingdi.h"
#include "platform/core/winuser.h"

namespace workbook {
namespace {

LRESULT Plain(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

class WorkbookGrid : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA wc{};
    wc.lpfnWndProc = Plain;
    wc.lpszClassName = "WorkbookGridTestTop";
    RegisterClassA(&wc);
    top_ = CreateWindowExA(0, "WorkbookGridTestTop", "", WS_OVERLAPPEDWINDOW, 0, 0, 600, 400, nullptr, nullptr,
                           nullptr, nullptr);
    ASSERT_NE(top_, nullptr);
    book_->MakeDefaultSheets();
    grid_ = CreateGridWindow(top_, RECT{0, 0, 600, 400}, book_);
    ASSERT_NE(grid_, nullptr);
  }
  void TearDown() override { DestroyWindow(top_); }
  Sheet& S() { return *book_->ActiveSheet(); }
  void Select(LONG top, LONG left, LONG bottom, LONG right) {
    S().activeRow = top, S().activeColumn = left;
    S().selection = Area{top, left, bottom, right};
  }
  void Key(WPARAM ch) { SendMessageA(grid_, WM_CHAR, ch, 0); }
  std::string Text(LONG row, LONG column) { return S().At(row, column).DisplayText(); }

  std::shared_ptr<Book> book_ = std::make_shared<Book>();
  HWND top_ = nullptr, grid_ = nullptr;
};

// A text holding a tab, a line end or a leading quote is copied in quotes, as
// spreadsheets write it, and pasted back as the one cell it was; quoted
// fields from other programs are read the same way.
TEST_F(WorkbookGrid, QuotedFieldsCopyAndPasteAsOneCell) {
  const char* texts[] = {"tab\there", "two\nlines", "\"quoted\" b", "plain"};
  for (LONG r = 0; r < 4; ++r) S().PutInput(r, 0, std::string("'") + texts[r]);
  S().PutInput(0, 1, "1.5");
  Select(0, 0, 3, 1);
  Key(0x03);  // Ctrl+C
  EXPECT_STREQ(platform::GetClipboardText(),
               "\"tab\there\"\t1.5\r\n\"two\nlines\"\t\r\n\"\"\"quoted\"\" b\"\t\r\nplain\t\r\n");
  Select(0, 3, 0, 3);
  Key(0x16);  // Ctrl+V
  for (LONG r = 0; r < 4; ++r) EXPECT_EQ(Text(r, 3), texts[r]) << r;
  EXPECT_EQ(S().At(0, 4).kind, CellKind::Number);
  EXPECT_EQ(S().At(4, 3).kind, CellKind::Empty) << "no row shifted down";

  platform::SetClipboardText("\"a b\"\t\"x\"\"y\"\t\"2\"\r\n\"open only\t5\r\n\"a\" b\t6\r\n");
  Select(10, 0, 10, 0);
  Key(0x16);
  const char* expected[3][3] = {{"a b", "x\"y", "2"}, {"\"open only", "5", ""}, {"\"a\" b", "6", ""}};
  for (LONG r = 0; r < 3; ++r)
    for (LONG c = 0; c < 3; ++c) EXPECT_EQ(Text(10 + r, c), expected[r][c]) << r << "," << c;
  EXPECT_EQ(S().At(10, 2).kind, CellKind::Number) << "quotes only delimit";
  EXPECT_EQ(S().selection.bottom, 12);
  EXPECT_EQ(S().selection.right, 2);
}

// A text runs over only as many empty cells as it needs, so the grid lines
// beyond it stay; the cells it runs over keep their own selection colour.
TEST_F(WorkbookGrid, ATextRunsOverOnlyTheCellsItNeeds) {
  S().PutInput(0, 0, "big");
  S().PutInput(1, 0, "a text for two cells");
  Select(1, 1, 1, 1);  // B2, under the long text's run
  S().activeRow = S().activeColumn = 5;  // the active cell's frame out of the way
  ShowWindow(top_, SW_SHOW);
  ShowWindow(grid_, SW_SHOW);
  UpdateWindow(grid_);
  HDC dc = GetDC(grid_);
  const int hw = RowHeaderWidth(S());
  auto x = [&](LONG column) { return hw + static_cast<int>(column) * kCellWidth; };
  auto y = [&](LONG row) { return kHeaderHeight + static_cast<int>(row) * kCellHeight; };
  const COLORREF line = RGB(192, 192, 192), white = RGB(255, 255, 255), selected = RGB(204, 224, 255);
  // Row 1: "big" fits its cell; the lines right of A1 stay.
  EXPECT_EQ(GetPixel(dc, x(1), y(0) + 2), line);
  EXPECT_EQ(GetPixel(dc, x(2), y(0) + 2), line);
  // Row 2: the long text covers the line between A2 and B2, not the one
  // after B2; A2 stays white and B2 is the selected cell's colour.
  EXPECT_EQ(GetPixel(dc, x(1), y(1) + 2), selected);
  EXPECT_EQ(GetPixel(dc, x(1) - 4, y(1) + 2), white);
  EXPECT_EQ(GetPixel(dc, x(2), y(1) + 2), line);
  EXPECT_EQ(GetPixel(dc, x(2) + 4, y(1) + 2), white);
  ReleaseDC(grid_, dc);
}

// Shift+click on a column heading extends the columns from the anchor; the
// anchor's column keeps the active cell, so typing goes where it began.
TEST_F(WorkbookGrid, ShiftClickOnAHeadingKeepsTheActiveColumn) {
  const int y = kHeaderHeight / 2;
  auto at = [&](LONG column) { return MAKELPARAM(RowHeaderWidth(S()) + column * kCellWidth + 10, y); };
  SendMessageA(grid_, WM_LBUTTONDOWN, MK_LBUTTON, at(5));
  SendMessageA(grid_, WM_LBUTTONUP, 0, at(5));
  SendMessageA(grid_, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, at(6));
  SendMessageA(grid_, WM_LBUTTONUP, MK_SHIFT, at(6));
  EXPECT_EQ(S().selection.left, 5);
  EXPECT_EQ(S().selection.right, 6);
  EXPECT_EQ(S().activeColumn, 5);
}

}  // namespace
}  // namespace workbook
