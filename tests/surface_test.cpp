#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "surface/RecordingSurface.h"
#include "surface/TextForm.h"

namespace qs {
namespace {

constexpr Rgb kWarm = RGB(255, 220, 150);

struct NumberCase {
  PrintItem item;
  std::string text;
};

class NumberTextTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberTextTest, ReadsAsGeneralFormatWithoutPadding) {
  std::string out;
  AppendItem(out, GetParam().item);
  EXPECT_EQ(out, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NumberTextTest,
    ::testing::Values(NumberCase{std::int16_t{17}, "17"}, NumberCase{std::int16_t{-32768}, "-32768"},
                      NumberCase{std::int32_t{0}, "0"}, NumberCase{std::int32_t{123456}, "123456"},
                      NumberCase{12.0f, "12"}, NumberCase{2.0f, "2"}, NumberCase{0.1f, "0.1"},
                      NumberCase{1.0f / 3.0f, "0.3333333"}, NumberCase{1234567.0f, "1234567"},
                      NumberCase{12345678.0f, "1.234568E+07"}, NumberCase{0.00001f, "1E-05"},
                      NumberCase{0.5, "0.5"}, NumberCase{1.0 / 3.0, "0.333333333333333"},
                      NumberCase{14.0000000000001, "14.0000000000001"}, NumberCase{2.5e-7, "2.5E-07"},
                      NumberCase{123456789012345.0, "123456789012345"},
                      NumberCase{1234567890123456.0, "1.23456789012346E+15"}, NumberCase{-0.25, "-0.25"},
                      NumberCase{std::string_view{"λ="}, "λ="}));

TEST(PrintItems, JoinsItemsWithoutSeparatorAtTheTextPosition) {
  RecordingSurface s(100, 100);
  s.SetForeColour(kWarm);
  s.SetFontSize(10);
  s.DrawLine(12, 34, 12, 34);
  s.PrintItems({"time=", 1.5, std::int16_t{3}, "x"});
  ASSERT_EQ(s.Calls().size(), 1u);  // the zero-length line paints nothing
  const SurfaceCall& text = s.Calls()[0];
  EXPECT_EQ(text.kind, SurfaceCall::Kind::Text);
  EXPECT_EQ(text.text, "time=1.53x");
  EXPECT_EQ(text.a, (Pixel{12, 34}));
  EXPECT_EQ(text.points, 10);
  EXPECT_EQ(text.colour, kWarm);
  // The line is ended: the next print starts at the left edge, further down.
  EXPECT_EQ(s.TextX(), 0.0f);
  EXPECT_GT(s.TextY(), 34.0f);
}

TEST(SurfaceRules, ZeroLengthLineLeavesNoDot) {
  RecordingSurface s(20, 20);
  s.DrawLine(5, 5, 5, 5, kWarm);
  s.DrawLine(7.2f, 7.4f, 6.8f, 6.6f, kWarm);  // both ends round to (7, 7)
  EXPECT_TRUE(s.Calls().empty());
  EXPECT_EQ(s.CountInBox({0, 0}, {19, 19}, kBlack), 400);
  EXPECT_EQ(s.TextX(), 6.8f);
  EXPECT_EQ(s.TextY(), 6.6f);
}

TEST(SurfaceRules, LineCoversBothEndPointsInItsColour) {
  RecordingSurface s(40, 40);
  s.SetForeColour(kWarm);
  s.DrawLine(29, 30, 22, 30);  // a tick drawn right to left
  s.DrawLine(5, 2, 5, 12, kCyan);
  EXPECT_EQ(s.CountInBox({22, 30}, {29, 30}, kWarm), 8);
  EXPECT_EQ(s.At(21, 30), kBlack);
  EXPECT_EQ(s.At(30, 30), kBlack);
  EXPECT_EQ(s.CountInBox({5, 2}, {5, 12}, kCyan), 11);
  EXPECT_EQ(s.CountInBox({0, 0}, {39, 39}, kBlack), 40 * 40 - 19);
  EXPECT_EQ(s.TextX(), 5.0f);
  EXPECT_EQ(s.TextY(), 12.0f);
}

TEST(SurfaceRules, BoxCoversBothEdgesWhicheverCornerComesFirst) {
  RecordingSurface s(40, 40);
  s.FillBox(0, 0, 39, 39, kWarm);
  s.FillBox(30, 20, 10, 5, kBlack);
  EXPECT_EQ(s.CountInBox({10, 5}, {30, 20}, kBlack), 21 * 16);
  EXPECT_EQ(s.CountInBox({0, 0}, {39, 39}, kBlack), 21 * 16);
  ASSERT_EQ(s.Calls().size(), 2u);
  EXPECT_EQ(s.Calls()[1].a, (Pixel{10, 5}));
  EXPECT_EQ(s.Calls()[1].b, (Pixel{30, 20}));
}

TEST(SurfaceRules, CoordinatesRoundToTheNearestPixelHalvesToEven) {
  EXPECT_EQ(Surface::ToPixel(2.5f), 2);
  EXPECT_EQ(Surface::ToPixel(3.5f), 4);
  EXPECT_EQ(Surface::ToPixel(3.49f), 3);
  EXPECT_EQ(Surface::ToPixel(-0.6f), -1);
}

TEST(SurfaceRules, PaintingOffTheSurfaceIsCutOff) {
  RecordingSurface s(10, 10);
  s.FillBox(-50, -50, 60, 60, kWarm);
  s.DrawLine(-5, 3, 15, 3, kCyan);
  EXPECT_EQ(s.CountInBox({0, 0}, {9, 9}, kWarm), 90);
  EXPECT_EQ(s.CountInBox({0, 3}, {9, 3}, kCyan), 10);
}

TEST(SurfaceRules, ClearBlanksEverything) {
  RecordingSurface s(10, 10);
  s.FillBox(0, 0, 9, 9, kWarm);
  s.ClearSurface();
  EXPECT_EQ(s.CountInBox({0, 0}, {9, 9}, kBlack), 100);
  EXPECT_EQ(s.Calls().back().kind, SurfaceCall::Kind::Clear);
}

}  // namespace
}  // namespace qs
