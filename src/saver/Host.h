// Host: what a backend supplies to the show, behind one small interface, so that
// the show's policy (when to present, sizes, pacing) stays in the core and a test
// host records the order of the calls.
//
// A host owns the windows, the displays, input and the event wait. It puts the
// frame buffer on the screen when asked, and repaints from it on an expose.
#pragma once

#include <cstdint>
#include <vector>

#include "surface/FrameBuffer.h"

namespace qs {

// One display: its place and size in logical pixels and its scale (dpi / 96 device
// pixels per logical pixel). The scene runs on the primary one.
struct Display {
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
  int Dpi = FrameBuffer::kBaseDpi;
  bool Primary = false;
  friend bool operator==(const Display&, const Display&) = default;
};

class Host {
 public:
  virtual ~Host() = default;

  // The system's screen-saving switch (without writing the user profile).
  virtual bool GetScreenSaveActive() = 0;
  virtual void SetScreenSaveActive(bool active) = 0;
  // Shows or hides the mouse cursor over the saver's windows.
  virtual void ShowCursor(bool visible) = 0;
  // Shows or hides the saver's windows.
  virtual void ShowWindow(bool visible) = 0;
  // The displays the saver covers; one of them is the primary.
  virtual std::vector<Display> Displays() = 0;
  // Puts a rectangle of the frame buffer on the screen, now.
  virtual void Present(const DeviceRect& area) = 0;
  // Dispatches the window events that are pending, running their handlers, then
  // waits for more until deadlineNs (on the show's clock). Returns once a batch of
  // events has been dispatched or the deadline has passed, whichever comes first;
  // with the deadline already past it only dispatches what is pending.
  virtual void WaitEvents(std::int64_t deadlineNs) = 0;
  // Ends the program at once. A test host only records it, so callers return
  // normally after it.
  virtual void EndProgram() = 0;
};

// The display the scene runs on: the primary, else the first; a display of the
// layout's size when there is none.
Display SceneDisplay(const std::vector<Display>& displays);

}  // namespace qs
