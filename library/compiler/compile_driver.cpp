// Compile driver: tokenizes, parses and generates one formula into a slot, turning every failure
// into the last message.
#include "compiler/compile_driver.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "compiler/compile_error.h"
#include "values/messages.h"

namespace tarvenix {

namespace {

// The tokens kept between compiles: a formula of a few thousand characters reuses its storage,
// and so does a longer one compiled again; storage of which a compile used less than one part in
// kIdleShare goes, so that one long formula does not hold it for every shorter one after.
constexpr std::size_t kKeptTokens = 4096;
constexpr std::size_t kIdleShare = 8;
constexpr std::size_t kKeptTemplateTexts = 16;

// Empties the workspace however the compile ends.
class TrimScope {
  public:
    explicit TrimScope(CompileWorkspace& workspace) : workspace_(workspace) {}
    ~TrimScope() { workspace_.trim(); }
    TrimScope(const TrimScope&) = delete;
    TrimScope& operator=(const TrimScope&) = delete;

  private:
    CompileWorkspace& workspace_;
};

// A slot compiled again with the same text keeps the copy it has: an unchanged text is neither
// shared nor copied. Otherwise the slot's old copy goes to previous.
void takeSource(ExprSlot& slot, const char* source, String& previous) {
    if (std::strcmp(slot.source.text(), source) == 0) return;
    String newSource;
    newSource.copyFrom(source, -1);
    previous.swap(slot.source);
    slot.source.swap(newSource);
}

// Tokenizes first: until that succeeds the slot keeps its source and compiled form. From then on
// the slot holds the new source, and its compiled form goes whatever the parse does: generation
// clears it first, and a failure before clears it in compileFormula. Nothing reads the slot in
// between, so its old records stay until generation reuses their storage.
void compileInto(ExprSlot& slot, const char* source, const Registry& registry, bool& cleared) {
    CompileWorkspace& workspace = registry.workspace();
    TrimScope trim(workspace);
    ParserContext& context = workspace.context;
    context.tokens = &workspace.tokens;
    context.source = source;
    context.templatePiece = {};
    tokenize(workspace.tokens, source, registry);
    // The host may pass a pointer into the slot's own source, so the old copy lives until the
    // parse is over.
    String previous;
    takeSource(slot, source, previous);
    cleared = true;
    parseAndGenerate(context, slot, registry, workspace.signs);
}

// The empty text, with which a host gives a slot back, holds no token, and its parse fails at
// once: the failure is that parse's, found without the parse and given without a throw, which
// would cost many times a compile. The slot takes the source and is cleared, as after the parse.
CError emptyTextError(ExprSlot& slot, const char* source, const Registry& registry, bool& cleared) {
    registry.workspace().context.templatePiece = {};
    String previous;
    takeSource(slot, source, previous);
    cleared = true;
    return CError(kNotExpression, String());  // the empty range is named by no token's text
}

// Without memory even this message cannot be stored; the last message is then left empty and
// compileFormula still answers with the static text, so the caller sees the failure.
void setUnclassified(String& lastMessage) {
    try {
        lastMessage.set(kUnclassified);
    } catch (...) {
        lastMessage.release();
    }
}

// A syntax error keeps the compiled form, but the host may free the texts it lent to the slot's
// variables once it has compiled the slot again: the registers take copies of them. Without
// memory for the copies the slot is cleared instead, so that nothing refers to those texts.
void keepOnlyOwnTexts(ExprSlot& slot) {
    try {
        for (int32_t r = 0; slot.registers != nullptr && r < slot.registerCount; ++r) {
            Datum& reg = slot.registers[r];
            if (reg.type() == Text && !reg.owned() && !reg.constant()) reg.assignDeep(reg);
        }
    } catch (...) {
        slot.clearCompiled();
    }
}

// The place of piece in source, when it lies there.
bool placeIn(const char* source, std::size_t length, const SourcePiece& piece,
             MessagePlace& place) {
    auto at = reinterpret_cast<std::uintptr_t>(piece.begin);
    auto from = reinterpret_cast<std::uintptr_t>(source);
    if (piece.begin == nullptr || at < from || at > from + length) return false;
    place.offset = static_cast<int32_t>(at - from);
    place.length = std::min(piece.length, static_cast<int32_t>(from + length - at));
    return true;
}

// The piece a message names: in the formula, or in a template expression's copy, which stands
// for the template; else the whole formula.
MessagePlace placeOf(const char* source, const CError* error, const SourcePiece& templatePiece) {
    std::size_t length = std::strlen(source);
    MessagePlace place{0, static_cast<int32_t>(length)};
    if (error == nullptr || error->piece().begin == nullptr) return place;
    if (!placeIn(source, length, error->piece(), place))
        placeIn(source, length, templatePiece, place);
    return place;
}

// The message of a compile error, and its place and kind when asked for.
void noteError(const CError& error, const char* source, const Registry& registry,
               String& lastMessage, MessagePlace* place) {
    lastMessage = error.message();
    if (place != nullptr) {
        *place = placeOf(source, &error, registry.workspace().context.templatePiece);
        place->kind = kindOfMessage(error.format());
    }
}

}  // namespace

void CompileWorkspace::trim() {
    std::size_t used = static_cast<std::size_t>(tokens.count());
    std::size_t kept = std::max(kKeptTokens, kIdleShare * used);
    tokens.clear();
    tokens.trim(kept);
    context.tokens = nullptr;
    context.source = nullptr;
    // The index takes two bytes, four words and a mask per token.
    if (signs.words.capacity() > 4 * kept + 2) {
        std::vector<int8_t>().swap(signs.bytes);
        std::vector<int32_t>().swap(signs.words);
        std::vector<uint64_t>().swap(signs.groups);
    }
    // The parse stack holds at most a frame per token; the template texts are as few as the
    // levels of templates within templates.
    if (signs.frames.capacity() > kept) std::vector<ParseFrame>().swap(signs.frames);
    if (signs.templateTexts.capacity() > kKeptTemplateTexts) {
        std::vector<String>().swap(signs.templateTexts);
    }
}

const char* compileFormula(ExprSlot& slot, const char* source, const Registry& registry,
                           String& lastMessage, MessagePlace* place) {
    if (source == nullptr) source = "";
    bool cleared = false;
    std::optional<CError> empty;
    try {
        if (source[0] == '\0') {
            empty.emplace(emptyTextError(slot, source, registry, cleared));
        } else {
            compileInto(slot, source, registry, cleared);
            lastMessage.release();
            return lastMessage.text();
        }
    } catch (const CError& error) {
        noteError(error, source, registry, lastMessage, place);
    } catch (...) {
        setUnclassified(lastMessage);
        if (place != nullptr) {
            *place = placeOf(source, nullptr, {});
            place->kind = TVX_MSG_UNCLASSIFIED;
        }
    }
    if (empty) noteError(*empty, source, registry, lastMessage, place);
    // A generation that failed halfway must not leave registers or variable records behind.
    if (cleared) {
        slot.clearCompiled();
    } else {
        keepOnlyOwnTexts(slot);
    }
    return lastMessage.isNull() ? kUnclassified : lastMessage.text();
}

}  // namespace tarvenix
