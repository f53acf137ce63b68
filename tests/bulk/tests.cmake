# Bound variables and bulk calculation through the engine interface, as a host calls them.
tarvenix_test_suite(bulk_tests bulk tarvenix_engine)
