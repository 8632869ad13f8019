// SaverWindow: Form1's window on Win32, and the host that the show runs on.
//
// A borderless, topmost window without a taskbar entry covering the primary
// monitor, drawn through a GdiSurface at the monitor's DPI. Its input reaches
// Form1's handlers; the host's pacing waits on a waitable timer while dispatching
// the window's messages, and puts what the show drew on the screen before it waits.
#pragma once

#include <cstdint>
#include <memory>

#include "GdiSurface.h"
#include "Win.h"
#include "queue/Uniform.h"
#include "saver/Form1.h"
#include "saver/Host.h"

namespace qs::win32 {

class SaverWindow final : public Host {
 public:
  explicit SaverWindow(HINSTANCE instance);
  ~SaverWindow() override;
  SaverWindow(const SaverWindow&) = delete;
  SaverWindow& operator=(const SaverWindow&) = delete;

  // Creates the window and runs the show until it ends; the program's exit status.
  int Run();

  bool GetScreenSaveActive() override;
  void SetScreenSaveActive(bool active) override;
  void ShowCursor(bool visible) override;
  ScreenSize ScreenPixels() override;
  void EndProgram() override { ended_ = true; }
  std::uint64_t ClockSeed() override;
  std::int64_t NowNs() override;
  void DispatchEvents(std::int64_t deadlineNs) override;
  void EpisodeTimed(std::int64_t scheduledNs, std::int64_t wallNs) override;

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  // Dispatches every message waiting in the queue; false when there was none.
  bool DispatchPending();
  // A request from the system to go away stops the show as input does.
  void RequestStop();

  HINSTANCE instance_;
  HWND window_ = nullptr;
  HANDLE timer_ = nullptr;
  bool finerTicks_ = false;  // timeBeginPeriod(1) is in force
  LARGE_INTEGER frequency_{};
  bool ended_ = false;
  EngineUniform uniform_;
  std::unique_ptr<GdiSurface> surface_;
  std::unique_ptr<Form1> form_;
};

}  // namespace qs::win32
