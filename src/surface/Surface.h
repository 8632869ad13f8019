// Surface: the drawing calls the show makes, over the frame buffer.
//
// The calls keep the classic immediate-mode semantics: a text position that every
// line and box leaves at its second corner, a fore colour, a font size, and
// PrintItems that writes a run of text whose top-left corner is the text position.
// Coordinates are logical pixels in double precision (a single-precision one is
// exact in it), rounded once to the nearest pixel, halves to even;
// a line whose end points round to the same pixel paints nothing, so the
// zero-length line that places text leaves no dot. The frame buffer states the
// rest of the pixel rules.
//
// Text hangs from its position: the position is the top-left corner of the run's
// capital letters, so a 25-point letter fills its 30-pixel cell and the erase
// boxes take it away whole. The glyphs come from the backend's GlyphSource; short
// runs (a customer's letter, a slot number) are rendered once and kept, since a
// walking letter is drawn 80 times a second.
//
// Text is drawn in glyphs down to an em of 5.5 device pixels (points * dpi / 72):
// the 10-point figures and labels from 40 dpi up, the 25-point letters from 16
// dpi. Smaller glyphs are blots no one reads, so a run below that size is drawn as
// a bar instead: one device row across its ink, in the middle of its ink's rows,
// at half strength, which shows where the figure or the letter stands and lies
// inside the box that erases the run.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>

#include "surface/FrameBuffer.h"
#include "surface/Glyphs.h"

namespace qs {

// One item of PrintItems: a string or a number in the text form of its type.
using PrintItem = std::variant<std::string_view, std::int16_t, std::int32_t, float, double>;

// Sees every drawing call as it reaches the frame buffer, in logical pixels, so a
// test can check the order of drawing as well as the pixels.
class SurfaceObserver {
 public:
  virtual ~SurfaceObserver() = default;
  virtual void OnLine(Pixel a, Pixel b, Rgb colour) = 0;
  virtual void OnBox(Pixel topLeft, Pixel bottomRight, Rgb colour) = 0;
  virtual void OnText(Pixel at, std::string_view utf8, int points, Rgb colour) = 0;
  virtual void OnClear() = 0;
};

class Surface {
 public:
  Surface(FrameBuffer& buffer, GlyphSource& glyphs) : buffer_(buffer), glyphs_(glyphs) {}
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  void DrawLine(double x1, double y1, double x2, double y2);
  void DrawLine(double x1, double y1, double x2, double y2, Rgb colour);
  void FillBox(double x1, double y1, double x2, double y2, Rgb colour);
  void PrintItems(std::initializer_list<PrintItem> items);
  void SetFontSize(int points) { points_ = points; }
  void SetForeColour(Rgb colour) { fore_ = colour; }
  void ClearSurface();

  [[nodiscard]] Rgb ForeColour() const { return fore_; }
  [[nodiscard]] int FontSize() const { return points_; }
  [[nodiscard]] double TextX() const { return textX_; }
  [[nodiscard]] double TextY() const { return textY_; }
  [[nodiscard]] FrameBuffer& Buffer() { return buffer_; }
  [[nodiscard]] const FrameBuffer& Buffer() const { return buffer_; }
  void SetObserver(SurfaceObserver* observer) { observer_ = observer; }
  [[nodiscard]] SurfaceObserver* Observer() const { return observer_; }

  // The rounding of a coordinate to a logical pixel (nearest, halves to even).
  static int ToPixel(double v);
  // Whether text of this size is drawn in glyphs at this scale (else as a bar).
  static constexpr bool Legible(int points, int dpi) { return 2 * points * dpi >= 11 * 72; }
  // How far PrintItems moves the text position down: one line of text.
  static int LineHeight(int points) { return (points * 4 + 2) / 3 + points / 4; }

 private:
  // The coverage of a run at the buffer's scale.
  const Coverage& CoverageOf(std::string_view utf8, int points);
  // The run's coverage in glyphs, or as its bar where they are too small to read.
  void Render(std::string_view utf8, int points, Coverage& out);

  FrameBuffer& buffer_;
  GlyphSource& glyphs_;
  SurfaceObserver* observer_ = nullptr;
  Rgb fore_ = RGB(255, 255, 255);
  int points_ = 10;
  double textX_ = 0;
  double textY_ = 0;

  static constexpr std::size_t kKeptBytes = 2;
  std::map<std::tuple<int, int, std::string>, Coverage> kept_;  // (dpi, points, text)
  // The run found last (a walking letter is the same run step after step).
  const std::tuple<int, int, std::string>* lastKey_ = nullptr;
  const Coverage* lastCoverage_ = nullptr;
  Coverage scratch_;
};

}  // namespace qs
