// CError: the compiler's exception, caught only by the compile driver.
#pragma once

#include "values/shared_string.h"

namespace tarvenix {

class CError {
public:
    // The message is the format with its one "%s" replaced by the argument.
    CError(const char* format, const char* argument) : message_(format, argument) {}
    CError(const char* format, const String& argument) : message_(format, argument.text()) {}
    const String& message() const { return message_; }

private:
    String message_;
};

}  // namespace tarvenix
