// Summary reporter: the console output, then one line per formula with the ratios of Tarvenix to
// each peer and to native code, and their geometric means.
#include "summary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace bench {

const std::vector<std::string> kEngines = {"tarvenix", "muparser", "fparser", "fparser-opt",
                                           "native"};

namespace {

double nanoseconds(const benchmark::BenchmarkReporter::Run& run) {
    return run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
}

struct GeometricMean {
    double logSum = 0.0;
    int count = 0;
    void add(double ratio) {
        logSum += std::log(ratio);
        ++count;
    }
    double value() const { return count > 0 ? std::exp(logSum / count) : -1.0; }
};

void printCell(double value, const char* format) {
    if (value < 0) {
        std::printf(" %10s |", "-");
    } else {
        std::printf(format, value);
    }
}

}  // namespace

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
        if (run.error_occurred) continue;
        Times& times = times_[run.run_name.function_name];
        if (run.run_type == Run::RT_Aggregate) {
            if (run.aggregate_name == "median") times.median = nanoseconds(run);
        } else {
            times.runs.push_back(nanoseconds(run));
        }
    }
}

void SummaryReporter::Finalize() {
    ConsoleReporter::Finalize();
    std::fflush(stdout);
    printTable("calc", "ns per calculation", 1.0);
    printTable("compile", "us per compile", 1e-3);
    std::fflush(stdout);
}

// One markdown table: times of every engine, then Tarvenix / each other engine.
void SummaryReporter::printTable(const std::string& kind, const char* unit, double scale) const {
    auto find = [&](const std::string& label, const std::string& engine) {
        auto found = times_.find(kind + "/" + label + "/" + engine);
        return found != times_.end() ? found->second.value() : -1.0;
    };
    bool any = false;
    for (const std::string& label : order_) any = any || find(label, kEngines[0]) >= 0;
    if (!any) return;

    std::printf("\n%s: %s (median, CPU time), and Tarvenix / each engine\n\n", kind.c_str(), unit);
    std::printf("| %-8s |", "formula");
    for (const std::string& engine : kEngines) std::printf(" %10s |", engine.c_str());
    for (std::size_t e = 1; e < kEngines.size(); ++e) std::printf(" %10s |", ("/" + kEngines[e]).c_str());
    std::printf("\n|----------|");
    for (std::size_t e = 0; e < 2 * kEngines.size() - 1; ++e) std::printf("-----------:|");
    std::printf("\n");

    std::vector<GeometricMean> means(kEngines.size());
    for (const std::string& label : order_) {
        double own = find(label, kEngines[0]);
        if (own < 0) continue;
        std::printf("| %-8s |", label.c_str());
        for (const std::string& engine : kEngines) printCell(find(label, engine) * scale, " %10.3f |");
        for (std::size_t e = 1; e < kEngines.size(); ++e) {
            double other = find(label, kEngines[e]);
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
