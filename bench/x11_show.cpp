// x11_show: the X saver as the program runs it, built for the benchmarks from the
// same backend library, with what the program leaves out: every episode's
// scheduled and measured length on stderr, a seed to repeat a run, and the
// choice of never using shared memory, to compare with the program's choice.
//
//   x11_show [--shm on|off] [--seed N] [saver switches: /s, -root, -window-id ID]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ShowBench.h"
#include "platform/freetype/FreeTypeGlyphs.h"
#include "platform/x11/X11Saver.h"
#include "saver/Clock.h"
#include "saver/Form1.h"

int main(int argc, char** argv) {
  qs::SaverOptions options;
  std::vector<std::string> args;
  bool seeded = false;
  std::uint64_t seed = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--shm") == 0 && i + 1 < argc) {
      options.sharedMemory =
          std::strcmp(argv[++i], "off") == 0 ? qs::SharedMemory::Never : qs::SharedMemory::WhereOffered;
    } else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
      seeded = true;
      seed = std::strtoull(argv[++i], nullptr, 0);
    } else {
      args.emplace_back(argv[i]);
    }
  }
  qs::ProgramOptions switches;
  std::string error;
  if (!qs::ParseProgramOptions(args, switches, error)) {
    std::fprintf(stderr, "x11_show: %s\n", error.c_str());
    return 1;
  }
  const qs::SaverTarget& target = switches.target;
  qs::FreeTypeGlyphs glyphs;
  qs::bench::PrintEpisodes episodes;
  qs::bench::SeededClock clock(seed);
  options.glyphs = &glyphs;
  options.observer = &episodes;
  if (seeded) options.clock = &clock;
  return qs::RunX11Saver(target, options);
}
