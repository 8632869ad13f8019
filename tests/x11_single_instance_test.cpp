// The single-instance claim: its name, who it keeps out and who not (another
// user's holder of the name included), that a crashed holder never blocks, that
// of several started together exactly one wins, and the hand-over across exec,
// in a private runtime directory and in the abstract namespace alike.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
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

// Sets an environment variable, or unsets it for none.
void SetEnvironment(const char* name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name, value->c_str(), 1);
  } else {
    ::unsetenv(name);
  }
}

TEST(SingleInstance, NameCarriesTheUserAndTheDisplay) {
  EXPECT_EQ(InstanceName(1000, ":1"), "queuesaver-1000-:1");
  EXPECT_EQ(InstanceName(0, ""), "queuesaver-0-");

  // The display part: one key for every spelling of a local display.
  const std::vector<std::pair<std::string, std::string>> keys = {
      {":0", ":0"},
      {":0.1", ":0"},  // the screen number names no other display
      {":13", ":13"},
      {":13.0", ":13"},
      {"unix:13", ":13"},  // the local socket, as an empty host
      {"unix:13.0", ":13"},
      {"unix/:13", ":13"},
      {"localhost:10.0", "localhost:10"},  // TCP: often a forwarded display, not :10
  };
  for (const auto& [display, key] : keys) EXPECT_EQ(DisplayKey(display), key) << display;
}

// Where the claim is held, for as long as this lives: a private runtime
// directory of its own (made 0700, as a session makes it) in XDG_RUNTIME_DIR, or
// none, so the claim is a socket in the abstract namespace. The children a test
// forks inherit the place.
class ClaimPlace {
 public:
  explicit ClaimPlace(bool runtimeDir) {
    if (runtimeDir) {
      char dir[] = "/tmp/qs-runtime-XXXXXX";
      if (::mkdtemp(dir) != nullptr) dir_ = dir;
      ::setenv("XDG_RUNTIME_DIR", dir, 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
  }
  ~ClaimPlace() {
    SetEnvironment("XDG_RUNTIME_DIR", saved_);
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  ClaimPlace(const ClaimPlace&) = delete;
  ClaimPlace& operator=(const ClaimPlace&) = delete;
  [[nodiscard]] const std::string& Dir() const { return dir_; }

 private:
  std::optional<std::string> saved_ =
      std::getenv("XDG_RUNTIME_DIR") ? std::optional<std::string>(std::getenv("XDG_RUNTIME_DIR")) : std::nullopt;
  std::string dir_;
};

// Each test of the claim's rules runs in both places.
class SingleInstanceIn : public ::testing::TestWithParam<bool> {
 protected:
  ClaimPlace place_{GetParam()};
};

INSTANTIATE_TEST_SUITE_P(Places, SingleInstanceIn, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& param) {
  return param.param ? "RuntimeDir" : "Abstract";
});

TEST_P(SingleInstanceIn, KeepsOutOnlyTheSameUserOnTheSameDisplay) {
  SingleInstance first, second, otherDisplay, otherUser;
  ASSERT_EQ(first.Acquire(TestName(":7")), Claim::Held);
  EXPECT_EQ(second.Acquire(TestName(":7")), Claim::HeldElsewhere);
  EXPECT_EQ(otherDisplay.Acquire(TestName(":8")), Claim::Held);
  EXPECT_EQ(otherUser.Acquire(InstanceName(::getuid() + 1, ":7-test-" + std::to_string(::getpid()))), Claim::Held);

  first.Release();  // the holder ends: the name is free again at once
  EXPECT_EQ(second.Acquire(TestName(":7")), Claim::Held);
}

// A child process that runs `hold` and then waits to be killed, without any
// clean-up; made once the child has run it, and killed and reaped with its end.
class Holder {
 public:
  explicit Holder(const std::function<bool()>& hold) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      const char ok = hold() ? '1' : '0';
      (void)!::write(ready[1], &ok, 1);
      for (;;) ::pause();
    }
    char ok = 0;
    held_ = pid_ > 0 && ::read(ready[0], &ok, 1) == 1 && ok == '1';
    ::close(ready[0]);
    ::close(ready[1]);
  }
  ~Holder() { Kill(); }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;
  // Whether the child holds what it was to hold.
  [[nodiscard]] bool Held() const { return held_; }
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  bool held_ = false;
};

TEST_P(SingleInstanceIn, AKilledHolderNeverBlocks) {
  const std::string name = TestName(":crash");
  Holder holder([&name] {
    static SingleInstance held;
    return held.Acquire(name) == Claim::Held;
  });
  ASSERT_TRUE(holder.Held());
  SingleInstance mine;
  EXPECT_EQ(mine.Acquire(name), Claim::HeldElsewhere);
  holder.Kill();
  EXPECT_EQ(mine.Acquire(name), Claim::Held);
}

// The claim lives as long as some process holds it: a program that execs
// another keeps it only when it hands it over first, onto another descriptor or
// onto the one the claim already sits on.
TEST_P(SingleInstanceIn, AHandedOverClaimOutlivesExecAndOnlyThen) {
  enum class HandOver { None, OtherDescriptor, ItsOwnDescriptor };
  for (const HandOver handOver : {HandOver::None, HandOver::OtherDescriptor, HandOver::ItsOwnDescriptor}) {
    const char* what = handOver == HandOver::None              ? "not handed over"
                       : handOver == HandOver::OtherDescriptor ? "handed over onto descriptor 40"
                                                               : "handed over onto its own descriptor";
    SCOPED_TRACE(what);
    const std::string name = TestName(":exec-" + std::to_string(static_cast<int>(handOver)));
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      // The descriptor the claim will sit on: the lowest free one, as the
      // program's own claim sits on the descriptor it is handed over on.
      const int lowest = ::dup(0);
      ::close(lowest);
      static SingleInstance held;
      if (held.Acquire(name) != Claim::Held) ::_exit(3);
      if (handOver == HandOver::ItsOwnDescriptor && (::fcntl(lowest, F_GETFD) != FD_CLOEXEC || !held.HandOver(lowest)))
        ::_exit(3);
      if (handOver == HandOver::OtherDescriptor && !held.HandOver(40)) ::_exit(3);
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
    EXPECT_EQ(mine.Acquire(name), handOver != HandOver::None ? Claim::HeldElsewhere : Claim::Held);
    mine.Release();
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(mine.Acquire(name), Claim::Held);
  }
}

TEST_P(SingleInstanceIn, AdoptsOnlyAClaimOfItsOwnName) {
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

TEST_P(SingleInstanceIn, OfSeveralStartedTogetherExactlyOneWins) {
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

// With a private runtime directory the claim is a file there that only its user
// can open; a directory others may write to is no place for it.
TEST(SingleInstance, LivesInTheRuntimeDirOnlyWhenItIsPrivate) {
  const ClaimPlace place(true);
  const std::string& runtimeDir = place.Dir();
  ASSERT_FALSE(runtimeDir.empty());
  const std::string name = TestName(":file");
  SingleInstance held;
  ASSERT_EQ(held.Acquire(name), Claim::Held);
  struct stat file {};
  ASSERT_EQ(::stat((runtimeDir + "/" + name).c_str(), &file), 0);
  EXPECT_TRUE(S_ISREG(file.st_mode));
  EXPECT_EQ(file.st_mode & 0777, 0600u);
  // A name with a slash (a compositor's socket path) is one file, not a path.
  const std::string slashed = TestName(":/run/user/wayland-0%");
  SingleInstance slash;
  ASSERT_EQ(slash.Acquire(slashed), Claim::Held);
  EXPECT_TRUE(std::filesystem::exists(runtimeDir + "/" + TestName(":%2Frun%2Fuser%2Fwayland-0%25")));
  held.Release();
  slash.Release();

  // Writable by others: the abstract name instead, the same one as with no
  // runtime directory at all.
  ASSERT_EQ(::chmod(runtimeDir.c_str(), 0777), 0);
  SingleInstance shared;
  ASSERT_EQ(shared.Acquire(name), Claim::Held);
  ::unsetenv("XDG_RUNTIME_DIR");
  SingleInstance none;
  EXPECT_EQ(none.Acquire(name), Claim::HeldElsewhere);
}

// Any user can bind any abstract name: one held by another user, or by a
// socket that never listens, so that its holder cannot be told, does not keep
// the program from running (it runs unguarded).
TEST(SingleInstance, ANameHeldByAnotherUserIsNotAnInstanceOfOurs) {
  const ClaimPlace place(false);
  const std::string name = TestName(":foreign");
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path + 1, name.data(), name.size());
  const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());

  // A socket of our own, bound and never listening.
  const int silent = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(::bind(silent, reinterpret_cast<const sockaddr*>(&address), size), 0);
  SingleInstance mine;
  EXPECT_EQ(mine.Acquire(name), Claim::Unavailable);
  ::close(silent);
  EXPECT_EQ(mine.Acquire(name), Claim::Held);
  mine.Release();

  if (::geteuid() != 0) GTEST_SKIP() << "another user's holder needs root to become that user";
  // Nobody (65534) binds our name first and listens, as our own claim does.
  Holder nobody([&address, size] {
    if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    return ::bind(fd, reinterpret_cast<const sockaddr*>(&address), size) == 0 && ::listen(fd, 8) == 0;
  });
  ASSERT_TRUE(nobody.Held());
  EXPECT_EQ(mine.Acquire(name), Claim::Unavailable);
  nobody.Kill();
  EXPECT_EQ(mine.Acquire(name), Claim::Held);
}

}  // namespace
}  // namespace qs
