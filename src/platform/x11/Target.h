// Where the saver draws, as the program's arguments name it: its own windows over
// every monitor, a window another program made (module mode), or an ordinary
// window of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qs {

struct SaverTarget {
  enum class Kind {
    FullScreen,  // its own windows over every monitor
    Root,        // the window named by XSCREENSAVER_WINDOW, else the root window
    Window,      // the window Id
    Plain,       // an ordinary window of its own, which input does not end
  };
  Kind kind = Kind::FullScreen;
  std::uint32_t id = 0;
};

// An X window id: decimal or 0x-hex, nonzero, 32 bits, nothing else around it.
std::optional<std::uint32_t> ParseWindowId(std::string_view text);

// The target named by the program's arguments: -root / --root, -window-id ID /
// --window-id ID (also --window-id=ID), or -window / --window; the last of them
// counts, and any other argument is not looked at.
// False, with a one-line message, when an id is missing or unusable.
bool ParseSaverTarget(const std::vector<std::string>& args, SaverTarget& target, std::string& error);

}  // namespace qs
