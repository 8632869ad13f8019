// The scene drawn afresh from the show's present state, to hold a live frame
// against: what the screen should show now that the walks and completions so far
// are over, with no trace of them. The fresh drawing is the show's own repaint
// from state, a second path to the pixels beside the drawing step by step. Used
// by the headless clean-scene tests and by the probes that hold the real saver
// windows (X and Win32) at a chosen event; each brings its own platform's glyphs.
#pragma once

#include <string>

#include "saver/Form1.h"
#include "surface/FrameBuffer.h"
#include "surface/Glyphs.h"
#include "surface/Surface.h"

namespace qs::headless {

// The scene drawn from scratch from the show's present state.
class Reference {
 public:
  explicit Reference(GlyphSource& glyphs) : surface_(buffer_, glyphs) {}

  // A buffer of the live one's size, scale and place, with the whole scene drawn
  // from the show's state.
  const FrameBuffer& Draw(const FrameBuffer& live, const Form1& show);

 private:
  FrameBuffer buffer_;
  Surface surface_;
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

// The live buffer against the fresh drawing of the show's present state.
Difference CheckScene(const FrameBuffer& live, const Form1& show, Reference& reference);

// Writes the screen of this many device pixels as a binary PPM (P6): black, with
// the buffer at its place; false when the file cannot be written.
bool WritePpm(const FrameBuffer& buffer, int screenWidth, int screenHeight, const std::string& path);

}  // namespace qs::headless
