#include "platform/core/termination.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

constexpr int kWatched[] = {SIGTERM, SIGHUP, SIGINT};

volatile sig_atomic_t g_signal = 0;
int g_wake[2] = {-1, -1};

// Only async-signal-safe calls here.
void OnTerminationSignal(int signal) {
  if (g_signal != 0) {
    // Asked again while the first request is still being carried out (or the
    // program does not get round to it): end now.
    struct sigaction plain{};
    plain.sa_handler = SIG_DFL;
    sigaction(signal, &plain, nullptr);
    raise(signal);
    return;
  }
  g_signal = signal;
  const int saved = errno;
  const char byte = 1;
  if (g_wake[1] >= 0) (void)!write(g_wake[1], &byte, 1);
  errno = saved;
}

}  // namespace

void WatchTerminationSignals() {
  if (g_wake[0] >= 0) return;
  if (pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    g_wake[0] = g_wake[1] = -1;
    return;
  }
  struct sigaction action{};
  action.sa_handler = &OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  for (int s : kWatched) sigaddset(&action.sa_mask, s);
  action.sa_flags = SA_RESTART;
  for (int s : kWatched) {
    // A signal the program was started to ignore (nohup) stays ignored.
    struct sigaction before{};
    if (sigaction(s, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(s, &action, nullptr);
  }
}

int TerminationSignal() { return g_signal; }

int TerminationWakeFd() { return g_wake[0]; }

void EndByTerminationSignal() {
  const int signal = g_signal ? static_cast<int>(g_signal) : SIGTERM;
  std::fflush(nullptr);
  struct sigaction plain{};
  plain.sa_handler = SIG_DFL;
  sigaction(signal, &plain, nullptr);
  sigset_t only{};
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  std::_Exit(128 + signal);
}

void ForgetTerminationSignalForTesting() {
  g_signal = 0;
  char buffer[16];
  if (g_wake[0] >= 0)
    while (read(g_wake[0], buffer, sizeof buffer) > 0) {
    }
}

}  // namespace platform
