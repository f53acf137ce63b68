// Test helper: the three counts of the memory report.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>

#include "tarvenix.h"

namespace tarvenix_test {

// The fields start at -1, so one that sscanf could not fill is not mistaken for a count of zero.
struct Counts {
    int arrays = -1;
    int strings = -1;
    int data = -1;
    bool operator==(const Counts&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Counts& c) {
    return out << c.arrays << " arrays, " << c.strings << " strings, " << c.data << " values";
}

// A report worded differently fails the calling test through the EXPECT_EQ on sscanf's result, yet
// the caller still gets a Counts, unread fields at -1.
inline Counts memoryCounts() {
    const char* report = nullptr;
    EXPECT_EQ(FC_GetMemoryReport(&report), FC_OK);
    Counts c;
    EXPECT_EQ(std::sscanf(report,
                          "Tarvenix memory report:\nAllocated DynArray: %d\nAllocated String: "
                          "%d\nAllocated Datum: %d\n",
                          &c.arrays, &c.strings, &c.data),
              3)
        << report;
    return c;
}

}  // namespace tarvenix_test
