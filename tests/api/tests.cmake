# Checks of the built library itself: exactly the twenty exports, and a header usable from C.
add_test(NAME exported_symbols
  COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:tarvenix>
          -DEXPECTED=${CMAKE_CURRENT_LIST_DIR}/exported_symbols.txt
          -DSYMBOLS=${PROJECT_SOURCE_DIR}/debian/libtarvenix1.symbols -DSONAME=libtarvenix.so.1
          -P ${CMAKE_CURRENT_LIST_DIR}/check_exports.cmake)

add_executable(header_in_c ${CMAKE_CURRENT_LIST_DIR}/header_in_c.c)
set_target_properties(header_in_c PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
target_link_libraries(header_in_c PRIVATE tarvenix)
tarvenix_warnings(header_in_c)
add_test(NAME header_in_c COMMAND header_in_c)

# The example hosts of the embedding guide print what the guide says.
if(TARGET example_host_c)
  add_test(NAME example_host_c COMMAND example_host_c)
  set_tests_properties(example_host_c PROPERTIES PASS_REGULAR_EXPRESSION "${example_host_c_output}")
  add_test(NAME example_host_cpp COMMAND example_host_cpp)
  set_tests_properties(example_host_cpp PROPERTIES PASS_REGULAR_EXPRESSION "${example_host_cpp_output}")
endif()

# Before C++17 the C++ layer says what it needs rather than failing somewhere inside.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_test(NAME cxx_layer_names_its_standard
    COMMAND ${CMAKE_CXX_COMPILER} -std=c++14 -fsyntax-only -x c++
            -I${PROJECT_SOURCE_DIR}/include ${PROJECT_SOURCE_DIR}/include/tarvenix.hpp)
  set_tests_properties(cxx_layer_names_its_standard PROPERTIES
    PASS_REGULAR_EXPRESSION "tarvenix.hpp needs C\\+\\+17 or later")
endif()

# The bound and bulk hosts of the embedding guide.
if(TARGET example_bulk_host_c)
  add_test(NAME example_bulk_host_c COMMAND example_bulk_host_c)
  set_tests_properties(example_bulk_host_c PROPERTIES PASS_REGULAR_EXPRESSION
    "${example_bulk_host_c_output}")
  add_test(NAME example_bulk_host_cpp COMMAND example_bulk_host_cpp)
  set_tests_properties(example_bulk_host_cpp PROPERTIES PASS_REGULAR_EXPRESSION
    "${example_bulk_host_cpp_output}")
endif()
