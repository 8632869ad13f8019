// EngineUniform: the program's own source of uniform draws.
#include "queue/Uniform.h"

namespace qs {

EngineUniform::EngineUniform(std::uint64_t seed, std::uint64_t stream) : increment_((stream << 1u) | 1u) { Seed(seed); }

// PCG's seeding: one step from 0, the seed added, one more step, so that nearby seeds
// (the clock's seconds) start far apart.
void EngineUniform::Seed(std::uint64_t seed) {
  state_ = 0;
  NextBits();
  state_ += seed;
  NextBits();
}

}  // namespace qs
