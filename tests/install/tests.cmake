# Installs into a temporary prefix and builds the example hosts against it, through the CMake
# package and through pkg-config; then builds the Debian packages with dpkg-buildpackage from a
# copy of the sources, checks them with lintian, installs them with dpkg into a root of their
# own and does the same there.
if(NOT TARVENIX_SANITIZE)
  add_test(NAME install_and_build_hosts
    COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
            -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/install-test
            -DMULTIARCH=${CMAKE_LIBRARY_ARCHITECTURE} -DVERSION=${PROJECT_VERSION}
            -P ${CMAKE_CURRENT_LIST_DIR}/install_test.cmake)
  set_tests_properties(install_and_build_hosts PROPERTIES TIMEOUT 900 RUN_SERIAL ON)
endif()
