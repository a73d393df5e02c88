// The English data files of the text reader, found among the data folders
// and read whole.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tractus::utterance {

struct EnglishDataText {
  std::filesystem::path path;
  std::string text;
};

/// The text of `relative_path` in the first of `data_folders` that has it.
/// Throws EnglishDataError when none has it or it cannot be read.
[[nodiscard]] EnglishDataText read_english_data(
    const std::vector<std::filesystem::path>& data_folders, std::string_view relative_path);

}  // namespace tractus::utterance
