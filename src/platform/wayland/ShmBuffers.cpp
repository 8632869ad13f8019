/*
 * Keeps a surface's pixels in memory shared with the compositor and repairs only the part each
 * buffer lacks. A present goes through Acquire, CopyIn and Give; OnRelease later clears the busy
 * mark and calls the owner's callback. The stale rectangles link the buffers: CopyIn empties the
 * target's and grows the others', so every change to the shown pixels has to pass through it.
 */
#include "platform/wayland/ShmBuffers.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace qs {

namespace {
const wl_buffer_listener kBufferListener = {&ShmBuffers::OnRelease};
}  // namespace

ShmBuffers::Buffer* ShmBuffers::Acquire(wl_shm* shm, int width, int height) {
  // A new size drops the busy buffers too, so a Buffer pointer from an earlier call is dangling
  // afterwards.
  if (width != width_ || height != height_) {
    Drop();
    width_ = width;
    height_ = height;
  }
  for (const auto& b : buffers_)
    if (!b->busy) return b.get();
  if (buffers_.size() == kMost) return nullptr;
  return Make(shm);
}

void ShmBuffers::CopyIn(Buffer& target, const FrameBuffer& from, const DeviceRect& place, const DeviceRect& changed) {
  DeviceRect copy = target.stale;
  copy.Unite(changed);
  copy = copy.Within(DeviceRect{0, 0, width_, height_});
  // The part of the copy that the frame buffer covers. With copy 0,0,800,600 and place
  // 100,50,740,530, row 10 is all black; row 60 is black to 100, takes 640 pixels from frame row
  // 10, and is black from 740.
  const DeviceRect framed = copy.Within(place).Within(
      DeviceRect{place.Left, place.Top, place.Left + from.DeviceWidth(), place.Top + from.DeviceHeight()});
  for (int y = copy.Top; y < copy.Bottom; ++y) {
    std::uint32_t* row = target.pixels + static_cast<std::ptrdiff_t>(y) * width_;
    if (y < framed.Top || y >= framed.Bottom || framed.Empty()) {
      std::fill(row + copy.Left, row + copy.Right, 0u);
      continue;
    }
    std::fill(row + copy.Left, row + framed.Left, 0u);
    std::memcpy(row + framed.Left, from.Row(y - place.Top) + (framed.Left - place.Left),
                static_cast<std::size_t>(framed.Width()) * 4);
    std::fill(row + framed.Right, row + copy.Right, 0u);
  }
  target.stale = DeviceRect{};
  // The others missed only this change; what the target had missed before is already in their own
  // stale rectangles where they lack it.
  for (const auto& b : buffers_)
    if (b.get() != &target) b->stale.Unite(changed);
}

ShmBuffers::Buffer* ShmBuffers::Make(wl_shm* shm) {
  if (width_ <= 0 || height_ <= 0) return nullptr;
  const std::size_t stride = static_cast<std::size_t>(width_) * 4;
  const std::size_t bytes = stride * static_cast<std::size_t>(height_);
  const int fd = ::memfd_create("queuesaver-shm", MFD_CLOEXEC);
  if (fd < 0) throw std::runtime_error(std::string("memfd_create: ") + std::strerror(errno));
  if (::ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
    // Saved first, since close may overwrite errno.
    const int error = errno;
    ::close(fd);
    throw std::runtime_error("cannot size a " + std::to_string(width_) + " x " + std::to_string(height_) +
                             " buffer: " + std::strerror(error));
  }
  void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory == MAP_FAILED) {
    const int error = errno;
    ::close(fd);
    throw std::runtime_error(std::string("mmap: ") + std::strerror(error));
  }
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(bytes));
  auto b = std::make_unique<Buffer>();
  b->buffer =
      wl_shm_pool_create_buffer(pool, 0, width_, height_, static_cast<std::int32_t>(stride), WL_SHM_FORMAT_XRGB8888);
  // The buffer keeps the pool's memory; neither the pool nor the file is needed.
  wl_shm_pool_destroy(pool);
  ::close(fd);
  b->pixels = static_cast<std::uint32_t*>(memory);
  b->bytes = bytes;
  b->owner = this;
  // Fresh pages are zero: black, which is what a new buffer shows until copied into.
  b->stale = DeviceRect{0, 0, width_, height_};
  // The listener keeps this address. It stays valid when the vector grows, because only the
  // unique_ptr moves, not the Buffer.
  wl_buffer_add_listener(b->buffer, &kBufferListener, b.get());
  buffers_.push_back(std::move(b));
  return buffers_.back().get();
}

void ShmBuffers::OnRelease(void* data, wl_buffer* /*buffer*/) {
  auto* b = static_cast<Buffer*>(data);
  b->busy = false;
  if (b->owner->released_) b->owner->released_();
}

// A buffer the compositor still holds may go: its pixels are not written again,
// so what the compositor shows stays as it is.
void ShmBuffers::Drop() {
  for (const auto& b : buffers_) {
    // The proxy goes before its Buffer is freed, so no later release event can reach OnRelease
    // with a dead pointer.
    wl_buffer_destroy(b->buffer);
    ::munmap(b->pixels, b->bytes);
  }
  buffers_.clear();
  width_ = 0;
  height_ = 0;
}

}  // namespace qs
