// The files of a data folder: every file that some run of tractus reads
// below a folder that holds data/, for the front ends that must never write
// onto one.
#pragma once

#include <filesystem>
#include <vector>

namespace tractus::utterance {

/// Every data file that is there below `folders` (an empty folder is the
/// current one), whichever speaker or command reads it: the analysis's
/// model, nasal tract and radiation table, the presets, the phoneme table
/// and the speaker file, of each folder itself, of each of its speakers
/// (data/speakers/<name>) and of each model of the size fit
/// (data/sizes/<name>).
[[nodiscard]] std::vector<std::filesystem::path> data_files_below(
    const std::vector<std::filesystem::path>& folders);

}  // namespace tractus::utterance
