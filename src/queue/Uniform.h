// Uniform draws in [0, 1) of single precision, from an injected source.
#pragma once

#include <cstdint>

namespace qs {

class UniformSource {
 public:
  virtual ~UniformSource() = default;
  // The next draw U, 0 <= U < 1.
  virtual float Draw() = 0;
  // Starts the sequence afresh from a seed (the saver seeds from the clock once).
  virtual void Seed(std::uint64_t seed) = 0;
};

// The program's own source: PCG32 (a 64-bit linear congruential state, each output its
// top bits permuted by a xorshift and a data-dependent rotation, "XSH RR"), each draw
// the output's top 24 bits scaled by 2^-24, so every draw is an exact float in
// [0, 1 - 2^-24] and never 1. (The top 24 bits fit a float's mantissa, so nothing
// rounds up; dividing a full 32-bit output by 2^32 in float can give 1.)
class EngineUniform final : public UniformSource {
 public:
  // The stream used unless one is named (PCG's own default increment, halved).
  static constexpr std::uint64_t kDefaultStream = 0xda3e39cb94b95bdbULL >> 1;

  explicit EngineUniform(std::uint64_t seed = 5489u) : EngineUniform(seed, kDefaultStream) {}
  // A seed within one of PCG's 2^63 streams: different streams give unrelated sequences.
  EngineUniform(std::uint64_t seed, std::uint64_t stream);

  float Draw() override { return Next(); }
  // Restarts the current stream from a seed.
  void Seed(std::uint64_t seed) override;

  // The same draw without the virtual call, for callers that know the source.
  float Next() { return static_cast<float>(NextBits() >> 8) * 0x1p-24f; }

  // One 32-bit output of the generator.
  std::uint32_t NextBits() {
    const std::uint64_t old = state_;
    state_ = old * kMultiplier + increment_;
    const auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rotation = static_cast<std::uint32_t>(old >> 59u);
    return (xorshifted >> rotation) | (xorshifted << ((32u - rotation) & 31u));
  }

 private:
  static constexpr std::uint64_t kMultiplier = 6364136223846793005ULL;

  std::uint64_t state_ = 0;
  std::uint64_t increment_ = 1;  // always odd
};

}  // namespace qs
