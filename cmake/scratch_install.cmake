# Shared by the install checks: installs the built project (BUILD_DIR) into
# a fresh scratch prefix under WORK_DIR, and makes an empty folder outside
# both the source and the prefix to run the installed programs from. Sets
# `prefix` and `elsewhere`.
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
set(elsewhere ${WORK_DIR}/elsewhere)
file(MAKE_DIRECTORY ${elsewhere})

execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "failed: cmake --install ${BUILD_DIR} --prefix ${prefix}")
endif()
