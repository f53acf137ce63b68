// Bulk calculation: a slot calculated over arrays of points, through its bulk plan where it has
// one, each point otherwise as a setter call per input and a calculation.
#pragma once

#include <cstdint>

namespace tarvenix {

// The code for a point count below zero, or points without a place for their results.
constexpr int32_t kBadBulkArgument = -8;

// Calculates slot id at n points into out: columns[k], unless columns or it is null, holds the
// values of variable k by point; a null column leaves the variable as it is. out[i] is, to the
// bit, what setting the point's values with FC_SetVarNumber and calling FC_CalcNumber gives, in
// order, with NaN where the result is empty or an error; afterwards the variables, the last
// message and every later result are as after that last point. The points of a slot with a
// numeric plan are split over threads (1 to BulkWorkers::kMaxThreads); every other slot runs on
// the calling thread. Returns the number of empty or error results, or a negative code.
int32_t calculateBulk(int32_t id, int32_t n, const double* const* columns, double* out,
                      int32_t threads);

}  // namespace tarvenix
