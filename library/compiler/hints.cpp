// Hints: what the piece a compile message names may have meant, for the person who wrote it.
#include "compiler/hints.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "values/messages.h"
#include "values/shared_string.h"

namespace tarvenix {

namespace {

// How a row of the spelling table matches the piece of its message.
enum Match : uint8_t {
    kWhole,     // the piece is the spelling, letter case of a-z ignored
    kContains,  // the piece holds the spelling
};

// One row ties a spelling to a message kind, so a spelling helps only where that kind of message
// names it: "tan" as an undeclared name matches no row and goes on to the search for near names.
// The texts are string literals, so a pointer to a row stays valid for the whole run.
struct ForeignSpelling {
    int32_t kind;  // the message whose piece it is
    Match match;
    const char* spelling;  // as other libraries and languages write it
    const char* hint;      // how this language says it
};

// Names and signs that other formula libraries and programming languages have, with the
// language's own way of saying them. The first row that matches wins.
// clang-format off
const ForeignSpelling kForeignSpellings[] = {
    {TVX_MSG_UNKNOWN_FUNCTION, kWhole, "tan", "The tangent is tg(x)"},
    {TVX_MSG_UNKNOWN_FUNCTION, kWhole, "atan", "The arc tangent is arctg(x)"},
    {TVX_MSG_UNKNOWN_FUNCTION, kWhole, "arctan", "The arc tangent is arctg(x)"},
    {TVX_MSG_UNKNOWN_FUNCTION, kWhole, "atan2", "There is no atan2: arctg(y / x) is the angle for x above 0"},
    {TVX_MSG_UNKNOWN_FUNCTION, kWhole, "asin", "The arc sine is arcsin(x)"},
    {TVX_MSG_UNKNOWN_FUNCTION, kWhole, "acos", "The arc cosine is arccos(x)"},
    {TVX_MSG_UNKNOWN_FUNCTION, kWhole, "sinh", "The hyperbolic sine is sh(x)"},
    {TVX_MSG_UNKNOWN_FUNCTION, kWhole, "cosh", "The hyperbolic cosine is ch(x)"},
    {TVX_MSG_UNKNOWN_FUNCTION, kWhole, "tanh", "The hyperbolic tangent is th(x)"},
    {TVX_MSG_UNKNOWN_FUNCTION, kWhole, "ln", "The natural logarithm is log(x)"},
    {TVX_MSG_UNKNOWN_FUNCTION, kWhole, "log10", "The logarithm to base 10 is log(x, 10)"},
    {TVX_MSG_UNKNOWN_FUNCTION, kWhole, "lg", "The logarithm to base 10 is log(x, 10)"},
    {TVX_MSG_UNKNOWN_FUNCTION, kWhole, "log2", "The logarithm to base 2 is log(x, 2)"},
    {TVX_MSG_UNKNOWN_FUNCTION, kWhole, "pow", "The power is the operator ^: x^y"},
    {TVX_MSG_UNKNOWN_FUNCTION, kWhole, "power", "The power is the operator ^: x^y"},
    {TVX_MSG_UNKNOWN_FUNCTION, kWhole, "floor", "Rounding down is dnround(x); round(x) and upround(x) round to nearest and up"},
    {TVX_MSG_UNKNOWN_FUNCTION, kWhole, "ceil", "Rounding up is upround(x); round(x) and dnround(x) round to nearest and down"},
    {TVX_MSG_UNKNOWN_FUNCTION, kWhole, "ceiling", "Rounding up is upround(x); round(x) and dnround(x) round to nearest and down"},
    {TVX_MSG_UNKNOWN_FUNCTION, kWhole, "trunc", "int(x) cuts off the fraction"},
    {TVX_MSG_UNKNOWN_FUNCTION, kWhole, "fabs", "The absolute value is abs(x)"},
    {TVX_MSG_UNKNOWN_FUNCTION, kWhole, "fmod", "The remainder is mod(x, y)"},
    {TVX_MSG_UNKNOWN_FUNCTION, kWhole, "rem", "The remainder is mod(x, y)"},
    {TVX_MSG_UNKNOWN_FUNCTION, kWhole, "sgn", "The sign is sign(x)"},
    {TVX_MSG_UNKNOWN_FUNCTION, kWhole, "upper", "There is no change of letter case: texts keep theirs"},
    {TVX_MSG_UNKNOWN_FUNCTION, kWhole, "lower", "There is no change of letter case: texts keep theirs"},
    {TVX_MSG_UNKNOWN_FUNCTION, kWhole, "toupper", "There is no change of letter case: texts keep theirs"},
    {TVX_MSG_UNKNOWN_FUNCTION, kWhole, "tolower", "There is no change of letter case: texts keep theirs"},
    {TVX_MSG_UNKNOWN_FUNCTION, kWhole, "ucase", "There is no change of letter case: texts keep theirs"},
    {TVX_MSG_UNKNOWN_FUNCTION, kWhole, "lcase", "There is no change of letter case: texts keep theirs"},
    {TVX_MSG_UNKNOWN_FUNCTION, kWhole, "substr", "A piece of a text is mid(text, start, count), counted from 0"},
    {TVX_MSG_UNKNOWN_FUNCTION, kWhole, "substring", "A piece of a text is mid(text, start, count), counted from 0"},
    {TVX_MSG_UNKNOWN_FUNCTION, kWhole, "strlen", "The length of a text is len(text)"},
    {TVX_MSG_UNKNOWN_FUNCTION, kWhole, "length", "The length of a text is len(text)"},
    {TVX_MSG_UNKNOWN_FUNCTION, kWhole, "indexof", "The place of a text in another is pos(text, part), from 0, or -1"},
    {TVX_MSG_UNKNOWN_FUNCTION, kWhole, "instr", "The place of a text in another is pos(text, part), from 0, or -1"},
    {TVX_MSG_UNKNOWN_FUNCTION, kWhole, "strpos", "The place of a text in another is pos(text, part), from 0, or -1"},
    {TVX_MSG_UNKNOWN_FUNCTION, kWhole, "find", "The place of a text in another is pos(text, part), from 0, or -1"},
    {TVX_MSG_UNKNOWN_FUNCTION, kWhole, "concat", "Texts are joined with the operator &: a & b"},
    {TVX_MSG_UNKNOWN_FUNCTION, kWhole, "iif", "The choice is if(condition, value, otherwise)"},
    {TVX_MSG_UNKNOWN_FUNCTION, kWhole, "ifelse", "The choice is if(condition, value, otherwise)"},
    {TVX_MSG_UNKNOWN_FUNCTION, kWhole, "random", "A pseudo-random real is rand(), rand(to) or rand(from, to)"},
    {TVX_MSG_UNKNOWN_FUNCTION, kWhole, "rnd", "A pseudo-random real is rand(), rand(to) or rand(from, to)"},
    {TVX_MSG_UNKNOWN_FUNCTION, kWhole, "str", "The text form of a value is string(x)"},
    {TVX_MSG_UNKNOWN_FUNCTION, kWhole, "tostring", "The text form of a value is string(x)"},
    {TVX_MSG_UNKNOWN_FUNCTION, kWhole, "float", "A value as a real is real(x)"},
    {TVX_MSG_UNKNOWN_FUNCTION, kWhole, "double", "A value as a real is real(x)"},
    {TVX_MSG_UNKNOWN_FUNCTION, kWhole, "number", "A value as a real is real(x)"},
    {TVX_MSG_UNKNOWN_FUNCTION, kWhole, "val", "A value as a real is real(x)"},
    {TVX_MSG_UNKNOWN_FUNCTION, kWhole, "sum", "There is no sum function: write a + b + c"},
    {TVX_MSG_UNKNOWN_FUNCTION, kWhole, "avg", "There is no average function: write (a + b + c) / 3"},
    {TVX_MSG_UNKNOWN_FUNCTION, kWhole, "average", "There is no average function: write (a + b + c) / 3"},
    {TVX_MSG_UNKNOWN_FUNCTION, kWhole, "mean", "There is no average function: write (a + b + c) / 3"},
    {TVX_MSG_UNKNOWN_FUNCTION, kWhole, "sprintf", "A value written under a format is format(format, value)"},
    {TVX_MSG_UNKNOWN_FUNCTION, kWhole, "printf", "A value written under a format is format(format, value)"},
    {TVX_MSG_UNKNOWN_FUNCTION, kWhole, "today", "The current moment is now(), its day date(now())"},
    {TVX_MSG_UNKNOWN_FUNCTION, kWhole, "isnull", "Whether a value is empty or an error is IsEmpty(x)"},
    {TVX_MSG_UNKNOWN_FUNCTION, kWhole, "isblank", "Whether a value is empty or an error is IsEmpty(x)"},
    {TVX_MSG_TERMS_EXPECTED, kWhole, "==", "Equality is a single =: a = b"},
    {TVX_MSG_TERMS_EXPECTED, kWhole, "=<", "Less or equal is <="},
    {TVX_MSG_TERMS_EXPECTED, kWhole, "=>", "Greater or equal is >="},
    {TVX_MSG_TERMS_EXPECTED, kWhole, "&&", "The logical and is the word and: a and b"},
    {TVX_MSG_TERMS_EXPECTED, kWhole, "**", "The power is the operator ^: x^y"},
    {TVX_MSG_TERMS_EXPECTED, kWhole, "//", "A comment begins with ! and runs to the end of the line; / divides"},
    {TVX_MSG_UNKNOWN_TERM, kContains, "||", "The logical or is the word or: a or b"},
    {TVX_MSG_UNKNOWN_TERM, kContains, "%", "There is no operator %: the remainder is mod(x, y)"},
    {TVX_MSG_UNKNOWN_TERM, kContains, "?", "There is no operator ?:, the choice is if(condition, value, otherwise)"},
};
// clang-format on

// At most this many names are offered: more would be a list, not a hint.
constexpr std::size_t kMostNearNames = 3;

// Names of up to this length may differ from the piece in one edit, longer ones in two: two edits
// turn most short names into others.
constexpr std::size_t kShortName = 4;

// Works on bytes and without the locale: only A to Z change, and bytes of multi-byte characters
// pass through as they are, so such letters match only when identical.
char foldLetter(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The length check comes first because the loop indexes both views by the size of a. Two empty
// views count as the same.
bool sameSpelling(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (foldLetter(a[i]) != foldLetter(b[i])) return false;
    }
    return true;
}

// Scans the rows in table order and gives null when none fits, which sends hintFor on to the near
// names. An empty piece matches no row, since no spelling in the table is empty.
const ForeignSpelling* foreignSpelling(int32_t kind, std::string_view piece) {
    for (const ForeignSpelling& row : kForeignSpellings) {
        if (row.kind != kind) continue;
        // Only whole matches ignore letter case; the search inside the piece compares byte for
        // byte, which is enough for the signs those rows hold.
        bool matches = row.match == kWhole ? sameSpelling(piece, row.spelling)
                                           : piece.find(row.spelling) != std::string_view::npos;
        if (matches) return &row;
    }
    return nullptr;
}

// A name the piece may have meant, and how far it is.
struct NearName {
    // Borrowed, not copied: the text must stay alive until sentence() has been built.
    std::string_view name;
    int32_t distance;
};

// Collects the names close enough to one piece. Every candidate goes through consider, then
// sentence() is called once at the end, since it sorts the collected list and cuts it short.
class NearNames {
  public:
    // The limit comes from the length of the piece in bytes, not from that of the candidate:
    // "sine", 4 bytes, allows one edit, while "arcsn", 5 bytes, allows two.
    explicit NearNames(std::string_view piece)
        : piece_(piece), limit_(piece.size() <= kShortName ? 1 : 2) {}

    void consider(std::string_view name) {
        // The empty check has to stand before name[0] is read. A name equal to the piece but for
        // letter case is left out, as it would offer the writer what is already there.
        if (name.empty() || name[0] == '*' || sameSpelling(name, piece_)) return;
        // Names that differ in length by more than the limit are further: a long piece is never
        // compared letter by letter.
        std::size_t longer = std::max(name.size(), piece_.size());
        std::size_t shorter = std::min(name.size(), piece_.size());
        // An added or dropped letter changes the length by one and the other edits leave it alone,
        // so the difference in length is a lower bound of the distance. For "sqr", limit 1, the
        // name "string" differs by 3 and is dropped here.
        if (longer - shorter > static_cast<std::size_t>(limit_)) return;
        int32_t distance = spellingDistance(piece_, name);
        if (distance > limit_) return;
        // The same name may be considered more than once, perhaps in another letter case. The
        // first one stays, so its letter case is the one shown and no place in the short list goes
        // to a repeat.
        for (const NearName& near : names_) {
            if (sameSpelling(near.name, name)) return;
        }
        names_.push_back({name, distance});
    }

    // "Did you mean 'a'?", "Did you mean 'a' or 'b'?", "Did you mean 'a', 'b' or 'c'?": the
    // nearest first, in the order considered where they are as near.
    std::string sentence() {
        // The sort must be stable: among equally near names the order of the consider calls
        // decides which ones survive the cut below.
        std::stable_sort(names_.begin(), names_.end(), [](const NearName& a, const NearName& b) {
            return a.distance < b.distance;
        });
        // Cut only after sorting, so that the names dropped are the furthest ones.
        if (names_.size() > kMostNearNames) names_.resize(kMostNearNames);
        if (names_.empty()) return {};
        std::string text = "Did you mean ";
        for (std::size_t i = 0; i < names_.size(); ++i) {
            // The separator goes before each name but the first, and is " or " only before the
            // last: with three names, i = 1 gives ", " and i = 2 gives " or ".
            if (i > 0) text += i + 1 == names_.size() ? " or " : ", ";
            text += '\'';
            text += names_[i].name;
            text += '\'';
        }
        return text + "?";
    }

  private:
    std::string_view piece_;
    int32_t limit_;
    std::vector<NearName> names_;
};

// A null name is passed on as an empty text, which consider skips.
std::string nearFunctions(std::string_view piece, const Registry& registry) {
    NearNames near(piece);
    for (int32_t i = 0; i < registry.functions.count(); ++i) {
        const String& name = registry.functions.at(i).name;
        near.consider(name.isNull() ? "" : name.text());
    }
    return near.sentence();
}

// Declared names are considered before constants, so at equal distance a declared name comes first
// and a constant is the one cut.
std::string nearInputs(std::string_view piece, const Registry& registry) {
    NearNames near(piece);
    for (const std::string& name : registry.declaredNames()) near.consider(name);
    for (int32_t i = 0; i < registry.constants.count(); ++i) {
        const String& name = registry.constants.at(i).name;
        near.consider(name.isNull() ? "" : name.text());
    }
    return near.sentence();
}

}  // namespace

// Fills the table row by row, in time proportional to the product of the lengths. A swapped pair
// is not edited again afterwards, so "ca" to "abc" costs 3, not 2.
int32_t spellingDistance(std::string_view a, std::string_view b) {
    // Three rows of the table of distances between the prefixes: two back for the swaps.
    std::vector<int32_t> before(b.size() + 1), last(b.size() + 1), row(b.size() + 1);
    // From an empty prefix of a, the first j letters of b take j additions.
    for (std::size_t j = 0; j <= b.size(); ++j) last[j] = static_cast<int32_t>(j);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        row[0] = static_cast<int32_t>(i);
        for (std::size_t j = 1; j <= b.size(); ++j) {
            int32_t change = foldLetter(a[i - 1]) == foldLetter(b[j - 1]) ? 0 : 1;
            // In order: drop a letter of a, add a letter of b, or keep or replace the letter at no
            // cost or one.
            row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + change});
            // The tests of i and j guard the reads two places back, and keep before from being
            // used until it holds a real row. For "sni" and "sin" at i = j = 3, before[1] is 0, so
            // the swap costs 1 where two replacements would cost 2.
            bool swapped = i > 1 && j > 1 && foldLetter(a[i - 1]) == foldLetter(b[j - 2]) &&
                           foldLetter(a[i - 2]) == foldLetter(b[j - 1]);
            if (swapped) row[j] = std::min(row[j], before[j - 2] + 1);
        }
        // The rows rotate without copying: before takes last, last takes row, and row gets the
        // oldest storage, whose old values the next pass overwrites completely.
        before.swap(last);
        last.swap(row);
    }
    // The rotation has moved the finished row into last. With an empty a the loop never ran, and
    // this is the length of b.
    return last[b.size()];
}

// Checks the fixed text on both sides of the "%s" and returns what lies between: the format "no
// '%s' here" and the message "no 'ab' here" give ab. The result is a view into message and lives
// no longer than its text.
std::string_view pieceOf(const char* format, std::string_view message) {
    const char* mark = std::strstr(format, "%s");
    if (mark == nullptr) return {};
    std::string_view prefix(format, static_cast<std::size_t>(mark - format));
    std::string_view suffix(mark + 2);
    // Keeps the subtractions below from wrapping, and the prefix and suffix from sharing letters:
    // with the format "a%sa", the message "a" would otherwise match both ends.
    if (message.size() < prefix.size() + suffix.size()) return {};
    if (message.substr(0, prefix.size()) != prefix) return {};
    if (message.substr(message.size() - suffix.size()) != suffix) return {};
    return message.substr(prefix.size(), message.size() - prefix.size() - suffix.size());
}

// The table is asked before the registry because the nearest name can mislead: "asin" is one edit
// from "sin", yet its row answers with arcsin. Kinds other than the two below get a hint from the
// table or none.
std::string hintFor(int32_t kind, std::string_view piece, const Registry& registry) {
    if (const ForeignSpelling* row = foreignSpelling(kind, piece)) return row->hint;
    if (kind == TVX_MSG_UNKNOWN_FUNCTION) return nearFunctions(piece, registry);
    if (kind == TVX_MSG_UNDECLARED_NAME) return nearInputs(piece, registry);
    return {};
}

}  // namespace tarvenix
