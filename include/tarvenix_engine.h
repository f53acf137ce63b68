/* Tarvenix engine interface: engines of their own, each used by one thread at a time. */
#ifndef TARVENIX_ENGINE_H
#define TARVENIX_ENGINE_H

#include <stdint.h>

#include "tarvenix_call.h"    /* FC_CALL, the calling convention of the FC_ interface */
#include "tarvenix_version.h" /* TARVENIX_VERSION_MAJOR, _MINOR, _PATCH, TARVENIX_VERSION */

/* Export marker: visible from libtarvenix_engine / TarvenixEngine.dll only (its version script
   and .def file say so; both libraries are made from the same objects). */
#if defined(TARVENIX_BUILDING) && defined(__GNUC__) && !defined(_WIN32)
#define TVX_API __attribute__((visibility("default")))
#elif defined(TARVENIX_BUILDING)
#define TVX_API /* exported through the .def file of TarvenixEngine.dll */
#elif defined(_WIN32)
#define TVX_API __declspec(dllimport)
#elif defined(__GNUC__)
#define TVX_API __attribute__((visibility("default"))) TARVENIX_NO_PLT
#else
#define TVX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Return codes: those of the FC_ interface, and three of the engine interface. */
#define TVX_NOT_AN_ERROR 1      /* no message */
#define TVX_OK 0                /* success */
#define TVX_NO_ENGINE (-1)      /* the engine pointer is null */
#define TVX_BAD_EXPR_ID (-2)    /* negative, not below the slot count, or above TVX_MAX_EXPR_ID */
#define TVX_BAD_VAR_ID (-3)     /* the variable id names no variable of the expression */
#define TVX_UNKNOWN_VAR (-4)    /* no variable of that name */
#define TVX_COMPILE_FAILED (-5) /* the last message holds the reason */
#define TVX_RESULT_EMPTY (-6)   /* the result is empty or an error; the output was still written */
#define TVX_VALUE_EMPTY (-7) /* the variable is empty or an error; the output was still written */
#define TVX_ENGINE_BUSY (-8) /* called from a host function of the same engine: nothing done */
#define TVX_NAME_TAKEN (-9)  /* a built-in function, an operator group or a constant has it */
#define TVX_BAD_DEFINITION (-10) /* no plain name, no callback, a bad argument range, or full */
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
 *   (seeded from the clock when made) and its own allocation counts; the C library's time zone,
 *   which date functions read, is read under one lock.
 * - A host function must not use its own engine: every TVX_ call on it from inside the host
 *   function returns -8 and does nothing. It may use other engines. */

/* A new engine with the built-ins registered; null when it cannot be made. */
TVX_API TVX_Engine* FC_CALL TVX_NewEngine(void);

/* Destroys the engine with every slot; every text it handed out goes with it. Null does
 * nothing, and so does a call from one of the engine's own host functions. Texts lent through
 * TVX_SetVarString are not freed. */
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
TVX_API int32_t FC_CALL TVX_GetVarString(TVX_Engine* e, int32_t id, int32_t var,
                                         const char** value);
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

/* Kinds of message: one stable code for each message the library gives, so that a host can
 * translate a message or react to it without reading its English text. Compile messages are
 * 101 to 199, calculation messages 201 to 299; a code keeps its meaning in every later version,
 * and a new message gets a new code. The texts (with "%s" for the piece named) are those of the
 * language guide's message tables. */
enum TVX_MessageKind {
    TVX_MSG_NONE = 0, /* no message */
    /* compile messages */
    TVX_MSG_SYNTAX_ERROR = 101,            /* "Syntax error in token '%s'" */
    TVX_MSG_NOT_AN_EXPRESSION = 102,       /* "Substring '%s' is not an expression" */
    TVX_MSG_NOT_UNARY = 103,               /* "Operation '%s' is not unary" */
    TVX_MSG_NOT_BINARY = 104,              /* "Operation '%s' is not binary" */
    TVX_MSG_NOT_CHAINABLE = 105,           /* "Operation '%s' can not be chained" */
    TVX_MSG_TERMS_EXPECTED = 106,          /* "Terms between operations signs '%s' expected" */
    TVX_MSG_TERM_EXPECTED = 107,           /* "A term expected after operation sign '%s'" */
    TVX_MSG_UNKNOWN_FUNCTION = 108,        /* "Unknown function '%s'" */
    TVX_MSG_INCORRECT_FUNCTION_NAME = 109, /* "Incorrect function name in '%s'" */
    TVX_MSG_MISSING_CLOSE_BRACKET = 110,   /* "Missing close bracket for '%s'" */
    TVX_MSG_MISSING_OPEN_BRACKET = 111,    /* "Missing open bracket for '%s'" */
    TVX_MSG_UNKNOWN_TERM = 112,            /* "Unknown term '%s'" */
    TVX_MSG_NOT_ASSIGNABLE = 113,          /* "Can not assign to '%s', only to a name" */
    TVX_MSG_NESTED_TOO_DEEPLY = 114,       /* "Expression is nested too deeply" */
    TVX_MSG_TOO_COMPLEX = 115,             /* "Expression is too complex" */
    TVX_MSG_UNCLASSIFIED = 116,            /* "Unclassified error in expression": no memory */
    TVX_MSG_WRONG_ARGUMENT_COUNT = 117,    /* "Wrong number of arguments in '%s'" */
    TVX_MSG_UNDECLARED_NAME = 118,         /* "Undeclared name '%s'" */
    /* calculation messages */
    TVX_MSG_MISSING_ARGUMENT = 201,     /* "Missing function argument" */
    TVX_MSG_POS_ARGUMENTS = 202,        /* "Pos function must have two arguments" */
    TVX_MSG_INVALID_DATE_OR_TIME = 203, /* "Invalid date or time" */
    TVX_MSG_NOT_COMPILED = 204,  /* "Can not calculate: expression was not correctly compiled" */
    TVX_MSG_RUNTIME_ERROR = 205, /* "Runtime error in expression": no memory */
    TVX_MSG_INVALID_PSEUDOCODE = 206, /* "Invalid pseudocode, this must never occur" */
    TVX_MSG_HOST_FAILED = 207,        /* "Host function failed" */
    TVX_MSG_HOST_MESSAGE = 208,       /* the message a host function gave with TVX_SetError */
    TVX_MSG_TEXT_TOO_LONG = 209,      /* "Text longer than 16777216 bytes" */
    TVX_MSG_OVER_BUDGET = 210,        /* "Engine memory budget exceeded" (TVX_SetMemoryLimit) */
    /* "Host function called with a wrong number of arguments": a call compiled before the
     * function was defined again with a range that does not admit it (TVX_DefineFunction) */
    TVX_MSG_HOST_ARGUMENT_COUNT = 211
};

/* The kind of the last message (the one TVX_GetLastMessage hands out): a TVX_MSG_ code,
 * TVX_MSG_NONE when the last message is empty. -1; -8. */
TVX_API int32_t FC_CALL TVX_GetMessageKind(TVX_Engine* e);

/* A hint for the last message when it is a compile's, in English, for the person who wrote the
 * formula: for an unknown function the language's own spelling of a name other libraries use
 * ("The tangent is tg(x)" for tan, the operator ^ for pow) or the built-in and host functions
 * nearest to it by spelling ("Did you mean 'sin'?"); for an undeclared name the declared names
 * and constants nearest to it; for a sign that other languages have (==, &&, ||, %) the
 * language's own. The empty text when there is none, or when the last message
 * is a calculation's or empty. Valid until the next TVX_Compile or TVX_FreeEngine. 0 with
 * *hint; -1; -8. */
TVX_API int32_t FC_CALL TVX_GetErrorHint(TVX_Engine* e, const char** hint);

/* The library's version text, "1.1.0" (TARVENIX_VERSION of the headers it was built with),
 * and its numbers where the pointers are not null: a host compares them with the
 * TARVENIX_VERSION_ macros it was compiled with. Needs no engine; the text lives as long as the
 * process. */
TVX_API const char* FC_CALL TVX_GetVersion(int32_t* major, int32_t* minor, int32_t* patch);

/* The built-in functions, then the built-in constants, by index from 0, for help and
 * completion: *kind TVX_BUILTIN_FUNCTION or TVX_BUILTIN_CONSTANT; *name as the language guide
 * writes it ("sin", "MinDiv", "pi"); *arguments the argument list ("(x)", "(text, start,
 * count)", "()" for a function of none, "" for a constant), with [ ] around what may be left
 * out and ... where more may follow; *summary one line. Host functions and constants that the
 * host defined are not listed. Any output pointer may be null. 0 with the entry; 1 when index is
 * past the last (nothing stored); -12 for a negative index; -1; -8. The texts live as long as
 * the engine. */
#define TVX_BUILTIN_FUNCTION 0
#define TVX_BUILTIN_CONSTANT 1
TVX_API int32_t FC_CALL TVX_GetBuiltin(TVX_Engine* e, int32_t index, int32_t* kind,
                                       const char** name, const char** arguments,
                                       const char** summary);

/* Host functions and constants, per engine.
 *
 * A host function is called by formulas as a built-in is: name(arguments). Its callback gets the
 * user pointer given at its definition, the number of arguments, the arguments and the result to
 * set, all through the accessors below; the result starts as the plain empty value. The callback
 * runs inside a TVX_Calc... of its engine, on that call's thread; it must not use its own engine
 * (every TVX_ call on it returns -8 and does nothing) but may use other engines and the FC_
 * interface. Argument values and the texts read from them are valid until the callback returns.
 * A result set to an error makes the calculation's result that error (unless a built-in such as
 * "if" passes over it), with its message in the last message; the engine keeps each distinct
 * message text for its life, up to 4096 of them, and an empty or further new text reads "Host
 * function failed". */
typedef struct TVX_Value TVX_Value;
typedef void(FC_CALL* TVX_Function)(void* user, int32_t count, const TVX_Value* const* arguments,
                                    TVX_Value* result);

/* Kinds of a value. Logical results are integers 1 and 0; dates, times and date-times are
 * moments. */
#define TVX_KIND_EMPTY 0
#define TVX_KIND_ERROR 1
#define TVX_KIND_INTEGER 2
#define TVX_KIND_REAL 3
#define TVX_KIND_MOMENT 4
#define TVX_KIND_TEXT 5

/* Defines, or defines again, the host function name: letter case of a-z ignored, as for the
 * built-ins; a plain name of letters, digits and underscores that the tokenizer reads as one name,
 * at most 255 bytes. A call with fewer than min_args or more than max_args arguments (-1: any
 * number) fails to compile with "Wrong number of arguments in '<the call>'". A definition again
 * replaces the callback, user pointer and range, also for formulas compiled before: a call there
 * whose number of arguments the new range does not admit calls nothing and gives the error "Host
 * function called with a wrong number of arguments", so that a callback never sees a count
 * outside its range. Host functions appear in listings by name. 0;
 * -9 a built-in function, an operator group (its words "and", "or", "not") or a constant has the
 * name; -10 no plain name, a null f, min_args below 0 or max_args below min_args (and not -1), or
 * no memory for the definition; an engine takes any number of host functions; -1; -8. */
TVX_API int32_t FC_CALL TVX_DefineFunction(TVX_Engine* e, const char* name, int32_t min_args,
                                           int32_t max_args, TVX_Function f, void* user);

/* Defines the constant name as a real, or as a text (copied; null reads as the empty text), for
 * formulas compiled afterwards. A constant is defined once: its name, like that of a built-in
 * constant or function, an operator group's word or a host function, is refused with -9. 0; -9;
 * -10 no plain name; -13 a text longer than the longest text or past the engine's budget (see
 * TVX_SetMemoryLimit); -1; -8. */
TVX_API int32_t FC_CALL TVX_DefineConstantNumber(TVX_Engine* e, const char* name, double value);
TVX_API int32_t FC_CALL TVX_DefineConstantText(TVX_Engine* e, const char* name, const char* value);

/* A value's kind, read as a real, an integer (as FC_CalcInteger reads a result), seconds since
 * 1970 (-1 when it holds no moment), or a text: a text's characters, the text form of a number
 * or moment, an error's message, or the empty text for the plain empty value. */
TVX_API int32_t FC_CALL TVX_ValueKind(const TVX_Value* value);
TVX_API double FC_CALL TVX_ValueReal(const TVX_Value* value);
TVX_API int32_t FC_CALL TVX_ValueInteger(const TVX_Value* value);
TVX_API int32_t FC_CALL TVX_ValueSeconds(const TVX_Value* value);
TVX_API const char* FC_CALL TVX_ValueText(const TVX_Value* value);

/* Calculates slot id and lends its result as a value, read with TVX_ValueKind, TVX_ValueReal,
 * TVX_ValueInteger, TVX_ValueSeconds and TVX_ValueText, so that a host learns the result's kind
 * with one calculation. The value holds its own copy (a text's characters included) and stays
 * valid until the next TVX_CalcValue of the engine or until the engine is freed; compiling or
 * freeing the slot leaves it as it is. Setting it is not possible (TVX_Set... do nothing on it).
 * Always the pseudocode's result: an integer result is an integer, a logical one the integer 1 or
 * 0, and an error's message is also the last message. 0 with *result; -6 when the result is
 * empty or an error (*result is still set); -2; -1; -8; -13 without memory for the first lent
 * value (nothing calculated). */
TVX_API int32_t FC_CALL TVX_CalcValue(TVX_Engine* e, int32_t id, const TVX_Value** result);

/* Set the result: a real, an integer, a text (copied; one longer than the longest text or past
 * the engine's budget sets that error, see TVX_SetMemoryLimit), a moment (a date-time of seconds
 * since 1970), the plain empty value, or an error with its message. Only the result can be set;
 * the arguments are left alone. */
TVX_API void FC_CALL TVX_SetReal(TVX_Value* result, double value);
TVX_API void FC_CALL TVX_SetInteger(TVX_Value* result, int32_t value);
TVX_API void FC_CALL TVX_SetText(TVX_Value* result, const char* text);
TVX_API void FC_CALL TVX_SetMoment(TVX_Value* result, int32_t seconds);
TVX_API void FC_CALL TVX_SetEmpty(TVX_Value* result);
TVX_API void FC_CALL TVX_SetError(TVX_Value* result, const char* message);

/* Declared names, off by default. With only set (not 0), a formula compiled afterwards may use as
 * input variables only the names declared with TVX_DeclareVariable: any other name that is no
 * constant, function or local fails with "Undeclared name '<name>'", and TVX_GetErrorPosition
 * points at its first place (or at the template text it stands in). Declared names are
 * letter-case blind and stay declared. 0; -10 no plain name; -1; -8. */
TVX_API int32_t FC_CALL TVX_SetDeclaredNamesOnly(TVX_Engine* e, int32_t only);
TVX_API int32_t FC_CALL TVX_DeclareVariable(TVX_Engine* e, const char* name);

/* The report of what this engine holds (arrays, text blocks, values), in the text of
 * FC_GetMemoryReport, valid until the next TVX_GetMemoryReport of the engine. 0; -1; -8. */
TVX_API int32_t FC_CALL TVX_GetMemoryReport(TVX_Engine* e, const char** report);

/* Texts and the memory budget. No value holds a text longer than 16,777,216 bytes, on any engine
 * and on the FC_ interface: an operation that would make a longer one (a concatenation, a
 * template, a copy of a longer text a host lent) makes none, and its value is the error "Text
 * longer than 16777216 bytes" instead. TVX_SetMemoryLimit gives the engine a budget: the most
 * bytes its values may hold, each value (a register of a compiled expression, a constant, a value
 * a calculation holds for a moment) counting 16 bytes and each text a value holds its length and
 * terminating zero; sources, names, messages, compiled code and the buffer do not count. An
 * operation that would make a text passing the budget makes none, and its value is the error
 * "Engine memory budget exceeded". Both errors pass through "&" and templates, which write every
 * other error's message into their text, so a formula that goes on growing a text ends with the
 * error. The texts of a compile's literals count too, and one that does not fit becomes the error
 * wherever the formula reads it; a budget below what the engine holds already refuses the next
 * text made. 0, the default, sets no budget beyond the longest text. TVX_DefineConstantText gives
 * -13 for a text that either bound refuses. 0; -12 for bytes below zero; -1; -8. */
TVX_API int32_t FC_CALL TVX_SetMemoryLimit(TVX_Engine* e, int64_t bytes);

/* Machine code: a slot of e compiled after this call whose formula runs as numeric steps of
 * several operations has its steps written out as the processor's own instructions once it has
 * been calculated `calculations` times (the library's own count until this is called), where the
 * processor and the system allow it; 0 keeps the steps of every slot compiled afterwards as they
 * are, which takes no executable memory. Slots compiled before keep what they had. Results are
 * the same to the bit on either road; only the time of a calculation and the memory differ.
 * 0; -12 for a count below zero; -1; -8. */
TVX_API int32_t FC_CALL TVX_SetMachineCodeAfter(TVX_Engine* e, int32_t calculations);

/* Calculation without a setter call per input.
 *
 * TVX_BindNumber: variable var of slot id reads the double at where at every calculation of the
 * slot (and TVX_GetVar* read it there), until the variable is set by a TVX_SetVar* function, by
 * a column of a bulk calculation, or bound again; a null where ends the binding. Every compile of
 * the slot, failed or not, and TVX_FreeExpr end all its bindings. A null where, and a compile that
 * fails with a syntax error (which keeps the compiled form), read the place a last time: the
 * variable keeps that value, on every road and whatever the host called last, and the place is
 * never read again. *where is read at once and must stay readable while bound: it may be freed
 * once the call that ends the binding returns. Binding and ending a binding cost the same however
 * many variables are bound. 0; -1; -2; -3 no such variable (also for a slot not compiled); -8;
 * -13.
 *
 * TVX_CalcBulk: slot id at n points. columns[k] (by variable id, for k below TVX_GetTableSize)
 * holds the n values of variable k; a null column, or a null columns, leaves that variable as it
 * is (bound or not). out[i] receives the number result of point i, to the bit what setting the
 * point's values with TVX_SetVarNumber and calling TVX_CalcNumber gives, in order, with NaN
 * where that result is empty or an error; out must not overlap a column. Afterwards the
 * variables, the last message and every later result are as after the last point. Returns the
 * number of empty or error results; -1; -2; -8; -12 for n below zero or n above zero with a null
 * out (n = 0 does nothing).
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
