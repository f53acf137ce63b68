# Installation: the headers, the two shared libraries with their SONAMEs, a CMake package with
# Tarvenix::tarvenix and Tarvenix::engine, a pkg-config file for each library, and a Debian
# package made by CPack. (Split packages: libtarvenix_engine.so.1 belongs with the runtime,
# tarvenix_engine.h, tarvenix_engine.hpp, the .so link and tarvenix-engine.pc with the dev files.)
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS tarvenix tarvenix_engine EXPORT TarvenixTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
file(GLOB public_headers ${PROJECT_SOURCE_DIR}/include/*.h ${PROJECT_SOURCE_DIR}/include/*.hpp)
install(FILES ${public_headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Tarvenix)
install(EXPORT TarvenixTargets NAMESPACE Tarvenix:: DESTINATION ${package_dir})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/TarvenixConfig.cmake.in
  ${CMAKE_BINARY_DIR}/TarvenixConfig.cmake INSTALL_DESTINATION ${package_dir})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/TarvenixConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/TarvenixConfig.cmake ${CMAKE_BINARY_DIR}/TarvenixConfigVersion.cmake
  DESTINATION ${package_dir})

# The prefix is read when the file is installed, so a --prefix given to cmake --install counts.
install(CODE "
  set(CMAKE_INSTALL_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  set(CMAKE_INSTALL_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
  set(CMAKE_INSTALL_INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
  set(PROJECT_VERSION \"${PROJECT_VERSION}\")
  foreach(pc tarvenix tarvenix-engine)
    configure_file(\"${CMAKE_CURRENT_LIST_DIR}/\${pc}.pc.in\" \"${CMAKE_BINARY_DIR}/\${pc}.pc\" @ONLY)
    file(INSTALL \"${CMAKE_BINARY_DIR}/\${pc}.pc\"
         DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig\")
  endforeach()
")

set(CPACK_PACKAGE_NAME libtarvenix)
set(CPACK_PACKAGE_VENDOR "Tarvenix")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Embeddable formula compiler and calculator")
set(CPACK_PACKAGE_CONTACT "Tarvenix developers <dev@tarvenix.invalid>")
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6")
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
include(CPack)
