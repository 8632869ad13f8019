// Form1's stop handling, pacing and its start and end sequences.
#include "saver/Form1.h"

#include <cmath>
#include <limits>

namespace qs {

// To the nearest, halves to even, and held within the 16-bit range.
std::int16_t Form1::RoundToInt16(double v) {
  if (std::isnan(v)) return 0;
  const double r = std::nearbyint(v);
  if (r <= std::numeric_limits<std::int16_t>::min()) return std::numeric_limits<std::int16_t>::min();
  if (r >= std::numeric_limits<std::int16_t>::max()) return std::numeric_limits<std::int16_t>::max();
  return static_cast<std::int16_t>(r);
}

Form1::Form1(Host& host, Surface& surface, UniformSource& uniform, Clock& clock)
    : host_(host), surface_(surface), uniform_(uniform), clock_(clock), model_(uniform) {}

void Form1::Form_Load() {
  StartSequence();
  ShowLoop();
  ExitPath();
}

void Form1::StartSequence() {
  host_.ShowWindow(true);
  uniform_.Seed(clock_.Seed());
  StopFlag_ = 0;
  // Screen saving is switched on while the saver runs; the state found here is
  // put back at the end, so one run never leaves the system without a screen saver.
  savedScreenSave_ = host_.GetScreenSaveActive();
  host_.SetScreenSaveActive(true);
  host_.ShowCursor(false);
  // Refresh: the whole window at once.
  surface_.Buffer().TakeDirty();
  host_.Present(surface_.Buffer().Whole());
  schedule_ = clock_.NowNs();
}

void Form1::PresentChanges() {
  const DeviceRect changed = surface_.Buffer().TakeDirty();
  if (!changed.Empty()) host_.Present(changed);
}

void Form1::ExitPath() {
  surface_.ClearSurface();
  host_.ShowWindow(false);
  Form_Unload();
}

void Form1::Form_Unload() {
  host_.SetScreenSaveActive(savedScreenSave_);
  host_.ShowCursor(true);
  host_.EndProgram();
}

void Form1::Form_Click() { StopFlag_ = -1; }

void Form1::Form_KeyDown() { StopFlag_ = -1; }

void Form1::Form_MouseMove(float x, float y) {
  const std::int16_t px = RoundToInt16(x);
  const std::int16_t py = RoundToInt16(y);
  // The first report only latches the position (a report at (0, 0) latches
  // nothing, so the next one latches instead); a later one elsewhere stops.
  if (LatchX_ == 0 && LatchY_ == 0) {
    LatchX_ = px;
    LatchY_ = py;
    return;
  }
  if (px != LatchX_ || py != LatchY_) StopFlag_ = -1;
}

bool Form1::WaitUnits(std::int32_t n) {
  if (n < 1) return true;
  episodeUnits_ += n;
  PresentChanges();
  // The schedule is absolute, so time spent drawing between waits is absorbed
  // rather than added; only a long stall starts it afresh.
  if (clock_.NowNs() - schedule_ > kStallNs) schedule_ = clock_.NowNs();
  schedule_ += static_cast<std::int64_t>(n) * kUnitNs;
  do {
    host_.WaitEvents(schedule_);
    if (StopFlag_ == -1) return false;
  } while (clock_.NowNs() < schedule_);
  return true;
}

}  // namespace qs
