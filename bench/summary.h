// Summary reporter: the console output, then one line per formula with the ratios of Tarvenix to
// each peer and to native code, and their geometric means.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

// The engines in the order of the table columns; Tarvenix first, the one the ratios divide.
extern const std::vector<std::string> kEngines;

// Whether an engine's results on a harness formula are those of the FC_ road to the bit, as the
// start-up check found; the targets compare only with the engines that are.
void noteBitIdentity(const std::string& label, const std::string& engine, bool identical);
bool bitIdentical(const std::string& label, const std::string& engine);

// Benchmarks named "<kind>/<formula>/<engine>" (kind "calc" or "compile") are collected; the
// summary takes the median aggregate when repetitions were asked for, else the median of the runs.
class SummaryReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

    // Formula labels in the order of the formula table, so the summary keeps that order.
    void setFormulaOrder(std::vector<std::string> labels) { order_ = std::move(labels); }
    void setHarnessOrder(std::vector<std::string> labels) { harness_ = std::move(labels); }
    void setMissingOrder(std::vector<std::string> labels) { missing_ = std::move(labels); }
    void setMemoryOrder(std::vector<std::string> labels) { memory_ = std::move(labels); }
    void setSweepOrder(std::vector<std::string> labels, double points) {
        sweep_ = std::move(labels);
        sweepPoints_ = points;
    }

  private:
    struct Times {
        std::vector<double> runs;  // ns per iteration (CPU time)
        double median = -1.0;      // from the median aggregate, when there is one
        double value() const;
    };
    void printTable(const std::string& kind, const char* unit, double scale) const;
    // The harness tables and the targets they are measured against.
    double find(const std::string& kind, const std::string& label, const std::string& engine) const;
    void printHarness() const;
    void printTranslation() const;
    void printBulk() const;
    void printSweep() const;
    // A new formula's compile and first result, engine by engine, and the ratios to the peers.
    void printFirst() const;
    // The missing values: each road over NaNs / the same over numbers; the worst ratio.
    double printMissing() const;
    // Bytes per compiled slot against ExprTk's per expression; answers the ratio of the formula
    // of ten terms, -1 where it was not measured.
    double printMemory() const;
    void printTargets() const;

    std::vector<std::string> order_;
    std::vector<std::string> harness_;
    std::vector<std::string> sweep_;
    std::vector<std::string> missing_;
    std::vector<std::string> memory_;
    double sweepPoints_ = 0.0;
    std::map<std::string, Times> times_;  // by benchmark name without suffixes
};

}  // namespace bench
