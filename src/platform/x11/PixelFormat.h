// PixelFormat: how the frame buffer's pixels are written for one X visual.
//
// The frame buffer always holds 32-bit 0x00RRGGBB words. A window's visual may
// want anything X allows: true colour of any depth and channel masks (16, 15, 24,
// 30 or 32 bits, in 8, 16, 24 or 32-bit pixels, either byte order), or an
// indexed visual (8-bit PseudoColor, grey) whose pixels are colormap cells. A
// format converts a run of buffer pixels into the visual's bytes; the common
// case, 24-bit true colour in 32-bit pixels of the host's order, is a plain copy,
// and a 32-bit visual of the same layout only sets its alpha byte.
//
// For an indexed visual the colours come from cells allocated in the window's
// colormap: the scene has few colours (black, cyan, a warm fore colour and the
// blends of its text), so a palette of those is allocated, and every pixel is
// shown in the nearest colour that could be had.
//
// A direct-colour visual has true colour's channels, but each channel's bits
// index a ramp of cells in the colormap, which may hold anything. The window's
// colormap is filled with a linear ramp of shared cells, as many levels as a
// channel has, and each channel value is written as the index of the nearest
// level its ramp got.
#pragma once

#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "surface/FrameBuffer.h"

namespace qs {

class PixelFormat {
 public:
  // Where a channel's bits lie in a pixel.
  struct Channel {
    int shift = 0;
    int bits = 0;
  };
  // One allocated colormap cell: its pixel value and the colour it shows.
  struct Cell {
    std::uint32_t pixel = 0;
    Rgb colour;
  };

  // True colour: each channel where its mask says (masks of up to 16 bits each).
  // msbFirst is the server's image byte order; scanlinePad in bits (8, 16, 32).
  static PixelFormat TrueColour(std::uint8_t depth, int bitsPerPixel, bool msbFirst, int scanlinePad, std::uint32_t red,
                                std::uint32_t green, std::uint32_t blue);
  // Indexed: each pixel the cell of the nearest colour, by brightness when the
  // visual is grey. The cells must not be empty.
  static PixelFormat Indexed(std::uint8_t depth, int bitsPerPixel, bool msbFirst, int scanlinePad,
                             std::vector<Cell> cells, bool grey);
  // Direct colour: channels where the masks say, each the index of a cell of
  // that channel's ramp; the cells are those allocated (each pixel naming a cell
  // of every channel, with the colour the three show). The cells must not be empty.
  static PixelFormat DirectColour(std::uint8_t depth, int bitsPerPixel, bool msbFirst, int scanlinePad,
                                  std::uint32_t red, std::uint32_t green, std::uint32_t blue,
                                  const std::vector<Cell>& cells);

  PixelFormat() = default;

  [[nodiscard]] std::uint8_t Depth() const { return depth_; }
  [[nodiscard]] int BytesPerPixel() const { return bytesPerPixel_; }
  // The bytes of one row of this many pixels, padded as the server wants rows.
  [[nodiscard]] std::size_t RowBytes(int width) const;
  // Whether the buffer's words go out as they lie.
  [[nodiscard]] bool Plain() const { return plain_; }

  // Writes count pixels in the visual's format at to.
  void Convert(const std::uint32_t* from, int count, std::uint8_t* to);
  // The visual's pixel value for one buffer pixel (for a fill colour).
  std::uint32_t Value(std::uint32_t pixel);

 private:
  [[nodiscard]] std::uint32_t TrueColourOf(std::uint32_t p) const;
  std::uint32_t CellOf(std::uint32_t p);

  [[nodiscard]] static std::uint32_t Scale(std::uint32_t c, Channel ch);

  std::uint8_t depth_ = 24;
  int bytesPerPixel_ = 4;
  bool msbFirst_ = false;
  int padBytes_ = 4;
  bool words_ = true;  // the buffer's words in the host's order, with the fill bits set
  bool plain_ = true;  // and no fill bits: a plain copy
  bool indexed_ = false;
  Channel red_{16, 8};
  Channel green_{8, 8};
  Channel blue_{0, 8};
  std::uint32_t fill_ = 0;  // the bits of the depth no channel uses (alpha): set, so the scene is opaque

  // Direct colour: each channel value's bits in the pixel, red's 256 first.
  std::shared_ptr<std::uint32_t[]> ramps_;

  std::vector<Cell> cells_;
  bool grey_ = false;
  // The nearest cell of each colour at 5 bits a channel, found on first use.
  std::shared_ptr<std::uint16_t[]> nearest_;
};

// The format for drawing into a window of this visual and depth on the screen
// (its colours allocated in colormap when the visual is indexed or direct
// colour). Throws StartFailure with one line when the visual cannot be served.
PixelFormat FormatForVisual(xcb_connection_t* c, const xcb_screen_t& screen, xcb_visualid_t visual, std::uint8_t depth,
                            xcb_colormap_t colormap);

// A visual for a window of the saver's own on the screen: the screen's default,
// or where that is direct colour (whose default colormap may hold anything) a
// true-colour visual of the screen, of the default's depth if it has one, else
// the deepest. Needs a colormap of its own when it is not the default.
struct WindowVisual {
  xcb_visualid_t visual = 0;
  std::uint8_t depth = 0;
  [[nodiscard]] bool Default(const xcb_screen_t& screen) const { return visual == screen.root_visual; }
};
WindowVisual ChooseWindowVisual(const xcb_setup_t& setup, const xcb_screen_t& screen);

}  // namespace qs
