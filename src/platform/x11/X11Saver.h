// The Linux saver window, straight on X through XCB.
//
// Three ways to run (SaverTarget::Kind):
// - Full screen (/s): one black override-redirect window spanning the whole
//   screen, so every monitor is covered; the scene runs on the primary monitor,
//   at the desktop's scale whatever its size (a monitor smaller than the scene's
//   place cuts the scene off at its edges). The window follows the screen's size and its monitors as they change, takes
//   the keyboard focus, blanks the cursor, and hands every key, button and motion
//   to Form1's handlers.
// - A daemon's window (-root, -window-id): the scene is drawn into a window a
//   screen-saver daemon made, the rest of it black, scaled down when the window
//   is smaller than the scene. Nothing is created, moved, raised or grabbed
//   there, the cursor is left alone and input is not read: the daemon owns
//   those.
// - Its own window (-window): an ordinary top-level window of its own
//   (OwnWindow.h), which the window manager frames and the user sizes, drawn
//   into as a daemon's window is. Input does not end the show and the cursor
//   stays; only q, Escape and the window manager's close button do.
// Either way the desktop's scale (Xft.dpi, followed as it changes) is the
// scene's, and a new size, monitor or scale has the show repaint its whole scene
// at once.
//
// Either way a present is one put of the frame buffer's dirty rectangle in the
// window's pixel format, whatever its depth (from an MIT-SHM segment wherever the
// server offers one), an expose repaints from the buffer, and the event wait is
// ppoll on the X connection with the show's deadline, one thread; only input, a
// signal or a change of the displays ends a wait before its deadline.
// SIGTERM, SIGINT and SIGHUP, a close request (WM_DELETE_WINDOW) and the window's
// destruction stop the show as a key does, so it ends through its own end
// sequence: with status 0, or by the signal when one stopped it. No present and
// nothing on the way out waits on the server; what must wait for an answer (the
// screen's size and monitors, the scale, a new segment after a new scale) waits
// with the end signals ending the process at once. So a stalled server delays no
// end. A lost X connection ends the process with one line on stderr and status 1.
//
// The saver is composed of rooms of its own: XWindow (Window.h) the window,
// OwnWindow (OwnWindow.h) the own window's making and its keys, Monitors
// (Monitors.h) the monitor list, Presenter (Presenter.h) the buffer and its
// puts, EventWait (EventWait.h) the wait and the signals, and the target parsing
// (Target.h). This file's saver joins them to the show as its Host.
#pragma once

#include "platform/x11/Presenter.h"
#include "platform/x11/Target.h"
#include "saver/RunShow.h"

namespace qs {

// Runs the saver on the display named by DISPLAY. When it cannot start (no
// display, no such window, an unusable visual) it prints one line on stderr and
// returns 1 before anything is mapped; a second module on the same window
// returns 0 at once. Once the show runs, the process ends from inside it.
int RunX11Saver(const SaverTarget& target, const SaverOptions& options);

}  // namespace qs
