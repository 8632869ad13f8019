// GdiSurface: the show's surface on a GDI DIB section at the display's DPI.
//
// The buffer holds device pixels; logical pixel (x, y) covers the device pixels
// [floor(x*s), floor((x+1)*s)) in each direction, s = dpi / 96, so the scene is
// as large and as sharp at any DPI. Lines and boxes are written straight into the
// buffer as whole device rectangles (no antialiasing); text is drawn by GDI in the
// system's UI typeface, antialiased, on a transparent background. Everything
// painted since the last flush is tracked as one dirty rectangle, and a flush
// copies only that rectangle to the window.
#pragma once

#include <cstdint>
#include <vector>

#include "Win.h"
#include "surface/Surface.h"

namespace qs::win32 {

class GdiSurface final : public Surface {
 public:
  // A buffer of the window's client size in device pixels, at this DPI. The
  // window only receives flushes.
  GdiSurface(HWND window, int deviceWidth, int deviceHeight, UINT dpi);
  ~GdiSurface() override;
  GdiSurface(const GdiSurface&) = delete;
  GdiSurface& operator=(const GdiSurface&) = delete;

  // Copies what changed since the last flush to the window.
  void Flush();
  // Repaints part of the window from the buffer (WM_PAINT).
  void Repaint(HDC target, const RECT& area);

  // The surface's size in logical pixels.
  [[nodiscard]] int LogicalWidth() const;
  [[nodiscard]] int LogicalHeight() const;
  // A device coordinate of the window in logical pixels.
  [[nodiscard]] float ToLogical(int device) const;

  // What the buffer holds at a device pixel (black outside it), and the device
  // rectangle that the next flush will copy (empty when nothing changed).
  [[nodiscard]] Rgb DevicePixel(int x, int y);
  [[nodiscard]] RECT Dirty() const { return dirty_; }

 protected:
  void PaintLine(Pixel a, Pixel b, Rgb colour) override;
  void PaintBox(Pixel topLeft, Pixel bottomRight, Rgb colour) override;
  void PaintText(Pixel at, std::string_view utf8, int points, Rgb colour) override;
  void PaintClear() override;
  void Present() override { Flush(); }
  void SetVisible(bool visible) override;

 private:
  // The first device pixel of a logical coordinate.
  [[nodiscard]] int Device(long long logical) const;
  // Fills logical pixels [x1, x2] x [y1, y2] (inclusive) with a colour.
  void Fill(int x1, int y1, int x2, int y2, Rgb colour);
  void MarkDirty(RECT area);
  // The UI font at a size at this DPI, and where a run's baseline lies below its
  // text position: the 96-DPI cap height scaled, so every DPI puts the glyphs on
  // the same logical rows.
  struct TextFont {
    int points;
    HFONT font;
    int baseline;  // device pixels below the text position: the cap height
  };
  const TextFont& FontFor(int points);

  HWND window_;
  UINT dpi_;
  int width_;  // device pixels
  int height_;
  HDC memory_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ oldBitmap_ = nullptr;
  std::uint32_t* bits_ = nullptr;  // top-down rows of 0x00RRGGBB
  LOGFONTW face_{};
  std::vector<TextFont> fonts_;
  RECT dirty_{};             // empty when nothing waits for a flush
  bool gdiPending_ = false;  // GDI may still be drawing into the buffer
};

}  // namespace qs::win32
