# The Debian packages, made by CPack from the install components of Install.cmake, split the way
# Debian splits a library: libtarvenix1, libtarvenix-dev and tarvenix-calculator, each with its
# copyright and changelog. cpack --config <build>/CPackConfig.cmake makes them.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  return()
endif()
find_program(GZIP gzip)
if(NOT GZIP)
  message(STATUS "gzip not found: no Debian packages")
  return()
endif()
set(debian_dir ${CMAKE_CURRENT_LIST_DIR}/debian)

# Debian compresses changelogs and manual pages with gzip -9n: no name, no time in the header.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/debian)
function(tarvenix_gzip source target)
  execute_process(COMMAND ${GZIP} -9nc ${source} OUTPUT_FILE ${target} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip could not compress ${source}")
  endif()
endfunction()
tarvenix_gzip(${debian_dir}/changelog ${CMAKE_BINARY_DIR}/debian/changelog.gz)

# component -> package name, section, one-line summary, then the longer description, in lines
# of at most 80 characters as Debian's tools show them.
set(packages runtime dev)
if(TARGET calculator)
  list(APPEND packages calculator)
  tarvenix_gzip(${PROJECT_SOURCE_DIR}/frontend/calculator.1 ${CMAKE_BINARY_DIR}/debian/calculator.1.gz)
  install(FILES ${CMAKE_BINARY_DIR}/debian/calculator.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
    COMPONENT calculator)
endif()
set(about "Tarvenix compiles a formula text once into pseudocode and calculates
it as often as its host wants, with input variables set between
calculations; values are dynamically typed numbers, dates, times and
texts, and the results come back as a real, an integer or a text.")
set(runtime_package libtarvenix1)
set(runtime_section libs)
set(runtime_description "embeddable formula compiler and calculator
${about}

This package holds the two shared libraries: libtarvenix, with the FC_
interface of one engine per process, and libtarvenix_engine, with the
TVX_ interface of engines of their own.")
set(dev_package libtarvenix-dev)
set(dev_section libdevel)
set(dev_description "embeddable formula compiler and calculator - development files
${about}

This package holds the C headers of the twenty FC_ functions and of the
TVX_ engine interface, the header-only C++ layer over each, and the
CMake package (Tarvenix::tarvenix, Tarvenix::engine) and the pkg-config
files (tarvenix, tarvenix-engine) to build hosts with.")
set(calculator_package tarvenix-calculator)
set(calculator_section math)
set(calculator_description "calculator on the Tarvenix formula compiler
${about}

This package holds the calculator program: a window to type formulas
into, and a console mode that edits lines with a kept history at a
terminal and reads standard input otherwise.")

foreach(component IN LISTS packages)
  string(TOUPPER ${component} upper)
  set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${${component}_package})
  set(CPACK_DEBIAN_${upper}_PACKAGE_SECTION ${${component}_section})
  set(CPACK_DEBIAN_${upper}_DESCRIPTION "${${component}_description}")
  install(FILES ${debian_dir}/copyright ${CMAKE_BINARY_DIR}/debian/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${${component}_package} COMPONENT ${component})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvenix)
set(CPACK_PACKAGE_VENDOR "Tarvenix")
set(CPACK_PACKAGE_CONTACT "Tarvenix developers <dev@tarvenix.invalid>")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${packages})
set(CPACK_COMPONENT_DEV_DEPENDS runtime)
set(CPACK_COMPONENT_CALCULATOR_DEPENDS runtime)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE tarvenix)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_TARVENIX_MULTIARCH_SAME ${runtime_package} ${dev_package})
set(CPACK_STRIP_FILES ON)
# Dependencies on the system's libraries come from dpkg-shlibdeps; the program's own library is
# found in the build tree, and its package is named by the component dependency.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/library)
# The runtime package tells dpkg-shlibdeps of its users which version they need, and has the
# loader's cache rebuilt through the ldconfig trigger.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${debian_dir}/triggers)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# GNUInstallDirs picks the multiarch library folder only for the prefix /usr; a package made from
# another build would put the library where Debian does not look for it.
set(CPACK_TARVENIX_LIBDIR ${CMAKE_INSTALL_LIBDIR})
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(CPACK_TARVENIX_MULTIARCH_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE})
endif()
set(CPACK_PROJECT_CONFIG_FILE ${debian_dir}/check_layout.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${debian_dir}/finish_packages.cmake)
include(CPack)
