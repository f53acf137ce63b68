# Checks that the calculator imports exactly its six functions of the library, and no other.
# cmake -DCALCULATOR=<program> -DNM=<nm> -P imports.cmake
execute_process(
  COMMAND "${NM}" -D --undefined-only "${CALCULATOR}"
  OUTPUT_VARIABLE symbols
  RESULT_VARIABLE code)
if(NOT code STREQUAL "0")
  message(FATAL_ERROR "${NM} failed with '${code}'")
endif()

string(REGEX MATCHALL "FC_[A-Za-z]+" imported "${symbols}")
list(REMOVE_DUPLICATES imported)
list(SORT imported)
set(expected FC_CalcString FC_Compile FC_Finish FC_GetFreeExprID FC_GetLastMessage FC_Start)
if(NOT imported STREQUAL expected)
  message(FATAL_ERROR "calculator imports '${imported}', expected '${expected}'")
endif()
