// Tarvenix engines for C++ hosts: RAII classes over the engine interface, in the namespace and
// with the methods of tarvenix.hpp, adding no behaviour of their own beyond names for ids and
// the checks that sizes allow (a bulk calculation's columns against its point count). Needs
// C++17.
#ifndef TARVENIX_ENGINE_HPP
#define TARVENIX_ENGINE_HPP

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <list>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tarvenix.hpp"
#include "tarvenix_engine.h"

namespace tarvenix {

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
class FunctionResult {
  public:
    explicit FunctionResult(TVX_Value* value) : value_(value) {}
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
using Function = std::function<void(const Arguments&, FunctionResult&)>;

// A built-in function or constant of the language, as TVX_GetBuiltin lists it.
struct Builtin {
    bool function;          // else a constant
    std::string name;       // "mid"
    std::string arguments;  // "(text, start, count)"; "" for a constant
    std::string summary;    // one line
};

namespace detail {

// An engine of its own as BasicFormula reaches it: the TVX_ exports on its handle.
struct EngineFace {
    using Handle = TVX_Engine*;
    static int32_t compile(Handle e, int32_t id, const char* s) { return TVX_Compile(e, id, s); }
    // The message with its kind, the piece it names and the library's hint.
    static Error compileError(Handle e, int32_t code) {
        if (code != TVX_COMPILE_FAILED) return Error(code, "");
        int32_t offset = 0;
        int32_t length = 0;
        TVX_GetErrorPosition(e, &offset, &length);
        const char* hint = nullptr;
        TVX_GetErrorHint(e, &hint);
        return Error(code, lastMessage(e), TVX_GetMessageKind(e), offset, length,
                     hint != nullptr ? hint : "");
    }
    static void release(Handle e, int32_t id) { TVX_FreeExpr(e, id); }
    static void abandon(Handle e, int32_t id) { TVX_FreeExpr(e, id); }
    static int32_t source(Handle e, int32_t id, const char** t) { return TVX_GetSource(e, id, t); }
    static int32_t listing(Handle e, int32_t id, const char** t) {
        return TVX_GetPseudocodeListing(e, id, t);
    }
    static int32_t tableSize(Handle e, int32_t id) { return TVX_GetTableSize(e, id); }
    static int32_t varId(Handle e, int32_t id, const char* name) {
        return TVX_GetVarID(e, id, name);
    }
    static int32_t varName(Handle e, int32_t id, int32_t var, const char** t) {
        return TVX_GetVarName(e, id, var, t);
    }
    static int32_t setNumber(Handle e, int32_t id, int32_t var, double v) {
        return TVX_SetVarNumber(e, id, var, v);
    }
    static int32_t setInteger(Handle e, int32_t id, int32_t var, int32_t v) {
        return TVX_SetVarInteger(e, id, var, v);
    }
    static int32_t setText(Handle e, int32_t id, int32_t var, const char* v) {
        return TVX_SetVarString(e, id, var, v);
    }
    static int32_t getNumber(Handle e, int32_t id, int32_t var, double* v) {
        return TVX_GetVarNumber(e, id, var, v);
    }
    static int32_t getInteger(Handle e, int32_t id, int32_t var, int32_t* v) {
        return TVX_GetVarInteger(e, id, var, v);
    }
    static int32_t getText(Handle e, int32_t id, int32_t var, const char** v) {
        return TVX_GetVarString(e, id, var, v);
    }
    static int32_t calcNumber(Handle e, int32_t id, double* v) { return TVX_CalcNumber(e, id, v); }
    static int32_t calcInteger(Handle e, int32_t id, int32_t* v) {
        return TVX_CalcInteger(e, id, v);
    }
    static int32_t calcText(Handle e, int32_t id, const char** v) {
        return TVX_CalcString(e, id, v);
    }
    static std::string lastMessage(Handle e) {
        const char* text = nullptr;
        TVX_GetLastMessage(e, &text);
        return text != nullptr ? text : "";
    }
    static int32_t messageKind(Handle e) {
        int32_t kind = TVX_GetMessageKind(e);
        return kind > 0 ? kind : 0;
    }
};

// Names compared as the library compares them: letter case of a-z ignored.
inline bool sameName(std::string_view a, std::string_view b) {
    auto fold = [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

}  // namespace detail

// An engine of its own. Move-only; its formulas must not outlive it.
class Engine {
  public:
    Engine() : e_(TVX_NewEngine()), own_(std::make_unique<Own>()) {
        if (e_ == nullptr) throw Error(TVX_NO_ENGINE, "Tarvenix engine could not be made");
    }
    ~Engine() { TVX_FreeEngine(e_); }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    Engine(Engine&& other) noexcept
        : e_(std::exchange(other.e_, nullptr)), own_(std::move(other.own_)) {}
    Engine& operator=(Engine&& other) noexcept {
        std::swap(e_, other.e_);
        std::swap(own_, other.own_);
        return *this;
    }

    TVX_Engine* handle() const { return e_; }

    // maxArgs -1: any number of arguments. Throws Error saying why a definition is refused:
    // "the name 'sin' is taken by a built-in function", ...
    void defineFunction(std::string_view name, int32_t minArgs, int32_t maxArgs, Function f) {
        own_->functions.push_back(std::move(f));
        int32_t code = TVX_DefineFunction(e_, std::string(name).c_str(), minArgs, maxArgs, &call,
                                          &own_->functions.back());
        if (code != TVX_OK) {
            own_->functions.pop_back();
            throw refusal(code, true, name, minArgs, maxArgs);
        }
        own_->functionNames.insert(std::string(name));
    }
    void defineConstant(std::string_view name, double value) {
        defined(TVX_DefineConstantNumber(e_, std::string(name).c_str(), value), name);
    }
    void defineConstant(std::string_view name, const std::string& value) {
        defined(TVX_DefineConstantText(e_, std::string(name).c_str(), value.c_str()), name);
    }
    void defineConstant(std::string_view name, const char* value) {
        defineConstant(name, std::string(value));
    }
    void setDeclaredNamesOnly(bool only) { check(TVX_SetDeclaredNamesOnly(e_, only ? 1 : 0)); }
    void declareVariable(std::string_view name) {
        int32_t code = TVX_DeclareVariable(e_, std::string(name).c_str());
        if (code == TVX_BAD_DEFINITION) throw Error(code, notPlain(name));
        check(code);
    }

    std::string lastMessage() const { return detail::EngineFace::lastMessage(e_); }
    // The last message's TVX_MSG_ kind, and the hint for a compile message ("" for none).
    int32_t messageKind() const { return check(TVX_GetMessageKind(e_)); }
    std::string errorHint() const {
        const char* hint = nullptr;
        check(TVX_GetErrorHint(e_, &hint));
        return hint != nullptr ? hint : "";
    }
    std::string memoryReport() const {
        const char* text = nullptr;
        check(TVX_GetMemoryReport(e_, &text));
        return text;
    }
    // The most bytes the engine's values may hold; 0 for no budget (see TVX_SetMemoryLimit).
    void setMemoryLimit(int64_t bytes) { check(TVX_SetMemoryLimit(e_, bytes)); }
    // The calculations of a slot compiled afterwards before its steps are written out as machine
    // code; 0 for never (see TVX_SetMachineCodeAfter).
    void setMachineCodeAfter(int32_t calculations) {
        check(TVX_SetMachineCodeAfter(e_, calculations));
    }
    // The built-in functions, then the built-in constants.
    std::vector<Builtin> builtins() const {
        std::vector<Builtin> list;
        int32_t kind = 0;
        const char* name = nullptr;
        const char* arguments = nullptr;
        const char* summary = nullptr;
        for (int32_t i = 0; check(TVX_GetBuiltin(e_, i, &kind, &name, &arguments, &summary)) == 0;
             ++i) {
            list.push_back({kind == TVX_BUILTIN_FUNCTION, name, arguments, summary});
        }
        return list;
    }
    // The library's version, "1.1.0".
    static std::string version() { return TVX_GetVersion(nullptr, nullptr, nullptr); }

  private:
    struct Own {
        std::list<Function> functions;  // stable, as the engine keeps pointers to them
        std::set<std::string> functionNames;
        std::set<std::string> constantNames;
    };

    static int32_t check(int32_t code) {
        if (code < 0) throw Error(code, "");
        return code;
    }
    // The parts one after the other (appended: GCC 12 warns wrongly about "..." + string).
    static std::string joined(std::initializer_list<std::string_view> parts) {
        std::string text;
        for (std::string_view part : parts) text.append(part.data(), part.size());
        return text;
    }
    static std::string notPlain(std::string_view name) {
        return joined(
            {"the name '", name, "' is no plain name of letters, digits and underscores"});
    }
    void defined(int32_t code, std::string_view name) {
        if (code != TVX_OK) throw refusal(code, false, name, 0, 0);
        own_->constantNames.insert(std::string(name));
    }
    // What holds the name: a built-in, or what this object defined.
    std::string holderOf(std::string_view name) const {
        for (const Builtin& b : builtins()) {
            if (detail::sameName(b.name, name)) {
                return b.function ? "a built-in function" : "a built-in constant";
            }
        }
        for (const std::string& known : own_->constantNames) {
            if (detail::sameName(known, name)) return "a constant the host defined";
        }
        for (const std::string& known : own_->functionNames) {
            if (detail::sameName(known, name)) return "a host function";
        }
        return "a function or constant";
    }
    static bool plainName(std::string_view name) {
        if (name.empty() || name.size() > 255 || (name[0] >= '0' && name[0] <= '9')) return false;
        for (char c : name) {
            bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
            if (!letter && !(c >= '0' && c <= '9')) return false;
        }
        return true;
    }
    // Why the engine refused a definition, as far as this object can tell.
    Error refusal(int32_t code, bool function, std::string_view name, int32_t minArgs,
                  int32_t maxArgs) const {
        if (code == TVX_NAME_TAKEN) {
            for (const char* word : {"or", "and", "not"}) {
                if (detail::sameName(name, word)) {
                    return Error(code,
                                 joined({"the name '", name, "' is an operator of the language"}));
                }
            }
            return Error(code, joined({"the name '", name, "' is taken by ", holderOf(name)}));
        }
        if (code != TVX_BAD_DEFINITION) return Error(code, "");
        if (!plainName(name)) return Error(code, notPlain(name));
        if (function && (minArgs < 0 || (maxArgs < minArgs && maxArgs != -1))) {
            return Error(code, joined({"the function '", name, "' has no range of arguments from ",
                                       std::to_string(minArgs), " to ", std::to_string(maxArgs)}));
        }
        return Error(code, joined({function ? "the function '" : "the constant '", name,
                                   "' could not be defined"}));
    }
    static void FC_CALL call(void* user, int32_t count, const TVX_Value* const* arguments,
                             TVX_Value* result) {
        FunctionResult r(result);
        try {
            (*static_cast<Function*>(user))(Arguments(count, arguments), r);
        } catch (const std::exception& error) {
            r.setError(error.what());
        } catch (...) {
            r.setError("");
        }
    }

    TVX_Engine* e_;
    std::unique_ptr<Own> own_;
};

// The values of one variable for a bulk calculation, by the variable's name: count doubles from
// values on, one per point. Only names and pointers are kept, so the values must stay where they
// are until the calculation returns.
struct Column {
    Column(std::string_view name, const double* values, std::size_t count)
        : name(name), values(values), count(count) {}
    Column(std::string_view name, const std::vector<double>& values)
        : Column(name, values.data(), values.size()) {}
    template <std::size_t N>
    Column(std::string_view name, const std::array<double, N>& values)
        : Column(name, values.data(), N) {}
    template <std::size_t N>
    Column(std::string_view name, const double (&values)[N]) : Column(name, values, N) {}

    std::string_view name;
    const double* values;
    std::size_t count;
};

// One compiled formula in the lowest free slot of an engine, with the methods of Expression; the
// slot is given back when the formula goes. Move-only. Beside Expression's methods it binds
// variables and calculates over arrays.
class Formula : public BasicFormula<detail::EngineFace> {
  public:
    // Throws Error (-5) with the message, its kind, the piece's offset and length and the hint
    // when the source does not compile; the slot is then given back.
    Formula(Engine& engine, std::string_view source)
        : BasicFormula(engine.handle(), TVX_GetFreeExprID(engine.handle()), source) {}

    // Binds the variable to the host's double at place (TVX_BindNumber): every calculation reads
    // the variable there, so a change of place needs no set. The binding ends with a set() of the
    // variable, a column of a bulk calculation for it, another bind or unbind of it, and the
    // formula's end; place must outlive it. A temporary cannot be bound.
    void bind(std::string_view name, const double& place) {
        check(TVX_BindNumber(handle(), id(), variableId(name), &place));
    }
    void bind(std::string_view name, const double&& place) = delete;
    // Ends the variable's binding; the variable keeps the value place holds now.
    void unbind(std::string_view name) {
        check(TVX_BindNumber(handle(), id(), variableId(name), nullptr));
    }

    // Calculates the formula at n points (TVX_CalcBulkThreads): out[i] receives point i's number
    // result, to the bit what set() of the point's column values and number() give, in order, and
    // NaN where that result is empty or an error; a variable without a column keeps its value (or
    // its place, when bound) at every point. Afterwards the variables are as after the last point.
    // The points of a purely numeric formula are shared by up to threads threads of the engine.
    // Returns the number of empty or error results. Every column must hold n values (not null),
    // name a different variable and lie apart from out: otherwise, and for n below zero, Error with
    // TVX_BAD_ARGUMENT (-12) is thrown before anything is calculated; Error with TVX_UNKNOWN_VAR
    // for a name the formula has not.
    int32_t calculateBulk(std::initializer_list<Column> columns, double* out, int32_t n,
                          int32_t threads = 1) {
        return bulk(columns.begin(), columns.end(), out, n, threads);
    }
    int32_t calculateBulk(const std::vector<Column>& columns, double* out, int32_t n,
                          int32_t threads = 1) {
        return bulk(columns.data(), columns.data() + columns.size(), out, n, threads);
    }
    // The same with n the size of out.
    int32_t calculateBulk(std::initializer_list<Column> columns, std::vector<double>& out,
                          int32_t threads = 1) {
        return bulk(columns.begin(), columns.end(), out.data(), pointCount(out), threads);
    }
    int32_t calculateBulk(const std::vector<Column>& columns, std::vector<double>& out,
                          int32_t threads = 1) {
        return bulk(columns.data(), columns.data() + columns.size(), out.data(), pointCount(out),
                    threads);
    }

  private:
    static int32_t pointCount(const std::vector<double>& out) {
        if (out.size() > static_cast<std::size_t>(INT32_MAX)) {
            throw Error(TVX_BAD_ARGUMENT, "Too many points");
        }
        return static_cast<int32_t>(out.size());
    }
    static bool overlap(const double* a, const double* b, int32_t n) {
        std::less<const double*> before;
        return n > 0 && before(a, b + n) && before(b, a + n);
    }
    // The table of columns by variable id, with null for a variable without one.
    std::vector<const double*> columnTable(const Column* first, const Column* last,
                                           const double* out, int32_t n) const {
        std::vector<const double*> table(static_cast<std::size_t>(variableCount()), nullptr);
        for (const Column* column = first; column != last; ++column) {
            std::string name(column->name);
            const double*& place = table[static_cast<std::size_t>(variableId(name))];
            if (n < 0) continue;  // the C call refuses it
            if (column->count != static_cast<std::size_t>(n) ||
                (n > 0 && column->values == nullptr)) {
                throw Error(TVX_BAD_ARGUMENT,
                            "Column '" + name + "' does not hold one value per point");
            }
            if (place != nullptr) throw Error(TVX_BAD_ARGUMENT, "Two columns for '" + name + "'");
            if (overlap(column->values, out, n)) {
                throw Error(TVX_BAD_ARGUMENT, "Column '" + name + "' overlaps the results");
            }
            place = column->values;
        }
        return table;
    }
    int32_t bulk(const Column* first, const Column* last, double* out, int32_t n, int32_t threads) {
        std::vector<const double*> table = columnTable(first, last, out, n);
        return check(TVX_CalcBulkThreads(handle(), id(), n, table.data(), out, threads));
    }
};

}  // namespace tarvenix

// The names of the engine layer before it shared the namespace and the methods of tarvenix.hpp,
// kept for this release.
namespace tvx {
using Error [[deprecated("use tarvenix::Error")]] = tarvenix::Error;
using CompileError [[deprecated("use tarvenix::Error, whose offset() and length() it has")]] =
    tarvenix::Error;
using Value [[deprecated("use tarvenix::Value")]] = tarvenix::Value;
using Arguments [[deprecated("use tarvenix::Arguments")]] = tarvenix::Arguments;
using Result [[deprecated("use tarvenix::FunctionResult")]] = tarvenix::FunctionResult;
using Function [[deprecated("use tarvenix::Function")]] = tarvenix::Function;
using Engine [[deprecated("use tarvenix::Engine")]] = tarvenix::Engine;
using Column [[deprecated("use tarvenix::Column")]] = tarvenix::Column;
using Formula [[deprecated("use tarvenix::Formula")]] = tarvenix::Formula;
}  // namespace tvx

#endif  // TARVENIX_ENGINE_HPP
