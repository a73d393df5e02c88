// The nasal branch: a nasalised vowel resonates where the analysis' nasal
// transfer function peaks, a closed port leaves the signal as it is, and a
// faulty velum track or nasal tract is refused.
#include "nasal_branch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "call_data.hpp"
#include "data_files.hpp"
#include "simulation_fixture.hpp"
#include "simulation_state.hpp"
#include "spectrum.hpp"
#include "synthesis_constants.hpp"
#include "synthesis_driver.hpp"
#include "tractus/synthesis.hpp"
#include "transfer_function.hpp"
#include "tube_elements.hpp"

namespace tractus::synthesis {
namespace {

using testing::CallData;
using testing::magnitude_at;
using testing::steady_vowel;
using testing::uniform_state;

constexpr int sections = 17;
constexpr double tract_length_cm = 17.5;
constexpr float port_area = 0.4f;

// The nasal tract of the data folder, read by the analysis' reader.
std::vector<TubeSection> nasal_tract() {
  std::ifstream file(std::string(TRACTUS_SOURCE_DIR) + "/data/area/Nt.are", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<TubeSection> nose;
  EXPECT_FALSE(analysis::read_nasal_tract_file(bytes, nose).has_value());
  return nose;
}

// An open back vowel, glottis first: a narrow pharynx and a wide mouth.
std::vector<double> vowel_areas() {
  std::vector<double> areas;
  for (int i = 0; i < sections; ++i) areas.push_back(i < 8 ? 1.0 : 5.0);
  return areas;
}

// Local maxima of level(f) between 150 and 4000 Hz in 2 Hz steps.
std::vector<double> peaks_of(const std::function<double(double)>& level) {
  std::vector<double> peaks;
  double before = level(148.0);
  double now = level(150.0);
  for (double f = 150.0; f <= 4000.0; f += 2.0) {
    const double after = level(f + 2.0);
    if (now > before && now >= after) peaks.push_back(f);
    before = now;
    now = after;
  }
  return peaks;
}

// The peaks of the analysis' transfer function of the same tract, with the
// nasal branch on (port open) or off.
std::vector<double> analysis_peaks(bool nasal_on) {
  analysis::AcousticConfig config;
  config.nasal_tract = nasal_on ? 1 : 0;
  config.nasal_coupling_area = port_area;
  config.glottal_section_count = nasal_coupling_sections(sections);
  config.oral_section_count = sections - config.glottal_section_count;
  std::vector<TubeSection> tract;
  for (const double area : vowel_areas()) {
    tract.push_back({static_cast<float>(area), static_cast<float>(tract_length_cm / sections)});
  }
  analysis::AcousticWorkspace workspace;
  // The piston load needs no table.
  const analysis::RadiationTable no_table;
  analysis::setup_acoustics(config, tract, nasal_tract(), no_table, workspace);
  return peaks_of(
      [&](double f) { return analysis::evaluate_transfer(workspace, static_cast<float>(f)); });
}

// The vowel with one short glottal pulse at 100 ms and the glottis closed
// otherwise (so no aspiration noise covers the ringing), the port open.
CallData pulse_through_vowel(int rate_hz, std::span<const TubeSection> nose) {
  CallData call = steady_vowel(sections, 1.0, tract_length_cm, 300.0, 1000.0);
  call.TAg0 = {{0, 0, 1}, {300, 0, 1}};
  call.TAgP = {{0, 0, 1}, {99.5, 0, 1}, {100, 0.3, 1}, {100.5, 0, 1}, {300, 0, 1}};
  call.TAF2.clear();
  for (int column = 0; column < 2; ++column) {
    for (const double area : vowel_areas()) call.TAF2.push_back(area);
  }
  call.velum = {{0, port_area, 1}, {300, port_area, 1}};
  call.nasal_sections = nose;
  call.rate_hz = rate_hz;
  return call;
}

// The peaks of the free ringing after the pulse.
std::vector<double> synthesised_peaks(int rate_hz) {
  const std::vector<TubeSection> nose = nasal_tract();
  const CallData call = pulse_through_vowel(rate_hz, nose);
  const std::vector<float> signal = Synthesiser{}.synthesise(call.input());
  const auto per_ms = static_cast<std::ptrdiff_t>(rate_hz / 1000);
  const std::vector<float> ringing(signal.begin() + 100 * per_ms, signal.begin() + 180 * per_ms);
  return peaks_of([&](double f) { return magnitude_at(ringing, f, rate_hz); });
}

bool has_peak_near(const std::vector<double>& peaks, double f, double tolerance) {
  return std::any_of(peaks.begin(), peaks.end(),
                     [&](double peak) { return std::abs(peak - f) <= tolerance * f; });
}

TEST(NasalBranch, NasalisedVowelPeaksWhereTheAnalysisNasalTransferFunctionDoes) {
  const std::vector<double> nasal = analysis_peaks(true);
  const std::vector<double> oral = analysis_peaks(false);
  // The fixture shows the branch: some nasal peak is none of the oral ones.
  ASSERT_TRUE(std::any_of(nasal.begin(), nasal.end(),
                          [&](double f) { return !has_peak_near(oral, f, 0.05); }));
  for (const int rate : {10000, 44100}) {
    const std::vector<double> synthesised = synthesised_peaks(rate);
    for (const double f : nasal) {
      EXPECT_TRUE(has_peak_near(synthesised, f, 0.05))
          << "no synthesised peak within 5 % of the analysis' " << f << " Hz at " << rate << " Hz";
    }
  }
}

// A velum track that never opens the port leaves the network as it is: the
// signal is the one without a velum track, bit for bit, nasal sections or
// not.
TEST(NasalBranch, AClosedPortChangesNothing) {
  const std::vector<TubeSection> nose = nasal_tract();
  const CallData without = testing::moving_vowel(17, 200.0, {1, 2});
  CallData closed = without;
  closed.velum = {{0, 0, 1}, {100, 0, 2}, {200, 0, 1}};
  closed.nasal_sections = nose;
  EXPECT_EQ(Synthesiser{}.synthesise(closed.input()), Synthesiser{}.synthesise(without.input()));
}

// The steady flow the radiated sound carries (its sum is the output factor
// times the flow's rise) through a tract of 3 cm^2 with the port open, once
// the glottis has opened to 0.05 cm^2 without pulses, with the section
// `closed` (if any) shut. A mouth shut in front of the junction sends the
// flow through the nose, about as much as the open tract passes; shut
// behind it, almost none passes.
double steady_flow_sum(std::span<const TubeSection> nose, int closed, float port) {
  CallData call = steady_vowel(sections, 3.0, tract_length_cm, 400.0);
  call.TAg0 = {{0, 0, 1}, {100, 0, 1}, {200, 0.05, 1}, {400, 0.05, 1}};
  call.TAgP = {{0, 0, 1}, {400, 0, 1}};
  if (closed >= 0) {
    for (std::size_t column = 0; column < 2; ++column) {
      call.TAF2[column * sections + static_cast<std::size_t>(closed)] = 0.0;
    }
  }
  if (port > 0.0f) {
    call.velum = {{0, port, 1}, {400, port, 1}};
    call.nasal_sections = nose;
  }
  const std::vector<float> signal = Synthesiser{}.synthesise(call.input());
  double sum = 0.0;
  for (const float sample : signal) sum += sample;
  return sum;
}

TEST(NasalBranch, AShutMouthSendsTheSteadyFlowThroughTheNose) {
  const std::vector<TubeSection> nose = nasal_tract();
  const double open = steady_flow_sum(nose, -1, 0.0f);
  ASSERT_NE(open, 0.0);
  EXPECT_NEAR(steady_flow_sum(nose, -1, port_area) / open, 1.0, 0.02);
  for (const int lips_or_palate : {sections - 1, nasal_coupling_sections(sections) + 1}) {
    EXPECT_NEAR(steady_flow_sum(nose, lips_or_palate, port_area) / open, 1.0, 0.05)
        << "shut at section " << lips_or_palate;
  }
  EXPECT_LT(std::abs(steady_flow_sum(nose, 4, port_area) / open), 0.05);
}

// A nasal call leaves nothing of its branch behind: the oral call after it
// is what it is after the same call with the port closed.
TEST(NasalBranch, AnOralCallAfterANasalOneIsAsAfterAnOralOne) {
  const std::vector<TubeSection> nose = nasal_tract();
  // It ends on a narrow front, which the nose bypasses.
  CallData nasal = testing::moving_vowel(sections, 100.0, {1});
  nasal.velum = {{0, port_area, 1}, {100, port_area, 1}};
  nasal.nasal_sections = nose;
  CallData oral = nasal;
  oral.velum = {};
  const CallData next = testing::moving_vowel(sections, 300.0, {2, 1});
  Synthesiser after_nasal;
  (void)after_nasal.synthesise(nasal.input());
  Synthesiser after_oral;
  (void)after_oral.synthesise(oral.input());
  EXPECT_EQ(after_nasal.synthesise(next.input()), after_oral.synthesise(next.input()));
}

// The port opens to 0.5 cm^2 within 1 ms and closes within 1 ms during a
// vowel: every sample is finite, the nasal branch adds to the sound while
// the port is open, and the vowel after it is of its level again.
class NasalAtEveryRate : public ::testing::TestWithParam<int> {};

TEST_P(NasalAtEveryRate, OpeningAndClosingThePortWithinAMillisecondStaysBounded) {
  const int rate = GetParam();
  const std::vector<TubeSection> nose = nasal_tract();
  CallData oral = steady_vowel(17, 3.0, 17.5, 200.0, 120.0);
  oral.rate_hz = rate;
  CallData nasal = oral;
  nasal.velum = {{0, 0, 1}, {60, 0, 1}, {61, 0.5, 1}, {100, 0.5, 1}, {101, 0, 1}, {200, 0, 1}};
  nasal.nasal_sections = nose;
  const std::vector<float> oral_signal = Synthesiser{}.synthesise(oral.input());
  const std::vector<float> nasal_signal = Synthesiser{}.synthesise(nasal.input());
  ASSERT_EQ(nasal_signal.size(), oral_signal.size());
  const auto per_ms = static_cast<std::size_t>(rate / 1000);
  double oral_peak = 0.0;
  double nasal_peak = 0.0;
  double open_difference = 0.0;
  for (std::size_t k = 0; k < nasal_signal.size(); ++k) {
    ASSERT_TRUE(std::isfinite(nasal_signal[k])) << "sample " << k;
    oral_peak = std::max(oral_peak, std::abs(double{oral_signal[k]}));
    nasal_peak = std::max(nasal_peak, std::abs(double{nasal_signal[k]}));
    if (k >= 70 * per_ms && k < 100 * per_ms) {
      open_difference =
          std::max(open_difference, std::abs(double{nasal_signal[k]} - oral_signal[k]));
    }
  }
  EXPECT_LT(nasal_peak, 2.0 * oral_peak);
  EXPECT_GT(open_difference, 0.05 * oral_peak);
  double tail_peak = 0.0;
  double oral_tail_peak = 0.0;
  for (std::size_t k = 140 * per_ms; k < nasal_signal.size(); ++k) {
    tail_peak = std::max(tail_peak, std::abs(double{nasal_signal[k]}));
    oral_tail_peak = std::max(oral_tail_peak, std::abs(double{oral_signal[k]}));
  }
  EXPECT_LT(tail_peak, 1.5 * oral_tail_peak);
}

INSTANTIATE_TEST_SUITE_P(OfferedRates, NasalAtEveryRate, ::testing::ValuesIn(offered_rates_hz),
                         [](const auto& rate) { return std::to_string(rate.param) + "Hz"; });

// The heat loss of a nasal section is the analysis' nasal shunt
// conductance, k_heat sqrt(A) l times the nasal loss factor, at the one
// frequency the network takes it at.
TEST(NasalBranch, HeatLossIsTheAnalysisNasalConductanceAtItsFrequency) {
  SimulationState state = uniform_state(17, 3.0f, 0.1f);
  const std::vector<TubeSection> nostrils_first{
      {0.8f, 2.0f}, {2.5f, 3.0f}, {3.0f, 3.0f}, {1.5f, 2.0f}};
  init_nasal_branch(state, nostrils_first, 0.5f);
  advance_nasal_port(state.nasal, state.coefficients);
  const analysis::AcousticConfig config;
  const double k_heat = analysis::derive_constants(config).k_heat;
  ASSERT_EQ(state.nasal.heat_conductance.size(), state.nasal.sections.size());
  for (std::size_t i = 0; i < state.nasal.sections.size(); ++i) {
    const TubeSection s = state.nasal.sections[i];
    const double expected = static_cast<double>(config.nasal_loss_factor) * k_heat *
                            std::sqrt(static_cast<double>(s.area)) * s.length *
                            std::sqrt(nasal_loss_frequency_hz);
    EXPECT_NEAR(state.nasal.heat_conductance[i], expected, 1e-6 * expected) << "section " << i;
  }
}

// The nasal branch is in the network while the port is open and for
// nasal_decay_ms after it shuts; the signal before the port first opens is
// the oral call's, bit for bit.
TEST(NasalBranch, TheCallBeforeThePortOpensIsTheOralCall) {
  const std::vector<TubeSection> nose = nasal_tract();
  const CallData oral = testing::moving_vowel(sections, 600.0, {2, 1});
  CallData nasal = oral;
  nasal.velum = {{0, 0, 1}, {400, 0, 1}, {420, port_area, 2}, {600, port_area, 1}};
  nasal.nasal_sections = nose;
  const std::vector<float> oral_signal = Synthesiser{}.synthesise(oral.input());
  const std::vector<float> nasal_signal = Synthesiser{}.synthesise(nasal.input());
  ASSERT_EQ(nasal_signal.size(), oral_signal.size());
  const std::size_t opening = 4000;
  EXPECT_TRUE(std::equal(oral_signal.begin(), oral_signal.begin() + opening, nasal_signal.begin()));
  EXPECT_FALSE(
      std::equal(oral_signal.begin() + opening, oral_signal.end(), nasal_signal.begin() + opening));
}

// A vowel whose port is open for 200 ms, against the reference form that
// keeps the branch in the network for the whole call. While the port is
// shut, neither form lets sound through it, so they differ only in what the
// branch still holds when it leaves the network, nasal_decay_ms after the
// port has shut: the sound of a lossy cavity closed at the port, which dies
// away by about 3 dB per millisecond. The bound, 90 dB below the call's
// peak, lies under the quantisation of 16-bit samples scaled to that peak
// (96 dB below it); here the difference stays 128 dB or more below it.
class PortOpenAtEveryRate : public ::testing::TestWithParam<int> {};

TEST_P(PortOpenAtEveryRate, SoundsAsTheBranchThatStaysOnWithinAnInaudibleResidue) {
  const std::vector<TubeSection> nose = nasal_tract();
  for (const int tract_sections : {17, 40}) {
    CallData call = testing::moving_vowel(tract_sections, 1000.0, {2});
    call.velum = {{0, 0, 1},           {400, 0, 1}, {420, port_area, 2},
                  {580, port_area, 1}, {600, 0, 2}, {1000, 0, 1}};
    call.nasal_sections = nose;
    call.rate_hz = GetParam();
    const auto synthesise = [&](bool always_on) {
      SimulationState state;
      state.nasal_always_on = always_on;
      std::vector<TubeSection> targets;
      return run_synthesis(call.input(), state, targets);
    };
    const std::vector<float> switched = synthesise(false);
    const std::vector<float> always_on = synthesise(true);
    CallData oral = call;
    oral.velum = {};
    const std::vector<float> oral_signal = Synthesiser{}.synthesise(oral.input());
    ASSERT_EQ(switched.size(), always_on.size());
    double peak = 0.0;
    double largest_difference = 0.0;
    double nasal_effect = 0.0;
    for (std::size_t k = 0; k < always_on.size(); ++k) {
      peak = std::max(peak, std::abs(double{always_on[k]}));
      largest_difference =
          std::max(largest_difference, std::abs(double{switched[k]} - always_on[k]));
      nasal_effect = std::max(nasal_effect, std::abs(double{oral_signal[k]} - always_on[k]));
    }
    // The fixture shows the branch: open, it changes the sound.
    ASSERT_GT(nasal_effect, 0.05 * peak) << tract_sections << " sections";
    EXPECT_LE(largest_difference, std::pow(10.0, -90.0 / 20.0) * peak)
        << tract_sections << " sections: " << 20.0 * std::log10(largest_difference / peak) << " dB";
  }
}

INSTANTIATE_TEST_SUITE_P(OfferedRates, PortOpenAtEveryRate, ::testing::ValuesIn(offered_rates_hz),
                         [](const auto& rate) { return std::to_string(rate.param) + "Hz"; });

}  // namespace
}  // namespace tractus::synthesis
