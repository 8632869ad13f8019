// The Wayland saver's surface scale: the integer scale of the output, or a
// preferred fractional scale where the compositor can show one. The expected
// sizes are worked by hand from the rule "logical size x scale / 120, rounded
// half away from zero" and 96 dpi per 1:1.
#include <gtest/gtest.h>

#include "platform/wayland/SurfaceScale.h"

namespace qs {
namespace {

struct Case {
  int outputScale;
  int preferred120;
  bool canFraction;
  int logical;
  int device;
  int dpi;
  int bufferScale;
  bool fractional;
};

TEST(SurfaceScale, IntegerOrFractionalAsTheCompositorAllows) {
  const Case cases[] = {
      {1, 0, false, 1920, 1920, 96, 1, false},    {2, 0, false, 960, 1920, 192, 2, false},
      {3, 0, true, 1280, 3840, 288, 3, false},     // fractional offered, none preferred yet
      {2, 180, false, 1280, 2560, 192, 2, false},  // preferred 1.5, no viewport: the integer scale
      {2, 180, true, 1280, 1920, 144, 1, true},    // 1.5
      {2, 180, true, 853, 1280, 144, 1, true},     // 1279.5 rounds up
      {2, 150, true, 1536, 1920, 120, 1, true},    // 1.25
      {2, 150, true, 2, 3, 120, 1, true},          // 2.5 rounds up
      {2, 210, true, 1097, 1920, 168, 1, true},    // 1.75: 1919.75
      {1, 120, true, 1920, 1920, 96, 1, true},     // a preferred 1 goes through the viewport too
      {0, 0, false, 640, 640, 96, 1, false},       // a scale below 1 is taken as 1
  };
  for (const Case& c : cases) {
    const SurfaceScale s = SurfaceScale::Of(c.outputScale, c.preferred120, c.canFraction);
    SCOPED_TRACE(testing::Message() << "output " << c.outputScale << ", preferred " << c.preferred120 << "/120");
    EXPECT_EQ(s.Device(c.logical), c.device);
    EXPECT_EQ(s.Dpi(), c.dpi);
    EXPECT_EQ(s.BufferScale(), c.bufferScale);
    EXPECT_EQ(s.fractional, c.fractional);
  }
}

}  // namespace
}  // namespace qs
