// Tokenizer: cuts a formula text into tokens with a table-driven state machine.
#include "compiler/tokenizer.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <string>

#include "compiler/compile_error.h"
#include "values/number_reader.h"

namespace tarvenix {

namespace {

constexpr char kSyntaxError[] = "Syntax error in token '%s'";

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
    {  0, 10,  2, 10,  4,  5,  0,  7,  8,  0, 10},  // letter
    {  0,  1,  2,  3,  4,  5,  1,  7,  8,  1, 10},  // digit
    {  0, 10, 10, 10,  4,  5,  2,  7,  8,  2, 10},  // hex prefix
    {  0, 10, 10, 10,  4,  5,  3,  7,  8,  3, 10},  // binary prefix
    {  6,  1,  2,  3,  4,  5,  6,  7,  8,  6, 10},  // point
    {  0,  1,  2, 10,  4,  5,  0,  7,  8,  0, 10},  // exponent letter
    {  6,  6,  6,  6,  4,  5,  6,  7,  8,  6, 10},  // plus or minus
    {  6,  6,  6,  6,  4,  5,  6,  7,  8,  6, 10},  // other sign
    {  8,  8,  8,  8,  4,  5,  8,  7,  8,  8, 10},  // comment mark
    {  7,  7,  7,  7,  4,  5,  7,  7,  8,  7, 10},  // comment opener
    { 10, 10, 10, 10,  4,  5, 10,  9,  8, 10, 10},  // comment closer
    {  9,  9,  9,  9,  4, 10,  9,  7,  9,  9, 10},  // newline
    {  9,  9,  9,  9,  4,  5,  9,  7,  8,  9, 10},  // blank
    {  4,  4,  4,  4,  9,  5,  4,  7,  8,  4, 10},  // double quote
    {  5,  5,  5,  5,  4,  9,  5,  7,  8,  5, 10},  // single quote
    {  9,  9,  9,  9,  9,  9,  9,  9,  9,  9, 10},  // end
};

struct Pair {
    char first, second;
    CharClass charClass;
};

// Read before the operator signs, so that "*!" is never the sign "*" followed by "!".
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
    {'"', '"'}, {'\'', '\''}, {'\\', '\\'}, {'a', '\a'},
    {'b', '\b'}, {'n', '\n'},  {'t', '\t'},  {'v', '\v'},
};

// Bytes are tested as unsigned values: a char of 128 or more is negative on most platforms.
unsigned char byteAt(const char* text, int32_t i) { return static_cast<unsigned char>(text[i]); }
constexpr bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
constexpr bool isAsciiLetter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr bool isLetterByte(unsigned char c) { return isAsciiLetter(c) || c == '_' || c >= 128; }
bool isWordByte(unsigned char c) { return isLetterByte(c) || isDigit(c); }
unsigned char foldCase(unsigned char c) { return foldSignByte(c); }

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

struct ByteTables {
    CharClass single[256];
    bool pairStart[256];  // the byte is the first of some pair
};

constexpr ByteTables makeByteTables() {
    ByteTables t{};
    for (int c = 0; c < 256; ++c) t.single[c] = singleClassOf(static_cast<unsigned char>(c));
    for (const Pair& pair : kPairs) t.pairStart[static_cast<unsigned char>(pair.first)] = true;
    return t;
}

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
    const char* text;
    int32_t length;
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
        if (sign.length > 1 && !startsWith(s.text + p + 1, sign.text + 1, true)) continue;
        if (!sign.word || isWholeWord(s, p, sign.length)) return &sign;
    }
    return nullptr;
}

// Reads one class at p and moves p past its characters; pairs come before signs, signs before
// single characters.
CharClass readClass(const Scanner& s, int32_t& p) {
    if (p >= s.length) return kEnd;
    unsigned char c = byteAt(s.text, p);
    if (kBytes.pairStart[c]) {
        for (const Pair& pair : kPairs) {
            if (s.text[p] != pair.first || s.text[p + 1] != pair.second) continue;
            p += 2;
            return pair.charClass;
        }
    }
    if (const SignEntry* sign = matchSign(s, p)) {
        p += sign->length;
        return sign->plusOrMinus ? kPlusOrMinus : kOtherSign;
    }
    ++p;
    return kBytes.single[c];
}

struct Machine {
    int16_t state = kBlankState;
    int32_t start = 0;
    bool exponent = false;  // the last class was an "E" or "e" inside a number
};

// Inside a name, and among the digits of a number, each character would be read as a class that
// keeps the state, so such a run is read in one loop. A name's previous byte is a word byte, so
// no word sign can stand there; a pair "0x" or "0b" keeps a name a name, but ends a number.
int32_t skipRun(const Scanner& s, const Machine& m, int32_t p) {
    if (m.state == kNameToken) {
        while (p < s.length && isWordByte(byteAt(s.text, p)) &&
               !s.registry.signCanStandInside(byteAt(s.text, p))) {
            ++p;
        }
    } else if (m.state == kNumberToken && !m.exponent) {
        while (p < s.length && isDigit(byteAt(s.text, p)) &&
               !s.registry.signCanStandInside(byteAt(s.text, p)) &&
               !(s.text[p] == '0' && (s.text[p + 1] == 'x' || s.text[p + 1] == 'b'))) {
            ++p;
        }
    }
    return p;
}

int16_t nextState(const Machine& m, CharClass c) {
    // After the exponent letter of a number only a digit, "+" or "-" may follow.
    if (m.exponent) return (c == kDigit || c == kPlusOrMinus) ? kNumberToken : kErrorState;
    return kNextState[c][m.state];
}

// Ends the run of the current state at here, as a token when the state is a token kind. The
// message of a failure shows the run: in the blank state that is the blanks read since the last
// token or comment.
void changeState(TokenList& tokens, const char* text, Machine& m, int16_t next, int32_t here) {
    if (text[m.start] == '"' || text[m.start] == '\'') ++m.start;
    Token token{m.state, m.start, here};
    if (m.state <= kSignToken) tokens.append(token);
    if (next == kErrorState) throw CError(kSyntaxError, tokenText(token, text));
    m.state = next;
    m.start = here;
}

int32_t sourceLength(const char* text) {
    std::size_t length = std::strlen(text);
    if (length > kMaxSourceLength) throw CError(kSyntaxError, "");
    return static_cast<int32_t>(length);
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

int32_t decimalValue(const char* from, const char* to) {
    uint32_t value = 0;  // unsigned, so that digits beyond 32 bits wrap instead of overflowing
    for (; from < to; ++from) value = value * 10u + static_cast<uint32_t>(*from - '0');
    return static_cast<int32_t>(value);
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int binaryDigit(char c) { return c == '0' || c == '1' ? c - '0' : -1; }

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

void numberValue(const Token& token, const char* source, Datum& value) {
    const char* from = source + token.start;
    const char* to = source + token.end;
    auto isRealMark = [](char c) { return c == '.' || c == 'e' || c == 'E'; };
    if (std::find_if(from, to, isRealMark) == to) {
        value.setInteger(decimalValue(from, to));
        return;
    }
    value.setReal(readReal(tokenText(token, source).text()));
}

}  // namespace

void tokenize(TokenList& tokens, const char* source, const Registry& registry) {
    tokens.clear();
    Scanner s{source != nullptr ? source : "", 0, registry};
    s.length = sourceLength(s.text);
    Machine m;
    for (int32_t p = 0;;) {
        p = skipRun(s, m, p);
        int32_t here = p;
        CharClass c = readClass(s, p);
        int16_t next = nextState(m, c);
        bool exponent = c == kExponentLetter && m.state == kNumberToken;
        // A sign ends at every class, so that signs in a row are tokens of their own.
        if (next != m.state || m.state == kSignToken) changeState(tokens, s.text, m, next, here);
        if (c == kEnd) return;
        m.exponent = exponent;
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
