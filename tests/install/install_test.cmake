# Script of the install test: install, then build and run the hosts of both libraries and the
# calculator against the installed files; then make the Debian packages, check them with lintian,
# install them with dpkg into a root of their own and do the same against that root.
# cmake -DBUILD_DIR=<release build> -DSOURCE_DIR=<sources> -DWORK_DIR=<scratch>
#       -DCXX=<compiler> -DMULTIARCH=<multiarch triplet> -P install_test.cmake
set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "Failed: ${ARGN}\n${out}\n${err}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

function(expect_output pattern what)
  if(NOT output MATCHES "${pattern}")
    message(FATAL_ERROR "${what} printed: ${output}")
  endif()
endfunction()

# Builds the example hosts of both libraries through the CMake package found under root, linking
# with an rpath to libdir, and runs them. Each imported target must name its include folder once.
function(check_cmake_hosts root libdir label)
  set(host ${WORK_DIR}/host-${label})
  file(WRITE ${host}/CMakeLists.txt "
cmake_minimum_required(VERSION 3.25)
project(host C CXX)
find_package(Tarvenix 1 REQUIRED)
find_package(Threads REQUIRED)
foreach(target Tarvenix::tarvenix Tarvenix::engine)
  get_target_property(include_dirs \${target} INTERFACE_INCLUDE_DIRECTORIES)
  list(LENGTH include_dirs count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR \"\${target} lists its include folders '\${include_dirs}'\")
  endif()
endforeach()
add_executable(host_c ${SOURCE_DIR}/examples/host.c)
target_link_libraries(host_c PRIVATE Tarvenix::tarvenix)
# A host that asks for C++14 builds: the package's target raises it to the C++17 it needs.
add_executable(host_cpp ${SOURCE_DIR}/examples/host.cpp)
set_target_properties(host_cpp PROPERTIES CXX_STANDARD 14)
target_link_libraries(host_cpp PRIVATE Tarvenix::tarvenix)
add_executable(engines_c ${SOURCE_DIR}/examples/engines.c)
target_link_libraries(engines_c PRIVATE Tarvenix::engine Threads::Threads)
add_executable(engines_cpp ${SOURCE_DIR}/examples/engines.cpp)
set_target_properties(engines_cpp PROPERTIES CXX_STANDARD 14)
target_link_libraries(engines_cpp PRIVATE Tarvenix::engine Threads::Threads)
")
  run(${CMAKE_COMMAND} -S ${host} -B ${host}/build -G Ninja -DCMAKE_PREFIX_PATH=${root}
      -DCMAKE_BUILD_RPATH=${libdir})
  run(${CMAKE_COMMAND} --build ${host}/build)
  run(${host}/build/host_c)
  expect_output("x = 3: 7" "host_c (${label})")
  run(${host}/build/host_cpp)
  expect_output("Total: 100.00 EUR" "host_cpp (${label})")
  foreach(engines engines_c engines_cpp)
    run(${host}/build/${engines})
    expect_output("850 EUR" "${engines} (${label})")
  endforeach()
endfunction()

# Builds source with the flags pkg-config gives for module from pc_dir (sysroot: where the root
# of the file's paths lies, or empty), runs it and expects pattern in what it prints.
function(check_pkgconfig_build module source pattern pc_dir sysroot libdir label)
  find_program(PKG_CONFIG pkg-config REQUIRED)
  set(ENV{PKG_CONFIG_PATH} "${pc_dir}")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "${sysroot}")
  run(${PKG_CONFIG} --cflags --libs ${module})
  unset(ENV{PKG_CONFIG_SYSROOT_DIR})
  string(STRIP "${output}" flags)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  set(program ${WORK_DIR}/${module}_pc-${label})
  run(cc ${source} ${flags} -pthread -Wl,-rpath,${libdir} -o ${program})
  run(${program})
  expect_output("${pattern}" "the ${module} host (pkg-config, ${label})")
endfunction()

# The C hosts of both libraries, built through pkg-config.
function(check_pkgconfig_hosts pc_dir sysroot libdir label)
  check_pkgconfig_build(tarvenix ${SOURCE_DIR}/examples/host.c "x = 1: 3"
    "${pc_dir}" "${sysroot}" ${libdir} ${label})
  check_pkgconfig_build(tarvenix-engine ${SOURCE_DIR}/examples/engines.c
    "Undeclared name 'heigth' at 8" "${pc_dir}" "${sysroot}" ${libdir} ${label})
endfunction()

# The installed program calculates from standard input.
function(check_calculator program label)
  file(WRITE ${WORK_DIR}/calculator-input.txt "2+3\n")
  execute_process(COMMAND ${program} --console INPUT_FILE ${WORK_DIR}/calculator-input.txt
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors TIMEOUT 60)
  if(NOT status EQUAL 0 OR NOT output STREQUAL "2+3 = 5\n")
    message(FATAL_ERROR "the calculator (${label}) ended with '${status}' and printed:\n${output}\n${errors}")
  endif()
endfunction()

# ---- cmake --install into a prefix of its own
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(library libtarvenix libtarvenix_engine)
  file(GLOB sonames ${prefix}/lib*/${library}.so.1)
  if(NOT sonames)
    message(FATAL_ERROR "${library}.so.1 was not installed")
  endif()
endforeach()
get_filename_component(libdir ${sonames} DIRECTORY)
check_cmake_hosts(${prefix} ${libdir} prefix)
check_pkgconfig_hosts(${libdir}/pkgconfig "" ${libdir} prefix)
# Without a loader path: the program finds the library relative to itself.
check_calculator(${prefix}/bin/calculator prefix)
message(STATUS "both installed libraries work through CMake and pkg-config, and the calculator runs")

find_program(DPKG dpkg)
if(NOT DPKG)
  message(STATUS "not a Debian system: the Debian packages are not checked")
  return()
endif()
find_program(DPKG_DEB dpkg-deb REQUIRED)
find_program(LINTIAN lintian)
if(NOT LINTIAN)
  message(FATAL_ERROR "lintian is needed to check the Debian packages (apt-get install lintian)")
endif()

# ---- A build for any other prefix than /usr is refused for the packages.
execute_process(COMMAND cpack -B ${WORK_DIR}/refused --config ${BUILD_DIR}/CPackConfig.cmake
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(status EQUAL 0 OR NOT "${out}${err}" MATCHES "-DCMAKE_INSTALL_PREFIX=/usr")
  message(FATAL_ERROR "cpack made packages from a build for another prefix than /usr:\n${out}\n${err}")
endif()

# ---- The packages, from a build for /usr.
set(package_build ${WORK_DIR}/package-build)
run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${package_build} -G Ninja -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_INSTALL_PREFIX=/usr -DTARVENIX_BUILD_TESTS=OFF
    -DTARVENIX_BUILD_BENCH=OFF)
run(${CMAKE_COMMAND} --build ${package_build})
run(cpack -B ${WORK_DIR}/debs --config ${package_build}/CPackConfig.cmake)
run(${DPKG} --print-architecture)
string(STRIP "${output}" arch)
set(lib usr/lib/${MULTIARCH})

# package -> files it must hold, then files it must not (" -" starts them).
set(contents
  "libtarvenix1|./${lib}/libtarvenix.so.1 |./${lib}/libtarvenix.so.1.0.0\n|./${lib}/libtarvenix_engine.so.1 |./${lib}/libtarvenix_engine.so.1.0.0\n|./usr/share/doc/libtarvenix1/copyright|./usr/share/doc/libtarvenix1/changelog.gz| -|./${lib}/libtarvenix.so |./${lib}/libtarvenix_engine.so |include/|pkgconfig/|cmake/"
  "libtarvenix-dev|./usr/include/tarvenix.h|./usr/include/tarvenix.hpp|./usr/include/tarvenix_engine.h|./usr/include/tarvenix_engine.hpp|./${lib}/libtarvenix.so -> |./${lib}/libtarvenix_engine.so -> |./${lib}/pkgconfig/tarvenix.pc|./${lib}/pkgconfig/tarvenix-engine.pc|./${lib}/cmake/Tarvenix/TarvenixConfig.cmake|./${lib}/cmake/Tarvenix/TarvenixTargets.cmake|./usr/share/doc/libtarvenix-dev/copyright|./usr/share/doc/libtarvenix-dev/changelog.gz| -|libtarvenix.so.1.0.0\n|libtarvenix_engine.so.1.0.0\n|bin/"
  "tarvenix-calculator|./usr/bin/calculator\n|./usr/share/man/man1/calculator.1.gz|./usr/share/doc/tarvenix-calculator/copyright|./usr/share/doc/tarvenix-calculator/changelog.gz| -|./usr/lib/|include/")
set(debs)
foreach(entry IN LISTS contents)
  string(REPLACE "|" ";" entry "${entry}")
  list(POP_FRONT entry package)
  set(deb ${WORK_DIR}/debs/${package}_1.0.0_${arch}.deb)
  if(NOT EXISTS ${deb})
    message(FATAL_ERROR "cpack made no ${package}_1.0.0_${arch}.deb")
  endif()
  list(APPEND debs ${deb})
  run(${DPKG} --contents ${deb})
  set(listing "${output}")
  set(wanted TRUE)
  foreach(file IN LISTS entry)
    if(file STREQUAL " -")
      set(wanted FALSE)
      continue()
    endif()
    string(FIND "${listing}" "${file}" at)
    if(wanted AND at EQUAL -1)
      message(FATAL_ERROR "${package} lacks ${file}:\n${listing}")
    elseif(NOT wanted AND NOT at EQUAL -1)
      message(FATAL_ERROR "${package} holds ${file}, which belongs elsewhere:\n${listing}")
    endif()
  endforeach()
endforeach()

# The control files: what each package depends on, the libraries' shlibs and the ldconfig trigger.
function(expect_control deb part pattern)
  run(${DPKG_DEB} --info ${deb} ${part})
  if(NOT output MATCHES "${pattern}")
    message(FATAL_ERROR "${deb}: its ${part} is\n${output}\nnot matching ${pattern}")
  endif()
endfunction()
list(GET debs 0 runtime_deb)
list(GET debs 1 dev_deb)
list(GET debs 2 calculator_deb)
expect_control(${runtime_deb} shlibs
  "^libtarvenix 1 libtarvenix1 \\(>= 1\\.0\\.0\\)\nlibtarvenix_engine 1 libtarvenix1 \\(>= 1\\.0\\.0\\)\n$")
expect_control(${runtime_deb} triggers "^activate-noawait ldconfig\n$")
expect_control(${runtime_deb} control "\nMulti-Arch: same\n.*\nSection: libs\n")
expect_control(${dev_deb} control "\nDepends: libtarvenix1 \\(= 1\\.0\\.0\\)\n")
expect_control(${calculator_deb} control "\nDepends: libtarvenix1 \\(= 1\\.0\\.0\\), [^\n]*libedit2[^\n]*libqt6widgets6")
execute_process(COMMAND ${DPKG_DEB} --info ${runtime_deb} postinst RESULT_VARIABLE has_postinst
  OUTPUT_QUIET ERROR_QUIET)
if(has_postinst EQUAL 0)
  message(FATAL_ERROR "libtarvenix1 has a postinst: its ldconfig trigger is all it needs")
endif()

# lintian: errors fail the test; what else it says is shown.
execute_process(COMMAND ${LINTIAN} --fail-on error --tag-display-limit 0 ${debs}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "lintian finds errors in the Debian packages:\n${out}\n${err}")
endif()
if(NOT out STREQUAL "")
  message(STATUS "lintian says:\n${out}")
endif()

# ---- dpkg -i into a root of its own: the machine's own packages stay untouched, and its lock
# is not taken. The packages that ours depend on are entered into the root's database from the
# machine's, so that dpkg checks every dependency as on a real system.
set(root ${WORK_DIR}/root)
set(admin ${root}/var/lib/dpkg)
file(MAKE_DIRECTORY ${admin}/info ${admin}/updates ${admin}/triggers)
file(WRITE ${admin}/available "")
set(depends)
foreach(deb IN LISTS debs)
  run(${DPKG_DEB} --field ${deb} Depends)
  string(REGEX REPLACE "\\([^)]*\\)|:any|[ \n]" "" names "${output}")
  string(REGEX REPLACE "[,|]" ";" names "${names}")
  list(APPEND depends ${names})
endforeach()
list(REMOVE_DUPLICATES depends)
list(REMOVE_ITEM depends libtarvenix1 libtarvenix-dev tarvenix-calculator)
file(WRITE ${admin}/status "")
foreach(name IN LISTS depends)
  # The machine may have a package for several architectures; ours need the native one.
  execute_process(COMMAND dpkg-query --status ${name}:${arch} RESULT_VARIABLE status
    OUTPUT_VARIABLE stanza ERROR_QUIET)
  if(NOT status EQUAL 0)
    run(dpkg-query --status ${name})
    set(stanza "${output}")
  endif()
  file(APPEND ${admin}/status "${stanza}\n")
  file(TOUCH ${admin}/info/${name}:${arch}.list)
endforeach()

# --force-not-root: a developer who is not root runs the test too; the root is theirs.
set(dpkg_root ${DPKG} --root=${root} --force-not-root --log=${WORK_DIR}/dpkg.log)
run(${dpkg_root} --install ${debs})
run(${dpkg_root} --status libtarvenix1 libtarvenix-dev tarvenix-calculator)
string(REGEX MATCHALL "Status: install ok installed" statuses "${output}")
list(LENGTH statuses count)
if(NOT count EQUAL 3)
  message(FATAL_ERROR "dpkg did not install all three packages:\n${output}")
endif()

check_cmake_hosts(${root}/usr ${root}/${lib} packages)
check_pkgconfig_hosts(${root}/${lib}/pkgconfig ${root} ${root}/${lib} packages)
set(ENV{LD_LIBRARY_PATH} ${root}/${lib})
check_calculator(${root}/usr/bin/calculator packages)
unset(ENV{LD_LIBRARY_PATH})

# The library cannot go while the others need it; all three go without a trace.
execute_process(COMMAND ${dpkg_root} --remove libtarvenix1 RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
if(status EQUAL 0)
  message(FATAL_ERROR "dpkg removed libtarvenix1 while the others depend on it")
endif()
run(${dpkg_root} --purge tarvenix-calculator libtarvenix-dev libtarvenix1)
file(GLOB_RECURSE left LIST_DIRECTORIES false ${root}/usr/*)
if(left)
  message(FATAL_ERROR "files left after the packages were purged: ${left}")
endif()
message(STATUS "the three Debian packages pass lintian, install with dpkg and work")
