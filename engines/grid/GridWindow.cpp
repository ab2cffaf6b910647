// Grid windows: the window class, message 0xD00, keys, the mouse, editing in
// place, and the window ordinals.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>

#include "engines/grid/GridWindowState.h"
#include "platform/controls/controls.h"
#include "platform/core/mapwindow.h"
#include "platform/core/uidriver.h"
#include "platform/core/wingdi.h"
#include "platform/core/winuser.h"

namespace gridwnd {

namespace {

constexpr int kVkPrior = 0x21, kVkNext = 0x22, kVkEnd = 0x23, kVkHome = 0x24;
constexpr int kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28, kVkF2 = 0x71;
constexpr int kEditorId = 100;
// Window property under which BeginEdit keeps the edit control's former procedure. EditorProc
// reads it for each message, and DestroyEditor removes it when it puts that procedure back.
constexpr char kOldEditProc[] = "GridEditProc";

// The map is allocated on first use and not deleted, so no static destructor can take it away
// while windows are still closing at exit. GridCreateWindow adds a window's record once the window
// exists; WM_NCDESTROY erases the entry and deletes the record.
std::unordered_map<HWND, Window*>& Windows() {
  static auto* windows = new std::unordered_map<HWND, Window*>;
  return *windows;
}

LONG Clamp(LONG v, LONG lo, LONG hi) { return std::max(lo, std::min(v, hi)); }

// GetKeyState sets the high bit while a key is down, which makes the short negative. It gives the
// state as of the message being handled, not of this instant.
bool Shift() { return GetKeyState(VK_SHIFT) < 0; }
bool Control() { return GetKeyState(VK_CONTROL) < 0; }

// The position messages read their input from words 1 and 2 and leave their answer in words 7 and
// 8. A null block is skipped here, so the getters need no check of their own.
void Answer(GridPositionBlock* b, LONG column, LONG row) {
  if (!b) return;
  b->words[7] = column;
  b->words[8] = row;
}

// Rows and columns that fit the client area from the top-left cell.
LONG VisibleRows(const Window& w) {
  RECT rc;
  GetClientRect(w.hwnd, &rc);
  LONG n = 0;
  // A row counts once its bottom edge fits, so a row cut off by the window edge is left out. With
  // 100 pixels under the heading and rows of 30, three rows end at 90 and the fourth would end at
  // 120, so the result is 3. The n > 0 test counts the first row even when it is taller than the
  // window, which keeps a page at least one row long.
  for (int y = kColumnHeaderHeight; w.topRow + n < GRID_MAX_ROWS;) {
    y += RowPixels(w, w.topRow + n);
    if (y > rc.bottom && n > 0) break;
    ++n;
  }
  return std::max<LONG>(n, 1);
}

LONG VisibleColumns(const Window& w) {
  RECT rc;
  GetClientRect(w.hwnd, &rc);
  LONG n = 0;
  for (int x = RowHeaderWidth(w); w.leftCol + n < GRID_MAX_COLUMNS;) {
    x += ColumnPixels(w, w.leftCol + n);
    if (x > rc.right && n > 0) break;
    ++n;
  }
  return std::max<LONG>(n, 1);
}

// Scrolls as little as it can: a cell before the view becomes the first one, a cell past it the
// last one, and a cell already in view changes nothing. It sets topRow and leftCol only and asks
// for no repaint itself.
void ScrollIntoView(Window& w, LONG col, LONG row) {
  if (row < w.topRow) w.topRow = row;
  else if (row >= w.topRow + VisibleRows(w)) {
    // The row becomes the last in view.
    RECT rc;
    GetClientRect(w.hwnd, &rc);
    LONG top = row;
    // Row heights differ, so the new top is found by walking up from the target row while the rows
    // above still fit. With 100 pixels of space and rows of 20, row 9 takes in rows 8, 7, 6 and 5,
    // and topRow becomes 5.
    int y = kColumnHeaderHeight + RowPixels(w, row);
    while (top > 0 && y + RowPixels(w, top - 1) <= rc.bottom) y += RowPixels(w, --top);
    w.topRow = top;
  }
  if (col < w.leftCol) w.leftCol = col;
  else if (col >= w.leftCol + VisibleColumns(w)) {
    RECT rc;
    GetClientRect(w.hwnd, &rc);
    LONG left = col;
    int x = RowHeaderWidth(w) + ColumnPixels(w, col);
    while (left > 0 && x + ColumnPixels(w, left - 1) <= rc.right) x += ColumnPixels(w, --left);
    w.leftCol = left;
  }
}

// Both positions are clamped here, so callers may pass col - 1 or row + page without checking. A
// plain move collapses cursor, anchor and end into one cell; an extending move changes only the
// end, leaving the cursor and the anchor where they were.
void MoveCursor(Window& w, LONG col, LONG row, bool extend) {
  col = Clamp(col, 0, GRID_MAX_COLUMNS - 1);
  row = Clamp(row, 0, GRID_MAX_ROWS - 1);
  if (extend) {
    w.endCol = col, w.endRow = row;
  } else {
    w.curCol = w.anchorCol = w.endCol = col;
    w.curRow = w.anchorRow = w.endRow = row;
  }
  // Whole rows extended up or down keep the columns in view (their end is
  // the last column), and whole columns extended sideways keep the rows.
  const bool wholeRows = extend && std::min(w.anchorCol, col) == 0 && std::max(w.anchorCol, col) == GRID_MAX_COLUMNS - 1;
  const bool wholeColumns =
      extend && std::min(w.anchorRow, row) == 0 && std::max(w.anchorRow, row) == GRID_MAX_ROWS - 1;
  ScrollIntoView(w, wholeRows ? w.leftCol : col, wholeColumns ? w.topRow : row);
  Invalidate(w);
}

// --- editing in place ---------------------------------------------------------

void EndEdit(Window& w, bool commit, int moveCol, int moveRow);

// Stands in front of the edit control's own procedure. The keys that end an entry go to the grid,
// where OnKeyDown stores or abandons the text; other messages reach the old procedure.
LRESULT EditorProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto old = reinterpret_cast<WNDPROC>(GetPropA(hwnd, kOldEditProc));
  HWND grid = GetParent(hwnd);
  // Keys typed ahead were addressed to the editor while it was open; once
  // an entry is stored they belong to the grid (and may open the editor
  // again for the next cell).
  if (msg == WM_KEYDOWN || msg == WM_KEYUP || msg == WM_CHAR) {
    Window* w = Get(grid);
    // w->editor is null while the control is hidden between entries, so this test catches late
    // keys. During an entry it equals hwnd and the key carries on below.
    if (w && w->editor != hwnd) return SendMessageA(grid, msg, wParam, lParam);
  }
  if (msg == WM_KEYDOWN) {
    switch (static_cast<int>(wParam)) {
      case VK_RETURN: case VK_TAB: case VK_ESCAPE: case kVkUp: case kVkDown:
        return SendMessageA(grid, WM_KEYDOWN, wParam, lParam);
    }
  }
  // The key-down of Return, Tab or Esc is still followed by its character message. If the entry
  // was refused and the editor stayed open, that character arrives here and must not reach the
  // edit control.
  if (msg == WM_CHAR && (wParam == '\r' || wParam == '\t' || wParam == 27)) return 0;
  return old ? CallWindowProcA(old, hwnd, msg, wParam, lParam) : DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Adds up sizes from the top-left cell in view, so col and row must not lie before leftCol and
// topRow; for such a cell the loops do not run and the position would be wrong. BeginEdit scrolls
// the cell into view first, and PlaceEditor tests for it.
RECT CellRect(const Window& w, LONG col, LONG row) {
  int x = RowHeaderWidth(w), y = kColumnHeaderHeight;
  for (LONG c = w.leftCol; c < col; ++c) x += ColumnPixels(w, c);
  for (LONG r = w.topRow; r < row; ++r) y += RowPixels(w, r);
  return RECT{x, y, x + ColumnPixels(w, col), y + RowPixels(w, row)};
}

// Opens an entry over the cursor cell with the caret after the given text. It does nothing when an
// entry is already open, and w.editor stays null when the control cannot be created, so callers
// test w.editor afterwards.
void BeginEdit(Window& w, const std::string& text) {
  if (w.editor) return;
  ScrollIntoView(w, w.curCol, w.curRow);
  RECT rc = CellRect(w, w.curCol, w.curRow);
  // One edit control serves every entry: it is hidden between entries, not
  // destroyed, so keys already queued for it are not lost.
  if (!w.editorWindow) {
    w.editorWindow = CreateWindowExA(0, "Edit", "", WS_CHILD | ES_AUTOHSCROLL, rc.left, rc.top, rc.right - rc.left,
                                     rc.bottom - rc.top, w.hwnd,
                                     reinterpret_cast<HMENU>(static_cast<uintptr_t>(kEditorId)), nullptr, nullptr);
    if (!w.editorWindow) return;
    // SetWindowLongPtrA runs before the property exists, since its result is the value being
    // stored. A message arriving between the two finds no old procedure, which is why EditorProc
    // can fall back to DefWindowProcA.
    SetPropA(w.editorWindow, kOldEditProc,
             reinterpret_cast<HANDLE>(
                 SetWindowLongPtrA(w.editorWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EditorProc))));
  }
  w.editor = w.editorWindow;
  // An empty editStart means that the entry replaces the cell's contents, and EndEdit then stores
  // whatever was typed. The F2 key sets it after this call, so the reset has to come first.
  w.editStart.reset();
  // The entry shows its text as the cell does, in the grid's font of the
  // moment.
  if (HFONT font = CreateCellFont(w, 1)) {
    // The edit control does not own the font it is given. It gets the new one before the previous
    // one is deleted, so it does not hold a deleted handle.
    SendMessageA(w.editor, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (w.editorFont) DeleteObject(w.editorFont);
    w.editorFont = font;
  }
  SetWindowTextA(w.editor, text.c_str());
  MoveWindow(w.editor, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, FALSE);
  ShowWindow(w.editor, SW_SHOW);
  SendMessageA(w.editor, EM_SETSEL, text.size(), text.size());
  SetFocus(w.editor);
}

// Keeps an open entry over its cell as the view scrolls (or the row
// headings widen); a cell out of view takes its editor out of sight too.
void PlaceEditor(Window& w) {
  if (!w.editor) return;
  // The editor of a cell out of view is parked far outside the client area instead of being
  // hidden, so it can keep the focus and the typed text until the cell comes back.
  RECT rc{-10000, -10000, -9990, -9990};
  // These tests reach one row and one column past the fully visible ones, so a cell cut off by the
  // window edge still shows its editor.
  if (w.curRow >= w.topRow && w.curCol >= w.leftCol && w.curRow <= w.topRow + VisibleRows(w) &&
      w.curCol <= w.leftCol + VisibleColumns(w))
    rc = CellRect(w, w.curCol, w.curRow);
  const RECT now = RectInParent(w.editor);
  // WM_PAINT calls this before each painting, and a move asks for repainting, so the control is
  // moved only when its place or size has changed.
  if (!EqualRect(&now, &rc))
    MoveWindow(w.editor, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, TRUE);
}

std::string EditorText(HWND editor) {
  int n = GetWindowTextLengthA(editor);
  // One extra character makes room for the terminating null that GetWindowTextA writes; the resize
  // below takes it off again.
  std::string s(static_cast<size_t>(n) + 1, '\0');
  GetWindowTextA(editor, s.data(), n + 1);
  s.resize(static_cast<size_t>(n));
  return s;
}

void CloseEditor(Window& w) {
  HWND e = w.editor;
  // Cleared before the focus changes and the control is hidden, so messages sent by those calls
  // already see that no entry is open, and EditorProc passes further keys to the grid.
  w.editor = nullptr;
  if (IsWindow(w.hwnd)) SetFocus(w.hwnd);
  if (e) {
    ShowWindow(e, SW_HIDE);
    SetWindowTextA(e, "");
  }
}

// The order matters: the entry is closed while its control still exists, the old procedure is put
// back before the control is destroyed, and the font goes last, when no control uses it.
void DestroyEditor(Window& w) {
  if (w.editor) CloseEditor(w);
  if (HWND e = w.editorWindow) {
    w.editorWindow = nullptr;
    // The edit control's own procedure takes its destruction.
    if (HANDLE old = RemovePropA(e, kOldEditProc)) SetWindowLongPtrA(e, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
    DestroyWindow(e);
  }
  if (w.editorFont) DeleteObject(w.editorFont);
  w.editorFont = nullptr;
}

// Stores the typed text in the cursor cell. False (with a message, the
// editor left open) when the cell cannot take it.
bool CommitText(Window& w, const std::string& text) {
  // Protection and parsing are checked before any notice is sent or undo step begun, so text that
  // is refused there leaves no trace. Past that point each way out has to end or drop the step and
  // free the text in value.
  RECT cell{w.curCol, w.curRow, w.curCol, w.curRow};
  if (Protected(w, cell)) {
    ShowError(w, "This cell is protected.");
    return false;
  }
  GridStyle style;
  GridCellStyle(w.data, w.curCol, w.curRow, &style);
  // The kind counts only when the style's mask says that this field is set; otherwise -1 goes to
  // GridParseEntry in its place.
  LONG kind = (GridStyleMask(style) & GRIDSTYLE_KIND) ? style.kind : -1;
  GridCell value{};
  std::string message;
  if (!GridParseEntry(text, kind, &value, &message)) {
    ShowError(w, message);
    return false;
  }
  Notify(w, GRIDN_INSERTVALUES, 0, nullptr);
  BeginStep(w, "Inserting Values");
  // In insertion mode the cells from the cursor down make room first, but only when the column
  // reaches that far. With a column length of 5, row 4 pushes its cell down, while row 5 is past
  // the end and is simply written.
  if (w.insertMode && GridGetColumnLength(w.data, w.curCol) > w.curRow) {
    if (DoShift(w, cell, true, true) != GRID_OK) {
      DropStep(w);
      GridCellFreeText(value);
      ShowError(w, "Cells would be pushed off the end of the worksheet.");
      return false;
    }
  }
  // The old contents must be recorded before the write replaces them. After a shift this records
  // the cell as the shift left it, within the same undo step.
  RecordCells(w, cell);
  GridWriteCells(w.data, &value, w.curCol, w.curRow, 1, GRID_WRITE_COPY);
  GridCellFreeText(value);
  EndStep(w);
  GridCellNotice notice{w.curCol, w.curRow};
  Notify(w, GRIDN_CELLENTRY, 0, &notice);
  return true;
}

void EndEdit(Window& w, bool commit, int moveCol, int moveRow) {
  // CommitText can show a message box or call the notify callback, and messages handled meanwhile
  // may try to end the entry again. The committing flag turns such nested calls away.
  if (!w.editor || w.committing) return;
  // An entry on the cell's own text, left as it was, changes nothing (typing
  // would take "007" as a number, or push the cell down in insertion mode).
  if (commit && w.editStart && EditorText(w.editor) == *w.editStart) commit = false;
  if (commit) {
    w.committing = true;
    bool ok = CommitText(w, EditorText(w.editor));
    w.committing = false;
    // On refusal the editor stays open with its text and the cursor does not move. OnMouse relies
    // on this when it looks at w.editor after calling here.
    if (!ok) return;
  }
  CloseEditor(w);
  if (moveCol || moveRow) MoveCursor(w, w.curCol + moveCol, w.curRow + moveRow, false);
  Invalidate(w);
}

// --- keys and the mouse -----------------------------------------------------

LRESULT OnKeyDown(Window& w, int key) {
  if (w.editor) {
    switch (key) {
      case VK_RETURN: EndEdit(w, true, 0, Shift() ? -1 : 1); return 0;
      case VK_TAB: EndEdit(w, true, Shift() ? -1 : 1, 0); return 0;
      case kVkUp: EndEdit(w, true, 0, -1); return 0;
      case kVkDown: EndEdit(w, true, 0, 1); return 0;
      case VK_ESCAPE: EndEdit(w, false, 0, 0); return 0;
    }
    // EditorProc sends the grid just the five keys handled above while an entry is open, so a key
    // passed on from here does not come back in a loop.
    return SendMessageA(w.editor, WM_KEYDOWN, key, 0);
  }
  const bool ext = Shift();
  // With Shift a move starts from the moving end of the selection, not from the cursor. With the
  // cursor in column 2 and the end in column 5, Shift+Right sets the end to 6 and leaves the
  // cursor in 2.
  LONG col = ext ? w.endCol : w.curCol, row = ext ? w.endRow : w.curRow;
  switch (key) {
    case kVkLeft: MoveCursor(w, col - 1, row, ext); break;
    case kVkRight: MoveCursor(w, col + 1, row, ext); break;
    case kVkUp: MoveCursor(w, col, row - 1, ext); break;
    case kVkDown: MoveCursor(w, col, row + 1, ext); break;
    case kVkPrior: {
      // The page is measured before topRow changes, since VisibleRows counts from topRow. Moving
      // the view by the same amount keeps the cell at its place in the window: with topRow 40, row
      // 45 and a page of 20, the view goes to 20 and the row to 25. MoveCursor corrects the view
      // if the cell still falls outside it.
      LONG page = VisibleRows(w);
      w.topRow = std::max<LONG>(0, w.topRow - page);
      MoveCursor(w, col, row - page, ext);
      break;
    }
    case kVkNext: {
      LONG page = VisibleRows(w);
      w.topRow = std::min<LONG>(GRID_MAX_ROWS - 1, w.topRow + page);
      MoveCursor(w, col, row + page, ext);
      break;
    }
    case kVkHome: MoveCursor(w, 0, Control() ? 0 : row, ext); break;
    case kVkEnd:
      // A last column or row below zero needs no test here, because MoveCursor clamps it to 0.
      if (Control()) MoveCursor(w, GridGetLastColumn(w.data), GridGetLastRow(w.data), ext);
      else MoveCursor(w, GridGetLastColumn(w.data), row, ext);
      break;
    // For Tab and Return, Shift means backwards, not extending: the move starts at the cursor and
    // collapses the selection.
    case VK_TAB: MoveCursor(w, w.curCol + (ext ? -1 : 1), w.curRow, false); break;
    case VK_RETURN: MoveCursor(w, w.curCol, w.curRow + (ext ? -1 : 1), false); break;
    case VK_DELETE:
      Notify(w, GRIDN_EDIT, GRIDC_CLEAR, nullptr);
      NotifyBlock(w, GRIDN_CLEAR, w.Selection());
      ClearRange(w, w.Selection());
      break;
    case kVkF2: {
      GridCell cell{};
      // The cell is marked empty before the read, so GridEditText gets a defined type even if the
      // read leaves the cell as it is.
      cell.bytes[GRIDCELL_OFS_TYPE] = GRIDCELL_EMPTY;
      GridReadCells(w.data, &cell, w.curCol, w.curRow, 1, 0);
      GridStyle style;
      GridCellStyle(w.data, w.curCol, w.curRow, &style);
      std::string text = GridEditText(cell, &style, w.display);
      GridCellFreeText(cell);
      BeginEdit(w, text);
      // Set only after BeginEdit, which clears it, and only if an entry did open. EndEdit compares
      // it with the final text to recognise an entry that was not altered.
      if (w.editor) w.editStart = std::move(text);
      break;
    }
  }
  return 0;
}

LRESULT OnChar(Window& w, WPARAM ch) {
  // Control characters and Delete's 0x7F do not start an entry. This also drops the characters
  // that follow a Return, Tab or Esc handled as a key-down.
  if (ch < 0x20 || ch == 0x7F) return 0;
  // Typing on a cell opens an empty entry, so the new text replaces the old contents. The first
  // character is then sent to the control, which now counts as open and takes it as normal input.
  if (!w.editor) BeginEdit(w, "");
  if (w.editor) SendMessageA(w.editor, WM_CHAR, ch, 0);
  return 0;
}

// The cell under a point; -1 in a header row or column.
void HitTest(const Window& w, int x, int y, LONG& col, LONG& row) {
  col = -1, row = -1;
  const int header = RowHeaderWidth(w);
  if (x >= header) {
    col = w.leftCol;
    // cx is the right edge of the column being tried. With a heading of 40 pixels and columns of
    // 60, x = 150 passes the edge at 100 and stops before the one at 160, giving leftCol + 1. A
    // point past the last column of the sheet yields that last column.
    for (int cx = header + ColumnPixels(w, col); cx <= x && col + 1 < GRID_MAX_COLUMNS;)
      cx += ColumnPixels(w, ++col);
  }
  if (y >= kColumnHeaderHeight) {
    row = w.topRow;
    for (int cy = kColumnHeaderHeight + RowPixels(w, row); cy <= y && row + 1 < GRID_MAX_ROWS;)
      cy += RowPixels(w, ++row);
  }
}

// The system's west-east sizing cursor.
const LPCSTR kSizeWestEastCursor = reinterpret_cast<LPCSTR>(32644);

// The column whose heading's right edge is within a few pixels of x; -1
// when none is.
LONG ColumnEdgeAt(const Window& w, int x) {
  constexpr int kSlack = 3;
  int cx = RowHeaderWidth(w);
  if (x < cx - kSlack) return -1;
  // At the loop test cx is still the left edge of column c, so the search ends once a column
  // starts beyond reach. With a heading of 40 pixels and columns of 60, the first edge is at 100,
  // and x from 97 to 103 gives leftCol.
  for (LONG c = w.leftCol; c < GRID_MAX_COLUMNS && cx - kSlack <= x; ++c) {
    cx += ColumnPixels(w, c);
    if (x >= cx - kSlack && x <= cx + kSlack) return c;
  }
  return -1;
}

// Zero erases the entry instead of storing a width, so the column follows the default width again.
// The map therefore holds only columns that have a width of their own.
void SetSizedColumnChars(GridLayout& l, LONG column, int chars) {
  if (chars) l.columnWidths[column] = chars;
  else l.columnWidths.erase(column);
}

// Sets the sized column's width for the pointer at x.
void SizeColumnTo(Window& w, int x) {
  GridLayout* l = GridLayoutOf(w.data);
  if (!l) return;
  const int cw = CharWidth(w);
  // The width is worked out from the press point and the width at that time, not from the last
  // move, so rounding to whole characters does not add up during the drag.
  const int pixels = w.sizingPixels + (x - w.sizingX);
  // Adding half a character rounds to the nearest whole one. A column of 60 pixels dragged 10 to
  // the right with characters of 7 pixels gives (70 - 4 + 3) / 7 = 9 characters.
  const int chars = Clamp((pixels - 4 + cw / 2) / cw, 1, 255);
  SetSizedColumnChars(*l, w.sizingColumn, chars == w.defWidth ? 0 : chars);
  Invalidate(w);
}

// Ends sizing a column. A kept width that changed is one undo step of its
// own, taken at the end so a step made during the drag (a key) stays whole;
// otherwise the width goes back to what it was at the press.
void EndSizing(Window& w, bool keep) {
  if (w.drag != Window::kColumnWidth) return;
  // Must come before ReleaseCapture, which sends WM_CAPTURECHANGED to this window at once. That
  // handler calls here with keep false, and the cleared drag state makes the nested call return
  // instead of undoing the new width.
  w.drag = Window::kNone;
  if (GetCapture() == w.hwnd) ReleaseCapture();
  GridLayout* l = GridLayoutOf(w.data);
  if (!l) return;
  const auto it = l->columnWidths.find(w.sizingColumn);
  const int chars = it == l->columnWidths.end() ? 0 : it->second;
  if (chars == w.sizingChars) return;
  // The width from before the drag goes back first, so that RecordLayout keeps the layout as it
  // was at the press. The dragged width, saved in chars, is then set inside the step; without keep
  // the restored width simply stays.
  SetSizedColumnChars(*l, w.sizingColumn, w.sizingChars);
  if (keep) {
    BeginStep(w, "Formatting Cells");
    RecordLayout(w);
    if (GridLayout* now = GridLayoutOf(w.data)) SetSizedColumnChars(*now, w.sizingColumn, chars);
    EndStep(w);
  }
  Invalidate(w);
}

void OnMouse(Window& w, UINT msg, WPARAM keys, LPARAM lParam) {
  // The words are read as signed because a captured pointer can be left of or above the client
  // area, where the coordinates are negative.
  int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
  LONG col, row;
  HitTest(w, x, y, col, row);
  if (w.drag == Window::kColumnWidth) {
    if (msg == WM_MOUSEMOVE && (keys & MK_LBUTTON)) {
      SizeColumnTo(w, x);
      return;
    }
    // The button released (or a release missed: a move without it, or a
    // new press) ends the sizing.
    if (msg != WM_LBUTTONDOWN) SizeColumnTo(w, x);
    EndSizing(w, true);
    if (msg != WM_LBUTTONDOWN) return;
  }
  if (msg == WM_LBUTTONDOWN) {
    if (w.editor) EndEdit(w, true, 0, 0);
    // The entry could not be stored and its editor is still open, so the click is dropped and the
    // cursor stays on the cell in question.
    if (w.editor) return;
    SetFocus(w.hwnd);
    if (y >= 0 && y < kColumnHeaderHeight && GridLayoutOf(w.data)) {
      if (LONG edge = ColumnEdgeAt(w, x); edge >= 0) {
        // What the drag needs is saved at the press: the start point and pixel width for
        // SizeColumnTo, and the column's own width for EndSizing to compare with and restore. A
        // sizingChars of 0 means that the column followed the default width.
        w.sizingColumn = edge;
        w.sizingX = x;
        w.sizingPixels = ColumnPixels(w, edge);
        const GridLayout* l = GridLayoutOf(w.data);
        const auto it = l->columnWidths.find(edge);
        w.sizingChars = it == l->columnWidths.end() ? 0 : it->second;
        w.drag = Window::kColumnWidth;
        SetCapture(w.hwnd);
        return;
      }
    }
    bool ext = (keys & MK_SHIFT) != 0;
    if (col < 0 && row < 0) {  // the corner: everything
      w.curCol = w.anchorCol = 0, w.curRow = w.anchorRow = 0;
      w.endCol = GRID_MAX_COLUMNS - 1, w.endRow = GRID_MAX_ROWS - 1;
      w.drag = Window::kNone;
    } else if (row < 0) {  // a column header
      // The cursor goes to the first row in view, so selecting a column does not scroll the sheet.
      // With topRow 30, a click on column 4 puts the cursor in row 30, while the next line spans
      // the selection from row 0 to the last. With Shift the anchor column stays and only the end
      // column moves.
      if (!ext) w.curCol = w.anchorCol = col, w.curRow = w.anchorRow = w.topRow;
      w.anchorRow = 0, w.endRow = GRID_MAX_ROWS - 1, w.endCol = col;
      w.drag = Window::kColumns;
    } else if (col < 0) {  // a row header
      if (!ext) w.curRow = w.anchorRow = row, w.curCol = w.anchorCol = w.leftCol;
      w.anchorCol = 0, w.endCol = GRID_MAX_COLUMNS - 1, w.endRow = row;
      w.drag = Window::kRows;
    } else {
      if (ext) w.endCol = col, w.endRow = row;
      else MoveCursor(w, col, row, false);
      w.drag = Window::kCells;
    }
    Invalidate(w);
    return;
  }
  // A drag sets the end of the selection directly and not through MoveCursor, so it does not
  // scroll the view. A column drag changes only endCol and a row drag only endRow, which keeps
  // whole columns and rows selected.
  if (msg == WM_MOUSEMOVE && (keys & MK_LBUTTON) && w.drag != Window::kNone) {
    if (w.drag == Window::kCells && col >= 0 && row >= 0) w.endCol = col, w.endRow = row;
    else if (w.drag == Window::kColumns && col >= 0) w.endCol = col;
    else if (w.drag == Window::kRows && row >= 0) w.endRow = row;
    else return;
    Invalidate(w);
    return;
  }
  if (msg == WM_LBUTTONUP) w.drag = Window::kNone;
  // The first press of the double click has already moved the cursor to this cell, so opening the
  // entry as F2 does is enough.
  if (msg == WM_LBUTTONDBLCLK && col >= 0 && row >= 0) OnKeyDown(w, kVkF2);
}

// The scroll bars cover the used part of the sheet and a screen past it (or
// past what is in view). Their positions are 16-bit in the scroll messages,
// so on longer sheets a step stands for several rows or columns.
void SyncScrollBar(Window& w, bool vertical) {
  const LONG first = vertical ? w.topRow : w.leftCol;
  const LONG page = vertical ? VisibleRows(w) : VisibleColumns(w);
  const LONG limit = vertical ? GRID_MAX_ROWS : GRID_MAX_COLUMNS;
  const LONG used = (vertical ? GridGetLastRow(w.data) : GridGetLastColumn(w.data)) + 1;
  // For example, with 100 used rows, the view at the top and a page of 20, the range is 120 rows.
  // With the view at row 300 it becomes 340, so one can go on scrolling past the data.
  const LONG total = std::min<LONG>(limit, std::max(used, first + page) + page);
  // Rounds up so that the positions fit in 16 bits. A total of 65535 or less gives a step of 1; a
  // total of 1000000 gives 16 and a highest position of 62499. The step is kept in the window
  // because OnScroll multiplies thumb positions by it.
  const LONG step = std::max<LONG>(1, (total + 65534) / 65535);
  (vertical ? w.rowsPerStep : w.columnsPerStep) = step;
  SCROLLINFO want{sizeof want, SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, 0, (total - 1) / step,
                  static_cast<UINT>(std::max<LONG>(1, page / step)), first / step, 0};
  const int bar = vertical ? SB_VERT : SB_HORZ;
  SCROLLINFO now{sizeof now, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
  // An unchanged bar is left alone, so synchronising it again does not redraw it.
  if (GetScrollInfo(w.hwnd, bar, &now) && now.nMax == want.nMax && now.nPage == want.nPage && now.nPos == want.nPos)
    return;
  SetScrollInfo(w.hwnd, bar, &want, TRUE);
}

LRESULT OnScroll(Window& w, bool vertical, WPARAM code, LPARAM lParam) {
  // A reference, so the cases below change the window's topRow or leftCol directly. They may
  // overshoot in either direction; the clamp at the end brings the value back into the sheet.
  LONG& first = vertical ? w.topRow : w.leftCol;
  const LONG limit = (vertical ? GRID_MAX_ROWS : GRID_MAX_COLUMNS) - 1;
  const LONG page = vertical ? VisibleRows(w) : VisibleColumns(w);
  const LONG used = vertical ? GridGetLastRow(w.data) : GridGetLastColumn(w.data);
  const LONG range = std::max<LONG>(used + page, 1);
  switch (LOWORD(code)) {
    case 0: first -= 1; break;          // line up
    case 1: first += 1; break;          // line down
    case 2: first -= page; break;       // page up
    case 3: first += page; break;       // page down
    case 4: case 5: {                   // thumb
      if (lParam == 0) {
        // The window's own scroll bar: its position, in steps.
        first = static_cast<LONG>(HIWORD(code)) * (vertical ? w.rowsPerStep : w.columnsPerStep);
        break;
      }
      // Passed on by the view: positions 0..65535 stand for the used range.
      LONG pos = LOWORD(lParam);
      // The product is formed in 64 bits because it can exceed 32. With a range of 200000,
      // position 32768 gives 100001. A range of up to 65535 is not scaled, and the position is the
      // row or column itself.
      first = range <= 65535 ? pos : static_cast<LONG>(static_cast<int64_t>(pos) * range / 65535);
      break;
    }
    case 6: first = 0; break;           // top
    // Puts the last used row or column at the end of the view: with the last at 99 and a page of
    // 20, the first becomes 80. Data shorter than a page gives 0.
    case 7: first = std::max<LONG>(0, used - page + 1); break;  // bottom
    default: return 0;
  }
  first = Clamp(first, 0, limit);
  Invalidate(w);
  return 0;
}

// --- dialogs the grid runs itself -------------------------------------------
// Without windows of their own they are answered by the UI driver as common
// dialogs of kinds "gridgoto", "gridsort", "gridinsert", "griddelete",
// "gridtitles" and "gridprint"; positions are one-based there.


bool ReadNumber(const std::map<std::string, std::string>& f, const char* key, LONG& v) {
  auto it = f.find(key);
  if (it == f.end() || it->second.empty()) return false;
  // strtol stops at the first character it cannot use, so testing the end pointer refuses input
  // such as "12a". v is written only on success.
  char* end = nullptr;
  errno = 0;
  long n = std::strtol(it->second.c_str(), &end, 10);
  // A number past what LONG holds is refused, not cut to another one.
  if (*end || errno == ERANGE || n < std::numeric_limits<LONG>::min() || n > std::numeric_limits<LONG>::max())
    return false;
  v = static_cast<LONG>(n);
  return true;
}

LRESULT GoTo(Window& w) {
  platform::CommonDialogRecord box;
  box.kind = "gridgoto";
  box.title = "Go To";
  box.fields["column"] = std::to_string(w.curCol + 1);
  box.fields["row"] = std::to_string(w.curRow + 1);
  if (!RunGridDialog(w.hwnd, box)) return 0;
  LONG col, row;
  // The order of the tests matters: col and row hold nothing until ReadNumber has succeeded, and
  // the short circuit stops before they are compared. The numbers are one-based here and become
  // zero-based in the call to MoveCursor.
  if (!ReadNumber(box.fields, "column", col) || !ReadNumber(box.fields, "row", row) || col < 1 || row < 1 ||
      col > GRID_MAX_COLUMNS || row > GRID_MAX_ROWS) {
    ShowError(w, "Type a column and a row inside the worksheet.");
    return 0;
  }
  MoveCursor(w, col - 1, row - 1, false);
  return 1;
}

LRESULT InsertOrDeleteCells(Window& w, bool insert) {
  RECT sel = w.Selection();
  bool wholeRows = sel.left == 0 && sel.right == GRID_MAX_COLUMNS - 1;
  bool wholeColumns = sel.top == 0 && sel.bottom == GRID_MAX_ROWS - 1;
  platform::CommonDialogRecord box;
  box.kind = insert ? "gridinsert" : "griddelete";
  box.title = insert ? "Insert Cells" : "Delete Cells";
  // The answer offered first follows the selection: whole columns shift as columns, whole rows as
  // rows, and a smaller block moves down on insertion or up on deletion.
  box.fields["shift"] = wholeColumns ? "columns" : wholeRows ? "rows" : insert ? "down" : "up";
  if (!RunGridDialog(w.hwnd, box)) return 0;
  const std::string& how = box.fields["shift"];
  bool vertical;
  if (how == "down" || how == "up") vertical = true;
  else if (how == "right" || how == "left") vertical = false;
  else if (how == "rows") vertical = true, sel.left = 0, sel.right = GRID_MAX_COLUMNS - 1;
  else if (how == "columns") vertical = false, sel.top = 0, sel.bottom = GRID_MAX_ROWS - 1;
  else return 0;
  // Tested after "rows" or "columns" has widened the selection, so protected cells anywhere in
  // those rows or columns are found too.
  if (Protected(w, sel)) {
    ShowError(w, "Some of these cells are protected.");
    return 0;
  }
  UINT action = insert ? (how == "columns" ? 202 : how == "rows" ? 203 : 210)
                       : (how == "columns" ? 208 : how == "rows" ? 209 : 211);
  Notify(w, GRIDN_ACTION, action, nullptr);
  GridBlockNotice notice{sel.left, sel.top, sel.right, sel.bottom, vertical ? 1 : 0, 0};
  Notify(w, insert ? GRIDN_INSERTCELLS : GRIDN_DELETECELLS, 0, &notice);
  // Cells move under the graphs that plot this worksheet: its pages are
  // open while they do (the same block comes with both notices).
  Notify(w, GRIDN_OPENPAGES, 0, &notice);
  BeginStep(w, insert ? "Inserting Cells" : "Deleting Cells");
  if (!insert) {
    RECT keep = sel;
    // Deleted cells are recorded only as far as the sheet is used. Deleting a whole column with
    // the last used row at 99 records rows 0 to 99; a block entirely past the data records
    // nothing.
    keep.right = std::min(keep.right, GridGetLastColumn(w.data));
    keep.bottom = std::min(keep.bottom, GridGetLastRow(w.data));
    if (keep.left <= keep.right && keep.top <= keep.bottom) RecordCells(w, keep);
  }
  LONG st = DoShift(w, sel, vertical, insert);
  // Sent before the result is looked at, so the pages opened above are closed again after a failed
  // shift as well.
  Notify(w, GRIDN_CLOSEPAGES, 0, &notice);
  if (st != GRID_OK) {
    DropStep(w);
    ShowError(w, insert ? "Cells would be pushed off the end of the worksheet." : "The cells cannot be deleted.");
    return 0;
  }
  EndStep(w);
  return 1;
}

LRESULT Sort(Window& w) {
  RECT sel = w.Selection();
  // Trims whole rows and columns to the used part of the sheet. The inner max keeps at least the
  // first selected row and column when the selection starts past the data, so the block does not
  // turn inside out.
  sel.right = std::min(sel.right, std::max(GridGetLastColumn(w.data), sel.left));
  sel.bottom = std::min(sel.bottom, std::max(GridGetLastRow(w.data), sel.top));
  platform::CommonDialogRecord box;
  box.kind = "gridsort";
  box.title = "Sort Selection";
  box.fields["key"] = std::to_string(w.curCol + 1);
  box.fields["descending"] = "0";
  if (!RunGridDialog(w.hwnd, box)) return 0;
  LONG key;
  if (!ReadNumber(box.fields, "key", key) || key < 1 || key > GRID_MAX_COLUMNS) {
    ShowError(w, "Type the number of the column to sort by.");
    return 0;
  }
  bool descending = box.fields["descending"] == "1";
  if (Protected(w, sel)) {
    ShowError(w, "Some of these cells are protected.");
    return 0;
  }
  Notify(w, GRIDN_ACTION, 204, nullptr);
  GridBlockNotice notice{sel.left, sel.top, sel.right, sel.bottom, key - 1, descending ? 1 : 0};
  Notify(w, GRIDN_SORT, 0, &notice);
  BeginStep(w, "Sorting Cells");
  RecordCells(w, sel);
  RecordLayout(w);  // the cells' styles move with them
  LONG st = GridSortRange(w.data, &sel, key - 1, descending ? GRIDSORT_DESCENDING : 0);
  if (st != GRID_OK) {
    DropStep(w);
    ShowError(w, "The selection cannot be sorted.");
    return 0;
  }
  EndStep(w);
  return 1;
}

void RepaintWatchers(GRIDDATA data);

LRESULT Titles(Window& w) {
  char column[GRID_TITLE_CHARS], row[GRID_TITLE_CHARS];
  GridGetColumnTitle(w.data, w.curCol, column);
  GridGetRowTitle(w.data, w.curRow, row);
  platform::CommonDialogRecord box;
  box.kind = "gridtitles";
  box.title = "Column and Row Titles";
  box.fields["column title"] = column;
  box.fields["row title"] = row;
  if (!RunGridDialog(w.hwnd, box)) return 0;
  Notify(w, GRIDN_ACTION, 207, nullptr);
  const std::string& c = box.fields["column title"];
  const std::string& r = box.fields["row title"];
  // The new titles are one undo step.
  BeginStep(w, "Column or Row Titles");
  // Only a title that was altered is set and announced. The old text read before the dialog goes
  // into the undo record once the new one has been accepted.
  if (c != column) {
    if (GridSetColumnTitle(w.data, w.curCol, c.c_str()) != GRID_OK) {
      EndStep(w);
      ShowError(w, "\"" + c + "\" is already the title of another column or row.");
      return 0;
    }
    RecordTitle(w, false, w.curCol, column);
    Notify(w, GRIDN_COLUMNTITLE, w.curCol, nullptr);
  }
  if (r != row) {
    if (GridSetRowTitle(w.data, w.curRow, r.c_str()) != GRID_OK) {
      // The column title may already have been changed above. Ending the step, not dropping it,
      // keeps that change in place together with its undo record.
      EndStep(w);
      ShowError(w, "\"" + r + "\" is already the title of another column or row.");
      return 0;
    }
    RecordTitle(w, true, w.curRow, row);
    Notify(w, GRIDN_ROWTITLE, w.curRow, nullptr);
  }
  EndStep(w);
  w.modified = true;
  Invalidate(w);
  RepaintWatchers(w.data);
  return 1;
}

// An empty sheet gives the single cell at column 0, row 0, not a block with negative edges.
RECT UsedRange(const Window& w) {
  return RECT{0, 0, std::max<LONG>(GridGetLastColumn(w.data), 0), std::max<LONG>(GridGetLastRow(w.data), 0)};
}

LONG PrintBlock(Window& w, const GridCommandBlock* block, bool dialog) {
  if (!block) return GRID_E_BADARG;
  // Words 4 and 5 carry indexes from GridSetBlockPointer, not pointers. An index outside 1 to 64,
  // such as 0, is read as null.
  HDC dc = static_cast<HDC>(const_cast<void*>(GridBlockPointer(block->words[4])));
  auto title = static_cast<LPCSTR>(GridBlockPointer(block->words[5]));
  DWORD options = static_cast<DWORD>(block->words[1]);
  RECT range = UsedRange(w);
  if (dialog) {
    platform::CommonDialogRecord box;
    box.kind = "gridprint";
    box.title = "Print Worksheet";
    box.fields["selection"] = (options & GRIDPRINT_SELECTION) ? "1" : "0";
    if (!RunGridDialog(w.hwnd, box)) return GRID_OK;
    // The dialog's two choices: the selection, or all of the worksheet (not
    // the area an earlier print without the dialog left set).
    if (box.fields["selection"] == "1") options |= GRIDPRINT_SELECTION;
    else options &= ~(GRIDPRINT_SELECTION | GRIDPRINT_AREA);
  }
  // The selection takes precedence over the print area. The area counts only when its corners are
  // in order, and otherwise the used range set above is printed.
  if (options & GRIDPRINT_SELECTION) {
    range = w.Selection();
    range.right = std::min(range.right, std::max(range.left, UsedRange(w).right));
    range.bottom = std::min(range.bottom, std::max(range.top, UsedRange(w).bottom));
  } else if (GridLayout* l = GridLayoutOf(w.data); (options & GRIDPRINT_AREA) && l &&
             l->printArea.right >= l->printArea.left && l->printArea.bottom >= l->printArea.top) {
    range = l->printArea;
  }
  return PrintRange(w, dc, title, options, range);
}

LRESULT CopyPicture(Window& w, UINT code, LONG value, char* buffer) {
  // Sub-codes 217 and 218: the length of a picture, or the picture itself.
  const std::string& p = code == GRIDC_GETDATEPICTURE ? w.display.datePicture : w.display.timePicture;
  // Without a buffer the answer is the length without the terminating null. The buffer for the
  // second call therefore has to hold one character more than that.
  if (value == 0 || !buffer) return static_cast<LRESULT>(p.size());
  std::memcpy(buffer, p.c_str(), p.size() + 1);
  return static_cast<LRESULT>(p.size());
}

LRESULT MakeKind(Window& w, LONG kind) {
  GridStyle style;
  GridCreateStyle(&style, -1, -1);
  GridSetStyleField(&style, GRIDSTYLE_KIND, 0, &kind);
  RECT sel = w.Selection();
  // Between GridBeginUndoStep and GridEndUndoStep the kind joins that step,
  // which takes an undo text set for it meanwhile.
  const bool joined = w.recordingChanges && !w.undo.empty();
  if (joined && !w.pendingUndoText.empty()) {
    w.undo.back().text = w.pendingUndoText;
    w.pendingUndoText.clear();
  }
  if (!joined) BeginStep(w, "Formatting Cells");
  // The layout is recorded before the style is applied, so undo can bring back the cells' earlier
  // styles. A joined step is left open for its owner to end; here the window is only repainted.
  RecordLayout(w);
  LONG st = GridApplyStyle(w.data, &style, &sel);
  if (joined) Invalidate(w);
  else EndStep(w);
  return st == GRID_OK;
}

LRESULT GridMessage(Window& w, WPARAM code, LPARAM lParam) {
  // lParam means something different for each sub-code: a number, text or one of several blocks.
  // These two are just views of it, and may be followed only in the cases whose sub-code carries
  // such a block.
  auto* pos = reinterpret_cast<GridPositionBlock*>(lParam);
  auto* cmd = reinterpret_cast<const GridCommandBlock*>(lParam);
  switch (code) {
    case GRIDC_SETCURSOR:
      if (!pos) return 0;
      MoveCursor(w, pos->words[1], pos->words[2], false);
      return 1;
    case GRIDC_EXTENDTO:
      if (!pos) return 0;
      MoveCursor(w, pos->words[1], pos->words[2], true);
      return 1;
    case GRIDC_RESTORESELCELL:
      if (!pos) return 0;
      // Moves the cursor alone: the selection corners stay as they are and the view does not
      // scroll, unlike GRIDC_SETCURSOR, which collapses the selection and scrolls to the cell.
      w.curCol = Clamp(pos->words[1], 0, GRID_MAX_COLUMNS - 1);
      w.curRow = Clamp(pos->words[2], 0, GRID_MAX_ROWS - 1);
      Invalidate(w);
      return 1;
    case GRIDC_GETSELCELL: Answer(pos, w.curCol, w.curRow); return 1;
    case GRIDC_SETCORNER1:
      if (!pos) return 0;
      // The first corner takes the cursor with it, and the second sets only the end. Sending (1,
      // 1) and then (3, 5) selects columns 1 to 3 and rows 1 to 5, in either case without
      // scrolling.
      w.anchorCol = w.curCol = Clamp(pos->words[1], 0, GRID_MAX_COLUMNS - 1);
      w.anchorRow = w.curRow = Clamp(pos->words[2], 0, GRID_MAX_ROWS - 1);
      Invalidate(w);
      return 1;
    case GRIDC_GETCORNER1: Answer(pos, w.anchorCol, w.anchorRow); return 1;
    case GRIDC_SETCORNER2:
      if (!pos) return 0;
      w.endCol = Clamp(pos->words[1], 0, GRID_MAX_COLUMNS - 1);
      w.endRow = Clamp(pos->words[2], 0, GRID_MAX_ROWS - 1);
      Invalidate(w);
      return 1;
    case GRIDC_GETCORNER2: Answer(pos, w.endCol, w.endRow); return 1;
    case GRIDC_SETDEFWIDTH:
      if (LOWORD(lParam) < 1 || LOWORD(lParam) > 255) return 0;
      w.defWidth = LOWORD(lParam);
      Invalidate(w);
      return 1;
    case GRIDC_GETDEFWIDTH: return w.defWidth;
    case GRIDC_SETDEFFORMAT: {
      // The high word is the notation, whose low three bits must be 1 to 4, and the low word the
      // signed number of decimals from -1 to 20. For example 0x0002FFFF means notation 2 and
      // decimals -1.
      LONG notation = HIWORD(lParam), decimals = static_cast<short>(LOWORD(lParam));
      if ((notation & 7) < 1 || (notation & 7) > 4 || decimals < -1 || decimals > 20) return 0;
      w.defNotation = w.display.notation = notation;
      w.defDecimals = w.display.decimals = decimals;
      Invalidate(w);
      return 1;
    }
    // The mask keeps negative decimals out of the notation: -1 becomes 0xFFFF, so notation 2 is
    // answered as 0x2FFFF, the form that GRIDC_SETDEFFORMAT takes.
    case GRIDC_GETDEFFORMAT: return (static_cast<LRESULT>(w.defNotation) << 16) | (w.defDecimals & 0xFFFF);
    case GRIDC_SETINSERTMODE: w.insertMode = lParam != 0; return 1;
    case GRIDC_GETINSERTMODE: return w.insertMode ? 1 : 0;
    case GRIDC_SUSPENDREDRAW:
      // 255 suspends drawing and other values resume it. Invalidate does nothing while drawing is
      // suspended, so resuming has to repaint the whole window.
      w.redrawSuspended = lParam == 255 ? 1 : 0;
      if (!w.redrawSuspended) Invalidate(w);
      return 1;
    case GRIDC_SETDEFHEIGHT:
      if (LOWORD(lParam) < 4 || LOWORD(lParam) > 409) return 0;
      w.defHeight = LOWORD(lParam);
      Invalidate(w);
      return 1;
    case GRIDC_GETDEFHEIGHT: return w.defHeight;
    case GRIDC_SETTITLE: {
      const char* text = reinterpret_cast<const char*>(lParam);
      w.title = text ? text : "";
      SetWindowTextA(w.hwnd, w.title.c_str());
      return 1;
    }
    case GRIDC_SETMODIFIED: w.modified = lParam != 0; return 1;
    case GRIDC_CUT:
      NotifyBlock(w, GRIDN_CUT, w.Selection());
      // Protected cells are not cut: the clipboard keeps what it held.
      if (Protected(w, w.Selection())) {
        ShowError(w, "Some of these cells are protected.");
        return 0;
      }
      // The cells are cleared only after they have been copied; if the copy fails, they stay as
      // they are.
      if (!CopySelection(w)) return 0;
      return ClearRange(w, w.Selection());
    case GRIDC_COPY: NotifyBlock(w, GRIDN_COPY, w.Selection()); return CopySelection(w);
    case GRIDC_PASTE: return PasteAtSelection(w, lParam != 0);
    case GRIDC_CANPASTE: return CanPaste() ? 1 : 0;
    case GRIDC_CLEAR: NotifyBlock(w, GRIDN_CLEAR, w.Selection()); return ClearRange(w, w.Selection());
    case GRIDC_GETLIMITS: Answer(pos, GRID_MAX_COLUMNS - 1, GRID_MAX_ROWS - 1); return 1;
    case GRIDC_GETUSED: {
      LONG c = 0, r = 0;
      GridQueryLastColumn(w.data, &c, GRID_LAST_USED);
      GridQueryLastRow(w.data, &r, GRID_LAST_USED);
      Answer(pos, std::max<LONG>(c, 0), std::max<LONG>(r, 0));
      return 1;
    }
    case GRIDC_GETDATA: return w.data;
    case GRIDC_PRINTFIRST:
    case GRIDC_PRINTLAST: {
      GridLayout* l = GridLayoutOf(w.data);
      if (!pos || !l || pos->words[1] < 0 || pos->words[2] < 0 || pos->words[1] >= GRID_MAX_COLUMNS ||
          pos->words[2] >= GRID_MAX_ROWS)
        return 0;
      // The corners arrive in separate messages, so the area can be the wrong way round in
      // between. PrintBlock ignores it until right and bottom have caught up with left and top.
      if (code == GRIDC_PRINTFIRST) l->printArea.left = pos->words[1], l->printArea.top = pos->words[2];
      else l->printArea.right = pos->words[1], l->printArea.bottom = pos->words[2];
      w.modified = true;
      return 1;
    }
    case GRIDC_PRINT: return PrintBlock(w, cmd, false);
    case GRIDC_PRINTDIALOG: return PrintBlock(w, cmd, true);
    case GRIDC_DATECALLBACK1: w.dateCallbacks[0] = reinterpret_cast<void*>(lParam); return 1;
    case GRIDC_DATECALLBACK2: w.dateCallbacks[1] = reinterpret_cast<void*>(lParam); return 1;
    case GRIDC_DATECALLBACK3: w.dateCallbacks[2] = reinterpret_cast<void*>(lParam); return 1;
    case GRIDC_SETNOTIFY:
      // The block is copied, so the sender need not keep it. A null pointer resets it, after which
      // Notify has no callback and returns 0.
      if (auto* b = reinterpret_cast<const GridNotifyBlock*>(lParam)) w.notify = *b;
      else w.notify = GridNotifyBlock{};
      return 1;
    case GRIDC_STATSFRAME: w.statsFrame = reinterpret_cast<HWND>(lParam); return 1;
    case GRIDC_GETNOTIFY:
      if (auto* b = reinterpret_cast<GridNotifyBlock*>(lParam)) *b = w.notify;
      return 1;
    case GRIDC_SETUNDOTEXT: {
      const char* text = reinterpret_cast<const char*>(lParam);
      if (!text) {
        // 0 comes before work that changes the cells outside undo (a
        // transform): the steps before it would put back cells over its
        // results, so none of them can be undone or redone any more.
        // A step still open keeps what it has recorded.
        w.undo.erase(w.undo.begin(), w.recordingChanges && !w.undo.empty() ? w.undo.end() - 1 : w.undo.end());
        w.redo.clear();
        w.lastWasUndo = false;
        w.pendingUndoText.clear();
        return 1;
      }
      // At most 127 characters are kept, which with the terminating null fit the 128 that
      // GRIDC_GETUNDOTEXT passes as its buffer size.
      w.pendingUndoText = std::string(text, strnlen(text, 127));
      return 1;
    }
    case GRIDC_UNDO: return UndoOrRedo(w, lParam);
    case GRIDC_GETUNDOTEXT: return GridGetUndoText(w.hwnd, reinterpret_cast<char*>(lParam), 128);
    case GRIDC_ISMODIFIED: return w.modified ? 1 : 0;
    case GRIDC_GOTO: return GoTo(w);
    case GRIDC_SORT: return Sort(w);
    case GRIDC_TITLES: return Titles(w);
    case GRIDC_INSERTCELLS: return InsertOrDeleteCells(w, true);
    case GRIDC_DELETECELLS: return InsertOrDeleteCells(w, false);
    case GRIDC_GETZERODATE:
      if (auto* c = reinterpret_cast<GridCell*>(lParam)) *c = w.zeroDate;
      return 1;
    case GRIDC_SETZERODATE:
      if (auto* c = reinterpret_cast<const GridCell*>(lParam); c && GridCellType(*c) == GRIDCELL_DATETIME) {
        w.zeroDate = *c;
        return 1;
      }
      return 0;
    case GRIDC_SETDATEPICTURE:
    case GRIDC_SETTIMEPICTURE: {
      const char* text = reinterpret_cast<const char*>(lParam);
      // The bounded strnlen reads no further than a picture may reach and refuses text that would
      // leave no room for its terminating null.
      if (!text || strnlen(text, GRIDSTYLE_PICTURE_CHARS) >= GRIDSTYLE_PICTURE_CHARS) return 0;
      (code == GRIDC_SETDATEPICTURE ? w.display.datePicture : w.display.timePicture) = text;
      Invalidate(w);
      return 1;
    }
    case GRIDC_GETDATEPICTURE:
    case GRIDC_GETTIMEPICTURE: return CopyPicture(w, static_cast<UINT>(code), lParam != 0, reinterpret_cast<char*>(lParam));
    case GRIDC_MAKENUMERIC: return MakeKind(w, GRIDKIND_NUMBER);
    case GRIDC_MAKEDATE:
      if (lParam < 1 || lParam > 3) return 0;
      return MakeKind(w, static_cast<LONG>(lParam));
    case GRIDC_MAKETEXT: return MakeKind(w, GRIDKIND_TEXT);
    case GRIDC_GETLINETHICKNESS: return w.lineThickness;
    case GRIDC_SETLINETHICKNESS:
      if (lParam < 0 || lParam > 16) return 0;
      w.lineThickness = static_cast<LONG>(lParam);
      return 1;
    case GRIDC_GETLINECOLOR: return w.lineColor;
    case GRIDC_SETLINECOLOR: w.lineColor = static_cast<COLORREF>(lParam) & 0xFFFFFF; return 1;
    case GRIDC_GETFEEDBACKX: return w.feedbackX;
    case GRIDC_SETFEEDBACKX: w.feedbackX = static_cast<COLORREF>(lParam) & 0xFFFFFF; return 1;
    case GRIDC_GETFEEDBACKY: return w.feedbackY;
    case GRIDC_SETFEEDBACKY: w.feedbackY = static_cast<COLORREF>(lParam) & 0xFFFFFF; return 1;
    case GRIDC_GETFONTNAME:
      if (char* b = reinterpret_cast<char*>(lParam)) {
        // Copies up to 31 characters and the null, so the receiving buffer needs 32.
        // GRIDC_SETFONTNAME refuses longer names for the same size, and the result is the full
        // length of the name.
        size_t n = std::min<size_t>(w.fontName.size(), 31);
        std::memcpy(b, w.fontName.c_str(), n);
        b[n] = 0;
      }
      return static_cast<LRESULT>(w.fontName.size());
    case GRIDC_SETFONTNAME: {
      const char* text = reinterpret_cast<const char*>(lParam);
      if (!text || !*text || strnlen(text, 32) >= 32) return 0;
      w.fontName = text;
      return 1;
    }
    case GRIDC_GETFONTSIZE: return w.fontSize;
    case GRIDC_SETFONTSIZE:
      if (lParam < 4 || lParam > 72) return 0;
      w.fontSize = static_cast<int>(lParam);
      return 1;
    case GRIDC_APPLYDISPLAY: Invalidate(w); return 1;
  }
  return 0;
}

LRESULT GridWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Get(hwnd);
  // Messages sent while CreateWindowExA is still running come before GridCreateWindow has entered
  // the window in the map. They, and whatever arrives after WM_NCDESTROY, get the default
  // handling.
  if (!w) return DefWindowProcA(hwnd, msg, wParam, lParam);
  switch (msg) {
    case GRID_MESSAGE: {
      LRESULT answer = GridMessage(*w, wParam, lParam);
      // The program names these commands' undo step before it sends them.
      // A command that changed nothing (a copy, a dialog cancelled, a paste
      // refused) drops the name, so that it is not the next change's name.
      switch (wParam) {
        case GRIDC_CUT: case GRIDC_COPY: case GRIDC_PASTE: case GRIDC_CLEAR: case GRIDC_SORT:
        case GRIDC_INSERTCELLS: case GRIDC_DELETECELLS:
          // Looked up again because the command may have run dialogs and callbacks in which the
          // window was destroyed; w could then point to a deleted record.
          if (Window* still = Get(hwnd)) still->pendingUndoText.clear();
      }
      return answer;
    }
    case WM_PAINT:
      if (w->redrawSuspended) {
        // An area left invalid would make the system send WM_PAINT over and over. Resuming
        // invalidates the whole window, so nothing skipped here is lost.
        ValidateRect(hwnd, nullptr);
        return 0;
      }
      // Scrolling only changes topRow or leftCol and invalidates the window, so this is where an
      // open editor follows its cell.
      PlaceEditor(*w);
      Paint(*w);
      return 0;
    case WM_SETCURSOR: {
      // Over a column heading's right edge (or while sizing) the pointer
      // shows that the column can be sized.
      POINT p{};
      GetCursorPos(&p);
      ScreenToClient(hwnd, &p);
      if (LOWORD(lParam) == HTCLIENT &&
          (w->drag == Window::kColumnWidth || (p.y >= 0 && p.y < kColumnHeaderHeight && ColumnEdgeAt(*w, p.x) >= 0))) {
        SetCursor(LoadCursorA(nullptr, kSizeWestEastCursor));
        return TRUE;
      }
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    // Reports the background as erased, so it is not cleared before Paint draws.
    case WM_ERASEBKGND: return 1;
    case WM_KEYDOWN:
      // Esc while a column is sized puts its width back.
      if (wParam == VK_ESCAPE && w->drag == Window::kColumnWidth) {
        EndSizing(*w, false);
        return 0;
      }
      return OnKeyDown(*w, static_cast<int>(wParam));
    case WM_CAPTURECHANGED:
      // The pointer taken away (another window's capture, a menu) cancels
      // the sizing.
      if (reinterpret_cast<HWND>(lParam) != hwnd) EndSizing(*w, false);
      return 0;
    case WM_CHAR: return OnChar(*w, wParam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE: OnMouse(*w, msg, wParam, lParam); return 0;
    case WM_HSCROLL: return OnScroll(*w, false, wParam, lParam);
    case WM_VSCROLL: return OnScroll(*w, true, wParam, lParam);
    case WM_MOUSEWHEEL: {
      // Three rows a notch; not while a cell is being edited in place.
      if (w->editor) return 0;
      const int delta = static_cast<short>(HIWORD(static_cast<DWORD>(wParam)));
      // A positive delta scrolls towards the top: one notch of 120 gives -3 rows. A fine wheel's
      // delta of 30 would come out as 0, so the next line makes it one row in that direction.
      LONG rows = -delta * 3 / static_cast<int>(WHEEL_DELTA);
      if (rows == 0 && delta) rows = delta > 0 ? -1 : 1;
      w->topRow = Clamp(w->topRow + rows, 0, GRID_MAX_ROWS - 1);
      Invalidate(*w);
      return 0;
    }
    case WM_SIZE: Invalidate(*w); return 0;
    case WM_SETREDRAW:
      w->redrawSuspended = wParam ? 0 : 1;
      if (wParam) Invalidate(*w);
      return 0;
    // Not passed to DefWindowProcA, which would destroy the window. The statistics frame is only
    // told and decides for itself.
    case WM_CLOSE:
      // A statistics sheet asks its frame to close; a worksheet grid stays.
      if (w->statsFrame) Notify(*w, GRIDN_STATSCLOSE, 0, nullptr);
      return 0;
    case WM_SYSCOMMAND:
    case WM_QUERYENDSESSION: return msg == WM_QUERYENDSESSION ? 1 : 0;
    case WM_DESTROY: {
      // At WM_DESTROY the child windows still exist, so the edit control can get its own procedure
      // back before it goes.
      DestroyEditor(*w);
      return 0;
    }
    case WM_NCDESTROY: {
      // Both values are needed after the record is deleted. The entry leaves the map before the
      // scan, so the window does not count itself among those still showing the data.
      GRIDDATA data = w->data;
      bool owns = w->ownsData;
      Windows().erase(hwnd);
      delete w;
      bool lastWindow = true;
      for (const auto& [h, other] : Windows())
        if (other->data == data) lastWindow = false;
      // The hook belongs to the data, not to one window, so it stays while another window shows
      // the same worksheet. The data too is released only when no window is left on it.
      if (lastWindow) GridSetChangeHook(data, nullptr, nullptr);
      if (owns && lastWindow) GridReleaseData(data, hwnd);
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// How often each worksheet has changed, raised by OnDataChanged. A worksheet without an entry,
// such as one that GridReleaseChangeCount has erased, counts as 0.
std::unordered_map<GRIDDATA, DWORD>& ChangeCounts() {
  static auto* counts = new std::unordered_map<GRIDDATA, DWORD>;
  return *counts;
}

// Windows that show what is computed from a worksheet, and the worksheet.
std::unordered_map<HWND, GRIDDATA>& Watchers() {
  static auto* watchers = new std::unordered_map<HWND, GRIDDATA>;
  return *watchers;
}

void RepaintWatchers(GRIDDATA data) {
  for (const auto& [window, watched] : Watchers())
    if (watched == data && IsWindow(window)) InvalidateRect(window, nullptr, FALSE);
}

// Called by the data for a change, while the old contents can still be read, which is what allows
// recording them here. Each window on the data is marked modified and repainted, but cells are
// recorded only in windows between GridBeginUndoStep and GridEndUndoStep.
void OnDataChanged(GRIDDATA data, const RECT& changing, void*) {
  ++ChangeCounts()[data];
  RepaintWatchers(data);
  for (auto& [h, w] : Windows())
    if (w->data == data) {
      // A title's change holds no cells to keep for undo.
      const bool titleOnly = (changing.right >= 0 && changing.left > changing.right) ||
                             (changing.bottom >= 0 && changing.top > changing.bottom);
      if (w->recordingChanges && titleOnly) {
        // The title it has now goes back on undo; the new one is taken then.
        const bool row = changing.left > changing.right;
        const LONG index = row ? changing.top : changing.left;
        RecordTitle(*w, row, index, TitleAt(data, row, index));
      } else if (w->recordingChanges) {
        RECT kept = changing;
        // A negative right or bottom means up to the end of the used part. With the last used cell
        // at column 6, row 9, the rectangle {2, 0, -1, -1} records columns 2 to 6 and rows 0 to 9.
        if (kept.right < 0) kept.right = std::max<LONG>(GridGetLastColumn(data), kept.left);
        if (kept.bottom < 0) kept.bottom = std::max<LONG>(GridGetLastRow(data), kept.top);
        RecordCells(*w, kept);
      }
      w->modified = true;
      Invalidate(*w);
    }
}

}  // namespace

Window* Get(HWND hwnd) {
  auto it = Windows().find(hwnd);
  return it == Windows().end() ? nullptr : it->second;
}

// Anchor and end may lie in any order, so they are sorted here: anchor (5, 2) and end (3, 8) give
// {3, 2, 5, 8}. Right and bottom are the last selected cells themselves, unlike the usual RECT,
// whose right and bottom lie just outside.
RECT Window::Selection() const {
  return RECT{std::min(anchorCol, endCol), std::min(anchorRow, endRow), std::max(anchorCol, endCol),
              std::max(anchorRow, endRow)};
}

// Several callers pass a notice that lives on their stack, so a callback must not keep the data
// pointer after it returns.
LRESULT Notify(Window& w, UINT code, LPARAM param, void* data) {
  if (!w.notify.callback) return 0;
  return w.notify.callback(w.hwnd, w.notify.frame, code, param, data);
}

LRESULT NotifyBlock(Window& w, UINT code, const RECT& block) {
  GridBlockNotice notice{block.left, block.top, block.right, block.bottom, 0, 0};
  return Notify(w, code, 0, &notice);
}

bool Protected(const Window& w, const RECT& r) {
  return GridIsRegionWriteProtected(w.data, r.left, r.top, r.right, r.bottom) != FALSE;
}

void ShowError(Window& w, const std::string& text) {
  MessageBoxA(w.hwnd, text.c_str(), "Worksheet Error", MB_OK | MB_ICONEXCLAMATION);
}

void Invalidate(Window& w) {
  if (w.hwnd && !w.redrawSuspended) InvalidateRect(w.hwnd, nullptr, FALSE);
}

void SyncScrollBars(Window& w) {
  if (!(GetWindowLongA(w.hwnd, GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL))) return;
  SyncScrollBar(w, true);
  SyncScrollBar(w, false);
}

}  // namespace gridwnd

using gridwnd::Window;

void GridReleaseChangeCount(GRIDDATA data) { gridwnd::ChangeCounts().erase(data); }

DWORD GridDataChangeCount(GRIDDATA data) {
  auto it = gridwnd::ChangeCounts().find(data);
  return it == gridwnd::ChangeCounts().end() ? 0 : it->second;
}

// Takes the settings of the first window found on the data; with several such windows the map's
// order decides which. When none is found, defaults is left untouched.
bool GridWorksheetDisplayDefaults(GRIDDATA data, GridDisplayDefaults* defaults) {
  for (const auto& [h, w] : gridwnd::Windows())
    if (data && w->data == data) {
      *defaults = w->display;
      return true;
    }
  return false;
}

// A window watches one worksheet at a time: a second call replaces the first, and a data handle of
// 0 ends the watching.
void GridRepaintOnChange(HWND window, GRIDDATA data) {
  if (data) gridwnd::Watchers()[window] = data;
  else gridwnd::Watchers().erase(window);
}

void GridRegisterWindowClass() {
  static bool done = false;
  if (done) return;
  platform::RegisterControlClasses();
  WNDCLASSA wc{};
  wc.style = CS_DBLCLKS;  // a double click edits the cell in place
  wc.lpfnWndProc = &gridwnd::GridWindowProc;
  wc.lpszClassName = GRID_WINDOW_CLASS;
  // Remembered only on success, so a failed registration is tried again for the next window.
  done = RegisterClassA(&wc) != 0;
}

HWND GridCreateWindow(HINSTANCE instance, LPCSTR title, int x, int y, int width, int height, HWND parent,
                      DWORD styleBits) {
  GridRegisterWindowClass();
  if (x == CW_USEDEFAULT) x = 0;
  if (y == CW_USEDEFAULT) y = 0;
  if (width == CW_USEDEFAULT) width = 400;
  if (height == CW_USEDEFAULT) height = 300;
  // Style bits 16-31 may carry a data handle to show (bit 31 clear) in place of a new worksheet.
  GRIDDATA data = 0;
  bool owns = false;
  // For example, style bits 0x00050000 ask for data handle 5. If GridGetDataTitle returns null for
  // the handle, a new worksheet is created and this window owns it.
  GRIDDATA given = static_cast<GRIDDATA>(styleBits >> 16);
  if (given && GridGetDataTitle(given)) {
    data = given;
  } else {
    data = GridCreateData();
    owns = true;
  }
  if (!data) return nullptr;
  const DWORD style = (parent ? WS_CHILD : 0) | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL;
  HWND hwnd = CreateWindowExA(0, GRID_WINDOW_CLASS, title ? title : "", style, x, y, width, height, parent, nullptr,
                              instance, nullptr);
  if (!hwnd) {
    // Only a worksheet created by this call is released; one handed in by the caller is left
    // alone.
    if (owns) GridReleaseData(data, nullptr);
    return nullptr;
  }
  auto* w = new Window;
  w->hwnd = hwnd;
  w->data = data;
  w->ownsData = owns;
  w->title = title ? title : "";
  if (title && *title && !*GridGetDataTitle(data)) GridSetDataTitle(data, title);
  w->zeroDate.bytes[GRIDCELL_OFS_TYPE] = GRIDCELL_DATETIME;
  const double zero = 2415021;  // 1 January 1900
  GridSerialToDate(&w->zeroDate, &zero);
  gridwnd::Windows()[hwnd] = w;
  // For data that already has a window this sets the same function again. OnDataChanged finds the
  // windows through the map, so one hook serves all of them.
  GridSetChangeHook(data, &gridwnd::OnDataChanged, nullptr);
  return hwnd;
}

BOOL GridDestroyWindow(HWND window) {
  if (!gridwnd::Get(window)) return FALSE;
  return DestroyWindow(window);
}

LPCSTR GridFormatCell(HWND window, const GridCell* cell, LONG, WORD decimals, WORD notation) {
  // The returned pointer refers to this buffer, so it stays valid only until the next call on the
  // same thread; callers that need the text longer must copy it.
  thread_local std::string text;
  if (!cell) return "";
  GridDisplayDefaults defaults;
  if (Window* w = gridwnd::Get(window)) defaults = w->display;
  // The notation replaces the window's own only when its low three bits are 1 to 4, while the
  // decimals given are used in each case, with 0xFFFF read as -1.
  if ((notation & 7) >= 1 && (notation & 7) <= 4) defaults.notation = notation;
  defaults.decimals = static_cast<short>(decimals);
  text = GridDisplayText(*cell, nullptr, defaults);
  return text.c_str();
}

LRESULT GridCommand(HWND window, UINT subCode, LPARAM value) {
  if (!gridwnd::Get(window)) return 0;
  // Goes through the window procedure and not straight to GridMessage, because the procedure also
  // clears a leftover undo name after the command.
  return SendMessageA(window, GRID_MESSAGE, subCode, value);
}

namespace {
// Returns the full length even when the copy is cut short, so a caller can learn the size it
// needs. Ten characters into a buffer of 5 store 4 and a null, and return 10. A null buffer just
// asks for the length.
LONG CopyText(const std::string& text, LPSTR buffer, LONG size) {
  if (buffer && size > 0) {
    size_t n = std::min<size_t>(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
  }
  return static_cast<LONG>(text.size());
}
}  // namespace

LONG GridGetUndoText(HWND window, LPSTR buffer, LONG size) {
  Window* w = gridwnd::Get(window);
  return CopyText(w && !w->undo.empty() ? w->undo.back().text : "", buffer, size);
}

LONG GridBeginUndoStep(HWND window, LPCSTR text) {
  Window* w = gridwnd::Get(window);
  if (!w) return GRID_E_NOWINDOW;
  // Steps do not nest: one that is still open is ended before the new one begins.
  if (w->recordingChanges) gridwnd::EndStep(*w);
  gridwnd::BeginStep(*w, text ? text : "");
  // From here until the step is ended or dropped, OnDataChanged records changes into it, and
  // MakeKind and SetSizes join it instead of beginning steps of their own.
  w->recordingChanges = true;
  return GRID_OK;
}

LONG GridEndUndoStep(HWND window) {
  Window* w = gridwnd::Get(window);
  if (!w) return GRID_E_NOWINDOW;
  if (!w->recordingChanges) return GRID_E_BADARG;
  w->recordingChanges = false;
  gridwnd::EndStep(*w);
  return GRID_OK;
}

LONG GridDropUndoStep(HWND window) {
  Window* w = gridwnd::Get(window);
  if (!w) return GRID_E_NOWINDOW;
  if (!w->recordingChanges) return GRID_E_BADARG;
  w->recordingChanges = false;
  gridwnd::DropStep(*w);
  gridwnd::Invalidate(*w);
  return GRID_OK;
}

LONG GridGetRedoText(HWND window, LPSTR buffer, LONG size) {
  Window* w = gridwnd::Get(window);
  return CopyText(w && !w->redo.empty() ? w->redo.back().text : "", buffer, size);
}

BOOL GridCanUndo(HWND window, LONG) {
  Window* w = gridwnd::Get(window);
  // After an undo that left something to redo, undo is not offered until lastWasUndo is cleared or
  // the redo list is empty. GridCanRedo requires just the opposite, so the two are not both true
  // at once.
  return w && !w->undo.empty() && !(w->lastWasUndo && !w->redo.empty());
}

BOOL GridCanRedo(HWND window, LONG) {
  Window* w = gridwnd::Get(window);
  return w && w->lastWasUndo && !w->redo.empty();
}

LONG GridPrint(HWND window, const GridCommandBlock* block) {
  if (!gridwnd::Get(window)) return GRID_E_NOWINDOW;
  return static_cast<LONG>(SendMessageA(window, GRID_MESSAGE, GRIDC_PRINT, reinterpret_cast<LPARAM>(block)));
}

namespace {

// Gives the one size shared by a range, or -1 when sizes differ: 8, 8, 10 gives -1. The ends may
// come in either order. In very long ranges the search stops after some 100000 entries and answers
// with the first size.
template <typename Get>
LONG CommonSize(LONG first, LONG last, Get get) {
  if (first > last) std::swap(first, last);
  LONG v = get(first);
  // Only the explicitly sized entries can differ from the first.
  for (LONG i = first + 1; i <= last; ++i) {
    if (get(i) != v) return -1;
    if (i - first > 100000) break;  // long runs of the default
  }
  return v;
}

LONG SetSizes(Window* w, UINT size, LONG first, LONG last, bool columns) {
  if (!w) return GRID_E_NOWINDOW;
  if (first > last) std::swap(first, last);
  LONG limit = columns ? GRID_MAX_COLUMNS : GRID_MAX_ROWS;
  if (first < 0 || last >= limit || size < (columns ? 1u : 4u) || size > (columns ? 255u : 409u))
    return GRID_E_BADARG;
  GridLayout* l = GridLayoutOf(w->data);
  if (!l) return GRID_E_NODATA;
  // Between GridBeginUndoStep and GridEndUndoStep the sizes join that step.
  const bool joined = w->recordingChanges;
  if (!joined) gridwnd::BeginStep(*w, "Formatting Cells");
  gridwnd::RecordLayout(*w);
  auto& map = columns ? l->columnWidths : l->rowHeights;
  int def = columns ? w->defWidth : w->defHeight;
  // Old entries in the range go first, so setting the default size just leaves none, and those
  // rows or columns follow the default again. Another size gets one entry for each index.
  map.erase(map.lower_bound(first), map.upper_bound(last));
  if (static_cast<int>(size) != def)
    for (LONG i = first; i <= last; ++i) map[i] = static_cast<int>(size);
  if (joined) Invalidate(*w);
  else gridwnd::EndStep(*w);
  return GRID_OK;
}

}  // namespace

LONG GridSetColumnWidth(HWND window, UINT width, LONG left, LONG right) {
  Window* w = gridwnd::Get(window);
  // SetSizes adds a map entry for each index, so the length of the range is limited before it gets
  // there. The difference is tested both ways because the ends may be given in reverse.
  if (w && (right - left > GRID_MAX_SIZE_SPAN || left - right > GRID_MAX_SIZE_SPAN)) return GRID_E_BADARG;
  return SetSizes(w, width, left, right, true);
}

LONG GridGetColumnWidth(HWND window, LONG left, LONG right) {
  Window* w = gridwnd::Get(window);
  // The same -1 also stands for a range of mixed widths, so callers cannot tell the two cases
  // apart from the result.
  if (!w) return -1;
  return CommonSize(left, right, [&](LONG c) { return gridwnd::ColumnChars(*w, c); });
}

LONG GridSetRowHeight(HWND window, UINT height, LONG top, LONG bottom) {
  Window* w = gridwnd::Get(window);
  if (w && (bottom - top > GRID_MAX_SIZE_SPAN || top - bottom > GRID_MAX_SIZE_SPAN)) return GRID_E_BADARG;
  return SetSizes(w, height, top, bottom, false);
}

LONG GridGetRowHeight(HWND window, LONG top, LONG bottom) {
  Window* w = gridwnd::Get(window);
  if (!w) return -1;
  return CommonSize(top, bottom, [&](LONG r) { return gridwnd::RowPoints(*w, r); });
}

namespace {
const void*& BlockSlot(LONG i) {
  // Each thread has its own slots, so an index means something only on the thread that got it from
  // GridSetBlockPointer.
  thread_local const void* slots[64] = {};
  return slots[i & 63];
}
}  // namespace

// Lets a block's numeric word stand for a pointer. Indexes run from 1 to 64 and then start again,
// so an index holds its pointer until 64 further calls have been made on that thread. Zero is not
// handed out and can mean no pointer.
LONG GridSetBlockPointer(const void* pointer) {
  thread_local LONG next = 0;
  LONG index = next;
  next = (next + 1) % 64;
  BlockSlot(index) = pointer;
  return index + 1;
}

const void* GridBlockPointer(LONG index) {
  if (index < 1 || index > 64) return nullptr;
  return BlockSlot(index - 1);
}
