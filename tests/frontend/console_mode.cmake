# Drives the calculator through standard input and checks which mode it runs and what it prints.
# cmake -DCALCULATOR=<program> -DWORK=<scratch dir> -DMODE=<mode> -P console_mode.cmake
# Lines from a file or a pipe are calculated even where a window could be opened:
#   flag: --console is given; file, pipe: nothing is given, the offscreen platform could start;
#   auto: no display is there at all.
# Standard input /dev/null (what a desktop launcher gives) leaves the choice to the display:
#   dead_display: a display is named but no server answers there; no_platform: the platform
#   named does not exist: both fall back to the console with one line on standard error;
#   device: the offscreen platform starts, so the window opens and stays until it is closed.
# --window opens the window whatever standard input is:
#   window_with_file: it opens although lines come from a file; window_dead_display: it cannot
#   open, which ends the program with one line on why and the status 1.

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
file(MAKE_DIRECTORY "${WORK}")
set(input_file "${WORK}/input-${MODE}.txt")
file(WRITE "${input_file}" "${input}")

set(arguments)
set(source file)       # file, pipe or null
set(outcome console)   # console, window (still running when the time is up) or refused
unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})
unset(ENV{QT_QPA_PLATFORM})
if(MODE STREQUAL "flag")
  set(ENV{QT_QPA_PLATFORM} offscreen)
  set(arguments --console)
elseif(MODE STREQUAL "file")
  set(ENV{QT_QPA_PLATFORM} offscreen)
elseif(MODE STREQUAL "pipe")
  set(ENV{QT_QPA_PLATFORM} offscreen)
  set(source pipe)
elseif(MODE STREQUAL "auto")
elseif(MODE STREQUAL "dead_display")
  set(ENV{DISPLAY} :7391)
  set(source null)
  set(why "could not connect to display :7391")
elseif(MODE STREQUAL "no_platform")
  set(ENV{QT_QPA_PLATFORM} nosuchplatform)
  set(source null)
  set(why "Could not find the Qt platform plugin \"nosuchplatform\" in \"\"")
elseif(MODE STREQUAL "device")
  set(ENV{QT_QPA_PLATFORM} offscreen)
  set(source null)
  set(outcome window)
elseif(MODE STREQUAL "window_with_file")
  set(ENV{QT_QPA_PLATFORM} offscreen)
  set(arguments --window)
  set(outcome window)
elseif(MODE STREQUAL "window_dead_display")
  set(ENV{DISPLAY} :7391)
  set(arguments --window)
  set(outcome refused)
else()
  message(FATAL_ERROR "unknown MODE '${MODE}'")
endif()

# A window stays open: the time it is given to show that it does not end on its own.
if(outcome STREQUAL "window")
  set(timeout 3)
else()
  set(timeout 60)
endif()
if(source STREQUAL "pipe")
  execute_process(COMMAND cat "${input_file}" COMMAND "${CALCULATOR}" ${arguments}
    OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE code TIMEOUT ${timeout})
else()
  if(source STREQUAL "null")
    set(input_file /dev/null)
  endif()
  execute_process(COMMAND "${CALCULATOR}" ${arguments} INPUT_FILE "${input_file}"
    OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE code TIMEOUT ${timeout})
endif()

if(outcome STREQUAL "window")
  if(NOT code MATCHES "timeout" OR NOT output STREQUAL "")
    message(FATAL_ERROR "calculator did not keep a window open: it ended with '${code}', printed:\n"
                        "${output}\nand wrote:\n${errors}")
  endif()
  return()
endif()
if(outcome STREQUAL "refused")
  set(expected_errors "calculator: no window can be opened (could not connect to display :7391)\n")
  if(NOT code STREQUAL "1" OR NOT output STREQUAL "" OR NOT errors STREQUAL expected_errors)
    message(FATAL_ERROR "calculator --window without a display ended with '${code}', printed:\n"
                        "${output}\nand wrote:\n${errors}")
  endif()
  return()
endif()

if(NOT code STREQUAL "0")
  message(FATAL_ERROR "calculator ended with '${code}'; its errors:\n${errors}")
endif()
if(DEFINED why)
  set(expected_errors "calculator: no window can be opened (${why}); the console mode runs instead\n")
  set(expected "")
else()
  set(expected_errors "")
endif()
if(NOT errors STREQUAL expected_errors)
  message(FATAL_ERROR "calculator wrote errors:\n${errors}\nexpected:\n${expected_errors}")
endif()
if(NOT output STREQUAL expected)
  message(FATAL_ERROR "calculator printed:\n${output}\nexpected:\n${expected}")
endif()
