// Compile driver: tokenizes, parses and generates one formula into a slot, turning every failure
// into the last message.
#include "compiler/compile_driver.h"

#include "compiler/compile_error.h"
#include "compiler/parser.h"
#include "compiler/symbol_table.h"
#include "compiler/tokenizer.h"

namespace tarvenix {

namespace {

const char kUnclassified[] = "Unclassified error in expression";

// Tokenizes first: until that succeeds the slot keeps its source and compiled form. From then on
// the slot is cleared and holds the new source, whatever the parse does.
void compileInto(ExprSlot& slot, const char* source, const Registry& registry, bool& cleared) {
    TokenList tokens(kTokenChunk);
    ParserContext context;
    context.tokens = &tokens;
    context.source = source;
    tokenize(tokens, source, registry);
    String newSource;
    newSource.copyFrom(source, -1);
    slot.clearCompiled();
    cleared = true;
    slot.source = newSource;
    parseAndGenerate(context, slot, registry);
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

}  // namespace

const char* compileFormula(ExprSlot& slot, const char* source, const Registry& registry,
                           String& lastMessage) {
    if (source == nullptr) source = "";
    bool cleared = false;
    try {
        compileInto(slot, source, registry, cleared);
        lastMessage.release();
        return lastMessage.text();
    } catch (const CError& error) {
        lastMessage = error.message();
    } catch (...) {
        setUnclassified(lastMessage);
    }
    // A generation that failed halfway must not leave registers or variable records behind.
    if (cleared) {
        slot.clearCompiled();
    } else {
        keepOnlyOwnTexts(slot);
    }
    return lastMessage.isNull() ? kUnclassified : lastMessage.text();
}

}  // namespace tarvenix
