// The X host's pixel formats: each visual's bytes for a few colours, worked out
// by hand from the visual's masks, depth and byte order.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/x11/PixelFormat.h"

namespace qs {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Converted(PixelFormat& format, std::vector<std::uint32_t> pixels) {
  Bytes out(pixels.size() * static_cast<std::size_t>(format.BytesPerPixel()), 0xee);
  format.Convert(pixels.data(), static_cast<int>(pixels.size()), out.data());
  return out;
}

struct TrueColourCase {
  std::string name;
  std::uint8_t depth;
  int bitsPerPixel;
  bool msbFirst;
  std::uint32_t red, green, blue;
  std::uint32_t pixel;  // 0x00RRGGBB
  Bytes expected;
  bool plain;
};

TEST(PixelFormat, TrueColourOfEveryDepthAndMask) {
  const std::vector<TrueColourCase> cases = {
      // 24 in 32, the host's order: the buffer's words as they are.
      {"24/32 LSB", 24, 32, false, 0xff0000, 0xff00, 0xff, 0x123456, {0x56, 0x34, 0x12, 0x00}, true},
      {"24/32 MSB", 24, 32, true, 0xff0000, 0xff00, 0xff, 0x123456, {0x00, 0x12, 0x34, 0x56}, false},
      {"24/32 BGR", 24, 32, false, 0xff, 0xff00, 0xff0000, 0x123456, {0x12, 0x34, 0x56, 0x00}, false},
      {"24/24 packed", 24, 24, false, 0xff0000, 0xff00, 0xff, 0x123456, {0x56, 0x34, 0x12}, false},
      // 32-bit visual: the byte no channel uses is alpha, made opaque.
      {"32 ARGB", 32, 32, false, 0xff0000, 0xff00, 0xff, 0x123456, {0x56, 0x34, 0x12, 0xff}, false},
      // 565: R 200 >> 3 = 25, G 100 >> 2 = 25, B 50 >> 3 = 6: 0xcb26.
      {"16 565", 16, 16, false, 0xf800, 0x7e0, 0x1f, 0xc86432, {0x26, 0xcb}, false},
      {"16 565 white", 16, 16, false, 0xf800, 0x7e0, 0x1f, 0xffffff, {0xff, 0xff}, false},
      {"16 565 green", 16, 16, false, 0xf800, 0x7e0, 0x1f, 0x00ff00, {0xe0, 0x07}, false},
      {"15 555 MSB red", 15, 16, true, 0x7c00, 0x3e0, 0x1f, 0xff0000, {0x7c, 0x00}, false},
      // 10 bits a channel: 255 is 1023, 128 is 512 | 2.
      {"30 10-10-10", 30, 32, false, 0x3ff00000, 0xffc00, 0x3ff, 0xff0080, {0x02, 0x02, 0xf0, 0x3f}, false},
  };
  for (const TrueColourCase& c : cases) {
    PixelFormat format = PixelFormat::TrueColour(c.depth, c.bitsPerPixel, c.msbFirst, 32, c.red, c.green, c.blue);
    EXPECT_EQ(Converted(format, {c.pixel}), c.expected) << c.name;
    EXPECT_EQ(format.Plain(), c.plain) << c.name;
    EXPECT_EQ(format.Depth(), c.depth) << c.name;
  }
}

TEST(PixelFormat, RowsArePaddedAsTheServerWants) {
  const PixelFormat rgb565 = PixelFormat::TrueColour(16, 16, false, 32, 0xf800, 0x7e0, 0x1f);
  EXPECT_EQ(rgb565.RowBytes(3), 8u);
  EXPECT_EQ(rgb565.RowBytes(4), 8u);
  const PixelFormat packed = PixelFormat::TrueColour(24, 24, false, 32, 0xff0000, 0xff00, 0xff);
  EXPECT_EQ(packed.RowBytes(5), 16u);
  const PixelFormat indexed = PixelFormat::Indexed(8, 8, false, 8, {{0, kBlack}}, false);
  EXPECT_EQ(indexed.RowBytes(5), 5u);
}

TEST(PixelFormat, IndexedVisualsShowTheNearestAllocatedColour) {
  PixelFormat colour =
      PixelFormat::Indexed(8, 8, false, 32, {{7, kBlack}, {3, RGB(255, 0, 0)}, {9, RGB(0, 0, 255)}}, false);
  EXPECT_EQ(Converted(colour, {0x000000, 0xfa0a0a, 0x0a0ac8, 0x400000, 0xc00000}), (Bytes{7, 3, 9, 7, 3}));
  // A grey visual goes by brightness: yellow is bright, blue is dark.
  PixelFormat grey =
      PixelFormat::Indexed(8, 8, false, 32, {{1, kBlack}, {2, RGB(128, 128, 128)}, {3, RGB(255, 255, 255)}}, true);
  EXPECT_EQ(Converted(grey, {0xffff00, 0x0000ff, 0x808080, 0xffffff}), (Bytes{3, 1, 2, 3}));
  // Wider indexed pixels keep the server's byte order.
  PixelFormat wide = PixelFormat::Indexed(12, 16, true, 32, {{0x0123, kCyan}}, false);
  EXPECT_EQ(Converted(wide, {0x00ffff}), (Bytes{0x01, 0x23}));
}

// Direct colour: each channel's bits index that channel's cells, wherever the
// colormap put them; every value is shown in the nearest level allocated.
TEST(PixelFormat, DirectColourIndexesTheNearestLevelOfEachChannel) {
  // Three grey levels in cells that are neither in order nor the same index in
  // every channel.
  const std::vector<PixelFormat::Cell> cells = {
      {0x050607, kBlack}, {0x010203, RGB(255, 255, 255)}, {0x0a0b0c, RGB(128, 128, 128)}};
  PixelFormat direct = PixelFormat::DirectColour(24, 32, false, 32, 0xff0000, 0xff00, 0xff, cells);
  EXPECT_FALSE(direct.Plain());
  EXPECT_EQ(direct.Value(0x000000), 0x050607u);  // black is the black cells, not pixel 0
  EXPECT_EQ(direct.Value(0xffffff), 0x010203u);
  // Red 128, green 255, blue 0; then red 112, green 200, blue 160, shown in the
  // nearest levels, 128, 255 and 128.
  EXPECT_EQ(Converted(direct, {0x80ff00, 0x70c8a0}), (Bytes{0x07, 0x02, 0x0a, 0x00, 0x0c, 0x02, 0x0a, 0x00}));
  // 565 in 16 bits, the server's byte order: a level whose cell sits at index 3
  // of red, 9 of green and 30 of blue.
  PixelFormat narrow = PixelFormat::DirectColour(16, 16, true, 32, 0xf800, 0x7e0, 0x1f,
                                                 {{0, kBlack}, {3u << 11 | 9u << 5 | 30u, RGB(255, 255, 255)}});
  EXPECT_EQ(Converted(narrow, {0xffffff, 0x000000, 0xff0000}), (Bytes{0x19, 0x3e, 0x00, 0x00, 0x18, 0x00}));
  // A 32-bit visual's fill bits stay set, so the scene is opaque.
  PixelFormat alpha = PixelFormat::DirectColour(32, 32, false, 32, 0xff0000, 0xff00, 0xff, cells);
  EXPECT_EQ(alpha.Value(0x000000), 0xff050607u);
}

}  // namespace
}  // namespace qs
