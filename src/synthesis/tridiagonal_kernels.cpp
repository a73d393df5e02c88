#include "tridiagonal_kernels.hpp"

#include "network_rows.hpp"
#include "vector_width.hpp"

namespace tractus::synthesis {

namespace {

void sweep_first_row(std::span<SystemRow> rows) {
  rows[1].continuant = rows[1].diagonal;
  rows[1].sweep_sum = rows[1].rhs + rows[0].sweep_sum;
}

// Carries the sweep from row r to row r + 1.
void sweep_next_row(std::size_t r, std::span<SystemRow> rows) {
  rows[r + 1].sweep_sum = rows[r + 1].rhs * rows[r].continuant + rows[r].sweep_sum;
  rows[r + 1].continuant = rows[r + 1].diagonal * rows[r].continuant + rows[r - 1].continuant;
}

}  // namespace

void network_forward_sweep(std::int32_t row_count, std::span<SystemRow> rows) {
  sweep_first_row(rows);
  for (std::size_t r = 1; r < static_cast<std::size_t>(row_count); ++r) sweep_next_row(r, rows);
}

void fill_and_sweep_tract(std::int32_t row, TractElements& elements, std::span<SystemRow> rows) {
  // The sweep is a chain of dependent multiply-adds. Filling the rows of
  // each section just before the sweep reaches them lets that independent
  // arithmetic run in the shadow of the chain, and the chain is carried in
  // locals rather than reloaded from the rows just stored. Every value is
  // formed by the same operations in the same order as in the separate
  // passes.
  const std::size_t sections = elements.size() - 1;
  const auto first = static_cast<std::size_t>(row);
  inlet_diagonal(first, elements[0], rows);
  inlet_history(first, elements[0], rows);
  sweep_first_row(rows);
  for (std::size_t r = 1; r < first; ++r) sweep_next_row(r, rows);
  double previous_continuant = rows[first - 1].continuant;
  double continuant = rows[first].continuant;
  double sweep_sum = rows[first].sweep_sum;
  const auto sweep = [&](SystemRow& next) {
    sweep_sum = next.rhs * continuant + sweep_sum;
    const double next_continuant = next.diagonal * continuant + previous_continuant;
    previous_continuant = continuant;
    continuant = next_continuant;
    next.sweep_sum = sweep_sum;
    next.continuant = continuant;
  };
  for (std::size_t i = 0; i < sections; ++i) {
    SystemRow& node = rows[first + 2 * i + 1];
    SystemRow& series = rows[first + 2 * i + 2];
    section_diagonals(elements[i + 1], node, series);
    section_histories(elements[i + 1], node, series);
    sweep(node);
    sweep(series);
  }
  // The radiation row, whose diagonal and right-hand side are already set.
  sweep(rows[first + 2 * sections + 1]);
}

namespace {

// The solution of row r from that of row r + 1, which it returns.
template <Arithmetic arithmetic>
double back_substitute_row(std::size_t r, double next_solution, std::span<SystemRow> rows) {
  if constexpr (arithmetic == Arithmetic::quick) {
    // Written as x = offset - x_next * factor, with offset and factor
    // formed from the sweep alone (one reciprocal, no division), the chain
    // from row to row is one multiply and one subtraction; the rest runs
    // ahead of it. This changes the solution only in its last bits.
    const double reciprocal = 1.0 / rows[r].continuant;
    const double offset = rows[r].sweep_sum * reciprocal;
    const double factor = rows[r - 1].continuant * reciprocal;
    next_solution = offset - next_solution * factor;
  } else {
    next_solution =
        (rows[r].sweep_sum - next_solution * rows[r - 1].continuant) / rows[r].continuant;
  }
  rows[r].solution = next_solution;
  return next_solution;
}

// The quick solutions of rows r and r - 1 from that of row r + 1, given the
// reciprocals of the continuants of the two rows; returns that of row
// r - 1. Row r - 1 is formed from row r + 1 directly,
//   x[r-1] = (offset[r-1] - offset[r] factor[r-1]) + x[r+1] factor[r] factor[r-1],
// so that the chain takes one multiply and one addition per two rows, not
// per row; this changes the solution only in its last bits.
double back_substitute_two_rows(std::size_t r, double next_solution, double reciprocal,
                                double lower_reciprocal, std::span<SystemRow> rows) {
  const double offset = rows[r].sweep_sum * reciprocal;
  const double factor = rows[r - 1].continuant * reciprocal;
  const double lower_offset = rows[r - 1].sweep_sum * lower_reciprocal;
  const double lower_factor = rows[r - 2].continuant * lower_reciprocal;
  rows[r].solution = offset - next_solution * factor;
  const double solution =
      (lower_offset - offset * lower_factor) + next_solution * (factor * lower_factor);
  rows[r - 1].solution = solution;
  return solution;
}

// The body of every form of form_reciprocals; inlined into each, so that
// the compiler vectorises it for the instruction set of that form.
[[gnu::always_inline]] inline void reciprocals_body(std::int32_t last_row,
                                                    std::span<const SystemRow> rows,
                                                    double* __restrict reciprocals) {
  const SystemRow* __restrict row = rows.data();
  for (std::size_t r = 1; r <= static_cast<std::size_t>(last_row); ++r) {
    reciprocals[r] = 1.0 / row[r].continuant;
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
// Four rows per instruction, then eight; each lane divides as the scalar
// form does.
__attribute__((target("avx2"))) void reciprocals_avx2(std::int32_t last_row,
                                                      std::span<const SystemRow> rows,
                                                      double* reciprocals) {
  reciprocals_body(last_row, rows, reciprocals);
}

TRACTUS_AVX512_LOOP void reciprocals_avx512(std::int32_t last_row, std::span<const SystemRow> rows,
                                            double* reciprocals) {
  reciprocals_body(last_row, rows, reciprocals);
}
#endif

}  // namespace

// The reciprocals of the continuants, as the quick back substitution forms
// them one by one (1.0 / continuant). The divisions are the costliest
// operations of the back substitution and depend only on the sweep: taken
// side by side, several rows share one instruction.
void form_reciprocals(SimulationState& state, std::int32_t last_row,
                      std::span<const SystemRow> rows) {
  double* reciprocals = state.reciprocals.data();
#if defined(__x86_64__) && defined(__GNUC__)
  if (state.vector_width == VectorWidth::avx512) {
    reciprocals_avx512(last_row, rows, reciprocals);
    return;
  }
  if (state.vector_width == VectorWidth::avx2) {
    reciprocals_avx2(last_row, rows, reciprocals);
    return;
  }
#endif
  reciprocals_body(last_row, rows, reciprocals);
}

// network_back_substitution<quick> with the reciprocals given.
void back_substitute_with_reciprocals(std::int32_t last_row, std::span<SystemRow> rows,
                                      const double* reciprocals) {
  double next_solution = rows[static_cast<std::size_t>(last_row) + 1].solution;
  auto r = static_cast<std::size_t>(last_row);
  for (; r >= 2; r -= 2) {
    next_solution =
        back_substitute_two_rows(r, next_solution, reciprocals[r], reciprocals[r - 1], rows);
  }
  for (; r >= 1; --r)
    next_solution = back_substitute_row<Arithmetic::quick>(r, next_solution, rows);
}

template <Arithmetic arithmetic>
void network_back_substitution(std::int32_t last_row, std::span<SystemRow> rows) {
  // Each row waits for the solution of the row after it; that solution is
  // carried in a local rather than reloaded from the row just stored.
  double next_solution = rows[static_cast<std::size_t>(last_row) + 1].solution;
  auto r = static_cast<std::size_t>(last_row);
  if constexpr (arithmetic == Arithmetic::quick) {
    for (; r >= 2; r -= 2) {
      next_solution = back_substitute_two_rows(r, next_solution, 1.0 / rows[r].continuant,
                                               1.0 / rows[r - 1].continuant, rows);
    }
  }
  for (; r >= 1; --r) next_solution = back_substitute_row<arithmetic>(r, next_solution, rows);
}

template void network_back_substitution<Arithmetic::quick>(std::int32_t, std::span<SystemRow>);
template void network_back_substitution<Arithmetic::plain>(std::int32_t, std::span<SystemRow>);

}  // namespace tractus::synthesis
