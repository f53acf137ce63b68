// Tokenizer: token kinds and texts, syntax errors, backslash sequences, canonical text, the sign
// search and literal values.
#include "compiler/tokenizer.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>

#include "compiler/compile_error.h"
#include "compiler/registry.h"

namespace {

using namespace tarvenix;

// One letter per kind: N name, # number, H hex, B binary, T text, Q quoted name, S sign.
char kindLetter(int16_t kind) {
    // The letters stand in the order of the kind numbers, with S at kSignToken. A kind outside
    // that range becomes "?", so a wrong token shows in the comparison instead of reading beyond
    // the array.
    const char letters[] = "N#HBTQS";
    return kind >= 0 && kind <= kSignToken ? letters[kind] : '?';
}

// The tokens as "N(a) S(+) #(1)", each with its tokenText.
std::string describe(const TokenList& tokens, const char* source) {
    std::string text;
    for (int32_t i = 0; i < tokens.count(); ++i) {
        if (i > 0) text += ' ';
        text += kindLetter(tokens.at(i).kind);
        text += '(';
        // The text goes through tokenText, so text tokens appear with their backslash sequences
        // decoded and other kinds as they were written.
        text += tokenText(tokens.at(i), source).text();
        text += ')';
    }
    return text;
}

// The tokens of source described, or the message of the syntax error.
std::string cutWith(const Registry& registry, TokenList& tokens, const char* source) {
    // A syntax error leaves tokenize as a CError. Turning it into a string lets one table hold
    // both token lists and messages.
    try {
        tokenize(tokens, source, registry);
    } catch (const CError& error) {
        return std::string("error: ") + error.message().text();
    }
    return describe(tokens, source);
}

class TokenizerTest : public ::testing::Test {
  protected:
    std::string cut(const std::string& source) { return cutWith(registry, tokens, source.c_str()); }

    Registry registry{Registry::WithBuiltins{}};
    TokenList tokens;
};

// The expected string is whatever the test using the row compares: tokens here, canonical text or
// a described value in later tests.
struct CutCase {
    const char* source;
    const char* expected;  // tokens, or "error: " and the message
};

TEST_F(TokenizerTest, CutsEachKindOfToken) {
    // Some rows turn on what is not there: "=<" is no sign, so it falls into two, and "XOR" is a
    // plain name. The pairs 0x and 0b start a number only outside a name, so "a0x1" stays whole.
    // In a hexadecimal number "e" is a digit and no exponent, so "0x1e+5" ends before the plus. In
    // a quoted name a backslash keeps the next quote from closing it but stays in the text.
    const CutCase cases[] = {
        {"", ""},
        {" \t\r\n \x01\x7f", ""},
        {"! only a line comment", ""},
        {"!* a block *! !* and one left open", ""},
        {"a != b", "N(a)"},
        {"1 ! c\n2", "#(1) #(2)"},
        {"x!*c\n*!y", "N(x) N(y)"},
        {"!**!1", "#(1)"},
        {"2*x+1", "#(2) S(*) N(x) S(+) #(1)"},
        {"x<=y", "N(x) S(<=) N(y)"},
        {"x=<y", "N(x) S(=) S(<) N(y)"},
        {"a<>b>=c", "N(a) S(<>) N(b) S(>=) N(c)"},
        {"a:=1", "N(a) S(:=) #(1)"},
        {"a::b", "N(a) S(::) N(b)"},
        {"((a))", "S(() S(() N(a) S()) S())"},
        {"a+-b", "N(a) S(+) S(-) N(b)"},
        {"-1", "S(-) #(1)"},
        {"a;b # c", "N(a) S(;) N(b) S(#) N(c)"},
        {".5", "S(.) #(5)"},
        {"1..2", "#(1) S(..) #(2)"},
        {"a.b", "N(a) S(.) N(b)"},
        {"1 OR 0", "#(1) S(OR) #(0)"},
        {"1 XOR 0", "#(1) N(XOR) #(0)"},
        {"(a)OR(b)", "S(() N(a) S()) S(OR) S(() N(b) S())"},
        {"not a And b", "S(not) N(a) S(And) N(b)"},
        {"order or_x nota or2", "N(order) N(or_x) N(nota) N(or2)"},
        {"\xE9or or\xE9", "N(\xE9or) N(or\xE9)"},
        {"_e1 E e \xC3\xA9t\xC3\xA9", "N(_e1) N(E) N(e) N(\xC3\xA9t\xC3\xA9)"},
        {"a0x1 b0b", "N(a0x1) N(b0b)"},
        {"1e5 1E+5 2.5e-3 1.2.3 5. 1e+", "#(1e5) #(1E+5) #(2.5e-3) #(1.2.3) #(5.) #(1e+)"},
        {"0x1F 0xZZ.e 0x0B1", "H(0x1F) H(0xZZ.e) H(0x0B1)"},
        {"0x1e+5", "H(0x1e) S(+) #(5)"},
        {"0b1012 0b 0b1.1", "B(0b1012) B(0b) B(0b1.1)"},
        {"\"a\\\"b\" 'c'", "T(a\"b) Q(c)"},
        {"'a\\'b'", "Q(a\\'b)"},
        {"\"two\nlines 'x'\"", "T(two\nlines 'x')"},
        {"\"\"\"b\"", "T() T(b)"},
        {"a\"b\"c", "N(a) T(b) N(c)"},
        {"\"open to the end", "T(open to the end)"},
        {"'open to the end", "Q(open to the end)"},
        {"'my value'", "Q(my value)"},
        {"\\\" \\ x", "S(\\\") S(\\) N(x)"},
    };
    for (const CutCase& c : cases) EXPECT_EQ(cut(c.source), c.expected) << c.source;
}

// The digits after a point or an exponent belong to the number until a class that ends it:
// a pair, a sign that may stand inside numbers, a letter, a blank.
TEST(TokenizerNumbers, DigitsAfterAPointOrExponentEndWhereAClassEndsTheNumber) {
    Registry registry{Registry::WithBuiltins{}};
    // Making the digit 7 a sign shows at which digits the sign search runs. In "1.2572" it ends
    // the number after 1.25, and in "1.5e17" after the exponent's first digit. The pair rows work
    // alike: in "1.50x1" the scan stops at 0x, so the message names 1.5 and not 1.50.
    registry.registerGroup("*Digit", "7;", nullptr, 0, 1, 0);
    TokenList tokens;
    const CutCase cases[] = {
        {"2.50662820463", "#(2.50662820463)"},
        {"1.25e-30+x", "#(1.25e-30) S(+) N(x)"},
        {"1.2.3.4", "#(1.2.3.4)"},
        {"1.2572", "#(1.25) S(7) #(2)"},
        {"1.5e17", "#(1.5e1) S(7)"},
        {"0.5..1.5", "#(0.5) S(..) #(1.5)"},
        {"1.50x1", "error: Syntax error in token '1.5'"},
        {"1.50b1", "error: Syntax error in token '1.5'"},
        {"1.05", "#(1.05)"},
        {"1.5 2.5", "#(1.5) #(2.5)"},
        {"1.5!c\n2.5", "#(1.5) #(2.5)"},
        {"1.5\"t\"", "#(1.5) T(t)"},
        {"1.5e+12)", "#(1.5e+12) S())"},
        {"1.5x", "error: Syntax error in token '1.5'"},
        {"1.5e", "error: Syntax error in token '1.5e'"},
    };
    for (const CutCase& c : cases) {
        EXPECT_EQ(cutWith(registry, tokens, c.source), c.expected) << c.source;
    }
}

TEST_F(TokenizerTest, NamesTheTokenBeingReadWhenAClassCannotFollow) {
    // The message quotes the run read so far, without the character that cannot follow. In "10x"
    // the 0 already belongs to the pair 0x, so only "1" is quoted, while in "0X1F" the capital X
    // forms no pair and the 0 has been read.
    const CutCase cases[] = {
        {"12a", "error: Syntax error in token '12'"},
        {"1 + 2x", "error: Syntax error in token '2'"},
        {"10x", "error: Syntax error in token '1'"},
        {"1e", "error: Syntax error in token '1e'"},
        {"1e x", "error: Syntax error in token '1e'"},
        {"1ee", "error: Syntax error in token '1e'"},
        {"1e*2", "error: Syntax error in token '1e'"},
        {"0X1F", "error: Syntax error in token '0'"},
        {"0x0b1", "error: Syntax error in token '0x'"},
        {"0b1a", "error: Syntax error in token '0b1'"},
        {"0b10e", "error: Syntax error in token '0b10'"},
        {"0b10x", "error: Syntax error in token '0b1'"},
        {"'a b\nc'", "error: Syntax error in token 'a b'"},
        {"*!", "error: Syntax error in token ''"},
        {"a*!", "error: Syntax error in token 'a'"},
        {"a+*!", "error: Syntax error in token '+'"},
        {"\"x\"*!", "error: Syntax error in token ''"},
        // In the blank state the run is what was read since the last token or comment.
        {"a  *!", "error: Syntax error in token '  '"},
        {"!*c*!*!", "error: Syntax error in token '*!'"},
    };
    for (const CutCase& c : cases) EXPECT_EQ(cut(c.source), c.expected) << c.source;
}

TEST_F(TokenizerTest, QuotedTokensSpanTheTextBetweenTheQuotes) {
    // The opening quote is at 0, a and b at 1 and 2, the closing quote at 3, the single quote at 5
    // and c at 6. Start is the first character inside the quotes and end the one after the last.
    const char* source = "\"ab\" 'c";
    tokenize(tokens, source, registry);
    ASSERT_EQ(tokens.count(), 2);
    EXPECT_EQ(tokens.at(0).kind, kTextToken);
    EXPECT_EQ(tokens.at(0).start, 1);
    EXPECT_EQ(tokens.at(0).end, 3);
    EXPECT_EQ(tokens.at(1).kind, kQuotedNameToken);
    EXPECT_EQ(tokens.at(1).start, 6);
    EXPECT_EQ(tokens.at(1).end, 7) << "a missing quote ends at the end of the source";
}

TEST_F(TokenizerTest, RetokenizingEmptiesTheListFirst) {
    tokenize(tokens, "a+b", registry);
    // The list still holds three tokens from "a+b", so a cut that only appended would give four.
    tokenize(tokens, "c", registry);
    EXPECT_EQ(describe(tokens, "c"), "N(c)");
    // A null source counts as an empty one: the old token goes and nothing is thrown.
    tokenize(tokens, nullptr, registry);
    EXPECT_EQ(tokens.count(), 0);
}

TEST_F(TokenizerTest, TokensOfLongTextsKeepTheirPlacesAsTheListGrows) {
    // Counts of terms around the sizes where the list's storage grows.
    const int32_t counts[] = {31, 32, 33, 64, 65, 200, 3000, 2};
    for (int32_t n : counts) {
        std::string source = "x1";
        // The terms alternate between three characters and one, so an offset that was lost or
        // shifted while the storage grew cannot match by chance. For n = 3 the source is
        // "x1+y22*z", which has 2 * 3 - 1 = 5 tokens.
        for (int32_t i = 1; i < n; ++i) source += i % 2 ? "+y22" : "*z";
        tokenize(tokens, source.c_str(), registry);
        ASSERT_EQ(tokens.count(), 2 * n - 1) << n;
        // There are no blanks in the source, so each token starts where the last one ended, and a
        // running sum gives the expected offsets.
        int32_t at = 0;
        for (int32_t t = 0; t < tokens.count(); ++t) {
            const Token& token = tokens.at(t);
            // Token 0 is "x1", odd tokens are signs of one character, and an even token t is term
            // t / 2: token 2 is "y22" with length 3, token 4 is "z" with length 1.
            int32_t length = t == 0 ? 2 : t % 2 ? 1 : (t / 2) % 2 ? 3 : 1;
            ASSERT_EQ(token.kind, t % 2 ? kSignToken : kNameToken) << n << " " << t;
            ASSERT_EQ(token.start, at) << n << " " << t;
            ASSERT_EQ(token.end, at + length) << n << " " << t;
            at += length;
        }
        EXPECT_EQ(tokens.at(tokens.count()).kind, kErrorState) << "past the end reads as default";
    }
}

TEST_F(TokenizerTest, EveryByteAloneIsReadWithoutFailing) {
    // Byte 0 is left out because it ends the source. Control characters and blanks give no token,
    // and bytes from 128 on have to be read as names, so that letters outside ASCII work in any
    // byte encoding.
    for (int b = 1; b < 256; ++b) {
        const char source[] = {static_cast<char>(b), '\0'};
        ASSERT_NO_THROW(tokenize(tokens, source, registry)) << b;
        ASSERT_LE(tokens.count(), 1) << b;
        if (b >= 128) {
            ASSERT_EQ(tokens.count(), 1) << b;
            EXPECT_EQ(tokens.at(0).kind, kNameToken) << b;
        }
    }
}

TEST(TokenizerSigns, TheSignsComeFromTheGroupTable) {
    Registry registry;  // no groups: only single characters are signs
    TokenList tokens;
    // Without a table "<=" falls apart and "or" is a name, yet "1e+5" stays one number: the sign
    // of an exponent comes from the number's own rules and not from the sign table.
    const CutCase bare[] = {
        {"a<=b", "N(a) S(<) S(=) N(b)"},
        {"a or b", "N(a) N(or) N(b)"},
        {"1e+5-2", "#(1e+5) S(-) #(2)"},
    };
    for (const CutCase& c : bare) {
        tokenize(tokens, c.source, registry);
        EXPECT_EQ(describe(tokens, c.source), c.expected) << c.source;
    }
    // The first sign in table order wins, not the longest.
    registry.registerGroup("*Cmp", "<=>;<;<=;", nullptr, 0, 1, 0);
    // At "b<=c" the sign "<=>" does not fit, then "<" does, and the search ends before it reaches
    // "<=". A longer sign therefore has to be listed before its own beginning.
    tokenize(tokens, "a<=>b<=c", registry);
    EXPECT_EQ(describe(tokens, "a<=>b<=c"), "N(a) S(<=>) N(b) S(<) S(=) N(c)");
}

TEST(TokenizerSigns, SignsThatAreNoWordsStandInsideNamesAndNumbers) {
    Registry registry;
    registry.registerGroup("*Digits", "1;_x;0b;", nullptr, 0, 1, 0);
    registry.registerGroup("*Word", "ab;", nullptr, 0, 1, 0);
    TokenList tokens;
    const CutCase cases[] = {
        {"x1y", "N(x) S(1) N(y)"},     {"212", "#(2) S(1) #(2)"},
        {"a_xb", "N(a) S(_x) N(b)"},   {"cab ab", "N(cab) S(ab)"},
        {"a0b2 0b", "N(a0b2) B(0b)"},  {"20b", "error: Syntax error in token '2'"},
        {"name2name", "N(name2name)"},
    };
    for (const CutCase& c : cases) {
        EXPECT_EQ(cutWith(registry, tokens, c.source), c.expected) << c.source;
    }
}

TEST(TokenizerSigns, ASignAddedToAGroupIsReadFromThenOn) {
    Registry registry;
    registry.registerGroup("*Cmp", "<;", nullptr, 0, 1, 0);
    TokenList tokens;
    // A character that no group lists still becomes a sign of its own, which is how "~" is cut
    // before "~~" exists.
    tokenize(tokens, "a<b~c", registry);
    EXPECT_EQ(describe(tokens, "a<b~c"), "N(a) S(<) N(b) S(~) N(c)");
    registry.registerGroup("*Cmp", "~~;", nullptr, 0, 1, 0);
    // The second registration under the same name extends the group, and the next tokenize already
    // reads "~~". What is worked out from the signs must therefore not outlive a change of the
    // registry.
    tokenize(tokens, "a~~b~c", registry);
    EXPECT_EQ(describe(tokens, "a~~b~c"), "N(a) S(~~) N(b) S(~) N(c)");
}

struct ShapeCase {
    const char* signs;  // the only group's signs, each ending with ";"
    const char* source;
    const char* expected;
};

// A byte can begin no sign, a one-byte sign that always stands, or signs that must be tried;
// each shape meets pairs, quotes, exponents, words and blanks here.
TEST(TokenizerSigns, EveryShapeOfSignsCutsAsTheTableReads) {
    const ShapeCase cases[] = {
        {"x;", "axb x X b1x x1", "N(axb) S(x) S(X) N(b1x) N(x1)"},
        {"=;=>;", "a=>b==c", "N(a) S(=) S(>) N(b) S(=) S(=) N(c)"},
        {"=>;=;", "a=>b==c", "N(a) S(=>) N(b) S(=) S(=) N(c)"},
        {"*;", "a**b !*c*!d", "N(a) S(*) S(*) N(b) N(d)"},
        {"*;", "a*!b", "error: Syntax error in token 'a'"},
        {"0;", "10 0x1 a0b 0b1 00", "#(1) S(0) H(0x1) N(a0b) B(0b1) S(0) S(0)"},
        {"e;", "1e5 e E2 ae", "#(1e5) S(e) N(E2) N(ae)"},
        {"+=;+;", "a+=b 1e+5 1e+=2", "N(a) S(+=) N(b) #(1e+5) #(1e+=2)"},
        {"-;->;", "a->b 1e-5 --", "N(a) S(-) S(>) N(b) #(1e-5) S(-) S(-)"},
        {"->;-;", "a->b 1e-5 --", "N(a) S(->) N(b) #(1e-5) S(-) S(-)"},
        {" ;", "a b  c", "N(a) S( ) N(b) S( ) S( ) N(c)"},
        {"\";", "a\"b\"c", "N(a) S() N(b) S() N(c)"},
        {"';", "a'b c", "N(a) S() N(b) N(c)"},
        {"!;", "a!b !*c*! d", "N(a) S(!) N(b) N(d)"},
        {"\\;", "a\\b \\\" \\", "N(a) S(\\) N(b) S(\\\") S(\\)"},
        {".;..;", "1.5 a..b 1..", "#(1) S(.) #(5) N(a) S(..) N(b) #(1) S(..)"},
        {"\x01;",
         "a\x01"
         "b",
         "N(a) S(\x1) N(b)"},
        {"\xE9;",
         "a\xE9"
         "b \xE9",
         "N(a) S(\xE9) N(b) S(\xE9)"},
        // The second byte tells whether a longer sign can stand: letter case folded, and 0xE1
        // shares its low six bits with "a" without being it.
        {"<A;<;", "1<a 1<b 1<A 1<\xE1", "#(1) S(<a) #(1) S(<) N(b) #(1) S(<A) #(1) S(<) N(\xE1)"},
        {"<;<A;", "1<a 1<b", "#(1) S(<) N(a) #(1) S(<) N(b)"},
        // A word sign of one byte stands only as a whole word, whatever byte follows it.
        {"x;xy;", "x y xy xz x+", "S(x) N(y) S(xy) N(xz) S(x) S(+)"},
        {"-;-x;", "1-x 1-y 1e-5", "#(1) S(-) N(x) #(1) S(-) N(y) #(1e-5)"},
        {"-x;-;", "1-x 1-y 1e-5", "#(1) S(-x) #(1) S(-) N(y) #(1e-5)"},
        {"-x;-;", "1e-x", "error: Syntax error in token '1e'"},
    };
    for (const ShapeCase& c : cases) {
        Registry registry;
        registry.registerGroup("*G", c.signs, nullptr, 0, 1, 0);
        TokenList tokens;
        EXPECT_EQ(cutWith(registry, tokens, c.source), c.expected) << c.signs << " in " << c.source;
    }
}

struct TextCase {
    const char* body;  // the characters between the quotes
    const char* expected;
};

TEST(TokenText, DecodesBackslashSequencesOfQuotedText) {
    const TextCase cases[] = {
        {"\\\"\\'\\\\", "\"'\\"},
        {"\\a\\b\\n\\t\\v", "\a\b\n\t\v"},
        {"\\x41\\X42\\x4a\\x4A", "ABJJ"},
        {"\\xG0\\xg1\\x-1", "\xA0\xA1\x01"},
        {"\\x00\\x\xE9"
         "0",
         "00"},
        {"\\101\\065\\000\\256\\999", "eA06\xE7"},
        {"\\q \\12x", "\\q \\12x"},
        {"\\x4 ", "@"},
        {"a\\", "a\\"},
        {"\\\\101", "\\101"},
        {"plain 'single' text", "plain 'single' text"},
    };
    for (const TextCase& c : cases) {
        Token token{kTextToken, 0, static_cast<int32_t>(std::strlen(c.body))};
        EXPECT_STREQ(tokenText(token, c.body).text(), c.expected) << c.body;
    }
}

TEST(TokenText, ASequenceEndsAtTheTokensEnd) {
    // The hexadecimal sequence fills offsets 0 to 3 and the decimal one 4 to 7. Cutting a token
    // one short leaves the last digit in the source but outside the token, and it must not be
    // read: the sequence then stays as written.
    const char* source = "\\x41\\101";
    EXPECT_STREQ(tokenText(Token{kTextToken, 0, 3}, source).text(), "\\x4");
    EXPECT_STREQ(tokenText(Token{kTextToken, 4, 7}, source).text(), "\\10");
    EXPECT_STREQ(tokenText(Token{kTextToken, 4, 8}, source).text(), "e");
}

TEST(TokenText, OtherKindsAreCopiedAsWritten) {
    // The source has 8 characters. In a text token \" and \x41 would be decoded to a quote and
    // "A"; the quoted name keeps all 8.
    const char* source = "a\\\"b\\x41";
    EXPECT_STREQ(tokenText(Token{kQuotedNameToken, 0, 8}, source).text(), source);
    EXPECT_STREQ(tokenText(Token{kNameToken, 1, 3}, source).text(), "\\\"");
    // A default token gives a null text.
    EXPECT_TRUE(tokenText(Token{}, source).isNull());
}

TEST_F(TokenizerTest, TokenTextAtReadsAnIndexOutsideAsEmpty) {
    // There are three tokens, so index 3 is the first one outside. Callers may thus look one token
    // ahead or behind without checking the range first.
    const char* source = "ab+\"c\\td\"";
    tokenize(tokens, source, registry);
    EXPECT_STREQ(tokenTextAt(tokens, source, 0).text(), "ab");
    EXPECT_STREQ(tokenTextAt(tokens, source, 2).text(), "c\td");
    EXPECT_TRUE(tokenTextAt(tokens, source, 3).isNull());
    EXPECT_TRUE(tokenTextAt(tokens, source, -1).isNull());
}

TEST_F(TokenizerTest, CanonicalTextPutsBlanksOnlyWhereTokensWouldJoin) {
    const CutCase cases[] = {
        {"sin( x )", "sin(x)"},        {"a   and b", "a and b"},
        {"x or(y)", "x or (y)"},       {"not(a)", "not (a)"},
        {"1  2 + b", "1 2+b"},         {"\"a\\\"b\"  'c d' e", "\"a\\\"b\" 'c d' e"},
        {"\"a\"\"b\"", "\"a\" \"b\""}, {"\"open", "\"open\""},
        {"0x1F a 0b1 2", "0x1Fa0b12"},
    };
    for (const CutCase& c : cases) {
        tokenize(tokens, c.source, registry);
        EXPECT_STREQ(canonicalText(tokens, c.source, 0, tokens.count()).text(), c.expected)
            << c.source;
    }
}

TEST_F(TokenizerTest, CanonicalTextCoversTheRangeAsked) {
    const char* source = "a + b * c";
    tokenize(tokens, source, registry);
    // The range runs from the first index up to but not including the second: 1 to 3 covers "+"
    // and "b". Bounds outside the list are cut to it, and an empty range gives a null text.
    EXPECT_STREQ(canonicalText(tokens, source, 1, 3).text(), "+b");
    EXPECT_STREQ(canonicalText(tokens, source, -5, 100).text(), "a+b*c");
    EXPECT_TRUE(canonicalText(tokens, source, 3, 3).isNull());
}

// The result is the index of the token found, or the end that was passed in when there is none, so
// a caller compares it with end.
struct SignCase {
    const char* source;
    const char* sign;
    int kind;
    int32_t first, end;
    bool ignoreCase;
    int32_t expected;
};

TEST_F(TokenizerTest, FindSignLooksOutsideBracketsOnly) {
    // In "f(a+b)+c" the plus at index 3 lies inside the brackets and is passed over for the one at
    // 6. A quoted '+' counts only when the kind is left open. A negative first is read from token
    // 0. In the last row the result is 5, the end as given, and not 2, the number of tokens.
    const SignCase cases[] = {
        {"f(a+b)+c", "+", kSignToken, 0, 8, false, 6},
        {"f[a+b]+{c+d}", "+", kSignToken, 0, 12, false, 6},
        {"a<=b", "<", kSignToken, 0, 3, false, 1},
        {"a OR b", "or", kSignToken, 0, 3, true, 1},
        {"a OR b", "or", kSignToken, 0, 3, false, 3},
        {"'+' + 1", "+", kSignToken, 0, 3, false, 1},
        {"'+' + 1", "+", kAnyKind, 0, 3, false, 0},
        {"a+b+c", "+", kSignToken, 2, 5, false, 3},
        {"a+b+c", "+", kSignToken, 0, 1, false, 1},
        {"a", "a", kAnyKind, -3, 9, false, 0},
        // Past the list there are no tokens, though the default one would read the source's start.
        {"b+", "b", kAnyKind, 1, 5, false, 5},
    };
    for (const SignCase& c : cases) {
        tokenize(tokens, c.source, registry);
        EXPECT_EQ(findSign(tokens, c.source, c.sign, c.kind, c.first, c.end, c.ignoreCase),
                  c.expected)
            << c.source << " / " << c.sign;
    }
}

// The value as "integer 42", "real 1.5" (shortest exact spelling), "text a" or "empty".
std::string describe(const Datum& value) {
    char buffer[64] = {};
    switch (value.type()) {
        case Integer:
            return "integer " + std::to_string(value.integer());
        case Real:
            std::to_chars(buffer, buffer + sizeof buffer - 1, value.real());
            return std::string("real ") + buffer;
        case Text:
            return std::string("text ") + value.textPointer();
        case Empty:
            return value.isError() ? "error" : "empty";
        default:
            return "other";
    }
}

TEST_F(TokenizerTest, LiteralsGetTheirValues) {
    const CutCase cases[] = {
        {"42", "integer 42"},
        {"2147483647", "integer 2147483647"},
        {"2147483648", "real 2147483648"},
        {"4294967297", "real 4294967297"},
        {"00000000002147483647", "integer 2147483647"},
        {"12345678901234567890", "real 12345678901234567168"},
        {"99999999999999999999", "real 1e+20"},
        {"1.5", "real 1.5"},
        {"1.2.3", "real 1.2"},
        {"5.", "real 5"},
        {"1e3", "real 1000"},
        {"2.5E-1", "real 0.25"},
        {"1e+", "real 1"},
        {"1e999", "real inf"},
        {"0x1F", "integer 31"},
        {"0xFFFFFFFF", "integer -1"},
        {"0x123456789", "integer 591751049"},
        {"0xZ1g.e", "integer 30"},
        {"0b101", "integer 5"},
        {"0b1021.1", "integer 11"},
        {"0b", "integer 0"},
        {"\"a\\tb\"", "text a\tb"},
        {"\"\"", "text "},
        {"name", "empty"},
        {"'quoted'", "empty"},
    };
    for (const CutCase& c : cases) {
        tokenize(tokens, c.source, registry);
        ASSERT_EQ(tokens.count(), 1) << c.source;
        Datum value;
        value.setInteger(7);
        literalValue(tokens.at(0), c.source, value);
        EXPECT_EQ(describe(value), c.expected) << c.source;
    }
}

}  // namespace
