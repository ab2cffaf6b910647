// The keyboard's state as a queued message carries it (platform_core's own).
//
// The keyboard now (the display's last event, or a test) is what
// GetAsyncKeyState answers; each key or mouse message posted records it, and
// GetKeyState answers the record of the message last taken from the queue,
// so keys typed ahead of a busy program are read with their own modifiers.
#pragma once

#include <bitset>

namespace platform {

struct KeyboardState {
  std::bitset<256> down;
  std::bitset<256> toggled;  // Caps, Num and Scroll Lock
};

// The keyboard now, for a message being posted.
const KeyboardState& AsyncKeyboardState();
// A message carrying this state was taken from the queue.
void TookKeyboardState(const KeyboardState& state);

}  // namespace platform
