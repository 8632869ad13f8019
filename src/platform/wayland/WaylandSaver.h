// The Linux saver straight on a Wayland compositor.
//
// Every output gets a full-screen xdg-shell toplevel of its own, black; on the
// one the core's rule picks the scene's frame buffer shows at the place the
// core gives it, in a subsurface of its size (Outputs.h). Outputs that come, go
// or change while the saver runs are followed, and the core told, which
// repaints. The frame buffer lives in wl_shm memory the compositor is given as
// it is (SceneBuffers.h). A present takes effect at the show's next wait, so the
// scene's first buffer already holds its whole first frame, and every output's
// first buffer is black.
//
// The cursor is hidden over the saver's surfaces; a key, a button, the wheel or
// a pointer move reach Form1's handlers as on X (Seat.h). The event wait is the
// one both hosts share (DeadlineWait.h) on the display's descriptor
// (Connection.h); nothing is sent while the compositor does not read what was
// sent before, so a stalled compositor delays no end. SIGTERM, SIGINT and
// SIGHUP and a close from the compositor ask the show to stop, so it ends
// through its end sequence, by the signal if one did. A compositor that does not answer
// within 3 s of the start, or goes away, ends the process with one line on
// stderr and status 1.
//
// The rooms: Outputs.h the outputs and their surfaces, Seat.h the seat and its
// input, SceneBuffers.h the scene's memory, Connection.h the connection and its
// wait, Globals.h what is bound; this file's saver joins them to the show as
// its Host.
#pragma once

#include "saver/RunShow.h"

struct wl_display;

namespace qs {

// The compositor WAYLAND_DISPLAY names, connected, or null when the variable is
// unset or empty or nothing answers there.
wl_display* ConnectWayland();

// Runs the saver full screen on the compositor, taking the connection over.
// When it cannot start (no outputs, no xdg-shell, a compositor that does not
// answer) it prints one line on stderr and returns 1; once the show runs, the
// process ends from inside it.
int RunWaylandSaver(wl_display* display, const SaverOptions& options);

}  // namespace qs
