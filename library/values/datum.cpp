// Datum: the one dynamically typed value, with its setters, conversions, tests and comparison.
#include "values/datum.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>

#include "values/counters.h"
#include "values/messages.h"
#include "values/number_reader.h"
#include "values/platform.h"
#include "values/shared_string.h"

namespace tarvenix {

// Implements the parts of a tagged-union value that are not inline: setters, conversions, type
// tests and comparison, plus the byte accounting that limits owned texts. A text payload is either
// borrowed or owned; clear frees an owned one through freeText and takes its bytes off liveCounts,
// while setOwnedCopy and takeText add them, so ownedBytes_ must hold the same figure at both ends.
// Shallow assignment borrows the source's characters, which must then outlive the borrower, and
// assignDeep duplicates them. Conversions switch on the type and leave the value alone, except
// asText, which may replace it by its formatted text. For that reason compare formats copies.
const char kEmptyMessage[] = "empty";
int64_t heldBytes(const AllocationCounts& counts) {
    return int64_t(counts.datums) * int64_t(sizeof(Datum)) + counts.textBytes;
}

const char* budgetOrLimitRefusal(int64_t length) {
    if (length > kLongestText) return kTextTooLong;
    const AllocationCounts& counts = *liveCounts;
    // A budget of 0 means no budget. The extra 1 is the terminating zero: with 990 bytes held and
    // a budget of 1000, 9 characters just fit and 10 are refused.
    if (counts.budget > 0 && heldBytes(counts) + length + 1 > counts.budget) return kOverBudget;
    return nullptr;
}

namespace {

// A malloc'ed copy of the n characters at text and a terminating zero.
char* copyOf(const char* text, std::size_t n) {
    char* copy = static_cast<char*>(std::malloc(n + 1));
    if (copy == nullptr) throw std::bad_alloc();
    // An empty string_view may carry a null pointer, which memcpy must not be given even for 0
    // bytes.
    if (n > 0) std::memcpy(copy, text, n);
    copy[n] = '\0';
    return copy;
}

// A real truncated toward zero, its low 32 bits read as a signed integer; 0 for NaN and
// infinities. This is how an integer literal beyond 32 bits reads, too.
int32_t truncateToInteger(double value) {
    if (!std::isfinite(value)) return 0;
    // The remainder lies strictly between -2^32 and 2^32, so the cast to int64_t is defined, and
    // the cast to uint32_t then wraps modulo 2^32. Thus 4294967301.0 gives 5, 3000000000.0 gives
    // -1294967296 and -1.5 gives -1.
    double whole = std::fmod(std::trunc(value), 4294967296.0);
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(whole)));
}

// The fixed sign texts of the operator groups with several signs.
const char* operatorSign(int32_t code) {
    static const char* const comparison[] = {"<=", ">=", "<>", "<", ">", "="};
    static const char* const addition[] = {"+", "-"};
    static const char* const multiplication[] = {"*", "/"};
    // Code 502 splits into group 5 and index 2, which is "<>". The order of the signs in the
    // tables is therefore part of the code's meaning.
    int32_t group = code / 100;
    int32_t index = code % 100;
    switch (group) {
        case 5:
            return (index >= 0 && index < 6) ? comparison[index] : "=?";
        case 7:
            return (index >= 0 && index < 2) ? addition[index] : "+?";
        case 8:
            return (index >= 0 && index < 2) ? multiplication[index] : "*?";
        default:
            // Null tells asText that the group has no fixed sign, so it writes the code as a
            // number.
            return nullptr;
    }
}

// "%G" spells the non-finite reals differently from one C runtime to the next (and keeps the sign
// of a NaN); these three texts are the same everywhere.
int formatReal(char* buffer, std::size_t size, double value) {
    if (std::isnan(value)) return formatNumber(buffer, size, "NAN");
    if (std::isinf(value)) return formatNumber(buffer, size, value < 0 ? "-INF" : "INF");
    return formatRealInCLocale(buffer, size, "%G", value);
}

int formatMoment(char* buffer, std::size_t size, DatumType type, const std::tm& m) {
    // std::tm counts years from 1900 and months from 0: tm_year 124 and tm_mon 0 become 2024 and
    // 01. The day is not padded, so the fifth reads 2024/01/5.
    int year = m.tm_year + 1900;
    int month = m.tm_mon + 1;
    switch (type) {
        case Date:
            return formatNumber(buffer, size, "%d/%02d/%d", year, month, m.tm_mday);
        case Time:
            return formatNumber(buffer, size, "%02d:%02d:%02d", m.tm_hour, m.tm_min, m.tm_sec);
        default:
            return formatNumber(buffer, size, "%d/%02d/%d %02d:%02d:%02d", year, month, m.tm_mday,
                                m.tm_hour, m.tm_min, m.tm_sec);
    }
}

int sign(int64_t difference) {
    return difference < 0 ? -1 : (difference > 0 ? 1 : 0);
}

// A NaN is ordered with nothing: such a pair is not comparable, so only "<>" holds for it.
int compareReals(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return 2;
    return a < b ? -1 : (a > b ? 1 : 0);
}

int compareTexts(const char* a, const char* b) {
    // Absent text sorts as an empty one. strcmp may return any positive number, so sign reduces it
    // to 1 and keeps 2 free for "not comparable".
    return sign(std::strcmp(a != nullptr ? a : "", b != nullptr ? b : ""));
}

bool integerLike(DatumType type) {
    // Relies on the enumerators from Logical to DateTime being consecutive and all storing
    // payload_.integer; a type inserted between them would be treated the same way.
    return type >= Logical && type <= DateTime;
}

}  // namespace

void Datum::freeText() {
    // Must run while ownedBytes_ still describes this text. The payload is left pointing at freed
    // characters, which clear replaces straight afterwards.
    liveCounts->textBytes -= ownedBytes_;
    std::free(const_cast<char*>(payload_.text));
}

void Datum::setDateTime(int32_t seconds) {
    clear();
    type_ = DateTime;
    payload_.integer = seconds;
}

void Datum::setText(const char* text) {
    if (withinOwnText(text)) {  // borrowing what clear would free: own a copy instead
        setTextCopy(text);
        return;
    }
    clear();
    type_ = Text;
    payload_.text = text;
}

void Datum::setTextCopy(const char* text) {
    // Null is handled apart because a string_view cannot be built from a null pointer.
    if (text != nullptr) return setOwnedCopy(text, false);
    clear();
    type_ = Text;
    payload_.text = nullptr;
}

void Datum::setTextCopy(std::string_view text) {
    setOwnedCopy(text, false);
}

// The copy is made before clear, which may free the characters it is made from; a refused text is
// never built.
void Datum::setOwnedCopy(std::string_view text, bool constant) {
    // The check runs while the old text is still counted, since both exist for a moment during the
    // copy. A refusal also discards the old value, because setError clears first.
    if (const char* refusal = textRefusal(static_cast<int64_t>(text.size()))) {
        setError(refusal);
        return;
    }
    // If memory runs out this throws before anything has changed, so the Datum keeps its old
    // value.
    char* copy = copyOf(text.data(), text.size());
    clear();
    type_ = Text;
    owned_ = 1;
    constant_ = constant ? 1 : 0;
    payload_.text = copy;
    // Fits 32 bits because textRefusal has already capped the length at 2^24.
    ownedBytes_ = static_cast<uint32_t>(text.size() + 1);
    liveCounts->textBytes += ownedBytes_;
}

void Datum::takeText(char*& text) {
    takeText(text, text != nullptr ? std::strlen(text) : 0);
}

void Datum::takeText(char*& text, std::size_t length) {
    // Clearing here would free the very block being adopted, so just the constant flag is dropped
    // and the byte count stays as it is.
    if (type_ == Text && owned_ && text == payload_.text) {  // already ours
        constant_ = 0;
        text = nullptr;
        return;
    }
    clear();
    type_ = Text;
    payload_.text = text;
    owned_ = 1;
    // Null is recorded with 0 bytes; ownsText also tests the pointer, so a later clear neither
    // frees nor subtracts anything.
    ownedBytes_ = text != nullptr ? static_cast<uint32_t>(length + 1) : 0;
    liveCounts->textBytes += ownedBytes_;
    text = nullptr;
}

void Datum::assignText(const Datum& source) {
    // A source that borrows this Datum's own text (itself included) keeps it owned here: clearing
    // first would leave both pointing at freed characters.
    if (source.type_ == Text && withinOwnText(source.payload_.text)) {
        bool constant = source.constant_;
        if (source.payload_.text != payload_.text) setTextCopy(source.payload_.text);
        // The copy may have been refused, leaving an error value that must not take the source's
        // flag.
        if (type_ == Text) constant_ = constant;
        return;
    }
    clear();
    type_ = source.type_;
    constant_ = source.constant_;
    payload_ = source.payload_;
}

void Datum::assignDeep(const Datum& source) {
    if (source.type_ != Text) {
        assign(source);
        return;
    }
    // Absent text becomes an owned empty text here, whereas setTextCopy keeps it absent.
    setOwnedCopy(source.payload_.text != nullptr ? source.payload_.text : "", source.constant_);
}

int32_t Datum::wrapToInteger(double value) {
    return truncateToInteger(value);
}

int32_t Datum::convertToInteger() const {
    switch (type_) {
        case Logical:
            return payload_.integer > 0 ? 1 : 0;
        case Integer:
        case Date:
        case Time:
        case DateTime:
            return payload_.integer;
        case Real:
            return truncateToInteger(payload_.real);
        case Text:
            return readInteger(payload_.text);
        case OperatorCode:
            // Gives the index of the sign and drops the group: 502 reads as 2.
            return payload_.integer % 100;
        default:
            return 0;
    }
}

double Datum::convertToReal() const {
    switch (type_) {
        case Real:
            return payload_.real;
        case Text:
            return readReal(payload_.text);
        default:
            return convertToInteger();
    }
}

int32_t Datum::convertToLogical() const {
    switch (type_) {
        case Logical:
        case Integer:
            return payload_.integer > 0 ? 1 : 0;
        case Real:
            // A real of 0.5 is true here although asInteger truncates it to 0; negative reals and
            // NaN are false.
            return payload_.real > 0.0 ? 1 : 0;
        case Text:
            return readReal(payload_.text) > 0.0 ? 1 : 0;
        default:
            return 0;
    }
}

bool Datum::withinOwnText(const char* text) const {
    if (type_ != Text || !owned_ || text == nullptr || payload_.text == nullptr) return false;
    const char* end = payload_.text + std::strlen(payload_.text);
    // The end is included, so a pointer to the terminating zero counts as inside. std::less_equal
    // orders unrelated pointers consistently, which the built-in operator does not promise.
    return std::less_equal<const char*>()(payload_.text, text) &&
           std::less_equal<const char*>()(text, end);
}

// A text form is at most a few dozen bytes: it is counted, but never refused.
void Datum::adoptFormatted(const char* text) {
    char* copy = copyOf(text, std::strlen(text));
    takeText(copy);
}

const char* Datum::asText() {
    char buffer[64];
    switch (type_) {
        case Empty:
            return payload_.text;
        case Logical:
            // A logical has no text form, and unlike a number it keeps its type.
            return "";
        case Integer:
            formatNumber(buffer, sizeof buffer, "%d", payload_.integer);
            break;
        case Real:
            formatReal(buffer, sizeof buffer, payload_.real);
            break;
        case Date:
        case Time:
        case DateTime: {
            std::tm moment{};
            if (!toLocalTime(payload_.integer, moment)) {
                // A moment that cannot be converted turns the Datum itself into an error, and the
                // caller receives the message as the text.
                setError(kInvalidDateOrTime);
                return payload_.text;
            }
            formatMoment(buffer, sizeof buffer, type(), moment);
            break;
        }
        case Text:
            return payload_.text != nullptr ? payload_.text : "";
        case OperatorCode: {
            const char* fixed = operatorSign(payload_.integer);
            if (fixed != nullptr) return fixed;
            formatNumber(buffer, sizeof buffer, "%d", payload_.integer);
            break;
        }
        default:
            return "";
    }
    // From here the Datum is an owned Text and the number is gone: "%G" keeps six significant
    // digits, so 0.1234567 becomes "0.123457" and later conversions read that. The returned
    // pointer lasts until the Datum next changes.
    adoptFormatted(buffer);
    return payload_.text;
}

int32_t Datum::asTime() const {
    switch (type_) {
        case Integer:
        case Date:
        case Time:
        case DateTime:
            return payload_.integer;
        case Real:
            return truncateToInteger(payload_.real);
        case Text:
            return parseDateTime(payload_.text);
        default:
            // An Integer holding -1 gives the same result, so callers cannot tell the two apart.
            return -1;
    }
}

bool Datum::messageIsNoEmpty() const {
    // isError compares addresses first; this catches a message with the same wording stored
    // elsewhere, ignoring letter case.
    return compareNoCase(payload_.text, kEmptyMessage) != 0;
}

bool Datum::isNumber() const {
    switch (type_) {
        case Logical:
        case Integer:
        case Date:
        case Time:
        case DateTime:
        case Real:
            return true;
        case Text:
            return payload_.text != nullptr && startsWithNumber(payload_.text);
        default:
            return false;
    }
}

int compare(const Datum& a, const Datum& b) {
    DatumType ta = a.type();
    DatumType tb = b.type();
    if (ta == Empty || tb == Empty || ta == OperatorCode || tb == OperatorCode) return 2;
    if (integerLike(ta) && integerLike(tb)) {
        // Widened first, as 2147483647 minus -2147483648 would overflow 32 bits.
        return sign(int64_t(a.asInteger()) - int64_t(b.asInteger()));
    }
    if (ta != Text && tb != Text) return compareReals(a.asReal(), b.asReal());
    if (ta == Text && tb == Text) return compareTexts(a.textPointer(), b.textPointer());
    // One side is text and the other is not. The copies borrow any text and take the change asText
    // makes, leaving the operands as they were. The order is that of bytes, not of numbers:
    // Integer 10 against the text "9" gives -1.
    Datum left(a);
    Datum right(b);
    return compareTexts(left.asText(), right.asText());
}

}  // namespace tarvenix
