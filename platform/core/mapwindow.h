#pragma once
// MapWindowPoints (winuser.h's set of window calls, kept in a header of its
// own).
#include "platform/core/windef.h"

// Moves points from one window's client coordinates to another's (nullptr:
// the screen); answers the horizontal offset in the low word, the vertical in
// the high word.
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);
