# Checks that the calculator imports exactly its six functions of the library, and of the engine
# interface only what the console's marks, hints, listing and completion need, nothing else.
# cmake -DCALCULATOR=<program> -DNM=<nm> -P imports.cmake
execute_process(
  COMMAND "${NM}" -D --undefined-only "${CALCULATOR}"
  OUTPUT_VARIABLE symbols
  RESULT_VARIABLE code)
if(NOT code STREQUAL "0")
  message(FATAL_ERROR "${NM} failed with '${code}'")
endif()

foreach(prefix FC TVX)
  string(REGEX MATCHALL "${prefix}_[A-Za-z]+" imported "${symbols}")
  list(REMOVE_DUPLICATES imported)
  list(SORT imported)
  set(${prefix}_imported ${imported})
endforeach()
set(expected FC_CalcString FC_Compile FC_Finish FC_GetFreeExprID FC_GetLastMessage FC_Start)
if(NOT FC_imported STREQUAL expected)
  message(FATAL_ERROR "calculator imports '${FC_imported}', expected '${expected}'")
endif()
set(expected TVX_Compile TVX_FreeEngine TVX_GetBuiltin TVX_GetErrorHint TVX_GetErrorPosition TVX_GetLastMessage
  TVX_NewEngine)
if(NOT TVX_imported STREQUAL expected)
  message(FATAL_ERROR "calculator imports '${TVX_imported}' of the engine interface, expected '${expected}'")
endif()
