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
// by 2^-24, so every draw is an exact float in [0, 1 - 2^-24] and never 1.
class EngineUniform final : public UniformSource {
 public:
  explicit EngineUniform(std::uint64_t seed = 5489u) { Seed(seed); }
  float Draw() override;
  void Seed(std::uint64_t seed) override;

 private:
  std::mt19937 engine_;
};

}  // namespace qs
