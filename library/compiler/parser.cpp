// Parser: operator ranges by priority, terms, calls, brackets and text templates, into call
// nodes and symbols.
#include "compiler/parser.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "compiler/compile_error.h"
#include "compiler/tokenizer.h"
#include "values/out_of_line.h"

namespace tarvenix {

namespace {

const char kNestedTooDeeply[] = "Expression is nested too deeply";
const char kNotExpression[] = "Substring '%s' is not an expression";
const char kNotUnary[] = "Operation '%s' is not unary";
const char kNotBinary[] = "Operation '%s' is not binary";
const char kNotChainable[] = "Operation '%s' can not be chained";
const char kTermsBetween[] = "Terms between operations signs '%s' expected";
const char kTermExpected[] = "A term expected after operation sign '%s'";
const char kUnknownFunction[] = "Unknown function '%s'";
const char kIncorrectName[] = "Incorrect function name in '%s'";
const char kMissingClose[] = "Missing close bracket for '%s'";
const char kMissingOpen[] = "Missing open bracket for '%s'";
const char kUnknownTerm[] = "Unknown term '%s'";
const char kArgumentCount[] = "Wrong number of arguments in '%s'";
const char kUndeclaredName[] = "Undeclared name '%s'";

// The frames of parseRange recur once per operator group at every level of nesting; what only a
// term or an error needs stays out of them (TARVENIX_OUT_OF_LINE).

const char kConGroup[] = "*Con";
const char kFormatFunction[] = "format";

constexpr int32_t kMaskWidth = Registry::kSignMaskWidth;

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
    SignIndex(const TokenList& tokens, const char* source, const Registry& registry,
              SignIndexStorage& storage);
    SignIndex(const SignIndex&) = delete;  // it points into its storage
    SignIndex& operator=(const SignIndex&) = delete;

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

    // The flags of a token.
    static constexpr int8_t kComma = 1;
    static constexpr int8_t kCandidate = 2;
    static constexpr int8_t kOpens = 4;   // the token's bracket step is +1
    static constexpr int8_t kCloses = 8;  // or -1

  private:
    // The bracket depths before the tokens lie in low..high.
    struct DepthRange {
        int32_t low = 0;
        int32_t high = 0;
    };
    DepthRange markSigns(const Token* tokens, const char* source, const Registry& registry);
    int8_t markSign(const char* text, const Registry& registry, uint64_t& groups,
                    int8_t& soleSign);
    static TARVENIX_OUT_OF_LINE void noteLongSigns(const char* text, unsigned char first,
                                                   uint64_t seconds, const Registry& registry,
                                                   Registry::SignsStanding& found);
    static TARVENIX_OUT_OF_LINE int findSignAt(const char* text, int32_t g,
                                               const Registry& registry);
    TARVENIX_OUT_OF_LINE int32_t findBeyondMask(int32_t seg, int32_t end, int32_t g, int& sign,
                                                const SignLookup& lookup) const;
    void linkLevels(DepthRange depths);

    int32_t count_;
    bool beyondMask_ = false;  // some group lies past the width of the mask
    // Two bytes per token, its flags and then, for a sign token whose signs are all of one
    // group, that sign, else -1; the links, then the scratch of linkLevels; by sign token, the
    // groups with a sign there: a compile allocates little.
    int8_t* flags_ = nullptr;
    int32_t* next_ = nullptr;
    uint64_t* groups_ = nullptr;
};

// The first group from g on whose bit is set; past the mask's width every group counts.
int32_t nextGroup(uint64_t present, int32_t g) {
    if (g >= kMaskWidth) return g;
    uint64_t from = present >> g;
    return from == 0 ? kMaskWidth : g + std::countr_zero(from);
}

SignIndex::SignIndex(const TokenList& tokens, const char* source, const Registry& registry,
                     SignIndexStorage& storage)
    : count_(tokens.count()), beyondMask_(registry.groups.count() > kMaskWidth) {
    // Only what is read is set: the flags of every token, the signs and groups of the sign
    // tokens (no other token is a candidate), and linkLevels writes the words it reads.
    std::size_t count = static_cast<std::size_t>(count_);
    if (storage.bytes.size() < 2 * count) storage.bytes.resize(2 * count);
    flags_ = storage.bytes.data();
    // next, then up to count + 1 words of scratch for linkLevels
    if (storage.words.size() < 4 * count + 2) storage.words.resize(4 * count + 2);
    next_ = storage.words.data();
    if (storage.groups.size() < count) storage.groups.resize(count);
    groups_ = storage.groups.data();
    linkLevels(markSigns(tokens.data(), source, registry));
}

// The comparison of findSign with letter case ignored: the text begins with the sign, which
// may reach past the token's own end. The sign is one of those starting with the text's first
// byte, so the comparison starts at the second.
bool beginsWithSign(const char* text, const SignEntry& sign) {
    for (int32_t i = 1; i < sign.length; ++i) {
        unsigned char a = static_cast<unsigned char>(text[i]);
        unsigned char b = static_cast<unsigned char>(sign.text[i]);
        if (foldSignByte(a) != foldSignByte(b)) return false;
    }
    return true;
}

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

// The flags, signs and groups of every token, and the depths they reach.
SignIndex::DepthRange SignIndex::markSigns(const Token* tokens, const char* source,
                                           const Registry& registry) {
    // Locals: a store of a flag byte could alias every member.
    int32_t count = count_;
    int8_t* flagsOf = flags_;
    int8_t* soleOf = flags_ + count;
    uint64_t* groupsOf = groups_;
    int32_t* depthOf = next_;  // the depth before each token, until linkLevels links it
    int32_t depth = 0;
    DepthRange depths;
    for (int32_t t = 0; t < count; ++t) {
        depthOf[t] = depth;
        const Token& token = tokens[t];
        if (token.kind != kSignToken) {
            flagsOf[t] = 0;
            continue;
        }
        const char* text = source + token.start;
        int8_t flags = markSign(text, registry, groupsOf[t], soleOf[t]);
        flags = static_cast<int8_t>(flags | kFirstByteFlags.of[static_cast<unsigned char>(*text)]);
        flagsOf[t] = flags;
        if ((flags & kOpens) != 0) depths.high = std::max(depths.high, ++depth);
        if ((flags & kCloses) != 0) depths.low = std::min(depths.low, --depth);
    }
    return depths;
}

// Only the signs beginning with the token's first byte, and the empty signs, can be found at
// a sign token. Returns its flags but those of its first byte; sets its groups and its sole
// sign.
int8_t SignIndex::markSign(const char* text, const Registry& registry, uint64_t& groupsOf,
                           int8_t& soleSign) {
    // When the signs found within the mask are all of one group, the one findSign meets first
    // is the one of lowest index: the least index found counts only then. A sign outside the
    // mask counts as kMaxTokens, above every index, so that least tells whether any was found.
    // The signs of one byte and the empty signs stand at every text, so the registry notes them
    // once for each first byte; only the longer signs are compared.
    constexpr int kNoSign = OperatorGroup::kMaxTokens + 1;
    unsigned char first = foldSignByte(static_cast<unsigned char>(text[0]));
    Registry::SignsStanding found = registry.signsStanding(first);
    uint64_t seconds = registry.longSignSeconds(first);
    if (seconds != 0) noteLongSigns(text, first, seconds, registry, found);
    groupsOf = found.groups;
    bool oneGroup = found.groups != 0 && (found.groups & (found.groups - 1)) == 0;
    soleSign = static_cast<int8_t>(oneGroup ? found.least : -1);
    return found.least != kNoSign ? kCandidate : 0;
}

// Adds the longer signs that the text begins with; the filter of their second bytes turns most
// texts away at once.
void SignIndex::noteLongSigns(const char* text, unsigned char first, uint64_t seconds,
                              const Registry& registry, Registry::SignsStanding& found) {
    if ((seconds & Registry::secondByteBit(static_cast<unsigned char>(text[1]))) == 0) return;
    for (const SignEntry& sign : registry.longSignsStartingWith(first)) {
        if (!beginsWithSign(text, sign)) continue;
        bool inMask = sign.group < kMaskWidth;  // outside the mask: always looked up
        if (inMask) found.groups |= uint64_t{1} << sign.group;
        found.least = std::min(found.least, inMask ? sign.index : OperatorGroup::kMaxTokens);
    }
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

// From the last token back, each token's depth gives way to the nearest candidate to its right
// at that depth: nearest[d - depths.low] holds that of depth d.
void SignIndex::linkLevels(DepthRange depths) {
    int32_t count = count_;
    const int8_t* flagsOf = flags_;
    int32_t* next = next_;
    int32_t* nearest = next + count - depths.low;
    // a plain loop: the depths are a few words, fewer than a vectorised fill pays for
    for (int32_t d = depths.low; d <= depths.high; ++d) nearest[d] = count;
    for (int32_t t = count - 1; t >= 0; --t) {
        int32_t& latest = nearest[next[t]];
        next[t] = latest;
        if ((flagsOf[t] & kCandidate) != 0) latest = t;
    }
}

// Counts one level of nesting for as long as it lives.
class NestingGuard {
  public:
    explicit NestingGuard(int32_t& depth) : depth_(depth) {
        if (depth_ >= kMaxNesting) throw CError(kNestedTooDeeply, nullptr);
        ++depth_;
    }
    ~NestingGuard() { --depth_; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

  private:
    int32_t& depth_;
};

class Parser {
  public:
    Parser(ParserContext& context, const Registry& registry, const SignIndex& index,
           SignIndexStorage& storage)
        : context_(context), registry_(registry), index_(&index), storage_(storage) {}

    int32_t parseRange(int32_t first, int32_t end, int32_t g, CallNode* before);

  private:
    // The most common operand, a lone token with no sign of any group, which parseRange would
    // take to parseToken through parseTerm: every group would find nothing in it. Callers test
    // it and call either, so that no frame is added to the recursion of parseRange.
    bool loneTerm(int32_t first, int32_t end) const {
        return end - first == 1 && !index_->candidate(first);
    }
    friend class SubtextScope;

    CallNode* parseGroup(int32_t first, int32_t end, int32_t g, CallNode* before);
    TARVENIX_OUT_OF_LINE int32_t firstGroup(int32_t first, int32_t end, int32_t g) const {
        return nextGroup(index_->groupsIn(first, end), g);
    }
    TARVENIX_OUT_OF_LINE void checkSign(const OperatorGroup& group, const CallNode* node,
                                        int32_t seg, int32_t pos, int32_t end) const;
    // The most common sign, between two terms of a binary group that chains, which checkSign
    // would let pass.
    static bool plainBinary(const OperatorGroup& group, int32_t seg, int32_t pos, int32_t end) {
        constexpr uint16_t kBoth = OperatorGroup::kBinary | OperatorGroup::kChainable;
        return seg < pos && pos < end - 1 && (group.flags & kBoth) == kBoth;
    }
    TARVENIX_OUT_OF_LINE int32_t operatorCode(const OperatorGroup& group, int32_t g, int sign);
    int32_t newOperatorCode(const char* text, int32_t g, int sign, int32_t code);
    TARVENIX_OUT_OF_LINE int32_t parseTerm(int32_t first, int32_t end, CallNode* before);
    int32_t parseCall(int32_t first, int32_t end, CallNode* before);
    TARVENIX_OUT_OF_LINE void checkArguments(const HostFunctionRange& host, int32_t arguments,
                                             int32_t first, int32_t end) const;
    int32_t findComma(int32_t h, int32_t end) const;
    int32_t parseToken(int32_t t, CallNode* before);
    TARVENIX_OUT_OF_LINE int32_t parseLiteral(int32_t t, CallNode* before);
    // Out of line, so that the values and texts they hold stay out of the frames that recur.
    TARVENIX_OUT_OF_LINE int32_t parseName(int32_t t, std::string_view name);
    TARVENIX_OUT_OF_LINE int32_t parseLocal(std::string_view name);
    TARVENIX_OUT_OF_LINE int32_t parseNumber(const Token& number);
    TARVENIX_OUT_OF_LINE int32_t parseText(int32_t t, CallNode* before);
    CError termError(int32_t first, int32_t end) const;
    // A message naming token t, or the canonical text of tokens first..end-1, with its piece.
    CError named(const char* format, int32_t t) const;
    CError namedRange(const char* format, int32_t first, int32_t end) const;
    int32_t parseTemplate(const char* text, CallNode* before);
    int32_t parsePiece(const char* begin, const char* stop, CallNode* node);
    int32_t parseSubtext(SubtextStorage& level, CallNode* before);
    TARVENIX_OUT_OF_LINE SubtextStorage& subtextLevel();

    CallNode* openNode(Builtin callback, CallNode* before);
    int32_t closeNode(CallNode* node);
    Builtin conCallback();
    Builtin formatCallback();
    const Token& token(int32_t t) const { return context_.tokens->at(t); }
    String tokenTextAt(int32_t t) const {
        return tarvenix::tokenTextAt(*context_.tokens, context_.source, t);
    }
    // The token's text as written, which is its text for every kind but quoted text.
    std::string_view writtenText(const Token& at) const {
        if (at.end <= at.start) return {};
        return {context_.source + at.start, static_cast<std::size_t>(at.end - at.start)};
    }
    bool isBracket(int32_t t, char bracket) const;
    bool isAssignSign(int32_t t) const;

    ParserContext& context_;
    const Registry& registry_;
    const SignIndex* index_;
    SignLookup lookup_{context_, registry_};
    SignIndexStorage& storage_;
    int32_t nesting_ = 0;
    int32_t subtexts_ = 0;  // the template expressions being parsed, one inside the other
    // The symbol of each group's signs once the parse has one, for the first groups: sign s of
    // group g has one when bit s of codeKnown_[g] is set, and shares it with another sign when
    // bit s of codeShared_[g] is; the signs of later groups may share any symbol.
    static constexpr int32_t kCodeGroups = 16;
    static_assert(OperatorGroup::kMaxTokens <= 8, "a byte holds the known signs of a group");
    uint8_t codeKnown_[kCodeGroups] = {};
    uint8_t codeShared_[kCodeGroups] = {};
    bool uncachedCodes_ = false;  // a sign of a later group has set a code
    int32_t codeSymbols_[kCodeGroups][OperatorGroup::kMaxTokens];
    // The callbacks of templates, found once a parse needs them.
    Builtin conCallback_ = nullptr;
    Builtin formatCallback_ = nullptr;
    bool conFound_ = false;
    bool formatFound_ = false;
};

// Gives the context a template expression's tokens for the life of the scope, and makes the
// next level of template expressions the current one; the formula's token list, source, index
// and level come back on every path, exceptions included.
class SubtextScope {
  public:
    SubtextScope(Parser& parser, TokenList& tokens, const char* text)
        : parser_(parser),
          tokens_(parser.context_.tokens),
          source_(parser.context_.source),
          index_(parser.index_) {
        parser.context_.tokens = &tokens;
        parser.context_.source = text;
        ++parser.subtexts_;
    }
    ~SubtextScope() {
        parser_.context_.tokens = tokens_;
        parser_.context_.source = source_;
        parser_.index_ = index_;
        --parser_.subtexts_;
    }
    SubtextScope(const SubtextScope&) = delete;
    SubtextScope& operator=(const SubtextScope&) = delete;

  private:
    Parser& parser_;
    TokenList* tokens_;
    const char* source_;
    const SignIndex* index_;
};

// range := operand { sign-of-group operand }, tried from the loosest group g on
int32_t Parser::parseRange(int32_t first, int32_t end, int32_t g, CallNode* before) {
    if (first >= end) throw named(kNotExpression, end - 1);
    if (loneTerm(first, end)) return parseToken(first, before);
    // A group without a sign in the range would find none, so it is not searched.
    for (int32_t i = firstGroup(first, end, g); i < registry_.groups.count();
         i = firstGroup(first, end, i + 1)) {
        CallNode* node = parseGroup(first, end, i, before);
        if (node != nullptr) return closeNode(node);
    }
    return parseTerm(first, end, before);
}

// group-call := [operand] sign operand { sign operand }, all signs of group g at depth 0
CallNode* Parser::parseGroup(int32_t first, int32_t end, int32_t g, CallNode* before) {
    const OperatorGroup& group = registry_.groups.at(g);
    CallNode* node = nullptr;
    for (int32_t seg = first; seg < end;) {
        int sign = -1;
        int32_t pos = index_->findGroupSign(seg, end, g, sign, lookup_);
        if (pos == end) {
            if (node != nullptr) {
                context_.addOperand(node, loneTerm(seg, end) ? parseToken(seg, node)
                                                             : parseRange(seg, end, g + 1, node));
            }
            break;
        }
        if (!plainBinary(group, seg, pos, end)) checkSign(group, node, seg, pos, end);
        if (node == nullptr) node = openNode(group.callback, before);
        if (seg < pos) {
            context_.addOperand(node, loneTerm(seg, pos) ? parseToken(seg, node)
                                                         : parseRange(seg, pos, g + 1, node));
        }
        if (group.tokenCount > 1) context_.addOperand(node, operatorCode(group, g, sign));
        seg = pos + 1;
    }
    return node;
}

void Parser::checkSign(const OperatorGroup& group, const CallNode* node, int32_t seg, int32_t pos,
                       int32_t end) const {
    if (node == nullptr && pos == seg && !group.unary()) throw named(kNotUnary, pos);
    if ((node != nullptr || pos > seg) && !group.binary()) throw named(kNotBinary, pos);
    if (node != nullptr) {
        if (node->operands.count() >= 2 && !group.chainable()) throw named(kNotChainable, pos);
        if (pos <= seg) throw namedRange(kTermsBetween, pos - 1, pos + 1);
    }
    if (pos >= end - 1) throw named(kTermExpected, pos);
}

// Named by the sign as registered, so "OR" and "or" share the symbol of the code. Signs of two
// groups may share a symbol too, whose value is then the code set last: a known symbol is
// given its code again when another sign may have set it since. Only this function sets the
// symbols of codes.
int32_t Parser::operatorCode(const OperatorGroup& group, int32_t g, int sign) {
    int32_t code = g * 100 + sign;
    const char* text = group.tokens[sign];
    if (g >= kCodeGroups) {
        uncachedCodes_ = true;
        return context_.addOperatorCode(text, code);
    }
    uint8_t bit = static_cast<uint8_t>(1u << sign);
    if ((codeKnown_[g] & bit) == 0) return newOperatorCode(text, g, sign, code);
    int32_t known = codeSymbols_[g][sign];
    if (!uncachedCodes_ && (codeShared_[g] & bit) == 0) return known;  // it holds the code
    return context_.setOperatorCode(known, code);
}

// A sign that finds the symbol of another sign's code shares it with every sign that has it.
int32_t Parser::newOperatorCode(const char* text, int32_t g, int sign, int32_t code) {
    int32_t symbols = context_.symbolCount();
    int32_t symbol = context_.addOperatorCode(text, code);
    codeSymbols_[g][sign] = symbol;
    codeKnown_[g] |= static_cast<uint8_t>(1u << sign);
    if (symbol - kSymbolBase >= symbols) return symbol;
    for (int32_t h = 0; h < kCodeGroups; ++h) {
        for (int s = 0; s < OperatorGroup::kMaxTokens; ++s) {
            bool same = ((codeKnown_[h] >> s) & 1) != 0 && codeSymbols_[h][s] == symbol;
            if (same) codeShared_[h] |= static_cast<uint8_t>(1u << s);
        }
    }
    return symbol;
}

// term := call | "(" range ")" | name | literal | template
int32_t Parser::parseTerm(int32_t first, int32_t end, CallNode* before) {
    int32_t n = end - first;
    int kind = token(first).kind;
    bool named = kind == kNameToken || kind == kQuotedNameToken;
    if (n > 2 && named && isBracket(first + 1, '(') && isBracket(end - 1, ')')) {
        return parseCall(first, end, before);
    }
    if (n > 2 && isBracket(first, '(') && isBracket(end - 1, ')')) {
        NestingGuard level(nesting_);
        return parseRange(first + 1, end - 1, 0, before);
    }
    if (n == 1) return parseToken(first, before);
    throw termError(first, end);
}

// call := name "(" [ argument { "," argument } [ "," ] ] ")", each argument a range from group 1
int32_t Parser::parseCall(int32_t first, int32_t end, CallNode* before) {
    Builtin callback = registry_.findFunction(writtenText(token(first)));
    if (callback == nullptr) throw named(kUnknownFunction, first);
    NestingGuard level(nesting_);
    CallNode* node = openNode(callback, before);
    int32_t arguments = 0;
    for (int32_t h = first + 2; h < end - 1; ++arguments) {
        int32_t c = findComma(h, end - 1);
        context_.addOperand(node, loneTerm(h, c) ? parseToken(h, node) : parseRange(h, c, 1, node));
        h = c + 1;
    }
    if (const HostFunctionRange* host = registry_.hostFunction(callback)) {
        checkArguments(*host, arguments, first, end);
    }
    return closeNode(node);
}

// A host function says how many arguments it takes, where the built-ins check their own.
void Parser::checkArguments(const HostFunctionRange& host, int32_t arguments, int32_t first,
                            int32_t end) const {
    bool tooMany = host.maxArgs >= 0 && arguments > host.maxArgs;
    if (arguments < host.minArgs || tooMany) throw namedRange(kArgumentCount, first, end);
}

int32_t Parser::findComma(int32_t h, int32_t end) const {
    for (int32_t t = index_->firstFrom(h); t < end; t = index_->nextAfter(t)) {
        if (index_->commaAt(t)) return t;
    }
    return end;
}

// token := local | constant | input-variable | text | template | number
int32_t Parser::parseToken(int32_t t, CallNode* before) {
    const Token& only = token(t);
    bool named = only.kind == kNameToken || only.kind == kQuotedNameToken;
    return named ? parseName(t, writtenText(only)) : parseLiteral(t, before);
}

// The tokens but names, apart so that the most common operand, a name, needs no frame here.
int32_t Parser::parseLiteral(int32_t t, CallNode* before) {
    const Token& only = token(t);
    switch (only.kind) {
        case kTextToken:
            return parseText(t, before);
        case kNumberToken:
        case kHexToken:
        case kBinaryToken:
            return parseNumber(only);
        default:
            throw termError(t, t + 1);
    }
}

int32_t Parser::parseText(int32_t t, CallNode* before) {
    String text = tokenTextAt(t);
    if (std::strchr(text.text(), '[') == nullptr) return context_.addTextLiteral(text.text());
    // What fails inside a template's expressions is named in a copy: the formula's piece is the
    // template itself.
    if (subtexts_ == 0) {
        const Token& at = token(t);
        context_.templatePiece = {context_.source + at.start, at.end - at.start};
    }
    return parseTemplate(text.text(), before);
}

int32_t Parser::parseNumber(const Token& number) {
    Datum value;
    literalValue(number, context_.source, value);
    return context_.addConstant(writtenText(number), value, SymbolSpace::kNumber);
}

// The first name token of the formula that is name, or else the first template whose text holds
// it; the whole formula when neither is found.
SourcePiece placeOfName(const ParserContext& context, const std::string& name) {
    const TokenList& tokens = *context.tokens;
    auto folded = [](std::string text) {
        for (char& c : text) c = static_cast<char>(foldSignByte(static_cast<unsigned char>(c)));
        return text;
    };
    std::string wanted = folded(name);
    for (int32_t t = 0; t < tokens.count(); ++t) {
        const Token& at = tokens.at(t);
        bool isName = at.kind == kNameToken || at.kind == kQuotedNameToken;
        std::string text(context.source + at.start, static_cast<std::size_t>(at.end - at.start));
        if (isName && folded(text) == wanted) return {context.source + at.start, at.end - at.start};
    }
    for (int32_t t = 0; t < tokens.count(); ++t) {
        const Token& at = tokens.at(t);
        if (at.kind != kTextToken) continue;
        std::string text = folded(tokenTextAt(tokens, context.source, t).text());
        if (text.find(wanted) != std::string::npos) {
            return {context.source + at.start, at.end - at.start};
        }
    }
    return {context.source, static_cast<int32_t>(std::strlen(context.source))};
}

// name := local (followed by ":=") | constant of the registry | input variable
int32_t Parser::parseName(int32_t t, std::string_view name) {
    if (isAssignSign(t + 1)) return parseLocal(name);
    const Datum* constant = registry_.findConstant(name);
    if (constant != nullptr) return context_.addConstant(name, *constant, SymbolSpace::kName);
    return context_.addName(name);
}

// With declared names only, every input variable must be declared: a name is known to be an
// input only once the whole formula is parsed, as an assignment anywhere makes it a local. The
// message names the name's first place, or the template it stands in.
void checkDeclaredNames(const ParserContext& context, const Registry& registry) {
    for (int32_t k = 0; k < context.symbolCount(); ++k) {
        const Symbol& symbol = context.symbol(k);
        if (symbol.value.constant() || registry.declared(symbol.name.view())) continue;
        std::string name(symbol.name.view());
        SourcePiece piece = placeOfName(context, name);
        throw CError(kUndeclaredName, name.c_str()).naming(piece.begin, piece.length);
    }
}

// Apart, so that the value it enters stays out of the frame of parseName.
int32_t Parser::parseLocal(std::string_view name) {
    return context_.addConstant(name, Datum(), SymbolSpace::kName);
}

// The first rule that fits names what is wrong with the term.
CError Parser::termError(int32_t first, int32_t end) const {
    bool opens = isBracket(first, '(');
    bool closes = isBracket(end - 1, ')');
    if (end - first > 2 && isBracket(first + 1, '(') && closes) {
        return namedRange(kIncorrectName, first, end);
    }
    if (opens && !closes) return namedRange(kMissingClose, first, end);
    if (opens) return namedRange(kUnknownTerm, first, end);
    if (closes) return namedRange(kMissingOpen, first, end);
    return namedRange(kUnknownTerm, first, end);
}

// A lone token is named by its text, which for quoted text lies inside the quotes.
CError Parser::named(const char* format, int32_t t) const {
    CError error(format, tokenTextAt(t));
    if (t < 0 || t >= context_.tokens->count()) return error;
    const Token& at = token(t);
    return error.naming(context_.source + at.start, at.end - at.start);
}

// A run of tokens is named as the canonical text shows it, quotes included.
CError Parser::namedRange(const char* format, int32_t first, int32_t end) const {
    CError error(format, canonicalText(*context_.tokens, context_.source, first, end));
    first = std::max(first, 0);
    end = std::min(end, context_.tokens->count());
    if (first >= end) return error;
    auto quoted = [](const Token& at) {
        return at.kind == kTextToken || at.kind == kQuotedNameToken;
    };
    const Token& head = token(first);
    const Token& tail = token(end - 1);
    int32_t begin = head.start - (quoted(head) ? 1 : 0);
    int32_t finish = tail.end + (quoted(tail) && context_.source[tail.end] != '\0' ? 1 : 0);
    return error.naming(context_.source + begin, finish - begin);
}

// template := { piece | "[" expression [ "%" format ] "]" }, joined by the *Con callback
int32_t Parser::parseTemplate(const char* text, CallNode* before) {
    CallNode* node = openNode(conCallback(), before);
    for (const char* p = text; *p != '\0';) {
        const char* open = std::strchr(p, '[');
        if (open != p) {
            std::size_t length =
                open != nullptr ? static_cast<std::size_t>(open - p) : std::strlen(p);
            context_.addOperand(node, context_.addTextLiteral(std::string_view(p, length)));
        }
        if (open == nullptr) break;
        const char* close = std::strchr(open + 1, ']');
        // Empty brackets give the rest of the text, which starts with "]" and fails as a term.
        bool toEnd = close == nullptr || close == open + 1;
        const char* stop = toEnd ? open + 1 + std::strlen(open + 1) : close;
        context_.addOperand(node, parsePiece(open + 1, stop, node));
        if (close == nullptr) break;
        p = close + 1;
    }
    return closeNode(node);
}

// piece := expression | expression "%" format, the latter through the format function. The
// expression is copied into the storage of its level, where the format is then cut off.
int32_t Parser::parsePiece(const char* begin, const char* stop, CallNode* node) {
    SubtextStorage& level = subtextLevel();
    level.text.assign(begin, stop);
    char* percent = std::strchr(level.text.data(), '%');
    if (percent == nullptr) return parseSubtext(level, node);
    CallNode* format = openNode(formatCallback(), node);
    context_.addOperand(format, context_.addTextLiteral(percent));
    *percent = '\0';
    context_.addOperand(format, parseSubtext(level, format));
    return closeNode(format);
}

// subtext := range over a template expression's own tokens, symbols shared with the formula
int32_t Parser::parseSubtext(SubtextStorage& level, CallNode* before) {
    NestingGuard nesting(nesting_);
    SubtextScope scope(*this, level.tokens, level.text.c_str());
    tokenize(level.tokens, level.text.c_str(), registry_);
    SignIndex index(level.tokens, level.text.c_str(), registry_, level.signs);
    index_ = &index;
    return parseRange(0, level.tokens.count(), 0, before);
}

// The storage of the next level of template expressions, kept with the formula's own from one
// parse to the next; a level is made when a parse first reaches it.
SubtextStorage& Parser::subtextLevel() {
    std::vector<std::unique_ptr<SubtextStorage>>& levels = storage_.subtexts;
    std::size_t k = static_cast<std::size_t>(subtexts_);
    if (k >= levels.size()) levels.push_back(std::make_unique<SubtextStorage>());
    return *levels[k];
}

CallNode* Parser::openNode(Builtin callback, CallNode* before) {
    CallNode* node = context_.newNode(callback, before);
    context_.addOperand(node, context_.newTemporary());
    return node;
}

// The temporaries of the node's operands are free again once it has them all.
int32_t Parser::closeNode(CallNode* node) {
    int32_t result = node->operands.at(0);
    context_.setCurrentTemporary(result);
    return result;
}

// Whether two names are equal with letter case ignored as DynArray::find ignores it: a-z
// folded to A-Z, nothing else.
bool sameNameNoCase(const char* a, const char* b) {
    auto fold = [](char c) {
        return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    };
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (*a != *b && fold(*a) != fold(*b)) return false;
    }
    return *a == *b;
}

// The first group of that name, as DynArray::find finds it, or -1.
int32_t findGroup(const DynArray<OperatorGroup>& groups, const char* name) {
    for (int32_t g = 0; g < groups.count(); ++g) {
        if (sameNameNoCase(groups.at(g).name.text(), name)) return g;
    }
    return -1;
}

// A null callback would end the pseudocode early, so a missing entry is a compile error.
Builtin Parser::conCallback() {
    if (!conFound_) {
        int32_t g = findGroup(registry_.groups, kConGroup);
        if (g < 0) throw CError(kUnknownFunction, kConGroup);
        conCallback_ = registry_.groups.at(g).callback;
        conFound_ = true;
    }
    return conCallback_;
}

Builtin Parser::formatCallback() {
    if (!formatFound_) {
        formatCallback_ = registry_.findFunction(kFormatFunction);
        if (formatCallback_ == nullptr) throw CError(kUnknownFunction, kFormatFunction);
        formatFound_ = true;
    }
    return formatCallback_;
}

bool Parser::isBracket(int32_t t, char bracket) const {
    const Token& at = token(t);
    return at.kind == kSignToken && at.end - at.start == 1 && context_.source[at.start] == bracket;
}

bool Parser::isAssignSign(int32_t t) const {
    const Token& at = token(t);
    const char* text = context_.source + at.start;
    return at.kind == kSignToken && text[0] == ':' && text[1] == '=';
}

// A template expression's storage is kept for the next parse unless it grew beyond this many
// tokens or characters, which only a template expression longer than any real one needs.
constexpr std::size_t kKeptSubtextTokens = 256;

void trimSubtexts(SignIndexStorage& storage) {
    for (std::unique_ptr<SubtextStorage>& level : storage.subtexts) {
        level->tokens.trim(kKeptSubtextTokens);
        if (level->text.capacity() > kKeptSubtextTokens) std::string().swap(level->text);
        SignIndexStorage& signs = level->signs;
        if (signs.words.capacity() > 4 * kKeptSubtextTokens + 2) {
            std::vector<int8_t>().swap(signs.bytes);
            std::vector<int32_t>().swap(signs.words);
            std::vector<uint64_t>().swap(signs.groups);
        }
    }
}

// Discards the context, and trims the storage of template expressions, however the parse ends.
class DiscardScope {
  public:
    DiscardScope(ParserContext& context, SignIndexStorage& storage)
        : context_(context), storage_(storage) {}
    ~DiscardScope() {
        context_.discardContext();
        if (!storage_.subtexts.empty()) trimSubtexts(storage_);  // most formulas have no templates
    }
    DiscardScope(const DiscardScope&) = delete;
    DiscardScope& operator=(const DiscardScope&) = delete;

  private:
    ParserContext& context_;
    SignIndexStorage& storage_;
};

}  // namespace

void parseAndGenerate(ParserContext& context, ExprSlot& slot, const Registry& registry,
                      SignIndexStorage& storage) {
    DiscardScope discard(context, storage);
    context.resetContext();
    SignIndex index(*context.tokens, context.source, registry, storage);
    Parser parser(context, registry, index, storage);
    int32_t result = parser.parseRange(0, context.tokens->count(), 0, context.finalNode());
    context.addOperand(context.finalNode(), result);
    if (registry.declaredNamesOnly()) checkDeclaredNames(context, registry);
    context.generate(slot);
}

}  // namespace tarvenix
