// Owning storage for the seven inputs of a synthesis call, built column by
// column, and a steady and a moving vowel used by tests and benchmarks.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <vector>

#include "tractus/synthesis.hpp"

namespace tractus::synthesis::testing {

/// A 3 x N track given column by column.
struct Track {
  std::vector<double> data;
  std::size_t rows = 3;
  std::size_t columns = 0;

  Track() = default;
  Track(std::initializer_list<std::array<double, 3>> breakpoints) {
    for (const auto& column : breakpoints) add(column);
  }
  void add(const std::array<double, 3>& column) {
    data.insert(data.end(), column.begin(), column.end());
    ++columns;
  }
  [[nodiscard]] MatrixView view() const { return {data.data(), rows, columns}; }
};

struct CallData {
  double nss = 1;
  Track TAg0;
  Track TAgP;
  Track TF0;
  Track TAF1;
  std::vector<double> TAF2;  ///< nss values per TAF1 column
  std::vector<double> dx{1.0};
  int rate_hz = output_rate_hz;
  Track velum;
  std::span<const TubeSection> nasal_sections;

  [[nodiscard]] SynthesisInput input() const {
    const auto sections = static_cast<std::size_t>(nss >= 1 ? nss : 1);
    return {{&nss, 1, 1},
            TAg0.view(),
            TAgP.view(),
            TF0.view(),
            TAF1.view(),
            {TAF2.data(), sections, TAF2.size() / sections},
            {dx.data(), 1, dx.size()},
            rate_hz,
            velum.view(),
            nasal_sections};
  }
};

/// A voiced vowel of a uniform tube: `sections` sections of equal area over
/// `tract_length_cm`, F0 constant, slow glottal area 0.05 cm^2 and pulses of
/// 0.2 cm^2, for `duration_ms`.
inline CallData steady_vowel(int sections, double area, double tract_length_cm, double duration_ms,
                             double f0 = 100.0) {
  CallData call;
  call.nss = sections;
  call.TAg0 = {{0, 0.05, 1}, {duration_ms, 0.05, 1}};
  call.TAgP = {{0, 0.2, 1}, {duration_ms, 0.2, 1}};
  call.TF0 = {{0, f0, 1}, {duration_ms, f0, 1}};
  call.TAF1 = {{0, 1, -1}, {duration_ms, 1, -1}};
  call.TAF2.assign(2 * static_cast<std::size_t>(sections), area);
  call.dx = {tract_length_cm / sections};
  return call;
}

/// A voiced vowel whose tract never rests: `sections` sections over 17.5 cm
/// and a new area function every 100 ms, each reached over the whole 100 ms
/// by the transition kind taken in turn from `kinds` (1 linear, 2
/// windowed). The shapes cycle through an open back, a narrow (0.25 cm^2)
/// front and a narrow middle, so the constriction moves along the tract.
inline CallData moving_vowel(int sections, double duration_ms, std::initializer_list<int> kinds) {
  CallData call = steady_vowel(sections, 1.0, 17.5, duration_ms, 120.0);
  call.TAF1 = {};
  call.TAF2.clear();
  const std::vector<int> kind_cycle(kinds);
  for (int j = 0; 100.0 * j <= duration_ms; ++j) {
    const auto kind = kind_cycle[static_cast<std::size_t>(j) % kind_cycle.size()];
    call.TAF1.add({100.0 * j, static_cast<double>(kind), -1});
    for (int i = 0; i < sections; ++i) {
      const double x = sections > 1 ? static_cast<double>(i) / (sections - 1) : 0.0;
      double area = 0.0;
      switch (j % 3) {
        case 0:
          area = 0.6 + 6.0 * x * x;
          break;  // open toward the lips
        case 1:
          area = 5.0 - 4.75 * x;
          break;  // narrow at the lips
        default:
          area = 0.25 + 3.0 * std::abs(2.0 * x - 1.0);
          break;  // narrow middle
      }
      call.TAF2.push_back(area);
    }
  }
  return call;
}

}  // namespace tractus::synthesis::testing
