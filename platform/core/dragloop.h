// Modal mouse drags: moving and sizing frames, scroll thumbs, splitters,
// tracked outlines. The window that saw the button go down runs the loop; it
// holds the mouse capture until the drag ends.
#pragma once

#include <functional>

#include "platform/core/winuser.h"

namespace platform {

enum class DragEnd { kReleased, kCancelled };

// Takes the capture for hwnd and handles the messages that arrive until the
// left button is released (kReleased) or the drag is cancelled: Esc, the
// capture taken away, the window destroyed, or a quit message waiting (left
// queued for the loop outside). Every mouse message counts, whichever window
// it names; moved gets each pointer position in screen coordinates, the
// release's included. Keys other than Esc are swallowed; every other message
// is dispatched as usual (painting, timers). Without a display, nothing more
// can arrive once the queue is empty: the button counts as released where
// the pointer last was. The capture is released at the end.
DragEnd RunDragLoop(HWND hwnd, const std::function<void(POINT screen)>& moved);

// The next message of a modal loop that holds the capture for hwnd: kEnded
// when the capture is gone, the window destroyed or a quit message waits
// (left queued for the loop outside); kEmpty when, without a display, the
// queue is empty and nothing more can arrive.
enum class LoopMessage { kGot, kEmpty, kEnded };
LoopMessage NextLoopMessage(HWND hwnd, MSG* m);

// The screen position a mouse message names (client messages in the client
// coordinates of msg.hwnd, frame messages on the screen already).
POINT MouseMessageScreenPoint(const MSG& msg);

}  // namespace platform
