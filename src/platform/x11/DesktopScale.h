// DesktopScale: the scale the desktop asks of X programs, as its settings daemon
// writes it: Xft.dpi in the resource database on the root window
// (RESOURCE_MANAGER); 96 when there is none. The saver follows it as it changes.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace qs {

// The dpi an X resource database gives Xft.dpi: a number from 0.5 to 10^6 in
// the C form (a point for the decimals), rounded; none when the entry is
// missing, or when its last occurrence is anything else.
std::optional<int> XftDpiOf(std::string_view resources);

class DesktopScale {
 public:
  DesktopScale(xcb_connection_t* c, xcb_window_t root) : c_(c), root_(root) {}

  // Reads the database now and selects the root window's property changes, with
  // the rest of this program's event mask on the root.
  void Watch(std::uint32_t rootMask);
  // Whether an event says the database changed.
  [[nodiscard]] bool IsChange(const xcb_generic_event_t& event) const;
  // Reads the database again (waiting for the server as Ask does); true when the
  // dpi changed.
  bool Reread();
  [[nodiscard]] int Dpi() const { return dpi_; }

 private:
  int Read() const;

  xcb_connection_t* c_;
  xcb_window_t root_;
  xcb_atom_t resourceManager_ = XCB_ATOM_RESOURCE_MANAGER;
  int dpi_ = 96;
};

}  // namespace qs
