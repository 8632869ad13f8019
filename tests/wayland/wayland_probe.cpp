// wayland_probe: the Wayland saver (full screen, on the compositor in
// WAYLAND_DISPLAY), built for the tests from the same backend library as the
// program, with what the program leaves out: a seed that makes the run repeatable, and a hold at a
// chosen event. There the probe writes its frame buffer to FILE as a binary PPM,
// checks it against the scene drawn afresh from the show's state with the same
// glyphs, reports as SceneHold.h says, and holds the window as it stands until a
// key, a click or an end signal (SIGTERM, SIGINT, SIGHUP) ends the show.
//
// With --repaint FILE2 it also writes, once held, the screen as the scene drawn
// afresh from the show's state would leave it (written whole, then renamed into
// place), which is what a repaint after a change of the displays shows.
//
//   wayland_probe --seed N --hold-after EVENT --frame FILE [--repaint FILE2]
// Exit status as the program's; 2 on bad arguments.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "HoldingClock.h"
#include "ProbeArgs.h"
#include "Reference.h"
#include "SceneHold.h"
#include "platform/freetype/FreeTypeGlyphs.h"
#include "platform/wayland/WaylandSaver.h"
#include "saver/Clock.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: wayland_probe --seed N --hold-after EVENT --frame FILE [--repaint FILE2]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  qs::e2e::ProbeArgs args;
  if (!qs::e2e::ParseProbeArgs(argc, argv, "seed hold-after frame repaint", args) || !args.seed || args.holdAfter == 0)
    return Usage();
  const unsigned long long seed = *args.seed;
  const int event = args.holdAfter;
  const std::string frame = args.frame;
  const std::string repaint = args.repaint;

  qs::FreeTypeGlyphs glyphs;
  qs::FreeTypeGlyphs referenceGlyphs;
  qs::e2e::HoldingClock clock(seed);
  const qs::Surface* live = nullptr;
  const qs::Form1* form = nullptr;
  qs::FreeTypeGlyphs repaintGlyphs;
  const auto writeRepaint = [&] {
    if (repaint.empty() || live == nullptr || form == nullptr) return;
    qs::headless::Reference reference(repaintGlyphs);
    const qs::Display& screen = form->SceneArea();
    const std::string partial = repaint + ".part";
    if (!qs::headless::WritePpm(reference.Draw(live->Buffer(), *form), screen.Width, screen.Height, partial) ||
        std::rename(partial.c_str(), repaint.c_str()) != 0)
      std::fprintf(stderr, "cannot write %s\n", repaint.c_str());
  };
  qs::e2e::SceneHold hold(event, frame, referenceGlyphs, [&clock, &writeRepaint] {
    clock.Hold();
    writeRepaint();
  });
  qs::SaverOptions options;
  options.glyphs = &glyphs;
  options.clock = &clock;
  options.started = [&](qs::Surface& surface, const qs::Form1& show) {
    live = &surface;
    form = &show;
    hold.Follow(surface, show);
  };
  wl_display* display = qs::ConnectWayland();
  if (display == nullptr) {
    std::fprintf(stderr, "wayland_probe: no Wayland compositor answers at WAYLAND_DISPLAY\n");
    return 1;
  }
  return qs::RunWaylandSaver(display, options);
}
