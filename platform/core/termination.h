// A request from outside to end the program: SIGTERM (the session ends, a
// service manager or `kill`), SIGHUP (the terminal it was started from goes
// away) or SIGINT (Ctrl+C there). Once watched, the first such signal is only
// noted: the display's wait wakes and the message loops end as they do when
// the display goes away, so the program keeps its unsaved work before it
// ends. A second signal ends the program at once, as it would unwatched.
#pragma once

namespace platform {

// Starts watching the three signals (once; later calls do nothing).
void WatchTerminationSignals();

// The signal noted, 0 while none came.
int TerminationSignal();

// A descriptor that turns readable once a signal is noted, for waits that
// poll; -1 while the signals are not watched.
int TerminationWakeFd();

// Ends the process as the noted signal would have ended it unwatched (so the
// parent sees the signal). Standard output and error are flushed first.
[[noreturn]] void EndByTerminationSignal();

// Forgets a noted signal (the watch stays).
void ForgetTerminationSignalForTesting();

}  // namespace platform
