/* Tarvenix: the whole public interface of the formula compiler and calculator library. */
#ifndef TARVENIX_H
#define TARVENIX_H

#include <stdint.h>

#include "tarvenix_call.h"    /* FC_CALL */
#include "tarvenix_version.h" /* TARVENIX_VERSION_MAJOR, _MINOR, _PATCH, TARVENIX_VERSION */

/* Export marker: visible from the shared libraries, whose version scripts and .def files alone
   say which of them exports what (both are made from the same objects); imported by hosts on
   Windows, called without a linkage stub by hosts on x86-64 (tarvenix_call.h). */
#if defined(TARVENIX_BUILDING) && defined(__GNUC__) && !defined(_WIN32)
#define FC_API __attribute__((visibility("default")))
#elif defined(TARVENIX_BUILDING)
#define FC_API /* exported through the .def file of Tarvenix.dll */
#elif defined(_WIN32)
#define FC_API __declspec(dllimport)
#elif defined(__GNUC__)
#define FC_API __attribute__((visibility("default"))) TARVENIX_NO_PLT
#else
#define FC_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Return codes. */
#define FC_NOT_AN_ERROR 1      /* already running, still running, or no message */
#define FC_OK 0                /* success */
#define FC_NO_ENGINE (-1)      /* FC_Start was never called, or the engine was finished */
#define FC_BAD_EXPR_ID (-2)    /* negative, not below the slot count, or above FC_MAX_EXPR_ID */
#define FC_BAD_VAR_ID (-3)     /* the variable id names no variable of the expression */
#define FC_UNKNOWN_VAR (-4)    /* no variable of that name */
#define FC_COMPILE_FAILED (-5) /* the last message holds the reason */
#define FC_RESULT_EMPTY (-6)   /* the result is empty or an error; the output was still written */
#define FC_VALUE_EMPTY (-7)    /* the variable is empty or an error; the output was still written */

/* The largest expression id FC_Compile accepts: a larger one gives FC_BAD_EXPR_ID and changes
 * nothing. It bounds the slot table at a size every ordinary machine can hold (about 100 MB). */
#define FC_MAX_EXPR_ID 1048575

/* Conventions of every export:
 * - Codes are tested in this order: engine (-1), expression id (-2), variable id (-3), value.
 *   A call that fails with -1, -2 or -3 changes nothing and stores nothing.
 * - A null input text reads as the empty text. A null output location stores nothing; the export
 *   returns the code it would otherwise return.
 * - Texts are zero-terminated 8-bit strings, taken and handed back byte for byte. A text handed
 *   out points into library memory: never free or change it, copy it to keep it. A text handed
 *   out is never null: a missing text is a static empty text that lives as long as the process.
 *   No value holds a text longer than 16,777,216 bytes: an operation of a formula that would make
 *   one gives the error "Text longer than 16777216 bytes" instead, before building it.
 * - "The buffer" below is the engine's one text buffer. A text in it stays valid until the next
 *   FC_CalcNumber, FC_CalcInteger, FC_CalcString, FC_GetVarString, FC_GetPseudocodeListing or
 *   FC_Finish (any calculation may use the buffer as scratch space).
 * - The library is called from one thread at a time. (Engines of their own, one per thread, are
 *   the engine interface's: tarvenix_engine.h.) */

/* Creates the one engine on the first call; later calls only count. 0 created, 1 already running,
 * -1 the engine could not be allocated (nothing changed). */
FC_API int32_t FC_CALL FC_Start(void);

/* Matches one FC_Start. 0 engine destroyed with every slot, 1 still running, -1 no engine. Texts
 * lent through FC_SetVarString are not freed. */
FC_API int32_t FC_CALL FC_Finish(void);

/* The first expression id whose slot is not compiled, or the slot count when all are. The id is
 * not reserved and no slot is created. -1. */
FC_API int32_t FC_CALL FC_GetFreeExprID(void);

/* Compiles source into slot id, growing the slot table up to id when needed. 0 compiled; -5
 * failed with the reason in the last message (a syntax error in a token keeps the previous
 * compiled form; any later failure leaves the slot cleared with the new source); -2 id negative,
 * above FC_MAX_EXPR_ID, or the table could not grow; -1. A formula nested more than 100,000
 * levels deep (brackets, calls and template parts each count one), or with more than 64
 * templates inside template parts, fails with "Expression is nested too deeply", one that needs
 * about two million pending intermediate results with "Expression is too complex", one that
 * assigns to anything but a name with "Can not assign to '...', only to a name". Nesting takes
 * heap memory, not stack: the deepest formula compiles within a 256 KiB stack. */
FC_API int32_t FC_CALL FC_Compile(int32_t id, const char* source);

/* Calculates slot id and stores the result as a 64-bit real, a 32-bit integer or a text. 0; -6
 * the result is empty or an error (0, 0.0 or the empty text is stored; the last message tells an
 * error from the plain empty value); -2; -1. FC_CalcString's text is in the buffer. */
FC_API int32_t FC_CALL FC_CalcNumber(int32_t id, double* result);
FC_API int32_t FC_CALL FC_CalcInteger(int32_t id, int32_t* result);
FC_API int32_t FC_CALL FC_CalcString(int32_t id, const char** result);

/* The source last stored into slot id, valid until the next FC_Compile of that slot or
 * FC_Finish. 0; -2; -1. */
FC_API int32_t FC_CALL FC_GetSource(int32_t id, const char** source);

/* The pseudocode of slot id as text in the buffer, one line per call and a final RET line; the
 * empty text for a slot that is not compiled. 0; -2; -1. */
FC_API int32_t FC_CALL FC_GetPseudocodeListing(int32_t id, const char** listing);

/* The number of input variables of slot id (0 or more); -2; -1. Variable ids run from 0. */
FC_API int32_t FC_CALL FC_GetTableSize(int32_t id);

/* The id of the variable named name, letter case of a-z ignored; -4 none; -2; -1. */
FC_API int32_t FC_CALL FC_GetVarID(int32_t id, const char* name);

/* The variable's name as first written in the source, valid until the next FC_Compile of the
 * slot or FC_Finish. 0; -3; -2; -1. */
FC_API int32_t FC_CALL FC_GetVarName(int32_t id, int32_t var, const char** name);

/* Set a variable to a real, an integer or a text. 0; -3; -2; -1. FC_SetVarString does not copy:
 * the host keeps the text unchanged in place until the variable is set again, the slot is
 * compiled again, or the engine is finished. */
FC_API int32_t FC_CALL FC_SetVarNumber(int32_t id, int32_t var, double value);
FC_API int32_t FC_CALL FC_SetVarInteger(int32_t id, int32_t var, int32_t value);
FC_API int32_t FC_CALL FC_SetVarString(int32_t id, int32_t var, const char* value);

/* Read a variable as a real, an integer or a text (in the buffer). 0; -7 the variable is empty
 * or an error (0, 0.0 or the empty text is stored); -3; -2; -1. */
FC_API int32_t FC_CALL FC_GetVarNumber(int32_t id, int32_t var, double* value);
FC_API int32_t FC_CALL FC_GetVarInteger(int32_t id, int32_t var, int32_t* value);
FC_API int32_t FC_CALL FC_GetVarString(int32_t id, int32_t var, const char** value);

/* The message of the last compile or calculation error, valid until the next FC_Compile, FC_Calc...
 * or FC_Finish. 0 a message is present; 1 none (the empty text is stored); -1. */
FC_API int32_t FC_CALL FC_GetLastMessage(const char** message);

/* A report of the live allocation counts (arrays, text blocks, values), valid until the next
 * FC_GetMemoryReport. Needs no engine; always 0. The counts are those of the process, the
 * engine's among them, whichever thread made them; what engines of the engine interface hold is
 * in their own reports. */
FC_API int32_t FC_CALL FC_GetMemoryReport(const char** report);

#ifdef __cplusplus
}
#endif

#endif /* TARVENIX_H */
