// Values between Python and the engine: Python objects for the engine's values, and the engine's
// values for Python objects, for variables and for host function results.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>

#include "tarvenix_engine.h"

namespace tarvenix_python {

namespace py = pybind11;

// The Python objects the conversions need, looked up once when the module is imported.
struct PythonNames {
    py::object calculationError;    // tarvenix.CalculationError
    py::object formulaSyntaxError;  // tarvenix.FormulaSyntaxError
    py::object momentOf;            // seconds -> datetime
    py::object secondsOf;           // datetime or date -> seconds
    py::object datetimeType;
    py::object dateType;
    py::object evaluate;  // tarvenix._bulk.evaluate, for the calls the direct road leaves
};
// Never freed: the interpreter may outlive no static object that holds Python references.
PythonNames& names();
void loadNames();

// The Python value of an engine value: float, int, str, datetime, None for the plain empty value.
// An error, or a moment that holds no moment, raises CalculationError, unless errorsAsValues, when
// it is a CalculationError object (host function arguments).
py::object toPython(const TVX_Value* value, bool errorsAsValues);

// A Python text as UTF-8, the bytes a formula's text would hold; surrogates that stand for bytes
// of a text that was no valid UTF-8 become those bytes again.
std::string utf8Of(py::handle text);
// Texts of the engine: UTF-8, where bytes cut from a character are kept as surrogates.
py::str textOf(const char* text);

// A name as the language compares names: letters A-Z as a-z.
std::string foldedName(std::string name);

// A scalar Python value of a variable: kinds the engine's setters take.
struct Scalar {
    enum Kind { Real, Integer, Text } kind = Real;
    double real = 0;
    int32_t integer = 0;
    std::string text;
};
// TypeError, naming the variable, for a value the engine cannot hold.
Scalar scalarOf(py::handle value, const char* variable);

// Sets a host function's result from what the Python callable returned.
void setResult(TVX_Value* result, py::handle value, const std::string& function);

// The text of an exception for the calculation's error: its str(), or its type's name when that
// is empty.
std::string messageOf(py::handle exception);

}  // namespace tarvenix_python
