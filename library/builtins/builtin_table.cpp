// The built-in table: every function of the language with its registration text, in order.
#include "builtins/builtin_table.h"

#include "builtins/bits.h"
#include "builtins/calendar.h"
#include "builtins/choice.h"
#include "builtins/conversion.h"
#include "builtins/format.h"
#include "builtins/numeric.h"
#include "builtins/text.h"

namespace tarvenix {

// Signature letters: L truth value, I integer, R real, S and C text, T moment, D any value;
// [x] may be left out, {x} repeats. The order is the order of registration.
const BuiltinFunction kBuiltinFunctions[] = {
    {"bool L(D)", builtinBool},                  // truth value of any value
    {"int I(D)", builtinInt},                    // integer, reals truncated
    {"real R(D)", builtinReal},                  // real number
    {"string C(D)", builtinString},              // text of any value, errors included
    {"time T(D)", builtinTime},                  // time of day on 1970-01-01
    {"date T(D)", builtinDate},                  // local midnight of the day
    {"DateTime T(D)", builtinDateTime},          // the moment itself
    {"IsEmpty L(D)", builtinIsEmpty},            // empty or an error
    {"IsNumber L(D)", builtinIsNumber},          // a number, moment, or text starting with one
    {"IsTime L(D)", builtinIsTime},              // a date, time or date-time
    {"mod R(R,R)", builtinMod},                  // remainder with the sign of the first
    {"abs R(R)", builtinAbs},                    // absolute value
    {"sign I(R)", builtinSign},                  // 1.0, 0.0 or -1.0
    {"sqrt R(R)", builtinSqrt},                  // square root
    {"sin R(R)", builtinSin},                    // sine, radians
    {"cos R(R)", builtinCos},                    // cosine
    {"tg R(R)", builtinTg},                      // tangent
    {"arcsin R(R)", builtinArcsin},              // arc sine
    {"arccos R(R)", builtinArccos},              // arc cosine
    {"arctg R(R)", builtinArctg},                // arc tangent
    {"sh R(R)", builtinSh},                      // hyperbolic sine
    {"ch R(R)", builtinCh},                      // hyperbolic cosine
    {"th R(R)", builtinTh},                      // hyperbolic tangent
    {"exp R(R)", builtinExp},                    // e to the power
    {"log R(R,[R])", builtinLog},                // natural logarithm, or to a base
    {"rand R([R],[R])", builtinRand},            // pseudo-random real in a range
    {"round R(R)", builtinRound},                // nearest whole number, halves up
    {"upround R(R)", builtinUpround},            // ceiling
    {"dnround R(R)", builtinDnround},            // floor
    {"MinDiv L(I)", builtinMinDiv},              // smallest divisor above 1
    {"dnSimple L(I)", builtinDnSimple},          // largest prime not above
    {"xor L({L})", builtinXor},                  // odd number of true arguments
    {"Bit L(I,I)", builtinBit},                  // one bit of a value
    {"SetBit I(I,[I],[L])", builtinSetBit},      // a value with one bit set or cleared
    {"OrBit I({I})", builtinOrBit},              // bitwise or
    {"AndBit I({I})", builtinAndBit},            // bitwise and
    {"XorBit I({I})", builtinXorBit},            // bitwise exclusive or of the first two
    {"NotBit I(I)", builtinNotBit},              // bitwise complement
    {"if D({L,D},[D])", builtinIf},              // value of the first true condition
    {"switch D(D,{D,D},[D])", builtinSwitch},    // value of the first equal case
    {"steps I({R})", builtinSteps},              // number of thresholds reached
    {"max R({R})", builtinMax},                  // greatest, empty arguments skipped
    {"min R({R})", builtinMin},                  // least, empty arguments skipped
    {"now T()", builtinNow},                     // the current moment
    {"year I(T)", builtinYear},                  // the year, e.g. 2005
    {"month I(T)", builtinMonth},                // 1 to 12
    {"day I(T)", builtinDay},                    // 1 to 31
    {"hours I(T)", builtinHours},                // 0 to 23
    {"minutes I(T)", builtinMinutes},            // 0 to 59
    {"seconds I(T)", builtinSeconds},            // 0 to 59
    {"WeekDay I(T)", builtinWeekDay},            // 0 Sunday to 6 Saturday
    {"YearDay I(T)", builtinYearDay},            // 0 to 365
    {"len I(S)", builtinLen},                    // length of a text
    {"pos S(S,S)", builtinPos},                  // position of a text in another, or -1
    {"left S(S,I)", builtinLeft},                // the first n characters
    {"right S(S,I)", builtinRight},              // the last n characters
    {"mid S(S,I,I)", builtinMid},                // n characters from a position
    {"format S(S,D)", builtinFormat},            // a value formatted as text
};

const int kBuiltinFunctionCount = sizeof kBuiltinFunctions / sizeof kBuiltinFunctions[0];

}  // namespace tarvenix
