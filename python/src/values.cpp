// Values between Python and the engine: results and host function arguments to Python objects,
// Python objects to variables and host function results.
#include "values.h"

#include <climits>
#include <cmath>
#include <string>

namespace tarvenix_python {

namespace {

// What the engine shows for a moment that holds none.
constexpr int32_t kNoMoment = -1;

// Makes a CalculationError instance by calling the Python class, without raising it; toPython
// decides whether it is raised or handed over.
py::object errorValue(const char* message) {
    return names().calculationError(textOf(message));
}

// The int32 an integer value fits, or false for one that does not.
bool int32Of(PyObject* value, int32_t& out) {
    // The call gives -1 for three cases: the number -1, a value beyond long long (overflow is then
    // 1 or -1, with no exception set) and a failure with an exception set.
    int overflow = 0;
    long long number = PyLong_AsLongLongAndOverflow(value, &overflow);
    if (number == -1 && PyErr_Occurred()) throw py::error_already_set();
    // Overflow has to be tested beside the range: 2**70 comes back as number -1 with overflow 1,
    // and -1 by itself would pass as an int32. On false, out keeps its old value.
    if (overflow != 0 || number < INT32_MIN || number > INT32_MAX) return false;
    out = static_cast<int32_t>(number);
    return true;
}

bool isMomentType(py::handle value) {
    return py::isinstance(value, names().datetimeType) || py::isinstance(value, names().dateType);
}

// The seconds since 1970 of a datetime or date; ValueError outside the engine's moments.
int32_t secondsOf(py::handle value) {
    py::object seconds = names().secondsOf(value);
    int32_t out = 0;
    // 0, the start of 1970, is accepted, and the top is INT32_MAX, a second in January 2038.
    // Refusing negatives also keeps kNoMoment (-1) from being passed on as a moment.
    if (!int32Of(seconds.ptr(), out) || out < 0) {
        throw py::value_error("a moment must lie between 1970 and 2038");
    }
    return out;
}

}  // namespace

PythonNames& names() {
    static PythonNames* const loaded = new PythonNames();
    return *loaded;
}

// Fills the object that names() returns. Until this has run its members are null objects, so it
// must come before any conversion that uses them. A failing import or missing attribute throws,
// and the members after it stay unset.
void loadNames() {
    PythonNames& n = names();
    py::module_ errors = py::module_::import("tarvenix._errors");
    n.calculationError = errors.attr("CalculationError");
    n.formulaSyntaxError = errors.attr("FormulaSyntaxError");
    py::module_ moments = py::module_::import("tarvenix._moments");
    n.momentOf = moments.attr("moment_of");
    n.secondsOf = moments.attr("seconds_of");
    py::module_ datetime = py::module_::import("datetime");
    n.datetimeType = datetime.attr("datetime");
    n.dateType = datetime.attr("date");
    n.evaluate = py::module_::import("tarvenix._bulk").attr("evaluate");
}

// Works on bytes and independently of the locale: "Rate" becomes "rate", while the bytes of a
// multi-byte UTF-8 character all lie above 'Z' and pass unchanged.
std::string foldedName(std::string name) {
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return name;
}

std::string utf8Of(py::handle text) {
    Py_ssize_t size = 0;
    const char* bytes = PyUnicode_AsUTF8AndSize(text.ptr(), &size);
    // The size is passed on so that a NUL inside the text survives the copy; scalarOf looks for
    // one afterwards.
    if (bytes != nullptr) return std::string(bytes, static_cast<std::size_t>(size));
    // The strict encoding fails on lone surrogates. Its exception must be cleared before the
    // second try, which turns U+DCFF back into the byte 0xFF. A surrogate outside U+DC80 to U+DCFF
    // fails there too, and that error is thrown.
    PyErr_Clear();
    py::bytes kept = py::reinterpret_steal<py::bytes>(
        PyUnicode_AsEncodedString(text.ptr(), "utf-8", "surrogateescape"));
    if (!kept) throw py::error_already_set();
    return std::string(kept);
}

// The reverse of utf8Of: a byte that is not valid UTF-8, say 0xFF, becomes the surrogate U+DCFF
// instead of raising, so a text can go to Python and back with its bytes unchanged.
py::str textOf(const char* text) {
    std::size_t size = std::char_traits<char>::length(text);
    PyObject* decoded =
        PyUnicode_DecodeUTF8(text, static_cast<Py_ssize_t>(size), "surrogateescape");
    if (decoded == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(decoded);
}

py::object toPython(const TVX_Value* value, bool errorsAsValues) {
    switch (TVX_ValueKind(value)) {
        case TVX_KIND_REAL:
            return py::float_(TVX_ValueReal(value));
        case TVX_KIND_INTEGER:
            return py::int_(TVX_ValueInteger(value));
        case TVX_KIND_TEXT:
            return textOf(TVX_ValueText(value));
        case TVX_KIND_EMPTY:
            return py::none();
        case TVX_KIND_MOMENT: {
            int32_t seconds = TVX_ValueSeconds(value);
            if (seconds != kNoMoment) return names().momentOf(seconds);
            break;  // shows as its message, as an error does
        }
        case TVX_KIND_ERROR:
            break;
    }
    // Errors and moments without a value both arrive here, and the engine's text for the value is
    // the message.
    py::object error = errorValue(TVX_ValueText(value));
    // A host function that returns this object unchanged passes the error on, since setResult
    // recognises its type.
    if (errorsAsValues) return error;
    // The exception is set in Python first because error_already_set takes over whatever error is
    // pending.
    PyErr_SetObject(names().calculationError.ptr(), error.ptr());
    throw py::error_already_set();
}

Scalar scalarOf(py::handle value, const char* variable) {
    PyObject* object = value.ptr();
    Scalar scalar;
    // Real is the starting kind, so the branches that only fill scalar.real need not set it.
    scalar.kind = Scalar::Real;
    if (PyFloat_Check(object)) {
        scalar.real = PyFloat_AS_DOUBLE(object);
    } else if (PyLong_Check(object) || (!PyUnicode_Check(object) && PyIndex_Check(object))) {
        // PyNumber_Index gives a true int for anything with __index__; a bool is an int already,
        // so True ends as the integer 1.
        py::object index = py::reinterpret_steal<py::object>(PyNumber_Index(object));
        if (!index) throw py::error_already_set();
        if (int32Of(index.ptr(), scalar.integer)) {
            scalar.kind = Scalar::Integer;
        } else {
            // An integer outside int32 goes on as a real: 2147483648 becomes 2147483648.0. One too
            // large for a double, such as 10**400, raises OverflowError.
            scalar.real = PyLong_AsDouble(index.ptr());
            if (scalar.real == -1.0 && PyErr_Occurred()) throw py::error_already_set();
        }
    } else if (PyUnicode_Check(object)) {
        scalar.kind = Scalar::Text;
        scalar.text = utf8Of(value);
        // The text is later handed over by c_str(), where "a\0b" would arrive as "a"; refusing it
        // avoids a silent cut.
        if (scalar.text.find('\0') != std::string::npos) {
            throw py::value_error(std::string("the text for '") + variable +
                                  "' holds a NUL character, which ends a formula's text");
        }
    } else if (isMomentType(value)) {
        // A variable receives a moment as its plain count of seconds. setResult handles moments
        // before it calls here, so there they stay moments.
        scalar.kind = Scalar::Integer;
        scalar.integer = secondsOf(value);
    } else if (object != Py_None && PyNumber_Check(object)) {
        // Other numbers, such as Decimal, are converted through their __float__. As -1.0 is also a
        // valid result, the pending exception decides whether the conversion failed.
        scalar.real = PyFloat_AsDouble(object);
        if (scalar.real == -1.0 && PyErr_Occurred()) throw py::error_already_set();
    } else {
        // None ends here as well: it is refused for a variable, though setResult accepts it as the
        // empty value.
        throw py::type_error(std::string("the variable '") + variable +
                             "' takes a number, a str "
                             "or a datetime, not " +
                             Py_TYPE(object)->tp_name);
    }
    return scalar;
}

void setResult(TVX_Value* result, py::handle value, const std::string& function) {
    PyObject* object = value.ptr();
    if (object == Py_None) {
        TVX_SetEmpty(result);
        return;
    }
    if (py::isinstance(value, names().calculationError)) {
        // The temporary string lives until the end of this statement, so the pointer is valid
        // during the call.
        TVX_SetError(result, utf8Of(py::str(value)).c_str());
        return;
    }
    // Must come before scalarOf, which would reduce the moment to an integer.
    if (isMomentType(value)) {
        TVX_SetMoment(result, secondsOf(value));
        return;
    }
    // Unsuitable types are caught here so that the message speaks of the host function; scalarOf
    // would call it a variable.
    if (!PyFloat_Check(object) && !PyLong_Check(object) && !PyUnicode_Check(object) &&
        !PyIndex_Check(object) && !PyNumber_Check(object)) {
        throw py::type_error("the host function '" + function + "' returned a " +
                             Py_TYPE(object)->tp_name + ", not a number, str, datetime or None");
    }
    Scalar scalar = scalarOf(value, function.c_str());
    switch (scalar.kind) {
        case Scalar::Real:
            TVX_SetReal(result, scalar.real);
            break;
        case Scalar::Integer:
            TVX_SetInteger(result, scalar.integer);
            break;
        case Scalar::Text:
            TVX_SetText(result, scalar.text.c_str());
            break;
    }
}

std::string messageOf(py::handle exception) {
    std::string text = utf8Of(py::str(exception));
    // An exception raised without arguments has an empty str(): ValueError() gives "ValueError",
    // so the calculation's error still has a message.
    if (text.empty()) text = Py_TYPE(exception.ptr())->tp_name;
    return text;
}

}  // namespace tarvenix_python
