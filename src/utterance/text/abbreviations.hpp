// Common abbreviations written with a full stop, and the words that say
// them.
#pragma once

#include <optional>
#include <string_view>

namespace tractus::utterance::abbreviations {

struct Abbreviation {
  std::string_view written;  ///< lower case, without its full stop; "e.g" for "e.g."
  /// Said before a name (a word in capitals follows, and none comes
  /// before unless both readings are one): "Dr. Smith" doctor, "St. Louis"
  /// saint; the full stop then ends no sentence. Empty: the abbreviation is
  /// no title and reads as `otherwise` there too.
  std::string_view before_name;
  std::string_view otherwise;  ///< "Elm Dr." drive, "Main St." street
};

/// The abbreviation `written` (lower case, without its final full stop),
/// if it is one.
[[nodiscard]] std::optional<Abbreviation> find(std::string_view written);

/// "No." before a number is said "number".
inline constexpr std::string_view number_sign = "no";

}  // namespace tractus::utterance::abbreviations
