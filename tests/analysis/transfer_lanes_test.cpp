// The evaluation in lanes gives every frequency the bits of the evaluation
// at one frequency, and the search that asks for levels in batches (with
// guessed scan points) gives the results of the search that asks one point
// at a time.
#include "transfer_lanes.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>

#include "acoustic_fixture.hpp"
#include "data_files.hpp"
#include "formants.hpp"
#include "transfer_function.hpp"
#include "tube_elements.hpp"

namespace tractus::analysis {
namespace {

// The table is read from disk once, when the first caller initialises the static, and later
// callers share it. A read problem is recorded as a failure of whichever test came first.
// ADD_FAILURE does not stop that test, so `read` is returned with whatever it then holds.
const RadiationTable& project_radiation_table() {
  static const RadiationTable table = [] {
    std::ifstream file(std::string(TRACTUS_SOURCE_DIR) + "/data/specdata/rad_imp.dat",
                       std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    RadiationTable read;
    if (const auto problem = read_radiation_table(bytes.str(), read)) ADD_FAILURE() << *problem;
    return read;
  }();
  return table;
}

// One combination of switches. `irregular` picks the tract shape in tract_of; the other three are
// copied unchanged into the AcousticConfig by config_of.
struct Setting {
  bool irregular;
  int wall;
  int nasal_tract;
  int Rad_boundary;
};

// Both tracts under every radiation load, walls off and on, nasal branch
// off and on.
std::vector<Setting> every_setting() {
  std::vector<Setting> settings;
  for (const bool irregular : {false, true}) {
    for (const int radiation : {0, 1, 2}) {
      for (const int wall : {0, 1}) {
        // The braces follow the member order of Setting, not the nesting of the loops, so
        // radiation comes last. The loops give 2 * 3 * 2 * 2 = 24 settings.
        for (const int nasal : {0, 1}) settings.push_back({irregular, wall, nasal, radiation});
      }
    }
  }
  return settings;
}

std::string name_of(const Setting& s) {
  return std::string(s.irregular ? "irregular" : "uniform") + ", radiation " +
         std::to_string(s.Rad_boundary) + ", wall " + std::to_string(s.wall) + ", nasal " +
         std::to_string(s.nasal_tract);
}

// The coupling area is 0.4 whether or not the nasal branch is on, so two settings that differ in
// nasal_tract differ in that switch alone.
AcousticConfig config_of(const Setting& s) {
  AcousticConfig config;
  config.wall = s.wall;
  config.nasal_tract = s.nasal_tract;
  config.Rad_boundary = s.Rad_boundary;
  config.nasal_coupling_area = 0.4f;
  return config;
}

std::array<TubeSection, area_function_size> tract_of(const Setting& s) {
  return s.irregular ? testing::irregular_tract() : testing::uniform_tube();
}

// Must run before a frequency is evaluated: the evaluation functions get only the workspace and a
// frequency, so tract, nose and radiation load reach them through what is set up here.
void set_up(const Setting& s, AcousticWorkspace& workspace) {
  setup_acoustics(config_of(s), tract_of(s), testing::small_nose(), project_radiation_table(),
                  workspace);
}

TEST(TransferLanes, EveryLaneGivesTheBitsOfTheOneFrequencyEvaluation) {
  // An odd count, so that the last group of lanes is not full; frequencies
  // from far below the scan to far above it.
  std::vector<float> freqs;
  // The gap grows with the frequency: 0.5 is followed by 0.8765, while 1000 is followed by
  // 1013.37. The sum is formed in double and rounded back to the float that is then evaluated.
  for (float f = 0.5f; f < 9000.0f; f = to_float32(static_cast<double>(f) * 1.013 + 0.37)) {
    freqs.push_back(f);
  }
  if (freqs.size() % 2 == 0) freqs.push_back(12345.0f);
  for (const Setting& setting : every_setting()) {
    SCOPED_TRACE(name_of(setting));
    AcousticWorkspace workspace;
    set_up(setting, workspace);
    std::vector<ComplexF> responses(freqs.size());
    std::vector<double> levels(freqs.size());
    // Both batch calls write into spans that already have one element per frequency, so element j
    // answers freqs[j].
    opening_responses(workspace, freqs, responses);
    transfer_levels(workspace, freqs, levels);
    for (std::size_t j = 0; j < freqs.size(); ++j) {
      const ComplexF one = opening_response_with<Arithmetic::quick>(workspace, freqs[j]);
      // Comparing the bit patterns is stricter than comparing floats, where +0 equals -0 and a NaN
      // differs even from itself.
      ASSERT_EQ(std::bit_cast<std::uint32_t>(responses[j].re), std::bit_cast<std::uint32_t>(one.re))
          << freqs[j] << " Hz";
      ASSERT_EQ(std::bit_cast<std::uint32_t>(responses[j].im), std::bit_cast<std::uint32_t>(one.im))
          << freqs[j] << " Hz";
      ASSERT_EQ(std::bit_cast<std::uint64_t>(levels[j]),
                std::bit_cast<std::uint64_t>(level_of(evaluate_transfer(workspace, freqs[j]))))
          << freqs[j] << " Hz";
    }
  }
}

// Vectors are compared exactly, without tolerance. Non-fatal checks let one run show which of the
// five results differ.
void expect_same_search(const FormantSearch& batched, const FormantSearch& one_by_one) {
  EXPECT_EQ(batched.scan_freqs, one_by_one.scan_freqs);
  EXPECT_EQ(batched.levels, one_by_one.levels);
  EXPECT_EQ(batched.formant_freqs, one_by_one.formant_freqs);
  EXPECT_EQ(batched.amplitudes, one_by_one.amplitudes);
  EXPECT_EQ(batched.bandwidths, one_by_one.bandwidths);
}

// The skewed curve falls by 0.001 per Hz below its peak at 3000 Hz and by 0.1 per Hz above it. A
// drop of 3 therefore takes 30 Hz on the upper side but the whole 3000 Hz on the lower.
TEST(SearchFormantsInBatches, GivesTheResultsOfTheSearchOnePointAtATime) {
  // Level curves whose scan runs at coarse, fine and changing steps, with
  // peaks that have both, one or no -3 dB side.
  const std::vector<std::pair<const char*, double (*)(float)>> curves{
      {"flat", [](float) { return 0.0; }},
      {"ripple", [](float f) { return 10.0 * std::cos(2.0 * 3.14159265 * f / 400.0); }},
      {"resonance",
       [](float f) {
         // The value is 10 at 1000 Hz and 10/sqrt(2), about 7.07, at 950 and 1050 Hz where x is -1
         // and 1.
         const double x = (f - 1000.0) / 50.0;
         return level_of(10.0 / std::sqrt(1.0 + x * x));
       }},
      {"skewed",
       [](float f) { return f <= 3000.0f ? -0.001 * (3000.0 - f) : -0.1 * (f - 3000.0); }},
      {"steep", [](float f) { return 3.0 * f; }},
  };
  for (const auto& entry : curves) {
    SCOPED_TRACE(entry.first);
    double (*const curve)(float) = entry.second;
    FormantSearch one_by_one;
    search_formants(curve, 8, one_by_one);
    // The batch width may change how many levels are asked for at once but not the result, so one
    // reference search serves all five widths.
    for (const std::size_t width : {2u, 3u, 5u, 16u, 40u}) {
      FormantSearch batched;
      search_formants_in_batches(
          [curve](std::span<const float> freqs, std::span<double> levels) {
            // The callback must fill one level per frequency, in the order asked.
            for (std::size_t j = 0; j < freqs.size(); ++j) levels[j] = curve(freqs[j]);
          },
          width, 8, batched);
      expect_same_search(batched, one_by_one);
    }
  }
}

TEST(FindFormants, GivesTheResultsOfTheSearchOnePointAtATime) {
  for (const Setting& setting : every_setting()) {
    SCOPED_TRACE(name_of(setting));
    const AcousticConfig config = config_of(setting);
    AcousticWorkspace workspace;
    FormantSearch found;
    find_formants(config, tract_of(setting), testing::small_nose(), project_radiation_table(),
                  workspace, found);
    // The workspace is set up anew after find_formants has used it, so the reference search starts
    // from the setting and not from what that call left behind.
    set_up(setting, workspace);
    FormantSearch one_by_one;
    search_formants([&workspace](float f) { return level_of(evaluate_transfer(workspace, f)); },
                    config.max_formants, one_by_one);
    expect_same_search(found, one_by_one);
    // Two empty results would compare equal, so a minimum of three formants keeps the comparison
    // meaningful.
    EXPECT_GE(found.formant_freqs.size(), 3u);
  }
}

}  // namespace
}  // namespace tractus::analysis
