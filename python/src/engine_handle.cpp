// The engine behind a tarvenix.Engine: making and freeing it, its lock, and host functions and
// constants written in Python.
#include "engine_handle.h"

#include <string>
#include <utility>

#include "values.h"

namespace tarvenix_python {

namespace {

// Runs a Python host function for the engine: the GIL is taken again (a bulk calculation runs
// without it), and whatever the callable raises becomes the result's error, never crossing
// into the library.
void FC_CALL trampoline(void* user, int32_t count, const TVX_Value* const* arguments,
                        TVX_Value* result) {
    // The pointer given to TVX_DefineFunction, owned by the handle's functions_ map; it must stay
    // alive as long as the engine may call back.
    auto* function = static_cast<HostFunction*>(user);
    // Taken outside the try, so the Python objects made inside it, and the caught exception, are
    // also destroyed while the GIL is held.
    py::gil_scoped_acquire gil;
    try {
        py::tuple values(count);
        for (int32_t i = 0; i < count; ++i) {
            values[static_cast<std::size_t>(i)] = toPython(arguments[i], true);
        }
        py::object returned = function->callable(*values);
        // Inside the try as well, so a failure to convert the returned object is reported like one
        // raised by the callable.
        setResult(result, returned, function->name);
    } catch (py::error_already_set& raised) {
        std::string message = messageOf(raised.value());
        function->engine->notePending(raised.value());
        TVX_SetError(result, message.c_str());
    } catch (const std::exception& failure) {
        TVX_SetError(result, failure.what());
    } catch (...) {
        TVX_SetError(result, nullptr);
    }
}

void checkDefinition(int32_t code, const std::string& name) {
    if (code == TVX_NAME_TAKEN) {
        throw py::value_error("the name '" + name +
                              "' is taken: a built-in or a definition has it");
    }
    if (code == TVX_BAD_DEFINITION) {
        throw py::value_error("'" + name +
                              "' cannot be defined: a plain name of letters, digits "
                              "and underscores is needed");
    }
    if (code != TVX_OK) raiseForCode(code, "definition");
}

}  // namespace

// Never returns, so callers test for TVX_OK first. The word in what completes the message "the
// engine refused the ...".
void raiseForCode(int32_t code, const char* what) {
    if (code == TVX_ENGINE_BUSY) {
        throw std::runtime_error("a host function cannot use its own engine");
    }
    if (code == TVX_NO_MEMORY) throw std::bad_alloc();
    throw std::runtime_error(std::string("the engine refused the ") + what + " (code " +
                             std::to_string(code) + ")");
}

EngineHandle::EngineHandle() : engine_(TVX_NewEngine()) {
    if (engine_ == nullptr) throw std::bad_alloc();
}

EngineHandle::~EngineHandle() {
    // Runs before the members are destroyed, so the HostFunction records outlive the engine that
    // points to them.
    TVX_FreeEngine(engine_);
}

TVX_Engine* EngineHandle::engine() const {
    if (engine_ == nullptr) throw std::runtime_error("the engine is closed");
    return engine_;
}

void EngineHandle::close() {
    // The engine goes before functions_ is cleared, since it holds bare pointers to those records.
    // With engine_ null, later calls through engine() throw. Clearing drops references to Python
    // callables, so the caller must hold the GIL.
    TVX_FreeEngine(engine_);
    engine_ = nullptr;
    functions_.clear();
}

void EngineHandle::defineFunction(const std::string& name, py::object callable, int32_t minArgs,
                                  int32_t maxArgs) {
    // On the heap, so the address the engine keeps stays the same when the pointer moves into the
    // map. If the definition is refused, this record is freed on the throw and the map is left as
    // it was.
    auto function = std::make_unique<HostFunction>(HostFunction{this, name, std::move(callable)});
    int32_t code =
        TVX_DefineFunction(engine(), name.c_str(), minArgs, maxArgs, trampoline, function.get());
    checkDefinition(code, name);
    // A definition again replaces the callback: the one before goes.
    functions_[foldedName(name)] = std::move(function);
}

void EngineHandle::defineConstant(const std::string& name, py::handle value) {
    int32_t code = TVX_OK;
    if (py::isinstance<py::str>(value)) {
        // Text is tested first; whatever else Python can treat as a number becomes a double. A
        // bool counts as an int, so True is stored as 1.0, and an int above 2^53 may be rounded.
        code = TVX_DefineConstantText(engine(), name.c_str(), utf8Of(value).c_str());
    } else if (py::isinstance<py::float_>(value) || py::isinstance<py::int_>(value) ||
               PyNumber_Check(value.ptr()) != 0) {
        double number = py::cast<double>(value);
        code = TVX_DefineConstantNumber(engine(), name.c_str(), number);
    } else {
        throw py::type_error("a constant is a number or a str, not " +
                             std::string(Py_TYPE(value.ptr())->tp_name));
    }
    checkDefinition(code, name);
}

void EngineHandle::declare(const std::string& name) {
    checkDefinition(TVX_DeclareVariable(engine(), name.c_str()), name);
}

void EngineHandle::setDeclaredNamesOnly(bool only) {
    int32_t code = TVX_SetDeclaredNamesOnly(engine(), only ? 1 : 0);
    if (code != TVX_OK) raiseForCode(code, "setting");
    // Recorded only after the engine accepts it, so a refused change leaves the old value here.
    declaredNamesOnly_ = only;
}

void EngineHandle::setMemoryLimit(int64_t bytes) {
    if (bytes < 0) throw py::value_error("a memory budget is a number of bytes, 0 for none");
    int32_t code = TVX_SetMemoryLimit(engine(), bytes);
    if (code != TVX_OK) raiseForCode(code, "budget");
    memoryLimit_ = bytes;
}

EngineLock::EngineLock(EngineHandle& handle) : handle_(handle) {
    // A host function runs on the thread that holds the lock, and waiting here would be waiting
    // for itself. Reading the owner without the mutex is enough: only this thread ever stores its
    // own id.
    if (handle.owner_.load() == std::this_thread::get_id()) {
        throw std::runtime_error("a host function cannot use its own engine");
    }
    // A free lock is taken without giving up the GIL. Otherwise the GIL must be released while
    // waiting, because the holder may need it in trampoline to finish, and both threads would
    // stand still.
    if (!handle.mutex_.try_lock()) {
        py::gil_scoped_release released;
        handle.mutex_.lock();
    }
    handle.owner_.store(std::this_thread::get_id());
}

EngineLock::~EngineLock() {
    // Cleared before the unlock; afterwards, it could wipe the id the next holder has just stored,
    // and that thread's nested use would go unnoticed.
    handle_.owner_.store(std::thread::id());
    handle_.mutex_.unlock();
}

}  // namespace tarvenix_python
