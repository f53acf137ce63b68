// A host in C++ without a setter call per input: a million points in one call, on four threads.
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "tarvenix_engine.h"

int main() {
    std::unique_ptr<TVX_Engine, void (*)(TVX_Engine*)> engine(TVX_NewEngine(), TVX_FreeEngine);
    TVX_Engine* e = engine.get();
    if (e == nullptr || TVX_Compile(e, 0, "sqrt(x*x + y*y)") != TVX_OK) return 1;

    const int32_t n = 1000000;
    std::vector<double> xs(n), ys(n), out(n);
    for (int32_t i = 0; i < n; ++i) {
        xs[i] = 3.0 * (i % 1000);
        ys[i] = 4.0 * (i % 1000);
    }
    std::vector<const double*> columns(TVX_GetTableSize(e, 0), nullptr);
    columns[TVX_GetVarID(e, 0, "x")] = xs.data();
    columns[TVX_GetVarID(e, 0, "y")] = ys.data();
    int32_t empty = TVX_CalcBulkThreads(e, 0, n, columns.data(), out.data(), 4);
    if (empty < 0) return 1;

    // Each result is what TVX_SetVarNumber and TVX_CalcNumber give for its point.
    double sum = 0.0;
    for (double r : out) sum += r;
    std::printf("%d points, %d empty, sum %.0f\n", n, empty, sum);
    std::printf("point 999: %g\n", out[999]);
    return 0;
}
