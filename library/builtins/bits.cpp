// Logical exclusive or and the bit operations on 32-bit integers.
#include "builtins/bits.h"

namespace tarvenix {

// Placeholder until the family lands.
static void notYetAvailable(CodeWord* v, const char* message) { result(v).setError(message); }

void builtinXor(CodeWord* v) { notYetAvailable(v, "Function 'xor' is not yet available"); }
void builtinBit(CodeWord* v) { notYetAvailable(v, "Function 'Bit' is not yet available"); }
void builtinSetBit(CodeWord* v) { notYetAvailable(v, "Function 'SetBit' is not yet available"); }
void builtinOrBit(CodeWord* v) { notYetAvailable(v, "Function 'OrBit' is not yet available"); }
void builtinAndBit(CodeWord* v) { notYetAvailable(v, "Function 'AndBit' is not yet available"); }
void builtinXorBit(CodeWord* v) { notYetAvailable(v, "Function 'XorBit' is not yet available"); }
void builtinNotBit(CodeWord* v) { notYetAvailable(v, "Function 'NotBit' is not yet available"); }

}  // namespace tarvenix
