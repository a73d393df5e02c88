// The rows of the network system filled from the element records.
#include "network_rows.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace tractus::synthesis {
namespace {

TEST(FillDiagonals, SecondChainAddsToTheSharedJunction) {
  std::vector<ElementRecord> first(2);
  first[0].series_resistance = 1.0;
  first[1].series_resistance = 2.0;
  first[1].shunt_capacitance = 0.25;
  first[1].wall_admittance = 0.5;
  std::vector<ElementRecord> second(2);
  second[0].series_inductance = 10.0;
  second[1].series_inductance = 20.0;
  std::vector<SystemRow> rows(6, SystemRow{0, 100.0, 0, 0, 0});
  std::int32_t row = 1;
  fill_diagonals(row, first, rows);
  EXPECT_EQ(row, 3);
  fill_diagonals(row, second, rows);
  EXPECT_EQ(row, 5);
  EXPECT_EQ(rows[1].diagonal, 1.0);   // set, not added
  EXPECT_EQ(rows[2].diagonal, 0.75);  // node: compliance plus wall admittance
  EXPECT_EQ(rows[3].diagonal, 12.0);  // both halves of the shared junction
  EXPECT_EQ(rows[5].diagonal, 20.0);
}

TEST(AdvanceHistories, TrapezoidalCompanionOfAnInductance) {
  // With a constant flow i through L the history alternates around 2 L i
  // by the rule h <- 2 L i - h, starting from 0.
  std::vector<ElementRecord> records(2);
  records[0].series_inductance = 3.0;
  std::vector<SystemRow> rows(4);
  rows[1].solution = 2.0;
  std::int32_t row = 1;
  advance_histories(row, records, rows);
  EXPECT_EQ(records[0].series_history, 12.0);
  EXPECT_EQ(rows[1].rhs, 12.0);
  row = 1;
  advance_histories(row, records, rows);
  EXPECT_EQ(records[0].series_history, 0.0);
}

}  // namespace
}  // namespace tractus::synthesis
