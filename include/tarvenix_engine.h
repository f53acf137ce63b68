/* Tarvenix engine interface: engines of their own, each used by one thread at a time. */
#ifndef TARVENIX_ENGINE_H
#define TARVENIX_ENGINE_H

#include <stdint.h>

/* The calling convention of the FC_ interface: cdecl on 32-bit Windows, the platform default
 * elsewhere (the same definition as in tarvenix.h, so both headers may be included). */
#if defined(_WIN32) && !defined(_WIN64)
#define FC_CALL __cdecl
#else
#define FC_CALL
#endif

/* Export marker: visible from libtarvenix_engine / TarvenixEngine.dll only. */
#if defined(_WIN32)
#if defined(TARVENIX_ENGINE_BUILDING)
#define TVX_API __declspec(dllexport)
#elif defined(TARVENIX_BUILDING)
#define TVX_API
#else
#define TVX_API __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define TVX_API __attribute__((visibility("default")))
#else
#define TVX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Return codes: those of the FC_ interface, and three of the engine interface. */
#define TVX_NOT_AN_ERROR 1       /* no message */
#define TVX_OK 0                 /* success */
#define TVX_NO_ENGINE (-1)       /* the engine pointer is null */
#define TVX_BAD_EXPR_ID (-2)     /* negative, not below the slot count, or above TVX_MAX_EXPR_ID */
#define TVX_BAD_VAR_ID (-3)      /* the variable id names no variable of the expression */
#define TVX_UNKNOWN_VAR (-4)     /* no variable of that name */
#define TVX_COMPILE_FAILED (-5)  /* the last message holds the reason */
#define TVX_RESULT_EMPTY (-6)    /* the result is empty or an error; the output was still written */
#define TVX_VALUE_EMPTY (-7)     /* the variable is empty or an error; the output was still written */
#define TVX_ENGINE_BUSY (-8)     /* called from a host function of the same engine: nothing done */
#define TVX_BAD_ARGUMENT (-12)   /* a count below zero, or results without a place: nothing done */
#define TVX_NO_MEMORY (-13)      /* the library had no memory for it: nothing done */

/* The largest expression id TVX_Compile accepts, as for FC_Compile. */
#define TVX_MAX_EXPR_ID 1048575

/* One engine: its own slots, tables, last message, text buffer, random source and memory
 * report. */
typedef struct TVX_Engine TVX_Engine;

/* Conventions of every TVX_ function:
 * - Each takes the engine first and otherwise behaves as the FC_ export of the same name does on
 *   the process-wide engine: the same arguments, codes, texts and text lifetimes, read for this
 *   engine ("the buffer" is this engine's buffer, "the next TVX_Compile" one on this engine).
 * - A null engine gives -1 and changes nothing.
 * - Different engines may be used at the same time from different threads; one engine is used by
 *   one thread at a time. Engines share nothing that changes: each has its own random source
 *   (seeded from the clock when made) and its own allocation counts.
 * - A host function must not use its own engine: every TVX_ call on it from inside the host
 *   function returns -8 and does nothing. It may use other engines. */

/* A new engine with the built-ins registered; null when it cannot be made. */
TVX_API TVX_Engine* FC_CALL TVX_NewEngine(void);

/* Destroys the engine with every slot; every text it handed out goes with it. Null does
 * nothing. Texts lent through TVX_SetVarString are not freed. Not from its own host function. */
TVX_API void FC_CALL TVX_FreeEngine(TVX_Engine* e);

/* The lowest expression id whose slot is not compiled, or the slot count when all are; found in
 * logarithmic time. Not reserved. -1. */
TVX_API int32_t FC_CALL TVX_GetFreeExprID(TVX_Engine* e);

/* Empties slot id and gives it back: its compiled form, variables and source go, and
 * TVX_GetFreeExprID may offer the id again. Texts lent to its variables are no longer used.
 * 0; -2 id negative or not below the slot count; -1; -8. */
TVX_API int32_t FC_CALL TVX_FreeExpr(TVX_Engine* e, int32_t id);

/* The twins of the FC_ exports. */
TVX_API int32_t FC_CALL TVX_Compile(TVX_Engine* e, int32_t id, const char* source);
TVX_API int32_t FC_CALL TVX_CalcNumber(TVX_Engine* e, int32_t id, double* result);
TVX_API int32_t FC_CALL TVX_CalcInteger(TVX_Engine* e, int32_t id, int32_t* result);
TVX_API int32_t FC_CALL TVX_CalcString(TVX_Engine* e, int32_t id, const char** result);
TVX_API int32_t FC_CALL TVX_GetSource(TVX_Engine* e, int32_t id, const char** source);
TVX_API int32_t FC_CALL TVX_GetPseudocodeListing(TVX_Engine* e, int32_t id, const char** listing);
TVX_API int32_t FC_CALL TVX_GetTableSize(TVX_Engine* e, int32_t id);
TVX_API int32_t FC_CALL TVX_GetVarID(TVX_Engine* e, int32_t id, const char* name);
TVX_API int32_t FC_CALL TVX_GetVarName(TVX_Engine* e, int32_t id, int32_t var, const char** name);
TVX_API int32_t FC_CALL TVX_SetVarNumber(TVX_Engine* e, int32_t id, int32_t var, double value);
TVX_API int32_t FC_CALL TVX_SetVarInteger(TVX_Engine* e, int32_t id, int32_t var, int32_t value);
TVX_API int32_t FC_CALL TVX_SetVarString(TVX_Engine* e, int32_t id, int32_t var, const char* value);
TVX_API int32_t FC_CALL TVX_GetVarNumber(TVX_Engine* e, int32_t id, int32_t var, double* value);
TVX_API int32_t FC_CALL TVX_GetVarInteger(TVX_Engine* e, int32_t id, int32_t var, int32_t* value);
TVX_API int32_t FC_CALL TVX_GetVarString(TVX_Engine* e, int32_t id, int32_t var, const char** value);
TVX_API int32_t FC_CALL TVX_GetLastMessage(TVX_Engine* e, const char** message);

/* The report of what this engine holds (arrays, text blocks, values), in the text of
 * FC_GetMemoryReport, valid until the next TVX_GetMemoryReport of the engine. 0; -1; -8. */
TVX_API int32_t FC_CALL TVX_GetMemoryReport(TVX_Engine* e, const char** report);

/* Calculation without a setter call per input.
 *
 * TVX_BindNumber: variable var of slot id reads the double at where at every calculation of the
 * slot (and TVX_GetVar* read it there), until the variable is set by a TVX_SetVar* function, by
 * a column of a bulk calculation, or bound again; a null where ends the binding and the variable
 * keeps the value it read last. *where is read at once and must stay readable while bound. A
 * compile or TVX_FreeExpr of the slot ends all its bindings. 0; -1; -2; -3 no such variable (also
 * for a slot not compiled); -8; -13.
 *
 * TVX_CalcBulk: slot id at n points. columns[k] (by variable id, for k below TVX_GetTableSize)
 * holds the n values of variable k; a null column, or a null columns, leaves that variable as it
 * is (bound or not). out[i] receives the number result of point i, to the bit what setting the
 * point's values with TVX_SetVarNumber and calling TVX_CalcNumber gives, in order, with NaN
 * where that result is empty or an error. Afterwards the variables, the last message and every
 * later result are as after the last point. Returns the number of empty or error results;
 * -1; -2; -8; -12 for n below zero or n above zero with a null out (n = 0 does nothing).
 *
 * TVX_CalcBulkThreads: the same, with the points of a slot that has a numeric plan (a purely
 * numeric formula) split over up to threads threads (1 to 64; fewer and more count as 1 and 64),
 * which the engine starts on first use and keeps until it is freed; each has its own scratch,
 * and the results are the same as on one thread. A slot without a plan, and the points whose
 * result the plan leaves to the pseudocode, run on the calling thread. */
TVX_API int32_t FC_CALL TVX_BindNumber(TVX_Engine* e, int32_t id, int32_t var, const double* where);
TVX_API int32_t FC_CALL TVX_CalcBulk(TVX_Engine* e, int32_t id, int32_t n,
                                     const double* const* columns, double* out);
TVX_API int32_t FC_CALL TVX_CalcBulkThreads(TVX_Engine* e, int32_t id, int32_t n,
                                            const double* const* columns, double* out,
                                            int32_t threads);

#ifdef __cplusplus
}
#endif

#endif /* TARVENIX_ENGINE_H */
