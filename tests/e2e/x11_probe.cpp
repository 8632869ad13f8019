// x11_probe: the Linux saver (full screen, on the display in DISPLAY), built for
// the tests from the same backend library as the program, with what the
// program leaves out: a seed that makes the run repeatable, and a hold at a
// chosen event. There the probe writes its frame buffer to FILE as a binary PPM,
// checks it against the scene drawn afresh from the show's state with the same
// glyphs, reports as SceneHold.h says, and holds the window as it stands until a
// key, a click or an end signal (SIGTERM, SIGINT, SIGHUP) ends the show.
//
//   x11_probe --seed N --hold-after EVENT --frame FILE [--speed K]
// (see ProbeArgs.h; with --speed the show's clock runs K times real time).
// Exit status as the program's; 2 on bad arguments.
#include <cstdio>

#include "ProbeArgs.h"
#include "SceneHold.h"
#include "platform/freetype/FreeTypeGlyphs.h"
#include "platform/x11/X11Saver.h"
#include "saver/Clock.h"

namespace {

// The steady clock with a given seed, run `speed` times as fast from its
// start, which a hold turns back far enough that the show's next wait does not
// end of itself: it then waits only for input.
class HoldingClock final : public qs::Clock {
 public:
  HoldingClock(std::uint64_t seed, int speed) : seed_(seed), speed_(speed), start_(steady_.NowNs()) {}
  std::int64_t NowNs() override { return start_ + (steady_.NowNs() - start_) * speed_ - back_; }
  std::int64_t RealNsUntil(std::int64_t deadlineNs) override {
    const std::int64_t left = deadlineNs - NowNs();
    return left > 0 ? (left + speed_ - 1) / speed_ : left;
  }
  std::uint64_t Seed() override { return seed_; }
  void Hold() { back_ = kYearNs; }

 private:
  static constexpr std::int64_t kYearNs = 365LL * 24 * 3600 * 1'000'000'000;
  qs::SteadyClock steady_;
  std::uint64_t seed_;
  std::int64_t speed_;
  std::int64_t start_;
  std::int64_t back_ = 0;
};

int Usage() {
  std::fprintf(stderr, "usage: x11_probe --seed N --hold-after EVENT --frame FILE [--speed K]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  qs::e2e::ProbeArgs args;
  if (!qs::e2e::ParseProbeArgs(argc, argv, "seed hold-after frame speed", args) || !args.seed || args.holdAfter == 0)
    return Usage();

  qs::FreeTypeGlyphs glyphs;
  qs::FreeTypeGlyphs referenceGlyphs;
  HoldingClock clock(*args.seed, args.speed);
  qs::e2e::SceneHold hold(args.holdAfter, args.frame, referenceGlyphs, [&clock] { clock.Hold(); });
  qs::SaverOptions options;
  options.glyphs = &glyphs;
  options.clock = &clock;
  options.started = [&hold](qs::Surface& surface, const qs::Form1& show) { hold.Follow(surface, show); };
  return qs::RunX11Saver(qs::SaverTarget{}, options);
}
