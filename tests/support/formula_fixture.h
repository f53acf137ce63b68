// Test fixture: a running engine, and formulas compiled and calculated through the public header.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "tarvenix.h"

namespace tarvenix_test {

// What a formula gives: the code of FC_Compile when it fails (-5 and the message), else the code
// and text of FC_CalcString with the last message after it.
struct Outcome {
    int32_t code = 0;
    std::string text;
    std::string message;
};

inline std::string lastMessage() {
    const char* message = nullptr;
    FC_GetLastMessage(&message);
    return message != nullptr ? message : "<null>";
}

inline Outcome calculate(const std::string& formula, int32_t id = 0) {
    Outcome outcome;
    outcome.code = FC_Compile(id, formula.c_str());
    if (outcome.code != FC_OK) {
        outcome.message = lastMessage();
        return outcome;
    }
    const char* text = nullptr;
    outcome.code = FC_CalcString(id, &text);
    outcome.text = text != nullptr ? text : "<null>";
    outcome.message = lastMessage();
    return outcome;
}

// The text a formula calculates to; an empty result reads "<empty>", an error "<error: message>",
// a failed compile "<compile: message>".
inline std::string textOf(const std::string& formula) {
    Outcome o = calculate(formula);
    if (o.code == FC_COMPILE_FAILED) return "<compile: " + o.message + ">";
    if (o.code == FC_RESULT_EMPTY)
        return o.message.empty() ? "<empty>" : "<error: " + o.message + ">";
    return o.text;
}

// A formula and the text textOf gives for it.
struct FormulaCase {
    const char* formula;
    const char* expected;
};

template <typename Cases>
void expectTexts(const Cases& cases) {
    for (const FormulaCase& c : cases) EXPECT_EQ(textOf(c.formula), c.expected) << c.formula;
}

inline void expectTexts(std::initializer_list<FormulaCase> cases) {
    expectTexts<std::initializer_list<FormulaCase>>(cases);
}

class FormulaTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(FC_Start(), FC_OK); }
    void TearDown() override {
        while (FC_Finish() > 0) {
        }
    }
};

}  // namespace tarvenix_test
