#include "tractus/argument_text.hpp"

namespace tractus::files {

std::string nul_character_refusal(std::string_view name, std::size_t position) {
  return std::string(name) + " holds a NUL character at position " + std::to_string(position);
}

std::optional<std::string> nul_character_problem(std::string_view name, std::string_view text) {
  const std::size_t nul = text.find('\0');
  if (nul == std::string_view::npos) return std::nullopt;
  // Each character starts with one byte that is no continuation byte
  // (10xxxxxx).
  std::size_t characters = 0;
  for (const char byte : text.substr(0, nul)) {
    if ((static_cast<unsigned char>(byte) & 0xC0U) != 0x80U) ++characters;
  }
  return nul_character_refusal(name, characters + 1);
}

}  // namespace tractus::files
