/*
 * Chooses a surface's scale in 120ths and converts lengths and dpi by it in integers.
 */
#include "platform/wayland/SurfaceScale.h"

#include <algorithm>

#include "surface/FrameBuffer.h"

namespace qs {

SurfaceScale SurfaceScale::Of(int outputScale, int preferred120, bool canFraction) {
  if (canFraction && preferred120 > 0) return SurfaceScale{preferred120, true};
  return SurfaceScale{120 * std::max(outputScale, 1), false};
}

int SurfaceScale::Device(int logical) const {
  const long long scaled = static_cast<long long>(logical) * scale120;
  // Adding 60 rounds halves up: 1001 at 180 is 180180, giving 1502, not 1501.
  return static_cast<int>((scaled + 60) / 120);
}

int SurfaceScale::Dpi() const { return (FrameBuffer::kBaseDpi * scale120 + 60) / 120; }

}  // namespace qs
