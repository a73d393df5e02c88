# Fails when a C++ source of the project differs from its clang-format form.
# Run as: cmake -DCLANG_FORMAT=<program> -DSOURCE_DIR=<project> -P check_format.cmake
file(GLOB_RECURSE sources
  ${SOURCE_DIR}/include/*.hpp ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.hpp
  ${SOURCE_DIR}/mex/*.cpp ${SOURCE_DIR}/mex/*.hpp
  ${SOURCE_DIR}/cli/*.cpp ${SOURCE_DIR}/cli/*.hpp ${SOURCE_DIR}/python/src/*.cpp ${SOURCE_DIR}/wasm/*.cpp ${SOURCE_DIR}/wasm/*.hpp
  ${SOURCE_DIR}/fuzz/*.cpp ${SOURCE_DIR}/fuzz/*.hpp ${SOURCE_DIR}/tools/*.cpp ${SOURCE_DIR}/tools/*.hpp
  ${SOURCE_DIR}/tests/*.cpp ${SOURCE_DIR}/tests/*.hpp ${SOURCE_DIR}/bench/*.cpp)
execute_process(COMMAND ${CLANG_FORMAT} --dry-run -Werror ${sources} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Some sources are not formatted: run clang-format -i on them.")
endif()
