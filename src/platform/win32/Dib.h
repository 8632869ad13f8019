// Dib: a GDI DIB section whose rows the core's frame buffer draws into directly,
// 32-bit top-down 0x00RRGGBB (GDI's own layout for BI_RGB), with a memory DC that
// copies any rectangle of it onto a window.
#pragma once

#include <cstdint>

#include "Win.h"

namespace qs::win32 {

class Dib {
 public:
  Dib() = default;
  ~Dib() { Release(); }
  Dib(const Dib&) = delete;
  Dib& operator=(const Dib&) = delete;

  // A fresh black section of this size (at least 1 x 1); false if GDI has no
  // memory for it, the old one being gone then too.
  bool Create(int width, int height);
  void Release();

  [[nodiscard]] std::uint32_t* Bits() const { return bits_; }
  [[nodiscard]] int Width() const { return width_; }
  [[nodiscard]] int Height() const { return height_; }
  [[nodiscard]] HDC Dc() const { return dc_; }

  // Copies the section's [left, right) x [top, bottom) to target, moved by (dx, dy).
  void CopyTo(HDC target, int left, int top, int right, int bottom, int dx, int dy) const;

 private:
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  std::uint32_t* bits_ = nullptr;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace qs::win32
