// Fuzz target for the exports: the input is a program of export calls with their arguments, run
// against a model of the engine that predicts codes, slot counts, sources and variable values
// and re-reads every handed-out text for as long as it is promised to stay valid.
//
// Each call is one byte (the export, and in its top bit a null output location) followed by its
// arguments: ids and variable ids as one byte (small ids, or negative, huge and INT_MIN ones),
// texts as a byte choosing a prepared formula, a null text or a length of bytes that follow,
// reals as eight bytes and integers as four.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_checks.h"

using namespace tarvenix_fuzz;

namespace {

// The order of these values is the input format: step takes the low seven bits of a byte modulo
// kCallCount, which is 20. Byte 0x98 gives 24 % 20 = 4, kCalcNumber, with the top bit asking for a
// null output. Inserting, removing or reordering a value changes what every stored input means.
enum Call : uint8_t {
    kStart,
    kFinish,
    kGetFreeExprID,
    kCompile,
    kCalcNumber,
    kCalcInteger,
    kCalcString,
    kGetSource,
    kGetListing,
    kGetTableSize,
    kGetVarID,
    kGetVarName,
    kSetVarNumber,
    kSetVarInteger,
    kSetVarString,
    kGetVarNumber,
    kGetVarInteger,
    kGetVarString,
    kGetLastMessage,
    kGetMemoryReport,
    kCallCount
};

// Growing the table to the largest id takes a million slots; the bad-input test does that once,
// here it would slow every run, so a compile at it goes to this id instead.
constexpr int32_t kLargeCompileId = 4096;

// Reached from id bytes 224 to 255, taken modulo the 14 entries. FC_MAX_EXPR_ID + 1 lies just past
// the largest id that compile accepts.
const int32_t kSpecialIds[] = {
    -1, -2, INT_MIN, INT_MAX, FC_MAX_EXPR_ID, FC_MAX_EXPR_ID + 1, 63,
    64, 65, 127,     128,     1000,           kLargeCompileId,    INT_MIN + 1};
// Eight entries, so each is chosen by four of the 32 bytes from 224 up.
const int32_t kSpecialVars[] = {-1, INT_MIN, INT_MAX, 19, 20, 21, 1 << 20, 1000};

// Formulas with variables, templates, formats and locals, so that short programs reach deep.
const char* const kFormulas[] = {
    "x",
    "x*2+y",
    "a & b",
    "\"[x] and [y%5.2f]\"",
    "format(f, v)",
    "s := x & \"!\", s & s",
    "len(x) + pos(x, y)",
    "mid(x, y, z)",
    "if(x > y, x, y)",
    "DateTime(x) + y",
    "x := 1",
    "1 +",
    "\"[",
    "0x1g",
    "'my var' & x & 'MY VAR'",
    "switch(x, 1, \"one\", 2, \"two\", y)",
    "left(x, 3) & right(y, 2)",
    "format(\"%Y-%m-%dT\", x)",
};

// A text the host lends with FC_SetVarString: freed as soon as the library may no longer read it,
// and overwritten first, so that a library still reading it reads nonsense even without the
// address sanitizer.
struct Withdraw {
    // unique_ptr does not call its deleter for a null pointer, so the text that stands for a null
    // argument needs no test here.
    void operator()(std::string* text) const {
        std::fill(text->begin(), text->end(), '#');
        delete text;
    }
};
using HostText = std::unique_ptr<std::string, Withdraw>;

// What the model knows of one variable's value.
struct Known {
    // Empty is the state before a setter fills the struct in. A null text passed to
    // FC_SetVarString is recorded as Text with an empty string, so the model expects it to read
    // back with FC_OK and not as an empty variable.
    enum Kind { Empty, Real, Integer, Text } kind = Empty;
    double real = 0.0;
    int32_t integer = 0;
    std::string text;
};

// The index in slots_ is the slot id. A slot that came into being because a compile went to a
// higher id keeps these defaults: not compiled, with an empty source.
struct SlotModel {
    bool compiled = false;
    std::string source;
    std::map<int32_t, Known> values;  // the variables whose values the model knows
    // False until a compile replaces the slot. Until then a read of a variable missing from values
    // is checked for a plausible code, not for a particular one.
    bool valuesKnown = false;         // every variable not in values is empty
};

// A handed-out text, its copy, and the rule that ends its life.
struct Lent {
    // Buffer ends at the next calculation, listing or FC_GetVarString on any existing slot; Source
    // and VarName at a compile of their slot; Message at any compile or calculation; Report at the
    // next report. A finish ends all of them but Report.
    enum Rule { Buffer, Source, VarName, Message, Report } rule;
    // Compared for Source and VarName alone; the other rules end whatever the slot is.
    int32_t slot = 0;
    const char* text = nullptr;
    std::string copy;
};

// Decodes the input into calls and holds the model they are checked against. Each handler reads
// its arguments, makes the real call, compares the code with the one the model predicts, and then
// updates the model: slots_ for sources and values, lent_ for texts the library handed out, texts_
// for texts lent to it. The model must be updated even when the output location is null, because
// the call has had its effect on the engine all the same.
class Program {
  public:
    Program(const uint8_t* data, std::size_t size) : in_(data, size) {}

    void run() {
        // The cap bounds the run time: recheckLent reads every live text again after each step, so
        // the cost grows with steps times texts.
        for (int steps = 0; !in_.done() && steps < 2000; ++steps) {
            uint8_t op = in_.byte();
            step(static_cast<Call>((op & 0x7F) % kCallCount), (op & 0x80) != 0);
            recheckLent();
        }
        finishAll();
        // Cleared after finishAll and not before, because the slots of a running engine may still
        // point at these texts.
        texts_.clear();
    }

  private:
    // Bytes below 224 fall on slots 0 to 9, so that the calls of one program meet in the same few
    // slots. Byte 13 gives slot 3; byte 228 gives entry 4 of the special ids, FC_MAX_EXPR_ID.
    int32_t pickId() {
        uint8_t b = in_.byte();
        if (b < 224) return b % 10;
        return kSpecialIds[(b - 224) % (sizeof kSpecialIds / sizeof kSpecialIds[0])];
    }
    // Works as pickId does, with variables 0 to 5 for the common bytes. Byte 227 gives entry 3 of
    // the special ones, 19.
    int32_t pickVar() {
        uint8_t b = in_.byte();
        if (b < 224) return b % 6;
        return kSpecialVars[(b - 224) % (sizeof kSpecialVars / sizeof kSpecialVars[0])];
    }
    // Null, a prepared formula or bytes of the input.
    std::optional<std::string> pickText() {
        uint8_t b = in_.byte();
        if (b == 0) return std::nullopt;
        // The index is the byte itself modulo the 18 formulas, not its distance from 128: byte 128
        // gives entry 2, "a & b".
        if (b >= 128) return std::string(kFormulas[b % (sizeof kFormulas / sizeof kFormulas[0])]);
        return in_.text(b);
    }

    bool running() const { return starts_ > 0; }
    bool slotExists(int32_t id) const { return running() && id >= 0 && id < slotCount(); }
    int32_t slotCount() const { return static_cast<int32_t>(slots_.size()); }

    // The code every export but compile gives before it looks at its variable id.
    std::optional<int32_t> earlyCode(int32_t id) const {
        // Asked first because slots_ keeps its entries after the last finish until the next start;
        // without an engine the expected code is FC_NO_ENGINE, whatever the id.
        if (!running()) return FC_NO_ENGINE;
        if (!slotExists(id)) return FC_BAD_EXPR_ID;
        return std::nullopt;
    }

    void expect(int32_t got, int32_t want, const char* what) {
        if (got != want)
            fail(what, "gave " + std::to_string(got) + ", " + std::to_string(want) + " expected");
    }

    void step(Call call, bool nullOutput);
    void start();
    void finish();
    void compile();
    void calc(Call call, bool nullOutput);
    void getSource(bool nullOutput);
    void getListing(bool nullOutput);
    void variableCall(Call call, bool nullOutput);
    void setVariable(int32_t id, int32_t var, int32_t code, const Known& value);
    void getVariable(Call call, int32_t id, int32_t var, int32_t code, double real, int32_t integer,
                     const char* text, bool nullOutput);
    void getLastMessage(bool nullOutput);
    void getMemoryReport(bool nullOutput);

    void lend(Lent::Rule rule, int32_t slot, const char* text) {
        // The copy is taken at once, while the text is known to be valid; the raw pointer is kept
        // so that recheckLent can read the same memory later.
        lent_.push_back(Lent{rule, slot, text, readText(text, "a handed-out text")});
    }
    template <typename Ends>
    void expire(Ends ends) {
        // A handler must expire texts before run gets to recheckLent; an entry left in the list
        // past its life would be read from memory the library may have reused or freed.
        std::erase_if(lent_, ends);
    }
    void expireBuffer() {
        // The slot is not compared: the model takes calculated texts, listings and variable texts
        // of all slots as sharing one life.
        expire([](const Lent& l) { return l.rule == Lent::Buffer; });
    }
    void expireMessage() {
        expire([](const Lent& l) { return l.rule == Lent::Message; });
    }
    void recheckLent() {
        for (const Lent& l : lent_) {
            check(readText(l.text, "a lent text") == l.copy, "a handed-out text changed",
                  "rule " + std::to_string(l.rule) + ": '" + l.copy + "'");
        }
    }
    // The host may free the text of a variable once the library no longer reads it.
    void releaseHostTexts(int32_t slot) {
        for (auto it = texts_.begin(); it != texts_.end();) {
            // Erasing an entry runs Withdraw on its text. erase returns the next iterator, so the
            // loop must not advance a second time.
            it = it->first.first == slot ? texts_.erase(it) : std::next(it);
        }
    }

    Reader in_;
    // Starts not yet matched by a finish; the engine counts as running while this is above 0.
    int32_t starts_ = 0;
    std::vector<SlotModel> slots_;
    std::optional<bool> messagePresent_ = false;  // unknown after a calculation that failed
    std::deque<Lent> lent_;
    // Keyed by slot and variable, so each variable has at most the one text it was last given.
    std::map<std::pair<int32_t, int32_t>, HostText> texts_;
};

void Program::step(Call call, bool nullOutput) {
    switch (call) {
        case kStart:
            return start();
        case kFinish:
            return finish();
        case kGetFreeExprID: {
            int32_t want = FC_NO_ENGINE;
            if (running()) {
                // The expected id is the lowest slot without a compiled formula, or the slot count
                // if all are compiled. After a lone successful compile at id 3, slots 0 to 2 exist
                // uncompiled and the answer is 0.
                want = 0;
                while (want < slotCount() && slots_[static_cast<std::size_t>(want)].compiled)
                    ++want;
            }
            return expect(FC_GetFreeExprID(), want, "FC_GetFreeExprID");
        }
        case kCompile:
            return compile();
        case kCalcNumber:
        case kCalcInteger:
        case kCalcString:
            return calc(call, nullOutput);
        case kGetSource:
            return getSource(nullOutput);
        case kGetListing:
            return getListing(nullOutput);
        case kGetLastMessage:
            return getLastMessage(nullOutput);
        case kGetMemoryReport:
            return getMemoryReport(nullOutput);
        // What remains are the exports from kGetTableSize to kGetVarString. kCallCount cannot
        // arrive, because run takes the byte modulo it.
        default:
            return variableCall(call, nullOutput);
    }
}

void Program::start() {
    int32_t code = FC_Start();
    expect(code, running() ? FC_NOT_AN_ERROR : FC_OK, "FC_Start");
    // Only a start from rest gives an empty table; a nested one leaves slots, values and the last
    // message as they were.
    if (!running()) {
        slots_.clear();
        messagePresent_ = false;
    }
    ++starts_;
}

// Every text but the report ends with a finish, even one that leaves the engine running.
void Program::finish() {
    int32_t code = FC_Finish();
    // Judged by the count before it is lowered: 0 gives FC_NO_ENGINE, 2 gives FC_NOT_AN_ERROR as
    // one start remains, and 1 gives FC_OK.
    expect(code, !running() ? FC_NO_ENGINE : starts_ > 1 ? FC_NOT_AN_ERROR : FC_OK, "FC_Finish");
    expire([](const Lent& l) { return l.rule != Lent::Report; });
    if (starts_ > 0) --starts_;
    // Unlike the handed-out texts, the host's own texts wait for the last finish, since variables
    // of an engine that still runs may refer to them.
    if (starts_ == 0) texts_.clear();
}

void Program::compile() {
    int32_t id = pickId();
    if (id == FC_MAX_EXPR_ID) id = kLargeCompileId;
    std::optional<std::string> text = pickText();
    int32_t code = FC_Compile(id, text ? text->c_str() : nullptr);
    if (!running()) return expect(code, FC_NO_ENGINE, "FC_Compile without an engine");
    if (id < 0 || id > FC_MAX_EXPR_ID) return expect(code, FC_BAD_EXPR_ID, "FC_Compile bad id");
    check(code == FC_OK || code == FC_COMPILE_FAILED, "FC_Compile", std::to_string(code));
    // The table grows even when the compile failed, so the slot exists from now on for every other
    // export.
    if (id >= slotCount()) slots_.resize(static_cast<std::size_t>(id) + 1);
    // Buffer texts are left in the list: a compile, even of the same slot, must not disturb the
    // last calculated text.
    expire([id](const Lent& l) {
        return l.rule == Lent::Message ||
               ((l.rule == Lent::Source || l.rule == Lent::VarName) && l.slot == id);
    });
    // This happens also when a syntax error keeps the slot and its values. A later FC_GetVarString
    // is then still compared with the model's copy, while the lent memory has been overwritten and
    // freed.
    releaseHostTexts(id);
    const char* message = nullptr;
    check(FC_GetLastMessage(&message) == (code == FC_OK ? FC_NOT_AN_ERROR : FC_OK),
          "the last message after a compile");
    messagePresent_ = code != FC_OK;
    const char* source = nullptr;
    expect(FC_GetSource(id, &source), FC_OK, "FC_GetSource after a compile");
    std::string given = text.value_or(std::string());
    SlotModel& slot = slots_[static_cast<std::size_t>(id)];
    // A syntax error in a token of the formula leaves the slot as it was, source included; any
    // other outcome replaces the slot with the new source.
    if (readText(source, "FC_GetSource") != given) {
        // 23 is the length of the quoted prefix. Any other failure has to store the new source, so
        // a kept source under another message is reported.
        check(
            code == FC_COMPILE_FAILED && std::strncmp(message, "Syntax error in token '", 23) == 0,
            "a compile that keeps the old source", message);
        // Returning here leaves compiled and values alone too: the earlier formula goes on
        // calculating with the variables it had.
        check(slot.source == source, "a failed compile changed the source");
        return;
    }
    slot.compiled = code == FC_OK;
    slot.source = given;
    // With the map empty and valuesKnown set, every variable of the new formula is expected to
    // read as empty.
    slot.values.clear();
    slot.valuesKnown = true;
}

void Program::calc(Call call, bool nullOutput) {
    int32_t id = pickId();
    // The start values differ from the 0.0 and 0 that an empty result must store, so a call that
    // stores nothing is told apart from one that stores zero.
    double real = 1.5;
    int32_t integer = 7;
    const char* text = nullptr;
    int32_t code = call == kCalcNumber    ? FC_CalcNumber(id, nullOutput ? nullptr : &real)
                   : call == kCalcInteger ? FC_CalcInteger(id, nullOutput ? nullptr : &integer)
                                          : FC_CalcString(id, nullOutput ? nullptr : &text);
    if (std::optional<int32_t> early = earlyCode(id)) {
        expect(code, *early, "a calculation refused");
        check(real == 1.5 && integer == 7 && text == nullptr, "a refused call stored something");
        return;
    }
    check(code == FC_OK || code == FC_RESULT_EMPTY, "a calculation", std::to_string(code));
    expireBuffer();
    expireMessage();
    bool compiled = slots_[static_cast<std::size_t>(id)].compiled;
    // FC_RESULT_EMPTY may or may not come with a message, so the model forgets what it knew; the
    // slot without a compiled formula below is the case where a message is certain.
    messagePresent_ = code == FC_OK ? std::optional<bool>(false) : std::nullopt;
    if (!compiled) {
        expect(code, FC_RESULT_EMPTY, "a slot that is not compiled calculates");
        messagePresent_ = true;
    }
    if (nullOutput) return;
    if (code == FC_RESULT_EMPTY) {
        // Only the output of the call that was made is judged; the others still hold their start
        // values.
        check(call != kCalcNumber || real == 0.0, "an empty result stores 0.0");
        check(call != kCalcInteger || integer == 0, "an empty result stores 0");
    }
    if (call == kCalcString) {
        std::string value = readText(text, "FC_CalcString");
        if (code == FC_RESULT_EMPTY) check(value.empty(), "an empty result is the empty text");
        if (code == FC_OK) lend(Lent::Buffer, id, text);
    }
}

void Program::getSource(bool nullOutput) {
    int32_t id = pickId();
    const char* text = nullptr;
    int32_t code = FC_GetSource(id, nullOutput ? nullptr : &text);
    if (std::optional<int32_t> early = earlyCode(id)) return expect(code, *early, "FC_GetSource");
    expect(code, FC_OK, "FC_GetSource");
    if (nullOutput) return;
    check(readText(text, "FC_GetSource") == slots_[static_cast<std::size_t>(id)].source,
          "FC_GetSource gives another text");
    lend(Lent::Source, id, text);
}

void Program::getListing(bool nullOutput) {
    int32_t id = pickId();
    const char* text = nullptr;
    int32_t code = FC_GetPseudocodeListing(id, nullOutput ? nullptr : &text);
    if (std::optional<int32_t> early = earlyCode(id)) {
        return expect(code, *early, "FC_GetPseudocodeListing");
    }
    expect(code, FC_OK, "FC_GetPseudocodeListing");
    // Comes before the return for a null output, since that call ends the earlier buffer texts as
    // well.
    expireBuffer();
    if (nullOutput) return;
    std::string value = readText(text, "FC_GetPseudocodeListing");
    bool compiled = slots_[static_cast<std::size_t>(id)].compiled;
    // Each compiled listing must contain RET, and a slot without a compiled formula lists as the
    // empty text.
    check(compiled ? value.find("RET") != std::string::npos : value.empty(),
          "the listing of a slot", value);
    lend(Lent::Buffer, id, text);
}

void Program::variableCall(Call call, bool nullOutput) {
    int32_t id = pickId();
    // This export and FC_GetVarID take no variable id, so they are handled before pickVar would
    // use up a byte of the input.
    if (call == kGetTableSize) {
        int32_t code = FC_GetTableSize(id);
        if (std::optional<int32_t> early = earlyCode(id)) return expect(code, *early, "size");
        check(code >= 0, "FC_GetTableSize", std::to_string(code));
        return;
    }
    if (call == kGetVarID) {
        std::optional<std::string> name = pickText();
        int32_t code = FC_GetVarID(id, name ? name->c_str() : nullptr);
        if (std::optional<int32_t> early = earlyCode(id))
            return expect(code, *early, "FC_GetVarID");
        // The name is arbitrary, so the result is checked for range alone; the exact match of name
        // and id is tested with FC_GetVarName below.
        check(code == FC_UNKNOWN_VAR || (code >= 0 && code < FC_GetTableSize(id)), "FC_GetVarID");
        return;
    }
    int32_t var = pickVar();
    double real = 1.5;
    int32_t integer = 7;
    const char* text = nullptr;
    Known set;
    int32_t code = FC_OK;
    switch (call) {
        case kGetVarName:
            code = FC_GetVarName(id, var, nullOutput ? nullptr : &text);
            break;
        case kSetVarNumber:
            set.kind = Known::Real;
            // The value is read from the input even if the call is going to be refused, so the
            // bytes of a program decode the same way whatever state the engine is in.
            set.real = in_.real();
            code = FC_SetVarNumber(id, var, set.real);
            break;
        case kSetVarInteger:
            set.kind = Known::Integer;
            set.integer = in_.int32();
            code = FC_SetVarInteger(id, var, set.integer);
            break;
        case kSetVarString: {
            std::optional<std::string> value = pickText();
            set.kind = Known::Text;
            set.text = value.value_or(std::string());
            // Each text gets a heap object of its own, so moving its owner into texts_ leaves the
            // address given to the library unchanged. If the call is refused, held frees the text
            // at the end of this block.
            HostText held(value ? new std::string(*value) : nullptr);
            code = FC_SetVarString(id, var, held ? held->c_str() : nullptr);
            // Set again: the text the variable held before may be freed now.
            if (code == FC_OK) texts_[{id, var}] = std::move(held);
            break;
        }
        case kGetVarNumber:
            code = FC_GetVarNumber(id, var, nullOutput ? nullptr : &real);
            break;
        case kGetVarInteger:
            code = FC_GetVarInteger(id, var, nullOutput ? nullptr : &integer);
            break;
        default:
            code = FC_GetVarString(id, var, nullOutput ? nullptr : &text);
            break;
    }
    if (std::optional<int32_t> early = earlyCode(id)) return expect(code, *early, "a variable");
    // Stands before the range check: on an existing slot, even a read with a bad variable id or a
    // null output is taken to end the buffer texts.
    if (call == kGetVarString) expireBuffer();
    int32_t size = FC_GetTableSize(id);
    if (var < 0 || var >= size) return expect(code, FC_BAD_VAR_ID, "a variable id out of range");
    if (call == kGetVarName) {
        expect(code, FC_OK, "FC_GetVarName");
        if (!nullOutput) {
            std::string name = readText(text, "FC_GetVarName");
            check(FC_GetVarID(id, name.c_str()) == var, "a name finds its variable", name);
            lend(Lent::VarName, id, text);
        }
        return;
    }
    if (call == kSetVarNumber || call == kSetVarInteger || call == kSetVarString) {
        return setVariable(id, var, code, set);
    }
    getVariable(call, id, var, code, real, integer, text, nullOutput);
}

void Program::setVariable(int32_t id, int32_t var, int32_t code, const Known& value) {
    expect(code, FC_OK, "setting a variable");
    slots_[static_cast<std::size_t>(id)].values[var] = value;
    // Once a number has replaced a text, the library may no longer read that text, so it is wiped
    // and freed right away. For a new text, variableCall has already replaced the old one.
    if (value.kind != Known::Text) texts_.erase({id, var});
}

void Program::getVariable(Call call, int32_t id, int32_t var, int32_t code, double real,
                          int32_t integer, const char* text, bool nullOutput) {
    check(code == FC_OK || code == FC_VALUE_EMPTY, "reading a variable", std::to_string(code));
    const SlotModel& slot = slots_[static_cast<std::size_t>(id)];
    std::string value = nullOutput || call != kGetVarString ? "" : readText(text, "a variable");
    auto it = slot.values.find(var);
    if (it != slot.values.end()) {
        const Known& k = it->second;
        // Conversions the model does not predict, such as a text read as a number or a real read
        // as text, are checked by this code alone.
        expect(code, FC_OK, "reading a variable that was set");
        if (nullOutput) return;
        if (call == kGetVarNumber && k.kind == Known::Real) {
            // Comparing the bytes tells 0.0 from -0.0, which == would not; two NaNs pass even if
            // their bits differ.
            check(std::memcmp(&real, &k.real, sizeof real) == 0 ||
                      (std::isnan(real) && std::isnan(k.real)),
                  "a real reads back", std::to_string(real));
        }
        if (call == kGetVarNumber && k.kind == Known::Integer) {
            check(real == static_cast<double>(k.integer), "an integer reads back as a real");
        }
        if (call == kGetVarInteger && k.kind == Known::Integer) {
            expect(integer, k.integer, "an integer reads back");
        }
        if (call == kGetVarString && k.kind == Known::Text) {
            check(value == k.text, "a text reads back", k.text);
        }
        if (call == kGetVarString && k.kind == Known::Integer) {
            check(value == std::to_string(k.integer), "an integer reads back as text", value);
        }
    } else if (slot.valuesKnown) {
        // Calculations leave values untouched in the model, so a variable still has to read as
        // empty after any number of them.
        expect(code, FC_VALUE_EMPTY, "reading a variable never set");
        if (!nullOutput) {
            check(real == 0.0 || call != kGetVarNumber, "an empty variable stores 0.0");
            check(integer == 0 || call != kGetVarInteger, "an empty variable stores 0");
            check(value.empty(), "an empty variable is the empty text");
        }
    }
    if (call == kGetVarString && !nullOutput && code == FC_OK) lend(Lent::Buffer, id, text);
}

void Program::getLastMessage(bool nullOutput) {
    const char* text = nullptr;
    int32_t code = FC_GetLastMessage(nullOutput ? nullptr : &text);
    if (!running()) return expect(code, FC_NO_ENGINE, "FC_GetLastMessage without an engine");
    check(code == FC_OK || code == FC_NOT_AN_ERROR, "FC_GetLastMessage", std::to_string(code));
    // The first test asks whether the model knows the answer, the second what it is. After an
    // empty result of a compiled slot both codes are accepted.
    if (messagePresent_) expect(code, *messagePresent_ ? FC_OK : FC_NOT_AN_ERROR, "last message");
    if (nullOutput) return;
    std::string message = readText(text, "FC_GetLastMessage");
    check(message.empty() == (code == FC_NOT_AN_ERROR), "the message and its code");
    // The empty text is kept as well, and has to stay empty until a compile, a calculation or a
    // finish.
    lend(Lent::Message, 0, text);
}

void Program::getMemoryReport(bool nullOutput) {
    const char* text = nullptr;
    // The one text export expected to give FC_OK without a running engine, so running() is not
    // asked.
    expect(FC_GetMemoryReport(nullOutput ? nullptr : &text), FC_OK, "FC_GetMemoryReport");
    // The previous report ends here, even for a null output; expiring after lend would drop the
    // new one too.
    expire([](const Lent& l) { return l.rule == Lent::Report; });
    if (!nullOutput) lend(Lent::Report, 0, text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static bool zoneSet = false;
    if (!zoneSet) {
        useTimeZone(timeZone(2));
        zoneSet = true;
    }
    // The Program is a temporary inside the callback, so its model and remaining host texts are
    // gone before checkEngineLife gets control back.
    checkEngineLife([&] { Program(data, size).run(); });
    return 0;
}
