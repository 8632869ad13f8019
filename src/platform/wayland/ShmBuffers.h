// ShmBuffers: the wl_shm buffers of one surface, all of one size, handed out
// while the compositor does not hold them.
//
// Each buffer has its own memory file, 32-bit XRGB pixels (the frame buffer's
// 0x00RRGGBB), black when made. A buffer the compositor has been given is busy
// until it sends `release`; Acquire hands out a free one, making up to kMost, and
// null when all are busy, so a present never waits for the compositor. Each
// buffer knows what it missed while others were shown (its stale rectangle), so
// bringing it up to date copies only that and the new change.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "surface/FrameBuffer.h"

struct wl_buffer;
struct wl_shm;

namespace qs {

class ShmBuffers {
 public:
  static constexpr std::size_t kMost = 3;

  struct Buffer {
    wl_buffer* buffer = nullptr;
    std::uint32_t* pixels = nullptr;
    std::size_t bytes = 0;
    bool busy = false;
    DeviceRect stale;  // what differs from the last present's pixels
    ShmBuffers* owner = nullptr;
  };

  ShmBuffers() = default;
  ShmBuffers(const ShmBuffers&) = delete;
  ShmBuffers& operator=(const ShmBuffers&) = delete;
  ~ShmBuffers() { Drop(); }

  // Called when a busy buffer comes back.
  void SetReleased(std::function<void()> released) { released_ = std::move(released); }

  // A free buffer of this device size (the ones of another size are let go), or
  // null when every buffer is with the compositor. Throws when memory for a new
  // one cannot be had.
  Buffer* Acquire(wl_shm* shm, int width, int height);
  // Brings a buffer up to date inside `changed` and what it missed before: the
  // frame buffer's pixels where it lies (`place`, in the buffers' pixels), black
  // elsewhere. Tells the others they missed `changed`.
  void CopyIn(Buffer& target, const FrameBuffer& from, const DeviceRect& place, const DeviceRect& changed);
  // Marks a buffer as given to the compositor.
  static void Give(Buffer& b) { b.busy = true; }
  void Drop();
  // wl_buffer.release: the compositor is done with a buffer.
  static void OnRelease(void* data, wl_buffer* buffer);

 private:
  Buffer* Make(wl_shm* shm);

  int width_ = 0;
  int height_ = 0;
  std::vector<std::unique_ptr<Buffer>> buffers_;
  std::function<void()> released_;
};

}  // namespace qs
