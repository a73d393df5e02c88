// Where the tool finds the folder that holds `data/`: the --data option,
// else the current folder, else the installed share folder beside the
// executable, else the source tree the tool was built from.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace tractus::cli {

/// The folders to try in order. With `data_option` set, only that folder
/// (a CommandError when it holds no `data/` folder); otherwise the current
/// folder (an empty path), `<executable folder>/../share/tractus` and
/// `source_tree`.
[[nodiscard]] std::vector<std::filesystem::path> data_folders(
    const std::optional<std::filesystem::path>& data_option,
    const std::filesystem::path& executable_path, const std::filesystem::path& source_tree);

/// The path of the running executable (from /proc/self/exe where it
/// exists, else `argv0`).
[[nodiscard]] std::filesystem::path executable_path(const char* argv0);

}  // namespace tractus::cli
