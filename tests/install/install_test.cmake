# Script of the install test: install, then build and run the hosts of both libraries and the
# calculator against the installed files; then build the Debian packages from a copy of the
# sources as Debian builds them (dpkg-buildpackage), check them with lintian, install them with
# dpkg into a root of their own and do the same against that root, with the Python module too.
# cmake -DBUILD_DIR=<release build> -DSOURCE_DIR=<sources> -DWORK_DIR=<scratch>
#       -DMULTIARCH=<multiarch triplet> -DVERSION=<the project's version> -P install_test.cmake
# The package build takes as many jobs as CMAKE_BUILD_PARALLEL_LEVEL says, or every core.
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
foreach(tool dpkg-deb dpkg-buildpackage dpkg-parsechangelog dh dh_python3 lintian)
  find_program(tool_path_${tool} ${tool})
  if(NOT tool_path_${tool})
    message(FATAL_ERROR "${tool} is needed to build and check the Debian packages "
                        "(apt-get install dpkg-dev debhelper dh-python lintian)")
  endif()
endforeach()
set(DPKG_DEB ${tool_path_dpkg-deb})
set(LINTIAN ${tool_path_lintian})

# ---- The packages, built from a copy of the sources: the package build writes into the tree
# (its build folder, debian/tmp) and its packages beside it. Build trees are not copied.
set(source_copy ${WORK_DIR}/source/tarvenix)
file(MAKE_DIRECTORY ${source_copy})
file(GLOB entries LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/* ${SOURCE_DIR}/.[!.]*)
list(FILTER entries EXCLUDE REGEX "^(build|obj-.*|\\.git)$")
foreach(entry IN LISTS entries)
  file(COPY ${SOURCE_DIR}/${entry} DESTINATION ${source_copy})
endforeach()
run(dpkg-parsechangelog -l ${source_copy}/debian/changelog -S Version)
string(STRIP "${output}" version)
string(REGEX REPLACE "-[^-]*$" "" upstream "${version}")
if(NOT upstream STREQUAL VERSION)
  message(FATAL_ERROR "debian/changelog's newest entry is ${version}, for another version than the "
                      "project's ${VERSION}: a release adds its entry there")
endif()
run(${DPKG} --print-architecture)
string(STRIP "${output}" arch)
# One package build: in parallel as the suite's builds, with no debug-symbol packages.
set(jobs $ENV{CMAKE_BUILD_PARALLEL_LEVEL})
if(NOT jobs)
  cmake_host_system_information(RESULT jobs QUERY NUMBER_OF_LOGICAL_CORES)
endif()
set(ENV{DEB_BUILD_OPTIONS} "parallel=${jobs} noautodbgsym")
execute_process(COMMAND dpkg-buildpackage -us -uc -b WORKING_DIRECTORY ${source_copy}
  RESULT_VARIABLE status OUTPUT_FILE ${WORK_DIR}/package-build.log ERROR_FILE ${WORK_DIR}/package-build.log)
if(NOT status EQUAL 0)
  file(READ ${WORK_DIR}/package-build.log build_log)
  message(FATAL_ERROR "dpkg-buildpackage failed:\n${build_log}")
endif()
set(lib usr/lib/${MULTIARCH})
set(packages libtarvenix1 libtarvenix-dev tarvenix-calculator python3-tarvenix)

# package -> files it must hold, then files it must not (" -" starts them).
set(doc ./usr/share/doc)
set(contents
  "libtarvenix1|./${lib}/libtarvenix.so.1 |./${lib}/libtarvenix.so.${upstream}\n|./${lib}/libtarvenix_engine.so.1 |./${lib}/libtarvenix_engine.so.${upstream}\n|${doc}/libtarvenix1/copyright|${doc}/libtarvenix1/changelog.Debian.gz| -|./${lib}/libtarvenix.so |./${lib}/libtarvenix_engine.so |include/|pkgconfig/|cmake/"
  "libtarvenix-dev|./usr/include/tarvenix.h|./usr/include/tarvenix.hpp|./usr/include/tarvenix_engine.h|./usr/include/tarvenix_engine.hpp|./usr/include/tarvenix_version.h|./${lib}/libtarvenix.so -> |./${lib}/libtarvenix_engine.so -> |./${lib}/pkgconfig/tarvenix.pc|./${lib}/pkgconfig/tarvenix-engine.pc|./${lib}/cmake/Tarvenix/TarvenixConfig.cmake|./${lib}/cmake/Tarvenix/TarvenixTargets.cmake|${doc}/libtarvenix-dev/language.md.gz|${doc}/libtarvenix-dev/embedding.md.gz|${doc}/libtarvenix-dev/copyright| -|libtarvenix.so.${upstream}\n|libtarvenix_engine.so.${upstream}\n|bin/"
  "tarvenix-calculator|./usr/bin/tarvenix-calculator\n|./usr/share/man/man1/tarvenix-calculator.1.gz|${doc}/tarvenix-calculator/language.md.gz|${doc}/tarvenix-calculator/copyright| -|./usr/bin/calculator|./usr/lib/|include/"
  "python3-tarvenix|./usr/lib/python3/dist-packages/tarvenix/__init__.py|./usr/lib/python3/dist-packages/tarvenix/_tarvenix.cpython-|./usr/lib/python3/dist-packages/tarvenix-${upstream}.dist-info/METADATA|${doc}/python3-tarvenix/python.md.gz|${doc}/python3-tarvenix/copyright| -|./${lib}/|include/|bin/")
set(debs)
foreach(entry IN LISTS contents)
  string(REPLACE "|" ";" entry "${entry}")
  list(POP_FRONT entry package)
  set(deb ${WORK_DIR}/source/${package}_${version}_${arch}.deb)
  if(NOT EXISTS ${deb})
    message(FATAL_ERROR "dpkg-buildpackage made no ${package}_${version}_${arch}.deb")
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
  # Every package carries the licence, in the machine-readable form.
  execute_process(COMMAND ${DPKG_DEB} --fsys-tarfile ${deb} COMMAND tar -xO ${doc}/${package}/copyright
    OUTPUT_VARIABLE copyright RESULT_VARIABLE status)
  if(NOT copyright MATCHES "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
     OR NOT copyright MATCHES "\nLicense: Expat\n Permission is hereby granted, free of charge,")
    message(FATAL_ERROR "${package}'s copyright does not grant the MIT licence:\n${copyright}")
  endif()
endforeach()

# The control files: what each package depends on, the symbols of both libraries (checked against
# the exports by the build) and the ldconfig trigger.
function(expect_control deb part pattern)
  run(${DPKG_DEB} --info ${deb} ${part})
  if(NOT output MATCHES "${pattern}")
    message(FATAL_ERROR "${deb}: its ${part} is\n${output}\nnot matching ${pattern}")
  endif()
endfunction()
list(GET debs 0 runtime_deb)
list(GET debs 1 dev_deb)
list(GET debs 2 calculator_deb)
list(GET debs 3 python_deb)
expect_control(${runtime_deb} symbols
  "^libtarvenix\\.so\\.1 libtarvenix1 #MINVER#\n.* FC_Start@TARVENIX_1 1\\.0\\.0\n.*libtarvenix_engine\\.so\\.1 libtarvenix1 #MINVER#\n.* TVX_NewEngine@TARVENIX_ENGINE_1 1\\.0\\.0\n")
expect_control(${runtime_deb} triggers "activate-noawait ldconfig\n")
expect_control(${runtime_deb} control "\nSection: libs\n.*\nMulti-Arch: same\n")
expect_control(${dev_deb} control "\nDepends: libtarvenix1 \\(= ${version}\\)")
expect_control(${calculator_deb} control "\nDepends: [^\n]*libedit2[^\n]*libqt6widgets6[^\n]*libtarvenix1 \\(>= ")
expect_control(${python_deb} control "\nDepends: [^\n]*python3-numpy[^\n]*libtarvenix1 \\(>= ")
execute_process(COMMAND ${DPKG_DEB} --info ${runtime_deb} postinst RESULT_VARIABLE has_postinst
  OUTPUT_QUIET ERROR_QUIET)
if(has_postinst EQUAL 0)
  message(FATAL_ERROR "libtarvenix1 has a postinst: its ldconfig trigger is all it needs")
endif()

# lintian: nothing at its default level (errors and warnings), and none of its hardening tags,
# which are informational; the other informational tags are shown.
execute_process(COMMAND ${LINTIAN} --info --fail-on error,warning --tag-display-limit 0
  ${WORK_DIR}/source/tarvenix_${version}_${arch}.changes
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR out MATCHES "hardening")
  message(FATAL_ERROR "lintian finds faults in the Debian packages:\n${out}\n${err}")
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
list(REMOVE_ITEM depends ${packages})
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

# --force-not-root: a developer who is not root runs the test too; the root is theirs. The
# Python module's package is unpacked and its dependencies checked, but not configured: its
# maintainer scripts byte-compile its files with the system's own tools, which need a system
# around them (the root holds no more than the packages' files).
set(dpkg_root ${DPKG} --root=${root} --force-not-root --log=${WORK_DIR}/dpkg.log)
list(REMOVE_ITEM debs ${python_deb})
run(${dpkg_root} --install ${debs})
run(${dpkg_root} --unpack ${python_deb})
run(${dpkg_root} --no-act --configure python3-tarvenix)
run(${dpkg_root} --status ${packages})
string(REGEX MATCHALL "Status: install ok installed" statuses "${output}")
list(LENGTH statuses count)
if(NOT count EQUAL 3 OR NOT output MATCHES "Package: python3-tarvenix\nStatus: install ok unpacked\n")
  message(FATAL_ERROR "dpkg did not install all four packages:\n${output}")
endif()

check_cmake_hosts(${root}/usr ${root}/${lib} packages)
check_pkgconfig_hosts(${root}/${lib}/pkgconfig ${root} ${root}/${lib} packages)
set(ENV{LD_LIBRARY_PATH} ${root}/${lib})
check_calculator(${root}/usr/bin/tarvenix-calculator packages)
set(ENV{PYTHONPATH} ${root}/usr/lib/python3/dist-packages)
# (Lines, not semicolons: a semicolon would cut the argument in two.)
run(/usr/bin/python3 -c "import tarvenix\nprint(tarvenix.__file__)\nprint(tarvenix.compile('2*x+1')(x=3))")
expect_output("^${root}/usr/lib/python3/dist-packages/tarvenix/__init__.py\n7.0\n$" "the Python module (packages)")
unset(ENV{PYTHONPATH})
unset(ENV{LD_LIBRARY_PATH})

# The library cannot go while the others need it; all four go without a trace.
execute_process(COMMAND ${dpkg_root} --remove libtarvenix1 RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
if(status EQUAL 0)
  message(FATAL_ERROR "dpkg removed libtarvenix1 while the others depend on it")
endif()
run(${dpkg_root} --purge python3-tarvenix tarvenix-calculator libtarvenix-dev libtarvenix1)
file(GLOB_RECURSE left LIST_DIRECTORIES false ${root}/usr/*)
if(left)
  message(FATAL_ERROR "files left after the packages were purged: ${left}")
endif()
message(STATUS "the four Debian packages pass lintian, install with dpkg and work")
