/* A host in C: compile a formula once, calculate it for several inputs. */
#include <stdio.h>

#include "tarvenix.h"

int main(void) {
    const char* text = NULL;
    int32_t x;
    double value;

    FC_Start();
    if (FC_Compile(0, "2*x + 1") != FC_OK) {
        FC_GetLastMessage(&text);
        printf("compile error: %s\n", text);
        return 1;
    }
    x = FC_GetVarID(0, "x");
    for (int i = 1; i <= 3; ++i) {
        FC_SetVarInteger(0, x, i);
        if (FC_CalcNumber(0, &value) == FC_OK) printf("x = %d: %g\n", i, value);
    }
    FC_Finish();
    return 0;
}
