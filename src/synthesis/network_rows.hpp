// The rows of the network system from the element records: the diagonals
// from the elements of the step, the right-hand sides from the trapezoidal
// histories, advanced from the solution of the step before.
#pragma once

#include <cstdint>
#include <span>

#include "synthesis_types.hpp"

namespace tractus::synthesis {

/// Diagonals of one chain of records.size() - 1 sections, from `row` on;
/// `row` advances by twice the section count.
void fill_diagonals(std::int32_t& row, std::span<const ElementRecord> records,
                    std::span<SystemRow> rows);
void fill_diagonals(std::int32_t& row, TractElements& elements, std::span<SystemRow> rows);

/// Advances the trapezoidal histories of one chain from the previous
/// solution and writes its right-hand sides; `row` advances as above.
void advance_histories(std::int32_t& row, std::span<ElementRecord> records,
                       std::span<SystemRow> rows);
void advance_histories(std::int32_t& row, TractElements& elements, std::span<SystemRow> rows);

// The pieces of both, inline for the fused sweeps. The first series row of
// a chain is the last one of the chain before it: the first chain sets it,
// a later one adds to it. Each helper takes a record of either chain
// layout: an ElementRecord, or the TractRecord of an entry of the tract's
// arrays.

template <class Record>
void inlet_diagonal(std::size_t row, const Record& inlet, std::span<SystemRow> rows) {
  const double value = inlet.series_inductance + inlet.series_resistance;
  rows[row].diagonal = row == 1 ? value : rows[row].diagonal + value;
}

template <class Record>
void inlet_history(std::size_t row, Record&& inlet, std::span<SystemRow> rows) {
  inlet.series_history =
      2.0 * (rows[row].solution * inlet.series_inductance) - inlet.series_history;
  const double value = inlet.series_source + inlet.series_history;
  rows[row].rhs = row == 1 ? value : rows[row].rhs + value;
}

/// The node row and the series row of the section whose node record r holds.
template <class Record>
void section_diagonals(const Record& r, SystemRow& node, SystemRow& series) {
  node.diagonal = r.shunt_capacitance + r.wall_admittance;
  series.diagonal = r.series_resistance + r.series_inductance;
}

template <class Record>
void section_histories(Record&& r, SystemRow& node, SystemRow& series) {
  const double pressure = node.solution;
  r.shunt_history = 2.0 * (r.shunt_capacitance * pressure) - r.shunt_history;
  const double wall_flow =
      ((pressure - r.wall_stiffness_history) + r.wall_inertance_history) * r.wall_admittance;
  r.wall_inertance_history = 2.0 * (wall_flow * r.wall_inertance) - r.wall_inertance_history;
  r.wall_stiffness_history = 2.0 * (wall_flow * r.wall_stiffness) + r.wall_stiffness_history;
  r.series_history = 2.0 * (r.series_inductance * series.solution) - r.series_history;
  node.rhs = (r.wall_stiffness_history - r.wall_inertance_history) * r.wall_admittance +
             (r.shunt_source + r.shunt_history);
  series.rhs = r.series_history + r.series_source;
}

/// The node part and the series part of section_histories, for the tract
/// whose series branch is split at the nasal junction. (section_histories
/// keeps its own order of the same operations, which the fused sweep of the
/// tract without the junction schedules best.)
inline void node_history(const TractRecord& r, SystemRow& node) {
  const double pressure = node.solution;
  r.shunt_history = 2.0 * (r.shunt_capacitance * pressure) - r.shunt_history;
  const double wall_flow =
      ((pressure - r.wall_stiffness_history) + r.wall_inertance_history) * r.wall_admittance;
  r.wall_inertance_history = 2.0 * (wall_flow * r.wall_inertance) - r.wall_inertance_history;
  r.wall_stiffness_history = 2.0 * (wall_flow * r.wall_stiffness) + r.wall_stiffness_history;
  node.rhs = (r.wall_stiffness_history - r.wall_inertance_history) * r.wall_admittance +
             (r.shunt_source + r.shunt_history);
}

inline void series_history(const TractRecord& r, SystemRow& series) {
  r.series_history = 2.0 * (r.series_inductance * series.solution) - r.series_history;
  series.rhs = r.series_history + r.series_source;
}

}  // namespace tractus::synthesis
