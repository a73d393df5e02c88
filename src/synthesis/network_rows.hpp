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
void fill_diagonals(std::int32_t& row, std::span<const ElementRecord> records, NetworkRows& rows);

/// Advances the trapezoidal histories of one chain from the previous
/// solution and writes its right-hand sides; `row` advances as above.
void advance_histories(std::int32_t& row, std::span<ElementRecord> records, NetworkRows& rows);

/// Where records of the tract lie in the rows: record i in pair i + 1
/// (node row 2 i + 2, branch row 2 i + 3) in a tract without the nasal
/// junction and behind it, in pair i + 2 in front of it.
enum class RecordPlace { behind_junction, in_front_of_junction };

/// Records [first, last) of the tract, at one place; a span behind the
/// junction starts at record 1.
struct RecordSpan {
  RecordPlace place = RecordPlace::behind_junction;
  std::size_t first = 1;
  std::size_t last = 1;
};

/// The diagonals of the node and the branch of each record of `span`, in
/// vectors of `width`, every lane forming what the scalar form forms.
void fill_record_diagonals(TractElements& elements, RecordSpan span, NetworkRows& rows,
                           VectorWidth width = VectorWidth::standard);

/// The histories of each record of `span` advanced from the solution of the
/// step before, and the right-hand sides of its node and branch.
void advance_record_histories(TractElements& elements, RecordSpan span, NetworkRows& rows,
                              VectorWidth width = VectorWidth::standard);

/// The diagonals of the tract rows without the nasal junction: its inlet
/// (record 0) adds to branch row 3, which the glottis chain has set; the
/// node and the branch of record i are pair i + 1. In vectors of `width`,
/// every lane forming what the scalar form forms.
void fill_tract_diagonals(TractElements& elements, NetworkRows& rows,
                          VectorWidth width = VectorWidth::standard);

/// The histories and right-hand sides of the same rows, from the solution
/// of the step before; branch row 3 must hold the glottis' part.
void advance_tract_histories(TractElements& elements, NetworkRows& rows,
                             VectorWidth width = VectorWidth::standard);

// The pieces of both, inline for every layout of records and rows. The
// first series row of a chain is the last one of the chain before it: the
// first chain sets it, a later one adds to it. Each helper takes a record
// of either chain layout: an ElementRecord, or the TractRecord of an entry
// of the tract's arrays.

template <class Record>
void inlet_diagonal(std::size_t row, const Record& inlet, NetworkRows& rows) {
  const double value = inlet.series_inductance + inlet.series_resistance;
  rows.diagonal(row) = row == 1 ? value : rows.diagonal(row) + value;
}

template <class Record>
void inlet_history(std::size_t row, Record&& inlet, NetworkRows& rows) {
  inlet.series_history =
      2.0 * (rows.solution(row) * inlet.series_inductance) - inlet.series_history;
  const double value = inlet.series_source + inlet.series_history;
  rows.rhs(row) = row == 1 ? value : rows.rhs(row) + value;
}

/// The diagonal of the node of the section whose node record r holds.
template <class Record>
[[nodiscard, gnu::always_inline]] inline double node_diagonal(const Record& r) {
  return r.shunt_capacitance + r.wall_admittance;
}

/// The diagonal of the series branch after that section.
template <class Record>
[[nodiscard, gnu::always_inline]] inline double series_diagonal(const Record& r) {
  return r.series_resistance + r.series_inductance;
}

/// Advances the shunt and wall histories of the node from its pressure and
/// returns the node's right-hand side.
template <class Record>
[[nodiscard, gnu::always_inline]] inline double node_history(Record&& r, double pressure) {
  r.shunt_history = 2.0 * (r.shunt_capacitance * pressure) - r.shunt_history;
  const double wall_flow =
      ((pressure - r.wall_stiffness_history) + r.wall_inertance_history) * r.wall_admittance;
  r.wall_inertance_history = 2.0 * (wall_flow * r.wall_inertance) - r.wall_inertance_history;
  r.wall_stiffness_history = 2.0 * (wall_flow * r.wall_stiffness) + r.wall_stiffness_history;
  return (r.wall_stiffness_history - r.wall_inertance_history) * r.wall_admittance +
         (r.shunt_source + r.shunt_history);
}

/// Advances the inductance history of the series branch from its flow and
/// returns the branch's right-hand side.
template <class Record>
[[nodiscard, gnu::always_inline]] inline double series_history(Record&& r, double flow) {
  r.series_history = 2.0 * (r.series_inductance * flow) - r.series_history;
  return r.series_history + r.series_source;
}

/// Both diagonals of a section of a chain kept as SystemRow records.
template <class Record>
void section_diagonals(const Record& r, SystemRow& node, SystemRow& series) {
  node.diagonal = node_diagonal(r);
  series.diagonal = series_diagonal(r);
}

/// Both histories of a section of a chain kept as SystemRow records.
template <class Record>
void section_histories(Record&& r, SystemRow& node, SystemRow& series) {
  node.rhs = node_history(r, node.solution);
  series.rhs = series_history(r, series.solution);
}

}  // namespace tractus::synthesis
