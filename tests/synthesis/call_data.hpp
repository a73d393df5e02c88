// Owning storage for the seven inputs of a synthesis call, built column by
// column, and a steady vowel used by several tests.
#pragma once

#include <array>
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

  [[nodiscard]] SynthesisInput input() const {
    const auto sections = static_cast<std::size_t>(nss >= 1 ? nss : 1);
    return {{&nss, 1, 1},
            TAg0.view(),
            TAgP.view(),
            TF0.view(),
            TAF1.view(),
            {TAF2.data(), sections, TAF2.size() / sections},
            {dx.data(), 1, dx.size()}};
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

}  // namespace tractus::synthesis::testing
