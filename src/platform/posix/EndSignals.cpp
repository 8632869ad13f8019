// The end signals: a handler that ends the process during the start, then held
// and read from a signalfd.
#include "platform/posix/EndSignals.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qs {

namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

sigset_t EndSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int s : kEndSignals) sigaddset(&set, s);
  return set;
}

// _exit only: safe in a handler, and nothing of the start needs undoing.
void EndNow(int) { ::_exit(0); }

}  // namespace

int OpenEndSignals(std::string& error) {
  const sigset_t set = EndSet();
  const int fd = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  if (fd < 0) {
    error = std::string("signalfd: ") + std::strerror(errno);
    return -1;
  }
  struct sigaction end {};
  end.sa_handler = EndNow;
  sigemptyset(&end.sa_mask);
  for (const int s : kEndSignals) {
    if (::sigaction(s, &end, nullptr) != 0) {
      ::close(fd);
      error = "cannot take the end signals";
      return -1;
    }
  }
  ::signal(SIGPIPE, SIG_IGN);
  return fd;
}

void HoldEndSignals() {
  // The mask is the process's (one thread), so once is enough.
  static bool held = false;
  if (held) return;
  const sigset_t set = EndSet();
  ::sigprocmask(SIG_BLOCK, &set, nullptr);
  held = true;
}

bool TakeEndSignals(int fd) {
  signalfd_siginfo info{};
  bool any = false;
  while (::read(fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) any = true;
  return any;
}

EndSignalsEndAtOnce::EndSignalsEndAtOnce() {
  const sigset_t set = EndSet();
  ::sigprocmask(SIG_UNBLOCK, &set, &before_);
}

EndSignalsEndAtOnce::~EndSignalsEndAtOnce() { ::sigprocmask(SIG_SETMASK, &before_, nullptr); }

EndSignalsDeferred::EndSignalsDeferred() {
  const sigset_t set = EndSet();
  ::sigprocmask(SIG_BLOCK, &set, &before_);
}

EndSignalsDeferred::~EndSignalsDeferred() { ::sigprocmask(SIG_SETMASK, &before_, nullptr); }

}  // namespace qs
