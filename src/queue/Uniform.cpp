// EngineUniform: the program's own source of uniform draws.
#include "queue/Uniform.h"

namespace qs {

// The top 24 bits of a 32-bit engine output fit a float's mantissa exactly, so the
// scaled value is k * 2^-24 for k in 0 .. 2^24 - 1: never rounded up to 1. (Dividing
// a full 32-bit output by 2^32 in float, or std::generate_canonical<float>, can give 1.)
float EngineUniform::Draw() {
  const std::uint32_t top = static_cast<std::uint32_t>(engine_()) >> 8;
  return static_cast<float>(top) * 0x1p-24f;
}

// The twister takes a 32-bit seed: the two halves of the 64-bit seed are folded
// together, so seeds below 2^32 (the clock's seconds, the engine's default 5489)
// seed it as they are.
void EngineUniform::Seed(std::uint64_t seed) { engine_.seed(static_cast<std::uint32_t>(seed ^ (seed >> 32))); }

}  // namespace qs
