#include "surface/FrameBuffer.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace qs {

namespace {

long long FloorDiv(long long a, long long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Far enough outside any buffer to be cut off, yet safe from overflow.
constexpr long long kFarAway = 1LL << 28;

// Whether n pixels from p are all black. Most of what an erase box covers is
// black already, and the library's compare reads it many pixels at a time.
bool AllBlack(const std::uint32_t* p, std::size_t n) {
  static constexpr std::array<std::uint32_t, 512> kBlackRow{};
  static_assert(PixelOf(kBlack) == 0);
  while (n > 0) {
    const std::size_t part = std::min(n, kBlackRow.size());
    if (std::memcmp(p, kBlackRow.data(), part * sizeof *p) != 0) return false;
    p += part;
    n -= part;
  }
  return true;
}

}  // namespace

void DeviceRect::Unite(const DeviceRect& other) {
  if (other.Empty()) return;
  if (Empty()) {
    *this = other;
    return;
  }
  Left = std::min(Left, other.Left);
  Top = std::min(Top, other.Top);
  Right = std::max(Right, other.Right);
  Bottom = std::max(Bottom, other.Bottom);
}

void FrameBuffer::Attach(int deviceWidth, int deviceHeight, int dpi, std::uint32_t* memory, int stride) {
  width_ = std::max(deviceWidth, 1);
  height_ = std::max(deviceHeight, 1);
  dpi_ = dpi > 0 ? dpi : kBaseDpi;
  if (memory != nullptr) {
    own_.clear();
    own_.shrink_to_fit();
    memory_ = memory;
    stride_ = std::max(stride, width_);
  } else {
    own_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), PixelOf(kBlack));
    memory_ = own_.data();
    stride_ = width_;
  }
  originX_ = originY_ = deviceLeft_ = deviceTop_ = 0;
  dirty_ = Whole();
}

void FrameBuffer::SetOrigin(int logicalX, int logicalY) {
  originX_ = logicalX;
  originY_ = logicalY;
  deviceLeft_ = Device(logicalX);
  deviceTop_ = Device(logicalY);
}

int FrameBuffer::Device(long long logical) const {
  return static_cast<int>(std::clamp(FloorDiv(logical * dpi_, kBaseDpi), -kFarAway, kFarAway));
}

// The logical pixel l with Device(l) <= device < Device(l + 1): the last l whose
// first device pixel is not past it, ceil((device + 1) * 96 / dpi) - 1.
int FrameBuffer::LogicalOf(long long device) const {
  const long long l = -FloorDiv(-(device + 1) * kBaseDpi, dpi_) - 1;
  return static_cast<int>(std::clamp(l, -kFarAway, kFarAway));
}

DeviceRect FrameBuffer::DeviceSpan(int x0, int y0, int x1, int y1) const {
  return DeviceRect{DeviceX(x0), DeviceY(y0), DeviceX(x1 + 1LL), DeviceY(y1 + 1LL)}.Within(Whole());
}

void FrameBuffer::Fill(const DeviceRect& area, Rgb colour) {
  if (area.Empty()) return;
  const std::uint32_t value = PixelOf(colour);
  // Only what changes is written and made dirty: an erase box over a walking
  // letter's old place presents that letter's ink, not the whole box.
  DeviceRect changed;
  for (int y = area.Top; y < area.Bottom; ++y) {
    std::uint32_t* const begin = Row(y) + area.Left;
    std::uint32_t* const end = Row(y) + area.Right;
    if (value == PixelOf(kBlack) && AllBlack(begin, static_cast<std::size_t>(end - begin))) continue;
    std::uint32_t* first = begin;
    while (first != end && *first == value) ++first;
    if (first == end) continue;
    std::uint32_t* last = end;
    while (*(last - 1) == value) --last;
    if (value == PixelOf(kBlack)) {
      std::memset(first, 0, static_cast<std::size_t>(last - first) * sizeof *first);
    } else {
      std::fill(first, last, value);
    }
    const auto column = [this, y](const std::uint32_t* p) { return static_cast<int>(p - Row(y)); };
    changed.Unite(DeviceRect{column(first), y, column(last), y + 1});
  }
  dirty_.Unite(changed);
}

std::pair<int, int> FrameBuffer::Along(int first, int last, int deviceOrigin) const {
  const int end = std::max(Device(last + 1LL), Device(last) + LineWidth());
  return {Device(first) - deviceOrigin, end - deviceOrigin};
}

std::pair<int, int> FrameBuffer::Across(int v, int deviceOrigin) const {
  const int start = Device(v) - deviceOrigin;
  return {start, start + LineWidth()};
}

void FrameBuffer::Line(Pixel a, Pixel b, Rgb colour) {
  const auto fill = [this, colour](std::pair<int, int> x, std::pair<int, int> y) {
    Fill(DeviceRect{x.first, y.first, x.second, y.second}.Within(Whole()), colour);
  };
  if (a.y == b.y) {
    fill(Along(std::min(a.x, b.x), std::max(a.x, b.x), deviceLeft_), Across(a.y, deviceTop_));
    return;
  }
  if (a.x == b.x) {
    fill(Across(a.x, deviceLeft_), Along(std::min(a.y, b.y), std::max(a.y, b.y), deviceTop_));
    return;
  }
  // Bresenham over logical pixels, both end points included.
  const int dx = std::abs(b.x - a.x), sx = a.x < b.x ? 1 : -1;
  const int dy = -std::abs(b.y - a.y), sy = a.y < b.y ? 1 : -1;
  int error = dx + dy;
  for (Pixel p = a;;) {
    fill(Along(p.x, p.x, deviceLeft_), Along(p.y, p.y, deviceTop_));
    if (p == b) break;
    const int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      p.x += sx;
    }
    if (twice <= dx) {
      error += dx;
      p.y += sy;
    }
  }
}

void FrameBuffer::Box(Pixel topLeft, Pixel bottomRight, Rgb colour) {
  Fill(DeviceSpan(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y), colour);
}

void FrameBuffer::Clear() { Fill(Whole(), kBlack); }

void FrameBuffer::Blend(Pixel at, const Coverage& coverage, Rgb colour) {
  const int ox = DeviceX(at.x) + coverage.Left;
  const int oy = DeviceY(at.y) + coverage.Top;
  const DeviceRect area = DeviceRect{ox, oy, ox + coverage.Width, oy + coverage.Height}.Within(Whole());
  if (area.Empty()) return;
  // The rows are far apart (a row is a screen's width) and usually cold after the
  // show's wait: ask for all of them at once rather than one miss after another.
  for (int y = area.Top; y < area.Bottom; ++y) {
    __builtin_prefetch(Row(y) + area.Left, 1);
    __builtin_prefetch(Row(y) + area.Right - 1, 1);
  }
  // Text mostly lands on black: there a coverage value gives the same pixel every
  // time, so the mixes are made once per colour.
  if (!overBlackValid_ || overBlackColour_ != colour) {
    // (fore * c + 127) / 255: the mix below with nothing behind; 255 gives the colour.
    const auto overBlack = [](int fore, int c) { return (fore * c + 127) / 255; };
    for (int c = 0; c < 256; ++c)
      overBlack_[static_cast<std::size_t>(c)] =
          PixelOf(RGB(overBlack(colour.r, c), overBlack(colour.g, c), overBlack(colour.b, c)));
    overBlackColour_ = colour;
    overBlackValid_ = true;
  }
  const std::uint32_t black = PixelOf(kBlack);
  for (int y = area.Top; y < area.Bottom; ++y) {
    std::uint32_t* row = Row(y) + area.Left;
    const std::uint8_t* cover = coverage.Alpha.data() +
                                static_cast<std::size_t>(y - oy) * static_cast<std::size_t>(coverage.Width) +
                                static_cast<std::size_t>(area.Left - ox);
    for (int i = 0, n = area.Width(); i < n; ++i) {
      const int c = cover[i];
      if (c == 0) continue;
      const std::uint32_t under = row[i];
      if (under == black || c == 255) {
        row[i] = overBlack_[static_cast<std::size_t>(c)];
        continue;
      }
      const Rgb back = RgbOf(under);
      const auto mix = [c](int fore, int behind) { return (fore * c + behind * (255 - c) + 127) / 255; };
      row[i] = PixelOf(RGB(mix(colour.r, back.r), mix(colour.g, back.g), mix(colour.b, back.b)));
    }
  }
  dirty_.Unite(area);
}

DeviceRect FrameBuffer::TakeDirty() {
  const DeviceRect taken = dirty_;
  dirty_ = DeviceRect{};
  return taken;
}

void FrameBuffer::MarkDirty(const DeviceRect& area) { dirty_.Unite(area.Within(Whole())); }

Rgb FrameBuffer::DeviceAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return kBlack;
  return RgbOf(Row(y)[x]);
}

int FrameBuffer::CountInBox(Pixel topLeft, Pixel bottomRight, Rgb colour) const {
  int n = 0;
  for (int y = topLeft.y; y <= bottomRight.y; ++y)
    for (int x = topLeft.x; x <= bottomRight.x; ++x) n += At(x, y) == colour ? 1 : 0;
  return n;
}

}  // namespace qs
