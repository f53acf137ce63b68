// Tests of Datum: setters and flags, texts owned and borrowed, conversions, tests and compare.
#include "values/datum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "numeric_locale.h"
#include "support/time_zone.h"
#include "values/counters.h"

namespace tarvenix {
namespace {

using tarvenix_test::kUtc;
using tarvenix_test::ScopedTimeZone;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

Datum integer(int32_t value) {
    Datum d;
    d.setInteger(value);
    return d;
}

Datum real(double value) {
    Datum d;
    d.setReal(value);
    return d;
}

Datum text(const char* value) {  // borrowed
    Datum d;
    d.setText(value);
    return d;
}

Datum error(const char* message) {
    Datum d;
    d.setError(message);
    return d;
}

// setType on an integer or a moment, the way the parser and the date functions make these types.
Datum typed(DatumType type, int32_t payload) {
    // setDateTime stores the payload and setType then changes only the type, so a logical can hold
    // 5 and an operator code -502.
    Datum d;
    d.setDateTime(payload);
    d.setType(type);
    return d;
}

char* allocatedText(const char* value) {
    // The text comes from malloc, with one byte more for the terminating zero, and belongs to
    // whichever value takes the pointer over.
    char* copy = static_cast<char*>(std::malloc(std::strlen(value) + 1));
    std::strcpy(copy, value);
    return copy;
}

bool sameReal(double a, double b) {
    // NaN equals nothing, not even itself, and infinity minus infinity is NaN, so both need a test
    // of their own before the difference is looked at.
    return (std::isnan(a) && std::isnan(b)) || a == b || std::fabs(a - b) < 1e-12;
}

TEST(DatumConstruction, StartsAsThePlainEmptyValue) {
    Datum d;
    EXPECT_EQ(d.type(), Empty);
    EXPECT_FALSE(d.owned());
    EXPECT_FALSE(d.constant());
    EXPECT_TRUE(d.isEmpty());
    EXPECT_FALSE(d.isError());
    EXPECT_STREQ(d.asText(), "empty");
    // The message is still the shared constant after asText: an empty value is not turned into a
    // Text.
    EXPECT_EQ(d.message(), kEmptyMessage);
}

TEST(DatumConstruction, CountsEveryConstructionAndDestruction) {
    int32_t before = liveCounts->datums;
    {
        Datum a;
        EXPECT_EQ(liveCounts->datums, before + 1);
        a.setTextCopy("owned");
        Datum b(a);
        EXPECT_EQ(liveCounts->datums, before + 2);
        // Each of these operations changes a value that exists already; none may leave a further
        // Datum behind or take one from the count.
        b.assignDeep(a);
        b.setInteger(3);
        b.asText();
        a.assign(b);
        a.setReal(1.5);
        a.clear();
        EXPECT_EQ(liveCounts->datums, before + 2);
    }
    EXPECT_EQ(liveCounts->datums, before);
}

TEST(DatumSetters, ErrorsAreEmptyValuesWithAnotherMessage) {
    const char kMissing[] = "Missing function argument";
    Datum d = error(kMissing);
    EXPECT_TRUE(d.isEmpty());
    EXPECT_TRUE(d.isError());
    EXPECT_EQ(d.asText(), kMissing);  // borrowed, never copied

    // isError compares the message with the empty one ignoring letter case, so EMPTY is no error.
    // A null message falls back to the plain empty value.
    Datum sameWord = error("EMPTY");
    EXPECT_TRUE(sameWord.isEmpty());
    EXPECT_FALSE(sameWord.isError());

    Datum withoutMessage = error(nullptr);
    EXPECT_TRUE(withoutMessage.isEmpty());
    EXPECT_FALSE(withoutMessage.isError());
    EXPECT_STREQ(withoutMessage.asText(), "empty");
}

TEST(DatumSetters, SetTypeChangesOnlyTheType) {
    Datum d;
    d.setInteger(502);
    d.setConstant(true);
    d.setType(OperatorCode);
    EXPECT_EQ(d.type(), OperatorCode);
    EXPECT_EQ(d.integer(), 502);
    EXPECT_TRUE(d.constant());
}

TEST(DatumFlags, ConstantTravelsWithCopiesAndGoesWithANewValue) {
    Datum source = integer(7);
    source.setConstant(true);

    Datum copied(source);
    EXPECT_TRUE(copied.constant());
    Datum assigned;
    assigned.assign(source);
    EXPECT_TRUE(assigned.constant());
    Datum deep;
    deep.assignDeep(text("t"));
    EXPECT_FALSE(deep.constant());
    Datum constantText = text("t");
    constantText.setConstant(true);
    deep.assignDeep(constantText);
    EXPECT_TRUE(deep.constant());

    assigned.setInteger(8);
    EXPECT_FALSE(assigned.constant());
    copied.asText();  // becomes an owned Text: only owned stays
    EXPECT_FALSE(copied.constant());
    EXPECT_TRUE(copied.owned());
    deep.clear();
    EXPECT_FALSE(deep.constant());
    EXPECT_FALSE(deep.owned());
}

TEST(DatumText, SetTextBorrowsAndSetTextCopyOwns) {
    const char* literal = "borrowed";
    Datum borrowed = text(literal);
    EXPECT_EQ(borrowed.asText(), literal);
    EXPECT_FALSE(borrowed.owned());

    Datum owned;
    owned.setTextCopy(literal);
    EXPECT_NE(owned.textPointer(), literal);
    EXPECT_STREQ(owned.textPointer(), literal);
    EXPECT_TRUE(owned.owned());

    // A null source still makes a Text, but one without characters and with nothing to own; asText
    // shows it as an empty string.
    owned.setTextCopy(nullptr);
    EXPECT_EQ(owned.type(), Text);
    EXPECT_EQ(owned.textPointer(), nullptr);
    EXPECT_FALSE(owned.owned());
    EXPECT_STREQ(owned.asText(), "");

    Datum absent = text(nullptr);
    EXPECT_STREQ(absent.asText(), "");
}

TEST(DatumText, TakeTextMovesOwnership) {
    char* allocation = allocatedText("taken");
    // takeText sets the caller's pointer to null, so the address is kept here to show that the
    // same allocation was taken, not a copy.
    char* const address = allocation;
    Datum d;
    d.takeText(allocation);
    EXPECT_EQ(allocation, nullptr);
    EXPECT_EQ(d.textPointer(), address);
    EXPECT_TRUE(d.owned());
    d.setInteger(1);  // frees it; the leak checker of the sanitizer build watches this
}

TEST(DatumText, AssignBorrowsAndAssignDeepDuplicates) {
    Datum source;
    source.setTextCopy("shared characters");
    {
        // The copies die at the end of this block while source still owns the characters, so a
        // copy that freed them would break the check after it.
        Datum copy;
        copy.assign(source);
        EXPECT_EQ(copy.textPointer(), source.textPointer());
        EXPECT_FALSE(copy.owned());
        Datum constructed(source);
        EXPECT_EQ(constructed.textPointer(), source.textPointer());
        EXPECT_FALSE(constructed.owned());
    }
    EXPECT_STREQ(source.asText(), "shared characters");  // the copies freed nothing

    Datum deep;
    deep.assignDeep(source);
    EXPECT_NE(deep.textPointer(), source.textPointer());
    EXPECT_STREQ(deep.textPointer(), "shared characters");
    EXPECT_TRUE(deep.owned());
    // Clearing the source frees its text; the deep copy can still be read only because it has
    // characters of its own.
    source.clear();
    EXPECT_STREQ(deep.asText(), "shared characters");

    Datum fromAbsent;
    // Unlike setTextCopy with null, a deep copy of an absent text owns a real empty string.
    fromAbsent.assignDeep(text(nullptr));
    EXPECT_TRUE(fromAbsent.owned());
    ASSERT_NE(fromAbsent.textPointer(), nullptr);
    EXPECT_STREQ(fromAbsent.textPointer(), "");

    Datum number;
    number.assignDeep(real(2.5));
    EXPECT_EQ(number.type(), Real);
    EXPECT_FALSE(number.owned());
}

// Operations whose source is this Datum's own text must neither free it early nor leak it.
TEST(DatumText, OwnTextAsSourceStaysSound) {
    Datum d;
    d.setTextCopy("abc");
    // Source and target are the same value here and in the deep copy below, so letting the old
    // text go before the new one is read would leave them reading freed characters.
    d.assign(d);
    EXPECT_STREQ(d.asText(), "abc");
    d.assignDeep(d);
    EXPECT_STREQ(d.asText(), "abc");
    EXPECT_TRUE(d.owned());

    Datum borrower(d);
    // The source is another Datum, yet its pointer is the text that d owns, so comparing the two
    // objects alone would not notice the overlap.
    d.assign(borrower);
    EXPECT_STREQ(d.asText(), "abc");

    d.setText(d.textPointer());
    EXPECT_STREQ(d.asText(), "abc");
    // This pointer leads into the middle of the value's own text. Comparing it only with the start
    // would miss that, and bc must outlast the release of abc.
    d.setText(d.textPointer() + 1);
    EXPECT_STREQ(d.asText(), "bc");
    d.setTextCopy(d.textPointer());
    EXPECT_STREQ(d.asText(), "bc");

    Datum suffix = text(d.textPointer() + 1);
    d.assign(suffix);
    EXPECT_STREQ(d.asText(), "c");

    // The pointer handed over is the one that d already holds, so it must be neither freed nor
    // lost on the way.
    char* same = const_cast<char*>(d.textPointer());
    d.takeText(same);
    EXPECT_EQ(same, nullptr);
    EXPECT_STREQ(d.asText(), "c");
    EXPECT_TRUE(d.owned());
}

// The bytes of an owned text count, with its terminating zero, from the moment a value takes it
// to the moment it goes, whichever road made it; a borrowed text does not count.
TEST(DatumTextBytes, EveryOwnedTextCountsWhileItIsHeld) {
    AllocationCounts counts;
    {
        // The scope is made before the values, so it ends after them and their destruction is
        // still counted in counts.
        CountsScope scope(&counts);
        Datum a;
        a.setTextCopy("abc");
        EXPECT_EQ(counts.textBytes, 4);
        Datum b;
        b.assignDeep(a);
        Datum c;
        c.setTextCopy(std::string_view("abcdef", 2));
        Datum d = integer(12345);
        d.asText();
        char* taken = static_cast<char*>(std::malloc(3));
        std::memcpy(taken, "xy", 3);
        Datum e;
        e.takeText(taken);
        Datum borrower(a);
        Datum lent = text("lent");
        // In order: abc twice with 4 bytes, ab with 3, 12345 written out as text with 6, and the
        // taken xy with 3, which is 20 in sum. The borrower and the lent literal add nothing.
        EXPECT_EQ(counts.textBytes, 4 + 4 + 3 + 6 + 3);
        a.assignDeep(a);
        e.setTextCopy(e.textPointer() + 1);
        // The deep copy onto itself still holds 4 bytes, and replacing xy by its suffix y takes
        // one byte off, from 20 to 19.
        EXPECT_EQ(counts.textBytes, 4 + 4 + 3 + 6 + 2);
        b.clear();
        a.setText("borrowed");
        // b and a let go of 4 bytes each, leaving 11 for ab, 12345 and y.
        EXPECT_EQ(counts.textBytes, 3 + 6 + 2);
        EXPECT_EQ(heldBytes(counts), counts.datums * int64_t(sizeof(Datum)) + 11);
    }
    EXPECT_EQ(counts.textBytes, 0);
    EXPECT_EQ(counts.datums, 0);
}

// A text past the longest, or one whose bytes would pass the budget, is not made: the value is
// the error instead, and nothing more is counted.
TEST(DatumTextBytes, ATextPastTheLimitOrTheBudgetIsNeverMade) {
    EXPECT_STREQ(kTextTooLong, "Text longer than 16777216 bytes");
    EXPECT_STREQ(kOverBudget, "Engine memory budget exceeded");
    AllocationCounts counts;
    CountsScope scope(&counts);
    std::string longest(static_cast<std::size_t>(kLongestText), 'x');
    Datum atLimit;
    atLimit.setTextCopy(longest.c_str());
    EXPECT_EQ(atLimit.type(), Text);
    // The limit counts characters while textBytes includes the zero: a text of exactly
    // kLongestText is allowed and holds one byte more.
    EXPECT_EQ(counts.textBytes, kLongestText + 1);
    longest += 'x';
    Datum past;
    past.setTextCopy(std::string_view(longest));
    EXPECT_EQ(past.message(), kTextTooLong);
    EXPECT_TRUE(past.isRefusedText());
    past.assignDeep(text(longest.c_str()));
    EXPECT_EQ(past.message(), kTextTooLong);
    EXPECT_EQ(counts.textBytes, kLongestText + 1);
    atLimit.clear();

    Datum fits;
    Datum refused;
    // The budget covers the values themselves as well as their texts, so it is set after both are
    // made. It leaves 10 bytes, which 123456789 and its zero fill exactly.
    counts.budget = heldBytes(counts) + 10;
    fits.setTextCopy("123456789");
    EXPECT_STREQ(fits.asText(), "123456789");
    refused.setTextCopy("1");
    EXPECT_EQ(refused.message(), kOverBudget);
    EXPECT_TRUE(refused.isRefusedText());
    // textRefusal takes the length without the zero: even an empty text needs one byte, and none
    // is left. Once fits is cleared, 9 + 1 bytes have room again.
    EXPECT_EQ(textRefusal(0), kOverBudget);
    fits.clear();
    EXPECT_EQ(textRefusal(9), nullptr);
    // A budget of 0 means no budget; the limit on a single text still holds.
    counts.budget = 0;
    EXPECT_EQ(textRefusal(kLongestText), nullptr);
    EXPECT_EQ(textRefusal(kLongestText + 1), kTextTooLong);
}

struct ConversionCase {
    const char* label;
    Datum value;
    int32_t asInteger;
    double asReal;
    int32_t asLogical;
    int32_t asTime;
    bool isNumber;
    bool isError;
};

TEST(DatumConversions, FollowTheTableOfEachType) {
    // The text 2005/07/29 is read as local time, so its asTime needs a fixed zone; in UTC it is
    // 12993 days * 86400 = 1122595200.
    ScopedTimeZone zone(kUtc);
    // Reals lose their fraction and wrap to 32 bits: 2^31 becomes INT32_MIN, 4294967297.9 becomes
    // 4294967297 - 2^32 = 1, and -2^31 - 1 becomes INT32_MAX. Truth is taken from the real itself,
    // so 0.5 is true although its integer is 0, while negative numbers and moments are false. A
    // text counts as a number by its beginning, 42abc as 42. Operator code 502 reads as 2 but is
    // no number.
    const ConversionCase cases[] = {
        {"empty", Datum(), 0, 0.0, 0, -1, false, false},
        {"error", error("Division by zero"), 0, 0.0, 0, -1, false, true},
        {"logical 1", typed(Logical, 1), 1, 1.0, 1, -1, true, false},
        {"logical 5", typed(Logical, 5), 1, 1.0, 1, -1, true, false},
        {"logical -3", typed(Logical, -3), 0, 0.0, 0, -1, true, false},
        {"integer 42", integer(42), 42, 42.0, 1, 42, true, false},
        {"integer 0", integer(0), 0, 0.0, 0, 0, true, false},
        {"integer -1", integer(-1), -1, -1.0, 0, -1, true, false},
        {"real 2.9", real(2.9), 2, 2.9, 1, 2, true, false},
        {"real -2.9", real(-2.9), -2, -2.9, 0, -2, true, false},
        {"real -0.5", real(-0.5), 0, -0.5, 0, 0, true, false},
        {"real 0.5", real(0.5), 0, 0.5, 1, 0, true, false},
        {"real 2^31", real(2147483648.0), INT32_MIN, 2147483648.0, 1, INT32_MIN, true, false},
        {"real 2^32+1.9", real(4294967297.9), 1, 4294967297.9, 1, 1, true, false},
        {"real -2^31-1", real(-2147483649.0), INT32_MAX, -2147483649.0, 0, INT32_MAX, true, false},
        {"real 1e300", real(1e300), 0, 1e300, 1, 0, true, false},
        {"real NaN", real(kNaN), 0, kNaN, 0, 0, true, false},
        {"real inf", real(kInf), 0, kInf, 1, 0, true, false},
        {"real -inf", real(-kInf), 0, -kInf, 0, 0, true, false},
        {"date", typed(Date, 1000), 1000, 1000.0, 0, 1000, true, false},
        {"time", typed(Time, 3600), 3600, 3600.0, 0, 3600, true, false},
        {"date-time", typed(DateTime, 86400), 86400, 86400.0, 0, 86400, true, false},
        {"negative date", typed(Date, -5), -5, -5.0, 0, -5, true, false},
        {"text 42abc", text("42abc"), 42, 42.0, 1, -1, true, false},
        {"text abc", text("abc"), 0, 0.0, 0, -1, false, false},
        {"text yes", text("yes"), 0, 0.0, 0, -1, false, false},
        {"text 0.5", text("0.5"), 0, 0.5, 1, -1, true, false},
        {"text -3", text("-3"), -3, -3.0, 0, -1, true, false},
        {"text spaced", text(" 7"), 7, 7.0, 1, -1, true, false},
        {"text date", text("2005/07/29"), 2005, 2005.0, 1, 1122595200, true, false},
        {"text empty", text(""), 0, 0.0, 0, -1, false, false},
        {"text absent", text(nullptr), 0, 0.0, 0, -1, false, false},
        {"operator 502", typed(OperatorCode, 502), 2, 2.0, 0, -1, false, false},
        {"operator 905", typed(OperatorCode, 905), 5, 5.0, 0, -1, false, false},
        {"operator -502", typed(OperatorCode, -502), -2, -2.0, 0, -1, false, false},
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.value.asInteger(), c.asInteger);
        EXPECT_PRED2(sameReal, c.value.asReal(), c.asReal);
        EXPECT_EQ(c.value.asLogical(), c.asLogical);
        EXPECT_EQ(c.value.asTime(), c.asTime);
        EXPECT_EQ(c.value.isNumber(), c.isNumber);
        EXPECT_EQ(c.value.isError(), c.isError);
        EXPECT_EQ(c.value.isEmpty(), c.value.type() == Empty);
        // This needs Date, Time and DateTime to stand next to each other in DatumType, with Date
        // first and DateTime last.
        EXPECT_EQ(c.value.isTime(), c.value.type() >= Date && c.value.type() <= DateTime);
    }
}

struct TextCase {
    const char* label;
    Datum value;
    const char* expected;
    DatumType typeAfter;
    bool ownedAfter;
};

TEST(DatumAsText, FormatsNumbersAndKeepsFixedTexts) {
    // Reals are written with six significant digits: 100000 fits, 1e6 does not and takes an
    // exponent, and 123456789 is rounded to 1.23457E+08. Minus zero keeps its sign, NaN loses it.
    // Codes in the 500s, 700s and 800s that have no sign of their own show a question mark; the
    // other codes here are written as digits and become a Text.
    const TextCase cases[] = {
        {"empty", Datum(), "empty", Empty, false},
        {"error", error("Bad argument"), "Bad argument", Empty, false},
        {"logical", typed(Logical, 1), "", Logical, false},
        {"integer", integer(42), "42", Text, true},
        {"integer min", integer(INT32_MIN), "-2147483648", Text, true},
        {"real 0.1", real(0.1), "0.1", Text, true},
        {"real -2.5", real(-2.5), "-2.5", Text, true},
        {"real 100000", real(100000.0), "100000", Text, true},
        {"real 1e6", real(1e6), "1E+06", Text, true},
        {"real 1e20", real(1e20), "1E+20", Text, true},
        {"real 1e-5", real(1e-5), "1E-05", Text, true},
        {"real 1/3", real(1.0 / 3.0), "0.333333", Text, true},
        {"real big", real(123456789.0), "1.23457E+08", Text, true},
        {"real -0", real(-0.0), "-0", Text, true},
        {"real inf", real(kInf), "INF", Text, true},
        {"real -inf", real(-kInf), "-INF", Text, true},
        {"real nan", real(kNaN), "NAN", Text, true},
        {"real -nan", real(-kNaN), "NAN", Text, true},
        {"text", text("abc"), "abc", Text, false},
        {"absent text", text(nullptr), "", Text, false},
        {"operator 500", typed(OperatorCode, 500), "<=", OperatorCode, false},
        {"operator 502", typed(OperatorCode, 502), "<>", OperatorCode, false},
        {"operator 505", typed(OperatorCode, 505), "=", OperatorCode, false},
        {"operator 506", typed(OperatorCode, 506), "=?", OperatorCode, false},
        {"operator 509", typed(OperatorCode, 509), "=?", OperatorCode, false},
        {"operator 700", typed(OperatorCode, 700), "+", OperatorCode, false},
        {"operator 701", typed(OperatorCode, 701), "-", OperatorCode, false},
        {"operator 702", typed(OperatorCode, 702), "+?", OperatorCode, false},
        {"operator 800", typed(OperatorCode, 800), "*", OperatorCode, false},
        {"operator 801", typed(OperatorCode, 801), "/", OperatorCode, false},
        {"operator 899", typed(OperatorCode, 899), "*?", OperatorCode, false},
        {"operator 905", typed(OperatorCode, 905), "905", Text, true},
        {"operator 600", typed(OperatorCode, 600), "600", Text, true},
        {"operator -502", typed(OperatorCode, -502), "-502", Text, true},
        {"operator -1", typed(OperatorCode, -1), "-1", Text, true},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.label);
        // asText may change its value in place, so it runs on a copy and the table stays constant.
        Datum d(c.value);
        EXPECT_STREQ(d.asText(), c.expected);
        EXPECT_EQ(d.type(), c.typeAfter);
        EXPECT_EQ(d.owned(), c.ownedAfter);
    }
}

// Texts of reals are written and read with a decimal point under any locale of the host.
TEST(DatumAsText, ReadsAndWritesRealsInTheCLocale) {
    tarvenix_test::ScopedCommaLocale locale;
    if (!locale.active()) GTEST_SKIP() << "no locale with a decimal comma is installed";
    Datum written = real(2.5);
    EXPECT_STREQ(written.asText(), "2.5");
    // Reading must ignore the host's decimal comma: 2.5 is read whole, and 2,5 stops at the comma.
    // The comparison below depends on writing, because a real and a text are compared as texts.
    EXPECT_DOUBLE_EQ(text("2.5").asReal(), 2.5);
    EXPECT_DOUBLE_EQ(text("2,5").asReal(), 2.0);
    EXPECT_EQ(compare(real(0.5), text("0.5")), 0);
}

TEST(DatumAsText, ASecondConversionReusesTheText) {
    Datum d = real(0.1);
    const char* first = d.asText();
    EXPECT_EQ(d.type(), Text);
    EXPECT_TRUE(d.owned());
    // The value is a Text by now, so the second call returns the same address and a pointer from
    // the first call stays good.
    EXPECT_EQ(d.asText(), first);
}

// expected is -1, 0 or 1 for the order of a and b, and 2 when they cannot be ordered.
struct CompareCase {
    const char* label;
    Datum a;
    Datum b;
    int expected;
};

TEST(DatumCompare, OrdersByTheFirstRuleThatApplies) {
    ScopedTimeZone zone(kUtc);
    // Empty values, errors and operator codes give 2 before anything else is looked at. Then a
    // text on either side makes both sides texts: integer 9 comes after 10 because the character 9
    // is greater than 1, and NaN equals the text NAN. Otherwise numbers decide, and there NaN
    // gives 2. A logical 7 reads as 1 and equals integer 1. INT32_MIN minus INT32_MAX would
    // overflow, so a plain subtraction cannot order them. Bytes compare unsigned: E9 is 233 and
    // follows z, which is 122.
    const CompareCase cases[] = {
        {"integer < real", integer(2), real(2.5), -1},
        {"real > integer", real(2.5), integer(2), 1},
        {"integer = real", integer(2), real(2.0), 0},
        {"integer = text", integer(5), text("5"), 0},
        {"text = integer", text("5"), integer(5), 0},
        {"integer vs text 10", integer(9), text("10"), 1},  // compared as texts
        {"real = text", real(0.5), text("0.5"), 0},
        {"texts by case", text("abc"), text("ABC"), 1},
        {"prefix first", text("ab"), text("abc"), -1},
        {"equal texts", text("abc"), text("abc"), 0},
        {"absent = empty text", text(nullptr), text(""), 0},
        {"high bytes last", text("\xE9"), text("z"), 1},
        {"empty vs integer", Datum(), integer(1), 2},
        {"integer vs empty", integer(1), Datum(), 2},
        {"empty vs empty", Datum(), Datum(), 2},
        {"error vs text", error("Bad"), text("Bad"), 2},
        {"operator code", typed(OperatorCode, 502), integer(502), 2},
        {"text vs operator code", text("<>"), typed(OperatorCode, 502), 2},
        {"date vs integer", typed(Date, 100), integer(99), 1},
        {"date vs date-time", typed(Date, 100), typed(DateTime, 100), 0},
        {"logical vs integer", typed(Logical, 7), integer(1), 0},
        {"extreme integers", integer(INT32_MIN), integer(INT32_MAX), -1},
        {"date vs its text", typed(Date, 1122595200), text("2005/07/29"), 0},
        {"time vs text", typed(Time, 3661), text("01:01:01"), 0},
        {"nan vs real", real(kNaN), real(1.0), 2},
        {"real vs nan", real(1.0), real(kNaN), 2},
        {"nan vs nan", real(kNaN), real(kNaN), 2},
        {"nan vs integer", real(kNaN), integer(0), 2},
        {"inf vs integer", real(kInf), integer(INT32_MAX), 1},
        {"nan vs text", real(kNaN), text("NAN"), 0},
    };
    for (const CompareCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(compare(c.a, c.b), c.expected);
    }
}

TEST(DatumCompare, LeavesBothOperandsAsTheyWere) {
    int32_t before = liveCounts->datums;
    Datum number = integer(5);
    Datum word = text("5");
    // Integer 5 has to be written out as text for this, but not in the operand: calling asText on
    // number itself would leave it a Text. The count shows that no helper value survives either.
    EXPECT_EQ(compare(number, word), 0);
    EXPECT_EQ(number.type(), Integer);
    EXPECT_EQ(word.type(), Text);
    EXPECT_EQ(liveCounts->datums, before + 2);
}

}  // namespace
}  // namespace tarvenix
