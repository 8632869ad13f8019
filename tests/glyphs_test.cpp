// The saver's glyphs on Linux, on the real text path (FreeType into the frame
// buffer): every capital stays inside the box that erases it, and the small text
// inside the bands that clear it, and every field of the parameter and status
// lines ends before the next one starts, at every scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/freetype/FreeTypeGlyphs.h"
#include "startup/Form2Table.h"
#include "surface/FrameBuffer.h"
#include "surface/Surface.h"
#include "surface/TextForm.h"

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

// One print on a fresh black buffer of a logical size at a scale, in white, as
// the show prints: a zero-length line to the position, then the items.
struct Printed {
  Printed(GlyphSource& glyphs, int width, int height, int dpi, int points, int x, int y,
          std::initializer_list<PrintItem> items)
      : buffer(width * dpi / 96, height * dpi / 96, dpi) {
    Surface surface(buffer, glyphs);
    surface.SetForeColour(kWhite);
    surface.SetFontSize(points);
    surface.DrawLine(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x), static_cast<float>(y));
    surface.PrintItems(items);
    ink = InkOf(buffer);
  }
  FrameBuffer buffer;
  DeviceRect ink;
};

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
      const Printed printed(glyphs, 200, 120, dpi, 25, x, 30, {std::string_view(&letter, 1)});
      const FrameBuffer& buffer = printed.buffer;
      const DeviceRect& ink = printed.ink;
      ASSERT_FALSE(ink.Empty()) << letter;
      // The box that erases it, less the column that the box of the step before
      // takes away right after it is drawn, and less its last column, which a
      // walk-off's first box clears beside a server's cell.
      const DeviceRect allowed = DeviceBox(buffer, x + 1, 30, x + 29, 60);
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
      {"time=13.9999", 1, 102, 0, 100, 320, 117},      {"E[L]=16.9999", 161, 102, 0, 100, 320, 117},
      {"W=0.000123457", 321, 102, 320, 100, 700, 117}, {"E[W]=1.23457E-05", 501, 102, 320, 100, 700, 117},
      {"Count1=32767", 591, 31, 590, 31, 700, 45},     {"Count2=-32768", 591, 46, 590, 46, 700, 60},
  };
  for (const BandCase& c : cases) {
    const Printed printed(glyphs, 760, 140, dpi, 10, c.x, c.y, {std::string_view(c.text)});
    const FrameBuffer& buffer = printed.buffer;
    const DeviceRect& ink = printed.ink;
    ASSERT_FALSE(ink.Empty()) << c.text;
    EXPECT_TRUE(Inside(ink, DeviceBox(buffer, c.x0, c.y0, c.x1, c.y1)))
        << c.text << " at " << dpi << " dpi: ink " << Show(ink);
  }
}

// The parameter and status lines: every field, in the text form of its number,
// ends before the next field starts, for the extreme values the show can print.
struct FieldCase {
  const char* label;
  int x, y;   // where the show prints it
  int nextX;  // where the next field starts (the end of the erase band for the last)
  std::vector<double> values;
};

const double kLeast = 0x1p-24;                    // the smallest nonzero draw
const double kLongest = 14 + 25 * 0.6931 / 0.01;  // an interval of the slowest clock past the horizon

std::vector<FieldCase> FieldCases() {
  // Ends of the ranges, the longest forms (an exponent; a fixed form below 0.001),
  // and everyday values whose expansion never ends.
  const std::vector<double> rates = {
      0.01 + 9.99 * kLeast,       0.0999999,        0.0188888,         1.88888, 8.88888, 9.99999,
      0.01 + 9.99 * (1 - kLeast), 7.38708206236362, 0.0123456789012345};
  const std::vector<double> times = {
      0,       6e-9,    8.88888e-5, 0.000888888,      13.8888,  13.99999,         14.0000001,
      14.8888, 888.888, kLongest,   3.57314885997787, 40.0 / 3, 0.104004881539189};
  const std::vector<double> levels = {0,        8.88888e-9, 0.000888888,       8.88888, 16.8888,
                                      16.99999, 17,         0.843861802860907, 50.0 / 3};
  return {
      {"λ=", 1, 81, 161, rates},       {"μ1=", 161, 81, 321, rates},     {"μ2=", 321, 81, 481, rates},
      {"time=", 1, 102, 161, times},   {"E[L]=", 161, 102, 321, levels}, {"W=", 321, 102, 501, times},
      {"E[W]=", 501, 102, 701, times},
  };
}

class FieldWidthTest : public ::testing::TestWithParam<int> {
 protected:
  FreeTypeGlyphs glyphs;
};

TEST_P(FieldWidthTest, EveryFieldEndsBeforeTheNextFieldsX) {
  const int dpi = GetParam();
  for (const FieldCase& field : FieldCases()) {
    int widest = 0;
    for (const double value : field.values) {
      const Printed printed(glyphs, 760, 140, dpi, 10, field.x, field.y, {std::string_view(field.label), value});
      const FrameBuffer& buffer = printed.buffer;
      const DeviceRect& ink = printed.ink;
      ASSERT_FALSE(ink.Empty()) << field.label << value;
      EXPECT_LE(ink.Right, buffer.Device(field.nextX))
          << field.label << TextOf(value) << " at " << dpi << " dpi ends at device column " << ink.Right - 1
          << ", the next field starts at " << buffer.Device(field.nextX);
      EXPECT_GE(ink.Left, buffer.Device(field.x)) << field.label << TextOf(value);
      widest = std::max(widest, buffer.LogicalOf(ink.Right - 1) + 1 - field.x);
    }
    std::printf("%s at %d dpi: at most %d of %d logical pixels\n", field.label, dpi, widest, field.nextX - field.x);
  }
}

INSTANTIATE_TEST_SUITE_P(Dpis, FieldWidthTest, ::testing::Values(96, 144, 288));

// The settings dialog's credit, Label3, fits its label on one line at the
// dialog's default text sizes (9 to 11 points), with room to spare for a
// toolkit's own rounding.
TEST(DialogCredit, Label3FitsItsLabelOnOneLine) {
  const ControlSpec* label3 = nullptr;
  for (const ControlSpec& c : Form2Table().Controls)
    if (c.Name == "Label3") label3 = &c;
  ASSERT_NE(label3, nullptr);
  FreeTypeGlyphs glyphs;
  for (const int dpi : {96, 144})
    for (const int points : {9, 10, 11}) {
      Coverage run;
      glyphs.Render(label3->Caption, points, dpi, run);
      const double width = (run.Left + run.Width) * 96.0 / dpi;
      EXPECT_LE(width, label3->Width - 8) << points << " pt at " << dpi << " dpi";
      std::printf("Label3 \"%s\" at %d pt, %d dpi: %.1f of %d logical pixels\n", std::string(label3->Caption).c_str(),
                  points, dpi, width, label3->Width);
    }
}

INSTANTIATE_TEST_SUITE_P(Dpis, GlyphFitTest, ::testing::Values(96, 120, 144, 192, 288));

// Glyphs are kept once rendered: a run drawn after others that share its glyphs
// is the same coverage, to the pixel, as the run drawn by a fresh renderer.
TEST(GlyphCache, KeptGlyphsGiveTheSameCoverageAsFreshOnes) {
  const std::vector<std::string> runs = {"time=1.25", "E[L]=3.0417", "time=12.5", "W=0.8125", "Count1=17", "λ=9.99"};
  FreeTypeGlyphs warm;
  for (int dpi : {96, 144, 48})
    for (int points : {10, 25})
      for (const std::string& run : runs) {
        SCOPED_TRACE(run + " at " + std::to_string(points) + " pt, dpi " + std::to_string(dpi));
        Coverage again;
        warm.Render(run, points, dpi, again);  // the glyphs kept from the runs before
        FreeTypeGlyphs fresh;
        Coverage first;
        fresh.Render(run, points, dpi, first);
        EXPECT_EQ(again.Left, first.Left);
        EXPECT_EQ(again.Top, first.Top);
        EXPECT_EQ(again.Width, first.Width);
        EXPECT_EQ(again.Height, first.Height);
        EXPECT_TRUE(again.Alpha == first.Alpha);
        EXPECT_GT(first.Width, 0);
      }
}

// The status line's numbers put each glyph at whatever sub-pixel position the
// digits before it leave; the glyphs are kept at a few offsets of a quarter
// pixel, so however many numbers the show prints, the kept glyphs stay within
// the glyphs in use times those four offsets, and stop growing.
TEST(GlyphCache, TheStatusLinesNumbersKeepABoundedSetOfGlyphs) {
  FreeTypeGlyphs glyphs;
  std::mt19937 random(18);
  std::uniform_real_distribution<double> value(0.0, 2000.0);
  std::set<char32_t> used;
  const auto print = [&](int count) {
    for (int i = 0; i < count; ++i)
      for (const char* label : {"time=", "E[L]=", "W=", "E[W]="}) {
        const double v = value(random) / std::pow(10.0, static_cast<double>(i % 4));
        const std::string run = label + TextOf(v);
        for (char c : run) used.insert(static_cast<unsigned char>(c));
        Coverage out;
        glyphs.Render(run, 10, 96, out);
        ASSERT_GT(out.Width, 0) << run;
      }
  };
  print(500);
  const std::size_t early = glyphs.KeptGlyphs();
  EXPECT_LE(early, used.size() * 4);
  print(5000);
  EXPECT_LE(glyphs.KeptGlyphs(), used.size() * 4);
  EXPECT_LE(glyphs.KeptGlyphs(), early + early / 10) << "the kept glyphs went on growing";
}

}  // namespace
}  // namespace qs
