// How the basic controls look: plain desktop-style drawing through the
// device-context calls, done on WM_PAINT.
#include "platform/controls/paint.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/core/wingdi.h"

namespace platform::controls {

namespace {

std::string TextOf(HWND hwnd) {
  int n = GetWindowTextLengthA(hwnd);
  std::string s(static_cast<size_t>(n) + 1, '\0');
  n = GetWindowTextA(hwnd, s.data(), n + 1);
  s.resize(static_cast<size_t>(n));
  return s;
}

DWORD Style(HWND hwnd) { return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)); }

HFONT DialogFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

// Runs the drawing between BeginPaint and EndPaint with the font (the
// dialog font unless given) and transparent text.
template <typename F>
void Paint(HWND hwnd, F draw, HFONT font = nullptr) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(hwnd, &ps);
  if (dc) {
    HGDIOBJ oldFont = SelectObject(dc, font ? font : DialogFont());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    RECT r;
    GetClientRect(hwnd, &r);
    draw(dc, r);
    SelectObject(dc, oldFont);
  }
  EndPaint(hwnd, &ps);
}

void Box(HDC dc, RECT r, int fill, UINT edge) {
  FillRect(dc, &r, GetSysColorBrush(fill));
  if (edge) DrawEdge(dc, &r, edge, BF_RECT);
}

}  // namespace

void PaintStatic(HWND hwnd) {
  Paint(hwnd, [&](HDC dc, RECT r) {
    DWORD s = Style(hwnd) & 0x1F;
    UINT align = s == SS_CENTER ? DT_CENTER : s == SS_RIGHT ? DT_RIGHT : DT_LEFT;
    std::string t = TextOf(hwnd);
    DrawTextA(dc, t.c_str(), -1, &r, align | DT_WORDBREAK);
  }, EditFont(hwnd));
}

void PaintButton(HWND hwnd, UINT check, bool pushed) {
  Paint(hwnd, [&](HDC dc, RECT r) {
    DWORD type = Style(hwnd) & BS_TYPEMASK;
    std::string t = TextOf(hwnd);
    bool focused = GetFocus() == hwnd;
    if (type == BS_GROUPBOX) {
      // The frame's top runs through the middle of the label's line.
      SIZE line{}, size{};
      GetTextExtentPoint32A(dc, "Xg", 2, &line);
      RECT frame{r.left, r.top + line.cy / 2, r.right, r.bottom};
      DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
      GetTextExtentPoint32A(dc, t.c_str(), static_cast<int>(t.size()), &size);
      RECT label{r.left + 8, r.top, r.left + 12 + size.cx, r.top + line.cy + 1};
      FillRect(dc, &label, GetSysColorBrush(COLOR_BTNFACE));
      label.left += 2;
      DrawTextA(dc, t.c_str(), -1, &label, DT_LEFT | DT_SINGLELINE);
      return;
    }
    bool check3 = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
    bool radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
    // A push-like check box or radio button is drawn as a push button that
    // stays pressed while checked.
    constexpr DWORD kPushLike = 0x1000;  // BS_PUSHLIKE
    bool pushLike = (Style(hwnd) & kPushLike) != 0;
    if ((check3 || radio) && !pushLike) {
      int mid = (r.top + r.bottom) / 2;
      RECT mark{r.left, mid - 6, r.left + 13, mid + 7};
      if (radio) {
        SelectObject(dc, GetSysColorBrush(COLOR_WINDOW));
        Ellipse(dc, mark.left, mark.top, mark.right, mark.bottom);
        if (check == BST_CHECKED) {
          SelectObject(dc, GetStockObject(BLACK_BRUSH));
          Ellipse(dc, mark.left + 4, mark.top + 4, mark.right - 4, mark.bottom - 4);
        }
      } else {
        Box(dc, mark, check == BST_INDETERMINATE ? COLOR_BTNFACE : COLOR_WINDOW, EDGE_SUNKEN);
        if (check != BST_UNCHECKED) {
          MoveToEx(dc, mark.left + 3, mid, nullptr);
          LineTo(dc, mark.left + 5, mid + 3);
          LineTo(dc, mark.left + 10, mid - 3);
        }
      }
      RECT label{r.left + 17, r.top, r.right, r.bottom};
      DrawTextA(dc, t.c_str(), -1, &label, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
      // The focus is shown around the label.
      if (focused && !t.empty()) {
        RECT text = label;
        DrawTextA(dc, t.c_str(), -1, &text, DT_LEFT | DT_SINGLELINE | DT_CALCRECT);
        int h = text.bottom - text.top, mid = (r.top + r.bottom) / 2;
        RECT ring{label.left - 1, mid - h / 2 - 1, std::min(text.right + 1, r.right), mid - h / 2 + h + 1};
        DrawFocusRect(dc, &ring);
      }
      return;
    }
    Box(dc, r, COLOR_BTNFACE, pushed || (pushLike && check != BST_UNCHECKED) ? EDGE_SUNKEN : EDGE_RAISED);
    if (type == BS_DEFPUSHBUTTON) FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    DrawTextA(dc, t.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // The focus is shown inside the edge.
    if (focused) {
      RECT ring{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};
      if (ring.right > ring.left && ring.bottom > ring.top) DrawFocusRect(dc, &ring);
    }
  }, EditFont(hwnd));
}

namespace {

// A context on the edit with its font, for measuring.
template <typename F>
auto Measure(HWND hwnd, F f) {
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, EditFont(hwnd));
  auto out = f(dc);
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return out;
}

// Where the tabs of a multi-line edit's rows take the text, in pixels from
// the row's start: to the next of the stops, and past the last of them (or
// with none) to the next multiple of every. An edit of one line, and any
// other control, draws a tab as its font does.
struct Tabs {
  std::vector<int> stops;
  int every = 0;  // none: tabs are not expanded
  int After(int x) const {
    for (int stop : stops)
      if (stop > x) return stop;
    return (x / every + 1) * every;
  }
};

Tabs TabsOf(HWND hwnd) {
  if (!(Style(hwnd) & ES_MULTILINE)) return {};
  const auto* units = reinterpret_cast<const std::vector<int>*>(SendMessageA(hwnd, EditTabStopsMessage(), 0, 0));
  if (!units) return {};
  // The stops are in dialog units: a quarter of the dialog font's average
  // character width each. One stop sets the distance between all of them;
  // none puts one every 32 units.
  const int average = LOWORD(static_cast<DWORD>(GetDialogBaseUnits()));
  auto pixels = [&](int u) { return std::max(1, u * average / 4); };
  Tabs t;
  t.every = pixels(32);
  if (units->size() == 1 && units->front() > 0) {
    t.every = pixels(units->front());
  } else if (units->size() > 1) {
    for (int u : *units)
      if (u > 0) t.stops.push_back(pixels(u));
    std::sort(t.stops.begin(), t.stops.end());
  }
  return t;
}

bool HasTab(const std::string& s, size_t from, size_t to) {
  return to > from && std::memchr(s.data() + from, '\t', to - from) != nullptr;
}

int Extent(HDC dc, const std::string& s, size_t from, size_t to) {
  if (to <= from) return 0;
  SIZE size{};
  GetTextExtentPoint32A(dc, s.c_str() + from, static_cast<int>(to - from), &size);
  return size.cx;
}

// How far the text from the row's start to `to` reaches.
int Width(HDC dc, const std::string& s, size_t from, size_t to, const Tabs& tabs = {}) {
  if (!tabs.every || !HasTab(s, from, to)) return Extent(dc, s, from, to);
  int x = 0;
  for (size_t at = from; at < to;) {
    size_t tab = s.find('\t', at);
    size_t end = std::min(tab, to);
    x += Extent(dc, s, at, end);
    if (end == to) break;
    x = tabs.After(x);
    at = end + 1;
  }
  return x;
}

// Draws the characters from `from` to `to` of the row starting at rowStart,
// each where it lies: r.left is where the row starts.
void DrawRun(HDC dc, const std::string& s, size_t rowStart, size_t from, size_t to, RECT r, UINT format,
             const Tabs& tabs) {
  if (!tabs.every || !HasTab(s, from, to)) {
    r.left += Width(dc, s, rowStart, from, tabs);
    DrawTextA(dc, s.c_str() + from, static_cast<int>(to - from), &r, format);
    return;
  }
  const int rowLeft = r.left;
  for (size_t at = from; at < to;) {
    size_t end = std::min(s.find('\t', at), to);
    if (end > at) {
      RECT piece = r;
      piece.left = rowLeft + Width(dc, s, rowStart, at, tabs);
      DrawTextA(dc, s.c_str() + at, static_cast<int>(end - at), &piece, format);
    }
    at = end + 1;
  }
}

// A line of text broken between words into rows no wider than room (a word
// wider than the row is broken where it must).
void WrapLine(HDC dc, const std::string& s, size_t from, size_t to, int room, const Tabs& tabs,
              std::vector<EditRow>* rows) {
  for (;;) {
    // The most characters that fit, found by halving (long lines stay cheap).
    size_t fit = from, over = to + 1;
    while (over - fit > 1) {
      size_t mid = fit + (over - fit) / 2;
      if (Width(dc, s, from, mid, tabs) <= room) fit = mid;
      else over = mid;
    }
    if (fit == to) break;
    size_t cut = std::max(fit, from + 1);
    if (s[fit] == ' ') {
      cut = fit + 1;  // the space at the break stays on the row
    } else if (size_t space = s.rfind(' ', fit); space != std::string::npos && space >= from && space < fit) {
      cut = space + 1;
    } else {
      // A word wider than the row breaks between characters, not inside one.
      while (cut > from + 1 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
    }
    rows->push_back(EditRow{from, cut});
    from = cut;
  }
  rows->push_back(EditRow{from, to});
}

}  // namespace

UINT EditTabStopsMessage() {
  static const UINT message = RegisterWindowMessageA("VennoraEditTabStops");
  return message;
}

HFONT EditFont(HWND hwnd) {
  auto font = reinterpret_cast<HFONT>(SendMessageA(hwnd, WM_GETFONT, 0, 0));
  return font ? font : DialogFont();
}

size_t EditLayout::Page() const {
  return static_cast<size_t>(std::max(1, lineHeight > 0 ? (inner.bottom - inner.top) / lineHeight : 1));
}

size_t EditLayout::RowOf(size_t at) const {
  size_t row = 0;
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].start <= at) row = i;
  return row;
}

EditLayout LayoutEdit(HWND hwnd, const std::string& shown, size_t firstRow, int scrollX) {
  return Measure(hwnd, [&](HDC dc) {
    EditLayout l;
    RECT r;
    GetClientRect(hwnd, &r);
    l.inner = RECT{r.left + 3, r.top + 2, r.right - 3, r.bottom - 2};
    l.left = l.inner.left - scrollX;
    RECT probe{0, 0, 1000, 1000};
    l.lineHeight = std::max(1, DrawTextA(dc, "Xg", -1, &probe, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX));
    DWORD style = Style(hwnd);
    if (!(style & ES_MULTILINE)) {
      l.top = l.inner.top + static_cast<int>(std::floor((l.inner.bottom - l.inner.top - l.lineHeight) / 2.0));
      l.rows.push_back(EditRow{0, shown.size()});
      return l;
    }
    l.top = l.inner.top - static_cast<int>(firstRow) * l.lineHeight;
    bool wrap = !(style & (ES_AUTOHSCROLL | WS_HSCROLL));  // a horizontal scroll bar scrolls instead
    const Tabs tabs = TabsOf(hwnd);
    int room = std::max<int>(1, l.inner.right - l.inner.left);
    for (size_t at = 0;;) {
      size_t end = shown.find("\r\n", at);
      size_t stop = end == std::string::npos ? shown.size() : end;
      if (wrap) WrapLine(dc, shown, at, stop, room, tabs, &l.rows);
      else l.rows.push_back(EditRow{at, stop});
      if (end == std::string::npos) break;
      at = end + 2;
    }
    return l;
  });
}

POINT EditCaretPoint(HWND hwnd, const EditLayout& l, const std::string& shown, size_t at) {
  size_t row = l.RowOf(at);
  const EditRow& e = l.rows[row];
  const Tabs tabs = TabsOf(hwnd);
  int x = Measure(hwnd, [&](HDC dc) { return Width(dc, shown, e.start, std::min(at, e.end), tabs); });
  return POINT{l.left + x, l.top + static_cast<int>(row) * l.lineHeight};
}

int EditRowWidth(HWND hwnd, HDC dc, const std::string& shown, size_t rowStart, size_t at) {
  return Width(dc, shown, rowStart, std::min(at, shown.size()), TabsOf(hwnd));
}

int EditTextWidth(HWND hwnd, const std::string& text) {
  const Tabs tabs = TabsOf(hwnd);
  return Measure(hwnd, [&](HDC dc) { return Width(dc, text, 0, text.size(), tabs); });
}

size_t EditCharAt(HWND hwnd, const EditLayout& l, const std::string& shown, POINT p) {
  if (l.rows.empty()) return 0;
  long long r = l.lineHeight > 0 && p.y > l.top ? (p.y - l.top) / l.lineHeight : 0;
  size_t row = static_cast<size_t>(std::min<long long>(r, static_cast<long long>(l.rows.size()) - 1));
  const EditRow& e = l.rows[row];
  // A row broken from the next ends before the break (the break is the
  // next row's start).
  size_t last = e.end;
  if (row + 1 < l.rows.size() && l.rows[row + 1].start == e.end && last > e.start) {
    --last;
    while (last > e.start && (static_cast<unsigned char>(shown[last]) & 0xC0) == 0x80) --last;
  }
  const Tabs tabs = TabsOf(hwnd);
  return Measure(hwnd, [&](HDC dc) {
    size_t best = e.start;
    int bestGap = std::abs(l.left - p.x);
    for (size_t i = e.start + 1; i <= last; ++i) {
      if (i < shown.size() && (static_cast<unsigned char>(shown[i]) & 0xC0) == 0x80) continue;
      int gap = std::abs(l.left + Width(dc, shown, e.start, i, tabs) - p.x);
      if (gap < bestGap) {
        best = i;
        bestGap = gap;
      }
    }
    return best;
  });
}

void PaintEdit(HWND hwnd, const std::string& shown, size_t selFrom, size_t selTo, size_t firstRow, int scrollX) {
  EditLayout l = LayoutEdit(hwnd, shown, firstRow, scrollX);
  const Tabs tabs = TabsOf(hwnd);
  Paint(hwnd, [&](HDC dc, RECT r) {
    bool readOnly = Style(hwnd) & ES_READONLY;
    Box(dc, r, readOnly || !IsWindowEnabled(hwnd) ? COLOR_BTNFACE : COLOR_WINDOW,
        (Style(hwnd) & WS_BORDER) ? EDGE_SUNKEN : 0);
    HRGN clip = CreateRectRgn(l.inner.left, l.inner.top, l.inner.right, l.inner.bottom);
    SelectClipRgn(dc, clip);
    // A single line is centred as the text draws it; the rows of a multi-line
    // edit follow each other from the top.
    bool single = !(Style(hwnd) & ES_MULTILINE);
    UINT format = DT_SINGLELINE | DT_NOPREFIX | (single ? DT_VCENTER : 0);
    for (size_t i = 0; i < l.rows.size(); ++i) {
      const EditRow& e = l.rows[i];
      int y = l.top + static_cast<int>(i) * l.lineHeight;
      if (y >= l.inner.bottom) break;
      if (y + l.lineHeight <= l.inner.top) continue;  // scrolled out above
      RECT row{l.left, single ? l.inner.top : y, l.inner.right, single ? l.inner.bottom : y + l.lineHeight};
      DrawRun(dc, shown, e.start, e.start, e.end, row, format, tabs);
      size_t a = std::max(selFrom, e.start), b = std::min(selTo, e.end);
      if (a >= b) continue;
      // The selected part: the desktop's selection colours over it.
      RECT box{l.left + Width(dc, shown, e.start, a, tabs), y, l.left + Width(dc, shown, e.start, b, tabs),
               y + l.lineHeight};
      FillRect(dc, &box, GetSysColorBrush(COLOR_HIGHLIGHT));
      COLORREF ink = SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
      DrawRun(dc, shown, e.start, a, b, RECT{l.left, row.top, l.inner.right, row.bottom}, format, tabs);
      SetTextColor(dc, ink);
    }
    SelectClipRgn(dc, nullptr);
    DeleteObject(clip);
  }, EditFont(hwnd));
}

void PaintComboField(HWND hwnd, const std::string& text, const std::function<void(HDC, RECT)>& drawInner) {
  Paint(hwnd, [&](HDC dc, RECT r) {
    RECT field = r;
    Box(dc, field, IsWindowEnabled(hwnd) ? COLOR_WINDOW : COLOR_BTNFACE, 0);
    FrameRect(dc, &field, GetSysColorBrush(COLOR_BTNSHADOW));
    RECT button{field.right - 17, field.top + 1, field.right - 1, field.bottom - 1};
    Box(dc, button, COLOR_BTNFACE, 0);
    int cx = (button.left + button.right) / 2, cy = (button.top + button.bottom) / 2;
    POINT arrow[3] = {{cx - 4, cy - 2}, {cx + 4, cy - 2}, {cx, cy + 2}};
    SelectObject(dc, GetSysColorBrush(IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    SelectObject(dc, GetStockObject(NULL_PEN));
    Polygon(dc, arrow, 3);
    RECT inner{field.left + 2, field.top + 2, button.left - 1, field.bottom - 2};
    if (drawInner) {
      drawInner(dc, inner);
      return;
    }
    // A drop-down list with the focus shows its text selected, in a dotted
    // ring, as an owner-drawn one asks its owner to.
    if (GetFocus() == hwnd) {
      FillRect(dc, &inner, GetSysColorBrush(COLOR_HIGHLIGHT));
      SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
      DrawFocusRect(dc, &inner);
    }
    RECT label{inner.left + 2, inner.top, inner.right, inner.bottom};
    DrawTextA(dc, text.c_str(), -1, &label, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  });
}

}  // namespace platform::controls
