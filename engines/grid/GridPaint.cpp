// Painting and printing a grid window's cells: only the cells in view are
// read and drawn, so the cost follows the window, not the worksheet.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engines/grid/GridWindowState.h"
#include "platform/core/wingdi.h"

namespace gridwnd {

int CharWidth(const Window& w) { return std::max(4, (w.fontSize * 7 + 5) / 10); }

int ColumnChars(const Window& w, LONG column) {
  if (GridLayout* l = GridLayoutOf(w.data)) {
    auto it = l->columnWidths.find(column);
    if (it != l->columnWidths.end()) return it->second;
  }
  return w.defWidth;
}

int RowPoints(const Window& w, LONG row) {
  if (GridLayout* l = GridLayoutOf(w.data)) {
    auto it = l->rowHeights.find(row);
    if (it != l->rowHeights.end()) return it->second;
  }
  return w.defHeight;
}

int RowHeaderWidth(const Window& w) {
  return RowHeaderWidth(w, w.topRow, std::min<LONG>(w.topRow + 200, GRID_MAX_ROWS - 1));
}

int RowHeaderWidth(const Window& w, LONG first, LONG last) {
  int chars = 0;
  char title[GRID_TITLE_CHARS];
  for (LONG r = GridPrevTitledRow(w.data, last); r >= first; r = GridPrevTitledRow(w.data, r - 1))
    if (GridGetRowTitle(w.data, r, title)) chars = std::max<int>(chars, static_cast<int>(std::strlen(title)));
  // Row numbers of seven and eight digits show whole too: a digit is about
  // six tenths of the font's height wide, and the number has 3 pixels each
  // side.
  const int digit = (w.fontSize * 96 * 6 + 719) / 720;
  const int numbers = static_cast<int>(std::to_string(last + 1).size()) * digit + 8;
  return std::max({kRowHeaderWidth, chars * CharWidth(w) + 10, numbers});
}

int ColumnPixels(const Window& w, LONG column) { return ColumnChars(w, column) * CharWidth(w) + 4; }
int RowPixels(const Window& w, LONG row) { return (RowPoints(w, row) * 96 + 36) / 72; }

namespace {

int S(double v, double scale) { return static_cast<int>(std::lround(v * scale)); }

int TextWidth(HDC dc, const std::string& s) {
  SIZE size{};
  GetTextExtentPoint32A(dc, s.c_str(), static_cast<int>(s.size()), &size);
  return size.cx;
}

// As many "#" as fit the width, at least one.
std::string Hashes(HDC dc, int width) {
  const int one = std::max(1, TextWidth(dc, "#"));
  return std::string(static_cast<size_t>(std::max(1, width / one)), '#');
}

bool IsNumberCell(const GridCell& c) {
  BYTE t = GridCellType(c);
  return t == GRIDCELL_DOUBLE || t == GRIDCELL_LONG || t == GRIDCELL_MISSING || t == GRIDCELL_DATETIME;
}

std::string ColumnLabel(const Window& w, LONG column) {
  char title[GRID_TITLE_CHARS];
  if (GridGetColumnTitle(w.data, column, title)) return title;
  return std::to_string(column + 1);
}

std::string RowLabel(const Window& w, LONG row) {
  char title[GRID_TITLE_CHARS];
  if (GridGetRowTitle(w.data, row, title)) return title;
  return std::to_string(row + 1);
}

void Fill(HDC dc, int l, int t, int r, int b, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  RECT rc{l, t, r, b};
  FillRect(dc, &rc, brush);
  DeleteObject(brush);
}

void Text(HDC dc, const std::string& s, RECT rc, UINT align) {
  if (s.empty()) return;
  DrawTextA(dc, s.c_str(), static_cast<int>(s.size()), &rc, align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

}  // namespace

HFONT CreateCellFont(const Window& w, double scale) {
  return CreateFontA(-S(w.fontSize * 96 / 72.0, scale), 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, w.fontName.c_str());
}

void DrawBlock(Window& w, HDC dc, int x0, int y0, LONG left, LONG top, LONG right, LONG bottom, const DrawOptions& o) {
  const double sc = o.scale;
  const int hw = o.headers ? S(o.rowHeaderWidth > 0 ? o.rowHeaderWidth : RowHeaderWidth(w), sc) : 0;
  const int hh = o.headers ? S(kColumnHeaderHeight, sc) : 0;
  std::vector<int> xs{x0 + hw}, ys{y0 + hh};  // left and top edges, one more than cells
  for (LONG c = left; c <= right; ++c) xs.push_back(xs.back() + S(ColumnPixels(w, c), sc));
  for (LONG r = top; r <= bottom; ++r) ys.push_back(ys.back() + S(RowPixels(w, r), sc));
  const int width = xs.back(), height = ys.back();

  HFONT font = CreateCellFont(w, sc);
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  Fill(dc, x0, y0, width, height, RGB(255, 255, 255));

  RECT sel = w.Selection();
  if (o.selection) {
    int l = std::max(sel.left, left), r = std::min(sel.right, right);
    int t = std::max(sel.top, top), b = std::min(sel.bottom, bottom);
    if (l <= r && t <= b) Fill(dc, xs[l - left], ys[t - top], xs[r - left + 1], ys[b - top + 1], RGB(204, 224, 255));
  }

  // Cells, column by column: one read per column for the rows in view.
  const LONG rows = bottom - top + 1;
  std::vector<GridCell> cells(static_cast<size_t>(rows));
  for (GridCell& c : cells) c.bytes[GRIDCELL_OFS_TYPE] = GRIDCELL_EMPTY;
  GridStyle style;
  const int pad = S(3, sc);
  for (LONG c = left; c <= right; ++c) {
    if (GridGetColumnLength(w.data, c) <= top) continue;
    GridReadCells(w.data, cells.data(), c, top, rows, 0);
    for (LONG r = 0; r < rows; ++r) {
      const GridCell& cell = cells[r];
      if (GridCellType(cell) == GRIDCELL_EMPTY) continue;
      GridCellStyle(w.data, c, top + r, &style);
      std::string s = GridDisplayText(cell, &style, w.display);
      // A column cut by the window's right edge shows its cells in the part
      // that shows: a number keeps to the right of that part, a text runs on
      // to the window's edge, which cuts it as it cuts the column.
      UINT align = IsNumberCell(cell) ? DT_RIGHT : DT_LEFT;
      const int cellRight = xs[c - left + 1] - pad;
      RECT rc{xs[c - left] + pad, ys[r], std::min(cellRight, o.visibleRight - (align == DT_RIGHT ? pad : 0)),
              ys[r + 1]};
      if (rc.right <= rc.left) continue;  // too little of the cell shows
      if (align == DT_RIGHT) {
        // A number too wide for its cell is never cut short, as what shows
        // would read as another number (123456789. of 123456789.123): in the
        // general notation it rounds to fewer decimals or takes its exponent
        // form, else it shows "#" marks, as does a date (cut, "Jan 15, 200"
        // reads as another date). The cell's whole width counts, not the
        // part of it in view.
        const int room = cellRight - rc.left;
        if (TextWidth(dc, s) > room) {
          auto fits = [&](const std::string& t) { return TextWidth(dc, t) <= room; };
          std::string narrow = GridNarrowNumberText(cell, &style, w.display, fits);
          s = narrow.empty() ? Hashes(dc, room) : narrow;
        }
        // One that fits its cell but not the part in view starts at the
        // cell's left and is cut by the window's edge.
        rc.right = std::max<LONG>(rc.right, rc.left + TextWidth(dc, s));
      }
      Text(dc, s, rc, align);
    }
  }
  for (GridCell& c : cells) GridCellFreeText(c);

  if (o.gridLines && w.lineThickness > 0) {
    HPEN pen = CreatePen(PS_SOLID, std::max(1, S(w.lineThickness, sc)), w.lineColor);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    for (int x : xs) MoveToEx(dc, x, y0 + hh, nullptr), LineTo(dc, x, height);
    for (int y : ys) MoveToEx(dc, x0 + hw, y, nullptr), LineTo(dc, width, y);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
  }

  if (o.headers) {
    COLORREF face = RGB(224, 224, 224);
    Fill(dc, x0, y0, width, y0 + hh, face);
    Fill(dc, x0, y0, x0 + hw, height, face);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    for (LONG c = left; c <= right; ++c) {
      int l = xs[c - left], r = xs[c - left + 1];
      if (o.selection && c >= sel.left && c <= sel.right) Fill(dc, l, y0, r, y0 + hh, RGB(192, 200, 224));
      // A title wider than its column shows its start and ends in "..." at
      // the column's right; where the window's edge cuts the column, that
      // edge cuts the title as it cuts the cells.
      const std::string label = ColumnLabel(w, c);
      RECT rc{l + pad, y0, std::min(r, o.visibleRight) - pad, y0 + hh};
      const bool wide = TextWidth(dc, label) > rc.right - rc.left;
      if (wide) rc.right = r - pad;
      Text(dc, label, rc, wide ? DT_LEFT | DT_END_ELLIPSIS : DT_CENTER);
      MoveToEx(dc, r, y0, nullptr), LineTo(dc, r, y0 + hh);
    }
    for (LONG r = top; r <= bottom; ++r) {
      int t = ys[r - top], b = ys[r - top + 1];
      if (o.selection && r >= sel.top && r <= sel.bottom) Fill(dc, x0, t, x0 + hw, b, RGB(192, 200, 224));
      Text(dc, RowLabel(w, r), RECT{x0 + pad, t, x0 + hw - pad, b}, DT_RIGHT);
      MoveToEx(dc, x0, b, nullptr), LineTo(dc, x0 + hw, b);
    }
    MoveToEx(dc, x0, y0 + hh, nullptr), LineTo(dc, width, y0 + hh);
    MoveToEx(dc, x0 + hw, y0, nullptr), LineTo(dc, x0 + hw, height);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
  }

  if (o.selection && w.curCol >= left && w.curCol <= right && w.curRow >= top && w.curRow <= bottom) {
    HPEN pen = CreatePen(PS_SOLID, 2, RGB(0, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, xs[w.curCol - left] + 1, ys[w.curRow - top] + 1, xs[w.curCol - left + 1],
              ys[w.curRow - top + 1]);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
  }
  SelectObject(dc, oldFont);
  DeleteObject(font);
}

void Paint(Window& w) {
  SyncScrollBars(w);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w.hwnd, &ps);
  if (!dc) return;
  RECT client;
  GetClientRect(w.hwnd, &client);
  // The columns and rows in view, and no more.
  LONG right = w.leftCol, bottom = w.topRow;
  for (int x = RowHeaderWidth(w) + ColumnPixels(w, right); x < client.right && right + 1 < GRID_MAX_COLUMNS;)
    x += ColumnPixels(w, ++right);
  for (int y = kColumnHeaderHeight + RowPixels(w, bottom); y < client.bottom && bottom + 1 < GRID_MAX_ROWS;)
    y += RowPixels(w, ++bottom);
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  FillRect(dc, &client, white);
  DeleteObject(white);
  IntersectClipRect(dc, client.left, client.top, client.right, client.bottom);
  DrawOptions o;
  o.visibleRight = client.right;
  DrawBlock(w, dc, 0, 0, w.leftCol, w.topRow, right, bottom, o);
  EndPaint(w.hwnd, &ps);
}

LONG PrintRange(Window& w, HDC dc, LPCSTR title, DWORD options, RECT range) {
  if (!dc) return GRID_E_BADARG;
  const int dpi = std::max(72, GetDeviceCaps(dc, LOGPIXELSX));
  const double scale = dpi / 96.0;
  const int pageW = GetDeviceCaps(dc, HORZRES), pageH = GetDeviceCaps(dc, VERTRES);
  const bool headers = (options & GRIDPRINT_HEADERS) != 0;
  const int titleH = (options & GRIDPRINT_TITLE) ? S(24, scale) : 0;
  const int footH = (options & GRIDPRINT_PAGENUMBERS) ? S(24, scale) : 0;
  // The row headings fit the printed rows' numbers and titles, not those
  // of the rows in view.
  const int rowHeaderWidth = RowHeaderWidth(w, range.top, range.bottom);
  const int hw = headers ? S(rowHeaderWidth, scale) : 0, hh = headers ? S(kColumnHeaderHeight, scale) : 0;
  if (pageW <= hw + S(40, scale) || pageH <= hh + titleH + footH + S(20, scale)) return GRID_E_BADARG;
  // Blocks of columns that fit across a page and of rows that fit down it.
  std::vector<std::pair<LONG, LONG>> across, down;
  for (LONG c = range.left; c <= range.right;) {
    LONG first = c;
    int x = hw + S(ColumnPixels(w, c), scale);
    while (c + 1 <= range.right && x + S(ColumnPixels(w, c + 1), scale) <= pageW) x += S(ColumnPixels(w, ++c), scale);
    across.emplace_back(first, c++);
  }
  for (LONG r = range.top; r <= range.bottom;) {
    LONG first = r;
    int y = hh + titleH + footH + S(RowPixels(w, r), scale);
    while (r + 1 <= range.bottom && y + S(RowPixels(w, r + 1), scale) <= pageH) y += S(RowPixels(w, ++r), scale);
    down.emplace_back(first, r++);
  }
  std::string name = title && *title ? title : w.title;
  DOCINFOA info{sizeof(DOCINFOA), name.c_str(), nullptr, nullptr, 0};
  if (StartDocA(dc, &info) <= 0) return GRID_E_BADARG;
  DrawOptions o;
  o.scale = scale;
  o.headers = headers;
  o.rowHeaderWidth = rowHeaderWidth;
  o.gridLines = (options & GRIDPRINT_GRIDLINES) != 0;
  o.selection = false;
  int page = 0;
  const bool downFirst = (options & GRIDPRINT_DOWNFIRST) != 0;
  const size_t outer = downFirst ? across.size() : down.size(), inner = downFirst ? down.size() : across.size();
  for (size_t i = 0; i < outer; ++i) {
    for (size_t j = 0; j < inner; ++j) {
      const auto& cols = downFirst ? across[i] : across[j];
      const auto& rows = downFirst ? down[j] : down[i];
      if (StartPage(dc) <= 0) {
        AbortDoc(dc);
        return GRID_E_BADARG;
      }
      ++page;
      HFONT font = CreateCellFont(w, scale);
      HGDIOBJ old = SelectObject(dc, font);
      SetBkMode(dc, TRANSPARENT);
      if (titleH) Text(dc, name, RECT{0, 0, pageW, titleH}, DT_LEFT);
      if (footH) Text(dc, "Page " + std::to_string(page), RECT{0, pageH - footH, pageW, pageH}, DT_CENTER);
      SelectObject(dc, old);
      DeleteObject(font);
      DrawBlock(w, dc, 0, titleH, cols.first, rows.first, cols.second, rows.second, o);
      if (EndPage(dc) <= 0) {
        AbortDoc(dc);
        return GRID_E_BADARG;
      }
    }
  }
  return EndDoc(dc) > 0 ? GRID_OK : GRID_E_BADARG;
}

}  // namespace gridwnd
