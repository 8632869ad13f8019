// wayland_show: the Wayland saver as the program runs it (full screen on the
// compositor in WAYLAND_DISPLAY), built for the benchmarks from the same backend
// library, with what the program leaves out: every episode's scheduled and
// measured length on stderr and a seed to repeat a run, so its rows are the same
// show as x11_show's with the same seed.
//
//   wayland_show [--seed N]
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ShowBench.h"
#include "platform/freetype/FreeTypeGlyphs.h"
#include "platform/wayland/WaylandSaver.h"
#include "saver/Clock.h"

int main(int argc, char** argv) {
  bool seeded = false;
  std::uint64_t seed = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
      seeded = true;
      seed = std::strtoull(argv[++i], nullptr, 0);
    } else {
      std::fprintf(stderr, "usage: wayland_show [--seed N]\n");
      return 2;
    }
  }
  wl_display* display = qs::ConnectWayland();
  if (display == nullptr) {
    std::fprintf(stderr, "wayland_show: no Wayland compositor answers at WAYLAND_DISPLAY\n");
    return 1;
  }
  qs::FreeTypeGlyphs glyphs;
  qs::bench::PrintEpisodes episodes;
  qs::bench::SeededClock clock(seed);
  qs::SaverOptions options;
  options.glyphs = &glyphs;
  options.observer = &episodes;
  if (seeded) options.clock = &clock;
  return qs::RunWaylandSaver(display, options);
}
