/*
 * Finds which of the library's data files are present under the given folders. A fixed list of
 * relative paths is tried in each folder, then in the speaker and size folders nested inside it,
 * and the hits are returned in that search order. Files are looked up, not opened.
 */
#include "tractus/data_folder.hpp"

#include <system_error>

#include "tractus/analysis.hpp"
#include "tractus/presets.hpp"
#include "tractus/prosody.hpp"
#include "tractus/score.hpp"
#include "tractus/speakers.hpp"
#include "tractus/speech.hpp"
#include "tractus/text.hpp"

namespace tractus::utterance {

namespace fs = std::filesystem;

namespace {

// The folders below `folder` that are data folders of their own: the
// speakers' and the size fit's models.
std::vector<fs::path> inner_data_folders(const fs::path& folder) {
  std::vector<fs::path> inner;
  inner.reserve(speaker_names.size());
  for (const std::string_view name : speaker_names) {
    inner.push_back(folder / "data" / "speakers" / name);
  }
  std::error_code error;
  // A missing sizes folder sets `error` and ends the loop instead of throwing; entries come in
  // unspecified order.
  for (fs::directory_iterator entry(folder / "data" / "sizes", error), end; !error && entry != end;
       entry.increment(error)) {
    inner.push_back(entry->path());
  }
  return inner;
}

}  // namespace

std::vector<fs::path> data_files_below(const std::vector<fs::path>& folders) {
  std::vector<fs::path> relative_paths;
  for (const fs::path& path : analysis::data_file_paths()) relative_paths.push_back(path);
  for (const std::string_view path : {presets_file, phonemes_file, speaker_file, prosody_file,
                                      dictionary_file, letter_to_sound_file}) {
    relative_paths.emplace_back(path);
  }
  std::vector<fs::path> found;
  for (const fs::path& folder : folders) {
    std::vector<fs::path> roots{folder};
    // The root itself stays empty, so its hits keep the bare relative path without a leading "./".
    const std::vector<fs::path> inner = inner_data_folders(folder.empty() ? fs::path(".") : folder);
    roots.insert(roots.end(), inner.begin(), inner.end());
    for (const fs::path& root : roots) {
      // Every data file lies in the root's data/ folder.
      std::error_code missing;
      // Speaker folders were listed without checking that they exist; absent ones drop out here.
      if (!fs::is_directory((root.empty() ? fs::path(".") : root) / "data", missing)) continue;
      for (const fs::path& relative : relative_paths) {
        const fs::path candidate = root.empty() ? relative : root / relative;
        std::error_code error;
        // symlink_status does not follow links, so a dangling link still counts as found.
        if (fs::exists(fs::symlink_status(candidate, error))) found.push_back(candidate);
      }
    }
  }
  return found;
}

}  // namespace tractus::utterance
