// The event wait: ppoll on the X connection and the end signals' descriptor.
#include "platform/x11/EventWait.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/x11/Xcb.h"

namespace qs {

EventWait::EventWait() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
  if (::sigprocmask(SIG_BLOCK, &set, nullptr) != 0) throw StartFailure("cannot hold the end signals");
  signals_ = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  if (signals_ < 0) throw StartFailure(std::string("signalfd: ") + std::strerror(errno));
  ::signal(SIGPIPE, SIG_IGN);
}

EventWait::~EventWait() {
  if (signals_ >= 0) ::close(signals_);
}

// One wake-up per wait in the common case: events that came in with a reply
// are handled without touching the socket, and anything still in the socket
// makes ppoll return at once. Whoever sends requests flushes them; the wait
// writes nothing itself but what waits for room.
void EventWait::Until(std::int64_t deadlineNs, Clock& clock, EventSink& sink) {
  if (sink.Dispatch(EventSource::Queued)) return;
  for (;;) {
    const std::int64_t left = clock.RealNsUntil(deadlineNs);
    if (left <= 0) return;
    const short x = sink.Backlog() ? POLLIN | POLLOUT : POLLIN;
    pollfd fds[2] = {{xcb_get_file_descriptor(c_), x, 0}, {signals_, POLLIN, 0}};
    const timespec timeout{static_cast<time_t>(left / 1'000'000'000), static_cast<long>(left % 1'000'000'000)};
    const int ready = ::ppoll(fds, signals_ >= 0 ? 2 : 1, &timeout, nullptr);
    if (ready < 0 && errno != EINTR) throw std::runtime_error(std::string("ppoll: ") + std::strerror(errno));
    // ppoll's timeout runs on the steady clock and never ends early: the
    // deadline has come.
    if (ready == 0) return;
    bool any = false;
    if (ready > 0 && (fds[1].revents & POLLIN) != 0 && TakeSignals()) {
      sink.Signalled();
      any = true;
    }
    if (ready > 0 && (fds[0].revents & POLLOUT) != 0) sink.Writable();
    if (ready > 0 && (fds[0].revents & ~POLLOUT) != 0) any = sink.Dispatch(EventSource::Socket) || any;
    if (any) return;
  }
}

bool EventWait::TakeSignals() {
  signalfd_siginfo info{};
  bool any = false;
  while (::read(signals_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) any = true;
  return any;
}

}  // namespace qs
