# Installation, split into the components that the Debian packages follow:
#   runtime    the two shared libraries (FC_ and TVX_ interfaces)    -> libtarvenix1
#   dev        headers, .so links, CMake package, the two .pc files  -> libtarvenix-dev
#   calculator the program, installed from frontend/                 -> tarvenix-calculator
#   python     the Python package tarvenix with its metadata, into the interpreter's site folder
#              (installed from python/)                              -> python3-tarvenix
# DebianPackages.cmake makes the three packages from them.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# One shared library of the project: the file with its SONAME into runtime, the link and the
# exported target into dev. A further library is one more call.
function(tarvenix_install_library target)
  install(TARGETS ${target} EXPORT TarvenixTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
endfunction()

tarvenix_install_library(tarvenix)
tarvenix_install_library(tarvenix_engine)

file(GLOB public_headers ${PROJECT_SOURCE_DIR}/include/*.h ${PROJECT_SOURCE_DIR}/include/*.hpp)
install(FILES ${public_headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Tarvenix)
install(EXPORT TarvenixTargets NAMESPACE Tarvenix:: DESTINATION ${package_dir} COMPONENT dev)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/TarvenixConfig.cmake.in
  ${CMAKE_BINARY_DIR}/TarvenixConfig.cmake INSTALL_DESTINATION ${package_dir})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/TarvenixConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/TarvenixConfig.cmake ${CMAKE_BINARY_DIR}/TarvenixConfigVersion.cmake
  DESTINATION ${package_dir} COMPONENT dev)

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
" COMPONENT dev)
