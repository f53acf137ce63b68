// The compiled module tarvenix._tarvenix: the classes Engine and Formula over the engine library.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <memory>
#include <optional>
#include <string>

#include "engine_handle.h"
#include "formula.h"
#include "values.h"

namespace py = pybind11;
using tarvenix_python::EngineHandle;
using tarvenix_python::EngineLock;
using tarvenix_python::Formula;

namespace {

using Handle = std::shared_ptr<EngineHandle>;

// Runs body on the engine with its lock held.
template <typename Body>
void locked(EngineHandle& engine, Body body) {
    // A thread that already holds the engine gets the RuntimeError here, before body runs. If body
    // throws, the lock's destructor still runs as the exception passes through to Python.
    EngineLock lock(engine);
    body(engine);
}

void defineEngine(py::module_& m) {
    // The holder is a shared_ptr because each Formula stores a copy of it: dropping the last
    // Python reference to an Engine leaves the engine alive while one of its formulas remains.
    py::class_<EngineHandle, Handle>(
        m, "Engine",
        "An engine of its own: its formulas, host functions, constants and declared names. One "
        "thread uses it at a time (another waits, without the GIL); it is freed with its last "
        "reference, or by close() or the end of a with block.")
        .def(py::init<>())
        .def(
            "compile",
            [](const Handle& self, py::str source) {
                // Not wrapped in locked(): Formula::compile takes the EngineLock itself, and a
                // second lock on the same thread would raise RuntimeError.
                return Formula::compile(self, std::move(source));
            },
            py::arg("source"), "Compiles source; FormulaSyntaxError when it does not compile.")
        .def("_define_function",
             [](EngineHandle& self, const std::string& name, py::object f, int32_t minArgs,
                int32_t maxArgs) {
                 locked(self, [&](EngineHandle& e) {
                     e.defineFunction(name, std::move(f), minArgs, maxArgs);
                 });
             })
        .def(
            "define_constant",
            [](EngineHandle& self, const std::string& name, py::object value) {
                locked(self, [&](EngineHandle& e) { e.defineConstant(name, value); });
            },
            py::arg("name"), py::arg("value"),
            "Defines a constant, a number or a str, for formulas compiled afterwards.")
        .def(
            "declare",
            [](EngineHandle& self, py::args names) {
                // One lock spans the whole list, so no compile on another thread can fall between
                // two of the names.
                locked(self, [&](EngineHandle& e) {
                    for (py::handle name : names) e.declare(tarvenix_python::utf8Of(name));
                });
            },
            "Declares variable names, the only ones formulas may use with declared_names_only.")
        .def_property(
            "declared_names_only", [](EngineHandle& self) { return self.declaredNamesOnly(); },
            [](EngineHandle& self, bool only) {
                // Only the setter takes the lock. The getter reads a field of the handle, so it
                // answers while another thread calculates, and also inside a host function, where
                // setting raises RuntimeError.
                locked(self, [only](EngineHandle& e) { e.setDeclaredNamesOnly(only); });
            })
        .def_property(
            "memory_limit", [](EngineHandle& self) { return self.memoryLimit(); },
            [](EngineHandle& self, int64_t bytes) {
                locked(self, [bytes](EngineHandle& e) { e.setMemoryLimit(bytes); });
            },
            "The most bytes the engine's values may hold (0: no budget); a text that "
            "would pass it is the error \"Engine memory budget exceeded\".")
        .def_property_readonly("closed", [](EngineHandle& self) { return self.closed(); })
        .def(
            "close", [](EngineHandle& self) { locked(self, [](EngineHandle& e) { e.close(); }); },
            "Frees the engine now; its formulas raise RuntimeError afterwards.");
}

// The call of a formula, the type's own call slot: Python gives the positional values and the
// keywords as they are, without the argument handling of a bound method.
PyObject* callFormula(PyObject* self, PyObject* args, PyObject* kwargs) {
    try {
        // Python calls this slot directly, without pybind11's argument loading, so the C++ object
        // is taken out of the instance by hand. The pointer is null for an object made by
        // Formula.__new__ alone, which holds no formula.
        auto* instance = reinterpret_cast<py::detail::instance*>(self);
        auto* formula = instance->get_value_and_holder().value_ptr<Formula>();
        if (formula == nullptr) throw py::type_error("a Formula is made by compile()");
        // release() gives the new reference to Python, which owns the result from here on.
        return formula->call(args, kwargs).release().ptr();
    } catch (py::error_already_set& raised) {
        // No C++ exception may pass into the interpreter's C code. The error becomes the thread's
        // current Python error again, and the null returned below tells Python to raise it.
        raised.restore();
    } catch (...) {
        py::detail::translate_exception(std::current_exception());
    }
    return nullptr;
}

// Formula.evaluate: the direct road where it takes the call, else the road in Python, which
// takes every call.
PyObject* evaluateFormula(PyObject* self, PyObject* args, PyObject* kwargs) {
    try {
        auto* instance = reinterpret_cast<py::detail::instance*>(self);
        auto* formula = instance->get_value_and_holder().value_ptr<Formula>();
        if (formula == nullptr) throw py::type_error("a Formula is made by compile()");
        // A null object comes back before evaluateDirect has locked the engine or set a variable,
        // so the other road starts afresh. Once the direct road has the lock, its failures are
        // thrown and do not lead to a second attempt.
        py::object result = formula->evaluateDirect(args, kwargs);
        if (result) return result.release().ptr();
        Py_ssize_t count = PyTuple_GET_SIZE(args);
        // The Python function is called as a plain callable, so the formula goes in front: two
        // positional values make a tuple of three, with args[0] at index 1 and args[1] at index 2.
        py::tuple all(count + 1);
        all[0] = py::handle(self);
        // PyTuple_GET_ITEM only lends its reference; the assignment into the new tuple takes one
        // of its own.
        for (Py_ssize_t k = 0; k < count; ++k) all[k + 1] = py::handle(PyTuple_GET_ITEM(args, k));
        // kwargs may be null here, which PyObject_Call accepts. Its result, a new reference or
        // null with the error set, is already what this function must return.
        return PyObject_Call(tarvenix_python::names().evaluate.ptr(), all.ptr(), kwargs);
    } catch (py::error_already_set& raised) {
        raised.restore();
    } catch (...) {
        py::detail::translate_exception(std::current_exception());
    }
    return nullptr;
}

// The method object keeps a pointer to this definition, so it must live as long as the type.
// METH_KEYWORDS makes Python pass three arguments, hence the cast from the two-argument
// PyCFunction. Python reads the first line of the text, up to the "--" line, as the signature.
PyMethodDef evaluateMethod = {
    "evaluate", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(evaluateFormula)),
    METH_VARARGS | METH_KEYWORDS,
    "evaluate($self, /, *args, out=None, threads=None, errors='nan', **values)\n--\n\n"
    "Calculates the formula at every point of its columns and returns the results as float64.\n"
    "\n"
    "Each variable takes an array (or sequence, or pandas Series) of the points' values, or a\n"
    "scalar that holds for every point; the arrays broadcast against each other as NumPy's\n"
    "do, and the result has their shape. Contiguous float64 arrays are read in place; other\n"
    "numbers and datetimes (as seconds since 1970) are converted once. A point whose result\n"
    "is empty or an error gives NaN; errors=\"raise\" raises CalculationError for the first\n"
    "point whose result is an error, with its index. threads splits the points of a purely\n"
    "numeric formula over that many threads (None: the calling thread alone); the results are\n"
    "the same. out, a C-contiguous float64 array of the result's shape, receives the results\n"
    "in place of a new array."};

PyMethodDef callMethod = {
    "__call__", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(callFormula)),
    METH_VARARGS | METH_KEYWORDS,
    "formula(*values, **variables): the result for these values of the variables, by position in "
    "the order of formula.variables or by name"};

// A method of the type that Python calls with the positional values and the keywords as they
// are, as the type's own slots are called.
void addMethod(PyTypeObject* type, PyMethodDef& definition) {
    // Returns a new reference, or null with the Python error set, which the throw below picks up.
    py::object method = py::reinterpret_steal<py::object>(PyDescr_NewMethod(type, &definition));
    // Writing to tp_dict goes round the type's attribute setter, which for the name __call__ would
    // replace tp_call with Python's generic dispatcher.
    if (!method || PyDict_SetItemString(type->tp_dict, definition.ml_name, method.ptr()) != 0) {
        throw py::error_already_set();
    }
    // Python caches attribute lookups by type, and a direct write to the dictionary does not clear
    // that cache.
    PyType_Modified(type);
}

// The type calls callFormula itself; __call__ in its dictionary is for the eye (help, inspect),
// entered beside the slot so that the slot stays as it is.
void makeCallable(py::handle type) {
    auto* object = reinterpret_cast<PyTypeObject*>(type.ptr());
    object->tp_call = callFormula;
    addMethod(object, callMethod);
}

void defineFormula(py::module_& m) {
    // There is no py::init, so calling Formula() from Python raises TypeError. The default
    // unique_ptr holder takes over the pointer that Formula::compile returns.
    py::class_<Formula> formula(
        m, "Formula",
        "A compiled formula, made by compile(): called with its variables' values, or evaluated "
        "over columns. It keeps its engine alive and pickles as its source.");
    makeCallable(formula);
    addMethod(reinterpret_cast<PyTypeObject*>(formula.ptr()), evaluateMethod);
    // In _bulk, noconvert() on out matters: with conversion, an array of another dtype would be
    // copied, the results would go into the copy and the caller's array would stay unchanged. Such
    // an array is refused with TypeError.
    formula.def_property_readonly("source", &Formula::source)
        .def_property_readonly("variables", &Formula::variables)
        .def_property_readonly("engine", [](const Formula& self) { return self.engine(); })
        .def("listing", &Formula::listing, "The pseudocode listing of the compiled formula.")
        .def("_bulk", &Formula::bulk, py::arg("columns"), py::arg("out").noconvert(),
             py::arg("threads"));
}

}  // namespace

PYBIND11_MODULE(_tarvenix, m) {
    m.doc() = "The compiled core of tarvenix: engines and formulas over the engine library.";
    // An exception here makes the import fail before either class is defined.
    tarvenix_python::loadNames();
    defineEngine(m);
    defineFormula(m);
}
