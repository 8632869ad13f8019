// The probes' clock, on X (x11_probe) and under Wine (saverprobe): the steady
// clock, with a given seed so that a run is repeatable (the steady clock's own
// seed without one), run `speed` times as fast from its start so that a run
// reaches a given event sooner. A hold turns it back far enough that the show's
// next wait does not end of itself: it then waits only for input.
#pragma once

#include <cstdint>
#include <optional>

#include "saver/Clock.h"

namespace qs::e2e {

class HoldingClock final : public Clock {
 public:
  explicit HoldingClock(std::optional<std::uint64_t> seed, int speed = 1)
      : seed_(seed), speed_(speed), start_(steady_.NowNs()) {}
  std::int64_t NowNs() override { return start_ + (steady_.NowNs() - start_) * speed_ - back_; }
  std::int64_t RealNsUntil(std::int64_t deadlineNs) override {
    const std::int64_t left = deadlineNs - NowNs();
    return left > 0 ? (left + speed_ - 1) / speed_ : left;
  }
  std::uint64_t Seed() override { return seed_ ? *seed_ : steady_.Seed(); }
  void Hold() { back_ = kYearNs; }

 private:
  static constexpr std::int64_t kYearNs = 365LL * 24 * 3600 * 1'000'000'000;
  SteadyClock steady_;
  std::optional<std::uint64_t> seed_;
  std::int64_t speed_;
  std::int64_t start_;
  std::int64_t back_ = 0;
};

}  // namespace qs::e2e
