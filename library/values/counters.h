// Allocation counters: live arrays, text blocks and values, read only by the memory report.
#pragma once

#include <cstdint>

namespace tarvenix {

// Plain process-wide counters, never reset; the library runs on one thread at a time.
extern int32_t liveDynArrayCount;
extern int32_t liveStringCount;
extern int32_t liveDatumCount;

}  // namespace tarvenix
