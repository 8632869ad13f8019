// ProbeArgs: the command line of the saver probes (x11_probe on X, saverprobe
// under Wine), read one way for both:
//   --seed N           the show's draws come from seed N, so a run is repeatable
//   --episodes N       the probe ends by itself after N episodes
//   --hold-after EVENT the show is held at that event (from 1) ...
//   --frame FILE       ... and its frame buffer written to FILE (both or neither)
//   --speed K          the show's clock runs K times as fast as real time (1 to
//                      64), so a run reaches its hold in a K-th of the time; what
//                      the show draws does not depend on its pace
//   --repaint FILE     at the hold, the scene drawn afresh from the show's state
//                      is written to FILE too (only with a hold)
// Each switch at most once; numbers are plain decimal digits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qs::e2e {

struct ProbeArgs {
  std::optional<std::uint64_t> seed;
  std::uint64_t episodes = 0;
  int holdAfter = 0;
  std::string frame;
  std::string repaint;
  int speed = 1;
};

// Reads argv[1..argc). `allowed` names the switches this probe takes (without
// their dashes, separated by blanks: "seed hold-after frame speed"). False for
// anything else: an unknown or repeated switch, a missing or bad value, a hold
// without its frame file or a frame file without its hold.
bool ParseProbeArgs(int argc, const char* const* argv, const std::string& allowed, ProbeArgs& args);

}  // namespace qs::e2e
