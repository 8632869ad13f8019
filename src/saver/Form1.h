// Form1's logic: the saver window's stop handling, pacing, start and end
// sequences, the episode loop and the customer animation. A backend owns the real
// window; it forwards the window's input events to Form_Click, Form_KeyDown and
// Form_MouseMove, and runs Form_Load once the window exists.
//
// The show draws on the surface's frame buffer; WaitUnits puts what changed on
// the screen through the host before it sleeps, so a present happens once per
// wait and never from anywhere else.
#pragma once

#include <cstdint>

#include "queue/QueueModel.h"
#include "queue/Uniform.h"
#include "saver/Clock.h"
#include "saver/Host.h"
#include "surface/Surface.h"

namespace qs {

// Told at the end of every episode its scheduled and its measured length; the
// timing benchmark and the tests listen, the product does not.
class ShowObserver {
 public:
  virtual ~ShowObserver() = default;
  virtual void EpisodeEnded(std::int64_t scheduledNs, std::int64_t wallNs) = 0;
};

class Form1 {
 public:
  // Real time of one wait unit: one simulated time unit (80000 units) takes one
  // second, one animation step (1000 units) 12.5 ms.
  static constexpr std::int64_t kUnitNs = 12'500;
  // A wait that finds the schedule this far behind (the machine slept, the process
  // was stopped) starts the schedule afresh instead of rushing to catch up.
  static constexpr std::int64_t kStallNs = 250'000'000;

  Form1(Host& host, Surface& surface, UniformSource& uniform, Clock& clock);

  // The start sequence, the show until a stop, then the exit path.
  void Form_Load();

  // Input handlers; they run inside Host::DispatchEvents.
  void Form_Click();
  void Form_KeyDown();
  void Form_MouseMove(float x, float y);

  // n wait units of real time, servicing input. False when a stop was requested:
  // the caller leaves the show at once. For n < 1 nothing happens.
  [[nodiscard]] bool WaitUnits(std::int32_t n);

  [[nodiscard]] std::int16_t StopFlag() const { return StopFlag_; }
  [[nodiscard]] std::int16_t LatchX() const { return LatchX_; }
  [[nodiscard]] std::int16_t LatchY() const { return LatchY_; }
  [[nodiscard]] const QueueModel& Model() const { return model_; }
  void SetShowObserver(ShowObserver* observer) { observer_ = observer; }

  // The show loop: episodes until one ends with a stop requested, or a wait sees one.
  void ShowLoop();
  // One episode; false when a wait saw a stop.
  [[nodiscard]] bool RunEpisode();

  // Scene origin of the current episode.
  [[nodiscard]] float OriginX() const { return OriginX_; }
  [[nodiscard]] std::int16_t OriginY() const { return OriginY_; }

 private:
  void StartSequence();
  // Puts what the show drew since the last present on the screen.
  void PresentChanges();
  void ExitPath();
  void Form_Unload();

  // The scene: a scene point (x, y) is drawn at (OriginX + x, OriginY + y).
  void Line(float x1, float y1, float x2, float y2);
  void Line(float x1, float y1, float x2, float y2, Rgb colour);
  void Box(float x1, float y1, float x2, float y2, Rgb colour);
  void PrintAt(float x, float y, std::initializer_list<PrintItem> items);
  void PrintLetterAt(float x, float y, Letter letter);
  [[nodiscard]] float TimeX(double t) const;
  // Rounding to a 16-bit integer: to the nearest, halves to even (held in range).
  static std::int16_t RoundToInt16(double v);

  void DrawStaticFrame();
  [[nodiscard]] bool AnimateArrival(int before);
  [[nodiscard]] bool AnimateCompletion(int server);

  Host& host_;
  Surface& surface_;
  UniformSource& uniform_;
  Clock& clock_;
  ShowObserver* observer_ = nullptr;
  QueueModel model_;

  std::int16_t StopFlag_ = 0;
  std::int16_t LatchX_ = 0;
  std::int16_t LatchY_ = 0;
  bool savedScreenSave_ = false;
  std::int64_t schedule_ = 0;       // the absolute moment the last wait runs to
  std::int64_t episodeUnits_ = 0;   // wait units asked for in this episode

  // Per episode.
  std::int16_t Horizon_ = 14;
  std::int32_t TimeWait_ = 80000;
  std::int16_t StepWait_ = 1000;
  std::int16_t QueueRow_ = 30;
  float OriginX_ = 0;
  std::int16_t OriginY_ = 0;
};

}  // namespace qs
