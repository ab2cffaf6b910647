// The outline of something being dragged (a control bar on its way to dock or
// float), drawn over a top-level window and everything in it: in pictures of
// the window and on the display, until it is cleared.
#pragma once

#include "platform/core/winuser.h"

namespace platform {

// rect in screen coordinates, the frame thickness in window units; null
// rect clears the window's outline.
void SetDragOutline(HWND top, const RECT* rect, int thickness);
bool GetDragOutline(HWND top, RECT* rect, int* thickness);

}  // namespace platform
