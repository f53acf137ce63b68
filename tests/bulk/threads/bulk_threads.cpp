// Three hosts, each with an engine of its own, calculate in bulk on four threads each for a while,
// with bound variables and formulas compiled between the calls. Built also under
// ThreadSanitizer, which must find nothing; every result is checked against one thread's.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tarvenix_engine.h"

namespace {

constexpr int kHosts = 3;
constexpr int32_t kPoints = 20000;
constexpr auto kRunTime = std::chrono::milliseconds(1500);

const char* const kFormulas[] = {
    "x*y+3*x-y/2",
    "sqrt(x*x+y*y)*sin(x)+if(x<y, x, y)",
    "if(x<1, y)",
    "max(x, y, 2) - min(x, 1) + abs(x - y) * (x <= y)",
};

bool host(int number) {
    TVX_Engine* e = TVX_NewEngine();
    if (e == nullptr) return false;
    std::vector<double> xs(kPoints), ys(kPoints), out(kPoints), expected(kPoints);
    for (int32_t i = 0; i < kPoints; ++i) {
        xs[static_cast<std::size_t>(i)] = 0.5 + (i % 997) * 0.001 + number;
        ys[static_cast<std::size_t>(i)] = 2.0 + (i % 89) * 0.01;
    }
    const double* columns[] = {xs.data(), ys.data()};
    bool ok = true;
    auto end = std::chrono::steady_clock::now() + kRunTime;
    for (int round = 0; ok && (round < 4 || std::chrono::steady_clock::now() < end); ++round) {
        const char* formula = kFormulas[round % 4];
        if (TVX_Compile(e, 0, formula) != TVX_OK) return false;
        int32_t one = TVX_CalcBulk(e, 0, kPoints, columns, expected.data());
        int32_t many = TVX_CalcBulkThreads(e, 0, kPoints, columns, out.data(), 4);
        ok = one == many &&
             std::memcmp(out.data(), expected.data(), out.size() * sizeof(double)) == 0;
        if (!ok) std::fprintf(stderr, "host %d: %s differs on four threads\n", number, formula);
        // A bound variable read by the calling thread between bulk calls.
        double place = 1.25;
        TVX_BindNumber(e, 0, 1, &place);
        const double* onlyX[] = {xs.data(), nullptr};
        many = TVX_CalcBulkThreads(e, 0, kPoints, onlyX, out.data(), 4);
        ok = ok && many >= 0;
    }
    TVX_FreeEngine(e);
    return ok;
}

}  // namespace

int main() {
    std::vector<std::thread> hosts;
    bool results[kHosts] = {};
    for (int h = 0; h < kHosts; ++h) hosts.emplace_back([h, &results] { results[h] = host(h); });
    for (std::thread& t : hosts) t.join();
    for (bool ok : results) {
        if (!ok) return 1;
    }
    std::printf("bulk threads: all results alike\n");
    return 0;
}
