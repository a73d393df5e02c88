// Feeds arbitrary bytes to the radiation table reader and looks up every
// table it accepts at the points where the interpolation changes its
// course, at both ends, outside the table, and at values from the input.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "analysis_types.hpp"
#include "data_files.hpp"

namespace analysis = tractus::analysis;

namespace {

bool same_bits(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  analysis::RadiationTable table;
  table.count = 2;  // left over from an earlier call
  table.resistance = {1.0f, 2.0f};
  table.reactance = {1.0f, 2.0f};
  const auto problem = analysis::read_radiation_table(bytes, table);
  if (problem) {
    if (table.count != 0 || !table.resistance.empty() || !table.reactance.empty()) __builtin_trap();
    const analysis::ComplexF empty = analysis::radiation_table_lookup(table, 1.0f);
    if (empty.re != 0.0f || empty.im != 0.0f) __builtin_trap();
    return 0;
  }
  const auto n = static_cast<std::size_t>(table.count);
  if (n == 0 || table.resistance.size() != n || table.reactance.size() != n) __builtin_trap();

  const float step = table.step;
  std::vector<float> points{0.0f,
                            step / 2.0f,
                            step,
                            static_cast<float>(n) * step,
                            static_cast<float>(n) * step * 2.0f,
                            -step,
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::denorm_min()};
  for (std::size_t k = 1; k <= n && k <= 64; ++k) {
    points.push_back(static_cast<float>(k) * step);
    points.push_back(std::nextafter(static_cast<float>(k) * step, 0.0f));
  }
  // Trailing bytes past the table, four at a time, as further points.
  for (std::size_t offset = 8 + 8 * n; offset + 4 <= size && points.size() < 256; offset += 4) {
    float ka = 0.0f;
    std::memcpy(&ka, data + offset, sizeof ka);
    points.push_back(ka);
  }
  for (const float ka : points) {
    const analysis::ComplexF value = analysis::radiation_table_lookup(table, ka);
    // At or past the last point the last entry holds.
    if (ka >= static_cast<double>(n) * step && (!same_bits(value.re, table.resistance[n - 1]) ||
                                                !same_bits(value.im, table.reactance[n - 1]))) {
      __builtin_trap();
    }
  }
  return 0;
}
