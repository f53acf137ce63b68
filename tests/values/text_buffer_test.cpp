// Tests of TextBuffer: capacities, growth in steps, long pieces kept whole, texts copied unread.
#include "values/text_buffer.h"

#include <gtest/gtest.h>

#include <string>

#include "numeric_locale.h"
#include "values/counters.h"

namespace tarvenix {
namespace {

// Drives one TextBuffer at a time through its appends, reserve, grow and reset, and after them
// compares length, capacity and the terminated text. The capacities follow from a start of 4004
// and steps of 2002, so changing either number in the buffer means reworking the expected values
// here. The tests that watch liveCounts->strings compare it with a reading taken before the buffer
// exists, so strings alive elsewhere don't matter.
TEST(TextBuffer, StartsEmptyInOneBlockOfTheInitialCapacity) {
    int32_t before = liveCounts->strings;
    {
        TextBuffer buffer;
        EXPECT_EQ(buffer.length(), 0);
        EXPECT_EQ(buffer.capacity(), 4004);
        EXPECT_STREQ(buffer.text(), "");
        EXPECT_EQ(liveCounts->strings, before + 1);
    }
    // Read after the inner scope has closed, so the buffer's destructor must have given its block
    // back.
    EXPECT_EQ(liveCounts->strings, before);
}

TEST(TextBuffer, GrowsByOneStepOnlyWhenFewerThanAStepAreFree) {
    const std::string piece(2001, 'x');
    TextBuffer buffer;
    buffer.appendText(piece.c_str());
    // 2003 characters are still free before this append, one more than a step, so the capacity
    // stays at 4004.
    buffer.append("%s", piece.c_str());
    EXPECT_EQ(buffer.length(), 4002);
    EXPECT_EQ(buffer.capacity(), 4004);
    // Two characters are free and "y" would fit, yet the buffer grows: what counts is that less
    // than a step is free, not whether the piece fits.
    buffer.appendText("y");
    EXPECT_EQ(buffer.capacity(), 6006);
    EXPECT_EQ(buffer.length(), 4003);
    EXPECT_EQ(std::string(buffer.text()), piece + piece + "y");
}

// The room made ahead serves every append after it, however the pieces fall on the steps.
TEST(TextBuffer, ReserveMakesRoomForAllLaterAppendsAtOnce) {
    TextBuffer buffer;
    buffer.appendText("head;");
    buffer.reserve(10000);
    const int32_t reserved = buffer.capacity();
    // Only a lower bound is checked, which leaves the buffer free to reserve more than was asked.
    EXPECT_GE(reserved, 5 + 10000);
    std::string expected = "head;";
    for (int i = 0; i < 1000; ++i) {
        // The view ends before "abc" and has no terminator there, so the append must go by the
        // view's length and not search for a null.
        buffer.appendText(std::string_view("0123456789abc", 10));
        expected += "0123456789";
    }
    EXPECT_EQ(buffer.capacity(), reserved);
    EXPECT_EQ(buffer.length(), 10005);
    EXPECT_EQ(std::string(buffer.text()), expected);
}

TEST(TextBuffer, ResetReturnsToTheInitialCapacityAndKeepsOneBlock) {
    int32_t before = liveCounts->strings;
    TextBuffer buffer;
    for (int i = 0; i < 5; ++i) buffer.appendText(std::string(2001, 'a').c_str());
    // The first two pieces fit in 4004; the third, fourth and fifth each find only 2, 3 and 4
    // characters free and add a step, giving 10010.
    EXPECT_EQ(buffer.capacity(), 4004 + 3 * 2002);
    EXPECT_EQ(liveCounts->strings, before + 1);  // every old block was freed on growth
    buffer.reset();
    EXPECT_EQ(buffer.capacity(), 4004);
    EXPECT_EQ(buffer.length(), 0);
    EXPECT_STREQ(buffer.text(), "");
    EXPECT_EQ(liveCounts->strings, before + 1);
}

struct LongPieceCase {
    int32_t already;   // characters in the buffer before the piece
    int32_t piece;     // length of the piece
    int32_t capacity;  // capacity afterwards
};

// Pieces beyond 2001 characters come back whole, the buffer growing in steps of 2002.
TEST(TextBuffer, GrowsUntilALongPieceFitsWhole) {
    // Capacity counts characters without the terminator: 4004 fit in 4004, while 4005 need 6006.
    // With 3000 present only 1004 are free, so 2002 more take one step; 10 + 20000 needs ten
    // steps' worth, 20020.
    const LongPieceCase cases[] = {
        {0, 2002, 4004},   {0, 4004, 4004},    {0, 4005, 6006},    {0, 5000, 6006},
        {0, 10000, 10010}, {3000, 2002, 6006}, {10, 20000, 20020},
    };
    for (const LongPieceCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.already) + " + " + std::to_string(c.piece));
        const std::string head(static_cast<std::size_t>(c.already), 'h');
        std::string piece(static_cast<std::size_t>(c.piece), 'p');
        // A distinct last character makes a lost or misplaced tail show up in the text comparison.
        piece.back() = 'z';
        // Both ways of appending must give the same length, capacity and text.
        for (bool formatted : {false, true}) {
            TextBuffer buffer;
            buffer.appendText(head.c_str());
            if (formatted) {
                buffer.append("%s", piece.c_str());
            } else {
                buffer.appendText(piece.c_str());
            }
            EXPECT_EQ(buffer.length(), c.already + c.piece);
            EXPECT_EQ(buffer.capacity(), c.capacity);
            EXPECT_EQ(std::string(buffer.text()), head + piece);
            buffer.appendText("!");  // still a sound buffer to append to
            EXPECT_EQ(buffer.length(), c.already + c.piece + 1);
        }
    }
}

TEST(TextBuffer, GrowKeepsTheTextAndItsLength) {
    TextBuffer empty;
    empty.grow(10);  // growing an empty text must keep a block to write into
    // grow adds exactly the amount asked, 4004 + 10, without rounding up to a step.
    EXPECT_EQ(empty.capacity(), 4014);
    empty.appendText("after");
    EXPECT_STREQ(empty.text(), "after");

    TextBuffer buffer;
    buffer.appendText("kept");
    buffer.grow(2002);
    EXPECT_EQ(buffer.capacity(), 6006);
    EXPECT_EQ(buffer.length(), 4);
    EXPECT_STREQ(buffer.text(), "kept");
    // Zero and negative amounts leave the capacity alone; they never shrink the buffer.
    buffer.grow(0);
    buffer.grow(-5);
    EXPECT_EQ(buffer.capacity(), 6006);
}

struct AppendCase {
    const char* expected;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*write)(TextBuffer&);
};

TEST(TextBuffer, AppendsFormattedPiecesAndPlainTexts) {
    const AppendCase cases[] = {
        {"R3 := ", [](TextBuffer& b) { b.append("R%d := ", 3); }},
        {"50%", [](TextBuffer& b) { b.appendText("50%"); }},
        {"%d%s", [](TextBuffer& b) { b.appendText("%d%s"); }},
        {"2.5|-7|abc", [](TextBuffer& b) { b.append("%.1f|%d|%s", 2.5, -7, "abc"); }},
        {"ab",
         [](TextBuffer& b) {
             b.appendText("a");
             // Null and empty arguments, including a null format, add nothing, and the buffer
             // stays usable for the "b" that follows.
             b.appendText(nullptr);
             b.appendText("");
             b.append("%s", "");
             b.append(nullptr);
             b.append("b");
         }},
    };
    for (const AppendCase& c : cases) {
        SCOPED_TRACE(c.expected);
        TextBuffer buffer;
        c.write(buffer);
        EXPECT_STREQ(buffer.text(), c.expected);
        // The stored length must agree with the position of the terminator.
        EXPECT_EQ(buffer.length(), static_cast<int32_t>(std::string(c.expected).size()));
    }
}

// Numbers keep the C locale's decimal point whatever locale the host process has set.
TEST(TextBuffer, FormatsNumbersInTheCLocale) {
    tarvenix_test::ScopedCommaLocale locale;
    // Without a decimal comma in force, "1.50" would come out anyway and the test would prove
    // nothing.
    if (!locale.active()) GTEST_SKIP() << "no locale with a decimal comma is installed";
    TextBuffer buffer;
    buffer.append("%.2f", 1.5);
    EXPECT_STREQ(buffer.text(), "1.50");
}

}  // namespace
}  // namespace tarvenix
