# Fails on any cppcheck finding in the project's sources and tests, read with
# the flags of the build's compile_commands.json. Suppressions live in the code
# (// cppcheck-suppress <id>, with the reason beside it).
# Run as: cmake -DCPPCHECK=<cppcheck> -DSOURCE_DIR=<project> -DBUILD_DIR=<build> -DJOBS=<n>
#         -P check_cppcheck.cmake
if(NOT EXISTS ${BUILD_DIR}/compile_commands.json)
  message(FATAL_ERROR "No ${BUILD_DIR}/compile_commands.json: configure with a Makefile or Ninja generator.")
endif()
# Results are kept per file, so a second run reads only what changed.
file(MAKE_DIRECTORY ${BUILD_DIR}/cppcheck)
execute_process(
  COMMAND ${CPPCHECK} --project=${BUILD_DIR}/compile_commands.json -j ${JOBS} --quiet
          --enable=warning,performance,portability --inline-suppr --error-exitcode=1
          --std=c++20 --library=googletest
          "--template={file}:{line}:{column}: {severity}: {message} [{id}]"
          --cppcheck-build-dir=${BUILD_DIR}/cppcheck
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cppcheck found problems (exit ${result}); see above.")
endif()
