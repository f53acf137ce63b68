// Parser: which group's sign a token stands for when several groups or signs could claim it,
// groups past the first sixty-four, and text templates, whose storage one compile leaves to the
// next.
#include "compiler/parser.h"

#include <gtest/gtest.h>

#include <string>

#include "compiler/compile_driver.h"
#include "compiler/listing.h"
#include "support/test_callee.h"
#include "values/text_buffer.h"

namespace {

using namespace tarvenix;

// Callbacks that tell the groups and functions apart: each sets its own number.
template <int32_t N>
void markCall(CodeWord* v, CallContext&) {
    result(v).setInteger(N);
}
template <int32_t N>
constexpr Builtin marks = tarvenix_test::callee<markCall<N>>();
constexpr Builtin near = marks<1>;
constexpr Builtin far = marks<2>;
constexpr Builtin farther = marks<3>;
constexpr Builtin filler = marks<0>;
constexpr Builtin hash = marks<9>;
constexpr Builtin sum = marks<6>;
constexpr Builtin plus = marks<7>;
constexpr Builtin call = marks<8>;
constexpr Builtin join = marks<4>;
constexpr Builtin format = marks<5>;

// The listing of the formula compiled into the slot, or the message when it fails.
std::string outcome(ExprSlot& slot, const Registry& registry, const std::string& formula) {
    String message;
    const char* text = compileFormula(slot, formula.c_str(), registry, message);
    if (text[0] != '\0') return std::string("error: ") + text;
    TextBuffer buffer;
    return listing(slot, buffer, registry);
}

struct Case {
    const char* formula;
    const char* outcome;  // the listing, or "error: " and the message
};

void expectOutcomes(const Registry& registry, const Case* cases, std::size_t count) {
    ExprSlot slot;  // one slot and one registry: each compile reuses what the last one left
    for (std::size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(cases[i].formula);
        EXPECT_EQ(outcome(slot, registry, cases[i].formula), cases[i].outcome);
    }
}

// The built-in groups, then groups without signs up to number 11, "*Near" (which shares "+"
// with *Add and "<" with *Comp), more groups without signs up to number 69, "*Far" (which
// shares "-" with *Add and "<>" with *Comp) and "*Farther", which shares "?" with *Far.
class CrowdedRegistryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        addFillers(11);
        registry.registerGroup("*Near", "!;+;<;", near, 1, 1, 1);
        addFillers(70);
        registry.registerGroup("*Far", "?;-;~;<>;", far, 1, 1, 1);
        registry.registerGroup("*Farther", "#;?;", farther, 0, 1, 0);
    }
    void addFillers(int32_t upTo) {
        while (registry.groups.count() < upTo) {
            std::string name = "*Filler";
            name += std::to_string(registry.groups.count());
            registry.registerGroup(name.c_str(), "", filler, 0, 1, 1);
        }
    }
    Registry registry{Registry::WithBuiltins{}};
};

TEST_F(CrowdedRegistryTest, TheGroupNumbersAreTheOnesTheCasesRelyOn) {
    ASSERT_EQ(registry.groups.find("*Near"), 11);
    ASSERT_EQ(registry.groups.find("*Far"), 70);
    ASSERT_EQ(registry.groups.find("*Farther"), 71);
}

TEST_F(CrowdedRegistryTest, ASignCountsForTheLoosestGroupThatHasIt) {
    const Case cases[] = {
        {"a+b", "R5 := *Add ( R2, R3=+, R4 )\nRET R5\n"},
        {"a!b", "R5 := *Near ( R2, R3=1100, R4 )\nRET R5\n"},
        {"!a", "R4 := *Near ( R2=1100, R3 )\nRET R4\n"},
        {"+a", "R4 := *Add ( R2=+, R3 )\nRET R4\n"},
        {"a-b", "R5 := *Add ( R2, R3=-, R4 )\nRET R5\n"},
        {"a~b~c", "R6 := *Far ( R2, R3=7002, R4, R3=7002, R5 )\nRET R6\n"},
        {"~a", "R4 := *Far ( R2=7002, R3 )\nRET R4\n"},
        {"a<b", "R5 := *Comp ( R2, R3=<, R4 )\nRET R5\n"},
        {"a<>b", "R5 := *Comp ( R2, R3=<>, R4 )\nRET R5\n"},
        {"a<=b", "R5 := *Comp ( R2, R3=<=, R4 )\nRET R5\n"},
        {"a?b", "R5 := *Far ( R2, R3=7000, R4 )\nRET R5\n"},
        {"a#b", "R5 := *Farther ( R2, R3=7100, R4 )\nRET R5\n"},
        {"a#b#c", "error: Operation '#' can not be chained"},
        {"a+b~c*d",
         "R11 := *Far ( R4, R5=7002, R6 )\n"
         "R10 := *Mult ( R11, R7=*, R8 )\n"
         "R9 := *Add ( R2, R3=+, R10 )\n"
         "RET R9\n"},
        {"a~b!c",
         "R8 := *Far ( R2, R3=7002, R4 )\n"
         "R7 := *Near ( R8, R5=1100, R6 )\n"
         "RET R7\n"},
        {"(a~b)!c",
         "R8 := *Far ( R2, R3=7002, R4 )\n"
         "R7 := *Near ( R8, R5=1100, R6 )\n"
         "RET R7\n"},
        {"max(a~b, c!d, e#f)",
         "R12 := *Far ( R2, R3=7002, R4 )\n"
         "R13 := *Near ( R5, R6=1100, R7 )\n"
         "R14 := *Farther ( R8, R9=7100, R10 )\n"
         "R11 := max ( R12, R13, R14 )\n"
         "RET R11\n"},
        {"a~", "error: A term expected after operation sign '~'"},
        {"a##b", "error: Operation '#' can not be chained"},
        {"#a", "error: Operation '#' is not unary"},
    };
    expectOutcomes(registry, cases, std::size(cases));
}

// An empty sign stands at every sign token, as a sign search meets it there.
TEST(EmptySignTest, AnEmptySignCountsAtEverySignToken) {
    Registry registry{Registry::WithBuiltins{}};
    registry.registerGroup("*Blank", "~;;", near, 1, 1, 1);
    const Case cases[] = {
        {"a", "RET R2\n"},
        {"a+b",
         "R5 := *Add ( R2, R3=+, R4 )\n"
         "RET R5\n"},
        {"a~b",
         "R5 := *Blank ( R2, R3=1000, R4 )\n"
         "RET R5\n"},
        {"(a)", "error: A term expected after operation sign ')'"},
        {"max(a, b)", "error: A term expected after operation sign ')'"},
        {"a*b^c",
         "R7 := *Pow ( R4, R5 )\n"
         "R6 := *Mult ( R2, R3=*, R7 )\n"
         "RET R6\n"},
        {"-a",
         "R4 := *Add ( R2=-, R3 )\n"
         "RET R4\n"},
    };
    expectOutcomes(registry, cases, std::size(cases));
}

// Every token of a repeated sign reads as that sign wherever it stands, whether the signs that
// begin with its byte are the byte alone ("+", "(", ","), longer signs of its group too ("<"
// beside "<=" and "<>", each of which begins with "<"), or signs of two groups ("+" and "=" are
// signs of *Again as well, "=" with a lower index there than in *Comp).
TEST(RepeatedSignTest, EachTokenOfARepeatedSignReadsAsAlone) {
    Registry registry{Registry::WithBuiltins{}};
    registry.registerGroup("*Hash", "#;", hash, 0, 1, 1);
    registry.registerGroup("*Again", "+;=;", near, 0, 1, 1);
    const Case cases[] = {
        {"a-b=c-d=e",
         "R10 := *Add ( R2, R3=-, R4 )\n"
         "R11 := *Add ( R6, R3=-, R7 )\n"
         "R9 := *Comp ( R10, R5==, R11, R5==, R8 )\n"
         "RET R9\n"},
        {"a+b#c+d#e",
         "R9 := *Hash ( R4, R5 )\n"
         "R10 := *Hash ( R6, R7 )\n"
         "R8 := *Add ( R2, R3=+, R9, R3=+, R10 )\n"
         "RET R8\n"},
        {"(a+b)#(c-d)#(e+f)",
         "R11 := *Add ( R2, R3=+, R4 )\n"
         "R12 := *Add ( R5, R6=-, R7 )\n"
         "R13 := *Add ( R8, R3=+, R9 )\n"
         "R10 := *Hash ( R11, R12, R13 )\n"
         "RET R10\n"},
        {"max(a<b, c<d, e)",
         "R9 := *Comp ( R2, R3=<, R4 )\n"
         "R10 := *Comp ( R5, R3=<, R6 )\n"
         "R8 := max ( R9, R10, R7 )\n"
         "RET R8\n"},
        {"a<b<=c<>d<e<=f",
         "R11 := *Comp ( R2, R3=<, R4, R5=<=, R6, R7=<>, R8, R3=<, R9, R5=<=, R10 )\n"
         "RET R11\n"},
        {"-a*-b+-c", "error: A term expected after operation sign '*'"},
        {"a+b+", "error: A term expected after operation sign '+'"},
        {"a#b#", "error: A term expected after operation sign '#'"},
        {"(a))", "error: Missing open bracket for 'a)'"},
        {"a,b,c", "R5 := *Comma ( R2, R3, R4 )\nRET R5\n"},
    };
    expectOutcomes(registry, cases, std::size(cases));
}

// Every kind of token is an operand alone, as the whole formula or beside a sign: names and
// quoted names, locals, constants of the registry, texts, templates and every kind of number;
// a sign token alone is no term.
TEST(LoneTokenTest, EveryKindOfTokenIsAnOperand) {
    Registry registry{Registry::WithBuiltins{}};
    const Case cases[] = {
        {"a", "RET R2\n"},
        {"'my value'", "RET R2\n"},
        {"pi", "RET R2=3.14159\n"},
        {"\"text\"", "RET R2=text\n"},
        {"\"[a]\"", "R3 := *Con ( R2 )\nRET R3\n"},
        {"2.5", "RET R2=2.5\n"},
        {"0x1F", "RET R2=31\n"},
        {"0b101", "RET R2=5\n"},
        {"a:=1", "R4 := *Assign ( R2=empty, R3=1 )\nRET R4\n"},
        {"'my value'+a*pi",
         "R8 := *Mult ( R4, R5=*, R6=3.14159 )\n"
         "R7 := *Add ( R2, R3=+, R8 )\n"
         "RET R7\n"},
        {"\"t\" & \"[a]\" & 'q'",
         "R6 := *Con ( R3 )\n"
         "R5 := *Con ( R2=t, R6, R4 )\n"
         "RET R5\n"},
        {"0x1F+0b101-2.5", "R7 := *Add ( R2=31, R3=+, R4=5, R5=-, R6=2.5 )\nRET R7\n"},
        {"a:=2, a*a",
         "R6 := *Assign ( R2=empty, R3=2 )\n"
         "R7 := *Mult ( R2=empty, R4=*, R2=empty )\n"
         "R5 := *Comma ( R6, R7 )\n"
         "RET R5\n"},
        {"max(a, 'q', 1, \"t\")", "R6 := max ( R2, R3, R4=1, R5=t )\nRET R6\n"},
        {"(", "error: Missing close bracket for '('"},
        {"a+)", "error: Missing open bracket for ')'"},
    };
    expectOutcomes(registry, cases, std::size(cases));
}

// A call's arguments are ranges from group 1 on, so there "+" is a sign of *Plus and elsewhere
// one of *Sum: the two codes share the symbol "+", which holds the code set last.
TEST(SharedSignTest, TheSymbolOfASharedSignHoldsTheCodeSetLast) {
    Registry registry;
    registry.registerFunction("f", call);
    registry.registerGroup("*Sum", "+;~;", sum, 1, 1, 1);
    registry.registerGroup("*Plus", "-;+;", plus, 1, 1, 1);
    const Case cases[] = {
        {"a+b",
         "R5 := *Sum ( R2, R3=0, R4 )\n"
         "RET R5\n"},
        {"f(a+b)",
         "R6 := *Plus ( R2, R3=101, R4 )\n"
         "R5 := f ( R6 )\n"
         "RET R5\n"},
        {"f(a+b)+c",
         "R8 := *Plus ( R2, R3=0, R4 )\n"
         "R7 := f ( R8 )\n"
         "R6 := *Sum ( R7, R3=0, R5 )\n"
         "RET R6\n"},
        {"f(a+b)+f(c+d)",
         "R9 := *Plus ( R2, R3=101, R4 )\n"
         "R8 := f ( R9 )\n"
         "R10 := *Plus ( R5, R3=101, R6 )\n"
         "R9 := f ( R10 )\n"
         "R7 := *Sum ( R8, R3=101, R9 )\n"
         "RET R7\n"},
        {"f(a+b)+f(c-d)+e",
         "R11 := *Plus ( R2, R3=0, R4 )\n"
         "R10 := f ( R11 )\n"
         "R12 := *Plus ( R5, R6=100, R7 )\n"
         "R11 := f ( R12 )\n"
         "R9 := *Sum ( R10, R3=0, R11, R3=0, R8 )\n"
         "RET R9\n"},
        {"f(a+b+c)+d+f(e+f)",
         "R11 := *Plus ( R2, R3=101, R4, R3=101, R5 )\n"
         "R10 := f ( R11 )\n"
         "R12 := *Plus ( R7, R3=101, R8 )\n"
         "R11 := f ( R12 )\n"
         "R9 := *Sum ( R10, R3=101, R6, R3=101, R11 )\n"
         "RET R9\n"},
    };
    expectOutcomes(registry, cases, std::size(cases));
}

// The same with *Plus replaced by a group past the sixteenth.
TEST(SharedSignTest, ALateGroupSharesTheSymbolAlike) {
    Registry registry;
    registry.registerFunction("f", call);
    registry.registerGroup("*Sum", "+;~;", sum, 1, 1, 1);
    while (registry.groups.count() < 20) {
        std::string name = "*Filler";
        name += std::to_string(registry.groups.count());
        registry.registerGroup(name.c_str(), "", filler, 0, 1, 1);
    }
    registry.registerGroup("*Late", "-;+;", plus, 1, 1, 1);
    ASSERT_EQ(registry.groups.find("*Late"), 20);
    const Case cases[] = {
        {"a+f(b+c)",
         "R8 := *Late ( R4, R3=2001, R5 )\n"
         "R7 := f ( R8 )\n"
         "R6 := *Sum ( R2, R3=2001, R7 )\n"
         "RET R6\n"},
        {"a+f(b+c)+d",
         "R9 := *Late ( R4, R3=0, R5 )\n"
         "R8 := f ( R9 )\n"
         "R7 := *Sum ( R2, R3=0, R8, R3=0, R6 )\n"
         "RET R7\n"},
        {"f(a+b)+f(c+d)",
         "R9 := *Late ( R2, R3=2001, R4 )\n"
         "R8 := f ( R9 )\n"
         "R10 := *Late ( R5, R3=2001, R6 )\n"
         "R9 := f ( R10 )\n"
         "R7 := *Sum ( R8, R3=2001, R9 )\n"
         "RET R7\n"},
        {"f(a+b)+f(c+d)+e",
         "R10 := *Late ( R2, R3=0, R4 )\n"
         "R9 := f ( R10 )\n"
         "R11 := *Late ( R5, R3=0, R6 )\n"
         "R10 := f ( R11 )\n"
         "R8 := *Sum ( R9, R3=0, R10, R3=0, R7 )\n"
         "RET R8\n"},
    };
    expectOutcomes(registry, cases, std::size(cases));
}

// A sign longer than one byte counts at a token whose text begins with it, letter case
// ignored, even where the token itself is shorter; a sign of one byte counts at every token
// that begins with its byte. *Arrow (group 0) has "<A" and "=>", *Less (group 1) "<" and "=",
// and *Far (group 66) "<B", which reaches past the token "<" of "x<by", and "#B", its only
// sign beginning with "#".
TEST(LongSignTest, ALongerSignCountsWhereTheTextBeginsWithIt) {
    Registry registry;
    registry.registerGroup("*Arrow", "<A;=>;", near, 0, 1, 1);
    registry.registerGroup("*Less", "<;=;", far, 0, 1, 1);
    while (registry.groups.count() < 66) {
        std::string name = "*Filler";
        name += std::to_string(registry.groups.count());
        registry.registerGroup(name.c_str(), "", filler, 0, 1, 1);
    }
    registry.registerGroup("*Far", "<B;#B;", farther, 0, 1, 1);
    ASSERT_EQ(registry.groups.find("*Far"), 66);
    const Case cases[] = {
        {"x<ay", "R5 := *Arrow ( R2, R3=0, R4 )\nRET R5\n"},
        {"x<Ay", "R5 := *Arrow ( R2, R3=0, R4 )\nRET R5\n"},
        {"x<y", "R5 := *Less ( R2, R3=100, R4 )\nRET R5\n"},
        {"x<by", "R5 := *Less ( R2, R3=100, R4 )\nRET R5\n"},
        {"x<\xE1y", "R5 := *Less ( R2, R3=100, R4 )\nRET R5\n"},
        {"x=>y", "R5 := *Arrow ( R2, R3=1, R4 )\nRET R5\n"},
        {"x=y", "R5 := *Less ( R2, R3=101, R4 )\nRET R5\n"},
        {"x<ay<y=>x=x",
         "R9 := *Less ( R4, R5=100, R4 )\n"
         "R10 := *Less ( R2, R7=101, R2 )\n"
         "R8 := *Arrow ( R2, R3=0, R9, R6=1, R10 )\n"
         "RET R8\n"},
        {"x#by", "R5 := *Far ( R2, R3=6601, R4 )\nRET R5\n"},
        {"x#By", "R5 := *Far ( R2, R3=6601, R4 )\nRET R5\n"},
        {"x#cy", "error: Unknown term 'x#cy'"},
    };
    expectOutcomes(registry, cases, std::size(cases));
}

class TemplateTest : public ::testing::Test {
  protected:
    Registry registry{Registry::WithBuiltins{}};
};

TEST_F(TemplateTest, PiecesOfEveryShape) {
    const Case cases[] = {
        {"\"[x]\"", "R3 := *Con ( R2 )\nRET R3\n"},
        {"\"a[x]b[y %.2f]c\"",
         "R9 := format ( R5=%.2f, R6 )\n"
         "R8 := *Con ( R2=a, R3, R4=b, R9, R7=c )\n"
         "RET R8\n"},
        {"\"[x %.2f]\"", "R5 := format ( R2=%.2f, R3 )\nR4 := *Con ( R5 )\nRET R4\n"},
        {"\"[x+1 %d] and [x+1 %d]\"",
         "R9 := *Add ( R3, R4=+, R5=1 )\n"
         "R8 := format ( R2=%d, R9 )\n"
         "R10 := *Add ( R3, R4=+, R5=1 )\n"
         "R9 := format ( R2=%d, R10 )\n"
         "R7 := *Con ( R8, R6= and , R9 )\n"
         "RET R7\n"},
        {"\"[1+2+3+4+5+6+7+8+9]\" & \"[z]\"",
         "R15 := *Add ( R2=1, R3=+, R4=2, R3=+, R5=3, R3=+, R6=4, R3=+, R7=5, R3=+, R8=6, R3=+, "
         "R9=7, R3=+, R10=8, R3=+, R11=9 )\n"
         "R14 := *Con ( R15 )\n"
         "R15 := *Con ( R12 )\n"
         "R13 := *Con ( R14, R15 )\n"
         "RET R13\n"},
        {"\"[\\\"<[x %.1f]>\\\"]\"",
         "R8 := *Con ( R3=<, R4 )\n"
         "R7 := format ( R2=%.1f, R8 )\n"
         "R6 := *Con ( R7, R5=>\"] )\n"
         "RET R6\n"},
        {"\"[\\\"<[\\\\\\\"{[y]}\\\\\\\"]>\\\"]\"",
         "R8 := *Con ( R3={, R4 )\n"
         "R7 := *Con ( R2=<, R8 )\n"
         "R6 := *Con ( R7, R5=}\\\"]>\"] )\n"
         "RET R6\n"},
        {"\"[\\\"<[y\\\\093>\\\" & x & \\\"(\\\\091z\\\\093)\\\"]\"",
         "R11 := *Con ( R2=<, R3, R4=> )\n"
         "R12 := *Con ( R6=(, R7, R8=) )\n"
         "R10 := *Con ( R11, R5, R12 )\n"
         "R9 := *Con ( R10 )\n"
         "RET R9\n"},
        {"\"[]\"", "error: Unknown term ']'"},
        {"\"[x\"", "R3 := *Con ( R2 )\nRET R3\n"},
        {"\"x]\"", "RET R2=x]\n"},
        {"\"[x+]\"", "error: A term expected after operation sign '+'"},
        {"\"[(x]\"", "error: Missing close bracket for '(x'"},
        {"\"[%d]\"", "error: Substring '' is not an expression"},
        {"\"[x %]\"", "R5 := format ( R2=%, R3 )\nR4 := *Con ( R5 )\nRET R4\n"},
        {"\"[x] [y] [x]\"", "R5 := *Con ( R2, R3= , R4, R3= , R2 )\nRET R5\n"},
        // A number is found again by its text whether it stood in the formula or in a piece,
        // whose copy the next piece of its level overwrites.
        {"\"[10] [20] [10]\" & 10",
         "R6 := *Con ( R2=10, R3= , R4=20, R3= , R2=10 )\nR5 := *Con ( R6, R2=10 )\nRET R5\n"},
        {"10 & \"[10] [20] [10]\" & 20",
         "R6 := *Con ( R2=10, R3= , R4=20, R3= , R2=10 )\nR5 := *Con ( R2=10, R6, R4=20 )\n"
         "RET R5\n"},
        {"\"[x]\"", "R3 := *Con ( R2 )\nRET R3\n"},
    };
    expectOutcomes(registry, cases, std::size(cases));
}

// A piece parses alike whatever the pieces compiled before it left in the storage they share.
TEST_F(TemplateTest, APieceParsesAsInAFreshEngineAfterLongerAndDeeperOnes) {
    std::string longPiece = "\"[x";
    for (int i = 0; i < 400; ++i) {
        longPiece += '+';
        longPiece += std::to_string(i);
    }
    longPiece += " %d]\"";
    const std::string formulas[] = {
        longPiece,     "\"[y]\"", "\"[\\\"<[\\\\\\\"{[y %d]}\\\\\\\"]>\\\"] [z]\"",
        "\"[a %x]\"",  "\"[(]\"", "\"[\\\"<[y\\\\093>\\\" & x & \\\"(\\\\091z\\\\093)\\\"]\"",
        "\"[b+c*d]\"", longPiece, "\"[q]\"",
    };
    ExprSlot shared;
    for (const std::string& formula : formulas) {
        SCOPED_TRACE(formula.substr(0, 40));
        Registry fresh{Registry::WithBuiltins{}};
        ExprSlot alone;
        std::string expected = outcome(alone, fresh, formula);
        EXPECT_EQ(outcome(shared, registry, formula), expected);
    }
}

TEST(TemplateRegistryTest, AMissingJoinOrFormatIsAnUnknownFunction) {
    Registry noJoin;
    noJoin.registerGroup("*Add", "+;-;", join, 1, 1, 1);
    Registry noFormat;
    noFormat.registerGroup("*Con", "&;", join, 0, 1, 1);
    Registry both;
    both.registerGroup("*con", "&;", join, 0, 1, 1);
    both.registerFunction("FORMAT S(S,D)", format);
    const struct {
        const Registry& registry;
        const char* formula;
        const char* outcome;
    } cases[] = {
        {noJoin, "\"[x]\"", "error: Unknown function '*Con'"},
        {noJoin, "\"plain\"", "RET R2=plain\n"},
        {noFormat, "\"[x] [y]\"", "R5 := *Con ( R2, R3= , R4 )\nRET R5\n"},
        {noFormat, "\"[x] [y %d]\"", "error: Unknown function 'format'"},
        {both, "\"[x %d][y %e]\" & \"[z]\"",
         "R9 := FORMAT ( R2=%d, R3 )\n"
         "R10 := FORMAT ( R4=%e, R5 )\n"
         "R8 := *con ( R9, R10 )\n"
         "R9 := *con ( R6 )\n"
         "R7 := *con ( R8, R9 )\n"
         "RET R7\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        ExprSlot slot;
        EXPECT_EQ(outcome(slot, c.registry, c.formula), c.outcome);
    }
}

}  // namespace
