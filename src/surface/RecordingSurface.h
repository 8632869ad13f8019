// RecordingSurface: a surface for tests. It logs every paint call with its
// arguments and colour, and rasterises lines, boxes and text boxes into an RGB
// buffer so that a test can check both the order of drawing and what is left on
// screen. Text is rasterised as a solid box, a fixed nominal cell per character.
#pragma once

#include <string>
#include <vector>

#include "surface/Surface.h"

namespace qs {

struct SurfaceCall {
  enum class Kind { Line, Box, Text, Clear, Present, Show, Hide };
  Kind kind = Kind::Line;
  Pixel a;         // line start, box top-left, text position
  Pixel b;         // line end, box bottom-right
  Rgb colour;      // line, box and text colour
  std::string text;
  int points = 0;  // text size
  friend bool operator==(const SurfaceCall&, const SurfaceCall&) = default;
};

std::string Describe(const SurfaceCall& call);

class RecordingSurface final : public Surface {
 public:
  RecordingSurface(int width, int height);

  [[nodiscard]] const std::vector<SurfaceCall>& Calls() const { return calls_; }
  void ForgetCalls() { calls_.clear(); }
  [[nodiscard]] int Width() const { return width_; }
  [[nodiscard]] int Height() const { return height_; }
  [[nodiscard]] bool Visible() const { return visible_; }
  // The colour left at a pixel; black outside the surface.
  [[nodiscard]] Rgb At(int x, int y) const;
  // How many pixels of the box (edges included) have this colour.
  [[nodiscard]] int CountInBox(Pixel topLeft, Pixel bottomRight, Rgb colour) const;

  // The nominal text cell: each character is this wide, a run this high.
  static int CharWidth(int points) { return points * 4 / 5; }
  static int CharHeight(int points) { return points; }

 protected:
  void PaintLine(Pixel a, Pixel b, Rgb colour) override;
  void PaintBox(Pixel topLeft, Pixel bottomRight, Rgb colour) override;
  void PaintText(Pixel at, std::string_view utf8, int points, Rgb colour) override;
  void PaintClear() override;
  void Present() override;
  void SetVisible(bool visible) override;

 private:
  void Put(int x, int y, Rgb colour);
  void Fill(Pixel topLeft, Pixel bottomRight, Rgb colour);

  int width_;
  int height_;
  bool visible_ = false;
  std::vector<Rgb> pixels_;
  std::vector<SurfaceCall> calls_;
};

}  // namespace qs
