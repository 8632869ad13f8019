// The saver's glyphs on Linux, on the real text path (FreeType into the frame
// buffer): every capital stays inside the box that erases it, and the small text
// inside the bands that clear it, at every scale.
#include <gtest/gtest.h>

#include <string>

#include "platform/freetype/FreeTypeGlyphs.h"
#include "surface/FrameBuffer.h"
#include "surface/Surface.h"

namespace qs {
namespace {

constexpr Rgb kWhite = RGB(255, 255, 255);

// The device rectangle holding every inked pixel, or an empty one.
DeviceRect InkOf(const FrameBuffer& buffer) {
  DeviceRect ink;
  for (int y = 0; y < buffer.DeviceHeight(); ++y)
    for (int x = 0; x < buffer.DeviceWidth(); ++x)
      if (buffer.DeviceAt(x, y) != kBlack) ink.Unite(DeviceRect{x, y, x + 1, y + 1});
  return ink;
}

// The device pixels of the logical box (x0, y0)-(x1, y1), edges included.
DeviceRect DeviceBox(const FrameBuffer& buffer, int x0, int y0, int x1, int y1) {
  return DeviceRect{buffer.Device(x0), buffer.Device(y0), buffer.Device(x1 + 1), buffer.Device(y1 + 1)};
}

bool Inside(const DeviceRect& inner, const DeviceRect& outer) {
  return inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right <= outer.Right &&
         inner.Bottom <= outer.Bottom;
}

std::string Show(const DeviceRect& r) {
  return "[" + std::to_string(r.Left) + "," + std::to_string(r.Right) + ")x[" + std::to_string(r.Top) + "," +
         std::to_string(r.Bottom) + ")";
}

class GlyphFitTest : public ::testing::TestWithParam<int> {
 protected:
  FreeTypeGlyphs glyphs;
};

TEST_P(GlyphFitTest, EveryCapitalAt25PointsStaysInsideItsEraseBox) {
  const int dpi = GetParam();
  // Two anchors, so that at a fractional scale both ways a logical column can
  // fall on the device grid are met.
  for (const int x : {100, 101}) {
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      FrameBuffer buffer(200 * dpi / 96, 120 * dpi / 96, dpi);
      Surface surface(buffer, glyphs);
      surface.SetForeColour(kWhite);
      surface.SetFontSize(25);
      surface.DrawLine(static_cast<float>(x), 30, static_cast<float>(x), 30);
      const char run[2] = {letter, 0};
      surface.PrintItems({std::string_view(run, 1)});
      const DeviceRect ink = InkOf(buffer);
      ASSERT_FALSE(ink.Empty()) << letter;
      // The box that erases it, less the column that the box of the step before
      // takes away right after it is drawn.
      const DeviceRect allowed = DeviceBox(buffer, x + 1, 30, x + 30, 60);
      EXPECT_TRUE(Inside(ink, allowed)) << letter << " at " << dpi << " dpi, x " << x << ": ink " << Show(ink)
                                        << " allowed " << Show(allowed);
      // A letter uses its cell: no shrinking to a dot.
      EXPECT_GE(ink.Height(), buffer.Device(20)) << letter;
    }
  }
}

struct BandCase {
  const char* text;
  int x, y;            // where it is printed
  int x0, y0, x1, y1;  // the band that clears it
};

TEST_P(GlyphFitTest, SmallTextStaysInsideTheBandsThatClearIt) {
  const int dpi = GetParam();
  const BandCase cases[] = {
      {"time=13.9999", 1, 102, 0, 100, 320, 117},     {"E[L]=16.9999", 161, 102, 0, 100, 320, 117},
      {"W=0.000123457", 321, 102, 320, 100, 700, 117}, {"E[W]=1.23457E-05", 501, 102, 320, 100, 700, 117},
      {"Count1=32767", 591, 31, 590, 31, 700, 45},     {"Count2=-32768", 591, 46, 590, 46, 700, 60},
  };
  for (const BandCase& c : cases) {
    FrameBuffer buffer(760 * dpi / 96, 140 * dpi / 96, dpi);
    Surface surface(buffer, glyphs);
    surface.SetForeColour(kWhite);
    surface.SetFontSize(10);
    surface.DrawLine(static_cast<float>(c.x), static_cast<float>(c.y), static_cast<float>(c.x),
                     static_cast<float>(c.y));
    surface.PrintItems({std::string_view(c.text)});
    const DeviceRect ink = InkOf(buffer);
    ASSERT_FALSE(ink.Empty()) << c.text;
    EXPECT_TRUE(Inside(ink, DeviceBox(buffer, c.x0, c.y0, c.x1, c.y1)))
        << c.text << " at " << dpi << " dpi: ink " << Show(ink);
  }
}

INSTANTIATE_TEST_SUITE_P(Dpis, GlyphFitTest, ::testing::Values(96, 120, 144, 192, 288));

}  // namespace
}  // namespace qs
