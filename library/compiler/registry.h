// Registry: the operator group, function and constant tables, filled when the engine starts.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "builtins/builtin.h"
#include "values/dyn_array.h"
#include "values/named_value.h"
#include "values/shared_string.h"

namespace tarvenix {

struct FunctionEntry {
    String name;
    Builtin callback = nullptr;
    const char* signature = "";  // points into the static registration text
};

struct OperatorGroup {
    static constexpr int kMaxTokens = 8;
    static constexpr int kTokenWidth = 4;  // up to 3 characters and a zero
    enum Flag : uint16_t { kUnary = 1, kBinary = 2, kChainable = 4 };

    String name;
    Builtin callback = nullptr;
    uint16_t flags = 0;
    char tokens[kMaxTokens][kTokenWidth] = {};
    int32_t tokenCount = 0;

    bool unary() const { return (flags & kUnary) != 0; }
    bool binary() const { return (flags & kBinary) != 0; }
    bool chainable() const { return (flags & kChainable) != 0; }
};

// Group numbers: the priority (0 loosest) and the hundreds of the operator codes.
enum GroupNumber : int32_t {
    kCommaGroup = 0,
    kAssignGroup,
    kOrGroup,
    kAndGroup,
    kNotGroup,
    kCompGroup,
    kConGroup,
    kAddGroup,
    kMultGroup,
    kPowGroup,
};

// One sign of the group table, as the tokenizer and the parser look it up by its first byte.
struct SignEntry {
    const char* text;  // the group's own characters
    int32_t length;
    int32_t group;
    int32_t index;     // within the group
    bool word;         // begins with an ASCII letter, so it stands only as a whole word
    bool plusOrMinus;  // "-" or begins with "+": read as a sign that may follow an exponent
};

// Letter case folded as the tokenizer folds it: A-Z to a-z, nothing else.
inline unsigned char foldSignByte(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// Whether the text begins with the sign, letter case ignored, where the sign is one of those
// whose first byte folds to the text's first byte: the comparison starts at the second byte.
// The sign may reach past a token's own end; the text's zero byte ends it.
inline bool beginsWithSign(const char* text, const SignEntry& sign) {
    for (int32_t i = 1; i < sign.length; ++i) {
        unsigned char a = static_cast<unsigned char>(text[i]);
        unsigned char b = static_cast<unsigned char>(sign.text[i]);
        if (foldSignByte(a) != foldSignByte(b)) return false;
    }
    return true;
}

// One built-in constant, entered after the operator groups: its name, value and what it is.
struct ConstantDefinition {
    const char* name;
    DatumType type;
    int32_t integer;
    double real;
    const char* summary;  // one line, for help and completion
};

extern const ConstantDefinition kBuiltinConstants[];
extern const int kBuiltinConstantCount;

// A function that a host of the engine interface added: its callback and how many arguments a
// call must give (maxArgs -1: any number).
struct HostFunctionRange {
    Builtin callback = nullptr;
    int32_t minArgs = 0;
    int32_t maxArgs = -1;
};

// The storage a compile reuses from one formula to the next (tokens, symbols, call nodes); its
// owner is the compile driver, which defines it.
struct CompileWorkspace;

class Registry {
  public:
    static constexpr int32_t kMaxNameLength = 255;

    DynArray<NamedValue> constants{64};
    DynArray<FunctionEntry> functions{128};
    DynArray<OperatorGroup> groups{32};

    Registry();  // empty tables
    // The functions of the built-in table, then the ten operator groups, then the constants:
    // copied from the tables that registerOneByOne made once for the process, with the same
    // entries, index and counts of live blocks as registering them here would give.
    struct WithBuiltins {};
    explicit Registry(WithBuiltins);
    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    // The built-ins registered one by one.
    void registerOneByOne();
    // "name signature": a name already there keeps its entry and gets the new callback.
    void registerFunction(const char* registration, Builtin callback);
    void registerGroup(const char* name, const char* tokenText, Builtin callback, int unary,
                       int binary, int chainable);

    // Names are found as DynArray::find finds them: letter case ignored, the first entry wins.
    Builtin findFunction(std::string_view name) const;
    // Most names of a formula are input variables, which the first byte alone turns away.
    const Datum* findConstant(std::string_view name) const {
        return constantIndex_.mayFind(constants, name) ? findIndexedConstant(name) : nullptr;
    }
    const char* nameOfCallback(Builtin callback) const;  // null when no entry holds it
    // The callback of the first group with the sign ":=", which writes into its first operand;
    // null when there is none. Called by the group's name, it is an assignment all the same.
    Builtin assigningCallback() const { return signs_.assigning; }

    // What a host of the engine interface adds, beside the built-ins. A name is taken when a
    // built-in function, an operator group or a constant has it; a host function's own name may
    // be defined again, which replaces its entry.
    bool nameTaken(std::string_view name) const;
    // Enters the host function under name, or gives an entry of that name the new range.
    void defineHostFunction(std::string_view name, const HostFunctionRange& range);
    // The range of a host function's callback; null for any other callback. The built-ins' calls,
    // most calls of a formula, are told by their id without a look.
    const HostFunctionRange* hostFunction(Builtin callback) const {
        if (hostFunctions_.empty() || callback->id != BuiltinId::Host) return nullptr;
        return findHostFunction(callback);
    }
    // Enters a constant whose name is not taken; an owned text is copied.
    void defineConstant(std::string_view name, const Datum& value);
    // With declared names only, a name that is no constant, function or local must be declared
    // to be an input variable.
    bool declaredNamesOnly() const { return declaredNamesOnly_; }
    void setDeclaredNamesOnly(bool only) { declaredNamesOnly_ = only; }
    void declareVariable(std::string_view name);
    bool declared(std::string_view name) const;
    const std::vector<std::string>& declaredNames() const { return declaredNames_; }

    // The non-empty signs whose first byte folds to c, in table order (by group, then within it).
    std::span<const SignEntry> signsStartingWith(unsigned char c) const {
        return {signs_.all.data() + signs_.start[c], signs_.all.data() + signs_.start[c + 1]};
    }
    // Whether a sign that is no word sign begins with the byte that c folds to: only such a
    // sign can stand inside a name or number.
    bool signCanStandInside(unsigned char c) const { return signs_.inside[c]; }
    // The empty signs, which the tokenizer never reads but a sign search meets at every sign.
    std::span<const SignEntry> emptySigns() const { return signs_.empty; }
    // The groups that a mask of this width records by bit; the groups past it are looked up.
    static constexpr int32_t kSignMaskWidth = 64;
    // What every text beginning with a byte has without a comparison: the signs that are the
    // byte alone, and the empty signs. Groups holds their groups within the mask width; least
    // is the least index among them, a group past the width counting as kMaxTokens, and
    // kMaxTokens + 1 when there are none.
    // Sole and found follow from the two before by settle(), so that the signs standing at a
    // byte alone give a sign token its marks without working them out at every token: when
    // the signs in the mask are all of one group, the one a search meets first is the one of
    // least index (sole, else -1); found tells whether any sign was found at all.
    struct SignsStanding {
        uint64_t groups = 0;
        int32_t least = OperatorGroup::kMaxTokens + 1;
        int8_t sole = -1;
        bool found = false;

        void settle() {
            bool oneGroup = groups != 0 && (groups & (groups - 1)) == 0;
            sole = static_cast<int8_t>(oneGroup ? least : -1);
            found = least != OperatorGroup::kMaxTokens + 1;
        }
    };
    const SignsStanding& signsStanding(unsigned char c) const { return signs_.standing[c]; }
    // A filter of the second bytes of the longer signs whose first byte folds to c: the
    // secondByteBit of each. A text whose second byte's bit is clear there begins with none of
    // them; zero when there are none.
    uint64_t longSignSeconds(unsigned char c) const { return signs_.longSeconds[c]; }
    // Folded as the comparison of signs folds, so that the bytes of a sign and of a text that
    // begins with it give the same bit.
    static uint64_t secondByteBit(unsigned char b) { return uint64_t{1} << (foldSignByte(b) & 63); }
    // The first sign of one byte, in table order, whose first byte folds to c; null when none.
    const SignEntry* firstOneByteSign(unsigned char c) const {
        int32_t k = signs_.firstOneByte[c];
        return k >= 0 ? &signs_.all[static_cast<std::size_t>(k)] : nullptr;
    }
    // The signs longer than one byte whose first byte folds to c, which must be compared.
    std::span<const SignEntry> longSignsStartingWith(unsigned char c) const {
        return {signs_.longs.data() + signs_.longStart[c],
                signs_.longs.data() + signs_.longStart[c + 1]};
    }
    // What the signs beginning with the byte that c folds to make of it, so that the tokenizer
    // tries them only where one may be longer than the byte or be a word.
    enum SignShape : uint8_t {
        kNoSign,              // no sign begins with it
        kOneByteSign,         // the first sign is the byte alone and no word: it always stands
        kOneBytePlusOrMinus,  // as kOneByteSign, for the sign "-" or "+"
        kSignsToTry,          // the signs must be tried in table order
    };
    SignShape signShape(unsigned char c) const { return signs_.shape[c]; }
    // Signs of equal text, letter case ignored, share the symbol of their operator code in a
    // formula: the number of sign t of group g among the distinct texts of all signs, -1 for no
    // such sign; and how many texts there are.
    int32_t codeTextOf(int32_t g, int32_t t) const {
        auto at =
            static_cast<std::size_t>(g) * OperatorGroup::kMaxTokens + static_cast<std::size_t>(t);
        return g >= 0 && t >= 0 && at < signs_.codeTexts.size() ? signs_.codeTexts[at] : -1;
    }
    int32_t codeTextCount() const { return signs_.codeTextCount; }

    // Made on the first compile and kept with the tables, as the tables are, for the engine's
    // life; it holds none of the counted types between compiles.
    CompileWorkspace& workspace() const {
        return workspace_ != nullptr ? *workspace_ : makeWorkspace();
    }

  private:
    // Open addressing over the folded names of one table; the tables are short and filled once,
    // so the index is rebuilt whenever the table's count is not the count it was built for.
    class NameIndex {
      public:
        template <typename Entry>
        int32_t find(const DynArray<Entry>& table, std::string_view name) const;
        // Enters the table's last entry, just appended, so that filling a table does not
        // rebuild the index for every entry.
        template <typename Entry>
        void appended(const DynArray<Entry>& table);
        // False only when the index is up to date and no entry begins with the name's byte.
        template <typename Entry>
        bool mayFind(const DynArray<Entry>& table, std::string_view name) const {
            return indexed_ != table.count() || firstBytes_[firstByte(name)];
        }

      private:
        static unsigned char firstByte(std::string_view name) {
            return name.empty() ? '\0' : static_cast<unsigned char>(name[0]);
        }
        template <typename Entry>
        void rebuild(const DynArray<Entry>& table) const;
        template <typename Entry>
        int32_t lookup(const DynArray<Entry>& table, std::string_view name) const;
        void enter(std::string_view name, int32_t k, bool known) const;

        mutable std::vector<int32_t> slots_;  // an entry's position, or -1
        mutable int32_t indexed_ = -1;        // the table count the slots were built for
        // The first bytes of the names, a letter in both cases: most names of a formula are in
        // no table, and most of those begin with a byte that no entry begins with.
        mutable bool firstBytes_[256] = {};
    };

    // registerGroup without the sign index, which indexSigns then makes.
    void addGroup(const char* name, const char* tokenText, Builtin callback, int unary, int binary,
                  int chainable);
    void indexSigns();
    // The built-in tables as made once for the process, their names immortal, never freed.
    static const Registry& builtins();
    // The entries of the built-in tables, into the tables of a registry whose indexes and sign
    // tables are copies of the built-ins' already.
    void copyBuiltinTables(const Registry& from);
    static SignShape shapeOf(std::span<const SignEntry> signs);
    void indexStandingSigns();
    void numberCodeTexts();
    const Datum* findIndexedConstant(std::string_view name) const;
    CompileWorkspace& makeWorkspace() const;

    NameIndex functionIndex_;
    NameIndex constantIndex_;
    // Everything indexSigns derives from the groups, in one piece, so that a copy of the
    // built-in tables copies all of it; only the sign texts must then point into this
    // registry's own groups.
    struct SignTables {
        std::vector<SignEntry> all;  // grouped by folded first byte
        int32_t start[257] = {};
        bool symbolStart[256] = {};
        bool inside[256] = {};  // symbolStart of the folded byte, by the byte itself
        SignShape shape[256] = {};
        std::vector<SignEntry> empty;
        Builtin assigning = nullptr;
        SignsStanding standing[256] = {};  // by folded byte
        std::vector<SignEntry> longs;      // grouped by folded first byte, as all
        int32_t longStart[257] = {};
        uint64_t longSeconds[256] = {};  // by folded byte
        int32_t firstOneByte[256] = {};  // a position in all, or -1; by folded byte
        std::vector<int32_t> codeTexts;  // codeTextOf, by group and sign
        int32_t codeTextCount = 0;

        // Points each sign at the characters of its group in groups.
        void pointInto(DynArray<OperatorGroup>& groups);
    };
    SignTables signs_;
    mutable std::unique_ptr<CompileWorkspace> workspace_;
    // The live text blocks that a registration of the built-ins here would hold, counted while
    // the copy of them lives; 0 for tables registered here.
    int32_t builtinStrings_ = 0;
    const HostFunctionRange* findHostFunction(Builtin callback) const;
    std::vector<HostFunctionRange> hostFunctions_;
    bool declaredNamesOnly_ = false;
    std::vector<std::string> declaredNames_;
};

}  // namespace tarvenix
