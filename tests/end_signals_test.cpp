// The end signals: whatever ends the process, its parent sees the signal that
// ended it (during the start, and after the end sequence once they are held),
// and an end without one is the status asked for. Each case runs in a child.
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

}  // namespace
}  // namespace qs
