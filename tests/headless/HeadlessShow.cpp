#include "HeadlessShow.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace qs::headless {

HeadlessShow::HeadlessShow(const Config& config, GlyphSource& glyphs)
    : config_(config),
      buffer_(config.Width, config.Height, config.Dpi),
      surface_(buffer_, glyphs),
      form_(*this, surface_, uniform_, *this) {
  surface_.SetObserver(this);
  form_.SetShowObserver(this);
}

std::vector<Display> HeadlessShow::Displays() {
  // Whole logical pixels only, so the scene never reaches past the buffer.
  const int width = config_.Width * FrameBuffer::kBaseDpi / config_.Dpi;
  const int height = config_.Height * FrameBuffer::kBaseDpi / config_.Dpi;
  return {Display{0, 0, width, height, config_.Dpi, true}};
}

void HeadlessShow::WaitEvents(std::int64_t deadlineNs) {
  if (stopping_) {
    form_.Form_KeyDown();
    return;
  }
  now_ = std::max(now_, deadlineNs);
}

void HeadlessShow::OnLine(Pixel a, Pixel b, Rgb colour) {
  if (forward_ != nullptr) forward_->OnLine(a, b, colour);
  if (colour != kCyan || a.x != b.x || stopping_ || afterEvent_ == nullptr) return;
  ++event_;
  ++eventInEpisode_;
  const QueueModel& model = form_.Model();
  const Moment moment{event_, episode_, eventInEpisode_, model.EventKind, model.SimTime >= model.Horizon};
  if (!(*afterEvent_)(moment)) stopping_ = true;
}

void HeadlessShow::Run(const std::function<bool(const Moment&)>& afterEvent) {
  afterEvent_ = &afterEvent;
  form_.Form_Load();
  afterEvent_ = nullptr;
}

bool WritePpm(const FrameBuffer& buffer, const std::string& path) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!file) return false;
  const int w = buffer.DeviceWidth(), h = buffer.DeviceHeight();
  if (std::fprintf(file.get(), "P6\n%d %d\n255\n", w, h) < 0) return false;
  std::vector<unsigned char> row(static_cast<std::size_t>(w) * 3);
  for (int y = 0; y < h; ++y) {
    const std::uint32_t* pixels = buffer.Row(y);
    for (int x = 0; x < w; ++x) {
      const Rgb c = RgbOf(pixels[x]);
      row[static_cast<std::size_t>(x) * 3] = c.r;
      row[static_cast<std::size_t>(x) * 3 + 1] = c.g;
      row[static_cast<std::size_t>(x) * 3 + 2] = c.b;
    }
    if (std::fwrite(row.data(), 1, row.size(), file.get()) != row.size()) return false;
  }
  return true;
}

}  // namespace qs::headless
