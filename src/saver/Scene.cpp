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
  dpi = std::clamp(dpi, 1, kMaxDpi);
  const long long width = std::max(deviceWidth, 1);
  const long long height = std::max(deviceHeight, 1);
  if (width * kBaseDpi >= kBoxWidth * static_cast<long long>(dpi) &&
      height * kBaseDpi >= kBoxHeight * static_cast<long long>(dpi))
    return dpi;
  const long long byWidth = width * kBaseDpi / kBoxWidth;
  const long long byHeight = height * kBaseDpi / kBoxHeight;
  return static_cast<int>(std::max(1LL, std::min(byWidth, byHeight)));
}

int AreaDpi(const Display& area) {
  return area.Window ? SceneDpi(area.Width, area.Height, area.Dpi) : std::clamp(area.Dpi, 1, kMaxDpi);
}

BufferSize BufferOn(const Display& area, int dpi) {
  const auto device = [dpi](long long logical) { return (logical * dpi + kBaseDpi - 1) / kBaseDpi; };
  return BufferSize{static_cast<int>(std::min<long long>(device(kBoxWidth + 1), std::max(area.Width, 1))),
                    static_cast<int>(std::min<long long>(device(kBoxHeight), std::max(area.Height, 1)))};
}

}  // namespace qs::scene
