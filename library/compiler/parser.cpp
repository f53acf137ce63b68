// Parser: operator ranges by priority, terms, calls, brackets and text templates, into call
// nodes and symbols.
#include "compiler/parser.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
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

// The frames of parseRange recur once per operator group at every level of nesting; what only a
// term or an error needs stays out of them (TARVENIX_OUT_OF_LINE).

const char kConGroup[] = "*Con";
const char kFormatFunction[] = "format";

// The depth-0 signs of one token list, indexed once so that no range is searched twice. For
// every token it records which sign of each group findSign would report there, and it links
// the tokens that can be found (signs of a group and commas) at equal bracket depth. Searching
// from seg then walks only the candidates that findSign, started at seg, compares at depth 0:
// findSign's depth at token u counted from seg is exactly depth(u) - depth(seg).
class SignIndex {
  public:
    SignIndex(const TokenList& tokens, const char* source, const Registry& registry,
              SignIndexStorage& storage);
    SignIndex(const SignIndex&) = delete;  // it points into its storage
    SignIndex& operator=(const SignIndex&) = delete;

    // The first candidate at or after t at the depth of t; the token count when there is none.
    int32_t firstFrom(int32_t t) const { return candidate(t) ? t : next_[t]; }
    int32_t nextAfter(int32_t t) const { return next_[t]; }
    // The index within group g of the sign findSign meets first at token t, or -1.
    int signAt(int32_t t, int32_t g) const { return signs_[index(t, g)]; }
    bool commaAt(int32_t t) const { return (flags_[t] & kComma) != 0; }
    // Whether the token has a sign of some group or is a comma.
    bool candidate(int32_t t) const { return (flags_[t] & kCandidate) != 0; }
    // Bit g set when some token of first..end-1 at the depth of first has a sign of group g;
    // every bit set for a group past the width of the mask, which is then always tried.
    uint64_t groupsIn(int32_t first, int32_t end) const {
        uint64_t mask = beyondMask_;
        for (int32_t t = firstFrom(first); t < end; t = nextAfter(t)) mask |= groups_[t];
        return mask;
    }

  private:
    std::size_t index(int32_t t, int32_t g) const {
        return static_cast<std::size_t>(t) * static_cast<std::size_t>(groupCount_) +
               static_cast<std::size_t>(g);
    }
    static constexpr int8_t kComma = 1;
    static constexpr int8_t kCandidate = 2;
    void markSigns(const TokenList& tokens, const char* source, const Registry& registry);
    void markSign(int32_t t, const SignEntry& sign);
    void linkLevels(const TokenList& tokens, const char* source);

    int32_t count_;
    int32_t groupCount_;
    // One block for the signs of every token and group, then one flag byte per token; and one
    // for the links, then the scratch of linkLevels: a compile allocates little.
    int8_t* signs_ = nullptr;
    int8_t* flags_ = nullptr;
    int32_t* next_ = nullptr;
    uint64_t* groups_ = nullptr;  // by token, the groups with a sign there
    uint64_t beyondMask_ = 0;
};

constexpr int32_t kMaskWidth = 64;

uint64_t groupBit(int32_t g) { return g < kMaskWidth ? uint64_t{1} << g : 0; }

// The first group from g on whose bit is set; past the mask's width every group counts.
int32_t nextGroup(uint64_t present, int32_t g) {
    if (g >= kMaskWidth) return g;
    uint64_t from = present >> g;
    return from == 0 ? kMaskWidth : g + std::countr_zero(from);
}

SignIndex::SignIndex(const TokenList& tokens, const char* source, const Registry& registry,
                     SignIndexStorage& storage)
    : count_(tokens.count()), groupCount_(registry.groups.count()) {
    // Only what is read is set: the flags and signs of every token (the signs in one pass, which
    // costs less than one per sign token), the groups of the sign tokens (no other token is a
    // candidate), and linkLevels writes the words it reads.
    std::size_t count = static_cast<std::size_t>(count_);
    std::size_t signCount = index(count_, 0);
    if (storage.bytes.size() < signCount + count) storage.bytes.resize(signCount + count);
    signs_ = storage.bytes.data();
    flags_ = signs_ + signCount;
    if (count > 0) {
        std::memset(signs_, 0xFF, signCount);  // every sign -1
        std::memset(flags_, 0, count);
    }
    // next, then depth (count + 1) and latest (2 count + 1) for linkLevels
    if (storage.words.size() < 4 * count + 2) storage.words.resize(4 * count + 2);
    next_ = storage.words.data();
    if (storage.groups.size() < count) storage.groups.resize(count);
    groups_ = storage.groups.data();
    if (groupCount_ > kMaskWidth) beyondMask_ = ~uint64_t{0};
    markSigns(tokens, source, registry);
    linkLevels(tokens, source);
}

// The comparison of findSign with letter case ignored: the text begins with the sign, which
// may reach past the token's own end.
bool beginsWithSign(const char* text, const SignEntry& sign) {
    for (int32_t i = 0; i < sign.length; ++i) {
        unsigned char a = static_cast<unsigned char>(text[i]);
        unsigned char b = static_cast<unsigned char>(sign.text[i]);
        if (foldSignByte(a) != foldSignByte(b)) return false;
    }
    return true;
}

// Of the group's signs the first in its table that the source at the token begins with counts,
// as findSign would find it. So only the signs beginning with the token's first byte, and the
// empty signs, can count.
void SignIndex::markSigns(const TokenList& tokens, const char* source, const Registry& registry) {
    for (int32_t t = 0; t < count_; ++t) {
        const Token& token = tokens.data()[t];
        if (token.kind != kSignToken) continue;
        const char* text = source + token.start;
        groups_[t] = 0;
        unsigned char first = foldSignByte(static_cast<unsigned char>(text[0]));
        for (const SignEntry& sign : registry.signsStartingWith(first)) {
            if (beginsWithSign(text, sign)) markSign(t, sign);
        }
        for (const SignEntry& sign : registry.emptySigns()) markSign(t, sign);
        if (text[0] == ',') flags_[t] |= kComma | kCandidate;
    }
}

void SignIndex::markSign(int32_t t, const SignEntry& sign) {
    int8_t& known = signs_[index(t, sign.group)];
    if (known < 0 || sign.index < known) known = static_cast<int8_t>(sign.index);
    flags_[t] |= kCandidate;
    groups_[t] |= groupBit(sign.group);
}

void SignIndex::linkLevels(const TokenList& tokens, const char* source) {
    // Depths before each token lie in -count..count; latest[d + count] is the nearest
    // candidate to the right at depth d.
    int32_t* depth = next_ + count_;
    int32_t* latest = depth + count_ + 1;
    std::fill(latest, latest + 2 * count_ + 1, count_);
    depth[0] = 0;
    const Token* token = tokens.data();
    for (int32_t t = 0; t < count_; ++t) depth[t + 1] = depth[t] + bracketStep(token[t], source);
    for (int32_t t = count_ - 1; t >= 0; --t) {
        int32_t& nearest = latest[static_cast<std::size_t>(depth[t] + count_)];
        next_[t] = nearest;
        if (candidate(t)) nearest = t;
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
    Parser(ParserContext& context, const Registry& registry, const SignIndex& index)
        : context_(context), registry_(registry), index_(&index) {
        std::memset(codeSymbols_, 0xFF, sizeof codeSymbols_);  // every entry -1
    }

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
    int32_t findGroupSign(int32_t seg, int32_t end, int32_t g, int& sign) const;
    TARVENIX_OUT_OF_LINE void checkSign(const OperatorGroup& group, const CallNode* node,
                                        int32_t seg, int32_t pos, int32_t end) const;
    TARVENIX_OUT_OF_LINE int32_t operatorCode(int32_t g, int sign);
    TARVENIX_OUT_OF_LINE int32_t parseTerm(int32_t first, int32_t end, CallNode* before);
    int32_t parseCall(int32_t first, int32_t end, CallNode* before);
    int32_t findComma(int32_t h, int32_t end) const;
    int32_t parseToken(int32_t t, CallNode* before);
    // Out of line, so that the values and texts they hold stay out of the frames that recur.
    TARVENIX_OUT_OF_LINE int32_t parseName(int32_t t, std::string_view name);
    TARVENIX_OUT_OF_LINE int32_t parseNumber(const Token& number);
    TARVENIX_OUT_OF_LINE int32_t parseText(int32_t t, CallNode* before);
    CError termError(int32_t first, int32_t end) const;
    int32_t parseTemplate(const char* text, CallNode* before);
    int32_t parsePiece(const char* begin, const char* stop, CallNode* node);
    int32_t parseSubtext(const char* text, CallNode* before);

    CallNode* openNode(Builtin callback, CallNode* before);
    int32_t closeNode(CallNode* node);
    Builtin conCallback() const;
    Builtin formatCallback() const;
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
    int32_t nesting_ = 0;
    // The symbol of each group's signs once the parse has one, for the first groups.
    static constexpr int32_t kCodeGroups = 16;
    int32_t codeSymbols_[kCodeGroups][OperatorGroup::kMaxTokens];
};

// Gives the context a template expression's tokens for the life of the scope; the formula's
// token list, source and index come back on every path, exceptions included.
class SubtextScope {
  public:
    SubtextScope(Parser& parser, TokenList& tokens, const char* text)
        : parser_(parser),
          tokens_(parser.context_.tokens),
          source_(parser.context_.source),
          index_(parser.index_) {
        parser.context_.tokens = &tokens;
        parser.context_.source = text;
    }
    ~SubtextScope() {
        parser_.context_.tokens = tokens_;
        parser_.context_.source = source_;
        parser_.index_ = index_;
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
    if (first >= end) throw CError(kNotExpression, tokenTextAt(end - 1));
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
        int32_t pos = findGroupSign(seg, end, g, sign);
        if (pos == end) {
            if (node != nullptr) {
                context_.addOperand(node, loneTerm(seg, end) ? parseToken(seg, node)
                                                             : parseRange(seg, end, g + 1, node));
            }
            break;
        }
        checkSign(group, node, seg, pos, end);
        if (node == nullptr) node = openNode(group.callback, before);
        if (seg < pos) {
            context_.addOperand(node, loneTerm(seg, pos) ? parseToken(seg, node)
                                                         : parseRange(seg, pos, g + 1, node));
        }
        if (group.tokenCount > 1) context_.addOperand(node, operatorCode(g, sign));
        seg = pos + 1;
    }
    return node;
}

// Of two signs at one token the one listed first counts: "<=" before "<".
int32_t Parser::findGroupSign(int32_t seg, int32_t end, int32_t g, int& sign) const {
    for (int32_t t = index_->firstFrom(seg); t < end; t = index_->nextAfter(t)) {
        sign = index_->signAt(t, g);
        if (sign >= 0) return t;
    }
    return end;
}

void Parser::checkSign(const OperatorGroup& group, const CallNode* node, int32_t seg, int32_t pos,
                       int32_t end) const {
    if (node == nullptr && pos == seg && !group.unary()) throw CError(kNotUnary, tokenTextAt(pos));
    if ((node != nullptr || pos > seg) && !group.binary()) {
        throw CError(kNotBinary, tokenTextAt(pos));
    }
    if (node != nullptr) {
        if (node->operands.count() >= 2 && !group.chainable()) {
            throw CError(kNotChainable, tokenTextAt(pos));
        }
        if (pos <= seg) {
            throw CError(kTermsBetween,
                         canonicalText(*context_.tokens, context_.source, pos - 1, pos + 1));
        }
    }
    if (pos >= end - 1) throw CError(kTermExpected, tokenTextAt(pos));
}

// Named by the sign as registered, so "OR" and "or" share the symbol of the code. Signs of two
// groups may share a symbol too, whose value is then the code set last: a known symbol is
// given its code again.
int32_t Parser::operatorCode(int32_t g, int sign) {
    int32_t code = g * 100 + sign;
    const char* text = registry_.groups.at(g).tokens[sign];
    if (g >= kCodeGroups) return context_.addOperatorCode(text, code);
    int32_t& known = codeSymbols_[g][sign];
    if (known >= 0) return context_.setOperatorCode(known, code);
    known = context_.addOperatorCode(text, code);
    return known;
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
    if (callback == nullptr) throw CError(kUnknownFunction, tokenTextAt(first));
    NestingGuard level(nesting_);
    CallNode* node = openNode(callback, before);
    for (int32_t h = first + 2; h < end - 1;) {
        int32_t c = findComma(h, end - 1);
        context_.addOperand(node, loneTerm(h, c) ? parseToken(h, node) : parseRange(h, c, 1, node));
        h = c + 1;
    }
    return closeNode(node);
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
    switch (only.kind) {
        case kNameToken:
        case kQuotedNameToken:
            return parseName(t, writtenText(only));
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
    if (std::strchr(text.text(), '[') != nullptr) return parseTemplate(text.text(), before);
    return context_.addTextLiteral(text.text());
}

int32_t Parser::parseNumber(const Token& number) {
    Datum value;
    literalValue(number, context_.source, value);
    return context_.addConstant(writtenText(number), value, SymbolSpace::kNumber);
}

// name := local (followed by ":=") | constant of the registry | input variable
int32_t Parser::parseName(int32_t t, std::string_view name) {
    if (isAssignSign(t + 1)) return context_.addConstant(name, Datum(), SymbolSpace::kName);
    const Datum* constant = registry_.findConstant(name);
    if (constant != nullptr) return context_.addConstant(name, *constant, SymbolSpace::kName);
    return context_.addName(name);
}

// The first rule that fits names what is wrong with the term.
CError Parser::termError(int32_t first, int32_t end) const {
    String text = canonicalText(*context_.tokens, context_.source, first, end);
    bool opens = isBracket(first, '(');
    bool closes = isBracket(end - 1, ')');
    if (end - first > 2 && isBracket(first + 1, '(') && closes) return CError(kIncorrectName, text);
    if (opens && !closes) return CError(kMissingClose, text);
    if (opens) return CError(kUnknownTerm, text);
    if (closes) return CError(kMissingOpen, text);
    return CError(kUnknownTerm, text);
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

// piece := expression | expression "%" format, the latter through the format function
int32_t Parser::parsePiece(const char* begin, const char* stop, CallNode* node) {
    String expression;
    expression.copyFrom(begin, static_cast<int32_t>(stop - begin));
    const char* percent = std::strchr(expression.text(), '%');
    if (percent == nullptr) return parseSubtext(expression.text(), node);
    CallNode* format = openNode(formatCallback(), node);
    context_.addOperand(format, context_.addTextLiteral(percent));
    String value;
    value.copyFrom(expression.text(), static_cast<int32_t>(percent - expression.text()));
    context_.addOperand(format, parseSubtext(value.text(), format));
    return closeNode(format);
}

// subtext := range over a template expression's own tokens, symbols shared with the formula
int32_t Parser::parseSubtext(const char* text, CallNode* before) {
    NestingGuard level(nesting_);
    // On the heap: this frame recurs once per template level.
    struct Subtext {
        TokenList tokens;
        SignIndexStorage storage;
    };
    auto sub = std::make_unique<Subtext>();
    SubtextScope scope(*this, sub->tokens, text);
    tokenize(sub->tokens, text, registry_);
    SignIndex index(sub->tokens, text, registry_, sub->storage);
    index_ = &index;
    return parseRange(0, sub->tokens.count(), 0, before);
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

// A null callback would end the pseudocode early, so a missing entry is a compile error.
Builtin Parser::conCallback() const {
    int32_t g = registry_.groups.find(kConGroup);
    if (g < 0) throw CError(kUnknownFunction, kConGroup);
    return registry_.groups.at(g).callback;
}

Builtin Parser::formatCallback() const {
    Builtin callback = registry_.findFunction(kFormatFunction);
    if (callback == nullptr) throw CError(kUnknownFunction, kFormatFunction);
    return callback;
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

// Discards the context however the parse ends.
class DiscardScope {
  public:
    explicit DiscardScope(ParserContext& context) : context_(context) {}
    ~DiscardScope() { context_.discardContext(); }
    DiscardScope(const DiscardScope&) = delete;
    DiscardScope& operator=(const DiscardScope&) = delete;

  private:
    ParserContext& context_;
};

}  // namespace

void parseAndGenerate(ParserContext& context, ExprSlot& slot, const Registry& registry,
                      SignIndexStorage& storage) {
    DiscardScope discard(context);
    context.resetContext();
    SignIndex index(*context.tokens, context.source, registry, storage);
    Parser parser(context, registry, index);
    int32_t result = parser.parseRange(0, context.tokens->count(), 0, context.finalNode());
    context.addOperand(context.finalNode(), result);
    context.generate(slot);
}

}  // namespace tarvenix
