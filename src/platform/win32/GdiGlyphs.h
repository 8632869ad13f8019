// GdiGlyphs: the saver's text, rendered by GDI as coverage for the core's frame
// buffer.
//
// A run is drawn white on black, grey-scale antialiased, into a scratch DIB
// section in the system's message font (the window's default typeface: Segoe UI
// on Windows); one colour channel of the result is the run's coverage, cut to its
// ink. The run hangs from its text position, which is the top of its capitals'
// ink: the highest ink row of the 26 capitals at that size.
//
// The customers' letters (kLetterPoints) are fitted to their cell, the glyph
// layer's TextCellAt: the font's pixel size is the largest, up to the nominal one,
// at which every capital's ink fits the cell's 31 rows and its columns after the
// first (the walk's erase box of the step before takes that column away), whatever
// the typeface and the scale. Other sizes keep their nominal pixel size; their ink
// never starts left of the text position.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Dib.h"
#include "Win.h"
#include "surface/Glyphs.h"

namespace qs::win32 {

class GdiGlyphs final : public GlyphSource {
 public:
  GdiGlyphs();
  ~GdiGlyphs() override;
  GdiGlyphs(const GdiGlyphs&) = delete;
  GdiGlyphs& operator=(const GdiGlyphs&) = delete;

  void Render(std::string_view utf8, int points, int dpi, Coverage& out) override;

  // The font height in device pixels (the em) chosen for a size at a scale.
  int EmPixels(int points, int dpi);
  [[nodiscard]] const std::wstring& FaceName() const { return faceName_; }

 private:
  struct Font {
    int points;
    int dpi;
    HFONT handle;
    int em;      // device pixels
    int capTop;  // device rows from the run's top to its capitals' highest ink
  };
  // A run's ink in the scratch section: its box (empty when there is none).
  struct Ink {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
  };
  // Where a run's top-left corner lies in the scratch section.
  static constexpr int kPad = 4;

  const Font& FontFor(int points, int dpi);
  HFONT MakeFont(int em) const;
  // Draws a run at (pad, pad) of the scratch section, black around it, and finds its ink.
  Ink Draw(HFONT font, const std::wstring& text);

  std::wstring faceName_;
  Dib scratch_;
  std::vector<Font> fonts_;
};

}  // namespace qs::win32
