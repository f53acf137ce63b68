// Hints: what the piece a compile message names may have meant, for the person who wrote it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "compiler/registry.h"

namespace tarvenix {

// The hint for a compile message of the kind (a TVX_MSG_ kind) that names piece: the language's
// own spelling where the piece is what another library or language writes, else, for an unknown
// function or an undeclared name, the nearest names by spelling among those the formula could
// have meant. Empty when there is none.
std::string hintFor(int32_t kind, std::string_view piece, const Registry& registry);

// The piece of a message made from format (a message table row with one "%s"): the text that
// stands for the "%s"; empty when the message was not made from the format.
std::string_view pieceOf(const char* format, std::string_view message);

// The edit distance of two names with letter case of a-z ignored, counting a swap of two
// neighbouring letters as one edit.
int32_t spellingDistance(std::string_view a, std::string_view b);

}  // namespace tarvenix
