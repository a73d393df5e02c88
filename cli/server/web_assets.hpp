// The files of the page, built into the tool from cli/web/ so that it
// serves them without reading the disk and works offline.
#pragma once

#include <span>
#include <string_view>

namespace tractus::cli {

struct WebAsset {
  std::string_view name;  ///< the file name, served at /name (index.html at /)
  std::string_view type;  ///< its content type
  std::string_view body;
};

[[nodiscard]] std::span<const WebAsset> web_assets();

}  // namespace tractus::cli
