// The end signals around a wait on the server and around the making of a
// resource: held, they wait on their descriptor; inside a wait that may never
// end they end the process at once, also one that came before it; and where a
// resource is being made they wait until it is done, even during the start.
// Each case runs in a child process of its own (the signal mask is the
// process's); a process the signal ended dies by it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/posix/EndSignals.h"

namespace qs {
namespace {

// The status a process the end signal ended leaves.
bool EndedBy(int status, int signal) { return WIFSIGNALED(status) && WTERMSIG(status) == signal; }

// The child went on past the signal: it says what it found, with status 7.
constexpr int kWentOn = 7;

int TakeSignals() {
  std::string error;
  const int fd = OpenEndSignals(error);
  if (fd < 0) {
    std::fprintf(stderr, "%s\n", error.c_str());
    std::_Exit(2);
  }
  return fd;
}

[[noreturn]] void WentOn(bool readFromDescriptor) {
  std::fprintf(stderr, "went on, %s\n", readFromDescriptor ? "read" : "unread");
  std::_Exit(kWentOn);
}

TEST(EndSignals, HeldSignalsWaitOnTheDescriptor) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    EXPECT_EXIT(
        {
          const int fd = TakeSignals();
          HoldEndSignals();
          ::raise(signal);
          WentOn(TakeEndSignals(fd));
        },
        ::testing::ExitedWithCode(kWentOn), "went on, read")
        << strsignal(signal);
  }
}

TEST(EndSignals, EndTheProcessAtOnceInsideAWaitThatMayNotEnd) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    EXPECT_EXIT(
        {
          TakeSignals();
          HoldEndSignals();
          const EndSignalsEndAtOnce wait;
          ::raise(signal);
          WentOn(false);
        },
        [signal](int status) { return EndedBy(status, signal); }, "")
        << strsignal(signal);
  }
}

TEST(EndSignals, OneHeldBeforeTheWaitEndsTheProcessAsItBegins) {
  EXPECT_EXIT(
      {
        TakeSignals();
        HoldEndSignals();
        ::raise(SIGTERM);
        const EndSignalsEndAtOnce wait;
        WentOn(false);
      },
      [](int status) { return EndedBy(status, SIGTERM); }, "");
}

TEST(EndSignals, AreHeldAgainAfterTheWait) {
  EXPECT_EXIT(
      {
        const int fd = TakeSignals();
        HoldEndSignals();
        { const EndSignalsEndAtOnce wait; }
        ::raise(SIGHUP);
        WentOn(TakeEndSignals(fd));
      },
      ::testing::ExitedWithCode(kWentOn), "went on, read");
}

TEST(EndSignals, WaitUntilAResourceIsMadeThenEndTheStart) {
  // During the start (not held) a signal ends the process at once, but not in
  // the middle of what must not be cut apart: that is finished first.
  EXPECT_EXIT(
      {
        TakeSignals();
        {
          const EndSignalsDeferred making;
          ::raise(SIGINT);
          std::fprintf(stderr, "made\n");
        }
        WentOn(false);
      },
      [](int status) { return EndedBy(status, SIGINT); }, "made");
}

TEST(EndSignals, HeldStayHeldAfterAResourceIsMade) {
  EXPECT_EXIT(
      {
        const int fd = TakeSignals();
        HoldEndSignals();
        {
          const EndSignalsDeferred making;
          ::raise(SIGTERM);
        }
        WentOn(TakeEndSignals(fd));
      },
      ::testing::ExitedWithCode(kWentOn), "went on, read");
}

}  // namespace
}  // namespace qs
