# Tests of the engine interface: its twins against the FC_ exports (both libraries in one process),
# engines side by side, released expressions, and the exported symbols of the engine library.
tarvenix_test_suite(engine_tests engines "tarvenix;tarvenix_engine")

add_test(NAME engine_exported_symbols
  COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:tarvenix_engine>
          -DEXPECTED=${CMAKE_CURRENT_LIST_DIR}/exported_symbols.txt
          -DSYMBOLS=${PROJECT_SOURCE_DIR}/debian/libtarvenix1.symbols -DSONAME=libtarvenix_engine.so.1
          -P ${PROJECT_SOURCE_DIR}/tests/api/check_exports.cmake)

# The free-id structure against a plain scan, in the core.
tarvenix_test_suite(engine_internal_tests engines/internal tarvenix_core)

# Eight engines on eight threads: as a plain test (and under the sanitizer build's ASan), and
# under ThreadSanitizer, which must find nothing.
tarvenix_threads_test(engine_threads ${CMAKE_CURRENT_LIST_DIR}/threads/engine_threads.cpp
  tarvenix tarvenix_engine)

# The example hosts of the guide's chapter on engines print what the chapter says.
if(TARGET example_engines_c)
  add_test(NAME example_engines_c COMMAND example_engines_c)
  set_tests_properties(example_engines_c PROPERTIES PASS_REGULAR_EXPRESSION "${example_engines_output}")
  add_test(NAME example_engines_cpp COMMAND example_engines_cpp)
  set_tests_properties(example_engines_cpp PROPERTIES PASS_REGULAR_EXPRESSION "${example_engines_output}")
endif()
