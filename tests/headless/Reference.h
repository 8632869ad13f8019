// The scene drawn afresh from the show's present state, to hold a live frame
// against: what the screen should show now that the walks and completions so far
// are over, with no trace of them. Used by the headless clean-scene test and by
// the probes that hold the real saver windows (X and Win32) at a chosen event;
// each brings its own platform's glyphs.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "queue/QueueModel.h"
#include "saver/Form1.h"
#include "surface/FrameBuffer.h"
#include "surface/Glyphs.h"
#include "surface/Surface.h"

namespace qs::headless {

// One step of the graph: the level held from T0 to T1, then the jump.
struct Step {
  double T0, T1;
  int From, To;
};

// What the current episode has put up that the model does not keep: the graph's
// steps, one per event, and the texts last printed, by position. Observe the
// show's surface with it and tell it of the end of every event (after the
// event's graph step); a clear of the screen (an episode's end) starts it afresh.
class SceneRecord final : public SurfaceObserver {
 public:
  // The event just drawn, read from the model.
  void EventEnded(const QueueModel& model);
  [[nodiscard]] const std::vector<Step>& Graph() const { return graph_; }
  // The text printed last at the W field of the status line ("W=..."), or empty
  // when no completion has printed it this episode.
  [[nodiscard]] std::string WText(const Form1& show) const;

  void OnLine(Pixel, Pixel, Rgb) override {}
  void OnBox(Pixel, Pixel, Rgb) override {}
  void OnText(Pixel at, std::string_view utf8, int, Rgb) override { texts_[{at.x, at.y}] = std::string(utf8); }
  void OnClear() override;

 private:
  std::vector<Step> graph_;
  double lastTime_ = 0;
  std::map<std::pair<int, int>, std::string> texts_;
};

// The scene drawn from scratch from the show's present state.
class Reference {
 public:
  // A buffer of the live one's size and scale, drawn with the same glyphs.
  Reference(int deviceWidth, int deviceHeight, int dpi, GlyphSource& glyphs);

  const FrameBuffer& Draw(const Form1& show, Rgb fore, const std::vector<Step>& graph, const std::string& wText);

 private:
  void Line(float x1, float y1, float x2, float y2);
  void Line(float x1, float y1, float x2, float y2, Rgb colour);
  void Print(float x, float y, std::initializer_list<PrintItem> items);

  FrameBuffer buffer_;
  Surface surface_;
  float ox_ = 0, oy_ = 0;
};

// Device pixels inked on the screen where the fresh drawing has none (stray), and
// the reverse (lost), with the first few of each in scene coordinates. Lost ink is
// allowed in one place only, so it is counted apart: the show's clear of server
// 1's cell, (550, 0)-(580, 30), includes the row of the asterisk at (560, 30)
// that hangs from it.
struct Difference {
  int stray = 0;
  int lost = 0;
  int lostElsewhere = 0;
  std::string where;
  std::string lostWhere;
};

Difference Compare(const FrameBuffer& live, const FrameBuffer& fresh, const Form1& show);

// The live buffer against the reference drawing of the show's present state.
Difference CheckScene(const FrameBuffer& live, const Form1& show, Rgb fore, const SceneRecord& record,
                      Reference& reference);

// Writes the buffer as a binary PPM (P6); false when the file cannot be written.
bool WritePpm(const FrameBuffer& buffer, const std::string& path);

}  // namespace qs::headless
