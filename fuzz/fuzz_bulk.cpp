// Fuzz target for bound and bulk calculation: a formula, then the points, the columns, the bound
// variables and the thread count. One engine calculates in bulk and through bound variables; a
// second engine does the same with the setters and TVX_CalcNumber point by point, in order, and
// every result, count, message and variable must agree to the bit.
//
// Then the bindings left end, by a compile that fails and keeps the compiled form or by null
// places, and their places change and are freed as a host may then free them: every road of
// both engines must still agree, reading none of them.
//
// The input is the formula, a zero byte, then: the point count (a byte, times 32), the threads (a
// byte: its remainder by ten; whether its tenths are odd says that a compile ends the bindings),
// a byte of column bits and a byte of bound bits (one per variable id), then reals of eight bytes
// each, which the points, the places and the values before the call cycle through.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_checks.h"
#include "tarvenix_engine.h"

using namespace tarvenix_fuzz;

namespace {

constexpr int32_t kSlot = 3;
constexpr int32_t kMaxVariables = 8;  // the bits of a byte

uint64_t bitsOf(double x) {
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

// A formula whose results depend on more than its inputs: the two engines' random sources and
// the clock differ.
bool dependsOnMoreThanInputs(const std::string& formula) {
    std::string lower(formula);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find("rand") != std::string::npos || lower.find("now") != std::string::npos;
}

std::string lastMessage(TVX_Engine* e) {
    const char* message = nullptr;
    TVX_GetLastMessage(e, &message);
    return readText(message, "last message");
}

// The two engines, each with the formula in kSlot.
struct Pair {
    TVX_Engine* bulk = TVX_NewEngine();
    TVX_Engine* plain = TVX_NewEngine();
    ~Pair() {
        TVX_FreeEngine(bulk);
        TVX_FreeEngine(plain);
    }
    Pair() = default;
    Pair(const Pair&) = delete;
    Pair& operator=(const Pair&) = delete;
};

// Every variable of both engines reads back alike.
void checkVariables(Pair& engines, int32_t variables, const char* when) {
    for (int32_t k = 0; k < variables; ++k) {
        double a = 0.0;
        double b = 0.0;
        int32_t codeA = TVX_GetVarNumber(engines.bulk, kSlot, k, &a);
        int32_t codeB = TVX_GetVarNumber(engines.plain, kSlot, k, &b);
        check(codeA == codeB && bitsOf(a) == bitsOf(b), when, "variable " + std::to_string(k));
    }
}

// Both engines calculate alike, as numbers and as texts, and their variables read alike.
void checkCalculations(Pair& engines, const std::string& formula, int32_t variables,
                       const char* when) {
    double a = 0.0;
    double b = 0.0;
    int32_t codeA = TVX_CalcNumber(engines.bulk, kSlot, &a);
    int32_t codeB = TVX_CalcNumber(engines.plain, kSlot, &b);
    check(codeA == codeB && bitsOf(a) == bitsOf(b), when, formula + " as a number");
    const char* textA = nullptr;
    const char* textB = nullptr;
    codeA = TVX_CalcString(engines.bulk, kSlot, &textA);
    std::string keptA = readText(textA, "text");
    codeB = TVX_CalcString(engines.plain, kSlot, &textB);
    check(codeA == codeB && keptA == readText(textB, "text"), when, formula + " as a text");
    double bulk = 0.0;
    double single = 0.0;
    TVX_CalcBulk(engines.bulk, kSlot, 1, nullptr, &bulk);
    TVX_CalcBulk(engines.plain, kSlot, 1, nullptr, &single);
    check(bitsOf(bulk) == bitsOf(single), when, formula + " in bulk");
    checkVariables(engines, variables, when);
}

// The variables still bound move to places of their own on the heap, which the bulk engine
// reads; then a compile that fails with a syntax error (which keeps the compiled form in both
// engines) or null places end every binding. The places change, are freed and their memory
// taken again with other values: the calculations after must not see any of it.
template <typename StillBound>
void endBindings(Pair& engines, const std::string& formula, int32_t variables, bool byCompile,
                 StillBound stillBound, const std::vector<double>& places) {
    std::vector<std::unique_ptr<double>> own(static_cast<std::size_t>(variables));
    for (int32_t k = 0; k < variables; ++k) {
        if (!stillBound(k)) continue;
        own[static_cast<std::size_t>(k)] =
            std::make_unique<double>(places[static_cast<std::size_t>(k)]);
        check(TVX_BindNumber(engines.bulk, kSlot, k, own[static_cast<std::size_t>(k)].get()) ==
                  TVX_OK,
              "TVX_BindNumber refused a variable of the slot");
    }
    checkCalculations(engines, formula, variables, "moved binding differs");
    if (byCompile) {
        const char* failing = "1 + 2x";
        check(TVX_Compile(engines.bulk, kSlot, failing) == TVX_COMPILE_FAILED &&
                  TVX_Compile(engines.plain, kSlot, failing) == TVX_COMPILE_FAILED,
              "a syntax error compiled");
    } else {
        for (int32_t k = 0; k < variables; ++k) {
            if (own[static_cast<std::size_t>(k)] == nullptr) continue;
            check(TVX_BindNumber(engines.bulk, kSlot, k, nullptr) == TVX_OK, "an ending refused");
        }
    }
    std::vector<std::unique_ptr<double>> taken;
    for (std::unique_ptr<double>& place : own) {
        if (place == nullptr) continue;
        *place = 1e300;
        place.reset();
        taken.push_back(std::make_unique<double>(-7.5));
    }
    checkCalculations(engines, formula, variables, "result after the bindings ended differs");
}

void run(const std::string& formula, Reader& in) {
    Pair engines;
    check(engines.bulk != nullptr && engines.plain != nullptr, "TVX_NewEngine gave null");
    int32_t compiled = TVX_Compile(engines.bulk, kSlot, formula.c_str());
    check(TVX_Compile(engines.plain, kSlot, formula.c_str()) == compiled, "compile codes differ");
    if (compiled != TVX_OK || dependsOnMoreThanInputs(formula)) return;
    int32_t variables = std::min(TVX_GetTableSize(engines.bulk, kSlot), kMaxVariables);
    int32_t n = in.byte() * 32;
    uint8_t threadByte = in.byte();
    int32_t threads = threadByte % 10;
    bool endByCompile = (threadByte / 10) % 2 != 0;
    uint8_t columnBits = in.byte();
    uint8_t boundBits = in.byte();
    std::vector<double> reals;
    while (!in.done() && reals.size() < 4096) reals.push_back(in.real());
    if (reals.empty()) reals.push_back(1.5);
    auto realAt = [&reals](std::size_t i) { return reals[i % reals.size()]; };

    // The values before the call, then the places of the bound variables.
    std::vector<double> places(kMaxVariables);
    for (int32_t k = 0; k < variables; ++k) {
        double before = realAt(static_cast<std::size_t>(k) * 7 + 1);
        TVX_SetVarNumber(engines.bulk, kSlot, k, before);
        TVX_SetVarNumber(engines.plain, kSlot, k, before);
        places[static_cast<std::size_t>(k)] = realAt(static_cast<std::size_t>(k) * 5 + 3);
        if ((boundBits >> k) & 1) {
            check(TVX_BindNumber(engines.bulk, kSlot, k, &places[static_cast<std::size_t>(k)]) ==
                      TVX_OK,
                  "TVX_BindNumber refused a variable of the slot");
        }
    }
    std::vector<std::vector<double>> values(static_cast<std::size_t>(variables));
    // One column place per variable id of the slot, as the call reads them; the ones past the
    // first eight stay null.
    std::vector<const double*> columns(
        static_cast<std::size_t>(TVX_GetTableSize(engines.bulk, kSlot)), nullptr);
    for (int32_t k = 0; k < variables; ++k) {
        if (((columnBits >> k) & 1) == 0) continue;
        std::vector<double>& column = values[static_cast<std::size_t>(k)];
        column.resize(static_cast<std::size_t>(n));
        for (int32_t i = 0; i < n; ++i) {
            column[static_cast<std::size_t>(i)] =
                realAt(static_cast<std::size_t>(i * variables + k) * 3);
        }
        columns[static_cast<std::size_t>(k)] = column.data();
    }

    std::vector<double> out(static_cast<std::size_t>(n), -1.0);
    int32_t empty = threads == 0 ? TVX_CalcBulk(engines.bulk, kSlot, n, columns.data(), out.data())
                                 : TVX_CalcBulkThreads(engines.bulk, kSlot, n, columns.data(),
                                                       out.data(), threads);
    int32_t expectedEmpty = 0;
    for (int32_t i = 0; i < n; ++i) {
        for (int32_t k = 0; k < variables; ++k) {
            double value = columns[static_cast<std::size_t>(k)] != nullptr
                               ? columns[static_cast<std::size_t>(k)][i]
                               : places[static_cast<std::size_t>(k)];
            if (columns[static_cast<std::size_t>(k)] != nullptr || ((boundBits >> k) & 1)) {
                TVX_SetVarNumber(engines.plain, kSlot, k, value);
            }
        }
        double expected = 0.0;
        if (TVX_CalcNumber(engines.plain, kSlot, &expected) != TVX_OK) {
            expected = NAN;
            ++expectedEmpty;
        }
        check(bitsOf(out[static_cast<std::size_t>(i)]) == bitsOf(expected), "bulk result differs",
              formula + " at point " + std::to_string(i));
    }
    check(empty == (n > 0 ? expectedEmpty : 0), "bulk count of empty results differs", formula);
    check(lastMessage(engines.bulk) == lastMessage(engines.plain) || n == 0,
          "last message after bulk differs", formula);
    if (n > 0) checkVariables(engines, variables, "variable after bulk differs");

    // The variables still bound read their places at a calculation of their own.
    for (int round = 0; round < 3; ++round) {
        for (int32_t k = 0; k < variables; ++k) {
            bool stillBound =
                ((boundBits >> k) & 1) && columns[static_cast<std::size_t>(k)] == nullptr;
            if (!stillBound) continue;
            places[static_cast<std::size_t>(k)] = realAt(static_cast<std::size_t>(round * 11 + k));
            TVX_SetVarNumber(engines.plain, kSlot, k, places[static_cast<std::size_t>(k)]);
        }
        double a = 0.0;
        double b = 0.0;
        int32_t codeA = TVX_CalcNumber(engines.bulk, kSlot, &a);
        int32_t codeB = TVX_CalcNumber(engines.plain, kSlot, &b);
        check(codeA == codeB && bitsOf(a) == bitsOf(b), "bound result differs", formula);
        const char* textA = nullptr;
        const char* textB = nullptr;
        codeA = TVX_CalcString(engines.bulk, kSlot, &textA);
        std::string keptA = readText(textA, "bound text");
        codeB = TVX_CalcString(engines.plain, kSlot, &textB);
        check(codeA == codeB && keptA == readText(textB, "text"), "bound text differs", formula);
        checkVariables(engines, variables, "bound variable differs");
    }
    endBindings(
        engines, formula, variables, endByCompile,
        [&](int32_t k) {
            return ((boundBits >> k) & 1) && columns[static_cast<std::size_t>(k)] == nullptr;
        },
        places);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    alternateMachineCode();
    std::size_t at = 0;
    std::string formula = piece(data, size, at);
    Reader in(data + at, size - at);
    run(formula, in);
    return 0;
}
