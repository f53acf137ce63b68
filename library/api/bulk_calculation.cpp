// Bulk calculation: a slot calculated over arrays of points, through its bulk plan where it has
// one, each point otherwise as a setter call per input and a calculation.
#include "api/bulk_calculation.h"

#include <algorithm>
#include <cmath>

#include "api/engine.h"
#include "compiler/bulk_plan.h"
#include "compiler/bulk_workers.h"
#include "tarvenix.h"

namespace tarvenix {

namespace {

// A part of the points takes at least this many, so that the threads' start does not outweigh
// their share.
constexpr int64_t kPointsPerPartAtLeast = 8 * BulkPlan::kBlock;

// One bulk calculation through the bulk plan, split into parts of whole blocks.
struct BulkRun {
    const BulkPlan* plan;
    const double* const* columns;
    const double* value;  // of every input without a column
    int64_t n;
    double* out;
    int32_t parts;
    BulkIsa isa;
    int32_t nanCounts[BulkWorkers::kMaxThreads] = {};

    // The points of a part: whole blocks, the last part to the end.
    struct Range {
        int64_t first;
        int64_t last;
    };
    static Range rangeOf(int64_t n, int32_t parts, int32_t part) {
        int64_t blocks = (n + BulkPlan::kBlock - 1) / BulkPlan::kBlock;
        int64_t first = blocks * part / parts * BulkPlan::kBlock;
        int64_t last = std::min(n, blocks * (part + 1) / parts * BulkPlan::kBlock);
        return {first, std::max(first, last)};
    }
    // A part whose scratch cannot grow counts as all NaN: its points take the ordinary road.
    static void runPart(void* context, int32_t part, BulkScratch& scratch) {
        BulkRun& run = *static_cast<BulkRun*>(context);
        Range range = rangeOf(run.n, run.parts, part);
        if (range.last == range.first) return;
        try {
            run.nanCounts[part] = run.plan->run(run.columns, run.value, range.first,
                                                range.last - range.first, run.out, scratch, run.isa);
        } catch (...) {
            run.nanCounts[part] = kPartFailed;
        }
    }
    static constexpr int32_t kPartFailed = -1;
};

// The column of variable k, or null.
const double* columnOf(const double* const* columns, int32_t k) {
    return columns != nullptr ? columns[k] : nullptr;
}

// Point i on the ordinary road: its values through the setter, then the calculation. True for
// an empty or error result, whose place gets a NaN.
bool calculatePoint(Engine& e, int32_t id, int32_t variables, const double* const* columns, int64_t i,
                    double* out) {
    for (int32_t k = 0; k < variables; ++k) {
        if (const double* column = columnOf(columns, k)) setVarNumber(e, id, k, column[i]);
    }
    if (calcNumber(e, id, &out[i]) == FC_OK) return false;
    out[i] = NumericPlan::kNoNumber;
    return true;
}

// The value of every input that has no column, when each holds a number, into value.
bool readUnchangedInputs(const ExprSlot& slot, const double* const* columns, double* value) {
    for (int32_t k = 0; k < static_cast<int32_t>(slot.plan->inputCount()); ++k) {
        const Datum& reg = *slot.plan->inputRegister(static_cast<uint32_t>(k));
        if (columnOf(columns, k) != nullptr) {
            value[k] = 0.0;
        } else if (reg.type() == Real) {
            value[k] = reg.real();
        } else if (reg.type() == Integer) {
            value[k] = reg.integer();
        } else {
            return false;
        }
    }
    return true;
}

// The fast road: every point through the bulk plan, then the points it gave no number for, and
// the last point, on the ordinary road in order. False, having done nothing, where it does not
// serve.
bool calculateThroughPlan(Engine& e, int32_t id, ExprSlot& slot, int32_t n, const double* const* columns,
                          double* out, int32_t threads, int32_t& emptyCount) {
    const BulkPlan* plan = slot.plan != nullptr ? slot.plan->bulkPlan() : nullptr;
    if (plan == nullptr) return false;
    BulkScratch& scratch = e.bulkWorkers.callerScratch();
    std::size_t inputs = static_cast<std::size_t>(plan->inputCount());
    try {
        scratch.values.resize(inputs);
        scratch.columns.resize(inputs);
    } catch (...) {
        return false;
    }
    if (!readUnchangedInputs(slot, columns, scratch.values.data())) return false;
    std::vector<const double*>& table = scratch.columns;
    for (std::size_t k = 0; k < inputs; ++k) table[k] = columnOf(columns, static_cast<int32_t>(k));
    int64_t parts = std::clamp<int64_t>(n / kPointsPerPartAtLeast, 1, threads);
    BulkRun run{plan, table.data(), scratch.values.data(), n, out, static_cast<int32_t>(parts),
                bestBulkIsa()};
    e.bulkWorkers.run(run.parts, &BulkRun::runPart, &run);
    int32_t variables = slot.variables.count();
    int64_t lastOnRoad = -1;
    for (int32_t part = 0; part < run.parts; ++part) {
        if (run.nanCounts[part] == 0) continue;
        bool failed = run.nanCounts[part] == BulkRun::kPartFailed;
        BulkRun::Range range = BulkRun::rangeOf(n, run.parts, part);
        for (int64_t i = range.first; i < range.last; ++i) {
            if (!failed && !std::isnan(out[i])) continue;
            if (calculatePoint(e, id, variables, columns, i, out)) ++emptyCount;
            lastOnRoad = i;
        }
    }
    if (lastOnRoad != n - 1) {
        double kept = out[n - 1];
        calculatePoint(e, id, variables, columns, n - 1, out);
        out[n - 1] = kept;
    }
    return true;
}

}  // namespace

int32_t calculateBulk(Engine& e, int32_t id, int32_t n, const double* const* columns,
                      double* out, int32_t threads) {
    ExprSlot* slot = e.slotAt(id);
    if (slot == nullptr) return FC_BAD_EXPR_ID;
    if (n < 0 || (n > 0 && out == nullptr)) return kBadBulkArgument;
    if (n == 0) return 0;
    threads = std::clamp(threads, 1, BulkWorkers::kMaxThreads);
    if (!slot->bindings.empty()) {
        // The setter of a column's variable, at the first point, ends its binding; the others
        // read their places.
        for (int32_t k = 0; k < slot->variables.count(); ++k) {
            if (columnOf(columns, k) != nullptr) bindVariable(*slot, k, nullptr);
        }
        refreshBindings(*slot);
    }
    int32_t emptyCount = 0;
    if (calculateThroughPlan(e, id, *slot, n, columns, out, threads, emptyCount)) return emptyCount;
    int32_t variables = slot->variables.count();
    for (int64_t i = 0; i < n; ++i) {
        if (calculatePoint(e, id, variables, columns, i, out)) ++emptyCount;
    }
    return emptyCount;
}

}  // namespace tarvenix
