// Uniform draws in [0, 1) of single precision, from an injected source.
#pragma once

#include <cstdint>
#include <random>

namespace qs {

class UniformSource {
 public:
  virtual ~UniformSource() = default;
  // The next draw U, 0 <= U < 1.
  virtual float Draw() = 0;
  // Starts the sequence afresh from a seed (the saver seeds from the clock once).
  virtual void Seed(std::uint64_t seed) = 0;
};

// The program's own source: a Mersenne twister, each draw its top 24 bits scaled
// by 2^-24, so every draw is an exact float in [0, 1 - 2^-24] and never 1. (The top
// 24 bits fit a float's mantissa, so nothing rounds up; dividing a full 32-bit output
// by 2^32 in float, or std::generate_canonical<float>, can give 1.)
class EngineUniform final : public UniformSource {
 public:
  explicit EngineUniform(std::uint64_t seed = 5489u) { Seed(seed); }
  float Draw() override { return Next(); }
  void Seed(std::uint64_t seed) override;
  // The same draw without the virtual call, for callers that know the source.
  float Next() {
    const std::uint32_t top = static_cast<std::uint32_t>(engine_()) >> 8;
    return static_cast<float>(top) * 0x1p-24f;
  }

 private:
  std::mt19937 engine_;
};

}  // namespace qs
