# Writes a C++ source that holds the files of the page as byte arrays.
# Run as: cmake -DOUTPUT=<file.cpp> -DASSETS=<file|file|...> -P embed_web_assets.cmake
string(REPLACE "|" ";" ASSETS "${ASSETS}")
set(arrays "")
set(entries "")
set(index 0)
foreach(asset IN LISTS ASSETS)
  get_filename_component(name "${asset}" NAME)
  get_filename_component(extension "${asset}" LAST_EXT)
  if(extension STREQUAL ".html")
    set(type "text/html; charset=utf-8")
  elseif(extension STREQUAL ".js")
    set(type "text/javascript; charset=utf-8")
  elseif(extension STREQUAL ".css")
    set(type "text/css; charset=utf-8")
  elseif(extension STREQUAL ".svg")
    set(type "image/svg+xml")
  elseif(extension STREQUAL ".wasm")
    set(type "application/wasm")
  else()
    message(FATAL_ERROR "no content type for ${asset}")
  endif()
  file(READ "${asset}" bytes HEX)
  string(LENGTH "${bytes}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
  string(APPEND arrays "const unsigned char asset_${index}[] = {${bytes}};\n")
  string(APPEND entries
    "      {\"${name}\", \"${type}\", {reinterpret_cast<const char*>(asset_${index}), ${size}}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUTPUT}.new"
  "// Written by cmake/embed_web_assets.cmake from cli/server/web/ (and the browser core).\n"
  "#include \"web_assets.hpp\"\n\n"
  "namespace tractus::cli {\n\nnamespace {\n\n${arrays}\n}  // namespace\n\n"
  "std::span<const WebAsset> web_assets() {\n"
  "  static const WebAsset assets[] = {\n${entries}  };\n"
  "  return assets;\n}\n\n}  // namespace tractus::cli\n")
# Unchanged files keep their time stamp, so nothing rebuilds needlessly.
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
