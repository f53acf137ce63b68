// Benchmark program: checks and registers the formula benchmarks, runs every benchmark and closes
// with the summary of ratios.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "first_results.h"
#include "formula_benchmarks.h"
#include "harness_benchmarks.h"
#include "missing_values.h"
#include "slot_memory.h"
#include "summary.h"
#include "sweep_benchmarks.h"

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize has taken its own flags out of argv by now, so whatever remains is a typing error
    // and ends the program before the checks start.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    int failures = bench::registerFormulaBenchmarks() + bench::registerHarnessBenchmarks() +
                   bench::registerSweepBenchmarks() + bench::registerFirstResults();
    bench::registerMissingValueBenchmarks();
    bench::registerSlotMemoryBenchmarks();
    bench::SummaryReporter reporter;
    // The orders must be set before the run: the reporter prints its tables in Finalize, which the
    // library calls inside RunSpecifiedBenchmarks.
    reporter.setFormulaOrder(bench::formulaLabels());
    reporter.setHarnessOrder(bench::harnessLabels());
    reporter.setSweepOrder(bench::sweepLabels(), bench::sweepPoints());
    reporter.setMissingOrder(bench::missingValueLabels());
    reporter.setMemoryOrder(bench::slotMemoryLabels());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // A disagreement does not stop the run: the remaining benchmarks are timed and summarised
    // first, and only the exit code reports it.
    if (failures > 0) {
        std::fprintf(stderr,
                     "%d engine-formula pairs disagreed with native code and were not timed\n",
                     failures);
        return 1;
    }
    return 0;
}
