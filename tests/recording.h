// The recording fixture: a frame buffer drawn through the real Surface, with
// glyphs that are solid cells (a fixed nominal cell per character) and a log of
// every drawing call, so a test can check both the order of drawing and what is
// left on screen. The host fake adds the window's Show and Hide to the same log.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "surface/FrameBuffer.h"
#include "surface/Glyphs.h"
#include "surface/Surface.h"

namespace qs::testing {

struct SurfaceCall {
  enum class Kind { Line, Box, Text, Clear, Show, Hide };
  Kind kind = Kind::Line;
  Pixel a;     // line start, box top-left, text position
  Pixel b;     // line end, box bottom-right
  Rgb colour;  // line, box and text colour
  std::string text;
  int points = 0;  // text size
  friend bool operator==(const SurfaceCall&, const SurfaceCall&) = default;
};

std::string Describe(const SurfaceCall& call);

// Every character a solid cell of CharWidth x CharHeight logical pixels, hung from
// the text position. A capital letter alone is marked so that the screen tells
// which letter stands where: in the top row of its cell, column j (0..4) is left
// blank when bit j of its number (A = 1 .. Z = 26) is set.
class CellGlyphs final : public GlyphSource {
 public:
  static int CharWidth(int points) { return points * 4 / 5; }
  static int CharHeight(int points) { return points; }
  void Render(std::string_view utf8, int points, int dpi, Coverage& out) override;
};

class RecordingSurface final : public SurfaceObserver {
 public:
  RecordingSurface(int width, int height, int dpi = FrameBuffer::kBaseDpi);
  RecordingSurface(const RecordingSurface&) = delete;
  RecordingSurface& operator=(const RecordingSurface&) = delete;

  [[nodiscard]] Surface& Drawing() { return surface_; }
  [[nodiscard]] FrameBuffer& Buffer() { return buffer_; }
  [[nodiscard]] const std::vector<SurfaceCall>& Calls() const { return calls_; }
  void ForgetCalls() { calls_.clear(); }
  void Record(SurfaceCall call) { calls_.push_back(std::move(call)); }
  [[nodiscard]] bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  // The colour left at a logical pixel; black outside the surface.
  [[nodiscard]] Rgb At(int x, int y) const { return buffer_.At(x, y); }
  [[nodiscard]] int CountInBox(Pixel topLeft, Pixel bottomRight, Rgb colour) const {
    return buffer_.CountInBox(topLeft, bottomRight, colour);
  }
  // The 25-point letter whose cell hangs from a logical pixel, read off the
  // screen (at 96 dpi): 0 when the cell is blank, '?' when it is neither blank
  // nor one whole letter.
  [[nodiscard]] char LetterAt(Pixel at) const;

  void OnLine(Pixel a, Pixel b, Rgb colour) override;
  void OnBox(Pixel topLeft, Pixel bottomRight, Rgb colour) override;
  void OnText(Pixel at, std::string_view utf8, int points, Rgb colour) override;
  void OnClear() override;

 private:
  FrameBuffer buffer_;
  CellGlyphs glyphs_;
  Surface surface_;
  std::vector<SurfaceCall> calls_;
  bool visible_ = false;
};

}  // namespace qs::testing
