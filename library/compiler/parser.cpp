// Parser: operator ranges by priority, terms, calls, brackets and text templates, into call
// nodes and symbols.
#include "compiler/parser.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "compiler/compile_error.h"
#include "compiler/tokenizer.h"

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
// term or an error needs stays out of them.
#if defined(_MSC_VER)
#define TARVENIX_OUT_OF_LINE __declspec(noinline)
#else
#define TARVENIX_OUT_OF_LINE __attribute__((noinline))
#endif

const char kConGroup[] = "*Con";
const char kFormatFunction[] = "format";

// The depth-0 signs of one token list, indexed once so that no range is searched twice. For
// every token it records which sign of each group findSign would report there, and it links
// the tokens that can be found (signs of a group and commas) at equal bracket depth. Searching
// from seg then walks only the candidates that findSign, started at seg, compares at depth 0:
// findSign's depth at token u counted from seg is exactly depth(u) - depth(seg).
class SignIndex {
  public:
    SignIndex(const TokenList& tokens, const char* source, const Registry& registry);
    SignIndex(const SignIndex&) = delete;  // it points into its own blocks
    SignIndex& operator=(const SignIndex&) = delete;

    // The first candidate at or after t at the depth of t; the token count when there is none.
    int32_t firstFrom(int32_t t) const { return candidate(t) ? t : next_[t]; }
    int32_t nextAfter(int32_t t) const { return next_[t]; }
    // The index within group g of the sign findSign meets first at token t, or -1.
    int signAt(int32_t t, int32_t g) const { return signs_[index(t, g)]; }
    bool commaAt(int32_t t) const { return (flags_[t] & kComma) != 0; }

  private:
    std::size_t index(int32_t t, int32_t g) const {
        return static_cast<std::size_t>(t) * static_cast<std::size_t>(groupCount_) +
               static_cast<std::size_t>(g);
    }
    static constexpr int8_t kComma = 1;
    static constexpr int8_t kCandidate = 2;
    bool candidate(int32_t t) const { return (flags_[t] & kCandidate) != 0; }
    void markSigns(const TokenList& tokens, const char* source, const Registry& registry);
    void linkLevels(const TokenList& tokens, const char* source);

    int32_t count_;
    int32_t groupCount_;
    // One block for the signs of every token and group, then one flag byte per token; and one
    // for the links, then the scratch of linkLevels: a compile allocates little.
    std::vector<int8_t> bytes_;
    std::vector<int32_t> words_;
    int8_t* signs_ = nullptr;
    int8_t* flags_ = nullptr;
    int32_t* next_ = nullptr;
};

SignIndex::SignIndex(const TokenList& tokens, const char* source, const Registry& registry)
    : count_(tokens.count()), groupCount_(registry.groups.count()) {
    std::size_t count = static_cast<std::size_t>(count_);
    std::size_t signCount = index(count_, 0);
    bytes_.assign(signCount + count, -1);
    signs_ = bytes_.data();
    flags_ = signs_ + signCount;
    std::fill(flags_, flags_ + count, int8_t{0});
    // next, then depth (count + 1) and latest (2 count + 1) for linkLevels
    words_.assign(4 * count + 2, count_);
    next_ = words_.data();
    markSigns(tokens, source, registry);
    linkLevels(tokens, source);
}

char foldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// A one-token findSign is findSign's own comparison, so the index cannot disagree with it; the
// first characters, folded at least as far as findSign folds them, spare most of those calls.
bool signMatches(const TokenList& tokens, const char* source, const char* sign, int32_t t,
                 bool ignoreCase) {
    char first = sign[0];
    if (first != '\0' && foldAscii(source[tokens.at(t).start]) != foldAscii(first)) return false;
    return findSign(tokens, source, sign, kSignToken, t, t + 1, ignoreCase) == t;
}

void SignIndex::markSigns(const TokenList& tokens, const char* source, const Registry& registry) {
    for (int32_t t = 0; t < count_; ++t) {
        if (tokens.at(t).kind != kSignToken) continue;
        for (int32_t g = 0; g < groupCount_; ++g) {
            const OperatorGroup& group = registry.groups.at(g);
            for (int d = 0; d < group.tokenCount && signs_[index(t, g)] < 0; ++d) {
                if (signMatches(tokens, source, group.tokens[d], t, true)) {
                    signs_[index(t, g)] = static_cast<int8_t>(d);
                    flags_[t] |= kCandidate;
                }
            }
        }
        if (signMatches(tokens, source, ",", t, false)) flags_[t] |= kComma | kCandidate;
    }
}

void SignIndex::linkLevels(const TokenList& tokens, const char* source) {
    // Depths before each token lie in -count..count; latest[d + count] is the nearest
    // candidate to the right at depth d.
    int32_t* depth = next_ + count_;
    int32_t* latest = depth + count_ + 1;
    depth[0] = 0;
    for (int32_t t = 0; t < count_; ++t) depth[t + 1] = depth[t] + bracketStep(tokens.at(t), source);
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
        : context_(context), registry_(registry), index_(&index) {}

    int32_t parseRange(int32_t first, int32_t end, int32_t g, CallNode* before);

  private:
    friend class SubtextScope;

    CallNode* parseGroup(int32_t first, int32_t end, int32_t g, CallNode* before);
    int32_t findGroupSign(int32_t seg, int32_t end, int32_t g, int& sign) const;
    TARVENIX_OUT_OF_LINE void checkSign(const OperatorGroup& group, const CallNode* node,
                                        int32_t seg, int32_t pos, int32_t end) const;
    TARVENIX_OUT_OF_LINE int32_t operatorCode(int32_t g, int sign);
    TARVENIX_OUT_OF_LINE int32_t parseTerm(int32_t first, int32_t end, CallNode* before);
    int32_t parseCall(int32_t first, int32_t end, CallNode* before);
    int32_t findComma(int32_t h, int32_t end) const;
    int32_t parseToken(int32_t t, CallNode* before);
    int32_t parseName(int32_t t, const String& name);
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
    bool isBracket(int32_t t, char bracket) const;
    bool isAssignSign(int32_t t) const;

    ParserContext& context_;
    const Registry& registry_;
    const SignIndex* index_;
    int32_t nesting_ = 0;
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
    for (int32_t i = g; i < registry_.groups.count(); ++i) {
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
            if (node != nullptr) context_.addOperand(node, parseRange(seg, end, g + 1, node));
            break;
        }
        checkSign(group, node, seg, pos, end);
        if (node == nullptr) node = openNode(group.callback, before);
        if (seg < pos) context_.addOperand(node, parseRange(seg, pos, g + 1, node));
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

// Named by the sign as registered, so "OR" and "or" share the symbol of the code.
int32_t Parser::operatorCode(int32_t g, int sign) {
    Datum code;
    code.setInteger(g * 100 + sign);
    code.setType(OperatorCode);
    return context_.addConstant(registry_.groups.at(g).tokens[sign], code, SymbolSpace::kSign);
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
    String name = tokenTextAt(first);
    Builtin callback = registry_.findFunction(name.text());
    if (callback == nullptr) throw CError(kUnknownFunction, name);
    NestingGuard level(nesting_);
    CallNode* node = openNode(callback, before);
    for (int32_t h = first + 2; h < end - 1;) {
        int32_t c = findComma(h, end - 1);
        context_.addOperand(node, parseRange(h, c, 1, node));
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
    String text = tokenTextAt(t);
    switch (only.kind) {
        case kNameToken:
        case kQuotedNameToken:
            return parseName(t, text);
        case kTextToken:
            if (std::strchr(text.text(), '[') != nullptr) return parseTemplate(text.text(), before);
            return context_.addTextLiteral(text);
        case kNumberToken:
        case kHexToken:
        case kBinaryToken: {
            Datum value;
            literalValue(only, context_.source, value);
            return context_.addConstant(text, value, SymbolSpace::kNumber);
        }
        default:
            throw termError(t, t + 1);
    }
}

// name := local (followed by ":=") | constant of the registry | input variable
int32_t Parser::parseName(int32_t t, const String& name) {
    if (isAssignSign(t + 1)) return context_.addConstant(name, Datum(), SymbolSpace::kName);
    const Datum* constant = registry_.findConstant(name.text());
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
            String piece;
            piece.copyFrom(p, open != nullptr ? static_cast<int32_t>(open - p) : -1);
            context_.addOperand(node, context_.addTextLiteral(piece));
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
    TokenList tokens(kTokenChunk);
    SubtextScope scope(*this, tokens, text);
    tokenize(tokens, text, registry_);
    SignIndex index(tokens, text, registry_);
    index_ = &index;
    return parseRange(0, tokens.count(), 0, before);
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
    return at.kind == kSignToken && std::strncmp(context_.source + at.start, ":=", 2) == 0;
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

void parseAndGenerate(ParserContext& context, ExprSlot& slot, const Registry& registry) {
    DiscardScope discard(context);
    context.resetContext();
    SignIndex index(*context.tokens, context.source, registry);
    Parser parser(context, registry, index);
    int32_t result = parser.parseRange(0, context.tokens->count(), 0, context.finalNode());
    context.addOperand(context.finalNode(), result);
    context.generate(slot);
}

}  // namespace tarvenix
