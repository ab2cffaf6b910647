// The workbook's window shown in place: a grid of the active sheet's cells
// with column letters and row numbers, painted flat as the program's own
// worksheets are. The user selects cells (click, drag, Shift+click, the
// headers for whole columns and rows), types numbers, texts and "="
// formulas into the active cell (Enter and Tab move on, Esc cancels, F2
// edits the cell's content, Delete clears the selection), copies, cuts and
// pastes tab-separated text (Ctrl+C, Ctrl+X, Ctrl+V) and scrolls (the bars,
// the wheel, Page Up and Down). The sheets' tabs along the bottom make
// another sheet the active one. Edits go into the book, which reports them
// to its listeners.
#pragma once

#include <memory>

#include "engines/workbook/Book.h"
#include "platform/core/winuser.h"

namespace workbook {

// A hidden child window of `parent` at `rect` showing the book's active
// sheet; it goes with the window (DestroyWindow).
HWND CreateGridWindow(HWND parent, const RECT& rect, std::shared_ptr<Book> book);

// Puts what is being typed into the active cell into the book (as Enter
// does, without moving); nothing when no cell is being edited.
void CommitGridEdit(HWND grid);
// Whether a cell is being edited (typed into, not yet committed).
bool IsGridEditing(HWND grid);

// Draws the sheet's cells from its first row and column in view into
// `bounds` (the object's picture when it is not active).
void DrawSheet(HDC dc, const RECT& bounds, const Sheet& sheet);

// Layout shared by painting and hit testing, in pixels.
constexpr int kCellWidth = 74;
constexpr int kCellHeight = 19;
constexpr int kHeaderHeight = 20;
int RowHeaderWidth(const Sheet& sheet);

}  // namespace workbook
