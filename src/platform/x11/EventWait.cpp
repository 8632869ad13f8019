// The event wait: the deadline wait both hosts share, on the X connection.
#include "platform/x11/EventWait.h"

#include <poll.h>

#include "platform/x11/Requests.h"

namespace qs {

// One wake-up per wait in the common case: events that came in with a reply
// are handled without touching the socket, and anything still in the socket
// makes the wait return at once. Whoever sends requests flushes them; the wait
// writes nothing itself but what waits for room.
void EventWait::Until(std::int64_t deadlineNs, Clock& clock, EventSink& sink) {
  // From the show's first wait on, a signal stops it as input does.
  DeadlineWait::Hold();
  if (sink.Dispatch(EventSource::Queued)) return;
  for (;;) {
    const short x = sink.Backlog() ? POLLIN | POLLOUT : POLLIN;
    const auto woken = wait_.Until(xcb_get_file_descriptor(c_), x, deadlineNs, clock);
    if (!woken) return;  // the deadline has come
    bool any = false;
    if (woken->signalled) {
      sink.Signalled();
      any = true;
    }
    if ((woken->display & POLLOUT) != 0) sink.Writable();
    if ((woken->display & ~POLLOUT) != 0) any = sink.Dispatch(EventSource::Socket) || any;
    if (any) return;
  }
}

}  // namespace qs
