// Tests of the platform-independent date conversions against strftime of the C locale.
#include "values/time_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "support/time_zone.h"

namespace tarvenix {
namespace {

const char kLetters[] = "aAbBcdHIjmMpSUwWxXyYz";

// Moments where a field turns over: the ends of years (weeks 0 and 53, leap days), noon and
// midnight, summer-time changes, the ends of the 32-bit range; then moments at random.
std::vector<int32_t> moments() {
    std::vector<int32_t> list = {0,          1,          43199,      43200,      946684799,
                                 946684800,  951782400,  1104537599, 1104537600, 1111885200,
                                 1122652311, 1130634000, 1230767999, 1230768000, 2147483647};
    for (int year = 1970; year < 2038; ++year) {
        std::tm m{};
        m.tm_year = year - 1900;
        m.tm_mday = 1;
        int64_t start = secondsAsUtc(m);
        for (int day : {0, 1, 2, 3, 4, 5, 6, 7, 8, 364, 365}) {
            int64_t t = start + int64_t(day) * 86400 + 3600 * (day % 24);
            if (t <= INT32_MAX) list.push_back(static_cast<int32_t>(t));
        }
    }
    std::mt19937 random(1122652311);
    for (int i = 0; i < 3000; ++i) list.push_back(static_cast<int32_t>(random() & 0x7fffffff));
    return list;
}

std::string reference(char letter, const std::tm& m) {
    const char format[] = {'%', letter, '\0'};
    char text[128];
    return std::string(text, std::strftime(text, sizeof text, format, &m));
}

std::string ours(char letter, const std::tm& m) {
    char text[128];
    return std::string(text, formatTimeConversion(text, sizeof text, letter, m,
                                                  static_cast<int32_t>(m.tm_gmtoff)));
}

struct LocalMoment {
    int32_t seconds;
    std::tm fields;
};

// The moments in the local time of the zone set now.
std::vector<LocalMoment> localMoments() {
    std::vector<LocalMoment> list;
    for (int32_t t : moments()) {
        std::time_t seconds = t;
        LocalMoment moment{t, {}};
        EXPECT_NE(localtime_r(&seconds, &moment.fields), nullptr) << t;
        list.push_back(moment);
    }
    return list;
}

class TimeTextZones : public ::testing::TestWithParam<const char*> {};

TEST_P(TimeTextZones, EveryConversionGivesTheTextOfStrftime) {
    tarvenix_test::ScopedTimeZone zone(GetParam());
    for (const LocalMoment& m : localMoments()) {
        for (char letter : std::string(kLetters)) {
            ASSERT_EQ(ours(letter, m.fields), reference(letter, m.fields))
                << "%" << letter << " of " << m.seconds;
        }
    }
}

// The offset of a zone is the local time read as UTC less the moment.
TEST_P(TimeTextZones, LocalTimeReadAsUtcLessTheMomentIsTheOffset) {
    tarvenix_test::ScopedTimeZone zone(GetParam());
    for (const LocalMoment& m : localMoments()) {
        ASSERT_EQ(secondsAsUtc(m.fields) - m.seconds, m.fields.tm_gmtoff) << m.seconds;
    }
}

INSTANTIATE_TEST_SUITE_P(Zones, TimeTextZones,
                         ::testing::Values(tarvenix_test::kUtc, tarvenix_test::kBerlin,
                                           tarvenix_test::kNewYork, "IST-5:30", "NPT-5:45",
                                           "NST3:30NDT,M3.2.0,M11.1.0"));

// Fields out of their ranges, as a host's hand-made tm may hold them.
TEST(TimeText, FieldsOutOfRangeNameNothing) {
    std::tm m{};
    m.tm_wday = 7;
    m.tm_mon = -1;
    EXPECT_EQ(ours('a', m), "?");
    EXPECT_EQ(ours('B', m), "?");
}

// Months and days beyond their ranges carry into the year, as timegm normalises them.
TEST(TimeText, SecondsAsUtcCarriesFieldsOutOfRange) {
    const int fields[][4] = {{70, -1, 0, 0}, {105, 14, 29, 25}, {0, -13, 1, 0}, {138, 0, 19, 3}};
    for (const auto& f : fields) {
        std::tm m{};
        m.tm_year = f[0];
        m.tm_mon = f[1];
        m.tm_mday = f[2];
        m.tm_hour = f[3];
        std::tm copy = m;
        EXPECT_EQ(secondsAsUtc(m), int64_t(timegm(&copy))) << f[0] << " " << f[1];
    }
}

TEST(TimeText, OtherLettersAndTooSmallBuffersGiveNothing) {
    std::tm m{};
    m.tm_year = 105;
    m.tm_mday = 29;
    char text[5] = "xxxx";
    for (char letter : std::string("ZeEFTsn%")) {
        EXPECT_EQ(formatTimeConversion(text, sizeof text, letter, m, 0), 0u) << letter;
    }
    EXPECT_EQ(formatTimeConversion(text, sizeof text, 'Y', m, 0), 4u);
    EXPECT_STREQ(text, "2005");
    EXPECT_EQ(formatTimeConversion(text, 4, 'Y', m, 0), 0u);
    EXPECT_EQ(formatTimeConversion(text, sizeof text, 'c', m, 0), 0u);
}

}  // namespace
}  // namespace tarvenix
