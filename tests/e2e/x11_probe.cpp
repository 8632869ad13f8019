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

#include "HoldingClock.h"
#include "ProbeArgs.h"
#include "SceneHold.h"
#include "platform/freetype/FreeTypeGlyphs.h"
#include "platform/x11/X11Saver.h"
#include "saver/Clock.h"

namespace {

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
  qs::e2e::HoldingClock clock(*args.seed, args.speed);
  qs::e2e::SceneHold hold(args.holdAfter, args.frame, referenceGlyphs, [&clock] { clock.Hold(); });
  qs::SaverOptions options;
  options.glyphs = &glyphs;
  options.clock = &clock;
  options.started = [&hold](qs::Surface& surface, const qs::Form1& show) { hold.Follow(surface, show); };
  return qs::RunX11Saver(qs::SaverTarget{}, options);
}
