# Tests of the calculator program: its window under Qt Test, its console mode, its terminal
# session, its options and its imports.
if(NOT TARGET calculator)
  return()
endif()

add_executable(calculator_tests
  ${CMAKE_CURRENT_LIST_DIR}/calculator_form_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/caret_line_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/command_line_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/console_commands_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/history_file_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_mode_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_main.cpp)
target_link_libraries(calculator_tests PRIVATE calculator_parts Qt6::Test)
set_target_properties(calculator_tests PROPERTIES AUTOMOC ON)
tarvenix_warnings(calculator_tests)
add_test(NAME calculator_window COMMAND calculator_tests)
set_tests_properties(calculator_window PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)

add_executable(calculator_probe_tests ${CMAKE_CURRENT_LIST_DIR}/window_probe_test.cpp)
target_link_libraries(calculator_probe_tests PRIVATE calculator_parts Qt6::Test)
set_target_properties(calculator_probe_tests PROPERTIES AUTOMOC ON)
tarvenix_warnings(calculator_probe_tests)
add_test(NAME calculator_window_probe COMMAND calculator_probe_tests)
set_tests_properties(calculator_window_probe PROPERTIES TIMEOUT 120)

foreach(mode flag file pipe auto dead_display no_platform device window_with_file window_dead_display)
  add_test(NAME calculator_console_${mode}
    COMMAND ${CMAKE_COMMAND} -DCALCULATOR=$<TARGET_FILE:calculator>
      -DWORK=${CMAKE_CURRENT_BINARY_DIR}/calculator_console -DMODE=${mode}
      -P ${CMAKE_CURRENT_LIST_DIR}/console_mode.cmake)
  set_tests_properties(calculator_console_${mode} PROPERTIES TIMEOUT 120)
endforeach()

add_test(NAME calculator_information
  COMMAND ${CMAKE_COMMAND} -DCALCULATOR=$<TARGET_FILE:calculator> -DVERSION=${PROJECT_VERSION}
    -DWORK=${CMAKE_CURRENT_BINARY_DIR}/calculator_information
    -DMANUAL=${PROJECT_SOURCE_DIR}/frontend/tarvenix-calculator.1
    -P ${CMAKE_CURRENT_LIST_DIR}/program_information.cmake)

# The console for a person, under a pseudo-terminal.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME calculator_terminal
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/terminal_session.py $<TARGET_FILE:calculator>
    ${CMAKE_CURRENT_BINARY_DIR}/calculator_terminal ${PROJECT_VERSION})
set_tests_properties(calculator_terminal PROPERTIES TIMEOUT 300)

if(CMAKE_NM AND NOT WIN32 AND NOT APPLE)
  add_test(NAME calculator_imports
    COMMAND ${CMAKE_COMMAND} -DCALCULATOR=$<TARGET_FILE:calculator> -DNM=${CMAKE_NM}
      -P ${CMAKE_CURRENT_LIST_DIR}/imports.cmake)
endif()
