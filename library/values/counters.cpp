// Allocation counters: live arrays, text blocks and values, read only by the memory report.
#include "values/counters.h"

namespace tarvenix {

int32_t liveDynArrayCount = 0;
int32_t liveStringCount = 0;
int32_t liveDatumCount = 0;

}  // namespace tarvenix
