#include "platform/wayland/Connection.h"

#include <poll.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qs {

namespace {

void SyncDone(void* data, wl_callback*, std::uint32_t) { *static_cast<bool*>(data) = true; }
const wl_callback_listener kSyncListener = {.done = &SyncDone};

}  // namespace

Connection::~Connection() { wl_display_disconnect(display_); }

Connection::Batch Connection::Pump(std::int64_t deadlineNs, Clock& clock) {
  Batch batch;
  if ((batch.events = Dispatched(wl_display_dispatch_pending(display_))) > 0) return batch;
  for (;;) {
    while (wl_display_prepare_read(display_) != 0)
      if ((batch.events = Dispatched(wl_display_dispatch_pending(display_))) > 0) return batch;
    // With a backlog, room on the socket is waited for too: what waits then goes at once.
    SendOut();
    const short events = backlog_ ? POLLIN | POLLOUT : POLLIN;
    const auto woken = wait_.Until(wl_display_get_fd(display_), events, deadlineNs, clock);
    if (woken && (woken->display & ~POLLOUT) != 0) {
      if (wl_display_read_events(display_) < 0) Lost();
    } else {
      wl_display_cancel_read(display_);
    }
    if (!woken) return batch;
    batch.signalled = woken->signalled;
    batch.events = Dispatched(wl_display_dispatch_pending(display_));
    if (batch.events > 0 || batch.signalled) return batch;
  }
}

bool Connection::RoundTrip(std::int64_t deadlineNs, Clock& clock) {
  bool done = false;
  wl_callback* sync = wl_display_sync(display_);
  wl_callback_add_listener(sync, &kSyncListener, &done);
  while (!done) {
    const Batch batch = Pump(deadlineNs, clock);
    if (batch.events == 0 && !batch.signalled) break;
  }
  wl_callback_destroy(sync);
  return done;
}

void Connection::SendOut() {
  const bool sent = wl_display_flush(display_) >= 0;
  if (!sent && errno != EAGAIN) Lost();
  backlog_ = !sent;
}

void Connection::Lost() const {
  const int error = wl_display_get_error(display_);
  std::fprintf(stderr, "queuesaver: lost the connection to the Wayland compositor (%s)\n",
               std::strerror(error != 0 ? error : EPIPE));
  std::fflush(nullptr);
  std::_Exit(1);
}

int Connection::Dispatched(int n) const {
  if (n < 0) Lost();
  return n;
}

}  // namespace qs
