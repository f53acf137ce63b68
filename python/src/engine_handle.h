// The engine behind a tarvenix.Engine, shared with its formulas, with the lock that keeps it to
// one thread at a time and the host functions written in Python.
#pragma once

#include <pybind11/pybind11.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "tarvenix_engine.h"

namespace tarvenix_python {

namespace py = pybind11;

class EngineHandle;

// A Python callable that formulas call by name; the engine's callback is its trampoline.
struct HostFunction {
    EngineHandle* engine;
    std::string name;
    py::object callable;
};

class EngineHandle {
  public:
    EngineHandle();
    ~EngineHandle();
    EngineHandle(const EngineHandle&) = delete;
    EngineHandle& operator=(const EngineHandle&) = delete;

    // The engine; RuntimeError once the engine is closed. Called with the lock held.
    TVX_Engine* engine() const;
    bool closed() const { return engine_ == nullptr; }
    // Frees the engine now: its formulas fail from then on.
    void close();

    void defineFunction(const std::string& name, py::object callable, int32_t minArgs,
                        int32_t maxArgs);
    void defineConstant(const std::string& name, py::handle value);
    void declare(const std::string& name);
    void setDeclaredNamesOnly(bool only);
    bool declaredNamesOnly() const { return declaredNamesOnly_; }
    void setMemoryLimit(int64_t bytes);
    int64_t memoryLimit() const { return memoryLimit_; }

    // The exception a host function raised during the running calculation, for the error the
    // calculation raises; taken once.
    void notePending(py::object exception) { pending_ = std::move(exception); }
    py::object takePending() { return std::exchange(pending_, py::object()); }

  private:
    friend class EngineLock;
    TVX_Engine* engine_;
    std::mutex mutex_;
    std::atomic<std::thread::id> owner_{};
    bool declaredNamesOnly_ = false;
    int64_t memoryLimit_ = 0;  // none
    // By the name's lower-case spelling, as the language reads names.
    std::map<std::string, std::unique_ptr<HostFunction>> functions_;
    py::object pending_;
};

// Holds the engine for one thread, taken with the GIL held: when another thread has the engine,
// the GIL is given up while waiting, so that the holder, which may need the GIL for a host
// function, can finish. The thread that holds the engine already (a host function calling its
// own engine) gets RuntimeError.
class EngineLock {
  public:
    explicit EngineLock(EngineHandle& handle);
    ~EngineLock();
    EngineLock(const EngineLock&) = delete;
    EngineLock& operator=(const EngineLock&) = delete;

  private:
    EngineHandle& handle_;
};

// The Python exception for a failed call of the engine interface.
[[noreturn]] void raiseForCode(int32_t code, const char* what);

}  // namespace tarvenix_python
