/*
 * Compares and trims ASCII text without regard to the locale. has_token builds on the other
 * helpers: it splits at commas, trims each piece and compares it ignoring case.
 */
#include "ascii_text.hpp"

#include <algorithm>

namespace tractus::cli {

namespace {

// Unlike std::tolower, this leaves bytes from 0x80 up unchanged and accepts negative char values.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string ascii_lower(std::string_view text) {
  std::string lowered(text);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), lower);
  return lowered;
}

bool ascii_iequals(std::string_view a, std::string_view b) {
  // The size test must come first, as this form of std::equal reads as many characters from `b` as
  // `a` has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return lower(x) == lower(y); });
}

// The result is a view into `text` and must not outlive its storage. Only spaces and tabs go; a CR
// stays.
std::string_view trim_blanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

bool has_token(std::string_view list, std::string_view token) {
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    // For "keep-alive, Close" and the token "close", the first piece fails, then " Close" is
    // trimmed and matches. Whole elements are compared, so "closed" does not.
    if (ascii_iequals(trim_blanks(list.substr(0, comma)), token)) return true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

}  // namespace tractus::cli
