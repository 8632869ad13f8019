/*
 * Counts the show's events by watching its surface for the line that ends each one, and at the
 * target event saves and checks the frame, prints the report and calls the host's hold. All of
 * this runs inside the surface's DrawLine call.
 */
#include "SceneHold.h"

#include <cstdio>
#include <utility>

namespace qs::e2e {

SceneHold::SceneHold(int event, std::string frameFile, GlyphSource& glyphs, std::function<void()> hold)
    : target_(event), frameFile_(std::move(frameFile)), glyphs_(glyphs), hold_(std::move(hold)) {}

// Only pointers are kept, so the surface and the show must outlive the drawing that is followed.
void SceneHold::Follow(Surface& surface, const Form1& show) {
  surface_ = &surface;
  show_ = &show;
  surface.SetObserver(this);
}

// An event ends with the vertical step of the graph, the last thing it draws.
void SceneHold::OnLine(Pixel a, Pixel b, Rgb colour) {
  if (held_ || show_ == nullptr || colour != kCyan || a.x != b.x) return;
  const QueueModel& model = show_->Model();
  ++event_;
  if (model.EventKind != QueueModel::Arrival) {
    ++completions_;
    // The model has already taken the customer out, so 1 is added back: 2 left means 3 before,
    // which counts as busy.
    if (model.InSystem + 1 >= 3) ++busy_;
  }
  // Uses >= so that a target falling on an episode's last event moves on to a later one.
  if (event_ >= target_ && model.SimTime < model.Horizon) Hold();
}

void SceneHold::Hold() {
  held_ = true;
  const FrameBuffer& live = surface_->Buffer();
  // The frame as the scene's display shows it: the buffer at its place, black around.
  const Display& screen = show_->SceneArea();
  if (!headless::WritePpm(live, screen.Width, screen.Height, frameFile_))
    std::fprintf(stderr, "cannot write %s\n", frameFile_.c_str());
  headless::Reference reference(glyphs_);
  const headless::Difference d = headless::CheckScene(live, *show_, reference);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began_).count();
  std::printf(
      "scene event=%d episode=%d level=%d completions=%d busy=%d seconds=%.1f stray=%d lost=%d lost_elsewhere=%d\n",
      event_, episode_, show_->Model().InSystem, completions_, busy_, seconds, d.stray, d.lost, d.lostElsewhere);
  if (d.stray > 0) std::printf("stray at:%s\n", d.where.c_str());
  if (d.lostElsewhere > 0) std::printf("lost at:%s\n", d.lostWhere.c_str());
  std::printf("held\n");
  // Output to a pipe is buffered; the flush lets a waiting reader see "held" before the host's
  // hold runs.
  std::fflush(stdout);
  hold_();
}

}  // namespace qs::e2e
