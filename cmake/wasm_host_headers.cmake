# The browser build compiles against Emscripten's system headers and may not
# see the host's /usr/include, where Debian keeps the header-only JSON
# library. Its headers are copied into the build folder, and a package file
# there gives them as nlohmann_json::nlohmann_json, so that
# find_package(nlohmann_json) of the core's CMake files finds them.
find_path(TRACTUS_HOST_NLOHMANN_JSON_DIR NAMES nlohmann/json.hpp PATHS /usr/include
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
          DOC "Host folder holding nlohmann/json.hpp (Debian: nlohmann-json3-dev)")
if(NOT TRACTUS_HOST_NLOHMANN_JSON_DIR)
  message(FATAL_ERROR "nlohmann/json.hpp is missing: install nlohmann-json3-dev")
endif()
set(host_headers ${PROJECT_BINARY_DIR}/host_headers)
file(COPY ${TRACTUS_HOST_NLOHMANN_JSON_DIR}/nlohmann DESTINATION ${host_headers})
set(host_packages ${PROJECT_BINARY_DIR}/host_packages)
file(WRITE ${host_packages}/nlohmann_jsonConfig.cmake
  "if(NOT TARGET nlohmann_json::nlohmann_json)\n"
  "  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)\n"
  "  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES\n"
  "    INTERFACE_INCLUDE_DIRECTORIES \"${host_headers}\")\n"
  "endif()\n")
set(nlohmann_json_DIR ${host_packages} CACHE PATH "The JSON library's package for the browser build" FORCE)
