// RandomGenerator: whole numbers 0 to 32767 with equal chances, owned by the engine.
#pragma once

#include <cstdint>

namespace tarvenix {

class RandomGenerator {
  public:
    static constexpr int32_t kMax = 32767;

    explicit RandomGenerator(uint64_t seed = 1) { reseed(seed); }
    void reseed(uint64_t seed);
    // The next number from 0 to kMax.
    int32_t next();

  private:
    uint64_t state_ = 0;
};

}  // namespace tarvenix
