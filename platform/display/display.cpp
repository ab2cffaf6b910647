// The X11 display over xcb: X windows for the top-level windows, painting
// through cairo-xcb, and keyboard (xkbcommon), mouse, focus and window
// manager events turned into queued window messages.
#include "platform/display/display.h"

#include <cairo-xcb.h>
#include <poll.h>
#include <xcb/xcb.h>
// The keyboard extension's header names a field "explicit".
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <deque>
#include <functional>
#include <string>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "platform/core/lineends.h"
#include "platform/core/present.h"
#include "platform/core/termination.h"
#include "platform/core/winbase.h"
#include "platform/display/damage.h"
#include "platform/display/input_method.h"
#include "platform/gdi/gdi.h"

namespace platform::display {

namespace {

struct XWin {
  xcb_window_t id = 0;
  cairo_surface_t* surface = nullptr;  // on the X window, in pixels (without Display::direct)
  int width = 0, height = 0;           // pixels
  bool mapped = false;
  bool iconic = false;  // minimised through the window manager
  bool maximized = false;  // asked of the window manager (_NET_WM_STATE)
  bool viewable = false;   // the server said it is mapped
  // What changed since the last copy, in window units of the whole window.
  cairo_region_t* damage = nullptr;
};

struct Display {
  xcb_connection_t* conn = nullptr;
  xcb_screen_t* screen = nullptr;
  xcb_visualtype_t* visual = nullptr;
  // The server takes our pixels as they are (32 bits, the host's byte order,
  // red, green and blue where cairo keeps them): changed boxes go straight
  // to the windows with PutImage through `gc`, in requests of at most
  // `maxRequest` bytes. Otherwise cairo's X surfaces convert them.
  bool direct = false;
  xcb_gcontext_t gc = 0;
  size_t maxRequest = 0;
  xcb_atom_t wmProtocols = 0, wmDelete = 0, netWmName = 0, utf8String = 0, wmChangeState = 0;
  xcb_atom_t netWmState = 0, maxVert = 0, maxHorz = 0, netWmIcon = 0, netWmHidden = 0, wmState = 0;
  // The top-level window the server's focus was last on, and whether the
  // server's focus left one of ours and may have gone to another program.
  HWND told = nullptr;
  bool leaving = false;
  // The active window last looked at for the server's keyboard (see
  // FollowActiveWindow).
  HWND keyboardFor = nullptr;
  // The clipboard: our selection window, the atoms of its talk, events that
  // came while we waited for another program's answer, and the last import.
  xcb_window_t util = 0;
  xcb_atom_t clipboard = 0, targets = 0, text = 0, textPlain = 0, textPlainUtf8 = 0, incr = 0, transfer = 0;
  std::deque<xcb_generic_event_t*> pending;
  bool importing = false;
  xcb_window_t importedFrom = 0;
  bool importFailed = false;
  std::chrono::steady_clock::time_point importedAt{};
  // Files dragged from another program (XDND): the source, and whether it
  // offers file names and a window here takes them.
  xcb_atom_t xdndAware = 0, xdndEnter = 0, xdndPosition = 0, xdndStatus = 0, xdndLeave = 0, xdndDrop = 0,
             xdndFinished = 0, xdndSelection = 0, xdndTypeList = 0, xdndActionCopy = 0, uriList = 0;
  xcb_window_t dndSource = 0;
  bool dndOffersFiles = false;
  HWND dndTarget = nullptr;
  // The window that had the keyboard in each top-level window when the
  // server's focus left it.
  std::map<HWND, HWND> lastFocus;
  xkb_context* xkb = nullptr;
  xkb_keymap* keymap = nullptr;
  xkb_state* keys = nullptr;
  // Dead keys and compose sequences, from the locale's compose table.
  xkb_compose_table* composeTable = nullptr;
  xkb_compose_state* compose = nullptr;
  uint8_t xkbEvent = 0;  // the code of the keyboard extension's events
  std::map<HWND, XWin> windows;
  std::map<xcb_window_t, HWND> byId;
  // The last button press, for double clicks.
  xcb_window_t lastWindow = 0;
  uint8_t lastButton = 0;
  xcb_timestamp_t lastTime = 0;
  int lastX = 0, lastY = 0;
  bool grabbed = false;  // the pointer, for the capture
  // Pointer shapes made from the server's cursor font, by our cursor id,
  // and the one each X window shows.
  xcb_font_t cursorFont = 0;
  std::map<uintptr_t, xcb_cursor_t> cursors;
  std::map<xcb_window_t, uintptr_t> shownCursor;
  // The input method server XMODIFIERS names, if any.
  std::unique_ptr<InputMethod> im;
  // A key press (or text from the input method) became messages during the
  // event just handled.
  bool keyTaken = false;
  // The program's queue is being looked at for keyboard messages (the look
  // must not read more input).
  bool peeking = false;
  // Turns of the message loop the next key still waits for windows to paint
  // what the last one changed (a window that invalidates itself as it paints
  // holds the keys no longer).
  int paintTurns = 0;
};

// How close in time and place two presses make a double click.
constexpr uint32_t kDoubleClickMs = 500;
constexpr int kDoubleClickSlop = 4;

Display* g_display = nullptr;
std::function<void(HWND, const std::vector<std::string>&)> g_dropHandler;
std::vector<uint32_t> g_icon;  // _NET_WM_ICON's pictures

void LoadKeymap(Display& d);

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* r =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  xcb_atom_t a = r ? r->atom : 0;
  std::free(r);
  return a;
}

xcb_visualtype_t* RootVisual(xcb_screen_t* screen) {
  for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d))
    for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
      if (v.data->visual_id == screen->root_visual) return v.data;
  return nullptr;
}

bool TopLevel(HWND hwnd) { return IsWindow(hwnd) && !(GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD); }

// Window units to pixels: a size (at least one pixel), and a place (which may
// be 0 or left of and above the screen).
int Px(LONG units) { return std::max(1, static_cast<int>(std::lround(units * DisplayScale()))); }
int At(LONG units) { return static_cast<int>(std::lround(units * DisplayScale())); }

void SetTitle(HWND hwnd, const XWin& x) {
  char text[1024] = {};
  GetWindowTextA(hwnd, text, sizeof text);
  auto n = static_cast<uint32_t>(std::strlen(text));
  xcb_change_property(g_display->conn, XCB_PROP_MODE_REPLACE, x.id, g_display->netWmName, g_display->utf8String, 8, n,
                      text);
  xcb_change_property(g_display->conn, XCB_PROP_MODE_REPLACE, x.id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, n, text);
}

// The X window of the top-level window owning a window, if it has one.
XWin* OwnerOf(HWND hwnd) {
  HWND owner = GetWindow(hwnd, GW_OWNER);
  if (!owner) return nullptr;
  auto it = g_display->windows.find(GetAncestor(owner, GA_ROOT));
  return it == g_display->windows.end() ? nullptr : &it->second;
}

XWin* Create(HWND hwnd) {
  auto& d = *g_display;
  if (auto it = d.windows.find(hwnd); it != d.windows.end()) return &it->second;
  RECT r{};
  GetWindowRect(hwnd, &r);
  DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
  XWin x;
  x.id = xcb_generate_id(d.conn);
  x.width = Px(r.right - r.left);
  x.height = Px(r.bottom - r.top);
  // Pop-ups without a caption (menus, tips, drop-downs) are placed by us,
  // not by the window manager.
  uint32_t overrideRedirect = (style & WS_POPUP) && (style & WS_CAPTION) != WS_CAPTION ? 1 : 0;
  uint32_t values[] = {d.screen->white_pixel, overrideRedirect,
                       XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_KEY_PRESS |
                           XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_BUTTON_PRESS |
                           XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION |
                           XCB_EVENT_MASK_FOCUS_CHANGE | XCB_EVENT_MASK_PROPERTY_CHANGE};
  xcb_create_window(d.conn, XCB_COPY_FROM_PARENT, x.id, d.screen->root, static_cast<int16_t>(At(r.left)),
                    static_cast<int16_t>(At(r.top)), static_cast<uint16_t>(x.width), static_cast<uint16_t>(x.height),
                    0, XCB_WINDOW_CLASS_INPUT_OUTPUT, d.screen->root_visual,
                    XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
  xcb_change_property(d.conn, XCB_PROP_MODE_REPLACE, x.id, d.wmProtocols, XCB_ATOM_ATOM, 32, 1, &d.wmDelete);
  if (!overrideRedirect) {
    uint32_t version = 5;  // files may be dropped here (XDND)
    xcb_change_property(d.conn, XCB_PROP_MODE_REPLACE, x.id, d.xdndAware, XCB_ATOM_ATOM, 32, 1, &version);
    if (!g_icon.empty())
      xcb_change_property(d.conn, XCB_PROP_MODE_REPLACE, x.id, d.netWmIcon, XCB_ATOM_CARDINAL, 32,
                          static_cast<uint32_t>(g_icon.size()), g_icon.data());
  }
  // An owned window is the window manager's transient for its owner (kept
  // above it), once both have their X windows, whichever came first.
  auto transient = [&](xcb_window_t owned, xcb_window_t owner) {
    xcb_change_property(d.conn, XCB_PROP_MODE_REPLACE, owned, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1,
                        &owner);
  };
  if (XWin* owner = OwnerOf(hwnd)) transient(x.id, owner->id);
  for (auto& [other, o] : d.windows)
    if (IsWindow(other) && GetWindow(other, GW_OWNER) && GetAncestor(GetWindow(other, GW_OWNER), GA_ROOT) == hwnd)
      transient(o.id, x.id);
  // The window manager places the window where we asked.
  uint32_t hints[18] = {};
  hints[0] = 1 | 2 | 4 | 8;  // user and program position and size
  hints[1] = static_cast<uint32_t>(At(r.left));
  hints[2] = static_cast<uint32_t>(At(r.top));
  hints[3] = static_cast<uint32_t>(x.width);
  hints[4] = static_cast<uint32_t>(x.height);
  xcb_change_property(d.conn, XCB_PROP_MODE_REPLACE, x.id, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                      hints);
  // A window shown maximised asks the window manager for it from the start.
  if (style & WS_MAXIMIZE) {
    xcb_atom_t state[] = {d.maxVert, d.maxHorz};
    xcb_change_property(d.conn, XCB_PROP_MODE_REPLACE, x.id, d.netWmState, XCB_ATOM_ATOM, 32, 2, state);
    x.maximized = true;
  }
  // Only needed where the server does not take our pixels as they are.
  if (!d.direct) x.surface = cairo_xcb_surface_create(d.conn, x.id, d.visual, x.width, x.height);
  x.damage = cairo_region_create();
  SetTitle(hwnd, x);
  d.byId[x.id] = hwnd;
  return &(d.windows[hwnd] = x);
}

void Destroy(HWND hwnd) {
  auto& d = *g_display;
  auto it = d.windows.find(hwnd);
  if (it == d.windows.end()) return;
  if (it->second.surface) cairo_surface_destroy(it->second.surface);
  cairo_region_destroy(it->second.damage);
  if (d.im) d.im->Forget(it->second.id);
  xcb_destroy_window(d.conn, it->second.id);
  d.byId.erase(it->second.id);
  d.shownCursor.erase(it->second.id);
  d.windows.erase(it);
  d.lastFocus.erase(hwnd);
  if (d.told == hwnd) d.told = nullptr;
}

void Damage(XWin& x, const RECT& r) {
  cairo_rectangle_int_t box{r.left, r.top, r.right - r.left, r.bottom - r.top};
  if (box.width > 0 && box.height > 0) cairo_region_union_rectangle(x.damage, &box);
}

void DamageAll(HWND hwnd, XWin& x) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  Damage(x, RECT{0, 0, r.right - r.left, r.bottom - r.top});
}

XWin* Shown(HWND top) {
  auto it = g_display->windows.find(top);
  return it == g_display->windows.end() ? nullptr : &it->second;
}

// Asks the window manager to minimise the window (ICCCM's IconicState).
void Iconify(XWin& x) {
  xcb_client_message_event_t e{};
  e.response_type = XCB_CLIENT_MESSAGE;
  e.format = 32;
  e.window = x.id;
  e.type = g_display->wmChangeState;
  e.data.data32[0] = 3;
  xcb_send_event(g_display->conn, 0, g_display->screen->root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&e));
  x.iconic = true;
}

// Asks the window manager to maximise or restore a mapped window (EWMH).
void AskMaximized(XWin& x, bool maximized) {
  auto& d = *g_display;
  xcb_client_message_event_t e{};
  e.response_type = XCB_CLIENT_MESSAGE;
  e.format = 32;
  e.window = x.id;
  e.type = d.netWmState;
  e.data.data32[0] = maximized ? 1 : 0;  // _NET_WM_STATE_ADD or _REMOVE
  e.data.data32[1] = d.maxVert;
  e.data.data32[2] = d.maxHorz;
  e.data.data32[3] = 1;  // from a normal program
  xcb_send_event(d.conn, 0, d.screen->root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&e));
  x.maximized = maximized;
}

void Place(HWND hwnd, XWin& x) {
  bool maximized = GetWindowLongA(hwnd, GWL_STYLE) & WS_MAXIMIZE;
  if (maximized != x.maximized) {
    // Until the server has mapped the window the state is still ours to set
    // (a window just shown maximised); after, the window manager's.
    if (!x.viewable) {
      xcb_atom_t state[] = {g_display->maxVert, g_display->maxHorz};
      xcb_change_property(g_display->conn, XCB_PROP_MODE_REPLACE, x.id, g_display->netWmState, XCB_ATOM_ATOM, 32,
                          maximized ? 2 : 0, state);
    }
    if (x.mapped) AskMaximized(x, maximized);
    x.maximized = maximized;
  }
  // A minimised window keeps its X window's size; the window manager shows
  // it as it likes.
  if (GetWindowLongA(hwnd, GWL_STYLE) & WS_MINIMIZE) {
    if (!x.iconic && x.mapped) Iconify(x);
    return;
  }
  if (x.iconic && x.mapped) xcb_map_window(g_display->conn, x.id);
  x.iconic = false;
  RECT r{};
  GetWindowRect(hwnd, &r);
  int w = Px(r.right - r.left), h = Px(r.bottom - r.top);
  uint32_t values[] = {static_cast<uint32_t>(At(r.left)), static_cast<uint32_t>(At(r.top)), static_cast<uint32_t>(w),
                       static_cast<uint32_t>(h)};
  xcb_configure_window(g_display->conn, x.id,
                       XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                       values);
  if (w != x.width || h != x.height) {
    x.width = w;
    x.height = h;
    if (x.surface) cairo_xcb_surface_set_size(x.surface, w, h);
  }
  DamageAll(hwnd, x);
}

// The server stacks our top-level windows in the window layer's order: the
// window and each of ours above it are raised in turn, the lowest first, so
// they keep that order over other programs' windows. A window now under all
// of ours stays where it is and the others are raised over it.
void Stack(HWND hwnd) {
  auto& d = *g_display;
  // The top-level windows from the top down, in one walk.
  std::vector<HWND> tops;
  EnumWindows(
      [](HWND h, LPARAM list) {
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&tops));
  std::vector<XWin*> order;  // ours on the server, from the top down
  size_t at = SIZE_MAX;
  for (HWND h : tops) {
    auto it = d.windows.find(h);
    if (it == d.windows.end() || !it->second.mapped) continue;
    if (h == hwnd) at = order.size();
    order.push_back(&it->second);
  }
  if (at == SIZE_MAX) return;
  if (at + 1 == order.size() && at > 0) --at;
  const uint32_t above[] = {XCB_STACK_MODE_ABOVE};
  for (size_t i = at + 1; i-- > 0;) xcb_configure_window(d.conn, order[i]->id, XCB_CONFIG_WINDOW_STACK_MODE, above);
}

void WindowChanged(HWND hwnd, UINT what) {
  if (!g_display) return;
  if (what == kDisplayDestroyed && g_display->windows.count(hwnd)) return Destroy(hwnd);
  if (!TopLevel(hwnd)) {
    if (!IsWindow(hwnd) || what == kDisplayTitled) return;
    HWND top = GetAncestor(hwnd, GA_ROOT);
    XWin* x = Shown(top);
    if (!x) return;
    // A child shown, hidden or going shows its parent's pixels or its own
    // where it is; one moved changes what its top-level window shows.
    if (what == kDisplayShown || what == kDisplayHidden || what == kDisplayDestroyed) {
      if (what != kDisplayDestroyed || IsWindowVisible(hwnd)) Damage(*x, DrawnInTop(hwnd, top, nullptr));
    } else {
      DamageAll(top, *x);
    }
    return;
  }
  auto it = g_display->windows.find(hwnd);
  switch (what) {
    case kDisplayShown: {
      XWin* x = Create(hwnd);
      xcb_map_window(g_display->conn, x->id);
      x->mapped = true;
      DamageAll(hwnd, *x);
      Stack(hwnd);  // a window shown under others of ours stays under them
      break;
    }
    case kDisplayHidden:
      if (it != g_display->windows.end()) {
        xcb_unmap_window(g_display->conn, it->second.id);
        it->second.mapped = false;
      }
      break;
    case kDisplayPlaced:
      if (it != g_display->windows.end()) Place(hwnd, it->second);
      break;
    case kDisplayTitled:
      if (it != g_display->windows.end()) SetTitle(hwnd, it->second);
      break;
    case kDisplayStacked:
      Stack(hwnd);
      break;
    default:
      break;
  }
}

void Drawn(HWND hwnd, const RECT* rect) {
  if (!g_display || !IsWindow(hwnd)) return;
  HWND top = GetAncestor(hwnd, GA_ROOT);
  if (XWin* x = Shown(top)) Damage(*x, DrawnInTop(hwnd, top, rect));
}

// Whether the server can take the pixels of a cairo image surface as they are.
bool TakesOurPixels(const xcb_setup_t* setup, const xcb_screen_t* screen, const xcb_visualtype_t* visual) {
  const uint16_t one = 1;
  bool littleEndian = *reinterpret_cast<const uint8_t*>(&one) == 1;
  if ((setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) != littleEndian) return false;
  if (screen->root_depth != 24 && screen->root_depth != 32) return false;
  if (visual->red_mask != 0xFF0000 || visual->green_mask != 0xFF00 || visual->blue_mask != 0xFF) return false;
  for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
    if (f.data->depth == screen->root_depth) return f.data->bits_per_pixel == 32;
  return false;
}

// Draws a box of the window (pixels) and sends it to its X window.
void Upload(HWND hwnd, const XWin& x, const cairo_rectangle_int_t& box) {
  auto& d = *g_display;
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, box.width, box.height);
  cairo_t* cr = cairo_create(image);
  cairo_translate(cr, -box.x, -box.y);
  cairo_scale(cr, DisplayScale(), DisplayScale());
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  CompositeWindow(cr, hwnd);
  cairo_destroy(cr);
  cairo_surface_flush(image);
  const uint8_t* data = cairo_image_surface_get_data(image);
  int stride = cairo_image_surface_get_stride(image);
  // Rows in bands that each fit in one request.
  int rows = std::max(1, static_cast<int>(d.maxRequest / static_cast<size_t>(stride)));
  for (int y = 0; y < box.height; y += rows) {
    int n = std::min(rows, box.height - y);
    xcb_put_image(d.conn, XCB_IMAGE_FORMAT_Z_PIXMAP, x.id, d.gc, static_cast<uint16_t>(box.width),
                  static_cast<uint16_t>(n), static_cast<int16_t>(box.x), static_cast<int16_t>(box.y + y), 0,
                  d.screen->root_depth, static_cast<uint32_t>(stride * n), data + static_cast<size_t>(y) * stride);
  }
  cairo_surface_destroy(image);
}

// Copies the changed parts of the windows to their X windows.
void Present() {
  auto& d = *g_display;
  for (auto& [hwnd, x] : d.windows) {
    if (cairo_region_is_empty(x.damage) || !x.mapped || !IsWindow(hwnd)) continue;
    if (d.direct) {
      for (const cairo_rectangle_int_t& box : PixelBoxes(x.damage, DisplayScale(), x.width, x.height))
        Upload(hwnd, x, box);
      cairo_region_destroy(x.damage);
      x.damage = cairo_region_create();
      continue;
    }
    cairo_t* cr = cairo_create(x.surface);
    cairo_scale(cr, DisplayScale(), DisplayScale());
    for (int i = 0, n = cairo_region_num_rectangles(x.damage); i < n; ++i) {
      cairo_rectangle_int_t box;
      cairo_region_get_rectangle(x.damage, i, &box);
      cairo_rectangle(cr, box.x, box.y, box.width, box.height);
    }
    cairo_clip(cr);
    cairo_region_destroy(x.damage);
    x.damage = cairo_region_create();
    cairo_push_group(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    CompositeWindow(cr, hwnd);
    cairo_pop_group_to_source(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(x.surface);
  }
  xcb_flush(d.conn);
}

HWND WindowOf(xcb_window_t id) {
  auto it = g_display->byId.find(id);
  return it != g_display->byId.end() && IsWindow(it->second) ? it->second : nullptr;
}

// The deepest visible window under a point of the top-level window (window
// coordinates of the whole window), and the point on the screen.
HWND Target(HWND top, int px, int py, POINT* screen) {
  RECT r{};
  GetWindowRect(top, &r);
  double s = DisplayScale();
  *screen = POINT{r.left + static_cast<LONG>(px / s), r.top + static_cast<LONG>(py / s)};
  HWND at = top;
  for (;;) {
    POINT p = *screen;
    ScreenToClient(at, &p);
    HWND next = platform::ChildTakingMouse(at, p);
    if (!next || next == at) return at;
    at = next;
  }
}

WPARAM MouseKeys(uint16_t state) {
  WPARAM k = 0;
  if (state & XCB_BUTTON_MASK_1) k |= MK_LBUTTON;
  if (state & XCB_BUTTON_MASK_3) k |= MK_RBUTTON;
  if (state & XCB_BUTTON_MASK_2) k |= 0x0010;  // MK_MBUTTON
  if (state & XCB_MOD_MASK_SHIFT) k |= MK_SHIFT;
  if (state & XCB_MOD_MASK_CONTROL) k |= MK_CONTROL;
  return k;
}

LPARAM Pack(LONG x, LONG y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

// Whether a window's class asks for double clicks in its client area (CS_DBLCLKS).
bool TakesDoubleClicks(HWND hwnd) {
  char name[256] = {};
  WNDCLASSA wc{};
  return GetClassNameA(hwnd, name, sizeof name) > 0 && GetClassInfoA(nullptr, name, &wc) &&
         (wc.style & CS_DBLCLKS);
}

// --- Pointer shapes ----------------------------------------------------------------

constexpr uintptr_t kArrow = 32512, kIBeam = 32513, kWait = 32514, kCross = 32515, kUpArrow = 32516,
                    kSizeNwse = 32642, kSizeNesw = 32643, kSizeWe = 32644, kSizeNs = 32645, kSizeAll = 32646,
                    kNo = 32648, kHand = 32649;

// The glyph of the cursor font that looks like each standard cursor.
uint16_t Glyph(uintptr_t id) {
  switch (id) {
    case kIBeam: return 152;     // xterm
    case kWait: return 150;      // watch
    case kCross: return 34;      // crosshair
    case kUpArrow: return 114;   // sb_up_arrow
    case kSizeNwse: return 14;   // bottom_right_corner
    case kSizeNesw: return 12;   // bottom_left_corner
    case kSizeWe: return 108;    // sb_h_double_arrow
    case kSizeNs: return 116;    // sb_v_double_arrow
    case kSizeAll: return 52;    // fleur
    case kNo: return 0;          // X_cursor
    case kHand: return 60;       // hand2
    default: return 68;          // left_ptr
  }
}

// What the pointer looks like over a part of a window before the window has
// its say (WM_SETCURSOR): the sizing arrows on the borders, the class's
// cursor over the client area, else the arrow.
uintptr_t StandardCursor(HWND hwnd, LRESULT hit) {
  switch (hit) {
    case HTLEFT: case HTRIGHT: return kSizeWe;
    case HTTOP: case HTBOTTOM: return kSizeNs;
    case HTTOPLEFT: case HTBOTTOMRIGHT: return kSizeNwse;
    case HTTOPRIGHT: case HTBOTTOMLEFT: return kSizeNesw;
    case HTCLIENT: {
      char name[256] = {};
      WNDCLASSA wc{};
      if (GetClassNameA(hwnd, name, sizeof name) > 0 && GetClassInfoA(nullptr, name, &wc) && wc.hCursor)
        return reinterpret_cast<uintptr_t>(wc.hCursor);
      return kArrow;
    }
    default: return kArrow;
  }
}

void ShowCursorShape(xcb_window_t window, uintptr_t id) {
  auto& d = *g_display;
  if (id > 0xFFFF) id = kArrow;  // not one of the standard shapes
  if (d.shownCursor[window] == id) return;
  d.shownCursor[window] = id;
  if (!d.cursorFont) {
    d.cursorFont = xcb_generate_id(d.conn);
    xcb_open_font(d.conn, d.cursorFont, 6, "cursor");
  }
  xcb_cursor_t& c = d.cursors[id];
  if (!c) {
    c = xcb_generate_id(d.conn);
    uint16_t g = Glyph(id);
    xcb_create_glyph_cursor(d.conn, c, d.cursorFont, d.cursorFont, g, static_cast<uint16_t>(g + 1), 0, 0, 0, 0xFFFF,
                            0xFFFF, 0xFFFF);
  }
  xcb_change_window_attributes(d.conn, window, XCB_CW_CURSOR, &c);
}

// Shift, Ctrl, Alt and the mouse buttons as the server reports them with a
// key or mouse event: the messages posted for the event carry them.
void KeepModifiers(uint16_t state) {
  SetAsyncKeyState(VK_SHIFT, state & XCB_MOD_MASK_SHIFT);
  SetAsyncKeyState(VK_CONTROL, state & XCB_MOD_MASK_CONTROL);
  SetAsyncKeyState(VK_MENU, state & XCB_MOD_MASK_1);
  SetAsyncKeyState(VK_LBUTTON, state & XCB_BUTTON_MASK_1);
  SetAsyncKeyState(VK_MBUTTON, state & XCB_BUTTON_MASK_2);
  SetAsyncKeyState(VK_RBUTTON, state & XCB_BUTTON_MASK_3);
}

// A button or motion: the hit test decides between the client area's
// messages (client coordinates) and the frame's (screen coordinates).
void Mouse(xcb_window_t id, int px, int py, int rootX, int rootY, uint16_t state, UINT clientMsg, UINT ncMsg,
           UINT doubleMsg = 0) {
  HWND top = WindowOf(id);
  if (!top) return;
  KeepModifiers(state);
  POINT screen{};
  HWND hwnd = Target(top, px, py, &screen);
  // The window holding the capture gets every mouse message, in its client
  // coordinates, wherever the pointer is. The pointer's place on the screen
  // is the server's: a window being dragged has moved here before the
  // server has moved it, so a place within it would run ahead.
  if (HWND holder = GetCapture(); holder && IsWindow(holder)) {
    double s = DisplayScale();
    POINT p{static_cast<LONG>(rootX / s), static_cast<LONG>(rootY / s)};
    ScreenToClient(holder, &p);
    PostMessageA(holder, clientMsg, MouseKeys(state), Pack(p.x, p.y));
    return;
  }
  // A disabled window (one under a modal dialog, a bar floating off it) and
  // its children take no mouse input.
  if (!IsWindowEnabled(top)) return;
  LRESULT hit = SendMessageA(hwnd, WM_NCHITTEST, 0, Pack(screen.x, screen.y));
  if (!IsWindow(hwnd)) return;
  if (clientMsg == WM_MOUSEMOVE) {
    // The shape: ours first, then the window may set its own.
    SetCursor(reinterpret_cast<HCURSOR>(StandardCursor(hwnd, hit)));
    SendMessageA(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(static_cast<WORD>(hit), WM_MOUSEMOVE));
    if (!g_display || !IsWindow(hwnd)) return;
    ShowCursorShape(id, reinterpret_cast<uintptr_t>(GetCursor()));
  }
  if (hit == HTCLIENT) {
    if (doubleMsg && TakesDoubleClicks(hwnd)) clientMsg = doubleMsg;
    POINT p = screen;
    ScreenToClient(hwnd, &p);
    PostMessageA(hwnd, clientMsg, MouseKeys(state), Pack(p.x, p.y));
  } else if (ncMsg) {
    // On the frame every window takes double clicks, whatever its class.
    if (doubleMsg) ncMsg += WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;
    PostMessageA(hwnd, ncMsg, static_cast<WPARAM>(hit), Pack(screen.x, screen.y));
  }
}

void Button(const xcb_button_press_event_t* e, bool press) {
  if (e->detail == 4 || e->detail == 5) {
    if (!press) return;
    HWND top = WindowOf(e->event);
    if (!top) return;
    POINT screen{};
    HWND under = Target(top, e->event_x, e->event_y, &screen);
    // The wheel turns the enabled window under the pointer (the results box of
    // a dialog whose focus is on its OK button), which hands on what it does
    // not take to its parent; while a window holds the capture (a dropped
    // list), or over a window disabled under a modal one, the focus.
    while (under != top && !IsWindowEnabled(under)) under = GetParent(under);
    HWND holder = GetCapture();
    HWND to = (holder && IsWindow(holder)) || !IsWindowEnabled(top) ? GetFocus() : under;
    if (!to) to = top;
    KeepModifiers(e->state);
    int delta = e->detail == 4 ? static_cast<int>(WHEEL_DELTA) : -static_cast<int>(WHEEL_DELTA);
    PostMessageA(to, WM_MOUSEWHEEL, MAKEWPARAM(static_cast<WORD>(MouseKeys(e->state)), static_cast<WORD>(delta)),
                 Pack(screen.x, screen.y));
    return;
  }
  UINT client = 0, nc = 0;
  switch (e->detail) {
    case 1:
      client = press ? WM_LBUTTONDOWN : WM_LBUTTONUP;
      nc = press ? WM_NCLBUTTONDOWN : WM_NCLBUTTONUP;
      break;
    case 2:
      client = press ? WM_MBUTTONDOWN : WM_MBUTTONUP;
      break;
    case 3:
      client = press ? WM_RBUTTONDOWN : WM_RBUTTONUP;
      break;
    default:
      return;
  }
  // The state is the one before the event: the pressed button is added, the
  // released one taken away (for the message's keys and GetKeyState).
  uint16_t state = e->state;
  const auto button = static_cast<uint16_t>(XCB_BUTTON_MASK_1 << (e->detail - 1));
  state = press ? static_cast<uint16_t>(state | button) : static_cast<uint16_t>(state & ~button);
  // A second press of the same button soon after at about the same place on
  // the screen is a double click (WM_xBUTTONDBLCLK = WM_xBUTTONDOWN + 2); a
  // third starts over. The place is the screen's: a window dragged by its
  // caption keeps the pointer where it was within it, and a quick second drag
  // is no double click.
  UINT doubleMsg = 0;
  if (press) {
    auto& d = *g_display;
    bool again = d.lastWindow == e->event && d.lastButton == e->detail && e->time - d.lastTime <= kDoubleClickMs &&
                 std::abs(e->root_x - d.lastX) <= kDoubleClickSlop && std::abs(e->root_y - d.lastY) <= kDoubleClickSlop;
    if (again) doubleMsg = client + 2;
    d.lastWindow = again ? 0 : e->event;
    d.lastButton = e->detail;
    d.lastTime = e->time;
    d.lastX = e->root_x;
    d.lastY = e->root_y;
  }
  Mouse(e->event, e->event_x, e->event_y, e->root_x, e->root_y, state, client, nc, doubleMsg);
}

// Virtual keys of the keys that carry no letter or digit of their own.
int VirtualKey(xkb_keysym_t sym) {
  if (sym >= XKB_KEY_a && sym <= XKB_KEY_z) return static_cast<int>('A' + (sym - XKB_KEY_a));
  if (sym >= XKB_KEY_A && sym <= XKB_KEY_Z) return static_cast<int>(sym);
  if (sym >= XKB_KEY_0 && sym <= XKB_KEY_9) return static_cast<int>(sym);
  if (sym >= XKB_KEY_F1 && sym <= XKB_KEY_F24) return VK_F1 + static_cast<int>(sym - XKB_KEY_F1);
  if (sym >= XKB_KEY_KP_0 && sym <= XKB_KEY_KP_9) return 0x60 + static_cast<int>(sym - XKB_KEY_KP_0);
  switch (sym) {
    case XKB_KEY_BackSpace: return VK_BACK;
    case XKB_KEY_Tab: case XKB_KEY_ISO_Left_Tab: return VK_TAB;
    // A line break typed as text (xdotool and input tools send Linefeed) is
    // the Return key.
    case XKB_KEY_Return: case XKB_KEY_KP_Enter: case XKB_KEY_Linefeed: return VK_RETURN;
    case XKB_KEY_Shift_L: case XKB_KEY_Shift_R: return VK_SHIFT;
    case XKB_KEY_Control_L: case XKB_KEY_Control_R: return VK_CONTROL;
    case XKB_KEY_Alt_L: case XKB_KEY_Alt_R: return VK_MENU;
    case XKB_KEY_Escape: return VK_ESCAPE;
    case XKB_KEY_space: return VK_SPACE;
    case XKB_KEY_Prior: case XKB_KEY_KP_Prior: return VK_PRIOR;
    case XKB_KEY_Next: case XKB_KEY_KP_Next: return VK_NEXT;
    case XKB_KEY_End: case XKB_KEY_KP_End: return VK_END;
    case XKB_KEY_Home: case XKB_KEY_KP_Home: return VK_HOME;
    case XKB_KEY_Left: case XKB_KEY_KP_Left: return VK_LEFT;
    case XKB_KEY_Up: case XKB_KEY_KP_Up: return VK_UP;
    case XKB_KEY_Right: case XKB_KEY_KP_Right: return VK_RIGHT;
    case XKB_KEY_Down: case XKB_KEY_KP_Down: return VK_DOWN;
    case XKB_KEY_Insert: case XKB_KEY_KP_Insert: return VK_INSERT;
    case XKB_KEY_Delete: case XKB_KEY_KP_Delete: return VK_DELETE;
    case XKB_KEY_KP_Add: return VK_ADD;
    case XKB_KEY_KP_Subtract: return VK_SUBTRACT;
    default: return 0;
  }
}

// Caps, Num and Scroll Lock as the keyboard state has them, carried by the
// messages posted from now on; a change wakes the program with the new state
// so the status line shows it.
void UpdateLocks(const Display& d) {
  if (!d.keys) return;
  const struct {
    int key;
    bool on;
  } locks[] = {{VK_CAPITAL, xkb_state_mod_name_is_active(d.keys, XKB_MOD_NAME_CAPS, XKB_STATE_MODS_LOCKED) > 0},
               {VK_NUMLOCK, xkb_state_mod_name_is_active(d.keys, XKB_MOD_NAME_NUM, XKB_STATE_MODS_LOCKED) > 0},
               {VK_SCROLL, xkb_state_led_name_is_active(d.keys, XKB_LED_NAME_SCROLL) > 0}};
  bool changed = false;
  for (const auto& l : locks) {
    if (((GetAsyncKeyState(l.key) & 1) != 0) == l.on) continue;
    SetAsyncKeyToggled(l.key, l.on);
    changed = true;
  }
  if (changed)
    if (HWND active = GetActiveWindow()) PostMessageWithKeyState(active, WM_NULL, 0, 0);
}

void Key(const xcb_key_press_event_t* e, bool press) {
  auto& d = *g_display;
  if (!d.keys) return;
  // The X window the key was typed into may be gone by now (a dialog that
  // an earlier key closed): the key goes where the keyboard is now.
  HWND top = WindowOf(e->event);
  // The modifiers the server reports with the event: Caps and Num Lock
  // locked, the others held; the layout group in bits 13 and 14.
  constexpr uint32_t locks = XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2;
  xkb_state_update_mask(d.keys, e->state & 0xFF & ~locks, 0, e->state & locks, 0, 0, (e->state >> 13) & 3);
  UpdateLocks(d);
  xkb_keycode_t code = e->detail;
  xkb_keysym_t sym = xkb_state_key_get_one_sym(d.keys, code);
  int vk = VirtualKey(sym);
  bool alt = e->state & XCB_MOD_MASK_1;
  // Our own focus decides: a window without the server's focus (a dialog
  // shown where no window manager hands it over) still gets its keys.
  HWND to = GetFocus();
  if (!to || !IsWindow(to)) to = top ? top : GetActiveWindow();
  if (!to) return;
  // The state the key's messages carry: the modifiers as the server saw
  // them, and this key.
  KeepModifiers(e->state);
  if (vk) SetAsyncKeyState(vk, press);
  LPARAM info = 1 | (static_cast<LPARAM>(code & 0xFF) << 16) | (alt ? (1L << 29) : 0) |
                (press ? 0 : ((1L << 30) | (1L << 31)));
  // Keys with Alt held, Alt itself and F10 (without Ctrl) are the menu's.
  bool sys = alt || ((vk == VK_MENU || vk == VK_F10) && !(e->state & XCB_MOD_MASK_CONTROL));
  if (vk) PostMessageA(to, press ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP),
                       static_cast<WPARAM>(vk), info);
  if (!press) return;
  d.keyTaken = true;
  char text[64] = {};
  int n = 0;
  // A dead key or compose sequence gives its text with its last key, and
  // nothing before.
  if (d.compose && xkb_compose_state_feed(d.compose, sym) == XKB_COMPOSE_FEED_ACCEPTED) {
    switch (xkb_compose_state_get_status(d.compose)) {
      case XKB_COMPOSE_COMPOSING:
        return;
      case XKB_COMPOSE_CANCELLED:
        xkb_compose_state_reset(d.compose);
        return;
      case XKB_COMPOSE_COMPOSED:
        n = xkb_compose_state_get_utf8(d.compose, text, sizeof text);
        xkb_compose_state_reset(d.compose);
        if (n <= 0) return;
        break;
      default:
        break;
    }
  }
  if (n == 0) n = xkb_state_key_get_utf8(d.keys, code, text, sizeof text);
  if (n <= 0 || n >= static_cast<int>(sizeof text) || text[0] == 0x7F) return;
  // Linefeed gives a line feed as its text; the Return key types a carriage
  // return, which is what edits and grids take as Enter.
  if (sym == XKB_KEY_Linefeed && n == 1 && text[0] == '\n') text[0] = '\r';
  // Text goes as WM_CHAR, one byte of UTF-8 each.
  for (int i = 0; i < n; ++i)
    PostMessageA(to, alt ? WM_SYSCHAR : WM_CHAR, static_cast<unsigned char>(text[i]), info);
}

// --- Input methods -------------------------------------------------------------------

// Where typed text goes in a top-level window, in its pixels: the caret of
// the window that has the keyboard, on the caret's baseline, when that window
// owns it; else the start of its line of text (the middle of a field one or
// two lines high, else its first line).
POINT TextSpot(HWND top) {
  HWND focus = GetFocus();
  if (!focus || !IsWindow(focus) || GetAncestor(focus, GA_ROOT) != top) focus = top;
  RECT t{}, c{};
  GetWindowRect(top, &t);
  GetClientRect(focus, &c);
  POINT o{0, 0};
  ClientToScreen(focus, &o);
  constexpr LONG kLine = 16, kAscent = 10;
  LONG h = c.bottom - c.top;
  POINT at{3, h <= 2 * kLine ? h / 2 + kAscent / 2 : kLine};
  RECT caret{};
  if (platform::CaretOwner(&caret) == focus) {
    // The baseline lies about four fifths of a line down.
    at = POINT{caret.left, caret.top + (caret.bottom - caret.top) * 4 / 5};
  }
  double s = DisplayScale();
  return POINT{static_cast<LONG>(std::lround((o.x - t.left + at.x) * s)),
               static_cast<LONG>(std::lround((o.y - t.top + at.y) * s))};
}

// A key for the input method server while one is there.
bool KeyToInputMethod(const xcb_key_press_event_t* e) {
  auto& d = *g_display;
  HWND top = WindowOf(e->event);
  if (!d.im || !top) return false;
  POINT spot = TextSpot(top);
  return d.im->Forward(e, spot.x, spot.y);
}

// Text the input method made goes where typed text goes, as WM_CHAR (one
// byte of UTF-8 each).
void CommitText(xcb_window_t window, const std::string& text) {
  HWND to = GetFocus();
  if (!to || !IsWindow(to)) to = WindowOf(window);
  if (!to) to = GetActiveWindow();
  if (!to) return;
  for (char c : text) PostMessageA(to, WM_CHAR, static_cast<unsigned char>(c), 1);
  g_display->keyTaken = true;
}

// --- The clipboard, shared with other programs -------------------------------------

// UTF-8 to Latin-1 and back, for programs that ask for STRING.
std::string ToLatin1(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
      unsigned v = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3Fu);
      out += v < 0x100 ? static_cast<char>(v) : '?';
    } else {
      while (i + 1 < utf8.size() && (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) ++i;
      out += '?';
    }
  }
  return out;
}

std::string FromLatin1(const std::string& latin1) {
  std::string out;
  for (char ch : latin1) {
    auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Our clipboard's text (what was promised is rendered now), with the line
// ends of this system.
std::string OurText() {
  std::string text;
  if (!OpenClipboard(nullptr)) return text;
  if (auto h = static_cast<HGLOBAL>(GetClipboardData(CF_TEXT))) {
    if (const auto* p = static_cast<const char*>(GlobalLock(h))) text.assign(p, strnlen(p, GlobalSize(h)));
    GlobalUnlock(h);
  }
  CloseClipboard();
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  return out;
}

// Forms beyond text shared with other programs: our clipboard format's
// name and the names other programs know it by (the first is offered).
struct RichForm {
  const char* ours;
  std::vector<const char*> theirs;
};
const std::vector<RichForm>& RichForms() {
  static const std::vector<RichForm> forms{{"Rich Text Format", {"text/rtf", "application/rtf"}},
                                           {"PNG", {"image/png"}}};
  return forms;
}

// The bytes our clipboard holds in a format; false when it has none.
bool OurData(UINT format, std::string* out) {
  bool found = false;
  for (UINT f = EnumClipboardFormats(0); f && !found; f = EnumClipboardFormats(f)) found = f == format;
  if (!found || !OpenClipboard(nullptr)) return false;
  auto h = static_cast<HGLOBAL>(GetClipboardData(format));
  const auto* p = h ? static_cast<const char*>(GlobalLock(h)) : nullptr;
  if (p) out->assign(p, GlobalSize(h));
  if (h) GlobalUnlock(h);
  CloseClipboard();
  return p != nullptr;
}

void ClipboardChanged() {
  if (!g_display || g_display->importing) return;
  auto& d = *g_display;
  xcb_set_selection_owner(d.conn, d.util, d.clipboard, XCB_CURRENT_TIME);
  xcb_flush(d.conn);
}

// Another program asks for our clipboard in one of the text forms.
void SelectionRequest(const xcb_selection_request_event_t* e) {
  auto& d = *g_display;
  xcb_selection_notify_event_t n{};
  n.response_type = XCB_SELECTION_NOTIFY;
  n.time = e->time;
  n.requestor = e->requestor;
  n.selection = e->selection;
  n.target = e->target;
  n.property = XCB_NONE;
  xcb_atom_t property = e->property != XCB_NONE ? e->property : e->target;  // older programs name none
  bool textual = e->target == d.utf8String || e->target == d.textPlainUtf8 || e->target == d.text ||
                 e->target == XCB_ATOM_STRING || e->target == d.textPlain;
  if (e->selection == d.clipboard && e->owner == d.util) {
    // The rich form asked for, if it is one.
    const RichForm* rich = nullptr;
    for (const RichForm& f : RichForms())
      for (const char* name : f.theirs)
        if (!rich && e->target == Atom(d.conn, name)) rich = &f;
    std::string data;
    if (e->target == d.targets) {
      std::vector<xcb_atom_t> offered{d.targets, d.utf8String, d.textPlainUtf8, d.text, XCB_ATOM_STRING, d.textPlain};
      for (const RichForm& f : RichForms())
        if (std::string ignored; OurData(RegisterClipboardFormatA(f.ours), &ignored))
          for (const char* name : f.theirs) offered.push_back(Atom(d.conn, name));
      xcb_change_property(d.conn, XCB_PROP_MODE_REPLACE, e->requestor, property, XCB_ATOM_ATOM, 32,
                          static_cast<uint32_t>(offered.size()), offered.data());
      n.property = property;
    } else if (rich && OurData(RegisterClipboardFormatA(rich->ours), &data)) {
      // Rich text ends at its terminator; a picture's bytes are all sent.
      if (rich == &RichForms()[0]) data.resize(strnlen(data.data(), data.size()));
      size_t limit = static_cast<size_t>(xcb_get_maximum_request_length(d.conn)) * 4 - 64;
      if (data.size() < limit) {
        xcb_change_property(d.conn, XCB_PROP_MODE_REPLACE, e->requestor, property, e->target, 8,
                            static_cast<uint32_t>(data.size()), data.data());
        n.property = property;
      }
    } else if (textual) {
      std::string t = OurText();
      bool latin1 = e->target == XCB_ATOM_STRING || e->target == d.textPlain;
      if (latin1) t = ToLatin1(t);
      // What does not fit in one request is refused rather than cut short.
      size_t limit = static_cast<size_t>(xcb_get_maximum_request_length(d.conn)) * 4 - 64;
      if (t.size() < limit) {
        xcb_atom_t type = e->target == d.text ? d.utf8String : e->target;
        xcb_change_property(d.conn, XCB_PROP_MODE_REPLACE, e->requestor, property, type, 8,
                            static_cast<uint32_t>(t.size()), t.data());
        n.property = property;
      }
    }
  }
  xcb_send_event(d.conn, 0, e->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&n));
  xcb_flush(d.conn);
}

// Waits for the event `wanted` picks out (taken, and returned to be freed),
// keeping those that come meanwhile in `pending`; null when the connection
// broke or the time ran out.
xcb_generic_event_t* AwaitEvent(const std::function<bool(const xcb_generic_event_t*)>& wanted,
                                std::chrono::steady_clock::time_point deadline) {
  auto& d = *g_display;
  for (;;) {
    if (xcb_connection_has_error(d.conn)) return nullptr;
    xcb_generic_event_t* ev = xcb_poll_for_event(d.conn);
    if (!ev) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return nullptr;
      pollfd p{xcb_get_file_descriptor(d.conn), POLLIN, 0};
      poll(&p, 1, static_cast<int>(left.count()));
      continue;
    }
    if (wanted(ev)) return ev;
    d.pending.push_back(ev);
  }
}

// Takes the value of a property of our selection window, deleting it (which
// tells an owner sending in chunks to send the next one).
xcb_get_property_reply_t* TakeProperty(xcb_atom_t property) {
  auto& d = *g_display;
  return xcb_get_property_reply(
      d.conn, xcb_get_property(d.conn, 1, d.util, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0x4000000), nullptr);
}

// Asks the clipboard's owner for its text in the form named; events that
// come meanwhile wait in `pending`. A large text comes in chunks (INCR):
// each chunk is taken as it is put, until an empty one. False when the
// owner has no such form or does not answer within a second (between chunks
// too).
bool Fetch(xcb_atom_t target, std::string* out, xcb_atom_t selection = 0, xcb_timestamp_t time = XCB_CURRENT_TIME,
           uint8_t format = 8) {
  auto& d = *g_display;
  xcb_delete_property(d.conn, d.util, d.transfer);
  xcb_convert_selection(d.conn, d.util, selection ? selection : d.clipboard, target, d.transfer, time);
  xcb_flush(d.conn);
  constexpr auto kPatience = std::chrono::seconds(1);
  xcb_generic_event_t* ev = AwaitEvent(
      [&](const xcb_generic_event_t* e) {
        return (e->response_type & 0x7F) == XCB_SELECTION_NOTIFY &&
               reinterpret_cast<const xcb_selection_notify_event_t*>(e)->requestor == d.util;
      },
      std::chrono::steady_clock::now() + kPatience);
  if (!ev) return false;
  xcb_atom_t got = reinterpret_cast<xcb_selection_notify_event_t*>(ev)->property;
  std::free(ev);
  if (got == XCB_NONE) return false;
  xcb_get_property_reply_t* r = TakeProperty(got);
  if (!r) return false;
  bool incr = r->type == d.incr;
  bool ok = !incr && r->format == format;
  if (ok) out->assign(static_cast<const char*>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
  std::free(r);
  if (!incr) return ok;
  // In chunks: taking the INCR property deleted it, which starts the owner.
  xcb_flush(d.conn);
  out->clear();
  for (;;) {
    ev = AwaitEvent(
        [&](const xcb_generic_event_t* e) {
          const auto* n = reinterpret_cast<const xcb_property_notify_event_t*>(e);
          return (e->response_type & 0x7F) == XCB_PROPERTY_NOTIFY && n->window == d.util && n->atom == got &&
                 n->state == XCB_PROPERTY_NEW_VALUE;
        },
        std::chrono::steady_clock::now() + kPatience);
    if (!ev) return false;
    std::free(ev);
    r = TakeProperty(got);
    xcb_flush(d.conn);
    if (!r) return false;
    int length = xcb_get_property_value_length(r);
    bool chunk = r->format == format || length == 0;
    if (chunk) out->append(static_cast<const char*>(xcb_get_property_value(r)), static_cast<size_t>(length));
    std::free(r);
    if (!chunk) return false;
    if (length == 0) return true;
  }
}

// Before our clipboard is read: when another program owns the X clipboard,
// its text becomes ours (asked again at most every half second).
void ClipboardWanted() {
  if (!g_display || g_display->importing) return;
  auto& d = *g_display;
  xcb_get_selection_owner_reply_t* r =
      xcb_get_selection_owner_reply(d.conn, xcb_get_selection_owner(d.conn, d.clipboard), nullptr);
  xcb_window_t owner = r ? r->owner : XCB_NONE;
  std::free(r);
  if (owner == XCB_NONE || owner == d.util) return;
  auto now = std::chrono::steady_clock::now();
  // An owner that gave no text is not asked again (a program that does not
  // answer would stall every look at the clipboard for a second).
  if (owner == d.importedFrom && (d.importFailed || now - d.importedAt < std::chrono::milliseconds(500))) return;
  d.importedFrom = owner;
  d.importedAt = now;
  d.importFailed = true;
  // What the owner offers: text, and the rich forms we know, each in the
  // first of its names offered.
  std::string list;
  std::vector<xcb_atom_t> offered;
  if (Fetch(d.targets, &list, 0, XCB_CURRENT_TIME, 32))
    offered.assign(reinterpret_cast<const xcb_atom_t*>(list.data()),
                   reinterpret_cast<const xcb_atom_t*>(list.data()) + list.size() / sizeof(xcb_atom_t));
  auto offers = [&](xcb_atom_t a) { return std::find(offered.begin(), offered.end(), a) != offered.end(); };
  std::vector<std::pair<UINT, std::string>> forms;
  // An owner that listed its forms is asked only for those.
  auto asks = [&](xcb_atom_t a) { return offered.empty() || offers(a); };
  std::string text;
  bool hasText = asks(d.utf8String) && Fetch(d.utf8String, &text);
  if (!hasText && asks(XCB_ATOM_STRING) && Fetch(XCB_ATOM_STRING, &text)) {
    text = FromLatin1(text);
    hasText = true;
  }
  if (hasText) forms.emplace_back(CF_TEXT, WithCrLf(text) + '\0');
  for (const RichForm& f : RichForms())
    for (const char* name : f.theirs)
      if (xcb_atom_t a = Atom(d.conn, name); offers(a)) {
        std::string data;
        if (Fetch(a, &data) && !data.empty()) {
          if (&f == &RichForms()[0]) data += '\0';
          forms.emplace_back(RegisterClipboardFormatA(f.ours), std::move(data));
        }
        break;
      }
  d.importing = true;
  if (forms.empty()) {
    // Another program owns the clipboard now but gave nothing we can read:
    // what we held before is not its content, and is not pasted in its place.
    if (OpenClipboard(nullptr)) {
      EmptyClipboard();
      CloseClipboard();
    }
    d.importing = false;
    return;
  }
  d.importFailed = false;
  if (OpenClipboard(nullptr)) {
    EmptyClipboard();
    for (const auto& [format, bytes] : forms) {
      HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
      if (void* p = GlobalLock(h)) std::memcpy(p, bytes.data(), bytes.size());
      GlobalUnlock(h);
      SetClipboardData(format, h);
    }
    CloseClipboard();
  }
  d.importing = false;
}

// --- Files dropped from other programs (XDND) ---------------------------------------

void SendDnd(xcb_window_t to, xcb_atom_t type, uint32_t d1, uint32_t d2, uint32_t d4, xcb_window_t from) {
  xcb_client_message_event_t m{};
  m.response_type = XCB_CLIENT_MESSAGE;
  m.format = 32;
  m.window = to;
  m.type = type;
  m.data.data32[0] = from;
  m.data.data32[1] = d1;
  m.data.data32[2] = d2;
  m.data.data32[4] = d4;
  xcb_send_event(g_display->conn, 0, to, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&m));
  xcb_flush(g_display->conn);
}

// The paths of a text/uri-list's local files.
std::vector<std::string> FilePaths(const std::string& list) {
  std::vector<std::string> paths;
  size_t at = 0;
  while (at < list.size()) {
    size_t end = list.find('\n', at);
    if (end == std::string::npos) end = list.size();
    std::string uri = list.substr(at, end - at);
    at = end + 1;
    if (!uri.empty() && uri.back() == '\r') uri.pop_back();
    if (uri.rfind("file://", 0) != 0) continue;
    size_t slash = uri.find('/', 7);  // after the host, if any
    if (slash == std::string::npos) continue;
    std::string path;
    for (size_t i = slash; i < uri.size(); ++i) {
      if (uri[i] == '%' && i + 2 < uri.size() && std::isxdigit(static_cast<unsigned char>(uri[i + 1])) &&
          std::isxdigit(static_cast<unsigned char>(uri[i + 2]))) {
        path += static_cast<char>(std::stoi(uri.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        path += uri[i];
      }
    }
    paths.push_back(path);
  }
  return paths;
}

// The window under a point of the root window that takes files, or null.
HWND FileTaker(HWND top, int rootX, int rootY) {
  RECT r{};
  GetWindowRect(top, &r);
  POINT screen{};
  HWND at = Target(top, rootX - At(r.left), rootY - At(r.top), &screen);
  for (HWND h = at; h; h = GetParent(h))
    if (GetWindowLongA(h, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) return h;
  return nullptr;
}

void DragAndDrop(const xcb_client_message_event_t* e) {
  auto& d = *g_display;
  HWND top = WindowOf(e->window);
  xcb_window_t source = e->data.data32[0];
  if (e->type == d.xdndEnter) {
    d.dndSource = source;
    d.dndTarget = nullptr;
    std::vector<xcb_atom_t> types;
    if (e->data.data32[1] & 1) {  // more than three types: the source's list
      xcb_get_property_reply_t* r = xcb_get_property_reply(
          d.conn, xcb_get_property(d.conn, 0, source, d.xdndTypeList, XCB_ATOM_ATOM, 0, 1024), nullptr);
      if (r && r->format == 32) {
        auto* a = static_cast<xcb_atom_t*>(xcb_get_property_value(r));
        types.assign(a, a + xcb_get_property_value_length(r) / 4);
      }
      std::free(r);
    } else {
      types = {e->data.data32[2], e->data.data32[3], e->data.data32[4]};
    }
    d.dndOffersFiles = std::find(types.begin(), types.end(), d.uriList) != types.end();
  } else if (e->type == d.xdndPosition && source == d.dndSource) {
    int x = static_cast<int>(e->data.data32[2] >> 16), y = static_cast<int>(e->data.data32[2] & 0xFFFF);
    d.dndTarget = top && d.dndOffersFiles && g_dropHandler ? FileTaker(top, x, y) : nullptr;
    SendDnd(source, d.xdndStatus, d.dndTarget ? 1 : 0, 0, d.dndTarget ? d.xdndActionCopy : XCB_NONE, e->window);
  } else if (e->type == d.xdndLeave) {
    d.dndSource = 0;
    d.dndTarget = nullptr;
  } else if (e->type == d.xdndDrop && source == d.dndSource) {
    HWND target = d.dndTarget;
    std::string list;
    bool ok = target && IsWindow(target) && Fetch(d.uriList, &list, d.xdndSelection, e->data.data32[2]);
    std::vector<std::string> paths = ok ? FilePaths(list) : std::vector<std::string>();
    ok = ok && !paths.empty();
    SendDnd(source, d.xdndFinished, ok ? 1 : 0, ok ? d.xdndActionCopy : XCB_NONE, 0, e->window);
    d.dndSource = 0;
    d.dndTarget = nullptr;
    if (ok && g_dropHandler) g_dropHandler(target, paths);
  }
}

void Configure(const xcb_configure_notify_event_t* e) {
  HWND hwnd = WindowOf(e->window);
  if (!hwnd || (GetWindowLongA(hwnd, GWL_STYLE) & WS_MINIMIZE)) return;
  auto& x = g_display->windows[hwnd];
  RECT r{};
  GetWindowRect(hwnd, &r);
  double s = DisplayScale();
  int w = static_cast<int>(std::lround(e->width / s)), h = static_cast<int>(std::lround(e->height / s));
  // Only a synthetic notice (from the window manager) gives the place on the
  // root window; a real one is relative to the manager's frame.
  bool placed = e->response_type & 0x80;
  int left = placed ? static_cast<int>(std::lround(e->x / s)) : r.left;
  int top = placed ? static_cast<int>(std::lround(e->y / s)) : r.top;
  if (e->width != x.width || e->height != x.height) {
    x.width = e->width;
    x.height = e->height;
    if (x.surface) cairo_xcb_surface_set_size(x.surface, x.width, x.height);
    DamageAll(hwnd, x);
  }
  if (w != r.right - r.left || h != r.bottom - r.top || left != r.left || top != r.top)
    SetWindowPos(hwnd, nullptr, left, top, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

// --- Activation and the window manager's states ----------------------------------

// The server's focus came to `hwnd`, one of ours, or went to another program
// (null): the window layer's activation follows, which tells the windows
// (WM_NCACTIVATE, WM_ACTIVATE).
void TellActive(HWND hwnd) {
  auto& d = *g_display;
  HWND old = d.told && IsWindow(d.told) ? d.told : nullptr;
  if (old == hwnd) return;
  d.told = hwnd;
  if (!hwnd) {
    // The program has no active window while another one has the focus.
    if (old && GetActiveWindow() == old) SetActiveWindow(nullptr);
    return;
  }
  if (IsWindow(hwnd) && GetActiveWindow() != hwnd) SetActiveWindow(hwnd);
}

// A visible, enabled top-level window whose owner is disabled under it: a
// modal dialog or message box.
bool RunsModal(HWND hwnd) {
  HWND owner = IsWindow(hwnd) ? GetWindow(hwnd, GW_OWNER) : nullptr;
  return owner && IsWindowVisible(hwnd) && IsWindowEnabled(hwnd) && !IsWindowEnabled(GetAncestor(owner, GA_ROOT));
}

// Whether `owner` is `hwnd` or stands in its chain of owners.
bool OwnedBy(HWND hwnd, HWND owner) {
  for (int depth = 0; hwnd && depth < 64; ++depth, hwnd = GetWindow(hwnd, GW_OWNER))
    if (hwnd == owner) return true;
  return false;
}

// After a batch of events in which the server's focus left one of our
// windows: when it is on none of ours now, the program is no longer active.
void CheckLeft() {
  auto& d = *g_display;
  if (!d.leaving) return;
  d.leaving = false;
  xcb_get_input_focus_reply_t* r = xcb_get_input_focus_reply(d.conn, xcb_get_input_focus(d.conn), nullptr);
  xcb_window_t focus = r ? r->focus : XCB_NONE;
  std::free(r);
  // Notices of a focus coming to one of ours are queued by now.
  if (WindowOf(focus)) return;
  // A window the program made active since (a question shown as the bar
  // that had the keyboard went) asks for the keyboard once mapped: the focus
  // left with the window that went, not for another program.
  HWND active = GetActiveWindow();
  if (active && active != d.keyboardFor && IsWindowVisible(active)) return;
  TellActive(nullptr);
}

// A window the program makes active (a dialog or message box it shows, a
// window it brings forward) asks the server for the keyboard once it is
// mapped, so that the keys typed reach it where no window manager hands the
// keyboard over (or one keeps it on the window under the dialog). Only while
// the keyboard is with one of ours or with nobody: another program keeps it.
void FollowActiveWindow() {
  auto& d = *g_display;
  HWND active = GetActiveWindow();
  if (active == d.keyboardFor) return;
  auto it = active && IsWindow(active) ? d.windows.find(active) : d.windows.end();
  if (it == d.windows.end()) {
    d.keyboardFor = nullptr;
    return;
  }
  if (!it->second.viewable) return;  // asked again once the server has mapped it
  d.keyboardFor = active;
  xcb_get_input_focus_reply_t* r = xcb_get_input_focus_reply(d.conn, xcb_get_input_focus(d.conn), nullptr);
  const xcb_window_t focus = r ? r->focus : XCB_NONE;
  std::free(r);
  const bool nobodys =
      focus == XCB_NONE || focus == XCB_INPUT_FOCUS_POINTER_ROOT || focus == d.screen->root;
  if (focus == it->second.id || (!nobodys && !WindowOf(focus))) return;
  xcb_set_input_focus(d.conn, XCB_INPUT_FOCUS_PARENT, it->second.id, XCB_CURRENT_TIME);
  xcb_flush(d.conn);
}

// A property of one of our windows changed: when the window manager
// maximised, minimised or restored it, the window follows.
void StateChanged(HWND hwnd, XWin& x) {
  auto& d = *g_display;
  xcb_get_property_cookie_t sc = xcb_get_property(d.conn, 0, x.id, d.netWmState, XCB_ATOM_ATOM, 0, 64);
  xcb_get_property_cookie_t wc = xcb_get_property(d.conn, 0, x.id, d.wmState, d.wmState, 0, 2);
  xcb_get_property_reply_t* s = xcb_get_property_reply(d.conn, sc, nullptr);
  xcb_get_property_reply_t* w = xcb_get_property_reply(d.conn, wc, nullptr);
  bool vert = false, horz = false, hidden = false;
  if (s && s->format == 32) {
    auto* a = static_cast<xcb_atom_t*>(xcb_get_property_value(s));
    for (int i = 0, n = xcb_get_property_value_length(s) / 4; i < n; ++i) {
      vert |= a[i] == d.maxVert;
      horz |= a[i] == d.maxHorz;
      hidden |= a[i] == d.netWmHidden;
    }
  }
  // ICCCM's WM_STATE: 3 is iconic, 1 normal; a window the manager has not
  // taken yet has none.
  bool managed = w && w->format == 32 && xcb_get_property_value_length(w) >= 4;
  bool iconic = managed && *static_cast<uint32_t*>(xcb_get_property_value(w)) == 3;
  std::free(s);
  std::free(w);
  if (!x.mapped) return;
  if (managed) {
    if (iconic || hidden) {
      if (!IsIconic(hwnd)) {
        x.iconic = true;
        ShowWindow(hwnd, SW_SHOWMINNOACTIVE);
      }
      return;
    }
    if (IsIconic(hwnd)) {
      // Restored from the task bar: back to maximised or normal, as the
      // manager shows it.
      x.iconic = false;
      x.maximized = vert && horz;
      ShowWindow(hwnd, vert && horz ? SW_SHOWMAXIMIZED : SW_RESTORE);
      return;
    }
  }
  bool maximized = vert && horz;
  // Only a change the manager made; what we asked for is already in x.
  if (!x.viewable || maximized == x.maximized) return;
  x.maximized = maximized;
  if (maximized != static_cast<bool>(IsZoomed(hwnd))) ShowWindow(hwnd, maximized ? SW_SHOWMAXIMIZED : SW_RESTORE);
}

void Event(xcb_generic_event_t* ev) {
  auto& d = *g_display;
  if (d.im && d.im->Filter(ev)) return;
  // Another keyboard, or keys given new symbols (xdotool gives a spare key
  // the symbol it types for the moment): the keymap is read again at once.
  if (d.xkbEvent && (ev->response_type & 0x7F) == d.xkbEvent) {
    uint8_t kind = reinterpret_cast<xcb_xkb_map_notify_event_t*>(ev)->xkbType;
    if (kind == XCB_XKB_NEW_KEYBOARD_NOTIFY || kind == XCB_XKB_MAP_NOTIFY) LoadKeymap(d);
    if (kind == XCB_XKB_STATE_NOTIFY && d.keys) {
      auto* s = reinterpret_cast<xcb_xkb_state_notify_event_t*>(ev);
      xkb_state_update_mask(d.keys, s->baseMods, s->latchedMods, s->lockedMods, s->baseGroup, s->latchedGroup,
                            s->lockedGroup);
    }
    UpdateLocks(d);
    return;
  }
  switch (ev->response_type & 0x7F) {
    case XCB_EXPOSE: {
      // Our surfaces keep what was drawn: the server only needs it again.
      auto* e = reinterpret_cast<xcb_expose_event_t*>(ev);
      if (HWND hwnd = WindowOf(e->window)) {
        double s = DisplayScale();
        Damage(d.windows[hwnd], RECT{static_cast<LONG>(e->x / s), static_cast<LONG>(e->y / s),
                                     static_cast<LONG>(std::ceil((e->x + e->width) / s)),
                                     static_cast<LONG>(std::ceil((e->y + e->height) / s))});
      }
      break;
    }
    case XCB_CONFIGURE_NOTIFY:
      Configure(reinterpret_cast<xcb_configure_notify_event_t*>(ev));
      break;
    case XCB_CLIENT_MESSAGE: {
      auto* e = reinterpret_cast<xcb_client_message_event_t*>(ev);
      if (e->type == d.wmProtocols && e->format == 32 && e->data.data32[0] == d.wmDelete) {
        // As the close box: a window disabled under a modal dialog stays.
        HWND hwnd = WindowOf(e->window);
        if (hwnd && IsWindowEnabled(hwnd)) PostMessageA(hwnd, WM_CLOSE, 0, 0);
      } else if (e->format == 32 && (e->type == d.xdndEnter || e->type == d.xdndPosition ||
                                     e->type == d.xdndLeave || e->type == d.xdndDrop)) {
        DragAndDrop(e);
      }
      break;
    }
    case XCB_BUTTON_PRESS:
      Button(reinterpret_cast<xcb_button_press_event_t*>(ev), true);
      break;
    case XCB_BUTTON_RELEASE:
      Button(reinterpret_cast<xcb_button_press_event_t*>(ev), false);
      break;
    case XCB_MOTION_NOTIFY: {
      auto* e = reinterpret_cast<xcb_motion_notify_event_t*>(ev);
      Mouse(e->event, e->event_x, e->event_y, e->root_x, e->root_y, e->state, WM_MOUSEMOVE, WM_NCMOUSEMOVE);
      break;
    }
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE: {
      auto* e = reinterpret_cast<xcb_key_press_event_t*>(ev);
      if (!KeyToInputMethod(e)) Key(e, (ev->response_type & 0x7F) == XCB_KEY_PRESS);
      break;
    }
    case XCB_MAP_NOTIFY:
    case XCB_UNMAP_NOTIFY: {
      auto* e = reinterpret_cast<xcb_map_notify_event_t*>(ev);
      if (HWND hwnd = WindowOf(e->window)) d.windows[hwnd].viewable = (ev->response_type & 0x7F) == XCB_MAP_NOTIFY;
      break;
    }
    case XCB_MAPPING_NOTIFY:
      // Another layout, or keys given new symbols (as xdotool does).
      if (reinterpret_cast<xcb_mapping_notify_event_t*>(ev)->request != XCB_MAPPING_POINTER) LoadKeymap(d);
      break;
    case XCB_PROPERTY_NOTIFY: {
      auto* e = reinterpret_cast<xcb_property_notify_event_t*>(ev);
      if (e->atom != d.netWmState && e->atom != d.wmState) break;
      if (HWND hwnd = WindowOf(e->window)) StateChanged(hwnd, d.windows[hwnd]);
      break;
    }
    case XCB_SELECTION_REQUEST:
      SelectionRequest(reinterpret_cast<xcb_selection_request_event_t*>(ev));
      break;
    case XCB_FOCUS_OUT: {
      // The keyboard went to another program (or another of our windows):
      // the window that had it loses it, and gets it back with the focus.
      auto* e = reinterpret_cast<xcb_focus_out_event_t*>(ev);
      if (e->mode == XCB_NOTIFY_MODE_GRAB || e->mode == XCB_NOTIFY_MODE_UNGRAB) break;
      if (e->detail == XCB_NOTIFY_DETAIL_INFERIOR || e->detail == XCB_NOTIFY_DETAIL_POINTER) break;
      HWND hwnd = WindowOf(e->event);
      if (hwnd && d.im) d.im->Focus(e->event, false);
      HWND focus = GetFocus();
      if (hwnd && focus && IsWindow(focus) && GetAncestor(focus, GA_ROOT) == hwnd) {
        d.lastFocus[hwnd] = focus;
        SetFocus(nullptr);
      }
      if (hwnd) d.leaving = true;
      break;
    }
    case XCB_FOCUS_IN: {
      auto* e = reinterpret_cast<xcb_focus_in_event_t*>(ev);
      HWND hwnd = WindowOf(e->event);
      if (!hwnd || e->mode == XCB_NOTIFY_MODE_GRAB) break;
      // The notice of a focus asked for a window the program has hidden since
      // (a bar pressed, then hidden by its own button) is late: the window
      // made active meanwhile (the question that followed) keeps the
      // activation, and asks for the keyboard once it is mapped.
      if (!IsWindowVisible(hwnd)) break;
      if (d.im) d.im->Focus(e->event, true);
      // A window disabled under a modal window of its own passes the focus
      // on to that one.
      if (!IsWindowEnabled(hwnd))
        for (auto& [other, x] : d.windows)
          if (other != hwnd && x.mapped && IsWindow(other) && IsWindowEnabled(other) && IsWindowVisible(other) &&
              GetWindow(other, GW_OWNER) && GetAncestor(GetWindow(other, GW_OWNER), GA_ROOT) == hwnd) {
            hwnd = other;
            break;
          }
      // While a modal window of ours runs over its disabled owner, the focus
      // noticed on another of our windows (late, for the palette whose button
      // opened it) leaves the activation and the keyboard with the modal one.
      if (HWND modal = GetActiveWindow(); modal && modal != hwnd && RunsModal(modal) && !OwnedBy(hwnd, modal))
        hwnd = modal;
      // The notice of the focus the program itself last asked for, come
      // after it made another window active (a palette closed by its button
      // hands the activation to the main window, and the command the button
      // ran shows a modeless window): the window made active since keeps the
      // activation, and asks for the keyboard once it is mapped.
      if (HWND active = GetActiveWindow();
          hwnd == d.keyboardFor && active && active != hwnd && IsWindowVisible(active) && d.windows.count(active))
        break;
      TellActive(hwnd);
      if (!g_display) break;
      if (IsWindow(hwnd) && GetActiveWindow() != hwnd) SetActiveWindow(hwnd);
      // The keyboard goes to the window, unless one of its own has it.
      HWND focus = GetFocus();
      if (IsWindow(hwnd) && (!focus || GetAncestor(focus, GA_ROOT) != hwnd)) {
        auto last = d.lastFocus.find(hwnd);
        HWND back = last != d.lastFocus.end() ? last->second : nullptr;
        if (last != d.lastFocus.end()) d.lastFocus.erase(last);
        SetFocus(back && IsWindow(back) && GetAncestor(back, GA_ROOT) == hwnd ? back : hwnd);
      }
      break;
    }
    default:
      break;
  }
}

bool IsKeyEvent(const xcb_generic_event_t* e) {
  uint8_t type = e->response_type & 0x7F;
  return type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE;
}

// Whether the program's queue holds a message of the range, looked at
// without reading more input. WM_PAINT counts while a window still has to
// paint (it comes only once nothing else is queued).
bool Queued(UINT lo, UINT hi) {
  Display* d = g_display;
  d->peeking = true;
  MSG m{};
  bool any = PeekMessageA(&m, nullptr, lo, hi, PM_NOREMOVE) != FALSE;
  if (g_display == d) d->peeking = false;
  return any;
}

// Whether the program has keyboard messages it has not taken yet.
bool KeysQueued() { return Queued(WM_KEYDOWN, WM_KEYDOWN + 9); }

// Whether the next key waits: while the program has keyboard messages still
// to take, and then while windows paint what the last key changed, so that
// keys typed faster than they are taken are seen as they are taken (every
// key would otherwise be turned into messages before any WM_PAINT came).
bool KeyWaits() {
  if (KeysQueued()) return true;
  if (!g_display || g_display->paintTurns <= 0 || !Queued(WM_PAINT, WM_PAINT)) return false;
  --g_display->paintTurns;
  return true;
}

bool Pump(DWORD timeoutMs) {
  if (!g_display || g_display->peeking) return g_display != nullptr;
  auto& d = *g_display;
  Present();
  // Asked to end from outside: the loops end as when the display goes away.
  if (xcb_connection_has_error(d.conn) || TerminationSignal()) return false;
  // A key pressed goes to the window that has the keyboard when its turn
  // comes, as taken from the queue: while the program has keyboard messages
  // still to take, the next key (and every event behind it) waits (a Tab
  // that moves the keyboard, or a Return that closes a dialog, then the
  // keys typed).
  constexpr int kPaintTurnsPerKey = 32;
  auto handle = [](xcb_generic_event_t* e) {
    g_display->keyTaken = false;
    Event(e);
    std::free(e);
    if (g_display && g_display->keyTaken) g_display->paintTurns = kPaintTurnsPerKey;
    return g_display && g_display->keyTaken;
  };
  // What handling the events drew (a window activated, sized or shown)
  // reaches the screen before the program goes on.
  auto done = [] {
    if (!g_display) return false;
    Present();
    return !xcb_connection_has_error(g_display->conn);
  };
  // Events that came while we waited for another program's clipboard, or
  // behind a key that waits.
  while (!d.pending.empty() && g_display) {
    xcb_generic_event_t* held = d.pending.front();
    if (IsKeyEvent(held) && KeyWaits()) return done();
    if (!g_display) return false;
    d.pending.pop_front();
    if (handle(held)) return done();
  }
  if (!g_display) return false;
  xcb_generic_event_t* ev = xcb_poll_for_event(d.conn);
  if (!ev && timeoutMs) {
    Present();  // whatever the held events drew, before the wait
    // A signal asking the program to end wakes the wait too.
    pollfd p[2] = {{xcb_get_file_descriptor(d.conn), POLLIN, 0}, {TerminationWakeFd(), POLLIN, 0}};
    poll(p, p[1].fd >= 0 ? 2 : 1,
         timeoutMs == kDisplayNoTimeout ? -1 : static_cast<int>(std::min<DWORD>(timeoutMs, 0x7FFFFFFF)));
    if (TerminationSignal()) return false;
    ev = xcb_poll_for_event(d.conn);
  }
  while (ev && g_display) {
    if (IsKeyEvent(ev) && KeyWaits()) {
      if (g_display) d.pending.push_back(ev);
      else std::free(ev);
      return done();
    }
    bool key = handle(ev);
    ev = nullptr;
    if (key || !g_display) break;
    ev = xcb_poll_for_event(d.conn);
  }
  if (!g_display) return false;
  CheckLeft();
  if (!g_display) return false;
  FollowActiveWindow();
  return done();
}

SIZE ScreenSize() {
  double s = DisplayScale();
  return SIZE{static_cast<LONG>(g_display->screen->width_in_pixels / s),
              static_cast<LONG>(g_display->screen->height_in_pixels / s)};
}

// While one of our windows holds the capture the pointer is grabbed on its
// top-level X window: every pointer event comes to us, relative to it.
void CaptureChanged(HWND hwnd) {
  if (!g_display) return;
  auto& d = *g_display;
  XWin* x = hwnd && IsWindow(hwnd) ? Shown(GetAncestor(hwnd, GA_ROOT)) : nullptr;
  if (x && x->mapped) {
    xcb_grab_pointer_cookie_t c = xcb_grab_pointer(
        d.conn, 0, x->id,
        XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION,
        XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME);
    std::free(xcb_grab_pointer_reply(d.conn, c, nullptr));
    d.grabbed = true;
  } else if (d.grabbed) {
    xcb_ungrab_pointer(d.conn, XCB_CURRENT_TIME);
    d.grabbed = false;
    // A round trip: the pointer is free for others once the capture is gone.
    std::free(xcb_get_input_focus_reply(d.conn, xcb_get_input_focus(d.conn), nullptr));
  }
  xcb_flush(d.conn);
}

// What was drawn since the last look reaches the screen (the message loop
// asks before it hands out each message).
void PresentHook() {
  if (g_display && !g_display->peeking) Present();
}

const DisplayHooks kHooks{WindowChanged, Pump, Drawn, ScreenSize, CaptureChanged, ClipboardChanged, ClipboardWanted};

// The desktop's scale: Xft.dpi of the server's resources (as desktops set
// it), over 96; 0 when it does not say.
double ResourceScale(xcb_connection_t* c, xcb_screen_t* screen) {
  xcb_get_property_reply_t* r = xcb_get_property_reply(
      c, xcb_get_property(c, 0, screen->root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, 1 << 20), nullptr);
  std::string resources;
  if (r && r->format == 8)
    resources.assign(static_cast<const char*>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
  std::free(r);
  size_t at = 0;
  while (at < resources.size()) {
    size_t end = resources.find('\n', at);
    if (end == std::string::npos) end = resources.size();
    std::string line = resources.substr(at, end - at);
    at = end + 1;
    if (line.rfind("Xft.dpi:", 0) != 0) continue;
    double dpi = std::strtod(line.c_str() + 8, nullptr);
    if (dpi >= 48 && dpi <= 960) return dpi / 96.0;
  }
  return 0;
}

// The keymap as the server has it now (again after a mapping change).
void LoadKeymap(Display& d) {
  int32_t device = xkb_x11_get_core_keyboard_device_id(d.conn);
  if (!d.xkb || device < 0) return;
  xkb_keymap* keymap = xkb_x11_keymap_new_from_device(d.xkb, d.conn, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (!keymap) return;
  xkb_state* keys = xkb_x11_state_new_from_device(keymap, d.conn, device);
  if (!keys) {
    xkb_keymap_unref(keymap);
    return;
  }
  if (d.keys) xkb_state_unref(d.keys);
  if (d.keymap) xkb_keymap_unref(d.keymap);
  d.keymap = keymap;
  d.keys = keys;
  UpdateLocks(d);
}

void SetUpKeyboard(Display& d) {
  if (!xkb_x11_setup_xkb_extension(d.conn, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                   XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &d.xkbEvent, nullptr))
    return;
  // A client of the keyboard extension hears of keymap changes only through
  // its events (the core MappingNotify no longer comes); a lock key turned
  // on or off in any window comes as a state change.
  constexpr uint16_t kinds =
      XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY | XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
  constexpr uint16_t parts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS | XCB_XKB_MAP_PART_MODIFIER_MAP |
                             XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS | XCB_XKB_MAP_PART_KEY_ACTIONS |
                             XCB_XKB_MAP_PART_VIRTUAL_MODS | XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
  xcb_xkb_select_events_details_t details{};
  details.affectNewKeyboard = details.newKeyboardDetails = XCB_XKB_NKN_DETAIL_KEYCODES;
  details.affectState = details.stateDetails = XCB_XKB_STATE_PART_MODIFIER_LOCK;
  xcb_xkb_select_events_aux(d.conn, XCB_XKB_ID_USE_CORE_KBD, kinds, 0, 0, parts, parts, &details);
  d.xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  LoadKeymap(d);
  if (!d.xkb) return;
  const char* locale = nullptr;
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"})
    if (const char* v = std::getenv(name); v && *v) {
      locale = v;
      break;
    }
  d.composeTable = xkb_compose_table_new_from_locale(d.xkb, locale ? locale : "C", XKB_COMPOSE_COMPILE_NO_FLAGS);
  if (d.composeTable) d.compose = xkb_compose_state_new(d.composeTable, XKB_COMPOSE_STATE_NO_FLAGS);
}

}  // namespace

bool Connect(const char* name, std::string* error) {
  if (g_display) return true;
  if (!name && !std::getenv("DISPLAY")) {
    if (error) *error = "no display (DISPLAY is not set)";
    return false;
  }
  int screenNumber = 0;
  xcb_connection_t* conn = xcb_connect(name, &screenNumber);
  if (xcb_connection_has_error(conn)) {
    xcb_disconnect(conn);
    if (error) *error = std::string("cannot open display ") + (name ? name : std::getenv("DISPLAY"));
    return false;
  }
  auto d = std::make_unique<Display>();
  d->conn = conn;
  auto it = xcb_setup_roots_iterator(xcb_get_setup(conn));
  for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
  d->screen = it.data;
  d->visual = d->screen ? RootVisual(d->screen) : nullptr;
  if (!d->visual) {
    xcb_disconnect(conn);
    if (error) *error = "the display has no usable screen";
    return false;
  }
  d->wmProtocols = Atom(conn, "WM_PROTOCOLS");
  d->wmDelete = Atom(conn, "WM_DELETE_WINDOW");
  d->netWmName = Atom(conn, "_NET_WM_NAME");
  d->utf8String = Atom(conn, "UTF8_STRING");
  d->wmChangeState = Atom(conn, "WM_CHANGE_STATE");
  d->netWmState = Atom(conn, "_NET_WM_STATE");
  d->netWmIcon = Atom(conn, "_NET_WM_ICON");
  d->maxVert = Atom(conn, "_NET_WM_STATE_MAXIMIZED_VERT");
  d->maxHorz = Atom(conn, "_NET_WM_STATE_MAXIMIZED_HORZ");
  d->netWmHidden = Atom(conn, "_NET_WM_STATE_HIDDEN");
  d->wmState = Atom(conn, "WM_STATE");
  d->clipboard = Atom(conn, "CLIPBOARD");
  d->targets = Atom(conn, "TARGETS");
  d->text = Atom(conn, "TEXT");
  d->textPlain = Atom(conn, "text/plain");
  d->textPlainUtf8 = Atom(conn, "text/plain;charset=utf-8");
  d->incr = Atom(conn, "INCR");
  d->transfer = Atom(conn, "VENNORA_SELECTION");
  d->xdndAware = Atom(conn, "XdndAware");
  d->xdndEnter = Atom(conn, "XdndEnter");
  d->xdndPosition = Atom(conn, "XdndPosition");
  d->xdndStatus = Atom(conn, "XdndStatus");
  d->xdndLeave = Atom(conn, "XdndLeave");
  d->xdndDrop = Atom(conn, "XdndDrop");
  d->xdndFinished = Atom(conn, "XdndFinished");
  d->xdndSelection = Atom(conn, "XdndSelection");
  d->xdndTypeList = Atom(conn, "XdndTypeList");
  d->xdndActionCopy = Atom(conn, "XdndActionCopy");
  d->uriList = Atom(conn, "text/uri-list");
  // An unmapped window of our own owns and receives selections.
  d->util = xcb_generate_id(conn);
  if (TakesOurPixels(xcb_get_setup(conn), d->screen, d->visual)) {
    d->direct = true;
    d->gc = xcb_generate_id(conn);
    uint32_t noExposures[] = {0};
    xcb_create_gc(conn, d->gc, d->screen->root, XCB_GC_GRAPHICS_EXPOSURES, noExposures);
    // The request's own fields take 24 bytes.
    d->maxRequest = std::max<size_t>(static_cast<size_t>(xcb_get_maximum_request_length(conn)) * 4, 1 << 16) - 32;
  }
  uint32_t utilMask[] = {XCB_EVENT_MASK_PROPERTY_CHANGE};
  xcb_create_window(conn, XCB_COPY_FROM_PARENT, d->util, d->screen->root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, utilMask);
  // The desktop's scale, unless the environment chose one.
  if (!std::getenv("VENNORA_DISPLAY_SCALE"))
    if (double scale = ResourceScale(conn, d->screen); scale > 0) SetDisplayScale(scale);
  SetUpKeyboard(*d);
  // Keys the input method gives back are handled as typed; its text goes
  // where typed text goes.
  d->im = InputMethod::Open(conn, screenNumber,
                            {[](const xcb_key_press_event_t* e) {
                               if (g_display) Key(e, (e->response_type & 0x7F) == XCB_KEY_PRESS);
                             },
                             [](xcb_window_t window, const std::string& text) {
                               if (g_display) CommitText(window, text);
                             }});
  g_display = d.release();
  g_displayHooks = &kHooks;
  g_presentDrawn = PresentHook;
  return true;
}

void Disconnect() {
  if (!g_display) return;
  g_displayHooks = nullptr;
  g_presentDrawn = nullptr;
  Display* d = g_display;
  g_display = nullptr;
  for (auto& [hwnd, x] : d->windows) {
    if (x.surface) cairo_surface_destroy(x.surface);
    cairo_region_destroy(x.damage);
  }
  for (xcb_generic_event_t* ev : d->pending) std::free(ev);
  d->im.reset();
  if (d->compose) xkb_compose_state_unref(d->compose);
  if (d->composeTable) xkb_compose_table_unref(d->composeTable);
  if (d->keys) xkb_state_unref(d->keys);
  if (d->keymap) xkb_keymap_unref(d->keymap);
  if (d->xkb) xkb_context_unref(d->xkb);
  xcb_disconnect(d->conn);
  delete d;
}

bool Connected() { return g_display != nullptr; }

void SetProgramIcon(std::vector<uint32_t> pictures) {
  g_icon = std::move(pictures);
  if (!g_display) return;
  // Windows already shown take it too.
  for (auto& [hwnd, x] : g_display->windows)
    if (!g_icon.empty())
      xcb_change_property(g_display->conn, XCB_PROP_MODE_REPLACE, x.id, g_display->netWmIcon, XCB_ATOM_CARDINAL, 32,
                          static_cast<uint32_t>(g_icon.size()), g_icon.data());
  xcb_flush(g_display->conn);
}

void SetFileDropHandler(std::function<void(HWND, const std::vector<std::string>&)> handler) {
  g_dropHandler = std::move(handler);
}

bool Lost() { return g_display && xcb_connection_has_error(g_display->conn); }

uint32_t XWindowOf(HWND hwnd) {
  if (!g_display) return 0;
  auto it = g_display->windows.find(hwnd);
  return it == g_display->windows.end() ? 0 : it->second.id;
}

bool InputMethodActive(HWND hwnd) {
  uint32_t id = XWindowOf(hwnd);
  return id && g_display->im && g_display->im->Active(id);
}

}  // namespace platform::display
