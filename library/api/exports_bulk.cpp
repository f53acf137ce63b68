// Exports of calculation without a setter call per input: bound variables and bulk calculation.
#include "api/bulk_calculation.h"
#include "api/engine.h"
#include "api/own_engine.h"
#include "tarvenix_engine.h"

using namespace tarvenix;

// The codes of calculateBulk go to the host untranslated, so its bad-argument code must equal the
// public one.
static_assert(kBadBulkArgument == TVX_BAD_ARGUMENT);

extern "C" {

// The host must keep where readable after this returns: run refreshes the bindings before it
// executes the slot, and the next compile of the slot reads the places a last time.
TVX_API int32_t FC_CALL TVX_BindNumber(TVX_Engine* e, int32_t id, int32_t var,
                                       const double* where) {
    return onOwnEngine(e, [=](Engine& own) {
        ExprSlot* slot = own.slotAt(id);
        if (slot == nullptr) return TVX_BAD_EXPR_ID;
        // Variable ids index inputRegisters: with two inputs, 0 and 1 pass and 2 is refused; with
        // none, every id is.
        if (var < 0 || static_cast<std::size_t>(var) >= slot->inputRegisters.size()) {
            return TVX_BAD_VAR_ID;
        }
        return bindVariable(*slot, var, where) ? TVX_OK : TVX_NO_MEMORY;
    });
}

TVX_API int32_t FC_CALL TVX_CalcBulk(TVX_Engine* e, int32_t id, int32_t n,
                                     const double* const* columns, double* out) {
    // The same road as TVX_CalcBulkThreads with threads at 1.
    return onOwnEngine(e, [=](Engine& own) { return calculateBulk(own, id, n, columns, out, 1); });
}

TVX_API int32_t FC_CALL TVX_CalcBulkThreads(TVX_Engine* e, int32_t id, int32_t n,
                                            const double* const* columns, double* out,
                                            int32_t threads) {
    // Nothing is checked here: id, n, the pointers and threads reach calculateBulk as the host
    // gave them.
    return onOwnEngine(
        e, [=](Engine& own) { return calculateBulk(own, id, n, columns, out, threads); });
}

}  // extern "C"
