// The scene's policy on the displays: the primary display and the scale rule.
#include "saver/Scene.h"

#include <algorithm>

#include "surface/FrameBuffer.h"

namespace qs::scene {

namespace {

constexpr long long kBaseDpi = FrameBuffer::kBaseDpi;

}  // namespace

int PrimaryIndex(const std::vector<Display>& displays) {
  for (std::size_t i = 0; i < displays.size(); ++i)
    if (displays[i].Primary) return static_cast<int>(i);
  // On -1, Form1::TakeArea substitutes a display the size of the scene's box.
  return displays.empty() ? -1 : 0;
}

int SceneDpi(int deviceWidth, int deviceHeight, int dpi) {
  dpi = std::max(dpi, 1);
  const long long width = std::max(deviceWidth, 1);
  const long long height = std::max(deviceHeight, 1);
  // Cross-multiplied in 64 bits, so no division rounds and large sizes don't overflow.
  if (width * kBaseDpi >= kBoxWidth * static_cast<long long>(dpi) &&
      height * kBaseDpi >= kBoxHeight * static_cast<long long>(dpi))
    return dpi;
  // Rounding down keeps the box inside: a 400 x 300 window at 96 dpi gives 52 by width and 90 by
  // height, so 52.
  const long long byWidth = width * kBaseDpi / kBoxWidth;
  const long long byHeight = height * kBaseDpi / kBoxHeight;
  // A tiny window can divide to 0, and TakeArea divides by this scale.
  return static_cast<int>(std::max(1LL, std::min(byWidth, byHeight)));
}

int AreaDpi(const Display& area) {
  return area.Window ? SceneDpi(area.Width, area.Height, area.Dpi) : std::max(area.Dpi, 1);
}

}  // namespace qs::scene
