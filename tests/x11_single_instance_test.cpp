// The single-instance claim: its name, who it keeps out and who not, that a
// crashed holder never blocks, and that of several started together exactly one
// wins.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/SingleInstance.h"
#include "platform/x11/X11Saver.h"

namespace qs {
namespace {

using Claim = SingleInstance::Claim;

// A name no other test run uses (taken before any fork: it carries the pid).
std::string TestName(const std::string& display) {
  return InstanceName(::getuid(), display + "-test-" + std::to_string(::getpid()));
}

class Environment {
 public:
  Environment() : display_(Get("DISPLAY")), wayland_(Get("WAYLAND_DISPLAY")) {}
  ~Environment() {
    Set("DISPLAY", display_);
    Set("WAYLAND_DISPLAY", wayland_);
  }
  static void Set(const char* name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }

 private:
  static std::optional<std::string> Get(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  }
  std::optional<std::string> display_, wayland_;
};

TEST(SingleInstance, NameCarriesTheUserAndTheDisplay) {
  EXPECT_EQ(InstanceName(1000, ":1"), "queuesaver-1000-:1");
  EXPECT_EQ(InstanceName(0, ""), "queuesaver-0-");

  struct Case {
    std::optional<std::string> display, wayland;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {":0", std::nullopt, ":0"},
      {":0.1", std::nullopt, ":0"},  // the screen number names no other display
      {":13", std::nullopt, ":13"},
      {":13.0", std::nullopt, ":13"},
      {"unix:13", std::nullopt, ":13"},  // the local socket, as an empty host
      {"unix:13.0", std::nullopt, ":13"},
      {"unix/:13", std::nullopt, ":13"},
      {"localhost:10.0", "wayland-0", "localhost:10"},  // TCP: often a forwarded display, not :10
      {std::nullopt, "wayland-0", "wayland-0"},
      {"", "wayland-1", "wayland-1"},
      {std::nullopt, std::nullopt, ""},
  };
  Environment saved;
  for (const Case& c : cases) {
    Environment::Set("DISPLAY", c.display);
    Environment::Set("WAYLAND_DISPLAY", c.wayland);
    EXPECT_EQ(CurrentDisplayName(), c.expected) << c.display.value_or("(unset)");
  }
}

TEST(SingleInstance, KeepsOutOnlyTheSameUserOnTheSameDisplay) {
  SingleInstance first, second, otherDisplay, otherUser;
  ASSERT_EQ(first.Acquire(TestName(":7")), Claim::Held);
  EXPECT_EQ(second.Acquire(TestName(":7")), Claim::HeldElsewhere);
  EXPECT_EQ(otherDisplay.Acquire(TestName(":8")), Claim::Held);
  EXPECT_EQ(otherUser.Acquire(InstanceName(::getuid() + 1, ":7-test-" + std::to_string(::getpid()))), Claim::Held);

  first.Release();  // the holder ends: the name is free again at once
  EXPECT_EQ(second.Acquire(TestName(":7")), Claim::Held);
}

TEST(SingleInstance, AKilledHolderNeverBlocks) {
  const std::string name = TestName(":crash");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    SingleInstance held;
    const char ok = held.Acquire(name) == Claim::Held ? '1' : '0';
    (void)!::write(ready[1], &ok, 1);
    ::pause();  // killed here, without any clean-up
    ::_exit(0);
  }
  char ok = 0;
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  EXPECT_EQ(ok, '1');
  SingleInstance mine;
  EXPECT_EQ(mine.Acquire(name), Claim::HeldElsewhere);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_EQ(mine.Acquire(name), Claim::Held);
  ::close(ready[0]);
  ::close(ready[1]);
}

// The claim lives as long as some process holds its socket: a program that
// execs another keeps it only when it hands it over first.
TEST(SingleInstance, AHandedOverClaimOutlivesExecAndOnlyThen) {
  for (const bool handOver : {true, false}) {
    SCOPED_TRACE(handOver ? "handed over" : "not handed over");
    const std::string name = TestName(handOver ? ":exec-handed" : ":exec-kept");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      static SingleInstance held;
      if (held.Acquire(name) != Claim::Held || (handOver && !held.HandOver(40))) ::_exit(3);
      // The program after the exec says it runs: by then the exec has closed
      // every close-on-exec descriptor (the end of the pipe closing would tell
      // the parent too early: those descriptors close one by one).
      if (::dup2(ready[1], 50) < 0) ::_exit(3);
      ::execl("/bin/sh", "sh", "-c", "echo >/dev/fd/50 && exec sleep 30", static_cast<char*>(nullptr));
      ::_exit(3);
    }
    ::close(ready[1]);
    char c = 0;
    EXPECT_EQ(::read(ready[0], &c, 1), 1);  // the child has exec'd and runs the new program
    ::close(ready[0]);
    SingleInstance mine;
    EXPECT_EQ(mine.Acquire(name), handOver ? Claim::HeldElsewhere : Claim::Held);
    mine.Release();
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(mine.Acquire(name), Claim::Held);
  }
}

TEST(SingleInstance, AdoptsOnlyASocketHoldingItsOwnName) {
  const std::string name = TestName(":adopt");
  SingleInstance first;
  ASSERT_EQ(first.Acquire(name), Claim::Held);
  ASSERT_TRUE(first.HandOver(41));
  EXPECT_FALSE(first.Held());
  EXPECT_FALSE(first.HandOver(42));  // nothing left to hand over

  SingleInstance wrongName;
  EXPECT_FALSE(wrongName.Adopt(41, TestName(":other")));
  EXPECT_FALSE(wrongName.Held());
  EXPECT_EQ(::fcntl(41, F_GETFD), 0);  // left alone: still open, still inheritable
  int pipe_[2];
  ASSERT_EQ(::pipe(pipe_), 0);
  EXPECT_FALSE(wrongName.Adopt(pipe_[0], name));
  EXPECT_FALSE(wrongName.Adopt(-1, name));
  ::close(pipe_[0]);
  ::close(pipe_[1]);

  SingleInstance adopted;
  ASSERT_TRUE(adopted.Adopt(41, name));
  EXPECT_EQ(::fcntl(41, F_GETFD), FD_CLOEXEC);
  SingleInstance other;
  EXPECT_EQ(other.Acquire(name), Claim::HeldElsewhere);
  adopted.Release();
  EXPECT_EQ(::fcntl(41, F_GETFD), -1);  // closed with the claim
  EXPECT_EQ(other.Acquire(name), Claim::Held);
}

TEST(SingleInstance, OfSeveralStartedTogetherExactlyOneWins) {
  constexpr int kRacers = 8;
  const std::string name = TestName(":race");
  int go[2], tried[2], done[2];
  ASSERT_EQ(::pipe(go), 0);
  ASSERT_EQ(::pipe(tried), 0);
  ASSERT_EQ(::pipe(done), 0);
  std::vector<pid_t> racers;
  for (int i = 0; i < kRacers; ++i) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      char c = 0;
      if (::read(go[0], &c, 1) != 1) ::_exit(3);
      SingleInstance claim;
      const Claim result = claim.Acquire(name);
      if (::write(tried[1], &c, 1) != 1) ::_exit(3);
      if (::read(done[0], &c, 1) != 1) ::_exit(3);  // hold the claim until all have tried
      ::_exit(result == Claim::Held ? 0 : result == Claim::HeldElsewhere ? 1 : 2);
    }
    racers.push_back(pid);
  }
  const std::string bytes(kRacers, 'x');
  ASSERT_EQ(::write(go[1], bytes.data(), bytes.size()), kRacers);
  for (int i = 0; i < kRacers; ++i) {
    char c = 0;
    ASSERT_EQ(::read(tried[0], &c, 1), 1);
  }
  ASSERT_EQ(::write(done[1], bytes.data(), bytes.size()), kRacers);
  int winners = 0, losers = 0;
  for (const pid_t pid : racers) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    winners += WEXITSTATUS(status) == 0;
    losers += WEXITSTATUS(status) == 1;
  }
  EXPECT_EQ(winners, 1);
  EXPECT_EQ(losers, kRacers - 1);
  for (int fd : {go[0], go[1], tried[0], tried[1], done[0], done[1]}) ::close(fd);
}

}  // namespace
}  // namespace qs
