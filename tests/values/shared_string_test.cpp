// Tests of String: copying with a limit, sharing and its block count, formatting, compareNoCase.
#include "values/shared_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "values/counters.h"

namespace tarvenix {
namespace {

// A null String and a block that holds "" both give "" from text(), so `null` is what tells them
// apart.
struct CopyCase {
    const char* text;
    int32_t limit;
    const char* expected;
    bool null;  // no block at all
};

// A negative limit, down to INT32_MIN, means the whole text. A limit of 0 on "abc" still makes a
// block, holding "", while an empty or null source makes none whatever the limit.
TEST(StringCopyFrom, KeepsAtMostTheLimit) {
    const CopyCase cases[] = {
        {"abcdef", 3, "abc", false},
        {"abcdef", 6, "abcdef", false},
        {"abcdef", 10, "abcdef", false},
        {"abcdef", -1, "abcdef", false},
        {"abcdef", INT32_MIN, "abcdef", false},
        {"abc", 0, "", false},
        {"", 5, "", true},
        {"", 0, "", true},
        {nullptr, -1, "", true},
        {nullptr, 3, "", true},
    };
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(std::string(c.text ? c.text : "<null>") + " limit " + std::to_string(c.limit));
        // The live count is kept outside the test, so each check is relative to its value here and
        // not to zero.
        int32_t before = liveCounts->strings;
        {
            // The inner scope destroys s before the last check, which then shows that its block
            // was given back.
            String s;
            s.copyFrom(c.text, c.limit);
            EXPECT_STREQ(s.text(), c.expected);
            EXPECT_EQ(s.isNull(), c.null);
            EXPECT_EQ(liveCounts->strings, before + (c.null ? 0 : 1));
        }
        EXPECT_EQ(liveCounts->strings, before);
    }
}

// The limit doubles as the size of the source block, so one byte read past it leaves the
// allocation.
struct BoundedCopyCase {
    const char* characters;  // copied into a block of exactly this many bytes, unterminated
    int32_t limit;
    const char* expected;
};

// A piece cut from a longer text ends at the limit, wherever the text's zero is: nothing past
// the limit is read, which the sanitizer build checks against the block's exact size.
TEST(StringCopyFrom, ReadsNothingPastTheLimit) {
    const BoundedCopyCase cases[] = {
        {"abc", 3, "abc"}, {"abc", 2, "ab"},  {"abc", 1, "a"},
        {"a\0c", 3, "a"},  {"ab\0", 3, "ab"}, {"abcdefgh", 8, "abcdefgh"},
    };
    for (const BoundedCopyCase& c : cases) {
        SCOPED_TRACE(std::string(c.expected) + " limit " + std::to_string(c.limit));
        std::size_t size = static_cast<std::size_t>(c.limit);
        std::unique_ptr<char[]> block(new char[size]);
        // memcpy carries a zero inside the text along and adds none at the end: "a\0c" arrives as
        // three bytes and the copy must stop at the second, while "abc" with limit 2 arrives as
        // 'a', 'b' alone.
        std::memcpy(block.get(), c.characters, size);
        String s;
        s.copyFrom(block.get(), c.limit);
        EXPECT_STREQ(s.text(), c.expected);
    }
}

TEST(StringAllocate, MakesOneEmptyBlockWithCountOne) {
    int32_t before = liveCounts->strings;
    String s;
    s.allocate(10);
    EXPECT_FALSE(s.isNull());
    EXPECT_STREQ(s.text(), "");
    EXPECT_EQ(s.shareCount(), 1);
    EXPECT_EQ(liveCounts->strings, before + 1);
    s.release();
    EXPECT_TRUE(s.isNull());
    EXPECT_EQ(liveCounts->strings, before);
    s.release();  // a null String stays null
    EXPECT_EQ(liveCounts->strings, before);
}

TEST(StringSharing, CountsBlocksNotHolders) {
    int32_t before = liveCounts->strings;
    String first;
    first.set("shared");
    {
        String second(first);
        // On character pointers EXPECT_EQ compares addresses, EXPECT_STREQ contents.
        EXPECT_EQ(second.text(), first.text());  // the same characters, not a copy
        EXPECT_EQ(first.shareCount(), 2);
        EXPECT_EQ(liveCounts->strings, before + 1);
        // After this release the destructor at the end of the scope meets a null String and must
        // not lower the count again.
        second.release();
        EXPECT_EQ(first.shareCount(), 1);
        EXPECT_STREQ(first.text(), "shared");
    }
    String third;
    third = first;
    third = third;  // assigning a String to itself keeps its share
    // The two holders are first and third. A self-assignment that only took a share would give 3,
    // one that only dropped a share 1.
    EXPECT_EQ(first.shareCount(), 2);
    first.release();
    EXPECT_EQ(liveCounts->strings, before + 1);
    third.release();
    EXPECT_EQ(liveCounts->strings, before);
}

TEST(StringSharing, AnEmptyTextSharesAsNull) {
    String none;
    String copyOfNone(none);
    EXPECT_TRUE(copyOfNone.isNull());

    String emptyBlock;
    emptyBlock.copyFrom("abc", 0);  // a block that holds ""
    ASSERT_FALSE(emptyBlock.isNull());
    String copyOfEmpty(emptyBlock);
    EXPECT_TRUE(copyOfEmpty.isNull());
    // Still 1: the null copy took no share of the block.
    EXPECT_EQ(emptyBlock.shareCount(), 1);

    String assigned;
    assigned.set("old");
    // Assigning an empty block drops the old text and leaves null, as the copy constructor does.
    assigned = emptyBlock;
    EXPECT_TRUE(assigned.isNull());
}

TEST(StringSharing, AssignmentReleasesTheOldBlock) {
    int32_t before = liveCounts->strings;
    String a;
    a.set("first");
    String b;
    b.set("second");
    a = b;
    EXPECT_STREQ(a.text(), "second");
    // Of the two blocks made, "first" is gone and "second" is held by both Strings.
    EXPECT_EQ(liveCounts->strings, before + 1);
}

TEST(StringSwap, MovesBlocksWithoutCounting) {
    int32_t before = liveCounts->strings;
    String a;
    a.allocate(4);  // holds "", which sharing would turn into null
    String b;
    b.set("text");
    a.swap(b);
    EXPECT_STREQ(a.text(), "text");
    // A swap built on copies would leave b null here, since sharing an empty block gives null.
    EXPECT_FALSE(b.isNull());
    EXPECT_STREQ(b.text(), "");
    EXPECT_EQ(a.shareCount(), 1);
    EXPECT_EQ(b.shareCount(), 1);
    EXPECT_EQ(liveCounts->strings, before + 2);
}

struct FormatCase {
    const char* format;
    const char* argument;
    const char* expected;
};

// A null argument leaves the directive in the text as it stands, while an empty one replaces it
// with nothing. The argument's own "%d" is inserted as plain characters.
TEST(StringFormatting, ReplacesTheOneDirective) {
    const FormatCase cases[] = {
        {"Unknown function '%s'", "sinn", "Unknown function 'sinn'"},
        {"Unknown function '%s'", nullptr, "Unknown function '%s'"},
        {"Unknown function '%s'", "", "Unknown function ''"},
        {"Syntax error in token '%s'", "50%d", "Syntax error in token '50%d'"},
        {"%s", "whole", "whole"},
        {"%s", "", ""},
        {"no directive", "ignored", "no directive"},
        {nullptr, "x", ""},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.format ? c.format : "<null>");
        String s(c.format, c.argument);
        EXPECT_STREQ(s.text(), c.expected);
        // An empty result is a null String, even when a format such as "%s" was given.
        EXPECT_EQ(s.isNull(), c.expected[0] == '\0');
    }
}

TEST(StringFormatting, LeavesNoBlockBehindForAnEmptyResult) {
    int32_t before = liveCounts->strings;
    { String s("%s", ""); }
    { String s("Unknown '%s'", "x"); }
    // Both Strings are destroyed at their closing braces, so neither the empty nor the filled
    // result may still count.
    EXPECT_EQ(liveCounts->strings, before);
}

struct CompareCase {
    const char* a;
    const char* b;
    int sign;
};

// compareNoCase answers with a difference whose size varies, so the table holds signs only.
int signOf(int value) {
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// Letters fold to upper case: "[" (0x5B) sorts after "a" because that becomes "A" (0x41); folded
// to lower case (0x61) it would sort before. Bytes from 0x80 up compare as negative, so "\xE9"
// comes before "a", and "\xC9" and "\xE9" stay different.
TEST(CompareNoCase, FoldsOnlyAsciiLetters) {
    const CompareCase cases[] = {
        {"Sin", "SIN", 0}, {"abc", "abd", -1}, {"ab", "abc", -1}, {"abc", "ab", 1},
        {"b", "A", 1},     {"", "", 0},        {"", "a", -1},     {"[", "a", 1},
        {"_x", "_X", 0},   {"\xE9", "a", -1},  {"a", "\xE9", 1},  {"\xC9", "\xE9", -1},
        {nullptr, "", 0},  {nullptr, "a", -1}, {"a", nullptr, 1}, {"empty", "EMPTY", 0},
    };
    for (const CompareCase& c : cases) {
        SCOPED_TRACE(std::string(c.a ? c.a : "<null>") + " / " + (c.b ? c.b : "<null>"));
        EXPECT_EQ(signOf(compareNoCase(c.a, c.b)), c.sign);
    }
}

TEST(CompareNoCase, APrefixAnswersMinusTheNextCharacter) {
    // The result is -99 here and -67 for 'C' below; folding the remaining character would make the
    // two equal.
    EXPECT_EQ(compareNoCase("ab", "abc"), -'c');
    EXPECT_EQ(compareNoCase("ab", "abC"), -'C');  // the rest is not folded
}

}  // namespace
}  // namespace tarvenix
