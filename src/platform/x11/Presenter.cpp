// The presenter: shared-memory and plain puts of the frame buffer.
#include "platform/x11/Presenter.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/x11/Xcb.h"

namespace qs {

namespace {

// Presents of at least this many pixels (64 KiB) go through shared memory when it
// is there: the status line with the graph's step after an event, an episode's
// clear, a repaint or an expose; the buffer is the segment, so nothing is copied.
// Below it (an animation step's letter: about 1,700 pixels) a plain put, which
// needs no round trip to know the server is done reading, costs less.
constexpr long long kSharedMemoryPixels = 16 * 1024;

// The most pixels one plain put copies and sends.
constexpr std::size_t kBandPixels = 64 * 1024;

}  // namespace

void Presenter::Target(xcb_window_t window, xcb_gcontext_t gc, std::uint8_t depth) {
  window_ = window;
  gc_ = gc;
  depth_ = depth;
  // A 32-bit visual reads the top byte as alpha: make the scene opaque.
  alpha_ = depth == 32 ? 0xff000000u : 0;
  if (alpha_ != 0) wantShm_ = false;
}

void Presenter::Resize(int width, int height, int dpi) {
  DropSegment();
  std::uint32_t* memory = wantShm_ ? MakeSegment(width, height) : nullptr;
  buffer_.Attach(width, height, dpi, memory, memory != nullptr ? width : 0);
}

void Presenter::Put(const DeviceRect& area) {
  const DeviceRect r = area.Within(buffer_.Whole());
  if (r.Empty()) return;
  if (segment_ != 0 && static_cast<long long>(r.Width()) * r.Height() >= kSharedMemoryPixels) {
    PutShared(r);
  } else {
    PutPlain(r);
  }
  xcb_flush(c_);
}

void Presenter::FillBlack(int x, int y, int width, int height) {
  if (width <= 0 || height <= 0) return;
  // Black, opaque on a 32-bit visual.
  const std::uint32_t black = alpha_;
  xcb_change_gc(c_, gc_, XCB_GC_FOREGROUND, &black);
  const xcb_rectangle_t area{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                             static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height)};
  xcb_poly_fill_rectangle(c_, window_, gc_, 1, &area);
  xcb_flush(c_);
}

std::uint32_t* Presenter::MakeSegment(int width, int height) {
  const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c_, &xcb_shm_id);
  if (shm == nullptr || !shm->present) return nullptr;
  const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  const int id = ::shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (id < 0) return nullptr;
  void* memory = ::shmat(id, nullptr, 0);
  if (memory == reinterpret_cast<void*>(-1)) {
    ::shmctl(id, IPC_RMID, nullptr);
    return nullptr;
  }
  const xcb_shm_seg_t segment = xcb_generate_id(c_);
  const auto error =
      Take(xcb_request_check(c_, xcb_shm_attach_checked(c_, segment, static_cast<std::uint32_t>(id), 1)));
  // Marked for removal now: the kernel frees it when both sides have let go,
  // however this process ends.
  ::shmctl(id, IPC_RMID, nullptr);
  if (error) {
    ::shmdt(memory);
    return nullptr;
  }
  segment_ = segment;
  segmentMemory_ = memory;
  return static_cast<std::uint32_t*>(memory);
}

void Presenter::DropSegment() {
  if (segment_ == 0) return;
  xcb_shm_detach(c_, segment_);
  // The server may still be reading a put: let it finish before the pages go.
  std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
  ::shmdt(segmentMemory_);
  segment_ = 0;
  segmentMemory_ = nullptr;
}

void Presenter::PutShared(const DeviceRect& r) {
  xcb_shm_put_image(c_, window_, gc_, static_cast<std::uint16_t>(buffer_.Stride()),
                    static_cast<std::uint16_t>(buffer_.DeviceHeight()), static_cast<std::uint16_t>(r.Left),
                    static_cast<std::uint16_t>(r.Top), static_cast<std::uint16_t>(r.Width()),
                    static_cast<std::uint16_t>(r.Height()), static_cast<std::int16_t>(PlaceX() + r.Left),
                    static_cast<std::int16_t>(PlaceY() + r.Top), depth_, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment_, 0);
  // The show draws again right after: wait until the server has read the pixels.
  std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
}

// The rectangle's rows, packed, in puts that fit the server's request size.
void Presenter::PutPlain(const DeviceRect& r) {
  const auto width = static_cast<std::size_t>(r.Width());
  const std::size_t maxWords = xcb_get_maximum_request_length(c_);
  // Bands of at most 256 KiB, so the copy stays small and in the cache; a put
  // request's header takes 8 of the words.
  const std::size_t rowsPerPut = std::max<std::size_t>(1, std::min((maxWords - 8) / width, kBandPixels / width));
  for (int top = r.Top; top < r.Bottom;) {
    const int rows = static_cast<int>(std::min<std::size_t>(rowsPerPut, static_cast<std::size_t>(r.Bottom - top)));
    const std::size_t pixels = width * static_cast<std::size_t>(rows);
    if (pixels > scratchSize_) {
      scratch_ = std::make_unique_for_overwrite<std::uint32_t[]>(pixels);  // written before it is read
      scratchSize_ = pixels;
    }
    for (int y = 0; y < rows; ++y) {
      const std::uint32_t* from = buffer_.Row(top + y) + r.Left;
      std::uint32_t* to = scratch_.get() + static_cast<std::size_t>(y) * width;
      if (alpha_ == 0) {
        std::memcpy(to, from, width * 4);
      } else {
        for (std::size_t x = 0; x < width; ++x) to[x] = from[x] | alpha_;
      }
    }
    xcb_put_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_, static_cast<std::uint16_t>(width),
                  static_cast<std::uint16_t>(rows), static_cast<std::int16_t>(PlaceX() + r.Left),
                  static_cast<std::int16_t>(PlaceY() + top), 0, depth_, static_cast<std::uint32_t>(pixels * 4),
                  reinterpret_cast<const std::uint8_t*>(scratch_.get()));
    top += rows;
  }
}

}  // namespace qs
