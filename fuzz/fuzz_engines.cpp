// Fuzz target for the engine interface: the input is a program of TVX_ calls spread over three
// engines of their own, with host functions (one of which calls its own engine, which must
// refuse), constants, declared names, released slots, error positions and memory budgets. Codes are
// checked against what each call may answer, every handed-out text is read, and every place of a
// compile message must lie within its source.
//
// Each call is one byte (the call, and the engine in the top bits) followed by its arguments,
// each one byte: a slot id, a variable id, a choice from a table, or a length of text bytes.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_checks.h"
#include "tarvenix_engine.h"

using namespace tarvenix_fuzz;

namespace {

// The top three bits of a call give 0 to 7, taken by remainder: 0, 3 and 6 choose the first
// engine, 2 and 5 the last.
constexpr int kEngines = 3;
// Compiles and variable settings use ids 0 to 7. Calculating, releasing and reading texts also
// reach id 8, which no call here fills, so the answer for an unused slot is tried too.
constexpr int32_t kSlots = 8;

// Several formulas compile or fail according to which functions, constants and names the input has
// defined before. The last one grows its text: two rounds of four copies make 16 of the first
// value.
const char* const kFormulas[] = {
    "x * 2 + y",
    "twice(x) + k",
    "echo(s) & label",
    "fail(s)",
    "again(1) + x",
    "\"[x] and [twice(y) %5.2f]\"",
    "sum(1, 2, x, y, k)",
    "twice()",
    "t := x, t + y",
    "undeclared + x",
    "1 +",
    "a + 2x",
    "nosuch(1)",
    "format(\"%d\", x)",
    "rand(1, 2) < 3",
    "date(s) + x",
    "a := echo(s) & label & x, a := a & a & a & a, a := a & a & a & a, len(\"[a][a][a][a]\")",
};
// One table serves functions, constants and declared variables, so the same name may be asked for
// in several roles on one engine.
const char* const kNames[] = {"twice", "echo", "fail", "again", "sum", "k", "label",
                              "sin",   "pi",   "x",    "*Add",  "or",  "",  "two words"};
const char* const kTexts[] = {"", "12", "hello", "2005/07/29", "%d%%", "a [b] c"};
// None, one that refuses every text, and some that the growing formula above passes.
const int64_t kBudgets[] = {0, 1, 4096, 65536, 1 << 20};

// The engine a host function of engine slot e belongs to, for the function that calls it.
struct Owner {
    // Points at the place in the engines array, not at the engine itself, so that it leads to the
    // new engine after a step has replaced the old one.
    TVX_Engine** engine;
};

void FC_CALL twice(void*, int32_t, const TVX_Value* const* a, TVX_Value* r) {
    TVX_SetReal(r, 2 * TVX_ValueReal(a[0]));
}
// Joins the texts of its arguments, each checked as it is read; with no arguments the result is an
// empty text.
void FC_CALL echo(void*, int32_t n, const TVX_Value* const* a, TVX_Value* r) {
    std::string text;
    for (int32_t i = 0; i < n; ++i) text += readText(TVX_ValueText(a[i]), "TVX_ValueText");
    TVX_SetText(r, text.c_str());
}
// The error's text is the first argument's, or null when there is none, so both forms reach
// TVX_SetError.
void FC_CALL failing(void*, int32_t n, const TVX_Value* const* a, TVX_Value* r) {
    TVX_SetError(r, n > 0 ? TVX_ValueText(a[0]) : nullptr);
}
void FC_CALL sum(void*, int32_t n, const TVX_Value* const* a, TVX_Value* r) {
    double total = 0;
    for (int32_t i = 0; i < n; ++i) total += TVX_ValueReal(a[i]);
    TVX_SetReal(r, total);
}
// Calls its own engine, which must refuse every call and change nothing.
void FC_CALL again(void* user, int32_t, const TVX_Value* const*, TVX_Value* r) {
    // Looked up at the time of the call, which is why the owner must outlive each engine that was
    // given its address.
    TVX_Engine* own = *static_cast<Owner*>(user)->engine;
    double x = 0;
    const char* text = nullptr;
    check(TVX_Compile(own, 0, "1") == TVX_ENGINE_BUSY, "own engine compiled from a callback");
    check(TVX_CalcNumber(own, 0, &x) == TVX_ENGINE_BUSY, "own engine calculated from a callback");
    check(TVX_FreeExpr(own, 0) == TVX_ENGINE_BUSY, "own engine freed a slot from a callback");
    check(TVX_GetLastMessage(own, &text) == TVX_ENGINE_BUSY, "own engine answered from a callback");
    TVX_FreeEngine(own);  // refused: the engine must live on
    TVX_SetInteger(r, 1);
}
// The function is chosen apart from its name, so a formula's sum may well run failing or again.
const TVX_Function kFunctions[] = {twice, echo, failing, sum, again};

// The state of one input: the reading position, the engines, and what the checks must remember
// between calls. The engines are given addresses of its owners, so the object must not be moved or
// copied while they live.
struct Fuzz {
    Fuzz(const uint8_t* input, std::size_t length) : data(input), size(length) {}

    const uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    TVX_Engine* engines[kEngines] = {};
    Owner owners[kEngines] = {};
    // The text last given to TVX_Compile on each engine, in whichever slot and whether or not it
    // compiled; place() measures against it.
    std::string lastSource[kEngines];
    std::vector<std::string> lent;  // texts lent to variables live for the whole input

    // Past the end every read gives 0, so a call cut short still runs, with zeros for its
    // remaining arguments.
    uint8_t next() { return at < size ? data[at++] : 0; }
    bool more() const { return at < size; }

    // A first byte below 200 picks a formula by remainder: 20 gives 20 % 17 = 3, "fail(s)". From
    // 200 on, the next byte gives the length of a raw text, at most 47 bytes, and the input's end
    // may shorten it.
    std::string text() {
        uint8_t choice = next();
        if (choice < 200) return kFormulas[choice % (sizeof kFormulas / sizeof *kFormulas)];
        std::string raw;
        for (uint8_t n = next() % 48; n > 0 && more(); --n) raw += static_cast<char>(next());
        return raw;
    }

    // All three engines exist before the first call and a replaced one is renewed at once, so no
    // step meets a null engine. They are freed here, while the lent texts still live.
    void run() {
        for (int k = 0; k < kEngines; ++k) {
            owners[k].engine = &engines[k];
            engines[k] = TVX_NewEngine();
            check(engines[k] != nullptr, "TVX_NewEngine gave null");
        }
        // The list must never grow past this reserve: a short text may lie inside its string
        // object, and moving the objects would leave the lent pointers dangling. setVariable()
        // stops adding at the capacity.
        lent.reserve(256);
        while (more()) step();
        for (TVX_Engine* e : engines) TVX_FreeEngine(e);
    }

    // The low five bits choose the call and the top three the engine: 106 is 3 * 32 + 10, so it
    // sets a budget on engine 3 % 3 = 0.
    void step() {
        uint8_t op = next();
        int k = (op >> 5) % kEngines;
        TVX_Engine* e = engines[k];
        switch (op & 31) {
            case 0:
                compile(k);
                break;
            case 1:
                calculate(e);
                break;
            case 2:
                setVariable(e);
                break;
            case 3:
                release(e);
                break;
            case 4:
                define(k);
                break;
            case 5:
                constant(e);
                break;
            case 6:
                declare(e);
                break;
            case 7:
                place(k);
                break;
            case 8:
                texts(e);
                break;
            case 10:
                budget(e);
                break;
            case 9:
                // From here e points to a freed engine, so only engines[k] may be used. The new
                // engine has compiled nothing, hence the cleared source.
                TVX_FreeEngine(e);
                engines[k] = TVX_NewEngine();
                check(engines[k] != nullptr, "TVX_NewEngine gave null");
                lastSource[k].clear();
                break;
            // The values 11 to 31 land here, so with case 1 a calculation takes 22 of the 32
            // choices.
            default:
                calculate(e);
                break;
        }
    }

    void compile(int k) {
        int32_t id = next() % kSlots;
        std::string source = text();
        int32_t code = TVX_Compile(engines[k], id, source.c_str());
        check(code == TVX_OK || code == TVX_COMPILE_FAILED, "TVX_Compile code");
        // Kept after a failure as well, since that is when a message has a place in the source.
        lastSource[k] = source;
        // A slot just filled must not be offered as free.
        if (code == TVX_OK) check(TVX_GetFreeExprID(engines[k]) != id, "a compiled slot is free");
    }

    // Asks the same slot for a number, an integer and a text in turn; each may answer only
    // success, an empty result or a bad slot id.
    void calculate(TVX_Engine* e) {
        int32_t id = next() % (kSlots + 1);
        double x = 0;
        int32_t n = 0;
        const char* s = nullptr;
        int32_t a = TVX_CalcNumber(e, id, &x);
        int32_t b = TVX_CalcInteger(e, id, &n);
        int32_t c = TVX_CalcString(e, id, &s);
        for (int32_t code : {a, b, c}) {
            check(code == TVX_OK || code == TVX_RESULT_EMPTY || code == TVX_BAD_EXPR_ID,
                  "calculation code", std::to_string(code));
        }
        // An empty result must still hand out a readable text; only a bad slot id excuses the call
        // from it.
        if (c != TVX_BAD_EXPR_ID) readText(s, "TVX_CalcString");
        // The message must be readable after any of the outcomes above, a bad slot id included.
        TVX_GetLastMessage(e, &s);
        readText(s, "TVX_GetLastMessage");
    }

    // One byte gives both kind and value: the remainder by three picks number, integer or text. So
    // 150 sets the number 55, and 31 the integer -69.
    void setVariable(TVX_Engine* e) {
        int32_t id = next() % kSlots;
        int32_t var = next() % 4;
        uint8_t how = next();
        int32_t code = TVX_OK;
        if (how % 3 == 0) code = TVX_SetVarNumber(e, id, var, how * 0.5 - 20);
        if (how % 3 == 1) code = TVX_SetVarInteger(e, id, var, how - 100);
        // Once the list is full the call is left out, and the code stays TVX_OK for the check
        // below.
        if (how % 3 == 2 && lent.size() < lent.capacity()) {
            lent.emplace_back(kTexts[how % (sizeof kTexts / sizeof *kTexts)]);
            code = TVX_SetVarString(e, id, var, lent.back().c_str());
        }
        check(code == TVX_OK || code == TVX_BAD_VAR_ID || code == TVX_BAD_EXPR_ID, "set code");
    }

    void release(TVX_Engine* e) {
        int32_t id = next() % (kSlots + 1);
        int32_t code = TVX_FreeExpr(e, id);
        check(code == TVX_OK || code == TVX_BAD_EXPR_ID, "TVX_FreeExpr code");
        // The id offered may be lower than the freed one, when another slot was free already, but
        // never higher: after freeing 5, an offer of 2 passes and 6 fails.
        if (code == TVX_OK) check(TVX_GetFreeExprID(e) <= id, "a freed id is not offered");
        if (code == TVX_OK) check(TVX_GetTableSize(e, id) == 0, "a freed slot has variables");
    }

    // The bounds are drawn apart, low from 0 to 2 and high from -1 to 3, so high may lie below
    // low. The owner's address goes along as the user pointer, which again() needs to find its
    // engine.
    void define(int k) {
        const char* name = kNames[next() % (sizeof kNames / sizeof *kNames)];
        TVX_Function f = kFunctions[next() % (sizeof kFunctions / sizeof *kFunctions)];
        int32_t low = next() % 3;
        int32_t high = static_cast<int32_t>(next() % 5) - 1;
        int32_t code = TVX_DefineFunction(engines[k], name, low, high, f, &owners[k]);
        check(code == TVX_OK || code == TVX_NAME_TAKEN || code == TVX_BAD_DEFINITION,
              "TVX_DefineFunction code");
        // Of all the names in the table, only this one must be refused whatever the function and
        // bounds.
        if (std::strcmp(name, "sin") == 0) check(code != TVX_OK, "sin was defined");
    }

    void constant(TVX_Engine* e) {
        const char* name = kNames[next() % (sizeof kNames / sizeof *kNames)];
        uint8_t how = next();
        // An even byte defines a number equal to itself, an odd one a text from the table.
        int32_t code = how % 2 == 0 ? TVX_DefineConstantNumber(e, name, how)
                                    : TVX_DefineConstantText(
                                          e, name, kTexts[how % (sizeof kTexts / sizeof *kTexts)]);
        // Running out of memory is an allowed answer here because an earlier step may have set a
        // small budget on this engine.
        check(code == TVX_OK || code == TVX_NAME_TAKEN || code == TVX_BAD_DEFINITION ||
                  code == TVX_NO_MEMORY,
              "constant code");
    }

    void declare(TVX_Engine* e) {
        uint8_t how = next();
        // A multiple of four sets the switch instead of declaring a name: 4 and 12 turn it on, 0
        // and 8 turn it off.
        if (how % 4 == 0) {
            check(TVX_SetDeclaredNamesOnly(e, how & 4) == TVX_OK, "TVX_SetDeclaredNamesOnly");
            return;
        }
        int32_t code = TVX_DeclareVariable(e, kNames[how % (sizeof kNames / sizeof *kNames)]);
        check(code == TVX_OK || code == TVX_BAD_DEFINITION, "TVX_DeclareVariable code");
    }

    void place(int k) {
        // Both start at -1, so a call that answers TVX_OK without filling them fails the check
        // below.
        int32_t offset = -1;
        int32_t length = -1;
        int32_t code = TVX_GetErrorPosition(engines[k], &offset, &length);
        check(code == TVX_OK || code == TVX_NOT_AN_ERROR, "TVX_GetErrorPosition code");
        if (code != TVX_OK) return;
        // Counted to the first zero byte, as the library was given the source: a raw text may hold
        // zeros, and its size() would then allow places too far along.
        std::size_t size = std::strlen(lastSource[k].c_str());
        // The signs are tested before the cast to an unsigned type. In "1 +", three bytes long,
        // offset 3 with length 0 passes, while offset 3 with length 1 fails.
        check(offset >= 0 && length >= 0 && static_cast<std::size_t>(offset) + length <= size,
              "a message's place lies outside its source",
              lastSource[k] + " " + std::to_string(offset) + "+" + std::to_string(length));
    }

    void budget(TVX_Engine* e) {
        int64_t bytes = kBudgets[next() % (sizeof kBudgets / sizeof *kBudgets)];
        check(TVX_SetMemoryLimit(e, bytes) == TVX_OK, "TVX_SetMemoryLimit code");
        // Taking the budget from -1 gives a negative number for every entry: 0 becomes -1 and 4096
        // becomes -4097.
        check(TVX_SetMemoryLimit(e, -1 - bytes) == TVX_BAD_ARGUMENT, "a budget below 0 was taken");
    }

    // The slot may be unused or without variables, so these texts are read only when the call
    // succeeds; the memory report depends on no slot and must always answer.
    void texts(TVX_Engine* e) {
        int32_t id = next() % (kSlots + 1);
        const char* s = nullptr;
        if (TVX_GetSource(e, id, &s) == TVX_OK) readText(s, "TVX_GetSource");
        if (TVX_GetPseudocodeListing(e, id, &s) == TVX_OK) readText(s, "TVX_GetPseudocodeListing");
        if (TVX_GetVarName(e, id, 0, &s) == TVX_OK) readText(s, "TVX_GetVarName");
        if (TVX_GetVarString(e, id, 0, &s) == TVX_OK) readText(s, "TVX_GetVarString");
        check(TVX_GetMemoryReport(e, &s) == TVX_OK, "TVX_GetMemoryReport code");
        readText(s, "TVX_GetMemoryReport");
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // Called once for each input and before any engine exists, so that one setting holds for the
    // whole program of calls.
    alternateMachineCode();
    Fuzz fuzz(data, size);
    fuzz.run();
    return 0;
}
