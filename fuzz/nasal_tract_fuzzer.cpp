// Feeds arbitrary bytes to the nasal tract reader: it either refuses them
// with a reason and no sections, or returns at least one section, all of one
// length.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "data_files.hpp"

namespace analysis = tractus::analysis;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Left over from an earlier file, as in a session that reads several.
  std::vector<tractus::TubeSection> sections(3, {1.0f, 1.0f});
  const auto problem = analysis::read_nasal_tract_file(bytes, sections);
  if (problem) {
    if (problem->empty() || !sections.empty()) __builtin_trap();
    return 0;
  }
  if (sections.empty()) __builtin_trap();
  for (const tractus::TubeSection& section : sections) {
    // Bit patterns compared so that a NaN length counts as equal to itself.
    if (__builtin_bit_cast(std::uint32_t, section.length) !=
        __builtin_bit_cast(std::uint32_t, sections.front().length)) {
      __builtin_trap();
    }
  }
  return 0;
}
