#include "platform/wayland/SceneBuffers.h"

#include <sys/mman.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/wayland/Globals.h"

namespace qs {

namespace {
const wl_buffer_listener kBufferListener = {.release = &SceneBuffers::OnRelease};
}  // namespace

void SceneBuffers::Size(FrameBuffer& frame, wl_shm* shm, int width, int height, int dpi, int multiple) {
  Drop();
  const int m = std::max(multiple, 1);
  const auto padded = [m](int v) { return (std::max(v, 1) + m - 1) / m * m; };
  width_ = padded(width);
  height_ = padded(height);
  current_ = Make(shm);
  frame.Attach(width, height, dpi, current_->pixels, width_);
}

void SceneBuffers::Given(const DeviceRect& damage) {
  current_->busy = true;
  for (const auto& b : buffers_)
    if (b.get() != current_) b->stale.Unite(damage);
}

bool SceneBuffers::Free(FrameBuffer& frame, wl_shm* shm, bool mayMake) {
  if (current_ == nullptr) return false;
  if (!current_->busy) return true;
  Buffer* to = nullptr;
  for (const auto& b : buffers_)
    if (!b->busy) to = b.get();
  if (to == nullptr && mayMake && buffers_.size() < kMost) to = Make(shm);
  if (to == nullptr) return false;
  MoveFrame(frame, *to);
  return true;
}

// Brings `to` up to date from the current buffer (reading a buffer the
// compositor holds is allowed; only writing is not) and makes it the frame
// buffer's memory, with the frame buffer's place and pending change as they were.
void SceneBuffers::MoveFrame(FrameBuffer& frame, Buffer& to) {
  const DeviceRect copy = to.stale.Within(frame.Whole());
  for (int y = copy.Top; y < copy.Bottom; ++y) {
    const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(y) * width_;
    std::memcpy(to.pixels + row + copy.Left, current_->pixels + row + copy.Left,
                static_cast<std::size_t>(copy.Width()) * 4);
  }
  to.stale = DeviceRect{};
  frame.MoveRows(to.pixels);
  current_ = &to;
}

SceneBuffers::Buffer* SceneBuffers::Make(wl_shm* shm) {
  const ShmBuffer made = MakeShmBuffer(shm, width_, height_, "queuesaver-scene", true);
  auto b = std::make_unique<Buffer>();
  b->buffer = made.buffer;
  b->pixels = made.pixels;
  b->bytes = made.bytes;
  // Fresh pages are zeros, black; a buffer made beside the current one missed
  // everything the frame buffer holds.
  if (current_ != nullptr) b->stale = DeviceRect{0, 0, width_, height_};
  wl_buffer_add_listener(b->buffer, &kBufferListener, b.get());
  buffers_.push_back(std::move(b));
  return buffers_.back().get();
}

void SceneBuffers::OnRelease(void* data, wl_buffer* /*buffer*/) { static_cast<Buffer*>(data)->busy = false; }

// A buffer the compositor still holds may go: the compositor keeps what it was
// given, and this side's mapping alone is undone.
void SceneBuffers::Drop() {
  for (const auto& b : buffers_) {
    wl_buffer_destroy(b->buffer);
    ::munmap(b->pixels, b->bytes);
  }
  buffers_.clear();
  current_ = nullptr;
  width_ = 0;
  height_ = 0;
}

}  // namespace qs
