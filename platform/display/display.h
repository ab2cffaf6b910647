// The X11 display: with an X server, the top-level windows of our window
// manager become X windows, painted from their surfaces, and the server's
// input becomes their messages. Without a call to Connect nothing changes
// (the program runs headless as before).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/winuser.h"

namespace platform {
class UiDriver;
}

namespace platform::display {

// Connects to the X server named (null: $DISPLAY) and installs the window
// manager's display hooks. False, with a reason, when there is no server to
// reach; the program then stays headless.
bool Connect(const char* name = nullptr, std::string* error = nullptr);
// Closes the connection, destroying the X windows; windows stay as they are.
void Disconnect();
bool Connected();
// True once a connection made by Connect has broken (the server went away);
// the hooks stay installed and every wait for input then ends at once.
bool Lost();
// Answers what the program leaves to its UI driver with windows on the
// display: pop-up menus (mouse and keys, sub-menus), message boxes and the
// file open and save dialogs as windows of their own, and modal dialogs run
// until the user ends them. Installed with platform::SetUiDriver.
UiDriver& DisplayUiDriver();
// Files dropped on a window from another program (XDND): the window that
// takes files (WS_EX_ACCEPTFILES, itself or an ancestor) and their paths.
// Without a handler drops are refused.
void SetFileDropHandler(std::function<void(HWND, const std::vector<std::string>&)> handler);
// The program's icon for every window the window manager shows: pictures of
// any sizes, each its width, height and rows of 0xAARRGGBB pixels, one after
// the other (as _NET_WM_ICON holds them).
void SetProgramIcon(std::vector<uint32_t> pictures);
// The X window of a top-level window, 0 when it has none (not shown yet).
uint32_t XWindowOf(HWND hwnd);
// Whether the keys of a top-level window go through an input method server
// (the one XMODIFIERS names) now.
bool InputMethodActive(HWND hwnd);

}  // namespace platform::display
