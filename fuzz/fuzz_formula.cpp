// Fuzz target for formulas: compiles the input's first piece, sets the variables from the
// following pieces, and calculates it as number, integer and text, lists it and reads it back.
//
// Input: formula "\0" value "\0" value ... where a value "i<digits>" sets an integer, "n<real>"
// a real (strtod: "inf" and "nan" included), "e" leaves the variable empty, and anything else
// is lent as a host text. Values are used in turn for the variables of the formula. The formula
// goes into two slots; each lent text is freed as soon as the interface allows it, after the
// slot has been compiled again (with the same formula, or with a syntax error that keeps it).
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_checks.h"

using namespace tarvenix_fuzz;

namespace {

// Locals keep their values from one calculation to the next, so a formula such as
// s := s & s & s triples its text at every run, and a formula of a few kilobytes that assigns a
// local from a few dozen copies of itself twice in one calculation multiplies it more than a
// thousandfold at each. Once a calculation has left this much more on the heap than the input
// began with, or a result text is this long, the input is not calculated any further: the texts
// would only show how much memory the machine has. 64 KiB leaves room for growth of 30,000 times
// in the one calculation after the check within the memory limit of a fuzzing run (2 GiB).
constexpr std::size_t kMaxGrowth = 1 << 16;

std::size_t heapAtStart = 0;
bool outgrown = false;  // the current input passed kMaxGrowth

// Whether the input may be calculated again.
bool calculable() {
    if (!outgrown && heapBytes() > heapAtStart + kMaxGrowth) outgrown = true;
    return !outgrown;
}

struct Inputs {
    std::string formula;
    std::vector<std::string> values;
};

Inputs split(const uint8_t* data, std::size_t size) {
    Inputs in;
    std::size_t at = 0;
    in.formula = piece(data, size, at);
    while (at < size) in.values.push_back(piece(data, size, at));
    return in;
}

// Texts lent to the variables of one slot, each in memory of its own.
using Lent = std::vector<std::unique_ptr<std::string>>;

// Once the library may no longer read them, the texts are overwritten and freed: a library that
// still read one would read freed memory, which the address sanitizer reports.
void withdraw(Lent& lent) {
    for (std::unique_ptr<std::string>& text : lent) std::fill(text->begin(), text->end(), '#');
    lent.clear();
}

// Sets variable var of slot id from one value piece.
void setVariable(int32_t id, int32_t var, const std::string& value, Lent& lent) {
    int32_t code = FC_OK;
    if (value.size() > 0 && value[0] == 'i') {
        code = FC_SetVarInteger(id, var,
                                static_cast<int32_t>(std::strtoll(value.c_str() + 1, nullptr, 10)));
    } else if (value.size() > 0 && value[0] == 'n') {
        code = FC_SetVarNumber(id, var, std::strtod(value.c_str() + 1, nullptr));
    } else if (value != "e") {
        lent.push_back(std::make_unique<std::string>(value));
        code = FC_SetVarString(id, var, lent.back()->c_str());
    }
    check(code == FC_OK, "setting an existing variable failed", std::to_string(code));
}

// The variables of slot id, looked up by position and found again by name.
void checkVariables(int32_t id, const Inputs& in, Lent& lent) {
    int32_t n = FC_GetTableSize(id);
    check(n >= 0, "FC_GetTableSize of a slot failed", std::to_string(n));
    for (int32_t var = 0; var < n; ++var) {
        const char* name = nullptr;
        check(FC_GetVarName(id, var, &name) == FC_OK, "FC_GetVarName of an existing variable");
        std::string copy = readText(name, "FC_GetVarName");
        check(FC_GetVarID(id, copy.c_str()) == var, "FC_GetVarID does not find the name", copy);
        if (!in.values.empty()) setVariable(id, var, in.values[var % in.values.size()], lent);
    }
    int32_t beyond = FC_GetVarName(id, n, nullptr);
    check(beyond == FC_BAD_VAR_ID, "a variable id past the table", std::to_string(beyond));
}

void readVariables(int32_t id) {
    int32_t n = FC_GetTableSize(id);
    for (int32_t var = 0; var < n; ++var) {
        double real = 1.0;
        int32_t integer = 1;
        const char* text = nullptr;
        int32_t a = FC_GetVarNumber(id, var, &real);
        int32_t b = FC_GetVarInteger(id, var, &integer);
        int32_t c = FC_GetVarString(id, var, &text);
        check(a == b && b == c, "the three reads of one variable disagree");
        check(a == FC_OK || a == FC_VALUE_EMPTY, "a variable read", std::to_string(a));
        std::string value = readText(text, "FC_GetVarString");
        if (a == FC_VALUE_EMPTY) {
            check(real == 0.0 && integer == 0 && value.empty(), "an empty variable reads as 0");
        }
    }
}

// The message must be there exactly when the code says so.
std::string lastMessage(bool expected) {
    const char* text = nullptr;
    int32_t code = FC_GetLastMessage(&text);
    std::string message = readText(text, "FC_GetLastMessage");
    check(code == (message.empty() ? FC_NOT_AN_ERROR : FC_OK), "last message code and text");
    if (expected) check(code == FC_OK, "a failure without a message");
    return message;
}

void calculate(int32_t id) {
    double real = 1.0;
    int32_t integer = 1;
    const char* text = nullptr;
    if (!calculable()) return;
    int32_t a = FC_CalcNumber(id, &real);
    check(a == FC_OK || a == FC_RESULT_EMPTY, "FC_CalcNumber", std::to_string(a));
    if (a == FC_RESULT_EMPTY) check(real == 0.0, "an empty result stores 0.0");
    lastMessage(false);
    if (!calculable()) return;
    int32_t b = FC_CalcInteger(id, &integer);
    check(b == FC_OK || b == FC_RESULT_EMPTY, "FC_CalcInteger", std::to_string(b));
    if (b == FC_RESULT_EMPTY) check(integer == 0, "an empty result stores 0");
    if (!calculable()) return;
    int32_t c = FC_CalcString(id, &text);
    check(c == FC_OK || c == FC_RESULT_EMPTY, "FC_CalcString", std::to_string(c));
    std::string value = readText(text, "FC_CalcString");
    if (value.size() > kMaxGrowth) outgrown = true;
    if (c == FC_RESULT_EMPTY) check(value.empty(), "an empty result gives the empty text");
    lastMessage(false);
    const char* listing = nullptr;
    check(FC_GetPseudocodeListing(id, &listing) == FC_OK, "FC_GetPseudocodeListing failed");
    readText(listing, "FC_GetPseudocodeListing");
}

// Whether the formula holds one of the words, in any letter case.
bool mentions(const std::string& formula, std::initializer_list<const char*> words) {
    std::string folded = formula;
    for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* word : words) {
        if (folded.find(word) != std::string::npos) return true;
    }
    return false;
}

// rand and now give another value at every calculation. A formula with an assignment never has
// a plan, so there is nothing to compare.
bool comparable(const std::string& formula) {
    return !mentions(formula, {"rand", "now", ":=", "assign"});
}

struct Numbers {
    int32_t realCode, integerCode;
    double real = 0.0;
    int32_t integer = 0;
};

Numbers calculateNumbers(int32_t id) {
    Numbers n;
    n.realCode = FC_CalcNumber(id, &n.real);
    n.integerCode = FC_CalcInteger(id, &n.integer);
    return n;
}

// A numeric slot may give its number through a plan of its own, without the pseudocode; switch
// is no step of such a plan, so the formula as the chosen value of a switch always runs the
// pseudocode. From the same start both must give the same codes and the same bits.
void compareWithPseudocode(const Inputs& in, Lent& lent) {
    if (!calculable() || !comparable(in.formula)) return;
    if (FC_Compile(2, in.formula.c_str()) != FC_OK) return;
    if (FC_Compile(3, ("switch(1, 1, (" + in.formula + "))").c_str()) != FC_OK) return;
    int32_t n = FC_GetTableSize(2);
    if (FC_GetTableSize(3) != n) return;
    for (int32_t var = 0; var < n && !in.values.empty(); ++var) {
        const std::string& value = in.values[var % in.values.size()];
        setVariable(2, var, value, lent);
        setVariable(3, var, value, lent);
    }
    Numbers direct = calculateNumbers(2);
    Numbers run = calculateNumbers(3);
    check(direct.realCode == run.realCode && direct.integerCode == run.integerCode,
          "FC_CalcNumber and FC_CalcInteger give other codes than the pseudocode");
    bool same = std::memcmp(&direct.real, &run.real, sizeof direct.real) == 0 ||
                (std::isnan(direct.real) && std::isnan(run.real));
    check(same, "FC_CalcNumber gives another real than the pseudocode",
          std::to_string(direct.real) + " against " + std::to_string(run.real));
    check(direct.integer == run.integer, "FC_CalcInteger gives another integer than the pseudocode",
          std::to_string(direct.integer) + " against " + std::to_string(run.integer));
}

// Without a count of the heap the growth bound would never hold, and an input that grows its
// texts would take all the memory there is: such a run stops before it starts.
void requireHeapCount() {
    if (heapBytes() != 0) return;
    std::fprintf(stderr,
                 "fuzz_formula: this platform tells no heap size (neither the address sanitizer "
                 "nor malloc's counters), so texts that grow at every run could not be bounded; "
                 "run it under the address sanitizer or with a malloc that answers mallinfo\n");
    std::exit(2);
}

void compileAndRun(const Inputs& in) {
    outgrown = false;
    requireHeapCount();
    heapAtStart = heapBytes();
    check(FC_Start() == FC_OK, "FC_Start on no engine");
    Lent lent0, lent1;
    int32_t code = FC_Compile(0, in.formula.c_str());
    check(code == FC_OK || code == FC_COMPILE_FAILED, "FC_Compile", std::to_string(code));
    lastMessage(code == FC_COMPILE_FAILED);
    const char* source = nullptr;
    check(FC_GetSource(0, &source) == FC_OK, "FC_GetSource of a grown slot");
    readText(source, "FC_GetSource");
    checkVariables(0, in, lent0);
    calculate(0);
    readVariables(0);
    calculate(0);  // the registers keep what the first run left in them
    readVariables(0);
    // A second slot with the same formula, compiled again with a syntax error that keeps its
    // compiled form: from then on the host may free the texts it lent to the slot.
    FC_Compile(1, in.formula.c_str());
    checkVariables(1, in, lent1);
    calculate(1);
    check(FC_Compile(1, "2x") == FC_COMPILE_FAILED, "a syntax error compiles");
    withdraw(lent1);
    calculate(1);
    readVariables(1);
    // Slot 0 again: the compile drops the registers that held the host's texts and the values
    // that the runs left behind.
    check(FC_Compile(0, in.formula.c_str()) == code, "the same formula compiles the same way");
    withdraw(lent0);
    calculate(0);
    readVariables(0);
    Lent lent23;
    compareWithPseudocode(in, lent23);
    check(FC_GetFreeExprID() >= 0, "FC_GetFreeExprID with an engine");
    check(FC_Finish() == FC_OK, "FC_Finish of the only start");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static bool zoneSet = false;
    if (!zoneSet) {
        useTimeZone(timeZone(1));
        zoneSet = true;
    }
    alternateMachineCode();
    Inputs in = split(data, size);
    checkEngineLife([&] { compileAndRun(in); });
    return 0;
}
