// XWindow: the window the saver draws in.
//
// - Full screen (/s): one black override-redirect window over the whole screen,
//   so every monitor is covered, titled "Form1", with a blank cursor, taking the
//   keyboard focus when it is shown.
// - A window made elsewhere: a screen-saver daemon's (-root, -window-id), or the
//   saver's own ordinary window (-window), which OwnWindow makes. It is only
//   drawn into: nothing is moved, raised or grabbed there, and the cursor is
//   left alone. Only its exposes, size and end are watched here.
// Either way the pixels are written in the format of the window's visual, of
// whatever depth (PixelFormat.h), looked up in the window's own screen. The
// full-screen window takes the screen's default visual, or a true-colour one
// with a colormap of its own where the default is direct colour.
//
// The full-screen window carries the conventions window managers and tools go
// by (WM_CLASS, WM_CLIENT_MACHINE, _NET_WM_PID), but keeps out of a window
// manager's hands: override-redirect, raised above everything, the keyboard
// focus taken when it maps.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>

#include "platform/x11/PixelFormat.h"
#include "platform/x11/WindowNames.h"

namespace qs {

// The screen of that number on the connection; throws StartFailure when there
// is none.
const xcb_screen_t& ScreenNumbered(xcb_connection_t* c, int number);
// The screen whose root is this window; null when there is none.
const xcb_screen_t* ScreenOfRoot(xcb_connection_t* c, xcb_window_t root);

class XWindow {
 public:
  // A window on this screen of the connection.
  XWindow(xcb_connection_t* c, const xcb_screen_t& screen) : c_(c), screen_(&screen) {}

  // A window made elsewhere: takes it, watches it and returns its size.
  struct Size {
    int width = 0;
    int height = 0;
  };
  Size Adopt(xcb_window_t window);
  // Full screen: creates the window over the screen as it is now, unmapped.
  void OpenFullScreen();

  // Full screen: moves and sizes the window to cover a screen of this size.
  void Cover(int width, int height);
  // Full screen: paints the whole window in its background, black.
  void ClearAll();
  // Full screen: maps and raises the window and gives it the focus (sent at
  // once), or unmaps it (sent with the next flush).
  void Show(bool visible);
  // Full screen: the cursor over the window, blank or the parent's (sent with
  // the next flush).
  void ShowCursor(bool visible);
  // Full screen: whether a client message asks the window to close
  // (WM_DELETE_WINDOW).
  [[nodiscard]] bool IsCloseRequest(const xcb_client_message_event_t& message) const;

  [[nodiscard]] xcb_window_t Id() const { return window_; }
  [[nodiscard]] xcb_gcontext_t Gc() const { return gc_; }
  // The format of the window's pixels; valid once the window is open.
  [[nodiscard]] const PixelFormat& Format() const { return format_; }
  [[nodiscard]] xcb_window_t Root() const { return screen_->root; }
  [[nodiscard]] int ScreenWidth() const { return screen_->width_in_pixels; }
  [[nodiscard]] int ScreenHeight() const { return screen_->height_in_pixels; }

 private:
  void SetProperties();
  void MakeGc();
  void MakeBlankCursor();

  xcb_connection_t* c_;
  const xcb_screen_t* screen_;
  xcb_window_t window_ = 0;
  xcb_gcontext_t gc_ = 0;
  PixelFormat format_;
  xcb_cursor_t blankCursor_ = XCB_CURSOR_NONE;
  xcb_colormap_t ownColormap_ = 0;  // full screen on a visual not the default's
  WindowAtoms atoms_;
};

}  // namespace qs
