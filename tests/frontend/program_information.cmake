# Checks --help and --version (their text on standard output, nothing else, exit code 0) and the
# command lines that are refused (one line on why and the usage on standard error, exit code 2),
# each at once: with no display and no input, so that a program which went on would show it;
# then the name the program says when started by another, and the manual page.
# cmake -DCALCULATOR=<program> -DVERSION=<version> -DWORK=<scratch dir> -DMANUAL=<manual page>
#       -P program_information.cmake
unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})
set(ENV{QT_QPA_PLATFORM} offscreen)

set(usage "Usage: calculator \\[--console \\| --window\\] \\[--help\\] \\[--version\\] \\[Qt options\\]\n")

# Arguments (separated by "|"), the exit code, then regular expressions for the whole standard
# output and the whole standard error.
set(cases
  "--version" 0 "^calculator \\(Tarvenix\\) ${VERSION}\n$" "^$"
  "--help" 0 "^${usage}.*\n  --console .*\n  --window .*history.*\\.functions.*\n$" "^$"
  "--console|--help" 0 "^${usage}" "^$"
  "-h" 0 "^${usage}" "^$"
  "--version|--help" 0 "^calculator \\(Tarvenix\\) " "^$"
  "--bogus" 2 "^$" "^calculator: unknown option '--bogus'\n${usage}$"
  "-V" 2 "^$" "^calculator: unknown option '-V'\n${usage}$"
  "--bogus|--help" 2 "^$" "^calculator: unknown option '--bogus'\n${usage}$"
  "--console|-platform" 2 "^$" "^calculator: option '-platform' needs a value\n${usage}$"
  "2+3" 2 "^$" "^calculator: unexpected argument '2\\+3'\n${usage}$")

list(LENGTH cases count)
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last} 4)
  math(EXPR c "${i} + 1")
  math(EXPR o "${i} + 2")
  math(EXPR e "${i} + 3")
  list(GET cases ${i} arguments)
  list(GET cases ${c} expected_code)
  list(GET cases ${o} output_pattern)
  list(GET cases ${e} errors_pattern)
  string(REPLACE "|" ";" arguments "${arguments}")
  execute_process(
    COMMAND "${CALCULATOR}" ${arguments}
    INPUT_FILE /dev/null
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors
    RESULT_VARIABLE code
    TIMEOUT 30)
  if(NOT code STREQUAL expected_code OR NOT output MATCHES "${output_pattern}"
     OR NOT errors MATCHES "${errors_pattern}")
    message(FATAL_ERROR "calculator ${arguments}: code '${code}', errors '${errors}', output:\n${output}")
  endif()
endforeach()

# Started by another name, as the package installs it, the program says that name.
file(MAKE_DIRECTORY "${WORK}")
file(CREATE_LINK "${CALCULATOR}" "${WORK}/tarvenix-calculator" SYMBOLIC)
execute_process(COMMAND "${WORK}/tarvenix-calculator" --version INPUT_FILE /dev/null
  OUTPUT_VARIABLE output RESULT_VARIABLE code TIMEOUT 30)
if(NOT code STREQUAL "0" OR NOT output STREQUAL "tarvenix-calculator (Tarvenix) ${VERSION}\n")
  message(FATAL_ERROR "tarvenix-calculator --version: code '${code}', output:\n${output}")
endif()
execute_process(COMMAND "${WORK}/tarvenix-calculator" --bogus INPUT_FILE /dev/null
  ERROR_VARIABLE errors RESULT_VARIABLE code TIMEOUT 30)
if(NOT code STREQUAL "2" OR NOT errors MATCHES "^tarvenix-calculator: unknown option '--bogus'\nUsage: tarvenix-calculator ")
  message(FATAL_ERROR "tarvenix-calculator --bogus: code '${code}', errors:\n${errors}")
endif()

# The manual page is of this version and has the sections a reader looks for.
file(READ "${MANUAL}" manual)
foreach(pattern "^\\.TH TARVENIX-CALCULATOR 1 \"[^\"]*\" \"Tarvenix ${VERSION}\"" "\n\\.SH EXIT STATUS\n"
                "\n\\.SH EXAMPLES\n" "language\\.md" "\n\\.B \\\\-\\\\-window\n" "\n\\.B \\.functions\n")
  if(NOT manual MATCHES "${pattern}")
    message(FATAL_ERROR "${MANUAL} lacks ${pattern}")
  endif()
endforeach()
