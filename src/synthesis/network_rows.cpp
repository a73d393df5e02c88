/*
 * Moves the records of the ladder network into its system of equations: the diagonals a solve
 * needs, and afterwards the right-hand sides of the next step, formed from that solve's solution.
 * The first record of a chain supplies the inlet row alone; each later one supplies a node row and
 * the branch row after it. Chains held as a span of records are walked one by one from a row
 * counter, while the tract's elements go through vector loops chosen by width. Both routes use the
 * same row formulas, so a change to the row layout has to be made in both.
 */
#include "network_rows.hpp"

#include "vector_width.hpp"

namespace tractus::synthesis {

// On return `row` is the chain's last branch row, not the row after it, so a chain started from
// the same counter has its inlet on that shared row. With row 3 and three records, the nodes are
// rows 4 and 6, the branches 5 and 7, and `row` becomes 7.
void fill_diagonals(std::int32_t& row, std::span<const ElementRecord> records, NetworkRows& rows) {
  const auto first = static_cast<std::size_t>(row);
  // Needs at least the inlet record: the subtraction is unsigned and would wrap for an empty span.
  // With one record the loop does nothing and `row` stays where it was.
  const std::size_t sections = records.size() - 1;
  inlet_diagonal(first, records[0], rows);
  for (std::size_t i = 0; i < sections; ++i) {
    rows.diagonal(first + 2 * i + 1) = node_diagonal(records[i + 1]);
    rows.diagonal(first + 2 * i + 2) = series_diagonal(records[i + 1]);
  }
  row += 2 * static_cast<std::int32_t>(sections);
}

// Call it after the solve and before the solution is overwritten, with `row` at the value
// fill_diagonals started from; it moves the counter on in the same way.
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
// the compiler vectorises them for the instruction set of that form. The
// records from the first one on keep their pair at a shift of one: with
// the first record and the shift fixed at compile time one index reaches
// every field and every column. No field or column of one record is
// another's (hence ivdep), so the records go side by side.
template <RecordPlace place>
[[gnu::always_inline]] inline void record_diagonals_body(TractElements& e, std::size_t first,
                                                         std::size_t last, NetworkRows& rows) {
  // The column index of record i. Counting two rows per record from inlet row 3, record 1 has rows
  // 4 and 5, which is pair 2, hence a shift of one. In front of the junction a shift of two leaves
  // one pair free: records up to 4 behind it end at pair 5, record 5 in front of it starts at pair
  // 7, and pair 6 is skipped.
  constexpr std::size_t shift = place == RecordPlace::behind_junction ? 1 : 2;
  // Behind the junction `first` is ignored and the loop starts at record 1, since record 0 has no
  // node row.
  const std::size_t start = place == RecordPlace::behind_junction ? 1 : first;
  TRACTUS_INDEPENDENT_ITERATIONS
  for (std::size_t i = start; i < last; ++i) {
    rows.node.diagonal[i + shift] = node_diagonal(e[i]);
    rows.branch.diagonal[i + shift] = series_diagonal(e[i]);
  }
}

template <RecordPlace place>
[[gnu::always_inline]] inline void record_histories_body(TractElements& e, std::size_t first,
                                                         std::size_t last, NetworkRows& rows) {
  // Must match the shift in record_diagonals_body, or a record's history would land in another
  // record's equation.
  constexpr std::size_t shift = place == RecordPlace::behind_junction ? 1 : 2;
  const std::size_t start = place == RecordPlace::behind_junction ? 1 : first;
  TRACTUS_INDEPENDENT_ITERATIONS
  for (std::size_t i = start; i < last; ++i) {
    // Each right-hand side depends only on its own record and the solution at its own index, so no
    // iteration waits for another.
    rows.node.rhs[i + shift] = node_history(e[i], rows.node.solution[i + shift]);
    rows.branch.rhs[i + shift] = series_history(e[i], rows.branch.solution[i + shift]);
  }
}

// Both passes in every form, for the records of one place.
template <RecordPlace place>
struct RecordPasses {
  static void diagonals(TractElements& e, std::size_t first, std::size_t last, NetworkRows& rows) {
    record_diagonals_body<place>(e, first, last, rows);
  }
  static void histories(TractElements& e, std::size_t first, std::size_t last, NetworkRows& rows) {
    record_histories_body<place>(e, first, last, rows);
  }
#if defined(__x86_64__) && defined(__GNUC__)
  // Four records per instruction, then eight.
  __attribute__((target("avx2"))) static void diagonals_avx2(TractElements& e, std::size_t first,
                                                             std::size_t last, NetworkRows& rows) {
    record_diagonals_body<place>(e, first, last, rows);
  }
  TRACTUS_AVX512_LOOP static void diagonals_avx512(TractElements& e, std::size_t first,
                                                   std::size_t last, NetworkRows& rows) {
    record_diagonals_body<place>(e, first, last, rows);
  }
  __attribute__((target("avx2"))) static void histories_avx2(TractElements& e, std::size_t first,
                                                             std::size_t last, NetworkRows& rows) {
    record_histories_body<place>(e, first, last, rows);
  }
  TRACTUS_AVX512_LOOP static void histories_avx512(TractElements& e, std::size_t first,
                                                   std::size_t last, NetworkRows& rows) {
    record_histories_body<place>(e, first, last, rows);
  }
#endif
};

// The place is a template argument here so that the shift is a constant inside every loop; only
// the width is decided at run time.
template <RecordPlace place>
void fill_placed_diagonals(TractElements& e, std::size_t first, std::size_t last, NetworkRows& rows,
                           VectorWidth width) {
#if defined(__x86_64__) && defined(__GNUC__)
  // The width must be one the processor can run, as nothing here checks it. Any width other than
  // these two takes the standard form, as does every width on other platforms.
  if (width == VectorWidth::avx512) {
    RecordPasses<place>::diagonals_avx512(e, first, last, rows);
    return;
  }
  if (width == VectorWidth::avx2) {
    RecordPasses<place>::diagonals_avx2(e, first, last, rows);
    return;
  }
#endif
  (void)width;
  RecordPasses<place>::diagonals(e, first, last, rows);
}

template <RecordPlace place>
void advance_placed_histories(TractElements& e, std::size_t first, std::size_t last,
                              NetworkRows& rows, VectorWidth width) {
#if defined(__x86_64__) && defined(__GNUC__)
  if (width == VectorWidth::avx512) {
    RecordPasses<place>::histories_avx512(e, first, last, rows);
    return;
  }
  if (width == VectorWidth::avx2) {
    RecordPasses<place>::histories_avx2(e, first, last, rows);
    return;
  }
#endif
  (void)width;
  RecordPasses<place>::histories(e, first, last, rows);
}

}  // namespace

// `span.last` is exclusive, and an empty range writes nothing. The inlet row is left to the
// caller.
void fill_record_diagonals(TractElements& elements, RecordSpan span, NetworkRows& rows,
                           VectorWidth width) {
  if (span.place == RecordPlace::behind_junction) {
    // The start is given as 1 whatever `span.first` holds, as the loop for this place begins there
    // anyway.
    fill_placed_diagonals<RecordPlace::behind_junction>(elements, 1, span.last, rows, width);
  } else {
    fill_placed_diagonals<RecordPlace::in_front_of_junction>(elements, span.first, span.last, rows,
                                                             width);
  }
}

// Takes the same span as fill_record_diagonals, so that both passes reach the same rows.
void advance_record_histories(TractElements& elements, RecordSpan span, NetworkRows& rows,
                              VectorWidth width) {
  if (span.place == RecordPlace::behind_junction) {
    advance_placed_histories<RecordPlace::behind_junction>(elements, 1, span.last, rows, width);
  } else {
    advance_placed_histories<RecordPlace::in_front_of_junction>(elements, span.first, span.last,
                                                                rows, width);
  }
}

// The whole tract as one unbroken chain: with no junction to leave room for, every record after
// the inlet's uses the shift of one.
void fill_tract_diagonals(TractElements& elements, NetworkRows& rows, VectorWidth width) {
  inlet_diagonal(tract_inlet_row, elements[0], rows);
  fill_record_diagonals(elements, {RecordPlace::behind_junction, 1, elements.size()}, rows, width);
}

void advance_tract_histories(TractElements& elements, NetworkRows& rows, VectorWidth width) {
  inlet_history(tract_inlet_row, elements[0], rows);
  advance_record_histories(elements, {RecordPlace::behind_junction, 1, elements.size()}, rows,
                           width);
}

}  // namespace tractus::synthesis
