// saverprobe: the saver of QueueSaver.scr, built from the same backend, for the
// tests and the timing benchmark only. It runs the show as /s does and prints one
// line per episode to its standard output:
//   episode scheduled <us> took <us>
// With --seed the show's draws come from that seed, so a run is repeatable; with
// --episodes it ends by itself after that many episodes, through the usual end
// sequence, as if a key had been pressed.
//
//   saverprobe [--seed <n>] [--episodes <n>]
// Exit status as the saver's; 2 on bad arguments.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "SaverWindow.h"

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

}  // namespace

int main(int argc, char** argv) {
  std::optional<std::uint64_t> seed;
  unsigned long long episodes = 0;
  for (int i = 1; i < argc; ++i) {
    unsigned long long value = 0;
    if (std::strcmp(argv[i], "--seed") == 0 && Number(i + 1 < argc ? argv[i + 1] : nullptr, value)) {
      seed = value;
      ++i;
    } else if (std::strcmp(argv[i], "--episodes") == 0 && Number(i + 1 < argc ? argv[i + 1] : nullptr, value)) {
      episodes = value;
      ++i;
    } else {
      std::fprintf(stderr, "usage: saverprobe [--seed <n>] [--episodes <n>]\n");
      return 2;
    }
  }
  qs::win32::ShowClock clock(seed);
  qs::win32::SaverWindow saver(GetModuleHandleW(nullptr), clock);
  EpisodeLog log(saver, static_cast<long long>(episodes));
  return saver.Run(&log);
}
