// Test doubles for the saver: a host on a virtual clock that records the system
// calls and the presents and runs scripted input at chosen moments, and a uniform
// source that hands out a scripted list of draws.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "queue/Uniform.h"
#include "recording.h"
#include "saver/Clock.h"
#include "saver/Form1.h"
#include "saver/Host.h"

namespace qs::testing {

class ScriptedUniform final : public UniformSource {
 public:
  explicit ScriptedUniform(std::vector<float> draws = {}) : draws_(std::move(draws)) {}
  void Add(std::initializer_list<float> more) { draws_.insert(draws_.end(), more); }
  float Draw() override {
    if (next_ >= draws_.size()) {
      ADD_FAILURE() << "draw " << next_ << " was not scripted";
      return 0.5f;
    }
    return draws_[next_++];
  }
  void Seed(std::uint64_t seed) override { seeds.push_back(seed); }
  [[nodiscard]] std::size_t Used() const { return next_; }
  std::vector<std::uint64_t> seeds;

 private:
  std::vector<float> draws_;
  std::size_t next_ = 0;
};

// The size of the scene's display, in device pixels.
struct ScreenSize {
  int Width = 0;
  int Height = 0;
};

class FakeHost final : public Host, public Clock, public ShowObserver {
 public:
  explicit FakeHost(ScreenSize screen = {1920, 1080}, bool screenSave = true)
      : screen_(screen), screenSave_(screenSave) {}

  bool GetScreenSaveActive() override {
    log.push_back("GetScreenSaveActive");
    return screenSave_;
  }
  void SetScreenSaveActive(bool active) override {
    log.push_back(std::string("SetScreenSaveActive(") + (active ? "1" : "0") + ")");
    screenSave_ = active;
  }
  void ShowCursor(bool visible) override { log.push_back(std::string("ShowCursor(") + (visible ? "1" : "0") + ")"); }
  void ShowWindow(bool visible) override {
    if (surface) surface->SetVisible(visible);
  }
  std::vector<Display> Displays() override {
    now += displaysCostNs;
    return {Display{0, 0, screen_.Width, screen_.Height, dpi, true, window}};
  }
  // The recording surface's buffer takes the size the show asks for.
  void SizeBuffer(int deviceWidth, int deviceHeight, int scale) override {
    sizes.push_back({deviceWidth, deviceHeight, scale});
    if (surface) surface->Buffer().Attach(deviceWidth, deviceHeight, scale);
  }
  void Present(const DeviceRect& area) override {
    const FrameBuffer* buffer = surface != nullptr ? &surface->Buffer() : nullptr;
    presents.push_back(
        {area, dispatches, buffer != nullptr ? buffer->DeviceLeft() : 0, buffer != nullptr ? buffer->DeviceTop() : 0});
  }
  void EndProgram() override { log.push_back("EndProgram"); }
  std::uint64_t Seed() override { return 4711; }
  std::int64_t NowNs() override { return now; }

  // Each call is one batch: the next scripted input due by the deadline runs (the
  // clock moving to its moment), or else the clock moves to the deadline.
  void WaitEvents(std::int64_t deadlineNs) override {
    ++dispatches;
    if (surface) waitMarks.push_back(surface->Calls().size());
    deadlines.push_back(deadlineNs);
    now += costPerWaitNs;
    if (onDispatch && onDispatch(dispatches)) return;
    if (!inputs.empty() && inputs.front().at <= deadlineNs) {
      now = std::max(now, inputs.front().at);
      auto handler = std::move(inputs.front().handler);
      inputs.erase(inputs.begin());
      handler();
      return;
    }
    now = std::max(now, deadlineNs);
  }
  void EpisodeEnded(std::int64_t scheduledNs, std::int64_t wallNs) override {
    episodes.push_back({scheduledNs, wallNs});
    if (onEpisodeEnd) onEpisodeEnd(episodes.size());
  }

  [[nodiscard]] bool ScreenSave() const { return screenSave_; }
  // A new size of the display, as a host finds it after a change.
  void Resize(ScreenSize screen) { screen_ = screen; }
  // The first batch of events runs this input (a key press, say) and nothing else.
  void InputInFirstDispatch(std::function<void()> input) {
    onDispatch = [input = std::move(input)](int n) {
      if (n != 1) return false;
      input();
      return true;
    };
  }

  struct Input {
    std::int64_t at;
    std::function<void()> handler;
  };
  struct Presented {
    DeviceRect area;
    int afterDispatches;  // how many batches of events had been dispatched before it
    int left, top;        // where the buffer lay on the display then (with a surface)
  };
  struct Size {
    int width, height, dpi;
  };
  struct Episode {
    std::int64_t scheduledNs;
    std::int64_t wallNs;
  };

  std::int64_t now = 1'000'000'000;
  int dpi = FrameBuffer::kBaseDpi;      // the display's scale
  bool window = false;                  // a window the scene is fit in, not a display
  std::int64_t costPerWaitNs = 0;       // time that passes before each wait, as drawing would take
  std::int64_t displaysCostNs = 0;      // time that passes as the show reads the displays
  std::vector<Input> inputs;            // in time order
  std::function<bool(int)> onDispatch;  // runs first in the n-th call; true ends the batch
  std::function<void(std::size_t)> onEpisodeEnd;
  std::vector<std::string> log;
  std::vector<std::int64_t> deadlines;
  std::vector<std::size_t> waitMarks;  // surface calls made before each dispatch
  std::vector<Episode> episodes;
  std::vector<Presented> presents;
  std::vector<Size> sizes;  // of the buffer, as the show asked for them
  int dispatches = 0;
  RecordingSurface* surface = nullptr;

 private:
  ScreenSize screen_;
  bool screenSave_;
};

}  // namespace qs::testing
