// saverprobe: the saver of QueueSaver.scr, built from the same backend, for the
// tests and the timing benchmark only. It runs the show as /s does and prints one
// line per episode to its standard output:
//   episode scheduled <us> took <us>
// With --seed the show's draws come from that seed, so a run is repeatable; with
// --episodes it ends by itself after that many episodes, through the usual end
// sequence, as if a key had been pressed. With --speed K its clock runs K times
// real time (see ProbeArgs.h). With --hold-after and --frame it is
// held at that event of the run: it writes its frame buffer to the file as a
// binary PPM, checks it against the scene drawn afresh from the show's state
// with the same GDI glyphs, reports as SceneHold.h says, and then draws nothing
// more, repainting the window from the buffer, until input ends the show.
//
//   saverprobe [--seed <n>] [--episodes <n>] [--speed <k>] [--hold-after <event> --frame <file>]
// Exit status as the saver's; 2 on bad arguments.
#include <cstdio>

#include "GdiGlyphs.h"
#include "HoldingClock.h"
#include "ProbeArgs.h"
#include "SaverWindow.h"
#include "SceneHold.h"

namespace {

class EpisodeLog final : public qs::ShowObserver {
 public:
  EpisodeLog(qs::win32::SaverWindow& saver, long long limit) : saver_(saver), limit_(limit) {}
  void EpisodeEnded(std::int64_t scheduledNs, std::int64_t wallNs) override {
    std::printf("episode scheduled %lld took %lld\n", static_cast<long long>(scheduledNs / 1000),
                static_cast<long long>(wallNs / 1000));
    std::fflush(stdout);
    if (limit_ > 0 && ++ended_ >= limit_) saver_.Stop();
  }

 private:
  qs::win32::SaverWindow& saver_;
  long long limit_;
  long long ended_ = 0;
};

int Usage() {
  std::fprintf(stderr,
               "usage: saverprobe [--seed <n>] [--episodes <n>] [--speed <k>] [--hold-after <event> --frame <file>]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  qs::e2e::ProbeArgs args;
  if (!qs::e2e::ParseProbeArgs(argc, argv, "seed episodes speed hold-after frame", args)) return Usage();
  qs::e2e::HoldingClock clock(args.seed, args.speed);
  qs::win32::SaverWindow saver(GetModuleHandleW(nullptr), clock);
  EpisodeLog log(saver, static_cast<long long>(args.episodes));
  if (args.holdAfter == 0) return saver.Run(&log);
  // Held: the clock goes back a year, so the show's next wait ends only on input.
  qs::win32::GdiGlyphs referenceGlyphs;
  qs::e2e::SceneHold hold(args.holdAfter, args.frame, referenceGlyphs, [&clock] { clock.Hold(); });
  return saver.Run(&log, [&hold](qs::Surface& surface, const qs::Form1& show) { hold.Follow(surface, show); });
}
