// Headless windows, classes, messages, timers and properties.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/dragloop.h"
#include "platform/core/keystate.h"
#include "platform/core/mapwindow.h"
#include "platform/core/nonclient.h"
#include "platform/core/present.h"
#include "platform/core/winbase.h"
#include "platform/core/wingdi.h"
#include "platform/core/winuser.h"

namespace {

std::string Lower(const char* s) {
  std::string out = s ? s : "";
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

struct WindowClass {
  WNDCLASSA wc{};
  std::string name;
  std::string menuName;
  ATOM atom = 0;
};

struct Window {
  HWND handle = nullptr;
  std::shared_ptr<WindowClass> cls;
  WNDPROC proc = nullptr;
  std::string text;
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND parent = nullptr;  // the parent of a child, the owner of a top-level window
  LONG_PTR id = 0;        // the control id of a child window (its "menu")
  HINSTANCE instance = nullptr;
  RECT rect{};    // in the parent's client coordinates (a top-level window's on the screen)
  RECT client{};  // the client area in window coordinates (WM_NCCALCSIZE)
  LONG_PTR userData = 0;
  std::vector<BYTE> extra;
  std::vector<std::pair<std::string, HANDLE>> props;  // names as given, compared without case
  bool visible = false;
  bool enabled = true;
  bool destroying = false;
  bool gone = false;  // WM_NCDESTROY sent, removed from the table
  bool invalid = false;
  // The place in the stacking order: children count up from the top (a new
  // child goes to the bottom), top-level windows down from the top (a new one
  // goes on top).
  uint64_t order = 0;
  HMENU menu = nullptr;     // the menu bar of a top-level window
  HMENU sysMenu = nullptr;  // made by GetSystemMenu
  int menuBarDraws = 0;
  RECT normal{};            // the restored rectangle while minimised or maximised
};

struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT elapse;
  TIMERPROC proc;
  DWORD due;
};

// A posted message; key and mouse messages carry the keyboard's state from
// when they were posted, which GetKeyState answers once they are taken.
struct Queued {
  MSG msg;
  std::optional<platform::KeyboardState> keys;
};

struct State {
  std::unordered_map<uintptr_t, std::shared_ptr<Window>> windows;
  // The windows by their parent (or owner) field, so that a window's
  // children are found without looking at every window.
  std::unordered_map<HWND, std::unordered_set<HWND>> byParent;
  std::map<std::string, std::shared_ptr<WindowClass>> classes;
  // Registered window messages and clipboard formats share one table of
  // names, as they share the system's atoms: the same name gives the same id.
  std::map<std::string, UINT> registeredMessages;
  std::map<UINT, std::string> registeredNames;  // as first registered
  std::deque<Queued> queue;
  std::vector<Timer> timers;
  uintptr_t nextHandle = 0x10010;
  uint64_t nextOrder = 1;
  ATOM nextAtom = 0xC000;
  UINT nextMessage = 0xC000;
  UINT_PTR nextThreadTimer = 0x7F00;
  bool quitPosted = false;
  int quitCode = 0;
  DWORD lastMessageTime = 0;
  HWND desktop = nullptr;
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND foreground = nullptr;
  HCURSOR cursor = nullptr;
  int cursorCount = 0;
  POINT pointer{0, 0};  // on the screen, as the last mouse message found it
};

State& S() {
  static State state;
  return state;
}

Window* Find(HWND hwnd) {
  auto& s = S();
  auto it = s.windows.find(reinterpret_cast<uintptr_t>(hwnd));
  if (it == s.windows.end()) return nullptr;
  return it->second.get();
}

// Takes the window out of the index by parent.
void Unindex(const Window& w) {
  auto& s = S();
  if (auto it = s.byParent.find(w.parent); it != s.byParent.end()) {
    it->second.erase(w.handle);
    if (it->second.empty()) s.byParent.erase(it);
  }
}

// Sets the window's parent (or owner) field, and the index by parent with it.
void SetParentField(Window& w, HWND parent) {
  Unindex(w);
  w.parent = parent;
  S().byParent[parent].insert(w.handle);
}

std::shared_ptr<Window> Hold(HWND hwnd) {
  auto& s = S();
  auto it = s.windows.find(reinterpret_cast<uintptr_t>(hwnd));
  return it == s.windows.end() ? nullptr : it->second;
}

LRESULT DesktopProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CLOSE) return 0;  // the desktop never goes away
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

void EnsureDesktop() {
  auto& s = S();
  if (s.desktop) return;
  auto w = std::make_shared<Window>();
  w->handle = reinterpret_cast<HWND>(s.nextHandle);
  s.nextHandle += 4;
  w->proc = DesktopProc;
  w->text = "";
  w->visible = true;
  w->rect = RECT{0, 0, 1920, 1080};
  w->client = w->rect;
  s.desktop = w->handle;
  s.windows[reinterpret_cast<uintptr_t>(w->handle)] = w;
}

bool IsTopLevel(const Window& w) { return !(w.style & WS_CHILD) && w.handle != S().desktop; }

std::vector<HWND> SortedWindows(bool (*pick)(const Window&, HWND), HWND arg) {
  std::vector<const Window*> list;
  for (auto& [h, w] : S().windows)
    if (!w->destroying && pick(*w, arg)) list.push_back(w.get());
  std::sort(list.begin(), list.end(),
            [](const Window* a, const Window* b) { return a->order > b->order; });
  std::vector<HWND> out;
  out.reserve(list.size());
  for (auto* w : list) out.push_back(w->handle);
  return out;
}

// Top-level windows from the top of the stacking order down; topmost ones
// (WS_EX_TOPMOST) above all others.
std::vector<HWND> TopLevelWindows() {
  auto list = SortedWindows([](const Window& w, HWND) { return IsTopLevel(w); }, nullptr);
  std::stable_partition(list.begin(), list.end(), [](HWND h) { return (Find(h)->exStyle & WS_EX_TOPMOST) != 0; });
  return list;
}

// Children from the top of the stacking order down: unless moved, the order
// they were made in (a dialog's tab order).
std::vector<HWND> ChildWindows(HWND parent) {
  auto& s = S();
  auto it = s.byParent.find(parent);
  if (it == s.byParent.end()) return {};
  std::vector<const Window*> list;
  list.reserve(it->second.size());
  for (HWND h : it->second)
    if (const Window* w = Find(h); w && !w->destroying && (w->style & WS_CHILD)) list.push_back(w);
  std::sort(list.begin(), list.end(), [](const Window* a, const Window* b) { return a->order < b->order; });
  std::vector<HWND> out;
  out.reserve(list.size());
  for (const Window* w : list) out.push_back(w->handle);
  return out;
}

std::vector<HWND> Siblings(const Window& w) { return (w.style & WS_CHILD) ? ChildWindows(w.parent) : TopLevelWindows(); }

// Gives the siblings new places that keep the order of the list (the top first).
void Renumber(const std::vector<HWND>& list, bool children) {
  auto& s = S();
  size_t n = list.size();
  for (size_t i = 0; i < n; ++i)
    if (Window* w = Find(list[i])) w->order = s.nextOrder + (children ? i : n - 1 - i);
  s.nextOrder += n;
}

// Moves the window just under `after` among its siblings (HWND_TOP, HWND_BOTTOM
// or a sibling). A top-level window raised takes the windows it owns along
// above it. True when the order changed.
bool Restack(HWND hwnd, HWND after, int depth = 0) {
  Window* w = Find(hwnd);
  if (!w || hwnd == S().desktop || w->destroying || depth > 16) return false;
  bool child = (w->style & WS_CHILD) != 0;
  std::vector<HWND> list = Siblings(*w);
  const std::vector<HWND> before = list;
  std::erase(list, hwnd);
  size_t at = 0;
  if (after == HWND_BOTTOM) {
    at = list.size();
  } else if (after != HWND_TOP) {
    auto it = std::find(list.begin(), list.end(), after);
    if (it == list.end()) return false;  // not a sibling
    at = static_cast<size_t>(it - list.begin()) + 1;
  }
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), hwnd);
  bool changed = list != before;
  if (changed) Renumber(list, child);
  if (!child && after == HWND_TOP) {
    // Owned windows stay above their owner, in their own order; a window
    // made over one of its child windows (a sheet over a view) is its too.
    std::vector<HWND> owned;
    for (HWND h : before)
      if (Window* o = Find(h); o && o->parent && GetAncestor(o->parent, GA_ROOT) == hwnd) owned.push_back(h);
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) Restack(*it, HWND_TOP, depth + 1);
    // Raised and its owned windows back above it: the order may be the old one.
    changed = Siblings(*w) != before;
  }
  return changed;
}

bool MatchesFilter(const MSG& m, HWND hwnd, UINT lo, UINT hi) {
  if (hwnd && m.hwnd != hwnd && !IsChild(hwnd, m.hwnd)) return false;
  if (lo == 0 && hi == 0) return true;
  return m.message >= lo && m.message <= hi;
}

// The first due timer matching the filter, as a WM_TIMER message.
bool TakeDueTimer(MSG* msg, HWND hwnd, UINT lo, UINT hi, bool remove) {
  auto& s = S();
  DWORD now = GetTickCount();
  for (auto& t : s.timers) {
    if (static_cast<int32_t>(now - t.due) < 0) continue;
    MSG m{t.hwnd, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), now, {0, 0}};
    if (!MatchesFilter(m, hwnd, lo, hi)) continue;
    if (remove) t.due = now + t.elapse;
    *msg = m;
    return true;
  }
  return false;
}

bool TakeMessage(MSG* msg, HWND hwnd, UINT lo, UINT hi, bool remove) {
  auto& s = S();
  for (auto it = s.queue.begin(); it != s.queue.end(); ++it) {
    if (!MatchesFilter(it->msg, hwnd, lo, hi)) continue;
    *msg = it->msg;
    if (remove) {
      if (it->keys) platform::TookKeyboardState(*it->keys);
      s.queue.erase(it);
    }
    s.lastMessageTime = msg->time;
    return true;
  }
  if (s.quitPosted && (hwnd == nullptr) && ((lo == 0 && hi == 0) || (WM_QUIT >= lo && WM_QUIT <= hi))) {
    *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(s.quitCode), 0, GetTickCount(), {0, 0}};
    if (remove) s.quitPosted = false;
    return true;
  }
  // Windows with an update region get WM_PAINT when nothing else is queued.
  if (auto* paint = platform::g_paintHooks; paint && ((lo == 0 && hi == 0) || (WM_PAINT >= lo && WM_PAINT <= hi)))
    if (HWND p = paint->nextPaint(hwnd, remove)) {
      *msg = MSG{p, WM_PAINT, 0, 0, GetTickCount(), {0, 0}};
      return true;
    }
  return TakeDueTimer(msg, hwnd, lo, hi, remove);
}

// Children get WM_DESTROY after their parent and WM_NCDESTROY before it. A
// procedure may destroy other windows (even an ancestor) meanwhile: each
// window is taken down once.
void DestroyTree(const std::shared_ptr<Window>& w) {
  auto& s = S();
  for (HWND child : ChildWindows(w->handle))
    if (auto c = Hold(child); c && !c->destroying) {
      c->destroying = true;
      CallWindowProcA(c->proc, c->handle, WM_DESTROY, 0, 0);
      DestroyTree(c);
    }
  if (w->gone) return;
  w->gone = true;
  platform::ClipboardWindowGone(w->handle);
  platform::CaptureWindowGone(w->handle);
  platform::CaretWindowGone(w->handle);
  CallWindowProcA(w->proc, w->handle, WM_NCDESTROY, 0, 0);
  platform::NonClientWindowGone(w->handle);
  if (w->menu) DestroyMenu(w->menu);
  if (w->sysMenu) DestroyMenu(w->sysMenu);
  std::erase_if(s.timers, [&](const Timer& t) { return t.hwnd == w->handle; });
  std::erase_if(s.queue, [&](const Queued& q) { return q.msg.hwnd == w->handle; });
  if (platform::g_paintHooks) platform::g_paintHooks->windowChanged(w->handle, platform::kWindowDestroyed);
  if (platform::g_displayHooks) platform::g_displayHooks->windowChanged(w->handle, platform::kDisplayDestroyed);
  if (s.focus == w->handle) s.focus = nullptr;
  if (s.active == w->handle) s.active = nullptr;
  if (s.foreground == w->handle) s.foreground = nullptr;
  Unindex(*w);
  s.windows.erase(reinterpret_cast<uintptr_t>(w->handle));
}

// The client area a window of this rectangle has (WM_NCCALCSIZE), in window
// coordinates, kept within the window.
RECT CalcClient(HWND hwnd, const RECT& r) {
  RECT c = r;
  SendMessageA(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&c));
  LONG w = std::max<LONG>(0, r.right - r.left), h = std::max<LONG>(0, r.bottom - r.top);
  RECT out{std::clamp<LONG>(c.left - r.left, 0, w), std::clamp<LONG>(c.top - r.top, 0, h), 0, 0};
  out.right = std::clamp<LONG>(c.right - r.left, out.left, w);
  out.bottom = std::clamp<LONG>(c.bottom - r.top, out.top, h);
  return out;
}

bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// What a new rectangle changed, for the messages that tell of it.
struct PlaceChange {
  bool moved = false;          // the client area's place on the parent
  bool sized = false;          // the client area's size (or always, when forced)
  bool windowSized = false;    // the whole window's size
  bool clientChanged = false;  // the client area within the window
};

// Gives the window a rectangle and works its frame out again (WM_NCCALCSIZE).
PlaceChange SetPlace(HWND hwnd, const RECT& r, bool forceSize) {
  PlaceChange out;
  Window* w = Find(hwnd);
  if (!w) return out;
  RECT oldRect = w->rect, oldClient = w->client;
  w->rect = r;
  RECT c = CalcClient(hwnd, r);
  if (!(w = Find(hwnd))) return out;
  w->client = c;
  out.moved = oldRect.left + oldClient.left != r.left + c.left || oldRect.top + oldClient.top != r.top + c.top;
  out.windowSized = oldRect.right - oldRect.left != r.right - r.left || oldRect.bottom - oldRect.top != r.bottom - r.top;
  out.sized = forceSize || oldClient.right - oldClient.left != c.right - c.left ||
              oldClient.bottom - oldClient.top != c.bottom - c.top;
  out.clientChanged = !SameRect(oldClient, c);
  return out;
}

// WM_MOVE (the client area's new place) and WM_SIZE (its size) after a
// change of rectangle, then the window is drawn again where it changed.
void TellPlaced(HWND hwnd, const PlaceChange& change, WPARAM sizeKind) {
  Window* w = Find(hwnd);
  if (!w) return;
  if (change.moved)
    SendMessageA(hwnd, WM_MOVE, 0,
                 MAKELPARAM(static_cast<WORD>(w->rect.left + w->client.left), static_cast<WORD>(w->rect.top + w->client.top)));
  if (!(w = Find(hwnd))) return;
  if (change.sized)
    SendMessageA(hwnd, WM_SIZE, sizeKind,
                 MAKELPARAM(static_cast<WORD>(w->client.right - w->client.left), static_cast<WORD>(w->client.bottom - w->client.top)));
  if (!IsWindow(hwnd)) return;
  if ((change.sized || change.windowSized || change.clientChanged) && platform::g_paintHooks)
    platform::g_paintHooks->windowChanged(hwnd, platform::kWindowSized);
  if (change.windowSized || change.clientChanged) platform::InvalidateFrame(hwnd);
  if ((change.moved || change.windowSized) && platform::g_displayHooks && IsWindow(hwnd))
    platform::g_displayHooks->windowChanged(hwnd, platform::kDisplayPlaced);
}

// Gives the window a rectangle; WM_MOVE and WM_SIZE follow the changes, or
// always with forceSize.
void Place(HWND hwnd, const RECT& r, WPARAM sizeKind, bool forceSize) {
  TellPlaced(hwnd, SetPlace(hwnd, r, forceSize), sizeKind);
}

WPARAM SizeKind(const Window& w) {
  return (w.style & WS_MINIMIZE) ? SIZE_MINIMIZED : (w.style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
}

void Reframe(HWND hwnd) {
  if (Window* w = Find(hwnd)) Place(hwnd, w->rect, SizeKind(*w), false);
}

// The frames that show the activation: the window's and its descendants'.
void InvalidateFrames(HWND hwnd) {
  if (!Find(hwnd)) return;
  platform::InvalidateFrame(hwnd);
  for (HWND c : ChildWindows(hwnd)) InvalidateFrames(c);
}

// Whether moving the window under `after` would change the stacking order
// (nothing is moved).
bool WouldRestack(HWND hwnd, HWND after) {
  auto& s = S();
  std::vector<std::pair<Window*, uint64_t>> saved;
  saved.reserve(s.windows.size());
  for (auto& [h, w] : s.windows) saved.emplace_back(w.get(), w->order);
  uint64_t next = s.nextOrder;
  bool changed = Restack(hwnd, after);
  for (auto& [w, order] : saved) w->order = order;
  s.nextOrder = next;
  return changed;
}

// How a change of place is made and told (ChangePos).
struct PosOptions {
  WPARAM sizeKind = SIZE_RESTORED;  // WM_SIZE's wParam
  bool forceSize = false;           // WM_SIZE even when the size stays
  bool toldShown = false;           // WM_SHOWWINDOW was sent already
};
bool ChangePos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags, const PosOptions& opt);

// Makes hwnd the active top-level window (null: none of ours is). The window
// losing the activation hears WM_NCACTIVATE (FALSE) and WM_ACTIVATE
// (WA_INACTIVE; lParam: the new one); the new one comes to the front
// (WM_WINDOWPOSCHANGING/CHANGED), then hears WM_NCACTIVATE (TRUE) and
// WM_ACTIVATE (WA_ACTIVE, or WA_CLICKACTIVE for a press; lParam: the old
// one). A handler that activates another window meanwhile ends the rest.
void SetActive(HWND hwnd, bool byClick = false) {
  auto& s = S();
  HWND old = s.active && IsWindow(s.active) ? s.active : nullptr;
  s.active = hwnd;
  if (old && old != hwnd) {
    InvalidateFrames(old);
    SendMessageA(old, WM_NCACTIVATE, FALSE, reinterpret_cast<LPARAM>(hwnd));
    if (s.active != hwnd) return;
    if (IsWindow(old))
      SendMessageA(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old) ? 1 : 0), reinterpret_cast<LPARAM>(hwnd));
    if (s.active != hwnd) return;
  }
  Window* w = Find(hwnd);
  if (!w) return;
  // The active window comes to the front.
  if (IsTopLevel(*w) && WouldRestack(hwnd, HWND_TOP))
    ChangePos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE, PosOptions{SizeKind(*w)});
  if (old == hwnd || s.active != hwnd || !IsWindow(hwnd)) return;
  InvalidateFrames(hwnd);
  SendMessageA(hwnd, WM_NCACTIVATE, TRUE, reinterpret_cast<LPARAM>(old));
  if (s.active == hwnd && IsWindow(hwnd))
    SendMessageA(hwnd, WM_ACTIVATE, MAKEWPARAM(byClick ? WA_CLICKACTIVE : WA_ACTIVE, IsIconic(hwnd) ? 1 : 0),
                 reinterpret_cast<LPARAM>(old));
}

// The active top-level window goes (destroyed or hidden): its owner becomes
// active when it is visible and enabled, else the top visible enabled
// top-level window of ours; none left, nothing is active.
void HandOffActivation(HWND going) {
  auto& s = S();
  if (s.active != going) return;
  auto takes = [going](HWND h) {
    Window* c = Find(h);
    return c && h != going && !c->destroying && c->visible && c->enabled && IsTopLevel(*c);
  };
  HWND next = nullptr;
  if (Window* w = Find(going); w && takes(w->parent)) next = w->parent;
  for (HWND top : TopLevelWindows()) {
    if (next) break;
    if (takes(top)) next = top;
  }
  SetActive(next);
}

// Shows or hides the window (WM_SHOWWINDOW unless told already); false when
// it already was so.
bool SetVisible(HWND hwnd, bool show, bool tell) {
  Window* w = Find(hwnd);
  if (!w || w->visible == show) return false;
  w->visible = show;
  if (tell) SendMessageA(hwnd, WM_SHOWWINDOW, show, 0);
  if (show && platform::g_paintHooks && IsWindow(hwnd)) platform::g_paintHooks->windowChanged(hwnd, platform::kWindowShown);
  if (platform::g_displayHooks && IsWindow(hwnd))
    platform::g_displayHooks->windowChanged(hwnd, show ? platform::kDisplayShown : platform::kDisplayHidden);
  return true;
}

// Changes a window's place, size, stacking or visibility. The window hears
// of the change first (WM_WINDOWPOSCHANGING, where it may alter it), then,
// when anything changed, of what was done (WM_WINDOWPOSCHANGED, with
// SWP_NOMOVE, SWP_NOSIZE and SWP_NOZORDER for what stayed), then WM_MOVE and
// WM_SIZE. Without SWP_NOACTIVATE, a change of stacking activates: a child
// hears WM_CHILDACTIVATE, a top-level window becomes the active one.
bool ChangePos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags, const PosOptions& opt) {
  Window* w = Find(hwnd);
  if (!w || hwnd == S().desktop) return false;
  WINDOWPOS wp{hwnd, after, x, y, cx, cy, flags};
  if (flags & SWP_NOMOVE) wp.x = w->rect.left, wp.y = w->rect.top;
  if (flags & SWP_NOSIZE) wp.cx = w->rect.right - w->rect.left, wp.cy = w->rect.bottom - w->rect.top;
  SendMessageA(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
  if (!(w = Find(hwnd))) return false;
  flags = wp.flags;
  const RECT old = w->rect;
  RECT r = old;
  if (!(flags & SWP_NOMOVE)) r = RECT{wp.x, wp.y, wp.x + (old.right - old.left), wp.y + (old.bottom - old.top)};
  if (!(flags & SWP_NOSIZE)) r.right = r.left + wp.cx, r.bottom = r.top + wp.cy;
  bool restacked = !(flags & SWP_NOZORDER) && Restack(hwnd, wp.hwndInsertAfter);
  bool reframed = !SameRect(r, old) || opt.forceSize || (flags & SWP_FRAMECHANGED);
  PlaceChange placed;
  if (reframed) placed = SetPlace(hwnd, r, opt.forceSize);
  bool shown = (flags & SWP_SHOWWINDOW) && SetVisible(hwnd, true, !opt.toldShown);
  bool hidden = !shown && (flags & SWP_HIDEWINDOW) && SetVisible(hwnd, false, !opt.toldShown);
  if (!(w = Find(hwnd))) return false;
  if (reframed || restacked || shown || hidden) {
    const RECT& now = w->rect;
    UINT done = flags & ~(SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW | SWP_HIDEWINDOW);
    if (now.left == old.left && now.top == old.top) done |= SWP_NOMOVE;
    if (now.right - now.left == old.right - old.left && now.bottom - now.top == old.bottom - old.top) done |= SWP_NOSIZE;
    if (!restacked) done |= SWP_NOZORDER;
    if (shown) done |= SWP_SHOWWINDOW;
    if (hidden) done |= SWP_HIDEWINDOW;
    WINDOWPOS changed{hwnd, wp.hwndInsertAfter, now.left, now.top, now.right - now.left, now.bottom - now.top, done};
    SendMessageA(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&changed));
  }
  TellPlaced(hwnd, placed, opt.sizeKind);
  if (!(w = Find(hwnd))) return false;
  if (flags & SWP_FRAMECHANGED) platform::InvalidateFrame(hwnd);
  bool child = (w->style & WS_CHILD) != 0;
  if (restacked && platform::g_displayHooks && IsWindowVisible(hwnd)) {
    if (child) platform::g_displayHooks->drawn(hwnd, nullptr);  // it now covers, or is covered by, its siblings
    else platform::g_displayHooks->windowChanged(hwnd, platform::kDisplayStacked);
  }
  if (!(flags & SWP_NOZORDER) && !(flags & SWP_NOACTIVATE) && wp.hwndInsertAfter != HWND_BOTTOM && IsWindow(hwnd)) {
    if (child)
      SendMessageA(hwnd, WM_CHILDACTIVATE, 0, 0);
    else if (IsWindowVisible(hwnd))
      SetActive(hwnd);
  }
  return IsWindow(hwnd);
}

constexpr DWORD kFrameStyles =
    WS_CAPTION | WS_BORDER | WS_DLGFRAME | WS_THICKFRAME | WS_VSCROLL | WS_HSCROLL | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CHILD;
constexpr DWORD kFrameExStyles = WS_EX_CLIENTEDGE | WS_EX_DLGMODALFRAME | WS_EX_TOOLWINDOW;

}  // namespace

// Classes.

ATOM RegisterClassA(const WNDCLASSA* wc) {
  if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto& s = S();
  std::string key = Lower(wc->lpszClassName);
  if (s.classes.count(key)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  auto cls = std::make_shared<WindowClass>();
  cls->wc = *wc;
  cls->name = wc->lpszClassName;
  // Menu names may be resource ids; only real texts are copied.
  if (wc->lpszMenuName && reinterpret_cast<uintptr_t>(wc->lpszMenuName) > 0xFFFF) {
    cls->menuName = wc->lpszMenuName;
    cls->wc.lpszMenuName = cls->menuName.c_str();
  }
  cls->wc.lpszClassName = cls->name.c_str();
  cls->atom = s.nextAtom++;
  s.classes[key] = cls;
  return cls->atom;
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
  if (!className) return FALSE;
  auto& s = S();
  auto it = s.classes.find(Lower(className));
  if (it == s.classes.end()) return FALSE;
  for (auto& [h, w] : s.windows)
    if (w->cls == it->second) return FALSE;  // still in use
  s.classes.erase(it);
  return TRUE;
}

BOOL GetClassInfoA(HINSTANCE, LPCSTR className, WNDCLASSA* wc) {
  if (!className) return FALSE;
  auto it = S().classes.find(Lower(className));
  if (it == S().classes.end()) return FALSE;
  if (wc) *wc = it->second->wc;
  return TRUE;
}

int GetClassNameA(HWND hwnd, LPSTR buffer, int size) {
  Window* w = Find(hwnd);
  if (!w || !buffer || size <= 0) return 0;
  const std::string& name = w->cls ? w->cls->name : std::string("#32769");
  int n = std::min<int>(static_cast<int>(name.size()), size - 1);
  std::memcpy(buffer, name.data(), n);
  buffer[n] = 0;
  return n;
}

// Creation and destruction.

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  EnsureDesktop();
  auto& s = S();
  auto it = className ? s.classes.find(Lower(className)) : s.classes.end();
  if (it == s.classes.end()) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  if (parent && !Find(parent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if ((style & WS_CHILD) && !parent) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto w = std::make_shared<Window>();
  w->handle = reinterpret_cast<HWND>(s.nextHandle);
  s.nextHandle += 4;
  w->cls = it->second;
  w->proc = it->second->wc.lpfnWndProc;
  w->style = style & ~(WS_VISIBLE | WS_DISABLED);
  w->enabled = (style & WS_DISABLED) == 0;
  w->exStyle = exStyle;
  SetParentField(*w, parent == s.desktop ? nullptr : parent);
  w->id = (style & WS_CHILD) ? reinterpret_cast<LONG_PTR>(menu) : 0;
  if (!(style & WS_CHILD) && menu && IsMenu(menu)) w->menu = menu;  // a top-level window's menu bar
  w->instance = instance;
  if (x == CW_USEDEFAULT) x = y = 0;
  if (width == CW_USEDEFAULT) width = 640, height = 480;
  w->rect = RECT{x, y, x + width, y + height};
  w->extra.assign(std::max(0, it->second->wc.cbWndExtra), 0);
  w->order = s.nextOrder++;
  s.windows[reinterpret_cast<uintptr_t>(w->handle)] = w;

  CREATESTRUCTA cs{param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style), windowName,
                   className, exStyle};
  HWND h = w->handle;
  if (!SendMessageA(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    if (IsWindow(h)) {
      auto held = Hold(h);
      held->destroying = true;
      DestroyTree(held);
    }
    return nullptr;
  }
  if (Window* made = Find(h)) made->client = CalcClient(h, made->rect);
  if (SendMessageA(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(h);
    return nullptr;
  }
  if (!IsWindow(h)) return nullptr;
  if (style & WS_VISIBLE) ShowWindow(h, SW_SHOW);
  return h;
}

BOOL DestroyWindow(HWND hwnd) {
  auto w = Hold(hwnd);
  if (!w || hwnd == S().desktop) return FALSE;
  if (w->destroying) return TRUE;
  w->destroying = true;
  // Owned top-level windows go first, as their owner disappears.
  for (HWND owned : SortedWindows([](const Window& x, HWND o) { return IsTopLevel(x) && x.parent == o; }, hwnd))
    DestroyWindow(owned);
  if (IsTopLevel(*w)) HandOffActivation(hwnd);
  CallWindowProcA(w->proc, hwnd, WM_DESTROY, 0, 0);
  DestroyTree(w);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) {
  EnsureDesktop();
  return Find(hwnd) != nullptr;
}

HWND GetDesktopWindow() {
  EnsureDesktop();
  return S().desktop;
}

// Messages.

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

namespace platform {
void NoteMouseMove(HWND hwnd);  // capture.cpp
}

LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_MOUSEMOVE || msg == WM_NCMOUSEMOVE) platform::NoteMouseMove(hwnd);
  if (hwnd == HWND_BROADCAST) {
    for (HWND top : TopLevelWindows())
      if (auto w = Hold(top)) CallWindowProcA(w->proc, top, msg, wParam, lParam);
    return 1;
  }
  EnsureDesktop();
  auto w = Hold(hwnd);  // keeps the window object alive while its procedure runs
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return CallWindowProcA(w->proc, hwnd, msg, wParam, lParam);
}

BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto& s = S();
  if (hwnd == HWND_BROADCAST) {
    for (HWND top : TopLevelWindows()) s.queue.push_back({MSG{top, msg, wParam, lParam, GetTickCount(), {0, 0}}, {}});
    return TRUE;
  }
  if (hwnd && !Find(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // A mouse message carries where the pointer was on the screen when it was
  // posted: the window may have moved by the time it is read.
  POINT pt{0, 0};
  const bool mouse =
      (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) || (msg >= WM_NCMOUSEMOVE && msg <= WM_NCRBUTTONUP + 4);
  if (hwnd && mouse) {
    pt = platform::MouseMessageScreenPoint(MSG{hwnd, msg, wParam, lParam, 0, {0, 0}});
    s.pointer = pt;
  }
  std::optional<platform::KeyboardState> keys;
  if (mouse || (msg >= WM_KEYFIRST && msg <= WM_KEYLAST)) keys = platform::AsyncKeyboardState();
  s.queue.push_back({MSG{hwnd, msg, wParam, lParam, GetTickCount(), pt}, keys});
  return TRUE;
}

BOOL platform::PostMessageWithKeyState(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!PostMessageA(hwnd, msg, wParam, lParam)) return FALSE;
  S().queue.back().keys = AsyncKeyboardState();
  return TRUE;
}

BOOL GetCursorPos(LPPOINT point) {
  if (!point) return FALSE;
  *point = S().pointer;
  return TRUE;
}

void PostQuitMessage(int exitCode) {
  S().quitPosted = true;
  S().quitCode = exitCode;
}

BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT lo, UINT hi, UINT flags) {
  MSG m{};
  if (platform::g_displayHooks) platform::g_displayHooks->pump(0);
  if (!TakeMessage(&m, hwnd, lo, hi, (flags & PM_REMOVE) != 0)) return FALSE;
  if (msg) *msg = m;
  return TRUE;
}

namespace platform {
// PeekMessageA over what is queued already, taking no new input from the display.
BOOL PeekQueuedMessage(LPMSG msg, HWND hwnd, UINT lo, UINT hi, bool remove) {
  MSG m{};
  if (!TakeMessage(&m, hwnd, lo, hi, remove)) return FALSE;
  if (msg) *msg = m;
  return TRUE;
}
}  // namespace platform

BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT lo, UINT hi) {
  auto& s = S();
  MSG m{};
  for (;;) {
    if (TakeMessage(&m, hwnd, lo, hi, true)) {
      if (platform::g_presentDrawn) platform::g_presentDrawn();
      break;
    }
    if (auto* display = platform::g_displayHooks) {
      // With a display, input may come at any time: wait for it or for the
      // next timer; the display going away ends the loop.
      DWORD now = GetTickCount(), wait = platform::kDisplayNoTimeout;
      for (auto& t : s.timers) {
        int32_t left = static_cast<int32_t>(t.due - now);
        wait = std::min<DWORD>(wait, left > 0 ? static_cast<DWORD>(left) : 0);
      }
      if (!display->pump(wait)) {
        m = MSG{nullptr, WM_QUIT, 0, 0, now, {0, 0}};
        break;
      }
      continue;
    }
    // Nothing queued: wait for the next timer that could answer, if any.
    bool any = false;
    DWORD now = GetTickCount(), wait = 0xFFFFFFFF;
    for (auto& t : s.timers) {
      MSG probe{t.hwnd, WM_TIMER, t.id, 0, 0, {0, 0}};
      if (!MatchesFilter(probe, hwnd, lo, hi)) continue;
      any = true;
      int32_t left = static_cast<int32_t>(t.due - now);
      wait = std::min<DWORD>(wait, left > 0 ? static_cast<DWORD>(left) : 0);
    }
    if (!any) {
      m = MSG{nullptr, WM_QUIT, 0, 0, now, {0, 0}};
      break;
    }
    if (wait) Sleep(wait);
  }
  if (msg) *msg = m;
  return m.message != WM_QUIT;
}

namespace platform {
const DisplayHooks* g_displayHooks = nullptr;
void (*g_presentDrawn)() = nullptr;
}

namespace {

bool IsButtonDown(UINT msg) {
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN:
      return true;
    default:
      return false;
  }
}

// Asks the window pressed about activation (WM_MOUSEACTIVATE) and activates
// its top-level window when the answer says so; false when the press is to
// be eaten. Presses while a window holds the capture belong to that window's
// own handling and activate nothing.
bool MouseActivate(const MSG& m) {
  if (GetCapture() || !IsWindow(m.hwnd) || m.hwnd == S().active) return true;
  HWND top = GetAncestor(m.hwnd, GA_ROOT);
  if (!IsWindowEnabled(top)) return true;  // under a modal window: nothing to activate
  bool client = m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST;
  WORD hit = client ? static_cast<WORD>(HTCLIENT) : static_cast<WORD>(m.wParam);
  LRESULT r = SendMessageA(m.hwnd, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                           MAKELPARAM(hit, static_cast<WORD>(m.message)));
  if (r == 0) r = MA_ACTIVATE;
  if (r == MA_ACTIVATE || r == MA_ACTIVATEANDEAT) {
    if (IsWindow(top) && top != S().active) SetActive(top, true);
    // Every parent up from a child pressed hears of the press
    // (WM_PARENTNOTIFY, the point in its own client area): so an MDI client
    // activates and raises the child pressed anywhere inside.
    POINT screen = platform::MouseMessageScreenPoint(m);
    for (HWND h = m.hwnd; IsWindow(h) && (GetWindowLongA(h, GWL_STYLE) & WS_CHILD);) {
      HWND parent = GetParent(h);
      if (!parent) break;
      POINT p = screen;
      ScreenToClient(parent, &p);
      SendMessageA(parent, WM_PARENTNOTIFY, MAKEWPARAM(static_cast<WORD>(m.message), 0),
                   MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
      h = parent;
    }
  }
  return r != MA_ACTIVATEANDEAT && r != MA_NOACTIVATEANDEAT && IsWindow(m.hwnd);
}

}  // namespace

LRESULT DispatchMessageA(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  if (!msg->hwnd) return 0;
  S().lastMessageTime = msg->time;
  if (IsButtonDown(msg->message) && !MouseActivate(*msg)) return 0;
  return SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

DWORD GetMessageTime() { return S().lastMessageTime; }

LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  if (auto* paint = platform::g_paintHooks) {
    LRESULT result = 0;
    if (paint->defWindowProc(hwnd, msg, wParam, lParam, w->cls ? w->cls->wc.hbrBackground : nullptr, &result))
      return result;
  }
  if (LRESULT result = 0; platform::DefNonClientProc(hwnd, msg, wParam, lParam, &result)) return result;
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
      if (cs && cs->lpszName && reinterpret_cast<uintptr_t>(cs->lpszName) > 0xFFFF) w->text = cs->lpszName;
      return TRUE;
    }
    case WM_SETTEXT: {
      std::string text = lParam ? reinterpret_cast<const char*>(lParam) : "";
      // The same text again changes nothing on the screen.
      if (text == w->text) return TRUE;
      w->text = std::move(text);
      if ((w->style & WS_CAPTION) == WS_CAPTION) platform::InvalidateFrame(hwnd);
      if (platform::g_displayHooks) platform::g_displayHooks->windowChanged(hwnd, platform::kDisplayTitled);
      return TRUE;
    }
    case WM_GETTEXT: {
      auto* buf = reinterpret_cast<char*>(lParam);
      if (!buf || wParam == 0) return 0;
      size_t n = std::min<size_t>(w->text.size(), wParam - 1);
      std::memcpy(buf, w->text.data(), n);
      buf[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(w->text.size());
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;  // nothing of its own to keep
    case WM_SYSCOMMAND:
      switch (wParam & 0xFFF0) {
        case SC_CLOSE:
          SendMessageA(hwnd, WM_CLOSE, 0, 0);
          break;
        case SC_MINIMIZE:
          ShowWindow(hwnd, SW_MINIMIZE);
          break;
        case SC_MAXIMIZE:
          ShowWindow(hwnd, SW_MAXIMIZE);
          break;
        case SC_RESTORE:
          ShowWindow(hwnd, SW_RESTORE);
          break;
        default:
          break;
      }
      return 0;
    case WM_RBUTTONUP: {
      // A right-click asks for the window's context menu, at the screen point.
      POINT pt{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      ClientToScreen(hwnd, &pt);
      SendMessageA(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd),
                   MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y)));
      return 0;
    }
    case WM_MOUSEACTIVATE:
      if ((w->style & WS_CHILD) && w->parent)
        if (LRESULT r = SendMessageA(w->parent, msg, wParam, lParam)) return r;
      return MA_ACTIVATE;
    case WM_HELP:
    case WM_CONTEXTMENU:
      // Unhandled help and context-menu requests go up to the parent.
      if ((w->style & WS_CHILD) && w->parent) return SendMessageA(w->parent, msg, wParam, lParam);
      return 0;
    case WM_PAINT:
      w->invalid = false;
      return 0;
    case WM_NCACTIVATE:
      return TRUE;  // the frame is drawn again with the activation
    default:
      return 0;
  }
}

UINT RegisterWindowMessageA(LPCSTR name) {
  if (!name || !*name) return 0;
  auto& s = S();
  std::string key = Lower(name);
  auto it = s.registeredMessages.find(key);
  if (it != s.registeredMessages.end()) return it->second;
  if (s.nextMessage > 0xFFFF) return 0;
  UINT id = s.nextMessage++;
  s.registeredMessages[key] = id;
  s.registeredNames[id] = name;
  return id;
}

UINT RegisterClipboardFormatA(LPCSTR name) { return RegisterWindowMessageA(name); }

int GetClipboardFormatNameA(UINT format, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  auto& names = S().registeredNames;
  auto it = names.find(format);
  if (it == names.end()) {
    buffer[0] = '\0';
    return 0;
  }
  int n = static_cast<int>(std::min<size_t>(it->second.size(), static_cast<size_t>(size - 1)));
  std::memcpy(buffer, it->second.data(), static_cast<size_t>(n));
  buffer[n] = '\0';
  return n;
}

// Timers.

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  auto& s = S();
  if (hwnd && !Find(hwnd)) return 0;
  if (elapse < 10) elapse = 10;
  if (!hwnd) id = s.nextThreadTimer++;
  DWORD due = GetTickCount() + elapse;
  for (auto& t : s.timers)
    if (t.hwnd == hwnd && t.id == id) {
      t.elapse = elapse;
      t.proc = proc;
      t.due = due;
      return hwnd ? 1 : id;
    }
  s.timers.push_back(Timer{hwnd, id, elapse, proc, due});
  return hwnd ? 1 : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  auto& s = S();
  size_t before = s.timers.size();
  std::erase_if(s.timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  std::erase_if(s.queue, [&](const Queued& q) {
    return q.msg.hwnd == hwnd && q.msg.message == WM_TIMER && q.msg.wParam == id;
  });
  return s.timers.size() != before;
}

// Properties.

BOOL SetPropA(HWND hwnd, LPCSTR name, HANDLE data) {
  EnsureDesktop();
  Window* w = Find(hwnd);
  if (!w || !name) return FALSE;
  for (auto& [n, v] : w->props)
    if (_stricmp(n.c_str(), name) == 0) {
      v = data;
      return TRUE;
    }
  w->props.emplace_back(name, data);
  return TRUE;
}

HANDLE GetPropA(HWND hwnd, LPCSTR name) {
  EnsureDesktop();
  Window* w = Find(hwnd);
  if (!w || !name) return nullptr;
  for (auto& [n, v] : w->props)
    if (_stricmp(n.c_str(), name) == 0) return v;
  return nullptr;
}

HANDLE RemovePropA(HWND hwnd, LPCSTR name) {
  EnsureDesktop();
  Window* w = Find(hwnd);
  if (!w || !name) return nullptr;
  for (auto it = w->props.begin(); it != w->props.end(); ++it)
    if (_stricmp(it->first.c_str(), name) == 0) {
      HANDLE v = it->second;
      w->props.erase(it);
      return v;
    }
  return nullptr;
}

int EnumPropsA(HWND hwnd, PROPENUMPROCA proc) {
  EnsureDesktop();
  Window* w = Find(hwnd);
  if (!w || !proc || w->props.empty()) return -1;
  auto props = w->props;  // the callback may change the list
  int last = -1;
  for (auto& [n, v] : props) {
    last = proc(hwnd, n.c_str(), v);
    if (!last) break;
  }
  return last;
}

// Enumeration and relations.

BOOL EnumWindows(WNDENUMPROC proc, LPARAM param) {
  if (!proc) return FALSE;
  for (HWND h : TopLevelWindows())
    if (IsWindow(h) && !proc(h, param)) return FALSE;
  return TRUE;
}

namespace platform {
std::vector<HWND> ChildWindows(HWND parent) { return ::ChildWindows(parent); }
}  // namespace platform

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param) {
  if (!proc) return FALSE;
  if (!parent || parent == GetDesktopWindow()) return EnumWindows(proc, param);
  for (HWND h : ChildWindows(parent)) {
    if (!IsWindow(h)) continue;
    if (!proc(h, param)) return FALSE;
    if (!EnumChildWindows(h, proc, param)) return FALSE;
  }
  return TRUE;
}

HWND FindWindowA(LPCSTR className, LPCSTR windowName) {
  for (HWND h : TopLevelWindows()) {
    Window* w = Find(h);
    if (className && (!w->cls || _stricmp(w->cls->name.c_str(), className) != 0)) continue;
    if (windowName && w->text != windowName) continue;
    return h;
  }
  return nullptr;
}

HWND GetParent(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? w->parent : nullptr;
}

HWND SetParent(HWND hwnd, HWND newParent) {
  Window* w = Find(hwnd);
  if (!w || (newParent && !Find(newParent))) return nullptr;
  HWND old = w->parent ? w->parent : GetDesktopWindow();
  SetParentField(*w, newParent == S().desktop ? nullptr : newParent);
  // On top of its new siblings.
  ChangePos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE, PosOptions{SizeKind(*w)});
  return old;
}

HWND GetWindow(HWND hwnd, UINT relation) {
  Window* w = Find(hwnd);
  if (!w) return nullptr;
  if (relation == GW_OWNER) return (w->style & WS_CHILD) ? nullptr : w->parent;
  if (relation == GW_CHILD) {
    auto children = ChildWindows(hwnd);
    return children.empty() ? nullptr : children.front();
  }
  auto siblings = (w->style & WS_CHILD) ? ChildWindows(w->parent) : TopLevelWindows();
  auto it = std::find(siblings.begin(), siblings.end(), hwnd);
  switch (relation) {
    case GW_HWNDFIRST:
      return siblings.empty() ? nullptr : siblings.front();
    case GW_HWNDLAST:
      return siblings.empty() ? nullptr : siblings.back();
    case GW_HWNDNEXT:
      return (it != siblings.end() && it + 1 != siblings.end()) ? *(it + 1) : nullptr;
    case GW_HWNDPREV:
      return (it != siblings.end() && it != siblings.begin()) ? *(it - 1) : nullptr;
    default:
      return nullptr;
  }
}

BOOL IsChild(HWND parent, HWND hwnd) {
  Window* w = Find(hwnd);
  while (w && (w->style & WS_CHILD)) {
    if (w->parent == parent) return TRUE;
    w = Find(w->parent);
  }
  return FALSE;
}

HWND GetDlgItem(HWND dialog, int id) {
  for (HWND h : ChildWindows(dialog))
    if (Find(h)->id == id) return h;
  return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? static_cast<int>(w->id) : 0;
}

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
  if (!IsWindow(hwnd)) return 0;
  if (processId) *processId = GetCurrentProcessId();
  return GetCurrentThreadId();
}

// Window data.

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWLP_WNDPROC:
      return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE:
      return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT:
      return reinterpret_cast<LONG_PTR>(w->parent);
    case GWLP_ID:
      return w->id;
    case GWL_STYLE:
      return static_cast<LONG_PTR>(w->style | (w->visible ? WS_VISIBLE : 0) | (w->enabled ? 0 : WS_DISABLED));
    case GWL_EXSTYLE:
      return w->exStyle;
    case GWLP_USERDATA:
      return w->userData;
    default:
      if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= w->extra.size()) {
        LONG_PTR v;
        std::memcpy(&v, w->extra.data() + index, sizeof v);
        return v;
      }
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
  }
}

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  LONG_PTR old = GetWindowLongPtrA(hwnd, index);
  switch (index) {
    case GWLP_WNDPROC:
      w->proc = reinterpret_cast<WNDPROC>(value);
      break;
    case GWLP_HINSTANCE:
      w->instance = reinterpret_cast<HINSTANCE>(value);
      break;
    case GWLP_HWNDPARENT:
      SetParentField(*w, reinterpret_cast<HWND>(value));
      break;
    case GWLP_ID:
      w->id = value;
      break;
    case GWL_STYLE:
      w->style = static_cast<DWORD>(value) & ~(WS_VISIBLE | WS_DISABLED);
      w->visible = (value & WS_VISIBLE) != 0;
      w->enabled = (value & WS_DISABLED) == 0;
      if ((static_cast<DWORD>(old) ^ w->style) & kFrameStyles) Reframe(hwnd);
      break;
    case GWL_EXSTYLE:
      w->exStyle = static_cast<DWORD>(value);
      if ((static_cast<DWORD>(old) ^ w->exStyle) & kFrameExStyles) Reframe(hwnd);
      break;
    case GWLP_USERDATA:
      w->userData = value;
      break;
    default:
      if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= w->extra.size()) {
        std::memcpy(w->extra.data() + index, &value, sizeof value);
        break;
      }
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
  }
  return old;
}

LONG GetWindowLongA(HWND hwnd, int index) {
  Window* w = Find(hwnd);
  if (w && index >= 0) {
    if (static_cast<size_t>(index) + sizeof(LONG) > w->extra.size()) return 0;
    LONG v;
    std::memcpy(&v, w->extra.data() + index, sizeof v);
    return v;
  }
  return static_cast<LONG>(GetWindowLongPtrA(hwnd, index));
}

LONG SetWindowLongA(HWND hwnd, int index, LONG value) {
  Window* w = Find(hwnd);
  if (w && index >= 0) {
    if (static_cast<size_t>(index) + sizeof(LONG) > w->extra.size()) return 0;
    LONG old;
    std::memcpy(&old, w->extra.data() + index, sizeof old);
    std::memcpy(w->extra.data() + index, &value, sizeof value);
    return old;
  }
  return static_cast<LONG>(SetWindowLongPtrA(hwnd, index, value));
}

int GetWindowTextA(HWND hwnd, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  return static_cast<int>(SendMessageA(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthA(HWND hwnd) { return static_cast<int>(SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0)); }

BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
  if (!IsWindow(hwnd)) return FALSE;
  return SendMessageA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

// State and geometry.

namespace {

// The area a maximised window fills: the screen, or for a child window its
// parent's client area, its own frame lying outside it (a maximised MDI
// child shows no caption of its own).
RECT MaximisedRect(const Window& w) {
  RECT r{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if ((w.style & WS_CHILD) && w.parent) {
    GetClientRect(w.parent, &r);
    const RECT probe{0, 0, 1000, 1000};
    RECT c = CalcClient(w.handle, probe);
    r = RECT{r.left - c.left, r.top - c.top, r.right + (probe.right - c.right), r.bottom + (probe.bottom - c.bottom)};
  }
  return r;
}

}  // namespace

// Show commands: SW_SHOWNORMAL, SW_SHOWNOACTIVATE and SW_RESTORE restore a
// minimised or maximised window to its normal rectangle; SW_SHOWMAXIMIZED
// (SW_MAXIMIZE) fills the parent's client area (the screen for a top-level
// window); SW_SHOWMINIMIZED, SW_MINIMIZE and SW_SHOWMINNOACTIVE minimise;
// SW_SHOW and SW_SHOWNA show in the present state.
BOOL ShowWindow(HWND hwnd, int cmd) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  BOOL was = w->visible;
  bool show = cmd != SW_HIDE;
  bool isMin = w->style & WS_MINIMIZE, isMax = w->style & WS_MAXIMIZE;
  bool toMin = cmd == SW_SHOWMINIMIZED || cmd == SW_MINIMIZE || cmd == SW_SHOWMINNOACTIVE;
  bool toMax = cmd == SW_SHOWMAXIMIZED;
  bool toNormal = cmd == SW_SHOWNORMAL || cmd == SW_SHOWNOACTIVATE || cmd == SW_RESTORE || cmd == SW_SHOWDEFAULT;
  if (show != static_cast<bool>(was)) {
    SendMessageA(hwnd, WM_SHOWWINDOW, show, 0);
    if (!(w = Find(hwnd))) return was;
  }
  UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW);
  PosOptions opt{SizeKind(*w), false, true};
  RECT r = w->rect;
  if ((toMin && !isMin) || (toMax && !isMax)) {
    if (!isMin && !isMax) w->normal = w->rect;
    w->style = (w->style & ~(WS_MINIMIZE | WS_MAXIMIZE)) | (toMin ? WS_MINIMIZE : WS_MAXIMIZE);
    r = toMax ? MaximisedRect(*w) : RECT{w->normal.left, w->normal.top, w->normal.left, w->normal.top};
    opt.sizeKind = toMax ? SIZE_MAXIMIZED : SIZE_MINIMIZED;
    opt.forceSize = true;
  } else if (toNormal && (isMin || isMax)) {
    w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
    r = w->normal;
    opt.sizeKind = SIZE_RESTORED;
    opt.forceSize = true;
  } else if (show == static_cast<bool>(was)) {
    flags = 0;  // nothing changes: nothing to tell
  } else {
    flags |= SWP_NOMOVE | SWP_NOSIZE;
  }
  if (flags) ChangePos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, flags, opt);
  if (!show && was && IsWindow(hwnd) && !(GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD)) HandOffActivation(hwnd);
  if (IsWindow(hwnd) && show && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE && cmd != SW_SHOWMINNOACTIVE &&
      !(GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD))
    SetActive(hwnd);
  return was;
}

BOOL IsIconic(HWND hwnd) {
  Window* w = Find(hwnd);
  return w && (w->style & WS_MINIMIZE);
}

BOOL IsZoomed(HWND hwnd) {
  Window* w = Find(hwnd);
  return w && (w->style & WS_MAXIMIZE);
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* wp) {
  Window* w = Find(hwnd);
  if (!w || !wp) return FALSE;
  wp->length = sizeof(WINDOWPLACEMENT);
  wp->flags = 0;
  wp->ptMinPosition = POINT{-1, -1};
  wp->ptMaxPosition = POINT{-1, -1};
  bool minMax = w->style & (WS_MINIMIZE | WS_MAXIMIZE);
  wp->rcNormalPosition = minMax ? w->normal : w->rect;
  wp->showCmd = (w->style & WS_MINIMIZE) ? SW_SHOWMINIMIZED : (w->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
  if (!w->visible) wp->showCmd = w->style & (WS_MINIMIZE | WS_MAXIMIZE) ? wp->showCmd : SW_HIDE;
  return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* wp) {
  Window* w = Find(hwnd);
  if (!w || !wp) return FALSE;
  if (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) {
    w->normal = wp->rcNormalPosition;
  } else {
    const RECT& r = wp->rcNormalPosition;
    MoveWindow(hwnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    if ((w = Find(hwnd))) w->normal = r;
  }
  if (IsWindow(hwnd)) ShowWindow(hwnd, static_cast<int>(wp->showCmd));
  return IsWindow(hwnd);
}

BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  return ChangePos(hwnd, after, x, y, cx, cy, flags, PosOptions{SizeKind(*w)});
}

BOOL BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

HWND GetTopWindow(HWND parent) {
  EnsureDesktop();
  if (!parent || parent == S().desktop) {
    auto tops = TopLevelWindows();
    return tops.empty() ? nullptr : tops.front();
  }
  return GetWindow(parent, GW_CHILD);
}

HWND ChildWindowFromPointEx(HWND parent, POINT pt, UINT flags) {
  EnsureDesktop();
  Window* p = Find(parent);
  if (!p) return nullptr;
  RECT client{};
  GetClientRect(parent, &client);
  if (!Inside(client, pt)) return nullptr;
  auto kids = parent == S().desktop ? TopLevelWindows() : ChildWindows(parent);
  for (HWND h : kids) {
    Window* c = Find(h);
    if (!c || ((flags & CWP_SKIPINVISIBLE) && !c->visible) || ((flags & CWP_SKIPDISABLED) && !c->enabled) ||
        ((flags & CWP_SKIPTRANSPARENT) && (c->exStyle & WS_EX_TRANSPARENT)))
      continue;
    if (Inside(c->rect, pt)) return h;
  }
  return parent;
}

HWND ChildWindowFromPoint(HWND parent, POINT pt) { return ChildWindowFromPointEx(parent, pt, CWP_ALL); }

HWND platform::ChildTakingMouse(HWND parent, POINT pt, UINT flags) {
  EnsureDesktop();
  if (!Find(parent)) return nullptr;
  RECT client{};
  GetClientRect(parent, &client);
  if (!Inside(client, pt)) return nullptr;
  POINT screen = pt;
  ClientToScreen(parent, &screen);
  for (HWND h : ChildWindows(parent)) {
    Window* c = Find(h);
    if (!c || !c->visible || !Inside(c->rect, pt)) continue;
    if ((flags & CWP_SKIPTRANSPARENT) && (c->exStyle & WS_EX_TRANSPARENT)) continue;
    if (SendMessageA(h, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y)) == HTTRANSPARENT) continue;
    return h;
  }
  return parent;
}

HWND WindowFromPoint(POINT pt) {
  HWND at = nullptr;
  for (HWND top : TopLevelWindows())
    if (Window* w = Find(top); w && w->visible && Inside(w->rect, pt)) {
      at = top;
      break;
    }
  // Down through the children whose client area holds the point; a disabled
  // child answers for its parent.
  while (at && IsWindowEnabled(at)) {
    POINT local = pt;
    ScreenToClient(at, &local);
    HWND next = platform::ChildTakingMouse(at, local, CWP_SKIPTRANSPARENT);
    if (!next || next == at) break;
    if (!IsWindowEnabled(next)) break;
    at = next;
  }
  return at;
}

namespace {
POINT Origin(HWND hwnd) {
  POINT p{0, 0};
  for (Window* w = Find(hwnd); w && w->handle != S().desktop; w = (w->style & WS_CHILD) ? Find(w->parent) : nullptr) {
    p.x += w->rect.left + w->client.left;
    p.y += w->rect.top + w->client.top;
  }
  return p;
}
}  // namespace

BOOL ScreenToClient(HWND hwnd, LPPOINT pt) {
  if (!Find(hwnd) || !pt) return FALSE;
  POINT o = Origin(hwnd);
  pt->x -= o.x;
  pt->y -= o.y;
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT pt) {
  if (!Find(hwnd) || !pt) return FALSE;
  POINT o = Origin(hwnd);
  pt->x += o.x;
  pt->y += o.y;
  return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
  if ((from && !Find(from)) || (to && !Find(to))) return 0;
  POINT a = from ? Origin(from) : POINT{0, 0};
  POINT b = to ? Origin(to) : POINT{0, 0};
  int dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; points && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  return MAKELONG(static_cast<WORD>(static_cast<SHORT>(dx)), static_cast<WORD>(static_cast<SHORT>(dy)));
}

// Menu bars.

BOOL SetMenu(HWND hwnd, HMENU menu) {
  Window* w = Find(hwnd);
  if (!w || (w->style & WS_CHILD) || (menu && !IsMenu(menu))) return FALSE;
  bool hadBar = w->menu && IsMenu(w->menu);
  w->menu = menu;
  if (hadBar != (menu != nullptr)) Reframe(hwnd);
  platform::InvalidateFrame(hwnd);
  return TRUE;
}

HMENU GetMenu(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w || (w->style & WS_CHILD)) return nullptr;
  if (w->menu && !IsMenu(w->menu)) w->menu = nullptr;
  return w->menu;
}

BOOL DrawMenuBar(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  ++w->menuBarDraws;
  platform::InvalidateFrame(hwnd);
  return TRUE;
}

namespace platform {
int MenuBarDrawCount(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? w->menuBarDraws : 0;
}
}  // namespace platform

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
  Window* w = Find(hwnd);
  if (!w) return nullptr;
  if (revert) {
    if (w->sysMenu) DestroyMenu(w->sysMenu);
    w->sysMenu = nullptr;
    return nullptr;
  }
  if (!w->sysMenu || !IsMenu(w->sysMenu)) {
    HMENU m = CreatePopupMenu();
    AppendMenuA(m, MF_STRING, SC_RESTORE, "&Restore");
    AppendMenuA(m, MF_STRING, SC_MOVE, "&Move");
    AppendMenuA(m, MF_STRING, SC_SIZE, "&Size");
    AppendMenuA(m, MF_STRING, SC_MINIMIZE, "Mi&nimize");
    AppendMenuA(m, MF_STRING, SC_MAXIMIZE, "Ma&ximize");
    AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(m, MF_STRING, SC_CLOSE, (w->style & WS_CHILD) ? "&Close\tCtrl+F4" : "&Close\tAlt+F4");
    w->sysMenu = m;
  }
  // Only what the window can do now is offered: Restore while maximised or
  // minimised, Move and Size while neither (Size with a sizing border),
  // Minimize and Maximize when it has the box and is not already so.
  const bool zoomed = (w->style & WS_MAXIMIZE) != 0, iconic = (w->style & WS_MINIMIZE) != 0;
  const struct {
    UINT id;
    bool can;
  } items[] = {
      {SC_RESTORE, zoomed || iconic},
      {SC_MOVE, !zoomed},
      {SC_SIZE, !zoomed && !iconic && (w->style & WS_THICKFRAME)},
      {SC_MINIMIZE, !iconic && (w->style & WS_MINIMIZEBOX)},
      {SC_MAXIMIZE, !zoomed && (w->style & WS_MAXIMIZEBOX)},
  };
  for (const auto& item : items) EnableMenuItem(w->sysMenu, item.id, MF_BYCOMMAND | (item.can ? MF_ENABLED : MF_GRAYED));
  return w->sysMenu;
}

// Help.

namespace {
// Without a help viewer nothing is shown: the request is noted, and only
// closing the viewer (there is none to close) succeeds, so that callers can
// tell the user.
BOOL StderrHelp(const platform::HelpRequest& r) {
  std::fprintf(stderr, "[help] %s command %u data %lu\n", r.file.c_str(), r.command, static_cast<unsigned long>(r.data));
  return r.command == HELP_QUIT;
}
platform::HelpHook g_helpHook = StderrHelp;
}  // namespace

namespace platform {
HelpHook SetHelpHook(HelpHook hook) {
  HelpHook old = g_helpHook;
  g_helpHook = hook ? hook : StderrHelp;
  return old == StderrHelp ? nullptr : old;
}
}  // namespace platform

BOOL WinHelpA(HWND hwnd, LPCSTR helpFile, UINT command, ULONG_PTR data) {
  return g_helpHook(platform::HelpRequest{hwnd, helpFile ? helpFile : "", command, data});
}

BOOL IsWindowVisible(HWND hwnd) {
  Window* w = Find(hwnd);
  while (w) {
    if (!w->visible) return FALSE;
    if (!(w->style & WS_CHILD)) return TRUE;
    w = Find(w->parent);
  }
  return FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  BOOL wasDisabled = !w->enabled;
  if (w->enabled != static_cast<bool>(enable)) {
    w->enabled = enable;
    SendMessageA(hwnd, WM_ENABLE, enable, 0);
  }
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
  Window* w = Find(hwnd);
  return w && w->enabled;
}

HWND SetFocus(HWND hwnd) {
  auto& s = S();
  if (hwnd && !Find(hwnd)) return nullptr;
  HWND old = s.focus;
  if (old == hwnd) return old;
  s.focus = hwnd;
  if (old && IsWindow(old)) SendMessageA(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  platform::CaretWindowGone(old);  // a caret goes with the focus it was made for
  if (hwnd && s.focus == hwnd) SendMessageA(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND GetFocus() { return S().focus; }

HWND SetActiveWindow(HWND hwnd) {
  auto& s = S();
  if (hwnd && !Find(hwnd)) return nullptr;
  HWND old = s.active;
  SetActive(hwnd);
  return old;
}

HWND GetActiveWindow() { return S().active; }

BOOL SetForegroundWindow(HWND hwnd) {
  if (!Find(hwnd)) return FALSE;
  S().foreground = hwnd;
  SetActive(hwnd);
  return TRUE;
}

HWND GetForegroundWindow() { return S().foreground; }

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  ChangePos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE, PosOptions{SizeKind(*w)});
  return TRUE;
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
  Window* w = Find(hwnd);
  if (!w || !rect) return FALSE;
  *rect = w->rect;
  // A child's rectangle is kept in its parent's client coordinates; the
  // answer is on the screen for every window.
  if (w->style & WS_CHILD) {
    const POINT o = Origin(w->parent);
    rect->left += o.x;
    rect->right += o.x;
    rect->top += o.y;
    rect->bottom += o.y;
  }
  return TRUE;
}

RECT RectInParent(HWND hwnd) {
  const Window* w = Find(hwnd);
  return w ? w->rect : RECT{};
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
  Window* w = Find(hwnd);
  if (!w || !rect) return FALSE;
  *rect = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  return TRUE;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  if (platform::g_paintHooks) return platform::g_paintHooks->invalidateRect(hwnd, rect, erase);
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  w->invalid = true;
  return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
  if (platform::g_paintHooks) return platform::g_paintHooks->updateWindow(hwnd);
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  if (w->invalid) {
    w->invalid = false;
    SendMessageA(hwnd, WM_PAINT, 0, 0);
  }
  return TRUE;
}

// The cursor and metrics.

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR old = S().cursor;
  S().cursor = cursor;
  return old;
}

HCURSOR GetCursor() { return S().cursor; }

int ShowCursor(BOOL show) { return show ? ++S().cursorCount : --S().cursorCount; }

HCURSOR LoadCursorA(HINSTANCE, LPCSTR name) {
  // System cursors are their own ids; a headless program has nothing else.
  uintptr_t id = reinterpret_cast<uintptr_t>(name);
  return id <= 0xFFFF && id ? reinterpret_cast<HCURSOR>(id) : nullptr;
}

int GetSystemMetrics(int index) {
  // The display's screen when there is one; a 1920 x 1080 screen headless.
  SIZE screen = platform::g_displayHooks ? platform::g_displayHooks->screenSize() : SIZE{1920, 1080};
  switch (index) {
    case SM_CXSCREEN:
      return screen.cx;
    case SM_CYSCREEN:
      return screen.cy;
    case SM_MOUSEPRESENT:
      return platform::g_displayHooks ? 1 : 0;
    case SM_CXFULLSCREEN:
      return screen.cx;
    case SM_CYFULLSCREEN:
      return screen.cy - platform::Metrics().caption;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
      return platform::Metrics().scrollBar;
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
      return platform::Metrics().minThumb;
    case SM_CYCAPTION:
    case SM_CXSIZE:
    case SM_CYSIZE:
      return platform::Metrics().caption;
    case SM_CYSMCAPTION:
      return platform::Metrics().smallCaption;
    case SM_CXBORDER:
    case SM_CYBORDER:
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
      return platform::Metrics().border;
    case SM_CXFRAME:
    case SM_CYFRAME:
      return platform::Metrics().sizingBorder;
    case SM_CXEDGE:
    case SM_CYEDGE:
      return platform::Metrics().clientEdge;
    case SM_CYMENU:
      return platform::Metrics().menuBar;
    default:
      return 0;
  }
}


HWND GetAncestor(HWND hwnd, UINT flags) {
  Window* w = Find(hwnd);
  if (!w || hwnd == S().desktop) return nullptr;
  if (flags == GA_PARENT) return (w->style & WS_CHILD) ? w->parent : GetDesktopWindow();
  if (flags != GA_ROOT) return nullptr;
  while ((w->style & WS_CHILD) && Find(w->parent)) w = Find(w->parent);
  return w->handle;
}
