/*
 * Converts between bytes and base64 text, three bytes to four digits at a time, through a 24-bit
 * group held in an integer. The encoder reads digits from the alphabet; the decoder uses the
 * reverse table, computed from that same alphabet at compile time so that the two cannot disagree.
 */
#include "base64_text.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

namespace tractus::cli {

namespace {

constexpr std::string_view alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The value of each byte as a digit, or -1.
constexpr std::array<int, 256> digit_table() {
  std::array<int, 256> values{};
  values.fill(-1);
  for (std::size_t i = 0; i < alphabet.size(); ++i) {
    values[static_cast<unsigned char>(alphabet[i])] = static_cast<int>(i);
  }
  return values;
}
constexpr std::array<int, 256> digit_values = digit_table();

// Offsets count from 0 in the code but from 1 in messages.
std::string at(std::size_t offset) { return " at character " + std::to_string(offset + 1); }

}  // namespace

std::string base64_text(std::string_view bytes) {
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // Three bytes, the missing ones 0, as four digits of six bits.
    const std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      group = (group << 8) | (k < count ? static_cast<unsigned char>(bytes[i + k]) : 0U);
    }
    for (std::size_t k = 0; k < 4; ++k) {
      // `count` bytes fill count + 1 digits; the rest is padding. The single byte "M" (0x4D) makes
      // the group 0x4D0000, whose digits 19 and 16 give "TQ==".
      text += k <= count ? alphabet[(group >> (18 - 6 * k)) & 0x3F] : '=';
    }
  }
  return text;
}

std::optional<std::string> decode_base64(std::string_view text, std::string& bytes) {
  // `text` must not be a view of `bytes`, which is emptied before any reading. Empty text succeeds
  // and leaves `bytes` empty.
  bytes.clear();
  if (text.size() % 4 != 0) {
    return "base64 text has a multiple of 4 characters; this has " + std::to_string(text.size());
  }
  bytes.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    // Only the last group may end in one or two '='.
    std::size_t padding = 0;
    if (i + 4 == text.size() && text[i + 3] == '=') padding = text[i + 2] == '=' ? 2 : 1;
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const char c = text[i + k];
      // Padding positions count as zero bits. Any other '=' is looked up, gets -1 and is refused:
      // "A===" has a padding of 2, so its second character is at fault.
      const int value = k >= 4 - padding ? 0 : digit_values[static_cast<unsigned char>(c)];
      if (value < 0) {
        bytes.clear();
        return std::string(c == '=' ? "padding before the end" : "a character that is no base64") +
               at(i + k);
      }
      group = (group << 6) | static_cast<std::uint32_t>(value);
    }
    // Each '=' stands for one byte less, so "TQ==" gives back only the top byte of its group,
    // 0x4D.
    for (std::size_t k = 0; k < 3 - padding; ++k) {
      bytes += static_cast<char>((group >> (16 - 8 * k)) & 0xFF);
    }
  }
  return std::nullopt;
}

}  // namespace tractus::cli
