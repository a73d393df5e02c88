// Analysis of any tube: a uniform tube resonates at the odd quarter-wave
// frequencies, the model's own area function gives the model call's results
// bit for bit, the grid reports what the scan reports at the same
// frequencies, and bad tubes are refused with nothing lost.
#include "tractus/tube_analysis.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "tractus/input_policy.hpp"

namespace tractus::analysis {
namespace {

// Handed to the calls that need data files. Tubes with neither the nasal branch nor the radiation
// table are analysed with an empty list instead.
const std::vector<std::filesystem::path> project_data{TRACTUS_SOURCE_DIR};

// Splits the length evenly, so 17.5 cm in 17 sections gives about 1.03 cm each. Tests start from
// this valid tube and change only what they examine.
TubeInput uniform_tube(int sections, double length_cm, double area_cm2) {
  TubeInput tube;
  tube.lengths.assign(static_cast<std::size_t>(sections), length_cm / sections);
  tube.areas.assign(static_cast<std::size_t>(sections), area_cm2);
  tube.tractcfg = {0, 0, 0, 0};  // ideal open end, rigid walls
  return tube;
}

TEST(TubeAnalysis, UniformTubeResonatesAtOddQuarterWaves) {
  NullSink discard;
  // Lumped sections stand for the line while they are short against the
  // wavelength: 17 sections of 1 cm hold F1-F4 within 2% and F5 (4.5 kHz,
  // under 8 sections per wavelength) within 3%.
  struct Case {
    int sections;
    std::size_t within_two_percent;
  };
  // Finer division brings the sections closer to a continuous line, so from 35 sections on all
  // five formants must meet the tighter limit.
  for (const Case c : {Case{17, 4}, Case{35, 5}, Case{200, 5}}) {
    const int sections = c.sections;
    const TubeResult result = analyse_tube(uniform_tube(sections, 17.5, 3.0), {}, discard);
    ASSERT_EQ(result.formant_freqs.size(), 5u) << sections;
    for (std::size_t n = 1; n <= result.formant_freqs.size(); ++n) {
      const double tolerance = n <= c.within_two_percent ? 0.02 : 0.03;
      // With 35000 cm/s and 17.5 cm the quarter wave is 35000 / 70 = 500 Hz, so the formants are
      // expected at 500, 1500, 2500, 3500 and 4500 Hz. The tolerance is relative: 2% allows 10 Hz
      // at F1, and 3% allows 135 Hz at F5.
      const double expected = (2.0 * n - 1.0) * 35000.0 / (4.0 * 17.5);
      EXPECT_NEAR(result.formant_freqs[n - 1], expected, tolerance * expected)
          << sections << " sections, F" << n;
      EXPECT_GT(result.bandwidths[n - 1], 0.0f);
    }
  }
}

// The articulation is held fixed except for its last value, the nasal area, so the cases differ
// only in what the caller passes.
AnalysisInput model_input(const std::array<double, 4>& tractcfg, double nasal_area) {
  return {tractcfg, default_phycons, {-1, -2.5, 1.5, 0, 0, -1, 0, nasal_area}};
}

TEST(TubeAnalysis, TheModelsAreaFunctionGivesTheModelsResults) {
  // The first element selects the radiation load, the second the walls and the third the nasal
  // branch. The four cases cover all three loads, rigid and yielding walls, and one tract with the
  // branch joined.
  const std::array<double, 4> switches[] = {{1, 1, 0, 0}, {0, 0, 0, 0}, {2, 1, 0, 0}, {1, 1, 1, 0}};
  for (const auto& tractcfg : switches) {
    Analysis model(project_data);
    NullSink discard;
    const AnalysisResult expected = model.analyse(model_input(tractcfg, 0.3), discard, discard);
    TubeInput tube;
    // Areas and lengths are appended in pairs, which keeps the model's section order and the one
    // length per area that analyse_tube demands.
    for (const TubeSection& section : expected.area_function) {
      tube.areas.push_back(section.area);
      tube.lengths.push_back(section.length);
    }
    tube.tractcfg = tractcfg;
    // The areas already lack the port; the branch takes what the cut took.
    tube.nasal_coupling_area = model.config().nasal_coupling_area;
    // Asking the grid for exactly the scan's frequencies is what lets grid and scan be compared
    // element by element below.
    tube.grid_freqs.assign(expected.scan_freqs.begin(), expected.scan_freqs.end());
    const TubeResult result = analyse_tube(tube, project_data, discard);
    // std::to_string prints a double with six decimals, so {2, 1, 0, 0} is labelled "tractcfg
    // 2.0000000.000000": the radiation and nasal switches run together.
    const std::string label =
        "tractcfg " + std::to_string(tractcfg[0]) + std::to_string(tractcfg[2]);
    EXPECT_EQ(result.scan_freqs, expected.scan_freqs) << label;
    EXPECT_EQ(result.levels, expected.levels) << label;
    EXPECT_EQ(result.formant_freqs, expected.formant_freqs) << label;
    EXPECT_EQ(result.bandwidths, expected.bandwidths) << label;
    EXPECT_EQ(result.amplitudes, expected.amplitudes) << label;
    // The grid at the scan frequencies reports the scan.
    EXPECT_EQ(result.grid_levels, result.levels) << label;
    // The phases are checked only between the grid and the scan of the same tube result; they are
    // not compared with the model's.
    EXPECT_EQ(result.grid_phases, result.phases) << label;
  }
}

TEST(TubeAnalysis, PhaseFallsByHalfATurnThroughEachResonance) {
  NullSink discard;
  TubeInput tube = uniform_tube(17, 17.5, 3.0);
  tube.grid_freqs = {100, 400, 600, 900};  // around F1 = 500 Hz
  const TubeResult result = analyse_tube(tube, {}, discard);
  const double pi = 3.141592653589793;
  // The phase passes -pi/2 at the resonance, so 400 Hz must lie above that value and 600 Hz below
  // it, while the points further out have nearly settled at 0 and -pi.
  EXPECT_NEAR(result.grid_phases[0], 0.0, 0.2);
  EXPECT_LT(result.grid_phases[1], 0.0);
  EXPECT_GT(result.grid_phases[1], -pi / 2);
  EXPECT_LT(result.grid_phases[2], -pi / 2);
  // The sign matters: a phase wrapped to +pi would fail here although it is the same angle.
  EXPECT_NEAR(result.grid_phases[3], -pi, 0.3);
}

TEST(TubeAnalysis, BadTubesAreRefusedAndTheNextCallIsRight) {
  NullSink discard;
  // Computed before any refusal, as the reference for the valid tube that is analysed again after
  // every bad one.
  const TubeResult expected = analyse_tube(uniform_tube(17, 17.5, 3.0), {}, discard);
  // `spoil` is a plain function pointer, so the lambdas below cannot capture. In the messages
  // sections count from 1 and elements from 0: lengths[5] is reported as section 6, but areas[3]
  // as element 3.
  struct Case {
    const char* name;
    void (*spoil)(TubeInput&);
    const char* message;
  };
  const Case cases[] = {
      {"no section",
       [](TubeInput& t) {
         // Both vectors are emptied together, so the refusal is about the section count and not
         // about unequal lengths.
         t.areas.clear();
         t.lengths.clear();
       },
       "a tube has 1 to 200 sections, not 0"},
      {"201 sections",
       [](TubeInput& t) {
         // One section more than the limit of 200, again with matching vectors.
         t.areas.assign(201, 1.0);
         t.lengths.assign(201, 0.1);
       },
       "a tube has 1 to 200 sections, not 201"},
      {"lengths short", [](TubeInput& t) { t.lengths.pop_back(); },
       "lengths needs one length per area: 17 values, it has 16"},
      {"NaN area", [](TubeInput& t) { t.areas[3] = NAN; },
       "areas must hold finite numbers; element 3 is nan"},
      {"infinite length", [](TubeInput& t) { t.lengths[0] = -INFINITY; },
       "lengths must hold finite numbers; element 0 is -inf"},
      {"zero length", [](TubeInput& t) { t.lengths[5] = 0.0; },
       "section 6 from the glottis has a length of 0 cm; every length must be above 0"},
      {"negative area", [](TubeInput& t) { t.areas[16] = -1.0; },
       "section 17 from the glottis has an area of -1 cm^2; every area must be at least 0"},
      {"radiation 5", [](TubeInput& t) { t.tractcfg[0] = 5; },
       "radiation must be 0 (ideal open end), 1 (piston formula) or 2 (table), not 5"},
      {"walls 2", [](TubeInput& t) { t.tractcfg[1] = 2; }, "walls must be 0 (rigid) or 1"},
      {"sound velocity 0", [](TubeInput& t) { t.phycons[1] = 0; },
       "the sound velocity (cm/s) must be above 0, not 0"},
      {"NaN density", [](TubeInput& t) { t.phycons[0] = NAN; },
       "phycons must hold finite numbers; element 0 is nan"},
      {"coupling past the lips",
       [](TubeInput& t) {
         // The branch is switched on so that the coupling section matters. Section 17 is the last
         // of this tube, and a branch must have a section after it, hence the range 1 to 16.
         t.tractcfg[2] = 1;
         t.coupling_section = 17;
       },
       "the nasal branch joins after section 1 to 16 of this tube"},
      {"negative port",
       [](TubeInput& t) {
         t.tractcfg[2] = 1;
         t.nasal_coupling_area = -0.1;
       },
       "the nasal coupling area must be a finite number of at least 0 cm^2, not -0.1"},
      {"grid at 0 Hz",
       [](TubeInput& t) {
         t.grid_freqs = {100, 0};
       },
       "grid_freqs must hold frequencies above 0 Hz; element 1 is 0"},
  };
  for (const Case& c : cases) {
    // A new tube for each case keeps one spoiled value from reaching the next case.
    TubeInput tube = uniform_tube(17, 17.5, 3.0);
    c.spoil(tube);
    try {
      (void)analyse_tube(tube, {}, discard);
      ADD_FAILURE() << c.name << " was accepted";
    } catch (const std::invalid_argument& refusal) {
      // The expected text need only occur somewhere in the message. An exception of another type
      // is not caught here and fails the test.
      EXPECT_NE(std::string(refusal.what()).find(c.message), std::string::npos)
          << c.name << ": " << refusal.what();
    }
    // Exact equality of the levels shows that the refusal left no state behind that alters a later
    // analysis.
    EXPECT_EQ(analyse_tube(uniform_tube(17, 17.5, 3.0), {}, discard).levels, expected.levels);
  }
}

// A data file that cannot be found raises AnalysisError, unlike the std::invalid_argument that
// reports a bad tube.
TEST(TubeAnalysis, NasalBranchAndTableNeedTheirDataFiles) {
  NullSink discard;
  TubeInput tube = uniform_tube(17, 17.5, 3.0);
  tube.tractcfg = {2, 1, 0, 0};
  EXPECT_THROW((void)analyse_tube(tube, {"/nonexistent"}, discard), AnalysisError);
  // The radiation goes back to the piston formula, so the nasal branch is now the only reason to
  // need a file.
  tube.tractcfg = {1, 1, 1, 0};
  tube.nasal_coupling_area = 0.3;
  EXPECT_THROW((void)analyse_tube(tube, {"/nonexistent"}, discard), AnalysisError);
  // The same tube succeeds with the real data folder, which ties the refusal just above to the
  // folder and not to the tube.
  EXPECT_NO_THROW((void)analyse_tube(tube, project_data, discard));
}

TEST(RegularGrid, CoversTheRangeWithTheStep) {
  EXPECT_EQ(regular_grid(100, 400, 100), (std::vector<double>{100, 200, 300, 400}));
  EXPECT_EQ(regular_grid(50, 50, 10), (std::vector<double>{50}));
  // The last frequency is a limit, not a point that must be hit: 40 would pass 35, so the grid
  // ends at 30.
  EXPECT_EQ(regular_grid(10, 35, 10), (std::vector<double>{10, 20, 30}));
  // In turn: a start at 0 Hz, an end below the start, a step of 0, an end that is not a number,
  // and a grid that would hold a thousand million points.
  for (const auto& [first, last, step] : {std::array<double, 3>{0, 100, 10},
                                          {100, 50, 10},
                                          {10, 100, 0},
                                          {10, NAN, 1},
                                          {1, 1e9, 1}}) {
    EXPECT_THROW((void)regular_grid(first, last, step), std::invalid_argument) << first;
  }
}

}  // namespace
}  // namespace tractus::analysis
