// Text functions: len, pos, left, right, mid, each cutting only inside its text.
#include "builtins/text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "values/messages.h"

namespace tarvenix {

// Where a function needs an argument's text it converts a copy: asText changes the Datum it is
// applied to, and the argument register must keep its value and type.
namespace {

// Sets the result to the owned text of the characters [start, start + count) of text. The caller
// has already clamped the range to the text, so nothing outside it is read.
void setPiece(CodeWord* v, const char* text, int64_t start, int64_t count) {
    result(v).setTextCopy(std::string_view(text + start, static_cast<std::size_t>(count)));
}

// Checks the text and then each of the counts after it, in argument order.
bool requireTextAndCounts(CodeWord* v, int last) {
    for (int i = 1; i <= last; ++i) {
        if (!requireValue(v, i)) return false;
    }
    return true;
}

}  // namespace

// Counts the characters of a text only: a number is not converted, so len(123) is 0.
void builtinLen(CodeWord* v, CallContext&) {
    if (!requireValue(v, 1)) return;
    const Datum& value = *argument(v, 1);
    const char* text = value.type() == Text ? value.textPointer() : nullptr;
    result(v).setInteger(text != nullptr ? static_cast<int32_t>(std::strlen(text)) : 0);
}

// No empty pass-through: an empty argument is searched as its message text.
void builtinPos(CodeWord* v, CallContext&) {
    if (argument(v, 2) == nullptr) {
        result(v).setError(kPosNeedsTwo);
        return;
    }
    Datum haystack(*argument(v, 1));
    Datum needle(*argument(v, 2));
    const char* h = haystack.asText();
    const char* found = std::strstr(h, needle.asText());
    result(v).setInteger(found != nullptr ? static_cast<int32_t>(found - h) : -1);
}

void builtinLeft(CodeWord* v, CallContext&) {
    if (!requireTextAndCounts(v, 2)) return;
    int64_t n = argument(v, 2)->asInteger();
    Datum copy(*argument(v, 1));
    const char* s = copy.asText();
    setPiece(v, s, 0, std::clamp(n, int64_t{0}, static_cast<int64_t>(std::strlen(s))));
}

void builtinRight(CodeWord* v, CallContext&) {
    if (!requireTextAndCounts(v, 2)) return;
    int64_t n = argument(v, 2)->asInteger();
    Datum copy(*argument(v, 1));
    const char* s = copy.asText();
    int64_t length = static_cast<int64_t>(std::strlen(s));
    int64_t count = std::clamp(n, int64_t{0}, length);
    setPiece(v, s, length - count, count);
}

// A negative start gives the empty text: there is nothing before the text, and so a start taken
// from pos() that found nothing (-1) cuts out nothing rather than the text's first characters.
void builtinMid(CodeWord* v, CallContext&) {
    if (!requireTextAndCounts(v, 3)) return;
    int64_t count = argument(v, 3)->asInteger();
    int64_t start = argument(v, 2)->asInteger();
    Datum copy(*argument(v, 1));
    const char* s = copy.asText();
    int64_t length = static_cast<int64_t>(std::strlen(s));
    if (start < 0 || start >= length || count <= 0) {
        setPiece(v, s, 0, 0);
        return;
    }
    setPiece(v, s, start, std::min(count, length - start));
}

}  // namespace tarvenix
