// The running statistics behind queuesim's intervals: a mean and its sum of squared
// deviations, added one value at a time (Welford) and merged chunk by chunk (Chan),
// and the 95 % interval they give with Student's t.
#pragma once

#include <cstdint>

namespace queuesim {

// A figure with its 95 % interval Mean +- HalfWidth, when the run gives one.
struct Estimate {
  double Mean = 0;
  double HalfWidth = 0;
  bool HasInterval = false;
  double StandardError = 0;
  bool HasValue = true;  // false when the run holds nothing to estimate it from
};

// The 0.975 quantile of Student's t with the degrees of freedom given (at least 1).
double StudentT975(std::uint64_t degrees);

// The same values in the same order give the same bits; the same values merged in
// chunks give the same mean and squares as added one by one, to rounding.
struct Moments {
  std::uint64_t Count = 0;
  double Mean = 0;
  double Squares = 0;

  void Add(double x) {
    ++Count;
    const double delta = x - Mean;
    Mean += delta / static_cast<double>(Count);
    Squares += delta * (x - Mean);
  }
  void Merge(const Moments& other) {
    if (other.Count == 0) return;
    if (Count == 0) {
      *this = other;
      return;
    }
    const double n = static_cast<double>(Count), m = static_cast<double>(other.Count);
    const double delta = other.Mean - Mean;
    Mean += delta * m / (n + m);
    Squares += other.Squares + delta * delta * n * m / (n + m);
    Count += other.Count;
  }
  // The mean with its interval, from two values on; no value at all is no estimate.
  [[nodiscard]] Estimate Interval() const;
};

}  // namespace queuesim
