// Statistics: the interval of a mean, and Student's t.
#include "queuesim/Statistics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace queuesim {

Estimate Moments::Interval() const {
  Estimate e;
  e.Mean = Mean;
  e.HasValue = Count > 0;
  if (Count >= 2) {
    const double n = static_cast<double>(Count);
    e.StandardError = std::sqrt(Squares / (n - 1) / n);
    e.HalfWidth = StudentT975(Count - 1) * e.StandardError;
    e.HasInterval = true;
  }
  return e;
}

double StudentT975(std::uint64_t degrees) {
  static constexpr std::array<double, 30> kTable = {
      12.7062047, 4.3026527, 3.1824463, 2.7764451, 2.5705818, 2.4469119, 2.3646243, 2.3060041, 2.2621572, 2.2281389,
      2.2009852,  2.1788128, 2.1603687, 2.1447867, 2.1314495, 2.1199053, 2.1098156, 2.1009220, 2.0930241, 2.0859634,
      2.0796138,  2.0738731, 2.0686576, 2.0638986, 2.0595386, 2.0555294, 2.0518305, 2.0484071, 2.0452296, 2.0422725};
  if (degrees >= 1 && degrees <= kTable.size()) return kTable[static_cast<std::size_t>(degrees - 1)];
  // Cornish-Fisher expansion about the normal quantile, good to 1e-7 from 30 degrees.
  const double z = 1.959963984540054, v = static_cast<double>(std::max<std::uint64_t>(degrees, 1));
  const double z2 = z * z;
  const double g1 = z * (z2 + 1) / 4;
  const double g2 = z * ((5 * z2 + 16) * z2 + 3) / 96;
  const double g3 = z * (((3 * z2 + 19) * z2 + 17) * z2 - 15) / 384;
  const double g4 = z * ((((79 * z2 + 776) * z2 + 1482) * z2 - 1920) * z2 - 945) / 92160;
  return z + g1 / v + g2 / (v * v) + g3 / (v * v * v) + g4 / (v * v * v * v);
}

}  // namespace queuesim
