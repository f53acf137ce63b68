# Performance without a change of behaviour: the allocation counts around calculation (one
# executable whose malloc counts every heap allocation), and the numeric plan checked bit for bit
# against the pseudocode in the core.
tarvenix_test_suite(performance_tests performance tarvenix)
target_link_libraries(performance_tests PRIVATE tarvenix_engine)
tarvenix_test_suite(numeric_plan_tests performance/plan tarvenix_core)
