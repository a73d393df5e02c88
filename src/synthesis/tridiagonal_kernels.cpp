#include "tridiagonal_kernels.hpp"

#include "vector_width.hpp"

namespace tractus::synthesis {

void network_forward_sweep(std::size_t last_row, NetworkRows& rows) {
  // A chain of dependent multiply-adds, carried in locals rather than
  // reloaded from the rows just stored, node row 2j and branch row 2j + 1
  // in turn.
  const std::size_t pairs = last_row / 2;
  RowColumns& node = rows.node;
  RowColumns& branch = rows.branch;
  double node_continuant = node.continuant[0];
  double branch_continuant = branch.diagonal[0];
  double sum = branch.rhs[0] + node.sweep_sum[0];
  branch.continuant[0] = branch_continuant;
  branch.sweep_sum[0] = sum;
  for (std::size_t j = 1; j < pairs; ++j) {
    sum = node.rhs[j] * branch_continuant + sum;
    node_continuant = node.diagonal[j] * branch_continuant + node_continuant;
    node.sweep_sum[j] = sum;
    node.continuant[j] = node_continuant;
    sum = branch.rhs[j] * node_continuant + sum;
    branch_continuant = branch.diagonal[j] * node_continuant + branch_continuant;
    branch.sweep_sum[j] = sum;
    branch.continuant[j] = branch_continuant;
  }
  if (last_row % 2 == 0) {
    node.sweep_sum[pairs] = node.rhs[pairs] * branch_continuant + sum;
    node.continuant[pairs] = node.diagonal[pairs] * branch_continuant + node_continuant;
  } else {
    sum = node.rhs[pairs] * branch_continuant + sum;
    node_continuant = node.diagonal[pairs] * branch_continuant + node_continuant;
    node.sweep_sum[pairs] = sum;
    node.continuant[pairs] = node_continuant;
    branch.sweep_sum[pairs] = branch.rhs[pairs] * node_continuant + sum;
    branch.continuant[pairs] = branch.diagonal[pairs] * node_continuant + branch_continuant;
  }
}

namespace {

// The continuants of the next pair of `chain`: node row 2j and branch row
// 2j + 1, or the last row alone. Called on a copy of the chain in locals,
// so that the compiler keeps its links in registers.
[[gnu::always_inline]] inline void advance_continuants(ContinuantChain& chain, NetworkRows& rows) {
  const std::size_t j = chain.pair;
  chain.node = rows.node.diagonal[j] * chain.branch + chain.node;
  rows.node.continuant[j] = chain.node;
  if (j < chain.last_pair) {
    chain.branch = rows.branch.diagonal[j] * chain.node + chain.branch;
    rows.branch.continuant[j] = chain.branch;
  }
  chain.pair = j + 1;
}

}  // namespace

ContinuantChain start_continuants(std::size_t last_row, NetworkRows& rows) {
  ContinuantChain chain;
  chain.last_pair = last_row / 2;
  chain.node = rows.node.continuant[0];
  chain.branch = rows.branch.diagonal[0];
  rows.branch.continuant[0] = chain.branch;
  return chain;
}

void sweep_right_hand_sides(std::size_t last_row, NetworkRows& rows, ContinuantChain& carried) {
  // The chain of the sums is one addition per row; the continuants they
  // take are formed ahead of them, beside that chain.
  const std::size_t pairs = last_row / 2;
  ContinuantChain chain = carried;
  RowColumns& node = rows.node;
  RowColumns& branch = rows.branch;
  double sum = branch.rhs[0] + node.sweep_sum[0];
  branch.sweep_sum[0] = sum;
  std::size_t j = 1;
  for (; chain.pair <= pairs; ++j) {
    advance_continuants(chain, rows);
    if (j == pairs) break;
    sum = node.rhs[j] * branch.continuant[j - 1] + sum;
    node.sweep_sum[j] = sum;
    sum = branch.rhs[j] * node.continuant[j] + sum;
    branch.sweep_sum[j] = sum;
  }
  for (; j < pairs; ++j) {
    sum = node.rhs[j] * branch.continuant[j - 1] + sum;
    node.sweep_sum[j] = sum;
    sum = branch.rhs[j] * node.continuant[j] + sum;
    branch.sweep_sum[j] = sum;
  }
  node.sweep_sum[pairs] = node.rhs[pairs] * branch.continuant[pairs - 1] + sum;
  carried = chain;
}

namespace {

// The body of every form of form_back_factors, inlined into each, so that
// the compiler vectorises it for the instruction set of that form. Each
// value is formed as the row-by-row back substitution forms it; none
// depends on another row's.
[[gnu::always_inline]] inline void back_factors_body(std::size_t pairs, NetworkRows& rows) {
  RowColumns& node = rows.node;
  RowColumns& branch = rows.branch;
  TRACTUS_INDEPENDENT_ITERATIONS
  for (std::size_t j = 0; j < pairs; ++j) {
    const double reciprocal = 1.0 / branch.continuant[j];
    branch.back_offset[j] = branch.sweep_sum[j] * reciprocal;
    branch.back_factor[j] = node.continuant[j] * reciprocal;
  }
  TRACTUS_INDEPENDENT_ITERATIONS
  for (std::size_t j = 1; j < pairs; ++j) {
    const double reciprocal = 1.0 / node.continuant[j];
    const double factor = branch.continuant[j - 1] * reciprocal;
    node.back_offset[j] = node.sweep_sum[j] * reciprocal - branch.back_offset[j] * factor;
    node.back_factor[j] = branch.back_factor[j] * factor;
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
// Four rows per instruction, then eight; each lane divides and multiplies
// as the scalar form does.
__attribute__((target("avx2"))) void back_factors_avx2(std::size_t pairs, NetworkRows& rows) {
  back_factors_body(pairs, rows);
}

TRACTUS_AVX512_LOOP void back_factors_avx512(std::size_t pairs, NetworkRows& rows) {
  back_factors_body(pairs, rows);
}
#endif

}  // namespace

void form_back_factors(std::size_t last_row, NetworkRows& rows, VectorWidth width) {
  const std::size_t pairs = last_row / 2;
#if defined(__x86_64__) && defined(__GNUC__)
  if (width == VectorWidth::avx512) {
    back_factors_avx512(pairs, rows);
    return;
  }
  if (width == VectorWidth::avx2) {
    back_factors_avx2(pairs, rows);
    return;
  }
#endif
  (void)width;
  back_factors_body(pairs, rows);
}

// Written as x = offset - x_next factor, with offset and factor formed
// from the sweep alone (one reciprocal, no division), and row r - 1 formed
// from row r + 1 directly,
//   x[r-1] = (offset[r-1] - offset[r] f[r-1]) + x[r+1] f[r] f[r-1],
// the chain takes one multiply and one addition per two rows; this changes
// the solution only in its last bits.
void back_substitute(std::size_t last_row, NetworkRows& rows, ContinuantChain* next_chain) {
  const std::size_t pairs = last_row / 2;
  RowColumns& node = rows.node;
  RowColumns& branch = rows.branch;
  double next = node.solution[pairs];
  std::size_t j = pairs - 1;
  // The continuant chain takes two links per pair and this chain one: half
  // the next step's pairs go beside it, the rest beside the next sweep.
  if (next_chain != nullptr) {
    ContinuantChain chain = *next_chain;
    for (const std::size_t halfway = j / 2; j > halfway; --j) {
      advance_continuants(chain, rows);
      branch.solution[j] = branch.back_offset[j] - next * branch.back_factor[j];
      next = node.back_offset[j] + next * node.back_factor[j];
      node.solution[j] = next;
    }
    *next_chain = chain;
  }
  for (; j >= 1; --j) {
    branch.solution[j] = branch.back_offset[j] - next * branch.back_factor[j];
    next = node.back_offset[j] + next * node.back_factor[j];
    node.solution[j] = next;
  }
  branch.solution[0] = branch.back_offset[0] - next * branch.back_factor[0];
}

namespace {

// The solution of row r from that of row r + 1, which it returns.
template <Arithmetic arithmetic>
double back_substitute_row(std::size_t r, double next_solution, NetworkRows& rows) {
  if constexpr (arithmetic == Arithmetic::quick) {
    const double reciprocal = 1.0 / rows.continuant(r);
    const double offset = rows.sweep_sum(r) * reciprocal;
    const double factor = rows.continuant(r - 1) * reciprocal;
    next_solution = offset - next_solution * factor;
  } else {
    next_solution =
        (rows.sweep_sum(r) - next_solution * rows.continuant(r - 1)) / rows.continuant(r);
  }
  rows.solution(r) = next_solution;
  return next_solution;
}

// The quick solutions of rows r and r - 1 from that of row r + 1, as
// back_substitute takes them; returns that of row r - 1.
double back_substitute_two_rows(std::size_t r, double next_solution, NetworkRows& rows) {
  const double reciprocal = 1.0 / rows.continuant(r);
  const double lower_reciprocal = 1.0 / rows.continuant(r - 1);
  const double offset = rows.sweep_sum(r) * reciprocal;
  const double factor = rows.continuant(r - 1) * reciprocal;
  const double lower_offset = rows.sweep_sum(r - 1) * lower_reciprocal;
  const double lower_factor = rows.continuant(r - 2) * lower_reciprocal;
  rows.solution(r) = offset - next_solution * factor;
  const double solution =
      (lower_offset - offset * lower_factor) + next_solution * (factor * lower_factor);
  rows.solution(r - 1) = solution;
  return solution;
}

}  // namespace

template <Arithmetic arithmetic>
void network_back_substitution(std::int32_t last_row, NetworkRows& rows) {
  double next_solution = rows.solution(static_cast<std::size_t>(last_row) + 1);
  auto r = static_cast<std::size_t>(last_row);
  if constexpr (arithmetic == Arithmetic::quick) {
    for (; r >= 2; r -= 2) next_solution = back_substitute_two_rows(r, next_solution, rows);
  }
  for (; r >= 1; --r) next_solution = back_substitute_row<arithmetic>(r, next_solution, rows);
}

template void network_back_substitution<Arithmetic::quick>(std::int32_t, NetworkRows&);
template void network_back_substitution<Arithmetic::plain>(std::int32_t, NetworkRows&);

}  // namespace tractus::synthesis
