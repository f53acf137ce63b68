// Helpers of the robustness tests: the memory report's counts, the process's resident memory,
// engine set-up and tear-down, and texts read back from the exports.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "support/memory_report.h"
#include "tarvenix.h"

namespace tarvenix_robustness {

using tarvenix_test::Counts;
using tarvenix_test::memoryCounts;

// Sanitizer builds run the long tests scaled down and with more stack per level of nesting.
#if defined(__SANITIZE_ADDRESS__)
#define TARVENIX_ROBUSTNESS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARVENIX_ROBUSTNESS_ASAN 1
#endif
#endif

#if defined(TARVENIX_ROBUSTNESS_ASAN)
constexpr bool kSanitized = true;
// The sanitizer runtime's interface, declared here: GCC installs no header for it.
extern "C" void __sanitizer_purge_allocator();
#else
constexpr bool kSanitized = false;
#endif

// Resident memory of the process in bytes, from the second field of /proc/self/statm; -1 where
// there is no such file.
inline int64_t residentBytes() {
#if defined(_WIN32)
    return -1;
#else
#if defined(TARVENIX_ROBUSTNESS_ASAN)
    // The address sanitizer holds freed blocks back, up to 256 MiB of them, however little the
    // process keeps; they are let go first, so that only what the process holds counts.
    __sanitizer_purge_allocator();
#endif
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) return -1;
    long size = 0, resident = 0;
    int read = std::fscanf(statm, "%ld %ld", &size, &resident);
    std::fclose(statm);
    return read == 2 ? int64_t(resident) * sysconf(_SC_PAGESIZE) : -1;
#endif
}

inline void finishAll() {
    while (FC_Finish() > 0) {
    }
}

inline std::string lastMessage() {
    const char* text = nullptr;
    FC_GetLastMessage(&text);
    return text != nullptr ? text : "(null)";
}

inline std::string calcText(int32_t id, int32_t* code = nullptr) {
    const char* text = nullptr;
    int32_t got = FC_CalcString(id, &text);
    if (code != nullptr) *code = got;
    return text != nullptr ? text : "(null)";
}

// Every test begins and ends without an engine, whatever the one before it left.
class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override { finishAll(); }
    void TearDown() override { finishAll(); }
};

// As a double-quoted text that decodes to text: backslashes and quotes written as pairs.
inline std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Templates nested by quoting: each level is a text whose one bracket holds the level inside.
// The bracket is left open, so the expression runs to the end of the text.
inline std::string inTemplates(std::string formula, int levels) {
    for (int i = 0; i < levels; ++i) formula = quoted("[" + formula);
    return formula;
}

// Templates nested by escaping: each level is a text whose one bracket, left open, holds the
// level inside, whose opening quote is escaped once more than the one around it (\x22 is a
// quote, \x5cx22 decodes to \x22, and so on), so the formula grows with the square of the
// levels, not exponentially. The innermost expression must hold no backslash nor quote.
inline std::string templatesByEscapes(const std::string& innermost, int levels) {
    std::string formula = "\"[";
    for (int level = 1; level < levels; ++level) {
        formula += "\\";
        for (int k = 1; k < level; ++k) formula += "x5c";
        formula += "x22[";
    }
    return formula + innermost;
}

}  // namespace tarvenix_robustness
