# Checks --help and --version: their text on standard output, nothing else, exit code 0, at once
# (with no display and no input, so that a program which went on would show it).
# cmake -DCALCULATOR=<program> -DVERSION=<version> -P program_information.cmake
unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})
set(ENV{QT_QPA_PLATFORM} offscreen)

# Arguments (separated by ";"), then a regular expression for the whole output.
set(cases
  "--version" "^calculator \\(Tarvenix\\) ${VERSION}\n$"
  "--help" "^Usage: calculator \\[--console\\] \\[--help\\] \\[--version\\] .*\n  --console .*history.*\n$"
  "--console|--help" "^Usage: calculator "
  "-h" "^Usage: calculator "
  "--version|--help" "^calculator \\(Tarvenix\\) ")

list(LENGTH cases count)
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last} 2)
  math(EXPR j "${i} + 1")
  list(GET cases ${i} arguments)
  list(GET cases ${j} pattern)
  string(REPLACE "|" ";" arguments "${arguments}")
  execute_process(
    COMMAND "${CALCULATOR}" ${arguments}
    INPUT_FILE /dev/null
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors
    RESULT_VARIABLE code
    TIMEOUT 30)
  if(NOT code STREQUAL "0" OR NOT errors STREQUAL "" OR NOT output MATCHES "${pattern}")
    message(FATAL_ERROR "calculator ${arguments}: code '${code}', errors '${errors}', output:\n${output}")
  endif()
endforeach()
