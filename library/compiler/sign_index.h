// Sign index: the depth-0 signs and commas of one token list, linked by bracket depth, so that
// the parser searches no range twice.
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

#include "compiler/registry.h"
#include "compiler/symbol_table.h"
#include "compiler/tokenizer.h"
#include "values/out_of_line.h"

namespace tarvenix {

// The storage of an index, which a caller may keep from one index to the next.
struct SignIndexStorage {
    std::vector<int8_t> bytes;
    std::vector<int32_t> words;
    std::vector<uint64_t> groups;
};

// The text of a sign token, and the signs that may stand there: what a search needs besides
// the index to look a sign up. The context holds the tokens the index was built over.
struct SignLookup {
    const ParserContext& context;
    const Registry& registry;
    const char* textAt(int32_t t) const { return context.source + context.tokens->data()[t].start; }
};

// The depth-0 signs of one token list, indexed once so that no range is searched twice. For
// every token it records the groups with a sign there, and it links the tokens that can be
// found (signs of a group and commas) at equal bracket depth. Searching from seg then walks only
// the candidates that findSign, started at seg, compares at depth 0: findSign's depth at token u
// counted from seg is exactly depth(u) - depth(seg). Which sign of a group findSign would report
// is kept for a token whose signs are all of one group, and looked up for any other. A parse
// of templates within templates holds one index per level, so it keeps few members.
class SignIndex {
  public:
    static constexpr int32_t kMaskWidth = Registry::kSignMaskWidth;

    SignIndex() = default;
    SignIndex(const SignIndex&) = delete;  // it points into its storage
    SignIndex& operator=(const SignIndex&) = delete;
    // Indexes the tokens in storage, which must outlive every use of the index.
    void build(const TokenList& tokens, const char* source, const Registry& registry,
               SignIndexStorage& storage);

    // The first candidate at or after t at the depth of t; the token count when there is none.
    int32_t firstFrom(int32_t t) const { return candidate(t) ? t : next_[t]; }
    int32_t nextAfter(int32_t t) const { return next_[t]; }
    // The first candidate of seg..end-1 at the depth of seg with a sign of group g, or end; sign
    // becomes the index within the group of the sign findSign meets first there. Of two signs
    // at one token the one listed first counts: "<=" before "<".
    int32_t findGroupSign(int32_t seg, int32_t end, int32_t g, int& sign,
                          const SignLookup& lookup) const {
        if (g >= kMaskWidth) return findBeyondMask(seg, end, g, sign, lookup);
        uint64_t bit = uint64_t{1} << g;
        for (int32_t t = firstFrom(seg); t < end; t = nextAfter(t)) {
            if ((groups_[t] & bit) == 0) continue;
            int8_t sole = flags_[count_ + t];
            sign = sole >= 0 ? sole : findSignAt(lookup.textAt(t), g, lookup.registry);
            return t;
        }
        return end;
    }
    bool commaAt(int32_t t) const { return (flags_[t] & kComma) != 0; }
    // Whether the token has a sign of some group or is a comma.
    bool candidate(int32_t t) const { return (flags_[t] & kCandidate) != 0; }
    // Bit g set when some token of first..end-1 at the depth of first has a sign of group g;
    // every bit set for a group past the width of the mask, which is then always tried.
    uint64_t groupsIn(int32_t first, int32_t end) const {
        uint64_t mask = beyondMask_ ? ~uint64_t{0} : 0;
        for (int32_t t = firstFrom(first); t < end; t = nextAfter(t)) mask |= groups_[t];
        return mask;
    }
    // The first group from g on whose bit is set in present; past the mask's width every group
    // counts.
    static int32_t nextGroup(uint64_t present, int32_t g) {
        if (g >= kMaskWidth) return g;
        uint64_t from = present >> g;
        return from == 0 ? kMaskWidth : g + std::countr_zero(from);
    }

    // The flags of a token.
    static constexpr int8_t kComma = 1;
    static constexpr int8_t kCandidate = 2;
    static constexpr int8_t kOpens = 4;   // the token's bracket step is +1
    static constexpr int8_t kCloses = 8;  // or -1

  private:
    void link(const Token* tokens, const char* source, const Registry& registry);
    int8_t markSign(const char* text, const Registry& registry, uint64_t& groups, int8_t& soleSign);
    static TARVENIX_OUT_OF_LINE Registry::SignsStanding withLongSigns(const char* text,
                                                                      unsigned char first,
                                                                      const Registry& registry);
    static TARVENIX_OUT_OF_LINE int findSignAt(const char* text, int32_t g,
                                               const Registry& registry);
    TARVENIX_OUT_OF_LINE int32_t findBeyondMask(int32_t seg, int32_t end, int32_t g, int& sign,
                                                const SignLookup& lookup) const;

    int32_t count_ = 0;
    bool beyondMask_ = false;  // some group lies past the width of the mask
    // Two bytes per token, its flags and then, for a sign token whose signs are all of one
    // group, that sign, else -1; the links, then the scratch of link; by sign token, the
    // groups with a sign there: a compile allocates little.
    int8_t* flags_ = nullptr;
    int32_t* next_ = nullptr;
    uint64_t* groups_ = nullptr;
};

}  // namespace tarvenix
