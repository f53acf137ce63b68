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

struct DateFields {
    std::tm fields{};
    int dateIndex = 0;
    int timeIndex = 0;
    bool dateOpen = false;
    bool timeSeen = false;
    DigitCollector collector;

    DateFields() {
        fields.tm_mday = 1;
        fields.tm_isdst = -1;
    }

    // "/", "-" or "." end a date field, and so does a space or the end while a date is open.
    void closeDateField() {
        int32_t n = collector.take();
        ++dateIndex;
        if (dateIndex == 1) fields.tm_year = n;
        if (dateIndex == 2) fields.tm_mon = n - 1;
        if (dateIndex == 3) {
            if (n >= 32) {  // written day first
                fields.tm_mday = fields.tm_year;
                fields.tm_year = n;
            } else {
                fields.tm_mday = n;
            }
        }
        dateOpen = dateIndex < 3;
        if (fields.tm_year > 1900) fields.tm_year -= 1900;
    }

    void closeTimeField() {
        int32_t n = collector.take();
        ++timeIndex;
        if (timeIndex == 1) fields.tm_hour = n;
        if (timeIndex == 2) fields.tm_min = n;
        if (timeIndex == 3) fields.tm_sec = n;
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
        if (c == ' ') timeIndex = 0;
        if (c == ':' || (atEnd && timeSeen)) closeTimeField();
    }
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

int32_t Datum::timePart() const { return keepPart(asTime(), true); }

int32_t Datum::datePart() const { return keepPart(asTime(), false); }

}  // namespace tarvenix
