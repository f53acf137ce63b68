// Tarvenix engines for C++ hosts: RAII classes over the engine interface, adding no behaviour of
// their own. Needs C++17.
#ifndef TARVENIX_ENGINE_HPP
#define TARVENIX_ENGINE_HPP

#include <cstdint>
#include <exception>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "tarvenix.hpp"
#include "tarvenix_engine.h"

namespace tvx {

// A failed call: the function's code and, for -5 and -6, the engine's last message; the error
// of the FC_ interface's C++ layer.
using Error = tarvenix::Error;

// A formula that failed to compile: the message, and the byte offset and length of the piece of
// the source it names (TVX_GetErrorPosition).
class CompileError : public Error {
public:
    CompileError(const std::string& message, int32_t offset, int32_t length)
        : Error(TVX_COMPILE_FAILED, message), offset_(offset), length_(length) {}
    int32_t offset() const { return offset_; }
    int32_t length() const { return length_; }

private:
    int32_t offset_;
    int32_t length_;
};

// An argument of a host function, valid while the function runs.
class Value {
public:
    explicit Value(const TVX_Value* value) : value_(value) {}
    int32_t kind() const { return TVX_ValueKind(value_); }  // TVX_KIND_...
    double real() const { return TVX_ValueReal(value_); }
    int32_t integer() const { return TVX_ValueInteger(value_); }
    int32_t seconds() const { return TVX_ValueSeconds(value_); }
    std::string_view text() const { return TVX_ValueText(value_); }

private:
    const TVX_Value* value_;
};

// The arguments of one call of a host function.
class Arguments {
public:
    Arguments(int32_t count, const TVX_Value* const* values) : count_(count), values_(values) {}
    int32_t size() const { return count_; }
    Value operator[](int32_t i) const { return Value(values_[i]); }

private:
    int32_t count_;
    const TVX_Value* const* values_;
};

// The result of one call of a host function; it starts as the plain empty value.
class Result {
public:
    explicit Result(TVX_Value* value) : value_(value) {}
    void setReal(double x) { TVX_SetReal(value_, x); }
    void setInteger(int32_t n) { TVX_SetInteger(value_, n); }
    void setText(const std::string& text) { TVX_SetText(value_, text.c_str()); }
    void setMoment(int32_t seconds) { TVX_SetMoment(value_, seconds); }
    void setEmpty() { TVX_SetEmpty(value_); }
    void setError(const std::string& message) { TVX_SetError(value_, message.c_str()); }

private:
    TVX_Value* value_;
};

// A host function: an exception it throws cannot cross the C interface, so it becomes an error
// result with the exception's text.
using Function = std::function<void(const Arguments&, Result&)>;

// An engine of its own. Move-only; its formulas must not outlive it.
class Engine {
public:
    Engine() : e_(TVX_NewEngine()), functions_(std::make_unique<std::list<Function>>()) {
        if (e_ == nullptr) throw Error(TVX_NO_ENGINE, "Tarvenix engine could not be made");
    }
    ~Engine() { TVX_FreeEngine(e_); }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    Engine(Engine&& other) noexcept
        : e_(std::exchange(other.e_, nullptr)), functions_(std::move(other.functions_)) {}
    Engine& operator=(Engine&& other) noexcept {
        std::swap(e_, other.e_);
        std::swap(functions_, other.functions_);
        return *this;
    }

    TVX_Engine* handle() const { return e_; }

    // maxArgs -1: any number of arguments.
    void defineFunction(std::string_view name, int32_t minArgs, int32_t maxArgs, Function f) {
        functions_->push_back(std::move(f));
        int32_t code = TVX_DefineFunction(e_, std::string(name).c_str(), minArgs, maxArgs,
                                          &call, &functions_->back());
        if (code != TVX_OK) {
            functions_->pop_back();
            throw Error(code, "Function '" + std::string(name) + "' could not be defined");
        }
    }
    void defineConstant(std::string_view name, double value) {
        check(TVX_DefineConstantNumber(e_, std::string(name).c_str(), value), name);
    }
    void defineConstant(std::string_view name, const std::string& value) {
        check(TVX_DefineConstantText(e_, std::string(name).c_str(), value.c_str()), name);
    }
    void defineConstant(std::string_view name, const char* value) {
        defineConstant(name, std::string(value));
    }
    void setDeclaredNamesOnly(bool only) { check(TVX_SetDeclaredNamesOnly(e_, only ? 1 : 0), ""); }
    void declareVariable(std::string_view name) {
        check(TVX_DeclareVariable(e_, std::string(name).c_str()), name);
    }

    std::string lastMessage() const {
        const char* text = nullptr;
        TVX_GetLastMessage(e_, &text);
        return text != nullptr ? text : "";
    }
    std::string memoryReport() const {
        const char* text = nullptr;
        check(TVX_GetMemoryReport(e_, &text), "");
        return text;
    }

private:
    static void check(int32_t code, std::string_view name) {
        if (code < 0) throw Error(code, name.empty() ? "" : "'" + std::string(name) + "' refused");
    }
    static void FC_CALL call(void* user, int32_t count, const TVX_Value* const* arguments,
                             TVX_Value* result) {
        Result r(result);
        try {
            (*static_cast<Function*>(user))(Arguments(count, arguments), r);
        } catch (const std::exception& error) {
            r.setError(error.what());
        } catch (...) {
            r.setError("");
        }
    }

    TVX_Engine* e_;
    std::unique_ptr<std::list<Function>> functions_;  // stable, as the engine keeps pointers
};

// One compiled formula in the lowest free slot of an engine; the slot is given back when the
// formula goes. Move-only.
class Formula {
public:
    // Throws CompileError with the message, offset and length when the source does not compile.
    Formula(Engine& engine, std::string_view source)
        : e_(engine.handle()), id_(TVX_GetFreeExprID(e_)) {
        check(id_);
        std::string text(source);
        int32_t code = TVX_Compile(e_, id_, text.c_str());
        if (code == TVX_OK) return;
        int32_t offset = 0;
        int32_t length = 0;
        TVX_GetErrorPosition(e_, &offset, &length);
        std::string message = engine.lastMessage();
        TVX_FreeExpr(e_, id_);
        if (code == TVX_COMPILE_FAILED) throw CompileError(message, offset, length);
        throw Error(code, "");
    }
    ~Formula() {
        if (id_ >= 0) TVX_FreeExpr(e_, id_);
    }
    Formula(const Formula&) = delete;
    Formula& operator=(const Formula&) = delete;
    Formula(Formula&& other) noexcept
        : e_(other.e_), id_(std::exchange(other.id_, -1)), texts_(std::move(other.texts_)) {}

    int32_t id() const { return id_; }
    std::string listing() const { return textOf(TVX_GetPseudocodeListing(e_, id_, &scratch_)); }
    int32_t variableCount() const { return check(TVX_GetTableSize(e_, id_)); }

    void set(std::string_view name, double value) {
        check(TVX_SetVarNumber(e_, id_, variableId(name), value));
    }
    void set(std::string_view name, int32_t value) {
        check(TVX_SetVarInteger(e_, id_, variableId(name), value));
    }
    // The text is kept by this object for as long as the engine may read it.
    void set(std::string_view name, std::string value) {
        int32_t var = variableId(name);
        std::string& kept = texts_[var] = std::move(value);
        check(TVX_SetVarString(e_, id_, var, kept.c_str()));
    }
    void set(std::string_view name, const char* value) { set(name, std::string(value)); }

    // Throw Error with the last message for an empty or error result.
    double number() const {
        double value = 0;
        int32_t code = TVX_CalcNumber(e_, id_, &value);
        return valueOf(code, value);
    }
    int32_t integer() const {
        int32_t value = 0;
        int32_t code = TVX_CalcInteger(e_, id_, &value);
        return valueOf(code, value);
    }
    std::string text() const {
        const char* value = nullptr;
        int32_t code = TVX_CalcString(e_, id_, &value);
        return valueOf(code, std::string(value != nullptr ? value : ""));
    }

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
        int32_t var = TVX_GetVarID(e_, id_, std::string(name).c_str());
        if (var == TVX_UNKNOWN_VAR) throw Error(var, "Unknown variable '" + std::string(name) + "'");
        return check(var);
    }
    template <typename T>
    T valueOf(int32_t code, T value) const {
        if (code == TVX_OK) return value;
        if (code != TVX_RESULT_EMPTY) throw Error(code, "");
        const char* message = nullptr;
        TVX_GetLastMessage(e_, &message);
        std::string text = message != nullptr ? message : "";
        throw Error(code, text.empty() ? "Empty result" : text);
    }

    TVX_Engine* e_;
    int32_t id_;
    std::map<int32_t, std::string> texts_;  // texts lent to the engine through set
    mutable const char* scratch_ = nullptr;
};

}  // namespace tvx

#endif  // TARVENIX_ENGINE_HPP
