/*
 * Decodes two kinds of data file from bytes already in memory, a text list of tube sections and a
 * little-endian binary impedance table, and interpolates in the latter. Both readers empty their
 * output before parsing and return a reason on failure, so a failed read never leaves data of an
 * earlier call behind. The lookup relies on the reader having set the count to the length of both
 * vectors.
 */
#include "data_files.hpp"

#include <cstdint>
#include <cstring>

#include "model_spec_file.hpp"
#include "numeric.hpp"

namespace tractus::analysis {

std::optional<std::string> read_nasal_tract_file(std::string_view bytes,
                                                 std::vector<TubeSection>& sections) {
  sections.clear();
  ByteScanner scanner(bytes);
  // The first word only has to be present; its content is not examined.
  if (!scanner.read_word()) return "the file is empty";
  int count = 0;
  if (!scanner.read_int(count)) return "the section count is not an integer";
  if (count < 1) return "the section count " + std::to_string(count) + " is below 1";
  float length = 0.0f;
  if (!scanner.read_float(length)) return "the section length is not a number";
  for (int k = 0; k < count; ++k) {
    float area = 0.0f;
    if (!scanner.read_float(area)) {
      // Skipping white space first tells a file that ran out of areas from one with a malformed
      // entry.
      scanner.skip_white_space();
      const bool at_end = scanner.position() >= bytes.size();
      sections.clear();
      if (at_end) return "fewer than " + std::to_string(count) + " areas";
      return "area " + std::to_string(k + 1) + " is not a number";
    }
    // Every section gets the one length given ahead of the areas.
    sections.push_back({area, length});
  }
  return std::nullopt;
}

namespace {

std::uint32_t little_endian_word(std::string_view bytes, std::size_t offset) {
  std::uint32_t word = 0;
  // Starts at the highest byte, so the result does not depend on the host's byte order: bytes 01
  // 02 00 00 give 513. The unsigned cast keeps bytes from 0x80 up from being sign-extended.
  for (int b = 3; b >= 0; --b) {
    word = (word << 8) | static_cast<unsigned char>(bytes[offset + static_cast<std::size_t>(b)]);
  }
  return word;
}

// The float32 whose bits are `word`. Through memcpy rather than
// std::bit_cast, which the C++ library of the browser build lacks.
float float_from_bits(std::uint32_t word) {
  float value = 0.0f;
  std::memcpy(&value, &word, sizeof value);
  return value;
}

}  // namespace

std::optional<std::string> read_radiation_table(std::string_view bytes, RadiationTable& table) {
  table.step = 0.0f;
  table.count = 0;
  table.resistance.clear();
  table.reactance.clear();
  if (bytes.size() < 8) return "shorter than its 8-byte head";
  const float step = float_from_bits(little_endian_word(bytes, 0));
  const auto count = static_cast<std::int32_t>(little_endian_word(bytes, 4));
  if (count < 1) return "the point count " + std::to_string(count) + " is below 1";
  // Written as a negated comparison so that a NaN step is refused too.
  if (!(step > 0.0f) || std::isinf(step)) return "the ka step is not a positive number";
  // Computed in 64 bits so that a huge count cannot wrap round and pass the size check; 3 points
  // need 32 bytes. Bytes beyond that are ignored.
  const std::uint64_t needed = 8 + 8 * static_cast<std::uint64_t>(count);
  if (bytes.size() < needed) {
    return "shorter than the " + std::to_string(needed) + " bytes of " + std::to_string(count) +
           " points";
  }
  table.resistance.resize(static_cast<std::size_t>(count));
  table.reactance.resize(static_cast<std::size_t>(count));
  const std::size_t n = table.resistance.size();
  for (std::size_t k = 0; k < n; ++k) {
    table.resistance[k] = float_from_bits(little_endian_word(bytes, 8 + 4 * k));
    table.reactance[k] = float_from_bits(little_endian_word(bytes, 8 + 4 * (n + k)));
  }
  table.step = step;
  table.count = count;
  return std::nullopt;
}

ComplexF radiation_table_lookup(const RadiationTable& table, float ka) {
  const int n = table.count;
  if (n <= 0 || ka < 0.0f) return {0.0f, 0.0f};
  const double step = table.step;
  // Entry k belongs to ka = (k + 1) * step, so entry i is the right end of the interval. With step
  // 0.5 and ka 0.75, i is 1 and the offset 0.25, halfway between entries 0 and 1.
  if (static_cast<double>(n) * step > ka) {
    int i = truncate_to_int(ka / step);
    if (i > n - 1) i = n - 1;  // guards the last bit of the division
    float left_r = 0.0f;
    float left_x = 0.0f;
    if (i > 0) {
      left_r = table.resistance[i - 1];
      left_x = table.reactance[i - 1];
    }
    const float offset = to_float32(ka - static_cast<double>(i) * step);
    return {
        to_float32(left_r + offset * (static_cast<double>(table.resistance[i]) - left_r) / step),
        to_float32(left_x + offset * (static_cast<double>(table.reactance[i]) - left_x) / step)};
  }
  return {table.resistance[n - 1], table.reactance[n - 1]};
}

}  // namespace tractus::analysis
