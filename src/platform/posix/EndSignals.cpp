// The end signals: a handler that ends the process by the signal during the
// start, then held and read from a signalfd, and the end by the signal taken.
#include "platform/posix/EndSignals.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qs {

namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The first end signal read from the descriptor; 0 until one is.
int taken = 0;

sigset_t EndSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int s : kEndSignals) sigaddset(&set, s);
  return set;
}

// Ends the process by `signal`'s default action. Only async-signal-safe calls:
// it runs in the handler as well.
[[noreturn]] void EndBySignal(int signal) {
  struct sigaction original {};
  original.sa_handler = SIG_DFL;
  sigemptyset(&original.sa_mask);
  ::sigaction(signal, &original, nullptr);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, signal);
  // Unblocked, the raised signal is delivered before raise returns.
  ::sigprocmask(SIG_UNBLOCK, &one, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);  // only if the signal could not end it
}

// During the start nothing needs undoing.
void EndNow(int signal) { EndBySignal(signal); }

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
  while (::read(fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    if (taken == 0) taken = static_cast<int>(info.ssi_signo);
    any = true;
  }
  return any;
}

int TakenEndSignal() { return taken; }

void EndProcess(int status) {
  std::fflush(nullptr);
  if (taken != 0) EndBySignal(taken);
  std::_Exit(status);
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
