// The end signals: whatever ends the process, its parent sees the signal that
// ended it (during the start, and after the end sequence once they are held),
// and an end without one is the status asked for. Held, they wait on their
// descriptor; inside a wait on the server that may never end they end the
// process at once, also one that came before it; and where a resource is being
// made they wait until it is done, even during the start. Each case runs in a
// child (the signal mask is the process's).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/posix/EndSignals.h"

namespace qs {
namespace {

// How a child ends: `run` in a forked child, which must not return.
template <class Run>
int ChildStatus(Run run) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    run();
    ::_exit(99);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

int Open() {
  std::string error;
  const int fd = OpenEndSignals(error);
  if (fd < 0) ::_exit(98);
  return fd;
}

TEST(EndSignals, AHeldSignalEndsTheProcessByItselfAfterTheEndSequence) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    const int status = ChildStatus([signal] {
      const int fd = Open();
      HoldEndSignals();
      ::kill(::getpid(), signal);
      ::kill(::getpid(), SIGTERM);  // a second one changes nothing: the first counts
      if (!TakeEndSignals(fd) || TakenEndSignal() != signal) ::_exit(97);
      EndProcess(0);
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), signal);
  }
}

TEST(EndSignals, ASignalIgnoredByTheParentStillEndsTheProcessByIt) {
  // A shell starts background jobs with SIGINT ignored.
  const int status = ChildStatus([] {
    ::signal(SIGINT, SIG_IGN);
    const int fd = Open();
    HoldEndSignals();
    ::kill(::getpid(), SIGINT);
    TakeEndSignals(fd);
    EndProcess(0);
  });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGINT);
}

TEST(EndSignals, DuringTheStartASignalEndsTheProcessAtOnceByItself) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    const int status = ChildStatus([signal] {
      Open();
      ::kill(::getpid(), signal);
      ::_exit(96);  // not reached: the handler ends the process
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), signal);
  }
}

TEST(EndSignals, WithoutASignalTheEndIsTheStatusAskedFor) {
  for (const int asked : {0, 1}) {
    const int status = ChildStatus([asked] {
      const int fd = Open();
      HoldEndSignals();
      if (TakeEndSignals(fd) || TakenEndSignal() != 0) ::_exit(97);
      EndProcess(asked);
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), asked);
  }
}

// A child that went on past the signal ends with this status, plus one when the
// signal was read from the descriptor.
constexpr int kWentOn = 70;

[[noreturn]] void WentOn(bool read) { ::_exit(kWentOn + (read ? 1 : 0)); }

void ExpectEndedBy(int status, int signal) {
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), signal);
}

void ExpectWentOnAndRead(int status) {
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kWentOn + 1);
}

TEST(EndSignals, HeldSignalsWaitOnTheDescriptor) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    ExpectWentOnAndRead(ChildStatus([signal] {
      const int fd = Open();
      HoldEndSignals();
      ::raise(signal);
      WentOn(TakeEndSignals(fd));
    }));
  }
}

TEST(EndSignals, EndTheProcessAtOnceInsideAWaitThatMayNotEnd) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    ExpectEndedBy(ChildStatus([signal] {
                    Open();
                    HoldEndSignals();
                    const EndSignalsEndAtOnce wait;
                    ::raise(signal);
                    WentOn(false);
                  }),
                  signal);
  }
}

TEST(EndSignals, OneHeldBeforeTheWaitEndsTheProcessAsItBegins) {
  ExpectEndedBy(ChildStatus([] {
                  Open();
                  HoldEndSignals();
                  ::raise(SIGTERM);
                  const EndSignalsEndAtOnce wait;
                  WentOn(false);
                }),
                SIGTERM);
}

TEST(EndSignals, AreHeldAgainAfterTheWait) {
  ExpectWentOnAndRead(ChildStatus([] {
    const int fd = Open();
    HoldEndSignals();
    { const EndSignalsEndAtOnce wait; }
    ::raise(SIGHUP);
    WentOn(TakeEndSignals(fd));
  }));
}

TEST(EndSignals, WaitUntilAResourceIsMadeThenEndTheStart) {
  // During the start (not held) a signal ends the process at once, but not in
  // the middle of what must not be cut apart: that is finished first.
  int made[2];
  ASSERT_EQ(::pipe(made), 0);
  const int status = ChildStatus([&made] {
    Open();
    {
      const EndSignalsDeferred making;
      ::raise(SIGINT);
      if (::write(made[1], "m", 1) != 1) ::_exit(95);
    }
    WentOn(false);
  });
  ::close(made[1]);
  char byte = 0;
  EXPECT_EQ(::read(made[0], &byte, 1), 1) << "the resource was not made before the end";
  ::close(made[0]);
  ExpectEndedBy(status, SIGINT);
}

TEST(EndSignals, HeldStayHeldAfterAResourceIsMade) {
  ExpectWentOnAndRead(ChildStatus([] {
    const int fd = Open();
    HoldEndSignals();
    {
      const EndSignalsDeferred making;
      ::raise(SIGTERM);
    }
    WentOn(TakeEndSignals(fd));
  }));
}

}  // namespace
}  // namespace qs
