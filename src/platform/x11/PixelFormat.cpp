// Pixel formats: true colour of any masks, and indexed visuals through a palette.
#include "platform/x11/PixelFormat.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "platform/x11/Requests.h"

namespace qs {

namespace {

// Works out how a visual stores pixels and turns runs of buffer pixels into its bytes.
// FormatForVisual looks up the visual's layout, then builds either a true colour format from the
// channel masks or an indexed one from the colormap cells the server granted. Convert takes the
// cheapest path the layout allows: a copy, a copy with fill bits set, or a value for each pixel
// written byte by byte. Indexed formats remember each nearest-cell search in a table, where this
// value marks an entry not searched yet, so it can't be a cell index.
constexpr std::uint16_t kUnknown = 0xffff;

// The colours an indexed visual is asked for, the most needed first, since a
// crowded colormap may run out part way: black and the graph's cyan; the fore
// colour's range (R 255, G 200..254, B 100..199) on a grid; the blends of text
// in a middle fore colour over black; then a coarse cube for anything else.
std::vector<Rgb> ScenePalette(bool grey) {
  std::vector<Rgb> colours;
  if (grey) {
    for (int i = 0; i < 32; ++i) {
      // An even ramp with both ends exact: 0 gives 0, 1 gives 8 and 31 gives 255.
      const int v = i * 255 / 31;
      colours.push_back(RGB(v, v, v));
    }
    return colours;
  }
  colours.push_back(kBlack);
  colours.push_back(kCyan);
  for (int g = 0; g < 6; ++g)
    for (int b = 0; b < 6; ++b) colours.push_back(RGB(255, 200 + g * 54 / 5, 100 + b * 99 / 5));
  // Seven steps of one warm colour towards black, without the ends: k = 4 gives 127, 113, 75.
  for (int k = 1; k < 8; ++k) colours.push_back(RGB(255 * k / 8, 227 * k / 8, 150 * k / 8));
  for (int r = 0; r < 5; ++r)
    for (int g = 0; g < 5; ++g)
      for (int b = 0; b < 5; ++b) colours.push_back(RGB(r * 255 / 4, g * 255 / 4, b * 255 / 4));
  return colours;
}

// The weights add up to 1000, so white gives 255 and the result stays in 0..255.
int Brightness(Rgb c) { return (299 * c.r + 587 * c.g + 114 * c.b) / 1000; }

// Whether the mask's bits lie next to each other.
bool Contiguous(std::uint32_t mask) {
  // With the low zeros shifted out, an unbroken run is one less than a power of two: 0xf800
  // becomes 0x1f, and 0x1f & 0x20 is 0. The mask must not be 0, since the shift would then be 32,
  // the full width of the word; the caller tests for that first.
  const std::uint32_t low = mask >> std::countr_zero(mask);
  return (low & (low + 1)) == 0;
}

// For example, 0x07e0 gives shift 5 and 6 bits.
PixelFormat::Channel ChannelOf(std::uint32_t mask) { return {std::countr_zero(mask), std::popcount(mask)}; }

// The screen's visual of this id; null when it has none.
const xcb_visualtype_t* VisualTypeOf(const xcb_screen_t& screen, xcb_visualid_t id) {
  for (auto d = xcb_screen_allowed_depths_iterator(&screen); d.rem > 0; xcb_depth_next(&d))
    for (auto v = xcb_depth_visuals_iterator(d.data); v.rem > 0; xcb_visualtype_next(&v))
      if (v.data->visual_id == id) return v.data;
  return nullptr;
}

// The server's pixel layout for images of a depth; null when it lists none.
const xcb_format_t* PixmapFormatOf(const xcb_setup_t& setup, std::uint8_t depth) {
  for (auto f = xcb_setup_pixmap_formats_iterator(&setup); f.rem > 0; xcb_format_next(&f))
    if (f.data->depth == depth) return f.data;
  return nullptr;
}

// The pixel sizes the formats write.
bool DrawableBits(int bitsPerPixel) {
  return bitsPerPixel == 8 || bitsPerPixel == 16 || bitsPerPixel == 24 || bitsPerPixel == 32;
}

// Shared cells of these colours in the colormap, asked for all at once and the
// answers read after; those the colormap had room for, each with the colour it
// shows.
std::vector<PixelFormat::Cell> AllocateColours(xcb_connection_t* c, xcb_colormap_t colormap,
                                               const std::vector<Rgb>& colours) {
  std::vector<xcb_alloc_color_cookie_t> cookies;
  cookies.reserve(colours.size());
  for (const Rgb colour : colours)
    cookies.push_back(xcb_alloc_color(c, colormap, static_cast<std::uint16_t>(colour.r * 257),
                                      static_cast<std::uint16_t>(colour.g * 257),
                                      static_cast<std::uint16_t>(colour.b * 257)));
  std::vector<PixelFormat::Cell> cells;
  for (const xcb_alloc_color_cookie_t cookie : cookies)
    if (const auto reply = Take(xcb_alloc_color_reply(c, cookie, nullptr)))
      cells.push_back(PixelFormat::Cell{reply->pixel, RGB(reply->red >> 8, reply->green >> 8, reply->blue >> 8)});
  return cells;
}

}  // namespace

PixelFormat PixelFormat::TrueColour(std::uint8_t depth, int bitsPerPixel, bool msbFirst, int scanlinePad,
                                    std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
  PixelFormat f;
  f.depth_ = depth;
  f.bytesPerPixel_ = bitsPerPixel / 8;
  f.msbFirst_ = msbFirst;
  f.padBytes_ = std::max(1, scanlinePad / 8);
  f.red_ = ChannelOf(red);
  f.green_ = ChannelOf(green);
  f.blue_ = ChannelOf(blue);
  // Depth 32 is a case of its own because shifting a 32-bit 1 by 32 is undefined.
  const std::uint32_t depthMask = depth >= 32 ? 0xffffffffu : (1u << depth) - 1;
  // With three 8-bit channels, depth 32 leaves 0xff000000 to fill and depth 24 leaves nothing.
  f.fill_ = depthMask & ~(red | green | blue);
  const bool hostOrder = msbFirst == (std::endian::native == std::endian::big);
  f.words_ = bitsPerPixel == 32 && hostOrder && red == 0xff0000 && green == 0x00ff00 && blue == 0x0000ff;
  f.plain_ = f.words_ && f.fill_ == 0;
  return f;
}

PixelFormat PixelFormat::Indexed(std::uint8_t depth, int bitsPerPixel, bool msbFirst, int scanlinePad,
                                 std::vector<Cell> cells, bool grey) {
  PixelFormat f;
  f.depth_ = depth;
  f.bytesPerPixel_ = bitsPerPixel / 8;
  f.msbFirst_ = msbFirst;
  f.padBytes_ = std::max(1, scanlinePad / 8);
  f.words_ = false;
  f.plain_ = false;
  f.indexed_ = true;
  f.cells_ = std::move(cells);
  f.grey_ = grey;
  // One entry for each of the 32768 colours at 5 bits a channel. Copies of the format share the
  // table, so a search made through one serves the others.
  f.nearest_ = std::make_shared_for_overwrite<std::uint16_t[]>(32 * 32 * 32);
  std::fill_n(f.nearest_.get(), 32 * 32 * 32, kUnknown);
  return f;
}

PixelFormat PixelFormat::DirectColour(std::uint8_t depth, int bitsPerPixel, bool msbFirst, int scanlinePad,
                                      std::uint32_t red, std::uint32_t green, std::uint32_t blue,
                                      const std::vector<Cell>& cells) {
  PixelFormat f = TrueColour(depth, bitsPerPixel, msbFirst, scanlinePad, red, green, blue);
  f.words_ = false;
  f.plain_ = false;
  f.ramps_ = std::make_shared_for_overwrite<std::uint32_t[]>(3 * 256);
  const std::uint32_t masks[3] = {red, green, blue};
  for (int channel = 0; channel < 3; ++channel) {
    const int shift = 16 - 8 * channel;  // the channel's byte in 0x00RRGGBB
    for (int v = 0; v < 256; ++v) {
      // The cell whose level in this channel lies nearest v.
      int best = -1;
      std::uint32_t bits = 0;
      for (const Cell& cell : cells) {
        const int level = static_cast<int>(PixelOf(cell.colour) >> shift & 0xff);
        const int d = level > v ? level - v : v - level;
        if (best < 0 || d < best) {
          best = d;
          bits = cell.pixel & masks[channel];
        }
      }
      f.ramps_[static_cast<std::size_t>(channel * 256 + v)] = bits;
    }
  }
  return f;
}

std::size_t PixelFormat::RowBytes(int width) const {
  const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(bytesPerPixel_);
  const auto pad = static_cast<std::size_t>(padBytes_);
  // Rounds up to a whole number of pad units: 5 pixels of 3 bytes are 15 bytes, which a 4-byte pad
  // makes 16.
  return (bytes + pad - 1) / pad * pad;
}

std::uint32_t PixelFormat::Scale(std::uint32_t c, Channel ch) {
  // Widening repeats the top bits in the new low ones so that full stays full: at 10 bits, 255
  // becomes 1020 | 3 = 1023. The second shift is why a channel may have at most 16 bits.
  if (ch.bits >= 8) return (c << (ch.bits - 8)) | (c >> (16 - ch.bits));
  return c >> (8 - ch.bits);
}

std::uint32_t PixelFormat::TrueColourOf(std::uint32_t p) const {
  if (ramps_) return ramps_[p >> 16 & 0xff] | ramps_[256 + (p >> 8 & 0xff)] | ramps_[512 + (p & 0xff)] | fill_;
  return Scale((p >> 16) & 0xff, red_) << red_.shift | Scale((p >> 8) & 0xff, green_) << green_.shift |
         Scale(p & 0xff, blue_) << blue_.shift | fill_;
}

std::uint32_t PixelFormat::CellOf(std::uint32_t p) {
  // Keeps the top 5 bits of each channel: 0xffc896 has 31, 25 and 18, so its key is 32562 and the
  // colour searched for below is 252, 204, 148.
  const std::uint32_t key = (p >> 9 & 0x7c00) | (p >> 6 & 0x3e0) | (p >> 3 & 0x1f);
  std::uint16_t& slot = nearest_[key];
  if (slot == kUnknown) {
    // The middle of the 5-bit box this colour lies in.
    const Rgb want = RGB(static_cast<int>(key >> 10) * 8 + 4, static_cast<int>(key >> 5 & 31) * 8 + 4,
                         static_cast<int>(key & 31) * 8 + 4);
    long best = -1;
    for (std::size_t i = 0; i < cells_.size(); ++i) {
      const Rgb c = cells_[i].colour;
      long d = 0;
      if (grey_) {
        const long dy = Brightness(c) - Brightness(want);
        d = dy * dy;
      } else {
        const long dr = c.r - want.r, dg = c.g - want.g, db = c.b - want.b;
        // Green differences weigh most and blue least. On a tie the earlier cell stays, as only a
        // smaller distance replaces it.
        d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
      }
      if (best < 0 || d < best) {
        best = d;
        slot = static_cast<std::uint16_t>(i);
      }
    }
  }
  // With no cells the search would leave the slot at kUnknown and this index would run past the
  // end, hence the rule that cells must not be empty.
  return cells_[slot].pixel;
}

std::uint32_t PixelFormat::Value(std::uint32_t pixel) {
  if (plain_) return pixel;
  return indexed_ ? CellOf(pixel) : TrueColourOf(pixel);
}

void PixelFormat::Convert(const std::uint32_t* from, int count, std::uint8_t* to) {
  if (plain_) {
    std::memcpy(to, from, static_cast<std::size_t>(count) * 4);
    return;
  }
  if (words_) {
    for (int i = 0; i < count; ++i) {
      const std::uint32_t v = from[i] | fill_;
      // Copied bytewise because the destination is a byte pointer that need not be aligned for
      // words.
      std::memcpy(to + static_cast<std::ptrdiff_t>(i) * 4, &v, 4);
    }
    return;
  }
  const int bytes = bytesPerPixel_;
  for (int i = 0; i < count; ++i) {
    const std::uint32_t v = Value(from[i]);
    std::uint8_t* out = to + static_cast<std::ptrdiff_t>(i) * bytes;
    for (int b = 0; b < bytes; ++b) {
      // The value 0xf81f in two bytes goes out as f8 1f with the most significant byte first, else
      // as 1f f8.
      const int shift = 8 * (msbFirst_ ? bytes - 1 - b : b);
      out[b] = static_cast<std::uint8_t>(v >> shift);
    }
  }
}

PixelFormat FormatForVisual(xcb_connection_t* c, const xcb_screen_t& screen, xcb_visualid_t visual, std::uint8_t depth,
                            xcb_colormap_t colormap) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  const xcb_visualtype_t* type = VisualTypeOf(screen, visual);
  const xcb_format_t* format = PixmapFormatOf(*setup, depth);
  const int bitsPerPixel = format != nullptr ? format->bits_per_pixel : 0;
  const int scanlinePad = format != nullptr ? format->scanline_pad : 32;
  const std::string what = "the window's visual (depth " + std::to_string(depth) + ")";
  if (type == nullptr) throw StartFailure(what + " is not among its screen's visuals");
  if (!DrawableBits(bitsPerPixel))
    throw StartFailure(what + " has " + std::to_string(bitsPerPixel) + "-bit pixels, which cannot be drawn");
  const bool msbFirst = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;

  if (type->_class == XCB_VISUAL_CLASS_TRUE_COLOR || type->_class == XCB_VISUAL_CLASS_DIRECT_COLOR) {
    for (const std::uint32_t mask : {type->red_mask, type->green_mask, type->blue_mask})
      if (mask == 0 || std::popcount(mask) > 16 || !Contiguous(mask))
        throw StartFailure(what + " has channel masks that cannot be drawn");
    if (type->_class == XCB_VISUAL_CLASS_TRUE_COLOR)
      return PixelFormat::TrueColour(depth, bitsPerPixel, msbFirst, scanlinePad, type->red_mask, type->green_mask,
                                     type->blue_mask);
    // Direct colour: a grey ramp, each level a shared cell in every channel, of
    // as many levels as the narrowest channel has cells (at most 256), so every
    // level fits every channel. The two ends come first, then the levels coarse
    // to fine, so that a crowded colormap still gets a ramp over the whole range.
    const int bits =
        std::min({std::popcount(type->red_mask), std::popcount(type->green_mask), std::popcount(type->blue_mask), 8});
    const int levels = 1 << bits;
    std::vector<Rgb> ramp = {kBlack, RGB(255, 255, 255)};
    for (int i = 1; i < levels; ++i) {
      // The level i names with its bits reversed: 1/2, 1/4, 3/4, 1/8, ...
      int level = 0;
      for (int b = 0; b < bits; ++b) level |= (i >> b & 1) << (bits - 1 - b);
      const int v = level * 255 / (levels - 1);
      if (level != levels - 1) ramp.push_back(RGB(v, v, v));
    }
    std::vector<PixelFormat::Cell> cells = AllocateColours(c, colormap, ramp);
    if (cells.empty()) throw StartFailure(what + " has no colour left in its colormap for the scene");
    return PixelFormat::DirectColour(depth, bitsPerPixel, msbFirst, scanlinePad, type->red_mask, type->green_mask,
                                     type->blue_mask, cells);
  }

  // An indexed visual: the palette asked for all at once, the answers read after.
  const bool grey = type->_class == XCB_VISUAL_CLASS_GRAY_SCALE || type->_class == XCB_VISUAL_CLASS_STATIC_GRAY;
  std::vector<PixelFormat::Cell> cells = AllocateColours(c, colormap, ScenePalette(grey));
  if (cells.empty()) throw StartFailure(what + " has no colour left in its colormap for the scene");
  return PixelFormat::Indexed(depth, bitsPerPixel, msbFirst, scanlinePad, std::move(cells), grey);
}

WindowVisual ChooseWindowVisual(const xcb_setup_t& setup, const xcb_screen_t& screen) {
  const WindowVisual fallback{screen.root_visual, screen.root_depth};
  const xcb_visualtype_t* root = VisualTypeOf(screen, screen.root_visual);
  if (root == nullptr || root->_class != XCB_VISUAL_CLASS_DIRECT_COLOR) return fallback;
  WindowVisual best;
  for (auto d = xcb_screen_allowed_depths_iterator(&screen); d.rem > 0; xcb_depth_next(&d)) {
    const std::uint8_t depth = d.data->depth;
    const xcb_format_t* format = PixmapFormatOf(setup, depth);
    if (format == nullptr || !DrawableBits(format->bits_per_pixel)) continue;
    for (auto v = xcb_depth_visuals_iterator(d.data); v.rem > 0; xcb_visualtype_next(&v)) {
      if (v.data->_class != XCB_VISUAL_CLASS_TRUE_COLOR) continue;
      const bool better = best.visual == 0 || (depth == screen.root_depth && best.depth != screen.root_depth) ||
                          (best.depth != screen.root_depth && depth > best.depth);
      if (better) best = WindowVisual{v.data->visual_id, depth};
    }
  }
  // A screen of direct colour alone: its default, with the ramp in its colormap.
  return best.visual != 0 ? best : fallback;
}

}  // namespace qs
