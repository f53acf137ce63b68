// Registry: the built-in table, the ten operator groups, the constants and the look-ups.
#include "compiler/registry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>

#include "support/test_callee.h"
#include "values/counters.h"

namespace {

using namespace tarvenix;

// Checks a Registry by comparing what its look-ups return with fixed expectations. The fixture's
// tests read the built-in functions, operator groups and constants. The look-up and registration
// tests add names of their own, bound to first or second, and check which of the two callbacks
// comes back. The last test fills one registry by registering and another by copying, then
// compares them entry by entry and byte by byte while separate counters follow their live blocks.
// The two call functions give different results, but the tests compare the callbacks and do not
// run them.
void firstCall(CodeWord* v, CallContext&) {
    result(v).setInteger(1);
}
void secondCall(CodeWord* v, CallContext&) {
    result(v).setInteger(2);
}
// Two distinct callbacks let a test tell which registration a look-up found, not merely that it
// found one.
constexpr Builtin first = tarvenix_test::callee<firstCall>();
constexpr Builtin second = tarvenix_test::callee<secondCall>();

// GoogleTest builds a new fixture object for each TEST_F, so every one of these tests starts with
// its own copy of the built-ins.
class RegistryTest : public ::testing::Test {
  protected:
    Registry registry{Registry::WithBuiltins{}};
};

TEST_F(RegistryTest, TheBuiltInTableComesFirstThenTheGroupNames) {
    // 68 is 58 functions at indices 0 to 57 followed by the ten groups at 58 to 67. A function
    // added to the table shifts the group indices below as well.
    ASSERT_EQ(registry.functions.count(), 68);
    const char* const order[] = {"bool",     "int",     "real",     "string", "time", "date",
                                 "DateTime", "IsEmpty", "IsNumber", "IsTime", "mod"};
    // The comparison is exact, so the spelling is pinned too: DateTime and IsEmpty keep their
    // capitals although look-ups ignore letter case.
    for (int i = 0; i < 11; ++i) EXPECT_STREQ(registry.functions.at(i).name.text(), order[i]);
    EXPECT_STREQ(registry.functions.at(57).name.text(), "format");
    EXPECT_STREQ(registry.functions.at(57).signature, "S(S,D)");
    EXPECT_STREQ(registry.functions.at(58).name.text(), "*Comma");
    // A group has no signature text, yet the pointer must lead to an empty string: EXPECT_STREQ
    // does not take null for "".
    EXPECT_STREQ(registry.functions.at(58).signature, "");
    EXPECT_STREQ(registry.functions.at(67).name.text(), "*Pow");
    EXPECT_STREQ(registry.functions.at(24).signature, "R(R,[R])") << "log";
}

TEST_F(RegistryTest, EveryCallbackHasExactlyOneName) {
    for (int32_t i = 0; i < registry.functions.count(); ++i) {
        const FunctionEntry& entry = registry.functions.at(i);
        // The way back from callback to name works only if callbacks are unique. If two
        // differently named entries shared one, nameOfCallback could give just one of the names
        // and the other entry would fail here.
        EXPECT_STREQ(registry.nameOfCallback(entry.callback), entry.name.text()) << i;
    }
    EXPECT_EQ(registry.nameOfCallback(first), nullptr);
}

TEST_F(RegistryTest, GroupsHaveTheirSignsFlagsAndOrder) {
    struct Expected {
        const char* name;
        const char* signs;  // joined by spaces
        bool unary, binary, chainable;
    };
    // The rows stand in registration order, since row i is compared with group i. *Add is the one
    // group that is both unary and binary, *Not the one that is not binary; *Assign and *Pow are
    // binary but do not chain.
    const Expected groups[] = {
        {"*Comma", ",", false, true, true},  {"*Assign", ":=", false, true, false},
        {"*Or", "or", false, true, true},    {"*And", "and", false, true, true},
        {"*Not", "not", true, false, false}, {"*Comp", "<= >= <> < > =", false, true, true},
        {"*Con", "&", false, true, true},    {"*Add", "+ -", true, true, true},
        {"*Mult", "* /", false, true, true}, {"*Pow", "^", false, true, false},
    };
    ASSERT_EQ(registry.groups.count(), 10);
    for (int i = 0; i < 10; ++i) {
        const OperatorGroup& g = registry.groups.at(i);
        std::string signs;
        // Joining the tokens checks their texts and their order in one comparison: *Comp has to
        // give "<= >= <> < > =", with the two-character signs ahead of the one-character ones.
        for (int t = 0; t < g.tokenCount; ++t) {
            if (t > 0) signs += ' ';
            signs += g.tokens[t];
        }
        EXPECT_STREQ(g.name.text(), groups[i].name);
        EXPECT_EQ(signs, groups[i].signs) << groups[i].name;
        EXPECT_EQ(g.unary(), groups[i].unary) << groups[i].name;
        EXPECT_EQ(g.binary(), groups[i].binary) << groups[i].name;
        EXPECT_EQ(g.chainable(), groups[i].chainable) << groups[i].name;
        // A group can also be reached as a function under its starred name, and both ways must
        // lead to the same callback.
        EXPECT_EQ(registry.findFunction(groups[i].name), g.callback);
    }
}

TEST_F(RegistryTest, ConstantsAreFoundWithLetterCaseIgnored) {
    struct Case {
        const char* name;
        DatumType type;
        int32_t integer;
    };
    // The second constants build on each other: 60 * 60 = 3600, * 24 = 86400, * 7 = 604800. The
    // names are written in mixed case on purpose.
    const Case cases[] = {{"empty", Empty, 0},         {"FALSE", Integer, 0},
                          {"True", Integer, 1},        {"secminute", Integer, 60},
                          {"SecHour", Integer, 3600},  {"SECDAY", Integer, 86400},
                          {"SecWeek", Integer, 604800}};
    for (const Case& c : cases) {
        const Datum* value = registry.findConstant(c.name);
        // An assertion that ends the test, because the next lines dereference the pointer.
        ASSERT_NE(value, nullptr) << c.name;
        EXPECT_EQ(value->type(), c.type) << c.name;
        // The 0 in the row for empty is a filler; an Empty value is checked by its type alone.
        if (c.type == Integer) {
            EXPECT_EQ(value->integer(), c.integer) << c.name;
        }
    }
    const Datum* pi = registry.findConstant("PI");
    ASSERT_NE(pi, nullptr);
    double expected = 0;
    const uint64_t bits = 0x400921FB54442D18ull;
    // The expected double is built from its bits and compared without tolerance, so a pi that
    // differs in the last bit fails.
    std::memcpy(&expected, &bits, sizeof expected);
    EXPECT_EQ(pi->real(), expected);
    // Empty is a proper value and must not count as an error. The loop above has already shown
    // that the pointer is not null.
    EXPECT_FALSE(registry.findConstant("empty")->isError());
    EXPECT_EQ(registry.findConstant("e"), nullptr);
}

TEST_F(RegistryTest, FunctionsAreFoundWithLetterCaseIgnored) {
    // This has to hold before the comparisons below mean anything: with sin missing, both sides
    // would be null and still be equal.
    EXPECT_NE(registry.findFunction("sin"), nullptr);
    EXPECT_EQ(registry.findFunction("SIN"), registry.findFunction("sin"));
    EXPECT_EQ(registry.findFunction("Sin"), registry.findFunction("sin"));
    EXPECT_EQ(registry.findFunction("sinn"), nullptr);
    EXPECT_EQ(registry.findFunction(""), nullptr);
}

TEST_F(RegistryTest, NamesAreFoundByTheirCharactersOnly) {
    // None of the views below ends at a terminator, so a look-up that read on to the zero byte
    // would see "sinpix" or "pix" instead of the name it was given.
    const char text[] = "sinpix";
    EXPECT_EQ(registry.findFunction(std::string_view(text, 3)), registry.findFunction("sin"));
    EXPECT_EQ(registry.findFunction(std::string_view(text, 2)), nullptr) << "no function si";
    EXPECT_EQ(registry.findConstant(std::string_view(text + 3, 2)), registry.findConstant("pi"));
    // Three characters from the same place give "pix", which must not match on its beginning "pi".
    EXPECT_EQ(registry.findConstant(std::string_view(text + 3, 3)), nullptr);
    EXPECT_EQ(registry.findConstant(""), nullptr);
    EXPECT_EQ(registry.findFunction("SECDAY"), nullptr) << "constants are no functions";
    EXPECT_NE(registry.findConstant("SECDAY"), nullptr);
}

TEST_F(RegistryTest, EveryEntryIsFoundByItsName) {
    for (int32_t i = 0; i < registry.functions.count(); ++i) {
        const FunctionEntry& entry = registry.functions.at(i);
        EXPECT_EQ(registry.findFunction(entry.name.text()), entry.callback) << entry.name.text();
    }
    for (int32_t i = 0; i < registry.constants.count(); ++i) {
        const NamedValue& entry = registry.constants.at(i);
        // The address is compared, not the value: findConstant returns a pointer to the value
        // inside the table's own entry.
        EXPECT_EQ(registry.findConstant(entry.name.text()), &entry.value) << entry.name.text();
    }
}

TEST(RegistryLookup, ATableFilledOneByOneFindsEveryName) {
    Registry registry;
    // Enough names to make the table grow several times over a small start. Neighbours get
    // different callbacks, f0 second and f1 first, so a look-up that lands on the next entry shows
    // up.
    for (int i = 0; i < 300; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%d", i);
        registry.registerFunction(name, i % 2 ? first : second);
        // Looking up right after each registration finds the very step at which a name gets lost.
        ASSERT_EQ(registry.findFunction(name), i % 2 ? first : second) << name;
    }
    // The second pass runs when the table is full, so it catches earlier names lost by later
    // growth, and it asks in upper case.
    for (int i = 0; i < 300; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "F%d", i);
        EXPECT_EQ(registry.findFunction(name), i % 2 ? first : second) << name;
    }
    EXPECT_EQ(registry.findFunction("f300"), nullptr);
}

TEST(RegistryLookup, AFunctionRegisteredLaterIsFound) {
    Registry registry;
    // Looking up in an empty registry gives null and must not keep names registered afterwards
    // from being found.
    EXPECT_EQ(registry.findFunction("f"), nullptr);
    // The name ends at the blank; the rest of the text is the signature.
    registry.registerFunction("f R(R)", first);
    registry.registerFunction("g", second);
    EXPECT_EQ(registry.findFunction("F"), first);
    EXPECT_EQ(registry.findFunction("g"), second);
    registry.registerFunction("F", second);
    EXPECT_EQ(registry.findFunction("f"), second) << "same entry, new callback";
}

// Only the letters a-z fold: other bytes that differ in the same bit as a letter's two cases
// name other entries, however the names are spread over the index.
TEST(RegistryLookup, NamesThatDifferButInALettersCaseStayApart) {
    // '@' and '`', '[' and '{', or 0xC9 and 0xE9 differ in bit 0x20 alone, just as 'A' and 'a' do,
    // so folding by that bit without a range check would merge them. The literal "\x7f" is split
    // from "f" because a hexadecimal escape would otherwise take the f as a further digit.
    const struct {
        const char* registered;
        const char* found;     // the same entry
        const char* notFound;  // no entry
    } cases[] = {
        {"f@", "F@", "f`"},
        {"g`", "G`", "g@"},
        {"h[", "H[", "h{"},
        {"k\xE9", "K\xE9", "k\xC9"},
        {"m1", "M1", "m\x11"},
        {"nAme", "NamE", "n!me"},
        {"sin", "SIN", "s)n"},
        {"@f", "@F", "`f"},
        {"[x", "[X", "{x"},
        {"\xC9t\xE9", "\xC9T\xE9", "\xE9t\xE9"},
        {"_f", "_F",
         "\x7f"
         "f"},
        {"Zeta", "zETA", "Zeta2"},
    };
    for (const auto& c : cases) {
        // Each case gets a new registry, so names cannot meet those of an earlier case. With the
        // built-ins present they share the index with 68 entries, and the case "sin" replaces one
        // of them.
        Registry registry{Registry::WithBuiltins{}};
        registry.registerFunction(c.registered, first);
        EXPECT_EQ(registry.findFunction(c.registered), first) << c.registered;
        EXPECT_EQ(registry.findFunction(c.found), first) << c.found;
        EXPECT_EQ(registry.findFunction(c.notFound), nullptr) << c.notFound;
    }
}

TEST(RegistryRegistration, ANameRegisteredAgainKeepsOneEntryWithTheNewCallback) {
    Registry registry;
    registry.registerFunction("sin R(R)", first);
    // Differs from the first registration in case, blanks and signature. It replaces the entry in
    // place, spelling and signature included, and the run of blanks does not become part of the
    // signature.
    registry.registerFunction("SIN   R(X)", second);
    ASSERT_EQ(registry.functions.count(), 1);
    EXPECT_EQ(registry.findFunction("sin"), second);
    EXPECT_STREQ(registry.functions.at(0).name.text(), "SIN");
    EXPECT_STREQ(registry.functions.at(0).signature, "R(X)");
    registry.registerFunction("now", first);
    // A new name is appended at index 1, and without a signature its text is empty, not null.
    EXPECT_STREQ(registry.functions.at(1).signature, "");
}

TEST(RegistryRegistration, TokenTextsAreCutToThreeCharactersAndEightSigns) {
    Registry registry;
    // Each sign is closed by ';'. "abcd" is cut to "abc", the unclosed "-" in "+;-" is dropped,
    // and of nine closed signs the ninth is left out, so tokens[7] holds "8".
    registry.registerGroup("*A", "abcd;", first, 0, 1, 0);
    registry.registerGroup("*B", "+;-", second, 1, 1, 1);
    registry.registerGroup("*C", "1;2;3;4;5;6;7;8;9;", first, 0, 1, 0);
    EXPECT_EQ(registry.groups.at(0).tokenCount, 1);
    EXPECT_STREQ(registry.groups.at(0).tokens[0], "abc");
    EXPECT_EQ(registry.groups.at(1).tokenCount, 1) << "no sign after the last ';'";
    EXPECT_STREQ(registry.groups.at(1).tokens[0], "+");
    EXPECT_EQ(registry.groups.at(2).tokenCount, 8);
    EXPECT_STREQ(registry.groups.at(2).tokens[7], "8");
    EXPECT_EQ(registry.findFunction("*b"), second) << "the group name is a function entry";
}

}  // namespace

namespace {

// The built-in tables as registering them gives and as a copy of the process's tables gives:
// every entry, every look-up of the signs, and the live blocks counted for them.
TEST(RegistryCopy, TheCopiedBuiltInsAreTheRegisteredOnes) {
    // Both counters are declared outside the scopes so that they can still be read after the
    // registries are destroyed.
    AllocationCounts registeredCounts;
    AllocationCounts copiedCounts;
    {
        CountsScope scope(&registeredCounts);
        Registry registered;
        registered.registerOneByOne();
        // The counts are saved now, because in the inner scope liveCounts stands for the copy's
        // counters.
        AllocationCounts registeredLive{liveCounts->dynArrays, liveCounts->strings,
                                        liveCounts->datums};
        {
            CountsScope inner(&copiedCounts);
            // Declared after the scope and therefore destroyed before it, so blocks the copy frees
            // are still counted in copiedCounts.
            Registry copied{Registry::WithBuiltins{}};
            EXPECT_EQ(liveCounts->dynArrays, registeredLive.dynArrays);
            EXPECT_EQ(liveCounts->strings, registeredLive.strings);
            EXPECT_EQ(liveCounts->datums, registeredLive.datums);

            ASSERT_EQ(copied.functions.count(), registered.functions.count());
            for (int32_t i = 0; i < registered.functions.count(); ++i) {
                const FunctionEntry& a = registered.functions.at(i);
                const FunctionEntry& b = copied.functions.at(i);
                EXPECT_STREQ(b.name.text(), a.name.text()) << i;
                EXPECT_EQ(b.callback, a.callback) << i;
                EXPECT_STREQ(b.signature, a.signature) << i;
                EXPECT_EQ(copied.findFunction(a.name.text()), a.callback) << a.name.text();
            }
            ASSERT_EQ(copied.groups.count(), registered.groups.count());
            for (int32_t g = 0; g < registered.groups.count(); ++g) {
                const OperatorGroup& a = registered.groups.at(g);
                const OperatorGroup& b = copied.groups.at(g);
                EXPECT_STREQ(b.name.text(), a.name.text());
                EXPECT_EQ(b.callback, a.callback);
                EXPECT_EQ(b.flags, a.flags);
                EXPECT_EQ(b.tokenCount, a.tokenCount);
                // The whole token array is compared, so bytes behind a terminator and unused
                // places must agree too.
                EXPECT_EQ(std::memcmp(b.tokens, a.tokens, sizeof a.tokens), 0);
            }
            ASSERT_EQ(copied.constants.count(), registered.constants.count());
            for (int32_t i = 0; i < registered.constants.count(); ++i) {
                const NamedValue& a = registered.constants.at(i);
                const NamedValue& b = copied.constants.at(i);
                EXPECT_STREQ(b.name.text(), a.name.text());
                EXPECT_EQ(b.value.type(), a.value.type());
                EXPECT_EQ(b.value.asReal(), a.value.asReal());
                ASSERT_NE(copied.findConstant(a.name.text()), nullptr);
            }
            EXPECT_EQ(copied.findFunction("nosuchname"), nullptr);
            EXPECT_EQ(copied.findConstant("x"), nullptr);
            // The signs of every byte, each pointing at the characters of its own group.
            auto sameSigns = [&](std::span<const SignEntry> a, std::span<const SignEntry> b,
                                 int c) {
                // An assertion inside the lambda leaves the lambda only; the loop over the bytes
                // goes on with the next one.
                ASSERT_EQ(a.size(), b.size()) << c;
                for (std::size_t k = 0; k < a.size(); ++k) {
                    EXPECT_STREQ(b[k].text, a[k].text) << c;
                    // This compares pointers. A copy that kept pointers into another registry's
                    // tokens would pass the text comparison above but fail here.
                    EXPECT_EQ(b[k].text, copied.groups.at(b[k].group).tokens[b[k].index]) << c;
                    EXPECT_EQ(b[k].group, a[k].group) << c;
                    EXPECT_EQ(b[k].index, a[k].index) << c;
                    EXPECT_EQ(b[k].length, a[k].length) << c;
                }
            };
            // The counter is an int, since an unsigned char would wrap from 255 to 0 and the loop
            // would not end.
            for (int c = 0; c < 256; ++c) {
                unsigned char byte = static_cast<unsigned char>(c);
                sameSigns(registered.signsStartingWith(byte), copied.signsStartingWith(byte), c);
                sameSigns(registered.longSignsStartingWith(byte),
                          copied.longSignsStartingWith(byte), c);
                EXPECT_EQ(copied.signShape(byte), registered.signShape(byte)) << c;
                EXPECT_EQ(copied.signCanStandInside(byte), registered.signCanStandInside(byte))
                    << c;
                EXPECT_EQ(copied.longSignSeconds(byte), registered.longSignSeconds(byte)) << c;
                EXPECT_EQ(copied.signsStanding(byte).groups, registered.signsStanding(byte).groups);
                EXPECT_EQ(copied.signsStanding(byte).least, registered.signsStanding(byte).least);
                const SignEntry* a = registered.firstOneByteSign(byte);
                const SignEntry* b = copied.firstOneByteSign(byte);
                // Either both registries have a one-byte sign for this byte or neither has; after
                // that, testing one pointer covers both.
                ASSERT_EQ(a == nullptr, b == nullptr) << c;
                if (a != nullptr) {
                    EXPECT_STREQ(b->text, a->text) << c;
                }
            }
            // -1 is no byte value and marks the signs without text in a failure message.
            sameSigns(registered.emptySigns(), copied.emptySigns(), -1);
            // Without this check two missing callbacks would count as equal.
            ASSERT_NE(registered.assigningCallback(), nullptr);
            EXPECT_EQ(copied.assigningCallback(), registered.assigningCallback());
            // A function registered afterwards is one of this engine's alone.
            copied.registerFunction("later R(R)", first);
            EXPECT_EQ(copied.findFunction("LATER"), first);
            EXPECT_EQ(registered.findFunction("later"), nullptr);
        }
    }
    // Both registries are gone by now, so whatever they counted as made must have been counted as
    // freed under the same counters.
    EXPECT_EQ(copiedCounts.dynArrays, 0);
    EXPECT_EQ(copiedCounts.strings, 0);
    EXPECT_EQ(copiedCounts.datums, 0);
    EXPECT_EQ(registeredCounts.strings, 0);
    EXPECT_EQ(registeredCounts.dynArrays, 0);
}

}  // namespace
