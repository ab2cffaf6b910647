#pragma once
// MapWindowPoints (winuser.h's set of window calls, kept in a header of its
// own) and a window's rectangle as a value: on the screen, or in its parent's
// client area.
#include "platform/core/windef.h"
#include "platform/core/winuser.h"

// Moves points from one window's client coordinates to another's (nullptr:
// the screen); answers the horizontal offset in the low word, the vertical in
// the high word.
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);

// A window's rectangle on the screen (GetWindowRect), empty for no window.
inline RECT ScreenRectOf(HWND window) {
  RECT r{};
  ::GetWindowRect(window, &r);
  return r;
}

// A window's rectangle where MoveWindow places it: a child's in its parent's
// client area, a top-level window's on the screen; empty for no window.
RECT RectInParent(HWND window);
