/*
 * Looks up an abbreviation in a fixed table by binary search, so the table must stay sorted by its
 * written form. The entry returned is a copy whose views point at string literals, so it stays
 * valid for the whole run.
 */
#include "abbreviations.hpp"

#include <algorithm>
#include <array>

namespace tractus::utterance::abbreviations {

namespace {

// In byte order of the written form, for the binary search.
constexpr std::array<Abbreviation, 32> table = {{
    {"approx", "", "approximately"},
    {"apr", "", "april"},
    {"aug", "", "august"},
    {"ave", "", "avenue"},
    {"blvd", "", "boulevard"},
    {"corp", "", "corporation"},
    {"dec", "", "december"},
    {"dept", "", "department"},
    {"dr", "doctor", "drive"},
    {"e.g", "", "for example"},
    {"etc", "", "et cetera"},
    {"feb", "", "february"},
    {"i.e", "", "that is"},
    {"inc", "", "incorporated"},
    {"jan", "", "january"},
    {"jr", "", "junior"},
    {"jul", "", "july"},
    {"jun", "", "june"},
    {"ltd", "", "limited"},
    {"mar", "", "march"},
    {"mr", "mister", "mister"},
    {"mrs", "missus", "missus"},
    {"ms", "ms", "ms"},
    {"mt", "mount", "mount"},
    {"nov", "", "november"},
    {"oct", "", "october"},
    {"prof", "professor", "professor"},
    {"sep", "", "september"},
    {"sept", "", "september"},
    {"sr", "", "senior"},
    {"st", "saint", "street"},
    {"vs", "versus", "versus"},
}};

}  // namespace

std::optional<Abbreviation> find(std::string_view written) {
  // An entry added out of order stops the build here instead of being missed by the search. A full
  // stop sorts before the letters, so "e.g" comes before "etc".
  static_assert(std::is_sorted(
      table.begin(), table.end(),
      [](const Abbreviation& a, const Abbreviation& b) { return a.written < b.written; }));
  const auto found =
      std::lower_bound(table.begin(), table.end(), written,
                       [](const Abbreviation& a, std::string_view w) { return a.written < w; });
  // The search gives the first entry not less than the word: "do" lands on "dr" and is turned down
  // by the comparison, while "zoo" lands on the end, which must be tested before it is
  // dereferenced.
  if (found == table.end() || found->written != written) return std::nullopt;
  return *found;
}

}  // namespace tractus::utterance::abbreviations
