#include "radiation_impedance.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>

namespace tractus::radiation_table {
namespace {

// Full double precision: the table is stored in float32, so this module
// carries more digits than any stored value needs.
constexpr double pi = 3.14159265358979323846;

float to_float32(double value) { return static_cast<float>(value); }

void append_little_endian(std::string& bytes, std::uint32_t word) {
  for (int shift = 0; shift < 32; shift += 8) {
    bytes.push_back(static_cast<char>((word >> shift) & 0xffu));
  }
}

}  // namespace

double struve_h1(double x) {
  // Composite Simpson rule. The integrand oscillates about x/pi times over
  // the interval, so the panel count grows with x; at 1024 panels per unit
  // of x the truncation error stays below 1e-12 for every x of the table.
  const int panels = 2 * static_cast<int>(512.0 * std::max(1.0, std::ceil(x)));
  const double upper = pi / 2.0;
  const double width = upper / panels;
  auto integrand = [x](double t) {
    const double c = std::cos(t);
    return c * c * std::sin(x * std::sin(t));
  };
  double sum = integrand(0.0) + integrand(upper);
  for (int i = 1; i < panels; ++i) {
    sum += (i % 2 == 1 ? 4.0 : 2.0) * integrand(i * width);
  }
  return 2.0 * x / pi * (sum * width / 3.0);
}

double piston_resistance(double ka) {
  if (ka == 0.0) {
    return 0.0;
  }
  return 1.0 - std::cyl_bessel_j(1.0, 2.0 * ka) / ka;
}

double piston_reactance(double ka) {
  if (ka == 0.0) {
    return 0.0;
  }
  return struve_h1(2.0 * ka) / ka;
}

RadiationTable make_radiation_table(double step, int count) {
  RadiationTable table;
  table.step = to_float32(step);
  table.resistance.assign(static_cast<std::size_t>(count), 0.0f);
  table.reactance.assign(static_cast<std::size_t>(count), 0.0f);
  for (int k = 0; k < count; ++k) {
    // The lookup places entry k at (k+1) times the stored float32 step, so
    // the values are computed there and not at the decimal multiple.
    const double ka = (k + 1) * static_cast<double>(table.step);
    table.resistance[static_cast<std::size_t>(k)] = to_float32(piston_resistance(ka));
    table.reactance[static_cast<std::size_t>(k)] = to_float32(piston_reactance(ka));
  }
  return table;
}

std::string encode_radiation_table(const RadiationTable& table) {
  std::string bytes;
  bytes.reserve(8 + 8 * table.resistance.size());
  append_little_endian(bytes, std::bit_cast<std::uint32_t>(table.step));
  append_little_endian(
      bytes, static_cast<std::uint32_t>(static_cast<std::int32_t>(table.resistance.size())));
  for (float value : table.resistance) {
    append_little_endian(bytes, std::bit_cast<std::uint32_t>(value));
  }
  for (float value : table.reactance) {
    append_little_endian(bytes, std::bit_cast<std::uint32_t>(value));
  }
  return bytes;
}

bool write_radiation_table(const std::filesystem::path& path) {
  const std::string bytes = encode_radiation_table(make_radiation_table(table_step, table_count));
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) {
    return false;
  }
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file.flush());
}

}  // namespace tractus::radiation_table
