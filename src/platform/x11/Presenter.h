// Presenter: the frame buffer and how its pixels reach one X window.
//
// The buffer's memory is a shared-memory segment where the server can share
// one, else the buffer's own. A present is one put of a rectangle at the
// buffer's place in the window: through the segment for large areas (nothing is
// copied), else plain puts of the packed rows, in bands that fit the server's
// request size. The pixels go out as they lie in the buffer, 32 bits each; a
// 32-bit visual gets them made opaque (and plain puts only, so the copy can set
// the alpha byte). The buffer covers the scene's box; it lies in the window at
// the scene display's place plus the buffer's own place on that display.
#pragma once

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "surface/FrameBuffer.h"

namespace qs {

// Whether large presents go through a shared-memory segment. The program always
// uses WhereCheaper; the benchmark compares it with Never.
enum class SharedMemory { WhereCheaper, Never };

class Presenter {
 public:
  Presenter(xcb_connection_t* c, SharedMemory policy) : c_(c), wantShm_(policy == SharedMemory::WhereCheaper) {}
  ~Presenter() { DropSegment(); }
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  // The window the puts go to, its graphics context and depth (24 or 32).
  void Target(xcb_window_t window, xcb_gcontext_t gc, std::uint8_t depth);

  // A fresh black buffer of this size and scale.
  void Resize(int width, int height, int dpi);
  // Where the scene's display lies in the window.
  void SetDisplayPlace(int x, int y) {
    displayX_ = x;
    displayY_ = y;
  }
  // Where the buffer's first device pixel lies in the window.
  [[nodiscard]] int PlaceX() const { return displayX_ + buffer_.DeviceLeft(); }
  [[nodiscard]] int PlaceY() const { return displayY_ + buffer_.DeviceTop(); }

  FrameBuffer& Buffer() { return buffer_; }

  // Puts the part of a rectangle of the buffer that lies in it on the window.
  void Put(const DeviceRect& area);
  // Paints a rectangle of the window (window coordinates) black.
  void FillBlack(int x, int y, int width, int height);

 private:
  // A shared segment for the buffer's pixels (fresh pages: black), or null when
  // the server cannot share memory with this process.
  std::uint32_t* MakeSegment(int width, int height);
  void DropSegment();
  void PutShared(const DeviceRect& r);
  void PutPlain(const DeviceRect& r);

  xcb_connection_t* c_;
  bool wantShm_;
  xcb_window_t window_ = 0;
  xcb_gcontext_t gc_ = 0;
  std::uint8_t depth_ = 24;
  std::uint32_t alpha_ = 0;  // or'ed into every pixel a plain put sends
  int displayX_ = 0;
  int displayY_ = 0;
  FrameBuffer buffer_;
  xcb_shm_seg_t segment_ = 0;
  void* segmentMemory_ = nullptr;
  std::unique_ptr<std::uint32_t[]> scratch_;  // the packed rows of one plain put
  std::size_t scratchSize_ = 0;
};

}  // namespace qs
