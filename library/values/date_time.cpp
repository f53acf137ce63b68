// Date and time text: the grammar of parseDateTime, and the date and time parts of a moment.
#include <cstring>
#include <ctime>

#include "values/datum.h"
#include "values/number_reader.h"
#include "values/platform.h"

namespace tarvenix {

namespace {

// A run of digits keeps its first this many; the rest are dropped (no field needs more).
constexpr int kCollectorLimit = 199;

// Collects the digits of one field.
class DigitCollector {
  public:
    void add(char digit) {
        if (length_ < kCollectorLimit) digits_[length_++] = digit;
    }
    int32_t take() {
        digits_[length_] = '\0';
        length_ = 0;
        return readInteger(digits_);
    }

  private:
    char digits_[kCollectorLimit + 1] = {};
    int length_ = 0;
};

// The state of one reading. Date and time fields share one counter, which a space starts over.
struct DateFields {
    std::tm fields{};
    int field = 0;
    bool dateOpen = false;
    bool timeSeen = false;
    DigitCollector collector;

    DateFields() {
        fields.tm_mday = 1;
        fields.tm_isdst = -1;  // the conversion decides whether daylight saving time applies
    }

    // "/", "-" or "." end a date field, and so does a space or the end while a date is open.
    void closeDateField() {
        int32_t n = collector.take();
        nextField();
        if (field == 1) fields.tm_year = n;
        if (field == 2) fields.tm_mon = minusOne(n);
        if (field == 3) {
            if (n >= 32) {  // written day first
                fields.tm_mday = fields.tm_year;
                fields.tm_year = n;
            } else {
                fields.tm_mday = n;
            }
        }
        dateOpen = field < 3;
        if (fields.tm_year > 1900) fields.tm_year -= 1900;
    }

    void closeTimeField() {
        int32_t n = collector.take();
        nextField();
        if (field == 1) fields.tm_hour = n;
        if (field == 2) fields.tm_min = n;
        if (field == 3) fields.tm_sec = n;
        timeSeen = true;
    }

    void visit(char c, bool atEnd) {
        if (c >= '0' && c <= '9') {
            collector.add(c);
            return;
        }
        if (c == '/' || c == '-' || c == '.' || ((c == ' ' || atEnd) && dateOpen)) {
            closeDateField();
        }
        if (c == ' ') field = 0;
        if (c == ':' || (atEnd && timeSeen)) closeTimeField();
    }

    // Fields past the third change nothing, so the counter stops there however long the text.
    void nextField() {
        if (field <= 3) ++field;
    }

    // A month written as the lowest 32-bit value must not overflow on its way to 0-based.
    static int minusOne(int32_t n) { return static_cast<int32_t>(static_cast<uint32_t>(n) - 1u); }
};

// Keeps the time of day (year, month and day set to 1970-01-01) or the day (time set to 0:00).
int32_t keepPart(int32_t moment, bool timeOfDay) {
    if (moment == -1) return -1;
    std::tm fields{};
    if (!toLocalTime(moment, fields)) return -1;
    if (timeOfDay) {
        fields.tm_year = 70;
        fields.tm_mon = 0;
        fields.tm_mday = 1;
    } else {
        fields.tm_hour = 0;
        fields.tm_min = 0;
        fields.tm_sec = 0;
    }
    // Let the conversion decide on daylight saving time: the indicator of the original moment
    // would shift the result by an hour whenever the two moments differ in it.
    fields.tm_isdst = -1;
    return fromLocalTime(fields);
}

}  // namespace

int32_t parseDateTime(const char* text) {
    DateFields state;
    if (text != nullptr) {
        for (const char* p = text;; ++p) {
            bool atEnd = *p == '\0';
            state.visit(*p, atEnd);
            if (atEnd) break;
        }
    }
    return fromLocalTime(state.fields);
}

int32_t Datum::timePart() const {
    return keepPart(asTime(), true);
}

int32_t Datum::datePart() const {
    return keepPart(asTime(), false);
}

}  // namespace tarvenix
