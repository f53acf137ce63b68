// Allocation counters: live arrays, text blocks and values, read only by the memory report.
#include "values/counters.h"

namespace tarvenix {

constinit thread_local int32_t liveDynArrayCount TARVENIX_FAST_TLS = 0;
constinit thread_local int32_t liveStringCount TARVENIX_FAST_TLS = 0;
constinit thread_local int32_t liveDatumCount TARVENIX_FAST_TLS = 0;
constinit thread_local AllocationCounts* countingOwner TARVENIX_FAST_TLS = nullptr;

namespace {

// The thread's own counts while an owner counts.
constinit thread_local AllocationCounts threadCounts TARVENIX_FAST_TLS;

AllocationCounts& storageOf(AllocationCounts* owner) {
    return owner != nullptr ? *owner : threadCounts;
}

void storeLive(AllocationCounts& into) {
    into = {liveDynArrayCount, liveStringCount, liveDatumCount};
}

void loadLive(const AllocationCounts& from) {
    liveDynArrayCount = from.dynArrays;
    liveStringCount = from.strings;
    liveDatumCount = from.datums;
}

// Makes owner the counting one.
void switchTo(AllocationCounts* owner) {
    storeLive(storageOf(countingOwner));
    loadLive(storageOf(owner));
    countingOwner = owner;
}

}  // namespace

AllocationCounts currentCounts(const AllocationCounts& owner) {
    if (countingOwner != &owner) return owner;
    return {liveDynArrayCount, liveStringCount, liveDatumCount};
}

CountsScope::CountsScope(AllocationCounts& owner) : owner_(&owner), previous_(countingOwner) {
    if (previous_ != owner_) switchTo(owner_);
}

CountsScope::~CountsScope() {
    if (previous_ != owner_) switchTo(previous_);
}

}  // namespace tarvenix
