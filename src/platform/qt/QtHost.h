// QtHost: the saver's system calls and pacing on Qt.
//
// - The screen-saving switch is kept as state only: on Linux the desktop owns idle
//   and power management, so a running saver touches no system-wide setting.
// - The cursor is the saver window's: Qt::BlankCursor while hidden.
// - DispatchEvents is a timed wait on Qt's event queue: it first puts what was
//   drawn on the screen, then sleeps in the event dispatcher until an event
//   arrives or a precise timer fires at the deadline. Nothing spins.
// - With QUEUESAVER_TRACE set in the environment, each episode's scheduled and
//   measured length go to stderr, one line per episode, for the timing benchmark.
#pragma once

#include <QTimer>
#include <functional>

#include "saver/Host.h"

namespace qs {

class Form1Window;

// Ends the process at once, with status 0; no destructor or handler runs.
[[noreturn]] void EndProcessNow();

class QtHost final : public Host {
 public:
  // endProgram is what EndProgram does: EndProcessNow in the program, a recorder
  // in a test.
  QtHost(Form1Window& window, std::function<void()> endProgram);

  bool GetScreenSaveActive() override { return screenSaveActive_; }
  void SetScreenSaveActive(bool active) override { screenSaveActive_ = active; }
  void ShowCursor(bool visible) override;
  ScreenSize ScreenPixels() override;
  void EndProgram() override;
  std::uint64_t ClockSeed() override;
  std::int64_t NowNs() override;
  void DispatchEvents(std::int64_t deadlineNs) override;
  void EpisodeTimed(std::int64_t scheduledNs, std::int64_t wallNs) override;

 private:
  Form1Window& window_;
  std::function<void()> endProgram_;
  bool screenSaveActive_ = true;
  bool trace_ = false;
  QTimer wake_;  // wakes the dispatcher at the deadline
};

}  // namespace qs
