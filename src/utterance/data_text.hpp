// The text files of the utterance library's data (presets, speakers), read
// whole, and the folders they were looked for in as messages name them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tractus::utterance {

/// The whole text of the file at `path`; nothing when it cannot be read
/// (or is a folder). Every file the utterance library reads comes through
/// here: the data files and the score files.
[[nodiscard]] std::optional<std::string> read_text(const std::filesystem::path& path);

/// The folders separated by ", ", the current folder (an empty path) as ".".
[[nodiscard]] std::string folder_list(const std::vector<std::filesystem::path>& folders);

}  // namespace tractus::utterance
