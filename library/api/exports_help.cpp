// Exports of the engine interface that help a host explain: the library's version, the kind of
// the last message and a hint for it, and the listing of the built-ins.
#include <cstdint>
#include <string_view>

#include "api/engine.h"
#include "api/own_engine.h"
#include "builtins/builtin_table.h"
#include "compiler/hints.h"
#include "compiler/registry.h"
#include "tarvenix_engine.h"
#include "values/messages.h"

using namespace tarvenix;

namespace {

template <typename T>
void store(T* output, T value) {
    if (output != nullptr) *output = value;
}

int32_t messageKind(const Engine& e) {
    return e.lastMessage.isNull() ? TVX_MSG_NONE : e.messageKind;
}

// The hint for the last message, made once after the compile that gave it; without memory for
// it there is none.
const char* hintOf(Engine& e) {
    int32_t kind = messageKind(e);
    if (!e.messagePlaced || !isCompileKind(kind)) return kNoText;
    if (!e.hintMade) {
        e.hintMade = true;
        try {
            const MessageRow* row = messageRow(kind);
            std::string_view piece = pieceOf(row->text, e.lastMessage.text());
            e.hint = hintFor(kind, piece, e.registry);
        } catch (...) {
            e.hint.clear();
        }
    }
    return e.hint.c_str();
}

// Entry index of the built-in functions, then of the built-in constants. The engine's function
// table begins with the built-in table's functions, in its order, and holds their names apart.
int32_t getBuiltin(const Engine& e, int32_t index, int32_t* kind, const char** name,
                   const char** arguments, const char** summary) {
    if (index < 0) return TVX_BAD_ARGUMENT;
    if (index < kBuiltinFunctionCount) {
        const BuiltinFunction& f = kBuiltinFunctions[index];
        store(kind, int32_t{TVX_BUILTIN_FUNCTION});
        store(name, e.registry.functions.at(index).name.text());
        store(arguments, f.arguments);
        store(summary, f.summary);
        return TVX_OK;
    }
    index -= kBuiltinFunctionCount;
    if (index >= kBuiltinConstantCount) return TVX_NOT_AN_ERROR;
    const ConstantDefinition& c = kBuiltinConstants[index];
    store(kind, int32_t{TVX_BUILTIN_CONSTANT});
    store(name, c.name);
    store(arguments, kNoText);
    store(summary, c.summary);
    return TVX_OK;
}

}  // namespace

extern "C" {

TVX_API int32_t FC_CALL TVX_GetMessageKind(TVX_Engine* e) {
    return onOwnEngine(e, [](Engine& own) { return messageKind(own); });
}

TVX_API int32_t FC_CALL TVX_GetErrorHint(TVX_Engine* e, const char** hint) {
    return onOwnEngine(e, [hint](Engine& own) {
        store(hint, hintOf(own));
        return TVX_OK;
    });
}

TVX_API const char* FC_CALL TVX_GetVersion(int32_t* major, int32_t* minor, int32_t* patch) {
    store(major, int32_t{TARVENIX_VERSION_MAJOR});
    store(minor, int32_t{TARVENIX_VERSION_MINOR});
    store(patch, int32_t{TARVENIX_VERSION_PATCH});
    return TARVENIX_VERSION;
}

TVX_API int32_t FC_CALL TVX_GetBuiltin(TVX_Engine* e, int32_t index, int32_t* kind,
                                       const char** name, const char** arguments,
                                       const char** summary) {
    return onOwnEngine(
        e, [=](Engine& own) { return getBuiltin(own, index, kind, name, arguments, summary); });
}

}  // extern "C"
