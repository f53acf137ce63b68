// Runtime math: the sine, cosine and tangent of the platform's C runtime.
#pragma once

#include <cmath>

#if defined(__MINGW32__)
// MinGW's own math library answers sin, cos and tan with the x87 instructions, which reduce the
// argument by a 66-bit pi: near a multiple of pi most bits of the result are wrong (the sine of
// pi comes out as 1.2246063538223773e-16 for 1.2246467991473532e-16). The C runtime DLL reduces
// exactly; its functions are reached through its import table, as the names of <cmath> lead to
// MinGW's.
#if defined(__i386__)
#define TARVENIX_RUNTIME_IMPORT(name) "__imp__" #name
#else
#define TARVENIX_RUNTIME_IMPORT(name) "__imp_" #name
#endif
extern "C" double (*tarvenixRuntimeSin)(double) __asm__(TARVENIX_RUNTIME_IMPORT(sin));
extern "C" double (*tarvenixRuntimeCos)(double) __asm__(TARVENIX_RUNTIME_IMPORT(cos));
extern "C" double (*tarvenixRuntimeTan)(double) __asm__(TARVENIX_RUNTIME_IMPORT(tan));
#undef TARVENIX_RUNTIME_IMPORT
#endif

namespace tarvenix {

#if defined(__MINGW32__)
inline double runtimeSin(double x) { return tarvenixRuntimeSin(x); }
inline double runtimeCos(double x) { return tarvenixRuntimeCos(x); }
inline double runtimeTan(double x) { return tarvenixRuntimeTan(x); }
#else
inline double runtimeSin(double x) { return std::sin(x); }
inline double runtimeCos(double x) { return std::cos(x); }
inline double runtimeTan(double x) { return std::tan(x); }
#endif

}  // namespace tarvenix
