# Fails on any clang-tidy finding (checks in .clang-tidy) in the project's own
# sources and tests, read with the flags of the build's compile_commands.json.
# Run as: cmake -DRUN_CLANG_TIDY=<run-clang-tidy> -DCLANG_TIDY=<clang-tidy>
#         -DSOURCE_DIR=<project> -DBUILD_DIR=<build> -DJOBS=<n> -P check_clang_tidy.cmake
if(NOT EXISTS ${BUILD_DIR}/compile_commands.json)
  message(FATAL_ERROR "No ${BUILD_DIR}/compile_commands.json: configure with a Makefile or Ninja generator.")
endif()
# The folders whose translation units and headers are checked, as a regular
# expression on the full path.
string(REGEX REPLACE "([][.+*?^$(){}|\\\\])" "\\\\\\1" source_pattern "${SOURCE_DIR}")
set(folders "^${source_pattern}/(include/tractus|src|cli|mex|python/src|tools|bench|fuzz|tests)/")
execute_process(
  COMMAND ${RUN_CLANG_TIDY} -quiet -j ${JOBS} -p ${BUILD_DIR} -clang-tidy-binary ${CLANG_TIDY}
          "-header-filter=${folders}" "${folders}"
  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE result)
# run-clang-tidy asks for colours; the report reads better without them.
string(ASCII 27 escape)
string(REGEX REPLACE "${escape}\\[[0-9;]*m" "" output "${output}")
# Semicolons in the messages would split the list of findings; they stand
# aside as another character until the list is printed.
string(ASCII 1 semicolon)
string(REPLACE ";" "${semicolon}" findings_text "${output}")
string(REGEX MATCHALL "[^\n]*: (warning|error): [^\n]*" findings "${findings_text}")
list(REMOVE_DUPLICATES findings)
list(LENGTH findings count)
if(count GREATER 0 OR NOT result EQUAL 0)
  message("${output}")
  message("${errors}")
  list(JOIN findings "\n" summary)
  string(REPLACE "${semicolon}" ";" summary "${summary}")
  message("${summary}")
  message(FATAL_ERROR "clang-tidy found ${count} problem(s) (exit ${result}), listed above.")
endif()
