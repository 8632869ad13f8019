// EventWait: the X host's one blocking call, the deadline wait both hosts share
// (DeadlineWait.h) on the X connection: it sleeps until the show's deadline and
// hands whatever arrived to its sink: X events as a batch, the end signals
// (SIGTERM, SIGINT, SIGHUP) as one call, and output that waits for room on the
// connection (a stalled server) the moment it has some. Nothing spins, and once
// the show waits no work runs in a signal handler.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>

#include "platform/posix/DeadlineWait.h"
#include "saver/Clock.h"

namespace qs {

// Where a batch of X events is read from: only those XCB has already read (they
// came in with a reply), or the socket as well.
enum class EventSource { Queued, Socket };

// What the wait hands its events to.
class EventSink {
 public:
  virtual ~EventSink() = default;
  // Runs the handlers of every pending event from the source; true when any of
  // them gave the show something to act on (input, a stop, a change of the
  // displays), so that the wait returns to it.
  virtual bool Dispatch(EventSource source) = 0;
  // One or more end signals arrived.
  virtual void Signalled() = 0;
  // Whether output waits for room on the connection, and the connection has room.
  virtual bool Backlog() = 0;
  virtual void Writable() = 0;
};

class EventWait {
 public:
  // Takes the end signals (EndSignals.h): until the first wait each ends the
  // process at once, from then on they are held and read here. Ignores SIGPIPE,
  // so that a write to a connection the server closed does not kill the process
  // before it can say so. Throws StartFailure when it cannot.
  EventWait() = default;
  EventWait(const EventWait&) = delete;
  EventWait& operator=(const EventWait&) = delete;

  // The connection whose events the wait dispatches.
  void Watch(xcb_connection_t* c) { c_ = c; }

  // Dispatches what is pending, then waits for more until deadlineNs on the
  // clock; returns after the first batch the show has to act on, or at the
  // deadline.
  void Until(std::int64_t deadlineNs, Clock& clock, EventSink& sink);

 private:
  xcb_connection_t* c_ = nullptr;
  DeadlineWait wait_;
};

}  // namespace qs
