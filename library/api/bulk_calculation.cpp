// Bulk calculation: a slot calculated over arrays of points, through its bulk plan where it has
// one, each point otherwise as a setter call per input and a calculation.
#include "api/bulk_calculation.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "api/engine.h"
#include "execution/bulk_plan.h"
#include "execution/bulk_workers.h"
#include "tarvenix.h"

namespace tarvenix {

namespace {

// A part of the points takes at least this many, so that the threads' start does not outweigh
// their share.
constexpr int64_t kPointsPerPartAtLeast = 8 * BulkPlan::kBlock;
// The threads take the points a chunk at a time, each the next chunk nobody has taken, so that a
// thread that runs slower (its core shared with other work) takes fewer of them instead of
// holding up the rest. There are about kChunksPerThread chunks for each thread: enough for the
// others to make up for a slow one, few enough that taking them (one atomic addition each, which
// the threads do one after another) costs nothing beside a short formula's points. A chunk is at
// least kChunkBlocks blocks, and no more than kMaxChunks chunks are made.
constexpr int64_t kChunksPerThread = 8;
constexpr int64_t kChunkBlocks = 8;
constexpr int64_t kMaxChunks = 1024;
// The line of the processor's cache that two threads should not both write.
constexpr std::size_t kCacheLine = 64;

// One bulk calculation through the bulk plan, split into chunks of whole blocks.
struct BulkRun {
    const BulkPlan* plan;
    const double* const* columns;
    const double* value;  // of every input without a column
    int64_t n;
    double* out;
    int32_t parts;  // the threads that take chunks
    BulkIsa isa;
    int64_t chunkPoints = chunkPointsFor(n, parts);
    int64_t chunks = (n + chunkPoints - 1) / chunkPoints;
    // On a line of its own: every thread takes its chunks here, and the fields above, which
    // every thread reads, are not on the line that each take writes.
    alignas(kCacheLine) std::atomic<int64_t> nextChunk{0};
    alignas(kCacheLine) int32_t declinedCounts[kMaxChunks] = {};

    static int64_t chunkPointsFor(int64_t n, int32_t parts) {
        int64_t blocks = (n + BulkPlan::kBlock - 1) / BulkPlan::kBlock;
        int64_t chunks = std::min<int64_t>(kMaxChunks, parts * kChunksPerThread);
        return std::max(kChunkBlocks, (blocks + chunks - 1) / chunks) * BulkPlan::kBlock;
    }
    // The points of a chunk: whole blocks, the last chunk to the end.
    struct Range {
        int64_t first;
        int64_t last;
    };
    Range rangeOf(int64_t chunk) const {
        int64_t first = chunk * chunkPoints;
        return {first, std::min(n, first + chunkPoints)};
    }
    // Every thread's part: its scratch made ready, then the chunks it takes until none is left.
    // A thread whose scratch cannot grow takes none; the chunks that no thread took count as all
    // declined, and their points take the ordinary road.
    static void runPart(void* context, int32_t, BulkScratch& scratch) {
        BulkRun& run = *static_cast<BulkRun*>(context);
        try {
            run.plan->prepare(scratch, run.columns, run.value, run.n);
        } catch (...) {
            return;
        }
        for (;;) {
            int64_t chunk = run.nextChunk.fetch_add(1, std::memory_order_relaxed);
            if (chunk >= run.chunks) return;
            Range range = run.rangeOf(chunk);
            run.declinedCounts[chunk] = run.plan->runPrepared(
                run.columns, range.first, range.last - range.first, run.out, scratch, run.isa);
        }
    }
    void markUntakenFailed() {
        for (int64_t chunk = std::min(nextChunk.load(), chunks); chunk < chunks; ++chunk) {
            declinedCounts[chunk] = kChunkFailed;
        }
    }
    static constexpr int32_t kChunkFailed = -1;
};

// The column of variable k, or null.
const double* columnOf(const double* const* columns, int32_t k) {
    return columns != nullptr ? columns[k] : nullptr;
}

// Point i on the ordinary road: its values through the setter, then the calculation. True for
// an empty or error result, whose place gets a NaN.
bool calculatePoint(Engine& e, int32_t id, int32_t variables, const double* const* columns,
                    int64_t i, double* out) {
    for (int32_t k = 0; k < variables; ++k) {
        if (const double* column = columnOf(columns, k)) setVarNumber(e, id, k, column[i]);
    }
    if (calcNumber(e, id, &out[i]) == FC_OK) return false;
    out[i] = std::numeric_limits<double>::quiet_NaN();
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
bool calculateThroughPlan(Engine& e, int32_t id, ExprSlot& slot, int32_t n,
                          const double* const* columns, double* out, int32_t threads,
                          int32_t& emptyCount) {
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
    BulkRun run{
        plan,          table.data(), scratch.values.data(), n, out, static_cast<int32_t>(parts),
        bulkIsaInUse()};
    e.bulkWorkers.run(run.parts, &BulkRun::runPart, &run);
    run.markUntakenFailed();
    int32_t variables = slot.variables.count();
    int64_t lastOnRoad = -1;
    for (int64_t chunk = 0; chunk < run.chunks; ++chunk) {
        if (run.declinedCounts[chunk] == 0) continue;
        bool failed = run.declinedCounts[chunk] == BulkRun::kChunkFailed;
        BulkRun::Range range = run.rangeOf(chunk);
        for (int64_t i = range.first; i < range.last; ++i) {
            if (!failed && !NumericPlan::isNoNumber(out[i])) continue;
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

int32_t calculateBulk(Engine& e, int32_t id, int32_t n, const double* const* columns, double* out,
                      int32_t threads) {
    ExprSlot* slot = e.slotAt(id);
    if (slot == nullptr) return FC_BAD_EXPR_ID;
    if (n < 0 || (n > 0 && out == nullptr)) return kBadBulkArgument;
    if (n == 0) return 0;
    threads = std::clamp(threads, 1, BulkWorkers::kMaxThreads);
    if (slot->hasBindings()) {
        // The setter of a column's variable, at the first point, ends its binding; the others
        // read their places.
        for (int32_t k = 0; k < slot->variables.count(); ++k) {
            if (columnOf(columns, k) != nullptr) unbindVariable(*slot, k);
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
