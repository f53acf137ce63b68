// Tokenizer: cuts a formula text into tokens with a table-driven state machine.
#pragma once

#include <cstdint>
#include <vector>

#include "compiler/registry.h"
#include "values/datum.h"
#include "values/shared_string.h"

namespace tarvenix {

// Token kinds are the states in which the tokenizer read them.
enum TokenKind : int16_t {
    kNameToken = 0,
    kNumberToken = 1,
    kHexToken = 2,
    kBinaryToken = 3,
    kTextToken = 4,        // double quotes
    kQuotedNameToken = 5,  // single quotes
    kSignToken = 6,
    kErrorState = 10,
};

struct Token {
    int16_t kind = kErrorState;  // the default token reads as an empty text
    int32_t start = 0;           // after the opening quote of quoted tokens
    int32_t end = 0;             // at the closing quote of quoted tokens
};

// The tokens of one text. Plain storage, not a DynArray: the compile keeps one list for the
// engine's life, and its storage is not the host's to see in the memory report.
class TokenList {
public:
    int32_t count() const { return static_cast<int32_t>(tokens_.size()); }
    // An index outside the list reads as the default token.
    const Token& at(int32_t i) const {
        static constexpr Token kOutside{};
        // One comparison tests both bounds: a negative index, taken unsigned, passes every count.
        std::size_t k = static_cast<uint32_t>(i);
        return k < tokens_.size() ? tokens_[k] : kOutside;
    }
    // The tokens in order, for a walk over the whole list without a bounds test per token.
    const Token* data() const { return tokens_.data(); }
    void clear() { tokens_.clear(); }
    void append(const Token& token) { tokens_.push_back(token); }
    // Lets the storage go after a formula much longer than most.
    void trim(std::size_t keptTokens) {
        if (tokens_.capacity() > keptTokens) std::vector<Token>().swap(tokens_);
    }

private:
    std::vector<Token> tokens_;
};

constexpr int kAnyKind = -1;

// Fills tokens from source (the list is emptied first); throws CError
// "Syntax error in token '%s'".
void tokenize(TokenList& tokens, const char* source, const Registry& registry);

// The token's text: backslash sequences decoded for quoted text, copied as written otherwise.
String tokenText(const Token& token, const char* source);

// tokenText of the token at index of the list; an index outside reads as the default token,
// whose text is empty.
String tokenTextAt(const TokenList& tokens, const char* source, int32_t index);

// The canonical text of tokens first..end-1, for messages.
String canonicalText(const TokenList& tokens, const char* source, int32_t first, int32_t end);

// The index of the first token of first..end-1 outside brackets whose source begins with sign
// (and whose kind is kind, unless kAnyKind), or end. Indexes outside the list are not searched.
int32_t findSign(const TokenList& tokens, const char* source, const char* sign, int kind,
                 int32_t first, int32_t end, bool ignoreCase);

// The change of bracket depth after token: +1 for a sign opening with "(", "[" or "{", -1 for
// one opening with ")", "]" or "}", else 0. findSign counts depth with it.
inline int bracketStep(const Token& token, const char* source) {
    if (token.kind != kSignToken) return 0;
    char c = source[token.start];
    if (c == '(' || c == '[' || c == '{') return 1;
    if (c == ')' || c == ']' || c == '}') return -1;
    return 0;
}

// The value of a number, hex, binary or quoted-text token.
void literalValue(const Token& token, const char* source, Datum& value);

}  // namespace tarvenix
