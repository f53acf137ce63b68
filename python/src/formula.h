// A compiled formula of a tarvenix.Engine: its slot of the engine, its variables, and its
// calculations for one set of values and for columns of them.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <memory>
#include <string>
#include <vector>

#include "engine_handle.h"

namespace tarvenix_python {

namespace py = pybind11;

struct Variable {
    py::str name;         // as the formula writes it
    std::string spelled;  // the same in UTF-8
    std::string folded;   // lower case a-z, as the language compares names
};

class Formula {
  public:
    // Compiles source on the engine; FormulaSyntaxError when it does not compile.
    static std::unique_ptr<Formula> compile(std::shared_ptr<EngineHandle> engine, py::str source);
    ~Formula();
    Formula(const Formula&) = delete;
    Formula& operator=(const Formula&) = delete;

    const std::shared_ptr<EngineHandle>& engine() const { return engine_; }
    py::str source() const { return source_; }
    py::tuple variables() const;
    std::string listing() const;

    // One calculation: positional values (a tuple) in the order of the variables, then keywords
    // (a dict, or null) by name.
    py::object call(PyObject* args, PyObject* kwargs);

    // Bulk calculation into out (float64, contiguous, of n points): columns[k] is the variable
    // k's contiguous float64 column of n points, or a scalar that holds for every point. The
    // number of empty or error results.
    int64_t bulk(py::list columns, py::array_t<double, py::array::c_style> out, int32_t threads);

    // evaluate's direct road, for the call it takes in one step: every variable a contiguous
    // one-dimensional float64 array (all of one length) or a float, int or str that holds for
    // every point, out None or such an array of that length that overlaps no column, threads
    // None or a whole number of at least 1, errors "nan". The results, or a null object for any
    // other call, which the road in Python takes (and which raises what is wrong with it).
    py::object evaluateDirect(PyObject* args, PyObject* kwargs);

  private:
    Formula(std::shared_ptr<EngineHandle> engine, int32_t id, py::str source);
    void readVariables(TVX_Engine* e);
    int32_t variableOf(py::handle name) const;
    void set(TVX_Engine* e, int32_t var, py::handle value);
    void give(TVX_Engine* e, int32_t var, py::handle value, py::handle key);
    std::vector<const double*> columnsOf(TVX_Engine* e, py::list columns, int64_t n);
    bool directValues(PyObject* args, PyObject* kwargs, std::vector<PyObject*>& values,
                      PyObject*& out, int32_t& threads) const;
    int64_t calculateWithoutGil(TVX_Engine* e, const std::vector<const double*>& columns, int64_t n,
                                double* results, int32_t threads);
    int64_t calculateBulk(TVX_Engine* e, const std::vector<const double*>& columns, int64_t n,
                          double* results, int32_t threads, int32_t& code) const;
    py::object resultOf(int32_t code, const TVX_Value* value);

    std::shared_ptr<EngineHandle> engine_;
    int32_t id_;
    py::str source_;
    std::vector<Variable> variables_;
    // The texts lent to the engine's variables, which it reads in place until they are set again.
    std::vector<std::string> lentTexts_;
    // Which variables a call has given, kept for the next call (used with the engine's lock).
    std::vector<bool> given_;
};

}  // namespace tarvenix_python
