// Parser: operator ranges by priority, terms, calls, brackets and text templates, into call
// nodes and symbols, on a stack of its own so that nesting uses no machine stack.
#include "compiler/parser.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/compile_error.h"
#include "compiler/sign_index.h"
#include "compiler/tokenizer.h"
#include "values/messages.h"
#include "values/out_of_line.h"

namespace tarvenix {

namespace {

const char kConGroup[] = "*Con";
const char kFormatFunction[] = "format";

// The kinds of frame on the parse stack, each with the rule it follows and its steps. A frame
// whose step needs the value of a piece pushes a frame for the piece and waits in a step that
// takes the value; a piece that is a lone token gives its value at once, without a frame.
enum FrameKind : uint8_t {
    kRangeFrame,     // range := operand { sign-of-group operand }, tried from the loosest group
    kCallFrame,      // call := name "(" [ argument { "," argument } [ "," ] ] ")"
    kTemplateFrame,  // template := { piece | "[" expression [ "%" format ] "]" }
    kFormatFrame,    // expression "%" format, through the format function
    kSubtextFrame,   // a template expression over its own tokens: one level of nesting
};

enum RangeStep : uint8_t {
    kRangeStart,      // the range is new
    kRangeGroup,      // group is the next one to try: its signs are scanned from the first
    kRangeAfterLeft,  // the value of the operand before the sign at pos
    kRangeAfterLast,  // the value of the operand after the last sign
    kRangePassOn,     // the value of the one term that the range is
};

enum CallStep : uint8_t {
    kCallTarget,         // the first argument of the assignment called by its group's name
    kCallArgument,       // the next argument from seg on
    kCallAfterArgument,  // the value of the argument before the comma at pos
};
enum TemplateStep : uint8_t { kTemplatePiece, kTemplateAfterPiece };

ParseFrame rangeFrame(int32_t first, int32_t end, int32_t g, CallNode* before) {
    ParseFrame frame;
    frame.kind = kRangeFrame;
    frame.step = kRangeStart;
    frame.first = first;
    frame.end = end;
    frame.group = g;
    frame.before = before;
    return frame;
}

ParseFrame nodeFrame(FrameKind kind, CallNode* node) {
    ParseFrame frame;
    frame.kind = kind;
    frame.node = node;
    return frame;
}

class Parser {
  public:
    Parser(ParserContext& context, const Registry& registry, const SignIndex& index,
           ParserStorage& storage)
        : context_(context),
          registry_(registry),
          formulaIndex_(index),
          index_(&index),
          formulaTokens_(context.tokens),
          formulaSource_(context.source),
          storage_(storage),
          frames_(storage.frames) {
        frames_.clear();
        storage_.templateTexts.clear();
        storage_.beginParse(static_cast<std::size_t>(registry.codeTextCount()));
    }
    // However the parse ends, the context has the formula's tokens again and the stack is empty.
    ~Parser() {
        context_.tokens = formulaTokens_;
        context_.source = formulaSource_;
        frames_.clear();
        storage_.templateTexts.clear();
    }
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    // The operand number of the value of the range first..end-1.
    int32_t parse(int32_t first, int32_t end, CallNode* before);

  private:
    // Each resume runs the top frame until it is done, with its value in value_ (true), or
    // until it pushed a frame above itself or became a frame of another kind (false). A frame is
    // a reference into the stack, so nothing reads it after a push.
    bool resume(ParseFrame& frame);
    bool resumeRange(ParseFrame& range);
    bool scanGroup(ParseFrame& range);
    void takeLeft(ParseFrame& range, const OperatorGroup& group);
    // Inline, with operatorCode and openNode: they run at every sign and node of a formula.
    TARVENIX_ALWAYS_INLINE void afterSign(ParseFrame& range, const OperatorGroup& group);
    bool parseTerm(ParseFrame& range);
    bool openCall(ParseFrame& range);
    bool resumeCall(ParseFrame& call);
    bool finishCall(const ParseFrame& call);
    bool resumeTemplate(ParseFrame& piece);
    bool finishTemplate(const ParseFrame& piece);
    bool openPiece(const char* begin, const char* stop, CallNode* node);
    bool openSubtext(SubtextStorage& level, CallNode* before);
    bool resumeSubtext();
    bool resumeFormat(const ParseFrame& format);

    bool done(int32_t value) {
        value_ = value;
        return true;
    }
    bool push(const ParseFrame& frame) {
        frames_.push_back(frame);
        return false;
    }
    // The operand seg..stop-1 parsed from group g on for node: its value at once when it is a
    // lone token that is no template, else a frame for it.
    bool operand(int32_t seg, int32_t stop, int32_t g, CallNode* node) {
        if (loneTerm(seg, stop)) return parseToken(seg, node);
        return push(rangeFrame(seg, stop, g, node));
    }
    // The most common operand, a lone token with no sign of any group, which a range would take
    // to a term through every group: none would find anything in it.
    bool loneTerm(int32_t first, int32_t end) const {
        return end - first == 1 && !index_->candidate(first);
    }
    int32_t firstGroup(int32_t first, int32_t end, int32_t g) const {
        return SignIndex::nextGroup(index_->groupsIn(first, end), g);
    }
    // One more level of nesting, held by the frame until it is done.
    void enterLevel(ParseFrame& holder) {
        if (nesting_ >= kMaxNesting) throw CError(kNestedTooDeeply, nullptr);
        ++nesting_;
        ++holder.levels;
    }

    TARVENIX_OUT_OF_LINE void checkSign(const OperatorGroup& group, const CallNode* node,
                                        int32_t seg, int32_t pos, int32_t end) const;
    // The most common sign, between two terms of a binary group that chains, which checkSign
    // would let pass.
    static bool plainBinary(const OperatorGroup& group, int32_t seg, int32_t pos, int32_t end) {
        constexpr uint16_t kBoth = OperatorGroup::kBinary | OperatorGroup::kChainable;
        return seg < pos && pos < end - 1 && (group.flags & kBoth) == kBoth;
    }
    // Whether the group's sign is ":=", which makes the name before it a local (parseName).
    static bool assigns(const OperatorGroup& group, int sign) {
        const char* text = group.tokens[sign];
        return text[0] == ':' && text[1] == '=';
    }
    void checkTarget(int32_t seg, int32_t pos) const;
    int32_t parseTarget(int32_t seg, int32_t stop);
    TARVENIX_ALWAYS_INLINE int32_t operatorCode(const OperatorGroup& group, int32_t g, int sign);
    TARVENIX_OUT_OF_LINE void checkArguments(const HostFunctionRange& host,
                                             const ParseFrame& call) const;
    int32_t findComma(int32_t h, int32_t end) const;
    bool parseToken(int32_t t, CallNode* before);
    TARVENIX_OUT_OF_LINE bool parseLiteral(int32_t t, CallNode* before);
    TARVENIX_OUT_OF_LINE int32_t parseName(int32_t t, std::string_view name);
    TARVENIX_OUT_OF_LINE int32_t parseLocal(std::string_view name);
    TARVENIX_OUT_OF_LINE int32_t parseNumber(const Token& number);
    TARVENIX_OUT_OF_LINE bool parseText(int32_t t, CallNode* before);
    CError termError(int32_t first, int32_t end) const;
    // A message naming token t, or the canonical text of tokens first..end-1, with its piece.
    CError named(const char* format, int32_t t) const;
    CError namedRange(const char* format, int32_t first, int32_t end) const;
    TARVENIX_OUT_OF_LINE SubtextStorage& subtextLevel();

    TARVENIX_ALWAYS_INLINE CallNode* openNode(Builtin callback, CallNode* before);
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
    const SignIndex& formulaIndex_;
    const SignIndex* index_;  // of the tokens the context holds
    TokenList* formulaTokens_;
    const char* formulaSource_;
    SignLookup lookup_{context_, registry_};
    ParserStorage& storage_;
    std::vector<ParseFrame>& frames_;
    int32_t value_ = 0;     // the operand number of the frame done last
    int32_t nesting_ = 0;   // brackets, calls and template expressions open
    int32_t subtexts_ = 0;  // the template expressions being parsed, one inside the other
    // The callbacks of templates, found once a parse needs them.
    Builtin conCallback_ = nullptr;
    Builtin formatCallback_ = nullptr;
    bool conFound_ = false;
    bool formatFound_ = false;
};

int32_t Parser::parse(int32_t first, int32_t end, CallNode* before) {
    push(rangeFrame(first, end, 0, before));
    for (;;) {
        if (!resume(frames_.back())) continue;
        nesting_ -= frames_.back().levels;
        frames_.pop_back();
        if (frames_.empty()) return value_;
    }
}

bool Parser::resume(ParseFrame& frame) {
    switch (frame.kind) {
        case kRangeFrame:
            return resumeRange(frame);
        case kCallFrame:
            return resumeCall(frame);
        case kTemplateFrame:
            return resumeTemplate(frame);
        case kFormatFrame:
            return resumeFormat(frame);
        default:
            return resumeSubtext();
    }
}

// range := operand { sign-of-group operand }, tried from the loosest group on; a group without
// a sign in the range would find none, so it is not searched.
bool Parser::resumeRange(ParseFrame& range) {
    switch (range.step) {
        case kRangeStart:
            if (range.first >= range.end) throw named(kNotExpression, range.end - 1);
            if (loneTerm(range.first, range.end)) {
                range.step = kRangePassOn;
                return parseToken(range.first, range.before);
            }
            range.group = firstGroup(range.first, range.end, range.group);
            [[fallthrough]];
        case kRangeGroup:
            if (range.group >= registry_.groups.count()) return parseTerm(range);
            range.node = nullptr;
            range.seg = range.first;
            return scanGroup(range);
        case kRangeAfterLeft: {
            const OperatorGroup& group = registry_.groups.at(range.group);
            takeLeft(range, group);
            afterSign(range, group);
            return scanGroup(range);
        }
        case kRangeAfterLast:
            context_.addOperand(range.node, value_);
            return done(closeNode(range.node));
        default:  // kRangePassOn
            return done(value_);
    }
}

// group-call := [operand] sign operand { sign operand }, all signs of the group at depth 0,
// from seg on. The operands that are lone tokens are taken at once; the frame waits for any
// other. With no sign of the group in the range, the next group is tried.
bool Parser::scanGroup(ParseFrame& range) {
    const OperatorGroup& group = registry_.groups.at(range.group);
    for (;;) {
        int sign = -1;
        int32_t pos = index_->findGroupSign(range.seg, range.end, range.group, sign, lookup_);
        if (pos == range.end) {
            if (range.node == nullptr) {
                range.group = firstGroup(range.first, range.end, range.group + 1);
                range.step = kRangeGroup;
                return false;
            }
            range.step = kRangeAfterLast;
            if (!operand(range.seg, range.end, range.group + 1, range.node)) return false;
            context_.addOperand(range.node, value_);
            return done(closeNode(range.node));
        }
        if (!plainBinary(group, range.seg, pos, range.end)) {
            checkSign(group, range.node, range.seg, pos, range.end);
        }
        if (range.node == nullptr) range.node = openNode(group.callback, range.before);
        range.pos = pos;
        range.sign = static_cast<int8_t>(sign);
        if (range.seg < pos) {
            range.step = kRangeAfterLeft;
            if (!operand(range.seg, pos, range.group + 1, range.node)) return false;
            takeLeft(range, group);
        }
        afterSign(range, group);
    }
}

// The value of the operand before the sign at pos, which must be a name when the sign assigns:
// an error inside the operand is found first, as the operand is read before the sign.
void Parser::takeLeft(ParseFrame& range, const OperatorGroup& group) {
    if (assigns(group, range.sign)) checkTarget(range.seg, range.pos);
    context_.addOperand(range.node, value_);
}

// The sign's operator code follows the operand on its left; the next operand begins after it.
inline void Parser::afterSign(ParseFrame& range, const OperatorGroup& group) {
    if (group.tokenCount > 1) {
        context_.addOperand(range.node, operatorCode(group, range.group, range.sign));
    }
    range.seg = range.pos + 1;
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

// Only a name, which then is a local, takes a value: anything else before ":=" would have a
// calculation overwrite a literal, a constant, a temporary or the host's variable.
void Parser::checkTarget(int32_t seg, int32_t pos) const {
    int kind = token(seg).kind;
    bool name = pos - seg == 1 && (kind == kNameToken || kind == kQuotedNameToken);
    if (!name) throw namedRange(kNotAssignable, seg, pos);
}

// The target of the assignment called by name is a local, as a name before ":=" is.
int32_t Parser::parseTarget(int32_t seg, int32_t stop) {
    checkTarget(seg, stop);
    return parseLocal(writtenText(token(seg)));
}

// Named by the sign as registered, so "OR" and "or" share the symbol of the code. Signs of two
// groups may share a symbol too, whose value is then the code set last. The registry numbers the
// distinct texts of the signs once, so the parse finds a code's symbol by that number, without a
// look-up by name. Only this function sets the symbols of codes.
inline int32_t Parser::operatorCode(const OperatorGroup& group, int32_t g, int sign) {
    int32_t code = g * 100 + sign;
    int32_t text = registry_.codeTextOf(g, sign);
    if (text < 0) return context_.addOperatorCode(group.tokens[sign], code);  // no such sign
    CodeSymbol& known = storage_.codes[static_cast<std::size_t>(text)];
    if (known.parse != storage_.parses) {
        known.symbol = context_.appendOperatorCode(group.tokens[sign], code);
        known.parse = storage_.parses;
    } else if (known.code != code) {
        context_.setOperatorCode(known.symbol, code);
    }
    known.code = code;
    return known.symbol;
}

// term := call | "(" range ")" | name | literal | template. The range's frame becomes the
// term's: a bracket makes it the frame of the range inside, holding one level more.
bool Parser::parseTerm(ParseFrame& range) {
    int32_t first = range.first;
    int32_t end = range.end;
    int32_t n = end - first;
    int kind = token(first).kind;
    bool isName = kind == kNameToken || kind == kQuotedNameToken;
    if (n > 2 && isName && isBracket(first + 1, '(') && isBracket(end - 1, ')')) {
        return openCall(range);
    }
    if (n > 2 && isBracket(first, '(') && isBracket(end - 1, ')')) {
        enterLevel(range);
        range.first = first + 1;
        range.end = end - 1;
        range.group = 0;
        range.step = kRangeStart;
        return false;
    }
    if (n == 1) {
        range.step = kRangePassOn;
        return parseToken(first, range.before);
    }
    throw termError(first, end);
}

// call := name "(" [ argument { "," argument } [ "," ] ] ")", each argument a range from group 1:
// the comma there separates arguments.
bool Parser::openCall(ParseFrame& range) {
    Builtin callback = registry_.findFunction(writtenText(token(range.first)));
    if (callback == nullptr) throw named(kUnknownFunction, range.first);
    enterLevel(range);
    range.kind = kCallFrame;
    range.step = callback == registry_.assigningCallback() ? kCallTarget : kCallArgument;
    range.node = openNode(callback, range.before);
    range.seg = range.first + 2;
    range.end = range.end - 1;  // the closing bracket
    range.count = 0;
    return false;
}

bool Parser::resumeCall(ParseFrame& call) {
    if (call.step == kCallTarget) {
        call.pos = findComma(call.seg, call.end);
        call.step = kCallArgument;
        if (call.pos > call.seg) {  // an empty one fails as any empty argument does
            context_.addOperand(call.node, parseTarget(call.seg, call.pos));
            ++call.count;
            call.seg = call.pos + 1;
        }
    }
    for (;;) {
        if (call.step == kCallAfterArgument) {
            context_.addOperand(call.node, value_);
            call.seg = call.pos + 1;
            call.step = kCallArgument;
        }
        if (call.seg >= call.end) return finishCall(call);
        call.pos = findComma(call.seg, call.end);
        call.step = kCallAfterArgument;
        ++call.count;
        if (!operand(call.seg, call.pos, 1, call.node)) return false;
    }
}

bool Parser::finishCall(const ParseFrame& call) {
    if (const HostFunctionRange* host = registry_.hostFunction(call.node->callback)) {
        checkArguments(*host, call);
    }
    return done(closeNode(call.node));
}

// A host function says how many arguments it takes, where the built-ins check their own.
// The message names the whole call, its closing bracket included.
void Parser::checkArguments(const HostFunctionRange& host, const ParseFrame& call) const {
    bool tooMany = host.maxArgs >= 0 && call.count > host.maxArgs;
    if (call.count < host.minArgs || tooMany) {
        throw namedRange(kArgumentCount, call.first, call.end + 1);
    }
}

int32_t Parser::findComma(int32_t h, int32_t end) const {
    for (int32_t t = index_->firstFrom(h); t < end; t = index_->nextAfter(t)) {
        if (index_->commaAt(t)) return t;
    }
    return end;
}

// token := local | constant | input-variable | text | template | number
bool Parser::parseToken(int32_t t, CallNode* before) {
    const Token& only = token(t);
    bool isName = only.kind == kNameToken || only.kind == kQuotedNameToken;
    return isName ? done(parseName(t, writtenText(only))) : parseLiteral(t, before);
}

// The tokens but names, apart so that the most common operand, a name, needs no more here.
bool Parser::parseLiteral(int32_t t, CallNode* before) {
    const Token& only = token(t);
    switch (only.kind) {
        case kTextToken:
            return parseText(t, before);
        case kNumberToken:
        case kHexToken:
        case kBinaryToken:
            return done(parseNumber(only));
        default:
            throw termError(t, t + 1);
    }
}

// A text with "[" is a template: its pieces are joined by the *Con callback, in a frame that
// keeps the decoded text while its pieces are parsed.
bool Parser::parseText(int32_t t, CallNode* before) {
    String text = tokenTextAt(t);
    if (std::strchr(text.text(), '[') == nullptr) {
        return done(context_.addTextLiteral(text.text()));
    }
    // What fails inside a template's expressions is named in a copy: the formula's piece is the
    // template itself.
    if (subtexts_ == 0) {
        const Token& at = token(t);
        context_.templatePiece = {context_.source + at.start, at.end - at.start};
    }
    CallNode* node = openNode(conCallback(), before);
    storage_.templateTexts.push_back(text);
    ParseFrame frame = nodeFrame(kTemplateFrame, node);
    frame.step = kTemplatePiece;
    return push(frame);
}

// The formula's text stays as it is for the whole parse, where a template expression's copy is
// overwritten by the next piece of its level: only the formula's numbers are named in place.
int32_t Parser::parseNumber(const Token& number) {
    return context_.addNumber(writtenText(number), number, context_.source, subtexts_ == 0);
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

// Apart, so that the value it enters stays out of parseName.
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

// The template's text is the last of the texts kept: the templates inside its pieces are done,
// and their texts gone, before it goes on. seg is where its next piece begins; pos where the
// piece being parsed ends, -1 when it runs to the end of the text.
bool Parser::resumeTemplate(ParseFrame& piece) {
    const char* text = storage_.templateTexts.back().text();
    if (piece.step == kTemplateAfterPiece) {
        context_.addOperand(piece.node, value_);
        if (piece.pos < 0) return finishTemplate(piece);
        piece.seg = piece.pos + 1;
    }
    const char* p = text + piece.seg;
    if (*p == '\0') return finishTemplate(piece);
    const char* open = std::strchr(p, '[');
    if (open != p) {
        std::size_t length = open != nullptr ? static_cast<std::size_t>(open - p) : std::strlen(p);
        context_.addOperand(piece.node, context_.addTextLiteral(std::string_view(p, length)));
    }
    if (open == nullptr) return finishTemplate(piece);
    const char* close = std::strchr(open + 1, ']');
    // Empty brackets give the rest of the text, which starts with "]" and fails as a term.
    bool toEnd = close == nullptr || close == open + 1;
    const char* stop = toEnd ? open + 1 + std::strlen(open + 1) : close;
    piece.pos = close != nullptr ? static_cast<int32_t>(close - text) : -1;
    piece.step = kTemplateAfterPiece;
    return openPiece(open + 1, stop, piece.node);
}

bool Parser::finishTemplate(const ParseFrame& piece) {
    storage_.templateTexts.pop_back();
    return done(closeNode(piece.node));
}

// piece := expression | expression "%" format, the latter through the format function. The
// expression is copied into the storage of its level, where the format is then cut off.
bool Parser::openPiece(const char* begin, const char* stop, CallNode* node) {
    SubtextStorage& level = subtextLevel();
    level.text.assign(begin, stop);
    char* percent = std::strchr(level.text.data(), '%');
    if (percent == nullptr) return openSubtext(level, node);
    CallNode* format = openNode(formatCallback(), node);
    context_.addOperand(format, context_.addTextLiteral(percent));
    *percent = '\0';
    push(nodeFrame(kFormatFrame, format));
    return openSubtext(level, format);
}

bool Parser::resumeFormat(const ParseFrame& format) {
    context_.addOperand(format.node, value_);
    return done(closeNode(format.node));
}

// subtext := range over a template expression's own tokens, symbols shared with the formula.
// The context holds its tokens until the range is done.
bool Parser::openSubtext(SubtextStorage& level, CallNode* before) {
    ParseFrame subtext = nodeFrame(kSubtextFrame, nullptr);
    enterLevel(subtext);
    if (subtexts_ >= kMaxTemplateNesting) throw CError(kNestedTooDeeply, nullptr);
    ++subtexts_;
    context_.tokens = &level.tokens;
    context_.source = level.text.c_str();
    tokenize(level.tokens, level.text.c_str(), registry_);
    level.index.build(level.tokens, level.text.c_str(), registry_, level.signs);
    index_ = &level.index;
    push(subtext);
    return push(rangeFrame(0, level.tokens.count(), 0, before));
}

// The template expression one level out, or the formula, has the context again.
bool Parser::resumeSubtext() {
    --subtexts_;
    if (subtexts_ == 0) {
        context_.tokens = formulaTokens_;
        context_.source = formulaSource_;
        index_ = &formulaIndex_;
    } else {
        SubtextStorage& outer = *storage_.subtexts[static_cast<std::size_t>(subtexts_ - 1)];
        context_.tokens = &outer.tokens;
        context_.source = outer.text.c_str();
        index_ = &outer.index;
    }
    return done(value_);
}

// The storage of the next level of template expressions, kept with the formula's own from one
// parse to the next; a level is made when a parse first reaches it.
SubtextStorage& Parser::subtextLevel() {
    std::vector<std::unique_ptr<SubtextStorage>>& levels = storage_.subtexts;
    std::size_t k = static_cast<std::size_t>(subtexts_);
    if (k >= levels.size()) levels.push_back(std::make_unique<SubtextStorage>());
    return *levels[k];
}

inline CallNode* Parser::openNode(Builtin callback, CallNode* before) {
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

void trimSubtexts(ParserStorage& storage) {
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
    DiscardScope(ParserContext& context, ParserStorage& storage)
        : context_(context), storage_(storage) {}
    ~DiscardScope() {
        context_.discardContext();
        if (!storage_.subtexts.empty()) trimSubtexts(storage_);  // most formulas have no templates
    }
    DiscardScope(const DiscardScope&) = delete;
    DiscardScope& operator=(const DiscardScope&) = delete;

  private:
    ParserContext& context_;
    ParserStorage& storage_;
};

}  // namespace

void parseAndGenerate(ParserContext& context, ExprSlot& slot, const Registry& registry,
                      ParserStorage& storage) {
    DiscardScope discard(context, storage);
    context.resetContext();
    SignIndex index;
    index.build(*context.tokens, context.source, registry, storage);
    int32_t result = 0;
    {
        Parser parser(context, registry, index, storage);
        result = parser.parse(0, context.tokens->count(), context.finalNode());
    }
    context.addOperand(context.finalNode(), result);
    if (registry.declaredNamesOnly()) checkDeclaredNames(context, registry);
    context.generate(slot);
}

}  // namespace tarvenix
