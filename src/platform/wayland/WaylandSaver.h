// The Linux saver straight on a Wayland compositor.
//
// Every output gets a full-screen xdg-shell toplevel of its own (set_fullscreen
// with that output), black; on the one the core's rule picks, the scene's frame
// buffer lies at the place the core gives it. Outputs that come, go or change
// while the saver runs are followed, and the core told, which repaints. Each
// surface's buffers are at its output's integer scale (set_buffer_scale), in
// wl_shm memory: up to three per surface, so a present takes a free one and never
// waits for the compositor to release the one it shows. Where the compositor
// offers fractional scales and viewports, a surface that has been sent a
// preferred fractional scale gets its buffer at that scale (SurfaceScale.h). A
// present copies the dirty rectangle, at the frame buffer's place, into a free
// buffer and commits it with damage_buffer of that rectangle.
//
// The cursor is hidden over the saver's surfaces, and a key, a button, the wheel
// or a pointer move reach Form1's handlers as on X (a move in the layout's
// coordinates: the output's place plus the position on its surface). The event
// wait is one ppoll on the display's descriptor and a signalfd, reading the
// display only when ppoll says it has data (prepare_read, read_events,
// dispatch_pending). SIGTERM, SIGINT and SIGHUP and a close from the compositor
// ask the show to stop, so it ends through its end sequence, by the signal if one did; a
// compositor that goes away ends the process with one line on stderr and
// status 1.
#pragma once

#include <string>

#include "platform/x11/X11Saver.h"

struct wl_display;

namespace qs {

// The compositor WAYLAND_DISPLAY names, connected, or null when the variable is
// unset or empty or nothing answers there.
wl_display* ConnectWayland();

// The key of the single-instance claim for the compositor a connection reaches:
// its socket, spelt as a path, so that two compositors with the same socket name
// in different runtime folders are told apart.
std::string WaylandDisplayKey();

// Runs the saver full screen on the compositor, taking the connection over.
// When it cannot start (no outputs, no xdg-shell) it prints one line on stderr
// and returns 1; once the show runs, the process ends from inside it.
int RunWaylandSaver(wl_display* display, const SaverOptions& options);

}  // namespace qs
