// SceneBuffers: the frame buffer the show draws into, kept in wl_shm memory.
//
// The frame buffer lives in one of up to three wl_shm buffers of its size, so a
// present copies nothing: it gives that buffer to the compositor. Before the
// show draws again the frame buffer moves to a buffer the compositor does not
// hold, so the show never writes pixels the compositor may still read: back
// into the same one when the compositor has let it go (one that copies what it
// is given), else into another, brought up to date with what it missed. A
// compositor that holds what it shows until the next buffer comes (one whose
// renderer reads client memory at every repaint) keeps the saver at two
// buffers. Each buffer is padded to a multiple of the surface's integer scale,
// which the protocol asks of a buffer's size; the padding stays black.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "surface/FrameBuffer.h"

struct wl_buffer;
struct wl_shm;

namespace qs {

class SceneBuffers {
 public:
  static constexpr std::size_t kMost = 3;

  struct Buffer {
    wl_buffer* buffer = nullptr;
    std::uint32_t* pixels = nullptr;
    std::size_t bytes = 0;
    bool busy = false;  // given to the compositor, not yet released
    DeviceRect stale;   // what differs from the frame buffer's pixels
  };

  SceneBuffers() = default;
  SceneBuffers(const SceneBuffers&) = delete;
  SceneBuffers& operator=(const SceneBuffers&) = delete;
  ~SceneBuffers() { Drop(); }

  // Makes `frame` width x height device pixels at dpi, black, in a new buffer
  // padded to a multiple of `multiple`; the old buffers go. Throws
  // std::runtime_error when the memory cannot be had.
  void Size(FrameBuffer& frame, wl_shm* shm, int width, int height, int dpi, int multiple);
  // The buffer the frame buffer lives in (null before Size), and how many
  // buffers there are.
  [[nodiscard]] Buffer* Current() const { return current_; }
  [[nodiscard]] std::size_t Count() const { return buffers_.size(); }

  // The current buffer goes to the compositor with this damage: it is busy
  // until released, and every other buffer missed the damage.
  void Given(const DeviceRect& damage);
  // Moves the frame buffer out of a held buffer into a free one (brought up to
  // date first), made anew when `mayMake` and fewer than kMost exist. True when
  // the frame buffer is writable afterwards.
  bool Free(FrameBuffer& frame, wl_shm* shm, bool mayMake);
  // Lets every buffer go; the frame buffer must be given memory again (Size).
  void Drop();

  // wl_buffer.release: the compositor is done with a buffer.
  static void OnRelease(void* data, wl_buffer* buffer);

 private:
  Buffer* Make(wl_shm* shm);
  void MoveFrame(FrameBuffer& frame, Buffer& to);

  int width_ = 0;
  int height_ = 0;
  Buffer* current_ = nullptr;
  std::vector<std::unique_ptr<Buffer>> buffers_;
};

}  // namespace qs
