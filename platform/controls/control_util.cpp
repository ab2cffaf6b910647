// Helpers the control windows share.
#include "platform/controls/control_util.h"

#include <algorithm>

namespace platform::controls {

namespace {
// Groundwork for custom-drawn controls: scroll bar state, class registration, notifications to the
// parent, painting with system colours and an in-place label editor. Nearly all state lives on the
// window itself, in its style bits and in named properties, so the functions need only an HWND. A
// hidden scroll bar loses its style bit, and a property set beforehand lets later calls bring it
// back. Scroll messages pass through ScrolledTop, whose clamped row a control can hand back to
// SyncScrollBar. The label editor subclasses a standard edit and reports its end to the control
// through one registered message.
const char* WantedProperty(int bar) { return bar == SB_VERT ? "VennoraVScrollWanted" : "VennoraHScrollWanted"; }
DWORD BarStyle(int bar) { return bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL; }
}  // namespace

bool WantsScrollBar(HWND hwnd, int bar) {
  return (StyleOf(hwnd) & BarStyle(bar)) || GetPropA(hwnd, WantedProperty(bar));
}

// Only the presence of the property counts; the 1 is just a non-null value that GetPropA can tell
// from a missing one.
void AllowScrollBar(HWND hwnd, int bar) { SetPropA(hwnd, WantedProperty(bar), reinterpret_cast<HANDLE>(1)); }

void SyncScrollBar(HWND hwnd, int bar, int total, int page, int pos, bool keepShown) {
  // Hiding the bar takes the style away; the property remembers it was asked for.
  const DWORD style = BarStyle(bar);
  // The wish is recorded while the style is still there, before SetScrollInfo below can remove it.
  // A window with neither style nor property is left untouched.
  if (StyleOf(hwnd) & style) SetPropA(hwnd, WantedProperty(bar), reinterpret_cast<HANDLE>(1));
  else if (!GetPropA(hwnd, WantedProperty(bar))) return;
  SCROLLINFO now{sizeof now, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
  const bool shown = GetScrollInfo(hwnd, bar, &now) && (StyleOf(hwnd) & style);
  // The range is inclusive: 10 rows give 0..9, and with a page of 4 the last position is 9 - 4 + 1
  // = 6, the same total - page that ScrolledTop clamps to.
  int maxRow = std::max(total - 1, 0);
  const bool scrolls = total > page;
  // Visibility is compared too, since equal numbers alone would leave a bar hidden that keepShown
  // now asks for.
  if (now.nMin == 0 && now.nMax == maxRow && now.nPage == static_cast<UINT>(std::max(page, 0)) && now.nPos == pos &&
      shown == (scrolls || keepShown))
    return;
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS | (keepShown ? SIF_DISABLENOSCROLL : 0u), 0, maxRow,
                static_cast<UINT>(std::max(page, 0)), pos, 0};
  SetScrollInfo(hwnd, bar, &si, TRUE);
}

void SyncVScroll(HWND hwnd, int total, int page, int pos, bool keepShown) {
  SyncScrollBar(hwnd, SB_VERT, total, page, pos, keepShown);
}

int ThumbPos(HWND hwnd, WPARAM wParam, int bar) {
  // While the window's thumb is dragged its track position is the full one.
  SCROLLINFO si{sizeof si, SIF_TRACKPOS | SIF_POS, 0, 0, 0, 0, 0};
  // Track position and position differ only during a drag. Otherwise the message's own 16 bits are
  // used, which could not carry a large row: 70000 would arrive as 4464.
  if ((StyleOf(hwnd) & BarStyle(bar)) && GetScrollInfo(hwnd, bar, &si) &&
      si.nTrackPos != si.nPos)
    return si.nTrackPos;
  return HIWORD(static_cast<DWORD>(wParam));
}

long long ScrolledTop(HWND hwnd, WPARAM wParam, long long top, long long page, long long total, int bar,
                      long long step) {
  switch (LOWORD(static_cast<DWORD>(wParam))) {
    case SB_LINEUP: top -= step; break;
    case SB_LINEDOWN: top += step; break;
    case SB_PAGEUP: top -= page; break;
    case SB_PAGEDOWN: top += page; break;
    case SB_TOP: top = 0; break;
    // Deliberately past the end; the clamp below turns it into total - page.
    case SB_BOTTOM: top = total; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: top = ThumbPos(hwnd, wParam, bar); break;
    default: break;
  }
  // The lower bound is applied last, so content shorter than a page stays at 0: total 3 and page
  // 10 give -7, then 0.
  return std::max<long long>(0, std::min(top, total - page));
}

void RegisterControlClass(const char* name, WNDPROC proc, int background) {
  if (GetClassInfoA(nullptr, name, nullptr)) return;
  WNDCLASSA wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = proc;
  // Room for the pointer StateProc keeps at offset 0. It starts as zero, which StateProc takes as
  // no state yet.
  wc.cbWndExtra = sizeof(void*);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(background + 1));  // a system colour
  wc.lpszClassName = name;
  RegisterClassA(&wc);
}

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)); }

std::string WindowText(HWND hwnd) {
  int n = GetWindowTextLengthA(hwnd);
  // One extra character for the terminator GetWindowTextA writes; the resize below cuts the string
  // to what was really copied.
  std::string s(static_cast<size_t>(std::max(n, 0)) + 1, '\0');
  n = GetWindowTextA(hwnd, s.data(), n + 1);
  s.resize(static_cast<size_t>(std::max(n, 0)));
  return s;
}

void NotifyCommand(HWND hwnd, WORD code) {
  HWND parent = GetParent(hwnd);
  if (parent)
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(hwnd)), code),
                 reinterpret_cast<LPARAM>(hwnd));
}

// The header is filled in place and sent by address, so it may be the first member of a larger
// notification structure, and what the parent writes there is back with the caller on return.
// Without a parent the answer is 0.
LRESULT NotifyParent(HWND hwnd, UINT code, NMHDR* hdr) {
  hdr->hwndFrom = hwnd;
  hdr->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
  hdr->code = code;
  HWND parent = GetParent(hwnd);
  if (!parent) return 0;
  return SendMessageA(parent, WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr));
}

LRESULT NotifyParent(HWND hwnd, UINT code) {
  NMHDR hdr{};
  return NotifyParent(hwnd, code, &hdr);
}

HFONT DialogFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

int LineHeight() {
  static int height = 0;
  if (height == 0) {
    HDC dc = GetDC(nullptr);
    TEXTMETRICA tm{};
    HGDIOBJ old = dc ? SelectObject(dc, DialogFont()) : nullptr;
    if (dc && GetTextMetricsA(dc, &tm)) height = tm.tmHeight;
    if (dc) {
      SelectObject(dc, old);
      ReleaseDC(nullptr, dc);
    }
    // Fallback when no DC or metrics are available: Pt(10) is 13 pixels. Either result is cached
    // for the life of the process.
    if (height <= 0) height = Pt(10);
  }
  return height;
}

int TextWidth(HDC dc, const std::string& text) {
  SIZE size{};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  return size.cx;
}

void FillBox(HDC dc, RECT r, int sysColor) { FillRect(dc, &r, GetSysColorBrush(sysColor)); }

void FrameBox(HDC dc, RECT r, int sysColor) { FrameRect(dc, &r, GetSysColorBrush(sysColor)); }

void DrawLabel(HDC dc, const std::string& text, RECT r, UINT format) {
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, format | DT_NOPREFIX);
}

// The tick is scaled from size by integer division: at 13 it runs from (x+2, y+6) through (x+5,
// y+9) to (x+10, y+3). The indeterminate state gets the same tick on a grey box.
void DrawCheckBox(HDC dc, int x, int y, int size, UINT state, bool enabled) {
  RECT box{x, y, x + size, y + size};
  FillBox(dc, box, state == BST_INDETERMINATE || !enabled ? COLOR_BTNFACE : COLOR_WINDOW);
  FrameBox(dc, box, COLOR_BTNSHADOW);
  if (state == BST_UNCHECKED) return;
  HPEN pen = CreatePen(PS_SOLID, std::max(1, size / 7), GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
  HGDIOBJ old = SelectObject(dc, pen);
  int mid = y + size / 2;
  MoveToEx(dc, x + size / 5, mid, nullptr);
  LineTo(dc, x + size * 2 / 5, mid + size / 4);
  LineTo(dc, x + size * 4 / 5, mid - size / 4);
  SelectObject(dc, old);
  DeleteObject(pen);
}

void DrawArrow(HDC dc, RECT r, char direction, bool enabled) {
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  // A quarter of the shorter side, at least 2. In a 16 by 16 box a is 4, and 'd' gives (4,6),
  // (12,6) and (8,11).
  int a = std::max<int>(2, std::min<int>(r.right - r.left, r.bottom - r.top) / 4);
  POINT p[3];
  switch (direction) {
    case 'u':
      p[0] = {cx - a, cy + a / 2}, p[1] = {cx + a, cy + a / 2}, p[2] = {cx, cy - a / 2 - 1};
      break;
    case 'd':
      p[0] = {cx - a, cy - a / 2}, p[1] = {cx + a, cy - a / 2}, p[2] = {cx, cy + a / 2 + 1};
      break;
    case 'l':
      p[0] = {cx + a / 2, cy - a}, p[1] = {cx + a / 2, cy + a}, p[2] = {cx - a / 2 - 1, cy};
      break;
    default:
      p[0] = {cx - a / 2, cy - a}, p[1] = {cx - a / 2, cy + a}, p[2] = {cx + a / 2 + 1, cy};
      break;
  }
  // System colour brushes belong to the system, so this one is deselected below but not deleted.
  HBRUSH brush = GetSysColorBrush(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
  Polygon(dc, p, 3);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
}

namespace {

const char kOldProcProp[] = "VennoraLabelEditProc";

LRESULT LabelEditProc(HWND edit, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto old = reinterpret_cast<WNDPROC>(GetPropA(edit, kOldProcProp));
  HWND control = GetParent(edit);
  switch (msg) {
    case WM_GETDLGCODE:
      // Claims Enter and Escape for the edit, which a dialog's keyboard handling would otherwise
      // take.
      return 0x0004 | 0x0080;  // DLGC_WANTALLKEYS | DLGC_WANTCHARS
    case WM_KEYDOWN:
      if (wParam == VK_RETURN || wParam == VK_ESCAPE) {
        // The control may destroy the edit while handling this, so nothing touches the edit
        // afterwards.
        SendMessageA(control, LabelEditEndMessage(), wParam == VK_ESCAPE, reinterpret_cast<LPARAM>(edit));
        return 0;
      }
      break;
    case WM_CHAR:
      // The key press also yields a character message; it is swallowed so the edit does not beep.
      if (wParam == '\r' || wParam == 0x1B) return 0;
      break;
    case WM_KILLFOCUS: {
      // The standard procedure runs first because the end message may destroy the edit. Destroying
      // a focused edit can itself cause a focus loss, so the control must cope with a second end
      // message.
      LRESULT r = old ? CallWindowProcA(old, edit, msg, wParam, lParam) : 0;
      SendMessageA(control, LabelEditEndMessage(), FALSE, reinterpret_cast<LPARAM>(edit));
      return r;
    }
    case WM_NCDESTROY:
      // The old procedure was read on entry, so the last message still reaches it after the
      // property is gone.
      RemovePropA(edit, kOldProcProp);
      return old ? CallWindowProcA(old, edit, msg, wParam, lParam) : 0;
    default:
      break;
  }
  return old ? CallWindowProcA(old, edit, msg, wParam, lParam) : DefWindowProcA(edit, msg, wParam, lParam);
}

}  // namespace

UINT LabelEditEndMessage() {
  // The number is assigned at run time, so handlers must compare with if rather than a case label.
  static UINT msg = RegisterWindowMessageA("VennoraEndLabelEdit");
  return msg;
}

HWND MakeLabelEdit(HWND control, const std::string& text, RECT rect) {
  HWND edit = CreateWindowExA(0, "Edit", text.c_str(), WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL,
                              rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, control,
                              reinterpret_cast<HMENU>(static_cast<uintptr_t>(1)), nullptr, nullptr);
  if (!edit) return nullptr;
  SendMessageA(edit, EM_SETSEL, 0, -1);
  SendMessageA(edit, EM_LIMITTEXT, 259, 0);
  // The swap returns the edit's previous procedure, kept on the edit because LabelEditProc serves
  // every label edit and forwards through it.
  SetPropA(edit, kOldProcProp,
           reinterpret_cast<HANDLE>(SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LabelEditProc))));
  return edit;
}

}  // namespace platform::controls
