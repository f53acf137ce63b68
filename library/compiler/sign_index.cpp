// Sign index: the depth-0 signs and commas of one token list, linked by bracket depth, so that
// the parser searches no range twice.
#include "compiler/sign_index.h"

#include <algorithm>
#include <cstddef>

namespace tarvenix {

namespace {

// The flags a sign token has by its first byte alone: a bracket's step, and the comma's.
struct FirstByteFlags {
    int8_t of[256];
};

constexpr FirstByteFlags makeFirstByteFlags() {
    FirstByteFlags t{};
    for (int c = 0; c < 256; ++c) {
        int step = bracketStepOf(static_cast<char>(c));
        int flags = step > 0 ? SignIndex::kOpens : step < 0 ? SignIndex::kCloses : 0;
        if (c == ',') flags |= SignIndex::kComma | SignIndex::kCandidate;
        t.of[c] = static_cast<int8_t>(flags);
    }
    return t;
}

constexpr FirstByteFlags kFirstByteFlags = makeFirstByteFlags();

// The marks of a sign token where the signs found there are those of found.
int8_t marksOf(const Registry::SignsStanding& found, uint64_t& groupsOf, int8_t& soleSign) {
    groupsOf = found.groups;
    soleSign = found.sole;
    return found.found ? SignIndex::kCandidate : 0;
}

}  // namespace

void SignIndex::build(const TokenList& tokens, const char* source, const Registry& registry,
                      SignIndexStorage& storage) {
    count_ = tokens.count();
    beyondMask_ = registry.groups.count() > kMaskWidth;
    // Only what is read is set: the flags of every token, the signs and groups of the sign
    // tokens (no other token is a candidate), and link writes the words it reads.
    std::size_t count = static_cast<std::size_t>(count_);
    if (storage.bytes.size() < 2 * count) storage.bytes.resize(2 * count);
    flags_ = storage.bytes.data();
    // next, then the nearest candidates by depth: 2 * count + 1 words
    if (storage.words.size() < 4 * count + 2) storage.words.resize(4 * count + 2);
    next_ = storage.words.data();
    if (storage.groups.size() < count) storage.groups.resize(count);
    groups_ = storage.groups.data();
    link(tokens.data(), source, registry);
}

// One walk from the last token back marks each token and links it to the nearest candidate to
// its right at the depth before it. Depths are counted from the end of the list, where the
// depth is 0, so they lie within -count..count, and a token moves the depth by one at most:
// nearest[d] holds the candidate of depth d, and gets none (the count) where the walk first
// reaches d.
void SignIndex::link(const Token* tokens, const char* source, const Registry& registry) {
    // Locals: a store of a flag byte could alias every member.
    int32_t count = count_;
    int8_t* flagsOf = flags_;
    int8_t* soleOf = flags_ + count;
    uint64_t* groupsOf = groups_;
    int32_t* next = next_;
    int32_t* nearest = next + 2 * count + 1;
    int32_t depth = 0;
    int32_t low = 0;
    int32_t high = 0;
    nearest[0] = count;
    for (int32_t t = count - 1; t >= 0; --t) {
        const Token& token = tokens[t];
        int8_t flags = 0;
        if (token.kind == kSignToken) {
            const char* text = source + token.start;
            flags = markSign(text, registry, groupsOf[t], soleOf[t]);
            flags =
                static_cast<int8_t>(flags | kFirstByteFlags.of[static_cast<unsigned char>(*text)]);
            // The depth before an opening bracket is one less than after it.
            if ((flags & kOpens) != 0 && --depth < low) nearest[low = depth] = count;
            if ((flags & kCloses) != 0 && ++depth > high) nearest[high = depth] = count;
        }
        flagsOf[t] = flags;
        int32_t& latest = nearest[depth];
        next[t] = latest;
        if ((flags & kCandidate) != 0) latest = t;
    }
}

// Only the signs beginning with the token's first byte, and the empty signs, can be found at
// a sign token. Returns its flags but those of its first byte; sets its groups and its sole
// sign.
int8_t SignIndex::markSign(const char* text, const Registry& registry, uint64_t& groupsOf,
                           int8_t& soleSign) {
    // The signs of one byte and the empty signs stand at every text, so the registry notes them
    // once for each first byte, with the marks they give; only the longer signs are compared,
    // where the filter of their second bytes lets the text pass.
    unsigned char first = foldSignByte(static_cast<unsigned char>(text[0]));
    uint64_t second = Registry::secondByteBit(static_cast<unsigned char>(text[1]));
    if ((registry.longSignSeconds(first) & second) != 0) {
        return marksOf(withLongSigns(text, first, registry), groupsOf, soleSign);
    }
    return marksOf(registry.signsStanding(first), groupsOf, soleSign);
}

// The signs standing at the text's first byte and the longer signs that the text begins with,
// settled. A sign outside the mask counts as kMaxTokens, above every index, so that least tells
// whether any was found.
Registry::SignsStanding SignIndex::withLongSigns(const char* text, unsigned char first,
                                                 const Registry& registry) {
    Registry::SignsStanding found = registry.signsStanding(first);
    for (const SignEntry& sign : registry.longSignsStartingWith(first)) {
        if (!beginsWithSign(text, sign)) continue;
        bool inMask = sign.group < kMaskWidth;  // outside the mask: always looked up
        if (inMask) found.groups |= uint64_t{1} << sign.group;
        found.least = std::min(found.least, inMask ? sign.index : OperatorGroup::kMaxTokens);
    }
    found.settle();
    return found;
}

// Of the group's signs the first in its table that the text begins with counts, as findSign
// would find it.
int SignIndex::findSignAt(const char* text, int32_t g, const Registry& registry) {
    int found = -1;
    unsigned char first = foldSignByte(static_cast<unsigned char>(text[0]));
    for (const SignEntry& sign : registry.signsStartingWith(first)) {
        if (sign.group != g || (found >= 0 && sign.index >= found)) continue;
        if (beginsWithSign(text, sign)) found = sign.index;
    }
    for (const SignEntry& sign : registry.emptySigns()) {
        if (sign.group == g && (found < 0 || sign.index < found)) found = sign.index;
    }
    return found;
}

// A group past the mask's width is searched at every candidate.
int32_t SignIndex::findBeyondMask(int32_t seg, int32_t end, int32_t g, int& sign,
                                  const SignLookup& lookup) const {
    for (int32_t t = firstFrom(seg); t < end; t = nextAfter(t)) {
        sign = findSignAt(lookup.textAt(t), g, lookup.registry);
        if (sign >= 0) return t;
    }
    return end;
}

}  // namespace tarvenix
