// Built-in constants, derived coefficients and the ladder elements.
#include "network_elements.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "synthesis_constants.hpp"
#include "vector_width.hpp"

namespace tractus::synthesis {
namespace {

// One row of the coefficient table. The member pointer picks the field to check, so one test body
// serves every row; the tolerance is a fraction of the expected value.
struct CoefficientCase {
  const char* name;
  double DerivedCoefficients::*field;
  double expected;
  double relative_tolerance;
};

class DerivedCoefficient : public ::testing::TestWithParam<CoefficientCase> {};

TEST_P(DerivedCoefficient, HasItsPhysicalValue) {
  const CoefficientCase& c = GetParam();
  const DerivedCoefficients coefficients = derive_coefficients();
  // EXPECT_NEAR wants an absolute bound, so the relative tolerance is scaled by the expected
  // value: 0.0016188 at 1e-4 allows about 1.6e-7. An expected value of 0 would demand exact
  // equality.
  EXPECT_NEAR(coefficients.*c.field, c.expected, std::abs(c.expected) * c.relative_tolerance)
      << c.name;
}

// The factors already contain the halving of series elements and the time step. Inductance is rho
// / 2 times 2/T, 0.00057 * 60000 = 34.2; compliance is 2/T over rho c^2, 60000 / 1396500 =
// 0.042965. A change of air constant or time step therefore moves several rows at once.
INSTANTIATE_TEST_SUITE_P(
    Table, DerivedCoefficient,
    ::testing::Values(
        CoefficientCase{"kinetic", &DerivedCoefficients::kinetic_factor, 0.0016188, 1e-4},
        CoefficientCase{"glottal viscous", &DerivedCoefficients::glottal_viscous_factor, 4.8211e-4,
                        1e-4},
        CoefficientCase{"viscous", &DerivedCoefficients::viscous_factor, 0.0023373, 1e-4},
        CoefficientCase{"inductance", &DerivedCoefficients::inductance_factor, 34.2, 1e-3},
        CoefficientCase{"compliance", &DerivedCoefficients::compliance_factor, 0.042965, 1e-4},
        CoefficientCase{"wall resistance", &DerivedCoefficients::wall_resistance_factor, 451.35,
                        1e-4},
        CoefficientCase{"wall mass", &DerivedCoefficients::wall_mass_factor, 25388.5, 1e-4},
        CoefficientCase{"wall stiffness", &DerivedCoefficients::wall_stiffness_factor, 1.41047,
                        1e-4},
        CoefficientCase{"radiation conductance", &DerivedCoefficients::radiation_conductance_factor,
                        0.017392, 1e-4},
        CoefficientCase{"radiation inductance", &DerivedCoefficients::radiation_inductance_factor,
                        0.030528, 1e-4},
        CoefficientCase{"output", &DerivedCoefficients::output_factor, 0.054431, 1e-4}));

TEST(DerivedCoefficients, StepsAndBoundary) {
  const DerivedCoefficients c = derive_coefficients();
  EXPECT_EQ(c.substeps, 3);
  EXPECT_DOUBLE_EQ(c.time_step, 1.0 / 30000.0);
  // Both constants are compared exactly, as single-precision values widened to double. pi_f is the
  // float just above the one nearest to pi, so putting a library pi in its place fails here and
  // shifts every result derived from it.
  EXPECT_EQ(lung_pressure_cgs(), 7843.1201171875);
  EXPECT_EQ(static_cast<double>(pi_f), 3.1415929794311523);
}

// Records pre-filled with a sentinel, so that untouched fields show.
std::vector<ElementRecord> sentinel_records(std::size_t count) {
  // The two series fields get no sentinel because compute_elements writes them in every record.
  // The fields set here are those that record 0 must leave alone, and series_history, which is
  // state carried between steps.
  ElementRecord sentinel;
  sentinel.shunt_capacitance = sentinel.wall_resistance = sentinel.wall_inertance = -7.0;
  sentinel.wall_stiffness = sentinel.wall_admittance = sentinel.series_history = -7.0;
  return std::vector<ElementRecord>(count, sentinel);
}

// A chain of N sections fills N + 1 records. Record j joins the second half of section j - 1 to
// the first half of section j, and holds the whole shunt and wall of section j - 1; the end
// records have a half on one side only.
TEST(ComputeElements, TractSectionsCarryTheirPhysicalElements) {
  const DerivedCoefficients c = derive_coefficients();
  const std::vector<TubeSection> sections{{2.0f, 0.5f}, {4.0f, 1.0f}};
  std::vector<ElementRecord> records = sentinel_records(3);
  // 60000 per second here. The trapezoidal rule turns an inertance L into 2L/T, a compliance C
  // into 2C/T and a stiffness K into K T/2, which makes the series terms plain resistances that
  // can be added.
  compute_elements(ChainKind::tract, c, sections, records);
  const double two_over_t = 2.0 / c.time_step;
  const double rho = air_density;
  const double mu = air_viscosity;
  const double pi = pi_f;
  // Half the viscous resistance 8 pi mu l / A^2 and half the inertance
  // rho l / A (times 2/T) of each section, summed across each junction.
  const auto half_resistance = [&](double a, double l) { return 8 * pi * mu * l / (a * a) / 2; };
  // Works out as 34.2 l / A. Both sections have l / A = 0.25, so each half is 8.55 and the
  // junction record holds 17.1.
  const auto half_inductance = [&](double a, double l) { return rho * l / a / 2 * two_over_t; };
  EXPECT_NEAR(records[0].series_resistance, half_resistance(2, 0.5), 1e-9);
  EXPECT_NEAR(records[1].series_resistance, half_resistance(2, 0.5) + half_resistance(4, 1), 1e-9);
  EXPECT_NEAR(records[2].series_resistance, half_resistance(4, 1), 1e-9);
  EXPECT_NEAR(records[1].series_inductance, half_inductance(2, 0.5) + half_inductance(4, 1), 1e-6);
  EXPECT_NEAR(records[2].series_inductance, half_inductance(4, 1), 1e-6);
  // Compliance A l / (rho c^2), times 2/T.
  const double c_squared = 35000.0 * 35000.0;
  // The shunt is not split between records: the full compliance of the second section, 4 *
  // 0.042965 = 0.17186, sits in record 2.
  EXPECT_NEAR(records[2].shunt_capacitance, 4.0 * 1.0 / (rho * c_squared) * two_over_t, 1e-9);
  // Wall of lateral surface 2 sqrt(pi A) l.
  const double surface = 2 * std::sqrt(pi * 4.0) * 1.0;
  // The surface is 7.09 cm^2, which gives a resistance of about 225.7, an inertance term of about
  // 12694 and a stiffness term of about 0.705. Stiffness is multiplied by T/2 where inertance is
  // multiplied by 2/T.
  EXPECT_NEAR(records[2].wall_resistance, 1600.0 / surface, 1e-6);
  EXPECT_NEAR(records[2].wall_inertance, 1.5 / surface * two_over_t, 1e-3);
  EXPECT_NEAR(records[2].wall_stiffness, 300000.0 / surface * c.time_step / 2, 1e-9);
  // The three wall terms are in series, so they add before the reciprocal is taken.
  EXPECT_DOUBLE_EQ(
      records[2].wall_admittance,
      1.0 / (records[2].wall_stiffness + records[2].wall_resistance + records[2].wall_inertance));
  // Record 0 has no shunt node; state fields are not touched.
  EXPECT_EQ(records[0].shunt_capacitance, -7.0);
  EXPECT_EQ(records[0].wall_admittance, -7.0);
  EXPECT_EQ(records[1].series_history, -7.0);
}

// With no neighbour, the two records are simply the two halves, and they must be identical. The
// last check rules out two equal zeros.
TEST(ComputeElements, OneSectionSplitsItsSeriesElementEvenly) {
  const DerivedCoefficients c = derive_coefficients();
  const std::vector<TubeSection> section{{1.5f, 2.0f}};
  std::vector<ElementRecord> records(2);
  compute_elements(ChainKind::tract, c, section, records);
  EXPECT_EQ(records[0].series_resistance, records[1].series_resistance);
  EXPECT_EQ(records[0].series_inductance, records[1].series_inductance);
  EXPECT_GT(records[0].series_inductance, 0.0);
}

TEST(ComputeElements, GlottisHasViscousResistanceAndNoInertance) {
  const DerivedCoefficients c = derive_coefficients();
  const std::vector<TubeSection> glottis{{0.2f, 0.3f}};
  std::vector<ElementRecord> records(2);
  compute_elements(ChainKind::glottal, c, glottis, records);
  // 12 mu d w^2 / A^3, half on each side of the glottal node.
  const double full = 12.0 * 0.000186 * 0.3 * 1.2 * 1.2 / std::pow(0.2, 3.0);
  // The full resistance is 0.000964224 / 0.008 = 0.1205, so each side gets 0.0603. The area enters
  // cubed, unlike the squared area of a tract section, so halving the glottis multiplies this by
  // eight.
  EXPECT_NEAR(records[0].series_resistance, full / 2, full * 1e-6);
  EXPECT_EQ(records[0].series_resistance, records[1].series_resistance);
  EXPECT_EQ(records[0].series_inductance, 0.0);
  EXPECT_EQ(records[1].series_inductance, 0.0);
  // The glottal node still has a compliance, by the same rule as a tract section: 0.06 * 0.042965
  // = 0.00258.
  EXPECT_NEAR(records[1].shunt_capacitance, 0.2 * 0.3 * c.compliance_factor, 1e-9);
}

// The state is built by hand, so its sizes must agree with each other before the update: 3
// sections need 4 element records and 11 system rows, 2 * 3 + 5.
TEST(UpdateTractElements, PutsTheLipRadiationLoadIntoTheLastRow) {
  SimulationState state;
  state.coefficients = derive_coefficients();
  state.section_count = 3;
  state.tract_sections = {{1.0f, 1.0f}, {2.0f, 1.0f}, {4.0f, 1.0f}};
  state.tract_elements.records = 4;
  state.system_rows.count = 11;
  update_tract_elements(state);
  // The load depends on the last section alone. Conductance grows with its area, 4, and the
  // inductance term with the root of it, 2: 0.06957 + 0.06106 = 0.13062 on the diagonal of row 10.
  const double g = 4.0 * state.coefficients.radiation_conductance_factor;
  const double b = 2.0 * state.coefficients.radiation_inductance_factor;
  EXPECT_DOUBLE_EQ(state.radiation_conductance, g);
  EXPECT_DOUBLE_EQ(state.radiation_inductance_term, b);
  EXPECT_DOUBLE_EQ(state.system_rows.diagonal(10), b + g);
  // The radiation resistance of a piston in a baffle, 128 rho c / (9 pi^2 A).
  const double pi = pi_f;
  EXPECT_NEAR(1.0 / g, 128.0 * 0.00114 * 35000.0 / (9.0 * pi * pi * 4.0), 1e-3);
  EXPECT_GT(state.tract_elements.series_resistance[3], 0.0);
}

}  // namespace
}  // namespace tractus::synthesis

namespace tractus::synthesis {
namespace {

TEST(ComputeElements, WallReciprocalStaysWithinRoundingOfPlainDivision) {
  const DerivedCoefficients c = derive_coefficients();
  std::vector<TubeSection> sections;
  // The surfaces run from about 3e-5 to 7.4, so the wall terms cover more than five decades and
  // rounding is tried at both ends.
  for (int i = 0; i < 40; ++i) sections.push_back({0.001f + 0.37f * i, 0.001f + 0.05f * i});
  std::vector<ElementRecord> records(41);
  compute_elements(ChainKind::tract, c, sections, records);
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const double surface = std::sqrt(double{sections[i].area}) * sections[i].length;
    const ElementRecord& r = records[i + 1];
    // 4e-16 is just under two double epsilons. That leaves room for one reciprocal multiplied into
    // each factor, which rounds twice where a division rounds once, but not for a single-precision
    // step.
    EXPECT_NEAR(r.wall_resistance, c.wall_resistance_factor / surface, 4e-16 * r.wall_resistance);
    EXPECT_NEAR(r.wall_inertance, c.wall_mass_factor / surface, 4e-16 * r.wall_inertance);
    EXPECT_NEAR(r.wall_stiffness, c.wall_stiffness_factor / surface, 4e-16 * r.wall_stiffness);
  }
  // The lip-end record holds the last section alone, from l / A rounded to
  // single precision.
  const double length_per_area =
      static_cast<float>(double{sections.back().length} / sections.back().area);
  // Exact equality fixes the order: divide in double, round to float, then multiply in double.
  // Keeping the quotient in double would change the result from about the eighth digit on.
  EXPECT_EQ(records.back().series_inductance, length_per_area * c.inductance_factor);
}

}  // namespace
}  // namespace tractus::synthesis

namespace tractus::synthesis {
namespace {

// The batch computes the sections side by side in vector lanes, in every
// form this processor runs; every value must be exactly the one
// compute_elements gives the section on its own, for every batch size (so
// that sections left over after the full vectors are taken too), and the
// zero half beyond the last section must stay zero.
TEST(ComputeSectionBatch, GivesExactlyWhatComputeElementsGives) {
  // Eleven sections mixing very small and very large areas and lengths, so that neighbouring lanes
  // hold values of quite different size.
  const DerivedCoefficients c = derive_coefficients();
  const std::vector<TubeSection> sections{{0.001f, 0.001f}, {3.0f, 0.4375f}, {100.0f, 17.5f},
                                          {0.25f, 1.0f},    {7.3f, 0.001f},  {0.0137f, 2.9f},
                                          {1.0f, 1.0f},     {0.6f, 0.4375f}, {2.2222f, 0.7f},
                                          {40.0f, 0.02f},   {0.001f, 5.0f}};
  for (const VectorWidth width : available_vector_widths()) {
    const int width_index = static_cast<int>(width);
    for (std::size_t count = 1; count <= sections.size(); ++count) {
      TractElements elements;
      // The record count is set before the call and must be one more than the number of sections.
      elements.records = count + 1;
      compute_section_batch(c, std::span(sections).first(count), elements, width);
      // The half arrays have an entry beyond each end, 0 and count + 1. Because these are zero,
      // every junction is the sum of two neighbouring halves, with no special case at the ends.
      EXPECT_EQ(elements.half_resistance[0], 0.0);
      EXPECT_EQ(elements.half_resistance[count + 1], 0.0)
          << "vector width " << width_index << ", count " << count;
      EXPECT_EQ(elements.half_inductance[count + 1], 0.0)
          << "vector width " << width_index << ", count " << count;
      for (std::size_t j = 0; j < count; ++j) {
        std::vector<ElementRecord> records(2);
        // Computed alone, a section has no neighbour to add to its series element, so record 0 is
        // exactly its half and record 1 holds its shunt and wall.
        compute_elements(ChainKind::tract, c, std::span(&sections[j], 1), records);
        const ElementRecord& node = records[1];
        const std::size_t entry = j + 1;
        SCOPED_TRACE(::testing::Message()
                     << "vector width " << width_index << ", count " << count << ", section " << j);
        // All comparisons are exact, so each vector form must do the same operations in the same
        // order. A fused multiply-add in one of them rounds once instead of twice and could break
        // equality.
        EXPECT_EQ(elements.half_resistance[entry], records[0].series_resistance);
        EXPECT_EQ(elements.series_resistance[j + 1],
                  elements.half_resistance[j + 2] + elements.half_resistance[j + 1]);
        EXPECT_EQ(elements.half_inductance[entry], records[0].series_inductance);
        EXPECT_EQ(elements.shunt_capacitance[entry], node.shunt_capacitance);
        EXPECT_EQ(elements.wall_resistance[entry], node.wall_resistance);
        EXPECT_EQ(elements.wall_inertance[entry], node.wall_inertance);
        EXPECT_EQ(elements.wall_stiffness[entry], node.wall_stiffness);
        EXPECT_EQ(elements.wall_admittance[entry], node.wall_admittance);
      }
    }
  }
}

}  // namespace
}  // namespace tractus::synthesis

namespace tractus::synthesis {
namespace {

// A moving port changes the first section of the nasal chain only: the
// records it enters, computed alone, are exactly those of the whole chain
// computed afresh, and no other record moves; chains of one, two and many
// sections.
TEST(UpdateFirstSectionElements, GivesExactlyWhatTheWholeChainGives) {
  const DerivedCoefficients c = derive_coefficients();
  for (const std::size_t count : {std::size_t{1}, std::size_t{2}, std::size_t{11}}) {
    std::vector<TubeSection> sections;
    for (std::size_t i = 0; i < count; ++i) {
      sections.push_back(
          {0.5f + 0.3f * static_cast<float>(i), 1.0f + 0.1f * static_cast<float>(i)});
    }
    // Filled once per chain and then carried from port to port, so anything left over from an
    // earlier port area would show up in the next comparison.
    std::vector<ElementRecord> updated(count + 1);
    compute_elements(ChainKind::tract, c, sections, updated);
    for (const float port : {0.001f, 0.07f, 0.4f}) {
      sections[0].area = port;
      std::vector<ElementRecord> fresh(count + 1);
      compute_elements(ChainKind::tract, c, sections, fresh);
      // The new area must be in sections before this call. The first section reaches record 0 with
      // one half, and record 1 with its other half, shunt and wall; record 1 also needs the first
      // half of section 2, if there is one.
      update_first_section_elements(ChainKind::tract, c, sections, updated);
      for (std::size_t j = 0; j <= count; ++j) {
        // The message is built only when a comparison fails, since the streamed part of an
        // expectation is not evaluated otherwise.
        const auto label = [&] {
          return ::testing::Message() << count << " sections, port " << port << ", record " << j;
        };
        EXPECT_EQ(updated[j].series_resistance, fresh[j].series_resistance) << label();
        EXPECT_EQ(updated[j].series_inductance, fresh[j].series_inductance) << label();
        EXPECT_EQ(updated[j].shunt_capacitance, fresh[j].shunt_capacitance) << label();
        EXPECT_EQ(updated[j].wall_resistance, fresh[j].wall_resistance) << label();
        EXPECT_EQ(updated[j].wall_inertance, fresh[j].wall_inertance) << label();
        EXPECT_EQ(updated[j].wall_stiffness, fresh[j].wall_stiffness) << label();
        EXPECT_EQ(updated[j].wall_admittance, fresh[j].wall_admittance) << label();
      }
    }
  }
}

}  // namespace
}  // namespace tractus::synthesis
