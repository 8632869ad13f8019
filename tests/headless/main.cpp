// headless_show: runs the show from a seed on the frame buffer with a virtual
// clock and writes frames as binary PPM files, for screenshot and image tests.
//
//   headless_show --seed N [--size WxH] [--dpi D] [--window] [--font FILE]
//                 [--episodes E] --frames-at LIST [--out DIR]
//
// With --window the screen is a window the scene is fit in whole, as a
// screen-saver daemon's (module mode), rather than a display.
//
// LIST is a comma-separated list of
//   event:K     the frame after the K-th event of the run (from 1)
//   episode:E   the last frame of episode E, before the screen is cleared
//   completions the frame after every completion
//   events      the frame after every event
// The run ends after the last numbered frame, or with episode E (--episodes), or,
// when the list names no number, with the first episode. Each frame is written as
// DIR/event-NNNNNN.ppm (the event's number in the run) and reported on stdout.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <set>
#include <string>
#include <string_view>

#include "HeadlessShow.h"
#include "platform/freetype/FreeTypeGlyphs.h"
#include "queue/QueueModel.h"

namespace {

using qs::headless::Config;
using qs::headless::Moment;

struct Options {
  Config config;
  std::string font;
  std::string out = ".";
  std::set<int> events;
  std::set<int> episodes;
  bool completions = false;
  bool everyEvent = false;
  int lastEpisode = 0;
};

[[noreturn]] void Usage(const std::string& problem) {
  std::fprintf(stderr,
               "headless_show: %s\n"
               "usage: headless_show --seed N [--size WxH] [--dpi D] [--window] [--font FILE] [--episodes E]\n"
               "                     --frames-at event:K,episode:E,completions,events [--out DIR]\n",
               problem.c_str());
  std::exit(2);
}

template <typename Int>
bool ParseNumber(std::string_view text, Int& value, Int least) {
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc{} && result.ptr == text.data() + text.size() && value >= least;
}

int Positive(std::string_view text, const char* what) {
  int value = 0;
  if (!ParseNumber(text, value, 1)) Usage(std::string("bad ") + what + " '" + std::string(text) + "'");
  return value;
}

void ParseFrames(std::string_view list, Options& options) {
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    const std::string_view item = list.substr(0, comma);
    list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
    if (item == "completions") {
      options.completions = true;
    } else if (item == "events") {
      options.everyEvent = true;
    } else if (item.starts_with("event:")) {
      options.events.insert(Positive(item.substr(6), "event number"));
    } else if (item.starts_with("episode:")) {
      options.episodes.insert(Positive(item.substr(8), "episode number"));
    } else {
      Usage("bad frame '" + std::string(item) + "'");
    }
  }
}

Options Parse(int argc, char** argv) {
  Options options;
  bool seeded = false, framed = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--window") {
      options.config.Window = true;
      continue;
    }
    if (i + 1 >= argc) Usage("missing value after " + std::string(arg));
    const std::string_view value = argv[++i];
    if (arg == "--seed") {
      if (!ParseNumber(value, options.config.Seed, std::uint64_t{0})) Usage("bad seed '" + std::string(value) + "'");
      seeded = true;
    } else if (arg == "--size") {
      const std::size_t x = value.find('x');
      if (x == std::string_view::npos) Usage("bad size '" + std::string(value) + "' (WxH)");
      options.config.Width = Positive(value.substr(0, x), "width");
      options.config.Height = Positive(value.substr(x + 1), "height");
    } else if (arg == "--dpi") {
      options.config.Dpi = Positive(value, "dpi");
    } else if (arg == "--font") {
      options.font = value;
    } else if (arg == "--episodes") {
      options.lastEpisode = Positive(value, "episode count");
    } else if (arg == "--frames-at") {
      ParseFrames(value, options);
      framed = true;
    } else if (arg == "--out") {
      options.out = value;
    } else {
      Usage("unknown option " + std::string(arg));
    }
  }
  if (!seeded) Usage("--seed is required");
  if (!framed) Usage("--frames-at is required");
  const long long width = options.config.Width, height = options.config.Height;
  if (width * height > 16384LL * 16384LL) Usage("size too large");
  if (options.config.Dpi > 96 * 8) Usage("dpi too large (at most 768)");
  if (width * 96 / options.config.Dpi < 1 || height * 96 / options.config.Dpi < 1) Usage("size too small for that dpi");
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = Parse(argc, argv);
  try {
    qs::FreeTypeGlyphs glyphs = options.font.empty() ? qs::FreeTypeGlyphs() : qs::FreeTypeGlyphs(options.font);
    qs::headless::HeadlessShow show(options.config, glyphs);
    const int lastEvent = options.events.empty() ? 0 : *options.events.rbegin();
    int lastEpisode = options.episodes.empty() ? 0 : *options.episodes.rbegin();
    lastEpisode = std::max(lastEpisode, options.lastEpisode);
    if (lastEvent == 0 && lastEpisode == 0) lastEpisode = 1;
    bool failed = false;
    show.Run([&](const Moment& m) {
      const bool completion = m.Kind != qs::QueueModel::Arrival;
      if (options.everyEvent || options.events.contains(m.Event) || (completion && options.completions) ||
          (m.EndsEpisode && options.episodes.contains(m.Episode))) {
        char name[32];
        std::snprintf(name, sizeof name, "/event-%06d.ppm", m.Event);
        const std::string path = options.out + name;
        if (!qs::headless::WritePpm(show.Buffer(), show.Settings().Width, show.Settings().Height, path)) {
          std::fprintf(stderr, "headless_show: cannot write %s\n", path.c_str());
          failed = true;
          return false;
        }
        const qs::QueueModel& model = show.Show().Model();
        std::printf("event %d episode %d event-in-episode %d time %g in-system %d origin %g,%d %s%s: %s\n", m.Event,
                    m.Episode, m.EventInEpisode, model.SimTime, model.InSystem,
                    static_cast<double>(show.Show().OriginX()), show.Show().OriginY(),
                    m.Kind == qs::QueueModel::Arrival         ? "arrival"
                    : m.Kind == qs::QueueModel::CompletionAt1 ? "completion-1"
                                                              : "completion-2",
                    m.EndsEpisode ? " ends-episode" : "", path.c_str());
      }
      const bool eventsDone = m.Event >= lastEvent;
      const bool episodesDone = m.Episode > lastEpisode || (m.Episode == lastEpisode && m.EndsEpisode);
      return !(eventsDone && episodesDone);
    });
    std::printf("show time %.3f s\n", static_cast<double>(show.ShowTimeNs()) / 1e9);
    return failed ? 1 : 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "headless_show: %s\n", e.what());
    return 1;
  }
}
