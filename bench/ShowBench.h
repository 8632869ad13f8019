// What x11_show and wayland_show add to the saver for the benchmarks: every
// episode's scheduled and measured length on stderr, and the steady clock with a
// seed given on the command line, so that a run can be repeated and the two
// backends show the same episodes for the same seed.
#pragma once

#include <cstdint>
#include <cstdio>

#include "saver/Clock.h"
#include "saver/Form1.h"

namespace qs::bench {

class PrintEpisodes final : public ShowObserver {
 public:
  void EpisodeEnded(std::int64_t scheduledNs, std::int64_t wallNs) override {
    std::fprintf(stderr, "episode scheduled_ns=%lld wall_ns=%lld\n", static_cast<long long>(scheduledNs),
                 static_cast<long long>(wallNs));
  }
};

// The steady clock with a seed given on the command line.
class SeededClock final : public Clock {
 public:
  explicit SeededClock(std::uint64_t seed) : seed_(seed) {}
  std::int64_t NowNs() override { return steady_.NowNs(); }
  std::uint64_t Seed() override { return seed_; }

 private:
  SteadyClock steady_;
  std::uint64_t seed_;
};

}  // namespace qs::bench
