# Drives the calculator's console mode through standard input and compares its output line by line.
# cmake -DCALCULATOR=<program> -DWORK=<scratch dir> -DMODE=<mode> -P console_mode.cmake
# flag: --console is given while a window could be opened; auto: no display is there at all;
# dead_display: a display is named but no server answers there; no_platform: the platform named
# does not exist. The last two fall back to the console with one line on standard error.

# One line of input each, with the line the calculator must print for it. A CR before the line
# feed and a last line without a line feed are read as the expression alone.
set(input
  "2+3\n"
  "x\n"
  "2+3a\n"
  "pos(\"abc\")\n"
  "\"Привет\"\n"
  "7\r\n"
  "10/4")
set(expected
  "2+3 = 5\n"
  "x = \n"
  "COMPILATION ERROR in \"2+3a\": Syntax error in token '3'\n"
  "RUNTIME ERROR in \"pos(\"abc\")\": Pos function must have two arguments\n"
  "\"Привет\" = Привет\n"
  "7 = 7\n"
  "10/4 = 2.5\n")
string(CONCAT input ${input})
string(CONCAT expected ${expected})

if(MODE STREQUAL "flag")
  set(ENV{QT_QPA_PLATFORM} offscreen)
  set(arguments --console)
elseif(MODE STREQUAL "auto")
  unset(ENV{DISPLAY})
  unset(ENV{WAYLAND_DISPLAY})
  unset(ENV{QT_QPA_PLATFORM})
  set(arguments)
elseif(MODE STREQUAL "dead_display")
  set(ENV{DISPLAY} :7391)
  unset(ENV{WAYLAND_DISPLAY})
  unset(ENV{QT_QPA_PLATFORM})
  set(arguments)
  set(why "could not connect to display :7391")
elseif(MODE STREQUAL "no_platform")
  set(ENV{QT_QPA_PLATFORM} nosuchplatform)
  set(arguments)
  set(why "Could not find the Qt platform plugin \"nosuchplatform\" in \"\"")
else()
  message(FATAL_ERROR "MODE must be flag, auto, dead_display or no_platform, not '${MODE}'")
endif()

file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${WORK}/input-${MODE}.txt" "${input}")
execute_process(
  COMMAND "${CALCULATOR}" ${arguments}
  INPUT_FILE "${WORK}/input-${MODE}.txt"
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors
  RESULT_VARIABLE code
  TIMEOUT 60)

if(NOT code STREQUAL "0")
  message(FATAL_ERROR "calculator ended with '${code}'; its errors:\n${errors}")
endif()
if(DEFINED why)
  set(expected_errors "calculator: no window can be opened (${why}); the console mode runs instead\n")
else()
  set(expected_errors "")
endif()
if(NOT errors STREQUAL expected_errors)
  message(FATAL_ERROR "calculator wrote errors:\n${errors}\nexpected:\n${expected_errors}")
endif()
if(NOT output STREQUAL expected)
  message(FATAL_ERROR "calculator printed:\n${output}\nexpected:\n${expected}")
endif()
