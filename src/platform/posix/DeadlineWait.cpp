// The deadline wait: ppoll on a display's descriptor and the end signals'.
#include "platform/posix/DeadlineWait.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/posix/EndSignals.h"
#include "platform/posix/StartFailure.h"

namespace qs {

DeadlineWait::DeadlineWait() {
  std::string error;
  signals_ = OpenEndSignals(error);
  if (signals_ < 0) throw StartFailure(error);
}

DeadlineWait::~DeadlineWait() {
  if (signals_ >= 0) ::close(signals_);
}

void DeadlineWait::Hold() { HoldEndSignals(); }

std::optional<DeadlineWait::Woken> DeadlineWait::Until(int display, short events, std::int64_t deadlineNs,
                                                       Clock& clock) {
  for (;;) {
    const std::int64_t left = clock.RealNsUntil(deadlineNs);
    if (left <= 0) return std::nullopt;
    pollfd fds[2] = {{display, events, 0}, {signals_, POLLIN, 0}};
    const timespec timeout{static_cast<time_t>(left / 1'000'000'000), static_cast<long>(left % 1'000'000'000)};
    const int ready = ::ppoll(fds, 2, &timeout, nullptr);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) throw std::runtime_error(std::string("ppoll: ") + std::strerror(errno));
    // ppoll's timeout runs on the steady clock and never ends early: the
    // deadline has come.
    if (ready == 0) return std::nullopt;
    Woken woken;
    woken.display = fds[0].revents;
    woken.signalled = (fds[1].revents & POLLIN) != 0 && TakeEndSignals(signals_);
    if (woken.display != 0 || woken.signalled) return woken;
  }
}

}  // namespace qs
