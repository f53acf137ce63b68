// Allocation counters: live arrays, text blocks and values, read only by the memory report.
#include "values/counters.h"

namespace tarvenix {

AllocationCounts processCounts;
constinit thread_local AllocationCounts* liveCounts TARVENIX_FAST_TLS = &processCounts;

}  // namespace tarvenix
