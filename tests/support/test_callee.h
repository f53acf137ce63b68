// Callees of the tests' own routines, which stand beside the built-ins as a host function does.
#pragma once

#include "builtins/builtin.h"

namespace tarvenix_test {

// The callee of routine F: one address for the program, as every callee has.
template <tarvenix::BuiltinCall F>
inline constexpr tarvenix::Callee kCallee{F, tarvenix::BuiltinId::Host};

template <tarvenix::BuiltinCall F>
constexpr tarvenix::Builtin callee() {
    return &kCallee<F>;
}

}  // namespace tarvenix_test
