// Monitors: the screen's monitor list, from RandR 1.5 where the server has it,
// else Xinerama, else the whole screen as one; and the events that say it
// changed (the root's size, RandR's screen, CRTC and output changes).
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

#include "saver/Host.h"

namespace qs {

class Monitors {
 public:
  Monitors(xcb_connection_t* c, xcb_window_t root) : c_(c), root_(root) {}

  // Selects the root window's size changes and RandR's notifications.
  void Watch();
  // Whether an event of this type (response type without the sent bit) is a
  // RandR notification that the monitors may have changed.
  [[nodiscard]] bool IsChange(std::uint8_t type) const;
  // The monitors in the root's coordinates, cut to a screen of this size, the
  // one the server calls primary marked so (Xinerama: its first); the scene's
  // rule picks among them. Waits for the server's answers as Ask does.
  [[nodiscard]] std::vector<Display> Query(int screenWidth, int screenHeight) const;

 private:
  xcb_connection_t* c_;
  xcb_window_t root_;
  std::uint8_t randrEvent_ = 0;  // RandR's first event code, 0 without RandR
  bool randrMonitors_ = false;   // RandR 1.5's monitor list is there
  bool xinerama_ = false;
};

}  // namespace qs
