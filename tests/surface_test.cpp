#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "recording.h"
#include "surface/TextForm.h"

namespace qs {
namespace {

using testing::RecordingSurface;
using testing::SurfaceCall;

constexpr Rgb kWarm = RGB(255, 220, 150);

struct NumberCase {
  // The literal's type is part of the case: 0.1f goes in as a single and 0.5 as a double, so both
  // paths to text are covered.
  PrintItem item;
  std::string text;
};

class NumberTextTest : public ::testing::TestWithParam<NumberCase> {};

// A case's name in the test list: the item's type and value (numbers in their
// shortest exact form), then the text it must read as.
void PrintTo(const NumberCase& c, std::ostream* os) {
  static constexpr const char* kTypes[] = {"text", "int16", "int32", "single", "double"};
  *os << kTypes[c.item.index()] << ' ';
  std::visit(
      [os](auto value) {
        if constexpr (std::is_same_v<decltype(value), std::string_view>) {
          *os << value;
        } else {
          char digits[64];
          *os << std::string_view(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
        }
      },
      c.item);
  *os << " reads " << c.text;
}

TEST_P(NumberTextTest, ReadsAsGeneralFormatWithSixDigitsWithoutPadding) {
  std::string out;
  // Rounding to six digits comes before the choice of form: 999999.5 rounds up to 1000000 and so
  // reads 1E+06, while 13.999996 becomes 14.0000 and loses its trailing zeros.
  AppendItem(out, GetParam().item);
  EXPECT_EQ(out, GetParam().text);
}

// Integers read in full; singles and doubles alike keep six significant digits,
// rounded, with an exponent only below 1E-04 or from 1E+06 on.
INSTANTIATE_TEST_SUITE_P(
    Table, NumberTextTest,
    ::testing::Values(NumberCase{std::int16_t{17}, "17"}, NumberCase{std::int16_t{-32768}, "-32768"},
                      NumberCase{std::int32_t{0}, "0"}, NumberCase{std::int32_t{12345678}, "12345678"},
                      NumberCase{12.0f, "12"}, NumberCase{2.0f, "2"}, NumberCase{0.1f, "0.1"},
                      NumberCase{1.0f / 3.0f, "0.333333"}, NumberCase{1234567.0f, "1.23457E+06"},
                      NumberCase{0.00001f, "1E-05"}, NumberCase{0.5, "0.5"}, NumberCase{1.0 / 3.0, "0.333333"},
                      NumberCase{14.0000000000001, "14"}, NumberCase{13.99994, "13.9999"}, NumberCase{13.999996, "14"},
                      NumberCase{0.0100005954, "0.0100006"}, NumberCase{9.999994, "9.99999"},
                      NumberCase{9.99999940395, "10"}, NumberCase{0.000123456789, "0.000123457"},
                      NumberCase{2.5e-7, "2.5E-07"}, NumberCase{999999.5, "1E+06"}, NumberCase{123456.4, "123456"},
                      NumberCase{-0.25, "-0.25"}, NumberCase{std::numeric_limits<double>::infinity(), "INF"},
                      // The exponent: a capital E, its sign always, two digits at least.
                      NumberCase{-15000000.0f, "-1.5E+07"}, NumberCase{0.0000123456789f, "1.23457E-05"},
                      NumberCase{-0.00001, "-1E-05"}, NumberCase{1e100, "1E+100"},
                      NumberCase{std::numeric_limits<double>::max(), "1.79769E+308"},
                      NumberCase{std::numeric_limits<float>::max(), "3.40282E+38"},
                      NumberCase{std::string_view{"λ="}, "λ="}));

TEST(PrintItems, JoinsItemsWithoutSeparatorAtTheTextPosition) {
  RecordingSurface s(100, 100);
  s.Drawing().SetForeColour(kWarm);
  s.Drawing().SetFontSize(10);
  // A line of no length still moves the text position, here to (12, 34), which is where the print
  // must land.
  s.Drawing().DrawLine(12, 34, 12, 34);
  // Numbers get no blank around them, so 1.5 and 3 run together as 1.53.
  s.Drawing().PrintItems({"time=", 1.5, std::int16_t{3}, "x"});
  ASSERT_EQ(s.Calls().size(), 1u);  // the zero-length line paints nothing
  const SurfaceCall& text = s.Calls()[0];
  EXPECT_EQ(text.kind, SurfaceCall::Kind::Text);
  EXPECT_EQ(text.text, "time=1.53x");
  EXPECT_EQ(text.a, (Pixel{12, 34}));
  EXPECT_EQ(text.points, 10);
  EXPECT_EQ(text.colour, kWarm);
  // The line is ended: the next print starts at the left edge, further down.
  EXPECT_EQ(s.Drawing().TextX(), 0.0f);
  // Only the direction is checked, not the height of a line.
  EXPECT_GT(s.Drawing().TextY(), 34.0f);
}

TEST(SurfaceRules, ZeroLengthLineLeavesNoDot) {
  RecordingSurface s(20, 20);
  s.Drawing().DrawLine(5, 5, 5, 5, kWarm);
  s.Drawing().DrawLine(7.2f, 7.4f, 6.8f, 6.6f, kWarm);  // both ends round to (7, 7)
  EXPECT_TRUE(s.Calls().empty());
  EXPECT_EQ(s.CountInBox({0, 0}, {19, 19}, kBlack), 400);
  // The position keeps the end point as it was given; rounding to (7, 7) serves the painting only.
  EXPECT_EQ(s.Drawing().TextX(), 6.8f);
  EXPECT_EQ(s.Drawing().TextY(), 6.6f);
}

TEST(SurfaceRules, LineCoversBothEndPointsInItsColour) {
  RecordingSurface s(40, 40);
  s.Drawing().SetForeColour(kWarm);
  s.Drawing().DrawLine(29, 30, 22, 30);  // a tick drawn right to left
  s.Drawing().DrawLine(5, 2, 5, 12, kCyan);
  // Columns 22 to 29 with both ends make 8 pixels, and the two checks after this one show that the
  // line stops there.
  EXPECT_EQ(s.CountInBox({22, 30}, {29, 30}, kWarm), 8);
  EXPECT_EQ(s.At(21, 30), kBlack);
  EXPECT_EQ(s.At(30, 30), kBlack);
  EXPECT_EQ(s.CountInBox({5, 2}, {5, 12}, kCyan), 11);
  // The two lines do not touch, so 8 + 11 = 19 pixels are no longer black.
  EXPECT_EQ(s.CountInBox({0, 0}, {39, 39}, kBlack), 40 * 40 - 19);
  EXPECT_EQ(s.Drawing().TextX(), 5.0f);
  EXPECT_EQ(s.Drawing().TextY(), 12.0f);
}

TEST(SurfaceRules, BoxCoversBothEdgesWhicheverCornerComesFirst) {
  RecordingSurface s(40, 40);
  // The surface starts black, so it needs another colour first for a black box to be countable.
  s.Drawing().FillBox(0, 0, 39, 39, kWarm);
  s.Drawing().FillBox(30, 20, 10, 5, kBlack);
  // Columns 10 to 30 are 21 and rows 5 to 20 are 16. The same count over the whole surface then
  // proves that nothing outside the box was painted.
  EXPECT_EQ(s.CountInBox({10, 5}, {30, 20}, kBlack), 21 * 16);
  EXPECT_EQ(s.CountInBox({0, 0}, {39, 39}, kBlack), 21 * 16);
  ASSERT_EQ(s.Calls().size(), 2u);
  // The call is recorded with its corners put in order, top left first, although they were passed
  // the other way round.
  EXPECT_EQ(s.Calls()[1].a, (Pixel{10, 5}));
  EXPECT_EQ(s.Calls()[1].b, (Pixel{30, 20}));
}

TEST(SurfaceRules, CoordinatesRoundToTheNearestPixelHalvesToEven) {
  EXPECT_EQ(Surface::ToPixel(2.5f), 2);
  EXPECT_EQ(Surface::ToPixel(3.5f), 4);
  EXPECT_EQ(Surface::ToPixel(3.49f), 3);
  // Cutting off the fraction would give 0 here; rounding has to work below zero too.
  EXPECT_EQ(Surface::ToPixel(-0.6f), -1);
}

// Text is drawn in glyphs down to an em of 5.5 device pixels; a smaller run is a
// bar at half strength, one device row across its ink (here the solid cells of
// the test glyphs), on the middle row of its ink.
TEST(SurfaceRules, TextTooSmallToReadIsDrawnAsABar) {
  struct Case {
    int dpi, points;
    bool glyphs;
  };
  const Rgb half = RGB((255 * 128 + 127) / 255, (220 * 128 + 127) / 255, (150 * 128 + 127) / 255);
  for (const Case c : {Case{40, 10, true}, Case{39, 10, false}, Case{16, 25, true}, Case{15, 25, false},
                       Case{96, 10, true}, Case{20, 10, false}}) {
    SCOPED_TRACE(::testing::Message() << c.points << " pt at " << c.dpi << " dpi");
    RecordingSurface s(400, 200, c.dpi);
    s.Drawing().SetForeColour(kWarm);
    s.Drawing().SetFontSize(c.points);
    s.Drawing().DrawLine(100, 100, 100, 100);
    s.Drawing().PrintItems({"time=", 1.5});
    const FrameBuffer& b = s.Buffer();
    // The cells' ink: 7 characters of CharWidth x CharHeight logical pixels, hung from (100, 100).
    const auto device = [&c](int logical) { return logical * c.dpi / 96; };
    const int left = device(100), top = device(100);
    const int width = device(testing::CellGlyphs::CharWidth(c.points) * 8);
    const int height = device(testing::CellGlyphs::CharHeight(c.points));
    int warm = 0, bar = 0, other = 0, barRow = -1;
    for (int y = 0; y < b.DeviceHeight(); ++y)
      for (int x = 0; x < b.DeviceWidth(); ++x) {
        const Rgb p = b.DeviceAt(x, y);
        if (p == kBlack) continue;
        const bool inside = x >= left && x < left + width && y >= top && y < top + height;
        if (p == kWarm && inside) {
          ++warm;
        } else if (p == half && inside) {
          ++bar;
          EXPECT_TRUE(barRow == -1 || barRow == y) << "a bar of more than one row";
          barRow = y;
        } else {
          ++other;
        }
      }
    EXPECT_EQ(other, 0);
    if (c.glyphs) {
      EXPECT_EQ(warm, width * height);
      EXPECT_EQ(bar, 0);
    } else {
      EXPECT_EQ(warm, 0);
      EXPECT_EQ(bar, width);
      EXPECT_EQ(barRow, top + (height - 1) / 2);
    }
  }
}

TEST(SurfaceRules, PaintingOffTheSurfaceIsCutOff) {
  RecordingSurface s(10, 10);
  s.Drawing().FillBox(-50, -50, 60, 60, kWarm);
  s.Drawing().DrawLine(-5, 3, 15, 3, kCyan);
  // The box fills all 100 pixels, then the line takes row 3 from it, leaving 90.
  EXPECT_EQ(s.CountInBox({0, 0}, {9, 9}, kWarm), 90);
  EXPECT_EQ(s.CountInBox({0, 3}, {9, 3}, kCyan), 10);
}

TEST(SurfaceRules, ClearBlanksEverything) {
  RecordingSurface s(10, 10);
  s.Drawing().FillBox(0, 0, 9, 9, kWarm);
  s.Drawing().ClearSurface();
  EXPECT_EQ(s.CountInBox({0, 0}, {9, 9}, kBlack), 100);
  EXPECT_EQ(s.Calls().back().kind, SurfaceCall::Kind::Clear);
}

// The frame buffer at a display scale: a logical pixel is whole device pixels,
// floor(v * dpi / 96) up to floor((v + 1) * dpi / 96); a line is the scale's whole
// part wide (at least 1) across, from its logical pixel's first device pixel,
// and along covers its logical pixels and at least that width from its last
// one's first device pixel. The device pixels below are worked out by hand.
struct LineCase {
  int dpi;
  Pixel a, b;         // the line's end points
  DeviceRect device;  // the device pixels it covers
};

class FrameBufferLineTest : public ::testing::TestWithParam<LineCase> {};

void PrintTo(const LineCase& c, std::ostream* os) {
  *os << c.dpi << " dpi (" << c.a.x << "," << c.a.y << ")-(" << c.b.x << "," << c.b.y << ")";
}

TEST_P(FrameBufferLineTest, LineCoversItsDevicePixelsAndNoOther) {
  const LineCase& c = GetParam();
  FrameBuffer buffer(300, 300, c.dpi);
  buffer.TakeDirty();
  buffer.Line(c.a, c.b, kWarm);
  const DeviceRect d = c.device;
  int warm = 0;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 300; ++x) {
      const bool inside = x >= d.Left && x < d.Right && y >= d.Top && y < d.Bottom;
      if (buffer.DeviceAt(x, y) == kWarm) {
        ++warm;
        EXPECT_TRUE(inside) << x << ',' << y;
      }
    }
  EXPECT_EQ(warm, d.Width() * d.Height());
  EXPECT_EQ(buffer.TakeDirty(), d);
}

INSTANTIATE_TEST_SUITE_P(
    Dpis, FrameBufferLineTest,
    ::testing::Values(LineCase{96, {3, 4}, {4, 4}, {3, 4, 5, 5}},
                      // 144 dpi: logical 1 is device 1, 2 is 3..4, 3 is 4, 4 is 6..7; lines 1 wide.
                      LineCase{144, {1, 1}, {2, 1}, {1, 1, 4, 2}}, LineCase{144, {2, 3}, {3, 3}, {3, 4, 6, 5}},
                      LineCase{144, {2, 4}, {2, 3}, {3, 4, 4, 7}},
                      // 120 dpi: logical 4 is device 5, 3 is 3..4; lines 1 wide.
                      LineCase{120, {4, 4}, {3, 4}, {3, 5, 6, 6}}, LineCase{120, {3, 1}, {3, 3}, {3, 1, 4, 5}},
                      LineCase{192, {5, 6}, {6, 6}, {10, 12, 14, 14}}, LineCase{288, {1, 2}, {2, 2}, {3, 6, 9, 9}},
                      // Below scale 1 a logical pixel may have no device pixel: at 72 dpi
                      // logical 4 has none (3 and 5 both start at device 3), at 41 dpi
                      // logical 1 has none; the line still covers one.
                      LineCase{72, {3, 5}, {4, 5}, {2, 3, 4, 4}}, LineCase{41, {5, 1}, {9, 1}, {2, 0, 4, 1}},
                      LineCase{41, {1, 9}, {1, 5}, {0, 2, 1, 4}},
                      // A slanted line: each logical pixel at least one device pixel each way.
                      LineCase{72, {0, 0}, {1, 1}, {0, 0, 1, 1}}));

// At every scale every line has the same width across, wherever it lies, and
// keeps at least one device pixel along: the device rows of a horizontal line
// and the columns of a vertical one, at every logical place.
TEST(FrameBuffer, EveryLineHasTheScalesWidthAtEveryPlace) {
  for (const int dpi : {1, 20, 39, 42, 52, 63, 72, 84, 96, 120, 144, 168, 192, 240, 288}) {
    const int width = std::max(1, dpi / 96);
    FrameBuffer across(400, 400, dpi), down(400, 400, dpi);
    for (int v = 0; v < 100; ++v) {
      across.Clear();
      down.Clear();
      across.Line({v, v}, {v + 7, v}, kWarm);
      down.Line({v, v + 10}, {v, v + 17}, kCyan);
      const int first = v * dpi / 96;  // the first device pixel of logical v
      int rows = 0, columns = 0, length = 0, height = 0;
      for (int d = 0; d < 400; ++d) {
        rows += across.DeviceAt(first, d) == kWarm;
        columns += down.DeviceAt(d, (v + 12) * dpi / 96) == kCyan;
        length += across.DeviceAt(d, first) == kWarm;
        height += down.DeviceAt(first, d) == kCyan;
      }
      ASSERT_EQ(rows, width) << dpi << " dpi, the horizontal line at " << v;
      ASSERT_EQ(columns, width) << dpi << " dpi, the vertical line at " << v;
      ASSERT_EQ(across.DeviceAt(first, first), kWarm) << dpi << " dpi, at " << v;
      ASSERT_EQ(across.DeviceAt(first, first + width), kBlack) << dpi << " dpi, at " << v;
      // Along: every logical pixel's device pixels, at least the width past the last's first.
      const int along = std::max((v + 8) * dpi / 96, (v + 7) * dpi / 96 + width) - first;
      ASSERT_EQ(length, along) << dpi << " dpi, at " << v;
      ASSERT_EQ(height, std::max((v + 18) * dpi / 96, (v + 17) * dpi / 96 + width) - (v + 10) * dpi / 96)
          << dpi << " dpi, at " << v;
    }
  }
}

// A step of two lines, the level and then the jump, as the graph draws them: at
// any scale its ink is one trace, every pixel reached from the first through
// side neighbours, and so is a run of steps.
TEST(FrameBuffer, StepsOfLinesStayOneConnectedTrace) {
  for (const int dpi : {1, 20, 39, 42, 63, 72, 96, 120, 144, 192, 288}) {
    FrameBuffer buffer(300, 300, dpi);  // 100 x 100 logical pixels at 288 dpi
    int x = 3, y = 80;
    const int moves[][2] = {{1, -10}, {2, -10}, {1, 10}, {5, 10}, {1, -10}, {13, -10}, {1, 10}, {3, -10}, {2, 10}};
    for (const auto& m : moves) {
      buffer.Line({x, y}, {x + m[0], y}, kCyan);
      buffer.Line({x + m[0], y}, {x + m[0], y + m[1]}, kCyan);
      x += m[0];
      y += m[1];
    }
    std::vector<std::pair<int, int>> todo;
    std::vector<bool> seen(300 * 300, false);
    int ink = 0;
    for (int py = 0; py < 300; ++py)
      for (int px = 0; px < 300; ++px)
        if (buffer.DeviceAt(px, py) == kCyan) {
          ++ink;
          if (todo.empty()) {
            todo.push_back({px, py});
            seen[static_cast<std::size_t>(py * 300 + px)] = true;
          }
        }
    int reached = 0;
    while (!todo.empty()) {
      const auto [px, py] = todo.back();
      todo.pop_back();
      ++reached;
      for (const auto& [nx, ny] : {std::pair{px + 1, py}, {px - 1, py}, {px, py + 1}, {px, py - 1}}) {
        if (buffer.DeviceAt(nx, ny) != kCyan || seen[static_cast<std::size_t>(ny * 300 + nx)]) continue;
        seen[static_cast<std::size_t>(ny * 300 + nx)] = true;
        todo.push_back({nx, ny});
      }
    }
    EXPECT_GT(ink, 0) << dpi;
    EXPECT_EQ(reached, ink) << dpi << " dpi: the steps fall apart";
  }
}

// From scale 1 up a line lies within its logical pixels: a box over them takes
// it away whole, and a box beside them leaves it whole.
TEST(FrameBuffer, AnEraseBoxTakesALineWithinItAwayWholeFromScaleOneUp) {
  for (const int dpi : {96, 108, 120, 144, 168, 192, 240, 288}) {
    for (int v = 0; v < 40; ++v) {
      FrameBuffer buffer(300, 300, dpi);                    // 100 x 100 logical pixels at 288 dpi
      buffer.Line({v, v + 2}, {v, v + 30}, kWarm);          // the cell edge's shape: x v, rows v + 2 .. v + 30
      buffer.Box({v + 1, v + 2}, {v + 5, v + 30}, kBlack);  // beside it: nothing of it goes
      ASSERT_EQ(buffer.CountInBox({v, v + 2}, {v, v + 30}, kWarm), 29) << dpi << " dpi at " << v;
      ASSERT_EQ(buffer.CountInBox({v + 1, v + 2}, {v + 5, v + 30}, kBlack), 5 * 29) << dpi << " dpi at " << v;
      buffer.Box({v - 2, v + 2}, {v + 1, v + 30}, kBlack);
      for (int y = 0; y < buffer.DeviceHeight(); ++y)
        for (int x = buffer.Device(v - 2); x < buffer.Device(v + 3); ++x)
          ASSERT_EQ(buffer.DeviceAt(x, y), kBlack) << dpi << " dpi at " << v << ": device " << x << ',' << y;
    }
  }
}

TEST(FrameBuffer, LogicalOfFindsTheLogicalPixelThatHoldsADevicePixel) {
  for (const int dpi : {41, 72, 96, 120, 144, 192, 288}) {
    const FrameBuffer buffer(10, 10, dpi);
    // Negative positions need rounding down rather than towards zero, and positions past the
    // buffer's 10 pixels must still convert.
    for (int d = -20; d < 200; ++d) {
      // Where several logical pixels start at the same device pixel, the last one is the answer:
      // at 72 dpi both 4 and 5 start at device 3, so LogicalOf(3) is 5.
      const int l = buffer.LogicalOf(d);
      EXPECT_LE(buffer.Device(l), d) << dpi << " dpi, device " << d;
      EXPECT_GT(buffer.Device(l + 1), d) << dpi << " dpi, device " << d;
    }
  }
}

TEST(FrameBuffer, LogicalSizeCountsEveryLogicalPixelThatStartsInside) {
  EXPECT_EQ(FrameBuffer(1920, 1080, 96).LogicalWidth(), 1920);
  EXPECT_EQ(FrameBuffer(2880, 1620, 144).LogicalWidth(), 1920);
  EXPECT_EQ(FrameBuffer(2880, 1620, 144).LogicalHeight(), 1080);
  EXPECT_EQ(FrameBuffer(3840, 2160, 192).LogicalHeight(), 1080);
  // Logical pixel 702 starts at 702 * 41 / 96 = 299.8, still inside, and 703 starts at 300.2,
  // outside. Counting from 0 gives 703.
  EXPECT_EQ(FrameBuffer(300, 200, 41).LogicalWidth(), 703);
}

TEST(FrameBuffer, BlendMixesCoverageOverWhatIsThereAndCutsAtTheEdges) {
  FrameBuffer buffer(4, 3, 96);
  buffer.Box({0, 0}, {3, 2}, kCyan);
  buffer.TakeDirty();
  Coverage c;
  c.Width = 3;
  c.Height = 2;
  c.Left = -1;  // one column reaches left of the text position
  c.Top = 1;
  // Coverage runs row by row, Width values to a row. With the text position (2, 0) and the offsets
  // (-1, 1) the first value falls on pixel (1, 1).
  c.Alpha = {255, 0, 128, 255, 255, 255};
  buffer.Blend({2, 0}, c, RGB(255, 0, 0));
  EXPECT_EQ(buffer.DeviceAt(1, 1), RGB(255, 0, 0));
  EXPECT_EQ(buffer.DeviceAt(2, 1), kCyan);               // no coverage
  EXPECT_EQ(buffer.DeviceAt(3, 1), RGB(128, 127, 127));  // half over cyan
  EXPECT_EQ(buffer.DeviceAt(1, 2), RGB(255, 0, 0));
  EXPECT_EQ(buffer.DeviceAt(0, 0), kCyan);
  EXPECT_EQ(buffer.TakeDirty(), (DeviceRect{1, 1, 4, 3}));  // the mask's own box, no more
  buffer.Blend({10, 10}, c, RGB(255, 0, 0));                // wholly outside
  EXPECT_TRUE(buffer.TakeDirty().Empty());
}

// A box or a line makes dirty only the pixels it changed: an erase box over a
// letter presents the letter's ink, and over black nothing at all.
struct DirtyCase {
  const char* name;
  // A bottom right of (-1, -1) puts no ink under the box that follows.
  Pixel inkTopLeft, inkBottomRight;  // what stands there before, in warm
  Pixel boxTopLeft, boxBottomRight;  // then a box of this colour
  Rgb colour;
  // An empty rectangle means that nothing changed.
  DeviceRect dirty;
};

class FrameBufferDirtyTest : public ::testing::TestWithParam<DirtyCase> {};

void PrintTo(const DirtyCase& c, std::ostream* os) { *os << c.name; }

TEST_P(FrameBufferDirtyTest, BoxMakesDirtyWhatItChanged) {
  const DirtyCase& c = GetParam();
  FrameBuffer buffer(40, 30, 96);
  buffer.Box(c.inkTopLeft, c.inkBottomRight, kWarm);
  buffer.TakeDirty();
  buffer.Box(c.boxTopLeft, c.boxBottomRight, c.colour);
  EXPECT_EQ(buffer.TakeDirty(), c.dirty);
  // The small dirty box must not come from painting less: the whole box has to hold its colour
  // afterwards.
  EXPECT_EQ(buffer.CountInBox(c.boxTopLeft, c.boxBottomRight, c.colour),
            (c.boxBottomRight.x - c.boxTopLeft.x + 1) * (c.boxBottomRight.y - c.boxTopLeft.y + 1));
}

// In EraseOverPartOfTheInk, ink up to (9, 9) meets a box from (5, 6), so pixels (5, 6) to (9, 9)
// change and the dirty box is {5, 6, 10, 10}.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameBufferDirtyTest,
    ::testing::Values(DirtyCase{"EraseOverBlack", {0, 0}, {-1, -1}, {5, 5}, {20, 20}, kBlack, {}},
                      DirtyCase{"EraseOverInk", {8, 9}, {12, 14}, {5, 5}, {20, 20}, kBlack, {8, 9, 13, 15}},
                      DirtyCase{"EraseOverPartOfTheInk", {2, 2}, {9, 9}, {5, 6}, {20, 20}, kBlack, {5, 6, 10, 10}},
                      DirtyCase{"PaintOverBlack", {0, 0}, {-1, -1}, {5, 5}, {7, 6}, kCyan, {5, 5, 8, 7}},
                      DirtyCase{"SameColourAgain", {3, 3}, {9, 9}, {4, 4}, {8, 8}, kWarm, {}},
                      DirtyCase{"InkOnlyAtTheEnds", {5, 5}, {5, 5}, {5, 5}, {30, 5}, kCyan, {5, 5, 31, 6}}),
    [](const ::testing::TestParamInfo<DirtyCase>& param) { return std::string(param.param.name); });

TEST(FrameBuffer, BlendOverBlackMixesAsOverAnyColour) {
  // The same coverage over black and over a colour, in two fore colours one after
  // the other: (fore * c + under * (255 - c) + 127) / 255 each.
  FrameBuffer buffer(4, 2, 96);
  // Only row 1 gets a colour; row 0 stays black, so one mask with two equal rows tests both
  // grounds at once.
  buffer.Box({0, 1}, {3, 1}, RGB(10, 20, 30));
  Coverage c;
  c.Width = 4;
  c.Height = 2;
  c.Alpha = {255, 128, 1, 0, 255, 128, 1, 0};
  buffer.Blend({0, 0}, c, RGB(255, 100, 0));
  EXPECT_EQ(buffer.DeviceAt(0, 0), RGB(255, 100, 0));
  EXPECT_EQ(buffer.DeviceAt(1, 0), RGB(128, 50, 0));
  EXPECT_EQ(buffer.DeviceAt(2, 0), RGB(1, 0, 0));
  EXPECT_EQ(buffer.DeviceAt(3, 0), kBlack);
  // Red is (255 * 128 + 10 * 127 + 127) / 255 = 34037 / 255, cut to 133.
  EXPECT_EQ(buffer.DeviceAt(1, 1), RGB(133, 60, 15));
  EXPECT_EQ(buffer.DeviceAt(2, 1), RGB(11, 20, 30));
  // Row 0 goes back to black, so the second fore colour meets the same ground as the first and a
  // result carried over from the first would show.
  buffer.Box({0, 0}, {3, 0}, kBlack);
  buffer.Blend({0, 0}, c, RGB(0, 0, 255));
  EXPECT_EQ(buffer.DeviceAt(0, 0), RGB(0, 0, 255));
  EXPECT_EQ(buffer.DeviceAt(1, 0), RGB(0, 0, 128));
}

TEST(FrameBuffer, DrawsIntoMemoryItIsGivenAtItsStride) {
  std::vector<std::uint32_t> memory(6 * 2, 0x123456);
  FrameBuffer buffer;
  // The stride counts pixels, not bytes: row 1 starts at memory[6]. The buffer draws straight into
  // this memory, which therefore has to outlive its use.
  buffer.Attach(4, 2, 96, memory.data(), 6);
  // Newly attached memory is dirty as a whole, before anything is drawn.
  EXPECT_EQ(buffer.TakeDirty(), (DeviceRect{0, 0, 4, 2}));
  // The box reaches far past the 4 by 2 pixels and must be cut at the width, not at the stride.
  buffer.Box({0, 0}, {9, 9}, kCyan);
  EXPECT_EQ(memory[3], PixelOf(kCyan));
  EXPECT_EQ(memory[4], 0x123456u);  // past the width, inside the stride: untouched
  EXPECT_EQ(memory[6 + 3], PixelOf(kCyan));
}

}  // namespace
}  // namespace qs
