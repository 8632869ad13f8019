// Surface: the drawing calls the show makes, over whatever toolkit draws them.
//
// The public calls keep the classic immediate-mode semantics: a text position that
// every line and box leaves at its second corner, a fore colour, a font size, and
// PrintItems that writes a run of text whose top-left corner is the text position.
// A backend only paints: it implements the protected Paint* hooks, which receive
// whole logical pixels.
//
// Pixel rules, the same on every surface:
// - Coordinates are logical pixels; a point is rounded to the nearest pixel, halves
//   to even.
// - A line covers every pixel from its first to its second end point, both included.
//   A line whose end points round to the same pixel paints nothing, so the zero-length
//   line that places text leaves no dot.
// - A box covers every pixel between its two corners, both edges included.
// - Text hangs from its position: the position is the top-left corner of the run's
//   capital letters, so the baseline lies one cap height below it. The 25-point
//   letters then fill their 30-pixel cells and the erase boxes take them away
//   whole, whatever the typeface's line spacing; only descenders reach below.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace qs {

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend constexpr bool operator==(Rgb, Rgb) = default;
};

constexpr Rgb RGB(int r, int g, int b) {
  return Rgb{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)};
}
inline constexpr Rgb kBlack = RGB(0, 0, 0);
inline constexpr Rgb kCyan = RGB(0, 255, 255);

struct Pixel {
  int x = 0;
  int y = 0;
  friend constexpr bool operator==(Pixel, Pixel) = default;
};

// One item of PrintItems: a string or a number in the text form of its type.
using PrintItem = std::variant<std::string_view, std::int16_t, std::int32_t, float, double>;

class Surface {
 public:
  virtual ~Surface() = default;

  void DrawLine(float x1, float y1, float x2, float y2);
  void DrawLine(float x1, float y1, float x2, float y2, Rgb colour);
  void FillBox(float x1, float y1, float x2, float y2, Rgb colour);
  void PrintItems(std::initializer_list<PrintItem> items);
  void SetFontSize(int points);
  void SetForeColour(Rgb colour) { fore_ = colour; }
  void ClearSurface();
  void Refresh() { Present(); }
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }

  [[nodiscard]] Rgb ForeColour() const { return fore_; }
  [[nodiscard]] int FontSize() const { return points_; }
  [[nodiscard]] float TextX() const { return textX_; }
  [[nodiscard]] float TextY() const { return textY_; }

  // The rounding of a coordinate to a logical pixel (nearest, halves to even).
  static int ToPixel(float v);

 protected:
  // A line of pixels from a to b, both included; a != b.
  virtual void PaintLine(Pixel a, Pixel b, Rgb colour) = 0;
  // A solid box; topLeft.x <= bottomRight.x and topLeft.y <= bottomRight.y, both edges included.
  virtual void PaintBox(Pixel topLeft, Pixel bottomRight, Rgb colour) = 0;
  // Text (UTF-8) whose top-left corner is at, in the default typeface at the given size.
  virtual void PaintText(Pixel at, std::string_view utf8, int points, Rgb colour) = 0;
  // Fills the whole surface with black.
  virtual void PaintClear() = 0;
  // Puts what was painted since the last present on the screen.
  virtual void Present() = 0;
  virtual void SetVisible(bool visible) = 0;
  // The height of one line of text, which PrintItems moves the text position down by.
  [[nodiscard]] virtual int LineHeight(int points) const;

 private:
  Rgb fore_ = RGB(255, 255, 255);
  int points_ = 10;
  float textX_ = 0;
  float textY_ = 0;
};

}  // namespace qs
