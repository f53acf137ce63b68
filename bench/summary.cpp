// Summary reporter: the console output, then one line per formula with the ratios of Tarvenix to
// each peer and to native code, and their geometric means.
#include "summary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "slot_memory.h"

namespace bench {

// The order matters: printTable takes entry 0 as the numerator of its ratios and the others as
// denominators. Each name must equal the last part of a benchmark name such as
// "calc/linear/muparser", or its cells stay empty.
const std::vector<std::string> kEngines = {"tarvenix", "muparser", "fparser", "fparser-opt",
                                           "native"};

namespace {

// Keys are "label/engine". As a static inside the function, the map is built at the first call,
// whoever makes it.
std::map<std::string, bool>& identities() {
    static std::map<std::string, bool> kept;
    return kept;
}

// The adjusted time is per iteration in the run's own unit; the multiplier is the number of those
// units in a second. A run of 2.5 ms gives 2.5 / 1e3 * 1e9 = 2.5e6 ns, so benchmarks registered in
// different units can be compared.
double nanoseconds(const benchmark::BenchmarkReporter::Run& run) {
    return run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
}

// Averages logarithms, so that 0.5 and 2.0 give exp(0) = 1 and neither direction of a ratio weighs
// more. add needs a positive ratio, since a zero or the -1 of a missing time would spoil the sum;
// the callers test for that first. With nothing added the value is -1, the mark for not measured.
struct GeometricMean {
    double logSum = 0.0;
    int count = 0;
    void add(double ratio) {
        logSum += std::log(ratio);
        ++count;
    }
    double value() const { return count > 0 ? std::exp(logSum / count) : -1.0; }
};

// A negative value means not measured and prints as a dash. The format goes to printf as it
// stands, so it must take exactly one double and bring its own closing bar.
void printCell(double value, const char* format) {
    if (value < 0) {
        std::printf(" %10s |", "-");
    } else {
        std::printf(format, value);
    }
}

}  // namespace

// A second note for the same pair replaces the first.
void noteBitIdentity(const std::string& label, const std::string& engine, bool identical) {
    identities()[label + "/" + engine] = identical;
}

// A pair that was never noted counts as not identical, so it gets a star in the tables and stays
// out of the targets limited to bit-identical peers.
bool bitIdentical(const std::string& label, const std::string& engine) {
    auto found = identities().find(label + "/" + engine);
    return found != identities().end() && found->second;
}

// Prefers the median the library worked out over repetitions and otherwise takes the median of the
// single runs: 3, 1, 2 give 2, and 1, 2, 3, 10 give (2 + 3) / 2 = 2.5. It sorts a copy because the
// method is const. Without either it answers -1.
double SummaryReporter::Times::value() const {
    if (median >= 0) return median;
    if (runs.empty()) return -1.0;
    std::vector<double> sorted = runs;
    std::sort(sorted.begin(), sorted.end());
    std::size_t n = sorted.size();
    return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
}

void SummaryReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        // A skipped or failed benchmark leaves no entry, so find answers -1 for it instead of a
        // meaningless time.
        if (run.error_occurred) continue;
        // function_name is the registered name without suffixes the library adds, such as
        // "/iterations:1" or "/real_time", so find can rebuild the key from kind, label and
        // engine.
        Times& times = times_[run.run_name.function_name];
        if (run.run_type == Run::RT_Aggregate) {
            // Of the aggregates only the median is kept; a mean or a standard deviation must not
            // land among the runs. When only aggregates are reported, this is the sole source of
            // the time.
            if (run.aggregate_name == "median") times.median = nanoseconds(run);
        } else {
            times.runs.push_back(nanoseconds(run));
        }
    }
}

void SummaryReporter::Finalize() {
    ConsoleReporter::Finalize();
    std::fflush(stdout);
    // Times are kept in nanoseconds; the last argument scales them to the unit named in the
    // heading, 1.0 for ns and 1e-3 for us.
    printTable("calc", "ns per calculation", 1.0);
    printTable("compile", "us per compile", 1e-3);
    printFirst();
    printHarness();
    printBulk();
    printSweep();
    // Comes last because it also prints the missing-value and memory tables, whose worst or chosen
    // ratio it needs, just before its own.
    printTargets();
    std::fflush(stdout);
}

// Looks up "kind/label/engine" and answers -1 both for a name that never ran and for one that
// ended in an error.
double SummaryReporter::find(const std::string& kind, const std::string& label,
                             const std::string& engine) const {
    auto found = times_.find(kind + "/" + label + "/" + engine);
    return found != times_.end() ? found->second.value() : -1.0;
}

namespace {

// Answers -1 unless both times are positive, so a missing time passes through every ratio as not
// measured and nothing is divided by zero.
double ratio(double a, double b) {
    return a > 0 && b > 0 ? a / b : -1.0;
}

// The harness formulas whose plan is one step: it runs on a runner of its own and never as
// machine code, so that their steps road is their bound road.
bool oneStep(const std::string& label) {
    // The labels are matched by hand: another formula of one step in the harness table has to be
    // added here, or it gets a row in the translate table and counts in the steps target.
    return label == "plus1" || label == "affine" || label == "hypot";
}

}  // namespace

// The harness point by point: the FC_ road, bound variables and the peers; a ratio to a peer
// whose results are not bit-identical to the FC_ road is marked with a star.
void SummaryReporter::printHarness() const {
    const std::vector<std::string> engines = {"fc",      "bound",       "steps",  "muparser",
                                              "fparser", "fparser-opt", "exprtk", "native"};
    // The first formula's FC_ time decides for the whole table, so a benchmark filter that leaves
    // that formula out hides the others too.
    if (harness_.empty() || find("harness", harness_[0], "fc") < 0) return;
    std::printf("\nharness: ns per calculation (median, CPU time)\n\n| %-8s |", "formula");
    for (const std::string& engine : engines) std::printf(" %11s |", engine.c_str());
    std::printf(
        " fc/mup | bound/mup | fc/fp | fc/fp-opt | bound/exprtk | steps/exprtk | fc/native |\n"
        "|----------|");
    for (std::size_t e = 0; e < engines.size(); ++e) std::printf("------------:|");
    std::printf(
        "-------:|----------:|------:|----------:|-------------:|-------------:|----------:|\n");
    for (const std::string& label : harness_) {
        std::printf("| %-8s |", label.c_str());
        for (const std::string& engine : engines)
            printCell(find("harness", label, engine), " %11.3f |");
        // The ratios from here on go straight to printf, so one with a missing time shows as
        // -1.000, while the time cells before them show a dash.
        double fc = find("harness", label, "fc");
        std::printf(" %6.3f |", ratio(fc, find("harness", label, "muparser")));
        std::printf(" %9.3f |",
                    ratio(find("harness", label, "bound"), find("harness", label, "muparser")));
        std::printf(" %5.3f%s|", ratio(fc, find("harness", label, "fparser")),
                    bitIdentical(label, "fparser") ? " " : "*");
        std::printf(" %8.3f%s|", ratio(fc, find("harness", label, "fparser-opt")),
                    bitIdentical(label, "fparser-opt") ? " " : "*");
        // Both roads are divided by the same ExprTk time and share its star, which speaks of
        // ExprTk's results and not of the road.
        for (const char* road : {"bound", "steps"}) {
            std::printf(" %11.3f%s|",
                        ratio(find("harness", label, road), find("harness", label, "exprtk")),
                        bitIdentical(label, "exprtk") ? " " : "*");
        }
        std::printf(" %9.3f |\n", ratio(fc, find("harness", label, "native")));
    }
    std::printf("\n* the peer's results differ from the formula's as written on some points\n");
    // Called from here, after the check that harness_ is not empty, because printTranslation reads
    // harness_[0] without a check of its own.
    printTranslation();
}

// Writing the machine code: a build and its first calculation with the steps kept and with the
// code written at once, their difference, and how many calculations on the machine code (the
// bound road) rather than on the steps repay it.
void SummaryReporter::printTranslation() const {
    if (find("translate", harness_[0], "steps") < 0) return;
    std::printf(
        "\ntranslate: us per build and first calculation (median, CPU time), and the "
        "calculations that repay the machine code\n\n| %-8s | steps | machine | writing | steps "
        "ns | machine ns | repaid after |\n|---|---:|---:|---:|---:|---:|---:|\n",
        "formula");
    for (const std::string& label : harness_) {
        // With no machine code to write there is nothing to repay.
        if (oneStep(label)) continue;
        double steps = find("translate", label, "steps");
        double machine = find("translate", label, "machine");
        double onSteps = find("harness", label, "steps");
        double onMachine = find("harness", label, "bound");
        double writing = machine - steps;  // ns, as every time the reporter keeps
        // Nanoseconds saved by each calculation on the machine code.
        double gain = onSteps - onMachine;
        std::printf("| %-8s | %7.3f | %7.3f | %7.3f | %7.3f | %7.3f |", label.c_str(), steps * 1e-3,
                    machine * 1e-3, writing * 1e-3, onSteps, onMachine);
        // The break-even count is the extra build time over the saving per calculation: 20000 ns
        // of writing and 5 ns saved give 4000 calculations. Without a saving the division would
        // give a negative or infinite count, so the cell says never.
        if (gain > 0) {
            std::printf(" %9.0f |\n", writing / gain);
        } else {
            std::printf(" %9s |\n", "never");
        }
    }
}

// First results: us per new formula compiled and calculated once (median), and the FC_ road and
// the engine of its own over each peer, with their geometric means.
void SummaryReporter::printFirst() const {
    const std::vector<std::string> engines = {"fc", "engine", "muparser", "fparser", "exprtk"};
    // Numerator first, denominator second; the header, the row cells and the means all follow this
    // order, so a pair added here appears in all three.
    const std::vector<std::pair<std::string, std::string>> ratios = {
        {"fc", "fparser"}, {"engine", "fparser"}, {"fc", "muparser"}, {"fc", "exprtk"}};
    if (order_.empty() || find("first", order_[0], "fc") < 0) return;
    std::printf("\nfirst: us per new formula, compiled and calculated once (median, CPU time)\n\n");
    std::printf("| %-8s |", "formula");
    for (const std::string& engine : engines) std::printf(" %10s |", engine.c_str());
    for (const auto& [own, peer] : ratios) std::printf(" %s/%s |", own.c_str(), peer.c_str());
    std::printf("\n|----------|");
    for (std::size_t e = 0; e < engines.size(); ++e) std::printf("-----------:|");
    for (std::size_t r = 0; r < ratios.size(); ++r) std::printf("---:|");
    std::printf("\n");
    std::vector<GeometricMean> means(ratios.size());
    for (const std::string& label : order_) {
        // Formulas without an FC_ time get no row and do not enter the means.
        if (find("first", label, "fc") < 0) continue;
        std::printf("| %-8s |", label.c_str());
        for (const std::string& engine : engines) {
            double t = find("first", label, engine);
            printCell(t > 0 ? t * 1e-3 : -1.0, " %10.3f |");
        }
        for (std::size_t r = 0; r < ratios.size(); ++r) {
            double q = ratio(find("first", label, ratios[r].first),
                             find("first", label, ratios[r].second));
            // Only pairs with both times count, so each mean may cover fewer formulas than the
            // table has rows.
            if (q > 0) means[r].add(q);
            printCell(q, " %6.3f |");
        }
        std::printf("\n");
    }
    std::printf("| %-8s |", "geomean");
    for (std::size_t e = 0; e < engines.size(); ++e) std::printf(" %10s |", "");
    for (const GeometricMean& mean : means) printCell(mean.value(), " %6.3f |");
    std::printf("\n");
}

// The harness in bulk over 10^6 points: ns per point, and the ratios of the targets.
void SummaryReporter::printBulk() const {
    const std::vector<std::string> engines = {"tarvenix", "tarvenix-8", "muparser-1",
                                              "muparser-omp", "native"};
    if (harness_.empty() || find("bulk", harness_[0], "tarvenix") < 0) return;
    // One timed iteration is taken to be a pass over 10^6 points, so 2.5e6 ns become 2.5 ns per
    // point. It has to change together with the number of points in bulk.
    const double perPoint = 1.0 / 1e6;
    std::printf(
        "\nbulk: ns per point over 10^6 points (median; CPU time on one thread, real time "
        "on several)\n\n| %-8s |",
        "formula");
    for (const std::string& engine : engines) std::printf(" %12s |", engine.c_str());
    std::printf(" /best muparser | /native | 1 thread / 8 |\n|----------|");
    for (std::size_t e = 0; e < engines.size(); ++e) std::printf("-------------:|");
    std::printf("---------------:|--------:|-------------:|\n");
    for (const std::string& label : harness_) {
        std::printf("| %-8s |", label.c_str());
        for (const std::string& engine : engines) {
            double t = find("bulk", label, engine);
            printCell(t > 0 ? t * perPoint : -1.0, " %12.3f |");
        }
        double own = find("bulk", label, "tarvenix");
        double m1 = find("bulk", label, "muparser-1");
        double mo = find("bulk", label, "muparser-omp");
        // The smaller of the two muParser times, where -1 must not win as the smallest: 8 and 3
        // give 3, 8 and -1 give 8, -1 and 3 give 3. With both missing it stays -1 and the ratio
        // becomes -1.
        double best = m1 > 0 && (mo < 0 || m1 < mo) ? m1 : mo;
        // Whole-pass times are enough here, since the number of points cancels out.
        std::printf(" %14.3f | %7.3f | %12.2f |\n", ratio(own, best),
                    ratio(own, find("bulk", label, "native")),
                    ratio(own, find("bulk", label, "tarvenix-8")));
    }
}

// ExprTk's expressions over its sweep: ns per point, and the bound road / ExprTk; a star marks
// an ExprTk whose results differ from the bound road's on the grid of the start-up check.
void SummaryReporter::printSweep() const {
    const std::vector<std::string> engines = {"bound", "exprtk", "native"};
    if (sweep_.empty() || find("sweep", sweep_[0], "bound") < 0) return;
    std::printf("\nsweep: ns per point over %.0f points (one sweep, CPU time)\n\n| %-8s |",
                sweepPoints_, "formula");
    for (const std::string& engine : engines) std::printf(" %9s |", engine.c_str());
    std::printf(" bound/exprtk | bound/native |\n|----------|");
    for (std::size_t e = 0; e < engines.size(); ++e) std::printf("----------:|");
    std::printf("-------------:|-------------:|\n");
    GeometricMean mean;
    for (const std::string& label : sweep_) {
        std::printf("| %-8s |", label.c_str());
        for (const std::string& engine : engines) {
            double t = find("sweep", label, engine);
            // One iteration is a whole sweep, so its time is divided by the points set through
            // setSweepOrder.
            printCell(t > 0 ? t / sweepPoints_ : -1.0, " %9.3f |");
        }
        double own = find("sweep", label, "bound");
        double r = ratio(own, find("sweep", label, "exprtk"));
        // Rows with a star count in the mean too; only those without both times are left out.
        if (r > 0) mean.add(r);
        // The "sweep-" prefix keeps these notes apart from the harness notes, which share the same
        // map and could use the same labels.
        std::printf(" %11.3f%s| %12.3f |\n", r,
                    bitIdentical("sweep-" + label, "exprtk") ? " " : "*",
                    ratio(own, find("sweep", label, "native")));
    }
    std::printf("| %-8s |", "geomean");
    for (std::size_t e = 0; e < engines.size(); ++e) std::printf(" %9s |", "");
    std::printf(" %12.3f | %12s |\n", mean.value(), "");
}

// Every other point a NaN against ordinary numbers, road by road: ns per calculation (per point
// in bulk) and their ratio; answers the worst ratio, -1 where none was measured.
double SummaryReporter::printMissing() const {
    const std::vector<std::string> roads = {"fc", "bound", "bulk", "bulk-8"};
    if (missing_.empty() || find("missing", missing_[0], "bound-number") < 0) return -1.0;
    std::printf(
        "\nmissing values: every other point a NaN, ns per calculation or point (median), "
        "and NaN / numbers\n\n| %-8s | %-6s | numbers | NaNs | ratio |\n"
        "|---|---|---:|---:|---:|\n",
        "formula", "road");
    double worst = -1.0;
    for (const std::string& label : missing_) {
        for (const std::string& road : roads) {
            // Both bulk roads are timed per pass over 10^6 points, the other two per calculation;
            // the test is for a name that begins with "bulk".
            const double scale = road.rfind("bulk", 0) == 0 ? 1e-6 : 1.0;
            double numbers = find("missing", label, road + "-number");
            double nans = find("missing", label, road + "-nan");
            double r = ratio(nans, numbers);
            // Starting from -1, the maximum ignores roads that were not measured and stays -1 when
            // none was.
            worst = std::max(worst, r);
            std::printf("| %-8s | %-6s | %7.3f | %6.3f | %5.3f |\n", label.c_str(), road.c_str(),
                        numbers * scale, nans * scale, r);
        }
    }
    return worst;
}

// Heap and machine code per compiled slot, their sum, ExprTk's heap per expression and the ratio.
double SummaryReporter::printMemory() const {
    if (memory_.empty()) return -1.0;
    bool any = false;
    // The figures come from slotBytes and not from times_, since these benchmarks measure bytes.
    // One measured formula is enough to print the table.
    for (const std::string& label : memory_) any = any || slotBytes(label, "tarvenix").heap >= 0;
    if (!any) return -1.0;
    std::printf(
        "\nmemory: bytes per compiled slot, each calculated until its machine code is written, "
        "against ExprTk's per expression\n\n| formula  | heap | machine code | tarvenix | exprtk | "
        "tarvenix/exprtk |\n|---|---:|---:|---:|---:|---:|\n");
    double ten = -1.0;
    for (const std::string& label : memory_) {
        SlotBytes own = slotBytes(label, "tarvenix");
        double peer = slotBytes(label, "exprtk").total();
        // Compares heap plus machine code with ExprTk's total; it is -1 when ExprTk was not
        // measured, as in a build without it.
        double r = ratio(own.total(), peer);
        // The method answers the ratio of this one formula, found by its label in the table of
        // slot_memory.cpp; renaming it there would leave the target not measured.
        if (label == "ten") ten = r;
        std::printf("| %-8s | %.0f | %.0f | %.0f | %.0f | %.2f |\n", label.c_str(), own.heap,
                    own.code, own.total(), peer, r);
    }
    return ten;
}

// Each target of the harness with the figure of this run.
void SummaryReporter::printTargets() const {
    // Also guards harness_.back() further down, which needs at least one label.
    if (harness_.empty()) return;
    // Each geometric mean takes positive ratios only, and each worst figure starts at -1, so
    // formulas without a measurement change neither.
    GeometricMean bound, bulkMu, bulkNative, optimised, boundExprtk, sweepExprtk;
    double worstMu = -1.0, worstFparser = -1.0, worstExprtk = -1.0, worstSteps = -1.0;
    for (const std::string& label : harness_) {
        double fc = find("harness", label, "fc");
        double r = ratio(find("harness", label, "bound"), find("harness", label, "muparser"));
        if (r > 0) bound.add(r);
        double m1 = find("bulk", label, "muparser-1");
        double mo = find("bulk", label, "muparser-omp");
        double best = m1 > 0 && (mo < 0 || m1 < mo) ? m1 : mo;
        r = ratio(find("bulk", label, "tarvenix"), best);
        if (r > 0) bulkMu.add(r);
        r = ratio(find("bulk", label, "tarvenix"), find("bulk", label, "native"));
        if (r > 0) bulkNative.add(r);
        worstMu = std::max(worstMu, ratio(fc, find("harness", label, "muparser")));
        // A peer that gives different bits may be doing less work, so only identical results enter
        // the worst figure.
        if (bitIdentical(label, "fparser")) {
            worstFparser = std::max(worstFparser, ratio(fc, find("harness", label, "fparser")));
        }
        if (bitIdentical(label, "fparser-opt")) {
            r = ratio(fc, find("harness", label, "fparser-opt"));
            if (r > 0) optimised.add(r);
        }
        r = ratio(find("harness", label, "bound"), find("harness", label, "exprtk"));
        if (r > 0) boundExprtk.add(r);
        // The worst ratio to ExprTk is limited to identical results, while the mean above takes
        // every formula measured.
        if (bitIdentical(label, "exprtk")) worstExprtk = std::max(worstExprtk, r);
        if (!oneStep(label)) {
            r = ratio(find("harness", label, "steps"), find("harness", label, "exprtk"));
            worstSteps = std::max(worstSteps, r);
        }
    }
    for (const std::string& label : sweep_) {
        double r = ratio(find("sweep", label, "bound"), find("sweep", label, "exprtk"));
        if (r > 0) sweepExprtk.add(r);
    }
    GeometricMean compileFparser;
    for (const std::string& label : order_) {
        double r = ratio(find("compile", label, "tarvenix"), find("compile", label, "fparser"));
        if (r > 0) compileFparser.add(r);
    }
    // Takes whichever formula stands first in order_, while the text of its target line names x+1;
    // the two agree only while that formula keeps the first place.
    double firstSum = order_.empty() ? -1.0 : find("first", order_[0], "fc");
    // The last harness label stands for the longest formula by position alone, so a formula
    // appended to the table takes over the speedup target.
    const std::string& longest = harness_.back();
    // One thread over eight, so 6.0 means eight threads finish the pass in a sixth of the time.
    // More is better here, hence the target that is a minimum.
    double speedup = ratio(find("bulk", longest, "tarvenix"), find("bulk", longest, "tarvenix-8"));
    // This call and the next print their tables as well as answering a figure, so they have to
    // stay above the heading of the targets.
    double missing = printMissing();
    double memory = printMemory();
    // This name has two parts and find builds three, so it is looked up directly.
    auto start = times_.find("start/fc");
    double startUs = start != times_.end() ? start->second.value() * 1e-3 : -1.0;
    struct Line {
        const char* what;
        double figure;
        double target;
        // True when the figure must not exceed the target, false when it must reach it; a figure
        // equal to the target is met either way.
        bool atMost;
    };
    const Line lines[] = {
        {"bound TVX_CalcNumber / muparser Eval, geo-mean", bound.value(), 0.5, true},
        {"bulk, one thread / muparser bulk at its best, geo-mean", bulkMu.value(), 0.25, true},
        {"bulk, one thread / native loop, geo-mean", bulkNative.value(), 2.0, true},
        {"bulk, 1 thread / 8 threads, longest formula", speedup, 6.0, false},
        {"FC_Start + FC_Finish, us", startUs, 2.0, true},
        {"FC_ road / muparser, worst formula", worstMu, 1.0, true},
        {"FC_ road / fparser, worst bit-identical formula", worstFparser, 1.0, true},
        {"FC_ road / fparser-opt, geo-mean where bit-identical", optimised.value(), 0.7, true},
        {"bound / ExprTk, worst bit-identical formula", worstExprtk, 1.0, true},
        {"bound / ExprTk, geo-mean", boundExprtk.value(), 0.7, true},
        {"steps (before machine code) / ExprTk, worst formula of several steps", worstSteps, 1.0,
         true},
        {"bound / ExprTk over its own sweep, geo-mean", sweepExprtk.value(), 0.8, true},
        {"every other point a NaN / ordinary numbers, worst road", missing, 1.2, true},
        {"bytes per slot / ExprTk's per expression, ten terms", memory, 2.0, true},
        {"FC_Compile / fparser Parse, geo-mean", compileFparser.value(), 1.0, true},
        {"first result of the first formula (x+1), FC_ road, us",
         firstSum > 0 ? firstSum * 1e-3 : -1.0, 1.0, true},
    };
    std::printf("\ntargets of this run\n\n| what | figure | target | met |\n|---|---:|---:|---|\n");
    for (const Line& line : lines) {
        // The test for a missing figure comes first, because -1 would otherwise pass every target
        // that is a maximum.
        const char* met = line.figure < 0 ? "not measured"
                          : (line.atMost ? line.figure <= line.target : line.figure >= line.target)
                              ? "yes"
                              : "no";
        std::printf("| %s | %.3f | %s %.2f | %s |\n", line.what, line.figure,
                    line.atMost ? "<=" : ">=", line.target, met);
    }
}

// One markdown table: times of every engine, then Tarvenix / each other engine.
void SummaryReporter::printTable(const std::string& kind, const char* unit, double scale) const {
    // Hides the member find and fixes the kind, so the rest of the method asks by label and engine
    // only.
    auto find = [&](const std::string& label, const std::string& engine) {
        auto found = times_.find(kind + "/" + label + "/" + engine);
        return found != times_.end() ? found->second.value() : -1.0;
    };
    bool any = false;
    // Any formula with a Tarvenix time is enough here, so this table survives a filter that drops
    // the first label.
    for (const std::string& label : order_) any = any || find(label, kEngines[0]) >= 0;
    if (!any) return;

    std::printf("\n%s: %s (median, CPU time), and Tarvenix / each engine\n\n", kind.c_str(), unit);
    std::printf("| %-8s |", "formula");
    for (const std::string& engine : kEngines) std::printf(" %10s |", engine.c_str());
    for (std::size_t e = 1; e < kEngines.size(); ++e)
        std::printf(" %10s |", ("/" + kEngines[e]).c_str());
    std::printf("\n|----------|");
    // One column for each engine's time and one ratio for each but the first: with five engines 2
    // * 5 - 1 = 9.
    for (std::size_t e = 0; e < 2 * kEngines.size() - 1; ++e) std::printf("-----------:|");
    std::printf("\n");

    // Indexed like kEngines, so entry 0 stays unused.
    std::vector<GeometricMean> means(kEngines.size());
    for (const std::string& label : order_) {
        double own = find(label, kEngines[0]);
        // Without the engine's own time no ratio can be formed, so the whole row is dropped.
        if (own < 0) continue;
        std::printf("| %-8s |", label.c_str());
        // Scaling keeps the sign, so a missing time of -1 still prints as a dash.
        for (const std::string& engine : kEngines)
            printCell(find(label, engine) * scale, " %10.3f |");
        for (std::size_t e = 1; e < kEngines.size(); ++e) {
            double other = find(label, kEngines[e]);
            // Below 1 Tarvenix is faster: 30 ns against 60 ns gives 0.5. The local name hides the
            // function ratio, so the check against a missing or zero time is made here.
            double ratio = other > 0 ? own / other : -1.0;
            if (ratio > 0) means[e].add(ratio);
            printCell(ratio, " %10.3f |");
        }
        std::printf("\n");
    }
    std::printf("| %-8s |", "geomean");
    for (std::size_t e = 0; e < kEngines.size(); ++e) std::printf(" %10s |", "");
    for (std::size_t e = 1; e < kEngines.size(); ++e) printCell(means[e].value(), " %10.3f |");
    std::printf("\n");
}

}  // namespace bench
