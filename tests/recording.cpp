/*
 * Logs drawing as a flat list of calls and keeps the resulting pixels readable. Drawing goes
 * through surface_ into buffer_, while the On... callbacks append to calls_; SetVisible appends to
 * the same list, so window and drawing events keep their relative order. Render and LetterAt are a
 * pair: one encodes a capital in the top row of its cell, the other decodes it, so their bit
 * layout must change together.
 */
#include "recording.h"

#include <algorithm>
#include <sstream>

namespace qs::testing {

namespace {

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so "λ=5.005" is 8 bytes but 7
// cells.
int CodePoints(std::string_view utf8) {
  return static_cast<int>(
      std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

std::string Describe(const SurfaceCall& call) {
  std::ostringstream out;
  // The int conversions make byte-sized channels print as numbers, not characters.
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
    case SurfaceCall::Kind::Clear:
      out << "Clear";
      break;
    case SurfaceCall::Kind::Show:
      out << "Show";
      break;
    case SurfaceCall::Kind::Hide:
      out << "Hide";
      break;
  }
  return out.str();
}

void CellGlyphs::Render(std::string_view utf8, int points, int dpi, Coverage& out) {
  const auto device = [dpi](int logical) { return logical * dpi / FrameBuffer::kBaseDpi; };
  out.Left = 0;
  out.Top = 0;
  out.Width = device(CharWidth(points) * CodePoints(utf8));
  out.Height = device(CharHeight(points));
  out.Alpha.assign(static_cast<std::size_t>(out.Width) * static_cast<std::size_t>(out.Height), 255);
  if (utf8.size() == 1 && utf8[0] >= 'A' && utf8[0] <= 'Z') {
    // C is 3, binary 00011, so columns 0 and 1 go blank. Indexing Alpha by x alone stays in the
    // top row.
    const int number = utf8[0] - 'A' + 1;
    for (int j = 0; j < 5; ++j)
      if ((number >> j & 1) != 0)
        for (int x = device(j); x < device(j + 1) && x < out.Width; ++x) out.Alpha[static_cast<std::size_t>(x)] = 0;
  }
}

char RecordingSurface::LetterAt(Pixel at) const {
  const int w = CellGlyphs::CharWidth(25), h = CellGlyphs::CharHeight(25);
  // Box corners are inclusive, hence the -1. At 25 points the cell is 20 x 25, so 500 black pixels
  // mean blank.
  const int inked = w * h - buffer_.CountInBox(at, {at.x + w - 1, at.y + h - 1}, kBlack);
  if (inked == 0) return 0;
  // The body below the top row is whole; the top row carries the number.
  if (buffer_.CountInBox({at.x, at.y + 1}, {at.x + w - 1, at.y + h - 1}, kBlack) != 0) return '?';
  int number = 0;
  for (int j = 0; j < 5; ++j)
    if (buffer_.At(at.x + j, at.y) == kBlack) number |= 1 << j;
  for (int j = 5; j < w; ++j)
    if (buffer_.At(at.x + j, at.y) == kBlack) return '?';
  // Five bits reach 31: 0 is an unmarked solid cell and 27 to 31 match no letter.
  return number >= 1 && number <= 26 ? static_cast<char>('A' + number - 1) : '?';
}

// Initialisation follows declaration order, so buffer_ and glyphs_ must stay declared before
// surface_.
RecordingSurface::RecordingSurface(int width, int height, int dpi)
    : buffer_(width * dpi / FrameBuffer::kBaseDpi, height * dpi / FrameBuffer::kBaseDpi, dpi),
      surface_(buffer_, glyphs_) {
  buffer_.TakeDirty();
  surface_.SetObserver(this);
}

void RecordingSurface::SetVisible(bool visible) {
  visible_ = visible;
  calls_.push_back({visible ? SurfaceCall::Kind::Show : SurfaceCall::Kind::Hide, {}, {}, kBlack, {}, 0});
}

void RecordingSurface::OnLine(Pixel a, Pixel b, Rgb colour) {
  calls_.push_back({SurfaceCall::Kind::Line, a, b, colour, {}, 0});
}

void RecordingSurface::OnBox(Pixel topLeft, Pixel bottomRight, Rgb colour) {
  calls_.push_back({SurfaceCall::Kind::Box, topLeft, bottomRight, colour, {}, 0});
}

void RecordingSurface::OnText(Pixel at, std::string_view utf8, int points, Rgb colour) {
  // The text is copied so that the log does not depend on the caller's buffer.
  calls_.push_back({SurfaceCall::Kind::Text, at, {}, colour, std::string(utf8), points});
}

// Unused fields get fixed values, so two Clear entries compare equal.
void RecordingSurface::OnClear() { calls_.push_back({SurfaceCall::Kind::Clear, {}, {}, kBlack, {}, 0}); }

}  // namespace qs::testing
