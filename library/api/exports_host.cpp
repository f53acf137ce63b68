// Exports of the engine interface for hosts that add to the language: host functions, constants,
// declared names, and the accessors of the values a host function sees.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

#include "api/engine.h"
#include "api/host_functions.h"
#include "api/own_engine.h"
#include "compiler/tokenizer.h"

using namespace tarvenix;

namespace {

// How a name given to define reads: one plain name; one of the words that are signs of the
// operator groups ("and", "or", "not"), which the language has taken as a built-in's name is;
// or neither (also longer than the registry's names).
enum class NameShape { Plain, GroupWord, Other };

bool isWord(std::string_view name) {
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_';
    });
}

NameShape shapeOf(const Engine& e, const char* name) {
    if (name == nullptr || name[0] == '\0') return NameShape::Other;
    std::size_t length = std::string_view(name).size();
    if (length > static_cast<std::size_t>(Registry::kMaxNameLength)) return NameShape::Other;
    try {
        TokenList tokens;
        tokenize(tokens, name, e.registry);
        if (tokens.count() != 1) return NameShape::Other;
        const Token& only = tokens.at(0);
        if (only.start != 0 || static_cast<std::size_t>(only.end) != length)
            return NameShape::Other;
        if (only.kind == kNameToken) return NameShape::Plain;
        if (only.kind == kSignToken && isWord(name)) return NameShape::GroupWord;
        return NameShape::Other;
    } catch (...) {
        return NameShape::Other;  // a syntax error, or no memory for the look
    }
}

// The code of a name that cannot be defined, or TVX_OK for a plain name that no built-in
// function, operator group or constant has.
int32_t codeOfName(const Engine& e, const char* name) {
    switch (shapeOf(e, name)) {
        case NameShape::Plain:
            return e.registry.nameTaken(name) ? TVX_NAME_TAKEN : TVX_OK;
        case NameShape::GroupWord:
            return TVX_NAME_TAKEN;
        case NameShape::Other:
            return TVX_BAD_DEFINITION;
    }
    return TVX_BAD_DEFINITION;
}

// The record of the host function named name, or null: a host function's callee is its record.
HostCall* hostCallNamed(const Engine& e, const char* name) {
    Builtin callee = e.registry.findFunction(name);
    if (callee == nullptr || e.registry.hostFunction(callee) == nullptr) return nullptr;
    return const_cast<HostCall*>(static_cast<const HostCall*>(callee));
}

int32_t defineFunction(Engine& e, const char* name, int32_t minArgs, int32_t maxArgs,
                       TVX_Function f, void* user) {
    bool range = minArgs >= 0 && (maxArgs == -1 || maxArgs >= minArgs);
    if (f == nullptr || !range) return TVX_BAD_DEFINITION;
    if (int32_t code = codeOfName(e, name); code != TVX_OK) return code;
    HostCall* call = hostCallNamed(e, name);
    std::unique_ptr<HostCall> made;
    try {
        if (call == nullptr) {
            e.hostCalls.reserve(e.hostCalls.size() + 1);
            made = std::make_unique<HostCall>(e);
            call = made.get();
        }
        e.registry.defineHostFunction(name, {call, minArgs, maxArgs});
    } catch (...) {
        return TVX_BAD_DEFINITION;  // no memory: nothing was entered
    }
    if (made != nullptr) e.hostCalls.push_back(std::move(made));
    call->function = f;
    call->user = user;
    call->minArgs = minArgs;
    call->maxArgs = maxArgs;
    return TVX_OK;
}

int32_t defineConstant(Engine& e, const char* name, const Datum& value) {
    if (int32_t code = codeOfName(e, name); code != TVX_OK) return code;
    if (hostCallNamed(e, name) != nullptr) return TVX_NAME_TAKEN;
    try {
        e.registry.defineConstant(name, value);
    } catch (...) {
        return TVX_BAD_DEFINITION;
    }
    return TVX_OK;
}

// The engine's counts while an accessor makes or frees a text of its value.
class ValueScope {
  public:
    // callHost switches counting to the process while the host function runs; this switches it
    // back to the value's engine.
    explicit ValueScope(const TVX_Value& value) : counts_(value.engine->counts) {}

  private:
    CountsScope counts_;
};

bool settable(const TVX_Value* value) {
    return value != nullptr && value->result;
}

}  // namespace

extern "C" {

TVX_API int32_t FC_CALL TVX_DefineFunction(TVX_Engine* e, const char* name, int32_t minArgs,
                                           int32_t maxArgs, TVX_Function f, void* user) {
    return onOwnEngine(
        e, [=](Engine& own) { return defineFunction(own, name, minArgs, maxArgs, f, user); });
}

TVX_API int32_t FC_CALL TVX_DefineConstantNumber(TVX_Engine* e, const char* name, double value) {
    return onOwnEngine(e, [=](Engine& own) {
        Datum constant;
        constant.setReal(value);
        return defineConstant(own, name, constant);
    });
}

TVX_API int32_t FC_CALL TVX_DefineConstantText(TVX_Engine* e, const char* name, const char* value) {
    return onOwnEngine(e, [=](Engine& own) {
        const char* text = value != nullptr ? value : "";
        // Asked first, so that a refused text defines nothing.
        if (textRefusal(static_cast<int64_t>(std::strlen(text))) != nullptr) return TVX_NO_MEMORY;
        Datum constant;
        constant.setText(text);
        return defineConstant(own, name, constant);
    });
}

TVX_API int32_t FC_CALL TVX_SetDeclaredNamesOnly(TVX_Engine* e, int32_t only) {
    return onOwnEngine(e, [only](Engine& own) {
        own.registry.setDeclaredNamesOnly(only != 0);
        return TVX_OK;
    });
}

TVX_API int32_t FC_CALL TVX_DeclareVariable(TVX_Engine* e, const char* name) {
    return onOwnEngine(e, [name](Engine& own) {
        if (shapeOf(own, name) != NameShape::Plain) return TVX_BAD_DEFINITION;
        try {
            own.registry.declareVariable(name);
        } catch (...) {
            return TVX_BAD_DEFINITION;
        }
        return TVX_OK;
    });
}

TVX_API int32_t FC_CALL TVX_ValueKind(const TVX_Value* value) {
    if (value == nullptr) return TVX_KIND_EMPTY;
    const Datum& d = *value->datum;
    switch (d.type()) {
        case Empty:
            return d.isError() ? TVX_KIND_ERROR : TVX_KIND_EMPTY;
        case Logical:
        case Integer:
        case OperatorCode:
            return TVX_KIND_INTEGER;
        case Real:
            return TVX_KIND_REAL;
        case Date:
        case Time:
        case DateTime:
            return TVX_KIND_MOMENT;
        case Text:
            return TVX_KIND_TEXT;
    }
    return TVX_KIND_EMPTY;
}

TVX_API double FC_CALL TVX_ValueReal(const TVX_Value* value) {
    // Only the outer pointer is tested, because callHost sets datum in every value it hands out.
    return value != nullptr ? value->datum->asReal() : 0.0;
}

TVX_API int32_t FC_CALL TVX_ValueInteger(const TVX_Value* value) {
    return value != nullptr ? value->datum->asInteger() : 0;
}

TVX_API int32_t FC_CALL TVX_ValueSeconds(const TVX_Value* value) {
    return value != nullptr ? value->datum->asTime() : -1;
}

TVX_API const char* FC_CALL TVX_ValueText(const TVX_Value* value) {
    if (value == nullptr) return kNoText;
    const Datum& d = *value->datum;
    // A text is handed out in place, without a copy, so the pointer is good only while the
    // register keeps that text.
    if (d.type() == Text) return d.textPointer() != nullptr ? d.textPointer() : kNoText;
    if (d.isEmpty()) return d.isError() ? d.message() : kNoText;
    TVX_Value& kept = const_cast<TVX_Value&>(*value);  // the text lives with the call's value
    try {
        ValueScope scope(kept);
        // Converting a copy leaves the argument's register as it was. The copy is declared after
        // scope and so is freed first, while the engine's counts still apply.
        Datum copy(d);
        kept.text.set(copy.asText());
    } catch (...) {
        return kNoText;
    }
    return kept.text.isNull() ? kNoText : kept.text.text();
}

TVX_API void FC_CALL TVX_SetReal(TVX_Value* result, double value) {
    if (!settable(result)) return;
    // The result may hold a text from an earlier setter, so even storing a number can free memory
    // that the engine has counted.
    ValueScope scope(*result);
    result->datum->setReal(value);
}

TVX_API void FC_CALL TVX_SetInteger(TVX_Value* result, int32_t value) {
    if (!settable(result)) return;
    ValueScope scope(*result);
    result->datum->setInteger(value);
}

TVX_API void FC_CALL TVX_SetText(TVX_Value* result, const char* text) {
    if (!settable(result)) return;
    ValueScope scope(*result);
    try {
        // The text is copied, so the host may reuse its buffer once this returns.
        result->datum->setTextCopy(text != nullptr ? text : "");
    } catch (...) {
        result->datum->setError(kHostFailed);  // no memory for the copy
    }
}

TVX_API void FC_CALL TVX_SetMoment(TVX_Value* result, int32_t seconds) {
    if (!settable(result)) return;
    ValueScope scope(*result);
    result->datum->setDateTime(seconds);
}

TVX_API void FC_CALL TVX_SetEmpty(TVX_Value* result) {
    if (!settable(result)) return;
    ValueScope scope(*result);
    // A null message makes this the plain empty value, not an error.
    result->datum->setError(nullptr);
}

TVX_API void FC_CALL TVX_SetError(TVX_Value* result, const char* message) {
    if (!settable(result)) return;
    ValueScope scope(*result);
    const char* kept = kHostFailed;
    try {
        // The error value keeps a pointer, so the message must outlive the call. A null or empty
        // message, or a new one past the bound, comes back as kHostFailed.
        kept = result->engine->hostMessages.keep(message);
    } catch (...) {
        kept = kHostFailed;
    }
    result->datum->setError(kept);
}

}  // extern "C"
