// Tarvenix for C++ hosts: a header-only layer over the C interface, adding no behaviour of its own.
#ifndef TARVENIX_HPP
#define TARVENIX_HPP

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "tarvenix.h"

namespace tarvenix {

// A failed call: the export's code and, for -5 and -6, the library's last message.
class Error : public std::runtime_error {
public:
    Error(int32_t code, const std::string& message)
        : std::runtime_error(message.empty() ? "Tarvenix error " + std::to_string(code) : message),
          code_(code) {}
    int32_t code() const { return code_; }

private:
    int32_t code_;
};

// The outcome of a call that does not throw: the code, the value stored, and the last message
// (empty when the library has none, e.g. for a plain empty result).
template <typename T>
struct Result {
    int32_t code = FC_OK;
    T value{};
    std::string message;

    bool ok() const { return code == FC_OK; }
    explicit operator bool() const { return ok(); }
};

inline std::string lastMessage() {
    const char* message = nullptr;
    return FC_GetLastMessage(&message) == FC_OK ? std::string(message) : std::string();
}

// Starts the engine for its lifetime: nested guards share the one engine.
class EngineGuard {
public:
    EngineGuard() {
        if (FC_Start() < 0) throw Error(FC_NO_ENGINE, "Tarvenix engine could not be started");
    }
    ~EngineGuard() { FC_Finish(); }
    EngineGuard(const EngineGuard&) = delete;
    EngineGuard& operator=(const EngineGuard&) = delete;
};

// One compiled formula in its own expression slot. The engine must be running (EngineGuard).
class Expression {
public:
    // Compiles into the first free slot; throws Error with the compile message on failure.
    explicit Expression(std::string_view source) : Expression(FC_GetFreeExprID(), source) {}
    // Compiles into slot id, replacing what it held.
    Expression(int32_t id, std::string_view source) : id_(id) { compile(source); }
    Expression(const Expression&) = delete;
    Expression& operator=(const Expression&) = delete;
    Expression(Expression&& other) noexcept
        : id_(std::exchange(other.id_, -1)), texts_(std::move(other.texts_)) {}

    int32_t id() const { return id_; }

    // Compiles a new source into this slot; variables start empty again.
    void compile(std::string_view source) {
        std::string text(source);
        int32_t code = FC_Compile(id_, text.c_str());
        if (code != FC_OK) throw Error(code, code == FC_COMPILE_FAILED ? lastMessage() : "");
        texts_.clear();
    }

    std::string source() const { return textOf(FC_GetSource(id_, &scratch_)); }
    std::string listing() const { return textOf(FC_GetPseudocodeListing(id_, &scratch_)); }

    int32_t variableCount() const { return check(FC_GetTableSize(id_)); }
    std::optional<int32_t> findVariable(std::string_view name) const {
        int32_t var = FC_GetVarID(id_, std::string(name).c_str());
        if (var == FC_UNKNOWN_VAR) return std::nullopt;
        return check(var);
    }
    std::string variableName(int32_t var) const { return textOf(FC_GetVarName(id_, var, &scratch_)); }

    void set(int32_t var, double value) { check(FC_SetVarNumber(id_, var, value)); }
    void set(int32_t var, int32_t value) { check(FC_SetVarInteger(id_, var, value)); }
    // The text is copied into this object, which keeps it for the library as long as needed.
    void set(int32_t var, std::string value) {
        std::string& kept = texts_[var] = std::move(value);
        check(FC_SetVarString(id_, var, kept.c_str()));
    }
    template <typename T>
    void set(std::string_view name, T&& value) {
        set(variableId(name), std::forward<T>(value));
    }
    void set(std::string_view name, const char* value) { set(variableId(name), std::string(value)); }
    void set(int32_t var, const char* value) { set(var, std::string(value)); }

    // Calculations that report an empty or error result as a Result.
    Result<double> tryNumber() const {
        Result<double> r;
        r.code = FC_CalcNumber(id_, &r.value);
        return withMessage(r);
    }
    Result<int32_t> tryInteger() const {
        Result<int32_t> r;
        r.code = FC_CalcInteger(id_, &r.value);
        return withMessage(r);
    }
    Result<std::string> tryText() const {
        Result<std::string> r;
        const char* text = nullptr;
        r.code = FC_CalcString(id_, &text);
        if (r.code == FC_OK || r.code == FC_RESULT_EMPTY) r.value = text;
        return withMessage(r);
    }

    // Calculations that throw Error for an empty or error result.
    double number() const { return valueOf(tryNumber()); }
    int32_t integer() const { return valueOf(tryInteger()); }
    std::string text() const { return valueOf(tryText()); }

private:
    static int32_t check(int32_t code) {
        if (code < 0) throw Error(code, "");
        return code;
    }
    std::string textOf(int32_t code) const {
        check(code);
        return scratch_;
    }
    int32_t variableId(std::string_view name) const {
        std::optional<int32_t> var = findVariable(name);
        if (!var) throw Error(FC_UNKNOWN_VAR, "Unknown variable '" + std::string(name) + "'");
        return *var;
    }
    template <typename T>
    static Result<T> withMessage(Result<T> r) {
        check(r.code == FC_RESULT_EMPTY ? FC_OK : r.code);
        if (r.code != FC_OK) r.message = lastMessage();
        return r;
    }
    template <typename T>
    static T valueOf(Result<T> r) {
        if (!r.ok()) throw Error(r.code, r.message.empty() ? "Empty result" : r.message);
        return r.value;
    }

    int32_t id_;
    std::map<int32_t, std::string> texts_;  // texts lent to the library through set
    mutable const char* scratch_ = nullptr;
};

}  // namespace tarvenix

#endif  // TARVENIX_HPP
