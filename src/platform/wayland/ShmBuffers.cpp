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

bool ShmBuffers::AnyBusy() const {
  return std::any_of(buffers_.begin(), buffers_.end(), [](const auto& b) { return b->busy; });
}

void ShmBuffers::CopyIn(Buffer& target, const FrameBuffer& from, const DeviceRect& changed) {
  DeviceRect copy = target.stale;
  copy.Unite(changed);
  copy.Left = std::max(copy.Left, 0);
  copy.Top = std::max(copy.Top, 0);
  copy.Right = std::min({copy.Right, width_, from.DeviceWidth()});
  copy.Bottom = std::min({copy.Bottom, height_, from.DeviceHeight()});
  if (!copy.Empty()) {
    const auto bytes = static_cast<std::size_t>(copy.Width()) * 4;
    for (int y = copy.Top; y < copy.Bottom; ++y)
      std::memcpy(target.pixels + static_cast<std::ptrdiff_t>(y) * width_ + copy.Left, from.Row(y) + copy.Left, bytes);
  }
  target.stale = DeviceRect{};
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
    wl_buffer_destroy(b->buffer);
    ::munmap(b->pixels, b->bytes);
  }
  buffers_.clear();
  width_ = 0;
  height_ = 0;
}

}  // namespace qs
