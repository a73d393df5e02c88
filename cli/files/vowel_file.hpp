// A file of a talker's vowels for the size fit: F1-F3 (Hz) per vowel, as a
// JSON object from names to three numbers (the layout of
// data/vowel_targets.json) or as CSV lines "name,F1,F2,F3".
#pragma once

#include <string_view>
#include <vector>

#include "tractus/size_fit.hpp"

namespace tractus::cli {

/// Parses the text of a vowel file: JSON when it starts with '{', else CSV,
/// where blank lines and lines starting with '#' are skipped and a first
/// line of four fields whose second is not a number is a header. Throws
/// FileFormatError naming the vowel (JSON) or the line (CSV) that is not a
/// name with three finite numbers, or when the file holds no vowel or a
/// name twice.
[[nodiscard]] std::vector<inversion::VowelFormants> parse_vowel_file(std::string_view text);

}  // namespace tractus::cli
