// Conversions and type tests: thin wrappers over the conversions and tests of Datum.
#include "builtins/conversion.h"

namespace tarvenix {

namespace {

// The moment conversions differ only in which part of the moment they keep and how it prints.
void setMoment(CodeWord* v, int32_t seconds, DatumType type) {
    result(v).setDateTime(seconds);
    result(v).setType(type);
}

void setTruth(CodeWord* v, bool truth) {
    result(v).setInteger(truth ? 1 : 0);
}

}  // namespace

void builtinBool(CodeWord* v, CallContext&) {
    if (!requireValue(v, 1)) return;
    result(v).setInteger(argument(v, 1)->asLogical());
}

void builtinInt(CodeWord* v, CallContext&) {
    if (!requireValue(v, 1)) return;
    result(v).setInteger(argument(v, 1)->asInteger());
}

void builtinReal(CodeWord* v, CallContext&) {
    if (!requireValue(v, 1)) return;
    result(v).setReal(argument(v, 1)->asReal());
}

// No empty pass-through: this is how an error becomes ordinary text. The text is taken from a
// copy, since asText converts the Datum it is applied to.
void builtinString(CodeWord* v, CallContext&) {
    if (!requirePresent(v, 1)) return;
    Datum scratch(*argument(v, 1));
    result(v).setTextCopy(scratch.asText());
}

void builtinTime(CodeWord* v, CallContext&) {
    if (!requireValue(v, 1)) return;
    setMoment(v, argument(v, 1)->timePart(), Time);
}

void builtinDate(CodeWord* v, CallContext&) {
    if (!requireValue(v, 1)) return;
    setMoment(v, argument(v, 1)->datePart(), Date);
}

void builtinDateTime(CodeWord* v, CallContext&) {
    if (!requireValue(v, 1)) return;
    setMoment(v, argument(v, 1)->asTime(), DateTime);
}

// The tests have no empty pass-through: telling empty values apart is their purpose.
void builtinIsEmpty(CodeWord* v, CallContext&) {
    if (!requirePresent(v, 1)) return;
    setTruth(v, argument(v, 1)->isEmpty());
}

void builtinIsNumber(CodeWord* v, CallContext&) {
    if (!requirePresent(v, 1)) return;
    setTruth(v, argument(v, 1)->isNumber());
}

void builtinIsTime(CodeWord* v, CallContext&) {
    if (!requirePresent(v, 1)) return;
    setTruth(v, argument(v, 1)->isTime());
}

}  // namespace tarvenix
