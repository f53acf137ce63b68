// Allocation counters: live arrays, text blocks and values, read only by the memory report.
#include "values/counters.h"

namespace tarvenix {

constinit thread_local int32_t liveDynArrayCount TARVENIX_FAST_TLS = 0;
constinit thread_local int32_t liveStringCount TARVENIX_FAST_TLS = 0;
constinit thread_local int32_t liveDatumCount TARVENIX_FAST_TLS = 0;
constinit thread_local AllocationCounts* countingOwner TARVENIX_FAST_TLS = nullptr;

constinit thread_local AllocationCounts threadCounts TARVENIX_FAST_TLS;

}  // namespace tarvenix
