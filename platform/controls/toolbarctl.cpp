// The toolbar control "ToolbarWindow32" (toolbarctl.h).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/controls/toolbarctl.h"
#include "platform/core/wingdi.h"

namespace platform::barctl {
void RegisterStatusBarClass();
}

namespace {

constexpr COLORREF kImageBackground = RGB(192, 192, 192);  // shows as the button face

struct Strip {
  HBITMAP bitmap = nullptr;  // the caller's
  int count = 0;
};

struct Toolbar {
  std::vector<TBBUTTON> buttons;
  std::vector<RECT> rects;  // laid out with the buttons
  std::vector<Strip> strips;
  SIZE bitmap{16, 15};
  SIZE button{23, 22};
  int indent = 0;
  HWND owner = nullptr;  // who gets WM_COMMAND; the parent unless TB_SETPARENT
  HWND tooltips = nullptr;
  int pressed = -1;      // the button the mouse went down on
  bool pressedInside = false;
};

Toolbar* StateOf(HWND hwnd) { return reinterpret_cast<Toolbar*>(GetWindowLongPtrA(hwnd, 0)); }
DWORD Style(HWND hwnd) { return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)); }
bool IsSep(const TBBUTTON& b) { return (b.fsStyle & TBSTYLE_SEP) != 0; }
int SepWidth(const TBBUTTON& b) { return b.iBitmap > 0 ? b.iBitmap : 8; }

// Places every button; hidden ones get an empty rectangle.
void Layout(Toolbar& t) {
  t.rects.assign(t.buttons.size(), RECT{0, 0, 0, 0});
  int x = t.indent, y = 0;
  for (size_t i = 0; i < t.buttons.size(); ++i) {
    const TBBUTTON& b = t.buttons[i];
    if (b.fsState & TBSTATE_HIDDEN) continue;
    if (IsSep(b) && (b.fsState & TBSTATE_WRAP)) {
      // A separator ending a row is a gap below it.
      t.rects[i] = RECT{t.indent, y + t.button.cy, t.indent + t.button.cx, y + t.button.cy + SepWidth(b)};
      x = t.indent;
      y += t.button.cy + SepWidth(b);
      continue;
    }
    int w = IsSep(b) ? SepWidth(b) : t.button.cx;
    t.rects[i] = RECT{x, y, x + w, y + t.button.cy};
    x += w;
    if (b.fsState & TBSTATE_WRAP) {
      x = t.indent;
      y += t.button.cy;
    }
  }
}

SIZE Extent(const Toolbar& t) {
  SIZE s{0, 0};
  for (const RECT& r : t.rects) {
    if (r.right <= r.left) continue;
    s.cx = std::max<LONG>(s.cx, r.right);
    s.cy = std::max<LONG>(s.cy, r.bottom);
  }
  return s;
}

int Rows(const Toolbar& t) {
  if (t.buttons.empty()) return 0;
  int rows = 1;
  for (size_t i = 0; i + 1 < t.buttons.size(); ++i)
    if ((t.buttons[i].fsState & TBSTATE_WRAP) && !(t.buttons[i].fsState & TBSTATE_HIDDEN)) ++rows;
  return rows;
}

int IndexOf(const Toolbar& t, WPARAM id) {
  for (size_t i = 0; i < t.buttons.size(); ++i)
    if (t.buttons[i].idCommand == static_cast<int>(id)) return static_cast<int>(i);
  return -1;
}

bool Valid(const Toolbar& t, WPARAM index) { return index < t.buttons.size(); }

int HitTest(const Toolbar& t, POINT p) {
  int nearest = -1;
  long best = 0;
  for (size_t i = 0; i < t.rects.size(); ++i) {
    const RECT& r = t.rects[i];
    if (r.right <= r.left) continue;
    if (PtInRect(&r, p)) return IsSep(t.buttons[i]) ? -1 - static_cast<int>(i) : static_cast<int>(i);
    long dx = p.x < r.left ? r.left - p.x : p.x >= r.right ? p.x - r.right + 1 : 0;
    long dy = p.y < r.top ? r.top - p.y : p.y >= r.bottom ? p.y - r.bottom + 1 : 0;
    long d = dx * dx + dy * dy;
    if (nearest < 0 || d < best) {
      nearest = static_cast<int>(i);
      best = d;
    }
  }
  return -1 - std::max(nearest, 0);
}

// Sets the wraps of rows no wider than width; returns the number of rows.
int WrapTo(Toolbar& t, int width) {
  for (TBBUTTON& b : t.buttons) b.fsState &= static_cast<BYTE>(~TBSTATE_WRAP);
  int rowWidth = 0, rows = 1, last = -1;
  for (size_t i = 0; i < t.buttons.size(); ++i) {
    TBBUTTON& b = t.buttons[i];
    if (b.fsState & TBSTATE_HIDDEN) continue;
    int w = IsSep(b) ? SepWidth(b) : t.button.cx;
    if (rowWidth > 0 && rowWidth + w > width && last >= 0) {
      t.buttons[static_cast<size_t>(last)].fsState |= TBSTATE_WRAP;
      ++rows;
      rowWidth = 0;
    }
    rowWidth += w;
    last = static_cast<int>(i);
  }
  return rows;
}

// Wraps the buttons into the narrowest rows that make at most rows rows, or
// with larger into rows of an even share of the width, which may make more.
void SetRows(Toolbar& t, int rows, bool larger) {
  rows = std::max(rows, 1);
  int total = 0;
  for (const TBBUTTON& b : t.buttons)
    if (!(b.fsState & TBSTATE_HIDDEN)) total += IsSep(b) ? SepWidth(b) : t.button.cx;
  int width = std::max<int>((total + rows - 1) / rows, t.button.cx);
  while (width < total && WrapTo(t, width) > rows) ++width;
  // With larger the rows may be more than asked when the buttons need them.
  if (larger) width = std::max<int>((total + rows - 1) / rows, t.button.cx);
  WrapTo(t, width);
  Layout(t);
}

void AddButtons(Toolbar& t, size_t at, const TBBUTTON* buttons, size_t count) {
  if (!buttons) return;
  at = std::min(at, t.buttons.size());
  t.buttons.insert(t.buttons.begin() + static_cast<std::ptrdiff_t>(at), buttons, buttons + count);
  Layout(t);
}

// Finds the strip and position of an image.
bool FindImage(const Toolbar& t, int image, HBITMAP* bitmap, int* x) {
  if (image < 0) return false;
  for (const Strip& s : t.strips) {
    if (image < s.count) {
      *bitmap = s.bitmap;
      *x = image * t.bitmap.cx;
      return true;
    }
    image -= s.count;
  }
  return false;
}

void DrawImage(HDC dc, const Toolbar& t, int image, int x, int y, bool enabled) {
  HBITMAP bitmap = nullptr;
  int sx = 0;
  if (!FindImage(t, image, &bitmap, &sx)) return;
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, bitmap);
  COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), dark = GetSysColor(COLOR_BTNSHADOW);
  for (int j = 0; j < t.bitmap.cy; ++j) {
    for (int i = 0; i < t.bitmap.cx; ++i) {
      COLORREF c = GetPixel(mem, sx + i, j);
      if (c == CLR_INVALID || c == kImageBackground) continue;
      if (enabled) {
        SetPixel(dc, x + i, y + j, c);
      } else if (GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 160) {
        // Dark pixels are embossed: a highlight below right, the shadow on top.
        SetPixel(dc, x + i + 1, y + j + 1, light);
        SetPixel(dc, x + i, y + j, dark);
      }
    }
  }
  SelectObject(mem, old);
  DeleteDC(mem);
}

void Paint(HWND hwnd, Toolbar& t) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(hwnd, &ps);
  if (dc) {
    RECT client;
    GetClientRect(hwnd, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    bool flat = (Style(hwnd) & TBSTYLE_FLAT) != 0;
    for (size_t i = 0; i < t.buttons.size(); ++i) {
      const TBBUTTON& b = t.buttons[i];
      RECT r = t.rects[i];
      if (r.right <= r.left) continue;
      if (IsSep(b)) {
        if (flat && !(b.fsState & TBSTATE_WRAP)) {
          RECT line{(r.left + r.right) / 2 - 1, r.top + 2, (r.left + r.right) / 2 + 1, r.bottom - 2};
          DrawEdge(dc, &line, EDGE_ETCHED, BF_LEFT);
        }
        continue;
      }
      bool enabled = (b.fsState & TBSTATE_ENABLED) != 0;
      bool down = (b.fsState & TBSTATE_PRESSED) != 0;
      bool checked = (b.fsState & TBSTATE_CHECKED) != 0;
      if (checked && !down) {
        RECT inner = r;
        InflateRect(&inner, -1, -1);
        FillRect(dc, &inner, GetSysColorBrush(COLOR_3DLIGHT));
      }
      if (down || checked) {
        DrawEdge(dc, &r, flat ? BDR_SUNKENOUTER : EDGE_SUNKEN, BF_RECT);
      } else if (!flat) {
        DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
      }
      int x = r.left + (r.right - r.left - t.bitmap.cx) / 2 + (down || checked ? 1 : 0);
      int y = r.top + (r.bottom - r.top - t.bitmap.cy) / 2 + (down || checked ? 1 : 0);
      DrawImage(dc, t, b.iBitmap, x, y, enabled);
    }
  }
  EndPaint(hwnd, &ps);
}

void Redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, TRUE); }

void Notify(HWND hwnd, const Toolbar& t, int id) {
  HWND to = t.owner ? t.owner : GetParent(hwnd);
  if (to) SendMessageA(to, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), 0), reinterpret_cast<LPARAM>(hwnd));
}

// A click on button i: checks toggle (a group keeps one checked), then the
// command goes to the owner.
void Click(HWND hwnd, Toolbar& t, size_t i) {
  TBBUTTON& b = t.buttons[i];
  if (b.fsStyle & TBSTYLE_CHECK) {
    if ((b.fsStyle & TBSTYLE_GROUP) == TBSTYLE_GROUP) {
      size_t first = i, last = i;
      auto inGroup = [&](size_t k) { return !IsSep(t.buttons[k]) && (t.buttons[k].fsStyle & TBSTYLE_CHECKGROUP) == TBSTYLE_CHECKGROUP; };
      while (first > 0 && inGroup(first - 1)) --first;
      while (last + 1 < t.buttons.size() && inGroup(last + 1)) ++last;
      for (size_t k = first; k <= last; ++k) t.buttons[k].fsState &= static_cast<BYTE>(~TBSTATE_CHECKED);
      b.fsState |= TBSTATE_CHECKED;
    } else {
      b.fsState ^= TBSTATE_CHECKED;
    }
  }
  Redraw(hwnd);
  Notify(hwnd, t, b.idCommand);
}

// TB_ENABLEBUTTON and its kin: set or clear one state bit of a button.
LRESULT SetBit(HWND hwnd, Toolbar& t, WPARAM id, BYTE bit, bool on) {
  int i = IndexOf(t, id);
  if (i < 0) return FALSE;
  BYTE& s = t.buttons[static_cast<size_t>(i)].fsState;
  BYTE before = s;
  s = on ? static_cast<BYTE>(s | bit) : static_cast<BYTE>(s & ~bit);
  if (bit == TBSTATE_HIDDEN && s != before) Layout(t);
  if (s != before) Redraw(hwnd);
  return TRUE;
}

LRESULT GetBit(const Toolbar& t, WPARAM id, BYTE bit) {
  int i = IndexOf(t, id);
  if (i < 0) return 0;
  return (t.buttons[static_cast<size_t>(i)].fsState & bit) ? TRUE : FALSE;
}

int AddBitmap(Toolbar& t, int count, const TBADDBITMAP* add) {
  if (!add || count <= 0) return -1;
  if (add->hInst) return -1;  // only bitmap handles
  Strip s;
  s.bitmap = reinterpret_cast<HBITMAP>(add->nID);
  if (!s.bitmap) return -1;
  int first = 0;
  for (const Strip& k : t.strips) first += k.count;
  s.count = count;
  t.strips.push_back(s);
  return first;
}

LRESULT ButtonInfo(HWND hwnd, Toolbar& t, WPARAM which, TBBUTTONINFOA* info, bool set) {
  if (!info) return -1;
  int i = (info->dwMask & TBIF_BYINDEX) ? (Valid(t, which) ? static_cast<int>(which) : -1) : IndexOf(t, which);
  if (i < 0) return -1;
  TBBUTTON& b = t.buttons[static_cast<size_t>(i)];
  if (!set) {
    if (info->dwMask & TBIF_COMMAND) info->idCommand = b.idCommand;
    if (info->dwMask & TBIF_IMAGE) info->iImage = b.iBitmap;
    if (info->dwMask & TBIF_STATE) info->fsState = b.fsState;
    if (info->dwMask & TBIF_STYLE) info->fsStyle = b.fsStyle;
    if (info->dwMask & TBIF_LPARAM) info->lParam = b.dwData;
    if (info->dwMask & TBIF_SIZE) info->cx = static_cast<WORD>(t.rects[static_cast<size_t>(i)].right - t.rects[static_cast<size_t>(i)].left);
    if ((info->dwMask & TBIF_TEXT) && info->pszText && info->cchText > 0) info->pszText[0] = 0;
    return i;
  }
  if (info->dwMask & TBIF_COMMAND) b.idCommand = info->idCommand;
  if (info->dwMask & TBIF_IMAGE) b.iBitmap = info->iImage;
  if (info->dwMask & TBIF_STATE) b.fsState = info->fsState;
  if (info->dwMask & TBIF_STYLE) b.fsStyle = info->fsStyle;
  if (info->dwMask & TBIF_LPARAM) b.dwData = info->lParam;
  if ((info->dwMask & TBIF_SIZE) && IsSep(b)) b.iBitmap = info->cx;
  Layout(t);
  Redraw(hwnd);
  return TRUE;
}

void AutoSize(HWND hwnd, Toolbar& t) {
  DWORD style = Style(hwnd);
  if (style & CCS_NORESIZE) return;
  SIZE s = Extent(t);
  HWND parent = GetParent(hwnd);
  RECT pr{0, 0, s.cx, s.cy};
  if (parent && !(style & CCS_NOPARENTALIGN)) GetClientRect(parent, &pr);
  MoveWindow(hwnd, 0, 0, std::max<LONG>(pr.right - pr.left, s.cx), s.cy, TRUE);
}

LRESULT ToolbarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Toolbar* t = StateOf(hwnd);
  switch (msg) {
    case WM_NCCREATE: {
      auto* s = new Toolbar;
      SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(s));
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    case WM_NCDESTROY:
      if (t) {
        delete t;
        SetWindowLongPtrA(hwnd, 0, 0);
      }
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    default:
      break;
  }
  if (!t) return DefWindowProcA(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_PAINT:
      Paint(hwnd, *t);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case TB_BUTTONSTRUCTSIZE:
      return 0;
    case TB_ADDBUTTONSA:
      AddButtons(*t, t->buttons.size(), reinterpret_cast<const TBBUTTON*>(lParam), wParam);
      Redraw(hwnd);
      return TRUE;
    case TB_INSERTBUTTONA:
      AddButtons(*t, wParam, reinterpret_cast<const TBBUTTON*>(lParam), 1);
      Redraw(hwnd);
      return TRUE;
    case TB_DELETEBUTTON:
      if (!Valid(*t, wParam)) return FALSE;
      t->buttons.erase(t->buttons.begin() + static_cast<std::ptrdiff_t>(wParam));
      t->pressed = -1;
      Layout(*t);
      Redraw(hwnd);
      return TRUE;
    case TB_GETBUTTON:
      if (!Valid(*t, wParam) || !lParam) return FALSE;
      *reinterpret_cast<TBBUTTON*>(lParam) = t->buttons[wParam];
      return TRUE;
    case TB_BUTTONCOUNT:
      return static_cast<LRESULT>(t->buttons.size());
    case TB_COMMANDTOINDEX:
      return IndexOf(*t, wParam);
    case TB_SETCMDID:
      if (!Valid(*t, wParam)) return FALSE;
      t->buttons[wParam].idCommand = static_cast<int>(lParam);
      return TRUE;
    case TB_ENABLEBUTTON:
      return SetBit(hwnd, *t, wParam, TBSTATE_ENABLED, LOWORD(lParam) != 0);
    case TB_CHECKBUTTON:
      return SetBit(hwnd, *t, wParam, TBSTATE_CHECKED, LOWORD(lParam) != 0);
    case TB_PRESSBUTTON:
      return SetBit(hwnd, *t, wParam, TBSTATE_PRESSED, LOWORD(lParam) != 0);
    case TB_HIDEBUTTON:
      return SetBit(hwnd, *t, wParam, TBSTATE_HIDDEN, LOWORD(lParam) != 0);
    case TB_INDETERMINATE:
      return SetBit(hwnd, *t, wParam, TBSTATE_INDETERMINATE, LOWORD(lParam) != 0);
    case TB_ISBUTTONENABLED:
      return GetBit(*t, wParam, TBSTATE_ENABLED);
    case TB_ISBUTTONCHECKED:
      return GetBit(*t, wParam, TBSTATE_CHECKED);
    case TB_ISBUTTONPRESSED:
      return GetBit(*t, wParam, TBSTATE_PRESSED);
    case TB_ISBUTTONHIDDEN:
      return GetBit(*t, wParam, TBSTATE_HIDDEN);
    case TB_ISBUTTONINDETERMINATE:
      return GetBit(*t, wParam, TBSTATE_INDETERMINATE);
    case TB_SETSTATE: {
      int i = IndexOf(*t, wParam);
      if (i < 0) return FALSE;
      BYTE before = t->buttons[static_cast<size_t>(i)].fsState;
      t->buttons[static_cast<size_t>(i)].fsState = static_cast<BYTE>(LOWORD(lParam));
      if ((before ^ LOWORD(lParam)) & (TBSTATE_HIDDEN | TBSTATE_WRAP)) Layout(*t);
      Redraw(hwnd);
      return TRUE;
    }
    case TB_GETSTATE: {
      int i = IndexOf(*t, wParam);
      return i < 0 ? -1 : t->buttons[static_cast<size_t>(i)].fsState;
    }
    case TB_GETBITMAP: {
      int i = IndexOf(*t, wParam);
      return i < 0 ? -1 : t->buttons[static_cast<size_t>(i)].iBitmap;
    }
    case TB_ADDBITMAP:
      return AddBitmap(*t, static_cast<int>(wParam), reinterpret_cast<const TBADDBITMAP*>(lParam));
    case TB_REPLACEBITMAP: {
      auto* r = reinterpret_cast<const TBREPLACEBITMAP*>(lParam);
      if (!r || r->hInstOld || r->hInstNew || !r->nIDNew || r->nButtons <= 0) return FALSE;
      for (Strip& strip : t->strips) {
        if (strip.bitmap != reinterpret_cast<HBITMAP>(r->nIDOld)) continue;
        strip.bitmap = reinterpret_cast<HBITMAP>(r->nIDNew);
        strip.count = r->nButtons;
        Redraw(hwnd);
        return TRUE;
      }
      return FALSE;
    }
    case TB_GETITEMRECT:
      if (!Valid(*t, wParam) || !lParam) return FALSE;
      *reinterpret_cast<RECT*>(lParam) = t->rects[wParam];
      return TRUE;
    case TB_GETRECT: {
      int i = IndexOf(*t, wParam);
      if (i < 0 || !lParam) return FALSE;
      *reinterpret_cast<RECT*>(lParam) = t->rects[static_cast<size_t>(i)];
      return TRUE;
    }
    case TB_SETBITMAPSIZE: {
      int cx = LOWORD(lParam), cy = HIWORD(lParam);
      if (cx <= 0 || cy <= 0) return FALSE;
      t->bitmap = SIZE{cx, cy};
      t->button.cx = std::max<LONG>(t->button.cx, cx + 7);
      t->button.cy = std::max<LONG>(t->button.cy, cy + 7);
      Layout(*t);
      return TRUE;
    }
    case TB_SETBUTTONSIZE: {
      int cx = LOWORD(lParam), cy = HIWORD(lParam);
      if (cx <= 0 || cy <= 0) return FALSE;
      t->button = SIZE{cx, cy};
      Layout(*t);
      Redraw(hwnd);
      return TRUE;
    }
    case TB_GETBUTTONSIZE:
      return MAKELONG(static_cast<WORD>(t->button.cx), static_cast<WORD>(t->button.cy));
    case TB_SETINDENT:
      t->indent = static_cast<int>(wParam);
      Layout(*t);
      return TRUE;
    case TB_SETROWS: {
      SetRows(*t, LOWORD(wParam), HIWORD(wParam) != 0);
      if (lParam) {
        SIZE s = Extent(*t);
        *reinterpret_cast<RECT*>(lParam) = RECT{0, 0, s.cx, s.cy};
      }
      Redraw(hwnd);
      return 0;
    }
    case TB_GETROWS:
      return Rows(*t);
    case TB_GETMAXSIZE:
      if (!lParam) return FALSE;
      *reinterpret_cast<SIZE*>(lParam) = Extent(*t);
      return TRUE;
    case TB_AUTOSIZE:
      AutoSize(hwnd, *t);
      return 0;
    case TB_SETTOOLTIPS:
      t->tooltips = reinterpret_cast<HWND>(wParam);
      return 0;
    case TB_GETTOOLTIPS:
      return reinterpret_cast<LRESULT>(t->tooltips);
    case WM_USER + 37:  // TB_SETPARENT
    {
      HWND old = t->owner ? t->owner : GetParent(hwnd);
      t->owner = reinterpret_cast<HWND>(wParam);
      return reinterpret_cast<LRESULT>(old);
    }
    case TB_SETSTYLE:
      SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(lParam));
      Redraw(hwnd);
      return 0;
    case TB_GETSTYLE:
      return Style(hwnd);
    case TB_GETBUTTONINFOA:
      return ButtonInfo(hwnd, *t, wParam, reinterpret_cast<TBBUTTONINFOA*>(lParam), false);
    case TB_SETBUTTONINFOA:
      return ButtonInfo(hwnd, *t, wParam, reinterpret_cast<TBBUTTONINFOA*>(lParam), true);
    case TB_HITTEST:
      if (!lParam) return -1;
      return HitTest(*t, *reinterpret_cast<const POINT*>(lParam));
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      int i = HitTest(*t, p);
      if (i < 0 || !(t->buttons[static_cast<size_t>(i)].fsState & TBSTATE_ENABLED)) return 0;
      t->pressed = i;
      t->pressedInside = true;
      t->buttons[static_cast<size_t>(i)].fsState |= TBSTATE_PRESSED;
      Redraw(hwnd);
      return 0;
    }
    case WM_MOUSEMOVE: {
      if (t->pressed < 0 || !Valid(*t, static_cast<WPARAM>(t->pressed))) return 0;
      POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      bool inside = HitTest(*t, p) == t->pressed;
      if (inside != t->pressedInside) {
        t->pressedInside = inside;
        BYTE& s = t->buttons[static_cast<size_t>(t->pressed)].fsState;
        s = inside ? static_cast<BYTE>(s | TBSTATE_PRESSED) : static_cast<BYTE>(s & ~TBSTATE_PRESSED);
        Redraw(hwnd);
      }
      return 0;
    }
    case WM_LBUTTONUP: {
      int i = t->pressed;
      t->pressed = -1;
      if (i < 0 || !Valid(*t, static_cast<WPARAM>(i))) return 0;
      t->buttons[static_cast<size_t>(i)].fsState &= static_cast<BYTE>(~TBSTATE_PRESSED);
      POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      if (HitTest(*t, p) == i && (t->buttons[static_cast<size_t>(i)].fsState & TBSTATE_ENABLED)) {
        Click(hwnd, *t, static_cast<size_t>(i));
      } else {
        Redraw(hwnd);
      }
      return 0;
    }
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

namespace platform {

void RegisterBarControlClasses() {
  if (!GetClassInfoA(nullptr, TOOLBARCLASSNAMEA, nullptr)) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = ToolbarProc;
    wc.cbWndExtra = sizeof(void*);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1));
    wc.lpszClassName = TOOLBARCLASSNAMEA;
    RegisterClassA(&wc);
  }
  barctl::RegisterStatusBarClass();
}

}  // namespace platform
