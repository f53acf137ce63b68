// RandomGenerator: whole numbers 0 to 32767 with equal chances, owned by the engine.
#include "builtins/random_generator.h"

namespace tarvenix {

void RandomGenerator::reseed(uint64_t seed) {
    state_ = seed;
}

// splitmix64: every output bit is equally likely, so the top 15 bits give equal chances.
int32_t RandomGenerator::next() {
    state_ += 0x9E3779B97F4A7C15ull;
    uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<int32_t>(z >> 49);
}

}  // namespace tarvenix
