/* The public header compiled as C99: every export is declared and callable from C, and the
 * memory report of a fresh process. */
#include <string.h>

#include "tarvenix.h"

/* The version macros come with the FC_ header alone. */
#if !defined(TARVENIX_VERSION_MAJOR) || !defined(TARVENIX_VERSION_MINOR) || \
    !defined(TARVENIX_VERSION_PATCH) || !defined(TARVENIX_VERSION)
#error "tarvenix.h does not define the version macros"
#endif
#if TARVENIX_VERSION_MAJOR != 1
#error "the major version of the headers is not the soname's"
#endif

int main(void) {
    const char* report = 0;
    const char* text = 0;
    double real = 0;
    int32_t integer = 0;
    /* Nothing of the library exists before the first start; the engine then holds five arrays:
     * its four tables and the default slot's variable table. */
    if (FC_GetMemoryReport(&report) != FC_OK) return 1;
    if (strcmp(report,
               "Tarvenix memory report:\nAllocated DynArray: 0\nAllocated String: 0\n"
               "Allocated Datum: 0\n") != 0)
        return 1;
    if (FC_Start() != FC_OK) return 2;
    if (FC_GetMemoryReport(&report) != FC_OK || strstr(report, "DynArray: 5\n") == 0) return 2;
    if (FC_Compile(0, "x") != FC_OK) return 3;
    if (FC_GetTableSize(0) != 1 || FC_GetVarID(0, "X") != 0) return 4;
    if (FC_SetVarInteger(0, 0, 41) != FC_OK || FC_SetVarNumber(0, 0, 41.5) != FC_OK) return 5;
    if (FC_SetVarString(0, 0, "42") != FC_OK) return 6;
    if (FC_GetVarNumber(0, 0, &real) != FC_OK || FC_GetVarInteger(0, 0, &integer) != FC_OK)
        return 7;
    if (FC_GetVarString(0, 0, &text) != FC_OK || FC_GetVarName(0, 0, &text) != FC_OK) return 8;
    if (FC_CalcNumber(0, &real) != FC_OK || FC_CalcInteger(0, &integer) != FC_OK) return 9;
    if (FC_CalcString(0, &text) != FC_OK || strcmp(text, "42") != 0) return 10;
    if (FC_GetSource(0, &text) != FC_OK || FC_GetPseudocodeListing(0, &text) != FC_OK) return 11;
    if (FC_GetLastMessage(&text) != FC_NOT_AN_ERROR || FC_GetFreeExprID() != 1) return 12;
    return FC_Finish() == FC_OK ? 0 : 13;
}
