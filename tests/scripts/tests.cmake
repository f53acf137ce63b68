# Tests of the quick-start scripts' shared part: the --jobs option and the packages per job.
find_program(BASH bash)
if(BASH)
  add_test(NAME scripts_common
    COMMAND ${BASH} ${CMAKE_CURRENT_LIST_DIR}/common_sh_test.sh ${PROJECT_SOURCE_DIR}/scripts/common.sh)
endif()
