// The Linux program's command line: a Windows switch, which Dispatch reads, or
// the program's own options, which name where the saver draws (full screen, a
// screen-saver daemon's window, or an ordinary window of its own) or ask for
// --help or --version.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "startup/Usage.h"

namespace qs {

// A place and size in X's geometry syntax, [=][W][xH][{+-}X[{+-}Y]], as
// XParseGeometry reads it: each part may be missing. An offset written with '-'
// counts from the screen's right or bottom edge to the window's (X keeps it
// negative, as -X); one written "+-5" is simply -5 from the left or top.
struct WindowGeometry {
  std::optional<int> width, height;  // device pixels
  std::optional<int> x, y;
  bool xFromRight = false, yFromBottom = false;
};

// Where the saver draws, which is also how it runs there.
struct SaverTarget {
  enum class Kind {
    FullScreen,    // its own window over every monitor, which input ends (/s)
    DaemonWindow,  // a window a screen-saver daemon made (-root, -window-id), only drawn into
    OwnWindow,     // an ordinary window of its own (-window), which input does not end
  };
  Kind kind = Kind::FullScreen;
  // The daemon's window -window-id names; none for -root, which means the one
  // XSCREENSAVER_WINDOW names, else the root window.
  std::optional<std::uint32_t> window;
  std::optional<WindowGeometry> geometry;  // the own window's, from -geometry
};

// An X window id: decimal or 0x-hex, nonzero, 32 bits, nothing else around it.
std::optional<std::uint32_t> ParseWindowId(std::string_view text);

// A geometry as -geometry takes it; none when the text is not one, a size is 0,
// or a number lies beyond X's 16 bits.
std::optional<WindowGeometry> ParseGeometry(std::string_view text);

// What a command line asks of the Linux program.
struct ProgramOptions {
  bool own = false;                      // the program's own options, not a Windows switch
  InfoRequest info = InfoRequest::None;  // --help or --version: printed, nothing else done
  SaverTarget target;                    // where the saver draws
  bool misuse = false;                   // refused for its form, not for a value: the usage helps
};

// Reads a command line. One whose first argument does not start with '-' (none
// at all included) is a Windows switch: Dispatch decides, and a saver it starts
// is full screen. Otherwise every argument is one of the program's own options,
// each with one dash or two, a value after it or after '=':
//   -root | -window-id ID | -window [-geometry WxH[+X+Y]]  the target; the last counts
//   -h, -help | -version   answered at once: options after it are not read
//   -fps, -install, -visual VISUAL, -delay USECS
//                          accepted and ignored (XScreenSaver may pass them to
//                          every module; the pace and the visual are the show's)
// False, with one line in `error`, for a bad value (a window id, a geometry or a
// delay that is none), and with `misuse` set as well for an unknown option, a
// missing value, a value given to an option that takes none, an argument that
// is no option, or -geometry without -window.
bool ParseProgramOptions(const std::vector<std::string>& args, ProgramOptions& options, std::string& error);

}  // namespace qs
