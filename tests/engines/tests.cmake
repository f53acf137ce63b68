# Tests of the engine interface: its twins against the FC_ exports (both libraries in one process),
# engines side by side, released expressions, and the exported symbols of the engine library.
tarvenix_test_suite(engine_tests engines "tarvenix;tarvenix_engine")

add_test(NAME engine_exported_symbols
  COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:tarvenix_engine>
          -DEXPECTED=${CMAKE_CURRENT_LIST_DIR}/exported_symbols.txt
          -P ${PROJECT_SOURCE_DIR}/tests/api/check_exports.cmake)

# The free-id structure against a plain scan, in the core.
tarvenix_test_suite(engine_internal_tests engines/internal tarvenix_core)

# Eight engines on eight threads: as a plain test (and under the sanitizer build's ASan), and
# built once more with ThreadSanitizer from the library's own sources, which must find nothing.
find_package(Threads REQUIRED)
set(engine_threads_source ${CMAKE_CURRENT_LIST_DIR}/threads/engine_threads.cpp)
add_executable(engine_threads ${engine_threads_source})
target_link_libraries(engine_threads PRIVATE tarvenix tarvenix_engine Threads::Threads)
tarvenix_warnings(engine_threads)
add_test(NAME engine_threads COMMAND engine_threads)
set_tests_properties(engine_threads PROPERTIES TIMEOUT 120)

include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_FLAGS -fsanitize=thread)
set(CMAKE_REQUIRED_LINK_OPTIONS -fsanitize=thread)
check_cxx_source_compiles("int main() { return 0; }" TARVENIX_HAS_TSAN)
unset(CMAKE_REQUIRED_FLAGS)
unset(CMAKE_REQUIRED_LINK_OPTIONS)
if(TARVENIX_HAS_TSAN AND NOT TARVENIX_SANITIZE)
  file(GLOB tsan_library_sources CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/library/values/*.cpp ${PROJECT_SOURCE_DIR}/library/builtins/*.cpp
    ${PROJECT_SOURCE_DIR}/library/compiler/*.cpp ${PROJECT_SOURCE_DIR}/library/api/*.cpp)
  add_executable(engine_threads_tsan ${engine_threads_source} ${tsan_library_sources})
  target_include_directories(engine_threads_tsan PRIVATE
    ${PROJECT_SOURCE_DIR}/library ${PROJECT_SOURCE_DIR}/include)
  # Both faces live in one program here, so neither marks its exports for a library.
  target_compile_options(engine_threads_tsan PRIVATE -fsanitize=thread -g -O1)
  target_link_options(engine_threads_tsan PRIVATE -fsanitize=thread)
  target_link_libraries(engine_threads_tsan PRIVATE Threads::Threads)
  tarvenix_warnings(engine_threads_tsan)
  add_test(NAME engine_threads_tsan COMMAND engine_threads_tsan)
  set_tests_properties(engine_threads_tsan PROPERTIES TIMEOUT 300
    ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1:exitcode=66:second_deadlock_stack=1")
endif()
