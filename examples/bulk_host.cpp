// A host in C++ without a setter call per input: a bound variable, then a million points in one
// call, on four threads.
#include <cstdio>
#include <vector>

#include "tarvenix_engine.hpp"

int main() {
    try {
        tarvenix::Engine engine;
        tarvenix::Formula distance(engine, "sqrt(x*x + y*y)");

        // Bound: each calculation reads x where it is; x must outlive the binding.
        double x = 0.0;
        distance.bind("x", x);
        distance.set("y", 4.0);
        for (x = 3.0; x <= 5.0; x += 1.0) std::printf("x = %g: %g\n", x, distance.number());

        // Bulk: a column per variable, by name, each with a value per result. The column of x
        // ends its binding.
        const int32_t n = 1000000;
        std::vector<double> xs(n), ys(n), out(n);
        for (int32_t i = 0; i < n; ++i) {
            xs[i] = 3.0 * (i % 1000);
            ys[i] = 4.0 * (i % 1000);
        }
        int32_t empty = distance.calculateBulk({{"x", xs}, {"y", ys}}, out, 4);

        // Each result is what set() of its point's values and number() give.
        double sum = 0.0;
        for (double r : out) sum += r;
        std::printf("%d points, %d empty, sum %.0f\n", n, empty, sum);
        std::printf("point 999: %g\n", out[999]);
    } catch (const tarvenix::Error& error) {
        std::printf("error %d: %s\n", error.code(), error.what());
        return 1;
    }
    return 0;
}
