// Glyphs: what a backend supplies for text. The core keeps the pixels, so a
// backend only renders a run of text as coverage (0 = none, 255 = full) at the
// frame buffer's resolution; the frame buffer blends it in the fore colour.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace qs {

// A run's coverage in device pixels. Left and Top place the mask's top-left
// corner relative to the device pixel of the run's text position, which is the
// top-left corner of the run's capital letters.
struct Coverage {
  int Width = 0;
  int Height = 0;
  int Left = 0;
  int Top = 0;
  std::vector<std::uint8_t> Alpha;  // Width * Height, row by row

  [[nodiscard]] std::uint8_t At(int x, int y) const {
    return Alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(x)];
  }
};

class GlyphSource {
 public:
  virtual ~GlyphSource() = default;
  // Renders a run of UTF-8 text in the saver's typeface at a point size, for a
  // display of dpi dots per inch (96 is one device pixel per logical pixel).
  virtual void Render(std::string_view utf8, int points, int dpi, Coverage& out) = 0;
};

}  // namespace qs
