// OwnWindow: the saver's own ordinary window (-window), for watching the show
// on the desktop.
//
// A top-level window the window manager frames, moves and sizes like any other,
// titled "Queue Saver", with its class, process id and machine set so that task
// lists and window managers know it. It is drawn into as a daemon's window is
// (the scene fit whole at the desktop's scale, repainted whole when it is sized);
// only its own keys q and Escape and the window manager's close button end the
// show. Every other key, click and motion is the desktop's: the cursor stays.
// A geometry (-geometry) gives its size and place as the user's, which the
// window manager keeps to; without one the window manager places it.
#pragma once

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/x11/Target.h"
#include "platform/x11/WindowNames.h"

namespace qs {

// Where the window goes on a screen of that size, as X places a window by its
// geometry: the geometry's size where it gives one (else the program's), cut to
// the screen; an offset from the right or bottom edge measured to the window's
// own edge, with the gravity of that corner.
struct WindowPlace {
  int x = 0, y = 0, width = 0, height = 0;
  bool userPosition = false, userSize = false;  // given by the geometry
  std::uint32_t gravity = XCB_GRAVITY_NORTH_WEST;
};
WindowPlace PlaceWindow(const std::optional<WindowGeometry>& geometry, int width, int height, int screenWidth,
                        int screenHeight);

class OwnWindow {
 public:
  // A window on this screen of the connection.
  OwnWindow(xcb_connection_t* c, const xcb_screen_t& screen) : c_(c), screen_(&screen) {}

  // Creates the window, unmapped and black: this many device pixels, or as the
  // geometry says (PlaceWindow).
  xcb_window_t Create(int width, int height, const std::optional<WindowGeometry>& geometry);
  // What this program hears from the window: its exposes, size and end, and key
  // presses (again after anything else set the selection).
  void WatchKeys();
  // Maps the window (where the window manager puts it), or unmaps it.
  void Show(bool visible);

  // Whether a key press on the window is q or Escape.
  [[nodiscard]] bool IsEndKey(const xcb_key_press_event_t& press) const;
  // Whether a client message asks the window to close (WM_DELETE_WINDOW).
  [[nodiscard]] bool IsCloseRequest(const xcb_client_message_event_t& message) const;
  // Reads the keyboard's mapping again when a mapping notification says it changed.
  void MappingChanged(const xcb_mapping_notify_event_t& notify);

  [[nodiscard]] xcb_window_t Id() const { return window_; }

 private:
  // Reads the keyboard's mapping, waiting as Ask does; when the server does not
  // answer, the keys stay as they were read last.
  void ReadKeymap();

  using KeySymbols = std::unique_ptr<xcb_key_symbols_t, decltype(&xcb_key_symbols_free)>;

  xcb_connection_t* c_;
  const xcb_screen_t* screen_;
  xcb_window_t window_ = 0;
  WindowAtoms atoms_;
  KeySymbols keys_{nullptr, &xcb_key_symbols_free};  // the keyboard's mapping, once read
};

}  // namespace qs
