// The built-in table: every function of the language with its registration text, in order, and
// its argument list and summary for help.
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
// of the ids. Each row: registration text, callee, the argument range of the signature, pure,
// and the argument list and summary of help and completion, which the language guide's function
// index shows too.
using Id = BuiltinId;
// clang-format off
constexpr BuiltinFunction kBuiltinFunctions[] = {
    {"bool L(D)", {builtinBool, Id::Bool}, 1, 1, true, "(value)", "the argument as a truth value"},
    {"int I(D)", {builtinInt, Id::Int}, 1, 1, true, "(value)", "the argument as an integer, reals truncated"},
    {"real R(D)", {builtinReal, Id::Real}, 1, 1, true, "(value)", "the argument as a real"},
    {"string C(D)", {builtinString, Id::String}, 1, 1, true, "(value)", "the text form of any value, errors included"},
    {"time T(D)", {builtinTime, Id::Time}, 1, 1, true, "(value)", "the time of day of a moment"},
    {"date T(D)", {builtinDate, Id::Date}, 1, 1, true, "(value)", "the day of a moment, as a date"},
    {"DateTime T(D)", {builtinDateTime, Id::DateTime}, 1, 1, true, "(value)", "the argument as a date-time"},
    {"IsEmpty L(D)", {builtinIsEmpty, Id::IsEmpty}, 1, 1, true, "(value)", "whether the argument is empty or an error"},
    {"IsNumber L(D)", {builtinIsNumber, Id::IsNumber}, 1, 1, true, "(value)", "whether the argument is or begins with a number"},
    {"IsTime L(D)", {builtinIsTime, Id::IsTime}, 1, 1, true, "(value)", "whether the argument is a date, time or date-time"},
    {"mod R(R,R)", {builtinMod, Id::Mod}, 2, 2, true, "(x, y)", "the remainder, with the sign of the first"},
    {"abs R(R)", {builtinAbs, Id::Abs}, 1, 1, true, "(x)", "the absolute value"},
    {"sign I(R)", {builtinSign, Id::Sign}, 1, 1, true, "(x)", "1, 0 or -1"},
    {"sqrt R(R)", {builtinSqrt, Id::Sqrt}, 1, 1, true, "(x)", "the square root"},
    {"sin R(R)", {builtinSin, Id::Sin}, 1, 1, true, "(x)", "the sine of an angle in radians"},
    {"cos R(R)", {builtinCos, Id::Cos}, 1, 1, true, "(x)", "the cosine of an angle in radians"},
    {"tg R(R)", {builtinTg, Id::Tg}, 1, 1, true, "(x)", "the tangent of an angle in radians"},
    {"arcsin R(R)", {builtinArcsin, Id::Arcsin}, 1, 1, true, "(x)", "the arc sine, in radians"},
    {"arccos R(R)", {builtinArccos, Id::Arccos}, 1, 1, true, "(x)", "the arc cosine, in radians"},
    {"arctg R(R)", {builtinArctg, Id::Arctg}, 1, 1, true, "(x)", "the arc tangent, in radians"},
    {"sh R(R)", {builtinSh, Id::Sh}, 1, 1, true, "(x)", "the hyperbolic sine"},
    {"ch R(R)", {builtinCh, Id::Ch}, 1, 1, true, "(x)", "the hyperbolic cosine"},
    {"th R(R)", {builtinTh, Id::Th}, 1, 1, true, "(x)", "the hyperbolic tangent"},
    {"exp R(R)", {builtinExp, Id::Exp}, 1, 1, true, "(x)", "e to the power of the argument"},
    {"log R(R,[R])", {builtinLog, Id::Log}, 1, 2, true, "(x, [base])", "the natural logarithm, or to a base"},
    {"rand R([R],[R])", {builtinRand, Id::Rand}, 0, 2, false, "([from], [to])", "a pseudo-random real in a range"},
    {"round R(R)", {builtinRound, Id::Round}, 1, 1, true, "(x)", "the nearest whole number, halves upward"},
    {"upround R(R)", {builtinUpround, Id::Upround}, 1, 1, true, "(x)", "the smallest whole number not below"},
    {"dnround R(R)", {builtinDnround, Id::Dnround}, 1, 1, true, "(x)", "the largest whole number not above"},
    {"MinDiv L(I)", {builtinMinDiv, Id::MinDiv}, 1, 1, true, "(n)", "the smallest divisor above 1"},
    {"dnSimple L(I)", {builtinDnSimple, Id::DnSimple}, 1, 1, true, "(n)", "the largest prime not above the magnitude"},
    {"xor L({L})", {builtinXor, Id::Xor}, 0, -1, true, "(a, b, ...)", "whether an odd number of arguments are true"},
    {"Bit L(I,I)", {builtinBit, Id::Bit}, 2, 2, true, "(value, bit)", "whether one bit is set"},
    {"SetBit I(I,[I],[L])", {builtinSetBit, Id::SetBit}, 1, 3, true, "(bit, [value], [on])", "a value with one bit set or cleared"},
    {"OrBit I({I})", {builtinOrBit, Id::OrBit}, 0, -1, true, "(a, b, ...)", "the bitwise or of all arguments"},
    {"AndBit I({I})", {builtinAndBit, Id::AndBit}, 0, -1, true, "(a, b, ...)", "the bitwise and of all arguments"},
    {"XorBit I({I})", {builtinXorBit, Id::XorBit}, 0, -1, true, "(a, b, ...)", "the bitwise exclusive or of the first two"},
    {"NotBit I(I)", {builtinNotBit, Id::NotBit}, 1, 1, true, "(value)", "the bitwise complement"},
    {"if D({L,D},[D])", {builtinIf, Id::If}, 0, -1, true, "(condition, value, ..., [otherwise])", "the value of the first true condition"},
    {"switch D(D,{D,D},[D])", {builtinSwitch, Id::Switch}, 1, -1, true, "(selector, case, value, ..., [otherwise])", "the value of the first case equal to the selector"},
    {"steps I({R})", {builtinSteps, Id::Steps}, 0, -1, true, "(x, threshold, ...)", "how many thresholds a value has reached"},
    {"max R({R})", {builtinMax, Id::Max}, 0, -1, true, "(x, ...)", "the greatest argument, empty ones skipped"},
    {"min R({R})", {builtinMin, Id::Min}, 0, -1, true, "(x, ...)", "the least argument, empty ones skipped"},
    {"now T()", {builtinNow, Id::Now}, 0, 0, false, "()", "the current moment"},
    {"year I(T)", {builtinYear, Id::Year}, 1, 1, true, "(moment)", "the year"},
    {"month I(T)", {builtinMonth, Id::Month}, 1, 1, true, "(moment)", "the month, 1 to 12"},
    {"day I(T)", {builtinDay, Id::Day}, 1, 1, true, "(moment)", "the day of the month"},
    {"hours I(T)", {builtinHours, Id::Hours}, 1, 1, true, "(moment)", "the hour, 0 to 23"},
    {"minutes I(T)", {builtinMinutes, Id::Minutes}, 1, 1, true, "(moment)", "the minute, 0 to 59"},
    {"seconds I(T)", {builtinSeconds, Id::Seconds}, 1, 1, true, "(moment)", "the second, 0 to 59"},
    {"WeekDay I(T)", {builtinWeekDay, Id::WeekDay}, 1, 1, true, "(moment)", "the day of the week, 0 Sunday to 6 Saturday"},
    {"YearDay I(T)", {builtinYearDay, Id::YearDay}, 1, 1, true, "(moment)", "the day of the year, 0 to 365"},
    {"len I(S)", {builtinLen, Id::Len}, 1, 1, true, "(text)", "the length of a text in bytes"},
    {"pos S(S,S)", {builtinPos, Id::Pos}, 2, 2, true, "(text, part)", "the position of a text in another, or -1"},
    {"left S(S,I)", {builtinLeft, Id::Left}, 2, 2, true, "(text, count)", "the first n bytes of a text"},
    {"right S(S,I)", {builtinRight, Id::Right}, 2, 2, true, "(text, count)", "the last n bytes of a text"},
    {"mid S(S,I,I)", {builtinMid, Id::Mid}, 3, 3, true, "(text, start, count)", "n bytes of a text from a position"},
    {"format S(S,D)", {builtinFormat, Id::Format}, 2, 2, true, "(format, value)", "the value written under a printf- or date-style format"},
};
// clang-format on

constexpr int kBuiltinFunctionCount = sizeof kBuiltinFunctions / sizeof kBuiltinFunctions[0];

// The ids follow the table, so that builtinFunction finds a row by its id.
constexpr bool idsInTableOrder() {
    // Runs in the compiler, which is why the table has to be constexpr: every callee address and
    // id in it must be a constant expression for the loop to read the rows. The bound comes from
    // sizeof over the array, so a row added anywhere is covered without touching this function.
    // Rows count from 0, as the enumerators do, since BuiltinId gives none of them an explicit
    // value: bool is row 0 and id 0, xor is row 31 and id 31, format is row 57 and id 57.
    for (int i = 0; i < kBuiltinFunctionCount; ++i) {
        // Compares only the id with the position; whether the routine, the registration text and
        // the argument range belong to that id is not examined, so those must be matched by hand
        // when a row is edited. If the rows of xor and Bit were swapped, i = 31 would meet
        // Id::Bit, which is 32, and the answer would be false. The cast is valid even where no
        // function has that number, because the enum has the fixed underlying type uint8_t.
        if (kBuiltinFunctions[i].callee.id != static_cast<BuiltinId>(i)) return false;
    }
    // Getting here means that each row sits at its own id, which also rules out duplicates, since
    // one id cannot equal two positions. It does not mean that the table is complete: without its
    // last row, format, the remaining 57 rows would still match ids 0 to 56 and the answer would
    // still be true.
    return true;
}
// The count closes the gap that the order check leaves. Comma is the first id after the functions,
// with the value 58, so the table must have exactly 58 rows: a function missing at the end, or a
// row for an operator routine appended there, stops the build. A new function therefore needs its
// enumerator before Comma and its row at the same place in the table. builtinFunction indexes the
// array without a bounds check and relies on both conditions; its callers must still pass an id
// below Comma, because the operator routines and Host have no row here.
static_assert(idsInTableOrder() && kBuiltinFunctionCount == static_cast<int>(BuiltinId::Comma));

}  // namespace tarvenix
