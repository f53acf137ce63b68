// Fuzz target for values: the date and time text grammar, the calendar fields and format with
// arbitrary format texts and values, set as host variables f and v of fixed formulas.
//
// Input: one mode byte, then the format text, a zero byte and the value text. The mode's low two
// bits say how v is set (0 as the text, 1 as the integer strtoll reads from it, 2 as the real
// strtod reads from it, 3 left empty); the next two choose the time zone.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "fuzz_checks.h"

using namespace tarvenix_fuzz;

namespace {

// Formulas over f and v, calculated as text; the ones after them are checked one by one.
const char* const kTextFormulas[] = {
    "format(f, v)",
    "format(f, DateTime(v))",
    "format(f, real(v))",
    "format(f, int(v))",
    "format(f, date(v)) & format(f, time(v))",
    "string(DateTime(v)) & \" \" & string(date(v)) & \" \" & string(time(v))",
    "mid(f, int(v), 5) & left(f, v) & right(f, v) & pos(f, v) & len(f) & len(v)",
    "if(v < DateTime(v), 1, v = date(v)) & IsTime(v) & IsNumber(v) & IsEmpty(v)",
    "\"[v%.3f] [v%Y-%m-%d %H:%M:%S] [v%5d] [v%x] [v%e]\"",
};
// These four come first among the formulas: an unformatted result is the value itself.
constexpr int kFormatCalls = 4;

struct Field {
    const char* formula;
    int32_t low, high;
};

// Local fields of moments from 1970 UTC on: west of UTC the first hours are still in 1969.
const Field kFields[] = {
    {"year(v)", 1969, 2038}, {"month(v)", 1, 12},   {"day(v)", 1, 31},    {"hours(v)", 0, 23},
    {"minutes(v)", 0, 59},   {"seconds(v)", 0, 60}, {"WeekDay(v)", 0, 6}, {"YearDay(v)", 0, 365},
};

struct Case {
    unsigned mode = 0;
    std::string format;
    std::string value;
};

Case readCase(const uint8_t* data, std::size_t size) {
    Case c;
    if (size == 0) return c;
    c.mode = data[0];
    std::size_t at = 1;
    c.format = piece(data, size, at);
    c.value = piece(data, size, at);
    return c;
}

// Compiles formula into slot id and sets f and v where it has them.
bool prepare(int32_t id, const std::string& formula, const Case& c) {
    if (FC_Compile(id, formula.c_str()) != FC_OK) return false;
    int32_t f = FC_GetVarID(id, "f");
    if (f >= 0) check(FC_SetVarString(id, f, c.format.c_str()) == FC_OK, "setting f");
    int32_t v = FC_GetVarID(id, "v");
    if (v < 0) return true;
    int32_t code = FC_OK;
    switch (c.mode & 3) {
        case 0:
            code = FC_SetVarString(id, v, c.value.c_str());
            break;
        case 1:
            code = FC_SetVarInteger(
                id, v, static_cast<int32_t>(std::strtoll(c.value.c_str(), nullptr, 10)));
            break;
        case 2:
            code = FC_SetVarNumber(id, v, std::strtod(c.value.c_str(), nullptr));
            break;
        default:
            break;
    }
    check(code == FC_OK, "setting v");
    return true;
}

std::string calcText(int32_t id) {
    const char* text = nullptr;
    int32_t code = FC_CalcString(id, &text);
    check(code == FC_OK || code == FC_RESULT_EMPTY, "FC_CalcString", std::to_string(code));
    return readText(text, "FC_CalcString");
}

bool calcInteger(int32_t id, int32_t& value) {
    int32_t code = FC_CalcInteger(id, &value);
    check(code == FC_OK || code == FC_RESULT_EMPTY, "FC_CalcInteger", std::to_string(code));
    return code == FC_OK;
}

// A formatted piece stays within the piece limit; given back unformatted, it is the value.
void checkFormatLength(const std::string& result, const Case& c) {
    std::size_t bound = std::max<std::size_t>(2001, c.value.size());
    check(result.size() <= bound, "a formatted text beyond its bound",
          std::to_string(result.size()));
}

// In UTC every moment the grammar gives reads back from its own text to the same moment.
void checkRoundTrip(const Case& c, int32_t& id) {
    if (!prepare(id, "DateTime(v)", c)) fail("DateTime(v) does not compile");
    int32_t moment = 0;
    bool valid = calcInteger(id++, moment) && moment >= 0;
    if (!prepare(id, "DateTime(string(DateTime(v)))", c)) fail("the round trip does not compile");
    int32_t back = 0;
    bool read = calcInteger(id++, back);
    if (valid && (c.mode >> 2) % 3 == 0) {
        check(read && back == moment, "a moment does not read back from its text",
              std::to_string(moment) + " -> " + std::to_string(back));
    }
    if (!prepare(id, "date(string(date(v))) = date(v)", c)) fail("the date trip does not compile");
    int32_t same = 0;
    bool equal = calcInteger(id++, same);
    if (valid && (c.mode >> 2) % 3 == 0) check(equal && same == 1, "a date does not read back");
}

void runCase(const Case& c) {
    check(FC_Start() == FC_OK, "FC_Start on no engine");
    int32_t id = 0;
    for (const char* formula : kTextFormulas) {
        if (!prepare(id, formula, c)) fail("a fixed formula does not compile", formula);
        std::string result = calcText(id);
        if (id < kFormatCalls) checkFormatLength(result, c);
        ++id;
    }
    for (const Field& field : kFields) {
        if (!prepare(id, field.formula, c)) fail("a field formula does not compile", field.formula);
        int32_t value = 0;
        if (calcInteger(id++, value)) {
            check(value >= field.low && value <= field.high, field.formula, std::to_string(value));
        }
    }
    checkRoundTrip(c, id);
    // The format text as written in a formula: in a template piece and as a text literal.
    for (const std::string& formula :
         {"\"[v%" + c.format + "]\"", "format(\"" + c.format + "\", v)"}) {
        if (prepare(id, formula, c)) calcText(id);
        ++id;
    }
    check(FC_Finish() == FC_OK, "FC_Finish of the only start");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    Case c = readCase(data, size);
    useTimeZone(timeZone(c.mode >> 2));
    checkEngineLife([&] { runCase(c); });
    return 0;
}
