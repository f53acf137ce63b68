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
    EngineLock lock(engine);
    body(engine);
}

void defineEngine(py::module_& m) {
    py::class_<EngineHandle, Handle>(
        m, "Engine",
        "An engine of its own: its formulas, host functions, constants and declared names. One "
        "thread uses it at a time (another waits, without the GIL); it is freed with its last "
        "reference, or by close() or the end of a with block.")
        .def(py::init<>())
        .def(
            "compile",
            [](const Handle& self, py::str source) {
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
                locked(self, [&](EngineHandle& e) {
                    for (py::handle name : names) e.declare(tarvenix_python::utf8Of(name));
                });
            },
            "Declares variable names, the only ones formulas may use with declared_names_only.")
        .def_property(
            "declared_names_only", [](EngineHandle& self) { return self.declaredNamesOnly(); },
            [](EngineHandle& self, bool only) {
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
        auto* instance = reinterpret_cast<py::detail::instance*>(self);
        auto* formula = instance->get_value_and_holder().value_ptr<Formula>();
        if (formula == nullptr) throw py::type_error("a Formula is made by compile()");
        return formula->call(args, kwargs).release().ptr();
    } catch (py::error_already_set& raised) {
        raised.restore();
    } catch (...) {
        py::detail::translate_exception(std::current_exception());
    }
    return nullptr;
}

PyMethodDef callMethod = {
    "__call__", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(callFormula)),
    METH_VARARGS | METH_KEYWORDS,
    "formula(*values, **variables): the result for these values of the variables, by position in "
    "the order of formula.variables or by name"};

// The type calls callFormula itself; __call__ in its dictionary is for the eye (help, inspect),
// entered beside the slot so that the slot stays as it is.
void makeCallable(py::handle type) {
    auto* object = reinterpret_cast<PyTypeObject*>(type.ptr());
    object->tp_call = callFormula;
    py::object method = py::reinterpret_steal<py::object>(PyDescr_NewMethod(object, &callMethod));
    if (!method || PyDict_SetItemString(object->tp_dict, "__call__", method.ptr()) != 0) {
        throw py::error_already_set();
    }
    PyType_Modified(object);
}

void defineFormula(py::module_& m) {
    py::class_<Formula> formula(
        m, "Formula",
        "A compiled formula, made by compile(): called with its variables' values, or evaluated "
        "over columns. It keeps its engine alive and pickles as its source.");
    makeCallable(formula);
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
    tarvenix_python::loadNames();
    defineEngine(m);
    defineFormula(m);
}
