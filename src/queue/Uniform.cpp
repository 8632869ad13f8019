// EngineUniform: the program's own source of uniform draws.
#include "queue/Uniform.h"

namespace qs {

// The twister takes a 32-bit seed: the two halves of the 64-bit seed are folded
// together, so seeds below 2^32 (the clock's seconds, the engine's default 5489)
// seed it as they are.
void EngineUniform::Seed(std::uint64_t seed) { engine_.seed(static_cast<std::uint32_t>(seed ^ (seed >> 32))); }

}  // namespace qs
