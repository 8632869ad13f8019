// The event wait: ppoll on the X connection and the end signals' descriptor.
#include "platform/x11/EventWait.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/posix/EndSignals.h"
#include "platform/x11/Requests.h"

namespace qs {

EventWait::EventWait() {
  std::string error;
  signals_ = OpenEndSignals(error);
  if (signals_ < 0) throw StartFailure(error);
}

EventWait::~EventWait() {
  if (signals_ >= 0) ::close(signals_);
}

// One wake-up per wait in the common case: events that came in with a reply
// are handled without touching the socket, and anything still in the socket
// makes ppoll return at once. Whoever sends requests flushes them; the wait
// writes nothing itself but what waits for room.
void EventWait::Until(std::int64_t deadlineNs, Clock& clock, EventSink& sink) {
  // From the show's first wait on, a signal stops it as input does.
  HoldEndSignals();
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
    if (ready > 0 && (fds[1].revents & POLLIN) != 0 && TakeEndSignals(signals_)) {
      sink.Signalled();
      any = true;
    }
    if (ready > 0 && (fds[0].revents & POLLOUT) != 0) sink.Writable();
    if (ready > 0 && (fds[0].revents & ~POLLOUT) != 0) any = sink.Dispatch(EventSource::Socket) || any;
    if (any) return;
  }
}

}  // namespace qs
