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
# Sources the build writes (the page's files as byte arrays, megabytes of
# them with the browser core, which cppcheck reads for many minutes) are no
# code of ours: the project it checks leaves them out.
file(READ ${BUILD_DIR}/compile_commands.json commands)
string(JSON count LENGTH "${commands}")
string(REGEX REPLACE "([][.+*?^$(){}|\\])" "\\\1" build_pattern "${BUILD_DIR}")
set(checked "")
math(EXPR last "${count} - 1")
foreach(index RANGE ${last})
  string(JSON source GET "${commands}" ${index} file)
  if(NOT source MATCHES "^${build_pattern}/")
    string(JSON entry GET "${commands}" ${index})
    if(checked)
      string(APPEND checked ",\n")
    endif()
    string(APPEND checked "${entry}")
  endif()
endforeach()
file(WRITE ${BUILD_DIR}/cppcheck/compile_commands.json "[\n${checked}\n]\n")
execute_process(
  COMMAND ${CPPCHECK} --project=${BUILD_DIR}/cppcheck/compile_commands.json -j ${JOBS} --quiet
          --enable=warning,performance,portability --inline-suppr --error-exitcode=1
          --std=c++20 --library=googletest
          "--template={file}:{line}:{column}: {severity}: {message} [{id}]"
          --cppcheck-build-dir=${BUILD_DIR}/cppcheck
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cppcheck found problems (exit ${result}); see above.")
endif()
