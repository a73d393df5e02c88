/*
 * Finds an English data file among the data folders and returns its text with the path it came
 * from, for error messages.
 */
#include "english_data.hpp"

#include "data_text.hpp"
#include "text_messages.hpp"
#include "tractus/input_file.hpp"
#include "tractus/presets.hpp"
#include "tractus/text.hpp"

namespace tractus::utterance {

EnglishDataText read_english_data(const std::vector<std::filesystem::path>& data_folders,
                                  std::string_view relative_path) {
  const auto path = find_data_file(data_folders, relative_path);
  if (!path) {
    throw EnglishDataError(text_messages::not_found(relative_path, folder_list(data_folders)));
  }
  try {
    return {*path, read_data_text(*path)};
  } catch (const files::FileError& error) {
    // Rethrown as EnglishDataError, so callers handle one type for missing and unreadable files.
    throw EnglishDataError(error.what());
  }
}

}  // namespace tractus::utterance
