// FrameBuffer: the show's pixels, 32-bit 0x00RRGGBB, at the display's scale.
//
// The pixel rules, the same for every backend and every test:
// - Callers speak logical pixels; the buffer holds device pixels at dpi / 96 of
//   them per logical pixel. Logical pixel v covers the device pixels
//   [floor(v * dpi / 96), floor((v + 1) * dpi / 96)) in each direction: whole
//   device pixels, one or two of them at 144 dpi, and at a scale below 1 none at
//   all for some v.
// - A box covers every logical pixel between its corners, both edges included.
// - A line is LineWidth() device pixels wide, the scale's whole part and at
//   least 1 (1 up to 191 dpi, 2 from 192, 3 from 288): the same for every line at
//   a given scale, whatever the rounding of its place. Across, a line at logical
//   v covers that many device pixels from v's first one. Along, it covers every
//   logical pixel from its first to its second end point, both included, and at
//   least LineWidth() device pixels from the first device pixel of its last, so
//   that a line across its end meets it whole. A line below scale 1 thus keeps at
//   least one device pixel along its whole length and a step made of two lines
//   stays one connected trace. A slanted line is Bresenham over logical pixels,
//   each covered as the end of a line is (no antialiasing).
//   From scale 1 up a line lies within its logical pixels, so a box over them
//   takes it away whole; below 1 a line's end on a logical pixel without device
//   pixels of its own lies on the next one's, which a box ending there leaves.
// - The buffer covers a part of the logical plane: from its origin (a logical
//   pixel, (0, 0) unless moved) on, as far as its device pixels reach. Callers
//   speak the plane's coordinates; the device pixels of logical pixel v are
//   counted from the plane's device origin, so a buffer moved over the plane
//   holds exactly the pixels a buffer over the whole plane would.
// - Whatever falls outside the buffer is cut off.
// - Text is blended from coverage, in device pixels.
//
// Every pixel changed since the last TakeDirty lies in one device rectangle, which
// is what a backend puts on the screen at the next present: a line or a box counts
// only the pixels it changed (an erase box over black changes nothing), a blend
// its mask's box, a new size or MarkDirty all they name. The memory may
// be the backend's own (a DIB section, a shared-memory image) or the buffer's.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "surface/Glyphs.h"

namespace qs {

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend constexpr bool operator==(Rgb, Rgb) = default;
};

constexpr Rgb RGB(int r, int g, int b) {
  return Rgb{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)};
}
inline constexpr Rgb kBlack = RGB(0, 0, 0);
inline constexpr Rgb kCyan = RGB(0, 255, 255);

constexpr std::uint32_t PixelOf(Rgb c) {
  return static_cast<std::uint32_t>(c.r) << 16 | static_cast<std::uint32_t>(c.g) << 8 | c.b;
}
constexpr Rgb RgbOf(std::uint32_t p) {
  return Rgb{static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p)};
}

// A logical pixel.
struct Pixel {
  int x = 0;
  int y = 0;
  friend constexpr bool operator==(Pixel, Pixel) = default;
};

// Device pixels [Left, Right) x [Top, Bottom); empty when either span is.
struct DeviceRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  [[nodiscard]] constexpr bool Empty() const { return Left >= Right || Top >= Bottom; }
  [[nodiscard]] constexpr int Width() const { return Right - Left; }
  [[nodiscard]] constexpr int Height() const { return Bottom - Top; }
  // The smallest rectangle holding both (an empty one adds nothing).
  void Unite(const DeviceRect& other);
  // The part of this rectangle inside the other (empty when they do not meet).
  [[nodiscard]] constexpr DeviceRect Within(const DeviceRect& bounds) const {
    return DeviceRect{Left > bounds.Left ? Left : bounds.Left, Top > bounds.Top ? Top : bounds.Top,
                      Right < bounds.Right ? Right : bounds.Right, Bottom < bounds.Bottom ? Bottom : bounds.Bottom};
  }
  friend constexpr bool operator==(const DeviceRect&, const DeviceRect&) = default;
};

class FrameBuffer {
 public:
  static constexpr int kBaseDpi = 96;

  FrameBuffer() = default;
  // A black buffer of its own memory.
  FrameBuffer(int deviceWidth, int deviceHeight, int dpi) { Attach(deviceWidth, deviceHeight, dpi); }
  FrameBuffer(const FrameBuffer&) = delete;
  FrameBuffer& operator=(const FrameBuffer&) = delete;

  // Takes a new size and scale, at the plane's origin. With memory null the
  // buffer allocates its own and clears it to black; otherwise it draws into the
  // caller's rows (stride in pixels, at least deviceWidth) as they are. The whole
  // buffer is then dirty.
  void Attach(int deviceWidth, int deviceHeight, int dpi, std::uint32_t* memory = nullptr, int stride = 0);
  // Draws on into other caller rows of the same stride, which hold what the
  // current ones hold; size, scale, place and the pending change stay. Only for
  // a buffer attached to caller memory.
  void MoveRows(std::uint32_t* memory) { memory_ = memory; }

  [[nodiscard]] int DeviceWidth() const { return width_; }
  [[nodiscard]] int DeviceHeight() const { return height_; }
  [[nodiscard]] int Dpi() const { return dpi_; }
  [[nodiscard]] int Stride() const { return stride_; }
  // The size in logical pixels: every logical pixel that starts inside a buffer
  // at the plane's origin.
  [[nodiscard]] int LogicalWidth() const { return LogicalOf(width_ - 1) + 1; }
  [[nodiscard]] int LogicalHeight() const { return LogicalOf(height_ - 1) + 1; }
  // The first device pixel of a logical coordinate on the plane, and the logical
  // pixel that holds a device coordinate of the plane.
  [[nodiscard]] int Device(long long logical) const;
  [[nodiscard]] int LogicalOf(long long device) const;
  // The device width of every line at this scale: dpi / 96, at least 1.
  [[nodiscard]] int LineWidth() const { return std::max(1, dpi_ / kBaseDpi); }

  // Moves the buffer over the plane, its pixels as they are: its first column
  // and row become those of this logical pixel.
  void SetOrigin(int logicalX, int logicalY);
  [[nodiscard]] int OriginX() const { return originX_; }
  [[nodiscard]] int OriginY() const { return originY_; }
  // Where the buffer's first device pixel lies on the plane, in device pixels.
  [[nodiscard]] int DeviceLeft() const { return deviceLeft_; }
  [[nodiscard]] int DeviceTop() const { return deviceTop_; }
  // The buffer's device column and row of a logical coordinate.
  [[nodiscard]] int DeviceX(long long logical) const { return Device(logical) - deviceLeft_; }
  [[nodiscard]] int DeviceY(long long logical) const { return Device(logical) - deviceTop_; }

  void Line(Pixel a, Pixel b, Rgb colour);
  void Box(Pixel topLeft, Pixel bottomRight, Rgb colour);
  void Clear();
  // Blends coverage in a colour over what is there; at is the text position.
  void Blend(Pixel at, const Coverage& coverage, Rgb colour);

  // What changed since the last call, and forgets it.
  DeviceRect TakeDirty();
  [[nodiscard]] const DeviceRect& Dirty() const { return dirty_; }
  // Marks a rectangle as changed (a backend that wrote into the memory itself).
  void MarkDirty(const DeviceRect& area);
  [[nodiscard]] DeviceRect Whole() const { return DeviceRect{0, 0, width_, height_}; }

  [[nodiscard]] const std::uint32_t* Row(int y) const { return memory_ + static_cast<std::ptrdiff_t>(y) * stride_; }
  [[nodiscard]] std::uint32_t* Row(int y) { return memory_ + static_cast<std::ptrdiff_t>(y) * stride_; }
  // The colour at a device pixel, black outside the buffer.
  [[nodiscard]] Rgb DeviceAt(int x, int y) const;
  // The colour at the first device pixel of a logical pixel.
  [[nodiscard]] Rgb At(int x, int y) const { return DeviceAt(DeviceX(x), DeviceY(y)); }
  // How many logical pixels of the box (edges included) show this colour.
  [[nodiscard]] int CountInBox(Pixel topLeft, Pixel bottomRight, Rgb colour) const;

 private:
  // Device pixels of the logical span [x0, x1] x [y0, y1], cut to the buffer.
  [[nodiscard]] DeviceRect DeviceSpan(int x0, int y0, int x1, int y1) const;
  // The buffer's device pixels [first, end) of a line's logical pixels first..last
  // along it, and of a line at logical v across it (see the pixel rules).
  [[nodiscard]] std::pair<int, int> Along(int first, int last, int deviceOrigin) const;
  [[nodiscard]] std::pair<int, int> Across(int v, int deviceOrigin) const;
  void Fill(const DeviceRect& area, Rgb colour);

  int width_ = 0;
  int height_ = 0;
  int dpi_ = kBaseDpi;
  int stride_ = 0;
  int originX_ = 0;
  int originY_ = 0;
  int deviceLeft_ = 0;
  int deviceTop_ = 0;
  std::uint32_t* memory_ = nullptr;
  std::vector<std::uint32_t> own_;
  DeviceRect dirty_;
  // Each coverage value's pixel over black in the colour text was blended in last.
  std::array<std::uint32_t, 256> overBlack_{};
  Rgb overBlackColour_;
  bool overBlackValid_ = false;
};

}  // namespace qs
