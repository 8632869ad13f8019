/*
 * Logs each paint call as a SurfaceCall and then applies it to a pixel array in memory, so the
 * order of drawing and the final picture can be checked separately. Lines go to Put pixel by
 * pixel, while boxes and text share Fill, which also ends in Put. Put and At do the clipping, so
 * the log keeps coordinates as they were passed, even those outside the surface. Present and
 * SetVisible are logged but leave the pixels alone.
 */
#include "surface/RecordingSurface.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace qs {

namespace {

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx): for C3 A9 the first counts
// and the second does not, giving 1. Malformed text is counted the same way, not rejected.
int CodePoints(std::string_view utf8) {
  return static_cast<int>(std::count_if(utf8.begin(), utf8.end(),
                                        [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

std::string Describe(const SurfaceCall& call) {
  std::ostringstream out;
  // The conversion to int prints a channel as a number even where its type is a character type.
  const auto colour = [&out](Rgb c) { out << " rgb(" << int{c.r} << ',' << int{c.g} << ',' << int{c.b} << ')'; };
  switch (call.kind) {
    case SurfaceCall::Kind::Line:
      out << "Line (" << call.a.x << ',' << call.a.y << ")-(" << call.b.x << ',' << call.b.y << ')';
      colour(call.colour);
      break;
    case SurfaceCall::Kind::Box:
      out << "Box (" << call.a.x << ',' << call.a.y << ")-(" << call.b.x << ',' << call.b.y << ')';
      colour(call.colour);
      break;
    case SurfaceCall::Kind::Text:
      out << "Text (" << call.a.x << ',' << call.a.y << ") \"" << call.text << "\" " << call.points << "pt";
      colour(call.colour);
      break;
    case SurfaceCall::Kind::Clear: out << "Clear"; break;
    case SurfaceCall::Kind::Present: out << "Present"; break;
    case SurfaceCall::Kind::Show: out << "Show"; break;
    case SurfaceCall::Kind::Hide: out << "Hide"; break;
  }
  return out.str();
}

// Neither size may be negative: the cast to size_t would turn -1 into a huge count.
RecordingSurface::RecordingSurface(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {}

Rgb RecordingSurface::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return kBlack;
  return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
}

// The corners must be in order, or the loops do not run and the count is 0. Pixels beyond the
// surface read as black, so they count when the colour sought is black.
int RecordingSurface::CountInBox(Pixel topLeft, Pixel bottomRight, Rgb colour) const {
  int n = 0;
  for (int y = topLeft.y; y <= bottomRight.y; ++y)
    for (int x = topLeft.x; x <= bottomRight.x; ++x) n += At(x, y) == colour ? 1 : 0;
  return n;
}

void RecordingSurface::Put(int x, int y, Rgb colour) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)] = colour;
}

void RecordingSurface::Fill(Pixel topLeft, Pixel bottomRight, Rgb colour) {
  for (int y = topLeft.y; y <= bottomRight.y; ++y)
    for (int x = topLeft.x; x <= bottomRight.x; ++x) Put(x, y, colour);
}

void RecordingSurface::PaintLine(Pixel a, Pixel b, Rgb colour) {
  calls_.push_back({SurfaceCall::Kind::Line, a, b, colour, {}, 0});
  // Bresenham, both end points included.
  const int dx = std::abs(b.x - a.x), sx = a.x < b.x ? 1 : -1;
  const int dy = -std::abs(b.y - a.y), sy = a.y < b.y ? 1 : -1;
  // dy is kept negative so that one error term serves both axes. From (0,0) to (3,1), err starts
  // at 3 - 1 = 2 and the pixels are (0,0), (1,0), (2,1), (3,1).
  int err = dx + dy;
  for (Pixel p = a;;) {
    Put(p.x, p.y, colour);
    if (p == b) break;
    // Taken once, before either step changes err: when both tests hold, the line moves diagonally.
    const int e2 = 2 * err;
    if (e2 >= dy) { err += dy; p.x += sx; }
    if (e2 <= dx) { err += dx; p.y += sy; }
  }
}

void RecordingSurface::PaintBox(Pixel topLeft, Pixel bottomRight, Rgb colour) {
  calls_.push_back({SurfaceCall::Kind::Box, topLeft, bottomRight, colour, {}, 0});
  Fill(topLeft, bottomRight, colour);
}

void RecordingSurface::PaintText(Pixel at, std::string_view utf8, int points, Rgb colour) {
  calls_.push_back({SurfaceCall::Kind::Text, at, {}, colour, std::string(utf8), points});
  // At 10 points a cell is 8 by 10, so "abc" fills x to x + 23 and y to y + 9. Empty text gives a
  // right edge left of the start: it is logged but paints nothing.
  const int w = CharWidth(points) * CodePoints(utf8);
  Fill(at, Pixel{at.x + w - 1, at.y + CharHeight(points) - 1}, colour);
}

void RecordingSurface::PaintClear() {
  // SurfaceCall compares every field, so the unused ones get fixed values and two clears are
  // equal.
  calls_.push_back({SurfaceCall::Kind::Clear, {}, {}, kBlack, {}, 0});
  std::fill(pixels_.begin(), pixels_.end(), kBlack);
}

void RecordingSurface::Present() { calls_.push_back({SurfaceCall::Kind::Present, {}, {}, kBlack, {}, 0}); }

void RecordingSurface::SetVisible(bool visible) {
  visible_ = visible;
  calls_.push_back({visible ? SurfaceCall::Kind::Show : SurfaceCall::Kind::Hide, {}, {}, kBlack, {}, 0});
}

}  // namespace qs
