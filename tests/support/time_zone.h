// Test helper: runs a test under a given time zone (POSIX TZ rules, no zone files needed). The
// Windows C runtime reads "name, hours west of UTC, summer-time name" from TZ and applies the
// United States' summer-time rules to it, whatever rules follow.
#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

namespace tarvenix_test {

constexpr const char* kUtc = "UTC0";
constexpr const char* kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";  // daylight saving time
constexpr const char* kNewYork = "EST5EDT,M3.2.0,M11.1.0";     // west of UTC, with DST

#if defined(_WIN32)
inline void setenv(const char* name, const char* value, int) {
    _putenv_s(name, value);
}
inline void unsetenv(const char* name) {
    _putenv_s(name, "");
}
inline void tzset() {
    _tzset();
}
#endif

class ScopedTimeZone {
  public:
    explicit ScopedTimeZone(const char* zone) {
        const char* old = std::getenv("TZ");
        hadOld_ = old != nullptr;
        if (hadOld_) old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone() {
        if (hadOld_) {
            setenv("TZ", old_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

  private:
    bool hadOld_ = false;
    std::string old_;
};

}  // namespace tarvenix_test
