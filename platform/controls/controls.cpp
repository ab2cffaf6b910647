// Static, button, edit, list box and combo box windows.
#include "platform/controls/controls.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/controls/commctrl.h"
#include "platform/controls/control_util.h"
#include "platform/controls/paint.h"
#include "platform/core/unicode.h"
#include "platform/core/winbase.h"
#include "platform/core/wingdi.h"

namespace {

// Each control keeps its state object behind the first extra bytes.
template <typename T>
T* StateOf(HWND hwnd) {
  return reinterpret_cast<T*>(GetWindowLongPtrA(hwnd, 0));
}

template <typename T>
T* MakeState(HWND hwnd) {
  auto* s = new T;
  SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(s));
  return s;
}

template <typename T>
void FreeState(HWND hwnd) {
  delete StateOf<T>(hwnd);
  SetWindowLongPtrA(hwnd, 0, 0);
}

void Notify(HWND hwnd, WORD code) {
  HWND parent = GetParent(hwnd);
  if (parent)
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(hwnd)), code),
                 reinterpret_cast<LPARAM>(hwnd));
}

DWORD Style(HWND hwnd) { return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)); }

LRESULT CopyOut(const std::string& text, WPARAM size, LPARAM buffer) {
  auto* buf = reinterpret_cast<char*>(buffer);
  if (!buf || size == 0) return 0;
  size_t n = std::min<size_t>(text.size(), size - 1);
  std::memcpy(buf, text.data(), n);
  buf[n] = 0;
  return static_cast<LRESULT>(n);
}

const char* TextArg(LPARAM lParam) { return lParam ? reinterpret_cast<const char*>(lParam) : ""; }

// Static.

// Asks the parent to draw an owner-drawn button or static.
void DrawByOwner(HWND hwnd, UINT type, UINT state) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(hwnd, &ps);
  if (dc) {
    DRAWITEMSTRUCT dis{};
    dis.CtlType = type;
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = state | (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED) | (GetFocus() == hwnd ? ODS_FOCUS : 0);
    dis.hwndItem = hwnd;
    dis.hDC = dc;
    GetClientRect(hwnd, &dis.rcItem);
    if (HWND parent = GetParent(hwnd)) SendMessageA(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
  }
  EndPaint(hwnd, &ps);
}

constexpr DWORD kStaticOwnerDraw = 0x000D;  // SS_OWNERDRAW

// A static keeps only the font it was given (WM_SETFONT), in its extra bytes.
LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_LBUTTONUP && (Style(hwnd) & SS_NOTIFY)) Notify(hwnd, 0);  // STN_CLICKED
  if (msg == WM_SETFONT) {
    SetWindowLongPtrA(hwnd, 0, static_cast<LONG_PTR>(wParam));
    if (LOWORD(static_cast<DWORD>(lParam))) InvalidateRect(hwnd, nullptr, TRUE);
    return 0;
  }
  if (msg == WM_GETFONT) return GetWindowLongPtrA(hwnd, 0);
  if (msg == WM_PAINT) {
    if ((Style(hwnd) & 0x1F) == kStaticOwnerDraw) DrawByOwner(hwnd, ODT_STATIC, 0);
    else platform::controls::PaintStatic(hwnd);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Buttons.

struct ButtonState {
  UINT check = BST_UNCHECKED;
  bool pushed = false;    // shows the pressed look
  bool tracking = false;  // a left press on it holds the mouse until the release
  bool spaceDown = false;  // Space went down on it and is not up yet
  HFONT font = nullptr;    // as given by WM_SETFONT (none: the dialog font)
};

DWORD ButtonType(HWND hwnd) { return Style(hwnd) & BS_TYPEMASK; }

bool Pressable(HWND hwnd) { return IsWindowEnabled(hwnd) && ButtonType(hwnd) != BS_GROUPBOX; }

// A group box lies above the controls inside it (it comes before them in the
// tab order). It fills its inside with the dialog's face, so that nothing it
// drew before (a frame of an older size, a longer title) stays, but leaves
// out every sibling it overlaps, shown or not, so that those stay in view. A
// sibling the box lies wholly in (a panel behind it) is covered.
void EraseGroupBox(HWND hwnd, HDC dc) {
  RECT box{};
  GetWindowRect(hwnd, &box);
  const int saved = SaveDC(dc);
  for (HWND sibling : platform::ChildWindows(GetParent(hwnd))) {
    RECT r{}, overlap{};
    if (sibling == hwnd || !GetWindowRect(sibling, &r) || !IntersectRect(&overlap, &r, &box)) continue;
    if (EqualRect(&overlap, &box)) continue;
    ExcludeClipRect(dc, overlap.left - box.left, overlap.top - box.top, overlap.right - box.left,
                    overlap.bottom - box.top);
  }
  RECT client{};
  GetClientRect(hwnd, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  RestoreDC(dc, saved);
}

void SetPushed(HWND hwnd, bool pushed) {
  auto* s = StateOf<ButtonState>(hwnd);
  if (s->pushed == pushed) return;
  s->pushed = pushed;
  InvalidateRect(hwnd, nullptr, TRUE);
}

bool OverButton(HWND hwnd, LPARAM lParam) {
  RECT r{};
  GetClientRect(hwnd, &r);
  POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

void UncheckGroupSiblings(HWND hwnd) {
  HWND parent = GetParent(hwnd);
  for (HWND c = GetNextDlgGroupItem(parent, hwnd, FALSE); c && c != hwnd; c = GetNextDlgGroupItem(parent, c, FALSE)) {
    char cls[16] = {};
    GetClassNameA(c, cls, sizeof cls);
    if (_stricmp(cls, "Button") == 0 && (Style(c) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
      SendMessageA(c, BM_SETCHECK, BST_UNCHECKED, 0);
  }
}

// A click: the automatic kinds change their check, then the parent hears BN_CLICKED.
void ClickButton(HWND hwnd) {
  if (!Pressable(hwnd)) return;
  auto* s = StateOf<ButtonState>(hwnd);
  s->pushed = false;
  switch (ButtonType(hwnd)) {
    case BS_AUTOCHECKBOX:
      s->check = s->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
      break;
    case BS_AUTO3STATE:
      s->check = (s->check + 1) % 3;
      break;
    case BS_AUTORADIOBUTTON:
      s->check = BST_CHECKED;
      UncheckGroupSiblings(hwnd);
      break;
    default:
      break;
  }
  Notify(hwnd, BN_CLICKED);
}

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCCREATE:
      MakeState<ButtonState>(hwnd);
      break;
    case WM_NCDESTROY:
      FreeState<ButtonState>(hwnd);
      break;
    case BM_GETCHECK:
      return StateOf<ButtonState>(hwnd)->check;
    case BM_SETCHECK: {
      DWORD type = ButtonType(hwnd);
      UINT v = static_cast<UINT>(wParam);
      if (v == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE) v = BST_CHECKED;
      if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_GROUPBOX) return 0;
      StateOf<ButtonState>(hwnd)->check = v;
      return 0;
    }
    case BM_GETSTATE: {
      auto* s = StateOf<ButtonState>(hwnd);
      return s->check | (s->pushed ? BST_PUSHED : 0);
    }
    case BM_SETSTATE:
      StateOf<ButtonState>(hwnd)->pushed = wParam != 0;
      return 0;
    case BM_SETSTYLE:
      SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>((Style(hwnd) & ~BS_TYPEMASK) | (wParam & BS_TYPEMASK)));
      return 0;
    case BM_CLICK:
      ClickButton(hwnd);
      return 0;
    case WM_SETFONT:
      StateOf<ButtonState>(hwnd)->font = reinterpret_cast<HFONT>(wParam);
      if (LOWORD(static_cast<DWORD>(lParam))) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(StateOf<ButtonState>(hwnd)->font);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // The press holds the mouse: the button looks pressed while the pointer
      // is over it, and the release there clicks.
      if (!Pressable(hwnd)) return 0;
      if (GetFocus() != hwnd) SetFocus(hwnd);
      if (!IsWindow(hwnd)) return 0;
      SetCapture(hwnd);
      StateOf<ButtonState>(hwnd)->tracking = true;
      SetPushed(hwnd, true);
      return 0;
    case WM_MOUSEMOVE:
      if (StateOf<ButtonState>(hwnd)->tracking) SetPushed(hwnd, OverButton(hwnd, lParam));
      return 0;
    case WM_LBUTTONUP: {
      // Only the release of a press that began on the button clicks, and only over it.
      if (!StateOf<ButtonState>(hwnd)->tracking) return 0;
      bool over = OverButton(hwnd, lParam);
      if (GetCapture() == hwnd) ReleaseCapture();  // WM_CAPTURECHANGED ends the tracking
      if (auto* s = StateOf<ButtonState>(hwnd); s->tracking) {
        s->tracking = false;
        SetPushed(hwnd, false);
      }
      if (over) ClickButton(hwnd);
      return 0;
    }
    case WM_CAPTURECHANGED:
      if (auto* s = StateOf<ButtonState>(hwnd); s->tracking) {
        s->tracking = false;
        SetPushed(hwnd, s->spaceDown);
      }
      return 0;
    case WM_ERASEBKGND:
      if (ButtonType(hwnd) == BS_GROUPBOX) {
        EraseGroupBox(hwnd, reinterpret_cast<HDC>(wParam));
        return 1;
      }
      break;
    case WM_NCHITTEST:
      // The controls inside a group box take the mouse, not the box.
      if (ButtonType(hwnd) == BS_GROUPBOX) return HTTRANSPARENT;
      break;
    case WM_GETDLGCODE:
      switch (ButtonType(hwnd)) {
        case BS_DEFPUSHBUTTON:
          return 0x0010;  // DLGC_DEFPUSHBUTTON
        case BS_PUSHBUTTON:
        case BS_OWNERDRAW:
          return 0x0020;  // DLGC_UNDEFPUSHBUTTON
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
          return 0x0040 | 0x2000;  // DLGC_RADIOBUTTON | DLGC_BUTTON
        case BS_GROUPBOX:
          return 0x0100;  // DLGC_STATIC
        default:
          return 0x2000;  // DLGC_BUTTON
      }
    case WM_KEYDOWN:
      // Space presses the button; its release clicks.
      if (wParam == VK_SPACE && Pressable(hwnd)) {
        StateOf<ButtonState>(hwnd)->spaceDown = true;
        SetPushed(hwnd, true);
      }
      return 0;
    case WM_KEYUP:
      if (auto* s = StateOf<ButtonState>(hwnd); wParam == VK_SPACE && s->spaceDown) {
        s->spaceDown = false;
        SetPushed(hwnd, false);
        ClickButton(hwnd);
      }
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      InvalidateRect(hwnd, nullptr, TRUE);
      if (msg == WM_KILLFOCUS) {
        auto* s = StateOf<ButtonState>(hwnd);
        s->spaceDown = false;
        if (s->tracking && GetCapture() == hwnd) ReleaseCapture();
        s->tracking = false;
        s->pushed = false;
      }
      return 0;
    case WM_PAINT: {
      auto* s = StateOf<ButtonState>(hwnd);
      if (ButtonType(hwnd) == BS_OWNERDRAW) DrawByOwner(hwnd, ODT_BUTTON, s->pushed ? ODS_SELECTED : 0);
      else platform::controls::PaintButton(hwnd, s->check, s->pushed);
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Edits.

struct EditState {
  std::string text;
  size_t selStart = 0, selEnd = 0;  // the anchor and the caret
  size_t limit = 0x7FFFFFFE;
  bool modified = false;
  HFONT font = nullptr;  // as given by WM_SETFONT (none: the dialog font)
  std::vector<int> tabStops;
  // One level of undo, as on the desktop: the text and selection before the
  // last change (a run of typing counts as one); undoing again redoes.
  std::string undoText;
  size_t undoStart = 0, undoEnd = 0;
  bool canUndo = false;
  bool typing = false;  // the last change was typing, and the caret has not moved since
  size_t first = 0;     // a single-line edit's first visible character
  size_t top = 0;       // a multi-line edit's first row in view
  int scrollX = 0;      // how far a multi-line edit that does not wrap is scrolled sideways
  POINT dragAt{};       // where a drag's pointer is, while it is past an edge
  // A multi-line edit that scrolls sideways: its widest line's width (-1 when
  // the text changed since), and the widths of its lines as last measured,
  // by their text.
  int widest = -1;
  std::unordered_map<std::string, int> lineWidths;
  // A character typed as several bytes of UTF-8 (one WM_CHAR each) goes in
  // whole once its last byte came.
  std::string typedBytes;
};

// How a change may be undone.
enum class UndoAs { kStep, kTyping, kNever };

std::vector<size_t> LineStarts(const std::string& t) {
  std::vector<size_t> starts{0};
  for (size_t i = 0; i + 1 < t.size(); ++i)
    if (t[i] == '\r' && t[i + 1] == '\n') starts.push_back(i + 2);
  return starts;
}

size_t LineEnd(const std::string& t, size_t start) {
  size_t p = t.find("\r\n", start);
  return p == std::string::npos ? t.size() : p;
}

// True when the byte at `at` continues a UTF-8 character begun before it.
bool Continues(const std::string& t, size_t at) {
  return at < t.size() && (static_cast<unsigned char>(t[at]) & 0xC0) == 0x80;
}

// The start of the character before `at`, and the end of the one at `at`,
// a line break counting as one.
size_t CharBefore(const std::string& t, size_t at) {
  if (at >= 2 && t.compare(at - 2, 2, "\r\n") == 0) return at - 2;
  if (at == 0) return 0;
  do --at;
  while (at > 0 && Continues(t, at));
  return at;
}

size_t CharAfter(const std::string& t, size_t at) {
  if (t.compare(at, 2, "\r\n") == 0) return at + 2;
  if (at >= t.size()) return t.size();
  do ++at;
  while (Continues(t, at));
  return at;
}

// A single-line edit scrolls sideways to keep the caret in view: a caret
// past the right edge brings it a third of the width from the edge (or just
// inside it, step by step, when a drag goes past the edge).
void ScrollSideways(HWND hwnd, EditState* s, bool justInside = false) {
  if (Style(hwnd) & ES_MULTILINE) return;
  size_t caret = std::min(s->selEnd, s->text.size());
  s->first = std::min(s->first, s->text.size());
  if (caret < s->first) {
    s->first = caret;
    return;
  }
  RECT r;
  GetClientRect(hwnd, &r);
  int room = std::max(1, static_cast<int>(r.right - r.left) - 6);
  bool password = (Style(hwnd) & ES_PASSWORD) != 0;
  auto width = [&](size_t a, size_t b) {
    return platform::controls::EditTextWidth(hwnd, password ? std::string(b - a, '*') : s->text.substr(a, b - a));
  };
  if (width(s->first, caret) <= room) return;
  const int keep = justInside ? room : room * 2 / 3;
  while (s->first < caret && width(s->first, caret) > keep) ++s->first;
  while (Continues(s->text, s->first)) ++s->first;
}

constexpr DWORD kNoHideSel = 0x0100;  // ES_NOHIDESEL

// The text from the first character in view, as the edit draws it.
std::string ShownText(HWND hwnd, const EditState* s) {
  size_t n = s->text.size() - std::min(s->first, s->text.size());
  return (Style(hwnd) & ES_PASSWORD) ? std::string(n, '*') : s->text.substr(s->text.size() - n);
}

// A character's place in the shown text (one scrolled out of view on the
// left counts as the first shown).
size_t ShownAt(const EditState* s, size_t at) { return at > s->first ? at - s->first : 0; }

platform::controls::EditLayout Layout(HWND hwnd, const EditState* s) {
  return platform::controls::LayoutEdit(hwnd, ShownText(hwnd, s), s->top, s->scrollX);
}

// Puts the caret, when this edit has it, where the selection ends.
void PlaceCaret(HWND hwnd, const EditState* s) {
  if (platform::CaretOwner() != hwnd) return;
  std::string shown = ShownText(hwnd, s);
  auto layout = platform::controls::LayoutEdit(hwnd, shown, s->top, s->scrollX);
  POINT p = platform::controls::EditCaretPoint(hwnd, layout, shown, ShownAt(s, std::min(s->selEnd, s->text.size())));
  SetCaretPos(p.x, p.y);
}

// A multi-line edit shows its rows from `top` on, never leaving room below
// the last row when there is more above; the window scroll bar follows. True
// when the rows in view changed.
bool SetTop(HWND hwnd, EditState* s, const platform::controls::EditLayout& l, long long top) {
  const long long rows = static_cast<long long>(l.rows.size()), page = static_cast<long long>(l.Page());
  top = std::clamp<long long>(top, 0, std::max<long long>(0, rows - page));
  bool moved = static_cast<size_t>(top) != s->top;
  s->top = static_cast<size_t>(top);
  platform::controls::SyncVScroll(hwnd, static_cast<int>(rows), static_cast<int>(page), static_cast<int>(top), true);
  return moved;
}

// A multi-line edit scrolls up or down to keep the caret's row in view.
void ScrollVertically(HWND hwnd, EditState* s) {
  if (!(Style(hwnd) & ES_MULTILINE)) return;
  auto l = Layout(hwnd, s);
  const size_t row = l.RowOf(std::min(s->selEnd, s->text.size())), page = l.Page();
  size_t top = s->top;
  if (row < top) top = row;
  else if (row >= top + page) top = row - page + 1;
  if (SetTop(hwnd, s, l, static_cast<long long>(top))) InvalidateRect(hwnd, nullptr, FALSE);
}

// A multi-line edit with ES_AUTOHSCROLL or a horizontal scroll bar does not
// wrap its lines: it scrolls sideways.
bool Sideways(HWND hwnd) {
  DWORD style = Style(hwnd);
  return (style & ES_MULTILINE) && (style & (ES_AUTOHSCROLL | WS_HSCROLL));
}

// The width a multi-line edit's text shows in.
int TextRoom(HWND hwnd) {
  const auto l = platform::controls::LayoutEdit(hwnd, "");
  return std::max<int>(1, l.inner.right - l.inner.left);
}

// The widest line of an edit that scrolls sideways (each of its rows is a
// line). Only lines not measured before are measured; the widths kept are
// those of the lines there are now.
int WidestLine(HWND hwnd, EditState* s) {
  const std::string shown = ShownText(hwnd, s);
  std::unordered_map<std::string, int> now;
  int widest = 0;
  for (size_t at = 0;;) {
    const size_t end = shown.find("\r\n", at);
    std::string line = shown.substr(at, (end == std::string::npos ? shown.size() : end) - at);
    auto known = s->lineWidths.find(line);
    const int width = known != s->lineWidths.end() ? known->second : platform::controls::EditTextWidth(hwnd, line);
    widest = std::max(widest, width);
    now.emplace(std::move(line), width);
    if (end == std::string::npos) break;
    at = end + 2;
  }
  s->lineWidths = std::move(now);
  return widest;
}

// The horizontal scroll bar of an edit that scrolls sideways spans its widest
// row (and the caret after it), in pixels; its page is the width the text
// shows in. The widest row is measured again only after the text changed.
void SyncHScroll(HWND hwnd, EditState* s) {
  if (!Sideways(hwnd) || !platform::controls::WantsScrollBar(hwnd, SB_HORZ)) return;
  if (s->widest < 0) s->widest = WidestLine(hwnd, s);
  // Scrolled past the widest row (the caret kept a third of the width from
  // the edge), the bar spans what shows.
  const int room = TextRoom(hwnd);
  platform::controls::SyncScrollBar(hwnd, SB_HORZ, std::max(s->widest + 1, s->scrollX + room), room, s->scrollX, true);
}

// Scrolls a multi-line edit sideways to x; its bar follows.
void SetScrollX(HWND hwnd, EditState* s, int x) {
  if (x != s->scrollX) {
    s->scrollX = x;
    InvalidateRect(hwnd, nullptr, FALSE);
  }
  SyncHScroll(hwnd, s);
}

// A multi-line edit that does not wrap its lines scrolls sideways to keep
// the caret in view, by the same rule as a single line's.
void ScrollRowSideways(HWND hwnd, EditState* s, bool justInside) {
  if (!(Style(hwnd) & ES_MULTILINE)) return;
  int scrollX = 0;
  if (Sideways(hwnd)) {
    std::string shown = ShownText(hwnd, s);
    auto l = platform::controls::LayoutEdit(hwnd, shown, s->top, s->scrollX);
    const int x = platform::controls::EditCaretPoint(hwnd, l, shown, std::min(s->selEnd, s->text.size())).x - l.left;
    const int room = std::max<int>(1, l.inner.right - l.inner.left - 1);
    scrollX = s->scrollX;
    if (x < scrollX) scrollX = justInside ? x : std::max(0, x - room / 3);
    else if (x > scrollX + room) scrollX = x - (justInside ? room : room * 2 / 3);
  }
  SetScrollX(hwnd, s, scrollX);
}

void ScrollToCaret(HWND hwnd, EditState* s, bool justInside = false) {
  ScrollSideways(hwnd, s, justInside);
  ScrollRowSideways(hwnd, s, justInside);
  ScrollVertically(hwnd, s);
  PlaceCaret(hwnd, s);
}

// Scrolling a multi-line edit by its scroll bar or the wheel: the parent
// hears EN_VSCROLL first; the caret stays where it is in the text.
void UserScroll(HWND hwnd, EditState* s, long long top) {
  Notify(hwnd, EN_VSCROLL);
  if (SetTop(hwnd, s, Layout(hwnd, s), top)) {
    PlaceCaret(hwnd, s);
    InvalidateRect(hwnd, nullptr, FALSE);
  }
}

// The character of the text under a client point.
size_t EditTextAt(HWND hwnd, const EditState* s, POINT p) {
  std::string shown = ShownText(hwnd, s);
  size_t at = s->first + platform::controls::EditCharAt(hwnd, platform::controls::LayoutEdit(hwnd, shown, s->top, s->scrollX), shown, p);
  return std::min(at, s->text.size());
}

constexpr UINT_PTR kDragTimer = 1;

// Where a drag's pointer puts the caret: at the character under it, or, past
// an edge of the text, one character (a single line) or one row (several)
// beyond what shows there; a timer repeats that step while the pointer stays
// there, so the text keeps scrolling.
void DragTo(HWND hwnd, EditState* s, POINT p) {
  std::string shown = ShownText(hwnd, s);
  auto l = platform::controls::LayoutEdit(hwnd, shown, s->top, s->scrollX);
  const std::string& t = s->text;
  size_t at;
  bool past = true;
  if (Style(hwnd) & ES_MULTILINE) {
    if (p.y < l.inner.top || p.y >= l.inner.bottom) {
      long long row = p.y < l.inner.top ? static_cast<long long>(s->top) - 1 : static_cast<long long>(s->top + l.Page());
      row = std::clamp<long long>(row, 0, static_cast<long long>(l.rows.size()) - 1);
      at = platform::controls::EditCharAt(hwnd, l, shown, POINT{p.x, l.top + static_cast<int>(row) * l.lineHeight});
    } else {
      past = false;
      at = EditTextAt(hwnd, s, p);
    }
  } else if (p.x < l.inner.left) {
    at = s->first;
    if (at > 0)
      do --at;
      while (at > 0 && Continues(t, at));
  } else if (p.x >= l.inner.right) {
    at = EditTextAt(hwnd, s, POINT{l.inner.right, p.y});
    if (at < t.size())
      do ++at;
      while (Continues(t, at));
  } else {
    past = false;
    at = EditTextAt(hwnd, s, p);
  }
  s->selEnd = std::min(at, t.size());
  s->dragAt = p;
  if (past) SetTimer(hwnd, kDragTimer, 50, nullptr);
  else KillTimer(hwnd, kDragTimer);
}

// What a double click selects around a character: the word (letters,
// digits, underscores), the spaces or the other marks it belongs to.
// What a character is to the word keys and double clicks: 0 a space, 1 a
// word's (letters, digits, underscores), 2 another mark, 3 a line break.
int CharKind(const std::string& t, size_t i) {
  auto c = static_cast<unsigned char>(t[i]);
  if (c == '\r' || c == '\n') return 3;
  if (c == ' ' || c == '\t') return 0;
  return std::isalnum(c) || c == '_' || c >= 0x80 ? 1 : 2;
}

// Ctrl+Right: the start of the next word (past the rest of this one and the
// spaces after it); a line break is a stop of its own.
size_t NextWordStart(const std::string& t, size_t at) {
  if (at >= t.size()) return t.size();
  if (CharKind(t, at) == 3) return CharAfter(t, at);
  const int k = CharKind(t, at);
  if (k != 0)
    while (at < t.size() && CharKind(t, at) == k) ++at;
  while (at < t.size() && CharKind(t, at) == 0) ++at;
  return at;
}

// Ctrl+Left: the start of this word, or of the one before.
size_t WordStartBefore(const std::string& t, size_t at) {
  while (at > 0 && CharKind(t, at - 1) == 0) --at;
  if (at == 0) return 0;
  if (CharKind(t, at - 1) == 3) return CharBefore(t, at);
  const int k = CharKind(t, at - 1);
  while (at > 0 && CharKind(t, at - 1) == k) --at;
  return at;
}

std::pair<size_t, size_t> WordAround(const std::string& t, size_t at) {
  auto kind = [&](size_t i) { return CharKind(t, i); };
  if (at > 0 && (at == t.size() || kind(at) == 3)) --at;  // at a line's end: what ends it
  if (at >= t.size() || kind(at) == 3) return {at, at};
  const int k = kind(at);
  size_t a = at, b = at;
  while (a > 0 && kind(a - 1) == k) --a;
  while (b < t.size() && kind(b) == k) ++b;
  return {a, b};
}

void SaveUndo(EditState* s) {
  s->undoText = s->text;
  s->undoStart = s->selStart;
  s->undoEnd = s->selEnd;
  s->canUndo = true;
}

void ReplaceSelection(HWND hwnd, EditState* s, std::string in, bool byUser, UndoAs undo = UndoAs::kStep) {
  if (undo == UndoAs::kNever) {
    s->canUndo = false;
    s->typing = false;
  } else if (undo == UndoAs::kStep || !s->typing) {
    SaveUndo(s);
    s->typing = undo == UndoAs::kTyping;
  }
  DWORD style = Style(hwnd);
  if (!(style & ES_MULTILINE)) {
    size_t cut = in.find_first_of("\r\n");
    if (cut != std::string::npos) in.resize(cut);
  }
  if (style & ES_UPPERCASE)
    for (auto& c : in) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (style & ES_LOWERCASE)
    for (auto& c : in) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  size_t a = std::min(s->selStart, s->selEnd), b = std::max(s->selStart, s->selEnd);
  size_t room = s->limit > s->text.size() - (b - a) ? s->limit - (s->text.size() - (b - a)) : 0;
  bool cut = in.size() > room;
  if (cut) {
    // Only whole characters go in.
    in.resize(platform::Utf8CutLength(in, room));
  }
  s->text.replace(a, b - a, in);
  s->widest = -1;
  s->selStart = s->selEnd = a + in.size();
  s->modified = true;
  ScrollToCaret(hwnd, s);
  InvalidateRect(hwnd, nullptr, TRUE);
  if (cut && byUser) Notify(hwnd, EN_MAXTEXT);
  Notify(hwnd, EN_UPDATE);
  Notify(hwnd, EN_CHANGE);
}

// The caret keys: arrows, Home, End and Delete; Shift extends the selection.
bool Undo(HWND hwnd, EditState* s) {
  if (!s->canUndo) return false;
  std::swap(s->text, s->undoText);
  s->widest = -1;
  std::swap(s->selStart, s->undoStart);
  std::swap(s->selEnd, s->undoEnd);
  s->selStart = std::min(s->selStart, s->text.size());
  s->selEnd = std::min(s->selEnd, s->text.size());
  s->typing = false;
  s->modified = true;
  ScrollToCaret(hwnd, s);
  InvalidateRect(hwnd, nullptr, TRUE);
  Notify(hwnd, EN_UPDATE);
  Notify(hwnd, EN_CHANGE);
  return true;
}

void EditKey(HWND hwnd, EditState* s, WPARAM vk) {
  if (vk != VK_DELETE && vk != VK_SHIFT && vk != VK_CONTROL) s->typing = false;
  const std::string& t = s->text;
  size_t caret = s->selEnd;
  auto starts = LineStarts(t);
  size_t line = static_cast<size_t>(std::upper_bound(starts.begin(), starts.end(), caret) - starts.begin() - 1);
  auto moveTo = [&](size_t to) {
    s->selEnd = to;
    if (!platform::controls::ShiftDown()) s->selStart = to;
  };
  switch (vk) {
    case VK_LEFT:
      if (platform::controls::CtrlDown()) moveTo(WordStartBefore(t, caret));
      else if (!platform::controls::ShiftDown() && s->selStart != s->selEnd) moveTo(std::min(s->selStart, s->selEnd));
      else moveTo(CharBefore(t, caret));
      break;
    case VK_RIGHT:
      if (platform::controls::CtrlDown()) moveTo(NextWordStart(t, caret));
      else if (!platform::controls::ShiftDown() && s->selStart != s->selEnd) moveTo(std::max(s->selStart, s->selEnd));
      else moveTo(CharAfter(t, caret));
      break;
    case VK_HOME:
      // Ctrl+Home and Ctrl+End: the start and the end of the whole text.
      moveTo(platform::controls::CtrlDown() ? 0 : starts[line]);
      break;
    case VK_END:
      moveTo(platform::controls::CtrlDown() ? t.size() : LineEnd(t, starts[line]));
      break;
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT: {
      // A row up or down, or a page (the rows in view scroll with it), to
      // the character nearest the caret's place across.
      if (!(Style(hwnd) & ES_MULTILINE)) break;
      std::string shown = ShownText(hwnd, s);
      auto l = platform::controls::LayoutEdit(hwnd, shown, s->top, s->scrollX);
      const bool page = vk == VK_PRIOR || vk == VK_NEXT, up = vk == VK_UP || vk == VK_PRIOR;
      const long long step = (page ? static_cast<long long>(l.Page()) : 1) * (up ? -1 : 1);
      const long long row = static_cast<long long>(l.RowOf(caret));
      const long long to = std::clamp<long long>(row + step, 0, static_cast<long long>(l.rows.size()) - 1);
      POINT p = platform::controls::EditCaretPoint(hwnd, l, shown, caret);
      if (page && SetTop(hwnd, s, l, static_cast<long long>(s->top) + step)) {
        l = platform::controls::LayoutEdit(hwnd, shown, s->top, s->scrollX);
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      if (to != row) moveTo(platform::controls::EditCharAt(hwnd, l, shown, POINT{p.x, l.top + static_cast<int>(to) * l.lineHeight}));
      break;
    }
    case VK_DELETE:
      if (Style(hwnd) & ES_READONLY) break;
      if (s->selStart == s->selEnd) {
        if (caret >= t.size()) break;
        s->selEnd = CharAfter(t, caret);
      }
      ReplaceSelection(hwnd, s, "", true);
      break;
    default:
      break;
  }
  ScrollToCaret(hwnd, s);
  InvalidateRect(hwnd, nullptr, FALSE);
}

LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* s = StateOf<EditState>(hwnd);
  switch (msg) {
    case WM_NCCREATE: {
      s = MakeState<EditState>(hwnd);
      auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) s->text = cs->lpszName;
      return TRUE;
    }
    case WM_NCDESTROY:
      FreeState<EditState>(hwnd);
      return 0;
    case WM_SETTEXT:
      s->text = TextArg(lParam);
      s->widest = -1;
      s->selStart = s->selEnd = 0;
      s->modified = false;
      s->canUndo = s->typing = false;
      s->first = 0;
      s->scrollX = 0;
      if (Style(hwnd) & ES_MULTILINE) SetTop(hwnd, s, Layout(hwnd, s), 0);
      SyncHScroll(hwnd, s);
      PlaceCaret(hwnd, s);
      InvalidateRect(hwnd, nullptr, TRUE);
      Notify(hwnd, EN_UPDATE);
      Notify(hwnd, EN_CHANGE);
      return TRUE;
    case WM_GETTEXT:
      return CopyOut(s->text, wParam, lParam);
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(s->text.size());
    case EM_GETSEL: {
      auto a = static_cast<DWORD>(std::min(s->selStart, s->selEnd)), b = static_cast<DWORD>(std::max(s->selStart, s->selEnd));
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = a;
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = b;
      return MAKELONG(static_cast<WORD>(std::min<DWORD>(a, 0xFFFF)), static_cast<WORD>(std::min<DWORD>(b, 0xFFFF)));
    }
    case EM_SETSEL: {
      auto clamp = [&](LONG_PTR v) { return v < 0 ? s->text.size() : std::min<size_t>(static_cast<size_t>(v), s->text.size()); };
      if (static_cast<LONG>(wParam) == -1) {
        s->selEnd = s->selStart;  // remove the selection
      } else {
        s->selStart = clamp(static_cast<LONG>(wParam));
        s->selEnd = clamp(static_cast<LONG>(lParam));
      }
      s->typing = false;
      ScrollToCaret(hwnd, s);
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    }
    case EM_REPLACESEL:
      // wParam: whether the replacement can be undone.
      ReplaceSelection(hwnd, s, TextArg(lParam), false, wParam ? UndoAs::kStep : UndoAs::kNever);
      return 0;
    case EM_UNDO:
    case WM_UNDO:
      return Undo(hwnd, s) ? TRUE : FALSE;
    case EM_EMPTYUNDOBUFFER:
      s->canUndo = s->typing = false;
      s->undoText.clear();
      return 0;
    case EM_LINESCROLL:
      // Up or down by rows in a multi-line edit, sideways by characters in a
      // single-line one.
      if (Style(hwnd) & ES_MULTILINE) {
        if (SetTop(hwnd, s, Layout(hwnd, s), static_cast<long long>(s->top) + static_cast<int>(lParam))) {
          PlaceCaret(hwnd, s);
          InvalidateRect(hwnd, nullptr, FALSE);
        }
      } else {
        long long to = static_cast<long long>(s->first) + static_cast<int>(wParam);
        s->first = static_cast<size_t>(std::clamp<long long>(to, 0, static_cast<long long>(s->text.size())));
        PlaceCaret(hwnd, s);
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return TRUE;
    case EM_LIMITTEXT:
      s->limit = wParam ? static_cast<size_t>(wParam) : 0x7FFFFFFE;
      return 0;
    case EM_GETLIMITTEXT:
      return static_cast<LRESULT>(s->limit);
    case EM_GETMODIFY:
      return s->modified;
    case EM_SETMODIFY:
      s->modified = wParam != 0;
      return 0;
    case EM_SETREADONLY:
      SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(wParam ? (Style(hwnd) | ES_READONLY) : (Style(hwnd) & ~ES_READONLY)));
      return TRUE;
    case EM_CANUNDO:
      return s->canUndo ? TRUE : FALSE;
    case EM_GETLINECOUNT:
      return static_cast<LRESULT>(LineStarts(s->text).size());
    case EM_GETFIRSTVISIBLELINE: {
      // A single-line edit answers its first visible character; a multi-line
      // one the line (as EM_LINEINDEX counts them) of its top row.
      if (!(Style(hwnd) & ES_MULTILINE)) return static_cast<LRESULT>(s->first);
      auto l = Layout(hwnd, s);
      size_t at = s->top < l.rows.size() ? l.rows[s->top].start : 0;
      auto starts = LineStarts(s->text);
      return std::upper_bound(starts.begin(), starts.end(), at) - starts.begin() - 1;
    }
    case EM_LINEINDEX: {
      auto starts = LineStarts(s->text);
      LONG line = static_cast<LONG>(wParam);
      if (line == -1) {
        size_t caret = s->selEnd;
        line = static_cast<LONG>(std::upper_bound(starts.begin(), starts.end(), caret) - starts.begin() - 1);
      }
      return line >= 0 && static_cast<size_t>(line) < starts.size() ? static_cast<LRESULT>(starts[static_cast<size_t>(line)]) : -1;
    }
    case EM_LINEFROMCHAR: {
      auto starts = LineStarts(s->text);
      size_t at = static_cast<LONG>(wParam) < 0 ? s->selStart : static_cast<size_t>(wParam);
      return std::upper_bound(starts.begin(), starts.end(), at) - starts.begin() - 1;
    }
    case EM_LINELENGTH: {
      auto starts = LineStarts(s->text);
      size_t at = static_cast<LONG>(wParam) < 0 ? s->selStart : std::min<size_t>(static_cast<size_t>(wParam), s->text.size());
      size_t line = static_cast<size_t>(std::upper_bound(starts.begin(), starts.end(), at) - starts.begin() - 1);
      return static_cast<LRESULT>(LineEnd(s->text, starts[line]) - starts[line]);
    }
    case EM_GETLINE: {
      // The buffer's first WORD gives its size; the line is not terminated.
      auto starts = LineStarts(s->text);
      auto* buf = reinterpret_cast<char*>(lParam);
      if (!buf || wParam >= starts.size()) return 0;
      WORD size = 0;
      std::memcpy(&size, buf, sizeof size);
      size_t a = starts[wParam], n = std::min<size_t>(LineEnd(s->text, a) - a, size);
      std::memcpy(buf, s->text.data() + a, n);
      return static_cast<LRESULT>(n);
    }
    case WM_CHAR: {
      char c = static_cast<char>(wParam);
      if (c == 0x01) {  // Ctrl+A selects all the text, the caret at its end
        SendMessageA(hwnd, EM_SETSEL, 0, -1);
        return 0;
      }
      // Ctrl+C, Ctrl+X and Ctrl+V: the clipboard (a read-only box still copies).
      if (c == 0x03 || c == 0x18 || c == 0x16) {
        SendMessageA(hwnd, c == 0x03 ? WM_COPY : c == 0x18 ? WM_CUT : WM_PASTE, 0, 0);
        return 0;
      }
      if (Style(hwnd) & ES_READONLY) return 0;
      const auto byte = static_cast<unsigned char>(c);
      if (byte >= 0x80) {
        // A byte of a UTF-8 character: kept until the character is whole.
        if (Style(hwnd) & ES_NUMBER) {
          if (byte >= 0xC0) MessageBeep(0);
          return 0;
        }
        if (byte >= 0xC0) s->typedBytes.assign(1, c);
        else if (!s->typedBytes.empty()) s->typedBytes.push_back(c);
        if (s->typedBytes.empty() ||
            s->typedBytes.size() < platform::Utf8SequenceLength(static_cast<unsigned char>(s->typedBytes[0])))
          return 0;
        std::string whole = std::move(s->typedBytes);
        s->typedBytes.clear();
        ReplaceSelection(hwnd, s, whole, true, UndoAs::kTyping);
        return 0;
      }
      s->typedBytes.clear();
      if (c == 0x1A) {  // Ctrl+Z
        Undo(hwnd, s);
      } else if (c == '\b') {
        if (s->selStart == s->selEnd && s->selStart > 0) s->selStart = CharBefore(s->text, s->selStart);
        ReplaceSelection(hwnd, s, "", true);
      } else if (c == '\r') {
        if ((Style(hwnd) & ES_MULTILINE)) ReplaceSelection(hwnd, s, "\r\n", true);
      } else if (byte >= 0x20 || c == '\t') {
        if ((Style(hwnd) & ES_NUMBER) && !std::isdigit(static_cast<unsigned char>(c))) {
          MessageBeep(0);
          return 0;
        }
        ReplaceSelection(hwnd, s, std::string(1, c), true, UndoAs::kTyping);
      }
      return 0;
    }
    case WM_KEYDOWN: {
      // The clipboard keys of old: Shift+Delete cuts the selection,
      // Ctrl+Insert copies it and Shift+Insert pastes.
      const bool shift = platform::controls::ShiftDown(), ctrl = platform::controls::CtrlDown();
      if (wParam == VK_DELETE && shift && !ctrl && s->selStart != s->selEnd) {
        SendMessageA(hwnd, WM_CUT, 0, 0);
        return 0;
      }
      if (wParam == VK_INSERT && ctrl != shift) {
        SendMessageA(hwnd, ctrl ? WM_COPY : WM_PASTE, 0, 0);
        return 0;
      }
      EditKey(hwnd, s, wParam);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE: {
      // A click puts the caret at the nearest character (Shift extends the
      // selection); dragging with the button down selects, scrolling the
      // text when the pointer goes past its edge.
      if (msg == WM_MOUSEMOVE && (!(wParam & MK_LBUTTON) || GetCapture() != hwnd)) break;
      POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      if (msg == WM_LBUTTONDOWN) {
        if (GetFocus() != hwnd) SetFocus(hwnd);
        SetCapture(hwnd);
        s->selEnd = EditTextAt(hwnd, s, p);
        if (!(wParam & MK_SHIFT)) s->selStart = s->selEnd;
      } else {
        DragTo(hwnd, s, p);
      }
      s->typing = false;
      ScrollToCaret(hwnd, s, msg == WM_MOUSEMOVE);
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    }
    case WM_TIMER:
      if (wParam != kDragTimer) break;
      if (GetCapture() != hwnd) {
        KillTimer(hwnd, kDragTimer);
        return 0;
      }
      DragTo(hwnd, s, s->dragAt);
      ScrollToCaret(hwnd, s, true);
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_LBUTTONDBLCLK: {
      // A word; a password's box selects all of it (its words stay hidden).
      POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      if (GetFocus() != hwnd) SetFocus(hwnd);
      auto word = (Style(hwnd) & ES_PASSWORD) ? std::pair<size_t, size_t>{0, s->text.size()}
                                              : WordAround(s->text, EditTextAt(hwnd, s, p));
      s->selStart = word.first;
      s->selEnd = word.second;
      s->typing = false;
      ScrollToCaret(hwnd, s);
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    }
    case WM_CAPTURECHANGED:
      KillTimer(hwnd, kDragTimer);
      break;
    case WM_LBUTTONUP:
      KillTimer(hwnd, kDragTimer);
      if (GetCapture() == hwnd) ReleaseCapture();
      return 0;
    case WM_GETDLGCODE: {
      // DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS; a multi-line edit
      // with ES_WANTRETURN also wants Return (DLGC_WANTMESSAGE), to break its
      // line rather than press the dialog's default button.
      LRESULT code = 0x0080 | 0x0008 | 0x0001;
      const auto* m = reinterpret_cast<const MSG*>(lParam);
      if (m && m->message == WM_KEYDOWN && m->wParam == VK_RETURN &&
          (Style(hwnd) & (ES_MULTILINE | ES_WANTRETURN)) == (ES_MULTILINE | ES_WANTRETURN))
        code |= 0x0004;
      return code;
    }
    case EM_SETTABSTOPS: {
      auto* stops = reinterpret_cast<const int*>(lParam);
      if (wParam > 0 && !stops) return FALSE;
      s->tabStops.assign(stops, stops + (stops ? wParam : 0));
      // Lines with tabs measure anew.
      s->widest = -1;
      s->lineWidths.clear();
      SyncHScroll(hwnd, s);
      PlaceCaret(hwnd, s);
      return TRUE;
    }
    case EM_SCROLLCARET:
      ScrollToCaret(hwnd, s);
      InvalidateRect(hwnd, nullptr, FALSE);
      return TRUE;
    case WM_VSCROLL: {
      if (!(Style(hwnd) & ES_MULTILINE)) break;
      // SB_ENDSCROLL moves nothing.
      if (LOWORD(static_cast<DWORD>(wParam)) > SB_BOTTOM) return 0;
      const auto l = Layout(hwnd, s);
      UserScroll(hwnd, s, platform::controls::ScrolledTop(hwnd, wParam, static_cast<long long>(s->top),
                                                          static_cast<long long>(l.Page()),
                                                          static_cast<long long>(l.rows.size())));
      return 0;
    }
    case WM_HSCROLL: {
      // Sideways by its scroll bar: a step is an average character, a page
      // the width the text shows in; the caret stays where it is in the text.
      if (!Sideways(hwnd) || LOWORD(static_cast<DWORD>(wParam)) > SB_RIGHT) break;
      SCROLLINFO bar{sizeof bar, SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
      GetScrollInfo(hwnd, SB_HORZ, &bar);
      const long long room = TextRoom(hwnd), step = std::max(1, platform::controls::EditTextWidth(hwnd, "x"));
      // What the bar spans, and never less than where the text is scrolled to.
      const long long span = std::max<long long>(bar.nMax + 1LL, s->scrollX + room);
      SetScrollX(hwnd, s, static_cast<int>(platform::controls::ScrolledTop(hwnd, wParam, s->scrollX, room, span,
                                                                           SB_HORZ, step)));
      PlaceCaret(hwnd, s);
      return 0;
    }
    case WM_MOUSEWHEEL: {
      if (!(Style(hwnd) & ES_MULTILINE)) break;
      UserScroll(hwnd, s, static_cast<long long>(s->top) + platform::controls::WheelRows(wParam));
      return 0;
    }
    case WM_SIZE:
      if (Style(hwnd) & ES_MULTILINE) {
        SetTop(hwnd, s, Layout(hwnd, s), static_cast<long long>(s->top));
        SyncHScroll(hwnd, s);
        PlaceCaret(hwnd, s);
      }
      break;
    case WM_CLEAR:
    case WM_CUT:
      if (msg == WM_CUT && (Style(hwnd) & ES_PASSWORD)) return 0;
      if (msg == WM_CUT) SendMessageA(hwnd, WM_COPY, 0, 0);
      if (!(Style(hwnd) & ES_READONLY)) ReplaceSelection(hwnd, s, "", false);
      return 0;
    case WM_COPY: {
      if (Style(hwnd) & ES_PASSWORD) return 0;  // a password never leaves its box
      size_t a = std::min(s->selStart, s->selEnd), b = std::max(s->selStart, s->selEnd);
      if (b > a) platform::SetClipboardText(s->text.substr(a, b - a).c_str());
      return 0;
    }
    case WM_PASTE:
      if (!(Style(hwnd) & ES_READONLY)) ReplaceSelection(hwnd, s, platform::GetClipboardText(), true);
      return 0;
    case WM_SETFONT: {
      // The text is measured anew in the font: the rows, the scrolling, the
      // caret's height and place follow it.
      s->font = reinterpret_cast<HFONT>(wParam);
      s->widest = -1;
      s->lineWidths.clear();
      if (Style(hwnd) & ES_MULTILINE) SetTop(hwnd, s, Layout(hwnd, s), static_cast<long long>(s->top));
      SyncHScroll(hwnd, s);
      if (GetFocus() == hwnd) {
        CreateCaret(hwnd, nullptr, 1, platform::controls::LayoutEdit(hwnd, "").lineHeight);
        ShowCaret(hwnd);
      }
      ScrollToCaret(hwnd, s, true);
      if (LOWORD(static_cast<DWORD>(lParam))) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(s->font);
    case WM_SETFOCUS: {
      // The caret is as tall as a line of the text.
      auto layout = platform::controls::LayoutEdit(hwnd, "");
      CreateCaret(hwnd, nullptr, 1, layout.lineHeight);
      PlaceCaret(hwnd, s);
      ShowCaret(hwnd);
      InvalidateRect(hwnd, nullptr, FALSE);  // the selection shows
      Notify(hwnd, EN_SETFOCUS);
      return 0;
    }
    case WM_PAINT: {
      size_t a = std::min(s->selStart, s->selEnd), b = std::max(s->selStart, s->selEnd);
      bool showSel = GetFocus() == hwnd || (Style(hwnd) & kNoHideSel);
      if (!showSel) a = b;
      platform::controls::PaintEdit(hwnd, ShownText(hwnd, s), ShownAt(s, a), ShownAt(s, b), s->top, s->scrollX);
      return 0;
    }
    case WM_KILLFOCUS:
      InvalidateRect(hwnd, nullptr, FALSE);
      Notify(hwnd, EN_KILLFOCUS);
      return 0;
    default:
      if (msg == platform::controls::EditTabStopsMessage() && s) return reinterpret_cast<LRESULT>(&s->tabStops);
      break;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// List and combo boxes share their item list.

struct Item {
  std::string text;
  LPARAM data = 0;
  bool selected = false;
  UINT check = BST_UNCHECKED;
  bool enabled = true;
};

struct ListState {
  std::vector<Item> items;
  LRESULT cur = -1;      // the selection (single) or the caret (multiple)
  LRESULT anchor = -1;   // where a shift-extended selection starts
  LRESULT top = 0;       // the first item shown
  int itemHeight = 0;    // 0: from the font
  DWORD checkStyle = 0;  // a check list box's button style
  int extent = 0;        // list boxes: the width its rows scroll across (LB_SETHORIZONTALEXTENT)
  int scrollX = 0;       // and how far they are scrolled sideways
  // Combo boxes only.
  std::string edit;
  size_t limit = 0x7FFFFFFE;
  bool dropped = false;
  int dropHeight = 0;  // the height asked for, dropped list included
  HWND popup = nullptr;  // the dropped list
  HWND field = nullptr;  // the edit field of a simple or drop-down combo box
  bool syncing = false;  // the field's text is being set from the combo box
  bool listScrolls = false;  // made with WS_VSCROLL: its dropped list has the bar
  bool picking = false;  // an item of the dropped list is being chosen by a click
  bool ending = false;   // the parent is being told how the dropped list ends
  // What the combo box showed as its list dropped, put back when the list
  // closes without a choice after the user moved through it.
  LRESULT droppedCur = -1;
  std::string droppedEdit;
  bool listMoved = false;
};

// A drop-down combo box's window is as high as its field; the height it was
// given is its dropped list's.
constexpr int kComboFieldHeight = 21;
void FitComboField(HWND hwnd, ListState* s) {
  if ((Style(hwnd) & 3) == CBS_SIMPLE) return;
  RECT r;
  GetWindowRect(hwnd, &r);
  if (r.bottom - r.top == kComboFieldHeight) return;
  s->dropHeight = r.bottom - r.top;
  SetWindowPos(hwnd, nullptr, 0, 0, r.right - r.left, kComboFieldHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int ItemHeightOf(const ListState* s) { return s->itemHeight > 0 ? s->itemHeight : platform::controls::LineHeight() + 2; }

bool OwnerDrawn(HWND hwnd, bool combo) {
  DWORD st = Style(hwnd);
  return combo ? (st & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0
               : (st & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
}

bool HasStrings(HWND hwnd, bool combo) {
  return !OwnerDrawn(hwnd, combo) || (Style(hwnd) & (combo ? CBS_HASSTRINGS : LBS_HASSTRINGS)) != 0;
}

// Asks the parent for an owner-drawn control's item height.
void MeasureItems(HWND hwnd, ListState* s, bool combo) {
  if (!OwnerDrawn(hwnd, combo)) return;
  MEASUREITEMSTRUCT mis{};
  mis.CtlType = combo ? ODT_COMBOBOX : ODT_LISTBOX;
  mis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
  RECT r;
  GetClientRect(hwnd, &r);
  mis.itemWidth = static_cast<UINT>(r.right - r.left);
  mis.itemHeight = static_cast<UINT>(ItemHeightOf(s));
  if (HWND parent = GetParent(hwnd)) SendMessageA(parent, WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
  if (mis.itemHeight > 0 && mis.itemHeight < 256) s->itemHeight = static_cast<int>(mis.itemHeight);
}

void DrawOwnerItem(HWND hwnd, HDC dc, const ListState* s, LRESULT index, RECT rc, UINT state, bool combo) {
  DRAWITEMSTRUCT dis{};
  dis.CtlType = combo ? ODT_COMBOBOX : ODT_LISTBOX;
  dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
  dis.itemID = static_cast<UINT>(index);
  dis.itemAction = ODA_DRAWENTIRE;
  dis.itemState = state | (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED);
  dis.hwndItem = hwnd;
  dis.hDC = dc;
  dis.rcItem = rc;
  dis.itemData = index >= 0 && static_cast<size_t>(index) < s->items.size()
                     ? static_cast<ULONG_PTR>(s->items[static_cast<size_t>(index)].data)
                     : 0;
  if (HWND parent = GetParent(hwnd)) SendMessageA(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

LRESULT FindItem(const ListState* s, WPARAM startAfter, LPARAM text, bool exact) {
  std::string want = TextArg(text);
  size_t n = s->items.size();
  if (n == 0) return -1;
  size_t first = (static_cast<LONG>(startAfter) < 0 || startAfter >= n) ? 0 : startAfter + 1;
  for (size_t k = 0; k < n; ++k) {
    size_t i = (first + k) % n;
    const std::string& t = s->items[i].text;
    bool match = exact ? _stricmp(t.c_str(), want.c_str()) == 0
                       : t.size() >= want.size() && _strnicmp(t.c_str(), want.c_str(), want.size()) == 0;
    if (match) return static_cast<LRESULT>(i);
  }
  return -1;
}

LRESULT Insert(HWND hwnd, ListState* s, LONG_PTR at, LPARAM arg, bool sorted, bool combo) {
  Item item;
  if (HasStrings(hwnd, combo)) item.text = TextArg(arg);
  else item.data = arg;
  size_t index;
  if (sorted && HasStrings(hwnd, combo)) {
    auto pos = std::upper_bound(s->items.begin(), s->items.end(), item.text, [](const std::string& t, const Item& i) {
      return _stricmp(t.c_str(), i.text.c_str()) < 0;
    });
    index = static_cast<size_t>(pos - s->items.begin());
  } else {
    index = at < 0 || static_cast<size_t>(at) > s->items.size() ? s->items.size() : static_cast<size_t>(at);
  }
  if (index == s->items.size()) s->items.push_back(std::move(item));
  else s->items.insert(s->items.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
  if (s->cur >= static_cast<LRESULT>(index)) ++s->cur;
  if (s->anchor >= static_cast<LRESULT>(index)) ++s->anchor;
  return static_cast<LRESULT>(index);
}

// The messages list and combo boxes answer alike; codes differ.
struct ListCodes {
  UINT add, insert, del, reset, setcur, getcur, gettext, gettextlen, count, find, findexact, select, getdata, setdata;
  LRESULT err;
  DWORD sortStyle;
  bool combo;
};
constexpr ListCodes kListBox{LB_ADDSTRING,     LB_INSERTSTRING, LB_DELETESTRING, LB_RESETCONTENT, LB_SETCURSEL,
                             LB_GETCURSEL,     LB_GETTEXT,      LB_GETTEXTLEN,   LB_GETCOUNT,     LB_FINDSTRING,
                             LB_FINDSTRINGEXACT, LB_SELECTSTRING, LB_GETITEMDATA, LB_SETITEMDATA, LB_ERR, LBS_SORT,
                             false};
constexpr ListCodes kComboBox{CB_ADDSTRING,     CB_INSERTSTRING, CB_DELETESTRING, CB_RESETCONTENT, CB_SETCURSEL,
                              CB_GETCURSEL,     CB_GETLBTEXT,    CB_GETLBTEXTLEN, CB_GETCOUNT,     CB_FINDSTRING,
                              CB_FINDSTRINGEXACT, CB_SELECTSTRING, CB_GETITEMDATA, CB_SETITEMDATA, CB_ERR, CBS_SORT,
                              true};

bool ValidIndex(const ListState* s, WPARAM i) { return i < s->items.size(); }

void ShowInField(ListState* s);
void ScrollIntoView(HWND hwnd, ListState* s, LRESULT i);
LRESULT ClampTop(HWND hwnd, const ListState* s, long long top);

// Handles the shared item messages; false when msg is not one of them.
bool ItemMessage(HWND hwnd, ListState* s, const ListCodes& k, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* out) {
  LRESULT& r = *out;
  if (msg == k.add) {
    r = Insert(hwnd, s, -1, lParam, (Style(hwnd) & k.sortStyle) != 0, k.combo);
  } else if (msg == k.insert) {
    r = Insert(hwnd, s, static_cast<LONG>(wParam), lParam, false, k.combo);
  } else if (msg == k.del) {
    if (!ValidIndex(s, wParam)) {
      r = k.err;
    } else {
      s->items.erase(s->items.begin() + static_cast<std::ptrdiff_t>(wParam));
      auto shift = [&](LRESULT& v) {
        if (v == static_cast<LRESULT>(wParam)) v = -1;
        else if (v > static_cast<LRESULT>(wParam)) --v;
      };
      const bool chosen = s->cur == static_cast<LRESULT>(wParam);
      shift(s->cur);
      shift(s->anchor);
      // A drop-down list shows the chosen item's text: with the item it goes.
      if (k.combo && chosen && !s->field) s->edit.clear();
      s->top = std::max<LRESULT>(0, std::min<LRESULT>(s->top, static_cast<LRESULT>(s->items.size()) - 1));
      r = static_cast<LRESULT>(s->items.size());
    }
  } else if (msg == k.reset) {
    s->items.clear();
    s->cur = s->anchor = -1;
    s->top = 0;
    // A combo box emptied shows no text: nothing is chosen any more.
    if (k.combo) {
      s->edit.clear();
      ShowInField(s);
    }
    r = 0;
  } else if (msg == k.setcur) {
    bool valid = ValidIndex(s, wParam);
    if (s->cur >= 0 && ValidIndex(s, static_cast<WPARAM>(s->cur))) s->items[static_cast<size_t>(s->cur)].selected = false;
    s->cur = valid ? static_cast<LRESULT>(wParam) : -1;
    if (valid) s->items[wParam].selected = true;
    if (k.combo) {
      s->edit = valid ? s->items[wParam].text : std::string();
      ShowInField(s);
    } else {
      ScrollIntoView(hwnd, s, s->cur);
    }
    r = valid ? s->cur : k.err;
  } else if (msg == k.getcur) {
    r = s->cur;
  } else if (msg == k.gettext) {
    if (!ValidIndex(s, wParam)) {
      r = k.err;
    } else if (!HasStrings(hwnd, k.combo)) {
      if (lParam) std::memcpy(reinterpret_cast<void*>(lParam), &s->items[wParam].data, sizeof(LPARAM));
      r = sizeof(LPARAM);
    } else {
      const std::string& t = s->items[wParam].text;
      if (lParam) std::memcpy(reinterpret_cast<char*>(lParam), t.c_str(), t.size() + 1);
      r = static_cast<LRESULT>(t.size());
    }
  } else if (msg == k.gettextlen) {
    r = !ValidIndex(s, wParam) ? k.err
        : HasStrings(hwnd, k.combo) ? static_cast<LRESULT>(s->items[wParam].text.size())
                                    : static_cast<LRESULT>(sizeof(LPARAM));
  } else if (msg == k.count) {
    r = static_cast<LRESULT>(s->items.size());
  } else if (msg == k.find || msg == k.findexact) {
    r = FindItem(s, wParam, lParam, msg == k.findexact);
  } else if (msg == k.select) {
    LRESULT i = FindItem(s, wParam, lParam, false);
    if (i >= 0) ItemMessage(hwnd, s, k, k.setcur, static_cast<WPARAM>(i), 0, &r);
    r = i >= 0 ? i : k.err;
  } else if (msg == k.getdata) {
    r = ValidIndex(s, wParam) ? s->items[wParam].data : k.err;
  } else if (msg == k.setdata) {
    if (ValidIndex(s, wParam)) s->items[wParam].data = lParam;
    r = ValidIndex(s, wParam) ? 0 : k.err;
  } else {
    return false;
  }
  return true;
}

// List boxes.

bool MultiSelect(HWND hwnd) { return (Style(hwnd) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }

int VisibleItems(HWND hwnd, const ListState* s) {
  RECT r;
  GetClientRect(hwnd, &r);
  return std::max(1, static_cast<int>(r.bottom - r.top - 4) / ItemHeightOf(s));
}

// The top item as asked, kept within the list; the last page stays full:
// the list scrolls no further than shows its last item at the bottom.
LRESULT ClampTop(HWND hwnd, const ListState* s, long long top) {
  const LRESULT last = std::max<LRESULT>(0, static_cast<LRESULT>(s->items.size()) - VisibleItems(hwnd, s));
  return static_cast<LRESULT>(std::clamp<long long>(top, 0, last));
}

// The height a list box takes for the height asked: without
// LBS_NOINTEGRALHEIGHT it shows whole rows, so it is cut down to the last
// row that fits whole (a list lower than one row stays as asked).
int IntegralHeight(HWND hwnd, const ListState* s, int height) {
  if (Style(hwnd) & (LBS_NOINTEGRALHEIGHT | LBS_OWNERDRAWVARIABLE)) return height;
  RECT window, client;
  GetWindowRect(hwnd, &window);
  GetClientRect(hwnd, &client);
  const int frame = static_cast<int>((window.bottom - window.top) - (client.bottom - client.top)) + 4;
  const int row = ItemHeightOf(s);
  const int rows = (height - frame) / row;
  return rows < 1 ? height : frame + rows * row;
}

// Brings a list box to whole rows after its rows' height changed.
void FitIntegralHeight(HWND hwnd, const ListState* s) {
  RECT window;
  GetWindowRect(hwnd, &window);
  const int height = static_cast<int>(window.bottom - window.top);
  if (IntegralHeight(hwnd, s, height) != height)
    SetWindowPos(hwnd, nullptr, 0, 0, static_cast<int>(window.right - window.left), height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void ScrollIntoView(HWND hwnd, ListState* s, LRESULT i) {
  if (i < 0) return;
  int rows = VisibleItems(hwnd, s);
  if (i < s->top) s->top = i;
  else if (i >= s->top + rows) s->top = i - rows + 1;
}

int CheckWidth(const ListState* s) { return s->checkStyle ? ItemHeightOf(s) : 0; }

void ToggleCheck(HWND hwnd, ListState* s, size_t i) {
  Item& item = s->items[i];
  if (!item.enabled) return;
  DWORD type = s->checkStyle & BS_TYPEMASK;
  UINT next = item.check == BST_UNCHECKED ? BST_CHECKED : BST_UNCHECKED;
  if (type == BS_AUTO3STATE || type == BS_3STATE) next = (item.check + 1) % 3;
  item.check = next;
  Notify(hwnd, CLBN_CHKCHANGE);
}

// Moves the caret (and the selection) as a click or key does.
void UserSelect(HWND hwnd, ListState* s, LRESULT i, bool ctrl, bool shift, bool toggle) {
  if (!ValidIndex(s, static_cast<WPARAM>(i))) return;
  DWORD st = Style(hwnd);
  std::vector<bool> before;
  before.reserve(s->items.size());
  LRESULT oldCur = s->cur;
  if (st & LBS_EXTENDEDSEL) {
    if (shift) {
      LRESULT a = s->anchor >= 0 ? s->anchor : i;
      if (!ctrl)
        for (auto& it : s->items) it.selected = false;
      for (LRESULT k = std::min(a, i); k <= std::max(a, i); ++k) s->items[static_cast<size_t>(k)].selected = true;
    } else if (ctrl) {
      if (toggle) s->items[static_cast<size_t>(i)].selected = !s->items[static_cast<size_t>(i)].selected;
      s->anchor = i;
    } else {
      for (auto& it : s->items) it.selected = false;
      s->items[static_cast<size_t>(i)].selected = true;
      s->anchor = i;
    }
    s->cur = i;
  } else if (st & LBS_MULTIPLESEL) {
    if (toggle) s->items[static_cast<size_t>(i)].selected = !s->items[static_cast<size_t>(i)].selected;
    s->cur = i;
  } else {
    if (s->cur >= 0 && ValidIndex(s, static_cast<WPARAM>(s->cur))) s->items[static_cast<size_t>(s->cur)].selected = false;
    s->cur = i;
    s->items[static_cast<size_t>(i)].selected = true;
  }
  ScrollIntoView(hwnd, s, i);
  if ((st & LBS_NOTIFY) && (oldCur != s->cur || MultiSelect(hwnd))) Notify(hwnd, LBN_SELCHANGE);
}

// The focus ring of a list's row: every other point of its outline in a
// colour that stands out from the row (an inverted ring all but vanishes on
// the desktop's selection colour).
void DrawRowFocus(HDC dc, const RECT& r, COLORREF color) {
  if (r.right - r.left < 2 || r.bottom - r.top < 2) return;
  for (LONG x = r.left; x < r.right; x += 2) {
    SetPixel(dc, x, r.top, color);
    SetPixel(dc, x, r.bottom - 1, color);
  }
  for (LONG y = r.top + 2; y < r.bottom - 1; y += 2) {
    SetPixel(dc, r.left, y, color);
    SetPixel(dc, r.right - 1, y, color);
  }
}

// The width a list box's rows show in.
int RowRoom(HWND hwnd) {
  RECT r;
  GetClientRect(hwnd, &r);
  return std::max(0, static_cast<int>(r.right - r.left) - 4);
}

// The sideways scroll kept within the horizontal extent.
int ClampScrollX(HWND hwnd, const ListState* s, long long x) {
  return static_cast<int>(std::clamp<long long>(x, 0, std::max(0, s->extent - RowRoom(hwnd))));
}

void PaintListBox(HWND hwnd, ListState* s) {
  platform::controls::SyncVScroll(hwnd, static_cast<int>(s->items.size()), VisibleItems(hwnd, s), static_cast<int>(s->top));
  // Rows wider than the list scroll sideways when it has a horizontal bar.
  platform::controls::SyncScrollBar(hwnd, SB_HORZ, s->extent, RowRoom(hwnd), s->scrollX, false);
  s->scrollX = ClampScrollX(hwnd, s, s->scrollX);
  platform::controls::PaintWith(hwnd, [&](HDC dc, RECT r) {
    FillRect(dc, &r, GetSysColorBrush(IsWindowEnabled(hwnd) ? COLOR_WINDOW : COLOR_BTNFACE));
    if (Style(hwnd) & WS_BORDER) platform::controls::FrameBox(dc, r, COLOR_BTNSHADOW);
    int h = ItemHeightOf(s);
    bool owner = OwnerDrawn(hwnd, false) && !s->checkStyle;
    bool focused = GetFocus() == hwnd;
    // With nothing chosen the ring stands on the first row, so that the
    // keyboard shows where it is (an empty list rings its first row's place).
    const LRESULT ring = s->cur >= 0 ? s->cur : 0;
    if (focused && s->items.empty() && !owner)
      DrawRowFocus(dc, RECT{r.left + 2, r.top + 2, r.right - 2, std::min<LONG>(r.top + 2 + h, r.bottom - 2)},
                   GetSysColor(COLOR_WINDOWTEXT));
    int y = r.top + 2;
    for (size_t i = static_cast<size_t>(std::max<LRESULT>(0, s->top)); i < s->items.size() && y < r.bottom - 2;
         ++i, y += h) {
      const Item& item = s->items[i];
      RECT line{r.left + 2, y, r.right - 2, std::min<LONG>(y + h, r.bottom - 2)};
      bool on = item.selected || (!MultiSelect(hwnd) && static_cast<LRESULT>(i) == s->cur);
      if (owner) {
        DrawOwnerItem(hwnd, dc, s, static_cast<LRESULT>(i), line,
                      (on ? ODS_SELECTED : 0) | (focused && static_cast<LRESULT>(i) == ring ? ODS_FOCUS : 0), false);
        continue;
      }
      if (s->checkStyle) {
        int size = h - 4;
        platform::controls::DrawCheckBox(dc, line.left + 1, y + 2, size, item.check, item.enabled && IsWindowEnabled(hwnd));
        line.left += CheckWidth(s) + 2;
      }
      // The selection shows whether or not the list has the focus (a
      // dropped list never has it); the focus shows as the dotted ring.
      if (on) {
        FillRect(dc, &line, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
      } else {
        SetTextColor(dc, GetSysColor(item.enabled && IsWindowEnabled(hwnd) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
      }
      RECT text{line.left + 2 - s->scrollX, line.top, line.right, line.bottom};
      DrawTextA(dc, item.text.c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
      if (focused && static_cast<LRESULT>(i) == ring)
        DrawRowFocus(dc, line, GetSysColor(on ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    }
  });
}

LRESULT ListBoxKey(HWND hwnd, ListState* s, WPARAM vk) {
  LRESULT n = static_cast<LRESULT>(s->items.size());
  if (n == 0) return 0;
  LRESULT at = s->cur < 0 ? 0 : s->cur;
  LRESULT page = VisibleItems(hwnd, s) - 1;
  switch (vk) {
    case VK_UP: at = std::max<LRESULT>(0, at - (s->cur < 0 ? 0 : 1)); break;
    case VK_DOWN: at = std::min<LRESULT>(n - 1, at + (s->cur < 0 ? 0 : 1)); break;
    case VK_HOME: at = 0; break;
    case VK_END: at = n - 1; break;
    case VK_PRIOR: at = std::max<LRESULT>(0, at - std::max<LRESULT>(1, page)); break;
    case VK_NEXT: at = std::min<LRESULT>(n - 1, at + std::max<LRESULT>(1, page)); break;
    case VK_SPACE:
      if (s->checkStyle && s->cur >= 0) ToggleCheck(hwnd, s, static_cast<size_t>(s->cur));
      else if (MultiSelect(hwnd) && s->cur >= 0) UserSelect(hwnd, s, s->cur, true, false, true);
      return 0;
    default:
      return 0;
  }
  bool extended = (Style(hwnd) & LBS_EXTENDEDSEL) != 0;
  if (Style(hwnd) & LBS_MULTIPLESEL) {
    s->cur = at;  // the caret moves; the space bar selects
    ScrollIntoView(hwnd, s, at);
  } else {
    UserSelect(hwnd, s, at, false, extended && platform::controls::ShiftDown(), false);
  }
  return 0;
}

LRESULT ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* s = StateOf<ListState>(hwnd);
  LRESULT r = 0;
  switch (msg) {
    case WM_NCCREATE:
      MakeState<ListState>(hwnd);
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_NCDESTROY:
      FreeState<ListState>(hwnd);
      return 0;
    case WM_CREATE:
      MeasureItems(hwnd, s, false);
      FitIntegralHeight(hwnd, s);
      return 0;
    case WM_WINDOWPOSCHANGING:
      if (auto* wp = reinterpret_cast<WINDOWPOS*>(lParam); wp && !(wp->flags & SWP_NOSIZE))
        wp->cy = IntegralHeight(hwnd, s, wp->cy);
      break;
    case WM_SIZE:
      s->top = ClampTop(hwnd, s, static_cast<long long>(s->top));  // made taller, it shows rows from above
      break;
    case LB_SETSEL: {
      bool on = wParam != 0;
      LONG index = static_cast<LONG>(lParam);
      if (!MultiSelect(hwnd)) return LB_ERR;
      if (index == -1) {
        for (auto& i : s->items) i.selected = on;
      } else if (ValidIndex(s, static_cast<WPARAM>(index))) {
        s->items[static_cast<size_t>(index)].selected = on;
        s->cur = index;
      } else {
        return LB_ERR;
      }
      return 0;
    }
    case LB_GETSEL:
      return ValidIndex(s, wParam) ? (s->items[wParam].selected ? 1 : 0) : LB_ERR;
    case LB_GETSELCOUNT:
      if (!MultiSelect(hwnd)) return LB_ERR;
      return std::count_if(s->items.begin(), s->items.end(), [](const Item& i) { return i.selected; });
    case LB_GETSELITEMS: {
      auto* out = reinterpret_cast<int*>(lParam);
      if (!MultiSelect(hwnd) || !out) return LB_ERR;
      LRESULT n = 0;
      for (size_t i = 0; i < s->items.size() && n < static_cast<LRESULT>(wParam); ++i)
        if (s->items[i].selected) out[n++] = static_cast<int>(i);
      return n;
    }
    case LB_GETTOPINDEX:
      return s->top;
    case LB_SETTOPINDEX:
      if (!ValidIndex(s, wParam)) return LB_ERR;
      s->top = ClampTop(hwnd, s, static_cast<long long>(wParam));
      return 0;
    case LB_GETCARETINDEX:
      return s->cur;
    case LB_SETCARETINDEX:
      if (!ValidIndex(s, wParam)) return LB_ERR;
      s->cur = static_cast<LRESULT>(wParam);
      ScrollIntoView(hwnd, s, s->cur);
      return 0;
    case LB_GETITEMHEIGHT:
      return ItemHeightOf(s);
    case LB_SETITEMHEIGHT:
      if (LOWORD(static_cast<DWORD>(lParam)) == 0 || LOWORD(static_cast<DWORD>(lParam)) > 255) return LB_ERR;
      s->itemHeight = LOWORD(static_cast<DWORD>(lParam));
      FitIntegralHeight(hwnd, s);
      return 0;
    case LB_GETITEMRECT: {
      auto* rc = reinterpret_cast<RECT*>(lParam);
      if (!rc || (!ValidIndex(s, wParam) && !(wParam == 0 && s->items.empty()))) return LB_ERR;
      RECT client;
      GetClientRect(hwnd, &client);
      int h = ItemHeightOf(s);
      *rc = RECT{client.left + 2, static_cast<LONG>(2 + (static_cast<LRESULT>(wParam) - s->top) * h), client.right - 2, 0};
      rc->bottom = rc->top + h;
      return 0;
    }
    case LB_ITEMFROMPOINT: {
      POINT pt = platform::controls::PointOf(lParam);
      LRESULT i = s->top + (pt.y - 2) / ItemHeightOf(s);
      bool outside = pt.y < 2 || !ValidIndex(s, static_cast<WPARAM>(i));
      if (s->items.empty()) return MAKELONG(0, 1);
      i = std::max<LRESULT>(0, std::min<LRESULT>(i, static_cast<LRESULT>(s->items.size()) - 1));
      return MAKELONG(static_cast<WORD>(i), outside ? 1 : 0);
    }
    case LBCM_SETCHECKSTYLE:
      s->checkStyle = static_cast<DWORD>(wParam) & BS_TYPEMASK;
      return TRUE;
    case LBCM_GETCHECKSTYLE:
      return s->checkStyle;
    case LBCM_SETCHECK:
      if (!ValidIndex(s, wParam) || lParam < 0 || lParam > 2) return LB_ERR;
      s->items[wParam].check = static_cast<UINT>(lParam);
      return 0;
    case LBCM_GETCHECK:
      return ValidIndex(s, wParam) ? static_cast<LRESULT>(s->items[wParam].check) : LB_ERR;
    case LBCM_ENABLE:
      if (!ValidIndex(s, wParam)) return LB_ERR;
      s->items[wParam].enabled = lParam != 0;
      return 0;
    case LBCM_ISENABLED:
      return ValidIndex(s, wParam) ? (s->items[wParam].enabled ? 1 : 0) : LB_ERR;
    case WM_LBUTTONDOWN: {
      if (GetFocus() != hwnd && !(Style(hwnd) & WS_POPUP)) SetFocus(hwnd);  // a dropped list leaves it to its combo box
      POINT pt = platform::controls::PointOf(lParam);
      if (pt.y < 2) return 0;
      LRESULT i = s->top + (pt.y - 2) / ItemHeightOf(s);
      if (!ValidIndex(s, static_cast<WPARAM>(i))) return 0;
      if (s->checkStyle && pt.x < CheckWidth(s) + 2) {
        ToggleCheck(hwnd, s, static_cast<size_t>(i));
        if (s->cur == i) return 0;
      }
      bool ctrl = (wParam & MK_CONTROL) != 0, shift = (wParam & MK_SHIFT) != 0;
      UserSelect(hwnd, s, i, ctrl, shift, ctrl || (Style(hwnd) & LBS_MULTIPLESEL));
      return 0;
    }
    case WM_LBUTTONDBLCLK:
      if (Style(hwnd) & LBS_NOTIFY) Notify(hwnd, LBN_DBLCLK);
      return 0;
    case WM_KEYDOWN:
      return ListBoxKey(hwnd, s, wParam);
    case WM_CHAR: {
      // A letter moves to the next item that starts with it.
      if (wParam < 0x21 || s->items.empty() || !HasStrings(hwnd, false)) return 0;
      char want[2] = {static_cast<char>(wParam), 0};
      LRESULT i = FindItem(s, static_cast<WPARAM>(s->cur), reinterpret_cast<LPARAM>(want), false);
      if (i >= 0) UserSelect(hwnd, s, i, false, false, false);
      return 0;
    }
    case WM_VSCROLL: {
      s->top = static_cast<LRESULT>(
          platform::controls::ScrolledTop(hwnd, wParam, s->top, VisibleItems(hwnd, s), static_cast<LRESULT>(s->items.size())));
      return 0;
    }
    case WM_HSCROLL:
      s->scrollX = ClampScrollX(hwnd, s, platform::controls::ScrolledTop(hwnd, wParam, s->scrollX, RowRoom(hwnd), s->extent,
                                                                          SB_HORZ, ItemHeightOf(s)));
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case LB_SETHORIZONTALEXTENT:
      s->extent = static_cast<int>(std::min<WPARAM>(wParam, 0x7FFF));
      s->scrollX = ClampScrollX(hwnd, s, s->scrollX);
      return 0;
    case LB_GETHORIZONTALEXTENT:
      return s->extent;
    case WM_MOUSEWHEEL: {
      const LRESULT top = ClampTop(hwnd, s, static_cast<long long>(s->top) + platform::controls::WheelRows(wParam));
      if (top != s->top) {
        s->top = top;
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    }
    case WM_GETDLGCODE:
      return 0x0001 | 0x0080;  // DLGC_WANTARROWS | DLGC_WANTCHARS
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      if (Style(hwnd) & LBS_NOTIFY) Notify(hwnd, msg == WM_SETFOCUS ? 4 : 5);  // LBN_SETFOCUS, LBN_KILLFOCUS
      return 0;
    case WM_PAINT:
      PaintListBox(hwnd, s);
      return 0;
    default:
      if (ItemMessage(hwnd, s, kListBox, msg, wParam, lParam, &r)) return r;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Combo boxes.

// A simple or drop-down combo box types into an edit control of its own
// (id 1001) over its field, owner-drawn or not (the owner draws the list's
// items); an owner-drawn drop-down list draws its field by its owner instead.
using platform::controls::kComboFieldId;
LRESULT ComboFieldProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

bool HasEditField(HWND hwnd) {
  DWORD type = Style(hwnd) & 3;
  return type == CBS_SIMPLE || type == CBS_DROPDOWN;
}

// The field's edit control covers the field but its frame and the button.
void PlaceComboField(HWND hwnd, const ListState* s) {
  if (!s->field) return;
  RECT r;
  GetClientRect(hwnd, &r);
  int bottom = std::min<int>(r.bottom, kComboFieldHeight);
  MoveWindow(s->field, 1, 1, std::max<int>(1, r.right - 19), std::max(1, bottom - 2), TRUE);
}

void MakeComboField(HWND hwnd, ListState* s) {
  if (!HasEditField(hwnd)) return;
  s->field = CreateWindowExA(0, "Edit", s->edit.c_str(), WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, 1, 1, hwnd,
                             reinterpret_cast<HMENU>(static_cast<uintptr_t>(kComboFieldId)), nullptr, nullptr);
  if (!s->field) return;
  SetWindowLongPtrA(s->field, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ComboFieldProc));
  if (!IsWindowEnabled(hwnd)) EnableWindow(s->field, FALSE);
  PlaceComboField(hwnd, s);
}

// After the combo box changed its text itself (an item chosen, WM_SETTEXT),
// the field shows it, all selected, without telling the parent of an edit.
void ShowInField(ListState* s) {
  if (!s->field || s->syncing || platform::controls::WindowText(s->field) == s->edit) return;
  s->syncing = true;
  SetWindowTextA(s->field, s->edit.c_str());
  SendMessageA(s->field, EM_SETSEL, 0, -1);
  s->syncing = false;
}

// The user moves the selection. In the dropped list that only follows the
// keys or the mouse (CBN_SELCHANGE); with the list closed the choice is
// taken at once, so the parent hears CBN_SELENDOK first.
void ComboUserSelect(HWND hwnd, ListState* s, LRESULT i) {
  if (!ValidIndex(s, static_cast<WPARAM>(i)) || i == s->cur) return;
  LRESULT r = 0;
  ItemMessage(hwnd, s, kComboBox, CB_SETCURSEL, static_cast<WPARAM>(i), 0, &r);
  InvalidateRect(hwnd, nullptr, TRUE);  // the field shows the new choice
  if (s->popup && IsWindow(s->popup)) SendMessageA(s->popup, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
  if (!s->dropped) {
    Notify(hwnd, CBN_SELENDOK);
    if (!IsWindow(hwnd) || StateOf<ListState>(hwnd) != s) return;
  } else {
    s->listMoved = true;
  }
  Notify(hwnd, CBN_SELCHANGE);
}

// The rows the dropped list shows: as many as the height the combo box was
// given leaves room for, at most all the items.
int DroppedRows(const ListState* s) {
  int h = ItemHeightOf(s);
  return std::max<int>(1, std::min<int>(static_cast<int>(s->items.size()),
                                        s->dropHeight > kComboFieldHeight ? (s->dropHeight - kComboFieldHeight - 4) / h : 8));
}

LRESULT DroppedListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The dropped list: a pop-up list box under the field with the items'
// texts; an owner-drawn combo box's list is owner-drawn too, its items drawn
// by the combo box's parent as the combo box's (ODT_COMBOBOX, its id, its
// item data).
void OpenList(HWND hwnd, ListState* s) {
  bool owner = OwnerDrawn(hwnd, true);
  if ((s->popup && IsWindow(s->popup)) || (!HasStrings(hwnd, true) && !owner)) return;
  RECT r;
  GetWindowRect(hwnd, &r);
  POINT at{0, r.bottom - r.top};
  ClientToScreen(hwnd, &at);
  int h = ItemHeightOf(s);
  int rows = DroppedRows(s);
  DWORD style = WS_POPUP | WS_BORDER | (owner ? LBS_OWNERDRAWFIXED : 0) | (s->listScrolls ? WS_VSCROLL : 0);
  constexpr DWORD exStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
  // The rows fit the list's client area, inside its border.
  RECT frame{0, 0, 0, rows * h + 4};
  AdjustWindowRectEx(&frame, style & ~WS_VSCROLL, FALSE, exStyle);
  s->popup = CreateWindowExA(exStyle, "ListBox", "", style, at.x, at.y, r.right - r.left, frame.bottom - frame.top,
                             hwnd, nullptr, nullptr, nullptr);
  if (!s->popup) return;
  if (owner) SendMessageA(s->popup, LB_SETITEMHEIGHT, 0, h);
  for (size_t k = 0; k < s->items.size(); ++k)
    SendMessageA(s->popup, LB_ADDSTRING, 0,
                 owner ? static_cast<LPARAM>(k) : reinterpret_cast<LPARAM>(s->items[k].text.c_str()));
  SendMessageA(s->popup, LB_SETCURSEL, static_cast<WPARAM>(s->cur), 0);
  // As wide as its longest entry (never narrower than the field), as far as
  // the screen reaches.
  if (!owner) {
    int widest = 0;
    for (const auto& item : s->items) widest = std::max(widest, platform::controls::EditTextWidth(s->popup, item.text));
    RECT window{}, client{};
    GetWindowRect(s->popup, &window);
    GetClientRect(s->popup, &client);
    const int field = r.right - r.left, frameWidth = (window.right - window.left) - client.right;
    const int room = std::max(field, static_cast<int>(GetSystemMetrics(SM_CXSCREEN) - at.x));
    const int width = std::min(room, widest + 8 + frameWidth);  // the rows' margins
    if (width > field)
      SetWindowPos(s->popup, nullptr, 0, 0, width, window.bottom - window.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // As many rows as fit, scrolled so that the selection shows.
  SendMessageA(s->popup, LB_SETTOPINDEX, static_cast<WPARAM>(std::max<LRESULT>(0, s->cur - rows + 1)), 0);
  ShowWindow(s->popup, SW_SHOWNOACTIVATE);
  // The list holds the mouse while it is dropped: a press anywhere else
  // takes it back up.
  SetWindowLongPtrA(s->popup, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DroppedListProc));
  SetCapture(s->popup);
}

void CloseList(ListState* s) {
  HWND popup = s->popup;
  s->popup = nullptr;
  if (popup && GetCapture() == popup) ReleaseCapture();
  if (popup && IsWindow(popup)) DestroyWindow(popup);
}

// A list closed without a choice: the combo box shows again what it showed
// as the list dropped, and the parent hears of the change.
void PutBack(HWND hwnd, ListState* s) {
  s->listMoved = false;
  if (s->cur == s->droppedCur && s->edit == s->droppedEdit) return;
  LRESULT r = 0;
  ItemMessage(hwnd, s, kComboBox, CB_SETCURSEL, static_cast<WPARAM>(s->droppedCur), 0, &r);
  if (s->cur < 0) {
    s->edit = s->droppedEdit;
    ShowInField(s);
  }
  if (s->popup && IsWindow(s->popup)) SendMessageA(s->popup, LB_SETCURSEL, static_cast<WPARAM>(s->cur), 0);
  InvalidateRect(hwnd, nullptr, TRUE);
  Notify(hwnd, CBN_SELCHANGE);
}

// Takes a dropped list back up: the parent hears whether the item it shows
// is taken (CBN_SELENDOK) or not (CBN_SELENDCANCEL, the selection put back),
// then CBN_CLOSEUP. It hears the end once: a roll-up it sets off meanwhile
// (moving the focus away) only closes the list.
void RollUp(HWND hwnd, ListState* s, bool ok) {
  if (!s->dropped) return;
  auto alive = [&] { return IsWindow(hwnd) && StateOf<ListState>(hwnd) == s && s->ending; };
  if (!s->ending) {
    s->ending = true;
    s->listMoved = s->listMoved && !ok;
    Notify(hwnd, ok ? CBN_SELENDOK : CBN_SELENDCANCEL);
    if (!alive()) return;
  }
  if (s->listMoved) {
    PutBack(hwnd, s);
    if (!alive()) return;
  }
  s->ending = false;
  s->dropped = false;
  CloseList(s);
  InvalidateRect(hwnd, nullptr, TRUE);
  Notify(hwnd, CBN_CLOSEUP);
}

void PaintComboBox(HWND hwnd, const ListState* s) {
  if (!OwnerDrawn(hwnd, true) || s->field) {
    platform::controls::PaintComboField(hwnd, s->field ? std::string() : s->edit, nullptr);
    return;
  }
  platform::controls::PaintComboField(hwnd, s->edit, [&](HDC dc, RECT inner) {
    bool focused = GetFocus() == hwnd;
    DrawOwnerItem(hwnd, dc, s, s->cur, inner, ODS_COMBOBOXEDIT | (focused ? ODS_SELECTED | ODS_FOCUS : 0), true);
  });
}

// The keys a combo box with a field takes itself, the field the others: the
// arrows, F4 and, while the list is dropped, Return and Esc.
bool ComboKey(const ListState* s, WPARAM key) {
  return key == VK_UP || key == VK_DOWN || key == 0x73 /* F4 */ ||
         ((key == VK_RETURN || key == VK_ESCAPE) && s->dropped);
}

// DLGC_WANTARROWS | DLGC_WANTCHARS; while the list is dropped, Return and
// Esc too (DLGC_WANTMESSAGE): they close the list, not the dialog.
LRESULT ComboDialogCode(const ListState* s, LPARAM lParam) {
  const auto* m = reinterpret_cast<const MSG*>(lParam);
  bool closes = m && s && s->dropped && m->message == WM_KEYDOWN && (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE);
  return 0x0001 | 0x0080 | (closes ? 0x0004 : 0);
}

LRESULT ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* s = StateOf<ListState>(hwnd);
  LRESULT r = 0;
  if (s && s->field) {
    // What the field's edit control answers or takes.
    switch (msg) {
      case WM_CHAR:
        return SendMessageA(s->field, msg, wParam, lParam);
      case WM_KEYDOWN:
        if (!ComboKey(s, wParam)) return SendMessageA(s->field, msg, wParam, lParam);
        break;
      case CB_GETEDITSEL:
        return SendMessageA(s->field, EM_GETSEL, wParam, lParam);
      case CB_SETEDITSEL:
        // -1 as the start removes the selection, as the end selects to the end.
        SendMessageA(s->field, EM_SETSEL, static_cast<WPARAM>(static_cast<short>(LOWORD(lParam))),
                     static_cast<short>(HIWORD(lParam)));
        return TRUE;
      case CB_LIMITTEXT:
        SendMessageA(s->field, EM_LIMITTEXT, wParam, 0);
        break;
      case WM_ENABLE:
        EnableWindow(s->field, static_cast<BOOL>(wParam));
        break;
      case WM_SETFOCUS:
        // The field takes the keyboard, its text all selected.
        if (reinterpret_cast<HWND>(wParam) != s->field) Notify(hwnd, CBN_SETFOCUS);
        SetFocus(s->field);
        SendMessageA(s->field, EM_SETSEL, 0, -1);
        return 0;
      case WM_KILLFOCUS:
        if (reinterpret_cast<HWND>(wParam) == s->field) return 0;
        break;
      case WM_LBUTTONDOWN:
        if (GetFocus() != s->field) SetFocus(hwnd);
        SendMessageA(hwnd, CB_SHOWDROPDOWN, !s->dropped, 0);
        return 0;
      case WM_COMMAND:
        if (reinterpret_cast<HWND>(lParam) != s->field) break;
        // Typing in the field: the parent hears of it as the combo box's edit.
        if (!s->syncing && (HIWORD(static_cast<DWORD>(wParam)) == EN_UPDATE || HIWORD(static_cast<DWORD>(wParam)) == EN_CHANGE)) {
          s->listMoved = false;  // what the user typed stays
          s->edit = platform::controls::WindowText(s->field);
          s->cur = FindItem(s, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(s->edit.c_str()), true);
          Notify(hwnd, HIWORD(static_cast<DWORD>(wParam)) == EN_UPDATE ? CBN_EDITUPDATE : CBN_EDITCHANGE);
        }
        return 0;
      default:
        break;
    }
  }
  switch (msg) {
    case WM_NCCREATE:
      // The window scroll bars asked for belong to the dropped list: the
      // combo box itself has none.
      s = MakeState<ListState>(hwnd);
      s->listScrolls = (Style(hwnd) & WS_VSCROLL) != 0;
      if (Style(hwnd) & (WS_VSCROLL | WS_HSCROLL))
        SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(Style(hwnd) & ~(WS_VSCROLL | WS_HSCROLL)));
      return TRUE;
    case WM_NCDESTROY:
      FreeState<ListState>(hwnd);
      return 0;
    case WM_CREATE:
      MeasureItems(hwnd, s, true);
      MakeComboField(hwnd, s);
      FitComboField(hwnd, s);
      return 0;
    case WM_MEASUREITEM:
      // The dropped list's rows are the combo box's item height.
      if (auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)) mis->itemHeight = static_cast<UINT>(ItemHeightOf(s));
      return TRUE;
    case WM_DRAWITEM: {
      // A row of the dropped list, drawn by the parent as the combo box's item.
      auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      if (!dis || !s->popup || dis->hwndItem != s->popup) return FALSE;
      DrawOwnerItem(hwnd, dis->hDC, s, static_cast<LRESULT>(static_cast<int>(dis->itemID)), dis->rcItem,
                    dis->itemState & ~static_cast<UINT>(ODS_DISABLED), true);
      return TRUE;
    }
    case WM_SIZE:
      FitComboField(hwnd, s);
      PlaceComboField(hwnd, s);
      return 0;
    case WM_SETTEXT:
      s->listMoved = false;
      if ((Style(hwnd) & 3) == CBS_DROPDOWNLIST) {
        LRESULT i = FindItem(s, static_cast<WPARAM>(-1), lParam, true);
        if (i < 0) return CB_ERR;
        ItemMessage(hwnd, s, kComboBox, CB_SETCURSEL, static_cast<WPARAM>(i), 0, &r);
        return TRUE;
      }
      s->edit = TextArg(lParam);
      if (s->edit.size() > s->limit) s->edit.resize(s->limit);
      s->cur = FindItem(s, static_cast<WPARAM>(-1), lParam, true);
      ShowInField(s);
      return TRUE;
    case WM_GETTEXT:
      return CopyOut(s->edit, wParam, lParam);
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(s->edit.size());
    case CB_LIMITTEXT:
      s->limit = wParam ? static_cast<size_t>(wParam) : 0x7FFFFFFE;
      return TRUE;
    case CB_SHOWDROPDOWN:
      if ((Style(hwnd) & 3) != CBS_SIMPLE && s->dropped != (wParam != 0)) {
        if (wParam) {
          s->dropped = true;
          Notify(hwnd, CBN_DROPDOWN);
          if (IsWindow(hwnd) && StateOf<ListState>(hwnd) == s && s->dropped) {
            s->droppedCur = s->cur;
            s->droppedEdit = s->edit;
            s->listMoved = false;
            OpenList(hwnd, s);
          }
        } else {
          RollUp(hwnd, s, false);
        }
      }
      return TRUE;
    case WM_DESTROY:
      CloseList(s);
      break;
    case CB_GETDROPPEDSTATE:
      return s->dropped;
    case CB_GETEDITSEL:
      return MAKELONG(0, static_cast<WORD>(std::min<size_t>(s->edit.size(), 0xFFFF)));
    case CB_SETEDITSEL:
      return (Style(hwnd) & 3) == CBS_DROPDOWNLIST ? CB_ERR : TRUE;
    case CB_GETITEMHEIGHT:
      return ItemHeightOf(s);
    case CB_SETITEMHEIGHT:
      if (lParam <= 0 || lParam > 255) return CB_ERR;
      s->itemHeight = static_cast<int>(lParam);
      return 0;
    case WM_LBUTTONDOWN:
      if (GetFocus() != hwnd) SetFocus(hwnd);
      SendMessageA(hwnd, CB_SHOWDROPDOWN, !s->dropped, 0);
      return 0;
    case WM_KEYDOWN: {
      LRESULT n = static_cast<LRESULT>(s->items.size());
      if (n == 0) return 0;
      const LRESULT page = std::max(1, DroppedRows(s) - 1);
      switch (wParam) {
        case VK_UP: ComboUserSelect(hwnd, s, std::max<LRESULT>(0, s->cur - 1)); break;
        case VK_DOWN: ComboUserSelect(hwnd, s, std::min<LRESULT>(n - 1, s->cur + 1)); break;
        case VK_HOME: ComboUserSelect(hwnd, s, 0); break;
        case VK_END: ComboUserSelect(hwnd, s, n - 1); break;
        case VK_PRIOR: ComboUserSelect(hwnd, s, std::max<LRESULT>(0, s->cur - page)); break;
        case VK_NEXT: ComboUserSelect(hwnd, s, s->cur < 0 ? 0 : std::min<LRESULT>(n - 1, s->cur + page)); break;
        case 0x73:  // F4
          SendMessageA(hwnd, CB_SHOWDROPDOWN, !s->dropped, 0);
          break;
        case VK_RETURN:
        case VK_ESCAPE:
          RollUp(hwnd, s, wParam == VK_RETURN);
          break;
        default: break;
      }
      return 0;
    }
    case WM_SYSKEYDOWN:
      // Alt+Down or Alt+Up drops the list, or takes it back up with the item
      // reached chosen. The frame still hears the key, so that letting Alt go
      // does not open the menu.
      if ((wParam == VK_DOWN || wParam == VK_UP) && (Style(hwnd) & 3) != CBS_SIMPLE) {
        if (s->dropped) {
          RollUp(hwnd, s, true);
        } else {
          SendMessageA(hwnd, CB_SHOWDROPDOWN, TRUE, 0);
        }
        DefWindowProcA(hwnd, msg, wParam, lParam);
        return 0;
      }
      break;
    case WM_CHAR: {
      if ((Style(hwnd) & 3) == CBS_DROPDOWNLIST) {
        if (wParam < 0x21) return 0;
        char want[2] = {static_cast<char>(wParam), 0};
        LRESULT i = FindItem(s, static_cast<WPARAM>(s->cur), reinterpret_cast<LPARAM>(want), false);
        if (i >= 0) ComboUserSelect(hwnd, s, i);
        return 0;
      }
      // The edit field of a simple or drop-down combo box.
      if (wParam == '\b') {
        if (s->edit.empty()) return 0;
        s->edit.pop_back();
      } else if (wParam >= 0x20 && s->edit.size() < s->limit) {
        s->edit.push_back(static_cast<char>(wParam));
      } else {
        return 0;
      }
      s->listMoved = false;
      s->cur = FindItem(s, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(s->edit.c_str()), true);
      Notify(hwnd, CBN_EDITUPDATE);
      Notify(hwnd, CBN_EDITCHANGE);
      return 0;
    }
    case WM_GETDLGCODE:
      return ComboDialogCode(s, lParam);
    case WM_MOUSEWHEEL:
      // The wheel scrolls a dropped list; a closed one leaves it to the parent.
      if (s->dropped && s->popup && IsWindow(s->popup)) return SendMessageA(s->popup, msg, wParam, lParam);
      break;
    case WM_SETFOCUS:
      Notify(hwnd, CBN_SETFOCUS);
      return 0;
    case WM_PAINT:
      PaintComboBox(hwnd, s);
      return 0;
    case WM_KILLFOCUS:
      if (s->dropped && reinterpret_cast<HWND>(wParam) != s->popup) SendMessageA(hwnd, CB_SHOWDROPDOWN, FALSE, 0);
      Notify(hwnd, CBN_KILLFOCUS);
      return 0;
    default:
      // The items or the selection changed by the program: a list closed
      // without a choice keeps them.
      if (msg == CB_ADDSTRING || msg == CB_INSERTSTRING || msg == CB_DELETESTRING || msg == CB_RESETCONTENT ||
          msg == CB_SETCURSEL || msg == CB_SELECTSTRING)
        s->listMoved = false;
      if (ItemMessage(hwnd, s, kComboBox, msg, wParam, lParam, &r)) return r;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Questions put to a list or combo box: they change nothing (an owner that
// asks for an item's data while it draws the item must not have the box
// drawn again, and again).
bool Asks(UINT msg) {
  switch (msg) {
    case LB_GETSEL: case LB_GETCURSEL: case LB_GETTEXT: case LB_GETTEXTLEN: case LB_GETCOUNT:
    case LB_GETSELCOUNT: case LB_GETSELITEMS: case LB_GETITEMDATA: case LB_FINDSTRING: case LB_FINDSTRINGEXACT:
    case LB_GETTOPINDEX: case LB_GETITEMRECT: case LB_GETCARETINDEX: case LB_GETITEMHEIGHT: case LB_ITEMFROMPOINT:
    case LB_GETHORIZONTALEXTENT:
    case CB_GETEDITSEL: case CB_GETCOUNT: case CB_GETCURSEL: case CB_GETLBTEXT: case CB_GETLBTEXTLEN:
    case CB_FINDSTRING: case CB_GETITEMDATA: case CB_FINDSTRINGEXACT: case CB_GETDROPPEDSTATE: case CB_GETITEMHEIGHT:
    case LBCM_GETCHECKSTYLE: case LBCM_GETCHECK: case LBCM_ISENABLED:
      return true;
    default:
      return false;
  }
}

// Messages after which a control looks different.
bool Changes(UINT msg) {
  switch (msg) {
    case WM_SETTEXT:
    case WM_ENABLE:
    case WM_CHAR:
    case WM_PASTE:
    case WM_CUT:
    case WM_CLEAR:
    case WM_LBUTTONUP:
    case WM_LBUTTONDOWN:
    case WM_KEYDOWN:
    case WM_VSCROLL:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case EM_REPLACESEL:
    case EM_SETREADONLY:
    case BM_SETCHECK:
    case BM_SETSTATE:
    case BM_SETSTYLE:
    case BM_CLICK:
      return true;
    default:
      return !Asks(msg) && ((msg >= LB_ADDSTRING && msg <= LB_ITEMFROMPOINT) ||
                            (msg >= CB_LIMITTEXT && msg <= CB_FINDSTRINGEXACT) ||
                            (msg >= LBCM_SETCHECKSTYLE && msg <= LBCM_ISENABLED));
  }
}

template <WNDPROC inner>
LRESULT Repainting(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT r = inner(hwnd, msg, wParam, lParam);
  if (Changes(msg) && IsWindow(hwnd)) InvalidateRect(hwnd, nullptr, TRUE);
  return r;
}

// The dropped list of a combo box (its owner) holds the mouse: a press on
// an item chooses it (the one chosen already too) and takes the list up; a
// press anywhere else, the combo box itself included, takes it up choosing
// nothing, as does another window taking the mouse.
LRESULT DroppedListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND combo = GetWindow(hwnd, GW_OWNER);
  auto* s = combo ? StateOf<ListState>(combo) : nullptr;
  if (s && s->popup == hwnd) {
    switch (msg) {
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_MBUTTONDOWN: {
        POINT pt = platform::controls::PointOf(lParam);
        RECT client;
        GetClientRect(hwnd, &client);
        if (!PtInRect(&client, pt)) {
          RollUp(combo, s, false);
          return 0;
        }
        if (msg != WM_LBUTTONDOWN) return 0;
        LRESULT hit = SendMessageA(hwnd, LB_ITEMFROMPOINT, 0, lParam);
        if (HIWORD(static_cast<DWORD>(hit))) return 0;  // below the last item
        // The mouse is free while the parent hears of the choice (it may
        // open a dialog).
        s->picking = true;
        ReleaseCapture();
        s->picking = false;
        ComboUserSelect(combo, s, LOWORD(static_cast<DWORD>(hit)));
        if (IsWindow(combo) && StateOf<ListState>(combo) == s) RollUp(combo, s, true);
        return 0;
      }
      case WM_CAPTURECHANGED:
        if (reinterpret_cast<HWND>(lParam) != hwnd && !s->picking) RollUp(combo, s, false);
        return 0;
      default:
        break;
    }
  }
  return Repainting<ListBoxProc>(hwnd, msg, wParam, lParam);
}

// A combo box's edit field: the arrows, F4 and (while the list is dropped)
// Return and Esc are the combo box's; the focus coming from or going to a
// window outside the combo box is told as the combo box's.
LRESULT ComboFieldProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND combo = GetParent(hwnd);
  auto* s = combo ? StateOf<ListState>(combo) : nullptr;
  if (s && s->field == hwnd) {
    auto outside = [&](WPARAM other) {
      auto w = reinterpret_cast<HWND>(other);
      return w != combo && !(s->popup && w == s->popup);
    };
    switch (msg) {
      case WM_KEYDOWN:
        if (ComboKey(s, wParam)) return SendMessageA(combo, WM_KEYDOWN, wParam, lParam);
        break;
      case WM_SYSKEYDOWN:
        if (wParam == VK_DOWN || wParam == VK_UP) return SendMessageA(combo, WM_SYSKEYDOWN, wParam, lParam);
        break;
      case WM_GETDLGCODE:
        return Repainting<EditProc>(hwnd, msg, wParam, lParam) | ComboDialogCode(s, lParam);
      case WM_SETFOCUS:
        if (outside(wParam)) Notify(combo, CBN_SETFOCUS);
        break;
      case WM_KILLFOCUS:
        if (outside(wParam)) {
          if (s->dropped) SendMessageA(combo, CB_SHOWDROPDOWN, FALSE, 0);
          Notify(combo, CBN_KILLFOCUS);
        }
        break;
      case WM_NCDESTROY:
        s->field = nullptr;
        break;
      default:
        break;
    }
  }
  return Repainting<EditProc>(hwnd, msg, wParam, lParam);
}

}  // namespace

namespace platform {

void RegisterControlClasses() {
  struct Class {
    const char* name;
    WNDPROC proc;
    UINT style;
  };
  // Edits (a word) and list boxes (LBN_DBLCLK) take double clicks.
  static const Class kClasses[] = {{"Static", Repainting<StaticProc>, 0},
                                   {"Button", Repainting<ButtonProc>, 0},
                                   {"Edit", Repainting<EditProc>, CS_DBLCLKS},
                                   {"ListBox", Repainting<ListBoxProc>, CS_DBLCLKS},
                                   {"ComboBox", Repainting<ComboBoxProc>, 0}};
  for (const auto& c : kClasses) {
    if (GetClassInfoA(nullptr, c.name, nullptr)) continue;
    WNDCLASSA wc{};
    wc.style = c.style;
    wc.lpfnWndProc = c.proc;
    wc.cbWndExtra = sizeof(void*);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1));  // a system colour
    wc.lpszClassName = c.name;
    RegisterClassA(&wc);
  }
  controls::RegisterTreeView();
  controls::RegisterRangeControls();
  controls::RegisterTab();
  controls::RegisterHeader();
  controls::RegisterListView();
  controls::RegisterToolTips();
  controls::RegisterComboBoxEx();
}

}  // namespace platform

void InitCommonControls() { platform::RegisterControlClasses(); }

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
  if (!init) return FALSE;
  platform::RegisterControlClasses();
  return TRUE;
}
