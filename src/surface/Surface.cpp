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
  if (a != b) PaintLine(a, b, colour);
  textX_ = x2;
  textY_ = y2;
}

void Surface::FillBox(float x1, float y1, float x2, float y2, Rgb colour) {
  const int ax = ToPixel(x1), ay = ToPixel(y1), bx = ToPixel(x2), by = ToPixel(y2);
  PaintBox(Pixel{std::min(ax, bx), std::min(ay, by)}, Pixel{std::max(ax, bx), std::max(ay, by)}, colour);
  textX_ = x2;
  textY_ = y2;
}

void Surface::PrintItems(std::initializer_list<PrintItem> items) {
  std::string run;
  for (const PrintItem& item : items) AppendItem(run, item);
  if (!run.empty()) PaintText(Pixel{ToPixel(textX_), ToPixel(textY_)}, run, points_, fore_);
  // Every call ends its line: the text position goes to the start of the next one.
  textX_ = 0;
  textY_ += static_cast<float>(LineHeight(points_));
}

void Surface::SetFontSize(int points) { points_ = points; }

void Surface::ClearSurface() {
  PaintClear();
  textX_ = 0;
  textY_ = 0;
}

int Surface::LineHeight(int points) const { return (points * 4 + 2) / 3 + points / 4; }

}  // namespace qs
