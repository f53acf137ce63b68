# Robustness: bad input at every export, lifetimes and leaks, the soak, the small stack, and the
# replay of the fuzz inputs (seed corpus and regressions) through the fuzz targets' own code.
find_package(Threads REQUIRED)

add_executable(robustness_tests
  ${CMAKE_CURRENT_LIST_DIR}/bad_input_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lifetime_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/soak_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/small_stack_test.cpp)
target_link_libraries(robustness_tests PRIVATE tarvenix GTest::gtest GTest::gtest_main
  Threads::Threads)
target_include_directories(robustness_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
tarvenix_warnings(robustness_tests)
gtest_discover_tests(robustness_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)

set(fuzz_dir ${PROJECT_SOURCE_DIR}/fuzz)
foreach(target formula interface value engines bulk)
  add_executable(fuzz_replay_${target} ${fuzz_dir}/fuzz_${target}.cpp ${fuzz_dir}/replay_main.cpp)
  target_include_directories(fuzz_replay_${target} PRIVATE ${fuzz_dir})
  target_link_libraries(fuzz_replay_${target} PRIVATE tarvenix tarvenix_engine)
  tarvenix_warnings(fuzz_replay_${target})
  add_test(NAME fuzz_replay_${target}
    COMMAND fuzz_replay_${target} ${fuzz_dir}/corpus/${target} ${fuzz_dir}/regressions/${target})
  set_tests_properties(fuzz_replay_${target} PROPERTIES TIMEOUT 300)
endforeach()

# The formula target's growth bound reads the heap count; it must see the heap natively and, in
# a build without sanitizers, under valgrind, whose malloc glibc's counters do not see.
add_executable(fuzz_heap_count_tests ${CMAKE_CURRENT_LIST_DIR}/heap_count_test.cpp)
target_include_directories(fuzz_heap_count_tests PRIVATE ${fuzz_dir})
target_link_libraries(fuzz_heap_count_tests PRIVATE tarvenix GTest::gtest GTest::gtest_main)
tarvenix_warnings(fuzz_heap_count_tests)
add_test(NAME fuzz_heap_count COMMAND fuzz_heap_count_tests)
find_program(VALGRIND valgrind)
find_program(PRLIMIT prlimit)
if(VALGRIND AND PRLIMIT AND NOT TARVENIX_SANITIZE)
  add_test(NAME fuzz_heap_count_valgrind
    COMMAND ${VALGRIND} -q --error-exitcode=1 $<TARGET_FILE:fuzz_heap_count_tests>)
  # Should the bound fail all the same, the address space limit ends the growth in seconds
  # rather than letting it take the machine's memory.
  add_test(NAME fuzz_replay_formula_valgrind
    COMMAND ${PRLIMIT} --as=4000000000 ${VALGRIND} -q --error-exitcode=1
            $<TARGET_FILE:fuzz_replay_formula> ${fuzz_dir}/corpus/formula
            ${fuzz_dir}/regressions/formula)
  set_tests_properties(fuzz_heap_count_valgrind fuzz_replay_formula_valgrind PROPERTIES TIMEOUT 300)
endif()
