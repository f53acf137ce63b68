// FreeIds: which expression ids are free, answering the lowest free id in logarithmic time.
#include "api/free_ids.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace tarvenix {

namespace {

constexpr uint64_t kAllSet = ~uint64_t{0};

// The words of a level over n bits.
std::size_t wordsFor(std::size_t n) {
    return (n + 63) / 64;
}

}  // namespace

int32_t FreeIds::lowest() const {
    if (levels_.empty()) return 0;
    std::size_t word = 0;
    for (std::size_t level = levels_.size(); level-- > 0;) {
        uint64_t bits = levels_[level][word];
        // Every bit past the reserved ids is set, so a word reached from above has one.
        word = word * kWordBits + static_cast<std::size_t>(std::countr_zero(bits));
    }
    return static_cast<int32_t>(word);
}

void FreeIds::reserve(int32_t count) {
    if (count <= reserved_) return;
    // Room for the id past the last, so that the lowest free id is always within the bottom.
    std::size_t bits = static_cast<std::size_t>(count) + 1;
    std::size_t capacity = bits * 2;  // doubling keeps a run of growing compiles linear
    std::vector<std::vector<uint64_t>> grown;
    grown.reserve(levels_.size() + 1);
    for (std::size_t level = 0, n = capacity;; ++level) {
        std::vector<uint64_t> words(wordsFor(n), kAllSet);
        if (level < levels_.size()) {
            std::copy(levels_[level].begin(), levels_[level].end(), words.begin());
        }
        grown.push_back(std::move(words));
        if (grown.back().size() == 1) break;
        n = grown.back().size();
    }
    // Old words keep their bits; new words are all set, and so are the bits above that stand
    // for them. A bit that stands for no word at all is set too, but lies above every bit that
    // stands for a word, so the search never follows it: the last word of the bottom always
    // has its final bit, which no id reaches.
    levels_.swap(grown);
    reserved_ = static_cast<int32_t>(capacity - 1);
}

void FreeIds::setCompiled(int32_t id, bool compiled) {
    setFree(id, !compiled);
}

void FreeIds::setFree(int32_t id, bool free) {
    std::size_t at = static_cast<std::size_t>(id);
    for (std::vector<uint64_t>& level : levels_) {
        uint64_t& word = level[at / kWordBits];
        uint64_t bit = uint64_t{1} << (at % kWordBits);
        bool wasSet = word != 0;
        word = free ? word | bit : word & ~bit;
        // The level above changes only when this word turns empty or stops being empty.
        if ((word != 0) == wasSet) return;
        at /= kWordBits;
    }
}

}  // namespace tarvenix
