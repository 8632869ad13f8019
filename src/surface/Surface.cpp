#include "surface/Surface.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "surface/TextForm.h"

namespace qs {

int Surface::ToPixel(double v) { return static_cast<int>(std::nearbyint(v)); }

void Surface::DrawLine(double x1, double y1, double x2, double y2) { DrawLine(x1, y1, x2, y2, fore_); }

void Surface::DrawLine(double x1, double y1, double x2, double y2, Rgb colour) {
  const Pixel a{ToPixel(x1), ToPixel(y1)};
  const Pixel b{ToPixel(x2), ToPixel(y2)};
  if (a != b) {
    buffer_.Line(a, b, colour);
    if (observer_ != nullptr) observer_->OnLine(a, b, colour);
  }
  textX_ = x2;
  textY_ = y2;
}

void Surface::FillBox(double x1, double y1, double x2, double y2, Rgb colour) {
  const int ax = ToPixel(x1), ay = ToPixel(y1), bx = ToPixel(x2), by = ToPixel(y2);
  const Pixel topLeft{std::min(ax, bx), std::min(ay, by)};
  const Pixel bottomRight{std::max(ax, bx), std::max(ay, by)};
  buffer_.Box(topLeft, bottomRight, colour);
  if (observer_ != nullptr) observer_->OnBox(topLeft, bottomRight, colour);
  textX_ = x2;
  textY_ = y2;
}

namespace {

// The bar that stands for a run too small to read: one row across the columns
// that hold ink, on the middle row of the rows that do, at half strength.
void ToBar(Coverage& c) {
  int left = c.Width, right = -1, top = c.Height, bottom = -1;
  for (int y = 0; y < c.Height; ++y)
    for (int x = 0; x < c.Width; ++x)
      if (c.At(x, y) != 0) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  if (right < 0) {
    c = Coverage{};
    return;
  }
  constexpr std::uint8_t kHalf = 128;
  c.Left += left;
  c.Top += (top + bottom) / 2;
  c.Width = right - left + 1;
  c.Height = 1;
  c.Alpha.assign(static_cast<std::size_t>(c.Width), kHalf);
}

}  // namespace

void Surface::Render(std::string_view utf8, int points, Coverage& out) {
  glyphs_.Render(utf8, points, buffer_.Dpi(), out);
  if (!Legible(points, buffer_.Dpi())) ToBar(out);
}

const Coverage& Surface::CoverageOf(std::string_view utf8, int points) {
  if (utf8.size() > kKeptBytes) {
    Render(utf8, points, scratch_);
    return scratch_;
  }
  if (lastKey_ != nullptr && std::get<0>(*lastKey_) == buffer_.Dpi() && std::get<1>(*lastKey_) == points &&
      std::get<2>(*lastKey_) == utf8)
    return *lastCoverage_;
  auto key = std::make_tuple(buffer_.Dpi(), points, std::string(utf8));
  auto found = kept_.find(key);
  if (found == kept_.end()) {
    Coverage rendered;
    Render(utf8, points, rendered);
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
  textY_ += LineHeight(points_);
}

void Surface::ClearSurface() {
  buffer_.Clear();
  if (observer_ != nullptr) observer_->OnClear();
  textX_ = 0;
  textY_ = 0;
}

}  // namespace qs
