#include <gtest/gtest.h>
#include <poll.h>

#include <csignal>
#include <cstdlib>

#include "platform/core/termination.h"

namespace {

// Each signal that asks the program to end is noted, not obeyed, and wakes
// a wait on the descriptor.
TEST(TerminationSignals, AreNotedAndWakeTheWait) {
  platform::WatchTerminationSignals();
  for (int s : {SIGTERM, SIGHUP, SIGINT}) {
    platform::ForgetTerminationSignalForTesting();
    ASSERT_EQ(platform::TerminationSignal(), 0);
    pollfd p{platform::TerminationWakeFd(), POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 0), 0);
    std::raise(s);
    EXPECT_EQ(platform::TerminationSignal(), s);
    EXPECT_EQ(poll(&p, 1, 0), 1) << s;
  }
  platform::ForgetTerminationSignalForTesting();
}

// A second signal ends the program at once, and the program's own end after
// the first one is seen by its parent as the signal.
TEST(TerminationSignalsDeathTest, EndTheProgramAsTheSignal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        platform::WatchTerminationSignals();
        platform::ForgetTerminationSignalForTesting();
        std::raise(SIGTERM);
        std::raise(SIGTERM);
        std::_Exit(0);
      },
      testing::KilledBySignal(SIGTERM), "");
  EXPECT_EXIT(
      {
        platform::WatchTerminationSignals();
        platform::ForgetTerminationSignalForTesting();
        std::raise(SIGHUP);
        platform::EndByTerminationSignal();
      },
      testing::KilledBySignal(SIGHUP), "");
}

}  // namespace
