// A compiled formula: its compile with the error's place in characters, one calculation from
// Python values, and bulk calculation over columns with the GIL released.
#include "formula.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "values.h"

namespace tarvenix_python {

namespace {

// Points per call of the library's bulk calculation, which counts them in 32 bits.
constexpr int64_t kBulkChunk = int64_t{1} << 30;

// The characters of UTF-8 bytes: every byte but those that continue a character.
int64_t charactersIn(const std::string& text, std::size_t from, std::size_t to) {
    int64_t count = 0;
    for (std::size_t i = from; i < to && i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++count;
    }
    return count;
}

std::string lastMessage(TVX_Engine* e) {
    const char* message = nullptr;
    TVX_GetLastMessage(e, &message);
    return message != nullptr ? message : "";
}

// FormulaSyntaxError for the engine's last message, its place counted in characters.
[[noreturn]] void raiseSyntaxError(TVX_Engine* e, const std::string& utf8, py::str source) {
    int32_t offset = 0;
    int32_t length = 0;
    if (TVX_GetErrorPosition(e, &offset, &length) != TVX_OK) {
        offset = 0;
        length = static_cast<int32_t>(utf8.size());
    }
    auto start = static_cast<std::size_t>(offset);
    int64_t characterOffset = charactersIn(utf8, 0, start);
    int64_t characterLength = charactersIn(utf8, start, start + static_cast<std::size_t>(length));
    py::object error = names().formulaSyntaxError(textOf(lastMessage(e).c_str()), source,
                                                  characterOffset, characterLength);
    PyErr_SetObject(names().formulaSyntaxError.ptr(), error.ptr());
    throw py::error_already_set();
}

// An exception of a host function that is no error of a program (KeyboardInterrupt, SystemExit)
// is raised itself once the calculation is over.
void raiseInterrupt(const py::object& pending) {
    if (pending && PyErr_GivenExceptionMatches(pending.ptr(), PyExc_Exception) == 0) {
        PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(pending.ptr())), pending.ptr());
        throw py::error_already_set();
    }
}

// Whether object is the str word (the keywords are str: a dictionary of a call holds no other).
bool isWord(PyObject* object, const char* word) {
    return PyUnicode_Check(object) && PyUnicode_CompareWithASCIIString(object, word) == 0;
}

// The threads of a plain int of at least 1 (at most the library's own limit counts).
bool threadsOf(PyObject* value, int32_t& threads) {
    if (!PyLong_CheckExact(value)) return false;
    int overflow = 0;
    long long number = PyLong_AsLongLongAndOverflow(value, &overflow);
    if (overflow != 0 || number < 1) return false;
    threads =
        static_cast<int32_t>(std::min<long long>(number, std::numeric_limits<int32_t>::max()));
    return true;
}

// A value that holds for every point as the setters take it, as evaluate's road in Python takes
// it too: a float, an int (a bool among them) or a str, and no subclass of theirs that NumPy
// makes (np.float64), which that road reads with item().
bool isScalarOfAllPoints(PyObject* value) {
    return PyFloat_CheckExact(value) || PyLong_Check(value) || PyUnicode_CheckExact(value);
}

// The flags of a NumPy array.
bool hasFlags(PyObject* array, int flags) {
    return (py::detail::array_proxy(array)->flags & flags) == flags;
}

// The data of a NumPy array itself (no subclass) of native float64 values, one-dimensional and
// contiguous, whose length is n (or, for the first, becomes n); null for any other value.
const double* float64Column(PyObject* value, int64_t& n) {
    const auto& api = py::detail::npy_api::get();
    if (Py_TYPE(value) != api.PyArray_Type_) return nullptr;
    const py::detail::PyArray_Proxy* array = py::detail::array_proxy(value);
    if (array->nd != 1 || !hasFlags(value, py::detail::npy_api::NPY_ARRAY_C_CONTIGUOUS_ |
                                               py::detail::npy_api::NPY_ARRAY_ALIGNED_)) {
        return nullptr;
    }
    if (!api.PyArray_EquivTypes_(array->descr, py::dtype::of<double>().ptr())) return nullptr;
    const int64_t length = array->dimensions[0];
    if (n >= 0 && length != n) return nullptr;
    n = length;
    return reinterpret_cast<const double*>(array->data);
}

// Whether out is a writeable array as float64Column takes, of n points, apart from every
// column.
bool isOutputFor(PyObject* out, int64_t n, const std::vector<const double*>& columns) {
    int64_t length = n;
    const double* data = float64Column(out, length);
    if (data == nullptr || !hasFlags(out, py::detail::npy_api::NPY_ARRAY_WRITEABLE_)) return false;
    const auto bytes = static_cast<std::uintptr_t>(n) * sizeof(double);
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    return std::none_of(columns.begin(), columns.end(), [&](const double* column) {
        const auto from = reinterpret_cast<std::uintptr_t>(column);
        return column != nullptr && from < start + bytes && start < from + bytes;
    });
}

}  // namespace

Formula::Formula(std::shared_ptr<EngineHandle> engine, int32_t id, py::str source)
    : engine_(std::move(engine)), id_(id), source_(std::move(source)) {}

// Freed with the GIL held, as Python objects are. A formula that goes while a host function of
// its own engine runs keeps its slot, which the engine frees with itself.
Formula::~Formula() {
    try {
        EngineLock lock(*engine_);
        if (!engine_->closed()) TVX_FreeExpr(engine_->engine(), id_);
    } catch (...) {
    }
}

std::unique_ptr<Formula> Formula::compile(std::shared_ptr<EngineHandle> engine, py::str source) {
    std::string utf8 = utf8Of(source);
    if (utf8.find('\0') != std::string::npos) {
        throw py::value_error("a formula's text cannot hold a NUL character");
    }
    EngineLock lock(*engine);
    TVX_Engine* e = engine->engine();
    int32_t id = TVX_GetFreeExprID(e);
    if (id < 0) raiseForCode(id, "compile");
    int32_t code = TVX_Compile(e, id, utf8.c_str());
    if (code == TVX_COMPILE_FAILED) {
        TVX_FreeExpr(e, id);
        raiseSyntaxError(e, utf8, source);
    }
    if (code != TVX_OK) raiseForCode(code, "compile");
    std::unique_ptr<Formula> formula(new Formula(engine, id, source));
    formula->readVariables(e);
    return formula;
}

void Formula::readVariables(TVX_Engine* e) {
    int32_t count = TVX_GetTableSize(e, id_);
    for (int32_t var = 0; var < count; ++var) {
        const char* name = nullptr;
        TVX_GetVarName(e, id_, var, &name);
        py::str text = textOf(name != nullptr ? name : "");
        PyUnicode_InternInPlace(&text.ptr());
        std::string spelled = name != nullptr ? name : "";
        variables_.push_back({text, spelled, foldedName(spelled)});
    }
    lentTexts_.resize(variables_.size());
}

py::tuple Formula::variables() const {
    py::tuple names(variables_.size());
    for (std::size_t k = 0; k < variables_.size(); ++k) names[k] = variables_[k].name;
    return names;
}

std::string Formula::listing() const {
    EngineLock lock(*engine_);
    const char* text = nullptr;
    int32_t code = TVX_GetPseudocodeListing(engine_->engine(), id_, &text);
    if (code != TVX_OK) raiseForCode(code, "listing");
    return text != nullptr ? text : "";
}

// The variable of a keyword: the same str object first, then its spelling in any letter case.
int32_t Formula::variableOf(py::handle name) const {
    for (std::size_t k = 0; k < variables_.size(); ++k) {
        if (variables_[k].name.ptr() == name.ptr()) return static_cast<int32_t>(k);
    }
    if (!PyUnicode_Check(name.ptr())) return -1;
    std::string key = foldedName(utf8Of(name));
    for (std::size_t k = 0; k < variables_.size(); ++k) {
        if (variables_[k].folded == key) return static_cast<int32_t>(k);
    }
    return -1;
}

void Formula::set(TVX_Engine* e, int32_t var, py::handle value) {
    std::size_t k = static_cast<std::size_t>(var);
    Scalar scalar = scalarOf(value, variables_[k].spelled.c_str());
    int32_t code = TVX_OK;
    switch (scalar.kind) {
        case Scalar::Real:
            code = TVX_SetVarNumber(e, id_, var, scalar.real);
            break;
        case Scalar::Integer:
            code = TVX_SetVarInteger(e, id_, var, scalar.integer);
            break;
        case Scalar::Text:
            lentTexts_[k] = std::move(scalar.text);
            code = TVX_SetVarString(e, id_, var, lentTexts_[k].c_str());
            break;
    }
    if (code != TVX_OK) raiseForCode(code, "variable");
}

py::object Formula::call(PyObject* args, PyObject* kwargs) {
    std::size_t positional = static_cast<std::size_t>(PyTuple_GET_SIZE(args));
    if (positional > variables_.size()) {
        throw py::type_error("the formula has " + std::to_string(variables_.size()) +
                             " variables, but " + std::to_string(positional) +
                             " values were given");
    }
    EngineLock lock(*engine_);
    TVX_Engine* e = engine_->engine();
    given_.assign(variables_.size(), false);
    for (std::size_t k = 0; k < positional; ++k) {
        give(e, static_cast<int32_t>(k), PyTuple_GET_ITEM(args, static_cast<Py_ssize_t>(k)),
             variables_[k].name);
    }
    Py_ssize_t position = 0;
    PyObject* key = nullptr;
    PyObject* value = nullptr;
    while (kwargs != nullptr && PyDict_Next(kwargs, &position, &key, &value) != 0) {
        int32_t var = variableOf(key);
        if (var < 0) throw py::type_error("the formula has no variable '" + utf8Of(key) + "'");
        give(e, var, value, key);
    }
    for (std::size_t k = 0; k < variables_.size(); ++k) {
        if (!given_[k]) {
            throw py::type_error("no value for the variable '" + variables_[k].spelled + "'");
        }
    }
    const TVX_Value* result = nullptr;
    engine_->takePending();
    int32_t code = TVX_CalcValue(e, id_, &result);
    return resultOf(code, result);
}

// Sets the variable of one value of a call, which may give each variable once.
void Formula::give(TVX_Engine* e, int32_t var, py::handle value, py::handle key) {
    auto k = static_cast<std::size_t>(var);
    if (given_[k])
        throw py::type_error("the variable '" + utf8Of(py::str(key)) + "' is given twice");
    set(e, var, value);
    given_[k] = true;
}

// An error result raises CalculationError, caused by the exception of the host function that
// gave it.
py::object Formula::resultOf(int32_t code, const TVX_Value* value) {
    py::object pending = engine_->takePending();
    raiseInterrupt(pending);
    if (code != TVX_OK && code != TVX_RESULT_EMPTY) raiseForCode(code, "calculation");
    try {
        return toPython(value, false);
    } catch (py::error_already_set& raised) {
        if (pending && raised.matches(names().calculationError)) {
            raised.value().attr("__cause__") = pending;
        }
        throw;
    }
}

int64_t Formula::bulk(py::list columns, py::array_t<double, py::array::c_style> out,
                      int32_t threads) {
    if (columns.size() != variables_.size()) {
        throw py::value_error("one column or scalar per variable");
    }
    EngineLock lock(*engine_);
    TVX_Engine* e = engine_->engine();
    std::vector<const double*> pointers = columnsOf(e, columns, out.size());
    return calculateWithoutGil(e, pointers, out.size(), out.mutable_data(), threads);
}

// The bulk calculation with the engine's lock held and without the GIL: the number of empty or
// error results.
int64_t Formula::calculateWithoutGil(TVX_Engine* e, const std::vector<const double*>& columns,
                                     int64_t n, double* results, int32_t threads) {
    engine_->takePending();
    int32_t code = TVX_OK;
    int64_t failed = 0;
    {
        py::gil_scoped_release released;
        failed = calculateBulk(e, columns, n, results, threads, code);
    }
    py::object pending = engine_->takePending();
    raiseInterrupt(pending);
    if (code < 0) raiseForCode(code, "bulk calculation");
    return failed;
}

py::object Formula::evaluateDirect(PyObject* args, PyObject* kwargs) {
    std::vector<PyObject*> values(variables_.size(), nullptr);
    PyObject* out = nullptr;
    int32_t threads = 1;
    if (!directValues(args, kwargs, values, out, threads)) return {};
    std::vector<const double*> columns(values.size(), nullptr);
    int64_t n = -1;
    for (std::size_t k = 0; k < values.size(); ++k) {
        if (isScalarOfAllPoints(values[k])) continue;
        const double* data = float64Column(values[k], n);
        if (data == nullptr) return {};
        columns[k] = data;
    }
    if (n < 0) return {};  // no column: the result has no points' shape
    py::array_t<double> result;
    if (out == nullptr) {
        result = py::array_t<double>(n);
    } else if (!isOutputFor(out, n, columns)) {
        return {};
    } else {
        result = py::reinterpret_borrow<py::array_t<double>>(out);
    }
    EngineLock lock(*engine_);
    TVX_Engine* e = engine_->engine();
    for (std::size_t k = 0; k < values.size(); ++k) {
        if (columns[k] == nullptr) set(e, static_cast<int32_t>(k), values[k]);
    }
    calculateWithoutGil(e, columns, n, result.mutable_data(), threads);
    return result;
}

// The values of the variables, by position and by name, and the options; false for a call the
// direct road does not take.
bool Formula::directValues(PyObject* args, PyObject* kwargs, std::vector<PyObject*>& values,
                           PyObject*& out, int32_t& threads) const {
    auto positional = static_cast<std::size_t>(PyTuple_GET_SIZE(args));
    if (positional > values.size()) return false;
    for (std::size_t k = 0; k < positional; ++k) {
        values[k] = PyTuple_GET_ITEM(args, static_cast<Py_ssize_t>(k));
    }
    Py_ssize_t position = 0;
    PyObject* key = nullptr;
    PyObject* value = nullptr;
    while (kwargs != nullptr && PyDict_Next(kwargs, &position, &key, &value) != 0) {
        if (isWord(key, "out")) {
            out = value != Py_None ? value : nullptr;
        } else if (isWord(key, "threads")) {
            if (value != Py_None && !threadsOf(value, threads)) return false;
        } else if (isWord(key, "errors")) {
            if (!isWord(value, "nan")) return false;
        } else {
            int32_t var = variableOf(key);
            if (var < 0 || values[static_cast<std::size_t>(var)] != nullptr) return false;
            values[static_cast<std::size_t>(var)] = value;
        }
    }
    return std::find(values.begin(), values.end(), nullptr) == values.end();
}

// The column of each variable (the list holds the arrays for the call's life), or null for a
// scalar, which is set here and holds for every point.
std::vector<const double*> Formula::columnsOf(TVX_Engine* e, py::list columns, int64_t n) {
    std::vector<const double*> pointers(variables_.size(), nullptr);
    for (std::size_t k = 0; k < variables_.size(); ++k) {
        py::handle column = columns[k];
        if (!py::isinstance<py::array>(column)) {
            set(e, static_cast<int32_t>(k), column);
            continue;
        }
        if (!py::array_t<double, py::array::c_style>::check_(column) ||
            py::reinterpret_borrow<py::array>(column).ndim() != 1) {
            throw py::type_error("a column is a contiguous one-dimensional float64 array");
        }
        auto array = py::reinterpret_borrow<py::array_t<double, py::array::c_style>>(column);
        if (array.size() != n) throw py::value_error("a column of another length");
        pointers[k] = array.data();
    }
    return pointers;
}

// The library's bulk calculation in chunks it can count, without the GIL: the number of empty
// or error results, and in code the first refusal.
int64_t Formula::calculateBulk(TVX_Engine* e, const std::vector<const double*>& columns, int64_t n,
                               double* results, int32_t threads, int32_t& code) const {
    std::vector<const double*> chunk(columns.size(), nullptr);
    int64_t failed = 0;
    for (int64_t start = 0; start < n; start += kBulkChunk) {
        auto points = static_cast<int32_t>(std::min(kBulkChunk, n - start));
        for (std::size_t k = 0; k < columns.size(); ++k) {
            chunk[k] = columns[k] != nullptr ? columns[k] + start : nullptr;
        }
        code = threads > 1
                   ? TVX_CalcBulkThreads(e, id_, points, chunk.data(), results + start, threads)
                   : TVX_CalcBulk(e, id_, points, chunk.data(), results + start);
        if (code < 0) break;
        failed += code;
    }
    return failed;
}

}  // namespace tarvenix_python
