// Bulk calculation: a slot calculated over arrays of points, through its bulk plan where it has
// one, each point otherwise as a setter call per input and a calculation.
#pragma once

#include <cstdint>

namespace tarvenix {

struct Engine;

// The code for a point count below zero, or points without a place for their results.
constexpr int32_t kBadBulkArgument = -12;

// The ordinary roads of one point, which the exports of both interfaces take: the number setter
// and the calculation as a number.
int32_t setVarNumber(Engine& e, int32_t id, int32_t var, double value);
int32_t calcNumber(Engine& e, int32_t id, double* value);

// Calculates slot id of e at n points into out: columns[k], unless columns or it is null, holds the
// values of variable k by point; a null column leaves the variable as it is. out[i] is, to the
// bit, what setting the point's values with setVarNumber and calling calcNumber gives, in
// order, with NaN where the result is empty or an error; afterwards the variables, the last
// message and every later result are as after that last point. The points of a slot with a
// numeric plan are split over threads (1 to BulkWorkers::kMaxThreads); every other slot runs on
// the calling thread. Returns the number of empty or error results, or a negative code.
int32_t calculateBulk(Engine& e, int32_t id, int32_t n, const double* const* columns, double* out,
                      int32_t threads);

}  // namespace tarvenix
