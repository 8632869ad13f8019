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

// --- The letter cell --------------------------------------------------------------
//
// Text of a point size has a square cell of TextCell(points) logical pixels (1.2
// points, rounded) hanging from its text position; a customer's letter, at
// kLetterPoints, has a cell of 30, the step of the lanes it walks. The show erases
// a letter with the box of its cell and one row more, and a glyph source keeps the
// ink of every capital at that size inside what is left of that box to it: from the
// column after the text position's (a walk's box of the step before takes that one)
// to the cell's last (a walk-off's first box clears the next one beside a server's
// cell), and from the position's row to the box's last. TextCellAt gives these
// device pixels at a scale.

// The size of the customers' letters.
inline constexpr int kLetterPoints = 25;
constexpr int TextCell(int points) { return (points * 6 + 2) / 5; }

// Device pixels from the text position: ink in columns [FirstColumn, EndColumn)
// and rows [0, EndRow).
struct CellPixels {
  int FirstColumn = 0;
  int EndColumn = 0;
  int EndRow = 0;
};
// The cell of a point size on a display of dpi dots per inch. The text position's
// column ends where the next logical column starts, however the scale rounds it.
constexpr CellPixels TextCellAt(int points, int dpi) {
  constexpr int kBaseDpi = 96;  // one device pixel per logical pixel
  const int cell = TextCell(points);
  return {(dpi + kBaseDpi - 1) / kBaseDpi, cell * dpi / kBaseDpi, (cell + 1) * dpi / kBaseDpi};
}
}  // namespace qs
