// HeadlessShow: the real show (Form1 with the program's own uniform source) on the
// core's frame buffer, with the real glyphs, a virtual clock and no input, for
// tests and screenshots. Every wait simply moves the clock to its deadline, so a
// minute of show time runs in a moment and a seed always gives the same frames.
//
// The caller sees the frame buffer at the end of every event (after its graph
// step, the last thing an event draws) and decides there whether the show goes on.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Reference.h"  // WritePpm
#include "queue/Uniform.h"
#include "saver/Clock.h"
#include "saver/Form1.h"
#include "saver/Host.h"
#include "surface/FrameBuffer.h"
#include "surface/Glyphs.h"
#include "surface/Surface.h"

namespace qs::headless {

struct Config {
  std::uint64_t Seed = 1;
  // The screen in device pixels and the desktop's scale.
  int Width = 1920;
  int Height = 1080;
  int Dpi = FrameBuffer::kBaseDpi;
  // A window the scene is fit in (a daemon's), not a display.
  bool Window = false;
};

// Where the show stands when an event has been drawn.
struct Moment {
  int Event = 0;             // events of the run so far, from 1
  int Episode = 0;           // from 1
  int EventInEpisode = 0;    // from 1
  int Kind = 0;              // QueueModel::Arrival, CompletionAt1 or CompletionAt2
  bool EndsEpisode = false;  // the episode's last event: the next draw clears the screen
};

class HeadlessShow final : public Host, public Clock, public ShowObserver, public SurfaceObserver {
 public:
  HeadlessShow(const Config& config, GlyphSource& glyphs);
  HeadlessShow(const HeadlessShow&) = delete;
  HeadlessShow& operator=(const HeadlessShow&) = delete;

  // Runs the show; afterEvent sees every event's finished frame and returns false
  // to stop the show there (the stop comes as a key press in the next wait).
  void Run(const std::function<bool(const Moment&)>& afterEvent);

  // Also tells another observer of every drawing call (a test's recorder).
  void SetDrawingObserver(SurfaceObserver* observer) { forward_ = observer; }
  // Runs at every wait of the show, before the clock moves: the frame as the
  // screen shows it then.
  void SetWaitObserver(std::function<void()> atWait) { atWait_ = std::move(atWait); }
  // The screen takes a new size and scale, as a host finds after a change, and
  // tells the show.
  void Resize(int width, int height, int dpi);

  [[nodiscard]] const FrameBuffer& Buffer() const { return buffer_; }
  [[nodiscard]] FrameBuffer& Buffer() { return buffer_; }
  [[nodiscard]] const Surface& Drawing() const { return surface_; }
  [[nodiscard]] const Form1& Show() const { return form_; }
  [[nodiscard]] Form1& Show() { return form_; }
  [[nodiscard]] const Config& Settings() const { return config_; }
  [[nodiscard]] std::int64_t ShowTimeNs() const { return now_ - kStartNs; }
  [[nodiscard]] bool Ended() const { return ended_; }

  // Host
  bool GetScreenSaveActive() override { return screenSave_; }
  void SetScreenSaveActive(bool active) override { screenSave_ = active; }
  void ShowCursor(bool) override {}
  void ShowWindow(bool) override {}
  std::vector<Display> Displays() override;
  void SizeBuffer(int deviceWidth, int deviceHeight, int dpi) override {
    buffer_.Attach(deviceWidth, deviceHeight, dpi);
  }
  void Present(const DeviceRect&) override {}
  void WaitEvents(std::int64_t deadlineNs) override;
  void EndProgram() override { ended_ = true; }
  // Clock
  std::int64_t NowNs() override { return now_; }
  std::uint64_t Seed() override { return config_.Seed; }
  // ShowObserver
  void EpisodeEnded(std::int64_t, std::int64_t) override {
    ++episode_;
    eventInEpisode_ = 0;
  }
  // SurfaceObserver: an event ends with the vertical step of the graph.
  void OnLine(Pixel a, Pixel b, Rgb colour) override;
  void OnBox(Pixel topLeft, Pixel bottomRight, Rgb colour) override {
    if (forward_ != nullptr) forward_->OnBox(topLeft, bottomRight, colour);
  }
  void OnText(Pixel at, std::string_view utf8, int points, Rgb colour) override {
    if (forward_ != nullptr) forward_->OnText(at, utf8, points, colour);
  }
  void OnClear() override {
    if (forward_ != nullptr) forward_->OnClear();
  }

 private:
  static constexpr std::int64_t kStartNs = 1'000'000'000;

  Config config_;
  FrameBuffer buffer_;
  Surface surface_;
  EngineUniform uniform_;
  Form1 form_;
  SurfaceObserver* forward_ = nullptr;
  const std::function<bool(const Moment&)>* afterEvent_ = nullptr;
  std::function<void()> atWait_;
  std::int64_t now_ = kStartNs;
  bool screenSave_ = true;
  bool stopping_ = false;
  bool ended_ = false;
  int event_ = 0;
  int episode_ = 1;
  int eventInEpisode_ = 0;
};

}  // namespace qs::headless
