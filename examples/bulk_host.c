/* A host in C without a setter call per input: bound variables, then one bulk call. */
#include <stdio.h>

#include "tarvenix_engine.h"

int main(void) {
    TVX_Engine* e = TVX_NewEngine();
    if (e == NULL || TVX_Compile(e, 0, "x*x + y") != TVX_OK) return 1;
    int32_t x_id = TVX_GetVarID(e, 0, "x");
    int32_t y_id = TVX_GetVarID(e, 0, "y");

    /* Bound: each calculation reads the host's doubles where they are. */
    double x = 0.0;
    double y = 10.0;
    TVX_BindNumber(e, 0, x_id, &x);
    TVX_BindNumber(e, 0, y_id, &y);
    for (x = 1.0; x <= 3.0; x += 1.0) {
        double result = 0.0;
        TVX_CalcNumber(e, 0, &result);
        printf("x = %g: %g\n", x, result);
    }

    /* Bulk: one column per variable id; y has none and keeps reading its place. */
    double xs[5] = {1.0, 2.0, 3.0, 4.0, 5.0};
    const double* columns[2] = {NULL, NULL};
    columns[x_id] = xs;
    double out[5];
    int32_t empty = TVX_CalcBulkThreads(e, 0, 5, columns, out, 2);
    printf("bulk: %g %g %g %g %g, %d empty\n", out[0], out[1], out[2], out[3], out[4], (int)empty);

    TVX_FreeEngine(e);
    return 0;
}
