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

/* Where the last message's piece lies in the source, when that message is a compile's: the byte
 * offset from the start of the source and the length in bytes of the piece the message names
 * (the token a syntax message shows, the term, call or operator sign a parser message shows).
 * A message from within a text template names the whole template text (inside its quotes); a
 * message that names no piece ("Expression is nested too deeply", "Expression is too complex",
 * "Unclassified error in expression") gives the whole source. The message texts are those of the
 * FC_ interface. 0 with the place; 1 when the last message is empty or a calculation's (0 and 0
 * are stored); -1; -8. */
TVX_API int32_t FC_CALL TVX_GetErrorPosition(TVX_Engine* e, int32_t* offset, int32_t* length);

/* The report of what this engine holds (arrays, text blocks, values), in the text of
 * FC_GetMemoryReport, valid until the next TVX_GetMemoryReport of the engine. 0; -1; -8. */
TVX_API int32_t FC_CALL TVX_GetMemoryReport(TVX_Engine* e, const char** report);

#ifdef __cplusplus
}
#endif

#endif /* TARVENIX_ENGINE_H */
