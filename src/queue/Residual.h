// Residual: an exponential residual time from one uniform draw, as the saver's model
// and queuesim's queue both draw their clocks.
#pragma once

#include <cmath>

namespace qs {

// The smallest positive draw the source can give is 2^-24. A draw of exactly 0 is
// taken as half that step, 2^-25, before the logarithm, so -ln(U) is at most
// 25 ln 2 (about 17.3) and never infinite.
inline constexpr double kZeroDrawStandIn = 0x1p-25;

// -ln(U) / rate for the draw U, 0 <= U < 1.
inline double ResidualTime(float u, double rate) {
  const double v = u > 0.0f ? static_cast<double>(u) : kZeroDrawStandIn;
  return -std::log(v) / rate;
}

}  // namespace qs
