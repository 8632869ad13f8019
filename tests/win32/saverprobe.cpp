// saverprobe: the saver of QueueSaver.scr, built from the same backend, for the
// tests and the timing benchmark only. It runs the show as /s does and prints one
// line per episode to its standard output:
//   episode scheduled <us> took <us>
// With --seed the show's draws come from that seed, so a run is repeatable; with
// --episodes it ends by itself after that many episodes, through the usual end
// sequence, as if a key had been pressed. With --hold-after and --frame it is
// held at that event of the run: it writes its frame buffer to the file as a
// binary PPM, checks it against the scene drawn afresh from the show's state
// with the same GDI glyphs, reports as SceneHold.h says, and then draws nothing
// more, repainting the window from the buffer, until input ends the show.
//
//   saverprobe [--seed <n>] [--episodes <n>] [--hold-after <event> --frame <file>]
// Exit status as the saver's; 2 on bad arguments.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "GdiGlyphs.h"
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

bool Number(const char* text, unsigned long long& value) {
  char* end = nullptr;
  if (text == nullptr || *text == '\0' || *text == '-') return false;
  value = std::strtoull(text, &end, 10);
  return *end == '\0';
}

int Usage() {
  std::fprintf(stderr, "usage: saverprobe [--seed <n>] [--episodes <n>] [--hold-after <event> --frame <file>]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<std::uint64_t> seed;
  unsigned long long episodes = 0;
  int holdAfter = 0;
  std::string frame;
  for (int i = 1; i < argc; ++i) {
    unsigned long long value = 0;
    if (std::strcmp(argv[i], "--seed") == 0 && Number(i + 1 < argc ? argv[i + 1] : nullptr, value)) {
      seed = value;
      ++i;
    } else if (std::strcmp(argv[i], "--episodes") == 0 && Number(i + 1 < argc ? argv[i + 1] : nullptr, value)) {
      episodes = value;
      ++i;
    } else if (std::strcmp(argv[i], "--hold-after") == 0 && i + 1 < argc &&
               qs::e2e::ParseEvent(argv[i + 1], holdAfter)) {
      ++i;
    } else if (std::strcmp(argv[i], "--frame") == 0 && i + 1 < argc && *argv[i + 1] != '\0') {
      frame = argv[++i];
    } else {
      return Usage();
    }
  }
  if ((holdAfter > 0) != !frame.empty()) return Usage();
  qs::win32::ShowClock clock(seed);
  qs::win32::SaverWindow saver(GetModuleHandleW(nullptr), clock);
  EpisodeLog log(saver, static_cast<long long>(episodes));
  if (holdAfter == 0) return saver.Run(&log);
  // Held: the clock goes back a year, so the show's next wait ends only on input.
  qs::win32::GdiGlyphs referenceGlyphs;
  qs::e2e::SceneHold hold(holdAfter, frame, referenceGlyphs,
                          [&clock] { clock.Hold(365LL * 24 * 3600 * 1'000'000'000); });
  return saver.Run(&log, [&hold](qs::Surface& surface, const qs::Form1& show) { hold.Follow(surface, show); });
}
