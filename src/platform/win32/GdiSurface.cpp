/*
 * Keeps the whole picture in a bitmap that both GDI and direct memory writes draw into, and copies
 * the changed part to the window. Lines and boxes go through Fill, which turns logical pixels into
 * device pixels and writes them itself, while text is left to GDI, which may queue it. gdiPending_
 * records such text, and code about to touch bits_ flushes GDI first, so that drawing keeps its
 * order. Painting widens dirty_ and Flush empties it.
 */
#include "GdiSurface.h"

#include <algorithm>
#include <string>

#include "Dpi.h"
#include "Text.h"

namespace qs::win32 {

namespace {

// Rounds down for negative values too, where plain division would round towards zero: -144 / 96
// gives -2, not -1. The divisor must be positive.
long long FloorDiv(long long a, long long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Far enough outside any buffer to be clipped away, yet safe from overflow.
constexpr long long kFarAway = 1 << 28;

std::uint32_t PixelOf(Rgb c) {
  return static_cast<std::uint32_t>(c.r) << 16 | static_cast<std::uint32_t>(c.g) << 8 | c.b;
}

bool IsEmpty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

}  // namespace

GdiSurface::GdiSurface(HWND window, int deviceWidth, int deviceHeight, UINT dpi)
    : window_(window), dpi_(dpi), width_(std::max(deviceWidth, 1)), height_(std::max(deviceHeight, 1)) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width_;
  info.bmiHeader.biHeight = -height_;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  // At 32 bits a row needs no padding, so y * width_ + x finds a pixel directly.
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  memory_ = CreateCompatibleDC(nullptr);
  void* bits = nullptr;
  bitmap_ = CreateDIBSection(memory_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bits_ = static_cast<std::uint32_t*>(bits);
  oldBitmap_ = SelectObject(memory_, bitmap_);
  SetBkMode(memory_, TRANSPARENT);
  SetTextAlign(memory_, TA_LEFT | TA_TOP | TA_NOUPDATECP);
  face_ = MessageFont(dpi_);
  // A fresh DIB section is zeroed: black, as the window starts.
}

GdiSurface::~GdiSurface() {
  SelectObject(memory_, oldBitmap_);
  for (const TextFont& f : fonts_) DeleteObject(f.font);
  DeleteObject(bitmap_);
  DeleteDC(memory_);
}

int GdiSurface::Device(long long logical) const {
  // The product is taken in long long, so a large coordinate does not overflow before the clamp.
  // At 144 DPI, logical 3 gives 4 and logical 4 gives 6.
  const long long device = FloorDiv(logical * dpi_, kBaseDpi);
  return static_cast<int>(std::clamp(device, -kFarAway, kFarAway));
}

int GdiSurface::LogicalWidth() const { return MulDiv(width_, kBaseDpi, static_cast<int>(dpi_)); }

int GdiSurface::LogicalHeight() const { return MulDiv(height_, kBaseDpi, static_cast<int>(dpi_)); }

float GdiSurface::ToLogical(int device) const {
  return static_cast<float>(device) * static_cast<float>(kBaseDpi) / static_cast<float>(dpi_);
}

void GdiSurface::MarkDirty(RECT area) {
  area.left = std::max<LONG>(area.left, 0);
  area.top = std::max<LONG>(area.top, 0);
  area.right = std::min<LONG>(area.right, width_);
  area.bottom = std::min<LONG>(area.bottom, height_);
  if (IsEmpty(area)) return;
  if (IsEmpty(dirty_)) {
    dirty_ = area;
  } else {
    // One rectangle has to hold everything, so two small marks in opposite corners make the next
    // flush copy all that lies between them.
    UnionRect(&dirty_, &dirty_, &area);
  }
}

// The end is the start of the next logical pixel, so neighbours meet without gap or overlap: at
// 120 DPI, pixels 0 to 3 are 1, 1, 1 and 2 device pixels wide. Adding 1LL keeps the largest int
// from overflowing.
void GdiSurface::Fill(int x1, int y1, int x2, int y2, Rgb colour) {
  // Device pixels [Device(x1), Device(x2 + 1)) and likewise in y, held to the buffer.
  const int left = std::max(Device(x1), 0), right = std::min(Device(x2 + 1LL), width_);
  const int top = std::max(Device(y1), 0), bottom = std::min(Device(y2 + 1LL), height_);
  if (left >= right || top >= bottom) return;
  // Text still queued in GDI would otherwise land on top of this later fill.
  if (gdiPending_) {
    GdiFlush();
    gdiPending_ = false;
  }
  const std::uint32_t value = PixelOf(colour);
  for (int y = top; y < bottom; ++y) {
    std::uint32_t* row = bits_ + static_cast<std::ptrdiff_t>(y) * width_;
    std::fill(row + left, row + right, value);
  }
  MarkDirty(RECT{left, top, right, bottom});
}

void GdiSurface::PaintLine(Pixel a, Pixel b, Rgb colour) {
  if (a.x == b.x || a.y == b.y) {
    // Fill needs its corners in ascending order, whereas a line may run either way.
    Fill(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y), colour);
    return;
  }
  // Bresenham over logical pixels, both end points included.
  const int dx = std::abs(b.x - a.x), sx = a.x < b.x ? 1 : -1;
  const int dy = -std::abs(b.y - a.y), sy = a.y < b.y ? 1 : -1;
  // From (0,0) to (3,1), dx is 3, dy is -1 and err starts at 2. The loop paints (0,0), (1,0),
  // (2,1) and (3,1), the third step moving in both directions because e2 is 2, within both limits.
  int err = dx + dy;
  for (Pixel p = a;;) {
    Fill(p.x, p.y, p.x, p.y, colour);
    if (p == b) break;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      p.x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      p.y += sy;
    }
  }
}

void GdiSurface::PaintBox(Pixel topLeft, Pixel bottomRight, Rgb colour) {
  Fill(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y, colour);
}

// Fonts are cached by size alone, since the DPI is fixed for the surface's life. The reference
// returned holds until another size is added.
const GdiSurface::TextFont& GdiSurface::FontFor(int points) {
  for (const TextFont& f : fonts_) {
    if (f.points == points) return f;
  }
  LOGFONTW face = face_;
  face.lfWidth = 0;
  face.lfQuality = CLEARTYPE_QUALITY;
  face.lfHeight = -MulDiv(points, kBaseDpi, 72);
  // Text hangs from the top of its capitals. The cap height is taken at 96 DPI and
  // scaled, so the baseline stands on the same logical row at every DPI.
  HFONT reference = CreateFontIndirectW(&face);
  SelectObject(memory_, reference);
  int cap = 0;
  OUTLINETEXTMETRICW outline{};
  outline.otmSize = sizeof outline;
  // The call returns 0 for a font that is not an outline font, which leaves cap at 0 for the
  // fallback below.
  if (GetOutlineTextMetricsW(memory_, sizeof outline, &outline) != 0) cap = static_cast<int>(outline.otmsCapEmHeight);
  if (cap <= 0) {  // no cap height in the font: the ascent less the internal leading stands for it
    TEXTMETRICW metrics{};
    GetTextMetricsW(memory_, &metrics);
    cap = static_cast<int>(metrics.tmAscent - metrics.tmInternalLeading);
  }
  face.lfHeight = -MulDiv(points, static_cast<int>(dpi_), 72);
  HFONT font = CreateFontIndirectW(&face);
  SelectObject(memory_, font);  // so the reference can go
  DeleteObject(reference);
  // A cap height of 8 at 96 DPI becomes a baseline 12 device pixels down at 144.
  fonts_.push_back(TextFont{points, font, MulDiv(cap, static_cast<int>(dpi_), kBaseDpi)});
  return fonts_.back();
}

void GdiSurface::PaintText(Pixel at, std::string_view utf8, int points, Rgb colour) {
  const std::wstring text = Utf16Of(utf8);
  const int length = static_cast<int>(text.size());
  const TextFont& font = FontFor(points);
  const int x = Device(at.x), baseline = Device(at.y) + font.baseline;
  SelectObject(memory_, font.font);
  // With this alignment TextOutW takes its y as the baseline, not as the top of the cell.
  SetTextAlign(memory_, TA_LEFT | TA_BASELINE | TA_NOUPDATECP);
  // GDI wants a COLORREF, whose red and blue are swapped against the buffer's layout, so PixelOf
  // would not do here.
  SetTextColor(memory_, ColourRef(colour));
  TextOutW(memory_, x, baseline, text.c_str(), length);
  gdiPending_ = true;
  // The run's cell, widened for glyphs whose ink overhangs it.
  TEXTMETRICW metrics{};
  GetTextMetricsW(memory_, &metrics);
  SIZE extent{};
  GetTextExtentPoint32W(memory_, text.c_str(), length, &extent);
  // A quarter of the cell height plus one: a cell 16 high is widened by 5 on each side. Ink beyond
  // the marked area would not reach the window at the next flush.
  const LONG slack = extent.cy / 4 + 1;
  MarkDirty(RECT{x - slack, baseline - metrics.tmAscent - slack, x + extent.cx + slack,
                 baseline + metrics.tmDescent + slack});
}

void GdiSurface::PaintClear() {
  if (gdiPending_) {
    GdiFlush();
    gdiPending_ = false;
  }
  // The pending text had to be drawn first, or it could reappear on the cleared buffer.
  std::fill(bits_, bits_ + static_cast<std::ptrdiff_t>(width_) * height_, PixelOf(kBlack));
  MarkDirty(RECT{0, 0, width_, height_});
}

Rgb GdiSurface::DevicePixel(int x, int y) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return kBlack;
  if (gdiPending_) {
    GdiFlush();
    gdiPending_ = false;
  }
  const std::uint32_t v = bits_[static_cast<std::ptrdiff_t>(y) * width_ + x];
  return RGB(static_cast<int>(v >> 16 & 0xFF), static_cast<int>(v >> 8 & 0xFF), static_cast<int>(v & 0xFF));
}

void GdiSurface::Flush() {
  if (IsEmpty(dirty_)) return;
  GdiFlush();
  gdiPending_ = false;
  // This DC covers the client area, and buffer and window share device coordinates, so the
  // rectangle serves as both source and target.
  HDC target = GetDC(window_);
  BitBlt(target, dirty_.left, dirty_.top, dirty_.right - dirty_.left, dirty_.bottom - dirty_.top, memory_, dirty_.left,
         dirty_.top, SRCCOPY);
  ReleaseDC(window_, target);
  dirty_ = RECT{};
}

// dirty_ stays as it is: the area asked for need not cover all that changed, so the next Flush
// still copies the rest.
void GdiSurface::Repaint(HDC target, const RECT& area) {
  if (gdiPending_) {
    GdiFlush();
    gdiPending_ = false;
  }
  BitBlt(target, area.left, area.top, area.right - area.left, area.bottom - area.top, memory_, area.left, area.top,
         SRCCOPY);
}

void GdiSurface::SetVisible(bool visible) {
  if (visible) {
    ShowWindow(window_, SW_SHOW);
    SetForegroundWindow(window_);
    SetFocus(window_);
    // Sends a due WM_PAINT at once instead of leaving it to the message queue, so the window does
    // not wait for its first picture.
    UpdateWindow(window_);
  } else {
    ShowWindow(window_, SW_HIDE);
  }
}

}  // namespace qs::win32
