// The full-screen page: a borderless window of the screen's size (class
// "KR.EnlargedPage") in which a page window's page is drawn fitted; a key
// or a left click closes it.
#pragma once

#include "platform/core/windef.h"

// Registers the window class once (later calls change nothing).
void RegisterEnlargedPageClass(HINSTANCE instance);
// Shows the page of the page window over the whole screen; null when the
// window cannot be made (the user is told).
HWND ShowFullScreenPage(HWND pageWindow);
