/*
 * Create builds the memory DC and the pixel section together and Release takes both down, so
 * outside these calls an object holds either a full set or nothing. Create starts with Release and
 * also calls it when the section fails, so Release has to cope with a half-built state.
 */
#include "Dib.h"

#include <algorithm>

namespace qs::win32 {

bool Dib::Create(int width, int height) {
  Release();
  width = std::max(width, 1);
  height = std::max(height, 1);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  dc_ = CreateCompatibleDC(nullptr);
  if (dc_ == nullptr) return false;
  void* bits = nullptr;
  bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap_ == nullptr || bits == nullptr) {
    Release();
    return false;
  }
  // A new DIB section is zeroed: black.
  bits_ = static_cast<std::uint32_t*>(bits);
  old_ = SelectObject(dc_, bitmap_);
  width_ = width;
  height_ = height;
  return true;
}

void Dib::Release() {
  // The section leaves the DC first, since GDI does not delete a bitmap that is still selected
  // into one.
  if (dc_ != nullptr && old_ != nullptr) SelectObject(dc_, old_);
  if (bitmap_ != nullptr) DeleteObject(bitmap_);
  if (dc_ != nullptr) DeleteDC(dc_);
  dc_ = nullptr;
  bitmap_ = nullptr;
  old_ = nullptr;
  bits_ = nullptr;
  width_ = height_ = 0;
}

void Dib::CopyTo(HDC target, int left, int top, int right, int bottom, int dx, int dy) const {
  // Clipping is done in the section's own coordinates, before the move: left -5 with dx 10 becomes
  // 0 and lands on target column 10.
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, width_);
  bottom = std::min(bottom, height_);
  if (dc_ == nullptr || left >= right || top >= bottom) return;
  BitBlt(target, left + dx, top + dy, right - left, bottom - top, dc_, left, top, SRCCOPY);
}

}  // namespace qs::win32
