// Tokenizer: cuts a formula text into tokens with a table-driven state machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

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
    int32_t count() const { return count_; }
    // An index outside the list reads as the default token.
    const Token& at(int32_t i) const {
        static constexpr Token kOutside{};
        // One comparison tests both bounds: a negative index, taken unsigned, passes every count.
        return static_cast<uint32_t>(i) < static_cast<uint32_t>(count_) ? tokens_[i] : kOutside;
    }
    // The tokens in order, for a walk over the whole list without a bounds test per token.
    const Token* data() const { return tokens_.get(); }
    void clear() { count_ = 0; }
    void append(const Token& token) {
        Writer writer(*this);
        writer.append(token);
    }
    // Lets the storage go after a formula much longer than most.
    void trim(std::size_t keptTokens) {
        if (capacity_ > keptTokens) {
            tokens_.reset();
            capacity_ = 0;
            count_ = 0;
        }
    }

    // Appends token after token through a cursor of its own, which a loop keeps at hand; the
    // list counts them when the writer goes, however that happens.
    class Writer {
      public:
        explicit Writer(TokenList& list)
            : list_(list),
              next_(list.tokens_.get() + list.count_),
              end_(list.tokens_.get() + list.capacity_) {}
        ~Writer() { list_.count_ = static_cast<int32_t>(next_ - list_.tokens_.get()); }
        Writer(const Writer&) = delete;
        Writer& operator=(const Writer&) = delete;
        // Throws std::bad_alloc when the list cannot grow.
        void append(const Token& token) {
            if (next_ == end_) {
                next_ = list_.grow(next_);
                end_ = list_.tokens_.get() + list_.capacity_;
            }
            *next_++ = token;
        }

      private:
        TokenList& list_;
        Token* next_;
        Token* end_;
    };

  private:
    // Room for twice the tokens, the first next ones kept; returns where the next one goes.
    Token* grow(Token* next);

    std::unique_ptr<Token[]> tokens_;
    int32_t count_ = 0;
    std::size_t capacity_ = 0;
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

// The change of bracket depth after a sign token that opens with c.
constexpr int bracketStepOf(char c) {
    if (c == '(' || c == '[' || c == '{') return 1;
    if (c == ')' || c == ']' || c == '}') return -1;
    return 0;
}

// The change of bracket depth after token: +1 for a sign opening with "(", "[" or "{", -1 for
// one opening with ")", "]" or "}", else 0. findSign counts depth with it.
inline int bracketStep(const Token& token, const char* source) {
    return token.kind == kSignToken ? bracketStepOf(source[token.start]) : 0;
}

// The value of a number, hex, binary or quoted-text token.
void literalValue(const Token& token, const char* source, Datum& value);

}  // namespace tarvenix
