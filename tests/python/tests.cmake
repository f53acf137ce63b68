# The pytest suites of the Python package, run by Debian's interpreter with the package of this
# build first on the path. The Dask suite starts a cluster of its own processes and runs as a test
# apart, beside the others.
if(TARGET tarvenix_python)
  set(python_suites ${PROJECT_SOURCE_DIR}/python/tests)
  set(python_test_environment
    "PYTHONPATH=${PROJECT_BINARY_DIR}/python" "PYTHONDONTWRITEBYTECODE=1"
    "TARVENIX_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  add_test(NAME python_tests
    COMMAND ${Python3_EXECUTABLE} -m pytest -q -p no:cacheprovider --ignore=${python_suites}/dask_test.py
            ${python_suites}
    WORKING_DIRECTORY ${python_suites})
  add_test(NAME python_dask_tests
    COMMAND ${Python3_EXECUTABLE} -m pytest -q -p no:cacheprovider ${python_suites}/dask_test.py
    WORKING_DIRECTORY ${python_suites})
  set_tests_properties(python_tests python_dask_tests PROPERTIES
    TIMEOUT 300 ENVIRONMENT "${python_test_environment}")
endif()

# The guide's pip install, offline, into a virtual environment: it builds the library once more.
find_program(BASH bash)
if(TARGET tarvenix_python AND BASH AND Python3_EXECUTABLE STREQUAL "/usr/bin/python3")
  add_test(NAME python_pip_install
    COMMAND ${BASH} ${CMAKE_CURRENT_LIST_DIR}/pip_install.sh ${PROJECT_SOURCE_DIR}
            ${CMAKE_CURRENT_BINARY_DIR}/pip-install-test)
  set_tests_properties(python_pip_install PROPERTIES TIMEOUT 900)
endif()
