// FreeIds: which expression ids are free, answering the lowest free id in logarithmic time.
#pragma once

#include <cstdint>
#include <vector>

namespace tarvenix {

// A tree of bit words over the ids: at the bottom one bit per id, set while its slot is not
// compiled; above, one bit per word below, set while that word has a bit set. Ids past the
// known ones are free, so the lowest free id is the slot count when every slot is compiled.
// The lowest id is found in one word per level: four levels of 64 cover 16 million ids.
class FreeIds {
  public:
    // The lowest id whose slot is not compiled, counting ids past the table as free.
    int32_t lowest() const;
    // Makes room so that marking any id below count never allocates; throws std::bad_alloc and
    // changes nothing when memory runs out.
    void reserve(int32_t count);
    // Records whether slot id is compiled; id must be below a count reserved before.
    void setCompiled(int32_t id, bool compiled);

  private:
    static constexpr int kWordBits = 64;
    void setFree(int32_t id, bool free);

    // levels_[0] holds a bit per id, each level above a bit per word of the one below; the top
    // level is one word. Every bit past the reserved ids is set.
    std::vector<std::vector<uint64_t>> levels_;
    int32_t reserved_ = 0;
};

}  // namespace tarvenix
