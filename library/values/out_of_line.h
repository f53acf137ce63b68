// Out of line: keeps a rarely taken function's frame and saved registers off its caller's road.
#pragma once

#if defined(_MSC_VER)
#define TARVENIX_OUT_OF_LINE __declspec(noinline)
#else
#define TARVENIX_OUT_OF_LINE __attribute__((noinline))
#endif
