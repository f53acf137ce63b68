// The TVX_ twins against their FC_ counterparts: one script on both faces gives one transcript.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "engines/faces.h"

namespace {

using tarvenix_test::OwnFace;
using tarvenix_test::ProcessFace;
using tarvenix_test::textOr;

// A formula compiled into a slot, with the values its variables get before each calculation.
struct Script {
    // Both faces get this same id. Ids such as 70 and 1200 lie far from slot 0, so growing the
    // slots is part of what is compared.
    int32_t id;
    const char* formula;
    // The k-th entry belongs to the variable with id k; a list shorter than the variable table
    // leaves the remaining variables unset.
    std::vector<const char*> values;  // "n:..." a number, "i:..." an integer, "s:..." a text
};

// No expected results stand here, because the test compares the two faces with each other. That is
// why formulas that fail to compile can sit beside ones that calculate.
const Script kScripts[] = {
    {0, "2*x + 1", {"i:3"}},
    {0, "x*y+3*x-y/2", {"n:1.5", "n:-2"}},
    {3, "\"Total: [net * (1 + rate) %.2f] EUR\"", {"n:100", "n:0.25"}},
    {0, "a & b", {"s:left ", "s:right"}},
    {0, "A + a + B", {"i:1", "s:2.5kg"}},
    {0, "y := x*2, y + 1", {"n:4"}},
    {0, "sqrt(-1) + x", {"n:1"}},
    {0, "1/0", {}},
    {0, "if(x < 1, \"small\")", {"n:5"}},
    {0, "a + 2x", {}},
    {0, "(1 + 2", {}},
    {0, "nosuch(1)", {}},
    {2, "\"unterminated", {}},
    {0, "MinDiv(x) + len(\"%d%%\")", {"i:91"}},
    {0, "", {}},
    {70, "x", {"s:100%"}},
    {1200, "x^2", {"n:3"}},
};

// Face is bound by method names alone, so a face needs no common base class but must offer every
// call made below with compatible arguments. The object keeps adding to one stream, so each script
// takes a new Transcript.
template <typename Face>
class Transcript {
  public:
    explicit Transcript(Face& face) : face_(face) {}

    // The order matters: variables are set before the calculations that use them, and read back
    // afterwards so that values a formula assigned, as in "y := x*2, y + 1", enter the transcript
    // too.
    std::string run(const Script& script) {
        line("compile", face_.compile(script.id, script.formula));
        message();
        const char* text = nullptr;
        line("source", face_.source(script.id, &text), textOr(text));
        int32_t size = face_.tableSize(script.id);
        line("size", size);
        // The bound is inclusive on purpose: with two variables the ids 0, 1 and 2 are asked for,
        // so the answer to the first id past the table is compared as well. A negative code as
        // size skips the loop.
        for (int32_t var = 0; var <= size; ++var) variable(script, var);
        calculateAll(script.id);
        for (int32_t var = 0; var <= size; ++var) readBack(script.id, var);
        line("listing", face_.listing(script.id, &text), textOr(text));
        line("free id", face_.freeId());
        // One id below the range and one just after the script's slot, neither of them compiled by
        // this run.
        for (int32_t id : {-1, script.id + 1}) {
            double real = 0;
            line("bad id", face_.calcNumber(id, &real), face_.source(id, &text),
                 face_.tableSize(id));
        }
        return out_.str();
    }

  private:
    void variable(const Script& script, int32_t var) {
        const char* name = nullptr;
        int32_t code = face_.varName(script.id, var, &name);
        line("name", code, textOr(name));
        if (code != 0) return;
        std::string upper = name;
        // The name is looked up in upper case, so the faces must also agree on how letter case is
        // treated. The cast to unsigned char is needed because toupper is undefined for negative
        // char values.
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        line("id of", face_.varId(script.id, upper.c_str()));
        std::size_t k = static_cast<std::size_t>(var);
        if (k >= script.values.size()) return;
        const char* value = script.values[k];
        // The letter picks the setter and value + 2 skips it with its colon: "i:91" sets the
        // integer 91, while "s:2.5kg" sets the text "2.5kg".
        switch (value[0]) {
            case 'n':
                line("set", face_.setNumber(script.id, var, std::atof(value + 2)));
                break;
            case 'i':
                line("set", face_.setInteger(script.id, var, std::atoi(value + 2)));
                break;
            default:
                line("set", face_.setString(script.id, var, value + 2));
                break;
        }
    }

    // The second round calculates on what the first one left behind, so a result that depends on
    // an earlier calculation shows up as a difference.
    void calculateAll(int32_t id) {
        for (int round = 0; round < 2; ++round) {
            double real = -1;
            // The start value -1 would stay visible if the call stored nothing. The number is
            // passed on by reference, so line prints it as it is after the call.
            line("number", face_.calcNumber(id, &real), real);
            message();
            int32_t integer = -1;
            line("integer", face_.calcInteger(id, &integer), integer);
            const char* text = nullptr;
            line("string", face_.calcString(id, &text), textOr(text));
            message();
        }
    }

    void readBack(int32_t id, int32_t var) {
        double real = -1;
        int32_t integer = -1;
        const char* text = nullptr;
        line("read", face_.getNumber(id, var, &real), real, face_.getInteger(id, var, &integer),
             integer, face_.getString(id, var, &text), textOr(text));
    }

    void message() {
        const char* text = nullptr;
        line("message", face_.lastMessage(&text), textOr(text));
    }

    // The fold over the comma operator writes the parts from left to right: "2*x + 1" with x = 3
    // gives "number | 0 | 7", code first and then value.
    template <typename... Parts>
    void line(const char* what, const Parts&... parts) {
        out_ << what;
        ((out_ << " | " << parts), ...);
        out_ << '\n';
    }

    // Not owned: the face has to outlive the transcript.
    Face& face_;
    std::ostringstream out_;
};

TEST(TwinsTest, EveryScriptGivesTheSameTranscriptOnBothFaces) {
    // Each script starts on new faces, and the process-wide one is gone before the other is made.
    // Only the finished strings leave the inner blocks.
    for (const Script& script : kScripts) {
        std::string process;
        std::string own;
        {
            ProcessFace face;
            process = Transcript<ProcessFace>(face).run(script);
        }
        {
            OwnFace face;
            ASSERT_NE(face.engine(), nullptr);
            own = Transcript<OwnFace>(face).run(script);
        }
        EXPECT_EQ(own, process) << script.formula;
    }
}

// What a compile and a text result take, and what a compile of a short formula gives back, counts
// the same in both reports. (What each report starts from differs by the values that live for the
// process, which count for the engine that first needed them.)
TEST(TwinsTest, MemoryReportsOfBothFacesCountTheSameChanges) {
    // Returns six differences from the starting counts, two for each kind of allocation: first
    // after the text result, then after the short formula replaced the long one. Array counts of
    // 10, 14 and 11 would begin the list with 4, 1.
    auto changes = [](auto& face) {
        auto counts = [&face]() {
            const char* text = nullptr;
            EXPECT_EQ(face.memoryReport(&text), 0);
            std::array<int, 3> c{};
            // All three numbers must be read; a report in another wording fails here instead of
            // comparing zeros.
            EXPECT_EQ(std::sscanf(text,
                                  "Tarvenix memory report:\nAllocated DynArray: %d\nAllocated "
                                  "String: %d\nAllocated Datum: %d\n",
                                  &c[0], &c[1], &c[2]),
                      3);
            return c;
        };
        std::array<int, 3> start = counts();
        const char* text = nullptr;
        face.compile(0, "\"[x] and [x*2]\" & x");
        face.setString(0, 0, "7");
        face.calcString(0, &text);
        std::array<int, 3> used = counts();
        // Compiling into the same slot replaces the formula, which is what lets the last counts
        // show what was given back.
        face.compile(0, "1");
        std::array<int, 3> after = counts();
        std::vector<int> seen;
        for (int k = 0; k < 3; ++k) {
            seen.push_back(used[k] - start[k]);
            seen.push_back(after[k] - start[k]);
        }
        return seen;
    };
    std::vector<int> process;
    std::vector<int> own;
    {
        ProcessFace face;
        process = changes(face);
    }
    {
        OwnFace face;
        own = changes(face);
    }
    EXPECT_EQ(own, process);
    EXPECT_GT(own[0], 0);  // the compile took arrays
}

}  // namespace
