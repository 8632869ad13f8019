// SceneHold: for the probes that run the real saver window (on X, and under
// Wine): follows the show through its surface and, at a chosen event, writes
// the frame buffer to a file, holds it against the scene drawn afresh from the
// show's state (with the same glyphs) and reports on standard output
//   scene event=E episode=P level=L completions=C busy=B seconds=S stray=N lost=M lost_elsewhere=K
//   stray at: (x,y) ...        (scene coordinates; only when there is any)
//   lost at: (x,y) ...         (outside the one allowed place; only when there is any)
//   held
// then asks its host to hold the show as it stands: nothing more is drawn, the
// window keeps answering exposes, and input or an end signal ends it as usual.
// busy counts the completions that left a queue (three or more in the system
// before them), seconds the time since the probe began.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "Reference.h"
#include "saver/Form1.h"
#include "surface/Glyphs.h"
#include "surface/Surface.h"

namespace qs::e2e {

class SceneHold final : public SurfaceObserver {
 public:
  // Holds at the event-th event of the run (from 1), or at the first after it
  // that does not end its episode (an episode's last event is cleared at once).
  SceneHold(int event, std::string frameFile, GlyphSource& glyphs, std::function<void()> hold);

  // Follows this show from its first draw on.
  void Follow(Surface& surface, const Form1& show);

  void OnLine(Pixel a, Pixel b, Rgb colour) override;
  void OnBox(Pixel, Pixel, Rgb) override {}
  void OnText(Pixel, std::string_view, int, Rgb) override {}
  void OnClear() override { ++episode_; }

 private:
  void Hold();

  int target_;
  std::string frameFile_;
  GlyphSource& glyphs_;
  std::function<void()> hold_;
  Surface* surface_ = nullptr;
  const Form1* show_ = nullptr;
  std::chrono::steady_clock::time_point began_ = std::chrono::steady_clock::now();
  int event_ = 0;
  int episode_ = 1;
  int completions_ = 0;
  int busy_ = 0;
  bool held_ = false;
};

}  // namespace qs::e2e
