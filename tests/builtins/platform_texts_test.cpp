// The texts a formula gives are the same characters on every platform: numbers in the C locale
// with two-digit exponents, non-finite spellings, rounding and padding of the printf class, and
// the date class with the English names of the C locale, whatever locale the host has set.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "support/formula_fixture.h"
#include "support/time_zone.h"

namespace {

using tarvenix_test::textOf;

using Case = tarvenix_test::FormulaCase;
using tarvenix_test::expectTexts;

class PlatformTexts : public tarvenix_test::FormulaTest {
  protected:
    tarvenix_test::ScopedTimeZone zone_{tarvenix_test::kUtc};
};

TEST_F(PlatformTexts, RealTextsHaveTwoDigitExponents) {
    const Case cases[] = {
        {"1000000.0", "1E+06"},
        {"0.00001", "1E-05"},
        {"2147483647 + 1", "2.14748E+09"},
        {"1e100", "1E+100"},
        {"-1.5e-300", "-1.5E-300"},
        {"1/3", "0.333333"},
        {"123456.5", "123456"},
        {"1e400", "INF"},
        {"-1e400", "-INF"},
        {"0/0", "NAN"},
        {R"(format("%e", 12345.678))", "1.234568e+04"},
        {R"(format("%E", 1e-7))", "1.000000E-07"},
        {R"(format("%g", 1e-5))", "1e-05"},
        {R"(format("%.3G", 1e15))", "1E+15"},
    };
    expectTexts(cases);
}

TEST_F(PlatformTexts, NonFiniteRealsAreSpelledInfAndNan) {
    const Case cases[] = {
        {R"(format("%f", 1/0))", "inf"},
        {R"(format("%E", 1/0))", "INF"},
        {R"(format("%f", 0/0))", "nan"},
        {R"(format("%G", 0/0))", "NAN"},
        {R"(format("%+e", -1/0))", "-inf"},
        {R"(format("%+g", 1/0))", "+inf"},
        {R"(format("%08.2f", 1/0))", "     inf"},
        {R"(format("|%-6f", 0/0))", "|nan   "},
        // Read back, the spelling is no number: it reads as 0, as on every platform.
        {R"(format("%f", 1/0) + 0)", "0"},
    };
    expectTexts(cases);
}

// Exact binary values halfway between two outputs round to the even one.
TEST_F(PlatformTexts, RealsRoundCorrectlyAndPadToTheirWidth) {
    const Case cases[] = {
        {R"(format("%.0f", 0.5))", "0"},
        {R"(format("%.0f", 1.5))", "2"},
        {R"(format("%.0f", 2.5))", "2"},
        {R"(format("%.1f", 0.25))", "0.2"},
        {R"(format("%.2f", 2.675))", "2.67"},
        {R"(format("%.0f", 2^70))", "1180591620717411303424"},
        {R"(format("%.20f", 0.1))", "0.10000000000000000555"},
        {R"(format("%10.4G", 123456789))", " 1.235E+08"},
        {R"(format("|%-10.3e", 5))", "|5.000e+00 "},
        {R"(format("%+08.2f", -1.5))", "-0001.50"},
        {R"(format("% .3g", 2))", " 2"},
        {R"(format("%#.0f", 3))", "3."},
        {R"(format("%#g", 2))", "2.00000"},
        {R"(format("%#.3e", 0))", "0.000e+00"},
        {R"(format("%.3g", 0.0001234))", "0.000123"},
        {R"(format("%g", 123456789))", "1.23457e+08"},
    };
    expectTexts(cases);
}

TEST_F(PlatformTexts, DecimalTextsReadAsTheNearestReal) {
    const Case cases[] = {
        {"0.1 + 0.2 = 0.30000000000000004", "1"},
        {R"(format("%.0f", 9007199254740993.0))", "9007199254740992"},
        {R"(format("%.17g", 2.2250738585072011e-308))", "2.2250738585072009e-308"},
        {R"(format("%.17g", "4.9e-324kg"))", "4.9406564584124654e-324"},
        // Products of digits and a power of ten whose x87 rounding (twice, to 64 bits and then
        // to 53) misses the nearest real.
        {R"(format("%.17g", 5784845826275e17))", "5.7848458262749996e+29"},
        {R"(format("%.17g", 18383800936e18))", "1.8383800935999999e+28"},
        {R"(format("%.17g", "61018099e17"))", "6.1018098999999995e+24"},
        {R"(format("%.17g", 259968415967104e22))", "2.5996841596710401e+36"},
        {"1e-400", "0"},
        {R"(format("%.17g", "+.5e1"))", "5"},
    };
    expectTexts(cases);
}

TEST_F(PlatformTexts, IntegerDirectivesFollowC99) {
    const Case cases[] = {
        {R"(format("%#x", 0))", "0"},         {R"(format("%#o", 0))", "0"},
        {R"(format("%.3d", 7))", "007"},      {R"(format("% 05d", 42))", " 0042"},
        {R"(format("%+d", 0))", "+0"},        {R"(format("%.0d", 0))", ""},
        {R"(format("|%-5c", 65))", "|A    "}, {R"(format("%x", -2147483648))", "80000000"},
    };
    expectTexts(cases);
}

TEST_F(PlatformTexts, DateClassUsesTheLayoutsOfTheCLocale) {
    const Case cases[] = {
        {R"(format("%cT", "2005/07/29 15:51:51"))", "Fri Jul 29 15:51:51 2005"},
        {R"(format("%cT", "2005/07/09"))", "Sat Jul  9 00:00:00 2005"},
        {R"(format("%x|%XT", "2005/07/29 15:51:51"))", "07/29/05|15:51:51"},
        {R"(format("%z", "2005/07/29"))", "+0000"},
        {R"(format("%I %p", "2005/07/29 00:30"))", "12 AM"},
        {R"(format("%I %p", "2005/07/29 12:00"))", "12 PM"},
        {R"(format("%j %U %W", "2005/01/01"))", "001 00 00"},
        {R"(format("%j %U %W", "2004/12/31"))", "366 52 52"},
        {R"(format("%a %b %y", "2000/02/29"))", "Tue Feb 00"},
        {"DateTime(1122652311)", "2005/07/29 15:51:51"},
    };
    expectTexts(cases);
}

// The offset follows the zone and its summer time.
TEST_F(PlatformTexts, ZoneOffsetFollowsTheZone) {
    tarvenix_test::ScopedTimeZone newYork(tarvenix_test::kNewYork);
    const Case cases[] = {
        {R"(format("%z %H:%M", 1122652311))", "-0400 11:51"},
        {R"(format("%z %H:%M", 1104537600))", "-0500 19:00"},
        {R"(format("%cT", 1104537600))", "Fri Dec 31 19:00:00 2004"},
    };
    expectTexts(cases);
}

// A host that sets a locale of other names and a decimal comma changes none of the texts.
TEST_F(PlatformTexts, HostLocaleChangesNoText) {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    std::string saved = previous != nullptr ? previous : "C";
    bool switched = false;
    for (const char* name : {"de_DE.UTF-8", "de_DE", "German_Germany.1252", "German"}) {
        if (std::setlocale(LC_ALL, name) != nullptr) {
            switched = true;
            break;
        }
    }
    if (!switched) GTEST_SKIP() << "no German locale installed";
    // The C runtime itself now writes reals with a comma.
    char runtimeText[16];
    std::snprintf(runtimeText, sizeof runtimeText, "%.1f", 2.5);
    EXPECT_STREQ(runtimeText, "2,5");
    const Case cases[] = {
        {R"(format("%cT", "2005/07/29 15:51:51"))", "Fri Jul 29 15:51:51 2005"},
        {R"(format("%x %A %B %p", "2005/07/29 15:51:51"))", "07/29/05 Friday July PM"},
        {R"(format("%e", 2.5))", "2.500000e+00"},
        {R"(format("%10.3G", 1234.5))", "  1.23E+03"},
        {"1.5 * 2", "3"},
        {"1/4", "0.25"},
        {R"("2,5" + 0.5)", "2.5"},
        {R"(format("%g", "2.5kg"))", "2.5"},
    };
    expectTexts(cases);
    std::setlocale(LC_ALL, saved.c_str());
}

// Reals are computed with SSE2 on every platform; the sine comes from an accurate runtime.
TEST_F(PlatformTexts, SineOfPiIsTheCorrectlyReducedOne) {
    const Case cases[] = {
        {"Sin(pi)", "1.22465E-16"},
        {"cos(pi/2)", "6.12323E-17"},
        {"tg(pi)", "-1.22465E-16"},
        {"sin(1e22)", "-0.852201"},
    };
    expectTexts(cases);
}

// Powers, exponentials and logarithms come from an accurate runtime too: within the last bit, so
// that the seventeen digits of these agree.
TEST_F(PlatformTexts, PowersAndLogarithmsAreAccurate) {
    const Case cases[] = {
        {R"(format("%.12g", 1.0000001^1e7))", "2.71828169413"},
        {"10^22 = 1e22", "1"},
        {"10^(-2) = 0.01", "1"},
        {"2^0.5 = sqrt(2)", "1"},
        {R"(format("%.17g", exp(1)))", "2.7182818284590451"},
        {R"(format("%.17g", log(10)))", "2.3025850929940459"},
    };
    expectTexts(cases);
}

// The numeric plan (a formula of input variables) computes sine and cosine on its own road.
TEST_F(PlatformTexts, SineOfPiThroughTheNumericPlan) {
    ASSERT_EQ(FC_Compile(0, "sin(x) + 0*cos(x)"), FC_OK);
    int32_t x = FC_GetVarID(0, "x");
    ASSERT_GE(x, 0);
    ASSERT_EQ(FC_SetVarNumber(0, x, 3.141592653589793), FC_OK);
    double value = 0.0;
    ASSERT_EQ(FC_CalcNumber(0, &value), FC_OK);
    const double exact = 1.2246467991473532e-16;
    EXPECT_LE(std::fabs(value - exact), 4 * (std::nextafter(exact, 1.0) - exact)) << value;
}

}  // namespace
