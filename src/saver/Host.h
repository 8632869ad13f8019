// Host: what a backend supplies to the show, behind one small interface, so that
// the show's policy (when to present, the scale, the scene's place, pacing) stays
// in the core and a test host records the order of the calls.
//
// A host owns the windows, the displays, input and the event wait. It gives the
// frame buffer its memory when asked, puts it on the screen at the buffer's place
// when asked, and repaints from it on an expose; the rest of its windows is black.
// It tells Form1 when the displays changed (DisplaysChanged) and asks it to stop
// (RequestStop).
#pragma once

#include <cstdint>
#include <vector>

#include "saver/Scene.h"
#include "surface/FrameBuffer.h"

namespace qs {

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
  // The displays the saver covers, in device pixels, one of them the primary;
  // in module mode the one foreign window.
  virtual std::vector<Display> Displays() = 0;
  // Makes the frame buffer the show draws into (the surface's) this many device
  // pixels at this scale, black; its memory is the host's to choose.
  virtual void SizeBuffer(int deviceWidth, int deviceHeight, int dpi) = 0;
  // Puts a rectangle of the frame buffer (its device pixels) on the screen, now,
  // at the buffer's place on the scene's display (FrameBuffer::DeviceLeft, Top).
  virtual void Present(const DeviceRect& area) = 0;
  // Dispatches the window events that are pending, running their handlers, then
  // waits for more until deadlineNs (on the show's clock). Returns once a batch of
  // events has been dispatched (a host may sleep on past one the show has
  // nothing to act on) or the deadline has passed, whichever comes first; with
  // the deadline already past it only dispatches what is pending.
  virtual void WaitEvents(std::int64_t deadlineNs) = 0;
  // Ends the program at once. A test host only records it, so callers return
  // normally after it.
  virtual void EndProgram() = 0;
};

}  // namespace qs
