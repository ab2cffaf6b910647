// The XIM client over xcb-imdkit: one input context for each top-level
// window that had the keyboard, in the over-the-spot style when the server
// offers it (the server draws the pre-edit where we say text goes).
#include "platform/display/input_method.h"

#include <xcb-imdkit/encoding.h>
#include <xcb-imdkit/imclient.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <list>
#include <vector>

namespace platform::display {

struct InputMethod::Impl {
  struct Context {
    xcb_xic_t ic = 0;  // 0 while the server has not made it yet
    bool asked = false;
    bool focused = false;
    bool spotSent = false;
    xcb_point_t spot{0, 0};
  };
  // A request for an input context, until the server answers it (kept
  // while the library may still call back with it).
  struct Asking {
    Impl* impl;
    xcb_window_t window;
  };

  xcb_xim_t* im = nullptr;
  xcb_connection_t* conn = nullptr;
  Events events;
  bool ready = false;     // connected, and the input style chosen
  uint32_t style = 0;     // XIMPreedit... | XIMStatus...
  std::map<xcb_window_t, Context> contexts;
  std::list<Asking> asking;
  // Keys held while the server answers a change of the spot.
  bool waiting = false;
  std::deque<xcb_key_press_event_t> held;

  bool OverTheSpot() const { return style & XCB_IM_PreeditPosition; }

  xcb_window_t WindowOf(xcb_xic_t ic) const {
    for (const auto& [window, c] : contexts)
      if (c.ic == ic && ic) return window;
    return XCB_NONE;
  }

  void Ask(xcb_window_t window) {
    Context& c = contexts[window];
    if (!ready || c.asked) return;
    c.asked = true;
    Asking& a = asking.emplace_back(Asking{this, window});
    xcb_window_t w = window;
    bool sent;
    if (OverTheSpot()) {
      xcb_xim_nested_list preedit = xcb_xim_create_nested_list(im, XCB_XIM_XNSpotLocation, &c.spot, nullptr);
      sent = xcb_xim_create_ic(im, Created, &a, XCB_XIM_XNInputStyle, &style, XCB_XIM_XNClientWindow, &w,
                               XCB_XIM_XNFocusWindow, &w, XCB_XIM_XNPreeditAttributes, &preedit, nullptr);
      std::free(preedit.data);
      c.spotSent = sent;
    } else {
      sent = xcb_xim_create_ic(im, Created, &a, XCB_XIM_XNInputStyle, &style, XCB_XIM_XNClientWindow, &w,
                               XCB_XIM_XNFocusWindow, &w, nullptr);
    }
    if (!sent) {
      asking.pop_back();
      c.asked = false;
    }
  }

  void SendSpot(Context& c, int x, int y) {
    xcb_point_t spot{static_cast<int16_t>(x), static_cast<int16_t>(y)};
    if (!OverTheSpot() || (c.spotSent && spot.x == c.spot.x && spot.y == c.spot.y)) return;
    c.spot = spot;
    if (xcb_xim_support_extension(im, XCB_XIM_EXTENSION, XCB_XIM_EXT_MOVE)) {
      c.spotSent = xcb_xim_ext_move(im, c.ic, spot.x, spot.y);
      return;
    }
    // Without the extension the spot is an attribute of the context, set
    // with a request the server answers; keys wait for the answer (the
    // library does not pass on keys given to it meanwhile).
    xcb_xim_nested_list preedit = xcb_xim_create_nested_list(im, XCB_XIM_XNSpotLocation, &c.spot, nullptr);
    c.spotSent = xcb_xim_set_ic_values(im, c.ic, SpotSet, this, XCB_XIM_XNPreeditAttributes, &preedit, nullptr);
    std::free(preedit.data);
    waiting = c.spotSent;
  }

  // Keys go to the server in order: those held while it answered first.
  void Send(const xcb_key_press_event_t& key) {
    if (waiting) {
      held.push_back(key);
      return;
    }
    auto it = contexts.find(key.event);
    xcb_key_press_event_t copy = key;
    if (it != contexts.end() && it->second.ic && xcb_xim_forward_event(im, it->second.ic, &copy)) return;
    if (events.key) events.key(&key);  // the server cannot take it: typed as without one
  }

  void SendHeld() {
    waiting = false;
    std::deque<xcb_key_press_event_t> keys;
    keys.swap(held);
    for (const auto& key : keys) Send(key);
    xcb_flush(conn);
  }

  static void SpotSet(xcb_xim_t*, xcb_xic_t, void* data) { static_cast<Impl*>(data)->SendHeld(); }

  // The server made the context asked for (ic 0: it refused).
  static void Created(xcb_xim_t*, xcb_xic_t ic, void* data) {
    auto* a = static_cast<Asking*>(data);
    Impl* self = a->impl;
    xcb_window_t window = a->window;
    self->asking.remove_if([a](const Asking& x) { return &x == a; });
    auto it = self->contexts.find(window);
    if (it == self->contexts.end()) {
      // The window went away meanwhile.
      if (ic) xcb_xim_destroy_ic(self->im, ic, nullptr, nullptr);
      return;
    }
    it->second.ic = ic;
    if (!ic) return;
    if (it->second.focused) xcb_xim_set_ic_focus(self->im, ic);
  }

  // The styles the server offers: the over-the-spot pre-edit first, else
  // one where the server shows it as it likes.
  static void Styles(xcb_xim_t*, xcb_im_get_im_values_reply_fr_t* reply, void* data) {
    auto* self = static_cast<Impl*>(data);
    std::vector<uint32_t> offered;
    if (reply && reply->im_attribute_returned.size > 0) {
      const auto& attr = reply->im_attribute_returned.items[0];
      uint16_t n = 0;
      if (attr.value_length >= 4) std::memcpy(&n, attr.value, 2);
      for (uint16_t i = 0; i < n && 4u + 4u * (i + 1u) <= attr.value_length; ++i) {
        uint32_t s;
        std::memcpy(&s, attr.value + 4 + 4 * i, 4);
        offered.push_back(s);
      }
    }
    const uint32_t wanted[] = {XCB_IM_PreeditPosition | XCB_IM_StatusNothing,
                               XCB_IM_PreeditPosition | XCB_IM_StatusNone,
                               XCB_IM_PreeditNothing | XCB_IM_StatusNothing,
                               XCB_IM_PreeditNothing | XCB_IM_StatusNone,
                               XCB_IM_PreeditNone | XCB_IM_StatusNone};
    self->style = XCB_IM_PreeditNothing | XCB_IM_StatusNothing;
    for (uint32_t w : wanted)
      if (std::find(offered.begin(), offered.end(), w) != offered.end()) {
        self->style = w;
        break;
      }
    self->ready = true;
    // Windows that had the keyboard before the server was there.
    for (auto& [window, c] : self->contexts) self->Ask(window);
  }

  static void Opened(xcb_xim_t* im, void* data) {
    auto* self = static_cast<Impl*>(data);
    self->ready = false;
    for (auto& [window, c] : self->contexts) c = Context{0, false, c.focused, false, c.spot};
    if (!xcb_xim_get_im_values(im, Styles, self, XCB_XIM_XNQueryInputStyle, nullptr)) {
      self->style = XCB_IM_PreeditNothing | XCB_IM_StatusNothing;
      self->ready = true;
      for (auto& [window, c] : self->contexts) self->Ask(window);
    }
  }

  static void Forwarded(xcb_xim_t*, xcb_xic_t, xcb_key_press_event_t* event, void* data) {
    auto* self = static_cast<Impl*>(data);
    if (self->events.key) self->events.key(event);
  }

  static void Committed(xcb_xim_t* im, xcb_xic_t ic, uint32_t flag, char* str, uint32_t length, uint32_t* keysyms,
                        size_t count, void* data) {
    auto* self = static_cast<Impl*>(data);
    xcb_window_t window = self->WindowOf(ic);
    if (!window || !self->events.commit) return;
    std::string text;
    if ((flag & XCB_XIM_LOOKUP_CHARS) && str && length) {
      if (xcb_xim_get_encoding(im) == XCB_XIM_UTF8_STRING) {
        text.assign(str, length);
      } else {
        size_t n = 0;
        if (char* utf8 = xcb_compound_text_to_utf8(str, length, &n)) {
          text.assign(utf8, n);
          std::free(utf8);
        }
      }
    } else if ((flag & XCB_XIM_LOOKUP_KEYSYM) && keysyms) {
      for (size_t i = 0; i < count; ++i) {
        char buf[8] = {};
        if (xkb_keysym_to_utf8(keysyms[i], buf, sizeof buf) > 1 && static_cast<unsigned char>(buf[0]) >= 0x20)
          text += buf;
      }
    }
    if (!text.empty()) self->events.commit(window, text);
  }

  // The server went away: its contexts with it. Keys are ours until it is
  // back.
  static void Disconnected(xcb_xim_t*, void* data) {
    auto* self = static_cast<Impl*>(data);
    self->ready = false;
    self->waiting = false;
    std::deque<xcb_key_press_event_t> keys;
    keys.swap(self->held);
    for (const auto& key : keys)
      if (self->events.key) self->events.key(&key);
    for (auto& [window, c] : self->contexts) c = Context{0, false, c.focused, false, c.spot};
  }
};

std::unique_ptr<InputMethod> InputMethod::Open(xcb_connection_t* conn, int screen, Events events) {
  const char* modifiers = std::getenv("XMODIFIERS");
  const char* at = modifiers ? std::strstr(modifiers, "@im=") : nullptr;
  if (!at || !at[4] || at[4] == '@' || std::strncmp(at + 4, "none", 4) == 0) return nullptr;
  static bool compoundReady = (xcb_compound_text_init(), true);
  (void)compoundReady;
  auto impl = std::make_unique<Impl>();
  impl->im = xcb_xim_create(conn, screen, modifiers);
  impl->conn = conn;
  if (!impl->im) return nullptr;
  impl->events = std::move(events);
  xcb_xim_set_use_utf8_string(impl->im, true);
  xcb_xim_im_callback callbacks{};
  callbacks.forward_event = Impl::Forwarded;
  callbacks.commit_string = Impl::Committed;
  callbacks.disconnected = Impl::Disconnected;
  xcb_xim_set_im_callback(impl->im, &callbacks, impl.get());
  // The server is looked for now, and again whenever one starts.
  xcb_xim_open(impl->im, Impl::Opened, true, impl.get());
  return std::unique_ptr<InputMethod>(new InputMethod(std::move(impl)));
}

InputMethod::InputMethod(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

InputMethod::~InputMethod() {
  xcb_xim_close(impl_->im);
  xcb_xim_destroy(impl_->im);
}

bool InputMethod::Filter(xcb_generic_event_t* event) { return xcb_xim_filter_event(impl_->im, event); }

bool InputMethod::Forward(const xcb_key_press_event_t* event, int spotX, int spotY) {
  auto it = impl_->contexts.find(event->event);
  if (it == impl_->contexts.end() || !it->second.ic) {
    // A window that never had the keyboard (as xdotool may type into one).
    impl_->Ask(event->event);
    return false;
  }
  if ((event->response_type & 0x7F) == XCB_KEY_PRESS && !impl_->waiting) impl_->SendSpot(it->second, spotX, spotY);
  impl_->Send(*event);
  xcb_flush(impl_->conn);
  return true;
}

void InputMethod::Focus(xcb_window_t window, bool in) {
  Impl::Context& c = impl_->contexts[window];
  c.focused = in;
  if (c.ic) {
    if (in) xcb_xim_set_ic_focus(impl_->im, c.ic);
    else xcb_xim_unset_ic_focus(impl_->im, c.ic);
  } else if (in) {
    impl_->Ask(window);
  }
}

void InputMethod::Forget(xcb_window_t window) {
  auto it = impl_->contexts.find(window);
  if (it == impl_->contexts.end()) return;
  if (it->second.ic && impl_->ready) xcb_xim_destroy_ic(impl_->im, it->second.ic, nullptr, nullptr);
  impl_->contexts.erase(it);
}

bool InputMethod::Active(xcb_window_t window) const {
  auto it = impl_->contexts.find(window);
  return it != impl_->contexts.end() && it->second.ic;
}

}  // namespace platform::display
