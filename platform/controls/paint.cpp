// How the basic controls look: plain desktop-style drawing through the
// device-context calls, done on WM_PAINT.
#include "platform/controls/paint.h"

#include <algorithm>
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

// Runs the drawing between BeginPaint and EndPaint with the dialog font and
// transparent text.
template <typename F>
void Paint(HWND hwnd, F draw) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(hwnd, &ps);
  if (dc) {
    HGDIOBJ oldFont = SelectObject(dc, DialogFont());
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
  });
}

void PaintButton(HWND hwnd, UINT check, bool pushed) {
  Paint(hwnd, [&](HDC dc, RECT r) {
    DWORD type = Style(hwnd) & BS_TYPEMASK;
    std::string t = TextOf(hwnd);
    if (type == BS_GROUPBOX) {
      RECT frame{r.left, r.top + 6, r.right, r.bottom};
      DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
      SIZE size{};
      GetTextExtentPoint32A(dc, t.c_str(), static_cast<int>(t.size()), &size);
      RECT label{r.left + 8, r.top, r.left + 12 + size.cx, r.top + 14};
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
      return;
    }
    Box(dc, r, COLOR_BTNFACE, pushed || (pushLike && check != BST_UNCHECKED) ? EDGE_SUNKEN : EDGE_RAISED);
    if (type == BS_DEFPUSHBUTTON) FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    DrawTextA(dc, t.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  });
}

void PaintEdit(HWND hwnd, const std::string& text, bool password) {
  Paint(hwnd, [&](HDC dc, RECT r) {
    bool readOnly = Style(hwnd) & ES_READONLY;
    Box(dc, r, readOnly || !IsWindowEnabled(hwnd) ? COLOR_BTNFACE : COLOR_WINDOW,
        (Style(hwnd) & WS_BORDER) ? EDGE_SUNKEN : 0);
    RECT inner{r.left + 3, r.top + 2, r.right - 3, r.bottom - 2};
    std::string shown = password ? std::string(text.size(), '*') : text;
    UINT format = (Style(hwnd) & ES_MULTILINE) ? DT_WORDBREAK : (DT_SINGLELINE | DT_VCENTER);
    DrawTextA(dc, shown.c_str(), -1, &inner, format | DT_NOPREFIX);
  });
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
    RECT label{inner.left + 2, inner.top, inner.right, inner.bottom};
    DrawTextA(dc, text.c_str(), -1, &label, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  });
}

}  // namespace platform::controls
