// Tarvenix engines for C++ hosts: RAII classes over the engine interface, adding no behaviour of
// their own beyond names for ids and the checks that sizes allow (a bulk calculation's columns
// against its point count). Needs C++17.
#ifndef TARVENIX_ENGINE_HPP
#define TARVENIX_ENGINE_HPP

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <list>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
    // The most bytes the engine's values may hold; 0 for no budget (see TVX_SetMemoryLimit).
    void setMemoryLimit(int64_t bytes) { check(TVX_SetMemoryLimit(e_, bytes), ""); }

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

    // Binds the variable to the host's double at place (TVX_BindNumber): every calculation reads
    // the variable there, so a change of place needs no set. The binding ends with a set() of the
    // variable, a column of a bulk calculation for it, another bind or unbind of it, and the
    // formula's end; place must outlive it. A temporary cannot be bound.
    void bind(std::string_view name, const double& place) {
        check(TVX_BindNumber(e_, id_, variableId(name), &place));
    }
    void bind(std::string_view name, const double&& place) = delete;
    // Ends the variable's binding; the variable keeps the value it read last.
    void unbind(std::string_view name) {
        check(TVX_BindNumber(e_, id_, variableId(name), nullptr));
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
        return check(TVX_CalcBulkThreads(e_, id_, n, table.data(), out, threads));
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
