// Tokenizer: cuts a formula text into tokens with a table-driven state machine.
#include "compiler/tokenizer.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

#include "compiler/compile_error.h"
#include "values/messages.h"
#include "values/number_reader.h"
#include "values/out_of_line.h"

namespace tarvenix {

namespace {

// Token positions are 32-bit, and the class reader looks a few characters past a position.
constexpr std::size_t kMaxSourceLength = INT32_MAX - 8;

// The states after the token kinds; runs read in them are no tokens.
enum : int16_t { kBlockCommentState = 7, kLineCommentState = 8, kBlankState = 9 };

enum CharClass : int8_t {
    kLetter,          // a letter, "_" or a byte of 128 or more; not "E" or "e"
    kDigit,           //
    kHexPrefix,       // "0x"
    kBinaryPrefix,    // "0b"
    kPoint,           // "."
    kExponentLetter,  // "E" or "e"
    kPlusOrMinus,     // a sign that is "-" or begins with "+"; a "+" or "-" that is no sign
    kOtherSign,       // other signs, "..", "::", backslash pairs, other printable characters
    kCommentMark,     // "!"
    kCommentOpener,   // "!*"
    kCommentCloser,   // "*!"
    kNewline,         //
    kBlankChar,       // the space and the characters that are not printable
    kDoubleQuote,     //
    kSingleQuote,     //
    kEnd,             // at or past the end; nothing is read
    kClassCount
};

constexpr int kStateCount = kErrorState + 1;

// The next state by class read (rows) and current state (columns).
constexpr int16_t kNextState[kClassCount][kStateCount] = {
    // 0   1   2   3   4   5   6   7   8   9  10      current state
    {0, 10, 2, 10, 4, 5, 0, 7, 8, 0, 10},      // letter
    {0, 1, 2, 3, 4, 5, 1, 7, 8, 1, 10},        // digit
    {0, 10, 10, 10, 4, 5, 2, 7, 8, 2, 10},     // hex prefix
    {0, 10, 10, 10, 4, 5, 3, 7, 8, 3, 10},     // binary prefix
    {6, 1, 2, 3, 4, 5, 6, 7, 8, 6, 10},        // point
    {0, 1, 2, 10, 4, 5, 0, 7, 8, 0, 10},       // exponent letter
    {6, 6, 6, 6, 4, 5, 6, 7, 8, 6, 10},        // plus or minus
    {6, 6, 6, 6, 4, 5, 6, 7, 8, 6, 10},        // other sign
    {8, 8, 8, 8, 4, 5, 8, 7, 8, 8, 10},        // comment mark
    {7, 7, 7, 7, 4, 5, 7, 7, 8, 7, 10},        // comment opener
    {10, 10, 10, 10, 4, 5, 10, 9, 8, 10, 10},  // comment closer
    {9, 9, 9, 9, 4, 10, 9, 7, 9, 9, 10},       // newline
    {9, 9, 9, 9, 4, 5, 9, 7, 8, 9, 10},        // blank
    {4, 4, 4, 4, 9, 5, 4, 7, 8, 4, 10},        // double quote
    {5, 5, 5, 5, 4, 9, 5, 7, 8, 5, 10},        // single quote
    {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 10},        // end
};

struct Pair {
    char first, second;
    CharClass charClass;
};

// Read before the operator signs, so that "*!" is never the sign "*" followed by "!". The pairs
// of one first byte stand together.
constexpr Pair kPairs[] = {
    {'!', '*', kCommentOpener}, {'*', '!', kCommentCloser}, {'.', '.', kOtherSign},
    {':', ':', kOtherSign},     {'0', 'x', kHexPrefix},     {'0', 'b', kBinaryPrefix},
    {'\\', '"', kOtherSign},    {'\\', '\'', kOtherSign},   {'\\', '\\', kOtherSign},
};

struct Escape {
    char letter;  // after the backslash
    char standsFor;
};

// The characters that a backslash and one more character stand for in quoted text.
constexpr Escape kEscapes[] = {
    {'"', '"'},  {'\'', '\''}, {'\\', '\\'}, {'a', '\a'},
    {'b', '\b'}, {'n', '\n'},  {'t', '\t'},  {'v', '\v'},
};

// Bytes are tested as unsigned values: a char of 128 or more is negative on most platforms.
unsigned char byteAt(const char* text, std::ptrdiff_t i) {
    return static_cast<unsigned char>(text[i]);
}
constexpr bool isDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}
constexpr bool isAsciiLetter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr bool isLetterByte(unsigned char c) {
    return isAsciiLetter(c) || c == '_' || c >= 128;
}
constexpr bool isWordByte(unsigned char c) {
    return isLetterByte(c) || isDigit(c);
}
unsigned char foldCase(unsigned char c) {
    return foldSignByte(c);
}

// The class of one character, tested in this order.
constexpr CharClass singleClassOf(unsigned char c) {
    if (c == '\n') return kNewline;
    if (c == 'E' || c == 'e') return kExponentLetter;
    if (isLetterByte(c)) return kLetter;
    if (isDigit(c)) return kDigit;
    if (c <= ' ' || c == 127) return kBlankChar;
    if (c == '.') return kPoint;
    if (c == '"') return kDoubleQuote;
    if (c == '\'') return kSingleQuote;
    if (c == '!') return kCommentMark;
    if (c == '+' || c == '-') return kPlusOrMinus;
    return kOtherSign;
}

constexpr int kPairCount = static_cast<int>(sizeof kPairs / sizeof kPairs[0]);

// What the quick table gives where the byte alone does not tell the class: the first byte of
// a pair, which needs the byte after it, or of signs that must be tried.
constexpr CharClass kPairFirst = kClassCount;
constexpr CharClass kSignsFirst = static_cast<CharClass>(kClassCount + 1);

constexpr int kShapeCount = Registry::kSignsToTry + 1;

struct ByteTables {
    CharClass single[256];
    int8_t firstPair[256];  // the first pair beginning with the byte, or kPairCount
    char loneSecond[256];   // the second byte where the byte begins one pair only, else zero
    bool word[256];         // the byte may stand in a name or number: isWordByte
    int8_t quote[256];      // 1 for the two quotes, else 0
    // The class of a byte (rows) by the shape of the signs that begin with it: kEnd for the zero
    // that ends the text, else the class read at it when that class is one byte long.
    CharClass quick[256][kShapeCount];
    // As quick where the byte begins one pair only and its second byte does not follow.
    CharClass unpaired[256][kShapeCount];
};

// The class of a byte where no pair stands.
constexpr CharClass unpairedClassOf(const ByteTables& t, int shape, int c) {
    if (c == 0) return kEnd;  // no sign begins with the zero byte
    if (shape == Registry::kNoSign) return t.single[c];
    if (shape == Registry::kOneByteSign) return kOtherSign;
    if (shape == Registry::kOneBytePlusOrMinus) return kPlusOrMinus;
    return kSignsFirst;
}

constexpr ByteTables makeByteTables() {
    ByteTables t{};
    for (int c = 0; c < 256; ++c) t.single[c] = singleClassOf(static_cast<unsigned char>(c));
    for (int c = 0; c < 256; ++c) t.word[c] = isWordByte(static_cast<unsigned char>(c));
    for (int c = 0; c < 256; ++c) t.quote[c] = c == '"' || c == '\'' ? 1 : 0;
    for (int c = 0; c < 256; ++c) t.firstPair[c] = kPairCount;
    for (int i = kPairCount - 1; i >= 0; --i) {
        t.firstPair[static_cast<unsigned char>(kPairs[i].first)] = static_cast<int8_t>(i);
    }
    for (int c = 0; c < 256; ++c) {
        int i = t.firstPair[c];
        bool paired = i < kPairCount;
        bool lone = paired && (i + 1 == kPairCount || kPairs[i + 1].first != kPairs[i].first);
        t.loneSecond[c] = lone ? kPairs[i].second : '\0';
        for (int shape = 0; shape < kShapeCount; ++shape) {
            CharClass alone = unpairedClassOf(t, shape, c);
            t.quick[c][shape] = paired ? kPairFirst : alone;
            t.unpaired[c][shape] = lone ? alone : kPairFirst;
        }
    }
    return t;
}

// The pairs of one first byte must stand together for firstPair to find them all.
constexpr bool pairsGrouped() {
    for (int i = 0; i < kPairCount; ++i) {
        for (int j = i + 2; j < kPairCount; ++j) {
            if (kPairs[j].first == kPairs[i].first && kPairs[j - 1].first != kPairs[i].first) {
                return false;
            }
        }
    }
    return true;
}
static_assert(pairsGrouped());

constexpr ByteTables kBytes = makeByteTables();

// Stops at the end of either text: a zero byte never equals a prefix character.
bool startsWith(const char* text, const char* prefix, bool ignoreCase) {
    for (int32_t i = 0; prefix[i] != '\0'; ++i) {
        unsigned char a = byteAt(text, i), b = byteAt(prefix, i);
        if (ignoreCase ? foldCase(a) != foldCase(b) : a != b) return false;
    }
    return true;
}

struct Scanner {
    const char* text;  // ends at its first zero byte
    const Registry& registry;
};

// Word signs stand only as whole words: "or" is a sign in "a or b", not inside "xor".
bool isWholeWord(const Scanner& s, int32_t p, int32_t length) {
    if (p > 0 && isWordByte(byteAt(s.text, p - 1))) return false;
    return !isWordByte(byteAt(s.text, p + length));
}

// The first sign in table order that stands at p wins, not the longest: each group lists a sign
// before the signs it begins with. Only the signs that begin with the byte at p are tried, so
// their first bytes need no comparing.
const SignEntry* matchSign(const Scanner& s, int32_t p) {
    for (const SignEntry& sign : s.registry.signsStartingWith(foldCase(byteAt(s.text, p)))) {
        if (!beginsWithSign(s.text + p, sign)) continue;
        if (!sign.word || isWholeWord(s, p, sign.length)) return &sign;
    }
    return nullptr;
}

// False where no sign longer than one byte can stand at p, by the second bytes of those that
// begin with c: matchSign would then find the first sign of one byte, unless that is a word.
bool longSignMayStand(const char* text, const Registry& registry, int32_t p, unsigned char c) {
    uint64_t second = Registry::secondByteBit(byteAt(text, p + 1));
    return (registry.longSignSeconds(foldCase(c)) & second) != 0;
}

// The class of the pair that begins with the byte c at p, or kPairFirst when none stands there.
CharClass pairAt(const char* text, int32_t p, unsigned char c) {
    for (int i = kBytes.firstPair[c]; i < kPairCount && kPairs[i].first == text[p]; ++i) {
        if (text[p + 1] == kPairs[i].second) return kPairs[i].charClass;
    }
    return kPairFirst;
}

// A class read and the characters it took.
struct ClassRead {
    CharClass charClass;
    int32_t length;
};

// Reads the class at p where the byte c there begins a pair or signs that must be tried; out of
// the loop that reads the other bytes, which then keeps its state at hand.
TARVENIX_OUT_OF_LINE ClassRead readPairOrSign(const char* text, const Registry& registry, int32_t p,
                                              unsigned char c) {
    CharClass pair = pairAt(text, p, c);
    if (pair != kPairFirst) return {pair, 2};
    Registry::SignShape shape = registry.signShape(c);
    if (shape == Registry::kNoSign) return {kBytes.single[c], 1};
    if (shape == Registry::kOneByteSign) return {kOtherSign, 1};
    if (shape == Registry::kOneBytePlusOrMinus) return {kPlusOrMinus, 1};
    if (!longSignMayStand(text, registry, p, c)) {
        const SignEntry* sign = registry.firstOneByteSign(foldCase(c));
        if (sign == nullptr) return {kBytes.single[c], 1};
        if (!sign->word) return {sign->plusOrMinus ? kPlusOrMinus : kOtherSign, 1};
    }
    if (const SignEntry* sign = matchSign(Scanner{text, registry}, p)) {
        return {sign->plusOrMinus ? kPlusOrMinus : kOtherSign, sign->length};
    }
    return {kBytes.single[c], 1};
}

// A position of the loop that reads the classes: as wide as a pointer, so that indexing needs
// no widening; the text's length keeps it within 32 bits.
using Position = std::ptrdiff_t;

// Reads one class at p and moves p past its characters; pairs come before signs, signs before
// single characters. The text ends at its first zero byte, so the zero is its end.
CharClass readClass(const Scanner& s, Position& p) {
    unsigned char c = byteAt(s.text, p);
    CharClass quick = kBytes.quick[c][s.registry.signShape(c)];
    if (quick < kEnd) {
        ++p;
        return quick;
    }
    if (quick == kEnd) return kEnd;
    // The first byte of "*!" mostly stands before other bytes than "!".
    if (quick == kPairFirst && s.text[p + 1] != kBytes.loneSecond[c]) {
        quick = kBytes.unpaired[c][s.registry.signShape(c)];
        if (quick < kEnd) {
            ++p;
            return quick;
        }
    }
    ClassRead read = readPairOrSign(s.text, s.registry, static_cast<int32_t>(p), c);
    p += read.length;
    return read.charClass;
}

// A number whose last class was its exponent letter: only a digit, "+" or "-" may follow, and
// the run goes on as the number's.
constexpr int8_t kExponentState = kStateCount;

// One step of the machine: the next state, and whether the current state's run ends there.
struct Step {
    int8_t next;
    bool endsRun;
};

constexpr Step stepOf(int state, int c) {
    if (state == kExponentState) {
        bool goesOn = c == kDigit || c == kPlusOrMinus;
        return {static_cast<int8_t>(goesOn ? kNumberToken : kErrorState), !goesOn};
    }
    auto next = static_cast<int8_t>(kNextState[c][state]);
    if (state == kNumberToken && c == kExponentLetter) return {kExponentState, false};
    // A sign ends at every class, so that signs in a row are tokens of their own. Every run
    // ends at the end, the blanks' too, which are no token.
    return {next, next != state || state == kSignToken || c == kEnd};
}

struct StepTable {
    Step steps[kStateCount + 1][kClassCount];  // by current state (rows) and class read
};

constexpr StepTable makeStepTable() {
    StepTable t{};
    for (int state = 0; state <= kExponentState; ++state) {
        for (int c = 0; c < kClassCount; ++c) t.steps[state][c] = stepOf(state, c);
    }
    return t;
}

constexpr StepTable kSteps = makeStepTable();

struct Machine {
    int32_t state = kBlankState;
    int32_t start = 0;
};

// Inside a name, and among the digits of a number, each character would be read as a class that
// keeps the state, so such a run is read in one loop. A name's previous byte is a word byte, so
// no word sign can stand there; a pair "0x" or "0b" keeps a name a name, but ends a number.
Position skipRun(const Scanner& s, const Machine& m, Position p) {
    if (m.state == kNameToken) {
        while (kBytes.word[byteAt(s.text, p)] &&
               !s.registry.signCanStandInside(byteAt(s.text, p))) {
            ++p;
        }
    } else if (m.state == kNumberToken) {
        while (isDigit(byteAt(s.text, p)) && !s.registry.signCanStandInside(byteAt(s.text, p)) &&
               !(s.text[p] == '0' && (s.text[p + 1] == 'x' || s.text[p + 1] == 'b'))) {
            ++p;
        }
    }
    return p;
}

// Out of the loop that reads the classes, which then keeps its state at hand.
[[noreturn]] TARVENIX_OUT_OF_LINE void syntaxError(int16_t kind, int32_t start, int32_t end,
                                                   const char* text) {
    throw CError(kSyntaxError, tokenText(Token{kind, start, end}, text))
        .naming(text + start, end > start ? end - start : 0);
}

// Ends the run of the current state at here, as a token when the state is a token kind. The
// message of a failure shows the run: in the blank state that is the blanks read since the last
// token or comment.
void changeState(TokenList::Writer& tokens, const char* text, Machine& m, int32_t next,
                 Position at) {
    auto here = static_cast<int32_t>(at);
    int32_t start = m.start + kBytes.quote[byteAt(text, m.start)];
    auto kind = static_cast<int16_t>(m.state == kExponentState ? kNumberToken : m.state);
    if (kind <= kSignToken) tokens.append(Token{kind, start, here});
    if (next == kErrorState) syntaxError(kind, start, here, text);
    m.state = next;
    m.start = here;
}

void checkSourceLength(const char* text) {
    if (std::strlen(text) > kMaxSourceLength) throw CError(kSyntaxError, "");
}

// One character of "\xHH": letters past F still count, as (letter - A) mod 6 + 10; others are 0.
unsigned hexCharValue(unsigned char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'A' && c <= 'Z') return (c - 'A') % 6u + 10u;
    if (c >= 'a' && c <= 'z') return (c - 'a') % 6u + 10u;
    return 0;
}

// The byte of "\xHH" or "\DDD" at a, or -1 when none of the two stands there.
int numericEscape(const char* t, int32_t a, int32_t end) {
    if (a + 3 >= end) return -1;
    unsigned char c1 = byteAt(t, a + 1), c2 = byteAt(t, a + 2), c3 = byteAt(t, a + 3);
    if (c1 == 'x' || c1 == 'X') return static_cast<int>(hexCharValue(c2) * 16u + hexCharValue(c3));
    if (!isDigit(c1) || !isDigit(c2) || !isDigit(c3)) return -1;
    return ((c1 - '0') * 100 + (c2 - '0') * 10 + (c3 - '0')) % 256;
}

// Decodes the character or backslash sequence at a into out; returns the position after it.
int32_t decodeAt(const char* t, int32_t a, int32_t end, char& out) {
    out = t[a];
    if (t[a] != '\\') return a + 1;
    for (const Escape& escape : kEscapes) {
        if (a + 1 >= end || t[a + 1] != escape.letter) continue;
        out = escape.standsFor;
        return a + 2;
    }
    int byte = numericEscape(t, a, end);
    if (byte < 0) return a + 1;
    // A zero byte would end the text: the sequence's last character stands in for it.
    out = byte == 0 ? t[a + 3] : static_cast<char>(static_cast<unsigned char>(byte));
    return a + 4;
}

bool isWordSign(const Token& token, const char* source) {
    return token.kind == kSignToken && isAsciiLetter(byteAt(source, token.start));
}

// Hex and binary numbers do not count: the canonical text serves messages, not reading back.
bool isWordKind(const Token& token) {
    return token.kind == kNameToken || token.kind == kNumberToken || token.kind == kTextToken ||
           token.kind == kQuotedNameToken;
}

bool blankNeeded(const Token& a, const Token& b, const char* source) {
    if (isWordSign(a, source) || isWordSign(b, source)) return true;
    return isWordKind(a) && isWordKind(b);
}

void appendCanonical(std::string& text, const Token& token, const char* source) {
    const char* quote = token.kind == kTextToken ? "\"" : token.kind == kQuotedNameToken ? "'" : "";
    text += quote;
    if (token.end > token.start) {
        text.append(source + token.start, static_cast<std::size_t>(token.end - token.start));
    }
    text += quote;
}

// The value of a run of decimal digits, when it is at most INT32_MAX (a literal carries no
// sign: "-" is an operator).
bool decimalValue(const char* from, const char* to, int32_t& value) {
    int64_t sum = 0;
    for (; from < to; ++from) {
        sum = sum * 10 + (*from - '0');
        if (sum > INT32_MAX) return false;
    }
    value = static_cast<int32_t>(sum);
    return true;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int binaryDigit(char c) {
    return c == '0' || c == '1' ? c - '0' : -1;
}

// Shifts in the digits after the two-character prefix, skipping other characters; the bits
// shifted out at the top are lost.
int32_t shiftedValue(const Token& token, const char* source, unsigned bits, int (*digit)(char)) {
    uint32_t value = 0;
    for (int32_t i = token.start + 2; i < token.end; ++i) {
        int d = digit(source[i]);
        if (d >= 0) value = (value << bits) | static_cast<uint32_t>(d);
    }
    return static_cast<int32_t>(value);
}

// The real literals read from a copy on the stack: longer than any a formula writes by hand.
constexpr std::size_t kLocalNumberLength = 128;

void numberValue(const Token& token, const char* source, Datum& value) {
    const char* from = source + token.start;
    const char* to = source + token.end;
    auto isRealMark = [](char c) { return c == '.' || c == 'e' || c == 'E'; };
    // A whole number too large for an integer is read as the real it writes, as other formula
    // libraries read it, rather than as the low bits of it.
    int32_t whole = 0;
    if (std::find_if(from, to, isRealMark) == to && decimalValue(from, to, whole)) {
        value.setInteger(whole);
        return;
    }
    // The token's characters are read from a copy with its own end: a real literal is short,
    // and the copy on the stack spares an allocation at every compile.
    char local[kLocalNumberLength];
    std::size_t length = static_cast<std::size_t>(to - from);
    if (length >= sizeof local) return value.setReal(readReal(tokenText(token, source).text()));
    std::memcpy(local, from, length);
    local[length] = '\0';
    value.setReal(readReal(local));
}

// Most formulas' tokens fit in the first room, which the compile keeps.
constexpr std::size_t kFirstTokenRoom = 64;

}  // namespace

Token* TokenList::grow(Token* next) {
    std::size_t count = static_cast<std::size_t>(next - tokens_.get());
    std::size_t capacity = std::max(kFirstTokenRoom, 2 * capacity_);
    std::unique_ptr<Token[]> grown = std::make_unique<Token[]>(capacity);
    std::copy(tokens_.get(), next, grown.get());
    tokens_ = std::move(grown);
    capacity_ = capacity;
    return tokens_.get() + count;
}

void tokenize(TokenList& tokens, const char* source, const Registry& registry) {
    tokens.clear();
    Scanner s{source != nullptr ? source : "", registry};
    checkSourceLength(s.text);
    TokenList::Writer writer(tokens);
    Machine m;
    for (Position p = 0;;) {
        Position here = p;
        CharClass c = readClass(s, p);
        Step step = kSteps.steps[m.state][c];
        if (!step.endsRun) {
            // The digits after a number's point or exponent are a run as well.
            m.state = step.next;
            if (m.state == kNumberToken) p = skipRun(s, m, p);
            continue;
        }
        changeState(writer, s.text, m, step.next, here);
        if (c == kEnd) return;
        p = skipRun(s, m, p);
    }
}

String tokenText(const Token& token, const char* source) {
    String text;
    int32_t length = token.end - token.start;
    if (source == nullptr || token.start < 0 || length <= 0) return text;
    const char* from = source + token.start;
    text.allocate(length);
    char* out = text.data();
    if (token.kind != kTextToken) {
        std::memcpy(out, from, static_cast<std::size_t>(length));
        out[length] = '\0';
        return text;
    }
    int32_t n = 0;
    for (int32_t a = 0; a < length; ++n) a = decodeAt(from, a, length, out[n]);
    out[n] = '\0';
    return text;
}

String tokenTextAt(const TokenList& tokens, const char* source, int32_t index) {
    return tokenText(tokens.at(index), source);
}

String canonicalText(const TokenList& tokens, const char* source, int32_t first, int32_t end) {
    // Indexes outside the list read as default tokens, which add nothing.
    first = std::max(first, 0);
    end = std::min(end, tokens.count());
    std::string text;
    for (int32_t i = first; i < end; ++i) {
        appendCanonical(text, tokens.at(i), source);
        if (i + 1 < end && blankNeeded(tokens.at(i), tokens.at(i + 1), source)) text += ' ';
    }
    String result;
    result.copyFrom(text.c_str(), -1);
    return result;
}

int32_t findSign(const TokenList& tokens, const char* source, const char* sign, int kind,
                 int32_t first, int32_t end, bool ignoreCase) {
    // Only tokens of the list are searched: a default token would compare the source's start.
    int32_t last = std::min(end, tokens.count());
    int32_t depth = 0;
    for (int32_t i = std::max(first, 0); i < last; ++i) {
        const Token& token = tokens.at(i);
        bool kindMatches = kind == kAnyKind || token.kind == kind;
        bool signMatches = startsWith(source + token.start, sign, ignoreCase);
        if (depth == 0 && kindMatches && signMatches) return i;
        depth += bracketStep(token, source);
    }
    return end;
}

void literalValue(const Token& token, const char* source, Datum& value) {
    if (token.kind == kNumberToken) return numberValue(token, source, value);
    if (token.kind == kHexToken) return value.setInteger(shiftedValue(token, source, 4, hexDigit));
    if (token.kind == kBinaryToken) {
        return value.setInteger(shiftedValue(token, source, 1, binaryDigit));
    }
    if (token.kind == kTextToken) return value.setTextCopy(tokenText(token, source).text());
    value.clear();  // names and quoted names are resolved by the parser, not read as literals
}

}  // namespace tarvenix
