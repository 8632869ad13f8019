// SaverWindow: Form1's windows on Win32, and the host that the show runs on.
//
// One borderless, topmost window without a taskbar entry per monitor, each at its
// monitor's place and size in device pixels; all black but the primary one, which
// shows the core's frame buffer at the scene's place: a DIB section of the scene's
// box at the scale the core chose, that the buffer draws into and that a present
// copies, one rectangle, to the window. Input on any of them reaches Form1's
// handlers. The event wait sleeps on a waitable timer while it dispatches the
// windows' messages.
//
// The show stops as the system's own savers do: on input, on losing activation,
// on the session locking or disconnecting, on WM_CLOSE and at the session's end,
// always through Form1's end sequence. A display change (a new size, monitor or
// DPI) lays the windows out again and tells the show, which repaints its whole
// scene and keeps its schedule.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Dib.h"
#include "GdiGlyphs.h"
#include "Win.h"
#include "queue/Uniform.h"
#include "saver/Clock.h"
#include "saver/Form1.h"
#include "saver/Host.h"
#include "surface/FrameBuffer.h"
#include "surface/Surface.h"

namespace qs::win32 {

// A monitor: its place in device pixels of the virtual screen and its DPI.
struct Monitor {
  RECT Area{};
  int Dpi = 96;
  bool Primary = false;
};
// The system's monitors, the scene's first (the first primary one, else the
// first listed); one of the primary screen's size when the system lists none.
std::vector<Monitor> Monitors();

class SaverWindow final : public Host {
 public:
  // The clock is the program's steady clock; a test's may run faster or be held.
  SaverWindow(HINSTANCE instance, Clock& clock);
  ~SaverWindow() override;
  SaverWindow(const SaverWindow&) = delete;
  SaverWindow& operator=(const SaverWindow&) = delete;

  // Creates the windows and runs the show until it ends; the program's exit
  // status. The observer (benchmarks and tests only) hears of every episode;
  // started (tests only) is handed the show's surface and form just before the
  // show starts.
  int Run(ShowObserver* observer = nullptr, const std::function<void(Surface&, const Form1&)>& started = {});

  bool GetScreenSaveActive() override;
  void SetScreenSaveActive(bool active) override;
  void ShowCursor(bool visible) override;
  void ShowWindow(bool visible) override;
  std::vector<Display> Displays() override;
  void SizeBuffer(int deviceWidth, int deviceHeight, int dpi) override;
  void Present(const DeviceRect& area) override;
  void WaitEvents(std::int64_t deadlineNs) override;
  void EndProgram() override { ended_ = true; }

  // Ends the show as input does, through its end sequence: a request from the
  // system to go away, or the end of a test run.
  void Stop();

 private:
  struct Cover {
    HWND window = nullptr;
    Monitor monitor;
  };

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // Dispatches every message waiting in the queue.
  void DispatchPending();
  // Puts a window on every monitor; false when there is none.
  bool Layout();
  HWND CreateCover();
  [[nodiscard]] bool IsPrimary(HWND window) const { return !covers_.empty() && covers_.front().window == window; }

  HINSTANCE instance_;
  Clock& clock_;
  HANDLE timer_ = nullptr;
  bool finerTicks_ = false;  // timeBeginPeriod(1) is in force
  bool ended_ = false;
  bool visible_ = false;
  bool activated_ = false;      // the saver has been the active application
  bool layoutPending_ = false;  // the displays changed: lay the windows out again
  bool inLayout_ = false;
  bool sessionNotices_ = false;  // registered for session changes
  bool toolWindows_ = false;     // the windows made so far are tool windows
  int primaryDpi_ = 96;          // the primary window's DPI, as the system last told it
  std::vector<Cover> covers_;    // the primary monitor's first
  Dib dib_;
  FrameBuffer buffer_;
  GdiGlyphs glyphs_;
  Surface surface_{buffer_, glyphs_};
  EngineUniform uniform_;
  std::unique_ptr<Form1> form_;
};

}  // namespace qs::win32
