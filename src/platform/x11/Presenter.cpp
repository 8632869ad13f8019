// The presenter: shared-memory and plain puts of the frame buffer, converted.
#include "platform/x11/Presenter.h"

#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/posix/EndSignals.h"
#include "platform/x11/Requests.h"

namespace qs {

namespace {

// The most bytes of plain puts sent each time the connection reports room. A
// local socket that polls writable has three quarters of its buffer free (about
// 150 KiB by default); this and what XCB holds back (16 KiB) fit there, so no
// write blocks.
constexpr std::size_t kBurstBytes = 48 * 1024;

}  // namespace

void Presenter::UseWindow(xcb_window_t window, xcb_gcontext_t gc, PixelFormat format) {
  window_ = window;
  gc_ = gc;
  format_ = std::move(format);
  // Asked once here, so that no put ever waits for these answers.
  maxRequestBytes_ = static_cast<std::size_t>(xcb_get_maximum_request_length(c_)) * 4;
  if (wantShm_) {
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c_, &xcb_shm_id);
    if (shm != nullptr && shm->present) {
      completionEvent_ = static_cast<std::uint8_t>(shm->first_event + XCB_SHM_COMPLETION);
    } else {
      wantShm_ = false;
    }
  }
}

void Presenter::Resize(int width, int height, int dpi) {
  buffer_.Attach(width, height, dpi);
  waiting_ = DeviceRect{};
  // The server reads the old segment for the puts it has not done yet and lets
  // it go with the detach that follows them.
  DropSegment(segment_);
  if (!wantShm_) return;
  const std::size_t half = format_.RowBytes(buffer_.DeviceWidth()) * static_cast<std::size_t>(buffer_.DeviceHeight());
  segment_ = MakeSegment(2 * half);
  wantShm_ = segment_.id != 0;
  halves_[0] = Half{0};
  halves_[1] = Half{half};
  current_ = 0;
}

void Presenter::Put(const DeviceRect& area) {
  const DeviceRect r = area.Within(buffer_.Whole());
  if (r.Empty()) return;
  waiting_.Unite(r);
  Drain();
}

void Presenter::FillBlack(int x, int y, int width, int height) {
  if (width <= 0 || height <= 0) return;
  Fill(x, y, width, height);
  if (HasRoom(c_)) xcb_flush(c_);
}

void Presenter::Fill(int x, int y, int width, int height) {
  // Black in the window's format: opaque on a 32-bit visual, the nearest cell
  // on an indexed one.
  const std::uint32_t black = format_.Value(0);
  xcb_change_gc(c_, gc_, XCB_GC_FOREGROUND, &black);
  const xcb_rectangle_t area{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                             static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height)};
  xcb_poly_fill_rectangle(c_, window_, gc_, 1, &area);
}

bool Presenter::AllBlack(const DeviceRect& r) const {
  for (int y = r.Top; y < r.Bottom; ++y) {
    const std::uint32_t* row = buffer_.Row(y);
    if (std::any_of(row + r.Left, row + r.Right, [](std::uint32_t p) { return p != 0; })) return false;
  }
  return true;
}

void Presenter::Drain() {
  bool sent = false;
  while (!waiting_.Empty() && HasRoom(c_)) {
    if (AllBlack(waiting_)) {
      Fill(PlaceX() + waiting_.Left, PlaceY() + waiting_.Top, waiting_.Width(), waiting_.Height());
      waiting_ = DeviceRect{};
    } else if (segment_.id != 0 && PutShared(waiting_)) {
      waiting_ = DeviceRect{};
    } else {
      waiting_.Top = PutPlain(waiting_, kBurstBytes);
      if (waiting_.Top >= waiting_.Bottom) waiting_ = DeviceRect{};
    }
    sent = true;
  }
  if (sent) xcb_flush(c_);
}

bool Presenter::Completed(const xcb_generic_event_t& event) {
  if (completionEvent_ == 0 || (event.response_type & 0x7f) != completionEvent_) return false;
  // Only the first put from a half after the other was left asks for a
  // completion, and a segment dropped since (a resize) says nothing of this
  // one. The server has done every earlier put with it: the half left is free.
  if (halves_[1 - current_].unread && reinterpret_cast<const xcb_shm_completion_event_t&>(event).shmseg == segment_.id)
    halves_[1 - current_].unread = false;
  return true;
}

Presenter::Segment Presenter::MakeSegment(std::size_t bytes) {
  int id = -1;
  void* memory = nullptr;
  {
    // Made and marked for removal at once, with the end signals waiting: the
    // kernel frees a marked segment when both sides have let go (Linux lets the
    // server attach one), however this process ends, so none is ever left behind.
    const EndSignalsDeferred deferred;
    id = ::shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0) return Segment{};
    memory = ::shmat(id, nullptr, 0);
    ::shmctl(id, IPC_RMID, nullptr);
    if (memory == reinterpret_cast<void*>(-1)) return Segment{};
  }
  // Its pages now, while the start waits for the typeface anyway, rather than at
  // the first frame's copy (a kernel without this faults them in then).
  ::madvise(memory, bytes, MADV_POPULATE_WRITE);
  const xcb_shm_seg_t segment = xcb_generate_id(c_);
  if (!Accepted(c_, [&] { return xcb_shm_attach_checked(c_, segment, static_cast<std::uint32_t>(id), 1); })) {
    ::shmdt(memory);
    return Segment{};
  }
  return Segment{segment, static_cast<std::uint8_t*>(memory)};
}

// The server reads a put from its own mapping of the segment, which the detach
// request (after the put) ends: this process's mapping can go at once.
void Presenter::DropSegment(Segment& segment) {
  if (segment.id == 0) return;
  xcb_shm_detach(c_, segment.id);
  ::shmdt(segment.memory);
  segment = Segment{};
}

bool Presenter::PutShared(const DeviceRect& r) {
  const int x = PlaceX(), y = PlaceY();
  bool askCompletion = false;  // whose coming frees the half left
  if (halves_[current_].unread && (halves_[current_].placeX != x || halves_[current_].placeY != y)) {
    // A new place: the half's puts at the old one may not all be read yet.
    if (halves_[1 - current_].unread) return false;
    current_ = 1 - current_;
    askCompletion = true;
  }
  Half& half = halves_[current_];
  std::uint8_t* const memory = segment_.memory + half.offset;
  const std::size_t rowBytes = format_.RowBytes(buffer_.DeviceWidth());
  const std::size_t left = static_cast<std::size_t>(r.Left) * static_cast<std::size_t>(format_.BytesPerPixel());
  for (int row = r.Top; row < r.Bottom; ++row)
    format_.Convert(buffer_.Row(row) + r.Left, r.Width(), memory + static_cast<std::size_t>(row) * rowBytes + left);
  xcb_shm_put_image(c_, window_, gc_, static_cast<std::uint16_t>(buffer_.DeviceWidth()),
                    static_cast<std::uint16_t>(buffer_.DeviceHeight()), static_cast<std::uint16_t>(r.Left),
                    static_cast<std::uint16_t>(r.Top), static_cast<std::uint16_t>(r.Width()),
                    static_cast<std::uint16_t>(r.Height()), static_cast<std::int16_t>(x + r.Left),
                    static_cast<std::int16_t>(y + r.Top), format_.Depth(), XCB_IMAGE_FORMAT_Z_PIXMAP,
                    askCompletion ? 1 : 0, segment_.id, static_cast<std::uint32_t>(half.offset));
  half.placeX = x;
  half.placeY = y;
  half.unread = true;
  return true;
}

int Presenter::PutPlain(const DeviceRect& r, std::size_t budget) {
  const std::size_t rowBytes = format_.RowBytes(r.Width());
  // A put request's header takes 24 bytes. The first band is at least a row.
  const std::size_t maxRows = std::max<std::size_t>(1, std::min(maxRequestBytes_ - 24, budget) / rowBytes);
  int top = r.Top;
  std::size_t left = std::max(budget, rowBytes);
  while (top < r.Bottom && left >= rowBytes) {
    const std::size_t fit = std::min(maxRows, left / rowBytes);
    const int rows = static_cast<int>(std::min<std::size_t>(fit, static_cast<std::size_t>(r.Bottom - top)));
    const std::size_t bytes = rowBytes * static_cast<std::size_t>(rows);
    if (bytes > scratchSize_) {
      scratch_ = std::make_unique_for_overwrite<std::uint8_t[]>(bytes);  // written before it is read
      scratchSize_ = bytes;
    }
    for (int y = 0; y < rows; ++y)
      format_.Convert(buffer_.Row(top + y) + r.Left, r.Width(),
                      scratch_.get() + static_cast<std::size_t>(y) * rowBytes);
    xcb_put_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_, static_cast<std::uint16_t>(r.Width()),
                  static_cast<std::uint16_t>(rows), static_cast<std::int16_t>(PlaceX() + r.Left),
                  static_cast<std::int16_t>(PlaceY() + top), 0, format_.Depth(), static_cast<std::uint32_t>(bytes),
                  scratch_.get());
    top += rows;
    left -= bytes;
  }
  return top;
}

}  // namespace qs
