// The status-bar control "msctls_statusbar32" (toolbarctl.h).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/controls/toolbarctl.h"
#include "platform/core/mapwindow.h"
#include "platform/core/wingdi.h"

namespace {

// Draws a status bar made of text parts and answers the SB_ messages that set them up. StatusProc
// is the entry point: WM_NCCREATE hangs a StatusBar on the window, WM_NCDESTROY frees it, and the
// messages between read or change it. Changes to text, parts or mode only invalidate the window;
// Paint later gets each rectangle from PartRect, which also answers SB_GETRECT. Align handles
// placement apart from this, and its move brings WM_SIZE back into StatusProc.
constexpr int kMaxParts = 256;
constexpr int kBorderY = 2;    // above and below the parts
constexpr int kGap = 2;        // between parts
constexpr int kHeight = 20;    // the bar's height with the dialog font

struct Part {
  // Client x of the part's right edge; a negative value stretches the part to the right end of the
  // bar.
  int right = -1;
  std::string text;
  WORD type = 0;
};

struct StatusBar {
  // Holds at least one part at all times: it starts with one and SB_SETPARTS refuses a count below
  // 1, so parts[0] can be used without a check.
  std::vector<Part> parts{Part{}};
  Part simple;
  bool isSimple = false;
  int minHeight = 0;
  bool aligning = false;
};

StatusBar* StateOf(HWND hwnd) { return reinterpret_cast<StatusBar*>(GetWindowLongPtrA(hwnd, 0)); }
DWORD Style(HWND hwnd) { return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)); }

// Edges are absolute, so a part starts kGap after its left neighbour's edge. With edges 100, 200
// and -1 in a bar 300 wide, the parts span 0-100, 102-200 and 202-300. A part that follows a
// stretched one starts at the client's right edge and comes out empty, as std::max keeps right
// from falling below left.
RECT PartRect(HWND hwnd, const StatusBar& s, size_t i) {
  RECT c;
  GetClientRect(hwnd, &c);
  if (s.isSimple) return RECT{c.left, c.top + kBorderY, c.right, c.bottom};
  int left = i == 0 ? 0 : s.parts[i - 1].right + kGap;
  if (i > 0 && s.parts[i - 1].right < 0) left = c.right;
  int right = s.parts[i].right < 0 ? c.right : s.parts[i].right;
  return RECT{left, c.top + kBorderY, std::max(left, right), c.bottom};
}

// Draws a part's text: a tab centres what follows it, a second tab puts the
// rest on the right.
void DrawPartText(HDC dc, const std::string& text, RECT r) {
  InflateRect(&r, -3, 0);
  std::string parts[3];
  int k = 0;
  for (char ch : text) {
    // Only the first two tabs switch columns; a later one stays in the right-hand text.
    if (ch == '\t' && k < 2) {
      ++k;
    } else {
      parts[k] += ch;
    }
  }
  static const UINT kAlign[3] = {DT_LEFT, DT_CENTER, DT_RIGHT};
  for (int i = 0; i < 3; ++i)
    if (!parts[i].empty())
      DrawTextA(dc, parts[i].c_str(), -1, &r, kAlign[i] | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void PaintPart(HDC dc, const Part& p, RECT r) {
  if (!(p.type & SBT_NOBORDERS)) DrawEdge(dc, &r, (p.type & SBT_POPOUT) ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT);
  DrawPartText(dc, p.text, r);
}

void Paint(HWND hwnd, const StatusBar& s) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(hwnd, &ps);
  if (dc) {
    RECT c;
    GetClientRect(hwnd, &c);
    FillRect(dc, &c, GetSysColorBrush(COLOR_BTNFACE));
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    if (s.isSimple) {
      PaintPart(dc, s.simple, PartRect(hwnd, s, 0));
    } else {
      for (size_t i = 0; i < s.parts.size(); ++i) PaintPart(dc, s.parts[i], PartRect(hwnd, s, i));
    }
    if (Style(hwnd) & SBARS_SIZEGRIP) {
      HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
      HPEN dark = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
      for (int d = 3; d <= 11; d += 4) {
        SelectObject(dc, dark);
        MoveToEx(dc, c.right - d, c.bottom - 1, nullptr);
        LineTo(dc, c.right, c.bottom - d - 1);
        SelectObject(dc, light);
        MoveToEx(dc, c.right - d - 1, c.bottom - 1, nullptr);
        LineTo(dc, c.right, c.bottom - d - 2);
      }
      // The light pen is still selected after the loop, and GDI can't delete a pen that is
      // selected into a DC.
      SelectObject(dc, GetStockObject(BLACK_PEN));
      DeleteObject(light);
      DeleteObject(dark);
    }
    SelectObject(dc, oldFont);
  }
  EndPaint(hwnd, &ps);
}

void Redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, TRUE); }

// Without CCS_NOPARENTALIGN or CCS_NORESIZE the bar keeps itself along the
// bottom of its parent.
void Align(HWND hwnd, StatusBar& s) {
  DWORD style = Style(hwnd);
  HWND parent = GetParent(hwnd);
  // MoveWindow below sends WM_SIZE before it returns, and that handler calls Align again; aligning
  // ends the nested call here.
  if (!parent || (style & (CCS_NOPARENTALIGN | CCS_NORESIZE)) || s.aligning) return;
  RECT pr;
  GetClientRect(parent, &pr);
  const RECT now = RectInParent(hwnd);
  // A minimum height of 30 gives max(20, 34) = 34, so in a parent 300 high the bar's top lands at
  // 266.
  int h = std::max(kHeight, s.minHeight + 2 * kBorderY);
  if (now.left == 0 && now.top == pr.bottom - h && now.right == pr.right && now.bottom == pr.bottom) return;
  s.aligning = true;
  MoveWindow(hwnd, 0, pr.bottom - h, pr.right, h, TRUE);
  s.aligning = false;
}

Part* PartAt(StatusBar& s, WPARAM index) {
  if (index == SB_SIMPLEID) return &s.simple;
  return index < s.parts.size() ? &s.parts[index] : nullptr;
}

// Packs the length in the low word, capped at 65535 so it can't spill into the type in the high
// word.
LRESULT TextResult(const Part& p) {
  return MAKELONG(static_cast<WORD>(std::min<size_t>(p.text.size(), 0xFFFF)), p.type);
}

LRESULT StatusProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  StatusBar* s = StateOf(hwnd);
  switch (msg) {
    case WM_NCCREATE:
      SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(new StatusBar));
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_NCDESTROY:
      delete s;
      SetWindowLongPtrA(hwnd, 0, 0);
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    default:
      break;
  }
  // Windows sends some messages, such as WM_GETMINMAXINFO, before WM_NCCREATE has made the state;
  // they take the default path.
  if (!s) return DefWindowProcA(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_CREATE:
      if (auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam); cs && cs->lpszName) s->parts[0].text = cs->lpszName;
      Align(hwnd, *s);
      return 0;
    case WM_SIZE:
      Align(hwnd, *s);
      Redraw(hwnd);
      return 0;
    case WM_PAINT:
      Paint(hwnd, *s);
      return 0;
    case WM_ERASEBKGND:
      // Claims the erase as done, since Paint fills the whole client area itself.
      return 1;
    case WM_SETTEXT:
      s->parts[0].text = lParam ? reinterpret_cast<const char*>(lParam) : "";
      DefWindowProcA(hwnd, msg, wParam, lParam);
      Redraw(hwnd);
      return TRUE;
    case SB_SETPARTS: {
      int n = static_cast<int>(wParam);
      auto* edges = reinterpret_cast<const int*>(lParam);
      if (n <= 0 || n > kMaxParts || !edges) return FALSE;
      // Builds the new list beside the old one: parts that keep their index keep text and type,
      // extra ones start blank, and those past n are dropped.
      std::vector<Part> parts(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) {
        if (static_cast<size_t>(i) < s->parts.size()) parts[static_cast<size_t>(i)] = s->parts[static_cast<size_t>(i)];
        parts[static_cast<size_t>(i)].right = edges[i];
      }
      s->parts = std::move(parts);
      Redraw(hwnd);
      return TRUE;
    }
    case SB_GETPARTS: {
      auto* out = reinterpret_cast<int*>(lParam);
      // Writes at most wParam edges but returns the full count, so a caller can ask for the count
      // with a null pointer first.
      if (out)
        for (size_t i = 0; i < s->parts.size() && i < wParam; ++i) out[i] = s->parts[i].right;
      return static_cast<LRESULT>(s->parts.size());
    }
    case SB_SETTEXTA: {
      // The low byte picks the part and higher bits carry its border style: 0x0203 is part 3 with
      // SBT_POPOUT.
      Part* p = PartAt(*s, wParam & 0xFF);
      if (!p) return FALSE;
      p->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
      p->type = static_cast<WORD>(wParam & (SBT_NOBORDERS | SBT_POPOUT));
      Redraw(hwnd);
      return TRUE;
    }
    case SB_GETTEXTA: {
      Part* p = PartAt(*s, wParam);
      if (!p) return 0;
      // The buffer must hold the text and its terminator (SB_GETTEXTLENGTH + 1).
      if (auto* out = reinterpret_cast<char*>(lParam)) std::memcpy(out, p->text.c_str(), p->text.size() + 1);
      return TextResult(*p);
    }
    case SB_GETTEXTLENGTHA: {
      Part* p = PartAt(*s, wParam);
      return p ? TextResult(*p) : 0;
    }
    case SB_GETRECT: {
      auto* out = reinterpret_cast<RECT*>(lParam);
      if (!out || (!s->isSimple && wParam >= s->parts.size())) return FALSE;
      *out = PartRect(hwnd, *s, s->isSimple ? 0 : wParam);
      return TRUE;
    }
    case SB_GETBORDERS: {
      if (auto* out = reinterpret_cast<int*>(lParam)) {
        out[0] = 0;
        out[1] = kBorderY;
        out[2] = kGap;
      }
      return TRUE;
    }
    case SB_SETMINHEIGHT:
      s->minHeight = static_cast<int>(wParam);
      Align(hwnd, *s);
      return 0;
    case SB_SIMPLE:
      s->isSimple = wParam != 0;
      Redraw(hwnd);
      return 0;
    case SB_ISSIMPLE:
      return s->isSimple ? TRUE : FALSE;
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

namespace platform::barctl {

void RegisterStatusBarClass() {
  if (GetClassInfoA(nullptr, STATUSCLASSNAMEA, nullptr)) return;
  WNDCLASSA wc{};
  wc.lpfnWndProc = StatusProc;
  // Room for the StatusBar pointer that StateOf reads at offset 0.
  wc.cbWndExtra = sizeof(void*);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1));
  wc.lpszClassName = STATUSCLASSNAMEA;
  RegisterClassA(&wc);
}

}  // namespace platform::barctl
