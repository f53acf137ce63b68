# Bound variables and bulk calculation through the engine interface, as a host calls them; and
# hosts that calculate in bulk on threads of their engines at once, also under ThreadSanitizer.
tarvenix_test_suite(bulk_tests bulk tarvenix_engine)

find_package(Threads REQUIRED)
set(bulk_threads_source ${CMAKE_CURRENT_LIST_DIR}/threads/bulk_threads.cpp)
add_executable(bulk_threads ${bulk_threads_source})
target_link_libraries(bulk_threads PRIVATE tarvenix_engine Threads::Threads)
tarvenix_warnings(bulk_threads)
add_test(NAME bulk_threads COMMAND bulk_threads)
set_tests_properties(bulk_threads PROPERTIES TIMEOUT 120)

include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_FLAGS -fsanitize=thread)
set(CMAKE_REQUIRED_LINK_OPTIONS -fsanitize=thread)
check_cxx_source_compiles("int main() { return 0; }" TARVENIX_HAS_TSAN)
unset(CMAKE_REQUIRED_FLAGS)
unset(CMAKE_REQUIRED_LINK_OPTIONS)
if(TARVENIX_HAS_TSAN AND NOT TARVENIX_SANITIZE)
  file(GLOB bulk_tsan_sources CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/library/values/*.cpp ${PROJECT_SOURCE_DIR}/library/builtins/*.cpp
    ${PROJECT_SOURCE_DIR}/library/compiler/*.cpp ${PROJECT_SOURCE_DIR}/library/api/*.cpp)
  add_executable(bulk_threads_tsan ${bulk_threads_source} ${bulk_tsan_sources})
  target_include_directories(bulk_threads_tsan PRIVATE
    ${PROJECT_SOURCE_DIR}/library ${PROJECT_SOURCE_DIR}/include)
  target_compile_options(bulk_threads_tsan PRIVATE -fsanitize=thread -g -O1)
  target_link_options(bulk_threads_tsan PRIVATE -fsanitize=thread)
  target_link_libraries(bulk_threads_tsan PRIVATE Threads::Threads)
  tarvenix_warnings(bulk_threads_tsan)
  add_test(NAME bulk_threads_tsan COMMAND bulk_threads_tsan)
  set_tests_properties(bulk_threads_tsan PROPERTIES TIMEOUT 300
    ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1:exitcode=66:second_deadlock_stack=1")
endif()
