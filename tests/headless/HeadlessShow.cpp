/*
 * Drives the form through its own callbacks: Run stays inside Form_Load while waits move a virtual
 * clock on and cyan vertical lines report events to the caller, whose refusal ends the show at a
 * later wait.
 */
#include "HeadlessShow.h"

#include <algorithm>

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
  return {Display{0, 0, config_.Width, config_.Height, config_.Dpi, true, config_.Window}};
}

void HeadlessShow::Resize(int width, int height, int dpi) {
  config_.Width = width;
  config_.Height = height;
  config_.Dpi = dpi;
  form_.DisplaysChanged();
}

void HeadlessShow::WaitEvents(std::int64_t deadlineNs) {
  if (atWait_) atWait_();
  if (stopping_) {
    form_.Form_KeyDown();
    return;
  }
  // A deadline already past leaves the clock alone, so time never runs backwards.
  now_ = std::max(now_, deadlineNs);
}

void HeadlessShow::OnLine(Pixel a, Pixel b, Rgb colour) {
  if (forward_ != nullptr) forward_->OnLine(a, b, colour);
  // The forwarding above comes first, so the other observer also gets lines that end no event or
  // follow a stop.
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

}  // namespace qs::headless
