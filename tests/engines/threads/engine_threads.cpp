// Eight threads, each with an engine of its own, compile and calculate for a while, and the
// process-wide engine works on the main thread meanwhile. Built also under ThreadSanitizer, which
// must find nothing; every result is checked as well. Exits with 0 when all is right.
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tarvenix.h"
#include "tarvenix_engine.h"

namespace {

constexpr int kThreads = 8;
constexpr auto kRunTime = std::chrono::milliseconds(1500);

std::atomic<int> failures{0};

void fail(int thread, const char* what, const std::string& detail) {
    if (failures.fetch_add(1) < 20)
        std::fprintf(stderr, "thread %d: %s: %s\n", thread, what, detail.c_str());
}

// A host function: the thread number it was defined with, plus its argument.
void FC_CALL plusThread(void* user, int32_t, const TVX_Value* const* arguments, TVX_Value* result) {
    TVX_SetReal(result, *static_cast<const int*>(user) + TVX_ValueReal(arguments[0]));
}

// A formula calculated often enough to be written out as machine code, which the engines on
// every thread place into the same regions, seal and give back at the same time.
constexpr int kCalculationsToMachineCode = 1000;
bool machineCode(TVX_Engine* e, int32_t id, int thread, int n) {
    if (TVX_Compile(e, id, "x*y + 3*x - y/2 + sqrt(x)") != TVX_OK) return false;
    int32_t vx = TVX_GetVarID(e, id, "x"), vy = TVX_GetVarID(e, id, "y");
    for (int k = 0; k <= kCalculationsToMachineCode; ++k) {
        double x = 4.0 + (n + k) % 16, y = thread, result = 0;
        TVX_SetVarNumber(e, id, vx, x);
        TVX_SetVarNumber(e, id, vy, y);
        if (TVX_CalcNumber(e, id, &result) != TVX_OK ||
            result != x * y + 3 * x - y / 2 + std::sqrt(x)) {
            return false;
        }
    }
    return true;
}

// One round on an engine of its own: every kind of work an engine does, each result checked.
void round(TVX_Engine* e, int thread, int n) {
    int32_t id = TVX_GetFreeExprID(e);
    if (TVX_Compile(e, id, "x*2 + y + plus(lift) - thread") != TVX_OK)
        return fail(thread, "compile", "");
    TVX_SetVarInteger(e, id, TVX_GetVarID(e, id, "x"), n);
    TVX_SetVarNumber(e, id, TVX_GetVarID(e, id, "y"), thread);
    double real = 0;
    if (TVX_CalcNumber(e, id, &real) != TVX_OK || real != 2.0 * n + thread + 0.5) {
        fail(thread, "number", std::to_string(real));
    }
    int32_t text = id + 1;
    TVX_Compile(e, text, "\"[t] is [t * 1 %05.1f] at \" & Year(date(\"2024/03/01\"))");
    std::string value = std::to_string(n % 1000);
    TVX_SetVarString(e, text, 0, value.c_str());
    const char* out = nullptr;
    char expected[64];
    std::snprintf(expected, sizeof expected, "%d is %05.1f at 2024", n % 1000, n % 1000 * 1.0);
    if (TVX_CalcString(e, text, &out) != TVX_OK || std::strcmp(out, expected) != 0) {
        fail(thread, "text", out != nullptr ? out : "<null>");
    }
    double drawn = 0;  // rand reaches its upper bound once in 32768 draws
    TVX_Compile(e, text + 1, "rand(10, 20)");
    if (TVX_CalcNumber(e, text + 1, &drawn) != TVX_OK || drawn < 10 || drawn > 20) {
        {
            char b[40];
            std::snprintf(b, sizeof b, "%.17g", drawn);
            fail(thread, "rand", b);
        }
    }
    if (TVX_Compile(e, text + 2, "1 + nosuch(2)") != TVX_COMPILE_FAILED) fail(thread, "error", "");
    const char* message = nullptr;
    if (TVX_GetLastMessage(e, &message) != TVX_OK ||
        std::strcmp(message, "Unknown function 'nosuch'") != 0) {
        fail(thread, "message", message != nullptr ? message : "<null>");
    }
    TVX_GetPseudocodeListing(e, id, &out);
    TVX_GetMemoryReport(e, &out);
    int32_t hot = text + 3;
    if (!machineCode(e, hot, thread, n)) fail(thread, "machine code", "");
    for (int32_t k = id; k <= hot; ++k) TVX_FreeExpr(e, k);
}

void ownEngineThread(int thread, std::chrono::steady_clock::time_point end) {
    TVX_Engine* e = TVX_NewEngine();
    if (e == nullptr) return fail(thread, "new engine", "null");
    TVX_DefineFunction(e, "plus", 1, 1, plusThread, &thread);
    TVX_DefineConstantNumber(e, "lift", 0.5);
    TVX_DefineConstantNumber(e, "thread", thread);
    // The first round grows the slot table, which stays; every later round gives back all it took.
    round(e, thread, 0);
    const char* start = nullptr;
    TVX_GetMemoryReport(e, &start);
    std::string before = start;
    for (int n = 1; std::chrono::steady_clock::now() < end; ++n) round(e, thread, n);
    const char* after = nullptr;
    TVX_GetMemoryReport(e, &after);
    if (before != after) fail(thread, "memory report changed", std::string(before) + " / " + after);
    TVX_FreeEngine(e);
}

// The process-wide engine on the main thread, at the same time as the others.
void processEngineWork(std::chrono::steady_clock::time_point end) {
    FC_Start();
    FC_Compile(0, "sin(x)^2 + cos(x)^2");
    for (int n = 0; std::chrono::steady_clock::now() < end; ++n) {
        FC_SetVarNumber(0, 0, n);
        double one = 0;
        if (FC_CalcNumber(0, &one) != FC_OK || std::fabs(one - 1.0) > 1e-12)
            fail(-1, "fc", std::to_string(one));
        FC_Compile(1, "\"n=[n]\"");
        FC_SetVarInteger(1, 0, n);
        const char* out = nullptr;
        FC_CalcString(1, &out);
        if (std::string(out) != "n=" + std::to_string(n)) fail(-1, "fc text", out);
    }
    FC_Finish();
}

}  // namespace

int main() {
    auto end = std::chrono::steady_clock::now() + kRunTime;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back(ownEngineThread, t, end);
    processEngineWork(end);
    for (std::thread& t : threads) t.join();
    if (failures.load() != 0) {
        std::fprintf(stderr, "%d failures\n", failures.load());
        return 1;
    }
    std::puts("eight engines on eight threads: every result right");
    return 0;
}
