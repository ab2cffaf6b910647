// The thread's caret: its owner, size, place, hide count and blink. Nothing
// here draws: the display composites the caret over its owner's surface
// (CaretDrawnIn) and is told when that picture changes.
#include "platform/core/winbase.h"
#include "platform/core/winuser.h"

namespace {

struct Caret {
  HWND owner = nullptr;
  int width = 0, height = 0;
  POINT pos{0, 0};
  int hidden = 1;       // HideCaret calls not yet matched by ShowCaret; made hidden
  bool lit = false;     // the visible half of the blink
  UINT_PTR timer = 0;   // the blink's thread timer while shown
};

Caret g_caret;
UINT g_blinkMs = 530;

// The display draws the owner anew where the caret is.
void Redraw() {
  HWND owner = g_caret.owner;
  if (!owner || !platform::g_displayHooks || !IsWindowVisible(owner)) return;
  RECT r{};
  platform::CaretOwner(&r);
  platform::g_displayHooks->drawn(owner, &r);
}

void StopBlink() {
  if (g_caret.timer) KillTimer(nullptr, g_caret.timer);
  g_caret.timer = 0;
}

void Blink(HWND, UINT, UINT_PTR, DWORD) {
  if (!g_caret.owner || g_caret.hidden > 0) return;
  g_caret.lit = !g_caret.lit;
  Redraw();
}

// Lit at once, then blinking from now: a caret that moves or appears is seen.
void Light() {
  StopBlink();
  g_caret.lit = true;
  if (g_blinkMs != INFINITE) g_caret.timer = SetTimer(nullptr, 0, g_blinkMs, Blink);
}

bool Shown() { return g_caret.owner && g_caret.hidden == 0; }

}  // namespace

BOOL CreateCaret(HWND hwnd, HBITMAP, int width, int height) {
  if (!hwnd || !IsWindow(hwnd)) return FALSE;
  DestroyCaret();
  int border = GetSystemMetrics(SM_CXBORDER);
  g_caret = Caret{};
  g_caret.owner = hwnd;
  g_caret.width = width > 0 ? width : border;
  g_caret.height = height > 0 ? height : border;
  return TRUE;
}

BOOL DestroyCaret() {
  if (!g_caret.owner) return FALSE;
  bool wasShown = Shown() && g_caret.lit;
  if (wasShown) {
    g_caret.lit = false;
    Redraw();
  }
  StopBlink();
  g_caret = Caret{};
  return TRUE;
}

BOOL ShowCaret(HWND hwnd) {
  if (!g_caret.owner || (hwnd && hwnd != g_caret.owner)) return FALSE;
  if (g_caret.hidden == 0) return TRUE;
  if (--g_caret.hidden == 0) {
    Light();
    Redraw();
  }
  return TRUE;
}

BOOL HideCaret(HWND hwnd) {
  if (!g_caret.owner || (hwnd && hwnd != g_caret.owner)) return FALSE;
  if (g_caret.hidden++ == 0) {
    StopBlink();
    if (g_caret.lit) Redraw();
    g_caret.lit = false;
  }
  return TRUE;
}

BOOL SetCaretPos(int x, int y) {
  if (!g_caret.owner) return FALSE;
  if (g_caret.pos.x == x && g_caret.pos.y == y) return TRUE;
  if (Shown() && g_caret.lit) Redraw();
  g_caret.pos = POINT{x, y};
  if (Shown()) {
    Light();
    Redraw();
  }
  return TRUE;
}

BOOL GetCaretPos(LPPOINT point) {
  if (!point || !g_caret.owner) return FALSE;
  *point = g_caret.pos;
  return TRUE;
}

BOOL SetCaretBlinkTime(UINT milliseconds) {
  if (milliseconds == 0) return FALSE;
  g_blinkMs = milliseconds;
  if (Shown()) {
    Light();
    Redraw();
  }
  return TRUE;
}

UINT GetCaretBlinkTime() { return g_blinkMs; }

namespace platform {

namespace {
RECT CaretRect() {
  const Caret& c = g_caret;
  return RECT{c.pos.x, c.pos.y, c.pos.x + c.width, c.pos.y + c.height};
}
}  // namespace

HWND CaretOwner(RECT* rect) {
  if (rect && g_caret.owner) *rect = CaretRect();
  return g_caret.owner;
}

bool CaretDrawnIn(HWND hwnd, RECT* rect) {
  if (!hwnd || hwnd != g_caret.owner || !Shown() || !g_caret.lit) return false;
  if (rect) *rect = CaretRect();
  return true;
}

void CaretWindowGone(HWND hwnd) {
  if (hwnd && hwnd == g_caret.owner) DestroyCaret();
}

}  // namespace platform
