// The text files of the utterance library's data (presets, phonemes,
// speakers), read under the file policy of data files, and the folders
// they were looked for in as messages name them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tractus::utterance {

/// The text of the data file at `path` (see files::read_text_file). Throws
/// files::FileError, naming the path, when it cannot be read, is refused by
/// the policy (a FIFO, a device, a folder, over 16 MB) or is no text.
[[nodiscard]] std::string read_data_text(const std::filesystem::path& path);

/// The folders separated by ", ", the current folder (an empty path) as ".".
[[nodiscard]] std::string folder_list(const std::vector<std::filesystem::path>& folders);

}  // namespace tractus::utterance
