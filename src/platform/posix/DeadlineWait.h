// DeadlineWait: the savers' one blocking call, the same on X and on Wayland.
//
// It owns the end signals' descriptor (EndSignals.h): until Hold each end
// signal ends the process at once with status 0, so a start that waits (for a
// silent compositor, a stalled server) still ends on one; once the show waits,
// they are held and read here. Until sleeps in ppoll on the display's
// descriptor and that one until a deadline on the show's clock; a ppoll that a
// signal handler interrupted sleeps again for the time then left. Nothing
// spins, and no work runs in a signal handler once the signals are held.
#pragma once

#include <cstdint>
#include <optional>

#include "saver/Clock.h"

namespace qs {

class DeadlineWait {
 public:
  // What ended a wait before its deadline.
  struct Woken {
    short display = 0;       // the display descriptor's poll events, 0 when none
    bool signalled = false;  // end signals came (they have been read)
  };

  // Takes the end signals; throws StartFailure when it cannot.
  DeadlineWait();
  ~DeadlineWait();
  DeadlineWait(const DeadlineWait&) = delete;
  DeadlineWait& operator=(const DeadlineWait&) = delete;

  // From now on the end signals wait on the descriptor instead of ending the
  // process; the show calls it at every wait, only the first call does anything.
  static void Hold();

  // Sleeps until the display descriptor has one of `events`, an end signal
  // comes, or `clock` shows deadlineNs; nullopt at the deadline (also when it
  // has passed already). Throws std::runtime_error when ppoll fails otherwise.
  std::optional<Woken> Until(int display, short events, std::int64_t deadlineNs, Clock& clock);

 private:
  int signals_ = -1;
};

}  // namespace qs
