// Host functions: the records that stand for them in call nodes, and the values they see.
#include "api/host_functions.h"

#include <array>
#include <memory>
#include <vector>

#include "api/engine.h"
#include "values/messages.h"

namespace tarvenix {

namespace {

// The arguments of most calls fit here; more take the heap.
constexpr int kLocalArguments = 8;

// While a host function runs, its engine is busy and nothing of it runs: what is made counts
// with the process. The accessors count for the engine again where they make anything.
class HostScope {
  public:
    HostScope() : counts_(liveCounts) { countFor(nullptr); }
    ~HostScope() { liveCounts = counts_; }
    HostScope(const HostScope&) = delete;
    HostScope& operator=(const HostScope&) = delete;

  private:
    AllocationCounts* counts_;
};

// Calls the host function of the call's callee with the node's arguments; its result starts as
// the plain empty value.
void callHost(CodeWord* v, CallContext& context) {
    Datum& result = *v[0].reg;
    result.clear();
    const HostCall& call = static_cast<const HostCall&>(*context.callee);
    Engine* e = call.engine;
    int count = argumentCount(v);
    if (count < call.minArgs || (call.maxArgs >= 0 && count > call.maxArgs)) {
        result.setError(kHostArgumentCount);
        return;
    }
    std::array<TVX_Value, kLocalArguments + 1> localValues;
    std::array<const TVX_Value*, kLocalArguments> localPointers{};
    std::unique_ptr<TVX_Value[]> moreValues;
    std::unique_ptr<const TVX_Value*[]> morePointers;
    TVX_Value* values = localValues.data();
    const TVX_Value** pointers = localPointers.data();
    if (count > kLocalArguments) {
        moreValues = std::make_unique<TVX_Value[]>(static_cast<std::size_t>(count) + 1);
        morePointers = std::make_unique<const TVX_Value*[]>(static_cast<std::size_t>(count));
        values = moreValues.get();
        pointers = morePointers.get();
    }
    for (int i = 0; i < count; ++i) {
        TVX_Value& argument = values[i + 1];
        argument.datum = v[i + 1].reg;
        argument.engine = e;
        pointers[i] = &argument;
    }
    values[0].datum = &result;
    values[0].engine = e;
    values[0].result = true;
    {
        HostScope scope;
        call.function(call.user, count, pointers, &values[0]);
    }
}

}  // namespace

HostCall::HostCall(Engine& e) : Callee{callHost, BuiltinId::Host}, engine(&e) {}

const char* HostMessages::keep(const char* message) {
    if (message == nullptr || message[0] == '\0') return kHostFailed;
    auto found = kept_.find(std::string_view(message));
    if (found != kept_.end()) return found->c_str();
    if (kept_.size() >= kMaxMessages) return kHostFailed;
    return kept_.emplace(message).first->c_str();
}

}  // namespace tarvenix
