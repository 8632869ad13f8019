/*
 * Reads the steady clock for elapsed time and mixes it with the wall clock for a seed.
 */
#include "saver/Clock.h"

#include <chrono>

namespace qs {

std::int64_t SteadyClock::NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::uint64_t SteadyClock::Seed() {
  const auto wall = std::chrono::system_clock::now().time_since_epoch();
  const auto wallNs = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(wall).count());
  // The shift binds tighter than the XOR, so only the steady reading moves up.
  return wallNs ^ static_cast<std::uint64_t>(NowNs()) << 17;
}

}  // namespace qs
