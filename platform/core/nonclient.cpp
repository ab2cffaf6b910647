// The non-client area: its geometry, hit testing, the caption buttons, the
// menu bar opened by the mouse or the keyboard, and window scroll bars.
#include "platform/core/nonclient.h"
#include "platform/core/mapwindow.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "platform/core/dragloop.h"
#include "platform/core/wingdi.h"

namespace platform {

namespace {

// Alt is held and no other key has come since it went down.
bool g_altAlone = false;

// Scroll bar state kept per window, indexed by SB_HORZ (0) and SB_VERT (1). A bar becomes known
// once SetScrollInfo or EnableScrollBar has touched it; until then readers get a default
// WindowScrollBar. Whether a bar shows is read from the window style, not from here.
struct NcState {
  WindowScrollBar bars[2];  // SB_HORZ, SB_VERT
  bool known[2] = {false, false};
};

std::map<HWND, NcState>& States() {
  static std::map<HWND, NcState> states;
  return states;
}

// An entry already there is returned without asking whether the window still lives; a new one is
// made only for a live window. The pointer holds while other windows are added, but
// NonClientWindowGone ends it, so code that sends messages in between looks the state up again.
NcState* StateOf(HWND hwnd, bool make) {
  auto& s = States();
  auto it = s.find(hwnd);
  if (it != s.end()) return &it->second;
  if (!make || !IsWindow(hwnd)) return nullptr;
  return &s[hwnd];
}

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)); }
DWORD ExStyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_EXSTYLE)); }

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
// Right and bottom edges are outside, so two parts that share an edge never both claim a point. An
// empty rectangle contains nothing, which lets HitTest try parts the window does not have.
bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// The menu bar text without its mnemonic marks and accelerator.
std::string BarText(HMENU menu, int position) {
  char buffer[256] = {};
  GetMenuStringA(menu, static_cast<UINT>(position), buffer, sizeof buffer, MF_BYPOSITION);
  std::string out;
  for (const char* p = buffer; *p && *p != '\t'; ++p) {
    // A doubled mark stands for one literal ampersand and a single one is dropped: "&Save &&
    // Exit\tCtrl+S" gives "Save & Exit".
    if (*p == '&') {
      if (p[1] != '&') continue;
      ++p;
    }
    out += *p;
  }
  return out;
}

// Expects l.menuBar to be set already. The items are stored left group first, then the right group
// from the last item inwards, so an entry must be found by its position field and not by its index
// in menuItems.
void LayoutMenuBar(HMENU menu, NonClientLayout& l) {
  const NonClientMetrics& m = Metrics();
  int count = GetMenuItemCount(menu);
  int square = l.menuBar.bottom - l.menuBar.top;
  // GetMenuItemCount gives -1 on failure; the vector is then empty and none of the loops below
  // runs.
  std::vector<int> widths(static_cast<size_t>(std::max(count, 0)));
  int firstRight = count;
  for (int i = 0; i < count; ++i) {
    UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
    // For a popup item the high byte of the state is the number of its entries, not flags. A
    // drop-down of 8 entries would look like MF_SEPARATOR (0x800), hence the MF_POPUP test here
    // and for MF_HELP below. A separator keeps width 0 and gets no rectangle.
    if (state & MF_SEPARATOR && !(state & MF_POPUP)) continue;
    widths[static_cast<size_t>(i)] =
        (state & MF_BITMAP) ? square : MenuTextWidth(BarText(menu, i)) + 2 * m.menuItemPadding;
    if ((state & MF_HELP) && !(state & MF_POPUP) && firstRight == count) firstRight = i;
  }
  // Items from the first right-justified one on sit at the bar's right end.
  int x = l.menuBar.left;
  for (int i = 0; i < firstRight; ++i) {
    if (!widths[static_cast<size_t>(i)]) continue;
    l.menuItems.push_back({RECT{x, l.menuBar.top, x + widths[static_cast<size_t>(i)], l.menuBar.bottom}, i});
    x += widths[static_cast<size_t>(i)];
  }
  int right = l.menuBar.right;
  // Placed from the right end inwards so that the items still read in menu order. With the bar
  // ending at 300 and two right items 40 and 50 wide, the last takes 250 to 300 and the one before
  // it 210 to 250.
  for (int i = count - 1; i >= firstRight; --i) {
    if (!widths[static_cast<size_t>(i)]) continue;
    l.menuItems.push_back({RECT{right - widths[static_cast<size_t>(i)], l.menuBar.top, right, l.menuBar.bottom}, i});
    right -= widths[static_cast<size_t>(i)];
  }
}

// The layout of a window with these styles and menu bar (hasMenu; menu, when
// given, lays out its items).
void Layout(DWORD st, DWORD ex, bool hasMenu, HMENU menu, SIZE size, NonClientLayout& l) {
  const NonClientMetrics& m = Metrics();
  l = NonClientLayout{};
  l.size = size;
  l.maximized = (st & WS_MAXIMIZE) != 0;
  // The sizing border wins over the plain one, as a window usually carries WS_THICKFRAME together
  // with the border bits.
  if (st & WS_THICKFRAME) {
    l.frame = m.sizingBorder;
    l.sizing = true;
  } else if ((st & (WS_BORDER | WS_DLGFRAME)) || (ex & WS_EX_DLGMODALFRAME)) {
    l.frame = m.border;
  }
  // What is left of the window, in coordinates from its own top-left corner. Each part below is
  // cut from it, from the outside in, so the order of the steps is the order of the parts on the
  // window, and the remainder becomes the client area.
  RECT r{l.frame, l.frame, size.cx - l.frame, size.cy - l.frame};
  // WS_CAPTION is made of the WS_BORDER and WS_DLGFRAME bits, so both must be set; testing for
  // either would give a merely bordered window a caption.
  if ((st & WS_CAPTION) == WS_CAPTION) {
    l.smallCaption = (st & WS_CHILD) || (ex & WS_EX_TOOLWINDOW);
    int h = l.smallCaption ? m.smallCaption : m.caption;
    l.caption = RECT{r.left, r.top, r.right, r.top + h};
    r.top += h;
    if (st & WS_SYSMENU) {
      int x = l.caption.right;
      // Each call takes a square as wide as the caption is high and moves x left. With the caption
      // ending at 200 and h at 20, the close button gets 180 to 200, maximise 160 to 180 and
      // minimise 140 to 160.
      auto button = [&](RECT& b) {
        b = RECT{x - h, l.caption.top, x, l.caption.bottom};
        x -= h;
      };
      button(l.closeButton);
      // Either style brings both cells, so the place of the minimise button does not depend on
      // which of the two is set.
      if (st & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX)) {
        button(l.maxButton);
        button(l.minButton);
      }
    }
  }
  if (hasMenu && !(st & WS_CHILD)) {
    l.menuBar = RECT{r.left, r.top, r.right, r.top + m.menuBar};
    r.top += m.menuBar;
    if (menu) LayoutMenuBar(menu, l);
  }
  if (ex & WS_EX_CLIENTEDGE) {
    l.edge = m.clientEdge;
    r = RECT{r.left + l.edge, r.top + l.edge, r.right - l.edge, r.bottom - l.edge};
  }
  bool v = st & WS_VSCROLL, h = st & WS_HSCROLL;
  if (v) {
    // With both bars the vertical one stops short, leaving the corner free. If 100 by 100 is left
    // at (0, 0) and bars are 16 thick, the vertical bar is 84 to 100 across and 0 to 84 down, the
    // horizontal one 0 to 84 across and 84 to 100 down, and the corner the last 16 by 16.
    l.vscroll = RECT{r.right - m.scrollBar, r.top, r.right, r.bottom - (h ? m.scrollBar : 0)};
    r.right -= m.scrollBar;
  }
  if (h) {
    l.hscroll = RECT{r.left, r.bottom - m.scrollBar, r.right, r.bottom};
    r.bottom -= m.scrollBar;
  }
  if (v && h) l.corner = RECT{r.right, r.bottom, r.right + m.scrollBar, r.bottom + m.scrollBar};
  // A window smaller than its own frame gets an empty client area instead of one with its edges
  // crossed.
  r.right = std::max(r.right, r.left);
  r.bottom = std::max(r.bottom, r.top);
  l.client = r;
}

// Lays out for the given size, which need not be the window's present one. Without items the menu
// bar still takes its height, but no menu text is measured.
void LayoutOf(HWND hwnd, SIZE size, bool withItems, NonClientLayout& l) {
  HMENU menu = GetMenu(hwnd);
  Layout(StyleOf(hwnd), ExStyleOf(hwnd), menu != nullptr, withItems ? menu : nullptr, size, l);
}

// On failure *l is left as it was. The active flag is set here because Layout works from styles
// alone; finding it for an MDI child sends a message to the MDI client.
bool GetLayoutNow(HWND hwnd, bool withItems, NonClientLayout* l) {
  RECT w;
  if (!GetWindowRect(hwnd, &w)) return false;
  LayoutOf(hwnd, SIZE{w.right - w.left, w.bottom - w.top}, withItems, *l);
  l->active = IsFrameActive(hwnd);
  return true;
}

// The window's top-left corner on the screen.
POINT WindowOrigin(HWND hwnd, const NonClientLayout& l) {
  // Worked back from the client area: if the client origin is at (104, 123) on the screen and the
  // client starts at (4, 23) in the window, the window's corner is (100, 100). This needs l to be
  // the window's current layout.
  POINT o{0, 0};
  ClientToScreen(hwnd, &o);
  return POINT{o.x - l.client.left, o.y - l.client.top};
}

POINT ToWindow(HWND hwnd, const NonClientLayout& l, LPARAM screen) {
  POINT o = WindowOrigin(hwnd, l);
  // The packed halves are signed: 0xFFFB is -5, a point left of the screen origin. Without the
  // SHORT casts it would become 65531.
  return POINT{static_cast<SHORT>(LOWORD(screen)) - o.x, static_cast<SHORT>(HIWORD(screen)) - o.y};
}

// The order of the tests matters where parts overlap: the buttons lie inside the caption and must
// be tried first. Parts the window lacks are empty and match nothing, and what no test claims is
// HTBORDER.
LRESULT HitTest(HWND hwnd, LPARAM screen) {
  NonClientLayout l;
  if (!GetLayoutNow(hwnd, true, &l)) return HTNOWHERE;
  POINT p = ToWindow(hwnd, l, screen);
  if (!Inside(RECT{0, 0, l.size.cx, l.size.cy}, p)) return HTNOWHERE;
  if (Inside(l.client, p)) return HTCLIENT;
  if (Inside(l.closeButton, p)) return HTCLOSE;
  if (Inside(l.maxButton, p)) return HTMAXBUTTON;
  if (Inside(l.minButton, p)) return HTMINBUTTON;
  if (Inside(l.caption, p)) return HTCAPTION;
  if (Inside(l.menuBar, p)) return HTMENU;
  if (Inside(l.vscroll, p)) return HTVSCROLL;
  if (Inside(l.hscroll, p)) return HTHSCROLL;
  if (Inside(l.corner, p)) return l.sizing ? HTGROWBOX : HTNOWHERE;
  if (l.sizing && !l.maximized) {
    // The corner grips reach along the edges beyond the frame's own thickness. With a frame of 4
    // and a reach of 10, (2, 7) is on the left edge near the top and sizes by the top-left corner,
    // while (2, 50) sizes by the left edge.
    int corner = Metrics().caption / 2;
    bool left = p.x < l.frame, right = p.x >= l.size.cx - l.frame;
    bool top = p.y < l.frame, bottom = p.y >= l.size.cy - l.frame;
    bool nearLeft = p.x < corner, nearRight = p.x >= l.size.cx - corner;
    bool nearTop = p.y < corner, nearBottom = p.y >= l.size.cy - corner;
    if ((top && nearLeft) || (left && nearTop)) return HTTOPLEFT;
    if ((top && nearRight) || (right && nearTop)) return HTTOPRIGHT;
    if ((bottom && nearLeft) || (left && nearBottom)) return HTBOTTOMLEFT;
    if ((bottom && nearRight) || (right && nearBottom)) return HTBOTTOMRIGHT;
    if (left) return HTLEFT;
    if (right) return HTRIGHT;
    if (top) return HTTOP;
    if (bottom) return HTBOTTOM;
  }
  return HTBORDER;
}

// The bar's next item from `position` in direction `dir` (wrapping) that
// opens a drop-down, or -1.
int NextBarDropDown(HMENU bar, int position, int dir) {
  int count = GetMenuItemCount(bar);
  // k stops before count, so the starting item itself is never returned and a bar of one item
  // gives -1.
  for (int k = 1; k < count; ++k) {
    // The second modulo brings a negative remainder back into range: from item 0 going left in a
    // bar of 4, -1 becomes 3.
    int i = ((position + dir * k) % count + count) % count;
    UINT state = GetMenuState(bar, static_cast<UINT>(i), MF_BYPOSITION);
    if (state != static_cast<UINT>(-1) && !(state & (MF_GRAYED | MF_DISABLED)) && GetSubMenu(bar, i)) return i;
  }
  return -1;
}

// A drop-down of the menu bar opened at its item, answered by the UI driver;
// Left and Right past its items open the bar's neighbours (from the keyboard).
void TrackMenuBar(HWND hwnd, int position, bool fromKeyboard) {
  // The caret stays hidden also from one drop-down to its neighbour.
  const CaretHiddenForMenu caret;
  HMENU bar = GetMenu(hwnd);
  // A missing bar is given the same -1 that GetMenuState returns for a missing item, so one test
  // turns both away.
  UINT state = bar ? GetMenuState(bar, static_cast<UINT>(position), MF_BYPOSITION) : static_cast<UINT>(-1);
  if (state == static_cast<UINT>(-1) || (state & (MF_GRAYED | MF_DISABLED))) return;
  SendMessageA(hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
  // The WM_INITMENU handler may have destroyed the window or given it another menu; the position
  // would then mean nothing.
  if (!IsWindow(hwnd) || GetMenu(hwnd) != bar) return;
  // An item without a drop-down acts as a button: its command is posted at once and no menu is
  // tracked.
  if (!GetSubMenu(bar, position)) {
    if (!(state & MF_SEPARATOR))
      PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetMenuItemID(bar, position)), 0), 0);
    return;
  }
  // Each turn shows one drop-down. It ends with a choice, with a dismissal, or with a direction in
  // across, which leads to the neighbouring item. WM_INITMENU is not sent again for the
  // neighbours.
  for (;;) {
    state = GetMenuState(bar, static_cast<UINT>(position), MF_BYPOSITION);
    HMENU sub = GetSubMenu(bar, position);
    if (!sub) return;
    NonClientLayout l;
    // Worked out anew on each turn, since handlers that ran during the previous drop-down may have
    // changed the window or its menu. An item with no rectangle in the layout opens at the
    // window's corner.
    GetLayoutNow(hwnd, true, &l);
    POINT at = WindowOrigin(hwnd, l);
    for (const MenuBarItem& item : l.menuItems)
      if (item.position == position) at = POINT{at.x + item.rect.left, at.y + item.rect.bottom};
    HiliteMenuItem(hwnd, bar, static_cast<UINT>(position), MF_BYPOSITION | MF_HILITE);
    // The bitmap popup of a bar is a maximised MDI child's system menu.
    bool system = (state & MF_BITMAP) != 0;
    int across = 0;
    UINT chosen = ChoosePopupCommand(sub, hwnd, at.x, at.y, MAKELPARAM(static_cast<WORD>(position), system ? 1 : 0),
                                     true, &across, fromKeyboard);
    // Messages were handled while the menu was up, so the window and then the bar are checked
    // before the highlight is taken off.
    if (!IsWindow(hwnd)) return;
    if (IsMenu(bar)) HiliteMenuItem(hwnd, bar, static_cast<UINT>(position), MF_BYPOSITION);
    // The system commands of a maximised child reach it through the frame.
    if (chosen) PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(chosen), 0), 0);
    if (chosen || !across || GetMenu(hwnd) != bar || !IsMenu(bar)) return;
    int next = NextBarDropDown(bar, position, across);
    if (next < 0 || next == position) return;
    position = next;
    // A neighbour is reached by the arrow keys, so it opens as from the keyboard even if the first
    // drop-down was clicked.
    fromKeyboard = true;
  }
}

void TrackSystemMenu(HWND hwnd, bool fromKeyboard) {
  HMENU sys = GetSystemMenu(hwnd, FALSE);
  if (!sys) return;
  NonClientLayout l;
  GetLayoutNow(hwnd, false, &l);
  POINT at = WindowOrigin(hwnd, l);
  UINT chosen = ChoosePopupCommand(sys, hwnd, at.x + l.caption.left, at.y + l.caption.bottom, MAKELPARAM(0, 1), true,
                                   nullptr, fromKeyboard);
  // The command is posted with a zero lParam. For Move and Size, DefNonClientProc takes that zero
  // as the sign to run the keyboard loop instead of the mouse loop.
  if (chosen && IsWindow(hwnd)) PostMessageA(hwnd, WM_SYSCOMMAND, chosen, 0);
}

// Alt+letter (the letter), Alt+Space (' ') or F10 (0).
void KeyMenu(HWND hwnd, int key) {
  if (key == ' ') {
    if (StyleOf(hwnd) & WS_SYSMENU) TrackSystemMenu(hwnd, true);
    return;
  }
  HMENU bar = GetMenu(hwnd);
  int count = bar ? GetMenuItemCount(bar) : 0;
  for (int i = 0; i < count; ++i) {
    UINT state = GetMenuState(bar, static_cast<UINT>(i), MF_BYPOSITION);
    // Bitmap items have no letter to match, and disabled ones cannot open. A failed state of -1
    // has these bits set too, so it is skipped as well.
    if (state & (MF_BITMAP | MF_GRAYED | MF_DISABLED) || ((state & MF_SEPARATOR) && !(state & MF_POPUP))) continue;
    // F10 and a lone Alt open the first item that got past the test above.
    if (key == 0) {
      TrackMenuBar(hwnd, i, true);
      return;
    }
    char text[256] = {};
    GetMenuStringA(bar, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    // Only the first real mark decides. In "R&&D &Tools" the doubled mark is stepped over as a
    // pair, so the letter is T and not D; the break then goes on to the next item.
    for (const char* p = text; *p && p[1]; ++p) {
      if (*p != '&') continue;
      if (p[1] == '&') {
        ++p;
        continue;
      }
      if (std::tolower(static_cast<unsigned char>(p[1])) == std::tolower(key)) {
        TrackMenuBar(hwnd, i, true);
        return;
      }
      break;
    }
  }
  // Reached when no item took the key, and also when the window has no menu at all.
  MessageBeep(0);
}

// Sends the window scroll messages but never moves the bar itself; the new position comes from the
// window calling SetScrollInfo or SetScrollPos in its handler. sb is a copy from before the first
// message, so such calls do not disturb the geometry worked out here.
void ClickScrollBar(HWND hwnd, int bar, POINT p, const NonClientLayout& l) {
  WindowScrollBar sb = GetWindowScrollBar(hwnd, bar);
  if (!sb.enabled) return;
  bool vertical = bar == SB_VERT;
  ScrollBarParts parts = LayoutScrollBar(vertical ? l.vscroll : l.hscroll, vertical, sb.info);
  UINT msg = vertical ? WM_VSCROLL : WM_HSCROLL;
  auto send = [&](WORD code, int pos) {
    SendMessageA(hwnd, msg, MAKEWPARAM(code, static_cast<WORD>(pos)), 0);
  };
  if (Inside(parts.lineUp, p)) {
    // A disabled arrow sends no line message, but the press still ends with SB_ENDSCROLL below.
    if (!(sb.disabledArrows & ESB_DISABLE_LTUP)) send(SB_LINEUP, 0);
  } else if (Inside(parts.lineDown, p)) {
    if (!(sb.disabledArrows & ESB_DISABLE_RTDN)) send(SB_LINEDOWN, 0);
  } else if (Inside(parts.thumb, p)) {
    // The thumb follows the pointer (THUMBTRACK at each new position) until
    // the button comes up (THUMBPOSITION where it was let go); Esc or a lost
    // capture puts it back.
    POINT origin = WindowOrigin(hwnd, l);
    // Where in the thumb it was taken hold of. Subtracting this from the pointer gives the thumb's
    // start, which is what ScrollPosAt expects, so the thumb does not jump at the first move.
    POINT grab{p.x - parts.thumb.left, p.y - parts.thumb.top};
    // The range is fixed for the whole drag: a handler that changes it does not alter how the
    // pointer maps to positions.
    SCROLLINFO info = sb.info;
    int track = info.nPos;
    send(SB_THUMBTRACK, track);
    DragEnd end = RunDragLoop(hwnd, [&](POINT screen) {
      POINT at{screen.x - origin.x - grab.x, screen.y - origin.y - grab.y};
      int pos = ScrollPosAt(parts, vertical, info, at);
      if (pos == track || !IsWindow(hwnd)) return;
      track = pos;
      // Stored before the message goes out, because the message carries only 16 bits: position
      // 70000 arrives as 4464. A handler can read the full value through GetScrollInfo with
      // SIF_TRACKPOS.
      if (NcState* s = StateOf(hwnd, false)) s->bars[bar].info.nTrackPos = pos;
      send(SB_THUMBTRACK, pos);
    });
    if (!IsWindow(hwnd)) return;
    if (NcState* s = StateOf(hwnd, false)) s->bars[bar].info.nTrackPos = s->bars[bar].info.nPos;
    // Unless the button was released, the position from before the drag is sent, which lets the
    // window scroll back.
    send(SB_THUMBPOSITION, end == DragEnd::kReleased ? track : info.nPos);
  } else if (Inside(parts.track, p) && !Empty(parts.thumb)) {
    bool before = vertical ? p.y < parts.thumb.top : p.x < parts.thumb.left;
    send(before ? SB_PAGEUP : SB_PAGEDOWN, 0);
  } else {
    return;
  }
  if (IsWindow(hwnd)) send(SB_ENDSCROLL, 0);
}

// Turns a press on a part into the matching WM_SYSCOMMAND, a menu or a scroll action. The commands
// are sent to the window rather than carried out here, so its own procedure can take or refuse
// them before DefNonClientProc sees them.
void ClickFrame(HWND hwnd, LRESULT hit, LPARAM screen) {
  NonClientLayout l;
  if (!GetLayoutNow(hwnd, true, &l)) return;
  POINT p = ToWindow(hwnd, l, screen);
  DWORD st = StyleOf(hwnd);
  switch (hit) {
    case HTCLOSE:
      SendMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, screen);
      break;
    case HTMINBUTTON:
      SendMessageA(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, screen);
      break;
    case HTMAXBUTTON:
      SendMessageA(hwnd, WM_SYSCOMMAND, (st & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE, screen);
      break;
    case HTSYSMENU:
      TrackSystemMenu(hwnd, false);
      break;
    case HTCAPTION:
      if (ExStyleOf(hwnd) & WS_EX_MDICHILD)
        SendMessageA(hwnd, WM_CHILDACTIVATE, 0, 0);
      else if (!(st & WS_CHILD))
        SetActiveWindow(hwnd);
      // Activation runs handlers, so the window and its style are read again instead of relying on
      // st. A maximised window does not move.
      if (IsWindow(hwnd) && !(StyleOf(hwnd) & WS_MAXIMIZE))
        SendMessageA(hwnd, WM_SYSCOMMAND, SC_MOVE | static_cast<UINT>(HTCAPTION), screen);
      break;
    case HTLEFT:
    case HTRIGHT:
    case HTTOP:
    case HTTOPLEFT:
    case HTTOPRIGHT:
    case HTBOTTOM:
    case HTBOTTOMLEFT:
    case HTBOTTOMRIGHT:
      // The sizing hit codes and the WMSZ_ edges run in the same order, one from HTLEFT and the
      // other from 1. HTTOPLEFT is HTLEFT + 3, which gives 4, WMSZ_TOPLEFT.
      SendMessageA(hwnd, WM_SYSCOMMAND, SC_SIZE + static_cast<UINT>(hit - HTLEFT + 1), screen);
      break;
    case HTGROWBOX:
      SendMessageA(hwnd, WM_SYSCOMMAND, SC_SIZE + static_cast<UINT>(WMSZ_BOTTOMRIGHT), screen);
      break;
    case HTMENU:
      for (const MenuBarItem& item : l.menuItems)
        if (Inside(item.rect, p)) {
          TrackMenuBar(hwnd, item.position, false);
          break;
        }
      break;
    case HTVSCROLL:
      ClickScrollBar(hwnd, SB_VERT, p, l);
      break;
    case HTHSCROLL:
      ClickScrollBar(hwnd, SB_HORZ, p, l);
      break;
    default:
      break;
  }
}

// A window being moved or sized: where it started, how far it may grow or
// shrink, and which edges follow (none when it moves). The rectangles are on
// the screen (as WM_MOVING and WM_SIZING carry them); a child is placed in
// its parent's client coordinates.
struct MoveSize {
  HWND hwnd = nullptr;
  bool move = true;
  // The WMSZ_ code sent along with WM_SIZING; 0 for a move, and also for keyboard sizing until an
  // arrow has picked an edge.
  WPARAM edge = 0;
  // start stays fixed for the whole drag, while last is the rectangle most recently placed. Follow
  // compares with last to skip steps that change nothing, and End goes back to start.
  RECT start{}, last{};
  // Size limits filled by Begin, with 1 <= minimum <= maximum on both axes.
  LONG minW = 1, minH = 1, maxW = 1, maxH = 1;
  bool left = false, right = false, top = false, bottom = false;

  // False when the window cannot be moved or sized that way.
  bool Begin(HWND window, WPARAM command) {
    hwnd = window;
    move = (command & 0xFFF0) == SC_MOVE;
    DWORD st = StyleOf(hwnd);
    if (st & (WS_MAXIMIZE | WS_MINIMIZE)) return false;
    if (!move && !(st & WS_THICKFRAME)) return false;
    if (!GetWindowRect(hwnd, &start)) return false;
    last = start;
    const NonClientMetrics& m = Metrics();
    SIZE display{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    // Default limits, which the window may change in WM_GETMINMAXINFO. It is asked only when
    // sizing, as a move does not use them.
    MINMAXINFO mmi{};
    mmi.ptMaxSize = POINT{display.cx, display.cy};
    mmi.ptMinTrackSize = POINT{4 * m.caption, m.caption + 2 * m.sizingBorder};
    mmi.ptMaxTrackSize = POINT{display.cx + 2 * m.sizingBorder, display.cy + 2 * m.sizingBorder};
    if (!move) SendMessageA(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    // Whatever the window answered, the minimum is at least 1 and the maximum not below it. The
    // clamps in Follow rely on this, since std::clamp has no defined result when its bounds are
    // crossed.
    minW = std::max<LONG>(1, mmi.ptMinTrackSize.x), minH = std::max<LONG>(1, mmi.ptMinTrackSize.y);
    maxW = std::max(minW, mmi.ptMaxTrackSize.x), maxH = std::max(minH, mmi.ptMaxTrackSize.y);
    SetEdge(move ? 0 : (command & 0x000F));
    // Sent only after every refusal above, so a Begin that returns true is matched by the
    // WM_EXITSIZEMOVE in End, and one that returns false sends neither.
    SendMessageA(hwnd, WM_ENTERSIZEMOVE, 0, 0);
    return true;
  }
  void SetEdge(WPARAM e) {
    edge = e;
    left = edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT;
    right = edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT;
    top = edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT;
    bottom = edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT;
  }
  void Place(RECT r, UINT flags) {
    // SetWindowPos places a child relative to its parent's client area, whereas the rectangles
    // here are on the screen.
    if (StyleOf(hwnd) & WS_CHILD) MapWindowPoints(nullptr, GetParent(hwnd), reinterpret_cast<LPPOINT>(&r), 2);
    SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, flags);
  }
  // The window moved, or its edges, by (dx, dy) from where it started.
  void Follow(LONG dx, LONG dy) {
    if (!IsWindow(hwnd)) return;
    // The offsets are totals from the start, not steps from the last place. A pointer that runs
    // past a limit and comes back therefore finds the edge again where it left it.
    RECT r = start;
    if (move) {
      r = RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
    } else {
      // Only the dragged edge moves; the opposite one stays. With start.left 100, start.right 300
      // and minW 80, the left edge stops at 220 however far right the pointer goes.
      if (left) r.left = std::clamp(start.left + dx, start.right - maxW, start.right - minW);
      if (right) r.right = std::clamp(start.right + dx, start.left + minW, start.left + maxW);
      if (top) r.top = std::clamp(start.top + dy, start.bottom - maxH, start.bottom - minH);
      if (bottom) r.bottom = std::clamp(start.bottom + dy, start.top + minH, start.top + maxH);
    }
    // The handler may alter the rectangle, for instance to snap it, so what it leaves in r is what
    // gets compared and placed. For a move only its position counts, because of SWP_NOSIZE.
    SendMessageA(hwnd, move ? WM_MOVING : WM_SIZING, edge, reinterpret_cast<LPARAM>(&r));
    if (!IsWindow(hwnd) || SameRect(r, last)) return;
    last = r;
    Place(r, SWP_NOZORDER | SWP_NOACTIVATE | (move ? SWP_NOSIZE : 0));
  }
  // A cancelled move puts the window back.
  void End(bool cancelled) {
    if (!IsWindow(hwnd)) return;
    if (cancelled && !SameRect(last, start)) Place(start, SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageA(hwnd, WM_EXITSIZEMOVE, 0, 0);
  }
};

// Moving (SC_MOVE) or sizing (SC_SIZE + WMSZ_ edge) the window with the
// mouse from the screen point where the button went down. The window moves
// at each step; a cancelled drag puts it back.
void MoveSizeLoop(HWND hwnd, WPARAM command, LPARAM screen) {
  WPARAM edge = command & 0x000F;
  // The mouse loop needs a definite edge from the start; the keyboard loop, by contrast, accepts
  // none and picks one at the first arrow.
  if ((command & 0xFFF0) == SC_SIZE && (edge < WMSZ_LEFT || edge > WMSZ_BOTTOMRIGHT)) return;
  MoveSize ms;
  if (!ms.Begin(hwnd, command)) return;
  POINT origin{static_cast<SHORT>(LOWORD(screen)), static_cast<SHORT>(HIWORD(screen))};
  DragEnd end = RunDragLoop(hwnd, [&](POINT p) { ms.Follow(p.x - origin.x, p.y - origin.y); });
  ms.End(end == DragEnd::kCancelled);
}

// Moving or sizing from the keyboard (the window menu's Move or Size): the
// arrows move the window by a step; sizing, the first arrow across or along
// picks the edge it moves (Right the right edge, Up the top, and so on).
// Return or a click ends it where it is; Esc puts the window back. Other
// keys are swallowed, other messages go on as usual. Without a display the
// loop ends, kept, once the queue is empty.
void KeyMoveSizeLoop(HWND hwnd, WPARAM command) {
  MoveSize ms;
  if (!ms.Begin(hwnd, command)) return;
  constexpr LONG kStep = 8;
  // Running totals of the arrow steps, as Follow expects offsets from the start.
  LONG dx = 0, dy = 0;
  bool cancelled = false;
  SetCapture(hwnd);
  for (;;) {
    MSG m{};
    if (NextLoopMessage(hwnd, &m) != LoopMessage::kGot) break;
    // The click that ends the loop is used up here and does not reach the window under it.
    if (m.message == WM_LBUTTONDOWN || m.message == WM_NCLBUTTONDOWN || m.message == WM_RBUTTONDOWN) break;
    if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) continue;
    const bool key = m.message == WM_KEYDOWN || m.message == WM_KEYUP || m.message == WM_CHAR ||
                     m.message == WM_SYSKEYDOWN || m.message == WM_SYSKEYUP || m.message == WM_SYSCHAR;
    if (!key) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
      continue;
    }
    // Key releases and characters stop here without being dispatched, so the arrows never reach
    // the window while it is being moved.
    if (m.message != WM_KEYDOWN) continue;
    if (m.wParam == VK_RETURN) break;
    if (m.wParam == VK_ESCAPE) {
      cancelled = true;
      break;
    }
    const bool across = m.wParam == VK_LEFT || m.wParam == VK_RIGHT;
    const bool along = m.wParam == VK_UP || m.wParam == VK_DOWN;
    if (!across && !along) continue;
    const LONG step = (m.wParam == VK_LEFT || m.wParam == VK_UP) ? -kStep : kStep;
    if (!ms.move) {
      // The first arrow on each axis picks that side's edge.
      const bool horizontal = ms.left || ms.right, vertical = ms.top || ms.bottom;
      // Sides already picked are kept and only the missing axis is filled in. Right and then Up
      // gives 2 + 3 = 5, WMSZ_TOPRIGHT. A Left after that first Right moves the right edge back
      // rather than picking the left one.
      WPARAM h = ms.left ? WMSZ_LEFT : ms.right ? WMSZ_RIGHT : 0, v = ms.top ? WMSZ_TOP : ms.bottom ? WMSZ_BOTTOM : 0;
      if (across && !horizontal) h = step < 0 ? WMSZ_LEFT : WMSZ_RIGHT;
      if (along && !vertical) v = step < 0 ? WMSZ_TOP : WMSZ_BOTTOM;
      ms.SetEdge(h + v);  // WMSZ_ corners are the sums of their sides
    }
    (across ? dx : dy) += step;
    ms.Follow(dx, dy);
  }
  // A handler may have given the capture to another window, which must then keep it.
  if (GetCapture() == hwnd) ReleaseCapture();
  ms.End(cancelled);
}

// The highest position that can be reached, with the last page just filling the bar: a range of 0
// to 99 with a page of 10 gives 90. Without a page it is nMax, and a page longer than the range
// gives nMin.
int MaxPos(const SCROLLINFO& si) {
  int page = static_cast<int>(std::min<UINT>(si.nPage, 0x7FFFFFFF));
  return std::max(si.nMin, si.nMax - std::max(page - 1, 0));
}

// Shows or hides a bar by its window style; the frame is worked out again.
void ShowBar(HWND hwnd, int bar, bool show) {
  DWORD bit = bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
  DWORD st = StyleOf(hwnd);
  // Nothing is written when the bar is already as asked, which spares the window a needless style
  // change.
  if (static_cast<bool>(st & bit) == show) return;
  SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(show ? (st | bit) : (st & ~bit)));
}

}  // namespace

const NonClientMetrics& Metrics() {
  static const NonClientMetrics metrics;
  return metrics;
}

ScrollBarParts LayoutScrollBar(const RECT& bar, bool vertical, const SCROLLINFO& info) {
  ScrollBarParts p{bar, {}, {}, {}, {}};
  int start = vertical ? bar.top : bar.left, end = vertical ? bar.bottom : bar.right;
  int thickness = vertical ? bar.right - bar.left : bar.bottom - bar.top;
  // On a bar too short for two square arrows they share its length: 20 long and 16 thick gives two
  // arrows of 10 and no track.
  int arrow = std::min(thickness, (end - start) / 2);
  auto span = [&](int a, int b) {
    return vertical ? RECT{bar.left, a, bar.right, b} : RECT{a, bar.top, b, bar.bottom};
  };
  p.lineUp = span(start, start + arrow);
  p.lineDown = span(end - arrow, end);
  p.track = span(start + arrow, end - arrow);
  int trackLen = end - start - 2 * arrow;
  // Taken in 64 bits, as a range of 0 to INT_MAX has one value more than an int can hold.
  long long range = static_cast<long long>(info.nMax) - info.nMin + 1;
  // The thumb stays empty when there is no track or everything fits on one page. ClickScrollBar
  // reads an empty thumb as nothing to scroll.
  if (trackLen <= 0 || range <= 1 || (info.nPage && info.nPage >= range)) return p;
  // The thumb's share of the track is the page's share of the range. A track of 200, a range of 0
  // to 99 and a page of 10 give 20, then held between minThumb and the track's length. Without a
  // page it is a square.
  int len = info.nPage ? static_cast<int>(trackLen * static_cast<long long>(info.nPage) / range) : thickness;
  len = std::min(trackLen, std::max(len, Metrics().minThumb));
  int maxPos = MaxPos(info);
  // The free track is spread over the reachable positions. Continuing with a thumb of 20, position
  // 45 of at most 90 gives 180 * 45 / 90 = 90 pixels from the start of the track.
  long long offset = maxPos > info.nMin ? static_cast<long long>(trackLen - len) *
                                               (std::clamp(info.nPos, info.nMin, maxPos) - info.nMin) /
                                               (static_cast<long long>(maxPos) - info.nMin)
                                         : 0;
  int a = start + arrow + static_cast<int>(offset);
  p.thumb = span(a, a + len);
  return p;
}

// The reverse of LayoutScrollBar: pt is where the thumb's start would be, not the pointer. Points
// beyond the track count as its ends.
int ScrollPosAt(const ScrollBarParts& parts, bool vertical, const SCROLLINFO& info, POINT pt) {
  int trackStart = vertical ? parts.track.top : parts.track.left;
  int trackLen = vertical ? parts.track.bottom - parts.track.top : parts.track.right - parts.track.left;
  int len = vertical ? parts.thumb.bottom - parts.thumb.top : parts.thumb.right - parts.thumb.left;
  int maxPos = MaxPos(info);
  // Keeps the division below from a zero divisor when the thumb fills the track.
  if (trackLen - len <= 0 || maxPos <= info.nMin) return info.nMin;
  long long at = std::clamp((vertical ? pt.y : pt.x) - trackStart, 0, trackLen - len);
  // Half the divisor is added to round to the nearest position. With 180 pixels free and positions
  // 0 to 90, pixel 91 is 45.5 and gives 46.
  return info.nMin + static_cast<int>((at * (static_cast<long long>(maxPos) - info.nMin) + (trackLen - len) / 2) /
                                      (trackLen - len));
}

RECT DefaultClientRect(HWND hwnd, SIZE size) {
  NonClientLayout l;
  LayoutOf(hwnd, size, false, l);
  return l.client;
}

bool GetNonClientLayout(HWND hwnd, NonClientLayout* layout) {
  return layout && GetLayoutNow(hwnd, true, layout);
}

// An MDI child is active only if its MDI client names it as the active one and the top-level frame
// is active too. Other children follow their top-level window, which is compared with
// GetActiveWindow.
bool IsFrameActive(HWND hwnd) {
  if (!IsWindow(hwnd)) return false;
  if (ExStyleOf(hwnd) & WS_EX_MDICHILD) {
    HWND client = GetParent(hwnd);
    return reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0)) == hwnd &&
           IsFrameActive(GetAncestor(hwnd, GA_ROOT));
  }
  if (StyleOf(hwnd) & WS_CHILD) return IsFrameActive(GetAncestor(hwnd, GA_ROOT));
  return GetActiveWindow() == hwnd;
}

int MenuTextWidth(const std::string& text) {
  // Without a painter to measure the text, a fixed width per character is used, so layouts still
  // work with no display.
  if (g_paintHooks && g_paintHooks->menuTextWidth) return g_paintHooks->menuTextWidth(text.c_str());
  return 7 * static_cast<int>(text.size());
}

int CaptionTextWidth(const std::string& text) {
  if (g_paintHooks && g_paintHooks->captionTextWidth) return g_paintHooks->captionTextWidth(text.c_str());
  return 8 * static_cast<int>(text.size());
}

RECT CaptionTitleRect(const NonClientLayout& l) {
  // The leftmost button that exists marks where the title must stop; the buttons run from the
  // right in the order close, maximise, minimise.
  int buttons = l.minButton.right > l.minButton.left ? l.minButton.left
                : l.maxButton.right > l.maxButton.left ? l.maxButton.left
                : l.closeButton.right > l.closeButton.left ? l.closeButton.left
                                                         : l.caption.right;
  // The room taken by the buttons is also left free on the left, so text centred in the result is
  // centred in the caption. For a caption of 0 to 300 with buttons from 240, the text gets 70 to
  // 230, whose middle is 150. The third limits this on narrow windows.
  int pad = 10, room = std::min(l.caption.right - buttons, (l.caption.right - l.caption.left) / 3);
  RECT text{l.caption.left + pad + room, l.caption.top, buttons - pad, l.caption.bottom - 1};
  // Too little is left for a title, so the balance is given up and the text may start at the left
  // end.
  if (text.right - text.left < 40) text.left = l.caption.left + pad;
  return text;
}

int WindowWidthForTitle(DWORD style, DWORD exStyle, const std::string& title) {
  // What the caption takes beside its title at a generous width; narrower,
  // the centring takes no more.
  const SIZE probe{1000, 1000};
  NonClientLayout l;
  Layout(style, exStyle, false, nullptr, probe, l);
  if (l.caption.right <= l.caption.left) return 0;
  RECT t = CaptionTitleRect(l);
  // All of the probe's width outside the title is taken as fixed cost: a title rectangle 860 wide
  // leaves 140, so a text of 100 needs a window of 240.
  return CaptionTextWidth(title) + (probe.cx - (t.right - t.left));
}

// Returns a copy, so changing it does not change the bar. Any other bar code gets the defaults.
WindowScrollBar GetWindowScrollBar(HWND hwnd, int bar) {
  WindowScrollBar out;
  if (bar != SB_HORZ && bar != SB_VERT) return out;
  if (NcState* s = StateOf(hwnd, false); s && s->known[bar]) out = s->bars[bar];
  out.visible = (StyleOf(hwnd) & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL)) != 0;
  return out;
}

void InvalidateFrame(HWND hwnd) {
  if (g_paintHooks && g_paintHooks->invalidateFrame && IsWindow(hwnd)) g_paintHooks->invalidateFrame(hwnd);
}

// Must be called when a window is destroyed; otherwise a later window given the same handle would
// start with the old one's scroll bars.
void NonClientWindowGone(HWND hwnd) { States().erase(hwnd); }

// True means the message was dealt with here and *result is its answer; false leaves it to the
// caller. It both sends and receives WM_SYSCOMMAND, so a press or key goes out through the
// window's procedure and comes back here if that passes it on.
bool DefNonClientProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  *result = 0;
  switch (msg) {
    case WM_NCCALCSIZE: {
      // With a nonzero wParam the message carries NCCALCSIZE_PARAMS, whose first rectangle is the
      // proposed window; otherwise it is a plain rectangle. Either is replaced in place by the
      // client area.
      RECT* r = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
      if (!r) return true;
      RECT c = DefaultClientRect(hwnd, SIZE{r->right - r->left, r->bottom - r->top});
      *r = RECT{r->left + c.left, r->top + c.top, r->left + c.right, r->top + c.bottom};
      return true;
    }
    case WM_NCHITTEST:
      *result = HitTest(hwnd, lParam);
      return true;
    case WM_NCLBUTTONDOWN:
      ClickFrame(hwnd, static_cast<LRESULT>(wParam), lParam);
      return true;
    case WM_NCLBUTTONDBLCLK:
      // A double click on the caption maximises or restores; on a scroll bar
      // or the menu bar it is one more press.
      if (wParam == static_cast<WPARAM>(HTCAPTION) && (StyleOf(hwnd) & WS_MAXIMIZEBOX) &&
          (StyleOf(hwnd) & WS_SYSMENU))
        SendMessageA(hwnd, WM_SYSCOMMAND, (StyleOf(hwnd) & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE, lParam);
      else if (wParam == static_cast<WPARAM>(HTVSCROLL) || wParam == static_cast<WPARAM>(HTHSCROLL) ||
               wParam == static_cast<WPARAM>(HTMENU))
        ClickFrame(hwnd, static_cast<LRESULT>(wParam), lParam);
      return true;
    case WM_SYSCHAR:
      g_altAlone = false;
      // Alt+- opens the window menu of the item window the keys are in.
      if (wParam == '-') {
        // The keys may be in a control deep inside the item window, so the search climbs through
        // plain children to the nearest MDI child.
        HWND child = hwnd;
        while (child && (StyleOf(child) & WS_CHILD) && !(ExStyleOf(child) & WS_EX_MDICHILD)) child = GetParent(child);
        if (child && (ExStyleOf(child) & WS_EX_MDICHILD) && (StyleOf(child) & WS_SYSMENU)) {
          HWND frame = GetAncestor(child, GA_ROOT);
          HMENU bar = frame ? GetMenu(frame) : nullptr;
          // A maximised one's menu is the first of the frame's menu bar.
          if (IsZoomed(child) && bar && GetSubMenu(bar, 0) == GetSystemMenu(child, FALSE))
            TrackMenuBar(frame, 0, true);
          else
            TrackSystemMenu(child, true);
          return true;
        }
      }
      SendMessageA(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wParam & 0xFF));
      return true;
    case WM_SYSKEYDOWN:
      // Alt pressed and let go with no other key between opens the menu, as F10 does.
      if (wParam == static_cast<WPARAM>(VK_MENU)) {
        // Bit 30 says the key was already down. Auto-repeat of a held Alt is ignored, or it would
        // set the flag again after another key had cleared it.
        if (!(lParam & (1L << 30))) g_altAlone = true;
        return true;
      }
      g_altAlone = false;
      // Alt+F4 closes the top-level window, as its window menu says.
      if (wParam == static_cast<WPARAM>(VK_F4) && (lParam & (1L << 29))) {
        // A disabled window, such as the owner of an open modal dialog, is not closed, though the
        // key still counts as handled.
        if (HWND top = GetAncestor(hwnd, GA_ROOT); top && IsWindowEnabled(top))
          PostMessageA(top, WM_SYSCOMMAND, SC_CLOSE, 0);
        return true;
      }
      if (wParam != static_cast<WPARAM>(VK_F10)) return false;
      SendMessageA(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_KEYMENU, 0);
      return true;
    case WM_SYSKEYUP:
      if (wParam != static_cast<WPARAM>(VK_MENU) || !g_altAlone) return false;
      g_altAlone = false;
      SendMessageA(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_KEYMENU, 0);
      return true;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_MOVE || (wParam & 0xFFF0) == SC_SIZE) {
        // From the window menu (no point) the keys move it.
        if (lParam)
          MoveSizeLoop(hwnd, wParam, lParam);
        else
          KeyMoveSizeLoop(hwnd, wParam);
        return true;
      }
      // The low four bits of the command are masked off before comparing, as the system uses them
      // for its own details.
      if ((wParam & 0xFFF0) != SC_KEYMENU) return false;
      // Only a top-level window has a menu bar, so a child hands the key on to its root.
      if (StyleOf(hwnd) & WS_CHILD)
        SendMessageA(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, wParam, lParam);
      else
        KeyMenu(hwnd, static_cast<int>(lParam & 0xFF));
      return true;
    case WM_MOUSEWHEEL:
      // Unhandled wheel turns go up to the parent.
      if (StyleOf(hwnd) & WS_CHILD) *result = SendMessageA(GetParent(hwnd), msg, wParam, lParam);
      return true;
    default:
      return false;
  }
}

}  // namespace platform

// Fields outside fMask keep their earlier values. The result is the position after it has been
// brought into range, which may differ from the one asked for.
int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw) {
  if (!info) return 0;
  if (bar == SB_CTL)
    return static_cast<int>(SendMessageA(hwnd, SBM_SETSCROLLINFO, static_cast<WPARAM>(redraw), reinterpret_cast<LPARAM>(info)));
  if (bar != SB_HORZ && bar != SB_VERT) return 0;
  platform::NcState* s = platform::StateOf(hwnd, true);
  if (!s) return 0;
  platform::WindowScrollBar& sb = s->bars[bar];
  // What the bar showed, so that setting it as it stands draws nothing.
  const SCROLLINFO was = sb.info;
  const bool wasKnown = s->known[bar], wasEnabled = sb.enabled;
  const DWORD wasStyle = platform::StyleOf(hwnd);
  s->known[bar] = true;
  SCROLLINFO& si = sb.info;
  if (info->fMask & SIF_RANGE) {
    si.nMin = info->nMin;
    // A maximum below the minimum is raised to it, giving a range of one position and keeping the
    // later clamp valid.
    si.nMax = std::max(info->nMin, info->nMax);
  }
  if (info->fMask & SIF_PAGE) si.nPage = info->nPage;
  long long range = static_cast<long long>(si.nMax) - si.nMin + 1;
  // A page may not exceed the range: 0 to 9 with a page of 20 is stored as 10.
  if (si.nPage > range) si.nPage = static_cast<UINT>(range);
  if (info->fMask & SIF_POS) si.nPos = info->nPos;
  // Done even when no position was given, as a new range or page can leave the old one out of
  // reach: at 95 in 0 to 99, setting a page of 10 brings it to 90.
  si.nPos = std::clamp(si.nPos, si.nMin, platform::MaxPos(si));
  si.nTrackPos = si.nPos;
  // Only a new range or page decides whether the bar shows or is enabled; setting a position alone
  // leaves a hidden bar hidden.
  if (info->fMask & (SIF_RANGE | SIF_PAGE)) {
    // A page as long as the range, such as 10 in 0 to 9, leaves nothing to scroll. The bar is then
    // hidden, or kept but disabled with SIF_DISABLENOSCROLL.
    bool scrolls = si.nMax > si.nMin && (si.nPage == 0 || si.nPage < range);
    if (info->fMask & SIF_DISABLENOSCROLL) {
      sb.enabled = scrolls;
      platform::ShowBar(hwnd, bar, true);
    } else {
      sb.enabled = true;
      platform::ShowBar(hwnd, bar, scrolls);
    }
  }
  // The style is compared as well, since ShowBar may have shown or hidden the bar while its
  // numbers stayed the same.
  bool changed = !wasKnown || was.nMin != si.nMin || was.nMax != si.nMax || was.nPage != si.nPage ||
                 was.nPos != si.nPos || wasEnabled != sb.enabled || wasStyle != platform::StyleOf(hwnd);
  if (redraw && changed) platform::InvalidateFrame(hwnd);
  return si.nPos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info) {
  if (!info) return FALSE;
  if (bar == SB_CTL) return SendMessageA(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)) ? TRUE : FALSE;
  if ((bar != SB_HORZ && bar != SB_VERT) || !IsWindow(hwnd)) return FALSE;
  platform::WindowScrollBar sb = platform::GetWindowScrollBar(hwnd, bar);
  platform::NcState* s = platform::StateOf(hwnd, false);
  // A bar that is hidden and was never set has nothing to report. A hidden one with known values
  // still answers.
  if (!sb.visible && !(s && s->known[bar])) return FALSE;
  UINT mask = info->fMask;
  if (mask & SIF_RANGE) info->nMin = sb.info.nMin, info->nMax = sb.info.nMax;
  if (mask & SIF_PAGE) info->nPage = sb.info.nPage;
  if (mask & SIF_POS) info->nPos = sb.info.nPos;
  if (mask & SIF_TRACKPOS) info->nTrackPos = sb.info.nTrackPos;
  return TRUE;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
  SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 0, 0};
  // A control that does not answer ends here. A window's own bar goes on even if nothing is known
  // of it yet, with 0 as its old position, and SetScrollInfo creates its state.
  if (!GetScrollInfo(hwnd, bar, &si) && bar != SB_HORZ && bar != SB_VERT) return 0;
  int old = si.nPos;
  si.fMask = SIF_POS;
  si.nPos = pos;
  SetScrollInfo(hwnd, bar, &si, redraw);
  return old;
}

int GetScrollPos(HWND hwnd, int bar) {
  SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 0, 0};
  return GetScrollInfo(hwnd, bar, &si) ? si.nPos : 0;
}

// The position is pulled into the new range by SetScrollInfo, and the bar may appear or vanish
// with it. The result says only whether the window exists.
BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
  SCROLLINFO si{sizeof si, SIF_RANGE, minPos, maxPos, 0, 0, 0};
  SetScrollInfo(hwnd, bar, &si, redraw);
  return IsWindow(hwnd);
}

BOOL GetScrollRange(HWND hwnd, int bar, LPINT minPos, LPINT maxPos) {
  SCROLLINFO si{sizeof si, SIF_RANGE, 0, 0, 0, 0, 0};
  BOOL ok = GetScrollInfo(hwnd, bar, &si);
  // Either pointer may be null, and on failure both values are given as 0.
  if (minPos) *minPos = ok ? si.nMin : 0;
  if (maxPos) *maxPos = ok ? si.nMax : 0;
  return ok;
}

// Changes only the window style; range, page and position are kept and are there again when the
// bar is shown.
BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
  if (!IsWindow(hwnd)) return FALSE;
  if (bar == SB_CTL) {
    ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE);
    return TRUE;
  }
  if (bar == SB_HORZ || bar == SB_BOTH) platform::ShowBar(hwnd, SB_HORZ, show);
  if (bar == SB_VERT || bar == SB_BOTH) platform::ShowBar(hwnd, SB_VERT, show);
  return TRUE;
}

BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows) {
  if (bar == static_cast<UINT>(SB_CTL)) {
    // A scroll bar control is disabled as a window only when both arrows are; a single arrow is
    // not recorded for it.
    EnableWindow(hwnd, arrows != ESB_DISABLE_BOTH);
    return TRUE;
  }
  platform::NcState* s = platform::StateOf(hwnd, true);
  if (!s) return FALSE;
  for (int b : {SB_HORZ, SB_VERT}) {
    if (bar != static_cast<UINT>(b) && bar != static_cast<UINT>(SB_BOTH)) continue;
    s->known[b] = true;
    // One disabled arrow leaves the thumb and track working, as ClickScrollBar checks that arrow
    // alone; both together switch the whole bar off.
    s->bars[b].disabledArrows = arrows & ESB_DISABLE_BOTH;
    s->bars[b].enabled = arrows != ESB_DISABLE_BOTH;
  }
  platform::InvalidateFrame(hwnd);
  return TRUE;
}

BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
  if (!rect) return FALSE;
  // Scroll bars are not counted, as they come and go.
  const SIZE probe{1000, 1000};
  platform::NonClientLayout l;
  platform::Layout(style & ~(WS_VSCROLL | WS_HSCROLL), exStyle, menu != FALSE, nullptr, probe, l);
  // The margins are measured on the probe and added outside the rectangle. If its client runs from
  // (4, 23) to (996, 996), a client of 0, 0, 200, 100 becomes -4, -23, 204, 104.
  rect->left -= l.client.left;
  rect->top -= l.client.top;
  rect->right += probe.cx - l.client.right;
  rect->bottom += probe.cy - l.client.bottom;
  return TRUE;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }
