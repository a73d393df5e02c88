#include "network_rows.hpp"

namespace tractus::synthesis {

void fill_diagonals(std::int32_t& row, std::span<const ElementRecord> records, NetworkRows& rows) {
  const auto first = static_cast<std::size_t>(row);
  const std::size_t sections = records.size() - 1;
  inlet_diagonal(first, records[0], rows);
  for (std::size_t i = 0; i < sections; ++i) {
    rows.diagonal(first + 2 * i + 1) = node_diagonal(records[i + 1]);
    rows.diagonal(first + 2 * i + 2) = series_diagonal(records[i + 1]);
  }
  row += 2 * static_cast<std::int32_t>(sections);
}

void advance_histories(std::int32_t& row, std::span<ElementRecord> records, NetworkRows& rows) {
  const auto first = static_cast<std::size_t>(row);
  const std::size_t sections = records.size() - 1;
  inlet_history(first, records[0], rows);
  for (std::size_t i = 0; i < sections; ++i) {
    const std::size_t node = first + 2 * i + 1;
    rows.rhs(node) = node_history(records[i + 1], rows.solution(node));
    rows.rhs(node + 1) = series_history(records[i + 1], rows.solution(node + 1));
  }
  row += 2 * static_cast<std::int32_t>(sections);
}

namespace {

// The tract's inlet shares branch row 3 with the glottis' outlet.
constexpr std::size_t tract_inlet_row = 3;

// The bodies of every form of the two fills, inlined into each, so that
// the compiler vectorises them for the instruction set of that form. Record
// i is at entry i of the element fields and at pair i + 1 of the rows; no
// field or column of one record is another's (hence ivdep), so the records
// go side by side.
[[gnu::always_inline]] inline void tract_diagonals_body(TractElements& e, NetworkRows& rows) {
  const std::size_t sections = e.size() - 1;
  double* node_diagonals = rows.node.diagonal.data() + 1;
  double* branch_diagonals = rows.branch.diagonal.data() + 1;
#pragma GCC ivdep
  for (std::size_t i = 1; i <= sections; ++i) {
    node_diagonals[i] = node_diagonal(e[i]);
    branch_diagonals[i] = series_diagonal(e[i]);
  }
}

[[gnu::always_inline]] inline void tract_histories_body(TractElements& e, NetworkRows& rows) {
  const std::size_t sections = e.size() - 1;
  double* node_rhs = rows.node.rhs.data() + 1;
  const double* node_solution = rows.node.solution.data() + 1;
  double* branch_rhs = rows.branch.rhs.data() + 1;
  const double* branch_solution = rows.branch.solution.data() + 1;
#pragma GCC ivdep
  for (std::size_t i = 1; i <= sections; ++i) {
    node_rhs[i] = node_history(e[i], node_solution[i]);
    branch_rhs[i] = series_history(e[i], branch_solution[i]);
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
// Four records per instruction, then eight.
__attribute__((target("avx2"))) void tract_diagonals_avx2(TractElements& e, NetworkRows& rows) {
  tract_diagonals_body(e, rows);
}

__attribute__((target("avx512f,avx512dq,avx512vl,prefer-vector-width=512"))) void
tract_diagonals_avx512(TractElements& e, NetworkRows& rows) {
  tract_diagonals_body(e, rows);
}

__attribute__((target("avx2"))) void tract_histories_avx2(TractElements& e, NetworkRows& rows) {
  tract_histories_body(e, rows);
}

__attribute__((target("avx512f,avx512dq,avx512vl,prefer-vector-width=512"))) void
tract_histories_avx512(TractElements& e, NetworkRows& rows) {
  tract_histories_body(e, rows);
}
#endif

}  // namespace

void fill_tract_diagonals(TractElements& elements, NetworkRows& rows, VectorWidth width) {
  inlet_diagonal(tract_inlet_row, elements[0], rows);
#if defined(__x86_64__) && defined(__GNUC__)
  if (width == VectorWidth::avx512) {
    tract_diagonals_avx512(elements, rows);
    return;
  }
  if (width == VectorWidth::avx2) {
    tract_diagonals_avx2(elements, rows);
    return;
  }
#endif
  (void)width;
  tract_diagonals_body(elements, rows);
}

void advance_tract_histories(TractElements& elements, NetworkRows& rows, VectorWidth width) {
  inlet_history(tract_inlet_row, elements[0], rows);
#if defined(__x86_64__) && defined(__GNUC__)
  if (width == VectorWidth::avx512) {
    tract_histories_avx512(elements, rows);
    return;
  }
  if (width == VectorWidth::avx2) {
    tract_histories_avx2(elements, rows);
    return;
  }
#endif
  (void)width;
  tract_histories_body(elements, rows);
}

}  // namespace tractus::synthesis
