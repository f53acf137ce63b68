// Listing: the text of a compiled slot's pseudocode, measured first and then written.
#include "compiler/listing.h"

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvenix {

namespace {

// "R<number>" as %d would give it.
std::string_view registerName(const ExprSlot& slot, const Datum* reg, char (&digits)[16]) {
    digits[0] = 'R';
    std::to_chars_result end =
        std::to_chars(digits + 1, digits + sizeof digits, numberOf(slot, reg));
    return std::string_view(digits, static_cast<std::size_t>(end.ptr - digits));
}

// The operand text of each register, " R<number>" and, for a constant, "=<text>" of a copy (so
// the register itself is not converted): made once however often the pseudocode names it.
class OperandTexts {
  public:
    explicit OperandTexts(const ExprSlot& slot)
        : slot_(slot), texts_(static_cast<std::size_t>(slot.registerCount)) {}

    std::string_view of(const Datum* reg) {
        std::string& text = texts_[static_cast<std::size_t>(numberOf(slot_, reg))];
        if (text.empty()) {
            char digits[16];
            std::string_view name = registerName(slot_, reg, digits);
            text.push_back(' ');
            text.append(name.data(), name.size());
            if (reg->constant()) {
                Datum copy(*reg);
                const char* value = copy.asText();
                text.push_back('=');
                text.append(value != nullptr ? value : "");
            }
        }
        return text;
    }

  private:
    const ExprSlot& slot_;
    std::vector<std::string> texts_;
};

// Hands the listing to put piece by piece: one line "R<result> := <name> ( <arguments> )" per
// call node, then "RET <register>". Run twice, to measure the text and then to write it.
template <typename Put>
void walkListing(const ExprSlot& slot, const Registry& registry, OperandTexts& operands,
                 Put&& put) {
    const CodeWord* node = slot.pseudocode;
    char digits[16];
    for (; node[0].callback != nullptr; node = node[1].next) {
        const CodeWord* v = node + 2;
        put(registerName(slot, v[0].reg, digits));
        put(" := ");
        if (const char* name = registry.nameOfCallback(node[0].callback)) {
            put(name);
            put(" (");
        }
        for (int i = 1; v[i].reg != nullptr; ++i) {
            if (i > 1) put(",");
            put(operands.of(v[i].reg));
        }
        put(" )\n");
    }
    put("RET");
    put(operands.of(node[2].reg));
    put("\n");
}

}  // namespace

// The text is measured first and the buffer grows once to hold it: growing piece by piece
// would copy a long listing over and over.
const char* listing(const ExprSlot& slot, TextBuffer& buffer, const Registry& registry) {
    buffer.reset();
    if (!slot.compiled()) return buffer.text();
    OperandTexts operands(slot);
    int64_t size = 0;
    walkListing(slot, registry, operands,
                [&size](std::string_view piece) { size += static_cast<int64_t>(piece.size()); });
    buffer.reserve(size);
    walkListing(slot, registry, operands,
                [&buffer](std::string_view piece) { buffer.appendText(piece); });
    return buffer.text();
}

}  // namespace tarvenix
