// Where a compile error is: the piece each compile message names, found in the source by offset
// and length; the whole source for a message that names no piece.
#include <gtest/gtest.h>

#include <string>

#include "engines/faces.h"

namespace {

using tarvenix_test::lastMessageOf;
using tarvenix_test::OwnFace;
using tarvenix_test::textOr;

struct PlaceCase {
    const char* source;
    const char* message;  // as the FC_ interface gives it
    const char* piece;    // the bytes at offset, length long
    int32_t offset;
};

const PlaceCase kPlaces[] = {
    {"a + 2x", "Syntax error in token '2'", "2", 4},
    {"1 + 2 + nosuch(3) + 4", "Unknown function 'nosuch'", "nosuch", 8},
    {"1 +", "A term expected after operation sign '+'", "+", 2},
    {"x := not", "A term expected after operation sign 'not'", "not", 5},
    {"5 not 3", "Operation 'not' is not binary", "not", 2},
    {"x := 1 :=", "Operation ':=' can not be chained", ":=", 7},
    {"2^3^2", "Operation '^' can not be chained", "^", 3},
    {"x * * y", "Terms between operations signs '**' expected", "* *", 2},
    {"x + (1 + 2", "Missing close bracket for '(1+2'", "(1 + 2", 4},
    {"1 + 2)", "Missing open bracket for '2)'", "2)", 4},
    {"()", "Unknown term '()'", "()", 0},
    {"x + $ * 2", "Unknown term '$'", "$", 4},
    {"'quoted name' + 1 2", "Unknown term '1 2'", "1 2", 16},
    {"1 + \"text\" \"more\"", "Unknown term '\"text\" \"more\"'", "\"text\" \"more\"", 4},
    {"\"text\"(1)", "Incorrect function name in '\"text\"(1)'", "\"text\"(1)", 0},
    // A long formula with an unknown term in the middle: that term.
    {"alpha * 2 + beta / 3 - sin(gamma) + a b + delta * epsilon - 17", "Unknown term 'a b'", "a b",
     36},
    // Only a name takes a value: the target that is not one.
    {"y := 3, (3 := 4), y", "Can not assign to '3', only to a name", "3", 9},
    {"b := a, (a) := 5, b", "Can not assign to '(a)', only to a name", "(a)", 8},
    {"pi + x := 2", "Can not assign to 'pi+x', only to a name", "pi + x", 0},
    {"\"t\" := 1", "Can not assign to '\"t\"', only to a name", "\"t\"", 0},
    {"max(2, -x := 1)", "Can not assign to '-x', only to a name", "-x", 7},
    {"'*assign'((a), 5)", "Can not assign to '(a)', only to a name", "(a)", 10},
    // Deep inside calls: the piece itself.
    {"if(x > 1, 2, if(x > 0, 1, $))", "Unknown term '$'", "$", 26},
    {"if(x, abs(sin(1,,2)), 0)", "Substring ',' is not an expression", ",", 15},
    // Inside a template's expression: the template text.
    {"x & \"[1 := 2]\"", "Can not assign to '1', only to a name", "[1 := 2]", 5},
    {"\"a [1 + ] b\" & c", "A term expected after operation sign '+'", "a [1 + ] b", 1},
    {"x & \"a [2x] b\"", "Syntax error in token '2'", "a [2x] b", 5},
    // No piece: the whole source.
    {"", "Substring '' is not an expression", "", 0},
};

TEST(ErrorPositionTest, EachCompileMessageNamesItsPiece) {
    OwnFace e;
    for (const PlaceCase& c : kPlaces) {
        std::string source = c.source;
        ASSERT_EQ(e.compile(0, c.source), TVX_COMPILE_FAILED) << source;
        EXPECT_EQ(lastMessageOf(e.engine()), c.message) << source;
        int32_t offset = -1;
        int32_t length = -1;
        ASSERT_EQ(TVX_GetErrorPosition(e.engine(), &offset, &length), TVX_OK) << source;
        EXPECT_EQ(offset, c.offset) << source;
        ASSERT_GE(offset, 0) << source;
        ASSERT_LE(static_cast<std::size_t>(offset + length), source.size()) << source;
        EXPECT_EQ(source.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(length)),
                  c.piece)
            << source;
    }
}

// The messages are exactly those of the FC_ interface.
TEST(ErrorPositionTest, TheMessagesAreThoseOfTheFcInterface) {
    ASSERT_EQ(FC_Start(), FC_OK);
    for (const PlaceCase& c : kPlaces) {
        EXPECT_EQ(FC_Compile(0, c.source), FC_COMPILE_FAILED);
        const char* text = nullptr;
        FC_GetLastMessage(&text);
        EXPECT_EQ(textOr(text), c.message);
    }
    EXPECT_EQ(FC_Finish(), FC_OK);
}

// One level deeper than the compiler's limit of nesting.
constexpr int kTooDeep = 100001;

TEST(ErrorPositionTest, AMessageWithoutAPieceGivesTheWholeSource) {
    std::string deep;
    for (int k = 0; k < kTooDeep; ++k) deep += "abs(";
    deep += "1";
    for (int k = 0; k < kTooDeep; ++k) deep += ")";
    OwnFace e;
    ASSERT_EQ(e.compile(0, deep.c_str()), TVX_COMPILE_FAILED);
    EXPECT_EQ(lastMessageOf(e.engine()), "Expression is nested too deeply");
    int32_t offset = -1;
    int32_t length = -1;
    ASSERT_EQ(TVX_GetErrorPosition(e.engine(), &offset, &length), TVX_OK);
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(length, static_cast<int32_t>(deep.size()));
}

// Only a compile message has a place: none after a success, after a calculation's error, or on a
// fresh engine; and a compile of another engine does not give this one a place.
TEST(ErrorPositionTest, OnlyTheLastCompileMessageHasAPlace) {
    OwnFace e;
    OwnFace other;
    int32_t offset = -1;
    int32_t length = -1;
    EXPECT_EQ(TVX_GetErrorPosition(e.engine(), &offset, &length), TVX_NOT_AN_ERROR);
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(length, 0);
    ASSERT_EQ(other.compile(0, "1 +"), TVX_COMPILE_FAILED);
    EXPECT_EQ(TVX_GetErrorPosition(e.engine(), &offset, &length), TVX_NOT_AN_ERROR);

    ASSERT_EQ(e.compile(0, "1 +"), TVX_COMPILE_FAILED);
    ASSERT_EQ(TVX_GetErrorPosition(e.engine(), &offset, &length), TVX_OK);
    ASSERT_EQ(e.compile(1, "abs()"), TVX_OK);
    EXPECT_EQ(TVX_GetErrorPosition(e.engine(), &offset, &length), TVX_NOT_AN_ERROR);

    ASSERT_EQ(e.compile(0, "1 +"), TVX_COMPILE_FAILED);
    double r = 0;
    ASSERT_EQ(e.calcNumber(1, &r), TVX_RESULT_EMPTY);  // an error value replaces the message
    EXPECT_NE(lastMessageOf(e.engine()), "");
    EXPECT_EQ(TVX_GetErrorPosition(e.engine(), &offset, &length), TVX_NOT_AN_ERROR);
    EXPECT_EQ(TVX_GetErrorPosition(nullptr, &offset, &length), TVX_NO_ENGINE);
}

// Every calculating call of an engine, on the slot it is given: each replaces the last message.
struct CalculationCase {
    const char* name;
    int32_t (*calculate)(TVX_Engine* engine, int32_t id);
};

const CalculationCase kCalculations[] = {
    {"TVX_CalcNumber",
     [](TVX_Engine* engine, int32_t id) {
         double r = 0;
         return TVX_CalcNumber(engine, id, &r);
     }},
    {"TVX_CalcInteger",
     [](TVX_Engine* engine, int32_t id) {
         int32_t r = 0;
         return TVX_CalcInteger(engine, id, &r);
     }},
    {"TVX_CalcString",
     [](TVX_Engine* engine, int32_t id) {
         const char* r = nullptr;
         return TVX_CalcString(engine, id, &r);
     }},
    {"TVX_CalcBulk",
     [](TVX_Engine* engine, int32_t id) {
         double out[2] = {};
         return TVX_CalcBulk(engine, id, 2, nullptr, out);
     }},
    {"TVX_CalcBulkThreads",
     [](TVX_Engine* engine, int32_t id) {
         double out[2] = {};
         return TVX_CalcBulkThreads(engine, id, 2, nullptr, out, 2);
     }},
};

// A calculation's error message after a failed compile has no place, whichever call made it.
TEST(ErrorPositionTest, NoCalculationKeepsTheCompilePlace) {
    for (const CalculationCase& c : kCalculations) {
        OwnFace e;
        ASSERT_EQ(e.compile(1, "abs()"), TVX_OK);
        ASSERT_EQ(e.compile(0, "1 +"), TVX_COMPILE_FAILED);
        int32_t offset = -1;
        int32_t length = -1;
        ASSERT_EQ(TVX_GetErrorPosition(e.engine(), &offset, &length), TVX_OK) << c.name;
        EXPECT_NE(c.calculate(e.engine(), 1), TVX_OK) << c.name;
        EXPECT_NE(lastMessageOf(e.engine()), "") << c.name;
        EXPECT_NE(lastMessageOf(e.engine()), "A term expected after operation sign '+'") << c.name;
        EXPECT_EQ(TVX_GetErrorPosition(e.engine(), &offset, &length), TVX_NOT_AN_ERROR) << c.name;
        EXPECT_EQ(offset, 0) << c.name;
        EXPECT_EQ(length, 0) << c.name;
    }
}

}  // namespace
