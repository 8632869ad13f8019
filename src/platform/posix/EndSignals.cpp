// The end signals held and read from a signalfd.
#include "platform/posix/EndSignals.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qs {

int HoldEndSignals(std::string& error) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
  if (::sigprocmask(SIG_BLOCK, &set, nullptr) != 0) {
    error = "cannot hold the end signals";
    return -1;
  }
  const int fd = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  if (fd < 0) {
    error = std::string("signalfd: ") + std::strerror(errno);
    return -1;
  }
  ::signal(SIGPIPE, SIG_IGN);
  return fd;
}

bool TakeEndSignals(int fd) {
  signalfd_siginfo info{};
  bool any = false;
  while (::read(fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) any = true;
  return any;
}

}  // namespace qs
