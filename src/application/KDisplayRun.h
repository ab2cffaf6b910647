// The program on a desktop display: whether a start opens its windows on the
// X server, and what happens when the server goes away under it.
#pragma once

#include <string>

class KRQVNotebookApp;
class RQVCommandLineInfo;

namespace display_run {

// A start runs as a batch (does what its command line asks, then ends) when
// it prints (/p, /pt), is started for embedding or automation, or has no
// display ($DISPLAY unset or empty). Otherwise the program connects and keeps
// its windows up until File/Exit or the main window is closed. When the
// display named cannot be reached the program says so and runs as a batch.
bool WantsDisplay(const RQVCommandLineInfo& command);
bool Open(const RQVCommandLineInfo& command);

// After the message loop: when the display went away, or a signal asked the
// program to end (SIGTERM, SIGHUP or SIGINT, watched from Open on), every
// modified notebook gets its auto-save copy, the user is told on standard
// error, and the program ends at once: with code 1 for the display, by the
// signal itself for a signal (the notebooks' own files are left as last
// saved). Returns when neither happened.
void EndIfDisplayLost(KRQVNotebookApp& app);

// Closes the connection (the windows stay as objects).
void Close();

}  // namespace display_run
