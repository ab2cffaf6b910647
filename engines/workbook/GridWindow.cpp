/*
 * Shows the active sheet of a workbook in a child window and lets the user select, type, copy,
 * paste and scroll in it. GridProc fetches the window's State and hands messages to handlers that
 * work on the book's active sheet, which must exist as long as the window does. Cell edits end in
 * Book::Changed and selection moves in Book::ViewChanged; both reach the listener set up in
 * CreateGridWindow, which repaints. Text being typed lives in State until Commit writes it to the
 * active cell, so Commit has to run before the active cell or sheet changes.
 */
#include "engines/workbook/GridWindow.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engines/workbook/workbook.h"
#include "platform/core/tabtext.h"
#include "platform/core/unicode.h"
#include "platform/core/wingdi.h"

namespace workbook {

// The observer sees mouse messages before the grid does; when it returns true, GridProc drops the
// message.
MouseObserver& CurrentMouseObserver();

namespace {

constexpr COLORREF kHeaderFace = RGB(224, 224, 224);
constexpr COLORREF kHeaderSelected = RGB(192, 200, 224);
constexpr COLORREF kHeaderLine = RGB(128, 128, 128);
constexpr COLORREF kGridLine = RGB(192, 192, 192);
constexpr COLORREF kSelection = RGB(204, 224, 255);
constexpr LRESULT kDialogCodes = 0x0001 | 0x0004 | 0x0080;  // arrows, all keys, characters

// One per window: allocated by CreateGridWindow, reached through the window's user data and
// deleted at WM_NCDESTROY. The selection and active cell are not here but in each Sheet, so they
// survive a change of tab.
struct State {
  HWND hwnd = nullptr;
  // Shared ownership keeps the book alive for as long as the window may draw it.
  std::shared_ptr<Book> book;
  int listener = 0;
  bool editing = false;
  std::string edit;      // the text being typed into the active cell
  // True from a press on cells or headers until the release or the loss of the mouse capture;
  // mouse moves are ignored without it.
  bool dragging = false;
  LONG anchorRow = 0, anchorColumn = 0;  // the selection's fixed corner
  // What the press landed on, fixed for the whole drag: a drag begun on a column header goes on
  // selecting whole columns even when the pointer enters the cells.
  enum class Drag { Cells, Columns, Rows } drag = Drag::Cells;
};

// Null before CreateGridWindow has stored the state and again after WM_NCDESTROY, so callers must
// test the result.
State* StateOf(HWND hwnd) { return reinterpret_cast<State*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA)); }

void Fill(HDC dc, int l, int t, int r, int b, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  RECT rc{l, t, r, b};
  FillRect(dc, &rc, brush);
  DeleteObject(brush);
}

// DT_NOPREFIX shows an "&" in a cell or sheet name as it is instead of underlining the next
// letter. DT_VCENTER works only together with DT_SINGLELINE.
void Text(HDC dc, const std::string& s, RECT rc, UINT align) {
  if (s.empty()) return;
  DrawTextA(dc, s.c_str(), static_cast<int>(s.size()), &rc, align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void Line(HDC dc, int x1, int y1, int x2, int y2) {
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
}

// What Draw adds to the plain sheet. `edit` must point to a string when `editing` is set, and the
// typed text is drawn only when `selection` is set too. The default value gives the bare sheet
// that DrawSheet wants.
struct Look {
  bool selection = false;
  bool editing = false;
  const std::string* edit = nullptr;
};

// Paints in layers: background, selection, grid lines, cell contents, headers, then the active
// cell. The order matters, as each layer covers parts of those before it; a text that runs on, for
// example, wipes grid lines already drawn.
void Draw(HDC dc, const RECT& bounds, const Sheet& s, const Look& look) {
  const int hw = RowHeaderWidth(s), hh = kHeaderHeight;
  const int x0 = bounds.left, y0 = bounds.top;
  // The extra 1 takes in the column cut off at the right edge. The count stops at the sheet's end:
  // with leftColumn 250, at most 6 of the 256 columns remain.
  const LONG cols = std::min<LONG>(kMaxColumns - s.leftColumn, (bounds.right - x0 - hw) / kCellWidth + 1);
  const LONG rows = std::min<LONG>(s.GetBook()->MaxRows() - s.topRow, (bounds.bottom - y0 - hh) / kCellHeight + 1);
  auto cx = [&](LONG c) { return x0 + hw + static_cast<int>(c - s.leftColumn) * kCellWidth; };
  auto ry = [&](LONG r) { return y0 + hh + static_cast<int>(r - s.topRow) * kCellHeight; };
  // Both are inclusive. At least one row and column are kept even when the bounds are too small
  // and the counts above come out zero or negative.
  const LONG lastCol = s.leftColumn + std::max<LONG>(cols, 1) - 1, lastRow = s.topRow + std::max<LONG>(rows, 1) - 1;

  // The caller's clip region, background mode and text colour come back with RestoreDC at the end.
  SaveDC(dc);
  IntersectClipRect(dc, bounds.left, bounds.top, bounds.right, bounds.bottom);
  Fill(dc, bounds.left, bounds.top, bounds.right, bounds.bottom, RGB(255, 255, 255));
  HFONT font = CreateFontA(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));

  const Area& sel = s.selection;
  if (look.selection) {
    // Only the visible part of the selection is filled. When it is scrolled out of view, the cut
    // leaves l > r or t > b and nothing is painted.
    LONG l = std::max(sel.left, s.leftColumn), r = std::min(sel.right, lastCol);
    LONG t = std::max(sel.top, s.topRow), b = std::min(sel.bottom, lastRow);
    if (l <= r && t <= b) Fill(dc, cx(l), ry(t), cx(r + 1), ry(b + 1), kSelection);
  }

  // Grid lines under the texts.
  HPEN grid = CreatePen(PS_SOLID, 1, kGridLine);
  HGDIOBJ oldPen = SelectObject(dc, grid);
  for (LONG c = s.leftColumn; c <= lastCol + 1; ++c) Line(dc, cx(c), y0 + hh, cx(c), bounds.bottom);
  for (LONG r = s.topRow; r <= lastRow + 1; ++r) Line(dc, x0 + hw, ry(r), bounds.right, ry(r));

  for (LONG r = s.topRow; r <= lastRow; ++r)
    for (LONG c = s.leftColumn; c <= lastCol; ++c) {
      // The cell being edited is left out here; its typed text is drawn at the end in place of the
      // stored value.
      if (look.editing && r == s.activeRow && c == s.activeColumn) continue;
      const Cell* cell = s.Find(r, c);
      if (!cell || cell->IsEmpty()) continue;
      std::string t = cell->DisplayText();
      UINT align = cell->kind == CellKind::Number ? DT_RIGHT : cell->kind == CellKind::Text ? DT_LEFT : DT_CENTER;
      // Three pixels of padding on each side; the 6 in the width tests below is the sum of both.
      RECT rc{cx(c) + 3, ry(r), cx(c + 1) - 3, ry(r + 1)};
      if (cell->kind == CellKind::Text) {
        // A text runs on over as many empty neighbours to its right as it
        // needs; the lines between the cells it covers give way, each cell
        // keeping its own colour.
        SIZE size{};
        GetTextExtentPoint32A(dc, t.c_str(), static_cast<int>(t.size()), &size);
        // `next` ends as the first column the text doesn't cover. It stops at a filled cell, at
        // the cell being edited or after the last shown column. A text one and a half cells wide
        // takes one empty neighbour, so next becomes c + 2.
        LONG next = c + 1;
        while (size.cx > cx(next) - cx(c) - 6 && next <= lastCol && s.At(r, next).IsEmpty() &&
               !(look.editing && r == s.activeRow && next == s.activeColumn))
          ++next;
        rc.right = cx(next) - 3;
        for (LONG k = c; k < next; ++k)
          Fill(dc, k == c ? cx(k) + 1 : cx(k), ry(r) + 1, cx(k + 1), ry(r + 1),
               look.selection && sel.Contains(r, k) ? kSelection : RGB(255, 255, 255));
        // The loop's own ++c then goes on at `next`. The cells skipped are empty, so no content is
        // lost.
        c = next - 1;
      }
      if (cell->kind == CellKind::Number) {
        auto fits = [&](const std::string& shown) {
          SIZE size{};
          GetTextExtentPoint32A(dc, shown.c_str(), static_cast<int>(shown.size()), &size);
          return size.cx <= rc.right - rc.left;
        };
        // General numbers give up digits before they give way to "#".
        if (!fits(t)) {
          // Only a cell without a format may be shortened, since fewer digits would no longer
          // follow a chosen format. Other cells get a row of "#", counted at about 7 pixels each
          // and at least one.
          t = cell->format.empty() ? GeneralNumberFitting(cell->number, fits)
                                   : std::string(static_cast<size_t>(std::max(1, (kCellWidth - 6) / 7)), '#');
        }
      }
      Text(dc, t, rc, align);
    }

  // Headers.
  HPEN header = CreatePen(PS_SOLID, 1, kHeaderLine);
  // The grid pen leaves the DC here but is deleted only at the end; oldPen still holds the
  // caller's pen.
  SelectObject(dc, header);
  Fill(dc, x0, y0, bounds.right, y0 + hh, kHeaderFace);
  Fill(dc, x0, y0, x0 + hw, bounds.bottom, kHeaderFace);
  for (LONG c = s.leftColumn; c <= lastCol; ++c) {
    if (look.selection && c >= sel.left && c <= sel.right) Fill(dc, cx(c), y0, cx(c + 1), y0 + hh, kHeaderSelected);
    Text(dc, ColumnLetters(c), RECT{cx(c), y0, cx(c + 1), y0 + hh}, DT_CENTER);
    Line(dc, cx(c + 1), y0, cx(c + 1), y0 + hh);
  }
  for (LONG r = s.topRow; r <= lastRow; ++r) {
    if (look.selection && r >= sel.top && r <= sel.bottom) Fill(dc, x0, ry(r), x0 + hw, ry(r + 1), kHeaderSelected);
    Text(dc, std::to_string(r + 1), RECT{x0 + 3, ry(r), x0 + hw - 3, ry(r + 1)}, DT_RIGHT);
    Line(dc, x0, ry(r + 1), x0 + hw, ry(r + 1));
  }
  Line(dc, x0, y0 + hh, bounds.right, y0 + hh);
  Line(dc, x0 + hw, y0, x0 + hw, bounds.bottom);

  // The active cell, and what is being typed into it.
  if (look.selection && s.activeColumn >= s.leftColumn && s.activeColumn <= lastCol && s.activeRow >= s.topRow &&
      s.activeRow <= lastRow) {
    const int l = cx(s.activeColumn), t = ry(s.activeRow);
    if (look.editing) {
      Fill(dc, l + 1, t + 1, l + kCellWidth, t + kCellHeight, RGB(255, 255, 255));
      // The bar stands for the caret. It is always at the end, because typing and Backspace work
      // only on the end of the text.
      std::string shown = *look.edit + "|";
      SIZE size{};
      GetTextExtentPoint32A(dc, shown.c_str(), static_cast<int>(shown.size()), &size);
      // A long entry shows its end, where the typing is.
      UINT align = size.cx > kCellWidth - 6 ? DT_RIGHT : DT_LEFT;
      Text(dc, shown, RECT{l + 3, t, l + kCellWidth - 3, t + kCellHeight}, align);
    }
    HPEN pen = CreatePen(PS_SOLID, 2, RGB(0, 0, 0));
    SelectObject(dc, pen);
    // The hollow brush lets the frame be drawn without painting over the cell's content.
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, l + 1, t + 1, l + kCellWidth, t + kCellHeight);
    SelectObject(dc, oldBrush);
    // A pen must not be deleted while it is selected into a DC, so the header pen goes back in
    // first.
    SelectObject(dc, header);
    DeleteObject(pen);
  }
  SelectObject(dc, oldPen);
  DeleteObject(grid);
  DeleteObject(header);
  SelectObject(dc, oldFont);
  DeleteObject(font);
  RestoreDC(dc, -1);
}

// The sheets' tabs: a strip along the window's bottom, a tab a sheet from
// the left, the active sheet's white.
constexpr int kTabHeight = 20;

// The part of the client area above the tab strip, never with a negative height. Painting, hit
// testing and the count of visible rows share it, so they agree on where the tabs begin.
RECT CellsRect(HWND hwnd) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  rc.bottom = std::max(rc.top, rc.bottom - kTabHeight);
  return rc;
}

// An estimate from the name's length, which needs no DC, so drawing and hit testing get the same
// width. "Sheet1" gives 6 * 7 + 20 = 62; short names get 60.
int TabWidth(const Sheet& s) { return std::max(60, static_cast<int>(s.Name().size()) * 7 + 20); }

void DrawTabs(HDC dc, const RECT& strip, const Book& book) {
  Fill(dc, strip.left, strip.top, strip.right, strip.bottom, kHeaderFace);
  HFONT font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  HGDIOBJ oldFont = SelectObject(dc, font);
  HPEN pen = CreatePen(PS_SOLID, 1, kHeaderLine);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  SetBkMode(dc, TRANSPARENT);
  Line(dc, strip.left, strip.top, strip.right, strip.top);
  int x = strip.left + 4;
  for (size_t i = 0; i < book.SheetCount(); ++i) {
    const Sheet& s = *book.GetSheet(i);
    const int w = TabWidth(s);
    // The white fill also covers the strip's top line, so the active tab joins the cells above it.
    if (&s == book.ActiveSheet()) Fill(dc, x, strip.top, x + w, strip.bottom - 1, RGB(255, 255, 255));
    Line(dc, x, strip.top, x, strip.bottom - 1);
    Line(dc, x, strip.bottom - 1, x + w, strip.bottom - 1);
    Line(dc, x + w, strip.top, x + w, strip.bottom - 1);
    Text(dc, s.Name(), RECT{x + 4, strip.top, x + w - 4, strip.bottom}, DT_CENTER);
    x += w;
  }
  SelectObject(dc, oldPen);
  DeleteObject(pen);
  SelectObject(dc, oldFont);
  DeleteObject(font);
}

// The sheet whose tab is at x, or null.
Sheet* TabAt(const Book& book, int x) {
  // Starts at 4 and adds up widths just as DrawTabs does; change both together. Three default
  // sheets occupy 4 to 65, 66 to 127 and 128 to 189.
  int left = 4;
  for (size_t i = 0; i < book.SheetCount(); ++i) {
    const int w = TabWidth(*book.GetSheet(i));
    if (x >= left && x < left + w) return book.GetSheet(i);
    left += w;
  }
  return nullptr;
}

// Rows and columns that show whole in the window.
LONG VisibleRows(HWND hwnd) {
  RECT rc = CellsRect(hwnd);
  // At least 1, so that paging still moves and the scroll bar's page is not zero in a tiny window.
  // A row cut off at the bottom is not counted, though Draw paints it.
  return std::max<LONG>(1, (rc.bottom - kHeaderHeight) / kCellHeight);
}
LONG VisibleColumns(HWND hwnd, const Sheet& s) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  return std::max<LONG>(1, (rc.right - RowHeaderWidth(s)) / kCellWidth);
}

// With a page size set, Windows stops the thumb at nMax - nPage + 1. For 65536 rows and 20 visible
// that is 65535 - 20 + 1 = 65516, the same limit ScrollTo clamps to.
void SyncScrollBars(State& st) {
  Sheet& s = *st.book->ActiveSheet();
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, static_cast<int>(st.book->MaxRows() - 1),
                static_cast<UINT>(VisibleRows(st.hwnd)), static_cast<int>(s.topRow), 0};
  SetScrollInfo(st.hwnd, SB_VERT, &si, TRUE);
  si.nMax = kMaxColumns - 1;
  si.nPage = static_cast<UINT>(VisibleColumns(st.hwnd, s));
  si.nPos = static_cast<int>(s.leftColumn);
  SetScrollInfo(st.hwnd, SB_HORZ, &si, TRUE);
}

// Takes any target, even one outside the sheet, and clamps it so that the last page stays filled.
// Callers therefore pass results such as topRow - 3 unchecked.
void ScrollTo(State& st, LONG top, LONG left) {
  Sheet& s = *st.book->ActiveSheet();
  // Set before the column: the row header's width depends on topRow, and with it the number of
  // visible columns.
  s.topRow = std::clamp<LONG>(top, 0, st.book->MaxRows() - VisibleRows(st.hwnd));
  s.leftColumn = std::clamp<LONG>(left, 0, std::max<LONG>(0, kMaxColumns - VisibleColumns(st.hwnd, s)));
  SyncScrollBars(st);
  InvalidateRect(st.hwnd, nullptr, FALSE);
}

// Scrolls no further than needed. With rows 0 to 19 showing and the active cell in row 25, top
// becomes 25 - 20 + 1 = 6, which puts that row last.
void ShowActiveCell(State& st) {
  Sheet& s = *st.book->ActiveSheet();
  LONG top = s.topRow, left = s.leftColumn;
  const LONG rows = VisibleRows(st.hwnd), cols = VisibleColumns(st.hwnd, s);
  if (s.activeRow < top) top = s.activeRow;
  if (s.activeRow >= top + rows) top = s.activeRow - rows + 1;
  if (s.activeColumn < left) left = s.activeColumn;
  if (s.activeColumn >= left + cols) left = s.activeColumn - cols + 1;
  ScrollTo(st, top, left);
}

// Does nothing outside an edit, so callers need not check first. `editing` is cleared before the
// listeners run; if one of them moves the focus, the Commit from WM_KILLFOCUS returns at once.
void Commit(State& st) {
  if (!st.editing) return;
  st.editing = false;
  Sheet& s = *st.book->ActiveSheet();
  s.PutInput(s.activeRow, s.activeColumn, st.edit);
  st.edit.clear();
  st.book->Changed(&s);
}

// The typed text never reached the sheet, so dropping it and repainting brings the old value back;
// the book is not marked changed.
void Cancel(State& st) {
  st.editing = false;
  st.edit.clear();
  InvalidateRect(st.hwnd, nullptr, FALSE);
}

// Moves the active cell (and the selection to it); with `extend` the
// selection grows from its anchor instead.
void MoveTo(State& st, LONG row, LONG col, bool extend) {
  Sheet& s = *st.book->ActiveSheet();
  // Clamping here lets the key handlers step past an edge, such as row -1, and simply stay on the
  // last valid cell.
  row = std::clamp<LONG>(row, 0, st.book->MaxRows() - 1);
  col = std::clamp<LONG>(col, 0, kMaxColumns - 1);
  if (extend) {
    // The anchor may be on either side of the target, hence min and max: anchor row 4 and target
    // row 2 select rows 2 to 4.
    s.selection = Area{std::min(row, st.anchorRow), std::min(col, st.anchorColumn), std::max(row, st.anchorRow),
                       std::max(col, st.anchorColumn)};
    // The active cell stays at the anchor; the moving corner is shown.
    LONG keepRow = s.activeRow, keepCol = s.activeColumn;
    // ShowActiveCell knows only the active cell, so the moving corner stands in for it during the
    // call.
    s.activeRow = row, s.activeColumn = col;
    ShowActiveCell(st);
    s.activeRow = keepRow, s.activeColumn = keepCol;
  } else {
    s.activeRow = row, s.activeColumn = col;
    s.selection = Area{row, col, row, col};
    st.anchorRow = row, st.anchorColumn = col;
    ShowActiveCell(st);
  }
  st.book->ViewChanged();
}

// Enter and Tab move within a selection of several cells, else to the
// next cell.
void Advance(State& st, int dRow, int dCol) {
  Sheet& s = *st.book->ActiveSheet();
  const Area sel = s.selection;
  if (sel.Rows() * sel.Columns() > 1) {
    LONG r = s.activeRow + dRow, c = s.activeColumn + dCol;
    // Past the bottom it goes on at the top of the next column, and after the last column back at
    // the first. In B2:C3, Enter goes B2, B3, C2, C3 and then B2 again. The lines below do the
    // same for the other directions.
    if (r > sel.bottom) r = sel.top, c = c + 1 > sel.right ? sel.left : c + 1;
    if (r < sel.top) r = sel.bottom, c = c - 1 < sel.left ? sel.right : c - 1;
    if (c > sel.right) c = sel.left, r = r + 1 > sel.bottom ? sel.top : r + 1;
    if (c < sel.left) c = sel.right, r = r - 1 < sel.top ? sel.bottom : r - 1;
    s.activeRow = r, s.activeColumn = c;
    ShowActiveCell(st);
    st.book->ViewChanged();
    return;
  }
  MoveTo(st, s.activeRow + dRow, s.activeColumn + dCol, false);
}

void ClearSelection(State& st) {
  Sheet& s = *st.book->ActiveSheet();
  Area a = s.selection, used;
  // An empty sheet has nothing to clear, so the book isn't marked changed either.
  if (!s.UsedArea(&used)) return;
  // Cut to the used area so that a whole selected column doesn't walk through tens of thousands of
  // empty rows.
  a.bottom = std::min(a.bottom, used.bottom), a.right = std::min(a.right, used.right);
  for (LONG r = a.top; r <= a.bottom; ++r)
    for (LONG c = a.left; c <= a.right; ++c) s.Clear(r, c);
  st.book->Changed(&s);
}

// The selection's cells as tab-separated lines (what they show), for the
// clipboard; cutting clears them after.
void Copy(State& st, bool cut) {
  Sheet& s = *st.book->ActiveSheet();
  Area a = s.selection, used;
  if (!s.UsedArea(&used)) used = Area{0, 0, 0, 0};
  // Ends at the last used row but always keeps the selection's first one. With cells used down to
  // row 9, copying a whole column gives 10 lines, and copying an empty cell beyond the used area
  // gives one empty field.
  a.bottom = std::min(a.bottom, std::max(a.top, used.bottom));
  a.right = std::min(a.right, std::max(a.left, used.right));
  std::string text;
  for (LONG r = a.top; r <= a.bottom; ++r) {
    for (LONG c = a.left; c <= a.right; ++c) {
      if (c > a.left) text += '\t';
      const Cell& cell = s.At(r, c);
      // Plain numbers go out with up to 15 digits, not as shortened for the cell's width. Dates go
      // out as shown, since their bare number would mean little elsewhere.
      text += cell.kind == CellKind::Number && !IsDateFormat(cell.format) ? GeneralNumber(cell.number)
                                                                         : platform::QuoteTabField(cell.DisplayText());
    }
    text += "\r\n";
  }
  // This return also skips the cut, so the cells stay when the clipboard can't be opened.
  if (!OpenClipboard(st.hwnd)) return;
  EmptyClipboard();
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  if (mem) {
    std::memcpy(GlobalLock(mem), text.c_str(), text.size() + 1);
    GlobalUnlock(mem);
    // Once SetClipboardData succeeds the system owns the memory; it is freed here only on failure.
    if (!SetClipboardData(CF_TEXT, reinterpret_cast<HANDLE>(mem))) GlobalFree(mem);
  }
  CloseClipboard();
  if (cut) ClearSelection(st);
}

// Tab-separated lines from the clipboard into the cells from the active
// one, each field as if typed; the pasted cells become the selection.
void Paste(State& st) {
  if (!OpenClipboard(st.hwnd)) return;
  std::string text;
  if (auto mem = static_cast<HGLOBAL>(GetClipboardData(CF_TEXT))) {
    // GlobalSize bounds the search for the terminator in case another program left it out. The
    // text is copied because the handle belongs to the clipboard and must not be used after
    // CloseClipboard.
    if (const char* p = static_cast<const char*>(GlobalLock(mem))) text.assign(p, strnlen(p, GlobalSize(mem)));
    GlobalUnlock(mem);
  }
  CloseClipboard();
  if (text.empty()) return;
  Sheet& s = *st.book->ActiveSheet();
  LONG row = s.activeRow, lastRow = row, lastCol = s.activeColumn;
  for (const std::vector<platform::TabField>& line : platform::ReadTabSeparated(text)) {
    // Lines below the sheet's last row are dropped, as are fields past the last column.
    if (row >= st.book->MaxRows()) break;
    LONG col = s.activeColumn;
    for (const platform::TabField& field : line) {
      if (col < kMaxColumns) s.PutInput(row, col, field.text);
      // Lines may differ in length; the selection gets the width of the longest.
      lastCol = std::max(lastCol, std::min<LONG>(col, kMaxColumns - 1));
      ++col;
    }
    lastRow = row++;
  }
  s.selection = Area{s.activeRow, s.activeColumn, lastRow, lastCol};
  // One call for the whole paste, so the sheet is recalculated once and not for each field.
  st.book->Changed(&s);
}

// While a cell is being edited, Enter, Tab and the arrows first commit to the active cell and then
// move; the reverse order would write the text into the next cell. Other keys do nothing here, as
// their characters arrive in OnChar.
void OnKey(State& st, WPARAM key) {
  Sheet& s = *st.book->ActiveSheet();
  const bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  if (st.editing) {
    switch (key) {
      case VK_RETURN: Commit(st); return Advance(st, shift ? -1 : 1, 0);
      case VK_TAB: Commit(st); return Advance(st, 0, shift ? -1 : 1);
      case VK_ESCAPE: return Cancel(st);
      case VK_UP: Commit(st); return MoveTo(st, s.activeRow - 1, s.activeColumn, false);
      case VK_DOWN: Commit(st); return MoveTo(st, s.activeRow + 1, s.activeColumn, false);
      case VK_LEFT: Commit(st); return MoveTo(st, s.activeRow, s.activeColumn - 1, false);
      case VK_RIGHT: Commit(st); return MoveTo(st, s.activeRow, s.activeColumn + 1, false);
      default: return;
    }
  }
  // With Shift, the move starts from the corner opposite the anchor. With the anchor in row 4 and
  // rows 2 to 4 selected, top differs from the anchor, so row is 2 and Shift+Up goes on to row 1.
  LONG row = shift ? (s.selection.top == st.anchorRow ? s.selection.bottom : s.selection.top) : s.activeRow;
  LONG col = shift ? (s.selection.left == st.anchorColumn ? s.selection.right : s.selection.left) : s.activeColumn;
  if (!shift) st.anchorRow = s.activeRow, st.anchorColumn = s.activeColumn;
  // Ctrl jumps with Sheet::End; otherwise one step, which MoveTo keeps inside the sheet.
  auto go = [&](int dr, int dc) {
    if (ctrl) s.End(&row, &col, dr, dc);
    else row += dr, col += dc;
    MoveTo(st, row, col, shift);
  };
  switch (key) {
    case VK_UP: return go(-1, 0);
    case VK_DOWN: return go(1, 0);
    case VK_LEFT: return go(0, -1);
    case VK_RIGHT: return go(0, 1);
    case VK_PRIOR: return MoveTo(st, row - VisibleRows(st.hwnd), col, shift);
    case VK_NEXT: return MoveTo(st, row + VisibleRows(st.hwnd), col, shift);
    case VK_HOME: return MoveTo(st, ctrl ? 0 : row, 0, shift);
    case VK_RETURN: return Advance(st, shift ? -1 : 1, 0);
    case VK_TAB: return Advance(st, 0, shift ? -1 : 1);
    case VK_DELETE: return ClearSelection(st);
    case VK_F2:
      st.editing = true;
      st.edit = s.At(s.activeRow, s.activeColumn).EditText();
      InvalidateRect(st.hwnd, nullptr, FALSE);
      return;
    default: return;
  }
}

void OnChar(State& st, WPARAM ch) {
  // Only outside an edit; while typing, these codes end at the control character test below and
  // are ignored.
  if (!st.editing && (ch == 0x03 || ch == 0x18 || ch == 0x16)) {  // Ctrl+C, Ctrl+X, Ctrl+V
    if (ch == 0x16) Paste(st);
    else Copy(st, ch == 0x18);
    return;
  }
  if (ch == '\b') {
    if (st.editing && !st.edit.empty()) {
      // Removes a whole UTF-8 character: the loop steps back over continuation bytes to the lead
      // byte. For "é" (C3 A9) it goes from A9 to C3 and cuts both.
      size_t n = st.edit.size() - 1;
      while (n > 0 && (static_cast<unsigned char>(st.edit[n]) & 0xC0) == 0x80) --n;
      st.edit.resize(n);
      InvalidateRect(st.hwnd, nullptr, FALSE);
    }
    return;
  }
  if (ch < 0x20 || ch == 0x7F) return;  // Enter, Tab and Esc come as keys
  // Typing straight into a cell starts with an empty text and so replaces the old content, whereas
  // F2 starts from it.
  if (!st.editing) {
    st.editing = true;
    st.edit.clear();
  }
  if (ch < 0x100) st.edit.push_back(static_cast<char>(ch));
  else st.edit += platform::Utf16ToUtf8(std::u16string(1, static_cast<char16_t>(ch)));
  InvalidateRect(st.hwnd, nullptr, FALSE);
}

enum class Hit { Cell, ColumnHeader, RowHeader, Corner };

// Fills row and col for header hits too, always within the sheet. Division rounds towards zero, so
// a point just left of the cells would count as the first column; the extra 1 corrects that: with
// leftColumn 3 it gives 3 + 0 - 1 = 2.
Hit HitTest(const State& st, int x, int y, LONG* row, LONG* col) {
  const Sheet& s = *st.book->ActiveSheet();
  const int hw = RowHeaderWidth(s);
  *col = std::clamp<LONG>(s.leftColumn + (x - hw) / kCellWidth - (x < hw ? 1 : 0), 0, kMaxColumns - 1);
  *row = std::clamp<LONG>(s.topRow + (y - kHeaderHeight) / kCellHeight - (y < kHeaderHeight ? 1 : 0), 0,
                          st.book->MaxRows() - 1);
  if (x < hw && y < kHeaderHeight) return Hit::Corner;
  if (y < kHeaderHeight) return Hit::ColumnHeader;
  if (x < hw) return Hit::RowHeader;
  return Hit::Cell;
}

void OnMouse(State& st, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The casts to short keep the sign: during a captured drag the pointer may be left of or above
  // the window, and 65526 has to read as -10.
  const int x = static_cast<short>(LOWORD(static_cast<DWORD>(lParam)));
  const int y = static_cast<short>(HIWORD(static_cast<DWORD>(lParam)));
  Sheet& s = *st.book->ActiveSheet();
  LONG row, col;
  Hit hit = HitTest(st, x, y, &row, &col);
  const LONG maxRow = st.book->MaxRows() - 1;
  if (msg == WM_LBUTTONDOWN && y >= CellsRect(st.hwnd).bottom) {
    // A sheet's tab makes that sheet the active one.
    Commit(st);
    SetFocus(st.hwnd);
    if (Sheet* sheet = TabAt(*st.book, x); sheet && sheet != &s) {
      st.book->Activate(sheet);
      // The anchor belongs to the window, not the sheet, so it must follow to the new sheet's
      // active cell; otherwise a Shift+arrow would extend from a place on the old sheet.
      st.anchorRow = sheet->activeRow, st.anchorColumn = sheet->activeColumn;
      SyncScrollBars(st);
      st.book->ViewChanged();
    }
    return;
  }
  if (msg == WM_LBUTTONDOWN) {
    // Must come before the active cell changes below, because Commit writes to wherever it is.
    Commit(st);
    SetFocus(st.hwnd);
    const bool extend = (wParam & MK_SHIFT) != 0;
    st.drag = hit == Hit::ColumnHeader ? State::Drag::Columns : hit == Hit::RowHeader ? State::Drag::Rows
                                                                                        : State::Drag::Cells;
    if (hit == Hit::Corner) {
      // The corner selects the whole sheet and starts no drag. The first visible cell becomes
      // active, so nothing scrolls.
      s.selection = Area{0, 0, maxRow, kMaxColumns - 1};
      s.activeRow = s.topRow, s.activeColumn = s.leftColumn;
      st.book->ViewChanged();
      return;
    }
    if (!extend) st.anchorRow = row, st.anchorColumn = col, s.activeRow = row, s.activeColumn = col;
    st.dragging = true;
    // With the capture, moves and the release still arrive when the pointer has left the window.
    SetCapture(st.hwnd);
  } else if (msg == WM_MOUSEMOVE) {
    if (!st.dragging) return;
    // Dragging past an edge scrolls.
    RECT rc = CellsRect(st.hwnd);
    // Each mouse move scrolls one step, so the speed follows the pointer's movement.
    if (y > rc.bottom && s.topRow + VisibleRows(st.hwnd) < st.book->MaxRows()) ScrollTo(st, s.topRow + 1, s.leftColumn);
    if (x > rc.right) ScrollTo(st, s.topRow, s.leftColumn + 1);
  } else if (msg == WM_LBUTTONUP) {
    if (!st.dragging) return;
    st.dragging = false;
    ReleaseCapture();
  } else {
    return;
  }
  Area a{std::min(row, st.anchorRow), std::min(col, st.anchorColumn), std::max(row, st.anchorRow),
         std::max(col, st.anchorColumn)};
  // A column selection spans all rows, and its active cell is put in the top visible row to stay
  // in sight. Rows work likewise with the first visible column.
  if (st.drag == State::Drag::Columns) a.top = 0, a.bottom = maxRow, s.activeRow = s.topRow;
  if (st.drag == State::Drag::Rows) a.left = 0, a.right = kMaxColumns - 1, s.activeColumn = s.leftColumn;
  // A Shift+click extends from the anchor, whose cell stays the active one.
  const bool fresh = msg == WM_LBUTTONDOWN && !(wParam & MK_SHIFT);
  if (st.drag == State::Drag::Columns && fresh) s.activeColumn = col;
  if (st.drag == State::Drag::Rows && fresh) s.activeRow = row;
  s.selection = a;
  st.book->ViewChanged();
}

// Works out a wanted position and leaves the limits to ScrollTo; SB_BOTTOM can thus pass the
// sheet's full size.
void OnScroll(State& st, int bar, WORD code, int thumb) {
  Sheet& s = *st.book->ActiveSheet();
  const bool v = bar == SB_VERT;
  LONG pos = v ? s.topRow : s.leftColumn;
  const LONG page = v ? VisibleRows(st.hwnd) : VisibleColumns(st.hwnd, s);
  switch (code) {
    case SB_LINEUP: --pos; break;
    case SB_LINEDOWN: ++pos; break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: pos = thumb; break;
    case SB_TOP: pos = 0; break;
    case SB_BOTTOM: pos = v ? st.book->MaxRows() : kMaxColumns; break;
    default: return;
  }
  if (v) ScrollTo(st, pos, s.leftColumn);
  else ScrollTo(st, s.topRow, pos);
}

LRESULT GridProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  State* st = StateOf(hwnd);
  // Messages sent while CreateWindowExA is still running find no state yet and get the default
  // handling.
  if (!st) return DefWindowProcA(hwnd, msg, wParam, lParam);
  if (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) {
    MouseObserver& observer = CurrentMouseObserver();
    if (observer && observer(hwnd, msg, wParam, lParam)) return 0;
  }
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc) {
        RECT rc = CellsRect(hwnd), client;
        GetClientRect(hwnd, &client);
        Look look;
        look.selection = true;
        look.editing = st->editing;
        look.edit = &st->edit;
        Draw(dc, rc, *st->book->ActiveSheet(), look);
        DrawTabs(dc, RECT{client.left, rc.bottom, client.right, client.bottom}, *st->book);
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    // Draw and DrawTabs cover the whole client area, so erasing first would only make it flicker.
    case WM_ERASEBKGND: return 1;
    case WM_SIZE: SyncScrollBars(*st); return 0;
    case WM_GETDLGCODE: return kDialogCodes;
    case WM_KEYDOWN: OnKey(*st, wParam); return 0;
    case WM_CHAR: OnChar(*st, wParam); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE: OnMouse(*st, msg, wParam, lParam); return 0;
    case WM_LBUTTONDBLCLK:
      // A double click edits the cell's content, as F2 does.
      OnMouse(*st, WM_LBUTTONDOWN, wParam, lParam);
      // The class has CS_DBLCLKS, so the second press comes as a double click instead of a button
      // press and is replayed here. The replayed release ends the drag, so moving the mouse
      // afterwards doesn't change the selection during the edit.
      OnMouse(*st, WM_LBUTTONUP, wParam, lParam);
      OnKey(*st, VK_F2);
      return 0;
    // Also sent when another window takes the capture; the drag then ends without a button
    // release.
    case WM_CAPTURECHANGED: st->dragging = false; return 0;
    case WM_MOUSEWHEEL: {
      const int delta = static_cast<short>(HIWORD(static_cast<DWORD>(wParam)));
      Sheet& s = *st->book->ActiveSheet();
      // One notch forward (120) gives 120 * 3 / 120 = 3 rows up; turning back gives a negative
      // delta and scrolls down.
      ScrollTo(*st, s.topRow - delta * 3 / static_cast<int>(WHEEL_DELTA), s.leftColumn);
      return 0;
    }
    case WM_VSCROLL:
    case WM_HSCROLL: {
      // The message itself carries only 16 bits of the thumb's position; GetScrollInfo gives the
      // full value.
      SCROLLINFO si{sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, 0};
      GetScrollInfo(hwnd, msg == WM_VSCROLL ? SB_VERT : SB_HORZ, &si);
      OnScroll(*st, msg == WM_VSCROLL ? SB_VERT : SB_HORZ, LOWORD(static_cast<DWORD>(wParam)), si.nTrackPos);
      return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // What was typed is kept when the focus goes elsewhere.
      if (msg == WM_KILLFOCUS) Commit(*st);
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_NCDESTROY: {
      // The listener goes first, then the pointer in the window, then the state itself, so neither
      // a change of the book nor a late message can reach freed memory.
      st->book->Unlisten(st->listener);
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
      delete st;
      return 0;
    }
    default: break;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Registers the class once for the process. `done` stays false on failure, so the next window
// tries again.
void RegisterGridClass() {
  static bool done = false;
  if (done) return;
  WNDCLASSA wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = GridProc;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = kGridWindowClass;
  done = RegisterClassA(&wc) != 0;
}

}  // namespace

// Makes room for the row numbers about 100 rows below the top one: at topRow 0, "100" needs 34 and
// gets the minimum of 40; at topRow 9900, "10000" gets 50. The width can thus change with
// scrolling, so it must be asked for anew and not stored.
int RowHeaderWidth(const Sheet& s) {
  const int digits = static_cast<int>(std::to_string(s.topRow + 100).size());
  return std::max(40, digits * 8 + 10);
}

// Until this or another commit runs, typed text is in the window only, and reading the book gives
// the cell's old value. Does nothing for a window without state.
void CommitGridEdit(HWND grid) {
  if (State* st = StateOf(grid)) Commit(*st);
}

bool IsGridEditing(HWND grid) {
  State* st = StateOf(grid);
  return st && st->editing;
}

void DrawSheet(HDC dc, const RECT& bounds, const Sheet& sheet) { Draw(dc, bounds, sheet, Look{}); }

HWND CreateGridWindow(HWND parent, const RECT& rect, std::shared_ptr<Book> book) {
  RegisterGridClass();
  HWND hwnd = CreateWindowExA(0, kGridWindowClass, "", WS_CHILD | WS_CLIPSIBLINGS | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP,
                              rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, parent, nullptr,
                              nullptr, nullptr);
  if (!hwnd) return nullptr;
  auto* st = new State;
  st->hwnd = hwnd;
  st->book = std::move(book);
  // The book needs an active sheet already at this point.
  Sheet& s = *st->book->ActiveSheet();
  st->anchorRow = s.activeRow, st->anchorColumn = s.activeColumn;
  // Captures the window handle, not the state, and looks the state up on each call; after the
  // window has gone it finds null and does nothing. Data and view changes are treated alike.
  st->listener = st->book->Listen([hwnd](bool) {
    if (State* state = StateOf(hwnd)) {
      SyncScrollBars(*state);
      InvalidateRect(hwnd, nullptr, FALSE);
    }
  });
  SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(st));
  SyncScrollBars(*st);
  return hwnd;
}

}  // namespace workbook
