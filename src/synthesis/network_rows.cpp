#include "network_rows.hpp"

namespace tractus::synthesis {
namespace {

// fill_diagonals and advance_histories for either chain layout.
template <class Records>
void fill_chain_diagonals(std::int32_t& row, Records& records, std::size_t sections,
                          std::span<SystemRow> rows) {
  const auto first = static_cast<std::size_t>(row);
  inlet_diagonal(first, records[0], rows);
  for (std::size_t i = 0; i < sections; ++i) {
    section_diagonals(records[i + 1], rows[first + 2 * i + 1], rows[first + 2 * i + 2]);
  }
  row += 2 * static_cast<std::int32_t>(sections);
}

template <class Records>
void advance_chain_histories(std::int32_t& row, Records& records, std::size_t sections,
                             std::span<SystemRow> rows) {
  const auto first = static_cast<std::size_t>(row);
  inlet_history(first, records[0], rows);
  for (std::size_t i = 0; i < sections; ++i) {
    section_histories(records[i + 1], rows[first + 2 * i + 1], rows[first + 2 * i + 2]);
  }
  row += 2 * static_cast<std::int32_t>(sections);
}

}  // namespace

void fill_diagonals(std::int32_t& row, std::span<const ElementRecord> records,
                    std::span<SystemRow> rows) {
  fill_chain_diagonals(row, records, records.size() - 1, rows);
}

void fill_diagonals(std::int32_t& row, TractElements& elements, std::span<SystemRow> rows) {
  fill_chain_diagonals(row, elements, elements.size() - 1, rows);
}

void advance_histories(std::int32_t& row, std::span<ElementRecord> records,
                       std::span<SystemRow> rows) {
  advance_chain_histories(row, records, records.size() - 1, rows);
}

void advance_histories(std::int32_t& row, TractElements& elements, std::span<SystemRow> rows) {
  advance_chain_histories(row, elements, elements.size() - 1, rows);
}

}  // namespace tractus::synthesis
