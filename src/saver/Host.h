// Host: the system calls of the saver's start and end sequences and its pacing,
// behind one small interface, so that a backend supplies them and a test records
// their order.
#pragma once

#include <cstdint>

namespace qs {

struct ScreenSize {
  int Width = 0;   // logical pixels
  int Height = 0;
};

class Host {
 public:
  virtual ~Host() = default;

  // The system's screen-saving switch (SPI_GETSCREENSAVEACTIVE / SPI_SETSCREENSAVEACTIVE,
  // without writing the user profile).
  virtual bool GetScreenSaveActive() = 0;
  virtual void SetScreenSaveActive(bool active) = 0;
  // Shows or hides the mouse cursor over the saver window.
  virtual void ShowCursor(bool visible) = 0;
  // The primary screen in logical pixels.
  virtual ScreenSize ScreenPixels() = 0;
  // Ends the program at once. A test host only records it, so callers return
  // normally after it.
  virtual void EndProgram() = 0;
  // A seed taken from the clock.
  virtual std::uint64_t ClockSeed() = 0;

  // A monotonic clock, in nanoseconds.
  virtual std::int64_t NowNs() = 0;
  // Dispatches the window events that are pending, running their handlers, then
  // waits for more until deadlineNs (on NowNs's clock). Returns once a batch of
  // events has been dispatched or the deadline has passed, whichever comes first;
  // with the deadline already past it only dispatches what is pending.
  virtual void DispatchEvents(std::int64_t deadlineNs) = 0;

  // Called at the end of every episode with its scheduled and its measured length;
  // a backend may log it for the timing benchmark. Does nothing by default.
  virtual void EpisodeTimed(std::int64_t /*scheduledNs*/, std::int64_t /*wallNs*/) {}
};

}  // namespace qs
