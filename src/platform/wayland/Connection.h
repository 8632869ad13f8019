// Connection: the saver's connection to the compositor, and the one wait on it.
//
// The wait is the one both hosts share (DeadlineWait.h): ppoll on the display's
// descriptor and the end signals' until a deadline; the display is read only
// when it has data (prepare_read, read_events, dispatch_pending), so events a
// request's reply brought in are dispatched without touching the socket. What
// is sent goes out as far as the socket takes it; while the compositor reads
// nothing (a stopped one) the rest waits, and Backlogged tells the saver to send
// no more, so no request is lost in a full buffer and no end waits on it. A
// connection that fails ends the process with one line and status 1.
#pragma once

#include <cstdint>

#include "platform/posix/DeadlineWait.h"
#include "saver/Clock.h"

struct wl_display;

namespace qs {

class Connection {
 public:
  // Takes the connection over; it is closed with this object.
  Connection(wl_display* display, DeadlineWait& wait) : display_(display), wait_(wait) {}
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  [[nodiscard]] wl_display* Display() const { return display_; }

  // What one pump brought: the events dispatched, and whether end signals came
  // (they have been read).
  struct Batch {
    int events = 0;
    bool signalled = false;
  };
  // Dispatches what is queued; else waits until deadlineNs on `clock` for the
  // display or an end signal, and dispatches what came. Nothing at the deadline.
  Batch Pump(std::int64_t deadlineNs, Clock& clock);
  // Waits for the compositor's answer to a sync, dispatching whatever comes
  // first; false when none came by the deadline.
  bool RoundTrip(std::int64_t deadlineNs, Clock& clock);

  // Sends what is queued, as far as the socket takes it; a backlog is what it
  // did not take.
  void SendOut();
  // The compositor has not read all that was sent.
  [[nodiscard]] bool Backlogged() const { return backlog_; }

  [[noreturn]] void Lost() const;

 private:
  int Dispatched(int n) const;

  wl_display* display_;
  DeadlineWait& wait_;
  bool backlog_ = false;
};

}  // namespace qs
