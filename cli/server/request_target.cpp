/*
 * Splits a request target at its first '?' and decodes the path and each query pair separately.
 * The splitting comes before the decoding, so an encoded '&' or '=' stays part of a name or value:
 * "a=1%262" is the one pair a, "1&2".
 */
#include "request_target.hpp"

namespace tractus::cli {

namespace {

int hex_value(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  return -1;
}

bool percent_decode(std::string_view text, bool plus_is_space, std::string& decoded) {
  decoded.clear();
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (text[k] == '%') {
      // A '%' too near the end counts as a bad digit, so "%4" is refused without reading past the
      // text.
      const int high = k + 1 < text.size() ? hex_value(text[k + 1]) : -1;
      const int low = k + 2 < text.size() ? hex_value(text[k + 2]) : -1;
      if (high < 0 || low < 0) return false;
      decoded.push_back(static_cast<char>(high * 16 + low));
      k += 2;
    } else if (plus_is_space && text[k] == '+') {
      decoded.push_back(' ');
    } else {
      decoded.push_back(text[k]);
    }
  }
  return true;
}

}  // namespace

bool decode_target(std::string_view target, std::string& path, HttpFields& query) {
  const std::size_t mark = target.find('?');
  // With no '?', mark is npos and substr takes the whole target. A '+' in a path stays a '+'.
  if (!percent_decode(target.substr(0, mark), false, path)) return false;
  query.clear();
  if (mark == std::string_view::npos) return true;
  std::string_view rest = target.substr(mark + 1);
  while (!rest.empty()) {
    const std::size_t amp = rest.find('&');
    const std::string_view pair = rest.substr(0, amp);
    rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
    // Empty pairs, as in "a=1&&b=2", are skipped.
    if (pair.empty()) continue;
    // Only the first '=' divides: "a=b=c" gives the value "b=c", and "a" alone an empty value.
    const std::size_t equals = pair.find('=');
    std::string name;
    std::string value;
    if (!percent_decode(pair.substr(0, equals), true, name)) return false;
    if (equals != std::string_view::npos && !percent_decode(pair.substr(equals + 1), true, value)) {
      return false;
    }
    query.emplace_back(std::move(name), std::move(value));
  }
  return true;
}

}  // namespace tractus::cli
