# Installs into a temporary prefix and builds the example hosts against it, through the CMake
# package and through pkg-config.
if(NOT TARVENIX_SANITIZE)
  add_test(NAME install_and_build_hosts
    COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
            -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/install-test
            -P ${CMAKE_CURRENT_LIST_DIR}/install_test.cmake)
  set_tests_properties(install_and_build_hosts PROPERTIES TIMEOUT 600 RUN_SERIAL ON)
endif()
