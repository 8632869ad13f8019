// Presenter: the frame buffer and how its pixels reach one X window.
//
// The buffer holds 32-bit 0x00RRGGBB pixels of its own memory whatever the
// window's visual; a present converts the rectangle into the visual's format
// (PixelFormat.h) on its way out, once. Where the server offers MIT-SHM and can
// map our memory, every present goes that way: its rectangle is converted into
// a shared-memory segment laid out as the buffer is, and one small request has
// the server copy that part of it into the window. No such put asks for a
// completion event, so the process is not woken when the server has read it:
// the segment is written again while earlier puts may still read it. At the
// same place in the window that is harmless (a pixel may show a moment early,
// and the put of its own change follows). When the buffer's place changes (the
// next episode's scene elsewhere, a new monitor layout) the old place's puts
// must not see the new pixels: the presents go on from the segment's other half,
// and only the first of them asks for a completion, whose coming frees the half
// left. Should the place change again before that (a server stalled for a whole
// episode), presents go as plain puts until it comes. Without MIT-SHM a present
// goes as plain puts of the converted rows, in bands. Either way a rectangle
// that is black throughout (an episode's clear, a fresh buffer) goes as a black
// fill: nothing to convert, copy or read.
//
// Nothing here waits on the server but the attach of a new segment, which waits
// as Ask (Requests.h) does: no put has a reply, and the puts go out only as far as
// the connection takes them without blocking. What it cannot take yet waits in
// the presenter (Backlog) and goes when the socket has room again (Drain), so a
// stalled server never stops the process in a write. A segment is marked for
// removal before anything can end the process, so it never outlives it.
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
  Presenter(xcb_connection_t* c, SharedMemory policy) : c_(c), wantShm_(policy == SharedMemory::WhereOffered) {}
  ~Presenter() { DropSegment(segment_); }
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  // The window the puts go to, its graphics context and its pixels' format.
  void UseWindow(xcb_window_t window, xcb_gcontext_t gc, PixelFormat format);

  // A fresh black buffer of this size and scale (with a segment of its size).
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
  // Takes the server's word that a put asked about has been read, which frees
  // the half of the segment left before it; false for any other event. Nothing
  // the show must act on either way.
  bool Completed(const xcb_generic_event_t& event);
  // Paints a rectangle of the window (window coordinates) black.
  void FillBlack(int x, int y, int width, int height);

 private:
  struct Segment {
    xcb_shm_seg_t id = 0;
    std::uint8_t* memory = nullptr;
  };
  // One half of the segment: the buffer's size in the window's format.
  struct Half {
    std::size_t offset = 0;
    int placeX = 0;  // where its last put went in the window
    int placeY = 0;
    bool unread = false;  // the server may not have read all its puts yet
  };
  // A shared segment of this many bytes, attached by the server; none when the
  // server cannot share memory with this process.
  Segment MakeSegment(std::size_t bytes);
  void DropSegment(Segment& segment);
  // Whether a rectangle of the buffer is black throughout (an episode's clear, a
  // fresh buffer): it then goes as a fill, with nothing to copy or read.
  [[nodiscard]] bool AllBlack(const DeviceRect& r) const;
  // Paints a rectangle of the window black, sent with the next flush.
  void Fill(int x, int y, int width, int height);
  // Puts the rectangle from the segment, converted into the half for the
  // buffer's place now; false when both halves may still be read elsewhere.
  bool PutShared(const DeviceRect& r);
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
  Segment segment_;
  Half halves_[2];
  int current_ = 0;                          // the half the presents go from
  std::unique_ptr<std::uint8_t[]> scratch_;  // the converted rows of one plain put
  std::size_t scratchSize_ = 0;
};

}  // namespace qs
