// FreeTypeGlyphs: the saver's text on Linux, rendered by FreeType in the
// desktop's default sans-serif typeface (found through fontconfig) as coverage
// for the core's frame buffer.
//
// Text hangs from its position: the top of the typeface's capitals lies on the
// position's row and no ink starts left of the column after it. The size of a
// point follows the display's dpi, with two adjustments that keep the scene
// clean whatever the typeface, both to the cell of the text's size (the glyph
// layer's TextCellAt, applied to every size):
// - the size is lowered, where needed, until every capital from A to Z (the J's
//   and Q's tails included) fits the rows of its cell, 1.2 points tall plus one
//   row: the 25-point letters then stay inside the 31-row boxes that erase them;
// - a run of one glyph that is wider than its cell (a W, an M) is narrowed to
//   fit and centred in it, between the column after the text position and the
//   cell's last column: a walking letter then loses no column to the box that
//   erases its previous step, leaves nothing beside the box of its own, and a
//   letter in a server's cell keeps its ink when the first step of a walk-off
//   clears the column beside the cell.
// Outlines are rendered unhinted, so the geometry is the same at every size.
//
// Finding the default typeface (fontconfig reads its configuration and caches)
// takes a few milliseconds; it runs beside the caller from the constructor on, so
// a saver opens its windows meanwhile, and the first text waits for it. A failure
// to find or open one is thrown from there.
#pragma once

#include <cstdint>
#include <exception>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "surface/Glyphs.h"

namespace qs {

class FreeTypeGlyphs final : public GlyphSource {
 public:
  // The default sans-serif typeface, found and opened beside the caller; the first
  // Render or FontFile throws std::runtime_error when there is none.
  FreeTypeGlyphs();
  // A given font file.
  explicit FreeTypeGlyphs(const std::string& fontFile);
  ~FreeTypeGlyphs() override;
  FreeTypeGlyphs(const FreeTypeGlyphs&) = delete;
  FreeTypeGlyphs& operator=(const FreeTypeGlyphs&) = delete;

  void Render(std::string_view utf8, int points, int dpi, Coverage& out) override;

  [[nodiscard]] const std::string& FontFile() const {
    Ready();
    return file_;
  }
  // How many rendered glyphs are kept.
  [[nodiscard]] std::size_t KeptGlyphs() const { return rendered_.size(); }

 private:
  struct Scale {
    double emPx = 0;       // the em in device pixels, after fitting
    double capTopPx = 0;   // the capitals' top above the baseline, device pixels
    double inkLeftPx = 0;  // how far capitals reach left of their origin (<= 0 reaches left)
  };
  const Scale& ScaleOf(int points, int dpi);
  // Opens the typeface of a file in the library; returns the file.
  std::string Open(const std::string& fontFile);
  // Waits until the typeface is open; throws what opening it threw.
  void Ready() const;

  struct Library;
  std::unique_ptr<Library> ft_;
  std::map<std::pair<int, int>, Scale> scales_;
  // Rendered glyphs, by what decides their pixels: the glyph, the em's size in
  // 26.6 units, the narrowing and the sub-pixel offsets (a quarter pixel across
  // in runs of text). The status line's numbers change every event; their
  // glyphs do not, and each is kept at most four times per size.
  struct Rendered {
    int left = 0;  // bitmap_left
    int top = 0;   // bitmap_top
    int width = 0;
    int height = 0;
    long advance = 0;  // linearHoriAdvance, 16.16
    std::vector<std::uint8_t> alpha;
  };
  std::map<std::tuple<unsigned, long, long, long, long>, Rendered> rendered_;
  // The opening under way, and what it ended in; last, so that it ends first.
  mutable std::string file_;
  mutable std::exception_ptr failed_;
  mutable std::future<std::string> opening_;
};

}  // namespace qs
