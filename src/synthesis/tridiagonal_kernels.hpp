// The tridiagonal kernels of the network system: the forward sweep, the
// factors and offsets that the quick back substitution takes from it side
// by side in vector lanes, and the back substitution in its quick form and
// row by row.
#pragma once

#include <cstdint>

#include "synthesis_types.hpp"

namespace tractus::synthesis {

/// Forward pass over rows 1..last_row: the continuants
/// c[r] = diagonal[r] c[r - 1] + c[r - 2] and the sweep sums
/// s[r] = rhs[r] c[r - 1] + s[r - 1], from row 0's (the boundary value,
/// continuant 1).
void network_forward_sweep(std::size_t last_row, NetworkRows& rows);

/// The chain of the continuants of a step, which depend on its diagonals
/// alone, carried from one pass to the next: the next pair it forms and the
/// continuants of the two rows before that pair. Formed beside the chains of
/// the step before (its back substitution) and of its own sweep, the
/// continuants add nothing to them; every value is the one the forward
/// sweep forms.
struct ContinuantChain {
  std::size_t pair = 1;
  double node = 1.0;          ///< of row 2 pair - 2
  double branch = 0.0;        ///< of row 2 pair - 1
  std::size_t last_pair = 0;  ///< the pair of the last row, a node
};

/// The chain at its start: row 0's continuant 1, row 1's its diagonal.
[[nodiscard]] ContinuantChain start_continuants(std::size_t last_row, NetworkRows& rows);

/// The sweep sums of rows 1..last_row (last_row even) from the right-hand
/// sides and the continuants, those that the `carried` chain has not yet
/// formed formed ahead of the sums in the same pass.
void sweep_right_hand_sides(std::size_t last_row, NetworkRows& rows, ContinuantChain& carried);

/// The back factors and offsets of rows 1..last_row - 1 (last_row even)
/// from the sweep, in vectors of `width`: with r(x) = 1 / c[x],
///   branch row r:   offset s[r] r(r),  factor c[r - 1] r(r);
///   node row r - 1: factor f[r] f[r - 1], where f[r - 1] = c[r - 2] r(r - 1),
///                   offset s[r - 1] r(r - 1) - offset[r] f[r - 1].
void form_back_factors(std::size_t last_row, NetworkRows& rows,
                       VectorWidth width = VectorWidth::standard);

/// The solutions of rows last_row - 1 down to 1 (last_row even) from that of
/// last_row and the back factors and offsets: the chain takes one multiply
/// and one addition per two rows. With `next`, the chain of the next step's
/// continuants (whose diagonals the rows hold) is carried halfway beside it.
void back_substitute(std::size_t last_row, NetworkRows& rows, ContinuantChain* next = nullptr);

/// Backward pass from `last_row` down to 1, row by row from the continuants
/// and the sweep sums; the solution of `last_row` + 1 must already be set.
/// The quick form gives exactly what form_back_factors and back_substitute
/// give.
template <Arithmetic arithmetic = Arithmetic::quick>
void network_back_substitution(std::int32_t last_row, NetworkRows& rows);

}  // namespace tractus::synthesis
