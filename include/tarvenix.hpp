// Tarvenix for C++ hosts: a header-only layer over the C interface, in which each Expression
// owns its slot of the process-wide engine; tarvenix_engine.hpp adds engines of their own with
// the same classes. It needs C++17 or later; the CMake target Tarvenix::tarvenix asks for it.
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

namespace detail {

// What a code says when the library gives no message for it.
inline std::string describe(int32_t code) {
    switch (code) {
        case -1:
            return "there is no engine: FC_Start was not called, or the engine is finished";
        case -2:
            return "the expression id names no slot";
        case -3:
            return "the variable id names no variable of the expression";
        case -4:
            return "the expression has no variable of that name";
        case -5:
            return "the formula does not compile";
        case -6:
            return "the result is empty";
        case -7:
            return "the variable is empty";
        case -8:
            return "the engine is running one of its host functions";
        case -9:
            return "the name is taken";
        case -10:
            return "the definition was refused";
        case -12:
            return "a count or place was refused";
        case -13:
            return "the library had no memory for it";
        default:
            return "Tarvenix error " + std::to_string(code);
    }
}

}  // namespace detail

// Every failure of the C++ layer, for both the process-wide engine and engines of their own: the
// function's code (-5 for a formula that does not compile, -6 for an empty or error result, ...),
// what happened (the library's message where it gives one), the message's kind (a TVX_MSG_
// code; known on engines of their own, 0 otherwise), and for a compile error on an engine of its
// own the byte offset and length of the piece the message names and the library's hint.
class Error : public std::runtime_error {
  public:
    Error(int32_t code, const std::string& message, int32_t kind = 0, int32_t offset = -1,
          int32_t length = 0, std::string hint = {})
        : std::runtime_error(message.empty() ? detail::describe(code) : message),
          code_(code),
          kind_(kind),
          offset_(offset),
          length_(length),
          hint_(std::move(hint)) {}
    int32_t code() const { return code_; }
    int32_t kind() const { return kind_; }
    bool hasPosition() const { return offset_ >= 0; }
    int32_t offset() const { return offset_; }  // -1 where the position is not known
    int32_t length() const { return length_; }
    const std::string& hint() const { return hint_; }

  private:
    int32_t code_;
    int32_t kind_;
    int32_t offset_;
    int32_t length_;
    std::string hint_;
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

// The value as the 32-bit integer that the integer setters take; throws std::out_of_range when
// it does not fit, rather than setting some other number.
template <typename T>
int32_t toInt32(T value) {
    bool fits = true;
    if constexpr (std::is_same_v<T, bool>) {
        return value ? 1 : 0;
    } else if constexpr (std::is_signed_v<T>) {
        fits = value >= std::numeric_limits<int32_t>::min() &&
               value <= std::numeric_limits<int32_t>::max();
    } else {
        fits = value <=
               static_cast<std::make_unsigned_t<int32_t>>(std::numeric_limits<int32_t>::max());
    }
    if (!fits) {
        throw std::out_of_range("Tarvenix variable integer out of range: " + std::to_string(value) +
                                " does not fit 32 bits");
    }
    return static_cast<int32_t>(value);
}

// The process-wide engine as BasicFormula reaches it: the FC_ exports. Its handle is nothing.
struct ProcessFace {
    struct Handle {};
    static int32_t compile(Handle, int32_t id, const char* s) { return FC_Compile(id, s); }
    // The FC_ interface has the message alone.
    static Error compileError(Handle, int32_t code) {
        return Error(code, code == FC_COMPILE_FAILED ? tarvenix::lastMessage() : "");
    }
    // A slot goes back empty, compiled from the empty text (which replaces the last message).
    static void release(Handle, int32_t id) { FC_Compile(id, ""); }
    // A formula that did not compile keeps its slot as the compile left it.
    static void abandon(Handle, int32_t) {}
    static int32_t source(Handle, int32_t id, const char** t) { return FC_GetSource(id, t); }
    static int32_t listing(Handle, int32_t id, const char** t) {
        return FC_GetPseudocodeListing(id, t);
    }
    static int32_t tableSize(Handle, int32_t id) { return FC_GetTableSize(id); }
    static int32_t varId(Handle, int32_t id, const char* name) { return FC_GetVarID(id, name); }
    static int32_t varName(Handle, int32_t id, int32_t var, const char** t) {
        return FC_GetVarName(id, var, t);
    }
    static int32_t setNumber(Handle, int32_t id, int32_t var, double v) {
        return FC_SetVarNumber(id, var, v);
    }
    static int32_t setInteger(Handle, int32_t id, int32_t var, int32_t v) {
        return FC_SetVarInteger(id, var, v);
    }
    static int32_t setText(Handle, int32_t id, int32_t var, const char* v) {
        return FC_SetVarString(id, var, v);
    }
    static int32_t getNumber(Handle, int32_t id, int32_t var, double* v) {
        return FC_GetVarNumber(id, var, v);
    }
    static int32_t getInteger(Handle, int32_t id, int32_t var, int32_t* v) {
        return FC_GetVarInteger(id, var, v);
    }
    static int32_t getText(Handle, int32_t id, int32_t var, const char** v) {
        return FC_GetVarString(id, var, v);
    }
    static int32_t calcNumber(Handle, int32_t id, double* v) { return FC_CalcNumber(id, v); }
    static int32_t calcInteger(Handle, int32_t id, int32_t* v) { return FC_CalcInteger(id, v); }
    static int32_t calcText(Handle, int32_t id, const char** v) { return FC_CalcString(id, v); }
    static std::string lastMessage(Handle) { return tarvenix::lastMessage(); }
    static int32_t messageKind(Handle) { return 0; }
};

}  // namespace detail

// One compiled formula that owns its slot, on the engine that Face reaches: the methods, their
// codes and their exceptions are those of Expression (the process-wide engine) and Formula (an
// engine of its own, tarvenix_engine.hpp) alike.
template <typename Face>
class BasicFormula {
  public:
    using Handle = typename Face::Handle;

    BasicFormula(const BasicFormula&) = delete;
    BasicFormula& operator=(const BasicFormula&) = delete;
    BasicFormula(BasicFormula&& other) noexcept
        : h_(other.h_), id_(std::exchange(other.id_, -1)), texts_(std::move(other.texts_)) {}
    // Gives this object's slot back and takes over the other's.
    BasicFormula& operator=(BasicFormula&& other) noexcept {
        if (this != &other) {
            release();
            h_ = other.h_;
            id_ = std::exchange(other.id_, -1);
            texts_ = std::move(other.texts_);
        }
        return *this;
    }
    ~BasicFormula() { release(); }

    int32_t id() const { return id_; }

    // Compiles a new source into this slot; variables start empty again. Throws Error (-5) with
    // the compile message; the slot stays this object's.
    void compile(std::string_view source) {
        std::string text(source);
        int32_t code = Face::compile(h_, id_, text.c_str());
        if (code != FC_OK) throw Face::compileError(h_, code);
        texts_.clear();
    }

    std::string source() const { return scratchText(Face::source(h_, id_, &scratch_)); }
    std::string listing() const { return scratchText(Face::listing(h_, id_, &scratch_)); }

    int32_t variableCount() const { return check(Face::tableSize(h_, id_)); }
    std::optional<int32_t> findVariable(std::string_view name) const {
        int32_t var = Face::varId(h_, id_, std::string(name).c_str());
        if (var == FC_UNKNOWN_VAR) return std::nullopt;
        return check(var);
    }
    std::string variableName(int32_t var) const {
        return scratchText(Face::varName(h_, id_, var, &scratch_));
    }

    // Any floating type, as a 64-bit real.
    template <typename T, std::enable_if_t<std::is_floating_point_v<T>, int> = 0>
    void set(int32_t var, T value) {
        check(Face::setNumber(h_, id_, var, static_cast<double>(value)));
    }
    // Any integer type, bool as 1 or 0, as a 32-bit integer; std::out_of_range when it does not
    // fit (set it as a double then).
    template <typename T, std::enable_if_t<detail::isInteger<T>, int> = 0>
    void set(int32_t var, T value) {
        check(Face::setInteger(h_, id_, var, detail::toInt32(value)));
    }
    template <typename T, std::enable_if_t<detail::isCharacter<T>, int> = 0>
    void set(int32_t var, T value) = delete;  // a letter: set a text instead
    // The text is copied into this object, which keeps it for the library as long as needed.
    void set(int32_t var, std::string value) {
        std::string& kept = texts_[var] = std::move(value);
        check(Face::setText(h_, id_, var, kept.c_str()));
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
        r.code = checkVariable(Face::getNumber(h_, id_, var, &r.value));
        return r;
    }
    Result<int32_t> tryGetInteger(int32_t var) const {
        Result<int32_t> r;
        r.code = checkVariable(Face::getInteger(h_, id_, var, &r.value));
        return r;
    }
    Result<std::string> tryGetText(int32_t var) const {
        Result<std::string> r;
        const char* text = nullptr;
        r.code = checkVariable(Face::getText(h_, id_, var, &text));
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
        r.code = Face::calcNumber(h_, id_, &r.value);
        return withMessage(r);
    }
    Result<int32_t> tryInteger() const {
        Result<int32_t> r;
        r.code = Face::calcInteger(h_, id_, &r.value);
        return withMessage(r);
    }
    Result<std::string> tryText() const {
        Result<std::string> r;
        const char* text = nullptr;
        r.code = Face::calcText(h_, id_, &text);
        if (r.code == FC_OK || r.code == FC_RESULT_EMPTY) r.value = text;
        return withMessage(r);
    }

    // Calculations that throw Error for an empty or error result: -6 with the error's message
    // and kind, or "Empty result" for the plain empty value.
    double number() const {
        double value = 0;
        int32_t code = Face::calcNumber(h_, id_, &value);
        if (code != FC_OK) failed(code);
        return value;
    }
    int32_t integer() const { return valueOf(tryInteger()); }
    std::string text() const { return valueOf(tryText()); }

  protected:
    // Compiles source into slot id of the engine h; throws Error (-5) with what the engine
    // tells of the failure, when Face::abandon has done with the slot.
    BasicFormula(Handle h, int32_t id, std::string_view source) : h_(h), id_(id) {
        check(id_);
        std::string text(source);
        int32_t code = Face::compile(h_, id_, text.c_str());
        if (code == FC_OK) return;
        Error error = Face::compileError(h_, code);
        Face::abandon(h_, std::exchange(id_, -1));
        throw error;
    }
    Handle handle() const { return h_; }

    static int32_t check(int32_t code) {
        if (code < 0) throw Error(code, "");
        return code;
    }
    int32_t variableId(std::string_view name) const {
        std::optional<int32_t> var = findVariable(name);
        if (!var) throw Error(FC_UNKNOWN_VAR, "Unknown variable '" + std::string(name) + "'");
        return *var;
    }

  private:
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
        if (id_ >= 0) Face::release(h_, id_);
        id_ = -1;
    }
    template <typename T>
    Result<T> withMessage(Result<T> r) const {
        check(r.code == FC_RESULT_EMPTY ? FC_OK : r.code);
        if (r.code != FC_OK) r.message = Face::lastMessage(h_);
        return r;
    }
    // An empty or error result; any other code.
    [[noreturn]] void failed(int32_t code) const {
        check(code == FC_RESULT_EMPTY ? FC_OK : code);
        std::string message = Face::lastMessage(h_);
        throw Error(code, message.empty() ? "Empty result" : message, Face::messageKind(h_));
    }
    template <typename T>
    T valueOf(Result<T> r) const {
        if (!r.ok()) failed(r.code);
        return r.value;
    }

    Handle h_;
    int32_t id_;
    std::map<int32_t, std::string> texts_;  // texts lent to the library through set
    mutable const char* scratch_ = nullptr;
};

// One compiled formula in its own slot of the process-wide engine, which it gives back when it
// goes: the slot is emptied (by compiling the empty text, which also replaces the last message)
// and FC_GetFreeExprID offers it again. The engine must be running (EngineGuard) while the object
// lives and when it goes.
class Expression : public BasicFormula<detail::ProcessFace> {
  public:
    // Compiles into the first free slot; throws Error with the compile message on failure.
    explicit Expression(std::string_view source) : Expression(FC_GetFreeExprID(), source) {}
    // Compiles into slot id, replacing what it held; the object then owns that slot.
    Expression(int32_t id, std::string_view source) : BasicFormula({}, id, source) {}
};

}  // namespace tarvenix

#endif  // TARVENIX_HPP
