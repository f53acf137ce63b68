/* A host of the engine interface in C: engines of its own on threads, released expressions,
 * error positions, a host function and constants, declared names. */
#include <pthread.h>
#include <stdio.h>

#include "tarvenix_engine.h"

/* Each thread makes its engine and uses it alone. */
static void* sum_of_squares(void* argument) {
    int* n = (int*)argument;
    TVX_Engine* e = TVX_NewEngine();
    double sum = 0, value = 0;
    TVX_Compile(e, 0, "k * k");
    for (int k = 1; k <= *n; ++k) {
        TVX_SetVarInteger(e, 0, 0, k);
        TVX_CalcNumber(e, 0, &value);
        sum += value;
    }
    *n = (int)sum;
    TVX_FreeEngine(e);
    return NULL;
}

static void engines_on_threads(void) {
    pthread_t threads[4];
    int n[4] = {10, 20, 30, 40};
    for (int t = 0; t < 4; ++t) pthread_create(&threads[t], NULL, sum_of_squares, &n[t]);
    for (int t = 0; t < 4; ++t) pthread_join(threads[t], NULL);
    printf("sums: %d %d %d %d\n", n[0], n[1], n[2], n[3]);
}

/* A freed slot's id is offered again. */
static void released_expressions(TVX_Engine* e) {
    int32_t a = TVX_GetFreeExprID(e);
    TVX_Compile(e, a, "1 + 1");
    int32_t b = TVX_GetFreeExprID(e);
    TVX_Compile(e, b, "2 + 2");
    TVX_FreeExpr(e, a);
    printf("ids %d and %d; after freeing %d the free id is %d\n", a, b, a, TVX_GetFreeExprID(e));
    TVX_FreeExpr(e, b);
}

/* The offset and length of the piece a compile message names. */
static void error_positions(TVX_Engine* e) {
    const char* source = "price * 2 + discount(3) - 1";
    const char* message = NULL;
    int32_t offset = 0, length = 0;
    if (TVX_Compile(e, 0, source) == TVX_COMPILE_FAILED) {
        TVX_GetLastMessage(e, &message);
        TVX_GetErrorPosition(e, &offset, &length);
        printf("%s at %d: '%.*s'\n", message, offset, length, source + offset);
    }
}

/* net(gross, rate): gross less the rate, or an error for a negative rate. */
static void FC_CALL net(void* user, int32_t count, const TVX_Value* const* arguments,
                        TVX_Value* result) {
    double gross = TVX_ValueReal(arguments[0]);
    double rate = count > 1 ? TVX_ValueReal(arguments[1]) : *(double*)user;
    if (rate < 0) {
        TVX_SetError(result, "net: the rate is negative");
        return;
    }
    TVX_SetReal(result, gross * (1 - rate));
}

static void host_functions(TVX_Engine* e) {
    static double standard_rate = 0.2;
    const char* text = NULL;
    TVX_DefineFunction(e, "net", 1, 2, net, &standard_rate);
    TVX_DefineConstantNumber(e, "bonus", 50);
    TVX_DefineConstantText(e, "currency", "EUR");
    TVX_Compile(e, 0, "\"[net(1000) + bonus] [currency]\"");
    TVX_CalcString(e, 0, &text);
    printf("%s\n", text);
    TVX_Compile(e, 0, "net(1000, -1)");
    if (TVX_CalcString(e, 0, &text) == TVX_RESULT_EMPTY) {
        TVX_GetLastMessage(e, &text);
        printf("error: %s\n", text);
    }
    if (TVX_DefineFunction(e, "sin", 1, 1, net, NULL) == TVX_NAME_TAKEN) {
        printf("sin is taken\n");
    }
}

/* Only declared names may be input variables. */
static void declared_names(TVX_Engine* e) {
    const char* message = NULL;
    int32_t offset = 0, length = 0;
    TVX_SetDeclaredNamesOnly(e, 1);
    TVX_DeclareVariable(e, "width");
    TVX_DeclareVariable(e, "height");
    if (TVX_Compile(e, 0, "width * heigth") == TVX_COMPILE_FAILED) {
        TVX_GetLastMessage(e, &message);
        TVX_GetErrorPosition(e, &offset, &length);
        printf("%s at %d\n", message, offset);
    }
}

int main(void) {
    TVX_Engine* e = TVX_NewEngine();
    if (e == NULL) return 1;
    engines_on_threads();
    released_expressions(e);
    error_positions(e);
    host_functions(e);
    declared_names(e);
    TVX_FreeEngine(e);
    return 0;
}
