// What the headless program leaves to its UI driver, answered with windows
// on the display: pop-up menus, message boxes and the common dialogs are
// windows of their own, and modal dialogs run until the user ends them.
#include <fnmatch.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/core/nonclient.h"
#include "platform/core/uidriver.h"
#include "platform/core/wingdi.h"
#include "platform/display/display.h"
#include "platform/display/display_dialogs.h"
#include "platform/gdi/gdi.h"

namespace platform::display {

HFONT GuiFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

void RegisterOnce(const char* name, WNDPROC proc, int background) {
  WNDCLASSA wc{};
  if (GetClassInfoA(nullptr, name, &wc)) return;
  wc.lpfnWndProc = proc;
  wc.lpszClassName = name;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(background + 1));
  RegisterClassA(&wc);
}

namespace {

// Runs the program's messages until `done` says so. `filter` sees each
// message first and returns true for those it took. False when the program
// was told to quit meanwhile (the quit is posted again for the outer loop).
// With a `waiting` window (a dialog or message box), its owner hears each
// time the messages run out that the window waits for input (WM_ENTERIDLE,
// MSGF_DIALOGBOX): what it shows of the state, such as the lock keys, is
// brought up to date meanwhile. Paints and timers with a procedure of their
// own (the caret's blink) do not count as something having happened.
bool ModalLoop(const std::function<bool()>& done, const std::function<bool(MSG&)>& filter,
               HWND waiting = nullptr) {
  MSG m{};
  bool active = true;
  while (!done()) {
    if (waiting && active && !PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE)) {
      active = false;
      HWND owner = IsWindow(waiting) ? GetWindow(waiting, GW_OWNER) : nullptr;
      constexpr WPARAM kDialogBoxIdle = 0;  // MSGF_DIALOGBOX
      if (owner) SendMessageA(owner, WM_ENTERIDLE, kDialogBoxIdle, reinterpret_cast<LPARAM>(waiting));
      continue;
    }
    if (!GetMessageA(&m, nullptr, 0, 0)) {
      PostQuitMessage(static_cast<int>(m.wParam));
      return false;
    }
    if (m.message != WM_PAINT && !(m.message == WM_TIMER && m.lParam)) active = true;
    if (filter && filter(m)) continue;
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  return true;
}

bool IsKeyboard(UINT msg) { return msg >= WM_KEYDOWN && msg <= WM_SYSKEYUP; }
bool IsMouse(UINT msg) { return msg >= WM_MOUSEMOVE && msg <= WM_MOUSEWHEEL; }

HWND RootOf(HWND hwnd) { return hwnd && IsWindow(hwnd) ? GetAncestor(hwnd, GA_ROOT) : nullptr; }

SIZE Measure(HWND hwnd, const std::string& text) {
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, GuiFont());
  SIZE s{};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &s);
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return s;
}

// Puts a window of this size over its owner's middle, inside the screen.
POINT CentredOn(HWND owner, int width, int height) {
  RECT r{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (owner) GetWindowRect(owner, &r);
  LONG x = (r.left + r.right - width) / 2, y = (r.top + r.bottom - height) / 2;
  x = std::clamp<LONG>(x, 0, std::max(0, GetSystemMetrics(SM_CXSCREEN) - width));
  y = std::clamp<LONG>(y, 0, std::max(0, GetSystemMetrics(SM_CYSCREEN) - height));
  return POINT{x, y};
}

// --- Pop-up menus -------------------------------------------------------------------

constexpr UINT kCancelAll = 0xFFFFFFFF;  // a click outside every menu
// Left or Right past the items of a menu bar's drop-down: the bar's item
// before or after it is wanted instead.
constexpr UINT kBarLeft = 0xFFFFFFFE, kBarRight = 0xFFFFFFFD;
constexpr int kItemHeight = 22, kSeparatorHeight = 7, kCheckWidth = 20, kPad = 8, kArrowWidth = 18;

struct MenuLine {
  std::string text, shortcut;
  std::string marked;  // the text as drawn with its mnemonic's underline ("&" before it)
  char mnemonic = 0;
  UINT id = 0, state = 0;
  int position = 0;  // in the menu
  HMENU sub = nullptr;
  RECT rect{};
  bool separator() const { return state & MF_SEPARATOR; }
  bool enabled() const { return !separator() && !(state & (MF_GRAYED | MF_DISABLED)); }
};

// As the desktop's toolkit does, the mnemonics are underlined in a menu
// opened from the keyboard, and from the first key pressed in a menu on
// (in its sub-menus too).
struct MenuView {
  std::vector<MenuLine> lines;
  int hot = -1;
  bool keyboard = false;
};

std::map<HWND, MenuView*>& Menus() {
  static std::map<HWND, MenuView*> menus;
  return menus;
}

// "&Open...\tCtrl+O": the text without its ampersands, the mnemonic, and
// the shortcut shown on the right.
void SplitLabel(const std::string& label, MenuLine& line) {
  std::string text = label, shortcut;
  if (size_t tab = text.find('\t'); tab != std::string::npos) {
    shortcut = text.substr(tab + 1);
    text.resize(tab);
  }
  std::string shown, marked;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) {
      ++i;
      if (text[i] != '&' && !line.mnemonic) {
        line.mnemonic = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
        marked += '&';
      }
    }
    shown += text[i];
    marked += text[i] == '&' ? "&&" : std::string(1, text[i]);
  }
  line.text = shown;
  line.marked = marked;
  line.shortcut = shortcut;
}

LRESULT MenuProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto it = Menus().find(hwnd);
  if (msg != WM_PAINT || it == Menus().end()) {
    if (msg == WM_MOUSEACTIVATE) return 3;  // MA_NOACTIVATE
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
  MenuView& v = *it->second;
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client{};
  GetClientRect(hwnd, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_MENU));
  RECT edge = client;
  DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT);
  HGDIOBJ old = SelectObject(dc, GuiFont());
  SetBkMode(dc, TRANSPARENT);
  for (size_t i = 0; i < v.lines.size(); ++i) {
    const MenuLine& l = v.lines[i];
    RECT r = l.rect;
    if (l.separator()) {
      RECT line{r.left + 2, (r.top + r.bottom) / 2, r.right - 2, (r.top + r.bottom) / 2 + 1};
      FillRect(dc, &line, GetSysColorBrush(COLOR_GRAYTEXT));
      continue;
    }
    bool hot = static_cast<int>(i) == v.hot;
    if (hot) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(!l.enabled() ? COLOR_GRAYTEXT : hot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
    if (l.state & MF_CHECKED) {
      RECT c{r.left, r.top, r.left + kCheckWidth, r.bottom};
      DrawTextA(dc, "\xE2\x9C\x93", -1, &c, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    RECT t{r.left + kCheckWidth, r.top, r.right - kArrowWidth, r.bottom};
    DrawTextA(dc, l.marked.c_str(), -1, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | (v.keyboard ? 0 : DT_HIDEPREFIX));
    if (!l.shortcut.empty())
      DrawTextA(dc, l.shortcut.c_str(), -1, &t, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (l.sub) {
      RECT a{r.right - kArrowWidth, r.top, r.right, r.bottom};
      DrawTextA(dc, "\xE2\x96\xB8", -1, &a, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
  }
  SelectObject(dc, old);
  EndPaint(hwnd, &ps);
  return 0;
}

int LineAt(const MenuView& v, POINT p) {
  for (size_t i = 0; i < v.lines.size(); ++i) {
    const RECT& r = v.lines[i].rect;
    if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return static_cast<int>(i);
  }
  return -1;
}

// Shows `menu` with its top left corner at the screen point and works it
// until a command is chosen (its id), the menu is left (0: Escape or Left in
// a sub-menu) or a click falls outside every menu (kCancelAll). In a menu
// bar's drop-down (barDropDown) Left in the drop-down itself and Right on an
// item without a sub-menu ask for the bar's neighbours (kBarLeft, kBarRight).
// keyboard: opened from the keyboard.
UINT TrackMenu(HMENU menu, HWND owner, int x, int y, bool barDropDown, bool keyboard) {
  RegisterOnce("VennoraMenuPopup", MenuProc, COLOR_MENU);
  MenuView view;
  view.keyboard = keyboard;
  int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    MenuLine line;
    line.state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
    if (line.state == static_cast<UINT>(-1)) continue;
    char label[512] = {};
    GetMenuStringA(menu, static_cast<UINT>(i), label, sizeof label, MF_BYPOSITION);
    SplitLabel(label, line);
    line.sub = GetSubMenu(menu, i);
    line.id = line.sub ? 0 : GetMenuItemID(menu, i);
    line.position = i;
    view.lines.push_back(line);
  }
  if (view.lines.empty()) return 0;
  HWND popup = CreateWindowExA(0, "VennoraMenuPopup", "", WS_POPUP, x, y, 1, 1, owner, nullptr, nullptr, nullptr);
  if (!popup) return 0;
  // Layout: one row per item, as wide as the widest text and shortcut.
  int textWidth = 0, shortcutWidth = 0, top = 2;
  for (auto& l : view.lines) {
    textWidth = std::max<int>(textWidth, Measure(popup, l.text).cx);
    if (!l.shortcut.empty()) shortcutWidth = std::max<int>(shortcutWidth, Measure(popup, l.shortcut).cx + 2 * kPad);
  }
  int width = kCheckWidth + textWidth + shortcutWidth + kArrowWidth + 4;
  for (auto& l : view.lines) {
    int h = l.separator() ? kSeparatorHeight : kItemHeight;
    l.rect = RECT{2, top, width - 2, top + h};
    top += h;
  }
  int height = top + 2;
  // Kept on the screen: a menu that would run off the right or bottom edge
  // opens to the other side.
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  if (x + width > sw) x = std::max(0, sw - width);
  if (y + height > sh) y = std::max(0, sh - height);
  Menus()[popup] = &view;
  SetWindowPos(popup, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(popup, SW_SHOWNOACTIVATE);
  SetCapture(popup);

  UINT result = 0;
  bool decided = false;
  auto setHot = [&](int i) {
    if (i == view.hot) return;
    view.hot = i;
    InvalidateRect(popup, nullptr, TRUE);
    // The owner shows the item's prompt.
    if (i >= 0) MenuItemHighlighted(owner, menu, view.lines[static_cast<size_t>(i)].position);
  };
  auto step = [&](int dir) {
    int n = static_cast<int>(view.lines.size());
    for (int k = 1; k <= n; ++k) {
      int i = ((view.hot < 0 ? (dir > 0 ? -1 : 0) : view.hot) + dir * k + n * 2) % n;
      if (!view.lines[static_cast<size_t>(i)].separator()) return setHot(i);
    }
  };
  // Opens the item: a command ends the menu, a sub-menu opens beside it.
  auto choose = [&](int i) {
    if (i < 0 || !view.lines[static_cast<size_t>(i)].enabled()) return;
    const MenuLine& l = view.lines[static_cast<size_t>(i)];
    if (!l.sub) {
      result = l.id;
      decided = true;
      return;
    }
    POINT corner{l.rect.right, l.rect.top};
    ClientToScreen(popup, &corner);
    if (owner) SendMessageA(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(l.sub), i);
    UINT r = TrackMenu(l.sub, owner, corner.x, corner.y - 2, barDropDown, view.keyboard);
    if (!IsWindow(popup)) {
      decided = true;
      return;
    }
    SetCapture(popup);
    if (r) {
      result = r;
      decided = true;
    }
  };
  bool running = ModalLoop([&] { return decided || !IsWindow(popup); },
                           [&](MSG& m) {
                             if (IsKeyboard(m.message)) {
                               if (!view.keyboard && (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN)) {
                                 view.keyboard = true;
                                 InvalidateRect(popup, nullptr, TRUE);
                               }
                               if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
                                 switch (m.wParam) {
                                   case VK_ESCAPE: decided = true; break;
                                   case VK_LEFT:
                                     if (owner != nullptr && Menus().size() > 1) {
                                       decided = true;
                                     } else if (barDropDown) {
                                       result = kBarLeft;
                                       decided = true;
                                     }
                                     break;
                                   case VK_UP: step(-1); break;
                                   case VK_DOWN: step(1); break;
                                   case VK_RIGHT:
                                     if (view.hot >= 0 && view.lines[static_cast<size_t>(view.hot)].sub) {
                                       choose(view.hot);
                                     } else if (barDropDown) {
                                       result = kBarRight;
                                       decided = true;
                                     }
                                     break;
                                   case VK_RETURN: choose(view.hot); break;
                                   case VK_MENU:
                                     result = kCancelAll;
                                     decided = true;
                                     break;
                                   default: break;
                                 }
                                 // The key that ended the menu (Return on a
                                 // command, Escape) was the menu's: its
                                 // character does not go on to the window
                                 // with the focus once the menu is gone.
                                 if (decided) platform::DropCharactersOfKey(m);
                               } else if (m.message == WM_CHAR || m.message == WM_SYSCHAR) {
                                 char c = static_cast<char>(std::tolower(static_cast<int>(m.wParam & 0xFF)));
                                 for (size_t i = 0; i < view.lines.size(); ++i)
                                   if (view.lines[i].mnemonic == c && view.lines[i].enabled()) {
                                     setHot(static_cast<int>(i));
                                     choose(static_cast<int>(i));
                                     break;
                                   }
                               }
                               return true;
                             }
                             if (!IsMouse(m.message)) return false;
                             POINT p{static_cast<SHORT>(LOWORD(m.lParam)), static_cast<SHORT>(HIWORD(m.lParam))};
                             if (m.hwnd != popup) {
                               if (m.message != WM_MOUSEMOVE) {
                                 result = kCancelAll;
                                 decided = true;
                               }
                               return true;
                             }
                             int at = LineAt(view, p);
                             switch (m.message) {
                               case WM_MOUSEMOVE:
                                 if (at >= 0) setHot(at);
                                 break;
                               case WM_LBUTTONUP:
                               case WM_RBUTTONUP:
                                 if (at >= 0) choose(at);
                                 break;
                               case WM_LBUTTONDOWN:
                               case WM_RBUTTONDOWN:
                               case WM_MBUTTONDOWN:
                                 if (at < 0) {
                                   RECT c{};
                                   GetClientRect(popup, &c);
                                   if (p.x < c.left || p.y < c.top || p.x >= c.right || p.y >= c.bottom) {
                                     result = kCancelAll;
                                     decided = true;
                                   }
                                 }
                                 break;
                               default:
                                 break;
                             }
                             return true;
                           });
  if (!running) result = kCancelAll;
  Menus().erase(popup);
  if (GetCapture() == popup) ReleaseCapture();
  if (IsWindow(popup)) DestroyWindow(popup);
  return result;
}

// --- Message boxes and file dialogs ----------------------------------------------------

struct Box {
  std::string text;
  UINT icon = 0;  // the MB_ICONMASK bits
  int answer = 0;
  int cancel = 0;  // what Escape and the close box answer, 0: nothing
  RECT textRect{};
  // Notices from the window's own controls (other than its buttons).
  std::function<void(WPARAM, LPARAM)> command;
};

std::map<HWND, Box*>& Boxes() {
  static std::map<HWND, Box*> boxes;
  return boxes;
}

LRESULT BoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto it = Boxes().find(hwnd);
  if (it == Boxes().end()) return DefWindowProcA(hwnd, msg, wParam, lParam);
  Box& b = *it->second;
  switch (msg) {
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) >= IDOK && LOWORD(wParam) <= IDNO)
        b.answer = LOWORD(wParam);
      else if (b.command)
        b.command(wParam, lParam);
      return 0;
    case WM_CLOSE:
      if (b.cancel) b.answer = b.cancel;
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      HGDIOBJ old = SelectObject(dc, GuiFont());
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      RECT r = b.textRect;
      DrawTextA(dc, b.text.c_str(), -1, &r, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
      SelectObject(dc, old);
      if (cairo_surface_t* surface = b.icon ? WindowSurface(hwnd) : nullptr) {
        // Straight onto the surface, in window units: it maps them to the display's pixels.
        cairo_t* cr = cairo_create(surface);
        const RECT i = BoxIconRect();
        DrawBoxIcon(cr, b.icon, i.left, i.top, i.right - i.left);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

std::vector<ButtonSpec> ButtonsOf(UINT style) {
  switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO: return {{IDYES, "&Yes"}, {IDNO, "&No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
    default: return {{IDOK, "OK"}};
  }
}

}  // namespace

int BoxIconSize() { return (24 * 96 + 36) / 72; }  // 24 points

RECT BoxIconRect() { return RECT{kMargin, kMargin, kMargin + BoxIconSize(), kMargin + BoxIconSize()}; }

void DrawBoxIcon(cairo_t* cr, UINT icon, double x, double y, double size) {
  const UINT kind = icon & MB_ICONMASK;
  if (!cr || size <= 0 ||
      (kind != MB_ICONERROR && kind != MB_ICONWARNING && kind != MB_ICONQUESTION && kind != MB_ICONINFORMATION))
    return;
  // Flat pictures in the desktop's palette: a red disc with a cross, an
  // amber triangle with an exclamation mark, blue discs with a question mark
  // or an "i". Drawn in a unit square.
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, size, size);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  auto dot = [&](double cx, double cy, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_fill(cr);
  };
  if (kind == MB_ICONWARNING) {
    cairo_move_to(cr, 0.5, 0.08);
    cairo_line_to(cr, 0.95, 0.88);
    cairo_line_to(cr, 0.05, 0.88);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 0xE5 / 255.0, 0xA5 / 255.0, 0x0A / 255.0);
    cairo_set_line_width(cr, 0.08);  // rounds the corners
    cairo_fill_preserve(cr);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0x24 / 255.0, 0x1F / 255.0, 0x31 / 255.0);
    cairo_set_line_width(cr, 0.1);
    cairo_move_to(cr, 0.5, 0.36);
    cairo_line_to(cr, 0.5, 0.6);
    cairo_stroke(cr);
    dot(0.5, 0.75, 0.06);
  } else {
    if (kind == MB_ICONERROR)
      cairo_set_source_rgb(cr, 0xE0 / 255.0, 0x1B / 255.0, 0x24 / 255.0);
    else
      cairo_set_source_rgb(cr, 0x35 / 255.0, 0x84 / 255.0, 0xE4 / 255.0);
    dot(0.5, 0.5, 0.47);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 0.1);
    if (kind == MB_ICONERROR) {
      cairo_move_to(cr, 0.34, 0.34);
      cairo_line_to(cr, 0.66, 0.66);
      cairo_move_to(cr, 0.66, 0.34);
      cairo_line_to(cr, 0.34, 0.66);
      cairo_stroke(cr);
    } else if (kind == MB_ICONQUESTION) {
      cairo_arc(cr, 0.5, 0.38, 0.13, M_PI, 2.5 * M_PI);
      cairo_line_to(cr, 0.5, 0.6);
      cairo_stroke(cr);
      dot(0.5, 0.75, 0.06);
    } else {
      dot(0.5, 0.27, 0.065);
      cairo_set_line_width(cr, 0.12);
      cairo_move_to(cr, 0.5, 0.43);
      cairo_line_to(cr, 0.5, 0.74);
      cairo_stroke(cr);
    }
  }
  cairo_restore(cr);
}

void SetBoxCommand(HWND box, std::function<void(WPARAM, LPARAM)> command) {
  auto it = Boxes().find(box);
  if (it != Boxes().end()) it->second->command = std::move(command);
}

int RunBox(HWND owner, const std::string& caption, const std::string& text, const std::vector<ButtonSpec>& buttons,
           int defaultId, int cancelId, int extraHeight, const std::function<void(HWND, int)>& extra,
           const std::function<void(HWND, int)>& beforeEnd, UINT icon) {
  RegisterOnce("VennoraMessageBox", BoxProc, COLOR_BTNFACE);
  owner = RootOf(owner);
  Box box;
  box.text = text;
  box.cancel = cancelId;
  switch (icon & MB_ICONMASK) {
    case MB_ICONERROR:
    case MB_ICONWARNING:
    case MB_ICONQUESTION:
    case MB_ICONINFORMATION:
      box.icon = icon & MB_ICONMASK;
      break;
    default:
      break;
  }
  HWND hwnd = CreateWindowExA(WS_EX_DLGMODALFRAME, "VennoraMessageBox", caption.c_str(),
                              WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 100, 100, owner, nullptr, nullptr, nullptr);
  if (!hwnd) return defaultId;
  Boxes()[hwnd] = &box;
  // The text wraps at about 400 units.
  RECT t{0, 0, 400, 0};
  if (!text.empty()) {
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, GuiFont());
    DrawTextA(dc, text.c_str(), -1, &t, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
  }
  int rowWidth = static_cast<int>(buttons.size()) * (kButtonWidth + kGap) - kGap;
  // An icon stands left of the text, which moves right for it.
  const int iconSize = box.icon ? BoxIconSize() : 0, textLeft = kMargin + (box.icon ? iconSize + kMargin : 0);
  int clientW = std::max<int>({textLeft - kMargin + (t.right - t.left), rowWidth, extraHeight ? 400 : 0}) + 2 * kMargin;
  // Wide enough for the caption to show whole, as far as the screen allows.
  const auto style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
  const auto exStyle = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_EXSTYLE));
  RECT sides{0, 0, 0, 0};
  AdjustWindowRectEx(&sides, style, FALSE, exStyle);
  const int frameWidth = sides.right - sides.left;
  const int titleWidth = std::min(platform::WindowWidthForTitle(style, exStyle, caption), GetSystemMetrics(SM_CXSCREEN));
  clientW = std::max(clientW, titleWidth - frameWidth);
  // A text lower than the icon is centred beside it.
  const int textTop = kMargin + std::max<int>(0, (iconSize - (t.bottom - t.top)) / 2);
  box.textRect = RECT{textLeft, textTop, textLeft + (t.right - t.left), textTop + (t.bottom - t.top)};
  int y = std::max<int>(box.textRect.bottom, box.icon ? kMargin + iconSize : 0) + (text.empty() && !box.icon ? 0 : kMargin);
  if (extra) extra(hwnd, y);
  y += extraHeight;
  int x = clientW - kMargin - rowWidth;
  HWND defaultButton = nullptr;
  for (const auto& b : buttons) {
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (b.id == defaultId ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    HWND button = CreateWindowExA(0, "BUTTON", b.text, style, x, y, kButtonWidth, kButtonHeight, hwnd,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(b.id)), nullptr, nullptr);
    if (b.id == defaultId) defaultButton = button;
    x += kButtonWidth + kGap;
  }
  RECT frame{0, 0, clientW, y + kButtonHeight + kMargin};
  AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  int w = frame.right - frame.left, h = frame.bottom - frame.top;
  POINT at = CentredOn(owner, w, h);
  SetWindowPos(hwnd, nullptr, at.x, at.y, w, h, SWP_NOZORDER);
  bool reenable = owner && IsWindowEnabled(owner);
  if (reenable) EnableWindow(owner, FALSE);
  ShowWindow(hwnd, SW_SHOW);
  // The keyboard starts in the first of the extra controls that takes it (not a label).
  HWND first = GetWindow(hwnd, GW_CHILD);
  if (first && !(GetWindowLongA(first, GWL_STYLE) & WS_TABSTOP)) first = GetNextDlgTabItem(hwnd, first, FALSE);
  SetFocus(extra && first ? first : defaultButton ? defaultButton : hwnd);
  ModalLoop([&] { return box.answer != 0 || !IsWindow(hwnd); },
            [&](MSG& m) {
              if (m.hwnd != hwnd && !IsChild(hwnd, m.hwnd)) return false;
              // Letters: the buttons' mnemonics ("n" for "&No"), as in a dialog.
              // The characters of Tab, Return and Escape are not typed: their keys move or answer.
              if (m.message == WM_CHAR && (m.wParam == '\t' || m.wParam == '\r' || m.wParam == 0x1B)) return true;
              if (m.message == WM_CHAR || m.message == WM_SYSCHAR) return IsDialogMessageA(hwnd, &m) != FALSE;
              if (m.message != WM_KEYDOWN) return false;
              // Return and Esc in a dropped list close the list.
              constexpr LRESULT kWantMessage = 0x0004;  // DLGC_WANTMESSAGE
              if ((m.wParam == VK_RETURN || m.wParam == VK_ESCAPE) &&
                  (SendMessageA(m.hwnd, WM_GETDLGCODE, m.wParam, reinterpret_cast<LPARAM>(&m)) & kWantMessage))
                return false;
              if (m.wParam == VK_TAB) {
                // Tab and Shift+Tab go round the controls.
                HWND focus = GetFocus();
                HWND first = GetWindow(hwnd, GW_CHILD);
                if (!focus || GetParent(focus) != hwnd) focus = first;
                // Labels and the like are passed over.
                if (HWND next = GetNextDlgTabItem(hwnd, focus, GetKeyState(VK_SHIFT) < 0)) SetFocus(next);
                return true;
              }
              if (m.wParam == VK_LEFT || m.wParam == VK_RIGHT || m.wParam == VK_UP || m.wParam == VK_DOWN) {
                // The arrows go round the buttons, as in a group of them.
                HWND focus = GetFocus();
                const int id = focus && GetParent(focus) == hwnd ? GetDlgCtrlID(focus) : 0;
                auto at = std::find_if(buttons.begin(), buttons.end(), [&](const ButtonSpec& b) { return b.id == id; });
                if (at == buttons.end()) return false;
                const size_t n = buttons.size(), i = static_cast<size_t>(at - buttons.begin());
                const bool back = m.wParam == VK_LEFT || m.wParam == VK_UP;
                if (HWND to = GetDlgItem(hwnd, buttons[back ? (i + n - 1) % n : (i + 1) % n].id)) SetFocus(to);
                return true;
              }
              if (m.wParam == VK_ESCAPE && cancelId) {
                box.answer = cancelId;
                return true;
              }
              if (m.wParam == VK_RETURN) {
                // Return presses the button that has the keyboard, else the default one.
                HWND focus = GetFocus();
                int id = focus && GetParent(focus) == hwnd ? GetDlgCtrlID(focus) : 0;
                bool isButton = std::any_of(buttons.begin(), buttons.end(), [&](const ButtonSpec& b) { return b.id == id; });
                box.answer = isButton ? id : defaultId;
                return true;
              }
              return false;
            },
            hwnd);
  int answer = box.answer ? box.answer : (cancelId ? cancelId : defaultId);
  if (beforeEnd && IsWindow(hwnd)) beforeEnd(hwnd, answer);
  Boxes().erase(hwnd);
  if (reenable && IsWindow(owner)) EnableWindow(owner, TRUE);
  if (IsWindow(hwnd)) DestroyWindow(hwnd);
  if (owner && IsWindow(owner)) SetActiveWindow(owner);
  return answer;
}

namespace {

constexpr int kFileEditId = 1152, kFolderTextId = 1088, kFolderListId = 1121, kFileListId = 1120;
constexpr int kTypeLabelId = 1089, kTypeListId = 1136;
constexpr int kListHeight = 160, kLabelHeight = 18, kTypeLabelWidth = 90;

// The parts of a filter "Name|*.a;*.b|Name|*.c|": names and patterns in turn.
std::vector<std::string> FilterParts(const std::string& filter) {
  std::vector<std::string> parts;
  for (size_t at = 0, bar; at < filter.size(); at = bar + 1) {
    bar = filter.find('|', at);
    if (bar == std::string::npos) bar = filter.size();
    parts.push_back(filter.substr(at, bar - at));
  }
  return parts;
}

// The names of a filter's file types, in order.
std::vector<std::string> TypeNamesOf(const std::string& filter) {
  std::vector<std::string> parts = FilterParts(filter), names;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) names.push_back(parts[i]);
  return names;
}

// The patterns of the file type chosen (counted from 1): all files when
// there is none.
std::vector<std::string> PatternsOf(const std::string& filter, int type) {
  std::vector<std::string> parts = FilterParts(filter);
  size_t index = static_cast<size_t>(std::max(type, 1) - 1) * 2 + 1;
  std::vector<std::string> patterns;
  if (index < parts.size())
    for (size_t at = 0, semi; at <= parts[index].size(); at = semi + 1) {
      semi = parts[index].find(';', at);
      if (semi == std::string::npos) semi = parts[index].size();
      std::string p = parts[index].substr(at, semi - at);
      p.erase(0, p.find_first_not_of(' '));
      if (!p.empty()) patterns.push_back(p);
    }
  if (patterns.empty()) patterns.push_back("*");
  return patterns;
}

// The folders and the files of the type chosen in a folder, each sorted;
// hidden entries left out. Unreadable folders list nothing.
void ListFolder(const std::filesystem::path& folder, const std::vector<std::string>& patterns,
                std::vector<std::string>* folders, std::vector<std::string>* files) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    std::error_code kind;
    if (it->is_directory(kind)) {
      folders->push_back(name);
    } else if (std::any_of(patterns.begin(), patterns.end(), [&](const std::string& p) {
                 return p == "*.*" || fnmatch(p.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
               })) {
      files->push_back(name);
    }
  }
  std::sort(folders->begin(), folders->end());
  std::sort(files->begin(), files->end());
}

// Where a file dialog starts for the name given: in the name's folder, or
// the nearest folder above it that is there (a name refused for a missing
// folder comes back with the missing part of its path, as it was typed), else
// the current one; and the name relative to that folder.
std::pair<std::filesystem::path, std::string> StartPlace(const std::string& file) {
  std::error_code ec;
  const std::filesystem::path cwd = std::filesystem::current_path(ec).lexically_normal();
  if (file.empty()) return {cwd, ""};
  std::filesystem::path given(file);
  if (given.is_relative()) given = cwd / given;
  given = given.lexically_normal();
  std::filesystem::path folder = given.parent_path();
  while (!std::filesystem::is_directory(folder, ec)) {
    const std::filesystem::path up = folder.parent_path();
    if (up.empty() || up == folder) return {cwd, given.filename().string()};
    folder = up;
  }
  return {folder, given.has_filename() ? given.lexically_relative(folder).string() : ""};
}

// The Open and Save As windows: the folder shown, the file-name box, and
// under it the folder's sub-folders (with ".." for the one above) and its
// files of the type chosen. A double click, or Return, on a folder goes in;
// a file chosen fills the name; a folder's name typed goes there too.
bool RunFileBrowser(CommonDialogRecord& dialog) {
  bool open = dialog.kind == "open";
  std::string caption = !dialog.title.empty() ? dialog.title : open ? "Open" : "Save As";
  const std::string filter = dialog.fields["filter"];
  const std::vector<std::string> types = TypeNamesOf(filter);
  // The type chosen, counted from 1 as the caller counts it.
  int type = std::clamp(std::atoi(dialog.fields["type"].c_str()), 1, std::max<int>(1, static_cast<int>(types.size())));
  std::vector<std::string> patterns = PatternsOf(filter, type);
  std::filesystem::path folder;
  std::string name;
  std::tie(folder, name) = StartPlace(dialog.fields["file"]);
  HWND owner = GetActiveWindow();
  for (;;) {
    std::string typed;
    std::filesystem::path into;  // a folder to go into instead of ending
    auto fill = [&](HWND box) {
      HWND folders = GetDlgItem(box, kFolderListId), files = GetDlgItem(box, kFileListId);
      SetDlgItemTextA(box, kFolderTextId, folder.string().c_str());
      SendMessageA(folders, LB_RESETCONTENT, 0, 0);
      SendMessageA(files, LB_RESETCONTENT, 0, 0);
      std::vector<std::string> subfolders, names;
      ListFolder(folder, patterns, &subfolders, &names);
      if (folder.has_relative_path()) SendMessageA(folders, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(".."));
      for (const auto& f : subfolders) SendMessageA(folders, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.c_str()));
      for (const auto& f : names) SendMessageA(files, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.c_str()));
    };
    auto enter = [&](HWND box, const std::string& sub) {
      folder = (sub == ".." ? folder.parent_path() : folder / sub).lexically_normal();
      fill(box);
    };
    int answer = RunBox(
        owner, caption, "", {{IDOK, open ? "&Open" : "&Save"}, {IDCANCEL, "Cancel"}}, IDOK, IDCANCEL,
        kButtonHeight + 2 * kLabelHeight + kListHeight + 2 * kMargin + (types.empty() ? 0 : kButtonHeight + kMargin),
        [&](HWND box, int top) {
          constexpr DWORD list = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | WS_BORDER | LBS_NOTIFY;
          // The label before the box, so that Alt+N reaches the box.
          CreateWindowExA(0, "STATIC", "File &name:", WS_CHILD | WS_VISIBLE | SS_LEFT, kMargin, top, 400, kLabelHeight,
                          box, nullptr, nullptr, nullptr);
          top += kLabelHeight;
          HWND edit = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", name.c_str(),
                                      WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, kMargin, top, 400,
                                      kButtonHeight, box, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFileEditId)),
                                      nullptr, nullptr);
          int y = top + kButtonHeight + kMargin;
          CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_LEFT, kMargin, y, 400, kLabelHeight,
                          box, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFolderTextId)), nullptr, nullptr);
          y += kLabelHeight;
          CreateWindowExA(0, "LISTBOX", "", list, kMargin, y, 160, kListHeight, box,
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFolderListId)), nullptr, nullptr);
          CreateWindowExA(0, "LISTBOX", "", list, kMargin + 160 + kGap, y, 400 - 160 - kGap, kListHeight, box,
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFileListId)), nullptr, nullptr);
          if (!types.empty()) {
            // The file types the caller offers; the one chosen filters the files listed.
            y += kListHeight + kMargin;
            CreateWindowExA(0, "STATIC", "Files of &type:", WS_CHILD | WS_VISIBLE | SS_LEFT, kMargin, y + 4,
                            kTypeLabelWidth, kLabelHeight, box,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTypeLabelId)), nullptr, nullptr);
            HWND combo = CreateWindowExA(
                0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST,
                kMargin + kTypeLabelWidth, y, 400 - kTypeLabelWidth, kButtonHeight + 8 * kLabelHeight, box,
                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTypeListId)), nullptr, nullptr);
            for (const auto& t : types) SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
            SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(type - 1), 0);
          }
          fill(box);
          SendMessageA(edit, EM_SETSEL, 0, -1);
          Boxes()[box]->command = [&, box](WPARAM w, LPARAM l) {
            HWND from = reinterpret_cast<HWND>(l);
            if (LOWORD(w) == kTypeListId) {
              LRESULT chosen = SendMessageA(from, CB_GETCURSEL, 0, 0);
              if (HIWORD(w) != CBN_SELCHANGE || chosen < 0 || chosen + 1 == type) return;
              type = static_cast<int>(chosen) + 1;
              patterns = PatternsOf(filter, type);
              fill(box);
              return;
            }
            LRESULT at = SendMessageA(from, LB_GETCURSEL, 0, 0);
            if (at < 0) return;
            if (LOWORD(w) == kFolderListId && HIWORD(w) == LBN_DBLCLK) {
              enter(box, ListLineText(from, at));
            } else if (LOWORD(w) == kFileListId && (HIWORD(w) == LBN_SELCHANGE || HIWORD(w) == LBN_DBLCLK)) {
              SetDlgItemTextA(box, kFileEditId, ListLineText(from, at).c_str());
              if (HIWORD(w) == LBN_DBLCLK) PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            }
          };
        },
        [&](HWND box, int answer) {
          char text[4096] = {};
          GetDlgItemTextA(box, kFileEditId, text, sizeof text);
          typed = text;
          // Return on the folder list goes into the folder chosen there.
          HWND folders = GetDlgItem(box, kFolderListId);
          LRESULT at = SendMessageA(folders, LB_GETCURSEL, 0, 0);
          if (answer == IDOK && GetFocus() == folders && at >= 0) {
            std::string sub = ListLineText(folders, at);
            into = (sub == ".." ? folder.parent_path() : folder / sub).lexically_normal();
          }
        });
    if (answer != IDOK) return false;
    std::error_code ec;
    if (!into.empty()) {
      folder = into;
      name = typed;
      continue;
    }
    if (typed.empty()) return false;
    std::filesystem::path chosen = std::filesystem::path(typed).is_absolute() ? std::filesystem::path(typed)
                                                                               : folder / typed;
    chosen = chosen.lexically_normal();
    if (std::filesystem::is_directory(chosen, ec)) {
      folder = chosen;
      name.clear();
      continue;
    }
    dialog.fields["file"] = chosen.string();
    if (!types.empty()) dialog.fields["type"] = std::to_string(type);
    return true;
  }
}

class Driver : public UiDriver {
 public:
  int ShowMessageBox(const MessageBoxRecord& box) override {
    auto buttons = ButtonsOf(box.style);
    int def = DefaultMessageBoxAnswer(box.style);
    bool hasCancel = std::any_of(buttons.begin(), buttons.end(), [](const ButtonSpec& b) { return b.id == IDCANCEL; });
    int cancel = hasCancel ? IDCANCEL : buttons.size() == 1 ? buttons[0].id : 0;
    return RunBox(box.owner, box.caption.empty() ? kDefaultMessageBoxCaption : box.caption, box.text, buttons, def,
                  cancel, 0, nullptr, nullptr, box.style & MB_ICONMASK);
  }

  void RunDialog(DialogRecord& dialog) override {
    HWND d = dialog.dialog;
    ModalLoop([&] { return !IsWindow(d) || DialogHasEnded(d); },
              [&](MSG& m) { return IsDialogMessageA(d, &m) != FALSE; }, d);
  }

  void RunCommonDialog(CommonDialogRecord& dialog) override {
    if (dialog.kind == "open" || dialog.kind == "save")
      dialog.ok = RunFileBrowser(dialog);
    else if (dialog.kind == "input")
      dialog.ok = RunInputBox(dialog);
    else if (dialog.kind == "print" || dialog.kind == "printsetup")
      dialog.ok = RunPrintDialog(dialog);
    else if (dialog.kind == "font")
      dialog.ok = RunFontDialog(dialog);
    else if (dialog.kind == "color")
      dialog.ok = RunColorDialog(dialog);
    else if (dialog.kind == "newtype")
      dialog.ok = RunNewTypeDialog(dialog);
    else
      UiDriver::RunCommonDialog(dialog);
  }

  UINT TrackPopupMenu(PopupMenuRecord& menu) override {
    UINT chosen = TrackMenu(menu.menu, menu.owner, menu.x, menu.y, menu.fromBar, menu.fromKeyboard);
    menu.across = chosen == kBarLeft ? -1 : chosen == kBarRight ? 1 : 0;
    menu.chosen = chosen == kCancelAll || menu.across ? 0 : chosen;
    return menu.chosen;
  }
};

}  // namespace

UiDriver& DisplayUiDriver() {
  static Driver driver;
  return driver;
}

}  // namespace platform::display
