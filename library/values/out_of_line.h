// Out of line and always inline: keeps a rarely taken function's frame and saved registers off its
// caller's road, or a small function on the road of its caller where the compiler would call it.
#pragma once

#if defined(_MSC_VER)
#define TARVENIX_OUT_OF_LINE __declspec(noinline)
#define TARVENIX_ALWAYS_INLINE __forceinline
#else
#define TARVENIX_OUT_OF_LINE __attribute__((noinline))
#define TARVENIX_ALWAYS_INLINE inline __attribute__((always_inline))
#endif
