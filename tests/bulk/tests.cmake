# Bound variables and bulk calculation through the engine interface, as a host calls them, in the
# core, whose setting of when machine code is written the tests of bindings change; and hosts
# that calculate in bulk on threads of their engines at once, also under ThreadSanitizer.
tarvenix_test_suite(bulk_tests bulk tarvenix_core)
tarvenix_threads_test(bulk_threads ${CMAKE_CURRENT_LIST_DIR}/threads/bulk_threads.cpp tarvenix_engine)
# Bulk calculation under refused allocations: a program of its own, whose operator new refuses
# what each test asks it to.
tarvenix_test_suite(bulk_memory_tests bulk/memory tarvenix_engine)
