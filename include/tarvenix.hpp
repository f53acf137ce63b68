// Tarvenix for C++ hosts: a header-only layer over the C interface, in which each Expression
// owns its slot. It needs C++17 or later; the CMake target Tarvenix::tarvenix asks for it.
#ifndef TARVENIX_HPP
#define TARVENIX_HPP

#if (!defined(_MSVC_LANG) && __cplusplus < 201703L) || (defined(_MSVC_LANG) && _MSVC_LANG < 201703L)
#error "tarvenix.hpp needs C++17 or later (for example -std=c++17)"
#endif

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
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

namespace detail {

// The integer types that set takes as 32-bit integers; the character types are texts' letters,
// not numbers, and are refused.
template <typename T>
constexpr bool isCharacter = std::is_same_v<T, char> || std::is_same_v<T, wchar_t> ||
#if defined(__cpp_char8_t)
                             std::is_same_v<T, char8_t> ||
#endif
                             std::is_same_v<T, char16_t> || std::is_same_v<T, char32_t>;
template <typename T>
constexpr bool isInteger = std::is_integral_v<T> && !isCharacter<T>;

// The value as the 32-bit integer that FC_SetVarInteger takes; throws std::out_of_range when it
// does not fit, rather than setting some other number.
template <typename T>
int32_t toInt32(T value) {
    bool fits = true;
    if constexpr (std::is_same_v<T, bool>) {
        return value ? 1 : 0;
    } else if constexpr (std::is_signed_v<T>) {
        fits = value >= std::numeric_limits<int32_t>::min() &&
               value <= std::numeric_limits<int32_t>::max();
    } else {
        fits = value <= static_cast<std::make_unsigned_t<int32_t>>(
                            std::numeric_limits<int32_t>::max());
    }
    if (!fits) {
        throw std::out_of_range("Tarvenix variable integer out of range: " +
                                std::to_string(value) + " does not fit 32 bits");
    }
    return static_cast<int32_t>(value);
}

}  // namespace detail

// One compiled formula in its own expression slot, which it gives back when it goes: the slot is
// emptied (by compiling the empty text, which also replaces the last message) and
// FC_GetFreeExprID offers it again. The engine must be running (EngineGuard) while the object
// lives and when it goes.
class Expression {
public:
    // Compiles into the first free slot; throws Error with the compile message on failure.
    explicit Expression(std::string_view source) : Expression(FC_GetFreeExprID(), source) {}
    // Compiles into slot id, replacing what it held; the object then owns that slot.
    Expression(int32_t id, std::string_view source) : id_(id) { compile(source); }
    Expression(const Expression&) = delete;
    Expression& operator=(const Expression&) = delete;
    Expression(Expression&& other) noexcept
        : id_(std::exchange(other.id_, -1)), texts_(std::move(other.texts_)) {}
    // Gives this object's slot back and takes over the other's.
    Expression& operator=(Expression&& other) noexcept {
        if (this != &other) {
            release();
            id_ = std::exchange(other.id_, -1);
            texts_ = std::move(other.texts_);
        }
        return *this;
    }
    ~Expression() { release(); }

    int32_t id() const { return id_; }

    // Compiles a new source into this slot; variables start empty again.
    void compile(std::string_view source) {
        std::string text(source);
        int32_t code = FC_Compile(id_, text.c_str());
        if (code != FC_OK) throw Error(code, code == FC_COMPILE_FAILED ? lastMessage() : "");
        texts_.clear();
    }

    std::string source() const { return scratchText(FC_GetSource(id_, &scratch_)); }
    std::string listing() const { return scratchText(FC_GetPseudocodeListing(id_, &scratch_)); }

    int32_t variableCount() const { return check(FC_GetTableSize(id_)); }
    std::optional<int32_t> findVariable(std::string_view name) const {
        int32_t var = FC_GetVarID(id_, std::string(name).c_str());
        if (var == FC_UNKNOWN_VAR) return std::nullopt;
        return check(var);
    }
    std::string variableName(int32_t var) const {
        return scratchText(FC_GetVarName(id_, var, &scratch_));
    }

    // Any floating type, as a 64-bit real.
    template <typename T, std::enable_if_t<std::is_floating_point_v<T>, int> = 0>
    void set(int32_t var, T value) {
        check(FC_SetVarNumber(id_, var, static_cast<double>(value)));
    }
    // Any integer type, bool as 1 or 0, as a 32-bit integer; std::out_of_range when it does not
    // fit (set it as a double then).
    template <typename T, std::enable_if_t<detail::isInteger<T>, int> = 0>
    void set(int32_t var, T value) {
        check(FC_SetVarInteger(id_, var, detail::toInt32(value)));
    }
    template <typename T, std::enable_if_t<detail::isCharacter<T>, int> = 0>
    void set(int32_t var, T value) = delete;  // a letter: set a text instead
    // The text is copied into this object, which keeps it for the library as long as needed.
    void set(int32_t var, std::string value) {
        std::string& kept = texts_[var] = std::move(value);
        check(FC_SetVarString(id_, var, kept.c_str()));
    }
    template <typename T>
    void set(std::string_view name, T&& value) {
        set(variableId(name), std::forward<T>(value));
    }
    void set(std::string_view name, const char* value) {
        set(variableId(name), std::string(value));
    }
    void set(int32_t var, const char* value) { set(var, std::string(value)); }
    void set(int32_t var, std::string_view value) { set(var, std::string(value)); }

    // Variables read back; a variable that is empty or an error gives FC_VALUE_EMPTY (-7) in the
    // Result, and the throwing forms throw Error with that code.
    Result<double> tryGetNumber(int32_t var) const {
        Result<double> r;
        r.code = checkVariable(FC_GetVarNumber(id_, var, &r.value));
        return r;
    }
    Result<int32_t> tryGetInteger(int32_t var) const {
        Result<int32_t> r;
        r.code = checkVariable(FC_GetVarInteger(id_, var, &r.value));
        return r;
    }
    Result<std::string> tryGetText(int32_t var) const {
        Result<std::string> r;
        const char* text = nullptr;
        r.code = checkVariable(FC_GetVarString(id_, var, &text));
        r.value = text;
        return r;
    }
    Result<double> tryGetNumber(std::string_view name) const {
        return tryGetNumber(variableId(name));
    }
    Result<int32_t> tryGetInteger(std::string_view name) const {
        return tryGetInteger(variableId(name));
    }
    Result<std::string> tryGetText(std::string_view name) const {
        return tryGetText(variableId(name));
    }
    double getNumber(int32_t var) const { return variableValue(tryGetNumber(var)); }
    double getNumber(std::string_view name) const { return variableValue(tryGetNumber(name)); }
    int32_t getInteger(int32_t var) const { return variableValue(tryGetInteger(var)); }
    int32_t getInteger(std::string_view name) const { return variableValue(tryGetInteger(name)); }
    std::string getText(int32_t var) const { return variableValue(tryGetText(var)); }
    std::string getText(std::string_view name) const { return variableValue(tryGetText(name)); }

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
    static int32_t checkVariable(int32_t code) {
        check(code == FC_VALUE_EMPTY ? FC_OK : code);
        return code;
    }
    template <typename T>
    static T variableValue(Result<T> r) {
        if (!r.ok()) throw Error(r.code, "Empty variable");
        return r.value;
    }
    std::string scratchText(int32_t code) const {
        check(code);
        return scratch_;
    }
    void release() noexcept {
        if (id_ >= 0) FC_Compile(id_, "");
        id_ = -1;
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
