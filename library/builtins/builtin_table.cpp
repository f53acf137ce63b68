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
// [x] may be left out, {x} repeats. The order is the order of registration, which is the order
// of the ids. Each row: registration text, callee, the argument range of the signature, pure.
using Id = BuiltinId;
constexpr BuiltinFunction kBuiltinFunctions[] = {
    // truth value of any value
    {"bool L(D)", {builtinBool, Id::Bool}, 1, 1, true},
    // integer, reals truncated
    {"int I(D)", {builtinInt, Id::Int}, 1, 1, true},
    // real number
    {"real R(D)", {builtinReal, Id::Real}, 1, 1, true},
    // text of any value, errors included
    {"string C(D)", {builtinString, Id::String}, 1, 1, true},
    // time of day on 1970-01-01
    {"time T(D)", {builtinTime, Id::Time}, 1, 1, true},
    // local midnight of the day
    {"date T(D)", {builtinDate, Id::Date}, 1, 1, true},
    // the moment itself
    {"DateTime T(D)", {builtinDateTime, Id::DateTime}, 1, 1, true},
    // empty or an error
    {"IsEmpty L(D)", {builtinIsEmpty, Id::IsEmpty}, 1, 1, true},
    // a number, moment, or text starting with one
    {"IsNumber L(D)", {builtinIsNumber, Id::IsNumber}, 1, 1, true},
    // a date, time or date-time
    {"IsTime L(D)", {builtinIsTime, Id::IsTime}, 1, 1, true},
    // remainder with the sign of the first
    {"mod R(R,R)", {builtinMod, Id::Mod}, 2, 2, true},
    // absolute value
    {"abs R(R)", {builtinAbs, Id::Abs}, 1, 1, true},
    // 1.0, 0.0 or -1.0
    {"sign I(R)", {builtinSign, Id::Sign}, 1, 1, true},
    // square root
    {"sqrt R(R)", {builtinSqrt, Id::Sqrt}, 1, 1, true},
    // sine, radians
    {"sin R(R)", {builtinSin, Id::Sin}, 1, 1, true},
    // cosine
    {"cos R(R)", {builtinCos, Id::Cos}, 1, 1, true},
    // tangent
    {"tg R(R)", {builtinTg, Id::Tg}, 1, 1, true},
    // arc sine
    {"arcsin R(R)", {builtinArcsin, Id::Arcsin}, 1, 1, true},
    // arc cosine
    {"arccos R(R)", {builtinArccos, Id::Arccos}, 1, 1, true},
    // arc tangent
    {"arctg R(R)", {builtinArctg, Id::Arctg}, 1, 1, true},
    // hyperbolic sine
    {"sh R(R)", {builtinSh, Id::Sh}, 1, 1, true},
    // hyperbolic cosine
    {"ch R(R)", {builtinCh, Id::Ch}, 1, 1, true},
    // hyperbolic tangent
    {"th R(R)", {builtinTh, Id::Th}, 1, 1, true},
    // e to the power
    {"exp R(R)", {builtinExp, Id::Exp}, 1, 1, true},
    // natural logarithm, or to a base
    {"log R(R,[R])", {builtinLog, Id::Log}, 1, 2, true},
    // pseudo-random real in a range
    {"rand R([R],[R])", {builtinRand, Id::Rand}, 0, 2, false},
    // nearest whole number, halves up
    {"round R(R)", {builtinRound, Id::Round}, 1, 1, true},
    // ceiling
    {"upround R(R)", {builtinUpround, Id::Upround}, 1, 1, true},
    // floor
    {"dnround R(R)", {builtinDnround, Id::Dnround}, 1, 1, true},
    // smallest divisor above 1
    {"MinDiv L(I)", {builtinMinDiv, Id::MinDiv}, 1, 1, true},
    // largest prime not above
    {"dnSimple L(I)", {builtinDnSimple, Id::DnSimple}, 1, 1, true},
    // odd number of true arguments
    {"xor L({L})", {builtinXor, Id::Xor}, 0, -1, true},
    // one bit of a value
    {"Bit L(I,I)", {builtinBit, Id::Bit}, 2, 2, true},
    // a value with one bit set or cleared
    {"SetBit I(I,[I],[L])", {builtinSetBit, Id::SetBit}, 1, 3, true},
    // bitwise or
    {"OrBit I({I})", {builtinOrBit, Id::OrBit}, 0, -1, true},
    // bitwise and
    {"AndBit I({I})", {builtinAndBit, Id::AndBit}, 0, -1, true},
    // bitwise exclusive or of the first two
    {"XorBit I({I})", {builtinXorBit, Id::XorBit}, 0, -1, true},
    // bitwise complement
    {"NotBit I(I)", {builtinNotBit, Id::NotBit}, 1, 1, true},
    // value of the first true condition
    {"if D({L,D},[D])", {builtinIf, Id::If}, 0, -1, true},
    // value of the first equal case
    {"switch D(D,{D,D},[D])", {builtinSwitch, Id::Switch}, 1, -1, true},
    // number of thresholds reached
    {"steps I({R})", {builtinSteps, Id::Steps}, 0, -1, true},
    // greatest, empty arguments skipped
    {"max R({R})", {builtinMax, Id::Max}, 0, -1, true},
    // least, empty arguments skipped
    {"min R({R})", {builtinMin, Id::Min}, 0, -1, true},
    // the current moment
    {"now T()", {builtinNow, Id::Now}, 0, 0, false},
    // the year, e.g. 2005
    {"year I(T)", {builtinYear, Id::Year}, 1, 1, true},
    // 1 to 12
    {"month I(T)", {builtinMonth, Id::Month}, 1, 1, true},
    // 1 to 31
    {"day I(T)", {builtinDay, Id::Day}, 1, 1, true},
    // 0 to 23
    {"hours I(T)", {builtinHours, Id::Hours}, 1, 1, true},
    // 0 to 59
    {"minutes I(T)", {builtinMinutes, Id::Minutes}, 1, 1, true},
    // 0 to 59
    {"seconds I(T)", {builtinSeconds, Id::Seconds}, 1, 1, true},
    // 0 Sunday to 6 Saturday
    {"WeekDay I(T)", {builtinWeekDay, Id::WeekDay}, 1, 1, true},
    // 0 to 365
    {"YearDay I(T)", {builtinYearDay, Id::YearDay}, 1, 1, true},
    // length of a text
    {"len I(S)", {builtinLen, Id::Len}, 1, 1, true},
    // position of a text in another, or -1
    {"pos S(S,S)", {builtinPos, Id::Pos}, 2, 2, true},
    // the first n characters
    {"left S(S,I)", {builtinLeft, Id::Left}, 2, 2, true},
    // the last n characters
    {"right S(S,I)", {builtinRight, Id::Right}, 2, 2, true},
    // n characters from a position
    {"mid S(S,I,I)", {builtinMid, Id::Mid}, 3, 3, true},
    // a value formatted as text
    {"format S(S,D)", {builtinFormat, Id::Format}, 2, 2, true},
};

constexpr int kBuiltinFunctionCount = sizeof kBuiltinFunctions / sizeof kBuiltinFunctions[0];

// The ids follow the table, so that builtinFunction finds a row by its id.
constexpr bool idsInTableOrder() {
    for (int i = 0; i < kBuiltinFunctionCount; ++i) {
        if (kBuiltinFunctions[i].callee.id != static_cast<BuiltinId>(i)) return false;
    }
    return true;
}
static_assert(idsInTableOrder() && kBuiltinFunctionCount == static_cast<int>(BuiltinId::Comma));

}  // namespace tarvenix
