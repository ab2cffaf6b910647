// Input methods of the X11 display (XIM): when XMODIFIERS names an input
// method server (@im=NAME), typed keys go to it first. It gives back the keys
// it does not want, and sends the text it made; its pre-edit is drawn by the
// server at the spot we give (over the spot: where the typed text goes).
#pragma once

#include <xcb/xcb.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace platform::display {

class InputMethod {
 public:
  struct Events {
    // A key the server gave back (or did not want): handled as if typed.
    std::function<void(const xcb_key_press_event_t*)> key;
    // Text the server made for a window (UTF-8).
    std::function<void(xcb_window_t, const std::string&)> commit;
  };

  // The server XMODIFIERS names, reached through conn; null when it names
  // none. The server may start later: until it is there, keys stay ours.
  static std::unique_ptr<InputMethod> Open(xcb_connection_t* conn, int screen, Events events);
  ~InputMethod();
  InputMethod(const InputMethod&) = delete;
  InputMethod& operator=(const InputMethod&) = delete;

  // True when the event was the input method's own talk (taken here).
  bool Filter(xcb_generic_event_t* event);
  // Sends a key of a window to the server, with the spot (pixels in the
  // window) where typed text goes now. False when the window has no input
  // context yet: the key is then the caller's.
  bool Forward(const xcb_key_press_event_t* event, int spotX, int spotY);
  // The keyboard came to a window or left it.
  void Focus(xcb_window_t window, bool in);
  // The window is going away.
  void Forget(xcb_window_t window);
  // Whether a window's keys go through the server now.
  bool Active(xcb_window_t window) const;

  struct Impl;

 private:
  explicit InputMethod(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::display
