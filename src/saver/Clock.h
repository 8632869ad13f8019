// Clock: the show's monotonic time and the seed taken from the clock at start.
#pragma once

#include <cstdint>

namespace qs {

class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic time in nanoseconds.
  virtual std::int64_t NowNs() = 0;
  // The real time, in nanoseconds, until this clock shows deadlineNs: what a
  // host's wait sleeps. The same span on a clock that runs at real speed; a
  // test build's faster clock divides it.
  virtual std::int64_t RealNsUntil(std::int64_t deadlineNs) { return deadlineNs - NowNs(); }
  // A seed for the uniform generator, different at every start.
  virtual std::uint64_t Seed() = 0;
};

// The program's clock: std::chrono's steady clock, seeded from it and the wall clock.
class SteadyClock final : public Clock {
 public:
  std::int64_t NowNs() override;
  std::uint64_t Seed() override;
};

}  // namespace qs
