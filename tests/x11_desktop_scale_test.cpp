// The desktop's scale as the X resource database states it: the Xft.dpi entry of
// the root window's RESOURCE_MANAGER string, as desktops, xrdb and hands write it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/x11/DesktopScale.h"

namespace qs {
namespace {

TEST(XftDpiOf, ReadsTheLastXftDpiEntryOfTheDatabase) {
  struct Case {
    std::string name;
    std::string resources;
    std::optional<int> dpi;
  };
  const std::vector<Case> cases = {
      // None.
      {"empty", "", std::nullopt},
      {"other entries only", "Xft.antialias:\t1\nXft.hinting:\t1\n*dpi:\t144\n", std::nullopt},
      {"an entry of another name", "Xft.dpix:\t144\nXXft.dpi:\t144\n", std::nullopt},
      {"a commented entry", "! Xft.dpi:\t144\n", std::nullopt},
      // As written by xrdb and the settings daemons.
      {"xrdb", "Xft.antialias:\t1\nXft.dpi:\t96\nXft.hinting:\t1\n", 96},
      {"no line end", "Xft.dpi:\t192", 192},
      {"spaces and a carriage return", "Xft.dpi:   144  \r\n", 144},
      {"a plus sign", "Xft.dpi: +120\n", 120},
      // Duplicates: the last one counts, usable or not.
      {"duplicate", "Xft.dpi:\t144\nXft.antialias:\t1\nXft.dpi:\t192\n", 192},
      {"duplicate, the last unusable", "Xft.dpi:\t144\nXft.dpi:\tlarge\n", std::nullopt},
      {"duplicate, the first unusable", "Xft.dpi:\t-1\nXft.dpi:\t120\n", 120},
      // Fractional: to the nearest, halves away from zero.
      {"fractional", "Xft.dpi: 120.4\n", 120},
      {"fractional half", "Xft.dpi: 96.5\n", 97},
      {"exponent", "Xft.dpi: 1.44e2\n", 144},
      {"the least", "Xft.dpi: 0.5\n", 1},
      {"below the least", "Xft.dpi: 0.49\n", std::nullopt},
      {"zero", "Xft.dpi: 0\n", std::nullopt},
      // Negative.
      {"negative", "Xft.dpi: -96\n", std::nullopt},
      {"negative zero", "Xft.dpi: -0\n", std::nullopt},
      // Huge: a number (the scene holds its own scale), up to a million.
      {"huge", "Xft.dpi: 5000\n", 5000},
      {"a million", "Xft.dpi: 1e6\n", 1000000},
      {"beyond a million", "Xft.dpi: 1000001\n", std::nullopt},
      {"beyond a double", "Xft.dpi: 1e400\n", std::nullopt},
      {"beyond an int", "Xft.dpi: 99999999999999999999\n", std::nullopt},
      {"infinite", "Xft.dpi: inf\n", std::nullopt},
      {"not a number", "Xft.dpi: nan\n", std::nullopt},
      // Garbage.
      {"no value", "Xft.dpi:\n", std::nullopt},
      {"blank value", "Xft.dpi: \t \n", std::nullopt},
      {"a word", "Xft.dpi: large\n", std::nullopt},
      {"a number and more", "Xft.dpi: 96dpi\n", std::nullopt},
      {"two numbers", "Xft.dpi: 96 144\n", std::nullopt},
      {"a decimal comma", "Xft.dpi: 96,5\n", std::nullopt},
      {"hexadecimal", "Xft.dpi: 0x60\n", std::nullopt},
      {"two signs", "Xft.dpi: +-96\n", std::nullopt},
      {"a NUL inside", "Xft.dpi: 9" + std::string(1, '\0') + "6\n", std::nullopt},
      {"binary", std::string("Xft.dpi: \xff\xfe\x01\n"), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(XftDpiOf(c.resources), c.dpi) << c.name;
}

}  // namespace
}  // namespace qs
