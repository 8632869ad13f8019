// Form1's stop handling, pacing, its start and end sequences, and the scene's
// place and scale on the displays.
#include "saver/Form1.h"

#include <algorithm>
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
  TakeArea();
  // Refresh: the whole window at once.
  surface_.Buffer().TakeDirty();
  PresentOnDisplay(surface_.Buffer().Whole());
  schedule_ = Now();
}

void Form1::PresentChanges() { PresentOnDisplay(surface_.Buffer().TakeDirty()); }

void Form1::PresentOnDisplay(DeviceRect area) {
  const FrameBuffer& buffer = surface_.Buffer();
  // Only the scene's display shows the scene: what lies beyond its edges is cut off.
  if (area_.display.Width > 0)
    area = area.Within(DeviceRect{-buffer.DeviceLeft(), -buffer.DeviceTop(), area_.display.Width - buffer.DeviceLeft(),
                                  area_.display.Height - buffer.DeviceTop()});
  if (!area.Empty()) host_.Present(area);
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

void Form1::RequestStop() { StopFlag_ = -1; }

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
  if (Now() - schedule_ > kStallNs) schedule_ = Now();
  schedule_ += static_cast<std::int64_t>(n) * kUnitNs;
  do {
    host_.WaitEvents(schedule_ + heldNs_);
    if (changed_) {
      changed_ = false;
      PresentChanges();
      // Whatever the change cost is not the show's time: it goes on from where
      // its schedule stood, without a burst of steps to catch up.
      const std::int64_t late = Now() - schedule_;
      if (late > 0) heldNs_ += late;
    }
    if (StopFlag_ == -1) return false;
  } while (Now() < schedule_);
  return true;
}

void Form1::TakeArea() {
  const std::vector<Display> displays = host_.Displays();
  const int primary = scene::PrimaryIndex(displays);
  Area area;
  area.display = primary >= 0 ? displays[static_cast<std::size_t>(primary)]
                              : Display{0, 0, scene::kBoxWidth, scene::kBoxHeight, FrameBuffer::kBaseDpi, true};
  area.dpi = scene::AreaDpi(area.display);
  // The display's size in logical pixels, a fraction where the scale makes one,
  // as the screen's twips over 15 are: a logical pixel of which only a part
  // lies on the display gives the scene no room.
  const auto logicalOf = [&area](int devicePixels) {
    return static_cast<double>(std::max(devicePixels, 1)) * FrameBuffer::kBaseDpi / area.dpi;
  };
  area.width = logicalOf(area.display.Width);
  area.height = logicalOf(area.display.Height);
  FrameBuffer& buffer = surface_.Buffer();
  const scene::BufferSize size = scene::BufferOn(area.display, area.dpi);
  if (buffer.Dpi() != area.dpi || buffer.DeviceWidth() != size.Width || buffer.DeviceHeight() != size.Height)
    host_.SizeBuffer(size.Width, size.Height, area.dpi);
  area_ = area;
}

float Form1::RoomX() const { return static_cast<float>(area_.width - scene::PlaceWidth(area_.display)); }

double Form1::RoomY() const { return area_.height - scene::kLayoutHeight; }

void Form1::ChooseOrigin() {
  OriginX_ = uniform_.Draw() * RoomX();
  OriginY_ = RoundToInt16(static_cast<double>(uniform_.Draw()) * RoomY());
}

bool Form1::AreaHoldsOrigin() const {
  const auto within = [](double origin, double room) {
    return room >= 0 ? origin >= 0 && origin <= room : origin >= room && origin <= 0;
  };
  // OriginY is rounded: the room's own rounding is the furthest it can lie.
  return within(OriginX_, RoomX()) && within(OriginY_, RoundToInt16(RoomY()));
}

void Form1::PlaceBuffer() {
  surface_.Buffer().SetOrigin(scene::BufferStart(Surface::ToPixel(OriginX_)), scene::BufferStart(OriginY_));
}

void Form1::DisplaysChanged() {
  TakeArea();
  if (!history_.started) return;
  if (!AreaHoldsOrigin()) ChooseOrigin();
  PlaceBuffer();
  Repaint();
  changed_ = true;
}

}  // namespace qs
