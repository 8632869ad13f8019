// Presenter: the frame buffer and how its pixels reach one X window.
//
// The buffer holds 32-bit 0x00RRGGBB pixels of its own memory whatever the
// window's visual; a present converts the rectangle into the visual's format
// (PixelFormat.h) on its way out, once. Large rectangles are written into a
// shared-memory segment and put from there; the server says with a completion
// event when it has read them, and until then a present that cannot wait goes
// as plain puts. Smaller ones go as plain puts of the converted rows, in bands.
//
// Nothing here waits on the server: no request has a reply, and the puts go out
// only as far as the connection takes them without blocking. What it cannot
// take yet waits in the presenter (Backlog) and goes when the socket has room
// again (Drain), so a stalled server never stops the process in a write.
//
// The buffer covers the scene's box; it lies in the window at the scene
// display's place plus the buffer's own place on that display.
#pragma once

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/x11/PixelFormat.h"
#include "saver/RunShow.h"
#include "surface/FrameBuffer.h"

namespace qs {

class Presenter {
 public:
  Presenter(xcb_connection_t* c, SharedMemory policy) : c_(c), wantShm_(policy == SharedMemory::WhereCheaper) {}
  ~Presenter() { DropSegment(); }
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  // The window the puts go to, its graphics context and its pixels' format.
  void Target(xcb_window_t window, xcb_gcontext_t gc, PixelFormat format);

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

  // Puts the part of a rectangle of the buffer that lies in it on the window:
  // as much as the connection takes now, the rest when it has room.
  void Put(const DeviceRect& area);
  // Whether part of a put waits for room on the connection.
  [[nodiscard]] bool Backlog() const { return !waiting_.Empty(); }
  // Sends what waits, as far as the connection takes it without blocking.
  void Drain();
  // Takes the server's word that a shared put has been read; false for any
  // other event.
  bool Completed(const xcb_generic_event_t& event);
  // Paints a rectangle of the window (window coordinates) black.
  void FillBlack(int x, int y, int width, int height);

 private:
  // A shared segment of this many bytes, or false when the server cannot share
  // memory with this process.
  bool MakeSegment(std::size_t bytes);
  void DropSegment();
  void PutShared(const DeviceRect& r);
  // Puts rows of r from its top, at most budget bytes (a row at least); returns the
  // first row not sent.
  int PutPlain(const DeviceRect& r, std::size_t budget);

  xcb_connection_t* c_;
  bool wantShm_;
  xcb_window_t window_ = 0;
  xcb_gcontext_t gc_ = 0;
  PixelFormat format_;
  std::size_t maxRequestBytes_ = 0;
  std::uint8_t completionEvent_ = 0;  // the event type of a shared put's completion; 0 without MIT-SHM
  int displayX_ = 0;
  int displayY_ = 0;
  FrameBuffer buffer_;
  DeviceRect waiting_;  // what the connection has not taken yet
  xcb_shm_seg_t segment_ = 0;
  std::uint8_t* segmentMemory_ = nullptr;
  bool segmentRead_ = true;                  // the server has read the segment's last put
  std::unique_ptr<std::uint8_t[]> scratch_;  // the converted rows of one plain put
  std::size_t scratchSize_ = 0;
};

}  // namespace qs
