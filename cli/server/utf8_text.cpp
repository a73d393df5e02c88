/*
 * Walks text one UTF-8 sequence at a time, with sequence_length as the single judge of what is
 * well formed. One function stops at the first fault and gives its offset, the other replaces
 * faults and goes on, so both agree on which text is valid.
 */
#include "utf8_text.hpp"

namespace tractus::cli {

namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

// The length of the well-formed sequence that starts at `at`, or 0. The
// ranges of the second byte rule out overlong forms, surrogates and code
// points beyond U+10FFFF.
std::size_t sequence_length(std::string_view text, std::size_t at) {
  // Past the end this gives 0, which lies in no continuation range, so a sequence cut short fails
  // like any other ill-formed one.
  const auto byte = [&](std::size_t k) {
    return at + k < text.size() ? static_cast<unsigned char>(text[at + k]) : 0U;
  };
  const auto continuation = [](unsigned value) { return value >= 0x80 && value <= 0xBF; };
  const unsigned lead = byte(0);
  if (lead < 0x80) return 1;
  unsigned low = 0x80;
  unsigned high = 0xBF;
  std::size_t length = 0;
  // 0xC0 and 0xC1 could only start overlong forms, so two-byte leads begin at 0xC2.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    // ED A0 80 would be the surrogate U+D800.
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  const unsigned second = byte(1);
  if (second < low || second > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (!continuation(byte(k))) return 0;
  }
  return length;
}

}  // namespace

std::optional<std::size_t> first_invalid_utf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = sequence_length(text, at);
    if (length == 0) return at;
    at += length;
  }
  return std::nullopt;
}

std::string valid_utf8(std::string_view text) {
  std::string valid;
  valid.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = sequence_length(text, at);
    if (length == 0) {
      valid.append(replacement_character);
      // Moving one byte on lets a valid character right after the fault survive; a cut-off E2 82
      // gives two replacement characters.
      ++at;
    } else {
      valid.append(text.substr(at, length));
      at += length;
    }
  }
  return valid;
}

}  // namespace tractus::cli
