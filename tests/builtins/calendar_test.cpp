// Clock and calendar fields through formulas, under UTC and under a zone with summer time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "support/formula_fixture.h"
#include "support/time_zone.h"

namespace {

using tarvenix_test::textOf;

// A text is read as local time, so its fields are the same in every zone; a count of seconds is
// one moment, whose fields differ.
struct Case {
    const char* formula;
    const char* utc;     // the result text under UTC
    const char* berlin;  // under Berlin: UTC+1 in winter, UTC+2 in summer
};

const char kInvalid[] = "<error: Invalid date or time>";
const char kMissing[] = "<error: Missing function argument>";

const Case kCases[] = {
    {R"(year("2005/07/29"))", "2005", "2005"},
    {R"(month("2005/07/29"))", "7", "7"},
    {R"(day("2005/07/29"))", "29", "29"},
    {R"(WeekDay("2005/07/29"))", "5", "5"},
    {R"(YearDay("2005/07/29"))", "209", "209"},
    {R"(YearDay("2005/01/01"))", "0", "0"},
    {R"(YearDay("2004/12/31"))", "365", "365"},
    {R"(YearDay("2005/12/31"))", "364", "364"},
    {R"(hours("2005/07/29 15:51:51"))", "15", "15"},
    {R"(minutes("2005/07/29 15:51:51"))", "51", "51"},
    {R"(seconds("2005/07/29 15:51:51"))", "51", "51"},
    // 2005-07-28 23:30:00 UTC is already Friday the 29th in Berlin.
    {"day(1122593400)", "28", "29"},
    {"hours(1122593400)", "23", "1"},
    {"WeekDay(1122593400)", "4", "5"},
    {"YearDay(1122593400)", "208", "209"},
    // 2005-01-01 00:00:00 UTC: winter time, one hour ahead.
    {"hours(1104537600)", "0", "1"},
    {"year(1104537600 - 1)", "2004", "2005"},
    {"month(1104537600 - 1)", "12", "1"},
    {"hours(3600.9)", "1", "2"},
    {"year(0)", "1970", "1970"},
    {"year(2147483647)", "2038", "2038"},
    {R"(minutes(date("2005/07/29 15:51:51")))", "0", "0"},
    {R"(hours(time("2005/07/29 15:51:51")))", "15", "15"},
    {R"(year("abc"))", kInvalid, kInvalid},
    {"year(-1)", kInvalid, kInvalid},
    {"month(-86400)", kInvalid, kInvalid},
    {"day(empty)", "<empty>", "<empty>"},
    {"year()", kMissing, kMissing},
    {"seconds()", kMissing, kMissing},
    {R"(YearDay(year("abc")))", kInvalid, kInvalid},
    {R"(year("2005/07/29", "ignored"))", "2005", "2005"},
};

class CalendarTest : public tarvenix_test::FormulaTest {};

TEST_F(CalendarTest, FieldsUnderUtc) {
    tarvenix_test::ScopedTimeZone zone(tarvenix_test::kUtc);
    for (const Case& c : kCases) EXPECT_EQ(textOf(c.formula), c.utc) << c.formula;
}

TEST_F(CalendarTest, FieldsUnderBerlin) {
    tarvenix_test::ScopedTimeZone zone(tarvenix_test::kBerlin);
    for (const Case& c : kCases) EXPECT_EQ(textOf(c.formula), c.berlin) << c.formula;
}

// The clock agrees with the host's; the margin only covers a second ticking over in between.
TEST_F(CalendarTest, NowReadsTheClock) {
    std::time_t before = std::time(nullptr);
    std::string text = textOf("int(now())");
    std::time_t after = std::time(nullptr);
    long long seconds = std::atoll(text.c_str());
    EXPECT_GE(seconds, static_cast<long long>(before)) << text;
    EXPECT_LE(seconds, static_cast<long long>(after)) << text;
}

TEST_F(CalendarTest, NowIgnoresArgumentsAndAddsSeconds) {
    const Case cases[] = {
        {"n := now(), int(n + 60) - int(n)", "60", "60"},
        {"IsTime(now(1, empty, year()))", "1", "1"},
        {"year(now()) >= 2024", "1", "1"},
    };
    for (const Case& c : cases) EXPECT_EQ(textOf(c.formula), c.utc) << c.formula;
}

}  // namespace
