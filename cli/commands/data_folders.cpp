/*
 * Lists the folders to search for data files, in order: an explicit option replaces the whole list
 * and is checked at once, while the fallback folders are listed without looking at the disk.
 */
#include "data_folders.hpp"

#include <system_error>

#include "command_error.hpp"
#include "messages.hpp"

namespace tractus::cli {

namespace fs = std::filesystem;

std::vector<fs::path> data_folders(const std::optional<fs::path>& data_option,
                                   const fs::path& executable_path, const fs::path& source_tree) {
  if (data_option) {
    // With the error_code overload, a path that cannot be examined counts as no folder instead of
    // throwing a filesystem_error.
    std::error_code error;
    if (!fs::is_directory(*data_option / "data", error)) {
      throw CommandError(ExitCode::bad_option, messages::no_data_folder(data_option->string()));
    }
    return {*data_option};
  }
  std::vector<fs::path> folders{fs::path{}};
  if (!executable_path.empty()) {
    folders.push_back(executable_path.parent_path() / ".." / "share" / "tractus");
  }
  if (!source_tree.empty()) folders.push_back(source_tree);
  return folders;
}

fs::path executable_path(const char* argv0) {
  std::error_code error;
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (!error) return self;
  if (argv0 == nullptr) return {};
  return fs::absolute(argv0, error);
}

}  // namespace tractus::cli
