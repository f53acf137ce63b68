// Compile driver: tokenizes, parses and generates one formula into a slot, turning every failure
// into the last message.
#pragma once

#include "compiler/parser.h"
#include "compiler/registry.h"
#include "compiler/symbol_table.h"
#include "compiler/tokenizer.h"
#include "execution/compiled_expression.h"
#include "values/shared_string.h"

namespace tarvenix {

// What one compile needs besides the slot, kept by the registry from one compile to the next so
// that a short formula allocates only what the slot keeps. Between compiles it holds storage
// only: no token, symbol or node, and none of the types the memory report counts.
struct CompileWorkspace {
    TokenList tokens;
    ParserContext context;
    ParserStorage signs;  // the sign index, the parse stack and the template levels

    // Storage that the compile just over used less than an eighth of goes, once it is larger
    // than a formula of a few thousand tokens needs: a long formula compiled again reuses it,
    // and one long formula does not hold its memory for the engine's life.
    void trim();
};

// Where the piece that a compile message names lies in the formula, in bytes; the whole formula
// for a message that names none; and the message's kind. Meaningful only when the compile failed.
struct MessagePlace {
    int32_t offset = 0;
    int32_t length = 0;
    int32_t kind = 0;  // a TVX_MSG_ kind of the message table
};

// A syntax error in a token leaves the slot as it was; any later failure leaves it cleared with
// the new source. What is thrown and is no CError (out of memory) gives "Unclassified error in
// expression", with the slot as it was when it came from the tokenizer. Returns the text of the
// last message: empty when the formula compiled, never empty when it did not. A failure stores
// its place when place is not null.
const char* compileFormula(ExprSlot& slot, const char* source, const Registry& registry,
                           String& lastMessage, MessagePlace* place = nullptr);

}  // namespace tarvenix
