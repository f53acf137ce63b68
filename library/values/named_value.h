// NamedValue: a name and a value; the element of the constant, variable and symbol tables.
#pragma once

#include "values/datum.h"
#include "values/shared_string.h"

namespace tarvenix {

struct NamedValue {
    String name;
    Datum value;
};

}  // namespace tarvenix
