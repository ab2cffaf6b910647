// Bringing what windows drew to the screen, for the message loop.
#pragma once

namespace platform {

// Set by a display backend while it is connected (null otherwise): what
// windows drew since it last looked reaches the screen now. GetMessageA calls
// it before it hands out a message, so a loop kept busy by queued messages
// still shows what each one drew (the display otherwise shows it before it
// waits for input).
extern void (*g_presentDrawn)();

}  // namespace platform
