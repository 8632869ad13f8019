/*
 * Turns float coordinates into whole pixels, paints them into the frame buffer and then tells the
 * observer, if there is one. Each drawing call also moves the text position, which decides where
 * the next PrintItems run lands. Text passes through AppendItem to form one string, then through
 * CoverageOf, which renders or reuses its mask.
 */
#include "surface/Surface.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "surface/TextForm.h"

namespace qs {

int Surface::ToPixel(float v) { return static_cast<int>(std::nearbyint(v)); }

void Surface::DrawLine(float x1, float y1, float x2, float y2) { DrawLine(x1, y1, x2, y2, fore_); }

void Surface::DrawLine(float x1, float y1, float x2, float y2, Rgb colour) {
  const Pixel a{ToPixel(x1), ToPixel(y1)};
  const Pixel b{ToPixel(x2), ToPixel(y2)};
  if (a != b) {
    // Paint before notifying: SceneHold writes out the buffer from inside OnLine and needs this
    // line in it.
    buffer_.Line(a, b, colour);
    if (observer_ != nullptr) observer_->OnLine(a, b, colour);
  }
  textX_ = x2;
  textY_ = y2;
}

void Surface::FillBox(float x1, float y1, float x2, float y2, Rgb colour) {
  const int ax = ToPixel(x1), ay = ToPixel(y1), bx = ToPixel(x2), by = ToPixel(y2);
  const Pixel topLeft{std::min(ax, bx), std::min(ay, by)};
  const Pixel bottomRight{std::max(ax, bx), std::max(ay, by)};
  buffer_.Box(topLeft, bottomRight, colour);
  if (observer_ != nullptr) observer_->OnBox(topLeft, bottomRight, colour);
  textX_ = x2;
  textY_ = y2;
}

const Coverage& Surface::CoverageOf(std::string_view utf8, int points) {
  // The limit is in bytes, not characters. A longer run overwrites scratch_, so the returned
  // reference holds only until the next long run.
  if (utf8.size() > kKeptBytes) {
    glyphs_.Render(utf8, points, buffer_.Dpi(), scratch_);
    return scratch_;
  }
  // Comparing with the last key first avoids building a string for a repeated run.
  if (lastKey_ != nullptr && std::get<0>(*lastKey_) == buffer_.Dpi() && std::get<1>(*lastKey_) == points &&
      std::get<2>(*lastKey_) == utf8)
    return *lastCoverage_;
  auto key = std::make_tuple(buffer_.Dpi(), points, std::string(utf8));
  auto found = kept_.find(key);
  if (found == kept_.end()) {
    Coverage rendered;
    glyphs_.Render(utf8, points, buffer_.Dpi(), rendered);
    found = kept_.emplace(std::move(key), std::move(rendered)).first;
  }
  // The map's entries stay where they are as others are added.
  lastKey_ = &found->first;
  lastCoverage_ = &found->second;
  return found->second;
}

void Surface::PrintItems(std::initializer_list<PrintItem> items) {
  std::string run;
  for (const PrintItem& item : items) AppendItem(run, item);
  if (!run.empty()) {
    const Pixel at{ToPixel(textX_), ToPixel(textY_)};
    buffer_.Blend(at, CoverageOf(run, points_), fore_);
    if (observer_ != nullptr) observer_->OnText(at, run, points_, fore_);
  }
  // Every call ends its line: the text position goes to the start of the next one.
  textX_ = 0;
  // At 10 points this is 14 + 2 = 16 pixels, added even when the run is empty.
  textY_ += static_cast<float>(LineHeight(points_));
}

void Surface::ClearSurface() {
  buffer_.Clear();
  if (observer_ != nullptr) observer_->OnClear();
  textX_ = 0;
  textY_ = 0;
}

}  // namespace qs
