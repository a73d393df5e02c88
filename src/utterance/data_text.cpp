#include "data_text.hpp"

#include "tractus/input_file.hpp"

namespace tractus::utterance {

std::string read_data_text(const std::filesystem::path& path) {
  return files::read_text_file(path, files::FileKind::data);
}

std::string folder_list(const std::vector<std::filesystem::path>& folders) {
  std::string list;
  for (const std::filesystem::path& folder : folders) {
    if (!list.empty()) list += ", ";
    list += folder.empty() ? std::string(".") : folder.string();
  }
  return list;
}

}  // namespace tractus::utterance
