// The mouse capture and the modal drag loop.
#include <utility>

#include "platform/core/dragloop.h"

namespace platform {
namespace {

// The window that holds the capture, or null. It is changed before anyone is notified, so handlers
// that call GetCapture see the new state.
HWND g_capture = nullptr;
HWND g_leaveTracked = nullptr;  // told WM_MOUSELEAVE when the pointer goes elsewhere

void TellDisplay(HWND holder) {
  if (g_displayHooks && g_displayHooks->captureChanged) g_displayHooks->captureChanged(holder);
}

bool IsMouseMessage(UINT msg) {
  return (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) || (msg >= WM_NCMOUSEMOVE && msg <= WM_NCRBUTTONUP + 4);
}

bool IsKeyMessage(UINT msg) { return msg >= WM_KEYDOWN && msg <= WM_SYSCHAR; }

}  // namespace

void PointerLeftWindows() {
  // The request is cleared before posting, so each one yields at most one WM_MOUSELEAVE.
  if (HWND tracked = std::exchange(g_leaveTracked, nullptr); tracked && IsWindow(tracked))
    PostMessageA(tracked, WM_MOUSELEAVE, 0, 0);
}

// Every mouse move on its way to a window (the window manager calls it).
void NoteMouseMove(HWND hwnd) {
  // Moves sent to the capture holder do not count as leaving, since capture redirects them
  // wherever the pointer is.
  if (g_leaveTracked && hwnd != g_leaveTracked && hwnd != g_capture) PointerLeftWindows();
}

// For a window being destroyed: both references are dropped without sending it WM_CAPTURECHANGED,
// and only the display is told.
void CaptureWindowGone(HWND hwnd) {
  if (hwnd == g_leaveTracked) g_leaveTracked = nullptr;
  if (hwnd != g_capture) return;
  g_capture = nullptr;
  TellDisplay(nullptr);
}

POINT MouseMessageScreenPoint(const MSG& msg) {
  // The SHORT casts keep the sign: a low word of 0xFFFB is x = -5, not 65531, as happens left of
  // the client area or on a monitor left of the primary one.
  POINT p{static_cast<SHORT>(LOWORD(msg.lParam)), static_cast<SHORT>(HIWORD(msg.lParam))};
  // Wheel and non-client messages already carry screen coordinates, so converting them would shift
  // the point twice.
  if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST && msg.message != WM_MOUSEWHEEL && msg.hwnd)
    ClientToScreen(msg.hwnd, &p);
  return p;
}

LoopMessage NextLoopMessage(HWND hwnd, MSG* m) {
  if (GetCapture() != hwnd || !IsWindow(hwnd)) return LoopMessage::kEnded;
  // The quit message is only peeked at, so it stays queued for the outer message loop to find.
  if (PeekMessageA(m, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE)) return LoopMessage::kEnded;
  if (g_displayHooks) {
    if (GetMessageA(m, nullptr, 0, 0)) return LoopMessage::kGot;
    // GetMessageA has taken WM_QUIT off the queue here, so it is posted again with its exit code
    // for the outer loop.
    PostQuitMessage(static_cast<int>(m->wParam));
    return LoopMessage::kEnded;
  }
  return PeekMessageA(m, nullptr, 0, 0, PM_REMOVE) ? LoopMessage::kGot : LoopMessage::kEmpty;
}

// Takes the capture and pumps messages until the button is released, Esc is pressed, the capture
// is lost or a quit arrives. Mouse and key messages are consumed here, while others, such as paint
// and timer messages, are dispatched so windows stay alive during the drag.
DragEnd RunDragLoop(HWND hwnd, const std::function<void(POINT)>& moved) {
  if (!IsWindow(hwnd)) return DragEnd::kCancelled;
  SetCapture(hwnd);
  DragEnd end = DragEnd::kCancelled;
  for (;;) {
    MSG m{};
    const LoopMessage got = NextLoopMessage(hwnd, &m);
    // Without a display no further input will come by waiting, so an empty queue ends the drag as
    // a release at the last point reported.
    if (got == LoopMessage::kEmpty) end = DragEnd::kReleased;
    if (got != LoopMessage::kGot) break;
    if (IsMouseMessage(m.message)) {
      if (m.message == WM_MOUSEWHEEL) continue;
      POINT p = m.pt;  // where it was when posted, not from where the window is now
      bool release = m.message == WM_LBUTTONUP || m.message == WM_NCLBUTTONUP;
      // The release point is reported too, so the callback sees the final position even without a
      // preceding move.
      if (release || m.message == WM_MOUSEMOVE || m.message == WM_NCMOUSEMOVE) moved(p);
      if (release) {
        end = DragEnd::kReleased;
        break;
      }
      continue;
    }
    if (IsKeyMessage(m.message)) {
      if (m.message == WM_KEYDOWN && m.wParam == static_cast<WPARAM>(VK_ESCAPE)) break;
      continue;
    }
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  // The callback may have destroyed the window or moved the capture, which turns a release into a
  // cancel.
  if (end == DragEnd::kReleased && (GetCapture() != hwnd || !IsWindow(hwnd))) end = DragEnd::kCancelled;
  if (GetCapture() == hwnd) ReleaseCapture();
  return end;
}

}  // namespace platform

HWND GetCapture() { return platform::g_capture; }

HWND SetCapture(HWND hwnd) {
  HWND old = platform::g_capture;
  if (!IsWindow(hwnd) || hwnd == old) return old;
  platform::g_capture = hwnd;
  if (old && IsWindow(old)) SendMessageA(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  // The old holder's handler may have changed the capture again; that nested call has then told
  // the display, and reporting hwnd now would be out of date.
  if (platform::g_capture == hwnd) platform::TellDisplay(hwnd);
  return old;
}

BOOL ReleaseCapture() {
  HWND old = std::exchange(platform::g_capture, nullptr);
  if (!old) return TRUE;
  platform::TellDisplay(nullptr);
  if (IsWindow(old)) SendMessageA(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

BOOL TrackMouseEvent(TRACKMOUSEEVENT* track) {
  // A structure smaller than expected is refused before its other fields are read.
  if (!track || track->cbSize < sizeof(TRACKMOUSEEVENT)) return FALSE;
  if (track->dwFlags & TME_CANCEL) {
    if ((track->dwFlags & TME_LEAVE) && track->hwndTrack == platform::g_leaveTracked) platform::g_leaveTracked = nullptr;
    return TRUE;
  }
  if (!(track->dwFlags & TME_LEAVE)) return TRUE;
  if (!IsWindow(track->hwndTrack)) return FALSE;
  // Only one window is tracked at a time, so the earlier one gets its leave message before being
  // replaced.
  if (platform::g_leaveTracked && platform::g_leaveTracked != track->hwndTrack) platform::PointerLeftWindows();
  platform::g_leaveTracked = track->hwndTrack;
  return TRUE;
}
