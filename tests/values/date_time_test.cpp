// Tests of dates and times: the text grammar, texts of moments, the 1970-2038 range, DST rules.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/time_zone.h"
#include "values/datum.h"

namespace tarvenix {
namespace {

using tarvenix_test::kBerlin;
using tarvenix_test::kNewYork;
using tarvenix_test::kUtc;
using tarvenix_test::ScopedTimeZone;

// Seconds since 1970 of a UTC calendar moment, computed without the C runtime under test.
int64_t utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    // Years are counted from March, which puts the leap day last; January and February belong to
    // the counted year before, so 2005-01-01 falls in 2004.
    int y = month <= 2 ? year - 1 : year;
    int era = (y >= 0 ? y : y - 399) / 400;
    int yearOfEra = y - era * 400;
    // With March as month 0, the division gives the days before the month: July is month 4, and
    // (153 * 4 + 2) / 5 = 122, the days of March to June. 29 July is then day 150, counted from 0.
    int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era of 400 years has 146097 days, and 719468 is the day number that 1970-01-01 gets by
    // this count, so that date gives 0.
    int64_t days = int64_t(era) * 146097 + dayOfEra - 719468;
    return days * 86400 + hour * 3600 + minute * 60 + second;
}

Datum moment(DatumType type, int64_t seconds) {
    Datum d;
    d.setDateTime(static_cast<int32_t>(seconds));
    d.setType(type);
    return d;
}

// asText turns a moment into its text in place, so a copy is converted and the caller's value
// stays a moment. The returned string takes the characters before the copy that owns them goes
// away.
std::string textOf(const Datum& value) {
    Datum copy(value);
    return copy.asText();
}

struct ParseCase {
    const char* text;
    int year, month, day, hour, minute, second;  // local time
    int berlinOffset;                            // hours east of UTC in Berlin on that day
};

// Every row reads the same under each zone: the fields are local time there.
TEST(ParseDateTime, ReadsDatesAndTimesAsLocalTime) {
    // Both orders of date fields appear, year first and day first. Some rows rest on arithmetic:
    // 4294967325 is 2^32 + 29 and so reads as day 29, 4294969301 is 2^32 + 2005, 30 February 2005
    // runs on to 2 March, and hour 25 becomes 01:00 of the next day.
    const ParseCase cases[] = {
        {"2005/07/29", 2005, 7, 29, 0, 0, 0, 2},
        {"2005-07-29", 2005, 7, 29, 0, 0, 0, 2},
        {"2005.7.29", 2005, 7, 29, 0, 0, 0, 2},
        {"29.07.2005", 2005, 7, 29, 0, 0, 0, 2},
        {"29/7/2005", 2005, 7, 29, 0, 0, 0, 2},
        {"  2005/07/29", 2005, 7, 29, 0, 0, 0, 2},
        {"on 2005/07/29 at noon", 2005, 7, 29, 0, 0, 0, 2},
        {"2005/07/29 15:51:51", 2005, 7, 29, 15, 51, 51, 2},
        {"29.07.2005 15:51", 2005, 7, 29, 15, 51, 0, 2},
        {"2005/07/29 15", 2005, 7, 29, 0, 0, 0, 2},  // a lone hour closes no time field
        {"2005/07/9 15:04:05", 2005, 7, 9, 15, 4, 5, 2},
        {"99/12/31", 1999, 12, 31, 0, 0, 0, 1},  // two digits count from 1900
        {"2005/1/1", 2005, 1, 1, 0, 0, 0, 1},
        {"2005/02/30", 2005, 3, 2, 0, 0, 0, 1},  // fields out of range are normalised
        {"2005/13/1", 2006, 1, 1, 0, 0, 0, 1},
        {"2005/07/29 25:00:00", 2005, 7, 30, 1, 0, 0, 2},
        {"2005/07/4294967325", 2005, 7, 29, 0, 0, 0, 2},  // the low 32 bits of a long field
        {"4294969301/1/1", 2005, 1, 1, 0, 0, 0, 1},
    };
    struct Zone {
        const char* rule;
        bool berlin;
    };
    for (Zone zone : {Zone{kUtc, false}, Zone{kBerlin, true}}) {
        ScopedTimeZone scoped(zone.rule);
        for (const ParseCase& c : cases) {
            SCOPED_TRACE(std::string(c.text) + " in " + zone.rule);
            int64_t local = utc(c.year, c.month, c.day, c.hour, c.minute, c.second);
            // Clocks east of UTC are ahead, so the offset is taken away: 15:51:51 in Berlin in
            // July must give 13:51:51 UTC, 7200 seconds less.
            int64_t expected = local - (zone.berlin ? c.berlinOffset * 3600 : 0);
            EXPECT_EQ(parseDateTime(c.text), expected);
        }
    }
}

struct FailureCase {
    const char* text;
    const char* why;
};

TEST(ParseDateTime, AnswersMinusOneForWhatIsNoMoment) {
    // Unreadable text and readable dates outside the range get the same answer. 2147483648 is
    // 2^31, which as a 32-bit month becomes -2147483648.
    const FailureCase cases[] = {
        {"15:51:51", "a time alone stays in 1900"},
        {"", "nothing"},
        {nullptr, "absent text"},
        {"abc", "no digits"},
        {"05/07/29", "1905"},
        {"1969/12/31", "before 1970"},
        {"2005/12/32", "a third field of 32 or more is the year 32"},
        {"2039/01/01", "after 2038"},
        {"2005/2147483648/1", "a month that wraps to the lowest integer"},
        {"2005/07/29 99999999999:00", "an hour far beyond 2038"},
    };
    for (const char* zone : {kUtc, kBerlin, kNewYork}) {
        ScopedTimeZone scoped(zone);
        for (const FailureCase& c : cases) {
            // The trace is built from why, because text is null in one row and a std::string must
            // not be made from a null pointer.
            SCOPED_TRACE(std::string(c.why) + " in " + zone);
            EXPECT_EQ(parseDateTime(c.text), -1);
        }
    }
}

TEST(ParseDateTime, KeepsTheFirst199DigitsOfARun) {
    ScopedTimeZone zone(kUtc);
    const std::string date = "2005/07/";
    // 197 zeros and 29 make 199 digits, so the day is read whole. One more zero pushes the 9 out,
    // and the day becomes 2.
    EXPECT_EQ(parseDateTime((date + std::string(197, '0') + "29").c_str()), utc(2005, 7, 29));
    EXPECT_EQ(parseDateTime((date + std::string(198, '0') + "29").c_str()), utc(2005, 7, 2));
    // The 12 lies past the digits kept, so the hour reads as 0. The rest of the long run must
    // still be skipped for the minutes to be found.
    const std::string hours = "2005/07/29 " + std::string(100000, '0') + "12:30:00";
    EXPECT_EQ(parseDateTime(hours.c_str()), utc(2005, 7, 29, 0, 30));
}

struct RangeCase {
    const char* zone;
    const char* text;
    int64_t expected;
};

// Only moments from 1970-01-01 00:00:00 UTC to 2038-01-19 03:14:07 UTC exist, in every zone.
TEST(ParseDateTime, HoldsToThe32BitRangeInEveryZone) {
    // The bounds are fixed in UTC, so their local texts shift with the zone: second 0 is 01:00 in
    // Berlin and 19:00 of the day before in New York. Midnight of 1970/01/01 is therefore 3600
    // seconds too early in Berlin but second 18000 in New York.
    const RangeCase cases[] = {
        {kUtc, "1970/01/01 00:00:00", 0},
        {kUtc, "1969/12/31 23:59:59", -1},
        {kUtc, "2038/01/19 03:14:07", INT32_MAX},
        {kUtc, "2038/01/19 03:14:08", -1},
        {kBerlin, "1970/01/01 01:00:00", 0},
        {kBerlin, "1970/01/01 00:59:59", -1},
        {kBerlin, "1970/01/01", -1},
        {kBerlin, "2038/01/19 04:14:07", INT32_MAX},
        {kBerlin, "2038/01/19 04:14:08", -1},
        {kNewYork, "1969/12/31 19:00:00", 0},
        {kNewYork, "1969/12/31 18:59:59", -1},
        {kNewYork, "1970/01/01", 5 * 3600},
        {kNewYork, "2038/01/18 22:14:07", INT32_MAX},
        {kNewYork, "2038/01/18 22:14:08", -1},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in " + c.zone);
        ScopedTimeZone zone(c.zone);
        EXPECT_EQ(parseDateTime(c.text), c.expected);
    }
}

struct MomentTextCase {
    const char* zone;
    DatumType type;
    int64_t seconds;
    const char* expected;
};

TEST(MomentText, WritesLocalDatesAndTimes) {
    const int64_t july9 = utc(2005, 7, 9, 13, 4, 5);  // 15:04:05 in Berlin
    // The month has two digits but the day has no leading zero, hence 07/9. The zone may change
    // the date as well: 23:30 UTC on 10 January is 00:30 on the 11th in Berlin.
    const MomentTextCase cases[] = {
        {kBerlin, DateTime, july9, "2005/07/9 15:04:05"},
        {kBerlin, Date, july9, "2005/07/9"},
        {kBerlin, Time, july9, "15:04:05"},
        {kUtc, DateTime, july9, "2005/07/9 13:04:05"},
        {kNewYork, DateTime, july9, "2005/07/9 09:04:05"},
        {kBerlin, DateTime, utc(2005, 1, 10, 23, 30), "2005/01/11 00:30:00"},
        {kUtc, Time, 0, "00:00:00"},
        {kBerlin, Time, 0, "01:00:00"},
        {kNewYork, DateTime, 0, "1969/12/31 19:00:00"},
        {kUtc, DateTime, INT32_MAX, "2038/01/19 03:14:07"},
        {kBerlin, Date, INT32_MAX, "2038/01/19"},
    };
    for (const MomentTextCase& c : cases) {
        SCOPED_TRACE(std::string(c.expected) + " in " + c.zone);
        ScopedTimeZone zone(c.zone);
        Datum d = moment(c.type, c.seconds);
        // asText comes first because it is what turns the moment into an owned Text, which the
        // next two checks look at.
        EXPECT_STREQ(d.asText(), c.expected);
        EXPECT_EQ(d.type(), Text);
        EXPECT_TRUE(d.owned());
    }
}

TEST(MomentText, ANegativeMomentBecomesAnError) {
    ScopedTimeZone zone(kUtc);
    for (DatumType type : {Date, Time, DateTime}) {
        for (int32_t seconds : {-1, INT32_MIN}) {
            SCOPED_TRACE(seconds);
            Datum d = moment(type, seconds);
            EXPECT_STREQ(d.asText(), "Invalid date or time");
            // The first call has already made the value an error. This one compares addresses: the
            // message must be the shared constant, not a copy.
            EXPECT_EQ(d.asText(), kInvalidDateOrTime);
            EXPECT_TRUE(d.isError());
        }
    }
}

// What asText writes for a Date or a DateTime reads back to the same day and time in every zone,
// in summer and in winter, also in the hour that the clocks go back.
TEST(MomentText, ReadsBackToTheSameDayAndTime) {
    // In Berlin the clocks change at 01:00 UTC on the two chosen Sundays. 00:30 and 01:30 UTC on
    // 31 October are both 02:30 there, and 07:00 UTC on 14 March is the first second of summer
    // time in New York.
    const int64_t moments[] = {
        utc(2005, 7, 29, 13, 51, 51), utc(2005, 1, 15, 0, 0, 0), utc(2021, 3, 28, 1, 30, 0),
        utc(2021, 3, 28, 2, 0, 0),    utc(2021, 10, 31, 0, 30),  utc(2021, 10, 31, 1, 30),
        utc(2021, 3, 14, 7, 0, 0),    utc(2021, 11, 7, 5, 30),   utc(2037, 12, 31, 23, 59, 59),
    };
    for (const char* zone : {kUtc, kBerlin, kNewYork}) {
        ScopedTimeZone scoped(zone);
        for (int64_t seconds : moments) {
            SCOPED_TRACE(std::to_string(seconds) + " in " + zone);
            Datum dateTime = moment(DateTime, seconds);
            std::string written = textOf(dateTime);
            int32_t read = parseDateTime(written.c_str());
            // Texts are compared, not seconds, because 02:30 on the night the clocks go back names
            // two moments an hour apart and the parser can return only one.
            EXPECT_EQ(textOf(moment(DateTime, read)), written);
            Datum date = moment(Date, seconds);
            std::string day = textOf(date);
            // A day alone reads as local midnight, which is what datePart gives. date is still a
            // Date here because textOf converted a copy.
            EXPECT_EQ(parseDateTime(day.c_str()), date.datePart());
        }
    }
}

// timePart is the local clock reading placed on 1970-01-01, datePart the local midnight of the
// same day, both in UTC seconds.
struct PartCase {
    const char* zone;
    int64_t seconds;
    int64_t timePart;
    int64_t datePart;
    const char* why;
};

// The parts let the conversion decide on daylight saving time: the time of day stays as shown and
// the day stays the same, on the days the clocks change too.
TEST(MomentParts, KeepTheLocalTimeOfDayAndTheLocalDay) {
    // Each part uses the offset of the day it lands on. 13:51:51 UTC in July is 15:51:51 in
    // Berlin, two hours east, but January 1970 is one hour east, so the time part is 14:51:51 UTC.
    // In New York 03:30 UTC on 4 July is 23:30 on the 3rd, which on 1970-01-01 is 04:30 UTC the
    // next day.
    const PartCase cases[] = {
        {kUtc, utc(2005, 7, 29, 15, 51, 51), utc(1970, 1, 1, 15, 51, 51), utc(2005, 7, 29),
         "no daylight saving time"},
        {kBerlin, utc(2005, 7, 29, 13, 51, 51), utc(1970, 1, 1, 14, 51, 51), utc(2005, 7, 28, 22),
         "summer: 15:51:51 stays 15:51:51"},
        {kBerlin, utc(2005, 1, 29, 14, 51, 51), utc(1970, 1, 1, 14, 51, 51), utc(2005, 1, 28, 23),
         "winter"},
        {kBerlin, utc(2021, 3, 28, 10), utc(1970, 1, 1, 11), utc(2021, 3, 27, 23),
         "the day the clocks go forward"},
        {kBerlin, utc(2021, 10, 31, 11), utc(1970, 1, 1, 11), utc(2021, 10, 30, 22),
         "the day the clocks go back"},
        {kBerlin, utc(2005, 7, 28, 22, 30), -1, utc(2005, 7, 28, 22),
         "00:30 on 1970-01-01 in Berlin lies before 1970 in UTC"},
        {kNewYork, utc(2021, 3, 14, 16), utc(1970, 1, 1, 17), utc(2021, 3, 14, 5),
         "noon on the day the clocks go forward"},
        {kNewYork, utc(2021, 7, 4, 3, 30), utc(1970, 1, 2, 4, 30), utc(2021, 7, 3, 4),
         "before midnight UTC"},
    };
    for (const PartCase& c : cases) {
        SCOPED_TRACE(std::string(c.why) + " in " + c.zone);
        ScopedTimeZone zone(c.zone);
        Datum d = moment(DateTime, c.seconds);
        EXPECT_EQ(d.timePart(), c.timePart);
        EXPECT_EQ(d.datePart(), c.datePart);
    }
}

TEST(MomentParts, ReadATextAndShowTheSameClockAndDay) {
    ScopedTimeZone zone(kBerlin);
    Datum written;
    written.setText("2005/07/29 15:51:51");
    EXPECT_EQ(textOf(moment(Time, written.timePart())), "15:51:51");
    EXPECT_EQ(textOf(moment(Date, written.datePart())), "2005/07/29");
    written.setText("2021/03/28 12:00:00");
    EXPECT_EQ(textOf(moment(Date, written.datePart())), "2021/03/28");
    EXPECT_EQ(textOf(moment(Time, written.timePart())), "12:00:00");
}

TEST(MomentParts, AnswerMinusOneForWhatIsNoMoment) {
    ScopedTimeZone zone(kUtc);
    Datum values[6];
    values[1].setInteger(-1);
    values[2].setText("abc");
    values[3] = moment(DateTime, -5);
    values[4].setError("Bad argument");
    values[5].setReal(-0.5);  // truncates to 0, the first moment
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(values[i].timePart(), -1);
        EXPECT_EQ(values[i].datePart(), -1);
    }
    // Under UTC, second 0 is both 00:00:00 and the midnight of its day, so both parts are 0.
    EXPECT_EQ(values[5].timePart(), 0);
    EXPECT_EQ(values[5].datePart(), 0);
}

}  // namespace
}  // namespace tarvenix
